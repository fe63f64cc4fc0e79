#pragma once

// The small shared pieces the import screens are drawn with: title and caption texts, the error line, the
// accent button, money texts, symbols and a disclosure group that builds its content only when first opened.
//
// They are the shared styled views and theme under the names these screens use, so that the import screens follow
// the skin as every other screen does. No widget here keeps a copy of a colour: text is coloured by a palette
// role or by a colour that is asked for again after every skin or light/dark change (`Ink`), and what is drawn
// by hand reads the palette while painting. Sizes are logical pixels.

#include <functional>
#include <string_view>

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QToolButton>
#include <QWidget>

#include "Appearance/DisclosureButton.h"
#include "Values/Money.h"

namespace mossbridge {
class ErrorLabel;
}

namespace mossbridge::ImportStyle {

// Colours read at the moment they are asked for, for drawing by hand.
QColor accent(const QWidget* widget);
QColor secondary(const QWidget* widget);
QColor orange();
QColor red();

// The colours these screens give text and symbols.
enum class Ink { primary, accent, secondary, orange };
// Colours the widget's text with `ink`, now and after every skin or light/dark change.
void setInk(QWidget* widget, Ink ink);
// The colour an ink stands for in a widget's current palette.
QColor inkColor(const QWidget* widget, Ink ink);

// The glyph that draws a symbol name in the symbol font, from the application's one table of symbols; empty for
// none.
QString glyph(std::string_view symbolName);
QLabel* symbolLabel(std::string_view symbolName, int pixelSize, Ink ink, QWidget* parent = nullptr);

QLabel* caption(const QString& text, QWidget* parent = nullptr);
ErrorLabel* errorLabel(const QString& text, QWidget* parent = nullptr);
QPushButton* accentButton(const QString& text, QWidget* parent = nullptr);
// Takes a widget off the screen now and deletes it once control is back in the event loop, so that a widget whose
// own signal caused the change is never deleted while it is still emitting.
void discard(QWidget* widget);
// Empties a layout, discarding its widgets.
void clearLayout(QLayout* layout);

// A count as the progress texts show it, with digit groups: "100,000".
QString count(std::int64_t n);

// Money as the screens show it: the minus sign U+2212 for money out.
QString money(Cents cents, std::string_view currency);
// A money text in the accent colour when it is money in.
QLabel* moneyLabel(Cents cents, std::string_view currency, QWidget* parent = nullptr);

// A titled group that starts closed and makes its content the first time it is opened; its title is a
// `DisclosureButton`, the chevron that turns as it opens.
class Disclosure : public QWidget {
    Q_OBJECT

public:
    Disclosure(const QString& title, std::function<QWidget*()> makeContent, QWidget* parent = nullptr);
    bool isOpen() const;
    void setOpen(bool open);
    DisclosureButton* toggle() const { return toggle_; }
    QWidget* content() const { return content_; }

private:
    DisclosureButton* toggle_;
    std::function<QWidget*()> makeContent_;
    QWidget* content_ = nullptr;
};

}  // namespace mossbridge::ImportStyle
