#pragma once

// The Cash screen: a card per cash wallet with its cash on hand through today, its users and newest entries,
// and the buttons that open the new-wallet and cash-entry sheets. The screen writes nothing itself; the sheets
// save through the runtime, and the screen redraws from the runtime's ledger.

#include <QWidget>

class QPushButton;
class QVBoxLayout;

namespace mossbridge {

class LedgerRuntime;

class CashWalletView : public QWidget {
    Q_OBJECT

public:
    static constexpr int kRecentEntries = 8;

    explicit CashWalletView(LedgerRuntime& runtime, QWidget* parent = nullptr);

    QPushButton* newWalletButton() const { return newWallet_; }
    QPushButton* addEntryButton() const { return addEntry_; }
    void newWallet();
    void addEntry();

private:
    void rebuild();

    LedgerRuntime& runtime_;
    QPushButton* newWallet_ = nullptr;
    QPushButton* addEntry_ = nullptr;
    QVBoxLayout* cards_ = nullptr;
};

}  // namespace mossbridge
