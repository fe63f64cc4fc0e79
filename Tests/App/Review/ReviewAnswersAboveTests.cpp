// The control in use on the Review page keeps its place while the on-device model's answers land in the cards above
// the view: the page scrolled down, the focus on a lower card's switch, button or name field, a run over the groups
// of the cards wholly above the view suggesting a merchant for each. Judged in every frame the real window paints.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "AppTestSupport.h"
#include "DrawnPlace.h"
#include "FocusFrames.h"
#include "Intelligence/IntelligenceController.h"
#include "Intelligence/ScriptedModel.h"
#include "LayoutAtRest.h"
#include "Matching/MerchantText.h"
#include "Pictures.h"
#include "Review/ReviewView.h"
#include "Rules/RuleEditorSheet.h"
#include "ReviewHousehold.h"
#include "ReviewTestSupport.h"
#include "Runtime/LedgerRuntime.h"
#include "Shell/MainWindow.h"
#include "ShownWindow.h"
#include "StillPage.h"

using namespace mossbridge;
using mossbridge::testing::AppFixture;
using mossbridge::testing::drawnAt;

namespace {

// The small household's card and categories with `groups` groups of their own bank text waiting in Review, one to
// three charges each; the first group's charges carry a suggestion of a rule, so its card shows "Approve".
Ledger queueOf(int groups) {
    static const char* const kWords[] = {"ALDER", "BIRCH", "CEDAR", "DOGWOOD", "ELM", "FIR", "GINKGO", "HAZEL"};
    Ledger ledger;
    const Ledger household = mossbridge::testing::reviewHousehold();
    ledger.accounts = household.accounts;
    ledger.categories = household.categories;
    int next = 100;
    for (int i = 0; i < groups; ++i) {
        const std::string text = std::string(kWords[i % 8]) + " " + kWords[(i / 8 + 3) % 8] + " GOODS";
        for (int n = 0; n <= i % 3; ++n) {
            LedgerTransaction charge = mossbridge::testing::cardCharge(next++, 2 + n * 3, -900 - 13 * i - n, text);
            ledger.transactions.put(charge);
        }
    }
    return ledger;
}

// Every request answered with a merchant named after its group's cleaned bank text, each after `delay`.
void answerEveryGroup(ScriptedModel& model, std::chrono::milliseconds delay) {
    model.setFallback([delay](const ModelRequest& request) {
        static const std::string opening = "\nCleaned: ";
        std::string key;
        if (const std::size_t at = request.prompt.find(opening); at != std::string::npos) {
            const std::size_t from = at + opening.size();
            key = request.prompt.substr(from, request.prompt.find('\n', from) - from);
        }
        ScriptedModel::Reply reply = ScriptedModel::Reply::structured(
            {{"merchant", key.empty() ? std::string("Shop") : MerchantText::titleCase(key)},
             {"category", "Dining"},
             {"kind", "expense"},
             {"reason", "Seen before."}});
        reply.delay = delay;
        return reply;
    });
}

// Whether `widget` is drawn wholly inside `area`'s view.
bool whollyInView(const QWidget* widget, const QScrollArea* area) {
    const int top = widget->mapTo(area->viewport(), QPoint(0, 0)).y();
    return widget->isVisible() && top >= 0 && top + widget->height() <= area->viewport()->height();
}

}  // namespace

class ReviewAnswersAboveTests : public QObject {
    Q_OBJECT

private slots:
    void theControlInUseStaysAsAnswersLandAbove_data();
    void theControlInUseStaysAsAnswersLandAbove();
};

void ReviewAnswersAboveTests::theControlInUseStaysAsAnswersLandAbove_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("control");
    for (const QSize size : {QSize(1000, 680), QSize(1240, 820)}) {
        for (const char* control : {"remember switch", "Show Transactions", "Approve", "name field"}) {
            QTest::newRow(qPrintable(QString("%1x%2 %3").arg(size.width()).arg(size.height()).arg(control)))
                << size << QString::fromLatin1(control);
        }
    }
}

