#include "Controls/SavingButton.h"

#include <QStyle>
#include <QStyleOptionButton>

#include "Controls/ButtonKey.h"
#include "Shell/FocusHold.h"

namespace mossbridge {

SavingButton::SavingButton(const QString& title, QWidget* parent) : QPushButton(title, parent), title_(title) {}

void SavingButton::setSaving(bool saving) {
    if (saving == saving_) return;
    saving_ = saving;
    // A focused button that is disabled would hand the focus on to the next control (a field, its text selected,
    // where the next keys would land): the focus waits beside it instead, and comes back once the write is over.
    setText(saving ? QString::fromUtf8(kSavingTitle) : title_);
    FocusHold::setEnabled(this, !saving, focusPlace_);
}

void SavingButton::setKey(const QKeySequence& key) { ButtonKey::bind(this, key); }

QKeySequence SavingButton::key() const { return ButtonKey::of(this); }

QSize SavingButton::hintFor(const QString& text) const {
    // As the push button measures its own text, so that either title gives the size the style would.
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text = text;
    const QSize content = fontMetrics().size(Qt::TextShowMnemonic, text);
    return style()->sizeFromContents(QStyle::CT_PushButton, &option, content, this);
}

QSize SavingButton::sizeHint() const {
    return QPushButton::sizeHint().expandedTo(hintFor(title_)).expandedTo(hintFor(QString::fromUtf8(kSavingTitle)));
}

QSize SavingButton::minimumSizeHint() const {
    return {sizeHint().width(), QPushButton::minimumSizeHint().height()};
}

}  // namespace mossbridge
