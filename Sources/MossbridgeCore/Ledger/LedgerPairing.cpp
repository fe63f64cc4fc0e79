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
// Steps: read the linked and candidate transactions shard by shard, reusing what the last run read from every
// shard not written since, and keep the candidates in an index by amount that is patched for the candidates that
// came or left (a classify at a hundred thousand transactions reads one shard and touches a few amounts, not the
// ledger); drop the links that no longer hold, judging only links a written shard can have broken; walk the
// money out that can reach a money in, oldest first (then by id text), and link each to the one money-in of the
// same currency and opposite amount in another account within five days, when one of the two is a transfer or
// reads like one. A cross-check test holds the patched runs to runs that read everything.

#include <algorithm>
#include <array>
#include <cassert>
#include <memory>
#include <set>
#include <cstdlib>
#include <initializer_list>
#include <map>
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

// One candidate of the amount index, with its day, so that the index is searched without reading records.
struct IndexEntry {
    SharedTransaction transaction;
    std::int64_t day = 0;
};

// The candidates of one amount, whatever the sign: money in and money out of that size.
struct AmountBucket {
    Cents magnitude = 0;
    std::vector<IndexEntry> ins;
    std::vector<IndexEntry> outs;
};

struct MagnitudeOf {
    const Cents& operator()(const AmountBucket& bucket) const { return bucket.magnitude; }
};

using AmountIndex = CowMap<Cents, AmountBucket, MagnitudeOf>;

Cents magnitudeOf(Cents amount) { return amount < 0 ? -amount : amount; }

// Adds one candidate; returns the bucket's magnitude.
Cents addToIndex(AmountIndex& index, const SharedTransaction& shared) {
    const Cents magnitude = magnitudeOf(shared->amount);
    IndexEntry entry{shared, shared->date.dayNumber()};
    if (!index.update(magnitude, [&](AmountBucket& bucket) {
            (shared->amount > 0 ? bucket.ins : bucket.outs).push_back(entry);
        })) {
        AmountBucket bucket;
        bucket.magnitude = magnitude;
        (shared->amount > 0 ? bucket.ins : bucket.outs).push_back(std::move(entry));
        index.put(std::move(bucket));
    }
    return magnitude;
}

// Candidates coming into and leaving the index, gathered by amount so that each bucket is rewritten once however
// many of its candidates changed: a bucket copied once per candidate costs its length squared. A candidate leaves
// only the shard it is kept in and comes only from that shard, so the ones that leave and the ones that come are
// never the same record, and a bucket ends the same whatever the order of the two.
class IndexChanges {
public:
    void add(const SharedTransaction& shared) {
        Change& change = changeOf(shared->amount);
        (shared->amount > 0 ? change.ins : change.outs).push_back(IndexEntry{shared, shared->date.dayNumber()});
    }
    void remove(const SharedTransaction& shared) { changeOf(shared->amount).leaving.insert(shared.get()); }

    // Applies every change; calls `touched` with each amount whose bucket changed, in the order first met.
    template <typename Touched>
    void applyTo(AmountIndex& index, Touched touched) {
        std::vector<std::shared_ptr<AmountBucket>> created;
        for (Change& change : changes_) {
            const AmountBucket* stored = index.find(change.magnitude);
            if (!stored) {
                assert(change.leaving.empty() && "a candidate leaves the index it entered");
                auto bucket = std::make_shared<AmountBucket>();
                bucket->magnitude = change.magnitude;
                bucket->ins = std::move(change.ins);
                bucket->outs = std::move(change.outs);
                created.push_back(std::move(bucket));
            } else {
                AmountBucket bucket = *stored;
                if (!change.leaving.empty()) {
                    std::size_t left = 0;
                    for (std::vector<IndexEntry>* list : {&bucket.ins, &bucket.outs}) {
                        left += static_cast<std::size_t>(std::erase_if(*list, [&](const IndexEntry& e) {
                            return change.leaving.count(e.transaction.get()) > 0;
                        }));
                    }
                    assert(left == change.leaving.size() && "a candidate leaves the index it entered");
                    (void)left;
                }
                bucket.ins.insert(bucket.ins.end(), std::make_move_iterator(change.ins.begin()),
                                  std::make_move_iterator(change.ins.end()));
                bucket.outs.insert(bucket.outs.end(), std::make_move_iterator(change.outs.begin()),
                                   std::make_move_iterator(change.outs.end()));
                if (bucket.ins.empty() && bucket.outs.empty()) {
                    index.erase(change.magnitude);
                } else {
                    index.put(std::move(bucket));
                }
            }
            touched(change.magnitude);
        }
        index.putAll(std::move(created));
        changes_.clear();
        positions_.clear();
    }

private:
    struct Change {
        Cents magnitude = 0;
        std::unordered_set<const LedgerTransaction*> leaving;
        std::vector<IndexEntry> ins;
        std::vector<IndexEntry> outs;
    };
    Change& changeOf(Cents amount) {
        const Cents magnitude = magnitudeOf(amount);
        auto [slot, fresh] = positions_.try_emplace(magnitude, changes_.size());
        if (fresh) changes_.push_back(Change{magnitude, {}, {}, {}});
        return changes_[slot->second];
    }

