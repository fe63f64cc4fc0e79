#include "Settings/AccountsSection.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "Appearance/StyledViews.h"
#include "Appearance/Theme.h"
#include "Ledger/Ledger.h"
#include "Runtime/LedgerRuntime.h"
#include "Values/TextUtil.h"

namespace mossbridge {

namespace {

QString qs(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

QLabel* symbolLabel(std::string_view name, QWidget* parent, bool accent) {
    auto* label = new QLabel(Theme::symbolText(name), parent);
    label->setFont(Theme::symbolFont(17));
    if (accent) {
        QPalette colours = label->palette();
        colours.setColor(QPalette::WindowText, Theme::accent());
        label->setPalette(colours);
    } else {
        label->setForegroundRole(QPalette::PlaceholderText);
    }
    return label;
}

// The assignments a card can be given: each person, shared, not decided.
std::vector<SpendingAssignment> assignmentChoices(const Ledger& ledger) {
    std::vector<SpendingAssignment> choices;
    for (const Person& person : ledger.people) choices.push_back(SpendingAssignment::person(person.id));
    choices.push_back(SpendingAssignment::shared());
    choices.push_back(SpendingAssignment::unassigned());
    return choices;
}

}  // namespace

std::vector<std::string> AccountsSection::cardIdentifiers(const Ledger& ledger, const Account& account) {
    std::vector<std::string> cards;
    for (const LedgerTransaction& transaction : ledger.transactions) {
        if (transaction.accountID == account.id && transaction.cardIdentifier) cards.push_back(*transaction.cardIdentifier);
    }
    for (const auto& entry : account.cardAssignments) cards.push_back(entry.first);
    std::sort(cards.begin(), cards.end());
    cards.erase(std::unique(cards.begin(), cards.end()), cards.end());
    return cards;
}

QString AccountsSection::layoutLine(const Ledger& ledger, const Account& account) {
    if (account.profileID) {
        for (const ImportProfile& profile : ledger.allProfiles()) {
            if (profile.id == *account.profileID) return "Layout: " + qs(profile.name);
        }
    }
    return QStringLiteral("Layout: not set yet");
}

std::optional<std::string> AccountsSection::lastFour(const QString& typed) {
    std::string digits;
    for (QChar c : typed) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) digits.push_back(char(c.unicode()));
    }
    if (digits.size() == 4) return digits;
    return std::nullopt;
}

AccountsSection::AccountsSection(LedgerRuntime& runtime, QWidget* parent) : QGroupBox("Accounts && cards", parent) {
    setObjectName("accountsSection");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);
    const Ledger& ledger = runtime.ledger();
    if (ledger.accounts.empty()) {
        auto* none = new Caption("Accounts are created when you import their first file.", this);
        none->setObjectName("noAccounts");
        column->addWidget(none);
    }
    auto* heads = new QHBoxLayout();
    QFont headFont = Theme::interfaceFont(11, QFont::DemiBold);
    auto* accountHead = new QLabel("Account or card", this);
    auto* usedByHead = new QLabel("Used by", this);
    for (QLabel* head : {accountHead, usedByHead}) {
        head->setFont(headFont);
        head->setForegroundRole(QPalette::PlaceholderText);
    }
    usedByHead->setFixedWidth(230);
    heads->addWidget(accountHead, 1);
    heads->addWidget(usedByHead);
    column->addLayout(heads);
    column->addWidget(new Caption("Every account and card is part of the household. Choose who uses each one; pick "
                                  "several people for a shared card, or no one for a plain household card.",
                                  this));
    for (const Account& account : ledger.accounts) {
        column->addWidget(new AccountRow(runtime, account, this));
        auto* line = new QFrame(this);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
        column->addWidget(line);
    }
}

// --- A row ---------------------------------------------------------------------------------------------------

