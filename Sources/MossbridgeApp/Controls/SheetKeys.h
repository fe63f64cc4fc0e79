#pragma once

// What Return does in a sheet.
//
// Return never throws away what was typed. Left to itself, Qt makes the first auto-default push button the
// dialog's default when none was set, and a focused auto-default button takes Return: in a sheet whose Cancel comes
// first, Return pressed Cancel and the sheet closed with everything typed in it. What the rule keeps true, in every
// sheet that takes it (every sheet that starts in its first field does, see SheetFocus):
//  1. Return (or Enter) that no field takes for itself presses the sheet's default action, the push button the sheet
//     made its default before it opened ("Save PDF…"), when that button is shown and enabled; a sheet without one
//     does nothing. Return never presses Cancel and never closes a sheet by itself.
//  2. A focused push button that is not the default action does not take Return either (Space still presses it),
//     so Tab onto Cancel and Return keeps the sheet and what it holds. Buttons made after the sheet opened follow the
//     same rule.
//  3. A field keeps what it does with Return: a text area breaks the line, and a field's own Return action (a
//     member saved from its field) runs before the rule.
//  4. Escape is left to each sheet.

class QDialog;
class QPushButton;

namespace mossbridge::SheetKeys {

// Puts `sheet` under the Return rule; a second call does nothing. The sheet's default action is the push button it
// has made its default (`QPushButton::setDefault`) when it first opens.
void followReturnRule(QDialog* sheet);
// The default action Return presses in `sheet`; null when it has none or is not under the rule.
QPushButton* defaultAction(const QDialog* sheet);

}  // namespace mossbridge::SheetKeys
