#pragma once

// Another program holding a write lock on a file: a process of its own that opens the file, takes the lock, says so
// and keeps it until it is told to go, as a program that has the file open for writing holds it. `length` 0 locks
// from `start` to the end of the file and beyond: the whole file, as a program holding it exclusively locks it. The
// child makes only system calls between fork and exit (none through this program's stand-ins for the C library), so
// neither the threads of this process nor a disk armed to refuse can hold it up.
//
//     OtherProgramLock other(file, 0, 0);   // the whole file
//     QVERIFY(other.holds());
//     … the work …
//                                           // gone with `other`, and the lock with it

#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace mossbridge::testing {

class OtherProgramLock {
public:
    OtherProgramLock(const std::string& file, long start, long length) {
        int said[2];
        int told[2];
        if (::pipe(said) != 0) return;
        if (::pipe(told) != 0) {
            ::close(said[0]);
            ::close(said[1]);
            return;
        }
        child_ = ::fork();
        if (child_ == 0) {
            // Only the ends it uses: with this side's end of `told` closed, the child goes when this side does.
            (void)::syscall(SYS_close, said[0]);
            (void)::syscall(SYS_close, told[1]);
            const long fd = ::syscall(SYS_openat, AT_FDCWD, file.c_str(), O_RDWR);
            struct flock lock {};
            lock.l_type = F_WRLCK;
            lock.l_whence = SEEK_SET;
            lock.l_start = start;
            lock.l_len = length;
            const char answer = fd >= 0 && ::syscall(SYS_fcntl, fd, F_SETLK, &lock) == 0 ? '1' : '0';
            (void)::syscall(SYS_write, said[1], &answer, 1);
            char go = 0;
            (void)::syscall(SYS_read, told[0], &go, 1);
            ::_exit(0);
        }
        ::close(said[1]);
        ::close(told[0]);
        tell_ = told[1];
        char answer = '0';
        if (child_ > 0 && ::read(said[0], &answer, 1) == 1) holds_ = answer == '1';
        ::close(said[0]);
    }
    ~OtherProgramLock() {
        if (tell_ >= 0) ::close(tell_);  // the child reads the end of the pipe and goes, letting the lock go
        if (child_ > 0) ::waitpid(child_, nullptr, 0);
    }
    OtherProgramLock(const OtherProgramLock&) = delete;
    OtherProgramLock& operator=(const OtherProgramLock&) = delete;
    bool holds() const { return holds_; }

private:
    pid_t child_ = -1;
    int tell_ = -1;
    bool holds_ = false;
};

}  // namespace mossbridge::testing
