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
  QApplication application(argc, argv);
  const std::string folder = argv[2];
  const bool backup = std::string(argv[1]) == "backup";

  // A box would wait for a person: print it and go on ("Não" to every question).
  QString boxes;
  ui::SetModalAnswerer([&boxes](QMessageBox& box) { boxes += box.text() + u'\n'; });
  auto window = std::make_unique<ui::TfrZelvano>(folder);
  ui::frZelvano = window.get();
  auto dialog = std::make_unique<ui::TfrConfig>(folder, window.get());
  ui::frConfig = dialog.get();
  window->show();
  QApplication::processEvents();

  QElapsedTimer sinceStart;
  qint64 last = 0;
  qint64 longestPause = 0;
  qint64 longestPauseAt = 0;  // when it ended, from the click
  QTimer heartbeat;
  heartbeat.setTimerType(Qt::PreciseTimer);
  heartbeat.setInterval(5);
  const auto beat = [&] {
    const qint64 now = sinceStart.elapsed();
    if (now - last > longestPause) {
      longestPause = now - last;
      longestPauseAt = now;
    }
    last = now;
  };
  QObject::connect(&heartbeat, &QTimer::timeout, beat);
  sinceStart.start();
  heartbeat.start();
  // The click returns at once; the operation ends with the window's OperationEnded.
  QEventLoop ended;
  QObject::connect(window.get(), &zelvano::ui::TfrZelvano::OperationEnded, &ended, &QEventLoop::quit);
  window->findChild<QPushButton*>(backup ? "btnBackup" : "btnRestore")->click();
  if (window->Busy()) ended.exec();
  beat();
  const qint64 total = sinceStart.elapsed();

  const QString log = window->findChild<QPlainTextEdit*>("mmOperacao")->toPlainText();
  const bool green = window->findChild<QPushButton*>(backup ? "btnBackup" : "btnRestore")
                         ->palette()
                         .color(QPalette::ButtonText) == QColor(0, 128, 0);
  std::printf("total_s=%.3f longest_stall_ms=%lld at_s=%.1f lines=%lld complete=%d\n", total / 1000.0,
              static_cast<long long>(longestPause), longestPauseAt / 1000.0,
              static_cast<long long>(log.count(u'\n') + 1), green ? 1 : 0);
  if (!boxes.isEmpty()) std::fprintf(stderr, "caixas:\n%s", boxes.toUtf8().constData());
  ui::frConfig = nullptr;
  dialog.reset();
  ui::frZelvano = nullptr;
  window.reset();
  return green ? 0 : 1;
}
