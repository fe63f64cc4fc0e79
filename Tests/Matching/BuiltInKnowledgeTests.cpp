/*
 * Checks the built-in tables that turn a bank line's text into a rule, a category or a merchant,
 * together with the searches over them. The table tests pin contents and order, because the
 * searches settle a clash by position: the first rule that applies files the line, and the longest
 * merchant phrase wins, with ties going to the earlier entry. Where a search takes shortcuts, a
 * second test compares it with a plain slow search over the same data. The built-in tables and the
 * shared directory are common to the tests and only read, while scoring and small edge cases use
 * little directories built on the spot.
 */
#include "Matching/BuiltInKnowledge.h"
#include "Matching/MerchantText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace mossbridge;

namespace {

// Stands for a line whose account type is unknown. A rule limited to certain account types must
// then not match, as the paycheck case below shows.
std::optional<AccountType> noAccount() { return std::nullopt; }

// Order is part of the contract, so each rule is compared by position and not looked up by id.
// Moving a rule can change which one files a text that two of them match, even when both patterns
// stay the same.
TEST(BuiltInRules, TableHoldsTheTwelveRulesInOrder) {
    using enum AmountDirection;
    using enum AccountType;
    // An empty list means the rule is open to every account type; it does not mean that no account
    // fits.
    const std::vector<AccountType> every;
    const struct {
        const char* id;
        const char* name;
        AmountDirection direction;
        std::vector<AccountType> accountTypes;
        // The direction of the money does not settle the kind: fee-refund is money in, yet it
        // files as an expense under the same category as the fees themselves.
        TransactionKind kind;
        // Absent for the three transfer rules. The nine income and expense rules each name a
        // category.
        std::optional<std::string> category;
    } kRules[] = {
        {"tax-refund", "Tax refund", moneyIn, every, TransactionKind::income, "Refunds & Settlements"},
        {"tax-payment", "Tax payment", moneyOut, every, TransactionKind::expense, "Taxes"},
        {"interest-charged", "Interest charged", moneyOut, every, TransactionKind::expense, "Fees & Interest"},
        {"bank-fees", "Bank and card fees", moneyOut, every, TransactionKind::expense, "Fees & Interest"},
        {"fee-refund", "Fee or interest refund", moneyIn, every, TransactionKind::expense, "Fees & Interest"},
        {"payroll", "Paycheck", moneyIn, {checking, savings}, TransactionKind::income, "Salary"},
        {"interest-earned", "Interest earned", moneyIn, {checking, savings}, TransactionKind::income,
         "Interest & Rewards"},
        {"rewards", "Cash back and rewards", moneyIn, every, TransactionKind::income, "Interest & Rewards"},
        {"atm-cash", "ATM cash withdrawal", moneyOut, every, TransactionKind::expense, "Cash & ATM"},
        {"own-transfer", "Transfer between your accounts", any, every, TransactionKind::transfer, std::nullopt},
        {"card-payment-out", "Credit card payment", moneyOut, {checking, savings, other}, TransactionKind::transfer,
         std::nullopt},
        {"card-payment-in", "Credit card payment received", moneyIn, {creditCard}, TransactionKind::transfer,
         std::nullopt},
    };
    const auto& rules = BuiltInKnowledge::rules();
    // Both sizes are asserted before the loop, since it indexes the two lists and the expected
    // table with the same i, and a shorter list would be read past its end.
    ASSERT_EQ(rules.size(), std::size(kRules));
    ASSERT_EQ(BuiltInRuleSet::compiled().size(), rules.size());
    for (std::size_t i = 0; i < rules.size(); ++i) {
        SCOPED_TRACE(kRules[i].id);
        EXPECT_EQ(rules[i].id, kRules[i].id);
        EXPECT_EQ(rules[i].name, kRules[i].name);
        EXPECT_EQ(rules[i].direction, kRules[i].direction);
        EXPECT_EQ(rules[i].accountTypes, kRules[i].accountTypes);
        EXPECT_EQ(rules[i].kind, kRules[i].kind);
        EXPECT_EQ(rules[i].categoryName, kRules[i].category);
        // The compiled list must keep the same rules in the same places, because matching hands
        // out rules from that list and not from the plain table.
        EXPECT_EQ(BuiltInRuleSet::compiled()[i].rule, rules[i]);
    }
}

// Each case runs one text through direction, account type, switched-off ids and pattern together.
// For example, LATE FEE AND INTEREST CHARGED at -4000 fits both the third and the fourth rule:
// interest-charged files it, and with that id switched off bank-fees does.
TEST(BuiltInRules, MatchFilesTheFirstApplicableRule) {
    using enum AccountType;
    const struct {
        const char* name;
        const char* text;
        // Signed cents, negative for money out. Zero counts as neither in nor out, so at 0 only a
        // rule with direction any can match: own-transfer still files, while a monthly service fee
        // does not.
        Cents amount;
        std::optional<AccountType> account;
        // Ids of the rules to pass over for this call. Skipping one does not end the search; later
        // rules still get their turn.
        std::set<std::string> disabled;
        const char* expected;  // nullptr: no rule
    } kCases[] = {
        {"tax refund", "IRS TREAS 310 TAX REF", 120000, checking, {}, "tax-refund"},
        {"tax payment", "IRS USATAXPYMT 2024", -50000, checking, {}, "tax-payment"},
        {"state tax payment with words between", "FRANCHISE TAX BD ONLINE PMT", -9000, checking, {}, "tax-payment"},
        {"interest charged", "INTEREST CHARGE ON PURCHASES", -1234, creditCard, {}, "interest-charged"},
        {"earlier rule wins when two match", "LATE FEE AND INTEREST CHARGED", -4000, creditCard, {},
         "interest-charged"},
        {"switched-off rule lets the next one file", "LATE FEE AND INTEREST CHARGED", -4000, creditCard,
         {"interest-charged"}, "bank-fees"},
        {"fee refund is money in", "FEE REVERSAL MONTHLY SERVICE", 1200, checking, {}, "fee-refund"},
        {"zero passes no money-in or money-out rule", "MONTHLY SERVICE FEE", 0, checking, {}, nullptr},
        {"paycheck on checking", "ACME CORP PAYROLL", 250000, checking, {}, "payroll"},
        {"paycheck on a card files nothing", "ACME CORP PAYROLL", 250000, creditCard, {}, nullptr},
        {"paycheck without an account type files nothing", "ACME CORP PAYROLL", 250000, noAccount(), {}, nullptr},
        {"dividend on savings", "DIVIDEND", 512, savings, {}, "interest-earned"},
        {"patterns ignore case", "daily cash adjustment", 300, creditCard, {}, "rewards"},
        {"optional letters in a pattern", "CASHBACK REDEMPTION", 2500, creditCard, {}, "rewards"},
        {"ATM cash", "ATM WITHDRAWAL 123 MAIN ST", -6000, checking, {}, "atm-cash"},
        {"own transfer of zero", "ONLINE TRANSFER TO SAV 1234", 0, checking, {}, "own-transfer"},
        {"own transfer in", "ONLINE TRANSFER FROM CHK 9876", 50000, savings, {}, "own-transfer"},
        {"card payment out, issuer first", "CHASE CREDIT CRD AUTOPAY", -100000, checking, {}, "card-payment-out"},
        {"card payment out, payment word first", "PAYMENT TO CAPITAL ONE", -20000, other, {}, "card-payment-out"},
        {"card payment out needs a deposit account", "CHASE CREDIT CRD AUTOPAY", -100000, cash, {}, nullptr},
        {"card payment out never from a card", "CHASE CREDIT CRD EPAY", -100000, creditCard, {}, nullptr},
        {"autopay received on a card", "AUTOPAY PAYMENT - THANK YOU", 100000, creditCard, {}, "card-payment-in"},
        {"autopay received elsewhere files nothing", "AUTOPAY PAYMENT - THANK YOU", 100000, checking, {}, nullptr},
        {"the single word PAYMENT", "PAYMENT", 100000, creditCard, {}, "card-payment-in"},
        {"PAYMENT with more words is not the single word", "PAYMENT X", 100000, creditCard, {}, nullptr},
        {"every rule switched off", "ONLINE TRANSFER TO SAV", 0, checking,
         {"own-transfer", "tax-refund"}, nullptr},
        {"nothing matches", "BLUE BOTTLE COFFEE", -450, checking, {}, nullptr},
        {"empty text", "", -450, checking, {}, nullptr},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const BuiltInRule* rule = BuiltInRuleSet::match(c.text, c.amount, c.account, c.disabled);
        if (c.expected == nullptr) {
            // The message is evaluated only when the check fails, and then rule is not null, so
            // reading rule->id there cannot follow a null pointer.
            EXPECT_EQ(rule, nullptr) << rule->id;
        } else {
            // Must be an assertion that stops the test, since the next line dereferences the
            // pointer. The cases after a failing one are then not run.
            ASSERT_NE(rule, nullptr);
            EXPECT_EQ(rule->id, c.expected);
        }
    }
}

// Matching takes shortcuts (literal checks, case-sensitive patterns on
// ASCII text); each rule must still find exactly what its case-insensitive
// pattern finds.
TEST(BuiltInRules, MatchAgreesWithEachRulesPattern) {
    // Near misses sit beside the hits: mixed case, doubled spaces, leading and trailing spaces,
    // line breaks and words run together. Several texts hold bytes outside ASCII, where a
    // case-sensitive shortcut alone could miss what the case-insensitive pattern finds. One of
    // these literals is split after its last escape because the letter A is a hex digit and would
    // otherwise be read as part of the escape.
    const char* kTexts[] = {
        "IRS TREAS 310 TAX REF", "tax refund", "TAXRFD 2023", "irs usataxpymt", "EFTPS", "FRANCHISE TAX BD PMT",
        "franchise tax bd online payment", "FTB WEB PAYMENT", "FTB", "INTEREST CHARGE", "purchase interest",
        "Finance Charge", "late fee", "NON-WF ATM FEE", "ATM FEE", "OVERDRAFT", "NSF FEE", "FEE WAIVER",
        "interest reversal", "DIRECT DEPOSIT ACME", "dir dep", "SALARY", "paycheck", "DIVIDEND", "interest earned",
        "CASHBACK REDEMPTION", "cash back redemption", "CASH  BACK REDEMPTION", "REWARD REDEMPTION",
        "rewards redemption", "REDEEMED REWARDS", "redeem rewards", "REDEEMD REWARDS", "ATM CASH WITHDRAWAL",
        "ATM WITHDRAW", "atm debit", "ONLINE TRANSFER TO SAV", "transfer from checking", "TRANSFER FROM BOB",
        "WAY2SAVE", "xfer to", "KEEP THE CHANGE", "save as you go", "CHASE CREDIT CRD AUTOPAY",
        "chase credit crd epay", "AUTOPAY CHASE CARD", "E-PAYMENT DISCOVER", "AMEX EPAYMENT", "PAYMENT AMEX",
        "AMEX", "PAYMENT", "payment", "PAYMENT ", " PAYMENT", "XPAYMENT", "PAYMENT, THANK YOU", "payment thank you",
        "PAYMENT - THANK YOU", "PAYMENT RECEIVED", "THANK YOU FOR YOUR PAYMENT", "online pymt",
        "ACH DEPOSIT INTERNET TRANSFER", "PAYMENT FROM CHK 1234", "PAYMENT\nTHANK YOU", "AMEX\nPAYMENT",
        "CAPITAL ONE\nPAYMENT", "\xEF\xBC\xB0" "AYMENT AMEX", "AMEX PAYMENT \xC3\x89", "DAILY CA\xC5\xBFH",
        "\xE2\x84\xAA OVERDRAFT", "", "BLUE BOTTLE COFFEE",
    };
    const auto& compiled = BuiltInRuleSet::compiled();
    for (std::size_t i = 0; i < compiled.size(); ++i) {
        const BuiltInRule& rule = compiled[i].rule;
        SCOPED_TRACE(rule.id);
        // Switching off every other rule leaves just the one under test. Otherwise an earlier rule
        // matching the same text would be returned, and the comparison would fail though the
        // pattern agrees.
        std::set<std::string> others;
        for (const auto& other : compiled)
            if (other.rule.id != rule.id) others.insert(other.rule.id);
        // Amount and account are picked to satisfy this rule's own limits, so the pattern alone
        // decides the outcome. A rule with direction any takes the positive amount, and a rule
        // with no account limit is tried on checking.
        const Cents amount = rule.direction == AmountDirection::moneyOut ? -100 : 100;
        const std::optional<AccountType> account =
            rule.accountTypes.empty() ? AccountType::checking : rule.accountTypes.front();
        for (const char* text : kTexts) {
            SCOPED_TRACE(text);
            // The reference answer: the rule's full pattern run on the decoded text, with no
            // shortcut in front of it.
            const bool expected = compiled[i].regex->find(unicodeFromUtf8(text));
            // Compares addresses, not contents, so match has to return a pointer to the rule
            // inside the compiled list. Returning a copy would fail here even with equal fields.
            EXPECT_EQ(BuiltInRuleSet::match(text, amount, account, others) == &rule, expected);
        }
    }
}

// Six threads ask the same question at once, so any state that matching builds or reuses between
// calls has to stand up to being shared.
TEST(BuiltInRules, ConcurrentMatchesAgree) {
    std::vector<std::thread> threads;
    // Sized before any thread starts and never resized, so each thread can write its own slot
    // without a lock.
    std::vector<std::string> found(6);
    for (std::size_t t = 0; t < found.size(); ++t)
        threads.emplace_back([&found, t] {
            const BuiltInRule* rule =
                BuiltInRuleSet::match("ATM CASH WITHDRAWAL", -2000, AccountType::checking, {});
            // A missing match is stored as an empty string, so it shows up as a failed comparison
            // after the join instead of a null dereference inside a thread.
            found[t] = rule ? rule->id : "";
        });
    // All threads are joined before the results are read; reading a slot earlier would race with
    // its writer.
    for (auto& thread : threads) thread.join();
    for (const auto& id : found) EXPECT_EQ(id, "atm-cash");
}

// A label is compared whole after its case and spacing are evened out: two spaces, food, three
// spaces, an ampersand, a tab and drink still finds FOOD & DRINK. FOOD by itself finds nothing,
// since part of a label does not count. A blank, empty or absent label gives no category and is
// not an error.
TEST(BankCategoryMap, MapsLabelsInNormalForm) {
    const struct {
        const char* name;
        std::optional<std::string> label;
        std::optional<std::string> expected;
    } kCases[] = {
        {"exact label", "FOOD & DRINK", "Dining"},
        {"lower case and runs of spaces", "  food   &\tdrink ", "Dining"},
        {"slash label", "Phone/Cable", "Utilities"},
        {"maps to another name", "professional services", "Other Spending"},
        {"first word of a label only", "FOOD", std::nullopt},
        {"unknown label", "PETS", std::nullopt},
        {"blank label", " \t ", std::nullopt},
        {"empty label", "", std::nullopt},
        {"absent label", std::nullopt, std::nullopt},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BankCategoryMap::categoryName(c.label), c.expected);
    }
    // Pins the table's size, so an added or dropped label fails here even when none of the cases
    // above uses it.
    EXPECT_EQ(BankCategoryMap::table().size(), 33u);
}

