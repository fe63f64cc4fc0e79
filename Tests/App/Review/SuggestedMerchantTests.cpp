// A suggestion drawn after the merchant it names was renamed or merged into another names that merchant as it is
// now: on a Review card, on the Review page's card kept in place while the change was saved, and in the detail pane,
// drawn in the same run or after a relaunch over the data file. Its "Approve" files the rows under that merchant, as
// the user's own; with "Remember" it teaches that merchant the bank text, and no other. No merchant of the old name is
// made again, and the bank text the merge gave the merchant stays with it: a merge the user made is never undone by
// a press. A merge that lands between the press and its turn is followed too, and an undone tidying of the name takes
// the suggestion back with the merchant.

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "AppTestSupport.h"
#include "Ledger/Ledger.h"
#include "Matching/MerchantText.h"
#include "Review/ReviewAndRules.h"
#include "Review/ReviewGroupCard.h"
#include "Review/ReviewView.h"
#include "Rules/RuleEditorSheet.h"
#include "ReviewHousehold.h"
#include "ReviewTestSupport.h"
#include "Runtime/LedgerRuntime.h"
#include "Transactions/SingleTransactionDetail.h"
#include "WriteGate.h"

using namespace mossbridge;
using mossbridge::testing::AppFixture;
using mossbridge::testing::Gate;
using mossbridge::testing::numberedUUID;

namespace {

// The household: the Review household, Groceries 23, and
// - rows 140 and 141, CORNER COFFEE 12, one Review group suggested "Corner Coffee · Groceries" by a learned merchant;
// - the merchants Corner Coffee (300), which learned the bank text SQ CORNER COFFEE, Bean Bar (301) and Harbor
//   Roasters (302).
constexpr int kGroceries = 23, kCoffee = 140, kCoffeeToo = 141;
constexpr int kCornerCoffee = 300, kBeanBar = 301, kHarborRoasters = 302;
constexpr const char* kLearned = "SQ CORNER COFFEE";

Ledger household() {
    Ledger ledger = testing::reviewHousehold();
    ledger.categories.push_back(LedgerCategory{numberedUUID(kGroceries), "Groceries", CategoryGroup::expense, 2});
    Suggestion suggestion;
    suggestion.merchantName = "Corner Coffee";
    suggestion.categoryID = numberedUUID(kGroceries);
    suggestion.kind = TransactionKind::expense;
    suggestion.source = MatchMethod::similar;
    suggestion.reason = "Looks like Corner Coffee, which you filed before.";
    for (const auto& [n, day] : {std::pair{kCoffee, 12}, std::pair{kCoffeeToo, 19}}) {
        LedgerTransaction row = testing::cardCharge(n, day, -650, "CORNER COFFEE 12");
        row.suggestion = suggestion;
        row.method = suggestion.source;
        row.review = ReviewState::suggested;
        ledger.transactions.put(row);
    }
    for (const auto& [n, name] : {std::pair{kCornerCoffee, "Corner Coffee"}, std::pair{kBeanBar, "Bean Bar"},
                                  std::pair{kHarborRoasters, "Harbor Roasters"}}) {
        Merchant merchant;
        merchant.id = numberedUUID(n);
        merchant.name = name;
        if (n == kCornerCoffee) merchant.keys = {kLearned};
        ledger.merchants.put(merchant);
    }
    return ledger;
}

// The control that draws the suggestion and is pressed.
enum class Control {
    card,        // a Review card of CORNER COFFEE 12's group (both rows)
    reviewPage,  // the Review page's card of that group (both rows)
    detail,      // the detail pane of row 140
};

// What happened to Corner Coffee before the suggestion was drawn (again).
enum class Before {
    merged,           // merged into Bean Bar
    renamed,          // renamed "Corner Cafe" in the merchant editor
    renamedAsAnother, // renamed "bean bar" in the merchant editor, which merges it into Bean Bar
    tidied,           // its name tidied by the model to "Corner Coffee Roasters"
    tidiedAndUndone,  // the same, then Edit > Undo
};

struct Case {
    Control control;
    Before before;
    // Drawn after a relaunch over the data file, rather than in the run that changed the merchant (the Review page
    // then is open before the change, and shows it on the card it keeps).
    bool relaunched = false;
    // The merchant shown merged into Harbor Roasters between the press and its turn.
    bool mergedBeforeItsTurn = false;
    bool remember = false;
    // The merchant the suggestion is drawn with, and the one the rows are filed under.
    std::string shows;
    int filedUnder = 0;
};

}  // namespace

Q_DECLARE_METATYPE(Case)

class SuggestedMerchantTests : public QObject {
    Q_OBJECT

private slots:
    void anApprovalFilesTheMerchantTheSuggestionNamesNow_data();
    void anApprovalFilesTheMerchantTheSuggestionNamesNow();
};

