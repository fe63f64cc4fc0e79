// A session that ends (SIGTERM) while a sheet is open over the window. The sheet, which closes only by its own
// buttons, used to hold the quit back, and the byte the signal handler wrote stayed unread, waking the event loop
// without end: the application neither ended nor slept. Its own program, since it installs the process's handlers.

#include <signal.h>

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QSocketNotifier>
#include <QTest>
#include <QTimer>

#include "AppTestSupport.h"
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

QTEST_MAIN(TerminationTests)
#include "TerminationTests.moc"
