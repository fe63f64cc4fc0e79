// Every kind of store work the runtime does, with the disk answering a read with an I/O error at each of its reads in
// turn (sampled where the work makes hundreds), once and from then on: the C library's read and pread of a file in the
// data folder answer EIO, beneath SQLite's own file system and beneath the application's own copies alike, as a failing
// disk answers them. A small save, a large save, an import with its safety backup, Undo Import, "Back Up Now", the
// daily backup, a restore and the opening itself; a restore with the reads of the chosen backup alone refused (its
// check and its copy); and a save, "Back Up Now", a restore and the opening with the disk refusing locks instead,
// fcntl's locks answering EIO. The file is whole throughout, so whatever the window was told agrees with what a start
// then reads: a change told saved is in the file and one told refused is not, a backup told made is there, a restore
// told made put the backup in place; every sentence names the disk and the file it refused, and none calls a file
// damaged or another program's, sends the user to a backup, or shows SQLite's words, a path or a temporary name.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QDir>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include "AppTestSupport.h"
#include "LargeRemoval.h"
#include "CardExport.h"
#include "DiskCalls.h"
#include "LedgerAsSeen.h"
#include "RefusedOperations.h"
#include "RoundShare.h"
#include "TransactionsTestLedger.h"
#include "../Import/ImportTestSupport.h"
#include "Import/ImportModel.h"
#include "Runtime/DateTimeText.h"
#include "Runtime/LedgerRuntime.h"
#include "Store/BackupManager.h"
#include "Store/LedgerStore.h"

using namespace mossbridge;
using mossbridge::testing::AppFixture;
using mossbridge::testing::largeRemoval;
using mossbridge::testing::asSeen;
using mossbridge::testing::noteOnTransaction;
using mossbridge::testing::SeenLedger;
using mossbridge::testing::waitForWorker;

