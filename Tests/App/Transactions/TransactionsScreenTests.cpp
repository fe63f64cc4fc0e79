// The Transactions screen on a real data file: the filters, search, focus, footer, export, layout (the filter
// bar and the table's columns at the widths the window takes), the shared pickers and every context action with
// its undo.

#include <algorithm>

#include <QCheckBox>
#include <QDateEdit>
#include <QComboBox>
#include <QRadioButton>
#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QSignalSpy>
#include <QTest>

#include <QHeaderView>

#include "AppTestSupport.h"
#include "Appearance/SkinStore.h"
#include "Appearance/StyledViews.h"
#include "Appearance/Theme.h"
#include "Controls/HouseholdControls.h"
#include "Controls/ReportCurrencyPicker.h"
#include "FaultyVFS.h"
#include "LayoutAtRest.h"
#include "Pictures.h"
#include "Reports/PeriodPicker.h"
#include "Runtime/LedgerRuntime.h"
#include "Transactions/NoteField.h"
#include "Transactions/SingleTransactionDetail.h"
#include "Transactions/SymbolButton.h"
#include "Transactions/TransactionActions.h"
#include "Transactions/TransactionColumnFit.h"
#include "Transactions/TransactionEdits.h"
#include "Transactions/TransactionSidePanel.h"
#include "Transactions/TransactionTableModel.h"
#include "Transactions/TransactionsView.h"
#include "TextRoles.h"
#include "TransactionsTestLedger.h"

using namespace mossbridge;
using namespace mossbridge::testing;
using T = TestHousehold;

Q_DECLARE_METATYPE(mossbridge::TransactionColumnFit::Widths)

namespace {

std::set<UUID> listedIDs(const TransactionsView& view) {
    std::set<UUID> ids;
    for (const TransactionRow& row : view.rows()) ids.insert(row.id);
    return ids;
}

std::set<UUID> ids(std::initializer_list<std::uint64_t> numbers) {
    std::set<UUID> result;
    for (std::uint64_t n : numbers) result.insert(fixedID(n));
    return result;
}

// A title as a menu, a button or an action shows it: "&&" is an "&", a lone "&" marks the mnemonic and is not shown.
QString shown(const QString& title) {
    QString text;
    for (qsizetype i = 0; i < title.size(); ++i) {
        if (title[i] != '&') {
            text += title[i];
        } else if (i + 1 < title.size() && title[i + 1] == '&') {
            text += '&';
            ++i;
        }
    }
    return text;
}

// Triggers the menu item with this path of titles as shown ("Assign Spending To/Ana").
bool trigger(QMenu& menu, const QStringList& path) {
    QMenu* level = &menu;
    for (int i = 0; i < path.size(); ++i) {
        QAction* found = nullptr;
        for (QAction* action : level->actions()) {
            if (shown(action->text()) == path[i]) found = action;
        }
        if (!found) return false;
        if (i + 1 == path.size()) {
            found->trigger();
            return true;
        }
        level = found->menu();
        if (!level) return false;
    }
    return false;
}

QStringList titles(QMenu& menu) {
    QStringList list;
    for (QAction* action : menu.actions()) list << (action->isSeparator() ? QString("—") : shown(action->text()));
    return list;
}

}  // namespace

class TransactionsScreenTests : public QObject {
    Q_OBJECT

private slots:
    // The application's style and palette, so that controls have the sizes they have on screen.
    void initTestCase() { SkinStore::shared().applyAppearance(); }
    void startsOnTheLastThreeMonthsInTheReportCurrency();
    void filtersSearchAndAccount_data();
    void filtersSearchAndAccount();
    void footerAndExport();
    void focusBannerAndShowAll();
    void layoutDockedAndFloating();
    void filterBarKeepsEveryControlWhole_data();
    void filterBarKeepsEveryControlWhole();
    void columnFit_data();
    void columnFit();
    void customPeriodFromTheSharedPicker();
    void currencyPickerSavesTheReportCurrency();
    void peoplePickerDraftsAndApplies();
    void contextActionsAndUndo_data();
    void contextActionsAndUndo();
    void contextMenuShape();
    void actionListForSeveralFollowsTheMenu();
    void aChangeOfSelectedRowsWaitsVisiblyAndIsMadeOnce_data();
    void aChangeOfSelectedRowsWaitsVisiblyAndIsMadeOnce();
    void theListAndTheDetailNameOneChangeAlike_data();
    void theListAndTheDetailNameOneChangeAlike();
    void aChangeOfManyRowsHasOneKeyForThoseRows();
    void aChangedSelectionStaysInOneRangePerRun();
    void anEditKeepsTheRowTheKeysAreOn_data();
    void anEditKeepsTheRowTheKeysAreOn();
    void aSelectionMadeWhileTheRowsAreBuiltIsTheOneShown();
    void failingStoreKeepsTheLedger();
    void typingInTheDetailSurvivesARebuild();
    void aFilingThatWaitsShowsWaitingWhenItsRowIsClickedAgain();
    void badgesInTheirOwnColours();
    void narrowColumnsCountTheBadgesLeftOut();
    void demoLedgerListsRows();
    void theNewestPeriodShowsItsRowsAndKeepsTheSelection();
    void listTextsTakeTheirNamedStyles();
};

void TransactionsScreenTests::startsOnTheLastThreeMonthsInTheReportCurrency() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWith(T::make());
    TransactionsView view(*runtime);
    view.resize(1200, 800);
    QVERIFY(waitForRows(view));
    QCOMPARE(view.period(), PeriodChoice::last3Months);
    // December to February; the euro row and the removed one are not listed.
    QCOMPARE(listedIDs(view), ids({T::kCoffee, T::kGroceries, T::kSalary, T::kZelle, T::kPending, T::kCashSpent,
                                   T::kOpening}));
    // Newest first.
    QCOMPARE(view.rows().front().id, fixedID(T::kPending));
    QCOMPARE(view.model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QString("Date"));
    QCOMPARE(view.model()->data(view.model()->index(0, TransactionTableModel::amountColumn), Qt::DisplayRole).toString(),
             QString::fromUtf8("−$12.00"));
}

void TransactionsScreenTests::filtersSearchAndAccount_data() {
    QTest::addColumn<QString>("search");
    QTest::addColumn<int>("filter");
    QTest::addColumn<bool>("checkingOnly");
    QTest::addColumn<QList<int>>("expected");
    QTest::newRow("removed only") << QString() << int(TransactionFilter::Case::removed) << false
                                  << QList<int>{int(T::kRemoved)};
    QTest::newRow("pending") << QString() << int(TransactionFilter::Case::pending) << false << QList<int>{int(T::kPending)};
    QTest::newRow("manual entries") << QString() << int(TransactionFilter::Case::manual) << false
                                    << QList<int>{int(T::kCashSpent), int(T::kOpening)};
    QTest::newRow("needs review") << QString() << int(TransactionFilter::Case::needsReview) << false
                                  << QList<int>{int(T::kSalary), int(T::kZelle), int(T::kPending)};
    QTest::newRow("search note, trimmed") << QString("  WEEKLY ") << int(TransactionFilter::Case::all) << false
                                          << QList<int>{int(T::kGroceries)};
    QTest::newRow("search bank text") << QString("corner") << int(TransactionFilter::Case::all) << false
                                      << QList<int>{int(T::kCoffee), int(T::kPending)};
    QTest::newRow("amount is not searched") << QString("4.50") << int(TransactionFilter::Case::all) << false
                                            << QList<int>{};
    QTest::newRow("account") << QString() << int(TransactionFilter::Case::all) << true
                             << QList<int>{int(T::kSalary), int(T::kZelle)};
}

void TransactionsScreenTests::filtersSearchAndAccount() {
    QFETCH(QString, search);
    QFETCH(int, filter);
    QFETCH(bool, checkingOnly);
    QFETCH(QList<int>, expected);
    AppFixture fixture;
    auto runtime = fixture.runtimeWith(T::make());
    TransactionsView view(*runtime);
    view.setPeriod(PeriodChoice::allTime);
    view.setFilter(TransactionFilter::plain(static_cast<TransactionFilter::Case>(filter)));
    view.setSearch(search);
    if (checkingOnly) view.setAccountID(fixedID(T::kChecking));
    QVERIFY(waitForRows(view));
    std::set<UUID> wanted;
    for (int n : expected) wanted.insert(fixedID(static_cast<std::uint64_t>(n)));
    QCOMPARE(listedIDs(view), wanted);
}

