#include "Reports/PaymentServicesView.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include "Appearance/MerchantIconView.h"
#include "Appearance/Theme.h"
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
    change([services](std::set<PaymentService>& chosen) { chosen = services; });
}

void PaymentServicesPicker::change(std::function<void(std::set<PaymentService>&)> how) {
    runtime_.edit(
        "the payment services",
        [how](Ledger& ledger) {
            const auto& stored = ledger.settings->paymentServices;
            std::set<PaymentService> chosen(stored.begin(), stored.end());
            how(chosen);
            std::vector<PaymentService> ordered;
            for (auto service : kServices) {
                if (chosen.count(service) != 0) ordered.push_back(service);
            }
            return ledger.updateSettings([&](LedgerSettings& settings) { settings.paymentServices = ordered; });
        },
        this, [this](bool saved) {
            // The menu showed the refused choice; it shows what is stored again.
            if (!saved) refresh();
        });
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
        connect(toggle, &QAction::toggled, this, [this, service](bool on) {
            change([service, on](std::set<PaymentService>& chosen) {
                if (on) {
                    chosen.insert(service);
                } else {
                    chosen.erase(service);
                }
            });
        });
    }
}

namespace {

// A service chip: its mark and name on the page colour.
class ServiceChip : public QWidget {
public:
    ServiceChip(PaymentService service, QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("serviceChip"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(6, 6, 6, 6);
        row->setSpacing(5);
        row->addWidget(new MerchantIconView(serviceMark(service), 22, this));
        auto* label = new QLabel(serviceName(service), this);
        label->setFont(Theme::captionFont());
        row->addWidget(label);
        setAccessibleName(serviceName(service));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::canvas());
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
    }
};

// An amount column of the activity table: monospaced digits, 92 wide, on the right.
QLabel* column(const QString& text, QWidget* parent) { return amountLabel(text, 92, parent); }

// A row that scrolls sideways when the card is narrower than it.
QScrollArea* sideways(QWidget* content, QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setWidget(content);
    content->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    // Room for the row and, when it scrolls, its bar.
    scroll->setFixedHeight(content->sizeHint().height() + scroll->horizontalScrollBar()->sizeHint().height());
    return scroll;
}

}  // namespace

