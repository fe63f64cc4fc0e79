/*
 * Shows whether the model can run, as a small symbol beside a line of text. Signals from the
 * controller and the runtime both lead to refresh(), which asks the controller for a reason the
 * model is unavailable, keeps the result in available_ and sets text, symbol and tooltip from it.
 * A palette change takes a shorter path: changeEvent() redraws the symbol from the stored
 * available_ without asking again.
 */
#include "Intelligence/IntelligenceStatusBadge.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPalette>

#include "Appearance/Theme.h"
#include "Intelligence/IntelligenceController.h"
#include "Runtime/LedgerRuntime.h"
#include "Values/PlatformWords.h"

namespace mossbridge {

IntelligenceStatusBadge::IntelligenceStatusBadge(LedgerRuntime& runtime, QWidget* parent)
    : QWidget(parent), runtime_(runtime), symbol_(new QLabel(this)), label_(new QLabel(this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    label_->setFont(Theme::captionFont());
    label_->setForegroundRole(QPalette::PlaceholderText);
    row->addWidget(symbol_, 0, Qt::AlignVCenter);
    row->addWidget(label_, 0, Qt::AlignVCenter);
    row->addStretch(1);
    // Passing this as the context ends both connections when the badge is destroyed, so a
    // controller or runtime that lives longer does not call into it.
    connect(&IntelligenceController::of(runtime_), &IntelligenceController::changed, this,
            &IntelligenceStatusBadge::refresh);
    connect(&runtime_, &LedgerRuntime::ledgerChanged, this, &IntelligenceStatusBadge::refresh);
    refresh();
}

QPixmap IntelligenceStatusBadge::symbol(bool available, const QPalette& palette, int size) {
    const qreal scale = 2;
    // At size 14 the pixmap holds 28 by 28 pixels, but with a ratio of 2 the painter still works
    // in coordinates from 0 to 14.
    QPixmap pixmap(QSize(size, size) * scale);
    pixmap.setDevicePixelRatio(scale);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = available ? Theme::accent() : palette.color(QPalette::PlaceholderText);
    painter.setPen(color);
    painter.setFont(Theme::symbolFont(size));
    const QRectF box(0, 0, size, size);
    painter.drawText(box, Qt::AlignCenter, Theme::symbolText("sparkles"));
    if (!available) {
        // The stroke scales with the symbol: at size 14 it is about 1.6 wide and runs from 1.7 to
        // 12.3 on both axes, which leaves room for the round caps.
        QPen stroke(color, size / 9.0, Qt::SolidLine, Qt::RoundCap);
        painter.setPen(stroke);
        painter.drawLine(QPointF(size * 0.12, size * 0.12), QPointF(size * 0.88, size * 0.88));
    }
    return pixmap;
}

QString IntelligenceStatusBadge::text() const { return label_->text(); }

QPixmap IntelligenceStatusBadge::shownSymbol() const { return symbol_->pixmap(); }

void IntelligenceStatusBadge::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange) {
        // The colour is baked into the pixmap, so unlike the label's text it can't follow a new
        // palette without being drawn again.
        symbol_->setPixmap(symbol(available_, palette(), 14));
    }
}

void IntelligenceStatusBadge::refresh() {
    const auto reason = IntelligenceController::of(runtime_).modelUnavailableReason();
    // No reason means available.
    available_ = !reason;
    const QString model = QString::fromUtf8(kModelName);
    label_->setText(available_ ? model + QStringLiteral(" on this computer") : model + QStringLiteral(" off"));
    symbol_->setPixmap(symbol(available_, palette(), 14));
    setToolTip(reason ? QString::fromStdString(*reason) : QStringLiteral("On-device only. Nothing is sent anywhere."));
}

}  // namespace mossbridge