void TransactionsScreenTests::footerAndExport() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWith(T::make());
    TransactionsView view(*runtime);
    view.setAccountID(fixedID(T::kCard));
    view.setPeriod(PeriodChoice::allTime);
    QVERIFY(waitForRows(view));
    // Coffee, groceries and the pending charge (the removed one is hidden): only the first two are counted.
    QCOMPARE(view.footerText(), QString::fromUtf8("3 transactions · money in $0.00 · money out −$86.60"));
    QVERIFY(view.exportButton()->isEnabled());

    // Cancel writes nothing and says nothing.
    QString offered;
    view.setPathChooser([&](const QString& suggested) {
        offered = suggested;
        return QString();
    });
    view.exportCSV();
    QCOMPARE(offered, QString("Mossbridge transactions.csv"));
    QVERIFY(runtime->statusMessage().isEmpty());

    const QString path = fixture.folder() + "/out.csv";
    view.setPathChooser([&](const QString&) { return path; });
    view.exportCSV();
    QCOMPARE(runtime->statusMessage(), QString("Saved out.csv."));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 4);  // the header and the three listed rows, the pending one included
    QVERIFY(lines[0].startsWith("Date"));

    // A name typed without a suffix still makes a CSV file; one that has it (in any case) is kept.
    for (const auto& [typed, written] : {std::pair{"export", "export.csv"}, std::pair{"Year.CSV", "Year.CSV"}}) {
        view.setPathChooser([&](const QString&) { return fixture.folder() + "/" + typed; });
        view.exportCSV();
        QCOMPARE(runtime->statusMessage(), QString("Saved %1.").arg(written));
        QVERIFY(QFile::exists(fixture.folder() + "/" + written));
    }
    QVERIFY(!QFile::exists(fixture.folder() + "/export"));

    // A write that fails says why and sets no status.
    runtime->setStatusMessage(QString());
    view.setPathChooser([&](const QString&) { return fixture.folder() + "/missing/folder/out.csv"; });
    view.exportCSV();
    QVERIFY(runtime->errorMessage().startsWith("Couldn't save the file: "));
    QVERIFY(runtime->statusMessage().isEmpty());

    // Zelle rows alone use the sent and received wording; no rows disable the export.
    view.setAccountID(fixedID(T::kChecking));
    view.setFilter(TransactionFilter::ofService(PaymentService::zelle));
    QVERIFY(waitForRows(view));
    QCOMPARE(view.footerText(), QString::fromUtf8("1 transactions · sent $30.00 · received $0.00 · net −$30.00"));
    view.setSearch("nothing like this");
    QVERIFY(waitForRows(view));
    QCOMPARE(view.footerText(), QString::fromUtf8("0 transactions · money in $0.00 · money out $0.00"));
    QVERIFY(!view.exportButton()->isEnabled());
}

void TransactionsScreenTests::focusBannerAndShowAll() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWith(T::make());
    runtime->setTransactionsFocus(TransactionsFocus{"Dining in March", ids({T::kCoffee, T::kRemoved, 999})});
    TransactionsView view(*runtime);
    QVERIFY(waitForRows(view));
    QCOMPARE(view.period(), PeriodChoice::allTime);
    QCOMPARE(view.focusBannerText(), QString("Showing 3 transactions: Dining in March"));
    QCOMPARE(listedIDs(view), ids({T::kCoffee}));
    // The banner opens with the filter symbol, and the search field's clear button is a symbol too.
    const QString filterGlyph = Theme::symbolText("line.3.horizontal.decrease.circle");
    QVERIFY(!filterGlyph.isEmpty());
    const QList<QLabel*> labels = view.findChildren<QLabel*>();
    QVERIFY(std::any_of(labels.cbegin(), labels.cend(), [&](const QLabel* label) { return label->text() == filterGlyph; }));
    const auto* clear = view.findChild<QToolButton*>("clearSearch");
    QVERIFY(clear != nullptr);
    QVERIFY(!Theme::symbolText("xmark.circle.fill").isEmpty());
    QCOMPARE(clear->text(), Theme::symbolText("xmark.circle.fill"));

    // A new focus while the screen is open resets the "Show" filter and keeps the search.
    view.setFilter(TransactionFilter::plain(TransactionFilter::Case::removed));
    view.setSearch("old");
    view.setPeriod(PeriodChoice::thisMonth);
    runtime->setTransactionsFocus(TransactionsFocus{"Cash", ids({T::kRemoved, T::kSalary})});
    QVERIFY(waitForRows(view));
    QCOMPARE(view.filter(), TransactionFilter{});
    QCOMPARE(view.period(), PeriodChoice::allTime);
    QCOMPARE(view.search(), QString("old"));
    QVERIFY(listedIDs(view).empty());  // the removed one is hidden under "All transactions"

    view.showAll();
    QVERIFY(!runtime->transactionsFocus());
    QVERIFY(view.focusBannerText().isEmpty());
    QCOMPARE(view.period(), PeriodChoice::allTime);
}

void TransactionsScreenTests::layoutDockedAndFloating() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWith(T::make());
    TransactionsView view(*runtime);
    view.resize(1000, 700);
    view.show();
    QVERIFY(waitForRows(view));
    QVERIFY(view.docked());
    QVERIFY(view.inspectorVisible());
    QCOMPARE(view.inspector()->width(), 330);
    QCOMPARE(view.detailsButton()->text(), QString("Hide Details"));
    // The entry actions carry their symbols, drawn by the symbol font.
    const auto* details = qobject_cast<SymbolButton*>(view.detailsButton());
    QVERIFY(details != nullptr);
    QVERIFY(!details->glyph().isEmpty());
    QCOMPARE(details->glyph(), Theme::symbolText("sidebar.trailing"));
    const auto* add = view.findChild<SymbolButton*>("addTransaction");
    QVERIFY(add != nullptr);
    QCOMPARE(add->text(), QString("Add Transaction…"));
    QVERIFY(!add->glyph().isEmpty());
    QCOMPARE(add->glyph(), Theme::symbolText("plus"));
    view.resize(924, 700);
    QVERIFY(!view.docked());
    QVERIFY(!view.inspectorVisible());  // the floating panel starts hidden
    QCOMPARE(view.detailsButton()->text(), QString("Show Details"));
    view.toggleDetails();
    QTRY_VERIFY(view.inspectorVisible());
    QTRY_COMPARE(view.inspector()->width(), 320);
    // The floating panel lies over the table, never over the bar with the button that hides it.
    QVERIFY(mossbridge::testing::layoutAtRest(view));
    const QRect button(view.detailsButton()->mapTo(&view, QPoint(0, 0)), view.detailsButton()->size());
    QVERIFY(!view.inspector()->geometry().intersects(button));
    QCOMPARE(view.inspector()->geometry().top(), view.table()->mapTo(&view, QPoint(0, 0)).y());
    view.resize(925, 700);
    QVERIFY(view.inspectorVisible());  // docked again, showDetails kept its value
    QCOMPARE(view.inspector()->width(), 330);
    view.toggleDetails();
    QVERIFY(!view.inspectorVisible());
    // A double-click selects and shows details in either layout.
    view.openDetails({fixedID(T::kCoffee)});
    QVERIFY(view.inspectorVisible());
    QCOMPARE(view.selection(), ids({T::kCoffee}));
    QCOMPARE(view.inspector()->state(), TransactionSidePanel::State::one);
}

void TransactionsScreenTests::filterBarKeepsEveryControlWhole_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("custom");
    QTest::addColumn<bool>("pickersWrap");
    QTest::addColumn<bool>("stacked");
    QTest::addColumn<bool>("noScrolling");
    // The screen's width is the window's less the sidebar (about 210).
    QTest::newRow("1160 window, docked details") << 950 << false << true << false << true;
    QTest::newRow("1160 window, custom period") << 950 << true << true << false << true;
    QTest::newRow("1680 window, docked details") << 1470 << false << false << false << true;
    QTest::newRow("1000 window, no details") << 790 << false << true << false << true;
    QTest::newRow("narrow") << 480 << false << true << true << false;
}

