// The row the user is on in a list stays where it is drawn while the window's error bar comes, grows by a line,
// shrinks and goes above the screen: the list scrolls by exactly what the bar took or gave back, so the row stays
// under the pointer and the keys stay on a row that has not moved. Judged by the current row's rectangle in the
// window in every frame the list paints, and once laid out.

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QStringListModel>
#include <QVBoxLayout>
#include <QScrollBar>
#include <QSet>
#include <QTableView>
#include <QTest>

#include "AppTestSupport.h"
#include "FaultyVFS.h"
#include "LayoutAtRest.h"
#include "Runtime/AppSection.h"
#include "Runtime/LedgerRuntime.h"
#include "Shell/FieldPlace.h"
#include "Shell/MainWindow.h"
#include "Shell/MessageBar.h"
#include "ShownWindow.h"
#include "Transactions/TransactionTableModel.h"
#include "Transactions/TransactionsView.h"

using namespace mossbridge;
using mossbridge::testing::AppFixture;
using Window = mossbridge::testing::ShownWindow;

namespace {

// Where the current row of a list is drawn in its window each time the list paints.
class CurrentRowFrames : public QObject {
public:
    explicit CurrentRowFrames(QAbstractItemView* list) : list_(list) { list->viewport()->installEventFilter(this); }
    ~CurrentRowFrames() override { list_->viewport()->removeEventFilter(this); }
    const QList<QRect>& frames() const { return frames_; }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) frames_ << rowRect(list_);
        return false;
    }

public:
    // The row's top and bottom in the window (its width follows the list's scroll bar, which may come or go).
    static QRect rowRect(const QAbstractItemView* list) {
        const QRect row = list->visualRect(list->currentIndex());
        return {QPoint(0, list->viewport()->mapTo(list->window(), row.topLeft()).y()), QSize(1, row.height())};
    }

    // What went wrong, if the current row of `list` is not placed at `place` now, or a frame painted since this
    // watcher was made drew it elsewhere; empty when every one drew it there.
    QString misplaced(const QAbstractItemView* list, const QRect& place, const QString& what) const {
        if (rowRect(list) != place)
            return QStringLiteral("%1: the row at %2, was at %3").arg(what).arg(rowRect(list).top()).arg(place.top());
        for (const QRect& frame : frames_) {
            if (frame != place)
                return QStringLiteral("%1: a frame drew the row at %2, it was at %3")
                    .arg(what)
                    .arg(frame.top())
                    .arg(place.top());
        }
        return {};
    }

private:
    QAbstractItemView* list_;
    QList<QRect> frames_;
};

QString sentence(int at) {
    return QStringLiteral("Mossbridge couldn't save change %1: the disk refused the write. Free some space or check "
                          "the data folder, then try again.")
        .arg(at);
}

}  // namespace

class ListPlaceUnderBarTests : public QObject {
    Q_OBJECT

private slots:
    void theCurrentRowStaysAsTheBarChanges_data();
    void theCurrentRowStaysAsTheBarChanges();
    void theRowsStayWhereTheListEndsTooSoon_data();
    void theRowsStayWhereTheListEndsTooSoon();
    void aListOnAPageMovesOnlyWithThePage_data();
    void aListOnAPageMovesOnlyWithThePage();
    void theCurrentRowStaysAsItsOwnWriteFails_data();
    void theCurrentRowStaysAsItsOwnWriteFails();
};

void ListPlaceUnderBarTests::theCurrentRowStaysAsTheBarChanges_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("scrolled");  // percent of the list's range
    for (const QSize size : {QSize(1000, 680), QSize(1240, 820)}) {
        for (int scrolled : {0, 50, 100}) {
            QTest::addRow("%dx%d, %d%%", size.width(), size.height(), scrolled) << size << scrolled;
        }
    }
}

