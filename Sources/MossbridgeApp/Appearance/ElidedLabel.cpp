/*
 * Cuts or wraps a text into lines and draws those lines itself. The static layOut does the work:
 * size hints call it at the width in question, while painting and the tooltip read its result
 * through shown(), a cache keyed by text and width. The font and the line limit are not in that
 * key, so the code that changes them must clear the cache. Text, limit, size and font changes, and
 * painting, finish with syncToolTip, so the tooltip follows what is drawn.
 */
#include "Appearance/ElidedLabel.h"

#include <algorithm>
#include <climits>
#include <utility>
#include <vector>

#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>

namespace mossbridge {

namespace {

// Line breaks of every kind as the one character a text layout breaks a line at.
QString flowing(QString text) {
    // The pair goes first: replaced one by one, "\r\n" would become two breaks and show an empty
    // line between.
    text.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
    for (const QChar breaking : {QChar(u'\n'), QChar(u'\r'), QChar(QChar::ParagraphSeparator)})
        text.replace(breaking, QChar::LineSeparator);
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return text;
}

// Goes through flowing so that "a\r\nb" becomes "a b" with one space, not two.
QString flat(QString text) {
    text = flowing(std::move(text));
    text.replace(QChar::LineSeparator, QLatin1Char(' '));
    return text;
}

// `text` cut to `width` at its end; a word cut off whole leaves no blank before the ellipsis.
QString elided(const QFontMetrics& metrics, const QString& text, int width) {
    QString shown = metrics.elidedText(text, Qt::ElideRight, width);
    if (shown != text && shown.endsWith(QChar(0x2026))) {
        // `end` counts the characters kept before the ellipsis: "Rent for …" becomes "Rent for…".
        qsizetype end = shown.size() - 1;
        while (end > 0 && shown.at(end - 1).isSpace()) --end;
        shown = shown.left(end) + QChar(0x2026);
    }
    return shown;
}

// The first line takes the font's height and each further one a line spacing: three lines at
// height 16 and spacing 18 take 16 + 2 × 18 = 52. No lines count as one.
int blockHeight(const QFontMetrics& metrics, qsizetype lines) {
    return metrics.height() + static_cast<int>(std::max<qsizetype>(0, lines - 1)) * metrics.lineSpacing();
}

}  // namespace

ElidedLabel::ElidedLabel(const QString& text, int maximumLines, QWidget* parent)
    : QLabel(text, parent), maximumLines_(std::max(0, maximumLines)) {
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // A single line is equally high at every width, so just the other limits make height depend on
    // width.
    policy.setHeightForWidth(maximumLines_ != 1);
    setSizePolicy(policy);
    syncToolTip();
}

void ElidedLabel::setText(const QString& text) {
    // The cache needs no clearing here, since shown() compares the text itself.
    if (text == this->text()) return;
    QLabel::setText(text);
    syncToolTip();
}

void ElidedLabel::setMaximumLines(int lines) {
    lines = std::max(0, lines);
    if (lines == maximumLines_) return;
    maximumLines_ = lines;
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(maximumLines_ != 1);
    setSizePolicy(policy);
    // shown() would not notice a new limit, as it compares text and width alone.
    shown_ = {};
    updateGeometry();
    update();
    syncToolTip();
}

QStringList ElidedLabel::layOut(const QString& text, const QFont& font, int width, int maximumLines, bool* cut) {
    const QFontMetrics metrics(font);
    // Margins can leave a width of zero or less; one pixel keeps the layout working.
    width = std::max(1, width);
    bool wasCut = false;
    QStringList lines;
    if (maximumLines == 1) {
        const QString line = flat(text);
        const QString shown = elided(metrics, line, width);
        wasCut = shown != line;
        lines << shown;
    } else {
        const QString all = flowing(text);
        QTextLayout layout(all, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        std::vector<std::pair<int, int>> spans;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // The width decides how much text the line takes, so it is set before the span is read
            // and the next line is created.
            line.setLineWidth(width);
            spans.emplace_back(line.textStart(), line.textLength());
        }
        layout.endLayout();
        // Without a limit this is the number of spans, so the cutting branch below cannot be
        // reached.
        const std::size_t limit = maximumLines > 0 ? static_cast<std::size_t>(maximumLines) : spans.size();
        for (std::size_t i = 0; i < spans.size() && i < limit; ++i) {
            if (i + 1 == limit && i + 1 < spans.size()) {
                // The last line allowed holds the rest of the text, cut at its end.
                const QString rest = flat(all.mid(spans[i].first));
                const QString shown = elided(metrics, rest, width);
                // The rest may still fit once its breaks are spaces: "a\nb\nc" with a limit of 2
                // gives "a" and "b c", and counts as not cut.
                wasCut = shown != rest;
                lines << shown;
                break;
            }
            // A span includes the break or blanks that end it; left in, they would shift centred
            // and right-aligned lines.
            QString piece = all.mid(spans[i].first, spans[i].second);
            while (!piece.isEmpty() && (piece.back() == QChar::LineSeparator || piece.back().isSpace())) piece.chop(1);
            lines << piece;
        }
        if (lines.isEmpty()) lines << QString();
    }
    if (cut != nullptr) *cut = wasCut;
    return lines;
}

// The reference points into the cache, so its content changes when a later call lays the text out
// again.
const ElidedLabel::Shown& ElidedLabel::shown() const {
    const int width = contentsRect().width();
    if (shown_.width != width || shown_.text != text()) {
        shown_.text = text();
        shown_.width = width;
        shown_.lines = layOut(shown_.text, font(), width, maximumLines_, &shown_.cut);
    }
    return shown_;
}

QStringList ElidedLabel::shownLines() const { return shown().lines; }

bool ElidedLabel::isElided() const { return shown().cut; }

void ElidedLabel::syncToolTip() {
    // A tooltip that differs from the one last set here belongs to the caller. Once the caller
    // empties it, the label manages it again.
    if (!toolTip().isEmpty() && toolTip() != managedTip_) return;  // the caller's own
    // Until it is first given a size the label shows nothing to cut: it is measured then, not at its default size.
    if (!testAttribute(Qt::WA_Resized)) return;
    managedTip_ = isElided() ? text() : QString();
    if (toolTip() != managedTip_) setToolTip(managedTip_);
}

QSize ElidedLabel::sizeHint() const {
    const QFontMetrics metrics(font());
    const QMargins margins = contentsMargins();
    const int width = metrics.horizontalAdvance(flat(text())) + 1;
    // Laid out at the width of the whole text on one line, so the text's own breaks are what add
    // lines.
    const int lines = maximumLines_ == 1 ? 1 : static_cast<int>(layOut(text(), font(), width, maximumLines_).size());
    return {width + margins.left() + margins.right(), blockHeight(metrics, lines) + margins.top() + margins.bottom()};
}

QSize ElidedLabel::minimumSizeHint() const {
    const QFontMetrics metrics(font());
    const QMargins margins = contentsMargins();
    // A few characters and the ellipsis: enough to tell what the text is, never the text's own width.
    const int few = metrics.averageCharWidth() * 5 + metrics.horizontalAdvance(QChar(0x2026));
    // A text shorter than the few characters asks for its own width: with 47 for the few and a
    // text 20 wide, the minimum is 21.
    const int width = std::min(few, metrics.horizontalAdvance(flat(text())) + 1);
    return {width + margins.left() + margins.right(), metrics.height() + margins.top() + margins.bottom()};
}

int ElidedLabel::heightForWidth(int width) const {
    const QMargins margins = contentsMargins();
    const QFontMetrics metrics(font());
    if (maximumLines_ == 1) return metrics.height() + margins.top() + margins.bottom();
    // The margins come off first, so the height is measured at the width contentsRect() will give
    // the painting.
    const int inner = width - margins.left() - margins.right();
    return blockHeight(metrics, layOut(text(), font(), inner, maximumLines_).size()) + margins.top() + margins.bottom();
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect area = contentsRect();
    const Shown& lines = shown();
    const QFontMetrics metrics(font());
    const int height = blockHeight(metrics, lines.lines.size());
    // Swaps left and right in a right-to-left layout.
    const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
    int top = area.top();
    if (align & Qt::AlignVCenter) {
        // A block taller than the area starts at its top, so the first lines stay in view and the
        // last ones run out below.
        top += std::max(0, (area.height() - height) / 2);
    } else if (align & Qt::AlignBottom) {
        // QRect::bottom() is the last row inside, hence the + 1: in an area from 0 with height 40,
        // a block of 16 starts at 39 + 1 - 16 = 24.
        top = std::max(area.top(), area.bottom() + 1 - height);
    }
    const int flags = (align & Qt::AlignHorizontal_Mask).toInt() | Qt::AlignVCenter | Qt::TextSingleLine;
    for (const QString& line : lines.lines) {
        style()->drawItemText(&painter, QRect(area.left(), top, area.width(), metrics.height()), flags, palette(),
                              isEnabled(), line, foregroundRole());
        top += metrics.lineSpacing();
    }
    syncToolTip();
}

bool ElidedLabel::event(QEvent* event) {
    // A text set through a QLabel pointer is checked again when its tooltip is asked for.
    if (event->type() == QEvent::ToolTip) syncToolTip();
    return QLabel::event(event);
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    syncToolTip();
}

void ElidedLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        // Cleared before syncToolTip, which would otherwise judge the cut by lines measured in the
        // old font.
        shown_ = {};
        updateGeometry();
        syncToolTip();
    }
}

}  // namespace mossbridge
