/*
 * Shows every account of the ledger as a row that edits itself, with one line below it for each
 * card known on that account. Data flows down: a ledger change reaches the section's refresh,
 * which decides which rows are out of date, and each of those refills its widgets and card lines
 * from the ledger. Edits flow up: a widget's signal becomes a LedgerEdit handed to the runtime,
 * whose body changes the ledger it is given and not the row's own copy. The widgets are connected
 * to signals that only the user's action sends, so refilling them from the ledger starts no write.
 * Rows and card lines are kept by key, the account's id or the card's text, so a row lives on
 * through refreshes with its open details and typed text.
 */
#include "Settings/AccountsSection.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "Appearance/DisclosureButton.h"
#include "Appearance/LiteralText.h"
#include "Appearance/ElidedLabel.h"
#include "Appearance/LiveInk.h"
#include "Appearance/StyledViews.h"
#include "Appearance/Theme.h"
#include "Controls/FittingCombo.h"
#include "Shell/FocusHold.h"
#include "Controls/HouseholdControls.h"
#include "Controls/SavingButton.h"
#include "Ledger/Ledger.h"
#include "Runtime/LedgerChange.h"
#include "Runtime/LedgerRuntime.h"
#include "Values/ChangeScript.h"
#include "Values/TextUtil.h"

namespace mossbridge {

namespace {

// The length is passed along because a string_view need not end in a null character.
QString qs(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

// The accent colour is handed over as a function to call, not as a fixed colour; the other case
// uses a palette role, which follows the palette by itself.
QLabel* symbolLabel(std::string_view name, QWidget* parent, bool accent) {
    auto* label = new QLabel(Theme::symbolText(name), parent);
    label->setFont(Theme::symbolFont(17));
    if (accent) {
        setInk(label, [] { return Theme::accent(); });
    } else {
        label->setForegroundRole(QPalette::PlaceholderText);
    }
    return label;
}

// The assignments a card can be given: each person, shared, not decided.
std::vector<SpendingAssignment> assignmentChoices(const Ledger& ledger) {
    // The order here is the order in the picker: with two people, indexes 0 and 1 are those
    // people, 2 is shared and 3 is not decided. CardLine maps an index straight back to this list.
    std::vector<SpendingAssignment> choices;
    for (const Person& person : ledger.people) choices.push_back(SpendingAssignment::person(person.id));
    choices.push_back(SpendingAssignment::shared());
    choices.push_back(SpendingAssignment::unassigned());
    return choices;
}

}  // namespace

// Gathers the cards from two places: the account's transactions and its stored assignments, so a
// card that was given an assignment stays listed even with no transaction left. Transactions
// carrying "B", "A", "B" and an assignment for "C" give A, B, C. It walks all the ledger's
// transactions on each call, which means once for each row that is shown again.
std::vector<std::string> AccountsSection::cardIdentifiers(const Ledger& ledger, const Account& account) {
    std::vector<std::string> cards;
    for (const LedgerTransaction& transaction : ledger.transactions) {
        if (transaction.accountID == account.id && transaction.cardIdentifier) cards.push_back(*transaction.cardIdentifier);
    }
    for (const auto& entry : account.cardAssignments) cards.push_back(entry.first);
    // Sorting comes first because std::unique drops only equal neighbours; the result has each
    // card once, as the card lines' keys need, in an order that does not depend on the
    // transactions' order.
    std::sort(cards.begin(), cards.end());
    cards.erase(std::unique(cards.begin(), cards.end()), cards.end());
    return cards;
}

// An account whose profile id matches none of the ledger's profiles reads the same as one without
// a profile.
QString AccountsSection::layoutLine(const Ledger& ledger, const Account& account) {
    if (account.profileID) {
        for (const ImportProfile& profile : ledger.allProfiles()) {
            if (profile.id == *account.profileID) return "Layout: " + qs(profile.name);
        }
    }
    return QStringLiteral("Layout: not set yet");
}

// Keeps the digits 0 to 9 and ignores everything else, then accepts exactly four: "12-34" gives
// "1234", while "123", "12345" and an empty field give nothing. Digits of other scripts are
// skipped, so the cast to char loses nothing.
std::optional<std::string> AccountsSection::lastFour(const QString& typed) {
    std::string digits;
    for (QChar c : typed) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) digits.push_back(char(c.unicode()));
    }
    if (digits.size() == 4) return digits;
    return std::nullopt;
}

