#include "Appearance/LedgerStyle.h"

#include <algorithm>
#include <cmath>

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QGroupBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>
#include <QStyleOptionGroupBox>
#include <QStyleOptionSlider>
#include <QStyleOptionTab>
#include <QStyleOptionToolButton>

#include "Appearance/Theme.h"

namespace mossbridge {

namespace {

const char* const kAccentProperty = "mossbridgeAccent";
const char* const kControlSizeProperty = "mossbridgeControlSize";

// A tool button whose menu opens on a click anywhere on it, its arrow drawn inside the button rather than on a part
// of its own; its text is on one line beside its icon, or it has no icon.
bool opensMenuOnClick(const QStyleOptionToolButton* tool) {
    return (tool->features & QStyleOptionToolButton::HasMenu) && !(tool->subControls & QStyle::SC_ToolButtonMenu) &&
           tool->toolButtonStyle != Qt::ToolButtonTextUnderIcon && tool->arrowType == Qt::NoArrow;
}

ControlSize controlSizeOf(const QWidget* widget) {
    if (!widget) return ControlSize::regular;
    const QVariant value = widget->property(kControlSizeProperty);
    return value.isValid() ? static_cast<ControlSize>(value.toInt()) : ControlSize::regular;
}

QFont titleFont() { return Theme::panelTitleFont(); }

int titleHeight(const QStyleOptionGroupBox* box) {
    if (box->text.isEmpty()) return 0;
    return QFontMetrics(titleFont()).height();
}

// `top` at `share` over `under`, as one opaque colour.
QColor mixed(const QColor& under, const QColor& top, qreal share) {
    const auto channel = [share](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * share)); };
    return QColor(channel(under.red(), top.red()), channel(under.green(), top.green()), channel(under.blue(), top.blue()));
}

QColor opaque(QColor color) {
    color.setAlpha(255);
    return color;
}

QColor withAlpha(QColor color, qreal alpha) {
    color.setAlphaF(float(alpha));
    return color;
}

// The least contrast of a scroll bar's handle with its groove, by the WCAG ratio: the 3:1 asked of the parts of a
// control that show its state, with a little over it so that a channel rounded on the way to the screen keeps it.
constexpr double kHandleContrast = 3.1;

// Below this the accent does not stand apart from what lies under the ring (it is the accent, or close to it).
constexpr double kRingContrast = 1.8;

void drawFocusRing(const QStyleOption* option, QPainter* painter, const QWidget* widget) {
    if (!(option->state & QStyle::State_KeyboardFocusChange)) return;
    QColor ink = option->palette.color(QPalette::Highlight);
    const auto* focus = qstyleoption_cast<const QStyleOptionFocusRect*>(option);
    if (focus && focus->backgroundColor.isValid() && Theme::contrast(ink, focus->backgroundColor) < kRingContrast) {
        ink = option->palette.color(QPalette::HighlightedText);
    }
    const bool cell = qobject_cast<const QAbstractItemView*>(widget) != nullptr;
    // Item views mark every current cell as focused from the keyboard; a click on a row needs no ring.
    if (cell && !widget->window()->testAttribute(Qt::WA_KeyboardFocusChange)) return;
    const qreal width = cell ? 1.0 : 2.0;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(ink, width));
    painter->setBrush(Qt::NoBrush);
    const qreal inset = width / 2;
    painter->drawRoundedRect(QRectF(option->rect).adjusted(inset, inset, -inset, -inset), 4, 4);
    painter->restore();
}

}  // namespace

LedgerStyle::LedgerStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

void LedgerStyle::polish(QWidget* widget) {
    QProxyStyle::polish(widget);
    if (auto* box = qobject_cast<QGroupBox*>(widget)) box->setAttribute(Qt::WA_Hover, false);
    // A scroll area that draws no frame has nothing to show the focus with: the keyboard goes to what it holds
    // instead, and the area scrolls to show the focused widget.
    if (auto* area = qobject_cast<QScrollArea*>(widget); area && area->frameShape() == QFrame::NoFrame) {
        area->setFocusPolicy(Qt::NoFocus);
    }
}

void LedgerStyle::polish(QApplication* application) {
    QProxyStyle::polish(application);
    application->installEventFilter(this);
}

void LedgerStyle::unpolish(QApplication* application) {
    application->removeEventFilter(this);
    QProxyStyle::unpolish(application);
}

