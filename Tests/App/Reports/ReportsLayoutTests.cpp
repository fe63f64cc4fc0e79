// The Reports screen's layout and the look of its parts: the Overview's tiles and charts follow the width of the
// pane, no tab is wider than its pane down to the smallest window (long names included), every symbol the screen
// draws comes from the symbol font, and a control whose write waits keeps the focus beside it until the outcome.

#include <chrono>
#include <thread>
#include <utility>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QFontInfo>
#include <QGroupBox>
#include <QImage>
#include <QPainterPath>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include "AppTestSupport.h"
#include "DisclosureCheck.h"
#include "Appearance/DisclosureButton.h"
#include "Appearance/SkinStore.h"
#include "Appearance/Theme.h"
#include "Controls/AdaptiveGrid.h"
#include "Controls/SavingButton.h"
#include "Intelligence/IntelligenceController.h"
#include "Intelligence/ScriptedModel.h"
#include "LayoutAtRest.h"
#include "Ledger/Ledger.h"
#include "LightAndDark.h"
#include "Reports/BudgetsTab.h"
#include "Reports/DrillDownSheet.h"
#include "Reports/FittingRow.h"
#include "Reports/PaymentServicesView.h"
#include "Reports/ReportCharts.h"
#include "Reports/ReportTabs.h"
#include "Reports/ReportsView.h"
#include "Reports/SavingsGoalView.h"
#include "Reports/SummaryCard.h"
#include "Reports/SymbolLabel.h"
#include "ReportsTestSupport.h"
#include "Runtime/LedgerRuntime.h"
#include "ShownWindow.h"
#include "TextRoles.h"
#include "Values/Money.h"
#include "Appearance/SymbolNames.h"

using namespace mossbridge;
using mossbridge::testing::AppFixture;
using mossbridge::testing::describe;
using mossbridge::testing::inRole;
using mossbridge::testing::shownTexts;
using mossbridge::testing::settle;
using mossbridge::testing::settleOn;
using mossbridge::testing::showActiveOnBudgets;
using mossbridge::testing::showSettled;

namespace {

const QString kLongName = QStringLiteral("Alexandra Konstantinopoulou-Worthington");

// The demo household with long names everywhere a picker or a row shows one, and a monthly allowance for the first
// person, so that a report of that person alone shows five tiles.
Ledger longNamesLedger(const AppFixture& fixture) {
    Ledger ledger = testing::withLongNames(fixture.demoLedger(), kLongName.toStdString());
    Person person = ledger.people[0];
    person.monthlyAllowance = 30'000;
    ledger.upsertPerson(person);
    return ledger;
}

PeopleSelection onlyPerson(const UUID& id) {
    PeopleSelection people;
    people.wholeHousehold = false;
    people.people = {id};
    return people;
}

// Why the page is wider than its pane, or empty when it fits: the page's own scroll area, and every scroll area in
// it but the payment services card's, whose rows scroll sideways by design.
QString sidewaysScroll(ReportsView& view) {
    auto* scroll = view.findChild<QScrollArea*>(QStringLiteral("reportsScroll"));
    if (scroll->horizontalScrollBar()->maximum() > 0) {
        return QStringLiteral("the page scrolls sideways by %1 in a pane %2 wide")
            .arg(scroll->horizontalScrollBar()->maximum())
            .arg(scroll->viewport()->width());
    }
    for (auto* area : scroll->widget()->findChildren<QAbstractScrollArea*>()) {
        bool allowed = false;
        for (QWidget* up = area; up != nullptr; up = up->parentWidget())
            allowed = allowed || up->objectName() == QStringLiteral("paymentServicesCard");
        if (!allowed && area->isVisible() && area->horizontalScrollBar()->maximum() > 0)
            return QStringLiteral("%1 scrolls sideways").arg(area->metaObject()->className());
    }
    return {};
}

// The first label under `root` whose text starts with `start`.
QLabel* labelStarting(QWidget* root, const QString& start) {
    for (auto* label : root->findChildren<QLabel*>()) {
        if (label->text().startsWith(start)) return label;
    }
    return nullptr;
}

// The demo household with a family budget, shown for one person: the Overview then has its household context card
// with the family's budgets.
Ledger budgetedLedger(const AppFixture& fixture) {
    Ledger ledger = fixture.demoLedger();
    ledger.setBudget(ledger.categories[0].id, 40'000);
    return ledger;
}

// The number of tile columns on screen: tiles sharing the first tile's top.
int tileColumns(OverviewTabView& tab) {
    auto* grid = tab.findChild<QWidget*>(QStringLiteral("overviewTiles"));
    const auto tiles = grid->findChildren<MetricTile*>();
    int columns = 0;
    for (auto* tile : tiles) columns += tile->isVisible() && tile->y() == 0 ? 1 : 0;
    return columns;
}

// Queues a write that takes a while, so that the next edit waits its turn.
void holdTheQueue(LedgerRuntime& runtime) {
    const UUID noted = runtime.ledger().transactions.begin()->id;
    LedgerEdit away(QString(), LedgerEdit::keyedByRecords(), [noted, now = runtime.now()](Ledger& ledger) {
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        return ledger.setNote("held", noted, now);
    });
    away.away = true;
    runtime.edit(std::move(away));
}

}  // namespace

class ReportsLayoutTests : public QObject {
    Q_OBJECT

private slots:
    void overviewTilesFollowThePaneWidth();
    void chartsStandSideBySideOnlyWhereBothFit();
    void stackedChartsTakeTheirFullHeight();
    void noTabScrollsSidewaysInTheSmallestWindow();
    void symbolsFontsAndButtonsAsDrawn();
    void savingsGoalKeepsTheFocusWhileItWaits();
    void budgetFieldIsHeldWhileItWaits();
    void writeSummaryKeepsTheFocusOnTheCard();
    void stoppedChargesAreADisclosureGroup();
    void namedTextsInTheirRoles();
    void paintedTextsInTheirRoles();
    void householdContextIsOneRow();
    void spendingBarsHaveRoundedCorners();
};

// One person with a monthly allowance: five tiles. From the widest pane down to a window at its smallest, the
// tiles take fewer columns as the pane narrows and the page never scrolls sideways.
void ReportsLayoutTests::overviewTilesFollowThePaneWidth() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWith(longNamesLedger(fixture));
    ReportsView view(*runtime, nullptr);
    view.setPeople(onlyPerson(runtime->ledger().people[0].id));
    QVERIFY(showSettled(view, {1400, 680}));
    auto* tab = dynamic_cast<OverviewTabView*>(view.tabContent());
    QVERIFY(tab != nullptr);
    QVERIFY(tab->tile(QStringLiteral("Spending allowance")) != nullptr);
    QVERIFY(tab->tile(QStringLiteral("Allowance left")) != nullptr);
    const int tiles = static_cast<int>(tab->findChild<QWidget*>(QStringLiteral("overviewTiles"))
                                           ->findChildren<MetricTile*>()
                                           .size());
    QVERIFY(tiles >= 5);

