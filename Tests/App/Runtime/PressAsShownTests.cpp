// A press makes what its control showed when it was pressed, whatever lands before its turn. Each case holds a write
// in flight (a note on another row, stopped on its own thread), queues behind it what replaces what the control
// shows (the model's run: its answer stored as a suggestion or, with auto-file on, its filing; an import undone; a
// category deleted), then presses the control over a real data file: a Review card's "Approve", the detail pane's
// "Approve" and "Looks Right", and the Review screen's "Looks Right" and "All Look Right" of the model's filings.
// Once the writes are let go, the rows are filed exactly as shown, as the user's own, and "Remember" teaches the
// merchant shown; or, where what was shown can no longer be made, the press is refused with a sentence that says so
// and nothing of it is filed.
//
// The second table presses every control that files, the list's "Set Spending Category", the detail editor's "Save"
// and the Review card's "Save" (also on a Zelle payment, and in the "Change…" editor of a model's filing) among them,
// with the records it showed changed before its turn (a category deleted, its rows sent to another or renamed; a
// merchant merged into another or renamed; a row taken out), or before the press, the control still showing what it
// drew (for the cards, on the Review screen that drew the save), or, for Review's, after a save that the page has not
// drawn yet (its lists are being made again): a record renamed is the same record, a merchant merged is the one it
// went into, and a record or row gone refuses the press with a sentence, nothing filed or taught. An editor's merchant
// field filled with a record's name is that record; a name the user typed there is the user's own.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QComboBox>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QThreadPool>

#include "AppTestSupport.h"
#include "ChangeControls.h"
#include "Intelligence/IntelligenceTasks.h"
#include "Intelligence/ScriptedModel.h"
#include "Ledger/Ledger.h"
#include "Matching/MerchantText.h"
#include "ModelTestLimits.h"
#include "Review/ReviewAndRules.h"
#include "Review/ReviewGroupCard.h"
#include "Review/ReviewView.h"
#include "Rules/RuleEditorSheet.h"
#include "ReviewHousehold.h"
#include "ReviewTestSupport.h"
#include "Runtime/LedgerRuntime.h"
#include "Transactions/SingleTransactionDetail.h"
#include "Transactions/TransactionActions.h"
#include "Values/PlatformWords.h"
#include "WriteGate.h"

using namespace mossbridge;
using mossbridge::testing::AppFixture;
using mossbridge::testing::Gate;
using mossbridge::testing::numberedUUID;
using mossbridge::testing::suggested;
using mossbridge::testing::waitingRow;
using Reply = ScriptedModel::Reply;

