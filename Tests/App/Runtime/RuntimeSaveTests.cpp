// The runtime's start-up, saves, undo and hand-made entries over a real data file, including a disk that fails.

#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include "AppTestSupport.h"
#include "FaultyVFS.h"
#include "Ledger/EntryError.h"
#include "Reports/TransactionRows.h"
#include "Runtime/JsonSettings.h"
#include "Runtime/LedgerRuntime.h"
#include "Store/LedgerStore.h"
#include "StoreTestSupport.h"

using namespace mossbridge;
using mossbridge::testing::AppFixture;
using mossbridge::testing::backUpBeforeImport;
using mossbridge::testing::saveCopy;
using mossbridge::testing::backupCount;

namespace {

// A hand-made entry, as a sheet saves it: its backup and write are made away from the window, and `done` tells
// (20 seconds at most).
std::optional<bool> commit(LedgerRuntime& runtime, std::function<LedgerDelta(Ledger&)> body) {
    // Three answers are possible: true for saved, false for refused, and empty when `done` did not
    // come in time. Callers compare with std::optional<bool>(true) or (false), so a time-out fails
    // their check instead of passing for a refusal.
    std::optional<bool> outcome;
    runtime.commitEntry(QStringLiteral("the entry"), LedgerEdit::keyedByRecords(), std::move(body), nullptr,
                        [&outcome](bool saved) { outcome = saved; });
    // qWaitFor runs the event loop while it waits, so an answer that is delivered through it can
    // arrive. Its own result is set aside, because an empty `outcome` already says that the time
    // ran out.
    [[maybe_unused]] const bool answered = QTest::qWaitFor([&] { return outcome.has_value(); }, 20000);
    return outcome;
}

// Compared with the end of the message, since the sentence about the failed opening may still
// stand before it.
const QString kNoStore = "Mossbridge can't save changes because its data file couldn't be opened.";

// A plain file where the data folder should be: the data file cannot be opened, whoever runs the test.
void blockFolder(const QString& folder) {
    // Opening for writing creates the file but no folders above it, and it fails where a folder
    // already stands. Callers therefore remove the folder first, or make its parent.
    QFile file(folder);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not a folder");
}

}  // namespace

// Each test builds its own AppFixture and, where it needs one, its own failing disk, so no test
// depends on what another left behind. Most of the checks come in pairs: what the runtime holds in
// memory, and what a second runtime or a direct query finds in the file.
class RuntimeSaveTests : public QObject {
    Q_OBJECT

private slots:
    void firstLaunchWritesTheDefaultLedger();
    void relaunchLoadsWhatWasSaved();
    // Qt Test pairs this slot with the test by its _data suffix and runs the test once for each
    // row it adds. Renaming one of the two means renaming the other.
    void dailyBackupRule_data();
    void dailyBackupRule();
    void failedDailyBackupIsShownOnceWithItsReason();
    void unreadableRecordsAreCountedAndKept();
    void newerFormatLeavesNoStoreAndRefusesSaves();
    void demoWorkspaceHasItsOwnFolderAndSettings();
    void saveAdoptsTheLedgerAndRaisesTheRevision();
    void firstTransactionDateFollowsEverySave();
    void whatScreensReadFollowsSmallAndLargeSaves();
    void fullDiskLosesNothing();
    void summariesDropOnlyForSettingsOrRules();
    void undoShowsUndoneOnlyWhenSaved();
    void lastChangeNamesWhatTheSaveWrote();
    void entryNeedsItsBackupAndAStore();
    void entryWithoutStoreStillReportsItsOwnReason();
    void keepingBankLinesOffDeletesThemOnlyAfterTheSave();
    void busyFlagsCountEveryOpenSheet();
};

void RuntimeSaveTests::firstLaunchWritesTheDefaultLedger() {
    AppFixture fixture;
    auto runtime = fixture.runtime();
    QVERIFY(runtime->store());
    // A ledger that was opened counts as revision 1. Where the opening fails the number stays 0,
    // as newerFormatLeavesNoStoreAndRefusesSaves checks.
    QCOMPARE(runtime->revision(), 1);
    QCOMPARE(runtime->section(), AppSection::importFiles);
    QVERIFY(runtime->errorMessage().isEmpty());
    QVERIFY(!runtime->ledger().categories.empty());
    // The default ledger written by this launch calls for no daily backup, unlike the demo ledger,
    // which has one as soon as its runtime is open (see dailyBackupRule).
    QCOMPARE(backupCount(fixture.backupsFolder()), 0);
    // The default categories are in the file from the first launch on.
    QVERIFY(mossbridge::testing::rowCount(fixture.dataFile().toStdString(), "records") > 0);
}

