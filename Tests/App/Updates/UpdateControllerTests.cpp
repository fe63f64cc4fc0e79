// The update controller against an updater of the tests' own: the install and relaunch decisions and the mirrors.

#include <QSignalSpy>
#include <QTest>

#include "AppTestSupport.h"
#include "Runtime/OpenSheetGuard.h"
#include "Updates/UpdateController.h"

using namespace mossbridge;
using mossbridge::testing::AppFixture;

namespace {

// The controller takes sole ownership of the updater, so everything a test wants to set or read
// lives in a State held by shared pointer. The test keeps its own reference to that State and can
// still reach it after start().
class TestUpdater : public Updater {
public:
    struct State {
        bool canCheck = true;
        bool checks = false;
        bool installs = false;
        std::optional<Date> lastCheck;
        int userChecks = 0;
        int backgroundChecks = 0;
        std::function<void()> observer;
        // Tests call the functions in this delegate directly, which plays the part of an updater
        // asking to relaunch or install.
        Delegate delegate;
    };
    explicit TestUpdater(std::shared_ptr<State> state) : state_(std::move(state)) {}

    bool canCheckForUpdates() const override { return state_->canCheck; }
    bool automaticallyChecks() const override { return state_->checks; }
    bool automaticallyInstalls() const override { return state_->installs; }
    std::optional<Date> lastCheckDate() const override { return state_->lastCheck; }
    // The value is stored before the observer runs, so an observer that reads back sees the new
    // setting. Until one is set, the change is silent.
    void setAutomaticallyChecks(bool on) override {
        state_->checks = on;
        if (state_->observer) state_->observer();
    }
    void setAutomaticallyInstalls(bool on) override {
        state_->installs = on;
        if (state_->observer) state_->observer();
    }
    void checkForUpdates() override { ++state_->userChecks; }
    void checkForUpdatesInBackground() override { ++state_->backgroundChecks; }
    void setChangeObserver(std::function<void()> observer) override { state_->observer = std::move(observer); }
    void setDelegate(Delegate delegate) override { state_->delegate = std::move(delegate); }

private:
    std::shared_ptr<State> state_;
};

}  // namespace

class UpdateControllerTests : public QObject {
    Q_OBJECT

private slots:
    void withoutUpdaterNothingStarts();
    void startsOnceAndMirrorsTheUpdater();
    void relaunchWaitsWhileASheetIsOpen();
    void idleRelaunchGoesAheadAndIdleInstallRunsAtTheFirstLook();
    void newestRequestReplacesTheWaitingOne();
    void goneRuntimeNeverHoldsAnUpdateBack();
};

void UpdateControllerTests::withoutUpdaterNothingStarts() {
    AppFixture fixture;
    auto runtime = fixture.runtime();
    UpdateController controller(runtime.get());
    controller.start(nullptr);
    QVERIFY(!controller.updater());
    QVERIFY(!controller.canCheckForUpdates());
    QVERIFY(!controller.automaticallyChecks());
    QVERIFY(!controller.automaticallyInstalls());
    QVERIFY(!controller.lastCheckDate());
    controller.checkForUpdates();  // does nothing, and does not crash
}

void UpdateControllerTests::startsOnceAndMirrorsTheUpdater() {
    AppFixture fixture;
    auto runtime = fixture.runtime();
    UpdateController controller(runtime.get());
    auto state = std::make_shared<TestUpdater::State>();
    // False is the default in State, so reading true later proves that the controller took the
    // value from the updater.
    state->checks = true;
    state->lastCheck = fixture.now();
    controller.start(std::make_unique<TestUpdater>(state));
    Updater* first = controller.updater();
    // The second updater has a State of its own. The unchanged pointer and the single background
    // check on the first State show that a repeated start() is ignored.
    controller.start(std::make_unique<TestUpdater>(std::make_shared<TestUpdater::State>()));
    QCOMPARE(controller.updater(), first);
    QCOMPARE(state->backgroundChecks, 1);
    QVERIFY(controller.canCheckForUpdates());
    QVERIFY(controller.automaticallyChecks());
    QCOMPARE(controller.lastCheckDate(), std::optional<Date>(fixture.now()));

    // A switch changed in the updater comes back through its observation.
    QSignalSpy mirrors(&controller, &UpdateController::mirrorsChanged);
    // The switch is changed on the updater itself, so the controller can learn of it only through
    // the observer. The spy was created after start(), so its count of one covers this change
    // alone.
    controller.updater()->setAutomaticallyChecks(false);
    QVERIFY(!controller.automaticallyChecks());
    QCOMPARE(mirrors.count(), 1);
    controller.checkForUpdates();
    QCOMPARE(state->userChecks, 1);
}

