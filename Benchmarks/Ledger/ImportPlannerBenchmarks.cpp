/*
 * Times the reading of a bank statement and the planning of its import, apart and then together. A
 * generated OFX text is the only input: the analyzer turns it into rows, and the same rows also
 * seed the ledger that the planner compares them with. The statement and the ledger are
 * function-local statics built on first use, so each benchmark asks for them before its timed loop
 * to keep their cost out of the figures.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "Import/BankFileAnalysis.h"
#include "Ledger/ImportPlanner.h"
#include "Ledger/Ledger.h"

using namespace mossbridge;

namespace {

// Also sets the pace of the dates: the day offset is i * 1100 / kRows, so about 91 rows share a
// day and the last row lands on offset 1099.
constexpr std::size_t kRows = 100'000;

// The saved rows, the pending charges and the planning calls must all name this one account,
// otherwise the plan would not be made against the account that holds the earlier rows.
const UUID& account() {
    static const UUID id = *UUID::parse("6D1F3E3A-2B51-4C7B-9E3C-1A2B3C4D5E6F");
    return id;
}

// A three-year statement of 100,000 transactions in the shapes banks write them: daily coffees of the same
// few amounts, groceries, fuel, transfers, with store numbers and a bank id on every row.
const std::string& statementBytes() {
    static const std::string bytes = [] {
        const char* merchants[] = {"STARBUCKS STORE", "TRADER JOE'S",  "SAFEWAY",     "SHELL OIL",  "CHEVRON",
                                   "WHOLEFDS MKT",    "TARGET",        "CVS/PHARMACY", "PEETS COFFEE",
                                   "HOME DEPOT",      "COSTCO WHSE",   "SQ *LOCAL BISTRO", "AMAZON MKTPLACE"};
        const std::int64_t usualAmounts[] = {-450, -525, -1299, -4500, -6000, -250000, 320000};
        // A fixed seed makes the statement the same on every run, so timings can be compared.
        // Adding, removing or reordering a draw changes every row after it.
        std::mt19937 random(20260305);
        std::string text = "OFXHEADER:100\nDATA:OFXSGML\n\n<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS><CURDEF>USD\n"
                           "<BANKACCTFROM><ACCTID>000123456789<ACCTTYPE>CHECKING</BANKACCTFROM><BANKTRANLIST>\n";
        // A row takes less than 180 bytes, so this single reservation holds the whole text and
        // appending never has to move it.
        text.reserve(kRows * 180);
        char line[256];
        for (std::size_t i = 0; i < kRows; ++i) {
            const LocalDate date = LocalDate::fromDayNumber(19'000 + static_cast<std::int64_t>(i * 1100 / kRows));
            // About one row in three repeats a usual amount; the others fall between -100 and
            // -20,099 cents. Only 320000 is money coming in.
            const std::int64_t amount = random() % 3 == 0 ? usualAmounts[random() % std::size(usualAmounts)]
                                                          : -static_cast<std::int64_t>(100 + random() % 20'000);
            const char* merchant = merchants[random() % std::size(merchants)];
            // The sign is printed separately from the magnitude, because dividing a negative
            // amount would put a minus in both parts: -450 must become -4.50, not -4.-50.
            const std::int64_t size = amount < 0 ? -amount : amount;
            std::snprintf(line, sizeof line,
                          "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>%04d%02d%02d120000<TRNAMT>%s%lld.%02lld<FITID>F%zu"
                          "<NAME>%s #%u<MEMO>POS PURCHASE</STMTTRN>\n",
                          date.year, date.month, date.day, amount < 0 ? "-" : "", static_cast<long long>(size / 100),
                          static_cast<long long>(size % 100), i, merchant, static_cast<unsigned>(random() % 900 + 100));
            text += line;
        }
        text += "</BANKTRANLIST></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\n";
        return text;
    }();
    return bytes;
}

// Nothing is cached here, so each call parses the whole statement again.
FileAnalysis analysis() {
    return ImportAnalyzer::analyze("statement.ofx", statementBytes(), ImportProfile::builtIns(), false);
}

// Every other row of the statement already saved in the account, as an earlier import of an overlapping
// statement would have left them, plus a few hundred pending charges that later posted.
const Ledger& halfImportedLedger() {
    static const Ledger ledger = [] {
        const FileAnalysis file = analysis();
        Ledger result;
        ImportBatch batch;
        batch.id = UUID::random();
        batch.fileHash = std::string(64, '0');
        batch.accountID = account();
        result.batches.push_back(batch);
        // Even rows only, so half of the statement is already known when it is planned again.
        for (std::size_t i = 0; i < file.rows.size(); i += 2) {
            const ParsedRowView row = file.rows[i];
            LedgerTransaction saved(UUID::random(), account(), batch.id, row.line(), row.date(), row.postedDate(),
                                    row.amount(), "USD", row.description().str(), ownedText(row.bankMerchant()),
                                    ownedText(row.bankCategory()), ownedText(row.checkNumber()), row.status(),
                                    row.fingerprint(), row.occurrence());
            // The bank id is not among the constructor's arguments, so it is set before the
            // transaction is put into the ledger.
            saved.externalID = ownedText(row.externalID());
            result.transactions.put(saved);
        }
        // Starting at 1 with an even step visits only odd rows (1, 201, 401), none of which was
        // saved above. With 100,000 rows that makes 500 charges.
        for (std::size_t i = 1; i < file.rows.size(); i += 200) {
            const ParsedRowView row = file.rows[i];
            // A pending charge keeps the row's amount and description but is dated two days
            // earlier, and has no batch, posted date or bank id. Its fingerprint is made from the
            // row index, so it is unique and differs from the row's own.
            LedgerTransaction pending(UUID::random(), account(), std::nullopt, 0, row.date().addingDays(-2),
                                      std::nullopt, row.amount(), "USD", row.description().str(),
                                      std::nullopt, std::nullopt,
                                      std::nullopt, TransactionStatus::pending, "pending:" + std::to_string(i), 1);
            result.transactions.put(pending);
        }
        return result;
    }();
    return ledger;
}

void BM_AnalyzeStatement(benchmark::State& state) {
    const auto& bytes = statementBytes();
    for (auto _ : state) benchmark::DoNotOptimize(analysis());
    // The total over all iterations, from which the library reports bytes per second.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_AnalyzeStatement)->Unit(benchmark::kMillisecond);

// The statement is analyzed once before the loop, so only planning is timed. The ledger is const
// and serves every iteration unchanged.
void BM_PlanAgainstHalfImportedLedger(benchmark::State& state) {
    const FileAnalysis file = analysis();
    const Ledger& ledger = halfImportedLedger();
    std::size_t duplicates = 0;
    for (auto _ : state) {
        const ImportPlan plan = ImportPlanner::plan(file, account(), ledger);
        duplicates = plan.duplicateCount();
        benchmark::DoNotOptimize(plan);
    }
    state.counters["duplicates"] = static_cast<double>(duplicates);
}
BENCHMARK(BM_PlanAgainstHalfImportedLedger)->Unit(benchmark::kMillisecond);

// The analysis runs inside the loop here, giving the cost of the whole way from bytes to plan.
void BM_AnalyzeAndPlan(benchmark::State& state) {
    const Ledger& ledger = halfImportedLedger();
    for (auto _ : state) {
        const ImportPlan plan = ImportPlanner::plan(analysis(), account(), ledger);
        benchmark::DoNotOptimize(plan);
    }
}
BENCHMARK(BM_AnalyzeAndPlan)->Unit(benchmark::kMillisecond);

}  // namespace