// The inner block ends the first runtime before the second one opens, so what `again` holds can
// come from the file alone. The undo label shows that the change can still be undone after a
// relaunch; the note alters an existing transaction, so the number of transactions stays that of
// the demo ledger.
void RuntimeSaveTests::relaunchLoadsWhatWasSaved() {
    AppFixture fixture;
    {
        auto runtime = fixture.runtimeWithDemoLedger();
        Ledger copy = runtime->ledger();
        const LedgerDelta delta = mossbridge::testing::addNote(copy, "Birthday dinner", fixture.now());
        QVERIFY(saveCopy(*runtime, delta, copy));
    }
    auto again = fixture.runtime();
    QCOMPARE(again->ledger().undoLabel().has_value(), true);
    QCOMPARE(again->ledger().transactions.size(), fixture.demoLedger().transactions.size());
}

void RuntimeSaveTests::dailyBackupRule_data() {
    QTest::addColumn<double>("secondsSinceNewest");
    QTest::addColumn<bool>("made");
    // The limit is 20 * 3600 = 72000 seconds, and the age has to exceed it: 72000 makes no backup,
    // 72001 makes one.
    QTest::newRow("exactly 20 hours is not due") << 72000.0 << false;
    QTest::newRow("one second more is due") << 72001.0 << true;
    // 3 * 3600 = 10800 seconds is well under the limit. The newest backup here is not a daily one,
    // so the rule has to look at the newest backup whatever its reason.
    QTest::newRow("a before-import backup 3 hours ago counts") << 3.0 * 3600 << false;
}

void RuntimeSaveTests::dailyBackupRule() {
    QFETCH(double, secondsSinceNewest);
    QFETCH(bool, made);
    AppFixture fixture;
    {
        auto runtime = fixture.runtimeWithDemoLedger();
        QCOMPARE(backupCount(fixture.backupsFolder(), "daily"), 1);  // a non-empty file with no backup gets one
        // One second later, the before-import backup gets a later date than the daily one and so
        // is the newest, the one from which the age is counted.
        fixture.advance(1);
        QVERIFY(backUpBeforeImport(*runtime));
    }
    // The newest backup is dated by its file; make it exactly `secondsSinceNewest` old.
    const auto infos = BackupManager(fixture.backupsFolder().toStdString(), 30).list();
    // The clock is set from the date the backup really has, not from the fixture's earlier time,
    // so the row's seconds are the exact age and the one-second difference between the first two
    // rows holds.
    fixture.setNow(infos.front().date.addingSeconds(secondsSinceNewest));
    auto runtime = fixture.runtime();
    // Only daily backups are counted, so the before-import one does not show here: one from the
    // first opening, plus a second when the row says that it is due.
    QCOMPARE(backupCount(fixture.backupsFolder(), "daily"), made ? 2 : 1);
    QVERIFY(runtime->errorMessage().isEmpty());
}

void RuntimeSaveTests::failedDailyBackupIsShownOnceWithItsReason() {
    AppFixture fixture;
    { fixture.runtimeWithDemoLedger(); }
    // This does two things: it frees the path for the plain file, and it takes away the daily
    // backup just made. The clock does not move in this test, so with that backup still there no
    // new one would be due and nothing would fail.
    QVERIFY(QDir(fixture.backupsFolder()).removeRecursively());
    blockFolder(fixture.backupsFolder());
    auto runtime = fixture.runtime();
    QVERIFY(runtime->store());
    // A failed backup does not hold up the opening: the store is there and the ledger is loaded.
    QCOMPARE(runtime->revision(), 1);
    QVERIFY2(runtime->errorMessage().startsWith("Mossbridge couldn't make its daily backup: "),
             qPrintable(runtime->errorMessage()));
    // The text must go on after the prefix, so a reason is given; its wording is left open.
    QVERIFY(runtime->errorMessage().size() > QString("Mossbridge couldn't make its daily backup: ").size());
}