void TransactionsScreenTests::filterBarKeepsEveryControlWhole() {
    QFETCH(int, width);
    QFETCH(bool, custom);
    QFETCH(bool, pickersWrap);
    QFETCH(bool, stacked);
    QFETCH(bool, noScrolling);
    AppFixture fixture;
    auto runtime = fixture.runtimeWith(T::make());  // two currencies: the currency picker shows too
    TransactionsView view(*runtime);
    view.resize(width, 820);
    view.show();
    if (custom) view.setPeriod(PeriodChoice::custom);
    QVERIFY(waitForRows(view));
    QVERIFY(mossbridge::testing::layoutAtRest(view));

    QWidget* list = view.filterBar()->parentWidget();
    QCOMPARE(list->width(), width >= TransactionsView::kDockedWidth ? width - 331 : width);
    const QList<QWidget*> controls{view.findChild<QWidget*>("searchBox"),     view.findChild<QWidget*>("addTransaction"),
                                   view.detailsButton(),                      view.periodPicker(),
                                   view.peoplePicker(),                       view.currencyPicker(),
                                   view.accountPicker(),                      view.showPicker()};
    QList<QRect> placed;
    for (QWidget* control : controls) {
        QVERIFY(control);
        QVERIFY2(control->isVisible(), qPrintable(control->objectName()));
        const QRect area(control->mapTo(list, QPoint(0, 0)), control->size());
        QVERIFY2(list->rect().contains(area), qPrintable(control->objectName()));
        QVERIFY2(area.width() >= control->minimumSizeHint().width(), qPrintable(control->objectName()));
        for (const QRect& other : placed) QVERIFY2(!area.intersects(other), qPrintable(control->objectName()));
        placed << area;
    }
    if (custom) QVERIFY(view.periodPicker()->fromField()->isVisible());
    QCOMPARE(view.showPicker()->mapTo(list, QPoint(0, 0)).y() > view.periodPicker()->mapTo(list, QPoint(0, 0)).y(),
             pickersWrap);
    QCOMPARE(view.searchRowStacked(), stacked);
    // The bar ends above the table.
    QVERIFY(view.filterBar()->geometry().bottom() < view.table()->geometry().top());

    // Dates and amounts are never cut; the columns end inside the table where the width allows.
    QTableView* table = view.table();
    const QHeaderView* header = table->horizontalHeader();
    for (int row = 0; row < view.model()->rowCount(); ++row) {
        for (int column : {int(TransactionTableModel::dateColumn), int(TransactionTableModel::amountColumn)}) {
            const QModelIndex index = view.model()->index(row, column);
            const QFont font = index.data(Qt::FontRole).value<QFont>();
            const int needed = QFontMetrics(font).horizontalAdvance(index.data().toString());
            QVERIFY2(needed + 6 <= header->sectionSize(column), qPrintable(index.data().toString()));
        }
    }
    if (noScrolling) {
        QVERIFY(header->sectionPosition(4) + header->sectionSize(4) <= table->viewport()->width());
        QVERIFY(header->sectionPosition(4) + header->sectionSize(4) >= table->viewport()->width() - 2);
    }
}

void TransactionsScreenTests::columnFit_data() {
    using Widths = TransactionColumnFit::Widths;
    QTest::addColumn<int>("listWidth");
    QTest::addColumn<Widths>("floors");
    QTest::addColumn<int>("viewport");
    const Widths base{84, 150, 100, 80, 84};
    const Widths wideFigures{104, 150, 100, 80, 98};
    QTest::newRow("base floors, room to spare") << 619 << base << 600;
    QTest::newRow("wide dates and amounts") << 619 << wideFigures << 600;
    QTest::newRow("proportional widths wider than the viewport") << 1200 << base << 900;
    QTest::newRow("floors wider than the viewport") << 480 << wideFigures << 460;
    QTest::newRow("wide window") << 1139 << wideFigures << 1120;
}

void TransactionsScreenTests::columnFit() {
    using Widths = TransactionColumnFit::Widths;
    QFETCH(int, listWidth);
    QFETCH(Widths, floors);
    QFETCH(int, viewport);
    const TransactionTableColumns proportional(listWidth);
    const Widths widths = TransactionColumnFit::fit(proportional, floors, viewport);
    int sum = 0;
    int floorSum = 0;
    for (std::size_t i = 0; i < widths.size(); ++i) {
        QVERIFY(widths[i] >= floors[i]);
        sum += widths[i];
        floorSum += floors[i];
    }
    // The columns fill the viewport exactly, unless their floors alone are wider.
    QCOMPARE(sum, std::max(viewport, floorSum));
    const double props[] = {proportional.date, proportional.merchant, proportional.category, proportional.account,
                            proportional.amount};
    const double grown = viewport - [&] {
        double total = 0;
        for (std::size_t i = 0; i < widths.size(); ++i) total += std::max(props[i], double(floors[i]));
        return total;
    }();
    if (grown >= 0) {
        // Room beyond the proportional widths goes to the names; dates and amounts keep theirs.
        QCOMPARE(widths[0], std::max(int(props[0]), floors[0]));
        QCOMPARE(widths[4], std::max(int(props[4]), floors[4]));
        QVERIFY(widths[1] >= int(std::max(props[1], double(floors[1])) + 0.55 * grown) - 1);
    } else if (floorSum <= viewport) {
        // A shortfall is taken from the names first.
        QVERIFY(widths[1] <= int(props[1]));
    }
}

void TransactionsScreenTests::customPeriodFromTheSharedPicker() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWith(T::make());
    TransactionsView view(*runtime);
    view.setPeriod(PeriodChoice::custom);
    view.setCustomSpan(LocalDate{2026, 2, 3}, LocalDate{2026, 2, 5});
    QVERIFY(waitForRows(view));
    QCOMPARE(view.period(), PeriodChoice::custom);
    QCOMPARE(listedIDs(view), ids({T::kCoffee, T::kGroceries}));
    QCOMPARE(view.periodPicker()->menu()->toolTip(), QString("Feb 3, 2026 to Feb 5, 2026"));
    // A date the ledger can't hold is refused and the span stays.
    QVERIFY(!view.periodPicker()->pickStart(QDate(1800, 1, 1)));
    QVERIFY(waitForRows(view));
    QCOMPARE(listedIDs(view), ids({T::kCoffee, T::kGroceries}));
}

void TransactionsScreenTests::currencyPickerSavesTheReportCurrency() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWith(T::make());
    TransactionsView view(*runtime);
    view.setPeriod(PeriodChoice::allTime);
    QVERIFY(waitForRows(view));
    QComboBox* codes = view.currencyPicker()->picker();
    QVERIFY(view.currencyPicker()->isVisibleTo(&view));
    QCOMPARE(codes->count(), 2);
    QCOMPARE(codes->itemText(0), QString("EUR"));
    QCOMPARE(codes->currentText(), QString("USD"));
    QCOMPARE(codes->toolTip(), QString("Currencies are reported separately; amounts are not converted."));

    const int revision = runtime->revision();
    codes->setCurrentIndex(0);
    emit codes->activated(0);
    QVERIFY(mossbridge::testing::waitForSaves(*runtime));
    QCOMPARE(runtime->revision(), revision + 1);
    QCOMPARE(runtime->ledger().settings->reportCurrency, std::string("EUR"));
    // The table lists the report currency's rows only, and the footer counts in it.
    QVERIFY(waitForRows(view));
    QCOMPARE(listedIDs(view), ids({T::kEuroCoffee}));
    QCOMPARE(view.footerText(), QString::fromUtf8("1 transactions · money in EUR 0.00 · money out −EUR 7.00"));
}

