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
#include "ui/HandlerGuard.h"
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
      FPrograma(LerProgramSettings(pastaPrograma)),
      FServicos(*this, FPrograma, pastaPrograma),
      FDownloads(*this, FPrograma, pastaPrograma) {
  setObjectName(QStringLiteral("frZelvano"));
  CriaComponentes();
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

void TfrZelvano::RunHandler(const std::function<void()>& handler) {
  if (FOcupado) return;
  FOcupado = true;
  FUltimaPintura.start();
  qApp->installEventFilter(this);
  RunGuarded(this, handler);
  qApp->removeEventFilter(this);
  FOcupado = false;
  if (FFecharAoTerminar) QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void TfrZelvano::showEvent(QShowEvent* evento) {
  QWidget::showEvent(evento);
  if (FMostrado || evento->spontaneous()) return;
  FMostrado = true;
  RunHandler([this] { FormShow(); });
}

void TfrZelvano::closeEvent(QCloseEvent* evento) {
  // The running operation ends first; the window closes right after it.
  if (FOcupado) {
    FFecharAoTerminar = true;
    evento->ignore();
    return;
  }
  QWidget::closeEvent(evento);
}

bool TfrZelvano::eventFilter(QObject* alvo, QEvent* evento) {
  // While an operation runs, the window paints but drops what the operator types or clicks;
  // boxes that the operation opens are windows of their own and still take input.
  switch (evento->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
      if (FOcupado && alvo->isWidgetType() && static_cast<QWidget*>(alvo)->window() == this) return true;
      break;
    default:
      break;
  }
  return QWidget::eventFilter(alvo, evento);
}

void TfrZelvano::FormShow() {
  if (platform::IsFile(kArquivoMigracao.toStdString())) MostrarMigracao();
}

void TfrZelvano::btnConfiguracaoClick() {
  if (!frConfig) throw std::logic_error("a janela de configuração não foi criada");
  frConfig->exec();
  if (platform::IsFile(kArquivoMigracao.toStdString())) MostrarMigracao();
  MarkComplete(Botao::Configuracao);
}

// The operations end by marking themselves complete through the console.
void TfrZelvano::btnBackupClick() { FServicos.RunBackup(MigraCriado()); }
void TfrZelvano::btnInstalarClick() { FDownloads.Instalar(MigraCriado()); }
void TfrZelvano::btnRestoreClick() { FServicos.RunRestore(MigraCriado()); }
void TfrZelvano::btnVerificarClick() { FDownloads.Verificar(); }
void TfrZelvano::btnAtualizarClick() { FDownloads.Atualizar(); }

}  // namespace zelvano
