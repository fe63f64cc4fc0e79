// Each kind of write the runtime makes, refused by the disk at each of its writes and syncs in turn (sampled where a
// write makes hundreds; a restore at every one), once and from then on: a small save on the window, an import with its
// safety backup, a large change written away from the window, "Back Up Now" and a restore. Whatever the window was
// told, the data file holds exactly the ledger the runtime shows: as the runtime goes on and quits, and in a copy of
// the data folder taken at the moment of the answer (a crash or kill then; the log's index is left behind and
// rebuilt). A restore says what came of it in words that name it, shows the backup exactly when the backup is in place
// and calls the file damaged never (a start opens it).
//
// And each kind of save refused at the syncs of the log it makes by a disk that then takes nothing back (a file system
// gone read-only after an I/O error): where the refused commit stays in the log, the bar says it can't tell whether
// the change was saved, and a start after a crash or a quit reads the ledger shown or the ledger with the change; once
// a later save goes through, the change is named refused and a start reads the ledger shown.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sqlite3.h>

#include <map>

#include <QSignalSpy>
#include <QTest>

#include "AppTestSupport.h"
#include "LargeRemoval.h"
#include "CardExport.h"
#include "../../Store/DataFolderDisk.h"
#include "FaultyVFS.h"
#include "LedgerAsSeen.h"
#include "RefusedOperations.h"
#include "RoundShare.h"
#include "TransactionsTestLedger.h"
#include "Import/ImportModel.h"
#include "../Import/ImportTestSupport.h"
#include "Runtime/LedgerRuntime.h"
#include "Store/BackupManager.h"
#include "Store/LedgerStore.h"

using namespace mossbridge;
using mossbridge::testing::AppFixture;
using mossbridge::testing::largeRemoval;
using mossbridge::testing::asSeen;
using mossbridge::testing::DataFolderDisk;
using mossbridge::testing::FaultyVFS;
using mossbridge::testing::noteOnTransaction;
using mossbridge::testing::waitForWorker;

namespace {

namespace fs = std::filesystem;

enum class WriteKind { smallSave, import, largeAway, backUpNow, restore };


// One household on a real data file, made ready for one kind of write before the disk starts refusing.
struct Round {
    AppFixture fixture;
    std::unique_ptr<LedgerRuntime> runtime;
    std::optional<BackupManager::Info> backup;  // what a restore puts back
    Ledger backedUp;                            // the ledger in that backup

    // Connections to the data folder's files go to the disk that refuses; the rest to one that takes everything.
    explicit Round(DataFolderDisk& disk) { disk.setFolder(fixture.dataFolder().toStdString()); }

    // Waits for an edit's outcome; nothing when none came.
    std::optional<bool> edit(LedgerEdit change) {
        std::optional<bool> saved;
        runtime->edit(std::move(change), nullptr, [&saved](bool ok) { saved = ok; });
        return QTest::qWaitFor([&saved] { return saved.has_value(); }, 30000) ? saved : std::nullopt;
    }

    bool prepare(WriteKind kind) {
        // A restore is refused at every one of its operations: a small household keeps them few (a backup copies the
        // file page by page).
        runtime = kind == WriteKind::restore ? fixture.runtimeWith(mossbridge::testing::TestHousehold::make())
                                             : fixture.runtimeWithDemoLedger();
        if (!waitForWorker(*runtime)) return false;
        switch (kind) {
            case WriteKind::import: {
                const QString path = fixture.folder() + "/inbox/Card.csv";
                mossbridge::testing::writeText(path, mossbridge::testing::cardRows(400));
                ImportModel& model = ImportModel::of(*runtime);
                model.add({path});
                if (!mossbridge::testing::waitIdle(model) || model.files().empty()) return false;
                const ImportFile& file = model.files().back();
                if (!file.choice.isExisting()) {
                    model.setChoice(ImportFile::AccountChoice::existing(
                                        mossbridge::testing::firstCheckingAccount(runtime->ledger())),
                                    file.id);
                    if (!mossbridge::testing::waitIdle(model)) return false;
                }
                return model.totalToImport() > 0;
            }
            case WriteKind::restore: {
                if (edit(noteOnTransaction(0, "in the backup", fixture.now())) != true) return false;
                runtime->backUpNow();
                if (!waitForWorker(*runtime)) return false;
                for (const auto& info : BackupManager(fixture.backupsFolder().toStdString(), 30).list()) {
                    if (info.reason == "manual") backup = info;
                }
                backedUp = runtime->ledger();
                // Dated at the fixture's clock, so that no daily backup follows the restore: its writes are not the
                // restore's.
                for (const auto& entry : fs::directory_iterator(fixture.backupsFolder().toStdString())) {
                    std::error_code error;
                    const std::chrono::sys_seconds made{
                        std::chrono::seconds(static_cast<std::int64_t>(fixture.now().unixSeconds()) - 60)};
                    fs::last_write_time(entry.path(), std::chrono::file_clock::from_sys(made),
                                        error);
                }
                return backup && edit(noteOnTransaction(0, "after the backup", fixture.now())) == true;
            }
            default:
                return true;
        }
    }