// The page scrolled to its end, the focus given from the keyboard to a control of the lowest card that shows it
// wholly in view (its "Remember" switch, "Show Transactions", the "Approve" of a rule's suggestion, or its name
// field); then a run of the model over the groups whose cards lie wholly above the view, each answer a suggestion
// that brings a banner into its card. Nothing in view changes, so nothing in view moves: in every frame painted while
// the run goes and as it ends, every widget shown in the view and the control with the focus are drawn where they were,
// the focus still on that control; every card above took its banner.
void ReviewAnswersAboveTests::theControlInUseStaysAsAnswersLandAbove() {
    QFETCH(QSize, size);
    QFETCH(QString, control);
    AppFixture fixture;
    auto opened = fixture.runtimeWith(queueOf(16));
    opened->defaults().setValue(QString::fromUtf8(IntelligenceController::kAutoFileKey), false);
    opened->defaults().setValue(QString::fromUtf8(IntelligenceController::kTidyNamesKey), false);
    opened->defaults().setValue(QString::fromUtf8(IntelligenceController::kAutoSuggestKey), false);
    auto model = std::make_shared<ScriptedModel>();
    answerEveryGroup(*model, std::chrono::milliseconds(4));
    auto* controller = new IntelligenceController(*opened, ModelGateway(model));
    mossbridge::testing::ShownWindow w(std::move(opened), size);
    w.runtime->setSection(AppSection::review);
    auto* view = qobject_cast<ReviewView*>(w.window.currentScreen());
    QVERIFY(view);
    QVERIFY(mossbridge::testing::waitUntilUpToDate(*view));
    auto* area = view->findChild<QScrollArea*>();
    QScrollBar* scroll = area->verticalScrollBar();
    QVERIFY(mossbridge::testing::everyCardMadeAtTheEnd(*view, *scroll));

    // The card that shows "Approve": a rule's suggestion for the last group, whose card is at the page's end.
    if (control == "Approve") {
        const ReviewGroup group = view->cards().last()->group();
        Ledger copy = w.runtime->ledger();
        Suggestion suggestion;
        suggestion.merchantName = "Corner Market";
        suggestion.kind = TransactionKind::expense;
        suggestion.source = MatchMethod::userRule;
        suggestion.reason = "Looks like the charges before it";
        const LedgerDelta delta = copy.setSuggestion(suggestion, "test", group.transactionIDs);
        QVERIFY(mossbridge::testing::saveCopy(*w.runtime, delta, copy));
        QVERIFY(mossbridge::testing::waitUntilUpToDate(*view));
    }
    QVERIFY(mossbridge::testing::layoutAtRest(w.window));
    scroll->setValue(scroll->maximum());
    QVERIFY(mossbridge::testing::layoutAtRest(w.window));

    // The lowest card whose control is wholly in view.
    const auto controlOf = [&control](ReviewGroupCard* card) -> QWidget* {
        if (control == "remember switch") return card->rememberBox();
        if (control == "Show Transactions") return card->showButton();
        if (control == "Approve") return card->approveButton();
        return card->nameField();
    };
    QWidget* focus = nullptr;
    const QList<ReviewGroupCard*> cards = view->cards();
    for (qsizetype i = cards.size() - 1; i >= 0 && !focus; --i) {
        QWidget* candidate = controlOf(cards[i]);
        if (candidate && whollyInView(candidate, area)) focus = candidate;
    }
    QVERIFY2(focus, "a card shows the control in view");
    // The groups of the cards wholly above the view.
    std::vector<ReviewGroup> above;
    for (ReviewGroupCard* card : cards) {
        if (card->mapTo(area->viewport(), QPoint(0, card->height())).y() <= 0) above.push_back(card->group());
    }
    QVERIFY2(above.size() >= 3, "cards lie above the view");
    focus->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(focus->hasFocus());
    QVERIFY(mossbridge::testing::layoutAtRest(w.window));
    mossbridge::testing::savePicture(w.window, QString("answers-above-%1-before").arg(QTest::currentDataTag()));
    const QPoint place = drawnAt(focus);
    const int scrolled = scroll->value();

    mossbridge::testing::StillPage page(&w.window, area);
    mossbridge::testing::FocusFrames frames(&w.window, scroll);
    controller->start(above);
    QTRY_VERIFY(!controller->isSuggesting() && model->running() == 0);
    QVERIFY(page.checkOnceLaidOut([&] { return mossbridge::testing::waitUntilUpToDate(*view); }));
    mossbridge::testing::savePicture(w.window, QString("answers-above-%1-after").arg(QTest::currentDataTag()));

    // The answers landed: a banner in every card above, the page scrolled by their height.
    for (const ReviewGroup& group : above) {
        ReviewGroupCard* card = nullptr;
        for (ReviewGroupCard* shown : view->cards()) {
            if (shown->group().id == group.id) card = shown;
        }
        QVERIFY2(card && card->group().suggestion && card->group().suggestion->source == MatchMethod::ai,
                 group.id.c_str());
    }
    QCOMPARE(QApplication::focusWidget(), focus);
    QVERIFY(page.frames() > 1 && page.watchedCount() > 1);
    QVERIFY2(page.firstMove().isEmpty(), qPrintable(page.moves()));
    const auto onTheControl = [focus](const mossbridge::testing::FocusFrames::Frame& frame) {
        return frame.focus == focus;
    };
    QVERIFY2(frames.focusAlways(onTheControl, place.y()), qPrintable(frames.describe()));
    QCOMPARE(drawnAt(focus), place);
    QVERIFY2(scroll->value() > scrolled, "the banners above the view took room");
}

QTEST_MAIN(ReviewAnswersAboveTests)
#include "ReviewAnswersAboveTests.moc"
