#pragma once

// Pickers change only on purpose.
//
// A combo box, spin box (dates and times too), slider or tab bar takes the mouse wheel only while it has keyboard
// focus.
// Over an unfocused picker the wheel goes on to the widget behind it, so a page scrolls on past its pickers
// instead of changing and saving a value the user never meant to touch. What the guard keeps true:
//  1. A picker never takes focus from the wheel (its `Qt::WheelFocus` becomes `Qt::StrongFocus` when polished), so
//     a first notch cannot focus it and a second change it.
//  2. Scroll bars are not pickers: they take the wheel as always. A scroll area with nothing to scroll the way the
//     wheel turns is passed by, so the wheel reaches the page behind it.
//  3. A focused picker (clicked or tabbed into) takes the wheel as Qt has it.
//
// The guard is installed on the application as soon as one exists, by a start-up function of this library; no
// screen needs to do anything.

#include <QObject>

class QWidget;

namespace mossbridge {

class WheelGuard : public QObject {
    Q_OBJECT

public:
    explicit WheelGuard(QObject* parent = nullptr) : QObject(parent) {}

    // Whether the wheel would change the widget's value (a combo box, spin box, tab bar, or slider other than a
    // scroll bar).
    static bool isPicker(const QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace mossbridge