    // Makes the write and returns whether the window was told it was done (saved, backed up, restored).
    std::optional<bool> write(WriteKind kind) {
        runtime->setStatusMessage({});
        switch (kind) {
            case WriteKind::smallSave:
                return edit(noteOnTransaction(2, "a small save", fixture.now()));
            case WriteKind::largeAway:
                return edit(largeRemoval(fixture.now(), 1500));
            case WriteKind::import: {
                ImportModel& model = ImportModel::of(*runtime);
                QSignalSpy finished(&model, &ImportModel::commitFinished);
                model.commit({});
                if (!finished.wait(30000)) return std::nullopt;
                return finished.front().front().toBool();
            }
            case WriteKind::backUpNow:
                runtime->backUpNow();
                if (!waitForWorker(*runtime)) return std::nullopt;
                return runtime->statusMessage().startsWith("Backed up to ");
            case WriteKind::restore:
                runtime->restore(*backup);
                if (!waitForWorker(*runtime)) return std::nullopt;
                return runtime->statusMessage().startsWith("Restored the backup from ");
        }
        return std::nullopt;
    }

    // The data folder as a crash now would leave it (the log's index left behind); returns its data file.
    fs::path afterCrash(const QString& name) const {
        const fs::path from = fixture.dataFolder().toStdString();
        const fs::path to = (fixture.folder() + "/" + name).toStdString();
        for (const auto& entry : fs::recursive_directory_iterator(from)) {
            const fs::path target = to / fs::relative(entry.path(), from);
            if (entry.is_directory()) {
                fs::create_directories(target);
            } else if (!entry.path().string().ends_with("-shm")) {
                fs::create_directories(target.parent_path());
                fs::copy_file(entry.path(), target);
            }
        }
        return to / "Mossbridge.sqlite";
    }

    fs::path scratch(const QString& name) const {
        const fs::path folder = (fixture.folder() + "/" + name).toStdString();
        fs::create_directories(folder);
        return folder;
    }
};

// The records table of a data file, (kind, id) to the stored bytes; nothing when it cannot be read.
std::optional<std::map<std::string, std::string>> storedRows(const fs::path& file) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        return std::nullopt;
    }
    std::map<std::string, std::string> rows;
    sqlite3_stmt* query = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT kind, id, data FROM records", -1, &query, nullptr);
    while (query != nullptr && (rc = sqlite3_step(query)) == SQLITE_ROW) {
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(query, 2));
        rows[std::string(reinterpret_cast<const char*>(sqlite3_column_text(query, 0))) + " " +
             reinterpret_cast<const char*>(sqlite3_column_text(query, 1))] =
            std::string(bytes != nullptr ? bytes : "", static_cast<std::size_t>(sqlite3_column_bytes(query, 2)));
    }
    sqlite3_finalize(query);
    sqlite3_close_v2(db);
    if (rc != SQLITE_DONE) return std::nullopt;
    return rows;
}

// Empty when the data file at `file` (opened by the store first, as a start would) holds exactly the records of the
// ledger shown, byte for byte as the store writes them; else the records that differ.
std::string mismatch(const fs::path& file, const Ledger& shown, const fs::path& scratch) {
    try {
        LedgerStore opened(file, Date::fromUnixSeconds(1773601200));
    } catch (const std::exception& error) {
        return std::string("the file does not open: ") + error.what();
    }
    {
        LedgerStore written(scratch / "Mossbridge.sqlite", Date::fromUnixSeconds(1773601200));
        written.saveAll(shown);
    }
    const auto expected = storedRows(scratch / "Mossbridge.sqlite");
    const auto found = storedRows(file);
    if (!expected || !found) return "the records cannot be read";
    std::string differing;
    int listed = 0;
    for (const auto& [key, bytes] : *expected) {
        auto at = found->find(key);
        if (at == found->end() || at->second != bytes) {
            if (++listed <= 8) differing += (at == found->end() ? "missing " : "differs ") + key + "\n";
        }
    }
    for (const auto& [key, bytes] : *found) {
        if (!expected->count(key) && ++listed <= 8) differing += "extra " + key + "\n";
    }
    return differing;
}

