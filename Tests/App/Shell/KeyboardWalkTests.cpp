// The window walked with the keyboard alone, as a user without a mouse would: from start-up, Tab and the arrow
// keys reach every section, a Reports category's expander and a drill-down row (Return opens the drill-down
// sheet), the Transactions detail pane's "Save", and Settings. At every stop the focused widget is the one
// expected and draws its focus: its pixels with the focus differ from its pixels without it.

#include <functional>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QTest>

#include "../Reports/ReportsTestSupport.h"
#include "AppTestSupport.h"
#include "Appearance/SkinStore.h"
#include "Reports/DrillDownSheet.h"
#include "Reports/ReportTabs.h"
#include "Reports/ReportWidgets.h"
#include "Reports/ReportsView.h"
#include "Review/ReviewView.h"
#include "Rules/RuleEditorSheet.h"
#include "Runtime/LedgerRuntime.h"
#include "Shell/MainWindow.h"
#include "Shell/Sidebar.h"
#include "ShownWindow.h"
#include "Transactions/TransactionSidePanel.h"
#include "Updates/UpdateController.h"

using namespace mossbridge;
using mossbridge::testing::AppFixture;

namespace {

struct Window : mossbridge::testing::ShownWindow {
    explicit Window(std::unique_ptr<LedgerRuntime> opened) : ShownWindow(std::move(opened), QSize(1240, 820)) {}
};

QWidget* focused() { return QApplication::focusWidget(); }

QString describe(const QWidget* widget) {
    if (!widget) return QStringLiteral("(nothing)");
    QString text = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->objectName().isEmpty()) text += " #" + widget->objectName();
    if (!widget->accessibleName().isEmpty()) text += " \"" + widget->accessibleName() + "\"";
    if (auto* button = qobject_cast<const QAbstractButton*>(widget); button && widget->accessibleName().isEmpty())
        text += " \"" + button->text() + "\"";
    return text;
}

// Whether the focused widget draws itself differently with the focus than without it.
bool drawsFocus(QWidget* widget) {
    const QImage with = widget->grab().toImage();
    widget->clearFocus();
    const QImage without = widget->grab().toImage();
    widget->setFocus(Qt::TabFocusReason);
    return with != without;
}

// Walks the keyboard and notes every stop that shows no focus.
class Walker {
public:
    // Presses `key` on the focused widget and checks the stop it leads to.
    QWidget* press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* target = focused();
        if (!target) {
            faults << "nothing has the focus before " + QKeySequence(key).toString();
            return nullptr;
        }
        QTest::keyClick(target, key, modifiers);
        // As the event loop would: a screen left behind goes now, not after the walk.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return check();
    }

    // Tabs on until `wanted` holds for the focused widget; null after `limit` stops.
    QWidget* tabTo(const std::function<bool(QWidget*)>& wanted, int limit = 300) {
        for (int i = 0; i < limit; ++i) {
            QWidget* now = press(Qt::Key_Tab);
            if (now && wanted(now)) return now;
        }
        return nullptr;
    }

    QWidget* check() {
        QWidget* now = focused();
        if (!now) {
            faults << "the focus went nowhere";
            return nullptr;
        }
        if (!drawsFocus(now)) faults << "no focus shown on " + describe(now);
        return now;
    }

    QStringList faults;
};

template <class T>
std::function<bool(QWidget*)> is(const QString& name = {}) {
    return [name](QWidget* widget) { return qobject_cast<T*>(widget) && (name.isEmpty() || widget->objectName() == name); };
}

}  // namespace

class KeyboardWalkTests : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { SkinStore::shared().applyAppearance(); }
    void keysAloneReachEverySectionAndWhatItOffers();
    void everyStopOfEveryScreenShowsItsFocus_data();
    void everyStopOfEveryScreenShowsItsFocus();
};

