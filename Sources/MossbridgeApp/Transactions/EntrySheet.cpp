#include "Transactions/EntrySheet.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "Runtime/LedgerRuntime.h"

namespace mossbridge {

QLabel* sheetCaption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPixelSize(11);
    label->setFont(font);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

EntrySheet::EntrySheet(LedgerRuntime& runtime, const QString& title, QWidget* parent)
    : QDialog(parent), runtime_(runtime), guard_(runtime) {
    setWindowTitle(title);
    setWindowModality(Qt::WindowModal);
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    setMinimumSize(450, 340);
    resize(540, 580);
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(24, 24, 24, 24);
    column_->setSpacing(16);
    auto* heading = new QLabel(title, this);
    heading->setObjectName("sheetTitle");
    QFont font = heading->font();
    font.setFamilies({"Noto Serif", "DejaVu Serif", "serif"});
    font.setPixelSize(28);
    heading->setFont(font);
    column_->addWidget(heading);
    body_ = new QVBoxLayout;
    body_->setSpacing(16);
    column_->addLayout(body_, 1);
    connect(&runtime_, &LedgerRuntime::errorMessageChanged, this, &EntrySheet::showError);
}

void EntrySheet::finish(const QString& caption, const QString& saveTitle, QWidget* extraButton) {
    if (!caption.isEmpty()) column_->addWidget(sheetCaption(caption, this));
    auto* row = new QHBoxLayout;
    cancel_ = new QPushButton("Cancel", this);
    cancel_->setObjectName("cancel");
    cancel_->setAutoDefault(false);
    row->addWidget(cancel_);
    if (extraButton) row->addWidget(extraButton);
    row->addStretch(1);
    save_ = new QPushButton(saveTitle, this);
    save_->setObjectName("save");
    save_->setAutoDefault(false);
    save_->setStyleSheet("QPushButton { font-weight: 600; background: palette(highlight); "
                         "color: palette(highlighted-text); padding: 4px 12px; border-radius: 5px; }");
    row->addWidget(save_);
    column_->addLayout(row);

    errorBox_ = new QFrame(this);
    errorBox_->setObjectName("sheetError");
    errorBox_->setStyleSheet("#sheetError { background: rgba(198,40,40,0.10); border-radius: 6px; }");
    auto* errorColumn = new QVBoxLayout(errorBox_);
    auto* errorTitle = new QLabel(QString::fromUtf8("\u26A0  Could not save this entry"), errorBox_);
    QFont bold = errorTitle->font();
    bold.setBold(true);
    errorTitle->setFont(bold);
    errorText_ = new QLabel(errorBox_);
    errorText_->setObjectName("sheetErrorText");
    errorText_->setWordWrap(true);
    auto* ok = new QPushButton("OK", errorBox_);
    ok->setObjectName("dismissError");
    ok->setAutoDefault(false);
    auto* okRow = new QHBoxLayout;
    okRow->addWidget(errorText_, 1);
    okRow->addWidget(ok);
    errorColumn->addWidget(errorTitle);
    errorColumn->addLayout(okRow);
    column_->addWidget(errorBox_);

    connect(cancel_, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    connect(save_, &QPushButton::clicked, this, [this] { save(); });
    connect(ok, &QPushButton::clicked, this, [this] { runtime_.setErrorMessage(QString()); });
    showError(runtime_.errorMessage());
}

void EntrySheet::showError(const QString& text) {
    if (!errorBox_) return;
    errorText_->setText(text);
    errorBox_->setVisible(!text.isEmpty());
}

QString EntrySheet::shownError() const { return errorBox_ && errorBox_->isVisibleTo(this) ? errorText_->text() : QString(); }

void EntrySheet::reject() {
    // Escape and the window's close button: the sheet closes only by its own buttons.
}

}  // namespace mossbridge
