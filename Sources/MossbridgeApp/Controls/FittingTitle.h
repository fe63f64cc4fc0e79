#pragma once

// A button or a switch whose title gives way when its pane is narrower than the whole of it: the title ends in
// "…" and the tooltip holds it whole, so a long title never makes a narrow pane (the floating detail) wider.
// `text()` stays the whole title; where there is room the control is drawn as the plain one.

#include <algorithm>

#include <QCheckBox>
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
        const int least = padding() + this->fontMetrics().horizontalAdvance(this->text().left(8) + QStringLiteral("…"));
        size.setWidth(std::min(size.width(), least));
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
        this->setToolTip(shownTitle() == this->text() ? QString() : this->text());
    }

private:
    // The room the style keeps beside the title (the indicator of a switch, the bevel of a button).
    int padding() const { return Button::sizeHint().width() - this->fontMetrics().horizontalAdvance(this->text()); }
    QString shownTitle() const {
        return this->fontMetrics().elidedText(this->text(), Qt::ElideRight, this->width() - padding(),
                                              Qt::TextShowMnemonic);
    }
};

using FittingButton = FittingTitle<QPushButton, QStyle::CE_PushButton>;
using FittingSwitch = FittingTitle<QCheckBox, QStyle::CE_CheckBox>;

}  // namespace mossbridge
