// The model controller on a real runtime and data file, with the scripted backend.

#include <QDir>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "AppTestSupport.h"
#include "ReviewHousehold.h"
#include "FaultyVFS.h"
#include "Intelligence/AwaitedOutcome.h"
#include "Intelligence/IntelligenceController.h"
#include "Intelligence/IntelligenceStatusBadge.h"
#include "Intelligence/ScriptedModel.h"
#include "ModelTestLimits.h"
#include "Pictures.h"
#include "Runtime/LedgerRuntime.h"

using namespace mossbridge;
using mossbridge::testing::AppFixture;
using mossbridge::testing::cardCharge;
using mossbridge::testing::numberedUUID;
using Reply = ScriptedModel::Reply;

namespace {

// A card, three categories, three TACO SHACK charges, one BOOK NOOK charge and one Zelle payment, all undecided;
// one merchant whose name is bank text.
Ledger reviewLedger() {
    Ledger ledger = testing::reviewHousehold();
    Merchant merchant;
    merchant.id = numberedUUID(30);
    merchant.name = "SQ *HARBOR COFFEE 88812";
    merchant.keys = {"HARBOR COFFEE"};
    ledger.merchants.put(merchant);
    return ledger;
}

QString shot(QWidget& widget, const QString& name) {
    const QPixmap picture = widget.grab();
    if (testing::pictureFolder().isEmpty()) return QStringLiteral("not asked for");
    return testing::savePicture(picture, name) ? testing::pictureFolder() + QLatin1Char('/') + name + ".png"
                                               : QStringLiteral("not saved");
}

ModelJson guess(const std::string& merchant, const std::string& category) {
    return {{"merchant", merchant}, {"category", category}, {"kind", "expense"}, {"reason", "Seen before."}};
}

ModelTimeLimits limits(int milliseconds = 5'000) {
    return mossbridge::testing::sameModelLimits(std::chrono::milliseconds(milliseconds));
}

// Lets a held write go when it goes out of scope.
struct HeldUntilGone {
    std::shared_ptr<std::atomic<bool>> release;
    ~HeldUntilGone() { release->store(true); }
};

const QString kServerFailure =
    QStringLiteral("the model server at http://127.0.0.1:8080 answered with status 500: no model loaded");

// "On-Device AI couldn't file 2 groups (the model server … no model loaded)."
QString couldNot(const QString& what, const QString& why) {
    return QStringLiteral("On-Device AI couldn't ") + what + QStringLiteral(" (") + why + QStringLiteral(").");
}

// Nothing of the model's is going: no import's groups are being gathered, no run and no tidying.
bool settled(const IntelligenceController& controller) {
    return !controller.isGathering() && !controller.isSuggesting() && !controller.isTidying();
}

// A model server that answers slowly: each group's guess comes after 300 ms, or at once when the run is stopped.
void answerSlowly(ScriptedModel& model) {
    model.setFallback([](const ModelRequest& request) {
        const bool taco = request.prompt.find("TACO SHACK") != std::string::npos;
        Reply reply = Reply::structured(taco ? guess("Taco Shack", "Dining") : guess("Book Nook", "Books"));
        reply.delay = std::chrono::milliseconds(300);
        return reply;
    });
}

// Looks, every millisecond on the GUI thread, at what the model is asked and what the controller says meanwhile:
// the most exchanges in flight at once, the looks that found an exchange in flight while no run was under way (the
// Review screen then offers to start one), and how many runs began.
struct RunWatch {
    const IntelligenceController& controller;
    const ScriptedModel& model;
    int mostAtOnce = 0;
    int looksWithAnExchange = 0;
    int looksWithoutARun = 0;
    int runsBegun = 0;
    bool wasSuggesting = false;
    QTimer timer;

    RunWatch(IntelligenceController& watched, const ScriptedModel& asked) : controller(watched), model(asked) {
        QObject::connect(&watched, &IntelligenceController::changed, &timer, [this] {
            if (controller.isSuggesting() && !wasSuggesting) ++runsBegun;
            wasSuggesting = controller.isSuggesting();
        });
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const int running = model.running();
            mostAtOnce = std::max(mostAtOnce, running);
            if (running == 0) return;
            ++looksWithAnExchange;
            if (!controller.isSuggesting()) ++looksWithoutARun;
        });
        timer.start(1);
    }
};

std::size_t asked(const ScriptedModel& model, const std::string& bankText) {
    std::size_t count = 0;
    for (const ScriptedModel::Recorded& request : model.requests()) {
        if (request.prompt.find(bankText) != std::string::npos) ++count;
    }
    return count;
}

struct Setup {
    AppFixture fixture;
    std::unique_ptr<LedgerRuntime> runtime;
    std::shared_ptr<ScriptedModel> model = std::make_shared<ScriptedModel>();
    IntelligenceController* controller = nullptr;