    int previous = tiles + 1;
    QList<int> seen;
    for (int width : {1400, 1240, 1100, 1000, 960, 900, 860, 820, 800, 790, 780}) {
        view.resize(width, 680);
        QVERIFY(mossbridge::testing::layoutAtRest(view));
        const QString why = sidewaysScroll(view);
        QVERIFY2(why.isEmpty(), qPrintable(QStringLiteral("at %1: %2").arg(width).arg(why)));
        const int columns = tileColumns(*tab);
        QVERIFY2(columns <= previous, qPrintable(QStringLiteral("%1 columns at %2").arg(columns).arg(width)));
        QVERIFY(columns >= 1);
        // Every tile at least its minimum and inside the pane.
        for (auto* tile : tab->findChildren<MetricTile*>()) {
            QVERIFY(tile->width() >= 190);
            const QPoint right = tile->mapTo(&view, QPoint(tile->width(), 0));
            QVERIFY2(right.x() <= view.width(), qPrintable(QStringLiteral("a tile ends at %1 of %2")
                                                             .arg(right.x())
                                                             .arg(view.width())));
        }
        previous = columns;
        if (!seen.contains(columns)) seen << columns;
    }
    // All on one line where they fit, and fewer to a line in a window at its smallest.
    QCOMPARE(seen.first(), tiles);
    QVERIFY(seen.last() < 4);
}

// The two charts stand side by side while each has its room and one under the other below that, at full width.
void ReportsLayoutTests::chartsStandSideBySideOnlyWhereBothFit() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    ReportsView view(*runtime, nullptr);
    QVERIFY(showSettled(view, {1240, 820}));
    auto* charts = view.findChild<QWidget*>(QStringLiteral("overviewCharts"));
    QVERIFY(charts != nullptr);
    auto* row = qobject_cast<FittingRowLayout*>(charts->layout());
    QVERIFY(row != nullptr);
    auto* spending = row->itemAt(0)->widget();
    auto* where = row->itemAt(1)->widget();
    const struct {
        const char* name;
        int width;
        bool sideBySide;
    } kCases[] = {
        {"default window", 1240, true},
        {"smallest window", 790, true},
        {"narrower than both charts", 700, false},
    };
    for (const auto& c : kCases) {
        view.resize(c.width, 820);
        QVERIFY(mossbridge::testing::layoutAtRest(view));
        QVERIFY2(sidewaysScroll(view).isEmpty(), c.name);
        QCOMPARE(row->isRow(), c.sideBySide);
        if (c.sideBySide) {
            QCOMPARE(spending->y(), where->y());
            QVERIFY2(spending->width() >= 330 && where->width() >= 300, c.name);
            QVERIFY(spending->geometry().right() < where->x());
        } else {
            QVERIFY2(where->y() > spending->geometry().bottom(), c.name);
            QCOMPARE(spending->width(), charts->width());
            QCOMPARE(where->width(), charts->width());
        }
    }
}