bool LedgerStyle::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick && type != QEvent::Show)
        return QProxyStyle::eventFilter(watched, event);
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget) return QProxyStyle::eventFilter(watched, event);
    if (type == QEvent::Show) {
        // A sheet starts as the window it opens over stood.
        const Qt::WindowType kind = widget->windowType();
        if (widget->isWindow() && (kind == Qt::Dialog || kind == Qt::Sheet) && widget->parentWidget()) {
            const bool keyboard = widget->parentWidget()->window()->testAttribute(Qt::WA_KeyboardFocusChange);
            widget->setAttribute(Qt::WA_KeyboardFocusChange, keyboard);
        }
        return QProxyStyle::eventFilter(watched, event);
    }
    // Qt sets the mark on a Tab or arrow key and never clears it; a press of the mouse does, and the window paints
    // again without the ring.
    QWidget* window = widget->window();
    if (window->testAttribute(Qt::WA_KeyboardFocusChange)) {
        window->setAttribute(Qt::WA_KeyboardFocusChange, false);
        window->update();
    }
    return QProxyStyle::eventFilter(watched, event);
}

void LedgerStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                const QWidget* widget) const {
    if (element == PE_FrameFocusRect) {
        drawFocusRing(option, painter, widget);
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    // Fusion draws the frame of a table or a text field of several lines the same with focus or without, and a
    // focused text field with an edge too faint for some skins.
    const bool framesFocus = (element == PE_Frame && qobject_cast<const QAbstractScrollArea*>(widget)) ||
                             element == PE_FrameLineEdit;
    if (framesFocus && (option->state & State_HasFocus)) {
        QStyleOptionFocusRect ring;
        ring.QStyleOption::operator=(*option);
        drawFocusRing(&ring, painter, widget);
    }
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

// Fusion's scroll bar in flat, opaque fills. Fusion fills the groove and the handle with gradients and edges them in
// translucent lines; the raster engine blends such a fill a band of lines at a time on worker threads, so a bar the
// height of a window took a couple of milliseconds to paint each time its page moved, where an opaque fill is a copy.
// The handle is the groove mixed toward the text colour, as little as still stands apart from the groove at a
// glance (`kHandleContrast`) in every skin, light or dark, and more under the pointer and while dragged; it lies
// inside the groove with a little of the groove round it. The arrows stay Fusion's own.
void LedgerStyle::drawScrollBar(const QStyleOptionSlider* bar, QPainter* painter, const QWidget* widget) const {
    const bool horizontal = bar->orientation == Qt::Horizontal;
    const QColor button = bar->palette.color(QPalette::Button);
    const QColor window = bar->palette.color(QPalette::Window);
    const QColor text = opaque(bar->palette.color(QPalette::WindowText));
    const QColor groove = opaque(button).darker(106);
    if (bar->subControls & SC_ScrollBarGroove) {
        painter->fillRect(bar->rect, groove);
        // Fusion's edge along the content: the window colour darkened, at 70 % over the groove.
        const QRect& r = bar->rect;
        painter->fillRect(horizontal ? QRect(r.left(), r.top(), r.width(), 1) : QRect(r.left(), r.top(), 1, r.height()),
                          mixed(groove, window.darker(140), 0.7));
    }
    const QRect handle = proxy()->subControlRect(CC_ScrollBar, bar, SC_ScrollBarSlider, widget);
    if ((bar->subControls & SC_ScrollBarSlider) && handle.isValid() && !handle.isEmpty()) {
        const bool onHandle = bar->activeSubControls & SC_ScrollBarSlider;
        double share = 0.3;
        while (share < 1.0 && Theme::contrast(mixed(groove, text, share), groove) < kHandleContrast) share += 0.02;
        if (onHandle && (bar->state & State_Sunken)) {
            share += 0.2;
        } else if (onHandle && (bar->state & State_MouseOver)) {
            share += 0.1;
        }
        // Across the bar the handle leaves 3 of groove on either side (the edge line one of them), along it 1.
        const QRect inner = horizontal ? handle.adjusted(1, 3, -1, -3) : handle.adjusted(3, 1, -3, -1);
        painter->fillRect(inner.isEmpty() ? handle : inner, mixed(groove, text, std::min(share, 1.0)));
    }
    QStyleOptionSlider arrows(*bar);
    arrows.subControls &= ~(SC_ScrollBarGroove | SC_ScrollBarSlider | SC_ScrollBarAddPage | SC_ScrollBarSubPage);
    QProxyStyle::drawComplexControl(CC_ScrollBar, &arrows, painter, widget);
}

// Fusion draws the arrow of a tool button that opens its menu on a click in the button's lower right corner, below
// its text. The arrow stays at the button's end, its middle on the middle of the text's line: the label is drawn
// centred in the button inside its frame (shifted with it while pressed), so the line's middle is the label's.
void LedgerStyle::drawMenuToolButton(const QStyleOptionToolButton* tool, QPainter* painter,
                                     const QWidget* widget) const {
    QStyleOptionToolButton plain(*tool);
    plain.features &= ~QStyleOptionToolButton::HasMenu;
    QProxyStyle::drawComplexControl(CC_ToolButton, &plain, painter, widget);
    const int indicator = proxy()->pixelMetric(PM_MenuButtonIndicator, tool, widget);
    const int frame = proxy()->pixelMetric(PM_DefaultFrameWidth, tool, widget);
    const QRect button = proxy()->subControlRect(CC_ToolButton, tool, SC_ToolButton, widget);
    QRect label = button.adjusted(frame, frame, -frame, -frame);
    if (tool->state & (State_Sunken | State_On))
        label.translate(0, proxy()->pixelMetric(PM_ButtonShiftVertical, tool, widget));
    const int side = std::max(1, indicator - 6);
    QStyleOptionToolButton arrow(*tool);
    // Across, where Fusion puts it; down, centred on the label (an odd difference leaves the spare pixel below, as
    // the label's own text is placed).
    arrow.rect = QRect(tool->rect.right() + 5 - indicator, label.top() + (label.height() - side) / 2, side, side);
    arrow.rect = visualRect(tool->direction, button, arrow.rect);
    proxy()->drawPrimitive(PE_IndicatorArrowDown, &arrow, painter, widget);
}

void LedgerStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                     const QWidget* widget) const {
    if (const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option); bar && control == CC_ScrollBar) {
        drawScrollBar(bar, painter, widget);
        return;
    }
    if (const auto* tool = qstyleoption_cast<const QStyleOptionToolButton*>(option);
        tool && control == CC_ToolButton && opensMenuOnClick(tool)) {
        drawMenuToolButton(tool, painter, widget);
        return;
    }
    const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
    if (control != CC_GroupBox || !box || (box->subControls & SC_GroupBoxCheckBox)) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        // Pickers and number fields get the same ring as buttons; Fusion's edge alone is too faint in some skins.
        if ((control == CC_ComboBox || control == CC_SpinBox) && (option->state & State_HasFocus)) {
            QStyleOptionFocusRect ring;
            ring.QStyleOption::operator=(*option);
            ring.backgroundColor = option->palette.color(QPalette::Button);
            proxy()->drawPrimitive(PE_FrameFocusRect, &ring, painter, widget);
        }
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
    if (element == CE_TabBarTabLabel && (option->state & State_HasFocus)) {
        // Fusion marks the focused tab with a faint frame of its own; the ring below takes its place.
        if (const auto* tab = qstyleoption_cast<const QStyleOptionTab*>(option)) {
            QStyleOptionTab plain(*tab);
            plain.state &= ~State_HasFocus;
            QProxyStyle::drawControl(element, &plain, painter, widget);
            return;
        }
    }
    if (element == CE_TabBarTab) {
        QProxyStyle::drawControl(element, option, painter, widget);
        // The focused tab is always the chosen one, which is drawn in the window's colour.
        if (option->state & State_HasFocus) {
            QStyleOptionFocusRect ring;
            ring.QStyleOption::operator=(*option);
            ring.rect = option->rect.adjusted(2, 2, -2, -1);
            ring.backgroundColor = option->palette.color(QPalette::Window);
            proxy()->drawPrimitive(PE_FrameFocusRect, &ring, painter, widget);
        }
        return;
    }
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    if (element != CE_PushButton || !button || !AccentButtonStyle::isAccent(widget)) {
        QProxyStyle::drawControl(element, option, painter, widget);
        // Fusion marks a focused push button with a faint edge only, and a flat one not at all.
        if (element == CE_PushButton && button && (option->state & State_HasFocus)) {
            QStyleOptionFocusRect ring;
            ring.QStyleOption::operator=(*option);
            ring.rect = option->rect.adjusted(1, 1, -1, -1);
            ring.backgroundColor = option->palette.color(QPalette::Button);
            proxy()->drawPrimitive(PE_FrameFocusRect, &ring, painter, widget);
        }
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
    painter->restore();
    if (option->state & State_HasFocus) {
        QStyleOptionFocusRect ring;
        ring.QStyleOption::operator=(*option);
        ring.rect = option->rect.adjusted(2, 2, -2, -2);
        ring.backgroundColor = enabled ? Theme::accent() : option->palette.color(QPalette::Window);
        proxy()->drawPrimitive(PE_FrameFocusRect, &ring, painter, widget);
    }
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
