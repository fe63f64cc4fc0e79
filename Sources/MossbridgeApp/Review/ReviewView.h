#pragma once

// The Review section: the groups of identical bank text that need a decision, the model's filings to check, the
// pending charges that may never have posted and the rules the household's own filings suggest.
//
// What the screen keeps true:
//  1. Every list is computed from the runtime's ledger whenever it changes; nothing about the ledger is cached.
//  2. A card the user has typed into keeps what was typed across a redraw (a save elsewhere, a model run that
//     stores a suggestion for its group): the new card for the same group starts from the old card's state.
//     Only a card that was never touched loads again from the group's new suggestion.
//  3. Every action is: copy the ledger, one engine call, save through the runtime; undoable actions carry the
//     engine's label, so Undo reverses them.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "Review/ReviewAndRules.h"
#include "Review/ReviewGroupCard.h"
#include "Review/ReviewWidgets.h"

class QLabel;
class QPushButton;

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

    // Opens the rule editor on a new rule made from the suggestion.
    void createRule(const RuleSuggestion& suggestion);
    // The open rule editor, if any.
    RuleEditorSheet* ruleEditor() const { return ruleEditor_; }
    QList<ReviewGroupCard*> cards() const;
    // The card open in place of a model filing's row, if any.
    ReviewGroupCard* openModelFilingCard() const { return openModelCard_; }
    // Asks the model about the groups that carry no model suggestion yet.
    void startModelRun();

private:
    void rebuild();
    void refreshBar();
    QWidget* emptyState(QWidget* parent);
    QWidget* modelBar(QWidget* parent, std::size_t total, std::size_t groupCount);
    QWidget* modelFilingsSection(QWidget* parent, const std::vector<ReviewGroup>& groups);
    QWidget* stalePendingSection(QWidget* parent, const std::vector<LedgerTransaction>& charges);
    QWidget* suggestionsSection(QWidget* parent, const std::vector<RuleSuggestion>& suggestions);

    LedgerRuntime& runtime_;
    ReviewUI::PageFrame* page_;
    std::vector<ReviewGroup> groups_;
    // The typed state of each card, by group id, carried into the next drawing.
    std::map<std::string, ReviewCardState> cardStates_;
    std::optional<std::string> editingModelGroup_;
    QPointer<ReviewGroupCard> openModelCard_;
    QPointer<RuleEditorSheet> ruleEditor_;
    QPointer<QLabel> barCaption_;
    QPointer<QPushButton> barButton_;
    QPointer<QPushButton> barStop_;
    QPointer<QWidget> barProgress_;
};

}  // namespace mossbridge