void TransactionsScreenTests::peoplePickerDraftsAndApplies() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWith(T::make());
    TransactionsView view(*runtime);
    PeopleScopePicker* picker = view.peoplePicker();
    QCOMPARE(picker->toolTip(), QString("Whole household"));
    picker->openPopover();
    QFrame* popover = picker->popover();
    QTRY_VERIFY(popover->isVisible());
    auto* apply = popover->findChild<QPushButton*>("applyPeople");
    QVERIFY(apply->isEnabled());
    QVERIFY(!popover->findChild<QRadioButton*>("modeCards")->isEnabled());
    QVERIFY(popover->findChild<QLabel*>("wholeHouseholdCaption")->isVisible());

    QCheckBox* ana = nullptr;
    QCheckBox* ben = nullptr;
    for (QCheckBox* box : popover->findChildren<QCheckBox*>()) {
        if (box->text() == "Ana") ana = box;
        if (box->text() == "Ben") ben = box;
    }
    QVERIFY(ana && ben);
    ana->click();
    ben->click();
    QVERIFY(!popover->findChild<QLabel*>("wholeHouseholdCaption")->isVisible());
    ben->click();
    ana->click();
    QVERIFY(!apply->isEnabled());  // nothing chosen
    popover->findChild<QPushButton*>("wholeHousehold")->click();
    QVERIFY(apply->isEnabled());
    ana->click();
    ben->click();
    // Closing without Apply keeps the applied selection.
    popover->hide();
    QCOMPARE(picker->toolTip(), QString("Whole household"));
    picker->openPopover();
    popover = picker->popover();
    for (QCheckBox* box : popover->findChildren<QCheckBox*>()) {
        if (box->text() == "Ana" || box->text() == "Ben") QVERIFY(!box->isChecked());
        if (box->text() == "Ana" || box->text() == "Ben") box->click();
    }
    popover->findChild<QRadioButton*>("modeCards")->click();
    popover->findChild<QPushButton*>("applyPeople")->click();
    // In the ledger's order of people, whatever the order they were checked in.
    const QString first = qt(runtime->ledger().people[0].name);
    const QString second = qt(runtime->ledger().people[1].name);
    QCOMPARE(picker->toolTip(), first + " + " + second + " (their cards)");
    QVERIFY(waitForRows(view));
    QCOMPARE(view.people().mode, PeopleMode::cards);

    // Ana alone, assigned: her card's rows only.
    PeopleSelection anaAlone;
    anaAlone.setMember(fixedID(T::kAna), true);
    view.setPeople(anaAlone);
    view.setPeriod(PeriodChoice::allTime);
    QVERIFY(waitForRows(view));
    QCOMPARE(listedIDs(view), ids({T::kCoffee, T::kGroceries, T::kPending}));
}

void TransactionsScreenTests::contextActionsAndUndo_data() {
    QTest::addColumn<QStringList>("path");
    QTest::addColumn<QString>("undoLabel");
    QTest::newRow("assign to a member") << QStringList{"Assign Spending To", "Ana"} << "Assign household spending";
    QTest::newRow("shared") << QStringList{"Assign Spending To", "Shared household"} << "Assign household spending";
    QTest::newRow("unassigned") << QStringList{"Assign Spending To", "Unassigned"} << "Assign household spending";
    QTest::newRow("spending category") << QStringList{"Set Spending Category", "Groceries"} << "Set category";
    QTest::newRow("spending category with an &") << QStringList{"Set Spending Category", "Gifts & Donations"}
                                                  << "Set category";
    QTest::newRow("income category") << QStringList{"Set Income Category", "Salary"} << "Set category";
    QTest::newRow("transfer") << QStringList{"Mark as Transfer"} << "Mark as transfer";
    QTest::newRow("automatic") << QStringList{"Back to Automatic Matching"} << "Reset to automatic";
    QTest::newRow("remove") << QStringList{"Remove from Records"} << "Remove";
}

void TransactionsScreenTests::contextActionsAndUndo() {
    QFETCH(QStringList, path);
    QFETCH(QString, undoLabel);
    AppFixture fixture;
    auto runtime = fixture.runtimeWith(T::make());
    const Ledger before = runtime->ledger();
    const std::vector<UUID> chosen{fixedID(T::kCoffee), fixedID(T::kZelle), fixedID(T::kSalary)};
    QMenu menu;
    TransactionActions::fill(menu, *runtime, chosen);
    const int revision = runtime->revision();
    QVERIFY(trigger(menu, path));
    // Written away from the window, whatever the number of rows.
    QCOMPARE(runtime->revision(), revision);
    QTRY_COMPARE(runtime->revision(), revision + 1);
    QTRY_VERIFY(!runtime->isSaving());
    QCOMPARE(qt(runtime->ledger().undoLabel().value_or("")), undoLabel);
    if (path.first() == "Mark as Transfer") {
        for (const UUID& id : chosen) {
            QCOMPARE(runtime->ledger().transaction(id)->kind, TransactionKind::transfer);
            QVERIFY(!runtime->ledger().transaction(id)->categoryID);
        }
    }
    if (path.first() == "Set Spending Category") {
        const UUID category = T::categoryNamed(runtime->ledger(), utf8(path.last()).c_str());
        for (const UUID& id : chosen) QCOMPARE(runtime->ledger().transaction(id)->categoryID, std::optional(category));
        // Income turned into spending; the merchant stays.
        QCOMPARE(runtime->ledger().transaction(fixedID(T::kSalary))->kind, TransactionKind::expense);
        QCOMPARE(runtime->ledger().transaction(fixedID(T::kSalary))->merchantID,
                 before.transaction(fixedID(T::kSalary))->merchantID);
    }
    // One undo reverts the command for every transaction it touched.
    QVERIFY(mossbridge::testing::undoAndWait(*runtime));
    for (const UUID& id : chosen) {
        const LedgerTransaction* now = runtime->ledger().transaction(id);
        const LedgerTransaction* was = before.transaction(id);
        QCOMPARE(now->kind, was->kind);
        QCOMPARE(now->categoryID, was->categoryID);
        QCOMPARE(now->voided, was->voided);
        QCOMPARE(now->spendingAssignment, was->spendingAssignment);
    }
}

void TransactionsScreenTests::contextMenuShape() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWith(T::make());
    QMenu empty;
    TransactionActions::fill(empty, *runtime, {});
    QCOMPARE(titles(empty), QStringList{"Assign Spending To"});
    QCOMPARE(titles(*empty.actions().front()->menu()),
             (QStringList{qt(runtime->ledger().people[0].name), qt(runtime->ledger().people[1].name),
                          "Shared household", "Unassigned", "—", "Use Imported Assignment"}));
    // Mixed removed and active: "Remove from Records", which leaves the removed one removed.
    QMenu mixed;
    TransactionActions::fill(mixed, *runtime, {fixedID(T::kRemoved), fixedID(T::kCoffee)});
    QCOMPARE(titles(mixed).last(), QString("Remove from Records"));
    QVERIFY(trigger(mixed, {"Remove from Records"}));
    QTRY_VERIFY(!runtime->isSaving());
    QVERIFY(runtime->ledger().transaction(fixedID(T::kRemoved))->voided);
    QVERIFY(runtime->ledger().transaction(fixedID(T::kCoffee))->voided);
    // Only removed: "Restore" brings them all back.
    QMenu removed;
    TransactionActions::fill(removed, *runtime, {fixedID(T::kRemoved), fixedID(T::kCoffee)});
    QCOMPARE(titles(removed).last(), QString("Restore"));
    QVERIFY(trigger(removed, {"Restore"}));
    QTRY_VERIFY(!runtime->isSaving());
    QCOMPARE(qt(*runtime->ledger().undoLabel()), QString("Restore"));
    QVERIFY(!runtime->ledger().transaction(fixedID(T::kRemoved))->voided);
    // An id that names no transaction counts as not removed.
    QMenu unknown;
    TransactionActions::fill(unknown, *runtime, {fixedID(999)});
    QCOMPARE(titles(unknown).last(), QString("Remove from Records"));
}

namespace {

// The action list of the panel for several, top to bottom: each button's title as shown, "—" for a divider.
QStringList actionList(TransactionSidePanel& panel) {
    QStringList list;
    for (QWidget* widget : panel.content()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (auto* button = qobject_cast<QPushButton*>(widget)) list << shown(button->text());
        if (widget->objectName() == "actionDivider") list << QString("—");
    }
    return list;
}

QPushButton* actionButton(TransactionSidePanel& panel, const QString& title) {
    for (QPushButton* button : panel.widget()->findChildren<QPushButton*>()) {
        if (shown(button->text()) == title) return button;
    }
    return nullptr;
}

// Chooses the item with this path of titles in the panel's action list: a button, or an item of a button's menu.
bool press(TransactionSidePanel& panel, const QStringList& path) {
    QPushButton* button = actionButton(panel, path.first());
    if (!button) return false;
    if (path.size() == 1) {
        button->click();
        return true;
    }
    return button->menu() && trigger(*button->menu(), path.mid(1));
}

// Holds a write of the Zelle payment in flight, as an import's is: it lands once the event loop runs, and every
// change asked for meanwhile waits its turn behind it.
void holdOtherWrite(LedgerRuntime& runtime) {
    LedgerEdit write("the import", LedgerEdit::keyedByRecords(), [now = runtime.now()](Ledger& ledger) {
        return ledger.assignSpending(SpendingAssignment::shared(), {fixedID(T::kZelle)}, now);
    });
    write.away = true;
    runtime.edit(std::move(write));
}

// The test ledger with names that hold an "&", a coffee filed by hand with its own assignment (so that its detail
// offers "Back to Automatic Matching" and "Use Imported Assignment").
Ledger ledgerForActions() {
    Ledger ledger = T::make();
    Person ana = *std::find_if(ledger.people.begin(), ledger.people.end(),
                               [](const Person& person) { return person.id == fixedID(T::kAna); });
    ana.name = "Ana & Jo";
    ledger.upsertPerson(ana);
    LedgerTransaction coffee = *ledger.transaction(fixedID(T::kCoffee));
    coffee.method = MatchMethod::manual;
    coffee.spendingAssignment = SpendingAssignment::shared();
    ledger.transactions.put(coffee);
    return ledger;
}

}  // namespace

