#include "Ledger/ImportPlanner.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "Matching/MerchantText.h"
#include "Values/TextUtil.h"

// Planning one analysed file against one account.
//
// What the plan keeps true:
//  1. Only the account's live transactions (neither superseded nor voided) take part; a row never matches a
//     transaction of another account.
//  2. Every saved transaction answers for at most one row of the file: a match in any disposition but new
//     claims it, and no later row may match a claimed transaction.
//  3. Every exact match of the whole file (pass 1: the bank's id, then fingerprint and occurrence) is made
//     before any near match (pass 2: a pending charge that posted, then a possible duplicate).
//  4. The plan does not depend on the order in which the ledger holds its transactions: an exact match needs
//     a single candidate, and the near matches walk the live transactions by date, then by id text.
//
// The near matches look only where a match can be: a pending charge within its eight-day window, and a
// possible duplicate among transactions of the very same amount within three days. Each index below keeps
// the walk order (date, then id), so the first qualifying transaction is the one a walk over every live
// transaction would meet first. Merchant keys, the costly test, are built last and at most once per
// transaction.

namespace mossbridge::ImportPlanner {

namespace {

__extension__ using UInt128 = unsigned __int128;

std::string foldedCase(std::string_view text) {
    icu::UnicodeString folded = TextUtil::toUnicode(text);
    folded.foldCase(U_FOLD_CASE_DEFAULT);
    return TextUtil::toUTF8(folded);
}

std::optional<std::string> foldedCard(const std::optional<std::string>& card) {
    if (!card) return std::nullopt;
    return foldedCase(*card);
}

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Whether a card equals one already folded, ignoring case; ASCII, as cards almost always are, folds without ICU.
bool foldsTo(std::string_view card, const std::string& folded) {
    if (!isAscii(card)) return foldedCase(card) == folded;
    if (card.size() != folded.size()) return false;
    for (std::size_t i = 0; i < card.size(); ++i) {
        const char c = card[i];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != folded[i]) return false;
    }
    return true;
}

std::uint64_t magnitude(std::int64_t amount) {
    return amount < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(amount) : static_cast<std::uint64_t>(amount);
}

struct LiveTransaction {
    const LedgerTransaction* transaction = nullptr;
    std::int64_t day = 0;
    std::optional<std::string> foldedCard;
    bool claimed = false;
    std::optional<std::string> merchantKey;  // built on first use

    const std::string& key() {
        if (!merchantKey) merchantKey = MerchantText::read(transaction->rawDescription).key;
        return *merchantKey;
    }
};

// The row being matched. Its merchant key is built on first use.
struct RowContext {
    ParsedRowView row;
    std::int64_t day = 0;
    std::optional<std::string> merchantKey;

    const std::string& key() {
        if (!merchantKey) {
            std::string spaced;
            merchantKey = MerchantText::read(row.description().read(spaced)).key;
        }
        return *merchantKey;
    }
};

// Both carry a card and the two are equal ignoring case, or at least one carries none.
bool cardsFit(const RowContext& row, const LiveTransaction& saved) {
    const auto card = row.row.cardIdentifier();
    return !card || !saved.foldedCard || foldsTo(*card, *saved.foldedCard);
}

// One entry of a sorted index: the sort key inline, so that searching never leaves the index.
struct KeyEntry {
    std::size_t hash;
    std::size_t index;
};

struct WalkEntry {
    Cents amount;       // only the possible-duplicate index sorts by it
    std::int64_t day;
    UUID id;
    std::size_t index;
};

// Walk order: by date, then by id (UUIDs order by their bytes, which is the order of their upper-case texts).
bool walksBefore(const WalkEntry& a, const WalkEntry& b) {
    if (a.day != b.day) return a.day < b.day;
    return a.id < b.id;
}

class Planner {
public:
    Planner(const FileAnalysis& analysis, const UUID& accountID, const Ledger& ledger)
        : analysis_(analysis), accountID_(accountID), ledger_(ledger) {}

