#pragma once

// The card of one Review group: the transactions with identical bank text and direction, settled by one decision.
//
// What the card keeps true:
//  1. It never changes the ledger in place: "Approve" and "Save" each copy the runtime's ledger, run one engine
//     operation and hand the copy to the runtime's save.
//  2. The typed state survives anything but the card's own successful save: a save elsewhere updates the card in
//     place (`setGroup`), a failed save keeps it, and so does a change of the group's suggestion (a model run
//     storing one). That change too is shown in place: the banner is made again where it was, the Ask button goes
//     once the model suggested, and a card the user never touched loads again from the new suggestion. The card is
//     never made anew for it, so the field in use stays the same field, with its focus, and keeps its place.
//  3. `onSave` runs only after a save that went through.
//  4. Amounts are shown in the group's own currency.
//  5. "Save" runs the engine's filing on a worker thread, over a copy of the ledger, and saves its result only
//     when the ledger is still the one it copied; otherwise it files the group again over the ledger as it is
//     now. Meanwhile the button is disabled and the window goes on; the filing is saved even when the card
//     goes away before it is done.
//  6. One press, one change: while a filing of the card ("Save" or "Approve") waits its turn or is written, both
//     buttons are disabled and the pressed one reads "Saving…"; a second press queues nothing. The focus such a
//     button held waits beside it inside the card, never passed down the Tab chain (which would scroll the page).
//  7. What is written is what the card showed when it was pressed (Runtime/FilingAsShown.h): the merchant the name
//     field was filled with is that record, renamed or merged meanwhile, until the user edits the name. From the
//     press until the outcome the editor (name, kind, category, treatment) and the switch are held, so nothing typed
//     or chosen meanwhile is shown without being saved. A field that had the focus leaves it beside the editor,
//     inside the card, where keys change nothing; a failed filing gives the editor back as it was, the focus in the
//     field that had it.
//  8. While another change of the group's records waits (`setHeld`: the screen's confirmation of the model's
//     filings), "Save" and "Approve" are held as in 6, without reading "Saving…", and given back after its outcome.
//  9. The records the card draws are drawn by their keys and follow the ledger while shown: the merchant the name
//     field was filled with shows the name it bears now, or that of the merchant it was merged into; the banner's
//     merchant and category, the words of its reason and the category menu show their names now; a category deleted is no longer offered,
//     and a choice of it reads "Choose…", as a card made now would. While a filing of the card waits, the banner and
//     the editor keep drawing what was pressed, and follow after the outcome.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include "Controls/SavingButton.h"
#include "Records/ZelleChoice.h"
#include "Review/ReviewAndRules.h"
#include "Runtime/FilingAsShown.h"

namespace mossbridge {

class LedgerRuntime;
struct LedgerEdit;
class MoneyText;

// What the user has entered on a card.
struct ReviewCardState {
    std::string merchantName;
    // The merchant record the name field was filled with (the suggestion's, the group's own): "Save" files that record,
    // renamed or merged meanwhile, until the user edits the name, which is then the user's own.
    std::optional<UUID> merchantID;
    TransactionKind kind = TransactionKind::expense;
    std::optional<UUID> categoryID;
    std::optional<ZelleChoice> zelleChoice;
    bool remember = true;
    bool loaded = false;
    // The user changed something since the card was loaded.
    bool edited = false;
};

class ReviewGroupCard : public QGroupBox {
    Q_OBJECT

public:
    // `state` carries over what a former card of the same group held; absent starts afresh and loads from the
    // group's suggestion.
    ReviewGroupCard(LedgerRuntime& runtime, ReviewGroup group, bool showsSuggestion, std::function<void()> onSave,
                    std::optional<ReviewCardState> state = std::nullopt, QWidget* parent = nullptr);

    const ReviewGroup& group() const { return group_; }
    // Shows the group as it is now: its members, dates and total, and its suggestion (see 2 above; while a filing
    // of the card waits, a new suggestion shows only after a failure: until the outcome the card stays as pressed).
    // `categoriesChanged` fills the category menu again, keeping the choice while its category exists.
    void setGroup(ReviewGroup group, bool categoriesChanged = false);
    // Draws the records it shows as the ledger holds them now (see 9 above), the category menu filled again when
    // `categoriesChanged`.
    void followLedger(bool categoriesChanged);
    const ReviewCardState& state() const { return state_; }
    bool isPaymentServiceGroup() const;
    bool canSave() const;
    // "3 transactions · Mar 5, 2026 – Apr 2, 2026 · Checking, Visa".
    static QString detailText(const ReviewGroup& group);

    // The action row's controls, for tests and keyboard users.
    QPushButton* saveButton() const { return save_; }
    QPushButton* approveButton() const { return approve_; }
    QPushButton* askButton() const { return ask_; }
    QPushButton* showButton() const { return show_; }
    QCheckBox* rememberBox() const { return remember_; }
    // The editor's fields (name, kind, category, treatment), held together while a filing of the card waits.
    QWidget* editor() const { return editor_; }
    QLineEdit* nameField() const { return name_; }
    QComboBox* categoryMenu() const { return category_; }
    QComboBox* treatmentMenu() const { return treatment_; }
    QPushButton* kindButton(TransactionKind kind) const;

