#pragma once

// A part whose rows came or went is laid out whole, up to its window, before the window next paints.
//
// Each layout laid out asks the one around it to lay out again, a turn of posted events later; the window may paint
// in between, and that frame draws the part at its old height with its new rows in it: the rows squeezed or spread
// out, what stands above or under the row that came or went moved for a frame. What it keeps true:
//  1. Once asked, every layout that waits when the part's window next paints runs first, each one up to the window's.
//  2. However many parts ask in one turn, the window lays out once for them, at its next paint.
//  3. Nothing is asked while the window is not shown.

class QWidget;

namespace mossbridge {

void layOutBeforePaint(QWidget* part);

}  // namespace mossbridge
