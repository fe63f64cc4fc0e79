#pragma once

// The place beside one control of the transaction detail where the focus waits while the control is held.
//
// A control is held (disabled) while its write, or the work it started, waits for its outcome. A focused control
// that is disabled would hand the focus on down the panel, scrolling it to the next field under the pointer,
// where the next keys would land. Held through its spot, the control leaves the focus on the spot instead: keys
// typed there change nothing (Tab still moves on), and once the control is free again it takes the focus back,
// unless the user moved it elsewhere meanwhile. The spot has the control's name with "Spot" after it, so a detail
// made again in its place finds the spot that held the focus.
//
// A saving button placed in a spot hands its focus to the spot by itself (its parent); the spot only swallows the
// keys then, and `takeBack` returns the focus to it after the outcome.

#include <QPointer>
#include <QWidget>

namespace mossbridge {

class FocusSpot : public QWidget {
    Q_OBJECT

public:
    // Takes `control` into a spot inside `parent`, as wide and tall as the control.
    static FocusSpot* around(QWidget* control, QWidget* parent);

    QWidget* control() const { return control_; }
    bool isHeld() const { return held_; }
    // Held: the control is disabled and a focus inside it waits on the spot. Free: the control is enabled as
    // `enabledWhenFree` says, and takes back a focus that waits on the spot.
    void setHeld(bool held, bool enabledWhenFree = true);
    // Gives the focus waiting on the spot back to the part of its control that had it (in a spot made again in
    // this one's place, the control's first part that takes the focus).
    void takeBack();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    explicit FocusSpot(QWidget* parent);

    QWidget* control_ = nullptr;
    bool held_ = false;
    // The control, or the part of it, that had the focus when it was held.
    QPointer<QWidget> focused_;
};

}  // namespace mossbridge
