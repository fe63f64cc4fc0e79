#pragma once

// The shared views every screen is built from, so that all screens have one frame, type scale and set of colours:
// `Page` with its `PageHeader`, `Caption`, `ErrorLabel`, `Badge`, `MoneyText`, `CategoryDot`, `MetricTile` and
// `BrandMark`. (Group boxes become ledger panels and primary buttons take the accent through `LedgerStyle`.)
//
// None of them keeps colours of its own: text colours come from palette roles that the skin store fills from the
// skin (window text is primary, placeholder text is secondary, highlight is the accent), and painted views read
// `Theme` while painting, so a skin or light/dark change reaches every view without screen code.
//
// Sizes are logical pixels.

#include <functional>
#include <optional>
#include <string_view>

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

#include "Appearance/WrappingLabel.h"
#include "Values/Money.h"

class QPainter;

namespace mossbridge {

// A title in the serif face at 38 over a secondary subtitle at 15, 6 apart.
class PageHeader : public QWidget {
    Q_OBJECT

public:
    PageHeader(const QString& title, const QString& subtitle, QWidget* parent = nullptr);
    QLabel* titleLabel() const { return title_; }
    QLabel* subtitleLabel() const { return subtitle_; }

private:
    QLabel* title_;
    QLabel* subtitle_;
};

// The frame of every screen: a scrolling column on the canvas colour, padding 32, the header then the content
// 24 apart, at most 1,400 wide (padding included) and kept at the left edge.
class Page : public QScrollArea {
    Q_OBJECT

public:
    static constexpr int kPadding = 32;
    static constexpr int kSpacing = 24;
    static constexpr int kMaximumWidth = 1400;

    Page(const QString& title, const QString& subtitle, QWidget* parent = nullptr);
    PageHeader* header() const { return header_; }
    // Where the screen adds its content, under the header.
    QVBoxLayout* contentLayout() const { return column_; }
    QWidget* column() const { return columnWidget_; }

private:
    PageHeader* header_;
    QWidget* columnWidget_;
    QVBoxLayout* column_;
};

// The size policy of a label whose text wraps: exactly as tall as its lines at the width its layout gives it, which
// the layout asks it for. Its size hint, measured at a narrower width and so too tall, is no floor: a floor would
// leave empty lines under the text, and make a page scroll on past its end. (A policy set by hand replaces the
// label's own, its height for width included, until its text next changes: this one keeps it.)
QSizePolicy wrappedTextPolicy();

// Secondary text in the caption size that wraps onto as many lines as it needs, and never sets its layout's width.
class Caption : public WrappingLabel {
    Q_OBJECT

public:
    explicit Caption(const QString& text, QWidget* parent = nullptr);
};

// A warning symbol and the message, both red; wraps like a caption.
class ErrorLabel : public QWidget {
    Q_OBJECT

public:
    explicit ErrorLabel(const QString& message, QWidget* parent = nullptr);
    QString message() const;
    void setMessage(const QString& message);

protected:
    void changeEvent(QEvent* event) override;

private:
    void recolor();
    QLabel* symbol_;
    QLabel* text_;
};

// Semibold caption text in a colour, on a capsule of the same colour at 15 %. The colour may be given as a
// function (`Theme::accent`, say), read each time the badge paints, so that it follows the skin.
class Badge : public QWidget {
    Q_OBJECT

public:
    Badge(const QString& text, const QColor& color, QWidget* parent = nullptr);
    Badge(const QString& text, std::function<QColor()> color, QWidget* parent = nullptr);
    QString text() const { return text_; }
    QColor color() const { return color_(); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The badge's look where there is no widget (a table cell): its size in `font`, and the capsule in `box`.
    static QSize capsuleSize(const QFont& font, const QString& text);
    static void paintCapsule(QPainter& painter, const QRectF& box, const QString& text, const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    std::function<QColor()> color_;
};

// An amount with "$" or its currency code, the minus sign U+2212 and digits of equal width; in the accent when
// `colored` and above zero, else in the primary text colour.
class MoneyText : public QLabel {
    Q_OBJECT

public:
    MoneyText(Cents cents, const QString& currency, bool colored, QWidget* parent = nullptr);
    void setAmount(Cents cents, const QString& currency);
    bool showsAccent() const;

private:
    Cents cents_;
    QString currency_;
    bool colored_;
};

// A 9 × 9 filled circle in a category's colour slot (gray for a negative slot).
class CategoryDot : public QWidget {
    Q_OBJECT

public:
    explicit CategoryDot(int colorIndex, QWidget* parent = nullptr);
    int colorIndex() const { return colorIndex_; }
    void setColorIndex(int colorIndex);
    QSize sizeHint() const override { return {9, 9}; }
    QSize minimumSizeHint() const override { return {9, 9}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int colorIndex_;
};

// A text on one line whose font shrinks, down to `minimumScale` of its size, to fit the width, and is then cut. A
// figure kept whole (`setKeptWhole`) is never cut: it asks for the width its text needs at the smallest size.
class ShrinkingLabel : public QLabel {
    Q_OBJECT

public:
    ShrinkingLabel(const QString& text, const QFont& font, double minimumScale, QWidget* parent = nullptr);
    // The pixel size the text is drawn at for the current width.
    int fittedPixelSize() const;
    void setKeptWhole(bool whole);
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QFont base_;
    double minimumScale_;
    bool keptWhole_ = false;
    // The last fit worked out, for the text and width it was worked out for.
    mutable QString fittedText_;
    mutable int fittedWidth_ = -1;
    mutable int fittedSize_ = 0;
};

// A figure: its title with a symbol, the value in the serif face at 36 (shrinking to 60 %, and never cut: the tile
// is at least as wide as the value needs at that size), and an optional detail of at most two lines. `tint` is the caller's and is not drawn.
class MetricTile : public QWidget {
    Q_OBJECT

public:
    MetricTile(const QString& title, const QString& value, const std::optional<QString>& detail,
               std::string_view symbol, const QColor& tint, QWidget* parent = nullptr);
    QLabel* titleLabel() const { return title_; }
    ShrinkingLabel* valueLabel() const { return value_; }
    QLabel* detailLabel() const { return detail_; }  // null without a detail

private:
    QLabel* title_;
    ShrinkingLabel* value_;
    QLabel* detail_ = nullptr;
};

// The application's mark in the current skin's colours, `side` × `side`.
class BrandMark : public QWidget {
    Q_OBJECT

public:
    explicit BrandMark(int side, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {side_, side_}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int side_;
};

// A vertical layout filling `widget` edge to edge, its items `spacing` apart.
QVBoxLayout* bareColumn(QWidget* widget, int spacing);

// Shows `popup` (a widget with the Qt::Popup flag), sized for its content, with its top-left corner at `wanted`, in global
// coordinates, moved only as far as it takes to lie whole on the screen that holds `wanted`: a panel opened near
// the bottom or the right edge of the screen opens upward or leftward instead of being cut off.
void showPopupOnScreen(QWidget* popup, QPoint wanted);

}  // namespace mossbridge
