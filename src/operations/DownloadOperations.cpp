#include "operations/DownloadOperations.h"

#include "download/FetchText.h"
#include "download/MinisignVerifier.h"
#include "platform/Platform.h"

namespace zelvano {

namespace {

const std::string kFirebird64 = "Firebird3_x64.exe";
const std::string kFirebird32 = "Firebird3_x32.exe";
const std::string kTekmora = "Tekmora.exe";
const std::string kUpdateSalvo = "update.exe";
const std::string kUpdateNoServidor = "Update.exe";

// A signature file is a few hundred bytes; the trusted comment may take up to 8 KiB.
constexpr std::size_t kMaxSignatureBytes = 16 * 1024;
constexpr int kPausaAntesDoDownload = 2000;

}  // namespace

DownloadOperations::DownloadOperations(Console& console, ProgramSettings programa, std::string pastaPrograma)
    : console_(console),
      programa_(std::move(programa)),
      pastaPrograma_(std::move(pastaPrograma)),
      launcher_(platform::OpenWithDesktop),
      isWindows64_(platform::IsWindows64) {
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
    Prepara(kFirebird64, kFirebird64);
    migra.SetVersaoFb(64);
  } else {
    console_.AppendLine("............Baixando Firebird de 32 Bits..................");
    Prepara(kFirebird32, kFirebird32);
    migra.SetVersaoFb(32);
  }
  const std::string& iniciado = migra.VersaoFb() == 64 ? kFirebird64 : kFirebird32;
  BaixaEExecuta("Aguarde enquanto baixamos o arquivo de instalação do Firebird 3.0", iniciado, iniciado,
                Botao::Instalar);
}

void DownloadOperations::Verificar() {
  console_.ClearLog();
  Prepara(kTekmora, kTekmora);
  BaixaEExecuta("Aguarde enquanto baixamos o arquivo de Atualização do BD", kTekmora, kTekmora,
                Botao::Verificar);
}

void DownloadOperations::Atualizar() {
  Prepara(kUpdateSalvo, kUpdateNoServidor);
  // Saved as "update.exe": start that very file, also where names differ by case.
  const std::string& iniciado = platform::FileNamesIgnoreCase() ? kUpdateNoServidor : kUpdateSalvo;
  BaixaEExecuta("Aguarde enquanto baixamos o arquivo de Atualização do sistema", kUpdateNoServidor, iniciado,
                Botao::Atualizar);
}

void DownloadOperations::Prepara(const std::string& nomeArq, const std::string& nomeNoServidor) {
  download_.DownloadNomeArq = nomeArq;
  download_.DownloadUrl = programa_.UrlDownload + "/" + nomeNoServidor;
  download_.DownloadDest = pastaPrograma_;
}

void DownloadOperations::BaixaEExecuta(const std::string& linhaAguarde, const std::string& nomeNoServidor,
                                       const std::string& nomeIniciado, Botao botao) {
  console_.AppendLine(linhaAguarde);
  console_.Pause(kPausaAntesDoDownload);
  download_.StartDownload();

  const std::string caminho = pastaPrograma_ + nomeIniciado;
  const std::string falha = FalhaDeAutenticidade(caminho, nomeNoServidor);
  if (falha.empty())
    launcher_(caminho);
  else
    console_.AppendLine("............O arquivo baixado " + nomeIniciado +
                        " não foi executado: falhou na verificação de autenticidade (" + falha +
                        ")..................");
  console_.MarkComplete(botao);
}

std::string DownloadOperations::FalhaDeAutenticidade(const std::string& caminho,
                                                     const std::string& nomeNoServidor) const {
  if (programa_.ChavePublica.empty()) return "chave pública do fabricante não configurada";
  if (!platform::IsFile(caminho)) return "arquivo não encontrado";
  const auto assinatura =
      FetchText(download_.DownloadUrl + ".minisig", kMaxSignatureBytes, download_.ReadTimeout);
  if (!assinatura) return "assinatura não encontrada no servidor";
  const auto resultado = VerifyMinisign(programa_.ChavePublica, *assinatura, caminho, nomeNoServidor);
  return resultado.valid ? std::string() : resultado.reason;
}

void DownloadOperations::DownloadHookStatus(THookSocketReason reason, std::int64_t bytesToDownload,
                                            std::int64_t bytesDownloaded) {
  if (reason == THookSocketReason::HR_Connect) {
    console_.SetProgressPosition(0);
  } else if (reason == THookSocketReason::HR_ReadCount) {
    console_.SetProgressMaximum(bytesToDownload);
    console_.SetProgressPosition(bytesDownloaded);
  }
}

void DownloadOperations::DownloadHookMonitor(std::int64_t, std::int64_t bytesDownloaded) {
  console_.SetProgressPosition(bytesDownloaded);
}

}  // namespace zelvano