// The screen alone, narrower than any window would make it: the charts stack and their row grows by the height of
// both, so every "Where it went" row shows, the tiles start the tab and the next panels follow at the usual gap.
void ReportsLayoutTests::stackedChartsTakeTheirFullHeight() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    ReportsView view(*runtime, nullptr);
    QVERIFY(showSettled(view, {1240, 820}));
    QVERIFY(settleOn(view, PeriodChoice::last3Months));
    auto* tab = dynamic_cast<OverviewTabView*>(view.tabContent());
    QVERIFY(tab != nullptr);
    const auto& categories = view.page()->bundle->comparison.current.categories;
    QVERIFY(categories.size() >= 7);
    auto* charts = view.findChild<QWidget*>(QStringLiteral("overviewCharts"));
    auto* row = qobject_cast<FittingRowLayout*>(charts->layout());
    QVERIFY(row != nullptr);
    auto* spending = row->itemAt(0)->widget();
    auto* where = row->itemAt(1)->widget();
    auto* notes = view.findChild<QWidget*>(QStringLiteral("reportNotes"));
    QVERIFY(notes != nullptr);
    for (const int width : {700, 600, 520}) {
        view.resize(width, 680);
        QVERIFY(mossbridge::testing::layoutAtRest(view));
        const QString at = QStringLiteral("at %1: ").arg(width);
        QVERIFY2(!row->isRow(), qPrintable(at + QStringLiteral("side by side")));
        // Each card as tall as it asks for its width, one under the other, and the row as tall as both.
        const auto wanted = [](QWidget* card) {
            return card->hasHeightForWidth() ? card->heightForWidth(card->width()) : card->sizeHint().height();
        };
        QCOMPARE(spending->height(), wanted(spending));
        QCOMPARE(where->height(), wanted(where));
        QCOMPARE(where->y(), spending->geometry().bottom() + 1 + 18);
        QCOMPARE(charts->height(), where->geometry().bottom() + 1);
        // All seven rows inside their card.
        for (std::size_t i = 0; i < 7; ++i) {
            BarRow* bar = tab->categoryRow(categories[i].id);
            QVERIFY(bar != nullptr && bar->isVisible());
            const QRect inCard(bar->mapTo(where, QPoint(0, 0)), bar->size());
            QVERIFY2(where->rect().contains(inCard),
                     qPrintable(at + QStringLiteral("row %1 ends at %2 of %3").arg(i).arg(inCard.bottom()).arg(where->height())));
        }
        // No empty band: the tiles open the tab and the notes follow it at the page's gap.
        QCOMPARE(tab->findChild<QWidget*>(QStringLiteral("overviewTiles"))->y(), 0);
        QCOMPARE(tab->height(), tab->heightForWidth(tab->width()));
        if (notes->isVisible()) {
            QCOMPARE(notes->y(), tab->geometry().bottom() + 1 + 24);
            QCOMPARE(notes->height(), wanted(notes));
        }
    }
    auto* scroll = view.findChild<QScrollArea*>(QStringLiteral("reportsScroll"));
    scroll->verticalScrollBar()->setValue(charts->mapTo(scroll->widget(), QPoint(0, 0)).y());
    mossbridge::testing::saveLightAndDark(view, QStringLiteral("reports-overview-stacked"));
}

// The window at its smallest, with five Overview tiles and long names in the pickers and rows: no tab's page is
// wider than the pane, in the light and the dark appearance.
void ReportsLayoutTests::noTabScrollsSidewaysInTheSmallestWindow() {
    AppFixture fixture;
    for (const auto mode : {AppearanceMode::light, AppearanceMode::dark}) {
        SkinStore::shared().update({Skin::forest, mode, false});
        mossbridge::testing::ShownWindow w(fixture.runtimeWith(longNamesLedger(fixture)), {1000, 680});
        w.runtime->setSection(AppSection::reports);
        QCoreApplication::processEvents();
        auto* view = qobject_cast<ReportsView*>(w.window.currentScreen());
        QVERIFY(view && settle(*view));
        QCOMPARE(w.window.size(), QSize(1000, 680));
        view->setPeople(onlyPerson(w.runtime->ledger().people[0].id));
        QVERIFY(settle(*view));
        for (auto tab : kAllReportTabs) {
            view->setTab(tab);
            QVERIFY(mossbridge::testing::layoutAtRest(*view));
            const QString why = sidewaysScroll(*view);
            QVERIFY2(why.isEmpty(), qPrintable(title(tab) + QStringLiteral(": ") + why));
        }
        // The budgets, the goal and their long category names need the whole household.
        PeopleSelection everyone;
        view->setPeople(everyone);
        QVERIFY(settle(*view));
        for (auto tab : kAllReportTabs) {
            view->setTab(tab);
            QVERIFY(mossbridge::testing::layoutAtRest(*view));
            const QString why = sidewaysScroll(*view);
            QVERIFY2(why.isEmpty(), qPrintable(title(tab) + QStringLiteral(", whole household: ") + why));
        }
        view->setTab(ReportTab::overview);
        view->setPeople(onlyPerson(w.runtime->ledger().people[0].id));
        QVERIFY(settle(*view));
        QTest::qWait(50);
        if (mode == AppearanceMode::light)
            mossbridge::testing::saveLightAndDark(w.window, QStringLiteral("reports-overview-five-tiles-1000x680"));
    }
    SkinStore::shared().update({Skin::forest, AppearanceMode::light, false});
}

