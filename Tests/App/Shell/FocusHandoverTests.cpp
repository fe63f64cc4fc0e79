// A part that holds the focus and is made again or removed: in a window whose page scrolls, with a button at the
// page's foot next in the Tab chain, the focus goes to the part's counterpart drawn where the old one was, or waits
// on the page or the control named, and the page never scrolls to the foot.

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include "Appearance/SkinStore.h"
#include "DrawnPlace.h"
#include "Shell/FocusHandover.h"

using namespace mossbridge;
using mossbridge::testing::drawnAt;
using mossbridge::testing::layOut;

namespace {

// A part of the page: `above` pixels of room, then a field and a button in a row of their own, each named.
QWidget* makePart(int above, QWidget* parent) {
    auto* part = new QWidget(parent);
    part->setObjectName(QStringLiteral("part"));
    auto* column = new QVBoxLayout(part);
    column->setContentsMargins(0, 0, 0, 0);
    if (above > 0) column->addSpacing(above);
    auto* row = new QWidget(part);
    row->setObjectName(QStringLiteral("row"));
    auto* rowLayout = new QHBoxLayout(row);
    auto* field = new QLineEdit(row);
    field->setObjectName(QStringLiteral("field"));
    rowLayout->addWidget(field);
    auto* button = new QPushButton(QStringLiteral("Apply"), row);
    rowLayout->addWidget(button);
    column->addWidget(row);
    return part;
}

// The window: a tab-bar-like button at the top, room, the part, a long stretch of room, and a button at the foot.
struct Page {
    Page() {
        window.resize(600, 500);
        auto* outer = new QVBoxLayout(&window);
        outer->setContentsMargins(0, 0, 0, 0);
        area = new QScrollArea(&window);
        area->setWidgetResizable(true);
        area->setFrameShape(QFrame::NoFrame);
        outer->addWidget(area);
        content = new QWidget;
        column = new QVBoxLayout(content);
        chooser = new QPushButton(QStringLiteral("Chooser"), content);
        column->addWidget(chooser);
        column->addSpacing(400);
        part = makePart(0, content);
        column->addWidget(part);
        column->addSpacing(1500);
        foot = new QPushButton(QStringLiteral("Foot"), content);
        column->addWidget(foot);
        area->setWidget(content);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        layOut();
        area->verticalScrollBar()->setValue(300);
        layOut();
    }
    QWidget window;
    QScrollArea* area = nullptr;
    QWidget* content = nullptr;
    QVBoxLayout* column = nullptr;
    QPushButton* chooser = nullptr;
    QWidget* part = nullptr;
    QPushButton* foot = nullptr;
};

}  // namespace

class FocusHandoverTests : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { SkinStore::shared().applyAppearance(); }
    void aPartThatGoesHandsTheFocusOn_data();
    void aPartThatGoesHandsTheFocusOn();
    void aFocusTheUserMovedStaysWhereTheyPutIt();
    void aPartGoingAtThePageEndLeavesThePageWhereItIs_data();
    void aPartGoingAtThePageEndLeavesThePageWhereItIs();
    void aRecordsControlGoesToTheSameRecords_data();
    void aRecordsControlGoesToTheSameRecords();
};

void FocusHandoverTests::aPartThatGoesHandsTheFocusOn_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("grows");  // room above the field in the new part
    QTest::addColumn<QString>("lands");
    QTest::newRow("removed, to the page") << "remove" << 0 << "page";
    QTest::newRow("removed, to the control chosen") << "removeToChooser" << 0 << "chooser";
    QTest::newRow("made again, same height") << "replace" << 0 << "counterpart";
    QTest::newRow("made again, taller above the field") << "replace" << 90 << "counterpart";
    QTest::newRow("made again after the old went") << "handover" << 40 << "counterpart";
    QTest::newRow("made again without the field") << "replaceWithout" << 0 << "row";
}

