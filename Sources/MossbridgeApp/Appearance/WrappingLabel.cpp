#include "Appearance/WrappingLabel.h"

#include <algorithm>
#include <climits>

#include <QEvent>
#include <QResizeEvent>
#include <QTextDocument>

namespace mossbridge {

WrappingLabel::WrappingLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setWordWrap(true);
    syncToolTip();
}

void WrappingLabel::setText(const QString& text) {
    if (text == this->text()) return;
    QLabel::setText(text);
    syncToolTip();
}

void WrappingLabel::setMaximumLines(int lines) {
    maximumLines_ = std::max(0, lines);
    if (maximumLines_ > 0) setAlignment((alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignTop);
    setMaximumHeight(mostHeight());
    updateGeometry();
    syncToolTip();
}

int WrappingLabel::mostHeight() const {
    if (maximumLines_ == 0) return QWIDGETSIZE_MAX;
    const QFontMetrics metrics(font());
    const QMargins margins = contentsMargins();
    return metrics.height() + (maximumLines_ - 1) * metrics.lineSpacing() + margins.top() + margins.bottom() +
           2 * margin();
}

bool WrappingLabel::isClipped() const {
    // Markup is measured by the label alone; only plain text is checked here.
    if (textFormat() == Qt::RichText || (textFormat() == Qt::AutoText && Qt::mightBeRichText(text()))) return false;
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const QFontMetrics metrics(font());
    if (!wordWrap()) return metrics.horizontalAdvance(text()) > area.width();
    forgetStaleMeasures();
    if (neededAt_ != area.width()) {
        neededAt_ = area.width();
        needed_ = metrics.boundingRect(QRect(0, 0, std::max(1, area.width()), INT_MAX / 2),
                                       Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text())
                      .size();
    }
    return needed_.width() > area.width() || needed_.height() > area.height() + 1;
}

QSize WrappingLabel::sizeHint() const {
    QSize hint = QLabel::sizeHint();
    hint.setHeight(std::min(hint.height(), mostHeight()));
    return hint;
}

QSize WrappingLabel::minimumSizeHint() const {
    QSize hint = QLabel::minimumSizeHint();
    if (wordWrap()) {
        // A few characters, never the longest word.
        const QFontMetrics metrics(font());
        const QMargins margins = contentsMargins();
        const int few = metrics.averageCharWidth() * 8 + margins.left() + margins.right() + 2 * margin();
        hint.setWidth(std::min(hint.width(), few));
    }
    hint.setHeight(std::min(hint.height(), mostHeight()));
    // Laid out at a width, the least it takes is all its lines at that width, whatever holds it: a row short of
    // room (beside a button, in a box its layout squeezes) cannot cut them. Before that, one line.
    if (wordWrap() && testAttribute(Qt::WA_Resized) && width() > 0) {
        hint.setHeight(std::max(hint.height(), heightForWidth(width())));
    }
    return hint;
}

WrappingLabel::Shape WrappingLabel::shape() const { return {wordWrap(), textFormat(), margin(), indent()}; }

void WrappingLabel::forgetMeasures() const {
    measured_.fill(Measured());
    neededAt_ = -1;
}

void WrappingLabel::forgetStaleMeasures() const {
    if (measuredShape_ == shape() && measuredText_ == text()) return;
    forgetMeasures();
    measuredText_ = text();
    measuredShape_ = shape();
}

int WrappingLabel::heightForWidth(int width) const {
    forgetStaleMeasures();
    for (const Measured& known : measured_) {
        if (known.width == width) return std::min(known.height, mostHeight());
    }
    std::rotate(measured_.rbegin(), measured_.rbegin() + 1, measured_.rend());
    measured_[0] = {width, QLabel::heightForWidth(width)};
    return std::min(measured_[0].height, mostHeight());
}

bool WrappingLabel::event(QEvent* event) {
    // A text set through a QLabel pointer is checked again when its tooltip is asked for.
    if (event->type() == QEvent::ToolTip) syncToolTip();
    return QLabel::event(event);
}

void WrappingLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    // A new width may take more lines or fewer: what it asks for at least follows (see `minimumSizeHint`).
    const int was = event->oldSize().width();
    const int now = event->size().width();
    if (wordWrap() && now != was && (was <= 0 || heightForWidth(now) != heightForWidth(was))) updateGeometry();
    syncToolTip();
}

void WrappingLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange ||
        event->type() == QEvent::ContentsRectChange) {
        forgetMeasures();
    }
    if (event->type() == QEvent::FontChange && maximumLines_ > 0) setMaximumHeight(mostHeight());
}

void WrappingLabel::syncToolTip() {
    if (!toolTip().isEmpty() && toolTip() != managedTip_) return;  // the caller's own
    // Until it is first given a size the label shows nothing to cut: it is measured then, not at its default size.
    if (!testAttribute(Qt::WA_Resized)) return;
    managedTip_ = isClipped() ? text() : QString();
    if (toolTip() != managedTip_) setToolTip(managedTip_);
}

}  // namespace mossbridge
