// The Reports screen over a real data file: the filter its controls make, the tabs, the summary card's states,
// drill-downs, and screenshots of every tab in a light and a dark palette.

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "AppTestSupport.h"
#include "Appearance/Theme.h"
#include "Intelligence/IntelligenceController.h"
#include "Intelligence/ScriptedModel.h"
#include "Ledger/Ledger.h"
#include "Reports/DrillDownSheet.h"
#include "Reports/PeriodPicker.h"
#include "Reports/ReportsView.h"
#include "Reports/SummaryCard.h"
#include "Runtime/LedgerRuntime.h"
#include "Values/Money.h"

using namespace mossbridge;
using mossbridge::testing::AppFixture;

namespace {

// Waits until the screen shows the page of its current controls.
bool settle(ReportsView& view) {
    return QTest::qWaitFor([&] { return !view.isBuilding() && view.page() != nullptr &&
                                        view.page()->bundle->filter == view.currentFilter(); },
                           30'000);
}

template <typename T>
T* find(QWidget* root, const QString& name) {
    return root->findChild<T*>(name);
}

}  // namespace

class ReportsViewTests : public QObject {
    Q_OBJECT

private slots:
    void newScreenReportsLastMonthForTheWholeHousehold();
    void customPeriodStartsInTheCurrentYear();
    void pickedDatesOutOfRangeAreRefused();
    void peopleChoicesMakeTheFilter();
    void budgetsTabNeedsTheWholeHousehold();
    void pagesAreCachedByRevisionAndFilter();
    void summaryCardStates();
    void summaryDrillDownListsEachTransactionOnce();
    void drillDownSheetSortsAndTotals();
    void everyTabInLightAndDark();
};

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
    auto runtime = fixture.runtimeWithDemoLedger();
    ReportsView view(*runtime, nullptr);
    QVERIFY(settle(view));
    view.periodPicker()->menu()->setCurrentIndex(static_cast<int>(kAllPeriodChoices.size()) - 1);
    QCOMPARE(view.periodPicker()->choice(), PeriodChoice::custom);
    QVERIFY(settle(view));
    QCOMPARE(view.page()->bundle->filter.span.start, (LocalDate{2027, 1, 1}));
    QCOMPARE(view.page()->bundle->filter.span.end, (LocalDate{2027, 12, 31}));
    QVERIFY(!view.periodPicker()->fromField()->isHidden());
    // Another period hides the fields and keeps the dates.
    view.periodPicker()->setChoice(PeriodChoice::thisMonth);
    QVERIFY(view.periodPicker()->fromField()->isHidden());
    QCOMPARE(view.periodPicker()->customStart(), (LocalDate{2027, 1, 1}));
}

void ReportsViewTests::pickedDatesOutOfRangeAreRefused() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    PeriodPicker picker(*runtime, PeriodChoice::custom, LocalDate{2026, 1, 1}, LocalDate{2026, 12, 31}, nullptr);
    for (const QDate& bad : {QDate(), QDate(1899, 12, 31), QDate(2201, 1, 1)}) {
        QVERIFY(!picker.pickStart(bad));
        QCOMPARE(picker.customStart(), (LocalDate{2026, 1, 1}));
    }
    // From after To is kept as picked; the span puts them in order.
    QVERIFY(picker.pickStart(QDate(2026, 3, 20)));
    QVERIFY(picker.pickEnd(QDate(2026, 3, 5)));
    QCOMPARE(picker.customStart(), (LocalDate{2026, 3, 20}));
    QCOMPARE(picker.menu()->toolTip(), QStringLiteral("Mar 5, 2026 to Mar 20, 2026"));
    QCOMPARE(localDate(QDate(2026, 2, 28)), std::optional<LocalDate>(LocalDate{2026, 2, 28}));
}

void ReportsViewTests::peopleChoicesMakeTheFilter() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    QVERIFY(!runtime->ledger().people.empty());
    const UUID first = runtime->ledger().people[0].id;
    ReportsView view(*runtime, nullptr);
    QVERIFY(settle(view));
    ReportPeople people;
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
    people.shared = true;
    people.mode = PeopleMode::cards;
    view.setPeople(people);
    QVERIFY(settle(view));
    filter = view.page()->bundle->filter;
    QVERIFY(!filter.wholeHousehold);
    QVERIFY(filter.personIDs.empty());
    QVERIFY(filter.includeShared);
    QCOMPARE(filter.peopleMode, PeopleMode::cards);
    QVERIFY(find<QWidget>(&view, QStringLiteral("overviewTab"))->findChild<QGroupBox*>() != nullptr);
}

