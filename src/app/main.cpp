// Zelvano3: start-up and exit. With arguments, or without a display, the terminal front end.
// Otherwise the window: the main window first, then the hidden configuration dialog
// (which creates Migra); at the end the dialog goes first (Migra freed), then the main window.
#include <QApplication>
#include <QIcon>
#include <QTimer>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "terminal/Terminal.h"
#include "ui/MessageBoxes.h"
#include "ui/TfrConfig.h"
#include "ui/TfrZelvano.h"

int main(int argc, char* argv[]) {
  using namespace zelvano;
  // Before any file is opened: a closed standard stream's number would go to the next file.
  platform::OpenNullOnClosedStandardStreams();
  const std::string folder = platform::ExePath();
  // A command, or no display for the window: the terminal front end, without any toolkit.
  const std::vector<std::string> argumentos = platform::CommandLineArguments(argc, argv);
  if (!argumentos.empty() || !platform::HasGraphicalDisplay()) return terminal::Main(argumentos, folder);

  QApplication application(argc, argv);
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/zelvano/icon.png")));

  std::unique_ptr<TfrZelvano> principal;
  std::unique_ptr<TfrConfig> dialogo;
  try {
    principal = std::make_unique<TfrZelvano>(folder);
    frZelvano = principal.get();
    dialogo = std::make_unique<TfrConfig>(folder, principal.get());
    frConfig = dialogo.get();
  } catch (const std::exception& error) {
    ShowErrorBox(nullptr, QString::fromUtf8(error.what()));
    return 1;
  }

  // A request to terminate (or a hang-up) is the close button: it waits for the running
  // operation, so no BACKUP is cut between its shutdown and its end.
  platform::DeferInterrupts("zelvano3: a janela fecha quando a operação em andamento terminar.\n");
  QTimer interrupts;
  QObject::connect(&interrupts, &QTimer::timeout, principal.get(), [&interrupts, &principal] {
    if (!platform::InterruptRequested()) return;
    interrupts.stop();
    principal->close();
  });
  interrupts.start(200);

  principal->show();
  // What the downloads start (an installer, the elevation prompt) belongs to the main window.
  platform::SetDesktopOwnerWindow(static_cast<std::uintptr_t>(principal->winId()));
  QApplication::exec();

  frConfig = nullptr;
  dialogo.reset();
  frZelvano = nullptr;
  principal.reset();
  return 0;
}
