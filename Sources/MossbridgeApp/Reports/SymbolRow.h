#pragma once

// A line of a list that starts with a symbol (a bullet, an icon) and may end with a control (a button): the
// symbol stands on the first line of the text however many lines the text wraps onto, and when the control is
// taller than a line of text, the first line (with its symbol) is centred on the control.

class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QWidget;

namespace mossbridge {

// Lays out `symbol`, `text` (which takes the rest of the width) and `control` (may be null) into a new row, the
// items `spacing` apart.
QHBoxLayout* symbolRow(QWidget* symbol, QLabel* text, QWidget* control, int spacing);

}  // namespace mossbridge
