// The field in use on the Review page keeps its place in the window: a card saved, the next card's name field typed
// in while the save waits its turn, and the saved card leaving above it, at three window heights with the page at
// its top, middle and end; then the window's error bar coming and going. At the page's end, a card saved with the
// mouse goes with the focus, and nothing above it moves.

#include <algorithm>
#include <atomic>
#include <optional>
#include <chrono>
#include <functional>
#include <limits>
#include <string>
#include <thread>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "AppTestSupport.h"
#include "Appearance/SkinStore.h"
#include "WriteGate.h"
#include "DrawnPlace.h"
#include "FocusFrames.h"
#include "Intelligence/IntelligenceController.h"
#include "Intelligence/ScriptedModel.h"
#include "Review/ModelHooks.h"
#include "Review/ReviewView.h"
#include "Rules/RuleEditorSheet.h"
#include "ReviewHousehold.h"
#include "ReviewTestSupport.h"
#include "Runtime/LedgerRuntime.h"
#include "Shell/MainWindow.h"
#include "Shell/MessageBar.h"
#include "ShownWindow.h"
#include "LayoutAtRest.h"
#include "Pictures.h"
#include "StillPage.h"

using namespace mossbridge;
using mossbridge::testing::AppFixture;
using mossbridge::testing::drawnAt;

using mossbridge::testing::Gate;

