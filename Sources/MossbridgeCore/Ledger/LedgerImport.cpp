// Import commit and its undo, and taking one transaction out of its transfer pair.
//
// What these operations keep true:
//  1. A committed file is exactly its batch plus the transactions whose `batchID` names it; undoing the import
//     removes both, and nothing of the import is left that an undo step could bring back.
//  2. Every file handed to the commit gets an outcome, in order: imported with its batch, or passed over whole
//     with the reason. A file passed over leaves no record behind.
//  3. A pending charge that posts is never lost: it stays stored, superseded by its posted row, so that undoing
//     the import brings it back; whatever the user wrote on it (the note, a confirmed filing, whose spending it
//     is) moves to the posted row.
//  4. A transaction's currency is its account's, never the file's; a file naming another currency is refused.
//  5. All rows saved by one commit are filed by one matcher, built once the batches are in, in the order of
//     their id texts, before they first enter the ledger: each row is put once, filed exactly as re-filing it
//     right after saving would file it.
//
// Commit steps per file: find the account and refuse what cannot go in; make the batch; walk the planned rows
// (duplicates counted, held rows counted, new rows, forced rows and posted pending charges saved); keep the
// original lines; remember the layout on the account. After the last file: re-file what was saved and pair.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <utility>

#include "Ledger/Ledger.h"
#include "Ledger/Refiling.h"

namespace mossbridge {

namespace {

constexpr std::string_view kBrokenPairEvidence = "Its matching transfer was removed.";
// About how many bytes of readings the filing of one commit remembers at most: a file of a million distinct
// rows, or of rows whose descriptions sit at their length bound, would otherwise keep hundreds of megabytes of
// readings until the end of the commit. Ordinary descriptions come to some tens of thousands of them.
constexpr std::size_t kRememberedBytes = std::size_t{16} << 20;

bool isHandMade(const LedgerTransaction& t) {
    return t.entrySource == TransactionEntrySource::manual || t.entrySource == TransactionEntrySource::openingBalance;
}

LedgerTransaction transactionFromRow(const ParsedRowView& row, const UUID& accountID, const UUID& batchID,
                                     const std::string& currency) {
    LedgerTransaction t(UUID::random(), accountID, batchID, row.line(), row.date(), row.postedDate(), row.amount(),
                        currency, row.description().str(), ownedText(row.bankMerchant()), ownedText(row.bankCategory()),
                        ownedText(row.checkNumber()), row.status(), row.fingerprint(), row.occurrence());
    t.cardIdentifier = ownedText(row.cardIdentifier());
    t.externalID = ownedText(row.externalID());
    return t;
}

// A row's place in the id order, by the id's first eight bytes read as one number (the bytes' own order);
// rows whose leading bytes tie compare their whole ids.
struct IDOrder {
    std::uint64_t leading = 0;
    std::uint32_t index = 0;
};

std::uint64_t leadingBytes(const UUID& id) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < 8; ++i) value = (value << 8) | id.bytes[i];
    return value;
}

// Puts `rows` in the order `order` gives: place i takes the row that stood at `order[i].index`. Follows each
// cycle of the permutation in place, marking the places it has filled.
void permute(std::vector<std::shared_ptr<LedgerTransaction>>& rows, std::vector<IDOrder>& order) {
    constexpr std::uint32_t kFilled = static_cast<std::uint32_t>(-1);
    for (std::size_t start = 0; start < rows.size(); ++start) {
        if (order[start].index == kFilled) continue;
        std::shared_ptr<LedgerTransaction> held = std::move(rows[start]);
        std::size_t at = start;
        for (;;) {
            const std::size_t from = order[at].index;
            order[at].index = kFilled;
            if (from == start) {
                rows[at] = std::move(held);
                break;
            }
            rows[at] = std::move(rows[from]);
            at = from;
        }
    }
}

