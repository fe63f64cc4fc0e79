// Keyed rows keep their widgets, and so what the user holds in them, through every sync; a row that comes or goes
// moves nothing drawn above it, in any frame the window paints.

#include <memory>

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

#include "Controls/KeyedRows.h"
#include "DrawnPlace.h"
#include "StillPage.h"

using namespace mossbridge;
using namespace mossbridge::testing;

namespace {

struct Row : QWidget {
    explicit Row(const QString& id) : field(new QLineEdit(this)) { setObjectName(id); }
    QLineEdit* field;
    QString shown;
    int updates = 0;
};

struct Column {
    QWidget page;
    QVBoxLayout* layout = new QVBoxLayout(&page);
    KeyedRows<Row> rows{layout, 1};
    int made = 0;

    Column() {
        layout->addWidget(new QLabel("People"));
        layout->addStretch(1);
        page.show();
    }

    void sync(const QStringList& ids, const QString& text = "v1") {
        rows.sync(ids, [this](const QString& id) { ++made; return new Row(id); },
                  [text](const QString&, Row* row) { row->shown = text; ++row->updates; });
    }

    QStringList order() const {
        QStringList names;
        for (int i = 1; i < layout->count() - 1; ++i) names << layout->itemAt(i)->widget()->objectName();
        return names;
    }
};

// A line of a list as the screens draw theirs: a text and a button, its height free to grow.
struct Line : QWidget {
    explicit Line(const QString& id) {
        setObjectName(id);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 2, 0, 2);
        row->addWidget(new QLabel(id, this), 1);
        row->addWidget(new QPushButton(QStringLiteral("Edit"), this));
    }
};

// A shown page that scrolls, whose column ends in a stretch, holding a list of lines with nothing after them in its
// own layout: a widget of its own (`nested` false) or a layout inside a part's column, a divider under it.
struct ListPage {
    QWidget window;
    QScrollArea* area = new QScrollArea(&window);
    QVBoxLayout* lines = nullptr;
    std::unique_ptr<KeyedRows<Line>> rows;

    explicit ListPage(bool nested) {
        auto* outer = new QVBoxLayout(&window);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->addWidget(area);
        area->setWidgetResizable(true);
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->addWidget(new QLabel(QStringLiteral("Heading"), content));
        auto* part = new QWidget(content);
        auto* partColumn = new QVBoxLayout(part);
        partColumn->addWidget(new QLabel(QStringLiteral("Part"), part));
        if (nested) {
            lines = new QVBoxLayout;
            partColumn->addLayout(lines);
            auto* divider = new QFrame(part);
            divider->setFrameShape(QFrame::HLine);
            partColumn->addWidget(divider);
        } else {
            auto* list = new QWidget(part);
            lines = new QVBoxLayout(list);
            lines->setContentsMargins(0, 0, 0, 0);
            partColumn->addWidget(list);
        }
        column->addWidget(part);
        column->addStretch(1);
        area->setWidget(content);
        rows = std::make_unique<KeyedRows<Line>>(lines);
        window.resize(420, 700);
        window.show();
    }

    void sync(const QStringList& ids) {
        rows->sync(ids, [](const QString& id) { return new Line(id); }, nullptr);
    }
};

int yOf(const QWidget* widget) { return drawnAt(widget).y(); }

}  // namespace

class KeyedRowsTests : public QObject {
    Q_OBJECT

private slots:
    void keptRowsKeepTheirStateAndAreUpdated();
    void rowsFollowTheOrderAndGoneRowsLeave();
    void nothingAboveARowThatComesOrGoesMovesInAnyFrame_data();
    void nothingAboveARowThatComesOrGoesMovesInAnyFrame();
};

