#pragma once

// A small spinning progress indicator: twelve spokes around a centre, the leading one darkest and the others
// fading behind it, turning one spoke at a time while it is shown. Drawn in the palette's text colour, read at
// every paint, so it follows the skin, light or dark. It turns only while visible, so a hidden one costs nothing.

#include <QBasicTimer>
#include <QWidget>

namespace mossbridge {

class ProgressSpinner : public QWidget {
    Q_OBJECT

public:
    static constexpr int kSpokes = 12;
    static constexpr int kSmallSize = 16;

    explicit ProgressSpinner(QWidget* parent = nullptr);

    // The spoke drawn darkest now; it moves on while the indicator is shown.
    int step() const { return step_; }
    bool isSpinning() const { return timer_.isActive(); }

    QSize sizeHint() const override { return {kSmallSize, kSmallSize}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QBasicTimer timer_;
    int step_ = 0;
};

}  // namespace mossbridge
