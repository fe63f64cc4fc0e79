#include "Transactions/SingleTransactionDetail.h"

#include <algorithm>
#include <map>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "Appearance/FileLineText.h"
#include "Appearance/LedgerStyle.h"
#include "Appearance/LiveInk.h"
#include "Appearance/MerchantIconChoice.h"
#include "Appearance/MerchantIconView.h"
#include "Appearance/StyledViews.h"
#include "Appearance/Theme.h"
#include "Appearance/WrappingLabel.h"
#include "Controls/FittingCombo.h"
#include "Controls/FittingTitle.h"
#include "Controls/HouseholdControls.h"
#include "Controls/KindChooser.h"
#include "Controls/SavingButton.h"
#include "Intelligence/IntelligenceController.h"
#include "Matching/MerchantText.h"
#include "Reports/TransactionRows.h"
#include "Runtime/DateTimeText.h"
#include "Runtime/FilingAsShown.h"
#include "Runtime/LedgerRuntime.h"
#include "Shell/FocusHandover.h"
#include "Transactions/FocusSpot.h"
#include "Transactions/NoteField.h"
#include "Transactions/TransactionEdits.h"
#include "Transactions/TransactionEntrySheets.h"
#include "Values/PlatformWords.h"

namespace mossbridge {

namespace {

QLabel* text(const QString& value, QWidget* parent, const QFont& role) {
    auto* label = new WrappingLabel(value, parent);  // however long the name, never wider than the pane
    label->setTextFormat(Qt::PlainText);  // names and texts from the bank or the model, never markup
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setFont(role);
    return label;
}

// A ledger panel: the style gives it its padding, title and surface.
QGroupBox* group(const QString& title, QWidget* content, QWidget* parent) {
    auto* box = new QGroupBox(title, parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    return box;
}

}  // namespace

// A symbol of the symbol font before a line of text, in the text's size and colour role; an ink set on the row
// colours both.
QWidget* symbolLabel(std::string_view symbol, QLabel* text, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    text->setParent(row);
    auto* glyph = new QLabel(Theme::symbolText(symbol), row);
    glyph->setObjectName(text->objectName().isEmpty() ? QString() : text->objectName() + "Symbol");
    glyph->setTextFormat(Qt::PlainText);
    // A little larger than the text, as a symbol beside a word is drawn.
    glyph->setFont(Theme::symbolFont(QFontInfo(text->font()).pixelSize() + 3));
    glyph->setForegroundRole(text->foregroundRole());
    glyph->setVisible(!glyph->text().isEmpty());
    layout->addWidget(glyph, 0, Qt::AlignTop);
    layout->addWidget(text, 1);
    return row;
}

namespace {

// The button of a saving button's spot gets the focus back that waited there after the outcome.
void takeBack(SavingButton* button) {
    if (!button) return;
    if (auto* spot = qobject_cast<FocusSpot*>(button->parentWidget())) spot->takeBack();
}

void setSaving(SavingButton* button, bool saving) {
    if (!button) return;
    button->setSaving(saving);
    if (!saving) takeBack(button);
}

}  // namespace

ChargeExplainerState chargeExplainer(LedgerRuntime& runtime) {
    ChargeExplainerState state;
    if (auto reason = IntelligenceController::of(runtime).modelUnavailableReason()) state.unavailableReason = qt(*reason);
    return state;
}

SingleTransactionDetail::SingleTransactionDetail(LedgerRuntime& runtime, const LedgerTransaction& transaction,
                                                 QWidget* parent, std::optional<SourceLine> knownSourceLine)
    : QWidget(parent), runtime_(runtime), transaction_(transaction) {
    setObjectName("singleTransactionDetail");
    load();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    const auto same = [] { return QString(); };
    // The header's few lines are written over in place (`fillHeader`), never made again.
    addPart(same, [this] { return header(); });
    addPart([this] { return suggestionKey(); },
            [this]() -> QWidget* {
                approve_ = nullptr;
                return transaction_.suggestion ? group(QString(), suggestionBox(), this) : nullptr;
            });
    addPart([this] { return householdKey(); }, [this] { return group("Household", householdBox(), this); });
    addPart(same, [this] { return group("Merchant and category", editBox(), this); });
    addPart([this] { return detailsKey(); }, [this] { return group("Transaction details", detailsBox(), this); });
    addPart([this] { return whyKey(); }, [this] { return group("Why it's filed this way", whyBox(), this); });
    addPart(same, [this] { return group("What is this charge?", explainBox(), this); });
    addPart([this] { return sourceKey(); },
            [this] {
                return group(transaction_.isManualEntry() ? "Manual source" : "From your bank", sourceBox(), this);
            });
    addPart(same, [this] { return group("Note", noteBox(), this); });
    addPart([this] { return keyOf({transaction_.method == MatchMethod::manual ? "manual" : ""}); },
            [this]() -> QWidget* {
                automatic_ = nullptr;
                if (transaction_.method != MatchMethod::manual) return nullptr;
                automatic_ = new SavingButton("Back to Automatic Matching", this);
                automatic_->setObjectName("backToAutomatic");
                connect(automatic_, &QPushButton::clicked, this, &SingleTransactionDetail::backToAutomatic);
                return FocusSpot::around(automatic_, this);
            },
            Qt::AlignLeft);
    addPart([this] { return keyOf({transaction_.voided ? "voided" : ""}); },
            [this] {
                removeOrRestore_ = new SavingButton(transaction_.voided ? "Restore" : "Remove from Records", this);
                removeOrRestore_->setObjectName("removeOrRestore");
                if (!transaction_.voided) setInk(removeOrRestore_, [] { return Theme::red(); }, QPalette::ButtonText);
                connect(removeOrRestore_, &QPushButton::clicked, this, &SingleTransactionDetail::removeOrRestore);
                return FocusSpot::around(removeOrRestore_, this);
            },
            Qt::AlignLeft);

    // What waits for this transaction, asked for here or in a detail shown before this one.
    DetailWrites& waiting = writes();
    connect(&waiting, &DetailWrites::started, this, &SingleTransactionDetail::writeStarted);
    connect(&waiting, &DetailWrites::answered, this, &SingleTransactionDetail::writeAnswered);
    connect(&waiting, &DetailWrites::rowsStarted, this, &SingleTransactionDetail::syncWaiting);
    connect(&waiting, &DetailWrites::rowsAnswered, this, &SingleTransactionDetail::syncWaiting);
    const WaitingWrites& held = waiting.waiting(transaction_.id);
    for (DetailWrite write : {DetailWrite::filing, DetailWrite::approval, DetailWrite::note, DetailWrite::assignment}) {
        if (held.waits(write)) showHeld(write, held);
    }
    syncWaiting();
    readSourceLine(std::move(knownSourceLine));
}

DetailWrites& SingleTransactionDetail::writes() const { return DetailWrites::of(runtime_); }

QString SingleTransactionDetail::keyOf(std::initializer_list<QString> facts) {
    QString key;
    for (const QString& fact : facts) {
        key += fact;
        key += QChar(0x1f);  // a unit separator: no text of a part holds one
    }
    return key;
}

void SingleTransactionDetail::addPart(std::function<QString()> key, std::function<QWidget*()> make,
                                      Qt::Alignment alignment) {
    Part part{std::move(key), std::move(make), alignment, QString(), nullptr};
    part.shown = part.key();
    part.widget = part.make();
    if (part.widget) static_cast<QVBoxLayout*>(layout())->addWidget(part.widget, 0, alignment);
    parts_.push_back(std::move(part));
}

namespace {

// `part` and every widget in it, in the order of the window's focus chain (`at`).
QList<QWidget*> chainOf(QWidget* part, const QHash<QWidget*, double>& at) {
    QList<QWidget*> widgets{part};
    widgets += part->findChildren<QWidget*>();
    widgets.removeIf([&at](QWidget* widget) { return widget->isWindow() || !at.contains(widget); });
    std::sort(widgets.begin(), widgets.end(), [&at](QWidget* a, QWidget* b) { return at.value(a) < at.value(b); });
    return widgets;
}

// Puts `widget` right after `after` in the focus chain. Qt moves only widgets that take the focus: one that takes none
// (a row, a spot around a control) is given a policy for the move, so that what it holds follows it in the chain.
void moveAfter(QWidget* after, QWidget* widget) {
    const Qt::FocusPolicy afterPolicy = after->focusPolicy();
    const Qt::FocusPolicy policy = widget->focusPolicy();
    if (afterPolicy == Qt::NoFocus) after->setFocusPolicy(Qt::TabFocus);
    if (policy == Qt::NoFocus) widget->setFocusPolicy(Qt::TabFocus);
    QWidget::setTabOrder(after, widget);
    if (afterPolicy == Qt::NoFocus) after->setFocusPolicy(Qt::NoFocus);
    if (policy == Qt::NoFocus) widget->setFocusPolicy(Qt::NoFocus);
}

}  // namespace

// A part made again takes its place in the focus chain (the Tab order, and the order a control's spot and a group
// box find their controls in): after the parts above it, rather than at the end of the window's chain, where a
// widget made last goes.
void SingleTransactionDetail::placeInTabOrder(std::size_t index) {
    // Each widget's place in the window's focus chain.
    QHash<QWidget*, double> at;
    QWidget* top = window();
    QWidget* widget = top;
    do {
        at.insert(widget, static_cast<double>(at.size()));
        widget = widget->nextInFocusChain();
    } while (widget && widget != top && !at.contains(widget));
    // After the last widget of the parts above it (the header, never made again, is always there).
    QWidget* after = nullptr;
    for (std::size_t i = 0; i < index; ++i) {
        if (!parts_[i].widget) continue;
        const QList<QWidget*> above = chainOf(parts_[i].widget, at);
        if (!above.isEmpty() && (!after || at.value(above.last()) > at.value(after))) after = above.last();
    }
    if (!after) return;
    for (QWidget* mine : chainOf(parts_[index].widget, at)) {
        moveAfter(after, mine);
        after = mine;
    }
}

void SingleTransactionDetail::refresh(const LedgerTransaction& transaction, std::optional<SourceLine> knownSourceLine) {
    // What the user typed and has not saved, against what was loaded until now.
    const Draft typed = draft();
    transaction_ = transaction;
    loadedMerchantID_.reset();
    shownSuggestion_.reset();
    load();

    // A focus in a part that goes waits on the pane's page, as it would if the whole detail were made again.
    QWidget* page = nullptr;
    for (QWidget* up = parentWidget(); up && !page; up = up->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(up); area && area->widget() && area->widget()->isAncestorOf(this))
            page = area->widget();
    }
    auto* column = static_cast<QVBoxLayout*>(layout());
    int place = 0;
    const FileLineText* lineBefore = sourceLine_;
    bool made = false;
    QList<QWidget*> madeParts;
    for (std::size_t i = 0; i < parts_.size(); ++i) {
        Part& part = parts_[i];
        QString key = part.key();
        if (key == part.shown) {
            if (part.widget) ++place;
            continue;
        }
        part.shown = std::move(key);
        QWidget* old = std::exchange(part.widget, part.make());
        made = true;
        if (old) column->removeWidget(old);
        if (part.widget) {
            column->insertWidget(place++, part.widget, 0, part.alignment);
            placeInTabOrder(i);
        }
        if (old) {
            // A focus in the old part goes to its counterpart in the new one, else waits on the page.
            if (part.widget) {
                FocusHandover::replace(old, part.widget, page);
            } else {
                FocusHandover::remove(old, page);
            }
            // Out of the detail at once: what it holds is only what it shows.
            old->setParent(nullptr);
        }
        if (part.widget) madeParts << part.widget;
    }
    // Shown now, not a turn later as a layout shows what it is given: what the parts show is there at once, laid out
    // once with every focus already where it goes.
    if (isVisible() && !madeParts.isEmpty()) {
        // Laid out once for them all: a part shown lays its parent out again, and the pane's column is off meanwhile.
        column->setEnabled(false);
        for (QWidget* part : std::as_const(madeParts)) part->show();
        column->setEnabled(true);
        column->activate();
    }
    // The parts among the detail's children in their order, so that what it holds is read top to bottom (`texts`).
    if (made) {
        for (const Part& part : parts_) {
            if (part.widget) part.widget->raise();
        }
    }
    // A source part made again reads its kept bank line again, unless the pane knows it.
    if (sourceLine_ != lineBefore) readSourceLine(std::move(knownSourceLine));