void FocusHandoverTests::aPartThatGoesHandsTheFocusOn() {
    QFETCH(QString, how);
    QFETCH(int, grows);
    QFETCH(QString, lands);
    Page page;
    auto* field = page.part->findChild<QLineEdit*>(QStringLiteral("field"));
    field->setFocus(Qt::MouseFocusReason);
    layOut();
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(field));
    const int placed = drawnAt(field).y();
    const int rowPlaced = drawnAt(field->parentWidget()).y();
    const int scrolled = page.area->verticalScrollBar()->value();

    QWidget* made = nullptr;
    const auto makeNew = [&](int index) {
        made = makePart(grows, page.content);
        if (how == "replaceWithout") delete made->findChild<QLineEdit*>(QStringLiteral("field"));
        page.column->insertWidget(index, made);
        made->show();
    };
    const int index = page.column->indexOf(page.part);
    if (how == "remove") FocusHandover::remove(page.part);
    if (how == "removeToChooser") FocusHandover::remove(page.part, page.chooser);
    if (how == "replace" || how == "replaceWithout") {
        makeNew(index);
        FocusHandover::replace(page.part, made);
    }
    if (how == "handover") {
        FocusHandover::Handover handover(page.part);
        QVERIFY(handover.waits());
        page.part->hide();
        page.part->deleteLater();
        layOut();
        makeNew(index);
        QVERIFY(handover.to(made));
    }
    layOut();
    QWidget* focus = QApplication::focusWidget();
    QVERIFY(focus != page.foot);
    if (lands == "page") {
        QCOMPARE(focus, page.content);
        QCOMPARE(page.area->verticalScrollBar()->value(), scrolled);
    }
    if (lands == "chooser") {
        QCOMPARE(focus, static_cast<QWidget*>(page.chooser));
        QCOMPARE(page.area->verticalScrollBar()->value(), scrolled);
    }
    if (lands == "row") {
        // No field in the new part: the focus waits on the row that stands where the field's row stood, in its place.
        QVERIFY(made);
        QCOMPARE(focus, made->findChild<QWidget*>(QStringLiteral("row")));
        QCOMPARE(drawnAt(focus).y(), rowPlaced);
        QCOMPARE(page.area->verticalScrollBar()->value(), scrolled);
    }
    if (lands == "counterpart") {
        QVERIFY(made);
        QCOMPARE(focus, static_cast<QWidget*>(made->findChild<QLineEdit*>(QStringLiteral("field"))));
        // Drawn where the old field was: the page scrolls by what grew above it, no more.
        QCOMPARE(drawnAt(focus).y(), placed);
        QCOMPARE(page.area->verticalScrollBar()->value(), scrolled + grows);
    }
}

// A focus moved elsewhere before the new part comes is left there; a part without the focus hands nothing.
void FocusHandoverTests::aFocusTheUserMovedStaysWhereTheyPutIt() {
    Page page;
    auto* field = page.part->findChild<QLineEdit*>(QStringLiteral("field"));
    field->setFocus(Qt::MouseFocusReason);
    layOut();
    FocusHandover::Handover handover(page.part, page.chooser);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(page.chooser));
    page.foot->setFocus(Qt::MouseFocusReason);
    QVERIFY(!handover.waits());
    QWidget* made = makePart(0, page.content);
    page.column->insertWidget(page.column->indexOf(page.part), made);
    QVERIFY(!handover.to(made));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(page.foot));

    // The focus on the foot: the part goes without touching it.
    FocusHandover::remove(page.part);
    layOut();
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(page.foot));
}

void FocusHandoverTests::aPartGoingAtThePageEndLeavesThePageWhereItIs_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("removed") << "remove";
    QTest::newRow("released, then hidden and deleted") << "release";
}

// The page scrolled to its end, the part holding the focus near its foot: as the part goes the content ends too soon
// to stay scrolled there, and blank room under it keeps the page where it is, in every frame. The room goes once the
// page is hidden, and the page ends at its content again.
void FocusHandoverTests::aPartGoingAtThePageEndLeavesThePageWhereItIs() {
    QFETCH(QString, how);
    Page page;
    // The part next to the foot: what lies below it is less than the view.
    page.column->removeWidget(page.part);
    page.column->insertWidget(page.column->indexOf(page.foot), page.part);
    layOut();
    QScrollBar* bar = page.area->verticalScrollBar();
    bar->setValue(bar->maximum());
    layOut();
    auto* field = page.part->findChild<QLineEdit*>(QStringLiteral("field"));
    field->setFocus(Qt::MouseFocusReason);
    layOut();
    const int end = bar->value();
    const int partHeight = page.part->height() + page.column->spacing();
    QVERIFY(end > partHeight);
    QList<int> frames;
    QObject::connect(bar, &QScrollBar::valueChanged, bar, [&frames](int value) { frames << value; });

    if (how == "remove") {
        FocusHandover::remove(page.part);
    } else {
        FocusHandover::release(page.part);
        page.part->hide();
        page.part->deleteLater();
    }
    layOut();
    QCOMPARE(QApplication::focusWidget(), page.content);
    QCOMPARE(frames, QList<int>());
    QCOMPARE(bar->value(), end);
    QVERIFY(page.foot->isVisible());
    // Typing on the page and the layout settling move nothing either.
    QTest::keyClick(page.content, Qt::Key_Shift);
    layOut();
    QCOMPARE(bar->value(), end);

    page.area->hide();
    layOut();
    page.area->show();
    layOut();
    QCOMPARE(page.content->height(), page.content->minimumSizeHint().height());
    QCOMPARE(bar->maximum(), end - partHeight);
}

