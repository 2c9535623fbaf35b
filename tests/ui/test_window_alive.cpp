// The window stays alive while an operation runs on its worker thread: a timer on the window's
// thread keeps firing through BACKUP on the Firebird test server and through a download whose
// server waits before answering; input is still dropped, a close still waits, and what the
// operation reports reaches the log, the boxes and migracao.log in order.
#include <QAbstractButton>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextBlock>
#include <QThread>
#include <QtTest>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/Files.h"
#include "support/FirebirdTestServer.h"
#include "support/LoopbackServer.h"
#include "support/MinisignTool.h"
#include "support/TempFolder.h"
#include "support/UiTestSupport.h"
#include "ui/MessageBoxes.h"
#include "ui/TfrConfig.h"
#include "ui/TfrZelvano.h"

using namespace zelvano;
using namespace zelvano::ui;

namespace {

// The longest the window's thread may go without handling its timer while an operation runs:
// a margin that a loaded 2-core machine keeps, far below the whole operation that a blocked
// window would show. What the window achieves is measured by bench/window-stall-bench.sh.
constexpr qint64 kLongestPauseMs = 1000;

// A timer on the window's thread that notes the longest time between two of its ticks.
class Heartbeat : public QObject {
 public:
  Heartbeat() {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(5);
    connect(&timer_, &QTimer::timeout, this, [this] {
      const qint64 now = clock_.elapsed();
      longest = std::max(longest, now - last_);
      last_ = now;
      ++ticks;
    });
    clock_.start();
    timer_.start();
  }
  // Also counts the time since the last tick, so that a stall at the very end is not missed.
  qint64 Longest() const { return std::max(longest, clock_.elapsed() - last_); }

  qint64 longest = 0;
  int ticks = 0;

 private:
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 last_ = 0;
};

QStringList Lines(const QString& text) { return text.split(u'\n'); }

// migracao.log's lines without their date and time.
QStringList LogFileLines(const test::TempFolder& programFolder) {
  QStringList lines;
  const QString text = QString::fromStdString(programFolder.Read("migracao.log"));
  for (const QString& line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
    static const QRegularExpression stamp(QStringLiteral(R"(^\d\d/\d\d/\d{4} \d\d:\d\d:\d\d )"));
    const auto match = stamp.match(line);
    lines << (match.hasMatch() ? line.mid(match.capturedLength()) : QStringLiteral("(sem data) ") + line);
  }
  return lines;
}

}  // namespace

class TestWindowAlive : public test::WindowTest {
  Q_OBJECT

  bool isGreen(const char* button) {
    return Child<QPushButton>(button)->palette().color(QPalette::ButtonText) == QColor(0, 128, 0);
  }
  void openWindow() {
    CreateWindows();
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
  }

  // While the operation runs: what the operator types or clicks is dropped, and a close
  // request waits. The timers belong to the window, so none outlives the test.
  struct DuringTheOperation {
    bool interfered = false;
    bool closed = false;
    bool closedAtOnce = true;
  };
  // Interferes as soon as the operation's first line is shown. `close`: also asks the window to
  // close (a download is cancelled by that instead: see dripWithoutLength_...).
  void interfere(DuringTheOperation& seen, bool close = true) {
    auto* poll = new QTimer(window_.get());
    poll->setInterval(2);
    connect(poll, &QTimer::timeout, window_.get(), [this, poll, &seen, close] {
      if (Log().isEmpty()) return;
      poll->stop();
      QTest::keyClicks(Child("mmConfig"), "digitado");
      QTest::keyClicks(Child("mmOperacao"), "digitado");
      QTest::mouseClick(Child<QPushButton>("btnConfiguracao"), Qt::LeftButton);
      seen.interfered = true;
      if (!close) return;
      seen.closed = true;
      seen.closedAtOnce = window_->close();
    });
    poll->start();
  }
  void expectInterferenceIgnored(const DuringTheOperation& seen) {
    QVERIFY2(seen.interfered, "the operation ended before the interference");
    QVERIFY(!Log().contains(QStringLiteral("digitado")));
    QCOMPARE(Child<QPlainTextEdit>("mmConfig")->toPlainText(), QString());
    QVERIFY(!isGreen("btnConfiguracao"));
    QVERIFY(window_->isVisible());
    if (!seen.closed) return;
    QVERIFY(!seen.closedAtOnce);
    QTRY_VERIFY(!window_->isVisible());  // closes once the operation has ended
  }