    // The editors take what a detail made now would show: what it loads, the values of the writes that wait, and
    // over those what was typed. A field already showing its value is left alone, its cursor and selection with it.
    const WaitingWrites& w = writes().waiting(transaction_.id);
    QString merchant = loadedMerchant_;
    TransactionKind kind = loadedKind_;
    std::optional<UUID> category = loadedCategory_;
    bool remember = false;
    if (w.filing) {
        merchant = w.filing->merchantName;
        kind = w.filing->kind;
        category = w.filing->categoryID;
        remember = w.filing->remember;
    } else {
        if (typed.merchantName) merchant = *typed.merchantName;
        if (typed.kind) kind = *typed.kind;
        if (typed.categoryID) category = *typed.categoryID;
        if (typed.remember && !w.approval) remember = *typed.remember;
    }
    if (w.approval) remember = *w.approval;
    if (merchantField_->text() != merchant) {
        merchantField_->setText(merchant);
        merchantField_->setCursorPosition(0);
    }
    kind_ = kind;
    categoryID_ = category;
    remember_->setChecked(remember);
    const QString note = w.note ? *w.note : typed.note ? *typed.note : qt(transaction_.note);
    if (noteField_->text() != note) noteField_->setText(note);
    assignmentPicker_->setAssignment(w.assignment ? *w.assignment : runtime_.ledger().assignment(transaction_));
    fillHeader();
    drawExplanation_();
    syncWaiting();
}

void SingleTransactionDetail::load() {
    const Ledger& ledger = runtime_.ledger();
    shownRow_ = ShownFiling::ofRow(transaction_, ledger);
    if (transaction_.suggestion) shownSuggestion_ = ShownFiling::ofSuggestion(*transaction_.suggestion, ledger);
    if (const Merchant* merchant = ledger.merchant(transaction_.merchantID)) {
        loadedMerchant_ = qt(merchant->name);
        loadedMerchantID_ = merchant->id;
    } else if (transaction_.suggestion && transaction_.suggestion->merchantName) {
        loadedMerchant_ = qt(*transaction_.suggestion->merchantName);
        loadedMerchantID_ = shownSuggestion_->merchantID;
    } else {
        loadedMerchant_ = qt(MerchantText::titleCase(MerchantText::readKey(transaction_.rawDescription)));
    }
    TransactionKind kind = transaction_.kind;
    if (kind == TransactionKind::unknown) {
        if (transaction_.suggestion) {
            kind = transaction_.suggestion->kind;
        } else {
            kind = transaction_.amount > 0 ? TransactionKind::income : TransactionKind::expense;
        }
        if (kind == TransactionKind::unknown) kind = TransactionKind::expense;
    }
    loadedKind_ = kind;
    loadedCategory_ = transaction_.categoryID;
    if (!loadedCategory_ && transaction_.suggestion) loadedCategory_ = transaction_.suggestion->categoryID;
    kind_ = loadedKind_;
    categoryID_ = loadedCategory_;
}

// What the suggestion box shows; empty when there is none.
QString SingleTransactionDetail::suggestionKey() const {
    if (!transaction_.suggestion) return QString();
    const Suggestion& suggestion = *transaction_.suggestion;
    const LedgerCategory* category = runtime_.ledger().category(suggestion.categoryID);
    return keyOf({QStringLiteral("suggested"), QString::number(static_cast<int>(suggestion.source)),
                  suggestion.merchantName ? "merchant " + qt(*suggestion.merchantName) : QString(),
                  category ? "category " + qt(category->name) : qt(mossbridge::label(suggestion.kind)),
                  qt(suggestion.reason)});
}

// What the household box shows besides the picker, which follows the ledger by itself.
QString SingleTransactionDetail::householdKey() const {
    const Ledger& ledger = runtime_.ledger();
    const LedgerTransaction& t = transaction_;
    QStringList users;
    for (const std::string& user : ledger.cardUserNames(t)) users << qt(user);
    return keyOf({qt(ledger.assignmentName(ledger.assignment(t))),
                  t.cardIdentifier ? "card " + qt(*t.cardIdentifier) : QString(), users.join(QChar(0x1e)),
                  t.spendingAssignment ? QStringLiteral("own") : QString()});
}

QWidget* SingleTransactionDetail::header() {
    auto* box = new QWidget(this);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    headerIcon_ = new MerchantIconView(MerchantIconChoice::descriptor(transaction_, runtime_.ledger()), 40, box);
    titleRow->addWidget(headerIcon_);
    headerName_ = text(QString(), box, Theme::withWeight(Theme::title2Font(), QFont::DemiBold));
    headerName_->setObjectName("detailMerchant");
    titleRow->addWidget(headerName_, 1);
    column->addLayout(titleRow);
    // The amount in the transaction's own currency.
    headerAmount_ = new MoneyText(transaction_.amount, qt(transaction_.currency), true, box);
    headerAmount_->setFont(Theme::withMonospacedDigits(Theme::title3Font()));
    headerAmount_->setObjectName("detailAmount");
    column->addWidget(headerAmount_);
    headerSubtitle_ = new Caption(QString(), box);
    headerSubtitle_->setTextFormat(Qt::PlainText);
    headerSubtitle_->setObjectName("detailSubtitle");
    column->addWidget(headerSubtitle_);
    fillHeader();
    return box;
}

// The header's icon, name, amount and subtitle, as the transaction and the ledger have them; one already showing its
// value is left alone.
void SingleTransactionDetail::fillHeader() {
    const Ledger& ledger = runtime_.ledger();
    const MerchantIconDescriptor icon = MerchantIconChoice::descriptor(transaction_, ledger);
    if (!(headerIcon_->descriptor() == icon)) headerIcon_->setDescriptor(icon);
    const QString name = qt(TransactionRows::merchantName(transaction_, ledger));
    if (headerName_->text() != name) headerName_->setText(name);
    headerAmount_->setAmount(transaction_.amount, qt(transaction_.currency));
    QStringList parts{DateTimeText::date(transaction_.date)};
    if (transaction_.postedDate && *transaction_.postedDate != transaction_.date) {
        parts << "posted " + DateTimeText::date(*transaction_.postedDate);
    }
    const Account* account = ledger.account(transaction_.accountID);
    parts << (account ? qt(account->name) : QString());
    if (transaction_.status == TransactionStatus::pending) parts << "pending, not counted yet";
    const QString subtitle = parts.join(QString::fromUtf8(" · "));
    if (headerSubtitle_->text() != subtitle) headerSubtitle_->setText(subtitle);
}

QWidget* SingleTransactionDetail::suggestionBox() {
    const Ledger& ledger = runtime_.ledger();
    const Suggestion& suggestion = *transaction_.suggestion;
    auto* box = new QWidget(this);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    const QString who = suggestion.source == MatchMethod::ai ? QString(kModelName) + " suggests" : "Suggested";
    auto* label = new Caption(who, box);
    label->setObjectName("suggestionSource");
    label->setForegroundRole(QPalette::WindowText);
    QWidget* source = symbolLabel("sparkles", label, box);
    setInk(source, [] { return Theme::accent(); });  // the skin's accent, not the selection colour
    column->addWidget(source);
    const LedgerCategory* category = ledger.category(suggestion.categoryID);
    const QString target = category ? qt(category->name) : qt(mossbridge::label(suggestion.kind));
    const QString headline =
        suggestion.merchantName ? qt(*suggestion.merchantName) + QString::fromUtf8(" · ") + target : target;
    auto* headlineLabel = text(headline, box, Theme::withWeight(Theme::calloutFont(), QFont::Medium));
    headlineLabel->setObjectName("suggestionHeadline");
    column->addWidget(headlineLabel);
    auto* reason = new Caption(qt(suggestion.reason), box);
    reason->setTextFormat(Qt::PlainText);  // a model's reason, never markup
    column->addWidget(reason);
    approve_ = new SavingButton("Approve", box);
    approve_->setObjectName("approve");
    connect(approve_, &QPushButton::clicked, this, &SingleTransactionDetail::approve);
    column->addWidget(FocusSpot::around(approve_, box), 0, Qt::AlignLeft);
    return box;
}

QWidget* SingleTransactionDetail::householdBox() {
    const Ledger& ledger = runtime_.ledger();
    imported_ = nullptr;
    auto* box = new QWidget(this);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    const SpendingAssignment assignment = ledger.assignment(transaction_);
    column->addWidget(text(qt(ledger.assignmentName(assignment)), box, Theme::headlineFont()));
    assignmentPicker_ = new AssignmentPicker(runtime_, "Assign spending to", box);
    assignmentPicker_->setObjectName("assignmentPicker");
    assignmentPicker_->combo()->setObjectName("assignmentCombo");
    // A few letters of a name at the least, so that the picker and its title fit the floating detail.
    assignmentPicker_->combo()->setMinimumContentsLength(5);
    assignmentPicker_->setAssignment(assignment);
    const UUID id = transaction_.id;
    connect(assignmentPicker_, &AssignmentPicker::assignmentPicked, this, [this, id](const SpendingAssignment& picked) {
        // Picked again while the one before waits, it goes back to the value being written.
        if (!writes().start(id, DetailWrite::assignment, [&](WaitingWrites& w) { w.assignment = picked; },
                            TransactionEdits::assignEdit(runtime_, picked, {id}))) {
            syncWaiting();
        }
    });
    assignmentSpot_ = FocusSpot::around(assignmentPicker_, box);
    column->addWidget(assignmentSpot_);
    if (transaction_.cardIdentifier) {
        auto* card = new Caption(qt(*transaction_.cardIdentifier), box);
        card->setTextFormat(Qt::PlainText);
        column->addWidget(card);
    }
    const std::vector<std::string> users = ledger.cardUserNames(transaction_);
    if (!users.empty()) {
        QStringList names;
        for (const std::string& user : users) names << qt(user);
        auto* cardUsers = new Caption("Card used by " + names.join(", "), box);
        cardUsers->setTextFormat(Qt::PlainText);
        column->addWidget(cardUsers);
    }
    if (transaction_.spendingAssignment) {
        imported_ = new SavingButton("Use Imported Assignment", box);
        imported_->setObjectName("useImportedAssignment");
        connect(imported_, &QPushButton::clicked, this, [this, id] {
            writes().start(id, DetailWrite::importedAssignment, [](WaitingWrites& w) { w.importedAssignment = true; },
                           TransactionEdits::assignEdit(runtime_, std::nullopt, {id}));
        });
        column->addWidget(FocusSpot::around(imported_, box), 0, Qt::AlignLeft);
    }
    return box;
}

QWidget* SingleTransactionDetail::editBox() {
    auto* box = new QWidget(this);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 2, 0, 2);
    column->setSpacing(8);
    merchantField_ = new QLineEdit(loadedMerchant_, box);
    // A name longer than the field shows its start, not its end (a field filled in code keeps its cursor there).
    merchantField_->setCursorPosition(0);
    merchantField_->setObjectName("merchantField");
    merchantField_->setPlaceholderText("Merchant");
    merchantSpot_ = FocusSpot::around(merchantField_, box);
    column->addWidget(merchantSpot_);
    auto* kinds = new KindChooser(box);
    kinds->setObjectName("kindChooser");
    kindGroup_ = kinds->group();
    kindSpot_ = FocusSpot::around(kinds, box);
    column->addWidget(kindSpot_);
    categoryPicker_ = new FittingCombo(box);
    categoryPicker_->setObjectName("categoryPicker");
    categoryPicker_->setAccessibleName("Category");
    // Sized for a few characters rather than its longest category name, which would widen the pane.
    categoryPicker_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    categoryPicker_->setMinimumContentsLength(12);
    categorySpot_ = FocusSpot::around(categoryPicker_, box);
    column->addWidget(categorySpot_);
    remember_ = new FittingSwitch("Remember for similar transactions", box);
    remember_->setObjectName("rememberSwitch");
    rememberSpot_ = FocusSpot::around(remember_, box);
    column->addWidget(rememberSpot_);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    saveFiling_ = new SavingButton("Save", box);
    saveFiling_->setObjectName("saveFiling");
    AccentButtonStyle::apply(saveFiling_);
    row->addWidget(FocusSpot::around(saveFiling_, box));
    column->addLayout(row);

