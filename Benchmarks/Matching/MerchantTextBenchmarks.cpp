/*
 * Times how bank descriptions are read, normalized and matched, using one generated list of
 * 100,000 texts and, in one benchmark, the synthetic household's own descriptions. The generated
 * list is built once and shared by reference, so the benchmarks that use it see the same input in
 * the same order. Inputs for the later stages (rules, directory) are prepared before the timed
 * loop, which leaves only the stage itself on the clock. MerchantText::read goes through a
 * process-wide cache, so the uncached benchmarks construct MerchantText directly, while others
 * call read beforehand to warm that cache.
 */
#include "Matching/BuiltInKnowledge.h"
#include "Matching/MerchantText.h"
#include "Matching/PaymentServices.h"
#include "SyntheticHousehold.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

using namespace mossbridge;

namespace {

// A ten-year ledger's worth of bank descriptions in the shapes banks write
// them: card purchases with dates, store numbers and card tails, ACH debits,
// processor prefixes, web shops with order codes and person-to-person
// payments. Every text is distinct, so nothing is read twice by accident.
const std::vector<std::string>& bankTexts() {
    // Built on the first call and kept for the rest of the process. Benchmark functions can be
    // entered several times while the library settles on an iteration count, and without the
    // static each entry would generate the list again.
    static const std::vector<std::string> texts = [] {
        const char* merchants[] = {"STARBUCKS STORE", "TRADER JOE'S", "SAFEWAY", "SHELL OIL", "CHEVRON",
                                   "WHOLEFDS MKT",    "TARGET",       "CVS/PHARMACY", "PEETS COFFEE",
                                   "BLUE BOTTLE COFFEE", "LOCAL BISTRO", "HOME DEPOT", "COSTCO WHSE"};
        const char* cities[] = {"SAN FRANCISCO CA", "OAKLAND CA", "SAN JOSE CA", "BERKELEY CA", "PORTLAND OR"};
        const char* processors[] = {"SQ *", "TST* ", "SP ", "PY *"};
        const char* people[] = {"ANA RUIZ", "JOHN SMITH", "MEI CHEN", "SAM O'NEIL"};
        // The fixed seed gives the same list on every run of one build. The order in which the
        // operands of + are evaluated is left to the compiler, so another compiler may draw the
        // numbers in another order and produce other texts.
        std::mt19937 random(20240305);
        // Taking the array by reference keeps its length for std::size: with 13 merchants the
        // index runs from 0 to 12. Returning std::string lets the callers join pieces with +.
        auto pick = [&random](auto& list) { return std::string(list[random() % std::size(list)]); };
        // Draws one digit at a time, so leading zeros stay and the length is exact. A single
        // 32-bit draw could not fill the 15-digit numbers used below.
        auto digits = [&random](int count) {
            std::string out;
            for (int i = 0; i < count; ++i) out.push_back(static_cast<char>('0' + random() % 10));
            return out;
        };
        std::vector<std::string> list;
        list.reserve(100000);
        // Each pass adds exactly one text, so i is also the text's index and i % 6 its shape.
        // 100,000 is 6 * 16,666 + 4, so the first four shapes get 16,667 texts and the last two
        // 16,666.
        for (int i = 0; list.size() < 100000; ++i) {
            // Drawn on every pass, even for shapes that leave it out, so moving it into the cases
            // would change the random sequence and all later texts. Days stop at 28 and so exist
            // in every month.
            const std::string date = std::to_string(1 + random() % 12) + "/" + std::to_string(1 + random() % 28);
            switch (i % 6) {
            case 0:
                list.push_back("PURCHASE AUTHORIZED ON " + date + " " + pick(merchants) + " #" + digits(4) + " " +
                               pick(cities) + " S" + digits(15) + " CARD " + digits(4));
                break;
            case 1:
                list.push_back("POS DEBIT " + pick(merchants) + " " + digits(5) + " " + pick(cities));
                break;
            case 2:
                list.push_back("ACH DEBIT " + pick(merchants) + " " + digits(10) + " PPD ID: " + digits(10));
                break;
            case 3:
                // The prefixes bring their own separator, so none is added here: "SQ *" and
                // "SAFEWAY" give "SQ *SAFEWAY OAKLAND CA 123".
                list.push_back(pick(processors) + pick(merchants) + " " + pick(cities) + " " + digits(3));
                break;
            case 4:
                list.push_back("AMAZON.COM*" + digits(2) + "AB" + digits(5) + " AMZN.COM/BILL WA " + date);
                break;
            default:
                list.push_back("ZELLE PAYMENT TO " + pick(people) + " " + digits(11));
                break;
            }
        }
        return list;
    }();
    return texts;
}

void BM_ReadUncached(benchmark::State& state) {
    const auto& texts = bankTexts();
    for (auto _ : state)
        for (const auto& text : texts) benchmark::DoNotOptimize(MerchantText(text));
    // An iteration is one pass over the whole list, so the count is multiplied by its size: 3
    // iterations are 300,000 texts.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(texts.size()));
}
BENCHMARK(BM_ReadUncached)->Unit(benchmark::kMillisecond);

// The same texts with every pattern run on every text: what the literal
// checks in front of the patterns save.
void BM_ReadUncachedEveryPattern(benchmark::State& state) {
    // The same list and loop as BM_ReadUncached, so the two times can be compared directly.
    const auto& texts = bankTexts();
    for (auto _ : state)
        for (const auto& text : texts) benchmark::DoNotOptimize(MerchantText::readWithEveryPattern(text));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(texts.size()));
}
BENCHMARK(BM_ReadUncachedEveryPattern)->Unit(benchmark::kMillisecond);

