// The field in use keeps its place on screen: a column of lines in a scroll area under a bar, the field in the
// middle with a button beside it. Lines above or below come and go, the bar shows and hides, the window gets shorter;
// the field is drawn where it was, in the end and in every frame the window painted meanwhile, as far as the area's
// range (a model of the test's own says where), and back at its place once the change is undone; the room kept over
// the content goes only where its going moves nothing in view.

#include <algorithm>
#include <functional>
#include <memory>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "DrawnPlace.h"
#include "LayoutAtRest.h"
#include "Shell/FieldPlace.h"
#include "Shell/FocusHold.h"

using namespace mossbridge;
using mossbridge::testing::DrawnPlaces;
using mossbridge::testing::layOut;

namespace {

constexpr int kLineHeight = 30;
constexpr int kLinesAbove = 12;
constexpr int kLinesBelow = 14;
constexpr int kBarHeight = 60;

// The window: a bar (hidden at first) over a scroll area whose column holds lines, the field's row, more lines.
struct Column {
    // Not `kept`: the area keeps nothing of itself (the application's keeper leaves it alone).
    explicit Column(bool kept) {
        if (!kept) window.setProperty(FieldPlace::kKeepsItself, true);
        window.resize(500, 600);
        auto* outer = new QVBoxLayout(&window);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->setSpacing(0);
        bar = new QLabel("A message", &window);
        bar->setFixedHeight(kBarHeight);
        bar->hide();
        outer->addWidget(bar);
        area = new QScrollArea(&window);
        area->setWidgetResizable(true);
        area->setFrameShape(QFrame::NoFrame);
        outer->addWidget(area);
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto addLine = [&](QList<QLabel*>& lines) {
            auto* line = new QLabel(QString("Line %1").arg(lines.size()), content);
            line->setFixedHeight(kLineHeight);
            column->addWidget(line);
            lines << line;
        };
        for (int i = 0; i < kLinesAbove; ++i) addLine(above);
        row = new QWidget(content);
        row->setFixedHeight(kLineHeight);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        field = new QLineEdit(row);
        button = new QPushButton("Add", row);
        rowLayout->addWidget(field);
        rowLayout->addWidget(button);
        column->addWidget(row);
        for (int i = 0; i < kLinesBelow; ++i) addLine(below);
        column->addStretch(1);
        area->setWidget(content);
        if (kept) FieldPlace::keep(area);
        window.show();
        window.activateWindow();
    }

    QScrollBar* scroll() const { return area->verticalScrollBar(); }
    int y(const QWidget* widget) const { return widget->mapTo(&window, QPoint(0, 0)).y(); }

    QWidget window;
    QLabel* bar;
    QScrollArea* area;
    QList<QLabel*> above;
    QList<QLabel*> below;
    QWidget* row;
    QLineEdit* field;
    QPushButton* button;
};

// Where the model puts `widget` after a change: at `place`, whatever the area's range (room comes over or under the
// content for it), unless the view's edge came past that place: then at that edge.
int modelTop(const Column& c, const QWidget* widget, int place) {
    const QWidget* viewport = c.area->viewport();
    const int viewTop = c.y(viewport);
    return std::clamp(place, viewTop, viewTop + viewport->height() - widget->height());
}

bool inView(const Column& c, const QWidget* widget) {
    const int top = c.y(widget);
    const int viewTop = c.y(c.area->viewport());
    return top >= viewTop && top + widget->height() <= viewTop + c.area->viewport()->height();
}

struct Change {
    std::function<void(Column&)> make;
    std::function<void(Column&)> undo;
};

Change changeNamed(const QString& name) {
    if (name == "line above leaves")
        return {[](Column& c) { c.above[5]->hide(); }, [](Column& c) { c.above[5]->show(); }};
    if (name == "three lines above leave")
        return {[](Column& c) {
                    for (int i : {2, 6, 10}) c.above[i]->hide();
                },
                [](Column& c) {
                    for (int i : {2, 6, 10}) c.above[i]->show();
                }};
    if (name == "line above grows")
        return {[](Column& c) { c.above[3]->setFixedHeight(3 * kLineHeight); },
                [](Column& c) { c.above[3]->setFixedHeight(kLineHeight); }};
    if (name == "line below leaves")
        return {[](Column& c) { c.below[2]->hide(); }, [](Column& c) { c.below[2]->show(); }};
    if (name == "bar shows") return {[](Column& c) { c.bar->show(); }, [](Column& c) { c.bar->hide(); }};
    if (name == "window shorter")
        return {[](Column& c) { c.window.resize(500, 450); }, [](Column& c) { c.window.resize(500, 600); }};
    return {};
}

}  // namespace

