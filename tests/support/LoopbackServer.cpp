/*
 * Runs an httplib server on a thread of the test and answers each registered path in a prescribed,
 * often faulty, way. The endpoint methods all go through Serve, which stores the request's headers
 * before answering, so that a test can ask afterwards what the client sent. The port is bound on
 * construction, so URLs can be built before Start launches the listening thread. One mutex guards
 * the stored requests and the ending flag; the condition variable lets the destructor wake the
 * bodies that are stalling or waiting between pieces.
 */
#include "support/LoopbackServer.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <utility>

namespace zelvano::test {

namespace {
constexpr const char* kBinary = "application/octet-stream";
}

LoopbackServer::LoopbackServer() {
  // The system picks a free port, so servers of tests running side by side do not collide.
  port_ = server_.bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("could not bind a loopback port");
}

LoopbackServer::~LoopbackServer() {
  {
    // The flag changes under the lock, so a body that has just checked it and is about to sleep
    // cannot miss the notification.
    std::lock_guard lock(mutex_);
    ending_ = true;
  }
  // Waiting bodies are released before the join: the listening thread ends only after its workers,
  // and a stalled one would keep it forever.
  released_.notify_all();
  server_.stop();
  // The thread is not joinable when Start was never called.
  if (thread_.joinable()) thread_.join();
}

void LoopbackServer::Start() {
  // Start returns only once the server is running, so the test can send requests at once and the
  // destructor's stop() cannot come before the thread's start-up.
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

std::string LoopbackServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void LoopbackServer::Serve(const std::string& path, httplib::Server::Handler handler) {
  server_.Get(path, [this, path, handler](const httplib::Request& request, httplib::Response& response) {
    {
      // Requests may arrive on several worker threads. The lock ends before the handler runs, so a
      // slow answer holds up neither other requests nor HeadersAsked.
      std::lock_guard lock(mutex_);
      requests_[path].push_back(request.headers);
    }
    handler(request, response);
  });
}

void LoopbackServer::ServeFile(const std::string& path, std::string content) {
  Serve(path, [content = std::move(content)](const httplib::Request&, httplib::Response& response) {
    // No status is set here: the library chooses 200 or 206 and cuts the body to the request's
    // ranges.
    response.set_content(content, kBinary);
  });
}

void LoopbackServer::ServeVersion(const std::string& path, std::string content, httplib::Headers validators) {
  Serve(path, [content = std::move(content), validators = std::move(validators)](
                  const httplib::Request& request, httplib::Response& response) {
    const std::string ifRange = request.get_header_value("If-Range");
    // A request without If-Range counts as the same version, so its range is honoured. Otherwise
    // one validator must equal the header's text exactly: If-Range "b" against an ETag "a" sends
    // the whole file.
    bool sameVersion = ifRange.empty();
    for (const auto& [name, value] : validators) {
      response.set_header(name, value);
      sameVersion = sameVersion || value == ifRange;
    }
    // A file that changed since the range's start is sent whole.
    if (!sameVersion) const_cast<httplib::Request&>(request).ranges.clear();
    response.set_content(content, kBinary);
  });
}

void LoopbackServer::ServeIgnoringRange(const std::string& path, std::string content) {
  Serve(path, [content = std::move(content)](const httplib::Request& request, httplib::Response& response) {
    // The library would cut the body to the range on its own; this endpoint plays a server
    // without range support.
    const_cast<httplib::Request&>(request).ranges.clear();
    response.status = 200;
    response.set_content(content, kBinary);
  });
}

void LoopbackServer::ServeStatus(const std::string& path, int status, std::string body) {
  Serve(path, [status, body = std::move(body)](const httplib::Request& request, httplib::Response& response) {
    // Without this a range request could have the error body cut to its range.
    const_cast<httplib::Request&>(request).ranges.clear();
    response.status = status;
    response.set_content(body, "text/html");
  });
}

void LoopbackServer::ServeRedirect(const std::string& path, int status, const std::string& location) {
  Serve(path, [status, location](const httplib::Request&, httplib::Response& response) {
    response.set_redirect(location, status);
  });
}

void LoopbackServer::ServeCutShort(const std::string& path, std::string content, std::size_t sent,
                                   httplib::Headers headers) {
  ServeTruncated(path, std::move(content), sent, false, std::move(headers));
}

void LoopbackServer::ServeStalling(const std::string& path, std::string content, std::size_t sent) {
  ServeTruncated(path, std::move(content), sent, true, {});
}

void LoopbackServer::ServeTruncated(const std::string& path, std::string content, std::size_t sent,
                                    bool stall, httplib::Headers headers) {
  // The library calls the provider after the handler has returned, so the body is shared, not a
  // local. All requests for the path use the same copy.
  auto body = std::make_shared<std::string>(std::move(content));
  Serve(path, [=, this, headers = std::move(headers)](const httplib::Request& request,
                                                      httplib::Response& response) {
    const_cast<httplib::Request&>(request).ranges.clear();
    response.status = 200;
    for (const auto& [name, value] : headers) response.set_header(name, value);
    response.set_content_provider(
        body->size(), kBinary,
        [this, body, sent, stall](std::size_t offset, std::size_t, httplib::DataSink& sink) {
          // The library calls again with the offset moved on by what was written. With 1000 bytes
          // and `sent` 300, the first call writes 300 and the second, at offset 300, stalls or
          // closes. `sent` must not exceed the content's size.
          if (offset < sent) return sink.write(body->data() + offset, sent - offset);
          if (stall) {
            std::unique_lock lock(mutex_);
            // Waiting gives up the mutex, so other requests can still be recorded meanwhile.
            released_.wait(lock, [this] { return ending_; });
          }
          return false;  // closes the connection
        });
  });
}

void LoopbackServer::ServeDribbling(const std::string& path, std::string content,
                                    std::chrono::milliseconds interval) {
  auto body = std::make_shared<std::string>(std::move(content));
  Serve(path, [=, this](const httplib::Request& request, httplib::Response& response) {
    const_cast<httplib::Request&>(request).ranges.clear();
    response.set_content_provider(
        body->size(), kBinary,
        [this, body, interval](std::size_t offset, std::size_t, httplib::DataSink& sink) {
          std::unique_lock lock(mutex_);
          // The pause comes before each byte, the first included: 10 bytes at 50 ms take at least
          // 500 ms. A true result means the server is ending, and the connection is closed at
          // once.
          if (released_.wait_for(lock, interval, [this] { return ending_; })) return false;
          // The write may block on a slow client, and the destructor needs this mutex to end the
          // server.
          lock.unlock();
          return sink.write(body->data() + offset, 1);
        });
  });
}

void LoopbackServer::ServeUnsized(const std::string& path, std::string content) {
  auto body = std::make_shared<std::string>(std::move(content));
  Serve(path, [body](const httplib::Request& request, httplib::Response& response) {
    const_cast<httplib::Request&>(request).ranges.clear();
    response.set_chunked_content_provider(kBinary, [body](std::size_t offset, httplib::DataSink& sink) {
      // With no announced length, the provider itself must signal the end through done(). Empty
      // content ends on the first call.
      if (offset >= body->size()) {
        sink.done();
        return true;
      }
      // 40000 bytes go out as 16384, 16384 and 7232.
      return sink.write(body->data() + offset, std::min<std::size_t>(body->size() - offset, 16384));
    });
  });
}

void LoopbackServer::ServeUnsizedDribbling(const std::string& path, std::string content,
                                           std::chrono::milliseconds interval) {
  auto body = std::make_shared<std::string>(std::move(content));
  Serve(path, [=, this](const httplib::Request& request, httplib::Response& response) {
    const_cast<httplib::Request&>(request).ranges.clear();
    response.set_chunked_content_provider(
        kBinary, [this, body, interval](std::size_t offset, httplib::DataSink& sink) {
          if (offset >= body->size()) {
            sink.done();
            return true;
          }
          std::unique_lock lock(mutex_);
          if (released_.wait_for(lock, interval, [this] { return ending_; })) return false;
          lock.unlock();
          // 4000 bytes go out as 1500, 1500 and 1000, each after one interval; the next call ends
          // the body without a pause.
          return sink.write(body->data() + offset, std::min<std::size_t>(body->size() - offset, 1500));
        });
  });
}

std::vector<std::string> LoopbackServer::RangesAsked(const std::string& path) const {
  return HeadersAsked(path, "Range");
}

std::vector<std::string> LoopbackServer::HeadersAsked(const std::string& path,
                                                      const std::string& name) const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> values;
  const auto found = requests_.find(path);
  // A path never requested gives an empty list, whereas a request without the header gives an
  // entry "".
  if (found == requests_.end()) return values;
  for (const auto& headers : found->second) {
    const auto header = headers.find(name);
    values.push_back(header == headers.end() ? "" : header->second);
  }
  return values;
}

}  // namespace zelvano::test
