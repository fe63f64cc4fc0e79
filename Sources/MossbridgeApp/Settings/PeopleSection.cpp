#include "Settings/PeopleSection.h"

#include <algorithm>
#include <utility>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "Appearance/StyledViews.h"
#include "Appearance/Theme.h"
#include "Ledger/Ledger.h"
#include "Runtime/LedgerRuntime.h"
#include "Values/Money.h"
#include "Values/TextUtil.h"
#include "Values/UUID.h"

namespace mossbridge {

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }
std::string trimmed(const QString& text) { return TextUtil::trimSpaces(text.toStdString()); }

// A member's card: one flat button over the initial, the name, the caption and a pencil.
QPushButton* personCard(const Person& person, QWidget* parent) {
    auto* card = new QPushButton(parent);
    card->setObjectName("personCard");
    card->setProperty("personID", qs(person.id.text()));
    card->setFlat(true);
    card->setMinimumSize(220, 72);
    card->setStyleSheet(QString("QPushButton#personCard { background: %1; border: 1px solid rgba(128,128,128,60); "
                                "border-radius: 8px; text-align: left; }")
                            .arg(Theme::surface().name()));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(12);
    auto* initial = new QLabel(PeopleSection::initial(person.name), card);
    initial->setObjectName("initial");
    initial->setFont(Theme::serifFont(24));
    initial->setAlignment(Qt::AlignCenter);
    initial->setFixedSize(44, 44);
    QColor circle = Theme::spending();
    circle.setAlphaF(0.3f);
    initial->setStyleSheet(QString("QLabel { color: %1; background: rgba(%2,%3,%4,%5); border-radius: 22px; }")
                               .arg(Theme::accent().name())
                               .arg(circle.red())
                               .arg(circle.green())
                               .arg(circle.blue())
                               .arg(circle.alpha()));
    row->addWidget(initial);
    auto* text = new QVBoxLayout();
    text->setSpacing(4);
    auto* name = new QLabel(qs(person.name), card);
    name->setObjectName("name");
    name->setFont(Theme::interfaceFont(13, QFont::DemiBold));
    auto* caption = new Caption(PeopleSection::cardCaption(person), card);
    caption->setObjectName("caption");
    text->addWidget(name);
    text->addWidget(caption);
    row->addLayout(text, 1);
    auto* pencil = new QLabel(Theme::symbolText("pencil"), card);
    pencil->setFont(Theme::symbolFont(15));
    pencil->setForegroundRole(QPalette::PlaceholderText);
    row->addWidget(pencil);
    // The card's own background is the skin's surface, so its text takes the skin's text colours with it.
    for (auto [label, colour] : {std::pair<QLabel*, QColor>{name, Theme::primaryText()}, {caption, Theme::secondaryText()},
                                 {pencil, Theme::secondaryText()}}) {
        QPalette colours = label->palette();
        colours.setColor(QPalette::WindowText, colour);
        label->setPalette(colours);
        label->setForegroundRole(QPalette::WindowText);
    }
    for (QLabel* label : card->findChildren<QLabel*>()) label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return card;
}

}  // namespace

QString PeopleSection::initial(const std::string& name) {
    return qs(TextUtil::uppercased(TextUtil::prefixCharacters(name, 1)));
}

QString PeopleSection::cardCaption(const Person& person) {
    if (person.monthlyAllowance) return qs(Money::format(*person.monthlyAllowance, "USD")) + " monthly allowance";
    return QStringLiteral("Household member");
}