// Three views of one table catch different slips: totals catch a lost or added entry or phrase,
// counts per category catch an entry filed elsewhere, and landmarks catch a shift in position. A
// deliberate table edit has to update all that it touches, including the phrase and key counts in
// the compile test below.
TEST(MerchantDirectoryTable, HoldsTheBuiltInMerchantsInOrder) {
    const auto& entries = BuiltInKnowledge::merchants();
    ASSERT_EQ(entries.size(), 275u);
    std::size_t phraseCount = 0;
    std::map<std::string, int> perCategory;
    for (const auto& entry : entries) {
        phraseCount += entry.phrases.size();
        ++perCategory[entry.category];
        // An entry without phrases could not be found by match, which searches phrases and not
        // names.
        EXPECT_FALSE(entry.phrases.empty()) << entry.name;
    }
    EXPECT_EQ(phraseCount, 392u);
    // The counts add up to the 275 entries. A category need not be one unbroken run: Insurance is
    // 7 because position 226 stands apart from positions 263 to 268, and Entertainment is 14 from
    // positions 213 to 225 plus 227.
    const std::map<std::string, int> expectedCategories{
        {"Groceries", 25}, {"Dining", 63},   {"Transportation", 26}, {"Shopping", 51},      {"Personal Care", 6},
        {"Pets", 4},       {"Health", 13},   {"Subscriptions", 24},  {"Entertainment", 14}, {"Insurance", 7},
        {"Travel", 21},    {"Utilities", 9}, {"Housing", 5},         {"Education", 5},      {"Gifts & Donations", 2}};
    EXPECT_EQ(perCategory, expectedCategories);

    // The first and last entry of every run, by position counted from 1.
    const struct {
        std::size_t position;
        const char* name;
        const char* category;
    } kLandmarks[] = {
        {1, "Safeway", "Groceries"},          {25, "Walmart Grocery", "Groceries"},
        {26, "Starbucks", "Dining"},          {88, "Postmates", "Dining"},
        {89, "Uber", "Transportation"},       {114, "Les Schwab", "Transportation"},
        {115, "Amazon", "Shopping"},          {165, "Apple Card Installments", "Shopping"},
        {166, "Sephora", "Personal Care"},    {171, "European Wax Center", "Personal Care"},
        {172, "Petco", "Pets"},               {175, "Banfield", "Pets"},
        {176, "CVS", "Health"},               {188, "GoodRx", "Health"},
        {189, "Netflix", "Subscriptions"},    {212, "Patreon", "Subscriptions"},
        {213, "PlayStation", "Entertainment"}, {225, "Fandango", "Entertainment"},
        {226, "Allianz Event Insurance", "Insurance"}, {227, "Dave & Buster's", "Entertainment"},
        {228, "Airbnb", "Travel"},            {248, "Amtrak", "Travel"},
        {249, "PG&E", "Utilities"},           {257, "Sonic Internet", "Utilities"},
        {258, "Zillow Rent", "Housing"},      {262, "Yardi", "Housing"},
        {263, "Lemonade Insurance", "Insurance"}, {268, "Root Insurance", "Insurance"},
        {269, "Parchment", "Education"},      {273, "Chegg", "Education"},
        {274, "GoFundMe", "Gifts & Donations"}, {275, "1-800-Flowers", "Gifts & Donations"},
    };
    for (const auto& c : kLandmarks) {
        SCOPED_TRACE(c.name);
        // Positions count from 1 and the vector from 0, so Fandango at position 225 is
        // entries[224], the index used again below.
        EXPECT_EQ(entries[c.position - 1].name, c.name);
        EXPECT_EQ(entries[c.position - 1].category, c.category);
    }
    // A name alone stands for its upper-case self; written phrases keep their exact bytes.
    EXPECT_EQ(entries[0].phrases, std::vector<std::string>{"SAFEWAY"});
    EXPECT_EQ(entries[224].phrases, std::vector<std::string>{"FANDANGO"});
    // The space at the end belongs to the phrase. Trimming it would change what matches, as the
    // AMC cases in the match test show.
    EXPECT_EQ(entries[221].phrases, (std::vector<std::string>{"AMC "}));
    EXPECT_EQ(entries[223].phrases, (std::vector<std::string>{"REGAL CINEMAS", "REGAL "}));
}

