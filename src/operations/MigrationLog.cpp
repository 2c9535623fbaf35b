/*
 * Appends stamped, masked lines to a file that the first Write opens and Close releases. A failure
 * is kept in failure_ and makes further writes return false until Close clears it.
 */
#include "operations/MigrationLog.h"

#include <ctime>

#include "platform/Files.h"

namespace zelvano {

namespace {

const char* const kFileName = "migracao.log";
const char* const kSenhaMascarada = "********";

std::string Agora() {
  const std::time_t agora = std::time(nullptr);
  // The operations log is written by one operation at a time: no other caller shares the
  // buffer of localtime.
  const std::tm* local = std::localtime(&agora);
  char text[32] = {};
  if (!local || !std::strftime(text, sizeof text, "%d/%m/%Y %H:%M:%S", local)) return "--/--/---- --:--:--";
  return text;
}

}  // namespace

MigrationLog::MigrationLog(const std::string& folder, std::string password)
    : path_(folder + kFileName), senha_(std::move(password)) {}

bool MigrationLog::Write(const std::string& line) {
  if (!failure_.empty()) return false;
  if (!file_) {
    std::string error;
    file_.reset(platform::OpenForWritingNoFollow(path_, false, error));
    if (!file_) {
      failure_ = error.empty() ? "não foi possível abrir o arquivo" : error;
      return false;
    }
  }
  // Files the program creates end their lines with CR LF, as the settings files do.
  const std::string carimbo = Agora() + " ";
  // Masked before the split, so a password holding a line break is found too.
  const std::string text = Mask(line);
  std::string out;
  std::size_t start = 0;
  // "a\r\nb" becomes two lines with the same stamp; an empty text still gives one stamped line.
  for (;;) {
    std::size_t end = text.find('\n', start);
    std::string parte = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!parte.empty() && parte.back() == '\r') parte.pop_back();
    out += carimbo + parte + "\r\n";
    if (end == std::string::npos) break;
    start = end + 1;
  }
  // Flushed at each call, so a write error shows now and not at Close.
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
  // An empty password would match at every position and the loop would never end.
  if (senha_.empty()) return line;
  // Resumes after the mask, so a password made of asterisks is not found again inside it.
  for (std::size_t where = line.find(senha_); where != std::string::npos;
       where = line.find(senha_, where + std::char_traits<char>::length(kSenhaMascarada))) {
    line.replace(where, senha_.size(), kSenhaMascarada);
  }
  return line;
}

}  // namespace zelvano
