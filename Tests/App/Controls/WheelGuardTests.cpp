// Pickers take the wheel only with focus; over an unfocused picker the page scrolls on.

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>

#include "Controls/WheelGuard.h"

using namespace mossbridge;

namespace {

// Notches of the wheel turned down over the widget's centre, marked as coming from the window system as a mouse's
// would.
void turnWheel(QWidget* widget, int notches = 1) {
    const QPointF local(widget->width() / 2.0, widget->height() / 2.0);
    // One notch is an angle delta of 120 and a negative delta turns down, so 2 notches send -240.
    QWheelEvent event(local, widget->mapToGlobal(local), QPoint(), QPoint(0, -120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&event);
    QApplication::sendEvent(widget, &event);
}

// A tall page in a scroll area with one picker of each kind near its top.
struct Page {
    // Owns the content widget and, through it, the pickers, so the pointers below hold only while
    // the Page lives.
    QScrollArea area;
    QComboBox* combo = nullptr;
    QSpinBox* spin = nullptr;
    QDateEdit* date = nullptr;
    QSlider* slider = nullptr;
    QLineEdit* field = nullptr;

    Page() {
        auto* content = new QWidget;
        auto* layout = new QVBoxLayout(content);
        combo = new QComboBox;
        combo->addItems({"Checking", "Savings", "Credit card"});
        spin = new QSpinBox;
        spin->setRange(0, 100);
        spin->setValue(50);
        date = new QDateEdit(QDate(2026, 3, 15));
        slider = new QSlider(Qt::Horizontal);
        slider->setRange(0, 100);
        slider->setValue(50);
        field = new QLineEdit;
        for (QWidget* widget : std::initializer_list<QWidget*>{combo, spin, date, slider, field}) layout->addWidget(widget);
        // Makes the content far taller than the 300-high area; without it the bar would have no
        // range to scroll through.
        layout->addSpacing(3000);
        area.setWidget(content);
        area.setWidgetResizable(true);
        area.resize(400, 300);
        area.show();
        // Puts the focus on the text field, so that each picker starts unfocused.
        field->setFocus();
        QApplication::processEvents();
    }
};

}  // namespace

class WheelGuardTests : public QObject {
    Q_OBJECT

private slots:
    void unfocusedPickersKeepTheirValueAndThePageScrolls();
    void focusedPickerTakesTheWheel();
    void pickersNeverTakeFocusFromTheWheel();
};

// Each value has room to move: the combo box has entries after index 0, and 50 lies midway in 0 to
// 100. An unchanged value therefore means the wheel was not taken, not that a limit was met.
void WheelGuardTests::unfocusedPickersKeepTheirValueAndThePageScrolls() {
    Page page;
    QScrollBar* bar = page.area.verticalScrollBar();
    int scrolled = bar->value();
    turnWheel(page.combo);
    QCOMPARE(page.combo->currentIndex(), 0);
    QVERIFY2(bar->value() > scrolled, "the page scrolls on under a combo box");
    // Read again, since the first turn moved the bar and the next check must measure the spin
    // box's turn alone.
    scrolled = bar->value();
    turnWheel(page.spin);
    QCOMPARE(page.spin->value(), 50);
    QVERIFY(bar->value() > scrolled);
    turnWheel(page.date);
    QCOMPARE(page.date->date(), QDate(2026, 3, 15));
    turnWheel(page.slider);
    QCOMPARE(page.slider->value(), 50);
    QTRY_VERIFY(page.field->hasFocus());
}

void WheelGuardTests::focusedPickerTakesTheWheel() {
    Page page;
    page.area.activateWindow();
    page.spin->setFocus();
    QApplication::processEvents();
    QTRY_VERIFY(page.spin->hasFocus());
    turnWheel(page.spin);
    QVERIFY(page.spin->value() != 50);
    page.combo->setFocus();
    QApplication::processEvents();
    // One notch down goes to the next entry, from index 0 to 1.
    turnWheel(page.combo);
    QCOMPARE(page.combo->currentIndex(), 1);
}

void WheelGuardTests::pickersNeverTakeFocusFromTheWheel() {
    Page page;
    for (QWidget* picker : std::initializer_list<QWidget*>{page.combo, page.spin, page.date, page.slider}) {
        QVERIFY2(WheelGuard::isPicker(picker), qPrintable(picker->metaObject()->className()));
        // WheelFocus is StrongFocus plus the wheel bit, so the mask keeps the Tab, click and wheel
        // bits together. A picker that still took focus from the wheel would give WheelFocus here
        // and fail.
        QCOMPARE(picker->focusPolicy() & Qt::WheelFocus, Qt::StrongFocus);
    }
    // A scroll bar shares its base class with QSlider, so a test for that base alone would wrongly
    // count it as a picker.
    QVERIFY(!WheelGuard::isPicker(page.area.verticalScrollBar()));
    QVERIFY(!WheelGuard::isPicker(page.field));
}

QTEST_MAIN(WheelGuardTests)
#include "WheelGuardTests.moc"