    ImportPlan run() {
        collectLiveTransactions();
        const std::size_t rows = analysis_.rows.size();
        dispositions_.resize(rows);
        decided_.resize(rows);
        // An account with no transaction to meet, as on its first import, leaves every row new.
        if (live_.empty()) return assemble();
        for (std::size_t i = 0; i < rows; ++i) matchExactly(i);
        orderForNearMatches();
        for (std::size_t i = 0; i < rows; ++i) {
            if (!decided(i)) matchNearly(i);
        }
        return assemble();
    }

private:
    void collectLiveTransactions() {
        live_.reserve(ledger_.transactions.size());
        for (const LedgerTransaction& transaction : ledger_.transactions) {
            if (transaction.accountID != accountID_ || transaction.supersededBy || transaction.voided) continue;
            live_.push_back({&transaction, transaction.date.dayNumber(), foldedCard(transaction.cardIdentifier), false,
                             std::nullopt});
        }
        // Sorted vectors of hashes rather than hash maps: one allocation for each index, and a lookup that
        // touches contiguous memory.
        byFingerprint_.reserve(live_.size());
        for (std::size_t i = 0; i < live_.size(); ++i) {
            const LedgerTransaction& transaction = *live_[i].transaction;
            byFingerprint_.push_back({hash(transaction.fingerprint), i});
            if (transaction.externalID) byExternalID_.push_back({hash(*transaction.externalID), i});
        }
        auto byHash = [](const KeyEntry& a, const KeyEntry& b) { return a.hash != b.hash ? a.hash < b.hash : a.index < b.index; };
        std::sort(byFingerprint_.begin(), byFingerprint_.end(), byHash);
        std::sort(byExternalID_.begin(), byExternalID_.end(), byHash);
        for (const ImportBatch& batch : ledger_.batches) {
            firstBatchWithID_.try_emplace(batch.id, &batch);
        }
    }

    static std::size_t hash(std::string_view text) { return std::hash<std::string_view>{}(text); }

    // The index entries whose key hashes like `key`; the caller compares the keys themselves.
    static std::pair<std::vector<KeyEntry>::const_iterator, std::vector<KeyEntry>::const_iterator> sameHash(
        const std::vector<KeyEntry>& index, std::string_view key) {
        const std::size_t wanted = hash(key);
        const auto first = std::lower_bound(index.begin(), index.end(), wanted,
                                            [](const KeyEntry& entry, std::size_t h) { return entry.hash < h; });
        auto last = first;
        while (last != index.end() && last->hash == wanted) ++last;
        return {first, last};
    }

    bool cameFromThisFile(const LedgerTransaction& transaction) const {
        if (!transaction.batchID) return false;
        const auto batch = firstBatchWithID_.find(*transaction.batchID);
        return batch != firstBatchWithID_.end() && batch->second->fileHash == analysis_.fileHash;
    }

    // Decisions are kept by the row's position: the rows of one analysis carry distinct lines, so this is
    // the same as keeping them by line.
    bool decided(std::size_t row) const { return decided_[row]; }
    void decide(std::size_t row, LiveTransaction& saved, RowDisposition disposition) {
        saved.claimed = true;
        decided_[row] = true;
        dispositions_[row] = std::move(disposition);
    }

    // The one unclaimed candidate of an index range that passes `test`; null when none or several do.
    template <typename Test>
    LiveTransaction* single(std::pair<std::vector<KeyEntry>::const_iterator, std::vector<KeyEntry>::const_iterator> range,
                            Test test) {
        LiveTransaction* found = nullptr;
        for (auto entry = range.first; entry != range.second; ++entry) {
            LiveTransaction& candidate = live_[entry->index];
            if (candidate.claimed || !test(candidate)) continue;
            if (found) return nullptr;
            found = &candidate;
        }
        return found;
    }

