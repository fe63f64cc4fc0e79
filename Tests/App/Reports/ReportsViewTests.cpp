// The Reports screen over a real data file: the filter its controls make, the tabs, the summary card's states,
// drill-downs, and screenshots of every tab in a light and a dark palette.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QDir>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QLabel>
#include <QPushButton>
#include <QBarCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QListWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QTest>
#include <QWheelEvent>

#include "AppTestSupport.h"
#include "Appearance/MerchantIconChoice.h"
#include "Appearance/MerchantIconView.h"
#include "Appearance/SkinStore.h"
#include "Appearance/Theme.h"
#include "Controls/HouseholdControls.h"
#include "Controls/ReportCurrencyPicker.h"
#include "FaultyVFS.h"
#include "LightAndDark.h"
#include "Intelligence/IntelligenceController.h"
#include "Intelligence/ScriptedModel.h"
#include "Ledger/Ledger.h"
#include "LayoutAtRest.h"
#include "Pictures.h"
#include "Reports/BudgetsTab.h"
#include "Reports/DataNotesView.h"
#include "Reports/DrillDownSheet.h"
#include "Reports/PDFExportSheet.h"
#include "Reports/PaymentServicesView.h"
#include "Reports/PeriodPicker.h"
#include "Reports/ReportCharts.h"
#include "Reports/ReportExports.h"
#include "Reports/ReportTabs.h"
#include "Reports/ReportWidgets.h"
#include "Reports/ReportsView.h"
#include "Reports/SavingsGoalView.h"
#include "Reports/SummaryCard.h"
#include "ReportsTestSupport.h"
#include "Runtime/LedgerRuntime.h"
#include "ShownWindow.h"
#include "Transactions/TransactionsView.h"
#include "Values/Money.h"

using namespace mossbridge;
using mossbridge::testing::AppFixture;
using mossbridge::testing::addNote;
using mossbridge::testing::saveCopy;
using mossbridge::testing::settle;
using mossbridge::testing::settleOn;
using mossbridge::testing::showActiveOnBudgets;
using mossbridge::testing::showSettled;

namespace {

// Looks through the whole subtree, not just direct children, and needs both the type and the
// object name to match. It yields null when nothing matches, so callers check the pointer or
// compare it with null to show that a widget is absent.
template <typename T>
T* find(QWidget* root, const QString& name) {
    return root->findChild<T*>(name);
}

// The icons of the rows named `rowName` under `root`, in order.
std::vector<MerchantReportIcon*> rowIcons(QWidget* root, const QString& rowName) {
    // A row without an icon still adds an entry, a null one, so the size of the result is the
    // number of rows and index i belongs to row i. Callers compare the size with the report's
    // lines first and then check the pointers.
    std::vector<MerchantReportIcon*> icons;
    for (auto* row : root->findChildren<ClickableRow*>(rowName)) {
        auto* icon = row->findChild<MerchantReportIcon*>();
        icons.push_back(icon);
    }
    return icons;
}

// Waits for the next page the screen shows (after a save the filter stays the same).
bool nextPage(QSignalSpy& shown) { return shown.wait(30'000) || shown.count() > 0; }

}  // namespace

// Qt Test finds the private slots through the meta-object and runs them one by one, each with its
// own fixture, runtime and view. Within a test those are declared in that order, so the view goes
// before the runtime it refers to. QVERIFY and QCOMPARE return from the function they stand in
// when they fail, which is why later lines may rely on what was checked above them.
class ReportsViewTests : public QObject {
    Q_OBJECT

private slots:
    void newScreenReportsLastMonthForTheWholeHousehold();
    void customPeriodStartsInTheCurrentYear();
    void pickedDatesOutOfRangeAreRefused();
    void peopleChoicesMakeTheFilter();
    void peoplePickerAppliesOnlyOnApply();
    void budgetsTabNeedsTheWholeHousehold();
    void merchantRowsShowTheirIconsAndOpenTheirTransactions();
    void categoryMerchantsListUnderTheirCategory();
    void categoryBarsWriteTheirAmountsInsideTheChart();
    void incomeAndRecurringRowsShowIcons();
    // A slot ending in _data is not a test of its own: Qt Test runs it to fill the table for the
    // slot of the same name without the ending, then calls that slot once for each row.
    void shareBarFill_data();
    void shareBarFill();
    void reportNotesUseTheSharedPanel();
    void pagesAreCachedByRevisionAndFilter();
    void summaryCardStates();
    void summaryDrillDownListsEachTransactionOnce();
    void drillDownSheetSortsAndTotals();
    void typedBudgetsAndGoalSurviveOtherSaves();
    void openCategoriesStayOpenAcrossNewPages();
    void savesOfWhatTheReportDoesNotShowBuildNothing();
    void overviewKeepsItsPlaceThroughASave();
    void paymentServicesCardTable_data();
    void paymentServicesCardTable();
    void paymentServicesCardTakesANewActivityInPlace();
    void trendsAverageFollowsTheTable();
    void currencyPickerShowsTheSavedCurrencyAfterARefusal();
    void moneyAxisSteps_data();
    void moneyAxisSteps();
    void monthLabelsFitTheirRoom();
    void trendLabelsFollowTheWindowWidth();
    void everyTabInLightAndDark();
    void wheelOverThePeriodScrollsThePage();
    void controlsWrapInsideTheWindow_data();
    void controlsWrapInsideTheWindow();
    void periodKeepsItsWidthOnBothScreens_data();
    void periodKeepsItsWidthOnBothScreens();
};

// Touches no control, so the filter on the page is the one a new screen makes by itself. The
// expected span, Feb 1 to Feb 28, 2026, is the month before the fixture's clock, and moving that
// clock moves these dates and the subtitle checked below.
void ReportsViewTests::newScreenReportsLastMonthForTheWholeHousehold() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    ReportsView view(*runtime, nullptr);
    QVERIFY(settle(view));
    const ReportFilter filter = view.page()->bundle->filter;
    QCOMPARE(filter.span.start, (LocalDate{2026, 2, 1}));
    QCOMPARE(filter.span.end, (LocalDate{2026, 2, 28}));
    QVERIFY(filter.wholeHousehold);
    QVERIFY(filter.personIDs.empty());
    // The currency is compared with the ledger's saved setting rather than with a fixed code, so
    // the check still holds if the demo ledger changes its currency.
    QCOMPARE(filter.currency, runtime->ledger().settings->reportCurrency);
    QCOMPARE(view.tab(), ReportTab::overview);
    QVERIFY(view.subtitleLabel()->text().startsWith(QStringLiteral("Whole household \u00B7 ")));
    QVERIFY(view.subtitleLabel()->text().endsWith(QStringLiteral("Feb 1, 2026 to Feb 28, 2026")));
    QVERIFY(find<QWidget>(&view, QStringLiteral("overviewTab")) != nullptr);
    QVERIFY(view.drillDownSheet() == nullptr);
}

void ReportsViewTests::customPeriodStartsInTheCurrentYear() {
    AppFixture fixture;
    // A day in 2027: "Custom…" must not fall back to a fixed year.
    fixture.setNow(Date::fromUnixSeconds(1'813'086'000.0));
    // The clock is set before the runtime and the screen exist, so nothing is built from the
    // fixture's usual date. The moment falls on June 15, 2027, far enough from New Year that no
    // time zone can move it into another year.
    auto runtime = fixture.runtimeWithDemoLedger();
    ReportsView view(*runtime, nullptr);
    QVERIFY(settle(view));
    // Relies on "Custom…" being the last entry of the menu, in the order of kAllPeriodChoices. The
    // next line proves that, so an entry added after it fails here and not in the date checks
    // further down.
    view.periodPicker()->menu()->setCurrentIndex(static_cast<int>(kAllPeriodChoices.size()) - 1);
    QCOMPARE(view.periodPicker()->choice(), PeriodChoice::custom);
    QVERIFY(settle(view));
    // Custom dates nobody has picked yet cover the whole current year, here January 1 to December
    // 31, 2027.
    QCOMPARE(view.page()->bundle->filter.span.start, (LocalDate{2027, 1, 1}));
    QCOMPARE(view.page()->bundle->filter.span.end, (LocalDate{2027, 12, 31}));
    QVERIFY(!view.periodPicker()->fromField()->isHidden());
    // Another period hides the fields and keeps the dates.
    view.periodPicker()->setChoice(PeriodChoice::thisMonth);
    // isHidden() reads the field's own hidden flag. isVisible() would be false in any case here,
    // because this view is not shown.
    QVERIFY(view.periodPicker()->fromField()->isHidden());
    QCOMPARE(view.periodPicker()->customStart(), (LocalDate{2027, 1, 1}));
}

// Drives the picker alone, without a Reports screen, through pickStart and pickEnd, whose results
// say whether a date was taken.
void ReportsViewTests::pickedDatesOutOfRangeAreRefused() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    PeriodPicker picker(*runtime, PeriodChoice::custom, LocalDate{2026, 1, 1}, LocalDate{2026, 12, 31}, nullptr);
    // An invalid date, the day before 1900 and the day after 2200. Each must return false and
    // leave the earlier start of January 1, 2026 untouched, so a refused date cannot get into the
    // filter.
    for (const QDate& bad : {QDate(), QDate(1899, 12, 31), QDate(2201, 1, 1)}) {
        QVERIFY(!picker.pickStart(bad));
        QCOMPARE(picker.customStart(), (LocalDate{2026, 1, 1}));
    }
    // From after To is kept as picked; the span puts them in order.
    QVERIFY(picker.pickStart(QDate(2026, 3, 20)));
    // The end, March 5, lies before the start, March 20, and is accepted all the same. Refusing it
    // would keep someone from changing the two fields one after the other. The start stays March
    // 20, and the tooltip reads the span in order, March 5 to March 20.
    QVERIFY(picker.pickEnd(QDate(2026, 3, 5)));
    QCOMPARE(picker.customStart(), (LocalDate{2026, 3, 20}));
    QCOMPARE(picker.menu()->toolTip(), QStringLiteral("Mar 5, 2026 to Mar 20, 2026"));
    QCOMPARE(localDate(QDate(2026, 2, 28)), std::optional<LocalDate>(LocalDate{2026, 2, 28}));
}

// Sets the people through the screen twice and reads back the filter of the page that was built,
// so the whole way from selection to report is covered: first one person, then nobody together
// with the shared part.
void ReportsViewTests::peopleChoicesMakeTheFilter() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    QVERIFY(!runtime->ledger().people.empty());
    // The id is copied out of the ledger, so it stays good whatever happens to the ledger's list
    // later.
    const UUID first = runtime->ledger().people[0].id;
    ReportsView view(*runtime, nullptr);
    QVERIFY(settle(view));
    PeopleSelection people;
    people.wholeHousehold = false;
    people.people = {first};
    view.setPeople(people);
    QVERIFY(settle(view));
    ReportFilter filter = view.page()->bundle->filter;
    QVERIFY(!filter.wholeHousehold);
    QCOMPARE(filter.personIDs, (std::set<UUID>{first}));
    QCOMPARE(filter.peopleMode, PeopleMode::assigned);
    QVERIFY(!filter.includeShared);
    // Nobody chosen and not the whole household is passed on unchanged.
    people.people.clear();
    // The person set is empty while wholeHousehold is still false. The filter must keep it that
    // way, because reading "nobody" as "everybody" would show the whole household's figures to
    // someone who cleared the list.
    people.shared = true;
    people.mode = PeopleMode::cards;
    view.setPeople(people);
    QVERIFY(settle(view));
    filter = view.page()->bundle->filter;
    QVERIFY(!filter.wholeHousehold);
    QVERIFY(filter.personIDs.empty());
    QVERIFY(filter.includeShared);
    QCOMPARE(filter.peopleMode, PeopleMode::cards);
    // With nobody chosen the overview still has at least one group box, so an empty choice of
    // people does not leave the tab blank.
    QVERIFY(find<QWidget>(&view, QStringLiteral("overviewTab"))->findChild<QGroupBox*>() != nullptr);
}

// The picker has a draft, edited by the boxes in the popover, and a selection, which the screen
// uses. The test follows a click through both: it may change the draft at once, but the screen's
// people and the number of builds change on "Apply" alone.
void ReportsViewTests::peoplePickerAppliesOnlyOnApply() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    QVERIFY(runtime->ledger().people.size() >= 2);
    const UUID second = runtime->ledger().people[1].id;
    ReportsView view(*runtime, nullptr);
    view.show();
    QVERIFY(settle(view));
    // Taken after the first page has settled, so the later counts measure just what the popover
    // causes.
    const int builds = view.buildsStarted();
    PeopleScopePicker* picker = view.peoplePicker();
    QVERIFY(picker != nullptr);