void KeyboardWalkTests::keysAloneReachEverySectionAndWhatItOffers() {
    AppFixture fixture;
    Window w(fixture.runtimeWithDemoLedger());
    Sidebar* sidebar = w.window.sidebar();
    Walker walk;

    // Start-up: the sidebar's selected row holds the focus, the one stop of the list.
    QCOMPARE(focused(), static_cast<QWidget*>(sidebar->row(w.runtime->section())));
    // Up to the first section, then Down through every one: each shows its screen and keeps the focus on its row.
    while (w.runtime->section() != kAllSections.front()) {
        const AppSection before = w.runtime->section();
        walk.press(Qt::Key_Up);
        QVERIFY(w.runtime->section() != before);
    }
    walk.press(Qt::Key_Up);  // nothing above the first
    QCOMPARE(w.runtime->section(), kAllSections.front());
    for (std::size_t i = 1; i < kAllSections.size(); ++i) {
        walk.press(Qt::Key_Down);
        QCOMPARE(w.runtime->section(), kAllSections[i]);
        QCOMPARE(focused(), static_cast<QWidget*>(sidebar->row(kAllSections[i])));
        QVERIFY(sidebar->row(kAllSections[i])->isSelected());
    }
    // Only the selected row is a Tab stop: Tab leaves the list, and around the window it comes back to that row.
    QWidget* out = walk.press(Qt::Key_Tab);
    QVERIFY(!qobject_cast<SidebarRow*>(out));
    QCOMPARE(walk.tabTo(is<SidebarRow>()), static_cast<QWidget*>(sidebar->row(AppSection::settings)));

    // Reports: the tabs, Categories with the arrows, a category's expander and one of its merchants.
    while (w.runtime->section() != AppSection::reports) walk.press(Qt::Key_Up);
    auto* reports = qobject_cast<ReportsView*>(w.window.currentScreen());
    QVERIFY(reports);
    QVERIFY(mossbridge::testing::settle(*reports));
    auto* tabs = qobject_cast<QTabBar*>(walk.tabTo(is<QTabBar>(QStringLiteral("reportTabs"))));
    QVERIFY(tabs);
    while (tabs->tabText(tabs->currentIndex()) != QStringLiteral("Categories")) {
        const int before = tabs->currentIndex();
        walk.press(Qt::Key_Right);
        QVERIFY(tabs->currentIndex() > before);
    }
    QVERIFY(mossbridge::testing::settle(*reports));
    // From the tabs, Tab goes into the tab shown, though it was made after the notes below it.
    QWidget* intoTab = walk.press(Qt::Key_Tab);
    QVERIFY2(reports->tabContent()->isAncestorOf(intoTab), qPrintable(describe(intoTab)));
    const auto isExpander = is<ClickableRow>(QStringLiteral("categoryToggle"));
    auto* expander = qobject_cast<ClickableRow*>(isExpander(intoTab) ? intoTab : walk.tabTo(isExpander));
    QVERIFY(expander);
    auto* category = dynamic_cast<CategoryComparisonRow*>(expander->parentWidget()->parentWidget());
    QVERIFY(category && !category->isExpanded());
    walk.press(Qt::Key_Return);
    QTRY_VERIFY(category->isExpanded());
    walk.press(Qt::Key_Space);
    QTRY_VERIFY(!category->isExpanded());
    walk.press(Qt::Key_Return);
    QTRY_VERIFY(category->isExpanded());
    // The next stop is the category's first merchant, a row that drills down.
    auto* merchant = qobject_cast<ClickableRow*>(walk.press(Qt::Key_Tab));
    QVERIFY2(merchant && category->isAncestorOf(merchant), qPrintable(describe(focused())));
    QVERIFY(!reports->drillDownSheet());
    // The sheet opens with its "Done" focused, and opened from the keyboard it shows the ring there.
    QTest::keyClick(merchant, Qt::Key_Return);
    QTRY_VERIFY(reports->drillDownSheet() && reports->drillDownSheet()->isVisible());
    QVERIFY(reports->drillDownSheet()->testAttribute(Qt::WA_KeyboardFocusChange));
    QVERIFY(reports->drillDownSheet()->findChildren<QLabel*>().first()->text().startsWith(merchant->accessibleName()));
    QTest::keyClick(reports->drillDownSheet(), Qt::Key_Escape);
    QTRY_VERIFY(!reports->drillDownSheet() || !reports->drillDownSheet()->isVisible());
    // The window manager hands the activation back (the offscreen platform has none); the focus is where it was.
    w.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    QCOMPARE(focused(), static_cast<QWidget*>(merchant));

    // Transactions: Tab into the table, the arrows choose a row, Tab leaves the table for the detail's "Save".
    QVERIFY2(walk.tabTo(is<SidebarRow>()), qPrintable(walk.faults.join('\n')));
    walk.press(Qt::Key_Up);
    QCOMPARE(w.runtime->section(), AppSection::transactions);
    auto* table = qobject_cast<QTableView*>(walk.tabTo(is<QTableView>(QStringLiteral("transactionsTable"))));
    QVERIFY(table);
    QTRY_VERIFY(table->model()->rowCount() > 2);
    walk.press(Qt::Key_Down);
    walk.press(Qt::Key_Down);
    QTRY_VERIFY(table->selectionModel()->selectedRows().size() == 1);
    auto* panel = w.window.currentScreen()->findChild<TransactionSidePanel*>();
    QTRY_VERIFY(panel->detail());
    // Tab leaves the table at once: the arrows, not Tab, walk its cells.
    QVERIFY(walk.press(Qt::Key_Tab) != table);
    QWidget* save = walk.tabTo(is<QPushButton>(QStringLiteral("saveFiling")), 40);
    QVERIFY2(save && panel->isAncestorOf(save), qPrintable(walk.faults.join('\n')));

    // Settings: back to the list, down to the last section, and Tab into its tabs.
    QVERIFY(walk.tabTo(is<SidebarRow>()));
    while (w.runtime->section() != AppSection::settings) walk.press(Qt::Key_Down);
    QWidget* settings = w.window.currentScreen();
    QVERIFY(walk.tabTo([settings](QWidget* widget) { return settings->isAncestorOf(widget); }, 10));

    QVERIFY2(walk.faults.isEmpty(), qPrintable(walk.faults.join('\n')));
}

