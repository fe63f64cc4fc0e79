#pragma once

// The Review section: the groups of identical bank text that need a decision, the model's filings to check, the
// pending charges that may never have posted and the rules the household's own filings suggest.
//
// What the screen keeps true:
//  1. Every list is computed from the runtime's ledger whenever a save touches what it is made of; nothing about
//     the ledger is cached beyond the lists last shown.
//  2. The page updates in place: group cards are kept by group (its id and its suggestion's reason), the other
//     rows by record, and a row is rebuilt only when what it shows changed. So a save elsewhere leaves the user's
//     typed text, focus, open "Change…" editor and scroll position alone.
//  3. A card the user has typed into keeps what was typed when its group's suggestion changes (a model run that
//     stores one): the new card for the same group starts from the old card's state. Only a card that was never
//     touched loads again from the group's new suggestion.
//  4. Every action is: copy the ledger, one engine call, save through the runtime; undoable actions carry the
//     engine's label, so Undo reverses them.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "Appearance/KeyedRows.h"
#include "Appearance/ScreenParts.h"
#include "Review/ReviewAndRules.h"
#include "Review/ReviewGroupCard.h"

class QGroupBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace mossbridge {

class LedgerRuntime;
class RuleEditorSheet;

class ReviewView : public QWidget {
    Q_OBJECT

public:
    static constexpr const char* kTitle = "Review";
    static constexpr const char* kSubtitle =
        "Decide what Mossbridge couldn't. Identical bank text is grouped, so one decision covers every matching "
        "transaction.";
    static constexpr std::size_t kMaximumModelRun = 100;

    explicit ReviewView(LedgerRuntime& runtime, QWidget* parent = nullptr);

    // "3 transactions in 1 group need you".
    static QString countLine(std::size_t transactions, std::size_t groups);
    // The two lines of a suggested rule's row.
    static QString suggestionTitle(const RuleSuggestion& suggestion, const Ledger& ledger);
    static QString suggestionDetail(const RuleSuggestion& suggestion);
    // The identity of a group's card: the group's id and its suggestion's reason. A new identity makes a new card.
    static QString cardKey(const ReviewGroup& group);

    // Opens the rule editor on a new rule made from the suggestion.
    void createRule(const RuleSuggestion& suggestion);
    // The open rule editor, if any.
    RuleEditorSheet* ruleEditor() const { return ruleEditor_; }
    // The group cards, in the queue's order.
    QList<ReviewGroupCard*> cards() const;
    // The card open in place of a model filing's row, if any.
    ReviewGroupCard* openModelFilingCard() const { return openModelCard_; }
    // Asks the model about the groups that carry no model suggestion yet.
    void startModelRun();
    // Opens the editor of a model filing's group in place of its row, or closes it (absent).
    void editModelFiling(const std::optional<std::string>& groupID);

private:
    void ledgerChanged();
    void showLedger(bool categoriesChanged);
    void showCards(bool categoriesChanged);
    void showModelFilings();
    void showStalePending();
    void showSuggestions();
    void refreshBar();
    QWidget* makeEmptyState(QWidget* parent);
    QGroupBox* makeModelBar(QWidget* parent);
    QGroupBox* makeModelFilingsBox(QWidget* parent);

    LedgerRuntime& runtime_;
    ScreenParts::PageFrame* page_;

    // What is shown now.
    std::vector<ReviewGroup> groups_;
    std::vector<ReviewGroup> modelFilings_;
    std::vector<LedgerTransaction> stale_;
    std::vector<RuleSuggestion> suggestions_;
    std::optional<std::string> editingModelGroup_;

    QWidget* emptyState_ = nullptr;
    QGroupBox* bar_ = nullptr;
    QLabel* countLine_ = nullptr;
    QWidget* cardsHolder_ = nullptr;
    std::unique_ptr<KeyedRows<ReviewGroupCard>> cards_;
    QGroupBox* filingsBox_ = nullptr;
    std::unique_ptr<KeyedRows<ScreenParts::RefilledRow>> filingRows_;
    QGroupBox* staleBox_ = nullptr;
    std::unique_ptr<KeyedRows<ScreenParts::RefilledRow>> staleRows_;
    QGroupBox* suggestionsBox_ = nullptr;
    std::unique_ptr<KeyedRows<ScreenParts::RefilledRow>> suggestionRows_;

    QPointer<ReviewGroupCard> openModelCard_;
    QPointer<RuleEditorSheet> ruleEditor_;
    QLabel* barCaption_ = nullptr;
    QPushButton* barButton_ = nullptr;
    QPushButton* barStop_ = nullptr;
    QWidget* barProgress_ = nullptr;
};

}  // namespace mossbridge