// Calls `each(i)` for every i below `count`, on several threads when there are enough of them to be worth it,
// and returns once every call has; the first exception any call throws is rethrown here, and stops the rest.
template <typename Each>
void forEachSideBySide(std::size_t count, const Each& each) {
    constexpr std::size_t kBlock = 512;
    constexpr std::size_t kWorthThreads = 16 * kBlock;
    constexpr unsigned kMostThreads = 8;
    const unsigned threads =
        count < kWorthThreads ? 1 : std::clamp(std::thread::hardware_concurrency(), 1u, kMostThreads);
    std::atomic<std::size_t> next{0};
    std::mutex failing;
    std::exception_ptr failure;
    auto work = [&] {
        try {
            for (;;) {
                const std::size_t begin = next.fetch_add(kBlock, std::memory_order_relaxed);
                if (begin >= count) return;
                const std::size_t end = std::min(count, begin + kBlock);
                for (std::size_t i = begin; i < end; ++i) each(i);
            }
        } catch (...) {
            next.store(count, std::memory_order_relaxed);
            const std::lock_guard lock(failing);
            if (!failure) failure = std::current_exception();
        }
    };
    {
        std::vector<std::jthread> helpers;
        helpers.reserve(threads - 1);
        for (unsigned i = 1; i < threads; ++i) {
            try {
                helpers.emplace_back(work);
            } catch (const std::system_error&) {
                break;  // fewer threads do the same work
            }
        }
        work();
    }
    if (failure) std::rethrow_exception(failure);
}

SourceLine keptLine(const UUID& batchID, std::int64_t line, SharedText text, bool spacesLineBreaks = false) {
    return SourceLine(batchID, static_cast<int>(line), std::move(text), spacesLineBreaks);
}

}  // namespace

void Ledger::unpair(const UUID& id, LedgerDelta& delta) {
    const bool found = transactions.update(id, [](LedgerTransaction& t) {
        t.transferPairID.reset();
        // A side the user confirmed keeps its filing; only a filing that came from the pair itself goes.
        if (t.method == MatchMethod::transferPair && t.review != ReviewState::confirmed) {
            t.kind = TransactionKind::unknown;
            t.method = MatchMethod::none;
            t.review = ReviewState::unresolved;
            t.evidence = std::string(kBrokenPairEvidence);
        }
    });
    if (found) delta.change(RecordKind::transaction, id);
}

