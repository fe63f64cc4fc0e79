#pragma once

// Keeps the keyboard focus beside controls that are disabled while their write waits its turn.
//
// A focused control that is disabled hands the focus on to the next one in the chain (a field, a switch, another
// row's button), where the keys typed next would land and change something the user did not mean to touch. Before
// the controls are disabled, `keep` moves a focus that lies inside them to the holder, a widget beside them that
// takes no keys of its own (the card or the bar they sit on); after the write's outcome, once they are enabled again,
// `giveBack` returns it to the control that had it, unless the user has moved it elsewhere meanwhile. A dialog
// opened over the window (a confirmation) counts: the control the window's focus returns to when it closes is kept
// the same way.

#include <QPointer>
#include <QWidget>

namespace mossbridge {

class FocusKeeper {
public:
    explicit FocusKeeper(QWidget* holder) : holder_(holder) {}

    // Call before the controls in `area` (`area` itself or its children) are disabled.
    void keep(QWidget* area);
    // Call once they are enabled again. Without a holder that has the focus, nothing happens.
    void giveBack();
    // The control whose focus is kept; null when none.
    QWidget* kept() const { return kept_; }

private:
    QPointer<QWidget> holder_;
    QPointer<QWidget> kept_;
};

}  // namespace mossbridge
