// A session that ends (SIGTERM) while a sheet is open over the window. The sheet, which closes only by its own
// buttons, used to hold the quit back, and the byte the signal handler wrote stayed unread, waking the event loop
// without end: the application neither ended nor slept. A write that the disk refused while the window waited for
// it used to keep the window open for good. Its own program, since it installs the process's handlers.

#include <signal.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QTest>
#include <QTimer>

#include "AppTestSupport.h"
#include "FaultyVFS.h"
#include "Runtime/LedgerRuntime.h"
#include "Shell/Termination.h"
#include "ShownWindow.h"
#include "Transactions/ManualTransactionSheet.h"

using namespace mossbridge;
using mossbridge::testing::AppFixture;
using mossbridge::testing::ShownWindow;

class TerminationTests : public QObject {
    Q_OBJECT

private slots:
    void aSheetLeftOpenLetsTheSessionEnd();
    void aWriteRefusedDuringTheWaitStillLetsTheSessionEnd();
};

void TerminationTests::aSheetLeftOpenLetsTheSessionEnd() {
    AppFixture fixture;
    ShownWindow shown(fixture.runtimeWithDemoLedger(), {1000, 680});
    const int revision = shown.runtime->revision();
    auto* sheet = new ManualTransactionSheet(*shown.runtime, true, &shown.window);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
    QVERIFY(QTest::qWaitForWindowExposed(sheet));
    QTest::keyClicks(sheet->amountField(), "12.50");
    const QPointer<ManualTransactionSheet> open = sheet;

    Termination::quitOnSignals(*qApp);
    const QList<QSocketNotifier*> notifiers = qApp->findChildren<QSocketNotifier*>(Qt::FindDirectChildrenOnly);
    QCOMPARE(notifiers.size(), 1);
    int wakes = 0;
    connect(notifiers.front(), &QSocketNotifier::activated, this, [&wakes] { ++wakes; });

    QTimer::singleShot(0, [] { ::raise(SIGTERM); });
    QTimer::singleShot(15'000, [] { QApplication::exit(2); });  // the session would still be waiting
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(open.isNull() || !open->isVisible());
    QVERIFY(!shown.window.isVisible());
    // Nothing of the sheet was saved, and the signal woke the loop once.
    QCOMPARE(shown.runtime->revision(), revision);
    QTest::qWait(200);
    QCOMPARE(wakes, 1);
}

// SIGTERM while a write is in flight and a note waits behind it; the disk refuses the note when its turn comes. The
// application ends once both have their outcome, and says on stderr what was not saved.
void TerminationTests::aWriteRefusedDuringTheWaitStillLetsTheSessionEnd() {
    mossbridge::testing::FaultyVFS disk;
    AppFixture fixture;
    ShownWindow shown(fixture.runtimeWithDemoLedger(), {1000, 680});
    LedgerRuntime& runtime = *shown.runtime;
    auto open = std::make_shared<std::atomic<bool>>(false);
    LedgerEdit held = mossbridge::testing::noteOnTransaction(0, "held", fixture.now(), true);
    held.body = [open, body = held.body](Ledger& ledger) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!*open && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return body(ledger);
    };
    LedgerEdit refused = mossbridge::testing::noteOnTransaction(1, "refused", fixture.now());
    refused.body = [&disk, body = refused.body](Ledger& ledger) {
        disk.failAt(1, true);
        return body(ledger);
    };
    runtime.edit(std::move(held));
    runtime.edit(std::move(refused));
    QVERIFY(runtime.isSaving());

    Termination::quitOnSignals(*qApp);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Mossbridge quit with changes not saved: .*the note"));
    QTimer::singleShot(0, [] { ::raise(SIGTERM); });
    // The writes go on after the signal; the refused one fails while the window waits for it.
    QTimer::singleShot(300, [open] { *open = true; });
    QTimer::singleShot(15'000, [] { QApplication::exit(2); });  // the session would still be waiting
    QCOMPARE(QApplication::exec(), 0);
    disk.disarm();
    QVERIFY(!shown.window.isVisible());
    QVERIFY(!runtime.isSaving());
    QCOMPARE(runtime.unsavedChangeCount(), 1);
}

QTEST_MAIN(TerminationTests)
#include "TerminationTests.moc"
