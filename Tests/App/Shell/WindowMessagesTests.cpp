// What the window tells while it works: the error bar takes its own room at the top of the detail pane (every
// control of the screen under it can be seen and clicked while it shows), a failure is drawn as one and outlives
// the status text's five seconds, a long failure text reads whole with each sentence on a line of its own; a
// confirmation comes and goes in the status strip without moving any control; the Undo item waits for the writes in
// flight instead of naming a change that is not the newest; and quitting waits for the writes, then asks before
// losing a change that couldn't be saved.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QScopeGuard>
#include <QSet>
#include <QTest>

#include "../Reports/ReportsTestSupport.h"
#include "AppTestSupport.h"
#include "WriteGate.h"
#include "DrawnPlace.h"
#include "ErrorBarRoom.h"
#include "Runtime/AppSection.h"
#include "FaultyVFS.h"
#include "Import/ImportModel.h"
#include "LayoutAtRest.h"
#include "LightAndDark.h"
#include "Reports/BudgetsTab.h"
#include "Reports/PeriodPicker.h"
#include "Reports/ReportsView.h"
#include "ReviewTestSupport.h"
#include "Rules/RuleEditorSheet.h"
#include "Runtime/LedgerRuntime.h"
#include "Store/BackupManager.h"
#include "Shell/AppMenus.h"
#include "Shell/MainWindow.h"
#include "Shell/MessageBar.h"
#include "Shell/ShellStyle.h"
#include "ShownWindow.h"
#include "StillPage.h"
#include "Transactions/TransactionsView.h"

using namespace mossbridge;
using mossbridge::testing::AppFixture;
using Window = mossbridge::testing::ShownWindow;

using mossbridge::testing::Gate;

namespace {

const QSize kSmallest(1000, 680);
const QSize kDefault(1240, 820);

// One failure sentence as the runtime words it; several are joined into one error text.
QString failure(const QString& what) {
    return "Mossbridge couldn't save " + what +
           ": the disk refused the write. Free some space or check the data folder, then try again. (disk I/O "
           "error while writing page 4 of the data file)";
}

// Where a row of a list is drawn in the window each time the list paints.
class RowFrames : public QObject {
public:
    RowFrames(QTableView* table, const QModelIndex& row) : table_(table), row_(row) {
        table->viewport()->installEventFilter(this);
    }
    ~RowFrames() override { table_->viewport()->removeEventFilter(this); }
    bool allAt(const QPoint& place) const {
        return std::all_of(frames_.begin(), frames_.end(), [&](const QPoint& frame) { return frame == place; });
    }
    QString describe() const {
        QStringList places;
        for (const QPoint& frame : frames_) places << QString::number(frame.y());
        return "the row drawn at " + places.join(' ');
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            frames_ << table_->viewport()->mapTo(table_->window(), table_->visualRect(row_).topLeft());
        }
        return false;
    }

private:
    QTableView* table_;
    QPersistentModelIndex row_;
    QList<QPoint> frames_;
};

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

// Where every shown widget of the window sits, in the window's coordinates, but for those inside `except`.
QHash<QWidget*, QRect> placesOfShownWidgets(QWidget* window, const QWidget* except) {
    QHash<QWidget*, QRect> places;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (widget->isWindow() || !widget->isVisible() || widget == except || except->isAncestorOf(widget)) continue;
        places.insert(widget, inWindow(widget, window));
    }
    return places;
}

