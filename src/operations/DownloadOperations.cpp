/*
 * Runs the three download operations through one path: Prepara sets the download's names and
 * folder, then BaixaEExecuta logs, waits, downloads, verifies and starts the program. Prepara must
 * come first, because Baixa, AssinaturaGuardada and the hooks all work on the download_ it filled.
 * Baixa settles the signature before it asks for the program and keeps it beside the copy, which
 * FalhaDaCopia then proves again from disk. A failed check goes to Falha, whose exception ends the
 * operation before the launcher is reached.
 */
#include "operations/DownloadOperations.h"

#include <chrono>
#include <cstdio>
#include <stdexcept>

#include "download/FetchText.h"
#include "download/MinisignVerifier.h"
#include "download/OwnFile.h"
#include "platform/Platform.h"

namespace zelvano {

namespace {

const std::string kFirebird64 = "Firebird3_x64.exe";
const std::string kFirebird32 = "Firebird3_x32.exe";
const std::string kTekmora = "Tekmora.exe";
const std::string kUpdateSalvo = "update.exe";
// The name asked of the server and checked against the signature; the local copy takes the
// lower-case name above.
const std::string kUpdateNoServidor = "Update.exe";

// A signature file is a few hundred bytes; its trusted comment may take a few KiB.
constexpr std::size_t kMaxSignatureBytes = 64 * 1024;
constexpr int kPausaAntesDoDownload = 2000;

std::string Pontilhada(const std::string& texto) { return "............" + texto + ".................."; }

// "dd/mm/aaaa hh:mm UTC" of a time in seconds since 1970.
std::string Data(std::int64_t segundos) {
  using namespace std::chrono;
  const sys_seconds instante{seconds{segundos}};
  // Rounds down to midnight UTC, so the rest is a time of day from 00:00 on, also before 1970. For
  // 90060 seconds the day is 02/01/1970 and the remaining 3660 seconds give 01:01.
  const auto dia = floor<days>(instante);
  const year_month_day data{dia};
  const hh_mm_ss hora{instante - dia};
  char texto[40];
  std::snprintf(texto, sizeof texto, "%02u/%02u/%04d %02d:%02d UTC", static_cast<unsigned>(data.day()),
                static_cast<unsigned>(data.month()), static_cast<int>(data.year()),
                static_cast<int>(hora.hours().count()), static_cast<int>(hora.minutes().count()));
  return texto;
}

}  // namespace

DownloadOperations::DownloadOperations(Console& console, ProgramSettings programa, std::string pastaPrograma)
    : console_(console),
      programa_(std::move(programa)),
      pastaPrograma_(std::move(pastaPrograma)),
      launcher_(platform::OpenWithDesktop),
      isWindows64_(platform::IsWindows64) {
  // Both hooks hold this object's address and only pass the numbers on to the progress bar.
  download_.OnHookStatus = [this](THookSocketReason reason, std::int64_t total, std::int64_t baixados) {
    DownloadHookStatus(reason, total, baixados);
  };
  download_.OnHookMonitor = [this](std::int64_t total, std::int64_t baixados) {
    DownloadHookMonitor(total, baixados);
  };
}

void DownloadOperations::Instalar(TMigracao& migra) {
  console_.ClearLog();
  if (isWindows64_()) {
    console_.AppendLine("............Baixando Firebird de 64 Bits..................");
    // The local and the server name are the same here; only Atualizar needs two.
    Prepara(kFirebird64, kFirebird64);
    migra.SetVersaoFb(64);
  } else {
    console_.AppendLine("............Baixando Firebird de 32 Bits..................");
    Prepara(kFirebird32, kFirebird32);
    migra.SetVersaoFb(32);
  }
  const std::string& iniciado = migra.VersaoFb() == 64 ? kFirebird64 : kFirebird32;
  BaixaEExecuta("Aguarde enquanto baixamos o arquivo de instalação do Firebird 3.0", iniciado, iniciado,
                Operation::Instalar);
}

void DownloadOperations::Verificar() {
  console_.ClearLog();
  Prepara(kTekmora, kTekmora);
  BaixaEExecuta("Aguarde enquanto baixamos o arquivo de Atualização do BD", kTekmora, kTekmora,
                Operation::Verificar);
}

void DownloadOperations::Atualizar() {
  Prepara(kUpdateSalvo, kUpdateNoServidor);
  // Saved as "update.exe": start that very file, also where names differ by case.
  const std::string& iniciado = platform::FileNamesIgnoreCase() ? kUpdateNoServidor : kUpdateSalvo;
  BaixaEExecuta("Aguarde enquanto baixamos o arquivo de Atualização do sistema", kUpdateNoServidor, iniciado,
                Operation::Atualizar);
}

void DownloadOperations::Prepara(const std::string& nomeArq, const std::string& nomeNoServidor) {
  download_.DownloadNomeArq = nomeArq;
  // The slash is added here, so UrlDownload is expected without one at its end.
  download_.DownloadUrl = programa_.UrlDownload + "/" + nomeNoServidor;
  download_.DownloadDest = pastaPrograma_;
}

void DownloadOperations::BaixaEExecuta(const std::string& linhaAguarde, const std::string& nomeNoServidor,
                                       const std::string& nomeIniciado, Operation operation) {
  console_.AppendLine(linhaAguarde);
  console_.Pause(kPausaAntesDoDownload);
  // Without a key nothing could be verified, so the operation ends before the network is used.
  // Falha throws, and the lines below rely on it not returning.
  if (programa_.ChavePublica.empty()) Falha(nomeIniciado, "chave pública do fabricante não configurada");

  const TransferResult baixado = Baixa(nomeNoServidor);
  if (baixado.end == TransferEnd::Refused)
    Falha(nomeIniciado, "falhou na verificação de autenticidade (" + baixado.reason + ")");
  if (baixado.end == TransferEnd::Failed) Falha(nomeIniciado, "o download falhou (" + baixado.reason + ")");
  // Refused and Failed have thrown by now. What is left besides Complete, such as an unreachable
  // server, may still start the copy of an earlier run.
  const bool copiaAnterior = baixado.end != TransferEnd::Complete;
  if (copiaAnterior)
    console_.AppendLine(Pontilhada("Não foi possível baixar " + nomeIniciado + " (" + baixado.reason + ")"));

  const std::string caminho = pastaPrograma_ + nomeIniciado;
  // Checked even after a complete download, against the signature read back from disk. If the new
  // signature was not stored, the check finds none, or an earlier one, to hold the file against.
  // The same test decides whether an earlier copy may run.
  const std::string falha = FalhaDaCopia(caminho, nomeNoServidor);
  if (!falha.empty())
    Falha(nomeIniciado, copiaAnterior
                            ? "não há cópia anterior conferida com a assinatura guardada (" + falha + ")"
                            : "falhou na verificação de autenticidade (" + falha + ")");
  if (copiaAnterior)
    console_.AppendLine(Pontilhada("Executando a cópia anterior de " + nomeIniciado +
                                   ", conferida com a assinatura guardada"));
  launcher_(caminho);
  console_.MarkComplete(operation);
}

// Fetches the small signature first, so a bad or outdated one is refused before the program itself
// is transferred. The result's end tells BaixaEExecuta whether to stop, fall back or go on.
TransferResult DownloadOperations::Baixa(const std::string& nomeNoServidor) {
  const std::string& chave = programa_.ChavePublica;
  auto assinatura = FetchText(download_.DownloadUrl + ".minisig", kMaxSignatureBytes, download_.ReadTimeout,
                              signatureTimeLimit_);
  if (assinatura.result.end != TransferEnd::Complete) {
    // The attempt ended without a transfer to follow: the bar shows nothing under way.
    console_.SetProgressPosition(0);
    // An unreachable server keeps its plain reason, as it is not about this file; other failures
    // name the signature, such as "assinatura Tekmora.exe.minisig: ...".
    if (assinatura.result.end != TransferEnd::Unreachable)
      assinatura.result.reason = "assinatura " + nomeNoServidor + ".minisig: " + assinatura.result.reason;
    return assinatura.result;
  }
  const auto nova = CheckSignature(chave, assinatura.text, nomeNoServidor);
  if (!nova.valid) return {TransferEnd::Refused, nova.reason};
  const auto anterior = CheckSignature(chave, AssinaturaGuardada(), nomeNoServidor);
  // Keeps a validly signed but older release from replacing a newer one. With a stored time of
  // 2000, a new time of 1000 is refused, while 2000 again passes, so the same release can be
  // downloaded twice. A stored signature that does not verify sets no limit.
  if (anterior.valid && nova.timestamp < anterior.timestamp)
    return {TransferEnd::Refused, "versão assinada em " + Data(nova.timestamp) +
                                      ", mais antiga que a cópia já verificada, assinada em " +
                                      Data(anterior.timestamp)};

  // Called with the path of the downloaded file; an empty answer accepts it, other text is the
  // reason for refusing.
  download_.OnVerify = [&](const std::string& baixado) {
    const auto resultado = VerifyMinisign(chave, assinatura.text, baixado, nomeNoServidor);
    return resultado.valid ? std::string() : resultado.reason;
  };
  const TransferResult resultado = download_.StartDownload();
  // The hook refers to this call's local variables, so it must not outlive the call.
  download_.OnVerify = nullptr;
  // Stored only after a complete transfer: otherwise the earlier copy would lose the signature
  // that proves it.
  if (resultado.end == TransferEnd::Complete)
    WriteOwnFile(platform::ToPath(download_.FinalPath() + ".minisig"), assinatura.text);
  return resultado;
}

// A missing or unreadable signature file becomes an empty text, which FalhaDaCopia reports as not
// found.
std::string DownloadOperations::AssinaturaGuardada() const {
  return ReadSmallFile(platform::ToPath(download_.FinalPath() + ".minisig"), kMaxSignatureBytes).value_or("");
}

// Returns an empty text when the file at `caminho` matches the stored signature, otherwise the
// reason for the log.
std::string DownloadOperations::FalhaDaCopia(const std::string& caminho,
                                             const std::string& nomeNoServidor) const {
  if (!platform::IsFile(caminho)) return "arquivo não encontrado";
  const std::string guardada = AssinaturaGuardada();
  if (guardada.empty()) return "assinatura guardada não encontrada";
  const auto resultado = VerifyMinisign(programa_.ChavePublica, guardada, caminho, nomeNoServidor);
  return resultado.valid ? std::string() : resultado.reason;
}

// Logs the reason between dots and throws the same text without them, so callers need no return
// after it.
void DownloadOperations::Falha(const std::string& nomeIniciado, const std::string& motivo) {
  const std::string texto = "O arquivo baixado " + nomeIniciado + " não foi executado: " + motivo;
  console_.AppendLine(Pontilhada(texto));
  throw std::runtime_error(texto);
}

// A size the server did not announce leaves the bar empty rather than guessing.
void DownloadOperations::DownloadHookStatus(THookSocketReason reason, std::int64_t bytesToDownload,
                                            std::int64_t bytesDownloaded) {
  if (reason == THookSocketReason::HR_Connect) {
    console_.SetProgressPosition(0);
  } else if (reason == THookSocketReason::HR_ReadCount) {
    // With 5000 bytes announced and 1200 received the bar stands at 1200 of 5000; a negative total
    // gives 0 of 100.
    console_.SetProgressMaximum(bytesToDownload >= 0 ? bytesToDownload : 100);
    console_.SetProgressPosition(bytesToDownload >= 0 ? bytesDownloaded : 0);
  }
}

void DownloadOperations::DownloadHookMonitor(std::int64_t bytesToDownload, std::int64_t bytesDownloaded) {
  // Moves only the position, since the maximum was set by the HR_ReadCount status; with a negative
  // total the bar stays as it is.
  if (bytesToDownload >= 0) console_.SetProgressPosition(bytesDownloaded);
}

}  // namespace zelvano
