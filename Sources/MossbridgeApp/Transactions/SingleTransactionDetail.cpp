#include "Transactions/SingleTransactionDetail.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "Appearance/FileLineText.h"
#include "Appearance/LedgerStyle.h"
#include "Appearance/LiveInk.h"
#include "Appearance/MerchantIconChoice.h"
#include "Appearance/MerchantIconView.h"
#include "Appearance/StyledViews.h"
#include "Appearance/Theme.h"
#include "Appearance/WrappingLabel.h"
#include "Controls/HouseholdControls.h"
#include "Controls/KindChooser.h"
#include "Controls/SavingButton.h"
#include "Intelligence/IntelligenceController.h"
#include "Matching/MerchantText.h"
#include "Reports/TransactionRows.h"
#include "Runtime/DateTimeText.h"
#include "Runtime/LedgerRuntime.h"
#include "Transactions/NoteField.h"
#include "Transactions/TransactionEdits.h"
#include "Transactions/TransactionEntrySheets.h"
#include "Values/PlatformWords.h"

namespace mossbridge {

namespace {

QLabel* text(const QString& value, QWidget* parent, int pixelSize, QFont::Weight weight = QFont::Normal) {
    auto* label = new WrappingLabel(value, parent);  // however long the name, never wider than the pane
    label->setTextFormat(Qt::PlainText);  // names and texts from the bank or the model, never markup
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setFont(Theme::interfaceFont(pixelSize, weight));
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

ChargeExplainerState chargeExplainer(LedgerRuntime& runtime) {
    ChargeExplainerState state;
    if (auto reason = IntelligenceController::of(runtime).modelUnavailableReason()) state.unavailableReason = qt(*reason);
    return state;
}

SingleTransactionDetail::SingleTransactionDetail(LedgerRuntime& runtime, const LedgerTransaction& transaction,
                                                 QWidget* parent, std::optional<SourceLine> knownSourceLine)
    : QWidget(parent),
      runtime_(runtime),
      transaction_(transaction),
      shown_(std::make_shared<Draft::Shown>()) {
    shown_->detail = this;
    setObjectName("singleTransactionDetail");
    load();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(header());
    if (transaction_.suggestion) column->addWidget(group(QString(), suggestionBox(), this));
    column->addWidget(group("Household", householdBox(), this));
    column->addWidget(group("Merchant and category", editBox(), this));
    column->addWidget(group("Transaction details", detailsBox(), this));
    column->addWidget(group("Why it's filed this way", whyBox(), this));
    column->addWidget(group("What is this charge?", explainBox(), this));
    column->addWidget(group(transaction_.isManualEntry() ? "Manual source" : "From your bank", sourceBox(), this));
    column->addWidget(group("Note", noteBox(), this));
    if (transaction_.method == MatchMethod::manual) {
        auto* automatic = new QPushButton("Back to Automatic Matching", this);
        automatic->setObjectName("backToAutomatic");
        connect(automatic, &QPushButton::clicked, this, &SingleTransactionDetail::backToAutomatic);
        column->addWidget(automatic, 0, Qt::AlignLeft);
    }
    auto* remove = new QPushButton(transaction_.voided ? "Restore" : "Remove from Records", this);
    remove->setObjectName("removeOrRestore");
    if (!transaction_.voided) {
        QPalette red = remove->palette();
        red.setColor(QPalette::ButtonText, Theme::red());
        remove->setPalette(red);
    }
    connect(remove, &QPushButton::clicked, this, &SingleTransactionDetail::removeOrRestore);
    column->addWidget(remove, 0, Qt::AlignLeft);
    readSourceLine(std::move(knownSourceLine));
}

void SingleTransactionDetail::load() {
    const Ledger& ledger = runtime_.ledger();
    if (const Merchant* merchant = ledger.merchant(transaction_.merchantID)) {
        loadedMerchant_ = qt(merchant->name);
    } else if (transaction_.suggestion && transaction_.suggestion->merchantName) {
        loadedMerchant_ = qt(*transaction_.suggestion->merchantName);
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

QWidget* SingleTransactionDetail::header() {
    const Ledger& ledger = runtime_.ledger();
    auto* box = new QWidget(this);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    titleRow->addWidget(new MerchantIconView(MerchantIconChoice::descriptor(transaction_, ledger), 40, box));
    auto* name = text(qt(TransactionRows::merchantName(transaction_, ledger)), box, 17, QFont::DemiBold);
    name->setObjectName("detailMerchant");
    titleRow->addWidget(name, 1);
    column->addLayout(titleRow);
    // The amount in the transaction's own currency.
    auto* amount = new MoneyText(transaction_.amount, qt(transaction_.currency), true, box);
    amount->setFont(Theme::withMonospacedDigits(Theme::interfaceFont(15)));
    amount->setObjectName("detailAmount");
    column->addWidget(amount);
    QStringList parts{DateTimeText::date(transaction_.date)};
    if (transaction_.postedDate && *transaction_.postedDate != transaction_.date) {
        parts << "posted " + DateTimeText::date(*transaction_.postedDate);
    }
    const Account* account = ledger.account(transaction_.accountID);
    parts << (account ? qt(account->name) : QString());
    if (transaction_.status == TransactionStatus::pending) parts << "pending, not counted yet";
    auto* subtitle = new Caption(parts.join(QString::fromUtf8(" · ")), box);
    subtitle->setTextFormat(Qt::PlainText);
    subtitle->setObjectName("detailSubtitle");
    column->addWidget(subtitle);
    return box;
}

QWidget* SingleTransactionDetail::suggestionBox() {
    const Ledger& ledger = runtime_.ledger();
    const Suggestion& suggestion = *transaction_.suggestion;
    auto* box = new QWidget(this);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    const QString who = suggestion.source == MatchMethod::ai ? QString(kModelName) + " suggests" : "Suggested";
    auto* label = new Caption(QString::fromUtf8("\u2726 ") + who, box);
    label->setObjectName("suggestionSource");
    label->setForegroundRole(QPalette::WindowText);
    setInk(label, [] { return Theme::accent(); });  // the skin's accent, not the selection colour
    column->addWidget(label);
    const LedgerCategory* category = ledger.category(suggestion.categoryID);
    const QString target = category ? qt(category->name) : qt(mossbridge::label(suggestion.kind));
    const QString headline =
        suggestion.merchantName ? qt(*suggestion.merchantName) + QString::fromUtf8(" · ") + target : target;
    column->addWidget(text(headline, box, 13, QFont::Medium));
    auto* reason = new Caption(qt(suggestion.reason), box);
    reason->setTextFormat(Qt::PlainText);  // a model's reason, never markup
    column->addWidget(reason);
    approve_ = new SavingButton("Approve", box);
    approve_->setObjectName("approve");
    connect(approve_, &QPushButton::clicked, this, &SingleTransactionDetail::approve);
    column->addWidget(approve_, 0, Qt::AlignLeft);
    return box;
}

QWidget* SingleTransactionDetail::householdBox() {
    const Ledger& ledger = runtime_.ledger();
    auto* box = new QWidget(this);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    const SpendingAssignment assignment = ledger.assignment(transaction_);
    column->addWidget(text(qt(ledger.assignmentName(assignment)), box, 13, QFont::DemiBold));
    assignmentPicker_ = new AssignmentPicker(runtime_, "Assign spending to", box);
    assignmentPicker_->setAssignment(assignment);
    const UUID id = transaction_.id;
    connect(assignmentPicker_, &AssignmentPicker::assignmentPicked, this, [this, id](const SpendingAssignment& picked) {
        TransactionEdits::assign(runtime_, picked, {id}, nullptr, [shown = shown_](bool saved) {
            if (SingleTransactionDetail* detail = shown->detail; detail && !saved) detail->assignmentRefused();
        });
    });
    column->addWidget(assignmentPicker_);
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
        auto* imported = new QPushButton("Use Imported Assignment", box);
        imported->setObjectName("useImportedAssignment");
        connect(imported, &QPushButton::clicked, this,
                [this, id] { TransactionEdits::assign(runtime_, std::nullopt, {id}); });
        column->addWidget(imported, 0, Qt::AlignLeft);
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
    column->addWidget(merchantField_);
    auto* kinds = new KindChooser(box);
    kindGroup_ = kinds->group();
    column->addWidget(kinds);
    categoryPicker_ = new QComboBox(box);
    categoryPicker_->setObjectName("categoryPicker");
    categoryPicker_->setAccessibleName("Category");
    // Sized for a few characters rather than its longest category name, which would widen the pane.
    categoryPicker_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    categoryPicker_->setMinimumContentsLength(12);
    column->addWidget(categoryPicker_);
    remember_ = new QCheckBox("Remember for similar transactions", box);
    remember_->setObjectName("rememberSwitch");
    column->addWidget(remember_);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    saveFiling_ = new SavingButton("Save", box);
    saveFiling_->setObjectName("saveFiling");
    AccentButtonStyle::apply(saveFiling_);
    row->addWidget(saveFiling_);
    column->addLayout(row);

    connect(kindGroup_, &QButtonGroup::idClicked, this, [this](int id) { setKind(static_cast<TransactionKind>(id)); });
    connect(categoryPicker_, &QComboBox::activated, this, [this](int index) {
        categoryID_ = UUID::parse(utf8(categoryPicker_->itemData(index).toString()));
        syncEditor();
    });
    connect(saveFiling_, &QPushButton::clicked, this, &SingleTransactionDetail::saveFiling);
    syncEditor();
    return box;
}

void SingleTransactionDetail::setKind(TransactionKind kind) {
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
    categoryID_ = id;
    syncEditor();
}

void SingleTransactionDetail::fillCategories() {
    const QSignalBlocker block(categoryPicker_);
    categoryPicker_->clear();
    categoryPicker_->addItem("Choose…", QString());
    const CategoryGroup wanted = kind_ == TransactionKind::income ? CategoryGroup::income : CategoryGroup::expense;
    for (const LedgerCategory& category : runtime_.ledger().categories) {
        if (category.group == wanted) categoryPicker_->addItem(qt(category.name), qt(category.id.text()));
    }
    const int current = categoryID_ ? categoryPicker_->findData(qt(categoryID_->text())) : 0;
    categoryPicker_->setCurrentIndex(current);
}

void SingleTransactionDetail::syncEditor() {
    if (QAbstractButton* segment = kindGroup_->button(static_cast<int>(kind_))) segment->setChecked(true);
    categoryPicker_->setVisible(kind_ != TransactionKind::transfer);
    fillCategories();
    // While a write waits, its button reads "Saving…" at one width and keeps the focus from the fields below it.
    saveFiling_->setSaving(shown_->filingWaits);
    if (!shown_->filingWaits) saveFiling_->setEnabled(kind_ == TransactionKind::transfer || categoryID_.has_value());
    if (approve_) approve_->setSaving(shown_->approvalWaits);
}

void SingleTransactionDetail::saveFiling() {
    if (shown_->filingWaits) return;
    const std::string name = utf8(merchantField_->text());
    const TransactionKind kind = kind_;
    const std::optional<UUID> category = kind == TransactionKind::transfer ? std::nullopt : categoryID_;
    const bool remember = remember_->isChecked();
    const UUID id = transaction_.id;
    const Date now = runtime_.now();
    shown_->filingWaits = true;
    syncEditor();
    LedgerEdit filing;
    filing.what = "the filing";
    filing.body = [id, name, kind, category, remember, now](Ledger& ledger) {
        return ledger.classify({id}, name, kind, category, remember, "Edit " + name, now);
    };
    // Remembered, the filing teaches the merchant and files its other transactions again: away from the window.
    filing.away = remember;
    runtime_.edit(
        std::move(filing), nullptr,
        [shown = shown_, typed = merchantField_->text(), kind, category](bool saved) {
            shown->filingWaits = false;
            SingleTransactionDetail* detail = shown->detail;
            if (!detail) return;
            if (saved) {
                detail->filingSaved(typed, kind, category);
            } else {
                detail->syncEditor();
            }
        });
}

void SingleTransactionDetail::filingSaved(const QString& name, TransactionKind kind,
                                          const std::optional<UUID>& categoryID) {
    // The editors show what is stored again, unless the user has changed them since; the switch asks about this
    // one filing, so the next one starts with it off.
    if (merchantField_->text() == name) merchantField_->setText(loadedMerchant_);
    if (kind_ == kind && (kind == TransactionKind::transfer || categoryID_ == categoryID)) {
        kind_ = loadedKind_;
        categoryID_ = loadedCategory_;
    }
    remember_->setChecked(false);
    syncEditor();
}

void SingleTransactionDetail::approve() {
    if (shown_->approvalWaits) return;
    const bool remember = remember_->isChecked();
    const UUID id = transaction_.id;
    const Date now = runtime_.now();
    shown_->approvalWaits = true;
    syncEditor();
    LedgerEdit approval;
    approval.what = "the approval";
    approval.body = [id, remember, now](Ledger& ledger) { return ledger.approveSuggestions({id}, remember, now); };
    // Remembered, it files the merchant's other transactions again: away from the window.
    approval.away = remember;
    runtime_.edit(
        std::move(approval), nullptr,
        [shown = shown_](bool saved) {
            shown->approvalWaits = false;
            SingleTransactionDetail* detail = shown->detail;
            if (!detail) return;
            if (saved) detail->remember_->setChecked(false);
            detail->syncEditor();
        });
}

void SingleTransactionDetail::looksRight() {
    const UUID id = transaction_.id;
    const Date now = runtime_.now();
    runtime_.edit("the filing",
                  [id, now](Ledger& ledger) { return ledger.confirmAIFiled({id}, now); });
}

void SingleTransactionDetail::assignmentRefused() {
    // The picker showed the refused choice; it goes back to what is stored.
    if (const LedgerTransaction* stored = runtime_.ledger().transaction(transaction_.id)) {
        assignmentPicker_->setAssignment(runtime_.ledger().assignment(*stored));
    }
}

void SingleTransactionDetail::removeOrRestore() { TransactionEdits::setVoided(runtime_, {transaction_.id}, !transaction_.voided); }

void SingleTransactionDetail::backToAutomatic() { TransactionEdits::resetToAutomatic(runtime_, {transaction_.id}); }

SingleTransactionDetail::Draft SingleTransactionDetail::draft() const {
    Draft draft;
    if (merchantField_->text() != loadedMerchant_) draft.merchantName = merchantField_->text();
    if (kind_ != loadedKind_) draft.kind = kind_;
    if (categoryID_ != loadedCategory_) draft.categoryID = categoryID_;
    if (remember_->isChecked()) draft.remember = true;
    if (noteField_->text() != qt(transaction_.note)) draft.note = noteField_->text();
    draft.shown = shown_;
    return draft;
}

void SingleTransactionDetail::applyDraft(const Draft& draft) {
    if (draft.merchantName) {
        merchantField_->setText(*draft.merchantName);
        merchantField_->setCursorPosition(0);  // the panel puts back a cursor the user had in the field
    }
    if (draft.kind) kind_ = *draft.kind;
    if (draft.categoryID) categoryID_ = *draft.categoryID;
    if (draft.remember) remember_->setChecked(*draft.remember);
    if (draft.note) noteField_->setText(*draft.note);
    if (draft.shown) {
        shown_ = draft.shown;
        shown_->detail = this;
    }
    syncEditor();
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
