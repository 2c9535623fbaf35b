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

namespace zelvano {
namespace {

constexpr QSize kTamanhoBotao(125, 73);

// The 48 x 24 glyph holds the normal check mark and the disabled one side by side; the colour
// of its bottom-left pixel is the transparent background.
QIcon GlyphIcon() {
  const QImage glyph(QStringLiteral(":/zelvano/glyph.bmp"));
  const QRgb fundo = glyph.pixel(0, glyph.height() - 1);
  const auto metade = [&](int esquerda) {
    QPixmap imagem = QPixmap::fromImage(glyph.copy(esquerda, 0, 24, 24));
    imagem.setMask(QBitmap::fromImage(glyph.copy(esquerda, 0, 24, 24).createMaskFromColor(fundo)));
    return imagem;
  };
  QIcon icone;
  icone.addPixmap(metade(0), QIcon::Normal);
  icone.addPixmap(metade(24), QIcon::Disabled);
  return icone;
}

void Pinta(QWidget* painel, const QColor& cor) {
  QPalette paleta = painel->palette();
  paleta.setColor(QPalette::Window, cor);
  painel->setPalette(paleta);
  painel->setAutoFillBackground(true);
}

QFrame* Painel(const char* nome, QWidget* pai) {
  auto* painel = new QFrame(pai);
  painel->setObjectName(QString::fromLatin1(nome));
  return painel;
}

// A pane with a raised bevel one pixel wide.
QFrame* PainelElevado(const char* nome, QWidget* pai) {
  QFrame* painel = Painel(nome, pai);
  painel->setFrameStyle(QFrame::Panel | QFrame::Raised);
  painel->setLineWidth(1);
  return painel;
}

QLabel* Cabecalho(const char* nome, const QString& legenda, QWidget* pai) {
  auto* label = new QLabel(legenda, pai);
  label->setObjectName(QString::fromLatin1(nome));
  label->setAlignment(Qt::AlignCenter);
  label->setFixedHeight(23);
  label->setFont(QFont(QStringLiteral("Tahoma"), 14));
  QPalette paleta = label->palette();
  paleta.setColor(QPalette::WindowText, Qt::white);
  label->setPalette(paleta);
  return label;
}

QPlainTextEdit* Memo(const char* nome, QWidget* pai) {
  auto* memo = new QPlainTextEdit(pai);
  memo->setObjectName(QString::fromLatin1(nome));
  memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  memo->setTabChangesFocus(true);
  return memo;
}

QVBoxLayout* Empilha(QWidget* painel) {
  auto* pilha = new QVBoxLayout(painel);
  pilha->setContentsMargins(0, 0, 0, 0);
  pilha->setSpacing(0);
  return pilha;
}

// A pane: its header on top, its strip at the bottom, the memo filling the rest inside the bevel.
void MontaPainel(QFrame* painel, QLabel* cabecalho, QPlainTextEdit* memo, QWidget* rodape) {
  auto* pilha = Empilha(painel);
  const int bisel = painel->frameWidth();
  pilha->setContentsMargins(bisel, bisel, bisel, bisel);
  pilha->addWidget(cabecalho);
  pilha->addWidget(memo, 1);
  pilha->addWidget(rodape);
}

}  // namespace

void TfrZelvano::CreateComponents() {
  setWindowTitle(QStringLiteral("MIGRAÇÃO DE BANCO DE DADOS FIREBIRD 3.0"));
  setFont(QFont(QStringLiteral("Tahoma"), 8));

  Panel5 = new QWidget(this);
  Panel5->setObjectName(QStringLiteral("Panel5"));
  Pinta(Panel5, QColor(68, 68, 68));
  Panel1 = Painel("Panel1", Panel5);
  Panel3 = PainelElevado("Panel3", Panel5);
  Label2 = Cabecalho("Label2", QStringLiteral("OPERAÇÃO"), Panel3);
  mmOperacao = Memo("mmOperacao", Panel3);
  ProgressBar1 = new QProgressBar(Panel3);
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  // Its text tells the time an operation has taken, so a long silent phase of the server does
  // not look like a hung program.
  ProgressBar1->setAlignment(Qt::AlignCenter);
  ProgressBar1->setFixedHeight(23);
  Panel2 = PainelElevado("Panel2", Panel5);
  Panel2->setFixedWidth(297);
  Label1 = Cabecalho("Label1", QStringLiteral("CONFIGURAÇÃO"), Panel2);
  mmConfig = Memo("mmConfig", Panel2);
  Panel4 = new QWidget(Panel2);
  Panel4->setObjectName(QStringLiteral("Panel4"));
  Panel4->setFixedHeight(23);
  Pinta(Panel4, QColor(192, 192, 192));

  const QIcon glyph = GlyphIcon();
  btnConfiguracao =
      CreateButton("btnConfiguracao", Operation::Configuracao, glyph, &TfrZelvano::btnConfiguracaoClick);
  btnBackup = CreateButton("btnBackup", Operation::Backup, glyph, &TfrZelvano::btnBackupClick);
  btnRestore = CreateButton("btnRestore", Operation::Restore, glyph, &TfrZelvano::btnRestoreClick);
  btnVerificar = CreateButton("btnVerificar", Operation::Verificar, glyph, &TfrZelvano::btnVerificarClick);
  btnAtualizar = CreateButton("btnAtualizar", Operation::Atualizar, glyph, &TfrZelvano::btnAtualizarClick);
  btnInstalar = CreateButton("btnInstalar", Operation::Instalar, glyph, &TfrZelvano::btnInstalarClick);

  // The frame: the body fills the window; inside its 8-pixel margin the button strip takes the
  // bottom, the left pane keeps its width and the right pane takes every change of size.
  Empilha(this)->addWidget(Panel5);
  auto* corpo = Empilha(Panel5);
  corpo->setContentsMargins(8, 8, 8, 8);
  auto* paineis = new QHBoxLayout;
  paineis->setSpacing(0);
  paineis->addWidget(Panel2);
  paineis->addWidget(Panel3, 1);
  corpo->addLayout(paineis, 1);
  corpo->addWidget(Panel1);

  MontaPainel(Panel2, Label1, mmConfig, Panel4);
  MontaPainel(Panel3, Label2, mmOperacao, ProgressBar1);

  // Docked left below a 5-pixel top margin, side by side. Placed, not laid out: the strip is one
  // pixel narrower than the six buttons at the design size, and must not force a wider window.
  Panel1->setFixedHeight(78);
  int esquerda = 0;
  for (QPushButton* botao :
       {btnConfiguracao, btnBackup, btnInstalar, btnRestore, btnVerificar, btnAtualizar}) {
    botao->setGeometry(QRect(QPoint(esquerda, 5), kTamanhoBotao));
    esquerda += kTamanhoBotao.width();
  }

  // Tab visits the buttons by their tab positions ("INSTALAR" last), then the log, then the view.
  QWidget* ordem[] = {btnConfiguracao, btnBackup,   btnRestore, btnVerificar,
                      btnAtualizar,    btnInstalar, mmOperacao, mmConfig};
  for (std::size_t i = 1; i < std::size(ordem); ++i) setTabOrder(ordem[i - 1], ordem[i]);

  resize(765, 577);
  if (const QScreen* tela = QGuiApplication::primaryScreen()) {
    // Centred, but its frame never starts above or left of the room the screen leaves: at 150% a
    // 1024x768 screen is smaller than the window, whose title bar must stay within reach.
    const QRect espaco = tela->availableGeometry();
    resize(size().boundedTo(espaco.size()));
    const QRect centro = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), espaco);
    move(std::max(centro.left(), espaco.left()), std::max(centro.top(), espaco.top()));
  }
}

QPushButton* TfrZelvano::CreateButton(const char* name, Operation operation, const QIcon& glyph,
                                      void (TfrZelvano::*handler)()) {
  auto* button = new QPushButton(glyph, QString::fromUtf8(Caption(operation)), Panel1);
  button->setObjectName(QString::fromLatin1(name));
  button->setIconSize(QSize(24, 24));
  EnterClicksButton(button);
  connect(button, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
  return button;
}

}  // namespace zelvano
