#pragma once

// Small building blocks of the list screens (Review, Rules & Merchants) and the sheets they share: the page frame
// (a header over a scrolling column), captions, amounts, section boxes, a tinted panel, a row that is refilled
// only when what it shows changed, and the question asked before a change that cannot be undone.
//
// What they keep true:
//  1. No block keeps a copy of a colour: text takes a palette role or `setInk`, and painted blocks read `Theme`
//     while painting, so a skin or light/dark change reaches them like every other screen.
//  2. Text from the ledger or a bank file is shown as plain text, never as markup.
//  3. The page frame's content is set once; screens update it in place, so its scroll position is the user's.

#include <functional>
#include <string>
#include <string_view>

#include <QColor>
#include <QFont>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>

#include "Appearance/LiteralText.h"
#include "Values/Money.h"

namespace mossbridge::ScreenParts {

inline QString q(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }
inline std::string s(const QString& text) { return text.toStdString(); }
// A text for a widget that reads mnemonics (a button, a group box title, a menu item): "&" shown as itself
// (`literalText`).
inline QString literal(const QString& text) { return literalText(text); }

// The shared explanatory text: the caption role in the secondary colour, wrapping (`Caption`).
QLabel* caption(const QString& text, QWidget* parent = nullptr);
// A line in the secondary colour, cut at its end when the row is too narrow (an `ElidedLabel`: the whole text is
// then its tooltip). The secondary style is a colour only: the size, weight and design are those of `font`, the
// theme's role that the line's place names (`Theme::captionFont()`, `Theme::bodyFont()`…).
QLabel* secondary(const QString& text, const QFont& font, QWidget* parent = nullptr);
// Text in the secondary colour and the role `font` that wraps like a caption.
QLabel* secondaryText(const QString& text, const QFont& font, QWidget* parent = nullptr);
// A line in the primary colour and the role `font`, cut the same way as `secondary`.
QLabel* textLine(const QString& text, const QFont& font, QWidget* parent = nullptr);
// A symbol of the symbol font by its name, or `fallback` text when the font has no glyph for it.
QLabel* symbol(std::string_view name, int pixelSize, const QString& fallback, QWidget* parent = nullptr);
// Makes a button the primary (accent) button.
void accent(QPushButton* button);
// An amount in its own currency; money coming in shows in the accent colour when `colored`.
QLabel* money(Cents cents, std::string_view currency, bool colored, QWidget* parent = nullptr);
// A group box holding one column with 4 points above and below and `spacing` between items. The title is shown
// as written ("&" included).
QGroupBox* sectionBox(const QString& title, int spacing, QWidget* parent = nullptr);
QVBoxLayout* columnOf(QGroupBox* box);
// A horizontal rule.
QWidget* divider(QWidget* parent = nullptr);
// Text in the warning colour (orange), following the appearance.
void warningInk(QWidget* widget);

// Asks before a change that cannot be undone. `action` is the label of the button that goes ahead; true when the
// user chose it. The dialog is application-modal; tests answer it from a timer.
bool confirm(QWidget* parent, const QString& title, const QString& text, const QString& action);

// A rounded panel filled with a theme colour at an opacity, read at every paint.
class TintedPanel : public QFrame {
    Q_OBJECT

public:
    TintedPanel(std::function<QColor()> color, qreal opacity, qreal radius, QWidget* parent = nullptr);
    QColor fillColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<QColor()> color_;
    qreal opacity_;
    qreal radius_;
};

// A row of a list kept by record id whose contents are built from one text that sums up what it shows: `refill`
// builds them again only when that text differs, so a save that did not change the row leaves it (and the focus
// in it) alone.
class RefilledRow : public QWidget {
    Q_OBJECT

public:
    explicit RefilledRow(QWidget* parent = nullptr);
    // Builds the row's contents into `layout` when `signature` differs from the one shown. True when it did.
    bool refill(const QString& signature, const std::function<void(QVBoxLayout& layout)>& build);
    const QString& signature() const { return signature_; }

private:
    QVBoxLayout* layout_;
    QString signature_;
    bool filled_ = false;
};

// The shared page frame: a title, a subtitle and the content in a vertical scroll area.
class PageFrame : public QWidget {
    Q_OBJECT

public:
    PageFrame(const QString& title, const QString& subtitle, QWidget* parent = nullptr);
    // Sets the scrolled content (once, when the screen is made).
    void setContent(QWidget* content);
    QWidget* content() const { return content_; }
    QScrollArea* scrollArea() const { return scroll_; }

private:
    QScrollArea* scroll_;
    QWidget* content_ = nullptr;
};

}  // namespace mossbridge::ScreenParts