// The symbols the screen draws, each from the symbol font by its name, and the fonts and button styles beside them.
void ReportsLayoutTests::symbolsFontsAndButtonsAsDrawn() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    auto model = std::make_shared<ScriptedModel>();
    new IntelligenceController(*runtime, ModelGateway(model));
    ReportsView view(*runtime, nullptr);
    QVERIFY(showSettled(view, {1240, 820}));
    const QString symbolFamily = QString::fromLatin1(SymbolNames::kFontFamily.data());
    const auto drawsSymbol = [&](QLabel* label, std::string_view name) {
        return label != nullptr && !Theme::symbolText(name).isEmpty() && label->text() == Theme::symbolText(name) &&
               label->font().family() == symbolFamily;
    };

    // "Export" with its symbol.
    auto* exportButton = view.findChild<QToolButton*>(QStringLiteral("exportMenu"));
    QVERIFY(exportButton != nullptr);
    QVERIFY(!exportButton->icon().isNull());
    QCOMPARE(exportButton->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);

    // The key facts under their symbol, "Write Summary" with the stars.
    auto* card = view.findChild<SummaryCard*>(QStringLiteral("summaryCard"));
    QVERIFY(card != nullptr);
    auto* header = card->findChild<SymbolLabel*>(QStringLiteral("summaryHeader"));
    QVERIFY(header != nullptr);
    QCOMPARE(header->symbolName(), std::string("list.bullet"));
    QVERIFY(drawsSymbol(header->symbolLabel(), "list.bullet"));
    QCOMPARE(header->textLabel()->text(), QStringLiteral("Key facts"));
    QCOMPARE(QFontInfo(header->textLabel()->font()).pixelSize(), QFontInfo(Theme::headlineFont()).pixelSize());
    QVERIFY(card->writeButton() != nullptr);
    QVERIFY(!card->writeButton()->icon().isNull());
    mossbridge::testing::saveLightAndDark(*card, QStringLiteral("reports-summary-key-facts"));

    // A report with no spending: "No spending yet" under the bar chart symbol.
    auto* tab = dynamic_cast<OverviewTabView*>(view.tabContent());
    auto* empty = tab->findChild<QWidget*>(QStringLiteral("noSpending"));
    QVERIFY(empty != nullptr);
    QVERIFY(drawsSymbol(empty->findChild<QLabel*>(QStringLiteral("emptySymbol")), "chart.bar"));

    // The category toggles' chevrons, right while closed and down while open.
    QVERIFY(settleOn(view, PeriodChoice::last3Months));
    view.setTab(ReportTab::categories);
    auto* categories = dynamic_cast<CategoriesTabView*>(view.tabContent());
    QVERIFY(categories != nullptr);
    auto* row = categories->row(view.page()->bundle->comparison.categoryChanges.front().id);
    auto* chevron = row->findChild<QLabel*>(QStringLiteral("categoryChevron"));
    QVERIFY(drawsSymbol(chevron, "chevron.right"));
    row->setExpanded(true);
    QVERIFY(drawsSymbol(chevron, "chevron.down"));

    // The notice of months not imported: the tray symbol beside text in the callout size, both secondary.
    QVERIFY(settleOn(view, PeriodChoice::thisMonth));
    QVERIFY(view.page()->missing.has_value());
    QVERIFY(view.missingImportsNotice()->isVisible());
    // As tall as its lines, whatever room the page has below.
    QVERIFY(mossbridge::testing::layoutAtRest(view));
    QCOMPARE(view.missingImportsNotice()->height(),
             view.missingImportsNotice()->heightForWidth(view.missingImportsNotice()->width()));
    QVERIFY(drawsSymbol(view.missingImportsNotice()->findChild<QLabel*>(QStringLiteral("missingImportsSymbol")),
                        "tray.and.arrow.down"));
    QCOMPARE(view.missingImportsText()->text(), QString::fromStdString(view.page()->missing->message()));
    QCOMPARE(QFontInfo(view.missingImportsText()->font()).pixelSize(), QFontInfo(Theme::calloutFont()).pixelSize());
    QCOMPARE(view.missingImportsText()->foregroundRole(), QPalette::PlaceholderText);
    mossbridge::testing::saveLightAndDark(view, QStringLiteral("reports-missing-imports"));

    // A written summary: "Summary" under the stars.
    QVERIFY(settleOn(view, PeriodChoice::last3Months));
    view.setTab(ReportTab::overview);
    card = view.findChild<SummaryCard*>(QStringLiteral("summaryCard"));
    const auto& facts = view.page()->bundle->facts;
    QVERIFY(!facts.empty());
    model->enqueue(ScriptedModel::Reply::structured(
        {{"bullets", {{{"text", facts[0].text}, {"factIDs", {facts[0].id}}}}}}));
    QVERIFY(card->writeButton() != nullptr && card->writeButton()->isEnabled());
    QTest::mouseClick(card->writeButton(), Qt::LeftButton);
    QTRY_COMPARE(card->state(), SummaryCard::State::written);
    header = card->findChild<SymbolLabel*>(QStringLiteral("summaryHeader"));
    QCOMPARE(header->symbolName(), std::string("sparkles"));
    QVERIFY(drawsSymbol(header->symbolLabel(), "sparkles"));
    QCOMPARE(header->textLabel()->text(), QStringLiteral("Summary"));
    QTest::qWait(50);
    mossbridge::testing::saveLightAndDark(*card, QStringLiteral("reports-summary-written"));
}