// The compiled form serves two searches: phrases, sorted for exact matching, and keys, for scoring
// close spellings. Both refer back to an entry by index, so the directory's entries must keep the
// table's order.
TEST(MerchantDirectoryCompile, OrdersPhrasesAndBuildsKeys) {
    const MerchantDirectory& directory = MerchantDirectory::shared();
    // Repeated calls give the same object, so the compiled table is shared and not built anew for
    // each caller.
    EXPECT_EQ(&directory, &MerchantDirectory::shared());
    EXPECT_EQ(directory.entries(), BuiltInKnowledge::merchants());
    ASSERT_EQ(directory.phrases().size(), 392u);
    for (std::size_t i = 1; i < directory.phrases().size(); ++i) {
        const auto& before = directory.phrases()[i - 1];
        const auto& after = directory.phrases()[i];
        // Longer phrases come first, so a search that stops at its first hit has found the longest
        // one. Equal lengths follow table order; equal indexes are allowed too, because one entry
        // may hold two phrases of the same length.
        ASSERT_GE(before.text.size(), after.text.size());
        if (before.text.size() == after.text.size()) {
            ASSERT_LE(before.entryIndex, after.entryIndex);
        }
    }
    const auto coinbase = std::find_if(directory.phrases().begin(), directory.phrases().end(),
                                       [](const auto& p) { return p.text == "COINBASE"; });
    ASSERT_NE(coinbase, directory.phrases().end());
    // This flag lets a phrase run on into further letters or digits, so COINBASE is found in
    // COINBASE123ABC.
    EXPECT_TRUE(coinbase->allowSuffix);

    // Every phrase but "DD *" and "TM *" adds a key, and so does every name.
    EXPECT_EQ(directory.phraseKeys().size(), 390u + 275u);
    // Collects the distinct entries that have a key. The total above could be right while one
    // entry had none, and closest could then never suggest that entry.
    std::set<std::size_t> keyed;
    for (const auto& phraseKey : directory.phraseKeys()) keyed.insert(phraseKey.entryIndex);
    EXPECT_EQ(keyed.size(), 275u);
    // Looks for an exact key. Keys are a reduced form of the text, not a copy: DD * is a phrase in
    // the table, yet there is no key DD.
    auto hasKey = [&](const std::string& key) {
        return std::any_of(directory.phraseKeys().begin(), directory.phraseKeys().end(),
                           [&](const auto& p) { return p.key == key; });
    };
    EXPECT_TRUE(hasKey("SONIC DRIVE"));
    EXPECT_FALSE(hasKey("SONIC DRIVE IN"));
    EXPECT_TRUE(hasKey("APPLE US"));
    EXPECT_FALSE(hasKey("DD"));
    EXPECT_FALSE(hasKey("TM"));
}

