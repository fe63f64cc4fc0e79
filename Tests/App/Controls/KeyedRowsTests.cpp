// Keyed rows keep their widgets, and so what the user holds in them, through every sync.

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include "Controls/KeyedRows.h"

using namespace mossbridge;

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

}  // namespace

class KeyedRowsTests : public QObject {
    Q_OBJECT

private slots:
    void keptRowsKeepTheirStateAndAreUpdated();
    void rowsFollowTheOrderAndGoneRowsLeave();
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

QTEST_MAIN(KeyedRowsTests)
#include "KeyedRowsTests.moc"
