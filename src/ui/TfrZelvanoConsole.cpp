// The main window as the operations' console: log, progress bar, completion colouring, pauses.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QThread>
#include <algorithm>
#include <limits>

#include "ui/MessageBoxes.h"
#include "ui/TfrZelvano.h"

namespace zelvano {
namespace {
constexpr qint64 kIntervaloPintura = 50;  // ms between repaints while an operation runs
}

void TfrZelvano::AppendLine(const std::string& linha) {
  // Inserted at the end through a cursor: the cost does not grow with the log. An empty first
  // line leaves the document empty, so the line count, not the document, tells where to start.
  QScrollBar* barra = mmOperacao->verticalScrollBar();
  const bool noFim = barra->value() == barra->maximum();
  QTextCursor fim(mmOperacao->document());
  fim.movePosition(QTextCursor::End);
  if (FLinhas > 0 || !mmOperacao->document()->isEmpty()) fim.insertBlock();
  fim.insertText(QString::fromStdString(linha));
  ++FLinhas;
  if (noFim) barra->setValue(barra->maximum());
  AtualizaSeVencido();
}

void TfrZelvano::ClearLog() {
  mmOperacao->clear();
  FLinhas = 0;
  AtualizaSeVencido();
}

void TfrZelvano::SetProgressMaximum(std::int64_t maximo) {
  // The bar counts in int: larger totals (files past 2 GiB) are scaled down to fit.
  constexpr std::int64_t kLimite = std::numeric_limits<int>::max();
  maximo = std::max<std::int64_t>(maximo, 0);
  FEscalaProgresso = maximo > kLimite ? maximo / kLimite + 1 : 1;
  ProgressBar1->setMaximum(static_cast<int>(maximo / FEscalaProgresso));
  AtualizaSeVencido();
}

void TfrZelvano::SetProgressPosition(std::int64_t posicao) {
  const std::int64_t escalada =
      std::clamp<std::int64_t>(posicao / FEscalaProgresso, 0, ProgressBar1->maximum());
  ProgressBar1->setValue(static_cast<int>(escalada));
  AtualizaSeVencido();
}

ProgressBarState TfrZelvano::ProgressState() const {
  return {std::int64_t{ProgressBar1->maximum()} * FEscalaProgresso,
          std::int64_t{ProgressBar1->value()} * FEscalaProgresso};
}

bool TfrZelvano::Ask(const std::string& pergunta) {
  return AskQuestion(this, QString::fromStdString(pergunta));
}

void TfrZelvano::MarkComplete(Botao botao) {
  QPushButton* alvo = BotaoDe(botao);
  QPalette paleta = alvo->palette();
  paleta.setColor(QPalette::ButtonText, QColor(0, 128, 0));
  alvo->setPalette(paleta);
  AtualizaSeVencido();
}

void TfrZelvano::Pause(int milissegundos) {
  const QDeadlineTimer prazo(std::max(milissegundos, 0));  // a negative time would mean forever
  while (!prazo.hasExpired()) {
    Atualiza();
    QThread::msleep(static_cast<unsigned long>(std::clamp<qint64>(prazo.remainingTime(), 0, 20)));
  }
}

QPushButton* TfrZelvano::BotaoDe(Botao botao) const {
  switch (botao) {
    case Botao::Configuracao:
      return btnConfiguracao;
    case Botao::Backup:
      return btnBackup;
    case Botao::Instalar:
      return btnInstalar;
    case Botao::Restore:
      return btnRestore;
    case Botao::Verificar:
      return btnVerificar;
    case Botao::Atualizar:
      return btnAtualizar;
  }
  return btnConfiguracao;
}

void TfrZelvano::AtualizaSeVencido() {
  if (FOcupado && FUltimaPintura.elapsed() >= kIntervaloPintura) Atualiza();
}

void TfrZelvano::Atualiza() {
  // During an operation the input filter drops the operator's input; outside one it waits.
  QCoreApplication::processEvents(FOcupado ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
  FUltimaPintura.restart();
}

}  // namespace zelvano
