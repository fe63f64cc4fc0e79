/*
 * Tests how the ledger reports which accounts are behind on their imports. AccountFreshness::build
 * gives each unarchived account a state and its latest dates, MissingImports::find turns a
 * reporting period into an optional notice naming the accounts that lag, and LatestPostedDates
 * keeps the latest posted date per account up to date as the ledger is edited. The tests build
 * small ledgers and pass in the day that counts as today, so the outcome rests on fixed dates. The
 * last test changes the ledger first and then reports the changed ids, which is the order
 * LatestPostedDates::update is used in.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <optional>
#include <string>
#include <vector>

#include "Ledger/Ledger.h"
#include "LedgerFixtures.h"
#include "Reports/AccountFreshness.h"
#include "Reports/MissingImports.h"

namespace mossbridge {
namespace {

using Fixtures::day;
using Fixtures::id;
using State = AccountFreshness::State;

// The boundary cases are counted back from here: 31 days before is February 28 and 32 days before
// is February 27, as 2026 is not a leap year. Changing this date means working out those rows
// again.
const LocalDate kToday = day(2026, 3, 31);

// Ties an import to an account at a given time. An account without such a batch counts as never
// imported, even if it has transactions.
ImportBatch batch(std::uint64_t batchID, const UUID& accountID, Date importedAt) {
    ImportBatch record;
    record.id = id(batchID);
    record.accountID = accountID;
    record.importedAt = importedAt;
    return record;
}

// An account with one import and one posted transaction on `latest`.
struct ImportedAccount {
    std::uint64_t n;
    std::string name;
    LocalDate latest;
};

// Ids are derived from n: the account is n, its batch 1000 + n and its transaction 2000 + n. Keep
// n below 1000 so the ranges stay apart. Later tests rely on this scheme when they edit
// transaction 2001 or add transactions of their own.
Ledger ledgerOf(const std::vector<ImportedAccount>& accounts) {
    Fixtures::LedgerBuilder builder;
    for (const auto& a : accounts) {
        builder.add(Fixtures::account(id(a.n), a.name))
            .add(batch(1000 + a.n, id(a.n), Fixtures::now()))
            .add(Fixtures::transaction(id(2000 + a.n), id(a.n), a.latest, -100, "SHOP"));
    }
    return builder.build();
}

TEST(AccountFreshnessTest, States) {
    const UUID account = id(1);
    auto imported = [&](Fixtures::LedgerBuilder& b) { b.add(batch(50, account, Fixtures::now())); };
    auto posted = [&](LocalDate date, std::uint64_t n = 60) {
        return Fixtures::transaction(id(n), account, date, -500, "SHOP");
    };

    // Each row changes the account through setUp and adds records through add. The rows also fix
    // which state wins: cash comes before rarely used, and rarely used before never imported.
    // Otherwise the later of the latest posted transaction and the up-to-date mark decides. With a
    // transaction 120 days old and a mark 16 days old the account is recent, while a mark older
    // than the transaction changes nothing. A mark also counts for an account that was never
    // imported.
    const struct {
        const char* name;
        std::function<void(Account&)> setUp;
        std::function<void(Fixtures::LedgerBuilder&)> add;
        State expected;
    } kCases[] = {
        {"cash wallet, even rarely used and never imported",
         [](Account& a) { a.type = AccountType::cash; a.rarelyUsed = true; }, [](auto&) {}, State::manual},
        {"rarely used wins over never imported", [](Account& a) { a.rarelyUsed = true; }, [](auto&) {},
         State::rarelyUsed},
        {"hand-made entries only: never imported", [](Account&) {},
         [&](auto& b) { b.add(posted(day(2026, 3, 30))); }, State::neverImported},
        {"imported, every transaction voided or superseded", [](Account&) {},
         [&](auto& b) {
             // The batch rules out neverImported. Both transactions are recent enough to make the
             // account recent, so the expected state shows that neither is counted.
             imported(b);
             LedgerTransaction voided = posted(day(2026, 3, 30), 61);
             voided.voided = true;
             LedgerTransaction superseded = posted(day(2026, 3, 29), 62);
             superseded.supersededBy = id(99);
             b.add(voided).add(superseded);
         },
         State::mayNeedImport},
        {"covered 31 days before today is recent", [](Account&) {},
         [&](auto& b) { imported(b); b.add(posted(day(2026, 2, 28))); }, State::recent},
        {"covered 32 days before today may need an import", [](Account&) {},
         [&](auto& b) { imported(b); b.add(posted(day(2026, 2, 27))); }, State::mayNeedImport},
        {"a pending charge does not cover the account", [](Account&) {},
         [&](auto& b) {
             // The posted transaction is 80 days old and the pending one a single day old, so
             // counting the pending one would turn the state into recent.
             imported(b);
             b.add(posted(day(2026, 1, 10), 61));
             LedgerTransaction pending = posted(day(2026, 3, 30), 62);
             pending.status = TransactionStatus::pending;
             b.add(pending);
         },
         State::mayNeedImport},
        {"another account's transactions do not count", [](Account&) {},
         [&](auto& b) {
             // The account has an import but no transaction of its own; the only recent one
             // belongs to account 2.
             imported(b);
             b.add(Fixtures::transaction(id(63), id(2), day(2026, 3, 30), -100, "SHOP"));
         },
         State::mayNeedImport},
        {"an up-to-date mark in the future, never imported", [](Account& a) { a.upToDateThrough = day(2026, 6, 1); },
         [](auto&) {}, State::recent},
        {"a later up-to-date mark covers an old import", [](Account& a) { a.upToDateThrough = day(2026, 3, 15); },
         [&](auto& b) { imported(b); b.add(posted(day(2025, 12, 1))); }, State::recent},
        {"an earlier up-to-date mark changes nothing", [](Account& a) { a.upToDateThrough = day(2025, 1, 1); },
         [&](auto& b) { imported(b); b.add(posted(day(2025, 12, 1))); }, State::mayNeedImport},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Account record = Fixtures::account(account, "Checking");
        c.setUp(record);
        Fixtures::LedgerBuilder builder;
        builder.add(record).add(Fixtures::account(id(2), "Other"));
        c.add(builder);
        const auto entries = AccountFreshness::build(builder.build(), kToday);
        // The second account is there to show that each account gets its own entry. Entries come
        // in name order, so "Checking" is first and "Other" second, and the size has to be right
        // before entries[0] is read.
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_EQ(entries[0].id(), account);
        EXPECT_EQ(rawValue(entries[0].state), rawValue(c.expected));
    }
}

TEST(AccountFreshnessTest, DatesOfTheEntry) {
    const UUID account = id(1);
    // The pending charge is ten days later than the posted one, so it would show up as the latest
    // transaction if it were counted.
    LedgerTransaction pending = Fixtures::transaction(id(62), account, day(2026, 3, 20), -100, "SHOP");
    pending.status = TransactionStatus::pending;
    LedgerTransaction posted = Fixtures::transaction(id(61), account, day(2026, 3, 10), -100, "SHOP");
    posted.postedDate = day(2026, 3, 12);
    // The newest import sits between two older ones, so taking the first or the last batch would
    // give a wrong time. The batch at 5000 is later still but belongs to account 2, which has no
    // account record here and so gets no entry.
    const Ledger ledger = Fixtures::LedgerBuilder()
                              .add(Fixtures::account(account, "Checking"))
                              .add(batch(50, account, Fixtures::now(100)))
                              .add(batch(51, account, Fixtures::now(900)))
                              .add(batch(52, account, Fixtures::now(300)))
                              .add(batch(53, id(2), Fixtures::now(5000)))
                              .add(posted)
                              .add(pending)
                              .build();
    const auto entries = AccountFreshness::build(ledger, kToday);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].lastImportedAt, Fixtures::now(900));
    EXPECT_EQ(entries[0].latestTransaction, day(2026, 3, 10));  // the transaction date, not the posting date
    EXPECT_EQ(entries[0].account, ledger.accounts[0]);
}

TEST(AccountFreshnessTest, ListsUnarchivedAccountsByNameInTextOrder) {
    Account archived = Fixtures::account(id(5), "Archived");
    archived.isArchived = true;
    const Ledger ledger = Fixtures::LedgerBuilder()
                              .add(Fixtures::account(id(1), "b"))
                              .add(Fixtures::account(id(2), "Card"))
                              .add(archived)
                              .add(Fixtures::account(id(3), "B"))
                              .add(Fixtures::account(id(4), "Card"))
                              .build();
    std::vector<UUID> order;
    for (const auto& entry : AccountFreshness::build(ledger, kToday)) order.push_back(entry.id());
    // Plain character order puts capitals before small letters, so "B" comes before "Card" and "b"
    // comes last. The two accounts named "Card" stay in the order 2, 4, and the archived one is
    // left out.
    EXPECT_EQ(order, (std::vector<UUID>{id(3), id(2), id(4), id(1)}));
}

TEST(MissingImportsTest, CoveredDatesAgainstTheMonthConcerned) {
    const DateSpan march(day(2026, 3, 1), day(2026, 3, 31));
    // For March the window is the two months before it, January 1 to February 28. A latest date
    // inside it means the account is in use but lacks the month. A date in March means the month
    // has been imported, and one before January is too old to be named.
    const struct {
        const char* name;
        LocalDate covered;
        bool named;
    } kCases[] = {
        {"end of the month before", day(2026, 2, 28), true},
        {"first day of the window", day(2026, 1, 1), true},
        {"already imported for the month", day(2026, 3, 1), false},
        {"older than the window", day(2025, 12, 31), false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto notice = MissingImports::find(march, ledgerOf({{1, "Checking", c.covered}}), kToday);
        if (c.named) {
            // Stops the test when there is no notice, because the next lines dereference it.
            ASSERT_TRUE(notice);
            EXPECT_EQ(notice->monthLabel, "March 2026");
            EXPECT_EQ(notice->accountNames, std::vector<std::string>{"Checking"});
        } else {
            EXPECT_FALSE(notice);
        }
    }
}

TEST(MissingImportsTest, MonthConcernedFollowsThePeriodAndToday) {
    // December 20 suits both outcomes: it lies in the window before January 2026, which is
    // November and December, but not in the one before March, which is January and February.
    const Ledger ledger = ledgerOf({{1, "Checking", day(2025, 12, 20)}});
    // A period that ended before today: its own last month (January 2026).
    auto notice = MissingImports::find(DateSpan(day(2025, 1, 1), day(2026, 1, 31)), ledger, kToday);
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->monthLabel, "January 2026");
    // A period that runs past today: today's month, whose window no longer reaches December.
    EXPECT_FALSE(MissingImports::find(DateSpan(day(2026, 3, 1), day(2026, 12, 31)), ledger, kToday));
    // A period wholly after today.
    EXPECT_FALSE(MissingImports::find(DateSpan(day(2026, 4, 1), day(2026, 4, 30)), ledger, day(2026, 3, 31)));
}

TEST(MissingImportsTest, NamesOnlyImportedAccountsInNameOrder) {
    // "Current" already has a transaction in March and so is not named. The other three have their
    // latest date in January or February.
    Ledger ledger = ledgerOf({{1, "Visa", day(2026, 2, 10)},
                              {2, "Checking", day(2026, 2, 20)},
                              {3, "Savings", day(2026, 1, 5)},
                              {4, "Current", day(2026, 3, 20)}});
    Account rarely = Fixtures::account(id(5), "Rarely");
    rarely.rarelyUsed = true;
    Account cash = Fixtures::account(id(6), "Wallet", AccountType::cash);
    // Added directly rather than through ledgerOf, which would give each account an import batch.
    // These three have none.
    ledger.accounts.push_back(rarely);
    ledger.accounts.push_back(cash);
    ledger.accounts.push_back(Fixtures::account(id(7), "Never"));
    for (std::uint64_t n : {5, 6, 7}) {
        // February 1 lies inside the window, so the date is not what keeps these accounts out of
        // the notice.
        ledger.transactions.put(Fixtures::transaction(id(2000 + n), id(n), day(2026, 2, 1), -100, "SHOP"));
    }
    const auto notice = MissingImports::find(DateSpan(day(2026, 3, 1), day(2026, 3, 31)), ledger, kToday);
    ASSERT_TRUE(notice);
    // The accounts went in as Visa, Checking, Savings, so this order can only come from sorting.
    // The extra parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    EXPECT_EQ(notice->accountNames, (std::vector<std::string>{"Checking", "Savings", "Visa"}));
    EXPECT_EQ(notice->message(),
              "March 2026 isn't imported yet for Checking, Savings and Visa, so its totals are missing those "
              "accounts.");
}

TEST(MissingImportsTest, Message) {
    // One name takes "that account", two or more take "those accounts". Two names are joined by
    // "and" alone; commas appear from three names on, with none before the "and".
    const struct {
        const char* name;
        std::vector<std::string> names;
        const char* expected;
    } kCases[] = {
        {"one account", {"Checking"},
         "March 2026 isn't imported yet for Checking, so its totals are missing that account."},
        {"two accounts", {"Checking", "Visa"},
         "March 2026 isn't imported yet for Checking and Visa, so its totals are missing those accounts."},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ((MissingImports{"March 2026", c.names}.message()), c.expected);
    }
}

// Kept latest dates against a fresh pass, after each kind of edit a save can make: raising, lowering, voiding,
// moving and removing an account's latest transaction or another one.
TEST(LatestPostedDatesTest, FollowsEachEditAsAFreshPassWould) {
    Ledger ledger = ledgerOf({{1, "Checking", day(2026, 3, 10)}, {2, "Card", day(2026, 3, 20)}});
    ledger.transactions.put(Fixtures::transaction(id(3001), id(1), day(2026, 3, 5), -100, "OLDER"));
    ledger.transactions.put(Fixtures::transaction(id(3002), id(2), day(2026, 3, 1), -100, "OLDER"));
    // Built once, before the edits, and from then on changed only through update.
    LatestPostedDates kept(ledger);

    using Edit = std::function<void(Ledger&)>;
    auto dated = [](std::uint64_t n, LocalDate date) -> Edit {
        // Captures by value because the returned function runs after dated has returned. The inner
        // lambda may use references, as it is passed straight to update.
        return [=](Ledger& l) { l.transactions.update(id(n), [&](LedgerTransaction& t) { t.date = date; }); };
    };
    // The edits build on each other, so the rows cannot be reordered. For account 1 the latest
    // date goes from March 10 to 15, back to 10 when 3001 moves back, to 2 when 2001 is voided, to
    // 25 when 3002 arrives, and to 2 again when 3002 is removed. Account 2 stays at March 20
    // throughout.
    const struct {
        const char* name;
        std::uint64_t transaction;
        bool removed;
        Edit edit;
    } kEdits[] = {
        {"another one is filed", 3001, false,
         [](Ledger& l) { l.transactions.update(id(3001), [](LedgerTransaction& t) { t.note = "note"; }); }},
        {"another one becomes the latest", 3001, false, dated(3001, day(2026, 3, 15))},
        {"the latest moves back", 3001, false, dated(3001, day(2026, 3, 2))},
        {"the latest is voided", 2001, false,
         [](Ledger& l) { l.transactions.update(id(2001), [](LedgerTransaction& t) { t.voided = true; }); }},
        {"another one moves to the other account", 3002, false,
         [](Ledger& l) {
             // One edit changes both the account and the date, while update is told only the id
             // and sees the ledger as it is afterwards.
             l.transactions.update(id(3002), [](LedgerTransaction& t) {
                 t.accountID = id(1);
                 t.date = day(2026, 3, 25);
             });
         }},
        {"a pending charge later than all", 3003, false,
         [](Ledger& l) {
             LedgerTransaction pending = Fixtures::transaction(id(3003), id(2), day(2026, 3, 30), -5, "PENDING");
             pending.status = TransactionStatus::pending;
             l.transactions.put(pending);
         }},
        {"the latest is removed", 3002, true, [](Ledger& l) { l.transactions.erase(id(3002)); }},
        {"an older one is added", 3004, false,
         [](Ledger& l) { l.transactions.put(Fixtures::transaction(id(3004), id(2), day(2026, 2, 1), -5, "NEW")); }},
    };
    for (const auto& edit : kEdits) {
        edit.edit(ledger);
        const std::set<RecordID> ids{RecordID(id(edit.transaction))};
        // Ids of changed or added transactions go in the second argument and ids of removed ones
        // in the third; the unused one is null. The ledger must already hold the edit at this
        // point.
        kept.update(ledger, edit.removed ? nullptr : &ids, edit.removed ? &ids : nullptr);
        const LatestPostedDates fresh(ledger);
        // Both accounts are compared after every edit, since moving a transaction can affect the
        // one it leaves as well as the one it joins.
        for (const std::uint64_t account : {1, 2}) {
            EXPECT_EQ(kept.latest(id(account)), fresh.latest(id(account))) << edit.name << ", account " << account;
        }
    }
    // Fixed dates as a second check: the loop alone would still pass if the kept and the fresh
    // dates were wrong in the same way.
    EXPECT_EQ(kept.latest(id(1)), std::optional<LocalDate>(day(2026, 3, 2)));
    EXPECT_EQ(kept.latest(id(2)), std::optional<LocalDate>(day(2026, 3, 20)));
}

}  // namespace
}  // namespace mossbridge
