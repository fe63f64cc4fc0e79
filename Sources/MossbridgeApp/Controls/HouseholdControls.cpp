/*
 * Turns the runtime's ledger into three pickers of household members and reports what the user
 * chose by signal. The people picker copies its applied selection into a draft, lets the popover's
 * widgets edit that draft and redraws them from it after each click, and copies it back on Apply.
 * The assignment picker and the card menu report a choice but keep showing the value last passed
 * in, so the embedding screen must hand the new value back through their setters. On a ledger
 * change, rows and menu items are reused where they can be, so that open lists survive.
 */
#include "Controls/HouseholdControls.h"

#include <algorithm>
#include <string>
#include <string_view>

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

#include "Appearance/LiteralText.h"
#include "Appearance/LedgerStyle.h"
#include "Appearance/StyledViews.h"
#include "Appearance/Theme.h"
#include "Controls/FittingCombo.h"
#include "Controls/ScreenParts.h"
#include "Runtime/LedgerRuntime.h"

namespace mossbridge {

namespace {

// The length goes along with the pointer because a string_view need not end in a null character.
QString qt(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }
std::string utf8(const QString& text) { return text.toStdString(); }

QLabel* headline(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(Theme::headlineFont());
    return label;
}

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// The two captions for the count mode: buildPopover starts with this one and syncPopover swaps
// them to match the draft.
const char* const kAssignedCaption =
    "Follows who each purchase was assigned to, including single purchases you reassigned.";
const char* const kCardsCaption = "Includes every purchase on a card they use, even ones you reassigned to someone else.";

}  // namespace

// --- PeopleScopePicker ---

PeopleScopePicker::PeopleScopePicker(LedgerRuntime& runtime, QWidget* parent) : QPushButton(parent), runtime_(runtime) {
    setObjectName("peopleScopePicker");
    setMaximumWidth(300);
    // The label is a row of its own: the people symbol, the scope label cut at its end, the chevron.
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 2, 10, 2);
    row->setSpacing(8);
    auto* people = new QLabel(Theme::symbolText("person.2"), this);
    people->setObjectName("peopleSymbol");
    people->setFont(Theme::symbolFont(16));
    label_ = new QLabel(this);
    label_->setObjectName("scopeLabel");
    label_->setTextFormat(Qt::PlainText);
    label_->setMaximumWidth(260);
    auto* chevron = new QLabel(Theme::symbolText("chevron.down"), this);
    chevron->setObjectName("chevron");
    // The chevron at the caption2 size.
    chevron->setFont(Theme::symbolFont(Theme::caption2Font().pixelSize()));
    // The labels lie on top of the button, so they let mouse events through; otherwise a press on
    // the text or a symbol would not reach the button as a click. Only the scope label stretches,
    // which keeps the chevron at the far end.
    for (QLabel* part : {people, label_, chevron}) {
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
        part->setForegroundRole(QPalette::ButtonText);
        row->addWidget(part, part == label_ ? 1 : 0, Qt::AlignVCenter);
    }
    refreshLabel();
    connect(this, &QPushButton::clicked, this, &PeopleScopePicker::openPopover);
    connect(&runtime_, &LedgerRuntime::ledgerChanged, this, &PeopleScopePicker::refreshLabel);
}

// Sets the applied selection without emitting selectionChanged, so a screen can call it from its
// own handler without a loop. The draft of an open popover is left as it is.
void PeopleScopePicker::setSelection(const PeopleSelection& selection) {
    selection_ = selection;
    refreshLabel();
}

// Cuts the label to the same 260 pixels that the constructor allows it, and keeps the whole text
// in the tooltip and the accessible name. The button's size hint comes from this label's row, so
// the layout around it is told to ask again.
void PeopleScopePicker::refreshLabel() {
    const QString label = qt(selection_.scopeLabel(runtime_.ledger()));
    label_->setText(label_->fontMetrics().elidedText(label, Qt::ElideRight, 260));
    setToolTip(label);
    setAccessibleName(label);
    updateGeometry();
}

// The button has no text of its own, so its width comes from the row of labels, capped at the
// maximum: a row 340 wide asks for 300. The height is never less than a plain push button's.
QSize PeopleScopePicker::sizeHint() const {
    const QSize row = layout()->sizeHint();
    return {std::min(row.width(), maximumWidth()), std::max(row.height(), QPushButton::sizeHint().height())};
}

QSize PeopleScopePicker::minimumSizeHint() const { return {layout()->minimumSize().width(), sizeHint().height()}; }