// The ledger a start reads from the data file at `file` (the store opening it first); nothing when it does not open.
std::optional<Ledger> startReads(const fs::path& file) {
    try {
        LedgerStore opened(file, Date::fromUnixSeconds(1773601200));
        return opened.load();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Whether the bar names a change refused or unsure (not only a notice).
bool unsavedChangeShown(const QString& bar) { return bar.contains("couldn't"); }

// Operations to refuse out of `count`: all of a short write, else the first and last few and some between.
std::vector<std::int64_t> refusedOperations(std::int64_t count) {
    return mossbridge::testing::sampledOperations(count, 4, 3);
}

}  // namespace

// The restore sweep's parts (see its rows).
constexpr int kRestoreParts = 3;

class RuntimeFaultTests : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { ImportModel::setAfterImport([](LedgerRuntime&) {}); }
    void init() { MOSSBRIDGE_TAKE_ROUND_OR_SKIP(); }
    void cleanupTestCase() { ImportModel::setAfterImport({}); }
    void eachWriteRefusedAtEachOperationLeavesTheFileAsTheWindowWasTold_data();
    void eachWriteRefusedAtEachOperationLeavesTheFileAsTheWindowWasTold();
    void aRestoreRefusedAtEachFileOperationSaysWhatTheFileHolds_data();
    void aRestoreRefusedAtEachFileOperationSaysWhatTheFileHolds();
    void aCheckTheDiskKeepsFromRunningAfterARestoreCallsNothingDamaged();
    void aSaveTheDiskKeepsInTheLogIsSaidUnsureUntilALaterSave_data();
    void aSaveTheDiskKeepsInTheLogIsSaidUnsureUntilALaterSave();
    void anUnsureSaveIsToldInItsOwnWordsThenAsRefused_data();
    void anUnsureSaveIsToldInItsOwnWordsThenAsRefused();
};

void RuntimeFaultTests::eachWriteRefusedAtEachOperationLeavesTheFileAsTheWindowWasTold_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("sticky");
    const std::pair<const char*, WriteKind> kinds[] = {{"a small save", WriteKind::smallSave},
                                                       {"an import", WriteKind::import},
                                                       {"a large change away", WriteKind::largeAway},
                                                       {"Back Up Now", WriteKind::backUpNow},
                                                       {"a restore", WriteKind::restore}};
    for (const auto& [name, kind] : kinds) {
        for (const bool sticky : {false, true}) {
            QTest::addRow("%s, %s", name, sticky ? "the disk stays full" : "one refusal")
                << static_cast<int>(kind) << sticky;
        }
    }
}

