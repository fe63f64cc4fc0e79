#pragma once

// One running instance per data folder.
//
// Two processes saving into one data file would each keep a ledger in memory that the other's saves make stale,
// and the second writer would silently undo the first one's work. A lock file in the data folder lets exactly one
// process open it; a second start is refused before it opens the data file. A lock left by a process that died is
// taken over. The demo workspace has a folder of its own, so it runs beside the user's instance.

#include <memory>

#include <QLockFile>
#include <QString>

namespace mossbridge {

class InstanceLock {
public:
    static constexpr const char* kLockFileName = ".Mossbridge.lock";
    static constexpr const char* kInUseSentence =
        "Mossbridge is already open, and its data file is in use by that window. Switch to it instead of starting "
        "Mossbridge again.";

    // Creates the folder when missing and takes its lock. `refusal` receives the user's sentence on failure.
    bool acquire(const QString& dataFolder, QString* refusal);
    bool isHeld() const { return lock_ && lock_->isLocked(); }
    void release();

private:
    std::unique_ptr<QLockFile> lock_;
};

}  // namespace mossbridge