namespace {

// The demo household with `extra` more groups waiting, each of its own bank text: a page that scrolls.
Ledger longQueue(const Ledger& demo, LocalDate today, int extra) {
    static const char* const kWords[] = {"ALDER", "BIRCH", "CEDAR", "DOGWOOD", "ELM", "FIR", "GINKGO", "HAZEL",
                                         "IRONWOOD", "JUNIPER", "KATSURA", "LARCH", "MAPLE", "NUTMEG", "OAK"};
    Ledger ledger = demo;
    for (int i = 0; i < extra; ++i) {
        const std::string text = std::string(kWords[i % 15]) + " " + kWords[(i / 15 + 3) % 15] + " TRADING";
        ledger.transactions.put(
            mossbridge::testing::plainTransaction(ledger.accounts[0].id, today.addingDays(-3), -1000 - 17 * i, text));
    }
    return ledger;
}

ReviewGroupCard* cardFor(ReviewView& view, const std::string& groupID) {
    for (ReviewGroupCard* card : view.cards()) {
        if (card->group().id == groupID) return card;
    }
    return nullptr;
}

void settle() {
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// The small household's card and categories with `groups` groups waiting in Review, each of its own bank text and of
// one to three charges; nothing else is listed.
Ledger queueOf(int groups) {
    static const char* const kMerchants[] = {"ALDER", "BIRCH", "CEDAR", "DOGWOOD", "ELM", "FIR", "GINKGO", "HAZEL"};
    Ledger ledger;
    const Ledger household = mossbridge::testing::reviewHousehold();
    ledger.accounts = household.accounts;
    ledger.categories = household.categories;
    int next = 100;
    for (int i = 0; i < groups; ++i) {
        const std::string text = std::string(kMerchants[i % 8]) + " " + kMerchants[(i / 8) % 8] + " GOODS";
        for (int n = 0; n <= i % 3; ++n) {
            ledger.transactions.put(mossbridge::testing::cardCharge(next++, 2 + n * 3, -900 - 13 * i - n, text));
        }
    }
    return ledger;
}

QString failure() {
    return QStringLiteral(
        "Mossbridge couldn't save the note: the disk refused the write. Free some space or check the data folder, then "
        "try again. (disk I/O error while writing page 4 of the data file)");
}

// Whether what lies in a page's view on one side of a line moves as one, in every frame its window paints while a test
// watches: every widget shown there when made that `watched` accepts drawn as far above or below where it was as the
// others, whatever that is. Notes the first frame where they part.
class MovesAsOne : public QObject {
public:
    MovesAsOne(QWidget* window, QScrollArea* page, const std::function<bool(const QWidget*)>& watched)
        : window_(window) {
        const QWidget* viewport = page->viewport();
        const QRect view(drawnAt(viewport), viewport->size());
        for (QWidget* widget : page->widget()->findChildren<QWidget*>()) {
            const QPoint at = drawnAt(widget);
            if (widget->isVisible() && watched(widget) && QRect(at, widget->size()).intersects(view))
                places_.append({widget, at});
        }
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~MovesAsOne() override { QCoreApplication::instance()->removeEventFilter(this); }

    int watchedCount() const { return static_cast<int>(places_.size()); }
    const QString& firstParting() const { return first_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const auto* painted = qobject_cast<QWidget*>(watched);
        if (event->type() != QEvent::Paint || !painted || painted->window() != window_) return false;
        ++frames_;
        // Up and down: a row whose control went closes up sideways.
        std::optional<int> offset;
        for (const auto& [widget, was] : std::as_const(places_)) {
            if (!widget || !widget->isVisible()) continue;
            const int by = drawnAt(widget).y() - was.y();
            if (!offset) offset = by;
            if (by != *offset && first_.isEmpty()) {
                first_ = QString("%1 moved by %2 px, the first by %3 px, in frame %4")
                             .arg(QString::fromLatin1(widget->metaObject()->className()))
                             .arg(by)
                             .arg(*offset)
                             .arg(frames_);
            }
        }
        return false;
    }

private:
    QPointer<QWidget> window_;
    QList<std::pair<QPointer<QWidget>, QPoint>> places_;
    int frames_ = 0;
    QString first_;
};

}  // namespace

class ReviewFieldPlaceTests : public QObject {
    Q_OBJECT

private slots:
    void theFieldInUseStaysWhereItIs_data();
    void theFieldInUseStaysWhereItIs();
    void atTheEndTheBarComesAndIsDismissed_data();
    void atTheEndTheBarComesAndIsDismissed();
    void aCardGoingWithTheFocusAtTheEndMovesNothingAboveIt_data();
    void aCardGoingWithTheFocusAtTheEndMovesNothingAboveIt();
    void approveKeepsItsPlaceAsANewSuggestionLands_data();
    void approveKeepsItsPlaceAsANewSuggestionLands();
    void aModelRunAskedFromTheKeyboardMovesNothing_data();
    void aModelRunAskedFromTheKeyboardMovesNothing();
};

void ReviewFieldPlaceTests::theFieldInUseStaysWhereItIs_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("scrolled");
    for (const QSize size : {QSize(1000, 680), QSize(1240, 820), QSize(1400, 1400)}) {
        for (const QString& scrolled : {QStringLiteral("top"), QStringLiteral("middle"), QStringLiteral("end")}) {
            QTest::newRow(qPrintable(QString("%1x%2-%3").arg(size.width()).arg(size.height()).arg(scrolled)))
                << size << scrolled;
        }
    }
}

void ReviewFieldPlaceTests::theFieldInUseStaysWhereItIs() {
    QFETCH(QSize, size);
    QFETCH(QString, scrolled);
    AppFixture fixture;
    mossbridge::testing::ShownWindow w(
        fixture.runtimeWith(longQueue(fixture.demoLedger(), LocalDate::today("America/Los_Angeles", fixture.now()), 14)),
        size);
    w.runtime->setSection(AppSection::review);
    auto* view = qobject_cast<ReviewView*>(w.window.currentScreen());
    QVERIFY(view);
    QVERIFY(mossbridge::testing::waitUntilUpToDate(*view));
    // Groups that need a treatment are filed first, elsewhere: every card left can be saved as it is.
    for (ReviewGroupCard* card : view->cards()) {
        if (!card->isPaymentServiceGroup()) continue;
        LedgerEdit filing("the filing elsewhere", LedgerEdit::keyedByRecords(),
                          [ids = card->group().transactionIDs, name = card->group().displayName,
                           now = fixture.now()](Ledger& ledger) {
                              return ledger.classify(ids, name, TransactionKind::transfer, std::nullopt, false,
                                                     "Filed elsewhere", now);
                          });
        bool done = false;
        w.runtime->edit(filing, nullptr, [&done](bool ok) { done = ok; });
        QTRY_VERIFY(done);
    }
    QVERIFY(mossbridge::testing::waitUntilUpToDate(*view));
    auto* area = view->findChild<QScrollArea*>();
    QScrollBar* scroll = area->verticalScrollBar();
    // Every card made, the page scrolled where the row asks.
    QVERIFY(mossbridge::testing::everyCardMadeAtTheEnd(*view, *scroll));
    settle();
    QVERIFY(scroll->maximum() > 0);
    scroll->setValue(0);
    if (scrolled == "middle") scroll->setValue(scroll->maximum() / 2);
    if (scrolled == "end") scroll->setValue(scroll->maximum());
    settle();

    // The first card whose name field is wholly in view, with a card above it that can be saved.
    const QList<ReviewGroupCard*> cards = view->cards();
    ReviewGroupCard* saved = nullptr;
    ReviewGroupCard* next = nullptr;
    const auto inView = [&](const QWidget* widget) {
        const int top = widget->mapTo(area->viewport(), QPoint(0, 0)).y();
        return top >= 0 && top + widget->height() <= area->viewport()->height();
    };
    for (qsizetype i = 1; i < cards.size() && !next; ++i) {
        if (!inView(cards[i]->nameField()) || cards[i - 1]->isPaymentServiceGroup()) continue;
        saved = cards[i - 1];
        next = cards[i];
    }
    QLineEdit* field = next ? next->nameField() : nullptr;
    if (!next) {
        // The page's end shows the sections below the cards: the field in use is the open editor of a model filing.
        QPushButton* change = view->findChild<QPushButton*>("changeFiling");
        QVERIFY(change);
        change->click();
        QVERIFY(view->openModelFilingCard());
        settle();
        scroll->setValue(scroll->maximum());
        settle();
        field = view->openModelFilingCard()->nameField();
        // In a short window the editor is taller than the view: the page as near its end as shows the field.
        if (!inView(field)) scroll->setValue(scroll->value() + field->mapTo(area->viewport(), QPoint(0, 0)).y() - 24);
        settle();
        for (ReviewGroupCard* card : view->cards()) saved = card;
    }
    QString tops;
    for (ReviewGroupCard* card : cards) tops += QString(" %1").arg(card->nameField()->mapTo(area->viewport(), QPoint(0, 0)).y());
    QVERIFY2(field && inView(field),
             qPrintable(QString("a field in view below a card that can be saved: view %1, fields at%2, field at %3 %4")
                            .arg(area->viewport()->height())
                            .arg(tops)
                            .arg(field ? field->mapTo(area->viewport(), QPoint(0, 0)).y() : -1)
                            .arg(field && field->isVisible())));
    const std::string savedID = saved->group().id;
    saved->kindButton(TransactionKind::transfer)->click();
    QVERIFY(saved->saveButton()->isEnabled());

    // A write in flight: the card's filing waits its turn behind it.
    Gate gate;
    LedgerEdit held("the note", LedgerEdit::keyedByRecords(), [&gate, now = fixture.now()](Ledger& ledger) {
        gate.pass();
        return mossbridge::testing::addNote(ledger, "Checked with the receipt", now);
    });
    held.away = true;
    w.runtime->edit(held, nullptr, nullptr);
    QVERIFY(w.runtime->isSaving());
    QTest::mouseClick(saved->saveButton(), Qt::LeftButton);
    QVERIFY(saved->isFiling());
    settle();

    // The next card's name field clicked and typed in meanwhile.
    QTest::mouseClick(field, Qt::LeftButton);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(field));
    QTest::keyClicks(field, "Corner");
    const QString typed = field->text();
    settle();
    const QPoint place = drawnAt(field);

