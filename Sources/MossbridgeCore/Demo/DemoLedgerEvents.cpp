// The demo's closing month: the one-off events that give the screens something to show (an unusual purchase,
// two model filings to check, a split, undecided payment-service lines, a pending charge, the cash wallet, a
// correction), then the budgets and the import batches, and an empty undo log.
//
// The hand-made entries go through the engine's own entry operations, so they carry exactly what a user's
// entries would; a refused entry is left out and the build goes on, since the demo must always open.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Demo/DemoLedgerBuilder.h"
#include "Ledger/EntryError.h"
#include "Matching/MerchantText.h"
#include "Values/PlatformWords.h"

namespace mossbridge::DemoLedger {

namespace {

constexpr double kSecondsPerDay = 86400;

// Treats the day number as days since the Unix epoch: day 2 becomes 172800 seconds.
Date midnightUTC(LocalDate date) {
    return Date::fromUnixSeconds(static_cast<double>(date.dayNumber()) * kSecondsPerDay);
}

// Copies the id out, so callers hold no pointer into the ledger's categories. An unknown name
// gives no id, and callers either store that or skip the item.
std::optional<UUID> categoryID(const Ledger& ledger, std::string_view name) {
    const LedgerCategory* category = ledger.categoryNamed(name);
    return category ? std::optional<UUID>(category->id) : std::nullopt;
}

// Sets what Builder::add has no argument for, such as splits, pending status or the batch, so it
// runs after add has returned the id.
template <typename Body>
void changeTransaction(Ledger& ledger, const UUID& id, Body body) {
    ledger.transactions.update(id, body);
}

// Only EntryError is swallowed; any other exception still ends the build. Each call wraps a single
// operation, so one refusal does not take the following entries with it.
template <typename Operation>
void tryEntry(Operation operation) {
    try {
        operation();
    } catch (const EntryError&) {
        // The entry is simply missing from the demo.
    }
}

// Works in two passes: it first groups the entries by account and makes the batches, then writes
// each batch id into its entries. It has to run after the last entry is added, or later ones would
// belong to no batch.
void addImportBatches(Ledger& ledger, const Household& household, LocalDate today) {
    std::map<UUID, std::vector<const LedgerTransaction*>> byAccount;
    for (const LedgerTransaction& transaction : ledger.transactions) {
        // Builder::add sets no entry source, so its entries are gathered here. An entry that has
        // one did not come from a file and stays without a batch.
        if (!transaction.entrySource) byAccount[transaction.accountID].push_back(&transaction);
    }

    // Remembers by id which entries belong to a batch, so that the second pass needs none of the
    // pointers collected in the first.
    struct Claim {
        UUID batchID;
        std::vector<UUID> members;
    };
    std::vector<Claim> claims;
    for (const Account& account : ledger.accounts) {
        if (account.type == AccountType::cash) continue;
        // Indexing the map creates an empty list for an account without entries. Such an account
        // still gets a batch, with counts of 0 and no dates.
        const auto& members = byAccount[account.id];
        ImportBatch batch;
        batch.id = UUID::random();
        batch.fileName = "Demo household " + account.name + " " + household.end.monthKey() + ".csv";
        batch.fileHash = "demo-" + account.id.text();
        batch.accountID = account.id;
        batch.profileID = "demo-fictional";
        batch.importedAt = midnightUTC(today);
        // The two counts are equal because every gathered entry counts as an imported row.
        batch.counts.totalRows = static_cast<std::int64_t>(members.size());
        batch.counts.imported = static_cast<std::int64_t>(members.size());
        Claim claim{batch.id, {}};
        for (const LedgerTransaction* member : members) {
            // The first member fills both dates and later ones only widen the span, so the order
            // of the members does not matter: days 5, 3 and 9 give 3 and 9.
            if (!batch.firstDate || member->date < *batch.firstDate) batch.firstDate = member->date;
            if (!batch.lastDate || member->date > *batch.lastDate) batch.lastDate = member->date;
            claim.members.push_back(member->id);
        }
        // The claim took its copy of the batch id above, so the batch can be moved into the ledger
        // afterwards.
        claims.push_back(std::move(claim));
        ledger.batches.push_back(std::move(batch));
    }
    // Written only after the scan: the pointers above lead into the map that these updates replace.
    for (const Claim& claim : claims) {
        for (const UUID& id : claim.members) {
            changeTransaction(ledger, id, [&](LedgerTransaction& t) { t.batchID = claim.batchID; });
        }
    }
}

}  // namespace

// Needs the household already set up on the builder's ledger. Its draws continue the builder's
// random sequence, so their values depend on how many draws came before.
void addClosingEvents(Builder& b, const Household& h, LocalDate today) {
    Ledger& ledger = b.ledger();
    const LocalDate first = h.end.firstOfMonth();
    // Days count from 1, hence the subtraction: day(1) is the first of the closing month. The
    // highest day used below is 27, which exists in every month.
    auto day = [&](std::int64_t d) { return LocalDate::fromDayNumber(first.dayNumber() + d - 1); };
    const Date sampleInstant = midnightUTC(h.end);
    const auto expense = TransactionKind::expense;
    const auto directory = MatchMethod::directory;
    const auto confirmed = ReviewState::confirmed;

    const UUID laptop = b.add(h.travelCard, day(18), "Best Buy", -129999, "Shopping", expense, std::nullopt,
                              directory, confirmed, "Replacement laptop; a deliberately unusual demo purchase");
    // States Sam as the spender on the entry itself, separate from the assignment that add
    // inherited from the account and card.
    changeTransaction(ledger, laptop,
                      [&](LedgerTransaction& t) { t.spendingAssignment = SpendingAssignment::person(h.sam.id); });

    struct Sample {
        const char* merchant;
        Cents amount;
        const char* category;
    };
    // The order of this list matters, since each sample takes one draw.
    const Sample samples[] = {{"Target", -6843, "Shopping"}, {"CAVA", -2157, "Dining"}};
    const std::string sampleNote = std::string("Demo sample: review this ") + kModelName + " filing.";
    for (const Sample& sample : samples) {
        // A draw below 5 gives 0 to 4, so the date falls between the 21st and the 25th.
        const LocalDate date = day(21 + static_cast<std::int64_t>(b.draw(5)));
        const UUID id = b.add(h.everydayCard, date, sample.merchant, sample.amount, sample.category, expense,
                              std::nullopt, MatchMethod::ai, ReviewState::automatic, "");
        // The model's decision is stored as a record of its own beside the entry, with the same
        // merchant, category and kind. Its key is derived from the merchant name by MerchantText
        // rather than written by hand.
        AIFiling filing;
        filing.key = MerchantText(sample.merchant).key;
        filing.merchantName = sample.merchant;
        filing.categoryID = categoryID(ledger, sample.category);
        filing.kind = expense;
        filing.reason = "Fictional demo AI filing";
        filing.date = sampleInstant;
        filing.rejected = false;
        ledger.aiFilings.put(std::move(filing));
        changeTransaction(ledger, id, [&](LedgerTransaction& t) { t.note = sampleNote; });
    }

    const UUID split = b.add(h.everydayCard, day(13), "Target", -10580, "Shopping", expense, std::nullopt, directory,
                             confirmed, "Groceries and household supplies");
    {
        std::vector<TransactionSplit> parts;
        // Each part is added only if its category exists. With both present, -6392 and -4188 add
        // up to the entry's -10580. The entry keeps Shopping as its own category.
        if (auto groceries = categoryID(ledger, "Groceries")) parts.push_back({UUID::random(), *groceries, -6392, ""});
        if (auto shopping = categoryID(ledger, "Shopping")) parts.push_back({UUID::random(), *shopping, -4188, ""});
        changeTransaction(ledger, split, [&](LedgerTransaction& t) { t.splits = parts; });
    }

    // These lines stay undecided on purpose: unknown kind, no category, no match method and an
    // unresolved state. The raw text names the payment service, while the merchant name holds only
    // the payee.
    for (int d : {8, 16, 24}) {
        b.add(h.checking, day(d), "Taylor Example", -2000, "", TransactionKind::unknown,
              std::string("CASH APP *TAYLOR EXAMPLE"), MatchMethod::none, ReviewState::unresolved, "");
    }
    for (int d : {13, 22}) {
        b.add(h.checking, day(d), "Demo neighborhood club", -1500, "", TransactionKind::unknown,
              std::string("PAYPAL *DEMO NEIGHBORHOOD CLUB"), MatchMethod::none, ReviewState::unresolved, "");
    }

    // Dated from today rather than through day(). It therefore falls after the closing month,
    // unless today is the first of a month, when it lands on the household's end date.
    const UUID hotel = b.add(h.travelCard, LocalDate::fromDayNumber(today.dayNumber() - 1), "Marriott", -20000,
                             "Travel", expense, std::nullopt, directory, confirmed, "Pending hotel authorization");
    // add stores every entry as posted, so the pending status has to be set afterwards.
    changeTransaction(ledger, hotel, [](LedgerTransaction& t) { t.status = TransactionStatus::pending; });

    const UUID wallet = h.cashWallet.id;
    // The wallet entries go straight to the ledger and take no number from the builder's counter.
    // Positive amounts are money in and negative ones money out.
    tryEntry([&] {
        ledger.addManualTransaction(wallet, day(1), 8000, "Opening cash", TransactionKind::transfer, std::nullopt, "",
                                    true, sampleInstant);
    });
    tryEntry([&] {
        ledger.addManualTransaction(wallet, day(5), 6000, "Demo weekend tutoring", TransactionKind::income,
                                    categoryID(ledger, "Other Income"), "", false, sampleInstant);
    });
    tryEntry([&] {
        ledger.addManualTransaction(wallet, day(8), -2000, "Demo farmers market", expense,
                                    categoryID(ledger, "Groceries"), "", false, sampleInstant);
    });
    tryEntry([&] { ledger.moveCash(wallet, h.checking.id, day(11), 10000, std::nullopt, sampleInstant); });
    tryEntry([&] {
        ledger.addManualTransaction(wallet, day(20), -2275, "Demo neighborhood lunch", expense,
                                    categoryID(ledger, "Dining"), "", false, sampleInstant);
    });

    b.add(h.checking, day(24), "Jamie Demo", -3500, "Gifts & Donations", expense,
          std::string("APPLE CASH SENT TO JAMIE DEMO"), directory, confirmed, "");

    // The correction needs the id of an existing entry, so the wrong amount is entered first.
    // Going from -7495 to -6495 removes 1000 cents, the $10 named in the correction's note.
    const UUID corrected =
        b.add(h.everydayCard, day(27), "HomeGoods", -7495, "Shopping", expense, std::nullopt, directory, confirmed, "");
    tryEntry([&] {
        ledger.correctTransaction(corrected, day(27), -6495, "HomeGoods",
                                  "Demo correction: receipt included a $10 discount.", sampleInstant, sampleInstant);
    });

    // Amounts are in cents and positive, unlike the spending entries: 190000 is $1,900.00, and the
    // nine together make $5,500.00.
    const std::pair<const char*, Cents> budgets[] = {
        {"Housing", 190000},      {"Groceries", 85000}, {"Dining", 40000},
        {"Transportation", 30000}, {"Shopping", 60000},  {"Utilities", 42000},
        {"Subscriptions", 8000},   {"Travel", 80000},    {"Entertainment", 15000},
    };
    for (const auto& [name, amount] : budgets) {
        // A budget is attached to a category id, so a name without a category is skipped.
        if (auto id = categoryID(ledger, name)) ledger.setBudget(*id, amount);
    }

    addImportBatches(ledger, h, today);
    // Has to stay last, so that nothing done during the build can be undone by the user.
    ledger.changes.clear();
}

}  // namespace mossbridge::DemoLedger
