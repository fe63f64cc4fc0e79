/*
 * A caption-sized label whose visibility is wired to the runtime's signal for large writes.
 */
#include "Controls/SavingNote.h"

#include "Appearance/Theme.h"
#include "Runtime/LedgerRuntime.h"

namespace mossbridge {

SavingNote::SavingNote(LedgerRuntime& runtime, QWidget* parent) : QLabel(QString::fromUtf8(kText), parent) {
    setObjectName(QStringLiteral("savingNote"));
    setTextFormat(Qt::PlainText);
    setFont(Theme::captionFont());
    setForegroundRole(QPalette::PlaceholderText);
    QSizePolicy policy = sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    setSizePolicy(policy);
    // The signal tells of later changes; a note made while a write runs needs this first reading.
    setVisible(runtime.isSavingLargeChange());
    connect(&runtime, &LedgerRuntime::largeChangeSavingChanged, this, &QWidget::setVisible);
}

}  // namespace mossbridge
