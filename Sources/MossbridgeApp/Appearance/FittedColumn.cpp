#include "Appearance/FittedColumn.h"

#include <algorithm>

namespace mossbridge {

QSize FittedColumn::minimumSize() const {
    QSize least = QVBoxLayout::minimumSize();
    if (width_ > 0) least.setHeight(std::max(least.height(), heightForWidth(width_)));
    return least;
}

void FittedColumn::setGeometry(const QRect& rect) {
    const bool newWidth = rect.width() != width_;
    width_ = rect.width();
    QVBoxLayout::setGeometry(rect);
    // The least it asks for follows the width: asked again once this layout is through.
    if (newWidth) QMetaObject::invokeMethod(this, [this] { invalidate(); }, Qt::QueuedConnection);
}

}  // namespace mossbridge