    // Ticking a person edits the draft only; closing the popover another way keeps the whole household.
    QTest::mouseClick(picker, Qt::LeftButton);
    QTRY_VERIFY(picker->popover() != nullptr && picker->popover()->isVisible());
    QCheckBox* person = nullptr;
    // The boxes are matched by the person's id, kept as text in a property, and not by the label,
    // which two people could share.
    for (auto* box : picker->popover()->findChildren<QCheckBox*>()) {
        if (box->property("personID").toString() == QString::fromStdString(second.text())) person = box;
    }
    QVERIFY(person != nullptr);
    // The popover's own buttons are pressed with click(): a popup window takes no synthesized mouse input here.
    person->click();
    // The draft has the person while the screen still shows the whole household. Both lines are
    // needed: the first proves that the click arrived, without which the second would pass for
    // nothing.
    QVERIFY(picker->draft().memberChecked(second));
    QVERIFY(view.people().wholeHousehold);
    picker->popover()->hide();
    QVERIFY(view.people().wholeHousehold);
    QCOMPARE(view.buildsStarted(), builds);

    // "Apply" sets the screen's people and starts a build on a worker; the page follows when it is ready.
    picker->openPopover();
    // The box is looked up again and not taken from the first opening, so the test does not lean
    // on the popover keeping its widgets. The click has to tick the box, so it also relies on the
    // abandoned draft having been dropped: had it been kept, this click would clear the person
    // again.
    for (auto* box : picker->popover()->findChildren<QCheckBox*>()) {
        if (box->property("personID").toString() == QString::fromStdString(second.text())) person = box;
    }
    person->click();
    picker->popover()->findChild<QPushButton*>(QStringLiteral("applyPeople"))->click();
    QVERIFY(!view.people().wholeHousehold);
    // Read right after the click, before the event loop runs again. The build has been counted as
    // started, but its page cannot have been taken in yet, so anything about the new filter has to
    // wait for settle().
    QVERIFY(view.isBuilding());
    QCOMPARE(view.buildsStarted(), builds + 1);
    QVERIFY(settle(view));
    const ReportFilter filter = view.page()->bundle->filter;
    QVERIFY(!filter.wholeHousehold);
    QCOMPARE(filter.personIDs, (std::set<UUID>{second}));
    QCOMPARE(filter.peopleMode, PeopleMode::assigned);
    QVERIFY(!filter.includeShared && !filter.includeUnassigned);
    // The subtitle is the people, a middle dot and the dates. Section 0 is the part before the
    // first separator, and it must be the very text the filter gives for its scope.
    QCOMPARE(view.subtitleLabel()->text().section(QStringLiteral(" \u00B7 "), 0, 0),
             QString::fromStdString(filter.scopeLabel(runtime->ledger())));

    // Back to the whole household: the page seen before comes from the cache.
    picker->openPopover();
    picker->popover()->findChild<QPushButton*>(QStringLiteral("wholeHousehold"))->click();
    picker->popover()->findChild<QPushButton*>(QStringLiteral("applyPeople"))->click();
    QVERIFY(settle(view));
    QVERIFY(view.page()->bundle->filter.wholeHousehold);
    // Still builds + 1: the one build was for the single person. The whole household was built
    // before the popover was first opened, and the ledger has not changed since.
    QCOMPARE(view.buildsStarted(), builds + 1);
    // Setting the people from the screen keeps the picker's label in step.
    PeopleSelection one;
    // Setting the people from outside must reach the picker as well. Otherwise its next draft
    // would start from a selection the screen no longer has.
    one.setMember(second, true);
    view.setPeople(one);
    QCOMPARE(picker->selection(), one);
}

// Stays on the Budgets tab and changes the people under it. For one person a notice stands where
// the budgets were, and the budgets return with the whole household, while the chosen tab stays
// the same throughout.
void ReportsViewTests::budgetsTabNeedsTheWholeHousehold() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    ReportsView view(*runtime, nullptr);
    QVERIFY(settle(view));
    view.setTab(ReportTab::budgets);
    QVERIFY(find<QWidget>(&view, QStringLiteral("budgetsTab")) != nullptr);
    PeopleSelection one;
    one.wholeHousehold = false;
    one.people = {runtime->ledger().people[0].id};
    view.setPeople(one);
    QVERIFY(settle(view));
    // Polled, because the content may be swapped a moment after settle() has seen the new page.
    QTRY_VERIFY(find<QWidget>(&view, QStringLiteral("householdBudgetsNotice")) != nullptr);
    // A default PeopleSelection stands for the whole household.
    view.setPeople(PeopleSelection{});
    QVERIFY(settle(view));
    QTRY_VERIFY(find<QWidget>(&view, QStringLiteral("budgetsTab")) != nullptr);
    QCOMPARE(view.tab(), ReportTab::budgets);  // switching people keeps the tab
}

// Pairs the rows on screen with the report's merchant lines by position, then opens one row and
// compares the sheet with the ledger. The order of the rows is therefore part of what is tested.
void ReportsViewTests::merchantRowsShowTheirIconsAndOpenTheirTransactions() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    ReportsView view(*runtime, nullptr);
    QVERIFY(settle(view));
    view.setTab(ReportTab::merchants);
    // A reference into the page on screen. The test may neither save nor change a control while it
    // uses the lines, since a new page could replace the one that holds them.
    const auto& lines = view.page()->bundle->comparison.current.topMerchants;
    QVERIFY(lines.size() >= 2);
    const auto icons = rowIcons(view.tabContent(), QStringLiteral("merchantRow"));
    QCOMPARE(icons.size(), lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        QVERIFY(icons[i] != nullptr);
        QCOMPARE(icons[i]->descriptor(),
                 MerchantIconChoice::reportLine(lines[i].name, lines[i].transactionIDs, runtime->ledger()));
        QCOMPARE(icons[i]->width(), 24);
    }
    // Clicking anywhere on a row opens that merchant's transactions.
    auto rows = view.tabContent()->findChildren<ClickableRow*>(QStringLiteral("merchantRow"));
    // The second row and not the first, so a click that opened the first merchant whatever the row
    // would be noticed.
    rows[1]->click();
    QVERIFY(view.drillDownSheet() != nullptr);
    // The sheet counts distinct transactions, so the ids are made distinct here too before they
    // are counted.
    QCOMPARE(view.drillDownSheet()->count(), static_cast<int>(distinctInOrder(lines[1].transactionIDs).size()));
    // The sheet's rows carry the icons of their transactions, and under the merchant's name the date and the
    // bank's own description.
    auto* list = view.drillDownSheet()->findChild<QListWidget*>(QStringLiteral("drillDownList"));
    QCOMPARE(list->count(), view.drillDownSheet()->count());
    // found() returns the transactions in the order the sheet lists them, so list row i can be
    // compared with entry i. The pointers refer into the runtime's ledger and hold because nothing
    // is saved meanwhile.
    const auto listed = DrillDownSheet::found(runtime->ledger(), lines[1].transactionIDs);
    for (int row = 0; row < list->count(); ++row) {
        const auto* transaction = listed[std::size_t(row)];
        QVERIFY(!list->item(row)->data(Qt::DecorationRole).value<QPixmap>().isNull());
        // The second line of a list row is kept in the item's data under UserRole + 1, apart from
        // the merchant's name.
        QCOMPARE(list->item(row)->data(Qt::UserRole + 1).toString(),
                 QString::fromStdString(DateText::medium(transaction->date) + " \u00B7 " + transaction->rawDescription));
    }
    view.drillDownSheet()->close();
}