// Builds the fixed parts once: the hint for an empty list, the column heads and the empty row
// list. The rows come from the showAccounts call at the end, which needs both noAccounts_ and
// rows_ to exist already.
AccountsSection::AccountsSection(LedgerRuntime& runtime, QWidget* parent)
    : QGroupBox(literalText(QStringLiteral("Accounts & cards")), parent), runtime_(runtime) {
    setObjectName("accountsSection");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);
    noAccounts_ = new Caption("Accounts are created when you import their first file.", this);
    noAccounts_->setObjectName("noAccounts");
    column->addWidget(noAccounts_);
    auto* heads = new QHBoxLayout();
    const QFont headFont = Theme::withWeight(Theme::captionFont(), QFont::DemiBold);
    auto* accountHead = new QLabel("Account or card", this);
    auto* usedByHead = new QLabel("Used by", this);
    for (QLabel* head : {accountHead, usedByHead}) {
        head->setFont(headFont);
        head->setForegroundRole(QPalette::PlaceholderText);
    }
    // The rows' users menu has a fixed width too, so this head keeps a fixed column while the
    // account head takes the rest.
    usedByHead->setFixedWidth(230);
    heads->addWidget(accountHead, 1);
    heads->addWidget(usedByHead);
    column->addLayout(heads);
    column->addWidget(new Caption("Every account and card is part of the household. Choose who uses each one; pick "
                                  "several people for a shared card, or no one for a plain household card.",
                                  this));
    auto* list = new QWidget(this);
    list->setObjectName("accountRows");
    rowColumn_ = new QVBoxLayout(list);
    rowColumn_->setContentsMargins(0, 0, 0, 0);
    rowColumn_->setSpacing(10);
    rows_ = std::make_unique<KeyedRows<AccountRow>>(rowColumn_);
    // Room the list keeps for a turn after a row went lies under the rows, not in them: the rows above stay put.
    rowColumn_->addStretch(1);
    column->addWidget(list);
    // No change given means that nothing can be assumed to be up to date, so each row is shown.
    showAccounts(nullptr);
}

void AccountsSection::refresh(const LedgerChange& change) {
    // Rows show people (users, card pickers), transactions (card lines) and layouts besides their account.
    if (!change.touchesAny({RecordKind::account, RecordKind::person, RecordKind::transaction, RecordKind::profile})) {
        return;
    }
    showAccounts(&change);
}

// Brings the rows in line with the ledger's accounts, in the ledger's order. With a null change,
// or one that touches people, transactions or profiles, each row is refilled; with a change to
// accounts alone, only the rows of the touched accounts are.
void AccountsSection::showAccounts(const LedgerChange* change) {
    const Ledger& ledger = runtime_.ledger();
    noAccounts_->setVisible(ledger.accounts.empty());
    const bool everyRow = !change || change->touchesAny({RecordKind::person, RecordKind::transaction, RecordKind::profile});
    QStringList ids;
    for (const Account& account : ledger.accounts) ids << qs(account.id.text());
    // Both lambdas below share this index. It stays right only if sync goes through the ids in
    // order, calls the second lambda once for each of them, and makes a new row before that row's
    // own second call; the first lambda therefore reads the index without moving it on.
    std::size_t index = 0;
    rows_->sync(
        ids,
        [&](const QString&) { return new AccountRow(runtime_, ledger.accounts[index], this); },
        [&](const QString&, AccountRow* row) {
            const Account& account = ledger.accounts[index++];
            // The index above must move on even for a row that is skipped here. A row made in this
            // same pass has already shown its account from its constructor.
            if (everyRow || change->touches(RecordKind::account, account.id)) row->showAccount(account, ledger);
        });
}

// Uses the same text form of the id that showAccounts gives as the key; a different form would
// find no row.
AccountRow* AccountsSection::row(const UUID& accountID) const { return rows_->row(qs(accountID.text())); }

// --- A row ---------------------------------------------------------------------------------------------------

