// Cash moved between a cash wallet and a bank account, and the balance of an account.
//
// A cash move always creates the wallet's side. The bank's side is created too, unless the caller names the
// withdrawal or deposit the bank's own file already brought in; that transaction is then linked in place (only its
// filing and pairing change) so that the money is never counted twice. The two sides name each other in
// `transferPairID` and are filed as transfers, neither income nor spending.
//
// Order of a move: check the wallet, the bank account, their currencies, the amount, then the named bank
// transaction; only then build the bank side, the wallet side (dated like the bank side), pair them, store the
// bank side and then the wallet side, and record the undo step.
//
// The amount is seen from the wallet: positive is cash taken out of the bank into the wallet, negative is cash
// paid from the wallet into the bank. The bank's side always carries the opposite amount.

#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Ledger/MoneyEntries.h"

namespace mossbridge {

namespace {

bool isUsableBankSide(const LedgerTransaction& candidate, const UUID& bankAccountID, const Account& wallet,
                      Cents amount) {
    return candidate.isActive() && candidate.status == TransactionStatus::posted &&
           candidate.accountID == bankAccountID && candidate.currency == wallet.currency &&
           candidate.amount == -amount && !candidate.transferPairID.has_value() &&
           !(candidate.splits && !candidate.splits->empty());
}

}  // namespace

LedgerDelta Ledger::moveCash(const UUID& walletID, const UUID& bankAccountID, LocalDate date, Cents amount,
                             const std::optional<UUID>& existingBankTransactionID, Date now) {
    const Account* wallet = account(walletID);
    if (wallet == nullptr || wallet->type != AccountType::cash || wallet->isArchived) throw EntryError::account();
    const Account* bank = account(bankAccountID);
    if (bank == nullptr || bank->type == AccountType::cash || bank->isArchived) throw EntryError::account();
    if (wallet->currency != bank->currency) throw EntryError::account();
    // Checked before the amount is negated below: the negation is only defined within these bounds.
    if (!MoneyEntries::isAcceptedAmount(amount)) throw EntryError::amount();

    std::optional<LedgerTransaction> linkedBefore;
    if (existingBankTransactionID) {
        const LedgerTransaction* existing = transactions.find(*existingBankTransactionID);
        if (existing == nullptr || !isUsableBankSide(*existing, bankAccountID, *wallet, amount)) {
            throw EntryError::transfer();
        }
        linkedBefore = *existing;
    }

    const bool intoWallet = amount > 0;

    LedgerTransaction bankSide = linkedBefore
        ? *linkedBefore
        : MoneyEntries::newEntry(*bank, date, -amount, intoWallet ? "Cash withdrawal" : "Cash deposit",
                                 TransactionEntrySource::manual);
    LedgerTransaction walletSide = MoneyEntries::newEntry(
        *wallet, bankSide.date, amount,
        (intoWallet ? "Cash from " : "Cash deposited into ") + bank->name, TransactionEntrySource::manual);

    bankSide.kind = TransactionKind::transfer;
    bankSide.categoryID.reset();
    bankSide.suggestion.reset();
    bankSide.method = MatchMethod::manual;
    bankSide.review = ReviewState::confirmed;
    bankSide.transferPairID = walletSide.id;
    bankSide.evidence = "Linked to cash wallet " + wallet->name + ".";

    walletSide.kind = TransactionKind::transfer;
    walletSide.transferPairID = bankSide.id;
    walletSide.evidence = "Linked to " + bank->name + "; not income or spending.";

    const UUID bankID = bankSide.id;
    const UUID walletSideID = walletSide.id;
    transactions.put(std::move(bankSide));
    transactions.put(std::move(walletSide));

    LedgerDelta delta;
    delta.change(RecordKind::transaction, bankID);
    delta.change(RecordKind::transaction, walletSideID);

    std::vector<LedgerTransaction> before;
    std::vector<UUID> created;
    if (linkedBefore) {
        before.push_back(std::move(*linkedBefore));
    } else {
        created.push_back(bankID);
    }
    created.push_back(walletSideID);
    delta.merge(record(MoneyEntries::undoStep(MoneyEntries::kMoveCashLabel, std::move(before), std::move(created), now)));
    return delta;
}

Cents Ledger::cashBalance(const UUID& accountID, const std::optional<LocalDate>& through) const {
    Cents balance = 0;
    for (const LedgerTransaction& transaction : transactions) {
        if (transaction.accountID != accountID || !transaction.isActive()) continue;
        if (transaction.status != TransactionStatus::posted) continue;
        if (through && transaction.date > *through) continue;
        // Imported amounts are not bounded the way hand-made ones are; a sum that no longer fits stops at the
        // nearest bound rather than wrapping round to a wrong balance of the other sign.
        if (std::optional<Cents> sum = Money::checkedAdd(balance, transaction.amount)) {
            balance = *sum;
        } else {
            balance = transaction.amount > 0 ? std::numeric_limits<Cents>::max() : std::numeric_limits<Cents>::min();
        }
    }
    return balance;
}

}  // namespace mossbridge
