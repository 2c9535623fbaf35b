#include "settings/IniFile.h"

#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "platform/Files.h"
#include "settings/TextEncoding.h"
#include "text/Text.h"

namespace zelvano::settings::ini {
namespace {

struct IniText {
  std::vector<std::string> lines;
  TextEncoding encoding = NewFileEncoding();
};

// The profile functions' rules: names match without regard to the case of A-Z, and names and
// values lose the spaces and tabs around them.
using text::EqualsIgnoringAsciiCase;
using text::TrimBlanks;

// The section name of a "[name]" line, or nothing for any other line.
std::optional<std::string_view> SectionName(std::string_view line) {
  const auto text = TrimBlanks(line);
  if (!text.starts_with('[')) return std::nullopt;
  const auto close = text.find(']');
  return TrimBlanks(text.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
}

bool IsKeyLine(std::string_view line, std::string_view key) {
  const auto equals = line.find('=');
  return equals != std::string_view::npos && EqualsIgnoringAsciiCase(TrimBlanks(line.substr(0, equals)), key);
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      lines.push_back(std::move(line));
      line.clear();
    } else {
      line += text[i];
    }
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

std::optional<IniText> Load(const std::string& path) {
  const auto file = platform::ToPath(path);
  std::error_code error;
  const auto status = std::filesystem::status(file, error);
  if (!std::filesystem::exists(status)) return std::nullopt;
  // Opening a FIFO or a device would wait for a writer or read without end: only a regular
  // file (a link to one included) is ever opened.
  if (!std::filesystem::is_regular_file(status)) throw std::runtime_error("Não foi possível ler " + path);
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("Não foi possível ler " + path);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) throw std::runtime_error("Não foi possível ler " + path);
  auto decoded = DecodeText(bytes);
  return IniText{SplitLines(decoded.utf8), decoded.encoding};
}

// Index range [begin, end) of the lines that belong to `section`, after its header line.
std::optional<std::pair<size_t, size_t>> FindSection(const std::vector<std::string>& lines,
                                                     std::string_view section) {
  for (size_t i = 0; i < lines.size(); ++i) {
    const auto name = SectionName(lines[i]);
    if (!name || !EqualsIgnoringAsciiCase(*name, section)) continue;
    size_t end = i + 1;
    while (end < lines.size() && !SectionName(lines[end])) ++end;
    return std::make_pair(i + 1, end);
  }
  return std::nullopt;
}

std::string CutToLength(std::string value, size_t maxCharacters) {
  size_t characters = 0;
  for (size_t i = 0; i < value.size(); ++i) {
    if ((static_cast<unsigned char>(value[i]) & 0xC0) == 0x80) continue;  // continuation byte
    if (++characters > maxCharacters) return value.substr(0, i);
  }
  return value;
}

std::string Unquote(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    return std::string(value.substr(1, value.size() - 2));
  return std::string(value);
}

bool WriteFile(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return static_cast<bool>(out);
}

// Writes through a file beside the target and renames it over, so a failure (a full disk) never
// leaves a half-written settings file. A link is followed, and a file the system refuses to
// write is refused here too: the rename alone would only need the folder's permission.
void Store(const std::string& path, const IniText& ini) {
  std::string text;
  for (const auto& line : ini.lines) text += line + "\r\n";
  // What the file's 8-bit code page cannot hold is kept by turning the file into marked UTF-8.
  const std::string bytes = EncodeText(text, ini.encoding).value_or("\xEF\xBB\xBF" + text);
  std::error_code error;
  auto file = platform::ToPath(path);
  if (std::filesystem::is_symlink(file, error)) file = std::filesystem::weakly_canonical(file, error);
  const bool exists = std::filesystem::exists(file, error);
  if (error || (exists && !std::ofstream(file, std::ios::binary | std::ios::app)))
    throw std::runtime_error("Unable to write to " + path);
  auto temporary = file;
  temporary += ".tmp";
  if (WriteFile(temporary, bytes)) {
    if (exists) std::filesystem::permissions(temporary, std::filesystem::status(file).permissions(), error);
    std::filesystem::rename(temporary, file, error);
    if (!error) return;
    std::filesystem::remove(temporary, error);
  } else if (WriteFile(file, bytes)) {
    return;
  }
  throw std::runtime_error("Unable to write to " + path);
}

bool HoldsLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

}  // namespace

std::string ReadString(const std::string& path, const std::string& section, const std::string& key) {
  return ReadStrings(path, section, {key}).front();
}

std::vector<std::string> ReadStrings(const std::string& path, const std::string& section,
                                     const std::vector<std::string>& keys) {
  std::vector<std::string> values(keys.size());
  const auto ini = Load(path);
  const auto range = ini ? FindSection(ini->lines, section) : std::nullopt;
  if (!range) return values;
  for (size_t k = 0; k < keys.size(); ++k) {
    for (size_t i = range->first; i < range->second; ++i) {
      const std::string& line = ini->lines[i];
      if (!IsKeyLine(line, keys[k])) continue;
      values[k] = CutToLength(Unquote(TrimBlanks(std::string_view(line).substr(line.find('=') + 1))),
                              kMaxValueLength);
      break;
    }
  }
  return values;
}

void WriteString(const std::string& path, const std::string& section, const std::string& key,
                 const std::string& value) {
  // A line break would end the entry early and smuggle further lines into the file.
  if (key.empty() || HoldsLineBreak(section) || HoldsLineBreak(key) || HoldsLineBreak(value))
    throw std::runtime_error("Unable to write to " + path);
  IniText ini;
  try {
    ini = Load(path).value_or(IniText{});
  } catch (const std::runtime_error&) {
    throw std::runtime_error("Unable to write to " + path);
  }
  const std::string entry = key + "=" + value;
  if (const auto range = FindSection(ini.lines, section)) {
    size_t insertAt = range->first;
    for (size_t i = range->first; i < range->second; ++i) {
      if (IsKeyLine(ini.lines[i], key)) {
        // The value is replaced; the key keeps its spelling in the file.
        const std::string& line = ini.lines[i];
        ini.lines[i] =
            std::string(TrimBlanks(std::string_view(line).substr(0, line.find('=')))) + "=" + value;
        Store(path, ini);
        return;
      }
      if (!TrimBlanks(ini.lines[i]).empty()) insertAt = i + 1;
    }
    ini.lines.insert(ini.lines.begin() + static_cast<std::ptrdiff_t>(insertAt), entry);
  } else {
    ini.lines.push_back("[" + section + "]");
    ini.lines.push_back(entry);
  }
  Store(path, ini);
}

}  // namespace zelvano::settings::ini