// "Save Goal" pressed from the keyboard while another write is in flight: it reads "Saving…" with the field held,
// the focus waits beside it (not in the next field, where keys would land), and both come back with the outcome.
void ReportsLayoutTests::savingsGoalKeepsTheFocusWhileItWaits() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    ReportsView view(*runtime, nullptr);
    auto* tab = showActiveOnBudgets(view);
    QVERIFY(tab != nullptr);
    SavingsGoalSettings* goal = tab->goalSettings();
    goal->field()->setFocus();
    goal->field()->selectAll();
    QTest::keyClicks(goal->field(), QStringLiteral("640"));
    SavingButton* button = goal->saveButton();
    QVERIFY(button != nullptr);
    button->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(button->hasFocus());

    holdTheQueue(*runtime);
    QTest::keyClick(button, Qt::Key_Space);
    QVERIFY(button->isSaving());
    QCOMPARE(button->text(), QString::fromUtf8(SavingButton::kSavingTitle));
    QVERIFY(goal->field()->isReadOnly());
    QTRY_COMPARE(QApplication::focusWidget(), button->parentWidget());
    QVERIFY(qobject_cast<QLineEdit*>(button->parentWidget()) == nullptr);
    QTest::keyClicks(button->parentWidget(), QStringLiteral("99"));  // lands nowhere
    QCOMPARE(goal->field()->text(), QStringLiteral("640"));

    QTRY_VERIFY_WITH_TIMEOUT(!button->isSaving(), 10'000);
    QCOMPARE(runtime->ledger().settings->monthlySavingsGoal, std::optional<Cents>(64'000));
    QCOMPARE(button->text(), QStringLiteral("Save Goal"));
    QVERIFY(!goal->field()->isReadOnly());
    QTRY_VERIFY(button->hasFocus());
}

// A budget entered with Return while another write is in flight: the field holds the entry and keeps the focus,
// the row says it is saving, and the field shows the amount as saved afterwards.
void ReportsLayoutTests::budgetFieldIsHeldWhileItWaits() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    ReportsView view(*runtime, nullptr);
    auto* tab = showActiveOnBudgets(view);
    QVERIFY(tab != nullptr);
    const LedgerCategory* category = nullptr;
    for (const auto& each : runtime->ledger().categories) {
        if (each.group == CategoryGroup::expense) {
            category = &each;
            break;
        }
    }
    QVERIFY(category != nullptr);
    const UUID categoryID = category->id;
    BudgetEditorRow* row = tab->editor(categoryID);
    QVERIFY(row != nullptr);
    // The field's place is read once the page has taken its whole layout (its scroll bar included), which a busy
    // machine gives it late.
    QVERIFY(mossbridge::testing::layoutAtRest(view));
    const int left = row->field()->mapTo(&view, QPoint(0, 0)).x();
    row->field()->setFocus();
    QTRY_VERIFY(row->field()->hasFocus());
    row->field()->selectAll();
    QTest::keyClicks(row->field(), QStringLiteral("125"));

    holdTheQueue(*runtime);
    QTest::keyClick(row->field(), Qt::Key_Return);
    QVERIFY(row->field()->isReadOnly());
    QTRY_VERIFY(row->field()->hasFocus());
    QCOMPARE(row->unitLabel()->text(), QString::fromUtf8(SavingButton::kSavingTitle));
    QTest::keyClicks(row->field(), QStringLiteral("9"));
    QTest::keyClick(row->field(), Qt::Key_Return);  // a second Return while it waits writes nothing more
    QCOMPARE(row->field()->text(), QStringLiteral("125"));
    QCOMPARE(row->field()->mapTo(&view, QPoint(0, 0)).x(), left);

    QTRY_VERIFY_WITH_TIMEOUT(!row->field()->isReadOnly(), 10'000);
    QCOMPARE(row->field()->text(), QStringLiteral("125.00"));
    QCOMPARE(row->unitLabel()->text(), QStringLiteral("per month"));
    QTRY_VERIFY(row->field()->hasFocus());
    QCOMPARE(row->field()->mapTo(&view, QPoint(0, 0)).x(), left);
    bool stored = false;
    for (const auto& budget : runtime->ledger().budgets)
        stored = stored || (budget.categoryID == categoryID && budget.monthlyAmount == 12'500);
    QVERIFY(stored);
}

// "Write Summary" pressed from the keyboard gives way to the progress indicator: the focus waits on the card, and
// goes back to the button when it returns after a failed attempt.
void ReportsLayoutTests::writeSummaryKeepsTheFocusOnTheCard() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    auto model = std::make_shared<ScriptedModel>();
    new IntelligenceController(*runtime, ModelGateway(model));
    ReportsView view(*runtime, nullptr);
    view.resize(1240, 820);
    view.show();
    view.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&view));
    QVERIFY(settle(view));
    QVERIFY(settleOn(view, PeriodChoice::last3Months));
    auto* card = view.findChild<SummaryCard*>(QStringLiteral("summaryCard"));
    QVERIFY(card != nullptr);
    QPushButton* button = card->writeButton();
    QVERIFY(button != nullptr && button->isEnabled());
    button->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(button->hasFocus());
    auto failure = ScriptedModel::Reply::failure("the model stopped");
    failure.delay = std::chrono::milliseconds(400);
    model->enqueue(failure);
    // Whatever holds the focus when the card changes, read in the same turn: a key pressed at that moment goes
    // there.
    QList<QPointer<QWidget>> focusedAfterChange;
    QList<bool> buttonShownAfterChange;
    connect(&IntelligenceController::of(*runtime), &IntelligenceController::changed, card, [&] {
        focusedAfterChange << QApplication::focusWidget();
        buttonShownAfterChange << (card->writeButton() != nullptr && card->writeButton()->isVisible());
    });
    QTest::keyClick(button, Qt::Key_Space);
    QTRY_COMPARE(card->state(), SummaryCard::State::writing);
    QTRY_VERIFY(QApplication::focusWidget() != nullptr && card->isAncestorOf(QApplication::focusWidget()));
    // A place to wait, not a control keys would change.
    QTRY_COMPARE(QApplication::focusWidget()->focusPolicy(), Qt::NoFocus);
    QTRY_COMPARE(card->state(), SummaryCard::State::failed);
    QVERIFY(card->writeButton() != nullptr);
    QTRY_VERIFY(card->writeButton()->hasFocus());
    // The button came back shown and focused in the turn the failure arrived, not a turn later.
    QVERIFY(!focusedAfterChange.isEmpty());
    QVERIFY(buttonShownAfterChange.last());
    QCOMPARE(focusedAfterChange.last().data(), static_cast<QWidget*>(card->writeButton()));
}

