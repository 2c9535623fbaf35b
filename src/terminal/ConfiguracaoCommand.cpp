/*
 * Shows or changes the five stored settings from the command line. All arguments are checked
 * before any file is touched, and the first bad one ends the command. Without arguments the stored
 * values are printed; otherwise the given values are laid over the stored ones, or over the local
 * proposal with --local, and all five are written inside a logged run and read back. The store
 * reports failures only through its warning object, so the count of warnings is checked after each
 * stage.
 */
#include "terminal/ConfiguracaoCommand.h"

#include <QString>
#include <algorithm>
#include <memory>
#include <ostream>
#include <set>

#include "settings/IniFile.h"
#include "settings/Migracao.h"
#include "settings/MigracaoSettings.h"
#include "terminal/AvisoTerminal.h"
#include "terminal/LoggedRun.h"
#include "terminal/TerminalConsole.h"

namespace zelvano::terminal {
namespace {

const char* const kKeyList = "HOST, PORTA, DATABASE, LOCALBACKUP, NOMEBACKUP";

struct Assignment {
  std::string key;
  std::string value;
};

// The case change of the dialog's upper-case edits (Qt's, the same as the window's).
std::string UpperCase(const std::string& utf8) {
  return QString::fromStdString(utf8).toUpper().toStdString();
}

// Qt replaces malformed bytes while converting, so text that is not UTF-8 comes back different.
bool IsUtf8(const std::string& text) { return QString::fromStdString(text).toStdString() == text; }

// Why `argument` cannot be stored; empty when it can.
std::string WhyNotStored(const std::string& argument, const std::set<std::string>& keysSeen,
                         Assignment& parsed) {
  // The first "=" separates, so a value may hold others: "DATABASE=a=b" gives the value "a=b".
  const auto equals = argument.find('=');
  if (equals == std::string::npos) {
    return "argumento sem \"=\": " + argument + " (use CHAVE=valor; chaves: " + kKeyList + ")";
  }
  settings::MigracaoSettings probe;
  parsed.value = argument.substr(equals + 1);
  parsed.key = argument.substr(0, equals);
  if (!probe.Find(parsed.key)) return "chave desconhecida: " + parsed.key + " (chaves: " + kKeyList + ")";
  // Brought to one spelling before the duplicate check, so that "host=a" and "HOST=b" count as the
  // same key.
  parsed.key = UpperCase(parsed.key);
  if (keysSeen.contains(parsed.key)) return parsed.key + " dada mais de uma vez";
  if (parsed.value.find_first_of("\r\n") != std::string::npos) {
    return "o valor de " + parsed.key + " tem uma quebra de linha";
  }
  if (!IsUtf8(parsed.value)) return "o valor de " + parsed.key + " não é texto UTF-8";
  // migracao.ini gives back no more than that: a longer value would be read back cut short.
  const auto characters =
      static_cast<std::size_t>(std::count_if(parsed.value.begin(), parsed.value.end(), [](char byte) {
        return (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
      }));
  if (characters > settings::ini::kMaxValueLength) {
    return "o valor de " + parsed.key + " tem " + std::to_string(characters) + " caracteres; cabem " +
           std::to_string(settings::ini::kMaxValueLength);
  }
  return {};
}

// Unlike ReadMigracaoSettings, leaves the properties of `migra` unchanged. Find cannot return null
// here, as the keys come from the list it searches.
settings::MigracaoSettings Stored(settings::TMigracao& migra) {
  const std::vector<std::string> keys(settings::kMigracaoKeys.begin(), settings::kMigracaoKeys.end());
  const std::vector<std::string> values = migra.ConfigIni(settings::kMigracaoSection, keys);
  settings::MigracaoSettings settings;
  for (std::size_t i = 0; i < keys.size(); ++i) *settings.Find(keys[i]) = values[i];
  return settings;
}

// Takes a copy because Find is not const.
void Print(settings::MigracaoSettings settings, std::ostream& out) {
  for (const char* key : settings::kMigracaoKeys) out << key << '=' << *settings.Find(key) << '\n';
  out << std::flush;
}

}  // namespace

int RunConfiguracao(const std::vector<std::string>& arguments, const std::string& programFolder,
                    TerminalStreams io) {
  bool local = false;
  std::vector<Assignment> given;
  std::set<std::string> keysSeen;
  for (const std::string& argument : arguments) {
    if (argument == "--local" && !local) {
      local = true;
      continue;
    }
    Assignment parsed;
    const std::string refusal =
        argument == "--local" ? "--local dado mais de uma vez" : WhyNotStored(argument, keysSeen, parsed);
    if (!refusal.empty()) {
      io.err << "zelvano3: " << refusal << "; nada foi gravado.\n";
      return 1;
    }
    keysSeen.insert(parsed.key);
    given.push_back(parsed);
  }

  auto warning = std::make_unique<AvisoTerminal>(io.err);
  // Taken before the move: ownership passes to `migra` but the object stays in place, so the
  // reference holds as long as `migra` lives.
  const AvisoTerminal& warnings = *warning;
  settings::TMigracao migra(std::move(warning), programFolder);
  if (!local && given.empty()) {
    Print(Stored(migra), io.out);
    return warnings.Shown() == 0 ? 0 : 1;
  }

  // As the dialog: its edits hold the stored values (or the proposal), the operator changes
  // some, and "Gravar" stores all five as the edits show them.
  settings::MigracaoSettings settings = local ? settings::LocalServerSettings(migra) : Stored(migra);
  // A failed read yields empty strings; going on would write them over the values in the file.
  if (warnings.Shown() > 0) {
    io.err << "zelvano3: nada foi gravado.\n";
    return 1;
  }
  for (const Assignment& assignment : given) *settings.Find(assignment.key) = assignment.value;
  // Runs after the assignments and over all five keys, so a stored value that was not given is
  // also rewritten in upper case where the key calls for it.
  for (const char* key : settings::kMigracaoKeys) {
    if (settings::HeldInUpperCase(key)) *settings.Find(key) = UpperCase(*settings.Find(key));
  }
  TerminalConsole console(io, false);
  return RunLogged(operations::Operation::Configuracao, console, programFolder, io,
                   [&](operations::Console& logging, const settings::ProgramSettings&) {
                     settings::StoreSettings(migra, settings);
                     // The warnings were at zero before the run, so a count above zero here means
                     // that a write failed; the run is then left without being marked complete.
                     if (warnings.Shown() > 0) return;
                     // Prints what the file now holds, not what was sent to it. This reading can
                     // warn too, hence the second check before the run is marked complete.
                     Print(Stored(migra), io.out);
                     if (warnings.Shown() == 0) logging.MarkComplete(operations::Operation::Configuracao);
                   });
}

}  // namespace zelvano::terminal
