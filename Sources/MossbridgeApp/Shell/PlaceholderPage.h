#pragma once

// The page of a section whose screen is not installed: its title in the screen-title style, on the window's
// background, so navigation works before every screen exists.

#include <QWidget>

namespace mossbridge {

class PlaceholderPage : public QWidget {
    Q_OBJECT

public:
    PlaceholderPage(const QString& title, QWidget* parent = nullptr);
    QString title() const { return title_; }

private:
    QString title_;
};

}  // namespace mossbridge
