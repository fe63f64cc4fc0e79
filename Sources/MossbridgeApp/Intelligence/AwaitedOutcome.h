#pragma once

// The outcome of one edit that a model task's thread waits for: the runtime answers it on the GUI thread through
// the function `answer` hands out, and the task's thread reads it with `wait`.
//
//     AwaitedOutcome outcome;
//     (on the GUI thread) runtime.edit(change, nullptr, outcome.answer());
//     const bool saved = outcome.wait();
//
// What it keeps true:
//  1. `wait` returns what the first answer said; a later answer changes nothing and throws nothing.
//  2. An answer that can never come counts as not saved, and `wait` returns at once rather than waiting forever:
//     when every copy of the answer function is gone unanswered (the runtime let the edit go), or when the
//     function was never handed out (the edit was never queued). Only the answer function holds the promise, so
//     letting it go breaks the promise, and `wait` takes the broken promise as "not saved".
//  3. Nothing here throws, so no broken promise can end the program from a task's thread.

#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>

namespace mossbridge {

class AwaitedOutcome {
public:
    AwaitedOutcome() : pending_(std::make_shared<Pending>()), answered_(pending_->promise.get_future()) {}
    AwaitedOutcome(const AwaitedOutcome&) = delete;
    AwaitedOutcome& operator=(const AwaitedOutcome&) = delete;

    // The function that answers, once. Call it once: it takes the promise with it.
    std::function<void(bool saved)> answer() {
        return [pending = std::move(pending_)](bool saved) {
            if (!pending) return;
            std::call_once(pending->once, [&] {
                try {
                    pending->promise.set_value(saved);
                } catch (const std::exception&) {
                    // Answered already: the first answer stands.
                }
            });
        };
    }

    // Waits for the answer; false when the edit was not saved or can no longer be answered. Call it once.
    bool wait() {
        // Never handed out: nobody will answer.
        pending_.reset();
        try {
            return answered_.get();
        } catch (const std::exception&) {
            return false;
        }
    }

private:
    struct Pending {
        std::promise<bool> promise;
        std::once_flag once;
    };

    std::shared_ptr<Pending> pending_;
    std::future<bool> answered_;
};

}  // namespace mossbridge