 private slots:
  void init() { PrepareFolders(); }
  void cleanup() { CloseAll(); }

  void download_serverWaitsBeforeAnswering_windowKeepsHandlingEvents() {
    test::TempFolder makerFolder;
    test::MinisignTool maker(makerFolder.Path() / "chave");
    const std::string signedProgram(300'000, 'A');
    const std::string servedProgram(300'000, 'B');
    const std::string signature = maker.Sign(makerFolder.Write("Tekmora.exe", signedProgram));
    // The server holds its answer until the window's thread, running meanwhile, lets it go: a
    // window blocked by the download never does.
    std::mutex mutex;
    std::condition_variable letGo;
    bool asked = false;
    bool released = false;
    test::LoopbackServer server;
    server.ServeFile("/programas/Tekmora.exe.minisig", signature);
    // The program the server sends is not the one the maker signed.
    server.Serve("/programas/Tekmora.exe", [&](const httplib::Request&, httplib::Response& res) {
      std::unique_lock lock(mutex);
      asked = true;
      letGo.wait_for(lock, std::chrono::seconds(60), [&] { return released; });
      res.set_content(servedProgram, "application/octet-stream");
    });
    server.Start();
    programFolder_->Write("zelvano3.ini", "[PROGRAMA]\r\nURLDOWNLOAD=" + server.Url("/programas") +
                                              "\r\nCHAVEPUBLICA=" + maker.PublicKey() + "\r\n");
    openWindow();
    DuringTheOperation seen;
    interfere(seen, false);
    // While the server holds its answer the bar tells the time taken so far; once that is a
    // second, the server is let go.
    QString barText;
    QElapsedTimer waited;
    waited.start();
    QTimer watch;
    watch.setInterval(20);
    connect(&watch, &QTimer::timeout, window_.get(), [&] {
      std::lock_guard lock(mutex);
      if (!asked) return;
      barText = Child<QProgressBar>("ProgressBar1")->text();
      if (barText.endsWith(QStringLiteral(" · 0:00")) && waited.elapsed() < 30'000) return;
      watch.stop();
      released = true;
      letGo.notify_all();
    });
    watch.start();

    Heartbeat heartbeat;
    QTest::mouseClick(Child<QPushButton>("btnVerificar"), Qt::LeftButton);
    QVERIFY(WaitForOperation());
    QVERIFY2(heartbeat.Longest() < kLongestPauseMs, qPrintable(QString::number(heartbeat.Longest())));

    // The failure reaches the log and, from the worker, the error box.
    const QString failure = QStringLiteral(
        "O arquivo baixado Tekmora.exe não foi executado: falhou na verificação de autenticidade");
    const QStringList shown = Lines(Log());
    QCOMPARE(shown.first(), QStringLiteral("Aguarde enquanto baixamos o arquivo de Atualização do BD"));
    QVERIFY2(shown.last().startsWith(QStringLiteral("............") + failure), qPrintable(Log()));
    QCOMPARE(boxes_->boxes.size(), std::size_t{1});
    QCOMPARE(boxes_->boxes.front().icon, QMessageBox::Critical);
    QVERIFY(boxes_->boxes.front().text.startsWith(failure));
    QVERIFY(boxes_->boxes.front().onWindowThread);
    QVERIFY(!isGreen("btnVerificar"));
    QCOMPARE(LogFileLines(*programFolder_).last(),
             QStringLiteral("Fim da operação VERIFICAR: erro: ") + boxes_->boxes.front().text);

    // The bar told the time the operation had taken so far, shown on it, and keeps the time it
    // took once it has ended.
    QVERIFY2(QRegularExpression(QStringLiteral(R"(^\d+% · 0:0[1-9]$)")).match(barText).hasMatch(),
             qPrintable(barText));
    auto* bar = Child<QProgressBar>("ProgressBar1");
    QVERIFY(bar->isTextVisible());
    QVERIFY2(QRegularExpression(QStringLiteral(R"(^\d+% · 0:0[1-9]$)")).match(bar->text()).hasMatch(),
             qPrintable(bar->text()));
    expectInterferenceIgnored(seen);
  }

  // A download dripped without a length would hold the window for days: Esc or the close button
  // end it at once, the .part stays, nothing is started or turned green, the box says why.
  void dripWithoutLength_escOrCloseEndsTheDownload_data() {
    QTest::addColumn<bool>("byClose");
    QTest::newRow("Esc") << false;
    QTest::newRow("close button") << true;
  }
  void dripWithoutLength_escOrCloseEndsTheDownload() {
    QFETCH(bool, byClose);
    test::TempFolder makerFolder;
    test::MinisignTool maker(makerFolder.Path() / "chave");
    const std::string programBytes(1 << 20, 'P');
    test::LoopbackServer server;
    server.ServeFile("/programas/Tekmora.exe.minisig",
                     maker.Sign(makerFolder.Write("Tekmora.exe", programBytes)));
    server.ServeUnsizedDribbling("/programas/Tekmora.exe", programBytes, std::chrono::milliseconds(200));
    server.Start();
    programFolder_->Write("zelvano3.ini", "[PROGRAMA]\r\nURLDOWNLOAD=" + server.Url("/programas") +
                                              "\r\nCHAVEPUBLICA=" + maker.PublicKey() + "\r\n");
    openWindow();
    QTest::mouseClick(Child<QPushButton>("btnVerificar"), Qt::LeftButton);
    const std::filesystem::path part = programFolder_->Path() / "Tekmora.exe.part";
    QTRY_VERIFY_WITH_TIMEOUT(std::filesystem::exists(part) && std::filesystem::file_size(part) > 0, 30'000);
    // No size: the bar tells the bytes received (and, after a second, the rate) with the time.
    auto* bar = Child<QProgressBar>("ProgressBar1");
    QTRY_VERIFY2_WITH_TIMEOUT(
        QRegularExpression(QStringLiteral(R"(^[\d,]+ (bytes|KB) recebidos · [\d,]+ (bytes|KB)/s · 0:\d\d$)"))
            .match(bar->text())
            .hasMatch(),
        qPrintable(bar->text()), 30'000);
    if (byClose)
      QVERIFY(!window_->close());
    else
      QTest::keyClick(window_.get(), Qt::Key_Escape);
    QVERIFY(WaitForOperation(30'000));
    QCOMPARE(boxes_->boxes.size(), std::size_t{1});
    QVERIFY2(boxes_->boxes.front().text.contains(QStringLiteral("download cancelado pelo operador")),
             qPrintable(boxes_->boxes.front().text));
    QVERIFY(!isGreen("btnVerificar"));
    QVERIFY(std::filesystem::file_size(part) < programBytes.size());
    QVERIFY(!std::filesystem::exists(programFolder_->Path() / "Tekmora.exe"));
    if (byClose) QTRY_VERIFY(!window_->isVisible());
  }

  void backup_onTheTestServer_windowKeepsHandlingEventsAndLogsEveryLine() {
    std::string whyNot;
    const std::optional<test::ServerSettings> server = test::FindTestServer(whyNot);
    if (!server) {
      if (test::TestServerRequired()) QFAIL(whyNot.c_str());
      QSKIP(whyNot.c_str());
    }
    test::TempFolder dataFolder;
    test::LetServerUse(platform::FromPath(dataFolder.Path()));
    const std::string database = platform::FromPath(dataFolder.Path() / "ZARNEK.FDB");
    // Large enough that the service and the copy take a while.
    test::CreateDatabase(*server, database,
                         "create table clientes (id integer primary key, nome varchar(200));\n"
                         "create index idx_nome on clientes (nome);\n"
                         "set term ^;\n"
                         "execute block as declare i integer = 0; begin\n"
                         "  while (i < 60000) do begin\n"
                         "    insert into clientes values (:i, lpad(:i, 200, 'X'));\n"
                         "    i = i + 1;\n"
                         "  end\n"
                         "end^\n"
                         "set term ;^\n"
                         "commit;\n");
    programFolder_->Write("zelvano3.ini",
                          "[PROGRAMA]\r\nUSUARIO=" + server->user + "\r\nSENHA=" + server->password + "\r\n");
    programFolder_->Write("migracao.ini",
                          "[MIGRACAO]\r\nHOST=LOCALHOST\r\nPORTA=" + std::to_string(server->port) +
                              "\r\nDATABASE=" + database +
                              "\r\nLOCALBACKUP=" + platform::FromPath(dataFolder.Path() / "BACKUP") +
                              "\r\nNOMEBACKUP=ZARNEK.FBK\r\n");
    openWindow();
    DuringTheOperation seen;
    interfere(seen);

    Heartbeat heartbeat;
    QElapsedTimer took;
    took.start();
    QTest::mouseClick(Child<QPushButton>("btnBackup"), Qt::LeftButton);
    QVERIFY(WaitForOperation());
    qInfo("BACKUP took %lld ms; longest stall of the window's thread: %lld ms", took.elapsed(),
          heartbeat.Longest());
    QVERIFY2(heartbeat.Longest() < kLongestPauseMs, qPrintable(QString::number(heartbeat.Longest())));
    QVERIFY2(boxes_->boxes.empty(), boxes_->boxes.empty() ? "" : qPrintable(boxes_->boxes.front().text));
    QVERIFY(isGreen("btnBackup"));
    QVERIFY(!platform::IsFile(database));

    const QStringList shown = Lines(Log());
    QCOMPARE(shown.last(), QStringLiteral("............Arquivo deletado com sucesso.................."));
    // HOST=LOCALHOST: the route the program takes comes first.
    QVERIFY(shown.first().startsWith(QStringLiteral("Rota até o servidor: ")));
    QVERIFY(shown.at(1).startsWith(QStringLiteral("............Servidor Firebird: ")));
    QCOMPARE(shown.at(4), QStringLiteral("............Copiando banco de dados.................."));
    QVERIFY(shown.at(6).startsWith(QStringLiteral("............Registrados para o RESTORE: ")));
    QVERIFY(shown.at(7).startsWith(QStringLiteral("gbak:")));
    const QStringList inFile = LogFileLines(*programFolder_);
    QCOMPARE(inFile.first(), QStringLiteral("Início da operação BACKUP"));
    QCOMPARE(inFile.mid(1, inFile.size() - 2), shown);
    QCOMPARE(inFile.last(), QStringLiteral("Fim da operação BACKUP: concluída"));
    QVERIFY(!QString::fromStdString(programFolder_->Read("migracao.log"))
                 .contains(QString::fromStdString(server->password)));
    expectInterferenceIgnored(seen);
  }

  void burstOfLinesFromTheWorker_shownInOrderWithoutStallingTheWindow() {
    openWindow();
    constexpr int kLines = 5000;
    operations::ProgressBarState seenOnWorker;
    Heartbeat heartbeat;
    window_->RunOperation("BACKUP", [&] {
      for (int i = 0; i < kLines; ++i) window_->AppendLine("linha " + std::to_string(i));
      window_->SetProgressMaximum(5'000'000'000);
      for (int i = 0; i <= 1000; ++i) window_->SetProgressPosition(i * 1'000'000);
      seenOnWorker = window_->ProgressState();
    });
    QVERIFY(WaitForOperation());
    qInfo("longest stall of the window's thread: %lld ms", heartbeat.Longest());
    QVERIFY2(heartbeat.Longest() < kLongestPauseMs, qPrintable(QString::number(heartbeat.Longest())));
    const QStringList shown = Lines(Log());
    QCOMPARE(shown.size(), kLines);
    for (int i = 0; i < kLines; ++i) QCOMPARE(shown[i], QStringLiteral("linha %1").arg(i));
    QCOMPARE(seenOnWorker, (operations::ProgressBarState{5'000'000'000, 1'000'000'000}));
    auto* bar = Child<QProgressBar>("ProgressBar1");
    QVERIFY(qAbs(double(bar->value()) / bar->maximum() - 0.2) < 1e-6);
    QCOMPARE(LogFileLines(*programFolder_),
             (QStringList{"Início da operação BACKUP", "Fim da operação BACKUP: terminou sem concluir"}));
  }

  void questionFromTheWorker_askedOnTheWindowThreadAfterTheLinesBeforeIt() {
    openWindow();
    QString logWhenAsked;
    SetModalAnswerer([&](QMessageBox& box) {
      logWhenAsked = Log();
      QVERIFY(QThread::currentThread() == qApp->thread());
      for (QAbstractButton* button : box.buttons())
        if (button->text() == QStringLiteral("&Sim")) button->click();
    });
    bool answer = false;
    window_->RunOperation("RESTORE", [&] {
      for (int i = 0; i < 500; ++i) window_->AppendLine("antes " + std::to_string(i));
      answer = window_->Ask("Continuar?");
      window_->AppendLine("depois");
    });
    QVERIFY(WaitForOperation());
    SetModalAnswerer({});
    QVERIFY(answer);
    QCOMPARE(Lines(logWhenAsked).size(), 500);
    QCOMPARE(Lines(Log()).last(), QStringLiteral("depois"));
  }

  void failuresOnTheWorker_warningAndErrorBoxesOnTheWindowThreadAndInMigracaoLog() {
    // The settings file cannot be read: the store warns, then BACKUP fails on the empty port.
    std::filesystem::create_directory(programFolder_->Path() / "migracao.ini");
    openWindow();
    Heartbeat heartbeat;
    QTest::mouseClick(Child<QPushButton>("btnBackup"), Qt::LeftButton);
    QVERIFY(WaitForOperation());
    QVERIFY(boxes_->boxes.size() >= 2);
    for (std::size_t i = 0; i + 1 < boxes_->boxes.size(); ++i) {
      QCOMPARE(boxes_->boxes[i].title, QStringLiteral("Atenção"));
      QVERIFY(boxes_->boxes[i].text.contains(QStringLiteral("Não foi possível ler")));
    }
    const test::RecordedBox& error = boxes_->boxes.back();
    QCOMPARE(error.icon, QMessageBox::Critical);
    QCOMPARE(error.text, QStringLiteral("'' is not a valid integer value."));
    for (const auto& box : boxes_->boxes) QVERIFY(box.onWindowThread);
    QVERIFY(!isGreen("btnBackup"));
    QCOMPARE(LogFileLines(*programFolder_),
             (QStringList{"Início da operação BACKUP",
                          "Fim da operação BACKUP: erro: '' is not a valid integer value."}));
  }

  void configuracao_loggedOnTheWindowThreadAndAnUnwritableLogStopsNothing() {
    std::filesystem::create_directory(programFolder_->Path() / "migracao.log");
    openWindow();
    test::WhenModalOpens([](QWidget* modal) { modal->close(); });
    QTest::mouseClick(Child<QPushButton>("btnConfiguracao"), Qt::LeftButton);
    QVERIFY(isGreen("btnConfiguracao"));
    QVERIFY2(Log().startsWith(QStringLiteral("Aviso: não foi possível gravar o registro da migração em ")),
             qPrintable(Log()));
    QCOMPARE(Lines(Log()).size(), 1);
  }
};

QTEST_MAIN(TestWindowAlive)
#include "test_window_alive.moc"
