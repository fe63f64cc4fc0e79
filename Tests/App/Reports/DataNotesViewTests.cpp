/*
 * Builds the notes panel over a demo ledger in a data file, then checks its buttons, colours and
 * the edits its answers make. Each test passes its own notes; a note can be answered when it
 * carries an acknowledgement. An answer becomes a ledger edit that raises the revision once saved,
 * so the tests wait for saves before they read the ledger again. The skin store is shared by the
 * whole run: it is installed once, and the test that changes it puts the first skin back. The last
 * two tests hold another write in flight to follow button and focus through a delayed save.
 */
#include <chrono>
#include <thread>

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QScrollArea>
#include <QVBoxLayout>

#include "AppTestSupport.h"
#include "Appearance/StyledViews.h"
#include "Appearance/Theme.h"
#include "AppearanceTestSupport.h"
#include "Controls/SavingButton.h"
#include "Ledger/Ledger.h"
#include "Reports/DataNotesView.h"

using namespace mossbridge;
using Acknowledgement = DataNote::Acknowledgement;

// The report notes panel against a real data file: what it shows for each kind of note, and what its answers save.
class DataNotesViewTests : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void noNotesShowNoPanel();
    void oneAnswerableNoteHasNoMarkAllButTheCaption();
    void markAllAcknowledgesEveryNoteInOneCall();
    void reviewNotesLeadToReview();
    void upToDateOffersItsDateAndRarelyUsed();
    void severityPicksSymbolAndColour();
    void coloursFollowEverySkinAndLightDarkChange();
    void anAnswerWaitingItsTurnSaysSoAndKeepsTheFocus();
    void anAnswerMadeAgainWhileItSavesStillSaves();

private:
    static QStringList buttonTexts(const QWidget& panel);
    // Kept as a member because the skin store is installed with a reference to it and is used by
    // the tests that follow.
    std::unique_ptr<QSettings> settings_;
};

static DataNote note(std::string id, DataNote::Severity severity, std::string text,
                     std::optional<Acknowledgement> acknowledgement) {
    return DataNote(std::move(id), severity, std::move(text), std::move(acknowledgement));
}

// Reads the buttons of the whole panel at any depth, so comparing against a full list also catches
// a button that should not be there.
QStringList DataNotesViewTests::buttonTexts(const QWidget& panel) {
    QStringList texts;
    for (const QPushButton* button : panel.findChildren<QPushButton*>()) texts << button->text();
    return texts;
}

void DataNotesViewTests::initTestCase() {
    settings_ = AppearanceTest::memorySettings(QStringLiteral("notes"));
    AppearanceTest::installStore(*settings_).update({Skin::forest, AppearanceMode::light, true});
}

void DataNotesViewTests::noNotesShowNoPanel() {
    testing::AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    DataNotesView panel(*runtime, {});
    panel.show();
    // The panel was shown explicitly just above, so staying hidden is its own doing for an empty
    // list.
    QVERIFY(!panel.isVisible());
}

void DataNotesViewTests::oneAnswerableNoteHasNoMarkAllButTheCaption() {
    testing::AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    DataNotesView panel(*runtime, {note("k", DataNote::Severity::info, "Old file.", Acknowledgement::dismiss("k"))});
    QVERIFY(panel.markAllButton() == nullptr);
    // The caption goes with notes that can be answered; a panel of notes without an
    // acknowledgement has none, as reviewNotesLeadToReview checks.
    QCOMPARE(panel.findChildren<Caption*>().size(), 1);
    QCOMPARE(buttonTexts(panel), QStringList{"Got It"});
}

