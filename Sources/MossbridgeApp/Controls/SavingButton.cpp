#include "Controls/SavingButton.h"

#include <algorithm>

namespace mossbridge {

SavingButton::SavingButton(const QString& title, QWidget* parent) : QPushButton(title, parent), title_(title) {}

void SavingButton::setSaving(bool saving) {
    saving_ = saving;
    setEnabled(!saving);
    setText(saving ? QString::fromUtf8(kSavingTitle) : title_);
}

int SavingButton::extraWidth() const {
    const QFontMetrics metrics = fontMetrics();
    const int titleWidth = metrics.horizontalAdvance(QString(title_).remove(QLatin1Char('&')));
    const int savingWidth = metrics.horizontalAdvance(QString::fromUtf8(kSavingTitle));
    const int shownWidth = metrics.horizontalAdvance(QString(text()).remove(QLatin1Char('&')));
    return std::max(0, std::max(titleWidth, savingWidth) - shownWidth);
}

QSize SavingButton::sizeHint() const { return QPushButton::sizeHint() + QSize(extraWidth(), 0); }

QSize SavingButton::minimumSizeHint() const { return QPushButton::minimumSizeHint() + QSize(extraWidth(), 0); }

}  // namespace mossbridge