PeopleSection::PeopleSection(LedgerRuntime& runtime, QWidget* parent) : QGroupBox("People", parent), runtime_(runtime) {
    setObjectName("peopleSection");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);
    column->addWidget(new Caption(
        "Add each person, and how their name appears in bank text (for example on Zelle transfers). Money moving "
        "between people in your household counts as a transfer, not spending or income.",
        this));
    auto* grid = new QGridLayout();
    grid->setVerticalSpacing(12);
    constexpr int kColumns = 3;
    int index = 0;
    for (const Person& person : runtime_.ledger().people) {
        QPushButton* card = personCard(person, this);
        connect(card, &QPushButton::clicked, this, [this, person] { openEditor(person); });
        grid->addWidget(card, index / kColumns, index % kColumns);
        ++index;
    }
    column->addLayout(grid);

    auto* addRow = new QHBoxLayout();
    newName_ = new QLineEdit(this);
    newName_->setObjectName("newPersonName");
    newName_->setPlaceholderText("Name");
    newName_->setMaximumWidth(220);
    add_ = new QPushButton("Add Person", this);
    add_->setObjectName("addPerson");
    add_->setEnabled(false);
    connect(newName_, &QLineEdit::textChanged, this,
            [this](const QString& text) { add_->setEnabled(!trimmed(text).empty()); });
    connect(newName_, &QLineEdit::returnPressed, this, &PeopleSection::add);
    connect(add_, &QPushButton::clicked, this, &PeopleSection::add);
    addRow->addWidget(newName_);
    addRow->addWidget(add_);
    addRow->addStretch(1);
    column->addLayout(addRow);
}

void PeopleSection::add() {
    const std::string name = trimmed(newName_->text());
    if (name.empty()) return;
    Person person;
    person.id = UUID::random();
    person.name = name;
    Ledger copy = runtime_.ledger();
    LedgerDelta delta = copy.upsertPerson(person);
    newName_->clear();
    runtime_.save(delta, copy);
}

PersonEditor* PeopleSection::openEditor(const Person& person) {
    // The sheet belongs to the window, not to this panel, which is rebuilt after every save.
    auto* editor = new PersonEditor(runtime_, person, window());
    editor->open();
    return editor;
}

// --- The sheet ---------------------------------------------------------------------------------------------

PersonEditor::PersonEditor(LedgerRuntime& runtime, Person person, QWidget* parent)
    : QDialog(parent), runtime_(runtime), person_(std::move(person)), guard_(runtime) {
    setObjectName("personEditor");
    setWindowTitle("Edit household member");
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedWidth(620);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(28, 28, 28, 28);
    column->setSpacing(20);
    auto* title = new QLabel("Edit household member", this);
    title->setFont(Theme::serifFont(28));
    column->addWidget(title);

    auto* editor = new QVBoxLayout();
    editor->setSpacing(10);
    auto* first = new QHBoxLayout();
    first->setSpacing(10);
    name_ = new QLineEdit(QString::fromStdString(person_.name), this);
    name_->setPlaceholderText("Name");
    name_->setFixedWidth(160);
    QStringList names;
    for (const std::string& bankName : person_.bankNames) names << QString::fromStdString(bankName);
    bankNames_ = new QLineEdit(names.join(", "), this);
    bankNames_->setPlaceholderText("Names in bank text, separated by commas");
    auto* saveButton = new QPushButton("Save", this);
    saveButton->setObjectName("savePerson");
    saveButton->setAutoDefault(false);
    auto* removeButton = new QPushButton("Remove", this);
    removeButton->setObjectName("removePerson");
    removeButton->setAutoDefault(false);
    first->addWidget(name_);
    first->addWidget(bankNames_, 1);
    first->addWidget(saveButton);
    first->addWidget(removeButton);
    editor->addLayout(first);

    auto* second = new QHBoxLayout();
    auto* label = new QLabel("Monthly spending allowance", this);
    label->setFont(Theme::interfaceFont(11));
    label->setForegroundRole(QPalette::PlaceholderText);
    allowance_ = new QLineEdit(
        person_.monthlyAllowance ? QString::fromStdString(Money::decimalString(*person_.monthlyAllowance)) : QString(),
        this);
    allowance_->setPlaceholderText("Optional amount");
    allowance_->setFixedWidth(130);
    second->addWidget(label);
    second->addWidget(allowance_);
    second->addWidget(new Caption(QString::fromStdString(runtime_.ledger().settings->reportCurrency), this));
    second->addStretch(1);
    editor->addLayout(second);
    column->addLayout(editor);

    auto* bottom = new QHBoxLayout();
    bottom->addStretch(1);
    auto* done = new QPushButton("Done", this);
    done->setObjectName("donePerson");
    done->setAutoDefault(false);
    bottom->addWidget(done);
    column->addLayout(bottom);

    for (QLineEdit* field : {name_, bankNames_, allowance_}) connect(field, &QLineEdit::returnPressed, this, [this] { save(); });
    connect(saveButton, &QPushButton::clicked, this, [this] { save(); });
    connect(removeButton, &QPushButton::clicked, this, &PersonEditor::remove);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    // The sheet goes when its member leaves the household.
    connect(&runtime_, &LedgerRuntime::ledgerChanged, this, [this] {
        if (!runtime_.ledger().person(person_.id)) close();
    });
}