// "Stopped (N)" is a disclosure group: closed at first with the chevron pointing at its title, open with the chevron
// turned down and the stopped charges below; the chevron is all that changes, so open never looks pressed.
void ReportsLayoutTests::stoppedChargesAreADisclosureGroup() {
    // The demo household with a gym paid monthly until half a year ago.
    AppFixture fixture;
    Ledger ledger = fixture.demoLedger();
    std::optional<UUID> category;
    for (const LedgerCategory& each : ledger.categories) {
        if (each.group == CategoryGroup::expense) category = each.id;
    }
    const LocalDate today = LocalDate::today("America/Los_Angeles", fixture.now());
    for (int months = 10; months >= 6; --months) {
        ledger.addManualTransaction(ledger.accounts.front().id, today.addingMonths(-months), -4'500, "Riverside Gym",
                                    TransactionKind::expense, category, "", false, fixture.now());
    }
    auto runtime = fixture.runtimeWith(ledger);
    ReportsView view(*runtime, nullptr);
    QVERIFY(showSettled(view, {1240, 820}));
    const auto& recurring = view.page()->bundle->recurring;
    const auto stopped = static_cast<std::size_t>(
        std::count_if(recurring.begin(), recurring.end(), [](const auto& charge) { return !charge.isActive; }));
    QVERIFY(stopped > 0);
    view.setTab(ReportTab::recurring);
    auto* tab = dynamic_cast<RecurringTabView*>(view.tabContent());
    QVERIFY(tab != nullptr);
    DisclosureButton* toggle = tab->stoppedToggle();
    QTRY_VERIFY(toggle->isVisible());
    QCOMPARE(toggle->text(), QStringLiteral("Stopped (%1)").arg(stopped));
    QVERIFY(!toggle->isChecked());
    QCOMPARE(toggle->chevronName(), std::string_view("chevron.right"));
    std::string stoppedID;
    for (const auto& charge : view.page()->bundle->recurring) {
        if (!charge.isActive) stoppedID = charge.id;
    }
    QVERIFY(!tab->chargeRow(stoppedID)->isVisible());
    // Its whole title shows; the chevron is drawn closed, it turns, and nothing else moves.
    mossbridge::testing::openDisclosureTurningOnlyTheChevron(toggle);
    if (QTest::currentTestFailed()) return;
    QVERIFY(tab->chargeRow(stoppedID)->isVisible());
    mossbridge::testing::saveLightAndDark(*tab, QStringLiteral("reports-recurring-stopped-open"));
}

