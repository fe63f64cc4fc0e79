#include "Settings/PeopleSection.h"

#include <algorithm>
#include <stdexcept>
#include <utility>
#include <vector>

#include <QHBoxLayout>
#include <QPainter>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "Appearance/ElidedLabel.h"
#include "Appearance/FocusFrame.h"
#include "Appearance/LiveInk.h"
#include "Appearance/StyledViews.h"
#include "Appearance/Theme.h"
#include "Shell/FocusHold.h"
#include "Controls/SheetFocus.h"
#include "Controls/SavingButton.h"
#include "Controls/SheetSave.h"
#include "Ledger/Ledger.h"
#include "Runtime/LedgerChange.h"
#include "Runtime/LedgerRuntime.h"
#include "Values/Money.h"
#include "Values/TextUtil.h"
#include "Values/UUID.h"

namespace mossbridge {

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }
std::string trimmed(const QString& text) { return TextUtil::trimSpaces(text.toStdString()); }

// The initial on a circle of the spending colour at 0.3 opacity, read from the skin at every paint.
class InitialBadge : public QLabel {
public:
    explicit InitialBadge(QWidget* parent) : QLabel(parent) {
        setObjectName("initial");
        setFont(Theme::initialFont());
        setAlignment(Qt::AlignCenter);
        setFixedSize(44, 44);
        setInk(this, [] { return Theme::accent(); });
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            QColor circle = Theme::spending();
            circle.setAlphaF(0.3f);
            painter.setPen(Qt::NoPen);
            painter.setBrush(circle);
            painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        }
        QLabel::paintEvent(event);
    }
};

}  // namespace

QString PeopleSection::initial(const std::string& name) {
    return qs(TextUtil::uppercased(TextUtil::prefixCharacters(name, 1)));
}

QString PeopleSection::cardCaption(const Person& person) {
    if (person.monthlyAllowance) return qs(Money::format(*person.monthlyAllowance, "USD")) + " monthly allowance";
    return QStringLiteral("Household member");
}

// --- A card ------------------------------------------------------------------------------------------------

PersonCard::PersonCard(QWidget* parent) : QAbstractButton(parent) {
    setObjectName("personCard");
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(12);
    initial_ = new InitialBadge(this);
    row->addWidget(initial_);
    auto* text = new QVBoxLayout();
    text->setSpacing(4);
    // A long name is cut at its end (and shown whole in its tooltip) rather than widen the card past the window.
    name_ = new ElidedLabel(QString(), 1, this);
    name_->setObjectName("name");
    name_->setFont(Theme::headlineFont());
    caption_ = new Caption(QString(), this);
    caption_->setObjectName("caption");
    text->addWidget(name_);
    text->addWidget(caption_);
    row->addLayout(text, 1);
    auto* pencil = new QLabel(Theme::symbolText("pencil"), this);
    pencil->setFont(Theme::symbolFont(15));
    row->addWidget(pencil);
    // The card's own background is the skin's surface, so its text takes the skin's text colours with it.
    setInk(name_, [] { return Theme::primaryText(); });
    setInk(caption_, [] { return Theme::secondaryText(); });
    setInk(pencil, [] { return Theme::secondaryText(); });
    for (QLabel* label : findChildren<QLabel*>()) label->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PersonCard::showPerson(const Person& person) {
    person_ = person;
    setProperty("personID", qs(person.id.text()));
    setAccessibleName(qs(person.name));
    setToolTip(qs(person.name));
    const QString initial = PeopleSection::initial(person.name);
    if (initial_->text() != initial) initial_->setText(initial);
    if (name_->text() != qs(person.name)) static_cast<ElidedLabel*>(name_)->setText(qs(person.name));
    const QString caption = PeopleSection::cardCaption(person);
    if (caption_->text() != caption) caption_->setText(caption);
}

QSize PersonCard::sizeHint() const {
    // As wide as the grid's columns ask; a longer name is cut, not the card widened.
    return {PeopleSection::kMinimumCardWidth, std::max(72, layout()->sizeHint().height())};
}

void PersonCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor border = Theme::primaryText();
    border.setAlphaF(isDown() ? 0.25f : 0.1f);
    painter.setPen(QPen(border, 1));
    painter.setBrush(Theme::surface());
    painter.drawRoundedRect(shape, 8, 8);
    FocusFrame::paint(painter, *this, rect().adjusted(1, 1, -1, -1), Theme::surface());
}