// Starts a new draft from the applied selection, so edits left unapplied in an earlier popover are
// gone. The earlier popover is deleted later, from the event loop, while buildPopover points
// popover_ at the new one straight away.
void PeopleScopePicker::openPopover() {
    draft_ = selection_;
    if (popover_) popover_->deleteLater();
    buildPopover();
    showPopupOnScreen(popover_, mapToGlobal(QPoint(0, height())));
}

// Builds the popover anew from the members the ledger holds now. As a Qt::Popup it closes on a
// click outside it, which leaves the draft unapplied. The object names given here are the ones
// syncPopover looks the widgets up by, so the two must change together.
void PeopleScopePicker::buildPopover() {
    popover_ = new QFrame(this, Qt::Popup);
    popover_->setObjectName("peoplePopover");
    popover_->setFrameShape(QFrame::StyledPanel);
    popover_->setFixedWidth(290);
    auto* column = new QVBoxLayout(popover_);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);

    column->addWidget(headline("People", popover_));
    auto* whole = new QPushButton("Whole household", popover_);
    whole->setObjectName("wholeHousehold");
    whole->setFlat(true);
    column->addWidget(whole);
    auto* wholeCaption = new Caption("Everyone, shared spending, and unassigned transactions", popover_);
    wholeCaption->setObjectName("wholeHouseholdCaption");
    column->addWidget(wholeCaption);
    column->addWidget(divider(popover_));
    for (const Person& person : runtime_.ledger().people) {
        auto* box = new QCheckBox(literalText(qt(person.name)), popover_);
        // This property tells a member's box from the Shared and Unassigned boxes when syncPopover
        // goes through all the checkboxes.
        box->setProperty("personID", qt(person.id.text()));
        // The id is copied into the handler, since the person in the ledger may be replaced while
        // the popover is open.
        const UUID id = person.id;
        // The handlers listen to clicked, not toggled: syncPopover sets the boxes itself, and
        // setChecked emits toggled but not clicked, so a redraw never edits the draft again.
        connect(box, &QCheckBox::clicked, this, [this, id](bool on) {
            draft_.setMember(id, on);
            syncPopover();
        });
        column->addWidget(box);
    }
    column->addWidget(divider(popover_));
    auto* shared = new QCheckBox("Shared household", popover_);
    shared->setObjectName("sharedBox");
    connect(shared, &QCheckBox::clicked, this, [this](bool on) {
        draft_.setShared(on);
        syncPopover();
    });
    column->addWidget(shared);
    auto* unassigned = new QCheckBox("Unassigned", popover_);
    unassigned->setObjectName("unassignedBox");
    connect(unassigned, &QCheckBox::clicked, this, [this](bool on) {
        draft_.setUnassigned(on);
        syncPopover();
    });
    column->addWidget(unassigned);
    column->addWidget(divider(popover_));
    column->addWidget(headline("Count", popover_));
    auto* assigned = new QRadioButton("Spending assigned to them", popover_);
    assigned->setObjectName("modeAssigned");
    auto* cards = new QRadioButton("Everything on their cards", popover_);
    cards->setObjectName("modeCards");
    auto* group = new QButtonGroup(popover_);
    group->addButton(assigned);
    group->addButton(cards);
    connect(assigned, &QRadioButton::clicked, this, [this] {
        draft_.mode = PeopleMode::assigned;
        syncPopover();
    });
    connect(cards, &QRadioButton::clicked, this, [this] {
        draft_.mode = PeopleMode::cards;
        syncPopover();
    });
    column->addWidget(assigned);
    column->addWidget(cards);
    auto* modeCaption = new Caption(kAssignedCaption, popover_);
    modeCaption->setObjectName("modeCaption");
    column->addWidget(modeCaption);
    column->addWidget(divider(popover_));
    auto* row = new QHBoxLayout;
    row->addWidget(new Caption("Choose one or more", popover_));
    row->addStretch(1);
    auto* apply = new QPushButton("Apply", popover_);
    apply->setObjectName("applyPeople");
    apply->setDefault(true);
    AccentButtonStyle::apply(apply);
    row->addWidget(apply);
    column->addLayout(row);

    connect(whole, &QPushButton::clicked, this, [this] {
        // Replaces the draft as a whole, so the count mode goes back to its default together with
        // the members and the two flags.
        draft_ = PeopleSelection{};
        syncPopover();
    });
    connect(apply, &QPushButton::clicked, this, [this] {
        if (!draft_.canApply()) return;
        // The selection is stored and the popover hidden before the signal goes out, so a slot
        // that reads selection() gets the new value.
        selection_ = draft_;
        refreshLabel();
        popover_->hide();
        emit selectionChanged(selection_);
    });
    syncPopover();
}

