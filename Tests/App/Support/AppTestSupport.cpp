/*
 * Gives tests a ledger runtime over a fixture's own folders and clock, plus helpers that build
 * edits, wait for background work and arrange backup files. The fixture makes options, and each
 * runtime it returns is built from them, either over an empty or pre-saved data file or in demo
 * mode. Edits are handed to the runtime and answered later through a callback, so the waiting
 * helpers keep the event loop turning until a result arrives or a time limit passes. Such helpers
 * report a timeout through their return value and do not throw.
 */
#include "AppTestSupport.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <vector>

#include <QDir>
#include <QCoreApplication>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QPointer>
#include <QTest>
#include <QTime>
#include <QTimer>

#include "Demo/DemoLedger.h"
#include "Store/LedgerStore.h"

namespace mossbridge::testing {

namespace fs = std::filesystem;

Date AppFixture::defaultNow() {
    // 2026-03-15 19:00 UTC is noon in Los Angeles.
    return Date::fromUnixSeconds(1'773'601'200.0);
}

AppFixture::AppFixture() : now_(std::make_shared<Date>(defaultNow())) {
    QDir().mkpath(tempFolder());
}

// A test may leave folders read-only. Write access comes back here, in the body, because root_ and
// the other members are destroyed only after it.
AppFixture::~AppFixture() { setReadOnly(root_.path(), false); }

RuntimeOptions AppFixture::options(bool demo) const {
    RuntimeOptions options;
    options.demo = demo;
    options.dataFolder = dataFolder();
    options.settingsFile = settingsFile();
    options.tempFolder = tempFolder();
    // The clock shares ownership of the time value instead of copying the date. A runtime
    // therefore sees later changes to the fixture's time, and its clock stays valid even if it
    // outlives the fixture.
    std::shared_ptr<Date> now = now_;
    options.clock = [now] { return *now; };
    options.systemZoneID = "America/Los_Angeles";
    return options;
}

std::unique_ptr<LedgerRuntime> AppFixture::runtime() const { return std::make_unique<LedgerRuntime>(options()); }

std::unique_ptr<LedgerRuntime> AppFixture::runtimeWith(const Ledger& ledger) const {
    {
        // The inner block destroys this store before the runtime is built, so the two never exist
        // together.
        LedgerStore store(dataFile().toStdString(), now());
        store.saveAll(ledger);
    }
    return runtime();
}

Ledger AppFixture::demoLedger() const { return DemoLedger::make(LocalDate::today("America/Los_Angeles", now())); }

std::unique_ptr<LedgerRuntime> AppFixture::runtimeWithDemoLedger() const { return runtimeWith(demoLedger()); }

std::unique_ptr<LedgerRuntime> AppFixture::demoRuntime() const {
    return std::make_unique<LedgerRuntime>(options(true));
}

std::function<LedgerDelta(Ledger&)> cashEntry(Date now, bool valid) {
    return [now, valid](Ledger& ledger) {
        std::optional<UUID> wallet;
        for (const Account& account : ledger.accounts) {
            if (account.type == AccountType::cash && !account.isArchived) {
                wallet = account.id;
                break;
            }
        }
        std::optional<UUID> category;
        for (const LedgerCategory& candidate : ledger.categories) {
            if (candidate.group == CategoryGroup::expense) {
                category = candidate.id;
                break;
            }
        }
        // With valid false, or with no unarchived cash account, the entry names a random account
        // id that belongs to no account in the ledger.
        const UUID account = valid && wallet ? *wallet : UUID::random();
        return ledger.addManualTransaction(account, LocalDate::today("America/Los_Angeles", now), -1234,
                                           "Farmers market", TransactionKind::expense, category, "", false, now);
    };
}

// Picks the active transaction with the lowest id, so the choice does not depend on ledger order.
// The ledger must hold at least one active transaction.
LedgerDelta addNote(Ledger& ledger, const std::string& note, Date now) {
    std::optional<UUID> first;
    for (const auto& transaction : ledger.activeTransactions()) {
        if (!first || transaction->id < *first) first = transaction->id;
    }
    return ledger.setNote(note, *first, now);
}

LedgerEdit noteOnTransaction(std::size_t index, const std::string& note, Date now, bool away) {
    LedgerEdit change("the note", LedgerEdit::keyedByRecords(), [index, note, now](Ledger& ledger) {
        // Ids are collected when the edit runs, not when it is built, and sorted so that index
        // means the same transaction whatever the ledger order. An index past the end makes at()
        // throw.
        std::vector<UUID> ids;
        for (const auto& transaction : ledger.activeTransactions()) ids.push_back(transaction->id);
        std::sort(ids.begin(), ids.end());
        return ledger.setNote(note, ids.at(index), now);
    });
    change.away = away;
    return change;
}

// An empty reason counts every matching backup. Otherwise the name must end with the reason:
// "before-import" matches names ending in "-before-import.sqlite".
int backupCount(const QString& backupsFolder, const QString& reason) {
    int count = 0;
    for (const QString& name : QDir(backupsFolder).entryList({"Mossbridge-*.sqlite"}, QDir::Files)) {
        if (reason.isEmpty() || name.endsWith("-" + reason + ".sqlite")) ++count;
    }
    return count;
}

void setReadOnly(const QString& folder, bool readOnly) {
    std::error_code error;
    // Folders keep the execute bit when read-only, since without it their entries could not be
    // reached.
    const fs::perms folderPerms = readOnly ? fs::perms::owner_read | fs::perms::owner_exec : fs::perms::owner_all;
    const fs::perms filePerms = readOnly ? fs::perms::owner_read : fs::perms::owner_read | fs::perms::owner_write;
    // When unlocking, the top folder goes first so the iterator can open it. Inside the loop each
    // subfolder likewise gets its permissions before the increment descends into it.
    if (!readOnly) fs::permissions(folder.toStdString(), folderPerms, error);
    for (fs::recursive_directory_iterator it(folder.toStdString(), error), end; !error && it != end;
         it.increment(error)) {
        std::error_code ignored;
        fs::permissions(it->path(), it->is_directory() ? folderPerms : filePerms, ignored);
    }
    if (readOnly) fs::permissions(folder.toStdString(), folderPerms, error);
}

bool waitForWorker(const LedgerRuntime& runtime) {
    return QTest::qWaitFor(
        [&] {
            return !runtime.isLoading() && !runtime.isCheckingOrBackingUp() && !runtime.isBackingUp() &&
                   !runtime.isRestoring();
        },
        20000);
}

bool backUpWithinOneMinute(LedgerRuntime& runtime, int count) {
    const auto secondOfMinute = [] { return QTime::currentTime().second(); };
    // Starting between seconds 5 and 40 leaves about 20 seconds for the backups to finish in the
    // same minute. The longest wait for that window, from second 41 to second 5, is 24 seconds,
    // within the 30 allowed.
    if (!QTest::qWaitFor([&] { return secondOfMinute() >= 5 && secondOfMinute() <= 40; }, 30'000)) return false;
    for (int i = 0; i < count; ++i) {
        runtime.backUpNow();
        if (!waitForWorker(runtime)) return false;
    }
    namespace fs = std::filesystem;
    const auto listed = runtime.backups().list();
    if (listed.size() < std::size_t(count)) return false;
    // Going back by the seconds elapsed lands in the first second of the current minute. Walking
    // the list from its end then gives the last entry start + 200 ms, the one before it 400 ms,
    // and so on, so times are distinct and the first entry is newest.
    const auto start = fs::file_time_type::clock::now() - std::chrono::seconds(secondOfMinute());
    int step = 0;
    for (auto it = listed.rbegin(); it != listed.rend(); ++it)
        fs::last_write_time(it->url, start + std::chrono::milliseconds(200 * ++step));
    return true;
}

bool saveCopy(LedgerRuntime& runtime, const LedgerDelta& delta, const Ledger& edited) {
    if (runtime.isSaving()) return false;
    LedgerEdit change("the change", LedgerEdit::keyedByRecords(), [delta, edited](Ledger& ledger) {
        // The whole ledger is replaced, so anything missing from edited is lost.
        ledger = edited;
        return delta;
    });
    return waitForOutcome(runtime, std::move(change)) == true;
}

bool waitForSaves(LedgerRuntime& runtime) {
    if (runtime.isSaving()) {
        QEventLoop loop;
        QObject::connect(&runtime, &LedgerRuntime::savingChanged, &loop, [&loop](bool saving) {
            if (!saving) loop.quit();
        });
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // The edit's `done` comes after `savingChanged`, from the same turn of the event loop or a posted one.
    QCoreApplication::processEvents();
    return !runtime.isSaving();
}

bool undoAndWait(LedgerRuntime& runtime) {
    // The revision is read before the undo, so an undo that changes nothing returns false.
    const int revision = runtime.revision();
    runtime.undoLastChange();
    return waitForSaves(runtime) && runtime.revision() > revision;
}

std::optional<bool> waitForOutcome(LedgerRuntime& runtime, LedgerEdit change, QObject* context) {
    std::optional<bool> saved;
    // A context gone before the answer leaves `saved` unset: the wait ends with the context.
    QPointer<QObject> alive(context);
    runtime.edit(std::move(change), context, [&saved](bool ok) { saved = ok; });
    // The null check on context matters: with no context, alive is null from the start and would
    // end the wait at once. A timeout and a vanished context both give nullopt, distinct from a
    // refused save, which gives false.
    if (!QTest::qWaitFor([&] { return saved.has_value() || (context && !alive); }, 20000)) return std::nullopt;
    return saved;
}

bool backUpBeforeImport(LedgerRuntime& runtime) {
    if (!runtime.store()) return false;
    LedgerEdit backup("the import", LedgerEdit::keyedByRecords(), [](Ledger&) { return LedgerDelta(); });
    backup.away = true;
    backup.backupFirst = "before-import";
    backup.backupFailure = LedgerRuntime::kImportBackupFailed;
    backup.quietWhenUnchanged = true;
    // It stands for an import's backup and imports nothing: decided by its key alone, a refused backup stays named
    // (decided by its body, a refusal of nothing would lose nothing).
    backup.replayable = false;
    std::optional<bool> made;
    runtime.edit(std::move(backup), nullptr, [&made](bool saved) { made = saved; });
    return QTest::qWaitFor([&made] { return made.has_value(); }, 20000) && *made;
}

Ledger withLongNames(Ledger ledger, const std::string& personName) {
    // Needs at least one person in the ledger.
    Person person = ledger.people[0];
    person.name = personName;
    ledger.upsertPerson(person);
    int renamed = 0;
    for (LedgerCategory category : ledger.categories) {
        // Indexes 0 to 5 pass, so at most six categories get the long suffix and the rest keep
        // their names.
        if (renamed++ >= 6) break;
        category.name += " and everything else that belongs with it";
        ledger.upsertCategory(category);
    }
    for (Account account : ledger.accounts) {
        account.name += " Household Everyday Checking with Overdraft Protection";
        ledger.upsertAccount(account);
    }
    return ledger;
}

}  // namespace mossbridge::testing
