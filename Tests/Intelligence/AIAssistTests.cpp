/*
 * Checks the plain code around a language model's answers, with each answer written by hand so
 * that no model runs. For bank files, the first rows become a sample and a prompt, a guess about
 * the columns becomes an import profile or is refused, and that profile is tried on the whole
 * file, with its signs reversed where the outcome calls for it. The later tests cover what the
 * model is shown and what is taken back: past filings quoted as examples, merchant names worth
 * tidying and the renames accepted for them. Expected sentences are compared word for word, so a
 * change of wording in the code shows up here.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Intelligence/AIAssist.h"
#include "Intelligence/LayoutProposal.h"
#include "LedgerFixtures.h"
#include "Matching/MerchantText.h"

namespace mossbridge {
namespace {

using Fixtures::day;
using Fixtures::id;
using Rows = std::vector<std::vector<std::string>>;

// MARK: - Layout proposal

TEST(LayoutProposalSample, KeepsTheFirstRowsThatHoldSomething) {
    const std::string data = "Date,Description,Amount\n , ,\n\n03/04/2026,CAFE,-4.50\n03/05/2026,SHOP,-9.00\n";
    EXPECT_EQ(LayoutProposal::sampleRows(data, 2),
              (Rows{{"Date", "Description", "Amount"}, {"03/04/2026", "CAFE", "-4.50"}}));
    // A limit of zero and empty data both give an empty list, which makeProfile refuses in its "no
    // rows" case.
    EXPECT_TRUE(LayoutProposal::sampleRows(data, 0).empty());
    EXPECT_TRUE(LayoutProposal::sampleRows("", 8).empty());
}

// Rows and cells are numbered from 1, the same numbering LayoutGuess uses in its answer. An empty
// row keeps its number, "Row 2: " with nothing behind it, so the rows below it are not renumbered.
TEST(LayoutProposalPrompt, NumbersRowsAndCellsCutsAndRedacts) {
    // The cell is 70 characters long and is cut to 60. Its digits begin at character 61, so they
    // go with the cut and leave no # marks.
    const std::string longCell = std::string(60, 'x') + "0123456789";
    EXPECT_EQ(LayoutProposal::promptText({{"03/04/2026", "STARBUCKS 12345678", "-4.50"}, {}, {longCell}}),
              "Row 1: [1] 03/04/2026 | [2] STARBUCKS ######## | [3] -4.50\nRow 2: \nRow 3: [1] " +
                  std::string(60, 'x'));
    // Each hidden digit is replaced by one mark, so 16 digits give 16 marks and the length of the
    // cell survives.
    EXPECT_EQ(LayoutProposal::promptText({{"card 4111111111111111"}}), "Row 1: [1] card ################");
}

// Column numbers start at 1, and 0 means that there is no such column. A header row of 0 means a
// file without a header. Fields not set here keep the defaults of LayoutGuess.
LayoutGuess guess(int header, int date, int description, int amount, int out = 0, int in = 0) {
    LayoutGuess g;
    g.headerRow = header;
    g.dateColumn = date;
    g.descriptionColumn = description;
    g.amountColumn = amount;
    g.moneyOutColumn = out;
    g.moneyInColumn = in;
    return g;
}

// An unusable reading gives an empty optional rather than an exception. Each case breaks one rule,
// so when a row fails, its name tells which rule moved.
TEST(LayoutProposalMakeProfile, RefusesReadingsThatDoNotFit) {
    // The profile refers to columns by header name, so a name that occurs twice can't say which
    // column is meant. Pointing at column 3 or at column 4 is refused alike.
    const Rows repeated = {{"Date", "Description", "Amount", "Amount"}, {"03/04/2026", "CAFE", "1", "2"}};
    const Rows blankName = {{"Date", " ", "Amount"}, {"03/04/2026", "CAFE", "1"}};
    // With two columns the amount has to share the description's column, as in guess(1, 1, 2, 2),
    // and that is refused.
    const Rows twoColumns = {{"Date", "Amount"}, {"03/04/2026", "1"}};
    // The five names are distinct and filled, so a refusal here comes from the numbers alone: date
    // and description both 1, date and amount both 1, money out and money in both 4, or an amount
    // in column 6 of five.
    const Rows five = {{"Date", "Description", "Amount", "Out", "In"}, {"03/04/2026", "CAFE", "1", "2", "3"}};
    const struct {
        const char* name;
        LayoutGuess reading;
        Rows rows;
        bool built;
    } kCases[] = {
        {"no rows", guess(1, 1, 2, 3), {}, false},
        {"header row past the sample", guess(3, 1, 2, 3), twoColumns, false},
        {"repeated name in column 3", guess(1, 1, 2, 3), repeated, false},
        {"repeated name in column 4", guess(1, 1, 2, 4), repeated, false},
        {"blank description name", guess(1, 1, 2, 3), blankName, false},
        {"two columns", guess(1, 1, 2, 2), twoColumns, false},
        {"date equals description", guess(1, 1, 1, 3), five, false},
        {"amount column shared with the date", guess(1, 1, 2, 1), five, false},
        {"same money-out and money-in", guess(1, 1, 2, 0, 4, 4), five, false},
        {"amount wins over separate columns", guess(1, 1, 2, 3, 4, 5), five, true},
        {"separate columns", guess(1, 1, 2, 0, 4, 5), five, true},
        {"column past the end", guess(1, 1, 2, 6), five, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // This looks at whether a profile comes back, not at what is in it. That an amount column
        // displaces separate money-out and money-in columns is checked in the next test, where
        // debitColumn stays empty.
        EXPECT_EQ(LayoutProposal::makeProfile(c.reading, c.rows, "custom-1").has_value(), c.built);
    }
}

// A required column that doesn't fit refuses the whole reading, while an optional one is dropped
// and the profile is still built. The posted date and the status are both given unusable numbers
// here to show it.
TEST(LayoutProposalMakeProfile, BuildsTheLayoutFromAHeaderRow) {
    // The blanks around "Date" are trimmed before the name is stored, so both requiredHeaders and
    // dateColumn hold "Date".
    const Rows five = {{" Date ", "Description", "Amount", "Posted", "Status"}, {"2026-03-04", "CAFE", "1", "x", "y"}};
    LayoutGuess reading = guess(1, 1, 2, 3, 4, 5);
    reading.postedDateColumn = 1;
    reading.statusColumn = 9;
    reading.purchasesArePositive = true;
    // After trimming, "Unknown" counts as no answer, and the name falls back to "Bank file" just
    // as a blank one does.
    reading.bankName = "  Unknown ";
    reading.accountType = AccountType::creditCard;
    const auto profile = LayoutProposal::makeProfile(reading, five, "custom-abc");
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->id, "custom-abc");
    EXPECT_EQ(profile->name, "Bank file");
    EXPECT_TRUE(profile->hasHeader);
    EXPECT_EQ(profile->requiredHeaders, (std::vector<std::string>{"Date", "Description", "Amount", "Posted", "Status"}));
    EXPECT_EQ(profile->dateColumn, "Date");
    EXPECT_EQ(profile->amountColumn, "Amount");
    EXPECT_FALSE(profile->debitColumn);
    EXPECT_FALSE(profile->postedDateColumn);  // same column as the date
    EXPECT_FALSE(profile->statusColumn);      // column 9 of five
    EXPECT_EQ(profile->signConvention, SignConvention::positiveIsMoneyOut);
    // The pending words are filled in even though the status column was dropped.
    EXPECT_EQ(profile->pendingValues, (std::vector<std::string>{"Pending", "Pend", "Authorized"}));
    EXPECT_FALSE(profile->dateLayout);
    EXPECT_EQ(profile->accountType, AccountType::creditCard);

    // A name of 41 characters is cut to 40 instead of refusing the reading.
    reading.bankName = std::string(41, 'B');
    EXPECT_EQ(LayoutProposal::makeProfile(reading, five, "x")->name, std::string(40, 'B'));
    reading.bankName = "  ";
    EXPECT_EQ(LayoutProposal::makeProfile(reading, five, "x")->name, "Bank file");
}

// Without a header the names come from the position, so column 2 becomes "Column 2", and
// requiredHeaders stays empty because there is no header line to compare. The date layout is read
// from the sample: 31/01/2026 can't start with a month, so the day comes first.
TEST(LayoutProposalMakeProfile, HeaderlessFilesGetGeneratedNamesAndADateLayout) {
    const Rows rows = {{"31/01/2026", "CAFE", "-4.50"}, {"15/02/2026", "SHOP", "-9.00"}};
    const auto profile = LayoutProposal::makeProfile(guess(0, 1, 2, 3), rows, "custom-h");
    ASSERT_TRUE(profile);
    EXPECT_FALSE(profile->hasHeader);
    EXPECT_EQ(profile->headerlessColumns, (std::vector<std::string>{"Column 1", "Column 2", "Column 3"}));
    EXPECT_TRUE(profile->requiredHeaders.empty());
    EXPECT_EQ(profile->descriptionColumn, "Column 2");
    EXPECT_EQ(profile->dateLayout, DateLayout::dayMonthYear);
}

// The first moneyIn rows are 12.00 and the rest -12.00, so row one is money in whenever moneyIn is
// above zero. Days count up from March 10, which leaves room for at most 22 rows before the dates
// stop being valid.
std::string checkingFile(int moneyIn, int total) {
    std::string data = "Date,Description,Amount\n";
    for (int i = 0; i < total; ++i) {
        data += "03/" + std::to_string(10 + i) + "/2026,SHOP " + std::to_string(i) + "," +
                (i < moneyIn ? "12.00" : "-12.00") + "\n";
    }
    return data;
}

// Leaving the argument out gives a checking account, while passing std::nullopt gives a layout
// without an account type. The result is dereferenced unchecked, which holds because this reading
// fits its rows.
ImportProfile headerProfile(std::optional<AccountType> type = AccountType::checking) {
    const Rows rows = {{"Date", "Description", "Amount"}, {"03/10/2026", "SHOP", "1"}};
    LayoutGuess reading = guess(1, 1, 2, 3);
    reading.accountType = type;
    return *LayoutProposal::makeProfile(reading, rows, "custom-c");
}

// The share of money-in rows has to reach 70 %, the limit included: 7 of 10 reverses the signs and
// 6 of 10 doesn't. Four rows are too few to judge even when all are money in, and a savings
// account is left alone because deposits are normal there.
TEST(LayoutProposalCheck, ReversesSignsWhenAlmostEverythingIsMoneyIn) {
    const struct {
        const char* name;
        int moneyIn, total;
        std::optional<AccountType> type;
        bool flipped;
    } kCases[] = {
        {"8 of 10", 8, 10, AccountType::checking, true},
        {"exactly 70 %", 7, 10, AccountType::checking, true},
        {"6 of 10", 6, 10, AccountType::checking, false},
        {"four rows never", 4, 4, AccountType::checking, false},
        {"savings never", 10, 10, AccountType::savings, false},
        {"no type takes the test", 9, 10, std::nullopt, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const LayoutCheck check = LayoutProposal::check(headerProfile(c.type), "file.csv", checkingFile(c.moneyIn, c.total));
        EXPECT_TRUE(check.accepted);
        EXPECT_EQ(check.flippedSigns, c.flipped);
        const std::string base = "On-Device AI set up this layout and Mossbridge read " + std::to_string(c.total) +
                                 " rows with it.";
        EXPECT_EQ(check.note, c.flipped ? base + " Signs were reversed because almost every row came out as money "
                                                 "in; check the preview."
                                        : base);
        if (c.flipped) {
            // The file's first row says 12.00, so a negative amount proves that the returned
            // analysis was read again with the reversed layout and isn't the first reading with a
            // new note.
            EXPECT_LT(check.analysis.rows.front().amount(), 0);
        }
    }
}

// With 25 good rows a tenth is about two and a half, so 2 unreadable rows pass and 3 are refused.
// A single unreadable row passes even in a file of 6, where it is more than a tenth.
TEST(LayoutProposalCheck, JudgesRowIssuesAgainstATenth) {
    const auto file = [](int good, int bad) {
        std::string data = "Date,Description,Amount\n";
        for (int i = 0; i < good; ++i) data += "03/10/2026,SHOP " + std::to_string(i) + ",-1.00\n";
        for (int i = 0; i < bad; ++i) data += "not a date,SHOP,-1.00\n";
        return data;
    };
    EXPECT_TRUE(LayoutProposal::check(headerProfile(), "f.csv", file(25, 2)).accepted);
    const LayoutCheck refused = LayoutProposal::check(headerProfile(), "f.csv", file(25, 3));
    EXPECT_FALSE(refused.accepted);
    EXPECT_EQ(refused.note, "The suggested layout read 25 rows but couldn't read 3.");
    EXPECT_TRUE(LayoutProposal::check(headerProfile(), "f.csv", file(5, 1)).accepted);
    // None of the required headers is present, so the file can't be read at all. Searching
    // backwards from position 0 makes rfind a prefix test, which leaves the reason after the colon
    // open.
    const LayoutCheck wrong = LayoutProposal::check(headerProfile(), "f.csv", "Other,Columns,Here\n1,2,3\n");
    EXPECT_FALSE(wrong.accepted);
    EXPECT_EQ(wrong.note.rfind("The suggested layout didn't work: ", 0), 0u);
}

// Reversing changes one thing, not two. With separate columns the names trade places and the sign
// convention stays as it was, since switching both would cancel out; a single amount column has
// nothing to trade, so its convention switches.
TEST(LayoutProposalReversed, SwapsColumnsOrSwitchesTheSign) {
    ImportProfile two;
    two.debitColumn = "Out";
    two.creditColumn = "In";
    const ImportProfile swapped = LayoutProposal::reversed(two);
    EXPECT_EQ(swapped.debitColumn, "In");
    EXPECT_EQ(swapped.creditColumn, "Out");
    EXPECT_EQ(swapped.signConvention, SignConvention::positiveIsMoneyIn);
    ImportProfile one;
    one.amountColumn = "Amount";
    EXPECT_EQ(LayoutProposal::reversed(one).signConvention, SignConvention::positiveIsMoneyOut);
}

// "Debit card" also contains "card", which on its own means a credit card, so debit has to win
// over it. Case is ignored, and a text that names no known type gives an empty optional.
TEST(LayoutProposalAccountType, DebitCardsBelongToCheckingAccounts) {
    const struct {
        const char* text;
        std::optional<AccountType> expected;
    } kCases[] = {
        {"Debit card", AccountType::checking}, {"credit card", AccountType::creditCard},
        {"CARD", AccountType::creditCard},     {"Savings", AccountType::savings},
        {"checking", AccountType::checking},   {"unknown", std::nullopt},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(LayoutProposal::accountType(c.text), c.expected);
    }
}

// MARK: - Filing examples

struct ExampleLedger {
    Ledger ledger;
    LedgerTransaction subject;
};

// Every transaction made here is an expense of 5.00 on account 10. The kind matters to the
// expected lines: with no category to name, an example ends in "Spending".
LedgerTransaction filed(std::uint64_t n, LocalDate date, std::string text, ReviewState review, MatchMethod method,
                        std::optional<UUID> merchant = std::nullopt, std::optional<UUID> category = std::nullopt) {
    LedgerTransaction t = Fixtures::transaction(id(n), id(10), date, -500, std::move(text));
    t.review = review;
    t.method = method;
    t.merchantID = merchant;
    t.categoryID = category;
    t.kind = TransactionKind::expense;
    return t;
}

// The fixtures differ in who decided the filing. Confirmed ones and a learned one may be quoted,
// while an automatic filing by a built-in rule, a voided transaction and the subject may not.
TEST(StyleExamples, QuotesOnlyTheUsersOwnFilingsNewestPerKey) {
    Fixtures::LedgerBuilder b;
    b.add(Fixtures::account(id(10), "Card"))
        .add(Fixtures::category(id(20), "Dining"))
        .add(Fixtures::merchant(id(30), "Blue Bottle", {"BLUE BOTTLE COFFEE"}));
    // The subject is in the ledger too and would be its own best match, so it has to be left out.
    // Its number 12345678 serves as the marker for that.
    LedgerTransaction subject = filed(1, day(2026, 3, 10), "BLUE BOTTLE COFFEE 12345678", ReviewState::unresolved,
                                      MatchMethod::none);
    b.add(subject);
    b.add(filed(2, day(2026, 3, 1), "BLUE BOTTLE COFFEE 99999", ReviewState::confirmed, MatchMethod::manual, id(30),
                id(20)));
    b.add(filed(3, day(2026, 2, 1), "BLUE BOTTLE COFFEE", ReviewState::confirmed, MatchMethod::manual, id(30), id(20)));
    b.add(filed(4, day(2026, 3, 2), "BLUE BOTTLE CAFE", ReviewState::automatic, MatchMethod::builtInRule, id(30)));
    LedgerTransaction voided = filed(5, day(2026, 3, 3), "BLUE BOTTLES", ReviewState::confirmed, MatchMethod::manual);
    voided.voided = true;
    b.add(voided);
    // This one was filed automatically as well, but by what was learned, so it counts where the
    // built-in rule's filing doesn't.
    b.add(filed(6, day(2026, 3, 4), "BLUE BOTTLE ROASTERS", ReviewState::automatic, MatchMethod::learned));
    const Ledger ledger = b.build();

    const auto lines = StyleExamples::examples(subject, ledger, 6);
    ASSERT_FALSE(lines.empty());
    for (const auto& line : lines) {
        EXPECT_EQ(line.find("BLUE BOTTLE CAFE"), std::string::npos) << line;  // an unconfirmed built-in filing
        EXPECT_EQ(line.find("BOTTLES"), std::string::npos) << line;           // voided
        EXPECT_EQ(line.find("12345678"), std::string::npos) << line;          // the subject itself
        EXPECT_EQ(line.find("99999"), std::string::npos) << line;             // digits hidden
    }
    // The whole line has to match. With no merchant on the transaction, the name is made from the
    // bank text in ordinary capitals.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "\u201CBLUE BOTTLE ROASTERS\u201D \u2192 Blue Bottle Roasters, Spending"),
              lines.end());
    EXPECT_TRUE(StyleExamples::examples(subject, ledger, 0).empty());
    EXPECT_EQ(StyleExamples::examples(subject, ledger, 1).size(), 1u);
}

TEST(StyleExamples, AMatchingBankCategoryAddsTwentyFive) {
    Fixtures::LedgerBuilder b;
    b.add(Fixtures::account(id(10), "Card")).add(Fixtures::category(id(20), "Dining"));
    LedgerTransaction subject = filed(1, day(2026, 3, 10), "ZEBRA KITCHEN", ReviewState::unresolved, MatchMethod::none);
    subject.bankCategory = "restaurants";
    LedgerTransaction past =
        filed(2, day(2026, 3, 1), "QUARTZ GRILL", ReviewState::confirmed, MatchMethod::manual, std::nullopt, id(20));
    past.bankCategory = "RESTAURANTS ";
    b.add(subject).add(past);
    // The score of the two names alone, before the bank category counts. The categories differ in
    // case and a trailing blank and are expected to match all the same.
    const int base = KeySimilarity::score(MerchantText::readKey(subject.rawDescription),
                                          MerchantText::readKey(past.rawDescription), 0);
    // If the names alone reached 40, the example would be quoted anyway and the test would say
    // nothing about the bank category.
    ASSERT_LT(base, 40);
    const auto lines = StyleExamples::examples(subject, b.build(), 6);
    // The expectation is worked out from the score, so it survives changes to how names are
    // compared: a base of 15 reaches 40 and is quoted, a base of 14 stops at 39 and isn't.
    EXPECT_EQ(lines.empty(), base + 25 < 40);
    if (!lines.empty()) {
        EXPECT_EQ(lines.front(), "\u201CQUARTZ GRILL\u201D \u2192 Quartz Grill, Dining");
    }
}

// MARK: - Merchant names

TEST(MerchantNamesNeedsTidying, OffersNamesThatLookLikeBankText) {
    // The directory holds its names in lower case. "COSTCO" would be offered for its capitals but
    // is found here regardless of case, so it is left alone.
    const std::set<std::string> directory = {"costco"};
    const auto named = [](std::string name, bool locked = false, std::vector<std::string> keys = {}) {
        Merchant m = Fixtures::merchant(id(1), std::move(name), std::move(keys));
        m.nameLocked = locked;
        return m;
    };
    // The cases sit on either side of each limit: three capitals are offered and two aren't, five
    // digits are and two aren't. "Blue Bottle" looks ordinary, but it is just what its key BLUE
    // BOTTLE turns into, so it is offered too. A lock overrides all of this.
    const struct {
        const char* name;
        Merchant merchant;
        bool expected;
    } kCases[] = {
        {"all capitals", named("STARBUCKS STORE"), true},
        {"ordinary name", named("Starbucks"), false},
        {"locked", named("AMAZON MKTP", true), false},
        {"star", named("SQ *BLUE BOTTLE"), true},
        {"long number", named("Shop 12345"), true},
        {"short number", named("Shop 12"), false},
        {"three capitals", named("UPS"), true},
        {"two capitals", named("UP"), false},
        {"made from its key", named("Blue Bottle", false, {"BLUE BOTTLE"}), true},
        {"in the directory", named("COSTCO"), false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MerchantNames::needsTidying(c.merchant, directory), c.expected);
    }
}

// A new name must share something with the old one, which is why Walmart is refused for AMAZON. It
// is trimmed first, so a line feed at the end is harmless while one in the middle refuses it.
// Names of 1 or 41 characters, names containing "http" and an unchanged name are refused, but a
// change of case alone is accepted.
TEST(MerchantNamesAcceptRename, AcceptsOnlySafeTidies) {
    const struct {
        const char* from;
        std::string to;
        // The name as it will be stored, already trimmed, or empty when the rename is refused.
        std::optional<std::string> expected;
    } kCases[] = {
        {"AMAZON MKTP US", "Amazon", "Amazon"},
        {"SQ *BLUE BOTTLE 123", " Blue Bottle\n", "Blue Bottle"},
        {"PAYPAL *EBAY", "eBay", "eBay"},
        {"TST* JOES PIZZA", "Joe's Pizza", "Joe's Pizza"},
        {"AMAZON", "Walmart", std::nullopt},
        {"AMAZON", "Amazon", "Amazon"},
        {"Amazon", "Amazon", std::nullopt},
        {"AMAZON", std::string(41, 'a'), std::nullopt},
        {"AMAZON", "A", std::nullopt},
        {"AMAZON", "amazon http", std::nullopt},
        {"AMAZON", "Amazon\nPrime", std::nullopt},
        {"STAR MARKET 88", "Market Basket", "Market Basket"},  // shares the word "market"
        {"SUN MKT", "Sun Bakery", std::nullopt},               // "sun" is too short to share
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
        EXPECT_EQ(MerchantNames::acceptRename(c.from, c.to), c.expected);
    }
}

}  // namespace
}  // namespace mossbridge