AccountRow::AccountRow(LedgerRuntime& runtime, Account account, QWidget* parent)
    : QWidget(parent), runtime_(runtime), account_(std::move(account)) {
    // The widgets are made first and filled last: the closing showAccount call reads nearly all of
    // them, including cards_, so a widget it uses has to be created before that call.
    setObjectName("accountRow");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    auto* main = new QHBoxLayout();
    main->setSpacing(10);
    typeSymbol_ = new QLabel(this);
    typeSymbol_->setObjectName("typeSymbol");
    typeSymbol_->setFont(Theme::symbolFont(17));
    setInk(typeSymbol_, [] { return Theme::accent(); });
    main->addWidget(typeSymbol_);
    name_ = new QLineEdit(qs(account_.name), this);
    name_->setObjectName("accountName");
    name_->setPlaceholderText("Name");
    name_->setMaximumWidth(260);
    // Return in this field saves the name and the last 4 together, just as Return in the last 4
    // field and the save button do.
    connect(name_, &QLineEdit::returnPressed, this, &AccountRow::saveName);
    main->addWidget(name_, 1);
    main->addStretch(0);

    users_ = new CardUsersMenu(runtime_, account_, this);
    users_->setObjectName("usersMenu");
    users_->setFixedWidth(210);
    // The menu hands over an edited copy of the account; setUsers works out what was changed in it
    // and does not store the copy.
    connect(users_, &CardUsersMenu::accountEdited, this, &AccountRow::setUsers);
    main->addWidget(users_);

    auto* type = new FittingCombo(this);
    type->fitToItems(130);
    type_ = type;
    type_->setObjectName("accountType");
    type_->setAccessibleName("Type");
    // Each item carries its enum value as an int, so the type is read back from the item's data
    // and not from its position; showAccount finds the item by the same int.
    for (const auto& [value, stored] : EnumTraits<AccountType>::kCases) type_->addItem(qs(label(value)), int(value));
    // QComboBox sends activated only for a choice by the user, so showAccount can call
    // setCurrentIndex without causing a save.
    connect(type_, &QComboBox::activated, this,
            [this](int index) { setType(AccountType(type_->itemData(index).toInt())); });
    main->addWidget(type_);
    column->addLayout(main);

    // Details, collapsed at first; the row keeps them open or closed for as long as it lives.
    disclosure_ = new DisclosureButton(QStringLiteral("Account details"), this);
    disclosure_->setObjectName("accountDetails");
    disclosure_->setFont(Theme::captionFont());
    details_ = new QWidget(this);
    details_->setObjectName("detailsPanel");
    // Hidden before the connection is made, to match the disclosure button, which starts closed;
    // from then on the button's toggled signal alone drives it.
    details_->setVisible(false);
    connect(disclosure_, &QToolButton::toggled, details_, &QWidget::setVisible);
    auto* detailColumn = new QVBoxLayout(details_);
    detailColumn->setContentsMargins(28, 8, 0, 0);
    detailColumn->setSpacing(10);
    auto* lastRow = new QHBoxLayout();
    last4_ = new QLineEdit(account_.last4 ? qs(*account_.last4) : QString(), details_);
    last4_->setObjectName("lastFour");
    last4_->setPlaceholderText("Last 4");
    last4_->setFixedWidth(80);
    connect(last4_, &QLineEdit::returnPressed, this, &AccountRow::saveName);
    auto* saveButton = new QPushButton(literalText(QStringLiteral("Save Name & Last 4")), details_);
    saveButton->setObjectName("saveName");
    connect(saveButton, &QPushButton::clicked, this, &AccountRow::saveName);
    delete_ = new SavingButton("Delete Account", details_);
    delete_->setObjectName("deleteAccount");
    connect(delete_, &QPushButton::clicked, this, &AccountRow::deleteAccount);
    lastRow->addWidget(last4_);
    lastRow->addWidget(saveButton);
    lastRow->addStretch(1);
    lastRow->addWidget(delete_);
    detailColumn->addLayout(lastRow);
    layoutLine_ = new Caption(QString(), details_);
    layoutLine_->setObjectName("layoutLine");
    detailColumn->addWidget(layoutLine_);
    auto* marks = new QHBoxLayout();
    // Each check box is tied to the Account field it sets by a pointer to member, so one handler
    // and one refresh loop serve all the marks. A further bool mark needs only another entry here.
    const std::pair<const char*, bool Account::*> kMarks[] = {
        {"Amounts reversed", &Account::flipSigns}, {"Archived", &Account::isArchived}, {"Rarely used", &Account::rarelyUsed}};
    for (const auto& [text, field] : kMarks) {
        auto* box = new QCheckBox(text, details_);
        box->setObjectName(QString("mark:") + text);
        // A plain copy, because before C++20 a lambda cannot capture a structured binding.
        bool Account::*member = field;
        // The clicked signal comes from the user's click; setChecked in showAccount sends toggled
        // but not clicked, so a refresh writes nothing.
        connect(box, &QCheckBox::clicked, this, [this, member](bool on) { setMark(member, on); });
        marks->addWidget(box);
        marks_.emplace_back(box, member);
    }
    marks->addStretch(1);
    detailColumn->addLayout(marks);
    auto* disclosureRow = new QHBoxLayout();
    disclosureRow->setContentsMargins(28, 0, 0, 0);
    disclosureRow->addWidget(disclosure_);
    disclosureRow->addStretch(1);
    column->addLayout(disclosureRow);
    column->addWidget(details_);

    auto* defaultLine = new QHBoxLayout();
    defaultLine->setContentsMargins(28, 0, 0, 0);
    defaultLine->addWidget(
        new Caption("New imports use this default. Past assignments and individual corrections are preserved.", this), 1);
    applyAll_ = new SavingButton("Apply to Past Transactions", this);
    applyAll_->setObjectName("applyAccountDefault");
    applyAll_->setFont(Theme::captionFont());
    connect(applyAll_, &QPushButton::clicked, this, &AccountRow::applyAccountDefault);
    defaultLine->addWidget(applyAll_);
    column->addLayout(defaultLine);

    cardColumn_ = new QVBoxLayout();
    cardColumn_->setContentsMargins(0, 0, 0, 0);
    cardColumn_->setSpacing(6);
    // The card lines go into a layout of their own, so adding or removing one does not disturb the
    // rest of the row. It must exist before the showAccount call below syncs it.
    cards_ = std::make_unique<KeyedRows<CardLine>>(cardColumn_);
    column->addLayout(cardColumn_);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    column->addWidget(line);
    // The constructor filled in only the name and last 4; this call sets the symbol, type, marks,
    // layout line, users and cards.
    showAccount(account_, runtime_.ledger());
}

