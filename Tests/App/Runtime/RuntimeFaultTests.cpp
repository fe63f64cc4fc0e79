// Each kind of write the runtime makes, refused by the disk at each of its writes and syncs in turn (sampled where a
// write makes hundreds), once and from then on: a small save on the window, an import with its safety backup, a
// large change written away from the window, "Back Up Now" and a restore. Whatever the window was told, the data
// file holds exactly the ledger the runtime shows: as the runtime goes on and quits, and in a copy of the data
// folder taken at the moment of the answer (a crash or kill then; the log's index is left behind and rebuilt).

#include <algorithm>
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
#include "CardExport.h"
#include "FaultyVFS.h"
#include "Import/ImportModel.h"
#include "../Import/ImportTestSupport.h"
#include "Runtime/LedgerRuntime.h"
#include "Store/BackupManager.h"
#include "Store/LedgerStore.h"

using namespace mossbridge;
using mossbridge::testing::AppFixture;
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

    // Waits for an edit's outcome; nothing when none came.
    std::optional<bool> edit(LedgerEdit change) {
        std::optional<bool> saved;
        runtime->edit(std::move(change), nullptr, [&saved](bool ok) { saved = ok; });
        return QTest::qWaitFor([&saved] { return saved.has_value(); }, 30000) ? saved : std::nullopt;
    }

    bool prepare(WriteKind kind) {
        runtime = fixture.runtimeWithDemoLedger();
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
            case WriteKind::largeAway: {
                LedgerEdit change("the removal", LedgerEdit::keyedByRecords(), [now = fixture.now()](Ledger& ledger) {
                    std::vector<UUID> ids;
                    for (const auto& transaction : ledger.activeTransactions()) ids.push_back(transaction->id);
                    std::sort(ids.begin(), ids.end());
                    // The first few stay, for the notes made after it.
                    ids.erase(ids.begin(), ids.begin() + std::min<std::ptrdiff_t>(10, std::ssize(ids)));
                    ids.resize(std::min<std::size_t>(ids.size(), 1500));
                    return ledger.setVoided(true, ids, "Remove", now);
                });
                change.away = true;
                change.large = true;
                return edit(std::move(change));
            }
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

// Operations to refuse out of `count`: all of a short write, else the first and last few and some between.
std::vector<std::int64_t> refusedOperations(std::int64_t count) {
    constexpr std::int64_t kEdge = 4;
    constexpr std::int64_t kBetween = 3;
    std::vector<std::int64_t> picked;
    for (std::int64_t n = 1; n <= count; ++n) {
        if (count <= 2 * kEdge + kBetween || n <= kEdge || n > count - kEdge ||
            (n - kEdge) % std::max<std::int64_t>(1, (count - 2 * kEdge) / (kBetween + 1)) == 0) {
            picked.push_back(n);
        }
    }
    return picked;
}

}  // namespace

class RuntimeFaultTests : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { ImportModel::setAfterImport([](LedgerRuntime&) {}); }
    void cleanupTestCase() { ImportModel::setAfterImport({}); }
    void eachWriteRefusedAtEachOperationLeavesTheFileAsTheWindowWasTold_data();
    void eachWriteRefusedAtEachOperationLeavesTheFileAsTheWindowWasTold();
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
    // How many operations the write makes when the disk takes them all.
    std::int64_t count = 0;
    {
        Round round;
        QVERIFY(round.prepare(write));
        disk.failAt(std::int64_t{1} << 40);
        QCOMPARE(round.write(write), std::optional<bool>(true));
        count = disk.operations();
        disk.disarm();
    }
    QVERIFY(count > 0);
    const bool revisionTells = write == WriteKind::smallSave || write == WriteKind::largeAway ||
                               write == WriteKind::import;
    int refused = 0;
    for (const std::int64_t n : refusedOperations(count)) {
        const std::string at = "operation " + std::to_string(n) + " of " + std::to_string(count) + ": ";
        Round round;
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
}

QTEST_MAIN(RuntimeFaultTests)
#include "RuntimeFaultTests.moc"
