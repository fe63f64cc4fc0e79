/*
 * Builds the widgets that screens are assembled from, and places popups on screen. Constructors
 * lay out children and give text its fonts and palette roles; the painted widgets ask for their
 * colours during paintEvent, so a repaint is enough to pick up a new skin. ErrorLabel is
 * different: it stores red in its labels' palettes and has to set it again when a palette or style
 * changes. ShrinkingLabel carries the most logic, since its size hint, fitted font size and
 * painting must agree on one way of measuring text, and MetricTile relies on that to keep its
 * figure whole.
 */
#include "Appearance/StyledViews.h"

#include <cmath>

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

#include "Appearance/ArtworkPainter.h"
#include "Appearance/FittedColumn.h"
#include "Appearance/SkinStore.h"
#include "Appearance/Theme.h"

namespace mossbridge {

namespace {

QString fromUtf8(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

}  // namespace

// --- Page ---------------------------------------------------------------------------------------------------

PageHeader::PageHeader(const QString& title, const QString& subtitle, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    title_ = new QLabel(title, this);
    title_->setFont(Theme::pageTitleFont());
    title_->setWordWrap(true);
    subtitle_ = new QLabel(subtitle, this);
    subtitle_->setFont(Theme::title3Font());
    subtitle_->setForegroundRole(QPalette::PlaceholderText);
    subtitle_->setWordWrap(true);
    layout->addWidget(title_);
    layout->addWidget(subtitle_);
}

Page::Page(const QString& title, const QString& subtitle, QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    // The canvas follows the viewport's width, so wrapped text reflows as the window is resized
    // instead of keeping the width it first had.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // A bar that came and went with the content's height would change the viewport's width, and
    // with it the wrapping that decides the height.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setBackgroundRole(QPalette::Window);
    viewport()->setBackgroundRole(QPalette::Window);
    viewport()->setAutoFillBackground(true);

    // It has no parent here because setWidget() below hands it to the scroll area, which then owns
    // it. Everything has to be laid out on it before that call.
    auto* canvas = new QWidget();
    canvas->setBackgroundRole(QPalette::Window);
    auto* row = new QHBoxLayout(canvas);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    columnWidget_ = new QWidget(canvas);
    columnWidget_->setMaximumWidth(kMaximumWidth);
    auto* outer = new FittedColumn(columnWidget_);
    outer->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    outer->setSpacing(kSpacing);
    header_ = new PageHeader(title, subtitle, columnWidget_);
    outer->addWidget(header_);
    column_ = new QVBoxLayout();
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(kSpacing);
    outer->addLayout(column_);
    // Takes up the spare height when the content is shorter than the viewport, so that the header
    // and content stay at the top.
    outer->addStretch(1);
    // The column grows up to its maximum width; what is left over goes to the right of it.
    row->addWidget(columnWidget_, 1);
    row->addStretch(0);
    setWidget(canvas);
}

// --- Text views ---------------------------------------------------------------------------------------------

QSizePolicy wrappedTextPolicy() {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    return policy;
}

Caption::Caption(const QString& text, QWidget* parent) : WrappingLabel(text, parent) {
    setFont(Theme::captionFont());
    setForegroundRole(QPalette::PlaceholderText);
    setWordWrap(true);
    setSizePolicy(wrappedTextPolicy());
}

ErrorLabel::ErrorLabel(const QString& message, QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    symbol_ = new QLabel(Theme::symbolText("exclamationmark.triangle.fill"), this);
    symbol_->setFont(Theme::symbolFont(14));
    symbol_->setAlignment(Qt::AlignTop);
    // Its lines are as tall as they need at the width the row leaves beside the symbol (`WrappingLabel`).
    text_ = new WrappingLabel(message, this);
    // Without this QLabel would guess the format, and a message that happens to contain tags would
    // be shown as rich text.
    text_->setTextFormat(Qt::PlainText);
    text_->setSizePolicy(wrappedTextPolicy());
    layout->addWidget(symbol_, 0, Qt::AlignTop);
    layout->addWidget(text_, 1);
    recolor();
}

QString ErrorLabel::message() const { return text_->text(); }
void ErrorLabel::setMessage(const QString& message) { text_->setText(message); }

void ErrorLabel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // recolor() sets the palettes of the two labels and not of this widget, so handling the event
    // here does not raise the same event again.
    if (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::PaletteChange ||
        event->type() == QEvent::StyleChange)
        recolor();
}

void ErrorLabel::recolor() {
    // Red is no palette role, so it is written into each label's own palette. A colour set that
    // way no longer follows the application's palette, which is why changeEvent() has to repeat
    // this.
    for (QLabel* label : {symbol_, text_}) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, Theme::red());
        label->setPalette(palette);
    }
}

// A fixed colour is wrapped in a function that returns it, so painting and color() have one path
// for both kinds of badge.
Badge::Badge(const QString& text, const QColor& color, QWidget* parent)
    : Badge(text, [color] { return color; }, parent) {}

