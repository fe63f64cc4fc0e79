/*
 * Times turning ledger records into JSON text and back, parsing that text alone, and comparing
 * transactions for equality. sampleTransaction supplies the records, and each benchmark prepares
 * its inputs before the timed loop. Most work on 1,000 separate transactions and report items per
 * second, while the undo step encodes one large ChangeSet and reports its size.
 */
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Records/Models.h"

namespace mossbridge {
namespace {

// A filed transaction of the size a real ledger holds.
LedgerTransaction sampleTransaction(std::size_t n) {
    // n varies the record within fixed bounds: the day is n % 28 + 1, so 27 gives March 28 and 28
    // gives March 1, always a real date, which makes dereferencing the result of make valid. The
    // amount is -1250 - n, so 5 gives -1255; n is cast to a signed type first because subtracting
    // an unsigned value would wrap. The ids are random, so two calls with the same n give unequal
    // records.
    LedgerTransaction t(UUID::random(), UUID::random(), UUID::random(), std::int64_t(n % 400 + 2),
                        *LocalDate::make(2024, 3, int(n % 28) + 1), std::nullopt, -1250 - std::int64_t(n), "USD",
                        "SQ *BLUE BOTTLE COFFEE 0" + std::to_string(n) + " SAN FRANCISCO CA", std::nullopt,
                        std::string("Food & Drink"), std::nullopt, TransactionStatus::posted,
                        "2024-03-05|-12.50|sq *blue bottle coffee", 1);
    // Filled in after construction so that encoding and comparing also have filing values to go
    // through.
    t.kind = TransactionKind::expense;
    t.categoryID = UUID::random();
    t.merchantID = UUID::random();
    t.method = MatchMethod::learned;
    t.review = ReviewState::automatic;
    t.evidence = "Learned from your earlier filing of Blue Bottle.";
    t.inheritedAssignment = SpendingAssignment::shared();
    return t;
}

void BM_DecodeTransactions(benchmark::State& state) {
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < 1000; ++i) {
        texts.push_back(encodeRecord(sampleTransaction(i)));
    }
    for (auto _ : state) {
        for (const auto& text : texts) {
            // The result is built and destroyed within the pass, so both are part of the time.
            benchmark::DoNotOptimize(decodeRecord<LedgerTransaction>(text));
        }
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(texts.size()));
}
BENCHMARK(BM_DecodeTransactions);

void BM_EncodeTransactions(benchmark::State& state) {
    std::vector<LedgerTransaction> records;
    for (std::size_t i = 0; i < 1000; ++i) {
        records.push_back(sampleTransaction(i));
    }
    for (auto _ : state) {
        for (const auto& record : records) {
            benchmark::DoNotOptimize(encodeRecord(record));
        }
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(records.size()));
}
BENCHMARK(BM_EncodeTransactions);

// The undo step of an edit that rejects a model filing: every transaction the model filed under that bank text,
// as it was (filed by the model, with its suggestion), about 555 KB of text.
void BM_EncodeUndoStep(benchmark::State& state) {
    ChangeSet step;
    step.id = UUID::random();
    // The fraction is one eighth, which a binary floating-point number holds exactly.
    step.date = Date{7.5e8 + 0.125};
    step.label = "Filing";
    // At the total size given above, each transaction takes a little over 500 bytes.
    for (std::size_t i = 0; i < 1064; ++i) {
        LedgerTransaction t = sampleTransaction(i);
        // Replaces the learned method and evidence set by sampleTransaction; the suggestion below
        // repeats the record's own category, so the two agree.
        t.method = MatchMethod::ai;
        t.evidence = "Filed by the on-device model: a coffee shop.";
        t.suggestion = Suggestion{std::string("Blue Bottle"), t.categoryID, TransactionKind::expense, MatchMethod::ai,
                                  "A coffee shop."};
        t.spendingAssignment = SpendingAssignment::person(UUID::random());
        // Moved last, since t must not be read for its values afterwards.
        step.before.push_back(std::move(t));
    }
    step.aiFilingsBefore.push_back(AIFiling{"BLUE BOTTLE", std::string("Blue Bottle"), UUID::random(),
                                            TransactionKind::expense, "A coffee shop.", Date{7.4e8}, false});
    // Every pass encodes the same step, so the size left by the last one holds for all.
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = encodeRecord(step);
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_EncodeUndoStep)->Unit(benchmark::kMillisecond);

// The engine compares every re-filed transaction with its earlier value.
void BM_CompareEqualTransactions(benchmark::State& state) {
    std::vector<LedgerTransaction> a;
    for (std::size_t i = 0; i < 1000; ++i) {
        a.push_back(sampleTransaction(i));
    }
    // A copy keeps the random ids, so every pair is equal and no comparison can stop early at a
    // difference. Calling sampleTransaction again would give new ids and end that.
    std::vector<LedgerTransaction> b = a;
    for (auto _ : state) {
        std::size_t equal = 0;
        for (std::size_t i = 0; i < a.size(); ++i) {
            equal += a[i] == b[i] ? 1 : 0;
        }
        // Using the sum keeps the compiler from dropping the comparisons.
        benchmark::DoNotOptimize(equal);
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(a.size()));
}
BENCHMARK(BM_CompareEqualTransactions);

}  // namespace
}  // namespace mossbridge

namespace mossbridge {
namespace {

// Parses texts of the same shape as BM_DecodeTransactions but stops at the parsed JSON, so the gap
// between the two times shows what decoding costs beyond parsing.
void BM_ParseTransactionTextOnly(benchmark::State& state) {
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < 1000; ++i) {
        texts.push_back(encodeRecord(sampleTransaction(i)));
    }
    for (auto _ : state) {
        for (const auto& text : texts) {
            benchmark::DoNotOptimize(parseJSON(text));
        }
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(texts.size()));
}
BENCHMARK(BM_ParseTransactionTextOnly);

}  // namespace
}  // namespace mossbridge