    explicit Setup(int limitMilliseconds = 5'000) {
        runtime = fixture.runtimeWith(reviewLedger());
        controller = new IntelligenceController(*runtime, ModelGateway(model, limits(limitMilliseconds)));
    }
    void set(const char* key, const QVariant& value) {
        runtime->defaults().setValue(QString::fromUtf8(key), value);
    }
};

}  // namespace

class IntelligenceControllerTests : public QObject {
    Q_OBJECT

private slots:
    void switchesCountAsOnUnlessABooleanSaysOff();
    void unavailableReasonTestsTheSwitchFirst();
    void afterImportSuggestsThenTidies();
    void autoFilingIsOneUndoableStep();
    void aRunThatGotNothingSaysSo_data();
    void aRunThatGotNothingSaysSo();
    void aRunCountsWhatItsOwnWriteDid_data();
    void aRunCountsWhatItsOwnWriteDid();
    void aWaitedOutcomeIsAlwaysHad_data();
    void aWaitedOutcomeIsAlwaysHad();
    void aRunWhoseWriteFailsEndsWithTheFailure_data();
    void aRunWhoseWriteFailsEndsWithTheFailure();
    void aFailedTidyingNamesItsChange();
    void aRunsFailureGoesWithTheNextRunOfItsKind_data();
    void aRunsFailureGoesWithTheNextRunOfItsKind();
    void runsOfDifferentKindsKeepTheirOwnFailures();
    void aRunsFailureSentencesAreLinesOfTheirOwn();
    void stopEndsARunningSuggestionRun();
    void stopReachesARunStartedBeforeTheNewestTask();
    void oneRunAtATimeWhileImportsLand_data();
    void oneRunAtATimeWhileImportsLand();
    void questionsAreRefusedOrAnsweredInOrder();
    void summariesAreKeptUntilInvalidated();
    void explanationsAndLayoutsArriveOnTheGuiThread();
    void theBadgeFollowsTheSwitch();
};

void IntelligenceControllerTests::switchesCountAsOnUnlessABooleanSaysOff() {
    Setup s;
    QVERIFY(s.controller->flag(IntelligenceController::kAutoFileKey));
    s.set(IntelligenceController::kAutoFileKey, false);
    QVERIFY(!s.controller->flag(IntelligenceController::kAutoFileKey));
    s.set(IntelligenceController::kAutoFileKey, QStringLiteral("false"));
    QVERIFY(s.controller->flag(IntelligenceController::kAutoFileKey));
    QCOMPARE(&IntelligenceController::of(*s.runtime), s.controller);
}

void IntelligenceControllerTests::unavailableReasonTestsTheSwitchFirst() {
    Setup s;
    QCOMPARE(s.controller->modelUnavailableReason(), std::optional<std::string>());
    s.set(IntelligenceController::kEnabledKey, false);
    QCOMPARE(s.controller->modelUnavailableReason(),
             std::optional<std::string>("On-Device AI features are turned off in Settings."));
    s.set(IntelligenceController::kEnabledKey, true);
    s.model->setStatus({ModelAvailability::deviceNotEligible, {}});
    QCOMPARE(s.controller->modelUnavailableReason(),
             std::optional<std::string>("This computer doesn't support On-Device AI."));
}

