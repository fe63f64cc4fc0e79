// The question box driven through its real widgets, with screenshots of each look.

#include <QDir>
#include <QFontInfo>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <memory>

#include "AppTestSupport.h"
#include "Appearance/LedgerStyle.h"
#include "Appearance/SkinStore.h"
#include "Appearance/SymbolNames.h"
#include "Appearance/Theme.h"
#include "Intelligence/AskView.h"
#include "Intelligence/IntelligenceController.h"
#include "Intelligence/ScriptedModel.h"
#include "Intelligence/IntelligenceStatusBadge.h"
#include "Pictures.h"
#include "Runtime/LedgerRuntime.h"
#include "Shell/MainWindow.h"
#include "Updates/UpdateController.h"

using namespace mossbridge;
using mossbridge::testing::AppFixture;
using Reply = ScriptedModel::Reply;

namespace {

// A picture of the widget, saved when pictures are asked for; says where it went.
QString shot(QWidget& widget, const QString& name) {
    // The widget is rendered before the folder is looked at, so its painting runs in each test
    // even when no pictures are asked for. The returned words only go to the log; no check depends
    // on them.
    const QPixmap picture = widget.grab();
    if (testing::pictureFolder().isEmpty()) return QStringLiteral("not asked for");
    return testing::savePicture(picture, name) ? testing::pictureFolder() + QLatin1Char('/') + name + ".png"
                                               : QStringLiteral("not saved");
}

// Five seconds for an answer leaves room for the slowest reply scripted in these tests, which is
// held back 3,000 ms. A longer scripted delay would need a longer limit here.
ModelTimeLimits limits() {
    ModelTimeLimits l;
    l.answer = std::chrono::milliseconds(5'000);
    l.stopGrace = std::chrono::milliseconds(200);
    return l;
}

// One question box on its own demo ledger. Members are destroyed in reverse order, so the view
// goes before the runtime it was built on, and the runtime before the fixture; keep that order
// when adding a member. `controller` is a plain pointer that this struct never deletes.
struct Screen {
    AppFixture fixture;
    std::unique_ptr<LedgerRuntime> runtime;
    std::shared_ptr<ScriptedModel> model = std::make_shared<ScriptedModel>();
    IntelligenceController* controller = nullptr;
    std::unique_ptr<AskView> view;

    // Without a backend the gateway gets `model`, and a test scripts it with `enqueue`. With one,
    // such as UnavailableModel, `model` still exists but is not connected, so replies put in it
    // are never used.
    explicit Screen(std::shared_ptr<OnDeviceModel> backend = nullptr) {
        runtime = fixture.runtimeWithDemoLedger();
        // Made before the view, which receives only the runtime: the controller belonging to a
        // runtime is looked up through that runtime, not passed along.
        controller = new IntelligenceController(*runtime, ModelGateway(backend ? backend : model, limits()));
        view = std::make_unique<AskView>(*runtime);
        view->resize(980, 760);
        view->show();
        // Lets the event loop run, so the show and layout events are handled before a test reads
        // positions or sizes.
        QTest::qWait(10);
    }
};

}  // namespace

// Qt Test runs each private slot as a test, and a slot ending in `_data` supplies the rows for the
// slot of the same name. Each test builds its own runtime and view, so none relies on another's
// ledger or answers. The skin store is the exception: it is shared by the process, and
// looksInBothAppearances sets it.
class AskViewTests : public QObject {
    Q_OBJECT

private slots:
    void unavailableLookDisablesAskAndExamples();
    void turnedOffLookNamesTheSwitch();
    void emptyLookOffersExamples();
    void askingShowsProgressThenTheAnswerCard();
    void exampleSendsAtOnceAndClearBringsBackTheEmptyLook();
    void theWindowShowsTheAskSectionAndTheBadge();
    void earlierCardsKeepTheirStateThroughAnswersAndSaves();
    void examplesTakeAsManyColumnsAsFit();
    void looksInBothAppearances();
    void askIsTheAccentButtonAndSymbolsComeFromTheFont();
    void theQuestionAskedComesIntoViewAtOnce_data();
    void theQuestionAskedComesIntoViewAtOnce();
    void anExampleKeepsTheAmpersandOfAName();
};

// With no model the box explains itself and blocks the mouse paths, Ask and the examples, while
// the keyboard path stays open and yields a card holding the same sentence as the notice.
void AskViewTests::unavailableLookDisablesAskAndExamples() {
    Screen screen(std::make_shared<UnavailableModel>());
    AskView& view = *screen.view;
    QVERIFY(view.notice()->isVisible());
    // The sentence is searched for among all labels inside the notice, so the test doesn't depend
    // on how many labels there are or on their order.
    bool noticeFound = false;
    for (QLabel* label : view.notice()->findChildren<QLabel*>()) {
        noticeFound = noticeFound || label->text() == QString::fromUtf8(testing::kNoModelServer);
    }
    QVERIFY(noticeFound);
    // Text is typed first because Ask is also disabled for a blank field; only with words in it
    // does a disabled button show that the missing model is the cause.
    QTest::keyClicks(view.field(), QStringLiteral("How much?"));
    QVERIFY(view.field()->isEnabled());
    QVERIFY(!view.askButton()->isEnabled());
    for (QAbstractButton* button : view.exampleButtons()) QVERIFY(!button->isEnabled());
    qInfo("screenshot: %s", qPrintable(shot(view, QStringLiteral("ask-unavailable"))));

    // Return still sends: the controller answers with the refusal.
    QTest::keyClick(view.field(), Qt::Key_Return);
    QTRY_COMPARE(view.cards().size(), 1);
    QCOMPARE(view.cards()[0]->textLabel()->text(), QString::fromUtf8(testing::kNoModelServer));
    // `warning()` and `disclosure()` are null when a card has no such part. A refusal has no
    // figures to doubt and no lookups to unfold, so both are absent.
    QVERIFY(!view.cards()[0]->warning());
    QVERIFY(!view.cards()[0]->disclosure());
}

// The scripted model remains available here, so the switch alone accounts for the notice.
void AskViewTests::turnedOffLookNamesTheSwitch() {
    Screen screen;
    screen.runtime->defaults().setValue(QStringLiteral("Mossbridge.aiEnabled"), false);
    // The switch is written straight into the defaults after Screen has built its view, so a new
    // view is built to start with the switch already off. It needs the size and the `show()`
    // again, since a child's `isVisible()` is false until its window is shown.
    screen.view = std::make_unique<AskView>(*screen.runtime);
    screen.view->resize(980, 760);
    screen.view->show();
    QVERIFY(screen.view->notice()->isVisible());
    bool found = false;
    for (QLabel* label : screen.view->notice()->findChildren<QLabel*>()) {
        found = found || label->text() == QStringLiteral("On-Device AI features are turned off in Settings.");
    }
    QVERIFY(found);
    qInfo("screenshot: %s", qPrintable(shot(*screen.view, QStringLiteral("ask-turned-off"))));
}

// The look before any question: examples offered, the composer not yet below, nothing to clear,
// and no way to send a blank field by button or by Return.
void AskViewTests::emptyLookOffersExamples() {
    Screen screen;
    AskView& view = *screen.view;
    QVERIFY(!view.notice()->isVisible());
    QVERIFY(view.suggestions()->isVisible());
    QVERIFY(!view.composerIsBelow());
    QVERIFY(!view.clearButton()->isVisible());
    const QStringList examples = view.examples();
    // Four examples are fixed and a fifth is added when the ledger has people. It names the last
    // person in the list, so with three people it would be the one at index 2.
    QCOMPARE(examples.size(), screen.runtime->ledger().people.empty() ? 4 : 5);
    if (examples.size() == 5) {
        const auto& people = screen.runtime->ledger().people;
        QCOMPARE(examples[4], QStringLiteral("How much did ") + QString::fromStdString(people[people.size() - 1].name) +
                                  QStringLiteral(" spend at Amazon this year?"));
    }
    QVERIFY(!view.askButton()->isEnabled());
    QTest::keyClicks(view.field(), QStringLiteral("   "));
    QVERIFY(!view.askButton()->isEnabled());
    QTest::keyClick(view.field(), Qt::Key_Return);
    QCOMPARE(view.field()->text(), QStringLiteral("   "));  // a blank question is not sent
    // Without a refusal either: Return on blank text leaves no answer at all, unlike Return on a
    // real question when the model is unavailable.
    QVERIFY(screen.controller->answers().empty());
    qInfo("screenshot: %s", qPrintable(shot(view, QStringLiteral("ask-empty"))));
}

// Follows one question through its whole course: sent with the button, progress shown while the
// field is locked, then a card with a warning and a foldable list of lookups.
void AskViewTests::askingShowsProgressThenTheAnswerCard() {
    Screen screen;
    AskView& view = *screen.view;
    Reply reply = Reply::plain("Spending in March was $9,999.99, mostly at restaurants.");
    // Two tool calls, hence "(2 lookups)" in the disclosure's text and two result labels below.
    // Changing the number of calls means changing both checks.
    reply.toolCalls = {{"spendingSummary", {{"start", "2026-03"}, {"end", "2026-03"}, {"person", "everyone"}}},
                       {"recurringCharges", {{"person", "everyone"}}}};
    // Holds the answer back long enough for the checks and the picture of the answering look,
    // which come straight after the click.
    reply.delay = std::chrono::milliseconds(300);
    screen.model->enqueue(reply);
    QTest::keyClicks(view.field(), QStringLiteral("  What did we spend in March?"));
    QVERIFY(view.askButton()->isEnabled());
    QTest::mouseClick(view.askButton(), Qt::LeftButton);
    QCOMPARE(view.field()->text(), QString());
    QVERIFY(view.progress()->isVisible());
    QVERIFY(!view.field()->isEnabled());
    qInfo("screenshot: %s", qPrintable(shot(view, QStringLiteral("ask-answering"))));
    QTRY_COMPARE(view.cards().size(), 1);
    QVERIFY(!view.progress()->isVisible());
    QVERIFY(view.composerIsBelow());
    QVERIFY(view.clearButton()->isVisible());
    QVERIFY(!view.suggestions()->isVisible());
    AnswerCard* card = view.cards()[0];
    QVERIFY(card->warning());  // $9,999.99 is in no lookup
    QVERIFY(card->disclosure());
    QCOMPARE(card->disclosure()->text(), QStringLiteral("How Mossbridge worked this out (2 lookups)"));
    QVERIFY(!card->lookups()->isVisible());
    QCOMPARE(card->disclosure()->chevronName(), std::string_view("chevron.right"));
    // The lookups start folded. The click shows them and turns the chevron within the same call,
    // so the next checks need no waiting.
    card->disclosure()->click();
    QVERIFY(card->lookups()->isVisible());
    QCOMPARE(card->disclosure()->chevronName(), std::string_view("chevron.down"));
    // Each result in the caption font, monospaced.
    const auto results = card->lookups()->findChildren<QLabel*>(QStringLiteral("lookupResult"));
    QCOMPARE(results.size(), 2);
    for (QLabel* result : results) {
        // QFontInfo reports the font really used after matching, whereas QFont holds only what was
        // requested. A monospaced request answered with a proportional font would therefore fail
        // here.
        QCOMPARE(QFontInfo(result->font()).pixelSize(), QFontInfo(Theme::captionFont()).pixelSize());
        QVERIFY(QFontInfo(result->font()).fixedPitch());
    }
    bool summaryLine = false;
    for (QLabel* label : card->lookups()->findChildren<QLabel*>()) {
        // The line is made from the first call's arguments: start 2026-03, end 2026-03 and person
        // "everyone" become "Summary: 2026-03 to 2026-03, everyone".
        summaryLine = summaryLine || label->text() == QStringLiteral("Summary: 2026-03 to 2026-03, everyone");
    }
    QVERIFY(summaryLine);
    QTest::qWait(20);
    qInfo("screenshot: %s", qPrintable(shot(view, QStringLiteral("ask-answer"))));
}

// A click on an example sends it without going through Ask, and clearing the only answer reverses
// the layout change that the first card made.
void AskViewTests::exampleSendsAtOnceAndClearBringsBackTheEmptyLook() {
    Screen screen;
    AskView& view = *screen.view;
    screen.model->enqueue(Reply::plain("You have no subscriptions on record."));
    // Index 2 is the subscriptions question, as the check of the recorded question confirms;
    // reordering the examples breaks this test.
    QTest::mouseClick(view.exampleButtons()[2], Qt::LeftButton);
    QTRY_COMPARE(view.cards().size(), 1);
    QCOMPARE(screen.controller->answers()[0].question, std::string("What subscriptions do I have?"));
    QVERIFY(!view.cards()[0]->warning());
    QVERIFY(!view.cards()[0]->disclosure());
    QTest::mouseClick(view.clearButton(), Qt::LeftButton);
    QTRY_COMPARE(view.cards().size(), 0);
    QVERIFY(!view.composerIsBelow());
    QVERIFY(view.suggestions()->isVisible());
}

// Uses the whole main window instead of Screen, because the badge and the sidebar lines lie
// outside the question box.
void AskViewTests::theWindowShowsTheAskSectionAndTheBadge() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    new IntelligenceController(*runtime, ModelGateway(std::make_shared<UnavailableModel>()));
    UpdateController updates(runtime.get());
    MainWindow window(*runtime, updates);
    window.resize(1240, 820);
    window.show();
    runtime->setSection(AppSection::ask);
    // Waits for the view to exist, so it doesn't matter whether the window builds the section
    // within `setSection` or later from the event loop.
    QTRY_VERIFY(window.findChild<AskView*>() != nullptr);
    const auto badges = window.findChildren<IntelligenceStatusBadge*>();
    QCOMPARE(badges.size(), 1);
    QCOMPARE(badges[0]->text(), QStringLiteral("On-Device AI off"));
    QCOMPARE(badges[0]->toolTip(), QString::fromUtf8(testing::kNoModelServer));
    // The badge's words and the sidebar's privacy line are captions; "On this computer" is a callout.
    const auto sizeOf = [&](QWidget* within, const QString& text) {
        for (QLabel* label : within->findChildren<QLabel*>()) {
            if (label->text() == text) return QFontInfo(label->font()).pixelSize();
        }
        // No pixel size is negative, so a label that is missing or reworded fails the comparison
        // instead of passing unnoticed.
        return -1;
    };
    const int caption = QFontInfo(Theme::captionFont()).pixelSize();
    QCOMPARE(sizeOf(badges[0], badges[0]->text()), caption);
    QCOMPARE(sizeOf(&window, QStringLiteral("Your financial data stays private.")), caption);
    QCOMPARE(sizeOf(&window, QStringLiteral("On this computer")), QFontInfo(Theme::calloutFont()).pixelSize());
    QTest::qWait(20);
    qInfo("screenshot: %s", qPrintable(shot(window, QStringLiteral("window-ask-unavailable"))));
}

