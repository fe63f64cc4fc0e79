// What stays on the error bar after a refused change, step by step, for the changes whose trace is more than one
// record: an approval that names a merchant and may teach it, a typed merchant remembered, a savings goal kept in
// the report currency of its moment, a new wallet, an import, a budget stored under an id of its own, and Undo
// between. Each change is asked for the way its control asks for it, over a real data file whose disk refuses the
// changes marked refused and takes the others. A refusal stays named exactly while the ledger as saved differs, as
// the user sees it, from the ledger had the refused change been saved then and every save since made after it.

#include <algorithm>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "AppTestSupport.h"
#include "ChangeControls.h"
#include "FaultyVFS.h"
#include "../Import/ImportTestSupport.h"
#include "Import/ImportModel.h"
#include "Intelligence/IntelligenceController.h"
#include "Intelligence/IntelligenceTasks.h"
#include "Intelligence/ScriptedModel.h"
#include "Ledger/Ledger.h"
#include "ModelTestLimits.h"
#include "ReviewHousehold.h"
#include "Reports/SavingsGoalView.h"
#include "Review/ReviewAndRules.h"
#include "Review/ReviewGroupCard.h"
#include "Rules/MerchantEditorSheet.h"
#include "Runtime/LedgerRuntime.h"
#include "Settings/CategoriesSection.h"
#include "Shell/MainWindow.h"
#include "Transactions/ManualTransactionSheet.h"
#include "Transactions/TransactionActions.h"
#include "Transactions/TransactionEntrySheets.h"

using namespace mossbridge;
using mossbridge::testing::AppFixture;
using mossbridge::testing::numberedUUID;

