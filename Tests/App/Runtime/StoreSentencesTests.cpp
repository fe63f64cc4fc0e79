// What the bar says of the data file and its backups, case by case: each line stays beside a change's refusal until
// what it tells is over or it is dismissed on its own (taking exactly the failures it showed); a disk that refuses is
// told as the disk's refusal, never as damage; a file the disk lets open only for reading at start is opened for
// writing again before the next change, and said so while it can't be; and a sentence names files as the user knows
// them, never by a path of the machine or a temporary name.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include "AppTestSupport.h"
#include "FaultyVFS.h"
#include "LedgerAsSeen.h"
#include "OtherProgramLock.h"
#include "RefusedLock.h"
#include "RefusedOpen.h"
#include "RefusedOperations.h"
#include "Runtime/DateTimeText.h"
#include "Runtime/LedgerRuntime.h"
#include "Store/BackupManager.h"
#include "Store/LedgerStore.h"
#include "StoreTestSupport.h"

using namespace mossbridge;
using mossbridge::testing::AppFixture;
using mossbridge::testing::FaultyVFS;
using mossbridge::testing::noteOnTransaction;
using mossbridge::testing::waitForWorker;

namespace {

namespace fs = std::filesystem;

BackupManager::Info newest(const AppFixture& fixture, const std::string& reason) {
    for (const BackupManager::Info& info : BackupManager(fixture.backupsFolder().toStdString(), 30).list()) {
        if (info.reason == reason) return info;
    }
    return {};
}

// Waits for an edit's outcome; nothing when none came.
std::optional<bool> editAndWait(LedgerRuntime& runtime, LedgerEdit change) {
    std::optional<bool> saved;
    runtime.edit(std::move(change), nullptr, [&saved](bool ok) { saved = ok; });
    return QTest::qWaitFor([&saved] { return saved.has_value(); }, 30000) ? saved : std::nullopt;
}

// What is wrong with a line of the bar as the user reads it; empty when nothing is.
QString unplain(const QString& line) {
    static const QRegularExpression capitalAfterColon(QStringLiteral(": [A-Z]"));
    // A line of a restore names the backup by its date and time, as the backups list shows it, for it outlasts the
    // status strip's confirmation; only an opening that carries a cut-short restore through, knowing no date, may say
    // "the backup it was restoring".
    static const QRegularExpression undatedBackup(
        QStringLiteral("\\bthe backup\\b(?! of [A-Z][a-z]{2} \\d{1,2}, \\d{4} at \\d{1,2}:\\d\\d [AP]M| it was restoring)"));
    static const QRegularExpression temporaryName(QStringLiteral("\\.tmp|\\.restoring|restoring-copy|in-progress"));
    if (line.contains("restor", Qt::CaseInsensitive) && undatedBackup.match(line).hasMatch())
        return "a restore's backup not named by its date";
    if (line.contains('/') && !line.contains("I/O")) return "a path";
    if (temporaryName.match(line).hasMatch()) return "a temporary name";
    for (const char* words : {"unknown error", "locking protocol", "I/O error", "disk image", "readonly database",
                              "Input/output", "unable to open", "database is locked", "No locks available"}) {
        if (line.contains(QLatin1String(words))) return QStringLiteral("SQLite's or the system's words");
    }
    if (capitalAfterColon.match(line).hasMatch()) return "a capital after a colon";
    return {};
}

// The data folder as a crash leaves it while the runtime writes: the data file with its log and the log's index.
void leaveLikeACrash(const AppFixture& fixture) {
    const fs::path folder = fixture.dataFolder().toStdString();
    const fs::path kept = (fixture.folder() + "/crash").toStdString();
    {
        auto runtime = fixture.runtimeWithDemoLedger();
        QVERIFY(waitForWorker(*runtime));
        QCOMPARE(editAndWait(*runtime, noteOnTransaction(0, "before the crash", fixture.now())),
                 std::optional<bool>(true));
        // A backup of the moment: no daily backup falls due at the start that follows.
        runtime->backUpNow();
        QVERIFY(waitForWorker(*runtime));
        // Dated by the fixture's clock, which the listing reads the backups' dates against.
        for (const auto& entry : fs::directory_iterator(fixture.backupsFolder().toStdString())) {
            const std::chrono::sys_seconds made{
                std::chrono::seconds(static_cast<std::int64_t>(fixture.now().unixSeconds()) - 60)};
            std::error_code error;
            fs::last_write_time(entry.path(), std::chrono::file_clock::from_sys(made), error);
        }
        fs::create_directories(kept);
        for (const char* name : {"Mossbridge.sqlite", "Mossbridge.sqlite-wal", "Mossbridge.sqlite-shm"}) {
            QVERIFY2(fs::exists(folder / name), name);
            fs::copy_file(folder / name, kept / name, fs::copy_options::overwrite_existing);
        }
    }
    for (const char* name : {"Mossbridge.sqlite", "Mossbridge.sqlite-wal", "Mossbridge.sqlite-shm"}) {
        fs::copy_file(kept / name, folder / name, fs::copy_options::overwrite_existing);
    }
}

enum class Line { restoreRefused, dailyBackup, backUpNow };

enum class LockHolder { diskRefusesIndex, diskRefusesFile, diskGone, anotherProgram, anotherProgramOnBackup };

// The work a lock not had stops.
enum class Locked { save, backUpNow, restore };

}  // namespace

