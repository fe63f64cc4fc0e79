// How long the window stops answering while the runtime does large work on a ten-year household (100,000
// transactions): Settings' "Back Up Now" and a restore, a small edit saved alone or beside them, a merchant renamed
// and a rule added through their sheets, and a note that waits behind a large write made away from the window.
// Each case runs the GUI thread's own event loop with a 1 ms timer in it (`LoopGaps`): the worst gap between two
// shots is the longest the window could not paint or take a click.
//
//  - "worst_gap_ms": the longest stall from the click until the work has reported back (for the restore: until
//    the restored ledger is taken and its full check has answered; for an edit: until its `done` has answered and
//    the backup or restore beside it has too; for a sheet: until its save is in the ledger and the sheet closed);
//  - the reported time: the whole piece of work, wall clock, up to that outcome.
//
// Goal: under one frame (16 ms) everywhere; 50 ms at most.
//
// The edits are saved as the window saves them: a cash entry as the Cash sheet hands it to `commitEntry` (with its
// "manual-entry" backup), alone and while "Back Up Now" is still copying; a note as the detail pane's note goes to
// `edit`, right after a restore has handed its ledger over, while the restored file's full check still runs, alone
// and queued behind a category put on 30,000 transactions away from the window. The sheets are driven through their
// own fields and buttons only (typed text, a menu choice, a click), so the cases measure whatever those buttons do.
//
// Each case fails (an error in place of figures) when the situation it measures was not reached: the backup was
// over before the entry came, the check before the note, the sheet's save matched too few transactions.
//
// Run with QT_QPA_PLATFORM=offscreen (the default here), one case or a few by name:
//   BackupStallBenchmarks --benchmark_filter='ThroughItsSheet|NoteBehind'


#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "AppBenchSupport.h"
#include "FiledHousehold.h"
#include "LedgerGenerator.h"
#include "Rules/MerchantEditorSheet.h"
#include "Rules/RuleEditorSheet.h"
#include "Runtime/LedgerRuntime.h"
#include "Store/BackupManager.h"

namespace mossbridge::bench {
namespace {

constexpr std::size_t kTransactions = 100'000;
constexpr int kTimeoutMs = 600'000;
// The records the large write away from the window touches.
constexpr std::size_t kAwayRecords = 30'000;
// What a rule's save must re-file, at least, to count as a large one; and the transactions a renamed merchant must
// have.
constexpr std::size_t kManyTransactions = 10'000;
constexpr std::size_t kManyMerchantTransactions = 1'000;
// How long a sheet's preview may take to come.
constexpr int kPreviewTimeoutMs = 60'000;
// Bank text that most card purchases carry: the state of the shops in California.
constexpr const char* kRulePattern = "CA";

// A runtime opened as the application opens it, over a folder holding the household (and a cash wallet), settled.
struct Household {
    QTemporaryDir folder;
    std::unique_ptr<LedgerRuntime> runtime;
    UUID walletID = UUID::random();