    // Pass 1: the bank's id when exactly one unclaimed transaction carries it, else fingerprint and occurrence.
    void matchExactly(std::size_t rowIndex) {
        const ParsedRowView parsed = analysis_.rows[rowIndex];
        const bool rowPosted = parsed.status() == TransactionStatus::posted;
        const std::string fingerprint = parsed.fingerprint();
        std::string externalIDRead;
        if (const auto externalIDText = parsed.externalID()) {
            const std::string_view externalID = externalIDText->read(externalIDRead);
            LiveTransaction* only = single(sameHash(byExternalID_, externalID), [&](const LiveTransaction& c) {
                return c.transaction->externalID == externalID;
            });
            if (only) {
                const LedgerTransaction& saved = *only->transaction;
                if (saved.status == TransactionStatus::pending && rowPosted) {
                    decide(rowIndex, *only, RowDisposition::replacesPending(saved.id));
                } else if (saved.fingerprint == fingerprint) {
                    decide(rowIndex, *only, RowDisposition::duplicate(saved.id));
                } else {
                    // The bank reworded or re-dated a row it had sent before: the user decides.
                    decide(rowIndex, *only, RowDisposition::possibleDuplicate(saved.id));
                }
                return;
            }
        }

        const auto card = parsed.cardIdentifier();
        LiveTransaction* only = single(sameHash(byFingerprint_, fingerprint), [&](const LiveTransaction& c) {
            const LedgerTransaction& saved = *c.transaction;
            if (saved.fingerprint != fingerprint || saved.occurrence != parsed.occurrence()) return false;
            if (card && c.foldedCard) return foldsTo(*card, *c.foldedCard);
            if (!card && !c.foldedCard) return true;
            // One side has a card and the other none: only the same file read again can say they agree.
            return cameFromThisFile(saved);
        });
        if (!only) return;
        const LedgerTransaction& saved = *only->transaction;
        if (saved.status == TransactionStatus::pending && rowPosted) {
            decide(rowIndex, *only, RowDisposition::replacesPending(saved.id));
        } else {
            decide(rowIndex, *only, RowDisposition::duplicate(saved.id));
        }
    }

    // The possible-duplicate index puts the amount first, so that one amount's transactions within a date
    // window lie together, still in walk order.
    void orderForNearMatches() {
        byAmountAndDate_.reserve(live_.size());
        for (std::size_t i = 0; i < live_.size(); ++i) {
            const LedgerTransaction& transaction = *live_[i].transaction;
            const WalkEntry entry{transaction.amount, live_[i].day, transaction.id, i};
            byAmountAndDate_.push_back(entry);
            if (transaction.status == TransactionStatus::pending) pendingByDate_.push_back(entry);
        }
        std::sort(pendingByDate_.begin(), pendingByDate_.end(), walksBefore);
        std::sort(byAmountAndDate_.begin(), byAmountAndDate_.end(), [](const WalkEntry& a, const WalkEntry& b) {
            return a.amount != b.amount ? a.amount < b.amount : walksBefore(a, b);
        });
        if (const auto first = analysis_.firstDate()) firstDay_ = first->dayNumber();
        if (const auto last = analysis_.lastDate()) lastDay_ = last->dayNumber();
    }