class StoreSentencesTests : public QObject {
    Q_OBJECT

private slots:
    void aLineOfTheFileStaysBesideARefusedChange_data();
    void aLineOfTheFileStaysBesideARefusedChange();
    void aReadTheDiskRefusesIsNeverDamage_data();
    void aReadTheDiskRefusesIsNeverDamage();
    void aLogOrIndexOpenedOnlyForReadingAtStartIsOpenedForWritingAgain_data();
    void aLogOrIndexOpenedOnlyForReadingAtStartIsOpenedForWritingAgain();
    void sentencesNameFilesAsTheUserKnowsThem_data();
    void sentencesNameFilesAsTheUserKnowsThem();
    void aLockNotHadIsTheDisksUnlessAnotherProgramHoldsIt_data();
    void aLockNotHadIsTheDisksUnlessAnotherProgramHoldsIt();
    void aDismissedLineTakesExactlyTheFailuresItShowed();
};

void StoreSentencesTests::aLineOfTheFileStaysBesideARefusedChange_data() {
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("opening");
    QTest::newRow("a restore not made") << int(Line::restoreRefused) << "Mossbridge couldn't restore the backup of ";
    QTest::newRow("the daily backup refused") << int(Line::dailyBackup)
                                              << "Mossbridge couldn't make its daily backup: ";
    QTest::newRow("Back Up Now refused") << int(Line::backUpNow) << "Mossbridge couldn't make the backup: ";
}

