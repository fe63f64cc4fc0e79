// The focus leaving the field in use on the Review page moves nothing in view, in the real main window with the
// application's appearance: one card, or two, saved above the field in use leave the page keeping it where it was
// drawn; then Shift+Tab out of the page, a click on the sidebar's Review row (Review still shown) and a click on
// another card's field each leave every widget in view, and the widget that has the focus, where they are drawn in
// every frame the window paints. Another screen chosen and Review shown again, the page has no blank room left.

#include <algorithm>
#include <functional>
#include <string>

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "AppTestSupport.h"
#include "Appearance/SkinStore.h"
#include "DrawnPlace.h"
#include "Review/ReviewView.h"
#include "Rules/RuleEditorSheet.h"
#include "ReviewHousehold.h"
#include "ReviewTestSupport.h"
#include "Runtime/LedgerRuntime.h"
#include "Shell/MainWindow.h"
#include "Shell/Sidebar.h"
#include "ShownWindow.h"
#include "StillPage.h"
#include "WriteGate.h"

using namespace mossbridge;
using namespace mossbridge::testing;

namespace {

// The small household's card and categories with `groups` groups waiting in Review, each of its own bank text and of
// one to three charges; nothing else is listed.
Ledger queueOf(int groups) {
    static const char* const kMerchants[] = {"ALDER", "BIRCH", "CEDAR", "DOGWOOD", "ELM", "FIR", "GINKGO", "HAZEL"};
    Ledger ledger;
    const Ledger household = reviewHousehold();
    ledger.accounts = household.accounts;
    ledger.categories = household.categories;
    int next = 100;
    for (int i = 0; i < groups; ++i) {
        const std::string text = std::string(kMerchants[i % 8]) + " " + kMerchants[(i / 8) % 8] + " GOODS";
        for (int n = 0; n <= i % 3; ++n) ledger.transactions.put(cardCharge(next++, 2 + n * 3, -900 - 13 * i - n, text));
    }
    return ledger;
}

ReviewGroupCard* cardFor(ReviewView& view, const std::string& groupID) {
    for (ReviewGroupCard* card : view.cards()) {
        if (card->group().id == groupID) return card;
    }
    return nullptr;
}

// Lets queued work, layouts and the window's timers run, as a pause of the user's would: until the window's layout has
// come to rest (LayoutAtRest.h). False when it never did.
bool rest(const QWidget& window) { return layoutAtRest(window); }

}  // namespace

class ReviewFocusLeavingTests : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { SkinStore::shared().applyAppearance(); }
    void theFocusLeavingMovesNothing_data();
    void theFocusLeavingMovesNothing();
};

void ReviewFocusLeavingTests::theFocusLeavingMovesNothing_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("saved");
    QTest::addColumn<bool>("atTop");
    for (const QSize size : {QSize(1000, 680), QSize(1240, 820), QSize(1400, 1400)}) {
        for (const int saved : {1, 2}) {
            for (const bool atTop : {true, false}) {
                // Only a tall window shows the field under two cards with the page at its top.
                if (saved == 2 && atTop && size.height() < 1000) continue;
                QTest::addRow("%dx%d, %d saved above, %s", size.width(), size.height(), saved,
                              atTop ? "at the top" : "the field near the view's top")
                    << size << saved << atTop;
            }
        }
    }
}