// A phrase needs a word edge on its left, and on its right as well unless it allows a suffix or
// itself ends in a space, an asterisk or a number sign. COSTCO GAS #123 holds both COSTCO, 6
// characters, and COSTCO GAS, 10, so the longer phrase decides. In COSTCO TARGET both phrases have
// 6, and the earlier entry wins.
TEST(MerchantDirectoryMatch, FindsTheLongestPhraseAsAWholeWord) {
    const struct {
        const char* name;
        const char* text;
        const char* entry;   // nullptr: no hit
        // The phrase that hit is checked as well as the entry, since several phrases can lead to
        // one merchant and the entry alone would not show which was found.
        const char* phrase;
    } kCases[] = {
        {"longer phrase of another entry first", "COSTCO GAS #123 SAN JOSE", "Costco Gas", "COSTCO GAS"},
        {"longest phrase of the entry", "COSTCO WHSE #0001", "Costco", "COSTCO WHSE"},
        {"dining before transportation", "UBER EATS PENDING", "Uber Eats", "UBER EATS"},
        {"trip phrase", "UBER *TRIP HELP.UBER.COM", "Uber", "UBER *TRIP"},
        {"subscription before the ride", "UBER ONE", "Uber One", "UBER ONE"},
        {"equal lengths in table order", "COSTCO TARGET", "Costco", "COSTCO"},
        {"trailing space phrase", "AMC 16 METREON", "AMC Theatres", "AMC "},
        {"trailing space phrase at the end", "TICKETS AT AMC", nullptr, nullptr},
        {"trailing asterisk phrase", "DD *BURGERPLACE", "DoorDash", "DD *"},
        {"trailing asterisk phrase needs a left boundary", "ADD *XYZ", nullptr, nullptr},
        {"number sign phrase", "LUCKY #712 SAN LEANDRO", "Lucky", "LUCKY #"},
        {"name without the number sign", "LUCKY STRIKE LANES", nullptr, nullptr},
        {"store number sign", "REI #45 BERKELEY", "REI", "REI #"},
        {"bare REI is not a phrase", "REI BERKELEY", nullptr, nullptr},
        {"suffix phrase runs on", "COINBASE123ABC", "Coinbase", "COINBASE"},
        {"suffix phrase still needs its left edge", "XCOINBASE", nullptr, nullptr},
        {"phrase inside a longer word", "SHELLFISH CO", nullptr, nullptr},
        {"phrase at the end", "GAS AT SHELL", "Shell", "SHELL"},
        {"possessive phrase", "TRADER JOE'S #552", "Trader Joe's", "TRADER JOE'S"},
        {"web address phrase", "APPLE.COM/BILL 866-712-7753", "Apple Services", "APPLE.COM/BILL"},
        {"wrapped in a payment service", "PAYPAL *NETFLIX", "Netflix", "NETFLIX"},
        {"empty text", "", nullptr, nullptr},
    };
    const MerchantDirectory& directory = MerchantDirectory::shared();
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto hit = directory.match(c.text);
        if (c.entry == nullptr) {
            // As with the rules, the message is built only on failure, when there is a hit to read
            // from.
            EXPECT_EQ(hit, std::nullopt) << hit->entry.name << " / " << hit->phrase;
        } else {
            ASSERT_TRUE(hit.has_value());
            EXPECT_EQ(hit->entry.name, c.entry);
            EXPECT_EQ(hit->phrase, c.phrase);
        }
    }
}