// The widgets of `before` that are gone from `now` or sit elsewhere there, with the widgets only `now` shows.
QString moved(const QHash<QWidget*, QRect>& before, const QHash<QWidget*, QRect>& now) {
    QStringList lines;
    auto name = [](QWidget* widget) {
        return QString("%1 \"%2\"").arg(widget->metaObject()->className(), widget->objectName());
    };
    auto rect = [](const QRect& r) {
        return QString("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    };
    for (auto it = before.begin(); it != before.end(); ++it) {
        if (!now.contains(it.key())) {
            lines << "hidden or gone: a widget at " + rect(it.value());
        } else if (now.value(it.key()) != it.value()) {
            lines << name(it.key()) + " from " + rect(it.value()) + " to " + rect(now.value(it.key()));
        }
    }
    for (auto it = now.begin(); it != now.end(); ++it) {
        if (!before.contains(it.key())) lines << "shown: " + name(it.key()) + " at " + rect(it.value());
    }
    return lines.join("; ");
}

// The window once nothing in it moves by itself any more: the screen's own work done (a Reports page built and
// finished, notes and all; the Review lists made on a worker), then its layout come to rest. Nothing when either
// never ends.
QHash<QWidget*, QRect> settledPlaces(MainWindow& window, const QWidget* except) {
    if (auto* reports = qobject_cast<ReportsView*>(window.currentScreen());
        reports && !mossbridge::testing::settle(*reports))
        return {};
    if (auto* review = qobject_cast<ReviewView*>(window.currentScreen());
        review && !mossbridge::testing::waitUntilUpToDate(*review))
        return {};
    if (!mossbridge::testing::layoutAtRest(window)) return {};
    return placesOfShownWidgets(&window, except);
}

// A change written away from the window that waits at `gate` before it runs `body`.
LedgerEdit heldAway(const QString& what, const Gate& gate, std::function<LedgerDelta(Ledger&)> body) {
    LedgerEdit change(what, LedgerEdit::keyedByRecords(), [&gate, body = std::move(body)](Ledger& ledger) {
        gate.pass();
        return body(ledger);
    });
    change.away = true;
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

// The outermost scroll area of `screen` (its page), or null.
QScrollArea* pageArea(QWidget* screen) {
    if (auto* itself = qobject_cast<QScrollArea*>(screen)) return itself;
    for (QScrollArea* area : screen->findChildren<QScrollArea*>()) {
        bool outermost = true;
        for (QWidget* around = area->parentWidget(); around && around != screen; around = around->parentWidget()) {
            outermost = outermost && !qobject_cast<QScrollArea*>(around);
        }
        if (outermost && area->isVisible()) return area;
    }
    return nullptr;
}

// The lowest field or button of the page wholly in its view and at least `margin` below its top: where a bar that
// comes can't push it out of sight by the room it takes.
QWidget* lowestControlInView(QScrollArea* area, int margin) {
    QWidget* lowest = nullptr;
    int lowestTop = -1;
    for (QWidget* control : area->widget()->findChildren<QWidget*>()) {
        if (!qobject_cast<QAbstractButton*>(control) && !qobject_cast<QLineEdit*>(control) &&
            !qobject_cast<QComboBox*>(control))
            continue;
        if (!control->isVisible() || !control->isEnabled() || control->focusPolicy() == Qt::NoFocus) continue;
        const int top = control->mapTo(area->viewport(), QPoint(0, 0)).y();
        if (top < margin || top + control->height() > area->viewport()->height()) continue;
        if (top > lowestTop) {
            lowest = control;
            lowestTop = top;
        }
    }
    return lowest;
}

bool noteOnAnyTransaction(const Ledger& ledger, const std::string& note) {
    for (const auto& transaction : ledger.activeTransactions()) {
        if (transaction->note == note) return true;
    }
    return false;
}

// Whether every line of the error bar is drawn whole, at each frame the window paints from now on: each line's text
// as tall as its wrapped lines need and wholly inside the bar's text, which does not scroll.
class WholeLines : public QObject {
public:
    explicit WholeLines(MessageBar* bar) : bar_(bar), window_(bar->window()) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~WholeLines() override { QCoreApplication::instance()->removeEventFilter(this); }
    // The first fault seen, with the frame it was seen at; empty when every frame drew every line whole.
    QString firstFault() const { return fault_; }
    int frames() const { return frames_; }
    // What is wrong with the bar as it is laid out now.
    static QString faultNow(const MessageBar* bar) {
        if (!bar->isVisible()) return {};
        const MessageTextArea* area = bar->textArea();
        const QRect view = area->viewport()->rect();
        if (area->verticalScrollBar()->isVisible()) {
            return QStringLiteral("the bar scrolls: its text %1 px tall in a view %2 px tall")
                .arg(area->widget()->height())
                .arg(view.height());
        }
        for (const QLabel* label : bar->lineLabels()) {
            const int wanted = label->heightForWidth(label->width());
            const QRect drawn(label->mapTo(area->viewport(), QPoint(0, 0)), label->size());
            if (!label->isVisible() || label->height() < wanted || !view.contains(drawn)) {
                return QStringLiteral("the line \"%1…\" is drawn %2 px tall at %3,%4 (it needs %5) in a view %6 px "
                                      "tall")
                    .arg(label->text().left(30))
                    .arg(label->height())
                    .arg(drawn.x())
                    .arg(drawn.y())
                    .arg(wanted)
                    .arg(view.height());
            }
        }
        return {};
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || !bar_ || !fault_.isEmpty()) return false;
        auto* painted = qobject_cast<QWidget*>(watched);
        if (!painted || painted->window() != window_) return false;
        ++frames_;
        if (const QString fault = faultNow(bar_); !fault.isEmpty()) {
            fault_ = QStringLiteral("at frame %1: %2").arg(frames_).arg(fault);
        }
        return false;
    }

private:
    QPointer<MessageBar> bar_;
    QPointer<QWidget> window_;
    QString fault_;
    int frames_ = 0;
};

}  // namespace

class WindowMessagesTests : public QObject {
    Q_OBJECT

private slots:
    void init();
    void messageBarHidesNoControl_data();
    void messageBarHidesNoControl();
    void failureKeepsItsWarningLookAndOutlivesTheStatus();
    void longFailureTextWrapsAndReadsWhole_data();
    void longFailureTextWrapsAndReadsWhole();
    void confirmationMovesNoControl_data();
    void confirmationMovesNoControl();
    void undoWaitsForTheWritesInFlight();
    void quitRuleDecidesByTheCountOnceTheWritesAnswered_data();
    void quitRuleDecidesByTheCountOnceTheWritesAnswered();
    void quitAsksAboutANoteTheDiskRefusedAndKeepsItsText();
    void savingHoldsTheStripForTheWholeWait_data();
    void savingHoldsTheStripForTheWholeWait();
    void restoreNoticeStaysUntilTheRestoreStarts();
    void fieldInUseKeepsItsPlaceAsTheBarComesAndGoes_data();
    void fieldInUseKeepsItsPlaceAsTheBarComesAndGoes();
    void listRowsStayUnderThePointerAsTheBarComesAndGoes_data();
    void listRowsStayUnderThePointerAsTheBarComesAndGoes();
    void eachLineIsDismissedOnItsOwn_data();
    void eachLineIsDismissedOnItsOwn();
    void aLineDismissedMovesNoPage_data();
    void aLineDismissedMovesNoPage();
    void everyLineReadsWholeAndEveryDismissIsReached_data();
    void everyLineReadsWholeAndEveryDismissIsReached();
    void theLinesLeftStayWholeInEveryFrame_data();
    void theLinesLeftStayWholeInEveryFrame();
};

void WindowMessagesTests::init() {
    // The window prints no layout or size warning ("Negative sizes", a widget in two layouts) in a normal run.
    QTest::failOnWarning(QRegularExpression("^(QWidget|QLayout|QBoxLayout|QGridLayout|QFormLayout|QPainter)::"));
}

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
        // The detail panel on one plain purchase (posted, one side of no transfer, not split, without a note), with
        // its buttons at the top of the screen's right side. Picked by what it holds: the household's ids are drawn
        // anew each run, and the row first among them would now and then be a transfer, a split or a pending one,
        // whose panel holds other controls.
        std::optional<UUID> first;
        for (const SharedTransaction& t : w.runtime->ledger().activeTransactions()) {
            const bool plain = t->kind == TransactionKind::expense && t->amount < 0 &&
                               t->status == TransactionStatus::posted && !t->transferPairID &&
                               (!t->splits || t->splits->empty()) && t->note.empty();
            if (plain && (!first || t->id < *first)) first = t->id;
        }
        QVERIFY(first);
        transactions->select({*first});
        transactions->openDetails({*first});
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

void WindowMessagesTests::longFailureTextWrapsAndReadsWhole_data() {
    QTest::addColumn<QSize>("size");
    // Whether ten failures are more than the window has room for.
    QTest::addColumn<bool>("tenScroll");
    QTest::newRow("1000x680") << kSmallest << true;
    QTest::newRow("1600x960") << QSize(1600, 960) << false;
}

void WindowMessagesTests::longFailureTextWrapsAndReadsWhole() {
    QFETCH(QSize, size);
    QFETCH(bool, tenScroll);
    AppFixture fixture;
    Window w(fixture.runtimeWithDemoLedger(), size);
    w.runtime->setSection(AppSection::transactions);
    MessageBar* bar = w.window.messageBars()->errorBar();
    QLabel* text = bar->textLabel();
    MessageTextArea* area = bar->textArea();
    const int lineHeight = text->fontMetrics().lineSpacing();
    const QString sizeName = QString("%1x%2").arg(size.width()).arg(size.height());

    const struct {
        const char* name;
        int failures;
        bool scrolls;
    } kCases[] = {{"one failure", 1, false}, {"two failures", 2, false}, {"ten failures", 10, tenScroll}};
    for (const auto& row : kCases) {
        // Each sentence on a line of its own, as the runtime joins them.
        QStringList sentences;
        for (int i = 0; i < row.failures; ++i) sentences << failure("change " + QString::number(i + 1));
        w.runtime->setErrorMessage(sentences.join('\n'));
        settle();
        const QString where = QString(row.name) + " at " + sizeName;
        QVERIFY2(bar->isVisible(), qPrintable(where));
        QCOMPARE(w.window.size(), size);
        // The text wraps at the bar's width: no line is wider than the bar.
        QVERIFY2(bar->geometry().right() <= w.window.messageBars()->width(), qPrintable(where));
        QVERIFY2(text->width() <= area->width(), qPrintable(where));
        // Every sentence starts a line: the text is at least a line per sentence, and one more wherever a sentence
        // is wider than the bar.
        const QFontMetrics metrics = text->fontMetrics();
        int lines = 0;
        for (const QString& sentence : sentences) {
            lines += metrics.boundingRect(QRect(0, 0, text->width(), 100000), Qt::TextWordWrap, sentence).height() /
                     lineHeight;
        }
        QVERIFY2(text->heightForWidth(text->width()) >= lines * lineHeight, qPrintable(where));
        // The label holds every wrapped line: nothing is cut off at its bottom.
        QVERIFY2(text->height() >= text->heightForWidth(text->width()), qPrintable(where));
        if (!row.scrolls) {
            // Shown whole, without scrolling: the area asked for the height its text needs.
            QVERIFY2(!area->verticalScrollBar()->isVisible(), qPrintable(where));
            QVERIFY2(area->viewport()->height() >= text->height(), qPrintable(where));
            QCOMPARE(area->height(), text->heightForWidth(area->viewport()->width()));
        } else {
            // Shown in the bar as far as the window has room, whole lines of it; the rest is reached by scrolling, and
            // the page keeps its least height.
            QVERIFY2(area->verticalScrollBar()->isVisible(), qPrintable(where));
            QVERIFY2(area->verticalScrollBar()->maximum() + area->viewport()->height() >= text->height(),
                     qPrintable(where));
        }
        const QString fault = mossbridge::testing::errorBarFault(w.window);
        QVERIFY2(fault.isEmpty(), qPrintable(where + ": " + fault));
        // The bar is as tall as what it shows.
        QVERIFY2(bar->height() >= area->height(), qPrintable(where));
        if (row.failures == 2) mossbridge::testing::saveLightAndDark(w.window, "error-bar-two-failures-" + sizeName);
        if (row.scrolls) mossbridge::testing::saveLightAndDark(w.window, "error-bar-ten-failures-" + sizeName);
    }
}

void WindowMessagesTests::confirmationMovesNoControl_data() {
    QTest::addColumn<int>("section");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("text");  // the status set, as any screen sets one; empty: a real "Back Up Now"
    QTest::addColumn<bool>("error");    // a failure shows in the error bar all along
    QTest::addColumn<QString>("picture");
    const QString restored = "Restored the backup from March 15, 2026 at 7:00 PM.";
    const QString tidied = "On-Device AI filed 12 transactions. Looks Right keeps a filing; Change lets you file it "
                           "yourself. On-Device AI tidied merchant names. Undo puts them back.";
    QTest::newRow("transactions-smallest-long-text") << int(AppSection::transactions) << kSmallest << tidied << false
                                                     << "confirmation-transactions-1000x680";
    QTest::newRow("reports-large") << int(AppSection::reports) << QSize(1600, 960) << restored << false
                                   << "confirmation-reports-1600x960";
    QTest::newRow("settings-back-up-now-smallest") << int(AppSection::settings) << kSmallest << QString() << false
                                                   << "confirmation-backed-up-1000x680";
    QTest::newRow("review-wide") << int(AppSection::review) << QSize(1920, 1080) << restored << false
                                 << "confirmation-review-1920x1080";
    QTest::newRow("rules-under-an-error") << int(AppSection::rules) << kSmallest << restored << true
                                          << "confirmation-under-an-error-1000x680";
}

void WindowMessagesTests::confirmationMovesNoControl() {
    QFETCH(int, section);
    QFETCH(QSize, size);
    QFETCH(QString, text);
    QFETCH(bool, error);
    QFETCH(QString, picture);
    AppFixture fixture;
    Window w(fixture.runtimeWithDemoLedger(), size);
    QVERIFY(mossbridge::testing::waitForWorker(*w.runtime));
    w.window.setStatusLifetimeMs(1500);
    w.runtime->setSection(AppSection(section));
    if (error) w.runtime->setErrorMessage(failure("the new rule"));
    MessageBar* status = w.window.messageBars()->statusBar();
    QWidget* strip = w.window.messageBars()->statusStrip();
    QVERIFY(strip->isVisible() && !status->isVisible());
    const QHash<QWidget*, QRect> before = settledPlaces(w.window, status);
    QVERIFY(before.contains(w.window.currentScreen()));

    if (text.isEmpty()) {
        w.runtime->backUpNow();
        QTRY_VERIFY_WITH_TIMEOUT(w.runtime->statusMessage().startsWith("Backed up to "), 20000);
    } else {
        w.runtime->setStatusMessage(text);
    }
    settle();
    QVERIFY(status->isVisible());
    QCOMPARE(status->text(), w.runtime->statusMessage());
    // A text longer than the strip is cut on its one line, and read whole in its tooltip.
    const bool fits = status->textLabel()->fontMetrics().horizontalAdvance(status->text()) <=
                      status->textLabel()->contentsRect().width();
    QCOMPARE(status->textLabel()->toolTip(), fits ? QString() : status->text());
    // The confirmation shows in the strip, which kept its place and size.
    QVERIFY(inWindow(strip, &w.window).contains(inWindow(status, &w.window)));
    const QString during = moved(before, placesOfShownWidgets(&w.window, status));
    mossbridge::testing::saveLightAndDark(w.window, picture);
    QVERIFY2(during.isEmpty(), qPrintable("while the confirmation shows: " + during));

    QTRY_VERIFY_WITH_TIMEOUT(w.runtime->statusMessage().isEmpty(), 5000);
    settle();
    QVERIFY(!status->isVisible());
    const QString after = moved(before, placesOfShownWidgets(&w.window, status));
    QVERIFY2(after.isEmpty(), qPrintable("once it faded: " + after));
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

namespace {

// One change in a row of the quit rule: the note on the `index`th transaction, saved, or refused by the disk.
struct NoteWrite {
    std::size_t index;
    bool refused;
};

}  // namespace

Q_DECLARE_METATYPE(std::vector<NoteWrite>)

namespace {

// The note on the `index`th transaction, which the disk refuses when `refused`; saving the same transaction's
// note again is a retry of that change.
LedgerEdit noteWrite(mossbridge::testing::FaultyVFS& disk, NoteWrite write, Date now) {
    LedgerEdit change = mossbridge::testing::noteOnTransaction(write.index, "note " + std::to_string(write.index), now);
    if (write.refused) {
        change.body = [&disk, body = change.body](Ledger& ledger) {
            disk.failAt(1);
            return body(ledger);
        };
        // Made again to decide its refusal, the body would arm the disk for another write: its key decides it.
        change.replayable = false;
    }
    return change;
}

// Stands for the session's end: the application's quit reaches the window's filter, and goes no further (a real
// one would end this test's run); the windows are then closed as the quit closes them.
struct QuitSwallower : QObject {
    bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::Quit; }
};

QMessageBox* shownQuestion(MainWindow& window) {
    QMessageBox* question = window.quitQuestion();
    return question && question->isVisible() ? question : nullptr;
}

}  // namespace

void WindowMessagesTests::quitRuleDecidesByTheCountOnceTheWritesAnswered_data() {
    QTest::addColumn<std::vector<NoteWrite>>("before");  // written before the close, each in its turn
    QTest::addColumn<std::vector<NoteWrite>>("during");   // queued behind a write held in flight at the close
    QTest::addColumn<bool>("quitting");                   // the application itself quits
    QTest::addColumn<int>("asked");                       // the changes the question names; 0: it closes
    QTest::addColumn<QString>("answer");
    using W = std::vector<NoteWrite>;
    QTest::newRow("every write saved: closes") << W{} << W{{0, false}} << false << 0 << QString();
    QTest::newRow("a failure before: asks, Return keeps it open")
        << W{{0, true}} << W{} << false << 1 << QString("Return");
    QTest::newRow("two failures before: asks about two, Escape keeps it open")
        << W{{0, true}, {1, true}} << W{} << false << 2 << QString("Escape");
    QTest::newRow("a failure during the wait: asks, Quit Anyway closes")
        << W{} << W{{0, false}, {1, true}} << false << 1 << QString("Quit Anyway");
    QTest::newRow("the same change failing again during the wait: asks")
        << W{{0, true}} << W{{0, true}} << false << 1 << QString("Quit Anyway");
    QTest::newRow("a retry during the wait saves the last failure: closes without asking")
        << W{{0, true}} << W{{0, false}} << false << 0 << QString();
    QTest::newRow("two failures, one retried during the wait: asks about one")
        << W{{0, true}, {1, true}} << W{{1, false}} << false << 1 << QString("Keep Open");
    QTest::newRow("the application quitting: waits, then closes without asking")
        << W{{0, true}} << W{{1, false}} << true << 0 << QString();
    // No one can be asked: once every write has its outcome the window closes, and what failed is said on stderr.
    QTest::newRow("the application quitting, a failure during the wait: closes, the failure on stderr")
        << W{} << W{{1, true}} << true << 0 << QString("on stderr");
    QTest::newRow("the application quitting, failures before and during the wait: closes")
        << W{{0, true}} << W{{0, false}, {1, true}, {2, true}} << true << 0 << QString("on stderr");
}

void WindowMessagesTests::quitRuleDecidesByTheCountOnceTheWritesAnswered() {
    QFETCH(std::vector<NoteWrite>, before);
    QFETCH(std::vector<NoteWrite>, during);
    QFETCH(bool, quitting);
    QFETCH(int, asked);
    QFETCH(QString, answer);
    mossbridge::testing::FaultyVFS disk;
    QuitSwallower swallower;
    qApp->installEventFilter(&swallower);  // before the window's own filter, so it runs after it
    AppFixture fixture;
    Window w(fixture.runtimeWithDemoLedger());
    w.window.setStatusLifetimeMs(100);
    const Date now = fixture.now();
    Gate gate;

    int beforeRefused = 0;
    for (const NoteWrite& write : before) {
        w.runtime->edit(noteWrite(disk, write, now));
        if (write.refused) ++beforeRefused;
    }
    QVERIFY(mossbridge::testing::waitForSaves(*w.runtime));
    QCOMPARE(w.runtime->unsavedChangeCount(), beforeRefused);
    int answered = 0;
    if (!during.empty()) {
        w.runtime->edit(heldAway("the filing", gate,
                                 [now](Ledger& ledger) { return mossbridge::testing::addNote(ledger, "held", now); }),
                        nullptr, [&answered](bool) { ++answered; });
        for (const NoteWrite& write : during) w.runtime->edit(noteWrite(disk, write, now), nullptr, [&answered](bool) {
            ++answered;
        });
    }

    if (answer == "on stderr") {
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^Mossbridge quit with changes not saved: .*couldn't save the note"));
    }
    if (quitting) {
        QEvent quit(QEvent::Quit);
        QCoreApplication::sendEvent(qApp, &quit);
    }
    QTest::keyClick(&w.window, Qt::Key_Q, Qt::ControlModifier);
    if (!during.empty()) {
        // It waits for the writes, saying so for as long as they take, and asks nothing yet.
        QVERIFY(w.window.isVisible());
        QCOMPARE(w.runtime->statusMessage(), QString::fromUtf8("Saving\u2026"));
        QTest::qWait(300);
        QCOMPARE(w.runtime->statusMessage(), QString::fromUtf8("Saving\u2026"));
        QVERIFY(w.window.messageBars()->statusBar()->isVisible());
        QVERIFY(!w.window.quitQuestion());
        gate.open = true;
        QTRY_COMPARE_WITH_TIMEOUT(answered, int(during.size()) + 1, 20000);
    }
    qApp->removeEventFilter(&swallower);

    if (asked == 0) {
        QTRY_VERIFY(!w.window.isVisible());
        QVERIFY(!w.window.quitQuestion());
        return;
    }
    QTRY_VERIFY(shownQuestion(w.window));
    QMessageBox* question = shownQuestion(w.window);
    QCOMPARE(w.runtime->unsavedChangeCount(), asked);
    QCOMPARE(question->text(), MainWindow::unsavedQuestionText(asked));
    QVERIFY(question->informativeText().contains("lost"));
    QCOMPARE(question->defaultButton()->text(), QString("Keep Open"));
    QCOMPARE(question->escapeButton(), question->defaultButton());
    QVERIFY(w.window.isVisible());
    QVERIFY(w.window.messageBars()->errorBar()->isVisible());
    QVERIFY(w.runtime->statusMessage() != QString::fromUtf8("Saving\u2026"));
    // Asked again while the question is open, it is the same question.
    QVERIFY(!w.window.close());
    QCOMPARE(shownQuestion(w.window), question);
    if (asked == 2) {
        mossbridge::testing::saveLightAndDark(w.window, "two-failures-asked-1240x820");
        mossbridge::testing::saveLightAndDark(*question, "quit-question");
    }

    if (answer == "Quit Anyway") {
        QPushButton* quit = nullptr;
        for (QAbstractButton* button : question->buttons()) {
            if (button->text() == answer) quit = qobject_cast<QPushButton*>(button);
        }
        QVERIFY(quit);
        QTest::mouseClick(quit, Qt::LeftButton);
        QTRY_VERIFY(!w.window.isVisible());
        return;
    }
    if (answer == "Keep Open") {
        QTest::mouseClick(question->defaultButton(), Qt::LeftButton);
    } else {
        QTest::keyClick(question, answer == "Return" ? Qt::Key_Return : Qt::Key_Escape);
    }
    QTRY_VERIFY(!shownQuestion(w.window));
    QTest::qWait(50);
    QVERIFY(w.window.isVisible());
    QCOMPARE(w.runtime->unsavedChangeCount(), asked);
    // Closing again asks again.
    QTRY_COMPARE(QApplication::activeWindow(), &w.window);
    QTest::keyClick(&w.window, Qt::Key_Q, Qt::ControlModifier);
    QTRY_VERIFY(shownQuestion(w.window));
    QCOMPARE(shownQuestion(w.window)->text(), MainWindow::unsavedQuestionText(asked));
    QTest::keyClick(shownQuestion(w.window), Qt::Key_Escape);
    QTRY_VERIFY(!shownQuestion(w.window));
    QVERIFY(w.window.isVisible());
}

void WindowMessagesTests::quitAsksAboutANoteTheDiskRefusedAndKeepsItsText() {
    mossbridge::testing::FaultyVFS disk;
    AppFixture fixture;
    Window w(fixture.runtimeWithDemoLedger());
    w.runtime->setSection(AppSection::transactions);
    auto* transactions = qobject_cast<TransactionsView*>(w.window.currentScreen());
    QVERIFY(transactions);
    // A transaction with no note yet, so the field holds just what is typed (the demo's order follows its ids).
    UUID first;
    for (const auto& transaction : w.runtime->ledger().activeTransactions()) {
        if (transaction->note.empty()) {
            first = transaction->id;
            break;
        }
    }
    QVERIFY(!first.isNil());
    transactions->select({first});
    transactions->openDetails({first});
    settle();
    auto* note = transactions->findChild<QPlainTextEdit*>("noteField");
    QVERIFY(note && note->isVisible());

    // The disk refuses every write: the note typed and sent with Return is not saved, and the bar says so.
    disk.failAt(1, true);
    note->setFocus();
    QTest::keyClicks(note, "split with Ana");
    QTest::keyClick(note, Qt::Key_Return);
    QTRY_VERIFY(!w.runtime->isSaving());
    QCOMPARE(w.runtime->unsavedChangeCount(), 1);
    QVERIFY(w.runtime->errorMessage().contains("note"));

    // Ctrl+Q asks before the note is lost; Keep Open (Return) leaves the window and the typed note as they were.
    QTest::keyClick(&w.window, Qt::Key_Q, Qt::ControlModifier);
    QTRY_VERIFY(shownQuestion(w.window));
    QCOMPARE(shownQuestion(w.window)->text(), QString("1 change couldn't be saved."));
    QTest::keyClick(shownQuestion(w.window), Qt::Key_Return);
    QTRY_VERIFY(!shownQuestion(w.window));
    QVERIFY(w.window.isVisible());
    QCOMPARE(note->toPlainText(), QString("split with Ana"));

    // Saved on a retry, the change is no longer counted: quitting closes without a question.
    disk.disarm();
    note->setFocus();
    QTest::keyClick(note, Qt::Key_Return);
    QTRY_VERIFY(!w.runtime->isSaving());
    QCOMPARE(w.runtime->unsavedChangeCount(), 0);
    QVERIFY(noteOnAnyTransaction(w.runtime->ledger(), "split with Ana"));
    QTest::keyClick(&w.window, Qt::Key_Q, Qt::ControlModifier);
    QTRY_VERIFY(!w.window.isVisible());
    QVERIFY(!w.window.quitQuestion());
}

namespace {

// Every text the status strip showed while writes waited, in order, from its creation on.
struct StripTexts {
    explicit StripTexts(LedgerRuntime& runtime) {
        QObject::connect(&runtime, &LedgerRuntime::statusMessageChanged, &context,
                         [this, &runtime](const QString& text) {
                             if (runtime.isSaving()) seen << text;
                         });
    }
    QObject context;
    QStringList seen;
};

}  // namespace

void WindowMessagesTests::savingHoldsTheStripForTheWholeWait_data() {
    QTest::addColumn<QString>("landing");  // what lands while the window waits, with its confirmation
    QTest::newRow("the undo of an import: \"Removed the import of …\"") << QString("undo");
    QTest::newRow("a restore: \"Restored the backup from …\"") << QString("restore");
}

// Closing while writes wait: "Saving…" holds the strip until the window closes, also when a write that lands
// meanwhile confirms itself and the wait goes on after it, long past a confirmation's time.
void WindowMessagesTests::savingHoldsTheStripForTheWholeWait() {
    QFETCH(QString, landing);
    AppFixture fixture;
    Window w(fixture.runtimeWithDemoLedger());
    w.window.setStatusLifetimeMs(100);
    LedgerRuntime& runtime = *w.runtime;
    const Date now = fixture.now();
    if (landing == "restore") {
        runtime.backUpNow();
        QVERIFY(mossbridge::testing::waitForWorker(runtime));
        runtime.setStatusMessage({});
    }
    const std::vector<BackupManager::Info> backups = runtime.backups().list();
    const std::vector<ImportBatch> batches = runtime.ledger().batches.values();
    QVERIFY(!batches.empty() && !backups.empty());
    const ImportBatch batch = batches.front();

    // A write in flight, what lands behind it, and a write held behind that.
    Gate first, last;
    int answered = 0;
    runtime.edit(heldAway("the filing", first, [now](Ledger& ledger) {
        return mossbridge::testing::addNote(ledger, "first", now);
    }), nullptr, [&answered](bool) { ++answered; });
    if (landing == "undo") {
        ImportModel::of(runtime).undoImport(batch);
    } else {
        runtime.restore(backups.front());
    }
    runtime.edit(heldAway("the note", last, [now](Ledger& ledger) {
        return mossbridge::testing::addNote(ledger, "last", now);
    }), nullptr, [&answered](bool) { ++answered; });

    // Quit from the keyboard with the focus on a confirmation's "Dismiss": the notice has nothing to dismiss, and
    // the focus waits in the strip, not on a control of the screen.
    runtime.setStatusMessage("Saved Layout.json.");
    QPushButton* dismiss = w.window.messageBars()->statusBar()->dismissButton();
    dismiss->setFocus(Qt::TabFocusReason);
    StripTexts strip(runtime);
    QTest::keyClick(dismiss, Qt::Key_Q, Qt::ControlModifier);
    QVERIFY(w.window.isVisible());
    QCOMPARE(w.window.messageBars()->statusBar()->text(), QString::fromUtf8("Saving\u2026"));
    QVERIFY(!dismiss->isVisible());
    QTRY_VERIFY(QApplication::focusWidget() == w.window.messageBars()->statusStrip());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCOMPARE(runtime.statusMessage(), QString::fromUtf8("Saving\u2026"));
    first.open = true;
    if (landing == "undo") {
        const auto kept = [&] {
            for (const ImportBatch& listed : runtime.ledger().batches) {
                if (listed.id == batch.id) return true;
            }
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(!kept(), 20000);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(!runtime.isRestoring(), 20000);
    }
    // It landed and the window waits on, for longer than a confirmation shows.
    QTest::qWait(400);
    QVERIFY(runtime.isSaving());
    QVERIFY(w.window.isVisible());
    QVERIFY(w.window.messageBars()->statusBar()->isVisible());
    QCOMPARE(w.window.messageBars()->statusBar()->text(), QString::fromUtf8("Saving\u2026"));
    QCOMPARE(runtime.statusMessage(), QString::fromUtf8("Saving\u2026"));
    last.open = true;
    QTRY_VERIFY_WITH_TIMEOUT(!w.window.isVisible(), 20000);
    QCOMPARE(answered, 2);
    // Nothing else ever took the strip while the window waited.
    for (const QString& text : strip.seen) QCOMPARE(text, QString::fromUtf8("Saving\u2026"));
}

// "Mossbridge will restore the backup once the changes before it are saved." stays while the restore waits,
// however long, and goes when it starts; a confirmation that comes meanwhile shows for its time, then the notice is
// back.
void WindowMessagesTests::restoreNoticeStaysUntilTheRestoreStarts() {
    const QString notice("Mossbridge will restore the backup once the changes before it are saved.");
    AppFixture fixture;
    Window w(fixture.runtimeWithDemoLedger());
    w.window.setStatusLifetimeMs(100);
    LedgerRuntime& runtime = *w.runtime;
    runtime.backUpNow();
    QVERIFY(mossbridge::testing::waitForWorker(runtime));
    runtime.setStatusMessage({});
    MessageBar* bar = w.window.messageBars()->statusBar();

    Gate gate;
    const Date now = fixture.now();
    runtime.edit(heldAway("the filing", gate, [now](Ledger& ledger) {
        return mossbridge::testing::addNote(ledger, "held", now);
    }));
    runtime.restore(runtime.backups().list().front());
    QCOMPARE(bar->text(), notice);
    QTest::qWait(400);
    QVERIFY(bar->isVisible());
    QCOMPARE(bar->text(), notice);
    // It goes by itself when its work starts: nothing to dismiss.
    QVERIFY(!bar->dismissButton()->isVisible());

    runtime.setStatusMessage("Saved Layout.json.");
    QCOMPARE(bar->text(), QString("Saved Layout.json."));
    QVERIFY(bar->dismissButton()->isVisible());
    QTRY_COMPARE(bar->text(), notice);
    QTest::qWait(300);
    QCOMPARE(bar->text(), notice);

    StripTexts strip(runtime);
    gate.open = true;
    QTRY_VERIFY_WITH_TIMEOUT(!runtime.isRestoring(), 20000);
    QVERIFY(runtime.statusMessage().startsWith("Restored the backup from "));
    QTRY_VERIFY(runtime.statusMessage().isEmpty());
    QVERIFY(!strip.seen.contains(notice));
}

void WindowMessagesTests::fieldInUseKeepsItsPlaceAsTheBarComesAndGoes_data() {
    QTest::addColumn<int>("section");
    QTest::addColumn<QSize>("size");
    // Reports: the last budget field, the bar brought by its refused save and taken away by the retry that saves.
    QTest::newRow("reports-budgets-smallest") << int(AppSection::reports) << kSmallest;
    QTest::newRow("reports-budgets-default") << int(AppSection::reports) << kDefault;
    // Others: the lowest control of the page in view, the bar brought and taken away by the runtime's error text.
    QTest::newRow("settings-smallest") << int(AppSection::settings) << kSmallest;
    QTest::newRow("review-smallest") << int(AppSection::review) << kSmallest;
    QTest::newRow("review-default") << int(AppSection::review) << kDefault;
    QTest::newRow("settings-default") << int(AppSection::settings) << kDefault;
    QTest::newRow("import-smallest") << int(AppSection::importFiles) << kSmallest;
}

// The error bar takes its room above the screen and gives it back while a control of a long page has the focus, that
// control scrolled near the foot of the view: the control stays where the window draws it, once laid out and in every
// frame painted meanwhile.
void WindowMessagesTests::fieldInUseKeepsItsPlaceAsTheBarComesAndGoes() {
    QFETCH(int, section);
    QFETCH(QSize, size);
    mossbridge::testing::FaultyVFS disk;
    AppFixture fixture;
    Window w(fixture.runtimeWithDemoLedger(), size);
    w.runtime->setSection(AppSection(section));
    auto* reports = qobject_cast<ReportsView*>(w.window.currentScreen());
    QLineEdit* budget = nullptr;
    if (reports) {
        QVERIFY(mossbridge::testing::settle(*reports));
        reports->setTab(ReportTab::budgets);
        auto* tab = dynamic_cast<BudgetsTabView*>(reports->tabContent());
        QVERIFY(tab);
        std::optional<UUID> last;
        for (const auto& category : w.runtime->ledger().categories) {
            if (category.group == CategoryGroup::expense) last = category.id;
        }
        QVERIFY(last);
        budget = tab->editor(*last)->field();
    }
    // The Review page fills in from lists made on a worker: they are waited for, then the layout they make.
    if (auto* review = qobject_cast<ReviewView*>(w.window.currentScreen()))
        QVERIFY(mossbridge::testing::waitUntilUpToDate(*review));
    QVERIFY(mossbridge::testing::layoutAtRest(w.window));
    QScrollArea* area = pageArea(w.window.currentScreen());
    QVERIFY(area);
    QScrollBar* scroll = area->verticalScrollBar();
    scroll->setValue(scroll->maximum());
    settle();
    QVERIFY2(scroll->maximum() > 0, "the page is long enough to scroll");
    QWidget* control = budget ? static_cast<QWidget*>(budget) : lowestControlInView(area, 100);
    QVERIFY(control);
    if (budget) area->ensureWidgetVisible(budget);
    settle();
    control->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(control->hasFocus());
    const QPoint place = mossbridge::testing::drawnAt(control);
    const QString what = QString("%1 \"%2\"").arg(control->metaObject()->className(), control->objectName());
    MessageBar* bar = w.window.messageBars()->errorBar();

    for (const bool comes : {true, false}) {
        mossbridge::testing::DrawnPlaces frames(control);
        if (budget) {
            budget->setText(comes ? "321" : "322");
            if (comes) disk.failAt(1, /*sticky=*/true);
            QTest::keyClick(budget, Qt::Key_Return);
            QTRY_VERIFY(!w.runtime->isSaving());
            QCoreApplication::processEvents();
            disk.disarm();
            QVERIFY(mossbridge::testing::settle(*reports));
        } else {
            w.runtime->setErrorMessage(comes ? failure("the note") : QString());
        }
        QTRY_COMPARE(bar->isVisible(), comes);
        QVERIFY(mossbridge::testing::layoutAtRest(w.window));
        QVERIFY2(mossbridge::testing::drawnAt(control) == place,
                 qPrintable(QString("%1, bar %2: at %3, was at %4")
                                .arg(what, comes ? "came" : "went")
                                .arg(mossbridge::testing::drawnAt(control).y())
                                .arg(place.y())));
        QVERIFY2(frames.allAt(place), qPrintable(what + ": " + frames.describe()));
        QVERIFY(control->hasFocus());
    }
}

void WindowMessagesTests::listRowsStayUnderThePointerAsTheBarComesAndGoes_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("scrolled");  // percent of the list's range
    for (const QSize size : {kSmallest, kDefault}) {
        for (int scrolled : {0, 50, 100}) {
            QTest::addRow("%dx%d, %d%%", size.width(), size.height(), scrolled) << size << scrolled;
        }
    }
}

// The Transactions list scrolled to its top, middle or end: the error bar comes and goes above it, and the row under
// the pointer (the one at the middle of the list) is drawn where it was, once laid out and in every frame painted.
void WindowMessagesTests::listRowsStayUnderThePointerAsTheBarComesAndGoes() {
    QFETCH(QSize, size);
    QFETCH(int, scrolled);
    AppFixture fixture;
    Window w(fixture.runtimeWithDemoLedger(), size);
    w.runtime->setSection(AppSection::transactions);
    auto* view = qobject_cast<TransactionsView*>(w.window.currentScreen());
    QVERIFY(view);
    QTRY_VERIFY(!view->rebuilding());
    settle();
    auto* table = view->findChild<QTableView*>("transactionsTable");
    QVERIFY(table);
    QScrollBar* scroll = table->verticalScrollBar();
    QVERIFY2(scroll->maximum() > 0, "the list is long enough to scroll");
    scroll->setValue(scroll->maximum() * scrolled / 100);
    settle();
    const QPoint pointer = table->viewport()->rect().center();
    const QModelIndex row = table->indexAt(pointer);
    QVERIFY(row.isValid());
    const auto drawnRow = [&] {
        return table->viewport()->mapTo(&w.window, table->visualRect(row).topLeft());
    };
    const QPoint place = drawnRow();
    MessageBar* bar = w.window.messageBars()->errorBar();
    for (const bool comes : {true, false}) {
        RowFrames frames(table, row);
        const int viewportTop = mossbridge::testing::drawnAt(table->viewport()).y();
        w.runtime->setErrorMessage(comes ? failure("the note") : QString());
        QTRY_COMPARE(bar->isVisible(), comes);
        QVERIFY(mossbridge::testing::layoutAtRest(w.window));
        QVERIFY2(drawnRow() == place, qPrintable(QString("bar %1: the row at %2, was at %3")
                                                     .arg(comes ? "came" : "went")
                                                     .arg(drawnRow().y())
                                                     .arg(place.y())));
        // The list itself moved with the bar; each frame drew it scrolled by as much.
        const int moved = mossbridge::testing::drawnAt(table->viewport()).y() - viewportTop;
        QVERIFY(comes ? moved > 0 : moved < 0);
        QVERIFY2(frames.allAt(place), qPrintable(frames.describe()));
    }
}

void WindowMessagesTests::eachLineIsDismissedOnItsOwn_data() {
    QTest::addColumn<bool>("keyboard");
    QTest::newRow("clicked") << false;
    QTest::newRow("from the keyboard") << true;
}

// A restore that was not made and a note the disk refused each have their line. Dismissing the note's line takes the
// note's failure away (quitting no longer asks about it) and leaves the restore's line; dismissing that takes the bar
// away. A click leaves the focus in the field in use; from the keyboard the focus goes to the line that stays, then
// back to the field; the field stays where it is drawn throughout.
void WindowMessagesTests::eachLineIsDismissedOnItsOwn() {
    QFETCH(bool, keyboard);
    mossbridge::testing::FaultyVFS disk;
    AppFixture fixture;
    Window w(fixture.runtimeWithDemoLedger(), kSmallest);
    QVERIFY(mossbridge::testing::waitForWorker(*w.runtime));
    // A backup that is not a data file: restoring it is refused, and the data stays as it was.
    QDir().mkpath(fixture.backupsFolder());
    {
        QFile notData(fixture.backupsFolder() + "/Mossbridge-2026-03-01-000000-manual.sqlite");
        QVERIFY(notData.open(QIODevice::WriteOnly));
        notData.write("this is not a database");
    }
    std::optional<BackupManager::Info> damaged;
    for (const BackupManager::Info& info : BackupManager(fixture.backupsFolder().toStdString(), 30).list()) {
        if (info.reason == "manual") damaged = info;
    }
    QVERIFY(damaged);
    w.runtime->restore(*damaged);
    QVERIFY(mossbridge::testing::waitForWorker(*w.runtime));
    QCOMPARE(w.runtime->errorLines().size(), std::size_t(1));
    const QString restoreLine = w.runtime->errorLines().front().text;
    QVERIFY2(restoreLine.startsWith("Mossbridge couldn't restore the backup"), qPrintable(restoreLine));
    {
        disk.failAt(1, /*sticky=*/true);
        std::optional<bool> saved;
        w.runtime->edit(mossbridge::testing::noteOnTransaction(1, "refused", fixture.now()), nullptr,
                        [&saved](bool ok) { saved = ok; });
        QTRY_VERIFY(saved.has_value());
        disk.disarm();
        QVERIFY(!*saved);
    }
    QCOMPARE(w.runtime->unsavedChangeCount(), 1);
    QCOMPARE(w.runtime->errorLines().size(), std::size_t(2));

    w.runtime->setSection(AppSection::settings);
    QVERIFY(mossbridge::testing::layoutAtRest(w.window));
    QScrollArea* area = pageArea(w.window.currentScreen());
    QVERIFY(area);
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    settle();
    QWidget* field = lowestControlInView(area, 100);
    QVERIFY(field);
    field->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(field->hasFocus());
    const QPoint place = mossbridge::testing::drawnAt(field);

    MessageBar* bar = w.window.messageBars()->errorBar();
    QTRY_VERIFY(bar->isVisible());
    std::vector<QPushButton*> buttons = bar->lineDismissButtons();
    QCOMPARE(buttons.size(), std::size_t(2));
    QCOMPARE(bar->dismissButton(), buttons.front());
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        QCOMPARE(buttons[i]->accessibleName(), QString("Dismiss"));
        QCOMPARE(buttons[i]->accessibleDescription(), w.runtime->errorLines()[i].text);
    }
    QVERIFY2(w.runtime->errorLines()[1].text.contains("couldn't save the note"),
             qPrintable(w.runtime->errorLines()[1].text));

    // Dismisses the line of `button`, as the user does.
    auto dismiss = [&](QPushButton* button) {
        if (keyboard) {
            // Reached with Tab from the field in use.
            button->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY(button->hasFocus());
            QTest::keyClick(button, Qt::Key_Space);
        } else {
            clickCentre(button, &w.window);
        }
        QVERIFY(mossbridge::testing::layoutAtRest(w.window));
    };
    {
        mossbridge::testing::DrawnPlaces frames(field);
        dismiss(buttons[1]);
        QCOMPARE(w.runtime->errorLines().size(), std::size_t(1));
        QCOMPARE(w.runtime->errorLines().front().text, restoreLine);
        QCOMPARE(w.runtime->unsavedChangeCount(), 0);
        QVERIFY(bar->isVisible());
        QCOMPARE(bar->text(), restoreLine);
        QCOMPARE(bar->lineDismissButtons().size(), std::size_t(1));
        if (keyboard) {
            QTRY_VERIFY(bar->dismissButton()->hasFocus());
        } else {
            QTRY_VERIFY(field->hasFocus());
        }
        QCOMPARE(mossbridge::testing::drawnAt(field), place);
        QVERIFY2(frames.allAt(place), qPrintable(frames.describe()));
    }
    {
        mossbridge::testing::DrawnPlaces frames(field);
        if (keyboard) {
            // Already on the line that stays.
            QTest::keyClick(bar->dismissButton(), Qt::Key_Space);
            QVERIFY(mossbridge::testing::layoutAtRest(w.window));
        } else {
            dismiss(bar->dismissButton());
        }
        QTRY_VERIFY(!bar->isVisible());
        QVERIFY(w.runtime->errorMessage().isEmpty());
        QTRY_VERIFY(field->hasFocus());
        QCOMPARE(mossbridge::testing::drawnAt(field), place);
        QVERIFY2(frames.allAt(place), qPrintable(frames.describe()));
    }
}