void SuggestedMerchantTests::anApprovalFilesTheMerchantTheSuggestionNamesNow_data() {
    QTest::addColumn<Case>("shown");
    using C = Control;
    using B = Before;
    const struct {
        const char* name;
        Control control;
        Before before;
        bool relaunched;
        bool mergedBeforeItsTurn;
        const char* shows;
        int filedUnder;
    } kRows[] = {
        {"a card drawn after the merge", C::card, B::merged, false, false, "Bean Bar", kBeanBar},
        {"a card drawn after a relaunch that followed the merge", C::card, B::merged, true, false, "Bean Bar",
         kBeanBar},
        {"a card drawn after a rename to another's name", C::card, B::renamedAsAnother, false, false, "Bean Bar",
         kBeanBar},
        {"a card drawn after the rename, the merchant merged before its turn", C::card, B::renamed, false, true,
         "Corner Cafe", kHarborRoasters},
        {"a card drawn after the tidying", C::card, B::tidied, false, false, "Corner Coffee Roasters", kCornerCoffee},
        {"the Review page's card kept while the merge was saved", C::reviewPage, B::merged, false, false, "Bean Bar",
         kBeanBar},
        {"the Review page's card kept while the rename was saved", C::reviewPage, B::renamed, false, false,
         "Corner Cafe", kCornerCoffee},
        {"the Review page drawn after a relaunch that followed the merge, merged again before its turn",
         C::reviewPage, B::merged, true, true, "Bean Bar", kHarborRoasters},
        {"the detail drawn after the merge", C::detail, B::merged, false, false, "Bean Bar", kBeanBar},
        {"the detail drawn after a relaunch that followed the rename", C::detail, B::renamed, true, false,
         "Corner Cafe", kCornerCoffee},
        {"the detail drawn after the merge, merged again before its turn", C::detail, B::merged, false, true,
         "Bean Bar", kHarborRoasters},
        {"the detail drawn after the tidying was undone", C::detail, B::tidiedAndUndone, false, false,
         "Corner Coffee", kCornerCoffee},
    };
    for (const auto& row : kRows) {
        for (const bool remember : {false, true}) {
            QTest::addRow("%s, %s", row.name, remember ? "remembered" : "not remembered")
                << Case{row.control, row.before,  row.relaunched, row.mergedBeforeItsTurn,
                        remember,    row.shows,   row.filedUnder};
        }
    }
}

