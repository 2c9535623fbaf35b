#include "terminal/TerminalConsole.h"

#include <algorithm>
#include <chrono>
#include <istream>
#include <ostream>
#include <thread>

#include "platform/Platform.h"

namespace zelvano::terminal {
namespace {

bool IsYes(std::string answer) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  answer.erase(answer.begin(), std::find_if_not(answer.begin(), answer.end(), blank));
  answer.erase(std::find_if_not(answer.rbegin(), answer.rend(), blank).base(), answer.end());
  for (char& c : answer) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return answer == "s" || answer == "sim";
}

}  // namespace

const char* Caption(Operation operation) {
  switch (operation) {
    case Operation::Configuracao:
      return "CONFIGURAÇÃO";
    case Operation::Backup:
      return "BACKUP";
    case Operation::Instalar:
      return "INSTALAR";
    case Operation::Restore:
      return "RESTORE";
    case Operation::Verificar:
      return "VERIFICAR";
    case Operation::Atualizar:
      return "ATUALIZAR";
  }
  return "";
}

TerminalConsole::TerminalConsole(TerminalStreams io, bool answerYes)
    : io_(io), answerYes_(answerYes), progress_(io.err, io.errIsTerminal) {}

void TerminalConsole::AppendLine(const std::string& linha) {
  progress_.Hide();
  io_.out << linha << '\n' << std::flush;
  progress_.Restore();
}

void TerminalConsole::SetProgressMaximum(std::int64_t maximo) {
  state_.maximum = maximo;
  progress_.Show(state_);
}

void TerminalConsole::SetProgressPosition(std::int64_t posicao) {
  state_.position = posicao;
  progress_.Show(state_);
}

void TerminalConsole::MarkComplete(Operation operation) {
  completed_.insert(operation);
  progress_.Clear();
  io_.err << Caption(operation) << ": concluído.\n" << std::flush;
}

void TerminalConsole::Pause(int milissegundos) {
  std::this_thread::sleep_for(std::chrono::milliseconds(std::max(milissegundos, 0)));
}

bool TerminalConsole::Ask(const std::string& pergunta) {
  progress_.Hide();
  io_.err << pergunta << " (s/N) " << std::flush;
  bool yes = false;
  if (answerYes_) {
    io_.err << "s (--sim)\n";
    yes = true;
  } else if (platform::InterruptRequested()) {
    // The operator asked to stop: the safe answer.
    io_.err << "n (interrompido)\n";
  } else {
    std::string answer;
    if (std::getline(io_.in, answer)) {
      yes = IsYes(answer);
    } else {
      io_.err << "n (fim da entrada)\n";
    }
  }
  io_.err << std::flush;
  progress_.Restore();
  return yes;
}

}  // namespace zelvano::terminal