    {
        mossbridge::testing::DrawnPlaces frames(field);
        gate.open = true;
        QTRY_VERIFY_WITH_TIMEOUT(!w.runtime->isSaving(), 20000);
        QTRY_VERIFY(!cardFor(*view, savedID));
        QVERIFY(mossbridge::testing::waitUntilUpToDate(*view));
        settle();
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(field));
        QCOMPARE(field->text(), typed);
        QVERIFY2(drawnAt(field) == place, qPrintable(QString("the saved card left: the field at %1, was at %2")
                                                         .arg(drawnAt(field).y())
                                                         .arg(place.y())));
        QVERIFY2(frames.allAt(place), qPrintable(frames.describe()));
    }

    // The window's error bar comes and goes.
    MessageBar* bar = w.window.messageBars()->errorBar();
    for (const bool comes : {true, false}) {
        mossbridge::testing::DrawnPlaces frames(field);
        const int valueBefore = scroll->value();
        w.runtime->setErrorMessage(comes ? failure() : QString());
        QTRY_COMPARE(bar->isVisible(), comes);
        QVERIFY(mossbridge::testing::layoutAtRest(w.window));
        // Where the bar itself comes over the field's place, the field is at the view's edge, and back once it goes.
        QPoint wanted = place;
        wanted.setY(std::max(place.y(), drawnAt(area->viewport()).y()));
        QVERIFY2(drawnAt(field) == wanted, qPrintable(QString("the bar %1: the field at %4, was at %5 (scrolled %2 from %3)")
                                                         .arg(comes ? "came" : "went")
                                                         .arg(scroll->value()).arg(valueBefore)
                                                         .arg(drawnAt(field).y())
                                                         .arg(wanted.y())));
        QVERIFY2(frames.allAt(wanted), qPrintable(frames.describe()));
    }
}