AccountRow::AccountRow(LedgerRuntime& runtime, Account account, QWidget* parent)
    : QWidget(parent), runtime_(runtime), account_(std::move(account)) {
    setObjectName("accountRow");
    setProperty("accountID", qs(account_.id.text()));
    const Ledger& ledger = runtime_.ledger();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    auto* main = new QHBoxLayout();
    main->setSpacing(10);
    auto* typeSymbol = symbolLabel(symbol(account_.type), this, true);
    typeSymbol->setObjectName("typeSymbol");
    typeSymbol->setProperty("symbolName", qs(symbol(account_.type)));
    main->addWidget(typeSymbol);
    name_ = new QLineEdit(qs(account_.name), this);
    name_->setObjectName("accountName");
    name_->setPlaceholderText("Name");
    name_->setMaximumWidth(260);
    connect(name_, &QLineEdit::returnPressed, this, &AccountRow::saveName);
    main->addWidget(name_, 1);
    main->addStretch(0);

    auto* users = new QToolButton(this);
    users->setObjectName("usersMenu");
    users->setText(qs(ledger.usersLabel(account_)));
    users->setPopupMode(QToolButton::InstantPopup);
    users->setFixedWidth(210);
    auto* menu = new QMenu(users);
    for (const Person& person : ledger.people) {
        QAction* action = menu->addAction(qs(person.name));
        action->setCheckable(true);
        const auto& chosen = account_.userIDs();
        action->setChecked(std::find(chosen.begin(), chosen.end(), person.id) != chosen.end());
        const UUID id = person.id;
        connect(action, &QAction::triggered, this, [this, id] {
            Account edited = account_;
            std::vector<UUID> ids = edited.userIDs();
            if (auto found = std::find(ids.begin(), ids.end(), id); found != ids.end()) {
                ids.erase(found);
            } else {
                ids.push_back(id);
            }
            edited.setUserIDs(std::move(ids));
            edited.isUnassigned = false;
            setUsers(edited);
        });
    }
    menu->addSeparator();
    connect(menu->addAction("Household card, no one in particular"), &QAction::triggered, this, [this] {
        Account edited = account_;
        edited.setDefaultAssignment(SpendingAssignment::shared());
        setUsers(edited);
    });
    connect(menu->addAction("Not decided yet (unassigned)"), &QAction::triggered, this, [this] {
        Account edited = account_;
        edited.setDefaultAssignment(SpendingAssignment::unassigned());
        setUsers(edited);
    });
    users->setMenu(menu);
    main->addWidget(users);

    auto* type = new QComboBox(this);
    type->setObjectName("accountType");
    type->setAccessibleName("Type");
    type->setFixedWidth(130);
    for (const auto& [value, stored] : EnumTraits<AccountType>::kCases) type->addItem(qs(label(value)), int(value));
    type->setCurrentIndex(type->findData(int(account_.type)));
    connect(type, &QComboBox::activated, this,
            [this, type](int index) { setType(AccountType(type->itemData(index).toInt())); });
    main->addWidget(type);
    column->addLayout(main);

    // Details, collapsed at first.
    auto* disclosure = new QToolButton(this);
    disclosure->setObjectName("accountDetails");
    disclosure->setText("Account details");
    disclosure->setCheckable(true);
    disclosure->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    disclosure->setArrowType(Qt::RightArrow);
    disclosure->setAutoRaise(true);
    disclosure->setFont(Theme::interfaceFont(11));
    auto* details = new QWidget(this);
    details->setObjectName("detailsPanel");
    details->setVisible(false);
    connect(disclosure, &QToolButton::toggled, details, [details, disclosure](bool open) {
        details->setVisible(open);
        disclosure->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    });
    auto* detailColumn = new QVBoxLayout(details);
    detailColumn->setContentsMargins(28, 8, 0, 0);
    detailColumn->setSpacing(10);
    auto* lastRow = new QHBoxLayout();
    last4_ = new QLineEdit(account_.last4 ? qs(*account_.last4) : QString(), details);
    last4_->setObjectName("lastFour");
    last4_->setPlaceholderText("Last 4");
    last4_->setFixedWidth(80);
    connect(last4_, &QLineEdit::returnPressed, this, &AccountRow::saveName);
    auto* saveButton = new QPushButton("Save Name && Last 4", details);
    saveButton->setObjectName("saveName");
    connect(saveButton, &QPushButton::clicked, this, &AccountRow::saveName);
    auto* deleteButton = new QPushButton("Delete Account", details);
    deleteButton->setObjectName("deleteAccount");
    connect(deleteButton, &QPushButton::clicked, this, &AccountRow::deleteAccount);
    lastRow->addWidget(last4_);
    lastRow->addWidget(saveButton);
    lastRow->addStretch(1);
    lastRow->addWidget(deleteButton);
    detailColumn->addLayout(lastRow);
    auto* layout = new Caption(AccountsSection::layoutLine(ledger, account_), details);
    layout->setObjectName("layoutLine");
    detailColumn->addWidget(layout);
    auto* marks = new QHBoxLayout();
    const std::pair<const char*, bool Account::*> kMarks[] = {
        {"Amounts reversed", &Account::flipSigns}, {"Archived", &Account::isArchived}, {"Rarely used", &Account::rarelyUsed}};
    for (const auto& [text, field] : kMarks) {
        auto* box = new QCheckBox(text, details);
        box->setObjectName(QString("mark:") + text);
        box->setChecked(account_.*field);
        bool Account::*member = field;
        connect(box, &QCheckBox::clicked, this, [this, member](bool on) { setMark(member, on); });
        marks->addWidget(box);
    }
    marks->addStretch(1);
    detailColumn->addLayout(marks);
    auto* disclosureRow = new QHBoxLayout();
    disclosureRow->setContentsMargins(28, 0, 0, 0);
    disclosureRow->addWidget(disclosure);
    disclosureRow->addStretch(1);
    column->addLayout(disclosureRow);
    column->addWidget(details);

    auto* defaultLine = new QHBoxLayout();
    defaultLine->setContentsMargins(28, 0, 0, 0);
    defaultLine->addWidget(
        new Caption("New imports use this default. Past assignments and individual corrections are preserved.", this), 1);
    auto* applyAll = new QPushButton("Apply to Past Transactions", this);
    applyAll->setObjectName("applyAccountDefault");
    applyAll->setFont(Theme::interfaceFont(11));
    connect(applyAll, &QPushButton::clicked, this, &AccountRow::applyAccountDefault);
    defaultLine->addWidget(applyAll);
    column->addLayout(defaultLine);

    const std::vector<SpendingAssignment> choices = assignmentChoices(ledger);
    for (const std::string& card : AccountsSection::cardIdentifiers(ledger, account_)) {
        auto* line = new QWidget(this);
        line->setObjectName("cardLine");
        line->setProperty("card", qs(card));
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(28, 0, 0, 0);
        row->setSpacing(12);
        row->addWidget(symbolLabel("arrow.turn.down.right", line, false));
        row->addWidget(symbolLabel("creditcard", line, false));
        auto* cardText = new QLabel(qs(card), line);
        cardText->setFont(Theme::interfaceFont(12));
        row->addWidget(cardText);
        row->addStretch(1);
        auto* picker = new QComboBox(line);
        picker->setObjectName("cardAssignment");
        picker->setAccessibleName("Assign spending to");
        picker->setFixedWidth(210);
        const SpendingAssignment shown = ledger.defaultAssignment(account_.id, card);
        for (std::size_t index = 0; index < choices.size(); ++index) {
            picker->addItem(qs(ledger.assignmentName(choices[index])));
            if (choices[index] == shown) picker->setCurrentIndex(int(index));
        }
        connect(picker, &QComboBox::activated, this,
                [this, card, choices](int index) { setCardAssignment(card, choices[std::size_t(index)]); });
        row->addWidget(picker);
        auto* apply = new QPushButton("Apply to Past", line);
        apply->setObjectName("applyCardDefault");
        apply->setFont(Theme::interfaceFont(11));
        connect(apply, &QPushButton::clicked, this, [this, card] { applyCardDefault(card); });
        row->addWidget(apply);
        column->addWidget(line);
    }
}

