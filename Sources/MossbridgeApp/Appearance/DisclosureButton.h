#pragma once

// The title of a disclosure group: a chevron that points to the title while the group is closed and turns down
// while it is open, then the title. It is checkable (checked is open) and has no bezel in either state, so an open
// group never reads as a pressed button and a closed one never as plain text.
//
// The chevron is the symbol font's, as the Categories tab's groups draw it, in the secondary colour, sized to the
// title's font; a text face without the symbol font draws triangles instead. The whole rectangle takes the click,
// Space and Return toggle it, and the style's focus frame shows while the focus came from the keyboard.

#include <string_view>

#include <QToolButton>

namespace mossbridge {

class DisclosureButton : public QToolButton {
    Q_OBJECT

public:
    explicit DisclosureButton(const QString& text, QWidget* parent = nullptr);

    // The symbol the chevron draws now: "chevron.right" closed, "chevron.down" open.
    std::string_view chevronName() const;
    // Where the title is drawn, cut at its end when it is narrower than the title.
    QRect titleRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The chevron's square.
    int markSize() const;
    QRect markRect() const;
    static constexpr int kGap = 6;
    static constexpr int kPadding = 3;
};

}  // namespace mossbridge
