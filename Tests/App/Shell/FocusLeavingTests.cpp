// The focus leaving the field in use moves nothing in view, in the real window over a real data file: on the
// Budgets tab at a tall page's top, a budget emptied takes its line out of "Budget vs actual" above the field, and
// the field keeps its place over the room the line left; the focus going to the sidebar moves nothing; the next
// click, aimed at another category's budget, lands in that field and what is typed there is saved to that category, every budget field staying where it was drawn.

#include <QApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "../Reports/ReportsTestSupport.h"
#include "AppTestSupport.h"
#include "Appearance/SkinStore.h"
#include "DrawnPlace.h"
#include "LayoutAtRest.h"
#include "Reports/BudgetsTab.h"
#include "Reports/ReportsView.h"
#include "Runtime/LedgerRuntime.h"
#include "ShownWindow.h"

using namespace mossbridge;
using namespace mossbridge::testing;

namespace {

std::optional<Cents> budgetOf(const Ledger& ledger, const UUID& categoryID) {
    for (const auto& budget : ledger.budgets) {
        if (budget.categoryID == categoryID) return budget.monthlyAmount;
    }
    return std::nullopt;
}

}  // namespace

class FocusLeavingTests : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { SkinStore::shared().applyAppearance(); }
    void aClickAimedAtAnotherBudgetLandsInIt_data();
    void aClickAimedAtAnotherBudgetLandsInIt();
};

void FocusLeavingTests::aClickAimedAtAnotherBudgetLandsInIt_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("lowest");        // the click aims at the lowest budget field in view, else the next one
    QTest::addColumn<bool>("sidebarFirst");  // the focus goes to the sidebar before the click
    for (const QSize size : {QSize(1400, 1400), QSize(1920, 1080), QSize(1240, 820), QSize(1000, 680)}) {
        for (const bool lowest : {false, true}) {
            for (const bool sidebarFirst : {false, true}) {
                QTest::addRow("%dx%d, %s%s", size.width(), size.height(), lowest ? "the lowest" : "the next",
                              sidebarFirst ? ", the sidebar first" : "")
                    << size << lowest << sidebarFirst;
            }
        }
    }
}

void FocusLeavingTests::aClickAimedAtAnotherBudgetLandsInIt() {
    QFETCH(QSize, size);
    QFETCH(bool, lowest);
    QFETCH(bool, sidebarFirst);
    AppFixture fixture;
    ShownWindow w(fixture.runtimeWithDemoLedger(), size);
    w.runtime->setSection(AppSection::reports);
    QCoreApplication::processEvents();
    auto* view = qobject_cast<ReportsView*>(w.window.currentScreen());
    QVERIFY(view);
    QVERIFY(settle(*view));
    view->setTab(ReportTab::budgets);
    QVERIFY(settle(*view));
    auto* tab = dynamic_cast<BudgetsTabView*>(view->tabContent());
    QVERIFY(tab);
    auto* scroll = view->findChild<QScrollArea*>(QStringLiteral("reportsScroll"));
    QVERIFY(scroll);
    layOut();

    // The categories with a budget, in the order their fields stand.
    std::vector<UUID> budgeted;
    for (const auto& category : w.runtime->ledger().categories) {
        if (category.group == CategoryGroup::expense && budgetOf(w.runtime->ledger(), category.id) && tab->editor(category.id))
            budgeted.push_back(category.id);
    }
    std::sort(budgeted.begin(), budgeted.end(), [&](const UUID& a, const UUID& b) {
        return drawnAt(tab->editor(a)->field()).y() < drawnAt(tab->editor(b)->field()).y();
    });
    QVERIFY(budgeted.size() >= 3);
    const UUID emptied = budgeted[0];
    QLineEdit* field = tab->editor(emptied)->field();
    // The page at its top, as near as shows the field.
    scroll->verticalScrollBar()->setValue(0);
    layOut();
    scroll->ensureWidgetVisible(field);
    layOut();
    QTest::mouseClick(field, Qt::LeftButton);
    QTRY_VERIFY(field->hasFocus());
    const QPoint place = drawnAt(field);
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClick(field, Qt::Key_Return);
    QTRY_VERIFY(!w.runtime->isSaving());
    QVERIFY(settle(*view));
    QTRY_VERIFY(!tab->budgetLineIDs().contains(QString::fromStdString(emptied.text())));
    layOut();
    QCOMPARE(drawnAt(field), place);

    // The click aimed where another budget's field is drawn: the press, then the release, each landing on what is
    // drawn under them then.
    const int viewBottom = drawnAt(scroll->viewport()).y() + scroll->viewport()->height();
    std::optional<UUID> aimedAt;
    for (std::size_t i = 1; i < budgeted.size(); ++i) {
        const QLineEdit* each = tab->editor(budgeted[i])->field();
        if (drawnAt(each).y() + each->height() > viewBottom) break;
        aimedAt = budgeted[i];
        if (!lowest) break;
    }
    QVERIFY(aimedAt);
    const UUID aimed = *aimedAt;
    QLineEdit* other = tab->editor(aimed)->field();
    const QPoint otherAt = drawnAt(other);
    const QPoint aim = otherAt + QPoint(8, other->height() / 2);
    if (sidebarFirst) {
        QWidget* sidebar = w.window.findChild<QWidget*>("sidebar");
        QVERIFY(sidebar);
        sidebar->setFocus(Qt::MouseFocusReason);
        QVERIFY(mossbridge::testing::layoutAtRest(w.window));
        QCOMPARE(drawnAt(other), otherAt);
        QCOMPARE(drawnAt(field), place);
    }
    QTest::mousePress(w.window.windowHandle(), Qt::LeftButton, {}, aim);
    layOut();
    QCOMPARE(drawnAt(other), otherAt);
    QCOMPARE(drawnAt(field), place);
    QTest::mouseRelease(w.window.windowHandle(), Qt::LeftButton, {}, aim);
    layOut();
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(other));
    QCOMPARE(drawnAt(other), otherAt);
    QCOMPARE(drawnAt(field), place);
    other->selectAll();
    QTest::keyClicks(other, "800");
    QTest::keyClick(other, Qt::Key_Return);
    QTRY_VERIFY(!w.runtime->isSaving());
    QVERIFY(settle(*view));
    QCOMPARE(budgetOf(w.runtime->ledger(), aimed), std::optional<Cents>(80'000));
    QCOMPARE(budgetOf(w.runtime->ledger(), emptied), std::optional<Cents>());
}

QTEST_MAIN(FocusLeavingTests)
#include "FocusLeavingTests.moc"
