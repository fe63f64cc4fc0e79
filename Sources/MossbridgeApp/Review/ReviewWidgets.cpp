/*
 * Free functions build single widgets with their font, text format and palette role already set,
 * and hand them back as plain Qt pointers. Ownership follows the parent passed in; with none, the
 * caller must place the widget in a layout or delete it. PageFrame puts a fixed header over a
 * scroll area whose content can be swapped, and confirm blocks in its own event loop until the
 * user answers.
 */
#include "Review/ReviewWidgets.h"

#include "Appearance/LedgerStyle.h"
#include "Appearance/StyledViews.h"
#include "Appearance/Theme.h"

#include <QApplication>
#include <QFont>
#include <QFrame>
#include <QMessageBox>
#include <QPalette>
#include <QPushButton>
#include <QScrollBar>

namespace mossbridge::ReviewUI {

// Read at the call as #rrggbb without alpha, so markup built from it has to be built again after a
// theme change.
QString secondaryColorName() { return Theme::secondaryText().name(); }

QLabel* caption(const QString& text, QWidget* parent) {
    auto* label = new Caption(text, parent);
    // Bank text or a merchant name that happens to look like HTML would otherwise be rendered as
    // markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel* secondary(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(Theme::subheadlineFont());
    label->setForegroundRole(QPalette::PlaceholderText);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel* symbol(std::string_view name, int pixelSize, const QString& fallback, QWidget* parent) {
    const QString glyph = Theme::symbolText(name);
    auto* label = new QLabel(glyph.isEmpty() ? fallback : glyph, parent);
    // The symbol font is set only for a real glyph; the fallback text keeps the ordinary font.
    if (!glyph.isEmpty()) label->setFont(Theme::symbolFont(pixelSize));
    return label;
}

void accent(QPushButton* button) { AccentButtonStyle::apply(button); }

QLabel* textLine(const QString& text, int pixelSize, bool bold, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(Theme::interfaceFont(pixelSize, bold ? QFont::DemiBold : QFont::Normal));
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel* money(Cents cents, std::string_view currency, bool colored, QWidget* parent) {
    auto* label = new MoneyText(cents, q(currency), colored, parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

QGroupBox* sectionBox(const QString& title, int spacing, QWidget* parent) {
    auto* box = new QGroupBox(title, parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(8, 4, 8, 4);
    column->setSpacing(spacing);
    column->setAlignment(Qt::AlignTop);
    return box;
}

// The cast is unchecked: pass only boxes whose layout is a QVBoxLayout, as sectionBox makes them.
QVBoxLayout* columnOf(QGroupBox* box) { return static_cast<QVBoxLayout*>(box->layout()); }

QWidget* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

QString warningColorName() { return Theme::orange().name(); }

bool confirm(QWidget* parent, const QString& title, const QString& text, const QString& action) {
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::NoButton, parent);
    box.setObjectName(QStringLiteral("confirmation"));
    QPushButton* go = box.addButton(action, QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(QMessageBox::Cancel);
    // Both Enter and Escape land on Cancel, so going ahead takes a deliberate choice.
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == go;
}

PageFrame::PageFrame(const QString& title, const QString& subtitle, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(Page::kPadding, Page::kPadding, Page::kPadding, 0);
    layout->setSpacing(Page::kSpacing);
    auto* header = new PageHeader(title, subtitle, this);
    header->titleLabel()->setObjectName(QStringLiteral("pageTitle"));
    layout->addWidget(header);
    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    // The content is resized to the viewport's width, so whatever cannot shrink that far is cut
    // off.
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(scroll_, 1);
}

void PageFrame::setContent(QWidget* content) {
    const int position = scroll_->verticalScrollBar()->value();
    // Taking the widget out first keeps setWidget from deleting it at once; deleteLater lets a
    // handler inside the old content ask for its own replacement.
    QWidget* old = scroll_->takeWidget();
    scroll_->setWidget(content);
    content_ = content;
    if (old) old->deleteLater();
    scroll_->verticalScrollBar()->setValue(position);
}

}  // namespace mossbridge::ReviewUI