    std::vector<Change> changes_;
    std::unordered_map<Cents, std::size_t> positions_;
};

// The money out of one amount that can reach a money in of its currency in another account within the day limit:
// the only money out a run can link. Whatever else the walk met, it would pass over without a trace.
std::vector<IndexEntry> reachableOuts(const AmountIndex& index, Cents magnitude) {
    std::vector<IndexEntry> reachable;
    const AmountBucket* bucket = index.find(magnitude);
    if (!bucket || bucket->ins.empty()) return reachable;
    for (const IndexEntry& out : bucket->outs) {
        const LedgerTransaction& o = *out.transaction;
        const bool reaches = std::any_of(bucket->ins.begin(), bucket->ins.end(), [&](const IndexEntry& in) {
            return in.transaction->currency == o.currency && in.transaction->accountID != o.accountID &&
                   std::llabs(in.day - out.day) <= kMaximumDayDistance;
        });
        if (reaches) reachable.push_back(out);
    }
    return reachable;
}

using ReachableOuts = std::map<Cents, std::vector<IndexEntry>>;

// Brings the reachable money out of one amount up to date.
void refreshReachable(ReachableOuts& reachable, const AmountIndex& index, Cents magnitude) {
    std::vector<IndexEntry> outs = reachableOuts(index, magnitude);
    if (outs.empty()) {
        reachable.erase(magnitude);
    } else {
        reachable[magnitude] = std::move(outs);
    }
}

// The keyword test, made at most once per transaction and run.
class KeywordMemo {
public:
    bool readsAsTransfer(const LedgerTransaction& t) {
        auto [slot, fresh] = memo_.try_emplace(&t, false);
        if (fresh) slot->second = carriesTransferKeyword(t.rawDescription);
        return slot->second;
    }

private:
    std::unordered_map<const LedgerTransaction*, bool> memo_;
};

}  // namespace

struct PairingScan {
    // What one shard held: its linked transactions (id and partner) and its candidates, in the shard's order.
    struct Shard {
        TransactionMap::ShardHandle handle;
        std::vector<std::pair<UUID, UUID>> linked;
        std::vector<SharedTransaction> candidates;
    };
    std::vector<std::shared_ptr<const Shard>> shards;
    // Every shard's candidates by amount, and by amount the money out that can reach a money in.
    AmountIndex index;
    std::shared_ptr<const ReachableOuts> reachable;
    // False for a scan read ahead of any pass: no pass has judged the stored links yet, so the next one judges
    // them all.
    bool linksJudged = true;
};

// The pass's reading of the ledger, shard by shard; `linked` gets the links the pass must judge.
std::shared_ptr<const PairingScan> Ledger::readPairingScan(std::vector<UUID>& linked) {
    // Read the linked transactions and the candidates shard by shard. A shard not written since the last run
    // gives back what that run read from it; the others are read again and their candidates replace the old ones
    // in the amount index.
    const std::size_t shardCount = transactions.shardCount();
    // A table that grew since has moved every record: what the last run read is of no use.
    const std::shared_ptr<const PairingScan> previous =
        pairingScan && pairingScan->shards.size() == shardCount ? pairingScan : nullptr;
    auto scan = std::make_shared<PairingScan>();
    scan->shards.resize(shardCount);
    const bool incremental = previous != nullptr && previous->reachable != nullptr;
    const bool judgeAll = !incremental || !previous->linksJudged;
    if (incremental) scan->index = previous->index;
    std::set<Cents> touched;
    IndexChanges indexChanges;
    // The links to judge: all of them on a first run; afterwards those of shards written since, and those whose
    // partner lies in such a shard. A link between two unwritten shards was intact when the last run ended, and
    // nothing it depends on has changed.
    std::unordered_set<UUID> linkedSeen;
    auto judge = [&](const UUID& id) {
        if (linkedSeen.insert(id).second) linked.push_back(id);
    };
    for (std::size_t i = 0; i < shardCount; ++i) {
        TransactionMap::ShardHandle handle = transactions.shardHandle(i);
        const std::shared_ptr<const PairingScan::Shard> before = previous ? previous->shards[i] : nullptr;
        if (before && handle && before->handle == handle) {
            scan->shards[i] = before;
            if (judgeAll) {
                for (const auto& [id, partner] : before->linked) judge(id);
            }
            if (!incremental) {
                for (const SharedTransaction& shared : before->candidates) indexChanges.add(shared);
            }
            continue;
        }
        auto fresh = std::make_shared<PairingScan::Shard>();
        transactions.forEachSharedInShard(i, [&](const SharedTransaction& shared) {
            if (shared->transferPairID) {
                fresh->linked.emplace_back(shared->id, *shared->transferPairID);
            } else if (isCandidate(*shared)) {
                fresh->candidates.push_back(shared);
            }
        });
        fresh->handle = std::move(handle);
        // A written shard still holds most of its records unchanged (the same stored values): only the candidates
        // that left or came change the index.
        std::unordered_set<const LedgerTransaction*> kept;
        if (incremental && before) {
            for (const auto& [id, partner] : before->linked) judge(partner);
            std::unordered_set<const LedgerTransaction*> now;
            for (const SharedTransaction& shared : fresh->candidates) now.insert(shared.get());
            for (const SharedTransaction& shared : before->candidates) {
                if (now.count(shared.get()) > 0) {
                    kept.insert(shared.get());
                } else {
                    indexChanges.remove(shared);
                }
            }
        }
        for (const auto& [id, partner] : fresh->linked) {
            judge(id);
            if (incremental) judge(partner);
        }
        for (const SharedTransaction& shared : fresh->candidates) {
            if (kept.count(shared.get()) == 0) indexChanges.add(shared);
        }
        scan->shards[i] = std::move(fresh);
    }
    indexChanges.applyTo(scan->index, [&](Cents magnitude) {
        if (incremental) touched.insert(magnitude);
    });
    if (incremental && touched.empty()) {
        scan->reachable = previous->reachable;
    } else {
        auto reachable = incremental ? std::make_shared<ReachableOuts>(*previous->reachable)
                                     : std::make_shared<ReachableOuts>();
        if (incremental) {
            for (Cents magnitude : touched) refreshReachable(*reachable, scan->index, magnitude);
        } else {
            scan->index.forEachShared([&](const std::shared_ptr<const AmountBucket>& bucket) {
                refreshReachable(*reachable, scan->index, bucket->magnitude);
            });
        }
        scan->reachable = std::move(reachable);
    }
    // The scan describes the ledger as the run found it; it also keeps every candidate record alive for the run.
    pairingScan = scan;
    return scan;
}