ImportCommitResult Ledger::commitImport(std::vector<ImportCommitItem> items, Date importedAt) {
    ImportCommitResult result;
    LedgerDelta& delta = result.delta;
    // The rows to save, filed and put after the last file, and their places in the order of their ids. The sort
    // key is taken while each row is being made: read back later, a million rows scattered over a gigabyte would
    // miss the cache once each.
    std::vector<std::shared_ptr<LedgerTransaction>> fresh;
    std::vector<IDOrder> order;
    const bool keepLines = settings->keepSourceText;
    // Room for every row at once: a million rows grown by doubling would hold the old block and the new one at
    // the commit's peak.
    std::size_t rowCount = 0;
    std::size_t lineCount = 0;
    for (const ImportCommitItem& item : items) {
        rowCount += item.plan.rows.size();
        lineCount += item.plan.rows.size() + item.analysis.issues.size();
    }
    fresh.reserve(rowCount);
    order.reserve(rowCount);
    if (keepLines) delta.sourceLines.reserve(delta.sourceLines.size() + lineCount);

    for (ImportCommitItem& item : items) {
        // The rows are copied into the transactions below; the file's text and rows go with the item.
        const ImportCommitItem released = std::exchange(item, ImportCommitItem{});
        const FileAnalysis& analysis = released.analysis;
        const ImportPlan& plan = released.plan;
        ImportItemOutcome outcome;
        outcome.fileName = analysis.fileName;

        const Account* found = account(plan.accountID);
        if (!found) {
            outcome.skipped = ImportSkipReason::accountMissing;
            result.outcomes.push_back(std::move(outcome));
            continue;
        }
        // Copied: the account list is written below, which would move the record under a pointer.
        const Account target = *found;
        outcome.accountName = target.name;
        if (!analysis.profile) {
            outcome.skipped = ImportSkipReason::noLayout;
        } else if (target.type == AccountType::cash) {
            outcome.skipped = ImportSkipReason::cashWallet;
        } else if (analysis.currencyHint && *analysis.currencyHint != target.currency) {
            outcome.skipped = ImportSkipReason::currencyMismatch;
            outcome.fileCurrency = *analysis.currencyHint;
            outcome.accountCurrency = target.currency;
        }
        if (outcome.skipped) {
            result.outcomes.push_back(std::move(outcome));
            continue;
        }
        const std::string& profileID = analysis.profile->id;

        ImportBatch batch;
        batch.id = UUID::random();
        batch.fileName = analysis.fileName;
        batch.fileHash = analysis.fileHash;
        batch.accountID = target.id;
        batch.profileID = profileID;
        batch.importedAt = importedAt;
        batch.firstDate = plan.firstDate();
        batch.lastDate = plan.lastDate();
        ImportCounts& counts = batch.counts;
        counts.totalRows = static_cast<std::int64_t>(analysis.rows.size() + analysis.issues.size());
        counts.errors = static_cast<std::int64_t>(analysis.issues.size());
        counts.blank = analysis.blankLines;

        // The planned rows that go in, in the plan's order.
        std::vector<std::uint32_t> taken;
        taken.reserve(plan.rows.size());
        for (std::size_t i = 0; i < plan.rows.size(); ++i) {
            const PlannedRow planned = plan.rows[i];
            switch (planned.disposition.which) {
            case RowDisposition::Case::duplicate:
                ++counts.duplicates;
                continue;
            case RowDisposition::Case::possibleDuplicate:
                if (released.forcedLines.count(planned.row.line()) == 0) {
                    ++counts.heldDuplicates;
                    continue;
                }
                ++counts.forcedDuplicates;
                break;
            case RowDisposition::Case::newRow:
                ++counts.imported;
                break;
            case RowDisposition::Case::replacesPending:
                ++counts.replacedPending;
                break;
            }
            taken.push_back(static_cast<std::uint32_t>(i));
        }

        // Each row made into its transaction, in its own place: making them reads the ledger and nothing else,
        // so a long file's rows are made on several threads. Most of the cost is first touching the memory the
        // rows will live in, which threads do side by side.
        const std::size_t firstRow = fresh.size();
        const std::size_t firstLine = delta.sourceLines.size();
        fresh.resize(firstRow + taken.size());
        order.resize(firstRow + taken.size());
        if (keepLines) delta.sourceLines.resize(firstLine + taken.size());
        forEachSideBySide(taken.size(), [&](std::size_t k) {
            const ParsedRowView row = plan.rows[taken[k]].row;
            LedgerTransaction posted = transactionFromRow(row, target.id, batch.id, target.currency);
            posted.inheritedAssignment = defaultAssignment(target.id, posted.cardIdentifier);
            order[firstRow + k] = IDOrder{leadingBytes(posted.id), static_cast<std::uint32_t>(firstRow + k)};
            fresh[firstRow + k] = std::make_shared<LedgerTransaction>(std::move(posted));
            if (keepLines) {
                // The line points into the bytes it was read from, kept until the save has written it.
                const RowText raw = row.rawText();
                delta.sourceLines[firstLine + k] =
                    keptLine(batch.id, row.line(), SharedText(plan.rows.parsedRows().keeperOf(raw.bytes()), raw.bytes()),
                             raw.spacesLineBreaks());
            }
        });

        // The posted forms of pending charges take over from them, in the plan's order.
        for (std::size_t k = 0; k < taken.size(); ++k) {
            const PlannedRow planned = plan.rows[taken[k]];
            const LedgerTransaction* pendingFound =
                planned.disposition.isReplacesPending() ? transaction(planned.disposition.transactionID) : nullptr;
            if (pendingFound) {
                LedgerTransaction& posted = *fresh[firstRow + k];
                const LedgerTransaction pending = *pendingFound;
                posted.spendingAssignment = pending.spendingAssignment;
                // A card the posted row names for the first time decides the default; otherwise the pending
                // charge's own inherited assignment and card carry over.
                if (pending.cardIdentifier || !posted.cardIdentifier) {
                    if (pending.inheritedAssignment) posted.inheritedAssignment = pending.inheritedAssignment;
                    if (!posted.cardIdentifier) posted.cardIdentifier = pending.cardIdentifier;
                }
                transactions.update(pending.id, [&](LedgerTransaction& t) { t.supersededBy = posted.id; });
                delta.change(RecordKind::transaction, pending.id);
                // The user's note is theirs whatever the charge's filing: it must not stay behind on a record
                // that no screen shows any more.
                posted.note = pending.note;
                if (pending.review == ReviewState::confirmed) {
                    posted.kind = pending.kind;
                    posted.categoryID = pending.categoryID;
                    posted.merchantID = pending.merchantID;
                    posted.method = pending.method;
                    posted.evidence = pending.evidence;
                    posted.review = ReviewState::confirmed;
                }
                // The pending side's own link is cleared by the pairing run that ends the commit.
                if (pending.transferPairID) unpair(*pending.transferPairID, delta);
            }
        }

        if (keepLines) {
            for (const RowIssue& issue : analysis.issues) {
                delta.sourceLines.push_back(keptLine(batch.id, issue.line, issue.rawText));
            }
        }

        batches.push_back(batch);
        delta.change(RecordKind::batch, batch.id);
        result.batches.push_back(batch);
        outcome.batch = std::move(batch);
        result.outcomes.push_back(std::move(outcome));

        if (const auto index = accounts.indexWhere([&](const Account& a) { return a.id == target.id; })) {
            if (accounts[*index].profileID != profileID) {
                accounts.update(*index, [&](Account& a) { a.profileID = profileID; });
                delta.change(RecordKind::account, target.id);
            }
        }
    }

    if (!fresh.empty()) {
        // Filed and put in the order of their ids.
        std::sort(order.begin(), order.end(), [&](const IDOrder& a, const IDOrder& b) {
            if (a.leading != b.leading) return a.leading < b.leading;
            return fresh[a.index]->id < fresh[b.index]->id;
        });
        permute(fresh, order);
        order = {};
        std::vector<UUID> createdMerchantIDs;
        Refiler refiler(*this, delta, createdMerchantIDs);
        std::set<RecordID>& marked = delta.changed[RecordKind::transaction];
        refiler.refileAll(fresh, kRememberedBytes, [&](const std::shared_ptr<LedgerTransaction>& row) {
            // Ascending ids: each mark goes at the end of the set.
            marked.insert(marked.end(), RecordID(row->id));
        });
        // The commit holds the rows alone: they go into the map in one batch, without a count being touched.
        transactions.putAll(std::move(fresh));
        fresh = {};
    }
    delta.merge(pairTransfers());
    return result;
}