void ListPlaceUnderBarTests::theCurrentRowStaysAsTheBarChanges() {
    QFETCH(QSize, size);
    QFETCH(int, scrolled);
    AppFixture fixture;
    Window w(fixture.runtimeWithDemoLedger(), size);
    w.runtime->setSection(AppSection::transactions);
    auto* view = qobject_cast<TransactionsView*>(w.window.currentScreen());
    QVERIFY(view);
    QTRY_VERIFY(!view->rebuilding());
    QVERIFY(mossbridge::testing::layoutAtRest(w.window));
    auto* table = view->findChild<QTableView*>("transactionsTable");
    QVERIFY(table);
    QScrollBar* scroll = table->verticalScrollBar();
    QVERIFY2(scroll->maximum() > 0, "the list is long enough to scroll");
    scroll->setValue(scroll->maximum() * scrolled / 100);
    QVERIFY(mossbridge::testing::layoutAtRest(w.window));
    table->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(table->hasFocus());
    table->setCurrentIndex(table->indexAt(table->viewport()->rect().center()));
    QVERIFY(table->currentIndex().isValid());
    QVERIFY(mossbridge::testing::layoutAtRest(w.window));
    const QRect place = CurrentRowFrames::rowRect(table);
    MessageBar* bar = w.window.messageBars()->errorBar();
    // One line, two, three; then the second goes, the third, the first.
    const struct {
        const char* what;
        int line;
        bool comes;
    } kSteps[] = {{"line 1 came", 1, true}, {"line 2 came", 2, true}, {"line 3 came", 3, true},
                  {"line 2 went", 2, false}, {"line 3 went", 3, false}, {"line 1 went", 1, false}};
    for (const auto& step : kSteps) {
        CurrentRowFrames frames(table);
        const int barHeight = bar->isVisible() ? bar->height() : 0;
        if (step.comes) {
            w.runtime->showNotice(QString::number(step.line), sentence(step.line));
        } else {
            w.runtime->clearNotice(QString::number(step.line));
        }
        QVERIFY(mossbridge::testing::layoutAtRest(w.window));
        QVERIFY2((bar->isVisible() ? bar->height() : 0) != barHeight, step.what);
        QVERIFY(table->hasFocus());
        const QString wrong = frames.misplaced(table, place, step.what);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }
}

void ListPlaceUnderBarTests::theRowsStayWhereTheListEndsTooSoon_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("search");  // what the list is narrowed to; nothing for every row
    QTest::addColumn<bool>("barFirst");   // the bar shows before the list is looked at
    for (const QSize size : {QSize(1000, 680), QSize(1240, 820)}) {
        QTest::addRow("%dx%d, at its top, the bar there first", size.width(), size.height())
            << size << QString() << true;
        QTest::addRow("%dx%d, a few rows", size.width(), size.height()) << size << QStringLiteral("Cinemark") << false;
        QTest::addRow("%dx%d, a few rows, the bar there first", size.width(), size.height())
            << size << QStringLiteral("Cinemark") << true;
    }
}

// The list at its top, or too short to scroll: the bar goes and comes back (or comes and goes), and the current row
// stays where it is drawn all along; once the bar is back where it was, the list shows no blank room.
void ListPlaceUnderBarTests::theRowsStayWhereTheListEndsTooSoon() {
    QFETCH(QSize, size);
    QFETCH(QString, search);
    QFETCH(bool, barFirst);
    AppFixture fixture;
    Window w(fixture.runtimeWithDemoLedger(), size);
    if (barFirst) w.runtime->showNotice(QStringLiteral("1"), sentence(1));
    w.runtime->setSection(AppSection::transactions);
    auto* view = qobject_cast<TransactionsView*>(w.window.currentScreen());
    QVERIFY(view);
    view->setSearch(search);
    QTRY_VERIFY(!view->rebuilding());
    QVERIFY(mossbridge::testing::layoutAtRest(w.window));
    auto* table = view->findChild<QTableView*>("transactionsTable");
    QScrollBar* scroll = table->verticalScrollBar();
    scroll->setValue(0);
    if (!search.isEmpty()) {
        QVERIFY2(scroll->maximum() == 0 && view->model()->rowCount() > 0,
                 qPrintable(QStringLiteral("a few rows, none out of sight: %1 rows").arg(view->model()->rowCount())));
    }
    table->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(table->hasFocus());
    // The last row in sight: the one the bar would push furthest.
    const int last = table->rowAt(table->viewport()->height() - 1);
    table->setCurrentIndex(view->model()->index(last >= 0 ? last : view->model()->rowCount() - 1, 1));
    QVERIFY(mossbridge::testing::layoutAtRest(w.window));
    const QRect place = CurrentRowFrames::rowRect(table);
    MessageBar* bar = w.window.messageBars()->errorBar();
    for (const bool shows : {!barFirst, barFirst}) {
        CurrentRowFrames frames(table);
        if (shows) {
            w.runtime->showNotice(QStringLiteral("1"), sentence(1));
        } else {
            w.runtime->clearNotice(QStringLiteral("1"));
        }
        QVERIFY(mossbridge::testing::layoutAtRest(w.window));
        QCOMPARE(bar->isVisible(), shows);
        const QString what = shows ? "the bar came" : "the bar went";
        const QString wrong = frames.misplaced(table, place, what);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        // The row is drawn there, not only placed: its band holds more than the view's plain background.
        const QImage drawn = table->viewport()->grab().toImage();
        const QRect band = table->visualRect(table->currentIndex()) & table->viewport()->rect();
        QSet<QRgb> colours;
        for (int y = band.top(); y <= band.bottom(); ++y) {
            for (int x = band.left(); x <= band.right(); x += 2) colours.insert(drawn.pixel(x, y));
        }
        QVERIFY2(colours.size() > 2, qPrintable(what + ": the row is not drawn"));
    }
    // The bar as it started: no blank room shows over the first row.
    QCOMPARE(scroll->minimum(), 0);
    QVERIFY(table->visualRect(view->model()->index(0, 1)).top() <= 0);
}