// The search skips phrases whose bytes the text cannot hold; it must give
// what trying every phrase in search order gives.
TEST(MerchantDirectoryMatch, AgreesWithTryingEveryPhraseInOrder) {
    const MerchantDirectory& directory = MerchantDirectory::shared();
    // The plain search to compare with: it tries each phrase in the directory's own order and
    // returns the first one contained in the text. It shares the sorted list and the word-edge
    // check with the real search, so a difference points to the skipping of phrases.
    auto slowMatch = [&directory](const std::string& text) -> std::optional<MerchantDirectory::Hit> {
        for (const auto& phrase : directory.phrases())
            if (PhraseSearch::contains(text, phrase.text, phrase.allowSuffix))
                return MerchantDirectory::Hit{directory.entries()[phrase.entryIndex], phrase.text};
        return std::nullopt;
    };
    std::vector<std::string> texts;
    // Five texts for each phrase: alone, between other words, with its left edge spoiled, with a
    // digit run on at the right, and without its first character. The expected answer is not
    // assumed to be a miss, since COINBASE9 still hits and a spoiled text may contain some other
    // phrase.
    for (const auto& phrase : directory.phrases()) {
        texts.push_back(phrase.text);
        texts.push_back("POS " + phrase.text + " #123 CA");
        texts.push_back("X" + phrase.text);
        texts.push_back(phrase.text + "9");
        // Needs a phrase of at least one character, because substr(1) throws on an empty string.
        texts.push_back(phrase.text.substr(1));
    }
    for (const auto& text : texts) {
        SCOPED_TRACE(text);
        EXPECT_EQ(directory.match(text), slowMatch(text));
    }

    // Two short phrases, one of them without any letter or digit, try the skipping at its limits.
    // A & B has no X or Y, so XY can be passed over but & must still be tried; AXY B has both
    // letters of XY but no left edge, so nothing is found.
    const MerchantDirectory tiny({{"Q", "Dining", {"XY"}}, {"R", "Dining", {"&"}}});
    EXPECT_EQ(tiny.match("A & B")->entry.name, "R");
    EXPECT_EQ(tiny.match("A XY")->entry.name, "Q");
    EXPECT_EQ(tiny.match("AXY B"), std::nullopt);
}

