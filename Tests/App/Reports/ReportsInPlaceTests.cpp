// The Reports screen and its drill-down sheet after saves: each tab takes the new page in place (rows kept by the
// id of their line, untouched rows the very same widgets, changed figures in their new text), and the open sheet
// follows the transactions it lists.

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QListWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>

#include <QBarSeries>
#include <QBarSet>
#include <QChart>

#include "AppTestSupport.h"
#include "DrawnPlace.h"
#include "FocusFrames.h"
#include "LayoutAtRest.h"
#include "ShownWindow.h"
#include "Pictures.h"
#include "ReportsTestSupport.h"
#include "ReviewHousehold.h"
#include "StillPage.h"
#include "Appearance/SkinStore.h"
#include "Controls/SavingButton.h"
#include "Intelligence/IntelligenceController.h"
#include "Intelligence/ScriptedModel.h"
#include "Ledger/Ledger.h"
#include "Reports/DataNotesView.h"
#include "Reports/ReportWidgets.h"
#include "Reports/DrillDownSheet.h"
#include "Reports/PaymentServicesView.h"
#include "Reports/PeriodPicker.h"
#include "Reports/ReportCharts.h"
#include "Reports/ReportTabs.h"
#include "Reports/ReportsView.h"
#include "Reports/SummaryCard.h"
#include "Runtime/ChangeKey.h"
#include "Runtime/LedgerRuntime.h"
#include "Shell/MainWindow.h"
#include "Values/Money.h"

using namespace mossbridge;
using mossbridge::testing::AppFixture;
using mossbridge::testing::settle;
using mossbridge::testing::settleOn;
using mossbridge::testing::showSettled;

namespace {

// Saves `edit` and waits for the page built for it.
bool saveAndShow(ReportsView& view, LedgerRuntime& runtime, const std::function<LedgerDelta(Ledger&)>& edit) {
    QSignalSpy shown(&view, &ReportsView::pageShown);
    Ledger copy = runtime.ledger();
    const LedgerDelta delta = edit(copy);
    if (!mossbridge::testing::saveCopy(runtime, delta, copy)) return false;
    return (shown.wait(30'000) || shown.count() > 0) && settle(view);
}

QString money(const ReportsView& view, Cents cents) {
    return QString::fromStdString(Money::format(cents, view.page()->bundle->filter.currency));
}

// Another spending category than `not`.
UUID otherSpendingCategory(const Ledger& ledger, const std::optional<UUID>& not_) {
    for (const auto& category : ledger.categories) {
        if (category.group == CategoryGroup::expense && category.id != not_) return category.id;
    }
    return {};
}

// The scroll area that holds the payment services card's table.
QScrollArea* paymentTableScroll(QWidget* card) {
    auto* table = card->findChild<QWidget*>(QStringLiteral("serviceTable"));
    return table != nullptr ? qobject_cast<QScrollArea*>(table->parentWidget()->parentWidget()) : nullptr;
}

void grab(QWidget* widget, const QString& name) { testing::savePicture(widget->grab(), name, QStringLiteral("reports")); }

// Clicks the tab titled `title` where the tab bar draws it.
bool clickTab(QTabBar* tabs, const QString& title) {
    for (int i = 0; i < tabs->count(); ++i) {
        if (tabs->tabText(i) != title) continue;
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(i).center());
        return true;
    }
    return false;
}

// Draws what waits, a few frames' worth.
void drawFrames() {
    for (int i = 0; i < 6; ++i) {
        testing::layOut();
        QTest::qWait(20);
    }
}

// The demo household with two cards used last June only: this month's report has a note on each ("It's Fine", for a
// card used now and then) and one on the month not being over ("Got It").
Ledger householdWithOldCards(const AppFixture& fixture) {
    Ledger ledger = fixture.demoLedger();
    int number = 900;
    for (const char* name : {"Old Card", "Spare Card"}) {
        Account card;
        card.id = testing::numberedUUID(number);
        card.name = name;
        card.type = AccountType::creditCard;
        ledger.accounts.push_back(card);
        for (const int day : {3, 17}) {
            const LocalDate date = *LocalDate::make(2025, 6, day);
            ledger.transactions.put(LedgerTransaction(testing::numberedUUID(number + day), card.id, std::nullopt, 0,
                                                      date, std::nullopt, -1'500, "USD", "CORNER SHOP", std::nullopt,
                                                      std::nullopt, std::nullopt, TransactionStatus::posted,
                                                      date.iso() + "|" + name, 1));
        }
        number += 100;
    }
    return ledger;
}

// The answer of the notes panel that `which` names: the button of that title ("Got It", "Mark All as Fine"), or the
// one beside the note that starts with it ("Old Card"); the widgets on their way out are left out.
SavingButton* answerOf(const DataNotesView& panel, const QString& which) {
    const auto shown = [](const QWidget* widget) { return !widget->isHidden() && !widget->parentWidget()->isHidden(); };
    QList<SavingButton*> buttons;
    for (auto* button : panel.findChildren<SavingButton*>()) {
        if (shown(button)) buttons << button;
    }
    std::sort(buttons.begin(), buttons.end(),
              [](const QWidget* a, const QWidget* b) { return testing::drawnAt(a).y() < testing::drawnAt(b).y(); });
    for (SavingButton* button : buttons) {
        if (button->title() == which) return button;
    }
    // The note's first line is centred on its answer.
    for (auto* text : panel.findChildren<QLabel*>(QStringLiteral("noteText"))) {
        if (!shown(text) || !text->text().startsWith(which)) continue;
        const int line = testing::drawnAt(text).y() + text->fontMetrics().height() / 2;
        SavingButton* nearest = nullptr;
        for (SavingButton* button : buttons) {
            const int middle = testing::drawnAt(button).y() + button->height() / 2;
            if (std::abs(middle - line) <= button->height() / 2 &&
                (!nearest || std::abs(middle - line) < std::abs(testing::drawnAt(nearest).y() +
                                                                 nearest->height() / 2 - line)))
                nearest = button;
        }
        return nearest;
    }
    return nullptr;
}

}  // namespace

class ReportsInPlaceTests : public QObject {
    Q_OBJECT

private slots:
    void overviewKeepsItsWidgetsAndShowsNewFigures();
    void aKeptPartMadeAgainStandsInItsPlaceAtOnce_data();
    void aKeptPartMadeAgainStandsInItsPlaceAtOnce();
    void pageOvertakenWhileShownEndsOnTheNewest();
    void merchantRowsAreKeptByMerchant();
    void correctedAmountReachesCategoriesAndTrends();
    void chartsFollowTheAppearance();
    void everyTabTakesANewPageInPlace_data();
    void everyTabTakesANewPageInPlace();
    void drillDownSheetFollowsItsTransactions();
    void paymentCaptionThatGrowsKeepsEveryRowInView();
    void aTabThatGoesWithTheFocusLeavesItOnTheTabBar_data();
    void aTabThatGoesWithTheFocusLeavesItOnTheTabBar();
    void paymentCardMadeAgainKeepsThePickerInItsPlace_data();
    void paymentCardMadeAgainKeepsThePickerInItsPlace();
    void aNoteAnsweredFromTheKeyboardMovesNothing_data();
    void aNoteAnsweredFromTheKeyboardMovesNothing();
    void summaryLinesMadeAgainHandTheFocusOn_data();
    void summaryLinesMadeAgainHandTheFocusOn();
};

void ReportsInPlaceTests::overviewKeepsItsWidgetsAndShowsNewFigures() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    ReportsView view(*runtime, nullptr);
    QVERIFY(showSettled(view, {1100, 900}));
    auto* tab = dynamic_cast<OverviewTabView*>(view.tabContent());
    QVERIFY(tab != nullptr);
    const auto& before = view.page()->bundle->comparison.current;
    QVERIFY(before.categories.size() >= 3);
    MetricTile* income = tab->tile(QStringLiteral("Income"));
    MetricTile* spending = tab->tile(QStringLiteral("Spending"));
    QVERIFY(income != nullptr && spending != nullptr);
    const QString incomeText = income->valueLabel()->text();
    MonthBarsView* chart = tab->spendingChart();
    auto* summaryHeading = tab->findChild<QLabel*>(QStringLiteral("summaryHeading"));
    QVERIFY(summaryHeading != nullptr);
    std::vector<std::pair<std::string, BarRow*>> rows;
    for (std::size_t i = 0; i < 3; ++i)
        rows.emplace_back(before.categories[i].id, tab->categoryRow(before.categories[i].id));
    for (const auto& [id, row] : rows) QVERIFY(row != nullptr);

