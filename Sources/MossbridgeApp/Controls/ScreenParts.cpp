/*
 * Factory functions make labels, boxes and rules that belong to the parent they are given, and
 * three widget classes cover tinted painting, rows that are rebuilt and the scrolling page. A row
 * is refreshed by handing it a signature and a builder: an equal signature ends the call, a
 * different one empties the row and runs the builder. The confirmation blocks in its own event
 * loop until it is answered, so its caller can act on the result directly.
 */
#include "Controls/ScreenParts.h"

#include <QFont>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QScrollBar>

#include "Appearance/ElidedLabel.h"
#include "Appearance/LedgerStyle.h"
#include "Appearance/LiveInk.h"
#include "Appearance/StyledViews.h"
#include "Appearance/Theme.h"
#include "Appearance/WrappingLabel.h"

namespace mossbridge::ScreenParts {

QLabel* caption(const QString& text, QWidget* parent) {
    auto* label = new Caption(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel* secondary(const QString& text, const QFont& font, QWidget* parent) {
    auto* label = new ElidedLabel(text, 1, parent);
    label->setFont(font);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

QLabel* secondaryText(const QString& text, const QFont& font, QWidget* parent) {
    auto* label = new WrappingLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setForegroundRole(QPalette::PlaceholderText);
    label->setWordWrap(true);
    label->setSizePolicy(wrappedTextPolicy());
    return label;
}

QLabel* symbol(std::string_view name, int pixelSize, const QString& fallback, QWidget* parent) {
    const QString glyph = Theme::symbolText(name);
    auto* label = new QLabel(glyph.isEmpty() ? fallback : glyph, parent);
    label->setTextFormat(Qt::PlainText);
    // The fallback is ordinary text, so it keeps the label's normal font; the symbol font is set
    // just for a glyph it has.
    if (!glyph.isEmpty()) label->setFont(Theme::symbolFont(pixelSize));
    return label;
}

void accent(QPushButton* button) { AccentButtonStyle::apply(button); }

QLabel* textLine(const QString& text, const QFont& font, QWidget* parent) {
    auto* label = new ElidedLabel(text, 1, parent);
    label->setFont(font);
    return label;
}

QLabel* money(Cents cents, std::string_view currency, bool colored, QWidget* parent) {
    auto* label = new MoneyText(cents, q(currency), colored, parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

QGroupBox* sectionBox(const QString& title, int spacing, QWidget* parent) {
    auto* box = new QGroupBox(literal(title), parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(8, 4, 8, 4);
    column->setSpacing(spacing);
    // Items stay packed at the top when the box is given more height than they need.
    column->setAlignment(Qt::AlignTop);
    return box;
}

// The cast is unchecked: pass a box made by sectionBox, whose layout is known to be a QVBoxLayout.
QVBoxLayout* columnOf(QGroupBox* box) { return static_cast<QVBoxLayout*>(box->layout()); }

QWidget* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

void warningInk(QWidget* widget) { setInk(widget, &Theme::orange); }

bool confirm(QWidget* parent, const QString& title, const QString& text, const QString& action) {
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::NoButton, parent);
    box.setObjectName(QStringLiteral("confirmation"));
    box.setTextFormat(Qt::PlainText);
    QPushButton* go = box.addButton(literal(action), QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(QMessageBox::Cancel);
    // Return and Esc both land on Cancel, so going ahead takes a deliberate choice of the other
    // button.
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    // The clicked button is compared because exec returns no standard button value for one added
    // with its own text.
    return box.clickedButton() == go;
}

TintedPanel::TintedPanel(std::function<QColor()> color, qreal opacity, qreal radius, QWidget* parent)
    : QFrame(parent), color_(std::move(color)), opacity_(opacity), radius_(radius) {
    setFrameShape(QFrame::NoFrame);
}

QColor TintedPanel::fillColor() const {
    QColor fill = color_();
    // This replaces the colour's own alpha rather than scaling it: a half-transparent colour with
    // opacity 0.1 is painted at 0.1, not 0.05.
    fill.setAlphaF(static_cast<float>(opacity_));
    return fill;
}

void TintedPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), radius_, radius_);
    painter.fillPath(shape, fillColor());
}

RefilledRow::RefilledRow(QWidget* parent) : QWidget(parent), layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
}

bool RefilledRow::refill(const QString& signature, const std::function<void(QVBoxLayout& layout)>& build) {
    // filled_ lets the first call through even with an empty signature, which would otherwise
    // equal the initial signature_ and leave the row unbuilt.
    if (filled_ && signature == signature_) return false;
    while (QLayoutItem* item = layout_->takeAt(0)) delete item;
    // A child may be the very button whose click led here: it leaves the row now and goes once the event is over.
    const QObjectList kids = children();
    // Walks a copy, since setParent(nullptr) takes the child out of the row's own list during the
    // loop. Deleting the layout items above left their widgets alive, so they are removed here; a
    // child that is a window, such as an open dialog, stays.
    for (QObject* child : kids) {
        if (auto* widget = qobject_cast<QWidget*>(child); widget && !widget->isWindow()) {
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
    }
    // Recorded before the builder runs, so a nested call with the same signature returns at once
    // instead of building twice.
    signature_ = signature;
    filled_ = true;
    build(*layout_);
    return true;
}

PageFrame::PageFrame(const QString& title, const QString& subtitle, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    // No margin at the bottom, so the scrolled content runs down to the frame's edge.
    layout->setContentsMargins(Page::kPadding, Page::kPadding, Page::kPadding, 0);
    layout->setSpacing(Page::kSpacing);
    auto* header = new PageHeader(title, subtitle, this);
    header->titleLabel()->setObjectName(QStringLiteral("pageTitle"));
    layout->addWidget(header);
    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    // Content follows the width of the view; if its minimum width is larger, no bar appears to
    // reach the rest.
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The stretch gives the scroll area the height the header leaves over.
    layout->addWidget(scroll_, 1);
}

void PageFrame::setContent(QWidget* content) {
    // Taken out first because setWidget deletes the widget it replaces on the spot; this way the
    // old content lasts until control is back in the event loop.
    QWidget* old = scroll_->takeWidget();
    scroll_->setWidget(content);
    content_ = content;
    if (old) old->deleteLater();
}

}  // namespace mossbridge::ScreenParts