// The list for several holds the menu's items in the menu's order, with its divider between "Mark as Transfer" and
// "Back to Automatic Matching", and names (people, categories) show every "&" they hold, there and in the menu.
void TransactionsScreenTests::actionListForSeveralFollowsTheMenu() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWith(ledgerForActions());
    const std::vector<UUID> chosen{fixedID(T::kCoffee), fixedID(T::kSalary)};
    TransactionSidePanel panel(*runtime);
    panel.setIDs(chosen);
    QCOMPARE(actionList(panel), (QStringList{"Assign Spending To", "Set Spending Category", "Set Income Category",
                                             "Mark as Transfer", "—", "Back to Automatic Matching",
                                             "Remove from Records"}));
    QMenu menu;
    TransactionActions::fill(menu, *runtime, chosen);
    QCOMPARE(titles(menu), (QStringList{"Assign Spending To", "Set Spending Category", "Set Income Category",
                                        "Mark as Transfer", "—", "Back to Automatic Matching", "Remove from Records"}));
    const auto names = [](QMenu* submenu) { return submenu ? titles(*submenu) : QStringList(); };
    for (QMenu* spending : {menu.actions()[1]->menu(), actionButton(panel, "Set Spending Category")->menu()}) {
        for (const char* name : {"Gifts & Donations", "Cash & ATM", "Fees & Interest"}) {
            QVERIFY2(names(spending).contains(name), name);
        }
    }
    for (QMenu* income : {menu.actions()[2]->menu(), actionButton(panel, "Set Income Category")->menu()}) {
        for (const char* name : {"Interest & Rewards", "Refunds & Settlements"}) {
            QVERIFY2(names(income).contains(name), name);
        }
    }
    QStringList people;
    for (const Person& person : runtime->ledger().people) people << qt(person.name);
    QVERIFY(people.contains("Ana & Jo"));
    for (QMenu* assign : {menu.actions()[0]->menu(), actionButton(panel, "Assign Spending To")->menu()}) {
        QCOMPARE(names(assign), people + QStringList({"Shared household", "Unassigned", "—", "Use Imported Assignment"}));
    }
    // The item of a name with an "&" files under that name.
    QVERIFY(press(panel, {"Assign Spending To", "Ana & Jo"}));
    QTRY_VERIFY(!runtime->isSaving());
    for (const UUID& id : chosen) {
        QCOMPARE(runtime->ledger().transaction(id)->spendingAssignment,
                 std::optional(SpendingAssignment::person(fixedID(T::kAna))));
    }
}

void TransactionsScreenTests::aChangeOfSelectedRowsWaitsVisiblyAndIsMadeOnce_data() {
    QTest::addColumn<QStringList>("path");
    // The control of the coffee's own detail that shows the change waiting.
    QTest::addColumn<QString>("control");
    QTest::newRow("transfer") << QStringList{"Mark as Transfer"} << "saveFiling";
    QTest::newRow("category") << QStringList{"Set Spending Category", "Gifts & Donations"} << "saveFiling";
    QTest::newRow("assignment") << QStringList{"Assign Spending To", "Ana & Jo"} << "assignmentPicker";
    QTest::newRow("imported assignment") << QStringList{"Assign Spending To", "Use Imported Assignment"}
                                         << "useImportedAssignment";
    QTest::newRow("removal") << QStringList{"Remove from Records"} << "removeOrRestore";
    QTest::newRow("back to automatic") << QStringList{"Back to Automatic Matching"} << "backToAutomatic";
}

// What was seen: with several rows selected and another write waiting, an action of the list showed nothing while it
// waited, and pressed again it wrote a second change. The title of the list reads "Saving…" until the outcome,
// in every list and detail showing those rows; the same action on the same rows, from the list or the table's menu,
// adds nothing meanwhile, and another action still waits its turn.
void TransactionsScreenTests::aChangeOfSelectedRowsWaitsVisiblyAndIsMadeOnce() {
    QFETCH(QStringList, path);
    QFETCH(QString, control);
    AppFixture fixture;
    auto runtime = fixture.runtimeWith(ledgerForActions());
    TransactionsView view(*runtime);
    view.resize(1200, 800);
    view.show();
    view.setPeriod(PeriodChoice::allTime);
    QVERIFY(waitForRows(view));
    const std::set<UUID> chosen = ids({T::kCoffee, T::kGroceries, T::kSalary});
    view.select(chosen);
    TransactionSidePanel& panel = *view.inspector();
    QCOMPARE(panel.title(), QString("3 selected"));
    const int revision = runtime->revision();
    const std::size_t steps = runtime->ledger().changes.size();

    holdOtherWrite(*runtime);
    QVERIFY(press(panel, path));
    QCOMPARE(panel.title(), QString::fromUtf8("Saving\u2026"));
    QVERIFY(press(panel, path));
    QMenu menu;
    view.fillContextMenu(menu, {chosen.rbegin(), chosen.rend()});  // the same rows, in another order
    QVERIFY(trigger(menu, path));
    // Nothing of the list is disabled for it.
    for (QPushButton* button : panel.widget()->findChildren<QPushButton*>()) QVERIFY(button->isEnabled());
    // Every screen showing one of the rows shows the change waiting.
    TransactionSidePanel two(*runtime);
    two.setIDs({fixedID(T::kCoffee), fixedID(T::kSalary)});
    QCOMPARE(two.title(), QString::fromUtf8("Saving\u2026"));
    TransactionSidePanel one(*runtime);
    one.setIDs({fixedID(T::kCoffee)});
    QWidget* shownWaiting = one.detail()->findChild<QWidget*>(control);
    QVERIFY(shownWaiting);
    if (auto* button = qobject_cast<QPushButton*>(shownWaiting)) {
        QCOMPARE(button->text(), QString::fromUtf8("Saving\u2026"));
    } else {
        QVERIFY(!shownWaiting->isEnabled());
    }
    TransactionSidePanel others(*runtime);
    others.setIDs({fixedID(T::kZelle), fixedID(T::kPending)});
    QCOMPARE(others.title(), QString("2 selected"));
    // Another action on the same rows is not the same change: it waits its turn too.
    QVERIFY(press(panel, {"Assign Spending To", "Unassigned"}));
    QCOMPARE(runtime->revision(), revision);

    QTRY_VERIFY(!runtime->isSaving());
    QVERIFY2(runtime->errorMessage().isEmpty(), qPrintable(runtime->errorMessage()));
    // The write in flight, the action once and the other action: three changes, three undo steps.
    QCOMPARE(runtime->revision(), revision + 3);
    QCOMPARE(runtime->ledger().changes.size(), steps + 3);
    QVERIFY(waitForRows(view));
    QCOMPARE(view.selection(), chosen);
    QCOMPARE(view.inspector()->title(), QString("3 selected"));
    QCOMPARE(two.title(), QString("2 selected"));
}

void TransactionsScreenTests::theListAndTheDetailNameOneChangeAlike_data() {
    QTest::addColumn<QStringList>("path");
    QTest::addColumn<QString>("control");
    QTest::newRow("filing") << QStringList{"Set Spending Category", "Groceries"} << "saveFiling";
    QTest::newRow("assignment") << QStringList{"Assign Spending To", "Unassigned"} << "assignmentPicker";
    QTest::newRow("imported assignment") << QStringList{"Assign Spending To", "Use Imported Assignment"}
                                         << "useImportedAssignment";
    QTest::newRow("removal") << QStringList{"Remove from Records"} << "removeOrRestore";
    QTest::newRow("back to automatic") << QStringList{"Back to Automatic Matching"} << "backToAutomatic";
}

