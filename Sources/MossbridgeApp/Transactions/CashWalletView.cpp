#include "Transactions/CashWalletView.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "Appearance/LedgerStyle.h"
#include "Appearance/StyledViews.h"
#include "Appearance/Theme.h"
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
    auto* page = new Page("Cash", "Track money in your pocket, including cash that never reaches the bank.", this);
    outer->addWidget(page);
    QWidget* content = page->column();
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    newWallet_ = new QPushButton("+  New Cash Wallet…", content);
    newWallet_->setObjectName("newWallet");
    addEntry_ = new QPushButton(QString::fromUtf8("Add Cash Transaction…"), content);
    addEntry_->setObjectName("addCashEntry");
    AccentButtonStyle::apply(addEntry_);
    buttons->addWidget(newWallet_);
    buttons->addWidget(addEntry_);
    buttons->addStretch(1);
    page->contentLayout()->addLayout(buttons);
    cards_ = new QVBoxLayout;
    cards_->setSpacing(16);
    page->contentLayout()->addLayout(cards_);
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
        heading->setFont(Theme::interfaceFont(17, QFont::DemiBold));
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
        auto* card = new QGroupBox(qt(wallet.name).replace(QLatin1Char('&'), QStringLiteral("&&")));
        card->setObjectName("walletCard");
        auto* column = new QVBoxLayout(card);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);
        auto* balance = new QLabel(moneyText(ledger.cashBalance(wallet.id, today), wallet.currency), card);
        balance->setObjectName("walletBalance");
        balance->setFont(Theme::withMonospacedDigits(Theme::serifFont(36)));
        column->addWidget(balance);
        column->addWidget(new Caption(QString::fromUtf8("Cash on hand through today · ") + qt(ledger.usersLabel(wallet)), card));
        const std::vector<SharedTransaction> entries = CashWallets::entries(ledger, wallet.id);
        for (std::size_t i = 0; i < entries.size() && i < kRecentEntries; ++i) {
            const LedgerTransaction& t = *entries[i];
            auto* row = new QHBoxLayout;
            auto* date = new QLabel(qt(DateText::shortForm(t.date)), card);
            date->setForegroundRole(QPalette::PlaceholderText);
            date->setFixedWidth(60);
            // One line, cut at its end when the card is narrow.
            auto* description = new ShrinkingLabel(qt(t.rawDescription), Theme::bodyFont(), 1.0, card);
            description->setObjectName("walletEntry");
            auto* amount = new MoneyText(t.amount, qt(wallet.currency), true, card);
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
        column->addWidget(new Caption("Withdrawals and deposits move existing money. Opening cash is not income. Manage "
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