    // A note changes no figure: the page is built again and every widget stays as it was.
    const auto addNote = [&](Ledger& ledger) { return testing::addNote(ledger, "seen", fixture.now()); };
    QVERIFY(saveAndShow(view, *runtime, addNote));
    QCOMPARE(view.tabContent(), static_cast<QWidget*>(tab));
    QCOMPARE(tab->tile(QStringLiteral("Income")), income);
    QCOMPARE(tab->tile(QStringLiteral("Spending")), spending);
    QCOMPARE(tab->spendingChart(), chart);
    for (const auto& [id, row] : rows) QCOMPARE(tab->categoryRow(id), row);
    QCOMPARE(tab->findChild<QLabel*>(QStringLiteral("summaryHeading")), summaryHeading);  // same key facts
    grab(&view, QStringLiteral("overview-before"));

    // One spending transaction of the largest category filed under the third: those two rows show their new
    // amounts, the second row and the tiles are the same widgets, and the tile's figure is unchanged.
    const CategoryLine largest = before.categories[0];
    const std::string thirdID = before.categories[2].id;
    const auto& ledger = runtime->ledger();
    const LedgerTransaction* moved = nullptr;
    for (const UUID& id : largest.transactionIDs) {
        const auto* transaction = ledger.transaction(id);
        if (transaction != nullptr && transaction->amount < 0) {
            moved = transaction;
            break;
        }
    }
    QVERIFY(moved != nullptr);
    const UUID movedID = moved->id;
    const Cents amount = -moved->amount;
    const UUID third = *before.categories[2].categoryID;
    QVERIFY(saveAndShow(view, *runtime, [&](Ledger& copy) {
        return copy.classify({movedID}, std::nullopt, TransactionKind::expense, third, false, "Change Category",
                             fixture.now());
    }));
    grab(&view, QStringLiteral("overview-after"));
    const auto& after = view.page()->bundle->comparison.current;
    QCOMPARE(view.tabContent(), static_cast<QWidget*>(tab));
    QCOMPARE(tab->tile(QStringLiteral("Income")), income);
    QCOMPARE(income->valueLabel()->text(), incomeText);
    QCOMPARE(tab->categoryRow(before.categories[1].id), rows[1].second);
    for (const auto& line : after.categories) {
        if (line.id == largest.id) QCOMPARE(line.amount, largest.amount - amount);
        if (auto* row = tab->categoryRow(line.id)) QCOMPARE(row->amountText(), money(view, line.amount));
    }
    QVERIFY(tab->categoryRow(thirdID) != nullptr);
}

// A page is shown in steps: the tiles at once, the cards and the notes a moment later, and the screen counts as
// building until then. A newer page met between the steps is the one every part ends on, with one `pageShown`.
void ReportsInPlaceTests::pageOvertakenWhileShownEndsOnTheNewest() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    ReportsView view(*runtime, nullptr);
    QVERIFY(showSettled(view, {1100, 900}));
    QVERIFY(settleOn(view, PeriodChoice::last3Months));
    QVERIFY(settleOn(view, PeriodChoice::lastMonth));
    auto* tab = dynamic_cast<OverviewTabView*>(view.tabContent());
    QVERIFY(tab != nullptr);

    // The last three months and last month are cached and shown at once; the year to date, built meanwhile, is
    // overtaken and never shown.
    QSignalSpy shown(&view, &ReportsView::pageShown);
    view.periodPicker()->setChoice(PeriodChoice::last3Months);
    view.periodPicker()->setChoice(PeriodChoice::yearToDate);
    view.periodPicker()->setChoice(PeriodChoice::last3Months);
    QVERIFY(view.isBuilding());
    QVERIFY(settle(view));
    const ReportBundle& bundle = *view.page()->bundle;
    QCOMPARE(bundle.filter.span, view.currentFilter().span);
    const auto& report = bundle.comparison.current;
    QCOMPARE(tab->tile(QStringLiteral("Spending"))->valueLabel()->text(), money(view, report.spending));
    QCOMPARE(view.notesView()->notes(), report.notes);
    auto* card = tab->findChild<PaymentServicesCard*>();
    QVERIFY(card != nullptr);
    QCOMPARE(card->findChild<QLabel*>(QStringLiteral("serviceFigure"))->text(), money(view, bundle.payments.sent));
    QVERIFY(!bundle.facts.empty());
    bool factShown = false;
    for (auto* label : tab->findChild<QWidget*>(QStringLiteral("summaryCard"))->findChildren<QLabel*>())
        factShown = factShown || label->text() == QString::fromStdString(bundle.facts.front().text);
    QVERIFY(factShown);
    QTest::qWait(50);
    QCOMPARE(shown.count(), 1);
}