void ReviewFieldPlaceTests::atTheEndTheBarComesAndIsDismissed_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("groups");
    QTest::addColumn<QString>("where");
    QTest::addColumn<bool>("byKeyboard");
    for (const QSize size : {QSize(1000, 680), QSize(1240, 820)}) {
        for (const int groups : {3, 5, 8, 20}) {
            for (const char* where : {"end", "end and sections", "under the top"}) {
                for (const bool byKeyboard : {false, true}) {
                    QTest::newRow(qPrintable(QString("%1 cards %2 %3x%4 %5")
                                                 .arg(groups)
                                                 .arg(where)
                                                 .arg(size.width())
                                                 .arg(size.height())
                                                 .arg(byKeyboard ? "keys" : "click")))
                        << size << groups << QString(where) << byKeyboard;
                }
            }
        }
    }
}

// The page scrolled to its end, with or without the sections below the cards, and the last card's name field typed
// in; or the page scrolled so that the lowest name field that can be brought there is just under the view's top, in
// the bar's way. The window's error bar comes, then "Dismiss" is
// clicked, or reached from the keyboard and pressed. In every frame the field is at its place, or, where the bar took the room it is drawn in, at the view's new
// top; once the bar is dismissed it is at its place again or stays where the bar put it, never anywhere else.
void ReviewFieldPlaceTests::atTheEndTheBarComesAndIsDismissed() {
    QFETCH(QSize, size);
    QFETCH(int, groups);
    QFETCH(QString, where);
    QFETCH(bool, byKeyboard);
    const bool sections = where == "end and sections";
    AppFixture fixture;
    Ledger ledger = queueOf(groups);
    // A pending charge that never posted and repeated hand filings: the sections below the cards show too.
    if (sections) ledger = mossbridge::testing::demoWithExtras(ledger, LocalDate::today("America/Los_Angeles", fixture.now()));
    mossbridge::testing::ShownWindow w(fixture.runtimeWith(ledger), size);
    w.runtime->setSection(AppSection::review);
    auto* view = qobject_cast<ReviewView*>(w.window.currentScreen());
    QVERIFY(view);
    auto* area = view->findChild<QScrollArea*>();
    QScrollBar* scroll = area->verticalScrollBar();
    QVERIFY(mossbridge::testing::everyCardMadeAtTheEnd(*view, *scroll));
    QCOMPARE(view->cards().size(), qsizetype(groups + (sections ? 1 : 0)));
    QTRY_VERIFY(!view->findChild<QPushButton*>("reviewRule") == !sections);
    settle();
    scroll->setValue(scroll->maximum());
    settle();

    QLineEdit* field = view->cards().last()->nameField();
    if (where == "under the top") {
        const auto valueFor = [&](const QWidget* widget) {
            return scroll->value() + widget->mapTo(area->viewport(), QPoint(0, 0)).y() - 10;
        };
        for (ReviewGroupCard* card : view->cards()) {
            if (valueFor(card->nameField()) >= 0 && valueFor(card->nameField()) <= scroll->maximum()) {
                field = card->nameField();
            }
        }
        if (valueFor(field) < 0 || valueFor(field) > scroll->maximum()) QSKIP("no field can be under the view's top");
        scroll->setValue(valueFor(field));
        settle();
        QCOMPARE(field->mapTo(area->viewport(), QPoint(0, 0)).y(), 10);
    }
    QTest::mouseClick(field, Qt::LeftButton);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(field));
    QTest::keyClick(field, Qt::Key_End);
    QTest::keyClicks(field, " Corner");
    settle();
    if (where == "end") QCOMPARE(scroll->value(), scroll->maximum());
    const QPoint place = drawnAt(field);

    MessageBar* bar = w.window.messageBars()->errorBar();
    QPoint pushed;
    {
        mossbridge::testing::DrawnPlaces frames(field);
        w.runtime->setErrorMessage(failure());
        QTRY_VERIFY(bar->isVisible());
        QVERIFY(mossbridge::testing::layoutAtRest(w.window));
        // Where the bar itself comes over the field's place, the field is at the view's new top.
        pushed = place;
        pushed.setY(std::max(place.y(), drawnAt(area->viewport()).y()));
        QVERIFY2(drawnAt(field) == pushed, qPrintable(QString("the bar came: the field at %1, was at %2, wanted at %3")
                                                          .arg(drawnAt(field).y())
                                                          .arg(place.y())
                                                          .arg(pushed.y())));
        QVERIFY2(frames.allAt(pushed), qPrintable(frames.describe()));
    }
    {
        mossbridge::testing::DrawnPlaces frames(field);
        if (byKeyboard) {
            // The focus on "Dismiss" moves nothing.
            bar->dismissButton()->setFocus(Qt::TabFocusReason);
            settle();
            QCOMPARE(drawnAt(field), pushed);
            QTest::keyClick(bar->dismissButton(), Qt::Key_Space);
        } else {
            QTest::mouseClick(bar->dismissButton(), Qt::LeftButton);
        }
        QTRY_VERIFY(!bar->isVisible());
        QVERIFY(mossbridge::testing::layoutAtRest(w.window));
        const QPoint now = drawnAt(field);
        QVERIFY2(now == place || now == pushed,
                 qPrintable(QString("dismissed: the field at %1, was at %2 before the bar and at %3 under it")
                                .arg(now.y())
                                .arg(place.y())
                                .arg(pushed.y())));
        for (const QPoint& frame : frames.frames()) {
            QVERIFY2(frame == place || frame == pushed,
                     qPrintable(QString("dismissed: %1 (the field was at %2, then at %3)")
                                    .arg(frames.describe())
                                    .arg(place.y())
                                    .arg(pushed.y())));
        }
        // The focus is back in the field, which stays in use.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(field));
    }
}