void Ledger::preparePairing() {
    if (pairingScan) return;
    std::vector<UUID> linked;
    const std::shared_ptr<const PairingScan> read = readPairingScan(linked);
    auto unjudged = std::make_shared<PairingScan>(*read);
    unjudged->linksJudged = false;
    pairingScan = std::move(unjudged);
}

LedgerDelta Ledger::pairTransfers() {
    LedgerDelta delta;
    std::vector<UUID> linked;
    const std::shared_ptr<const PairingScan> scan = readPairingScan(linked);

    // 1. Drop the links that no longer hold. Each side is judged against its partner as it is now, so a broken
    // pair loses both links whichever side comes first. A side unlinked here may be a candidate again in this
    // same run: it joins this run's copy of the index.
    AmountIndex index = scan->index;
    std::set<Cents> unlinkedAmounts;
    std::vector<SharedTransaction> unlinkedCandidates;  // kept alive for the run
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
        SharedTransaction unlinked = transactions.shared(id);
        if (isCandidate(*unlinked)) {
            unlinkedAmounts.insert(addToIndex(index, unlinked));
            unlinkedCandidates.push_back(std::move(unlinked));
        }
    }

    // 2 and 3. Only amounts with money in and money out can link anything, and of their money out only what has a
    // money in of its currency in another account within the day limit; everything else the walk would pass over
    // without a trace.
    struct Out {
        const IndexEntry* entry;
        const AmountBucket* bucket;
    };
    // The amounts an unlinked side joined are judged afresh in this run's copy of the index.
    ReachableOuts unlinkedReachable;
    for (Cents magnitude : unlinkedAmounts) refreshReachable(unlinkedReachable, index, magnitude);
    std::vector<Out> moneyOut;
    const ReachableOuts* found = scan->reachable.get();
    for (const ReachableOuts* source : std::initializer_list<const ReachableOuts*>{found, &unlinkedReachable}) {
        for (const auto& [magnitude, outs] : *source) {
            if (source == found && unlinkedAmounts.count(magnitude) > 0) continue;
            const AmountBucket* bucket = index.find(magnitude);
            for (const IndexEntry& out : outs) moneyOut.push_back(Out{&out, bucket});
        }
    }
    std::sort(moneyOut.begin(), moneyOut.end(), [](const Out& a, const Out& b) {
        const LedgerTransaction& x = *a.entry->transaction;
        const LedgerTransaction& y = *b.entry->transaction;
        if (x.date != y.date) return x.date < y.date;
        return x.id < y.id;  // UUID order is the order of the upper-case texts
    });
    KeywordMemo keywords;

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
    for (const Out& out : moneyOut) {
        const LedgerTransaction& o = *out.entry->transaction;
        const bool outIsTransfer = o.kind == TransactionKind::transfer;

        const IndexEntry* nearest = nullptr;
        std::int64_t nearestDistance = 0;
        bool tied = false;
        for (const IndexEntry& in : out.bucket->ins) {
            const LedgerTransaction& i = *in.transaction;
            if (i.currency != o.currency || i.accountID == o.accountID) continue;
            const std::int64_t distance = std::llabs(in.day - out.entry->day);
            if (distance > kMaximumDayDistance) continue;
            if (nearest && distance > nearestDistance) continue;
            if (pairedThisRun.count(i.id) > 0) continue;
            if (!(outIsTransfer || keywords.readsAsTransfer(o) || i.kind == TransactionKind::transfer ||
                  keywords.readsAsTransfer(i))) {
                continue;
            }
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