void DataNotesViewTests::markAllAcknowledgesEveryNoteInOneCall() {
    testing::AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    const int revision = runtime->revision();
    // Both notes carry the same key: the panel still counts two acknowledgements, but they go into
    // one edit, so the revision rises by one and not by two.
    DataNotesView panel(*runtime, {note("a", DataNote::Severity::info, "One.", Acknowledgement::dismiss("same-key")),
                                   note("b", DataNote::Severity::info, "Two.", Acknowledgement::dismiss("same-key"))});
    QVERIFY(panel.markAllButton() != nullptr);
    QCOMPARE(panel.markAllButton()->toolTip(),
             QStringLiteral("Each file note is marked as fine and stops showing. Settings brings them back."));
    QCOMPARE(panel.acknowledgeable().size(), std::size_t(2));
    QTest::mouseClick(panel.markAllButton(), Qt::LeftButton);
    QVERIFY(mossbridge::testing::waitForSaves(*runtime));
    QCOMPARE(runtime->revision(), revision + 1);  // one save
    const auto& dismissed = runtime->ledger().settings->dismissedNotes;
    QVERIFY(std::find(dismissed.begin(), dismissed.end(), "same-key") != dismissed.end());
    QCOMPARE(runtime->statusMessage(),
             QStringLiteral("Marked as fine. To bring these notes back, use Settings \u2192 Report notes."));
    // A relaunch reads the acknowledgement back from the data file.
    const auto reopened = fixture.runtime();
    // The lookup runs on a second runtime opened from the same fixture, so it reads what was
    // stored and not what the first one holds in memory.
    const auto& stored = reopened->ledger().settings->dismissedNotes;
    QVERIFY(std::find(stored.begin(), stored.end(), "same-key") != stored.end());
}

void DataNotesViewTests::reviewNotesLeadToReview() {
    testing::AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    runtime->setSection(AppSection::reports);
    // Neither note can be acknowledged. The first gets a Review button and the second gets no
    // button at all, which is why the list below has one entry.
    DataNotesView panel(*runtime, {note("unknown", DataNote::Severity::warning, "3 need review.", std::nullopt),
                                   note("period", DataNote::Severity::info, "The month is not over.", std::nullopt)});
    QVERIFY(panel.markAllButton() == nullptr);
    QCOMPARE(panel.findChildren<Caption*>().size(), 0);
    QCOMPARE(buttonTexts(panel), QStringList{"Review"});
    QTest::mouseClick(panel.findChild<QPushButton*>(), Qt::LeftButton);
    QCOMPARE(runtime->section(), AppSection::review);
    QVERIFY(runtime->statusMessage().isEmpty());
}

void DataNotesViewTests::upToDateOffersItsDateAndRarelyUsed() {
    testing::AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    const Account& account = runtime->ledger().accounts.front();
    // The id is copied because saving may replace the ledger that the account reference points
    // into; the account is looked up afresh after the save.
    const UUID accountID = account.id;
    DataNotesView panel(*runtime, {note("late", DataNote::Severity::warning, "No file since March.",
                                        Acknowledgement::upToDate(accountID, LocalDate{2025, 3, 5}))});
    auto* button = panel.findChild<QPushButton*>();
    QCOMPARE(button->text(), QStringLiteral("It's Fine"));
    QVERIFY(button->menu() != nullptr);
    const auto actions = button->menu()->actions();
    QCOMPARE(actions.size(), 2);
    QCOMPARE(actions[0]->text(), QStringLiteral("The file is complete through Mar 5, 2025"));
    QCOMPARE(actions[1]->text(), QStringLiteral("This account is rarely used; don't warn about it again"));
    actions[1]->trigger();
    QVERIFY(mossbridge::testing::waitForSaves(*runtime));
    QVERIFY(runtime->ledger().account(accountID)->rarelyUsed);
}

void DataNotesViewTests::severityPicksSymbolAndColour() {
    testing::AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    DataNotesView panel(*runtime, {note("w", DataNote::Severity::warning, "Warning.", std::nullopt),
                                   note("i", DataNote::Severity::info, "Info.", std::nullopt)});
    auto* warning = panel.findChild<QLabel*>(QStringLiteral("warningSymbol"));
    auto* info = panel.findChild<QLabel*>(QStringLiteral("infoSymbol"));
    QCOMPARE(warning->text(), Theme::symbolText("exclamationmark.circle"));
    QCOMPARE(warning->palette().color(QPalette::WindowText), Theme::orange());
    QCOMPARE(info->text(), Theme::symbolText("info.circle"));
    QCOMPARE(info->palette().color(QPalette::WindowText), Theme::secondaryText());
}

