#pragma once

// A model backend fed by a script, for tests: its availability, canned structured answers and plain texts,
// tool calls made before answering, delays that do or do not heed cancellation, failures, and a record of
// every request it was given.
//
// Replies are taken in order, one per request; a request with no reply left fails with "No scripted answer.".
// The backend is safe to call from any thread, as the gateway's exchanges do.

#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Intelligence/OnDeviceModel.h"

namespace mossbridge {

class ScriptedModel final : public OnDeviceModel {
public:
    struct ToolCall {
        std::string name;
        ModelJson arguments;
    };

    struct Reply {
        std::vector<ToolCall> toolCalls;          // called in order before answering
        std::chrono::milliseconds delay{0};       // waited after the tool calls
        bool heedsCancellation = true;            // false: the delay runs to its end whatever happens
        std::optional<ModelJson> content;         // a structured answer
        std::string text;                         // a plain-text answer (used when there is no content)
        std::optional<std::string> error;         // fail with ModelError(description) instead of answering

        static Reply structured(ModelJson content) { return Reply{{}, {}, true, std::move(content), {}, {}}; }
        static Reply plain(std::string text) { return Reply{{}, {}, true, std::nullopt, std::move(text), {}}; }
        static Reply failure(std::string description) {
            return Reply{{}, {}, true, std::nullopt, {}, std::move(description)};
        }
        // Never answers within any limit a test uses.
        static Reply hang(bool heeds = true) {
            return Reply{{}, std::chrono::milliseconds(60'000), heeds, std::nullopt, {}, {}};
        }
    };

    // One request as the backend saw it, with the texts its tool calls returned.
    struct Recorded {
        std::string instructions;
        std::string prompt;
        std::optional<ModelOutput> output;
        std::vector<std::string> toolNames;
        std::vector<std::string> toolResults;
    };

    explicit ScriptedModel(ModelStatus status = {ModelAvailability::available, {}});

    // Sets the availability and tells the status listeners.
    void setStatus(ModelStatus status);
    void enqueue(Reply reply);
    // Answers every request that finds the queue empty.
    void setFallback(std::function<Reply(const ModelRequest&)> fallback);

    std::vector<Recorded> requests() const;
    std::size_t pendingReplies() const;
    // Exchanges that are running now.
    int running() const;

    ModelStatus status() const override;
    ModelResponse respond(const ModelRequest& request, const CancellationToken& cancel) override;

private:
    mutable std::mutex mutex_;
    ModelStatus status_;
    std::deque<Reply> replies_;
    std::function<Reply(const ModelRequest&)> fallback_;
    std::vector<Recorded> requests_;
    int running_ = 0;
};

}  // namespace mossbridge