    // The generated household: every transaction filed under a learned merchant, a full undo log.
    Household() : Household(generatedLedger(kTransactions)) {}
    explicit Household(Ledger ledger) {
        RuntimeOptions options = runtimeOptionsIn(folder.path());
        Account wallet;
        wallet.id = walletID;
        wallet.name = "Cash wallet";
        wallet.type = AccountType::cash;
        wallet.currency = ledger.settings->reportCurrency;
        ledger.accounts.push_back(std::move(wallet));
        writeDataFile(options, ledger, Date::fromUnixSeconds(1741184553));
        options.openInBackground = true;
        runtime = std::make_unique<LedgerRuntime>(options);
        settle();
    }
    bool idle() const { return runtimeIdle(*runtime); }
    bool settle() const { return bench::settle(*runtime, kTimeoutMs); }
};

// A cash purchase as the Cash sheet saves it: a hand-made spending entry in the wallet, filed under a category.
void saveCashEntry(Household& household, int number, std::function<void(bool saved)> done) {
    LedgerRuntime& runtime = *household.runtime;
    const UUID wallet = household.walletID;
    const LocalDate date = runtime.today();
    const std::string description = "Farmers market " + std::to_string(number);
    const std::optional<UUID> category = runtime.ledger().categories.front().id;
    const Date now = runtime.now();
    runtime.commitEntry(
        QStringLiteral("the cash transaction"), QStringLiteral("cash-entry-%1").arg(number),
        [wallet, date, description, category, now](Ledger& ledger) {
            return ledger.addManualTransaction(wallet, date, -1'250, description, TransactionKind::expense, category,
                                               "", false, now);
        },
        nullptr, std::move(done));
}

// A note as the detail pane saves it.
void saveNote(LedgerRuntime& runtime, const UUID& noted, int number, QObject* context,
              std::function<void(bool saved)> done) {
    const std::string note = "Checked against the receipt " + std::to_string(number);
    const Date now = runtime.now();
    runtime.edit(
        "the note", LedgerEdit::keyedByRecords(),
        [note, noted, now](Ledger& ledger) { return ledger.setNote(note, noted, now); }, context, std::move(done));
}

// The window the sheets open over.
struct Window {
    QWidget widget;
    Window() {
        widget.resize(1100, 760);
        widget.show();
    }
};

void BackUpNowOnATenYearHousehold(benchmark::State& state) {
    Household household;
    LoopGaps gaps;
    for (auto _ : state) {
        const bool back = gaps.run([&] { household.runtime->backUpNow(); }, [&] { return household.idle(); },
                                   kTimeoutMs);
        state.SetIterationTime(gaps.reachedSeconds());
        if (!back) state.SkipWithError("the backup took more than ten minutes");
        if (!household.runtime->errorMessage().isEmpty()) state.SkipWithError("the backup failed");
    }
    state.counters["worst_gap_ms"] = gaps.worstMilliseconds();
}
BENCHMARK(BackUpNowOnATenYearHousehold)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void RestoreOnATenYearHousehold(benchmark::State& state) {
    Household household;
    LoopGaps gaps;
    for (auto _ : state) {
        const BackupManager::Info chosen = household.runtime->backups().list().front();
        const bool back = gaps.run([&] { household.runtime->restore(chosen); }, [&] { return household.idle(); },
                                   kTimeoutMs);
        state.SetIterationTime(gaps.reachedSeconds());
        if (!back) state.SkipWithError("the restore took more than ten minutes");
        if (!household.runtime->errorMessage().isEmpty()) state.SkipWithError("the restore failed");
    }
    state.counters["worst_gap_ms"] = gaps.worstMilliseconds();
    state.counters["data_file_mb"] =
        static_cast<double>(household.runtime->backups().list().front().bytes) / (1024.0 * 1024.0);
}
BENCHMARK(RestoreOnATenYearHousehold)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void CashEntryOnATenYearHousehold(benchmark::State& state) {
    Household household;
    LoopGaps gaps;
    int number = 0;
    for (auto _ : state) {
        bool answered = false;
        bool saved = false;
        const bool back = gaps.run(
            [&] {
                saveCashEntry(household, ++number, [&](bool ok) {
                    saved = ok;
                    answered = true;
                });
            },
            [&] { return answered && household.idle(); }, kTimeoutMs);
        state.SetIterationTime(gaps.reachedSeconds());
        if (!back) state.SkipWithError("the entry took more than ten minutes");
        if (!saved) state.SkipWithError("the entry was not saved");
    }
    state.counters["worst_gap_ms"] = gaps.worstMilliseconds();
}
BENCHMARK(CashEntryOnATenYearHousehold)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void CashEntryDuringBackUpNowOnATenYearHousehold(benchmark::State& state) {
    Household household;
    LoopGaps gaps;
    int number = 0;
    for (auto _ : state) {
        bool answered = false;
        bool saved = false;
        bool copying = false;
        QObject context;
        const bool back = gaps.run(
            [&] {
                household.runtime->backUpNow();
                // The entry comes a moment later, once the copy is under way on the worker.
                QTimer::singleShot(20, &context, [&] {
                    copying = household.runtime->isBackingUp();
                    saveCashEntry(household, ++number, [&](bool ok) {
                        saved = ok;
                        answered = true;
                    });
                });
            },
            [&] { return answered && household.idle(); }, kTimeoutMs);
        state.SetIterationTime(gaps.reachedSeconds());
        if (!back) state.SkipWithError("the entry or the backup took more than ten minutes");
        if (!copying) state.SkipWithError("the backup was over before the entry was saved");
        if (!saved) state.SkipWithError("the entry was not saved");
        if (!household.runtime->errorMessage().isEmpty()) state.SkipWithError("the backup failed");
    }
    state.counters["worst_gap_ms"] = gaps.worstMilliseconds();
}
BENCHMARK(CashEntryDuringBackUpNowOnATenYearHousehold)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void NoteAfterRestoreOnATenYearHousehold(benchmark::State& state) {
    Household household;
    LedgerRuntime& runtime = *household.runtime;
    const UUID noted = runtime.ledger().transactions.begin()->id;
    LoopGaps gaps;
    LoopGaps restoreGaps;
    int number = 0;
    for (auto _ : state) {
        const BackupManager::Info chosen = runtime.backups().list().front();
        if (!restoreGaps.run([&] { runtime.restore(chosen); }, [&] { return !runtime.isRestoring(); }, kTimeoutMs,
                             0)) {
            state.SkipWithError("the restore took more than ten minutes");
            break;
        }
        // Handed over: the restored ledger is in place and its full check runs on the worker.
        const bool checking = runtime.isCheckingOrBackingUp();
        bool answered = false;
        bool saved = false;
        const bool back = gaps.run(
            [&] {
                saveNote(runtime, noted, ++number, nullptr, [&](bool ok) {
                    saved = ok;
                    answered = true;
                });
            },
            [&] { return answered && household.idle(); }, kTimeoutMs);
        state.SetIterationTime(gaps.reachedSeconds());
        if (!back) state.SkipWithError("the note or the full check took more than ten minutes");
        if (!checking) state.SkipWithError("the full check was over before the note was saved");
        if (!saved) state.SkipWithError("the note was not saved");
        if (!runtime.errorMessage().isEmpty()) state.SkipWithError("the restore failed");
    }
    state.counters["worst_gap_ms"] = gaps.worstMilliseconds();
    // The restore's own worst gap up to the hand-over, for comparison.
    state.counters["restore_gap_ms"] = restoreGaps.worstMilliseconds();
}
BENCHMARK(NoteAfterRestoreOnATenYearHousehold)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// The first note after a restore, from the window: as the restored ledger is handed over and its full check runs on
// the worker, a category goes on 30,000 transactions away from the window (as a bulk filing of the transactions
// list saves it), and the note follows a moment later, waiting its turn behind it; the check answers while that
// large write is still being saved. "worst_gap_ms" runs from the hand-over until the check, the large write and the
// note have all answered; "restore_gap_ms" is the restore's own up to the hand-over. The worst gap is also told by
// what it ended at: the check's answer ("gap_to_check_ms"), the large write's ("gap_to_large_ms"), the note's
// ("gap_to_note_ms"); a stall counts toward the first of those that came after it.
void NoteBehindALargeAwayWriteAfterRestoreOnATenYearHousehold(benchmark::State& state) {
    Household household;
    LedgerRuntime& runtime = *household.runtime;
    const UUID noted = runtime.ledger().transactions.begin()->id;
    std::vector<UUID> recategorized;
    for (const LedgerTransaction& transaction : runtime.ledger().transactions) {
        if (recategorized.size() == kAwayRecords) break;
        if (transaction.id != noted) recategorized.push_back(transaction.id);
    }
    std::vector<UUID> spending;
    for (const LedgerCategory& category : runtime.ledger().categories) {
        if (category.group == CategoryGroup::expense) spending.push_back(category.id);
    }
    LoopGaps gaps;
    double worst = 0;
    double restoreWorst = 0;
    double toCheck = 0;
    double toLarge = 0;
    double toNote = 0;
    double checkMs = 0;
    double largeMs = 0;
    int number = 0;
    for (auto _ : state) {
        const BackupManager::Info chosen = runtime.backups().list().front();
        ++number;
        // Another category each time, so that all 30,000 change again over what the restore put back.
        const UUID category = spending[static_cast<std::size_t>(number) % spending.size()];
        QObject context;
        QElapsedTimer sinceHandOver;
        bool handedOver = false;
        bool checkingAtLarge = false;
        bool largeAnswered = false;
        bool largeSaved = false;
        bool largeWaitedFor = false;
        bool noteAnswered = false;
        bool noteSaved = false;
        bool checkAnswered = false;
        bool checkAnsweredDuringLarge = false;
        const auto queueNote = [&] {
            largeWaitedFor = !largeAnswered && runtime.isSaving();
            saveNote(runtime, noted, number, &context, [&](bool ok) {
                noteSaved = ok;
                noteAnswered = true;
                toNote = std::max(toNote, gaps.takeWorstMilliseconds());
            });
        };
        const auto queueLarge = [&] {
            checkingAtLarge = runtime.isCheckingOrBackingUp();
            LedgerEdit large(QStringLiteral("the category"), LedgerEdit::keyedByRecords(),
                             [ids = recategorized, category, now = runtime.now()](Ledger& edited) {
                                 return edited.classify(ids, std::nullopt, TransactionKind::expense, category, false,
                                                        "Categorized", now);
                             });
            large.away = true;
            runtime.edit(std::move(large), &context, [&](bool ok) {
                largeSaved = ok;
                largeAnswered = true;
                largeMs = std::max(largeMs, static_cast<double>(sinceHandOver.nsecsElapsed()) / 1e6);
                toLarge = std::max(toLarge, gaps.takeWorstMilliseconds());
            });
            // The note comes a moment later, once the large write is under way.
            QTimer::singleShot(20, &context, queueNote);
        };
        QObject::connect(&runtime, &LedgerRuntime::ledgerChanged, &context, [&] {
            if (handedOver || runtime.isRestoring()) return;
            handedOver = true;
            sinceHandOver.start();
            restoreWorst = std::max(restoreWorst, gaps.takeWorstMilliseconds());
            QTimer::singleShot(0, &context, queueLarge);
        });
        QObject::connect(&runtime, &LedgerRuntime::afterLoadWorkFinished, &context, [&] {
            if (!handedOver || checkAnswered) return;
            checkAnswered = true;
            checkAnsweredDuringLarge = !largeAnswered && runtime.isSaving();
            checkMs = std::max(checkMs, static_cast<double>(sinceHandOver.nsecsElapsed()) / 1e6);
            toCheck = std::max(toCheck, gaps.takeWorstMilliseconds());
        });
        const bool back = gaps.run(
            [&] { runtime.restore(chosen); },
            [&] {
                const bool refused = !handedOver && !runtime.isRestoring();
                return refused || (largeAnswered && noteAnswered && household.idle());
            },
            kTimeoutMs);
        state.SetIterationTime(gaps.reachedSeconds());
        worst = std::max({worst, toCheck, toLarge, toNote, gaps.takeWorstMilliseconds()});
        if (!back) state.SkipWithError("the restore, the writes or the full check took more than ten minutes");
        if (!handedOver) state.SkipWithError("the restore did not hand its ledger over");
        if (!checkingAtLarge) state.SkipWithError("the full check was over before the large write was queued");
        if (!largeWaitedFor) state.SkipWithError("the large write was over before the note was queued");
        if (!checkAnsweredDuringLarge) state.SkipWithError("the full check did not answer while the large write saved");
        if (!largeSaved) state.SkipWithError("the large write was not saved");
        if (!noteSaved) state.SkipWithError("the note was not saved");
        if (!runtime.errorMessage().isEmpty()) state.SkipWithError("the restore or a write failed");
    }
    state.counters["worst_gap_ms"] = worst;
    state.counters["restore_gap_ms"] = restoreWorst;
    state.counters["gap_to_check_ms"] = toCheck;
    state.counters["gap_to_large_ms"] = toLarge;
    state.counters["gap_to_note_ms"] = toNote;
    // From the hand-over: until the full check answered, and until the large write did.
    state.counters["check_answered_ms"] = checkMs;
    state.counters["large_saved_ms"] = largeMs;
}
BENCHMARK(NoteBehindALargeAwayWriteAfterRestoreOnATenYearHousehold)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// A sheet closed (or deleted on closing).
bool closed(const QDialog* sheet) { return !sheet || !sheet->isVisible(); }

// The merchant most transactions name, and how many.
std::pair<UUID, std::size_t> busiestMerchant(const Ledger& ledger) {
    std::map<UUID, std::size_t> counts;
    for (const LedgerTransaction& transaction : ledger.transactions) {
        if (transaction.merchantID) ++counts[*transaction.merchantID];
    }
    std::pair<UUID, std::size_t> busiest{UUID{}, 0};
    for (const auto& [id, count] : counts) {
        if (count > busiest.second) busiest = {id, count};
    }
    return busiest;
}

// The sheets work on the filed household: merchants learned and found by the matcher, fifty rules of the user's,
// everything filed, so that a save re-files as it does for a user. The merchant renamed is the one with the most
// transactions.
void MerchantRenamedThroughItsSheetOnATenYearHousehold(benchmark::State& state) {
    Household household(filedHousehold());
    LedgerRuntime& runtime = *household.runtime;
    const auto [merchantID, transactions] = busiestMerchant(runtime.ledger());
    Window window;
    LoopGaps gaps;
    int number = 0;
    for (auto _ : state) {
        if (transactions < kManyMerchantTransactions) {
            state.SkipWithError("no merchant has many transactions");
            break;
        }
        QPointer<MerchantEditorSheet> sheet = MerchantEditorSheet::present(runtime, merchantID, &window.widget);
        QLineEdit* nameField = sheet->nameField();
        const QString name = QStringLiteral("Corner Grocer %1").arg(++number);
        nameField->setFocus();
        nameField->selectAll();
        QTest::keyClicks(nameField, name);
        QPushButton* save = sheet->saveButton();
        if (!save->isEnabled()) {
            state.SkipWithError("the sheet's Save could not be pressed");
            break;
        }
        const int revision = runtime.revision();
        bool failed = false;
        QObject context;
        QObject::connect(&runtime, &LedgerRuntime::writeFailed, &context, [&] { failed = true; });
        const auto renamed = [&] {
            const Merchant* merchant = runtime.ledger().merchant(merchantID);
            return merchant && merchant->name == name.toStdString();
        };
        const bool back = gaps.run([&] { QTest::mouseClick(save, Qt::LeftButton); },
                                   [&] { return failed || (renamed() && !runtime.isSaving() && closed(sheet)); },
                                   kTimeoutMs);
        state.SetIterationTime(gaps.reachedSeconds());
        if (!back) {
            state.SkipWithError(renamed() ? "the sheet stayed open after its save"
                                          : "the rename took more than ten minutes");
        }
        if (failed) state.SkipWithError("the rename was not saved");
        if (runtime.revision() <= revision) state.SkipWithError("the rename raised no revision");
        if (sheet) {
            sheet->close();
            delete sheet;
        }
    }
    state.counters["worst_gap_ms"] = gaps.worstMilliseconds();
    state.counters["merchant_transactions"] = static_cast<double>(transactions);
}
BENCHMARK(MerchantRenamedThroughItsSheetOnATenYearHousehold)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The number the sheet's preview gives for what the rule would change ("…; 4,210 would change."); -1 when none.
long long wouldChange(const QString& summary) {
    static const QRegularExpression pattern(QStringLiteral("([0-9][0-9,]*) would change"));
    const QRegularExpressionMatch match = pattern.match(summary);
    if (!match.hasMatch()) return -1;
    return match.captured(1).remove(QLatin1Char(',')).toLongLong();
}

void RuleAddedThroughItsSheetOnATenYearHousehold(benchmark::State& state) {
    Household household(filedHousehold());
    LedgerRuntime& runtime = *household.runtime;
    Window window;
    LoopGaps gaps;
    LoopGaps typing;
    int number = 0;
    long long changing = 0;
    for (auto _ : state) {
        Rule rule;
        rule.id = UUID::random();
        rule.createdAt = runtime.now();
        QPointer<RuleEditorSheet> sheet =
            RuleEditorSheet::present(runtime, RuleDraft{UUID::random(), rule, true}, &window.widget);
        ++number;
        QTest::keyClicks(sheet->nameField(), QStringLiteral("Card purchases %1").arg(number));
        QTest::keyClicks(sheet->patternField(), QString::fromUtf8(kRulePattern));
        sheet->outcomeMenu()->setCurrentIndex(sheet->outcomeMenu()->findText(QStringLiteral("Spending")));
        // Another category each time, so that every match changes again.
        QComboBox* categories = sheet->categoryMenu();
        if (categories->count() > 2) categories->setCurrentIndex(1 + number % (categories->count() - 1));
        // The user reads the preview before the click.
        if (!typing.waitFor([&] { return !sheet->previewPending() && !sheet->previewSummary().isEmpty(); },
                            kPreviewTimeoutMs)) {
            state.SkipWithError("the preview took more than a minute");
            break;
        }
        changing = wouldChange(sheet->previewSummary());
        QPushButton* add = sheet->saveButton();
        if (changing < static_cast<long long>(kManyTransactions)) {
            state.SkipWithError("the rule would change too few transactions");
            break;
        }
        if (!add->isEnabled()) {
            state.SkipWithError("the sheet's Add Rule could not be pressed");
            break;
        }
        const int revision = runtime.revision();
        bool failed = false;
        QObject context;
        QObject::connect(&runtime, &LedgerRuntime::writeFailed, &context, [&] { failed = true; });
        const auto added = [&] {
            for (const Rule& kept : runtime.ledger().rules) {
                if (kept.id == rule.id) return true;
            }
            return false;
        };
        const bool back = gaps.run([&] { QTest::mouseClick(add, Qt::LeftButton); },
                                   [&] { return failed || (added() && !runtime.isSaving() && closed(sheet)); },
                                   kTimeoutMs);
        state.SetIterationTime(gaps.reachedSeconds());
        if (!back) {
            state.SkipWithError(added() ? "the sheet stayed open after its save" : "the rule took more than ten minutes");
        }
        if (failed) state.SkipWithError("the rule was not saved");
        if (runtime.revision() <= revision) state.SkipWithError("the rule raised no revision");
        if (sheet) {
            sheet->close();
            delete sheet;
        }
    }
    state.counters["worst_gap_ms"] = gaps.worstMilliseconds();
    state.counters["refiled"] = static_cast<double>(changing);
}
BENCHMARK(RuleAddedThroughItsSheetOnATenYearHousehold)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mossbridge::bench
