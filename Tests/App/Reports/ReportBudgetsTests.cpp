// Budgets and the monthly savings goal, entered on the Budgets tab and saved into a real data file.

#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "AppTestSupport.h"
#include "Controls/SavingButton.h"
#include "DrawnPlace.h"
#include "FaultyVFS.h"
#include "Ledger/Ledger.h"
#include "Reports/BudgetsTab.h"
#include "Reports/ReportsModel.h"
#include "Reports/SavingsGoalView.h"
#include "ReportsTestSupport.h"
#include "Runtime/LedgerRuntime.h"

using namespace mossbridge;
using mossbridge::testing::AppFixture;
using mossbridge::testing::drawnAt;
using mossbridge::testing::DrawnPlaces;

namespace {

// Returns a reference into the ledger passed in, so it is good while that ledger keeps its
// categories. A ledger without a spending category throws, so callers have no null result to test
// for.
const LedgerCategory& firstSpendingCategory(const Ledger& ledger) {
    for (const auto& category : ledger.categories) {
        if (category.group == CategoryGroup::expense) return category;
    }
    throw std::logic_error("no spending category");
}

// No entry gives nullopt, which the tests treat as a budget that was never set or was deleted;
// amounts are in cents.
std::optional<Cents> budgetOf(const Ledger& ledger, const UUID& categoryID) {
    for (const auto& budget : ledger.budgets) {
        if (budget.categoryID == categoryID) return budget.monthlyAmount;
    }
    return std::nullopt;
}

// Saves the savings goal and waits for its outcome.
bool savedGoal(LedgerRuntime& runtime, const QString& typed) {
    bool saved = false;
    saveSavingsGoal(runtime, typed, nullptr, [&saved](bool ok) { saved = ok; });
    // The wait comes first, so the flag is read after the callback has had its chance to set it. A
    // callback that reports failure or never runs leaves it false.
    return mossbridge::testing::waitForSaves(runtime) && saved;
}

// January to March 2026 is three whole months, so a monthly goal counts three times against it.
// The savings card test changes one filter field at a time from this starting point.
Report wholeMonths(Cents income, Cents spending) {
    Report report;
    report.filter = ReportFilter(DateSpan(LocalDate{2026, 1, 1}, LocalDate{2026, 3, 31}), {}, {}, "USD", true, false,
                                 false, PeopleMode::assigned);
    report.income = income;
    report.spending = spending;
    return report;
}

}  // namespace

// The entry tests act on the editor widgets and then read the runtime's ledger, so parsing, saving
// and the text left in the field are checked together. They wait for the save before reading,
// since an edit need not be finished when the call that starts it returns.
class ReportBudgetsTests : public QObject {
    Q_OBJECT

private slots:
    void budgetEntries_data();
    void budgetEntries();
    void failedSaveKeepsWhatWasTyped();
    void entriesWaitForAWriteInFlight();
    void savingsGoalEntries_data();
    void savingsGoalEntries();
    void savingsGoalCardApplies();
    void savingsGoalSavedUnchangedWritesNothing_data();
    void savingsGoalSavedUnchangedWritesNothing();
    void uniqueChartLabels();
    void budgetFieldKeepsItsPlace_data();
    void budgetFieldKeepsItsPlace();
};

