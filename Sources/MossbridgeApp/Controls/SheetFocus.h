#pragma once

// Where the keyboard starts in a sheet.
//
// A sheet with typed input opens with the focus on its first field, so what the user types lands in the form at
// once. Its first field is the first widget in its Tab order that takes typed text (a text field, a text area, a
// number field or a picker one can type into) and is shown and enabled; pickers that only choose are passed over,
// as they come set to a sensible choice. The sheet's content is read when it shows, so rows it made after it was
// built count too. A sheet with no such field keeps Qt's start (its default button, or its first Tab stop).
//
// A sheet that starts in its first field also follows the sheet's Return rule (SheetKeys): Return there presses
// its default action or nothing, never Cancel.

class QDialog;
class QWidget;

namespace mossbridge::SheetFocus {

// The first field of `sheet`, or null when it has none.
QWidget* firstField(QWidget* sheet);
// Puts the focus on the first field of `sheet` whenever the sheet is opened, and puts the sheet under the Return
// rule.
void startInFirstField(QDialog* sheet);

}  // namespace mossbridge::SheetFocus
