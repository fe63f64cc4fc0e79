#include "Appearance/MerchantIconView.h"

#include <QPainter>
#include <QPainterPath>

#include "Appearance/MerchantIconChoice.h"
#include "Appearance/MerchantIconPictures.h"
#include "Runtime/LedgerRuntime.h"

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

MerchantReportIcon::MerchantReportIcon(LedgerRuntime& runtime, std::string name, std::vector<UUID> transactionIDs,
                                       int size, QWidget* parent)
    : MerchantIconView(MerchantIconDescriptor{}, size, parent),
      runtime_(runtime),
      name_(std::move(name)),
      transactionIDs_(std::move(transactionIDs)) {
    choose();
    connect(&runtime_, &LedgerRuntime::ledgerChanged, this, &MerchantReportIcon::choose);
}

void MerchantReportIcon::choose() {
    setDescriptor(MerchantIconChoice::reportLine(name_, transactionIDs_, runtime_.ledger()));
}

}  // namespace mossbridge
