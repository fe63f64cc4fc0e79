// The field in use in the transaction detail pane of the real window keeps its place while a change pressed before
// it waits its turn and then lands: "Approve" or "Looks Right" pressed while another write runs, then the merchant
// field or the note typed in; as the change lands, the detail is made again without the suggestion box (or the
// model filing's line) above the field, and the field is drawn where it was in every frame, the pane docked beside
// the table or floating over it.

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "AppTestSupport.h"
#include "Appearance/SkinStore.h"
#include "DrawnPlace.h"
#include "LayoutAtRest.h"
#include "Runtime/LedgerRuntime.h"
#include "ShownWindow.h"
#include "Transactions/NoteField.h"
#include "Transactions/SingleTransactionDetail.h"
#include "Transactions/TransactionSidePanel.h"
#include "Transactions/TransactionsView.h"
#include "TransactionsTestLedger.h"
#include "WriteGate.h"

using namespace mossbridge;
using namespace mossbridge::testing;
using T = TestHousehold;

namespace {

// The household with the coffee suggested (to approve) or filed by the model (to keep as it is).
Ledger household(bool suggested) {
    Ledger ledger = T::make();
    LedgerTransaction coffee = *ledger.transaction(fixedID(T::kCoffee));
    if (suggested) {
        coffee.suggestion = Suggestion{"Corner Coffee", T::categoryNamed(ledger, "Groceries"), TransactionKind::expense,
                                       MatchMethod::ai, "Bought there before."};
    } else {
        coffee.method = MatchMethod::ai;
    }
    ledger.transactions.put(coffee);
    return ledger;
}

// Notes where the field named `name` that has the focus (the one typed in, or its namesake in the detail made again)
// is drawn each time a widget of the window paints.
class FocusFrames : public QObject {
public:
    FocusFrames(QWidget* window, QString name) : window_(window), name_(std::move(name)) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~FocusFrames() override { QCoreApplication::instance()->removeEventFilter(this); }
    const QList<int>& frames() const { return frames_; }
    QString describe() const {
        QStringList tops;
        for (int top : frames_) tops << QString::number(top);
        return "frames at " + tops.join(' ');
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint) return false;
        auto* painted = qobject_cast<QWidget*>(watched);
        QWidget* focus = QApplication::focusWidget();
        if (!painted || painted->window() != window_ || !focus || focus->objectName() != name_ || !focus->isVisible())
            return false;
        const int top = drawnAt(focus).y();
        if (frames_.isEmpty() || frames_.last() != top) frames_ << top;
        return false;
    }

private:
    QWidget* window_;
    QString name_;
    QList<int> frames_;
};

void settle() {
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

}  // namespace

class DetailFieldPlaceTests : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { SkinStore::shared().applyAppearance(); }
    void theFieldInUseStaysAsAWaitingChangeLands_data();
    void theFieldInUseStaysAsAWaitingChangeLands();
};

void DetailFieldPlaceTests::theFieldInUseStaysAsAWaitingChangeLands_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("press");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("scrolled");  // the pane's scroll before the press
    for (const QSize size : {QSize(1240, 820), QSize(1000, 680)}) {
        for (const char* press : {"approve", "looksRight"}) {
            for (const char* field : {"merchant", "note"}) {
                for (const int scrolled : {0, 60}) {
                    QTest::addRow("%dx%d %s, %s, scrolled %d", size.width(), size.height(), press, field, scrolled)
                        << size << QString(press) << QString(field) << scrolled;
                }
            }
        }
    }
}

