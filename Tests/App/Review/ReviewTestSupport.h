#pragma once

// Helpers the Review and Rules screen tests share: answering the confirmation dialog, saving screenshots, and a
// demo ledger with the extra records the demo household lacks (a stale pending charge, repeated hand filings).

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include "Ledger/Ledger.h"

namespace mossbridge::testing {

// Answers the next confirmation the code under test opens: `accept` presses the button that goes ahead.
inline void answerNextConfirmation(bool accept, QString* text = nullptr) {
    QTimer::singleShot(0, [accept, text] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        if (text) *text = box->text();
        for (QAbstractButton* button : box->buttons()) {
            const bool goes = box->buttonRole(button) == QMessageBox::DestructiveRole;
            if (goes == accept) {
                button->click();
                return;
            }
        }
    });
}

// Saves a picture of the widget under $MOSSBRIDGE_SCREENSHOT_DIR, when set.
inline void screenshot(QWidget& widget, const QString& name) {
    const QString folder = qEnvironmentVariable("MOSSBRIDGE_SCREENSHOT_DIR");
    if (folder.isEmpty()) return;
    QDir().mkpath(folder);
    widget.grab().save(folder + "/" + name + ".png");
}

inline LedgerTransaction plainTransaction(const UUID& accountID, LocalDate date, Cents amount, std::string text,
                                          std::string currency = "USD") {
    std::string fingerprint = date.iso() + "|" + std::to_string(amount) + "|" + text;
    return LedgerTransaction(UUID::random(), accountID, std::nullopt, 0, date, std::nullopt, amount,
                             std::move(currency), std::move(text), std::nullopt, std::nullopt, std::nullopt,
                             TransactionStatus::posted, std::move(fingerprint), 1);
}

// The demo household plus a pending charge 20 days old on its first account and three hand filings of
// "MAPLE DELI" under the first spending category, which nothing files so.
inline Ledger demoWithExtras(const Ledger& demo, LocalDate today) {
    Ledger ledger = demo;
    const Account& account = ledger.accounts[0];
    LedgerTransaction pending = plainTransaction(account.id, today.addingDays(-20), -1899, "CORNER KIOSK PENDING");
    pending.status = TransactionStatus::pending;
    ledger.transactions.put(pending);
    std::optional<UUID> dining;
    for (const LedgerCategory& category : ledger.categories) {
        if (category.group == CategoryGroup::expense) {
            dining = category.id;
            break;
        }
    }
    for (int i = 0; i < 3; ++i) {
        LedgerTransaction t = plainTransaction(account.id, today.addingDays(-30 - i * 7), -1250 - i,
                                               "MAPLE DELI 00" + std::to_string(40 + i));
        t.kind = TransactionKind::expense;
        t.categoryID = dining;
        t.method = MatchMethod::manual;
        t.review = ReviewState::confirmed;
        ledger.transactions.put(t);
    }
    return ledger;
}

}  // namespace mossbridge::testing