void AccountRow::saveAccount(const Account& edited) {
    Ledger copy = runtime_.ledger();
    LedgerDelta delta = copy.upsertAccount(edited);
    runtime_.save(delta, copy);
}

void AccountRow::saveName() {
    Account edited = account_;
    if (std::string name = TextUtil::trimSpaces(name_->text().toStdString()); !name.empty()) edited.name = name;
    edited.last4 = AccountsSection::lastFour(last4_->text());
    saveAccount(edited);
}

void AccountRow::setType(AccountType type) {
    Account edited = account_;
    edited.type = type;
    saveAccount(edited);
}

void AccountRow::setMark(bool Account::*field, bool on) {
    Account edited = account_;
    edited.*field = on;
    saveAccount(edited);
}

void AccountRow::setUsers(const Account& edited) { saveAccount(edited); }

void AccountRow::deleteAccount() {
    Ledger copy = runtime_.ledger();
    std::optional<LedgerDelta> delta = copy.deleteAccount(account_.id);
    if (!delta) {
        runtime_.setErrorMessage(AccountsSection::kHasTransactionsError);
        return;
    }
    runtime_.save(*delta, copy);
}

void AccountRow::applyAccountDefault() {
    Ledger copy = runtime_.ledger();
    const std::size_t stepsBefore = copy.changes.size();
    LedgerDelta delta = copy.applySpendingDefault(account_.id, std::nullopt, runtime_.now());
    const bool recorded = copy.changes.size() > stepsBefore;
    if (!runtime_.save(delta, copy)) return;
    runtime_.setStatusMessage(recorded ? AccountsSection::kAppliedStatus : AccountsSection::kNothingToApplyStatus);
}

void AccountRow::setCardAssignment(const std::string& card, const SpendingAssignment& assignment) {
    Account edited = account_;
    edited.cardAssignments[card] = assignment;
    saveAccount(edited);
}

void AccountRow::applyCardDefault(const std::string& card) {
    Ledger copy = runtime_.ledger();
    LedgerDelta delta = copy.applySpendingDefault(account_.id, card, runtime_.now());
    runtime_.save(delta, copy);
}

}  // namespace mossbridge
