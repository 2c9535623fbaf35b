// Zelvano3: start-up and exit. With arguments, or without a display, the terminal front end;
// where the windowed program cannot serve a console (Windows), a command is pointed to the
// console program beside it, and other arguments (a file dropped on the program) are ignored.
// Otherwise the window: the main window first, then the hidden configuration dialog
// (which creates Migra); at the end the dialog goes first (Migra freed), then the main window.
#include <QApplication>
#include <QDialog>
#include <QIcon>
#include <QTimer>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "platform/Desktop.h"
#include "platform/Files.h"
#include "platform/Process.h"
#include "terminal/Terminal.h"
#include "ui/MessageBoxes.h"
#include "ui/TfrConfig.h"
#include "ui/TfrZelvano.h"

#if defined(__SANITIZE_ADDRESS__)
// The sanitized build: LeakSanitizer's check at exit walks the dynamic TLS that the libraries
// loaded at run time left (the Firebird client and its plugins, Qt's plugins), and its tracer
// dies of SIGSEGV on what an unloaded one left behind, failing the exit. Not following that TLS,
// it still reports leaks. ASAN_OPTIONS is read after this.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
#endif

int main(int argc, char* argv[]) {
  using namespace zelvano;
  // Before any file is opened: a closed standard stream's number would go to the next file.
  platform::OpenNullOnClosedStandardStreams();
  const std::string folder = platform::ExePath();
  // A command, or no display for the window: the terminal front end, without any toolkit.
  const std::vector<std::string> arguments = platform::CommandLineArguments(argc, argv);
  const bool console = platform::CommandsRunInConsoleProgram();
  if (!console && (!arguments.empty() || !platform::HasGraphicalDisplay()))
    return terminal::Main(arguments, folder);

  QApplication application(argc, argv);
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/zelvano/icon.png")));
  if (console && !arguments.empty() && terminal::IsCommand(arguments.front())) {
    QString line = QStringLiteral("zelvano3");
    for (const auto& argument : arguments) line += QLatin1Char(' ') + QString::fromStdString(argument);
    ui::ShowErrorBox(nullptr,
                     QStringLiteral("Os comandos são para o console: abra o Prompt de Comando na pasta "
                                    "%1 e digite:\n%2")
                         .arg(QString::fromStdString(folder), line));
    return 1;
  }

  std::unique_ptr<ui::TfrZelvano> mainWindow;
  std::unique_ptr<ui::TfrConfig> dialog;
  try {
    mainWindow = std::make_unique<ui::TfrZelvano>(folder);
    ui::frZelvano = mainWindow.get();
    dialog = std::make_unique<ui::TfrConfig>(folder, mainWindow.get());
    ui::frConfig = dialog.get();
  } catch (const std::exception& error) {
    ui::ShowErrorBox(nullptr, QString::fromUtf8(error.what()));
    return 1;
  }

  // A request to terminate (or a hang-up) is the close button: it waits for the running
  // operation, so no BACKUP is cut between its shutdown and its end. A dialog or box open first
  // is left as Esc leaves it ("Cancelar", "Não"), one at a time, so nothing is stored.
  platform::DeferInterrupts(
      "zelvano3: pedido de término recebido; a janela fecha agora, ou quando terminar a operação em "
      "andamento.\n");
  QTimer interrupts;
  QObject::connect(&interrupts, &QTimer::timeout, mainWindow.get(), [&interrupts, &mainWindow] {
    if (!platform::InterruptRequested()) return;
    if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
      modal->reject();
      return;
    }
    interrupts.stop();
    mainWindow->close();
  });
  interrupts.start(200);

  mainWindow->show();
  // What the downloads start (an installer, the elevation prompt) belongs to the main window.
  platform::SetDesktopOwnerWindow(static_cast<std::uintptr_t>(mainWindow->winId()));
  QApplication::exec();

  ui::frConfig = nullptr;
  dialog.reset();
  ui::frZelvano = nullptr;
  mainWindow.reset();
  return 0;
}