// The texts the screens name by role, each in that role's font: the Overview's household context, an opened
// category's merchants (the count in the row's callout font, only its colour secondary), the drill-down's summary
// line in the body font like its rows, and the payment services figures.
void ReportsLayoutTests::namedTextsInTheirRoles() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWith(budgetedLedger(fixture));
    ReportsView view(*runtime, nullptr);
    view.setPeople(onlyPerson(runtime->ledger().people[0].id));
    QVERIFY(showSettled(view, {1240, 820}));
    auto* household = view.findChild<QGroupBox*>(QStringLiteral("householdContext"));
    QVERIFY(household != nullptr);
    auto* payments = view.findChild<QWidget*>(QStringLiteral("paymentServicesCard"));
    QVERIFY(payments != nullptr);
    struct Named {
        QString what;
        QWidget* widget;
        QFont role;
    };
    QList<Named> named = {
        {QStringLiteral("the household share"), nullptr, Theme::headlineFont()},
        {QStringLiteral("the family's budgets"), labelStarting(household, QStringLiteral("Family category budgets: ")),
         Theme::bodyFont()},
        {QStringLiteral("the budgets' caption"), labelStarting(household, QStringLiteral("Whole household spending")),
         Theme::captionFont()},
        {QStringLiteral("the payments' net"), payments->findChildren<QLabel*>(QStringLiteral("serviceFigure")).value(2),
         Theme::activityFigureFont()},
    };
    for (auto* label : household->findChildren<QLabel*>()) {
        if (label->text().endsWith(QStringLiteral(" of household spending"))) named[0].widget = label;
    }

    view.setTab(ReportTab::categories);
    auto* categories = dynamic_cast<CategoriesTabView*>(view.tabContent());
    QVERIFY(categories != nullptr);
    const auto& line = view.page()->bundle->comparison.current.categories.front();
    QVERIFY(!line.merchants.empty());
    CategoryComparisonRow* row = categories->row(line.id);
    QVERIFY(row != nullptr);
    row->setExpanded(true);
    const QString merchant = QString::fromStdString(line.merchants.front().name);
    const QString count = QString::number(line.merchants.front().count) + QStringLiteral("\u00D7");
    QLabel* merchantName = nullptr;
    QLabel* merchantCount = nullptr;
    for (auto* label : row->findChildren<QLabel*>()) {
        if (!label->isVisibleTo(row)) continue;
        if (label->text() == merchant && merchantName == nullptr) merchantName = label;
        if (label->text() == count && merchantCount == nullptr) merchantCount = label;
    }
    named.append({QStringLiteral("an opened category's merchant"), merchantName, Theme::calloutFont()});
    named.append({QStringLiteral("its count"), merchantCount, Theme::calloutFont()});
    QVERIFY(merchantCount != nullptr);
    QCOMPARE(merchantCount->foregroundRole(), QPalette::PlaceholderText);

    view.showDrillDown(DrillDown::make(merchant, line.merchants.front().transactionIDs));
    DrillDownSheet* sheet = view.drillDownSheet();
    QVERIFY(sheet != nullptr);
    named.append({QStringLiteral("the drill-down's summary"),
                  sheet->findChild<QLabel*>(QStringLiteral("drillDownSummary")), Theme::bodyFont()});

    for (const auto& text : named) {
        QVERIFY2(text.widget != nullptr, qPrintable(text.what + QStringLiteral(" is not shown")));
        QVERIFY2(inRole(text.widget->font(), text.role),
                 qPrintable(QStringLiteral("%1 is in %2, not %3")
                                .arg(text.what, describe(text.widget->font()), describe(text.role))));
    }
    sheet->reject();
}

// What the charts and the "Where it went" rows paint is in the role fonts: the amounts of the rows in monospaced
// digits, the figures over the spending bars in caption-2, the amounts past the category bars in caption, and every
// axis label in caption-2.
void ReportsLayoutTests::paintedTextsInTheirRoles() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    ReportsView view(*runtime, nullptr);
    QVERIFY(showSettled(view, {1240, 820}));
    QVERIFY(settleOn(view, PeriodChoice::last3Months));
    auto* overview = dynamic_cast<OverviewTabView*>(view.tabContent());
    QVERIFY(overview != nullptr);
    const auto& report = view.page()->bundle->comparison.current;
    QVERIFY(!report.categories.empty());

    BarRow* bar = overview->categoryRow(report.categories.front().id);
    QVERIFY(bar != nullptr);
    const auto rowTexts = shownTexts(*bar);
    QCOMPARE(rowTexts.size(), 2);
    QVERIFY2(inRole(rowTexts[0].font, Theme::bodyFont()), qPrintable(describe(rowTexts[0])));
    QCOMPARE(rowTexts[1].text, bar->amountText());
    QVERIFY2(inRole(rowTexts[1].font, Theme::withMonospacedDigits(Theme::bodyFont())), qPrintable(describe(rowTexts[1])));

    // Each chart: which texts are its own figures, in which role, and the role of everything else it writes.
    struct Chart {
        const char* name;
        QList<mossbridge::testing::ShownText> painted;
        QStringList figures;
        QFont figureRole;
    };
    QList<Chart> charts;
    MonthBarsView* spending = overview->spendingChart();
    QStringList figures;
    for (const auto& month : spending->months())
        figures << QString::fromStdString(Money::formatWhole(month.spending, report.filter.currency));
    charts.append({"spending bars", shownTexts(*spending), figures, Theme::caption2Font()});
    view.setTab(ReportTab::categories);
    auto* categories = dynamic_cast<CategoriesTabView*>(view.tabContent());
    QVERIFY(categories != nullptr && categories->chart() != nullptr);
    QVERIFY(mossbridge::testing::layoutAtRest(view));
    charts.append({"category bars", shownTexts(*categories->chart()), categories->chart()->amountTexts(),
                   Theme::captionFont()});
    for (const auto& chart : charts) {
        int figuresSeen = 0;
        for (const auto& text : chart.painted) {
            const bool figure = chart.figures.contains(text.text);
            figuresSeen += figure ? 1 : 0;
            const QFont role = figure ? chart.figureRole : Theme::caption2Font();
            QVERIFY2(inRole(text.font, role), qPrintable(QStringLiteral("%1: %2, not %3")
                                                             .arg(QLatin1String(chart.name), describe(text),
                                                                  describe(role))));
        }
        QVERIFY2(figuresSeen >= chart.figures.size(), chart.name);
    }
}

