#pragma once

// Which payment services the reports show, and the Overview card of their activity.
//
// The choice is household data (the ledger's settings), not a preference of this computer: the picker saves it
// through the runtime, always without repeats and in the services' own order, so two lists that mean the same
// are stored the same. The card sorts and sums nothing: order and totals are the payment activity's.

#include <functional>
#include <set>

#include <QToolButton>

#include "Reports/ReportWidgets.h"

namespace mossbridge {

class PaymentServicesPicker : public QToolButton {
    Q_OBJECT

public:
    PaymentServicesPicker(LedgerRuntime& runtime, QWidget* parent);
    // Stores exactly these services (in the services' order).
    void store(const std::set<PaymentService>& services);

private:
    // Changes the stored choice in the runtime's queue of writes: `how` runs on the services stored when the
    // write's turn comes, so a change made while another waits builds on it.
    void change(std::function<void(std::set<PaymentService>&)> how);
    void refresh();

    LedgerRuntime& runtime_;
};

QWidget* makePaymentServicesCard(const ReportContext& context, QWidget* parent);

}  // namespace mossbridge