void RuntimeFaultTests::eachWriteRefusedAtEachOperationLeavesTheFileAsTheWindowWasTold() {
    QFETCH(int, kind);
    QFETCH(bool, sticky);
    const auto write = static_cast<WriteKind>(kind);
    // Installed before any runtime opens its data file, so that every connection goes through it.
    FaultyVFS disk;
    DataFolderDisk dataDisk({}, [&disk] { return disk.tripped(); });
    // How many operations the write makes when the disk takes them all.
    std::int64_t count = 0;
    {
        Round round(dataDisk);
        QVERIFY(round.prepare(write));
        disk.failAt(std::int64_t{1} << 40);
        // A restore's operations end where it hands its outcome over; the full check after it writes nothing.
        std::optional<std::int64_t> handedOver;
        QMetaObject::Connection told;
        if (write == WriteKind::restore) {
            told = QObject::connect(round.runtime.get(), &LedgerRuntime::statusMessageChanged, [&](const QString& text) {
                if (text.startsWith("Restored the backup from ")) handedOver = disk.operations();
            });
        }
        QCOMPARE(round.write(write), std::optional<bool>(true));
        QObject::disconnect(told);
        count = handedOver.value_or(disk.operations());
        disk.disarm();
    }
    QVERIFY(count > 0);
    const bool revisionTells = write == WriteKind::smallSave || write == WriteKind::largeAway ||
                               write == WriteKind::import;
    int refused = 0;
    std::vector<std::int64_t> operations = refusedOperations(count);
    if (write == WriteKind::restore) {
        // Every one: the restore's outcome turns on where it was refused.
        operations.clear();
        for (std::int64_t n = 1; n <= count; ++n) operations.push_back(n);
    }
    std::map<std::string, int> outcomes;
    for (const std::int64_t n : operations) {
        const std::string at = "operation " + std::to_string(n) + " of " + std::to_string(count) + ": ";
        Round round(dataDisk);
        QVERIFY2(round.prepare(write), at.c_str());
        const int revision = round.runtime->revision();
        const int manualBackups = mossbridge::testing::backupCount(round.fixture.backupsFolder(), "manual");
        disk.failAt(n, sticky);
        const std::optional<bool> told = round.write(write);
        disk.disarm();
        QVERIFY2(told.has_value(), (at + "no answer reached the window").c_str());
        QVERIFY2(waitForWorker(*round.runtime), at.c_str());
        refused += *told ? 0 : 1;
        if (revisionTells) {
            QVERIFY2((round.runtime->revision() > revision) == *told,
                     (at + "the revision says otherwise than the answer").c_str());
        }
        if (write == WriteKind::backUpNow) {
            QCOMPARE(mossbridge::testing::backupCount(round.fixture.backupsFolder(), "manual"),
                     manualBackups + (*told ? 1 : 0));
        }
        for (const auto& info : BackupManager(round.fixture.backupsFolder().toStdString(), 30).list()) {
            QVERIFY2(LedgerStore::verify(info.url), (at + "a listed backup is not whole: " + info.url.string()).c_str());
        }
        if (write == WriteKind::restore) {
            const QString bar = round.runtime->errorMessage();
            const std::string said = at + "the bar says \"" + bar.toStdString() + "\", the strip \"" +
                                     round.runtime->statusMessage().toStdString() + "\"";
            // The backup shows exactly when it is in place, and the strip says so.
            const bool showsBackup = asSeen(round.runtime->ledger()) == asSeen(round.backedUp);
            QVERIFY2(showsBackup == *told, (said + ": the window shows the backup only when told restored").c_str());
            const std::optional<Ledger> started = startReads(round.afterCrash("start"));
            QVERIFY2(started.has_value(), (said + ": a start does not open the file").c_str());
            QVERIFY2((asSeen(*started) == asSeen(round.backedUp)) == *told,
                     (said + ": the strip says otherwise than the file a start opens").c_str());
            // Words that name the restore and say what to do; the file is never called damaged, as a start opens it.
            for (const QString& line : bar.split('\n', Qt::SkipEmptyParts)) {
                QVERIFY2(line.contains("restore", Qt::CaseInsensitive), (said + ": a line doesn't name the restore").c_str());
                QVERIFY2(line.contains(" then ") || line.contains("as it was"), (said + ": a line says nothing to do").c_str());
                QVERIFY2(!line.contains("damaged"), (said + ": the file is called damaged").c_str());
            }
            if (!*told) QVERIFY2(!bar.isEmpty(), (said + ": a restore not made is not said").c_str());
            ++outcomes[(*told ? "restored" : "not restored") + std::string(round.runtime->store() ? "" : ", no store") +
                       (bar.isEmpty() ? "" : ", said: " + bar.left(60).toStdString())];
        }
        // A crash or kill at the moment of the answer.
        const std::string crashed =
            mismatch(round.afterCrash("crash"), round.runtime->ledger(), round.scratch("shown at the answer"));
        QVERIFY2(crashed.empty(), (at + (*told ? "told done" : "told refused") + ", a start after a crash reads:\n" +
                                   crashed.substr(0, 2000)).c_str());
        // The runtime goes on, then quits.
        if (round.runtime->store()) {
            QVERIFY2(round.edit(noteOnTransaction(1, "after the refusal", round.fixture.now())) == true,
                     (at + "the next save was refused: " + round.runtime->errorMessage().toStdString()).c_str());
        }
        const Ledger last = round.runtime->ledger();
        round.runtime.reset();
        const std::string quit = mismatch(round.fixture.dataFile().toStdString(), last, round.scratch("shown at quit"));
        QVERIFY2(quit.empty(), (at + "after quitting the file holds:\n" + quit.substr(0, 2000)).c_str());
    }
    QVERIFY2(refused > 0, "no refusal reached the window");
    if (write == WriteKind::restore) {
        qInfo("%lld operations refused, %d told not restored", static_cast<long long>(operations.size()), refused);
        for (const auto& [outcome, times] : outcomes) qInfo("%4d x %s", times, outcome.c_str());
    }
}

void RuntimeFaultTests::aRestoreRefusedAtEachFileOperationSaysWhatTheFileHolds_data() {
    QTest::addColumn<bool>("sticky");
    QTest::addColumn<int>("part");
    // Each kind of refusal in parts, every third operation from the first, second or third on, so that the parts can
    // run side by side.
    for (int part = 1; part <= kRestoreParts; ++part) {
        QTest::addRow("one refusal, part %d", part) << false << part;
        QTest::addRow("the disk refuses from then on, part %d", part) << true << part;
    }
}