Badge::Badge(const QString& text, std::function<QColor()> color, QWidget* parent)
    : QWidget(parent), text_(text), color_(std::move(color)) {
    setFont(Theme::withWeight(Theme::caption2Font(), QFont::DemiBold));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize Badge::sizeHint() const { return capsuleSize(font(), text_); }

QSize Badge::capsuleSize(const QFont& font, const QString& text) {
    const QFontMetrics metrics(font);
    // Leaves 6 pixels at each side of the text and 2 above and below: a text 30 wide in a font 14
    // high gives a capsule of 42 × 18.
    return {metrics.horizontalAdvance(text) + 12, metrics.height() + 4};
}

void Badge::paintCapsule(QPainter& painter, const QRectF& box, const QString& text, const QColor& color) {
    // The painter may belong to a caller that goes on drawing with it, such as a table cell, so
    // its pen, brush and hints are put back at the end.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = color;
    fill.setAlphaF(0.15f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    // A radius of half the height turns both ends into half circles.
    painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    painter.setPen(color);
    painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, text);
    painter.restore();
}

void Badge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintCapsule(painter, QRectF(rect()), text_, color_());
}

MoneyText::MoneyText(Cents cents, const QString& currency, bool colored, QWidget* parent)
    : QLabel(parent), cents_(cents), currency_(currency), colored_(colored) {
    setFont(Theme::withMonospacedDigits(font()));
    setAmount(cents, currency);
}

void MoneyText::setAmount(Cents cents, const QString& currency) {
    cents_ = cents;
    currency_ = currency;
    setText(fromUtf8(Money::format(cents, currency.toStdString(), false, false)));
    // Picks a role and not a colour, so the amount follows a later palette change. It is chosen
    // again at each call because a new amount may cross zero.
    setForegroundRole(showsAccent() ? QPalette::Highlight : QPalette::WindowText);
}

bool MoneyText::showsAccent() const { return colored_ && cents_ > 0; }

CategoryDot::CategoryDot(int colorIndex, QWidget* parent) : QWidget(parent), colorIndex_(colorIndex) {
    setFixedSize(9, 9);
}

void CategoryDot::setColorIndex(int colorIndex) {
    colorIndex_ = colorIndex;
    update();
}

void CategoryDot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::paletteColor(colorIndex_));
    painter.drawEllipse(QRectF(0, 0, 9, 9));
}

// --- Metric tile --------------------------------------------------------------------------------------------

ShrinkingLabel::ShrinkingLabel(const QString& text, const QFont& font, double minimumScale, QWidget* parent)
    : QLabel(text, parent), base_(font), minimumScale_(minimumScale) {
    setFont(font);
    setWordWrap(false);
    // Ignored lets the layout make the label narrower than its text, which is what gives the font
    // a reason to shrink.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // Measured with the full-size font, so the row keeps its height however small the text is
    // drawn.
    setMinimumHeight(QFontMetrics(font).height());
}

int ShrinkingLabel::fittedPixelSize() const {
    // Painting asks for the size each time, so the last answer is reused while text and width are
    // unchanged. The base font and the scale are set once, in the constructor, and need no check.
    if (fittedWidth_ == width() && fittedText_ == text()) return fittedSize_;
    // The base font must be sized in pixels: pixelSize() is -1 for a font set in points.
    const int full = base_.pixelSize();
    auto fits = [this](int size) {
        QFont trial = base_;
        trial.setPixelSize(size);
        // The advance as drawn, not rounded to a whole pixel: a text half a pixel wider than its label would be
        // drawn shortened at the size chosen for it.
        return QFontMetricsF(trial).horizontalAdvance(text()) <= width();
    };
    // The largest size that fits, found by halving: a text grows with its size.
    int smallest = int(std::ceil(full * minimumScale_));
    // In the loop below `largest` is always a size that does not fit, while `smallest` either fits
    // or is the floor, which is accepted untested. From 36 at scale 0.6 the floor is 22; if 30 is
    // the largest size that fits, the middles tried are 29 (fits), 32 (too wide), 30 (fits) and 31
    // (too wide), which leaves 30.
    int largest = full;
    if (!fits(largest)) {
        while (largest - smallest > 1) {
            const int middle = (smallest + largest) / 2;
            (fits(middle) ? smallest : largest) = middle;
        }
        // This may be the floor with the text still too wide for it; paintEvent() measures again
        // and shortens the text in that case.
        largest = smallest;
    }
    fittedText_ = text();
    fittedWidth_ = width();
    fittedSize_ = largest;
    return largest;
}

void ShrinkingLabel::setKeptWhole(bool whole) {
    if (whole == keptWhole_) return;
    keptWhole_ = whole;
    // A layout gives a label whose width is ignored no least width at all.
    setSizePolicy(whole ? QSizePolicy::Preferred : QSizePolicy::Ignored, QSizePolicy::Fixed);
    updateGeometry();
}

