#pragma once

// What the update controller needs of a software updater.
//
// Software on this platform comes from the system's package manager, so the application ships no updater and
// never starts one: no network request is ever made. The controller is still written against this interface, and
// tests drive it with an updater of their own, so that the two decisions it makes (install on quit, postpone a
// relaunch while busy) stay right for a build that does ship one.

#include <functional>
#include <optional>

#include "Values/LocalDate.h"

namespace mossbridge {

class Updater {
public:
    virtual ~Updater() = default;

    // The four values the application mirrors.
    virtual bool canCheckForUpdates() const = 0;
    virtual bool automaticallyChecks() const = 0;
    virtual bool automaticallyInstalls() const = 0;
    virtual std::optional<Date> lastCheckDate() const = 0;
    virtual void setAutomaticallyChecks(bool on) = 0;
    virtual void setAutomaticallyInstalls(bool on) = 0;

    // A check with the updater's own windows, asked for by the user.
    virtual void checkForUpdates() = 0;
    // A check without windows unless an update is found.
    virtual void checkForUpdatesInBackground() = 0;

    // Called on the GUI thread after any of the four values changed.
    virtual void setChangeObserver(std::function<void()> observer) = 0;

    // The updater's questions to the application. The first gets an action that installs a downloaded update now
    // and asks whether the application takes charge of running it; the second gets the relaunch action and asks
    // whether the relaunch is postponed until the application runs it.
    struct Delegate {
        std::function<bool(std::function<void()> installNow)> installOnQuit;
        std::function<bool(std::function<void()> relaunch)> relaunchRequest;
    };
    virtual void setDelegate(Delegate delegate) = 0;
};

}  // namespace mossbridge