    connect(kindGroup_, &QButtonGroup::idClicked, this, [this](int id) { setKind(static_cast<TransactionKind>(id)); });
    connect(categoryPicker_, &QComboBox::activated, this, [this](int index) {
        categoryID_ = UUID::parse(utf8(categoryPicker_->itemData(index).toString()));
        syncEditor();
    });
    connect(saveFiling_, &QPushButton::clicked, this, &SingleTransactionDetail::saveFiling);
    return box;
}

void SingleTransactionDetail::setKind(TransactionKind kind) {
    if (writes().waits(transaction_.id, DetailWrite::filing)) return;  // held with the filing being written
    // A category belongs to one group: switching between spending and income drops the other group's category.
    if (kind != kind_ && kind != TransactionKind::transfer && kind_ != TransactionKind::transfer) categoryID_.reset();
    if (kind != TransactionKind::transfer && categoryID_) {
        const LedgerCategory* category = runtime_.ledger().category(categoryID_);
        const CategoryGroup wanted = kind == TransactionKind::income ? CategoryGroup::income : CategoryGroup::expense;
        if (category && category->group != wanted) categoryID_.reset();
    }
    kind_ = kind;
    syncEditor();
}

void SingleTransactionDetail::setCategoryID(std::optional<UUID> id) {
    if (writes().waits(transaction_.id, DetailWrite::filing)) return;
    categoryID_ = id;
    syncEditor();
}