// Guards against the view rebuilding its cards when the ledger or the answers change, which would
// fold the lookups, drop the selection and could lose half-typed text.
void AskViewTests::earlierCardsKeepTheirStateThroughAnswersAndSaves() {
    Screen screen;
    AskView& view = *screen.view;
    Reply first = Reply::plain("Mostly restaurants.");
    first.toolCalls = {{"recurringCharges", {{"person", "everyone"}}}};
    screen.model->enqueue(first);
    view.field()->setText(QStringLiteral("Where did the money go?"));
    view.send();
    QTRY_COMPARE(view.cards().size(), 1);
    AnswerCard* card = view.cards()[0];
    card->disclosure()->click();
    QVERIFY(card->lookups()->isVisible());
    // Six characters from position 0 select "Mostly" in "Mostly restaurants."
    card->textLabel()->setSelection(0, 6);
    view.field()->setText(QStringLiteral("half-typed"));

    // A save anywhere, then a new answer: the first card is the same widget, still unfolded and selected.
    Ledger copy = screen.runtime->ledger();
    const LedgerDelta noted = testing::addNote(copy, "checked", screen.fixture.now());
    QVERIFY(mossbridge::testing::saveCopy(*screen.runtime, noted, copy));
    // Compares pointers, and comes before the card is used again: had the view replaced its cards,
    // `card` could point to a deleted widget, and a failed QCOMPARE leaves the test here.
    QCOMPARE(view.cards()[0], card);
    QVERIFY(card->lookups()->isVisible());
    QCOMPARE(card->textLabel()->selectedText(), QStringLiteral("Mostly"));
    QCOMPARE(view.field()->text(), QStringLiteral("half-typed"));
    screen.model->enqueue(Reply::plain("Groceries came second."));
    // Sends the text still in the field, "half-typed", as the second question.
    view.send();
    QTRY_COMPARE(view.cards().size(), 2);
    QCOMPARE(view.cards()[0], card);
    QVERIFY(card->lookups()->isVisible());
    QCOMPARE(card->textLabel()->selectedText(), QStringLiteral("Mostly"));
}