void UpdateControllerTests::relaunchWaitsWhileASheetIsOpen() {
    AppFixture fixture;
    auto runtime = fixture.runtime();
    UpdateController controller(runtime.get());
    controller.setRetryIntervalMs(50);
    auto state = std::make_shared<TestUpdater::State>();
    controller.start(std::make_unique<TestUpdater>(state));

    int relaunched = 0;
    auto sheet = std::make_unique<OpenSheetGuard>(*runtime);
    // True tells the updater to hold off, and the controller keeps the callback for later. The 200
    // ms wait spans about four looks at the 50 ms interval, all of which must find the sheet still
    // open.
    QVERIFY(state->delegate.relaunchRequest([&relaunched] { ++relaunched; }));  // postponed
    QTest::qWait(200);
    QCOMPARE(relaunched, 0);
    QVERIFY(controller.isWaiting());
    sheet.reset();
    QTRY_COMPARE_WITH_TIMEOUT(relaunched, 1, 1000);
    QVERIFY(!controller.isWaiting());
}

void UpdateControllerTests::idleRelaunchGoesAheadAndIdleInstallRunsAtTheFirstLook() {
    AppFixture fixture;
    auto runtime = fixture.runtime();
    UpdateController controller(runtime.get());  // the real 15-second interval: the first look must not wait it
    auto state = std::make_shared<TestUpdater::State>();
    controller.start(std::make_unique<TestUpdater>(state));

    int relaunched = 0;
    // False means nothing is in the way, so the controller neither keeps nor calls the callback.
    QVERIFY(!state->delegate.relaunchRequest([&relaunched] { ++relaunched; }));
    QVERIFY(!controller.isWaiting());
    QCOMPARE(relaunched, 0);  // the updater relaunches itself

    int installed = 0;
    // An install request is taken over even when idle. It must run within the one-second limit,
    // far short of the 15-second interval, so the first look cannot depend on the retry timer.
    QVERIFY(state->delegate.installOnQuit([&installed] { ++installed; }));
    QTRY_COMPARE_WITH_TIMEOUT(installed, 1, 1000);
}

void UpdateControllerTests::newestRequestReplacesTheWaitingOne() {
    AppFixture fixture;
    auto runtime = fixture.runtime();
    UpdateController controller(runtime.get());
    controller.setRetryIntervalMs(50);
    controller.start(std::make_unique<TestUpdater>(std::make_shared<TestUpdater::State>()));
    {
        // The counter marks a report build as running, which makes the controller wait without any
        // sheet being open.
        BusyCounter building(runtime->activeReportBuilds);
        int first = 0;
        int second = 0;
        QVERIFY(controller.handleInstallOnQuit([&first] { ++first; }));
        QVERIFY(controller.handleRelaunchRequest([&second] { ++second; }));
        QTest::qWait(150);
        QCOMPARE(first + second, 0);
        // The count is zeroed by hand while the counter object is still alive, to end the busy
        // state at a chosen moment.
        runtime->activeReportBuilds = 0;
        QTRY_COMPARE_WITH_TIMEOUT(second, 1, 1000);
        // About three more intervals pass here, to show that the replaced callback was dropped and
        // not merely delayed.
        QTest::qWait(150);
        QCOMPARE(first, 0);
        runtime->activeReportBuilds = 1;  // the counter's own decrement follows
    }
}

void UpdateControllerTests::goneRuntimeNeverHoldsAnUpdateBack() {
    AppFixture fixture;
    auto runtime = fixture.runtime();
    UpdateController controller(runtime.get());
    controller.setRetryIntervalMs(50);
    // The sheet is opened without a guard object, so nothing is left referring to the runtime once
    // it is reset. No matching close follows, which keeps the runtime busy for as long as it
    // exists.
    runtime->sheetOpened();
    int installed = 0;
    controller.handleInstallOnQuit([&installed] { ++installed; });
    QTest::qWait(120);
    QCOMPARE(installed, 0);
    // The controller was given a plain pointer, yet it must notice that the runtime has gone and
    // count that as idle, or the waiting install would never run.
    runtime.reset();
    QTRY_COMPARE_WITH_TIMEOUT(installed, 1, 1000);
    int relaunched = 0;
    QVERIFY(!controller.handleRelaunchRequest([&relaunched] { ++relaunched; }));
}

QTEST_MAIN(UpdateControllerTests)
#include "UpdateControllerTests.moc"
