/*
 * Appends masked, stamped lines to a file opened at the first write and held open until Close. A
 * non-empty failure_ doubles as the stop flag: Write returns at once while it is set, and Close
 * clears it so that a later write tries again.
 */
#include "operations/log/MigrationLog.h"

#include "platform/Files.h"
#include "text/Clock.h"

namespace zelvano::operations {

namespace {

const char* const kFileName = "migracao.log";
const char* const kMaskedPassword = "********";

}  // namespace

MigrationLog::MigrationLog(const std::string& folder, std::string password)
    : path_(folder + kFileName), password_(std::move(password)) {}

bool MigrationLog::Write(const std::string& line) {
  if (!failure_.empty()) return false;
  if (!file_) {
    std::string error;
    file_.reset(platform::OpenForWritingNoFollow(path_, false, error));
    if (!file_) {
      // An empty reason would leave the stop flag unset, so a fixed text takes its place.
      failure_ = error.empty() ? "não foi possível abrir o arquivo" : error;
      return false;
    }
  }
  // Files the program creates end their lines with CR LF, as the settings files do.
  const std::string stamp = text::LocalNow() + " ";
  const std::string text = Mask(line);
  std::string out;
  std::size_t start = 0;
  for (;;) {
    // "a\r\nb" gives two stamped lines; a text that ends in a line feed gives a last line with
    // only the stamp.
    std::size_t end = text.find('\n', start);
    std::string part = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!part.empty() && part.back() == '\r') part.pop_back();
    out += stamp + part + "\r\n";
    if (end == std::string::npos) break;
    start = end + 1;
  }
  // The flush hands the line to the system now, so a sudden end of the program does not lose it in
  // the buffer.
  if (std::fwrite(out.data(), 1, out.size(), file_.get()) != out.size() || std::fflush(file_.get()) != 0) {
    failure_ = "erro de gravação";
    file_.reset();
    return false;
  }
  return true;
}

void MigrationLog::Close() {
  file_.reset();
  failure_.clear();
}

std::string MigrationLog::Mask(std::string line) const {
  if (password_.empty()) return line;
  for (std::size_t where = line.find(password_); where != std::string::npos;
       where = line.find(password_, where + std::char_traits<char>::length(kMaskedPassword))) {
    // The search resumes after the mask, so a password made of asterisks cannot match its own
    // replacement for ever.
    line.replace(where, password_.size(), kMaskedPassword);
  }
  return line;
}

}  // namespace zelvano::operations