class FieldPlaceTests : public QObject {
    Q_OBJECT

private slots:
    void fieldKeepsItsPlace_data();
    void fieldKeepsItsPlace();
    void userScrollingIsKept();
    void pressedButtonKeepsItsPlaceWhileTheFocusWaitsBesideIt();
    void holdLastsForOneChange();
    void areaScrollsNoFurtherThanItsContent();
    void roomOverTheContentGoesOnlyWhereItMovesNothing_data();
    void roomOverTheContentGoesOnlyWhereItMovesNothing();
    void keepingTwiceKeepsOnce();
    void everyAreaIsKeptOnceShown();
    void aSheetWithAnAreaInsideItsFieldsKeepsTheFieldInUse();
};

void FieldPlaceTests::fieldKeepsItsPlace_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("scrolled");  // the area's value before the change; -1: its end
    for (const char* change : {"line above leaves", "three lines above leave", "line above grows", "line below leaves",
                               "bar shows", "window shorter"}) {
        // At the top (the area can't scroll back: the room that left stays over the content), a little down, and at
        // the end.
        for (int scrolled : {0, 40, 200, -1}) {
            QTest::addRow("%s, scrolled %d", change, scrolled) << QString(change) << scrolled;
        }
    }
}

void FieldPlaceTests::fieldKeepsItsPlace() {
    QFETCH(QString, change);
    QFETCH(int, scrolled);
    Column c(true);
    QVERIFY(QTest::qWaitForWindowActive(&c.window));
    layOut();
    c.scroll()->setValue(scrolled < 0 ? c.scroll()->maximum() : scrolled);
    layOut();
    QVERIFY(inView(c, c.field));
    c.field->setFocus();
    QTRY_VERIFY(c.field->hasFocus());
    const int place = c.y(c.field);
    const Change step = changeNamed(change);

    auto frames = std::make_unique<DrawnPlaces>(c.field);
    step.make(c);
    layOut();
    const int expected = modelTop(c, c.field, place);
    QCOMPARE(c.y(c.field), expected);
    // Every frame drew the field at its place (what was drawn before the change was laid out) or where it is now.
    const int left = c.field->mapTo(&c.window, QPoint()).x();
    for (const QPoint& frame : frames->frames()) {
        QVERIFY2(frame == QPoint(left, expected) || frame == QPoint(left, place), qPrintable(frames->describe()));
    }
    // Undone, the change gives the room back: the field is at its place again.
    frames = std::make_unique<DrawnPlaces>(c.field);
    step.undo(c);
    layOut();
    QCOMPARE(c.y(c.field), place);
    for (const QPoint& frame : frames->frames()) {
        QVERIFY2(frame == QPoint(left, expected) || frame == QPoint(left, place), qPrintable(frames->describe()));
    }
    QVERIFY(c.field->hasFocus());
}