void ReportsInPlaceTests::merchantRowsAreKeptByMerchant() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    ReportsView view(*runtime, nullptr);
    QVERIFY(showSettled(view, {1100, 900}));
    view.setTab(ReportTab::merchants);
    auto* tab = dynamic_cast<MerchantsTabView*>(view.tabContent());
    QVERIFY(tab != nullptr);
    const auto lines = view.page()->bundle->comparison.current.topMerchants;
    QVERIFY(lines.size() >= 3);
    std::vector<MerchantLineRow*> rows;
    for (const auto& line : lines) rows.push_back(tab->row(line.id));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        QVERIFY(rows[i] != nullptr);
        QCOMPARE(rows[i]->amountCell()->text(), money(view, lines[i].amount));
    }

    const auto addNote = [&](Ledger& ledger) { return testing::addNote(ledger, "seen", fixture.now()); };
    QVERIFY(saveAndShow(view, *runtime, addNote));
    QCOMPARE(view.tabContent(), static_cast<QWidget*>(tab));
    for (std::size_t i = 0; i < lines.size(); ++i) QCOMPARE(tab->row(lines[i].id), rows[i]);

    // A correction of one charge of the second merchant: its row shows the new amount; the others stay.
    const MerchantLine& second = lines[1];
    const LedgerTransaction* charge = nullptr;
    for (const UUID& id : second.transactionIDs) {
        const auto* transaction = runtime->ledger().transaction(id);
        if (transaction != nullptr && transaction->amount < 0) {
            charge = transaction;
            break;
        }
    }
    QVERIFY(charge != nullptr);
    const UUID chargeID = charge->id;
    const LocalDate date = charge->date;
    const Cents corrected = charge->amount - 1'000;
    const std::string description = charge->rawDescription;
    QVERIFY(saveAndShow(view, *runtime, [&](Ledger& copy) {
        return copy.correctTransaction(chargeID, date, corrected, description, "typo", fixture.now(), fixture.now());
    }));
    QCOMPARE(view.tabContent(), static_cast<QWidget*>(tab));
    const auto& now = view.page()->bundle->comparison.current.topMerchants;
    const auto found =
        std::find_if(now.begin(), now.end(), [&](const MerchantLine& line) { return line.id == second.id; });
    QVERIFY(found != now.end());
    QCOMPARE(found->amount, second.amount + 1'000);
    QCOMPARE(tab->row(second.id), rows[1]);
    QCOMPARE(rows[1]->amountCell()->text(), money(view, second.amount + 1'000));
    QCOMPARE(tab->row(lines[0].id), rows[0]);
    QCOMPARE(rows[0]->amountCell()->text(), money(view, lines[0].amount));
}

void ReportsInPlaceTests::correctedAmountReachesCategoriesAndTrends() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    ReportsView view(*runtime, nullptr);
    QVERIFY(showSettled(view, {1100, 900}));
    const auto spendingOf = [&](const CategoryLine& line) -> const LedgerTransaction* {
        for (const UUID& id : line.transactionIDs) {
            const auto* transaction = runtime->ledger().transaction(id);
            if (transaction != nullptr && transaction->amount < 0) return transaction;
        }
        return nullptr;
    };
    // Ten dollars more on one charge of a category.
    const auto correct = [&](const LedgerTransaction& charge) {
        const UUID id = charge.id;
        const LocalDate date = charge.date;
        const Cents amount = charge.amount - 1'000;
        const std::string description = charge.rawDescription;
        return saveAndShow(view, *runtime, [&](Ledger& copy) {
            return copy.correctTransaction(id, date, amount, description, "typo", fixture.now(), fixture.now());
        });
    };

    view.setTab(ReportTab::categories);
    auto* categories = dynamic_cast<CategoriesTabView*>(view.tabContent());
    QVERIFY(categories != nullptr);
    CategoryBarsView* bars = categories->chart();
    QVERIFY(bars != nullptr);
    const CategoryLine line = view.page()->bundle->comparison.current.categories.back();
    CategoryComparisonRow* row = categories->row(line.id);
    QVERIFY(row != nullptr);
    const auto* charge = spendingOf(line);
    QVERIFY(charge != nullptr);
    const std::string month = charge->date.monthKey();
    QVERIFY(correct(*charge));
    QCOMPARE(categories->chart(), bars);
    QCOMPARE(categories->row(line.id), row);
    const auto& lines = view.page()->bundle->comparison.current.categories;
    QCOMPARE(bars->amountTexts().size(), static_cast<qsizetype>(lines.size()));
    for (std::size_t i = 0; i < lines.size(); ++i)
        QCOMPARE(bars->amountTexts()[qsizetype(i)], QString::fromStdString(Money::formatWhole(lines[i].amount, "USD")));
    QCOMPARE(row->currentLabel()->text(), money(view, line.amount + 1'000));

    view.setTab(ReportTab::trends);
    auto* trends = dynamic_cast<TrendsTabView*>(view.tabContent());
    QVERIFY(trends != nullptr);
    MonthBarsView* chart = trends->chart();
    MonthRow* monthRow = trends->row(month);
    QVERIFY(monthRow != nullptr);
    const auto* again = spendingOf(line);
    QVERIFY(again != nullptr);
    QVERIFY(correct(*again));
    QCOMPARE(trends->chart(), chart);
    QCOMPARE(trends->row(month), monthRow);
    const auto& months = view.page()->twelveMonths.months;
    QCOMPARE(chart->months(), months);
    const auto shown =
        std::find_if(months.begin(), months.end(), [&](const MonthLine& m) { return m.monthKey == month; });
    QVERIFY(shown != months.end());
    QCOMPARE(monthRow->spendingCell()->text(), money(view, shown->spending));
}

void ReportsInPlaceTests::chartsFollowTheAppearance() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    SkinStore::shared().update({Skin::forest, AppearanceMode::light, false});
    ReportsView view(*runtime, nullptr);
    view.show();
    QVERIFY(settle(view));
    auto* tab = dynamic_cast<OverviewTabView*>(view.tabContent());
    QVERIFY(tab != nullptr);
    const auto spendingColor = [&] {
        auto* series = qobject_cast<QBarSeries*>(tab->spendingChart()->chart()->series().first());
        return series->barSets().first()->color();
    };
    QCOMPARE(spendingColor(), ReportColors::from(view.palette()).spending);
    // A new appearance colours the chart the tab already has.
    SkinStore::shared().update({Skin::forest, AppearanceMode::dark, false});
    QTRY_VERIFY(ReportColors::from(view.palette()).dark);
    QTRY_COMPARE(spendingColor(), ReportColors::from(view.palette()).spending);
    QCOMPARE(view.tabContent(), static_cast<QWidget*>(tab));
    SkinStore::shared().update({Skin::forest, AppearanceMode::light, false});
}

void ReportsInPlaceTests::everyTabTakesANewPageInPlace_data() {
    QTest::addColumn<int>("tab");
    for (auto tab : kAllReportTabs) QTest::newRow(qPrintable(title(tab))) << static_cast<int>(tab);
}

void ReportsInPlaceTests::everyTabTakesANewPageInPlace() {
    QFETCH(int, tab);
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    ReportsView view(*runtime, nullptr);
    QVERIFY(showSettled(view, {1100, 500}));
    QVERIFY(settleOn(view, PeriodChoice::last3Months));
    view.setTab(static_cast<ReportTab>(tab));
    QWidget* content = view.tabContent();
    QVERIFY(content != nullptr);
    // Every row of the tab, whatever its kind, and the place the user scrolled to.
    const auto rowsOf = [&] {
        QList<QWidget*> rows;
        for (auto* row : content->findChildren<QWidget*>()) {
            const QString name = row->objectName();
            if (name.endsWith(QStringLiteral("Line")) || name == QStringLiteral("monthRow") ||
                name == QStringLiteral("categoryRow"))
                rows << row;
        }
        return rows;
    };
    const QList<QWidget*> rows = rowsOf();
    auto* bar = view.findChild<QScrollArea*>(QStringLiteral("reportsScroll"))->verticalScrollBar();
    QTest::qWait(50);  // the tab laid out
    QTRY_VERIFY(bar->maximum() > 0);
    const int place = std::min(100, bar->maximum());
    bar->setValue(place);

    const auto addNote = [&](Ledger& ledger) { return testing::addNote(ledger, "seen", fixture.now()); };
    QVERIFY(saveAndShow(view, *runtime, addNote));
    QTest::qWait(20);
    QCOMPARE(view.tabContent(), content);
    QCOMPARE(rowsOf(), rows);
    QCOMPARE(bar->value(), place);
}

void ReportsInPlaceTests::drillDownSheetFollowsItsTransactions() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    ReportsView view(*runtime, nullptr);
    QVERIFY(showSettled(view, {1100, 900}));
    QVERIFY(settleOn(view, PeriodChoice::last3Months));
    const auto& top = view.page()->bundle->comparison.current.topMerchants.front();
    const std::vector<UUID> ids = top.transactionIDs;
    QVERIFY(ids.size() >= 3);
    view.showDrillDown(DrillDown::make(QString::fromStdString(top.name), ids));
    DrillDownSheet* sheet = view.drillDownSheet();
    QVERIFY(sheet != nullptr);
    auto* list = sheet->findChild<QListWidget*>(QStringLiteral("drillDownList"));
    const int count = sheet->count();
    QCOMPARE(list->count(), count);
    list->setCurrentRow(1);
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    const int scrolled = list->verticalScrollBar()->value();
    QListWidgetItem* firstItem = list->item(0);
    QListWidgetItem* current = list->currentItem();
    const QString currentID = current->data(DrillDownSheet::kIDRole).toString();
    const UUID changedID = UUID::parse(currentID.toStdString()).value();
    const auto* changed = runtime->ledger().transaction(changedID);
    QVERIFY(changed != nullptr);
    const UUID newCategory = otherSpendingCategory(runtime->ledger(), changed->categoryID);
    const QString newName = QString::fromStdString(runtime->ledger().category(newCategory)->name);
    QVERIFY(current->data(Qt::AccessibleDescriptionRole).toString() != newName);
    QTest::qWait(50);
    grab(sheet, QStringLiteral("drilldown-before"));

    // A save that touches none of the sheet's transactions leaves every row as it is.
    {
        Ledger copy = runtime->ledger();
        const LedgerDelta delta = copy.updateSettings([](LedgerSettings& settings) {
            settings.keepSourceText = !settings.keepSourceText;
        });
        QVERIFY(mossbridge::testing::saveCopy(*runtime, delta, copy));
    }
    QCOMPARE(list->item(0), firstItem);

    // The current row's transaction filed under another category and corrected: that row shows both, the other rows
    // and the sheet's place stay.
    {
        Ledger copy = runtime->ledger();
        const LedgerDelta delta = copy.classify({changedID}, std::nullopt, TransactionKind::expense, newCategory, false,
                                                "Change Category", fixture.now());
        QVERIFY(mossbridge::testing::saveCopy(*runtime, delta, copy));
    }
    const auto* refiled = runtime->ledger().transaction(changedID);
    {
        Ledger copy = runtime->ledger();
        const LedgerDelta delta = copy.correctTransaction(changedID, refiled->date, refiled->amount - 500,
                                                          refiled->rawDescription, "typo", fixture.now(),
                                                          fixture.now());
        QVERIFY(mossbridge::testing::saveCopy(*runtime, delta, copy));
    }
    const Cents newAmount = runtime->ledger().transaction(changedID)->amount;
    QCOMPARE(list->currentItem(), current);
    QCOMPARE(current->data(Qt::AccessibleDescriptionRole).toString(), newName);
    QCOMPARE(current->data(Qt::UserRole + 2).toString(), QString::fromStdString(Money::format(newAmount, "USD")));
    QCOMPARE(list->item(0), firstItem);
    QCOMPARE(list->count(), count);
    QCOMPARE(list->verticalScrollBar()->value(), scrolled);
    QTest::qWait(50);
    grab(sheet, QStringLiteral("drilldown-after"));

    // A transaction the ledger no longer holds leaves the list, the count and the total.
    const UUID batch = runtime->ledger().transaction(changedID)->batchID.value();
    {
        Ledger copy = runtime->ledger();
        const LedgerDelta delta = copy.undoImport(batch);
        QVERIFY(mossbridge::testing::saveCopy(*runtime, delta, copy));
    }
    const auto left = DrillDownSheet::found(runtime->ledger(), ids);
    QVERIFY(static_cast<int>(left.size()) < count);
    QCOMPARE(sheet->count(), static_cast<int>(left.size()));
    QCOMPARE(list->count(), sheet->count());
    for (int row = 0; row < list->count(); ++row)
        QCOMPARE(list->item(row)->data(DrillDownSheet::kIDRole).toString(),
                 QString::fromStdString(left[std::size_t(row)]->id.text()));
    sheet->close();
}

// A category renamed while the Overview shows makes a "how counted" caption of the payment services card need another
// line, with the same rows: the card is updated in place, every caption stays whole in view, and the table is as tall
// as in a card made afresh for the same report.
void ReportsInPlaceTests::paymentCaptionThatGrowsKeepsEveryRowInView() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    SkinStore::shared().update({Skin::forest, AppearanceMode::light, false});
    ReportsView view(*runtime, nullptr);
    QVERIFY(showSettled(view, {860, 900}));
    auto* tab = dynamic_cast<OverviewTabView*>(view.tabContent());
    QVERIFY(tab != nullptr);
    auto* card = tab->findChild<PaymentServicesCard*>();
    QVERIFY(card != nullptr);
    // A spending category named in a caption of a row shown.
    std::optional<UUID> named;
    const auto& payments = view.page()->bundle->payments;
    for (std::size_t i = 0; i < payments.lines.size() && i < 12 && !named; ++i) {
        for (const std::string& text : payments.lines[i].howCounted) {
            const std::string prefix = "Spending: ";
            if (text.rfind(prefix, 0) != 0) continue;
            if (const LedgerCategory* category = runtime->ledger().categoryNamed(text.substr(prefix.size()))) {
                named = category->id;
                break;
            }
        }
    }
    QVERIFY(named.has_value());
    const auto rows = card->findChildren<QWidget*>(QStringLiteral("serviceRow")).size();
    QVERIFY(rows > 0);
    QTest::qWait(50);
    grab(card, QStringLiteral("payment-services-before"));

    QVERIFY(saveAndShow(view, *runtime, [&](Ledger& copy) {
        LedgerCategory renamed = *copy.category(*named);
        renamed.name = "Home Repairs, Garden Upkeep, Tools, Paint and Everything Else Around the House and the Yard";
        return copy.upsertCategory(renamed);
    }));
    QCOMPARE(tab->findChild<PaymentServicesCard*>(), card);
    QCOMPARE(card->findChildren<QWidget*>(QStringLiteral("serviceRow")).size(), rows);
    for (const bool dark : {false, true}) {
        SkinStore::shared().update({Skin::forest, dark ? AppearanceMode::dark : AppearanceMode::light, false});
        QTest::qWait(50);
        grab(card, QStringLiteral("payment-services-after") + (dark ? QStringLiteral("-dark") : QStringLiteral("-light")));
    }
    SkinStore::shared().update({Skin::forest, AppearanceMode::light, false});

    QScrollArea* scroll = paymentTableScroll(card);
    QVERIFY(scroll != nullptr);
    bool wraps = false;
    for (auto* caption : card->findChildren<QLabel*>(QStringLiteral("serviceHowCounted"))) {
        const QRect shown(caption->mapTo(scroll->viewport(), QPoint(0, 0)), caption->size());
        QVERIFY2(scroll->viewport()->rect().contains(shown), qPrintable(caption->text()));
        const int needs = std::min(caption->heightForWidth(caption->width()), caption->maximumHeight());
        QVERIFY2(caption->height() >= needs, qPrintable(caption->text()));
        wraps = wraps || caption->heightForWidth(caption->width()) > caption->fontMetrics().height() + 2;
    }
    QVERIFY(wraps);  // the long name did take another line

    // The same report in a card made afresh.
    ReportsView fresh(*runtime, nullptr);
    QVERIFY(showSettled(fresh, {860, 900}));
    auto* freshCard = fresh.tabContent()->findChild<PaymentServicesCard*>();
    QVERIFY(freshCard != nullptr);
    QVERIFY(mossbridge::testing::layoutAtRest(view));
    QVERIFY(mossbridge::testing::layoutAtRest(fresh));
    QCOMPARE(scroll->height(), paymentTableScroll(freshCard)->height());
}