// What was seen: a change of one row that failed from the table's menu stayed named in the error bar after the same
// change was saved from the row's detail, as they had two keys. One change of the same rows has one key from either;
// a change of other rows leaves the failure named.
void TransactionsScreenTests::theListAndTheDetailNameOneChangeAlike() {
    QFETCH(QStringList, path);
    QFETCH(QString, control);
    FaultyVFS disk;
    AppFixture fixture;
    auto runtime = fixture.runtimeWith(ledgerForActions());
    disk.failAt(1, /*sticky=*/true);
    QMenu menu;
    TransactionActions::fill(menu, *runtime, {fixedID(T::kCoffee)});
    QVERIFY(trigger(menu, path));
    QTRY_VERIFY(!runtime->isSaving());
    disk.disarm();
    QVERIFY(!runtime->errorMessage().isEmpty());

    // The same change of another row leaves the failure named.
    QMenu other;
    TransactionActions::fill(other, *runtime, {fixedID(T::kGroceries)});
    QVERIFY(trigger(other, path));
    QTRY_VERIFY(!runtime->isSaving());
    QVERIFY(!runtime->errorMessage().isEmpty());

    // The same change of the row saved from its detail takes it away.
    TransactionSidePanel panel(*runtime);
    panel.setIDs({fixedID(T::kCoffee)});
    SingleTransactionDetail* detail = panel.detail();
    QVERIFY(detail);
    if (control == "saveFiling") {
        detail->setCategoryID(T::categoryNamed(runtime->ledger(), "Groceries"));
        detail->saveFilingButton()->click();
    } else if (control == "assignmentPicker") {
        // The key names the kind of change and the row, not the value: any assignment of the coffee saved is it.
        QComboBox* combo = detail->assignmentPicker()->combo();
        const int unassigned = combo->findText("Unassigned");
        combo->setCurrentIndex(unassigned);
        emit combo->activated(unassigned);
    } else {
        auto* button = detail->findChild<QPushButton*>(control);
        QVERIFY(button);
        button->click();
    }
    QTRY_VERIFY(!runtime->isSaving());
    QVERIFY2(runtime->errorMessage().isEmpty(), qPrintable(runtime->errorMessage()));
}

// A change of more rows than a key spells out is named by them all: pressed again for the same rows (in any order)
// and saved, it takes its failure away; saved for all but one of them, it does not.
void TransactionsScreenTests::aChangeOfManyRowsHasOneKeyForThoseRows() {
    Ledger ledger = T::make();
    std::vector<UUID> many;
    for (std::uint64_t n = 500; n < 580; ++n) {
        ledger.transactions.put(T::transaction(n, T::kCard, LocalDate{2026, 2, 3}, -100, "CORNER STORE"));
        many.push_back(fixedID(n));
    }
    FaultyVFS disk;
    AppFixture fixture;
    auto runtime = fixture.runtimeWith(ledger);
    const auto removeAll = [&](const std::vector<UUID>& ids) {
        QMenu menu;
        TransactionActions::fill(menu, *runtime, ids);
        return trigger(menu, {"Remove from Records"});
    };
    disk.failAt(1, /*sticky=*/true);
    QVERIFY(removeAll(many));
    QTRY_VERIFY(!runtime->isSaving());
    disk.disarm();
    QVERIFY(!runtime->errorMessage().isEmpty());

    QVERIFY(removeAll({many.begin() + 1, many.end()}));
    QTRY_VERIFY(!runtime->isSaving());
    QVERIFY(!runtime->errorMessage().isEmpty());
    QVERIFY(removeAll({many.rbegin(), many.rend()}));
    QTRY_VERIFY(!runtime->isSaving());
    QVERIFY2(runtime->errorMessage().isEmpty(), qPrintable(runtime->errorMessage()));
    for (const UUID& id : many) QVERIFY(runtime->ledger().transaction(id)->voided);
}

// What was seen: every row selected and a change made, the window froze for seconds painting the table's header,
// which walked a selection of one range per row. The selection kept across the rebuild is one range per run of
// neighbouring rows.
void TransactionsScreenTests::aChangedSelectionStaysInOneRangePerRun() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWith(T::make());
    TransactionsView view(*runtime);
    view.resize(1200, 800);
    view.show();
    view.setPeriod(PeriodChoice::allTime);
    QVERIFY(waitForRows(view));
    view.table()->selectAll();
    const std::size_t all = view.rows().size();
    QCOMPARE(view.selection().size(), all);
    QVERIFY(press(*view.inspector(), {"Mark as Transfer"}));
    QTRY_VERIFY(!runtime->isSaving());
    QVERIFY(waitForRows(view));
    QCOMPARE(view.selection().size(), all);
    QCOMPARE(view.table()->selectionModel()->selection().size(), 1);
    QCOMPARE(view.table()->selectionModel()->selectedRows().size(), qsizetype(all));
    // Two runs: every row but one in the middle.
    std::set<UUID> gapped = view.selection();
    gapped.erase(view.rows()[all / 2].id);
    view.select(gapped);
    QCOMPARE(view.table()->selectionModel()->selection().size(), 2);
    QCOMPARE(view.selection(), gapped);
}

void TransactionsScreenTests::anEditKeepsTheRowTheKeysAreOn_data() {
    QTest::addColumn<quint64>("edited");
    QTest::addColumn<QStringList>("path");
    QTest::addColumn<int>("moves");
    QTest::newRow("the row itself, moving no row") << quint64(T::kCoffee) << QStringList{"Mark as Transfer"} << 0;
    QTest::newRow("a newer row taken out of the list")
        << quint64(T::kZelle) << QStringList{"Remove from Records"} << -1;
}

// An edit leaves the table as the user had it: the row the arrow keys are on stays with its transaction, wherever the
// edit put it, so the next Down goes on from there rather than from the top; the selection stays with it.
void TransactionsScreenTests::anEditKeepsTheRowTheKeysAreOn() {
    QFETCH(quint64, edited);
    QFETCH(QStringList, path);
    QFETCH(int, moves);
    AppFixture fixture;
    auto runtime = fixture.runtimeWith(T::make());
    TransactionsView view(*runtime);
    view.resize(1200, 800);
    view.show();
    view.setPeriod(PeriodChoice::allTime);
    QVERIFY(waitForRows(view));
    const auto rowOf = [&view](const UUID& id) {
        const auto& rows = view.rows();
        const auto found =
            std::find_if(rows.begin(), rows.end(), [&id](const TransactionRow& row) { return row.id == id; });
        return found == rows.end() ? -1 : static_cast<int>(found - rows.begin());
    };
    const UUID coffee = fixedID(T::kCoffee);
    const int before = rowOf(coffee);
    QVERIFY(before >= 1 && before + 1 < static_cast<int>(view.rows().size()));
    view.table()->setFocus();
    view.table()->setCurrentIndex(view.model()->index(before, 0));
    QCOMPARE(view.selection(), std::set<UUID>{coffee});

    QSignalSpy rebuilt(&view, &TransactionsView::rowsRebuilt);
    QMenu menu;
    TransactionActions::fill(menu, *runtime, {fixedID(edited)});
    QVERIFY(trigger(menu, path));
    QTRY_VERIFY(!runtime->isSaving() && !rebuilt.isEmpty());
    QVERIFY(waitForRows(view));
    QVERIFY2(runtime->errorMessage().isEmpty(), qPrintable(runtime->errorMessage()));
    const int after = rowOf(coffee);
    QCOMPARE(after, before + moves);
    QCOMPARE(view.table()->currentIndex().row(), after);
    QCOMPARE(view.selection(), std::set<UUID>{coffee});

    QTest::keyClick(view.table(), Qt::Key_Down);
    QCOMPARE(view.selection(), std::set<UUID>{view.rows()[std::size_t(after + 1)].id});
}

