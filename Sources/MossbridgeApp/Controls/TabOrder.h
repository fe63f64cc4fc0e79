#pragma once

// Tab order for parts of a screen that are made after the widgets around them.
//
// Qt's Tab chain follows the order widgets were made in, so a part built later (a tab of a report shown on
// demand, rows added under an expander) comes last in it, after everything below it on screen. `placeAfter`
// moves its stops to where the part is read.

class QWidget;

namespace mossbridge::TabOrder {

// Puts the Tab stops of `part` and everything in it right after `anchor`, in their own order, and returns the
// last of them (`anchor` when the part has none), after which whatever follows the part goes.
QWidget* placeAfter(QWidget* anchor, QWidget* part);
// The last Tab stop of `part` as the chain holds it now, or `otherwise` when it has none.
QWidget* lastStop(QWidget* part, QWidget* otherwise);

}  // namespace mossbridge::TabOrder
