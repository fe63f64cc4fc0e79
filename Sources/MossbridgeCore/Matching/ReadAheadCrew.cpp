/*
 * Runs one piece of work at the same time on a set of waiting threads and on the caller. Each run
 * publishes the work under the mutex and raises a round number; helpers compare it with the last
 * round they served, do the work unlocked, then count themselves off until the caller may go on.
 */
#include "Matching/ReadAheadCrew.h"

#include <system_error>

namespace mossbridge {

ReadAheadCrew::ReadAheadCrew(std::size_t helpers) {
    helpers_.reserve(helpers);
    // Slot 0 is the caller's own, so helpers count from 1.
    for (std::size_t slot = 1; slot <= helpers; ++slot) {
        try {
            helpers_.emplace_back([this, slot](const std::stop_token& stop) { serve(stop, slot); });
        } catch (const std::system_error&) {
            break;  // fewer threads do the same work
        }
    }
}

void ReadAheadCrew::serve(const std::stop_token& stop, std::size_t slot) {
    std::uint64_t seen = 0;
    for (;;) {
        const std::function<void(std::size_t)>* work = nullptr;
        {
            std::unique_lock lock(mutex_);
            // The wait gives false only when a stop is requested and no unserved round is pending.
            if (!wake_.wait(lock, stop, [&] { return round_ != seen; })) return;
            seen = round_;
            work = work_;
        }
        std::exception_ptr failed;
        try {
            (*work)(slot);
        } catch (...) {
            failed = std::current_exception();
        }
        const std::lock_guard lock(mutex_);
        // Only the first helper failure is kept.
        if (failed && !failure_) failure_ = failed;
        if (--busy_ == 0) done_.notify_one();
    }
}

void ReadAheadCrew::run(const std::function<void(std::size_t slot)>& work) {
    {
        const std::lock_guard lock(mutex_);
        work_ = &work;
        busy_ = helpers_.size();
        failure_ = nullptr;
        ++round_;
    }
    wake_.notify_all();
    std::exception_ptr mine;
    try {
        work(0);
    } catch (...) {
        mine = std::current_exception();
    }
    std::unique_lock lock(mutex_);
    // Waits even when the caller's own work threw, because helpers still use `work` by pointer.
    // With no helpers it passes at once.
    done_.wait(lock, [&] { return busy_ == 0; });
    work_ = nullptr;
    // The caller's own exception goes ahead of a helper's.
    if (mine) std::rethrow_exception(mine);
    if (failure_) std::rethrow_exception(failure_);
}

}  // namespace mossbridge