bool PersonEditor::save() {
    std::optional<Cents> allowance;
    const std::string typedAllowance = trimmed(allowance_->text());
    if (!typedAllowance.empty()) {
        allowance = Money::parseCents(typedAllowance);
        if (!allowance || *allowance <= 0) {
            runtime_.setErrorMessage(PeopleSection::kAllowanceError);
            return false;
        }
    }
    Person edited = person_;
    edited.monthlyAllowance = allowance;
    if (std::string name = trimmed(name_->text()); !name.empty()) edited.name = name;
    edited.bankNames.clear();
    for (const QString& piece : bankNames_->text().split(',', Qt::SkipEmptyParts)) {
        std::string bankName = trimmed(piece);
        if (!bankName.empty()) edited.bankNames.push_back(std::move(bankName));
    }
    Ledger copy = runtime_.ledger();
    LedgerDelta delta = copy.upsertPerson(edited);
    runtime_.save(delta, copy);
    return true;
}

QString PersonEditor::removalSummary(const Ledger& ledger, const Person& person) {
    const SpendingAssignment theirs = SpendingAssignment::person(person.id);
    int accounts = 0;
    for (const Account& account : ledger.accounts) {
        bool uses = std::find(account.userIDs().begin(), account.userIDs().end(), person.id) != account.userIDs().end();
        for (const auto& [card, assignment] : account.cardAssignments) uses = uses || assignment == theirs;
        if (uses) ++accounts;
    }
    int transactions = 0;
    for (const LedgerTransaction& transaction : ledger.transactions) {
        if ((transaction.spendingAssignment && *transaction.spendingAssignment == theirs) ||
            (transaction.inheritedAssignment && *transaction.inheritedAssignment == theirs)) {
            ++transactions;
        }
    }
    auto count = [](int n, const char* one, const char* many) {
        return QString::number(n) + " " + (n == 1 ? one : many);
    };
    return QString("%1 is taken off %2 and %3 assigned to them. This can't be undone.")
        .arg(QString::fromStdString(person.name), count(accounts, "account or card", "accounts and cards"),
             count(transactions, "transaction", "transactions"));
}

void PersonEditor::remove() {
    if (confirm_) return;
    auto* box = new QMessageBox(QMessageBox::Warning,
                                QString("Remove “%1”?").arg(QString::fromStdString(person_.name)),
                                removalSummary(runtime_.ledger(), person_), QMessageBox::Cancel, this);
    box->setObjectName("removeConfirmation");
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* confirm = box->addButton("Remove", QMessageBox::DestructiveRole);
    connect(box, &QMessageBox::finished, this, [this, box, confirm] {
        if (box->clickedButton() != confirm) return;
        Ledger copy = runtime_.ledger();
        LedgerDelta delta = copy.deletePerson(person_.id);
        runtime_.save(delta, copy);
    });
    confirm_ = box;
    box->open();
}

}  // namespace mossbridge