// The field starts at 123.00, so a refused entry has to leave 12,300 cents stored. Accepted
// amounts are stored in cents and written back with two decimals: "1,250.50" becomes 125,050 and
// reads 1250.50, without the grouping comma.
void ReportBudgetsTests::budgetEntries_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<qint64>("stored");  // -1: no budget
    QTest::addColumn<bool>("refused");
    QTest::newRow("padded") << " 250 " << "250.00" << qint64(25'000) << false;
    QTest::newRow("grouped") << "1,250.50" << "1250.50" << qint64(125'050) << false;
    QTest::newRow("zero deletes") << "0" << "0.00" << qint64(-1) << false;
    QTest::newRow("cleared deletes") << "" << "" << qint64(-1) << false;
    QTest::newRow("letters") << "abc" << "abc" << qint64(12'300) << true;
    QTest::newRow("negative") << "-5" << "-5" << qint64(12'300) << true;
}

void ReportBudgetsTests::budgetEntries() {
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(qint64, stored);
    QFETCH(bool, refused);
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    const UUID category = firstSpendingCategory(runtime->ledger()).id;
    Ledger copy = runtime->ledger();
    QVERIFY(mossbridge::testing::saveCopy(*runtime, copy.setBudget(category, 12'300), copy));

    BudgetEditorRow row(*runtime, firstSpendingCategory(runtime->ledger()), ReportColors::from(QPalette()), nullptr);
    QCOMPARE(row.field()->text(), QStringLiteral("123.00"));  // filled from the ledger
    row.field()->setText(typed);
    QTest::keyClick(row.field(), Qt::Key_Return);
    QVERIFY(mossbridge::testing::waitForSaves(*runtime));
    QCOMPARE(row.field()->text(), shown);
    const auto budget = budgetOf(runtime->ledger(), category);
    QCOMPARE(budget ? qint64(*budget) : qint64(-1), stored);
    if (refused) {
        QCOMPARE(runtime->errorMessage(), QStringLiteral("\u201C") + typed.trimmed() +
                                              QStringLiteral("\u201D isn't an amount. Use a number like 250 or 250.00."));
    } else {
        QVERIFY(runtime->errorMessage().isEmpty());
    }
    // What was saved is what a relaunch reads.
    auto reopened = fixture.runtime();
    QCOMPARE(budgetOf(reopened->ledger(), category), budget);
}

void ReportBudgetsTests::failedSaveKeepsWhatWasTyped() {
    mossbridge::testing::FaultyVFS disk;
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    const auto& category = firstSpendingCategory(runtime->ledger());
    const auto before = budgetOf(runtime->ledger(), category.id);
    BudgetEditorRow row(*runtime, category, ReportColors::from(QPalette()), nullptr);
    // The disk is made to fail after the demo ledger is stored and the row is built, so the
    // failure meets the budget's save and not the setup.
    disk.failAt(1, /*sticky=*/true);
    row.field()->setText(QStringLiteral("  99.5 "));
    row.save();
    QVERIFY(mossbridge::testing::waitForSaves(*runtime));
    disk.disarm();
    QVERIFY(!runtime->errorMessage().isEmpty());
    // A successful save would have rewritten this as 99.50; the spaces still being there shows the
    // entry was left alone.
    QCOMPARE(row.field()->text(), QStringLiteral("  99.5 "));
    QCOMPARE(budgetOf(runtime->ledger(), category.id), before);

    const auto goalBefore = runtime->ledger().settings->monthlySavingsGoal;
    SavingsGoalSettings goal(*runtime, nullptr);
    // Clears the budget's error, so that a message found afterwards comes from the goal's save.
    runtime->setErrorMessage(QString());
    disk.failAt(1, /*sticky=*/true);
    goal.field()->setText(QStringLiteral("400"));
    goal.save();
    QVERIFY(mossbridge::testing::waitForSaves(*runtime));
    disk.disarm();
    QVERIFY(!runtime->errorMessage().isEmpty());
    QCOMPARE(goal.field()->text(), QStringLiteral("400"));
    QCOMPARE(runtime->ledger().settings->monthlySavingsGoal, goalBefore);
}

// Entries saved while another write is in flight (an import's, here a note written away from the window) wait
// their turn: the fields keep what was typed until then, and both changes are stored.
void ReportBudgetsTests::entriesWaitForAWriteInFlight() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    const auto& category = firstSpendingCategory(runtime->ledger());
    const UUID categoryID = category.id;
    const UUID noted = runtime->ledger().transactions.begin()->id;
    BudgetEditorRow row(*runtime, category, ReportColors::from(QPalette()), nullptr);
    SavingsGoalSettings goal(*runtime, nullptr);
    // Taken before the three edits, so the checks can tell that none has landed yet and later that
    // all three have.
    const int revision = runtime->revision();
    LedgerEdit away(QString(), LedgerEdit::keyedByRecords(), [noted, now = runtime->now()](Ledger& ledger) {
        return ledger.setNote("from the bank", noted, now);
    });
    away.away = true;
    runtime->edit(std::move(away));

    row.field()->setText(QStringLiteral(" 250 "));
    QTest::keyClick(row.field(), Qt::Key_Return);
    goal.field()->setText(QStringLiteral("400"));
    goal.save();
    QCOMPARE(row.field()->text(), QStringLiteral(" 250 "));
    QCOMPARE(goal.field()->text(), QStringLiteral("400"));
    QCOMPARE(runtime->revision(), revision);
    QTRY_VERIFY(!runtime->isSaving());

    // One revision each for the note, the budget and the goal: waiting entries are neither merged
    // nor dropped.
    QCOMPARE(runtime->revision(), revision + 3);
    QVERIFY(runtime->errorMessage().isEmpty());
    // The budget field is rewritten in its stored form once saved, while the goal field keeps the
    // text as typed.
    QCOMPARE(row.field()->text(), QStringLiteral("250.00"));
    QCOMPARE(goal.field()->text(), QStringLiteral("400"));
    QCOMPARE(runtime->ledger().transaction(noted)->note, std::string("from the bank"));
    QCOMPARE(budgetOf(runtime->ledger(), categoryID), std::optional<Cents>(25'000));
    QVERIFY(runtime->ledger().settings->monthlySavingsGoal && *runtime->ledger().settings->monthlySavingsGoal == 40'000);
}

// Refused rows keep 20,000 cents, the goal of 200 set before the entry. The limit is 900,000,000
// and includes that amount: 90,000,000,000 cents are stored, and one cent more is refused. Unlike
// a budget, a goal of zero is refused and does not delete; a blank entry does.
void ReportBudgetsTests::savingsGoalEntries_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<qint64>("stored");  // -1: none
    QTest::addColumn<bool>("refused");
    QTest::newRow("plain") << "500" << qint64(50'000) << false;
    QTest::newRow("largest") << "900,000,000" << qint64(90'000'000'000) << false;
    QTest::newRow("cleared") << "  " << qint64(-1) << false;
    QTest::newRow("zero") << "0" << qint64(20'000) << true;
    QTest::newRow("negative") << "-5" << qint64(20'000) << true;
    QTest::newRow("letters") << "abc" << qint64(20'000) << true;
    QTest::newRow("too large") << "900,000,000.01" << qint64(20'000) << true;
}

void ReportBudgetsTests::savingsGoalEntries() {
    QFETCH(QString, typed);
    QFETCH(qint64, stored);
    QFETCH(bool, refused);
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    QVERIFY(savedGoal(*runtime, QStringLiteral("200")));
    SavingsGoalSettings goal(*runtime, nullptr);
    QCOMPARE(goal.field()->text(), QStringLiteral("200.00"));
    goal.field()->setText(typed);
    goal.save();
    QVERIFY(mossbridge::testing::waitForSaves(*runtime));
    const auto& settings = *runtime->ledger().settings;
    QCOMPARE(settings.monthlySavingsGoal ? qint64(*settings.monthlySavingsGoal) : qint64(-1), stored);
    // This holds in all rows, the cleared one included: emptying an existing goal does not take
    // its currency away.
    QCOMPARE(settings.monthlySavingsGoalCurrency, std::optional<std::string>(settings.reportCurrency));
    QCOMPARE(runtime->errorMessage(),
             refused ? QStringLiteral("Enter a positive monthly goal, or leave it empty.") : QString());
    QCOMPARE(goal.field()->text(), typed);  // never rewritten
}

// The comparison is made on amounts and not on text: "200" and " 200.00 " are both 20,000 cents,
// so saving the second over the first writes nothing. Blanks count as no goal.
void ReportBudgetsTests::savingsGoalSavedUnchangedWritesNothing_data() {
    QTest::addColumn<QString>("kept");  // empty: no goal
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("writes");
    QTest::newRow("no goal, emptied") << "" << "" << false;
    QTest::newRow("no goal, blanks") << "" << "  " << false;
    QTest::newRow("same goal") << "200" << "200" << false;
    QTest::newRow("same goal, written otherwise") << "200" << " 200.00 " << false;
    QTest::newRow("no goal, a goal") << "" << "200" << true;
    QTest::newRow("another goal") << "200" << "250" << true;
    QTest::newRow("goal emptied") << "200" << "" << true;
}

// A save that changes nothing the user can see writes nothing: no revision, and the settings as they were (an empty
// goal does not take the report currency).
void ReportBudgetsTests::savingsGoalSavedUnchangedWritesNothing() {
    QFETCH(QString, kept);
    QFETCH(QString, typed);
    QFETCH(bool, writes);
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    QVERIFY(savedGoal(*runtime, kept));  // the demo household's goal taken away for none
    if (kept.isEmpty()) {
        // A ledger that never had a goal: no goal's currency either.
        Ledger copy = runtime->ledger();
        // Without the reset the currency could already equal the report currency, and an empty
        // goal that wrongly took it over would go unnoticed when the settings are compared with
        // the earlier ones.
        QVERIFY(mossbridge::testing::saveCopy(
            *runtime, copy.updateSettings([](LedgerSettings& s) { s.monthlySavingsGoalCurrency.reset(); }), copy));
    }
    const LedgerSettings before = *runtime->ledger().settings;
    const int revision = runtime->revision();
    SavingsGoalSettings goal(*runtime, nullptr);
    goal.field()->setText(typed);
    goal.save();
    QTRY_VERIFY(!runtime->isSaving());
    QCOMPARE(runtime->revision(), writes ? revision + 1 : revision);
    if (!writes) QVERIFY(*runtime->ledger().settings == before);
    QVERIFY(runtime->errorMessage().isEmpty());
    QVERIFY(!goal.saveButton()->isSaving());
    QVERIFY(!goal.field()->isReadOnly());
}

void ReportBudgetsTests::savingsGoalCardApplies() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    QVERIFY(savedGoal(*runtime, QString()));
    QVERIFY(!savingsGoalProgress(runtime->ledger(), wholeMonths(900'000, 720'000)).has_value());  // no goal
    QVERIFY(savedGoal(*runtime, QStringLiteral("500")));
    const auto& ledger = runtime->ledger();

    auto reached = savingsGoalProgress(ledger, wholeMonths(900'000, 720'000));
    QVERIFY(reached.has_value());
    // 500.00 a month over three months is 150,000 cents. Saved is income less spending: 900,000 -
    // 720,000 = 180,000, which is above it.
    QCOMPARE(reached->target, Cents(150'000));
    QCOMPARE(reached->saved, Cents(180'000));
    QVERIFY(reached->reached());
    // Spending above income gives a negative amount, 900,000 - 920,000 = -20,000, and not zero or
    // an absent result.
    auto behind = savingsGoalProgress(ledger, wholeMonths(900'000, 920'000));
    QCOMPARE(behind->saved, Cents(-20'000));
    QVERIFY(!behind->reached());
    QVERIFY(savingsGoalProgress(ledger, wholeMonths(900'000, 750'000))->reached());  // exactly the target

    // From here on each report breaks one condition and must give no progress at all: a span
    // ending in mid-March, a filter for less than the whole household, and a currency other than
    // the goal's.
    Report partMonth = wholeMonths(1, 1);
    partMonth.filter.span = DateSpan(LocalDate{2026, 1, 1}, LocalDate{2026, 3, 15});
    QVERIFY(!savingsGoalProgress(ledger, partMonth).has_value());
    Report onePerson = wholeMonths(1, 1);
    onePerson.filter.wholeHousehold = false;
    QVERIFY(!savingsGoalProgress(ledger, onePerson).has_value());
    Report euros = wholeMonths(1, 1);
    euros.filter.currency = "EUR";
    QVERIFY(!savingsGoalProgress(ledger, euros).has_value());
}

void ReportBudgetsTests::uniqueChartLabels() {
    // The second "Food" becomes "Food (2)", so the entry that really is named "Food (2)" has to
    // become "Food (2) (2)". The last "Food" finds (2) taken and goes on to "Food (3)". The first
    // use of a name stays as it is.
    QCOMPARE(uniqueLabels({"Food", "Travel", "Food", "Food (2)", "Food"}),
             (QStringList{"Food", "Travel", "Food (2)", "Food (2) (2)", "Food (3)"}));
}

void ReportBudgetsTests::budgetFieldKeepsItsPlace_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("fromTop");
    QTest::newRow("1240x820") << QSize(1240, 820) << false;
    QTest::newRow("1000x680") << QSize(1000, 680) << false;
    // The page at its top: it can't scroll back when a line leaves above the field.
    QTest::newRow("1000x680 from the top") << QSize(1000, 680) << true;
    QTest::newRow("1400x1400 from the top") << QSize(1400, 1400) << true;
    QTest::newRow("1680x1050 from the top") << QSize(1680, 1050) << true;
    QTest::newRow("1920x1080 from the top") << QSize(1920, 1080) << true;
}

// Every spending category's budget emptied with Return and typed back (one without a budget: typed, then emptied):
// its line leaves "Budget vs actual" above the field and comes back, and the field stays where the window draws it,
// once the page is in and in every frame painted meanwhile. The page is reached from its end, as one scrolls down
// to the budgets, or from its top (in a tall window it has little or nothing to scroll).
void ReportBudgetsTests::budgetFieldKeepsItsPlace() {
    QFETCH(QSize, size);
    QFETCH(bool, fromTop);
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    ReportsView view(*runtime, nullptr);
    view.resize(size);
    view.show();
    view.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&view));
    QVERIFY(mossbridge::testing::settle(view));
    view.setTab(ReportTab::budgets);
    auto* tab = dynamic_cast<BudgetsTabView*>(view.tabContent());
    QVERIFY(tab);
    auto* scroll = view.findChild<QScrollArea*>(QStringLiteral("reportsScroll"));
    QVERIFY(scroll);
    mossbridge::testing::layOut();
    // The scroll range depends on the layout, so the page is laid out before maximum() is read,
    // and again after it has moved.
    scroll->verticalScrollBar()->setValue(fromTop ? 0 : scroll->verticalScrollBar()->maximum());
    mossbridge::testing::layOut();

    // Copies are kept because the entries below save the ledger, which may replace the categories
    // being walked through.
    std::vector<LedgerCategory> categories;
    for (const auto& category : runtime->ledger().categories) {
        if (category.group == CategoryGroup::expense) categories.push_back(category);
    }
    QVERIFY(categories.size() >= 5);
    for (const LedgerCategory& category : categories) {
        const QString id = QString::fromStdString(category.id.text());
        BudgetEditorRow* row = tab->editor(category.id);
        QVERIFY(row);
        QLineEdit* field = row->field();
        // From the top, each field is reached from the top of the page again.
        if (fromTop) {
            field->clearFocus();
            mossbridge::testing::layOut();
            scroll->verticalScrollBar()->setValue(0);
        }
        // The click needs the field inside the visible part of the page, and the place is recorded
        // afterwards, so this scrolling does not count as movement.
        scroll->ensureWidgetVisible(field);
        mossbridge::testing::layOut();
        QTest::mouseClick(field, Qt::LeftButton);
        QTRY_VERIFY(field->hasFocus());
        const QPoint place = drawnAt(field);
        const QString stored = field->text();
        // Both orders make the line change twice and end with the budget as it began: a stored
        // 250.00 goes to empty and back to 250.00, while an unset one goes to 75.00 and back to
        // empty.
        for (const QString& entry : stored.isEmpty() ? QStringList{"75.00", ""} : QStringList{"", stored}) {
            // A new recorder for each entry, started before the first key, so that frames painted
            // during typing, saving and the new layout are covered.
            DrawnPlaces frames(field);
            field->selectAll();
            // Backspace has to clear the selected text itself, because an empty entry types no
            // keys afterwards.
            QTest::keyClick(field, Qt::Key_Backspace);
            QTest::keyClicks(field, entry);
            QTest::keyClick(field, Qt::Key_Return);
            QTRY_VERIFY(!field->isReadOnly() && !runtime->isSaving());
            QVERIFY(mossbridge::testing::settle(view));
            // A category has a line in "Budget vs actual" while it has a budget, so the line is
            // expected exactly when the entry is not empty. The check is retried, since the tab
            // may follow the save a little later.
            QTRY_COMPARE(tab->budgetLineIDs().contains(id), !entry.isEmpty());
            mossbridge::testing::layOut();
            QVERIFY(runtime->errorMessage().isEmpty());
            QCOMPARE(field->text(), entry);
            const QString what = QString::fromStdString(category.name) + " \"" + entry + "\"";
            QVERIFY2(drawnAt(field) == place,
                     qPrintable(QString("%1: at %2, was at %3").arg(what).arg(drawnAt(field).y()).arg(place.y())));
            // The check above looks at the final place; this one catches a field that jumped and
            // came back in between.
            QVERIFY2(frames.allAt(place), qPrintable(what + ": " + frames.describe()));
            QVERIFY(field->hasFocus());
        }
    }

}

QTEST_MAIN(ReportBudgetsTests)
#include "ReportBudgetsTests.moc"
