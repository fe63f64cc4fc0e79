// What the window tells while it works: the message bar takes its own room at the top of the detail pane (every
// control of the screen under it can be seen and clicked while it shows), a failure is drawn as one and outlives
// the status text's five seconds, a long failure text wraps and is read whole; the Undo item waits for the writes
// in flight instead of naming a change that is not the newest; and closing the window while a write fails keeps it
// open with the failure shown.

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollBar>
#include <QSet>
#include <QTest>

#include "AppTestSupport.h"
#include "FaultyVFS.h"
#include "LightAndDark.h"
#include "Reports/PeriodPicker.h"
#include "Runtime/LedgerRuntime.h"
#include "Shell/AppMenus.h"
#include "Shell/MainWindow.h"
#include "Shell/MessageBar.h"
#include "Shell/ShellStyle.h"
#include "ShownWindow.h"
#include "Transactions/TransactionsView.h"

using namespace mossbridge;
using mossbridge::testing::AppFixture;
using Window = mossbridge::testing::ShownWindow;

namespace {

const QSize kSmallest(1000, 680);
const QSize kDefault(1240, 820);

// One failure sentence as the runtime words it; several are joined into one error text.
QString failure(const QString& what) {
    return "Mossbridge couldn't save " + what +
           ": the disk refused the write. Free some space or check the data folder, then try again. (disk I/O "
           "error while writing page 4 of the data file)";
}

// Lets the window lay out what changed.
void settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

QRect inWindow(const QWidget* widget, const QWidget* window) {
    return {widget->mapTo(window, QPoint(0, 0)), widget->size()};
}

// Whether the centre of `widget` lies inside every widget around it up to the window (not scrolled out of sight).
bool centreInSight(const QWidget* widget, const QWidget* window) {
    for (const QWidget* inner = widget; inner && inner != window; inner = inner->parentWidget()) {
        const QWidget* outer = inner->parentWidget();
        if (!outer) return false;
        const QPoint centre = widget->mapTo(outer, widget->rect().center());
        if (!outer->rect().contains(centre)) return false;
    }
    return true;
}

// What a click at the centre of `widget` reaches in the window: itself (or a part of it), or whatever lies on top.
QWidget* hitAtCentre(QWidget* widget, QWidget* window) {
    return window->childAt(widget->mapTo(window, widget->rect().center()));
}

bool reaches(QWidget* widget, QWidget* window) {
    QWidget* hit = hitAtCentre(widget, window);
    return hit && (hit == widget || widget->isAncestorOf(hit));
}

// Clicks where `widget`'s centre is, on whatever is on top there, as a person's click lands.
void clickCentre(QWidget* widget, QWidget* window) {
    const QPoint at = widget->mapTo(window, widget->rect().center());
    QWidget* hit = window->childAt(at);
    QVERIFY(hit);
    QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(window, at));
}

// The controls of the screen that show with their centre in sight but that a click at their centre misses (the
// screen's own floating panels may cover some of its controls; the bar must add none).
QSet<QWidget*> coveredControls(QWidget* screen, QWidget* window) {
    QSet<QWidget*> covered;
    for (QWidget* control : screen->findChildren<QWidget*>()) {
        if (!qobject_cast<QAbstractButton*>(control) && !qobject_cast<QLineEdit*>(control) &&
            !qobject_cast<QComboBox*>(control))
            continue;
        if (control->isVisible() && centreInSight(control, window) && !reaches(control, window)) covered << control;
    }
    return covered;
}

QString describe(const QSet<QWidget*>& controls, QWidget* window) {
    QStringList names;
    for (QWidget* control : controls) {
        QWidget* hit = hitAtCentre(control, window);
        names << QString("%1 \"%2\" under %3")
                     .arg(control->metaObject()->className(), control->objectName(),
                          hit ? hit->objectName() + " " + hit->metaObject()->className() : "nothing");
    }
    return names.join("; ");
}