// Takes the given account as the row's own copy and makes the widgets match it. Most of them are
// set only when they differ, so showing the same account again leaves them alone. It may run at
// any time, also while the user is typing, and it must not start a write.
void AccountRow::showAccount(const Account& account, const Ledger& ledger) {
    account_ = account;
    setProperty("accountID", qs(account_.id.text()));
    const QString symbolName = qs(symbol(account_.type));
    // The symbol's name is kept as a property on the label because the label's text is the
    // converted symbol text, not the name.
    if (typeSymbol_->property("symbolName").toString() != symbolName) {
        typeSymbol_->setText(Theme::symbolText(symbol(account_.type)));
        typeSymbol_->setProperty("symbolName", symbolName);
    }
    // A field the user has not typed into follows the account; typed text stays until they save or leave.
    const QString storedName = qs(account_.name);
    // QLineEdit marks itself modified when the user types and clears that mark on setText, so text
    // put in here still counts as untouched at the next refresh.
    if (!name_->isModified() && name_->text() != storedName) name_->setText(storedName);
    const QString storedLast4 = account_.last4 ? qs(*account_.last4) : QString();
    if (!last4_->isModified() && last4_->text() != storedLast4) last4_->setText(storedLast4);
    const int typeIndex = type_->findData(int(account_.type));
    if (type_->currentIndex() != typeIndex) type_->setCurrentIndex(typeIndex);
    for (const auto& [box, field] : marks_) {
        if (box->isChecked() != account_.*field) box->setChecked(account_.*field);
    }
    const QString layout = AccountsSection::layoutLine(ledger, account_);
    if (layoutLine_->text() != layout) layoutLine_->setText(layout);
    // The menu gets the same account as account_, which setUsers later takes as the state before
    // the user's edit. Updating one without the other would make it compute the wrong additions
    // and removals.
    users_->setAccount(account_);

    const std::vector<std::string> cards = AccountsSection::cardIdentifiers(ledger, account_);
    QStringList ids;
    for (const std::string& card : cards) ids << qs(card);
    // A new line is made with only its card's text; the second lambda fills its picker, for new
    // and kept lines alike. The row is both the line's parent and the object it calls back, so it
    // outlives the line.
    cards_->sync(
        ids, [this](const QString& id) { return new CardLine(*this, id.toStdString(), this); },
        [&](const QString&, CardLine* line) { line->showCard(ledger, account_); });
}

