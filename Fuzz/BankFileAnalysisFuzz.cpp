// Feeds arbitrary bytes through the whole bank-file road, statement or CSV, and plans the result against a
// ledger with and without the file's own rows already saved. The first byte picks the file name and the
// sign flip. Whatever the bytes, this must end without a crash, a hang or a broken invariant.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "Import/BankFileAnalysis.h"
#include "Import/ImportAnalyzer.h"
#include "Ledger/ImportPlanner.h"
#include "Ledger/Ledger.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

constexpr std::string_view kNames[] = {"fuzz.csv", "Statement.QFX", "BOI_Checking1234.csv", "export.txt"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mossbridge;
    if (size == 0) return 0;
    const std::string_view fileName = kNames[data[0] % 4];
    const bool flipSigns = (data[0] & 4) != 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

    const FileAnalysis analysis = ImportAnalyzer::analyze(fileName, bytes, ImportProfile::builtIns(), flipSigns);
    require(analysis.fileHash.size() == 64);
    // No bytes is an empty file; so is a file of nothing but blank lines, and an empty file reads no row.
    const bool empty = analysis.problem && *analysis.problem == ImportAnalyzer::kEmptyFileProblem;
    require(empty || !bytes.empty());
    require(!empty || (analysis.rows.empty() && analysis.issues.empty()));
    std::set<std::int64_t> lines;
    for (const ParsedRowView row : analysis.rows) lines.insert(row.line());
    for (const auto& issue : analysis.issues) lines.insert(issue.line);
    require(lines.size() == analysis.rows.size() + analysis.issues.size());

    const FileAnalysis single = ImportAnalyzer::analyze(fileName, bytes, ImportProfile::builtIns().front(), flipSigns);
    require(single.fileHash == analysis.fileHash);

    const UUID account = *UUID::parse("00000000-0000-4000-8000-000000000001");
    Ledger ledger;
    const ImportPlan fresh = ImportPlanner::plan(analysis, account, ledger);
    require(fresh.rows.size() == analysis.rows.size() && fresh.newCount() == analysis.rows.size());
    require(!fresh.previousImport);

    // The file imported once before: its rows saved under a batch of this file.
    ImportBatch batch;
    batch.id = *UUID::parse("00000000-0000-4000-8000-000000000002");
    batch.fileHash = analysis.fileHash;
    batch.accountID = account;
    ledger.batches.push_back(batch);
    std::uint64_t next = 3;
    for (const ParsedRowView row : analysis.rows) {
        // Each row reads back as the value it was made from, wherever the store keeps its texts.
        ParsedRows copied;
        copied.push_back(row.value());
        require(copied[0] == row && copied[0].value() == row.value());
        char id[37];
        std::snprintf(id, sizeof id, "00000000-0000-4000-8000-%012llu", static_cast<unsigned long long>(next++));
        LedgerTransaction saved(*UUID::parse(id), account, batch.id, row.line(), row.date(), row.postedDate(),
                                row.amount(), "USD", row.description().str(), ownedText(row.bankMerchant()),
                                ownedText(row.bankCategory()), ownedText(row.checkNumber()), row.status(),
                                row.fingerprint(), row.occurrence());
        saved.cardIdentifier = ownedText(row.cardIdentifier());
        saved.externalID = ownedText(row.externalID());
        ledger.transactions.put(saved);
    }
    const ImportPlan again = ImportPlanner::plan(analysis, account, ledger);
    require(again.rows.size() == analysis.rows.size());
    require(again.previousImport && again.previousImport->id == batch.id);
    require(again == ImportPlanner::plan(analysis, account, ledger));
    // Every saved transaction answers for at most one row.
    std::set<UUID> matched;
    for (const PlannedRow planned : again.rows) {
        if (planned.disposition.transactionID) require(matched.insert(*planned.disposition.transactionID).second);
    }
    return 0;
}