QWidget* makePaymentServicesCard(const ReportContext& context, QWidget* parent) {
    QVBoxLayout* content = nullptr;
    auto* box = panel(QStringLiteral("Payment services"), parent, &content);
    box->setObjectName(QStringLiteral("paymentServicesCard"));
    content->setSpacing(14);
    const auto& summary = context.bundle->payments;

    // Header: the scope, and the picker of the services shown.
    auto* header = new QHBoxLayout;
    auto* scope = new Caption(QStringLiteral("Account activity \u00B7 ") + qs(context.report().scopeLabel), box);
    scope->setObjectName(QStringLiteral("serviceScope"));
    header->addWidget(scope, 1);
    auto* picker = new PaymentServicesPicker(*context.runtime, box);
    picker->setObjectName(QStringLiteral("cardServicesPicker"));
    header->addWidget(picker);
    content->addLayout(header);

    // One chip per service chosen, whether or not it has activity.
    auto* chips = new QWidget;
    auto* chipRow = new QHBoxLayout(chips);
    chipRow->setContentsMargins(0, 0, 0, 0);
    chipRow->setSpacing(12);
    const auto& chosen = context.runtime->ledger().settings->paymentServices;
    for (auto service : kServices) {
        if (std::find(chosen.begin(), chosen.end(), service) != chosen.end())
            chipRow->addWidget(new ServiceChip(service, chips));
    }
    chipRow->addStretch(1);
    auto* chipScroll = sideways(chips, box);
    chipScroll->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    content->addWidget(chipScroll);

    // The three figures and the way to the Transactions screen.
    auto* figures = new QHBoxLayout;
    figures->setSpacing(26);
    for (const auto& [title, amount] : {std::pair{QStringLiteral("Sent"), summary.sent},
                                        std::pair{QStringLiteral("Received"), summary.received},
                                        std::pair{QStringLiteral("Net"), summary.net()}}) {
        auto* figure = new QVBoxLayout;
        figure->setSpacing(3);
        figure->addWidget(new Caption(title, box));
        auto* value = new QLabel(context.money(amount), box);
        value->setObjectName(QStringLiteral("serviceFigure"));
        value->setAccessibleName(title);
        value->setFont(Theme::withMonospacedDigits(Theme::serifFont(27)));
        figure->addWidget(value);
        figures->addLayout(figure);
    }
    figures->addStretch();
    auto* show = new QPushButton(QStringLiteral("Show in Transactions"), box);
    show->setObjectName(QStringLiteral("showPaymentsInTransactions"));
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
        auto* empty = new QLabel(QStringLiteral("No activity for the selected services in this period."), box);
        empty->setObjectName(QStringLiteral("noServiceActivity"));
        empty->setForegroundRole(QPalette::PlaceholderText);
        content->addWidget(empty);
    } else {
        auto* table = new QWidget;
        table->setObjectName(QStringLiteral("serviceTable"));
        table->setMinimumWidth(610);
        auto* rows = new QVBoxLayout(table);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(10);
        auto* head = new QWidget(table);
        auto* headRow = new QHBoxLayout(head);
        headRow->setContentsMargins(0, 0, 0, 0);
        const auto heading = [&](QLabel* label) {
            label->setFont(Theme::captionFont());
            label->setForegroundRole(QPalette::PlaceholderText);
            return label;
        };
        headRow->addWidget(heading(new QLabel(QStringLiteral("Person or business"), head)), 1);
        auto* serviceHeading = heading(new QLabel(QStringLiteral("Service"), head));
        serviceHeading->setFixedWidth(110);
        headRow->addWidget(serviceHeading);
        for (const auto& title : {QStringLiteral("Sent"), QStringLiteral("Received"), QStringLiteral("Net")})
            headRow->addWidget(heading(column(title, head)));
        rows->addWidget(head);
        rows->addWidget(divider(table));
        for (std::size_t i = 0; i < summary.lines.size() && i < 12; ++i) {
            const auto& line = summary.lines[i];
            const QString title = serviceName(line.service) + QStringLiteral(": ") + qs(line.name);
            const auto ids = line.transactionIDs;
            auto drill = context.drill;
            auto* row = new ClickableRow([drill, title, ids] { drill(DrillDown::make(title, ids)); }, table);
            row->setObjectName(QStringLiteral("serviceRow"));
            row->setAccessibleName(title);
            auto* cells = row->content();
            cells->setContentsMargins(0, 0, 0, 0);
            cells->setSpacing(12);
            auto* nameCell = new QVBoxLayout;
            nameCell->setSpacing(3);
            auto* name = new ShrinkingLabel(qs(line.name), Theme::bodyFont(), 1.0, row);
            name->setObjectName(QStringLiteral("serviceCounterparty"));
            nameCell->addWidget(name);
            QStringList how;
            for (const auto& text : line.howCounted) how << qs(text);
            auto* howCounted = new Caption(how.join(QStringLiteral(" \u00B7 ")), row);
            howCounted->setObjectName(QStringLiteral("serviceHowCounted"));
            howCounted->setWordWrap(true);
            howCounted->setMaximumHeight(2 * howCounted->fontMetrics().lineSpacing() + 2);
            nameCell->addWidget(howCounted);
            cells->addLayout(nameCell, 1);
            auto* service = new QWidget(row);
            service->setFixedWidth(110);
            auto* serviceRow = new QHBoxLayout(service);
            serviceRow->setContentsMargins(0, 0, 0, 0);
            serviceRow->setSpacing(6);
            serviceRow->addWidget(new MerchantIconView(serviceMark(line.service), 24, service));
            auto* serviceLabel = new QLabel(serviceName(line.service), service);
            serviceLabel->setFont(Theme::captionFont());
            serviceRow->addWidget(serviceLabel, 1);
            cells->addWidget(service);
            for (const Cents amount : {line.sent, line.received, line.net()}) {
                auto* cell = column(context.money(amount), row);
                cell->setObjectName(QStringLiteral("serviceAmount"));
                cells->addWidget(cell);
            }
            rows->addWidget(row);
        }
        content->addWidget(sideways(table, box));
        if (summary.lines.size() > 12) {
            auto* more = new Caption(QStringLiteral("Use Show in Transactions to see all ") +
                                         QString::number(summary.lines.size()) + QStringLiteral(" names."),
                                     box);
            more->setObjectName(QStringLiteral("serviceNamesFootnote"));
            content->addWidget(more);
        }
    }
    content->addWidget(
        new Caption(QStringLiteral("Net = received \u2212 sent. Display choices do not change how payments "
                                   "are filed or counted."),
                    box));
    return box;
}

}  // namespace mossbridge
