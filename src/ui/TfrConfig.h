#pragma once
// The configuration dialog: shows and stores the five settings of migracao.ini, and fills in
// the values for a Firebird server on this machine. It owns the settings object Migra.

#include <QDialog>
#include <QPushButton>
#include <memory>
#include <string>

#include "settings/Migracao.h"
#include "ui/LabeledEdit.h"

namespace zelvano::ui {

class TfrConfig : public QDialog {
  Q_OBJECT

 public:
  // `pastaPrograma`: the folder of migracao.ini and config.ini, with a trailing separator.
  explicit TfrConfig(const std::string& programFolder, QWidget* parent = nullptr);
  ~TfrConfig() override;

  // Loads the edits from migracao.ini, key by key.
  void CarregaDados();
  // Fills the edits with the values for a server on this machine; stores nothing.
  void LerHostLocal();

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // `key`: the key of migracao.ini the edit shows, which decides its case.
  LabeledEdit* CriaEdit(const char* name, const QString& caption, const QRect& area, const char* key);
  void FormShow();
  void BitBtn1Click();
  void BitBtn2Click();

  std::unique_ptr<settings::TMigracao> FMigra;
  bool FMostrado = false;

  LabeledEdit* edtHost;
  LabeledEdit* edtDataBase;
  LabeledEdit* edtLocalBackup;
  LabeledEdit* edtNomeBackup;
  QPushButton* BitBtn1;
  QPushButton* BitBtn2;
  LabeledEdit* edtPorta;
};

// The one dialog, created by the program's start-up after the main window.
extern TfrConfig* frConfig;
// The one settings object: created with the dialog, null before it and after its destruction.
extern settings::TMigracao* Migra;

}  // namespace zelvano::ui