// --- A card line ---------------------------------------------------------------------------------------------

CardLine::CardLine(AccountRow& row, std::string card, QWidget* parent)
    : QWidget(parent), row_(row), card_(std::move(card)) {
    setObjectName("cardLine");
    setProperty("card", qs(card_));
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(28, 0, 0, 0);
    line->setSpacing(12);
    line->addWidget(symbolLabel("arrow.turn.down.right", this, false));
    line->addWidget(symbolLabel("creditcard", this, false));
    // The card's text as the bank wrote it, cut at its end when it is longer than its room.
    auto* cardText = new ElidedLabel(qs(card_), 1, this);
    cardText->setObjectName("cardText");
    cardText->setFont(Theme::calloutFont());
    line->addWidget(cardText, 1);
    picker_ = new FittingCombo(this);
    picker_->setObjectName("cardAssignment");
    picker_->setAccessibleName("Assign spending to");
    picker_->setFixedWidth(210);
    // Only a user's choice arrives here, so clearing and refilling the picker in showCard assigns
    // nothing. The range check matters because the index is used directly in choices_.
    connect(picker_, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && std::size_t(index) < choices_.size()) row_.setCardAssignment(card_, choices_[std::size_t(index)]);
    });
    line->addWidget(picker_);
    apply_ = new SavingButton("Apply to Past", this);
    apply_->setObjectName("applyCardDefault");
    apply_->setFont(Theme::captionFont());
    connect(apply_, &QPushButton::clicked, this, [this] { row_.applyCardDefault(card_); });
    line->addWidget(apply_);
}

// Fills the picker with the current people and selects the assignment the ledger gives this card
// by default.
void CardLine::showCard(const Ledger& ledger, const Account& account) {
    std::vector<SpendingAssignment> choices = assignmentChoices(ledger);
    QStringList names;
    for (const SpendingAssignment& choice : choices) names << qs(ledger.assignmentName(choice));
    // The items are rebuilt only when a name, or the order or number of names, has changed, so an
    // unrelated ledger change leaves the picker's list as it is.
    if (names != choiceNames_) {
        picker_->clear();
        picker_->addItems(names);
        choiceNames_ = names;
    }
    // Replaced even when the names are unchanged: a person may be exchanged for another of the
    // same name, and the picker's index must then lead to the new id.
    choices_ = std::move(choices);
    const SpendingAssignment shown = ledger.defaultAssignment(account.id, card_);
    // Stays at -1, which shows no selection, when the ledger's answer is not among the choices.
    int current = -1;
    for (std::size_t index = 0; index < choices_.size(); ++index) {
        if (choices_[index] == shown) current = int(index);
    }
    if (picker_->currentIndex() != current) picker_->setCurrentIndex(current);
}

// Builds a key that is the same each time the same thing is changed, for example
// "type|account:<id>" or "card assignment|account:<id>|card:<card>". The account and card are part
// of it so that edits of two accounts, or of two cards on one account, stay apart.
QString AccountsSection::changeKey(const QString& change, const UUID& accountID, const std::string* card) {
    QString key = change + "|account:" + qs(accountID.text());
    if (card) key += "|card:" + qs(*card);
    return key;
}

// The common path for edits of one account's fields. The body looks the account up by id in the
// ledger it is given, applies the change to a copy and puts that back, so fields that this edit
// does not name keep what the ledger holds, even if account_ is behind. With an awayControl the
// write is made away from the window and that control is disabled until the answer.
void AccountRow::saveAccount(const QString& what, const QString& key, std::function<void(Account&)> change,
                             QWidget* awayControl) {
    LedgerEdit edit(what, key, [id = account_.id, what, change = std::move(change)](Ledger& ledger) {
        const Account* stored = ledger.account(id);
        // Writing the row's account back would bring a deleted account back.
        if (!stored)
            throw std::runtime_error(("Mossbridge couldn't save " + what + ". ").toStdString() +
                                     AccountsSection::kGoneError);
        Account edited = *stored;
        change(edited);
        return ledger.upsertAccount(std::move(edited));
    });
    // The change is named by what it changes, so saving it again takes a failure of it from the message bar, also
    // when it re-files more transactions than the runtime would name one by one.
    // A change of who uses the account or a card fixes what each of its past transactions was filed under, so it
    // is written away from the window; its control is unavailable until the outcome, and keeps the focus beside
    // itself meanwhile.
    QPointer<QWidget> control = awayControl;
    if (control) {
        edit.away = true;
        FocusHold::setEnabled(control, false);
    }
    // The row itself is the context here because the answer uses it: a refused or failed edit puts
    // the stored values back into the widgets, which still show what the user picked.
    runtime_.edit(std::move(edit), this, [this, control](bool saved) {
        if (control) FocusHold::setEnabled(control, true);
        if (!saved) showStored();
    });
}

