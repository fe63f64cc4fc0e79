#include "Shell/InstanceLock.h"

#include <QDir>
#include <QFile>

namespace mossbridge {

bool InstanceLock::acquire(const QString& dataFolder, QString* refusal) {
    if (!QDir().mkpath(dataFolder)) {
        if (refusal) *refusal = "Mossbridge couldn't create its data folder " + dataFolder + ".";
        return false;
    }
    QFile::setPermissions(dataFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    auto lock = std::make_unique<QLockFile>(QDir(dataFolder).filePath(kLockFileName));
    // A held lock is never stale while its process lives; only a dead owner's lock is taken over.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) {
        if (refusal) {
            *refusal = lock->error() == QLockFile::LockFailedError
                           ? QString::fromUtf8(kInUseSentence)
                           : "Mossbridge couldn't lock its data folder " + dataFolder + ".";
        }
        return false;
    }
    lock_ = std::move(lock);
    return true;
}

void InstanceLock::release() {
    if (lock_) lock_->unlock();
    lock_.reset();
}

}  // namespace mossbridge