void WindowMessagesTests::aLineDismissedMovesNoPage_data() {
    QTest::addColumn<int>("section");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("scrolled");  // percent of the page's range
    QTest::addColumn<bool>("keyboard");
    const std::pair<const char*, AppSection> sections[] = {
        {"settings", AppSection::settings}, {"reports", AppSection::reports}, {"review", AppSection::review}};
    for (const auto& [name, section] : sections) {
        for (const QSize size : {kSmallest, kDefault}) {
            for (const int scrolled : {0, 50}) {
                for (const bool keyboard : {true, false}) {
                    QTest::addRow("%s %dx%d %s %s", name, size.width(), size.height(), scrolled == 0 ? "top" : "middle",
                                  keyboard ? "keyboard" : "click")
                        << int(section) << size << scrolled << keyboard;
                }
            }
        }
    }
}

// Two lines on the error bar over a page at its top or its middle, a field of the page in use. The second line is
// dismissed (from the keyboard: reached with Tab, pressed with Space; or clicked), then the one left, the focus
// going back to the field: in every frame painted meanwhile, nothing of the page that was in view moves, whatever
// has the focus as the bar gives its room back (a line's "Dismiss" or the field).
void WindowMessagesTests::aLineDismissedMovesNoPage() {
    QFETCH(int, section);
    QFETCH(QSize, size);
    QFETCH(int, scrolled);
    QFETCH(bool, keyboard);
    AppFixture fixture;
    Window w(fixture.runtimeWithDemoLedger(), size);
    w.runtime->showNotice("first", failure("the note"));
    w.runtime->showNotice("second", failure("the budget"));
    w.runtime->setSection(AppSection(section));
    if (auto* reports = qobject_cast<ReportsView*>(w.window.currentScreen())) {
        QVERIFY(mossbridge::testing::settle(*reports));
    }
    settledPlaces(w.window, w.window.messageBars());
    QScrollArea* area = pageArea(w.window.currentScreen());
    QVERIFY(area);
    QScrollBar* scroll = area->verticalScrollBar();
    QVERIFY2(scroll->maximum() > 0, "the page is long enough to scroll");
    scroll->setValue(scroll->maximum() * scrolled / 100);
    settle();
    QWidget* field = lowestControlInView(area, 0);
    QVERIFY(field);
    field->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(field->hasFocus());
    MessageBar* bar = w.window.messageBars()->errorBar();
    QVERIFY(bar->isVisible());
    QCOMPARE(bar->lineDismissButtons().size(), std::size_t(2));

    mossbridge::testing::StillPage page(&w.window, area, {}, /*checksFocus=*/false);
    QVERIFY(page.watchedCount() > 0);
    const QPoint place = mossbridge::testing::drawnAt(field);
    const auto dismiss = [&](QPushButton* button) {
        if (keyboard) {
            if (!button->hasFocus()) button->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY(button->hasFocus());
            QTest::keyClick(button, Qt::Key_Space);
        } else {
            clickCentre(button, &w.window);
        }
    };
    const int barHeight = bar->height();
    dismiss(bar->lineDismissButtons()[1]);
    QTRY_COMPARE(w.runtime->errorLines().size(), std::size_t(1));
    QVERIFY(page.checkOnceLaidOut());
    QVERIFY2(bar->height() < barHeight, "the bar gave back the line's room");
    QVERIFY2(page.firstMove().isEmpty(), qPrintable("the line went: " + page.moves()));
    QVERIFY(keyboard ? bar->dismissButton()->hasFocus() : field->hasFocus());

    dismiss(bar->dismissButton());
    QTRY_VERIFY(!bar->isVisible());
    QVERIFY(page.checkOnceLaidOut());
    QVERIFY2(page.firstMove().isEmpty(), qPrintable("the bar went: " + page.moves()));
    QTRY_VERIFY(field->hasFocus());
    QCOMPARE(mossbridge::testing::drawnAt(field), place);
}

