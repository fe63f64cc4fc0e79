#include "Reports/DrillDownSheet.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include "Appearance/MerchantIconChoice.h"
#include "Appearance/MerchantIconView.h"
#include "Ledger/Ledger.h"
#include "Runtime/LedgerRuntime.h"
#include "Values/Money.h"

namespace mossbridge {

namespace {

constexpr int kIconSize = 24;

}  // namespace

std::vector<const LedgerTransaction*> DrillDownSheet::found(const Ledger& ledger, const std::vector<UUID>& ids) {
    std::vector<const LedgerTransaction*> list;
    for (const auto& id : distinctInOrder(ids)) {
        if (const auto* transaction = ledger.transaction(id)) list.push_back(transaction);
    }
    std::sort(list.begin(), list.end(), [](const LedgerTransaction* a, const LedgerTransaction* b) {
        if (a->date != b->date) return a->date > b->date;
        return a->id.text() > b->id.text();
    });
    return list;
}

DrillDownSheet::DrillDownSheet(LedgerRuntime& runtime, DrillDown drillDown, const QString& currency, QWidget* parent)
    : QDialog(parent), runtime_(runtime), drillDown_(std::move(drillDown)) {
    setObjectName(QStringLiteral("drillDownSheet"));
    setWindowModality(Qt::WindowModal);
    setMinimumSize(460, 340);
    resize(640, 520);
    const auto& ledger = runtime.ledger();
    const auto list = found(ledger, drillDown_.ids);
    count_ = static_cast<int>(list.size());
    for (const auto* transaction : list) addClamped(total_, transaction->amount);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(14);
    auto* heading = new QLabel(drillDown_.title, this);
    heading->setTextFormat(Qt::PlainText);  // the title may be a model's summary bullet
    QFont font = heading->font();
    font.setPixelSize(20);
    font.setBold(true);
    heading->setFont(font);
    heading->setWordWrap(true);
    layout->addWidget(heading);
    const std::string code = currency.toStdString();
    auto* summary = new QLabel(QString::number(count_) + QStringLiteral(" transactions \u00B7 net ") +
                                   qs(Money::format(total_, code)),
                               this);
    summary->setObjectName(QStringLiteral("drillDownSummary"));
    summary->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(summary);

    auto* table = new QTableWidget(count_, 3, this);
    table->setObjectName(QStringLiteral("drillDownList"));
    table->setHorizontalHeaderLabels({QStringLiteral("Date"), QStringLiteral("Merchant"), QStringLiteral("Amount")});
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    table->setMinimumHeight(300);
    table->setIconSize(QSize(kIconSize, kIconSize));
    table->verticalHeader()->setDefaultSectionSize(kIconSize + 10);
    const QColor accent = palette().color(QPalette::Highlight);
    for (int row = 0; row < count_; ++row) {
        const auto& transaction = *list[static_cast<std::size_t>(row)];
        table->setItem(row, 0, new QTableWidgetItem(qs(DateText::medium(transaction.date))));
        auto* merchant = new QTableWidgetItem(
            QIcon(MerchantIconView::pixmap(MerchantIconChoice::descriptor(transaction, ledger), kIconSize)),
            qs(ReportEngine::merchantIdentity(transaction, ledger).name));
        merchant->setToolTip(qs(transaction.rawDescription));
        table->setItem(row, 1, merchant);
        auto* amount = new QTableWidgetItem(qs(Money::format(transaction.amount, code)));
        amount->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        if (transaction.amount > 0) amount->setForeground(accent);
        table->setItem(row, 2, amount);
    }
    layout->addWidget(table, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* open = new QPushButton(QStringLiteral("Open in Transactions"), this);
    open->setObjectName(QStringLiteral("openInTransactions"));
    auto* done = new QPushButton(QStringLiteral("Done"), this);
    done->setDefault(true);
    buttons->addWidget(open);
    buttons->addWidget(done);
    layout->addLayout(buttons);
    connect(open, &QPushButton::clicked, this, &DrillDownSheet::openInTransactions);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
}

void DrillDownSheet::openInTransactions() {
    runtime_.setTransactionsFocus(
        TransactionsFocus{drillDown_.title, std::set<UUID>(drillDown_.ids.begin(), drillDown_.ids.end())});
    runtime_.setSection(AppSection::transactions);
    accept();
}

}  // namespace mossbridge