void RuntimeSaveTests::unreadableRecordsAreCountedAndKept() {
    AppFixture fixture;
    { fixture.runtime(); }
    // The two rows fail in different ways: the first is not JSON at all, the second is valid JSON
    // but an array. The runtime before this has to have made the file, or there would be no
    // records table to insert into.
    mossbridge::testing::executeSQL(fixture.dataFile().toStdString(),
                                    "INSERT INTO records(kind, id, data) VALUES "
                                    "('person', 'A', '{broken'), ('rule', 'B', '[]')");
    auto runtime = fixture.runtime();
    QCOMPARE(runtime->errorMessage(),
             QString("2 saved records couldn't be read and were skipped. They're still in the data file."));
    QVERIFY(runtime->store());
    // Asked of the file itself after the opening, since the message alone would not show that the
    // skipped rows were left in place.
    QCOMPARE(mossbridge::testing::querySQL(fixture.dataFile().toStdString(),
                                           "SELECT COUNT(*) FROM records WHERE id IN ('A','B')"),
             std::optional<std::string>("2"));
}

void RuntimeSaveTests::newerFormatLeavesNoStoreAndRefusesSaves() {
    AppFixture fixture;
    { fixture.runtime(); }
    // user_version is the number SQLite keeps in the file for the application's own use; here it
    // carries the format. The first runtime is gone by now, so the next one meets the raised
    // number when it opens.
    mossbridge::testing::executeSQL(fixture.dataFile().toStdString(), "PRAGMA user_version = 7");
    auto runtime = fixture.runtime();
    QVERIFY(!runtime->store());
    QCOMPARE(runtime->revision(), 0);
    QCOMPARE(runtime->errorMessage(),
             QString("This data was saved by a newer Mossbridge (format 7). Install the newer app to open it."));
    // The ledger can be read and copied even without a store, so a screen may still try a save. It
    // has to be refused, and the edited copy must not be adopted: the currency below is still USD,
    // not EUR.
    Ledger copy = runtime->ledger();
    const LedgerDelta delta = copy.updateSettings([](LedgerSettings& settings) { settings.reportCurrency = "EUR"; });
    QVERIFY(!saveCopy(*runtime, delta, copy));
    QVERIFY2(runtime->errorMessage().endsWith(kNoStore), qPrintable(runtime->errorMessage()));
    QCOMPARE(runtime->ledger().settings->reportCurrency, std::string("USD"));
    // The refused opening and the refused save leave the file's format number as it was, so the
    // newer app still finds its own format.
    QCOMPARE(mossbridge::testing::userVersion(fixture.dataFile().toStdString()), std::int64_t{7});
}

void RuntimeSaveTests::demoWorkspaceHasItsOwnFolderAndSettings() {
    AppFixture fixture;
    RuntimeOptions options = fixture.options(true);
    // With both paths empty the runtime has to choose its own folder and settings file, which is
    // what this test is about.
    options.dataFolder.clear();
    options.settingsFile.clear();
    // Two runtimes from the same options, alive at once, show that the folder is made for each run
    // and not shared.
    LedgerRuntime first(options);
    LedgerRuntime second(options);
    QVERIFY(first.isDemo());
    QCOMPARE(first.section(), AppSection::reports);
    QCOMPARE(first.revision(), 2);
    QVERIFY(first.dataFolder() != second.dataFolder());
    QVERIFY(first.dataFolder().startsWith(fixture.tempFolder() + "/Mossbridge-Demo-"));
    QVERIFY(!first.ledger().transactions.empty());
    QVERIFY(first.defaults().fileName().endsWith("/Mossbridge/Mossbridge.Demo.json"));
    // The ordinary data file was never made, so the demo did not touch the place where a
    // household's own data would be.
    QVERIFY(!QFile::exists(fixture.dataFile()));
}

