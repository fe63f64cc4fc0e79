#pragma once

// The household's accounts and cards: one row per account, in stored order, with its name and last four digits,
// type, users, marks, spending default and the spending of each card seen on it.
//
// What it keeps true:
//  1. Each write is one `upsertAccount`, `deleteAccount` or `applySpendingDefault` on a copy of the runtime's
//     ledger, saved through the runtime. Pickers, menus and marks save at once; name and last four digits only on
//     Return or "Save Name & Last 4".
//  2. A card's picker shows what the engine files that card's purchases under (`Ledger::defaultAssignment`, whose
//     look-up of a card ignores letter case), so the picker and the filing never disagree.
//  3. The status after "Apply to Past Transactions" says what happened: it promises an undo only when an undo step
//     was recorded, and says nothing when the save failed (the runtime shows that error).

#include <optional>
#include <string>
#include <vector>

#include <QGroupBox>
#include <QWidget>

#include "Records/HouseholdModels.h"

class QLineEdit;

namespace mossbridge {

class Ledger;
class LedgerRuntime;

class AccountsSection : public QGroupBox {
    Q_OBJECT

public:
    static constexpr const char* kHasTransactionsError =
        "This account has transactions. Undo its imports first, or archive it.";
    static constexpr const char* kAppliedStatus =
        "Updated past assignments. Individual corrections were preserved; Undo reverses this change.";
    static constexpr const char* kNothingToApplyStatus =
        "Past transactions already follow this default, or carry an assignment of their own.";

    AccountsSection(LedgerRuntime& runtime, QWidget* parent = nullptr);

    // The card identifiers of an account: those its transactions carry and those with an entry, distinct by exact
    // text, in plain text order.
    static std::vector<std::string> cardIdentifiers(const Ledger& ledger, const Account& account);
    // "Layout: <name>" or "Layout: not set yet".
    static QString layoutLine(const Ledger& ledger, const Account& account);
    // The digits of `typed`, kept only when there are exactly four.
    static std::optional<std::string> lastFour(const QString& typed);
};

class AccountRow : public QWidget {
    Q_OBJECT

public:
    AccountRow(LedgerRuntime& runtime, Account account, QWidget* parent = nullptr);
    const Account& account() const { return account_; }
    QLineEdit* nameField() const { return name_; }
    QLineEdit* lastFourField() const { return last4_; }

    void saveName();
    void setType(AccountType type);
    void setMark(bool Account::*field, bool on);
    void setUsers(const Account& edited);
    void deleteAccount();
    void applyAccountDefault();
    void setCardAssignment(const std::string& card, const SpendingAssignment& assignment);
    void applyCardDefault(const std::string& card);

private:
    void saveAccount(const Account& edited);

    LedgerRuntime& runtime_;
    Account account_;
    QLineEdit* name_;
    QLineEdit* last4_;
};

}  // namespace mossbridge