// Holds an away write in flight until it is opened (or the test ends).
struct Gate {
    std::atomic<bool> open{false};
    ~Gate() { open = true; }
    // Waits on the write's own thread; bounded, so a test that fails early never hangs.
    void pass() const {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!open && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
};

// A change written away from the window that waits at `gate` before it runs `body`.
LedgerEdit heldAway(const QString& what, const Gate& gate, std::function<LedgerDelta(Ledger&)> body) {
    LedgerEdit change;
    change.what = what;
    change.away = true;
    change.body = [&gate, body = std::move(body)](Ledger& ledger) {
        gate.pass();
        return body(ledger);
    };
    return change;
}

// The transactions waiting in Review, filed as transfers in one change: what a Review card's filing writes.
std::function<LedgerDelta(Ledger&)> fileOpenAsTransfers(const Ledger& ledger, Date now, std::vector<UUID>& ids) {
    for (const auto& transaction : ledger.activeTransactions()) {
        if (transaction->needsReview()) ids.push_back(transaction->id);
        if (ids.size() == 3) break;
    }
    return [ids, now](Ledger& edited) {
        return edited.classify(ids, std::nullopt, TransactionKind::transfer, std::nullopt, false, "Filed", now);
    };
}

bool noteOnAnyTransaction(const Ledger& ledger, const std::string& note) {
    for (const auto& transaction : ledger.activeTransactions()) {
        if (transaction->note == note) return true;
    }
    return false;
}

}  // namespace

class WindowMessagesTests : public QObject {
    Q_OBJECT

private slots:
    void messageBarHidesNoControl_data();
    void messageBarHidesNoControl();
    void failureKeepsItsWarningLookAndOutlivesTheStatus();
    void longFailureTextWrapsAndReadsWhole();
    void undoWaitsForTheWritesInFlight();
    void closingWaitsForTheWritesAndStaysOpenOnAFailure_data();
    void closingWaitsForTheWritesAndStaysOpenOnAFailure();
};

void WindowMessagesTests::messageBarHidesNoControl_data() {
    QTest::addColumn<int>("section");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("picture");
    QTest::newRow("transactions-smallest") << int(AppSection::transactions) << kSmallest
                                           << "error-bar-transactions-1000x680";
    QTest::newRow("transactions-default") << int(AppSection::transactions) << kDefault
                                          << "error-bar-transactions-1240x820";
    QTest::newRow("reports-smallest") << int(AppSection::reports) << kSmallest << "error-bar-reports-1000x680";
    QTest::newRow("reports-default") << int(AppSection::reports) << kDefault << "error-bar-reports-1240x820";
    QTest::newRow("review-smallest") << int(AppSection::review) << kSmallest << "error-bar-review-1000x680";
}

void WindowMessagesTests::messageBarHidesNoControl() {
    QFETCH(int, section);
    QFETCH(QSize, size);
    QFETCH(QString, picture);
    AppFixture fixture;
    Window w(fixture.runtimeWithDemoLedger(), size);
    w.runtime->setSection(AppSection(section));
    auto* transactions = qobject_cast<TransactionsView*>(w.window.currentScreen());
    if (transactions) {
        // The detail panel on one transaction, with its buttons at the top of the screen's right side.
        const UUID first = w.runtime->ledger().activeTransactions().front()->id;
        transactions->select({first});
        transactions->openDetails({first});
    }
    settle();
    QVERIFY(w.window.currentScreen());
    const QSet<QWidget*> coveredBefore = coveredControls(w.window.currentScreen(), &w.window);

    w.runtime->setErrorMessage(failure("the note") + " " + failure("the filing of 3 transactions"));
    w.runtime->setStatusMessage("Undone.");
    settle();
    MessageBarColumn* bars = w.window.messageBars();
    QVERIFY(bars->errorBar()->isVisible() && bars->statusBar()->isVisible());
    QCOMPARE(w.window.size(), size);  // a long text makes no window taller or wider
    mossbridge::testing::saveLightAndDark(w.window, picture);

    // The screen starts below the bars.
    const QRect barsRect = inWindow(bars, &w.window);
    const QRect screenRect = inWindow(w.window.currentScreen(), &w.window);
    QVERIFY2(screenRect.top() >= barsRect.bottom(), qPrintable(QString("screen at %1, bars end at %2")
                                                                  .arg(screenRect.top())
                                                                  .arg(barsRect.bottom())));
    // Nothing a click could reach before is out of reach while the bar shows.
    const QSet<QWidget*> covered = coveredControls(w.window.currentScreen(), &w.window) - coveredBefore;
    QVERIFY2(covered.isEmpty(), qPrintable(describe(covered, &w.window)));

    if (transactions) {
        auto* search = transactions->findChild<QLineEdit*>("searchField");
        QComboBox* period = transactions->periodPicker()->menu();
        QVERIFY(search && period);
        for (QWidget* control : {static_cast<QWidget*>(search), static_cast<QWidget*>(period)}) {
            QVERIFY(control->isVisible());
            QVERIFY(!inWindow(control, &w.window).intersects(barsRect));
            QVERIFY2(reaches(control, &w.window), control->metaObject()->className());
        }
        clickCentre(search, &w.window);
        QTRY_VERIFY(search->hasFocus());
        clickCentre(period, &w.window);
        QTRY_VERIFY(period->view()->isVisible());
        period->hidePopup();
        QTRY_VERIFY(!period->view()->isVisible());
    }

    // Dismissed, the bars give their room back.
    QTest::mouseClick(bars->errorBar()->dismissButton(), Qt::LeftButton);
    QTest::mouseClick(bars->statusBar()->dismissButton(), Qt::LeftButton);
    settle();
    QVERIFY(!bars->isVisible());
    QCOMPARE(inWindow(w.window.currentScreen(), &w.window).top(),
             inWindow(w.window.centralWidget(), &w.window).top());
}

