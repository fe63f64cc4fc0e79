#pragma once

// What a sheet needs to give a part under its scrolling form room without taking a field's: where the form's
// lines end, and how far the sheet may grow downward to make the rest.
//
// What it keeps true:
//  1. `formLinesEnd` is where the lowest line of the form that shows ends, in the sheet's pixels: never above the
//     top of the form's view (an empty form), never below its bottom (a line scrolled out of view is not shown).
//     The room between it and the part under the form is room no field is drawn in.
//  2. `roomToGrow` never takes a sheet past the bottom of its screen's available area, frame included, and never
//     moves its top: it is what of `wanted` the sheet may grow by, never less than zero.

class QScrollArea;
class QWidget;

namespace mossbridge::SheetGrowth {

int formLinesEnd(const QScrollArea* form, const QWidget* sheet);
int roomToGrow(const QWidget* sheet, int wanted);

}  // namespace mossbridge::SheetGrowth
