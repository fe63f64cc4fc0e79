// What Review's cards and the merchant editor draw of a record follows the ledger while it is shown, over a real data
// file and the real screens: a merchant renamed or merged, a category renamed or deleted, landing while a card, a
// Zelle card or the "Change…" editor of a model's filing is open (touched or not) shows at once, before the page has
// made its lists again, and after; a category deleted is no longer offered and a choice of it reads "Choose…", its
// Save unavailable; a Save pressed then files the records as they are drawn. A card whose "Approve" waits its turn
// while the model's newer suggestion lands keeps drawing what it showed until the outcome. The merchant editor's
// picker follows merges, renames and removals while shown, and its Merge, waiting its turn, follows a target merged
// away to the one it went into or is refused with a sentence; its Save of a name left as shown renames nothing; its
// default filing follows a category renamed or deleted. The banner's reason names the merchant as it is now, at once.
// The rule editor's "Account" and "Category" pickers and its merchant field follow a rename, a merge or a deletion
// landing while it is open, and a save waiting its turn is refused, naming the record as shown, when the account or
// category it carries went before its turn.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include "AppTestSupport.h"
#include "Matching/MerchantText.h"
#include "Review/ReviewGroupCard.h"
#include "Review/ReviewView.h"
#include "ReviewHousehold.h"
#include "ReviewTestSupport.h"
#include "Rules/MerchantEditorSheet.h"
#include "Rules/RuleEditorSheet.h"
#include "Runtime/LedgerRuntime.h"
#include "Values/PlatformWords.h"
#include "WriteGate.h"

using namespace mossbridge;
using mossbridge::testing::AppFixture;
using mossbridge::testing::Gate;
using mossbridge::testing::numberedUUID;
using mossbridge::testing::suggested;
using mossbridge::testing::waitingRow;