namespace {

namespace fs = std::filesystem;

enum class Work { smallSave, largeSave, import, undoImport, backUpNow, dailyBackup, restore, opening };

constexpr unsigned kReadsRefused = mossbridge::testing::kReads;
constexpr unsigned kLocksRefused = mossbridge::testing::kLocks;


// What is wrong with a line of the bar as the user reads it; empty when nothing is.
QString unplain(const QString& line) {
    static const QRegularExpression capitalAfterColon(QStringLiteral(": [A-Z]"));
    if (line.contains("damaged")) return "a whole file called damaged";
    if (line.contains("another program")) return "the disk's refusal called another program's";
    if (line.contains("as expected")) return "the disk's refusal called unexpected content";
    if (!line.contains("disk")) return "the disk not named";
    static const QRegularExpression aFile(
        QStringLiteral("data file|the backup of |an older backup|the new backup|backups folder"));
    if (!aFile.match(line).hasMatch()) return "no file named";
    if (line.contains("Restore a backup") || line.contains("Restore another backup")) return "a restore advised";
    // A line of a restore names the backup by its date and time, as the backups list shows it; only an opening that
    // carries a cut-short restore through, knowing no date, may say "the backup it was restoring".
    static const QRegularExpression undatedBackup(
        QStringLiteral("\\bthe backup\\b(?! of [A-Z][a-z]{2} \\d{1,2}, \\d{4} at \\d{1,2}:\\d\\d [AP]M| it was restoring)"));
    static const QRegularExpression temporaryName(QStringLiteral("\\.tmp|\\.restoring|restoring-copy|in-progress"));
    if (line.contains("restor", Qt::CaseInsensitive) && undatedBackup.match(line).hasMatch())
        return "a restore's backup not named by its date";
    if (line.contains('/') && !line.contains("I/O")) return "a path";
    if (temporaryName.match(line).hasMatch()) return "a temporary name";
    for (const char* words : {"unknown error", "locking protocol", "I/O error", "disk image", "readonly database",
                              "Input/output", "unable to open", "database is locked"}) {
        if (line.contains(QLatin1String(words))) return QStringLiteral("SQLite's or the system's words");
    }
    if (capitalAfterColon.match(line).hasMatch()) return "a capital after a colon";
    return {};
}

// The ledger a start reads from the data folder; nothing when it does not open.
std::optional<SeenLedger> startReads(const AppFixture& fixture) {
    try {
        LedgerStore opened(fixture.dataFile().toStdString(), fixture.now());
        return asSeen(opened.load());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// One household on a real data file, ready for one kind of work before the disk starts refusing reads. A save is
// asked for behind a restore, as the user may ask for one while it runs: the file just put in place is read afresh by
// the save and by its full check, and the disk starts refusing reads the moment the restore is handed over.
struct Round {
    // Arms the disk; called when the work begins (for a save behind a restore, when the restore is handed over).
    std::function<void()> arm;
    // The revision once the work began (for a save behind a restore, the restored ledger's).
    int revision = 0;
    AppFixture fixture;
    std::unique_ptr<LedgerRuntime> runtime;
    std::optional<BackupManager::Info> backup;
    SeenLedger backedUp;
    std::optional<ImportBatch> imported;

    // The chosen backup as the backups list shows it.
    QString backupNamed() const {
        return backup ? "the backup of " + DateTimeText::dateAndTime(backup->date, runtime->timeZoneID()) : QString();
    }

    std::optional<bool> edit(LedgerEdit change) {
        std::optional<bool> saved;
        runtime->edit(std::move(change), nullptr, [&saved](bool ok) { saved = ok; });
        return QTest::qWaitFor([&saved] { return saved.has_value(); }, 30000) ? saved : std::nullopt;
    }

    bool addCardFile() {
        const QString path = fixture.folder() + "/inbox/Card.csv";
        mossbridge::testing::writeText(path, mossbridge::testing::cardRows(120));
        ImportModel& model = ImportModel::of(*runtime);
        model.add({path});
        if (!mossbridge::testing::waitIdle(model) || model.files().empty()) return false;
        model.setChoice(ImportFile::AccountChoice::existing(mossbridge::testing::firstCheckingAccount(runtime->ledger())),
                        model.files().back().id);
        return mossbridge::testing::waitIdle(model) && model.totalToImport() > 0;
    }

    std::optional<bool> commitImport() {
        ImportModel& model = ImportModel::of(*runtime);
        QSignalSpy finished(&model, &ImportModel::commitFinished);
        model.commit({});
        if (!finished.wait(30000)) return std::nullopt;
        return finished.front().front().toBool();
    }

    bool prepare(Work work) {
        const bool large = work == Work::largeSave || work == Work::import || work == Work::undoImport;
        runtime = large ? fixture.runtimeWithDemoLedger() : fixture.runtimeWith(mossbridge::testing::TestHousehold::make());
        if (!waitForWorker(*runtime)) return false;
        switch (work) {
            case Work::smallSave:
            case Work::largeSave:
                runtime->backUpNow();
                if (!waitForWorker(*runtime)) return false;
                for (const auto& info : BackupManager(fixture.backupsFolder().toStdString(), 30).list()) {
                    if (info.reason == "manual") backup = info;
                }
                return backup.has_value();
            case Work::import:
                return addCardFile();
            case Work::undoImport:
                if (!addCardFile() || commitImport() != true) return false;
                for (const ImportBatch& batch : runtime->ledger().batches) imported = batch;
                return imported.has_value();
            case Work::restore:
                runtime->backUpNow();
                if (!waitForWorker(*runtime)) return false;
                for (const auto& info : BackupManager(fixture.backupsFolder().toStdString(), 30).list()) {
                    if (info.reason == "manual") backup = info;
                }
                backedUp = asSeen(runtime->ledger());
                return backup && edit(noteOnTransaction(0, "after the backup", fixture.now())) == true;
            case Work::dailyBackup:
            case Work::opening:
                // Opened again below; the daily backup falls due when no backup is left.
                runtime.reset();
                return work == Work::opening || QDir(fixture.backupsFolder()).removeRecursively();
            default:
                return true;
        }
    }

    // Does the work; whether the window was told it was done.
    std::optional<bool> run(Work work) {
        if (runtime) runtime->setStatusMessage({});
        if (work == Work::smallSave || work == Work::largeSave) {
            const QMetaObject::Connection handedOver =
                QObject::connect(runtime.get(), &LedgerRuntime::statusMessageChanged, [this](const QString& text) {
                    if (!text.startsWith("Restored the backup from ")) return;
                    // Said just before the restored ledger is taken, which raises the revision once.
                    revision = runtime->revision() + 1;
                    arm();
                });
            runtime->restore(*backup);
            std::optional<bool> saved = edit(work == Work::smallSave ? noteOnTransaction(1, "a small save", fixture.now())
                                                                     : largeRemoval(fixture.now(), 600));
            QObject::disconnect(handedOver);
            return saved;
        }
        if (runtime) revision = runtime->revision();
        arm();
        switch (work) {
            case Work::smallSave:
            case Work::largeSave:
                break;
            case Work::import:
                return commitImport();
            case Work::undoImport: {
                ImportModel& model = ImportModel::of(*runtime);
                model.undoImport(*imported);
                if (!QTest::qWaitFor([&] { return !model.isUndoing(imported->id); }, 30000)) return std::nullopt;
                return runtime->statusMessage().startsWith("Removed the import of ");
            }
            case Work::backUpNow:
                runtime->backUpNow();
                if (!waitForWorker(*runtime)) return std::nullopt;
                return runtime->statusMessage().startsWith("Backed up to ");
            case Work::restore:
                runtime->restore(*backup);
                if (!waitForWorker(*runtime)) return std::nullopt;
                return runtime->statusMessage().startsWith("Restored the backup from ");
            case Work::dailyBackup:
            case Work::opening:
                runtime = fixture.runtime();
                if (!waitForWorker(*runtime)) return std::nullopt;
                return work == Work::opening ? runtime->store() != nullptr
                                             : mossbridge::testing::backupCount(fixture.backupsFolder(), "daily") > 0;
        }
        return std::nullopt;
    }
};

std::string canonicalPath(const std::filesystem::path& path) {
    std::error_code error;
    return fs::weakly_canonical(path, error).string();
}

// The disk under the data folder: reads and locks are refused where a disk refuses them, by the C library's calls
// (read and pread; fcntl's locks), beneath SQLite's own file system and the application's own copies alike. A disk
// that refuses every lock from one on spares the log index's: SQLite takes any refusal of those for another
// connection's lock and waits it out for seconds at every read, which would be all the row measured. Each lock of the
// index is refused alone in the rows of one lock refused, and from the first on in DiskCallRefusalTests.
class Disk {
public:
    Disk(unsigned refusing, bool sticky) : refusing_(refusing), spareLogIndex_(refusing == kLocksRefused && sticky) {}
    // Counts the operations on the data folder's files (or on `only` alone), and refuses the `n`th and, while `sticky`,
    // every one after it; n = 0 counts alone.
    void arm(const Round& round, const std::filesystem::path& only, std::int64_t n, bool sticky) {
        const std::string file = only.empty() ? std::string() : canonicalPath(only);
        const std::string folder = canonicalPath(round.fixture.dataFolder().toStdString()) + "/";
        calls_.refuse(refusing_ == kLocksRefused ? mossbridge::testing::DiskCalls::kLocks
                                                 : mossbridge::testing::DiskCalls::kReads,
                      [file, folder, spare = spareLogIndex_](std::string_view path) {
                          if (spare && path.ends_with("-shm")) return false;
                          return file.empty() ? path.starts_with(folder) : path == file;
                      },
                      n, sticky);
    }
    void disarm() { calls_.stop(); }
    std::int64_t operations() const { return calls_.counted(); }

private:
    unsigned refusing_;
    bool spareLogIndex_;
    mossbridge::testing::DiskCalls calls_;
};

// Operations to refuse out of `count`: all of a short piece of work, else the first and last few and some between.
std::vector<std::int64_t> sampled(std::int64_t count) {
    return mossbridge::testing::sampledOperations(count, 3, 4);
}

}  // namespace

class ReadRefusalSweepTests : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { ImportModel::setAfterImport([](LedgerRuntime&) {}); }
    void cleanupTestCase() { ImportModel::setAfterImport({}); }
    void init() { MOSSBRIDGE_TAKE_ROUND_OR_SKIP(); }
    void eachReadRefusedLeavesSentencesThatAgreeWithTheFile_data();
    void eachReadRefusedLeavesSentencesThatAgreeWithTheFile();
};

void ReadRefusalSweepTests::eachReadRefusedLeavesSentencesThatAgreeWithTheFile_data() {
    QTest::addColumn<int>("work");
    QTest::addColumn<bool>("sticky");
    QTest::addColumn<unsigned>("refusing");
    // Only the reads of the backup chosen for a restore are refused.
    QTest::addColumn<bool>("onlyTheBackup");
    const std::pair<const char*, Work> works[] = {
        {"a small save", Work::smallSave},   {"a large save", Work::largeSave},
        {"an import", Work::import},         {"Undo Import", Work::undoImport},
        {"Back Up Now", Work::backUpNow},    {"the daily backup", Work::dailyBackup},
        {"a restore", Work::restore},        {"the opening", Work::opening}};
    for (const auto& [name, work] : works) {
        for (const bool sticky : {false, true}) {
            QTest::addRow("%s, %s", name, sticky ? "every read refused from then on" : "one read refused")
                << static_cast<int>(work) << sticky << kReadsRefused << false;
        }
    }
    for (const bool sticky : {false, true}) {
        QTest::addRow("a restore, %s", sticky ? "every read of the chosen backup refused from then on"
                                              : "one read of the chosen backup refused")
            << static_cast<int>(Work::restore) << sticky << kReadsRefused << true;
        QTest::addRow("a restore, %s", sticky ? "every lock of the chosen backup refused from then on"
                                              : "one lock of the chosen backup refused")
            << static_cast<int>(Work::restore) << sticky << kLocksRefused << true;
    }
    const std::pair<const char*, Work> locking[] = {{"a small save", Work::smallSave},
                                                    {"Back Up Now", Work::backUpNow},
                                                    {"a restore", Work::restore},
                                                    {"the opening", Work::opening}};
    for (const auto& [name, work] : locking) {
        for (const bool sticky : {false, true}) {
            QTest::addRow("%s, %s", name, sticky ? "every lock refused from then on" : "one lock refused")
                << static_cast<int>(work) << sticky << kLocksRefused << false;
        }
    }
}

void ReadRefusalSweepTests::eachReadRefusedLeavesSentencesThatAgreeWithTheFile() {
    QFETCH(int, work);
    QFETCH(bool, sticky);
    QFETCH(unsigned, refusing);
    QFETCH(bool, onlyTheBackup);
    const auto kind = static_cast<Work>(work);
    Disk disk(refusing, sticky);
    // Counts the chosen backup's operations alone, or every file's.
    const auto only = [onlyTheBackup](const Round& round) {
        return onlyTheBackup && round.backup ? round.backup->url : std::filesystem::path();
    };
    // How many operations the work makes when the disk takes them all.
    std::int64_t count = 0;
    {
        Round dry;
        QVERIFY(dry.prepare(kind));
        dry.arm = [&disk, &dry, &only] { disk.arm(dry, only(dry), 0, false); };
        QCOMPARE(dry.run(kind), std::optional<bool>(true));
        count = disk.operations();
        disk.disarm();
    }
    QVERIFY(count > 0);
    std::map<std::string, int> outcomes;
    for (const std::int64_t n : sampled(count)) {
        const std::string at = "operation " + std::to_string(n) + " of " + std::to_string(count) + ": ";
        Round round;
        QVERIFY2(round.prepare(kind), at.c_str());
        const int manual = mossbridge::testing::backupCount(round.fixture.backupsFolder(), "manual");
        round.arm = [&disk, &round, &only, n, sticky] { disk.arm(round, only(round), n, sticky); };
        const std::optional<bool> told = round.run(kind);
        disk.disarm();
        QVERIFY2(told.has_value(), (at + "no answer reached the window").c_str());
        QVERIFY2(round.runtime && waitForWorker(*round.runtime), at.c_str());
        const QString bar = round.runtime->errorMessage();
        const std::string said = at + (*told ? "told done" : "told not done") + ", the bar says \"" +
                                 bar.toStdString() + "\"";
        for (const QString& line : bar.split('\n', Qt::SkipEmptyParts)) {
            const QString wrong = unplain(line);
            QVERIFY2(wrong.isEmpty(), (said + ": " + wrong.toStdString()).c_str());
            // A read refused is told as a read, with what to check for one: no write, no room or write access.
            if (refusing == kReadsRefused) {
                QVERIFY2(!line.contains("write to") && !line.contains("full or read-only"),
                         (said + ": a refused read told as a refused write").c_str());
            }
        }
        if (!*told && kind != Work::opening) QVERIFY2(!bar.isEmpty(), (said + ": a refusal is not said").c_str());
        const SeenLedger shown = asSeen(round.runtime->ledger());
        switch (kind) {
            case Work::smallSave:
            case Work::largeSave:
            case Work::import:
                QVERIFY2((round.runtime->revision() > round.revision) == *told,
                         (said + ": the revision says otherwise").c_str());
                break;
            case Work::backUpNow:
                QVERIFY2(mossbridge::testing::backupCount(round.fixture.backupsFolder(), "manual") ==
                             manual + (*told ? 1 : 0),
                         (said + ": the backups say otherwise").c_str());
                break;
            case Work::dailyBackup:
                // Not made: said so, or the file was not checked, or did not open, and that is said.
                QVERIFY2(*told == !(bar.contains("daily backup") || bar.contains("couldn't check its data file") ||
                                    !round.runtime->store()),
                         (said + ": the bar says otherwise").c_str());
                break;
            case Work::restore:
                // The chosen backup is read before the restore is decided: a refused read or lock of it leaves the data
                // and the backup as they were, and the bar names that backup and what the disk refused of it.
                if (onlyTheBackup) {
                    QVERIFY2(!*told && bar.contains("Mossbridge couldn't restore " + round.backupNamed() +
                                                    ", and your data is as it was, as is that backup"),
                             (said + ": the bar doesn't say the data and the backup are as they were").c_str());
                    const QString refused = "the disk refused to let it ";
                    QVERIFY2(refusing == kLocksRefused
                                 ? bar.contains(refused + "lock " + round.backupNamed() + ".")
                                 : bar.contains(refused + "read " + round.backupNamed() + ".") ||
                                       bar.contains(refused + "put " + round.backupNamed() + " in place."),
                             (said + ": the bar doesn't name the backup the disk refused").c_str());
                    QVERIFY2(LedgerStore::verify(round.backup->url), (said + ": the backup was touched").c_str());
                }
                // Restored and nothing of it readable: the window shows no ledger, and says so.
                QVERIFY2((shown == round.backedUp) == *told ||
                             (*told && bar.contains("nothing can be shown") &&
                              round.runtime->ledger().transactions.empty()),
                         (said + ": the window says otherwise").c_str());
                break;
            case Work::opening:
                QVERIFY2(*told || bar.contains("couldn't open its data file"),
                         (said + ": the bar says otherwise than the opening").c_str());
                break;
            default:
                break;
        }
        // What a start reads, once the disk reads again and the runtime is gone, is the ledger the window showed
        // (the window shows none of a file it could not open).
        const bool windowShowsFile =
            round.runtime->store() || (kind == Work::restore && *told && !bar.contains("nothing can be shown"));
        round.runtime.reset();
        const std::optional<SeenLedger> started = startReads(round.fixture);
        QVERIFY2(started.has_value(), (said + ": a start does not open the file").c_str());
        if (windowShowsFile) {
            QVERIFY2(*started == shown, (said + ": a start reads another ledger than the window showed:\n" +
                                         mossbridge::testing::seenDifferences(*started, shown, "file", "shown")
                                             .substr(0, 1500))
                                            .c_str());
        }
        ++outcomes[(*told ? "done" : "not done") + (bar.isEmpty() ? std::string() : ": " + bar.left(70).toStdString())];
    }
    for (const auto& [outcome, times] : outcomes) qInfo("%4d x %s", times, outcome.c_str());
}

QTEST_MAIN(ReadRefusalSweepTests)
#include "ReadRefusalSweepTests.moc"
