#pragma once

// A button or a switch whose title gives way when its pane is narrower than the whole of it: the title ends in
// "…" and the tooltip holds it whole, so a long title never makes a narrow pane (the floating detail) wider.
// `text()` stays the whole title; wherever the control is as wide as the plain one asks to be, it is drawn as the
// plain one.
//
// The title is measured as it is laid out, in fractions of a pixel: its advance rounded to whole pixels can be
// short of it (234 for a title 234.14 wide), and a title cut at that would lose its last letters in a control
// that has all the room it asked for.

#include <algorithm>
#include <cmath>

#include <QCheckBox>
#include <QEvent>
#include <QFontMetricsF>
#include <QPushButton>
#include <QResizeEvent>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace mossbridge {

template <typename Button, QStyle::ControlElement kElement>
class FittingTitle : public Button {
public:
    explicit FittingTitle(const QString& title, QWidget* parent = nullptr) : Button(title, parent) {
        this->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    // As narrow as the title's first few letters and the ellipsis.
    QSize minimumSizeHint() const override {
        QSize size = Button::sizeHint();
        const qreal least = padding() + metrics().horizontalAdvance(this->text().left(8) + QStringLiteral("…"));
        size.setWidth(std::min(size.width(), int(std::ceil(least))));
        return size;
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        const QString shown = shownTitle();
        if (shown == this->text()) {
            Button::paintEvent(event);
            return;
        }
        QStylePainter painter(this);
        QStyleOptionButton option;
        this->initStyleOption(&option);
        option.text = shown;
        painter.drawControl(kElement, option);
    }

    void resizeEvent(QResizeEvent* event) override {
        Button::resizeEvent(event);
        syncToolTip();
    }

    // Another font or style asks for another width.
    void changeEvent(QEvent* event) override {
        Button::changeEvent(event);
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) syncToolTip();
    }

private:
    QFontMetricsF metrics() const { return QFontMetricsF(this->font(), this); }
    // The room the style keeps beside the title (the indicator of a switch, the bevel of a button).
    qreal padding() const {
        return Button::sizeHint().width() - metrics().size(Qt::TextShowMnemonic, this->text()).width();
    }
    QString shownTitle() const {
        if (this->width() >= Button::sizeHint().width()) return this->text();
        return metrics().elidedText(this->text(), Qt::ElideRight, this->width() - padding(), Qt::TextShowMnemonic);
    }
    void syncToolTip() { this->setToolTip(shownTitle() == this->text() ? QString() : this->text()); }
};

using FittingButton = FittingTitle<QPushButton, QStyle::CE_PushButton>;
using FittingSwitch = FittingTitle<QCheckBox, QStyle::CE_CheckBox>;

}  // namespace mossbridge