void AskViewTests::examplesTakeAsManyColumnsAsFit() {
    Screen screen;
    AskView& view = *screen.view;
    QList<int> seen;
    // The widths rise, which lets the final check demand that the column counts never fall; equal
    // neighbours are allowed. `seen[2]` is the count at 980, so inserting a width earlier in the
    // list shifts it.
    for (const int width : {420, 760, 980, 1400}) {
        view.resize(width, 760);
        QTest::qWait(20);
        const int columns = view.exampleColumns();
        seen << columns;
        // Each column is at least 280 points wide.
        for (QAbstractButton* button : view.exampleButtons()) {
            QVERIFY2(columns == 1 || button->width() >= AskView::kExampleColumnWidth, qPrintable(QString::number(width)));
        }
        // The columns must fit together too: at 280 each, three need at least 840 inside the
        // margins. A single column is exempt, since it is what remains when the space is narrower
        // than that.
        QVERIFY(columns == 1 || view.suggestions()->contentsRect().width() >= columns * AskView::kExampleColumnWidth);
    }
    QCOMPARE(seen.first(), 1);  // a narrow window stacks them
    QVERIFY(seen[2] >= 2);      // a wide one sets them side by side
    QVERIFY(std::is_sorted(seen.begin(), seen.end()));
}

// A flagged and an accepted answer, and the sentence when no model answers, in the skin's light and dark
// palettes; the accents are the skin's accent whichever appearance is in effect.
void AskViewTests::looksInBothAppearances() {
    for (const bool dark : {false, true}) {
        SkinPreference preference = SkinStore::shared().preference();
        preference.appearance = dark ? AppearanceMode::dark : AppearanceMode::light;
        SkinStore::shared().update(preference);
        SkinStore::shared().applyAppearance();
        const QString look = dark ? QStringLiteral("-dark") : QStringLiteral("-light");
        {
            // Each look gets a scope of its own, so its Screen is built after the appearance was
            // applied and is gone before the next one starts.
            Screen screen;
            AskView& view = *screen.view;
            Reply flagged = Reply::plain("Spending in March was $9,999.99, mostly at restaurants.");
            flagged.toolCalls = {{"spendingSummary", {{"start", "2026-03"}, {"end", "2026-03"}, {"person", "everyone"}}}};
            screen.model->enqueue(flagged);
            view.field()->setText(QStringLiteral("What did we spend in March?"));
            view.send();
            // The first answer has to be in before the second question goes out, because the
            // controller drops a question asked while it is still answering.
            QTRY_COMPARE(view.cards().size(), 1);
            screen.model->enqueue(Reply::plain("Most of it went to restaurants and groceries."));
            view.field()->setText(QStringLiteral("Where did it go?"));
            view.send();
            QTRY_COMPARE(view.cards().size(), 2);
            QVERIFY(view.cards()[0]->warning());
            QVERIFY(!view.cards()[1]->warning());
            QTest::qWait(30);
            qInfo("screenshot: %s", qPrintable(shot(view, "ask-flagged-and-accepted" + look)));
        }
        {
            Screen screen(std::make_shared<UnavailableModel>());
            QVERIFY(screen.view->notice()->isVisible());
            QTest::qWait(30);
            qInfo("screenshot: %s", qPrintable(shot(*screen.view, "ask-no-model" + look)));
        }
        {
            Screen screen;
            QTest::qWait(30);
            qInfo("screenshot: %s", qPrintable(shot(*screen.view, "ask-examples" + look)));
            const QImage picture = screen.view->grab().toImage();
            bool accent = false;
            // Samples every second pixel in both directions and stops at the first match, which is
            // enough to find a symbol at a quarter of the cost.
            for (int y = 0; y < picture.height() && !accent; y += 2) {
                for (int x = 0; x < picture.width() && !accent; x += 2) {
                    const QColor pixel = picture.pixelColor(x, y);
                    const QColor want = Theme::accent();
                    // The differences of the three channels are added up, so smoothed edges still
                    // count: 8 + 8 + 7 = 23 matches, 8 + 8 + 8 = 24 does not.
                    accent = std::abs(pixel.red() - want.red()) + std::abs(pixel.green() - want.green()) +
                                 std::abs(pixel.blue() - want.blue()) < 24;
                }
            }
            QVERIFY(accent);  // the examples' symbols
        }
    }
    // The store is shared by the process, so light is set again for the tests that run after this
    // one.
    SkinPreference light = SkinStore::shared().preference();
    light.appearance = AppearanceMode::light;
    SkinStore::shared().update(light);
    SkinStore::shared().applyAppearance();
}

