// Manual transactions and a cash wallet's opening cash, and what every hand-made entry shares.
//
// Order of an entry: check the account, then the amount, then the description, then what the mode needs (opening
// cash: a positive amount into a cash wallet that has no active opening cash yet; a manual entry: spending or
// income with a category of the matching group, income being money in); only then store the transaction and
// record the undo step.
//
// Opening cash is a transfer without a category so that reports never count it as income, and it never gets a
// transfer partner: pairing passes over every opening-cash entry.

#include "Ledger/MoneyEntries.h"

#include <utility>

#include "Values/TextUtil.h"

namespace mossbridge {

namespace MoneyEntries {

bool isAcceptedAmount(Cents amount) {
    // Compared without taking the magnitude, which the most negative 64-bit value does not have.
    return amount != 0 && amount >= -kLargestAmount && amount <= kLargestAmount;
}

std::string trimmed(std::string_view text) { return TextUtil::trimWhiteSpace(text); }

LedgerTransaction newEntry(const Account& account, LocalDate date, Cents amount, std::string description,
                           TransactionEntrySource source) {
    // The fingerprint takes a UUID of its own: the id may be shown or exported, the fingerprint must never match
    // anything an import computes.
    LedgerTransaction entry(UUID::random(), account.id, std::nullopt, 0, date, std::nullopt, amount,
                            account.currency, std::move(description), std::nullopt, std::nullopt, std::nullopt,
                            TransactionStatus::posted, "manual:" + UUID::random().text(), 1);
    entry.method = MatchMethod::manual;
    entry.review = ReviewState::confirmed;
    entry.inheritedAssignment = account.defaultAssignment();
    entry.entrySource = source;
    return entry;
}

ChangeSet undoStep(std::string_view label, std::vector<LedgerTransaction> before,
                   std::vector<UUID> createdTransactionIDs, Date now) {
    ChangeSet step;
    step.id = UUID::random();
    step.date = now;
    step.label = std::string(label);
    step.before = std::move(before);
    step.createdTransactionIDs = std::move(createdTransactionIDs);
    return step;
}

}  // namespace MoneyEntries

namespace {

bool hasActiveOpeningCash(const TransactionMap& transactions, const UUID& accountID) {
    for (const LedgerTransaction& transaction : transactions) {
        if (transaction.accountID == accountID && transaction.isActive() &&
            transaction.entrySource == TransactionEntrySource::openingBalance) {
            return true;
        }
    }
    return false;
}

}  // namespace

LedgerDelta Ledger::addManualTransaction(const UUID& accountID, LocalDate date, Cents amount,
                                         std::string_view description, TransactionKind kind,
                                         const std::optional<UUID>& categoryID, std::string_view note,
                                         bool openingBalance, Date now) {
    const Account* accountRecord = account(accountID);
    if (accountRecord == nullptr || accountRecord->isArchived) throw EntryError::account();
    if (!MoneyEntries::isAcceptedAmount(amount)) throw EntryError::amount();
    std::string text = MoneyEntries::trimmed(description);
    if (text.empty()) throw EntryError::description();

    if (openingBalance) {
        if (amount <= 0 || accountRecord->type != AccountType::cash) throw EntryError::unavailable();
        if (hasActiveOpeningCash(transactions, accountID)) throw EntryError::unavailable();
    } else {
        if (kind != TransactionKind::expense && kind != TransactionKind::income) throw EntryError::category();
        const LedgerCategory* categoryRecord = category(categoryID);
        if (categoryRecord == nullptr) throw EntryError::category();
        const CategoryGroup wanted =
            kind == TransactionKind::income ? CategoryGroup::income : CategoryGroup::expense;
        if (categoryRecord->group != wanted) throw EntryError::category();
        // Spending may go either way (a refund is money back); income is money in.
        if (kind == TransactionKind::income && amount <= 0) throw EntryError::category();
    }

    const TransactionEntrySource source =
        openingBalance ? TransactionEntrySource::openingBalance : TransactionEntrySource::manual;
    LedgerTransaction entry = MoneyEntries::newEntry(*accountRecord, date, amount, std::move(text), source);
    entry.note = std::string(note);
    if (openingBalance) {
        entry.kind = TransactionKind::transfer;
        entry.evidence = std::string(MoneyEntries::kOpeningCashEvidence);
    } else {
        entry.kind = kind;
        entry.categoryID = categoryID;
        entry.evidence = std::string(MoneyEntries::kManualEvidence);
    }

    const UUID entryID = entry.id;
    transactions.put(std::move(entry));

    LedgerDelta delta;
    delta.change(RecordKind::transaction, entryID);
    delta.merge(record(MoneyEntries::undoStep(
        openingBalance ? MoneyEntries::kAddOpeningCashLabel : MoneyEntries::kAddManualLabel, {}, {entryID}, now)));
    return delta;
}

}  // namespace mossbridge