// The best entry must reach the minimum and also lead the next entry by at least 5 points. The
// scores fit one wrong letter taken over the length: in 25 letters it leaves 96, a lead of 4 for
// an exact match, and in 20 letters it leaves 95, a lead of 5.
TEST(MerchantDirectoryClosest, NeedsTheMinimumAndAClearLead) {
    // Names of one letter key to nothing, so only the phrases are scored.
    const MerchantDirectory directory({
        {"P", "Dining", {"ABCDEFGHIJKLMNOPQRSTUVWXY"}},
        {"Q", "Dining", {"ABCDEFGHIJKLMNOPQRSTUVWXZ"}},
        {"R", "Dining", {"ZZZZ", "ABCDEFGX"}},
        {"S", "Dining", {"ABCDEFGHIJKLMNOPQRST"}},
        {"T", "Dining", {"ABCDEFGHIJKLMNOPQRSX"}},
    });
    const struct {
        const char* name;
        const char* key;
        // Inclusive. ABCDEFGH differs from ABCDEFGX in one letter of eight, 87.5 rounded to 88, so
        // it passes a minimum of 88 and fails at 89.
        int minimum;
        // A tie has no lead, so a key equally close to P and Q gets no answer instead of the
        // earlier entry. This differs from match, where table order settles ties.
        const char* winner;  // nullptr: absent
        // An entry counts with the best score among its keys: R is judged by ABCDEFGX, and its
        // unrelated ZZZZ does not pull it down. The value is unused when no winner is expected.
        int score;
    } kCases[] = {
        {"lead of 4 is not enough", "ABCDEFGHIJKLMNOPQRSTUVWXY", 50, nullptr, 0},
        {"lead of 5 is enough", "ABCDEFGHIJKLMNOPQRST", 88, "S", 100},
        {"tie at the top is absent however high", "ABCDEFGHIJKLMNOPQRSTUVWXQ", 50, nullptr, 0},
        {"best over an entry's keys, top equal to the minimum", "ABCDEFGH", 88, "R", 88},
        {"top below the minimum", "ABCDEFGH", 89, nullptr, 0},
        {"empty key", "", 88, nullptr, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto found = directory.closest(c.key, c.minimum);
        if (c.winner == nullptr) {
            EXPECT_EQ(found, std::nullopt) << found->entry.name << " " << found->score;
        } else {
            ASSERT_TRUE(found.has_value());
            EXPECT_EQ(found->entry.name, c.winner);
            EXPECT_EQ(found->score, c.score);
        }
    }
}

TEST(MerchantDirectoryClosest, NameKeysCountAndTheBuiltInTableAnswers) {
    // The phrases are unrelated to the query, so a score of 100 can only come from the key made
    // from the entry's name.
    const MerchantDirectory named({{"Blue Bottle", "Dining", {"ZZZZ"}}, {"Q", "Dining", {"YYYY"}}});
    const auto byName = named.closest("BLUE BOTTLE", 88);
    ASSERT_TRUE(byName.has_value());
    EXPECT_EQ(byName->entry.name, "Blue Bottle");
    EXPECT_EQ(byName->score, 100);

    // With no entries there is nothing to return, even when the minimum of 0 would let any score
    // through.
    EXPECT_EQ(MerchantDirectory({}).closest("ANYTHING", 0), std::nullopt);

    const auto starbucks = MerchantDirectory::shared().closest("STARBUKS", 88);
    ASSERT_TRUE(starbucks.has_value());
    EXPECT_EQ(starbucks->entry.name, "Starbucks");
    // One letter is missing out of nine: 8/9 is 88.9, rounded to 89, just above the minimum of 88.
    // A change in rounding or in how length enters the score would show here first.
    EXPECT_EQ(starbucks->score, 89);
    EXPECT_EQ(MerchantDirectory::shared().closest("QQQQQQQ", 88), std::nullopt);
}

}  // namespace
