// Reading ahead is only a way to file faster: a matcher that reads a stretch of
// transactions ahead on several threads must file every one of them exactly as
// a matcher that reads each on its first use, with the same memo (what it
// remembers and when it forgets) and the same patterns given up, and a
// refiler filing a whole list at once must leave the ledger exactly as filing
// row by row does. Each check runs both ways over the same input.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "Ledger/Ledger.h"
#include "Ledger/Refiling.h"
#include "LedgerFixtures.h"
#include "LedgerSnapshot.h"
#include "Matching/Matcher.h"
#include "Records/Models.h"

namespace mossbridge {
namespace {

using Fixtures::id;

const UUID kChecking = id(10);
const UUID kCard = id(11);
const UUID kSavings = id(12);
const UUID kWallet = id(13);
const UUID kMissingAccount = id(99);

// A pattern that runs out of the engine's limits on a long run of A's ending in another letter.
constexpr const char* kRunawayPattern = "^(a+)+$";

std::string hostileText(std::size_t length) { return std::string(length, 'A') + "B"; }

// A household that reaches every source of filing: rules of every text test (a runaway pattern, a pattern that
// does not compile, rules limited by account, direction and amount), household members' bank names, learned
// merchants with and without defaults and with word-prefix keys, model filings, a switched-off built-in rule.
struct Household {
    std::vector<Rule> rules;
    std::vector<Merchant> merchants;
    std::vector<LedgerCategory> categories = Fixtures::defaultCategories();
    std::vector<Account> accounts{
        Fixtures::account(kChecking, "Joint checking", AccountType::checking),
        Fixtures::account(kCard, "Card", AccountType::creditCard),
        Fixtures::account(kSavings, "Savings", AccountType::savings),
        Fixtures::account(kWallet, "Wallet", AccountType::cash),
    };
    std::vector<Person> people{Fixtures::person(id(1), "Maria", {"Maria Lopez"}),
                               Fixtures::person(id(2), "John", {"JOHN Q SMITH", "JQS"})};
    std::set<std::string> disabled{"rewards"};
    std::vector<AIFiling> filings;

    Household() {
        const auto category = [&](std::size_t n) { return categories[n % categories.size()].id; };
        const auto rule = [&](std::uint64_t n, TextMatch match, std::string pattern) -> Rule& {
            Rule r = Fixtures::rule(id(400 + n), Fixtures::now(static_cast<double>(n)), category(n));
            r.name = "Rule " + std::to_string(n);
            r.match = match;
            r.pattern = std::move(pattern);
            r.kind = TransactionKind::expense;
            rules.push_back(std::move(r));
            return rules.back();
        };
        rule(1, TextMatch::regex, kRunawayPattern);
        rule(2, TextMatch::regex, "\\bcorner\\b.*(WA|CA)").merchantName = "Corner Cafe";
        rule(3, TextMatch::regex, "([unclosed");
        rule(4, TextMatch::contains, "GROCER").direction = AmountDirection::moneyOut;
        rule(5, TextMatch::startsWith, "POS DEBIT 77").accountIDs = {kCard};
        rule(6, TextMatch::exact, "PAYROLL ACME").kind = TransactionKind::income;
        rule(7, TextMatch::regex, "shop 1[0-9]\\b").maximumAmount = 5'000;
        rule(8, TextMatch::regex, "^zelle").kind = TransactionKind::transfer;
        rule(9, TextMatch::regex, "(x+x+)+y");
        rule(10, TextMatch::contains, "AAAA").merchantName = "  ";

        for (std::uint64_t n = 0; n < 30; ++n) {
            const std::string name = "Shop " + std::to_string(n);
            Merchant m = Fixtures::merchant(id(600 + n), name, {"SHOP " + std::to_string(n)},
                                            n % 3 == 0 ? std::optional<UUID>(category(n)) : std::nullopt);
            if (n % 4 == 1) m.kind = TransactionKind::expense;
            if (n % 5 == 2) m.keys.push_back("SHOP " + std::to_string(n) + " OUTLET");
            merchants.push_back(std::move(m));
        }
        merchants.push_back(Fixtures::merchant(id(700), "Corner Cafe", {"CORNER CAFE"}));
        merchants.push_back(Fixtures::merchant(id(701), "Café Délice", {"CAFÉ DÉLICE"}, category(2)));

        filings.push_back(Fixtures::aiFiling("SHOP 5", TransactionKind::expense, category(4)));
        filings.push_back(Fixtures::aiFiling("NIGHT OWL BOOKS", TransactionKind::expense, category(5)));
        filings.push_back(Fixtures::aiFiling("RIVER TOLL", TransactionKind::transfer));
        filings.push_back(Fixtures::aiFiling("GONE PLACE", TransactionKind::expense, category(6), true));
        filings.back().merchantName = "Gone Place";
        filings.push_back(Fixtures::aiFiling("MOONLIGHT DINER", TransactionKind::expense, id(9999)));
    }

