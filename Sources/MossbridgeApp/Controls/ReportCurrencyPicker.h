#pragma once

// The report currency picker that the Transactions and Reports screens share: the ledger's report currency and
// the currency of every account, in plain character-code order. Choosing one saves it as the report currency
// through the runtime's `edit`: the choice shows until its write has an outcome, and after a failure the stored
// choice shows again. The picker shows only when there are two currencies to choose from, and follows saves that
// touch the accounts or the settings.

#include <QComboBox>
#include <QWidget>

namespace mossbridge {

class LedgerRuntime;

class ReportCurrencyPicker : public QWidget {
    Q_OBJECT

public:
    explicit ReportCurrencyPicker(LedgerRuntime& runtime, QWidget* parent = nullptr);
    void rebuild();
    QComboBox* picker() const { return picker_; }

private:
    LedgerRuntime& runtime_;
    QComboBox* picker_;
};

}  // namespace mossbridge