// One person's Overview: the household context card is one top-aligned row, the share and its caption on the left
// and the family's budgets on the right, at most 350 wide and at least 28 from the share; at the smallest window
// too.
void ReportsLayoutTests::householdContextIsOneRow() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWith(budgetedLedger(fixture));
    ReportsView view(*runtime, nullptr);
    view.setPeople(onlyPerson(runtime->ledger().people[0].id));
    QVERIFY(showSettled(view, {1240, 820}));
    auto* card = view.findChild<QGroupBox*>(QStringLiteral("householdContext"));
    QVERIFY(card != nullptr);
    QLabel* share = nullptr;
    for (auto* label : card->findChildren<QLabel*>()) {
        if (label->text().endsWith(QStringLiteral(" of household spending"))) share = label;
    }
    QLabel* shareCaption = labelStarting(card, QString::fromStdString(view.page()->bundle->comparison.current.scopeLabel));
    QLabel* budgets = labelStarting(card, QStringLiteral("Family category budgets: "));
    QLabel* budgetsCaption = labelStarting(card, QStringLiteral("Whole household spending includes"));
    QVERIFY(share && shareCaption && budgets && budgetsCaption);
    const auto inCard = [card](QWidget* widget) { return QRect(widget->mapTo(card, QPoint(0, 0)), widget->size()); };
    for (const int width : {1240, 820}) {
        view.resize(width, 820);
        QVERIFY(mossbridge::testing::layoutAtRest(view));
        const QString at = QStringLiteral("at %1: ").arg(width);
        const QRect left = inCard(share).united(inCard(shareCaption));
        const QRect right = inCard(budgets).united(inCard(budgetsCaption));
        QVERIFY2(right.left() - left.right() - 1 >= 28,
                 qPrintable(at + QStringLiteral("the budgets start %1 after the share").arg(right.left() - left.right() - 1)));
        QCOMPARE(inCard(budgets).top(), inCard(share).top());
        QVERIFY2(right.width() <= 350, qPrintable(at + QStringLiteral("the budgets are %1 wide").arg(right.width())));
        // Each caption under its own text, and the budgets at the card's right edge.
        QVERIFY(inCard(shareCaption).top() > inCard(share).bottom());
        QVERIFY(inCard(budgetsCaption).top() > inCard(budgets).bottom());
        QCOMPARE(inCard(budgetsCaption).left(), inCard(budgets).left());
        QVERIFY2(std::abs(right.right() - card->layout()->contentsRect().right()) <= 1,
                 qPrintable(at + QStringLiteral("the budgets end at %1 of %2")
                                     .arg(right.right())
                                     .arg(card->layout()->contentsRect().right())));
        QVERIFY2(sidewaysScroll(view).isEmpty(), qPrintable(at + sidewaysScroll(view)));
    }
}

// The spending bars have rounded corners of radius 4: the bar's outline leaves its corners out, and so does the
// picture of the chart, whose last bar is in the accent colour.
void ReportsLayoutTests::spendingBarsHaveRoundedCorners() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    ReportsView view(*runtime, nullptr);
    QVERIFY(showSettled(view, {1240, 820}));
    auto* overview = dynamic_cast<OverviewTabView*>(view.tabContent());
    QVERIFY(overview != nullptr);
    MonthBarsView* chart = overview->spendingChart();
    QVERIFY(mossbridge::testing::layoutAtRest(view));
    const int last = static_cast<int>(chart->months().size()) - 1;
    QVERIFY(last >= 0);
    const QPainterPath path = chart->barPath(last);
    const QRectF bar = path.boundingRect();
    QVERIFY2(bar.height() >= 12 && bar.width() >= 12, "the last month's bar is too small to show its corners");
    QVERIFY(path.contains(bar.center()));
    for (const QPointF corner : {bar.topLeft(), bar.topRight(), bar.bottomLeft(), bar.bottomRight()}) {
        const QPointF inward((bar.center().x() - corner.x()) > 0 ? 0.5 : -0.5,
                             (bar.center().y() - corner.y()) > 0 ? 0.5 : -0.5);
        QVERIFY(!path.contains(corner + inward));
        // Radius 4: a point 4 in from both edges is inside, as is the middle of each edge.
        QVERIFY(path.contains(corner + inward * 8));
    }

    const QImage picture = chart->viewport()->grab().toImage();
    const QColor accent = ReportColors::from(chart->palette()).accent;
    const auto isAccent = [&](QPointF scene) {
        const QColor pixel = picture.pixelColor(chart->mapFromScene(scene));
        return pixel.alpha() > 200 && std::abs(pixel.red() - accent.red()) + std::abs(pixel.green() - accent.green()) +
                                              std::abs(pixel.blue() - accent.blue()) < 40;
    };
    QVERIFY(isAccent(bar.center()));
    QVERIFY(isAccent(QPointF(bar.center().x(), bar.top() + 1.5)));
    QVERIFY(!isAccent(bar.topLeft() + QPointF(0.5, 0.5)));
    QVERIFY(!isAccent(bar.topRight() + QPointF(-0.5, 0.5)));
}

QTEST_MAIN(ReportsLayoutTests)
#include "ReportsLayoutTests.moc"
