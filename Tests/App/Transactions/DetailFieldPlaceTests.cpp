// The field in use in the transaction detail pane of the real window keeps its place while a change pressed before
// it waits its turn and then lands: "Approve" or "Looks Right" pressed while another write runs, then the merchant
// field or the note typed in; as the change lands, the detail is made again without the suggestion box (or the
// model filing's line) above the field, and the field is drawn where it was in every frame, the pane docked beside
// the table or floating over it.
//
// The outcome of a change of the shown transaction (its filing, its note, its removal, its assignment, a category
// renamed) makes again only the parts of the detail it changed: the detail and its editors are the same widgets
// afterwards, the field in use keeps the focus, its cursor and its place, and every text, value and Tab stop is what
// a detail made for the transaction now shows.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPointer>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "AppTestSupport.h"
#include "Appearance/SkinStore.h"
#include "Appearance/FileLineText.h"
#include "Controls/HouseholdControls.h"
#include "DrawnPlace.h"
#include "LayoutAtRest.h"
#include "Runtime/LedgerRuntime.h"
#include "ShownWindow.h"
#include "Transactions/NoteField.h"
#include "Transactions/SymbolButton.h"
#include "Transactions/TransactionEdits.h"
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
    void anOutcomeMakesAgainOnlyWhatItChanged_data();
    void anOutcomeMakesAgainOnlyWhatItChanged();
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

namespace {

// The controls of `detail` that Tab stops at, in the order Tab takes them: each by its class, name and title.
QStringList tabStops(QWidget* detail) {
    QStringList stops;
    QWidget* widget = detail;
    do {
        widget = widget->nextInFocusChain();
        if (widget != detail && detail->isAncestorOf(widget) && (widget->focusPolicy() & Qt::TabFocus) &&
            !widget->focusProxy() && widget->isVisibleTo(detail)) {
            const auto* button = qobject_cast<QAbstractButton*>(widget);
            stops << QString::fromLatin1(widget->metaObject()->className()) + "#" + widget->objectName() + "#" +
                         (button ? button->text() : QString());
        }
    } while (widget != detail);
    return stops;
}

// The editors' values as the detail shows them.
QString editors(SingleTransactionDetail& detail) {
    return QStringList{detail.merchantField()->text(), QString::number(static_cast<int>(detail.kind())),
                       detail.categoryPicker()->currentText(), detail.rememberSwitch()->isChecked() ? "on" : "off",
                       detail.noteField()->text(), detail.assignmentPicker()->combo()->currentText()}
        .join(" | ");
}

}  // namespace

void DetailFieldPlaceTests::anOutcomeMakesAgainOnlyWhatItChanged_data() {
    QTest::addColumn<QString>("change");
    for (const char* change : {"approve", "looksRight", "backToAutomatic", "removeOrRestore", "note", "assigned elsewhere",
                               "category renamed"}) {
        QTest::newRow(change) << QString(change);
    }
}