void StoreSentencesTests::aLineOfTheFileStaysBesideARefusedChange() {
    QFETCH(int, line);
    QFETCH(QString, opening);
    AppFixture fixture;
    { QVERIFY(waitForWorker(*fixture.runtimeWithDemoLedger())); }
    FaultyVFS disk;
    std::unique_ptr<LedgerRuntime> runtime;
    switch (static_cast<Line>(line)) {
        case Line::restoreRefused: {
            runtime = fixture.runtime();
            QVERIFY(waitForWorker(*runtime));
            QDir().mkpath(fixture.backupsFolder());
            const QString damaged = fixture.backupsFolder() + "/Mossbridge-2026-03-01-000000-manual.sqlite";
            mossbridge::testing::writeFile(damaged.toStdString(), "this is not a database");
            runtime->restore(newest(fixture, "manual"));
            break;
        }
        case Line::dailyBackup:
            QVERIFY(QDir(fixture.backupsFolder()).removeRecursively());
            disk.failAt(1, /*sticky=*/true);
            runtime = fixture.runtime();
            break;
        case Line::backUpNow:
            runtime = fixture.runtime();
            QVERIFY(waitForWorker(*runtime));
            disk.failAt(1, /*sticky=*/true);
            runtime->backUpNow();
            break;
    }
    QVERIFY(waitForWorker(*runtime));
    disk.disarm();
    const QString said = runtime->errorMessage();
    QVERIFY2(said.startsWith(opening), qPrintable(said));
    QVERIFY2(unplain(said).isEmpty(), qPrintable(unplain(said) + ": " + said));

    // A change the disk refuses: its sentence joins the line, which stays.
    disk.failAt(1, /*sticky=*/true);
    QCOMPARE(editAndWait(*runtime, noteOnTransaction(1, "refused", fixture.now())), std::optional<bool>(false));
    disk.disarm();
    const QString bar = runtime->errorMessage();
    QVERIFY2(bar.contains("couldn't save the note"), qPrintable(bar));
    QVERIFY2(bar.contains(said), qPrintable(bar));
    // And a change saved leaves both: the refused note is still not in the file.
    QCOMPARE(editAndWait(*runtime, noteOnTransaction(2, "saved", fixture.now())), std::optional<bool>(true));
    QVERIFY2(runtime->errorMessage().contains(said), qPrintable(runtime->errorMessage()));

    // Each line is dismissed on its own: the change's takes the change away (quitting no longer asks about it) and
    // leaves the file's; then the file's goes too.
    QCOMPARE(runtime->unsavedChangeCount(), 1);
    const auto lineWith = [&runtime](const QString& words) -> std::optional<LedgerRuntime::ErrorLine> {
        for (const LedgerRuntime::ErrorLine& shownLine : runtime->errorLines()) {
            if (shownLine.text.contains(words)) return shownLine;
        }
        return std::nullopt;
    };
    const auto changeLine = lineWith("couldn't save the note");
    QVERIFY(changeLine);
    runtime->dismissErrorLine(*changeLine);
    QCOMPARE(runtime->unsavedChangeCount(), 0);
    QVERIFY2(!runtime->errorMessage().contains("couldn't save the note"), qPrintable(runtime->errorMessage()));
    QVERIFY2(runtime->errorMessage().contains(said), qPrintable(runtime->errorMessage()));
    const auto fileLine = lineWith(said);
    QVERIFY(fileLine);
    runtime->dismissErrorLine(*fileLine);
    QVERIFY2(!runtime->errorMessage().contains(said), qPrintable(runtime->errorMessage()));
}

void StoreSentencesTests::aDismissedLineTakesExactlyTheFailuresItShowed() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    QVERIFY(waitForWorker(*runtime));
    QSignalSpy told(runtime.get(), &LedgerRuntime::errorLinesChanged);
    // Two failures that read alike share a line; a third reads otherwise.
    runtime->showNotice("first", "The same sentence.");
    runtime->showNotice("second", "The same sentence.");
    runtime->showNotice("other", "Another sentence.");
    QCOMPARE(runtime->errorLines().size(), std::size_t(2));
    QCOMPARE(runtime->errorLines().front().failures.size(), std::size_t(2));
    const LedgerRuntime::ErrorLine shown = runtime->errorLines().front();
    // One of them told anew under its key, reading as before: the line reads the same but shows another failure.
    const int before = int(told.count());
    runtime->showNotice("second", "The same sentence.");
    QVERIFY(int(told.count()) > before);
    QCOMPARE(runtime->errorMessage(), QString("The same sentence.\nAnother sentence."));
    // Dismissing the line as it was shown takes the failures it showed, not the one that came since.
    runtime->dismissErrorLine(shown);
    QCOMPARE(runtime->errorMessage(), QString("Another sentence.\nThe same sentence."));
    // Dismissed again, it takes nothing more.
    runtime->dismissErrorLine(shown);
    QCOMPARE(runtime->errorLines().size(), std::size_t(2));
    const std::vector<LedgerRuntime::ErrorLine> remaining = runtime->errorLines();
    for (const LedgerRuntime::ErrorLine& line : remaining) runtime->dismissErrorLine(line);
    QVERIFY(runtime->errorMessage().isEmpty());
    QVERIFY(runtime->errorLines().empty());
}