void SingleTransactionDetail::fillCategories() {
    const QSignalBlocker block(categoryPicker_);
    // The rows keep their places as names change and categories come and go: an open list stays open on them.
    if (categoryPicker_->count() == 0) categoryPicker_->addItem("Choose…", QString());
    const CategoryGroup wanted = kind_ == TransactionKind::income ? CategoryGroup::income : CategoryGroup::expense;
    std::vector<FittingCombo::Named> named;
    for (const LedgerCategory& category : runtime_.ledger().categories) {
        if (category.group == wanted) named.push_back({qt(category.name), qt(category.id.text())});
    }
    static_cast<FittingCombo*>(categoryPicker_)->syncItems(1, named);
    int current = categoryID_ ? categoryPicker_->findData(qt(categoryID_->text())) : 0;
    // A category deleted while a filing of it waits reads as none (the filing's outcome names it); one of the other
    // group is not offered, and shows as no row.
    if (current < 0 && !runtime_.ledger().category(categoryID_)) current = 0;
    if (categoryPicker_->currentIndex() != current) categoryPicker_->setCurrentIndex(current);
}

void SingleTransactionDetail::syncEditor() {
    // A category chosen and not saved that was deleted meanwhile is no longer a choice: the editor reads as a detail
    // made now would ("Choose…"), and Save waits for another. (One held with a filing that waits stays until its
    // outcome, which names it.)
    if (!saveFiling_->isSaving() && categoryID_ && !runtime_.ledger().category(categoryID_)) categoryID_.reset();
    if (QAbstractButton* segment = kindGroup_->button(static_cast<int>(kind_))) segment->setChecked(true);
    categoryPicker_->setVisible(kind_ != TransactionKind::transfer);
    categorySpot_->setVisible(kind_ != TransactionKind::transfer);
    fillCategories();
    if (!saveFiling_->isSaving()) saveFiling_->setEnabled(kind_ == TransactionKind::transfer || categoryID_.has_value());
}