// Follows one category through its states: closed, opened by its toggle, one of its merchants
// opened in the sheet, closed again.
void ReportsViewTests::categoryMerchantsListUnderTheirCategory() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    ReportsView view(*runtime, nullptr);
    view.show();
    QVERIFY(settle(view));
    view.setTab(ReportTab::categories);
    const auto& report = view.page()->bundle->comparison.current;
    QVERIFY(!report.categories.empty());
    const CategoryLine& line = report.categories.front();
    QVERIFY(!line.merchants.empty());
    // The row of the first category line, found by its name.
    QWidget* row = nullptr;
    for (auto* candidate : view.tabContent()->findChildren<QWidget*>(QStringLiteral("categoryRow"))) {
        if (candidate->findChild<ClickableRow*>(QStringLiteral("categoryToggle"))->accessibleName() ==
            QString::fromStdString(line.name))
            row = candidate;
    }
    QVERIFY(row != nullptr);
    // The merchants' widget exists from the start and is just hidden, so it can be fetched before
    // the first click and the same pointer serves to the end. isHidden() tells its own state,
    // whatever the row or the window around it does.
    auto* merchants = row->findChild<QWidget*>(QStringLiteral("categoryMerchants"));
    QVERIFY(merchants->isHidden());
    row->findChild<ClickableRow*>(QStringLiteral("categoryToggle"))->click();
    QVERIFY(!merchants->isHidden());
    const auto merchantRows = merchants->findChildren<ClickableRow*>();
    QCOMPARE(merchantRows.size(), static_cast<qsizetype>(line.merchants.size()));
    // The rows must come in the order of line.merchants. Their icons are 16 wide, against 24 in
    // the Merchants tab, which sets them off as lines below a category.
    for (qsizetype i = 0; i < merchantRows.size(); ++i) {
        auto* icon = merchantRows[i]->findChild<MerchantReportIcon*>();
        QVERIFY(icon != nullptr);
        QCOMPARE(icon->width(), 16);
        QCOMPARE(merchantRows[i]->accessibleName(), QString::fromStdString(line.merchants[std::size_t(i)].name));
    }
    merchantRows[0]->click();
    QVERIFY(view.drillDownSheet() != nullptr);
    // The heading is taken as the first label in the sheet, so a label put before it would have to
    // be given another lookup here. It names the merchant and then the category, since the sheet
    // lists that merchant's transactions under this category.
    auto* heading = view.drillDownSheet()->findChildren<QLabel*>().first();
    QCOMPARE(heading->text(), QString::fromStdString(line.merchants[0].name + " \u00B7 " + line.name));
    view.drillDownSheet()->close();
    // A second click closes the list again.
    row->findChild<ClickableRow*>(QStringLiteral("categoryToggle"))->click();
    QVERIFY(merchants->isHidden());
}

// Checks the amounts twice: as texts against the report's categories, in order, and as rectangles
// against the drawing area, which needs a shown window whose layout has come to rest.
void ReportsViewTests::categoryBarsWriteTheirAmountsInsideTheChart() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    const std::string currency = runtime->ledger().settings->reportCurrency;
    ReportsView view(*runtime, nullptr);
    QVERIFY(showSettled(view, {900, 1200}));
    QVERIFY(settleOn(view, PeriodChoice::last3Months));
    view.setTab(ReportTab::categories);
    const auto& lines = view.page()->bundle->comparison.current.categories;
    QVERIFY(lines.size() >= 3);
    auto* chart = find<CategoryBarsView>(view.tabContent(), QStringLiteral("categoryBars"));
    QVERIFY(chart != nullptr);
    QCOMPARE(chart->amountTexts().size(), static_cast<qsizetype>(lines.size()));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        QCOMPARE(chart->amountTexts()[qsizetype(i)],
                 QString::fromStdString(Money::formatWhole(lines[i].amount, currency)));
    }
    // The rectangles depend on the chart's final size. Measured before the layout is at rest, they
    // could belong to a size the chart has for just a moment.
    QVERIFY(mossbridge::testing::layoutAtRest(view));
    // Every label, the one past the longest bar included, lies inside the chart and below the one above it.
    const QRectF inside(QPointF(0, 0), QSizeF(chart->viewport()->size()));
    // The drawing area starts at (0, 0) and has the viewport's size, so contains() fails for a
    // label cut off at any side. Neighbours may overlap by one pixel, which leaves room for
    // rounding: a label ending at 40 allows the next to start at 39.
    for (int bar = 0; bar < chart->amountTexts().size(); ++bar) {
        const QRectF rect = chart->amountRect(bar);
        QVERIFY2(inside.contains(rect), qPrintable(chart->amountTexts()[bar]));
        if (bar > 0) QVERIFY(rect.top() >= chart->amountRect(bar - 1).bottom() - 1);
    }
}

void ReportsViewTests::incomeAndRecurringRowsShowIcons() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    ReportsView view(*runtime, nullptr);
    QVERIFY(settle(view));
    QVERIFY(settleOn(view, PeriodChoice::last3Months));
    // Bound after the period was changed, because the change puts another page on screen. From
    // here on the test just switches tabs and opens a sheet, so the reference stays good.
    const auto& bundle = *view.page()->bundle;

    view.setTab(ReportTab::income);
    const auto& sources = bundle.comparison.current.incomeSources;
    QVERIFY(!sources.empty());
    const auto incomeIcons = rowIcons(view.tabContent(), QStringLiteral("merchantRow"));
    QCOMPARE(incomeIcons.size(), sources.size());
    QCOMPARE(incomeIcons[0]->descriptor(),
             MerchantIconChoice::reportLine(sources[0].name, sources[0].transactionIDs, runtime->ledger()));
    QCOMPARE(find<QLabel>(view.tabContent(), QStringLiteral("totalIncome"))->text(),
             QString::fromStdString(Money::format(bundle.comparison.current.income, bundle.filter.currency)));

    view.setTab(ReportTab::recurring);
    QVERIFY(!bundle.recurring.empty());
    const auto chargeIcons = rowIcons(view.tabContent(), QStringLiteral("chargeRow"));
    // Recurring and unusual charges share one row name, so the rows number both lists together:
    // five recurring and two unusual charges would need seven.
    QCOMPARE(chargeIcons.size(), bundle.recurring.size() + bundle.unusual.size());
    // The size check above would also pass with rows that lack an icon, since rowIcons returns
    // null for those. Here each one is looked at.
    for (auto* icon : chargeIcons) QVERIFY(icon != nullptr);
    // Each row opens its own charge's transactions.
    const auto& first = bundle.recurring.front();
    // The first charge row belongs to the first recurring charge, so the recurring charges have to
    // come before the unusual ones in the tab.
    view.tabContent()->findChildren<ClickableRow*>(QStringLiteral("chargeRow")).first()->click();
    QVERIFY(view.drillDownSheet() != nullptr);
    QCOMPARE(view.drillDownSheet()->count(), static_cast<int>(distinctInOrder(first.transactionIDs).size()));
    view.drillDownSheet()->close();
}

void ReportsViewTests::shareBarFill_data() {
    QTest::addColumn<qlonglong>("amount");
    QTest::addColumn<qlonglong>("spending");
    QTest::addColumn<double>("fill");  // of a 100-pixel bar
    QTest::newRow("a quarter") << 2500LL << 10000LL << 25.0;
    QTest::newRow("nothing spent shows a sliver") << 2500LL << 0LL << 2.0;
    QTest::newRow("refunds above spending show a sliver") << 2500LL << -300LL << 2.0;
    QTest::newRow("a refunded merchant shows a sliver") << -700LL << 10000LL << 2.0;
    QTest::newRow("more than the net spending fills the bar") << 15000LL << 10000LL << 100.0;
    QTest::newRow("a tiny share is raised to the sliver") << 1LL << 10000LL << 2.0;
}

void ReportsViewTests::shareBarFill() {
    QFETCH(qlonglong, amount);
    QFETCH(qlonglong, spending);
    QFETCH(double, fill);
    // Runs the two steps together, the share and then its width, so a spending of zero is shown to
    // come out as a width and not as the result of a division by zero.
    QCOMPARE(ShareBar::fillWidth(spendingShare(amount, spending), 100), fill);
}

void ReportsViewTests::reportNotesUseTheSharedPanel() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    ReportsView view(*runtime, nullptr);
    view.show();
    QVERIFY(settle(view));
    // A long period reaches the months before the demo's first import, which the notes speak of.
    QVERIFY(settleOn(view, PeriodChoice::allTime));
    // The notes are compared in number, text and order. The panel is hidden exactly when there are
    // none, so an empty frame does not stay under the tab.
    const auto& notes = view.page()->bundle->comparison.current.notes;
    DataNotesView* panel = view.notesView();
    QVERIFY(panel != nullptr);
    QCOMPARE(panel->notes().size(), notes.size());
    for (std::size_t i = 0; i < notes.size(); ++i) QCOMPARE(panel->notes()[i].text, notes[i].text);
    QCOMPARE(panel->isHidden(), notes.empty());
    // The panel stays below the tab when the tab changes.
    view.setTab(ReportTab::trends);
    QCOMPARE(panel->notes().size(), notes.size());
    auto* column = panel->parentWidget();
    // The panel's parent also holds the tab's content, though the panel is not part of that
    // content. That is why the same panel outlives a change of tab.
    QVERIFY(column->isAncestorOf(view.tabContent()));
}

// Counts builds to tell a cached page from a new one: last month is build 1, this month is build
// 2, and going back to last month leaves the count at 2. After a save the same period needs build
// 3.
void ReportsViewTests::pagesAreCachedByRevisionAndFilter() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    ReportsView view(*runtime, nullptr);
    QVERIFY(settle(view));
    QCOMPARE(view.buildsStarted(), 1);
    QVERIFY(settleOn(view, PeriodChoice::thisMonth));
    QVERIFY(settleOn(view, PeriodChoice::lastMonth));
    QCOMPARE(view.buildsStarted(), 2);  // last month came from the cache
    // The runtime's own count of running builds must be back at zero, so neither the builds nor
    // the cached page leave one marked as active.
    QCOMPARE(runtime->activeReportBuilds, 0);
    // A save of what the report shows makes a new revision: the same filter is built again.
    Ledger copy = runtime->ledger();
    QVERIFY(saveCopy(*runtime, addNote(copy, "rebuilt", fixture.now()), copy));
    // Polled, because the screen hears of the save through the event loop and not inside the call
    // that saved.
    QTRY_COMPARE(view.buildsStarted(), 3);
    QVERIFY(settle(view));
}

