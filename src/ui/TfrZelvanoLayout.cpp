// The main window's components and their docking.
#include <QBitmap>
#include <QBoxLayout>
#include <QGuiApplication>
#include <QIcon>
#include <QScreen>
#include <QStyle>
#include <algorithm>

#include "ui/EnterClicksButton.h"
#include "ui/TfrZelvano.h"

namespace zelvano::ui {
namespace {

constexpr QSize kButtonSize(125, 73);

// The 48 x 24 glyph holds the normal check mark and the disabled one side by side; the colour
// of its bottom-left pixel is the transparent background.
QIcon GlyphIcon() {
  const QImage glyph(QStringLiteral(":/zelvano/glyph.bmp"));
  const QRgb background = glyph.pixel(0, glyph.height() - 1);
  const auto half = [&](int left) {
    QPixmap image = QPixmap::fromImage(glyph.copy(left, 0, 24, 24));
    image.setMask(QBitmap::fromImage(glyph.copy(left, 0, 24, 24).createMaskFromColor(background)));
    return image;
  };
  QIcon icon;
  icon.addPixmap(half(0), QIcon::Normal);
  icon.addPixmap(half(24), QIcon::Disabled);
  return icon;
}

void FillBackground(QWidget* panel, const QColor& colour) {
  QPalette palette = panel->palette();
  palette.setColor(QPalette::Window, colour);
  panel->setPalette(palette);
  panel->setAutoFillBackground(true);
}

QFrame* PlainPanel(const char* name, QWidget* parent) {
  auto* panel = new QFrame(parent);
  panel->setObjectName(QString::fromLatin1(name));
  return panel;
}

// A pane with a raised bevel one pixel wide.
QFrame* RaisedPanel(const char* name, QWidget* parent) {
  QFrame* panel = PlainPanel(name, parent);
  panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
  panel->setLineWidth(1);
  return panel;
}

QLabel* Header(const char* name, const QString& caption, QWidget* parent) {
  auto* label = new QLabel(caption, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setAlignment(Qt::AlignCenter);
  label->setFixedHeight(23);
  label->setFont(QFont(QStringLiteral("Tahoma"), 14));
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, Qt::white);
  label->setPalette(palette);
  return label;
}

QPlainTextEdit* Memo(const char* name, QWidget* parent) {
  auto* memo = new QPlainTextEdit(parent);
  memo->setObjectName(QString::fromLatin1(name));
  memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  memo->setTabChangesFocus(true);
  return memo;
}

QVBoxLayout* Stack(QWidget* panel) {
  auto* stack = new QVBoxLayout(panel);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(0);
  return stack;
}

// A pane: its header on top, its strip at the bottom, the memo filling the rest inside the bevel.
void AssemblePanel(QFrame* panel, QLabel* header, QPlainTextEdit* memo, QWidget* footer) {
  auto* stack = Stack(panel);
  const int bevel = panel->frameWidth();
  stack->setContentsMargins(bevel, bevel, bevel, bevel);
  stack->addWidget(header);
  stack->addWidget(memo, 1);
  stack->addWidget(footer);
}

}  // namespace

void TfrZelvano::CreateComponents() {
  setWindowTitle(QStringLiteral("MIGRAÇÃO DE BANCO DE DADOS FIREBIRD 3.0"));
  setFont(QFont(QStringLiteral("Tahoma"), 8));

  Panel5 = new QWidget(this);
  Panel5->setObjectName(QStringLiteral("Panel5"));
  FillBackground(Panel5, QColor(68, 68, 68));
  Panel1 = PlainPanel("Panel1", Panel5);
  Panel3 = RaisedPanel("Panel3", Panel5);
  Label2 = Header("Label2", QStringLiteral("OPERAÇÃO"), Panel3);
  mmOperacao = Memo("mmOperacao", Panel3);
  ProgressBar1 = new QProgressBar(Panel3);
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  // Its text tells the time an operation has taken, so a long silent phase of the server does
  // not look like a hung program.
  ProgressBar1->setAlignment(Qt::AlignCenter);
  ProgressBar1->setFixedHeight(23);
  Panel2 = RaisedPanel("Panel2", Panel5);
  Panel2->setFixedWidth(297);
  Label1 = Header("Label1", QStringLiteral("CONFIGURAÇÃO"), Panel2);
  mmConfig = Memo("mmConfig", Panel2);
  Panel4 = new QWidget(Panel2);
  Panel4->setObjectName(QStringLiteral("Panel4"));
  Panel4->setFixedHeight(23);
  FillBackground(Panel4, QColor(192, 192, 192));

  const QIcon glyph = GlyphIcon();
  btnConfiguracao = CreateButton("btnConfiguracao", operations::Operation::Configuracao, glyph,
                                 &TfrZelvano::btnConfiguracaoClick);
  btnBackup = CreateButton("btnBackup", operations::Operation::Backup, glyph, &TfrZelvano::btnBackupClick);
  btnRestore =
      CreateButton("btnRestore", operations::Operation::Restore, glyph, &TfrZelvano::btnRestoreClick);
  btnVerificar =
      CreateButton("btnVerificar", operations::Operation::Verificar, glyph, &TfrZelvano::btnVerificarClick);
  btnAtualizar =
      CreateButton("btnAtualizar", operations::Operation::Atualizar, glyph, &TfrZelvano::btnAtualizarClick);
  btnInstalar =
      CreateButton("btnInstalar", operations::Operation::Instalar, glyph, &TfrZelvano::btnInstalarClick);

  // The frame: the body fills the window; inside its 8-pixel margin the button strip takes the
  // bottom, the left pane keeps its width and the right pane takes every change of size.
  Stack(this)->addWidget(Panel5);
  auto* body = Stack(Panel5);
  body->setContentsMargins(8, 8, 8, 8);
  auto* panes = new QHBoxLayout;
  panes->setSpacing(0);
  panes->addWidget(Panel2);
  panes->addWidget(Panel3, 1);
  body->addLayout(panes, 1);
  body->addWidget(Panel1);

  AssemblePanel(Panel2, Label1, mmConfig, Panel4);
  AssemblePanel(Panel3, Label2, mmOperacao, ProgressBar1);

  // Docked left below a 5-pixel top margin, side by side. Placed, not laid out: the strip is one
  // pixel narrower than the six buttons at the design size, and must not force a wider window.
  Panel1->setFixedHeight(78);
  int left = 0;
  for (QPushButton* button :
       {btnConfiguracao, btnBackup, btnInstalar, btnRestore, btnVerificar, btnAtualizar}) {
    button->setGeometry(QRect(QPoint(left, 5), kButtonSize));
    left += kButtonSize.width();
  }

  // Tab visits the buttons by their tab positions ("INSTALAR" last), then the log, then the view.
  QWidget* order[] = {btnConfiguracao, btnBackup,   btnRestore, btnVerificar,
                      btnAtualizar,    btnInstalar, mmOperacao, mmConfig};
  for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);

  resize(765, 577);
  if (const QScreen* primary = QGuiApplication::primaryScreen()) {
    // Centred, but its frame never starts above or left of the room the screen leaves: at 150% a
    // 1024x768 screen is smaller than the window, whose title bar must stay within reach.
    const QRect room = primary->availableGeometry();
    resize(size().boundedTo(room.size()));
    const QRect centred = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), room);
    move(std::max(centred.left(), room.left()), std::max(centred.top(), room.top()));
  }
}

QPushButton* TfrZelvano::CreateButton(const char* name, operations::Operation operation, const QIcon& glyph,
                                      void (TfrZelvano::*handler)()) {
  auto* button = new QPushButton(glyph, QString::fromUtf8(operations::Caption(operation)), Panel1);
  button->setObjectName(QString::fromLatin1(name));
  button->setIconSize(QSize(24, 24));
  EnterClicksButton(button);
  connect(button, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
  return button;
}

}  // namespace zelvano::ui
