/*
 * Counts a server's silence in whole stretches of the limit, then either logs each new stretch
 * once or, after a stop request, stores the final text and raises it, now and at later checks.
 */
#include "firebird/ServerWait.h"

namespace zelvano::firebird {

namespace {

long long Seconds(std::chrono::steady_clock::duration duration) {
  return std::chrono::duration_cast<std::chrono::seconds>(duration).count();
}

}  // namespace

void ServerWait::Note(const std::string& server, std::chrono::steady_clock::duration silent,
                      const std::string& since, int& stretchesSaid) {
  // A limit of zero or less counts as 1 s, which keeps the division below defined.
  const long long limit = limits_.silence.count() > 0 ? limits_.silence.count() : 1;
  // With a limit of 60, 59 s gives 0 and returns even if a stop was requested; 150 s gives 2.
  const long long stretches = Seconds(silent) / limit;
  if (stretches < 1) return;
  const std::string silence =
      "O servidor " + server + " não responde há " + std::to_string(Seconds(silent)) + " s";
  if (stopRequested_) {
    givenUpText_ = silence + "; a espera foi encerrada a pedido do operador.";
    givenUp_ = true;
    throw ServerSilent(givenUpText_);
  }
  // The caller keeps the count between calls; a jump from 1 to 3 logs one line, not two.
  if (stretches <= stretchesSaid) return;
  stretchesSaid = static_cast<int>(stretches);
  if (Say) {
    Say(silence + " (" + since +
        "); aguardando. Um pedido de interrupção (fechar a janela, Ctrl+C) encerra a espera.");
  }
}

void ServerWait::RaiseIfGivenUp() const {
  if (givenUp_) throw ServerSilent(givenUpText_);
}

}  // namespace zelvano::firebird
