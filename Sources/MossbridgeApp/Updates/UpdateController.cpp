/*
 * Copies the updater's four values into mirrors and decides when its install and relaunch actions
 * may run. start() takes ownership of the updater and hooks two questions and a change observer
 * into it, which lead back to the handlers and refresh(). An action the controller takes on is
 * kept in pendingInstall_, and a timer calls look(), which runs it or waits another interval.
 */
#include "Updates/UpdateController.h"

#include <cmath>

#include "Updates/UpdatePolicy.h"

namespace mossbridge {

UpdateController::UpdateController(LedgerRuntime* runtime, QObject* parent)
    : QObject(parent),
      runtime_(runtime),
      retryIntervalMs_(static_cast<int>(std::lround(UpdateInstallPolicy::retryInterval * 1000.0))) {
    // Single shot, so nothing ticks while no action waits; look() starts the timer again only
    // while the runtime is busy.
    waitTimer_.setSingleShot(true);
    connect(&waitTimer_, &QTimer::timeout, this, &UpdateController::look);
}

UpdateController::~UpdateController() {
    if (updater_) {
        // The QPointer in the callbacks still reads non-null in this body, because only the
        // QObject base clears it. The callbacks are therefore emptied before the members go.
        updater_->setChangeObserver({});
        updater_->setDelegate({});
    }
}

void UpdateController::start(std::unique_ptr<Updater> updater) {
    if (updater_ || !updater) return;
    updater_ = std::move(updater);
    QPointer<UpdateController> self(this);
    updater_->setDelegate(Updater::Delegate{
        [self](std::function<void()> installNow) {
            return self ? self->handleInstallOnQuit(std::move(installNow)) : false;
        },
        [self](std::function<void()> relaunch) {
            return self ? self->handleRelaunchRequest(std::move(relaunch)) : false;
        }});
    updater_->setChangeObserver([self] {
        if (self) self->refresh();
    });
    refresh();
    if (updater_->automaticallyChecks()) updater_->checkForUpdatesInBackground();
}

void UpdateController::checkForUpdates() {
    if (updater_) updater_->checkForUpdates();
}

void UpdateController::refresh() {
    if (!updater_) return;
    // Compared before the mirrors are overwritten, and the signal goes out after all four are set,
    // so a slot reads one consistent set.
    const bool changed = canCheckForUpdates_ != updater_->canCheckForUpdates() ||
                         automaticallyChecks_ != updater_->automaticallyChecks() ||
                         automaticallyInstalls_ != updater_->automaticallyInstalls() ||
                         lastCheckDate_ != updater_->lastCheckDate();
    canCheckForUpdates_ = updater_->canCheckForUpdates();
    automaticallyChecks_ = updater_->automaticallyChecks();
    automaticallyInstalls_ = updater_->automaticallyInstalls();
    lastCheckDate_ = updater_->lastCheckDate();
    if (changed) emit mirrorsChanged();
}

bool UpdateController::handleInstallOnQuit(std::function<void()> installNow) {
    installWhenIdle(std::move(installNow));
    return true;
}

bool UpdateController::handleRelaunchRequest(std::function<void()> relaunch) {
    if (!runtime_) return false;
    // False leaves the relaunch to the updater, which need not wait when the runtime is idle
    // already.
    if (UpdateInstallPolicy::canInstallNow(runtime_->updateActivity())) return false;
    installWhenIdle(std::move(relaunch));
    return true;
}

void UpdateController::installWhenIdle(std::function<void()> action) {
    pendingInstall_ = std::move(action);
    waitTimer_.stop();
    // The first look comes as soon as the event loop runs, so an idle application does not wait an interval.
    waitTimer_.start(0);
}

void UpdateController::look() {
    if (!pendingInstall_) return;
    if (runtime_ && !UpdateInstallPolicy::canInstallNow(runtime_->updateActivity())) {
        waitTimer_.start(retryIntervalMs_);
        return;
    }
    // Emptied before the call, so an action that makes a new request while it runs does not have
    // that request wiped afterwards.
    std::function<void()> action = std::move(pendingInstall_);
    pendingInstall_ = nullptr;
    action();
}

}  // namespace mossbridge