void ReportsInPlaceTests::aTabThatGoesWithTheFocusLeavesItOnTheTabBar_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("next");
    for (const QSize size : {QSize(1240, 820), QSize(1920, 1080)}) {
        for (const QString& field : {QStringLiteral("budgetField"), QStringLiteral("savingsGoalField")}) {
            for (const QString& next : {QStringLiteral("Categories"), QStringLiteral("Income")}) {
                QTest::newRow(qPrintable(QString("%1x%2 %3 then %4").arg(size.width()).arg(size.height()).arg(field, next)))
                    << size << field << next;
            }
        }
    }
}

// A field of the Budgets tab clicked, then another tab: the tab that goes held the focus, which waits on the tab bar
// just clicked. The page is where it was and the tab bar where it was drawn in every frame, and no frame puts the focus
// on a control of the page's foot (a note's "Review", which Space would press).
void ReportsInPlaceTests::aTabThatGoesWithTheFocusLeavesItOnTheTabBar() {
    QFETCH(QSize, size);
    QFETCH(QString, field);
    QFETCH(QString, next);
    SkinStore::shared().applyAppearance();  // the window's own style, as the application has it
    AppFixture fixture;
    testing::ShownWindow w(fixture.runtimeWithDemoLedger(), size);
    w.runtime->setSection(AppSection::reports);
    QCoreApplication::processEvents();
    auto* view = qobject_cast<ReportsView*>(w.window.currentScreen());
    QVERIFY(view && settle(*view));
    auto* tabs = view->findChild<QTabBar*>(QStringLiteral("reportTabs"));
    QVERIFY(tabs && clickTab(tabs, QStringLiteral("Budgets")));
    QVERIFY(settle(*view));
    QVERIFY(dynamic_cast<BudgetsTabView*>(view->tabContent()));
    auto* area = view->findChild<QScrollArea*>(QStringLiteral("reportsScroll"));
    QScrollBar* bar = area->verticalScrollBar();
    drawFrames();
    QVERIFY(view->notesView()->isVisible());  // the notes' buttons follow the tab in the Tab chain

    auto* edit = view->tabContent()->findChild<QLineEdit*>(field);
    QVERIFY(edit && edit->isVisible());
    // The field in view as the user scrolls to it; the tab bar still in view above it.
    area->ensureWidgetVisible(edit);
    drawFrames();
    const int tabTop = tabs->mapTo(area->viewport(), QPoint(0, 0)).y();
    if (tabTop < 0) bar->setValue(bar->value() + tabTop);
    drawFrames();
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(6, edit->height() / 2));
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(edit));
    drawFrames();
    const int scrolled = bar->value();
    const QPoint tabsAt = testing::drawnAt(tabs);

    testing::FocusFrames frames(&w.window, bar);
    QVERIFY(clickTab(tabs, next));
    QVERIFY(settle(*view));
    drawFrames();
    QCOMPARE(view->tab(), next == QStringLiteral("Income") ? ReportTab::income : ReportTab::categories);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(tabs));
    QVERIFY2(!frames.focusEverOnButton(QStringLiteral("Review")), qPrintable(frames.describe()));
    QVERIFY2(frames.scrolledAlways(scrolled), qPrintable(frames.describe()));
    // Each frame drew the focus on the field (before the click was drawn) or on the tab bar, in its place.
    for (const auto& frame : frames.frames()) {
        const bool onField = frame.className == QStringLiteral("QLineEdit") && frame.objectName == field;
        QVERIFY2(onField || (frame.focus == tabs && frame.at == tabsAt), qPrintable(frames.describe()));
    }
    QCOMPARE(bar->value(), scrolled);
    QCOMPARE(testing::drawnAt(tabs), tabsAt);
}

