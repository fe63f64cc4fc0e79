#pragma once

// The application's widget style: Fusion, drawn in the skin's palette, with two looks of its own that give every
// screen the same face.
//
//  - Every group box is a ledger panel: the surface colour in a rounded rectangle (radius 10) with a hairline
//    border (the text colour at 9 %), 20 of padding on every side, and its title in the serif face at 21 above
//    the content, 16 apart. A group box without a title gets the same padding, background and border.
//  - A push button marked by `AccentButtonStyle::apply` is a primary button: filled with the accent (the text in
//    the on-accent colour), or, when disabled, with a faint fill and secondary text; drawn at 80 % while pressed.
//    Its font, padding and corner radius follow its control size.
//  - The keyboard focus frame is a ring in the accent 2 wide with rounded corners, or in the on-accent colour
//    where the widget drew the accent underneath (a chosen segment, a primary button), so it reads in every skin,
//    light or dark. It shows only while focus came from the keyboard, as the Fusion style's does; a cell of an item
//    view gets a ring 1 wide, and a framed scroll area (a table, a text field of several lines) rings its frame.
//    A scroll area without a frame would show no focus at all, so it takes none: Tab goes to what it holds. The
//    focused tab of a tab bar gets the same ring as a button, inside its edge.
//  - A tool button that opens its menu on a click draws its arrow at its end, centred on its text's line.
//  - Scroll bars keep Fusion's shapes and arrows, their groove and handle filled flat rather than with gradients. The
//    handle stands apart from the groove at a glance in every skin, light or dark: its fill has a contrast of at
//    least 3:1 with the groove.
//  - A window keeps "focus came from the keyboard" only until the next mouse press in it: a click hides the ring
//    wherever the focus is, and the next Tab or arrow key brings it back. A window that opens over another (a
//    sheet) starts as the other stood, so a sheet opened from the keyboard shows its focused field's ring.
//
// Sizes are logical pixels.

#include <QProxyStyle>

class QPushButton;
class QStyleOptionSlider;
class QStyleOptionToolButton;

namespace mossbridge {

enum class ControlSize { mini, small, regular, large, extraLarge };

class LedgerStyle : public QProxyStyle {
    Q_OBJECT

public:
    LedgerStyle();

    static constexpr int kPanelPadding = 20;
    static constexpr int kPanelTitleSpacing = 16;
    static constexpr qreal kPanelRadius = 10;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl subControl,
                         const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget = nullptr) const override;
    void polish(QWidget* widget) override;
    void polish(QApplication* application) override;
    void unpolish(QApplication* application) override;
    using QProxyStyle::polish;
    using QProxyStyle::unpolish;

protected:
    // Follows mouse presses and new windows (see the header's note on "focus came from the keyboard").
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void drawScrollBar(const QStyleOptionSlider* bar, QPainter* painter, const QWidget* widget) const;
    void drawMenuToolButton(const QStyleOptionToolButton* tool, QPainter* painter, const QWidget* widget) const;
};

namespace AccentButtonStyle {

struct Metrics {
    int fontPixelSize;
    int horizontalPadding;
    int verticalPadding;
    qreal cornerRadius;
};

// The numbers of one control size: mini and small are compact, large and extra large are large.
Metrics metrics(ControlSize size);
// Makes `button` a primary button of the given control size.
void apply(QPushButton* button, ControlSize size = ControlSize::regular);
bool isAccent(const QWidget* widget);

}  // namespace AccentButtonStyle

}  // namespace mossbridge
