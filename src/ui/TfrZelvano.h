#pragma once
// The main window: the configuration view on the left, the operations log and the progress
// bar on the right, the six operation buttons along the bottom. The operations report through
// it as their Console, from the worker thread they run on.

#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QMutex>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "operations/Console.h"
#include "operations/ServiceOperations.h"
#include "operations/downloads/DownloadOperations.h"
#include "operations/log/LoggingConsole.h"
#include "operations/log/MigrationLog.h"
#include "settings/ProgramSettings.h"
#include "ui/OperationRunner.h"
#include "ui/WindowCallQueue.h"

namespace zelvano::ui {

class TfrZelvano : public QWidget, public operations::Console {
  Q_OBJECT

 public:
  // `programFolder`: the folder of the program's settings files, with a trailing separator.
  explicit TfrZelvano(const std::string& programFolder, QWidget* parent = nullptr);

  // Reloads the configuration view from "migracao.ini" in the current directory.
  void MostrarMigracao();
  bool IsWindows64();

  // Runs one event handler on the window's thread: one at a time (a handler started while
  // another runs is refused), the window taking no input and deferring a close until it ends,
  // and an escaping exception shown in the error box.
  void RunHandler(const std::function<void()>& handler);
  // Starts an operation the operator started (`name`: its button's caption) the same way, but
  // on a worker thread, logged in migracao.log, and returns at once: the window paints, moves
  // and resizes meanwhile and its progress bar tells the time that has passed. OperationEnded
  // follows its end (and its error box).
  // `cancel`, when given, ends the operation early: Esc or the close button call it.
  void RunOperation(const std::string& name, const std::function<void()>& operation,
                    std::function<void()> cancel = {});
  // An operation or handler is running (or its error box is open).
  bool Busy() const;

  void AppendLine(const std::string& line) override;
  void ClearLog() override;
  void SetProgressMaximum(std::int64_t maximum) override;
  void SetProgressPosition(std::int64_t position) override;
  operations::ProgressBarState ProgressState() const override;
  void MarkComplete(operations::Operation operation) override;
  void Pause(int milliseconds) override;
  bool Ask(const std::string& question) override;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 signals:
  void OperationEnded();

 private:
  void CreateComponents();
  QPushButton* CreateButton(const char* name, operations::Operation operation, const QIcon& glyph,
                            void (TfrZelvano::*handler)());
  QPushButton* ButtonOf(operations::Operation operation) const;
  // Carries `call` out on the window's thread: at once there, otherwise in order after the
  // calls before it (`replaces`: see WindowCallQueue::Post).
  void OnWindow(std::function<void()> call, int replaces = 0);
  void ShowLines(const std::vector<std::string>& lines);
  void ShowElapsed();

  void FormShow();
  void btnConfiguracaoClick();
  void btnBackupClick();
  void btnInstalarClick();
  void btnRestoreClick();
  void btnVerificarClick();
  void btnAtualizarClick();
  // What the five operation buttons share: the operation's call, run on the worker thread.
  void StartOperation(operations::Operation operation);

  // Read once at start; the operations only read them.
  settings::ProgramSettings settings_;
  operations::MigrationLog migrationLog_;
  operations::LoggingConsole console_;  // what the operations talk to: this window, and migracao.log
  operations::ServiceOperations services_;
  operations::DownloadOperations downloads_;

  bool shown_ = false;
  OperationRunner* runner_;
  WindowCallQueue* calls_;
  int lineCount_ = 0;
  std::int64_t progressScale_ = 1;
  mutable QMutex progressMutex_;
  operations::ProgressBarState progress_;  // as last set, from whichever thread
  QTimer* clock_;
  std::function<void()> cancel_;  // of the running operation, when it can be ended early
  QElapsedTimer elapsed_;
  bool sizeUnknown_ = false;  // the bar counts bytes received, not a share of a size
  std::int64_t received_ = 0;
  QElapsedTimer receivingSince_;  // from the first bytes, for the rate

  QWidget* Panel5;
  QFrame* Panel1;
  QFrame* Panel3;
  QLabel* Label2;
  QPlainTextEdit* mmOperacao;
  QProgressBar* ProgressBar1;
  QFrame* Panel2;
  QLabel* Label1;
  QPlainTextEdit* mmConfig;
  QWidget* Panel4;
  QPushButton* btnConfiguracao;
  QPushButton* btnBackup;
  QPushButton* btnRestore;
  QPushButton* btnVerificar;
  QPushButton* btnAtualizar;
  QPushButton* btnInstalar;
};

// The one main window, created first by the program's start-up.
extern TfrZelvano* frZelvano;

}  // namespace zelvano::ui