void SingleTransactionDetail::syncWaiting() {
    const WaitingWrites& w = writes().waiting(transaction_.id);
    // A change of the list's actions that writes this transaction too waits here as the detail's own would.
    const auto listed = [this](DetailWrite write) { return writes().waitsForRows(transaction_.id, write); };
    // The fields of a write that waits are held with the values being written; its button reads "Saving…".
    const bool filing = w.filing.has_value() || listed(DetailWrite::filing);
    merchantSpot_->setHeld(filing);
    kindSpot_->setHeld(filing);
    categorySpot_->setHeld(filing);
    rememberSpot_->setHeld(filing || w.approval.has_value());
    saveFiling_->setSaving(filing);
    syncEditor();
    if (!filing) takeBack(saveFiling_);
    setSaving(approve_, w.approval.has_value());
    noteSpot_->setHeld(w.note.has_value());
    saveNote_->setSaving(w.note.has_value());
    syncNote();
    if (!w.note) takeBack(saveNote_);
    const bool imported = w.importedAssignment || listed(DetailWrite::importedAssignment);
    assignmentSpot_->setHeld(w.assignment || imported || listed(DetailWrite::assignment));
    setSaving(imported_, imported);
    setSaving(removeOrRestore_, w.removeOrRestore || listed(DetailWrite::removeOrRestore));
    setSaving(automatic_, w.backToAutomatic || listed(DetailWrite::backToAutomatic));
    setSaving(keep_, w.keep);
}

