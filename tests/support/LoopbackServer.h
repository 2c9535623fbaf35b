#pragma once
// A real HTTP server on 127.0.0.1 for one test, with ready-made endpoints for the answers a
// download meets: a file (with ranges, plain or conditional on its version), a file that
// ignores ranges, a status, a redirect, a body cut short, a server that stalls or sends a byte
// at a time, and a body of unannounced size. Register endpoints, then Start().

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zelvano::test {

class LoopbackServer {
 public:
  LoopbackServer();
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  void Start();
  // "http://127.0.0.1:<port>" followed by `path`.
  std::string Url(const std::string& path) const;
  int Port() const { return port_; }

  // Answers 200 with `content`, or 206 with the part a range request asks for.
  void ServeFile(const std::string& path, std::string content);
  // Like ServeFile, sending `validators` (ETag, Last-Modified) with every answer; a range asked
  // with an If-Range that matches none of them gets the whole file with 200.
  void ServeVersion(const std::string& path, std::string content, httplib::Headers validators);
  // Answers 200 with the whole of `content`, whatever range is asked.
  void ServeIgnoringRange(const std::string& path, std::string content);
  void ServeStatus(const std::string& path, int status, std::string body = "pagina de erro");
  void ServeRedirect(const std::string& path, int status, const std::string& location);
  // Announces the whole of `content` (with `headers`), sends its first `sent` bytes and closes
  // the connection.
  void ServeCutShort(const std::string& path, std::string content, std::size_t sent,
                     httplib::Headers headers = {});
  // Announces the whole of `content`, sends its first `sent` bytes and then stays silent until
  // the test ends.
  void ServeStalling(const std::string& path, std::string content, std::size_t sent);
  // Announces the whole of `content` and sends it one byte every `interval`, until the end or
  // the end of the test.
  void ServeDribbling(const std::string& path, std::string content, std::chrono::milliseconds interval);
  // Answers 200 with `content` in chunks, without announcing its size.
  void ServeUnsized(const std::string& path, std::string content);
  // Without a length too, one piece of 1500 bytes per `interval`, until the server stops.
  void ServeUnsizedDribbling(const std::string& path, std::string content,
                             std::chrono::milliseconds interval);
  // Any other handler.
  void Serve(const std::string& path, httplib::Server::Handler handler);

  // The "Range" headers received for `path`, in order ("" for a request without one).
  std::vector<std::string> RangesAsked(const std::string& path) const;
  // The same for any request header.
  std::vector<std::string> HeadersAsked(const std::string& path, const std::string& name) const;

 private:
  void ServeTruncated(const std::string& path, std::string content, std::size_t sent, bool stall,
                      httplib::Headers headers);

  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::condition_variable released_;
  bool ending_ = false;
  std::map<std::string, std::vector<httplib::Headers>> requests_;
};

}  // namespace zelvano::test
