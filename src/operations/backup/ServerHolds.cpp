/*
 * Waits for the old server to let go of given databases, and brings a database online again after
 * a shutdown. The wait asks about once a second what is open, logs its progress, and throws when
 * the partial file stops changing for too long or the operator asks to stop. The return online
 * instead repeats one request and hands back the last error as a refusal. Both measure time with
 * the steady clock, so a change of the system time does not disturb them.
 */
#include "operations/backup/ServerHolds.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "operations/ByteAmount.h"
#include "operations/StageLine.h"
#include "platform/Files.h"
#include "text/Text.h"

namespace zelvano::operations {

namespace {

// Which of `databases` the server lists as open, said as one text; empty when none.
std::string HeldOf(const firebird::DatabasesInUse& inUse, const std::vector<std::string>& databases) {
  std::string held;
  for (const auto& database : databases) {
    // The server may spell a path in another case, so ASCII case is ignored. The text keeps the
    // caller's spelling and order: A and B both open give "A e B".
    const bool open = std::any_of(
        inUse.databases.begin(), inUse.databases.end(),
        [&](const std::string& name) { return text::AsciiLower(name) == text::AsciiLower(database); });
    if (open) held += (held.empty() ? "" : " e ") + database;
  }
  return held;
}

std::string SizeOf(const std::string& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(platform::ToPath(path), error);
  // Empty stands for a file that is absent or cannot be read, which lets the wait below go on
  // without one.
  return error ? "" : ByteAmount(static_cast<double>(size));
}

}  // namespace

std::string ShutdownStateName(firebird::ShutdownState state) {
  switch (state) {
    case firebird::ShutdownState::MultiUser:
      return "multiusuário";
    case firebird::ShutdownState::SingleUser:
      return "monousuário";
    case firebird::ShutdownState::Full:
      return "total";
    // Online shares the text after the switch with any value not named here.
    case firebird::ShutdownState::Online:
      break;
  }
  return "nenhum";
}

void WaitWhileServerHolds(Console& console, firebird::FirebirdService& service,
                          const std::vector<std::string>& databases, const std::string& partialFile,
                          const std::string& stateIfStopped) {
  using Clock = std::chrono::steady_clock;
  // The service's Wait must be set before the call, as it is dereferenced without a check.
  const firebird::ServerWait& wait = *service.Wait;
  const auto limit = wait.Limits().silence;
  const auto started = Clock::now();
  // One clock restarts the silence limit, the other spaces the log lines. Both begin at the start,
  // so a file that never changes ends the wait one limit after it began.
  auto grew = started;
  auto said = started;
  std::string size = SizeOf(partialFile);
  bool waiting = false;
  std::string held;
  for (;;) {
    firebird::DatabasesInUse inUse;
    try {
      inUse = service.InUse();
    } catch (const firebird::ServerSilent&) {
      // Must come before the general handler, which would otherwise end the wait as if nothing
      // were held while the server is not answering at all.
      throw;
    } catch (const std::exception&) {
      break;  // a server that does not list what it has open answers the request below itself
    }
    held = HeldOf(inUse, databases);
    if (held.empty()) break;
    const auto now = Clock::now();
    const auto waited = std::chrono::duration_cast<std::chrono::seconds>(now - started).count();
    // Any change in the size as displayed counts as progress, the file's first appearance
    // included.
    if (const std::string nowSize = SizeOf(partialFile); nowSize != size) {
      size = nowSize;
      grew = now;
    }
    const std::string progress = std::to_string(inUse.attachments) + " conexão(ões) ao servidor" +
                                 (size.empty() ? "" : ", " + partialFile + " com " + size);
    if (!waiting) {
      console.AppendLine(Stage("O servidor ainda mantém aberto " + held +
                               ", provavelmente pelo serviço de backup do BACKUP interrompido, que segue "
                               "até terminar; aguardando (" +
                               progress + ")"));
      waiting = true;
    } else if (now - said >= std::chrono::seconds(10)) {
      console.AppendLine(Stage("Aguardando o servidor liberar " + held + " há " + std::to_string(waited) +
                               " s (" + progress + ")"));
      said = now;
    }
    // The limit counts from the last change, not from the start: with a limit of 60 s and the last
    // change at 90 s, the wait ends at about 150 s. A stop request is noticed once per turn of the
    // loop.
    if (now - grew >= limit || wait.StopRequested()) {
      throw std::runtime_error(
          "O servidor continua com " + held + " aberto depois de " + std::to_string(waited) + " s" +
          (wait.StopRequested() ? ", e a espera foi encerrada a pedido do operador"
                                : ", " + std::to_string(limit.count()) + " s deles sem progresso") +
          " (" + progress +
          "): provavelmente o serviço de backup de um BACKUP interrompido, ou uma conexão de "
          "administrador. " +
          stateIfStopped + " Tente de novo quando o servidor o liberar, ou reinicie o servidor Firebird.");
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
  }
  if (waiting) console.AppendLine(Stage("O servidor liberou o que mantinha aberto"));
}

text::Refusal BringBackOnline(firebird::FirebirdService& service) {
  // In single-user shutdown an administrator's connection made meanwhile takes the one place
  // the server leaves, and the server cannot bring the database online until it ends.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  for (;;) {
    try {
      service.BringOnline();
      return {};
    } catch (const std::exception& error) {
      // Looked at only after a failed try, so there is at least one try, and one begun just before
      // the 15 s are up may end later. Only the last error is returned.
      if (std::chrono::steady_clock::now() >= deadline) return text::Refusal(error.what());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
}

}  // namespace zelvano::operations
