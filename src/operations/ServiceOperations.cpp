#include "operations/ServiceOperations.h"

#include <ibase.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <system_error>

#include "platform/Platform.h"

namespace zelvano {

namespace {

const char* const kDots = ".........................................................";

// The platform's integer conversion: a decimal 32-bit integer with an optional sign.
int StrToInt(const std::string& text) {
  const auto invalid = [&] { return std::runtime_error("'" + text + "' is not a valid integer value"); };
  const std::size_t digitsFrom = (!text.empty() && (text[0] == '+' || text[0] == '-')) ? 1 : 0;
  if (text.size() == digitsFrom) throw invalid();
  for (std::size_t i = digitsFrom; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') throw invalid();
  }
  errno = 0;
  const long long value = std::strtoll(text.c_str(), nullptr, 10);
  if (errno == ERANGE || value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
    throw invalid();
  }
  return static_cast<int>(value);
}

bool CopyReplacing(const std::string& from, const std::string& to) {
  std::error_code error;
  std::filesystem::copy_file(platform::ToPath(from), platform::ToPath(to),
                             std::filesystem::copy_options::overwrite_existing, error);
  return !error;
}

// A library in use must not be rewritten in place (its mapped code would change under the
// running program): the new copy takes the name, the old file lives on until it is unloaded.
// Where a library in use cannot be replaced at all, the rename fails and so does the copy.
bool CopyLibraryReplacing(const std::string& from, const std::string& to) {
  const std::string partial = to + ".novo";
  std::error_code error;
  if (CopyReplacing(from, partial)) {
    std::filesystem::rename(platform::ToPath(partial), platform::ToPath(to), error);
    if (!error) return true;
  }
  std::filesystem::remove(platform::ToPath(partial), error);
  return false;
}

bool FolderExists(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_directory(platform::ToPath(path), error);
}

bool RemoveFile(const std::string& path) {
  std::error_code error;
  return std::filesystem::remove(platform::ToPath(path), error) && !error;
}

}  // namespace

ServiceOperations::ServiceOperations(Console& console, ProgramSettings programa, std::string pastaPrograma)
    : console_(console),
      programa_(std::move(programa)),
      pastaPrograma_(std::move(pastaPrograma)),
      driverLink_(pastaPrograma_),
      backup_(driverLink_),
      restore_(driverLink_) {
  // The settings the two components keep for the whole run; each service line goes to the log.
  const auto configura = [this](firebird::FirebirdService& service, std::uint32_t options) {
    service.UserName = programa_.Usuario;
    service.Password = programa_.Senha;
    service.Verbose = true;
    service.Options = options;
    service.OnProgress = [this](const std::string& linha) { console_.AppendLine(linha); };
  };
  configura(backup_, isc_spb_bkp_no_garbage_collect);
  configura(restore_, isc_spb_res_create);
}

void ServiceOperations::CarregaVariaveis(TMigracao& migra) {
  migra.SetHost(migra.ConfigIni("MIGRACAO", "HOST"));
  const auto protocol =
      migra.Host() == "LOCALHOST" ? firebird::TIBProtocol::ipLocal : firebird::TIBProtocol::ipTCPIP;
  backup_.Protocol = protocol;
  restore_.Protocol = protocol;
  migra.SetPorta(migra.ConfigIni("MIGRACAO", "PORTA"));
  migra.SetDataBase(migra.ConfigIni("MIGRACAO", "DATABASE"));
  migra.SetLocalbackup(migra.ConfigIni("MIGRACAO", "LOCALBACKUP"));
  migra.SetNomeBackup(migra.ConfigIni("MIGRACAO", "NOMEBACKUP"));
}

void ServiceOperations::RunBackup(TMigracao& migra) {
  CarregaVariaveis(migra);
  if (!FolderExists(migra.Localbackup())) platform::CreateBackupFolder(migra.Localbackup());
  backup_.Host = migra.Host();
  backup_.Port = StrToInt(migra.Porta());
  backup_.Database = migra.DataBase();
  backup_.BackupFiles = {migra.Localbackup() + platform::PathSeparator() + migra.NomeBackup()};
  backup_.Backup();

  console_.AppendLine("............Copiando banco de dados..................");
  const std::string copia = migra.Localbackup() + platform::PathSeparator() + "BDZARNEK.FDB";
  if (!CopyReplacing(migra.DataBase(), copia)) {
    console_.AppendLine("............Erro ao copiar arquivo..................");
    return;
  }
  console_.AppendLine("............Arquivo copiado com sucesso..................");
  console_.AppendLine(kDots);
  for (int i = 0; i < 3; ++i) console_.AppendLine("");
  console_.AppendLine("............Deletando banco de dados..................");
  if (!RemoveFile(migra.DataBase())) {
    // The database is still in place: the migration cannot go on to RESTORE.
    console_.AppendLine("............Erro ao deletar banco de dados..................");
    return;
  }
  console_.AppendLine("............Arquivo deletado com sucesso..................");
  console_.MarkComplete(Botao::Backup);
}

void ServiceOperations::RunRestore(TMigracao& migra) {
  console_.ClearLog();
  const std::string origem = programa_.FbClient3.empty() ? platform::DefaultFbClient3() : programa_.FbClient3;
  if (!CopyLibraryReplacing(origem, pastaPrograma_ + platform::ClientLibraryNames().front())) {
    console_.AppendLine("... ERRO NA COPIA DO ARQUIVO FBCLIENT.DLL...........");
  }
  console_.Pause(3000);
  CarregaVariaveis(migra);
  restore_.Host = migra.Host();
  restore_.Port = StrToInt(migra.Porta());
  restore_.Database = migra.DataBase();
  restore_.BackupFiles = {migra.Localbackup() + platform::PathSeparator() + migra.NomeBackup()};
  restore_.Restore();

  console_.AppendLine(kDots);
  for (int i = 0; i < 3; ++i) console_.AppendLine("");
  console_.AppendLine("............Restore Concluido..................");
  console_.MarkComplete(Botao::Restore);
}

}  // namespace zelvano