void KeyboardWalkTests::everyStopOfEveryScreenShowsItsFocus_data() {
    QTest::addColumn<int>("section");
    for (AppSection section : kAllSections) QTest::newRow(qPrintable(label(section))) << int(section);
}

void KeyboardWalkTests::everyStopOfEveryScreenShowsItsFocus() {
    // Once around the Tab chain of each screen: no stop is a widget that draws nothing for the focus (a frameless
    // scroll area, a chart, a flat button).
    QFETCH(int, section);
    AppFixture fixture;
    Window w(fixture.runtimeWithDemoLedger());
    w.runtime->setSection(AppSection(section));
    QWidget* row = w.window.sidebar()->row(AppSection(section));
    QTRY_COMPARE(focused(), row);
    // Review builds its cards from a worker's lists: walk the page once they are there.
    if (auto* review = qobject_cast<ReviewView*>(w.window.currentScreen()))
        QVERIFY(QTest::qWaitFor([review] { return review->isUpToDate(); }, 10'000));
    Walker walk;
    QStringList stops;
    for (int i = 0; i < 300; ++i) {
        QWidget* now = walk.press(Qt::Key_Tab);
        if (now == row) break;
        stops << describe(now);
    }
    QCOMPARE(focused(), row);
    QVERIFY2(stops.size() > 1, qPrintable(stops.join('\n')));
    QVERIFY2(walk.faults.isEmpty(), qPrintable(walk.faults.join('\n')));
}

QTEST_MAIN(KeyboardWalkTests)
#include "KeyboardWalkTests.moc"