void DetailFieldPlaceTests::anOutcomeMakesAgainOnlyWhatItChanged() {
    QFETCH(QString, change);
    AppFixture fixture;
    Ledger ledger = T::make();
    LedgerTransaction coffee = *ledger.transaction(fixedID(T::kCoffee));
    if (change == "approve") {
        // The suggestion changes only the filing: the merchant and category the row is filed under.
        coffee.suggestion = Suggestion{"Corner Coffee", T::categoryNamed(ledger, "Groceries"), TransactionKind::expense,
                                       MatchMethod::ai, "Bought there before."};
    }
    if (change == "looksRight") coffee.method = MatchMethod::ai;
    if (change == "backToAutomatic") coffee.method = MatchMethod::manual;
    ledger.transactions.put(coffee);
    ShownWindow w(fixture.runtimeWith(ledger), QSize(1240, 680));
    w.runtime->setSection(AppSection::transactions);
    settle();
    auto* transactions = qobject_cast<TransactionsView*>(w.window.currentScreen());
    QVERIFY(transactions);
    transactions->openDetails({fixedID(T::kCoffee)});
    QVERIFY(QTest::qWaitFor([&] { return transactions->inspectorVisible(); }, 5000));
    TransactionSidePanel* pane = transactions->inspector();
    QTRY_VERIFY(pane->detail() && pane->detail()->transactionID() == fixedID(T::kCoffee));
    SingleTransactionDetail* detail = pane->detail();
    QTRY_VERIFY(detail->sourceLineLoaded());
    settle();

    // The merchant field in use, the pane scrolled so that it is drawn in view below what lies above it.
    QLineEdit* field = detail->merchantField();
    pane->verticalScrollBar()->setValue(40);
    pane->ensureWidgetVisible(field, 0, 40);
    settle();
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(10, 10));
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(field));
    field->setCursorPosition(3);
    settle();
    const QPoint place = drawnAt(field);
    const QList<QPointer<QWidget>> kept{detail,
                                        field,
                                        detail->categoryPicker(),
                                        detail->rememberSwitch(),
                                        detail->noteField(),
                                        detail->explainButton(),
                                        detail->findChild<FileLineText*>("bankDescription")};
    for (const QPointer<QWidget>& widget : kept) QVERIFY(widget);

    FocusFrames frames(&w.window, field->objectName());
    const int revision = w.runtime->revision();
    if (change == "approve") detail->approve();
    if (change == "looksRight") detail->looksRight();
    if (change == "backToAutomatic") detail->backToAutomatic();
    if (change == "removeOrRestore") detail->removeOrRestore();
    if (change == "note") {
        detail->noteField()->setText("split with Ana");
        detail->saveNote();
    }
    if (change == "assigned elsewhere") {
        TransactionEdits::assign(*w.runtime, SpendingAssignment::shared(), {fixedID(T::kCoffee)});
    }
    if (change == "category renamed") {
        const UUID filed = *w.runtime->ledger().transaction(fixedID(T::kCoffee))->categoryID;
        w.runtime->edit(LedgerEdit("the category", LedgerEdit::keyedByRecords(), [filed](Ledger& edited) {
            LedgerCategory renamed = *edited.category(filed);
            renamed.name = "Coffee Runs";
            return edited.upsertCategory(renamed);
        }));
    }
    QTRY_VERIFY_WITH_TIMEOUT(w.runtime->revision() > revision && !w.runtime->isSaving(), 20000);
    settle();
    QVERIFY(w.runtime->errorMessage().isEmpty());
    const LedgerTransaction& stored = *w.runtime->ledger().transaction(fixedID(T::kCoffee));
    if (change == "approve") QVERIFY(!stored.suggestion);

    // The same detail and editors: the field in use keeps the focus, its cursor and its place, in every frame.
    // (Compared as pointers only once they are known to be there: a detail made anew deleted the old one.)
    for (const QPointer<QWidget>& widget : kept)
        QVERIFY(widget && (widget == kept.front() || kept.front()->isAncestorOf(widget)));
    QVERIFY(pane->detail() == detail);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(field));
    QCOMPARE(field->cursorPosition(), 3);
    QVERIFY2(std::abs(drawnAt(field).y() - place.y()) <= 1,
             qPrintable(QString("the field at %1, was at %2").arg(drawnAt(field).y()).arg(place.y())));
    for (const int frame : frames.frames()) QVERIFY2(std::abs(frame - place.y()) <= 1, qPrintable(frames.describe()));
    // A part that went is out of the detail at once.
    if (change == "approve") QVERIFY(!detail->approveButton() && !detail->findChild<QWidget*>("approve"));

    // Every text, value and Tab stop is what a detail made for the transaction now shows.
    SingleTransactionDetail fresh(*w.runtime, stored);
    QTRY_VERIFY(fresh.sourceLineLoaded());
    QCOMPARE(detail->texts(), fresh.texts());
    QCOMPARE(editors(*detail), editors(fresh));
    QCOMPARE(tabStops(detail), tabStops(&fresh));
}

QTEST_MAIN(DetailFieldPlaceTests)
#include "DetailFieldPlaceTests.moc"
