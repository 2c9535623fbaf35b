#pragma once
// INSTALAR, VERIFICAR and ATUALIZAR: download a program, verify it, start it.

#include <chrono>
#include <functional>
#include <string>

#include "download/Download.h"
#include "operations/Console.h"
#include "settings/Migracao.h"
#include "settings/ProgramSettings.h"

namespace zelvano {

class DownloadOperations {
 public:
  // Starts a verified program (full path); the shell's result is not looked at.
  using Launcher = std::function<void(const std::string& path)>;

  DownloadOperations(Console& console, ProgramSettings programa, std::string pastaPrograma);
  // The download component's hooks point back at this object.
  DownloadOperations(const DownloadOperations&) = delete;
  DownloadOperations& operator=(const DownloadOperations&) = delete;

  void Instalar(TMigracao& migra);
  void Verificar();
  void Atualizar();

  // Seams for tests: how a program is started (the desktop's "open" by default), the 64-bit
  // test, and how long the server may stay silent (90 s by default).
  void SetLauncher(Launcher launcher) { launcher_ = std::move(launcher); }
  void SetIsWindows64(std::function<bool()> isWindows64) { isWindows64_ = std::move(isWindows64); }
  void SetReadTimeout(std::chrono::seconds limit) { download_.ReadTimeout = limit; }

 private:
  void Prepara(const std::string& nomeArq, const std::string& nomeNoServidor);
  void BaixaEExecuta(const std::string& linhaAguarde, const std::string& nomeNoServidor,
                     const std::string& nomeIniciado, Botao botao);
  // Empty when the file proves to be the maker's own; otherwise why not.
  std::string FalhaDeAutenticidade(const std::string& caminho, const std::string& nomeNoServidor) const;
  void DownloadHookStatus(THookSocketReason reason, std::int64_t bytesToDownload,
                          std::int64_t bytesDownloaded);
  void DownloadHookMonitor(std::int64_t bytesToDownload, std::int64_t bytesDownloaded);

  Console& console_;
  ProgramSettings programa_;
  std::string pastaPrograma_;
  Launcher launcher_;
  std::function<bool()> isWindows64_;
  Download download_;
};

}  // namespace zelvano
