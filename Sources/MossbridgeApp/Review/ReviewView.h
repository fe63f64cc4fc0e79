#pragma once

// The Review section: the groups of identical bank text that need a decision, the model's filings to check, the
// pending charges that may never have posted and the rules the household's own filings suggest.
//
// What the screen keeps true:
//  1. Every list is computed from the runtime's ledger whenever a save touches what it is made of; nothing about
//     the ledger is cached beyond the lists last shown. The four lists are computed together on a worker thread,
//     from a copy of the ledger and today's date; the page shows the last lists until the new ones arrive, and
//     lists overtaken by a newer save are dropped when they come. Until the first lists arrive the page shows
//     neither the empty state nor the bar. A build that takes a while says so at the end of the title's line,
//     where the note takes no room: nothing on the page moves when it comes or goes.
//  2. The page updates in place: group cards are kept by group (its id), the other
//     rows by record, and a row is rebuilt only when what it shows changed. So a save elsewhere leaves the user's
//     typed text, focus, open "Change…" editor and scroll position alone. Groups that come above a card (an Undo,
//     an import, a model's filings undone) add cards above it: the cards shown grow to reach every group that has
//     a card, which stays the same card, with what was typed and its focus. A save that settles every member of a
//     group takes its card away at once, before the new lists arrive. A card filed by its own Save or Approve that
//     goes with the focus hands it to the next card without moving the page: only a keyboard save brings the next
//     card into view; one that goes for a change made elsewhere hands it to the page. A card that goes
//     above the widget that has the focus (the field in use in a card below it, or a section below the cards) moves
//     nothing in view: the page keeps the field in use, and the room that stays blank where it can't scroll, as every
//     scrolling page does (Shell/FieldPlace.h); the page keeps no room of its own.
//  3. A card whose group is still listed is never made anew, also when its group's suggestion changes (a model run
//     that stores one): the card shows the new suggestion in place (ReviewGroupCard, 2), keeping what was typed in
//     it; only a card that was never touched loads again from the new suggestion. So the field in use stays the
//     same field, with its focus, and the banner coming above it is made up for by the page's scrolling as any
//     change above the field in use is. A card whose filing waits shows the filing waiting until the outcome.
//  4. Every action is: copy the ledger, one engine call, save through the runtime; undoable actions carry the
//     engine's label, so Undo reverses them.
//  5. Cards are made only as they come into view: the first few, then more whenever the end of the cards comes
//     within a screenful of the visible part of the page, one a turn (two when the last one was quick), each turn
//     started by a timer so that the window's own timers, input and drawing come between two. A backlog of
//     hundreds of groups opens as fast as a short one, and groups that come above the cards shown (an import of
//     hundreds) get their cards the same way, a few a turn from the top, the field in use keeping its place through
//     each turn. The cards sit in the page's column, which grows to hold a
//     new card before it is laid out: the cards already there neither move nor are drawn again. The sections
//     below the cards follow, one a turn, once every card is made. A card asks the column for its height at the
//     column's width, never for the taller hint its wrapping texts give alone: the page ends where its last box
//     ends.
//  6. One press, one change, in the sections too: while the confirmation of a model filing ("Looks Right", "All Look
//     Right") or the removal of a pending charge waits its turn or is written, the button pressed reads "Saving…",
//     and what would write the same records meanwhile ("All Look Right" and a row's "Looks Right" and "Change…") is
//     held until the outcome; a row rebuilt meanwhile shows it as well. The open "Change…" editor's filing of its
//     group is such a change too: while it waits, "All Look Right" is held (and the other rows' "Change…", which
//     would close the editor that shows it), and while "All Look Right" waits, the editor's "Save" and "Approve".
//  7. The page opens with its header, the note of a large change, the bar (hidden) and the first request for the
//     lists only. While the first lists are built on the worker and the window is idle, it makes what showing them
//     will need, a piece a turn: the bar's following of the model, the sections below the cards, the bar's fonts
//     and the cards' fonts. The empty state is made the first time there is nothing to show; the sections, which
//     then show nothing either, go with the lists that empty them.

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QFont>
#include <QFutureWatcher>
#include <QPointer>
#include <QWidget>

#include "Controls/KeyedRows.h"
#include "Controls/ScreenParts.h"
#include "Review/ReviewAndRules.h"
#include "Review/ReviewGroupCard.h"
#include "Runtime/FilingAsShown.h"

class QGroupBox;
class QLabel;
class QPushButton;
class QThreadPool;
class QTimer;
class QVBoxLayout;

namespace mossbridge {

class LedgerChange;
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
    // The cards made before any is in view; more come as the page is scrolled.
    static constexpr std::size_t kFirstCards = 12;

