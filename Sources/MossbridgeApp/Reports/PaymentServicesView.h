#pragma once

// Which payment services the reports show, and the Overview card of their activity.
//
// The choice is household data (the ledger's settings), not a preference of this computer: the picker saves it
// through the runtime, always without repeats and in the services' own order, so two lists that mean the same
// are stored the same. The card sorts and sums nothing: order and totals are the payment activity's.
//
// The card is made once for a choice of services and takes each new report in place: its figures and rows (kept
// by the id of their line) change their texts, and only rows of new lines are made. The transactions behind
// "Show in Transactions" are gathered when it is pressed, never while the page is shown. After every update the table
// is given the height its rows need as they read now (a caption that needs another line included), the height a card
// made afresh for the same report gives it.

#include <array>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <tuple>

#include <QGroupBox>
#include <QToolButton>

class QPushButton;
class QScrollArea;

#include "Controls/KeyedRows.h"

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
    // `key` names the services it sets (see the .cpp).
    void change(const QString& key, std::function<void(std::set<PaymentService>&)> how);
    void refresh();

    LedgerRuntime& runtime_;
};

class PaymentServiceRow;

// The Overview card of the activity with the chosen services: the scope, the chips of the services, the sent,
// received and net figures, and a table of up to twelve names.
class PaymentServicesCard : public QGroupBox {
    Q_OBJECT

public:
    PaymentServicesCard(const ReportContext& context, QWidget* parent);
    // Shows the activity of a new report; changes nothing when its figures are those shown.
    void update(const ReportContext& context);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Gives the table's scroll area the height of the rows as they read now, and room for its bar.
    void fitTable();

    std::shared_ptr<const ReportBundle> bundle_;
    QLabel* scope_;
    std::vector<QLabel*> figures_;
    QPushButton* show_;
    QVBoxLayout* lines_;
    QLabel* empty_ = nullptr;
    QScrollArea* tableScroll_ = nullptr;
    QWidget* table_ = nullptr;
    // Sent, Received and Net: the table's amount columns, its headings included.
    std::array<AmountColumn*, 3> columns_{};
    std::optional<KeyedRows<PaymentServiceRow>> rows_;
    QLabel* footnote_ = nullptr;
    std::optional<std::tuple<PaymentActivity, std::string, std::string>> shown_;
};

PaymentServicesCard* makePaymentServicesCard(const ReportContext& context, QWidget* parent);

}  // namespace mossbridge
