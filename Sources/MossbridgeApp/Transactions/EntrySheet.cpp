#include "Transactions/EntrySheet.h"

#include <algorithm>
#include <optional>

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QFrame>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "Appearance/LedgerStyle.h"
#include "Appearance/StyledViews.h"
#include "Appearance/Theme.h"
#include "Controls/SheetFocus.h"
#include "Controls/SheetSave.h"
#include "Shell/FieldPlace.h"
#include "Ledger/EntryError.h"
#include "Runtime/LedgerRuntime.h"
#include "Values/UUID.h"

namespace mossbridge {

// --- The picker ---

namespace {

// Marks a picker's item as a choice of the sheet's own.
constexpr int kChoiceRole = Qt::UserRole + 0x57;

}  // namespace

EntryPicker::EntryPicker(QWidget* parent) : FittingCombo(parent) {
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(8);
    setSizePolicy(QSizePolicy::Expanding, sizePolicy().verticalPolicy());
    // The room it asks for follows its own choices as they come and go.
    QAbstractItemModel* items = model();
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(items, signal, this, [this] { updateGeometry(); });
    connect(items, &QAbstractItemModel::modelReset, this, [this] { updateGeometry(); });
    connect(items, &QAbstractItemModel::dataChanged, this, [this] { updateGeometry(); });
}

void EntryPicker::addChoice(const QString& text, const QVariant& value) {
    addItem(text, value);
    setItemData(count() - 1, true, kChoiceRole);
}

bool EntryPicker::isChoice(int row) const { return itemData(row, kChoiceRole).toBool(); }

int EntryPicker::wholeWidth() const {
    int width = 0;
    for (int row = 0; row < count(); ++row) {
        if (isChoice(row)) width = std::max(width, widthFor(itemText(row)));
    }
    return width;
}

QSize EntryPicker::sizeHint() const {
    QSize hint = FittingCombo::sizeHint();
    hint.setWidth(std::max(hint.width(), wholeWidth()));
    return hint;
}

QSize EntryPicker::minimumSizeHint() const {
    QSize hint = FittingCombo::minimumSizeHint();
    hint.setWidth(std::max(hint.width(), wholeWidth()));
    return hint;
}

// --- The sheet ---

EntrySheet::EntrySheet(LedgerRuntime& runtime, const QString& title, QWidget* parent)
    : QDialog(parent),
      runtime_(runtime),
      guard_(runtime),
      runtimeAlive_(&runtime),
      key_("entry " + QString::fromStdString(UUID::random().text())) {
    setWindowTitle(title);
    setWindowModality(Qt::WindowModal);
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    SheetFocus::startInFirstField(this);
    setMinimumSize(450, 340);
    resize(540, 580);
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(24, 24, 24, 24);
    column_->setSpacing(16);
    auto* heading = new QLabel(title, this);
    heading->setObjectName("sheetTitle");
    heading->setFont(Theme::sheetTitleFont());
    column_->addWidget(heading);
    // The fields, in one widget so that they are held as one while a save is pending. They scroll down when the sheet
    // is too low for them (its smallest size, with an error shown) rather than be squeezed over one another; never
    // sideways.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName("sheetFieldsArea");
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFocusPolicy(Qt::NoFocus);  // no Tab stop of its own: Tab goes from field to field
    fields_ = new QWidget;
    fields_->setObjectName("sheetFields");
    body_ = new QVBoxLayout(fields_);
    body_->setContentsMargins(0, 0, 0, 0);
    body_->setSpacing(16);
    scroll->setWidget(fields_);
    column_->addWidget(scroll, 1);
    saving_ = new SheetSave(runtime_, this);
    saving_->hold(fields_);

    errorBox_ = new QWidget(this);
    errorBox_->setObjectName("sheetError");
    errorBox_->hide();
    auto* errorColumn = new QVBoxLayout(errorBox_);
    errorColumn->setContentsMargins(0, 0, 0, 0);
    auto* errorTitle = new QLabel("Could not save this entry", errorBox_);
    errorTitle->setFont(Theme::headlineFont());
    errorText_ = new ErrorLabel(QString(), errorBox_);
    errorText_->setObjectName("sheetErrorText");
    auto* ok = new QPushButton("OK", errorBox_);
    ok->setObjectName("dismissError");
    ok->setAutoDefault(false);
    auto* okRow = new QHBoxLayout;
    okRow->addWidget(errorText_, 1);
    okRow->addWidget(ok, 0, Qt::AlignTop);
    errorColumn->addWidget(errorTitle);
    errorColumn->addLayout(okRow);
    connect(ok, &QPushButton::clicked, this, &EntrySheet::dismissError);
    // The error takes its room from the fields above it: what comes under it (a control under the fields, the
    // caption, the buttons) stays where it is.
    column_->addWidget(errorBox_);
    // The controls under the fields sit in one box, held as one with the fields: a control the sheet enables for
    // its own reasons while a save waits ("Add Part" after another write landed) stays held inside it.
    underBox_ = new QWidget(this);
    underBox_->setObjectName("sheetUnderFields");
    underBox_->hide();
    under_ = new QVBoxLayout(underBox_);
    under_->setContentsMargins(0, 0, 0, 0);
    under_->setSpacing(16);
    column_->addWidget(underBox_);
    saving_->hold(underBox_);
    // The runtime tells each failed write's sentence just before that write's own outcome: the last one heard
    // while this sheet's save is pending, when the save failed, is its own.
    connect(&runtime_, &LedgerRuntime::writeFailed, this, [this](const QString& sentence) {
        if (saving_->isPending()) failureHeard_ = sentence;
    });
}

EntrySheet::~EntrySheet() {
    // What was refused was typed into this sheet, and goes with it.
    if (refusalShown_ && runtimeAlive_) runtimeAlive_->clearNotice(key_);
}

void EntrySheet::addUnderFields(QWidget* control) {
    under_->addWidget(control, 0, Qt::AlignLeft);
    underBox_->show();
}

void EntrySheet::watchEdits(QWidget* root) {
    if (!root) return;
    static const char* const kWatched = "mossbridgeEditWatched";
    auto fresh = [](QObject* object) {
        if (object->property(kWatched).toBool()) return false;
        object->setProperty(kWatched, true);
        return true;
    };
    for (QLineEdit* field : root->findChildren<QLineEdit*>()) {
        // A picker's own line edit is told through the picker.
        if (qobject_cast<QComboBox*>(field->parentWidget()) || !fresh(field)) continue;
        connect(field, &QLineEdit::textEdited, this, &EntrySheet::fieldsEdited);
    }
    for (QPlainTextEdit* field : root->findChildren<QPlainTextEdit*>()) {
        if (fresh(field)) connect(field, &QPlainTextEdit::textChanged, this, &EntrySheet::fieldsEdited);
    }
    for (QComboBox* picker : root->findChildren<QComboBox*>()) {
        if (fresh(picker)) connect(picker, &QComboBox::activated, this, &EntrySheet::fieldsEdited);
    }
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
        if (fresh(button)) connect(button, &QAbstractButton::clicked, this, &EntrySheet::fieldsEdited);
    }
}