// "Ask" is the screen's primary button, and the warning of an answer whose figures did not match carries the
// warning symbol of the symbol font (not a character of the text face) before its sentence.
void AskViewTests::askIsTheAccentButtonAndSymbolsComeFromTheFont() {
    Screen screen;
    AskView& view = *screen.view;
    QVERIFY(AccentButtonStyle::isAccent(view.askButton()));
    QVERIFY(!Theme::symbolText("text.bubble").isEmpty());  // the examples' speech bubble

    Reply reply = Reply::plain("Spending in March was $9,999.99.");
    reply.toolCalls = {{"spendingSummary", {{"start", "2026-03"}, {"end", "2026-03"}, {"person", "everyone"}}}};
    screen.model->enqueue(reply);
    QTest::keyClicks(view.field(), QStringLiteral("What did we spend in March?"));
    QTest::mouseClick(view.askButton(), Qt::LeftButton);
    QTRY_COMPARE(view.cards().size(), 1);
    AnswerCard* card = view.cards()[0];
    QVERIFY(card->warning());
    QCOMPARE(card->warning()->text(), QStringLiteral("Some numbers here don't match Mossbridge's calculations. Check "
                                                     "the lookups below or the Reports screen."));
    // Found by object name, so renaming the label in the card breaks this lookup even if the card
    // looks the same.
    auto* symbol = card->findChild<QLabel*>(QStringLiteral("askWarningSymbol"));
    QVERIFY(symbol != nullptr);
    // Checked first because two empty strings would compare equal below, and a symbol missing from
    // the table would then pass.
    QVERIFY(!Theme::symbolText("exclamationmark.triangle").isEmpty());
    QCOMPARE(symbol->text(), Theme::symbolText("exclamationmark.triangle"));
    // Given a bare pointer, `fromLatin1` reads up to a terminating null, so `kFontFamily` has to
    // stay a view of a whole null-terminated string.
    QCOMPARE(symbol->font().family(), QString::fromLatin1(SymbolNames::kFontFamily.data()));
    // Still the primary button once the composer has moved below the answers.
    QVERIFY(view.composerIsBelow());
    QVERIFY(AccentButtonStyle::isAccent(view.askButton()));
}

