/*
 * Builds the configuration dialog and moves five settings between its edits and the settings
 * object behind Migra. Each new showing reloads the edits from the stored settings, dropping
 * whatever was typed but not stored. BitBtn1 stores the edits and closes the dialog; BitBtn2 only
 * replaces what the edits show, so its values are kept only if BitBtn1 is clicked afterwards.
 * Loading on show and both clicks run through RunGuarded, which keeps exceptions out of Qt's event
 * handling.
 */
#include "ui/TfrConfig.h"

#include <QKeyEvent>

#include "settings/MigracaoSettings.h"
#include "ui/EnterClicksButton.h"
#include "ui/HandlerGuard.h"
#include "ui/HeldKeys.h"
#include "ui/MessageBoxes.h"

namespace zelvano::ui {

// Neither pointer owns its object. Migra points into the dialog's FMigra, so it is valid only
// while that dialog lives.
TfrConfig* frConfig = nullptr;
settings::TMigracao* Migra = nullptr;

namespace {
constexpr int kMargin = 10;
constexpr int kGravarHeight = 42;

// The argument type picks the direction: an edit gives UTF-8 for the settings, a UTF-8 string
// gives a QString for an edit.
std::string Text(const QLineEdit* edit) { return edit->text().toStdString(); }
QString Text(const std::string& utf8) { return QString::fromStdString(utf8); }
}  // namespace

TfrConfig::TfrConfig(const std::string& programFolder, QWidget* parent)
    : QDialog(parent),
      FMigra(std::make_unique<settings::TMigracao>(std::make_unique<AvisoBox>(), programFolder)) {
  // A second dialog would repoint Migra, and the end of either would null it: only one may exist
  // at a time.
  Migra = FMigra.get();
  setObjectName(QStringLiteral("frConfig"));
  setWindowTitle(QStringLiteral("Configuração"));
  // The platform's own sizeable frame, with minimise, maximise and close but no context help.
  setWindowFlags((windowFlags() | Qt::WindowMinMaxButtonsHint) & ~Qt::WindowContextHelpButtonHint);
  setFont(QFont(QStringLiteral("Tahoma"), 8));
  QPalette background = palette();
  background.setColor(QPalette::Window, background.color(QPalette::Button));
  setPalette(background);
  setAutoFillBackground(true);
  setContentsMargins(kMargin, 0, kMargin, kMargin);
  // The dialog is still hidden, so Qt holds the resize event back until it is shown. By then
  // BitBtn1, which resizeEvent places, has been created.
  resize(378, 318);

  // Created in this order; the tab order follows it, so PORTA comes after the two buttons.
  edtHost = CriaEdit("edtHost", QStringLiteral("HOST"), QRect(16, 43, 313, 25), "HOST");
  edtDataBase = CriaEdit("edtDataBase", QStringLiteral("DATABASE"), QRect(16, 135, 313, 25), "DATABASE");
  edtLocalBackup = CriaEdit("edtLocalBackup", QStringLiteral("LOCAL SALVAR BACKUP"), QRect(16, 180, 313, 25),
                            "LOCALBACKUP");
  edtNomeBackup =
      CriaEdit("edtNomeBackup", QStringLiteral("NOME ARQUIVO BACKUP"), QRect(16, 228, 313, 25), "NOMEBACKUP");

  // Gets no geometry here: resizeEvent sets it.
  BitBtn1 = new QPushButton(QStringLiteral("Gravar"), this);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  QFont gravarFont(QStringLiteral("Segoe UI Semibold"), 14, QFont::Bold, true);
  BitBtn1->setFont(gravarFont);
  BitBtn2 = new QPushButton(QStringLiteral("Carrega Config Local"), this);
  BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
  BitBtn2->setGeometry(144, 8, 185, 23);
  for (QPushButton* button : {BitBtn1, BitBtn2}) {
    // Neither is the Enter button: Enter clicks only the one that has the focus.
    button->setAutoDefault(false);
    button->setDefault(false);
    EnterClicksButton(button);
  }

  edtPorta = CriaEdit("edtPorta", QStringLiteral("PORTA"), QRect(16, 86, 313, 25), "PORTA");

  // Each call puts its second widget right after its first, so the chain has to be built from
  // front to back.
  setTabOrder(edtHost, edtDataBase);
  setTabOrder(edtDataBase, edtLocalBackup);
  setTabOrder(edtLocalBackup, edtNomeBackup);
  setTabOrder(edtNomeBackup, BitBtn1);
  setTabOrder(BitBtn1, BitBtn2);
  setTabOrder(BitBtn2, edtPorta);

  // Neither Esc nor a letter held since before the dialog opened closes or fills it.
  IgnoreKeysHeldBeforeOpening(this);

  connect(BitBtn1, &QPushButton::clicked, this, [this] { RunGuarded(this, [this] { BitBtn1Click(); }); });
  connect(BitBtn2, &QPushButton::clicked, this, [this] { RunGuarded(this, [this] { BitBtn2Click(); }); });
}

TfrConfig::~TfrConfig() {
  // Cleared before the object goes, so that code testing Migra finds null and not a dangling
  // pointer.
  Migra = nullptr;
  FMigra.reset();
}

LabeledEdit* TfrConfig::CriaEdit(const char* name, const QString& caption, const QRect& area,
                                 const char* key) {
  auto* edit = new LabeledEdit(caption, this);
  edit->setObjectName(QString::fromLatin1(name));
  edit->EditLabel()->setObjectName(QString::fromLatin1(name) + QStringLiteral("Label"));
  edit->setFont(QFont(QStringLiteral("Segoe UI"), 10));
  // For HOST the area starts at y 43, so the label starts at 43 - 3 - 13 = 27.
  edit->SetBounds(area);
  // Set while the edit is still empty; text loaded later passes the validator and takes the right
  // case then.
  edit->SetUpperCase(settings::HeldInUpperCase(key));
  return edit;
}

// The edits are filled one by one: if a read throws, those after it keep their old text.
void TfrConfig::CarregaDados() {
  edtHost->setText(Text(Migra->ConfigIni(settings::kMigracaoSection, "HOST")));
  edtPorta->setText(Text(Migra->ConfigIni(settings::kMigracaoSection, "PORTA")));
  edtDataBase->setText(Text(Migra->ConfigIni(settings::kMigracaoSection, "DATABASE")));
  edtLocalBackup->setText(Text(Migra->ConfigIni(settings::kMigracaoSection, "LOCALBACKUP")));
  edtNomeBackup->setText(Text(Migra->ConfigIni(settings::kMigracaoSection, "NOMEBACKUP")));
}

void TfrConfig::LerHostLocal() {
  const settings::MigracaoSettings local = settings::LocalServerSettings(*Migra);
  edtHost->setText(Text(local.Host));
  edtPorta->setText(Text(local.Porta));
  edtDataBase->setText(Text(local.DataBase));
  edtLocalBackup->setText(Text(local.Localbackup));
  edtNomeBackup->setText(Text(local.NomeBackup));
}

void TfrConfig::FormShow() { CarregaDados(); }

void TfrConfig::BitBtn1Click() {
  // The five values are matched by position and are all strings, so two swapped ones would still
  // compile and be stored under the wrong keys.
  settings::StoreSettings(
      *Migra, {Text(edtHost), Text(edtPorta), Text(edtDataBase), Text(edtLocalBackup), Text(edtNomeBackup)});
  // Not reached when storing throws: the dialog then stays open with the operator's text.
  accept();
}

void TfrConfig::BitBtn2Click() { LerHostLocal(); }

void TfrConfig::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (event->spontaneous()) return;  // a window manager's restore is no new showing
  if (QWidget* principal = parentWidget()) {
    // Subtracts half the dialog's frame from the parent's centre. With a parent frame of 1000 x
    // 700 at (0, 0) and a dialog frame of 378 x 318, that is (499, 349) - (188, 158) = (311, 191).
    move(principal->frameGeometry().center() - QRect(QPoint(), frameGeometry().size()).center());
  }
  // Only the first showing puts the focus on HOST; later ones leave it to Qt.
  if (!FMostrado) {
    FMostrado = true;
    edtHost->setFocus();
  }
  RunGuarded(this, [this] { FormShow(); });
}

void TfrConfig::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // "Gravar" is docked to the bottom, inside the margins.
  const QRect area = contentsRect();
  // QRect::bottom() is the last row inside, hence the + 1. At 378 x 318 the contents are 358 x 308
  // from (10, 0), so the button starts at 307 + 1 - 42 = 266 and ends 10 pixels above the dialog's
  // edge.
  BitBtn1->setGeometry(area.left(), area.bottom() + 1 - kGravarHeight, area.width(), kGravarHeight);
}

void TfrConfig::keyPressEvent(QKeyEvent* event) {
  // There is no cancel button: Esc does not close the dialog.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    event->accept();
    return;
  }
  // Other keys, and Esc with a modifier, keep QDialog's own handling.
  QDialog::keyPressEvent(event);
}

}  // namespace zelvano::ui
