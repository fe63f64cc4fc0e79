/*
 * Times the hand-made changes to a ledger (a manual entry, opening cash, a cash move, a
 * correction) and the reading of an account's balance. All of them start from one shared ledger
 * that is built once and never modified. The editing benchmarks copy it in every iteration, so
 * entries do not pile up and each iteration meets the same state.
 */
#include <benchmark/benchmark.h>

#include <optional>

#include "Ledger/MoneyEntries.h"
#include "LedgerGenerator.h"

// Each hand-made entry runs on a copy of the runtime's ledger, so the figures include the copy and the first
// write's clone of a map shard.

namespace mossbridge {
namespace {

// Fixed, so the benchmarks can name the wallet without searching the accounts for it.
const UUID kWalletID = *UUID::parse("0000CA5B-0000-4000-8000-000000000001");

// A ten-year ledger with a cash wallet added.
const Ledger& tenYearLedger() {
    static const Ledger ledger = [] {
        Ledger value = bench::generatedLedger(100'000);
        Account wallet;
        wallet.id = kWalletID;
        wallet.name = "Wallet";
        wallet.type = AccountType::cash;
        // Appended last, so accounts[0], which the benchmarks below use, remains a generated
        // account and not the wallet.
        value.accounts.push_back(wallet);
        return value;
    }();
    return ledger;
}

// The ledger must hold at least one expense category, since the search result is dereferenced
// unchecked. The reference points into the ledger, so callers copy the id.
const LedgerCategory& spendingCategory(const Ledger& ledger) {
    return *ledger.categories.findFirst([](const LedgerCategory& c) { return c.group == CategoryGroup::expense; });
}

void BM_ManualEntryOnCopy(benchmark::State& state) {
    const Ledger& source = tenYearLedger();
    const UUID categoryID = spendingCategory(source).id;
    for (auto _ : state) {
        Ledger copy = source;
        benchmark::DoNotOptimize(copy.addManualTransaction(kWalletID, LocalDate{2025, 3, 5}, -1250, "Lunch",
                                                           TransactionKind::expense, categoryID, "", false,
                                                           Date{800'000'000}));
    }
}
BENCHMARK(BM_ManualEntryOnCopy)->Unit(benchmark::kMicrosecond);

// Opening cash looks through every transaction for the wallet's earlier opening cash.
void BM_OpeningCashOnCopy(benchmark::State& state) {
    const Ledger& source = tenYearLedger();
    for (auto _ : state) {
        // Without a new copy, the second iteration would find the opening cash the first one added
        // and measure a different case.
        Ledger copy = source;
        benchmark::DoNotOptimize(copy.addManualTransaction(kWalletID, LocalDate{2025, 1, 1}, 20000, "Cash on hand",
                                                           TransactionKind::transfer, std::nullopt, "", true,
                                                           Date{800'000'000}));
    }
}
BENCHMARK(BM_OpeningCashOnCopy)->Unit(benchmark::kMicrosecond);

// The amount is given as a positive 4000, unlike the signed amount of the manual entry.
void BM_MoveCashOnCopy(benchmark::State& state) {
    const Ledger& source = tenYearLedger();
    const UUID bankID = source.accounts[0].id;
    for (auto _ : state) {
        Ledger copy = source;
        benchmark::DoNotOptimize(
            copy.moveCash(kWalletID, bankID, LocalDate{2025, 3, 5}, 4000, std::nullopt, Date{800'000'000}));
    }
}
BENCHMARK(BM_MoveCashOnCopy)->Unit(benchmark::kMicrosecond);

void BM_CorrectionOnCopy(benchmark::State& state) {
    const Ledger& source = tenYearLedger();
    // Refers to the shared source, not to the copy, so it stays valid while each copy is corrected
    // and destroyed.
    const LedgerTransaction& target = *source.transactions.begin();
    for (auto _ : state) {
        Ledger copy = source;
        // One cent less than the stored amount, so the correction really changes something: -1250
        // would become -1251.
        benchmark::DoNotOptimize(copy.correctTransaction(target.id, target.date, target.amount - 1, "Corrected",
                                                         "Receipt", Date{800'000'000}, Date{800'000'000}));
    }
}
BENCHMARK(BM_CorrectionOnCopy)->Unit(benchmark::kMicrosecond);

// A quarter of the ten-year ledger's transactions are in the first account.
void BM_CashBalance(benchmark::State& state) {
    const Ledger& ledger = tenYearLedger();
    const UUID accountID = ledger.accounts[0].id;
    // Argument 0 sets no end date and asks for the balance over the whole history; argument 1
    // stops at 30 June 2020.
    const std::optional<LocalDate> through =
        state.range(0) == 0 ? std::nullopt : std::optional<LocalDate>(LocalDate{2020, 6, 30});
    // Only reads, so it needs no copy and the figure is the balance alone.
    for (auto _ : state) benchmark::DoNotOptimize(ledger.cashBalance(accountID, through));
}
BENCHMARK(BM_CashBalance)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace mossbridge