// Returns without touching the widgets when the account is no longer in the ledger, since there
// are no stored values to show.
void AccountRow::showStored() {
    const Ledger& ledger = runtime_.ledger();
    const Account* stored = ledger.account(account_.id);
    if (!stored) return;
    showAccount(*stored, ledger);
}

void AccountRow::saveName() {
    // Both fields are read now, on the window's thread, and the body gets copies, so it never
    // touches a widget.
    std::string name = TextUtil::trimSpaces(name_->text().toStdString());
    std::optional<std::string> last4 = AccountsSection::lastFour(last4_->text());
    saveAccount("the account name and last 4", AccountsSection::changeKey("name and last 4", account_.id),
                [name, last4](Account& edited) {
                    // An empty name, or one of spaces alone, leaves the stored name as it is. The
                    // last 4 has no such exception: an entry that does not hold exactly four
                    // digits clears it.
                    if (!name.empty()) edited.name = name;
                    edited.last4 = last4;
                });
}

void AccountRow::setType(AccountType type) {
    saveAccount("the account type", AccountsSection::changeKey("type", account_.id),
                [type](Account& edited) { edited.type = type; });
}

void AccountRow::setMark(bool Account::*field, bool on) {
    QString text;
    // Finds the mark's label by its field, so that the message and the key use the words on the
    // check box; "Archived" gives a key that starts with "mark Archived|account:".
    for (const auto& [box, member] : marks_) {
        if (member == field) text = box->text();
    }
    saveAccount(AccountsSection::markWhat(text), AccountsSection::changeKey("mark " + text, account_.id),
                [field, on](Account& edited) { edited.*field = on; });
}

void AccountRow::setUsers(const Account& edited) {
    // The menu's edit of the row's account, made again to the account as the writes before it leave it: the members
    // turned on or off, or the account made a household card or undecided.
    const std::vector<UUID>& before = account_.userIDs();
    const std::vector<UUID>& after = edited.userIDs();
    const auto holds = [](const std::vector<UUID>& ids, const UUID& id) {
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    };
    // The two lists hold the difference between the menu's before and after, each id once: from A,
    // B to B, C, added is C and removed is A.
    std::vector<UUID> added;
    std::vector<UUID> removed;
    for (const UUID& id : after) {
        if (!holds(before, id) && !holds(added, id)) added.push_back(id);
    }
    for (const UUID& id : before) {
        if (!holds(after, id) && !holds(removed, id)) removed.push_back(id);
    }
    // An empty result can mean one person switched off or a choice for the whole account. From A
    // alone to nobody, removed has one entry and added none, so it is treated as switching A off,
    // unless the account was marked undecided. From A and B to nobody, removed has two, and from
    // nobody to nobody it has none; both count as a choice for the whole account. While anyone is
    // left, this is false.
    const bool wholeAccount = after.empty() && (edited.isUnassigned || removed.size() != 1 || !added.empty());
    saveAccount(
        "the account's users", AccountsSection::changeKey("users", account_.id),
        [wholeAccount, undecided = edited.isUnassigned, added, removed](Account& stored) {
            if (wholeAccount) {
                stored = undecided ? CardUsers::asUndecided(std::move(stored))
                                   : CardUsers::asHouseholdCard(std::move(stored));
                return;
            }
            // Only the people the user switched are touched, so a user whom an earlier write added
            // to the stored account is not dropped because the menu did not show them yet.
            for (const UUID& id : removed) stored = CardUsers::withUser(std::move(stored), id, false);
            for (const UUID& id : added) stored = CardUsers::withUser(std::move(stored), id, true);
        },
        users_);
}