// Redraws every control from the draft, never the other way round. One click can change more than
// its own box, so the whole popover is set again after each.
void PeopleScopePicker::syncPopover() {
    if (!popover_) return;
    for (QCheckBox* box : popover_->findChildren<QCheckBox*>()) {
        const QVariant personID = box->property("personID");
        if (personID.isValid()) {
            if (auto id = UUID::parse(utf8(personID.toString()))) box->setChecked(draft_.memberChecked(*id));
        }
    }
    popover_->findChild<QCheckBox*>("sharedBox")->setChecked(draft_.sharedChecked());
    popover_->findChild<QCheckBox*>("unassignedBox")->setChecked(draft_.unassignedChecked());
    popover_->findChild<QLabel*>("wholeHouseholdCaption")->setVisible(draft_.wholeHousehold);
    auto* assigned = popover_->findChild<QRadioButton*>("modeAssigned");
    auto* cards = popover_->findChild<QRadioButton*>("modeCards");
    // The buttons share an exclusive group, which ignores unchecking its checked button. Going
    // from assigned to cards, the first call does nothing and the second checks cards, which
    // unchecks assigned.
    assigned->setChecked(draft_.mode == PeopleMode::assigned);
    cards->setChecked(draft_.mode == PeopleMode::cards);
    assigned->setEnabled(!draft_.wholeHousehold);
    cards->setEnabled(!draft_.wholeHousehold);
    popover_->findChild<QLabel*>("modeCaption")
        ->setText(draft_.mode == PeopleMode::assigned ? kAssignedCaption : kCardsCaption);
    popover_->findChild<QPushButton*>("applyPeople")->setEnabled(draft_.canApply());
}

// --- AssignmentPicker ---

AssignmentPicker::AssignmentPicker(LedgerRuntime& runtime, const QString& title, QWidget* parent)
    : QWidget(parent), runtime_(runtime), combo_(new FittingCombo(this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new QLabel(title, this));
    row->addWidget(combo_, 1);
    // Sized for a few characters rather than its longest name, so that no name widens the pane it sits in.
    combo_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo_->setMinimumContentsLength(8);
    combo_->setAccessibleName(title);
    fill();
    // QComboBox emits activated only for a choice made by the user, so filling the list or setting
    // the row from code does not come through here.
    connect(combo_, &QComboBox::activated, this, [this](int index) {
        const QVariant value = combo_->itemData(index);
        // Unassigned is the starting value, so it also stands when the row's key is neither a
        // fixed choice nor a readable id.
        SpendingAssignment picked = SpendingAssignment::unassigned();
        if (value.toString() == "shared") {
            picked = SpendingAssignment::shared();
        } else if (value.toString() != "unassigned") {
            if (auto id = UUID::parse(utf8(value.toString()))) picked = SpendingAssignment::person(*id);
        }
        // shown_ is not changed here: assignment() keeps its old value, and the next ledger change
        // puts the combo back to it, unless the screen calls setAssignment with the pick.
        emit assignmentPicked(picked);
    });
    connect(&runtime_, &LedgerRuntime::ledgerChanged, this, [this] {
        fill();
        // syncItems leaves the chosen row to its caller, so the assignment is selected again after
        // each refill.
        if (shown_) setAssignment(*shown_);
    });
}

// Passes zero own rows, so the two fixed choices are synced as records too, with the words
// "shared" and "unassigned" as keys in place of an id.
void AssignmentPicker::fill() {
    const QSignalBlocker block(combo_);
    // The members' rows keep their places as names change and members come and go (an open list stays open on them);
    // the two choices of the picker's own follow them.
    std::vector<FittingCombo::Named> named;
    for (const Person& person : runtime_.ledger().people) named.push_back({qt(person.name), qt(person.id.text())});
    named.push_back({QStringLiteral("Shared household"), QStringLiteral("shared")});
    named.push_back({QStringLiteral("Unassigned"), QStringLiteral("unassigned")});
    combo_->syncItems(0, named);
}

void AssignmentPicker::setAssignment(const SpendingAssignment& assignment) {
    shown_ = assignment;
    QString key = "unassigned";
    if (assignment.isShared()) key = "shared";
    if (auto person = assignment.personID()) key = qt(person->text());
    const QSignalBlocker block(combo_);
    // An assignment to someone who is not in the list finds no row: findData gives -1 and the
    // combo shows no choice, while shown_ still holds the assignment.
    combo_->setCurrentIndex(combo_->findData(key));
}

