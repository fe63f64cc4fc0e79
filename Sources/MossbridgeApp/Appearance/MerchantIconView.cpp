#include "Appearance/MerchantIconView.h"

#include <QPainter>
#include <QPainterPath>

#include "Appearance/MerchantIconPictures.h"

namespace mossbridge {

MerchantIconView::MerchantIconView(const MerchantIconDescriptor& descriptor, int size, QWidget* parent)
    : QWidget(parent), descriptor_(descriptor), size_(size) {
    setFixedSize(size, size);
    setAttribute(Qt::WA_TranslucentBackground);
}

void MerchantIconView::setDescriptor(const MerchantIconDescriptor& descriptor) {
    if (descriptor == descriptor_) return;
    descriptor_ = descriptor;
    update();
}

void MerchantIconView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF square(0, 0, size_, size_);
    QPainterPath clip;
    clip.addRoundedRect(square, cornerRadius(), cornerRadius());
    painter.setClipPath(clip);
    painter.drawImage(square, MerchantIconPictures::image(descriptor_));
}

}  // namespace mossbridge