    // The page's four lists, computed together from one ledger value.
    struct Lists {
        std::vector<ReviewGroup> groups;
        std::vector<ReviewGroup> modelFilings;
        // The model's filing of each row of each of `modelFilings`, as the section shows it (read with the lists, from
        // the same ledger).
        std::vector<ShownFilings> modelFilingsShown;
        std::vector<LedgerTransaction> stale;
        std::vector<RuleSuggestion> suggestions;

        static Lists build(const Ledger& ledger, LocalDate today);
    };

    explicit ReviewView(LedgerRuntime& runtime, QWidget* parent = nullptr);

    // Where the lists are built: one thread kept for them (a screen builds one set of lists at a time anyway),
    // apart from the application's global pool, which the window's drawing also uses.
    static QThreadPool* listsPool();

    // "3 transactions in 1 group need you".
    static QString countLine(std::size_t transactions, std::size_t groups);
    // The two lines of a suggested rule's row.
    static QString suggestionTitle(const RuleSuggestion& suggestion, const Ledger& ledger);
    static QString suggestionDetail(const RuleSuggestion& suggestion);
    // The identity of a group's card: the group's id. A card is kept as long as its group is listed.
    static QString cardKey(const ReviewGroup& group);

    // Opens the rule editor on a new rule made from the suggestion.
    void createRule(const RuleSuggestion& suggestion);
    // The open rule editor, if any.
    RuleEditorSheet* ruleEditor() const { return ruleEditor_; }
    // The group cards made so far, in the queue's order: the first groups of the queue, but for groups that came above
    // them and wait their turn for a card.
    QList<ReviewGroupCard*> cards() const;
    // The groups of the queue as last computed, each with or without its card.
    const std::vector<ReviewGroup>& groups() const { return groups_; }
    // True while the page shows the lists of the runtime's ledger as it is now, with the cards it makes at once.
    bool isUpToDate() const;
    // The card open in place of a model filing's row, if any.
    ReviewGroupCard* openModelFilingCard() const { return openModelCard_; }
    // Asks the model about the groups that carry no model suggestion yet.
    void startModelRun();
    // Opens the editor of a model filing's group in place of its row, or closes it (absent).
    void editModelFiling(const std::optional<std::string>& groupID);

signals:
    // The page has become up to date (`isUpToDate`).
    void upToDate();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // One piece of what the first lists will need, a piece a turn, while they are being built.
    void prepare();
    // Follows the model's state on the bar from now on (once).
    void followModel();
    // Makes the sections below the cards, once.
    void ensureSections();
    void ledgerChanged();
    void requestLists();
    void listsBuilt();
    void showLists();
    // Takes away at once the cards of groups the save settled as a whole.
    void dropSettledCards(const LedgerChange& change);
    // No group, model filing, pending charge or suggested rule to show.
    bool showsNothing() const;
    void showCountLine();
    // Puts the updating note at the end of the title's line.
    void placeUpdatingNote();
    // Shows cards for the first `count` groups (all of them when there are fewer), and for as many more as reach
    // the last group that has a card now: a card shown is never dropped because groups came above it.
    void showCards(std::size_t count);
    // Before a card that holds the focus goes (its group filed by its own press): the focus moves to the card below it that stays
    // (or above, or the bar's button) without scrolling the page; a keyboard press of Save or Approve also brings
    // it into view. True when the focus moved.
    bool passFocusFromLeavingCard(const QStringList& keys);
    // How many new cards one turn of the event loop makes, from what the last ones took.
    std::size_t newCardsPerTurn() const;
    bool wantsMoreCards() const;
    // More cards, or a section below them, to make.
    bool wantsMore() const;
    void scheduleMoreCards();
    void makeMoreCards();
    void reportIfUpToDate();
    void showModelFilings();
    // "<merchant> → <category>" of a line of the model's filings, as `shown` draws its filing.
    QString modelFilingTitle(const ReviewGroup& group, const ShownFilings& shown) const;
    // The lines of the model's filings name their records as they are named now, before the lists come.
    void followModelFilingNames();
    // The lines of the suggested rules name their categories as they are named now, before the lists come.
    void followSuggestionNames();
    void showStalePending();
    void showSuggestions();
    // Shows the confirmations and removals that wait on the buttons that asked for them (see 6 above).
    void showPendingActions();
    void refreshBar();
    // While a run is going the bar's button is hidden and the cards' Ask buttons are disabled, and Qt would pass
    // the focus such a button held on to the next card: it waits on the Stop button, or on the name field of the
    // same card, and goes back to the button when the run ends.
    void holdFocusDuringRun();
    void giveFocusBack();
    QWidget* makeEmptyState(QWidget* parent);
    QGroupBox* makeModelBar(QWidget* parent);
    QGroupBox* makeModelFilingsBox(QWidget* parent);

