#include "Intelligence/IntelligenceStatusBadge.h"

#include <QHBoxLayout>
#include <QPalette>

#include "Intelligence/IntelligenceController.h"
#include "Runtime/LedgerRuntime.h"
#include "Shell/ShellStyle.h"
#include "Values/PlatformWords.h"

namespace mossbridge {

IntelligenceStatusBadge::IntelligenceStatusBadge(LedgerRuntime& runtime, QWidget* parent)
    : QWidget(parent), runtime_(runtime), symbol_(new QLabel(this)), label_(new QLabel(this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    symbol_->setFont(ShellStyle::symbolFont(14));
    symbol_->setText(QStringLiteral("auto_awesome"));
    label_->setFont(ShellStyle::interfaceFont(11));
    row->addWidget(symbol_, 0, Qt::AlignVCenter);
    row->addWidget(label_, 0, Qt::AlignVCenter);
    row->addStretch(1);
    connect(&IntelligenceController::of(runtime_), &IntelligenceController::changed, this,
            &IntelligenceStatusBadge::refresh);
    connect(&runtime_, &LedgerRuntime::ledgerChanged, this, &IntelligenceStatusBadge::refresh);
    refresh();
}

QString IntelligenceStatusBadge::text() const { return label_->text(); }

void IntelligenceStatusBadge::refresh() {
    const auto reason = IntelligenceController::of(runtime_).modelUnavailableReason();
    available_ = !reason;
    const QString model = QString::fromUtf8(kModelName);
    label_->setText(available_ ? model + QStringLiteral(" on this computer") : model + QStringLiteral(" off"));
    QFont symbolFont = ShellStyle::symbolFont(14);
    symbolFont.setStrikeOut(!available_);
    symbol_->setFont(symbolFont);
    QPalette symbolPalette = symbol_->palette();
    const QPalette& base = palette();
    symbolPalette.setColor(QPalette::WindowText,
                           available_ ? base.color(QPalette::Highlight) : base.color(QPalette::PlaceholderText));
    symbol_->setPalette(symbolPalette);
    QPalette labelPalette = label_->palette();
    labelPalette.setColor(QPalette::WindowText, base.color(QPalette::PlaceholderText));
    label_->setPalette(labelPalette);
    setToolTip(reason ? QString::fromStdString(*reason) : QStringLiteral("On-device only. Nothing is sent anywhere."));
}

}  // namespace mossbridge