// A restore refused at each operation it makes on the disk, of every kind: SQLite's reads, writes, syncs, locks and
// closes, and the file steps around them (the backup copied into place, each rename, each sync of the folder, each
// removal). Whatever was refused, the bar agrees with the file a start then opens and with the window: "Restored the
// backup from …" exactly when the file holds the backup, "your data is as it was" exactly when it holds the ledger
// the user had, the window showing that ledger (or, when nothing can be read, no ledger and a sentence that says so);
// every line names the restore and says what to do, and nothing is called damaged: the file and the backup are whole.
void RuntimeFaultTests::aRestoreRefusedAtEachFileOperationSaysWhatTheFileHolds() {
    QFETCH(bool, sticky);
    QFETCH(int, part);
    const QString kCheckRefused = QStringLiteral("Mossbridge couldn't check its data file, because the disk wouldn't");
    FaultyVFS disk;
    DataFolderDisk dataDisk({}, [&disk] { return disk.tripped(); });
    mossbridge::testing::refuseOperations(mossbridge::testing::kEveryOperation);
    std::int64_t count = 0;
    {
        Round round(dataDisk);
        QVERIFY(round.prepare(WriteKind::restore));
        disk.failAt(std::int64_t{1} << 40);
        std::optional<std::int64_t> handedOver;
        const QMetaObject::Connection told =
            QObject::connect(round.runtime.get(), &LedgerRuntime::statusMessageChanged, [&](const QString& text) {
                if (text.startsWith("Restored the backup from ")) handedOver = disk.operations();
            });
        QCOMPARE(round.write(WriteKind::restore), std::optional<bool>(true));
        QObject::disconnect(told);
        count = handedOver.value_or(0);
        disk.disarm();
    }
    QVERIFY(count > 0);
    std::map<std::string, int> outcomes;
    std::int64_t refusedHere = 0;
    for (std::int64_t n = part; n <= count; n += kRestoreParts) {
        ++refusedHere;
        const std::string at = "operation " + std::to_string(n) + " of " + std::to_string(count) + ": ";
        Round round(dataDisk);
        QVERIFY2(round.prepare(WriteKind::restore), at.c_str());
        const mossbridge::testing::SeenLedger had = asSeen(round.runtime->ledger());
        const mossbridge::testing::SeenLedger backup = asSeen(round.backedUp);
        disk.failAt(n, sticky);
        const std::optional<bool> told = round.write(WriteKind::restore);
        disk.disarm();
        QVERIFY2(told.has_value(), (at + "no answer reached the window").c_str());
        QVERIFY2(waitForWorker(*round.runtime), at.c_str());
        const QString bar = round.runtime->errorMessage();
        const std::string said = at + "the bar says \"" + bar.toStdString() + "\", the strip \"" +
                                 round.runtime->statusMessage().toStdString() + "\"";
        // What the file holds, as a start after a crash at the answer would open it.
        const std::optional<Ledger> started = startReads(round.afterCrash("start"));
        QVERIFY2(started.has_value(), (said + ": a start does not open the file").c_str());
        const mossbridge::testing::SeenLedger held = asSeen(*started);
        QVERIFY2(held == backup || held == had, (said + ": the file holds neither ledger").c_str());
        QVERIFY2((held == backup) == *told, (said + ": the strip says otherwise than the file").c_str());
        QVERIFY2(bar.contains("your data is as it was") == !*told,
                 (said + ": the bar says otherwise than the file").c_str());
        // The window shows what the file holds, or nothing, said so, when the disk lets nothing of it be read.
        const mossbridge::testing::SeenLedger shown = asSeen(round.runtime->ledger());
        const bool showsNothing = round.runtime->ledger().transactions.empty();
        QVERIFY2(shown == held || (showsNothing && *told && bar.contains("nothing can be shown")),
                 (said + ": the window shows another ledger than the file").c_str());
        for (const QString& line : bar.split('\n', Qt::SkipEmptyParts)) {
            // The restore's own lines, and the check of the file it put in place when the disk kept it from running.
            QVERIFY2(line.contains("restore", Qt::CaseInsensitive) || line.startsWith(kCheckRefused),
                     (said + ": a line doesn't name the restore").c_str());
            QVERIFY2(line.contains(" then "), (said + ": a line says nothing to do").c_str());
            QVERIFY2(!line.contains("damaged"), (said + ": a whole file is called damaged").c_str());
            QVERIFY2(!line.contains("couldn't save"), (said + ": a restore is called a save").c_str());
        }
        ++outcomes[(*told ? "restored" : "not restored") + std::string(round.runtime->store() ? "" : ", no store") +
                   (showsNothing ? ", nothing shown" : "") + (bar.isEmpty() ? "" : ", said: " + bar.left(70).toStdString())];
        // The runtime goes on where it has a store, then quits: the file holds what it showed last.
        if (round.runtime->store()) {
            QVERIFY2(round.edit(noteOnTransaction(1, "after the refusal", round.fixture.now())) == true,
                     (at + "the next save was refused: " + round.runtime->errorMessage().toStdString()).c_str());
        }
        const Ledger last = round.runtime->ledger();
        round.runtime.reset();
        if (!showsNothing) {
            const std::string quit =
                mismatch(round.fixture.dataFile().toStdString(), last, round.scratch("shown at quit"));
            QVERIFY2(quit.empty(), (at + "after quitting the file holds:\n" + quit.substr(0, 2000)).c_str());
        }
    }
    qInfo("%lld of %lld operations refused", static_cast<long long>(refusedHere), static_cast<long long>(count));
    for (const auto& [outcome, times] : outcomes) qInfo("%4d x %s", times, outcome.c_str());
}