namespace {

// The household, ids by number:
// - the card 10, and Spare Checking 11, which holds no rows; Dining 20, Books 21, Salary 22, Groceries 23;
// - row 101, CITY PARKING, filed by hand: the row the held notes are written on;
// - row 110, BOOK NOOK, suggested "Nook Books · Books" by the matcher;
// - row 131, HARBOR NEWS 12, filed by the model as Harbor News (200) under Books, not yet checked;
// - row 150, LAKESIDE GRILL 9, and row 170, ZELLE TO LAKESIDE CATERING, suggested "Lakeside Grill · Dining", a
//   merchant the ledger holds (204);
// - the merchants Harbor Books (201) and Lakeside Bistro (205), which others are merged into;
// - for the merchant editor: Alder Cafe (300), Birch Target (310), Cedar Final (320), each with a row filed by hand
//   (301, 311, 321), and Dormant Diner (330), which no row uses.
constexpr int kSpare = 11;
constexpr int kDining = 20, kBooks = 21, kGroceries = 23;
constexpr int kParking = 101, kBookNook = 110, kModelFiled = 131, kLakeside = 150, kLakesideZelle = 170;
constexpr int kHarborNews = 200, kHarborBooks = 201, kLakesideGrill = 204, kLakesideBistro = 205;
constexpr int kAlder = 300, kBirch = 310, kCedar = 320, kDormant = 330;

LedgerTransaction filedRow(int n, const std::string& text, std::optional<UUID> merchant) {
    LedgerTransaction row = testing::cardCharge(n, 2, -900, text);
    row.kind = TransactionKind::expense;
    row.categoryID = numberedUUID(kDining);
    row.merchantID = merchant;
    row.method = MatchMethod::manual;
    row.review = ReviewState::confirmed;
    return row;
}

void addMerchant(Ledger& ledger, int n, const std::string& name) {
    Merchant merchant;
    merchant.id = numberedUUID(n);
    merchant.name = name;
    ledger.merchants.put(merchant);
}

Ledger household() {
    Ledger ledger;
    Account card;
    card.id = numberedUUID(10);
    card.name = "Card";
    card.type = AccountType::creditCard;
    card.currency = "USD";
    ledger.accounts.push_back(card);
    Account spare;
    spare.id = numberedUUID(kSpare);
    spare.name = "Spare Checking";
    spare.type = AccountType::checking;
    spare.currency = "USD";
    ledger.accounts.push_back(spare);
    ledger.categories.push_back(LedgerCategory{numberedUUID(kDining), "Dining", CategoryGroup::expense, 0});
    ledger.categories.push_back(LedgerCategory{numberedUUID(kBooks), "Books", CategoryGroup::expense, 1});
    ledger.categories.push_back(LedgerCategory{numberedUUID(22), "Salary", CategoryGroup::income, 0});
    ledger.categories.push_back(LedgerCategory{numberedUUID(kGroceries), "Groceries", CategoryGroup::expense, 2});
    for (const auto& [n, name] : {std::pair{kHarborNews, "Harbor News"}, std::pair{kHarborBooks, "Harbor Books"},
                                  std::pair{kLakesideGrill, "Lakeside Grill"},
                                  std::pair{kLakesideBistro, "Lakeside Bistro"}, std::pair{kAlder, "Alder Cafe"},
                                  std::pair{kBirch, "Birch Target"}, std::pair{kCedar, "Cedar Final"},
                                  std::pair{kDormant, "Dormant Diner"}}) {
        addMerchant(ledger, n, name);
    }
    ledger.transactions.put(filedRow(kParking, "CITY PARKING", std::nullopt));
    for (const auto& [n, text] : {std::pair{kAlder, "ALDER CAFE"}, std::pair{kBirch, "BIRCH TARGET"},
                                  std::pair{kCedar, "CEDAR FINAL"}}) {
        ledger.transactions.put(filedRow(n + 1, text, numberedUUID(n)));
    }
    ledger.transactions.put(waitingRow(kBookNook, 9, -2'500, "BOOK NOOK", suggested("Nook Books", kBooks)));
    LedgerTransaction filed = testing::cardCharge(kModelFiled, 11, -450, "HARBOR NEWS 12");
    filed.kind = TransactionKind::expense;
    filed.categoryID = numberedUUID(kBooks);
    filed.merchantID = numberedUUID(kHarborNews);
    filed.method = MatchMethod::ai;
    filed.review = ReviewState::automatic;
    ledger.transactions.put(filed);
    // The model's filing of its bank text, which filing again (a category deleted) keeps to.
    AIFiling model;
    model.key = MerchantText("HARBOR NEWS 12").key;
    model.merchantName = "Harbor News";
    model.categoryID = numberedUUID(kBooks);
    model.kind = TransactionKind::expense;
    model.reason = "Reads like a newsstand.";
    ledger.aiFilings.put(model);
    // The matcher's suggestion of a merchant the bank text looks like, in its own words.
    Suggestion lakeside = suggested("Lakeside Grill", kDining);
    lakeside.source = MatchMethod::similar;
    lakeside.reason = "Looks like Lakeside Grill (90% similar).";
    ledger.transactions.put(waitingRow(kLakeside, 14, -3'200, "LAKESIDE GRILL 9", lakeside));
    ledger.transactions.put(waitingRow(kLakesideZelle, 15, -4'000, "ZELLE TO LAKESIDE CATERING", lakeside));
    return ledger;
}

// A note on CITY PARKING held on the write's own thread until the gate opens: what is queued after it waits its turn.
void holdWrites(LedgerRuntime& runtime, Gate& gate, const std::string& note) {
    LedgerEdit held("the note", LedgerEdit::keyedByRecords(), [&gate, note, now = runtime.now()](Ledger& ledger) {
        gate.pass();
        return ledger.setNote(note, numberedUUID(kParking), now);
    });
    held.away = true;
    runtime.edit(std::move(held));
}

void lands(LedgerRuntime& runtime, const QString& what, std::function<LedgerDelta(Ledger&)> body) {
    runtime.edit(what, LedgerEdit::keyedByRecords(), std::move(body));
}

void choose(QComboBox* menu, const QVariant& data) {
    const int index = menu->findData(data);
    QVERIFY2(index >= 0, qPrintable(data.toString()));
    menu->setCurrentIndex(index);
    emit menu->activated(index);
}

QString idText(int n) { return QString::fromStdString(numberedUUID(n).text()); }

// A picture of `widget` named by the row, when pictures are asked for.
void picture(QWidget& widget, const QString& moment) {
    QString name = QString::fromUtf8(QTest::currentDataTag()) + QLatin1Char(' ') + moment;
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("-"));
    mossbridge::testing::screenshot(widget, name);
}

QString headlineOf(const ReviewGroupCard& card) {
    const auto* headline = card.findChild<QLabel*>(QStringLiteral("suggestionHeadline"));
    return headline ? headline->text() : QString();
}

bool holds(const ReviewGroup& group, int row) {
    return std::find(group.transactionIDs.begin(), group.transactionIDs.end(), numberedUUID(row)) !=
           group.transactionIDs.end();
}

// The card of the group that holds `row`, as the page shows it.
ReviewGroupCard* cardOf(ReviewView& review, int row) {
    for (ReviewGroupCard* card : review.cards()) {
        if (holds(card->group(), row)) return card;
    }
    return nullptr;
}

enum class Shown { card, zelleCard, changeEditor };
enum class Lands { merchantMerged, merchantRenamed, diningRenamed, diningDeleted };

struct DrawCase {
    Shown shown;
    Lands lands;
    // The user chose in the editor before anything landed (Dining, and for the Zelle card its treatment first).
    bool touched;
};

enum class Press { merge, save };
enum class Meanwhile { targetMerged, targetIntoSource, targetRenamed, targetRemoved, sourceMerged, sourceRenamed };
enum class When { beforeItsTurn, beforeThePress };

struct EditorCase {
    Press press;
    int target;  // the merchant chosen under "Merge into" (0: none)
    Meanwhile meanwhile;
    When when;
    // Before the press: the picker's choice, and whether the pressed button is available.
    QString choiceShown;
    bool available = true;
    // Filed: the merchant Alder Cafe's row ends under, and the name the edited merchant bears (empty: it is gone).
    // Else refused with a sentence ending in `refusal`.
    std::string rowUnder;
    std::string nameAfter;
    QString refusal;
};

// The rule editor: a new rule for CITY PARKING filed as Spending under Dining (and limited to Spare Checking), or
// one for LAKESIDE GRILL filed under the merchant Lakeside Grill; the account, the category or the merchant shown
// renamed, or deleted (the merchant merged into Lakeside Bistro), while the sheet shows it, or after its Save was
// pressed and before its turn.
enum class RuleRecord { account, category, merchant };
struct RuleCase {
    RuleRecord record;
    bool deleted;
    When when;
};

}  // namespace

Q_DECLARE_METATYPE(DrawCase)
Q_DECLARE_METATYPE(RuleCase)
Q_DECLARE_METATYPE(EditorCase)

class NamesFollowTheLedgerTests : public QObject {
    Q_OBJECT

private slots:
    void reviewDrawsRecordsAsTheyAreNow_data();
    void reviewDrawsRecordsAsTheyAreNow();
    void aWaitingApproveKeepsDrawingWhatItShowed_data();
    void aWaitingApproveKeepsDrawingWhatItShowed();
    void theMerchantEditorFollowsMergesAndRenames_data();
    void theMerchantEditorFollowsMergesAndRenames();
    void theMerchantEditorsDefaultFollowsItsCategory_data();
    void theMerchantEditorsDefaultFollowsItsCategory();
    void theRuleEditorFollowsItsRecords_data();
    void theRuleEditorFollowsItsRecords();
    void aModelFilingLineFollowsAtOnce_data();
    void aModelFilingLineFollowsAtOnce();
    void aSuggestedRuleLineFollowsAtOnce();
};

void NamesFollowTheLedgerTests::reviewDrawsRecordsAsTheyAreNow_data() {
    QTest::addColumn<DrawCase>("drawn");
    const std::pair<Shown, const char*> shownControls[] = {
        {Shown::card, "a card"}, {Shown::zelleCard, "a Zelle card"}, {Shown::changeEditor, "the Change editor"}};
    const std::pair<Lands, const char*> changes[] = {{Lands::merchantMerged, "its merchant merged"},
                                                     {Lands::merchantRenamed, "its merchant renamed"},
                                                     {Lands::diningRenamed, "Dining renamed"},
                                                     {Lands::diningDeleted, "Dining deleted"}};
    for (const auto& [shown, control] : shownControls) {
        for (const auto& [landing, change] : changes) {
            for (const bool touched : {false, true}) {
                // A Zelle card is saved only once its treatment and category are chosen.
                if (shown == Shown::zelleCard && !touched) continue;
                QTest::addRow("%s, %s, %s", control, touched ? "Dining chosen" : "as loaded", change)
                    << DrawCase{shown, landing, touched};
            }
        }
    }
}

void NamesFollowTheLedgerTests::reviewDrawsRecordsAsTheyAreNow() {
    QFETCH(DrawCase, drawn);
    AppFixture fixture;
    auto runtime = fixture.runtimeWith(household());
    ReviewView review(*runtime);
    review.resize(1000, 900);
    review.show();
    QVERIFY(mossbridge::testing::waitUntilUpToDate(review));

    const bool change = drawn.shown == Shown::changeEditor;
    const int row = change ? kModelFiled : drawn.shown == Shown::zelleCard ? kLakesideZelle : kLakeside;
    if (change) {
        for (auto* button : review.findChildren<QPushButton*>("changeFiling")) {
            if (button->property("groupID").toString().contains("HARBOR")) button->click();
        }
        QTRY_VERIFY(review.openModelFilingCard());
    } else {
        QTRY_VERIFY(cardOf(review, row));
    }
    const QPointer<ReviewGroupCard> card = change ? review.openModelFilingCard() : cardOf(review, row);
    QTRY_VERIFY(card->saveButton()->isVisible());
    const std::string loadedName = change ? "Harbor News" : "Lakeside Grill";
    QCOMPARE(card->nameField()->text(), QString::fromStdString(loadedName));
    if (drawn.shown == Shown::zelleCard) choose(card->treatmentMenu(), static_cast<int>(ZelleChoice::spending));
    if (drawn.touched || drawn.shown == Shown::zelleCard) choose(card->categoryMenu(), idText(kDining));
    // The category the editor shows: Dining, chosen or suggested; the model's Books in the Change editor as loaded.
    const bool showsDining = drawn.touched || !change;
    QCOMPARE(card->categoryMenu()->currentText(), QString(showsDining ? "Dining" : "Books"));

    // What the records are once it lands.
    const bool merchantChanges = drawn.lands == Lands::merchantMerged || drawn.lands == Lands::merchantRenamed;
    std::string merchantNow = loadedName;
    if (drawn.lands == Lands::merchantMerged) merchantNow = change ? "Harbor Books" : "Lakeside Bistro";
    if (drawn.lands == Lands::merchantRenamed) merchantNow = change ? "Harbor Newsstand" : "Lakeside Grill House";
    const QString diningNow = drawn.lands == Lands::diningRenamed   ? QStringLiteral("Eating Out")
                              : drawn.lands == Lands::diningDeleted ? QStringLiteral("Choose\u2026")
                                                                    : QStringLiteral("Dining");
    const QString categoryNow = showsDining ? diningNow : QStringLiteral("Books");
    const QString suggestedNow =
        drawn.lands == Lands::diningRenamed ? QStringLiteral("Eating Out") : QStringLiteral("Dining");
    const auto drawsItNow = [&](const char* moment) {
        QVERIFY2(card, moment);
        const bool atOnce = QByteArray(moment) == "at once";
        // Deleting Dining takes the rows' suggestion with it: a card never touched loads again from its group.
        const bool reloads = drawn.lands == Lands::diningDeleted && !drawn.touched && !change && !atOnce;
        QVERIFY2(reloads || card->nameField()->text() == QString::fromStdString(merchantNow),
                 qPrintable(QString("%1: the name field reads %2").arg(moment, card->nameField()->text())));
        QVERIFY2(card->categoryMenu()->currentText() == categoryNow,
                 qPrintable(QString("%1: the category reads %2").arg(moment, card->categoryMenu()->currentText())));
        if (drawn.lands == Lands::diningDeleted || drawn.lands == Lands::diningRenamed)
            QVERIFY2(card->categoryMenu()->findText("Dining") < 0, moment);
        // Deleted, the suggestion names Dining no more: the banner draws its kind, as "Approve" would file it, until
        // the page's lists bring the suggestion as the deletion left it.
        if (!change && drawn.lands == Lands::diningDeleted) QVERIFY2(!headlineOf(*card).contains("Dining"), moment);
        if (!change && drawn.lands != Lands::diningDeleted) {
            const QString headline = QStringLiteral("Suggested: ") + QString::fromStdString(merchantNow) +
                                     QStringLiteral(" \u00B7 ") + suggestedNow;
            QVERIFY2(headlineOf(*card) == headline, qPrintable(QString("%1: %2").arg(moment, headlineOf(*card))));
            // The banner's reason names the merchant as it is now.
            QStringList reasons;
            for (const QLabel* label : card->findChildren<QLabel*>()) {
                if (label->text().startsWith("Looks like")) reasons << label->text();
            }
            const QStringList reason{"Looks like " + QString::fromStdString(merchantNow) + " (90% similar)."};
            QVERIFY2(reasons == reason, qPrintable(QString("%1: %2").arg(moment, reasons.join(" | "))));
        }
    };

    // It lands while the page's lists wait for their worker, then the page draws them.
    Gate lists;
    ReviewView::listsPool()->start([&lists] { lists.pass(); });
    switch (drawn.lands) {
        case Lands::merchantMerged: {
            const UUID from = numberedUUID(change ? kHarborNews : kLakesideGrill);
            const UUID into = numberedUUID(change ? kHarborBooks : kLakesideBistro);
            lands(*runtime, "the merge", [from, into](Ledger& ledger) { return ledger.mergeMerchants(from, into); });
            break;
        }
        case Lands::merchantRenamed: {
            const UUID id = numberedUUID(change ? kHarborNews : kLakesideGrill);
            lands(*runtime, "the name",
                  [id, merchantNow](Ledger& ledger) { return ledger.renameMerchant(id, merchantNow); });
            break;
        }
        case Lands::diningRenamed:
            lands(*runtime, "the category's name", [](Ledger& ledger) {
                LedgerCategory renamed = *ledger.category(numberedUUID(kDining));
                renamed.name = "Eating Out";
                return ledger.upsertCategory(renamed);
            });
            break;
        case Lands::diningDeleted:
            lands(*runtime, "the deletion of Dining",
                  [](Ledger& ledger) { return ledger.deleteCategory(numberedUUID(kDining), std::nullopt); });
            break;
    }
    QVERIFY(mossbridge::testing::waitForSaves(*runtime));
    QVERIFY(!review.isUpToDate());
    picture(review, "at once");
    drawsItNow("at once");
    if (QTest::currentTestFailed()) return;
    lists.open = true;
    QVERIFY(mossbridge::testing::waitUntilUpToDate(review));
    drawsItNow("after the page drew it");
    if (QTest::currentTestFailed()) return;

    // A choice of a deleted category is none: Save is unavailable until another is chosen.
    const bool choiceGone = showsDining && drawn.lands == Lands::diningDeleted;
    QCOMPARE(card->saveButton()->isEnabled(), !choiceGone);
    if (choiceGone) return;
    QStringList told;
    connect(runtime.get(), &LedgerRuntime::writeFailed, this, [&told](const QString& sentence) { told << sentence; });
    QTest::mouseClick(card->saveButton(), Qt::LeftButton);
    QVERIFY(mossbridge::testing::waitForSaves(*runtime));
    QVERIFY2(told.isEmpty(), qPrintable(told.join('\n')));
    const Ledger& ledger = runtime->ledger();
    const LedgerTransaction* filed = ledger.transaction(numberedUUID(row));
    const Merchant* merchant = ledger.merchant(filed->merchantID);
    QVERIFY(merchant);
    QCOMPARE(merchant->name, merchantNow);
    QCOMPARE(filed->categoryID, numberedUUID(showsDining ? kDining : kBooks));
    QCOMPARE(filed->method, MatchMethod::manual);
    // Nothing made a merchant of the name it had before.
    if (merchantChanges) QVERIFY(!ledger.merchantNamed(loadedName));
}

void NamesFollowTheLedgerTests::aWaitingApproveKeepsDrawingWhatItShowed_data() {
    QTest::addColumn<bool>("refused");
    QTest::newRow("filed as shown") << false;
    QTest::newRow("refused: the category shown deleted before its turn") << true;
}

void NamesFollowTheLedgerTests::aWaitingApproveKeepsDrawingWhatItShowed() {
    QFETCH(bool, refused);
    AppFixture fixture;
    auto runtime = fixture.runtimeWith(household());
    ReviewView review(*runtime);
    review.resize(1000, 900);
    review.show();
    QVERIFY(mossbridge::testing::waitUntilUpToDate(review));
    QTRY_VERIFY(cardOf(review, kBookNook));
    const QPointer<ReviewGroupCard> card = cardOf(review, kBookNook);
    const QString shown = QStringLiteral("Suggested: Nook Books \u00B7 Books");
    QCOMPARE(headlineOf(*card), shown);

    // Queued before the press, behind a write in flight: Books deleted (when refused), then the model's newer
    // suggestion; another held write keeps "Approve" waiting after the suggestion has landed.
    Gate first;
    Gate second;
    holdWrites(*runtime, first, "Checked with the receipt");
    if (refused) {
        lands(*runtime, "the deletion of Books",
              [](Ledger& ledger) { return ledger.deleteCategory(numberedUUID(kBooks), std::nullopt); });
    }
    Suggestion answer;
    answer.merchantName = "Nook Books Co";
    answer.categoryID = numberedUUID(kDining);
    answer.kind = TransactionKind::expense;
    answer.source = MatchMethod::ai;
    answer.reason = "A cafe inside the bookshop.";
    lands(*runtime, "the model's answer", [answer](Ledger& ledger) {
        return ledger.setSuggestion(answer, "Suggested by the model.", {numberedUUID(kBookNook)});
    });
    holdWrites(*runtime, second, "Checked twice");
    QStringList told;
    connect(runtime.get(), &LedgerRuntime::writeFailed, this, [&told](const QString& sentence) { told << sentence; });
    QTest::mouseClick(card->approveButton(), Qt::LeftButton);
    QCOMPARE(card->approveButton()->text(), QString::fromUtf8(SavingButton::kSavingTitle));

    // The suggestion lands and the page draws it: the card still draws what its Approve showed.
    first.open = true;
    const auto answered = [&review] {
        for (const ReviewGroup& group : review.groups()) {
            if (holds(group, kBookNook)) return group.suggestion && group.suggestion->source == MatchMethod::ai;
        }
        return false;
    };
    QTRY_VERIFY(answered() && review.isUpToDate());
    QVERIFY(card && card->isBusy());
    picture(review, "waiting");
    QCOMPARE(headlineOf(*card), shown);
    QCOMPARE(card->approveButton()->text(), QString::fromUtf8(SavingButton::kSavingTitle));
    bool reasonShown = false;
    for (const QLabel* label : card->findChildren<QLabel*>()) {
        QVERIFY2(!label->text().contains("Nook Books Co") && label->text() != QString::fromStdString(answer.reason),
                 qPrintable(label->text()));
        reasonShown = reasonShown || label->text() == "Seen before.";
    }
    QVERIFY(reasonShown);

    second.open = true;
    QVERIFY(mossbridge::testing::waitForSaves(*runtime));
    QVERIFY(mossbridge::testing::waitUntilUpToDate(review));
    const LedgerTransaction* row = runtime->ledger().transaction(numberedUUID(kBookNook));
    if (!refused) {
        QVERIFY2(told.isEmpty(), qPrintable(told.join('\n')));
        const Merchant* merchant = runtime->ledger().merchant(row->merchantID);
        QVERIFY(merchant && merchant->name == "Nook Books");
        QCOMPARE(row->categoryID, numberedUUID(kBooks));
        QCOMPARE(row->method, MatchMethod::manual);
        QTRY_VERIFY(!card);
        return;
    }
    // Refused: the card then draws the suggestion as it is now.
    QCOMPARE(told.size(), 1);
    QVERIFY2(told.front().endsWith("The category it showed, Books, was deleted, so nothing was filed. Choose another "
                                   "category and file it again."),
             qPrintable(told.front()));
    QVERIFY(row->needsReview());
    QVERIFY(card && !card->isBusy());
    QCOMPARE(headlineOf(*card),
             QString::fromUtf8(kModelName) + QStringLiteral(" suggests: Nook Books Co \u00B7 Dining"));
    QCOMPARE(card->approveButton()->text(), QString("Approve"));
}

void NamesFollowTheLedgerTests::theMerchantEditorFollowsMergesAndRenames_data() {
    QTest::addColumn<EditorCase>("edited");
    const When turn = When::beforeItsTurn;
    const When press = When::beforeThePress;
    const QString none = QStringLiteral("Choose a merchant\u2026");
    const QString gone = QStringLiteral(
        "The merchant it was to go into, Dormant Diner, is no longer in the ledger, so nothing was merged. Choose "
        "another merchant and merge again.");
    const QString intoItself = QStringLiteral(
        "The merchant it was to go into, Birch Target, has been merged into Alder Cafe, so nothing was merged.");
    const QString sourceGone = QStringLiteral(
        "The merchant it showed, Alder Cafe, has been merged into Cedar Final, so nothing was merged; its transactions "
        "and bank text are with Cedar Final.");
    using M = Meanwhile;
    const auto merged = [](int target, M meanwhile, When when, QString choice, std::string under) {
        return EditorCase{Press::merge, target, meanwhile, when, std::move(choice), true, std::move(under), {}, {}};
    };
    const auto refused = [](int target, M meanwhile, QString refusal, std::string under) {
        return EditorCase{Press::merge, target, meanwhile, When::beforeItsTurn, {}, true, std::move(under), {},
                          std::move(refusal)};
    };
    const auto unavailable = [](Press pressed, int target, M meanwhile, QString choice) {
        return EditorCase{pressed, target, meanwhile, When::beforeThePress, std::move(choice), false, {}, {}, {}};
    };
    QTest::newRow("Merge into Birch Target, merged into Cedar Final before its turn")
        << merged(kBirch, M::targetMerged, turn, {}, "Cedar Final");
    QTest::newRow("Merge into Birch Target, renamed before its turn")
        << merged(kBirch, M::targetRenamed, turn, {}, "Birch Target Outlet");
    QTest::newRow("Merge into Birch Target, merged into this merchant before its turn")
        << refused(kBirch, M::targetIntoSource, intoItself, "Alder Cafe");
    QTest::newRow("Merge into Dormant Diner, removed as unused before its turn")
        << refused(kDormant, M::targetRemoved, gone, "Alder Cafe");
    QTest::newRow("Merge, this merchant merged into Cedar Final before its turn")
        << refused(kBirch, M::sourceMerged, sourceGone, "Cedar Final");
    QTest::newRow("Birch Target chosen, merged into Cedar Final before the press")
        << merged(kBirch, M::targetMerged, press, "Cedar Final", "Cedar Final");
    QTest::newRow("Birch Target chosen, renamed before the press")
        << merged(kBirch, M::targetRenamed, press, "Birch Target Outlet", "Birch Target Outlet");
    QTest::newRow("Birch Target chosen, merged into this merchant before the press")
        << unavailable(Press::merge, kBirch, M::targetIntoSource, none);
    QTest::newRow("Dormant Diner chosen, removed as unused before the press")
        << unavailable(Press::merge, kDormant, M::targetRemoved, none);
    QTest::newRow("Birch Target chosen, this merchant merged into Cedar Final before the press")
        << unavailable(Press::merge, kBirch, M::sourceMerged, "Birch Target");
    QTest::newRow("Save, this merchant merged into Cedar Final before the press")
        << unavailable(Press::save, 0, M::sourceMerged, none);
    // A name left as shown is no rename: the merchant keeps the name it was given meanwhile.
    for (const When when : {turn, press}) {
        QTest::addRow("Save of the name as shown, this merchant renamed before %s",
                      when == turn ? "its turn" : "the press")
            << EditorCase{Press::save, 0, M::sourceRenamed, when, none, true, "Alder Coffee House",
                          "Alder Coffee House", {}};
    }
    QTest::newRow("Save, this merchant merged into Cedar Final before its turn")
        << EditorCase{Press::save, 0, M::sourceMerged, turn, {}, true, "Cedar Final", {},
                      QStringLiteral("The merchant it showed, Alder Cafe, has been merged into Cedar Final, so "
                                     "nothing was saved. Edit Cedar Final to change it.")};
}

void NamesFollowTheLedgerTests::theMerchantEditorFollowsMergesAndRenames() {
    QFETCH(EditorCase, edited);
    AppFixture fixture;
    auto runtime = fixture.runtimeWith(household());
    MerchantEditorSheet sheet(*runtime, numberedUUID(kAlder));
    sheet.show();
    QCOMPARE(sheet.nameField()->text(), QString("Alder Cafe"));
    if (edited.target) choose(sheet.mergeMenu(), idText(edited.target));
    QPushButton* pressed = edited.press == Press::merge ? sheet.mergeButton() : sheet.saveButton();
    QVERIFY(pressed->isEnabled());

    // What lands is queued first; before its turn, behind a write in flight, the press then waits behind it.
    Gate gate;
    const auto pressIt = [&] {
        if (edited.press == Press::merge) {
            mossbridge::testing::answerNextConfirmation(true);
            return sheet.mergeIntoChosen();
        }
        return sheet.saveMerchant();
    };
    if (edited.when == When::beforeItsTurn) holdWrites(*runtime, gate, "Checked with the receipt");
    switch (edited.meanwhile) {
        case Meanwhile::targetMerged:
            lands(*runtime, "the merge",
                  [](Ledger& ledger) { return ledger.mergeMerchants(numberedUUID(kBirch), numberedUUID(kCedar)); });
            break;
        case Meanwhile::targetIntoSource:
            lands(*runtime, "the merge",
                  [](Ledger& ledger) { return ledger.mergeMerchants(numberedUUID(kBirch), numberedUUID(kAlder)); });
            break;
        case Meanwhile::targetRenamed:
            lands(*runtime, "the name",
                  [](Ledger& ledger) { return ledger.renameMerchant(numberedUUID(kBirch), "Birch Target Outlet"); });
            break;
        case Meanwhile::targetRemoved:
            lands(*runtime, "the removal", [](Ledger& ledger) { return ledger.pruneUnusedMerchants(); });
            break;
        case Meanwhile::sourceMerged:
            lands(*runtime, "the merge",
                  [](Ledger& ledger) { return ledger.mergeMerchants(numberedUUID(kAlder), numberedUUID(kCedar)); });
            break;
        case Meanwhile::sourceRenamed:
            lands(*runtime, "the name",
                  [](Ledger& ledger) { return ledger.renameMerchant(numberedUUID(kAlder), "Alder Coffee House"); });
            break;
    }
    QStringList told;
    connect(runtime.get(), &LedgerRuntime::writeFailed, this, [&told](const QString& sentence) { told << sentence; });
    if (edited.when == When::beforeItsTurn) {
        // The sheet still shows what it drew: the change has not landed.
        QCOMPARE(sheet.mergeMenu()->currentData().toString(), edited.target ? idText(edited.target) : QString());
        QVERIFY(pressIt());
    } else {
        QVERIFY(mossbridge::testing::waitForSaves(*runtime));
        // The sheet draws the ledger as it is now.
        if (edited.target) {
            QCOMPARE(sheet.mergeMenu()->currentText(), edited.choiceShown);
            for (const char* name : {"Birch Target", "Dormant Diner"}) {
                const bool listed = sheet.mergeMenu()->findText(name) >= 0;
                QVERIFY2(listed == (runtime->ledger().merchantNamed(name) != nullptr), name);
            }
        }
        picture(sheet, "shown");
        if (edited.meanwhile == Meanwhile::sourceRenamed)
            QCOMPARE(sheet.nameField()->text(), QString("Alder Coffee House"));
        QCOMPARE(pressed->isEnabled(), edited.available);
        // This merchant gone, the sheet says where its transactions went.
        QCOMPARE(sheet.goneNote()->isVisible(), edited.meanwhile == Meanwhile::sourceMerged);
        if (edited.meanwhile == Meanwhile::sourceMerged) {
            QCOMPARE(sheet.goneNote()->text(),
                     QString("Alder Cafe has been merged into Cedar Final, so it can no longer be saved or merged "
                             "here; its transactions and bank text are with Cedar Final. Close this sheet with "
                             "Cancel."));
        }
        if (!edited.available) return;
        QVERIFY(pressIt());
    }
    gate.open = true;
    QVERIFY(mossbridge::testing::waitForSaves(*runtime));
    const Ledger& ledger = runtime->ledger();
    const LedgerTransaction* row = ledger.transaction(numberedUUID(kAlder + 1));
    const Merchant* under = ledger.merchant(row->merchantID);
    QVERIFY(under);
    QCOMPARE(under->name, edited.rowUnder);
    if (!edited.refusal.isEmpty()) {
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.front().startsWith("Mossbridge couldn't save ") && told.front().endsWith(edited.refusal),
                 qPrintable(told.front()));
        // Refused, the sheet stays with what it showed.
        QVERIFY(sheet.isVisible());
        return;
    }
    QVERIFY2(told.isEmpty(), qPrintable(told.join('\n')));
    QVERIFY2(runtime->errorMessage().isEmpty(), qPrintable(runtime->errorMessage()));
    QTRY_VERIFY(!sheet.isVisible());
    QCOMPARE(sheet.result(), int(QDialog::Accepted));
    if (edited.press == Press::merge) {
        QVERIFY(!ledger.merchant(numberedUUID(kAlder)));
    } else {
        QVERIFY(ledger.merchant(numberedUUID(kAlder)));
        QCOMPARE(ledger.merchant(numberedUUID(kAlder))->name, edited.nameAfter);
    }
}

void NamesFollowTheLedgerTests::theMerchantEditorsDefaultFollowsItsCategory_data() {
    QTest::addColumn<bool>("deleted");
    QTest::newRow("Dining chosen, renamed while shown") << false;
    QTest::newRow("Dining chosen, deleted while shown") << true;
}

// "Always file as" shows a category renamed under its new name; a choice of one deleted reads as a sheet made now
// would (the merchant's stored default, none here), and Save writes that.
void NamesFollowTheLedgerTests::theMerchantEditorsDefaultFollowsItsCategory() {
    QFETCH(bool, deleted);
    AppFixture fixture;
    auto runtime = fixture.runtimeWith(household());
    MerchantEditorSheet sheet(*runtime, numberedUUID(kAlder));
    sheet.show();
    QCOMPARE(sheet.defaultChoice(), QString("none"));
    sheet.defaultMenu()->setCurrentIndex(sheet.defaultMenu()->findData(idText(kDining)));
    if (deleted) {
        lands(*runtime, "the deletion of Dining",
              [](Ledger& ledger) { return ledger.deleteCategory(numberedUUID(kDining), std::nullopt); });
    } else {
        lands(*runtime, "the category's name", [](Ledger& ledger) {
            LedgerCategory renamed = *ledger.category(numberedUUID(kDining));
            renamed.name = "Eating Out";
            return ledger.upsertCategory(renamed);
        });
    }
    QVERIFY(mossbridge::testing::waitForSaves(*runtime));
    QCOMPARE(sheet.defaultChoice(), deleted ? QString("none") : idText(kDining));
    QCOMPARE(sheet.defaultMenu()->currentText().trimmed(), QString(deleted ? "No default" : "Eating Out"));
    QVERIFY(sheet.defaultMenu()->findText("Dining", Qt::MatchContains) < 0);
    QVERIFY(sheet.saveMerchant());
    QVERIFY(mossbridge::testing::waitForSaves(*runtime));
    const Merchant* saved = runtime->ledger().merchant(numberedUUID(kAlder));
    QVERIFY(saved);
    QCOMPARE(saved->categoryID, deleted ? std::nullopt : std::optional<UUID>(numberedUUID(kDining)));
}

void NamesFollowTheLedgerTests::theRuleEditorFollowsItsRecords_data() {
    QTest::addColumn<RuleCase>("edited");
    const std::pair<RuleRecord, const char*> records[] = {
        {RuleRecord::account, "Spare Checking"}, {RuleRecord::category, "Dining"}, {RuleRecord::merchant, "Lakeside Grill"}};
    for (const auto& [record, name] : records) {
        for (const bool deleted : {false, true}) {
            for (const When when : {When::beforeThePress, When::beforeItsTurn}) {
                const char* change = !deleted ? "renamed" : record == RuleRecord::merchant ? "merged away" : "deleted";
                QTest::addRow("%s %s %s", name, change,
                              when == When::beforeThePress ? "while shown" : "before its Save's turn")
                    << RuleCase{record, deleted, when};
            }
        }
    }
}

// Renamed, the picker names the record anew in its row (no row more or less) and the rule is saved with it; the
// merchant field filled with a merchant's name shows it renamed or merged, and the rule files under it as it is. A
// category or an account deleted while shown is no longer offered and the choice reads as a sheet made now would: a
// category "Choose…", Save unavailable; an account "Any account", its Save refused with a sentence naming it as shown
// until the user chooses again. Deleted after the press, before its turn, the save is refused with that sentence, and
// nothing is written; until the outcome the sheet draws what was pressed.
void NamesFollowTheLedgerTests::theRuleEditorFollowsItsRecords() {
    QFETCH(RuleCase, edited);
    AppFixture fixture;
    auto runtime = fixture.runtimeWith(household());
    const bool account = edited.record == RuleRecord::account;
    const bool merchant = edited.record == RuleRecord::merchant;
    Rule drafted;
    if (merchant) drafted.merchantName = "Lakeside Grill";
    auto sheet = std::make_unique<RuleEditorSheet>(*runtime, RuleDraft{UUID::random(), drafted, true});
    sheet->show();
    const std::string pattern = merchant ? "LAKESIDE GRILL" : "CITY PARKING";
    sheet->patternField()->setText(QString::fromStdString(pattern));
    if (account) choose(sheet->accountMenu(), idText(kSpare));
    if (!merchant) choose(sheet->categoryMenu(), idText(kDining));
    QComboBox* picker = account ? sheet->accountMenu() : sheet->categoryMenu();
    const auto shown = [&] { return merchant ? sheet->merchantField()->text() : picker->currentText(); };
    const int rows = picker->count();
    const QString before = account ? QStringLiteral("Spare Checking") : merchant ? QStringLiteral("Lakeside Grill")
                                                                                 : QStringLiteral("Dining");
    QString after = account ? QStringLiteral("Joint Checking") : QStringLiteral("Eating Out");
    if (merchant) after = edited.deleted ? QStringLiteral("Lakeside Bistro") : QStringLiteral("Lakeside Grill House");
    QCOMPARE(shown(), before);
    QVERIFY(sheet->saveButton()->isEnabled());

    Gate gate;
    if (edited.when == When::beforeItsTurn) holdWrites(*runtime, gate, "Checked with the receipt");
    switch (edited.record) {
        case RuleRecord::account:
            if (edited.deleted) {
                lands(*runtime, "the deletion of the account",
                      [](Ledger& ledger) { return ledger.deleteAccount(numberedUUID(kSpare)).value_or(LedgerDelta{}); });
            } else {
                lands(*runtime, "the account's name", [after](Ledger& ledger) {
                    Account renamed = *ledger.account(numberedUUID(kSpare));
                    renamed.name = after.toStdString();
                    return ledger.upsertAccount(renamed);
                });
            }
            break;
        case RuleRecord::category:
            if (edited.deleted) {
                lands(*runtime, "the deletion of Dining",
                      [](Ledger& ledger) { return ledger.deleteCategory(numberedUUID(kDining), std::nullopt); });
            } else {
                lands(*runtime, "the category's name", [after](Ledger& ledger) {
                    LedgerCategory renamed = *ledger.category(numberedUUID(kDining));
                    renamed.name = after.toStdString();
                    return ledger.upsertCategory(renamed);
                });
            }
            break;
        case RuleRecord::merchant:
            if (edited.deleted) {
                lands(*runtime, "the merge", [](Ledger& ledger) {
                    return ledger.mergeMerchants(numberedUUID(kLakesideGrill), numberedUUID(kLakesideBistro));
                });
            } else {
                lands(*runtime, "the name", [after](Ledger& ledger) {
                    return ledger.renameMerchant(numberedUUID(kLakesideGrill), after.toStdString());
                });
            }
            break;
    }
    // Before its turn, another held write keeps the save waiting once the change has landed.
    Gate second;
    if (edited.when == When::beforeItsTurn) holdWrites(*runtime, second, "Checked twice");
    QStringList told;
    connect(runtime.get(), &LedgerRuntime::writeFailed, this, [&told](const QString& sentence) { told << sentence; });
    const QString sentence =
        account ? QStringLiteral("The account it showed, Spare Checking, was deleted, so the rule wasn't saved. "
                                 "Choose another account and save it again.")
                : QStringLiteral("The category it showed, Dining, was deleted, so the rule wasn't saved. Choose "
                                 "another category and save it again.");
    const bool refused = edited.deleted && !merchant;
    const auto savedRules = [&runtime, &pattern] {
        std::vector<Rule> saved;
        for (const Rule& rule : runtime->ledger().orderedRules()) {
            if (rule.pattern == pattern) saved.push_back(rule);
        }
        return saved;
    };
    // Saved: with the records as they are now.
    const auto savedAsShown = [&] {
        QVERIFY2(told.isEmpty(), qPrintable(told.join('\n')));
        const std::vector<Rule> saved = savedRules();
        QCOMPARE(saved.size(), std::size_t(1));
        if (account) QCOMPARE(saved.front().accountIDs, std::vector<UUID>{numberedUUID(kSpare)});
        if (merchant) {
            QCOMPARE(saved.front().merchantName, std::optional<std::string>(after.toStdString()));
        } else {
            QCOMPARE(saved.front().categoryID, std::optional<UUID>(numberedUUID(kDining)));
        }
    };
    const QString first = account ? QStringLiteral("Any account") : QStringLiteral("Choose\u2026");

    if (edited.when == When::beforeItsTurn) {
        QVERIFY(sheet->saveRule());
        gate.open = true;
        // Landed before the save's turn: the sheet still draws what was pressed.
        const auto landed = [&] {
            const Ledger& ledger = runtime->ledger();
            if (merchant) {
                return edited.deleted ? !ledger.merchant(numberedUUID(kLakesideGrill))
                                      : ledger.merchantNamed(after.toStdString()) != nullptr;
            }
            if (account) {
                const Account* found = ledger.account(numberedUUID(kSpare));
                return edited.deleted ? !found : found && found->name == after.toStdString();
            }
            const LedgerCategory* found = ledger.category(numberedUUID(kDining));
            return edited.deleted ? !found : found && found->name == after.toStdString();
        };
        QTRY_VERIFY(landed());
        QCOMPARE(shown(), before);
        QCOMPARE(sheet->saveButton()->text(), QString::fromUtf8(SavingButton::kSavingTitle));
        second.open = true;
        QVERIFY(mossbridge::testing::waitForSaves(*runtime));
        if (!refused) {
            savedAsShown();
            QTRY_VERIFY(!sheet->isVisible());
            return;
        }
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.front().endsWith(sentence), qPrintable(told.front()));
        QVERIFY(savedRules().empty());
        QVERIFY(sheet->isVisible());
        // Given back, the sheet draws the ledger as it is now.
        QCOMPARE(picker->currentText(), first);
        QVERIFY(picker->findText(before) < 0);
        QCOMPARE(picker->count(), rows - 1);
        return;
    }

    QVERIFY(mossbridge::testing::waitForSaves(*runtime));
    picture(*sheet, "shown");
    if (!refused) {
        QCOMPARE(shown(), after);
        QCOMPARE(picker->count(), rows);
        QVERIFY(picker->findText(before) < 0);
        QVERIFY(sheet->saveButton()->isEnabled());
        QVERIFY(sheet->saveRule());
        QVERIFY(mossbridge::testing::waitForSaves(*runtime));
        savedAsShown();
        return;
    }
    QVERIFY(picker->findText(before) < 0);
    QCOMPARE(picker->currentText(), first);
    QCOMPARE(picker->count(), rows - 1);
    if (!account) {
        // No category is chosen: the rule can't be saved until one is.
        QVERIFY(!sheet->saveButton()->isEnabled());
        QVERIFY(!sheet->saveRule());
        QVERIFY(savedRules().empty());
        return;
    }
    // The account it was limited to is gone: the rule is not made over every account in its stead.
    QVERIFY(!sheet->saveRule());
    QVERIFY(mossbridge::testing::waitForSaves(*runtime));
    QVERIFY(savedRules().empty());
    QVERIFY2(runtime->errorMessage().contains(sentence), qPrintable(runtime->errorMessage()));
    // Chosen again, the sentence goes and the rule is saved as chosen now.
    choose(sheet->accountMenu(), QString());
    QVERIFY2(!runtime->errorMessage().contains(sentence), qPrintable(runtime->errorMessage()));
    QVERIFY(sheet->saveRule());
    QVERIFY(mossbridge::testing::waitForSaves(*runtime));
    QVERIFY2(told.isEmpty(), qPrintable(told.join('\n')));
    const std::vector<Rule> saved = savedRules();
    QCOMPARE(saved.size(), std::size_t(1));
    QVERIFY(saved.front().accountIDs.empty());
}

void NamesFollowTheLedgerTests::aModelFilingLineFollowsAtOnce_data() {
    QTest::addColumn<int>("landing");
    QTest::newRow("its merchant renamed") << int(Lands::merchantRenamed);
    QTest::newRow("its merchant merged") << int(Lands::merchantMerged);
    QTest::newRow("its category renamed") << int(Lands::diningRenamed);
}

// A line of the model's filings names its merchant and its category as they are now, at once, before the page has
// made its lists again, and after; its "Looks Right" keeps the filing drawn.
void NamesFollowTheLedgerTests::aModelFilingLineFollowsAtOnce() {
    QFETCH(int, landing);
    AppFixture fixture;
    auto runtime = fixture.runtimeWith(household());
    ReviewView review(*runtime);
    review.resize(1000, 900);
    review.show();
    QVERIFY(mossbridge::testing::waitUntilUpToDate(review));
    const auto line = [&review]() -> QString {
        for (const QLabel* title : review.findChildren<QLabel*>(QStringLiteral("filingTitle"))) {
            if (title->isVisibleTo(&review)) return title->text();
        }
        return {};
    };
    QCOMPARE(line(), QString::fromUtf8("Harbor News \u2192 Books"));

    Gate lists;
    ReviewView::listsPool()->start([&lists] { lists.pass(); });
    QString now;
    switch (static_cast<Lands>(landing)) {
        case Lands::merchantRenamed:
            lands(*runtime, "the name", [](Ledger& ledger) {
                return ledger.renameMerchant(numberedUUID(kHarborNews), "Harbor Newsstand");
            });
            now = QString::fromUtf8("Harbor Newsstand \u2192 Books");
            break;
        case Lands::merchantMerged:
            lands(*runtime, "the merge", [](Ledger& ledger) {
                return ledger.mergeMerchants(numberedUUID(kHarborNews), numberedUUID(kHarborBooks));
            });
            now = QString::fromUtf8("Harbor Books \u2192 Books");
            break;
        default:
            lands(*runtime, "the category's name", [](Ledger& ledger) {
                LedgerCategory renamed = *ledger.category(numberedUUID(kBooks));
                renamed.name = "Reading";
                return ledger.upsertCategory(renamed);
            });
            now = QString::fromUtf8("Harbor News \u2192 Reading");
            break;
    }
    QVERIFY(mossbridge::testing::waitForSaves(*runtime));
    QVERIFY(!review.isUpToDate());
    QCOMPARE(line(), now);
    lists.open = true;
    QVERIFY(mossbridge::testing::waitUntilUpToDate(review));
    QCOMPARE(line(), now);

    QStringList told;
    connect(runtime.get(), &LedgerRuntime::writeFailed, this, [&told](const QString& sentence) { told << sentence; });
    QPushButton* keep = nullptr;
    for (auto* button : review.findChildren<QPushButton*>("looksRight")) {
        if (button->isVisibleTo(&review)) keep = button;
    }
    QVERIFY(keep);
    QTest::mouseClick(keep, Qt::LeftButton);
    QVERIFY(mossbridge::testing::waitForSaves(*runtime));
    QVERIFY2(told.isEmpty(), qPrintable(told.join('\n')));
    const LedgerTransaction* row = runtime->ledger().transaction(numberedUUID(kModelFiled));
    QCOMPARE(row->categoryID, std::optional<UUID>(numberedUUID(kBooks)));
    QVERIFY(!row->needsReview());
}

// A suggested rule's line names its category as it is named now, at once, before the page has made its lists again.
void NamesFollowTheLedgerTests::aSuggestedRuleLineFollowsAtOnce() {
    AppFixture fixture;
    auto runtime = mossbridge::testing::runtimeWithExtras(fixture);
    ReviewView review(*runtime);
    review.resize(1000, 1400);
    QVERIFY(mossbridge::testing::waitUntilUpToDate(review));
    const auto suggestions = RuleSuggester::suggestions(runtime->ledger());
    QVERIFY(!suggestions.empty() && suggestions.front().categoryID);
    const UUID category = *suggestions.front().categoryID;
    const auto titles = [&review] {
        QStringList texts;
        for (const QLabel* title : review.findChildren<QLabel*>(QStringLiteral("suggestionTitle"))) texts << title->text();
        return texts;
    };
    const QString before = QString::fromStdString(runtime->ledger().category(category)->name);
    QVERIFY2(titles().size() == 1 && titles().front().endsWith(QString::fromUtf8("\u2192 ") + before),
             qPrintable(titles().join(" | ")));

    Gate lists;
    ReviewView::listsPool()->start([&lists] { lists.pass(); });
    lands(*runtime, "the category's name", [category](Ledger& ledger) {
        LedgerCategory renamed = *ledger.category(category);
        renamed.name = "Renamed Spending";
        return ledger.upsertCategory(renamed);
    });
    QVERIFY(mossbridge::testing::waitForSaves(*runtime));
    QVERIFY(!review.isUpToDate());
    QVERIFY2(titles().size() == 1 && titles().front().endsWith(QString::fromUtf8("\u2192 Renamed Spending")),
             qPrintable(titles().join(" | ")));
    lists.open = true;
    QVERIFY(mossbridge::testing::waitUntilUpToDate(review));
    QVERIFY2(titles().size() == 1 && titles().front().endsWith(QString::fromUtf8("\u2192 Renamed Spending")),
             qPrintable(titles().join(" | ")));
}

QTEST_MAIN(NamesFollowTheLedgerTests)
#include "NamesFollowTheLedgerTests.moc"
