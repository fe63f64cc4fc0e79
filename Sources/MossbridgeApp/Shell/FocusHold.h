#pragma once

// The focus of a control that is unavailable while its write waits.
//
// Qt hands the focus of a widget that is disabled on to the next one in the Tab chain, often a field whose text is
// then selected, so the next keys typed (a name, Return) land there and change something else. A control that waits
// for its write keeps the focus beside itself instead: on a widget around it that keys pass over (or one the caller
// names), and it takes the focus back once it is available again, unless the user put the focus elsewhere meanwhile.
// Buttons, menus, pickers and whole groups of fields are held alike; a control that held the focus inside it (a
// field of a group) gives it back to that very field.

class QWidget;

namespace mossbridge::FocusHold {

// Makes `control` available or not. Made unavailable while the focus is on it or inside it, the focus waits beside
// it (on `beside` when given); made available again while the focus still waits there, it takes the focus back.
void setEnabled(QWidget* control, bool enabled, QWidget* beside = nullptr);

// The focus waits beside `control` for it to be available again.
bool isHeld(const QWidget* control);

// The focus waiting beside `control` goes to `other` instead (when the control stays unavailable after its write:
// "Add" without a name to add); nothing happens when the user moved the focus meanwhile.
void handTo(QWidget* control, QWidget* other);

// The control inside `within` whose focus waits on `place` now; null when none does.
QWidget* waitingOn(const QWidget* place, const QWidget* within);

// The focus, on `place` now, waits there for `control` (unavailable) as if it had been on the control when it was
// made unavailable: a control made anew whose old one was held.
void waitFor(QWidget* control, QWidget* place);

// Where the focus waits beside `control` when no place is named: the nearest widget around it that keeps a focus
// given to it (a group box passes it on to its first field, so it is passed over).
QWidget* placeBeside(const QWidget* control);

}  // namespace mossbridge::FocusHold