// --- The panel -----------------------------------------------------------------------------------------------

PeopleSection::PeopleSection(LedgerRuntime& runtime, QWidget* parent) : QGroupBox("People", parent), runtime_(runtime) {
    setObjectName("peopleSection");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);
    column->addWidget(new Caption(
        "Add each person, and how their name appears in bank text (for example on Zelle transfers). Money moving "
        "between people in your household counts as a transfer, not spending or income.",
        this));
    grid_ = new AdaptiveGridLayout(kMinimumCardWidth, 10, 12);
    cards_ = std::make_unique<KeyedCells<PersonCard>>(grid_);
    column->addLayout(grid_);

    auto* addRow = new QHBoxLayout();
    newName_ = new QLineEdit(this);
    newName_->setObjectName("newPersonName");
    newName_->setPlaceholderText("Name");
    newName_->setMaximumWidth(220);
    add_ = new QPushButton("Add Person", this);
    add_->setObjectName("addPerson");
    add_->setEnabled(false);
    addWaiting_ = new Caption(kAddWaiting, this);
    addWaiting_->setObjectName("addPersonWaiting");
    addWaiting_->setVisible(false);
    // The line says the add waits until its turn comes, then that it is being saved.
    connect(&runtime_, &LedgerRuntime::editStarted, this, [this](QObject* context) {
        if (context == this) showAdding();
    });
    connect(newName_, &QLineEdit::textChanged, this, [this] { showAdding(); });
    connect(newName_, &QLineEdit::returnPressed, this, &PeopleSection::add);
    connect(add_, &QPushButton::clicked, this, &PeopleSection::add);
    addRow->addWidget(newName_);
    addRow->addWidget(add_);
    addRow->addWidget(addWaiting_);
    addRow->addStretch(1);
    column->addLayout(addRow);
    showPeople(true, nullptr);
}

void PeopleSection::refresh(const LedgerChange& change) {
    if (!change.touches(RecordKind::person)) return;
    showPeople(change.isEverything(), &change);
}

void PeopleSection::showPeople(bool everyCard, const LedgerChange* change) {
    const Ledger& ledger = runtime_.ledger();
    QStringList ids;
    for (const Person& person : ledger.people) ids << qs(person.id.text());
    std::size_t index = 0;
    cards_->sync(
        ids,
        [this](const QString&) {
            auto* card = new PersonCard(this);
            connect(card, &PersonCard::clicked, this, [this, card] { openEditor(card->person()); });
            return card;
        },
        [&](const QString&, PersonCard* card) {
            const Person& person = ledger.people[index++];
            if (everyCard || !change || card->person().id != person.id || change->touches(RecordKind::person, person.id)) {
                card->showPerson(person);
            }
        });
}

PersonCard* PeopleSection::card(const UUID& personID) const { return cards_->row(qs(personID.text())); }

void PeopleSection::add() {
    const std::string name = trimmed(newName_->text());
    // One press, one member: the same name pressed again while its add waits adds nothing more.
    if (name.empty() || adding_.contains(name)) return;
    adding_.insert(name);
    // Every member's names are matched against the whole ledger again: the write runs away from the window. The
    // change is the name asked for, not the press, so a failed add goes from the message bar once an add of that
    // name is saved.
    // The member's id is drawn by the change itself, so that a retry of a refused add makes the very member it would
    // have made.
    LedgerEdit edit("the new person", newPersonKey(newName_->text()), [name](Ledger& ledger) {
        Person person;
        person.id = UUID::random();
        person.name = name;
        return ledger.upsertPerson(person);
    });
    edit.away = true;
    // The typed name stays until the write has an outcome; it goes only once saved, and only while the field
    // still holds what was added.
    runtime_.edit(std::move(edit), this, [this, name, typed = newName_->text()](bool saved) {
        adding_.erase(name);
        if (saved && newName_->text() == typed) newName_->clear();
        showAdding();
        // Pressed, "Add Person" kept the focus beside itself; with the field emptied it has nothing to add, and the
        // focus goes where the next name is typed.
        FocusHold::handTo(add_, newName_);
    });
    showAdding();
}