void ReviewFieldPlaceTests::aCardGoingWithTheFocusAtTheEndMovesNothingAboveIt_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("groups");
    QTest::addColumn<bool>("last");
    for (const QSize size : {QSize(1000, 680), QSize(1240, 820), QSize(1400, 1400)}) {
        for (const int groups : {3, 8}) {
            for (const bool last : {false, true}) {
                QTest::addRow("%d cards, %s, %dx%d", groups, last ? "the last saved" : "the one above the last saved",
                              size.width(), size.height())
                    << size << groups << last;
            }
        }
    }
}

// The page scrolled to its end, a card near it saved with the mouse: the focus waits in the card, which goes and
// hands it to the card below it (or above, for the last card). The page stays where it is: everything drawn above the
// card that went stays where it is in every frame, and the card below takes the place of the one that went.
void ReviewFieldPlaceTests::aCardGoingWithTheFocusAtTheEndMovesNothingAboveIt() {
    QFETCH(QSize, size);
    QFETCH(int, groups);
    QFETCH(bool, last);
    AppFixture fixture;
    mossbridge::testing::ShownWindow w(fixture.runtimeWith(queueOf(groups)), size);
    w.runtime->setSection(AppSection::review);
    auto* view = qobject_cast<ReviewView*>(w.window.currentScreen());
    QVERIFY(view);
    auto* area = view->findChild<QScrollArea*>();
    QScrollBar* scroll = area->verticalScrollBar();
    QVERIFY(mossbridge::testing::everyCardMadeAtTheEnd(*view, *scroll));
    settle();
    scroll->setValue(scroll->maximum());
    settle();

    const QList<ReviewGroupCard*> cards = view->cards();
    QCOMPARE(cards.size(), qsizetype(groups));
    ReviewGroupCard* saved = cards[last ? groups - 1 : groups - 2];
    QPointer<ReviewGroupCard> heir = cards[last ? groups - 2 : groups - 1];
    const std::string savedID = saved->group().id;
    saved->kindButton(TransactionKind::transfer)->click();
    QVERIFY(saved->saveButton()->isEnabled());
    settle();
    const int value = scroll->value();
    const QPoint savedField = drawnAt(saved->nameField());
    const QPoint heirField = drawnAt(heir->nameField());
    const int savedTop = drawnAt(saved).y();

    mossbridge::testing::StillPage page(
        &w.window, area, [&](const QWidget* widget) { return drawnAt(widget).y() + widget->height() <= savedTop; },
        false);
    QTest::mouseClick(saved->saveButton(), Qt::LeftButton);
    QTRY_VERIFY(!cardFor(*view, savedID));
    QVERIFY(page.checkOnceLaidOut([&] { return mossbridge::testing::waitUntilUpToDate(*view); }));
    QVERIFY2(page.firstMove().isEmpty(), qPrintable(QString("%1; the largest move %2 px over %3 frames")
                                                        .arg(page.firstMove())
                                                        .arg(page.largestMove())
                                                        .arg(page.frames())));
    QCOMPARE(scroll->value(), value);
    QVERIFY(heir);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(heir->nameField()));
    QCOMPARE(drawnAt(heir->nameField()), last ? heirField : savedField);
}