    Matcher matcher() const {
        return Matcher(rules, merchants, categories, accounts, people, disabled, filings, MerchantDirectory::shared());
    }

    Ledger ledger(const std::vector<LedgerTransaction>& transactions) const {
        Fixtures::LedgerBuilder builder;
        for (const Person& p : people) builder.add(p);
        for (const Account& a : accounts) builder.add(a);
        for (const LedgerCategory& c : categories) builder.add(c);
        for (const Merchant& m : merchants) builder.add(m);
        for (const Rule& r : rules) builder.add(r);
        for (const AIFiling& f : filings) builder.add(f);
        for (const LedgerTransaction& t : transactions) builder.add(t);
        Ledger built = builder.build();
        built.settings.update([&](LedgerSettings& s) { s.disabledBuiltInRules.assign(disabled.begin(), disabled.end()); });
        return built;
    }
};

// Bank texts built from wrappers, names and tails that every step of the reading and every source of filing
// answers to; `variety` bounds how many distinct texts come out, so that texts repeat.
class Texts {
public:
    explicit Texts(std::uint32_t seed) : draw_(seed) {}

    std::string next(std::size_t variety) {
        static const std::vector<std::string> heads{
            "", "", "POS DEBIT ", "SQ *", "PAYPAL *", "ZELLE TO ", "ZELLE PAYMENT FROM ", "CHECKCARD 1234 ",
            "PURCHASE AUTHORIZED ON 03/05 ", "APPLE CASH SENT TO ", "TST* ", "POS DEBIT 77", "VENMO CASHOUT "};
        static const std::vector<std::string> names{
            "STARBUCKS",     "WALMART",        "CORNER CAFE",    "MARIA LOPEZ", "JOHN Q SMITH", "CAFÉ DÉLICE",
            "NIGHT OWL BOOKS", "RIVER TOLL",   "GONE PLACE",     "MOONLIGHT DINER", "GROCER OUTLET", "PAYROLL ACME",
            "STARBUCKZ",     "NETFLIX.COM",    "PAYMENT THANK YOU", "INTEREST PAID", "XXXXXXXXXXXXXXXXXXXXXXXXXZ",
            "  ",            "ÅNGSTRÖM ÖL",    "AMAZON MKTPLACE"};
        static const std::vector<std::string> tails{"", "", " #1234 SEATTLE WA", " CARD 4411", " 800-555-1212",
                                                    " WEB ID: 12345", " ON 03/05 X", " OAKLAND CA US", " SAN JOSE"};
        const std::size_t pick = uniform(variety);
        std::mt19937 local(static_cast<std::uint32_t>(pick));
        const auto from = [&](const std::vector<std::string>& list) { return list[local() % list.size()]; };
        std::string name = local() % 3 == 0 ? "SHOP " + std::to_string(local() % 40) : from(names);
        if (local() % 5 == 0) name += " " + std::to_string(local() % 1000);
        return from(heads) + name + from(tails) + (local() % 4 == 0 ? " " + std::to_string(pick) : "");
    }

    std::size_t uniform(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(draw_); }

