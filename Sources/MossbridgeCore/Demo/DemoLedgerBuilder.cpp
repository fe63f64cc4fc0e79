/*
 * Builds the people, accounts and entries of a fictional household ledger from one date, today.
 * The two date functions fix the span of history, and setUpHousehold fills the ledger with
 * categories, people, accounts and settings before Builder adds entries, because those entries
 * refer to accounts by id and to categories by name. Builder::add is the path for a single entry,
 * and Builder::transfer calls it twice and then links the results. The entry counter and the
 * random state live in Builder, so the order of calls decides the numbering and the drawn values.
 */
#include "Demo/DemoLedgerBuilder.h"

#include <cassert>
#include <map>
#include <utility>

#include "Values/PlatformWords.h"

namespace mossbridge::DemoLedger {

// Stepping back one day from the first of the month gives the right last day whatever the month's
// length: 15 March 2024 gives 1 March, then 29 February 2024.
LocalDate endDate(LocalDate today) { return LocalDate::fromDayNumber(today.firstOfMonth().dayNumber() - 1); }

// Thirteen months back from the end month makes fourteen calendar months with both ends counted.
// For 15 March 2024 the end month is February 2024 and the start is 1 January 2023.
LocalDate startDate(LocalDate today) { return endDate(today).firstOfMonth().addingMonths(-13); }

std::string aiFilingEvidence() {
    return std::string("Fictional example of an ") + kModelName + " filing; no model was run.";
}

Household setUpHousehold(Ledger& ledger, LocalDate today) {
    // Categories must be in place before any entry is added: Builder::add looks them up by name,
    // and a name not found leaves the entry without a category.
    ledger.categories.assign(LedgerCategory::defaults());

    Household household;
    household.alex = Person{UUID::random(), "Alex Example", {"Alex Example"}, std::nullopt};
    household.sam = Person{UUID::random(), "Sam Sample", {"Sam Sample"}, std::nullopt};
    household.riley = Person{UUID::random(), "Riley Demo", {"Riley Demo"}, Cents{45000}};
    // The ledger receives copies. The returned household keeps its own, tied to them by id, so a
    // later edit in the ledger does not show up in the household.
    ledger.people.assign({household.alex, household.sam, household.riley});

    // Both dates must be set before the first call of the account helper below, which reads them
    // through its reference to household.
    household.end = endDate(today);
    household.start = startDate(today);

    const UUID alex = household.alex.id;
    const UUID sam = household.sam.id;
    const UUID riley = household.riley.id;
    auto account = [&](std::string name, AccountType type, std::vector<UUID> users,
                       std::map<std::string, SpendingAssignment> cards = {}) {
        return Account(UUID::random(), std::move(name), std::nullopt, type, "USD", std::nullopt, std::nullopt, false,
                       false, false, household.end, household.start, false, std::move(cards), std::move(users));
    };
    household.checking = account("Demo household checking", AccountType::checking, {alex, sam});
    household.everydayCard = account("Demo everyday card", AccountType::creditCard, {alex});
    // Sam is the user of this card, while the cardholder text on it is mapped to Riley, so one
    // account can carry spending for two people.
    household.travelCard = account("Demo travel card", AccountType::creditCard, {sam},
                                   {{"Cardholder: Riley Demo", SpendingAssignment::person(riley)}});
    household.rileyDebit = account("Demo Riley debit", AccountType::checking, {riley});
    household.savings = account("Demo rainy-day savings", AccountType::savings, {alex, sam});
    household.cashWallet = account("Demo cash wallet", AccountType::cash, {alex});
    ledger.accounts.assign({household.checking, household.everydayCard, household.travelCard, household.rileyDebit,
                            household.savings, household.cashWallet});

    ledger.settings.update([](LedgerSettings& settings) {
        settings.paymentServices = {PaymentService::zelle, PaymentService::venmo, PaymentService::cashApp,
                                    PaymentService::paypal, PaymentService::appleCash};
        settings.monthlySavingsGoal = Cents{200000};
        settings.monthlySavingsGoalCurrency = "USD";
    });
    return household;
}

UUID Builder::add(const Account& account, LocalDate date, std::string_view merchantName, Cents amount,
                  std::string_view categoryName, TransactionKind kind, const std::optional<std::string>& raw,
                  MatchMethod method, ReviewState state, std::string_view note,
                  const std::optional<std::string>& card) {
    // The number is taken before anything else, so the first entry is 1 and a transfer uses two
    // consecutive numbers.
    const std::int64_t n = ++entryCount_;

    // An empty name must find nothing, whatever the lookup does with it.
    auto categoryID = [&]() -> std::optional<UUID> {
        if (categoryName.empty()) return std::nullopt;
        const LedgerCategory* category = ledger_.categoryNamed(categoryName);
        return category ? std::optional<UUID>(category->id) : std::nullopt;
    };

    UUID merchantID;
    // A merchant already on the ledger is reused unchanged. The entry below still takes its own
    // kind and category from the arguments, so these may differ from the merchant's.
    if (const Merchant* existing = ledger_.merchantNamed(merchantName)) {
        merchantID = existing->id;
    } else {
        Merchant merchant;
        merchant.id = UUID::random();
        merchant.name = std::string(merchantName);
        merchant.categoryID = categoryID();
        merchant.kind = kind;
        // Copied out before the move below, after which the local merchant must not be read.
        merchantID = merchant.id;
        ledger_.merchants.put(std::move(merchant));
    }

    LedgerTransaction transaction;
    transaction.id = UUID::random();
    transaction.accountID = account.id;
    transaction.sourceLine = n;
    transaction.date = date;
    transaction.postedDate = date;
    transaction.amount = amount;
    transaction.currency = "USD";
    transaction.rawDescription = raw ? *raw : std::string(merchantName);
    transaction.status = TransactionStatus::posted;
    transaction.fingerprint = "demo:" + std::to_string(n);
    transaction.occurrence = 1;
    transaction.kind = kind;
    transaction.categoryID = categoryID();
    transaction.merchantID = merchantID;
    transaction.method = method;
    transaction.evidence = method == MatchMethod::ai ? aiFilingEvidence() : std::string(kDemoEvidence);
    transaction.review = state;
    transaction.note = std::string(note);
    // The ledger works this out from the account id and the card, so the account has to be on the
    // ledger first.
    transaction.inheritedAssignment = ledger_.defaultAssignment(account.id, card);
    transaction.cardIdentifier = card;
    const UUID id = transaction.id;
    ledger_.transactions.put(std::move(transaction));
    return id;
}

void Builder::transfer(const Account& from, const Account& to, LocalDate date, Cents amount, std::string_view text) {
    // Both legs must exist before they can be linked, since each stores the other's id. An amount
    // of 50000 is stored as -50000 on the date and 50000 a day later, which may fall in the next
    // month.
    const UUID out = add(from, date, text, -amount, "", TransactionKind::transfer, std::nullopt,
                         MatchMethod::transferPair, ReviewState::confirmed, "", std::nullopt);
    const UUID in = add(to, date.addingDays(1), text, amount, "", TransactionKind::transfer, std::nullopt,
                        MatchMethod::transferPair, ReviewState::confirmed, "", std::nullopt);
    ledger_.transactions.update(out, [&](LedgerTransaction& t) { t.transferPairID = in; });
    ledger_.transactions.update(in, [&](LedgerTransaction& t) { t.transferPairID = out; });
}

std::uint64_t Builder::draw(std::uint64_t below) {
    assert(below > 0 && "a draw needs at least one possible value");
    // Unsigned arithmetic wraps modulo 2^64, which is the generator's own rule.
    randomState_ = randomState_ * 6364136223846793005ULL + 1ULL;
    ++drawCount_;
    // The low bits of such a generator repeat in short cycles, so the upper 32 are used. With
    // below at 5, a shifted value of 12 gives 2, and results run from 0 to 4.
    return (randomState_ >> 32) % below;
}

}  // namespace mossbridge::DemoLedger