void DataNotesViewTests::coloursFollowEverySkinAndLightDarkChange() {
    testing::AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* panel = new DataNotesView(*runtime, {note("w", DataNote::Severity::warning, "Warning.", std::nullopt),
                                               note("i", DataNote::Severity::info, "Info.", std::nullopt)});
    column->addWidget(panel);
    window.resize(500, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The warning is the first note in the list, so the first label with this name is its text.
    // The pointer is kept through the skin changes, which means the panel has to recolour this
    // label and not replace it.
    auto* warningText = panel->findChildren<QLabel*>(QStringLiteral("noteText")).front();
    // The run starts from light forest, so each of the three steps changes the skin and also
    // switches between light and dark.
    for (const auto& [skin, mode] : {std::pair{Skin::bordeaux, AppearanceMode::dark}, std::pair{Skin::sky, AppearanceMode::light},
                                     std::pair{Skin::slate, AppearanceMode::dark}}) {
        SkinStore::shared().update({skin, mode, true});
        // Lets posted palette and style events be delivered before any label is read.
        QCoreApplication::processEvents();
        const QString where = QString::fromLatin1(rawValue(skin).data());
        for (auto* label : panel->findChildren<QLabel*>()) {
            const bool warning = label->objectName() == "warningSymbol" || label == warningText;
            // Note text has the same object name for both severities, so the info text is told
            // apart by not being the warning's label.
            const bool info = label->objectName() == "infoSymbol" || (label->objectName() == "noteText" && !warning);
            if (!warning && !info) continue;
            const QColor expected = warning ? Theme::orange() : Theme::secondaryText();
            QCOMPARE(label->palette().color(QPalette::WindowText), expected);
        }
        // The warning is drawn in the new orange.
        const QImage picture = warningText->grab().toImage();
        bool drawn = false;
        // Edges of the letters are blended with the background, so one pixel of the exact colour
        // is enough, and both loops stop at the first.
        for (int y = 0; y < picture.height() && !drawn; ++y) {
            for (int x = 0; x < picture.width() && !drawn; ++x) drawn = picture.pixelColor(x, y).rgb() == Theme::orange().rgb();
        }
        QVERIFY2(drawn, qPrintable(where));
    }
    // The store is shared with the tests that follow, so the skin from initTestCase is put back.
    SkinStore::shared().update({Skin::forest, AppearanceMode::light, true});
}

// "Got It" pressed from the keyboard while another write is in flight: it reads "Saving…" and answers nothing
// more until its write has an outcome; the focus waits beside it (on no other button, where keys would land)
// and comes back afterwards.
void DataNotesViewTests::anAnswerWaitingItsTurnSaysSoAndKeepsTheFocus() {
    testing::AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    DataNotesView panel(*runtime, {note("k", DataNote::Severity::info, "Old file.", Acknowledgement::dismiss("k")),
                                   note("u", DataNote::Severity::info, "Some to review.", std::nullopt)});
    panel.show();
    panel.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&panel));
    // With a single answerable note there is no mark-all button, so the first button found is this
    // note's own answer.
    auto* gotIt = qobject_cast<SavingButton*>(panel.findChildren<QPushButton*>().first());
    QVERIFY(gotIt != nullptr);
    QCOMPARE(gotIt->text(), QStringLiteral("Got It"));
    gotIt->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(gotIt->hasFocus());
    const int revision = runtime->revision();

    const UUID noted = runtime->ledger().transactions.begin()->id;
    // The half-second sleep keeps this write unfinished while the key is pressed and the button is
    // examined. The lambda captures the id and the time by value, because it may run after this
    // statement is done.
    LedgerEdit away(QString(), LedgerEdit::keyedByRecords(), [noted, now = runtime->now()](Ledger& ledger) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        return ledger.setNote("held", noted, now);
    });
    away.away = true;
    runtime->edit(std::move(away));
    // Space presses a focused button, so this goes the keyboard way and the focus is on the button
    // when it gets disabled.
    QTest::keyClick(gotIt, Qt::Key_Space);
    QVERIFY(gotIt->isSaving());
    QVERIFY(!gotIt->isEnabled());
    QCOMPARE(gotIt->text(), QString::fromUtf8(SavingButton::kSavingTitle));
    // The focus waits beside the button, on a place that is not a control.
    QTRY_COMPARE(QApplication::focusWidget(), gotIt->parentWidget());
    QVERIFY(qobject_cast<QPushButton*>(gotIt->parentWidget()) == nullptr);
    // The count of two revisions below also covers this call: it must not add a write.
    panel.acknowledge({Acknowledgement::dismiss("k")}, gotIt);  // a second answer from it is not taken

    // The wait is longer than QTRY_VERIFY's default of five seconds, since two writes have to
    // finish and the first one sleeps.
    QTRY_VERIFY_WITH_TIMEOUT(!gotIt->isSaving(), 10'000);
    QCOMPARE(runtime->revision(), revision + 2);  // the write before it, then its own, once
    QCOMPARE(gotIt->text(), QStringLiteral("Got It"));
    QTRY_VERIFY(gotIt->hasFocus());
    QCOMPARE(runtime->statusMessage(), QString::fromUtf8(DataNotesView::kConfirmation));
}

