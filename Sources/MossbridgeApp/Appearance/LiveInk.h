#pragma once

// Colours that follow the appearance.
//
// A widget that needs a colour its palette role does not already give (an orange status, a warning figure, a
// skin colour on a tag) sets it through `setInk` instead of `setPalette`: the colour is asked for again after
// every application palette change — a skin switch, light or dark — so the widget never keeps a copy of a colour
// from before the change. Asking for a role again replaces its earlier function.

#include <functional>

#include <QColor>
#include <QPalette>

class QWidget;

namespace mossbridge {

using InkSource = std::function<QColor()>;

// Colours `role` of the widget's palette with `color()`, now and after every application palette change.
void setInk(QWidget* widget, InkSource color, QPalette::ColorRole role = QPalette::WindowText);
// Stops following for that role and lets the role take the palette's own colour again.
void clearInk(QWidget* widget, QPalette::ColorRole role = QPalette::WindowText);

}  // namespace mossbridge