    // Files the group as the editor says. True when the filing was queued (its outcome comes later, the card busy
    // meanwhile); false when nothing was queued (nothing to save, the card busy or held).
    bool saveFiling();
    // The same, with the engine's work and the write on the runtime's write thread ("Save" does this); `filed`
    // tells how it ended. A filing made while another write is in flight waits its turn and is then done over the
    // ledger that write left: no save is lost or refused.
    void saveFilingInBackground();
    bool isFiling() const { return filing_; }
    // Files the group as its suggestion says. True when the approval was queued (its outcome comes later, "Approve"
    // reading "Saving…" meanwhile); false when nothing was queued (the card busy or held).
    bool approveSuggestion();
    // A filing of the card ("Save" or "Approve") waits its turn or is being written.
    bool isBusy() const { return filing_ || approving_; }
    // Holds "Save" and "Approve" while a change made elsewhere writes the group's records (see 8 above).
    void setHeld(bool held);
    bool isHeld() const { return held_; }
    // The last press of "Save" or "Approve" came from the keyboard (a click, or a call from code, did not).
    bool pressedByKeyboard() const { return pressedByKeyboard_; }
    // The card's group was filed by its own "Save" or "Approve" (waiting, being written or saved): a card that goes
    // for that hands its focus on to the next card; one that goes for a change made elsewhere, to the page.
    bool filedByItsPress() const { return filedByPress_; }

signals:
    // A filing started by `saveFilingInBackground` ended; `saved` when the save went through.
    void filed(bool saved);
    // A filing of the card ("Save" or "Approve") was handed over (`busy`) or has its outcome.
    void busyChanged(bool busy);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The edit "Save" writes: the group filed as the editor says now.
    LedgerEdit filingEdit() const;
    // Files `ids` in `ledger` as `state` says, its merchant the record `shown` carries where it has one (the engine
    // call of "Save").
    static LedgerDelta file(Ledger& ledger, const std::vector<UUID>& ids, const ReviewCardState& state,
                            const ShownFiling& shown, bool paymentService, Date now);
    void load();
    // The merchant record the field shows when filled with `name` (from `suggestion`, when given).
    std::optional<UUID> merchantShowing(const std::string& name, const Suggestion* suggestion) const;
    void build();
    // The suggestion banner of the group's suggestion, and whether the card offers Ask, and that button.
    QWidget* makeBanner();
    bool wantsAskButton() const;
    QPushButton* makeAskButton(QWidget* row);
    // The group's suggestion changed: shown in place (see 2 above).
    void showSuggestion();
    void showGroup();
    // The name field's merchant under the name it bears now (see 9 above).
    void followMerchant();
    // The suggestion as the banner draws it now, its merchant the record the banner drew while the suggestion names
    // it (by its former name until the lists are made again).
    ShownFiling suggestionAsShown() const;
    // The banner's reason line: the words of the suggestion drawn, naming its merchant as it is named now.
    QString reasonAsShown() const;
    void buildStandardEditor(QWidget* row);
    void buildZelleEditor(QWidget* row);
    // The editor row both editors share: the name field (`placeholder`, between the two widths), what `middle`
    // adds, then the category menu, filled.
    void buildEditorRow(QWidget* editor, const QString& placeholder, int nameMinimum, int nameMaximum,
                        const std::function<void(QHBoxLayout& row)>& middle);
    void fillCategories();
    void setKind(TransactionKind kind);
    void refresh();
    void markEdited();

    LedgerRuntime& runtime_;
    ReviewGroup group_;
    // Whether the group's bank text names a payment service that asks what a payment was for: read once per text.
    bool paymentService_;
    bool showsSuggestion_;
    std::function<void()> onSave_;
    ReviewCardState state_;
    bool filling_ = false;

    QLabel* title_ = nullptr;
    QLabel* example_ = nullptr;
    QLabel* detail_ = nullptr;
    MoneyText* total_ = nullptr;
    QWidget* banner_ = nullptr;
    QLabel* headline_ = nullptr;
    QLabel* reason_ = nullptr;
    QLineEdit* name_ = nullptr;
    QButtonGroup* kinds_ = nullptr;
    QComboBox* category_ = nullptr;
    QComboBox* treatment_ = nullptr;
    QWidget* editor_ = nullptr;
    // Where the focus of a held editor field waits: around the editor, inside the card, taking no keys.
    QWidget* editorPlace_ = nullptr;
    QCheckBox* remember_ = nullptr;
    QLabel* rememberCaption_ = nullptr;
    SavingButton* approve_ = nullptr;
    QPushButton* show_ = nullptr;
    QPushButton* ask_ = nullptr;
    QWidget* actionRow_ = nullptr;
    SavingButton* save_ = nullptr;
    bool filing_ = false;
    bool approving_ = false;
    bool held_ = false;
    // A new suggestion came while a filing of the card waited: it shows once the card is free again.
    bool suggestionDue_ = false;
    // The records drawn changed while a filing of the card waited: they follow once the card is free again.
    bool recordsDue_ = false;
    bool categoriesDue_ = false;
    // The suggestion as the banner last drew it, which its "Approve" carries (Runtime/FilingAsShown.h).
    std::optional<ShownFiling> shownSuggestion_;
    // What `busyChanged` last told.
    bool toldBusy_ = false;
    bool pressedByKeyboard_ = false;
    bool filedByPress_ = false;
};

}  // namespace mossbridge
