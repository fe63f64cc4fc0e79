// Transfer pairing: money moved between two of the household's own accounts is linked, side to side, and filed
// as a transfer, so that reports count it once.
//
// What a run keeps true when it ends:
//  1. Every link left standing is intact: both sides are active transfers whose links name each other.
//  2. A side whose link broke keeps its filing unless that filing came from pairing and the user never
//     confirmed it; then it goes back to Review with the reason.
//  3. Only opposite amounts in one currency are ever linked. Cents of different currencies are different
//     money, and a pair across them would make a transfer out of a purchase abroad.
//  4. A tie at the nearest date links nothing: guessing would file one real purchase as a transfer.
//  5. A second run right after a first changes nothing unless the first left a tie that has since resolved.
//
// Steps: read the linked and candidate transactions, shard by shard, reusing what the last run read from every
// shard not written since (a classify at a hundred thousand transactions reads one shard, not the ledger);
// drop the links that no longer hold; collect the undecided and transfer-filed candidates; index money
// in by amount; walk money out oldest first (then by id text) and link each to the one money-in of the same
// currency and opposite amount in another account within five days, when one of the two is a transfer or
// reads like one.

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Ledger/Ledger.h"
#include "Matching/MerchantText.h"

namespace mossbridge {

namespace {

constexpr std::int32_t kMaximumDayDistance = 5;
constexpr std::string_view kBrokenPairEvidence = "Its matching transfer was removed.";
constexpr std::string_view kAnotherAccount = "another account";

// Searched as plain substrings of the normalised text, without word boundaries: "REACH" carries "ACH".
constexpr std::array<std::string_view, 14> kTransferKeywords = {
    "PAYMENT", "PYMT",    "PMT",       "TRANSFER", "XFER",       "AUTOPAY", "AUTO PAY",
    "EPAY",    "THANK YOU", "ZELLE",   "ACH",      "DEPOSIT",    "WITHDRAWAL", "ONLINE BANKING",
};

bool carriesTransferKeyword(std::string_view rawDescription) {
    const std::string normalized = MerchantText::normalize(rawDescription);
    return std::any_of(kTransferKeywords.begin(), kTransferKeywords.end(),
                       [&](std::string_view keyword) { return normalized.find(keyword) != std::string::npos; });
}

bool isIntact(const LedgerTransaction& side, const LedgerTransaction* partner) {
    return side.isActive() && side.kind == TransactionKind::transfer && partner && partner->isActive() &&
           partner->kind == TransactionKind::transfer && partner->transferPairID == side.id;
}

// The filing is tested first: it turns away most of a filed ledger, and every further field read is another
// cache line of each of a hundred thousand records.
bool isCandidate(const LedgerTransaction& t) {
    const bool undecidedOrTransfer = t.kind == TransactionKind::transfer ||
                                     (t.kind == TransactionKind::unknown && t.review != ReviewState::confirmed);
    if (!undecidedOrTransfer) return false;
    if (!t.isActive() || t.transferPairID || t.amount == 0) return false;
    return t.entrySource != TransactionEntrySource::openingBalance;
}

// One candidate as the run sees it; the keyword test is made at most once. The record is kept alive by the run's
// scan (or its list of unlinked transactions) for the whole run.
struct Candidate {
    const LedgerTransaction* transaction = nullptr;
    std::int64_t dayNumber = 0;
    mutable signed char keyword = -1;  // -1 not yet tested

