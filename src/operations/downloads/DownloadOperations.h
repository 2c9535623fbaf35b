#pragma once
// INSTALAR, VERIFICAR and ATUALIZAR: download a program, verify it, start it.
//
// The maker's signature is fetched first; the program's bytes take its name only once they
// verify against it, and the signature is then kept beside the program ("<name>.minisig"). A
// program is started only when it verifies against that kept signature: right after its
// download, or, when the server cannot be reached or has no file, as the earlier copy. A
// release signed before the copy already verified is refused. Every refusal and failure is
// written to the log and raised, so the button turns green only for a program started.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "download/Download.h"
#include "operations/Console.h"
#include "settings/Migracao.h"
#include "settings/ProgramSettings.h"
#include "text/Refusal.h"

namespace zelvano::operations {

class DownloadOperations {
 public:
  // Starts a verified program (full path); false, with the system's reason in `error`, when it
  // did not start.
  using Launcher = std::function<bool(const std::string& path, std::string& error)>;

  DownloadOperations(Console& console, settings::ProgramSettings settings, std::string programFolder);
  // The download component's hooks point back at this object.
  DownloadOperations(const DownloadOperations&) = delete;
  DownloadOperations& operator=(const DownloadOperations&) = delete;

  void RunInstalar(settings::TMigracao& migra);
  void RunVerificar();
  void RunAtualizar();
  // From any thread: ends the running download at once (its ".part" stays, nothing is replaced or started).
  void CancelDownload() { download_.Cancel(); }

  // Seams for tests: how a program is started (the desktop's "open" by default), the 64-bit
  // test, and the limits that bound every wait: how long the server may stay silent (90 s), how
  // long the whole signature may take (30 s), the slowest transfer accepted (1024 bytes/s over
  // 90 s) and the largest file (1 GiB, less when the disk has less room).
  void SetLauncher(Launcher launcher) { launcher_ = std::move(launcher); }
  void SetIsWindows64(std::function<bool()> isWindows64) { isWindows64_ = std::move(isWindows64); }
  void SetReadTimeout(std::chrono::seconds limit) { download_.ReadTimeout = limit; }
  void SetSignatureTimeLimit(std::chrono::seconds limit) { signatureTimeLimit_ = limit; }
  void SetMinimumSpeed(long bytesPerSecond, std::chrono::seconds window) {
    download_.MinimumSpeed = bytesPerSecond;
    download_.SlowWindow = window;
  }
  void SetMaxFileSize(std::int64_t bytes) { download_.MaxFileSize = bytes; }

 private:
  void Prepare(const std::string& fileName, const std::string& serverName);
  void DownloadAndStart(const std::string& waitLine, const std::string& serverName,
                        const std::string& startedName, Operation operation);
  // Fetches the signature, then the program verified against it; keeps the signature of a
  // program put in place.
  download::TransferResult DownloadVerified(const std::string& serverName);
  // Whether the program under `path`, just downloaded or an earlier copy, verifies against the
  // signature kept beside it: the one check before it is started.
  text::Refusal CheckAgainstKeptSignature(const std::string& path, const std::string& serverName) const;
  // The text of the signature kept beside the program; empty when there is none.
  std::string KeptSignature() const;
  // Writes the reason to the log and raises it: nothing is started, the button stays as it was.
  [[noreturn]] void Fail(const std::string& startedName, const std::string& reason);
  void DownloadHookStatus(download::THookSocketReason reason, std::int64_t bytesToDownload,
                          std::int64_t bytesDownloaded);
  void DownloadHookMonitor(std::int64_t bytesToDownload, std::int64_t bytesDownloaded);

  Console& console_;
  settings::ProgramSettings settings_;
  std::string programFolder_;
  Launcher launcher_;
  std::function<bool()> isWindows64_;
  std::chrono::seconds signatureTimeLimit_{30};
  download::Download download_;
};

}  // namespace zelvano::operations