// After Return the question asked and its progress are in view at once, not below the examples until the answer
// comes: in the pane of a window at 1000 × 680 and in a shorter one.
void AskViewTests::theQuestionAskedComesIntoViewAtOnce_data() {
    QTest::addColumn<QSize>("pane");
    QTest::newRow("window at 1000 x 680") << QSize(790, 619);
    QTest::newRow("shorter pane") << QSize(790, 460);
}

void AskViewTests::theQuestionAskedComesIntoViewAtOnce() {
    QFETCH(QSize, pane);
    Screen screen;
    AskView& view = *screen.view;
    view.resize(pane);
    QTest::qWait(20);
    Reply slow = Reply::plain("Mostly restaurants.");
    // Three times as long as the wait for the progress to come into view. A view that scrolled
    // only when the answer arrived would miss that one-second limit.
    slow.delay = std::chrono::milliseconds(3'000);
    screen.model->enqueue(slow);
    QTest::keyClicks(view.field(), QStringLiteral("  Where did the money go last month?"));
    QTest::keyClick(view.field(), Qt::Key_Return);
    QVERIFY(screen.controller->isAnswering());
    QWidget* viewport = view.scrollArea()->viewport();
    const auto inView = [&](QWidget* widget) {
        // `isVisible()` stays true for a widget scrolled out of sight, so its rectangle is also
        // mapped into the viewport and must lie wholly inside it; a partly cut-off widget doesn't
        // count.
        const QRect rect(widget->mapTo(viewport, QPoint(0, 0)), widget->size());
        return widget->isVisible() && viewport->rect().contains(rect);
    };
    QTRY_VERIFY_WITH_TIMEOUT(inView(view.progress()), 1'000);
    // Proves that the progress came into view while the question was still open, not as a side
    // effect of the answer.
    QVERIFY(screen.controller->isAnswering());
    // The two leading spaces typed above are gone: the question is shown trimmed.
    QCOMPARE(view.askedQuestion()->text(), QStringLiteral("Where did the money go last month?"));
    QCOMPARE(QFontInfo(view.askedQuestion()->font()).pixelSize(), QFontInfo(Theme::headlineFont()).pixelSize());
    QVERIFY(inView(view.askedQuestion()));
    qInfo("screenshot: %s", qPrintable(shot(view, QStringLiteral("ask-question-in-view-%1").arg(pane.height()))));

    // The answer takes its place, in view in its turn.
    QTRY_COMPARE_WITH_TIMEOUT(view.cards().size(), 1, 10'000);
    QVERIFY(!view.progress()->isVisible());
    QTRY_VERIFY(inView(view.cards()[0]->textLabel()));
}

// A person's name with "&" in the fifth example: the button shows the name as it is, and no letter of it becomes
// an Alt shortcut that would send the question.
void AskViewTests::anExampleKeepsTheAmpersandOfAName() {
    AppFixture fixture;
    Ledger ledger = fixture.demoLedger();
    QVERIFY(!ledger.people.empty());
    // The last person is the one renamed, because the fifth example names whoever is last in the
    // list.
    Person person = ledger.people.back();
    person.name = "Tom&Jerry";
    ledger.upsertPerson(person);
    auto runtime = fixture.runtimeWith(ledger);
    auto* controller = new IntelligenceController(*runtime, ModelGateway(std::make_shared<ScriptedModel>(), limits()));
    AskView view(*runtime);
    view.resize(980, 760);
    view.show();
    view.activateWindow();
    // Qt delivers Alt shortcuts only to the active window. Without this wait the key press below
    // could do nothing, and the test would pass without having tested anything.
    QVERIFY(QTest::qWaitForWindowActive(&view));
    const QString example = QStringLiteral("How much did Tom&Jerry spend at Amazon this year?");
    QCOMPARE(view.examples().last(), example);
    QAbstractButton* button = view.exampleButtons().last();
    QCOMPARE(button->accessibleName(), example);
    // Qt shows a mnemonic text's "&&" as one "&".
    QCOMPARE(QString(button->text()).replace(QStringLiteral("&&"), QStringLiteral("&")), example);
    // J is the letter after "&" in "Tom&Jerry", so it is the shortcut an unescaped name would
    // create.
    QTest::keyClick(&view, Qt::Key_J, Qt::AltModifier);
    QTest::qWait(300);
    // Both are checked after the pause, since a question sent by mistake could be either answered
    // already or still waiting.
    QVERIFY(controller->answers().empty());
    QVERIFY(!controller->isAnswering());
}

QTEST_MAIN(AskViewTests)
#include "AskViewTests.moc"
