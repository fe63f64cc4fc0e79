// The focus on a Review card whose suggestion comes or goes, in the real window: the banner going (the model's
// suggestion withdrawn) leaves the focus on the card's control that had it, drawn where it was, and its Approve, which
// goes with it, hands the focus to the page; "Ask" pressed from the keyboard leaves the focus on
// its card when the model's suggestion takes its place, whether the run ends before or after the card shows it, and
// the next Space acts on that card alone. Meanwhile the focus never enters the card's merchant field (which the user
// never chose), another card, or the main window.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "AppTestSupport.h"
#include "DrawnPlace.h"
#include "Review/ModelHooks.h"
#include "Review/ReviewGroupCard.h"
#include "Review/ReviewView.h"
#include "Rules/RuleEditorSheet.h"
#include "ReviewHousehold.h"
#include "ReviewTestSupport.h"
#include "Runtime/LedgerRuntime.h"
#include "Shell/MainWindow.h"
#include "ShownWindow.h"

using namespace mossbridge;
using namespace mossbridge::testing;

namespace {

const char* const kMerchants[] = {"ALDER", "BIRCH", "CEDAR", "DOGWOOD", "ELM"};

// The small household's card and categories with five groups waiting in Review, each of its own bank text.
Ledger fiveGroups() {
    Ledger ledger;
    const Ledger household = reviewHousehold();
    ledger.accounts = household.accounts;
    ledger.categories = household.categories;
    int next = 100;
    for (int i = 0; i < 5; ++i) {
        const std::string text = std::string(kMerchants[i]) + " GOODS";
        for (int n = 0; n <= i % 3; ++n) ledger.transactions.put(cardCharge(next++, 2 + n * 3, -900 - 13 * i - n, text));
    }
    return ledger;
}

void settle() {
    for (int i = 0; i < 6; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

QWidget* focused() { return QApplication::focusWidget(); }

// A change of the household through the window's queue of writes, waited for; `told` runs as its outcome is told,
// in the same turn.
bool write(LedgerRuntime& runtime, const QString& what, LedgerEdit::Body body, const std::function<void()>& told = {}) {
    bool done = false;
    bool saved = false;
    runtime.edit(what, LedgerEdit::keyedByRecords(), std::move(body), nullptr, [&](bool ok) {
        done = true;
        saved = ok;
        if (told) told();
    });
    (void)QTest::qWaitFor([&] { return done; }, 10'000);
    settle();
    return saved;
}

// The model's suggestion for the group's transactions: a merchant under the household's first expense category.
bool landSuggestion(LedgerRuntime& runtime, const ReviewGroup& group, const std::function<void()>& told = {}) {
    Suggestion suggestion;
    suggestion.merchantName = "Corner Market";
    for (const LedgerCategory& category : runtime.ledger().categories)
        if (category.group == CategoryGroup::expense && !suggestion.categoryID) suggestion.categoryID = category.id;
    suggestion.kind = TransactionKind::expense;
    suggestion.source = MatchMethod::ai;
    suggestion.reason = "Seen at the same shop before.";
    return write(
        runtime, "the suggestion",
        [suggestion, ids = group.transactionIDs](Ledger& ledger) { return ledger.setSuggestion(suggestion, "model", ids); },
        told);
}

// The group's suggestion taken back: its transactions wait for the user with none.
bool withdrawSuggestion(LedgerRuntime& runtime, const ReviewGroup& group) {
    return write(runtime, "the withdrawal", [ids = group.transactionIDs](Ledger& ledger) {
        LedgerDelta delta;
        for (const UUID& id : ids) {
            ledger.transactions.update(id, [](LedgerTransaction& transaction) {
                transaction.suggestion.reset();
                transaction.method = MatchMethod::none;
                transaction.review = ReviewState::unresolved;
                transaction.evidence.clear();
            });
            delta.change(RecordKind::transaction, id);
        }
        return delta;
    });
}

ReviewGroupCard* cardFor(ReviewView& view, const std::string& groupID) {
    for (ReviewGroupCard* card : view.cards()) {
        if (card->group().id == groupID) return card;
    }
    return nullptr;
}

// Every widget the focus entered while it watched, named.
class FocusTrail : public QObject {
public:
    // `card`: the card whose controls the focus may enter.
    explicit FocusTrail(const ReviewGroupCard* card) : card_(card) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~FocusTrail() override { QCoreApplication::instance()->removeEventFilter(this); }

    // What went wrong: the focus entering the main window, a control outside the card, or `never`.
    QStringList wrongTurns(const QWidget* never) const {
        QStringList found;
        for (const Entered& entered : entered_) {
            if (entered.mainWindow) {
                found << QStringLiteral("the focus went to the main window");
            } else if (entered.raw == never) {
                found << QStringLiteral("the focus went to %1, which the user never chose").arg(entered.name);
            } else if (!entered.inCard && entered.control) {
                found << QStringLiteral("the focus went to %1, outside the card").arg(entered.name);
            }
        }
        return found;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::FocusIn || !watched->isWidgetType()) return false;
        auto* widget = static_cast<QWidget*>(watched);
        const bool control = widget->focusPolicy() != Qt::NoFocus;
        entered_.push_back({widget, QString::fromLatin1(widget->metaObject()->className()) + "#" + widget->objectName(),
                            qobject_cast<MainWindow*>(widget) != nullptr, control, card_ && card_->isAncestorOf(widget)});
        return false;
    }

private:
    struct Entered {
        const QWidget* raw;
        QString name;
        bool mainWindow;
        bool control;
        bool inCard;
    };
    QPointer<const ReviewGroupCard> card_;
    std::vector<Entered> entered_;
};

// The model as the Review page reaches it, driven by the test: available, running while `running` says so.
struct ScriptedRun {
    bool running = false;
    std::vector<ReviewGroup> started;

    ScriptedRun() {
        ModelHooks::install({[](LedgerRuntime&) { return std::optional<QString>(); },
                             [this](LedgerRuntime&) { return running; },
                             [](LedgerRuntime&) { return QStringLiteral("On-Device AI is looking at 1 of 1\u2026"); },
                             [this](LedgerRuntime&, std::vector<ReviewGroup> groups) {
                                 if (running) return;
                                 started = std::move(groups);
                                 running = true;
                                 emit ModelHooks::notifier().changed();
                             },
                             [this](LedgerRuntime&) { end(); }});
    }
    ~ScriptedRun() { ModelHooks::install({}); }

    void end() {
        running = false;
        emit ModelHooks::notifier().changed();
    }
};

}  // namespace

class ReviewSuggestionFocusTests : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { ModelHooks::install({}); }
    void theBannerGoingLeavesTheFocusOnTheCard_data();
    void theBannerGoingLeavesTheFocusOnTheCard();
    void askFromTheKeyboardLeavesTheFocusOnItsCard_data();
    void askFromTheKeyboardLeavesTheFocusOnItsCard();
};

void ReviewSuggestionFocusTests::theBannerGoingLeavesTheFocusOnTheCard_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("edited");
    QTest::addColumn<bool>("modelOn");
    for (const bool modelOn : {false, true}) {
        const char* model = modelOn ? "the model available" : "no model";
        for (const char* control : {"category", "kind", "show", "remember", "name"})
            QTest::addRow("%s, %s", control, model) << QString(control) << false << modelOn;
        QTest::addRow("save of a card typed into, %s", model) << QStringLiteral("save") << true << modelOn;
        QTest::addRow("approve, %s", model) << QStringLiteral("approve") << false << modelOn;
    }
}