void RuntimeSaveTests::saveAdoptsTheLedgerAndRaisesTheRevision() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    // Connected after the opening, so it counts the two saves below and nothing from the load.
    QSignalSpy changed(runtime.get(), &LedgerRuntime::ledgerChanged);
    for (int step = 1; step <= 2; ++step) {
        Ledger copy = runtime->ledger();
        const LedgerDelta delta =
            mossbridge::testing::addNote(copy, "note " + std::to_string(step), fixture.now().addingSeconds(step));
        QVERIFY(saveCopy(*runtime, delta, copy));
    }
    // The opened ledger is revision 1 and each of the two saves adds one: 1 + 2 = 3.
    QCOMPARE(runtime->revision(), 3);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(runtime->ledger().changes.size(), std::size_t{2});
}

void RuntimeSaveTests::firstTransactionDateFollowsEverySave() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    const std::optional<LocalDate> first = runtime->firstTransactionDate();
    QVERIFY(first);
    QCOMPARE(*first, *TransactionRows::earliestDate(runtime->ledger()));
    // A transaction moved a year before every other one, then voided: "All time" starts from it at once, since
    // removed transactions count too.
    Ledger copy = runtime->ledger();
    LedgerTransaction moved = *runtime->ledger().activeTransactions().front();
    moved.date = first->addingDays(-365);
    moved.voided = true;
    copy.transactions.put(moved);
    // `put` alters the copy; the delta is what names the record for the save. Written by hand like
    // this, it has to list every record the copy changed.
    LedgerDelta delta;
    delta.change(RecordKind::transaction, moved.id);
    QVERIFY(saveCopy(*runtime, delta, copy));
    QCOMPARE(*runtime->firstTransactionDate(), moved.date);
    // An empty ledger has none.
    Ledger empty;
    // A removal is named record by record, too: the empty ledger goes with a delta that lists
    // every transaction the runtime holds, voided ones included.
    LedgerDelta removeAll;
    for (const LedgerTransaction& transaction : runtime->ledger().transactions) {
        removeAll.remove(RecordKind::transaction, transaction.id);
    }
    QVERIFY(saveCopy(*runtime, removeAll, empty));
    QCOMPARE(runtime->firstTransactionDate(), std::nullopt);
}