    LedgerRuntime& runtime_;
    ScreenParts::PageFrame* page_;

    // What is shown now.
    std::vector<ReviewGroup> groups_;
    std::vector<ReviewGroup> modelFilings_;
    std::vector<ShownFilings> modelFilingsShown_;
    // The model's filings as the section last drew them, group by group in its order: what "Looks Right" and "All
    // Look Right" carry (Runtime/FilingAsShown.h), whatever the lists or the ledger hold by the press.
    std::vector<std::pair<std::string, ShownFilings>> drawnFilings_;
    std::vector<LedgerTransaction> stale_;
    std::vector<RuleSuggestion> suggestions_;
    std::optional<std::string> editingModelGroup_;

    QFutureWatcher<std::shared_ptr<Lists>>* watcher_ = nullptr;
    // A save came while lists were being built: those are stale when they arrive.
    bool listsOutdated_ = false;
    bool listsShown_ = false;
    bool moreCardsScheduled_ = false;
    bool followsModel_ = false;
    QTimer* prepareTimer_ = nullptr;
    int prepareStep_ = 0;
    // The fonts the cards are drawn with, not loaded yet.
    std::vector<QFont> cardFonts_;
    QTimer* moreTimer_ = nullptr;
    // What the last card (or cards) of a slice took to be made: a slice makes more only when they should fit.
    qint64 cardCostNs_ = 0;
    // What one new card took to be made, the last time any was: how many a turn makes.
    qint64 newCardCostNs_ = 0;
    // Groups above cards shown have no card yet: they get theirs in the next turns (see `showCards`).
    bool gapsLeft_ = false;
    // The sections below the cards not yet shown from the newest lists.
    static constexpr int kSectionCount = 3;
    int sectionsToShow_ = 0;
    bool reportedUpToDate_ = false;
    QLabel* pageTitle_ = nullptr;
    QLabel* updating_ = nullptr;
    QTimer* updatingDelay_ = nullptr;

    QWidget* emptyState_ = nullptr;
    QGroupBox* bar_ = nullptr;
    QLabel* countLine_ = nullptr;
    // The page's column: the cards' place is after the bar.
    QVBoxLayout* column_ = nullptr;
    std::unique_ptr<KeyedRows<ReviewGroupCard>> cards_;
    // Each card's height at the column's width when it was made, by card key: how far the cards reach is told from these
    // rather than by measuring every card again each time one more is made.
    std::map<QString, int> madeHeights_;
    QGroupBox* filingsBox_ = nullptr;
    SavingButton* allLookRight_ = nullptr;
    // Written or waiting their turn: "All Look Right", the confirmations of single groups (by group id) and the
    // removals of pending charges (by charge id).
    bool confirmingAll_ = false;
    std::set<std::string> confirming_;
    std::set<std::string> removing_;
    // The group whose filing from the open editor waits its turn or is written. When the editor goes before the
    // outcome (which then reaches no one), it is taken to have come once no write is left in flight.
    std::optional<std::string> editorFiling_;
    std::unique_ptr<KeyedRows<ScreenParts::RefilledRow>> filingRows_;
    QGroupBox* staleBox_ = nullptr;
    std::unique_ptr<KeyedRows<ScreenParts::RefilledRow>> staleRows_;
    QGroupBox* suggestionsBox_ = nullptr;
    std::unique_ptr<KeyedRows<ScreenParts::RefilledRow>> suggestionRows_;

    QPointer<ReviewGroupCard> openModelCard_;
    QPointer<RuleEditorSheet> ruleEditor_;
    QLabel* barCaption_ = nullptr;
    // Since a run began, the bar's own minimum height and its width then: the bar keeps the height it had, until its
    // width changes (see `refreshBar`).
    std::optional<int> barHeldHeight_;
    int barHeldWidth_ = 0;
    // The caption's own minimum height while the bar is held: the caption keeps the height it had too, so that the
    // bar's row, and the button or Stop centred in it, stays where it is drawn.
    int captionOwnHeight_ = 0;
    // Whether the bar showed a run as last refreshed.
    bool barRunning_ = false;
    QPushButton* barButton_ = nullptr;
    QPushButton* barStop_ = nullptr;
    QWidget* barProgress_ = nullptr;
    // The button that held the focus when the run began, and where the focus waits meanwhile.
    QPointer<QWidget> focusBeforeRun_;
    QPointer<QWidget> focusDuringRun_;
};

}  // namespace mossbridge
