// Every figure of the Reports screen is drawn whole, for a household whose totals run to tens of millions: each card
// and table of every tab, the charts' labels and the drill-down, in the main window at its smallest size, at the size
// a new window opens at and between and past them, for the whole household and for one person (whose Overview adds
// the household cards). What is judged is what is painted: each amount's whole run against the clip and the widgets
// it is drawn in.

#include <algorithm>

#include <QAbstractButton>
#include <QApplication>
#include <QRegularExpression>
#include <QTest>

#include "AppTestSupport.h"
#include "DrawnWhole.h"
#include "MillionsLedger.h"
#include "ReportsTestSupport.h"
#include "ShownWindow.h"
#include "Appearance/SkinStore.h"
#include "Ledger/Ledger.h"
#include "Reports/DrillDownSheet.h"
#include "Reports/ReportCharts.h"
#include "Reports/ReportTabs.h"
#include "Reports/ReportsView.h"
#include "Runtime/LedgerRuntime.h"
#include "Shell/MainWindow.h"

using namespace mossbridge;
using namespace mossbridge::testing;

namespace {

// The demo household with every amount grown so that its busiest month spends about twenty million dollars: the
// months of the charts, the largest categories, merchants and sources then read in eight digits or more. Budgets, a
// savings goal, an allowance and all five payment services of the same size come with it.
Ledger millionsLedger(const AppFixture& fixture) {
    Ledger ledger = fixture.demoLedger();
    mossbridge::testing::scaleToMillions(ledger);
    // This month spends the figure in one charge, so the spending chart's last bar, at its right edge,
    // carries an eight-digit figure.
    const LedgerTransaction* largest = nullptr;
    for (const LedgerTransaction& t : ledger.transactions) {
        if (t.isActive() && t.kind == TransactionKind::expense && t.categoryID && !t.splits && !t.transferPairID &&
            (largest == nullptr || t.amount < largest->amount)) {
            largest = &t;
        }
    }
    if (largest != nullptr) {
        const LocalDate day = LocalDate::today("America/Los_Angeles", fixture.now()).addingDays(-3);
        ledger.transactions.update(largest->id, [day](LedgerTransaction& t) {
            t.amount = -1'507'921'196;
            t.date = day;
            if (t.postedDate) t.postedDate = day;
        });
    }
    for (std::size_t i = 0; i < ledger.categories.size() && i < 6; ++i)
        ledger.setBudget(ledger.categories[i].id, 12'345'678'90 + static_cast<Cents>(i));
    ledger.updateSettings([](LedgerSettings& settings) {
        settings.monthlySavingsGoal = 2'500'000'00;
        settings.paymentServices = {PaymentService::zelle, PaymentService::venmo, PaymentService::cashApp,
                                    PaymentService::paypal, PaymentService::appleCash};
    });
    Person person = ledger.people[0];
    person.monthlyAllowance = 1'500'000'00;
    ledger.upsertPerson(person);
    return ledger;
}

bool isEightDigits(const QString& text) {
    static const QRegularExpression eight(QStringLiteral("\\d\\d,\\d{3},\\d{3}"));
    return text.contains(eight);
}

// Opens what a tab keeps closed: every category's merchants, the stopped charges.
void openEverything(ReportsView& view) {
    for (auto* toggle : view.findChildren<QAbstractButton*>(QStringLiteral("categoryToggle"))) {
        if (toggle->isVisible()) toggle->click();
    }
    for (auto* toggle : view.findChildren<QAbstractButton*>(QStringLiteral("stoppedToggle"))) {
        if (toggle->isVisible() && !toggle->isChecked()) toggle->click();
    }
    QTest::qWait(50);
    QCoreApplication::processEvents();
}

}  // namespace

class ReportFiguresTests : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { SkinStore::shared().update({Skin::forest, AppearanceMode::light, false}); }
    void everyFigureIsDrawnWhole_data();
    void everyFigureIsDrawnWhole();
    void whereItWentAmountsShareOneColumn();
};

void ReportFiguresTests::everyFigureIsDrawnWhole_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("onePerson");
    // The smallest window, the size a new window opens at, and sizes between and past them.
    for (const QSize size : {QSize(1000, 680), QSize(1120, 760), QSize(1240, 820), QSize(1680, 1050)}) {
        for (const bool onePerson : {false, true}) {
            QTest::addRow("%dx%d %s", size.width(), size.height(), onePerson ? "one person" : "whole household")
                << size << onePerson;
        }
    }
}