void ReportsInPlaceTests::paymentCardMadeAgainKeepsThePickerInItsPlace_data() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("1240x820") << QSize(1240, 820);
    QTest::newRow("1920x1080") << QSize(1920, 1080);
}

// The payment services card's own picker, reached by Tab, and another service chosen in its menu: the card is made
// again for the new choice, and the focus goes to the new card's picker, drawn where the old one was in every frame,
// the page where it was.
void ReportsInPlaceTests::paymentCardMadeAgainKeepsThePickerInItsPlace() {
    QFETCH(QSize, size);
    SkinStore::shared().applyAppearance();  // the window's own style, as the application has it
    AppFixture fixture;
    testing::ShownWindow w(fixture.runtimeWithDemoLedger(), size);
    w.runtime->setSection(AppSection::reports);
    QCoreApplication::processEvents();
    auto* view = qobject_cast<ReportsView*>(w.window.currentScreen());
    QVERIFY(view && settle(*view));
    auto* area = view->findChild<QScrollArea*>(QStringLiteral("reportsScroll"));
    QScrollBar* bar = area->verticalScrollBar();
    drawFrames();
    auto* card = view->tabContent()->findChild<PaymentServicesCard*>();
    QVERIFY(card);
    auto* picker = card->findChild<PaymentServicesPicker*>(QStringLiteral("cardServicesPicker"));
    QVERIFY(picker && picker->isVisible());
    // Reached by Tab: the focus comes to it and the page scrolls to show it, as Tab does.
    picker->setFocus(Qt::TabFocusReason);
    area->ensureWidgetVisible(picker);
    drawFrames();
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(picker));
    const int scrolled = bar->value();
    const QPoint pickerAt = testing::drawnAt(picker);
    QAction* venmo = nullptr;
    for (QAction* action : picker->menu()->actions()) {
        if (action->text() == QStringLiteral("Venmo")) venmo = action;
    }
    QVERIFY(venmo);

    testing::FocusFrames frames(&w.window, bar);
    QSignalSpy shown(view, &ReportsView::pageShown);
    venmo->toggle();
    QVERIFY(shown.wait(30'000) || shown.count() > 0);
    QVERIFY(settle(*view));
    drawFrames();
    auto* made = view->tabContent()->findChild<PaymentServicesCard*>();
    QVERIFY(made);
    QVERIFY(made != card);
    auto* madePicker = made->findChild<PaymentServicesPicker*>(QStringLiteral("cardServicesPicker"));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(madePicker));
    const auto aPicker = [](const testing::FocusFrames::Frame& frame) {
        return frame.objectName == QStringLiteral("cardServicesPicker");
    };
    QVERIFY2(frames.focusAlways(aPicker, pickerAt.y()),
             qPrintable(QString("at %1 scrolled %2, ").arg(pickerAt.y()).arg(scrolled) + frames.describe()));
    QVERIFY2(frames.scrolledAlways(scrolled), qPrintable(frames.describe()));
    QCOMPARE(testing::drawnAt(madePicker).y(), pickerAt.y());
}

