#include "Appearance/LedgerStyle.h"

#include <QGroupBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QStyleOptionToolButton>

#include "Appearance/Theme.h"

namespace mossbridge {

namespace {

const char* const kAccentProperty = "mossbridgeAccent";
const char* const kControlSizeProperty = "mossbridgeControlSize";

ControlSize controlSizeOf(const QWidget* widget) {
    if (!widget) return ControlSize::regular;
    const QVariant value = widget->property(kControlSizeProperty);
    return value.isValid() ? static_cast<ControlSize>(value.toInt()) : ControlSize::regular;
}

QFont titleFont() { return Theme::serifFont(LedgerStyle::kPanelTitlePixelSize); }

int titleHeight(const QStyleOptionGroupBox* box) {
    if (box->text.isEmpty()) return 0;
    return QFontMetrics(titleFont()).height();
}

QColor withAlpha(QColor color, qreal alpha) {
    color.setAlphaF(float(alpha));
    return color;
}

}  // namespace

LedgerStyle::LedgerStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

void LedgerStyle::polish(QWidget* widget) {
    QProxyStyle::polish(widget);
    if (auto* box = qobject_cast<QGroupBox*>(widget)) box->setAttribute(Qt::WA_Hover, false);
}

QRect LedgerStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl subControl,
                                  const QWidget* widget) const {
    const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
    if (control != CC_GroupBox || !box || (box->subControls & SC_GroupBoxCheckBox))
        return QProxyStyle::subControlRect(control, option, subControl, widget);
    const QRect whole = option->rect;
    const int title = titleHeight(box);
    switch (subControl) {
        case SC_GroupBoxFrame: return whole;
        case SC_GroupBoxLabel:
            return QRect(whole.left() + kPanelPadding, whole.top() + kPanelPadding, whole.width() - 2 * kPanelPadding,
                         title);
        case SC_GroupBoxContents: {
            const int top = kPanelPadding + (title > 0 ? title + kPanelTitleSpacing : 0);
            return whole.adjusted(kPanelPadding, top, -kPanelPadding, -kPanelPadding);
        }
        default: return QProxyStyle::subControlRect(control, option, subControl, widget);
    }
}

void LedgerStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                     const QWidget* widget) const {
    const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
    if (control != CC_GroupBox || !box || (box->subControls & SC_GroupBoxCheckBox)) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF shape = QRectF(option->rect);
    QPainterPath path;
    path.addRoundedRect(shape, kPanelRadius, kPanelRadius);
    painter->fillPath(path, Theme::surface());
    // A 1-wide line along the inside of the edge.
    QPainterPath inner;
    inner.addRoundedRect(shape.adjusted(0.5, 0.5, -0.5, -0.5), kPanelRadius - 0.5, kPanelRadius - 0.5);
    painter->setPen(QPen(withAlpha(Theme::primaryText(), 0.09), 1.0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(inner);
    if (!box->text.isEmpty()) {
        painter->setFont(titleFont());
        painter->setPen(Theme::primaryText());
        const QRect label = subControlRect(control, option, SC_GroupBoxLabel, widget);
        painter->drawText(label, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextHideMnemonic,
                          QFontMetrics(titleFont()).elidedText(box->text, Qt::ElideRight, label.width(), Qt::TextShowMnemonic));
    }
    painter->restore();
}

void LedgerStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                              const QWidget* widget) const {
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    if (element != CE_PushButton || !button || !AccentButtonStyle::isAccent(widget)) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    const auto metrics = AccentButtonStyle::metrics(controlSizeOf(widget));
    const bool enabled = option->state & State_Enabled;
    const bool pressed = option->state & State_Sunken;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setOpacity(pressed ? 0.8 : 1.0);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(option->rect), metrics.cornerRadius, metrics.cornerRadius);
    painter->fillPath(shape, enabled ? Theme::accent() : withAlpha(Theme::primaryText(), 0.07));
    painter->setPen(enabled ? Theme::onAccent() : withAlpha(Theme::secondaryText(), 0.55));
    painter->setFont(widget ? widget->font() : Theme::interfaceFont(metrics.fontPixelSize, QFont::DemiBold));
    painter->drawText(option->rect, Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic, button->text);
    if (option->state & State_HasFocus) {
        painter->setPen(QPen(withAlpha(Theme::accent(), 0.5), 2));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(QRectF(option->rect).adjusted(1, 1, -1, -1), metrics.cornerRadius, metrics.cornerRadius);
    }
    painter->restore();
}

QSize LedgerStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                    const QWidget* widget) const {
    if (type == CT_ToolButton) {
        // A tool button that opens its menu on a click draws the menu arrow over the end of its text; give the arrow
        // room of its own so the text is never covered.
        QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
        const auto* tool = qstyleoption_cast<const QStyleOptionToolButton*>(option);
        if (tool && (tool->features & QStyleOptionToolButton::HasMenu) &&
            !(tool->features & QStyleOptionToolButton::MenuButtonPopup) && !tool->text.isEmpty() &&
            tool->toolButtonStyle != Qt::ToolButtonIconOnly)
            result.rwidth() += pixelMetric(PM_MenuButtonIndicator, option, widget);
        return result;
    }
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    if (type != CT_PushButton || !button || !AccentButtonStyle::isAccent(widget))
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    const auto metrics = AccentButtonStyle::metrics(controlSizeOf(widget));
    const QFontMetrics fm(widget->font());
    const QSize text = fm.size(Qt::TextSingleLine | Qt::TextShowMnemonic, button->text);
    return QSize(text.width() + 2 * metrics.horizontalPadding, text.height() + 2 * metrics.verticalPadding);
}

AccentButtonStyle::Metrics AccentButtonStyle::metrics(ControlSize size) {
    switch (size) {
        case ControlSize::mini:
        case ControlSize::small: return {11, 8, 3, 5};
        case ControlSize::regular: return {13, 12, 5, 7};
        case ControlSize::large:
        case ControlSize::extraLarge: return {13, 12, 7, 7};
    }
    return {13, 12, 5, 7};
}

void AccentButtonStyle::apply(QPushButton* button, ControlSize size) {
    button->setProperty(kAccentProperty, true);
    button->setProperty(kControlSizeProperty, static_cast<int>(size));
    button->setFont(Theme::interfaceFont(metrics(size).fontPixelSize, QFont::DemiBold));
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->updateGeometry();
    button->update();
}

bool AccentButtonStyle::isAccent(const QWidget* widget) {
    return widget && widget->property(kAccentProperty).toBool();
}

}  // namespace mossbridge