void SingleTransactionDetail::showHeld(DetailWrite write, const WaitingWrites& held) {
    switch (write) {
        case DetailWrite::filing:
            if (!held.filing) return;
            if (merchantField_->text() != held.filing->merchantName) {
                merchantField_->setText(held.filing->merchantName);
                merchantField_->setCursorPosition(0);
            }
            kind_ = held.filing->kind;
            categoryID_ = held.filing->categoryID;
            remember_->setChecked(held.filing->remember);
            break;
        case DetailWrite::approval:
            if (held.approval) remember_->setChecked(*held.approval);
            break;
        case DetailWrite::note:
            if (held.note && noteField_->text() != *held.note) noteField_->setText(*held.note);
            break;
        case DetailWrite::assignment:
            if (held.assignment) assignmentPicker_->setAssignment(*held.assignment);
            break;
        default:
            break;
    }
}

void SingleTransactionDetail::writeStarted(const UUID& id, DetailWrite write) {
    if (id != transaction_.id) return;
    showHeld(write, writes().waiting(id));
    syncWaiting();
}

void SingleTransactionDetail::writeAnswered(const UUID& id, DetailWrite write, bool saved, const WaitingWrites& held) {
    if (id != transaction_.id) return;
    const LedgerTransaction* stored = runtime_.ledger().transaction(id);
    switch (write) {
        case DetailWrite::filing:
            if (saved) {
                // The editors show what is stored; the switch asks about this one filing, so the next starts off.
                merchantField_->setText(loadedMerchant_);
                merchantField_->setCursorPosition(0);
                kind_ = loadedKind_;
                categoryID_ = loadedCategory_;
                remember_->setChecked(false);
            } else {
                showHeld(write, held);  // given back as typed, to be saved again
            }
            break;
        case DetailWrite::approval:
            remember_->setChecked(!saved && *held.approval);
            break;
        case DetailWrite::note:
            // Saved, the field shows the note as stored; failed, it keeps what was typed.
            if (saved && stored) noteField_->setText(qt(stored->note));
            break;
        case DetailWrite::assignment:
        case DetailWrite::importedAssignment:
            // The picker shows what is stored: the new assignment, or the one a failed write left.
            if (stored) assignmentPicker_->setAssignment(runtime_.ledger().assignment(*stored));
            break;
        default:
            break;
    }
    // A write still waiting of another kind keeps its values.
    const WaitingWrites& still = writes().waiting(id);
    if (write == DetailWrite::filing && still.approval) showHeld(DetailWrite::approval, still);
    if (write == DetailWrite::approval && still.filing) showHeld(DetailWrite::filing, still);
    syncWaiting();
}

