// A press makes what its control showed when it was pressed, whatever lands before its turn. Each case holds a write
// in flight (a note on another row, stopped on its own thread), queues behind it what replaces what the control
// shows (the model's run: its answer stored as a suggestion or, with auto-file on, its filing; an import undone; a
// category deleted), then presses the control over a real data file: a Review card's "Approve", the detail pane's
// "Approve" and "Looks Right", and the Review screen's "Looks Right" and "All Look Right" of the model's filings.
// Once the writes are let go, the rows are filed exactly as shown, as the user's own, and "Remember" teaches the
// merchant shown; or, where what was shown can no longer be made, the press is refused with a sentence that says so
// and nothing of it is filed.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QPushButton>
#include <QTest>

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
#include "Values/PlatformWords.h"
#include "WriteGate.h"

using namespace mossbridge;
using mossbridge::testing::AppFixture;
using mossbridge::testing::Gate;
using mossbridge::testing::numberedUUID;
using Reply = ScriptedModel::Reply;

namespace {

// The household: the Review household (Dining 20, Books 21), Groceries 23, and
// - BOOK NOOK rows 110 and 111, one Review group, suggested "Nook Books · Books" by the matcher;
// - row 140, CORNER COFFEE 12, suggested "Corner Coffee · Groceries";
// - row 131, HARBOR NEWS 12, filed by the model as Harbor News (200) under Books, not yet checked.
// Rows 111, 131 and 140 came in with one import (50), which an undo takes out again.
constexpr int kDining = 20, kBooks = 21, kGroceries = 23;
constexpr int kBookNook = 110, kBookNookToo = 111, kModelFiled = 131, kCornerCoffee = 140;
constexpr int kHarborNews = 200, kImport = 50;

Suggestion suggested(const std::string& merchant, int category) {
    Suggestion suggestion;
    suggestion.merchantName = merchant;
    suggestion.categoryID = numberedUUID(category);
    suggestion.kind = TransactionKind::expense;
    suggestion.source = MatchMethod::learned;
    suggestion.reason = "Seen before.";
    return suggestion;
}

LedgerTransaction waitingRow(int n, int day, Cents amount, const std::string& text, const Suggestion& suggestion) {
    LedgerTransaction row = testing::cardCharge(n, day, amount, text);
    row.suggestion = suggestion;
    row.method = suggestion.source;
    row.review = ReviewState::suggested;
    return row;
}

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

class PressAsShownTests : public QObject {
    Q_OBJECT

private slots:
    void aPressMakesWhatItShowed_data();
    void aPressMakesWhatItShowed();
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

QTEST_MAIN(PressAsShownTests)
#include "PressAsShownTests.moc"
