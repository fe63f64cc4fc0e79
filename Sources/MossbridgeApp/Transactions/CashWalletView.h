#pragma once

// The Cash screen: a card per cash wallet with its cash on hand through today, its users and newest entries,
// and the buttons that open the new-wallet and cash-entry sheets. The screen writes nothing itself; the sheets
// save through the runtime.
//
// What it keeps true:
//  1. The screen updates in place: a card is kept by its wallet's id and refilled when a save wrote accounts,
//     transactions, people or settings; a save of anything else leaves the page as it was. Focus and scroll
//     stay where the user left them.
//  2. A card's list of entries is made again only when what it shows changed.
//  3. Long names never widen the page past the window: a wallet's name is cut at its card's width, an entry's
//     description at its row's.

#include <memory>
#include <set>

#include <QGroupBox>
#include <QWidget>

#include "Controls/KeyedRows.h"
#include "Ledger/Ledger.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace mossbridge {

class LedgerRuntime;
class Caption;

// One wallet's card.
class WalletCard : public QGroupBox {
    Q_OBJECT

public:
    WalletCard(LedgerRuntime& runtime, QWidget* parent = nullptr);
    void fill(const Account& wallet, const Ledger& ledger, LocalDate today);
    QLabel* balance() const { return balance_; }
    QPushButton* showButton() const { return show_; }
    // The wallet's name is cut to the card's width where it is drawn: it sets no width of its own, so a long name
    // never widens the page past the window.
    QSize minimumSizeHint() const override;

private:
    LedgerRuntime& runtime_;
    QLabel* balance_;
    Caption* users_;
    QVBoxLayout* entries_;
    QString entriesShown_;
    QPushButton* show_;
    QString name_;
    std::set<UUID> ids_;
};

class CashWalletView : public QWidget {
    Q_OBJECT

public:
    static constexpr int kRecentEntries = 8;

    explicit CashWalletView(LedgerRuntime& runtime, QWidget* parent = nullptr);

    QPushButton* newWalletButton() const { return newWallet_; }
    QPushButton* addEntryButton() const { return addEntry_; }
    WalletCard* card(const UUID& walletID) const;
    void newWallet();
    void addEntry();

private:
    void ledgerChanged();
    void refresh();

    LedgerRuntime& runtime_;
    QPushButton* newWallet_ = nullptr;
    QPushButton* addEntry_ = nullptr;
    QWidget* empty_ = nullptr;
    QVBoxLayout* cards_ = nullptr;
    std::unique_ptr<KeyedRows<WalletCard>> walletCards_;
};

}  // namespace mossbridge