void StoreSentencesTests::aReadTheDiskRefusesIsNeverDamage_data() {
    QTest::addColumn<bool>("import");
    QTest::newRow("a note asked for behind a restore") << false;
    QTest::newRow("an import's safety backup") << true;
}

// The disk answers every read with an I/O error from the moment the write starts (for a note asked for behind a
// restore, from the moment the restore is handed over: the file put in place is read afresh): the file is whole, and
// nothing may call it damaged or send the user to a backup.
void StoreSentencesTests::aReadTheDiskRefusesIsNeverDamage() {
    QFETCH(bool, import);
    AppFixture fixture;
    FaultyVFS disk;
    auto runtime = fixture.runtimeWithDemoLedger();
    QVERIFY(waitForWorker(*runtime));
    runtime->backUpNow();
    QVERIFY(waitForWorker(*runtime));
    const BackupManager::Info chosen = newest(fixture, "manual");
    const mossbridge::testing::SeenLedger before = mossbridge::testing::asSeen(runtime->ledger());
    mossbridge::testing::refuseOperations(mossbridge::testing::kReads | mossbridge::testing::kFileSteps);
    bool saved = false;
    if (import) {
        disk.failAt(1, /*sticky=*/true);
        saved = mossbridge::testing::backUpBeforeImport(*runtime);
    } else {
        const QMetaObject::Connection handedOver =
            QObject::connect(runtime.get(), &LedgerRuntime::statusMessageChanged, [&disk](const QString& text) {
                if (text.startsWith("Restored the backup from ")) disk.failAt(1, /*sticky=*/true);
            });
        runtime->restore(chosen);
        saved = editAndWait(*runtime, noteOnTransaction(1, "refused", fixture.now())) == true;
        QObject::disconnect(handedOver);
        QVERIFY(waitForWorker(*runtime));
    }
    QVERIFY(disk.tripped());
    disk.disarm();
    mossbridge::testing::refuseOperations(mossbridge::testing::kWritesAndSyncs);
    QVERIFY(!saved);
    const QString bar = runtime->errorMessage();
    QVERIFY2(!bar.isEmpty(), "the refusal is not said");
    QVERIFY2(!bar.contains("damaged") && !bar.contains("Restore a backup"), qPrintable(bar));
    QVERIFY2(bar.contains("disk"), qPrintable(bar));
    QVERIFY2(unplain(bar).isEmpty(), qPrintable(unplain(bar) + ": " + bar));
    // The file is as it was, and the next change goes through.
    QVERIFY(mossbridge::testing::asSeen(runtime->ledger()) == before);
    QCOMPARE(editAndWait(*runtime, noteOnTransaction(2, "saved", fixture.now())), std::optional<bool>(true));
}

void StoreSentencesTests::aLogOrIndexOpenedOnlyForReadingAtStartIsOpenedForWritingAgain_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("fromThenOn");
    for (const char* file : {"-wal", "-shm"}) {
        QTest::addRow("%s refused while the file opens", file) << QString(file) << false;
        QTest::addRow("%s refused from then on", file) << QString(file) << true;
    }
}

