#pragma once

// The household's accounts and cards: one row per account, in stored order, with its name and last four digits,
// type, users, marks, spending default and the spending of each card seen on it.
//
// What it keeps true:
//  1. Each write is one `upsertAccount`, `deleteAccount` or `applySpendingDefault`, queued through the runtime's
//     `edit` and run over the ledger as the writes before it left it: a row's change is made to the account
//     stored there (looked up by id), so a change queued before it stays. Pickers, menus and marks save at once;
//     name and last four digits only on Return or "Save Name & Last 4". After a failed write every picker, mark
//     and menu of the row shows what is stored again; typed text stays to be saved again.
//  2. A card's picker shows what the engine files that card's purchases under (`Ledger::defaultAssignment`, whose
//     look-up of a card ignores letter case), so the picker and the filing never disagree.
//  3. The status after "Apply to Past Transactions" says what happened: it promises an undo only when an undo step
//     was recorded, and says nothing when the save failed (the runtime shows that error). It is shown when the
//     write lands, also when the row or the Settings screen is gone by then. A card's "Apply to Past" shows no
//     status; its failure is the runtime's error text like any other.
//  4. Saves update the panel in place (`refresh`): a row per account id and a card line per card text. A row keeps
//     its typed name and last four digits, its open details and its focus; a field the user has not edited follows
//     the stored value, one they typed into keeps their text.
//  5. What touches many transactions is written away from the window: "Apply to Past" (account and card) and
//     "Delete Account", whose button is disabled and reads "Saving…" until the outcome (a second press queues
//     nothing), and a change of the account's users or of a card's assignment, which fixes the filing of the
//     account's past transactions, whose menu or picker is unavailable until the outcome. Each keeps the focus
//     beside itself meanwhile, so keys typed then change nothing (`FocusHold`).
//  6. Every change is named on the message bar by what it changes (`changeKey`: the account, or the account and
//     card), so that saving the same change again takes its failure away, however many records it touched.
//  7. Who uses the account is chosen in the shared users menu (`CardUsersMenu`).

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QGroupBox>
#include <QWidget>

#include "Controls/KeyedRows.h"
#include "Records/HouseholdModels.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QVBoxLayout;

namespace mossbridge {

class AccountRow;
class Caption;
class CardUsersMenu;
class CardLine;
class DisclosureButton;
class Ledger;
class LedgerChange;
class LedgerRuntime;
class SavingButton;

class AccountsSection : public QGroupBox {
    Q_OBJECT

public:
    static constexpr const char* kHasTransactionsError =
        "This account has transactions. Undo its imports first, or archive it.";
    static constexpr const char* kAppliedStatus =
        "Updated past assignments. Individual corrections were preserved; Undo reverses this change.";
    static constexpr const char* kNothingToApplyStatus =
        "Past transactions already follow this default, or carry an assignment of their own.";
    // The reason of a failed save whose account was deleted before the save's turn.
    static constexpr const char* kGoneError = "This account was deleted.";

    AccountsSection(LedgerRuntime& runtime, QWidget* parent = nullptr);
    // Brings the rows up to date with what the last save changed.
    void refresh(const LedgerChange& change);
    AccountRow* row(const UUID& accountID) const;

    // The card identifiers of an account: those its transactions carry and those with an entry, distinct by exact
    // text, in plain text order.
    static std::vector<std::string> cardIdentifiers(const Ledger& ledger, const Account& account);
    // "Layout: <name>" or "Layout: not set yet".
    static QString layoutLine(const Ledger& ledger, const Account& account);
    // What a failure names for a mark, as its box reads ("the “Rarely used” mark").
    static QString markWhat(const QString& markText);
    // The digits of `typed`, kept only when there are exactly four.
    static std::optional<std::string> lastFour(const QString& typed);
    // Which change of an account (or of one of its cards) an edit is, for the message bar: saving the same change
    // again takes its failure away, whatever the number of transactions it re-filed.
    static QString changeKey(const QString& change, const UUID& accountID, const std::string* card = nullptr);

private:
    void showAccounts(const LedgerChange* change);

    LedgerRuntime& runtime_;
    Caption* noAccounts_;
    QVBoxLayout* rowColumn_;
    std::unique_ptr<KeyedRows<AccountRow>> rows_;
};

class AccountRow : public QWidget {
    Q_OBJECT

public:
    AccountRow(LedgerRuntime& runtime, Account account, QWidget* parent = nullptr);
    const Account& account() const { return account_; }
    // Shows `account` as `ledger` now holds it; typed text stays (see the section's notes).
    void showAccount(const Account& account, const Ledger& ledger);
    QLineEdit* nameField() const { return name_; }
    QLineEdit* lastFourField() const { return last4_; }
    DisclosureButton* detailsToggle() const { return disclosure_; }
    CardUsersMenu* usersMenu() const { return users_; }
    QWidget* details() const { return details_; }
    QComboBox* typePicker() const { return type_; }
    SavingButton* applyButton() const { return applyAll_; }
    SavingButton* deleteButton() const { return delete_; }
    CardLine* cardLine(const std::string& card) const;

    void saveName();
    void setType(AccountType type);
    void setMark(bool Account::*field, bool on);
    // Saves the users `edited` has (the users menu's edit of this row's account) onto the stored account.
    void setUsers(const Account& edited);
    void deleteAccount();
    void applyAccountDefault();
    void setCardAssignment(const std::string& card, const SpendingAssignment& assignment);
    void applyCardDefault(const std::string& card);

private:
    // Queues `change` to the stored account under `what` (see the section's notes), named on the message bar by
    // `key` with the account; with `awayControl`, the write runs away from the window and that control is
    // unavailable until its outcome.
    void saveAccount(const QString& what, const QString& key, std::function<void(Account&)> change,
                     QWidget* awayControl = nullptr);
    // "Apply to Past Transactions" for the whole account, or "Apply to Past" for one card.
    void applyDefault(const std::optional<std::string>& card, SavingButton* button);
    // Shows the account as the runtime holds it, menus made again.
    void showStored();

    LedgerRuntime& runtime_;
    Account account_;
    QLabel* typeSymbol_;
    QLineEdit* name_;
    CardUsersMenu* users_;
    QComboBox* type_;
    DisclosureButton* disclosure_;
    QWidget* details_;
    QLineEdit* last4_;
    SavingButton* delete_;
    SavingButton* applyAll_;
    Caption* layoutLine_;
    std::vector<std::pair<QCheckBox*, bool Account::*>> marks_;
    QVBoxLayout* cardColumn_;
    std::unique_ptr<KeyedRows<CardLine>> cards_;
};

// One card of an account: its text, who its spending goes to, and "Apply to Past".
class CardLine : public QWidget {
    Q_OBJECT

public:
    CardLine(AccountRow& row, std::string card, QWidget* parent = nullptr);
    void showCard(const Ledger& ledger, const Account& account);
    QComboBox* picker() const { return picker_; }
    SavingButton* applyButton() const { return apply_; }

private:
    AccountRow& row_;
    std::string card_;
    QComboBox* picker_;
    SavingButton* apply_;
    std::vector<SpendingAssignment> choices_;
    QStringList choiceNames_;
};

}  // namespace mossbridge
