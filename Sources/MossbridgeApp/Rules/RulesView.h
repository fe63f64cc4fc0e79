#pragma once

// The Rules & Merchants section: the user's own rules in the order they are tried, the built-in rules with their
// switches, and the merchants learned from the user.
//
// What the screen keeps true:
//  1. Every list is drawn from the runtime's ledger, and updated in place when a save touches what it shows: rule
//     rows are kept by rule id, merchant rows by merchant id, the built-in switches once each. So the search text,
//     the focus, the scroll position and an open sheet survive every save, the screen's own included.
//  2. Switching or moving a rule, switching a built-in rule and removing unused merchants are one engine call each,
//     handed to the runtime's queue of writes and run in their turn over the ledger as the writes before them left
//     it. Each goes over every transaction (the first three file the ledger again), so each is written away from the
//     window. Until its outcome the control that asked shows it is saving: a rule row's switch and move buttons, a
//     built-in rule's switch, and "Remove Unused Merchants" (which reads "Saving…") are disabled, and keep the focus
//     beside themselves until then (`FocusHold`), so keys typed meanwhile filter no list. After a failed save the
//     screen shows the ledger as it still is.
//  3. "Remove Unused Merchants" saves once, asks nothing and says nothing: what it removes (merchants no
//     transaction, bank text or default filing uses) holds nothing of the household's.
//  4. Typed in, the merchant search keeps the page where it is scrolled: the list it narrows leaves its room blank
//     under it until the search is left, so the search stays where it is in the window; left, the page gives that
//     room back as the user scrolls up through it, and ends where its content ends (`HeldColumn`).

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include "Controls/KeyedRows.h"
#include "Controls/ScreenParts.h"
#include "Records/Models.h"

class QLabel;

namespace mossbridge {

class Ledger;
struct LedgerDelta;
class LedgerRuntime;
class HeldColumn;
class MerchantEditorSheet;
class RuleEditorSheet;
class SavingButton;

// One user rule: its switch, name and summary, the move buttons and "Edit…", then a divider.
class RuleRow : public QWidget {
    Q_OBJECT

public:
    RuleRow(LedgerRuntime& runtime, std::function<void(const Rule&)> edit, QWidget* parent = nullptr);

    // Shows the rule at its place `index` of `count` rules.
    void showRule(const Rule& rule, std::size_t index, std::size_t count, const Ledger& ledger);
    const Rule& rule() const { return rule_; }
    QCheckBox* toggle() const { return toggle_; }
    QLabel* nameLabel() const { return name_; }
    QPushButton* upButton() const { return up_; }
    QPushButton* downButton() const { return down_; }
    QPushButton* editButton() const { return edit_; }

    void setEnabledRule(bool enabled);
    void move(int offset);
    // A switch or move of this row waits or is being written.
    bool isSaving() const { return switching_ + moving_ > 0; }

private:
    // Hands one change of this row to the runtime, away from the window, counted in `saving` until its outcome;
    // the row's switch and move buttons wait for it.
    void write(int& saving, const QString& what, const QString& key, std::function<LedgerDelta(Ledger&)> body,
               std::function<void()> answered);
    void showControls();

    LedgerRuntime& runtime_;
    Rule rule_;
    std::size_t index_ = 0;
    std::size_t count_ = 0;
    // Switches and moves of this row handed over and not yet answered. While a switch waits, the switch shows the
    // position asked for, not the stored one.
    int switching_ = 0;
    int moving_ = 0;
    QCheckBox* toggle_;
    QLabel* name_;
    QLabel* summary_;
    QPushButton* up_;
    QPushButton* down_;
    QPushButton* edit_;
};

// One learned merchant: its name, its detail line and "Edit…", then a divider.
class MerchantRow : public QWidget {
    Q_OBJECT

public:
    MerchantRow(std::function<void(const UUID&)> edit, QWidget* parent = nullptr);
    void showMerchant(const Merchant& merchant, std::size_t count, const Ledger& ledger);
    const QString& name() const { return nameText_; }
    QPushButton* editButton() const { return edit_; }

private:
    UUID id_;
    QString nameText_;
    QLabel* name_;
    QLabel* detail_;
    QPushButton* edit_;
};

class RulesView : public QWidget {
    Q_OBJECT

public:
    static constexpr std::size_t kMerchantRows = 300;

    explicit RulesView(LedgerRuntime& runtime, QWidget* parent = nullptr);

    QList<RuleRow*> ruleRows() const;
    // The built-in rule switches, in the built-in rules' order.
    QList<QCheckBox*> builtInToggles() const;
    QLineEdit* searchField() const { return search_; }
    SavingButton* removeUnusedButton() const { return prune_; }
    // The names of the merchants listed now, in order.
    QStringList listedMerchants() const;
    QList<MerchantRow*> merchantRows() const;
    RuleEditorSheet* ruleEditor() const { return ruleEditor_; }
    MerchantEditorSheet* merchantEditor() const { return merchantEditor_; }

    void newRule();
    void editRule(const Rule& rule);
    void editMerchant(const UUID& merchantID);
    void setBuiltInRule(const std::string& id, bool enabled);
    // Removes the merchants nothing uses, in one save.
    void removeUnusedMerchants();

protected:
    // Lets the page end where its content ends once the search is left.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ledgerChanged();
    void showRules();
    void showBuiltIns();
    void countMerchantUse();
    void showMerchants();
    QWidget* rulesBox(QWidget* parent);
    QWidget* builtInBox(QWidget* parent);
    QWidget* merchantsBox(QWidget* parent);

    LedgerRuntime& runtime_;
    ScreenParts::PageFrame* page_;
    HeldColumn* content_ = nullptr;
    QLabel* noRules_ = nullptr;
    QWidget* ruleList_ = nullptr;
    std::unique_ptr<KeyedRows<RuleRow>> rules_;
    QList<QCheckBox*> builtIns_;
    QLineEdit* search_ = nullptr;
    QLabel* noMerchants_ = nullptr;
    SavingButton* prune_ = nullptr;
    // Built-in switches whose save has no outcome yet, by the rule's id.
    std::unordered_map<std::string, int> builtInsSaving_;
    QWidget* merchantList_ = nullptr;
    std::unique_ptr<KeyedRows<MerchantRow>> merchants_;
    // Active transactions per merchant, counted when transactions or merchants change.
    std::unordered_map<UUID, std::size_t> merchantUse_;
    QPointer<RuleEditorSheet> ruleEditor_;
    QPointer<MerchantEditorSheet> merchantEditor_;
};

}  // namespace mossbridge
