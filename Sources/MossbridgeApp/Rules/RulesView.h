#pragma once

// The Rules & Merchants section: the user's own rules in the order they are tried, the built-in rules with their
// switches, and the merchants learned from the user.
//
// What the screen keeps true:
//  1. Every list is drawn from the runtime's ledger whenever it changes; the screen keeps only the search text and
//     the open sheet.
//  2. Switching or moving a rule and switching a built-in rule are one engine call each on a copy, saved through
//     the runtime; after a failed save the screen shows the ledger as it still is.
//  3. "Remove Unused Merchants" says how many merchants would go and asks first; nothing is removed unasked.

#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include "Records/Models.h"
#include "Review/ReviewWidgets.h"

namespace mossbridge {

class LedgerRuntime;
class MerchantEditorSheet;
class RuleEditorSheet;

// One user rule: its switch, name and summary, the move buttons and "Edit…".
class RuleRow : public QWidget {
    Q_OBJECT

public:
    RuleRow(LedgerRuntime& runtime, Rule rule, std::size_t index, std::size_t count, std::function<void()> edit,
            QWidget* parent = nullptr);

    const Rule& rule() const { return rule_; }
    QCheckBox* toggle() const { return toggle_; }
    QPushButton* upButton() const { return up_; }
    QPushButton* downButton() const { return down_; }
    QPushButton* editButton() const { return edit_; }

    void setEnabledRule(bool enabled);
    void move(int offset);

private:
    LedgerRuntime& runtime_;
    Rule rule_;
    QCheckBox* toggle_;
    QPushButton* up_;
    QPushButton* down_;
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
    // The names of the merchants listed now, in order.
    QStringList listedMerchants() const;
    RuleEditorSheet* ruleEditor() const { return ruleEditor_; }
    MerchantEditorSheet* merchantEditor() const { return merchantEditor_; }

    void newRule();
    void editRule(const Rule& rule);
    void editMerchant(const UUID& merchantID);
    void setBuiltInRule(const std::string& id, bool enabled);
    // Asks, then removes the merchants nothing uses; true when they were removed.
    bool removeUnusedMerchants();

private:
    void rebuild();
    void rebuildMerchants();
    QWidget* rulesBox(QWidget* parent);
    QWidget* builtInBox(QWidget* parent);

    LedgerRuntime& runtime_;
    ReviewUI::PageFrame* page_;
    QLineEdit* search_ = nullptr;
    QPointer<QWidget> merchantList_;
    QPointer<QVBoxLayout> merchantRows_;
    QPointer<RuleEditorSheet> ruleEditor_;
    QPointer<MerchantEditorSheet> merchantEditor_;
};

}  // namespace mossbridge
