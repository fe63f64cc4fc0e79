/*
 * Exercises committing planned bank files into a ledger, taking a batch back out, and dissolving a
 * transfer pair. Most tests follow one path: parsed rows get a disposition, are gathered into a
 * test file, become a commit item and go to commitImport, after which the saved transactions are
 * looked up by batch and source line. Dispositions are chosen by hand, so a test can state what
 * the plan says about a row instead of provoking it through the analyzer and planner. Each test
 * builds its own ledger, and the undo tests must commit first because the batch id comes from the
 * commit's result. What a call wrote is checked twice, in the ledger itself and in the delta that
 * reports the changed, deleted and kept records.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Import/BankFileAnalysis.h"
#include "Ledger/ImportPlanner.h"
#include "Ledger/Ledger.h"
#include "Ledger/Refiling.h"
#include "LedgerFixtures.h"
#include "LedgerSnapshot.h"

namespace mossbridge {
namespace {

using Fixtures::day;
using Fixtures::id;
using H = Fixtures::HouseholdIDs;

const UUID kChecking = id(H::kChecking);
const UUID kCard = id(H::kCard);
// The wallet and savings ids must differ from every id the household fixture hands out, because
// importLedger adds these two accounts to that household.
const UUID kWallet = id(12);
const UUID kSavings = id(13);
const UUID kPending = id(H::kFirstTransaction + 5);  // CORNER CAFE #12, pending on the card, −12.00

// The household with a cash wallet and a savings account, every transfer already paired, nothing left to pair.
Ledger importLedger() {
    // The extra accounts go at the end so the household's own positions hold: tests reach checking
    // as accounts position 0 and the card as position 1, and an insertion before them would make
    // those updates hit the wrong account.
    Ledger ledger = Fixtures::householdLedger();
    ledger.accounts.push_back(Fixtures::account(kWallet, "Wallet", AccountType::cash));
    ledger.accounts.push_back(Fixtures::account(kSavings, "Savings", AccountType::savings));
    // A commit ends with a pairing run over the ledger. Pairs still open at this point would be
    // made by that run and show up as changes no test row caused, which would upset the
    // before-and-after comparisons of the skip and undo tests.
    ledger.pairTransfers();
    return ledger;
}

// Builds a row as if a file had been read already. Amounts are whole cents and negative for money
// out, so −19.99 is passed as -1999.
ParsedRow parsedRow(std::int64_t line, LocalDate date, Cents amount, std::string description) {
    ParsedRow row;
    row.line = line;
    row.date = date;
    row.amount = amount;
    // The raw text has to be put together before the description is moved from on the next line.
    // It holds the cents as an integer, for example "2025-02-03,-1999,HARDWARE BARN 0042", and
    // this is the text that later turns up as the kept source line.
    row.rawText = date.iso() + "," + std::to_string(amount) + "," + description;
    row.description = std::move(description);
    return row;
}

// No columns are set, since the rows built here are already parsed. The id is the part the tests
// look for afterwards, on the batch and on the account.
ImportProfile layout(std::string profileID) {
    ImportProfile profile;
    profile.id = std::move(profileID);
    profile.name = "Test bank";
    return profile;
}

// A row of a test file and what its plan does with it.
struct TestRow {
    ParsedRow row;
    RowDisposition disposition;
};

// The defaults describe a file that can go in: an existing account, a layout and no currency hint.
// A test therefore changes just the property it is about, and clearing profileID gives a file
// whose layout was not recognized.
struct TestFile {
    std::string fileName = "january.csv";
    UUID accountID = kChecking;
    std::vector<TestRow> rows;
    std::vector<RowIssue> issues;
    // These are source line numbers, not positions in rows: in the counting test, 4 names the
    // third row.
    std::set<std::int64_t> forcedLines;
    std::optional<std::string> profileID = "test-bank";
    std::optional<std::string> currencyHint;
};

// Turns a test file into what commitImport takes, an analysis together with its plan. Each call
// makes a new analysis id, so the same test file can be committed more than once, as the skip test
// does.
ImportCommitItem item(const TestFile& file) {
    ImportCommitItem result;
    result.analysis.id = UUID::random();
    result.analysis.fileName = file.fileName;
    result.analysis.fileHash = std::string(64, 'a');
    if (file.profileID) result.analysis.profile = layout(*file.profileID);
    // Rows and dispositions are matched by position, so both lists are filled in the same loop and
    // end up equally long and in the same order.
    std::vector<RowDisposition> dispositions;
    for (const TestRow& row : file.rows) {
        result.analysis.rows.push_back(row.row);
        dispositions.push_back(row.disposition);
    }
    result.analysis.issues = file.issues;
    // A fixed number for each test file, which is where the two blank lines in the expected counts
    // come from.
    result.analysis.blankLines = 2;
    result.analysis.currencyHint = file.currencyHint;
    // Ties the plan to its analysis; the id must be copied after the analysis has received its
    // random one.
    result.plan.analysisID = result.analysis.id;
    result.plan.accountID = file.accountID;
    result.plan.rows = PlannedRows(result.analysis.rows, std::move(dispositions));
    result.forcedLines = file.forcedLines;
    return result;
}

TestRow planned(ParsedRow row, RowDisposition disposition = RowDisposition::newRow()) {
    return TestRow{std::move(row), disposition};
}

const LedgerTransaction* savedFromLine(const Ledger& ledger, const UUID& batchID, std::int64_t line) {
    for (const LedgerTransaction& t : ledger.transactions) {
        if (t.batchID == batchID && t.sourceLine == line) return &t;
    }
    return nullptr;
}

// Counting the whole batch also catches rows saved by mistake on a line the test does not look up.
std::size_t transactionsOfBatch(const Ledger& ledger, const UUID& batchID) {
    std::size_t count = 0;
    for (const LedgerTransaction& t : ledger.transactions) count += t.batchID == batchID ? 1 : 0;
    return count;
}

// A file handed over to the commit is let go of once its rows are transactions: the rows and the file's text
// they point into are freed before the commit returns, and what was saved does not depend on them. Only the kept
// original lines, which point into that text instead of copying it, hold it until the save has written them.
TEST(CommitImportTests, AHandedOverFileIsLetGoOfOnceItsRowsAreSaved) {
    // Both settings run through the same file, so the only difference between the passes is
    // whether the original lines are kept.
    for (const bool keepLines : {false, true}) {
        SCOPED_TRACE(keepLines ? "lines kept" : "no lines kept");
        Ledger ledger = importLedger();
        ledger.settings.update([&](LedgerSettings& settings) { settings.keepSourceText = keepLines; });
        // The test must not own the text itself once the file is handed over: the shared pointer
        // is moved into the analyzer below and only a weak one stays here. Another shared owner in
        // the test would keep the text alive and the expiry check could not succeed.
        auto bytes =
            std::make_shared<const std::string>("Date,Description,Amount\n02/03/2025,HARDWARE BARN 0042,-19.99\n");
        const std::weak_ptr<const std::string> watch = bytes;
        ImportProfile profile = layout("test-bank");
        profile.requiredHeaders = {"Date", "Description", "Amount"};
        profile.dateColumn = "Date";
        profile.descriptionColumn = "Description";
        profile.amountColumn = "Amount";
        std::vector<ImportCommitItem> items(1);
        items[0].analysis = ImportAnalyzer::analyze("february.csv", std::move(bytes), profile, false);
        // The plan reads the analysis and the ledger, so it has to be made before the items are
        // moved into the commit.
        items[0].plan = ImportPlanner::plan(items[0].analysis, kCard, ledger);
        ASSERT_EQ(items[0].plan.newCount(), 1u);
        // What holds the rows themselves (a text from elsewhere is kept by the rows' own store).
        const std::weak_ptr<const void> rowsWatch = items[0].analysis.rows.keeperOf("elsewhere");

        // The items are moved in so that the commit holds the last reference to the rows. The
        // result sits behind a pointer because the kept-lines pass has to destroy it early, before
        // the end of the scope.
        auto result = std::make_unique<ImportCommitResult>(ledger.commitImport(std::move(items), Fixtures::now()));
        EXPECT_EQ(watch.expired(), !keepLines);
        // Kept lines hold the file's bytes, never the rows read from them.
        EXPECT_TRUE(rowsWatch.expired());
        ASSERT_EQ(result->batches.size(), 1u);
        const LedgerTransaction* saved = savedFromLine(ledger, result->batches[0].id, 2);
        ASSERT_NE(saved, nullptr);
        EXPECT_EQ(saved->rawDescription, "HARDWARE BARN 0042");
        // The fingerprint joins date, cents and description with bars: 02/03/2025 is read month
        // first and becomes 2025-02-03, and -19.99 becomes -1999.
        EXPECT_EQ(saved->fingerprint, "2025-02-03|-1999|HARDWARE BARN 0042");
        if (keepLines) {
            ASSERT_EQ(result->delta.sourceLines.size(), 1u);
            EXPECT_EQ(result->delta.sourceLines[0].text, "02/03/2025,HARDWARE BARN 0042,-19.99");
            // A copy of the delta (a save merged with a later one) keeps the text too.
            const LedgerDelta merged = result->delta;
            // Destroying the original result leaves the copied delta as the remaining holder of
            // the text. Without this step the checks below would pass even if the copy did not
            // keep the bytes alive.
            result.reset();
            EXPECT_FALSE(watch.expired());
            EXPECT_EQ(merged.sourceLines[0].text, "02/03/2025,HARDWARE BARN 0042,-19.99");
        } else {
            EXPECT_TRUE(result->delta.sourceLines.empty());
        }
    }
}

// A long commit lets its matcher forget the descriptions it has read; what it files must not change.
TEST(CommitImportTests, FilingThatForgetsItsReadingsFilesTheSame) {
    const Ledger ledger = importLedger();
    std::vector<LedgerTransaction> rows;
    // Reuses the household's own transactions as input and strips the review state, the match
    // method and the pair, so that the refiler treats them as rows not yet filed.
    for (const LedgerTransaction& t : ledger.transactions) {
        LedgerTransaction fresh = t;
        fresh.review = ReviewState::unresolved;
        fresh.method = MatchMethod::none;
        fresh.transferPairID.reset();
        rows.push_back(fresh);
        rows.push_back(fresh);  // read twice: once remembered, once read again after forgetting
    }
    // Guards against an empty or tiny fixture, with which the comparison at the end would prove
    // next to nothing.
    ASSERT_GT(rows.size(), 10u);
    // Files the same rows with or without forgetting. Each run gets its own copy of the ledger and
    // of the rows, so nothing the first run files can influence the second.
    auto fileAll = [&](bool forget) {
        Ledger copy = ledger;
        LedgerDelta delta;
        std::vector<UUID> created;
        Refiler refiler(copy, delta, created);
        std::vector<LedgerTransaction> filed = rows;
        for (LedgerTransaction& t : filed) {
            refiler.refile(t);
            // A bound of zero after each row makes the refiler drop what it remembers, so the
            // second copy of a row has to be read again instead of being answered from memory.
            if (forget) refiler.boundMemory(0);
        }
        return filed;
    };
    EXPECT_EQ(fileAll(true), fileAll(false));
}

TEST(CommitImportTests, EveryDispositionIsCountedAndOnlyTheImportedRowsAreSaved) {
    Ledger ledger = importLedger();
    TestFile file;
    file.rows = {
        planned(parsedRow(2, day(2025, 2, 3), -1999, "HARDWARE BARN 0042")),
        planned(parsedRow(3, day(2025, 1, 28), -450, "CORNER CAFE #12 SEATTLE WA"),
                RowDisposition::duplicate(id(H::kFirstTransaction))),
        planned(parsedRow(4, day(2025, 2, 4), -8210, "FRESH MARKET 0042"),
                RowDisposition::possibleDuplicate(id(H::kFirstTransaction + 1))),
        planned(parsedRow(5, day(2025, 2, 5), -8210, "FRESH MARKET 0042"),
                RowDisposition::possibleDuplicate(id(H::kFirstTransaction + 1))),
        planned(parsedRow(6, day(2025, 2, 9), -1200, "CORNER CAFE #12"), RowDisposition::replacesPending(kPending)),
    };
    file.accountID = kCard;
    file.issues = {RowIssue{7, "The amount can't be read.", "2025-02-10,??,BROKEN"}};
    // Line 2 is new and line 3 a duplicate: naming them forces nothing.
    file.forcedLines = {2, 3, 4};

    const ImportCommitResult result = ledger.commitImport({item(file)}, Fixtures::now(60));

    ASSERT_EQ(result.batches.size(), 1u);
    const ImportBatch& batch = result.batches[0];
    ImportCounts expected;
    expected.totalRows = 6;
    expected.imported = 1;
    expected.duplicates = 1;
    expected.replacedPending = 1;
    expected.heldDuplicates = 1;
    expected.forcedDuplicates = 1;
    expected.errors = 1;
    expected.blank = 2;
    EXPECT_EQ(batch.counts, expected);
    EXPECT_EQ(batch.fileName, "january.csv");
    EXPECT_EQ(batch.fileHash, std::string(64, 'a'));
    EXPECT_EQ(batch.accountID, kCard);
    EXPECT_EQ(batch.profileID, "test-bank");
    EXPECT_EQ(batch.importedAt, Fixtures::now(60));
    EXPECT_EQ(batch.firstDate, day(2025, 1, 28)) << "the duplicate's date counts";
    EXPECT_EQ(batch.lastDate, day(2025, 2, 9));
    ASSERT_EQ(ledger.batches.size(), 1u);
    EXPECT_EQ(ledger.batches[0], batch);
    EXPECT_TRUE(result.delta.isChanged(RecordKind::batch, batch.id));

    EXPECT_EQ(transactionsOfBatch(ledger, batch.id), 3u) << "new + forced + replacing";
    for (std::int64_t line : {2, 4, 6}) {
        const LedgerTransaction* saved = savedFromLine(ledger, batch.id, line);
        ASSERT_NE(saved, nullptr) << line;
        EXPECT_TRUE(result.delta.isChanged(RecordKind::transaction, saved->id)) << line;
    }
    EXPECT_EQ(savedFromLine(ledger, batch.id, 3), nullptr);
    EXPECT_EQ(savedFromLine(ledger, batch.id, 5), nullptr);

    // Kept lines: the saved rows in file order, then the unreadable line; nothing for held rows or duplicates.
    std::vector<std::int64_t> keptLines;
    for (const SourceLine& kept : result.delta.sourceLines) {
        EXPECT_EQ(kept.batchID, batch.id);
        keptLines.push_back(kept.line);
    }
    EXPECT_EQ(keptLines, (std::vector<std::int64_t>{2, 4, 6, 7}));
    EXPECT_EQ(result.delta.sourceLines.back().text, "2025-02-10,??,BROKEN");
    EXPECT_EQ(result.delta.sourceLines.front().text, "2025-02-03,-1999,HARDWARE BARN 0042");
    EXPECT_EQ(result.delta.deletedCount(RecordKind::transaction), 0u) << "a commit deletes nothing";
}

TEST(CommitImportTests, ASavedRowCarriesTheRowsFactsInTheAccountsCurrency) {
    Ledger ledger = importLedger();
    // Position 1 is the card account. The row below names this same card text, which is how the
    // saved row comes to inherit Sam's assignment.
    ledger.accounts.update(1, [](Account& card) {
        card.cardAssignments["Card ending 4321"] = SpendingAssignment::person(id(H::kSam));
    });
    ParsedRow row = parsedRow(9, day(2025, 2, 3), -1999, "HARDWARE BARN 0042");
    row.postedDate = day(2025, 2, 4);
    row.bankMerchant = "Hardware Barn";
    row.bankCategory = "Home Improvement";
    row.checkNumber = "1042";
    row.status = TransactionStatus::pending;
    row.occurrence = 2;
    row.cardIdentifier = "Card ending 4321";
    row.externalID = "FIT-77";
    TestFile file;
    file.accountID = kCard;
    // Neither the row nor the file is given a currency, so the USD expected below has to come from
    // the account.
    file.rows = {planned(row)};

    const ImportCommitResult result = ledger.commitImport({item(file)}, Fixtures::now());

    const LedgerTransaction* saved = savedFromLine(ledger, result.batches.at(0).id, 9);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->accountID, kCard);
    EXPECT_EQ(saved->date, row.date);
    EXPECT_EQ(saved->postedDate, row.postedDate);
    EXPECT_EQ(saved->amount, -1999);
    EXPECT_EQ(saved->currency, "USD");
    EXPECT_EQ(saved->rawDescription, "HARDWARE BARN 0042");
    EXPECT_EQ(saved->bankMerchant, "Hardware Barn");
    EXPECT_EQ(saved->bankCategory, "Home Improvement");
    EXPECT_EQ(saved->checkNumber, "1042");
    EXPECT_EQ(saved->status, TransactionStatus::pending);
    EXPECT_EQ(saved->fingerprint, row.fingerprint());
    EXPECT_EQ(saved->occurrence, 2);
    EXPECT_EQ(saved->cardIdentifier, "Card ending 4321");
    EXPECT_EQ(saved->externalID, "FIT-77");
    EXPECT_EQ(saved->inheritedAssignment, SpendingAssignment::person(id(H::kSam))) << "the card's default";
    // An inherited default is stored apart from an assignment made on the transaction itself. The
    // commit fills the first and leaves the second empty, so a default can be told from a choice.
    EXPECT_EQ(saved->spendingAssignment, std::nullopt);
    EXPECT_EQ(saved->supersededBy, std::nullopt);
    EXPECT_FALSE(saved->voided);
    EXPECT_EQ(saved->note, "");
    EXPECT_EQ(saved->entrySource, std::nullopt);
}

// The money goes out in the first file and comes in through the second, so the pair cannot be made
// until the second file's rows are saved as well.
TEST(CommitImportTests, SavedRowsAreFiledAndTransfersPairedInOnePass) {
    Ledger ledger = importLedger();
    TestFile file;
    file.rows = {
        planned(parsedRow(2, day(2025, 2, 3), -450, "CORNER CAFE #12 SEATTLE WA")),
        planned(parsedRow(3, day(2025, 2, 4), -40000, "ONLINE TRANSFER TO SAVINGS")),
    };
    TestFile savings;
    savings.fileName = "savings.csv";
    savings.accountID = kSavings;
    savings.rows = {planned(parsedRow(2, day(2025, 2, 5), 40000, "TRANSFER FROM CHECKING"))};

    const ImportCommitResult result = ledger.commitImport({item(file), item(savings)}, Fixtures::now());

    ASSERT_EQ(result.batches.size(), 2u);
    const LedgerTransaction* coffee = savedFromLine(ledger, result.batches[0].id, 2);
    ASSERT_NE(coffee, nullptr);
    EXPECT_EQ(coffee->merchantID, id(H::kCafe)) << "filed under the learned merchant";
    EXPECT_EQ(coffee->categoryID, id(H::kDining));
    EXPECT_EQ(coffee->review, ReviewState::automatic);

    const LedgerTransaction* out = savedFromLine(ledger, result.batches[0].id, 3);
    const LedgerTransaction* in = savedFromLine(ledger, result.batches[1].id, 2);
    ASSERT_NE(out, nullptr);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(out->transferPairID, in->id) << "rows of two files of one commit pair with each other";
    EXPECT_EQ(in->transferPairID, out->id);
}

TEST(CommitImportTests, AFileThatCannotGoInIsPassedOverAndSaysWhy) {
    // Each case spoils one property of a file that would otherwise go in, so the reported reason
    // can only stem from that property.
    const struct {
        const char* name;
        std::function<void(TestFile&)> adjust;
        ImportSkipReason reason;
        const char* message;
    } kCases[] = {
        {"account no longer there", [](TestFile& s) { s.accountID = id(99); }, ImportSkipReason::accountMissing,
         "\u201Cjanuary.csv\u201D wasn\u2019t imported because its account is no longer in the ledger."},
        {"no layout", [](TestFile& s) { s.profileID.reset(); }, ImportSkipReason::noLayout,
         "\u201Cjanuary.csv\u201D wasn\u2019t imported because its layout wasn\u2019t recognized."},
        {"cash wallet", [](TestFile& s) { s.accountID = kWallet; }, ImportSkipReason::cashWallet,
         "\u201Cjanuary.csv\u201D wasn\u2019t imported because \u201CWallet\u201D is a cash wallet, and cash "
         "wallets don\u2019t take bank files."},
        {"another currency", [](TestFile& s) { s.currencyHint = "EUR"; }, ImportSkipReason::currencyMismatch,
         "\u201Cjanuary.csv\u201D wasn\u2019t imported because it is in EUR and \u201CJoint Checking\u201D is kept "
         "in USD."},
        {"currency compared as exact text", [](TestFile& s) { s.currencyHint = "usd"; },
         ImportSkipReason::currencyMismatch,
         "\u201Cjanuary.csv\u201D wasn\u2019t imported because it is in usd and \u201CJoint Checking\u201D is kept "
         "in USD."},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Ledger ledger = importLedger();
        const Fixtures::LedgerSnapshot untouched = Fixtures::LedgerSnapshot::of(ledger);
        TestFile refused;
        refused.rows = {planned(parsedRow(2, day(2025, 2, 3), -1999, "HARDWARE BARN 0042"))};
        // An unreadable line is added because it too would be kept if the file went in. A refused
        // file must leave behind neither its rows nor such lines.
        refused.issues = {RowIssue{3, "The date can't be read.", "??"}};
        c.adjust(refused);
        TestFile accepted;
        accepted.fileName = "february.csv";
        // This file has one row and no unreadable line, so the single kept line expected at the
        // end of the case is its own.
        accepted.rows = {planned(parsedRow(2, day(2025, 2, 8), -2500, "HARDWARE BARN 0042"))};

        // Alone, the refused file changes nothing at all.
        const ImportCommitResult alone = ledger.commitImport({item(refused)}, Fixtures::now());
        EXPECT_TRUE(alone.batches.empty());
        ASSERT_EQ(alone.outcomes.size(), 1u);
        EXPECT_FALSE(alone.outcomes[0].imported());
        EXPECT_EQ(alone.outcomes[0].skipped, c.reason);
        EXPECT_EQ(alone.outcomes[0].message(), c.message);
        EXPECT_EQ(alone.skipped().size(), 1u);
        EXPECT_TRUE(alone.delta.isEmpty());
        EXPECT_EQ(Fixtures::differences(untouched, Fixtures::LedgerSnapshot::of(ledger)), "");

        // Beside a good file, only the good one goes in, and the outcomes keep the items' order.
        const ImportCommitResult both = ledger.commitImport({item(refused), item(accepted)}, Fixtures::now());
        // Outcomes run parallel to the items handed in, while batches hold just the files that
        // went in. With the first file refused, outcome 1 therefore belongs to batch 0, and code
        // that uses one index for both lists would mix them up.
        ASSERT_EQ(both.outcomes.size(), 2u);
        EXPECT_EQ(both.outcomes[0].skipped, c.reason);
        EXPECT_TRUE(both.outcomes[1].imported());
        EXPECT_EQ(both.outcomes[1].message(), "");
        ASSERT_EQ(both.batches.size(), 1u);
        EXPECT_EQ(both.batches[0].fileName, "february.csv");
        EXPECT_EQ(both.outcomes[1].batch, both.batches[0]);
        EXPECT_EQ(ledger.batches.size(), 1u);
        EXPECT_EQ(both.delta.sourceLines.size(), 1u) << "no kept line of the refused file";
    }
}

TEST(CommitImportTests, KeptLinesFollowTheSettingAndTheLayoutIsRememberedOnTheAccount) {
    const struct {
        const char* name;
        bool keepSourceText;
        std::optional<std::string> accountLayout;
        // The file has one saved row and one unreadable line, so two lines are kept when the
        // setting is on and none when it is off.
        std::size_t keptLines;
        // The account counts as changed only when its remembered layout really changes. In the
        // last case it already holds "test-bank", so it must not be reported in the delta.
        bool accountMarked;
    } kCases[] = {
        {"lines kept, layout new to the account", true, std::nullopt, 2, true},
        {"lines not kept, another layout before", false, std::string("old-bank"), 0, true},
        {"same layout already", true, std::string("test-bank"), 2, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Ledger ledger = importLedger();
        ledger.settings.update([&](LedgerSettings& s) { s.keepSourceText = c.keepSourceText; });
        // Position 0 is checking, the account a test file goes to unless told otherwise.
        ledger.accounts.update(0, [&](Account& a) { a.profileID = c.accountLayout; });
        TestFile file;
        file.rows = {planned(parsedRow(2, day(2025, 2, 3), -1999, "HARDWARE BARN 0042"))};
        file.issues = {RowIssue{3, "The date can't be read.", "??"}};

        const ImportCommitResult result = ledger.commitImport({item(file)}, Fixtures::now());

        EXPECT_EQ(result.delta.sourceLines.size(), c.keptLines);
        EXPECT_EQ(ledger.account(kChecking)->profileID, "test-bank");
        EXPECT_EQ(result.delta.isChanged(RecordKind::account, kChecking), c.accountMarked);
    }
}

TEST(CommitImportTests, AnEmptyCommitStillPairsTransfers) {
    Ledger ledger = Fixtures::householdLedger();  // its card payment and checking payment are not paired yet
    // No item means no batch and no outcome, yet the closing pairing run still takes place. The
    // plain household is used because importLedger has already paired everything and would leave
    // this run nothing to find.
    const ImportCommitResult result = ledger.commitImport({}, Fixtures::now());
    EXPECT_TRUE(result.batches.empty());
    EXPECT_TRUE(result.outcomes.empty());
    EXPECT_TRUE(result.delta.isChanged(RecordKind::transaction, id(H::kFirstTransaction + 3)));
    EXPECT_EQ(ledger.transactions.at(id(H::kFirstTransaction + 3)).transferPairID, id(H::kFirstTransaction + 4));
}

// --- A pending charge that posts ---

struct Posting {
    // Ledger and result travel together because the accessors below look up the batch's row in
    // this very ledger. The references they return point into it and last no longer than the
    // Posting does.
    Ledger ledger;
    ImportCommitResult result;
    const LedgerTransaction& posted() const { return *savedFromLine(ledger, result.batches.at(0).id, 6); }
    const LedgerTransaction& pending() const { return ledger.transactions.at(kPending); }
};

// Commits one posted row that replaces the pending charge. The ledger is taken by value, so the
// caller's own copy keeps its state from before the commit. The replacement is stated in the
// disposition, which means nothing here depends on the planner recognizing the charge.
Posting post(Ledger ledger, const std::optional<std::string>& rowCard = std::nullopt) {
    ParsedRow row = parsedRow(6, day(2025, 1, 9), -1200, "CORNER CAFE #12");
    row.cardIdentifier = rowCard;
    TestFile file;
    file.accountID = kCard;
    file.rows = {planned(row, RowDisposition::replacesPending(kPending))};
    ImportCommitResult result = ledger.commitImport({item(file)}, Fixtures::now());
    return Posting{std::move(ledger), std::move(result)};
}

// A confirmed filing moves over as a whole: kind, category, merchant, method, evidence, review,
// note and assignment. Groceries is chosen because the matcher files this cafe under dining, so a
// second filing of the posted row would be noticed.
TEST(PendingChargePostsTests, TheUsersFilingAndNoteMoveToThePostedRow) {
    Ledger ledger = importLedger();
    ledger.transactions.update(kPending, [](LedgerTransaction& t) {
        t.kind = TransactionKind::expense;
        t.categoryID = id(H::kGroceries);  // not what the learned merchant would say
        t.merchantID = id(H::kCafe);
        t.method = MatchMethod::manual;
        t.evidence = "Set by you.";
        t.review = ReviewState::confirmed;
        t.note = "Team breakfast";
        t.spendingAssignment = SpendingAssignment::shared();
    });

    const Posting p = post(ledger);

    // The pending charge is not deleted. It stays in the ledger and points at the row that took
    // its place, which is what lets an undo bring it back.
    EXPECT_EQ(p.pending().supersededBy, p.posted().id);
    EXPECT_TRUE(p.result.delta.isChanged(RecordKind::transaction, kPending));
    EXPECT_EQ(p.posted().kind, TransactionKind::expense);
    EXPECT_EQ(p.posted().categoryID, id(H::kGroceries)) << "not filed again";
    EXPECT_EQ(p.posted().merchantID, id(H::kCafe));
    EXPECT_EQ(p.posted().method, MatchMethod::manual);
    EXPECT_EQ(p.posted().evidence, "Set by you.");
    EXPECT_EQ(p.posted().review, ReviewState::confirmed);
    EXPECT_EQ(p.posted().note, "Team breakfast");
    EXPECT_EQ(p.posted().spendingAssignment, SpendingAssignment::shared());
    // A replacing row is counted under replacedPending and not under imported as well, so the
    // counts of one file do not overlap.
    EXPECT_EQ(p.result.batches[0].counts.replacedPending, 1);
    EXPECT_EQ(p.result.batches[0].counts.imported, 0);
}

TEST(PendingChargePostsTests, ANoteOnAnUnconfirmedChargeIsNotLost) {
    Ledger ledger = importLedger();
    // Only the note is set and the charge stays unconfirmed. Its filing is then left to the
    // matcher, while the note is carried over whatever the review state.
    ledger.transactions.update(kPending, [](LedgerTransaction& t) { t.note = "Ask Sam about this"; });

    const Posting p = post(ledger);

    EXPECT_EQ(p.posted().note, "Ask Sam about this");
    EXPECT_EQ(p.posted().merchantID, id(H::kCafe)) << "filed afresh by the matcher";
    EXPECT_EQ(p.posted().review, ReviewState::automatic);
}

TEST(PendingChargePostsTests, CardAndInheritedAssignmentCarryOverUnlessThePostedRowNamesTheFirstCard) {
    const SpendingAssignment sam = SpendingAssignment::person(id(H::kSam));
    const SpendingAssignment alex = SpendingAssignment::person(id(H::kAlex));
    const SpendingAssignment shared = SpendingAssignment::shared();
    // The card and the inherited assignment are decided separately. In the first case the row's
    // card 2222 wins, yet the inheritance stays shared from the pending charge, although 2222 is
    // assigned to Sam. In the third case the pending charge names no card, so 2222 decides both
    // and the result is Sam.
    const struct {
        const char* name;
        std::optional<std::string> pendingCard;
        std::optional<SpendingAssignment> pendingInherited;
        std::optional<std::string> rowCard;
        std::optional<std::string> expectedCard;
        SpendingAssignment expectedInherited;
    } kCases[] = {
        {"both name a card: the row's card, the pending inheritance", std::string("Card ending 1111"), shared,
         std::string("Card ending 2222"), std::string("Card ending 2222"), shared},
        {"only the pending names one", std::string("Card ending 1111"), shared, std::nullopt,
         std::string("Card ending 1111"), shared},
        {"only the row names one: its card decides", std::nullopt, shared, std::string("Card ending 2222"),
         std::string("Card ending 2222"), sam},
        {"pending inherited nothing: the default stays", std::string("Card ending 1111"), std::nullopt,
         std::nullopt, std::string("Card ending 1111"), alex},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Ledger ledger = importLedger();
        // Only card 2222 gets an assignment here. Alex, expected in the last case, is what the
        // fixture's card account yields when the pending charge has nothing to pass on.
        ledger.accounts.update(1, [&](Account& card) { card.cardAssignments["Card ending 2222"] = sam; });
        ledger.transactions.update(kPending, [&](LedgerTransaction& t) {
            t.cardIdentifier = c.pendingCard;
            t.inheritedAssignment = c.pendingInherited;
        });

        const Posting p = post(ledger, c.rowCard);

        EXPECT_EQ(p.posted().cardIdentifier, c.expectedCard);
        EXPECT_EQ(p.posted().inheritedAssignment, c.expectedInherited);
        EXPECT_EQ(p.posted().spendingAssignment, std::nullopt) << "the pending one had none";
    }
}

TEST(PendingChargePostsTests, APairedPendingChargeReleasesItsPartner) {
    Ledger ledger = importLedger();
    // The pending charge was paired with a refund-like money in on checking, by the pairing alone.
    LedgerTransaction partner = Fixtures::transaction(id(300), kChecking, day(2025, 1, 9), 1200, "ZELLE FROM SAM");
    // The pair is written by hand on both sides, each naming the other. Method transferPair
    // together with an automatic review marks the filing as the pairing's own, and that is what
    // allows it to be withdrawn when the pair ends.
    partner.kind = TransactionKind::transfer;
    partner.method = MatchMethod::transferPair;
    partner.review = ReviewState::automatic;
    partner.transferPairID = kPending;
    ledger.transactions.put(partner);
    ledger.transactions.update(kPending, [](LedgerTransaction& t) {
        t.kind = TransactionKind::transfer;
        t.method = MatchMethod::transferPair;
        t.review = ReviewState::automatic;
        t.transferPairID = id(300);
    });

    const Posting p = post(ledger);

    EXPECT_EQ(p.pending().transferPairID, std::nullopt) << "cleared by the pairing run that ends the commit";
    // The posted row has the same day and the opposite amount, -1200 against 1200, and still does
    // not take the pending charge's place in the pair: the partner ends up without one.
    const LedgerTransaction& released = p.ledger.transactions.at(id(300));
    EXPECT_TRUE(p.result.delta.isChanged(RecordKind::transaction, id(300)));
    EXPECT_EQ(released.transferPairID, std::nullopt);
    EXPECT_EQ(released.kind, TransactionKind::unknown) << "the pairing's filing goes with the pair";
    EXPECT_EQ(released.review, ReviewState::unresolved);
    EXPECT_EQ(released.evidence, "Its matching transfer was removed.");
}

TEST(PendingChargePostsTests, APendingChargeRemovedMeanwhileLeavesAnOrdinaryRow) {
    Ledger ledger = importLedger();
    // Stands for a plan that names a charge which has since gone from the ledger. The commit must
    // cope with the missing id and may not create the charge again.
    ledger.transactions.erase(kPending);

    const Posting p = post(ledger);

    // The count follows the row's disposition and not what was found in the ledger, so it is still
    // 1. The row itself is filed by the matcher like an ordinary one.
    EXPECT_EQ(p.result.batches[0].counts.replacedPending, 1);
    EXPECT_EQ(p.posted().supersededBy, std::nullopt);
    EXPECT_EQ(p.posted().merchantID, id(H::kCafe));
    EXPECT_FALSE(p.ledger.transactions.contains(kPending));
}

// --- Taking an import back ---

TEST(UndoImportTests, TakingAnImportBackRestoresTheTransactionsAndBringsPendingChargesBack) {
    Ledger ledger = importLedger();
    // Must be taken before the commit, as it is the state the undo is measured against.
    const Fixtures::LedgerSnapshot before = Fixtures::LedgerSnapshot::of(ledger);
    TestFile file;
    file.accountID = kCard;
    // Covers the three ways a row gets saved, as new, as a forced duplicate and in place of a
    // pending charge. That is why the undo has to delete exactly three transactions.
    file.rows = {
        planned(parsedRow(2, day(2025, 2, 3), -1999, "HARDWARE BARN 0042")),
        planned(parsedRow(4, day(2025, 2, 4), -8210, "FRESH MARKET 0042"),
                RowDisposition::possibleDuplicate(id(H::kFirstTransaction + 1))),
        planned(parsedRow(6, day(2025, 1, 9), -1200, "CORNER CAFE #12"), RowDisposition::replacesPending(kPending)),
    };
    file.forcedLines = {4};
    const ImportCommitResult committed = ledger.commitImport({item(file)}, Fixtures::now());
    const UUID batchID = committed.batches.at(0).id;

    const LedgerDelta delta = ledger.undoImport(batchID);

    Fixtures::LedgerSnapshot after = Fixtures::LedgerSnapshot::of(ledger);
    Fixtures::LedgerSnapshot expected = before;
    // What an undo leaves on purpose: the layout remembered on the account, and merchants made while filing.
    expected.accounts = after.accounts;
    // Accounts and merchants are copied from the later snapshot so the comparison ignores them;
    // everything else the snapshot compares has to match the state before the commit. The
    // remembered layout is then checked by itself, since this would otherwise hide it.
    expected.merchants = after.merchants;
    EXPECT_EQ(Fixtures::differences(expected, after), "");
    EXPECT_EQ(after.accounts[1].profileID, "test-bank");
    EXPECT_TRUE(delta.isDeleted(RecordKind::batch, batchID));
    EXPECT_EQ(delta.deletedSourceBatches, std::vector<UUID>{batchID});
    EXPECT_EQ(delta.deletedCount(RecordKind::transaction), 3u);
    EXPECT_TRUE(delta.isChanged(RecordKind::transaction, kPending)) << "the pending charge is live again";
}

TEST(UndoImportTests, PartnersLeftBehindAreUnpairedAndCashWalletEntriesGoWithTheirBankRow) {
    const struct {
        const char* name;
        UUID partnerAccount;
        TransactionEntrySource entrySource;
        // The partner's account decides, not how the entry was made: a manual entry goes when it
        // sits in the wallet and stays when it sits in checking.
        bool partnerRemoved;
    } kCases[] = {
        {"hand-made entry in a cash wallet", kWallet, TransactionEntrySource::manual, true},
        {"opening cash in a cash wallet", kWallet, TransactionEntrySource::openingBalance, true},
        {"hand-made entry in checking", kChecking, TransactionEntrySource::manual, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Ledger ledger = importLedger();
        TestFile file;
        file.accountID = kCard;
        file.rows = {planned(parsedRow(2, day(2025, 2, 3), -6000, "ATM WITHDRAWAL 881"))};
        // The batch id and the withdrawal's id are copied out as values, because the ledger is
        // changed several times before they are used again.
        const UUID batchID = ledger.commitImport({item(file)}, Fixtures::now()).batches.at(0).id;
        const UUID withdrawal = savedFromLine(ledger, batchID, 2)->id;
        // Paired by hand-made cash move: the wallet entry is the pairing's, so it would go back to Review.
        LedgerTransaction entry = Fixtures::transaction(id(400), c.partnerAccount, day(2025, 2, 3), 6000, "Cash");
        entry.entrySource = c.entrySource;
        entry.kind = TransactionKind::transfer;
        entry.method = MatchMethod::transferPair;
        entry.review = ReviewState::automatic;
        entry.transferPairID = withdrawal;
        ledger.transactions.put(entry);
        // The entry already names the withdrawal; this adds the other direction, so that the undo
        // finds a complete pair from the imported side.
        ledger.transactions.update(withdrawal, [](LedgerTransaction& t) { t.transferPairID = id(400); });
        // An undo step that created the entry (a cash move), and one that filed the withdrawal with another row.
        ChangeSet cashMove = Fixtures::changeSet(id(700), "Move cash", Fixtures::now(1));
        cashMove.createdTransactionIDs = {id(400)};
        // Three steps show which history survives. Step 700 created the entry, 701 covers the
        // withdrawal and an unrelated row, and 702 covers another unrelated row. With the entry
        // removed, 700 and 701 go and one step is left; with the entry kept, only 701 goes and two
        // are left. Step 702 is last either way.
        ledger.changes.push_back(cashMove);
        ledger.changes.push_back(Fixtures::changeSet(id(701), "File", Fixtures::now(2),
                                                     {ledger.transactions.at(withdrawal),
                                                      ledger.transactions.at(id(H::kFirstTransaction))}));
        ledger.changes.push_back(Fixtures::changeSet(id(702), "Other", Fixtures::now(3),
                                                     {ledger.transactions.at(id(H::kFirstTransaction + 1))}));

        const LedgerDelta delta = ledger.undoImport(batchID);

        EXPECT_FALSE(ledger.transactions.contains(withdrawal));
        EXPECT_EQ(ledger.transactions.contains(id(400)), !c.partnerRemoved);
        if (c.partnerRemoved) {
            EXPECT_TRUE(delta.isDeleted(RecordKind::transaction, id(400)));
            ASSERT_EQ(ledger.changes.size(), 1u) << "the cash move's step goes too";
        } else {
            const LedgerTransaction& stays = ledger.transactions.at(id(400));
            EXPECT_EQ(stays.transferPairID, std::nullopt);
            EXPECT_EQ(stays.kind, TransactionKind::unknown);
            EXPECT_EQ(stays.review, ReviewState::unresolved);
            EXPECT_EQ(stays.evidence, "Its matching transfer was removed.");
            EXPECT_TRUE(delta.isChanged(RecordKind::transaction, id(400)));
            ASSERT_EQ(ledger.changes.size(), 2u) << "the cash move created no removed transaction";
        }
        EXPECT_TRUE(delta.isDeleted(RecordKind::change, id(701))) << "a step covering an imported row is dropped whole";
        EXPECT_EQ(ledger.changes.back().id, id(702));
    }
}

TEST(UndoImportTests, APartnerFromAnotherImportStaysUnpairedUnlessAPendingChargeCameBack) {
    // Two imports whose rows paired; undoing one leaves the other side unpaired, not re-paired, even though a
    // fitting candidate is around, because no pending charge came back to start a pairing run.
    Ledger ledger = importLedger();
    // Texts no rule files, so the pairing alone makes these transfers ("REACH" reads as "ACH").
    TestFile first;
    first.rows = {planned(parsedRow(2, day(2025, 2, 3), -40000, "REACH FUND 12"))};
    TestFile second;
    second.fileName = "savings.csv";
    second.accountID = kSavings;
    second.rows = {planned(parsedRow(2, day(2025, 2, 4), 40000, "FROM CHECKING 77"))};
    const ImportCommitResult result = ledger.commitImport({item(first), item(second)}, Fixtures::now());
    const UUID out = savedFromLine(ledger, result.batches[0].id, 2)->id;
    // The fallback tested below applies to a filing made by the pairing. Had a rule filed the row
    // as a transfer, it would keep that kind after the undo and the test would check something
    // else.
    ASSERT_EQ(ledger.transactions.at(out).method, MatchMethod::transferPair);
    // Added after the commit, so that its pairing run could not choose it. From here on it is a
    // fitting partner, 40000 into savings, which an unwanted pairing run during the undo would
    // pick up.
    ledger.transactions.put(Fixtures::transaction(id(450), kSavings, day(2025, 2, 5), 40000, "TRANSFER IN"));

    ledger.undoImport(result.batches[1].id);

    const LedgerTransaction& left = ledger.transactions.at(out);
    EXPECT_EQ(left.transferPairID, std::nullopt);
    EXPECT_EQ(left.kind, TransactionKind::unknown);
    EXPECT_EQ(left.evidence, "Its matching transfer was removed.");

    // A pending charge coming back starts the pairing run, which then finds the money in for it.
    Ledger withPending = importLedger();
    LedgerTransaction pending = Fixtures::transaction(id(460), kChecking, day(2025, 3, 1), -2500, "TRANSFER TO SAV");
    pending.status = TransactionStatus::pending;
    withPending.transactions.put(pending);
    TestFile posting;
    posting.rows = {planned(parsedRow(2, day(2025, 3, 2), -2500, "TRANSFER TO SAV"),
                            RowDisposition::replacesPending(id(460)))};
    const UUID batchID = withPending.commitImport({item(posting)}, Fixtures::now()).batches.at(0).id;
    // The money in must also arrive after the commit, or the closing pairing run could join it to
    // the posted row. The undo then removes that row, makes charge 460 live again and pairs it
    // with this one: -2500 on March 1 against 2500 on March 3.
    withPending.transactions.put(Fixtures::transaction(id(461), kSavings, day(2025, 3, 3), 2500, "FROM CHECKING"));
    const LedgerDelta delta = withPending.undoImport(batchID);
    EXPECT_EQ(withPending.transactions.at(id(460)).supersededBy, std::nullopt);
    EXPECT_EQ(withPending.transactions.at(id(460)).transferPairID, id(461));
    EXPECT_TRUE(delta.isChanged(RecordKind::transaction, id(461)));
}

TEST(UndoImportTests, RowsPairedWithinOneImportGoTogetherAndAnUnknownBatchOnlyDropsItsLines) {
    Ledger ledger = importLedger();
    TestFile file;
    file.rows = {
        planned(parsedRow(2, day(2025, 2, 3), -40000, "ONLINE TRANSFER TO SAVINGS")),
    };
    TestFile savings;
    savings.accountID = kSavings;
    savings.rows = {planned(parsedRow(2, day(2025, 2, 4), 40000, "TRANSFER FROM CHECKING"))};
    // Both rows in one batch: commit them as one file each, then move the savings row into the first batch.
    const ImportCommitResult result = ledger.commitImport({item(file), item(savings)}, Fixtures::now());
    const UUID batchID = result.batches[0].id;
    const UUID out = savedFromLine(ledger, batchID, 2)->id;
    const UUID moved = savedFromLine(ledger, result.batches[1].id, 2)->id;
    ASSERT_EQ(ledger.transactions.at(moved).transferPairID, out);
    // Moves one side of the pair into the other's batch, so that undoing this batch meets a pair
    // with both sides among the rows to delete.
    ledger.transactions.update(moved, [&](LedgerTransaction& t) { t.batchID = batchID; });

    const LedgerDelta delta = ledger.undoImport(batchID);
    EXPECT_EQ(delta.deletedCount(RecordKind::transaction), 2u);
    EXPECT_EQ(delta.changedCount(RecordKind::transaction), 0u) << "neither side is unpaired: both go";

    Ledger unpaired = Fixtures::householdLedger();  // holds a pair that no run has made yet
    // Gives the ledger a history step and, through the fixture, an open pair. An undo that wrongly
    // dropped steps or ran the pairing for an unknown batch would therefore leave a trace.
    unpaired.changes.push_back(Fixtures::changeSet(id(800), "File", Fixtures::now()));
    const Fixtures::LedgerSnapshot untouched = Fixtures::LedgerSnapshot::of(unpaired);
    const LedgerDelta unknown = unpaired.undoImport(id(999));
    EXPECT_EQ(Fixtures::differences(untouched, Fixtures::LedgerSnapshot::of(unpaired)), "");
    // Although the ledger does not know the batch, the delta still reports the batch and its
    // source lines as deleted, so whatever applies the delta is told to drop them.
    EXPECT_TRUE(unknown.isDeleted(RecordKind::batch, id(999)));
    EXPECT_EQ(unknown.deletedSourceBatches, std::vector<UUID>{id(999)});
    EXPECT_EQ(unknown.changedCount(RecordKind::transaction), 0u) << "no pairing run";
    EXPECT_EQ(unknown.deletedCount(RecordKind::change), 0u);
}

TEST(UnpairTests, OnlyAFilingThatCameFromThePairGoesBackToReview) {
    const struct {
        const char* name;
        // Only the combination of method transferPair and an automatic review falls back. A
        // confirmation by the user or a filing from a rule outlives the pair and loses nothing but
        // the link.
        MatchMethod method;
        ReviewState review;
        bool hasPair;
        TransactionKind expectedKind;
    } kCases[] = {
        {"pairing filing, unconfirmed", MatchMethod::transferPair, ReviewState::automatic, true,
         TransactionKind::unknown},
        {"pairing filing the user confirmed", MatchMethod::transferPair, ReviewState::confirmed, true,
         TransactionKind::transfer},
        {"a rule's transfer", MatchMethod::userRule, ReviewState::automatic, true, TransactionKind::transfer},
        {"no pair at all is still written", MatchMethod::manual, ReviewState::confirmed, false,
         TransactionKind::transfer},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        LedgerTransaction t = Fixtures::transaction(id(1), kChecking, day(2025, 1, 2), -500, "TRANSFER");
        t.kind = TransactionKind::transfer;
        t.method = c.method;
        t.review = c.review;
        t.evidence = "Before.";
        t.categoryID = id(20);
        t.note = "kept";
        // The ledger holds no transaction with id 2, so unpairing works on the named side alone
        // and does not need the partner to exist.
        if (c.hasPair) t.transferPairID = id(2);
        Ledger ledger = Fixtures::LedgerBuilder().add(t).build();
        LedgerDelta delta;

        ledger.unpair(id(1), delta);
        // An id that is not in the ledger is passed over without an entry in the delta, which the
        // count of one changed transaction at the end confirms.
        ledger.unpair(id(3), delta);  // names nothing

        const LedgerTransaction& after = ledger.transactions.at(id(1));
        EXPECT_EQ(after.transferPairID, std::nullopt);
        EXPECT_EQ(after.kind, c.expectedKind);
        // Kind, method, review and evidence fall back together or not at all, so the expected kind
        // is enough to derive the other three. Category and note are kept in both situations.
        const bool fellBack = c.expectedKind == TransactionKind::unknown;
        EXPECT_EQ(after.method, fellBack ? MatchMethod::none : c.method);
        EXPECT_EQ(after.review, fellBack ? ReviewState::unresolved : c.review);
        EXPECT_EQ(after.evidence, fellBack ? "Its matching transfer was removed." : "Before.");
        EXPECT_EQ(after.categoryID, id(20));
        EXPECT_EQ(after.note, "kept");
        // This holds for the case without a pair too: the transaction is reported as changed even
        // though there was no link to clear.
        EXPECT_TRUE(delta.isChanged(RecordKind::transaction, id(1)));
        EXPECT_EQ(delta.changedCount(RecordKind::transaction), 1u);
    }
}

}  // namespace
}  // namespace mossbridge
