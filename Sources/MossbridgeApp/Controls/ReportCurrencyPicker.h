#pragma once

// The report currency picker that the Transactions and Reports screens share: the ledger's report currency and
// the currency of every account, in plain character-code order. Choosing one saves it as the report currency
// through the runtime's `edit`: the choice shows until its write has an outcome, and after a failure the stored
// choice shows again. A choice is compared with what the queue will leave (the picker's own choice still waiting,
// else what is stored), so choosing back while an earlier choice waits is written too and the last choice wins.
// The picker shows only when there are two currencies to choose from, and follows saves that touch the accounts or
// the settings.

#include <optional>
#include <string>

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

    // The currency the queue will leave: the newest choice of this picker still waiting or being written, else the
    // stored one.
    std::string leaves();

private:
    LedgerRuntime& runtime_;
    QComboBox* picker_;
    std::optional<std::string> queued_;
};

}  // namespace mossbridge