    bool isTransfer() const { return transaction->kind == TransactionKind::transfer; }
    bool readsAsTransfer() const {
        if (keyword < 0) keyword = carriesTransferKeyword(transaction->rawDescription) ? 1 : 0;
        return keyword == 1;
    }
};

}  // namespace

struct PairingScan {
    // What one shard held: the ids of its linked transactions and its candidates, in the shard's order.
    struct Shard {
        std::shared_ptr<const void> handle;
        std::vector<UUID> linked;
        std::vector<SharedTransaction> candidates;
    };
    std::vector<std::shared_ptr<const Shard>> shards;
};

LedgerDelta Ledger::pairTransfers() {
    LedgerDelta delta;

    // One walk over the ledger serves steps 1 and 2: step 1 writes only linked transactions, so every other
    // transaction is judged as a candidate right away, and each link dropped is judged again afterwards. The
    // walk reads every record of a ten-year ledger, so a second one would cost as much again.
    // Shards not written since the last run give back what that run read from them; the lists come out in the
    // order one walk over the whole map would make them.
    auto scan = std::make_shared<PairingScan>();
    scan->shards.resize(TransactionMap::shardCount);
    std::vector<UUID> linked;
    for (std::size_t i = 0; i < TransactionMap::shardCount; ++i) {
        std::shared_ptr<const void> handle = transactions.shardHandle(i);
        std::shared_ptr<const PairingScan::Shard> shard;
        if (pairingScan && handle && pairingScan->shards[i] && pairingScan->shards[i]->handle == handle) {
            shard = pairingScan->shards[i];
        } else {
            auto fresh = std::make_shared<PairingScan::Shard>();
            transactions.forEachSharedInShard(i, [&](const SharedTransaction& shared) {
                if (shared->transferPairID) {
                    fresh->linked.push_back(shared->id);
                } else if (isCandidate(*shared)) {
                    fresh->candidates.push_back(shared);
                }
            });
            fresh->handle = std::move(handle);
            shard = std::move(fresh);
        }
        linked.insert(linked.end(), shard->linked.begin(), shard->linked.end());
        scan->shards[i] = std::move(shard);
    }
    pairingScan = scan;  // `scan` keeps this run's candidates alive whatever the run writes
    std::vector<SharedTransaction> unlinkedCandidates;

    // 1. Drop the links that no longer hold. Each side is judged against its partner as it is now, so a broken
    // pair loses both links whichever side comes first.
    for (const UUID& id : linked) {
        const LedgerTransaction* side = transactions.find(id);
        if (!side || !side->transferPairID) continue;
        if (isIntact(*side, transactions.find(*side->transferPairID))) continue;
        transactions.update(id, [](LedgerTransaction& t) {
            t.transferPairID.reset();
            if (t.method == MatchMethod::transferPair && t.review != ReviewState::confirmed) {
                t.kind = TransactionKind::unknown;
                t.method = MatchMethod::none;
                t.review = ReviewState::unresolved;
                t.evidence = std::string(kBrokenPairEvidence);
            }
        });
        delta.change(RecordKind::transaction, id);
        // Unlinked, it may be a candidate again in this same run.
        SharedTransaction unlinked = transactions.shared(id);
        if (isCandidate(*unlinked)) unlinkedCandidates.push_back(std::move(unlinked));
    }

    // 2 and 3. Candidates, split by sign; money in indexed by its amount. Only a money-out that has a money-in of
    // the opposite amount and its currency in another account within the day limit can ever be linked; the others
    // are left out before the walk, which would pass them over without a trace.
    std::unordered_map<Cents, std::vector<Candidate>> moneyIn;
    std::vector<const LedgerTransaction*> outgoing;
    auto split = [&](const SharedTransaction& shared) {
        const LedgerTransaction& t = *shared;
        if (t.amount > 0) {
            moneyIn[t.amount].push_back(Candidate{&t, t.date.dayNumber()});
        } else {
            outgoing.push_back(&t);
        }
    };
    for (const auto& shard : scan->shards) {
        for (const SharedTransaction& shared : shard->candidates) split(shared);
    }
    for (const SharedTransaction& shared : unlinkedCandidates) split(shared);
    if (moneyIn.empty() || outgoing.empty()) return delta;

    std::vector<Candidate> moneyOut;
    for (const LedgerTransaction* o : outgoing) {
        const auto list = moneyIn.find(-o->amount);  // amounts stay within ±9e13 cents, so negating is safe
        if (list == moneyIn.end()) continue;
        const std::int64_t day = o->date.dayNumber();
        const bool reachable = std::any_of(list->second.begin(), list->second.end(), [&](const Candidate& in) {
            return in.transaction->currency == o->currency && in.transaction->accountID != o->accountID &&
                   std::llabs(in.dayNumber - day) <= kMaximumDayDistance;
        });
        if (reachable) moneyOut.push_back(Candidate{o, day});
    }
    std::sort(moneyOut.begin(), moneyOut.end(), [](const Candidate& a, const Candidate& b) {
        if (a.transaction->date != b.transaction->date) return a.transaction->date < b.transaction->date;
        return a.transaction->id < b.transaction->id;  // UUID order is the order of the upper-case texts
    });

    // 5. File one side: the link always; the pairing's own filing unless the side is already a transfer that
    // something other than "none" filed.
    auto fileSide = [&](const LedgerTransaction& side, const LedgerTransaction& partner) {
        std::string evidence;
        const bool keepsFiling = side.kind == TransactionKind::transfer && side.method != MatchMethod::none;
        if (!keepsFiling) {
            const Account* partnerAccount = account(partner.accountID);
            // The partner's amount, which is the negated amount of this side, in the pair's one currency.
            evidence = "Matches " + Money::format(-side.amount, side.currency) + " in " +
                       (partnerAccount ? partnerAccount->name : std::string(kAnotherAccount)) + " on " +
                       DateText::shortForm(partner.date) + ".";
        }
        transactions.update(side.id, [&](LedgerTransaction& t) {
            t.transferPairID = partner.id;
            if (keepsFiling) return;
            t.kind = TransactionKind::transfer;
            t.categoryID.reset();
            t.method = MatchMethod::transferPair;
            t.review = ReviewState::automatic;
            t.suggestion.reset();
            t.evidence = std::move(evidence);
        });
        delta.change(RecordKind::transaction, side.id);
    };

    // 4. Money out, oldest first; a pairing made early is never reconsidered.
    std::unordered_set<UUID> pairedThisRun;
    for (const Candidate& out : moneyOut) {
        const LedgerTransaction& o = *out.transaction;
        auto list = moneyIn.find(-o.amount);  // amounts stay within ±9e13 cents, so negating is safe
        if (list == moneyIn.end()) continue;

        const Candidate* nearest = nullptr;
        std::int64_t nearestDistance = 0;
        bool tied = false;
        for (const Candidate& in : list->second) {
            const LedgerTransaction& i = *in.transaction;
            if (i.currency != o.currency || i.accountID == o.accountID) continue;
            const std::int64_t distance = std::llabs(in.dayNumber - out.dayNumber);
            if (distance > kMaximumDayDistance) continue;
            if (nearest && distance > nearestDistance) continue;
            if (pairedThisRun.count(i.id) > 0) continue;
            if (!(out.isTransfer() || out.readsAsTransfer() || in.isTransfer() || in.readsAsTransfer())) continue;
            if (nearest && distance == nearestDistance) {
                tied = true;
                continue;
            }
            nearest = &in;
            nearestDistance = distance;
            tied = false;
        }
        if (!nearest || tied) continue;

        const LedgerTransaction& i = *nearest->transaction;
        pairedThisRun.insert(o.id);
        pairedThisRun.insert(i.id);
        fileSide(o, i);
        fileSide(i, o);
    }
    return delta;
}

}  // namespace mossbridge
