// The Review page in the window as its queue changes under the user: a card typed into stays the very same card,
// with its text and its focus, when groups come above it (a saved card brought back by Edit › Undo, an import, a
// model's filing undone, the model's suggestions for the cards above), and the next keys go on into it. A row of the
// model's filings that goes moves nothing above it in any frame. And the page ends at its last box, whatever the
// number of cards and the window's size.

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "../Import/ImportTestSupport.h"
#include "AppTestSupport.h"
#include "DrawnPlace.h"
#include "Import/ImportModel.h"
#include "Intelligence/IntelligenceController.h"
#include "Intelligence/ScriptedModel.h"
#include "Matching/MerchantText.h"
#include "ModelTestLimits.h"
#include "Review/ModelHooks.h"
#include "Review/ReviewView.h"
#include "ReviewHousehold.h"
#include "ReviewTestSupport.h"
#include "Rules/RuleEditorSheet.h"
#include "Runtime/LedgerRuntime.h"
#include "Shell/AppMenus.h"
#include "Shell/MainWindow.h"
#include "ShownWindow.h"
#include "StillPage.h"
#include "RoundShare.h"

using namespace mossbridge;
using mossbridge::testing::AppFixture;
using mossbridge::testing::cardCharge;

namespace {

const char* const kMerchants[] = {"ALDER", "BIRCH", "CEDAR", "DOGWOOD", "ELM", "FIR", "GINKGO", "HAZEL"};

// The small household's card and categories with `groups` groups waiting in Review, each of its own bank text and of
// one to three charges; nothing else is listed (no model filing, no pending charge, no suggested rule).
Ledger queueOf(int groups) {
    Ledger ledger;
    const Ledger household = testing::reviewHousehold();
    ledger.accounts = household.accounts;
    ledger.categories = household.categories;
    int next = 100;
    for (int i = 0; i < groups; ++i) {
        const std::string text = std::string(kMerchants[i % 8]) + " " + kMerchants[(i / 8) % 8] + " " +
                                 kMerchants[(i / 64) % 8] + " GOODS";
        for (int n = 0; n <= i % 3; ++n) {
            ledger.transactions.put(cardCharge(next++, 2 + n * 3, -900 - 13 * i - n, text));
        }
    }
    return ledger;
}

// The queue the typing tests start from: five groups that can be saved as they are once made transfers.
Ledger fiveGroups() { return queueOf(5); }

// Where the keyboard's keys go: the widget with the focus.
QWidget* focused() { return QApplication::focusWidget(); }

void settle() {
    for (int i = 0; i < 6; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

ReviewGroupCard* cardFor(ReviewView& view, const std::string& groupID) {
    for (ReviewGroupCard* card : view.cards()) {
        if (card->group().id == groupID) return card;
    }
    return nullptr;
}

// Waits until the page shows the runtime's ledger as it is now, with every card it has a group for.
bool everyCardMade(ReviewView& view) {
    QScrollBar* scroll = view.findChild<QScrollArea*>()->verticalScrollBar();
    const bool made = QTest::qWaitFor(
        [&] {
            scroll->setValue(scroll->maximum());
            return view.isUpToDate() && view.cards().size() == static_cast<qsizetype>(view.groups().size());
        },
        20'000);
    if (!made) {
        qWarning("%lld cards of %zu groups, up to date %d, scrolled %d of %d", static_cast<long long>(view.cards().size()),
                 view.groups().size(), view.isUpToDate(), scroll->value(), scroll->maximum());
    }
    return made;
}

// Answers every group with a merchant named after its bank text, under Dining.
void answerEveryGroup(ScriptedModel& model) {
    model.setFallback([](const ModelRequest& request) {
        static const std::string opening = "\nCleaned: ";
        std::string key = "Shop";
        if (const std::size_t at = request.prompt.find(opening); at != std::string::npos) {
            const std::size_t from = at + opening.size();
            key = MerchantText::titleCase(request.prompt.substr(from, request.prompt.find('\n', from) - from));
        }
        return ScriptedModel::Reply::structured(
            {{"merchant", key}, {"category", "Dining"}, {"kind", "expense"}, {"reason", "Seen before."}});
    });
}

// Files the card as a transfer with its Save button, clicked, and waits for the outcome.
void saveWithTheMouse(ReviewGroupCard* card) {
    QTest::mouseClick(card->kindButton(TransactionKind::transfer), Qt::LeftButton);
    QVERIFY(card->saveButton()->isEnabled());
    QSignalSpy filed(card, &ReviewGroupCard::filed);
    QTest::mouseClick(card->saveButton(), Qt::LeftButton);
    QVERIFY(filed.wait(10'000));
    QCOMPARE(filed.first().first().toBool(), true);
}

}  // namespace

class ReviewCardsKeptTests : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { ModelHooks::install({}); }
    void init() { MOSSBRIDGE_TAKE_ROUND_OR_SKIP(); }
    void aCardTypedIntoStaysWhenGroupsComeAboveIt_data();
    void aCardTypedIntoStaysWhenGroupsComeAboveIt();
    void aCardWhoseGroupGetsASuggestionKeepsItsFocus_data();
    void aCardWhoseGroupGetsASuggestionKeepsItsFocus();
    void thePageEndsAtItsLastBox_data();
    void thePageEndsAtItsLastBox();
    void aLargeImportAboveTheCardInUseComesInSlices_data();
    void aLargeImportAboveTheCardInUseComesInSlices();
    void aModelFilingThatGoesMovesNothingAboveIt();
};

void ReviewCardsKeptTests::aCardTypedIntoStaysWhenGroupsComeAboveIt_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<QSize>("size");
    for (const QSize size : {QSize(1000, 680), QSize(1240, 820)}) {
        for (const char* change : {"saved card undone", "import", "model filing undone", "model suggestions above"}) {
            QTest::newRow(qPrintable(QString("%1 %2x%3").arg(change).arg(size.width()).arg(size.height())))
                << QString(change) << size;
        }
    }
}

// A card above the last one settled (by its own Save, or by the model's filing asked for with its Ask), " Corner"
// typed at the end of the last card's Merchant field, then the queue changes above it. The last card is the same
// widget with the same text and the focus; the cards follow the queue; and the next keys go on into that field,
// renaming nothing else.
void ReviewCardsKeptTests::aCardTypedIntoStaysWhenGroupsComeAboveIt() {
    QFETCH(QString, change);
    QFETCH(QSize, size);
    AppFixture fixture;
    auto opened = fixture.runtimeWith(fiveGroups());
    opened->defaults().setValue(QString::fromUtf8(IntelligenceController::kAutoFileKey),
                                change == "model filing undone");
    opened->defaults().setValue(QString::fromUtf8(IntelligenceController::kTidyNamesKey), false);
    opened->defaults().setValue(QString::fromUtf8(IntelligenceController::kAutoSuggestKey), false);
    auto model = std::make_shared<ScriptedModel>();
    answerEveryGroup(*model);
    auto* controller =
        new IntelligenceController(*opened, ModelGateway(model, testing::sameModelLimits(std::chrono::seconds(60))));
    testing::ShownWindow w(std::move(opened), size);
    LedgerRuntime& runtime = *w.runtime;
    runtime.setSection(AppSection::review);
    auto* view = qobject_cast<ReviewView*>(w.window.currentScreen());
    QVERIFY(view);
    QVERIFY(everyCardMade(*view));
    QCOMPARE(view->cards().size(), qsizetype(5));
    auto* area = view->findChild<QScrollArea*>();

    // A card above the last one is settled.
    const QList<ReviewGroupCard*> before = view->cards();
    const std::string settledID = before[1]->group().id;
    const UUID settledMember = before[1]->group().transactionIDs.front();
    if (change == "saved card undone") {
        saveWithTheMouse(before[1]);
    } else if (change == "model filing undone") {
        QVERIFY(before[1]->askButton());
        QTest::mouseClick(before[1]->askButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!controller->isSuggesting(), 10'000);
        QVERIFY(runtime.ledger().transaction(settledMember)->method == MatchMethod::ai);
    }
    QVERIFY(testing::waitUntilUpToDate(*view));
    settle();
    if (change == "saved card undone" || change == "model filing undone") QVERIFY(!cardFor(*view, settledID));

    // " Corner" typed at the end of the last card's Merchant field.
    QPointer<ReviewGroupCard> last = view->cards().last();
    const std::string lastID = last->group().id;
    QLineEdit* field = last->nameField();
    area->ensureWidgetVisible(field);
    settle();
    QTest::mouseClick(field, Qt::LeftButton);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(field));
    QTest::keyClick(focused(), Qt::Key_End);
    QTest::keyClicks(focused(), " Corner");
    const QString typed = QString::fromStdString(last->group().displayName) + " Corner";
    QCOMPARE(field->text(), typed);
    settle();
    const QPoint place = field->mapTo(&w.window, QPoint(0, 0));

    // The queue changes above it.
    if (change == "saved card undone" || change == "model filing undone") {
        QAction* undo = w.window.menus()->undoAction();
        QVERIFY(undo->isEnabled());
        undo->trigger();
        QVERIFY(testing::waitForSaves(runtime));
    } else if (change == "import") {
        // A file whose CORNER CAFE charges outnumber any group's, and a HILLTOP charge larger than the last card's.
        ImportModel& imports = ImportModel::of(runtime);
        const QString path = fixture.folder() + "/Chase1234.csv";
        testing::writeText(path,
                           "Details,Posting Date,Description,Amount,Type,Balance,Check or Slip #\n"
                           "DEBIT,03/10/2026,CORNER CAFE,-4.50,DEBIT_CARD,100.00,,\n"
                           "DEBIT,03/11/2026,CORNER CAFE,-5.25,DEBIT_CARD,95.50,,\n"
                           "DEBIT,03/12/2026,CORNER CAFE,-3.75,DEBIT_CARD,91.75,,\n"
                           "DEBIT,03/13/2026,CORNER CAFE,-6.00,DEBIT_CARD,85.75,,\n"
                           "DEBIT,03/13/2026,HILLTOP HARDWARE,-31.00,DEBIT_CARD,54.75,,\n");
        imports.add({path});
        QVERIFY(testing::waitIdle(imports));
        QVERIFY(!imports.files().empty());
        if (!imports.files().back().choice.isExisting()) {
            imports.setChoice(ImportFile::AccountChoice::existing(testing::numberedUUID(10)),
                              imports.files().back().id);
            QVERIFY(testing::waitIdle(imports));
        }
        imports.commit({});
        QVERIFY(testing::waitIdle(imports));
    } else {
        // A run the user did not start from the card (as after an import): the model's suggestions for the groups
        // above the last card give their cards new identities.
        std::vector<ReviewGroup> above(view->groups().begin(), view->groups().end() - 1);
        controller->start(above);
        QTRY_VERIFY_WITH_TIMEOUT(!controller->isSuggesting(), 10'000);
    }
    QVERIFY(testing::waitUntilUpToDate(*view));
    settle();
    QVERIFY(everyCardMade(*view));
    settle();

    // Groups came above the last card (or their cards were made anew) ...
    const std::vector<ReviewGroup>& groups = view->groups();
    const QList<ReviewGroupCard*> cards = view->cards();
    QCOMPARE(cards.size(), static_cast<qsizetype>(groups.size()));
    for (qsizetype i = 0; i < cards.size(); ++i) QCOMPARE(cards[i]->group().id, groups[static_cast<std::size_t>(i)].id);
    if (change == "import") {
        QCOMPARE(groups.size(), std::size_t(7));
        QCOMPARE(groups.front().key, std::string("CORNER CAFE"));
    } else if (change == "model suggestions above") {
        for (qsizetype i = 0; i + 1 < cards.size(); ++i) {
            QVERIFY(cards[i]->group().suggestion && cards[i]->group().suggestion->source == MatchMethod::ai);
        }
    } else {
        QVERIFY(cardFor(*view, settledID));
    }
    // ... and the last card is the very card typed into, with its text and the focus.
    QVERIFY2(last, "the card typed into was made anew");
    QCOMPARE(cardFor(*view, lastID), last.data());
    QCOMPARE(last->nameField(), field);
    QCOMPARE(field->text(), typed);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(field));
    // Where it was in the window: the page followed what came above it.
    QCOMPARE(field->mapTo(&w.window, QPoint(0, 0)), place);

    // The next keys go on into it; no other card's name changes.
    std::map<std::string, QString> others;
    for (ReviewGroupCard* card : cards) {
        if (card != last) others[card->group().id] = card->nameField()->text();
    }
    QTest::keyClicks(focused(), " Deli");
    QCOMPARE(field->text(), typed + " Deli");
    QCOMPARE(last->state().merchantName, (typed + " Deli").toStdString());
    for (ReviewGroupCard* card : view->cards()) {
        if (card != last) QCOMPARE(card->nameField()->text(), others[card->group().id]);
    }
}

void ReviewCardsKeptTests::aCardWhoseGroupGetsASuggestionKeepsItsFocus_data() {
    QTest::addColumn<QString>("part");
    QTest::addColumn<int>("index");
    QTest::newRow("the last card's name field") << "name" << -1;
    QTest::newRow("a middle card's name field") << "name" << 2;
    QTest::newRow("a middle card's category menu") << "category" << 2;
}

// " Corner" typed into a card's Merchant field (or the focus then moved on to its category menu), and a model run the
// user did not start there stores a suggestion for its group: the card stays the very same card, showing the model's
// suggestion in place, with what was typed and the focus in the same part, where it was drawn; the next keys go on
// into the field.
void ReviewCardsKeptTests::aCardWhoseGroupGetsASuggestionKeepsItsFocus() {
    QFETCH(QString, part);
    QFETCH(int, index);
    AppFixture fixture;
    auto opened = fixture.runtimeWith(fiveGroups());
    opened->defaults().setValue(QString::fromUtf8(IntelligenceController::kAutoFileKey), false);
    opened->defaults().setValue(QString::fromUtf8(IntelligenceController::kTidyNamesKey), false);
    auto model = std::make_shared<ScriptedModel>();
    answerEveryGroup(*model);
    auto* controller =
        new IntelligenceController(*opened, ModelGateway(model, testing::sameModelLimits(std::chrono::seconds(60))));
    testing::ShownWindow w(std::move(opened), QSize(1000, 680));
    w.runtime->setSection(AppSection::review);
    auto* view = qobject_cast<ReviewView*>(w.window.currentScreen());
    QVERIFY(view);
    QVERIFY(everyCardMade(*view));
    auto* area = view->findChild<QScrollArea*>();

    QPointer<ReviewGroupCard> former = index < 0 ? view->cards().last() : view->cards()[index];
    const ReviewGroup group = former->group();
    area->ensureWidgetVisible(former->nameField());
    settle();
    QTest::mouseClick(former->nameField(), Qt::LeftButton);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(former->nameField()));
    QTest::keyClick(focused(), Qt::Key_End);
    QTest::keyClicks(focused(), " Corner");
    const QString typed = QString::fromStdString(group.displayName) + " Corner";
    if (part == "category") former->categoryMenu()->setFocus(Qt::TabFocusReason);
    std::map<std::string, QString> others;
    for (ReviewGroupCard* card : view->cards()) {
        if (card != former) others[card->group().id] = card->nameField()->text();
    }
    settle();
    QWidget* inUse = focused();
    const QPoint place = inUse->mapTo(&w.window, QPoint(0, 0));

    controller->start({group});
    QTRY_VERIFY_WITH_TIMEOUT(!controller->isSuggesting(), 10'000);
    QVERIFY(testing::waitUntilUpToDate(*view));
    settle();

    ReviewGroupCard* card = cardFor(*view, group.id);
    QVERIFY(card);
    QVERIFY(card->group().suggestion && card->group().suggestion->source == MatchMethod::ai);
    QCOMPARE(card, former.data());
    auto* headline = card->findChild<QLabel*>(QStringLiteral("suggestionHeadline"));
    QVERIFY(headline && headline->isVisible());
    QVERIFY2(headline->text().startsWith(QStringLiteral("On-Device AI suggests")), qPrintable(headline->text()));
    QVERIFY(!card->askButton());
    QCOMPARE(card->nameField()->text(), typed);
    QWidget* wanted = part == "category" ? static_cast<QWidget*>(card->categoryMenu()) : card->nameField();
    QCOMPARE(QApplication::focusWidget(), wanted);
    QCOMPARE(wanted, inUse);
    QCOMPARE(wanted->mapTo(&w.window, QPoint(0, 0)), place);
    if (part == "name") {
        QCOMPARE(card->nameField()->cursorPosition(), static_cast<int>(typed.size()));
        QTest::keyClicks(focused(), " Deli");
        QCOMPARE(card->nameField()->text(), typed + " Deli");
    }
    for (ReviewGroupCard* other : view->cards()) {
        if (other != card) QCOMPARE(other->nameField()->text(), others[other->group().id]);
    }
}

void ReviewCardsKeptTests::thePageEndsAtItsLastBox_data() {
    QTest::addColumn<int>("groups");
    QTest::addColumn<bool>("sections");
    QTest::addColumn<QSize>("size");
    for (const QSize size : {QSize(1000, 680), QSize(1240, 820)}) {
        for (const int groups : {1, 20, 60}) {
            for (const bool sections : {false, true}) {
                QTest::newRow(qPrintable(QString("%1 cards%2 %3x%4")
                                             .arg(groups)
                                             .arg(sections ? " and sections" : "")
                                             .arg(size.width())
                                             .arg(size.height())))
                    << groups << sections << size;
            }
        }
    }
}

// With every card made and nothing in use on the page, the page scrolls exactly as far as shows the bottom of its last
// box and the column's margin under it: no blank past it.
void ReviewCardsKeptTests::thePageEndsAtItsLastBox() {
    QFETCH(int, groups);
    QFETCH(bool, sections);
    QFETCH(QSize, size);
    AppFixture fixture;
    Ledger ledger = queueOf(groups);
    // A pending charge that never posted and repeated hand filings: the sections below the cards show too.
    if (sections) ledger = testing::demoWithExtras(ledger, LocalDate::today("America/Los_Angeles", fixture.now()));
    testing::ShownWindow w(fixture.runtimeWith(ledger), size);
    w.runtime->setSection(AppSection::review);
    auto* view = qobject_cast<ReviewView*>(w.window.currentScreen());
    QVERIFY(view);
    QVERIFY(everyCardMade(*view));
    // The pending charge is a group of its own.
    QCOMPARE(view->cards().size(), qsizetype(groups + (sections ? 1 : 0)));
    // Nothing on the page is in use.
    w.window.findChild<QWidget*>("sidebar")->setFocus(Qt::OtherFocusReason);
    QVERIFY(QTest::qWaitFor(
        [&] {
            settle();
            return !view->findChild<QPushButton*>("reviewRule") == !sections;
        },
        10'000));
    settle();

    auto* area = view->findChild<QScrollArea*>();
    QWidget* content = area->widget();
    QLayout* column = content->layout();
    QWidget* lastBox = nullptr;
    for (int i = column->count() - 1; i >= 0 && !lastBox; --i) {
        QWidget* widget = column->itemAt(i)->widget();
        if (widget && widget->isVisibleTo(content) && widget->height() > 0) lastBox = widget;
    }
    QVERIFY(lastBox);
    if (sections) {
        QCOMPARE(lastBox->objectName(), QString("suggestedRules"));
    } else {
        QVERIFY(qobject_cast<ReviewGroupCard*>(lastBox));
    }
    const int contentEnd = lastBox->geometry().bottom() + 1 + column->contentsMargins().bottom();
    const int wanted = std::max(0, contentEnd - area->viewport()->height());
    QScrollBar* scroll = area->verticalScrollBar();
    QVERIFY2(scroll->maximum() == wanted,
             qPrintable(QString("the page scrolls to %1, its last box ends at %2 in a view of %3: %4 px of blank")
                            .arg(scroll->maximum())
                            .arg(contentEnd)
                            .arg(area->viewport()->height())
                            .arg(scroll->maximum() - wanted)));
    QCOMPARE(content->height(), std::max(contentEnd, area->viewport()->height()));
}

void ReviewCardsKeptTests::aLargeImportAboveTheCardInUseComesInSlices_data() {
    QTest::addColumn<int>("imported");
    QTest::addColumn<QSize>("size");
    for (const QSize size : {QSize(1000, 680), QSize(1240, 820)}) {
        for (const int imported : {40, 300}) {
            QTest::newRow(qPrintable(QString("%1 groups %2x%3").arg(imported).arg(size.width()).arg(size.height())))
                << imported << size;
        }
    }
}

// The last card's name field typed in, then an import lands whose groups (four charges each) all come above it. Their
// cards are made a few at a time, the window taking its events between two slices, never all in one turn; in every
// frame the field is drawn where it was, and it keeps its card, its text and the focus. How long the window's longest
// turn took is told, not judged.
void ReviewCardsKeptTests::aLargeImportAboveTheCardInUseComesInSlices() {
    QFETCH(int, imported);
    QFETCH(QSize, size);
    AppFixture fixture;
    auto opened = fixture.runtimeWith(fiveGroups());
    opened->defaults().setValue(QString::fromUtf8(IntelligenceController::kAutoSuggestKey), false);
    testing::ShownWindow w(std::move(opened), size);
    LedgerRuntime& runtime = *w.runtime;
    runtime.setSection(AppSection::review);
    auto* view = qobject_cast<ReviewView*>(w.window.currentScreen());
    QVERIFY(view);
    QVERIFY(everyCardMade(*view));
    auto* area = view->findChild<QScrollArea*>();
    QPointer<ReviewGroupCard> last = view->cards().last();
    QLineEdit* field = last->nameField();
    area->ensureWidgetVisible(field);
    settle();
    QTest::mouseClick(field, Qt::LeftButton);
    QTRY_COMPARE(focused(), static_cast<QWidget*>(field));
    QTest::keyClick(field, Qt::Key_End);
    QTest::keyClicks(field, " Corner");
    const QString typed = field->text();
    settle();
    const QPoint place = field->mapTo(&w.window, QPoint(0, 0));

    // Between two turns of the window: how many cards came, and how long the turn took.
    QElapsedTimer clock;
    qint64 lastTick = 0, longestTurnNs = 0;
    qsizetype lastCount = view->cards().size();
    qsizetype mostAtOnce = 0;
    int turns = 0;
    QTimer heartbeat;
    heartbeat.setInterval(0);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longestTurnNs = std::max(longestTurnNs, now - lastTick);
        lastTick = now;
        const qsizetype count = view->cards().size();
        if (count > lastCount) {
            mostAtOnce = std::max(mostAtOnce, count - lastCount);
            ++turns;
        }
        lastCount = count;
    });
    testing::DrawnPlaces frames(field);
    std::vector<LedgerTransaction> rows;
    for (int i = 0; i < imported; ++i) {
        const std::string text = std::string(kMerchants[i % 8]) + " " + kMerchants[(i / 8) % 8] + " " +
                                 kMerchants[(i / 64) % 8] + " MARKET";
        for (int n = 0; n < 4; ++n) rows.push_back(cardCharge(10'000 + 4 * i + n, 2 + n, -2'000 - i - n, text));
    }
    LedgerEdit import = testing::rowsImported(rows);
    bool saved = false;
    clock.start();
    heartbeat.start();
    runtime.edit(std::move(import), nullptr, [&saved](bool ok) { saved = ok; });
    // Waits for the save and the cards, capped only against a hang: a slice comes each turn of the window, and a
    // machine loaded with the sanitizers' other programs takes minutes over 300 of them.
    QTRY_VERIFY_WITH_TIMEOUT(saved, 60'000);
    QVERIFY(QTest::qWaitFor([&] { return view->isUpToDate() && view->cards().contains(last.data()) &&
                                         view->cards().size() == qsizetype(5 + imported); },
                            180'000));
    settle();
    heartbeat.stop();

    QVERIFY2(last, "the card typed into was made anew");
    QCOMPARE(last->nameField(), field);
    QCOMPARE(field->text(), typed);
    QCOMPARE(focused(), static_cast<QWidget*>(field));
    const QList<ReviewGroupCard*> cards = view->cards();
    for (qsizetype i = 0; i < cards.size(); ++i) {
        QCOMPARE(cards[i]->group().id, view->groups()[static_cast<std::size_t>(i)].id);
    }
    QCOMPARE(cards.last(), last.data());
    QVERIFY2(frames.allAt(place), qPrintable(QString("the field was at %1: %2").arg(place.y()).arg(frames.describe())));
    QCOMPARE(field->mapTo(&w.window, QPoint(0, 0)), place);
    qInfo("%d cards came above the field in use in %d turns, at most %lld in one; the longest turn took %.1f ms",
          imported, turns, static_cast<long long>(mostAtOnce), static_cast<double>(longestTurnNs) / 1e6);
    // Never all of them in one turn of the window.
    QVERIFY2(mostAtOnce <= imported / 4,
             qPrintable(QString("%1 of the %2 cards were made in one turn").arg(mostAtOnce).arg(imported)));
}

// Three groups waiting and sixteen the model filed, one charge each: the section of the model's filings lists sixteen
// rows. The page scrolled to show its fifth row near the view's top, that filing is confirmed by a write (as another
// window's Looks Right): in every frame the window paints meanwhile, what is drawn above the row (the rows before it, the section's heading, the
// cards) stays where it was, never drawn with the section's rows spread over its old height.
void ReviewCardsKeptTests::aModelFilingThatGoesMovesNothingAboveIt() {
    AppFixture fixture;
    Ledger ledger = queueOf(3);
    int next = 500;
    for (int i = 0; i < 16; ++i) {
        const std::string text = std::string(kMerchants[i % 8]) + " FILED " + kMerchants[i / 8];
        LedgerTransaction filed = cardCharge(next++, 4 + i % 8, -700 - 11 * i, text);
        filed.method = MatchMethod::ai;
        filed.review = ReviewState::automatic;
        filed.kind = TransactionKind::expense;
        for (const LedgerCategory& category : ledger.categories)
            if (category.group == CategoryGroup::expense && !filed.categoryID) filed.categoryID = category.id;
        ledger.transactions.put(filed);
    }
    testing::ShownWindow w(fixture.runtimeWith(ledger), QSize(1000, 680));
    w.runtime->setSection(AppSection::review);
    auto* view = qobject_cast<ReviewView*>(w.window.currentScreen());
    QVERIFY(view);
    QVERIFY(everyCardMade(*view));
    QVERIFY(QTest::qWaitFor(
        [&] {
            settle();
            return view->findChildren<QPushButton*>("looksRight").size() == 16;
        },
        10'000));
    settle();
    auto* area = view->findChild<QScrollArea*>();
    QList<QPushButton*> keeps = view->findChildren<QPushButton*>("looksRight");
    std::sort(keeps.begin(), keeps.end(), [](const QWidget* a, const QWidget* b) {
        return a->mapTo(a->window(), QPoint(0, 0)).y() < b->mapTo(b->window(), QPoint(0, 0)).y();
    });
    QPointer<QWidget> row = keeps[4]->parentWidget();
    QVERIFY(qobject_cast<ScreenParts::RefilledRow*>(row.data()));
    const std::string groupID = keeps[4]->property("groupID").toString().toStdString();
    // Rows enough under the view that the page need not scroll back for the one that goes.
    QScrollBar* scroll = area->verticalScrollBar();
    scroll->setValue(scroll->value() + row->mapTo(area->viewport(), QPoint(0, 0)).y() - 120);
    QVERIFY(scroll->value() + 200 < scroll->maximum());
    QVERIFY(testing::waitUntilUpToDate(*view));
    QVERIFY(testing::layoutAtRest(w.window));
    const auto yOf = [](const QWidget* widget) { return widget->mapTo(widget->window(), QPoint(0, 0)).y(); };
    const int top = yOf(row);
    testing::StillPage still(&w.window, area, [&](const QWidget* widget) {
        return !(row && (row == widget || row->isAncestorOf(widget))) && yOf(widget) + widget->height() <= top;
    });
    QVERIFY(still.watchedCount() > 4);

    std::vector<UUID> ids;
    for (const ReviewGroup& group : ReviewQueue::aiFiledGroups(w.runtime->ledger()))
        if (group.id == groupID) ids = group.transactionIDs;
    QVERIFY(!ids.empty());
    bool done = false;
    w.runtime->edit("the confirmation", LedgerEdit::keyedByRecords(), [ids](Ledger& stored) {
        LedgerDelta delta;
        for (const UUID& id : ids) {
            stored.transactions.update(id, [](LedgerTransaction& kept) { kept.review = ReviewState::confirmed; });
            delta.change(RecordKind::transaction, id);
        }
        return delta;
    }, nullptr, [&done](bool) { done = true; });
    QTRY_VERIFY_WITH_TIMEOUT(done, 10'000);
    // The page follows the write in steps: the lists made anew on a worker, the cards dropped and made again a few
    // a turn, then the layout they ask for.
    QVERIFY(still.checkOnceLaidOut([&] { return testing::waitUntilUpToDate(*view); }));
    QVERIFY(still.frames() > 1);
    QCOMPARE(view->findChildren<QPushButton*>("looksRight").size(), 15);
    QVERIFY2(still.largestMove() <= 2, qPrintable(still.moves()));
}

QTEST_MAIN(ReviewCardsKeptTests)
#include "ReviewCardsKeptTests.moc"
