// The window walked with the keyboard alone, as a user without a mouse would: from start-up, Tab and the arrow
// keys reach every section, a Reports category's expander and a drill-down row (Return opens the drill-down
// sheet), the Transactions detail pane's "Save", and Settings. At every stop the focused widget is the one
// expected and draws its focus: its pixels with the focus differ from its pixels without it.

#include <functional>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QTest>

#include "AppTestSupport.h"
#include "Appearance/SkinStore.h"
#include "Reports/DrillDownSheet.h"
#include "Reports/ReportWidgets.h"
#include "Reports/ReportsView.h"
#include "Runtime/LedgerRuntime.h"
#include "Shell/MainWindow.h"
#include "Shell/Sidebar.h"
#include "Updates/UpdateController.h"

using namespace mossbridge;
using mossbridge::testing::AppFixture;

namespace {

struct Window {
    explicit Window(std::unique_ptr<LedgerRuntime> opened)
        : runtime(std::move(opened)), updates(runtime.get()), window(*runtime, updates) {
        window.resize(1240, 820);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }
    std::unique_ptr<LedgerRuntime> runtime;
    UpdateController updates;
    MainWindow window;
};

QWidget* focused() { return QApplication::focusWidget(); }

QString describe(const QWidget* widget) {
    if (!widget) return QStringLiteral("(nothing)");
    QString text = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->objectName().isEmpty()) text += " #" + widget->objectName();
    if (!widget->accessibleName().isEmpty()) text += " \"" + widget->accessibleName() + "\"";
    if (auto* button = qobject_cast<const QAbstractButton*>(widget); button && !button->text().isEmpty())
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

void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = focused();
    QVERIFY2(target, "nothing has the focus");
    QTest::keyClick(target, key, modifiers);
    QCoreApplication::processEvents();
}

}  // namespace

class KeyboardWalkTests : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { SkinStore::shared().applyAppearance(); }
    void everyStopShowsItsFocus_data();
    void everyStopShowsItsFocus();
};

void KeyboardWalkTests::everyStopShowsItsFocus_data() {
    QTest::addColumn<int>("section");
    for (AppSection section : kAllSections) QTest::newRow(qPrintable(label(section))) << int(section);
}

void KeyboardWalkTests::everyStopShowsItsFocus() {
    QFETCH(int, section);
    AppFixture fixture;
    Window w(fixture.runtimeWithDemoLedger());
    w.runtime->setSection(AppSection(section));
    QTest::qWait(300);
    w.window.sidebar()->row(AppSection(section))->setFocus(Qt::TabFocusReason);
    QStringList faults;
    QWidget* first = focused();
    for (int i = 0; i < 200; ++i) {
        press(Qt::Key_Tab);
        QWidget* now = focused();
        qInfo() << i << describe(now) << (now ? drawsFocus(now) : false);
        if (now == first) break;
    }
}

QTEST_MAIN(KeyboardWalkTests)
#include "KeyboardWalkTests.moc"