// Takes the card through ready, written and failed. The model is scripted, so its replies are
// queued before the press that uses them, and no real model is asked.
void ReportsViewTests::summaryCardStates() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    auto model = std::make_shared<ScriptedModel>();
    new IntelligenceController(*runtime, ModelGateway(model));
    // Set before the screen is made, so the card's first state already sees the features turned
    // off.
    runtime->defaults().setValue(QString::fromLatin1(IntelligenceController::kEnabledKey), false);
    ReportsView view(*runtime, nullptr);
    QVERIFY(settle(view));
    auto* card = find<SummaryCard>(&view, QStringLiteral("summaryCard"));
    QVERIFY(card != nullptr);
    QCOMPARE(card->state(), SummaryCard::State::ready);
    auto* button = find<QPushButton>(card, QStringLiteral("writeSummary"));
    QVERIFY(button != nullptr);
    // The button is disabled and not removed, and its tooltip gives the reason. The card itself is
    // still ready, with its key facts.
    QVERIFY(!button->isEnabled());
    QCOMPARE(button->toolTip(), QStringLiteral("On-Device AI features are turned off in Settings."));

    // Switched on: a press writes the summary; a bullet that repeats a fact passes the check.
    runtime->defaults().setValue(QString::fromLatin1(IntelligenceController::kEnabledKey), true);
    // A new period brings a new page, and the card and its button are looked up again afterwards,
    // because the earlier pointers may belong to widgets that are gone.
    QVERIFY(settleOn(view, PeriodChoice::last3Months));
    card = find<SummaryCard>(&view, QStringLiteral("summaryCard"));
    QVERIFY(card != nullptr);
    const auto& facts = view.page()->bundle->facts;
    QVERIFY(!facts.empty());
    // The bullet repeats the first fact word for word and cites its id, so its figures are bound
    // to agree with the facts. Without a queued reply the press below would have nothing to
    // receive.
    model->enqueue(ScriptedModel::Reply::structured(
        {{"bullets", {{{"text", facts[0].text}, {"factIDs", {facts[0].id}}}}}}));
    button = find<QPushButton>(card, QStringLiteral("writeSummary"));
    QVERIFY(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
    // The summary is written after the click returns, so both the state and the heading are
    // polled.
    QTRY_COMPARE(card->state(), SummaryCard::State::written);
    QTRY_COMPARE(find<QLabel>(card, QStringLiteral("summaryHeading"))->text(), QStringLiteral("Summary"));

    // A failed attempt shows the message above the key facts and offers the button again.
    QVERIFY(settleOn(view, PeriodChoice::thisMonth));
    card = find<SummaryCard>(&view, QStringLiteral("summaryCard"));
    model->enqueue(ScriptedModel::Reply::failure("the model stopped"));
    button = find<QPushButton>(card, QStringLiteral("writeSummary"));
    // The failure is tried just when this month's card offers an enabled button. Where it does
    // not, the test ends here and the queued failure goes unused.
    if (button->isEnabled()) {
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_COMPARE(card->state(), SummaryCard::State::failed);
        QVERIFY(find<QPushButton>(card, QStringLiteral("writeSummary")) != nullptr);
    }
}

// The same transaction can stand behind several facts, so ids are joined without repeats at two
// places: where facts are combined and where a drill-down is made. The test checks both and then
// the sheet's count and total.
void ReportsViewTests::summaryDrillDownListsEachTransactionOnce() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    ReportsView view(*runtime, nullptr);
    QVERIFY(settle(view));
    const auto& report = view.page()->bundle->comparison.current;
    QVERIFY(report.includedIDs.size() >= 3);
    const std::vector<UUID> some(report.includedIDs.begin(), report.includedIDs.begin() + 3);
    // Two facts that share a transaction (spending in a category and at its merchant, say).
    const auto a = std::make_shared<const ReportFact>(ReportFact{"F1", "first", {some[0], some[1]}});
    const auto b = std::make_shared<const ReportFact>(ReportFact{"F2", "second", {some[1], some[2]}});
    // The facts hold {0, 1} and {1, 2}. The shared transaction 1 is kept once, and the order of
    // first appearance gives {0, 1, 2}.
    const auto ids = factTransactionIDs({a, b});
    QCOMPARE(ids, (std::vector<UUID>{some[0], some[1], some[2]}));
    // The list 0, 1, 1, 2, 0 shrinks to 0, 1, 2 as well: repeats are dropped whether they are
    // neighbours or not, and the first place counts.
    const DrillDown drill = DrillDown::make(QStringLiteral("first"), {some[0], some[1], some[1], some[2], some[0]});
    QCOMPARE(drill.ids, ids);
    Cents expected = 0;
    // Each amount is added once. If a repeat got through, the sheet's total would hold that amount
    // twice and differ from this sum.
    for (const auto& id : ids) expected += runtime->ledger().transaction(id)->amount;
    view.showDrillDown(drill);
    QVERIFY(view.drillDownSheet() != nullptr);
    QCOMPARE(view.drillDownSheet()->count(), 3);
    QCOMPARE(view.drillDownSheet()->total(), expected);
    // Two drill-downs of one figure are different requests.
    QVERIFY(DrillDown::make(QStringLiteral("x"), ids).id != DrillDown::make(QStringLiteral("x"), ids).id);
}

void ReportsViewTests::drillDownSheetSortsAndTotals() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    std::vector<const LedgerTransaction*> all;
    // Keeps the pointers that the ledger's lookup by id returns, not the addresses of the loop's
    // own elements. They hold as long as the ledger does not change, and this test saves nothing.
    for (const auto& t : runtime->ledger().transactions) all.push_back(runtime->ledger().transaction(t.id));
    QVERIFY(all.size() >= 4);
    // Four ids the ledger knows and a random one that it does not, as if a transaction had gone
    // since the report was built.
    std::vector<UUID> ids{all[0]->id, all[1]->id, all[2]->id, all[3]->id, UUID::random()};
    const auto found = DrillDownSheet::found(runtime->ledger(), ids);
    QCOMPARE(found.size(), std::size_t(4));  // the unknown id is left out
    for (std::size_t i = 1; i < found.size(); ++i) {
        // Newest first. Two transactions of one day are ordered by the text of their ids, larger
        // first, so the order is fixed and the list does not shuffle between openings.
        QVERIFY(found[i - 1]->date > found[i]->date ||
                (found[i - 1]->date == found[i]->date && found[i - 1]->id.text() > found[i]->id.text()));
    }
    DrillDownSheet sheet(*runtime, DrillDown::make(QStringLiteral("Four"), ids), QStringLiteral("EUR"), nullptr);
    auto* summary = sheet.findChild<QLabel*>(QStringLiteral("drillDownSummary"));
    QVERIFY(summary->text().startsWith(QStringLiteral("4 transactions \u00B7 net ")));
    QVERIFY(summary->text().contains(QStringLiteral("EUR")));  // the report's currency, not a fixed "$"
    // Passes on the drill-down's own five ids, not the four that were found, and moves the app to
    // the Transactions section. The focus thus keeps what was asked for, even where the ledger has
    // no match today.
    sheet.openInTransactions();
    QVERIFY(runtime->transactionsFocus().has_value());
    QCOMPARE(runtime->transactionsFocus()->ids.size(), std::size_t(5));  // the unknown id is passed on
    QCOMPARE(runtime->section(), AppSection::transactions);
}

