// Every moment the application shows is read on the ledger's clock, the one "today" comes from, never the
// computer's. This program runs with the computer in UTC (set before anything reads the zone) and the ledger in Los
// Angeles, so an instant that is already Dec 14 on the computer must read as the evening of Dec 13 wherever a
// moment is shown: the import history, the duplicate-file sentence, the freshness panel, a transaction's source
// and correction history, the backups list and both restore sentences, and the last update check.

#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <system_error>

#include <QDateTime>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

#include "../Import/ImportTestSupport.h"
#include "../Settings/SettingsTestSupport.h"
#include "AppTestSupport.h"
#include "Import/ImportFileCard.h"
#include "Import/ImportLibraryView.h"
#include "Import/ImportPlanSummary.h"
#include "Import/ImportView.h"
#include "Import/RecentImportsSection.h"
#include "Runtime/LedgerRuntime.h"
#include "Settings/SettingsView.h"
#include "Store/BackupManager.h"
#include "Transactions/SingleTransactionDetail.h"
#include "TransactionsTestLedger.h"
#include "Updates/UpdateController.h"
#include "Values/Clock.h"

using namespace mossbridge;
using namespace mossbridge::testing;

namespace {

using T = TestHousehold;

// 2026-12-14 02:40 UTC: 6:40 PM on Dec 13 in Los Angeles.
constexpr Date kInstant = Date::fromUnixSeconds(1'797'216'000);
const QString kLedgerClock = "Dec 13, 2026 at 6:40 PM";
const QString kDot = QString::fromUtf8(" \u00B7 ");

// An updater that last checked at one moment and does nothing else.
class CheckedUpdater : public Updater {
public:
    explicit CheckedUpdater(Date lastCheck) : lastCheck_(lastCheck) {}
    bool canCheckForUpdates() const override { return true; }
    bool automaticallyChecks() const override { return false; }
    bool automaticallyInstalls() const override { return false; }
    std::optional<Date> lastCheckDate() const override { return lastCheck_; }
    void setAutomaticallyChecks(bool) override {}
    void setAutomaticallyInstalls(bool) override {}
    void checkForUpdates() override {}
    void checkForUpdatesInBackground() override {}
    void setChangeObserver(std::function<void()>) override {}
    void setDelegate(Delegate) override {}

private:
    Date lastCheck_;
};

// The test household in Los Angeles, with its salary imported at `at` from checking.csv and corrected at `at`.
Ledger householdTouchedAt(Date at) {
    Ledger ledger = T::make();
    (void)ledger.updateSettings([](LedgerSettings& settings) { settings.timeZoneID = "America/Los_Angeles"; });
    ImportBatch batch;
    batch.id = fixedID(500);
    batch.fileName = "checking.csv";
    batch.accountID = fixedID(T::kChecking);
    batch.importedAt = at;
    ledger.batches.push_back(batch);
    LedgerTransaction salary = *ledger.transaction(fixedID(T::kSalary));
    salary.batchID = batch.id;
    salary.sourceLine = 12;
    salary.revisions = std::vector<TransactionRevision>{{fixedID(501), at, {LocalDate{2026, 1, 30}, 240000, "ACME"},
                                                         {LocalDate{2026, 1, 30}, 250000, "ACME"}, "Amount fixed"}};
    ledger.transactions.put(salary);
    return ledger;
}

// Makes a backup and dates every backup file at `at`, as if made then (a backup's time is its file's).
bool backupsMadeAt(LedgerRuntime& runtime, Date at) {
    runtime.backUpNow();
    if (!waitForWorker(runtime)) return false;
    const auto when = std::chrono::file_clock::from_sys(
        std::chrono::sys_seconds(std::chrono::seconds(static_cast<std::int64_t>(at.unixSeconds()))));
    std::error_code error;
    for (const BackupManager::Info& backup : runtime.backups().list()) {
        std::filesystem::last_write_time(backup.url, when, error);
        if (error) return false;
    }
    return !runtime.backups().list().empty();
}

// The times the shown backup rows read, each once.
QStringList backupRowTimes(SettingsView& view) {
    QStringList times;
    for (QWidget* row : content(view)->findChildren<QWidget*>("backupRow")) {
        if (row->isHidden()) continue;  // a row of the list before, waiting to be deleted
        // The row's first label is its time; the reason and the size follow.
        const auto labels = row->findChildren<QLabel*>();
        times << (labels.isEmpty() ? QString() : labels.front()->text());
    }
    times.removeDuplicates();
    return times;
}

QString historyTime(const RecentImportsSection& history, const UUID& batchID) {
    RecentImportEntry* entry = history.entry(QString::fromStdString(batchID.text()));
    return entry ? entry->detail().section(kDot, -1) : QString();
}

}  // namespace

class LedgerClockTests : public QObject {
    Q_OBJECT

public:
    // Before the application object: nothing may have read the computer's zone yet.
    static void initMain() {
        qputenv("TZ", "UTC");
        tzset();
    }

private slots:
    void theComputerIsOnAnotherClock();
    void everyShownMomentReadsOnTheLedgersClock();
    void theDuplicateFileSentenceReadsOnTheLedgersClock();
    void aNewLedgerZoneShowsTheMomentsAgain();
};

void LedgerClockTests::theComputerIsOnAnotherClock() {
    // Without this the tests below could not tell the two clocks apart.
    QCOMPARE(QTimeZone::systemTimeZoneId(), QByteArray("UTC"));
    QCOMPARE(TimeZones::systemID(), std::string("UTC"));
    QCOMPARE(QDateTime::fromSecsSinceEpoch(static_cast<qint64>(kInstant.unixSeconds())).toString("MMM d h:mm"),
             QString("Dec 14 2:40"));
}

void LedgerClockTests::everyShownMomentReadsOnTheLedgersClock() {
    AppFixture fixture;
    fixture.setNow(kInstant.addingSeconds(8 * 60));
    auto runtime = fixture.runtimeWith(householdTouchedAt(kInstant));
    QCOMPARE(runtime->timeZoneID(), std::string("America/Los_Angeles"));
    QVERIFY(backupsMadeAt(*runtime, kInstant));
    const std::vector<BackupManager::Info> backups = runtime->backups().list();
    QVERIFY(!backups.empty());

    RecentImportsSection history(*runtime);
    AccountFreshnessView freshness(*runtime);
    AccountFreshnessRow* checking = freshness.row(QString::fromStdString(fixedID(T::kChecking).text()));
    QVERIFY(checking);
    SingleTransactionDetail detail(*runtime, *runtime->ledger().transaction(fixedID(T::kSalary)));
    QString correction;
    for (const QLabel* label : detail.findChildren<QLabel*>()) {
        if (label->text().startsWith("Dec ") && label->text().contains(" at ")) correction = label->text();
    }
    QString source;
    for (const QString& text : detail.texts()) {
        if (text.startsWith("checking.csv, line 12, imported ")) source = text;
    }

    UpdateController updates(runtime.get());
    updates.start(std::make_unique<CheckedUpdater>(kInstant));
    SettingsView view(*runtime, &updates);
    chooseTab(view, "Updates");
    const QString lastChecked = content(view)->findChild<QLabel*>("lastChecked")->text();
    chooseTab(view, "Data & Backups");
    QTRY_VERIFY(content(view)->findChild<QWidget*>("backupRow"));
    const QStringList listed = backupRowTimes(view);
    view.requestRestore(backups.front());
    QVERIFY(view.restoreConfirmation());
    const QString confirmation = view.restoreConfirmation()->text();
    view.restoreConfirmation()->findChild<QPushButton*>("confirmRestore")->click();
    QVERIFY(waitForWorker(*runtime));

    const struct {
        const char* place;
        QString shown;
        QString expected;
    } kPlaces[] = {
        {"import history", historyTime(history, fixedID(500)), kLedgerClock},
        {"freshness: last import", checking->lastImportText().section(kDot, 0, 0), "Last import: Dec 13, 2026"},
        {"transaction source", source, "checking.csv, line 12, imported Dec 13, 2026"},
        {"correction history", correction, kLedgerClock},
        {"backups list", listed.join("|"), kLedgerClock},
        {"restore confirmation", confirmation,
         "Your data goes back to how it was on " + kLedgerClock +
             ". A backup of the current data is made first, so you can switch back."},
        {"restored", runtime->statusMessage(), "Restored the backup from " + kLedgerClock + "."},
        {"last update check", lastChecked, kLedgerClock},
    };
    for (const auto& place : kPlaces) {
        QVERIFY2(place.shown == place.expected,
                 qPrintable(QString(place.place) + ": \"" + place.shown + "\" instead of \"" + place.expected + "\""));
    }
}

void LedgerClockTests::theDuplicateFileSentenceReadsOnTheLedgersClock() {
    // A real import at the instant, then the same file again: both the history and the sentence that names the
    // earlier import read the ledger's clock.
    AppFixture fixture;
    fixture.setNow(kInstant);
    auto runtime = fixture.runtime();
    QCOMPARE(runtime->timeZoneID(), std::string("America/Los_Angeles"));
    ImportView view(*runtime);
    view.resize(1000, 820);
    view.show();
    const QByteArray rows = "Details,Posting Date,Description,Amount,Type,Balance,Check or Slip #\n"
                            "DEBIT,12/09/2026,CORNER CAFE,-4.50,DEBIT_CARD,100.00,,\n"
                            "DEBIT,12/11/2026,BOOK NOOK,-12.00,DEBIT_CARD,88.00,,\n";
    writeText(fixture.folder() + "/a/Chase1234.csv", rows);
    QVERIFY(dropFiles(&view, {fixture.folder() + "/a/Chase1234.csv"}) && waitIdle(view.model()));
    QSignalSpy finished(&view.model(), &ImportModel::commitFinished);
    QTest::mouseClick(view.importButton(), Qt::LeftButton);
    QVERIFY(finished.wait(60000) || !finished.isEmpty());
    QCOMPARE(runtime->ledger().batches.size(), std::size_t(1));
    QCOMPARE(historyTime(*view.history(), runtime->ledger().batches.front().id), kLedgerClock);

    writeText(fixture.folder() + "/b/Chase1234.csv", rows);
    QVERIFY(dropFiles(&view, {fixture.folder() + "/b/Chase1234.csv"}) && waitIdle(view.model()));
    const auto cards = view.cards();
    QCOMPARE(cards.size(), std::size_t(1));
    ImportPlanSummary* summary = cards.front()->planSummary();
    QVERIFY(summary && summary->previousImportLabel());
    QCOMPARE(summary->previousImportLabel()->text(),
             "You imported this exact file on " + kLedgerClock + ". Rows already saved are skipped.");
}

void LedgerClockTests::aNewLedgerZoneShowsTheMomentsAgain() {
    AppFixture fixture;
    fixture.setNow(kInstant.addingSeconds(8 * 60));
    auto runtime = fixture.runtimeWith(householdTouchedAt(kInstant));
    QVERIFY(backupsMadeAt(*runtime, kInstant));
    RecentImportsSection history(*runtime);
    AccountFreshnessView freshness(*runtime);
    SettingsView view(*runtime, nullptr);
    chooseTab(view, "Data & Backups");
    QTRY_VERIFY(content(view)->findChild<QWidget*>("backupRow"));
    QCOMPARE(historyTime(history, fixedID(500)), kLedgerClock);

    Ledger copy = runtime->ledger();
    const LedgerDelta delta = copy.updateSettings([](LedgerSettings& settings) { settings.timeZoneID = "Asia/Tokyo"; });
    QVERIFY(saveCopy(*runtime, delta, copy));
    const QString tokyo = "Dec 14, 2026 at 11:40 AM";
    QTRY_COMPARE(historyTime(history, fixedID(500)), tokyo);
    QTRY_COMPARE(backupRowTimes(view), QStringList{tokyo});
    AccountFreshnessRow* checking = freshness.row(QString::fromStdString(fixedID(T::kChecking).text()));
    QVERIFY(checking);
    QCOMPARE(checking->lastImportText().section(kDot, 0, 0), QString("Last import: Dec 14, 2026"));
}

QTEST_MAIN(LedgerClockTests)
#include "LedgerClockTests.moc"
