#pragma once

// The small shared pieces the import screens are drawn with: title and caption texts, the error line, the
// accent button, money texts, symbols and a disclosure group that builds its content only when first opened.
//
// They are the shared styled views and theme under the names these screens use, so that the import screens follow
// the skin as every other screen does. Sizes are logical pixels.

#include <functional>
#include <string_view>

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QToolButton>
#include <QWidget>

#include "Values/Money.h"

namespace mossbridge {
class ErrorLabel;
}

namespace mossbridge::ImportStyle {

QFont serifFont(int pixelSize);
QFont textFont(int pixelSize, QFont::Weight weight = QFont::Normal);

QColor accent(const QWidget* widget);
QColor secondary(const QWidget* widget);
QColor orange();
QColor red();

// The Material Icons glyph name of a symbol of these screens; empty for none.
QString glyph(std::string_view symbolName);
QLabel* symbolLabel(std::string_view symbolName, int pixelSize, const QColor& color, QWidget* parent = nullptr);

QLabel* caption(const QString& text, QWidget* parent = nullptr);
ErrorLabel* errorLabel(const QString& text, QWidget* parent = nullptr);
QPushButton* accentButton(const QString& text, QWidget* parent = nullptr);
void setTextColor(QWidget* widget, const QColor& color);
// Takes a widget off the screen now and deletes it once control is back in the event loop, so that a widget whose
// own signal caused the change is never deleted while it is still emitting.
void discard(QWidget* widget);
// Empties a layout, discarding its widgets.
void clearLayout(QLayout* layout);

// Money as the screens show it: the minus sign U+2212 for money out.
QString money(Cents cents, std::string_view currency);
// A money text in the accent colour when it is money in.
QLabel* moneyLabel(Cents cents, std::string_view currency, QWidget* parent = nullptr);

// A titled group that starts closed and makes its content the first time it is opened.
class Disclosure : public QWidget {
    Q_OBJECT

public:
    Disclosure(const QString& title, std::function<QWidget*()> makeContent, QWidget* parent = nullptr);
    bool isOpen() const;
    void setOpen(bool open);
    QToolButton* toggle() const { return toggle_; }
    QWidget* content() const { return content_; }

private:
    QToolButton* toggle_;
    std::function<QWidget*()> makeContent_;
    QWidget* content_ = nullptr;
};

}  // namespace mossbridge::ImportStyle
