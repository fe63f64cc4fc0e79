#include "Controls/ReportCurrencyPicker.h"

#include <set>
#include <string>

#include <QHBoxLayout>
#include <QLabel>

#include "Controls/FittingCombo.h"
#include "Runtime/ChangeKey.h"
#include "Runtime/LedgerChange.h"
#include "Runtime/LedgerRuntime.h"

namespace mossbridge {

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

ReportCurrencyPicker::ReportCurrencyPicker(LedgerRuntime& runtime, QWidget* parent)
    : QWidget(parent), runtime_(runtime), picker_(new FittingCombo(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel("Currency", this));
    picker_->setFixedWidth(110);
    picker_->setToolTip("Currencies are reported separately; amounts are not converted.");
    layout->addWidget(picker_);
    connect(picker_, &QComboBox::activated, this, [this](int index) {
        const std::string code = picker_->itemText(index).toStdString();
        // Always asked for, also for the currency the queue will leave: picking back the stored currency while another
        // choice waits is written after it, and picked as it is stored it writes nothing but still reaches the
        // runtime's decision (a refused currency that the one kept stands for leaves the bar).
        queued_ = code;
        LedgerEdit change("the report currency", settingKey(QStringLiteral("report currency")), [code](Ledger& ledger) {
            if (ledger.settings->reportCurrency == code) return LedgerDelta();
            return ledger.updateSettings([&code](LedgerSettings& settings) { settings.reportCurrency = code; });
        });
        change.quietWhenUnchanged = true;
        runtime_.edit(
            std::move(change),
            this,
            [this](bool saved) {
                if (!runtime_.hasPendingEdit(this)) queued_.reset();
                if (!saved) rebuild();
            });
    });
    connect(&runtime_, &LedgerRuntime::ledgerChanged, this, [this] {
        const LedgerChange& change = runtime_.lastChange();
        if (change.isEverything() || change.touchesAny({RecordKind::account, RecordKind::settings})) rebuild();
    });
    rebuild();
}

std::string ReportCurrencyPicker::leaves() {
    if (queued_ && runtime_.hasPendingEdit(this)) return *queued_;
    return runtime_.ledger().settings->reportCurrency;
}

void ReportCurrencyPicker::rebuild() {
    const Ledger& ledger = runtime_.ledger();
    // std::set orders by bytes, the plain character-code order the picker lists in.
    // A choice still waiting its turn stays shown.
    const std::string shown = leaves();
    std::set<std::string> codes{ledger.settings->reportCurrency, shown};
    for (const Account& account : ledger.accounts) codes.insert(account.currency);
    const QSignalBlocker block(picker_);
    picker_->clear();
    for (const std::string& code : codes) picker_->addItem(q(code));
    picker_->setCurrentIndex(picker_->findText(q(shown)));
    setVisible(codes.size() >= 2);
}

}  // namespace mossbridge