void FocusHandoverTests::aRecordsControlGoesToTheSameRecords_data() {
    QTest::addColumn<QStringList>("made");  // the records of the list made anew, in order
    QTest::addColumn<bool>("replaced");     // the list replaced by another (else made anew in the same part)
    // The focus is on "b"'s button; every row reads alike.
    QTest::newRow("a record added above") << QStringList{"n", "a", "b", "c"} << false;
    QTest::newRow("a record removed above") << QStringList{"b", "c"} << false;
    QTest::newRow("a record removed below") << QStringList{"a", "b"} << false;
    QTest::newRow("the records reordered") << QStringList{"c", "b", "a"} << false;
    QTest::newRow("the record removed") << QStringList{"a", "c"} << false;
    QTest::newRow("the list replaced, a record added above") << QStringList{"n", "a", "b", "c"} << true;
    QTest::newRow("the list replaced, the record removed") << QStringList{"a", "c"} << true;
}

// A list of rows that read alike (the same label, the same accessible name), made anew with other records around
// the one whose button has the focus: the focus goes to the same record's button, drawn where it was, or stays on
// the page when the record went, never on another record's button.
void FocusHandoverTests::aRecordsControlGoesToTheSameRecords() {
    QFETCH(QStringList, made);
    QFETCH(bool, replaced);
    Page page;
    const auto fill = [](QWidget* list, const QStringList& records) {
        auto* column = list->layout() ? static_cast<QVBoxLayout*>(list->layout()) : new QVBoxLayout(list);
        for (const QString& record : records) {
            auto* row = new QWidget(list);
            row->setAccessibleName(QStringLiteral("Backup of today"));
            auto* rowLayout = new QHBoxLayout(row);
            auto* button = new QPushButton(QStringLiteral("Restore…"), row);
            button->setObjectName(QStringLiteral("restore"));
            rowLayout->addWidget(button);
            FocusHandover::setRecord(button, record, QStringLiteral("restore"));
            column->addWidget(row);
            row->show();
        }
    };
    auto* list = new QWidget(page.part);
    page.part->layout()->addWidget(list);
    fill(list, {"a", "b", "c"});
    layOut();
    auto* chosen = qobject_cast<QPushButton*>(FocusHandover::findRecord(list, "b", "restore"));
    QVERIFY(chosen);
    chosen->setFocus(Qt::TabFocusReason);
    layOut();
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(chosen));
    const int placed = drawnAt(chosen).y();

    QWidget* holder = list;
    if (replaced) {
        auto* other = new QWidget(page.part);
        fill(other, made);
        static_cast<QVBoxLayout*>(page.part->layout())->insertWidget(page.part->layout()->indexOf(list), other);
        other->show();
        page.part->layout()->removeWidget(list);
        FocusHandover::replace(list, other);
        holder = other;
    } else {
        FocusHandover::Handover handover(list);
        while (QLayoutItem* item = list->layout()->takeAt(0)) {
            if (QWidget* row = item->widget()) {
                row->hide();
                row->deleteLater();
            }
            delete item;
        }
        fill(list, made);
        handover.to(list);
    }
    layOut();
    QWidget* focus = QApplication::focusWidget();
    QVERIFY(focus != page.foot);
    if (made.contains("b")) {
        QCOMPARE(focus, FocusHandover::findRecord(holder, "b", "restore"));
        QCOMPARE(drawnAt(focus).y(), placed);
    } else {
        QCOMPARE(focus, page.content);
    }
}

QTEST_MAIN(FocusHandoverTests)
#include "FocusHandoverTests.moc"