void ReviewFieldPlaceTests::approveKeepsItsPlaceAsANewSuggestionLands_data() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("1000x680") << QSize(1000, 680);
    QTest::newRow("1240x820") << QSize(1240, 820);
}

// The keyboard focus on a card's "Approve" as a new suggestion for its group lands: the banner is made again, and the
// focus goes to the new banner's "Approve", drawn where the old one was in every frame, the page where it was.
void ReviewFieldPlaceTests::approveKeepsItsPlaceAsANewSuggestionLands() {
    QFETCH(QSize, size);
    SkinStore::shared().applyAppearance();  // the window's own style, as the application has it
    AppFixture fixture;
    mossbridge::testing::ShownWindow w(fixture.runtimeWithDemoLedger(), size);
    w.runtime->setSection(AppSection::review);
    auto* view = qobject_cast<ReviewView*>(w.window.currentScreen());
    QVERIFY(view);
    QVERIFY(mossbridge::testing::waitUntilUpToDate(*view));
    auto* area = view->findChild<QScrollArea*>();
    QScrollBar* scroll = area->verticalScrollBar();
    // The suggestion of a rule for a group: its card shows it with "Approve".
    const auto suggest = [&](const ReviewGroup& group, const std::string& name, MatchMethod source) {
        Ledger copy = w.runtime->ledger();
        Suggestion suggestion;
        suggestion.merchantName = name;
        suggestion.kind = TransactionKind::expense;
        suggestion.source = source;
        suggestion.reason = "Looks like the charges before it";
        const LedgerDelta delta = copy.setSuggestion(suggestion, "test", group.transactionIDs);
        return mossbridge::testing::saveCopy(*w.runtime, delta, copy) && mossbridge::testing::waitUntilUpToDate(*view);
    };
    ReviewGroupCard* card = nullptr;
    for (ReviewGroupCard* shown : view->cards()) {
        if (!shown->isPaymentServiceGroup()) {
            card = shown;
            break;
        }
    }
    QVERIFY(card);
    if (!card->approveButton()) QVERIFY(suggest(card->group(), "Corner Market", MatchMethod::userRule));
    settle();
    QVERIFY(card->approveButton() && card->approveButton()->isVisible());
    QPushButton* approve = card->approveButton();
    area->ensureWidgetVisible(approve, 50, 120);
    settle();
    approve->setFocus(Qt::TabFocusReason);
    settle();
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(approve));
    const QPoint place = drawnAt(approve);
    const int scrolled = scroll->value();
    const ReviewGroup group = card->group();

    mossbridge::testing::FocusFrames frames(&w.window, scroll);
    QVERIFY(suggest(group, "Corner Grocer", MatchMethod::ai));
    QVERIFY(mossbridge::testing::waitUntilUpToDate(*view));
    QVERIFY(mossbridge::testing::layoutAtRest(w.window));
    ReviewGroupCard* after = cardFor(*view, group.id);
    QCOMPARE(after, card);
    QVERIFY(card->approveButton());
    QVERIFY(card->approveButton() != approve);  // the banner made again
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(card->approveButton()));
    const auto anApprove = [](const mossbridge::testing::FocusFrames::Frame& frame) {
        return frame.isButton && frame.text == QStringLiteral("Approve");
    };
    QVERIFY2(frames.focusAlways(anApprove, place.y()), qPrintable(frames.describe()));
    QVERIFY2(frames.scrolledAlways(scrolled), qPrintable(frames.describe()));
    QCOMPARE(drawnAt(card->approveButton()).y(), place.y());
}

