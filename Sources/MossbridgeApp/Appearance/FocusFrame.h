#pragma once

// The keyboard focus ring of widgets that paint themselves.
//
// The ring is the style's own focus frame (`QStyle::PE_FrameFocusRect`), so a painted row, segment or card shows
// focus exactly as the style's buttons, check boxes and tabs do: only while the widget has focus that came from
// the keyboard, in a colour that reads on what the widget drew underneath.

#include <QColor>
#include <QRect>

class QPainter;
class QWidget;

namespace mossbridge::FocusFrame {

// Draws the focus frame of `widget` along `rect` when it has focus. `background` is the colour the widget filled
// there (absent: its palette's background role), which the style keeps the ring apart from.
void paint(QPainter& painter, const QWidget& widget, const QRect& rect, const QColor& background = {});

}  // namespace mossbridge::FocusFrame