// The data file left with its log and the log's index (a start after a crash), and the disk refusing to open one of
// them for writing at start: SQLite opens it for reading only. The first change opens the file for writing again;
// while the disk still refuses, the bar says so plainly beside the change's refusal, until a change goes through.
void StoreSentencesTests::aLogOrIndexOpenedOnlyForReadingAtStartIsOpenedForWritingAgain() {
    QFETCH(QString, file);
    QFETCH(bool, fromThenOn);
    AppFixture fixture;
    leaveLikeACrash(fixture);
    if (QTest::currentTestFailed()) return;
    std::optional<mossbridge::testing::RefusedOpen> refused(std::in_place, file.toStdString());
    auto runtime = fixture.runtime();
    QVERIFY(waitForWorker(*runtime));
    QVERIFY2(refused->refused() > 0, "no opening was refused");
    QVERIFY(runtime->store());
    if (!fromThenOn) refused->stop();
    const QString kReadOnly = "can read its data file but the disk won't let it write to it";

    const std::optional<bool> first = editAndWait(*runtime, noteOnTransaction(1, "the first change", fixture.now()));
    QVERIFY(first.has_value());
    QCOMPARE(*first, !fromThenOn);
    const QString bar = runtime->errorMessage();
    if (!fromThenOn) {
        QVERIFY2(bar.isEmpty(), qPrintable(bar));
    } else {
        QVERIFY2(bar.contains(kReadOnly), qPrintable(bar));
        QVERIFY2(bar.contains("couldn't save the note"), qPrintable(bar));
        for (const QString& line : bar.split('\n')) QVERIFY2(unplain(line).isEmpty(), qPrintable(line));
        // Said again beside the next refusal.
        QCOMPARE(editAndWait(*runtime, noteOnTransaction(2, "the second change", fixture.now())),
                 std::optional<bool>(false));
        QVERIFY2(runtime->errorMessage().contains(kReadOnly), qPrintable(runtime->errorMessage()));
        refused->stop();
        QCOMPARE(editAndWait(*runtime, noteOnTransaction(3, "once the disk takes writes", fixture.now())),
                 std::optional<bool>(true));
        QVERIFY2(!runtime->errorMessage().contains(kReadOnly), qPrintable(runtime->errorMessage()));
    }
    refused.reset();
    // What the window shows is what the file holds.
    const Ledger shown = runtime->ledger();
    runtime.reset();
    auto again = fixture.runtime();
    QVERIFY(waitForWorker(*again));
    QVERIFY(mossbridge::testing::asSeen(again->ledger()) == mossbridge::testing::asSeen(shown));
}

void StoreSentencesTests::sentencesNameFilesAsTheUserKnowsThem_data() {
    QTest::addColumn<unsigned>("refusing");
    QTest::addColumn<bool>("restore");
    // The one file whose steps the disk refuses, beside the data file ("chosen": the backup the restore was asked of);
    // empty for every file. And what a line must say of it.
    QTest::addColumn<QString>("only");
    QTest::addColumn<QString>("saying");
    const unsigned reads = mossbridge::testing::kReads | mossbridge::testing::kFileSteps;
    const unsigned writes = mossbridge::testing::kWrites | mossbridge::testing::kFileSteps;
    const unsigned renames = mossbridge::testing::kRenames | mossbridge::testing::kFileSteps;
    const unsigned locks = mossbridge::testing::kLocks;
    QTest::newRow("Back Up Now refused at its rename") << renames << false << QString() << QString();
    QTest::newRow("a restore refused at its first write") << writes << true << QString() << QString();
    QTest::newRow("a restore refused at its first read") << reads << true << QString() << QString();
    QTest::newRow("a restore refused reading the backup")
        << reads << true << QString("chosen") << QString("the disk refused to let it read %1.");
    QTest::newRow("a restore refused writing its copy of the backup")
        << writes << true << QString(".restoring-copy") << QString("the disk refused to let it put %1 in place.");
    QTest::newRow("a restore refused putting its copy of the backup in place")
        << renames << true << QString(".restoring") << QString("the disk refused to let it put %1 in place.");
    // The check of the chosen backup reads it under a lock: a lock refused is the disk's, and not a read.
    QTest::newRow("a restore refused locking the backup for its check")
        << locks << true << QString("chosen")
        << QString("the disk refused to let it lock %1. Check that the disk is connected, then try again.");
}