void ReviewFocusLeavingTests::theFocusLeavingMovesNothing() {
    QFETCH(QSize, size);
    QFETCH(int, saved);
    QFETCH(bool, atTop);
    AppFixture fixture;
    ShownWindow w(fixture.runtimeWith(queueOf(12)), size);
    w.runtime->setSection(AppSection::review);
    auto* view = qobject_cast<ReviewView*>(w.window.currentScreen());
    QVERIFY(view);
    auto* area = view->findChild<QScrollArea*>();
    QScrollBar* scroll = area->verticalScrollBar();
    QVERIFY(everyCardMadeAtTheEnd(*view, *scroll));
    QVERIFY(rest(w.window));

    // The cards saved are the first ones; the field in use is the name field of the card under them, the page at
    // its top or scrolled to show that field just under the view's top.
    const QList<ReviewGroupCard*> cards = view->cards();
    const int first = 0;
    QVERIFY(cards.size() > first + saved + 1);
    QLineEdit* field = cards[first + saved]->nameField();
    scroll->setValue(atTop ? 0 : field->mapTo(area->widget(), QPoint(0, 0)).y() - 60);
    QVERIFY(rest(w.window));
    const auto inView = [&](const QWidget* widget) {
        const int top = widget->mapTo(area->viewport(), QPoint(0, 0)).y();
        return top >= 0 && top + widget->height() <= area->viewport()->height();
    };
    if (!inView(field)) QSKIP("the field under the cards saved is out of view in a window this short");
    std::vector<std::string> savedIDs;
    for (int i = first; i < first + saved; ++i) {
        cards[i]->kindButton(TransactionKind::transfer)->click();
        QVERIFY(cards[i]->saveButton()->isEnabled());
        savedIDs.push_back(cards[i]->group().id);
    }

    // A write in flight: the cards' filings wait their turn behind it while the field is clicked and typed in.
    Gate gate;
    LedgerEdit held("the note", LedgerEdit::keyedByRecords(), [&gate, now = fixture.now()](Ledger& ledger) {
        gate.pass();
        return addNote(ledger, "Checked with the receipt", now);
    });
    held.away = true;
    w.runtime->edit(held, nullptr, nullptr);
    QVERIFY(w.runtime->isSaving());
    for (int i = first; i < first + saved; ++i) {
        QTest::mouseClick(cards[i]->saveButton(), Qt::LeftButton);
        QVERIFY(cards[i]->isFiling());
    }
    QVERIFY(rest(w.window));
    QTest::mouseClick(field, Qt::LeftButton);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(field));
    QTest::keyClicks(field, " Corner");
    QVERIFY(rest(w.window));
    const QPoint place = drawnAt(field);
    {
        DrawnPlaces frames(field);
        gate.open = true;
        QTRY_VERIFY_WITH_TIMEOUT(!w.runtime->isSaving(), 20000);
        for (const std::string& id : savedIDs) QTRY_VERIFY(!cardFor(*view, id));
        QVERIFY(waitUntilUpToDate(*view));
        QVERIFY(rest(w.window));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(field));
        QVERIFY2(frames.allAt(place), qPrintable(frames.describe()));
    }

    const auto still = [&](const char* step, const std::function<void()>& act) {
        StillPage page(&w.window, area);
        act();
        QVERIFY2(page.checkOnceLaidOut([&] { return waitUntilUpToDate(*view); }), step);
        QVERIFY2(page.frames() > 1, step);
        QVERIFY2(page.firstMove().isEmpty(), qPrintable(QString("%1: %2; the largest move %3 px over %4 frames")
                                                            .arg(step, page.firstMove())
                                                            .arg(page.largestMove())
                                                            .arg(page.frames())));
    };

    // Shift+Tab until the focus is out of the page.
    still("Shift+Tab out of the page", [&] {
        for (int press = 0; press < 8 && area->isAncestorOf(QApplication::focusWidget()); ++press) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
            layOut();
        }
    });
    if (QTest::currentTestFailed()) return;
    QVERIFY(!area->isAncestorOf(QApplication::focusWidget()));

    // A click back into the field in use, then on the sidebar's Review row: Review stays shown.
    still("a click back into the field", [&] { QTest::mouseClick(field, Qt::LeftButton); });
    if (QTest::currentTestFailed()) return;
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(field));
    SidebarRow* reviewRow = w.window.sidebar()->row(AppSection::review);
    still("a click on the sidebar", [&] { QTest::mouseClick(reviewRow, Qt::LeftButton); });
    if (QTest::currentTestFailed()) return;
    QCOMPARE(w.window.currentScreen(), static_cast<QWidget*>(view));

    // A click on the name field of another card, the nearest one below whose middle is in view.
    QLineEdit* other = nullptr;
    for (ReviewGroupCard* card : view->cards()) {
        QLineEdit* name = card->nameField();
        const int middle = name->mapTo(area->viewport(), QPoint(0, name->height() / 2)).y();
        if (name == field || middle < 4 || middle > area->viewport()->height() - 4) continue;
        if (!other || (drawnAt(other).y() < drawnAt(field).y() && drawnAt(name).y() > drawnAt(field).y())) other = name;
    }
    // In a short window with the page at its top, the room kept leaves only the field in use in view: a click from
    // the sidebar back into it.
    if (other) {
        QTest::mouseClick(field, Qt::LeftButton);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(field));
        QVERIFY(rest(w.window));
    } else {
        other = field;
    }
    still("a click on another field", [&] { QTest::mouseClick(other, Qt::LeftButton); });
    if (QTest::currentTestFailed()) return;
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(other));

    // Another screen, then Review again: the page starts at its bar, and ends at its last box.
    w.runtime->setSection(AppSection::transactions);
    QVERIFY(rest(w.window));
    w.runtime->setSection(AppSection::review);
    view = qobject_cast<ReviewView*>(w.window.currentScreen());
    QVERIFY(view);
    area = view->findChild<QScrollArea*>();
    scroll = area->verticalScrollBar();
    QVERIFY(everyCardMadeAtTheEnd(*view, *scroll));
    QVERIFY(rest(w.window));
    QWidget* content = area->widget();
    QLayout* column = content->layout();
    QCOMPARE(content->contentsMargins().top(), 0);
    QCOMPARE(column->itemAt(0)->geometry().top(), column->contentsMargins().top());
    QWidget* lastBox = nullptr;
    for (int i = 0; i < column->count(); ++i) {
        QWidget* widget = column->itemAt(i)->widget();
        if (widget && widget->isVisibleTo(content) && widget->height() > 0) lastBox = widget;
    }
    QVERIFY(lastBox);
    const int contentEnd = lastBox->geometry().bottom() + 1 + column->contentsMargins().bottom();
    QCOMPARE(scroll->maximum(), std::max(0, contentEnd - area->viewport()->height()));
}

QTEST_MAIN(ReviewFocusLeavingTests)
#include "ReviewFocusLeavingTests.moc"