void ReportsInPlaceTests::aNoteAnsweredFromTheKeyboardMovesNothing_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("answer");  // the answer focused; pressed unless another note is answered meanwhile
    QTest::addColumn<bool>("pressed");
    for (const QSize size : {QSize(1000, 680), QSize(1240, 1100)}) {
        const auto row = [&](const char* what, const char* answer, bool pressed) {
            QTest::addRow("%dx%d %s", size.width(), size.height(), what) << size << QString::fromUtf8(answer)
                                                                        << pressed;
        };
        row("Got It, the note goes", "Got It", true);
        row("It's Fine, the note goes", "Old Card", true);
        row("Mark All as Fine, every note answered goes", "Mark All as Fine", true);
        row("another note answered meanwhile, the focused one stays", "Old Card", false);
    }
}

// A note's answer reached by Tab and pressed with Space, in the main window: once the answer is saved and the notes
// are shown again, the focus is on the page (the note went) or on the same note's answer, drawn where it was (the
// note stays, another one went below it). In every frame the window paints the page is scrolled where it was, what is
// in view above the notes that went is drawn where it was, and the focus is on the answer pressed, beside it while it
// saves, on its counterpart or on the page: never on a control the user did not choose (the next note's answer,
// which Space would press).
void ReportsInPlaceTests::aNoteAnsweredFromTheKeyboardMovesNothing() {
    QFETCH(QSize, size);
    QFETCH(QString, answer);
    QFETCH(bool, pressed);
    SkinStore::shared().applyAppearance();  // the window's own style, as the application has it
    AppFixture fixture;
    testing::ShownWindow w(fixture.runtimeWith(householdWithOldCards(fixture)), size);
    w.runtime->setSection(AppSection::reports);
    QCoreApplication::processEvents();
    auto* view = qobject_cast<ReportsView*>(w.window.currentScreen());
    QVERIFY(view && settle(*view));
    QVERIFY(settleOn(*view, PeriodChoice::thisMonth));
    drawFrames();
    auto* area = view->findChild<QScrollArea*>(QStringLiteral("reportsScroll"));
    QScrollBar* bar = area->verticalScrollBar();
    QWidget* page = area->widget();
    DataNotesView* panel = view->notesView();
    QVERIFY(panel->isVisible());
    QVERIFY(answerOf(*panel, QStringLiteral("Spare Card")) != nullptr);
    SavingButton* target = answerOf(*panel, answer);
    QVERIFY(target != nullptr);
    const std::size_t notesBefore = panel->notes().size();

    // Reached by Tab from the tab strip, the page scrolling to show each control as Tab does.
    auto* tabs = view->findChild<QTabBar*>(QStringLiteral("reportTabs"));
    tabs->setFocus(Qt::TabFocusReason);
    for (int press = 0; press < 300 && QApplication::focusWidget() != target; ++press) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        testing::layOut();
    }
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(target));
    drawFrames();
    const int scrolled = bar->value();
    const int answerTop = testing::drawnAt(target).y();
    const int holderTop = testing::drawnAt(target->parentWidget()).y();
    const QString title = target->title();

    // The report above the view may change with the answer (the accounts not imported yet, named at the page's top):
    // the page scrolls by as much, and only by that, so that what is in view stays where it is drawn.
    const int contentTop = view->tabContent()->y();
    QSignalSpy shown(view, &ReportsView::pageShown);
    testing::FocusFrames frames(&w.window, bar);
    // What lies above the notes that go stays where it is drawn; what lies below them comes up into their room.
    const int goneTop = holderTop;
    // The focus is followed by the frames above: on the page, it moves with the page as a whole.
    testing::StillPage still(
        &w.window, area,
        [panel, goneTop](const QWidget* widget) {
            return !panel->isAncestorOf(widget) || testing::drawnAt(widget).y() + widget->height() <= goneTop;
        },
        false);
    if (pressed) {
        QTest::keyClick(target, Qt::Key_Space);
    } else {
        // The other card marked as used now and then (as Settings would): its note below goes.
        const UUID spare = testing::numberedUUID(1000);
        const std::vector<DataNote::Acknowledgement> rarely{DataNote::Acknowledgement::rarelyUsed(spare)};
        w.runtime->edit(QStringLiteral("the report notes"), reportNotesKey(rarely),
                        [rarely](Ledger& ledger) { return ledger.acknowledge(rarely); });
    }
    QVERIFY(shown.wait(30'000) || shown.count() > 0);
    QVERIFY(settle(*view));
    QTRY_VERIFY(!w.runtime->isSaving());
    drawFrames();
    still.check();

    QVERIFY(panel->notes().size() < notesBefore);
    QWidget* counterpart = nullptr;
    if (!pressed) {
        counterpart = answerOf(*panel, answer);
        QVERIFY(counterpart != nullptr);
        QCOMPARE(static_cast<SavingButton*>(counterpart)->title(), title);
        QVERIFY(answerOf(*panel, QStringLiteral("Spare Card")) == nullptr);
        QVERIFY(counterpart != target);
        QCOMPARE(QApplication::focusWidget(), counterpart);
        QCOMPARE(testing::drawnAt(counterpart).y(), answerTop);
    } else {
        QCOMPARE(QApplication::focusWidget(), page);
    }
    if (pressed) QVERIFY(answer != QStringLiteral("Old Card") || answerOf(*panel, answer) == nullptr);
    // The answer (or the place beside it where the focus waits while it saves) where it was drawn, or the page.
    for (const auto& frame : frames.frames()) {
        const bool onPage = frame.focus == page || frame.objectName == page->objectName();
        const bool onAnswer = (frame.className == QStringLiteral("mossbridge::SavingButton") &&
                               frame.at.y() == answerTop) ||
                              (frame.className == QStringLiteral("QWidget") && frame.at.y() == holderTop);
        QVERIFY2(onPage || onAnswer, qPrintable(frames.describe()));
    }
    const int kept = scrolled + view->tabContent()->y() - contentTop;
    QCOMPARE(bar->value(), kept);
    for (const auto& frame : frames.frames())
        QVERIFY2(frame.scroll == scrolled || frame.scroll == kept, qPrintable(frames.describe()));
    QVERIFY(still.watchedCount() > 0 && still.frames() > 1);
    QVERIFY2(still.firstMove().isEmpty(), qPrintable(QString("%1; the largest move %2 px over %3 frames")
                                                         .arg(still.firstMove())
                                                         .arg(still.largestMove())
                                                         .arg(still.frames())));
}

void ReportsInPlaceTests::summaryLinesMadeAgainHandTheFocusOn_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("written");  // the model's summary shown when the figures change
    for (const QSize size : {QSize(1000, 680), QSize(1240, 1100)}) {
        QTest::addRow("%dx%d key facts with new figures, the line stays", size.width(), size.height()) << size << false;
        QTest::addRow("%dx%d the summary gives way to the key facts, the line goes", size.width(), size.height())
            << size << true;
    }
}