namespace {

// The household: the Review household (Dining 20, Books 21), Groceries 23, and
// - BOOK NOOK rows 110 and 111, one Review group, suggested "Nook Books · Books" by the matcher;
// - row 140, CORNER COFFEE 12, suggested "Corner Coffee · Groceries";
// - row 131, HARBOR NEWS 12, filed by the model as Harbor News (200) under Books, not yet checked.
// - row 150, LAKESIDE GRILL 9, suggested "Lakeside Grill · Dining", a merchant the ledger holds (204);
// - the merchants Harbor Books (201) and Lakeside Bistro (205), which others are merged into;
// - row 170, ZELLE TO LAKESIDE CATERING, a payment suggested "Lakeside Grill · Dining".
// Rows 111, 131 and 140 came in with one import (50), which an undo takes out again.
constexpr int kDining = 20, kBooks = 21, kGroceries = 23;
constexpr int kBookNook = 110, kBookNookToo = 111, kModelFiled = 131, kCornerCoffee = 140, kLakeside = 150;
constexpr int kHarborNews = 200, kHarborBooks = 201, kLakesideGrill = 204, kLakesideBistro = 205, kImport = 50;
constexpr int kLakesideZelle = 170;
// Filed by the second table's model run, which makes its merchant, Maple News.
constexpr int kMapleNews = 160;

Ledger household() {
    Ledger ledger = testing::reviewHousehold();
    ledger.categories.push_back(LedgerCategory{numberedUUID(kGroceries), "Groceries", CategoryGroup::expense, 2});
    ImportBatch batch;
    batch.id = numberedUUID(kImport);
    batch.fileName = "Chase1234.csv";
    batch.fileHash = std::string(64, 'a');
    batch.accountID = numberedUUID(10);
    batch.profileID = "chase";
    ledger.batches.push_back(batch);

    const Suggestion nookBooks = suggested("Nook Books", kBooks);
    ledger.transactions.put(waitingRow(kBookNook, 9, -2'500, "BOOK NOOK", nookBooks));
    LedgerTransaction again = waitingRow(kBookNookToo, 16, -1'800, "BOOK NOOK", nookBooks);
    again.batchID = batch.id;
    ledger.transactions.put(again);
    LedgerTransaction coffee =
        waitingRow(kCornerCoffee, 12, -650, "CORNER COFFEE 12", suggested("Corner Coffee", kGroceries));
    coffee.batchID = batch.id;
    ledger.transactions.put(coffee);

    Merchant news;
    news.id = numberedUUID(kHarborNews);
    news.name = "Harbor News";
    ledger.merchants.put(news);
    LedgerTransaction filed = testing::cardCharge(kModelFiled, 11, -450, "HARBOR NEWS 12");
    filed.batchID = batch.id;
    filed.kind = TransactionKind::expense;
    filed.categoryID = numberedUUID(kBooks);
    filed.merchantID = news.id;
    filed.method = MatchMethod::ai;
    filed.review = ReviewState::automatic;
    ledger.transactions.put(filed);

    for (const auto& [n, name] : {std::pair{kHarborBooks, "Harbor Books"}, std::pair{kLakesideGrill, "Lakeside Grill"},
                                  std::pair{kLakesideBistro, "Lakeside Bistro"}}) {
        Merchant merchant;
        merchant.id = numberedUUID(n);
        merchant.name = name;
        ledger.merchants.put(merchant);
    }
    ledger.transactions.put(waitingRow(kLakeside, 14, -3'200, "LAKESIDE GRILL 9", suggested("Lakeside Grill", kDining)));
    ledger.transactions.put(
        waitingRow(kLakesideZelle, 15, -4'000, "ZELLE TO LAKESIDE CATERING", suggested("Lakeside Grill", kDining)));
    return ledger;
}

// The control pressed.
enum class Press {
    cardApprove,      // "Approve" of the Review card of BOOK NOOK ("Nook Books · Books")
    detailApprove,    // the detail pane's "Approve" on row 140 ("Corner Coffee · Groceries")
    detailLooksRight, // the detail pane's "Looks Right" on row 131 (Harbor News, Books)
    reviewLooksRight, // the Review screen's "Looks Right" of the model's filing of HARBOR NEWS
    allLookRight,     // the Review screen's "All Look Right"
};

// What lands between the press and its turn, queued before the press.
enum class Lands {
    modelSuggests,  // the model's run, auto-file off: its answer for the pressed rows stored as their suggestion
    modelFiles,     // the same with auto-file on: the rows filed by the model as it answered
    ruleFiles,      // a rule for the pressed rows' bank text, applied to past transactions
    merchantRenamed,  // the merchant shown renamed
    importUndone,   // the import of rows 111, 131 and 140 undone
    booksDeleted,   // the category Books deleted
};

struct Case {
    Press press;
    Lands lands;
    bool remember = false;
    // What lands sets on the pressed rows: the model's answer or the rule's filing (merchant, category), or the
    // merchant's new name.
    std::string answerMerchant;
    std::string answerCategory;
    // Filed as shown: the rows, the merchant and category shown, the step's label. Else refused with `refusal`.
    std::vector<int> rows;
    std::string merchant;
    int category = 0;
    std::string label;
    QString refusal;
};

}  // namespace

Q_DECLARE_METATYPE(Case)

namespace {

Case filed(Press press, Lands lands, bool remember, std::string answerMerchant, std::string answerCategory,
           std::vector<int> rows, std::string merchant, int category, std::string label) {
    return Case{press,  lands,    remember, std::move(answerMerchant), std::move(answerCategory),
                std::move(rows), std::move(merchant), category, std::move(label), {}};
}
Case refused(Press press, Lands lands, std::vector<int> rows, QString refusal) {
    return Case{press, lands, false, {}, {}, std::move(rows), {}, 0, {}, std::move(refusal)};
}

std::optional<UUID> ledgerCategory(const Ledger& ledger, const std::string& name) {
    for (const LedgerCategory& category : ledger.categories) {
        if (category.name == name) return category.id;
    }
    return std::nullopt;
}

// The model's run as the controller makes it, over the window's runtime: its writes are queued where the controller
// queues them, and the run goes on without waiting for their turn.
class QueuingHost final : public IntelligenceHost {
public:
    explicit QueuingHost(LedgerRuntime& runtime) : runtime_(runtime) {}
    Ledger ledger() override { return runtime_.ledger(); }
    bool edit(const TaskWrite& write, std::function<LedgerDelta(Ledger&)> body) override {
        LedgerEdit change(QString::fromStdString(write.what), LedgerEdit::keyedByRecords(), std::move(body));
        change.quietWhenUnchanged = true;
        runtime_.edit(std::move(change));
        return true;
    }
    void setStatusMessage(const std::string&) override {}
    void setErrorMessage(const std::string& message) override { QFAIL(message.c_str()); }
    Date now() override { return runtime_.now(); }
    void setProgress(const std::string&, const std::string&) override {}

private:
    LedgerRuntime& runtime_;
};

}  // namespace

namespace {

// The second table's controls, each drawn over the ledger before anything lands.
enum class Control {
    listSpending,      // the list's "Set Spending Category › Dining" for BOOK NOOK's rows 110 and 111
    detailSave,        // the detail editor's "Save" on row 131, its merchant field as loaded (Harbor News), Dining chosen
    detailApprove,     // the detail's "Approve" on row 150 ("Lakeside Grill · Dining")
    cardApprove,       // the Review card's "Approve" of LAKESIDE GRILL
    cardSave,          // the Review card's "Save" of LAKESIDE GRILL, its merchant field as loaded (Lakeside Grill)
    zelleSave,         // the same of ZELLE TO LAKESIDE CATERING, "Bought something or paid someone back", Dining chosen
    changeSave,        // Review's "Change…" editor of HARBOR NEWS's filing, its field as loaded (Harbor News), Dining
    detailLooksRight,  // the detail's "Looks Right" on row 131 (Harbor News under Books)
    reviewLooksRight,  // Review's "Looks Right" of the model's filing of the pressed row
    allLookRight,      // Review's "All Look Right"
};

// What lands between the drawing and the press's turn.
enum class Meanwhile {
    diningDeleted,    // Dining deleted, its rows sent back to Review
    diningMoved,      // Dining deleted, its rows sent to Groceries
    diningRenamed,    // Dining renamed "Eating Out"
    harborMerged,     // Harbor News merged into Harbor Books
    harborRenamed,    // Harbor News renamed "Harbor Newsstand"
    lakesideMerged,   // Lakeside Grill merged into Lakeside Bistro
    lakesideRenamed,  // Lakeside Grill renamed "Lakeside Grill House"
    importUndone,     // the import of rows 111, 131 and 140 undone
    ruleFiles,        // a rule files HARBOR NEWS as Harbor Books under Dining
    modelRunUndone,   // the model's run that filed row 160 as Maple News under Books undone (its merchant with it)
};

// When it lands: queued behind a write in flight before the press (which waits its turn behind it), saved before the
// press while Review makes its lists again (the page still shows what it drew before the save), or saved and drawn
// before the press (what the user typed or chose stays on the control that shows it).
enum class When { beforeItsTurn, beforeTheScreenDrewAgain, beforeThePress };

struct RecordCase {
    Control control;
    Meanwhile meanwhile;
    When when = When::beforeItsTurn;
    bool remember = false;
    // Filed: the rows, the merchant they are filed under (empty: none), the category, the step's label, and whether
    // the merchant learned the bank text. Else refused with a sentence ending in `refusal`, nothing filed.
    std::vector<int> rows;
    std::string merchant;
    int category = 0;
    std::string label;
    bool teaches = false;
    QString refusal;
    // Typed into the control's merchant field before anything lands (empty: the field as loaded).
    QString typed;
};

}  // namespace

Q_DECLARE_METATYPE(RecordCase)

namespace {

RecordCase recordsFiled(Control control, Meanwhile meanwhile, When when, bool remember, std::vector<int> rows,
                        std::string merchant, int category, std::string label, bool teaches) {
    return RecordCase{control, meanwhile, when, remember, std::move(rows), std::move(merchant), category,
                      std::move(label), teaches, {}, {}};
}
RecordCase recordsRefused(Control control, Meanwhile meanwhile, When when, std::vector<int> rows, QString refusal) {
    return RecordCase{control, meanwhile, when, false, std::move(rows), {}, 0, {}, false, std::move(refusal), {}};
}

}  // namespace

class PressAsShownTests : public QObject {
    Q_OBJECT

private slots:
    void aPressMakesWhatItShowed_data();
    void aPressMakesWhatItShowed();
    void aPressFilesTheRecordsItShowed_data();
    void aPressFilesTheRecordsItShowed();
};

void PressAsShownTests::aPressMakesWhatItShowed_data() {
    QTest::addColumn<Case>("shown");
    const std::string approve = "Approve suggestion";
    const std::string keep = std::string("Keep ") + kModelName + " filing";
    using P = Press;
    using L = Lands;
    // The card shows "Nook Books · Books"; the model answers "Book Nook" for the group meanwhile.
    for (const bool remember : {false, true}) {
        const char* switched = remember ? "remembered" : "not remembered";
        QTest::addRow("a card's Approve, the model's suggestion stored before its turn, %s", switched)
            << filed(P::cardApprove, L::modelSuggests, remember, "Book Nook", "Books", {kBookNook, kBookNookToo},
                     "Nook Books", kBooks, approve);
        QTest::addRow("a card's Approve, the model's filing made before its turn, %s", switched)
            << filed(P::cardApprove, L::modelFiles, remember, "Book Nook", "Books", {kBookNook, kBookNookToo},
                     "Nook Books", kBooks, approve);
        // The pane shows "Corner Coffee · Groceries"; the model's "Blue Bottle · Dining" replaces it meanwhile.
        QTest::addRow("the detail's Approve, its suggestion replaced before its turn, %s", switched)
            << filed(P::detailApprove, L::modelSuggests, remember, "Blue Bottle", "Dining", {kCornerCoffee},
                     "Corner Coffee", kGroceries, approve);
        QTest::addRow("the detail's Approve, the row filed by the model before its turn, %s", switched)
            << filed(P::detailApprove, L::modelFiles, remember, "Blue Bottle", "Dining", {kCornerCoffee},
                     "Corner Coffee", kGroceries, approve);
    }
    // "Looks Right" keeps Harbor News under Books, which a rule files as Harbor Books under Dining meanwhile.
    QTest::newRow("the detail's Looks Right, the row filed by a rule before its turn")
        << filed(P::detailLooksRight, L::ruleFiles, true, "Harbor Books", "Dining", {kModelFiled}, "Harbor News",
                 kBooks, keep);
    QTest::newRow("Review's Looks Right, the row filed by a rule before its turn")
        << filed(P::reviewLooksRight, L::ruleFiles, true, "Harbor Books", "Dining", {kModelFiled}, "Harbor News",
                 kBooks, keep);
    QTest::newRow("Review's All Look Right, the row filed by a rule before its turn")
        << filed(P::allLookRight, L::ruleFiles, true, "Harbor Books", "Dining", {kModelFiled}, "Harbor News", kBooks,
                 keep);
    // The merchant shown is a record: renamed meanwhile, it is still the one kept, under its new name.
    QTest::newRow("the detail's Looks Right, the merchant shown renamed before its turn")
        << filed(P::detailLooksRight, L::merchantRenamed, true, "Harbor Newsstand", "", {kModelFiled},
                 "Harbor Newsstand", kBooks, keep);

    // What was shown can no longer be made: refused, with a sentence that says so.
    QTest::newRow("a card's Approve, one of its rows undone with its import before its turn")
        << refused(P::cardApprove, L::importUndone, {kBookNook},
                   "Mossbridge couldn't save the approval of the suggestion for Book Nook. 1 of its 2 transactions is "
                   "no longer in the ledger, so none of them was filed. File the others again from Review.");
    QTest::newRow("the detail's Approve, its row undone with its import before its turn")
        << refused(P::detailApprove, L::importUndone, {},
                   "Mossbridge couldn't save the approval. Its transaction is no longer in the ledger, so nothing was "
                   "filed.");
    QTest::newRow("the detail's Looks Right, its row undone with its import before its turn")
        << refused(P::detailLooksRight, L::importUndone, {},
                   "Mossbridge couldn't save the filing. Its transaction is no longer in the ledger, so nothing was "
                   "filed.");
    QTest::newRow("a card's Approve, the category it showed deleted before its turn")
        << refused(P::cardApprove, L::booksDeleted, {kBookNook, kBookNookToo},
                   "Mossbridge couldn't save the approval of the suggestion for Book Nook. The category it showed, "
                   "Books, was deleted, so nothing was filed. Choose another category and file it again.");
}

void PressAsShownTests::aPressMakesWhatItShowed() {
    QFETCH(Case, shown);
    AppFixture fixture;
    auto runtime = fixture.runtimeWith(household());
    const bool looksRight = shown.press == Press::detailLooksRight || shown.press == Press::reviewLooksRight ||
                            shown.press == Press::allLookRight;
    const UUID pressedRow = numberedUUID(shown.press == Press::cardApprove ? kBookNook
                                         : shown.press == Press::detailApprove ? kCornerCoffee
                                                                                : kModelFiled);

    // The controls, made over the ledger as it is before anything is queued: what they show is what is pressed.
    std::unique_ptr<ReviewGroupCard> card;
    std::unique_ptr<SingleTransactionDetail> detail;
    std::unique_ptr<ReviewView> review;
    QPushButton* button = nullptr;
    const auto groupOf = [&](const std::vector<ReviewGroup>& groups) -> std::optional<ReviewGroup> {
        for (const ReviewGroup& group : groups) {
            for (const UUID& id : group.transactionIDs) {
                if (id == pressedRow) return group;
            }
        }
        return std::nullopt;
    };
    switch (shown.press) {
        case Press::cardApprove: {
            const std::optional<ReviewGroup> group = groupOf(ReviewQueue::groups(runtime->ledger()));
            QVERIFY(group && group->suggestion && group->transactionIDs.size() == 2);
            card = std::make_unique<ReviewGroupCard>(*runtime, *group, true, std::function<void()>());
            card->show();
            card->rememberBox()->setChecked(shown.remember);
            button = card->approveButton();
            break;
        }
        case Press::detailApprove:
        case Press::detailLooksRight:
            detail = std::make_unique<SingleTransactionDetail>(*runtime, *runtime->ledger().transaction(pressedRow),
                                                               nullptr, SingleTransactionDetail::SourceLine());
            detail->show();
            if (shown.press == Press::detailApprove) {
                detail->rememberSwitch()->setChecked(shown.remember);
                button = detail->approveButton();
            } else {
                button = detail->findChild<QPushButton*>("looksRight");
            }
            break;
        case Press::reviewLooksRight:
        case Press::allLookRight:
            review = std::make_unique<ReviewView>(*runtime);
            review->resize(1000, 680);
            review->show();
            QVERIFY(mossbridge::testing::waitUntilUpToDate(*review));
            if (shown.press == Press::allLookRight) {
                button = review->findChild<QPushButton*>("allLookRight");
            } else {
                for (auto* keep : review->findChildren<QPushButton*>("looksRight")) {
                    const std::optional<ReviewGroup> group = groupOf(ReviewQueue::aiFiledGroups(runtime->ledger()));
                    if (group && keep->property("groupID").toString() == QString::fromStdString(group->id))
                        button = keep;
                }
            }
            break;
    }
    QVERIFY(button && button->isVisible() && button->isEnabled());

    // A write in flight, and what lands before the press's turn queued behind it.
    Gate gate;
    LedgerEdit held("the note", LedgerEdit::keyedByRecords(), [&gate, now = fixture.now()](Ledger& ledger) {
        gate.pass();
        return mossbridge::testing::addNote(ledger, "Checked with the receipt", now);
    });
    held.away = true;
    runtime->edit(std::move(held));
    QVERIFY(runtime->isSaving());
    const int revision = runtime->revision();
    auto model = std::make_shared<ScriptedModel>();
    switch (shown.lands) {
        case Lands::modelSuggests:
        case Lands::modelFiles: {
            model->setFallback([&shown](const ModelRequest&) {
                return Reply::structured({{"merchant", shown.answerMerchant},
                                          {"category", shown.answerCategory},
                                          {"kind", "expense"},
                                          {"reason", "Seen before."}});
            });
            const Ledger& before = runtime->ledger();
            const std::optional<ReviewGroup> group =
                groupOf(looksRight ? ReviewQueue::aiFiledGroups(before) : ReviewQueue::groups(before));
            QVERIFY(group);
            QueuingHost host(*runtime);
            const ModelGateway gateway(model, mossbridge::testing::sameModelLimits(std::chrono::seconds(10)));
            IntelligenceTasks::lookAt({*group}, shown.lands == Lands::modelFiles, host, gateway, CancellationToken());
            QCOMPARE(model->requests().size(), std::size_t{1});
            break;
        }
        case Lands::ruleFiles: {
            Rule rule;
            rule.id = UUID::random();
            rule.name = "Harbor";
            rule.pattern = "HARBOR NEWS";
            rule.merchantName = shown.answerMerchant;
            rule.kind = TransactionKind::expense;
            rule.categoryID = ledgerCategory(runtime->ledger(), shown.answerCategory);
            rule.createdAt = fixture.now();
            runtime->edit("the new rule", LedgerEdit::keyedByRecords(),
                          [rule](Ledger& ledger) { return ledger.addRule(rule, true, true); });
            break;
        }
        case Lands::merchantRenamed:
            runtime->edit("the merchant's name", LedgerEdit::keyedByRecords(), [&shown](Ledger& ledger) {
                return ledger.renameMerchant(numberedUUID(kHarborNews), shown.answerMerchant);
            });
            break;
        case Lands::importUndone:
            runtime->edit("the undo of the import", LedgerEdit::keyedByRecords(),
                          [](Ledger& ledger) { return ledger.undoImport(numberedUUID(kImport)); });
            break;
        case Lands::booksDeleted:
            runtime->edit("the deletion of Books", LedgerEdit::keyedByRecords(),
                          [](Ledger& ledger) { return ledger.deleteCategory(numberedUUID(kBooks), std::nullopt); });
            break;
    }
    QVERIFY(runtime->isSaving());

    QStringList told;
    connect(runtime.get(), &LedgerRuntime::writeFailed, this, [&told](const QString& sentence) { told << sentence; });
    QTest::mouseClick(button, Qt::LeftButton);
    gate.open = true;
    QVERIFY(mossbridge::testing::waitForSaves(*runtime));
    const Ledger& ledger = runtime->ledger();
    // The note and what landed were saved first, each in its turn, and wrote; then the press had its turn.
    QCOMPARE(runtime->revision(), revision + (shown.refusal.isEmpty() ? 3 : 2));

    const Merchant* shownMerchant = shown.merchant.empty() ? nullptr : ledger.merchantNamed(shown.merchant);
    if (!shown.refusal.isEmpty()) {
        QCOMPARE(told, QStringList{shown.refusal});
        QCOMPARE(runtime->errorMessage(), shown.refusal);
        // The press was not saved: quitting asks about it.
        QCOMPARE(runtime->unsavedChangeCount(), 1);
        // Nothing of the press was filed: the rows still there wait as they did.
        for (int n : shown.rows) {
            const LedgerTransaction* row = ledger.transaction(numberedUUID(n));
            QVERIFY(row);
            QVERIFY2(row->method != MatchMethod::manual, qPrintable(QString::number(n)));
        }
        QVERIFY(!ledger.merchantNamed("Nook Books"));
        QVERIFY(!ledger.merchantNamed("Corner Coffee"));
        return;
    }
    QVERIFY2(told.isEmpty(), qPrintable(told.join('\n')));
    QVERIFY2(runtime->errorMessage().isEmpty(), qPrintable(runtime->errorMessage()));
    // How a row is filed, as the screens show it: "Merchant · Category".
    const auto filing = [&ledger](const LedgerTransaction& row) {
        const Merchant* merchant = ledger.merchant(row.merchantID);
        const LedgerCategory* category = ledger.category(row.categoryID);
        return QString::fromStdString((merchant ? merchant->name : std::string("no merchant")) + " \u00B7 " +
                                      (category ? category->name : std::string("no category")));
    };
    const QString wanted =
        QString::fromStdString(shown.merchant + " \u00B7 " + ledger.category(numberedUUID(shown.category))->name);
    for (int n : shown.rows) {
        const LedgerTransaction* row = ledger.transaction(numberedUUID(n));
        QVERIFY(row);
        const QString which = QString("row %1: ").arg(n);
        const bool asShown = shownMerchant && row->merchantID == shownMerchant->id &&
                             row->categoryID == numberedUUID(shown.category);
        QVERIFY2(asShown, qPrintable(which + "filed as " + filing(*row) + ", shown as " + wanted));
        QCOMPARE(row->kind, TransactionKind::expense);
        QCOMPARE(row->method, MatchMethod::manual);
        QCOMPARE(row->review, ReviewState::confirmed);
        QVERIFY(!row->suggestion);
    }
    QCOMPARE(ledger.undoLabel().value_or(""), shown.label);
    // "Remember" teaches the merchant shown the bank text, and no other merchant holds it.
    const std::string bankKey = MerchantText(ledger.transaction(pressedRow)->rawDescription).key;
    const auto holds = [&bankKey](const Merchant& merchant) {
        return std::find(merchant.keys.begin(), merchant.keys.end(), bankKey) != merchant.keys.end();
    };
    QCOMPARE(holds(*shownMerchant), shown.remember);
    for (const Merchant& merchant : ledger.merchants) {
        if (merchant.id != shownMerchant->id)
            QVERIFY2(!holds(merchant), qPrintable(QString::fromStdString(merchant.name) + " learned the bank text"));
    }
}

void PressAsShownTests::aPressFilesTheRecordsItShowed_data() {
    QTest::addColumn<RecordCase>("shown");
    const std::string keep = std::string("Keep ") + kModelName + " filing";
    const std::string approve = "Approve suggestion";
    using C = Control;
    using M = Meanwhile;
    const When turn = When::beforeItsTurn;
    const When redrawn = When::beforeTheScreenDrewAgain;
    const QString categoryGone = QStringLiteral(
        "The category it showed, Dining, was deleted, so nothing was filed. Choose another category and file it again.");

    // The list's category item carries the category it shows: deleted before its turn, nothing is filed.
    QTest::newRow("the list's Dining, Dining deleted before its turn")
        << recordsRefused(C::listSpending, M::diningDeleted, turn, {kBookNook, kBookNookToo},
                          "Mossbridge couldn't save the category. " + categoryGone);
    QTest::newRow("the list's Dining, Dining's rows sent to Groceries before its turn")
        << recordsRefused(C::listSpending, M::diningMoved, turn, {kBookNook, kBookNookToo},
                          "Mossbridge couldn't save the category. " + categoryGone);
    QTest::newRow("the list's Dining, Dining renamed before its turn")
        << recordsFiled(C::listSpending, M::diningRenamed, turn, false, {kBookNook, kBookNookToo}, "", kDining,
                        "Set category", false);
    QTest::newRow("the list's Dining, one of its rows undone with its import before its turn")
        << recordsRefused(C::listSpending, M::importUndone, turn, {kBookNook},
                          "Mossbridge couldn't save the category. 1 of its 2 transactions is no longer in the ledger, "
                          "so none of them was filed. Choose the others again and file them.");

    // The detail editor's Save: the category chosen, and the merchant record the field was loaded with.
    QTest::newRow("the detail's Save, Dining deleted before its turn")
        << recordsRefused(C::detailSave, M::diningDeleted, turn, {kModelFiled},
                          "Mossbridge couldn't save the filing. " + categoryGone);
    QTest::newRow("the detail's Save, Dining's rows sent to Groceries before its turn")
        << recordsRefused(C::detailSave, M::diningMoved, turn, {kModelFiled},
                          "Mossbridge couldn't save the filing. " + categoryGone);
    QTest::newRow("the detail's Save, its merchant merged before its turn")
        << recordsFiled(C::detailSave, M::harborMerged, turn, false, {kModelFiled}, "Harbor Books", kDining,
                        "Edit Harbor Books", false);
    QTest::newRow("the detail's Save, its merchant renamed before its turn")
        << recordsFiled(C::detailSave, M::harborRenamed, turn, false, {kModelFiled}, "Harbor Newsstand", kDining,
                        "Edit Harbor Newsstand", false);
    QTest::newRow("the detail's Save, its merchant merged before the press")
        << recordsFiled(C::detailSave, M::harborMerged, When::beforeThePress, true, {kModelFiled}, "Harbor Books",
                        kDining, "Edit Harbor Books", true);
    QTest::newRow("the detail's Save, its merchant renamed before the press")
        << recordsFiled(C::detailSave, M::harborRenamed, When::beforeThePress, true, {kModelFiled}, "Harbor Newsstand",
                        kDining, "Edit Harbor Newsstand", true);

    // A Review card's Save, and the Save of the "Change…" editor of a model's filing: the merchant record the field
    // was filled with (a suggestion's, the model's filing's), merged or renamed before its turn or before the press.
    struct MerchantChange {
        Control control;
        Meanwhile meanwhile;
        int row;
        const char* merchant;
    };
    const MerchantChange saves[] = {{C::cardSave, M::lakesideMerged, kLakeside, "Lakeside Bistro"},
                                    {C::cardSave, M::lakesideRenamed, kLakeside, "Lakeside Grill House"},
                                    {C::zelleSave, M::lakesideMerged, kLakesideZelle, "Lakeside Bistro"},
                                    {C::zelleSave, M::lakesideRenamed, kLakesideZelle, "Lakeside Grill House"},
                                    {C::changeSave, M::harborMerged, kModelFiled, "Harbor Books"},
                                    {C::changeSave, M::harborRenamed, kModelFiled, "Harbor Newsstand"}};
    for (const MerchantChange& save : saves) {
        const char* control = save.control == C::cardSave    ? "a card's Save"
                              : save.control == C::zelleSave ? "a Zelle card's Save"
                                                             : "the Change editor's Save";
        const bool merged = save.meanwhile == M::lakesideMerged || save.meanwhile == M::harborMerged;
        for (const When when : {turn, When::beforeThePress}) {
            for (const bool remember : {false, true}) {
                QTest::addRow("%s, its merchant %s before %s, %s", control, merged ? "merged" : "renamed",
                              when == turn ? "its turn" : "the press", remember ? "remembered" : "not remembered")
                    << recordsFiled(save.control, save.meanwhile, when, remember, {save.row}, save.merchant, kDining,
                                    std::string("Review ") + save.merchant, remember);
            }
        }
    }
    // A name typed is the user's own: the merchant of that name, made, whatever became of the one it replaced.
    for (const Control control : {C::cardSave, C::changeSave}) {
        const bool card = control == C::cardSave;
        RecordCase typed = recordsFiled(control, card ? M::lakesideMerged : M::harborRenamed, turn, true,
                                        {card ? kLakeside : kModelFiled}, "Corner Stand", kDining, "Review Corner Stand",
                                        true);
        typed.typed = QStringLiteral("Corner Stand");
        QTest::addRow("%s, a name typed over its merchant's, that merchant %s before its turn",
                      card ? "a card's Save" : "the Change editor's Save", card ? "merged" : "renamed")
            << typed;
    }

    // Approve of a suggestion naming a merchant the ledger holds: that merchant, merged or renamed meanwhile.
    for (const bool remember : {false, true}) {
        const char* switched = remember ? "remembered" : "not remembered";
        QTest::addRow("the detail's Approve, its merchant merged before its turn, %s", switched)
            << recordsFiled(C::detailApprove, M::lakesideMerged, turn, remember, {kLakeside}, "Lakeside Bistro",
                            kDining, approve, remember);
        QTest::addRow("a card's Approve, its merchant merged before its turn, %s", switched)
            << recordsFiled(C::cardApprove, M::lakesideMerged, turn, remember, {kLakeside}, "Lakeside Bistro", kDining,
                            approve, remember);
    }
    QTest::newRow("the detail's Approve, its merchant renamed before its turn")
        << recordsFiled(C::detailApprove, M::lakesideRenamed, turn, true, {kLakeside}, "Lakeside Grill House",
                        kDining, approve, true);

    // Looks Right keeps the model's filing with the merchant it showed, merged meanwhile.
    QTest::newRow("the detail's Looks Right, its merchant merged before its turn")
        << recordsFiled(C::detailLooksRight, M::harborMerged, turn, true, {kModelFiled}, "Harbor Books", kBooks, keep,
                        true);
    QTest::newRow("Review's Looks Right, its merchant merged before its turn")
        << recordsFiled(C::reviewLooksRight, M::harborMerged, turn, true, {kModelFiled}, "Harbor Books", kBooks, keep,
                        true);
    QTest::newRow("Review's All Look Right, its merchant merged before its turn")
        << recordsFiled(C::allLookRight, M::harborMerged, turn, true, {kModelFiled}, "Harbor Books", kBooks, keep,
                        true);

    // Review pressed after a save it has not drawn yet: what its row shows is what is kept, or refused.
    QTest::newRow("Review's Looks Right while its lists are made again after a rule filed the row")
        << recordsFiled(C::reviewLooksRight, M::ruleFiles, redrawn, true, {kModelFiled}, "Harbor News", kBooks, keep,
                        true);
    QTest::newRow("Review's All Look Right while its lists are made again after a rule filed the row")
        << recordsFiled(C::allLookRight, M::ruleFiles, redrawn, true, {kModelFiled}, "Harbor News", kBooks, keep, true);
    QTest::newRow("Review's Looks Right while its lists are made again after its merchant was merged")
        << recordsFiled(C::reviewLooksRight, M::harborMerged, redrawn, true, {kModelFiled}, "Harbor Books", kBooks,
                        keep, true);
    const QString merchantGone = QStringLiteral(
        "The merchant it showed, Maple News, is no longer in the ledger, so nothing was filed. Choose a merchant and "
        "file it again.");
    QTest::newRow("Review's Looks Right while its lists are made again after the model's run was undone")
        << recordsRefused(C::reviewLooksRight, M::modelRunUndone, redrawn, {kMapleNews}, merchantGone);
    QTest::newRow("Review's All Look Right while its lists are made again after the model's run was undone")
        << recordsRefused(C::allLookRight, M::modelRunUndone, redrawn, {kMapleNews, kModelFiled}, merchantGone);
}

void PressAsShownTests::aPressFilesTheRecordsItShowed() {
    QFETCH(RecordCase, shown);
    AppFixture fixture;
    auto runtime = fixture.runtimeWith(household());
    const UUID pressedRow = numberedUUID(
        shown.control == Control::listSpending ? kBookNook
        : shown.control == Control::detailApprove || shown.control == Control::cardApprove ||
                shown.control == Control::cardSave
            ? kLakeside
        : shown.control == Control::zelleSave          ? kLakesideZelle
        : shown.meanwhile == Meanwhile::modelRunUndone ? kMapleNews
                                                       : kModelFiled);

    if (shown.meanwhile == Meanwhile::modelRunUndone) {
        // MAPLE NEWS 4 comes in waiting, and the model's run files it, making its merchant.
        runtime->edit(mossbridge::testing::rowsImported({testing::cardCharge(kMapleNews, 15, -700, "MAPLE NEWS 4")}));
        QVERIFY(mossbridge::testing::waitForSaves(*runtime));
        Ledger::AIFilingRequest request{{numberedUUID(kMapleNews)},
                                        MerchantText("MAPLE NEWS 4").key,
                                        "Maple News",
                                        TransactionKind::expense,
                                        numberedUUID(kBooks),
                                        "Seen before."};
        runtime->edit("the model's filings", LedgerEdit::keyedByRecords(),
                      [request, now = fixture.now()](Ledger& ledger) { return ledger.fileByAI({request}, now); });
        QVERIFY(mossbridge::testing::waitForSaves(*runtime));
        const LedgerTransaction* filed = runtime->ledger().transaction(pressedRow);
        QVERIFY(filed && filed->method == MatchMethod::ai && runtime->ledger().merchantNamed("Maple News"));
    }

    // The control, drawn over the ledger as it is before anything lands.
    std::unique_ptr<ReviewGroupCard> card;
    std::unique_ptr<SingleTransactionDetail> detail;
    std::unique_ptr<ReviewView> review;
    // A card of the Review screen pressed.
    QPointer<ReviewGroupCard> openCard;
    QMenu menu;
    QAction* item = nullptr;
    QPushButton* button = nullptr;
    const auto groupOf = [&](const std::vector<ReviewGroup>& groups) -> std::optional<ReviewGroup> {
        for (const ReviewGroup& group : groups) {
            if (std::find(group.transactionIDs.begin(), group.transactionIDs.end(), pressedRow) !=
                group.transactionIDs.end())
                return group;
        }
        return std::nullopt;
    };
    switch (shown.control) {
        case Control::listSpending: {
            TransactionActions::fill(menu, *runtime, {numberedUUID(kBookNook), numberedUUID(kBookNookToo)});
            for (QAction* action : menu.actions()) {
                if (!action->menu() || action->text() != "Set Spending Category") continue;
                for (QAction* inner : action->menu()->actions()) {
                    if (inner->text() == "Dining") item = inner;
                }
            }
            QVERIFY(item);
            break;
        }
        case Control::cardApprove: {
            const std::optional<ReviewGroup> group = groupOf(ReviewQueue::groups(runtime->ledger()));
            QVERIFY(group && group->suggestion);
            card = std::make_unique<ReviewGroupCard>(*runtime, *group, true, std::function<void()>());
            card->show();
            card->rememberBox()->setChecked(shown.remember);
            button = card->approveButton();
            break;
        }
        case Control::cardSave:
        case Control::zelleSave:
        case Control::changeSave: {
            // The cards as the Review screen makes them, kept while their groups are listed.
            review = std::make_unique<ReviewView>(*runtime);
            review->resize(1000, 680);
            review->show();
            QVERIFY(mossbridge::testing::waitUntilUpToDate(*review));
            ReviewGroupCard* shownCard = nullptr;
            if (shown.control == Control::changeSave) {
                const std::optional<ReviewGroup> group = groupOf(ReviewQueue::aiFiledGroups(runtime->ledger()));
                QVERIFY(group);
                for (auto* change : review->findChildren<QPushButton*>("changeFiling")) {
                    if (change->property("groupID").toString() == QString::fromStdString(group->id)) change->click();
                }
                shownCard = review->openModelFilingCard();
            } else {
                QTRY_VERIFY(groupOf(review->groups()) && review->cards().size() == qsizetype(review->groups().size()));
                for (ReviewGroupCard* each : review->cards()) {
                    if (groupOf({each->group()})) shownCard = each;
                }
            }
            QVERIFY(shownCard);
            QTRY_VERIFY(shownCard->saveButton()->isVisible());
            openCard = shownCard;
            const QString loaded = shown.control == Control::changeSave ? "Harbor News" : "Lakeside Grill";
            QCOMPARE(shownCard->nameField()->text(), loaded);
            if (!shown.typed.isEmpty()) {
                shownCard->nameField()->setText(shown.typed);
                emit shownCard->nameField()->textEdited(shown.typed);
            }
            const auto choose = [](QComboBox* picker, const QVariant& data) {
                const int index = picker->findData(data);
                QVERIFY(index >= 0);
                picker->setCurrentIndex(index);
                emit picker->activated(index);
            };
            if (shown.control == Control::zelleSave)
                choose(shownCard->treatmentMenu(), static_cast<int>(ZelleChoice::spending));
            if (shown.control != Control::cardSave)
                choose(shownCard->categoryMenu(), QString::fromStdString(numberedUUID(kDining).text()));
            shownCard->rememberBox()->setChecked(shown.remember);
            button = shownCard->saveButton();
            break;
        }
        case Control::detailSave:
        case Control::detailApprove:
        case Control::detailLooksRight:
            detail = std::make_unique<SingleTransactionDetail>(*runtime, *runtime->ledger().transaction(pressedRow),
                                                               nullptr, SingleTransactionDetail::SourceLine());
            detail->show();
            detail->rememberSwitch()->setChecked(shown.remember);
            if (shown.control == Control::detailSave) {
                QCOMPARE(detail->merchantField()->text(), QStringLiteral("Harbor News"));
                detail->setCategoryID(numberedUUID(kDining));
                button = detail->findChild<QPushButton*>("saveFiling");
            } else if (shown.control == Control::detailApprove) {
                button = detail->approveButton();
            } else {
                button = detail->findChild<QPushButton*>("looksRight");
            }
            break;
        case Control::reviewLooksRight:
        case Control::allLookRight:
            review = std::make_unique<ReviewView>(*runtime);
            review->resize(1000, 680);
            review->show();
            QVERIFY(mossbridge::testing::waitUntilUpToDate(*review));
            if (shown.control == Control::allLookRight) {
                button = review->findChild<QPushButton*>("allLookRight");
            } else {
                const std::optional<ReviewGroup> group = groupOf(ReviewQueue::aiFiledGroups(runtime->ledger()));
                QVERIFY(group);
                for (auto* keep : review->findChildren<QPushButton*>("looksRight")) {
                    if (keep->property("groupID").toString() == QString::fromStdString(group->id)) button = keep;
                }
            }
            break;
    }
    QVERIFY(item || (button && button->isVisible() && button->isEnabled()));

    // What lands: queued behind a write in flight, saved while Review's lists wait for a worker held busy, or saved
    // and drawn.
    Gate gate;
    if (shown.when == When::beforeItsTurn) {
        LedgerEdit held("the note", LedgerEdit::keyedByRecords(), [&gate, now = fixture.now()](Ledger& ledger) {
            gate.pass();
            return mossbridge::testing::addNote(ledger, "Checked with the receipt", now);
        });
        held.away = true;
        runtime->edit(std::move(held));
    } else if (shown.when == When::beforeTheScreenDrewAgain) {
        QVERIFY(review);
        ReviewView::listsPool()->start([&gate] { gate.pass(); });
    }
    const auto lands = [&runtime](const QString& what, std::function<LedgerDelta(Ledger&)> body) {
        runtime->edit(what, LedgerEdit::keyedByRecords(), std::move(body));
    };
    switch (shown.meanwhile) {
        case Meanwhile::diningDeleted:
        case Meanwhile::diningMoved: {
            const std::optional<UUID> into = shown.meanwhile == Meanwhile::diningMoved
                                                 ? std::optional<UUID>(numberedUUID(kGroceries))
                                                 : std::nullopt;
            lands("the deletion of Dining",
                  [into](Ledger& ledger) { return ledger.deleteCategory(numberedUUID(kDining), into); });
            break;
        }
        case Meanwhile::diningRenamed:
            lands("the category's name", [](Ledger& ledger) {
                LedgerCategory renamed = *ledger.category(numberedUUID(kDining));
                renamed.name = "Eating Out";
                return ledger.upsertCategory(renamed);
            });
            break;
        case Meanwhile::harborMerged:
        case Meanwhile::lakesideMerged: {
            const bool harbor = shown.meanwhile == Meanwhile::harborMerged;
            const UUID from = numberedUUID(harbor ? kHarborNews : kLakesideGrill);
            const UUID into = numberedUUID(harbor ? kHarborBooks : kLakesideBistro);
            lands("the merge", [from, into](Ledger& ledger) { return ledger.mergeMerchants(from, into); });
            break;
        }
        case Meanwhile::harborRenamed:
        case Meanwhile::lakesideRenamed: {
            const bool harbor = shown.meanwhile == Meanwhile::harborRenamed;
            const UUID id = numberedUUID(harbor ? kHarborNews : kLakesideGrill);
            const std::string name = harbor ? "Harbor Newsstand" : "Lakeside Grill House";
            lands("the merchant's name", [id, name](Ledger& ledger) { return ledger.renameMerchant(id, name); });
            break;
        }
        case Meanwhile::importUndone:
            lands("the undo of the import", [](Ledger& ledger) { return ledger.undoImport(numberedUUID(kImport)); });
            break;
        case Meanwhile::ruleFiles: {
            Rule rule;
            rule.id = UUID::random();
            rule.name = "Harbor";
            rule.pattern = "HARBOR NEWS";
            rule.merchantName = "Harbor Books";
            rule.kind = TransactionKind::expense;
            rule.categoryID = numberedUUID(kDining);
            rule.createdAt = fixture.now();
            lands("the new rule", [rule](Ledger& ledger) { return ledger.addRule(rule, true, true); });
            break;
        }
        case Meanwhile::modelRunUndone:
            runtime->undoLastChange();
            break;
    }
    if (shown.when == When::beforeTheScreenDrewAgain) {
        QVERIFY(mossbridge::testing::waitForSaves(*runtime));
        // Saved, and the page has not drawn it: its lists wait for the worker.
        QVERIFY(!review->isUpToDate());
    } else if (shown.when == When::beforeThePress) {
        QVERIFY(mossbridge::testing::waitForSaves(*runtime));
        if (review) QVERIFY(mossbridge::testing::waitUntilUpToDate(*review));
        // The page drew the save, and the card is still the one that shows what was chosen.
        if (button == nullptr || (review && !openCard)) QFAIL("the control went with the save");
        if (openCard) button = openCard->saveButton();
        QVERIFY(button->isEnabled());
    } else {
        QVERIFY(runtime->isSaving());
    }

    QStringList told;
    connect(runtime.get(), &LedgerRuntime::writeFailed, this, [&told](const QString& sentence) { told << sentence; });
    if (item) {
        item->trigger();
    } else {
        QTest::mouseClick(button, Qt::LeftButton);
    }
    gate.open = true;
    QVERIFY(mossbridge::testing::waitForSaves(*runtime));
    if (review) QVERIFY(mossbridge::testing::waitUntilUpToDate(*review));
    const Ledger& ledger = runtime->ledger();

    if (!shown.refusal.isEmpty()) {
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.front().startsWith("Mossbridge couldn't save ") && told.front().endsWith(shown.refusal),
                 qPrintable(told.front()));
        QVERIFY(runtime->errorMessage().contains(shown.refusal));
        // Nothing of the press was filed or taught.
        for (int n : shown.rows) {
            const LedgerTransaction* row = ledger.transaction(numberedUUID(n));
            if (!row) continue;
            QVERIFY2(row->method != MatchMethod::manual, qPrintable(QString::number(n)));
        }
        if (shown.meanwhile == Meanwhile::modelRunUndone) {
            QVERIFY(!ledger.merchantNamed("Maple News"));
            const LedgerTransaction* row = ledger.transaction(numberedUUID(kMapleNews));
            QVERIFY(row && row->needsReview());
        }
        return;
    }
    QVERIFY2(told.isEmpty(), qPrintable(told.join('\n')));
    QVERIFY2(runtime->errorMessage().isEmpty(), qPrintable(runtime->errorMessage()));
    const Merchant* merchant = shown.merchant.empty() ? nullptr : ledger.merchantNamed(shown.merchant);
    QVERIFY2(shown.merchant.empty() || merchant, shown.merchant.c_str());
    const auto filing = [&ledger](const LedgerTransaction& row) {
        const Merchant* m = ledger.merchant(row.merchantID);
        const LedgerCategory* c = ledger.category(row.categoryID);
        return QString::fromStdString((m ? m->name : std::string("no merchant")) + " \u00B7 " +
                                      (c ? c->name : std::string("no category")));
    };
    for (int n : shown.rows) {
        const LedgerTransaction* row = ledger.transaction(numberedUUID(n));
        QVERIFY(row);
        const bool asShown = (merchant ? row->merchantID == merchant->id : !row->merchantID) &&
                             row->categoryID == numberedUUID(shown.category);
        QVERIFY2(asShown, qPrintable(QString("row %1: filed as %2").arg(n).arg(filing(*row))));
        QCOMPARE(row->kind, TransactionKind::expense);
        QCOMPARE(row->method, MatchMethod::manual);
        QCOMPARE(row->review, ReviewState::confirmed);
    }
    QCOMPARE(ledger.undoLabel().value_or(""), shown.label);
    // No merchant of the name it had when shown was made again for a merchant renamed or merged meanwhile.
    if (shown.meanwhile == Meanwhile::harborMerged || shown.meanwhile == Meanwhile::harborRenamed)
        QVERIFY(!ledger.merchantNamed("Harbor News"));
    if (shown.meanwhile == Meanwhile::lakesideMerged || shown.meanwhile == Meanwhile::lakesideRenamed)
        QVERIFY(!ledger.merchantNamed("Lakeside Grill"));
    // The merchant filed alone learned the bank text, when it was taught.
    const std::string bankKey = MerchantText(ledger.transaction(pressedRow)->rawDescription).key;
    for (const Merchant& each : ledger.merchants) {
        const bool holds = std::find(each.keys.begin(), each.keys.end(), bankKey) != each.keys.end();
        const bool wanted = shown.teaches && merchant && each.id == merchant->id;
        QVERIFY2(holds == wanted, qPrintable(QString::fromStdString(each.name) +
                                             (holds ? " learned the bank text" : " did not learn the bank text")));
    }
}

QTEST_MAIN(PressAsShownTests)
#include "PressAsShownTests.moc"
