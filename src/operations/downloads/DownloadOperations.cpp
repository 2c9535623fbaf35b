/*
 * Downloads an installer or updater into the program folder, proves it with a minisign signature
 * and starts it. Each Run method names the file through Prepare, then hands over to
 * DownloadAndStart, which fetches and checks the signature before the file itself. The signature
 * of a completed download is kept beside the file; whatever is about to start is checked against
 * that kept copy, so an earlier download can still run when a new one cannot be had. Failures
 * found on the way are logged and raised through Fail, and the operation is marked complete only
 * after the launch succeeds.
 */
#include "operations/downloads/DownloadOperations.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>

#include "download/FetchText.h"
#include "download/MinisignVerifier.h"
#include "download/OwnFile.h"
#include "operations/StageLine.h"
#include "platform/Desktop.h"
#include "platform/Files.h"
#include "platform/Libraries.h"

namespace zelvano::operations {

namespace {

const std::string kFirebird64 = "Firebird3_x64.exe";
const std::string kFirebird32 = "Firebird3_x32.exe";
const std::string kTekmora = "Tekmora.exe";
const std::string kUpdateSaved = "update.exe";
// Differs from the saved name only in its first letter. This spelling goes into the URL and is the
// name the signature checks are given.
const std::string kUpdateOnServer = "Update.exe";

// A signature file is a few hundred bytes; its trusted comment may take a few KiB.
constexpr std::size_t kMaxSignatureBytes = 64 * 1024;
constexpr int kPauseBeforeDownload = 2000;

// "dd/mm/aaaa hh:mm UTC" of a time in seconds since 1970.
std::string DateText(std::int64_t secondsSince1970) {
  using namespace std::chrono;
  // 1700000000 is 19675 whole days and 80000 seconds, which gives "14/11/2023 22:13 UTC"; the 20
  // seconds left over are dropped.
  const sys_seconds instant{seconds{secondsSince1970}};
  const auto day = floor<days>(instant);
  const year_month_day date{day};
  const hh_mm_ss timeOfDay{instant - day};
  char text[40];
  std::snprintf(text, sizeof text, "%02u/%02u/%04d %02d:%02d UTC", static_cast<unsigned>(date.day()),
                static_cast<unsigned>(date.month()), static_cast<int>(date.year()),
                static_cast<int>(timeOfDay.hours().count()), static_cast<int>(timeOfDay.minutes().count()));
  return text;
}

}  // namespace

DownloadOperations::DownloadOperations(Console& console, settings::ProgramSettings settings,
                                       std::string programFolder)
    : console_(console),
      settings_(std::move(settings)),
      programFolder_(std::move(programFolder)),
      launcher_(platform::OpenWithDesktop),
      isWindows64_(platform::IsWindows64) {
  // Both hooks capture this, so the object must stay at the same address for as long as download_
  // can call them.
  download_.OnHookStatus = [this](download::THookSocketReason reason, std::int64_t total,
                                  std::int64_t downloaded) { DownloadHookStatus(reason, total, downloaded); };
  download_.OnHookMonitor = [this](std::int64_t total, std::int64_t downloaded) {
    DownloadHookMonitor(total, downloaded);
  };
}

void DownloadOperations::RunInstalar(settings::TMigracao& migra) {
  download_.ResetCancel();
  console_.ClearLog();
  if (isWindows64_()) {
    console_.AppendLine(Stage("Baixando Firebird de 64 Bits"));
    Prepare(kFirebird64, kFirebird64);
    migra.SetVersaoFb(64);
  } else {
    console_.AppendLine(Stage("Baixando Firebird de 32 Bits"));
    Prepare(kFirebird32, kFirebird32);
    migra.SetVersaoFb(32);
  }
  const std::string& started = migra.VersaoFb() == 64 ? kFirebird64 : kFirebird32;
  DownloadAndStart("Aguarde enquanto baixamos o arquivo de instalação do Firebird 3.0", started, started,
                   Operation::Instalar);
}

void DownloadOperations::RunVerificar() {
  download_.ResetCancel();
  console_.ClearLog();
  Prepare(kTekmora, kTekmora);
  DownloadAndStart("Aguarde enquanto baixamos o arquivo de Atualização do BD", kTekmora, kTekmora,
                   Operation::Verificar);
}

// Unlike the other two runs, this one adds to the log without clearing it first.
void DownloadOperations::RunAtualizar() {
  download_.ResetCancel();
  Prepare(kUpdateSaved, kUpdateOnServer);
  // Saved as "update.exe": start that very file, also where names differ by case.
  const std::string& started = platform::FileNamesIgnoreCase() ? kUpdateOnServer : kUpdateSaved;
  DownloadAndStart("Aguarde enquanto baixamos o arquivo de Atualização do sistema", kUpdateOnServer, started,
                   Operation::Atualizar);
}

// Must run before DownloadAndStart: DownloadVerified builds the signature's address from the
// DownloadUrl set here.
void DownloadOperations::Prepare(const std::string& fileName, const std::string& serverName) {
  download_.DownloadNomeArq = fileName;
  download_.DownloadUrl = settings_.downloadUrl + "/" + serverName;
  download_.DownloadDest = programFolder_;
}

// Refused and Failed stop here, even when an earlier copy is on disk. Any other end short of
// Complete, such as Unreachable, falls back to that copy. `serverName` is what is fetched and
// verified, `startedName` what is launched and shown in messages.
void DownloadOperations::DownloadAndStart(const std::string& waitLine, const std::string& serverName,
                                          const std::string& startedName, Operation operation) {
  console_.AppendLine(waitLine);
  console_.Pause(kPauseBeforeDownload);
  // Without a key nothing could be verified, so this stops before any request is made.
  if (settings_.publicKey.empty()) Fail(startedName, "chave pública do fabricante não configurada");

  const download::TransferResult transfer = DownloadVerified(serverName);
  if (transfer.end == download::TransferEnd::Refused)
    Fail(startedName, "falhou na verificação de autenticidade (" + transfer.reason + ")");
  if (transfer.end == download::TransferEnd::Failed)
    Fail(startedName, "o download falhou (" + transfer.reason + ")");
  const bool earlierCopy = transfer.end != download::TransferEnd::Complete;
  if (earlierCopy)
    console_.AppendLine(Stage("Não foi possível baixar " + startedName + " (" + transfer.reason + ")"));

  // Joined without a separator, so programFolder_ has to end with one.
  const std::string path = programFolder_ + startedName;
  // Runs after a fresh download too: the file on disk must match the signature on disk, so a
  // signature that was not saved also prevents the start.
  if (const text::Refusal refusal = CheckAgainstKeptSignature(path, serverName))
    Fail(startedName,
         earlierCopy ? "não há cópia anterior conferida com a assinatura guardada (" + refusal.Why() + ")"
                     : "falhou na verificação de autenticidade (" + refusal.Why() + ")");
  if (earlierCopy)
    console_.AppendLine(
        Stage("Executando a cópia anterior de " + startedName + ", conferida com a assinatura guardada"));
  if (std::string error; !launcher_(path, error))
    Fail(startedName, "não foi possível iniciá-lo (" + error + ")");
  console_.MarkComplete(operation);
}

// Works from the cheapest check to the costliest: the signature is fetched, checked by itself and
// compared in age with the kept one, and only then is the file transferred. A refusal before that
// point leaves the earlier file and its signature untouched.
download::TransferResult DownloadOperations::DownloadVerified(const std::string& serverName) {
  const std::string& key = settings_.publicKey;
  auto signature = download::FetchText(download_.DownloadUrl + ".minisig", kMaxSignatureBytes,
                                       download_.ReadTimeout, signatureTimeLimit_);
  if (signature.result.end != download::TransferEnd::Complete) {
    // The attempt ended without a transfer to follow: the bar shows nothing under way.
    console_.SetProgressPosition(0);
    // The reason names the signature file, so the operator can tell this failure from one of the
    // download itself; an unreachable server keeps its own reason.
    if (signature.result.end != download::TransferEnd::Unreachable)
      signature.result.reason = "assinatura " + serverName + ".minisig: " + signature.result.reason;
    return signature.result;
  }
  const auto fresh = download::CheckSignature(key, signature.text, serverName);
  if (fresh.rejection) return {download::TransferEnd::Refused, fresh.rejection.Why()};
  const auto kept = download::CheckSignature(key, KeptSignature(), serverName);
  // Keeps a validly signed but older version from replacing a newer one. With a kept timestamp of
  // 1700000000, 1699999999 is refused and 1700000000 passes, so the same version can be downloaded
  // again. A kept signature that is itself rejected sets no limit.
  if (!kept.rejection && fresh.timestamp < kept.timestamp)
    return {download::TransferEnd::Refused, "versão assinada em " + DateText(fresh.timestamp) +
                                                ", mais antiga que a cópia já verificada, assinada em " +
                                                DateText(kept.timestamp)};

  // By value: the component keeps the verifier after this returns, also when the download raises.
  download_.OnVerify = [key, text = signature.text, serverName](const std::string& downloadedPath) {
    return download::VerifyMinisign(key, text, downloadedPath, serverName);
  };
  const download::TransferResult result = download_.StartDownload();
  // The verifier holds this file's signature and name, so it must not be left for the next
  // download.
  download_.OnVerify = nullptr;
  // Written only after a complete transfer: after any other end, the earlier copy still needs its
  // own signature to be started.
  if (result.end == download::TransferEnd::Complete)
    download::WriteOwnFile(platform::ToPath(download_.FinalPath() + ".minisig"), signature.text);
  return result;
}

// A signature that cannot be read comes back as empty text, which CheckAgainstKeptSignature
// reports as not found.
std::string DownloadOperations::KeptSignature() const {
  return download::ReadSmallFile(platform::ToPath(download_.FinalPath() + ".minisig"), kMaxSignatureBytes)
      .value_or("");
}

text::Refusal DownloadOperations::CheckAgainstKeptSignature(const std::string& path,
                                                            const std::string& serverName) const {
  // The missing file and the missing signature are told apart first, so the operator sees which
  // one is absent and not a general verification error.
  if (!platform::IsFile(path)) return text::Refusal("arquivo não encontrado");
  const std::string keptSignature = KeptSignature();
  if (keptSignature.empty()) return text::Refusal("assinatura guardada não encontrada");
  if (const text::Refusal rejection =
          download::VerifyMinisign(settings_.publicKey, keptSignature, path, serverName))
    return text::Refusal(rejection.Why());
  return {};
}

// Always throws, so callers rely on nothing after it being run; the log line and the exception
// carry the same text.
void DownloadOperations::Fail(const std::string& startedName, const std::string& reason) {
  const std::string text = "O arquivo baixado " + startedName + " não foi executado: " + reason;
  console_.AppendLine(Stage(text));
  throw std::runtime_error(text);
}

// A size the server did not announce: a maximum of 0, and the position counts the bytes received.
void DownloadOperations::DownloadHookStatus(download::THookSocketReason reason, std::int64_t bytesToDownload,
                                            std::int64_t bytesDownloaded) {
  if (reason == download::THookSocketReason::HR_Connect) {
    console_.SetProgressPosition(0);
  } else if (reason == download::THookSocketReason::HR_ReadCount) {
    // A negative size becomes 0 here, so the bar never gets a negative maximum.
    console_.SetProgressMaximum(std::max<std::int64_t>(bytesToDownload, 0));
    console_.SetProgressPosition(bytesDownloaded);
  }
}

// The total is ignored because DownloadHookStatus sets the maximum; only the position moves here.
void DownloadOperations::DownloadHookMonitor(std::int64_t, std::int64_t bytesDownloaded) {
  console_.SetProgressPosition(bytesDownloaded);
}

}  // namespace zelvano::operations
