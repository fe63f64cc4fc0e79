#include "Reports/PaymentServicesView.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

#include "Appearance/MerchantIconView.h"
#include "Ledger/Ledger.h"
#include "Runtime/LedgerRuntime.h"

namespace mossbridge {

namespace {

constexpr std::array<PaymentService, 5> kServices{PaymentService::zelle, PaymentService::venmo,
                                                  PaymentService::cashApp, PaymentService::paypal,
                                                  PaymentService::appleCash};

QString serviceName(PaymentService service) {
    const auto text = name(service);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A service's mark: the catalog's icon for its name alone.
MerchantIconDescriptor serviceMark(PaymentService service) {
    return MerchantIconCatalog::descriptor(name(service), std::nullopt, TransactionKind::expense);
}

}  // namespace

PaymentServicesPicker::PaymentServicesPicker(LedgerRuntime& runtime, QWidget* parent)
    : QToolButton(parent), runtime_(runtime) {
    setObjectName(QStringLiteral("paymentServicesPicker"));
    setPopupMode(QToolButton::InstantPopup);
    setToolTip(QStringLiteral("Choose which payment services appear. Clear all hides the panel."));
    setMenu(new QMenu(this));
    connect(&runtime_, &LedgerRuntime::ledgerChanged, this, &PaymentServicesPicker::refresh, Qt::QueuedConnection);
    refresh();
}

void PaymentServicesPicker::store(const std::set<PaymentService>& services) {
    Ledger copy = runtime_.ledger();
    std::vector<PaymentService> ordered;
    for (auto service : kServices) {
        if (services.count(service) != 0) ordered.push_back(service);
    }
    const LedgerDelta delta =
        copy.updateSettings([&](LedgerSettings& settings) { settings.paymentServices = ordered; });
    runtime_.save(delta, copy);
}

void PaymentServicesPicker::refresh() {
    const auto& stored = runtime_.ledger().settings->paymentServices;
    const std::set<PaymentService> current(stored.begin(), stored.end());
    setText(QStringLiteral("Services \u00B7 %1 selected").arg(current.size()));
    QMenu* items = menu();
    items->clear();
    items->addAction(QStringLiteral("Select All"), this,
                     [this] { store(std::set<PaymentService>(kServices.begin(), kServices.end())); });
    items->addAction(QStringLiteral("Clear All"), this, [this] { store({}); });
    items->addSeparator();
    for (auto service : kServices) {
        auto* toggle =
            items->addAction(QIcon(MerchantIconView::pixmap(serviceMark(service), 18)), serviceName(service));
        toggle->setCheckable(true);
        toggle->setChecked(current.count(service) != 0);
        connect(toggle, &QAction::toggled, this, [this, service, current](bool on) {
            auto next = current;
            if (on) {
                next.insert(service);
            } else {
                next.erase(service);
            }
            store(next);
        });
    }
}

QWidget* makePaymentServicesCard(const ReportContext& context, QWidget* parent) {
    QVBoxLayout* content = nullptr;
    auto* box = panel(QStringLiteral("Payment services"), parent, &content);
    box->setObjectName(QStringLiteral("paymentServicesCard"));
    const auto& summary = context.bundle->payments;
    content->addWidget(new Caption(QStringLiteral("Account activity \u00B7 ") + qs(context.report().scopeLabel), box));
    auto* chips = new QHBoxLayout;
    chips->setSpacing(6);
    for (auto service : context.runtime->ledger().settings->paymentServices) {
        chips->addWidget(new MerchantIconView(serviceMark(service), 22, box));
        chips->addWidget(new QLabel(serviceName(service), box));
        chips->addSpacing(10);
    }
    chips->addStretch(1);
    content->addLayout(chips);
    auto* figures = new QHBoxLayout;
    figures->setSpacing(26);
    for (const auto& [title, amount] : {std::pair{QStringLiteral("Sent"), summary.sent},
                                        std::pair{QStringLiteral("Received"), summary.received},
                                        std::pair{QStringLiteral("Net"), summary.net()}}) {
        auto* figure = new QVBoxLayout;
        figure->setSpacing(3);
        figure->addWidget(new Caption(title, box));
        figure->addWidget(new QLabel(context.money(amount, title == QStringLiteral("Net")), box));
        figures->addLayout(figure);
    }
    figures->addStretch();
    auto* show = new QPushButton(QStringLiteral("Show in Transactions"), box);
    show->setEnabled(!summary.transactionIDs.empty());
    auto* runtime = context.runtime;
    const std::set<UUID> all(summary.transactionIDs.begin(), summary.transactionIDs.end());
    QObject::connect(show, &QPushButton::clicked, box, [runtime, all] {
        runtime->setTransactionsFocus(TransactionsFocus{QStringLiteral("Payment services"), all});
        runtime->setSection(AppSection::transactions);
    });
    figures->addWidget(show);
    content->addLayout(figures);
    if (summary.lines.empty()) {
        content->addWidget(new Caption(QStringLiteral("No activity for the selected services in this period."), box));
    }
    for (std::size_t i = 0; i < summary.lines.size() && i < 12; ++i) {
        const auto& line = summary.lines[i];
        const QString title = serviceName(line.service) + QStringLiteral(": ") + qs(line.name);
        const auto ids = line.transactionIDs;
        auto drill = context.drill;
        auto* row = linkRow(title, context.money(line.net(), true),
                            [drill, title, ids] { drill(DrillDown::make(title, ids)); }, box);
        row->setObjectName(QStringLiteral("serviceRow"));
        row->content()->insertWidget(0, new MerchantIconView(serviceMark(line.service), 24, row));
        content->addWidget(row);
    }
    content->addWidget(
        new Caption(QStringLiteral("Net = received \u2212 sent. Display choices do not change how payments "
                                   "are filed or counted."),
                    box));
    return box;
}

}  // namespace mossbridge