// Leaves two typed, unsaved values on the Budgets tab, one in the focused field and one in a field
// that has lost the focus, and then lets saves arrive. It needs an active window because the focus
// itself is checked after each new page.
void ReportsViewTests::typedBudgetsAndGoalSurviveOtherSaves() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    ReportsView view(*runtime, nullptr);
    auto* tab = showActiveOnBudgets(view);
    QVERIFY(tab != nullptr);
    // Budgets are edited for expense categories, so the first two of those are used: one to be
    // typed in and one to be changed from outside.
    std::vector<UUID> spending;
    for (const auto& category : runtime->ledger().categories) {
        if (category.group == CategoryGroup::expense) spending.push_back(category.id);
    }
    QVERIFY(spending.size() >= 2);
    BudgetEditorRow* typedRow = tab->editor(spending[0]);
    BudgetEditorRow* otherRow = tab->editor(spending[1]);
    QVERIFY(typedRow != nullptr && otherRow != nullptr);
    QLineEdit* goal = tab->goalSettings()->field();
    goal->setFocus();
    // Everything in the field is selected first, so the typed digits replace the old text and are
    // not added to it.
    goal->selectAll();
    QTest::keyClicks(goal, QStringLiteral("777"));
    typedRow->field()->setFocus();
    typedRow->field()->selectAll();
    QTest::keyClicks(typedRow->field(), QStringLiteral("321"));
    QTRY_VERIFY(typedRow->field()->hasFocus());

    // A note on a transaction: the report is built again, and the tab takes it in place.
    QSignalSpy shown(&view, &ReportsView::pageShown);
    {
        // The spy is connected before the save, so the page that follows cannot slip by unseen.
        // The ledger is changed as a copy, and the block ends the copy once it is saved.
        Ledger copy = runtime->ledger();
        QVERIFY(saveCopy(*runtime, addNote(copy, "checked", fixture.now()), copy));
    }
    QVERIFY(nextPage(shown));
    // The same tab and the same row objects must still be there. Had they been made anew, the
    // typed text, the cursor and the focus would have been lost with the old ones.
    QCOMPARE(dynamic_cast<BudgetsTabView*>(view.tabContent()), tab);
    QCOMPARE(tab->editor(spending[0]), typedRow);
    QCOMPARE(typedRow->field()->text(), QStringLiteral("321"));
    QTRY_VERIFY(typedRow->field()->hasFocus());
    QCOMPARE(goal->text(), QStringLiteral("777"));

    // A budget saved elsewhere for another category: its untouched field follows, the typed one stays.
    shown.clear();
    {
        // The spy was emptied first, because nextPage also accepts a page already counted and
        // could otherwise pass on the one before. 5,500 cents must appear as 55.00 in the other
        // row, since nobody has typed there.
        Ledger copy = runtime->ledger();
        QVERIFY(saveCopy(*runtime, copy.setBudget(spending[1], 5'500), copy));
    }
    QVERIFY(nextPage(shown));
    QCOMPARE(otherRow->field()->text(), QStringLiteral("55.00"));
    QCOMPARE(typedRow->field()->text(), QStringLiteral("321"));
    QTRY_VERIFY(typedRow->field()->hasFocus());
    QVERIFY(tab->budgetLineIDs().contains(QString::fromStdString(spending[1].text())));

    // The typed budget itself, saved with Return: the field shows it as saved and its line appears.
    shown.clear();
    QTest::keyClick(typedRow->field(), Qt::Key_Return);
    QVERIFY(mossbridge::testing::waitForSaves(*runtime));
    // Saving ends the typed state: "321" becomes "321.00", the way a saved budget is written. It
    // is checked once after the save and again after the new page, so the page does not bring back
    // the older text.
    QCOMPARE(typedRow->field()->text(), QStringLiteral("321.00"));
    // The page may already have come while the save was awaited. nextPage then finds no further
    // signal within its wait and accepts the one the spy has counted.
    QVERIFY(nextPage(shown));
    QCOMPARE(typedRow->field()->text(), QStringLiteral("321.00"));
    QVERIFY(tab->budgetLineIDs().contains(QString::fromStdString(spending[0].text())));

    // The goal, saved from its button: stored, and the field is not rewritten.
    shown.clear();
    QTest::mouseClick(tab->goalSettings()->findChild<QPushButton*>(QStringLiteral("saveGoal")), Qt::LeftButton);
    QVERIFY(mossbridge::testing::waitForSaves(*runtime));
    // 777 in whole units is stored as 77,700 cents. Unlike the budget, the goal's field keeps
    // "777" as typed after its save and after the next page.
    QCOMPARE(runtime->ledger().settings->monthlySavingsGoal, std::optional<Cents>(77'700));
    QVERIFY(nextPage(shown));
    QCOMPARE(goal->text(), QStringLiteral("777"));
    QCOMPARE(dynamic_cast<BudgetsTabView*>(view.tabContent()), tab);
}

void ReportsViewTests::openCategoriesStayOpenAcrossNewPages() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    ReportsView view(*runtime, nullptr);
    view.show();
    QVERIFY(settle(view));
    view.setTab(ReportTab::categories);
    auto* tab = dynamic_cast<CategoriesTabView*>(view.tabContent());
    QVERIFY(tab != nullptr);
    // The ids are copied as strings, not held by reference, because the save below replaces the
    // page they come from. First and last are taken so that one row can be opened and another left
    // alone.
    const std::string opened = view.page()->bundle->comparison.categoryChanges.front().id;
    const std::string closed = view.page()->bundle->comparison.categoryChanges.back().id;
    CategoryComparisonRow* row = tab->row(opened);
    row->toggle()->click();
    QVERIFY(row->isExpanded());

    QSignalSpy shown(&view, &ReportsView::pageShown);
    {
        Ledger copy = runtime->ledger();
        QVERIFY(saveCopy(*runtime, addNote(copy, "seen", fixture.now()), copy));
    }
    QVERIFY(nextPage(shown));
    QCOMPARE(dynamic_cast<CategoriesTabView*>(view.tabContent()), tab);
    // The very same row object is still shown. Its open state lives in the widget, so a page that
    // made new rows would close what the reader had opened.
    QCOMPARE(tab->row(opened), row);
    QVERIFY(row->isExpanded());
    QVERIFY(!row->findChild<QWidget*>(QStringLiteral("categoryMerchants"))->isHidden());
    // With a single category in the report both ids are the same, and the open row must not be
    // asked to be closed.
    if (closed != opened) QVERIFY(!tab->row(closed)->isExpanded());

    // Another period: the row stays open while its category is still listed.
    QVERIFY(settleOn(view, PeriodChoice::last3Months));
    // row() gives null for a category that is not listed in the new period, and then there is
    // nothing left to check.
    if (auto* still = tab->row(opened)) QVERIFY(still->isExpanded());
    // Leaving the tab and coming back starts closed.
    view.setTab(ReportTab::overview);
    view.setTab(ReportTab::categories);
    auto* fresh = dynamic_cast<CategoriesTabView*>(view.tabContent());
    QVERIFY(fresh != nullptr);
    if (auto* again = fresh->row(opened)) QVERIFY(!again->isExpanded());
}

// Separates saves the report depends on from saves it does not. Skipped changes and started builds
// are counted apart, so the test can tell a change that was seen and skipped from one that never
// arrived.
void ReportsViewTests::savesOfWhatTheReportDoesNotShowBuildNothing() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    ReportsView view(*runtime, nullptr);
    QVERIFY(settle(view));
    const int builds = view.buildsStarted();
    QWidget* content = view.tabContent();
    {
        // Flips the setting instead of giving it a fixed value, so the save is a real change
        // whatever the demo ledger holds.
        Ledger copy = runtime->ledger();
        const LedgerDelta delta =
            copy.updateSettings([](LedgerSettings& settings) { settings.keepSourceText = !settings.keepSourceText; });
        QVERIFY(saveCopy(*runtime, delta, copy));
    }
    // Waiting for this count first gives the check on builds below its meaning. Without it, "no
    // build" could just mean that the save had not been noticed yet.
    QTRY_COMPARE(view.skippedChanges(), 1);
    QCOMPARE(view.buildsStarted(), builds);
    QCOMPARE(view.tabContent(), content);
    // Going back to the same page after the save needs no build either.
    view.setTab(ReportTab::income);
    view.setTab(ReportTab::overview);
    QCOMPARE(view.buildsStarted(), builds);

    // The settings the report reads are not skipped: a savings goal changes the page.
    {
        Ledger copy = runtime->ledger();
        const LedgerDelta delta =
            copy.updateSettings([](LedgerSettings& settings) { settings.monthlySavingsGoal = 12'300; });
        QVERIFY(saveCopy(*runtime, delta, copy));
    }
    QTRY_VERIFY(view.buildsStarted() > builds);
    // Still 1: the savings goal led to a build and was not counted as skipped.
    QCOMPARE(view.skippedChanges(), 1);
}

void ReportsViewTests::overviewKeepsItsPlaceThroughASave() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    ReportsView view(*runtime, nullptr);
    QVERIFY(showSettled(view, {1030, 600}));
    auto* bar = view.findChild<QScrollArea*>(QStringLiteral("reportsScroll"))->verticalScrollBar();
    // The scroll bar limits a value to its maximum, so the page must be more than 300 pixels
    // taller than the window before the position can be set.
    QTRY_VERIFY(bar->maximum() > 300);
    bar->setValue(300);
    QSignalSpy shown(&view, &ReportsView::pageShown);
    {
        Ledger copy = runtime->ledger();
        QVERIFY(saveCopy(*runtime, addNote(copy, "later", fixture.now()), copy));
    }
    QVERIFY(nextPage(shown));
    // Gives layout work that is still queued a chance to run. A jump of the page could come just
    // after pageShown, and the position has to survive that too.
    QTest::qWait(50);
    QCOMPARE(bar->value(), 300);
}

// The table stops at twelve rows. Twelve lines fit without a remark, the thirteenth is left out
// and brings the footnote, and none at all has neither rows nor footnote.
void ReportsViewTests::paymentServicesCardTable_data() {
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("footnote");
    QTest::newRow("none") << 0 << 0 << false;
    QTest::newRow("twelve") << 12 << 12 << false;
    QTest::newRow("thirteen") << 13 << 12 << true;
}

void ReportsViewTests::paymentServicesCardTable() {
    QFETCH(int, lines);
    QFETCH(int, rows);
    QFETCH(bool, footnote);
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    ReportsView view(*runtime, nullptr);
    QVERIFY(settle(view));
    // The bundle on screen with a made-up activity: the card only lays out what it is given.
    auto bundle = std::make_shared<ReportBundle>(*view.page()->bundle);
    // Works on a copy of the bundle, so the page on screen keeps its own payments and just this
    // part of the copy is replaced.
    bundle->payments = PaymentActivity{};
    for (int i = 0; i < lines; ++i) {
        PaymentActivityLine line;
        line.id = "zelle:" + std::to_string(i);
        line.name = "Person " + std::to_string(i);
        line.service = i % 2 == 0 ? PaymentService::zelle : PaymentService::venmo;
        line.sent = 5'000;
        // The first line sends 5,000 and receives 1,000, a net of -4,000. The others receive
        // 9,000, a net of +4,000. The two signs are what the checks at the end look at.
        line.received = i == 0 ? 1'000 : 9'000;
        line.transactionIDs = {UUID::random()};
        line.howCounted = {"Spending", "Income"};
        bundle->payments.sent += line.sent;
        bundle->payments.received += line.received;
        bundle->payments.transactionIDs.push_back(line.transactionIDs.front());
        bundle->payments.lines.push_back(line);
    }
    ReportContext context;
    context.runtime = runtime.get();
    context.bundle = bundle;
    context.colors = ReportColors::from(QPalette());
    // The callback below writes to this list by reference, so the list is declared before the card
    // and outlives it. The card has no parent and is freed by its unique_ptr.
    std::vector<DrillDown> opened;
    context.drill = [&](const DrillDown& drill) { opened.push_back(drill); };
    std::unique_ptr<QWidget> card(makePaymentServicesCard(context, nullptr));

    QVERIFY(card->findChild<PaymentServicesPicker*>() != nullptr);  // the services menu in the header
    const auto tableRows = card->findChildren<ClickableRow*>(QStringLiteral("serviceRow"));
    QCOMPARE(tableRows.size(), qsizetype(rows));
    QCOMPARE(card->findChild<QLabel*>(QStringLiteral("serviceNamesFootnote")) != nullptr, footnote);
    if (footnote) {
        QCOMPARE(card->findChild<QLabel*>(QStringLiteral("serviceNamesFootnote"))->text(),
                 QStringLiteral("Use Show in Transactions to see all 13 names."));
    }
    QCOMPARE(card->findChild<QLabel*>(QStringLiteral("noServiceActivity")) != nullptr, lines == 0);
    QCOMPARE(card->findChild<QPushButton*>(QStringLiteral("showPaymentsInTransactions"))->isEnabled(), lines > 0);
    // The remaining checks read the first and the second row, which an empty table does not have.
    if (lines == 0) return;
    // Each row: the counterparty over how it was counted, the service, then Sent, Received and Net; a net
    // below zero carries the minus sign and none above it carries a plus.
    auto* first = tableRows.front();
    QCOMPARE(first->findChild<QLabel*>(QStringLiteral("serviceHowCounted"))->text(),
             QStringLiteral("Spending \u00B7 Income"));
    // The labels share one object name and come in the order they were added, so the texts read
    // Sent, Received, Net.
    QStringList amounts;
    for (auto* label : first->findChildren<QLabel*>(QStringLiteral("serviceAmount"))) amounts << label->text();
    const std::string code = bundle->filter.currency;
    QCOMPARE(amounts, (QStringList{qs(Money::format(5'000, code)), qs(Money::format(1'000, code)),
                                   qs(Money::format(-4'000, code))}));
    // The sign must be the true minus character, U+2212, and not the keyboard's hyphen.
    QVERIFY(amounts.last().contains(QChar(0x2212)));
    QStringList second;
    for (auto* label : tableRows[1]->findChildren<QLabel*>(QStringLiteral("serviceAmount"))) second << label->text();
    QVERIFY(!second.last().startsWith(QLatin1Char('+')));
    first->click();
    QCOMPARE(opened.size(), std::size_t(1));
    QCOMPARE(opened.front().title, QStringLiteral("Zelle: Person 0"));
}

// The card keeps its rows by line and changes only their figures; the footnote, the table and the note of no
// activity come and go with the lines, and "Show in Transactions" follows the activity on screen.
void ReportsViewTests::paymentServicesCardTakesANewActivityInPlace() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    ReportsView view(*runtime, nullptr);
    QVERIFY(settle(view));
    // Line ids depend on the index alone while the transaction ids are random at each call. Two
    // activities therefore share "zelle:0" but not its transactions, which lets the test see
    // whether a kept row has taken over the new content.
    const auto activity = [](int lines, Cents sent) {
        PaymentActivity payments;
        for (int i = 0; i < lines; ++i) {
            PaymentActivityLine line;
            line.id = "zelle:" + std::to_string(i);
            line.name = "Person " + std::to_string(i);
            line.service = PaymentService::zelle;
            line.sent = sent;
            line.transactionIDs = {UUID::random()};
            line.howCounted = {"Spending"};
            payments.sent += line.sent;
            payments.transactionIDs.push_back(line.transactionIDs.front());
            payments.lines.push_back(line);
        }
        return payments;
    };
    ReportContext context;
    context.runtime = runtime.get();
    context.colors = ReportColors::from(QPalette());
    std::vector<DrillDown> opened;
    context.drill = [&](const DrillDown& drill) { opened.push_back(drill); };
    // Puts a fresh bundle into the shared context and returns that context by value, so each call
    // hands over a complete context with the same runtime, colours and callback.
    const auto withActivity = [&](const PaymentActivity& payments) {
        auto bundle = std::make_shared<ReportBundle>(*view.page()->bundle);
        bundle->payments = payments;
        context.bundle = bundle;
        return context;
    };
    const std::string code = view.page()->bundle->filter.currency;
    // Widgets released with deleteLater() stay children of the card until their deferred delete is
    // handled, and findChild would still find them. This handles those events at once, so the
    // counts below see just what remains.
    const auto gone = [] { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); };
    const auto rowsOf = [](QWidget& card) { return card.findChildren<ClickableRow*>(QStringLiteral("serviceRow")); };

    std::unique_ptr<PaymentServicesCard> card(makePaymentServicesCard(withActivity(activity(13, 1'000)), nullptr));
    QCOMPARE(rowsOf(*card).size(), qsizetype(12));
    QVERIFY(card->findChild<QLabel*>(QStringLiteral("serviceNamesFootnote")) != nullptr);
    // Kept across the update, to compare the pointer and not merely the look of the row.
    ClickableRow* first = rowsOf(*card).front();

    // Two lines, larger: the first row is the one shown before, with the new figures; the footnote goes.
    const PaymentActivity two = activity(2, 7'500);
    card->update(withActivity(two));
    gone();
    QCOMPARE(rowsOf(*card).size(), qsizetype(2));
    QCOMPARE(rowsOf(*card).front(), first);
    QCOMPARE(first->findChildren<QLabel*>(QStringLiteral("serviceAmount")).front()->text(),
             qs(Money::format(7'500, code)));
    QCOMPARE(card->findChild<QLabel*>(QStringLiteral("serviceNamesFootnote")), nullptr);
    // Two lines of 7,500 each give a figure of 15,000.
    QCOMPARE(card->findChild<QLabel*>(QStringLiteral("serviceFigure"))->text(), qs(Money::format(15'000, code)));
    first->click();
    QCOMPARE(opened.size(), std::size_t(1));
    // The kept row must open the ids of the activity now shown. If its click still held the first
    // activity, the title would look right but the random ids would differ.
    QCOMPARE(opened.front().ids, two.lines.front().transactionIDs);

    // "Show in Transactions" focuses the activity on screen now.
    card->findChild<QPushButton*>(QStringLiteral("showPaymentsInTransactions"))->click();
    QVERIFY(runtime->transactionsFocus().has_value());
    QCOMPARE(runtime->transactionsFocus()->ids,
             std::set<UUID>(two.transactionIDs.begin(), two.transactionIDs.end()));

    // No activity: the table gives way to the note, and the button is off; activity again brings a table back.
    card->update(withActivity(activity(0, 0)));
    // Run before counting, as removed rows could otherwise still be found although they are no
    // longer on the card.
    gone();
    QCOMPARE(rowsOf(*card).size(), qsizetype(0));
    QVERIFY(card->findChild<QLabel*>(QStringLiteral("noServiceActivity")) != nullptr);
    QVERIFY(!card->findChild<QPushButton*>(QStringLiteral("showPaymentsInTransactions"))->isEnabled());
    card->update(withActivity(activity(1, 500)));
    gone();
    QCOMPARE(rowsOf(*card).size(), qsizetype(1));
    QCOMPARE(card->findChild<QLabel*>(QStringLiteral("noServiceActivity")), nullptr);
    QVERIFY(card->findChild<QPushButton*>(QStringLiteral("showPaymentsInTransactions"))->isEnabled());
}

void ReportsViewTests::trendsAverageFollowsTheTable() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    ReportsView view(*runtime, nullptr);
    QVERIFY(settle(view));
    view.setTab(ReportTab::trends);
    auto* byMonth = view.tabContent()->findChild<QGroupBox*>(QStringLiteral("byMonth"));
    QVERIFY(byMonth != nullptr);
    auto* layout = byMonth->layout();
    auto* average = byMonth->findChild<QLabel*>(QStringLiteral("averageSpending"));
    QVERIFY(average != nullptr);
    // The caption is the last thing of the table's panel, after the twelve rows.
    QCOMPARE(layout->itemAt(layout->count() - 1)->widget(), static_cast<QWidget*>(average));
    QCOMPARE(byMonth->findChildren<QWidget*>(QStringLiteral("monthRow")).size(), qsizetype(12));
    const auto& trend = view.page()->twelveMonths;
    // The average is the year's spending over twelve, written in the currency of the twelve-month
    // report itself, so it belongs to the rows above it and not to the period chosen on screen.
    QVERIFY(average->text().contains(qs(Money::format(trend.spending / 12, trend.filter.currency))));
}

void ReportsViewTests::currencyPickerShowsTheSavedCurrencyAfterARefusal() {
    // Declared before the fixture and the runtime, so it is destroyed after both of them.
    mossbridge::testing::FaultyVFS disk;
    AppFixture fixture;
    Ledger ledger = fixture.demoLedger();
    {
        // A copy of the first account under a new id and in euros. It gives the ledger a second
        // currency, and the picker checked below has a choice to offer.
        Account euros = *ledger.accounts.begin();
        euros.id = UUID::random();
        euros.name = "Euro account";
        euros.currency = "EUR";
        ledger.upsertAccount(euros);
    }
    auto runtime = fixture.runtimeWith(ledger);
    ReportsView view(*runtime, nullptr);
    view.show();
    QVERIFY(settle(view));
    ReportCurrencyPicker* picker = view.currencyPicker();
    QVERIFY(picker->isVisibleTo(&view));
    QVERIFY(picker->findChild<QLabel*>() != nullptr);
    QCOMPARE(picker->findChild<QLabel*>()->text(), QStringLiteral("Currency"));
    QCOMPARE(picker->picker()->currentText(), QStringLiteral("USD"));
    // Armed after the page has settled, so the setup and the first build are not touched by it.
    // Sticky keeps the failure in place for later attempts too, and a retry would not get the save
    // through.
    disk.failAt(1, /*sticky=*/true);
    picker->picker()->setCurrentText(QStringLiteral("EUR"));
    // setCurrentText changes the entry but does not emit activated, which QComboBox keeps for
    // choices made by the user. The test sends the signal itself, as a click in the list would.
    emit picker->picker()->activated(picker->picker()->currentIndex());
    QVERIFY(mossbridge::testing::waitForSaves(*runtime));
    disk.disarm();
    QVERIFY(!runtime->errorMessage().isEmpty());
    QCOMPARE(runtime->ledger().settings->reportCurrency, std::string("USD"));
    // The box showed EUR for a moment. After the refusal it has to go back to what the ledger
    // still says, or the reader would take the dollar figures for euros.
    QCOMPARE(picker->picker()->currentText(), QStringLiteral("USD"));
}

// The expected steps keep the axis to a few labels: 38 in tens runs from 0 to 40, and 950 in steps
// of 250 from 0 to 1,000. For 9 a step of 2.5 would mark 2.5 and 7.5, which whole-unit labels
// cannot write, so it is 5.
void ReportsViewTests::moneyAxisSteps_data() {
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    QTest::addColumn<double>("step");
    QTest::newRow("all zero") << 0.0 << 1.0 << 1.0;
    QTest::newRow("a few dollars") << 0.0 << 3.45 << 1.0;
    QTest::newRow("tens") << 0.0 << 38.0 << 10.0;
    QTest::newRow("no 2.5 below ten") << 0.0 << 9.0 << 5.0;
    QTest::newRow("hundreds") << 0.0 << 950.0 << 250.0;
    QTest::newRow("thousands") << -400.0 << 4'600.0 << 2'000.0;
}

void ReportsViewTests::moneyAxisSteps() {
    QFETCH(double, low);
    QFETCH(double, high);
    QFETCH(double, step);
    QCOMPARE(moneyStep(low, high), step);
    // Whole-unit labels from a round start never repeat.
    QStringList labels;
    // Walks the labels as the axis would place them, from the step below the low end to the step
    // above the high end. For -400 to 4,600 in steps of 2,000 that is -2,000, 0, 2,000, 4,000 and
    // 6,000. The extra half step keeps floating-point rounding from losing the last one.
    for (double v = std::floor(low / step) * step; v <= std::ceil(high / step) * step + step / 2; v += step)
        labels << qs(Money::formatWhole(static_cast<Cents>(std::trunc(v * 100)), "USD"));
    // removeDuplicates() returns how many entries it removed, so zero means that the labels were
    // already distinct.
    QCOMPARE(labels.removeDuplicates(), qsizetype(0));
}

void ReportsViewTests::monthLabelsFitTheirRoom() {
    std::vector<std::string> keys;
    // Twelve keys, April 2025 to March 2026, with the month padded to two digits. They cross a New
    // Year, so the year matters to the labels.
    for (int month = 4; month <= 12; ++month) keys.push_back(QStringLiteral("2025-%1").arg(month, 2, 10, QLatin1Char('0')).toStdString());
    for (int month = 1; month <= 3; ++month) keys.push_back("2026-0" + std::to_string(month));
    const QFont font = Theme::captionFont();
    const QFontMetricsF metrics(font);
    for (const double width : {120.0, 52.0, 36.0, 14.0}) {
        // A label is returned for each month even where there is no room to name it. Such a month
        // gets a blank text, and the blanks have to differ from one another as well.
        const QStringList labels = monthAxisLabels(keys, font, width);
        QCOMPARE(labels.size(), qsizetype(keys.size()));
        QCOMPARE(QStringList(labels).removeDuplicates(), qsizetype(0));  // a category axis needs distinct labels
        // Named labels, centred on their months, never run into each other.
        std::vector<std::pair<int, double>> named;
        for (int i = 0; i < labels.size(); ++i) {
            QVERIFY(!labels[i].contains(QStringLiteral("...")) && !labels[i].contains(QChar(0x2026)));
            QString visible = labels[i];
            // U+200B has no width, so a label made of nothing else is a blank one and is not
            // counted as named. The width is measured on the full label, since remove() has
            // changed just the copy.
            if (!visible.remove(QChar(0x200B)).isEmpty()) named.emplace_back(i, metrics.horizontalAdvance(labels[i]));
        }
        QVERIFY(!named.empty());
        QCOMPARE(named.back().first, int(labels.size()) - 1);  // the newest month is always named
        for (std::size_t k = 1; k < named.size(); ++k) {
            // Two centred labels stay apart while half of each together fits between their
            // centres. At 14 per month, two labels 40 wide need 40, so they must stand three
            // months apart, which gives 42.
            QVERIFY((named[k - 1].second + named[k].second) / 2 <= (named[k].first - named[k - 1].first) * width);
        }
    }
    // With 120 per month the name and the full year fit. With 36 the newest month is cut down to
    // "Mar".
    QCOMPARE(monthAxisLabels(keys, font, 120).first(), QStringLiteral("Apr 2025"));
    QCOMPARE(monthAxisLabels(keys, font, 36).last(), QStringLiteral("Mar"));
}

void ReportsViewTests::trendLabelsFollowTheWindowWidth() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    ReportsView view(*runtime, nullptr);
    QVERIFY(showSettled(view, {1030, 820}));
    view.setTab(ReportTab::trends);
    auto* chartView = view.tabContent()->findChild<QChartView*>(QStringLiteral("monthBars"));
    QVERIFY(chartView != nullptr);
    // The category axis of the bars is found as the chart's first horizontal axis. The same object
    // is read again after each resize, so the labels have to change on it in place.
    auto* axis = qobject_cast<QBarCategoryAxis*>(chartView->chart()->axes(Qt::Horizontal).first());
    QVERIFY(axis != nullptr);
    QTRY_COMPARE(axis->categories().first(), QStringLiteral("Mar 2025"));  // whole at the first window size
    // Narrower: the year shortened, then dropped; each label within its month's room, none cut.
    for (const auto& [width, first] : {std::pair{760, QStringLiteral("Mar \u201925")}, std::pair{560, QStringLiteral("Mar")}}) {
        view.resize(width, 820);
        QVERIFY(mossbridge::testing::layoutAtRest(view));
        const QStringList labels = axis->categories();
        QCOMPARE(labels.size(), qsizetype(12));
        QCOMPARE(labels.first(), first);
        // The plot area is shared evenly by the twelve months. It is measured after the resize,
        // because the space for the money labels also takes part in its width.
        const double room = chartView->chart()->plotArea().width() / 12;
        const QFontMetricsF metrics(axis->labelsFont());
        for (const auto& label : labels) QVERIFY2(metrics.horizontalAdvance(label) <= room, qPrintable(label));
        testing::savePicture(*chartView, QStringLiteral("reports-trend-chart-%1").arg(width));
    }
    QVERIFY(axis->categories().first() != QStringLiteral("Mar 2025"));  // shortened when narrow
}

void ReportsViewTests::everyTabInLightAndDark() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    // A failed QVERIFY in here leaves just this lambda. The failure is still recorded for the
    // test, while the loop goes on to the next picture.
    const auto save = [&](const QImage& image, const QString& name) {
        QVERIFY(!image.isNull());
        testing::savePicture(image, name);
    };
    // The application's own style and the skin's light and dark palettes, as the appearance settings install them.
    for (const auto& [name, mode] : {std::pair{QStringLiteral("light"), AppearanceMode::light},
                                     std::pair{QStringLiteral("dark"), AppearanceMode::dark}}) {
        // The skin store is shared by the application and not owned by a view, so the mode is set
        // before the screen is made and the screen is built in the right colours.
        SkinStore::shared().update({Skin::forest, mode, false});
        ReportsView view(*runtime, nullptr);
        // The detail pane of a window at its first size.
        QVERIFY(showSettled(view, {1030, 820}));
        QVERIFY(settleOn(view, PeriodChoice::last3Months));
        auto* page = view.findChild<QWidget*>(QStringLiteral("reportsPage"));
        for (auto tab : kAllReportTabs) {
            view.setTab(tab);
            QVERIFY(view.tabContent() != nullptr);
            if (tab == ReportTab::categories) {
                auto* categories = dynamic_cast<CategoriesTabView*>(view.tabContent());
                // One category is opened before the picture, so that the merchant rows below it
                // can be seen in it too.
                categories->row(view.page()->bundle->comparison.categoryChanges.front().id)->setExpanded(true);
            }
            QTest::qWait(150);  // let the new tab's layout settle before the picture
            save(view.grab().toImage(), QStringLiteral("reports-%1-%2").arg(title(tab).toLower(), name));
            // The whole page at the same width, for what lies below the fold.
            save(page->grab().toImage(), QStringLiteral("reports-%1-%2-full").arg(title(tab).toLower(), name));
        }
        // The drill-down sheet of the largest merchant, the people popover with one person ticked, and the PDF
        // style sheet.
        const auto& top = view.page()->bundle->comparison.current.topMerchants.front();
        // The sheet, the popover and the PDF sheet are opened in turn, and each is closed again
        // before the next, so the pictures do not disturb one another.
        view.showDrillDown(DrillDown::make(QString::fromStdString(top.name), top.transactionIDs));
        QTest::qWait(100);
        save(view.drillDownSheet()->grab().toImage(), QStringLiteral("reports-drilldown-%1").arg(name));
        view.drillDownSheet()->close();
        view.peoplePicker()->openPopover();
        // Ticks a person in the draft. The popover is hidden later without "Apply", so the report
        // behind it keeps its people.
        view.peoplePicker()->popover()->findChildren<QCheckBox*>().first()->click();
        QTest::qWait(100);
        save(view.peoplePicker()->popover()->grab().toImage(), QStringLiteral("reports-people-%1").arg(name));
        view.peoplePicker()->popover()->hide();
        view.preparePDF();
        view.pdfSheet()->select(PDFReportStyle::everyday);
        view.pdfSheet()->adjustSize();
        QTest::qWait(100);
        save(view.pdfSheet()->grab().toImage(), QStringLiteral("reports-pdf-sheet-%1").arg(name));
        // Rejected after its picture, so the chosen style does not lead to an export here.
        view.pdfSheet()->reject();
    }
    // The PDF of each style, for a look at its pages.
    if (const QString folder = testing::pictureFolder(); !folder.isEmpty()) {
        // Reached only when a folder for pictures is set. The exports use the light mode, whatever
        // the loop above ended with.
        SkinStore::shared().update({Skin::forest, AppearanceMode::light, false});
        ReportsView view(*runtime, nullptr);
        QVERIFY(settle(view));
        QVERIFY(settleOn(view, PeriodChoice::last3Months));
        // The data is prepared once and shared by the exports, so the styles show the same
        // figures. A shared pointer keeps it alive for exports that are still running.
        const auto source = std::make_shared<const ReportExports::PDFSource>(
            ReportExports::preparePDF(*runtime, view.page()->bundle));
        for (auto style : kAllPDFReportStyles) {
            ReportExports::exportPDF(*runtime, source, style, [&](const QString& suggested, const QString&) {
                // Stands in for the question where to save: it answers with the suggested file
                // name inside the picture folder.
                return folder + QStringLiteral("/") + suggested;
            });
        }
        // The exports finish in the background. The error message says something about them once
        // none is active any more.
        QTRY_COMPARE(runtime->activePDFBuilds, 0);
        QVERIFY2(runtime->errorMessage().isEmpty(), qPrintable(runtime->errorMessage()));
    }
}

// Sends wheel events straight to the period menu, which is not focused. The menu has to leave them
// alone, so that Qt passes them on to its parents until the scroll area takes them.
void ReportsViewTests::wheelOverThePeriodScrollsThePage() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    ReportsView view(*runtime, nullptr);
    QVERIFY(showSettled(view, {1100, 600}));
    QComboBox* menu = view.periodPicker()->menu();
    auto* bar = view.findChild<QScrollArea*>(QStringLiteral("reportsScroll"))->verticalScrollBar();
    QTRY_VERIFY(bar->maximum() > 0);
    // The focus is put on the screen itself, because a menu with the focus is the case this test
    // must exclude.
    view.setFocus();
    QTRY_VERIFY(view.hasFocus());
    QVERIFY(!menu->hasFocus());
    const PeriodChoice before = view.periodPicker()->choice();
    const QPoint centre = menu->rect().center();
    for (int notch = 0; notch < 3; ++notch) {
        // One notch downwards: 120 units of angle and no pixel movement, as an ordinary mouse
        // wheel reports it.
        QWheelEvent wheel(centre, menu->mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(menu, &wheel);
    }
    QCOMPARE(view.periodPicker()->choice(), before);
    QVERIFY(bar->value() > 0);
    // Nor does the tab bar the page scrolls under it change the tab.
    auto* tabs = view.findChild<QTabBar*>();
    QVERIFY(tabs);
    const int tab = tabs->currentIndex();
    const int scrolled = bar->value();
    const QPoint onTabs = tabs->rect().center();
    QWheelEvent overTabs(onTabs, tabs->mapToGlobal(onTabs), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                         Qt::NoScrollPhase, false);
    QApplication::sendEvent(tabs, &overTabs);
    QCOMPARE(tabs->currentIndex(), tab);
    // The page moves on, or it had already reached its end with the first notches and cannot move
    // further.
    QVERIFY(bar->value() > scrolled || bar->value() == bar->maximum());
}

// At 1,000 wide the strip needs a second line, with or without the custom dates. At 1,240 it fits
// on one.
void ReportsViewTests::controlsWrapInsideTheWindow_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("custom");
    QTest::addColumn<bool>("oneLine");
    QTest::newRow("smallest window") << QSize(1000, 680) << false << false;
    QTest::newRow("smallest window, custom dates") << QSize(1000, 680) << true << false;
    QTest::newRow("default window") << QSize(1240, 820) << false << true;
}

// With accounts in three currencies every control of the strip shows, the strip breaks onto a second line where
// the window is narrow, and each control lies inside the window with no scroll bar to reach it sideways.
void ReportsViewTests::controlsWrapInsideTheWindow() {
    QFETCH(QSize, size);
    QFETCH(bool, custom);
    QFETCH(bool, oneLine);
    SkinStore::shared().applyAppearance();
    AppFixture fixture;
    Ledger ledger = fixture.demoLedger();
    // The demo account's currency together with these two gives the ledger several currencies, as
    // the currency picker in the strip needs.
    for (const char* code : {"EUR", "GBP"}) {
        Account account = *ledger.accounts.begin();
        account.id = UUID::random();
        account.name = std::string(code) + " account";
        account.currency = code;
        ledger.upsertAccount(account);
    }
    mossbridge::testing::ShownWindow w(fixture.runtimeWith(ledger), size);
    w.runtime->setSection(AppSection::reports);
    QCoreApplication::processEvents();
    auto* view = qobject_cast<ReportsView*>(w.window.currentScreen());
    QVERIFY(view && settle(*view));
    if (custom) QVERIFY(settleOn(*view, PeriodChoice::custom));
    QCoreApplication::processEvents();
    // A window grows when its content needs more than it was given. Controls could then lie inside
    // it without the strip having wrapped, so the size asked for has to hold first.
    QCOMPARE(w.window.size(), size);

    auto* exportButton = find<QWidget>(view, QStringLiteral("exportMenu"));
    QVERIFY(exportButton);
    QWidget* strip = exportButton->parentWidget();
    const QList<QWidget*> controls{view->periodPicker(), view->peoplePicker(), strip->findChild<PaymentServicesPicker*>(),
                                   view->currencyPicker(), exportButton};
    QList<QRect> placed;
    for (QWidget* control : controls) {
        QVERIFY(control);
        QVERIFY2(control->isVisible(), control->metaObject()->className());
        // The controls sit at different depths, so their positions are brought into the window's
        // coordinates before they are compared with it and with one another.
        const QRect inWindow(control->mapTo(&w.window, QPoint(0, 0)), control->size());
        QVERIFY2(w.window.rect().contains(inWindow),
                 qPrintable(QStringLiteral("%1 at %2 to %3 in a window %4 wide")
                                .arg(control->metaObject()->className())
                                .arg(inWindow.left())
                                .arg(inWindow.right())
                                .arg(w.window.width())));
        // Goes up through the parents, because any scroll area on the way could hide the lack of
        // room behind a sideways scroll bar.
        for (QWidget* up = control->parentWidget(); up != nullptr; up = up->parentWidget()) {
            if (auto* area = qobject_cast<QAbstractScrollArea*>(up))
                QVERIFY2(!area->horizontalScrollBar()->isVisible(), qPrintable(area->objectName()));
        }
        // Compared with the controls placed so far, so each pair is looked at once.
        for (const QRect& other : placed) QVERIFY(!inWindow.intersects(other));
        placed << inWindow;
    }
    if (custom) {
        QWidget* from = view->periodPicker()->fromField();
        QVERIFY(from->isVisible());
        QVERIFY(w.window.rect().contains(QRect(from->mapTo(&w.window, QPoint(0, 0)), from->size())));
    }
    // "Export" ends the first line; the pickers take a second one only where the window is narrow.
    const auto inStrip = [strip](QWidget* control) { return QRect(control->mapTo(strip, QPoint(0, 0)), control->size()); };
    const QRect firstLine = inStrip(view->periodPicker());
    // Controls on one line may differ in height, so the middle of the export button has to lie
    // within the height of the period picker. Equal tops are not asked for.
    QVERIFY(inStrip(exportButton).center().y() >= firstLine.top() && inStrip(exportButton).center().y() <= firstLine.bottom());
    // The currency picker counts as being on the first line when its top is not below the middle
    // of the period picker. On a second line its top lies lower.
    QCOMPARE(inStrip(view->currencyPicker()).top() <= firstLine.center().y(), oneLine);
    // The tabs come below the whole strip.
    QVERIFY(strip->geometry().bottom() < find<QWidget>(view, QStringLiteral("reportTabs"))->geometry().top());
    mossbridge::testing::saveLightAndDark(w.window, QStringLiteral("reports-strip-%1x%2%3")
                                                        .arg(size.width())
                                                        .arg(size.height())
                                                        .arg(custom ? QStringLiteral("-custom") : QString()));
}

// Two screens at three sizes make six rows, so a width that follows the window or one screen's
// layout shows up under its own name.
void ReportsViewTests::periodKeepsItsWidthOnBothScreens_data() {
    QTest::addColumn<AppSection>("section");
    QTest::addColumn<QSize>("size");
    for (const AppSection section : {AppSection::reports, AppSection::transactions}) {
        const char* screen = section == AppSection::reports ? "reports" : "transactions";
        QTest::addRow("%s, smallest window", screen) << section << QSize(1000, 680);
        QTest::addRow("%s, default window", screen) << section << QSize(1240, 820);
        QTest::addRow("%s, widest window", screen) << section << QSize(2560, 1440);
    }
}

// The period's label and its menu together are 190 wide for every period, in the body font, on both screens that
// place the picker and whatever the window's size; the custom dates follow beside them.
void ReportsViewTests::periodKeepsItsWidthOnBothScreens() {
    QFETCH(AppSection, section);
    QFETCH(QSize, size);
    SkinStore::shared().applyAppearance();
    AppFixture fixture;
    mossbridge::testing::ShownWindow w(fixture.runtimeWith(fixture.demoLedger()), size);
    w.runtime->setSection(section);
    QCoreApplication::processEvents();
    PeriodPicker* picker = nullptr;
    // Just the Reports screen builds a page that has to be awaited. The Transactions screen offers
    // its picker straight away, and with any other screen the pointer stays null and the check
    // below stops the test.
    if (auto* reports = qobject_cast<ReportsView*>(w.window.currentScreen())) {
        QVERIFY(settle(*reports));
        picker = reports->periodPicker();
    } else if (auto* transactions = qobject_cast<TransactionsView*>(w.window.currentScreen())) {
        picker = transactions->periodPicker();
    }
    QVERIFY(picker);
    QLabel* label = nullptr;
    for (QLabel* each : picker->findChildren<QLabel*>()) {
        if (each->text() == QStringLiteral("Period")) label = each;
    }
    QVERIFY(label);
    // QFontInfo tells the family that is really used, after substitution, while the size is
    // compared as the fonts ask for it.
    QCOMPARE(QFontInfo(label->font()).family(), QFontInfo(Theme::bodyFont()).family());
    QCOMPARE(label->font().pixelSize(), Theme::bodyFont().pixelSize());
    QComboBox* menu = picker->menu();
    for (std::size_t i = 0; i < kAllPeriodChoices.size(); ++i) {
        const PeriodChoice choice = kAllPeriodChoices[i];
        // The menu's entries follow kAllPeriodChoices, so index i must lead to choice i. The
        // events are handled before measuring, because the choice can show or hide the date
        // fields.
        menu->setCurrentIndex(int(i));
        QCOMPARE(picker->choice(), choice);
        QCoreApplication::processEvents();
        const QString where = menu->currentText();
        QVERIFY2(picker->isVisible() && label->isVisible() && menu->isVisible(), qPrintable(where));
        const int left = label->mapTo(picker, QPoint(0, 0)).x();
        // Mapped from the menu's full width, so this is the first position past its right edge,
        // and right - left is the width of label, gap and menu together.
        const int right = menu->mapTo(picker, QPoint(menu->width(), 0)).x();
        QVERIFY2(left == 0, qPrintable(where));
        QVERIFY2(right - left == 190, qPrintable(QStringLiteral("%1: %2 wide").arg(where).arg(right - left)));
        // Both read whole: the label and the chosen period.
        QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(where));
        // The menu starts where the label ends or further right. The 190 are therefore not reached
        // by letting the two overlap.
        QVERIFY2(menu->mapTo(picker, QPoint(0, 0)).x() >= label->mapTo(picker, QPoint(label->width(), 0)).x(),
                 qPrintable(where));
        // initFrom() fills in just what any widget has, such as its state and rectangle. The text
        // and whether it can be edited belong to combo boxes and are set by hand, as the style
        // reads them.
        QStyleOptionComboBox option;
        option.initFrom(menu);
        option.currentText = menu->currentText();
        option.editable = menu->isEditable();
        const QRect field =
            menu->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, menu);
        // The field is the room the style leaves for the text, without frame and arrow. The chosen
        // period has to fit into it whole, or the fixed width would cut off the longer names.
        QVERIFY2(QFontMetricsF(menu->font(), menu).horizontalAdvance(menu->currentText()) <= field.width(),
                 qPrintable(where));
        if (choice == PeriodChoice::custom) {
            QVERIFY2(picker->fromField()->isVisible() && picker->toField()->isVisible(), qPrintable(where));
            QVERIFY2(picker->fromField()->mapTo(picker, QPoint(0, 0)).x() >= right, qPrintable(where));
        } else {
            // Without the date fields the picker is exactly as wide as label and menu, so the
            // hidden fields leave no gap behind them.
            QVERIFY2(picker->width() == 190,
                     qPrintable(QStringLiteral("%1: the picker is %2 wide").arg(where).arg(picker->width())));
        }
    }
}

// Makes the main function with the application object that widgets need and runs the slots above,
// or just those named on the command line. The .moc file has to be included because the class with
// Q_OBJECT is declared in a source file and not in a header.
QTEST_MAIN(ReportsViewTests)
#include "ReportsViewTests.moc"
