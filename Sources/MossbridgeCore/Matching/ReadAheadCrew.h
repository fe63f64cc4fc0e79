#pragma once

// A few threads kept for one filing pass, so that reading ahead one stretch of
// rows after another starts its threads, and each thread's pattern matchers,
// once per pass rather than once per stretch.
//
// What a crew keeps true:
//  1. `run` returns only when every thread has finished the work it was given
//     and then rethrows the first exception any of them threw: nothing of one
//     run is still running when the caller goes on.
//  2. Between runs the threads wait without spinning; destroying the crew
//     stops and joins them.
//  3. One caller at a time: a crew belongs to one pass.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

namespace mossbridge {

class ReadAheadCrew {
public:
    // Starts up to `helpers` threads; fewer when the system will not start more.
    explicit ReadAheadCrew(std::size_t helpers);
    ReadAheadCrew(const ReadAheadCrew&) = delete;
    ReadAheadCrew& operator=(const ReadAheadCrew&) = delete;
    ~ReadAheadCrew() = default;

    // The threads a run uses, the caller's own included.
    std::size_t size() const { return helpers_.size() + 1; }

    // Runs `work(slot)` once on every helper (slots 1 to size() - 1) and once
    // on the calling thread (slot 0), and waits for all of them.
    void run(const std::function<void(std::size_t slot)>& work);

private:
    void serve(const std::stop_token& stop, std::size_t slot);

    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::condition_variable done_;
    const std::function<void(std::size_t)>* work_ = nullptr;
    std::uint64_t round_ = 0;
    std::size_t busy_ = 0;
    std::exception_ptr failure_;
    std::vector<std::jthread> helpers_;  // last: joined before anything they use goes
};

}  // namespace mossbridge