QString PeopleSection::newPersonKey(const QString& typed) {
    return QStringLiteral("new person:") + qs(trimmed(typed)).toCaseFolded();
}

bool PeopleSection::isAdding(const QString& name) const { return adding_.contains(trimmed(name)); }

void PeopleSection::showAdding() {
    const std::string name = trimmed(newName_->text());
    // Unavailable while the name's add waits, it keeps the focus beside itself rather than hand it down the Tab
    // chain (to the first account's name, where the next name typed would rename the account).
    FocusHold::setEnabled(add_, !name.empty() && !adding_.contains(name));
    addWaiting_->setVisible(!adding_.empty());
    const QString line = runtime_.isWaiting(this) ? QString(kAddWaiting) : QString::fromUtf8(kAddSaving);
    if (addWaiting_->text() != line) addWaiting_->setText(line);
}

PersonEditor* PeopleSection::openEditor(const Person& person) {
    // The sheet belongs to the window, so it stays open when the user switches tabs.
    auto* editor = new PersonEditor(runtime_, person, window());
    editor->open();
    return editor;
}

// --- The sheet ---------------------------------------------------------------------------------------------

PersonEditor::PersonEditor(LedgerRuntime& runtime, Person person, QWidget* parent)
    : QDialog(parent), runtime_(runtime), person_(std::move(person)), guard_(runtime) {
    setObjectName("personEditor");
    setWindowTitle("Edit household member");
    SheetFocus::startInFirstField(this);
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedWidth(620);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(28, 28, 28, 28);
    column->setSpacing(20);
    auto* title = new QLabel("Edit household member", this);
    title->setFont(Theme::sheetTitleFont());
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
    save_ = new SavingButton("Save", this);
    save_->setObjectName("savePerson");
    save_->setAutoDefault(false);
    remove_ = new SavingButton("Remove", this);
    remove_->setObjectName("removePerson");
    remove_->setAutoDefault(false);
    first->addWidget(name_);
    first->addWidget(bankNames_, 1);
    first->addWidget(save_);
    first->addWidget(remove_);
    editor->addLayout(first);

    auto* second = new QHBoxLayout();
    auto* label = new QLabel("Monthly spending allowance", this);
    label->setFont(Theme::captionFont());
    label->setForegroundRole(QPalette::PlaceholderText);
    allowance_ = new QLineEdit(
        person_.monthlyAllowance ? QString::fromStdString(Money::decimalString(*person_.monthlyAllowance)) : QString(),
        this);
    allowance_->setPlaceholderText("Optional amount");
    allowance_->setFixedWidth(130);
    second->addWidget(label);
    second->addWidget(allowance_);
    currency_ = new Caption(QString::fromStdString(runtime_.ledger().settings->reportCurrency), this);
    currency_->setObjectName("allowanceCurrency");
    second->addWidget(currency_);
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

    // One change of the member at a time: from the press of "Save" or a confirmed "Remove" until its outcome the
    // other button and the fields are held (what is written is what the sheet showed), whatever lands meanwhile.
    saving_ = new SheetSave(runtime_, this);
    saving_->setButtons(save_, nullptr);
    saving_->addAction(remove_);
    for (QWidget* field : {name_, bankNames_, allowance_}) saving_->hold(field);
    for (QLineEdit* field : {name_, bankNames_, allowance_}) connect(field, &QLineEdit::returnPressed, this, [this] { save(); });
    connect(save_, &QPushButton::clicked, this, [this] { save(); });
    connect(remove_, &QPushButton::clicked, this, &PersonEditor::remove);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    // The sheet goes when its member leaves the household. Otherwise it follows the saved member and the report
    // currency, and keeps what is typed in its fields.
    connect(&runtime_, &LedgerRuntime::ledgerChanged, this, [this] {
        const Person* saved = runtime_.ledger().person(person_.id);
        if (!saved) {
            close();
            return;
        }
        person_ = *saved;
        const QString currency = QString::fromStdString(runtime_.ledger().settings->reportCurrency);
        if (currency_->text() != currency) currency_->setText(currency);
    });
}