// The first date and Review's count, read by every screen while the save is told, are those of the ledger saved:
// a small save's read on demand, a large save's worked out with its write (thousands of rows added, filed, one
// moved before all the others, a model's filings checked).
void RuntimeSaveTests::whatScreensReadFollowsSmallAndLargeSaves() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    const auto expectedCount = [](const Ledger& ledger) {
        return ledger.reviewCount() + ledger.aiFiledUnchecked().size();
    };
    // What a screen reads while the save is told, beside what the ledger says then.
    std::vector<std::pair<std::size_t, std::size_t>> counts;
    std::vector<std::pair<std::optional<LocalDate>, std::optional<LocalDate>>> dates;
    // The values are read inside the signal, as a screen would read them. Read after the save, a
    // number that was stale for a moment would already be right again and the test would miss it.
    connect(runtime.get(), &LedgerRuntime::ledgerChanged, this, [&] {
        counts.emplace_back(runtime->reviewCount(), expectedCount(runtime->ledger()));
        dates.emplace_back(runtime->firstTransactionDate(), TransactionRows::earliestDate(runtime->ledger()));
    });
    const LedgerTransaction model = *runtime->ledger().activeTransactions().front();
    const LocalDate first = *runtime->firstTransactionDate();
    std::vector<UUID> added;
    struct Step {
        const char* name;
        std::function<void(Ledger&, LedgerDelta&)> make;
    };
    // The steps build on each other and must keep their order: the first fills `added`, and the
    // later ones pick their rows from it by index. They alternate between thousands of changed
    // rows and a single one, so a small save also follows directly on a large one.
    const std::vector<Step> steps = {
        {"3,000 rows added waiting, one before all others",
         [&](Ledger& ledger, LedgerDelta& delta) {
             for (int i = 0; i < 3'000; ++i) {
                 LedgerTransaction t = model;
                 t.id = UUID::random();
                 t.review = ReviewState::unresolved;
                 t.method = MatchMethod::none;
                 // Row 0 alone is dated 30 days before the first transaction, so the first date
                 // has to move with this save. It stays there until the last step.
                 t.date = i == 0 ? first.addingDays(-30) : model.date;
                 ledger.transactions.put(t);
                 delta.change(RecordKind::transaction, t.id);
                 added.push_back(t.id);
             }
         }},
        {"one of them filed",
         [&](Ledger& ledger, LedgerDelta& delta) {
             ledger.transactions.update(added[1], [](LedgerTransaction& t) { t.review = ReviewState::confirmed; });
             delta.change(RecordKind::transaction, added[1]);
         }},
        {"2,500 filed by the model, unchecked",
         [&](Ledger& ledger, LedgerDelta& delta) {
             // Indexes 2 to 2501 make 2,500 rows. Row 0 keeps waiting with its early date, row 1
             // was filed in the step before, and rows 2502 to 2999 are still waiting, so the
             // expected count mixes both kinds.
             for (std::size_t i = 2; i < 2'502; ++i) {
                 ledger.transactions.update(added[i], [](LedgerTransaction& t) {
                     t.review = ReviewState::automatic;
                     t.method = MatchMethod::ai;
                 });
                 delta.change(RecordKind::transaction, added[i]);
             }
         }},
        {"every added row filed, the first one moved back",
         [&](Ledger& ledger, LedgerDelta& delta) {
             for (const UUID& id : added) {
                 // Confirming leaves the method as it was, so the 2,500 rows filed by the model
                 // now stand as checked. Giving row 0 the model row's date takes away the earliest
                 // date, so the first date must move forward again, not just back.
                 ledger.transactions.update(id, [&](LedgerTransaction& t) {
                     t.review = ReviewState::confirmed;
                     t.date = model.date;
                 });
                 delta.change(RecordKind::transaction, id);
             }
         }},
    };
    for (const Step& step : steps) {
        counts.clear();
        dates.clear();
        Ledger copy = runtime->ledger();
        LedgerDelta delta;
        step.make(copy, delta);
        // A write after a large one folds its log away from the window: its outcome comes through the event loop.
        std::optional<bool> saved;
        // The change was prepared above, so the body just puts the finished copy in place and
        // returns its delta. Both are captured by value, so the body does not lean on this turn's
        // locals whenever it runs.
        runtime->edit(LedgerEdit("the change", LedgerEdit::keyedByRecords(),
                                 [delta, copy](Ledger& ledger) {
                                     ledger = copy;
                                     return delta;
                                 }),
                      nullptr, [&saved](bool outcome) { saved = outcome; });
        QTRY_VERIFY2(saved.has_value(), step.name);
        QVERIFY2(*saved, qPrintable(step.name + (" " + runtime->errorMessage())));
        // Without this check, the two loops below would pass on empty lists if the signal never
        // came.
        QVERIFY2(!counts.empty(), step.name);
        for (const auto& [read, expected] : counts) QVERIFY2(read == expected, step.name);
        for (const auto& [read, expected] : dates) QVERIFY2(read == expected, step.name);
        QCOMPARE(runtime->reviewCount(), expectedCount(runtime->ledger()));
        QCOMPARE(runtime->firstTransactionDate(), TransactionRows::earliestDate(runtime->ledger()));
    }
    // After all four steps the first date is the one from before them: the row 30 days earlier is
    // no longer there.
    QCOMPARE(*runtime->firstTransactionDate(), first);
}

