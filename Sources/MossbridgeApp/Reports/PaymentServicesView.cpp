/*
 * Lets the user choose which payment services are shown and presents their activity on a card. A
 * click in the picker's menu becomes an edit that the runtime applies to the stored set, and the
 * ledger's change signal then rebuilds the menu from the settings. The card builds its fixed parts
 * once in its constructor; update() fills them from each report and stops early when nothing shown
 * would differ. Otherwise either a notice or a table of keyed rows takes the first place in one
 * column, with a footnote below for long lists. The table's height is refitted after updates and
 * on its own layout requests.
 */
#include "Reports/PaymentServicesView.h"

#include <QEvent>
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
#include "Controls/WrappingFilterLayout.h"
#include "Ledger/Ledger.h"
#include "Runtime/ChangeKey.h"
#include "Runtime/LedgerRuntime.h"
#include "Shell/FocusHandover.h"

namespace mossbridge {

namespace {

// This order is the order of the menu, of the chips and of the stored list. change() writes back
// only services found here, so a service left out of the array could be neither chosen nor kept in
// the settings.
constexpr std::array<PaymentService, 5> kServices{PaymentService::zelle, PaymentService::venmo,
                                                  PaymentService::cashApp, PaymentService::paypal,
                                                  PaymentService::appleCash};

QString serviceName(PaymentService service) {
    const auto text = name(service);
    // The length is passed along, so the text does not have to end in a null character.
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
    // Queued, because refresh() clears the menu and so deletes its actions. A change announced
    // while an action is still sending its toggled signal must not delete that action under it;
    // the rebuild waits for a later turn of the event loop.
    connect(&runtime_, &LedgerRuntime::ledgerChanged, this, &PaymentServicesPicker::refresh, Qt::QueuedConnection);
    refresh();
}

namespace {

// Each write stores the whole list, but what the user chose is one service (a toggle) or every one ("Select All",
// "Clear All"): the change is named by the services it chose, so that turning another service on after a refused
// one leaves the refused one named, while a later choice of every service stands in for it.
QString serviceKey(PaymentService service) {
    return settingKey("payment service " + serviceName(service));
}

QString everyServiceKey() {
    std::vector<QString> parts;
    for (auto service : kServices) parts.push_back(serviceKey(service));
    return changeKeyOfParts(std::move(parts));
}

}  // namespace

void PaymentServicesPicker::store(const std::set<PaymentService>& services) {
    // The set is copied into the edit, which can run after store() has returned and the caller's
    // temporary is gone. It replaces what is stored by then instead of adding to it, and an empty
    // set is a valid choice.
    change(everyServiceKey(), [services](std::set<PaymentService>& chosen) { chosen = services; });
}

// Turns a change of the set into a ledger edit. Callers pass what to do to the set, not a finished
// list, so two quick toggles both count: with Zelle stored, turning on Venmo and then PayPal ends
// with all three, even if the second was clicked before the first was written.
void PaymentServicesPicker::change(const QString& key, std::function<void(std::set<PaymentService>&)> how) {
    LedgerEdit edit(
        "the payment services", key,
        [how](Ledger& ledger) {
            const auto& stored = ledger.settings->paymentServices;
            // Going through a set drops repeats, and walking kServices afterwards restores the
            // fixed order: PayPal and Zelle stored in that order, with Venmo added, are written as
            // Zelle, Venmo, PayPal.
            std::set<PaymentService> chosen(stored.begin(), stored.end());
            how(chosen);
            std::vector<PaymentService> ordered;
            for (auto service : kServices) {
                if (chosen.count(service) != 0) ordered.push_back(service);
            }
            return ledger.updateSettings([&](LedgerSettings& settings) { settings.paymentServices = ordered; });
        });
    edit.plural = true;
    runtime_.edit(
        std::move(edit), this,
        [this](bool saved) {
            // The menu showed the refused choice; it shows what is stored again.
            if (!saved) refresh();
        });
}

// Rebuilds the button's text and the whole menu from the stored settings. It keeps no state of its
// own, so it can be called at any time to undo what a click showed, as change() does after a
// refused write.
void PaymentServicesPicker::refresh() {
    const auto& stored = runtime_.ledger().settings->paymentServices;
    const std::set<PaymentService> current(stored.begin(), stored.end());
    // The count is taken from the set, so a service stored twice would count once.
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
        // The check mark is set before the signal is connected. The other way round, each rebuild
        // of the menu would fire toggled for the chosen services and write them to the ledger
        // again.
        toggle->setChecked(current.count(service) != 0);
        connect(toggle, &QAction::toggled, this, [this, service](bool on) {
            // The edit carries the wanted state and does not flip the stored one. Inserting a
            // service already there or erasing one that is absent changes nothing, so the result
            // matches the click even if the set changed in the meantime.
            change(serviceKey(service), [service, on](std::set<PaymentService>& chosen) {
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

// An amount column of the activity table: monospaced digits, at least 92 wide, on the right.
AmountLabel* column(const QString& text, AmountColumn* amounts, QWidget* parent) {
    // The 92 is also the width given to each AmountColumn in PaymentServicesCard::update(); change
    // both together.
    return amountLabel(text, 92, parent, amounts);
}

// A row that scrolls sideways when the card is narrower than it.
QScrollArea* sideways(QWidget* content, QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content is stretched to the viewport but not squeezed below its minimum width, and the
    // sideways scrolling starts there. The scroll area also becomes the content's owner, which is
    // why callers create the content without a parent.
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setWidget(content);
    // Has to follow setWidget(), which turns the content's background fill on; set earlier, it
    // would be undone and the content would cover the card's own background.
    content->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    // Room for the row and, when it scrolls, its bar.
    scroll->setFixedHeight(content->sizeHint().height() + scroll->horizontalScrollBar()->sizeHint().height());
    return scroll;
}

}  // namespace

// A name of the activity table: the counterparty over how it was counted, the service, then Sent, Received and
// Net; the whole row opens the name's transactions.
class PaymentServiceRow : public ClickableRow {
public:
    // Builds the cells with empty texts and no action; setLine() supplies both. The service's mark
    // and name are set only here, so a row kept for a line's id must stay with the same service.
    PaymentServiceRow(PaymentService service, const std::array<AmountColumn*, 3>& columns, QWidget* parent)
        : ClickableRow({}, parent) {
        setObjectName(QStringLiteral("serviceRow"));
        auto* cells = content();
        cells->setContentsMargins(0, 0, 0, 0);
        cells->setSpacing(12);
        auto* nameCell = new QVBoxLayout;
        nameCell->setSpacing(3);
        name_ = new ShrinkingLabel(QString(), Theme::bodyFont(), 1.0, this);
        name_->setObjectName(QStringLiteral("serviceCounterparty"));
        nameCell->addWidget(name_);
        howCounted_ = new Caption(QString(), this);
        howCounted_->setObjectName(QStringLiteral("serviceHowCounted"));
        howCounted_->setWordWrap(true);
        // Two lines of text and 2 pixels to spare: with a line spacing of 14 the caption can be at
        // most 30 high. A longer explanation is cut there and does not stretch the row.
        howCounted_->setMaximumHeight(2 * howCounted_->fontMetrics().lineSpacing() + 2);
        nameCell->addWidget(howCounted_);
        cells->addLayout(nameCell, 1);
        auto* cell = new QWidget(this);
        cell->setFixedWidth(110);
        auto* serviceRow = new QHBoxLayout(cell);
        serviceRow->setContentsMargins(0, 0, 0, 0);
        serviceRow->setSpacing(6);
        serviceRow->addWidget(new MerchantIconView(serviceMark(service), 24, cell));
        auto* serviceLabel = new QLabel(serviceName(service), cell);
        serviceLabel->setFont(Theme::captionFont());
        serviceRow->addWidget(serviceLabel, 1);
        cells->addWidget(cell);
        for (AmountColumn* amounts : columns) {
            auto* amount = column(QString(), amounts, this);
            amount->setObjectName(QStringLiteral("serviceAmount"));
            cells->addWidget(amount);
            amounts_.push_back(amount);
        }
    }

    void setLine(const ReportContext& context, const PaymentActivityLine& line) {
        using tabparts::setText;
        const QString title = serviceName(line.service) + QStringLiteral(": ") + qs(line.name);
        setAccessibleName(title);
        setText(name_, qs(line.name));
        QStringList how;
        for (const auto& text : line.howCounted) how << qs(text);
        setText(howCounted_, how.join(QStringLiteral(" \u00B7 ")));
        // The order has to match the columns the constructor received: Sent, Received, Net.
        const Cents amounts[] = {line.sent, line.received, line.net()};
        for (std::size_t i = 0; i < amounts_.size(); ++i) setText(amounts_[i], context.money(amounts[i]));
        // The action keeps its own copies of the drill function, title and ids, since the context
        // and the line are only borrowed for this call. It is replaced at every update, so a kept
        // row opens the transactions of its newest line.
        setAction([drill = context.drill, title, ids = line.transactionIDs] { drill(DrillDown::make(title, ids)); });
    }

private:
    ShrinkingLabel* name_;
    Caption* howCounted_;
    std::vector<AmountLabel*> amounts_;
};

PaymentServicesCard::PaymentServicesCard(const ReportContext& context, QWidget* parent) : QGroupBox(parent) {
    setTitle(QStringLiteral("Payment services"));
    setObjectName(QStringLiteral("paymentServicesCard"));
    auto* content = new QVBoxLayout(this);
    content->setContentsMargins(14, 18, 14, 12);
    content->setSpacing(14);

    // Header: the scope, and the picker of the services shown.
    auto* header = new QHBoxLayout;
    scope_ = new Caption(QString(), this);
    scope_->setObjectName(QStringLiteral("serviceScope"));
    header->addWidget(scope_, 1);
    auto* picker = new PaymentServicesPicker(*context.runtime, this);
    picker->setObjectName(QStringLiteral("cardServicesPicker"));
    header->addWidget(picker);
    content->addLayout(header);

    // One chip per service chosen, whether or not it has activity.
    auto* chips = new QWidget;
    auto* chipRow = new QHBoxLayout(chips);
    chipRow->setContentsMargins(0, 0, 0, 0);
    chipRow->setSpacing(12);
    // The chips are made here and update() never touches them, so a changed choice of services
    // needs a new card.
    const auto& chosen = context.runtime->ledger().settings->paymentServices;
    for (auto service : kServices) {
        if (std::find(chosen.begin(), chosen.end(), service) != chosen.end())
            chipRow->addWidget(new ServiceChip(service, chips));
    }
    chipRow->addStretch(1);
    // The chips must already be in place, because sideways() fixes the height from the content's
    // size hint at the time of the call.
    auto* chipScroll = sideways(chips, this);
    chipScroll->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    content->addWidget(chipScroll);

    // The three figures and the way to the Transactions screen. The figures stand side by side while the card has
    // room for them, and go on to another line each one that does not fit beside the others: a figure is never cut
    // and never widens the page.
    auto* figures = new QHBoxLayout;
    figures->setSpacing(26);
    auto* run = new QWidget(this);
    run->setObjectName(QStringLiteral("serviceFigures"));
    auto* runLayout = new WrappingFilterLayout(26, run);
    for (const QString& title : {QStringLiteral("Sent"), QStringLiteral("Received"), QStringLiteral("Net")}) {
        auto* block = new QWidget(run);
        auto* figure = new QVBoxLayout(block);
        figure->setContentsMargins(0, 0, 0, 0);
        figure->setSpacing(3);
        figure->addWidget(new Caption(title, block));
        auto* value = new QLabel(block);
        value->setObjectName(QStringLiteral("serviceFigure"));
        value->setAccessibleName(title);
        value->setFont(Theme::activityFigureFont());
        figure->addWidget(value);
        runLayout->addWidget(block);
        figures_.push_back(value);
    }
    figures->addWidget(run, 1);
    show_ = new QPushButton(QStringLiteral("Show in Transactions"), this);
    show_->setObjectName(QStringLiteral("showPaymentsInTransactions"));
    // The runtime pointer is taken out because the handler outlives this call, while the context
    // is only a reference that may not.
    auto* runtime = context.runtime;
    // The transactions of the report on screen when it is pressed.
    QObject::connect(show_, &QPushButton::clicked, this, [this, runtime] {
        const auto& ids = bundle_->payments.transactionIDs;
        runtime->setTransactionsFocus(
            TransactionsFocus{QStringLiteral("Payment services"), std::set<UUID>(ids.begin(), ids.end())});
        runtime->setSection(AppSection::transactions);
    });
    figures->addWidget(show_, 0, Qt::AlignVCenter);
    content->addLayout(figures);

    // Holds what changes between reports. The table or the notice is inserted at place 0 and the
    // footnote is appended, so the footnote stays below whichever is shown.
    lines_ = new QVBoxLayout;
    lines_->setContentsMargins(0, 0, 0, 0);
    lines_->setSpacing(14);
    content->addLayout(lines_);
    content->addWidget(
        new Caption(QStringLiteral("Net = received \u2212 sent. Display choices do not change how payments "
                                   "are filed or counted."),
                    this));
    // Comes last because update() writes to the caption, figures, button and column made above.
    update(context);
}

// Brings the card to a new report in place. The table, the notice and the footnote exist only
// while needed, and a null member means that the part has to be made.
void PaymentServicesCard::update(const ReportContext& context) {
    using tabparts::setText;
    // Taken before the early return below, so that "Show in Transactions" reads the newest bundle
    // even when nothing visible has changed.
    bundle_ = context.bundle;
    const auto& summary = context.bundle->payments;
    // These are the values the texts depend on. The currency is one of them because equal amounts
    // read differently in another currency.
    auto key = std::make_tuple(summary, context.report().scopeLabel, context.bundle->filter.currency);
    if (shown_ == key) return;
    shown_ = std::move(key);

    setText(scope_, QStringLiteral("Account activity \u00B7 ") + qs(context.report().scopeLabel));
    const Cents amounts[] = {summary.sent, summary.received, summary.net()};
    for (std::size_t i = 0; i < figures_.size(); ++i) setText(figures_[i], context.money(amounts[i]));
    show_->setEnabled(!summary.transactionIDs.empty());

    // A focus on a row of the table that goes waits on the page, which stays where it is.
    const auto remove = [](auto*& widget) {
        if (widget == nullptr) return;
        FocusHandover::remove(widget);
        widget = nullptr;
    };
    if (summary.lines.empty()) {
        // The row keeper goes first, since it works on a layout that belongs to the table. The
        // table itself is a child of the scroll area and goes with it, so its pointer only has to
        // be cleared.
        rows_.reset();
        remove(tableScroll_);
        table_ = nullptr;
        if (empty_ == nullptr) {
            empty_ = new QLabel(QStringLiteral("No activity for the selected services in this period."), this);
            empty_->setObjectName(QStringLiteral("noServiceActivity"));
            empty_->setForegroundRole(QPalette::PlaceholderText);
            lines_->insertWidget(0, empty_);
        }
    } else {
        remove(empty_);
        const bool made = table_ == nullptr;
        if (made) {
            table_ = new QWidget;
            table_->setObjectName(QStringLiteral("serviceTable"));
            // At 610 wide, the 110 for the service, three amounts of 92 and four gaps of 12 leave
            // 176 for the name. Wider amounts take their room from it.
            table_->setMinimumWidth(610);
            auto* rows = new QVBoxLayout(table_);
            rows->setContentsMargins(0, 0, 0, 0);
            rows->setSpacing(10);
            auto* head = new QWidget(table_);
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
            for (AmountColumn*& amountColumn : columns_) amountColumn = new AmountColumn(92, table_);
            const QString titles[] = {QStringLiteral("Sent"), QStringLiteral("Received"), QStringLiteral("Net")};
            for (std::size_t i = 0; i < columns_.size(); ++i)
                headRow->addWidget(heading(column(titles[i], columns_[i], head)));
            rows->addWidget(head);
            rows->addWidget(divider(table_));
            // The heading and the divider already fill the first two places of this layout.
            rows_.emplace(rows, 2);
        }
        // With 15 names the table shows the first 12 and the footnote below gives the total of 15;
        // with exactly 12 all are shown and there is no footnote.
        const std::size_t shown = std::min<std::size_t>(summary.lines.size(), 12);
        const std::vector<PaymentActivityLine> lines(summary.lines.begin(),
                                                     summary.lines.begin() + static_cast<std::ptrdiff_t>(shown));
        auto* table = table_;
        rows_->syncRecords(
            lines, [](const PaymentActivityLine& line) { return qs(line.id); },
            [&lines, table, columns = columns_](const QString& id) {
                // The maker is given only an id, so the line is looked up again for its service.
                // The ids come from these same lines, which leaves the return after the loop for
                // an id that is not among them.
                for (const auto& line : lines) {
                    if (qs(line.id) == id) return new PaymentServiceRow(line.service, columns, table);
                }
                return new PaymentServiceRow(PaymentService::zelle, columns, table);
            },
            [&context](PaymentServiceRow* row, const PaymentActivityLine& line) { row->setLine(context, line); });
        if (made) {
            // Wrapped only now that the rows are in, because sideways() measures the table. A
            // table that already exists is measured by fitTable() instead.
            tableScroll_ = sideways(table_, this);
            lines_->insertWidget(0, tableScroll_);
            // A row's new texts reach the table's size once the row has laid itself out again, which asks the
            // table to lay out: the height follows then as well.
            table_->installEventFilter(this);
        } else {
            // Room for the rows as they read now and, when they scroll, the bar: a caption that needs another line
            // with the same rows makes the table taller as surely as another row does.
            fitTable();
        }
    }
    if (summary.lines.size() > 12) {
        const QString more = QStringLiteral("Use Show in Transactions to see all ") +
                             QString::number(summary.lines.size()) + QStringLiteral(" names.");
        if (footnote_ == nullptr) {
            footnote_ = new Caption(more, this);
            footnote_->setObjectName(QStringLiteral("serviceNamesFootnote"));
            lines_->addWidget(footnote_);
        }
        setText(footnote_, more);
    } else {
        remove(footnote_);
    }
}

bool PaymentServicesCard::eventFilter(QObject* watched, QEvent* event) {
    // The event is only observed and passed on, so the table still lays itself out. Comparing with
    // table_ leaves out other watched objects.
    if (watched == table_ && event->type() == QEvent::LayoutRequest) fitTable();
    return QGroupBox::eventFilter(watched, event);
}

// Sets the height by the same sum as sideways(): rows that need 300 and a bar of 15 give 315. It
// does nothing while there is no table.
void PaymentServicesCard::fitTable() {
    if (tableScroll_ == nullptr || table_ == nullptr) return;
    const int height = table_->sizeHint().height() + tableScroll_->horizontalScrollBar()->sizeHint().height();
    // A height already in force is not set again, so a layout request that changes nothing ends
    // here and does not start another round of layout. The minimum is compared too, because the
    // current height could match by chance before it has been fixed.
    if (tableScroll_->height() != height || tableScroll_->minimumHeight() != height) tableScroll_->setFixedHeight(height);
}

PaymentServicesCard* makePaymentServicesCard(const ReportContext& context, QWidget* parent) {
    return new PaymentServicesCard(context, parent);
}

}  // namespace mossbridge
