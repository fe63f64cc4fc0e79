#pragma once

// Tab order for parts of a screen that are made after the widgets around them.
//
// Qt's Tab chain follows the order widgets were made in, so a part built later (a tab of a report shown on
// demand, rows added under an expander) comes last in it, after everything below it on screen. `placeAfter`
// moves its stops to where the part is read.

class QWidget;

namespace mossbridge::TabOrder {

// Puts the Tab stops of `part` and everything in it right after `anchor`, in their own order.
void placeAfter(QWidget* anchor, QWidget* part);

}  // namespace mossbridge::TabOrder