void SingleTransactionDetail::saveFiling() {
    const std::string name = utf8(merchantField_->text());
    const TransactionKind kind = kind_;
    const std::optional<UUID> category = kind == TransactionKind::transfer ? std::nullopt : categoryID_;
    if (kind != TransactionKind::transfer && !category) return;
    // A category gone that the picker no longer shows is no choice: the editor reads "Choose…" (see `syncEditor`).
    // One the picker still shows is pressed as shown, and its filing is refused with a sentence naming it.
    if (category && !runtime_.ledger().category(category) &&
        categoryPicker_->currentData().toString() != qt(category->text())) {
        categoryID_.reset();
        syncEditor();
        return;
    }
    const bool remember = remember_->isChecked();
    const UUID id = transaction_.id;
    const Date now = runtime_.now();
    // What the editor shows is what is filed: the merchant the field was loaded with, while its name is kept, is that
    // record (renamed or merged meanwhile, still the one shown); the category is the one the picker shows.
    ShownFiling shown;
    if (loadedMerchantID_ && merchantField_->text() == loadedMerchant_) shown.merchantID = loadedMerchantID_;
    shown.merchantName = name;
    shown.nameIfGone = true;
    shown.kind = kind;
    if (category) {
        shown.categoryID = category;
        const bool picked = categoryPicker_->currentData().toString() == qt(category->text());
        const LedgerCategory* known = runtime_.ledger().category(category);
        shown.categoryName = picked ? utf8(categoryPicker_->currentText()) : known ? known->name : std::string();
    }
    const QString what = QStringLiteral("the filing");
    LedgerEdit filing(what, DetailWrites::key(id, DetailWrite::filing), [id, shown, remember, what, now](Ledger& ledger) {
        return fileAsShown(ledger, {id}, shown, FilingPress{what, "Edit ", true, remember}, now);
    });
    // Retried with another merchant typed, the filing makes a merchant of its own.
    filing.sameTry = merchantField_->text().trimmed().toCaseFolded();
    // Remembered, the filing teaches the merchant and files its other transactions again: away from the window.
    filing.away = remember;
    // Held as the editor has it (a category chosen before Transfer included), so a failure gives back what was typed.
    writes().start(
        id, DetailWrite::filing,
        [&](WaitingWrites& w) { w.filing = WaitingWrites::Filing{merchantField_->text(), kind_, categoryID_, remember}; },
        std::move(filing));
}