void StoreSentencesTests::sentencesNameFilesAsTheUserKnowsThem() {
    QFETCH(unsigned, refusing);
    QFETCH(bool, restore);
    QFETCH(QString, only);
    QFETCH(QString, saying);
    AppFixture fixture;
    FaultyVFS disk;
    auto runtime = fixture.runtimeWithDemoLedger();
    QVERIFY(waitForWorker(*runtime));
    runtime->backUpNow();
    QVERIFY(waitForWorker(*runtime));
    const BackupManager::Info chosen = newest(fixture, "manual");
    const mossbridge::testing::SeenLedger before = mossbridge::testing::asSeen(runtime->ledger());
    // The backup as the backups list shows it.
    const QString named = "the backup of " + DateTimeText::dateAndTime(chosen.date, runtime->timeZoneID());
    if (only == "chosen") {
        disk.onlyOn(chosen.url);
    } else if (!only.isEmpty()) {
        disk.onlyOn((fixture.dataFile() + only).toStdString());
    }
    mossbridge::testing::refuseOperations(refusing);
    disk.failAt(1);
    if (restore) {
        runtime->restore(chosen);
    } else {
        runtime->backUpNow();
    }
    QVERIFY(waitForWorker(*runtime));
    QVERIFY(disk.tripped());
    disk.disarm();
    disk.onlyOn({});
    const QString bar = runtime->errorMessage();
    QVERIFY2(!bar.isEmpty(), "the refusal is not said");
    for (const QString& line : bar.split('\n')) {
        QVERIFY2(unplain(line).isEmpty(), qPrintable(unplain(line) + ": " + line));
        QVERIFY2(!line.contains("damaged"), qPrintable(line));
        QVERIFY2(line.contains(" then ") || line.contains("Check"), qPrintable("nothing to do: " + line));
        QVERIFY2(!line.contains("backup file"), qPrintable(line));
        QVERIFY2(!line.contains("the copy of the backup"), qPrintable(line));
    }
    if (!saying.isEmpty()) {
        QVERIFY2(bar.contains(saying.arg(named)), qPrintable(bar));
        // Refused before the backup was put in place: the data is as it was, and the backup as it was made.
        QVERIFY2(bar.contains("Mossbridge couldn't restore " + named + ", and your data is as it was, as is that backup"),
                 qPrintable(bar));
        QVERIFY(mossbridge::testing::asSeen(runtime->ledger()) == before);
        QVERIFY(LedgerStore::verify(chosen.url));
    }
}

void StoreSentencesTests::aLockNotHadIsTheDisksUnlessAnotherProgramHoldsIt_data() {
    QTest::addColumn<int>("who");
    QTest::addColumn<int>("work");
    QTest::addColumn<QString>("saying");
    const QString disk = QStringLiteral("the disk wouldn't let it lock the data file. Check that the disk is connected");
    QTest::newRow("a save, the log index's write lock refused by the disk (the system answers busy)")
        << int(LockHolder::diskRefusesIndex) << int(Locked::save) << disk;
    QTest::newRow("a save, the log index's write lock held by another program")
        << int(LockHolder::anotherProgram) << int(Locked::save)
        << QString("another program is using the data file. Close it, then try again.");
    // The copy being made is the file locked anew: the data file stays locked for reading while it is open.
    QTest::newRow("Back Up Now, the new backup's lock refused by the disk (the system answers busy)")
        << int(LockHolder::diskRefusesFile) << int(Locked::backUpNow)
        << QString("the disk wouldn't let it lock the new backup. Your data is saved and isn't affected. Check that "
                   "the disk is connected");
    QTest::newRow("Back Up Now, the new backup's lock refused by a disk gone")
        << int(LockHolder::diskGone) << int(Locked::backUpNow)
        << QString("the disk refused to let it lock the new backup. Your data is saved and isn't affected. Check "
                   "that the disk is connected");
    // A program of its own holding the chosen backup as SQLite holds a file it writes (its pending byte), so that no
    // lock to read it is to be had; %1 stands for the backup as the backups list shows it.
    QTest::newRow("a restore, the chosen backup locked by another program")
        << int(LockHolder::anotherProgramOnBackup) << int(Locked::restore)
        << QString("Mossbridge couldn't restore %1, and your data is as it was, as is that backup: another program is "
                   "using %1. Close it, then try again.");
}

