/*
 * Checks the way from dropped bank files to ledger records. The helpers build a CSV text, analyze
 * it, turn it into an ImportFile and plan it against a ledger. The tests then change the file's
 * choice, draft, signs or layout and read back its blocker, its reason sentence and its plan. The
 * later ones run ImportFiles::commit, which makes accounts, batches and transactions and returns
 * an outcome for each file handed in. Files that share a draft id go to one new account, and a
 * ChangeScript hands out the same ids and times again, so that a repeated commit can be compared
 * record by record.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Import/BankFileAnalysis.h"
#include "Ledger/ImportFiles.h"
#include "LedgerFixtures.h"
#include "SameRecords.h"
#include "Values/ChangeScript.h"

namespace mossbridge {
namespace {

using Fixtures::id;

// The tests count on this header being recognized: with it the analysis finds a profile, while a
// header such as "When,What,How much" leaves the profile empty.
const std::string kHeader = "Details,Posting Date,Description,Amount,Type,Balance,Check or Slip #\n";

// Ends each row with a newline itself, so callers pass rows without one.
std::string chaseFile(const std::vector<std::string>& rows) {
    std::string text = kHeader;
    for (const std::string& row : rows) text += row + "\n";
    return text;
}

// Built during static initialization, so it must stay below kHeader, which chaseFile reads. Each
// row ends in two commas, which makes eight fields against seven headers, and the tests expect the
// rows to be read all the same. The café row has to stay first: the sign checks read it as -450.
const std::string kThreeRows = chaseFile({
    "DEBIT,01/05/2025,CORNER CAFE,-4.50,DEBIT_CARD,100.00,,",
    "DEBIT,01/06/2025,GROCERY MART,-82.10,DEBIT_CARD,17.90,,",
    "CREDIT,01/07/2025,PAYROLL ACME,2500.00,ACH_CREDIT,2517.90,,",
});

// Analysis, receipt and plan, in that order, since each works on the result of the one before.
// Listing equal bytes twice gives two different draft ids, which the repeated-commit test needs.
ImportFile listed(const std::string& name, const std::string& bytes, const Ledger& ledger) {
    // The bytes travel with the file: applyMapping is handed none and still has to read the rows
    // again under a new layout.
    auto data = std::make_shared<const std::string>(bytes);
    FileAnalysis analysis = ImportAnalyzer::analyze(name, *data, ledger.allProfiles(), false);
    ImportFile file = ImportFiles::received("/statements/" + name, data, std::move(analysis), ledger);
    ImportFiles::replan(file, ledger);
    return file;
}

// Starts with no accounts and no saved profiles, while allProfiles() still offers layouts to match
// a file against.
Ledger emptyLedger() { return Ledger::starter(); }

using mossbridge::testing::sameRecords;

// Starts from a file that nothing blocks, so that each blocker seen comes from the change its case
// makes.
TEST(ImportFilesTest, BlockerTakesTheFirstThatHolds) {
    const Ledger ledger = emptyLedger();
    ImportFile file = listed("Chase1234_Activity.csv", kThreeRows, ledger);
    ASSERT_TRUE(file.choice.isNew());
    EXPECT_EQ(file.blocker(), std::nullopt);

    struct Case {
        const char* name;
        std::function<void(ImportFile&)> change;
        // nullopt means that nothing stands in the way of importing the file.
        std::optional<std::string> blocker;
    };
    const Case kCases[] = {
        {"model-working-wins-over-problem",
         [](ImportFile& f) {
             // Sets two causes at once, as the case is about which of them is reported.
             f.layoutHelp.which = ImportFile::LayoutHelp::Case::working;
             f.analysis.problem = "broken";
         },
         ImportFiles::modelWorkingBlocker()},
        {"problem-text-unchanged", [](ImportFile& f) { f.analysis.problem = "This file is empty."; },
         "This file is empty."},
        {"undecided", [](ImportFile& f) { f.choice = ImportFile::AccountChoice::undecided(); },
         std::string(ImportFiles::kChooseAccountBlocker)},
        {"blank-new-name", [](ImportFile& f) { f.draft.name = " \t  "; },
         std::string(ImportFiles::kNameNewAccountBlocker)},
        {"name-with-letters", [](ImportFile& f) { f.draft.name = "  Joint  "; }, std::nullopt},
        {"problem-rows", [](ImportFile& f) { f.analysis.issues.push_back({3, "bad", "x"}); },
         std::string(ImportFiles::kProblemRowsBlocker)},
        {"problem-rows-skipped",
         [](ImportFile& f) {
             // The same issue as in the case above, so the skip flag alone accounts for the
             // blocker going away.
             f.analysis.issues.push_back({3, "bad", "x"});
             f.skipProblemRows = true;
         },
         std::nullopt},
        {"include-off-keeps-blocker", [](ImportFile& f) { f.include = false; }, std::nullopt},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own copy; on a shared file the causes would pile up and hide one
        // another.
        ImportFile changed = file;
        c.change(changed);
        EXPECT_EQ(changed.blocker(), c.blocker);
    }
    // Leaving a file out isn't a blocker: blocker() stays empty, and it is readyFiles that drops
    // the file.
    ImportFile off = file;
    off.include = false;
    EXPECT_TRUE(ImportFiles::readyFiles({off}).empty());
}

TEST(ImportFilesTest, ReceivedFileGetsDraftAndPlan) {
    Ledger ledger = emptyLedger();
    ledger.people.push_back(Fixtures::person(id(1), "Alex"));
    const ImportFile known = listed("Chase1234_Activity.csv", kThreeRows, ledger);
    // The suggestion names the new account after its layout and its card digits.
    EXPECT_EQ(known.draft.name.rfind(known.analysis.profile->name, 0), 0u);
    // The digits come from the file name, Chase1234_Activity.csv, as the rows hold no card number.
    EXPECT_EQ(known.draft.last4, "1234");
    EXPECT_EQ(known.draft.personID, id(1));
    EXPECT_EQ(known.suggestionReason, std::string(ImportFiles::kNewAccountReason));
    ASSERT_TRUE(known.plan.has_value());
    // No account exists yet, so the plan is made against the draft's id in its place. The commit
    // later gives the account an id of its own.
    EXPECT_EQ(known.plan->accountID, known.draft.id);
    EXPECT_EQ(known.plan->newCount(), 3u);
    EXPECT_EQ(ImportFiles::totalToImport({known}), 3u);

    // Two dots in the name show that just the last suffix is cut: "credit union.export.csv" gives
    // "credit union.export".
    const ImportFile unknown = listed("credit union.export.csv", "When,What,How much\n2025-01-01,A,1\n", ledger);
    EXPECT_FALSE(unknown.analysis.profile.has_value());
    EXPECT_EQ(unknown.draft.name, "credit union.export");
    EXPECT_EQ(unknown.draft.type, AccountType::checking);
    EXPECT_FALSE(unknown.plan.has_value());
    // With no layout there is nothing to plan, and the analysis problem itself is what blocks the
    // file.
    EXPECT_EQ(unknown.blocker(), unknown.analysis.problem);
}

// shareDraft looks among the given files for a like new account, takes over its draft and says
// whether it found one. The card digits set the files apart here: Chase1234 in February joins
// Chase1234 in January, while Chase9999 stays alone although its rows equal January's.
TEST(ImportFilesTest, LikeNewAccountsShareOneDraft) {
    const Ledger ledger = emptyLedger();
    const ImportFile first = listed("Chase1234_January.csv", kThreeRows, ledger);
    ImportFile second = listed("Chase1234_February.csv", chaseFile({"DEBIT,02/01/2025,BOOKS,-9.00,DEBIT_CARD,1,,"}),
                               ledger);
    ImportFile other = listed("Chase9999_February.csv", kThreeRows, ledger);
    EXPECT_TRUE(ImportFiles::shareDraft(second, {first}));
    EXPECT_EQ(second.draft.id, first.draft.id);
    EXPECT_EQ(ImportFiles::accountReason(second, {first, second}),
              "Goes to the same new account as Chase1234_January.csv.");
    // The file that brought the draft has none before it to name, so it keeps the plain
    // new-account sentence.
    EXPECT_EQ(ImportFiles::accountReason(first, {first, second}), std::string(ImportFiles::kNewAccountReason));
    EXPECT_FALSE(ImportFiles::shareDraft(other, {first}));
}

// A file that took another's new account names the first file before it that still goes there, or none, however
// the files it named left that account: removed from the list, sent to an existing account, left undecided; and
// names it again once it goes back to the new account.
TEST(ImportFilesTest, SharedAccountIsNamedFromTheListAsItStands) {
    Ledger ledger = emptyLedger();
    ledger.accounts.push_back(Fixtures::account(id(10), "Checking"));
    std::vector<ImportFile> files;
    for (const char* name : {"Chase1234_a.csv", "Chase1234_b.csv", "Chase1234_c.csv"}) {
        ImportFile file = listed(name, kThreeRows, ledger);
        // Each file is offered the ones before it: a finds an empty list and keeps its own draft,
        // then b and c take over a's.
        ImportFiles::shareDraft(file, files);
        files.push_back(std::move(file));
    }
    const std::string fresh(ImportFiles::kNewAccountReason);
    auto sameAs = [](const std::string& name) { return "Goes to the same new account as " + name + "."; };
    // Asks for the whole list each time, since a file's sentence depends on which files stand
    // before it and where they go.
    auto reasons = [](const std::vector<ImportFile>& list) {
        std::vector<std::optional<std::string>> told;
        for (const ImportFile& file : list) told.push_back(ImportFiles::accountReason(file, list));
        return told;
    };
    using Reasons = std::vector<std::optional<std::string>>;
    // c names a, not b: the first file that goes to the account, not the nearest one.
    EXPECT_EQ(reasons(files), (Reasons{fresh, sameAs("Chase1234_a.csv"), sameAs("Chase1234_a.csv")}));

    const struct {
        const char* name;
        std::function<void(std::vector<ImportFile>&)> change;
        // One entry for each file still in the list. nullopt is a file that no longer goes to a
        // new account.
        Reasons reasons;
    } kCases[] = {
        {"middle-removed", [](auto& list) { list.erase(list.begin() + 1); },
         {fresh, sameAs("Chase1234_a.csv")}},
        {"first-removed", [](auto& list) { list.erase(list.begin()); }, {fresh, sameAs("Chase1234_b.csv")}},
        {"first-and-second-removed", [](auto& list) { list.erase(list.begin(), list.begin() + 2); }, {fresh}},
        {"first-to-an-existing-account",
         [&ledger](auto& list) { ImportFiles::setChoice(list[0], ImportFile::AccountChoice::existing(id(10)), ledger); },
         {std::nullopt, fresh, sameAs("Chase1234_b.csv")}},
        {"first-undecided", [](auto& list) { list[0].choice = ImportFile::AccountChoice::undecided(); },
         {std::nullopt, fresh, sameAs("Chase1234_b.csv")}},
        {"first-and-second-elsewhere",
         [&ledger](auto& list) {
             ImportFiles::setChoice(list[0], ImportFile::AccountChoice::existing(id(10)), ledger);
             list[1].choice = ImportFile::AccountChoice::undecided();
         },
         {std::nullopt, std::nullopt, fresh}},
        {"first-elsewhere-and-back",
         [&ledger](auto& list) {
             // Going away and coming back must not cost the file its draft; with a new one it
             // would part from b and c.
             ImportFiles::setChoice(list[0], ImportFile::AccountChoice::existing(id(10)), ledger);
             ImportFiles::setChoice(list[0], ImportFile::AccountChoice::newAccount(), ledger);
         },
         {fresh, sameAs("Chase1234_a.csv"), sameAs("Chase1234_a.csv")}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // The copies keep the draft ids of the files they come from, which the check at the end
        // relies on.
        std::vector<ImportFile> list = files;
        c.change(list);
        EXPECT_EQ(reasons(list), c.reasons);
        // The files left on the new account still go to one account.
        for (const ImportFile& file : list) {
            if (file.choice.isNew()) {
                // Compared with the untouched list, so it holds even where the first file was
                // removed: the shared draft id outlives the file that brought it.
                EXPECT_EQ(file.draft.id, files.front().draft.id);
            }
        }
    }
}

TEST(ImportFilesTest, ChoosingAnAccountChecksCurrencyAndSigns) {
    Ledger ledger = emptyLedger();
    Account euro = Fixtures::account(id(10), "Euro", AccountType::checking, {}, "EUR");
    Account flipped = Fixtures::account(id(11), "Flipped");
    flipped.flipSigns = true;
    ledger.accounts.push_back(euro);
    ledger.accounts.push_back(flipped);
    ImportFile file = listed("Chase1234.csv", kThreeRows, ledger);

    // No currency hint: any account is accepted; its sign setting is taken over.
    EXPECT_EQ(ImportFiles::setChoice(file, ImportFile::AccountChoice::existing(id(11)), ledger), std::nullopt);
    // Account 11 has flipSigns set, so choosing it turns the first row from -4.50 into 4.50, that
    // is from -450 to 450.
    EXPECT_TRUE(file.flipSigns);
    EXPECT_EQ(file.analysis.rows.front().amount(), 450);
    // The file's setting can be turned back against the account's, and the rows follow at once.
    ImportFiles::setFlip(file, false, ledger);
    EXPECT_EQ(file.analysis.rows.front().amount(), -450);

    // Set by hand, as the analysis found no currency in these bytes.
    file.analysis.currencyHint = "USD";
    EXPECT_EQ(ImportFiles::setChoice(file, ImportFile::AccountChoice::existing(id(10)), ledger),
              "This file uses USD. Choose an account in that currency.");
    // A refusal doesn't fall back to the account chosen before: the choice becomes undecided and
    // the plan is dropped, so the file is blocked until an account is chosen again.
    EXPECT_TRUE(file.choice.isUndecided());
    EXPECT_FALSE(file.plan.has_value());
}

// "Matched automatically: …" speaks of the matched account only: choosing another account or a new one silences
// it, and choosing the matched one again brings it back.
TEST(ImportFilesTest, SuggestionSentenceFollowsTheChoice) {
    Ledger ledger = emptyLedger();
    // Listed once just to learn which profile these bytes resolve to. An account given that
    // profile can then be matched when the file is listed again.
    const ImportFile probe = listed("Chase1234.csv", kThreeRows, ledger);
    ASSERT_TRUE(probe.analysis.profile.has_value());
    Account matched = Fixtures::account(id(10), "Household checking");
    matched.profileID = probe.analysis.profile->id;
    ledger.accounts.push_back(matched);
    // Must not count as a match for the layout, because the expected sentence speaks of "the only"
    // such account.
    ledger.accounts.push_back(Fixtures::account(id(11), "Savings"));
    ImportFile file = listed("Chase1234.csv", kThreeRows, ledger);
    ASSERT_EQ(file.choice, ImportFile::AccountChoice::existing(id(10)));
    const std::string sentence = "Matched automatically: the only " + probe.analysis.profile->name + " account.";
    EXPECT_EQ(file.accountReason(), sentence);

    const struct {
        const char* name;
        ImportFile::AccountChoice choice;
        std::optional<std::string> reason;
    } kCases[] = {
        {"new-account", ImportFile::AccountChoice::newAccount(), std::nullopt},
        {"another-account", ImportFile::AccountChoice::existing(id(11)), std::nullopt},
        {"matched-again", ImportFile::AccountChoice::existing(id(10)), sentence},
    };
    // The cases run in turn on one file, not on copies: the last one has to come after the choices
    // that silenced the sentence to show that it returns.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ImportFiles::setChoice(file, c.choice, ledger);
        EXPECT_EQ(file.accountReason(), c.reason);
    }
    // A new account suggested as such keeps its own sentence only while it stays the choice.
    ImportFile fresh = listed("Chase1234.csv", kThreeRows, emptyLedger());
    EXPECT_EQ(fresh.accountReason(), std::string(ImportFiles::kNewAccountReason));
    fresh.choice = ImportFile::AccountChoice::undecided();
    EXPECT_EQ(fresh.accountReason(), std::nullopt);
}

TEST(ImportFilesTest, ReplanDropsForcedLinesThatAreNoLongerHeld) {
    Ledger ledger = emptyLedger();
    ledger.accounts.push_back(Fixtures::account(id(10), "Checking"));
    ImportFile file = listed("statement.csv", kThreeRows, ledger);
    // setChoice returns the text of a refusal, so an empty result means the choice was accepted.
    ASSERT_FALSE(ImportFiles::setChoice(file, ImportFile::AccountChoice::existing(id(10)), ledger));
    // Forces two lines although the account has no transactions that could hold any line back as a
    // duplicate, so replan has to drop both.
    file.forcedLines = {2, 3};
    ImportFiles::replan(file, ledger);
    EXPECT_TRUE(file.forcedLines.empty());
}

// Other characters are dropped before the digits are counted: "12-34" gives 1234, while three or
// five digits give nothing rather than a padded or shortened number.
TEST(ImportFilesTest, LastFourDigitsKeepsExactlyFour) {
    const struct {
        const char* typed;
        std::optional<std::string> digits;
    } kCases[] = {{"12-34", "1234"}, {"1234", "1234"}, {"123", std::nullopt}, {"12345", std::nullopt}, {"", std::nullopt}};
    for (const auto& c : kCases) EXPECT_EQ(ImportFiles::lastFourDigits(c.typed), c.digits) << c.typed;
}

// The arguments are the imported transactions, the files and the rows already saved. The clause
// about saved rows is left out when the last is 0.
TEST(ImportFilesTest, ResultText) {
    EXPECT_EQ(ImportFiles::resultText(1, 1, 0), "Imported 1 transactions from 1 file.");
    EXPECT_EQ(ImportFiles::resultText(12, 3, 0), "Imported 12 transactions from 3 files.");
    EXPECT_EQ(ImportFiles::resultText(12, 3, 4), "Imported 12 transactions from 3 files; 4 were already saved.");
    EXPECT_EQ(ImportFiles::resultText(0, 0, 0), "Imported 0 transactions from 0 files.");
}

TEST(ImportFilesTest, CommitMakesSharedAccountOnceAndCountsOverlapAsSaved) {
    Ledger ledger = emptyLedger();
    // The made account is expected to take its currency from here, as neither the files nor the
    // drafts name one.
    ledger.settings.update([](LedgerSettings& s) { s.reportCurrency = "CAD"; });
    ImportFile first = listed("Chase1234_January.csv", kThreeRows, ledger);
    ImportFile second = listed("Chase1234_overlap.csv",
                               chaseFile({"DEBIT,01/06/2025,GROCERY MART,-82.10,DEBIT_CARD,17.90,,",
                                          "DEBIT,01/08/2025,HARDWARE,-20.00,DEBIT_CARD,1.00,,"}),
                               ledger);
    ASSERT_TRUE(ImportFiles::shareDraft(second, {first}));
    // Each file edits its own copy of the shared draft; the first one handed in names the account.
    first.draft.last4 = "12-34";
    first.draft.name = "  Joint checking ";
    second.draft.name = "Ignored";

    Date clock{1000};
    const auto result =
        ImportFiles::commit(ledger, {first, second}, [&clock] { return clock = clock.addingSeconds(1); });
    ASSERT_EQ(ledger.accounts.size(), 1u);
    const Account& made = ledger.accounts.front();
    // The account's id is drawn at commit, and the map leads to it from the draft's id. It has a
    // single entry because both files carry the same draft id.
    EXPECT_EQ(result.accountsMade, (std::map<UUID, UUID>{{first.draft.id, made.id}}));
    // Typed values are tidied on the way in: the name loses its outer spaces and the digits their
    // dash.
    EXPECT_EQ(made.name, "Joint checking");
    EXPECT_EQ(made.last4, "1234");
    EXPECT_EQ(made.currency, "CAD");
    EXPECT_TRUE(made.isUnassigned);
    // The files are taken in the order of what they import, whatever order they came in: the one taken second finds
    // the row they share saved.
    ASSERT_EQ(result.batches.size(), 2u);
    // Batches stand in the order the files were taken, outcomes in the order they were handed in.
    // commitOrder(...)[0] is the index of the file taken first: if it is 0, the first outcome
    // holds batch 0, otherwise batch 1.
    EXPECT_EQ(result.outcomes[0].batch->id, result.batches[ImportFiles::commitOrder({first, second})[0] == 0 ? 0 : 1].id);
    EXPECT_EQ(result.outcomes[1].batch->id, result.batches[ImportFiles::commitOrder({first, second})[0] == 1 ? 0 : 1].id);
    // Holds whichever file goes first, since that one meets an empty account and the other then
    // finds the grocery row already there.
    EXPECT_EQ(result.batches[0].counts.duplicates, 0);
    EXPECT_EQ(result.batches[1].counts.duplicates, 1);
    // Three rows and two rows make five, less the grocery row that both files have.
    EXPECT_EQ(result.imported, 4);
    EXPECT_EQ(result.resultText(), "Imported 4 transactions from 2 files; 1 were already saved.");
}

// The same files dropped again (new cards, new drafts) and committed with the ids and times a refused commit of them
// drew make the very records that commit would have made: the new account is drawn by the commit, not by the draft.
TEST(ImportFilesTest, CommitMadeAgainWithItsIdsMakesTheSameRecords) {
    Ledger start = emptyLedger();
    start.accounts.push_back(Fixtures::account(id(10), "Checking"));
    // Lists both files anew on each call against the unchanged ledger, as if they had been dropped
    // a second time.
    const auto drop = [&start] {
        ImportFile known = listed("known.csv", kThreeRows, start);
        EXPECT_FALSE(ImportFiles::setChoice(known, ImportFile::AccountChoice::existing(id(10)), start));
        ImportFile fresh = listed("Chase1234_fresh.csv", chaseFile({"DEBIT,02/01/2025,BAKERY,-3.00,DEBIT_CARD,1.00,,"}),
                                  start);
        EXPECT_TRUE(fresh.choice.isNew());
        return std::vector<ImportFile>{known, fresh};
    };
    const std::vector<ImportFile> refused = drop();
    const std::vector<ImportFile> again = drop();
    // The drafts have to differ, or equal account ids below would say nothing about whether they
    // come from the commit or from the draft.
    ASSERT_NE(refused[1].draft.id, again[1].draft.id);

    // Collects the ids and times the first commit draws; later commits run under the same script
    // are given them again.
    ChangeScript drawn;
    Ledger first = start;
    {
        // The inner block ends the use of the script right after the commit, before the next
        // commit opens its own.
        const ChangeScript::Use use(drawn);
        ImportFiles::commit(first, refused, [] { return Date{scriptedNow(1000)}; });
    }
    Ledger retried = start;
    {
        const ChangeScript::Use use(drawn);
        // The clock offers 2000 this time, but scriptedNow answers with the time already in the
        // script, 1000, so the batches can come out the same.
        ImportFiles::commit(retried, again, [] { return Date{scriptedNow(2000)}; });
    }
    // Checking, and the one account made for the fresh file.
    ASSERT_EQ(first.accounts.size(), 2u);
    EXPECT_TRUE(sameRecords(retried.accounts, first.accounts));
    EXPECT_TRUE(sameRecords(retried.transactions, first.transactions));
    EXPECT_TRUE(sameRecords(retried.batches, first.batches));
    EXPECT_EQ(first.batches.front().importedAt, Date{1000});

    // Made again over the ledger it made (a retry over its refused try's), it adds nothing, and says which batch is
    // each file's.
    Ledger twice = first;
    ImportFiles::CommitResult made;
    {
        const ChangeScript::Use use(drawn);
        made = ImportFiles::commit(twice, again, [] { return Date{scriptedNow(3000)}; });
    }
    EXPECT_TRUE(sameRecords(twice.accounts, first.accounts));
    EXPECT_TRUE(sameRecords(twice.transactions, first.transactions));
    EXPECT_TRUE(sameRecords(twice.batches, first.batches));
    ASSERT_EQ(made.outcomes.size(), 2u);
    EXPECT_TRUE(made.outcomes[0].batch && made.outcomes[1].batch);
}

// Dropped again in the other order, the same files with the ids and times the refused commit drew make the same
// records: the ids are drawn in the order of what the files import, not in the order they came in. Each outcome
// still answers the file it was handed for.
TEST(ImportFilesTest, CommitMadeAgainInAnotherOrderMakesTheSameRecords) {
    Ledger start = emptyLedger();
    start.accounts.push_back(Fixtures::account(id(10), "Checking"));
    const auto drop = [&start](bool reversed) {
        ImportFile january = listed("january.csv", kThreeRows, start);
        EXPECT_FALSE(ImportFiles::setChoice(january, ImportFile::AccountChoice::existing(id(10)), start));
        ImportFile february = listed("february.csv", chaseFile({"DEBIT,02/01/2025,BAKERY,-3.00,DEBIT_CARD,1.00,,"}),
                                     start);
        EXPECT_FALSE(ImportFiles::setChoice(february, ImportFile::AccountChoice::existing(id(10)), start));
        // The same two files either way, both bound for the existing account, so their order is
        // the one thing that differs.
        return reversed ? std::vector<ImportFile>{february, january} : std::vector<ImportFile>{january, february};
    };
    // Each order serves once as the refused commit and once as the retry, so the result can't hang
    // on which of them came first.
    for (const bool refusedReversed : {false, true}) {
        const std::vector<ImportFile> refused = drop(refusedReversed);
        const std::vector<ImportFile> again = drop(!refusedReversed);
        ChangeScript drawn;
        Ledger first = start;
        {
            const ChangeScript::Use use(drawn);
            ImportFiles::commit(first, refused, [] { return Date{scriptedNow(1000)}; });
        }
        Ledger retried = start;
        ImportFiles::CommitResult made;
        {
            const ChangeScript::Use use(drawn);
            made = ImportFiles::commit(retried, again, [] { return Date{scriptedNow(2000)}; });
        }
        // Three rows from January and one from February, with none in common.
        ASSERT_EQ(first.transactions.size(), 4u);
        EXPECT_TRUE(sameRecords(retried.transactions, first.transactions));
        EXPECT_TRUE(sameRecords(retried.batches, first.batches));
        ASSERT_EQ(made.outcomes.size(), 2u);
        for (std::size_t k = 0; k < 2; ++k) {
            EXPECT_EQ(made.outcomes[k].fileID, again[k].id);
            ASSERT_TRUE(made.outcomes[k].batch);
            // Ties the batch to its file by name: two outcomes with their batches swapped would
            // pass the checks above and fail here.
            EXPECT_EQ(made.outcomes[k].batch->fileName, again[k].analysis.fileName);
        }
    }
}

// Of the three files one can be imported: the first points to a missing account and the last asks
// for a new cash account.
TEST(ImportFilesTest, PassedOverFileKeepsItsOwnOutcome) {
    Ledger ledger = emptyLedger();
    ledger.accounts.push_back(Fixtures::account(id(10), "Checking"));
    ImportFile gone = listed("gone.csv", kThreeRows, ledger);
    // Choosing an id the ledger doesn't have is not refused at this point; it is the commit that
    // passes the file over.
    ASSERT_FALSE(ImportFiles::setChoice(gone, ImportFile::AccountChoice::existing(id(99)), ledger));
    ImportFile kept = listed("kept.csv", kThreeRows, ledger);
    ASSERT_FALSE(ImportFiles::setChoice(kept, ImportFile::AccountChoice::existing(id(10)), ledger));
    ImportFile wallet = listed("wallet.csv", kThreeRows, ledger);
    wallet.choice = ImportFile::AccountChoice::newAccount();
    // The cash type is what gets this file refused. The refusal has to come without an account
    // being added, or an empty wallet would stay in the ledger.
    wallet.draft.type = AccountType::cash;

    const auto result = ImportFiles::commit(ledger, {gone, kept, wallet}, [] { return Date{5}; });
    // A file that is passed over keeps its place, so outcomes[1] still belongs to kept.csv, while
    // batches holds just the one that was made.
    ASSERT_EQ(result.outcomes.size(), 3u);
    EXPECT_EQ(result.outcomes[0].fileID, gone.id);
    EXPECT_FALSE(result.outcomes[0].batch.has_value());
    EXPECT_EQ(result.outcomes[0].skipMessage,
              "\u201Cgone.csv\u201D wasn\u2019t imported because its account is no longer in the ledger.");
    EXPECT_EQ(result.outcomes[1].fileID, kept.id);
    ASSERT_TRUE(result.outcomes[1].batch.has_value());
    EXPECT_EQ(result.outcomes[1].batch->fileName, "kept.csv");
    EXPECT_TRUE(result.outcomes[2].skipMessage.has_value());
    EXPECT_EQ(ledger.accounts.size(), 1u) << "no cash wallet is left behind for a refused file";
    EXPECT_EQ(result.batches.size(), 1u);
}

TEST(ImportFilesTest, ProposedLayoutIsSavedOnceAndMappingRereads) {
    Ledger ledger = emptyLedger();
    const std::string bytes = "When,What,How much\n2025-01-01,Cafe,-4.50\n2025-01-02,Books,-9.00\n";
    ImportFile file = listed("cu.csv", bytes, ledger);
    ASSERT_TRUE(file.analysis.problem.has_value());
    ImportProfile layout;
    layout.id = "custom-1234abcd";
    layout.name = "Credit union";
    // These are the file's own header texts; the column names below pick from them, which is how
    // each field finds its column.
    layout.requiredHeaders = {"When", "What", "How much"};
    layout.dateColumn = "When";
    layout.descriptionColumn = "What";
    layout.amountColumn = "How much";
    // Reads the file's bytes again under the given layout. That clears the problem, fills the
    // rows, puts the layout's id into the draft and makes a plan possible.
    ImportFiles::applyMapping(file, layout, ledger);
    EXPECT_FALSE(file.analysis.problem.has_value());
    EXPECT_EQ(file.analysis.rows.size(), 2u);
    EXPECT_EQ(file.draft.profileID, "custom-1234abcd");
    EXPECT_TRUE(file.choice.isNew());
    ASSERT_TRUE(file.plan.has_value());

    file.savesProposedProfile = true;
    // Copied after the flag is set, so both files ask for the same layout to be saved and the
    // commit has to notice that it already was.
    ImportFile twin = file;
    // Needs an id of its own, since outcomes are matched to files by it.
    twin.id = UUID::random();
    const auto result = ImportFiles::commit(ledger, {file, twin}, [] { return Date{5}; });
    EXPECT_EQ(ledger.profiles.size(), 1u);
    // Having the same rows as the first file doesn't cost the twin its own batch.
    EXPECT_EQ(result.batches.size(), 2u);
}

}  // namespace
}  // namespace mossbridge