void WindowMessagesTests::failureKeepsItsWarningLookAndOutlivesTheStatus() {
    AppFixture fixture;
    Window w(fixture.runtime());
    w.window.setStatusLifetimeMs(200);
    MessageBarColumn* bars = w.window.messageBars();
    // Several failures in one text, as the runtime joins them: one after another, by a space or a new line.
    const QString errors = failure("the note") + "\n" + failure("the filing") + " " + failure("the new rule");

    w.runtime->setStatusMessage("Filed 3 transactions.");
    w.runtime->setErrorMessage(errors);
    settle();
    QVERIFY(bars->errorBar()->isVisible());
    QVERIFY(bars->errorBar()->isError());
    QCOMPARE(bars->errorBar()->text(), errors);
    QCOMPARE(bars->errorBar()->symbol()->text(), ShellStyle::symbolGlyph("exclamationmark.triangle.fill"));
    QCOMPARE(bars->statusBar()->symbol()->text(), ShellStyle::symbolGlyph("checkmark.circle.fill"));
    QVERIFY(!bars->statusBar()->text().contains("couldn't"));
    // The error bar is tinted red, the status bar is not.
    const QImage errorPicture = bars->errorBar()->grab().toImage();
    const QColor tint = errorPicture.pixelColor(errorPicture.width() / 2, 3);
    QVERIFY2(tint.red() > tint.green() && tint.red() > tint.blue(), qPrintable(tint.name()));

    // The status text goes after its time; the error text stays, and so does its bar.
    QTRY_VERIFY_WITH_TIMEOUT(w.runtime->statusMessage().isEmpty(), 2000);
    QTest::qWait(400);
    QCOMPARE(w.runtime->errorMessage(), errors);
    QVERIFY(bars->errorBar()->isVisible());
    QVERIFY(!bars->statusBar()->isVisible());
    // A new status gets its own time and still leaves the error alone.
    w.runtime->setStatusMessage("Undone.");
    QTRY_VERIFY_WITH_TIMEOUT(w.runtime->statusMessage().isEmpty(), 2000);
    QCOMPARE(w.runtime->errorMessage(), errors);
    // Only its own Dismiss clears it.
    QTest::mouseClick(bars->errorBar()->dismissButton(), Qt::LeftButton);
    QVERIFY(w.runtime->errorMessage().isEmpty());
    QVERIFY(!bars->isVisible());
}