void WindowMessagesTests::everyLineReadsWholeAndEveryDismissIsReached_data() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("1000x680") << kSmallest;
    QTest::newRow("1600x1200") << QSize(1600, 1200);
}

// Two lines up to seven, at the smallest window (which lacks the room for the most) and a tall one: each line is
// whole and no wider than the bar, the bar shows every row or, short of room, as many whole rows as the window leaves
// it, and Tab walks every line's "Dismiss" in the lines' order, each in sight when it has the focus.
void WindowMessagesTests::everyLineReadsWholeAndEveryDismissIsReached() {
    QFETCH(QSize, size);
    AppFixture fixture;
    Window w(fixture.runtimeWithDemoLedger(), size);
    w.runtime->setSection(AppSection::transactions);
    MessageBar* bar = w.window.messageBars()->errorBar();
    MessageTextArea* area = bar->textArea();
    for (int count = 2; count <= 7; ++count) {
        for (int i = 0; i < count; ++i) {
            w.runtime->showNotice("line " + QString::number(i), failure("change " + QString::number(i + 1)));
        }
        settle();
        const QString where = QString("%1 lines at %2x%3").arg(count).arg(size.width()).arg(size.height());
        QVERIFY2(bar->isVisible(), qPrintable(where));
        QCOMPARE(w.window.size(), size);
        const std::vector<QLabel*> labels = bar->lineLabels();
        const std::vector<QPushButton*> buttons = bar->lineDismissButtons();
        QCOMPARE(labels.size(), std::size_t(count));
        QCOMPARE(buttons.size(), std::size_t(count));
        for (int i = 0; i < count; ++i) {
            QLabel* label = labels[std::size_t(i)];
            QCOMPARE(label->text(), failure("change " + QString::number(i + 1)));
            // Whole: every wrapped line of it is in the label, and the label is no wider than the bar's text.
            QVERIFY2(label->height() >= label->heightForWidth(label->width()), qPrintable(where));
            QVERIFY2(label->mapTo(area->viewport(), QPoint(label->width(), 0)).x() <= area->viewport()->width(),
                     qPrintable(where));
        }
        // Without scrolling while the window has room; beyond, whole rows, and the page keeps its least height.
        const QString fault = mossbridge::testing::errorBarFault(w.window);
        QVERIFY2(fault.isEmpty(), qPrintable(where + ": " + fault));
        if (size.height() > 1000) QVERIFY2(!area->verticalScrollBar()->isVisible(), qPrintable(where));
        if (count == 7 && size == kSmallest) QVERIFY2(area->verticalScrollBar()->isVisible(), qPrintable(where));

        // Tab walks the lines' Dismiss buttons in order, each scrolled into sight.
        buttons.front()->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY2(buttons.front()->hasFocus(), qPrintable(where));
        for (int i = 1; i < count; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QTRY_VERIFY2(buttons[std::size_t(i)]->hasFocus(), qPrintable(where + QString(": line %1").arg(i + 1)));
            QTRY_VERIFY2(centreInSight(buttons[std::size_t(i)], &w.window),
                         qPrintable(where + QString(": line %1").arg(i + 1)));
        }
        if (count == 3) {
            mossbridge::testing::saveLightAndDark(w.window, "error-bar-three-lines-" + where.section(' ', -1));
            // The last line, its "Dismiss" in use, goes by itself: the focus goes to the line before, not elsewhere.
            w.runtime->clearNotice("line 2");
            settle();
            QCOMPARE(bar->lineDismissButtons().size(), std::size_t(2));
            QTRY_VERIFY2(bar->lineDismissButtons().back()->hasFocus(), qPrintable(where));
        }
        w.window.currentScreen()->setFocus();
        for (int i = 0; i < count; ++i) w.runtime->clearNotice("line " + QString::number(i));
        settle();
        QVERIFY(!bar->isVisible());
    }
}