void ReportsViewTests::budgetsTabNeedsTheWholeHousehold() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    ReportsView view(*runtime, nullptr);
    QVERIFY(settle(view));
    view.setTab(ReportTab::budgets);
    QVERIFY(find<QWidget>(&view, QStringLiteral("budgetsTab")) != nullptr);
    ReportPeople one;
    one.wholeHousehold = false;
    one.people = {runtime->ledger().people[0].id};
    view.setPeople(one);
    QVERIFY(settle(view));
    QTRY_VERIFY(find<QWidget>(&view, QStringLiteral("householdBudgetsNotice")) != nullptr);
    view.setPeople(ReportPeople{});
    QVERIFY(settle(view));
    QTRY_VERIFY(find<QWidget>(&view, QStringLiteral("budgetsTab")) != nullptr);
    QCOMPARE(view.tab(), ReportTab::budgets);  // switching people keeps the tab
}

void ReportsViewTests::pagesAreCachedByRevisionAndFilter() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    ReportsView view(*runtime, nullptr);
    QVERIFY(settle(view));
    QCOMPARE(view.buildsStarted(), 1);
    view.periodPicker()->setChoice(PeriodChoice::thisMonth);
    QVERIFY(settle(view));
    view.periodPicker()->setChoice(PeriodChoice::lastMonth);
    QVERIFY(settle(view));
    QCOMPARE(view.buildsStarted(), 2);  // last month came from the cache
    QCOMPARE(runtime->activeReportBuilds, 0);
    // A save makes a new revision: the same filter is built again.
    Ledger copy = runtime->ledger();
    const LedgerDelta delta = copy.updateSettings([](LedgerSettings& settings) { settings.keepSourceText = true; });
    QVERIFY(runtime->save(delta, copy));
    QTRY_COMPARE(view.buildsStarted(), 3);
    QVERIFY(settle(view));
}

void ReportsViewTests::summaryCardStates() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    auto model = std::make_shared<ScriptedModel>();
    new IntelligenceController(*runtime, ModelGateway(model));
    runtime->defaults().setValue(QString::fromLatin1(IntelligenceController::kEnabledKey), false);
    ReportsView view(*runtime, nullptr);
    QVERIFY(settle(view));
    auto* card = find<SummaryCard>(&view, QStringLiteral("summaryCard"));
    QVERIFY(card != nullptr);
    QCOMPARE(card->state(), SummaryCard::State::ready);
    auto* button = find<QPushButton>(card, QStringLiteral("writeSummary"));
    QVERIFY(button != nullptr);
    QVERIFY(!button->isEnabled());
    QCOMPARE(button->toolTip(), QStringLiteral("On-Device AI features are turned off in Settings."));

    // Switched on: a press writes the summary; a bullet that repeats a fact passes the check.
    runtime->defaults().setValue(QString::fromLatin1(IntelligenceController::kEnabledKey), true);
    view.periodPicker()->setChoice(PeriodChoice::last3Months);
    QVERIFY(settle(view));
    card = find<SummaryCard>(&view, QStringLiteral("summaryCard"));
    QVERIFY(card != nullptr);
    const auto& facts = view.page()->bundle->facts;
    QVERIFY(!facts.empty());
    model->enqueue(ScriptedModel::Reply::structured(
        {{"bullets", {{{"text", facts[0].text}, {"factIDs", {facts[0].id}}}}}}));
    button = find<QPushButton>(card, QStringLiteral("writeSummary"));
    QVERIFY(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
    QTRY_COMPARE(card->state(), SummaryCard::State::written);
    QTRY_COMPARE(find<QLabel>(card, QStringLiteral("summaryHeading"))->text(), QStringLiteral("Summary"));

    // A failed attempt shows the message above the key facts and offers the button again.
    view.periodPicker()->setChoice(PeriodChoice::thisMonth);
    QVERIFY(settle(view));
    card = find<SummaryCard>(&view, QStringLiteral("summaryCard"));
    model->enqueue(ScriptedModel::Reply::failure("the model stopped"));
    button = find<QPushButton>(card, QStringLiteral("writeSummary"));
    if (button->isEnabled()) {
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_COMPARE(card->state(), SummaryCard::State::failed);
        QVERIFY(find<QPushButton>(card, QStringLiteral("writeSummary")) != nullptr);
    }
}

