// Rejecting a model filing reads the unchecked model filings through what the last read kept of each shard of the
// transactions. These tests hold that read to a plain walk of every transaction after random edits, and hold
// filings made with a warm read to filings made after reading everything afresh.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "Ledger/Ledger.h"
#include "LedgerFixtures.h"
#include "Matching/MerchantText.h"

namespace mossbridge {
namespace {

using Fixtures::day;
using Fixtures::id;

const UUID kAccount = id(10);
const UUID kDining = id(20);
const UUID kGroceries = id(21);
const std::vector<std::string> kTexts = {"QX MART 0099", "QX MART 0100 SEATTLE WA", "CORNER CAFE", "CORNER CAFE #12",
                                         "FRESH MARKET", "SHELL OIL 5521", "ZIP RIDES"};

LedgerTransaction randomTransaction(std::mt19937& random, std::uint64_t n) {
    LedgerTransaction t = Fixtures::transaction(id(n), kAccount, day(2025, 1, 1 + static_cast<int>(random() % 28)),
                                                -static_cast<Cents>(100 + random() % 5000),
                                                kTexts[random() % kTexts.size()]);
    switch (random() % 3) {
        case 0:
            t.kind = TransactionKind::expense;
            t.categoryID = random() % 2 ? kDining : kGroceries;
            t.method = MatchMethod::ai;
            t.review = random() % 5 == 0 ? ReviewState::confirmed : ReviewState::automatic;
            break;
        case 1:
            t.kind = TransactionKind::expense;
            t.categoryID = kDining;
            t.method = MatchMethod::manual;
            t.review = ReviewState::confirmed;
            break;
        default: break;  // unfiled
    }
    if (random() % 10 == 0) t.voided = true;
    return t;
}

Ledger randomLedger(std::mt19937& random, std::uint64_t& next, int count) {
    Fixtures::LedgerBuilder b = Fixtures::basicLedger();
    b.add(Fixtures::aiFiling("QX MART", TransactionKind::expense, kGroceries))
        .add(Fixtures::aiFiling("CORNER CAFE", TransactionKind::expense, kDining))
        .add(Fixtures::aiFiling("FRESH MARKET", TransactionKind::expense, kGroceries));
    for (int i = 0; i < count; ++i) b.add(randomTransaction(random, next++));
    return b.build();
}

// (id text, key) of every active, unchecked model filing: by the scan, and by walking every transaction.
std::vector<std::pair<std::string, std::string>> scanned(Ledger& ledger) {
    std::vector<std::pair<std::string, std::string>> found;
    for (const auto& shard : ledger.scanModelFiled()->shards) {
        for (const auto& entry : shard->entries) found.emplace_back(entry.transaction->id.text(), entry.key);
    }
    std::sort(found.begin(), found.end());
    return found;
}

std::vector<std::pair<std::string, std::string>> walked(const Ledger& ledger) {
    std::vector<std::pair<std::string, std::string>> found;
    for (const SharedTransaction& t : ledger.aiFiledUnchecked()) {
        found.emplace_back(t->id.text(), MerchantText::readKey(t->rawDescription));
    }
    std::sort(found.begin(), found.end());
    return found;
}

std::vector<LedgerTransaction> sortedTransactions(const Ledger& ledger) {
    std::vector<LedgerTransaction> all = ledger.transactions.values();
    std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    return all;
}

// One random write to the transactions, as operations make them: new rows, removals, filings checked or undone,
// voiding, a corrected description, and a copy written to and adopted.
void randomEdit(std::mt19937& random, std::uint64_t& next, Ledger& ledger) {
    const std::vector<LedgerTransaction> all = sortedTransactions(ledger);
    const UUID target = all[random() % all.size()].id;
    switch (random() % 6) {
        case 0: ledger.transactions.put(randomTransaction(random, next++)); break;
        case 1: ledger.transactions.erase(target); break;
        case 2:
            ledger.transactions.update(target, [](LedgerTransaction& t) {
                t.review = t.review == ReviewState::automatic ? ReviewState::confirmed : ReviewState::automatic;
            });
            break;
        case 3: ledger.transactions.update(target, [](LedgerTransaction& t) { t.voided = !t.voided; }); break;
        case 4: {
            const std::string text = kTexts[random() % kTexts.size()];
            ledger.transactions.update(target, [&](LedgerTransaction& t) { t.rawDescription = text; });
            break;
        }
        default: {
            Ledger copy = ledger;
            copy.transactions.update(target, [](LedgerTransaction& t) { t.method = MatchMethod::ai; });
            ledger = copy;
        }
    }
}

TEST(ModelFiledScanCrossCheck, TheKeptReadMatchesAWalkOfEveryTransaction) {
    std::mt19937 random(9001);
    // The last size passes the point where the transactions' table doubles, between two reads.
    for (const int count : {40, 300, 16'380}) {
        SCOPED_TRACE("transactions " + std::to_string(count));
        std::uint64_t next = 1000;
        Ledger ledger = randomLedger(random, next, count);
        ASSERT_EQ(scanned(ledger), walked(ledger));
        for (int step = 0; step < (count > 1000 ? 12 : 80); ++step) {
            SCOPED_TRACE("step " + std::to_string(step));
            for (int edit = 0; edit < 1 + step % 3; ++edit) randomEdit(random, next, ledger);
            ASSERT_EQ(scanned(ledger), walked(ledger));
        }
    }
}

// Filing differently than the model rejects its filing and files again what it filed; the transactions filed
// again are the same whether the read was kept from earlier calls or made afresh.
TEST(ModelFiledScanCrossCheck, RejectionsWithAKeptReadMatchRejectionsThatReadEverything) {
    std::mt19937 random(31337);
    std::size_t rejections = 0;
    for (int ledgerCase = 0; ledgerCase < 8; ++ledgerCase) {
        SCOPED_TRACE("ledger " + std::to_string(ledgerCase));
        std::uint64_t next = 1000;
        Ledger warm = randomLedger(random, next, 200 + static_cast<int>(random() % 300));
        warm.scanModelFiled();
        for (int step = 0; step < 25; ++step) {
            SCOPED_TRACE("step " + std::to_string(step));
            randomEdit(random, next, warm);
            Ledger cold = warm;
            cold.modelFiledScan.reset();
            // Mostly a model filing filed differently, which rejects it; sometimes any transaction.
            const std::vector<SharedTransaction> modelFiled = warm.aiFiledUnchecked();
            const std::vector<LedgerTransaction> all = sortedTransactions(warm);
            const LedgerTransaction& target = !modelFiled.empty() && random() % 4 != 0
                                                  ? *modelFiled[random() % modelFiled.size()]
                                                  : all[random() % all.size()];
            const UUID category = target.categoryID == kDining ? kGroceries : kDining;
            const UUID targetID = target.id;
            const LedgerDelta warmDelta = warm.classify({targetID}, std::nullopt, TransactionKind::expense, category,
                                                        false, "File", Fixtures::now(step));
            const LedgerDelta coldDelta = cold.classify({targetID}, std::nullopt, TransactionKind::expense, category,
                                                        false, "File", Fixtures::now(step));
            if (warmDelta.changedCount(RecordKind::transaction) > 1) ++rejections;
            ASSERT_EQ(warmDelta.changed.at(RecordKind::transaction), coldDelta.changed.at(RecordKind::transaction));
            ASSERT_EQ(sortedTransactions(warm), sortedTransactions(cold));
            ASSERT_EQ(warm.changes.back().before, cold.changes.back().before);
        }
    }
    EXPECT_GT(rejections, 8u) << "the filings reject model filings and file others again";
}

}  // namespace
}  // namespace mossbridge