// The restore is made, then the disk refuses every read and lock from the moment it is handed over: the full check of
// the restored file can't run. The bar says so, and calls nothing damaged; the next save, once the disk reads again,
// runs the check and goes through.
void RuntimeFaultTests::aCheckTheDiskKeepsFromRunningAfterARestoreCallsNothingDamaged() {
    FaultyVFS disk;
    DataFolderDisk dataDisk({}, [&disk] { return disk.tripped(); });
    Round round(dataDisk);
    QVERIFY(round.prepare(WriteKind::restore));
    mossbridge::testing::refuseOperations(mossbridge::testing::kReads | mossbridge::testing::kLocks);
    const QMetaObject::Connection handedOver =
        QObject::connect(round.runtime.get(), &LedgerRuntime::statusMessageChanged, [&disk](const QString& text) {
            if (text.startsWith("Restored the backup from ")) disk.failAt(1, /*sticky=*/true);
        });
    QCOMPARE(round.write(WriteKind::restore), std::optional<bool>(true));
    QObject::disconnect(handedOver);
    QVERIFY(disk.tripped());
    disk.disarm();
    QVERIFY(round.runtime->store());
    QCOMPARE(round.runtime->errorMessage(),
             QString("Mossbridge couldn't check its data file, because the disk wouldn't let it read the file. Nothing "
                     "in it was changed, and Mossbridge checks it again before it saves anything. Check that the disk "
                     "is connected, then try again."));
    QVERIFY(!round.runtime->store()->isDamaged());
    QVERIFY(asSeen(round.runtime->ledger()) == asSeen(round.backedUp));
    QCOMPARE(round.edit(noteOnTransaction(1, "after the check", round.fixture.now())), std::optional<bool>(true));
    QVERIFY(round.runtime->store()->checkAnswered());
    QVERIFY(!round.runtime->store()->isDamaged());
}

namespace {

enum class SaveKind { note, noteRestartingTheLog, largeSave, import, undoImport };

// One household ready for one kind of save, on the disk that holds its data folder.
struct SaveRound {
    explicit SaveRound(DataFolderDisk& disk) : round(disk) {}
    Round round;
    std::optional<ImportBatch> imported;

    bool prepare(SaveKind kind) {
        round.runtime = round.fixture.runtimeWithDemoLedger();
        if (!waitForWorker(*round.runtime)) return false;
        if (kind == SaveKind::import || kind == SaveKind::undoImport) {
            const QString path = round.fixture.folder() + "/inbox/Card.csv";
            mossbridge::testing::writeText(path, mossbridge::testing::cardRows(300));
            ImportModel& model = ImportModel::of(*round.runtime);
            model.add({path});
            if (!mossbridge::testing::waitIdle(model) || model.files().empty()) return false;
            model.setChoice(ImportFile::AccountChoice::existing(
                                mossbridge::testing::firstCheckingAccount(round.runtime->ledger())),
                            model.files().back().id);
            if (!mossbridge::testing::waitIdle(model) || model.totalToImport() == 0) return false;
            if (kind == SaveKind::undoImport) {
                if (round.write(WriteKind::import) != true) return false;
                for (const ImportBatch& batch : round.runtime->ledger().batches) imported = batch;
                if (!imported) return false;
            }
        }
        if (kind == SaveKind::noteRestartingTheLog) {
            // Everything in the log folded into the file and the log emptied: the next save starts it over.
            sqlite3* db = nullptr;
            const bool folded =
                sqlite3_open_v2(round.fixture.dataFile().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) ==
                    SQLITE_OK &&
                sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr) == SQLITE_OK;
            sqlite3_close_v2(db);
            if (!folded) return false;
        }
        return true;
    }

    // The edit a save makes, where the save is one.
    std::optional<LedgerEdit> edit(SaveKind kind) const {
        switch (kind) {
            case SaveKind::note:
            case SaveKind::noteRestartingTheLog:
                return noteOnTransaction(2, "a small save", round.fixture.now());
            case SaveKind::largeSave:
                return largeRemoval(round.fixture.now(), 1500);
            default:
                return std::nullopt;
        }
    }

    // Makes the save; whether the window was told it was saved. `named`, when given, names the change.
    std::optional<bool> save(SaveKind kind, const QString& named = {}, bool plural = false) {
        if (std::optional<LedgerEdit> change = edit(kind)) {
            if (!named.isEmpty()) change->what = named;
            change->plural = plural;
            return round.edit(std::move(*change));
        }
        switch (kind) {
            case SaveKind::import:
                return round.write(WriteKind::import);
            case SaveKind::undoImport: {
                ImportModel& model = ImportModel::of(*round.runtime);
                round.runtime->setStatusMessage({});
                model.undoImport(*imported);
                if (!QTest::qWaitFor([&] { return !model.isUndoing(imported->id); }, 30000)) return std::nullopt;
                return round.runtime->statusMessage().startsWith("Removed the import of ");
            }
            default:
                break;
        }
        return std::nullopt;
    }

    // The ledger a start reads after a crash now, as the user sees it.
    std::optional<mossbridge::testing::SeenLedger> afterCrash(const QString& name) const {
        const std::optional<Ledger> read = startReads(round.afterCrash(name));
        if (!read) return std::nullopt;
        return asSeen(*read);
    }
};

