/*
 * Checks how ImportPlanner::plan sorts the rows of a parsed file into new, duplicate, replacing a
 * pending charge, or possible duplicate. Short specs are turned into a FileAnalysis and a Ledger,
 * the planner runs on both, and its dispositions are turned into strings such as "duplicate:1" for
 * comparison. A table covers the single rules and their limits, two further tests cover very long
 * descriptions and a repeated import, and a last one compares random plans with a slow walk
 * written out in referencePlan. That walk restates the planner's rules, so a change to a rule has
 * to be made there and in the table as well.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "Import/ImportAnalyzer.h"
#include "Ledger/ImportPlanner.h"
#include "Ledger/Ledger.h"
#include "Matching/MerchantText.h"
#include "ModelSamples.h"

using namespace mossbridge;

namespace {

using mossbridge::testing::testUUID;

// The account being imported into; referencePlan has it built in, so the random comparison works
// for this account only.
const UUID kAccount = testUUID(9001);
const UUID kOtherAccount = testUUID(9002);
// Given both to the analysis and to batch 100, which is what makes that batch an earlier import of
// the same file.
const std::string kFileHash(64, 'a');

// Dates in the specs are small offsets from one fixed day, so day(2) lies exactly two days after
// day(0) and limits given in days can be read off the numbers.
LocalDate day(int d) { return LocalDate::fromDayNumber(20'000 + d); }

// Filled by position in the tables, so a field moved or inserted in the middle would shift the
// values of the cases below.
struct RowSpec {
    std::int64_t line;
    int date;
    std::int64_t amount;
    std::string description;
    TransactionStatus status = TransactionStatus::posted;
    std::optional<std::string> card = std::nullopt;
    std::optional<std::string> externalID = std::nullopt;
    // Numbers equal rows within one file from 1. The analyzer does not run here, so a test with
    // two equal rows must give the second one 2 by hand.
    std::int64_t occurrence = 1;
};

// Has the field order of RowSpec up to the occurrence, with an id in place of the line, so a saved
// transaction and its row can be compared by eye in a table.
struct SavedSpec {
    int id;
    int date;
    std::int64_t amount;
    std::string description;
    TransactionStatus status = TransactionStatus::posted;
    std::optional<std::string> card = std::nullopt;
    std::optional<std::string> externalID = std::nullopt;
    std::int64_t occurrence = 1;
    // Must be 100 or 200 to name a batch that makeLedger creates; left out, the transaction
    // belongs to no import.
    std::optional<int> batch = std::nullopt;
    bool voided = false;
    bool superseded = false;
    bool otherAccount = false;
    std::optional<std::string> fingerprint = std::nullopt;  // as the row's by default
};

ParsedRow makeRow(const RowSpec& spec) {
    ParsedRow row;
    row.line = spec.line;
    row.date = day(spec.date);
    row.amount = spec.amount;
    row.description = spec.description;
    row.status = spec.status;
    row.cardIdentifier = spec.card;
    row.externalID = spec.externalID;
    row.occurrence = spec.occurrence;
    return row;
}

// The result belongs to kAccount unless the spec asks for the other one.
LedgerTransaction makeSaved(const SavedSpec& spec) {
    LedgerTransaction saved;
    saved.id = testUUID(spec.id);
    saved.accountID = spec.otherAccount ? kOtherAccount : kAccount;
    saved.date = day(spec.date);
    saved.amount = spec.amount;
    saved.rawDescription = spec.description;
    saved.status = spec.status;
    saved.cardIdentifier = spec.card;
    saved.externalID = spec.externalID;
    saved.occurrence = spec.occurrence;
    saved.voided = spec.voided;
    // No transaction with this id is added; for matching it only counts that the field is set.
    if (spec.superseded) saved.supersededBy = testUUID(8888);
    if (spec.batch) saved.batchID = testUUID(*spec.batch);
    // Built with the analyzer's own function, so a saved text and a row that differ only in case
    // and spacing, like "SHELL OIL 123" and "Shell  oil 123", get the same key.
    saved.fingerprint = spec.fingerprint.value_or(ImportAnalyzer::fingerprint(saved.date, saved.amount, spec.description));
    return saved;
}

// Skips parsing altogether: rows go in exactly as specified, in the order given, under the hash
// that batch 100 also carries.
FileAnalysis makeAnalysis(const std::vector<RowSpec>& rows) {
    FileAnalysis analysis;
    analysis.id = testUUID(7000);
    analysis.fileHash = kFileHash;
    for (const auto& spec : rows) analysis.rows.push_back(makeRow(spec));
    return analysis;
}

// Batch 100 came from this very file; batch 200 from another.
Ledger makeLedger(const std::vector<SavedSpec>& saved) {
    Ledger ledger;
    ImportBatch thisFile;
    thisFile.id = testUUID(100);
    thisFile.fileHash = kFileHash;
    thisFile.accountID = kAccount;
    // Copied from the first batch, so both belong to kAccount and differ only in id and file hash.
    ImportBatch otherFile = thisFile;
    otherFile.id = testUUID(200);
    otherFile.fileHash = std::string(64, 'b');
    ledger.batches.push_back(thisFile);
    ledger.batches.push_back(otherFile);
    for (const auto& spec : saved) ledger.transactions.put(makeSaved(spec));
    return ledger;
}

// Keeps the kind of decision and the number of the saved transaction, which is all the expected
// strings in the tables spell out.
std::string describe(const RowDisposition& disposition) {
    // The last group of a UUID's text starts at character 24, after 8-4-4-4 digits and four
    // hyphens.
    const std::string id = disposition.transactionID ? disposition.transactionID->text().substr(24) : "";
    // Reading the group as a number drops its leading zeros, so 000000000003 becomes ":3". The
    // empty case is split off first because stoll throws on an empty string.
    const std::string number = id.empty() ? "" : ":" + std::to_string(std::stoll(id));
    switch (disposition.which) {
        case RowDisposition::Case::newRow: return "new";
        case RowDisposition::Case::duplicate: return "duplicate" + number;
        case RowDisposition::Case::replacesPending: return "replacesPending" + number;
        case RowDisposition::Case::possibleDuplicate: return "possibleDuplicate" + number;
    }
    // Reached only if the enum holds a value outside the four cases.
    return "?";
}

// Keeps the order of the plan's rows, so a position in the result is a position in the file.
std::vector<std::string> dispositions(const ImportPlan& plan) {
    std::vector<std::string> result;
    for (const PlannedRow planned : plan.rows) result.push_back(describe(planned.disposition));
    return result;
}

// Short names, because the status stands in the middle of the positional specs and must be written
// out whenever a later field is set.
constexpr auto pending = TransactionStatus::pending;
constexpr auto kPosted = TransactionStatus::posted;

TEST(ImportPlannerTest, Dispositions) {
    // Each case is planned against a ledger of its own, so the ids may start again at 1 in every
    // case.
    const struct {
        const char* name;
        std::vector<SavedSpec> saved;
        // The dates of the rows also set the range in which near matches are looked for. That is
        // why some cases hold a filler row such as {2, 1, -100, "X"}: it stretches the file to day
        // 1, and without it the saved charge of day 1 would fall outside and the similar row on
        // day 0 would come out as new.
        std::vector<RowSpec> rows;
        // One string per row, in file order; the number after the colon is the id of the saved
        // transaction, not the line of the row.
        std::vector<std::string> expected;
    } kCases[] = {
        {"no live transactions", {}, {{1, 0, -500, "SHELL"}, {2, 1, 700, "PAYROLL"}}, {"new", "new"}},
        {"duplicate by fingerprint and occurrence", {{1, 0, -500, "SHELL OIL 123"}}, {{1, 0, -500, "Shell  oil 123"}},
         {"duplicate:1"}},
        {"duplicate by bank id", {{1, 0, -500, "SHELL", kPosted, std::nullopt, "F1"}},
         {{1, 0, -500, "SHELL", kPosted, std::nullopt, "F1"}}, {"duplicate:1"}},
        {"bank id with another fingerprint is held back",
         {{1, 0, -500, "SHELL", kPosted, std::nullopt, "F1"}},
         {{1, 2, -500, "SHELL REWORDED", kPosted, std::nullopt, "F1"}}, {"possibleDuplicate:1"}},
        {"bank id on two saved transactions falls back to the fingerprint",
         {{1, 0, -500, "SHELL", kPosted, std::nullopt, "F1"}, {2, 5, -900, "OTHER", kPosted, std::nullopt, "F1"}},
         {{1, 5, -900, "OTHER", kPosted, std::nullopt, "F1"}}, {"duplicate:2"}},
        {"bank id of a pending charge that posted", {{1, 0, -500, "SHELL", pending, std::nullopt, "F1"}},
         {{1, 1, -520, "SHELL", kPosted, std::nullopt, "F1"}}, {"replacesPending:1"}},
        {"pending saved with the same fingerprint is replaced", {{1, 0, -500, "SHELL", pending}},
         {{1, 0, -500, "SHELL"}}, {"replacesPending:1"}},
        {"second identical charge finds the saved one claimed", {{1, 0, -500, "COFFEE", kPosted, "Card ending 1111"}},
         {{1, 0, -500, "COFFEE", kPosted, "card ending 1111", std::nullopt, 1},
          {2, 0, -500, "COFFEE", kPosted, "Card ending 1111", std::nullopt, 2}},
         {"duplicate:1", "new"}},
        {"voided, superseded and other-account transactions never match",
         {{1, 0, -500, "SHELL", kPosted, std::nullopt, std::nullopt, 1, std::nullopt, true},
          {2, 0, -500, "SHELL", kPosted, std::nullopt, std::nullopt, 1, std::nullopt, false, true},
          {3, 0, -500, "SHELL", kPosted, std::nullopt, std::nullopt, 1, std::nullopt, false, false, true}},
         {{1, 0, -500, "SHELL"}}, {"new"}},
        {"card on the row only: fingerprint match needs the same file",
         {{1, 0, -500, "SHELL", kPosted, std::nullopt, std::nullopt, 1, 100},
          {2, 3, -700, "BAKERY", kPosted, std::nullopt, std::nullopt, 1, 200}},
         {{1, 0, -500, "SHELL", kPosted, "Card ending 1111"}, {2, 3, -700, "BAKERY", kPosted, "Card ending 1111"}},
         {"duplicate:1", "possibleDuplicate:2"}},
        {"pending -5000 replaced by -6000 two days later", {{1, 0, -5000, "STARBUCKS STORE 123", pending}},
         {{1, 2, -6000, "STARBUCKS STORE 123"}}, {"replacesPending:1"}},
        {"thirty percent more still replaces", {{1, 0, -5000, "STARBUCKS STORE 123", pending}},
         {{1, 2, -6500, "STARBUCKS STORE 123"}}, {"replacesPending:1"}},
        {"a cent over thirty percent does not", {{1, 0, -5000, "STARBUCKS STORE 123", pending}},
         {{1, 2, -6501, "STARBUCKS STORE 123"}}, {"new"}},
        {"a smaller posted amount does not", {{1, 0, -5000, "STARBUCKS STORE 123", pending}},
         {{1, 2, -4500, "STARBUCKS STORE 123"}}, {"new"}},
        {"money in must be equal", {{1, 0, 4000, "REFUND STORE", pending}}, {{1, 2, 5000, "REFUND STORE"}}, {"new"}},
        {"posted two days before the pending charge", {{1, 2, -5000, "STARBUCKS STORE 123", pending}},
         {{1, 0, -5000, "STARBUCKS STORE 123"}}, {"new"}},
        {"posted one day before the pending charge", {{1, 1, -5000, "STARBUCKS STORE 123", pending}},
         {{1, 0, -5000, "STARBUCKS STORE 123"}}, {"replacesPending:1"}},
        {"posted eight days after", {{1, 0, -5000, "STARBUCKS STORE 123", pending}},
         {{1, 8, -5000, "STARBUCKS STORE 123"}}, {"new"}},
        {"posted seven days after", {{1, 0, -5000, "STARBUCKS STORE 123", pending}},
         {{1, 7, -5000, "STARBUCKS STORE 123"}}, {"replacesPending:1"}},
        {"unrelated merchant never replaces", {{1, 0, -5000, "STARBUCKS STORE 123", pending}},
         {{1, 2, -6000, "HOME DEPOT"}}, {"new"}},
        {"two qualifying pending charges: no replacement",
         {{1, 0, -5000, "STARBUCKS STORE 123", pending}, {2, 1, -5000, "STARBUCKS STORE 123", pending}},
         {{1, 2, -6000, "STARBUCKS STORE 123"}}, {"new"}},
        {"a pending row never replaces a pending charge", {{1, 0, -5000, "STARBUCKS STORE 123", pending}},
         {{1, 2, -5000, "STARBUCKS STORE 123", pending}}, {"new"}},
        {"same amount on the same day, unrelated text", {{1, 0, -500, "ACME WIDGETS"}},
         {{1, 0, -500, "ZEBRA COFFEE"}}, {"possibleDuplicate:1"}},
        {"same amount a day apart, unrelated text", {{1, 1, -500, "ACME WIDGETS"}},
         {{1, 0, -500, "ZEBRA COFFEE"}, {2, 1, -100, "X"}}, {"new", "new"}},
        {"same amount a day apart, similar text", {{1, 1, -500, "ACME WIDGETS 42"}},
         {{1, 0, -500, "ACME WIDGETS 77"}, {2, 1, -100, "X"}}, {"possibleDuplicate:1", "new"}},
        {"saved transaction outside the file's dates", {{1, 3, -500, "ACME WIDGETS"}},
         {{1, 1, -500, "ACME WIDGETS"}, {2, 2, -100, "X"}}, {"new", "new"}},
        {"pending row, posted saved, no cards", {{1, 1, -500, "ACME"}},
         {{1, 0, -500, "UNRELATED", pending}, {2, 3, -1, "X"}}, {"duplicate:1", "new"}},
        {"pending row, posted saved, equal cards", {{1, 1, -500, "ACME", kPosted, "Card ending 1111"}},
         {{1, 0, -500, "UNRELATED", pending, "Card ending 1111"}, {2, 3, -1, "X"}}, {"duplicate:1", "new"}},
        {"pending row, posted saved, cards differ in case", {{1, 1, -500, "ACME", kPosted, "Card ending 1111"}},
         {{1, 0, -500, "UNRELATED", pending, "CARD ENDING 1111"}, {2, 3, -1, "X"}},
         {"possibleDuplicate:1", "new"}},
        {"pending row, posted saved, card on one side", {{1, 1, -500, "ACME"}},
         {{1, 0, -500, "UNRELATED", pending, "Card ending 1111"}, {2, 3, -1, "X"}},
         {"possibleDuplicate:1", "new"}},
        {"pending row, posted saved, other card", {{1, 1, -500, "ACME", kPosted, "Card ending 2222"}},
         {{1, 0, -500, "UNRELATED", pending, "Card ending 1111"}, {2, 3, -1, "X"}}, {"new", "new"}},
        {"the earliest candidate wins, not the nearest",
         {{5, 0, -500, "ACME WIDGETS"}, {4, 2, -500, "ACME WIDGETS"}},
         {{1, 2, -500, "ACME WIDGETS 9"}, {2, 0, -1, "X"}}, {"possibleDuplicate:5", "new"}},
        {"equal dates: the smallest id text wins",
         {{12, 1, -500, "ACME WIDGETS"}, {3, 1, -500, "ACME WIDGETS"}},
         {{1, 1, -500, "ACME WIDGETS 9"}}, {"possibleDuplicate:3"}},
        {"exact matches of the whole file come before near matches", {{1, 0, -500, "ACME WIDGETS"}},
         {{1, 0, -500, "ACME WIDGETS 9"}, {2, 0, -500, "ACME WIDGETS"}}, {"new", "duplicate:1"}},
    };
    // The limits are tried from both sides: against a pending -5000 a posted -6500 still replaces
    // and -6501 does not, seven days later still replaces and eight does not, one day earlier does
    // and two days do not.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto ledger = makeLedger(c.saved);
        const auto plan = ImportPlanner::plan(makeAnalysis(c.rows), kAccount, ledger);
        EXPECT_EQ(dispositions(plan), c.expected);
    }
}

// A description of kilobytes gives a bounded duplicate key, and a transaction saved with the whole key (as an
// earlier version kept it) reads back with the bounded one: the same file imported again finds its rows, and two
// long descriptions that differ only at their ends stay apart.
TEST(ImportPlannerTest, LongDescriptionsKeepBoundedKeysThatStillMatchTheirRows) {
    const std::string longText(5000, 'Q');
    // The same length and the same first 4999 characters; only the last one differs.
    const std::string endsElsewhere = longText.substr(0, 4999) + "R";
    const std::vector<RowSpec> rows = {{1, 0, -500, longText}, {2, 0, -500, endsElsewhere}, {3, 1, -700, "BAKERY"}};
    // The key in its unshortened form: ISO date, amount and normalized text, joined by bars.
    const std::string wholeKey = day(0).iso() + "|-500|" + MerchantText::normalize(longText);
    // If the limit were ever raised above this length, the checks below would no longer test any
    // shortening, so the test stops here instead.
    ASSERT_GT(wholeKey.size(), kMaxFingerprintBytes);

    const std::string bounded = ImportAnalyzer::fingerprint(day(0), -500, longText);
    EXPECT_LE(bounded.size(), kMaxFingerprintBytes);
    // Shortening the stored whole key has to give the same result as making the key afresh from
    // the row; otherwise old transactions would stop matching.
    EXPECT_EQ(bounded, boundedFingerprint(wholeKey));
    // A key merely cut off before the last character would be equal for both texts.
    EXPECT_NE(bounded, ImportAnalyzer::fingerprint(day(0), -500, endsElsewhere));

    LedgerTransaction earlier = makeSaved({1, 0, -500, longText, kPosted, std::nullopt, std::nullopt, 1, 100});
    // makeSaved has already set the bounded key, so the whole one is put in its place before the
    // record is encoded.
    earlier.fingerprint = wholeKey;
    const std::string stored = encodeRecord(earlier);
    // A record can be read in two ways, and both have to shorten the key on the way in.
    for (const bool tree : {false, true}) {
        SCOPED_TRACE(tree ? "tree reader" : "fast reader");
        const LedgerTransaction back =
            tree ? fromJSON<LedgerTransaction>(parseJSON(stored)) : decodeRecord<LedgerTransaction>(stored);
        EXPECT_EQ(back.fingerprint, bounded);
        Ledger ledger = makeLedger({});
        ledger.transactions.put(back);
        const auto plan = ImportPlanner::plan(makeAnalysis(rows), kAccount, ledger);
        // The second row has the date and amount of the saved charge and would otherwise be a
        // possible duplicate, but the first row has already claimed that charge by its exact key.
        EXPECT_EQ(dispositions(plan), (std::vector<std::string>{"duplicate:1", "new", "new"}));
    }
}

TEST(ImportPlannerTest, SameFileImportedAgain) {
    // The two BAKERY rows share date, amount and text and are told apart by occurrence 1 and 2
    // alone; the waived fee shows that an amount of zero is matched like any other.
    std::vector<RowSpec> rows = {{1, 0, -500, "SHELL", kPosted, std::nullopt, "F1"},
                                 {2, 1, -700, "BAKERY"},
                                 {3, 1, -700, "BAKERY", kPosted, std::nullopt, std::nullopt, 2},
                                 {4, 2, 0, "FEE WAIVED"},
                                 {5, 3, 9000, "PAYROLL"}};
    auto analysis = makeAnalysis(rows);
    // Issues and line counts play no part in matching; they are set so that the plan can be seen
    // to carry them over.
    analysis.issues = {RowIssue{6, "No amount in this row.", "x"}};
    analysis.blankLines = 2;
    analysis.skippedLines = 1;

    // Every row but the last was saved by the earlier import of this file.
    std::vector<SavedSpec> saved = {{1, 0, -500, "SHELL", kPosted, std::nullopt, "F1", 1, 100},
                                    {2, 1, -700, "BAKERY", kPosted, std::nullopt, std::nullopt, 1, 100},
                                    {3, 1, -700, "BAKERY", kPosted, std::nullopt, std::nullopt, 2, 100},
                                    {4, 2, 0, "FEE WAIVED", kPosted, std::nullopt, std::nullopt, 1, 100}};
    const auto ledger = makeLedger(saved);
    const auto plan = ImportPlanner::plan(analysis, kAccount, ledger);
    EXPECT_EQ(dispositions(plan),
              (std::vector<std::string>{"duplicate:1", "duplicate:2", "duplicate:3", "duplicate:4", "new"}));
    // Found through batch 100, which has both the hash of the analysis and the account being
    // planned for.
    ASSERT_TRUE(plan.previousImport.has_value());
    EXPECT_EQ(plan.previousImport->id, testUUID(100));
    EXPECT_EQ(plan.analysisID, analysis.id);
    EXPECT_EQ(plan.accountID, kAccount);
    EXPECT_EQ(plan.issues, analysis.issues);
    EXPECT_EQ(plan.blankLines, 2);
    EXPECT_EQ(plan.skippedLines, 1);
    EXPECT_EQ(plan.duplicateCount(), 4u);
    EXPECT_EQ(plan.newCount(), 1u);
    // Only the new row counts in the totals: the payroll of 9000 comes in, while the duplicates of
    // -500, -700 and -700 add nothing to the money going out.
    EXPECT_EQ(plan.totals().moneyIn, 9000);
    EXPECT_EQ(plan.totals().moneyOut, 0);
    // The dates do span the duplicates: the one new row is on day 3, yet the range begins at day
    // 0.
    EXPECT_EQ(plan.firstDate(), day(0));
    EXPECT_EQ(plan.lastDate(), day(3));

    // The same file planned against another account: nothing saved there and no earlier import.
    const auto elsewhere = ImportPlanner::plan(analysis, kOtherAccount, ledger);
    EXPECT_EQ(elsewhere.newCount(), 5u);
    // The file hash still equals that of batch 100, but that batch belongs to kAccount.
    EXPECT_FALSE(elsewhere.previousImport.has_value());

    // An empty analysis carries its issues and line counts over.
    auto empty = analysis;
    empty.rows = {};
    const auto emptyPlan = ImportPlanner::plan(empty, kAccount, ledger);
    EXPECT_TRUE(emptyPlan.rows.empty());
    EXPECT_EQ(emptyPlan.issues, analysis.issues);
    // The earlier import is recognized by the file and the account, so it is found even without
    // rows.
    EXPECT_TRUE(emptyPlan.previousImport.has_value());
}

// ---------------------------------------------------------------------------------------------------------
// The planner against a direct reading of the rules: every saved transaction walked for every row.

bool equalIgnoringCase(const std::string& a, const std::string& b) {
    auto fold = [](std::string s) {
        // Goes through unsigned char because tolower is undefined for negative values other than
        // EOF, which a plain char may hold.
        for (auto& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        return s;
    };
    return fold(a) == fold(b);
}

// Decides in two passes. The first settles exact matches for the whole file, by bank id and then
// by fingerprint; the second takes the rows left over and looks for a pending charge to replace,
// then for a near match. A saved transaction that one row has taken is closed to all later rows.
// The work grows with rows times transactions, which is fine for the small random ledgers.
std::vector<RowDisposition> referencePlan(const FileAnalysis& analysis, const Ledger& ledger) {
    // Holds pointers into the ledger, which must therefore outlive this call's work unchanged;
    // claims are compared by these addresses.
    std::vector<const LedgerTransaction*> live;
    for (const auto& t : ledger.transactions) {
        if (t.accountID == kAccount && !t.supersededBy && !t.voided) live.push_back(&t);
    }
    std::vector<const LedgerTransaction*> claimed;
    auto isClaimed = [&](const LedgerTransaction* t) { return std::find(claimed.begin(), claimed.end(), t) != claimed.end(); };
    // True for a transaction of batch 100 and false for batch 200, for no batch, and for a batch
    // id the ledger does not hold.
    auto fromThisFile = [&](const LedgerTransaction* t) {
        if (!t->batchID) return false;
        for (const auto& batch : ledger.batches) {
            if (batch.id == *t->batchID) return batch.fileHash == analysis.fileHash;
        }
        return false;
    };
    // The loose card test of the second pass: a card missing on either side fits anything. The
    // exact pass is stricter about a card on one side only.
    auto cardsFit = [](const std::optional<std::string>& a, const std::optional<std::string>& b) {
        return !a || !b || equalIgnoringCase(*a, *b);
    };
    // Empty means that the first pass left the row open.
    std::vector<std::optional<RowDisposition>> decided(analysis.rows.size());
    // Runs over all rows before any near match is tried. With "ACME WIDGETS" saved and the rows
    // "ACME WIDGETS 9" and "ACME WIDGETS", the first row would otherwise take the charge that the
    // second matches exactly.
    for (std::size_t r = 0; r < analysis.rows.size(); ++r) {
        const ParsedRow row = analysis.rows[r].value();
        const bool posted = row.status == TransactionStatus::posted;
        if (row.externalID) {
            std::vector<const LedgerTransaction*> found;
            for (auto* t : live) {
                if (t->externalID == row.externalID && !isClaimed(t)) found.push_back(t);
            }
            // An id found on no open transaction, or on several, proves nothing, and the row goes
            // on to the fingerprint test below.
            if (found.size() == 1) {
                auto* t = found[0];
                claimed.push_back(t);
                // A pending charge that has now posted is replaced even if its amount moved, as
                // from -500 to -520. In the other cases the bank id alone is not enough: with a
                // different fingerprint the row is only a possible duplicate.
                decided[r] = t->status == TransactionStatus::pending && posted ? RowDisposition::replacesPending(t->id)
                             : t->fingerprint == row.fingerprint()           ? RowDisposition::duplicate(t->id)
                                                                            : RowDisposition::possibleDuplicate(t->id);
                continue;
            }
        }
        std::vector<const LedgerTransaction*> found;
        for (auto* t : live) {
            // The occurrence must agree too, so a second equal coffee, numbered 2, does not match
            // the saved one numbered 1.
            if (t->fingerprint != row.fingerprint() || isClaimed(t) || t->occurrence != row.occurrence) continue;
            // With cards on both sides they must be equal apart from case, and with none on either
            // side there is nothing to compare. With a card on one side only, the transaction must
            // come from this same file: batch 100 passes, and batch 200 is left to the near
            // matches.
            const bool agree = (row.cardIdentifier && t->cardIdentifier)
                                   ? equalIgnoringCase(*row.cardIdentifier, *t->cardIdentifier)
                                   : (!row.cardIdentifier && !t->cardIdentifier) || fromThisFile(t);
            if (agree) found.push_back(t);
        }
        // Several equally good matches leave the row open rather than picking one by ledger order.
        if (found.size() == 1) {
            claimed.push_back(found[0]);
            decided[r] = found[0]->status == TransactionStatus::pending && posted
                             ? RowDisposition::replacesPending(found[0]->id)
                             : RowDisposition::duplicate(found[0]->id);
        }
    }
    // The second pass can take the first fit it meets, so it needs an order that does not depend
    // on the ledger: by date, then by id text. The first pass needs none, as it accepts a match
    // only when it is the sole one.
    std::vector<const LedgerTransaction*> sorted = live;
    std::stable_sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) {
        if (a->date != b->date) return a->date < b->date;
        return a->id.text() < b->id.text();
    });
    const auto first = analysis.firstDate();
    const auto last = analysis.lastDate();
    // Compares the merchant keys of the two descriptions, not the raw bank texts.
    auto similarity = [](const LedgerTransaction* t, const ParsedRow& row) {
        return KeySimilarity::score(MerchantText(t->rawDescription).key, MerchantText(row.description).key, 0);
    };
    for (std::size_t r = 0; r < analysis.rows.size(); ++r) {
        if (decided[r]) continue;
        const ParsedRow row = analysis.rows[r].value();
        const auto rowDay = row.date.dayNumber();
        if (row.status == TransactionStatus::posted) {
            std::vector<const LedgerTransaction*> found;
            for (auto* t : sorted) {
                if (t->status != TransactionStatus::pending || isClaimed(t) || !cardsFit(row.cardIdentifier, t->cardIdentifier)) continue;
                // Positive when the row is later than the saved charge; a posting may come one day
                // before the pending date and up to seven days after it.
                const auto diff = rowDay - t->date.dayNumber();
                if (diff < -1 || diff > 7) continue;
                // Besides an equal amount, money going out may grow by up to thirty percent,
                // tested in whole numbers to avoid rounding. For a pending -5000 the limit is
                // 65000: -6500 gives 65000 and fits, -6501 gives 65010 and does not. A smaller
                // charge, or money coming in that differs at all, does not fit.
                const bool amountFits = row.amount == t->amount ||
                                        (row.amount < 0 && t->amount < 0 && -row.amount * 10 <= -t->amount * 13 &&
                                         -row.amount > -t->amount);
                if (!amountFits || similarity(t, row) < 60) continue;
                found.push_back(t);
            }
            // With two pending charges that qualify there is no telling which one posted, so
            // neither is replaced and the row moves on to the near matches.
            if (found.size() == 1) {
                claimed.push_back(found[0]);
                decided[r] = RowDisposition::replacesPending(found[0]->id);
                continue;
            }
        }
        // Stands unless the loop below finds a near match.
        decided[r] = RowDisposition::newRow();
        // The range check below reads both dates, which a file without rows does not have.
        if (!first) continue;
        for (auto* t : sorted) {
            // Near matches need the very same amount; the thirty percent applies to pending
            // charges being replaced and nowhere else.
            if (isClaimed(t) || !cardsFit(row.cardIdentifier, t->cardIdentifier) || t->amount != row.amount) continue;
            // A saved charge on day 3 is passed over when the file covers days 1 to 2, even if the
            // text is equal and the row is only two days away.
            if (t->date < *first || t->date > *last) continue;
            const auto diff = rowDay - t->date.dayNumber();
            if (diff < -3 || diff > 3) continue;
            const bool savedPosted = t->status == TransactionStatus::posted;
            const bool rowPending = row.status == TransactionStatus::pending;
            // The text does not matter on the same day, nor when a pending row meets a posted
            // charge. Otherwise the score must reach 50, so "ZEBRA COFFEE" a day away from "ACME
            // WIDGETS" stays new.
            if (!(diff == 0 || (savedPosted && rowPending)) && similarity(t, row) < 50) continue;
            claimed.push_back(t);
            // Cards are compared exactly here, case included: two missing cards count as equal and
            // give a duplicate, while "Card ending 1111" against "CARD ENDING 1111" gives only a
            // possible one.
            decided[r] = rowPending && savedPosted && t->cardIdentifier == row.cardIdentifier
                             ? RowDisposition::duplicate(t->id)
                             : RowDisposition::possibleDuplicate(t->id);
            // The first fit in date order wins, not the closest: a row on day 2 takes the charge
            // of day 0 although another lies on day 2.
            break;
        }
    }
    std::vector<RowDisposition> result;
    // The second pass has filled every gap by now, so the fallback only serves to unwrap the
    // optional.
    for (const auto& d : decided) result.push_back(d.value_or(RowDisposition::newRow()));
    return result;
}

TEST(ImportPlannerTest, AgreesWithAWalkOverEverySavedTransaction) {
    // A fixed seed, so a round that fails will fail again on the next run.
    std::mt19937 random(20260305);
    // The list must not be empty, since its size is the divisor.
    auto pick = [&](auto const& options) { return options[random() % options.size()]; };
    // Chosen around the thirty percent limit: from -500, the amounts -600 and -650 are within it,
    // and -651 and -1000 are beyond it.
    const std::vector<std::int64_t> amounts = {-500, -600, -650, -651, -1000, 500, 0};
    const std::vector<std::string> descriptions = {"STARBUCKS STORE 123", "STARBUCKS 99", "SHELL OIL", "AMAZON MKTPLACE",
                                                   "ACME WIDGETS"};
    // The empty choice is listed twice, so about two in five have no card; two of the others
    // differ only in case.
    const std::vector<std::optional<std::string>> cards = {std::nullopt, std::nullopt, "Card ending 1234",
                                                          "card ending 1234", "Card ending 9999"};
    // With so few ids, several saved transactions often share one, which exercises the fall back
    // to the fingerprint.
    const std::vector<std::optional<std::string>> ids = {std::nullopt, std::nullopt, "A", "B", "C"};
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        std::vector<SavedSpec> saved;
        // May be zero, so an empty ledger is tried as well.
        const int savedCount = static_cast<int>(random() % 12);
        for (int i = 0; i < savedCount; ++i) {
            // Days run from 0 to 11, wide enough to pass both the seven days allowed for posting
            // and the three allowed for near matches.
            SavedSpec spec{i + 1, static_cast<int>(random() % 12), pick(amounts), pick(descriptions)};
            spec.status = random() % 3 == 0 ? pending : kPosted;
            spec.card = pick(cards);
            spec.externalID = pick(ids);
            spec.occurrence = 1 + static_cast<std::int64_t>(random() % 2);
            // About a third belong to a batch, split evenly between this file and the other one.
            if (random() % 3 == 0) spec.batch = random() % 2 ? 100 : 200;
            spec.voided = random() % 10 == 0;
            spec.superseded = random() % 10 == 0;
            spec.otherAccount = random() % 10 == 0;
            saved.push_back(spec);
        }
        std::vector<RowSpec> rows;
        const int rowCount = static_cast<int>(random() % 10);
        for (int i = 0; i < rowCount; ++i) {
            RowSpec spec{i + 1, static_cast<int>(random() % 12), pick(amounts), pick(descriptions)};
            spec.status = random() % 4 == 0 ? pending : kPosted;
            spec.card = pick(cards);
            spec.externalID = pick(ids);
            // Drawn at random rather than counted, so equal rows can carry the same occurrence and
            // compete for one saved transaction.
            spec.occurrence = 1 + static_cast<std::int64_t>(random() % 2);
            rows.push_back(spec);
        }
        const auto analysis = makeAnalysis(rows);
        const auto ledger = makeLedger(saved);
        const auto plan = ImportPlanner::plan(analysis, kAccount, ledger);
        const auto expected = referencePlan(analysis, ledger);
        // Stops the test on a difference in length, because the loop below indexes both lists by
        // the same number.
        ASSERT_EQ(plan.rows.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(describe(plan.rows[i].disposition), describe(expected[i])) << "row " << i + 1;
        }

        // The order in which the ledger holds its transactions changes nothing.
        std::shuffle(saved.begin(), saved.end(), random);
        // Compares the whole planned rows, not just their descriptions as strings.
        EXPECT_EQ(ImportPlanner::plan(analysis, kAccount, makeLedger(saved)).rows, plan.rows);
    }
}

}  // namespace