void DetailFieldPlaceTests::theFieldInUseStaysAsAWaitingChangeLands() {
    QFETCH(QSize, size);
    QFETCH(QString, press);
    QFETCH(QString, field);
    QFETCH(int, scrolled);
    AppFixture fixture;
    ShownWindow w(fixture.runtimeWith(household(press == "approve")), size);
    w.runtime->setSection(AppSection::transactions);
    settle();
    auto* transactions = qobject_cast<TransactionsView*>(w.window.currentScreen());
    QVERIFY(transactions);
    transactions->openDetails({fixedID(T::kCoffee)});
    QVERIFY(QTest::qWaitFor([&] { return transactions->inspectorVisible(); }, 5000));
    TransactionSidePanel* pane = transactions->inspector();
    QVERIFY(QTest::qWaitFor([&] { return pane->detail() && pane->detail()->transactionID() == fixedID(T::kCoffee); }, 5000));
    settle();
    QCOMPARE(transactions->docked(), size.width() >= 1240);
    pane->verticalScrollBar()->setValue(scrolled);
    settle();

    // Another write in flight: the press waits its turn behind it.
    Gate gate;
    LedgerEdit held("the import", LedgerEdit::keyedByRecords(), [&gate, now = fixture.now()](Ledger& ledger) {
        gate.pass();
        return ledger.assignSpending(SpendingAssignment::shared(), {fixedID(T::kZelle)}, now);
    });
    held.away = true;
    w.runtime->edit(held, nullptr, nullptr);
    QVERIFY(w.runtime->isSaving());
    auto* button = pane->detail()->findChild<QPushButton*>(press);
    QVERIFY(button);
    if (!button->isVisible()) {
        pane->ensureWidgetVisible(button);
        settle();
    }
    QTest::mouseClick(button, Qt::LeftButton);
    settle();

    // The field clicked and typed in meanwhile, the pane scrolled to show it if it must.
    QWidget* typed = field == "merchant" ? static_cast<QWidget*>(pane->detail()->merchantField())
                                         : static_cast<QWidget*>(pane->detail()->noteField());
    if (typed->mapTo(pane->viewport(), QPoint()).y() + typed->height() > pane->viewport()->height()) {
        pane->ensureWidgetVisible(typed, 0, 40);
        settle();
    }
    QTest::mouseClick(typed, Qt::LeftButton, {}, QPoint(10, 10));
    QTRY_COMPARE(QApplication::focusWidget(), typed);
    QTest::keyClicks(typed, "Corner");
    settle();
    const QPoint place = drawnAt(typed);
    const QString name = typed->objectName();
    QVERIFY(!name.isEmpty());

    FocusFrames frames(&w.window, name);
    QSignalSpy rebuilt(transactions, &TransactionsView::rowsRebuilt);
    gate.open = true;
    QTRY_VERIFY_WITH_TIMEOUT(!w.runtime->isSaving(), 20000);
    // The writes land, the rows are built again away from the window and the detail is made again: judged once the
    // rows are in and the window's layout has come to rest.
    QVERIFY(QTest::qWaitFor([&] { return !rebuilt.isEmpty() && !transactions->rebuilding(); }, 30'000));
    QVERIFY(layoutAtRest(w.window));
    // The detail made again: the field of the same name has the focus, what was typed, and the place.
    QWidget* now = QApplication::focusWidget();
    QVERIFY(now);
    QCOMPARE(now->objectName(), name);
    QVERIFY(pane->isAncestorOf(now));
    if (auto* line = qobject_cast<QLineEdit*>(now)) QVERIFY(line->text().contains("Corner"));
    QVERIFY2(std::abs(drawnAt(now).y() - place.y()) <= 2,
             qPrintable(QString("the field at %1, was at %2").arg(drawnAt(now).y()).arg(place.y())));
    // Every frame the window painted drew the field in use, old or made again, at its place.
    for (const int frame : frames.frames()) QVERIFY2(std::abs(frame - place.y()) <= 2, qPrintable(frames.describe()));
    DrawnPlaces after(now);
    QVERIFY(layoutAtRest(w.window));
    QVERIFY2(std::abs(drawnAt(now).y() - place.y()) <= 2,
             qPrintable(QString("later, the field at %1, was at %2").arg(drawnAt(now).y()).arg(place.y())));
    for (const QPoint& frame : after.frames()) QVERIFY2(std::abs(frame.y() - place.y()) <= 2, qPrintable(after.describe()));
}

QTEST_MAIN(DetailFieldPlaceTests)
#include "DetailFieldPlaceTests.moc"
