#include "Transactions/EntrySheet.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QVBoxLayout>

#include "Appearance/LedgerStyle.h"
#include "Appearance/StyledViews.h"
#include "Appearance/Theme.h"
#include "Controls/SheetFocus.h"
#include "Controls/SheetSave.h"
#include "Runtime/LedgerRuntime.h"
#include "Values/UUID.h"

namespace mossbridge {

EntryPicker::EntryPicker(QWidget* parent) : QComboBox(parent) {
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(8);
    setSizePolicy(QSizePolicy::Expanding, sizePolicy().verticalPolicy());
    connect(this, &QComboBox::currentTextChanged, this, [this](const QString& text) { setToolTip(text); });
}

void EntryPicker::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    option.currentText = fontMetrics().elidedText(option.currentText, Qt::ElideRight, field.width() - 2);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

EntrySheet::EntrySheet(LedgerRuntime& runtime, const QString& title, QWidget* parent)
    : QDialog(parent),
      runtime_(runtime),
      guard_(runtime),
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
    heading->setFont(Theme::serifFont(28));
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
    connect(ok, &QPushButton::clicked, this, [this] { runtime_.setErrorMessage(QString()); });
    // The error takes its room from the fields above it: what comes under it (a control under the fields, the
    // caption, the buttons) stays where it is.
    column_->addWidget(errorBox_);
    under_ = new QVBoxLayout;
    under_->setSpacing(16);
    column_->addLayout(under_);
    connect(&runtime_, &LedgerRuntime::errorMessageChanged, this, &EntrySheet::showError);
}

void EntrySheet::addUnderFields(QWidget* control) {
    under_->addWidget(control, 0, Qt::AlignLeft);
    saving_->hold(control);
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
    showError(runtime_.errorMessage());
}

void EntrySheet::showError(const QString& text) {
    errorText_->setMessage(text);
    errorBox_->setVisible(!text.isEmpty());
}

void EntrySheet::commit(const QString& what, std::function<LedgerDelta(Ledger&)> body, SavingButton* pressed) {
    if (saving_->isPending()) return;
    saving_->save(
        pressed,
        [&](std::function<void(bool)> finished) {
            runtime_.commitEntry(what, key_, std::move(body), this, std::move(finished));
        },
        [this](bool saved) {
            if (saved) done(QDialog::Accepted);
        });
}

void EntrySheet::cancel() {
    if (saving_->takeBack()) done(QDialog::Rejected);
}

QString EntrySheet::shownError() const { return errorBox_ && errorBox_->isVisibleTo(this) ? errorText_->message() : QString(); }

void EntrySheet::reject() {
    // Escape and the window's close button: the sheet closes only by its own buttons.
}

}  // namespace mossbridge