void KeyedRowsTests::keptRowsKeepTheirStateAndAreUpdated() {
    Column column;
    column.sync({"a", "b", "c"});
    QCOMPARE(column.made, 3);
    Row* b = column.rows.row("b");
    b->field->setText("half-typed");
    b->field->setFocus();
    column.sync({"a", "b", "c", "d"}, "v2");
    QCOMPARE(column.made, 4);
    QCOMPARE(column.rows.row("b"), b);
    QCOMPARE(b->field->text(), QString("half-typed"));
    QCOMPARE(b->shown, QString("v2"));
    QCOMPARE(b->updates, 2);
    QCOMPARE(column.rows.row("d")->updates, 1);
    QCOMPARE(column.order(), QStringList({"a", "b", "c", "d"}));
}

void KeyedRowsTests::rowsFollowTheOrderAndGoneRowsLeave() {
    Column column;
    column.sync({"a", "b", "c"});
    QPointer<Row> gone = column.rows.row("a");
    Row* c = column.rows.row("c");
    column.sync({"c", "b"});
    QCOMPARE(column.order(), QStringList({"c", "b"}));
    QCOMPARE(column.rows.row("c"), c);
    QVERIFY(!column.rows.row("a"));
    QVERIFY(gone && gone->isHidden());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!gone);
    QCOMPARE(column.layout->count(), 4);  // heading, two rows, stretch
    QVERIFY(qobject_cast<QLabel*>(column.layout->itemAt(0)->widget()));
    QVERIFY(column.layout->itemAt(3)->spacerItem());
}

void KeyedRowsTests::nothingAboveARowThatComesOrGoesMovesInAnyFrame_data() {
    QTest::addColumn<bool>("nested");
    QTest::addColumn<QStringList>("after");
    const QList<std::pair<const char*, QStringList>> changes = {
        {"a middle row goes", {"a", "b", "d", "e"}},
        {"the last row goes", {"a", "b", "c", "d"}},
        {"two rows go", {"a", "c", "e"}},
        {"a row comes in the middle", {"a", "b", "x", "c", "d", "e"}},
        {"a row comes at the end", {"a", "b", "c", "d", "e", "x"}},
    };
    for (const bool nested : {false, true}) {
        for (const auto& [name, after] : changes) {
            QTest::addRow("%s, %s", nested ? "lines in a part's column" : "a list of its own", name) << nested << after;
        }
    }
}

// In every frame the window paints while a row comes or goes, what is drawn above it (the page's heading, the part's,
// the rows before it) stays where it was: the list is never drawn at its old height with its new rows.
void KeyedRowsTests::nothingAboveARowThatComesOrGoesMovesInAnyFrame() {
    QFETCH(bool, nested);
    QFETCH(QStringList, after);
    ListPage page(nested);
    const QStringList before = {"a", "b", "c", "d", "e"};
    page.sync(before);
    QVERIFY(QTest::qWaitForWindowExposed(&page.window));
    QVERIFY(layoutAtRest(page.window));

    // Where the change starts: the first row whose place it takes, else the end of the last row.
    qsizetype first = 0;
    while (first < before.size() && first < after.size() && before[first] == after[first]) ++first;
    const QWidget* last = page.rows->row(before.back());
    const int top = first < before.size() ? yOf(page.rows->row(before[first])) : yOf(last) + last->height();
    QList<const QWidget*> changed;
    for (const QString& id : before) {
        if (!after.contains(id)) changed << page.rows->row(id);
    }
    StillPage still(&page.window, page.area, [&](const QWidget* widget) {
        for (const QWidget* row : changed) {
            if (row == widget || row->isAncestorOf(widget)) return false;
        }
        return yOf(widget) + widget->height() <= top;
    });
    QVERIFY(still.watchedCount() >= 4);

    page.sync(after);
    QVERIFY(still.checkOnceLaidOut());
    QVERIFY(still.frames() > 1);
    QVERIFY2(still.largestMove() <= 2, qPrintable(still.moves()));
    QCOMPARE(page.rows->ids(), after);
}

QTEST_MAIN(KeyedRowsTests)
#include "KeyedRowsTests.moc"
