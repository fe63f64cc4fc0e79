/*
 * Shows a merchant icon as a widget or as a pixmap, both through one painting helper so that they
 * look alike. The widget keeps just the descriptor and asks for the picture at each paint. The
 * report variant recomputes its descriptor when the ledger changes, and an unchanged result causes
 * no repaint.
 */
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

namespace {

void paintIcon(QPainter& painter, const MerchantIconDescriptor& descriptor, int size) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF square(0, 0, size, size);
    QPainterPath clip;
    // The radius grows with the size: an icon of 40 has corners of 8. It has to match
    // `cornerRadius()` in the header.
    clip.addRoundedRect(square, 0.2 * size, 0.2 * size);
    painter.setClipPath(clip);
    painter.drawImage(square, MerchantIconPictures::image(descriptor));
}

}  // namespace

void MerchantIconView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintIcon(painter, descriptor_, size_);
}

QPixmap MerchantIconView::pixmap(const MerchantIconDescriptor& descriptor, int size) {
    // A size of 20 gives 40 × 40 pixels; with the ratio of 2 the helper still paints in a square
    // of 20.
    QPixmap picture(size * 2, size * 2);
    picture.setDevicePixelRatio(2);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    paintIcon(painter, descriptor, size);
    return picture;
}

// The base starts with an empty descriptor because the name and ids that `choose` reads are
// initialised only after it. The body then picks the real one at once.
MerchantReportIcon::MerchantReportIcon(LedgerRuntime& runtime, std::string name, std::vector<UUID> transactionIDs,
                                       int size, QWidget* parent)
    : MerchantIconView(MerchantIconDescriptor{}, size, parent),
      runtime_(runtime),
      name_(std::move(name)),
      transactionIDs_(std::move(transactionIDs)) {
    choose();
    // With this widget as receiver, the connection ends when the widget is destroyed.
    connect(&runtime_, &LedgerRuntime::ledgerChanged, this, &MerchantReportIcon::choose);
}

void MerchantReportIcon::choose() {
    setDescriptor(MerchantIconChoice::reportLine(name_, transactionIDs_, runtime_.ledger()));
}

}  // namespace mossbridge