const QString kUnsure = QStringLiteral("couldn't tell whether");

}  // namespace

void RuntimeFaultTests::aSaveTheDiskKeepsInTheLogIsSaidUnsureUntilALaterSave_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("quits");
    const std::pair<const char*, SaveKind> kinds[] = {{"a note", SaveKind::note},
                                                      {"a note that starts the log over", SaveKind::noteRestartingTheLog},
                                                      {"a large save", SaveKind::largeSave},
                                                      {"an import of 300 rows", SaveKind::import},
                                                      {"Undo Import", SaveKind::undoImport}};
    for (const auto& [name, kind] : kinds) {
        for (const bool quits : {false, true}) {
            QTest::addRow("%s, %s", name, quits ? "quit while the disk refuses" : "a later save goes through")
                << static_cast<int>(kind) << quits;
        }
    }
}

void RuntimeFaultTests::aSaveTheDiskKeepsInTheLogIsSaidUnsureUntilALaterSave() {
    QFETCH(int, kind);
    QFETCH(bool, quits);
    const auto save = static_cast<SaveKind>(kind);
    FaultyVFS disk;
    DataFolderDisk dataDisk({}, [&disk] { return disk.tripped(); });
    // The syncs of the log the save makes, and the ledger it leaves, when the disk takes everything.
    std::vector<std::int64_t> syncs;
    mossbridge::testing::SeenLedger saved;
    {
        SaveRound dry(dataDisk);
        QVERIFY(dry.prepare(save));
        disk.failAt(std::int64_t{1} << 40);
        dataDisk.record(true);
        QCOMPARE(dry.save(save), std::optional<bool>(true));
        dataDisk.record(false);
        disk.disarm();
        syncs = dataDisk.logSyncs();
        saved = asSeen(dry.round.runtime->ledger());
    }
    QVERIFY(!syncs.empty());
    int unsure = 0;
    for (int k = 1; k <= int(syncs.size()); ++k) {
        const std::string at = "the log's sync " + std::to_string(k) + " of " + std::to_string(syncs.size()) + ": ";
        SaveRound round(dataDisk);
        QVERIFY2(round.prepare(save), at.c_str());
        // The ledger with the change made, where which records it touches turns on the household's drawn ids.
        mossbridge::testing::SeenLedger withChange = saved;
        if (const std::optional<LedgerEdit> change = round.edit(save)) {
            Ledger made = round.round.runtime->ledger();
            change->body(made);
            withChange = asSeen(made);
        }
        dataDisk.refuseTruncations(true);
        // Counted by syncs of the log, not by operations: how many pages a save writes turns on the drawn ids.
        disk.disarm();
        dataDisk.refuseAtLogSync(k, [&disk] { disk.failAt(1, /*sticky=*/true); });
        const std::optional<bool> told = round.save(save);
        dataDisk.refuseAtLogSync(0, {});
        QVERIFY2(told.has_value(), (at + "no answer reached the window").c_str());
        const QString bar = round.round.runtime->errorMessage();
        const mossbridge::testing::SeenLedger shown = asSeen(round.round.runtime->ledger());
        const bool saidUnsure = bar.contains(kUnsure);
        const std::string said = at + "the bar says \"" + bar.toStdString() + "\"";
        unsure += saidUnsure ? 1 : 0;
        if (saidUnsure) QVERIFY2(!*told && unsavedChangeShown(bar), said.c_str());
        // Whatever a start reads is what the bar allows: the ledger shown, or, where the bar can't tell, the change made.
        const auto allowed = [&](const std::optional<mossbridge::testing::SeenLedger>& read,
                                 const mossbridge::testing::SeenLedger& now) {
            return read && (*read == now || (saidUnsure && *read == withChange));
        };
        {
            const auto crashed = round.afterCrash("crash");
            const std::string differs =
                crashed ? mossbridge::testing::seenDifferences(*crashed, shown, "crash", "shown").substr(0, 1500) +
                              (saidUnsure ? "\nversus the ledger with the change:\n" +
                                                mossbridge::testing::seenDifferences(*crashed, withChange, "crash",
                                                                                     "with the change")
                                                    .substr(0, 1500)
                                          : std::string())
                        : std::string("no start");
            QVERIFY2(allowed(crashed, shown), (said + ": a start after a crash reads another ledger:\n" + differs).c_str());
        }
        if (quits) {
            round.round.runtime.reset();
            disk.disarm();
            dataDisk.refuseTruncations(false);
            const std::optional<Ledger> started = startReads(round.round.fixture.dataFile().toStdString());
            QVERIFY2(allowed(started ? std::optional(asSeen(*started)) : std::nullopt, shown),
                     (said + ": a start after quitting reads another ledger").c_str());
            continue;
        }
        disk.disarm();
        dataDisk.refuseTruncations(false);
        // A later save goes through: the refused change is surely not in the file, and is named refused.
        QVERIFY2(round.round.edit(noteOnTransaction(1, "after the refusal", round.round.fixture.now())) == true,
                 (said + ": the next save was refused").c_str());
        const QString after = round.round.runtime->errorMessage();
        QVERIFY2(!after.contains(kUnsure), (at + "still unsure after a later save: " + after.toStdString()).c_str());
        if (!*told) QVERIFY2(after.contains("couldn't save"), (at + "the refusal is not named: " + after.toStdString()).c_str());
        QVERIFY2(round.afterCrash("crash after") == asSeen(round.round.runtime->ledger()),
                 (at + "a start after a crash reads another ledger than shown after the later save").c_str());
    }
    QVERIFY2(unsure > 0, "no refusal at a sync of the log was said unsure");
    qInfo("%d syncs of the log refused, %d said unsure", int(syncs.size()), unsure);
}