void SuggestedMerchantTests::anApprovalFilesTheMerchantTheSuggestionNamesNow() {
    QFETCH(Case, shown);
    AppFixture fixture;
    auto runtime = fixture.runtimeWith(household());
    const std::vector<int> rows =
        shown.control == Control::detail ? std::vector<int>{kCoffee} : std::vector<int>{kCoffee, kCoffeeToo};

    std::unique_ptr<ReviewView> review;
    const auto openReview = [&] {
        review = std::make_unique<ReviewView>(*runtime);
        review->resize(1000, 680);
        review->show();
        return mossbridge::testing::waitUntilUpToDate(*review);
    };
    const auto reviewCard = [&]() -> ReviewGroupCard* {
        for (ReviewGroupCard* card : review->cards()) {
            const ReviewGroup& group = card->group();
            if (std::find(group.transactionIDs.begin(), group.transactionIDs.end(), numberedUUID(kCoffee)) !=
                group.transactionIDs.end())
                return card;
        }
        return nullptr;
    };
    // The headline shown: a banner made again leaves the one it replaced hidden until it goes.
    const auto headline = [](const QWidget& control) {
        QStringList visible;
        for (const QLabel* label : control.findChildren<QLabel*>(QStringLiteral("suggestionHeadline"))) {
            if (label->isVisible()) visible << label->text();
        }
        return visible.join(QStringLiteral(" | "));
    };
    // The page open before the change keeps its card, which shows the suggestion as it was.
    const bool keptPage = shown.control == Control::reviewPage && !shown.relaunched;
    if (keptPage) {
        QVERIFY(openReview());
        QVERIFY(reviewCard());
        QVERIFY2(headline(*reviewCard()).endsWith(QStringLiteral("Corner Coffee \u00B7 Groceries")),
                 qPrintable(headline(*reviewCard())));
    }

    // What happened to Corner Coffee, saved before the suggestion is drawn.
    const auto saved = [&runtime](const QString& what, std::function<LedgerDelta(Ledger&)> body) {
        runtime->edit(what, LedgerEdit::keyedByRecords(), std::move(body));
        return mossbridge::testing::waitForSaves(*runtime) && runtime->errorMessage().isEmpty();
    };
    const UUID corner = numberedUUID(kCornerCoffee);
    switch (shown.before) {
        case Before::merged:
            QVERIFY(saved("the merge",
                          [corner](Ledger& ledger) { return ledger.mergeMerchants(corner, numberedUUID(kBeanBar)); }));
            break;
        case Before::renamed:
        case Before::renamedAsAnother: {
            const std::string name = shown.before == Before::renamed ? "Corner Cafe" : "bean bar";
            QVERIFY(saved("the merchant", [corner, name](Ledger& ledger) { return ledger.renameMerchant(corner, name); }));
            break;
        }
        case Before::tidied:
        case Before::tidiedAndUndone:
            QVERIFY(saved("the tidy names", [corner, now = fixture.now()](Ledger& ledger) {
                return ledger.tidyMerchantNames({{corner, "Corner Coffee Roasters"}}, now);
            }));
            if (shown.before == Before::tidiedAndUndone) QVERIFY(mossbridge::testing::undoAndWait(*runtime));
            break;
    }
    if (shown.relaunched) {
        runtime.reset();
        runtime = fixture.runtime();
    }

    // The control, drawn now (or, on the page kept, drawn again in place).
    std::unique_ptr<ReviewGroupCard> card;
    std::unique_ptr<SingleTransactionDetail> detail;
    QWidget* control = nullptr;
    QPushButton* approve = nullptr;
    switch (shown.control) {
        case Control::card: {
            std::optional<ReviewGroup> group;
            for (const ReviewGroup& each : ReviewQueue::groups(runtime->ledger())) {
                if (each.transactionIDs.size() == 2 && each.transactionIDs.front() == numberedUUID(kCoffee)) group = each;
            }
            QVERIFY(group && group->suggestion);
            card = std::make_unique<ReviewGroupCard>(*runtime, *group, true, std::function<void()>());
            card->show();
            card->rememberBox()->setChecked(shown.remember);
            control = card.get();
            approve = card->approveButton();
            break;
        }
        case Control::reviewPage:
            if (keptPage) {
                QVERIFY(mossbridge::testing::waitUntilUpToDate(*review));
            } else {
                QVERIFY(openReview());
            }
            QVERIFY(reviewCard());
            reviewCard()->rememberBox()->setChecked(shown.remember);
            control = reviewCard();
            approve = reviewCard()->approveButton();
            break;
        case Control::detail:
            detail = std::make_unique<SingleTransactionDetail>(*runtime, *runtime->ledger().transaction(
                                                                             numberedUUID(kCoffee)),
                                                               nullptr, SingleTransactionDetail::SourceLine());
            detail->show();
            detail->rememberSwitch()->setChecked(shown.remember);
            control = detail.get();
            approve = detail->approveButton();
            break;
    }
    const QString drawn = QString::fromStdString(shown.shows) + QStringLiteral(" \u00B7 Groceries");
    QVERIFY2(headline(*control).endsWith(drawn), qPrintable(headline(*control) + " drawn, not " + drawn));
    QVERIFY(approve && approve->isVisible() && approve->isEnabled());

    // The press, with what lands before its turn queued behind a write in flight.
    Gate gate;
    if (shown.mergedBeforeItsTurn) {
        LedgerEdit held("the note", LedgerEdit::keyedByRecords(), [&gate, now = fixture.now()](Ledger& ledger) {
            gate.pass();
            return mossbridge::testing::addNote(ledger, "Checked with the receipt", now);
        });
        held.away = true;
        runtime->edit(std::move(held));
        const UUID from = runtime->ledger().merchantNamed(shown.shows)->id;
        runtime->edit("the merge", LedgerEdit::keyedByRecords(),
                      [from](Ledger& ledger) { return ledger.mergeMerchants(from, numberedUUID(kHarborRoasters)); });
        QVERIFY(runtime->isSaving());
    }
    const std::size_t merchants = runtime->ledger().merchants.size() - (shown.mergedBeforeItsTurn ? 1 : 0);
    QTest::mouseClick(approve, Qt::LeftButton);
    gate.open = true;
    QVERIFY(mossbridge::testing::waitForSaves(*runtime));
    QVERIFY2(runtime->errorMessage().isEmpty(), qPrintable(runtime->errorMessage()));

    // Filed as shown, under the merchant it named: nothing made, nothing taken from the merchant a merge joined.
    const Ledger& ledger = runtime->ledger();
    const Merchant* filed = ledger.merchant(numberedUUID(shown.filedUnder));
    QVERIFY(filed);
    for (int n : rows) {
        const LedgerTransaction* row = ledger.transaction(numberedUUID(n));
        QVERIFY(row);
        const Merchant* under = ledger.merchant(row->merchantID);
        QVERIFY2(row->merchantID == filed->id,
                 qPrintable(QString("row %1 filed under %2").arg(n).arg(under ? QString::fromStdString(under->name)
                                                                                : QStringLiteral("no merchant"))));
        QCOMPARE(row->categoryID, std::optional<UUID>(numberedUUID(kGroceries)));
        QCOMPARE(row->method, MatchMethod::manual);
        QCOMPARE(row->review, ReviewState::confirmed);
    }
    QCOMPARE(ledger.merchants.size(), merchants);
    QCOMPARE(ledger.undoLabel().value_or(""), std::string("Approve suggestion"));
    const std::string bankText = MerchantText("CORNER COFFEE 12").key;
    for (const Merchant& each : ledger.merchants) {
        const auto holds = [&each](const std::string& key) {
            return std::find(each.keys.begin(), each.keys.end(), key) != each.keys.end();
        };
        const bool isFiled = each.id == filed->id;
        QVERIFY2(holds(kLearned) == isFiled, qPrintable(QString::fromStdString(each.name) + " and " + kLearned));
        QVERIFY2(holds(bankText) == (isFiled && shown.remember),
                 qPrintable(QString::fromStdString(each.name) + " and the bank text"));
    }
}

QTEST_MAIN(SuggestedMerchantTests)
#include "SuggestedMerchantTests.moc"