// The summary card's lines are made again for new figures while the "Show" of the second line that has one holds the
// focus (reached by Tab): the key facts with new figures have a "Show" in its place, which takes the focus, drawn
// where the old one was; the model's summary (two lines, both with a "Show") giving way to the key facts, whose
// second line has none, leaves the focus on the card's header, a place keys pass over that stays with the card. In
// every frame the page is scrolled where it was (by what changed above the view, if anything), the card's header and
// lines above the focused one are drawn where they were, and the focus is on a line's "Show" in its place, on the
// header or on the page, never on another control.
void ReportsInPlaceTests::summaryLinesMadeAgainHandTheFocusOn() {
    QFETCH(QSize, size);
    QFETCH(bool, written);
    SkinStore::shared().applyAppearance();  // the window's own style, as the application has it
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    auto model = std::make_shared<ScriptedModel>();
    new IntelligenceController(*runtime, ModelGateway(model));
    testing::ShownWindow w(std::move(runtime), size);
    w.runtime->setSection(AppSection::reports);
    QCoreApplication::processEvents();
    auto* view = qobject_cast<ReportsView*>(w.window.currentScreen());
    QVERIFY(view && settle(*view));
    auto* tab = dynamic_cast<OverviewTabView*>(view->tabContent());
    QVERIFY(tab);
    auto* card = tab->findChild<SummaryCard*>(QStringLiteral("summaryCard"));
    QVERIFY(card);
    const auto& facts = view->page()->bundle->facts;
    QVERIFY(facts.size() >= 6);
    QVERIFY(!facts[0].transactionIDs.empty() && !facts[3].transactionIDs.empty() && facts[1].transactionIDs.empty());
    if (written) {
        model->enqueue(ScriptedModel::Reply::structured(
            {{"bullets",
              {{{"text", facts[0].text}, {"factIDs", {facts[0].id}}}, {{"text", facts[3].text}, {"factIDs", {facts[3].id}}}}}}));
        QTest::mouseClick(card->writeButton(), Qt::LeftButton);
        QTRY_COMPARE(card->state(), SummaryCard::State::written);
    }
    drawFrames();
    // The lines' "Show" buttons, top to bottom, leaving out those on their way out.
    const auto shows = [card] {
        QList<QPushButton*> found;
        for (auto* button : card->findChildren<QPushButton*>(QStringLiteral("showFacts"))) {
            if (!button->isHidden() && !button->parentWidget()->isHidden()) found << button;
        }
        std::sort(found.begin(), found.end(), [](const QWidget* a, const QWidget* b) {
            return testing::drawnAt(a).y() < testing::drawnAt(b).y();
        });
        return found;
    };
    QCOMPARE(shows().size(), written ? 2 : 4);
    QPushButton* show = shows()[1];
    auto* area = view->findChild<QScrollArea*>(QStringLiteral("reportsScroll"));
    QScrollBar* bar = area->verticalScrollBar();
    QWidget* page = area->widget();
    // Reached by Tab: the focus comes to it and the page scrolls to show it, as Tab does.
    show->setFocus(Qt::TabFocusReason);
    area->ensureWidgetVisible(show);
    drawFrames();
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(show));
    const int scrolled = bar->value();
    const int showTop = testing::drawnAt(show).y();
    const int contentTop = view->tabContent()->y();
    const int linesTop = testing::drawnAt(show->parentWidget()).y();
    const QPoint headerAt = testing::drawnAt(card->findChild<QWidget*>(QStringLiteral("summaryHeaderRow")));

    // One spending transaction of the largest category filed under the third: the categories' facts change.
    const auto& report = view->page()->bundle->comparison.current;
    QVERIFY(report.categories.size() >= 3);
    const LedgerTransaction* moved = nullptr;
    for (const UUID& id : report.categories[0].transactionIDs) {
        const auto* transaction = w.runtime->ledger().transaction(id);
        if (transaction != nullptr && transaction->amount < 0) moved = transaction;
    }
    QVERIFY(moved);
    const UUID movedID = moved->id;
    const UUID third = *report.categories[2].categoryID;
    testing::FocusFrames frames(&w.window, bar);
    testing::StillPage still(
        &w.window, area,
        [card, linesTop](const QWidget* widget) {
            return card->isAncestorOf(widget) && testing::drawnAt(widget).y() + widget->height() <= linesTop;
        },
        false);
    QVERIFY(saveAndShow(*view, *w.runtime, [&](Ledger& copy) {
        return copy.classify({movedID}, std::nullopt, TransactionKind::expense, third, false, "Change Category",
                             fixture.now());
    }));
    drawFrames();
    still.check();
    QCOMPARE(card->state(), SummaryCard::State::ready);

    QWidget* header = card->findChild<QWidget*>(QStringLiteral("summaryHeaderRow"));
    if (written) {
        QCOMPARE(QApplication::focusWidget(), header);
        QCOMPARE(QApplication::focusWidget()->focusPolicy(), Qt::NoFocus);
    } else {
        QPushButton* counterpart = shows()[1];
        QVERIFY(counterpart != show);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(counterpart));
        QCOMPARE(testing::drawnAt(counterpart).y(), showTop);
    }
    const int kept = scrolled + view->tabContent()->y() - contentTop;
    QCOMPARE(bar->value(), kept);
    for (const auto& frame : frames.frames()) {
        QVERIFY2(frame.scroll == scrolled || frame.scroll == kept, qPrintable(frames.describe()));
        const bool onPage = frame.focus == page || frame.objectName == page->objectName();
        const bool onShow = frame.objectName == QStringLiteral("showFacts") && frame.at.y() == showTop;
        const bool onHeader = frame.focus == header && frame.at == headerAt;
        QVERIFY2(onPage || onShow || onHeader, qPrintable(frames.describe()));
    }
    QVERIFY(still.watchedCount() > 0 && still.frames() > 1);
    QVERIFY2(still.firstMove().isEmpty(), qPrintable(QString("%1; the largest move %2 px over %3 frames")
                                                         .arg(still.firstMove())
                                                         .arg(still.largestMove())
                                                         .arg(still.frames())));
}

