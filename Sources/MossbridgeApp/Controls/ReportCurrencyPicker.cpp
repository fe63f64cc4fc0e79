#include "Controls/ReportCurrencyPicker.h"

#include <set>
#include <string>

#include <QHBoxLayout>
#include <QLabel>

#include "Runtime/LedgerChange.h"
#include "Runtime/LedgerRuntime.h"

namespace mossbridge {

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

ReportCurrencyPicker::ReportCurrencyPicker(LedgerRuntime& runtime, QWidget* parent)
    : QWidget(parent), runtime_(runtime), picker_(new QComboBox(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel("Currency", this));
    picker_->setFixedWidth(110);
    picker_->setToolTip("Currencies are reported separately; amounts are not converted.");
    layout->addWidget(picker_);
    connect(picker_, &QComboBox::activated, this, [this](int index) {
        const std::string code = picker_->itemText(index).toStdString();
        if (runtime_.ledger().settings->reportCurrency == code) return;
        runtime_.edit(
            "the report currency",
            [code](Ledger& ledger) {
                return ledger.updateSettings([&code](LedgerSettings& settings) { settings.reportCurrency = code; });
            },
            this,
            [this](bool saved) {
                if (!saved) rebuild();
            });
    });
    connect(&runtime_, &LedgerRuntime::ledgerChanged, this, [this] {
        const LedgerChange& change = runtime_.lastChange();
        if (change.isEverything() || change.touchesAny({RecordKind::account, RecordKind::settings})) rebuild();
    });
    rebuild();
}

void ReportCurrencyPicker::rebuild() {
    const Ledger& ledger = runtime_.ledger();
    // std::set orders by bytes, the plain character-code order the picker lists in.
    std::set<std::string> codes{ledger.settings->reportCurrency};
    for (const Account& account : ledger.accounts) codes.insert(account.currency);
    const QSignalBlocker block(picker_);
    picker_->clear();
    for (const std::string& code : codes) picker_->addItem(q(code));
    picker_->setCurrentIndex(picker_->findText(q(ledger.settings->reportCurrency)));
    setVisible(codes.size() >= 2);
}

}  // namespace mossbridge