void ReportsViewTests::summaryDrillDownListsEachTransactionOnce() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    ReportsView view(*runtime, nullptr);
    QVERIFY(settle(view));
    const auto& report = view.page()->bundle->comparison.current;
    QVERIFY(report.includedIDs.size() >= 3);
    const std::vector<UUID> some(report.includedIDs.begin(), report.includedIDs.begin() + 3);
    // Two facts that share a transaction (spending in a category and at its merchant, say).
    const ReportFact a{"F1", "first", {some[0], some[1]}};
    const ReportFact b{"F2", "second", {some[1], some[2]}};
    const auto ids = factTransactionIDs({a, b});
    QCOMPARE(ids, (std::vector<UUID>{some[0], some[1], some[2]}));
    const DrillDown drill = DrillDown::make(QStringLiteral("first"), {some[0], some[1], some[1], some[2], some[0]});
    QCOMPARE(drill.ids, ids);
    Cents expected = 0;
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
    for (const auto& t : runtime->ledger().transactions) all.push_back(runtime->ledger().transaction(t.id));
    QVERIFY(all.size() >= 4);
    std::vector<UUID> ids{all[0]->id, all[1]->id, all[2]->id, all[3]->id, UUID::random()};
    const auto found = DrillDownSheet::found(runtime->ledger(), ids);
    QCOMPARE(found.size(), std::size_t(4));  // the unknown id is left out
    for (std::size_t i = 1; i < found.size(); ++i) {
        QVERIFY(found[i - 1]->date > found[i]->date ||
                (found[i - 1]->date == found[i]->date && found[i - 1]->id.text() > found[i]->id.text()));
    }
    DrillDownSheet sheet(*runtime, DrillDown::make(QStringLiteral("Four"), ids), QStringLiteral("EUR"), nullptr);
    auto* summary = sheet.findChild<QLabel*>(QStringLiteral("drillDownSummary"));
    QVERIFY(summary->text().startsWith(QStringLiteral("4 transactions \u00B7 net ")));
    QVERIFY(summary->text().contains(QStringLiteral("EUR")));  // the report's currency, not a fixed "$"
    sheet.openInTransactions();
    QVERIFY(runtime->transactionsFocus().has_value());
    QCOMPARE(runtime->transactionsFocus()->ids.size(), std::size_t(5));  // the unknown id is passed on
    QCOMPARE(runtime->section(), AppSection::transactions);
}

void ReportsViewTests::everyTabInLightAndDark() {
    const QString folder = qEnvironmentVariable("MOSSBRIDGE_SCREENSHOTS");
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    // The skin's own light and dark palettes, as the appearance settings install them.
    for (const auto& [name, palette] : {std::pair{QStringLiteral("light"), Theme::qtPalette(Skin::forest, false)},
                                        std::pair{QStringLiteral("dark"), Theme::qtPalette(Skin::forest, true)}}) {
        QApplication::setPalette(palette);
        ReportsView view(*runtime, nullptr);
        view.resize(1280, 1500);
        view.show();
        QVERIFY(settle(view));
        view.periodPicker()->setChoice(PeriodChoice::last3Months);
        QVERIFY(settle(view));
        for (auto tab : kAllReportTabs) {
            view.setTab(tab);
            QVERIFY(view.tabContent() != nullptr);
            QTest::qWait(100);  // let the new tab's layout settle before the picture
            const QImage image = view.grab().toImage();
            QVERIFY(!image.isNull());
            if (!folder.isEmpty()) {
                QDir().mkpath(folder);
                image.save(folder + QStringLiteral("/reports-%1-%2.png").arg(title(tab).toLower(), name));
            }
        }
    }
}

QTEST_MAIN(ReportsViewTests)
#include "ReportsViewTests.moc"