void RuntimeSaveTests::fullDiskLosesNothing() {
    // Declared before the runtime, so the failing disk is in place when the data file is opened
    // and is destroyed after the runtime that uses it.
    mossbridge::testing::FaultyVFS disk;
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    const int revision = runtime->revision();
    const std::size_t before = runtime->ledger().transactions.size();
    QSignalSpy changed(runtime.get(), &LedgerRuntime::ledgerChanged);

    // The fault has to last: the save and, later, the entry's backup both run into it, with no
    // second call in between.
    disk.failAt(1, /*sticky=*/true);
    Ledger copy = runtime->ledger();
    const LedgerDelta delta = mossbridge::testing::addNote(copy, "lost?", fixture.now());
    QVERIFY(!saveCopy(*runtime, delta, copy));
    // Makes sure the save failed on the disk's fault, and not for some other reason that would
    // leave this test proving nothing.
    QVERIFY(disk.tripped());
    QVERIFY2(runtime->errorMessage().startsWith("Mossbridge couldn't save the change: "),
             qPrintable(runtime->errorMessage()));
    // The disk's refusal, told in plain words: never SQLite's.
    QVERIFY2(runtime->errorMessage().contains("the disk refused to let it write"), qPrintable(runtime->errorMessage()));
    QVERIFY2(!runtime->errorMessage().contains("I/O error"), qPrintable(runtime->errorMessage()));
    // The failed save leaves no trace in memory either: same revision, no signal to the screens,
    // nothing to undo.
    QCOMPARE(runtime->revision(), revision);
    QCOMPARE(changed.count(), 0);
    QVERIFY(!runtime->ledger().undoLabel());

    // A hand-made entry on the full disk fails at its backup and saves nothing.
    runtime->setErrorMessage({});
    QCOMPARE(commit(*runtime, mossbridge::testing::cashEntry(fixture.now())), std::optional<bool>(false));
    QVERIFY2(runtime->errorMessage().startsWith("Mossbridge couldn't make its safety backup, so the entry wasn't saved: "),
             qPrintable(runtime->errorMessage()));
    QCOMPARE(runtime->ledger().transactions.size(), before);

    disk.disarm();
    // The runtime goes before the file is opened again, so the counts below come from the file and
    // not from the ledger in memory.
    runtime.reset();
    auto again = fixture.runtime();
    QCOMPARE(again->ledger().transactions.size(), before);
    QVERIFY(!again->ledger().undoLabel());
    QVERIFY(mossbridge::testing::quickCheckPasses(fixture.dataFile().toStdString()));
}

void RuntimeSaveTests::summariesDropOnlyForSettingsOrRules() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    QSignalSpy dropped(runtime.get(), &LedgerRuntime::reportSummariesInvalidated);

    Ledger copy = runtime->ledger();
    QVERIFY(saveCopy(*runtime, mossbridge::testing::addNote(copy, "only a note", fixture.now()), copy));
    QCOMPARE(dropped.count(), 0);

    copy = runtime->ledger();
    // The settings change is empty, yet the summaries are dropped. What counts is that the save
    // writes the settings, not whether a value differs.
    QVERIFY(saveCopy(*runtime, copy.updateSettings([](LedgerSettings&) {}), copy));
    QCOMPARE(dropped.count(), 1);

    copy = runtime->ledger();
    Rule rule;
    rule.id = UUID::random();
    rule.pattern = "coffee";
    QVERIFY(saveCopy(*runtime, copy.addRule(rule, true, false), copy));
    QCOMPARE(dropped.count(), 2);
}

void RuntimeSaveTests::lastChangeNamesWhatTheSaveWrote() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    // Nothing has been saved since the opening, so there is no smaller change to name, and a
    // screen has to take everything as new.
    QVERIFY(runtime->lastChange().isEverything());

    Ledger copy = runtime->ledger();
    const LedgerDelta delta = mossbridge::testing::addNote(copy, "kept", fixture.now());
    QCOMPARE(delta.changedCount(RecordKind::transaction), std::size_t(1));
    // The delta holds exactly one transaction, as just checked, so the first id in the set is the
    // one with the note.
    const UUID noted = delta.changed.at(RecordKind::transaction).begin()->uuid();
    std::optional<UUID> other;
    // Any transaction without the note will do; it is needed to show that the change answers for
    // single records and not just for their kind.
    for (const auto& transaction : copy.activeTransactions()) {
        if (transaction->id != noted) other = transaction->id;
    }
    QVERIFY(other);
    QVERIFY(saveCopy(*runtime, delta, copy));
    const LedgerChange change = runtime->lastChange();
    QVERIFY(!change.isEverything());
    QVERIFY(change.touches(RecordKind::transaction));
    QVERIFY(change.touches(RecordKind::transaction, noted));
    QVERIFY(!change.touches(RecordKind::transaction, *other));
    QVERIFY(!change.touchesAny({RecordKind::person, RecordKind::account, RecordKind::category}));

    // An undo and a reopen touch everything.
    QVERIFY(mossbridge::testing::undoAndWait(*runtime));
    QVERIFY(runtime->lastChange().isEverything());
    QVERIFY(change.touches(RecordKind::transaction, noted));  // a copy keeps the change it was given
    auto reopened = fixture.runtime();
    QVERIFY(reopened->lastChange().isEverything());
}

