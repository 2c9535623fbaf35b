#include "ui/TfrZelvano.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QShowEvent>
#include <stdexcept>
#include <utility>

#include "operations/OperationCall.h"
#include "platform/Files.h"
#include "platform/Libraries.h"
#include "settings/ProgramSettings.h"
#include "settings/TextEncoding.h"
#include "ui/HeldKeys.h"
#include "ui/TfrConfig.h"

namespace zelvano::ui {

TfrZelvano* frZelvano = nullptr;

namespace {

// The configuration view loads the settings file by its bare name: from the current directory.
const QString kSettingsFile = QStringLiteral("migracao.ini");

settings::TMigracao& CreatedMigra() {
  if (!Migra) throw std::logic_error("o objeto de configuração não foi criado");
  return *Migra;
}

}  // namespace

TfrZelvano::TfrZelvano(const std::string& programFolder, QWidget* parent)
    : QWidget(parent),
      settings_(settings::ReadProgramSettings(programFolder)),
      migrationLog_(programFolder, settings_.password),
      console_(*this, migrationLog_),
      services_(console_, settings_, programFolder),
      downloads_(console_, settings_, programFolder),
      runner_(new OperationRunner(this)),
      calls_(new WindowCallQueue(this, [this](const std::vector<std::string>& lines) { ShowLines(lines); })),
      clock_(new QTimer(this)) {
  setObjectName(QStringLiteral("frZelvano"));
  CreateComponents();
  // A key held down since a box closed on its press clicks no button here.
  IgnoreKeysHeldBeforeOpening(this);
  clock_->setInterval(250);  // a timer may fire early: the shown second must not lag
  connect(clock_, &QTimer::timeout, this, &TfrZelvano::ShowElapsed);
  connect(runner_, &OperationRunner::Ended, this, [this] {
    cancel_ = nullptr;
    emit OperationEnded();
  });
  connect(runner_, &OperationRunner::CancelRequested, this, [this] {
    if (cancel_) cancel_();
  });
}

void TfrZelvano::MostrarMigracao() {
  mmConfig->clear();
  QFile file(kSettingsFile);
  if (!file.open(QIODevice::ReadOnly)) {
    const QString path = QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath());
    throw std::runtime_error(QStringLiteral("Não foi possível abrir o arquivo \"%1\". %2")
                                 .arg(path, file.errorString())
                                 .toStdString());
  }
  const QByteArray bytes = file.readAll();
  file.close();
  QString text =
      QString::fromStdString(settings::DecodeText(std::string_view(bytes.constData(), bytes.size())).utf8);
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
  mmConfig->setPlainText(text);
}

bool TfrZelvano::IsWindows64() { return platform::IsWindows64(); }

bool TfrZelvano::Busy() const { return runner_->Busy(); }

void TfrZelvano::RunHandler(const std::function<void()>& handler) { runner_->RunOnWindow(handler); }

void TfrZelvano::RunOperation(const std::string& name, const std::function<void()>& operation,
                              std::function<void()> cancel) {
  if (runner_->Busy()) return;
  cancel_ = std::move(cancel);
  sizeUnknown_ = false;
  elapsed_.start();
  ShowElapsed();
  clock_->start();
  runner_->RunOnWorker([this, name, operation] {
    // The window shows all the operation reported, and its clock stops at the time it took,
    // before an error box or a deferred close.
    const auto finish = [this] {
      calls_->Post([this] {
        clock_->stop();
        ShowElapsed();
      });
      calls_->WaitUntilDone();
    };
    try {
      console_.Run(name, operation);
    } catch (...) {
      finish();
      throw;
    }
    finish();
  });
}

void TfrZelvano::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (shown_ || event->spontaneous()) return;
  shown_ = true;
  RunHandler([this] { FormShow(); });
}

void TfrZelvano::closeEvent(QCloseEvent* event) {
  // The running operation ends first; the window closes right after it.
  if (runner_->DeferClose()) {
    // A download ends at once; BACKUP and RESTORE leave only a wait on a silent server.
    if (cancel_) cancel_();
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
}

void TfrZelvano::FormShow() {
  if (platform::IsFile(kSettingsFile.toStdString())) MostrarMigracao();
}

// The dialog is modal and the view a widget: this one stays on the window's thread.
void TfrZelvano::btnConfiguracaoClick() {
  RunHandler([this] {
    console_.Run("CONFIGURAÇÃO", [this] {
      if (!frConfig) throw std::logic_error("a janela de configuração não foi criada");
      frConfig->exec();
      if (platform::IsFile(kSettingsFile.toStdString())) MostrarMigracao();
      console_.MarkComplete(operations::Operation::Configuracao);
    });
  });
}

// The operations end by marking themselves complete through the console.
void TfrZelvano::btnBackupClick() { StartOperation(operations::Operation::Backup); }
void TfrZelvano::btnInstalarClick() { StartOperation(operations::Operation::Instalar); }
void TfrZelvano::btnRestoreClick() { StartOperation(operations::Operation::Restore); }
void TfrZelvano::btnVerificarClick() { StartOperation(operations::Operation::Verificar); }
void TfrZelvano::btnAtualizarClick() { StartOperation(operations::Operation::Atualizar); }

void TfrZelvano::StartOperation(operations::Operation operation) {
  // BACKUP and RESTORE read their settings here, on the window's thread: only when they will run.
  if (Busy()) return;
  operations::OperationCall call = operations::CallFor(operation, services_, downloads_, CreatedMigra);
  RunOperation(operations::Caption(operation), call.run, std::move(call.cancel));
}

}  // namespace zelvano::ui