void SingleTransactionDetail::approve() {
    const bool remember = remember_->isChecked();
    const UUID id = transaction_.id;
    const Date now = runtime_.now();
    // The suggestion the pane shows is what is approved, whatever lands on the row before its turn.
    ShownFilings shown;
    if (shownSuggestion_) shown.emplace_back(id, *shownSuggestion_);
    LedgerEdit approval("the approval", DetailWrites::key(id, DetailWrite::approval),
                        [shown = std::move(shown), remember, now](Ledger& ledger) {
                            return approveAsShown(ledger, shown, remember, QStringLiteral("the approval"), now);
                        });
    // Remembered, it files the merchant's other transactions again: away from the window.
    approval.away = remember;
    writes().start(id, DetailWrite::approval, [remember](WaitingWrites& w) { w.approval = remember; },
                   std::move(approval));
}

void SingleTransactionDetail::looksRight() {
    const UUID id = transaction_.id;
    const Date now = runtime_.now();
    // The filing the pane shows is what is kept, whatever lands on the row before its turn.
    const ShownFilings shown{{id, shownRow_}};
    LedgerEdit keep("the filing", DetailWrites::key(id, DetailWrite::keep), [shown, now](Ledger& ledger) {
        return keepAsShown(ledger, shown, QStringLiteral("the filing"), now);
    });
    writes().start(id, DetailWrite::keep, [](WaitingWrites& w) { w.keep = true; }, std::move(keep));
}

void SingleTransactionDetail::removeOrRestore() {
    writes().start(transaction_.id, DetailWrite::removeOrRestore, [](WaitingWrites& w) { w.removeOrRestore = true; },
                   TransactionEdits::setVoidedEdit(runtime_, {transaction_.id}, !transaction_.voided));
}

void SingleTransactionDetail::backToAutomatic() {
    writes().start(transaction_.id, DetailWrite::backToAutomatic, [](WaitingWrites& w) { w.backToAutomatic = true; },
                   TransactionEdits::resetToAutomaticEdit(runtime_, {transaction_.id}));
}

SingleTransactionDetail::Draft SingleTransactionDetail::draft() const {
    Draft draft;
    const WaitingWrites& w = writes().waiting(transaction_.id);
    if (!w.filing) {
        if (merchantField_->text() != loadedMerchant_) draft.merchantName = merchantField_->text();
        if (kind_ != loadedKind_) draft.kind = kind_;
        if (categoryID_ != loadedCategory_) draft.categoryID = categoryID_;
        if (!w.approval && remember_->isChecked()) draft.remember = true;
    }
    if (!w.note && noteField_->text() != qt(transaction_.note)) draft.note = noteField_->text();
    return draft;
}

void SingleTransactionDetail::applyDraft(const Draft& draft) {
    const WaitingWrites& w = writes().waiting(transaction_.id);
    if (!w.filing) {
        if (draft.merchantName) {
            merchantField_->setText(*draft.merchantName);
            merchantField_->setCursorPosition(0);  // the panel puts back a cursor the user had in the field
        }
        if (draft.kind) kind_ = *draft.kind;
        if (draft.categoryID) categoryID_ = *draft.categoryID;
        if (draft.remember && !w.approval) remember_->setChecked(*draft.remember);
    }
    if (draft.note && !w.note) noteField_->setText(*draft.note);
    syncEditor();
    syncNote();
}

QStringList SingleTransactionDetail::texts() const {
    QStringList all;
    for (QWidget* child : findChildren<QWidget*>()) {
        if (!child->isVisibleTo(this)) continue;
        if (auto* label = qobject_cast<QLabel*>(child)) all << label->text();
        if (auto* file = qobject_cast<FileLineText*>(child)) all << file->text();
        if (auto* button = qobject_cast<QPushButton*>(child)) all << button->text();
        if (auto* box = qobject_cast<QGroupBox*>(child)) all << box->title();
    }
    return all;
}

void SingleTransactionDetail::openCorrection() {
    auto* sheet = new TransactionCorrectionSheet(runtime_, transaction_.id, window());
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
}

void SingleTransactionDetail::openSplit() {
    auto* sheet = new TransactionSplitSheet(runtime_, transaction_.id, window());
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
}

}  // namespace mossbridge