void RuntimeSaveTests::undoShowsUndoneOnlyWhenSaved() {
    mossbridge::testing::FaultyVFS disk;
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();

    // An empty undo log: nothing saved, nothing shown.
    QVERIFY(!mossbridge::testing::undoAndWait(*runtime));
    QVERIFY(runtime->statusMessage().isEmpty());

    Ledger copy = runtime->ledger();
    QVERIFY(saveCopy(*runtime, mossbridge::testing::addNote(copy, "to undo", fixture.now()), copy));
    const int revision = runtime->revision();

    disk.failAt(1, /*sticky=*/true);
    // The failed undo must leave things as they were: no "Undone.", the same revision, and the
    // label still there, so that the same undo can be tried again once the disk works.
    QVERIFY(!mossbridge::testing::undoAndWait(*runtime));
    QVERIFY(runtime->statusMessage().isEmpty());
    QVERIFY2(runtime->errorMessage().startsWith("Mossbridge couldn't save the undo: "),
             qPrintable(runtime->errorMessage()));
    QVERIFY(runtime->ledger().undoLabel().has_value());
    QCOMPARE(runtime->revision(), revision);

    disk.disarm();
    runtime->setErrorMessage({});
    QVERIFY(mossbridge::testing::undoAndWait(*runtime));
    QCOMPARE(runtime->statusMessage(), QString("Undone."));
    // The note was the single change in the log, so with it undone there is nothing left to undo.
    QVERIFY(!runtime->ledger().undoLabel());
    QVERIFY(runtime->errorMessage().isEmpty());
}

void RuntimeSaveTests::entryNeedsItsBackupAndAStore() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    const std::size_t before = runtime->ledger().transactions.size();
    // Counted after the opening, so the daily backup made there is part of the starting number.
    const int backups = backupCount(fixture.backupsFolder());

    QCOMPARE(commit(*runtime, mossbridge::testing::cashEntry(fixture.now())), std::optional<bool>(true));
    QCOMPARE(runtime->ledger().transactions.size(), before + 1);
    QCOMPARE(backupCount(fixture.backupsFolder(), "manual-entry"), 1);

    // A refused entry keeps its own reason and makes no backup.
    QCOMPARE(commit(*runtime, mossbridge::testing::cashEntry(fixture.now(), /*valid=*/false)), std::optional<bool>(false));
    QCOMPARE(runtime->errorMessage(), QString::fromUtf8(EntryError::account().what()));
    // The one backup more is from the entry saved above. The refused entry added none, so its own
    // checks come before the backup is made.
    QCOMPARE(backupCount(fixture.backupsFolder()), backups + 1);

    // A backups folder that cannot be made: the entry is not saved.
    QVERIFY(QDir(fixture.backupsFolder()).removeRecursively());
    blockFolder(fixture.backupsFolder());
    runtime->setErrorMessage({});
    QCOMPARE(commit(*runtime, mossbridge::testing::cashEntry(fixture.now())), std::optional<bool>(false));
    QVERIFY2(runtime->errorMessage().startsWith("Mossbridge couldn't make its safety backup, so the entry wasn't saved: "),
             qPrintable(runtime->errorMessage()));
    QCOMPARE(runtime->ledger().transactions.size(), before + 1);
}

void RuntimeSaveTests::entryWithoutStoreStillReportsItsOwnReason() {
    AppFixture fixture;
    // The plain file needs its parent folder, which nothing has made yet as no runtime has run in
    // this fixture.
    QVERIFY(QDir().mkpath(fixture.folder()));
    blockFolder(fixture.dataFolder());
    auto runtime = fixture.runtime();
    QVERIFY(!runtime->store());
    QVERIFY(!runtime->errorMessage().isEmpty());

    // The message is read right after the call, with no wait, so without a store the refusal has
    // to be there when commitEntry returns.
    runtime->commitEntry("the entry", LedgerEdit::keyedByRecords(),
                         mossbridge::testing::cashEntry(fixture.now(), /*valid=*/false));
    // Beside the opening's failure, which stays: the file still can't be opened.
    const QString opening = runtime->errorMessage().section('\n', 0, 0);
    QVERIFY2(opening.startsWith("Mossbridge couldn't open its data file: "), qPrintable(runtime->errorMessage()));
    // The whole message is compared: the opening's line first, then the entry's reason on a line
    // of its own.
    QCOMPARE(runtime->errorMessage(), opening + "\n" + QString::fromUtf8(EntryError::account().what()));

    // An entry that passes its own checks is refused for want of a data file.
    runtime->commitEntry(QStringLiteral("the entry"), LedgerEdit::keyedByRecords(),
                         [](Ledger&) { return LedgerDelta(); });
    // Still two lines: the new reason took the place of the last one, while the opening's line
    // stayed.
    QCOMPARE(runtime->errorMessage(), opening + "\nThis transaction can no longer be changed.");
    QVERIFY(!backUpBeforeImport(*runtime));
    runtime->backUpNow();
    QCOMPARE(runtime->errorMessage(), opening + "\nThis transaction can no longer be changed.");
}

