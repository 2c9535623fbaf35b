#include "operations/ServiceOperations.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "operations/BackupTarget.h"
#include "operations/OtherAttachments.h"
#include "operations/RestoredDatabase.h"
#include "operations/ServiceChecks.h"
#include "platform/Platform.h"

namespace zelvano {

namespace {

const char* const kDots = ".........................................................";

// The platform's integer conversion: a 32-bit integer with an optional sign, decimal or, after
// "$", "0x" or "0X", hexadecimal.
int StrToInt(const std::string& text) {
  const auto invalid = [&] { return std::runtime_error("'" + text + "' is not a valid integer value"); };
  const bool negative = !text.empty() && text[0] == '-';
  std::size_t digitsFrom = (!text.empty() && (text[0] == '+' || negative)) ? 1 : 0;
  int base = 10;
  if (text.compare(digitsFrom, 1, "$") == 0) {
    base = 16;
    digitsFrom += 1;
  } else if (text.compare(digitsFrom, 2, "0x") == 0 || text.compare(digitsFrom, 2, "0X") == 0) {
    base = 16;
    digitsFrom += 2;
  }
  const std::string digits = text.substr(digitsFrom);
  const char* const allowed = base == 16 ? "0123456789abcdefABCDEF" : "0123456789";
  if (digits.empty() || digits.find_first_not_of(allowed) != std::string::npos) throw invalid();
  errno = 0;
  const long long magnitude = std::strtoll(digits.c_str(), nullptr, base);
  const long long value = negative ? -magnitude : magnitude;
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

bool Exists(const std::string& path) {
  std::error_code error;
  return std::filesystem::exists(platform::ToPath(path), error);
}

std::string RemoveFileError(const std::string& path) {
  std::error_code error;
  if (std::filesystem::remove(platform::ToPath(path), error) && !error) return {};
  return error ? error.message() : "o arquivo não existe";
}

std::string Now() {
  using namespace std::chrono;
  const auto agora = floor<seconds>(system_clock::now());
  const year_month_day dia{floor<days>(agora)};
  const hh_mm_ss hora{agora - floor<days>(agora)};
  char texto[40];
  std::snprintf(texto, sizeof texto, "%04d-%02u-%02u %02d:%02d:%02d UTC", static_cast<int>(dia.year()),
                static_cast<unsigned>(dia.month()), static_cast<unsigned>(dia.day()),
                static_cast<int>(hora.hours().count()), static_cast<int>(hora.minutes().count()),
                static_cast<int>(hora.seconds().count()));
  return texto;
}

std::string Stage(const std::string& text) { return "............" + text + ".................."; }

}  // namespace

ServiceOperations::ServiceOperations(Console& console, ProgramSettings programa, std::string pastaPrograma)
    : console_(console),
      programa_(std::move(programa)),
      pastaPrograma_(std::move(pastaPrograma)),
      driverLink_(pastaPrograma_),
      backup_(driverLink_),
      restore_(driverLink_) {
  // The settings the two components keep for the whole run; each service line goes to the log.
  const auto configura = [this](firebird::FirebirdService& service) {
    service.UserName = programa_.Usuario;
    service.Password = programa_.Senha;
    service.Verbose = true;
    service.OnProgress = [this](const std::string& linha) {
      console_.AppendLine(linha);
      output_.counts.Note(linha);
      output_.databaseCreated =
          output_.databaseCreated || linha.find("created database") != std::string::npos;
    };
  };
  configura(backup_);
  configura(restore_);
  backup_.Options = {firebird::BackupOption::boNoGarbageCollect};
}

void ServiceOperations::CarregaVariaveis(TMigracao& migra) {
  // One reading of the file: one warning box, not five, when it cannot be read.
  const auto valores =
      migra.ConfigIni("MIGRACAO", {"HOST", "PORTA", "DATABASE", "LOCALBACKUP", "NOMEBACKUP"});
  migra.SetHost(valores[0]);
  const auto protocol =
      migra.Host() == "LOCALHOST" ? firebird::TIBProtocol::ipLocal : firebird::TIBProtocol::ipTCPIP;
  backup_.Protocol = protocol;
  restore_.Protocol = protocol;
  migra.SetPorta(valores[1]);
  migra.SetDataBase(valores[2]);
  migra.SetLocalbackup(valores[3]);
  migra.SetNomeBackup(valores[4]);
}

void ServiceOperations::RunBackup(TMigracao& migra) {
  CarregaVariaveis(migra);
  if (!FolderExists(migra.Localbackup())) platform::CreateBackupFolder(migra.Localbackup());
  const std::string alvo = migra.Localbackup() + platform::PathSeparator() + migra.NomeBackup();
  const std::string copia = migra.Localbackup() + platform::PathSeparator() + "BDZARNEK.FDB";
  backup_.Host = migra.Host();
  backup_.Port = StrToInt(migra.Porta());
  backup_.Database = migra.DataBase();
  backup_.BackupFiles = {alvo};
  if (const auto recusa = BackupTargetRefusal(alvo, copia, migra.DataBase()); !recusa.empty()) {
    throw std::runtime_error(recusa);
  }
  const std::string versao = LogServerVersion(console_, backup_);
  if (!BackupMayStart(console_, backup_, migra.Localbackup())) return;
  RefuseWhileOthersConnected();
  backup_.ShutDown(firebird::ShutdownMode::SingleUser);
  try {
    BackupWhileShutDown(alvo, copia, versao);
  } catch (const std::exception& falha) {
    if (const auto motivo = BringBackOnline(); !motivo.empty()) {
      throw std::runtime_error(std::string(falha.what()) + "\n\nO banco de dados " + backup_.Database +
                               " ficou fora de uso (shutdown) e não pôde voltar ao uso normal:\n" + motivo);
    }
    throw;
  }
  console_.MarkComplete(Operation::Backup);
}

std::string ServiceOperations::BringBackOnline() {
  // In single-user shutdown an administrator's connection made meanwhile takes the one place
  // the server leaves, and the server cannot bring the database online until it ends.
  const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  for (;;) {
    try {
      backup_.BringOnline();
      return {};
    } catch (const std::exception& erro) {
      if (std::chrono::steady_clock::now() >= limite) return erro.what();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
}

void ServiceOperations::RefuseWhileOthersConnected() {
  std::vector<std::string> outras;
  {
    const auto conexao = backup_.AttachDatabase();
    outras = OtherAttachments(*conexao);
  }
  if (outras.empty()) return;
  std::string texto = "O banco de dados " + backup_.Database +
                      " está em uso. Feche estas conexões e tente de novo; nada foi alterado:";
  for (const auto& outra : outras) texto += "\n- " + outra;
  throw std::runtime_error(texto);
}

void ServiceOperations::BackupWhileShutDown(const std::string& alvo, const std::string& copia,
                                            const std::string& versao) {
  output_ = {};
  backup_.Backup();
  std::string erro;
  if (!platform::WriteFileWhole(alvo + ".tabelas",
                                TableCountsFileText(output_.counts.Counts(), versao, Now()), erro)) {
    throw std::runtime_error("Não foi possível guardar a contagem de registros do backup.\n" + erro);
  }
  // Not even the administrator can attach from here on: nothing is written into the database
  // between its copy and its deletion.
  backup_.ShutDown(firebird::ShutdownMode::Full);
  CopyDatabase(copia);
  console_.AppendLine(Stage("Arquivo copiado com sucesso"));
  console_.AppendLine(kDots);
  for (int i = 0; i < 3; ++i) console_.AppendLine("");
  console_.AppendLine(Stage("Deletando banco de dados"));
  if (const auto motivo = RemoveFileError(backup_.Database); !motivo.empty()) {
    console_.AppendLine(Stage("Erro ao deletar banco de dados"));
    throw std::runtime_error("Não foi possível deletar o banco de dados " + backup_.Database + ": " + motivo);
  }
  console_.AppendLine(Stage("Arquivo deletado com sucesso"));
}

void ServiceOperations::CopyDatabase(const std::string& copia) {
  console_.AppendLine(Stage("Copiando banco de dados"));
  const ProgressBarState barra = console_.ProgressState();
  std::error_code tamanhoErro;
  const auto tamanho = std::filesystem::file_size(platform::ToPath(backup_.Database), tamanhoErro);
  console_.SetProgressMaximum(tamanhoErro ? 0 : static_cast<std::int64_t>(tamanho));
  console_.SetProgressPosition(0);
  std::string erro;
  const bool copiado = platform::CopyFileWhole(
      backup_.Database, copia, [this](std::int64_t bytes) { console_.SetProgressPosition(bytes); }, erro);
  console_.SetProgressMaximum(barra.maximum);
  console_.SetProgressPosition(barra.position);
  if (!copiado) {
    console_.AppendLine(Stage("Erro ao copiar arquivo"));
    throw std::runtime_error("Não foi possível copiar o banco de dados para " + copia + ".\n" + erro);
  }
}

void ServiceOperations::RunRestore(TMigracao& migra) {
  console_.ClearLog();
  const std::string origem = programa_.FbClient3.empty() ? platform::DefaultFbClient3() : programa_.FbClient3;
  if (!CopyLibraryReplacing(origem, pastaPrograma_ + platform::ClientLibraryNames().front())) {
    console_.AppendLine("... ERRO NA COPIA DO ARQUIVO FBCLIENT.DLL...........");
  }
  console_.Pause(3000);
  CarregaVariaveis(migra);
  const std::string alvo = migra.Localbackup() + platform::PathSeparator() + migra.NomeBackup();
  restore_.Host = migra.Host();
  restore_.Port = StrToInt(migra.Porta());
  restore_.Database = migra.DataBase();
  restore_.BackupFiles = {alvo};
  const bool local = IsLocalServer(restore_);
  if (!RestoreMayStart(console_, restore_, LogServerVersion(console_, restore_), local)) return;
  const bool existia = local && Exists(restore_.Database);
  output_ = {};
  try {
    restore_.Restore();
    CheckRestoredDatabase(restore_, local);
    CompareCounts(alvo);
  } catch (const std::exception& falha) {
    // Only a database this click made goes: the restore creates, and never replaces, one.
    if (existia || !(output_.databaseCreated || (local && Exists(restore_.Database)))) throw;
    const std::string motivo = RemoveDatabase(restore_, local);
    if (motivo.empty()) {
      console_.AppendLine(Stage("Banco de dados incompleto removido"));
      throw;
    }
    console_.AppendLine(Stage("Erro ao remover banco de dados incompleto"));
    throw std::runtime_error(std::string(falha.what()) + "\n\nO banco de dados incompleto " +
                             restore_.Database +
                             " não pôde ser removido; remova-o antes do próximo RESTORE:\n" + motivo);
  }
  console_.AppendLine(kDots);
  for (int i = 0; i < 3; ++i) console_.AppendLine("");
  console_.AppendLine(Stage("Restore Concluido"));
  console_.MarkComplete(Operation::Restore);
}

void ServiceOperations::CompareCounts(const std::string& alvo) {
  const auto doBackup = ReadTableCountsFile(alvo + ".tabelas");
  if (!doBackup) {
    console_.AppendLine(Stage("Contagem de registros não conferida: " + alvo + ".tabelas não encontrado"));
    return;
  }
  const auto diferencas = CountDifferences(*doBackup, output_.counts.Counts());
  if (diferencas.empty()) {
    std::int64_t registros = 0;
    for (const auto& [tabela, quantos] : *doBackup) registros += quantos;
    console_.AppendLine(Stage("Contagem de registros conferida: " + std::to_string(doBackup->size()) +
                              " tabelas, " + std::to_string(registros) + " registros"));
    return;
  }
  for (const auto& diferenca : diferencas) console_.AppendLine(diferenca);
  throw std::runtime_error("Os registros restaurados não conferem com os do backup em " +
                           std::to_string(diferencas.size()) + " tabela(s); veja o log.");
}

}  // namespace zelvano
