// Clicks BACKUP or RESTORE on the real main window (run it on the offscreen platform) and
// prints how long the operation took and the longest time the window's event loop went
// without handling a 5 ms timer. Usage: window_stall_bench backup|restore PROGRAM_FOLDER/
// (the folder holds migracao.ini and zelvano3.ini).
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <string>

#include "ui/MessageBoxes.h"
#include "ui/TfrConfig.h"
#include "ui/TfrZelvano.h"

using namespace zelvano;

int main(int argc, char** argv) {
  if (argc != 3 || (std::string(argv[1]) != "backup" && std::string(argv[1]) != "restore")) {
    std::fprintf(stderr, "usage: window_stall_bench backup|restore PROGRAM_FOLDER/\n");
    return 2;
  }
  QApplication aplicacao(argc, argv);
  const std::string pasta = argv[2];
  const bool backup = std::string(argv[1]) == "backup";

  // A box would wait for a person: print it and go on ("Não" to every question).
  QString caixas;
  SetModalAnswerer([&caixas](QMessageBox& box) { caixas += box.text() + u'\n'; });
  auto janela = std::make_unique<TfrZelvano>(pasta);
  frZelvano = janela.get();
  auto dialogo = std::make_unique<TfrConfig>(pasta, janela.get());
  frConfig = dialogo.get();
  janela->show();
  QApplication::processEvents();

  QElapsedTimer relogio;
  qint64 ultimo = 0;
  qint64 maiorPausa = 0;
  qint64 maiorPausaEm = 0;  // when it ended, from the click
  QTimer batimento;
  batimento.setTimerType(Qt::PreciseTimer);
  batimento.setInterval(5);
  const auto bate = [&] {
    const qint64 agora = relogio.elapsed();
    if (agora - ultimo > maiorPausa) {
      maiorPausa = agora - ultimo;
      maiorPausaEm = agora;
    }
    ultimo = agora;
  };
  QObject::connect(&batimento, &QTimer::timeout, bate);
  relogio.start();
  batimento.start();
  // The click returns at once; the operation ends with the window's OperationEnded.
  QEventLoop fim;
  QObject::connect(janela.get(), &zelvano::TfrZelvano::OperationEnded, &fim, &QEventLoop::quit);
  janela->findChild<QPushButton*>(backup ? "btnBackup" : "btnRestore")->click();
  if (janela->Busy()) fim.exec();
  bate();
  const qint64 total = relogio.elapsed();

  const QString log = janela->findChild<QPlainTextEdit*>("mmOperacao")->toPlainText();
  const bool verde = janela->findChild<QPushButton*>(backup ? "btnBackup" : "btnRestore")
                         ->palette()
                         .color(QPalette::ButtonText) == QColor(0, 128, 0);
  std::printf("total_s=%.3f longest_stall_ms=%lld at_s=%.1f lines=%lld complete=%d\n", total / 1000.0,
              static_cast<long long>(maiorPausa), maiorPausaEm / 1000.0,
              static_cast<long long>(log.count(u'\n') + 1), verde ? 1 : 0);
  if (!caixas.isEmpty()) std::fprintf(stderr, "caixas:\n%s", caixas.toUtf8().constData());
  frConfig = nullptr;
  dialogo.reset();
  frZelvano = nullptr;
  janela.reset();
  return verde ? 0 : 1;
}
