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
#include <unordered_set>
#include <utility>

#include "Ledger/Ledger.h"
#include "Ledger/Refiling.h"

namespace mossbridge {

namespace {

constexpr std::string_view kBrokenPairEvidence = "Its matching transfer was removed.";
// How many descriptions the filing of one commit remembers at most (some hundreds of bytes each): a file of a
// million distinct rows would otherwise keep hundreds of megabytes of readings until the end of the commit.
constexpr std::size_t kRememberedTexts = 100'000;

bool isHandMade(const LedgerTransaction& t) {
    return t.entrySource == TransactionEntrySource::manual || t.entrySource == TransactionEntrySource::openingBalance;
}

LedgerTransaction transactionFromRow(const ParsedRowView& row, const UUID& accountID, const UUID& batchID,
                                     const std::string& currency) {
    LedgerTransaction t(UUID::random(), accountID, batchID, row.line(), row.date(), row.postedDate(), row.amount(),
                        currency, std::string(row.description()), ownedText(row.bankMerchant()), ownedText(row.bankCategory()),
                        ownedText(row.checkNumber()), row.status(), row.fingerprint(), row.occurrence());
    t.cardIdentifier = ownedText(row.cardIdentifier());
    t.externalID = ownedText(row.externalID());
    return t;
}

SourceLine keptLine(const UUID& batchID, std::int64_t line, std::string_view text) {
    return SourceLine{batchID, static_cast<int>(line), std::string(text)};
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
    // The rows to save, filed and put after the last file.
    std::vector<std::shared_ptr<LedgerTransaction>> fresh;
    const bool keepLines = settings->keepSourceText;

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

        auto save = [&](LedgerTransaction t, const ParsedRowView& row) {
            fresh.push_back(std::make_shared<LedgerTransaction>(std::move(t)));
            if (keepLines) delta.sourceLines.push_back(keptLine(batch.id, row.line(), row.rawText()));
        };

        for (const PlannedRow planned : plan.rows) {
            const ParsedRowView row = planned.row;
            switch (planned.disposition.which) {
            case RowDisposition::Case::duplicate:
                ++counts.duplicates;
                continue;
            case RowDisposition::Case::possibleDuplicate:
                if (released.forcedLines.count(row.line()) == 0) {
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

            LedgerTransaction posted = transactionFromRow(row, target.id, batch.id, target.currency);
            posted.inheritedAssignment = defaultAssignment(target.id, posted.cardIdentifier);

            const LedgerTransaction* pendingFound =
                planned.disposition.isReplacesPending() ? transaction(planned.disposition.transactionID) : nullptr;
            if (pendingFound) {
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
            save(std::move(posted), row);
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
        std::sort(fresh.begin(), fresh.end(), [](const auto& a, const auto& b) { return a->id < b->id; });
        std::vector<UUID> createdMerchantIDs;
        Refiler refiler(*this, delta, createdMerchantIDs);
        std::set<RecordID>& marked = delta.changed[RecordKind::transaction];
        refiler.refileAll(fresh, kRememberedTexts, [&](std::shared_ptr<LedgerTransaction>& row) {
            // Ascending ids: each mark goes at the end of the set.
            marked.insert(marked.end(), RecordID(row->id));
            transactions.put(std::shared_ptr<const LedgerTransaction>(std::move(row)));
        });
        fresh = {};
    }
    delta.merge(pairTransfers());
    return result;
}

LedgerDelta Ledger::undoImport(const UUID& batchID) {
    LedgerDelta delta;

    std::vector<SharedTransaction> removed;
    std::unordered_set<UUID> removedIDs;
    transactions.forEachShared([&](const SharedTransaction& t) {
        if (t->batchID == batchID) {
            removed.push_back(t);
            removedIDs.insert(t->id);
        }
    });
    // The wallet side of a cash move goes with the bank row it was paired with; any other partner stays.
    const std::size_t imported = removed.size();
    for (std::size_t i = 0; i < imported; ++i) {
        const LedgerTransaction& t = *removed[i];
        if (!t.transferPairID) continue;
        const SharedTransaction partner = transactions.shared(*t.transferPairID);
        if (!partner || removedIDs.count(partner->id) > 0 || !isHandMade(*partner)) continue;
        const Account* wallet = account(partner->accountID);
        if (!wallet || wallet->type != AccountType::cash) continue;
        removed.push_back(partner);
        removedIDs.insert(partner->id);
    }

    for (const SharedTransaction& t : removed) {
        if (t->transferPairID && removedIDs.count(*t->transferPairID) == 0) unpair(*t->transferPairID, delta);
        transactions.erase(t->id);
        delta.remove(RecordKind::transaction, t->id);
    }

    std::vector<UUID> comingBack;
    for (const LedgerTransaction& t : transactions) {
        if (t.supersededBy && removedIDs.count(*t.supersededBy) > 0) comingBack.push_back(t.id);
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
                           [&](const LedgerTransaction& t) { return removedIDs.count(t.id) > 0; }) ||
               std::any_of(step.createdTransactionIDs.begin(), step.createdTransactionIDs.end(),
                           [&](const UUID& id) { return removedIDs.count(id) > 0; });
    };
    if (!removedIDs.empty()) {
        for (const ChangeSet& step : changes) {
            if (touchesImport(step)) delta.remove(RecordKind::change, step.id);
        }
        changes.eraseIf(touchesImport);
    }

    if (!comingBack.empty()) delta.merge(pairTransfers());
    return delta;
}

}  // namespace mossbridge
