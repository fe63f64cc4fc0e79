#include "Transactions/CashWalletView.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "Reports/CashWallets.h"
#include "Runtime/LedgerRuntime.h"
#include "Shell/ScreenRegistry.h"
#include "Transactions/EntrySheet.h"
#include "Transactions/ManualTransactionSheet.h"
#include "Transactions/TransactionEdits.h"

namespace mossbridge {

MOSSBRIDGE_REGISTER_SCREEN(cash, [](LedgerRuntime& runtime, QWidget* parent) -> QWidget* {
    return new CashWalletView(runtime, parent);
})

CashWalletView::CashWalletView(LedgerRuntime& runtime, QWidget* parent) : QWidget(parent), runtime_(runtime) {
    setObjectName("cashWalletView");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(28, 24, 28, 24);
    column->setSpacing(24);
    auto* title = new QLabel("Cash", page);
    QFont serif = title->font();
    serif.setFamilies({"Noto Serif", "DejaVu Serif", "serif"});
    serif.setPixelSize(30);
    title->setFont(serif);
    auto* subtitle = new QLabel("Track money in your pocket, including cash that never reaches the bank.", page);
    subtitle->setForegroundRole(QPalette::PlaceholderText);
    auto* header = new QVBoxLayout;
    header->setSpacing(4);
    header->addWidget(title);
    header->addWidget(subtitle);
    column->addLayout(header);
    auto* buttons = new QHBoxLayout;
    newWallet_ = new QPushButton("+  New Cash Wallet…", page);
    newWallet_->setObjectName("newWallet");
    addEntry_ = new QPushButton(QString::fromUtf8("Add Cash Transaction…"), page);
    addEntry_->setObjectName("addCashEntry");
    addEntry_->setStyleSheet("QPushButton { font-weight: 600; background: palette(highlight); "
                             "color: palette(highlighted-text); padding: 4px 12px; border-radius: 5px; }"
                             "QPushButton:disabled { background: palette(mid); }");
    buttons->addWidget(newWallet_);
    buttons->addWidget(addEntry_);
    buttons->addStretch(1);
    column->addLayout(buttons);
    cards_ = new QVBoxLayout;
    cards_->setSpacing(16);
    column->addLayout(cards_);
    column->addStretch(1);
    scroll->setWidget(page);
    outer->addWidget(scroll);
    connect(newWallet_, &QPushButton::clicked, this, &CashWalletView::newWallet);
    connect(addEntry_, &QPushButton::clicked, this, &CashWalletView::addEntry);
    connect(&runtime_, &LedgerRuntime::ledgerChanged, this, &CashWalletView::rebuild);
    rebuild();
}

void CashWalletView::rebuild() {
    while (QLayoutItem* item = cards_->takeAt(0)) {
        if (item->widget()) item->widget()->deleteLater();
        delete item;
    }
    const Ledger& ledger = runtime_.ledger();
    const std::vector<Account> wallets = CashWallets::wallets(ledger);
    addEntry_->setEnabled(!wallets.empty());
    if (wallets.empty()) {
        auto* empty = new QWidget;
        empty->setObjectName("cashEmptyState");
        auto* column = new QVBoxLayout(empty);
        auto* heading = new QLabel("Start a cash wallet", empty);
        QFont font = heading->font();
        font.setPixelSize(17);
        font.setBold(true);
        heading->setFont(font);
        heading->setAlignment(Qt::AlignCenter);
        auto* description =
            new QLabel("Add a wallet for yourself or your household, then record cash received and spent.", empty);
        description->setAlignment(Qt::AlignCenter);
        description->setForegroundRole(QPalette::PlaceholderText);
        column->addSpacing(40);
        column->addWidget(heading);
        column->addWidget(description);
        cards_->addWidget(empty);
        return;
    }
    const LocalDate today = runtime_.today();
    for (const Account& wallet : wallets) {
        auto* card = new QGroupBox(qt(wallet.name));
        card->setObjectName("walletCard");
        auto* column = new QVBoxLayout(card);
        column->setSpacing(12);
        auto* balance = new QLabel(moneyText(ledger.cashBalance(wallet.id, today), wallet.currency), card);
        balance->setObjectName("walletBalance");
        QFont big = balance->font();
        big.setFamilies({"Noto Serif", "DejaVu Serif", "serif"});
        big.setPixelSize(36);
        balance->setFont(big);
        column->addWidget(balance);
        column->addWidget(sheetCaption(QString::fromUtf8("Cash on hand through today · ") + qt(ledger.usersLabel(wallet)), card));
        const std::vector<SharedTransaction> entries = CashWallets::entries(ledger, wallet.id);
        for (std::size_t i = 0; i < entries.size() && i < kRecentEntries; ++i) {
            const LedgerTransaction& t = *entries[i];
            auto* row = new QHBoxLayout;
            auto* date = new QLabel(qt(DateText::shortForm(t.date)), card);
            date->setForegroundRole(QPalette::PlaceholderText);
            date->setFixedWidth(60);
            auto* description = new QLabel(qt(t.rawDescription), card);
            description->setObjectName("walletEntry");
            auto* amount = new QLabel(moneyText(t.amount, wallet.currency), card);
            if (t.amount > 0) amount->setForegroundRole(QPalette::Highlight);
            row->addWidget(date);
            row->addWidget(description, 1);
            row->addWidget(amount);
            column->addLayout(row);
        }
        auto* show = new QPushButton("Show in Transactions", card);
        show->setObjectName("showInTransactions");
        show->setEnabled(!entries.empty());
        std::set<UUID> ids;
        for (const SharedTransaction& t : entries) ids.insert(t->id);
        const QString name = qt(wallet.name);
        connect(show, &QPushButton::clicked, this, [this, ids, name] {
            runtime_.setTransactionsFocus(TransactionsFocus{name, ids});
            if (runtime_.section() != AppSection::transactions) runtime_.setSection(AppSection::transactions);
        });
        column->addWidget(show, 0, Qt::AlignLeft);
        column->addWidget(sheetCaption("Withdrawals and deposits move existing money. Opening cash is not income. Manage "
                                       "wallet users and names in Settings.",
                                       card));
        cards_->addWidget(card);
    }
}

void CashWalletView::newWallet() {
    auto* sheet = new NewCashWalletSheet(runtime_, this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
}

void CashWalletView::addEntry() {
    auto* sheet = new ManualTransactionSheet(runtime_, true, this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
}

}  // namespace mossbridge