    std::vector<LedgerTransaction> transactions(std::size_t count, std::size_t variety, std::uint64_t firstID) {
        static const std::vector<UUID> accounts{kChecking, kCard, kSavings, kWallet, kMissingAccount};
        static const std::vector<Cents> amounts{-1200, -7'500, -250'000, 0, 450, 250'000, -4'000, -60'000};
        std::vector<LedgerTransaction> out;
        for (std::size_t i = 0; i < count; ++i) {
            std::string raw = uniform(40) == 0 ? hostileText(30 + uniform(4)) : next(variety);
            LedgerTransaction t = Fixtures::transaction(id(firstID + i), accounts[uniform(accounts.size())],
                                                        Fixtures::day(2025, 3, 5), amounts[uniform(amounts.size())],
                                                        std::move(raw));
            switch (uniform(6)) {
            case 0: t.bankMerchant = "Hardware Barn"; break;
            case 1: t.bankMerchant = "  \t"; break;
            case 2: t.bankMerchant = "STARBUCKS #44"; break;
            default: break;
            }
            if (uniform(3) == 0) t.bankCategory = uniform(2) == 0 ? "Groceries" : "Travel";
            out.push_back(std::move(t));
        }
        return out;
    }

private:
    std::mt19937 draw_;
};

// What one way of filing gave: each result, and the count of texts the memo held after each.
struct Filed {
    std::vector<MatchResult> results;
    std::vector<std::size_t> remembered;
    std::vector<UUID> givenUp;
};

void fileOne(const Matcher& matcher, const LedgerTransaction& t, std::size_t memoryLimit, Filed& filed) {
    filed.results.push_back(matcher.match(t));
    if (matcher.rememberedTexts() > memoryLimit) matcher.forgetTexts();
    filed.remembered.push_back(matcher.rememberedTexts());
}

Filed filePlainly(const Household& household, const std::vector<LedgerTransaction>& transactions,
                  std::size_t memoryLimit) {
    const Matcher matcher = household.matcher();
    Filed filed;
    for (const LedgerTransaction& t : transactions) fileOne(matcher, t, memoryLimit, filed);
    filed.givenUp = matcher.timedOutRuleIDs();
    return filed;
}

// Reads ahead stretches of the given lengths (drawn from `texts`), then files them.
Filed fileReadingAhead(const Household& household, const std::vector<LedgerTransaction>& transactions,
                       std::size_t memoryLimit, std::size_t longestStretch, Texts& texts) {
    const Matcher matcher = household.matcher();
    Filed filed;
    for (std::size_t start = 0; start < transactions.size();) {
        const std::size_t end = std::min(transactions.size(), start + 1 + texts.uniform(longestStretch));
        std::vector<const LedgerTransaction*> ahead;
        for (std::size_t i = start; i < end; ++i) ahead.push_back(&transactions[i]);
        matcher.readAhead(ahead);
        for (std::size_t i = start; i < end; ++i) fileOne(matcher, transactions[i], memoryLimit, filed);
        start = end;
    }
    filed.givenUp = matcher.timedOutRuleIDs();
    return filed;
}

void expectSame(const Filed& plain, const Filed& ahead, const std::vector<LedgerTransaction>& transactions) {
    ASSERT_EQ(plain.results.size(), ahead.results.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < plain.results.size(); ++i) {
        if (!(plain.results[i] == ahead.results[i]) && ++differing <= 5) {
            ADD_FAILURE() << "row " << i << " \"" << transactions[i].rawDescription << "\": \""
                          << plain.results[i].evidence << "\" against \"" << ahead.results[i].evidence << "\"";
        }
    }
    EXPECT_EQ(differing, 0u);
    EXPECT_EQ(plain.remembered, ahead.remembered) << "the memo remembers and forgets alike";
    EXPECT_EQ(plain.givenUp, ahead.givenUp);
}

TEST(MatcherReadAhead, FilesRandomHouseholdsAsReadingOnFirstUse) {
    const Household household;
    const struct {
        const char* name;
        std::uint32_t seed;
        std::size_t rows;
        std::size_t variety;
        std::size_t memoryLimit;
        std::size_t longestStretch;
    } kCases[] = {
        {"few texts, long stretches", 1, 3000, 150, 100'000, 3000},
        {"mostly distinct, the memo forgets often", 2, 4000, 100'000, 300, 900},
        {"stretches of one or two rows", 3, 1500, 800, 50, 2},
        {"forgets after every text", 4, 1200, 600, 0, 500},
        {"many threads' worth per stretch", 5, 6000, 5000, 2500, 6000},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Texts texts(c.seed);
        const std::vector<LedgerTransaction> transactions = texts.transactions(c.rows, c.variety, 10'000);
        const Filed plain = filePlainly(household, transactions, c.memoryLimit);
        const Filed ahead = fileReadingAhead(household, transactions, c.memoryLimit, c.longestStretch, texts);
        expectSame(plain, ahead, transactions);
        // The input must reach the sources, not pass them by.
        std::map<MatchMethod, std::size_t> methods;
        for (const MatchResult& r : plain.results) ++methods[r.method];
        EXPECT_GE(methods.size(), 6u);
    }
}

TEST(MatcherReadAhead, APatternGivenUpIsGivenUpAtTheSameRow) {
    // Every hostile text read ahead at once has its search run out ahead; filing must still count the time-outs
    // in its own order, give the pattern up after the same row, and then search it no more.
    const Household household;
    std::vector<LedgerTransaction> transactions;
    for (std::size_t i = 0; i < 12; ++i) {
        const std::string raw = i % 3 == 1 ? "SHOP 12 SEATTLE WA" : hostileText(30 + i);
        transactions.push_back(
            Fixtures::transaction(id(20'000 + i), kChecking, Fixtures::day(2025, 3, 5), -100, raw));
    }
    Texts texts(9);
    const Filed plain = filePlainly(household, transactions, 100'000);
    const Filed ahead = fileReadingAhead(household, transactions, 100'000, 100'000, texts);
    expectSame(plain, ahead, transactions);
    EXPECT_EQ(plain.givenUp, std::vector<UUID>{id(401)});
}

TEST(MatcherReadAhead, ReadingAheadOtherRowsChangesNothing) {
    // A caller that reads ahead rows it then does not file, or files rows it did not read ahead, gets the same
    // filing: what was read ahead is only ever taken for the text it was read from.
    const Household household;
    Texts texts(11);
    const std::vector<LedgerTransaction> transactions = texts.transactions(2000, 1500, 30'000);
    const std::vector<LedgerTransaction> others = texts.transactions(2000, 1500, 40'000);
    const Filed plain = filePlainly(household, transactions, 700);

    const Matcher matcher = household.matcher();
    Filed ahead;
    for (std::size_t start = 0; start < transactions.size(); start += 250) {
        std::vector<const LedgerTransaction*> list;
        for (std::size_t i = start; i < std::min(others.size(), start + 400); ++i) list.push_back(&others[i]);
        for (std::size_t i = start; i < start + 100; ++i) list.push_back(&transactions[i]);
        std::shuffle(list.begin(), list.end(), std::mt19937(static_cast<std::uint32_t>(start)));
        matcher.readAhead(list);
        for (std::size_t i = start; i < start + 250; ++i) fileOne(matcher, transactions[i], 700, ahead);
    }
    ahead.givenUp = matcher.timedOutRuleIDs();
    expectSame(plain, ahead, transactions);
}

TEST(MatcherReadAhead, WhatIsRememberedIsCountedByItsBytes) {
    // Readings waiting to be filed are not yet remembered; a filed text counts once, by its length, so that a
    // memory bound in bytes forgets long texts sooner than short ones; forgetting leaves nothing counted.
    const Household household;
    const Matcher matcher = household.matcher();
    const std::string longText = "SHOP 1 " + std::string(3'990, 'q');
    const std::vector<LedgerTransaction> rows = {
        Fixtures::transaction(id(70'001), kChecking, Fixtures::day(2025, 3, 5), -100, "SHOP 2 SEATTLE WA"),
        Fixtures::transaction(id(70'002), kChecking, Fixtures::day(2025, 3, 5), -100, longText)};
    matcher.readAhead({&rows[0], &rows[1]});
    EXPECT_EQ(matcher.rememberedBytes(), 0u);
    matcher.match(rows[0]);
    const std::size_t shortOnly = matcher.rememberedBytes();
    EXPECT_GT(shortOnly, 0u);
    matcher.match(rows[1]);
    const std::size_t both = matcher.rememberedBytes();
    EXPECT_GE(both - shortOnly, 4 * longText.size());
    matcher.match(rows[1]);
    EXPECT_EQ(matcher.rememberedBytes(), both);
    matcher.forgetTexts();
    EXPECT_EQ(matcher.rememberedBytes(), 0u);
}

// --- The refiler ----------------------------------------------------------

// The ledger after filing `transactions` as the import commit does, row by row or the whole list at once; the
// merchants a run creates get fresh random ids, so they are renumbered in the order they were made.
Fixtures::LedgerSnapshot refiledLedger(const Household& household, const std::vector<LedgerTransaction>& transactions,
                                       bool wholeList, std::size_t memoryLimit, std::vector<std::string>& createdNames) {
    Ledger ledger = household.ledger({});
    LedgerDelta delta;
    std::vector<UUID> created;
    {
        Refiler refiler(ledger, delta, created);
        std::vector<std::shared_ptr<LedgerTransaction>> rows;
        for (const LedgerTransaction& t : transactions) rows.push_back(std::make_shared<LedgerTransaction>(t));
        const auto keep = [&](std::shared_ptr<LedgerTransaction>& row) {
            ledger.transactions.put(std::shared_ptr<const LedgerTransaction>(std::move(row)));
        };
        if (wholeList) {
            refiler.refileAll(rows, memoryLimit, keep);
        } else {
            for (std::shared_ptr<LedgerTransaction>& row : rows) {
                refiler.refile(*row);
                refiler.boundMemory(memoryLimit);
                keep(row);
            }
        }
    }
    std::map<UUID, UUID> renumbered;
    for (std::size_t i = 0; i < created.size(); ++i) {
        renumbered.emplace(created[i], id(900'000 + i));
        createdNames.push_back(ledger.merchant(created[i])->name);
    }
    Fixtures::LedgerSnapshot snapshot = Fixtures::LedgerSnapshot::of(ledger);
    for (Merchant& m : snapshot.merchants) {
        if (auto found = renumbered.find(m.id); found != renumbered.end()) m.id = found->second;
    }
    std::sort(snapshot.merchants.begin(), snapshot.merchants.end(),
              [](const Merchant& a, const Merchant& b) { return a.id < b.id; });
    for (LedgerTransaction& t : snapshot.transactions) {
        if (!t.merchantID) continue;
        if (auto found = renumbered.find(*t.merchantID); found != renumbered.end()) t.merchantID = found->second;
    }
    return snapshot;
}

TEST(RefilerReadAhead, AWholeListEndsAsRowByRow) {
    const Household household;
    const struct {
        const char* name;
        std::uint32_t seed;
        std::size_t rows;
        std::size_t variety;
        std::size_t memoryLimit;  // in bytes of readings
    } kCases[] = {
        {"repeating texts", 21, 5000, 900, std::size_t{64} << 20},
        {"mostly distinct, forgetting", 22, Refiler::kReadAheadRows + 3000, 1'000'000, 1'500'000},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Texts texts(c.seed);
        std::vector<LedgerTransaction> transactions = texts.transactions(c.rows, c.variety, 50'000);
        // Rows filing leaves alone stay as they came.
        transactions[3].review = ReviewState::confirmed;
        transactions[3].kind = TransactionKind::income;
        transactions[5].voided = true;
        transactions[8].supersededBy = transactions[9].id;
        std::vector<std::string> plainNames;
        std::vector<std::string> aheadNames;
        const Fixtures::LedgerSnapshot plain = refiledLedger(household, transactions, false, c.memoryLimit, plainNames);
        const Fixtures::LedgerSnapshot ahead = refiledLedger(household, transactions, true, c.memoryLimit, aheadNames);
        EXPECT_EQ(Fixtures::differences(plain, ahead), "");
        EXPECT_EQ(plainNames, aheadNames);
        EXPECT_FALSE(plainNames.empty()) << "the input must make the refiler create merchants";
    }
}

TEST(RefilerReadAhead, MoreDistinctTextsThanTheImportRemembers) {
    // Past some tens of thousands of distinct texts (16 MB of readings, as the import holds) the import's filing
    // forgets what it has read; the list filed at once must come out the same across each such point. These rows
    // cross three of them.
    const Household household;
    std::vector<LedgerTransaction> transactions;
    Texts texts(31);
    constexpr std::size_t kDistinct = 52'000;
    transactions.reserve(kDistinct + kDistinct / 8);
    for (std::size_t i = 0; i < kDistinct; ++i) {
        std::string raw = texts.next(1'000'000) + " REF" + std::to_string(i);
        transactions.push_back(Fixtures::transaction(id(100'000 + i), i % 2 == 0 ? kCard : kChecking,
                                                     Fixtures::day(2025, 3, 5), i % 7 == 0 ? 2'500 : -1'250,
                                                     std::move(raw)));
        if (i % 8 == 0) {
            LedgerTransaction again = transactions[texts.uniform(transactions.size())];
            again.id = id(500'000 + i);
            transactions.push_back(std::move(again));
        }
    }
    std::vector<std::string> plainNames;
    std::vector<std::string> aheadNames;
    constexpr std::size_t kImportLimit = std::size_t{16} << 20;
    const Fixtures::LedgerSnapshot plain = refiledLedger(household, transactions, false, kImportLimit, plainNames);
    const Fixtures::LedgerSnapshot ahead = refiledLedger(household, transactions, true, kImportLimit, aheadNames);
    EXPECT_TRUE(plain == ahead) << Fixtures::differences(plain, ahead).substr(0, 4000);
    EXPECT_EQ(plainNames, aheadNames);
}

}  // namespace
}  // namespace mossbridge