// The smallest size is rounded up just as in fittedPixelSize(), so a label given this width has
// room for its whole text at the floor. An advance of 80.3 asks for 82: 81 after rounding up, and
// one pixel to spare. The height stays that of the full-size font.
QSize ShrinkingLabel::minimumSizeHint() const {
    if (!keptWhole_) return {0, QFontMetrics(base_).height()};
    QFont smallest = base_;
    smallest.setPixelSize(int(std::ceil(base_.pixelSize() * minimumScale_)));
    return {int(std::ceil(QFontMetricsF(smallest).horizontalAdvance(text()))) + 1, QFontMetrics(base_).height()};
}

void ShrinkingLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    update();
}

// Draws the text itself instead of calling QLabel. The fitted font goes to the painter alone,
// because setFont() here would change the widget's geometry and could start another layout from
// within a paint.
void ShrinkingLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QFont fitted = base_;
    fitted.setPixelSize(fittedPixelSize());
    painter.setFont(fitted);
    painter.setPen(palette().color(foregroundRole()));
    // Shortened only where even the smallest size does not fit, by the same measure the size was chosen by.
    const QFontMetricsF metrics(fitted);
    const QString shown =
        metrics.horizontalAdvance(text()) <= width() ? text() : metrics.elidedText(text(), Qt::ElideRight, width());
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

MetricTile::MetricTile(const QString& title, const QString& value, const std::optional<QString>& detail,
                       std::string_view symbol, const QColor&, QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(6);

    auto* titleRow = new QHBoxLayout();
    titleRow->setSpacing(4);
    // A symbol name without a glyph gives an empty text, and then no icon is added, so the title
    // starts at the left edge.
    if (const QString glyph = Theme::symbolText(symbol); !glyph.isEmpty()) {
        auto* icon = new QLabel(glyph, this);
        icon->setFont(Theme::symbolFont(13));
        icon->setForegroundRole(QPalette::PlaceholderText);
        titleRow->addWidget(icon);
    }
    title_ = new QLabel(title, this);
    title_->setFont(Theme::subheadlineFont());
    title_->setForegroundRole(QPalette::PlaceholderText);
    titleRow->addWidget(title_, 1);
    layout->addLayout(titleRow);

    value_ = new ShrinkingLabel(value, Theme::figureFont(), 0.6, this);
    // Must be on for the tile to reserve width: with the label's default policy the layout would
    // let the figure be squeezed until it is cut.
    value_->setKeptWhole(true);
    layout->addWidget(value_);

    if (detail) {
        detail_ = new QLabel(*detail, this);
        detail_->setFont(Theme::captionFont());
        detail_->setForegroundRole(QPalette::PlaceholderText);
        detail_->setWordWrap(true);
        // Two lines and 2 pixels to spare: a line spacing of 12 allows 26. Further lines are
        // clipped, not marked with an ellipsis.
        detail_->setMaximumHeight(QFontMetrics(detail_->font()).lineSpacing() * 2 + 2);
        layout->addWidget(detail_);
    }
}

// --- Brand mark ---------------------------------------------------------------------------------------------

BrandMark::BrandMark(int side, QWidget* parent) : QWidget(parent), side_(side) {
    setFixedSize(side, side);
    setAttribute(Qt::WA_TranslucentBackground);
}

void BrandMark::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    ArtworkPainter::paintBrandMark(painter, QRectF(0, 0, side_, side_), SkinStore::shared().preference().skin);
}

QVBoxLayout* bareColumn(QWidget* widget, int spacing) {
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// Sizes and shows the popup first, then corrects its position from the size it really has. If
// `wanted` lies on no screen, there is nothing to fit it to and it stays where it was asked for.
void showPopupOnScreen(QWidget* popup, QPoint wanted) {
    popup->adjustSize();
    popup->move(wanted);
    popup->show();
    // Placed once shown, at the size it takes on screen (its text wraps only once it is laid out there).
    QRect placed(wanted, popup->size());
    if (const QScreen* screen = QGuiApplication::screenAt(wanted)) {
        const QRect room = screen->availableGeometry();
        // On a screen whose last column is 1919, a popup 300 wide wanted at x 1800 would end at
        // 2099, so it moves left to start at 1620. The left and top checks come last on purpose: a
        // popup larger than the screen then keeps its top-left corner in view and overflows at the
        // right or bottom.
        if (placed.right() > room.right()) placed.moveRight(room.right());
        if (placed.bottom() > room.bottom()) placed.moveBottom(room.bottom());
        if (placed.left() < room.left()) placed.moveLeft(room.left());
        if (placed.top() < room.top()) placed.moveTop(room.top());
    }
    if (placed.topLeft() != wanted) popup->move(placed.topLeft());
}

}  // namespace mossbridge