bool PersonEditor::save() {
    // One press, one save: Return or "Save" while the member's write has no outcome yet adds nothing.
    if (saving_->isPending()) return false;
    std::optional<Cents> allowance;
    const std::string typedAllowance = trimmed(allowance_->text());
    // A refusal of what was typed is named by the member's allowance, so it goes once the member is saved.
    const QString refusalKey = "allowance|person:" + qs(person_.id.text());
    if (!typedAllowance.empty()) {
        allowance = Money::parseCents(typedAllowance);
        if (!allowance || *allowance <= 0) {
            runtime_.showNotice(refusalKey, PeopleSection::kAllowanceError);
            return false;
        }
    }
    std::string name = trimmed(name_->text());
    std::vector<std::string> bankNames;
    for (const QString& piece : bankNames_->text().split(',', Qt::SkipEmptyParts)) {
        std::string bankName = trimmed(piece);
        if (!bankName.empty()) bankNames.push_back(std::move(bankName));
    }
    // What was typed goes onto the member as the writes before this one left them. The member's names are matched
    // against the whole ledger again, so the write runs away from the window; "Save" reads "Saving…" until the
    // outcome. A failure is the runtime's error text, shown also when the sheet was closed meanwhile.
    // Named by the member, so that saving them again takes a failure away however many records it touched.
    LedgerEdit edit(kWhat, "household member|person:" + qs(person_.id.text()),
                    [id = person_.id, name, bankNames, allowance](Ledger& ledger) {
                        const Person* stored = ledger.person(id);
                        if (!stored) throw std::runtime_error(kGoneError);
                        Person edited = *stored;
                        edited.monthlyAllowance = allowance;
                        if (!name.empty()) edited.name = name;
                        edited.bankNames = bankNames;
                        return ledger.upsertPerson(std::move(edited));
                    });
    edit.away = true;
    saving_->save(save_, [this, &edit](std::function<void(bool)> finished) {
        runtime_.edit(std::move(edit), this, std::move(finished));
    }, [this, refusalKey](bool saved) {
        if (saved) runtime_.clearNotice(refusalKey);
    });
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
    if (confirm_ || saving_->isPending()) return;
    auto* box = new QMessageBox(QMessageBox::Warning,
                                QString("Remove “%1”?").arg(QString::fromStdString(person_.name)),
                                removalSummary(runtime_.ledger(), person_), QMessageBox::Cancel, this);
    box->setObjectName("removeConfirmation");
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* confirm = box->addButton("Remove", QMessageBox::DestructiveRole);
    connect(box, &QMessageBox::finished, this, [this, box, confirm] {
        // A save of the member handed over while the question was open goes first; the removal waits for its outcome.
        if (box->clickedButton() != confirm || saving_->isPending()) return;
        // The member is taken off every account, card and transaction: the write runs away from the window, and
        // "Remove" reads "Saving…" until the outcome. Once saved the sheet closes with its member (see the
        // constructor); a failure is the runtime's error text, and the sheet stays.
        LedgerEdit edit("the removal of " + QString::fromStdString(person_.name),
                        "member removal|person:" + qs(person_.id.text()),
                        [id = person_.id](Ledger& ledger) { return ledger.deletePerson(id); });
        edit.away = true;
        saving_->save(remove_, [this, &edit](std::function<void(bool)> finished) {
            runtime_.edit(std::move(edit), this, std::move(finished));
        }, nullptr);
    });
    confirm_ = box;
    box->open();
}

}  // namespace mossbridge
