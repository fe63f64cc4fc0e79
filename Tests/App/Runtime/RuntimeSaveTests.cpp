#include <QSignalSpy>
#include <QTest>

#include "AppTestSupport.h"
#include "Runtime/LedgerRuntime.h"

using namespace mossbridge;
using mossbridge::testing::AppFixture;

class RuntimeSaveTests : public QObject {
    Q_OBJECT

private slots:
    void firstLaunchWritesTheDefaultLedger();
};

void RuntimeSaveTests::firstLaunchWritesTheDefaultLedger() {
    AppFixture fixture;
    auto runtime = fixture.runtime();
    QVERIFY(runtime->store());
    QCOMPARE(runtime->revision(), 1);
    QCOMPARE(runtime->section(), AppSection::importFiles);
    QVERIFY(runtime->errorMessage().isEmpty());
    QVERIFY(!runtime->ledger().categories.empty());
    QCOMPARE(mossbridge::testing::backupCount(fixture.backupsFolder()), 0);
}

QTEST_MAIN(RuntimeSaveTests)
#include "RuntimeSaveTests.moc"