// The wheel moves the field; the place kept from then on is where the wheel left it.
void FieldPlaceTests::userScrollingIsKept() {
    Column c(true);
    QVERIFY(QTest::qWaitForWindowActive(&c.window));
    layOut();
    c.scroll()->setValue(100);
    c.field->setFocus();
    QTRY_VERIFY(c.field->hasFocus());
    const int before = c.y(c.field);
    const QPoint at = c.area->viewport()->rect().center();
    QWheelEvent wheel(at, c.area->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(c.area->viewport(), &wheel);
    layOut();
    const int scrolledTo = c.y(c.field);
    QVERIFY(scrolledTo < before);
    c.above[4]->hide();
    layOut();
    QCOMPARE(c.y(c.field), scrolledTo);
    // A scroll made to show a widget is kept the same way.
    c.area->ensureWidgetVisible(c.below.last());
    layOut();
    const int shown = c.y(c.field);
    c.above[4]->show();
    layOut();
    QCOMPARE(c.y(c.field), shown);
}

// "Add" pressed is unavailable while its write waits: the focus waits on the row beside it, and the button stays
// under the pointer while the line its write adds shows above.
void FieldPlaceTests::pressedButtonKeepsItsPlaceWhileTheFocusWaitsBesideIt() {
    Column c(true);
    QVERIFY(QTest::qWaitForWindowActive(&c.window));
    layOut();
    c.scroll()->setValue(c.scroll()->maximum());
    c.above[7]->hide();
    layOut();
    c.button->setFocus();
    QTRY_VERIFY(c.button->hasFocus());
    const int place = c.y(c.button);
    FocusHold::setEnabled(c.button, false);
    QVERIFY(!c.button->hasFocus());
    c.above[7]->show();
    layOut();
    QCOMPARE(c.y(c.button), place);
    FocusHold::setEnabled(c.button, true);
    QTRY_VERIFY(c.button->hasFocus());
    QCOMPARE(c.y(c.button), place);
}

// A hold keeps the field through the layout of one change (a bar that shows) in an area that keeps nothing
// otherwise, and ends once the window painted it.
void FieldPlaceTests::holdLastsForOneChange() {
    Column c(false);
    QVERIFY(QTest::qWaitForWindowActive(&c.window));
    layOut();
    c.scroll()->setValue(c.scroll()->maximum() - 100);
    layOut();
    c.field->setFocus();
    QTRY_VERIFY(c.field->hasFocus());
    const int place = c.y(c.field);
    DrawnPlaces frames(c.field);
    FieldPlace::holdFocus(&c.window);
    c.bar->show();
    QVERIFY(mossbridge::testing::layoutAtRest(c.window));
    QCOMPARE(c.y(c.field), place);
    QVERIFY(!frames.frames().isEmpty());
    QVERIFY2(frames.allAt(mossbridge::testing::drawnAt(c.field)), qPrintable(frames.describe()));
    // The hold is over: the next change moves the field as the layout puts it.
    c.above[3]->hide();
    layOut();
    QCOMPARE(c.y(c.field), place - kLineHeight);
}

// However the field was kept, the area at its end shows the last line at the foot of its view.
void FieldPlaceTests::areaScrollsNoFurtherThanItsContent() {
    Column c(true);
    QVERIFY(QTest::qWaitForWindowActive(&c.window));
    layOut();
    c.scroll()->setValue(c.scroll()->maximum());
    c.field->setFocus();
    QTRY_VERIFY(c.field->hasFocus());
    for (const char* name : {"three lines above leave", "line below leaves", "bar shows", "window shorter"}) {
        changeNamed(name).make(c);
        layOut();
    }
    c.scroll()->setValue(c.scroll()->maximum());
    layOut();
    const QLabel* last = c.below.last();
    QCOMPARE(last->mapTo(c.area->viewport(), QPoint(0, last->height())).y(), c.area->viewport()->height());
}

void FieldPlaceTests::roomOverTheContentGoesOnlyWhereItMovesNothing_data() {
    QTest::addColumn<int>("scrolled");  // where the page is scrolled once the lines left
    // The room shows at the top of the view.
    QTest::newRow("at the top") << 0;
    // Part of the room lies above the view.
    QTest::newRow("scrolled into the room") << 2 * kLineHeight;
    // Scrolled down past the room: it lies wholly above the view.
    QTest::newRow("scrolled past the room") << 5 * kLineHeight;
}

// Three lines above leave with the page at its top: the field stays, over their room. Another field of the page
// taking the focus keeps the room, and so does the focus leaving the page: nothing in view moves at a change of focus.
// The room goes only where its going moves nothing: the part of it scrolled above the view (the page scrolling back
// by as much), and all of it once the page is hidden.
void FieldPlaceTests::roomOverTheContentGoesOnlyWhereItMovesNothing() {
    QFETCH(int, scrolled);
    Column c(true);
    auto* outside = new QPushButton("Outside", &c.window);
    c.window.layout()->addWidget(outside);
    QVERIFY(QTest::qWaitForWindowActive(&c.window));
    layOut();
    c.field->setFocus();
    QTRY_VERIFY(c.field->hasFocus());
    const int place = c.y(c.field);
    changeNamed("three lines above leave").make(c);
    layOut();
    QCOMPARE(c.y(c.field), place);
    QCOMPARE(c.y(c.above[0]), c.y(c.area->viewport()) + 3 * kLineHeight);
    c.button->setFocus();
    QTRY_VERIFY(c.button->hasFocus());
    layOut();
    QCOMPARE(c.y(c.field), place);

    // The focus leaves the page: nothing moves.
    const int below = c.y(c.below[0]);
    outside->setFocus();
    QTRY_VERIFY(outside->hasFocus());
    layOut();
    QCOMPARE(c.y(c.below[0]), below);
    QCOMPARE(c.y(c.field), place);

    // Scrolled: what the view shows is what the scroll shows, in every frame, the room above the view gone.
    {
        DrawnPlaces frames(c.below[0]);
        c.scroll()->setValue(scrolled);
        layOut();
        QCOMPARE(c.y(c.below[0]), below - scrolled);
        QVERIFY2(frames.allAt(QPoint(c.below[0]->mapTo(&c.window, QPoint()).x(), below - scrolled)),
                 qPrintable(frames.describe()));
        const int room = std::max(0, 3 * kLineHeight - scrolled);
        QCOMPARE(c.area->widget()->contentsMargins().top(), room);
    }

    // Hidden and shown again, the page keeps no room: it starts at its own top.
    c.area->hide();
    layOut();
    c.area->show();
    layOut();
    QCOMPARE(c.area->widget()->contentsMargins().top(), 0);
    c.scroll()->setValue(0);
    layOut();
    QCOMPARE(c.y(c.above[0]), c.y(c.area->viewport()));
}

// `keep` asked twice for the same area, or for a widget inside an area kept itself, keeps as once.
void FieldPlaceTests::keepingTwiceKeepsOnce() {
    Column c(true);
    FieldPlace::keep(c.area);
    FieldPlace::keep(c.row);
    QVERIFY(QTest::qWaitForWindowActive(&c.window));
    layOut();
    c.field->setFocus();
    QTRY_VERIFY(c.field->hasFocus());
    const int place = c.y(c.field);
    for (const char* name : {"three lines above leave", "line above grows"}) {
        DrawnPlaces frames(c.field);
        changeNamed(name).make(c);
        layOut();
        QCOMPARE(c.y(c.field), place);
        changeNamed(name).undo(c);
        layOut();
        QCOMPARE(c.y(c.field), place);
        QVERIFY2(frames.allAt(QPoint(c.field->mapTo(&c.window, QPoint()).x(), place)), qPrintable(frames.describe()));
    }
    // What came back took the room again: none is left over the content.
    QCOMPARE(c.area->widget()->contentsMargins().top(), 0);
}

// Every scroll area that scrolls up and down keeps its field once the application's keeper is installed, without a
// call of its own.
void FieldPlaceTests::everyAreaIsKeptOnceShown() {
    FieldPlace::keepEverywhere();
    Column c(false);
    // The window does not keep its fields itself: the application's keeper takes its area as it shows.
    c.window.setProperty(FieldPlace::kKeepsItself, false);
    c.area->hide();
    c.area->show();
    QVERIFY(QTest::qWaitForWindowActive(&c.window));
    layOut();
    c.scroll()->setValue(40);
    c.field->setFocus();
    QTRY_VERIFY(c.field->hasFocus());
    const int place = c.y(c.field);
    changeNamed("three lines above leave").make(c);
    layOut();
    QCOMPARE(c.y(c.field), place);
    changeNamed("three lines above leave").undo(c);
    layOut();
    QCOMPARE(c.y(c.field), place);
}

// A sheet of its own (a dialog, not the main window) whose fields' area holds another that fills it, with a failure
// line under the fields and a message line under the field: kept by the application's keeper, made by nothing but
// showing. The field typed in at the bottom of its view is pushed up to the view's edge as the failure line takes
// the room under the fields, stays there as a key typed makes the line go, keeps its place as a line above leaves
// (the inner area, around which nothing scrolls, keeps the room), has its message brought into view with it; the
// focus leaving moves nothing; the sheet closed and opened again keeps no room.
void FieldPlaceTests::aSheetWithAnAreaInsideItsFieldsKeepsTheFieldInUse() {
    FieldPlace::keepEverywhere();
    QDialog sheet;
    sheet.resize(420, 360);
    auto* column = new QVBoxLayout(&sheet);
    auto* outer = new QScrollArea(&sheet);
    outer->setWidgetResizable(true);
    outer->setFrameShape(QFrame::NoFrame);
    auto* fields = new QWidget;
    auto* fieldsColumn = new QVBoxLayout(fields);
    fieldsColumn->setContentsMargins(0, 0, 0, 0);
    fieldsColumn->addWidget(new QLabel("The sheet's caption", fields));
    auto* inner = new QScrollArea(fields);
    inner->setWidgetResizable(true);
    inner->setFrameShape(QFrame::NoFrame);
    auto* form = new QWidget;
    auto* formColumn = new QVBoxLayout(form);
    formColumn->setContentsMargins(0, 0, 0, 0);
    formColumn->setSpacing(0);
    QList<QLabel*> above;
    for (int i = 0; i < 12; ++i) {
        above << new QLabel(QString("Line %1").arg(i), form);
        above.last()->setFixedHeight(kLineHeight);
        formColumn->addWidget(above.last());
    }
    auto* field = new QLineEdit(form);
    field->setFixedHeight(kLineHeight);
    formColumn->addWidget(field);
    auto* message = new QLabel("What the field holds can't be read", form);
    message->setFixedHeight(kLineHeight);
    message->hide();
    formColumn->addWidget(message);
    formColumn->addStretch(1);
    inner->setWidget(form);
    fieldsColumn->addWidget(inner, 1);
    outer->setWidget(fields);
    column->addWidget(outer, 1);
    auto* failure = new QLabel("Could not save this entry", &sheet);
    failure->setFixedHeight(2 * kLineHeight);
    failure->hide();
    column->addWidget(failure);
    auto* cancel = new QPushButton("Cancel", &sheet);
    column->addWidget(cancel);
    FieldPlace::showWith(field, message);
    sheet.show();
    QVERIFY(QTest::qWaitForWindowActive(&sheet));
    layOut();
    const auto y = [&](const QWidget* widget) { return widget->mapTo(&sheet, QPoint(0, 0)).y(); };
    const auto viewBottom = [&] { return y(inner->viewport()) + inner->viewport()->height(); };
    // The field at the bottom of the inner view.
    field->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(field->hasFocus());
    inner->verticalScrollBar()->setValue(y(field) + field->height() - viewBottom());
    layOut();
    QCOMPARE(y(field) + field->height(), viewBottom());
    QCOMPARE(outer->verticalScrollBar()->maximum(), 0);

    failure->show();
    layOut();
    const int pushed = y(field);
    QCOMPARE(pushed + field->height(), viewBottom());
    QTest::keyClick(field, Qt::Key_A);
    failure->hide();
    layOut();
    QCOMPARE(y(field), pushed);
    {
        DrawnPlaces frames(field);
        above[4]->hide();
        layOut();
        QCOMPARE(y(field), pushed);
        above[4]->show();
        layOut();
        QCOMPARE(y(field), pushed);
        QVERIFY2(frames.allAt(QPoint(field->mapTo(&sheet, QPoint()).x(), pushed)), qPrintable(frames.describe()));
    }
    // With the field at the bottom of the view again, its message comes into view with it: the least scroll that
    // shows it.
    inner->verticalScrollBar()->setValue(inner->verticalScrollBar()->value() + y(field) + field->height() - viewBottom());
    layOut();
    const int atBottom = y(field);
    QCOMPARE(atBottom + field->height(), viewBottom());
    message->show();
    layOut();
    QCOMPARE(y(message) + message->height(), viewBottom());
    QCOMPARE(y(field), atBottom - kLineHeight);
    message->hide();
    layOut();

    // A line above leaves, the field keeps its place; then the focus leaves: nothing moves.
    inner->verticalScrollBar()->setValue(0);
    layOut();
    const int place = y(field);
    above[2]->hide();
    layOut();
    QCOMPARE(y(field), place);
    const int captionAt = y(above[5]);
    cancel->setFocus(Qt::BacktabFocusReason);
    layOut();
    QCOMPARE(y(field), place);
    QCOMPARE(y(above[5]), captionAt);

    // Closed and opened again: no room stays, over the content or under it.
    sheet.hide();
    layOut();
    above[2]->show();
    sheet.show();
    QVERIFY(QTest::qWaitForWindowActive(&sheet));
    layOut();
    QCOMPARE(form->contentsMargins().top(), 0);
    QCOMPARE(form->minimumHeight(), 0);
    QCOMPARE(fields->contentsMargins().top(), 0);
    QCOMPARE(fields->minimumHeight(), 0);
}

QTEST_MAIN(FieldPlaceTests)
#include "FieldPlaceTests.moc"