void WindowMessagesTests::longFailureTextWrapsAndReadsWhole() {
    AppFixture fixture;
    Window w(fixture.runtimeWithDemoLedger(), kSmallest);
    w.runtime->setSection(AppSection::transactions);
    MessageBar* bar = w.window.messageBars()->errorBar();
    QLabel* text = bar->textLabel();
    QScrollArea* area = bar->textArea();
    const int lineHeight = text->fontMetrics().lineSpacing();

    const struct {
        const char* name;
        int failures;
        bool scrolls;
    } kCases[] = {{"one failure", 1, false}, {"two failures", 2, false}, {"ten failures", 10, true}};
    for (const auto& row : kCases) {
        QString joined;
        for (int i = 0; i < row.failures; ++i) {
            if (i > 0) joined += i % 2 ? "\n" : " ";
            joined += failure("change " + QString::number(i + 1));
        }
        w.runtime->setErrorMessage(joined);
        settle();
        const QString where = row.name;
        QVERIFY2(bar->isVisible(), qPrintable(where));
        QCOMPARE(w.window.size(), kSmallest);
        // The text wraps at the bar's width: more than one line, none wider than the bar.
        QVERIFY2(bar->geometry().right() <= w.window.messageBars()->width(), qPrintable(where));
        QVERIFY2(text->width() <= area->width(), qPrintable(where));
        QVERIFY2(text->height() > lineHeight, qPrintable(where));
        // The label holds every wrapped line: nothing is cut off at its bottom.
        QVERIFY2(text->height() >= text->heightForWidth(text->width()), qPrintable(where));
        if (!row.scrolls) {
            // Shown whole, without scrolling.
            QVERIFY2(!area->verticalScrollBar()->isVisible(), qPrintable(where));
            QVERIFY2(area->viewport()->height() >= text->height(), qPrintable(where));
        } else {
            // Shown in the bar up to its most lines; the rest is reached by scrolling, and the page keeps its room.
            QVERIFY2(area->verticalScrollBar()->isVisible(), qPrintable(where));
            QVERIFY2(area->height() <= lineHeight * MessageBar::kMostLines, qPrintable(where));
            QVERIFY2(area->verticalScrollBar()->maximum() + area->viewport()->height() >= text->height(),
                     qPrintable(where));
            QVERIFY2(w.window.currentScreen()->height() > w.window.height() / 2, qPrintable(where));
        }
        // The bar is as tall as what it shows.
        QVERIFY2(bar->height() >= area->height(), qPrintable(where));
        if (row.failures == 2) mossbridge::testing::saveLightAndDark(w.window, "error-bar-two-failures-1000x680");
        if (row.scrolls) mossbridge::testing::saveLightAndDark(w.window, "error-bar-ten-failures-1000x680");
    }
}

void WindowMessagesTests::undoWaitsForTheWritesInFlight() {
    AppFixture fixture;
    Window w(fixture.runtimeWithDemoLedger());
    Gate gate;
    QAction* undo = w.window.menus()->undoAction();

    // A note saved on the window: the newest change.
    Ledger copy = w.runtime->ledger();
    QVERIFY(mossbridge::testing::saveCopy(*w.runtime, mossbridge::testing::addNote(copy, "gift", fixture.now()), copy));
    const std::string noteLabel = *w.runtime->ledger().undoLabel();
    QVERIFY(undo->isEnabled());
    QCOMPARE(undo->text().replace("&&", "&"), "Undo " + QString::fromStdString(noteLabel));

    // A Review filing in flight away from the window.
    std::vector<UUID> filed;
    auto body = fileOpenAsTransfers(w.runtime->ledger(), fixture.now(), filed);
    QVERIFY(!filed.empty());
    std::optional<bool> saved;
    w.runtime->edit(heldAway("the filing", gate, body), nullptr, [&saved](bool ok) { saved = ok; });
    QVERIFY(w.runtime->isSaving());
    QVERIFY(!undo->isEnabled());
    QCOMPARE(undo->text(), QString::fromUtf8(AppMenus::kUndoWhileSaving));

    // Neither the item nor its shortcut does anything meanwhile.
    undo->trigger();
    QTest::keyClick(&w.window, Qt::Key_Z, Qt::ControlModifier | Qt::AltModifier);
    gate.open = true;
    QTRY_VERIFY_WITH_TIMEOUT(saved.has_value(), 20000);
    QVERIFY(*saved);
    QVERIFY(!w.runtime->isSaving());
    QCOMPARE(w.runtime->ledger().changes.size(), std::size_t(2));  // nothing was undone
    QVERIFY(w.runtime->statusMessage() != "Undone.");

    // Landed, the item names the filing and takes back exactly it.
    const std::string filingLabel = *w.runtime->ledger().undoLabel();
    QVERIFY(filingLabel != noteLabel);
    QVERIFY(undo->isEnabled());
    QCOMPARE(undo->text().replace("&&", "&"), "Undo " + QString::fromStdString(filingLabel));
    QTest::keyClick(&w.window, Qt::Key_Z, Qt::ControlModifier | Qt::AltModifier);
    QTRY_COMPARE(w.runtime->statusMessage(), QString("Undone."));
    QCOMPARE(w.runtime->ledger().changes.size(), std::size_t(1));
    QCOMPARE(*w.runtime->ledger().undoLabel(), noteLabel);
    QVERIFY(noteOnAnyTransaction(w.runtime->ledger(), "gift"));
    for (const UUID& id : filed) QVERIFY(w.runtime->ledger().transaction(id)->needsReview());
    QCOMPARE(undo->text().replace("&&", "&"), "Undo " + QString::fromStdString(noteLabel));
}