void RuntimeSaveTests::keepingBankLinesOffDeletesThemOnlyAfterTheSave() {
    mossbridge::testing::FaultyVFS disk;
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    const std::string file = fixture.dataFile().toStdString();
    // Put straight into the file, behind the runtime, to have a kept line whose deletion can be
    // seen.
    mossbridge::testing::executeSQL(file, "INSERT INTO source_lines(batch_id, line, text) VALUES ('B', 1, 'x')");

    disk.failAt(1, /*sticky=*/true);
    runtime->setKeepSourceText(false);
    // setKeepSourceText returns no result, so the test waits for its save to end before it disarms
    // the disk. Disarmed sooner, the disk might let the write through.
    QVERIFY(mossbridge::testing::waitForSaves(*runtime));
    disk.disarm();
    QVERIFY2(runtime->errorMessage().startsWith(QString::fromUtf8(
                 "Mossbridge couldn't save the \u201CKeep the original bank text of each row\u201D setting: ")),
             qPrintable(runtime->errorMessage()));
    // The setting goes back to on, in step with the line still in the file. Deleting before the
    // save would have lost the line while the setting still promised to keep it.
    QVERIFY(runtime->ledger().settings->keepSourceText);
    QCOMPARE(mossbridge::testing::rowCount(file, "source_lines"), std::int64_t{1});

    runtime->setErrorMessage({});
    runtime->setKeepSourceText(false);
    QVERIFY(mossbridge::testing::waitForSaves(*runtime));
    QVERIFY(runtime->errorMessage().isEmpty());
    QVERIFY(!runtime->ledger().settings->keepSourceText);
    QCOMPARE(mossbridge::testing::rowCount(file, "source_lines"), std::int64_t{0});
}

void RuntimeSaveTests::busyFlagsCountEveryOpenSheet() {
    AppFixture fixture;
    auto runtime = fixture.runtime();
    QVERIFY(!runtime->updateActivity().isBusy());
    runtime->sheetOpened();
    QVERIFY(runtime->updateActivity().isImporting);
    runtime->sheetClosed();
    // One opened and two closed gives 0, not -1. Below zero, the next sheet to open would bring
    // the count just to 0 and would not show as busy.
    runtime->sheetClosed();  // an extra close does not go below zero
    QCOMPARE(runtime->openSheetCount(), 0);

    bool filing = true;
    // The probe is asked anew each time the activity is read, so changing `filing` is enough to
    // change the answer. It holds a reference, so `filing` has to live as long as the probe may be
    // asked.
    runtime->setBusyProbe(BusySource::modelFiling, [&filing] { return filing; });
    QVERIFY(runtime->updateActivity().isFilingWithOnDeviceModel);
    filing = false;
    QVERIFY(!runtime->updateActivity().isBusy());
    {
        // The counter marks a PDF being built for as long as it lives; the end of the block takes
        // the mark away, with no call to forget on an early return.
        BusyCounter building(runtime->activePDFBuilds);
        QVERIFY(runtime->updateActivity().isBuildingPDF);
    }
    QVERIFY(!runtime->updateActivity().isBusy());
}

// Supplies main() with the application object whose event loop the waits above run. The moc file
// is included below because the Q_OBJECT class is defined in this .cpp and not in a header.
QTEST_MAIN(RuntimeSaveTests)
#include "RuntimeSaveTests.moc"