void TransactionsScreenTests::failingStoreKeepsTheLedger() {
    FaultyVFS disk;
    AppFixture fixture;
    auto runtime = fixture.runtimeWith(T::make());
    const int revision = runtime->revision();
    disk.failAt(1, /*sticky=*/true);
    QMenu menu;
    TransactionActions::fill(menu, *runtime, {fixedID(T::kCoffee)});
    QVERIFY(trigger(menu, {"Mark as Transfer"}));
    QTRY_VERIFY(!runtime->isSaving());
    disk.disarm();
    QCOMPARE(runtime->revision(), revision);
    QVERIFY(!runtime->errorMessage().isEmpty());
    QCOMPARE(runtime->ledger().transaction(fixedID(T::kCoffee))->kind, TransactionKind::expense);
}

void TransactionsScreenTests::typingInTheDetailSurvivesARebuild() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWith(T::make());
    TransactionsView view(*runtime);
    view.resize(1200, 800);
    QVERIFY(waitForRows(view));
    view.select({fixedID(T::kCoffee)});
    QVERIFY(view.inspector()->detail());
    view.inspector()->detail()->noteField()->setText("half was Ana's");
    // A save elsewhere: the table's rows are built again and the detail is replaced.
    TransactionEdits::setVoided(*runtime, {fixedID(T::kZelle)}, true);
    QVERIFY(mossbridge::testing::waitForSaves(*runtime));
    QVERIFY(runtime->ledger().transaction(fixedID(T::kZelle))->voided);
    QVERIFY(waitForRows(view));
    QCOMPARE(view.selection(), ids({T::kCoffee}));
    QVERIFY(view.inspector()->detail());
    QCOMPARE(view.inspector()->detail()->noteField()->text(), QString("half was Ana's"));
}

// What was seen: a remembered filing saved, another row clicked and the first one again while it was written, and
// the detail showed the filing as stored before with "Save" ready to press again. The filing belongs to the row's
// transaction: its detail shows it waiting wherever it is made, and what was stored once written.
void TransactionsScreenTests::aFilingThatWaitsShowsWaitingWhenItsRowIsClickedAgain() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWith(T::make());
    TransactionsView view(*runtime);
    view.resize(1000, 680);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QVERIFY(waitForRows(view));
    const auto click = [&](std::uint64_t n) {
        const auto& rows = view.rows();
        const auto found = std::find_if(rows.begin(), rows.end(), [n](const TransactionRow& row) { return row.id == fixedID(n); });
        QVERIFY(found != rows.end());
        const QModelIndex index = view.table()->model()->index(static_cast<int>(found - rows.begin()), 1);
        view.table()->scrollTo(index);
        QTest::mouseClick(view.table()->viewport(), Qt::LeftButton, {}, view.table()->visualRect(index).center());
        QVERIFY(view.inspector()->detail() && view.inspector()->detail()->transactionID() == fixedID(n));
    };
    click(T::kCoffee);
    SingleTransactionDetail* detail = view.inspector()->detail();
    detail->merchantField()->setText("Corner Coffee");
    detail->rememberSwitch()->setChecked(true);
    // Remembered, the filing files the merchant's other transactions too: written away from the window.
    QTest::mouseClick(detail->saveFilingButton(), Qt::LeftButton);
    QVERIFY(runtime->isSaving());

    click(T::kGroceries);
    QCOMPARE(view.inspector()->detail()->saveFilingButton()->text(), QString("Save"));  // nothing waits for it
    click(T::kCoffee);
    detail = view.inspector()->detail();
    QCOMPARE(detail->saveFilingButton()->text(), QString::fromUtf8("Saving\u2026"));
    QVERIFY(!detail->saveFilingButton()->isEnabled());
    QCOMPARE(detail->merchantField()->text(), QString("Corner Coffee"));
    QVERIFY(!detail->merchantField()->isEnabled());
    QVERIFY(detail->rememberSwitch()->isChecked());

    QTRY_VERIFY(!runtime->isSaving());
    detail = view.inspector()->detail();
    const LedgerTransaction& stored = *runtime->ledger().transaction(fixedID(T::kCoffee));
    QCOMPARE(runtime->ledger().merchant(stored.merchantID)->name, std::string("Corner Coffee"));
    QCOMPARE(detail->saveFilingButton()->text(), QString("Save"));
    QVERIFY(detail->saveFilingButton()->isEnabled());
    QCOMPARE(detail->merchantField()->text(), QString("Corner Coffee"));
    QVERIFY(detail->merchantField()->isEnabled());
    QVERIFY(!detail->rememberSwitch()->isChecked());
}

// A hand-made refund that was corrected and is still pending: four badges, each in its own colour, and the
// category dot in the skin's chart colour.
void TransactionsScreenTests::badgesInTheirOwnColours() {
    AppFixture fixture;
    Ledger ledger = T::make();
    LedgerTransaction refund = T::transaction(200, T::kWallet, LocalDate{2026, 2, 8}, 1500, "Returned boots");
    refund.entrySource = TransactionEntrySource::manual;
    refund.kind = TransactionKind::expense;
    refund.categoryID = T::categoryNamed(ledger, "Groceries");
    refund.status = TransactionStatus::pending;
    refund.revisions = std::vector<TransactionRevision>{
        {fixedID(201), Date{}, {LocalDate{2026, 2, 8}, 1000, "Boots"}, {LocalDate{2026, 2, 8}, 1500, "Returned boots"}, "Amount"}};
    ledger.transactions.put(refund);
    auto runtime = fixture.runtimeWith(ledger);
    for (const bool dark : {false, true}) {
        SkinPreference preference = SkinStore::shared().preference();
        preference.appearance = dark ? AppearanceMode::dark : AppearanceMode::light;
        SkinStore::shared().update(preference);
        SkinStore::shared().applyAppearance();
        TransactionsView view(*runtime);
        view.resize(1200, 700);
        view.show();
        QVERIFY(waitForRows(view));
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        int row = -1;
        for (int r = 0; r < view.model()->rowCount(); ++r) {
            if (view.model()->rows()[static_cast<std::size_t>(r)].id == fixedID(200)) row = r;
        }
        QVERIFY(row >= 0);
        const QModelIndex merchant = view.model()->index(row, TransactionTableModel::merchantColumn);
        QCOMPARE(merchant.data(TransactionTableModel::BadgesRole).toStringList(),
                 (QStringList{"Manual", "Edited", "Pending", "Refund"}));
        // The tooltip names every badge, since a narrow column shows only some of them.
        QVERIFY(merchant.data(Qt::ToolTipRole).toString().endsWith(QString::fromUtf8("\nManual \u00b7 Edited \u00b7 Pending \u00b7 Refund")));
        const QVariantList colors = merchant.data(TransactionTableModel::BadgeColorsRole).toList();
        QCOMPARE(colors.size(), 4);
        QCOMPARE(colors[0].value<QColor>(), Theme::accent());
        QCOMPARE(colors[1].value<QColor>(), Theme::accent());
        QCOMPARE(colors[2].value<QColor>(), Theme::orange());
        QCOMPARE(colors[3].value<QColor>(), Theme::accent());
        const QModelIndex category = view.model()->index(row, TransactionTableModel::categoryColumn);
        const int slot = static_cast<int>(runtime->ledger().category(refund.categoryID)->colorIndex);
        QCOMPARE(category.data(TransactionTableModel::CategoryColorRole).value<QColor>(), Theme::paletteColor(slot));
        QVERIFY(!category.data(Qt::DecorationRole).value<QPixmap>().isNull());
        // On screen: the cell holds both the accent and the orange, each as text and as its pale capsule.
        view.table()->scrollTo(merchant);
        // The rows are laid out on the table's own timer: lay them out now, so the cell is drawn where it is asked.
        view.table()->doItemsLayout();
        QTRY_VERIFY(view.table()->visualRect(merchant).top() >= 0 &&
                    view.table()->visualRect(merchant).bottom() < view.table()->viewport()->height());
        const QRect cell = view.table()->visualRect(merchant);
        const QImage shot = view.table()->viewport()->grab(cell).toImage();
        auto near = [](QColor a, QColor b) {
            return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 60;
        };
        bool accent = false, orange = false;
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                const QColor pixel = shot.pixelColor(x, y);
                accent |= near(pixel, Theme::accent());
                orange |= near(pixel, Theme::orange());
            }
        }
        QVERIFY(accent);
        QVERIFY(orange);
        testing::savePicture(view.grab(), QString("badges-%1").arg(dark ? "dark" : "light"), "transactions");
    }
    SkinPreference light = SkinStore::shared().preference();
    light.appearance = AppearanceMode::light;
    SkinStore::shared().update(light);
    SkinStore::shared().applyAppearance();
    // A removed row's badge is secondary.
    TransactionRow removed;
    removed.isVoided = true;
    const auto badges = TransactionTableModel::badges(removed);
    QCOMPARE(badges.size(), std::size_t{1});
    QCOMPARE(badges[0].text, QString("Removed"));
    QCOMPARE(badges[0].color(), Theme::secondaryText());
}