// A list that scrolls inside a page that scrolls (an import file's held-back rows): as a bar comes above the page and
// goes, the page keeps the list where it is drawn, and the list's rows stay with it; the list itself does not scroll.
void ListPlaceUnderBarTests::aListOnAPageMovesOnlyWithThePage_data() {
    QTest::addColumn<bool>("focusOnList");
    QTest::newRow("the keys on the list") << true;
    QTest::newRow("the keys beside the page") << false;
}

void ListPlaceUnderBarTests::aListOnAPageMovesOnlyWithThePage() {
    QFETCH(bool, focusOnList);
    QWidget window;
    window.resize(500, 500);
    auto* column = new QVBoxLayout(&window);
    auto* bar = new QLabel(QStringLiteral("A line of the bar\nand another"), &window);
    bar->hide();
    column->addWidget(bar);
    auto* page = new QScrollArea(&window);
    page->setWidgetResizable(true);
    auto* content = new QWidget;
    auto* rows = new QVBoxLayout(content);
    rows->addSpacing(300);
    auto* list = new QListView(content);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setFixedHeight(150);
    QStringList texts;
    for (int at = 0; at < 100; ++at) texts << QStringLiteral("Row %1").arg(at);
    list->setModel(new QStringListModel(texts, list));
    rows->addWidget(list);
    rows->addSpacing(600);
    page->setWidget(content);
    column->addWidget(page, 1);
    auto* beside = new QPushButton(QStringLiteral("Beside"), &window);
    column->addWidget(beside);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    page->verticalScrollBar()->setValue(200);
    list->verticalScrollBar()->setValue(40);
    list->setCurrentIndex(list->indexAt(list->viewport()->rect().center()));
    if (focusOnList) {
        list->setFocus(Qt::MouseFocusReason);
    } else {
        beside->setFocus(Qt::MouseFocusReason);
    }
    QVERIFY(mossbridge::testing::layoutAtRest(window));
    const QRect place = CurrentRowFrames::rowRect(list);
    const int scrolled = list->verticalScrollBar()->value();
    for (const bool shows : {true, false}) {
        CurrentRowFrames frames(list);
        FieldPlace::holdFocus(&window, bar);
        FieldPlace::holdLists(&window);
        bar->setVisible(shows);
        QVERIFY(mossbridge::testing::layoutAtRest(window));
        const QString what = shows ? "the bar came" : "the bar went";
        const QString wrong = frames.misplaced(list, place, what);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        QCOMPARE(list->verticalScrollBar()->value(), scrolled);
    }
}

void ListPlaceUnderBarTests::theCurrentRowStaysAsItsOwnWriteFails_data() { theCurrentRowStaysAsTheBarChanges_data(); }

// A note written to the row the keys are on: the disk refuses it and the bar comes; written again, it goes.
void ListPlaceUnderBarTests::theCurrentRowStaysAsItsOwnWriteFails() {
    QFETCH(QSize, size);
    QFETCH(int, scrolled);
    mossbridge::testing::FaultyVFS disk;
    AppFixture fixture;
    Window w(fixture.runtimeWithDemoLedger(), size);
    w.runtime->setSection(AppSection::transactions);
    auto* view = qobject_cast<TransactionsView*>(w.window.currentScreen());
    QVERIFY(view);
    QTRY_VERIFY(!view->rebuilding());
    QVERIFY(mossbridge::testing::layoutAtRest(w.window));
    auto* table = view->findChild<QTableView*>("transactionsTable");
    QScrollBar* scroll = table->verticalScrollBar();
    scroll->setValue(scroll->maximum() * scrolled / 100);
    QVERIFY(mossbridge::testing::layoutAtRest(w.window));
    table->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(table->hasFocus());
    table->setCurrentIndex(table->indexAt(table->viewport()->rect().center()));
    QVERIFY(mossbridge::testing::layoutAtRest(w.window));
    const UUID id = view->model()->rows()[std::size_t(table->currentIndex().row())].id;
    const QRect place = CurrentRowFrames::rowRect(table);
    MessageBar* bar = w.window.messageBars()->errorBar();
    for (const bool fails : {true, false}) {
        CurrentRowFrames frames(table);
        if (fails) disk.failAt(1, /*sticky=*/true);
        w.runtime->edit(QStringLiteral("the note"), QStringLiteral("note"), [id](Ledger& ledger) {
            return ledger.setNote("checked", id, Date{});
        });
        QTRY_VERIFY(!w.runtime->isSaving());
        disk.disarm();
        QTRY_VERIFY(!view->rebuilding());
        QTRY_COMPARE(bar->isVisible(), fails);
        QVERIFY(mossbridge::testing::layoutAtRest(w.window));
        const QString what = fails ? "the write failed" : "the write went through";
        const QString wrong = frames.misplaced(table, place, what);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }
}

QTEST_MAIN(ListPlaceUnderBarTests)
#include "ListPlaceUnderBarTests.moc"