// The words of a save that may still be in the file name the change, are the ones told to the screen that asked, and
// turn into those of a refused save, the store's own words kept, once a later save tells it is not there.
void RuntimeFaultTests::anUnsureSaveIsToldInItsOwnWordsThenAsRefused_data() {
    QTest::addColumn<QString>("named");
    QTest::addColumn<bool>("plural");
    QTest::addColumn<QString>("unsureNote");
    QTest::newRow("one thing") << QString() << false << QStringLiteral(
        "Mossbridge couldn't tell whether the note was saved: the disk refused the write and then refused to take it "
        "back, so it may or may not be in the data file. Check that the disk is connected and not full or read-only, "
        "then make the change again.");
    QTest::newRow("things named in the plural") << QStringLiteral("On-Device AI's filings") << true << QStringLiteral(
        "Mossbridge couldn't tell whether On-Device AI's filings were saved: the disk refused the write and then "
        "refused to take it back, so they may or may not be in the data file. Check that the disk is connected and "
        "not full or read-only, then make the change again.");
    // The household's own names end the change's name; its number is the change's, whatever they look like.
    QTest::newRow("one thing named after a name that reads as a plural")
        << QStringLiteral("On-Device AI's suggestion for Walgreens") << false << QStringLiteral(
        "Mossbridge couldn't tell whether On-Device AI's suggestion for Walgreens was saved: the disk refused the write "
        "and then refused to take it back, so it may or may not be in the data file. Check that the disk is connected "
        "and not full or read-only, then make the change again.");
    QTest::newRow("one thing named after a name with \"and\"")
        << QStringLiteral("On-Device AI's suggestion for Barnes and Noble") << false << QStringLiteral(
        "Mossbridge couldn't tell whether On-Device AI's suggestion for Barnes and Noble was saved: the disk refused "
        "the write and then refused to take it back, so it may or may not be in the data file. Check that the disk is "
        "connected and not full or read-only, then make the change again.");
}

void RuntimeFaultTests::anUnsureSaveIsToldInItsOwnWordsThenAsRefused() {
    QFETCH(QString, named);
    QFETCH(bool, plural);
    QFETCH(QString, unsureNote);
    FaultyVFS disk;
    DataFolderDisk dataDisk({}, [&disk] { return disk.tripped(); });
    const QString refusedNote = "Mossbridge couldn't save " + (named.isEmpty() ? QStringLiteral("the note") : named) +
                                ": the disk didn't confirm that it kept what was written to the data file. Check that "
                                "the disk is connected, then try again.";
    bool seen = false;
    for (int k = 1; k <= 4 && !seen; ++k) {
        SaveRound round(dataDisk);
        QVERIFY(round.prepare(SaveKind::note));
        QStringList told;
        QObject::connect(round.round.runtime.get(), &LedgerRuntime::writeFailed,
                         [&told](const QString& sentence) { told << sentence; });
        dataDisk.refuseTruncations(true);
        disk.disarm();
        dataDisk.refuseAtLogSync(k, [&disk] { disk.failAt(1, /*sticky=*/true); });
        const std::optional<bool> saved = round.save(SaveKind::note, named, plural);
        dataDisk.refuseAtLogSync(0, {});
        disk.disarm();
        dataDisk.refuseTruncations(false);
        QVERIFY(saved.has_value());
        const QString bar = round.round.runtime->errorMessage();
        if (!bar.contains(kUnsure)) continue;
        seen = true;
        QCOMPARE(bar, unsureNote);
        QCOMPARE(told, QStringList{unsureNote});
        QCOMPARE(round.round.runtime->unsavedChangeCount(), 1);
        QCOMPARE(round.round.edit(noteOnTransaction(1, "after the refusal", round.round.fixture.now())),
                 std::optional<bool>(true));
        QCOMPARE(round.round.runtime->errorMessage(), refusedNote);
        QCOMPARE(round.round.runtime->unsavedChangeCount(), 1);
    }
    QVERIFY2(seen, "no refusal of the note was said unsure");
}

QTEST_MAIN(RuntimeFaultTests)
#include "RuntimeFaultTests.moc"
