#pragma once

// A merchant icon on screen: the picture of a descriptor at a size, clipped to a rounded square of corner radius
// 0.2 × size. `MerchantReportIcon` (with the runtime) picks the descriptor of a report line from the ledger.

#include <QWidget>

#include "Appearance/MerchantIcons.h"

namespace mossbridge {

class MerchantIconView : public QWidget {
    Q_OBJECT

public:
    MerchantIconView(const MerchantIconDescriptor& descriptor, int size, QWidget* parent = nullptr);
    const MerchantIconDescriptor& descriptor() const { return descriptor_; }
    void setDescriptor(const MerchantIconDescriptor& descriptor);
    qreal cornerRadius() const { return 0.2 * size_; }
    QSize sizeHint() const override { return {size_, size_}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    MerchantIconDescriptor descriptor_;
    int size_;
};

}  // namespace mossbridge