void EntrySheet::fieldsEdited() {
    // A pending save shows no failure; one shown speaks of what the fields held before this change.
    if (!saving_->isPending()) showError(QString());
}

void EntrySheet::keepInView(QWidget* field, QWidget* message) { FieldPlace::showWith(field, message); }

void EntrySheet::showEvent(QShowEvent* event) {
    watchEdits(fields_);
    watchEdits(underBox_);
    QDialog::showEvent(event);
}

void EntrySheet::finish(const QString& caption, const QString& saveTitle, QWidget* extraButton) {
    if (!caption.isEmpty()) column_->addWidget(new Caption(caption, this));
    auto* row = new QHBoxLayout;
    cancel_ = new QPushButton("Cancel", this);
    cancel_->setObjectName("cancel");
    cancel_->setAutoDefault(false);
    row->addWidget(cancel_);
    if (extraButton) row->addWidget(extraButton);
    row->addStretch(1);
    save_ = new SavingButton(saveTitle, this);
    save_->setObjectName("save");
    save_->setAutoDefault(false);
    AccentButtonStyle::apply(save_);
    row->addWidget(save_);
    column_->addLayout(row);

    connect(cancel_, &QPushButton::clicked, this, &EntrySheet::cancel);
    connect(save_, &QPushButton::clicked, this, [this] { save(); });
    saving_->setButtons(save_, cancel_);
    // Another button that saves reads "Saving…" when pressed and is held otherwise; any other is held.
    if (auto* action = qobject_cast<SavingButton*>(extraButton)) {
        saving_->addAction(action);
    } else if (extraButton) {
        saving_->hold(extraButton);
    }
    // A sheet opens saying nothing: an error standing on the window is not this sheet's.
    watchEdits(fields_);
    watchEdits(underBox_);
}

void EntrySheet::showError(const QString& text) {
    errorText_->setMessage(text);
    errorBox_->setVisible(!text.isEmpty());
}

void EntrySheet::refuse(const QString& sentence) {
    runtime_.showNotice(key_, sentence);
    refusalShown_ = true;
    showError(sentence);
}

void EntrySheet::forgetRefusal() {
    if (!refusalShown_) return;
    refusalShown_ = false;
    runtime_.clearNotice(key_);
}

void EntrySheet::dismissError() {
    const QString shown = errorText_->message();
    showError(QString());
    if (refusalShown_) {
        forgetRefusal();
        return;
    }
    // The sheet's failed save, when it is all the bar says; any other error there is not the sheet's to clear.
    if (!shown.isEmpty() && runtime_.errorMessage() == shown) runtime_.setErrorMessage(QString());
}

void EntrySheet::commit(const QString& what, std::function<LedgerDelta(Ledger&)> body, SavingButton* pressed) {
    if (saving_->isPending()) return;
    // Pressed again: the failure shown and a refusal of what was typed before are no longer what is being saved.
    showError(QString());
    forgetRefusal();
    failureHeard_.clear();
    saving_->save(
        pressed,
        [&](std::function<void(bool)> finished) {
            runtime_.commitEntry(what, key_, std::move(body), this, std::move(finished));
        },
        [this](bool saved) {
            if (saved) {
                done(QDialog::Accepted);
                return;
            }
            // Refused before any write (no data file), the entry's sentence is the newest on the bar.
            QString sentence = failureHeard_;
            if (sentence.isEmpty()) sentence = runtime_.errorMessage().split('\n').last();
            failureHeard_.clear();
            // The ledger's check of what was typed: the bar shows it under the sheet's key while the sheet is open.
            const std::optional<EntryError> check = EntryError::fromRawValue(sentence.toStdString());
            if (check && check->which() != EntryError::Case::unavailable) refusalShown_ = true;
            showError(sentence);
        });
}

void EntrySheet::cancel() {
    if (!saving_->takeBack()) return;
    forgetRefusal();
    done(QDialog::Rejected);
}

QString EntrySheet::shownError() const { return errorBox_ && errorBox_->isVisibleTo(this) ? errorText_->message() : QString(); }

void EntrySheet::reject() {
    // Escape and the window's close button: the sheet closes only by its own buttons.
}

}  // namespace mossbridge
