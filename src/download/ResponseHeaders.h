#pragma once
// The headers of one HTTP response that decide whether its body may continue a ".part" file:
// the byte range it carries and what identifies the version of the file it comes from.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zelvano::download {

// "Content-Range: bytes FIRST-LAST/TOTAL"; TOTAL is -1 when the server wrote "*".
struct ContentRange {
  std::int64_t first = 0;
  std::int64_t last = 0;
  std::int64_t total = -1;

  // True when the range runs to the end of a file whose size is known.
  bool ReachesTheEnd() const { return total >= 0 && last + 1 == total; }
};

class ResponseHeaders {
 public:
  // One header line as libcurl hands it over; a status line starts a new response (after a
  // redirect), forgetting what the previous one said.
  void Read(std::string_view line);

  // Empty when the response had no Content-Range or a malformed one.
  const std::optional<ContentRange>& Range() const { return range_; }
  // What identifies this version of the file in an If-Range header: a strong ETag, else
  // Last-Modified; empty when the response gave neither.
  std::string Validator() const;

  // True for a value that can be sent back as a header as it is (printable ASCII, short).
  static bool IsSendable(std::string_view value);

 private:
  std::optional<ContentRange> range_;
  std::string etag_;
  std::string lastModified_;
};

}  // namespace zelvano::download
