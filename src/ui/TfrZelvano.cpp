#include "ui/TfrZelvano.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QShowEvent>
#include <stdexcept>

#include "platform/Platform.h"
#include "settings/ProgramSettings.h"
#include "settings/TextEncoding.h"
#include "ui/TfrConfig.h"

namespace zelvano {

TfrZelvano* frZelvano = nullptr;

namespace {

// The configuration view loads the settings file by its bare name: from the current directory.
const QString kArquivoMigracao = QStringLiteral("migracao.ini");

TMigracao& MigraCriado() {
  if (!Migra) throw std::logic_error("o objeto de configuração não foi criado");
  return *Migra;
}

}  // namespace

TfrZelvano::TfrZelvano(const std::string& pastaPrograma, QWidget* pai)
    : QWidget(pai),
      FPrograma(ReadProgramSettings(pastaPrograma)),
      FRegistro(pastaPrograma, FPrograma.password),
      FConsole(*this, FRegistro),
      FServicos(FConsole, FPrograma, pastaPrograma),
      FDownloads(FConsole, FPrograma, pastaPrograma),
      FExecucao(new OperationRunner(this)),
      FFila(new WindowCallQueue(this,
                                [this](const std::vector<std::string>& linhas) { MostraLinhas(linhas); })),
      FRelogio(new QTimer(this)) {
  setObjectName(QStringLiteral("frZelvano"));
  CriaComponentes();
  FRelogio->setInterval(250);  // a timer may fire early: the shown second must not lag
  connect(FRelogio, &QTimer::timeout, this, &TfrZelvano::MostraDecorrido);
}

void TfrZelvano::MostrarMigracao() {
  mmConfig->clear();
  QFile arquivo(kArquivoMigracao);
  if (!arquivo.open(QIODevice::ReadOnly)) {
    const QString caminho = QDir::toNativeSeparators(QFileInfo(arquivo).absoluteFilePath());
    throw std::runtime_error(
        QStringLiteral("Cannot open file \"%1\". %2").arg(caminho, arquivo.errorString()).toStdString());
  }
  const QByteArray bytes = arquivo.readAll();
  arquivo.close();
  QString texto = QString::fromStdString(DecodeText(std::string_view(bytes.constData(), bytes.size())).utf8);
  texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
  mmConfig->setPlainText(texto);
}

void TfrZelvano::CarregaVariaveis() { FServicos.CarregaVariaveis(MigraCriado()); }

bool TfrZelvano::IsWindows64() { return platform::IsWindows64(); }

void TfrZelvano::RunHandler(const std::function<void()>& handler) { FExecucao->RunOnWindow(handler); }

void TfrZelvano::RunOperation(const std::string& nome, const std::function<void()>& operacao) {
  if (FExecucao->Busy()) return;
  const QString formato = ProgressBar1->format();
  FDecorrido.start();
  MostraDecorrido();
  FRelogio->start();
  FExecucao->RunOnWorker([&] {
    // The window shows all the operation reported, and its bar no longer runs the clock,
    // before an error box or a deferred close.
    const auto termina = [&] {
      FFila->Post([this, formato] {
        FRelogio->stop();
        ProgressBar1->setFormat(formato);
      });
      FFila->WaitUntilDone();
    };
    try {
      FConsole.Run(nome, operacao);
    } catch (...) {
      termina();
      throw;
    }
    termina();
  });
}

void TfrZelvano::showEvent(QShowEvent* evento) {
  QWidget::showEvent(evento);
  if (FMostrado || evento->spontaneous()) return;
  FMostrado = true;
  RunHandler([this] { FormShow(); });
}

void TfrZelvano::closeEvent(QCloseEvent* evento) {
  // The running operation ends first; the window closes right after it.
  if (FExecucao->DeferClose()) {
    evento->ignore();
    return;
  }
  QWidget::closeEvent(evento);
}

void TfrZelvano::FormShow() {
  if (platform::IsFile(kArquivoMigracao.toStdString())) MostrarMigracao();
}

// The dialog is modal and the view a widget: this one stays on the window's thread.
void TfrZelvano::btnConfiguracaoClick() {
  RunHandler([this] {
    FConsole.Run("CONFIGURAÇÃO", [this] {
      if (!frConfig) throw std::logic_error("a janela de configuração não foi criada");
      frConfig->exec();
      if (platform::IsFile(kArquivoMigracao.toStdString())) MostrarMigracao();
      FConsole.MarkComplete(Operation::Configuracao);
    });
  });
}

// The operations end by marking themselves complete through the console.
void TfrZelvano::btnBackupClick() {
  RunOperation(Caption(Operation::Backup), [this] { FServicos.RunBackup(MigraCriado()); });
}
void TfrZelvano::btnInstalarClick() {
  RunOperation(Caption(Operation::Instalar), [this] { FDownloads.RunInstalar(MigraCriado()); });
}
void TfrZelvano::btnRestoreClick() {
  RunOperation(Caption(Operation::Restore), [this] { FServicos.RunRestore(MigraCriado()); });
}
void TfrZelvano::btnVerificarClick() {
  RunOperation(Caption(Operation::Verificar), [this] { FDownloads.RunVerificar(); });
}
void TfrZelvano::btnAtualizarClick() {
  RunOperation(Caption(Operation::Atualizar), [this] { FDownloads.RunAtualizar(); });
}

}  // namespace zelvano