// The card in the middle of the page shows the model's suggestion with the focus on one of its controls; the
// suggestion is withdrawn by a write. A control that stays keeps the focus, drawn at its height in every frame; the
// banner's Approve, which goes, hands it to the page. The focus never enters the merchant field (unless it was there)
// or a control outside the card.
void ReviewSuggestionFocusTests::theBannerGoingLeavesTheFocusOnTheCard() {
    QFETCH(QString, control);
    QFETCH(bool, edited);
    QFETCH(bool, modelOn);
    AppFixture fixture;
    std::unique_ptr<ScriptedRun> model;
    if (modelOn) model = std::make_unique<ScriptedRun>();
    ShownWindow w(fixture.runtimeWith(fiveGroups()), QSize(1000, 680));
    w.runtime->setSection(AppSection::review);
    auto* view = qobject_cast<ReviewView*>(w.window.currentScreen());
    QVERIFY(view);
    QVERIFY(waitUntilUpToDate(*view));
    QCOMPARE(view->cards().size(), 5);
    const ReviewGroup group = view->cards()[2]->group();
    QVERIFY(landSuggestion(*w.runtime, group));
    QVERIFY(waitUntilUpToDate(*view));
    settle();
    QPointer<ReviewGroupCard> card = cardFor(*view, group.id);
    QVERIFY(card && card->approveButton());
    QCOMPARE(card->askButton() != nullptr, false);

    auto* area = view->findChild<QScrollArea*>();
    area->ensureWidgetVisible(card->saveButton());
    settle();
    if (edited) {
        card->nameField()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(card->nameField(), Qt::Key_End);
        QTest::keyClicks(card->nameField(), " Corner");
    }
    QWidget* held = nullptr;
    if (control == "category") held = card->categoryMenu();
    if (control == "kind") held = card->kindButton(card->state().kind);
    if (control == "show") held = card->showButton();
    if (control == "remember") held = card->rememberBox();
    if (control == "name") held = card->nameField();
    if (control == "save") held = card->saveButton();
    if (control == "approve") held = card->approveButton();
    QVERIFY(held && held->isEnabled() && held->isVisible());
    held->setFocus(Qt::TabFocusReason);
    settle();
    QCOMPARE(focused(), held);
    const QPoint place = drawnAt(held);
    const QString typed = card->nameField()->text();

    QPointer<QWidget> heldNow = held;
    FocusTrail trail(card);
    std::unique_ptr<DrawnPlaces> frames;
    if (control != "approve") frames = std::make_unique<DrawnPlaces>(held);
    QVERIFY(withdrawSuggestion(*w.runtime, group));
    QVERIFY(waitUntilUpToDate(*view));
    settle();

    QCOMPARE(cardFor(*view, group.id), card.data());
    QVERIFY(!card->approveButton());
    QVERIFY(!card->findChild<QWidget*>(QStringLiteral("suggestionBanner")));
    QCOMPARE(card->askButton() != nullptr, modelOn);
    const QStringList wrong = trail.wrongTurns(control == "name" ? nullptr : card->nameField());
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join("; ")));
    if (edited) QCOMPARE(card->nameField()->text(), typed);
    if (control == "approve") {
        // Approve went with the banner: its focus waits on the page, which does not scroll for it.
        QVERIFY(!heldNow || heldNow->isHidden());
        QCOMPARE(focused(), area->widget());
        return;
    }
    // The control keeps the focus and its height in the window in every frame (Ask coming back beside it may move it
    // along its row).
    QCOMPARE(focused(), held);
    for (const QPoint& frame : frames->frames()) QVERIFY2(frame.y() == place.y(), qPrintable(frames->describe()));
    QCOMPARE(drawnAt(held).y(), place.y());
}

