// The value helpers sit under every import and report of a ten-year ledger
// (about 100,000 transactions): parsing amounts and dates of a bank file, and
// sorting and comparing names in text order.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "Values/LocalDate.h"
#include "Values/Money.h"
#include "Values/TextUtil.h"

namespace {

constexpr int kLedgerSize = 100'000;

// Builds the amounts before the timed loop, from a fixed seed, so runs of the same build parse the
// same texts. They lie between -5,000.00 and 5,000.00; even positions hold the plain decimal form
// and odd ones the USD format, so both forms get parsed.
std::vector<std::string> amountTexts() {
    std::mt19937 random(7);
    std::uniform_int_distribution<std::int64_t> cents(-500'000, 500'000);
    std::vector<std::string> texts;
    texts.reserve(kLedgerSize);
    for (int i = 0; i < kLedgerSize; ++i) {
        const std::int64_t amount = cents(random);
        texts.push_back(i % 2 == 0 ? mossbridge::Money::decimalString(amount)
                                   : mossbridge::Money::format(amount, "USD"));
    }
    return texts;
}

std::vector<std::string> names(bool withAccents) {
    // The accented e comes both as one code point and as a plain e with a combining accent, so
    // text that looks alike differs in bytes.
    static const char* const kWords[] = {"Blue", "Harbor", "caf\u00E9", "Market", "Cafe\u0301", "Deli", "north",
                                         "Pi\u00F1a", "Grocer", "Fuel", "Books", "\u00C9picerie"};
    std::mt19937 random(11);
    // Both bounds are inclusive, hence the minus one to stay inside the array.
    std::uniform_int_distribution<std::size_t> pick(0, std::size(kWords) - 1);
    std::vector<std::string> out;
    out.reserve(kLedgerSize);
    for (int i = 0; i < kLedgerSize; ++i) {
        std::string name;
        for (int w = 0; w < 3; ++w) {
            std::string word = kWords[pick(random)];
            if (!withAccents) word = mossbridge::TextUtil::uppercased(word.substr(0, 3)) + "X";
            name += (w == 0 ? "" : " ") + word;
        }
        out.push_back(name + " " + std::to_string(i % 97));
    }
    return out;
}

void BM_ParseCentsOfALedger(benchmark::State& state) {
    const std::vector<std::string> texts = amountTexts();
    for (auto _ : state) {
        // 100,000 amounts of up to 500,000 cents can reach 50,000,000,000, more than 32 bits hold.
        std::int64_t total = 0;
        for (const std::string& text : texts) total += mossbridge::Money::parseCents(text).value_or(0);
        // Uses the sum, so the compiler cannot drop the parsing as dead work.
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * kLedgerSize);
}
BENCHMARK(BM_ParseCentsOfALedger)->Unit(benchmark::kMillisecond);

void BM_ParseBankDatesOfALedger(benchmark::State& state) {
    std::vector<std::string> texts;
    for (int i = 0; i < kLedgerSize; ++i) {
        // Covers 3,650 consecutive days, just under ten years, so each date recurs about 27 times.
        // Month and day are written without leading zeros.
        const mossbridge::LocalDate date = mossbridge::LocalDate::fromDayNumber(16000 + i % 3650);
        texts.push_back(std::to_string(date.month) + "/" + std::to_string(date.day) + "/" + std::to_string(date.year));
    }
    for (auto _ : state) {
        int read = 0;
        for (const std::string& text : texts) {
            read += mossbridge::parseDate(mossbridge::DateLayout::monthDayYear, text) ? 1 : 0;
        }
        benchmark::DoNotOptimize(read);
    }
    state.SetItemsProcessed(state.iterations() * kLedgerSize);
}
BENCHMARK(BM_ParseBankDatesOfALedger)->Unit(benchmark::kMillisecond);

void BM_SortNamesInTextOrder(benchmark::State& state) {
    const std::vector<std::string> source = names(state.range(0) != 0);
    for (auto _ : state) {
        // Each pass needs a fresh unsorted copy, or later passes would sort names already in
        // order. The copying counts in the measured time.
        std::vector<std::string> sorted = source;
        std::stable_sort(sorted.begin(), sorted.end(), mossbridge::TextUtil::Less{});
        benchmark::DoNotOptimize(sorted.data());
    }
    state.SetItemsProcessed(state.iterations() * kLedgerSize);
}
// Runs twice, and the argument reaches names() as withAccents: 0 for the shortened uppercase
// words, 1 for the words as listed.
BENCHMARK(BM_SortNamesInTextOrder)->Arg(0)->Arg(1)->ArgNames({"accents"})->Unit(benchmark::kMillisecond);

}  // namespace