void WindowMessagesTests::theLinesLeftStayWholeInEveryFrame_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<bool>("keyboard");
    for (const QSize size : {kSmallest, QSize(1000, 1100)}) {
        for (const bool dark : {false, true}) {
            for (const bool keyboard : {false, true}) {
                QTest::addRow("%dx%d %s %s", size.width(), size.height(), dark ? "dark" : "light",
                              keyboard ? "keyboard" : "click")
                    << size << dark << keyboard;
            }
        }
    }
}

// A long sentence (two lines or more) and a short one on the error bar; one is dismissed (clicked, or reached with
// Tab and pressed with Space), then new lines come and go: in every frame the window paints, each line left is drawn
// whole, as tall as its lines, and the bar grows with a new line rather than scroll, while the window has room.
void WindowMessagesTests::theLinesLeftStayWholeInEveryFrame() {
    QFETCH(QSize, size);
    QFETCH(bool, dark);
    QFETCH(bool, keyboard);
    SkinStore::shared().update({Skin::forest, dark ? AppearanceMode::dark : AppearanceMode::light, false});
    const auto lightAgain =
        qScopeGuard([] { SkinStore::shared().update({Skin::forest, AppearanceMode::light, false}); });
    AppFixture fixture;
    Window w(fixture.runtimeWithDemoLedger(), size);
    w.runtime->setSection(AppSection::settings);
    QVERIFY(mossbridge::testing::layoutAtRest(w.window));
    MessageBar* bar = w.window.messageBars()->errorBar();
    const QString longLine = failure("the note") + " " + failure("the budget");
    const QString shortLine = QStringLiteral("Mossbridge couldn't restore the backup.");
    const auto dismiss = [&](QPushButton* button) {
        if (keyboard) {
            button->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY(button->hasFocus());
            QTest::keyClick(button, Qt::Key_Space);
        } else {
            clickCentre(button, &w.window);
        }
    };
    const struct {
        const char* name;
        QStringList kept;  // the line keys left, in order
    } kept[] = {{"the short line dismissed", {"long"}}, {"the long line dismissed", {"short"}}};
    for (const auto& step : kept) {
        const QString where = QString(step.name);
        w.runtime->showNotice("long", longLine);
        w.runtime->showNotice("short", shortLine);
        QVERIFY(mossbridge::testing::layoutAtRest(w.window));
        QCOMPARE(bar->lineDismissButtons().size(), std::size_t(2));
        WholeLines frames(bar);
        QVERIFY2(WholeLines::faultNow(bar).isEmpty(), qPrintable(where + ", two lines: " + WholeLines::faultNow(bar)));
        dismiss(bar->lineDismissButtons()[step.kept.front() == "long" ? 1 : 0]);
        QTRY_COMPARE(bar->lineDismissButtons().size(), std::size_t(1));
        QVERIFY(mossbridge::testing::layoutAtRest(w.window));
        QVERIFY2(frames.firstFault().isEmpty(), qPrintable(where + ": " + frames.firstFault()));
        QVERIFY2(WholeLines::faultNow(bar).isEmpty(), qPrintable(where + ": " + WholeLines::faultNow(bar)));
        QVERIFY2(frames.frames() > 0, "the window painted");
        // A line dismissed before leaves the bar growing for new ones (while the window has room): three lines, then
        // two, then one again.
        w.runtime->showNotice("third", QStringLiteral("Mossbridge couldn't save the category."));
        w.runtime->showNotice("fourth", shortLine + " Try another backup.");
        QVERIFY(mossbridge::testing::layoutAtRest(w.window));
        QVERIFY2(frames.firstFault().isEmpty(), qPrintable(where + ", lines added: " + frames.firstFault()));
        dismiss(bar->lineDismissButtons().back());
        QTRY_COMPARE(bar->lineDismissButtons().size(), std::size_t(2));
        QVERIFY(mossbridge::testing::layoutAtRest(w.window));
        dismiss(bar->lineDismissButtons().back());
        QTRY_COMPARE(bar->lineDismissButtons().size(), std::size_t(1));
        QVERIFY(mossbridge::testing::layoutAtRest(w.window));
        QVERIFY2(frames.firstFault().isEmpty(), qPrintable(where + ", lines dismissed: " + frames.firstFault()));
        QVERIFY2(WholeLines::faultNow(bar).isEmpty(), qPrintable(where + ": " + WholeLines::faultNow(bar)));
        mossbridge::testing::savePicture(w.window, QString("error-bar-line-left-%1x%2-%3-%4-%5")
                                                       .arg(size.width())
                                                       .arg(size.height())
                                                       .arg(dark ? "dark" : "light", keyboard ? "keyboard" : "click",
                                                            step.kept.front()));
        w.window.currentScreen()->setFocus();
        for (const char* key : {"long", "short", "third", "fourth"}) w.runtime->clearNotice(key);
        QVERIFY(mossbridge::testing::layoutAtRest(w.window));
        QVERIFY(!bar->isVisible());
    }
}

QTEST_MAIN(WindowMessagesTests)
#include "WindowMessagesTests.moc"