void AccountRow::deleteAccount() {
    // A second click while the first deletion is still being written does nothing.
    if (delete_->isSaving()) return;
    // Away from the window, as every edit of Settings that may touch many records; the button says it is saving
    // until the outcome. The row leaves the list once the account is gone; a refusal or failure is the runtime's
    // error text, shown also when the row is gone by then.
    LedgerEdit edit("the account deletion", AccountsSection::changeKey("deletion", account_.id),
                    [id = account_.id](Ledger& ledger) {
                        std::optional<LedgerDelta> delta = ledger.deleteAccount(id);
                        // The ledger answers with no delta when it refuses the deletion; throwing
                        // turns that into a failed edit with this sentence.
                        if (!delta) throw std::runtime_error(AccountsSection::kHasTransactionsError);
                        return *delta;
                    });
    edit.away = true;
    delete_->setSaving(true);
    // The row, and the button with it, is gone after a successful deletion. The answer therefore
    // captures only this guarded pointer and not the row.
    QPointer<SavingButton> button = delete_;
    runtime_.edit(std::move(edit), &runtime_, [button](bool) {
        if (button) button->setSaving(false);
    });
}

void AccountRow::applyAccountDefault() { applyDefault(std::nullopt, applyAll_); }

// Files past transactions under the current default, of one card when a card is given and of the
// whole account otherwise. The button may be null when the card's line cannot be found; the edit
// is then made without showing progress.
void AccountRow::applyDefault(const std::optional<std::string>& card, SavingButton* button) {
    if (button && button->isSaving()) return;
    // Written by the body on the write's own thread, read in `done` on the window's once the write is answered.
    auto recorded = std::make_shared<bool>(false);
    LedgerEdit edit("the past assignments",
                    AccountsSection::changeKey("past assignments", account_.id, card ? &*card : nullptr),
                    [id = account_.id, card, now = runtime_.now(), recorded](Ledger& ledger) {
                        // The ledger's list of changes grows only if something was recorded, which
                        // tells a run that changed assignments from one that found nothing to do:
                        // 7 entries before and 8 after sets the flag, 7 and 7 leaves it false.
                        const std::size_t stepsBefore = ledger.changes.size();
                        LedgerDelta delta = ledger.applySpendingDefault(id, card, now);
                        // Made again over another ledger, it leaves what its first run told `done`.
                        if (!replayingChange()) *recorded = ledger.changes.size() > stepsBefore;
                        return delta;
                    });
    edit.plural = true;
    // It re-files every past transaction of the account (or card): away from the window.
    edit.away = true;
    if (button) button->setSaving(true);
    // The outcome is the runtime's: the account's status is shown when the write lands, also after the row or the
    // screen went away (the context is the runtime). A card's "Apply to Past" shows no status; a failure of either
    // is the runtime's error text.
    LedgerRuntime* runtime = &runtime_;
    QPointer<SavingButton> saving = button;
    const bool wholeAccount = !card;
    // The runtime is captured as a plain pointer while the button is guarded, because only the
    // button can disappear before the answer.
    runtime_.edit(std::move(edit), runtime, [runtime, recorded, saving, wholeAccount](bool saved) {
        if (saving) saving->setSaving(false);
        if (saved && wholeAccount) {
            runtime->setStatusMessage(*recorded ? AccountsSection::kAppliedStatus
                                                : AccountsSection::kNothingToApplyStatus);
        }
    });
}

void AccountRow::setCardAssignment(const std::string& card, const SpendingAssignment& assignment) {
    // The line's picker is passed as the control to disable until the write is answered. If no
    // line is found, null is passed and nothing is disabled.
    CardLine* line = cardLine(card);
    saveAccount(
        "the card's assignment", AccountsSection::changeKey("card assignment", account_.id, &card),
        [card, assignment](Account& edited) { edited.cardAssignments[card] = assignment; },
        line ? line->picker() : nullptr);
}

void AccountRow::applyCardDefault(const std::string& card) {
    CardLine* line = cardLine(card);
    applyDefault(card, line ? line->applyButton() : nullptr);
}

// Looks up by the card's text, the key used in showAccount; callers allow for a null result.
CardLine* AccountRow::cardLine(const std::string& card) const { return cards_->row(qs(card)); }

// The escapes are the curly quotation marks, giving a phrase such as the “Archived” mark that fits
// into the middle of the failure sentence in saveAccount.
QString AccountsSection::markWhat(const QString& markText) { return "the \u201C" + markText + "\u201D mark"; }

}  // namespace mossbridge
