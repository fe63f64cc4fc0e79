#pragma once

// Drives the software updater and holds an update back while the user is busy.
//
// What it keeps true:
//  1. The updater is started at most once per process; without an updater (this platform, and always in the demo
//     workspace) nothing is started, the mirrors stay false, false, false and "never", and a check does nothing.
//  2. A downloaded update is installed, and the application relaunched for it, only at a moment when the runtime's
//     activity is not busy (UpdateInstallPolicy). While busy the controller looks again every retry interval.
//  3. At most one action waits; the newest request replaces an older one, which is then never run.
//  4. The controller holds the runtime weakly: when the runtime is gone, a waiting action runs at the next look.

#include <functional>
#include <memory>
#include <optional>

#include <QObject>
#include <QPointer>
#include <QTimer>

#include "Runtime/LedgerRuntime.h"
#include "Updates/Updater.h"

namespace mossbridge {

class UpdateController : public QObject {
    Q_OBJECT

public:
    explicit UpdateController(LedgerRuntime* runtime, QObject* parent = nullptr);
    ~UpdateController() override;

    // Starts `updater` unless one was started before; an empty pointer starts nothing.
    void start(std::unique_ptr<Updater> updater);

    bool canCheckForUpdates() const { return canCheckForUpdates_; }
    bool automaticallyChecks() const { return automaticallyChecks_; }
    bool automaticallyInstalls() const { return automaticallyInstalls_; }
    std::optional<Date> lastCheckDate() const { return lastCheckDate_; }
    // The started updater, for Settings' switches and the check commands; null when none was started.
    Updater* updater() const { return updater_.get(); }
    // The menu's and Settings' "Check for Updates…": does nothing without an updater.
    void checkForUpdates();

    // The updater's questions (see Updater::Delegate).
    bool handleInstallOnQuit(std::function<void()> installNow);
    bool handleRelaunchRequest(std::function<void()> relaunch);

    // Whether an action waits for an idle moment.
    bool isWaiting() const { return static_cast<bool>(pendingInstall_); }
    // The wait between two looks; the policy's interval unless a test shortens it.
    void setRetryIntervalMs(int milliseconds) { retryIntervalMs_ = milliseconds; }

signals:
    void mirrorsChanged();

private:
    void refresh();
    void installWhenIdle(std::function<void()> action);
    void look();

    QPointer<LedgerRuntime> runtime_;
    std::unique_ptr<Updater> updater_;
    bool canCheckForUpdates_ = false;
    bool automaticallyChecks_ = false;
    bool automaticallyInstalls_ = false;
    std::optional<Date> lastCheckDate_;
    std::function<void()> pendingInstall_;
    QTimer waitTimer_;
    int retryIntervalMs_;
};

}  // namespace mossbridge
