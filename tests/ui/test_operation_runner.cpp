// The hand-over between an operation's worker and the window, on its own: the call queue keeps
// order and survives a throwing call; the runner returns from the click at once, shows a box
// from the window's own event loop, shows the worker's failure and defers a close.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QThread>
#include <QWidget>
#include <QtTest>
#include <atomic>
#include <future>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/UiTestSupport.h"
#include "ui/MessageBoxes.h"
#include "ui/OperationRunner.h"
#include "ui/WindowCallQueue.h"
#include "ui/WindowThread.h"

using namespace zelvano;
using namespace zelvano::ui;

// Exercises the path between a worker thread and the window's thread in two layers. The queue
// tests check that posted lines and calls run in order on the window's side and that a failure
// there is raised once to whoever waits. The runner tests check the busy state, the end signal, a
// question asked by the worker and a failing worker. The tests wait with QTRY macros because these
// keep the event loop running; a plain blocking wait would stop the window's side from serving the
// worker.
class TestOperationRunner : public QObject {
  Q_OBJECT

 private slots:
  void queue_keepsTheOrderOfCallsAndLinesFromAWorker() {
    std::vector<std::string> seen;
    // Lines arrive in groups, calls one by one, so a group must be handed over before a call
    // posted after it. Otherwise "chamada 50" could come before "linha 50".
    WindowCallQueue queue(nullptr, [&](const std::vector<std::string>& lines) {
      for (const std::string& line : lines) seen.push_back("linha " + line);
    });
    std::unique_ptr<QThread> worker(QThread::create([&] {
      for (int i = 0; i < 300; ++i) {
        queue.PostLine(std::to_string(i));
        // The number is captured by value because the call runs later, when the loop has moved on.
        // Calls are posted at 0, 50, 100, 150, 200 and 250, which makes 306 entries with the 300
        // lines.
        if (i % 50 == 0) queue.Post([&seen, i] { seen.push_back("chamada " + std::to_string(i)); });
      }
      // Holds the worker until everything it posted has run. So once the thread is finished, seen
      // is complete and can be read without a lock.
      queue.WaitUntilDone();
    }));
    worker->start();
    QTRY_VERIFY(worker->isFinished());
    std::vector<std::string> expected;
    for (int i = 0; i < 300; ++i) {
      expected.push_back("linha " + std::to_string(i));
      if (i % 50 == 0) expected.push_back("chamada " + std::to_string(i));
    }
    QCOMPARE(seen, expected);
  }

  void queue_throwingCall_neitherStopsTheCallsAfterItNorLeavesTheWorkerWaiting() {
    std::vector<int> ran;
    WindowCallQueue queue(nullptr, [](const std::vector<std::string>&) {});
    std::string raisedOnWorker;
    std::unique_ptr<QThread> worker(QThread::create([&] {
      queue.Post([&] { ran.push_back(1); });
      // Throws on the window's side, between two good calls. The third must still run, giving 1
      // and 3, and the exception must travel to the worker's wait instead of escaping into the
      // event loop.
      queue.Post([] { throw std::runtime_error("falhou na janela"); });
      queue.Post([&] { ran.push_back(3); });
      try {
        queue.WaitUntilDone();
      } catch (const std::exception& error) {
        raisedOnWorker = error.what();
      }
      queue.WaitUntilDone();  // raised once: the next wait returns
    }));
    worker->start();
    QTRY_VERIFY(worker->isFinished());
    QCOMPARE(ran, (std::vector<int>{1, 3}));
    QCOMPARE(raisedOnWorker, std::string("falhou na janela"));
  }

  void queue_onTheWindowThread_runAllRaisesTheFailure() {
    WindowCallQueue queue(nullptr, [](const std::vector<std::string>&) {});
    queue.Post([] { throw std::runtime_error("x"); });
    // Without a worker waiting, the caller of RunAll is the one to receive the failure. Raising it
    // also clears it, as the second RunAll shows.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, queue.RunAll());
    queue.RunAll();  // nothing left to raise
  }