    // Pass 2: the posted form of one pending charge, else the first possible duplicate in walk order.
    void matchNearly(std::size_t rowIndex) {
        const ParsedRowView parsed = analysis_.rows[rowIndex];
        RowContext row{parsed, parsed.date().dayNumber(), std::nullopt};
        const Cents amount = parsed.amount();
        if (parsed.status() == TransactionStatus::posted) {
            LiveTransaction* replaced = nullptr;
            int qualifying = 0;
            // The posted row is dated at most one day before and at most seven days after the pending charge.
            auto entry = std::lower_bound(pendingByDate_.begin(), pendingByDate_.end(), row.day - 7,
                                          [](const WalkEntry& e, std::int64_t day) { return e.day < day; });
            for (; entry != pendingByDate_.end() && entry->day <= row.day + 1; ++entry) {
                LiveTransaction& pending = live_[entry->index];
                if (pending.claimed || !cardsFit(row, pending)) continue;
                if (!postedAmountFits(amount, entry->amount)) continue;
                if (KeySimilarity::score(pending.key(), row.key(), 0) < 60) continue;
                replaced = &pending;
                if (++qualifying > 1) break;
            }
            if (qualifying == 1) {
                decide(rowIndex, *replaced, RowDisposition::replacesPending(replaced->transaction->id));
                return;
            }
        }

        if (!firstDay_ || !lastDay_) return;
        const std::int64_t windowStart = std::max(row.day - 3, *firstDay_);
        const std::int64_t windowEnd = std::min(row.day + 3, *lastDay_);
        auto entry = std::lower_bound(byAmountAndDate_.begin(), byAmountAndDate_.end(),
                                      std::pair{amount, windowStart},
                                      [](const WalkEntry& e, const std::pair<Cents, std::int64_t>& key) {
                                          return std::pair{e.amount, e.day} < key;
                                      });
        for (; entry != byAmountAndDate_.end() && entry->amount == amount && entry->day <= windowEnd; ++entry) {
            LiveTransaction& saved = live_[entry->index];
            if (saved.claimed || !cardsFit(row, saved)) continue;
            const bool savedPosted = saved.transaction->status == TransactionStatus::posted;
            const bool rowPending = parsed.status() == TransactionStatus::pending;
            const bool skipSimilarity = saved.day == row.day || (savedPosted && rowPending);
            if (!skipSimilarity && KeySimilarity::score(saved.key(), row.key(), 0) < 50) continue;
            // The pending form of a posted transaction already saved, on the same card, adds nothing new.
            if (rowPending && savedPosted && saved.transaction->cardIdentifier == parsed.cardIdentifier()) {
                decide(rowIndex, saved, RowDisposition::duplicate(saved.transaction->id));
            } else {
                decide(rowIndex, saved, RowDisposition::possibleDuplicate(saved.transaction->id));
            }
            return;
        }
    }

    // Equal amounts, or both money out with the posted one larger by at most 30% (a tip added, a hold
    // released at the final price).
    static bool postedAmountFits(std::int64_t posted, std::int64_t pending) {
        if (posted == pending) return true;
        if (posted >= 0 || pending >= 0) return false;
        const std::uint64_t postedSize = magnitude(posted);
        const std::uint64_t pendingSize = magnitude(pending);
        return postedSize > pendingSize && UInt128{postedSize} * 10 <= UInt128{pendingSize} * 13;
    }

    ImportPlan assemble() {
        ImportPlan plan;
        plan.analysisID = analysis_.id;
        plan.accountID = accountID_;
        plan.rows = PlannedRows(analysis_.rows, std::move(dispositions_));
        plan.issues = analysis_.issues;
        plan.blankLines = analysis_.blankLines;
        plan.skippedLines = analysis_.skippedLines;
        for (const ImportBatch& batch : ledger_.batches) {
            if (batch.fileHash == analysis_.fileHash && batch.accountID == accountID_) {
                plan.previousImport = batch;
                break;
            }
        }
        return plan;
    }

    const FileAnalysis& analysis_;
    const UUID& accountID_;
    const Ledger& ledger_;

    std::vector<LiveTransaction> live_;
    std::vector<KeyEntry> byFingerprint_;  // by hash of the fingerprint
    std::vector<KeyEntry> byExternalID_;   // by hash of the bank's id
    std::unordered_map<UUID, const ImportBatch*> firstBatchWithID_;
    std::vector<RowDisposition> dispositions_;  // by row position; new until decided
    std::vector<bool> decided_;                 // by row position

    std::vector<WalkEntry> pendingByDate_;    // pending live transactions in walk order
    std::vector<WalkEntry> byAmountAndDate_;  // every live transaction by amount, then in walk order
    std::optional<std::int64_t> firstDay_;
    std::optional<std::int64_t> lastDay_;
};

} // namespace

ImportPlan plan(const FileAnalysis& analysis, const UUID& accountID, const Ledger& ledger) {
    return Planner(analysis, accountID, ledger).run();
}

} // namespace mossbridge::ImportPlanner
