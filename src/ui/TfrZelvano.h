#pragma once
// The main window: the configuration view on the left, the operations log and the progress
// bar on the right, the six operation buttons along the bottom. The operations report through
// it as their Console.

#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>

#include "operations/Console.h"
#include "operations/DownloadOperations.h"
#include "operations/ServiceOperations.h"
#include "settings/ProgramSettings.h"

namespace zelvano {

class TfrZelvano : public QWidget, public Console {
  Q_OBJECT

 public:
  // `pastaPrograma`: the folder of the program's settings files, with a trailing separator.
  explicit TfrZelvano(const std::string& pastaPrograma, QWidget* pai = nullptr);

  // Reloads the configuration view from "migracao.ini" in the current directory.
  void MostrarMigracao();
  void CarregaVariaveis();
  bool IsWindows64();

  // Runs one event handler: one at a time (a handler started while another runs is refused),
  // the window taking no input and deferring a close until it ends, and an escaping exception
  // shown in the error box.
  void RunHandler(const std::function<void()>& handler);

  void AppendLine(const std::string& linha) override;
  void ClearLog() override;
  void SetProgressMaximum(std::int64_t maximo) override;
  void SetProgressPosition(std::int64_t posicao) override;
  ProgressBarState ProgressState() const override;
  void MarkComplete(Botao botao) override;
  void Pause(int milissegundos) override;
  bool Ask(const std::string& pergunta) override;

 protected:
  void showEvent(QShowEvent* evento) override;
  void closeEvent(QCloseEvent* evento) override;
  bool eventFilter(QObject* alvo, QEvent* evento) override;

 private:
  void CriaComponentes();
  QPushButton* CriaBotao(const char* nome, const QString& legenda, const QIcon& glyph,
                         void (TfrZelvano::*handler)());
  QPushButton* BotaoDe(Botao botao) const;
  // Lets the window paint what the running operation changed, at most every 50 ms.
  void AtualizaSeVencido();
  void Atualiza();

  void FormShow();
  void btnConfiguracaoClick();
  void btnBackupClick();
  void btnInstalarClick();
  void btnRestoreClick();
  void btnVerificarClick();
  void btnAtualizarClick();

  // Read once at start; the operations only read them.
  ProgramSettings FPrograma;
  ServiceOperations FServicos;
  DownloadOperations FDownloads;

  bool FMostrado = false;
  bool FOcupado = false;
  bool FFecharAoTerminar = false;
  QElapsedTimer FUltimaPintura;
  int FLinhas = 0;
  std::int64_t FEscalaProgresso = 1;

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

}  // namespace zelvano