// A lock SQLite could not take is told by who kept it: another program only when another program holds a lock on the
// data file (a process of its own here, holding the log index's write lock), else the disk, whose refusal of a lock on
// the log index SQLite's own file system answers as if another held it.
void StoreSentencesTests::aLockNotHadIsTheDisksUnlessAnotherProgramHoldsIt() {
    QFETCH(int, who);
    QFETCH(int, work);
    QFETCH(QString, saying);
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    QVERIFY(waitForWorker(*runtime));
    const mossbridge::testing::SeenLedger before = mossbridge::testing::asSeen(runtime->ledger());
    std::optional<BackupManager::Info> chosen;
    if (static_cast<Locked>(work) == Locked::restore) {
        runtime->backUpNow();
        QVERIFY(waitForWorker(*runtime));
        chosen = newest(fixture, "manual");
        QVERIFY(chosen->url != fs::path());
        saying = saying.arg("the backup of " + DateTimeText::dateAndTime(chosen->date, runtime->timeZoneID()));
    }
    const int backups = mossbridge::testing::backupCount(fixture.backupsFolder());
    std::optional<bool> done;
    {
        std::optional<mossbridge::testing::RefusedLock> refused;
        std::optional<mossbridge::testing::OtherProgramLock> other;
        switch (static_cast<LockHolder>(who)) {
            case LockHolder::diskRefusesIndex:
                refused.emplace("Mossbridge.sqlite-shm", ENOLCK, 120);
                break;
            case LockHolder::diskRefusesFile:
                refused.emplace(".tmp", ENOLCK, -1, /*exclusive=*/false);
                break;
            case LockHolder::diskGone:
                refused.emplace(".tmp", EIO, -1, /*exclusive=*/false);
                break;
            case LockHolder::anotherProgram:
                other.emplace((fixture.dataFile() + "-shm").toStdString(), 120, 1);
                QVERIFY2(other->holds(), "the other program took no lock");
                break;
            case LockHolder::anotherProgramOnBackup:
                other.emplace(chosen->url.string(), 0x40000000L, 1);
                QVERIFY2(other->holds(), "the other program took no lock");
                break;
        }
        switch (static_cast<Locked>(work)) {
            case Locked::save:
                done = editAndWait(*runtime, noteOnTransaction(1, "refused", fixture.now()));
                break;
            case Locked::backUpNow:
                runtime->backUpNow();
                QVERIFY(waitForWorker(*runtime));
                done = mossbridge::testing::backupCount(fixture.backupsFolder()) > backups;
                break;
            case Locked::restore:
                runtime->restore(*chosen);
                QVERIFY(waitForWorker(*runtime));
                done = runtime->statusMessage().startsWith("Restored the backup from ");
                break;
        }
        if (refused) QVERIFY2(refused->refused() > 0, "no lock was refused");
    }
    QCOMPARE(done, std::optional<bool>(false));
    const QString bar = runtime->errorMessage();
    QVERIFY2(bar.contains(saying), qPrintable(bar));
    if (who != int(LockHolder::anotherProgram) && who != int(LockHolder::anotherProgramOnBackup))
        QVERIFY2(!bar.contains("another program"), qPrintable(bar));
    for (const QString& line : bar.split('\n')) {
        QVERIFY2(unplain(line).isEmpty(), qPrintable(unplain(line) + ": " + line));
        QVERIFY2(!line.contains("damaged"), qPrintable(line));
    }
    // Nothing changed (the chosen backup neither), and once the lock is to be had the change goes through.
    QVERIFY(mossbridge::testing::asSeen(runtime->ledger()) == before);
    if (chosen) QVERIFY(LedgerStore::verify(chosen->url));
    QCOMPARE(editAndWait(*runtime, noteOnTransaction(2, "saved", fixture.now())), std::optional<bool>(true));
}

QTEST_MAIN(StoreSentencesTests)
#include "StoreSentencesTests.moc"
