#pragma once

// A merchant icon on screen: the picture of a descriptor at a size, clipped to a rounded square of corner radius
// 0.2 × size. `MerchantReportIcon` (with the runtime) picks the descriptor of a report line from the ledger.

#include <string>
#include <vector>

#include <QPixmap>
#include <QWidget>

#include "Appearance/MerchantIcons.h"
#include "Values/UUID.h"

namespace mossbridge {

class LedgerRuntime;

class MerchantIconView : public QWidget {
    Q_OBJECT

public:
    MerchantIconView(const MerchantIconDescriptor& descriptor, int size, QWidget* parent = nullptr);
    const MerchantIconDescriptor& descriptor() const { return descriptor_; }
    void setDescriptor(const MerchantIconDescriptor& descriptor);
    qreal cornerRadius() const { return 0.2 * size_; }
    // The same rounded picture for item views (a list row's icon): `size` logical pixels, drawn at twice that.
    static QPixmap pixmap(const MerchantIconDescriptor& descriptor, int size);
    QSize sizeHint() const override { return {size_, size_}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    MerchantIconDescriptor descriptor_;
    int size_;
};

// A report line's icon: the first of its transactions that the runtime's ledger still holds gives the icon, else
// the line's name as an expense with no category; chosen again whenever the ledger changes.
class MerchantReportIcon : public MerchantIconView {
    Q_OBJECT

public:
    MerchantReportIcon(LedgerRuntime& runtime, std::string name, std::vector<UUID> transactionIDs, int size,
                       QWidget* parent = nullptr);

private:
    void choose();
    LedgerRuntime& runtime_;
    std::string name_;
    std::vector<UUID> transactionIDs_;
};

}  // namespace mossbridge