void TransactionsScreenTests::demoLedgerListsRows() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    TransactionsView view(*runtime);
    view.resize(1240, 820);
    QVERIFY(waitForRows(view));
    QVERIFY(!view.rows().empty());
    for (const TransactionRow& row : view.rows()) QCOMPARE(row.currency(), runtime->ledger().settings->reportCurrency);
    // The "Show" menu: the fixed items, the payment services between Transfers and Manual entries, then categories.
    QCOMPARE(view.showPicker()->itemText(6), QString("Zelle"));
    QCOMPARE(view.showPicker()->itemText(11), QString("Manual entries"));
    QCOMPARE(view.showPicker()->count(), 15 + static_cast<int>(runtime->ledger().categories.size()));
    // One currency: no currency picker.
    QVERIFY(!view.currencyPicker()->isVisibleTo(&view));
}

void TransactionsScreenTests::narrowColumnsCountTheBadgesLeftOut() {
    // Every room from nothing to more than enough: what is drawn fits, keeps the badges' order, and a "+N"
    // counts exactly the ones left out.
    const QFont font = Theme::withWeight(Theme::caption2Font(), QFont::DemiBold);  // a badge's
    const QStringList marks{"Manual", "Edited", "Pending", "Refund"};
    auto width = [&font](const QStringList& shown) {
        int total = -6;
        for (const QString& mark : shown) total += Badge::capsuleSize(font, mark).width() + 6;
        return std::max(total, 0);
    };
    const int all = width(marks);
    for (int room = 0; room <= all + 10; ++room) {
        const QStringList shown = MerchantCellDelegate::shownBadges(font, marks, room);
        QVERIFY2(width(shown) <= room, qPrintable(QString("room %1: %2").arg(room).arg(shown.join(','))));
        if (room >= all) {
            QCOMPARE(shown, marks);
            continue;
        }
        QVERIFY(!shown.isEmpty() || room < width({"+4"}));
        if (shown.isEmpty()) continue;
        const qsizetype kept = shown.size() - 1;
        QCOMPARE(shown.first(kept), marks.first(kept));
        QCOMPARE(shown.last(), QString("+%1").arg(marks.size() - kept));
    }
}

// The rows are built with the runs of the selection asked with them; a selection made while they are built is the
// one the table shows when they come, in the order they come in.
void TransactionsScreenTests::aSelectionMadeWhileTheRowsAreBuiltIsTheOneShown() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWith(T::make());
    TransactionsView view(*runtime);
    view.resize(1200, 800);
    view.show();
    view.setPeriod(PeriodChoice::allTime);
    QVERIFY(waitForRows(view));
    const auto shownInTable = [&view] {
        std::set<UUID> shown;
        for (const QModelIndex& row : view.table()->selectionModel()->selectedRows()) {
            shown.insert(view.rows()[std::size_t(row.row())].id);
        }
        return shown;
    };
    const std::set<UUID> before = ids({T::kCoffee, T::kGroceries});
    const std::set<UUID> chosen = ids({T::kSalary, T::kZelle, T::kCashSpent});
    for (const bool chosenMeanwhile : {false, true}) {
        view.select(before);
        TransactionSort order = view.sortOrder();
        order.ascending = !order.ascending;
        view.setSortOrder(order);
        QVERIFY(view.rebuilding());
        if (chosenMeanwhile) view.select(chosen);
        QVERIFY(waitForRows(view));
        const std::set<UUID> expected = chosenMeanwhile ? chosen : before;
        QCOMPARE(view.selection(), expected);
        QCOMPARE(shownInTable(), expected);
    }
}

void TransactionsScreenTests::theNewestPeriodShowsItsRowsAndKeepsTheSelection() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    TransactionsView view(*runtime);
    view.resize(1240, 820);
    QVERIFY(waitForRows(view));
    QVERIFY(!view.rows().empty());
    const UUID kept = view.rows().front().id;
    view.select({kept});
    // Choices made while rows are being built: only the last one is shown, and it lists what a build of the
    // rows on the spot lists, in the same order.
    QSignalSpy rebuilt(&view, &TransactionsView::rowsRebuilt);
    view.setPeriod(PeriodChoice::allTime);
    view.setPeriod(PeriodChoice::thisMonth);
    view.setPeriod(PeriodChoice::allTime);
    QVERIFY(view.rebuilding());
    QVERIFY(waitForRows(view));
    QCOMPARE(view.period(), PeriodChoice::allTime);
    const Ledger& ledger = runtime->ledger();
    TransactionQuery query;
    query.span = span(PeriodChoice::allTime, runtime->today(), TransactionRows::earliestDate(ledger), {}, {});
    query.people = view.people();
    query.filter = view.filter();
    TransactionTable expected = TransactionRows::build(ledger, query);
    TransactionRows::sort(expected.rows, view.sortOrder());
    QCOMPARE(view.rows().size(), expected.rows.size());
    QVERIFY(view.rows().size() > 0);
    for (std::size_t i = 0; i < expected.rows.size(); ++i) QCOMPARE(view.rows()[i], expected.rows[i]);
    QCOMPARE(rebuilt.count(), 1);  // the overtaken choices were never shown
    QCOMPARE(view.selection(), std::set<UUID>{kept});
    QCOMPARE(view.table()->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(view.footerText(), QString::fromStdString(TransactionRows::footerSummary(
                                    expected.rows, ledger.settings->reportCurrency)));
}

// The list's texts in the styles they are named in: dates and amounts with digits of one width at the body size,
// the merchant at medium weight over the bank's text in the caption size, the account in the secondary colour,
// and the footer's summary in the callout size with digits of one width.
void TransactionsScreenTests::listTextsTakeTheirNamedStyles() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWith(T::make());
    TransactionsView view(*runtime);
    view.setAccountID(fixedID(T::kCard));
    view.setPeriod(PeriodChoice::allTime);
    view.resize(1200, 700);
    view.show();
    QVERIFY(waitForRows(view));
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    int coffee = -1;
    for (int r = 0; r < view.model()->rowCount(); ++r) {
        if (view.model()->rows()[static_cast<std::size_t>(r)].id == fixedID(T::kCoffee)) coffee = r;
    }
    QVERIFY(coffee >= 0);
    auto cell = [&](int column, int role = Qt::DisplayRole) {
        return view.model()->index(coffee, column).data(role).toString();
    };
    const QFont figures = Theme::withMonospacedDigits(Theme::bodyFont());
    const struct {
        QString text;
        QFont role;
        bool secondary;
        bool inTable;
    } kNamed[] = {
        {cell(TransactionTableModel::dateColumn), figures, false, true},
        {cell(TransactionTableModel::amountColumn), figures, false, true},
        {cell(TransactionTableModel::merchantColumn), Theme::withWeight(Theme::bodyFont(), QFont::Medium), false,
         true},
        {cell(TransactionTableModel::merchantColumn, TransactionTableModel::DetailRole), Theme::captionFont(), true,
         true},
        {cell(TransactionTableModel::accountColumn), Theme::bodyFont(), true, true},
        {view.footerText(), Theme::withMonospacedDigits(Theme::calloutFont()), true, false},
    };
    // The cells are looked for in the table alone: the pickers above it name the account too.
    const QList<ShownText> texts = shownTexts(view);
    const QList<ShownText> cells = shownTexts(*view.table());
    QStringList wrong;
    for (const auto& named : kNamed) {
        const QList<ShownText> found = textsHolding(named.inTable ? cells : texts, named.text);
        if (found.isEmpty()) wrong << "nothing drawn for " + named.text;
        for (const ShownText& text : found) {
            if (!inRole(text.font, named.role)) wrong << describe(text) + " — wants " + describe(named.role);
            if (named.secondary && !isSecondary(text)) wrong << describe(text) + " — wants secondary";
        }
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join('\n')));
}

QTEST_MAIN(TransactionsScreenTests)
#include "TransactionsScreenTests.moc"
