#pragma once

// A button in the plain style: no bezel, its face is whatever it lays out or paints (a report row with its name
// and amount, a bar of a chart), and its whole rectangle takes the click.
//
// It is a button to the keyboard as well: it takes the focus with Tab, clicks on Space as every button does and
// on Return and Enter as a plain button of a list does, and shows the style's focus frame around itself while the
// focus came from the keyboard. A subclass that paints its face calls `paintFocusFrame` last.

#include <QAbstractButton>

namespace mossbridge {

class PlainButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit PlainButton(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintFocusFrame(QPainter& painter) const;
};

}  // namespace mossbridge