std::optional<SpendingAssignment> AssignmentPicker::assignment() const { return shown_; }

// --- CardUsersMenu ---

CardUsersMenu::CardUsersMenu(LedgerRuntime& runtime, const Account& account, QWidget* parent)
    : QToolButton(parent), runtime_(runtime), account_(account) {
    setPopupMode(QToolButton::InstantPopup);
    setMenu(new QMenu(this));
    rebuild();
    connect(&runtime_, &LedgerRuntime::ledgerChanged, this, &CardUsersMenu::rebuild);
}

void CardUsersMenu::setAccount(const Account& account) {
    account_ = account;
    rebuild();
}

// Recomputes the label and the ticks on every call, but makes the menu's items again only when the
// members' ids, names or order differ from those they were made from.
void CardUsersMenu::rebuild() {
    const Ledger& ledger = runtime_.ledger();
    // A member stored twice among the users is named once.
    Account named = account_;
    // Keeps the first of each id in order, so A, B, A is labelled as A, B. Only the copy used for
    // the label is changed; account_ keeps its list as stored.
    std::vector<UUID> distinct;
    for (const UUID& id : account_.userIDs()) {
        if (std::find(distinct.begin(), distinct.end(), id) == distinct.end()) distinct.push_back(id);
    }
    named.setUserIDs(std::move(distinct));
    label_ = qt(ledger.usersLabel(named));
    showLabel();
    QString members;
    for (const Person& person : ledger.people) {
        // Control characters separate id from name and one member from the next, so that adjoining
        // texts do not run together into the same string for different members.
        members += qt(person.id.text()) + QChar(0x1E) + qt(person.name) + QChar(0x1F);
    }
    QMenu* items = menu();
    if (members != madeFor_) {
        madeFor_ = members;
        items->clear();
        for (const Person& person : ledger.people) {
            QAction* toggle = items->addAction(literalText(qt(person.name)));
            toggle->setCheckable(true);
            toggle->setData(qt(person.id.text()));
            // The id is copied, but account_ is read through this when the item is chosen, so
            // items kept across setAccount edit the account as it is then.
            const UUID id = person.id;
            // On or off for the member as a whole: an id stored twice is taken out every time it occurs.
            connect(toggle, &QAction::triggered, this,
                    [this, id](bool on) { emit accountEdited(CardUsers::withUser(account_, id, on)); });
        }
        items->addSeparator();
        connect(items->addAction("Household card, no one in particular"), &QAction::triggered, this,
                [this] { emit accountEdited(CardUsers::asHouseholdCard(account_)); });
        connect(items->addAction("Not decided yet (unassigned)"), &QAction::triggered, this,
                [this] { emit accountEdited(CardUsers::asUndecided(account_)); });
    }
    // A toggle turns itself when chosen: it shows the account as passed in again.
    const auto& users = account_.userIDs();
    for (QAction* toggle : items->actions()) {
        // The separator and the two fixed choices are not checkable and carry no id.
        if (!toggle->isCheckable()) continue;
        const std::optional<UUID> id = UUID::parse(utf8(toggle->data().toString()));
        const bool on = id && std::find(users.begin(), users.end(), *id) != users.end();
        // setChecked does not emit triggered, so correcting a tick here reports no edit.
        if (toggle->isChecked() != on) toggle->setChecked(on);
    }
}

void CardUsersMenu::showLabel() {
    setToolTip(label_);
    setAccessibleName(label_);
    QString shown = label_;
    // Given a width (a column of rows), a long label is cut at its end rather than clipped at the indicator.
    if (maximumWidth() < QWIDGETSIZE_MAX) {
        const int room = width() - 16 - style()->pixelMetric(QStyle::PM_MenuButtonIndicator, nullptr, this);
        // With a width of 200 and an indicator of 12, the label gets 200 - 16 - 12 = 172 pixels. A
        // very narrow button would leave almost nothing or a negative number, so the room is never
        // taken as less than 20.
        shown = fontMetrics().elidedText(label_, Qt::ElideRight, std::max(room, 20));
    }
    shown = literalText(shown);
    // A new text makes the button ask for layout again, and this also runs on every resize, so an
    // unchanged text is left alone.
    if (text() != shown) setText(shown);
}

// Cuts again from the full label_, not from the text on show, so letters come back when the button
// grows wider.
void CardUsersMenu::resizeEvent(QResizeEvent* event) {
    QToolButton::resizeEvent(event);
    showLabel();
}

}  // namespace mossbridge
