#pragma once

// A label whose text takes a colour role of the current palette at each paint, so it follows a skin or light/dark
// change the moment the application palette changes (a colour copied into the label's own palette would not).
// With `tinted`, the text sits on a rounded background of its own colour at 0.15 opacity (a badge).

#include <QLabel>

namespace mossbridge {

class RoleLabel : public QLabel {
    Q_OBJECT

public:
    RoleLabel(const QString& text, QPalette::ColorRole role, QWidget* parent = nullptr, bool tinted = false);
    QPalette::ColorRole role() const { return role_; }
    // The colour the text is drawn in now.
    QColor textColor() const { return palette().color(role_); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPalette::ColorRole role_;
    bool tinted_;
};

}  // namespace mossbridge