namespace {

// The household: the Review household's card and charges (TACO SHACK 100 to 102, BOOK NOOK 110, a Zelle payment
// 120), a cash wallet 11 and a euro account 12 (so that the reports offer a second currency), and a fourth category,
// Groceries 23. Row 130 waits with a suggestion naming a merchant no ledger here has; row 131 was filed by the model
// under its merchant Harbor News 200. Dining has a budget stored under an id of its own (300), as a file of an
// earlier version keeps it; the monthly savings goal is 500.00 in dollars, the report currency.
constexpr int kCard = 10, kWallet = 11, kEuroAccount = 12;
constexpr int kDining = 20, kBooks = 21, kGroceries = 23;
constexpr int kTaco = 100, kBookNook = 110, kSuggested = 130, kModelFiled = 131;
constexpr int kHarborNews = 200, kOwnBudget = 300;

Ledger casesHousehold() {
    Ledger ledger = testing::reviewHousehold();
    Account wallet;
    wallet.id = numberedUUID(kWallet);
    wallet.name = "Wallet";
    wallet.type = AccountType::cash;
    wallet.currency = "USD";
    ledger.accounts.push_back(wallet);
    Account euros;
    euros.id = numberedUUID(kEuroAccount);
    euros.name = "Euro Savings";
    euros.type = AccountType::savings;
    euros.currency = "EUR";
    ledger.accounts.push_back(euros);
    ledger.categories.push_back(LedgerCategory{numberedUUID(kGroceries), "Groceries", CategoryGroup::expense, 2});

    LedgerTransaction suggested = testing::cardCharge(kSuggested, 10, -3'100, "LAKESIDE GRILL 77");
    Suggestion suggestion;
    suggestion.merchantName = "Lakeside Grill";
    suggestion.categoryID = numberedUUID(kDining);
    suggestion.kind = TransactionKind::expense;
    suggestion.source = MatchMethod::ai;
    suggestion.reason = "A grill by the lake.";
    suggested.suggestion = suggestion;
    suggested.method = MatchMethod::ai;
    suggested.review = ReviewState::suggested;
    ledger.transactions.put(suggested);

    Merchant news;
    news.id = numberedUUID(kHarborNews);
    news.name = "Harbor News";
    ledger.merchants.put(news);
    LedgerTransaction filed = testing::cardCharge(kModelFiled, 11, -450, "HARBOR NEWS 12");
    filed.kind = TransactionKind::expense;
    filed.categoryID = numberedUUID(kBooks);
    filed.merchantID = news.id;
    filed.method = MatchMethod::ai;
    filed.review = ReviewState::automatic;
    ledger.transactions.put(filed);

    ledger.budgets.push_back(Budget{numberedUUID(kOwnBudget), numberedUUID(kDining), 10'000});
    ledger.settings.update([](LedgerSettings& settings) {
        settings.reportCurrency = "USD";
        settings.monthlySavingsGoal = 50'000;
        settings.monthlySavingsGoalCurrency = "USD";
    });
    return ledger;
}

// The changes of the table, each as its control asks for it.
enum class Change {
    approveSuggested,            // the detail pane's "Approve" of row 130's suggestion
    approveSuggestedRemembered,  // the same with "Remember for similar transactions"
    categoryOfSuggested,         // the list's "Set Spending Category" › Dining on row 130
    looksRightOfModelFiled,      // the detail pane's "Looks Right" on row 131
    categoryOfModelFiled,        // the list's "Set Spending Category" › Dining on row 131
    cornerBakeryRemembered,      // the detail's editor on row 100: "Corner Bakery" typed, Dining, remembered
    cornerBakery,                // the same, not remembered
    cornerBakeryTransfer,        // "Corner Bakery" typed on row 100 again, kind transfer, not remembered
    cornerBakeryOnBookNook,      // "Corner Bakery" typed on row 110, Dining, not remembered
    categoryOfTaco,              // the list's "Set Spending Category" › Dining on row 100
    booksBudget,                 // a budget of 60 typed for Books (touches nothing else here)
    undo,                        // Edit › Undo
    euros,                       // the reports' currency picker: EUR
    dollars,                     // the reports' currency picker: USD
    savingsGoal,                 // the savings goal typed: 500
    savingsGoalEmptied,          // the savings goal field emptied
    createWallet,                // "Create Wallet" of one "New cash wallet" sheet, kept open across its presses
    importFirstFile,             // the Import screen: a bank file of two charges, imported into the card
    importSecondFile,            // another file of one charge
    diningBudgetEmptied,         // Dining's budget field emptied
    diningBudget,                // an amount typed for Dining: 125
    // Undo and retries over the same records.
    correctionOfTaco,            // the correction sheet of row 100: a new amount (-27.50) with its reason, Save (in
                                 // the sheet still open after a refusal)
};

struct Step {
    Change change;
    bool refused = false;
    // Refused by a disk that fails one write and takes the next (else by one that refuses every write until given
    // back).
    bool once = false;
    // The refusals (counted from 0 in the order of the refused steps) named after this step, in order; absent: not
    // looked at.
    std::optional<QList<int>> named;
};

}  // namespace

Q_DECLARE_METATYPE(Change)
Q_DECLARE_METATYPE(Step)

namespace {

Step saved(Change change, QList<int> named) { return Step{change, false, false, std::move(named)}; }
Step refused(Change change, QList<int> named) { return Step{change, true, false, std::move(named)}; }
Step refusedOnce(Change change, QList<int> named) { return Step{change, true, true, std::move(named)}; }

// The table's changes over one runtime, through the screens' controls.
class Controls {
public:
    Controls(LedgerRuntime& runtime, const QString& folder) : runtime_(runtime), controls_(runtime), folder_(folder) {}
    ~Controls() { ImportModel::setAfterImport({}); }

    void make(Change change) {
        const UUID dining = numberedUUID(kDining);
        switch (change) {
            case Change::approveSuggested: controls_.detailApprove(numberedUUID(kSuggested), false); break;
            case Change::approveSuggestedRemembered: controls_.detailApprove(numberedUUID(kSuggested), true); break;
            case Change::categoryOfSuggested: controls_.listCategory({numberedUUID(kSuggested)}, "Dining"); break;
            case Change::looksRightOfModelFiled: controls_.detailLooksRight(numberedUUID(kModelFiled)); break;
            case Change::categoryOfModelFiled: controls_.listCategory({numberedUUID(kModelFiled)}, "Dining"); break;
            case Change::cornerBakeryRemembered:
                controls_.detailFiling(numberedUUID(kTaco), QStringLiteral("Corner Bakery"), TransactionKind::expense,
                                       dining, true);
                break;
            case Change::cornerBakery:
                controls_.detailFiling(numberedUUID(kTaco), QStringLiteral("Corner Bakery"), TransactionKind::expense,
                                       dining, false);
                break;
            case Change::cornerBakeryOnBookNook:
                controls_.detailFiling(numberedUUID(kBookNook), QStringLiteral("Corner Bakery"),
                                       TransactionKind::expense, dining, false);
                break;
            case Change::cornerBakeryTransfer:
                controls_.detailFiling(numberedUUID(kTaco), QStringLiteral("Corner Bakery"), TransactionKind::transfer,
                                       std::nullopt, false);
                break;
            case Change::categoryOfTaco: controls_.listCategory({numberedUUID(kTaco)}, "Dining"); break;
            case Change::booksBudget: controls_.budget(numberedUUID(kBooks), "60"); break;
            case Change::undo: controls_.undo(); break;
            case Change::euros: QVERIFY(controls_.reportCurrency("EUR")); break;
            case Change::dollars: QVERIFY(controls_.reportCurrency("USD")); break;
            case Change::savingsGoal: controls_.savingsGoal("500"); break;
            case Change::savingsGoalEmptied: controls_.savingsGoal(""); break;
            case Change::createWallet: {
                if (!wallet_) {
                    wallet_ = std::make_unique<NewCashWalletSheet>(runtime_);
                    wallet_->show();
                    wallet_->nameField()->setText("Trip cash");
                    wallet_->openingField()->setText("40");
                }
                QVERIFY(wallet_->isVisible());
                wallet_->saveButton()->click();
                mossbridge::testing::waitForSaves(runtime_);
                break;
            }
            case Change::importFirstFile:
                controls_.importFile(bankFile("Chase1234.csv",
                                              "DEBIT,03/12/2026,CORNER CAFE,-4.50,DEBIT_CARD,100.00,,\n"
                                              "DEBIT,03/13/2026,HILLTOP HARDWARE,-31.00,DEBIT_CARD,69.00,,\n"),
                                     numberedUUID(kCard));
                break;
            case Change::importSecondFile:
                controls_.importFile(bankFile("Chase1234-april.csv",
                                              "DEBIT,03/14/2026,RIVERSIDE BAKERY,-7.25,DEBIT_CARD,61.75,,\n"),
                                     numberedUUID(kCard));
                break;
            case Change::diningBudgetEmptied: controls_.budget(dining, ""); break;
            case Change::diningBudget: controls_.budget(dining, "125"); break;
            case Change::correctionOfTaco: {
                if (!correction_ || !correction_->isVisible()) {
                    correction_ = std::make_unique<TransactionCorrectionSheet>(runtime_, numberedUUID(kTaco));
                    correction_->show();
                    correction_->amountField()->setText("-27.50");
                    correction_->reasonField()->setPlainText("The receipt says 27.50.");
                }
                correction_->saveButton()->click();
                mossbridge::testing::waitForSaves(runtime_);
                break;
            }
        }
    }

    NewCashWalletSheet* walletSheet() const { return wallet_.get(); }

private:
    // A bank export of the card's bank with the given rows, written into the test's folder once.
    QString bankFile(const QString& name, const QByteArray& rows) {
        const QString path = folder_ + "/inbox/" + name;
        if (!QFile::exists(path)) {
            testing::writeText(path, "Details,Posting Date,Description,Amount,Type,Balance,Check or Slip #\n" + rows);
            // An import reads no model here: what runs after it would say on the bar that none is set up.
            ImportModel::setAfterImport([](LedgerRuntime&) {});
        }
        return path;
    }

    LedgerRuntime& runtime_;
    mossbridge::testing::ChangeControls controls_;
    QString folder_;
    std::unique_ptr<NewCashWalletSheet> wallet_;
    std::unique_ptr<TransactionCorrectionSheet> correction_;
};

// The line of the bar that names a refusal: the line the refusal added.
QString addedLine(const QString& before, const QString& after) {
    const QStringList was = before.split('\n', Qt::SkipEmptyParts);
    for (const QString& line : after.split('\n', Qt::SkipEmptyParts)) {
        if (!was.contains(line)) return line;
    }
    return {};
}

}  // namespace

class RefusedChangeCasesTests : public QObject {
    Q_OBJECT

private slots:
    void theBarNamesWhatASaveHasNotSetAgain_data();
    void theBarNamesWhatASaveHasNotSetAgain();
    void aRefusalIsJudgedByWhatItWouldSet_data();
    void aRefusalIsJudgedByWhatItWouldSet();
    void aChangeRefusedTwiceIsNamedOnce_data();
    void aChangeRefusedTwiceIsNamedOnce();
    void twoChangesUnderOneKeyAreTwoRefusals();
    void anEntryTheLedgerRefusesIsTheSheetsAlone_data();
    void anEntryTheLedgerRefusesIsTheSheetsAlone();
    void aModelRunsRefusalGoesOnceWhatItWouldSetIsSet_data();
    void aModelRunsRefusalGoesOnceWhatItWouldSetIsSet();
    void aRefusalGoesOnceTheLedgerShowsAllOfIt_data();
    void aRefusalGoesOnceTheLedgerShowsAllOfIt();
};

void RefusedChangeCasesTests::theBarNamesWhatASaveHasNotSetAgain_data() {
    QTest::addColumn<QList<Step>>("steps");
    using C = Change;

    // "Approve" files the row under a merchant it makes, and remembered it teaches that merchant the bank text: the
    // list's category of the row sets neither.
    QTest::newRow("Approve, then the list's category of its row")
        << QList<Step>{refused(C::approveSuggested, {0}), saved(C::categoryOfSuggested, {0})};
    QTest::newRow("Approve remembered, then the list's category of its row")
        << QList<Step>{refused(C::approveSuggestedRemembered, {0}), saved(C::categoryOfSuggested, {0})};
    QTest::newRow("Approve, then Approve again")
        << QList<Step>{refused(C::approveSuggested, {0}), saved(C::approveSuggested, {})};
    QTest::newRow("Approve remembered, then Approve remembered again")
        << QList<Step>{refused(C::approveSuggestedRemembered, {0}), saved(C::approveSuggestedRemembered, {})};
    QTest::newRow("Approve remembered, then Approve without Remember")
        << QList<Step>{refused(C::approveSuggestedRemembered, {0}), saved(C::approveSuggested, {0})};
    // "Looks Right" keeps the model's filing as the user's and teaches the merchant; the list's category does not.
    QTest::newRow("Looks Right, then the list's category of its row")
        << QList<Step>{refused(C::looksRightOfModelFiled, {0}), saved(C::categoryOfModelFiled, {0})};
    QTest::newRow("Looks Right, then Looks Right again")
        << QList<Step>{refused(C::looksRightOfModelFiled, {0}), saved(C::looksRightOfModelFiled, {})};

    // A typed merchant remembered: the bank text it would learn and its category are written by none of these.
    QTest::newRow("Corner Bakery remembered, then its row again unremembered, Undo, another row, an unrelated save")
        << QList<Step>{refused(C::cornerBakeryRemembered, {0}), saved(C::cornerBakery, {0}), saved(C::undo, {0}),
                       saved(C::cornerBakeryOnBookNook, {0}), saved(C::booksBudget, {0})};
    QTest::newRow("Corner Bakery remembered, then the same again")
        << QList<Step>{refused(C::cornerBakeryRemembered, {0}), saved(C::cornerBakeryRemembered, {})};

    // The goal is kept in the report currency of its moment: typed again at its amount after the currency changed,
    // it would move to euros, which no later change of the currency does.
    QTest::newRow("the savings goal after a currency change, the currency back, then the goal in euros")
        << QList<Step>{saved(C::euros, {}),          refused(C::savingsGoal, {0}), refused(C::dollars, {0, 1}),
                       saved(C::dollars, {0}),       saved(C::euros, {0}),         saved(C::savingsGoal, {})};
    // Emptying an empty goal writes nothing: there is nothing to lose.
    QTest::newRow("the savings goal emptied when it is empty")
        << QList<Step>{saved(C::savingsGoalEmptied, {}), refused(C::savingsGoalEmptied, {})};

    // Pressed again in the same sheet, the wallet is the very one the refused press would have made.
    QTest::newRow("Create Wallet, then pressed again")
        << QList<Step>{refused(C::createWallet, {0}), saved(C::createWallet, {})};

    // Imported again, the file's rows are all in the ledger; another file's are not those.
    QTest::newRow("an import, then the same file again")
        << QList<Step>{refused(C::importFirstFile, {0}), saved(C::importFirstFile, {})};
    QTest::newRow("an import, then another file")
        << QList<Step>{refused(C::importFirstFile, {0}), saved(C::importSecondFile, {0})};

    // A budget is its category's budget whatever its id: an amount saved replaces the emptying.
    QTest::newRow("a budget of an earlier version emptied, then an amount")
        << QList<Step>{refused(C::diningBudgetEmptied, {0}), saved(C::diningBudget, {})};

    // Undo takes back the saved change it undoes, not the refused one.
    QTest::newRow("a category, then another save, then Undo of it")
        << QList<Step>{refused(C::categoryOfTaco, {0}), saved(C::cornerBakeryOnBookNook, {0}), saved(C::undo, {0})};
    // Saved after all, nothing of it is lost and it leaves the bar; the Undo that follows is the user's own choice.
    QTest::newRow("a category, then the same saved, then Undo")
        << QList<Step>{refused(C::categoryOfTaco, {0}), saved(C::categoryOfTaco, {}), saved(C::undo, {})};

    // --- Undo over a record a refused change set too, and retries told by what they set ---
    // Undo takes back the fields its step set (the category) and leaves what the refused correction set on the same
    // row (its amount and reason): the correction is still lost. Both set the row's evidence, so what the undo would
    // have left there can't be told: the refusal stays until dismissed, also once the correction is saved.
    QTest::newRow("the list's category saved, its row's correction, Undo of the category")
        << QList<Step>{saved(C::categoryOfTaco, {}), refused(C::correctionOfTaco, {0}), saved(C::undo, {0})};
    QTest::newRow("the list's category saved, its row's correction, Undo, the correction saved")
        << QList<Step>{saved(C::categoryOfTaco, {}), refused(C::correctionOfTaco, {0}), saved(C::undo, {0}),
                       saved(C::correctionOfTaco, {0})};
    QTest::newRow("a detail filing saved, its row's correction, Undo of the filing")
        << QList<Step>{saved(C::cornerBakery, {}), refused(C::correctionOfTaco, {0}), saved(C::undo, {0})};
    // The correction first, then the category saved and undone: the undo takes back the category's fields as the
    // corrected row had them, so the correction is still lost, and goes once it is saved.
    QTest::newRow("a correction, the list's category saved on its row, Undo, the correction saved")
        << QList<Step>{refused(C::correctionOfTaco, {0}), saved(C::categoryOfTaco, {0}), saved(C::undo, {0}),
                       saved(C::correctionOfTaco, {})};
    QTest::newRow("a correction, a detail filing saved on its row, Undo, the correction saved")
        << QList<Step>{refused(C::correctionOfTaco, {0}), saved(C::cornerBakery, {0}), saved(C::undo, {0}),
                       saved(C::correctionOfTaco, {})};
    // The correction saved after all: the Undo then takes back the correction, the user's own choice.
    QTest::newRow("the list's category saved, its row's correction, the correction saved, Undo")
        << QList<Step>{saved(C::categoryOfTaco, {}), refused(C::correctionOfTaco, {0}), saved(C::correctionOfTaco, {}),
                       saved(C::undo, {})};
    // "Approve" without "Remember" shares the row's key with the refused one with it, but sets less: it is no retry,
    // draws ids of its own, and its Undo takes back its own approval only.
    QTest::newRow("Approve remembered, then Approve without Remember, then Undo")
        << QList<Step>{refused(C::approveSuggestedRemembered, {0}), saved(C::approveSuggested, {0}),
                       saved(C::undo, {0})};
    QTest::newRow("Approve remembered, then Approve without Remember, Undo, then Approve remembered")
        << QList<Step>{refused(C::approveSuggestedRemembered, {0}), saved(C::approveSuggested, {0}),
                       saved(C::undo, {0}), saved(C::approveSuggestedRemembered, {})};
    // Undo of a step a later save made otherwise over the refused change: the row's category is set first, then
    // "Corner Bakery" remembered is filed on it (the merchant learns the row's bank text and files its sister rows),
    // and the Undo of that is refused: there the row keeps only its category and the merchant is gone. Filed again as
    // a transfer, the saved row changes only its kind and category, where the refused Undo would have left the row
    // to be given a merchant too. The Undo of that filing takes back there what it changed there: the merchant it
    // made goes with it, so once the remembered filing is undone as well, nothing of the refused Undo is lost.
    for (const bool once : {false, true}) {
        const auto refusedUndo = [once](QList<int> named) {
            return once ? refusedOnce(C::undo, std::move(named)) : refused(C::undo, std::move(named));
        };
        QTest::addRow("a category, Corner Bakery remembered, Undo refused%s, the row filed as a transfer, Undo, Undo",
                      once ? " by a write failing once" : "")
            << QList<Step>{saved(C::categoryOfTaco, {}),      saved(C::cornerBakeryRemembered, {}),
                           refusedUndo({0}),                  saved(C::cornerBakeryTransfer, {0}),
                           saved(C::undo, {0}),               saved(C::undo, {})};
    }
    // The same Approve asked again sets what the refused one set: a retry, which takes the failure away.
    QTest::newRow("Approve without Remember, then the same again, then Undo")
        << QList<Step>{refused(C::approveSuggested, {0}), saved(C::approveSuggested, {}), saved(C::undo, {})};
}

void RefusedChangeCasesTests::theBarNamesWhatASaveHasNotSetAgain() {
    QFETCH(QList<Step>, steps);
    mossbridge::testing::FaultyVFS disk;
    AppFixture fixture;
    auto runtime = fixture.runtimeWith(casesHousehold());
    Controls controls(*runtime, fixture.folder());

    QStringList sentences;  // of each refusal, in order
    for (qsizetype i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        const QString before = runtime->errorMessage();
        const int revision = runtime->revision();
        if (step.refused && step.once) {
            disk.failAt(1);
            controls.make(step.change);
            mossbridge::testing::waitForSaves(*runtime);
            disk.disarm();
            QCOMPARE(runtime->revision(), revision);
            sentences << addedLine(before, runtime->errorMessage());
        } else if (step.refused) {
            mossbridge::testing::refusing(disk, *runtime, [&] { controls.make(step.change); });
            QCOMPARE(runtime->revision(), revision);
            sentences << addedLine(before, runtime->errorMessage());
        } else {
            controls.make(step.change);
            QVERIFY2(runtime->revision() > revision || step.change == Change::savingsGoalEmptied,
                     qPrintable(QString("step %1 was not saved: %2").arg(i).arg(runtime->errorMessage())));
        }
        if (QTest::currentTestFailed()) return;
        if (!step.named) continue;
        const QList<int>& named = *step.named;
        const QString where = QString("after step %1: %2").arg(i).arg(runtime->errorMessage());
        // What quitting asks about, and the bar.
        QVERIFY2(runtime->unsavedChangeCount() == named.size(),
                 qPrintable(QString("%1 named, not %2, ").arg(runtime->unsavedChangeCount()).arg(named.size()) + where));
        if (named.isEmpty()) {
            QVERIFY2(runtime->errorMessage().isEmpty(), qPrintable(where));
        } else {
            for (int refusal : named) {
                QVERIFY2(!sentences[refusal].isEmpty() && runtime->errorMessage().contains(sentences[refusal]),
                         qPrintable(QString("refusal %1 (%2) is not named ").arg(refusal).arg(sentences[refusal]) + where));
            }
            if (named.size() == 1) {
                QCOMPARE(runtime->errorMessage(), sentences[named.front()]);
                QCOMPARE(MainWindow::unsavedQuestionText(1), QString("1 change couldn't be saved."));
            }
        }
    }
}

// --- Imports refused at their backup or their save, a restore between, and saves that write nothing -------------

namespace {

// What the cases below do besides the table's changes, each through its control.
enum class Act {
    change,               // one of the table's changes
    importBoth,           // the Import screen: both bank files dropped at once (first, then second), imported
    importBothSwapped,    // the same two files dropped in the other order
    backUp,               // Settings › Data: "Back Up Now"
    restoreNewest,        // Settings › Data: "Restore…" of the backup "Back Up Now" made last (confirmed)
    goalOnScreen,         // the Budgets tab's savings goal field: `typed`, then "Save Goal"
    pickerDollars,        // the reports' currency picker: USD, whatever it shows
    cornerBakeryOnBookNookRemembered,  // "Corner Bakery" typed on row 110, Dining, remembered
    // Two bank files of a card the household doesn't have yet, which the Import screen drafts one new account for.
    newCardBoth,          // the list emptied, both dropped at once, imported together into the drafted account
    newCardFirstListed,   // of the files still listed, the first alone imported (the others' "Include" off, then on)
    newCardSecondListed,  // of the files still listed, the second alone imported
    newCardFirstDropped,  // the list emptied, the first dropped on its own and imported as the screen drafts it
    newCardSecondDropped,  // the list emptied, the second dropped on its own and imported as the screen suggests
    newCardRenamed,       // the new account of every listed file renamed "Travel Card"
};

// How the disk takes the step.
enum class Disk { takes, refusesAll, refusesSave };

struct Move {
    Act act = Act::change;
    Change change = Change::undo;
    QString typed;
    Disk disk = Disk::takes;
    std::optional<QList<int>> named;
};

Move take(Change change, QList<int> named) { return Move{Act::change, change, {}, Disk::takes, std::move(named)}; }
Move take(Act act, QList<int> named, QString typed = {}) {
    return Move{act, Change::undo, std::move(typed), Disk::takes, std::move(named)};
}
Move refuse(Change change, QList<int> named) { return Move{Act::change, change, {}, Disk::refusesAll, std::move(named)}; }
Move refuse(Act act, QList<int> named, QString typed = {}) {
    return Move{act, Change::undo, std::move(typed), Disk::refusesAll, std::move(named)};
}
// Refused at its save, the safety backup before it made.
Move refuseSave(Act act, QList<int> named) { return Move{act, Change::undo, {}, Disk::refusesSave, std::move(named)}; }
Move refuseSave(Change change, QList<int> named) {
    return Move{Act::change, change, {}, Disk::refusesSave, std::move(named)};
}

}  // namespace

Q_DECLARE_METATYPE(Move)

namespace {

class MoreControls {
public:
    MoreControls(LedgerRuntime& runtime, const QString& folder, mossbridge::testing::FaultyVFS& disk)
        : runtime_(runtime), folder_(folder), disk_(disk), table_(runtime, folder), detail_(runtime),
          groups_(new SettingsGroups(runtime, nullptr, &owner_, refresh_,
                                     [&runtime](const BackupManager::Info& backup) { runtime.restore(backup); })),
          goal_(runtime, nullptr) {}

    void make(const Move& move) {
        switch (move.act) {
            case Act::change: table_.make(move.change); break;
            case Act::importBoth: importFiles({first(), second()}); break;
            case Act::importBothSwapped: importFiles({second(), first()}); break;
            case Act::backUp: backUp(); break;
            case Act::restoreNewest: restoreNewest(); break;
            case Act::goalOnScreen:
                goal_.field()->setText(move.typed);
                goal_.saveButton()->click();
                mossbridge::testing::waitForSaves(runtime_);
                break;
            case Act::pickerDollars: pickCurrency("USD"); break;
            case Act::cornerBakeryOnBookNookRemembered:
                detail_.detailFiling(numberedUUID(kBookNook), QStringLiteral("Corner Bakery"), TransactionKind::expense,
                                     numberedUUID(kDining), true);
                break;
            case Act::newCardBoth: importNewCard({newCardFirst(), newCardSecond()}); break;
            case Act::newCardFirstListed: importListedAlone(newCardFirst()); break;
            case Act::newCardSecondListed: importListedAlone(newCardSecond()); break;
            case Act::newCardFirstDropped: importNewCard({newCardFirst()}); break;
            case Act::newCardSecondDropped: importNewCard({newCardSecond()}); break;
            case Act::newCardRenamed: {
                ImportModel& imports = ImportModel::of(runtime_);
                for (const ImportFile& file : std::vector<ImportFile>(imports.files()))
                    imports.editDraft(file.id, [](ImportFile::NewAccountDraft& draft) { draft.name = "Travel Card"; });
                break;
            }
        }
    }

    // The writes and syncs a backup of the data file as it is now takes: the safety backup before a change is the
    // same copy, so a disk that fails the operation after them refuses the change's save and not its backup.
    std::int64_t backupOperations() {
        disk_.failAt(std::numeric_limits<std::int64_t>::max());
        BackupManager(std::filesystem::path(folder_.toStdString()) / "counted", 1).makeBackup(*runtime_.store(), "counted",
                                                                                             runtime_.now());
        const std::int64_t counted = disk_.operations();
        disk_.disarm();
        return counted;
    }

    // The bank files and the Import screen, for the cases after the table too.
    QString first() const { return bankFile("Chase1234.csv",
                                            "DEBIT,03/12/2026,CORNER CAFE,-4.50,DEBIT_CARD,100.00,,\n"
                                            "DEBIT,03/13/2026,HILLTOP HARDWARE,-31.00,DEBIT_CARD,69.00,,\n"); }
    QString second() const {
        return bankFile("Chase1234-april.csv", "DEBIT,03/14/2026,RIVERSIDE BAKERY,-7.25,DEBIT_CARD,61.75,,\n");
    }
    // The same files the table imports one at a time.
    QString bankFile(const QString& name, const QByteArray& rows) const {
        const QString path = folder_ + "/inbox/" + name;
        if (!QFile::exists(path)) {
            testing::writeText(path, "Details,Posting Date,Description,Amount,Type,Balance,Check or Slip #\n" + rows);
            ImportModel::setAfterImport([](LedgerRuntime&) {});
        }
        return path;
    }

    // The Import screen: the list emptied, `paths` dropped at once in that order, each filed into the card, "Import".
    void importFiles(const QStringList& paths) {
        ImportModel& imports = ImportModel::of(runtime_);
        const auto idle = [&imports] { return QTest::qWaitFor([&imports] { return !imports.isBusy(); }, 20000); };
        QVERIFY(idle());
        imports.clear();
        imports.add(paths);
        QVERIFY(idle());
        QCOMPARE(imports.files().size(), std::size_t(paths.size()));
        for (const ImportFile& file : std::vector<ImportFile>(imports.files())) {
            if (!file.choice.isExisting())
                imports.setChoice(ImportFile::AccountChoice::existing(numberedUUID(kCard)), file.id);
            QVERIFY(idle());
        }
        QCOMPARE(imports.readyFiles().size(), std::size_t(paths.size()));
        imports.commit(QString());
        QVERIFY(idle());
        mossbridge::testing::waitForSaves(runtime_);
    }
    // The table's rows again, exported for a card numbered 5678, which no account of the household is.
    QString newCardFirst() const {
        return bankFile("Chase5678.csv", "DEBIT,03/12/2026,CORNER CAFE,-4.50,DEBIT_CARD,100.00,,\n"
                                         "DEBIT,03/13/2026,HILLTOP HARDWARE,-31.00,DEBIT_CARD,69.00,,\n");
    }
    QString newCardSecond() const {
        return bankFile("Chase5678-april.csv", "DEBIT,03/14/2026,RIVERSIDE BAKERY,-7.25,DEBIT_CARD,61.75,,\n");
    }

    // The Import screen: the list emptied, `paths` dropped at once, each going where the screen suggests (the
    // files of one new card to the one account it drafts, or to the account an import made of them), "Import".
    void importNewCard(const QStringList& paths) {
        ImportModel& imports = ImportModel::of(runtime_);
        const auto idle = [&imports] { return QTest::qWaitFor([&imports] { return !imports.isBusy(); }, 20000); };
        QVERIFY(idle());
        imports.clear();
        imports.add(paths);
        QVERIFY(idle());
        QCOMPARE(imports.files().size(), std::size_t(paths.size()));
        for (const ImportFile& file : imports.files()) {
            QVERIFY2(file.choice.isNew() || (file.choice.isExisting() && file.choice.accountID != numberedUUID(kCard)),
                     file.fileName().c_str());
            if (file.choice.isNew()) QCOMPARE(file.draft.id, imports.files().front().draft.id);
        }
        QCOMPARE(imports.readyFiles().size(), std::size_t(paths.size()));
        imports.commit(QString());
        QVERIFY(idle());
        mossbridge::testing::waitForSaves(runtime_);
    }
    // Of the files listed, `path` alone imported: the others' "Include" off, then on again.
    void importListedAlone(const QString& path) {
        ImportModel& imports = ImportModel::of(runtime_);
        const auto idle = [&imports] { return QTest::qWaitFor([&imports] { return !imports.isBusy(); }, 20000); };
        QVERIFY(idle());
        for (const ImportFile& file : std::vector<ImportFile>(imports.files())) imports.setInclude(file.id, file.path == path.toStdString());
        QCOMPARE(imports.readyFiles().size(), std::size_t(1));
        imports.commit(QString());
        QVERIFY(idle());
        mossbridge::testing::waitForSaves(runtime_);
        for (const ImportFile& file : std::vector<ImportFile>(imports.files())) imports.setInclude(file.id, true);
    }

    mossbridge::testing::ChangeControls& detail() { return detail_; }
    Controls& table() { return table_; }

private:
    void backUp() {
        std::unique_ptr<QWidget> section(groups_->dataSection());
        auto* button = section->findChild<QPushButton*>("backUpNow");
        QVERIFY(button);
        const std::size_t before = runtime_.backups().list().size();
        button->click();
        QTRY_VERIFY_WITH_TIMEOUT(!runtime_.isBackingUp(), 20000);
        QVERIFY2(runtime_.backups().list().size() > before, qPrintable(runtime_.errorMessage()));
        for (const BackupManager::Info& backup : runtime_.backups().list()) {
            if (backup.reason == "manual" && !made_.contains(QString::fromStdString(backup.url.string())))
                newest_ = QString::fromStdString(backup.url.string());
        }
        made_ << newest_;
    }

    void restoreNewest() {
        QVERIFY2(!newest_.isEmpty(), "no backup was made to restore");
        std::unique_ptr<QWidget> section(groups_->dataSection());
        section->setParent(&owner_);
        groups_->refreshData(section.get());
        QPushButton* restore = nullptr;
        for (QWidget* row : section->findChildren<QWidget*>("backupRow")) {
            if (row->property("backupPath").toString() == newest_) restore = row->findChild<QPushButton*>("restoreBackup");
        }
        QVERIFY2(restore, "the backup is not listed");
        const int revision = runtime_.revision();
        restore->click();
        QTRY_VERIFY_WITH_TIMEOUT(!runtime_.isRestoring() && !runtime_.isSaving(), 20000);
        QVERIFY2(runtime_.revision() > revision, qPrintable(runtime_.errorMessage()));
        QTRY_VERIFY_WITH_TIMEOUT(!runtime_.isCheckingOrBackingUp(), 20000);
    }

    void pickCurrency(const QString& code) {
        ReportCurrencyPicker picker(runtime_);
        QComboBox* box = picker.picker();
        const int chosen = box->findText(code);
        QVERIFY(chosen >= 0);
        box->setCurrentIndex(chosen);
        emit box->activated(chosen);
        mossbridge::testing::waitForSaves(runtime_);
    }

    LedgerRuntime& runtime_;
    QString folder_;
    mossbridge::testing::FaultyVFS& disk_;
    Controls table_;
    mossbridge::testing::ChangeControls detail_;
    SettingsGroups::Refresh refresh_ = [](const LedgerChange&) {};
    QWidget owner_;
    SettingsGroups* groups_;
    SavingsGoalSettings goal_;
    QStringList made_;
    QString newest_;
};

}  // namespace

void RefusedChangeCasesTests::aRefusalIsJudgedByWhatItWouldSet_data() {
    QTest::addColumn<QList<Move>>("moves");
    using C = Change;

    // An import refused at its safety backup is decided by what it would import, as one refused at its save is; the
    // two refusals of one import are one change, named by the newer sentence.
    QTest::newRow("an import refused at its backup, then at its save")
        << QList<Move>{refuse(C::importFirstFile, {0}), refuseSave(C::importFirstFile, {1})};
    QTest::newRow("an import refused at its save, then at its backup")
        << QList<Move>{refuseSave(C::importFirstFile, {0}), refuse(C::importFirstFile, {1})};
    QTest::newRow("an import refused at its backup and its save, then saved")
        << QList<Move>{refuse(C::importFirstFile, {0}), refuseSave(C::importFirstFile, {1}),
                       take(C::importFirstFile, {})};
    // Dropped again onto the card that holds every row of it, the import brings nothing in: nothing of it is lost.
    QTest::newRow("an import refused at its backup when the card holds every row of it")
        << QList<Move>{take(C::importFirstFile, {}), refuse(C::importFirstFile, {})};
    QTest::newRow("an import refused at its backup when the card holds another file")
        << QList<Move>{take(C::importSecondFile, {}), refuse(C::importFirstFile, {0})};

    // The records an import makes do not hang on the order its files were dropped in.
    QTest::newRow("two files refused at their save, then dropped in the other order")
        << QList<Move>{refuseSave(Act::importBoth, {0}), take(Act::importBothSwapped, {})};
    QTest::newRow("two files refused at their backup, then dropped in the other order")
        << QList<Move>{refuse(Act::importBoth, {0}), take(Act::importBothSwapped, {})};
    QTest::newRow("two files refused, then only one of them")
        << QList<Move>{refuseSave(Act::importBoth, {0}), take(C::importSecondFile, {0})};

    // A restore: each refusal is judged against the ledger restored.
    QTest::newRow("a currency refused, a backup restored, then the currency saved")
        << QList<Move>{refuse(C::euros, {0}), take(Act::backUp, {0}), take(Act::restoreNewest, {0}),
                       take(C::euros, {})};
    QTest::newRow("a currency refused, a backup restored, then another save")
        << QList<Move>{refuse(C::euros, {0}), take(Act::backUp, {0}), take(Act::restoreNewest, {0}),
                       take(C::booksBudget, {0})};
    QTest::newRow("a currency refused, then a backup that holds it restored")
        << QList<Move>{take(C::euros, {}), take(Act::backUp, {}), take(C::dollars, {}), refuse(C::euros, {0}),
                       take(Act::restoreNewest, {})};

    // Compared as the user sees: learned bank texts are a set; an empty goal has no currency.
    QTest::newRow("Corner Bakery remembered, the merchant learns another row, then the first again")
        << QList<Move>{refuse(C::cornerBakeryRemembered, {0}), take(Act::cornerBakeryOnBookNookRemembered, {0}),
                       take(C::cornerBakeryRemembered, {})};
    QTest::newRow("the goal emptied in dollars, a goal in euros refused, then the goal emptied")
        << QList<Move>{take(C::savingsGoalEmptied, {}), take(C::euros, {}), refuse(C::savingsGoal, {0}),
                       take(C::savingsGoalEmptied, {})};
    QTest::newRow("the goal emptied in dollars, a goal in euros refused, then another save")
        << QList<Move>{take(C::savingsGoalEmptied, {}), take(C::euros, {}), refuse(C::savingsGoal, {0}),
                       take(C::booksBudget, {0})};

    // A save that writes nothing still reaches the decision: what the screen shows stored is what the user chose.
    QTest::newRow("a goal refused on screen, then the stored goal typed and saved")
        << QList<Move>{refuse(Act::goalOnScreen, {0}, "750"), take(Act::goalOnScreen, {}, "500.00")};
    QTest::newRow("a goal refused on screen, then another save")
        << QList<Move>{refuse(Act::goalOnScreen, {0}, "750"), take(C::booksBudget, {0})};
    QTest::newRow("a currency refused, then the stored currency picked")
        << QList<Move>{refuse(C::euros, {0}), take(Act::pickerDollars, {})};

    // An account an import makes is told by its name and kind: two files of a new card refused together, then
    // brought in one at a time, make the account the screen drafted, with every row once. Renamed, it is another.
    for (const bool atSave : {false, true}) {
        const auto refuseNewCard = [atSave](QList<int> named) {
            return atSave ? refuseSave(Act::newCardBoth, std::move(named)) : refuse(Act::newCardBoth, std::move(named));
        };
        const char* where = atSave ? "save" : "backup";
        QTest::addRow("two files of a new card refused at their %s, then the first listed alone, then the second", where)
            << QList<Move>{refuseNewCard({0}), take(Act::newCardFirstListed, {0}), take(Act::newCardSecondListed, {})};
        QTest::addRow("two files of a new card refused at their %s, then each dropped on its own", where)
            << QList<Move>{refuseNewCard({0}), take(Act::newCardFirstDropped, {0}), take(Act::newCardSecondDropped, {})};
        QTest::addRow("two files of a new card refused at their %s, then both into the card renamed", where)
            << QList<Move>{refuseNewCard({0}), take(Act::newCardRenamed, {0}), take(Act::newCardFirstListed, {0}),
                           take(Act::newCardSecondListed, {0})};
    }
}

void RefusedChangeCasesTests::aRefusalIsJudgedByWhatItWouldSet() {
    QFETCH(QList<Move>, moves);
    mossbridge::testing::FaultyVFS disk;
    AppFixture fixture;
    auto runtime = fixture.runtimeWith(casesHousehold());
    MoreControls controls(*runtime, fixture.folder(), disk);

    QStringList sentences;  // of each refusal, in order
    for (qsizetype i = 0; i < moves.size(); ++i) {
        const Move& move = moves[i];
        const QString before = runtime->errorMessage();
        const int revision = runtime->revision();
        QStringList told;
        const QMetaObject::Connection telling =
            connect(runtime.get(), &LedgerRuntime::writeFailed, this, [&told](const QString& sentence) { told << sentence; });
        if (move.disk == Disk::takes) {
            controls.make(move);
        } else {
            const std::int64_t backup = move.disk == Disk::refusesSave ? controls.backupOperations() : 0;
            disk.failAt(backup + 1, /*sticky=*/true);
            controls.make(move);
            mossbridge::testing::waitForSaves(*runtime);
            disk.disarm();
        }
        disconnect(telling);
        if (QTest::currentTestFailed()) return;
        const QString where = QString("after step %1: %2").arg(i).arg(runtime->errorMessage());
        if (move.disk == Disk::takes) {
            QVERIFY2(told.isEmpty(), qPrintable(where));
        } else {
            QVERIFY2(told.size() == 1, qPrintable(QString("%1 failures told ").arg(told.size()) + where));
            QCOMPARE(runtime->revision(), revision);
            // Refused where it was meant to be: at the safety backup of an import, or after it.
            const bool atBackup = told.front().startsWith(QString::fromUtf8(LedgerRuntime::kImportBackupFailed));
            const bool importing = move.act == Act::importBoth || move.act == Act::importBothSwapped ||
                                   move.act == Act::newCardBoth ||
                                   (move.act == Act::change && (move.change == Change::importFirstFile ||
                                                                move.change == Change::importSecondFile));
            if (importing) QVERIFY2(atBackup == (move.disk == Disk::refusesAll), qPrintable(told.front()));
            sentences << told.front();
        }
        if (!move.named) continue;
        const QList<int>& named = *move.named;
        QVERIFY2(runtime->unsavedChangeCount() == named.size(),
                 qPrintable(QString("%1 named, not %2, ").arg(runtime->unsavedChangeCount()).arg(named.size()) + where));
        if (named.isEmpty()) {
            QVERIFY2(runtime->errorMessage().isEmpty(), qPrintable(where));
        } else {
            for (int refusal : named) {
                QVERIFY2(runtime->errorMessage().contains(sentences[refusal]),
                         qPrintable(QString("refusal %1 (%2) is not named ").arg(refusal).arg(sentences[refusal]) + where));
            }
        }
    }
}

// The same change refused twice loses what it loses once: one sentence, counted once.
void RefusedChangeCasesTests::aChangeRefusedTwiceIsNamedOnce_data() {
    QTest::addColumn<Change>("change");
    QTest::newRow("Approve remembered") << Change::approveSuggestedRemembered;
    QTest::newRow("Looks Right") << Change::looksRightOfModelFiled;
    QTest::newRow("Corner Bakery remembered") << Change::cornerBakeryRemembered;
    QTest::newRow("the savings goal in euros") << Change::savingsGoal;
    QTest::newRow("Create Wallet") << Change::createWallet;
    QTest::newRow("an import") << Change::importFirstFile;
    QTest::newRow("a budget of an earlier version emptied") << Change::diningBudgetEmptied;
    QTest::newRow("Approve") << Change::approveSuggested;
    QTest::newRow("a correction with its reason") << Change::correctionOfTaco;
}

void RefusedChangeCasesTests::aChangeRefusedTwiceIsNamedOnce() {
    QFETCH(Change, change);
    mossbridge::testing::FaultyVFS disk;
    AppFixture fixture;
    auto runtime = fixture.runtimeWith(casesHousehold());
    Controls controls(*runtime, fixture.folder());
    // In euros, so that the goal typed at its amount changes it.
    if (change == Change::savingsGoal) controls.make(Change::euros);

    mossbridge::testing::refusing(disk, *runtime, [&] { controls.make(change); });
    QCOMPARE(runtime->unsavedChangeCount(), 1);
    const QString once = runtime->errorMessage();
    QVERIFY2(once.startsWith("Mossbridge couldn't "), qPrintable(once));
    mossbridge::testing::refusing(disk, *runtime, [&] { controls.make(change); });
    QCOMPARE(runtime->unsavedChangeCount(), 1);
    QCOMPARE(runtime->errorMessage(), once);
    QVERIFY2(!once.contains('\n') && !once.endsWith(" changes)"), qPrintable(once));
}

// Two changes that share a screen's key but set different things, both refused, are two refusals: neither is the
// other's retry. The one saved after all takes only its own away: the approval without "Remember" saved leaves what
// "Remember" would have taught lost. (Saved with "Remember", it would have left nothing of either lost.)
void RefusedChangeCasesTests::twoChangesUnderOneKeyAreTwoRefusals() {
    mossbridge::testing::FaultyVFS disk;
    AppFixture fixture;
    auto runtime = fixture.runtimeWith(casesHousehold());
    Controls controls(*runtime, fixture.folder());
    mossbridge::testing::refusing(disk, *runtime, [&] { controls.make(Change::approveSuggestedRemembered); });
    QCOMPARE(runtime->unsavedChangeCount(), 1);
    mossbridge::testing::refusing(disk, *runtime, [&] { controls.make(Change::approveSuggested); });
    QCOMPARE(runtime->unsavedChangeCount(), 2);
    QVERIFY2(runtime->errorMessage().endsWith(" (2 changes)"), qPrintable(runtime->errorMessage()));
    // Refused once more, the one with "Remember" is still one of the two.
    mossbridge::testing::refusing(disk, *runtime, [&] { controls.make(Change::approveSuggestedRemembered); });
    QCOMPARE(runtime->unsavedChangeCount(), 2);
    const int revision = runtime->revision();
    controls.make(Change::approveSuggested);
    QCOMPARE(runtime->revision(), revision + 1);
    // Its retry saved, the approval without "Remember" goes; the one with it is not what was saved.
    QCOMPARE(runtime->unsavedChangeCount(), 1);
    QVERIFY2(!runtime->errorMessage().endsWith(" changes)"), qPrintable(runtime->errorMessage()));
}

// An entry the ledger's own check refuses writes nothing: the sheet says why and stays open, the bar names no lost
// change once the sheet is cancelled, and the entry saved from a new sheet as it should be leaves nothing named.
void RefusedChangeCasesTests::anEntryTheLedgerRefusesIsTheSheetsAlone_data() {
    QTest::addColumn<bool>("correction");  // else a manual entry
    QTest::newRow("a correction without its reason") << true;
    QTest::newRow("a manual entry without a category") << false;
}

void RefusedChangeCasesTests::anEntryTheLedgerRefusesIsTheSheetsAlone() {
    QFETCH(bool, correction);
    AppFixture fixture;
    auto runtime = fixture.runtimeWith(casesHousehold());
    const UUID row = numberedUUID(kBookNook);
    // A sheet filled in as the user would, with the reason or the category only when `complete`.
    const auto sheetFor = [&](bool complete) -> std::unique_ptr<EntrySheet> {
        if (correction) {
            auto sheet = std::make_unique<TransactionCorrectionSheet>(*runtime, row);
            sheet->amountField()->setText("-27.50");
            if (complete) sheet->reasonField()->setPlainText("The receipt says 27.50.");
            return sheet;
        }
        auto sheet = std::make_unique<ManualTransactionSheet>(*runtime, true);
        sheet->setAccountID(numberedUUID(kWallet));
        sheet->setEntryKind(ManualEntryKind::spending);
        sheet->amountField()->setText("12.50");
        sheet->descriptionField()->setText("Farmers market");
        if (complete) sheet->setCategoryID(numberedUUID(kGroceries));
        return sheet;
    };
    const int revision = runtime->revision();

    std::unique_ptr<EntrySheet> first = sheetFor(false);
    first->show();
    first->saveButton()->click();
    mossbridge::testing::waitForSaves(*runtime);
    QCOMPARE(runtime->revision(), revision);
    QVERIFY2(!first->shownError().isEmpty(), "the sheet does not say why");
    QVERIFY(first->isVisible());
    first->cancelButton()->click();
    QTRY_VERIFY(!first->isVisible());
    QVERIFY2(runtime->errorMessage().isEmpty(), qPrintable(runtime->errorMessage()));
    QCOMPARE(runtime->unsavedChangeCount(), 0);

    std::unique_ptr<EntrySheet> second = sheetFor(true);
    second->show();
    second->saveButton()->click();
    mossbridge::testing::waitForSaves(*runtime);
    QCOMPARE(runtime->revision(), revision + 1);
    QTRY_VERIFY(!second->isVisible());
    QVERIFY2(runtime->errorMessage().isEmpty(), qPrintable(runtime->errorMessage()));
    QCOMPARE(runtime->unsavedChangeCount(), 0);
}

// A model run's write refused: its filings, its suggestions or its tidied names. It goes once nothing of it is
// lost: the run asked again and saved for the same rows, the rows it would suggest for filed by the user, the
// merchant it would rename named by the user.
void RefusedChangeCasesTests::aModelRunsRefusalGoesOnceWhatItWouldSetIsSet_data() {
    QTest::addColumn<QString>("run");  // "filings", "suggestions", "tidying"
    QTest::newRow("the run's filings, then the run asked again") << QStringLiteral("filings");
    QTest::newRow("the run's suggestions, then the user files those rows") << QStringLiteral("suggestions");
    QTest::newRow("tidied names, then the user names the merchant") << QStringLiteral("tidying");
}

void RefusedChangeCasesTests::aModelRunsRefusalGoesOnceWhatItWouldSetIsSet() {
    using Reply = ScriptedModel::Reply;
    QFETCH(QString, run);
    mossbridge::testing::FaultyVFS disk;
    AppFixture fixture;
    // The Review household, with a merchant whose name is still its bank text.
    Ledger household = testing::reviewHousehold();
    Merchant coffee;
    coffee.id = numberedUUID(30);
    coffee.name = "SQ *HARBOR COFFEE 88812";
    coffee.keys = {"HARBOR COFFEE"};
    household.merchants.put(coffee);
    auto runtime = fixture.runtimeWith(household);
    runtime->defaults().setValue(QString::fromUtf8(IntelligenceController::kAutoFileKey), run == "filings");
    runtime->defaults().setValue(QString::fromUtf8(IntelligenceController::kTidyNamesKey), false);
    // The model answers alike every time it is asked.
    auto model = std::make_shared<ScriptedModel>();
    model->setFallback([](const ModelRequest& request) {
        if (request.prompt.find("Current name:") != std::string::npos)
            return Reply::structured({{"name", "Harbor Coffee"}});
        const bool taco = request.prompt.find("TACO SHACK") != std::string::npos;
        return Reply::structured({{"merchant", taco ? "Taco Shack" : "Book Nook"},
                                  {"category", taco ? "Dining" : "Books"},
                                  {"kind", "expense"},
                                  {"reason", "Seen before."}});
    });
    auto* controller = new IntelligenceController(
        *runtime, ModelGateway(model, mossbridge::testing::sameModelLimits(std::chrono::seconds(5))));
    const auto runOnce = [&] {
        if (run == "tidying") {
            // The run finds its candidates away from the window: it is under way once the model is asked.
            const std::size_t before = model->requests().size();
            controller->tidyMerchantNames();
            QVERIFY(QTest::qWaitFor([&] { return model->requests().size() > before; }, 10'000));
        } else {
            controller->start(IntelligenceTasks::groupsAfterImport(runtime->ledger()));
        }
        QVERIFY(QTest::qWaitFor(
            [&] {
                return !controller->isGathering() && !controller->isSuggesting() && !controller->isTidying() &&
                       !runtime->isSaving();
            },
            10'000));
    };
    const int revision = runtime->revision();
    const std::size_t asked = model->requests().size();
    mossbridge::testing::refusing(disk, *runtime, runOnce);
    QVERIFY(model->requests().size() > asked);
    QCOMPARE(runtime->revision(), revision);
    QVERIFY2(runtime->unsavedChangeCount() >= 1, qPrintable(runtime->errorMessage()));
    QVERIFY2(runtime->errorMessage().startsWith("Mossbridge couldn't save "), qPrintable(runtime->errorMessage()));

    if (run == "filings") {
        runOnce();
        QVERIFY(runtime->ledger().transaction(numberedUUID(100))->method == MatchMethod::ai);
    } else if (run == "suggestions") {
        mossbridge::testing::ChangeControls controls(*runtime);
        controls.listCategory({numberedUUID(100), numberedUUID(101), numberedUUID(102), numberedUUID(110)}, "Dining");
    } else {
        MerchantEditorSheet sheet(*runtime, coffee.id);
        QTRY_VERIFY(sheet.isLoaded());
        sheet.nameField()->setText("Harbor Coffee Roasters");
        QVERIFY(sheet.saveMerchant());
        mossbridge::testing::waitForSaves(*runtime);
        QCOMPARE(runtime->ledger().merchant(coffee.id)->name, std::string("Harbor Coffee Roasters"));
    }
    QCOMPARE(runtime->revision(), revision + 1);
    QVERIFY2(runtime->errorMessage().isEmpty(), qPrintable(runtime->errorMessage()));
    QCOMPARE(runtime->unsavedChangeCount(), 0);
}

// --- Refusals whose every record a later save shows, told as the user sees them ------------------------------------
// Each case refuses a change, then saves others that leave the ledger showing all of it: what a screen shows of a
// record, not its id, the moment a button was pressed or the order of a set, tells the refusal gone. Each runs with a
// disk that refuses once and with one that refuses until given back, and a change with a safety backup first is
// refused at the backup and at its save.

namespace {

enum class Shown {
    hideLargeExpense,      // the report notes panel: "Don't Show Again" of the large expense note
    hideMissingMonth,      // the same of the missing month note
    importFirst,           // the Import screen: F, the card's file of two charges
    importFirstCopy,       // F's very bytes under another file name
    importSecond,          // G, another file of one charge
    importFirstAndSecond,  // F and G dropped at once
    importThree,           // G, F and H (a third file) dropped at once
    correction,            // the correction sheet of row 100: -27.50 with its reason, "Save Correction" (kept open)
    fiveSecondsPass,       // the clock moves on; nothing is asked
    approve,               // the detail pane's "Approve" of row 130's suggestion
    approveRemembered,     // the same with "Remember for similar transactions"
    createWallet,          // "Create Wallet" of one new cash wallet sheet, with opening cash, kept open
    euros,                 // the reports' currency picker: EUR
    addPets,               // Settings › Categories: "Pets" typed, a spending category, "Add"
    tacoToPets,            // the list's "Set Spending Category" › Pets on row 100
    reviewApprove,         // "Approve" of the Review card of row 130's group (one card, kept across its presses)
    reviewSave,            // "Save" of that card as it loaded, the suggestion's filing
    tacoToSpendingTravel,  // the list's "Set Spending Category" › Travel (the spending one) on row 100
    addGiftsReceived,      // Settings › Categories: "Gifts received" typed, an income category, "Add"
    giftInWallet,          // the manual entry sheet: a gift of 20.00 into the wallet, "Birthday" (which files it
                           // under "Gifts received", made when the ledger has none)
};

struct ShownStep {
    Shown what;
    bool refused = false;
    std::optional<QList<int>> named;
};

ShownStep takes(Shown what, QList<int> named) { return ShownStep{what, false, std::move(named)}; }
ShownStep refuses(Shown what, QList<int> named) { return ShownStep{what, true, std::move(named)}; }

}  // namespace

Q_DECLARE_METATYPE(ShownStep)

void RefusedChangeCasesTests::aRefusalGoesOnceTheLedgerShowsAllOfIt_data() {
    QTest::addColumn<QList<ShownStep>>("steps");
    QTest::addColumn<bool>("sticky");
    QTest::addColumn<bool>("atSave");  // refused at its save, its safety backup made
    using S = Shown;
    struct Case {
        const char* name;
        QList<ShownStep> steps;
        bool backupFirst;
    };
    const Case cases[] = {
        // Hidden notes are a set: hidden again after another, the first is hidden as it would have been.
        {"a note hidden, another hidden, the first hidden again",
         {refuses(S::hideLargeExpense, {0}), takes(S::hideMissingMonth, {0}), takes(S::hideLargeExpense, {})}, false},
        // An import's rows are its bank lines, whichever file or batch brought them in.
        {"F, then F and G at once", {refuses(S::importFirst, {0}), takes(S::importFirstAndSecond, {})}, true},
        {"F, then F's bytes under another name", {refuses(S::importFirst, {0}), takes(S::importFirstCopy, {})}, true},
        {"F and G, then G, F and H at once",
         {refuses(S::importFirstAndSecond, {0}), takes(S::importThree, {})}, true},
        {"F and G, then F, then G",
         {refuses(S::importFirstAndSecond, {0}), takes(S::importFirst, {0}), takes(S::importSecond, {})}, true},
        {"F and G, then F alone", {refuses(S::importFirstAndSecond, {0}), takes(S::importFirst, {0})}, true},
        // Pressed again later with nothing changed, the correction is the one refused, whatever the moment.
        {"a correction, then Save Correction again five seconds later",
         {refuses(S::correction, {0}), takes(S::fiveSecondsPass, {0}), takes(S::correction, {})}, true},
        // Approved with "Remember", the row is filed as the refused approval would have filed it, and more.
        {"Approve, then Approve remembered", {refuses(S::approve, {0}), takes(S::approveRemembered, {})}, false},
        {"Approve remembered, then Approve", {refuses(S::approveRemembered, {0}), takes(S::approve, {0})}, false},
        // The wallet is made in the currency its sheet names, whatever the report currency is by the second press.
        {"Create Wallet, the report currency changed, Create Wallet again",
         {refuses(S::createWallet, {0}), takes(S::euros, {0}), takes(S::createWallet, {})}, true},
        // A category is its name and group, whatever its id: added again by name after its add was refused, it is
        // the one the refused add would have made, and a row filed under it is filed as it would have been.
        {"a category added, added again, a row filed under it",
         {refuses(S::addPets, {0}), takes(S::addPets, {}), takes(S::tacoToPets, {})}, false},
        // A Review card pressed again after its filing was refused files the group as the refused press would have.
        {"a Review card's Approve, then pressed again", {refuses(S::reviewApprove, {0}), takes(S::reviewApprove, {})},
         false},
        {"a Review card's Save, then pressed again", {refuses(S::reviewSave, {0}), takes(S::reviewSave, {})}, false},
        // Made again by another control, under an id of its own, the category is the one the refused add would
        // have made: the gift is filed under it there as here.
        {"an income category added, then a gift that makes it",
         {refuses(S::addGiftsReceived, {0}), takes(S::giftInWallet, {})}, false},
        // Two categories of one name are told apart by their group, which the screens show: row 100, a spending row
        // filed under the income Travel, is filed otherwise under the spending Travel.
        {"a row under the income Travel filed under the spending Travel", {refuses(S::tacoToSpendingTravel, {0})},
         false},
    };
    for (const Case& c : cases) {
        for (const bool sticky : {false, true}) {
            for (const bool atSave : {false, true}) {
                if (atSave && !c.backupFirst) continue;
                QTest::addRow("%s (refused %s%s)", c.name, sticky ? "until the disk is back" : "once",
                              atSave ? ", at the save" : "")
                    << c.steps << sticky << atSave;
            }
        }
    }
}

void RefusedChangeCasesTests::aRefusalGoesOnceTheLedgerShowsAllOfIt() {
    QFETCH(QList<ShownStep>, steps);
    QFETCH(bool, sticky);
    QFETCH(bool, atSave);
    mossbridge::testing::FaultyVFS disk;
    AppFixture fixture;
    // Besides, two categories named Travel, one for spending and one for income, as a data file may hold them, with
    // row 100 a spending row under the income one; and four income categories in all, so that one added in Settings
    // takes the colour a gift's "Gifts received" is made with.
    Ledger household = casesHousehold();
    constexpr int kSpendingTravel = 24, kIncomeTravel = 25;
    household.categories.push_back(
        LedgerCategory{numberedUUID(kSpendingTravel), "Travel", CategoryGroup::expense, 3});
    household.categories.push_back(LedgerCategory{numberedUUID(kIncomeTravel), "Travel", CategoryGroup::income, 1});
    household.categories.push_back(LedgerCategory{numberedUUID(26), "Refunds", CategoryGroup::income, 2});
    household.categories.push_back(LedgerCategory{numberedUUID(27), "Interest", CategoryGroup::income, 3});
    household.transactions.update(numberedUUID(kTaco), [&](LedgerTransaction& row) {
        row.kind = TransactionKind::expense;
        row.categoryID = numberedUUID(kIncomeTravel);
    });
    auto runtime = fixture.runtimeWith(household);
    MoreControls controls(*runtime, fixture.folder(), disk);
    Controls& table = controls.table();
    CategoriesSection categories(*runtime, [](const LedgerCategory&) {});
    std::unique_ptr<ReviewGroupCard> card;
    const auto reviewCard = [&]() -> ReviewGroupCard* {
        if (!card) {
            for (const ReviewGroup& group : ReviewQueue::groups(runtime->ledger())) {
                const std::vector<UUID>& ids = group.transactionIDs;
                if (std::find(ids.begin(), ids.end(), numberedUUID(kSuggested)) == ids.end()) continue;
                card = std::make_unique<ReviewGroupCard>(*runtime, group, true, std::function<void()>());
                card->show();
            }
        }
        return card.get();
    };
    // The list's menu on row 100: `item` of `submenu`, the category's id checked among those of one name.
    const auto fileTaco = [&](const char* submenu, int category) {
        QMenu menu;
        TransactionActions::fill(menu, *runtime, {numberedUUID(kTaco)});
        QAction* chosen = nullptr;
        for (QAction* action : menu.actions()) {
            if (!action->menu() || action->text() != submenu) continue;
            for (QAction* inner : action->menu()->actions()) {
                if (inner->text() == "Travel") chosen = inner;
            }
        }
        QVERIFY2(chosen, submenu);
        chosen->trigger();
        mossbridge::testing::waitForSaves(*runtime);
        if (QTest::currentTestFailed() || runtime->unsavedChangeCount() > 0) return;
        QCOMPARE(runtime->ledger().transaction(numberedUUID(kTaco))->categoryID, std::optional(numberedUUID(category)));
    };
    const auto copyOfFirst = [&]() -> QString {
        const QString path = fixture.folder() + "/inbox/Chase1234 copy.csv";
        if (!QFile::exists(path)) QFile::copy(controls.first(), path);
        return path;
    };
    const QString third = controls.bankFile("Chase1234-may.csv",
                                            "DEBIT,03/15/2026,LANTERN BOOKS,-12.00,DEBIT_CARD,49.75,,\n");
    const auto make = [&](Shown what) {
        using Acknowledgement = DataNote::Acknowledgement;
        switch (what) {
            case Shown::hideLargeExpense: controls.detail().answerNotes({Acknowledgement::dismiss("large-expense:2026-02")}); break;
            case Shown::hideMissingMonth: controls.detail().answerNotes({Acknowledgement::dismiss("missing-month:2026-01")}); break;
            case Shown::importFirst: controls.importFiles({controls.first()}); break;
            case Shown::importFirstCopy: controls.importFiles({copyOfFirst()}); break;
            case Shown::importSecond: controls.importFiles({controls.second()}); break;
            case Shown::importFirstAndSecond: controls.importFiles({controls.first(), controls.second()}); break;
            case Shown::importThree: controls.importFiles({controls.second(), controls.first(), third}); break;
            case Shown::correction: table.make(Change::correctionOfTaco); break;
            case Shown::fiveSecondsPass: fixture.advance(5); break;
            case Shown::approve: table.make(Change::approveSuggested); break;
            case Shown::approveRemembered: table.make(Change::approveSuggestedRemembered); break;
            case Shown::createWallet: table.make(Change::createWallet); break;
            case Shown::euros: table.make(Change::euros); break;
            case Shown::addPets:
                categories.nameField()->setText("Pets");
                categories.addButton()->click();
                mossbridge::testing::waitForSaves(*runtime);
                break;
            case Shown::tacoToPets:
                mossbridge::testing::ChangeControls(*runtime).listCategory({numberedUUID(kTaco)}, "Pets");
                break;
            case Shown::reviewApprove:
            case Shown::reviewSave: {
                ReviewGroupCard* shown = reviewCard();
                QVERIFY2(shown, "no Review card holds row 130");
                QPushButton* button = what == Shown::reviewApprove ? shown->approveButton() : shown->saveButton();
                QVERIFY(button->isEnabled());
                button->click();
                mossbridge::testing::waitForSaves(*runtime);
                break;
            }
            case Shown::tacoToSpendingTravel: fileTaco("Set Spending Category", kSpendingTravel); break;
            case Shown::addGiftsReceived:
                categories.nameField()->setText("Gifts received");
                categories.groupPicker()->setCurrentIndex(
                    categories.groupPicker()->findData(static_cast<int>(CategoryGroup::income)));
                categories.addButton()->click();
                mossbridge::testing::waitForSaves(*runtime);
                break;
            case Shown::giftInWallet: {
                ManualTransactionSheet sheet(*runtime, true);
                sheet.setAccountID(numberedUUID(kWallet));
                sheet.setEntryKind(ManualEntryKind::gift);
                sheet.amountField()->setText("20.00");
                sheet.descriptionField()->setText("Birthday");
                sheet.show();
                sheet.saveButton()->click();
                mossbridge::testing::waitForSaves(*runtime);
                break;
            }
        }
    };

    QStringList sentences;  // of each refusal, in order
    for (qsizetype i = 0; i < steps.size(); ++i) {
        const ShownStep& step = steps[i];
        const int revision = runtime->revision();
        QStringList told;
        const QMetaObject::Connection telling = connect(runtime.get(), &LedgerRuntime::writeFailed, this,
                                                        [&told](const QString& sentence) { told << sentence; });
        if (step.refused) {
            const std::int64_t backup = atSave ? controls.backupOperations() : 0;
            disk.failAt(backup + 1, sticky);
            make(step.what);
            mossbridge::testing::waitForSaves(*runtime);
            disk.disarm();
        } else {
            make(step.what);
        }
        disconnect(telling);
        if (QTest::currentTestFailed()) return;
        const QString where = QString("after step %1: %2").arg(i).arg(runtime->errorMessage());
        if (step.refused) {
            QVERIFY2(told.size() == 1, qPrintable(QString("%1 failures told ").arg(told.size()) + where));
            QCOMPARE(runtime->revision(), revision);
            sentences << told.front();
        } else {
            QVERIFY2(told.isEmpty(), qPrintable(where));
            QVERIFY2(runtime->revision() > revision || step.what == Shown::fiveSecondsPass,
                     qPrintable(QString("step %1 was not saved: ").arg(i) + where));
        }
        if (!step.named) continue;
        const QList<int>& named = *step.named;
        QVERIFY2(runtime->unsavedChangeCount() == named.size(),
                 qPrintable(QString("%1 named, not %2, ").arg(runtime->unsavedChangeCount()).arg(named.size()) + where));
        for (int refusal : named) {
            QVERIFY2(runtime->errorMessage().contains(sentences[refusal]),
                     qPrintable(QString("refusal %1 (%2) is not named ").arg(refusal).arg(sentences[refusal]) + where));
        }
        if (named.isEmpty()) QVERIFY2(runtime->errorMessage().isEmpty(), qPrintable(where));
    }
    // The wallet saved is the one its sheet showed: in the currency it names, with its opening cash once.
    if (NewCashWalletSheet* sheet = table.walletSheet()) {
        const Account* wallet =
            runtime->ledger().accounts.findFirst([](const Account& account) { return account.name == "Trip cash"; });
        QVERIFY(wallet);
        QCOMPARE(sheet->currency(), std::string("USD"));
        QCOMPARE(wallet->currency, sheet->currency());
        std::size_t openings = 0;
        for (const LedgerTransaction& row : runtime->ledger().transactions) {
            if (row.accountID != wallet->id) continue;
            ++openings;
            QCOMPARE(row.currency, wallet->currency);
        }
        QCOMPARE(openings, std::size_t{1});
    }
}

QTEST_MAIN(RefusedChangeCasesTests)
#include "RefusedChangeCasesTests.moc"
