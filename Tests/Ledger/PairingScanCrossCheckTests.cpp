// Transfer pairing reads again only the shards of the transactions written since its last run. These tests run
// random edits on two copies of random ledgers, one pairing with what its last run read and one reading every
// shard afresh, and require the same deltas and the same transactions after every step.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "Ledger/Ledger.h"
#include "LedgerFixtures.h"

namespace mossbridge {
namespace {

using Fixtures::day;
using Fixtures::id;

const std::vector<std::string> kTexts = {"ONLINE TRANSFER TO SAVINGS", "PAYMENT THANK YOU", "CORNER CAFE",
                                         "ZELLE FROM SAM",             "FRESH MARKET",      "ACH DEPOSIT",
                                         "SHELL OIL",                  "AUTOPAY CARD"};
const std::vector<Cents> kAmounts = {2500, 10000, 4321, 75000};

LedgerTransaction randomTransaction(std::mt19937& random, std::uint64_t n) {
    const UUID account = id(10 + random() % 3);
    const LocalDate date = LocalDate::fromDayNumber(day(2025, 1, 1).dayNumber() + static_cast<std::int64_t>(random() % 40));
    const Cents size = kAmounts[random() % kAmounts.size()];
    LedgerTransaction t = Fixtures::transaction(id(n), account, date, random() % 2 ? size : -size,
                                                kTexts[random() % kTexts.size()]);
    switch (random() % 4) {
        case 0: t.kind = TransactionKind::transfer; t.method = MatchMethod::builtInRule; t.review = ReviewState::automatic; break;
        case 1: t.kind = TransactionKind::expense; t.review = ReviewState::automatic; break;
        default: break;  // unknown, for review
    }
    if (random() % 12 == 0) t.review = ReviewState::confirmed;
    if (random() % 15 == 0) t.currency = "EUR";
    return t;
}

Ledger randomLedger(std::mt19937& random, std::uint64_t& next) {
    Fixtures::LedgerBuilder b;
    b.add(Fixtures::account(id(10), "Checking"))
        .add(Fixtures::account(id(11), "Savings", AccountType::savings))
        .add(Fixtures::account(id(12), "Card", AccountType::creditCard));
    const int count = 200 + static_cast<int>(random() % 400);
    for (int i = 0; i < count; ++i) b.add(randomTransaction(random, next++));
    return b.build();
}

std::vector<LedgerTransaction> sortedTransactions(const Ledger& ledger) {
    std::vector<LedgerTransaction> all = ledger.transactions.values();
    std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    return all;
}

// One random change to the transactions, written the same way to both ledgers.
void randomEdit(std::mt19937& random, std::uint64_t& next, Ledger& warm, Ledger& cold) {
    const std::vector<LedgerTransaction> all = sortedTransactions(warm);
    const LedgerTransaction& target = all[random() % all.size()];
    auto both = [&](auto body) {
        body(warm);
        body(cold);
    };
    switch (random() % 6) {
        case 0: {  // a new row
            const LedgerTransaction fresh = randomTransaction(random, next++);
            both([&](Ledger& l) { l.transactions.put(fresh); });
            break;
        }
        case 1:
            both([&](Ledger& l) { l.transactions.erase(target.id); });
            break;
        case 2:
            both([&](Ledger& l) { l.transactions.update(target.id, [](LedgerTransaction& t) { t.voided = !t.voided; }); });
            break;
        case 3: {
            const auto kind = static_cast<TransactionKind>(random() % 4);
            both([&](Ledger& l) { l.transactions.update(target.id, [&](LedgerTransaction& t) { t.kind = kind; }); });
            break;
        }
        case 4: {
            const Cents amount = -target.amount;
            both([&](Ledger& l) { l.transactions.update(target.id, [&](LedgerTransaction& t) { t.amount = amount; }); });
            break;
        }
        default: {  // a copy written to, as a screen does; the original is dropped
            const LedgerTransaction fresh = randomTransaction(random, next++);
            both([&](Ledger& l) {
                Ledger copy = l;
                copy.transactions.put(fresh);
                l = copy;
            });
        }
    }
}

TEST(PairingScanCrossCheck, RunsThatReuseShardsMatchRunsThatReadEverything) {
    std::mt19937 random(4242);
    for (int ledgerCase = 0; ledgerCase < 12; ++ledgerCase) {
        SCOPED_TRACE("ledger " + std::to_string(ledgerCase));
        std::uint64_t next = 1000;
        Ledger warm = randomLedger(random, next);
        Ledger cold = warm;
        for (int step = 0; step < 60; ++step) {
            SCOPED_TRACE("step " + std::to_string(step));
            randomEdit(random, next, warm, cold);
            cold.pairingScan.reset();
            const LedgerDelta warmDelta = warm.pairTransfers();
            const LedgerDelta coldDelta = cold.pairTransfers();
            ASSERT_EQ(warmDelta.changed, coldDelta.changed);
            ASSERT_EQ(sortedTransactions(warm), sortedTransactions(cold));
        }
    }
}

// A loaded ledger reads what pairing needs before any edit. A file may hold links that no longer hold (a side
// removed, a partner naming another, a pair whose amounts differ): the first pass after that reading must judge
// every one of them, as a pass that reads everything does, whichever shards the edit wrote.
TEST(PairingScanCrossCheck, APassAfterThePreparedReadingJudgesEveryStoredLink) {
    std::mt19937 random(9090);
    for (int ledgerCase = 0; ledgerCase < 20; ++ledgerCase) {
        SCOPED_TRACE("ledger " + std::to_string(ledgerCase));
        std::uint64_t next = 1000;
        Ledger stored = randomLedger(random, next);
        const std::vector<LedgerTransaction> all = sortedTransactions(stored);
        for (int link = 0; link < 40; ++link) {
            const LedgerTransaction& a = all[random() % all.size()];
            const LedgerTransaction& b = all[random() % all.size()];
            const UUID partner = random() % 5 == 0 ? id(999'999) : b.id;  // some name nothing
            stored.transactions.update(a.id, [&](LedgerTransaction& t) { t.transferPairID = partner; });
            if (random() % 3 != 0 && partner == b.id) {  // most answer back; some do not
                stored.transactions.update(b.id, [&](LedgerTransaction& t) { t.transferPairID = a.id; });
            }
        }
        stored.pairingScan.reset();

        Ledger warm = stored;
        warm.preparePairing();
        Ledger cold = stored;
        cold.pairingScan.reset();
        if (ledgerCase % 2 == 1) randomEdit(random, next, warm, cold);
        cold.pairingScan.reset();
        const LedgerDelta warmDelta = warm.pairTransfers();
        const LedgerDelta coldDelta = cold.pairTransfers();
        ASSERT_EQ(warmDelta.changed, coldDelta.changed);
        ASSERT_EQ(sortedTransactions(warm), sortedTransactions(cold));
        // and the pass after it reads on from there
        randomEdit(random, next, warm, cold);
        cold.pairingScan.reset();
        ASSERT_EQ(warm.pairTransfers().changed, cold.pairTransfers().changed);
        ASSERT_EQ(sortedTransactions(warm), sortedTransactions(cold));
    }
}

// The transactions' table doubles once the ledger passes a size, which moves every record to another shard: the
// run after that reads everything again and must find what a run without any kept scan finds.
TEST(PairingScanCrossCheck, ARunAfterTheTableGrewMatchesARunThatReadsEverything) {
    std::mt19937 random(5150);
    std::uint64_t next = 1000;
    Ledger warm = randomLedger(random, next);
    while (warm.transactions.size() < 16'300) warm.transactions.put(randomTransaction(random, next++));
    warm.pairTransfers();
    const std::size_t shardsBefore = warm.transactions.shardCount();
    for (int i = 0; i < 200; ++i) warm.transactions.put(randomTransaction(random, next++));
    ASSERT_GT(warm.transactions.shardCount(), shardsBefore) << "the table grew";

    Ledger cold = warm;
    cold.pairingScan.reset();
    EXPECT_EQ(warm.pairTransfers().changed, cold.pairTransfers().changed);
    EXPECT_EQ(sortedTransactions(warm), sortedTransactions(cold));
}

// A ledger copied while its pairing scan is warm pairs on its own: writes to the copy never show in the
// original's next run, and the other way round.
TEST(PairingScanCrossCheck, CopiesPairIndependently) {
    std::mt19937 random(77);
    std::uint64_t next = 1000;
    Ledger original = randomLedger(random, next);
    original.pairTransfers();
    Ledger copy = original;
    const std::vector<LedgerTransaction> all = sortedTransactions(copy);
    for (std::size_t i = 0; i < all.size(); i += 5) copy.transactions.erase(all[i].id);
    copy.pairTransfers();

    Ledger fresh = original;
    fresh.pairingScan.reset();
    EXPECT_EQ(original.pairTransfers().changed, fresh.pairTransfers().changed);
    EXPECT_EQ(sortedTransactions(original), sortedTransactions(fresh));
}

}  // namespace
}  // namespace mossbridge