void ReportsInPlaceTests::aKeptPartMadeAgainStandsInItsPlaceAtOnce_data() {
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("after");
    // A part's height, 0 for none.
    QTest::newRow("taller") << 60 << 207;
    QTest::newRow("shorter") << 207 << 60;
    QTest::newRow("the same height") << 120 << 120;
    QTest::newRow("none, then one") << 0 << 150;
    QTest::newRow("one, then none") << 150 << 0;
}

// A tab's part made again from new figures stands in its place in the turn it is made: no frame the window paints
// draws the part's place empty or doubled, with what stands below it moved. Judged as a frame would be, once the
// layouts asked for have been laid out and before the window takes any other event.
void ReportsInPlaceTests::aKeptPartMadeAgainStandsInItsPlaceAtOnce() {
    QFETCH(int, before);
    QFETCH(int, after);
    QWidget tab;
    auto* column = new QVBoxLayout(&tab);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(24);
    auto* above = new QLabel(QStringLiteral("Tiles"), &tab);
    above->setFixedHeight(100);
    column->addWidget(above);
    KeptPart<int> part(column, &tab);
    auto* below = new QLabel(QStringLiteral("Charts"), &tab);
    below->setFixedHeight(300);
    column->addWidget(below);
    column->addStretch(1);
    const auto make = [](int height) {
        return [height](QWidget* parent) {
            auto* made = new QLabel(QStringLiteral("part %1").arg(height), parent);
            made->setFixedHeight(height);
            return static_cast<QWidget*>(made);
        };
    };
    // The figures the part is made from: others after, whatever the height.
    const auto figures = [](int height, int turn) {
        return height > 0 ? std::optional<int>(height * 10 + turn) : std::nullopt;
    };
    part.show(figures(before, 0), make(before));
    tab.resize(600, 900);
    tab.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tab));
    QVERIFY(testing::layoutAtRest(tab));
    // Where the charts stand with a part of `height` above them.
    const auto chartsAt = [](int height) { return 100 + 24 + (height > 0 ? height + 24 : 0); };
    QCOMPARE(below->y(), chartsAt(before));

    QPointer<QWidget> old = part.widget();
    part.show(figures(after, 1), make(after));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    if (after > 0) {
        QVERIFY(part.widget() && part.widget()->isVisible());
        QCOMPARE(part.widget()->height(), after);
    } else {
        QVERIFY(!part.widget());
    }
    if (old) QVERIFY2(!old->isVisible(), "the old part still stands");
    QCOMPARE(below->y(), chartsAt(after));
}

QTEST_MAIN(ReportsInPlaceTests)
#include "ReportsInPlaceTests.moc"