void ReviewFieldPlaceTests::aModelRunAskedFromTheKeyboardMovesNothing_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("scrolled");
    QTest::addColumn<bool>("fromCard");
    for (const QSize size : {QSize(1000, 680), QSize(1240, 820)}) {
        for (const QString& scrolled : {QStringLiteral("top"), QStringLiteral("middle")}) {
            for (const bool fromCard : {true, false}) {
                QTest::newRow(qPrintable(QString("%1x%2-%3-%4")
                                             .arg(size.width())
                                             .arg(size.height())
                                             .arg(scrolled, fromCard ? "ask" : "bar")))
                    << size << scrolled << fromCard;
            }
        }
    }
}

// A run asked for from the keyboard (reached with Tab, pressed with Space): by a card's "Ask", the model suggesting a
// merchant for its group after a while, the banner coming in the card above its editor while the focus waits beside
// Ask and Ask going; or by the bar's "File with On-Device AI", which becomes the progress line with "Stop", the model
// answering nothing until the run is stopped. What the focus is on stays where it is drawn, as through any change
// above it: from the bar, nothing in view moves in any frame; from a card, nothing from the top of its editor down
// (the editor, the action row holding the focus, the cards below), the banner coming in above the editor and what lies
// above it (the card's title, the cards above) moving up as one. The focus stays in the card, or is back on the bar's
// button, where it was drawn.
void ReviewFieldPlaceTests::aModelRunAskedFromTheKeyboardMovesNothing() {
    QFETCH(QSize, size);
    QFETCH(QString, scrolled);
    QFETCH(bool, fromCard);
    AppFixture fixture;
    auto opened =
        fixture.runtimeWith(longQueue(fixture.demoLedger(), LocalDate::today("America/Los_Angeles", fixture.now()), 14));
    opened->defaults().setValue(ModelHooks::kAutoFileKey, !fromCard);
    auto model = std::make_shared<ScriptedModel>();
    model->setFallback([fromCard](const ModelRequest&) {
        if (!fromCard) return ScriptedModel::Reply::hang();
        ScriptedModel::Reply reply = ScriptedModel::Reply::structured(
            {{"merchant", "Corner Shop"}, {"category", "Dining"}, {"kind", "expense"}, {"reason", "Seen before."}});
        reply.delay = std::chrono::milliseconds(200);
        return reply;
    });
    auto* controller = new IntelligenceController(*opened, ModelGateway(model));
    mossbridge::testing::ShownWindow w(std::move(opened), size);
    w.runtime->setSection(AppSection::review);
    auto* view = qobject_cast<ReviewView*>(w.window.currentScreen());
    QVERIFY(view);
    QVERIFY(mossbridge::testing::waitUntilUpToDate(*view));
    auto* area = view->findChild<QScrollArea*>();
    QScrollBar* scroll = area->verticalScrollBar();
    QVERIFY(mossbridge::testing::everyCardMadeAtTheEnd(*view, *scroll));
    settle();
    QVERIFY2(scroll->maximum() > 0, "the page is long enough to scroll");
    scroll->setValue(scrolled == "top" ? 0 : scroll->maximum() / 2);
    settle();
    QPushButton* button = view->findChild<QPushButton*>(QStringLiteral("modelButton"));
    QPointer<ReviewGroupCard> card;
    if (fromCard) {
        // The card whose Ask is nearest the middle of the view.
        button = nullptr;
        int nearest = std::numeric_limits<int>::max();
        for (ReviewGroupCard* shown : view->cards()) {
            QPushButton* ask = shown->askButton();
            if (!ask || !ask->isVisible()) continue;
            const int from = std::abs(ask->mapTo(area->viewport(), QPoint(0, 0)).y() - area->viewport()->height() / 2);
            if (from < nearest) {
                nearest = from;
                button = ask;
                card = shown;
            }
        }
    }
    QVERIFY(button && button->isEnabled());
    area->ensureWidgetVisible(button, 50, 80);
    settle();
    button->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(button->hasFocus());
    settle();

    // Where the banner comes in: the top of the card's editor; nothing of the bar's run moves anything.
    QWidget* editorPlace = fromCard ? card->findChild<QWidget*>(QStringLiteral("editorPlace")) : nullptr;
    const int line = fromCard ? drawnAt(editorPlace).y() : std::numeric_limits<int>::min();
    // The action row's own controls close up sideways as Ask goes; the row itself stays.
    QWidget* actionRow = fromCard ? card->findChild<QWidget*>(QStringLiteral("actionRow")) : nullptr;
    mossbridge::testing::StillPage page(&w.window, area, [line, actionRow](const QWidget* widget) {
        return drawnAt(widget).y() >= line && !(actionRow && actionRow->isAncestorOf(widget));
    });
    MovesAsOne above(&w.window, area, [line](const QWidget* widget) { return drawnAt(widget).y() < line; });
    QVERIFY(!fromCard || above.watchedCount() > 1);
    QTest::keyClick(button, Qt::Key_Space);
    QTRY_VERIFY(controller->isSuggesting() && model->running() == 1);
    QVERIFY(!button->hasFocus());  // waiting beside it, or on Stop
    QWidget* waiting = QApplication::focusWidget();
    QVERIFY(waiting && (fromCard ? card->isAncestorOf(waiting) : waiting->objectName() == "modelStop"));
    QVERIFY(page.checkOnceLaidOut());
    QVERIFY2(page.firstMove().isEmpty(), qPrintable("as the run began: " + page.moves()));
    QVERIFY2(above.firstParting().isEmpty(), qPrintable("as the run began: " + above.firstParting()));
    mossbridge::testing::savePicture(w.window, QString("model-run-%1-running").arg(QTest::currentDataTag()));

    if (!fromCard) ModelHooks::stop(*w.runtime);
    QTRY_VERIFY(!controller->isSuggesting());
    QVERIFY(page.checkOnceLaidOut([&] { return mossbridge::testing::waitUntilUpToDate(*view); }));
    QVERIFY2(page.firstMove().isEmpty(), qPrintable("as the run ended: " + page.moves()));
    QVERIFY2(above.firstParting().isEmpty(), qPrintable("as the run ended: " + above.firstParting()));
    QVERIFY(page.frames() > 1 && page.watchedCount() > 1);
    if (fromCard) {
        // The model's suggestion shows in the very same card, Ask gone; the focus stays in the card.
        QVERIFY(card && view->cards().contains(card.data()));
        QVERIFY(card->group().suggestion && card->group().suggestion->source == MatchMethod::ai);
        QVERIFY(!card->askButton());
        QVERIFY(card->approveButton() && card->approveButton()->isVisible());
        // The banner stands over the editor, which stayed where it was drawn.
        const auto* banner = card->findChild<QWidget*>(QStringLiteral("suggestionBanner"));
        QVERIFY(banner && banner->isVisible());
        QCOMPARE(drawnAt(editorPlace).y(), line);
        QVERIFY(drawnAt(banner).y() + banner->height() <= line);
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus && card->isAncestorOf(focus) && focus != card->nameField());
    } else {
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(button));
    }
}

QTEST_MAIN(ReviewFieldPlaceTests)
#include "ReviewFieldPlaceTests.moc"