void ReportFiguresTests::everyFigureIsDrawnWhole() {
    QFETCH(QSize, size);
    QFETCH(bool, onePerson);
    AppFixture fixture;
    LoadedWindow w(fixture.runtimeWith(millionsLedger(fixture)), size);
    w.runtime->setSection(AppSection::reports);
    QCoreApplication::processEvents();
    auto* view = w.screen<ReportsView>();
    QVERIFY(view && settle(*view));
    QVERIFY(settleOn(*view, PeriodChoice::allTime));
    if (onePerson) {
        PeopleSelection people;
        people.wholeHousehold = false;
        people.people = {w.runtime->ledger().people[0].id};
        view->setPeople(people);
        QVERIFY(settle(*view));
    }
    QCOMPARE(w.window.size(), size);

    QStringList cut;
    QStringList tabsWithoutMillions;
    for (const ReportTab tab : kAllReportTabs) {
        view->setTab(tab);
        QVERIFY(settle(*view));
        openEverything(*view);
        QStringList seen;
        cut << cutFigures(*view, title(tab), &seen);
        // One person's share of the household shows eight digits on the Overview (with the household's cards).
        const bool expected = !onePerson || tab == ReportTab::overview;
        if (expected && std::none_of(seen.begin(), seen.end(), isEightDigits)) tabsWithoutMillions << title(tab);
    }
    // The drill-down of the largest transactions.
    std::vector<const LedgerTransaction*> largest;
    for (const LedgerTransaction& t : w.runtime->ledger().transactions)
        if (t.isActive()) largest.push_back(&t);
    std::sort(largest.begin(), largest.end(), [](auto* a, auto* b) { return std::abs(a->amount) > std::abs(b->amount); });
    std::vector<UUID> ids;
    for (std::size_t i = 0; i < largest.size() && i < 12; ++i) ids.push_back(largest[i]->id);
    DrillDownSheet sheet(*w.runtime, DrillDown::make(QStringLiteral("Largest"), ids), "USD", &w.window);
    sheet.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet));
    QCoreApplication::processEvents();
    QStringList seen;
    cut << cutFigures(sheet, QStringLiteral("drill-down"), &seen);
    QVERIFY2(!seen.isEmpty(), "the drill-down shows no amount");

    for (const QString& line : cut) qWarning().noquote() << line;
    QVERIFY2(cut.isEmpty(), qPrintable(QString::number(cut.size()) + " figures are cut (above)"));
    // Every tab shows at least one eight-digit figure, so the check is not idle.
    QVERIFY2(tabsWithoutMillions.isEmpty(), qPrintable("no eight-digit figure on " + tabsWithoutMillions.join(", ")));
}

// The "Where it went" amounts stand in one column: 84 wide for the amounts a household usually has, and as wide as
// the widest needs, for every row alike, when they run to eight digits.
void ReportFiguresTests::whereItWentAmountsShareOneColumn() {
    AppFixture fixture;
    for (const bool millions : {false, true}) {
        auto runtime = fixture.runtimeWith(millions ? millionsLedger(fixture) : fixture.demoLedger());
        ReportsView view(*runtime, nullptr);
        QVERIFY(showSettled(view, {1240, 820}));
        QVERIFY(settleOn(view, PeriodChoice::allTime));
        auto* overview = dynamic_cast<OverviewTabView*>(view.tabContent());
        QVERIFY(overview != nullptr);
        const auto& report = view.page()->bundle->comparison.current;
        QVERIFY(report.categories.size() >= 2);
        const QFontMetricsF metrics(BarRow::amountFont());
        QList<int> widths;
        qreal widest = 0;
        for (std::size_t i = 0; i < report.categories.size() && i < 7; ++i) {
            BarRow* row = overview->categoryRow(report.categories[i].id);
            QVERIFY(row != nullptr);
            widths << row->amountRect().width();
            widest = std::max(widest, metrics.horizontalAdvance(row->amountText()));
            QCOMPARE(row->amountRect().right(), row->rect().right());
        }
        for (const int width : widths) QCOMPARE(width, widths.front());
        if (millions) {
            QVERIFY2(widths.front() >= widest && widths.front() > BarRow::kLeastAmountWidth,
                     qPrintable(QStringLiteral("%1 wide for %2").arg(widths.front()).arg(widest)));
        } else {
            QCOMPARE(widths.front(), BarRow::kLeastAmountWidth);
        }
    }
}

QTEST_MAIN(ReportFiguresTests)
#include "ReportFiguresTests.moc"
