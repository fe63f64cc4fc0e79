#include "Transactions/EntrySheet.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "Appearance/LedgerStyle.h"
#include "Appearance/StyledViews.h"
#include "Appearance/Theme.h"
#include "Controls/SheetFocus.h"
#include "Controls/SheetSave.h"
#include "Runtime/LedgerRuntime.h"
#include "Values/UUID.h"

namespace mossbridge {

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
    body_ = new QVBoxLayout;
    body_->setSpacing(16);
    column_->addLayout(body_, 1);
    saving_ = new SheetSave(runtime_, this);
    connect(&runtime_, &LedgerRuntime::errorMessageChanged, this, &EntrySheet::showError);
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

    errorBox_ = new QWidget(this);
    errorBox_->setObjectName("sheetError");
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
    okRow->addWidget(ok);
    errorColumn->addWidget(errorTitle);
    errorColumn->addLayout(okRow);
    column_->addWidget(errorBox_);

    connect(cancel_, &QPushButton::clicked, this, &EntrySheet::cancel);
    connect(save_, &QPushButton::clicked, this, [this] { save(); });
    connect(ok, &QPushButton::clicked, this, [this] { runtime_.setErrorMessage(QString()); });
    saving_->setButtons(save_, cancel_);
    showError(runtime_.errorMessage());
}

void EntrySheet::showError(const QString& text) {
    if (!errorBox_) return;
    errorText_->setMessage(text);
    errorBox_->setVisible(!text.isEmpty());
}

void EntrySheet::commit(const QString& what, std::function<LedgerDelta(Ledger&)> body) {
    if (saving_->isPending()) return;
    saving_->save(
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
