/*
 * Builds the cash page and keeps its cards in step with the ledger. The constructor lays out the
 * buttons, the empty state and the column of cards, then fills them once; after that a save
 * reaches ledgerChanged, which calls refresh when the change concerns the page. refresh lists the
 * wallets, and the keyed rows make cards for new ids and pass wallets to WalletCard::fill. fill
 * also stores the wallet's name and entry ids, which the card's button later hands to the
 * transactions section as its focus.
 */
#include "Transactions/CashWalletView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "Appearance/LiteralText.h"
#include "Appearance/LedgerStyle.h"
#include "Appearance/StyledViews.h"
#include "Appearance/Theme.h"
#include "Controls/ScreenParts.h"
#include "Reports/CashWallets.h"
#include "Runtime/LedgerRuntime.h"
#include "Shell/ScreenRegistry.h"
#include "Transactions/EntrySheet.h"
#include "Transactions/ManualTransactionSheet.h"
#include "Transactions/SymbolButton.h"
#include "Transactions/TransactionEdits.h"

namespace mossbridge {

MOSSBRIDGE_REGISTER_SCREEN(cash, [](LedgerRuntime& runtime, QWidget* parent) -> QWidget* {
    return new CashWalletView(runtime, parent);
})

// MARK: - Wallet card

WalletCard::WalletCard(LedgerRuntime& runtime, QWidget* parent) : QGroupBox(parent), runtime_(runtime) {
    setObjectName("walletCard");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    balance_ = new QLabel(this);
    balance_->setObjectName("walletBalance");
    balance_->setFont(Theme::figureFont());
    column->addWidget(balance_);
    users_ = new Caption(QString(), this);
    users_->setTextFormat(Qt::PlainText);
    column->addWidget(users_);
    entries_ = new QVBoxLayout;
    entries_->setSpacing(6);
    column->addLayout(entries_);
    show_ = new QPushButton("Show in Transactions", this);
    show_->setObjectName("showInTransactions");
    column->addWidget(show_, 0, Qt::AlignLeft);
    column->addWidget(new Caption("Withdrawals and deposits move existing money. Opening cash is not income. Manage "
                                  "wallet users and names in Settings.",
                                  this));
    // The name and ids are read at the click, so the focus matches the latest fill, not the state
    // when the card was made. The focus is set before the section changes, so the section being
    // opened finds it already in place.
    connect(show_, &QPushButton::clicked, this, [this] {
        runtime_.setTransactionsFocus(TransactionsFocus{name_, ids_});
        if (runtime_.section() != AppSection::transactions) runtime_.setSection(AppSection::transactions);
    });
}

// QGroupBox counts its title into its minimum width, so the width comes from QWidget, which asks
// the layout alone. The height stays QGroupBox's, as it includes the room for the title and frame.
QSize WalletCard::minimumSizeHint() const {
    return {QWidget::minimumSizeHint().width(), QGroupBox::minimumSizeHint().height()};
}

// Runs on each refresh of the wallet's card. The labels and ids are set each time; the entry rows
// have their own check further down, which returns early.
void WalletCard::fill(const Account& wallet, const Ledger& ledger, LocalDate today) {
    name_ = qt(wallet.name);
    // The title gets the escaped form, while name_ keeps the wallet's name unaltered for the
    // transactions focus.
    setTitle(literalText(name_));
    balance_->setText(moneyText(ledger.cashBalance(wallet.id, today), wallet.currency));
    users_->setText(QString::fromUtf8("Cash on hand through today · ") + qt(ledger.usersLabel(wallet)));
    const std::vector<SharedTransaction> entries = CashWallets::entries(ledger, wallet.id);
    // The ids cover the wallet's whole entry list, not just the rows drawn: with 20 entries the
    // card shows 8, and the button focuses on all 20.
    ids_.clear();
    for (const SharedTransaction& t : entries) ids_.insert(t->id);
    show_->setEnabled(!entries.empty());

    // The rows hold nothing of the user's, but are made again only when they would read differently.
    QStringList summary{qt(wallet.currency)};
    // The signature starts with the currency, since the amounts are drawn with it, and adds id,
    // date, description and amount for the entries shown. A wallet with 3 entries gives 4 parts.
    // Anything newly drawn in a row must be added here too, or a change to it would leave the old
    // row standing. The order counts as well, so two entries changing places rebuild the rows.
    for (std::size_t i = 0; i < entries.size() && i < CashWalletView::kRecentEntries; ++i) {
        const LedgerTransaction& t = *entries[i];
        summary << qt(t.id.text()) + qt(t.date.iso()) + qt(t.rawDescription) + QString::number(t.amount);
    }
    const QString signature = summary.join(QChar(0x1F));
    if (signature == entriesShown_) return;
    entriesShown_ = signature;
    // Taking an item out of a layout does not delete its widget, which is still a child of the
    // card. Without the inner loop the old labels would stay visible under the new rows. The
    // widgets go by deleteLater, once control is back in the event loop; the layout items are
    // deleted here.
    while (QLayoutItem* item = entries_->takeAt(0)) {
        if (QLayout* row = item->layout()) {
            while (QLayoutItem* part = row->takeAt(0)) {
                if (part->widget()) part->widget()->deleteLater();
                delete part;
            }
        }
        delete item;
    }
    for (std::size_t i = 0; i < entries.size() && i < CashWalletView::kRecentEntries; ++i) {
        const LedgerTransaction& t = *entries[i];
        auto* row = new QHBoxLayout;
        auto* date = new QLabel(qt(DateText::shortForm(t.date)), this);
        date->setForegroundRole(QPalette::PlaceholderText);
        // The rows are separate layouts, so a fixed date width is what makes the descriptions
        // start at the same place.
        date->setFixedWidth(60);
        // One line, cut at its end when the card is narrow.
        auto* description = new ShrinkingLabel(qt(t.rawDescription), Theme::bodyFont(), 1.0, this);
        description->setObjectName("walletEntry");
        // A description containing something like "<b>" is drawn letter for letter instead of
        // being read as rich text.
        description->setTextFormat(Qt::PlainText);
        auto* amount = new MoneyText(t.amount, qt(wallet.currency), true, this);
        row->addWidget(date);
        // The stretch gives the description the spare width and holds the amount at the right
        // edge.
        row->addWidget(description, 1);
        row->addWidget(amount);
        entries_->addLayout(row);
    }
}

// MARK: - The screen

CashWalletView::CashWalletView(LedgerRuntime& runtime, QWidget* parent) : QWidget(parent), runtime_(runtime) {
    setObjectName("cashWalletView");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* page = new Page("Cash", "Track money in your pocket, including cash that never reaches the bank.", this);
    outer->addWidget(page);
    QWidget* content = page->column();
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    newWallet_ = new SymbolButton("plus", QString::fromUtf8("New Cash Wallet…"), content);
    newWallet_->setObjectName("newWallet");
    addEntry_ = new SymbolButton("banknote", QString::fromUtf8("Add Cash Transaction…"), content);
    addEntry_->setObjectName("addCashEntry");
    AccentButtonStyle::apply(addEntry_);
    buttons->addWidget(newWallet_);
    buttons->addWidget(addEntry_);
    buttons->addStretch(1);
    page->contentLayout()->addLayout(buttons);

    empty_ = new QWidget(content);
    empty_->setObjectName("cashEmptyState");
    auto* column = new QVBoxLayout(empty_);
    auto* symbol = ScreenParts::symbol("banknote", 44, QString(), empty_);
    symbol->setObjectName("cashEmptySymbol");
    symbol->setAlignment(Qt::AlignCenter);
    symbol->setForegroundRole(QPalette::PlaceholderText);
    auto* heading = new QLabel("Start a cash wallet", empty_);
    heading->setFont(Theme::withWeight(Theme::title2Font(), QFont::DemiBold));
    heading->setAlignment(Qt::AlignCenter);
    auto* description =
        new QLabel("Add a wallet for yourself or your household, then record cash received and spent.", empty_);
    description->setAlignment(Qt::AlignCenter);
    description->setWordWrap(true);
    description->setForegroundRole(QPalette::PlaceholderText);
    column->addSpacing(40);
    column->addWidget(symbol);
    column->addWidget(heading);
    column->addWidget(description);
    page->contentLayout()->addWidget(empty_);

    cards_ = new QVBoxLayout;
    cards_->setSpacing(16);
    page->contentLayout()->addLayout(cards_);
    // The keyed rows put their cards into cards_, so that layout must exist first, and both must
    // exist before refresh runs.
    walletCards_ = std::make_unique<KeyedRows<WalletCard>>(cards_);
    connect(newWallet_, &QPushButton::clicked, this, &CashWalletView::newWallet);
    connect(addEntry_, &QPushButton::clicked, this, &CashWalletView::addEntry);
    connect(&runtime_, &LedgerRuntime::ledgerChanged, this, &CashWalletView::ledgerChanged);
    // The signal reports later changes, so the present ledger has to be read once here.
    refresh();
}

// The key is the id's text, the same form refresh passes to sync; the two must stay alike for a
// card to be found.
WalletCard* CashWalletView::card(const UUID& walletID) const { return walletCards_->row(qt(walletID.text())); }

void CashWalletView::ledgerChanged() {
    const LedgerChange& change = runtime_.lastChange();
    // These are the kinds of record the cards draw from. If fill comes to show something from
    // another kind, add it here, or the cards would go stale after such a save.
    if (!change.touchesAny({RecordKind::account, RecordKind::transaction, RecordKind::person, RecordKind::settings})) {
        return;
    }
    refresh();
}

// With no wallets the empty state shows and the entry button is off; with one or more it is the
// other way round.
void CashWalletView::refresh() {
    const Ledger& ledger = runtime_.ledger();
    const std::vector<Account> wallets = CashWallets::wallets(ledger);
    addEntry_->setEnabled(!wallets.empty());
    empty_->setVisible(wallets.empty());
    // Read once, so that the balances on all cards run to the same day.
    const LocalDate today = runtime_.today();
    QStringList ids;
    for (const Account& wallet : wallets) ids << qt(wallet.id.text());
    // The first function makes a card for an id that has none, and the second fills it. The second
    // captures this method's locals by reference, so it may run only during this call.
    walletCards_->sync(
        ids, [this](const QString&) { return new WalletCard(runtime_, this); },
        [&](const QString& id, WalletCard* card) {
            // The callback gets just the key, so the wallet is looked up by its id's text.
            for (const Account& wallet : wallets) {
                if (qt(wallet.id.text()) == id) card->fill(wallet, ledger, today);
            }
        });
}

// open() returns at once and the page keeps running. The sheet deletes itself when closed, so no
// pointer to it is kept, and a saved wallet arrives through ledgerChanged.
void CashWalletView::newWallet() {
    auto* sheet = new NewCashWalletSheet(runtime_, this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
}

// Works as newWallet does. The check that a wallet exists lies in the button's enabled state,
// which refresh sets.
void CashWalletView::addEntry() {
    auto* sheet = new ManualTransactionSheet(runtime_, true, this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
}

}  // namespace mossbridge