  void runner_returnsFromTheStartAtOnceAndEndsThroughTheEventLoop() {
    QWidget window;
    OperationRunner runner(&window);
    QSignalSpy ended(&runner, &OperationRunner::Ended);
    std::promise<void> release;
    // The promise keeps the worker running for as long as the test wants. A shared_future can be
    // copied, so the lambda that holds it can be copied too, which a plain future would prevent.
    std::shared_future<void> released = release.get_future().share();
    runner.RunOnWorker([released] { released.wait(); });
    QVERIFY(runner.Busy());
    QCOMPARE(ended.count(), 0);
    bool secondRan = false;
    // Refused means dropped, not kept for later: secondRan is checked only after the first
    // operation has ended, when a postponed start would have had its chance.
    runner.RunOnWorker([&] { secondRan = true; });  // refused while one runs
    runner.RunOnWindow([&] { secondRan = true; });
    release.set_value();
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 10'000);
    QVERIFY(!runner.Busy());
    QVERIFY(!secondRan);
  }

  void runner_questionFromTheWorker_isOpenWhileTheWindowsEventLoopRuns() {
    // The real box, not an answerer: it must be open and visible while the worker waits.
    QWidget window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    OperationRunner runner(&window);
    QSignalSpy ended(&runner, &OperationRunner::Ended);
    // -1 stands for no answer yet, 0 for no and 1 for yes.
    std::atomic<int> answer{-1};
    runner.RunOnWorker([&] {
      // The worker waits here until done is called. OpenQuestion returns before the operator
      // answers, so the callback keeps its own copy of done, and it stores the answer before
      // calling it, so that the worker resumes with the answer in place.
      AwaitOnWindowThread([&](std::function<void()> done) {
        OpenQuestion(&window, QStringLiteral("Continuar?"), [&answer, done](bool yes) {
          answer = yes ? 1 : 0;
          done();
        });
      });
    });
    QMessageBox* box = nullptr;
    // The assignment is inside the condition so that it is repeated on each try and box keeps the
    // pointer that finally matched.
    QTRY_VERIFY((box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) != nullptr);
    QVERIFY(box->isVisible());
    QCOMPARE(box->text(), QStringLiteral("Continuar?"));
    QCOMPARE(box->windowTitle(), QStringLiteral("Zelvano3"));
    QVERIFY(runner.Busy());
    QCOMPARE(answer.load(), -1);
    for (QAbstractButton* button : box->buttons())
      if (button->text() == QStringLiteral("&Sim")) button->click();
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 10'000);
    QCOMPARE(answer.load(), 1);
  }

  // The order checked is failure, box, end signal, close. While the box is open the runner still
  // counts as busy, the signal has not been sent and the window stays visible. Only the click on
  // OK lets the rest follow.
  void runner_failingWorker_errorBoxOpenThenEndedAndADeferredClose() {
    QWidget window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    OperationRunner runner(&window);
    QSignalSpy ended(&runner, &OperationRunner::Ended);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    runner.RunOnWorker([released] {
      released.wait();
      throw std::runtime_error("O restore não terminou");
    });
    // Asked while the worker is held back, so an operation is surely running; true tells the
    // caller that the close has been put off.
    QVERIFY(runner.DeferClose());  // a close asked meanwhile waits
    release.set_value();
    QMessageBox* box = nullptr;
    QTRY_VERIFY((box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) != nullptr);
    QCOMPARE(box->icon(), QMessageBox::Critical);
    // The thrown text ends in a letter, so the box shows it with a full stop added.
    QCOMPARE(box->text(), QStringLiteral("O restore não terminou."));
    QVERIFY(runner.Busy());  // until the operator closes the box
    QVERIFY(window.isVisible());
    QCOMPARE(ended.count(), 0);
    box->button(QMessageBox::Ok)->click();
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 10'000);
    QTRY_VERIFY(!window.isVisible());  // the deferred close, after the box
  }
};

QTEST_MAIN(TestOperationRunner)
#include "test_operation_runner.moc"
