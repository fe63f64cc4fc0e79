#include <algorithm>
#include <set>

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

#include "Import/ImportLibraryView.h"
#include "Import/ImportStyle.h"
#include "Reports/AccountFreshness.h"
#include "Runtime/LedgerRuntime.h"

namespace mossbridge {

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// --- Account freshness ---

AccountFreshnessView::AccountFreshnessView(LedgerRuntime& runtime, QWidget* parent)
    : QGroupBox("Account freshness", parent), runtime_(runtime) {
    setObjectName("accountFreshness");
    new QVBoxLayout(this);
    rebuild();
}

void AccountFreshnessView::rebuild() {
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    ImportStyle::clearLayout(layout);
    layout->setSpacing(12);
    const Ledger& ledger = runtime_.ledger();
    for (const AccountFreshness& entry : AccountFreshness::build(ledger, runtime_.today())) {
        auto* row = new QWidget(this);
        row->setObjectName("freshness:" + q(entry.account.id.text()));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(ImportStyle::symbolLabel(symbol(entry.account.type), 16, ImportStyle::accent(this)), 0,
                        Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(4);
        auto* name = new QLabel(q(entry.account.name), row);
        name->setFont(ImportStyle::textFont(13, QFont::Medium));
        texts->addWidget(name);
        QString lastImport = "Never";
        if (entry.lastImportedAt) {
            const QDateTime when = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(entry.lastImportedAt->unixSeconds()));
            lastImport = QLocale().toString(when.toLocalTime().date(), QLocale::ShortFormat);
        }
        const QString latest = entry.latestTransaction ? q(DateText::medium(*entry.latestTransaction)) : "None";
        texts->addWidget(ImportStyle::caption("Last import: " + lastImport + QString::fromUtf8(" \u00B7 ") +
                                                  "Latest transaction: " + latest,
                                              row));
        if (entry.account.upToDateThrough) {
            texts->addWidget(ImportStyle::caption(
                "You confirmed complete through " + q(DateText::medium(*entry.account.upToDateThrough)) + ".", row));
        }
        line->addLayout(texts, 1);

        const QString accountID = q(entry.account.id.text());
        auto statusText = [&](const QString& text, const QColor& color) {
            auto* label = new QLabel(text, row);
            label->setObjectName("status");
            label->setFont(ImportStyle::textFont(12));
            ImportStyle::setTextColor(label, color);
            line->addWidget(label, 0, Qt::AlignTop);
        };
        auto statusMenu = [&](const QString& title) {
            auto* button = new QToolButton(row);
            button->setObjectName("status");
            button->setText(title);
            button->setPopupMode(QToolButton::InstantPopup);
            auto* menu = new QMenu(button);
            menu->addAction(QString::fromUtf8("I\u2019ve Checked \u2014 Current Through Today"), this,
                            [this, accountID] { confirmCurrent(accountID); });
            menu->addAction("Used Only Occasionally", this, [this, accountID] { confirmRarelyUsed(accountID); });
            button->setMenu(menu);
            line->addWidget(button, 0, Qt::AlignTop);
        };
        switch (entry.state) {
        case AccountFreshness::State::manual:
            statusText("Tracked manually", ImportStyle::secondary(this));
            break;
        case AccountFreshness::State::neverImported:
            statusMenu("No imports yet");
            break;
        case AccountFreshness::State::recent:
            statusText("Recent activity", ImportStyle::accent(this));
            break;
        case AccountFreshness::State::mayNeedImport:
            statusMenu("May need an import");
            break;
        case AccountFreshness::State::rarelyUsed:
            statusText("Occasional use", ImportStyle::secondary(this));
            break;
        }
        layout->addWidget(row);
    }
    layout->addWidget(ImportStyle::caption("A quiet account may be complete. Transaction dates do not prove statement "
                                           "coverage. Review account notes in Settings to reset a confirmation.",
                                           this));
}

void AccountFreshnessView::confirmCurrent(const QString& accountID) {
    const auto id = UUID::parse(accountID.toStdString());
    if (!id) return;
    Ledger copy = runtime_.ledger();
    const LedgerDelta delta = copy.acknowledge({DataNote::Acknowledgement::upToDate(*id, runtime_.today())});
    runtime_.save(delta, std::move(copy));
}

void AccountFreshnessView::confirmRarelyUsed(const QString& accountID) {
    const auto id = UUID::parse(accountID.toStdString());
    if (!id) return;
    Ledger copy = runtime_.ledger();
    const LedgerDelta delta = copy.acknowledge({DataNote::Acknowledgement::rarelyUsed(*id)});
    runtime_.save(delta, std::move(copy));
}

// --- Report currency ---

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
        Ledger copy = runtime_.ledger();
        if (copy.settings->reportCurrency == code) return;
        const LedgerDelta delta = copy.updateSettings([&code](LedgerSettings& settings) { settings.reportCurrency = code; });
        if (!runtime_.save(delta, std::move(copy))) rebuild();
    });
    connect(&runtime_, &LedgerRuntime::ledgerChanged, this, [this] { rebuild(); });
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