// The synthetic household's bank texts, read afresh. The run stops with an
// error when any of them reads differently with every pattern run.
void BM_ReadHouseholdTexts(benchmark::State& state) {
    // Transactions without a bank merchant add one text and the others two, so the item count can
    // exceed the number of transactions. The strings are copied and don't depend on the household
    // afterwards.
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> list;
        for (const auto& transaction : bench::makeSyntheticHousehold().transactions) {
            list.push_back(transaction.rawDescription);
            if (transaction.bankMerchant) list.push_back(*transaction.bankMerchant);
        }
        return list;
    }();
    // Runs before the timed loop, so the double reading costs no measured time.
    for (const auto& text : texts)
        if (!(MerchantText(text) == MerchantText::readWithEveryPattern(text))) {
            // SkipWithError only marks the run as failed and doesn't leave the function, hence the
            // return. The message names the first differing text.
            state.SkipWithError(("reads differently with every pattern: " + text).c_str());
            return;
        }
    for (auto _ : state)
        for (const auto& text : texts) benchmark::DoNotOptimize(MerchantText(text));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(texts.size()));
}
BENCHMARK(BM_ReadHouseholdTexts)->Unit(benchmark::kMillisecond);

// After the first pass every reading comes from the process-wide cache.
void BM_ReadCached(benchmark::State& state) {
    const auto& texts = bankTexts();
    // Fills the cache ahead of the clock, otherwise the first timed pass would include the
    // uncached readings.
    for (const auto& text : texts) MerchantText::read(text);
    for (auto _ : state)
        for (const auto& text : texts) benchmark::DoNotOptimize(MerchantText::read(text));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(texts.size()));
}
BENCHMARK(BM_ReadCached)->Unit(benchmark::kMillisecond);

void BM_Normalize(benchmark::State& state) {
    const auto& texts = bankTexts();
    for (auto _ : state)
        for (const auto& text : texts) benchmark::DoNotOptimize(MerchantText::normalize(text));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(texts.size()));
}
BENCHMARK(BM_Normalize)->Unit(benchmark::kMillisecond);

void BM_BuiltInRuleMatch(benchmark::State& state) {
    std::vector<std::string> normalized;
    // The rules are given normalized text, so that step is done here and measured separately by
    // BM_Normalize.
    for (const auto& text : bankTexts()) normalized.push_back(MerchantText::normalize(text));
    const std::set<std::string> disabled;
    // Amounts alternate in sign by index. The list repeats six shapes in order, so even shapes
    // (dated card purchases, ACH debits, web orders) always get -1500 and odd ones always 1500. An
    // odd number of shapes would give each shape both signs.
    for (auto _ : state)
        for (std::size_t i = 0; i < normalized.size(); ++i)
            benchmark::DoNotOptimize(BuiltInRuleSet::match(normalized[i], i % 2 == 0 ? -1500 : 1500,
                                                           AccountType::checking, disabled));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(normalized.size()));
}
BENCHMARK(BM_BuiltInRuleMatch)->Unit(benchmark::kMillisecond);

void BM_DirectoryMatch(benchmark::State& state) {
    std::vector<std::string> cores;
    for (const auto& text : bankTexts()) cores.push_back(MerchantText::read(text).core);
    // Fetched before the loop, so whatever the first call to shared does stays out of the measured
    // time.
    const MerchantDirectory& directory = MerchantDirectory::shared();
    for (auto _ : state)
        for (const auto& core : cores) benchmark::DoNotOptimize(directory.match(core));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(cores.size()));
}
BENCHMARK(BM_DirectoryMatch)->Unit(benchmark::kMillisecond);

void BM_DirectoryClosest(benchmark::State& state) {
    std::vector<std::string> keys;
    // Takes every hundredth text, 1,000 keys in all. Because 100 % 6 is 4, the sample cycles
    // through shapes 0, 4 and 2: dated card purchases, web orders and ACH debits.
    for (std::size_t i = 0; i < bankTexts().size(); i += 100) keys.push_back(MerchantText::read(bankTexts()[i]).key);
    const MerchantDirectory& directory = MerchantDirectory::shared();
    for (auto _ : state)
        for (const auto& key : keys) benchmark::DoNotOptimize(directory.closest(key, 88));
    // Counts the 1,000 sampled keys, not the full list, so the rate is per lookup.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(keys.size()));
}
BENCHMARK(BM_DirectoryClosest)->Unit(benchmark::kMillisecond);

void BM_DetectPaymentService(benchmark::State& state) {
    const auto& texts = bankTexts();
    // Puts every text's reading in the cache first, so any reading detect takes from there is not
    // computed on the clock.
    for (const auto& text : texts) MerchantText::read(text);
    for (auto _ : state)
        for (const auto& text : texts) benchmark::DoNotOptimize(PaymentServices::detect(text));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(texts.size()));
}
BENCHMARK(BM_DetectPaymentService)->Unit(benchmark::kMillisecond);

}  // namespace