void ReviewSuggestionFocusTests::askFromTheKeyboardLeavesTheFocusOnItsCard_data() {
    QTest::addColumn<bool>("runEndsFirst");
    QTest::newRow("the run ends before the card shows the suggestion") << true;
    QTest::newRow("the card shows the suggestion before the run ends") << false;
}

// Space on a card's Ask starts a run of its one group; the model's suggestion is stored and the run ends, in either
// order. Ask goes, the banner comes: the focus waits on the card's action row, beside where Ask was, never in its
// merchant field, another card or the main window; the next Space changes nothing of another group.
void ReviewSuggestionFocusTests::askFromTheKeyboardLeavesTheFocusOnItsCard() {
    QFETCH(bool, runEndsFirst);
    AppFixture fixture;
    ScriptedRun model;
    ShownWindow w(fixture.runtimeWith(fiveGroups()), QSize(1000, 680));
    w.runtime->setSection(AppSection::review);
    auto* view = qobject_cast<ReviewView*>(w.window.currentScreen());
    QVERIFY(view);
    QVERIFY(waitUntilUpToDate(*view));
    QCOMPARE(view->cards().size(), 5);
    QPointer<ReviewGroupCard> card = view->cards()[2];
    const ReviewGroup group = card->group();
    auto* area = view->findChild<QScrollArea*>();
    area->ensureWidgetVisible(card->saveButton());
    settle();
    QPushButton* ask = card->askButton();
    QVERIFY(ask && ask->isEnabled());
    ask->setFocus(Qt::TabFocusReason);
    settle();
    std::map<std::string, QString> others;
    for (ReviewGroupCard* other : view->cards()) {
        if (other != card) others[other->group().id] = other->nameField()->text();
    }

    FocusTrail trail(card);
    QTest::keyClick(ask, Qt::Key_Space);
    QVERIFY(model.running);
    QCOMPARE(model.started.size(), std::size_t{1});
    QCOMPARE(model.started.front().id, group.id);
    settle();
    if (runEndsFirst) {
        // As the model's run does: it ends as its write is told, before the page has its new lists.
        QVERIFY(landSuggestion(*w.runtime, group, [&model] { model.end(); }));
        QVERIFY(!model.running);
        QVERIFY(waitUntilUpToDate(*view));
    } else {
        QVERIFY(landSuggestion(*w.runtime, group));
        QVERIFY(waitUntilUpToDate(*view));
        settle();
        QVERIFY(!card->askButton());
        model.end();
    }
    settle();

    QCOMPARE(cardFor(*view, group.id), card.data());
    QVERIFY(!card->askButton());
    QVERIFY(card->approveButton());
    QWidget* now = focused();
    QVERIFY(now);
    // Where it waited beside Ask while the run went, whichever came first.
    QVERIFY2(now == card->findChild<QWidget*>(QStringLiteral("actionRow")),
             qPrintable(QString("the focus is on %1#%2").arg(now->metaObject()->className(), now->objectName())));
    const QStringList wrong = trail.wrongTurns(card->nameField());
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join("; ")));
    const QString name = card->nameField()->text();

    // The next Space acts on this card only: every other group waits as it was, its card as it was.
    QTest::keyClick(now, Qt::Key_Space);
    settle();
    (void)waitForSaves(*w.runtime);
    QVERIFY(waitUntilUpToDate(*view));
    settle();
    if (card) QCOMPARE(card->nameField()->text(), name);
    for (const auto& [id, text] : others) {
        ReviewGroupCard* other = cardFor(*view, id);
        QVERIFY2(other, id.c_str());
        QCOMPARE(other->nameField()->text(), text);
    }
    for (const ReviewGroup& listed : view->groups()) {
        if (listed.id != group.id) QVERIFY(!listed.suggestion);
    }
    QVERIFY(!qobject_cast<MainWindow*>(focused()));
}

QTEST_MAIN(ReviewSuggestionFocusTests)
#include "ReviewSuggestionFocusTests.moc"