void IntelligenceControllerTests::afterImportSuggestsThenTidies() {
    Setup s;
    s.set(IntelligenceController::kAutoFileKey, false);
    s.model->enqueue(Reply::structured(guess("Taco Shack", "Dining")));
    s.model->enqueue(Reply::structured(guess("Book Nook", "Books")));
    s.model->enqueue(Reply::structured({{"name", "Harbor Coffee"}}));
    QSignalSpy changes(s.controller, &IntelligenceController::changed);
    bool sawTidying = false;
    connect(s.controller, &IntelligenceController::changed, this,
            [&] { sawTidying = sawTidying || s.controller->isTidying(); });
    s.controller->afterImport();
    // Gathering the import's groups is not a run yet.
    QVERIFY(s.controller->isGathering());
    QVERIFY(!s.controller->isSuggesting());
    QTRY_VERIFY_WITH_TIMEOUT(settled(*s.controller) && s.model->requests().size() == 3, 10'000);
    QTRY_VERIFY(s.runtime->ledger().merchant(numberedUUID(30))->name == "Harbor Coffee");
    QVERIFY(sawTidying);
    QVERIFY(s.controller->suggestionProgress().isEmpty());
    const LedgerTransaction& taco = *s.runtime->ledger().transaction(numberedUUID(100));
    QVERIFY(taco.suggestion.has_value());
    QCOMPARE(taco.evidence, std::string("On-Device AI suggests Taco Shack (Dining). Check before approving."));
    QVERIFY(!s.runtime->ledger().transaction(numberedUUID(120))->suggestion);  // the Zelle payment was left out
    QCOMPARE(s.runtime->statusMessage(), QStringLiteral("On-Device AI tidied merchant names. Undo puts them back."));

    // Saved in the data file, not only in memory.
    auto reopened = s.fixture.runtime();
    QVERIFY(reopened->ledger().transaction(numberedUUID(110))->suggestion.has_value());

    // Undo takes the renames back in one step.
    QVERIFY(mossbridge::testing::undoAndWait(*s.runtime));
    QCOMPARE(s.runtime->ledger().merchant(numberedUUID(30))->name, std::string("SQ *HARBOR COFFEE 88812"));
}

void IntelligenceControllerTests::autoFilingIsOneUndoableStep() {
    Setup s;
    s.set(IntelligenceController::kTidyNamesKey, false);
    s.model->enqueue(Reply::structured(guess("Taco Shack", "Dining")));
    s.model->enqueue(Reply::structured(guess("Book Nook", "Books")));
    bool sawFiling = false;
    connect(s.controller, &IntelligenceController::changed, this,
            [&] { sawFiling = sawFiling || s.controller->isFilingTransactions(); });
    s.controller->afterImport();
    QTRY_VERIFY_WITH_TIMEOUT(settled(*s.controller), 10'000);
    QVERIFY(sawFiling);
    QCOMPARE(s.runtime->ledger().aiFiledUnchecked().size(), std::size_t(4));
    QCOMPARE(s.runtime->statusMessage(),
             QStringLiteral("On-Device AI filed 4 transactions. They're marked so you can check them in Review, and "
                            "Undo reverses the whole run."));
    QCOMPARE(s.model->requests().size(), std::size_t(2));  // no tidying: its switch is off
    QVERIFY(mossbridge::testing::undoAndWait(*s.runtime));
    QVERIFY(s.runtime->ledger().aiFiledUnchecked().empty());
}

void IntelligenceControllerTests::aRunThatGotNothingSaysSo_data() {
    QTest::addColumn<bool>("afterImport");
    QTest::addColumn<bool>("serverFails");
    QTest::addColumn<QString>("error");
    const QString refused =
        QStringLiteral("On-Device AI couldn't file 2 groups (its answers didn't pass Mossbridge's checks).");
    const QString failed = QStringLiteral(
        "On-Device AI couldn't file 2 groups (the model server at http://127.0.0.1:8080 answered with status 500: no "
        "model loaded).");
    QTest::newRow("answers-refused-review") << false << false << refused;
    QTest::newRow("answers-refused-after-import") << true << false << refused;
    QTest::newRow("server-fails-review") << false << true << failed;
    QTest::newRow("server-fails-after-import") << true << true << failed;
}

// "File with On-Device AI", or the run after an import, when the check turns every answer down or the server
// fails every exchange: nothing is filed or suggested, and the error text says so with the count instead of
// staying silent, with nothing in the status text (the tidying that follows an import, failing too, leaves both
// alone).
void IntelligenceControllerTests::aRunThatGotNothingSaysSo() {
    QFETCH(bool, afterImport);
    QFETCH(bool, serverFails);
    QFETCH(QString, error);
    Setup s;
    if (serverFails) {
        s.model->setFallback([](const ModelRequest&) {
            return Reply::failure(
                "the model server at http://127.0.0.1:8080 answered with status 500: no model loaded");
        });
    } else {
        s.set(IntelligenceController::kTidyNamesKey, false);
        s.model->enqueue(Reply::structured(guess("Taco Shack", "Groceries")));  // not one of the user's categories
        s.model->enqueue(Reply::structured(guess("Book Nook", "Salary")));      // an income category for spending
    }
    const int revision = s.runtime->revision();
    if (afterImport) {
        s.controller->afterImport();
    } else {
        s.controller->start(IntelligenceTasks::groupsAfterImport(s.runtime->ledger()));
    }
    QTRY_VERIFY_WITH_TIMEOUT(settled(*s.controller), 10'000);
    const std::size_t tidied = afterImport && serverFails ? 1 : 0;
    QTRY_COMPARE(s.model->requests().size(), std::size_t(2) + tidied);
    QTRY_VERIFY(!s.controller->isTidying());
    QCOMPARE(s.runtime->errorMessage(), error);
    QVERIFY(s.runtime->statusMessage().isEmpty());
    QCOMPARE(s.runtime->revision(), revision);
    QVERIFY(s.runtime->ledger().aiFiledUnchecked().empty());
    QVERIFY(!s.runtime->ledger().transaction(numberedUUID(100))->suggestion);
}

void IntelligenceControllerTests::aRunCountsWhatItsOwnWriteDid_data() {
    QTest::addColumn<bool>("autoFile");
    QTest::addColumn<QString>("status");
    // Two charges the model filed earlier are checked by a write that lands between the run's reading of the
    // ledger and its own write: the four it filed are four.
    QTest::newRow("the filing run with another write landing in between")
        << true
        << "On-Device AI filed 4 transactions. They're marked so you can check them in Review, and Undo reverses the "
           "whole run.";
    // TACO SHACK is filed by hand while its suggestion waits: that write finds nothing to suggest for, and only
    // BOOK NOOK's counts.
    QTest::newRow("a suggestion whose group was filed meanwhile")
        << false << "It suggested merchants for 1 group; approve them in Review.";
}

// The run's writes wait behind a write held in flight until the run has asked about both groups; what the held
// write does lands first, and the run's sentence counts only what its own writes did.
void IntelligenceControllerTests::aRunCountsWhatItsOwnWriteDid() {
    QFETCH(bool, autoFile);
    QFETCH(QString, status);
    AppFixture fixture;
    Ledger ledger = reviewLedger();
    for (int n : {130, 131}) {
        LedgerTransaction earlier = cardCharge(n, 2, -900, "CORNER CAFE");
        earlier.kind = TransactionKind::expense;
        earlier.categoryID = numberedUUID(20);
        earlier.method = MatchMethod::ai;
        earlier.review = ReviewState::automatic;
        ledger.transactions.put(earlier);
    }
    auto runtime = fixture.runtimeWith(ledger);
    QCOMPARE(runtime->ledger().aiFiledUnchecked().size(), std::size_t(2));
    auto model = std::make_shared<ScriptedModel>();
    auto* controller = new IntelligenceController(*runtime, ModelGateway(model, limits()));
    runtime->defaults().setValue(IntelligenceController::kAutoFileKey, autoFile);
    runtime->defaults().setValue(IntelligenceController::kTidyNamesKey, false);
    model->enqueue(Reply::structured(guess("Taco Shack", "Dining")));
    model->enqueue(Reply::structured(guess("Book Nook", "Books")));

    // The write held in flight: the earlier filings checked, or TACO SHACK filed by hand. It is let go at the
    // latest when the test ends, before the runtime waits for it.
    auto release = std::make_shared<std::atomic<bool>>(false);
    const HeldUntilGone letGo{release};
    LedgerEdit held("the held write", LedgerEdit::keyedByRecords(),
                    [release, autoFile, now = runtime->now()](Ledger& stored) {
                        while (!release->load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
                        if (autoFile) return stored.confirmAIFiled({numberedUUID(130), numberedUUID(131)}, now);
                        return stored.classify({numberedUUID(100), numberedUUID(101), numberedUUID(102)}, "Taco Shack",
                                               TransactionKind::expense, numberedUUID(20), false, "By hand", now);
                    });
    held.away = true;
    std::optional<bool> heldSaved;
    runtime->edit(std::move(held), nullptr, [&heldSaved](bool saved) { heldSaved = saved; });
    controller->start(IntelligenceTasks::groupsAfterImport(runtime->ledger()));
    // A suggestion is written as soon as its answer is in, so the run waits behind the held write after its first
    // exchange; the filings are written once, after both.
    QTRY_COMPARE_WITH_TIMEOUT(model->requests().size(), std::size_t(autoFile ? 2 : 1), 10'000);
    // Time for the run to reach its write, which waits behind the held one.
    QTest::qWait(300);
    QVERIFY(controller->isSuggesting());
    release->store(true);
    QTRY_VERIFY_WITH_TIMEOUT(!controller->isSuggesting() && !runtime->isSaving(), 10'000);
    QCOMPARE(heldSaved, std::optional<bool>(true));
    QCOMPARE(runtime->statusMessage(), status);
    QVERIFY2(runtime->errorMessage().isEmpty(), qPrintable(runtime->errorMessage()));
    if (autoFile) {
        QCOMPARE(runtime->ledger().aiFiledUnchecked().size(), std::size_t(4));
    } else {
        QCOMPARE(runtime->ledger().transaction(numberedUUID(100))->review, ReviewState::confirmed);
        QVERIFY(runtime->ledger().transaction(numberedUUID(110))->suggestion.has_value());
    }
}

void IntelligenceControllerTests::aWaitedOutcomeIsAlwaysHad_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("saved");
    QTest::newRow("saved") << "saved" << true;
    QTest::newRow("failed") << "failed" << false;
    QTest::newRow("answered twice, the first stands") << "twice" << true;
    // A runtime that lets the edit go unanswered (it went away) breaks the promise: not saved, and no terminate.
    QTest::newRow("let go unanswered") << "dropped" << false;
    // The controller was gone before the edit could be queued.
    QTest::newRow("never handed out") << "never" << false;
}

// A model task's thread waits for the outcome of its edit, which the GUI thread gives (or never can): the wait
// always ends, with the first answer or "not saved", and throws nothing.
void IntelligenceControllerTests::aWaitedOutcomeIsAlwaysHad() {
    QFETCH(QString, answer);
    QFETCH(bool, saved);
    AwaitedOutcome outcome;
    std::function<void(bool)> answering;
    if (answer != "never") answering = outcome.answer();
    std::optional<bool> waited;
    std::thread task([&outcome, &waited] { waited = outcome.wait(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (answer == "saved" || answer == "twice") answering(true);
    if (answer == "twice") answering(false);
    if (answer == "failed") answering(false);
    if (answer == "dropped") {
        // Copies of the answer, as the runtime's queue makes them, all let go.
        std::function<void(bool)> copy = answering;
        answering = nullptr;
        copy = nullptr;
    }
    task.join();
    QCOMPARE(waited, std::optional<bool>(saved));
}

// A run whose write the disk refuses (a disk that stays full): the runtime answers the run's wait with the failure,
// the run ends (no wait left hanging), nothing claims a filing, and the failure names the run's change and reads
// as a sentence. Each failing run, filing or suggesting, says so the same way.
void IntelligenceControllerTests::aRunWhoseWriteFailsEndsWithTheFailure_data() {
    QTest::addColumn<bool>("autoFile");
    QTest::addColumn<QString>("change");
    QTest::newRow("filing") << true << "Mossbridge couldn't save On-Device AI's filings";
    QTest::newRow("suggesting") << false << "Mossbridge couldn't save On-Device AI's suggestion for ";
}

void IntelligenceControllerTests::aRunWhoseWriteFailsEndsWithTheFailure() {
    QFETCH(bool, autoFile);
    QFETCH(QString, change);
    mossbridge::testing::FaultyVFS disk;
    Setup s;
    s.set(IntelligenceController::kAutoFileKey, autoFile);
    s.set(IntelligenceController::kTidyNamesKey, false);
    s.model->enqueue(Reply::structured(guess("Taco Shack", "Dining")));
    s.model->enqueue(Reply::structured(guess("Book Nook", "Books")));
    const int revision = s.runtime->revision();
    disk.failAt(1, true);
    s.controller->start(IntelligenceTasks::groupsAfterImport(s.runtime->ledger()));
    QTRY_VERIFY_WITH_TIMEOUT(!s.controller->isSuggesting(), 10'000);
    QVERIFY(!s.runtime->isSaving());
    disk.disarm();
    QCOMPARE(s.runtime->revision(), revision);
    QVERIFY2(s.runtime->statusMessage().isEmpty(), qPrintable(s.runtime->statusMessage()));
    QVERIFY2(s.runtime->errorMessage().startsWith(change), qPrintable(s.runtime->errorMessage()));
}

// Merchant names tidied by the model that the disk refuses: the failure reads as a sentence.
void IntelligenceControllerTests::aFailedTidyingNamesItsChange() {
    mossbridge::testing::FaultyVFS disk;
    Setup s;
    s.model->enqueue(Reply::structured({{"name", "Harbor Coffee"}}));
    disk.failAt(1, true);
    s.controller->tidyMerchantNames();
    QTRY_VERIFY_WITH_TIMEOUT(s.model->requests().size() == 1 && !s.controller->isTidying() && !s.runtime->isSaving(),
                             10'000);
    QTRY_VERIFY(!s.runtime->errorMessage().isEmpty());
    disk.disarm();
    QVERIFY2(s.runtime->errorMessage().startsWith("Mossbridge couldn't save the tidied merchant names"),
             qPrintable(s.runtime->errorMessage()));
    QVERIFY(s.runtime->statusMessage().isEmpty());
    QCOMPARE(s.runtime->ledger().merchant(numberedUUID(30))->name, std::string("SQ *HARBOR COFFEE 88812"));
}

namespace {

// One run over the groups the model has not answered, from Review's bar or after an import, to its end.
bool runOnce(Setup& s, bool afterImport = false) {
    if (afterImport) {
        s.controller->afterImport();
    } else {
        s.controller->start(IntelligenceTasks::groupsAfterImport(s.runtime->ledger()));
    }
    return QTest::qWaitFor([&] { return settled(*s.controller); }, 10'000);
}

}  // namespace

void IntelligenceControllerTests::aRunsFailureGoesWithTheNextRunOfItsKind_data() {
    QTest::addColumn<bool>("afterImport");
    QTest::newRow("filed again from Review") << false;
    QTest::newRow("filed by the run after an import") << true;
}

// "File with On-Device AI" fails on every group (the server errs); a run the user stops says nothing of its own and
// leaves that failure, which may still hold; the next filing run that goes well takes it off the bar, and leaves
// nothing unsaved behind.
void IntelligenceControllerTests::aRunsFailureGoesWithTheNextRunOfItsKind() {
    QFETCH(bool, afterImport);
    Setup s;
    s.set(IntelligenceController::kTidyNamesKey, false);
    const QString failed = couldNot(QStringLiteral("file 2 groups"), kServerFailure);
    for (int i = 0; i < 2; ++i) s.model->enqueue(Reply::failure(kServerFailure.toStdString()));
    QVERIFY(runOnce(s));
    QCOMPARE(s.runtime->errorMessage(), failed);
    QCOMPARE(s.runtime->unsavedChangeCount(), 0);

    s.model->enqueue(Reply::hang());
    s.controller->start(IntelligenceTasks::groupsAfterImport(s.runtime->ledger()));
    QTRY_COMPARE(s.model->requests().size(), std::size_t(3));
    s.controller->stopLooking();
    QTRY_VERIFY_WITH_TIMEOUT(!s.controller->isSuggesting(), 5'000);
    QCOMPARE(s.runtime->errorMessage(), failed);

    s.model->enqueue(Reply::structured(guess("Taco Shack", "Dining")));
    s.model->enqueue(Reply::structured(guess("Book Nook", "Books")));
    QVERIFY(runOnce(s, afterImport));
    QCOMPARE(s.model->requests().size(), std::size_t(5));
    QCOMPARE(s.runtime->ledger().aiFiledUnchecked().size(), std::size_t(4));
    QVERIFY2(s.runtime->errorMessage().isEmpty(), qPrintable(s.runtime->errorMessage()));
    QCOMPARE(s.runtime->unsavedChangeCount(), 0);
}

// A filing run and a suggestion run that both fail each keep their own line on the bar; a suggestion run that goes
// well takes away only the suggestion run's line; dismissing the bar takes away the rest.
void IntelligenceControllerTests::runsOfDifferentKindsKeepTheirOwnFailures() {
    Setup s;
    s.set(IntelligenceController::kTidyNamesKey, false);
    const QString filing = couldNot(QStringLiteral("file 2 groups"), kServerFailure);
    const QString suggesting = couldNot(QStringLiteral("suggest merchants for 2 groups"),
                                        QStringLiteral("its answers didn't pass Mossbridge's checks"));
    for (int i = 0; i < 2; ++i) s.model->enqueue(Reply::failure(kServerFailure.toStdString()));
    QVERIFY(runOnce(s));
    QCOMPARE(s.runtime->errorMessage(), filing);

    s.set(IntelligenceController::kAutoFileKey, false);
    s.model->enqueue(Reply::structured(guess("Taco Shack", "Groceries")));  // not one of the user's categories
    s.model->enqueue(Reply::structured(guess("Book Nook", "Salary")));      // an income category for spending
    QVERIFY(runOnce(s));
    QCOMPARE(s.runtime->errorMessage().split(QLatin1Char('\n')), (QStringList{filing, suggesting}));

    s.model->enqueue(Reply::structured(guess("Taco Shack", "Dining")));
    s.model->enqueue(Reply::structured(guess("Book Nook", "Books")));
    QVERIFY(runOnce(s));
    QVERIFY(s.runtime->ledger().transaction(numberedUUID(110))->suggestion.has_value());
    QCOMPARE(s.runtime->errorMessage(), filing);
    QCOMPARE(s.runtime->unsavedChangeCount(), 0);

    s.runtime->setErrorMessage({});
    QVERIFY(s.runtime->errorMessage().isEmpty());
}

// One run whose first answer is turned down and whose second exchange fails says both, each on a line of its own;
// the server's words stay on their sentence's line even when they break lines.
void IntelligenceControllerTests::aRunsFailureSentencesAreLinesOfTheirOwn() {
    Setup s;
    s.set(IntelligenceController::kTidyNamesKey, false);
    s.model->enqueue(Reply::structured(guess("Taco Shack", "Groceries")));
    s.model->enqueue(Reply::failure(
        "the model server at http://127.0.0.1:8080 answered with status 500:\nno model loaded"));
    QVERIFY(runOnce(s));
    QCOMPARE(s.runtime->errorMessage().split(QLatin1Char('\n')),
             (QStringList{couldNot(QStringLiteral("file 1 group"),
                                   QStringLiteral("its answer didn't pass Mossbridge's checks")),
                          couldNot(QStringLiteral("file 1 group"), kServerFailure)}));
}

void IntelligenceControllerTests::stopEndsARunningSuggestionRun() {
    Setup s(60'000);
    s.model->enqueue(Reply::hang());
    s.controller->start(IntelligenceTasks::groupsAfterImport(s.runtime->ledger()));
    QTRY_COMPARE(s.model->requests().size(), std::size_t(1));
    QVERIFY(s.controller->isSuggesting());
    QCOMPARE(s.controller->suggestionProgress(), QStringLiteral("On-Device AI is looking at 1 of 2\u2026"));
    s.controller->start({});  // refused while a run is going
    s.controller->stopLooking();
    QTRY_VERIFY_WITH_TIMEOUT(!s.controller->isSuggesting(), 5'000);
    QCOMPARE(s.model->requests().size(), std::size_t(1));
    QVERIFY(s.controller->workingGroupIDs().empty());
    QVERIFY(s.runtime->statusMessage().isEmpty());
}

void IntelligenceControllerTests::stopReachesARunStartedBeforeTheNewestTask() {
    Setup s(60'000);
    s.set(IntelligenceController::kTidyNamesKey, false);
    s.model->enqueue(Reply::hang());
    s.controller->start(IntelligenceTasks::groupsAfterImport(s.runtime->ledger()));
    QTRY_COMPARE(s.model->requests().size(), std::size_t(1));
    // An import ends meanwhile: its task becomes the newest one, and its own run returns at once.
    s.controller->afterImport();
    s.controller->stopLooking();
    QTRY_VERIFY_WITH_TIMEOUT(!s.controller->isSuggesting(), 5'000);
    QCOMPARE(s.model->requests().size(), std::size_t(1));
}

void IntelligenceControllerTests::oneRunAtATimeWhileImportsLand_data() {
    QTest::addColumn<QString>("stop");
    QTest::newRow("the run goes to its end") << "never";
    QTest::newRow("Stop once the imports' groups are gathered") << "gathered";
    QTest::newRow("Stop while they are gathered") << "gathering";
}

// Review's run waits on a slow model server while two imports land one after the other. Their groups are gathered
// off the window, which is no run, and the runs that follow return at once: one exchange at a time, each group asked
// once, `isSuggesting` true for exactly Review's run, and Stop ends that run with nothing begun after it.
void IntelligenceControllerTests::oneRunAtATimeWhileImportsLand() {
    QFETCH(QString, stop);
    Setup s(60'000);
    s.set(IntelligenceController::kAutoFileKey, false);
    s.set(IntelligenceController::kTidyNamesKey, false);
    answerSlowly(*s.model);
    RunWatch watch(*s.controller, *s.model);
    s.controller->start(IntelligenceTasks::groupsAfterImport(s.runtime->ledger()));
    QTRY_COMPARE(s.model->requests().size(), std::size_t(1));
    for (int landed = 0; landed < 2; ++landed) {
        s.controller->afterImport();
        QVERIFY(s.controller->isGathering());
        QVERIFY(s.controller->isSuggesting());
        if (stop != "gathering") QTRY_VERIFY(!s.controller->isGathering());
    }
    if (stop != "never") {
        s.controller->stopLooking();
        const std::size_t askedBeforeStop = s.model->requests().size();
        QTRY_VERIFY_WITH_TIMEOUT(settled(*s.controller), 5'000);
        QTest::qWait(700);  // long enough for another run to ask about a group
        QCOMPARE(s.model->requests().size(), askedBeforeStop);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(settled(*s.controller), 10'000);
        QTest::qWait(700);
        QCOMPARE(asked(*s.model, "TACO SHACK"), std::size_t(1));
        QCOMPARE(asked(*s.model, "BOOK NOOK"), std::size_t(1));
        QCOMPARE(s.model->requests().size(), std::size_t(2));
        QCOMPARE(s.runtime->statusMessage(),
                 QStringLiteral("It suggested merchants for 2 groups; approve them in Review."));
    }
    QVERIFY(settled(*s.controller));
    QVERIFY(s.controller->suggestionProgress().isEmpty());
    QCOMPARE(s.model->running(), 0);
    QCOMPARE(watch.mostAtOnce, 1);
    QVERIFY(watch.looksWithAnExchange > 0);
    QCOMPARE(watch.looksWithoutARun, 0);
    QCOMPARE(watch.runsBegun, 1);
}

void IntelligenceControllerTests::questionsAreRefusedOrAnsweredInOrder() {
    Setup s;
    s.controller->ask(" \n ");
    QVERIFY(s.controller->answers().empty());

    s.set(IntelligenceController::kEnabledKey, false);
    s.controller->ask("  How much?  ");
    QCOMPARE(s.controller->answers().size(), std::size_t(1));
    QCOMPARE(s.controller->answers()[0].question, std::string("How much?"));
    QCOMPARE(s.controller->answers()[0].text, std::string("On-Device AI features are turned off in Settings."));
    QVERIFY(s.controller->answers()[0].failed);
    QVERIFY(s.model->requests().empty());

    s.set(IntelligenceController::kEnabledKey, true);
    Reply reply = Reply::plain("You spent $61.00 on 5 charges.");
    reply.toolCalls = {{"spendingSummary", {{"start", "2026-03"}, {"end", "2026-03"}, {"person", "everyone"}}}};
    reply.delay = std::chrono::milliseconds(100);
    s.model->enqueue(reply);
    s.controller->ask("What did we spend in March?");
    QVERIFY(s.controller->isAnswering());
    s.controller->ask("A second question at once");  // dropped
    QTRY_VERIFY(!s.controller->isAnswering());
    QCOMPARE(s.controller->answers().size(), std::size_t(2));
    const AskAnswer& answer = s.controller->answers()[1];
    QCOMPARE(answer.lookups.size(), std::size_t(1));
    QCOMPARE(answer.lookups[0].tool, std::string("Summary"));
    QVERIFY(!answer.failed);
    QVERIFY(s.model->requests()[0].instructions.find("Today is 2026-03-15.") != std::string::npos);
    s.controller->clearAnswers();
    QVERIFY(s.controller->answers().empty());
}

void IntelligenceControllerTests::summariesAreKeptUntilInvalidated() {
    Setup s;
    const std::vector<ReportFact> facts = {{"F1", "Spending in March 2026 was $61.00.", {}}};
    s.model->enqueue(Reply::structured({{"bullets", {{{"text", "You spent $61.00."}, {"factIDs", {"F1"}}}}}}));
    s.controller->writeNarrative("key", facts);
    s.controller->writeNarrative("key", facts);  // one request per key
    QVERIFY(s.controller->writingNarrative().contains("key"));
    QTRY_VERIFY(s.controller->writingNarrative().empty());
    QCOMPARE(s.model->requests().size(), std::size_t(1));
    QCOMPARE(s.controller->narratives().at("key").size(), std::size_t(1));

    // A save that touches the settings drops the summaries.
    Ledger copy = s.runtime->ledger();
    const LedgerDelta delta = copy.updateSettings([](LedgerSettings& settings) { settings.keepSourceText = false; });
    QVERIFY(mossbridge::testing::saveCopy(*s.runtime, delta, copy));
    QVERIFY(s.controller->narratives().empty());
}

void IntelligenceControllerTests::explanationsAndLayoutsArriveOnTheGuiThread() {
    Setup s;
    s.model->enqueue(Reply::structured({{"explanation", "A taco stand."}, {"confidence", "high"}}));
    const LedgerTransaction taco = *s.runtime->ledger().transaction(numberedUUID(100));
    s.controller->explain(taco);
    QVERIFY(s.controller->explaining().contains(taco.id));
    QTRY_VERIFY(s.controller->explaining().empty());
    QCOMPARE(s.controller->explanations().at(taco.id).text, std::string("A taco stand."));
    QVERIFY(s.controller->explanations().at(taco.id).isConfident);

    std::optional<LayoutOutcome> outcome;
    s.controller->proposeLayout("short.csv", "Date,Text,Amount\n", [&](const LayoutOutcome& o) { outcome = o; });
    QTRY_VERIFY(outcome.has_value());
    QCOMPARE(outcome->message, std::string("The file is too short for On-Device AI to work out its columns."));
}

void IntelligenceControllerTests::theBadgeFollowsTheSwitch() {
    Setup s;
    IntelligenceStatusBadge badge(*s.runtime);
    badge.resize(240, 28);
    QVERIFY(badge.isAvailable());
    QCOMPARE(badge.text(), QStringLiteral("On-Device AI on this computer"));
    QCOMPARE(badge.toolTip(), QStringLiteral("On-device only. Nothing is sent anywhere."));
    qInfo("screenshot: %s", qPrintable(shot(badge, QStringLiteral("badge-on"))));
    s.set(IntelligenceController::kEnabledKey, false);
    badge.refresh();
    QVERIFY(!badge.isAvailable());
    QCOMPARE(badge.text(), QStringLiteral("On-Device AI off"));
    QCOMPARE(badge.toolTip(), QStringLiteral("On-Device AI features are turned off in Settings."));
    qInfo("screenshot: %s", qPrintable(shot(badge, QStringLiteral("badge-off"))));

    // The default backend: no model server is named.
    s.set(IntelligenceController::kEnabledKey, true);
    IntelligenceController* plain = new IntelligenceController(*s.runtime, ModelGateway(nullptr));
    QCOMPARE(plain->modelUnavailableReason(), std::optional<std::string>(testing::kNoModelServer));
}

QTEST_MAIN(IntelligenceControllerTests)
#include "IntelligenceControllerTests.moc"