// "Got It" pressed from the keyboard while another write is in flight, and the notes set again meanwhile (another
// note went): its counterpart still reads "Saving…" and answers nothing more, the focus waiting beside it; once the
// write has its outcome the counterpart reads "Got It" again and has the focus, and the answer was written once.
void DataNotesViewTests::anAnswerMadeAgainWhileItSavesStillSaves() {
    testing::AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    const DataNote kept = note("k", DataNote::Severity::info, "Old file.", Acknowledgement::dismiss("k"));
    const DataNote gone = note("j", DataNote::Severity::info, "Older file.", Acknowledgement::dismiss("j"));
    const DataNote review = note("unknown", DataNote::Severity::warning, "Some to review.", std::nullopt);
    // On a page that scrolls, as the Reports screen shows it.
    QScrollArea area;
    area.setWidgetResizable(true);
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    // Three notes, two of them answerable: the "Older file." note is dropped from the list later,
    // while the answer to "Old file." is still being saved.
    auto* panel = new DataNotesView(*runtime, {gone, kept, review}, page);
    column->addWidget(panel);
    column->addStretch(1);
    area.setWidget(page);
    area.resize(600, 400);
    area.show();
    area.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&area));
    // The answer of "Old file.", the last note's: the last button of the panel not on its way out.
    const auto gotIt = [&] {
        SavingButton* found = nullptr;
        for (auto* button : panel->findChildren<SavingButton*>())
            if (!button->isHidden() && button->title() == QStringLiteral("Got It")) found = button;
        return found;
    };
    SavingButton* pressed = gotIt();
    QVERIFY(pressed != nullptr);
    pressed->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(pressed->hasFocus());
    const int revision = runtime->revision();

    const UUID noted = runtime->ledger().transactions.begin()->id;
    LedgerEdit away(QString(), LedgerEdit::keyedByRecords(), [noted, now = runtime->now()](Ledger& ledger) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        return ledger.setNote("held", noted, now);
    });
    away.away = true;
    runtime->edit(std::move(away));
    QTest::keyClick(pressed, Qt::Key_Space);
    QVERIFY(pressed->isSaving());

    // Setting the notes again makes a new button for the same note, so the answer in flight has to
    // be carried over to it.
    panel->setNotes({kept, review});
    QCoreApplication::processEvents();
    SavingButton* counterpart = gotIt();
    QVERIFY(counterpart != nullptr);
    QVERIFY(counterpart != pressed);
    QVERIFY(counterpart->isSaving());
    QVERIFY(!counterpart->isEnabled());
    QCOMPARE(counterpart->text(), QString::fromUtf8(SavingButton::kSavingTitle));
    // The focus waits beside it, on no button where keys would land.
    QCOMPARE(QApplication::focusWidget(), counterpart->parentWidget());
    panel->acknowledge({Acknowledgement::dismiss("k")}, counterpart);  // a second answer from it is not taken

    // From here on the counterpart is watched, because the pressed button is on its way out and
    // may no longer exist.
    QTRY_VERIFY_WITH_TIMEOUT(!counterpart->isSaving(), 10'000);
    QCOMPARE(runtime->revision(), revision + 2);  // the write before it, then its own, once
    QCOMPARE(counterpart->text(), QStringLiteral("Got It"));
    QVERIFY(counterpart->isEnabled());
    QTRY_VERIFY(counterpart->hasFocus());
    QCOMPARE(runtime->statusMessage(), QString::fromUtf8(DataNotesView::kConfirmation));
}

QTEST_MAIN(DataNotesViewTests)
#include "DataNotesViewTests.moc"