LedgerDelta Ledger::undoImport(const UUID& batchID) {
    LedgerDelta delta;

    std::vector<SharedTransaction> removed;
    transactions.forEachShared([&](const SharedTransaction& t) {
        if (t->batchID == batchID) removed.push_back(t);
    });
    // The removed ids, sorted, for the few look-ups below: a hash set of a whole import's ids would cost a node
    // each. The wallet sides found below join them in a set of their own.
    std::vector<UUID> importedIDs;
    importedIDs.reserve(removed.size());
    for (const SharedTransaction& t : removed) importedIDs.push_back(t->id);
    std::sort(importedIDs.begin(), importedIDs.end(), idBefore);
    std::unordered_set<UUID> walletIDs;
    auto isRemoved = [&](const UUID& id) {
        return std::binary_search(importedIDs.begin(), importedIDs.end(), id, idBefore) || walletIDs.count(id) > 0;
    };
    // The wallet side of a cash move goes with the bank row it was paired with; any other partner stays.
    const std::size_t imported = removed.size();
    for (std::size_t i = 0; i < imported; ++i) {
        const LedgerTransaction& t = *removed[i];
        if (!t.transferPairID) continue;
        const SharedTransaction partner = transactions.shared(*t.transferPairID);
        if (!partner || isRemoved(partner->id) || !isHandMade(*partner)) continue;
        const Account* wallet = account(partner->accountID);
        if (!wallet || wallet->type != AccountType::cash) continue;
        removed.push_back(partner);
        walletIDs.insert(partner->id);
    }

    // A partner that stays is no removed record, so unlinking it first and then removing the import in one
    // batch leaves what unlinking and removing one record at a time would.
    std::vector<UUID> gone;
    gone.reserve(removed.size());
    for (const SharedTransaction& t : removed) {
        if (t->transferPairID && !isRemoved(*t->transferPairID)) unpair(*t->transferPairID, delta);
        gone.push_back(t->id);
    }
    transactions.eraseAll(gone);
    delta.removeAll(RecordKind::transaction, std::move(gone));

    std::vector<UUID> comingBack;
    for (const LedgerTransaction& t : transactions) {
        if (t.supersededBy && isRemoved(*t.supersededBy)) comingBack.push_back(t.id);
    }
    for (const UUID& id : comingBack) {
        transactions.update(id, [](LedgerTransaction& t) { t.supersededBy.reset(); });
        delta.change(RecordKind::transaction, id);
    }

    batches.eraseIf([&](const ImportBatch& batch) { return batch.id == batchID; });
    delta.remove(RecordKind::batch, batchID);
    delta.deletedSourceBatches.push_back(batchID);

    // A step that could put back one of the removed transactions is dropped whole.
    auto touchesImport = [&](const ChangeSet& step) {
        return std::any_of(step.before.begin(), step.before.end(),
                           [&](const LedgerTransaction& t) { return isRemoved(t.id); }) ||
               std::any_of(step.createdTransactionIDs.begin(), step.createdTransactionIDs.end(),
                           [&](const UUID& id) { return isRemoved(id); });
    };
    if (!removed.empty()) {
        for (const ChangeSet& step : changes) {
            if (touchesImport(step)) delta.remove(RecordKind::change, step.id);
        }
        changes.eraseIf(touchesImport);
    }

    if (!comingBack.empty()) delta.merge(pairTransfers());
    return delta;
}

}  // namespace mossbridge