void WindowMessagesTests::closingWaitsForTheWritesAndStaysOpenOnAFailure_data() {
    QTest::addColumn<bool>("refused");
    QTest::newRow("every write saved: the window closes") << false;
    QTest::newRow("a write the disk refuses: the window stays") << true;
}

void WindowMessagesTests::closingWaitsForTheWritesAndStaysOpenOnAFailure() {
    QFETCH(bool, refused);
    mossbridge::testing::FaultyVFS disk;
    AppFixture fixture;
    Window w(fixture.runtimeWithDemoLedger());
    Gate gate;
    const Date now = fixture.now();

    // An away write held in flight, and behind it a note whose write the disk refuses (or takes).
    std::optional<bool> first, second;
    w.runtime->edit(heldAway("the filing", gate,
                             [now](Ledger& ledger) { return mossbridge::testing::addNote(ledger, "first", now); }),
                    nullptr, [&first](bool ok) { first = ok; });
    LedgerEdit note;
    note.what = QString::fromUtf8("the note \u201Cbirthday\u201D");
    note.body = [&disk, refused, now](Ledger& ledger) {
        if (refused) disk.failAt(1);
        return mossbridge::testing::addNote(ledger, "birthday", now);
    };
    w.runtime->edit(note, nullptr, [&second](bool ok) { second = ok; });
    QVERIFY(w.runtime->isSaving());

    QVERIFY(!w.window.close());
    QVERIFY(w.window.isVisible());
    QCOMPARE(w.runtime->statusMessage(), QString::fromUtf8("Saving\u2026"));

    gate.open = true;
    QTRY_VERIFY_WITH_TIMEOUT(first.has_value() && second.has_value(), 20000);
    disk.disarm();
    QVERIFY(*first);
    QCOMPARE(*second, !refused);
    if (!refused) {
        QTRY_VERIFY(!w.window.isVisible());
        QVERIFY(w.runtime->errorMessage().isEmpty());
        return;
    }
    // The window stays open with the failure in the error bar, naming the change.
    QTest::qWait(200);
    QVERIFY(w.window.isVisible());
    const QString error = w.runtime->errorMessage();
    QVERIFY2(error.contains("couldn't save") && error.contains(note.what), qPrintable(error));
    QVERIFY(w.window.messageBars()->errorBar()->isVisible());
    QVERIFY(w.runtime->statusMessage() != QString::fromUtf8("Saving\u2026"));
    mossbridge::testing::saveLightAndDark(w.window, "error-bar-after-close");
    // Closing again, with nothing left to write, closes.
    QVERIFY(w.window.close());
    QVERIFY(!w.window.isVisible());
}

QTEST_MAIN(WindowMessagesTests)
#include "WindowMessagesTests.moc"
