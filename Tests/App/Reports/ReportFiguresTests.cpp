// Every figure of the Reports screen is drawn whole, for a household whose totals run to tens of millions: each card
// and table of every tab, the charts' labels and the drill-down, in the main window at its smallest size, at the size
// a new window opens at and between and past them, for the whole household and for one person (whose Overview adds
// the household cards). What is judged is what is painted: each amount's whole run against the clip and the widgets
// it is drawn in.

#include <algorithm>

#include <QAbstractButton>
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QRegularExpression>
#include <QTest>

#include "AppTestSupport.h"
#include "DrawnWhole.h"
#include "MillionsLedger.h"
#include "Pictures.h"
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
#include "RoundShare.h"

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

// The demo household grown until its busiest month spends about two hundred million dollars, so that its totals,
// its tiles and its months read in nine digits; a month two before this one takes back more than it spends (a
// refund larger than the rest of the month), so the spending chart holds a bar below the zero line.
Ledger nineDigitLedger(const AppFixture& fixture) {
    Ledger ledger = fixture.demoLedger();
    mossbridge::testing::scaleToMillions(ledger, 20'000'000'000);
    const std::string month =
        LocalDate::today("America/Los_Angeles", fixture.now()).firstOfMonth().addingMonths(-2).monthKey();
    Cents spent = 0;
    const LedgerTransaction* refunded = nullptr;
    for (const LedgerTransaction& t : ledger.transactions) {
        if (!t.isActive() || t.kind != TransactionKind::expense || t.date.monthKey() != month) continue;
        spent -= t.amount;
        if (t.amount < 0 && t.categoryID && !t.splits && !t.transferPairID &&
            (refunded == nullptr || t.amount < refunded->amount)) {
            refunded = &t;
        }
    }
    if (refunded != nullptr) {
        // The month then spends −$34,567,891.23 in all.
        const Cents amount = spent + refunded->amount + 3'456'789'123;
        ledger.transactions.update(refunded->id, [amount](LedgerTransaction& t) { t.amount = amount; });
    }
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
    void init() { MOSSBRIDGE_TAKE_ROUND_OR_SKIP(); }
    void everyFigureIsDrawnWhole_data();
    void everyFigureIsDrawnWhole();
    void whereItWentAmountsShareOneColumn();
    void nineDigitOverviewIsDrawnApart_data();
    void nineDigitOverviewIsDrawnApart();
    void tileFiguresAreWholeAtEveryWidth();
    void nineDigitPagesFitEveryWidth_data();
    void nineDigitPagesFitEveryWidth();
    void cleanup() { SkinStore::shared().update({Skin::forest, AppearanceMode::light, false}); }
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

namespace {

// What is wrong with one paint of the spending chart, judged on its own: each month's figure is its whole amount,
// lies whole in the chart, over its own bar's column and not lower than its bar's top (the zero line for a month
// below it), meets no other figure and no other month's bar.
QStringList paintFaults(const MonthBarsView::Painted& painted, const std::vector<MonthLine>& months,
                        const std::string& currency, const QRectF& chart) {
    QStringList faults;
    if (painted.figures.size() != months.size() || painted.bars.size() != months.size()) {
        faults << QStringLiteral("%1 figures and %2 bars painted for %3 months")
                      .arg(painted.figures.size())
                      .arg(painted.bars.size())
                      .arg(months.size());
        return faults;
    }
    const auto inner = [](const QRectF& r) { return r.adjusted(0.5, 0.5, -0.5, -0.5); };
    for (std::size_t i = 0; i < months.size(); ++i) {
        const auto& figure = painted.figures[i];
        const QRectF& own = painted.bars[i];
        const QString expected = QString::fromStdString(Money::formatWhole(months[i].spending, currency));
        const QString name = QStringLiteral("\"%1\" (%2)").arg(figure.text, QString::fromStdString(months[i].monthKey));
        if (figure.text != expected) faults << name + QStringLiteral(" should read \"%1\"").arg(expected);
        if (!chart.adjusted(-0.5, -0.5, 0.5, 0.5).contains(figure.rect))
            faults << name + QStringLiteral(" runs out of the chart");
        if (figure.rect.right() <= own.left() || figure.rect.left() >= own.right())
            faults << name + QStringLiteral(" is not over its own bar");
        if (figure.rect.bottom() > own.top() + 0.5) faults << name + QStringLiteral(" is drawn down its own bar");
        for (std::size_t j = 0; j < months.size(); ++j) {
            if (j == i) continue;
            const QString other = QString::fromStdString(months[j].monthKey);
            if (painted.bars[j].height() > 0 && inner(figure.rect).intersects(painted.bars[j]))
                faults << name + QStringLiteral(" is drawn over the bar of %1").arg(other);
            if (j > i && inner(figure.rect).intersects(painted.figures[j].rect))
                faults << name + QStringLiteral(" and \"%1\" are drawn over each other").arg(painted.figures[j].text);
        }
    }
    return faults;
}

bool isNineDigits(const QString& text) {
    static const QRegularExpression nine(QStringLiteral("\\d{3},\\d{3},\\d{3}"));
    return text.contains(nine);
}

}  // namespace

void ReportFiguresTests::nineDigitOverviewIsDrawnApart_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<bool>("onePerson");
    for (const QSize size : {QSize(1000, 680), QSize(1240, 820), QSize(1400, 1400)}) {
        for (const bool dark : {false, true}) {
            for (const bool onePerson : {false, true}) {
                QTest::addRow("%dx%d %s %s", size.width(), size.height(), dark ? "dark" : "light",
                              onePerson ? "one person" : "whole household")
                    << size << dark << onePerson;
            }
        }
    }
}

// The Overview of a household whose figures run to nine digits, in the main window: every figure of the tab is drawn
// whole, and every paint of the spending chart, from the first period chosen through the window's new size and
// appearance, keeps its figures apart from one another and off the other months' bars. The Trends tab's month bars,
// on the same axes, are looked at too.
void ReportFiguresTests::nineDigitOverviewIsDrawnApart() {
    QFETCH(QSize, size);
    QFETCH(bool, dark);
    QFETCH(bool, onePerson);
    AppFixture fixture;
    LoadedWindow w(fixture.runtimeWith(nineDigitLedger(fixture)), {1000, 680});
    w.runtime->setSection(AppSection::reports);
    QCoreApplication::processEvents();
    auto* view = w.screen<ReportsView>();
    QVERIFY(view && settle(*view));
    auto* overview = dynamic_cast<OverviewTabView*>(view->tabContent());
    QVERIFY(overview != nullptr);
    MonthBarsView* chart = overview->spendingChart();

    QStringList faults;
    int frames = 0;
    chart->setPaintWatcher([&](const MonthBarsView::Painted& painted) {
        ++frames;
        const QRectF inView = chart->mapToScene(chart->viewport()->rect()).boundingRect();
        for (const QString& fault : paintFaults(painted, chart->months(), "USD", inView))
            faults << QStringLiteral("paint %1 at %2x%3: %4").arg(frames).arg(chart->width()).arg(chart->height()).arg(fault);
    });
    QVERIFY(settleOn(*view, PeriodChoice::allTime));
    if (onePerson) {
        PeopleSelection people;
        people.wholeHousehold = false;
        people.people = {w.runtime->ledger().people[0].id};
        view->setPeople(people);
        QVERIFY(settle(*view));
    }
    w.window.resize(size);
    if (dark) SkinStore::shared().update({Skin::forest, AppearanceMode::dark, false});
    QVERIFY(QTest::qWaitFor([&] { return w.window.size() == size; }, 5000));
    QTest::qWait(50);
    QCOMPARE(overview, dynamic_cast<OverviewTabView*>(view->tabContent()));
    chart->repaint();

    const auto& months = chart->months();
    // The month that took back more than it spent is the household's (one person's chart may not hold it).
    QVERIFY2(onePerson || std::any_of(months.begin(), months.end(), [](const MonthLine& m) { return m.spending < 0; }),
             "no month of the chart spends less than nothing");
    QStringList seen;
    QStringList cut = cutFigures(*view, QStringLiteral("overview"), &seen);
    savePicture(w.window, QStringLiteral("nine-digit-overview-%1x%2-%3%4")
                              .arg(size.width())
                              .arg(size.height())
                              .arg(dark ? "dark" : "light", onePerson ? "-one-person" : ""));
    savePicture(*chart, QStringLiteral("nine-digit-spending-chart-%1x%2-%3%4")
                            .arg(size.width())
                            .arg(size.height())
                            .arg(dark ? "dark" : "light", onePerson ? "-one-person" : ""));
    chart->setPaintWatcher({});
    // The month bars of the Trends tab share the chart's axes: their amounts are whole too.
    view->setTab(ReportTab::trends);
    QVERIFY(settle(*view));
    cut << cutFigures(*view, QStringLiteral("trends"));
    QVERIFY2(frames > 0, "the spending chart painted nothing");
    faults.removeDuplicates();
    for (const QString& line : faults + cut) qWarning().noquote() << line;
    QVERIFY2(faults.isEmpty(), qPrintable(QString::number(faults.size()) + " faults in the chart's paints (above)"));
    QVERIFY2(cut.isEmpty(), qPrintable(QString::number(cut.size()) + " figures are cut (above)"));
    QVERIFY2(std::any_of(seen.begin(), seen.end(), isNineDigits), "no nine-digit figure on the Overview");
}

// The tiles' figures of a nine-digit household, one person chosen so the allowance tiles come too, are drawn whole at
// every width of the window from its least to the widest, as the tiles go from one column count to the next.
void ReportFiguresTests::tileFiguresAreWholeAtEveryWidth() {
    AppFixture fixture;
    LoadedWindow w(fixture.runtimeWith(nineDigitLedger(fixture)), {1000, 820});
    w.runtime->setSection(AppSection::reports);
    QCoreApplication::processEvents();
    auto* view = w.screen<ReportsView>();
    QVERIFY(view && settle(*view));
    QVERIFY(settleOn(*view, PeriodChoice::allTime));
    PeopleSelection people;
    people.wholeHousehold = false;
    people.people = {w.runtime->ledger().people[0].id};
    view->setPeople(people);
    QVERIFY(settle(*view));
    auto* overview = dynamic_cast<OverviewTabView*>(view->tabContent());
    QVERIFY(overview != nullptr);
    QWidget* tiles = overview->findChild<QWidget*>(QStringLiteral("overviewTiles"));
    QVERIFY(tiles != nullptr);
    QStringList cut;
    QStringList seen;
    for (int width = 1000; width <= 2560; width += 10) {
        w.window.resize(width, 820);
        QVERIFY(QTest::qWaitFor([&] { return w.window.width() == width; }, 5000));
        cut << cutFiguresNow(*tiles, QStringLiteral("at %1").arg(width), &seen);
    }
    for (const QString& line : cut) qWarning().noquote() << line;
    QVERIFY2(cut.isEmpty(), qPrintable(QString::number(cut.size()) + " tile figures are cut (above)"));
    QVERIFY2(std::any_of(seen.begin(), seen.end(), isNineDigits), "no nine-digit figure in the tiles");
}

void ReportFiguresTests::nineDigitPagesFitEveryWidth_data() {
    QTest::addColumn<bool>("dark");
    QTest::addRow("light") << false;
    QTest::addRow("dark") << true;
}

// The whole household of nine digits, every tab of the Reports screen, at every width of the window from its least
// to the widest at the least height: the page never scrolls sideways (no figure, row of figures or name makes it
// wider than the window gives it), and every figure on it is drawn whole.
void ReportFiguresTests::nineDigitPagesFitEveryWidth() {
    QFETCH(bool, dark);
    AppFixture fixture;
    LoadedWindow w(fixture.runtimeWith(nineDigitLedger(fixture)), {1000, 680});
    w.runtime->setSection(AppSection::reports);
    QCoreApplication::processEvents();
    auto* view = w.screen<ReportsView>();
    QVERIFY(view && settle(*view));
    QVERIFY(settleOn(*view, PeriodChoice::allTime));
    if (dark) SkinStore::shared().update({Skin::forest, AppearanceMode::dark, false});
    auto* scroll = view->findChild<QScrollArea*>(QStringLiteral("reportsScroll"));
    QVERIFY(scroll != nullptr);
    std::vector<int> widths;
    for (int width = 1000; width < 2560; width += 60) widths.push_back(width);
    widths.push_back(2560);

    QStringList faults;
    QStringList seen;
    for (const ReportTab tab : kAllReportTabs) {
        const QString name = title(tab);
        w.window.resize(widths.front(), 680);
        view->setTab(tab);
        QVERIFY(settle(*view));
        openEverything(*view);
        for (const int width : widths) {
            w.window.resize(width, 680);
            QVERIFY(QTest::qWaitFor([&] { return w.window.width() == width; }, 5000));
            const QString where = QStringLiteral("%1 at %2x680").arg(name).arg(width);
            faults << cutFiguresNow(*view, where, &seen);
            if (const int over = scroll->horizontalScrollBar()->maximum(); over > 0) {
                faults << QStringLiteral("%1: the page scrolls sideways by %2 px (it needs %3 px, %4 px in sight)")
                              .arg(where)
                              .arg(over)
                              .arg(scroll->widget()->minimumSizeHint().width())
                              .arg(scroll->viewport()->width());
            }
        }
    }
    for (const QString& line : faults) qWarning().noquote() << line;
    QVERIFY2(faults.isEmpty(), qPrintable(QString::number(faults.size()) + " faults (above)"));
    QVERIFY2(std::any_of(seen.begin(), seen.end(), isNineDigits), "no nine-digit figure on the Reports pages");
}

QTEST_MAIN(ReportFiguresTests)
#include "ReportFiguresTests.moc"
