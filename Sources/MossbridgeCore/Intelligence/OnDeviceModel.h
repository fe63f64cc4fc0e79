#pragma once

// The one way to the on-device model: its availability, one fresh exchange per request, and the time-out race.
//
// What it keeps true:
//  1. A backend (`OnDeviceModel`) keeps nothing between requests: every request carries its own instructions,
//     prompt, output schema and tools, so no answer depends on an earlier one.
//  2. Every exchange runs under its task's limit (`ModelTimeLimits`) in `withModelTimeout`: the exchange and a
//     monotonic timer race; the first to finish decides and the loser is cancelled. The caller hears the outcome
//     once the loser has ended, but never later than the limit plus `stopGrace`: a backend that ignores
//     cancellation is left to finish on its own, and whatever it returns then is dropped.
//  3. Cancelling the caller's token reaches the exchange in flight at once; the caller then gets
//     `ModelCancelled` (or the exchange's own outcome, when it had already finished).
//  4. Results are cut to their lengths in user-perceived characters (a reason at 160, a bank name at 40, an
//     explanation at 600) and otherwise handed back as generated; the answer checks belong to the callers.
//
// The default backend, `UnavailableModel`, honestly reports that no model server is set up (the model is not
// turned on); the local-server backend lives in the application (it needs Qt Network) and the scripted one serves
// the tests.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Intelligence/AIGrounding.h"
#include "Intelligence/LayoutProposal.h"
#include "Intelligence/ModelInstructions.h"

namespace mossbridge {

// ---- Cancellation ----

// A flag that one side raises and the other reads or waits on; copies share it.
class CancellationToken {
public:
    CancellationToken();
    bool isCancelled() const;
    void cancel() const;
    // Waits up to `duration`; true when the token was cancelled by then.
    bool waitFor(std::chrono::milliseconds duration) const;
    // Runs `callback` once when the token is cancelled (at once when it already is). Keep the returned handle:
    // dropping it unregisters the callback.
    std::shared_ptr<void> onCancel(std::function<void()> callback) const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

// ---- Errors ----

// Any failure of the model or its backend; `what()` is the description shown between parentheses.
class ModelError : public std::runtime_error {
public:
    explicit ModelError(const std::string& description) : std::runtime_error(description) {}
};
// The time limit passed first. Callers show their own sentence.
class ModelTimeout : public std::runtime_error {
public:
    ModelTimeout() : std::runtime_error("The model took too long.") {}
};
// The caller's task was cancelled.
class ModelCancelled : public std::runtime_error {
public:
    ModelCancelled() : std::runtime_error("The request was cancelled.") {}
};

// ---- Requests and backends ----

// One lookup tool the model may call while it answers. `call` gets the arguments as generated and returns the
// text handed back to the model; arguments that do not fit `parameters` throw ModelOutputError before anything
// is looked up.
struct ModelTool {
    std::string name;
    std::string description;
    ModelJson parameters;
    std::function<std::string(const ModelJson& arguments)> call;
};

struct ModelRequest {
    std::string instructions;
    std::string prompt;
    // The structured output asked for; absent for a plain-text answer.
    std::optional<ModelOutput> output;
    std::vector<ModelTool> tools;
};

// What a backend generated: structured content, or plain text.
struct ModelResponse {
    ModelJson content;
    std::string text;
};

// Why the model can or cannot be used. `notEnabled` is "not turned on": this computer can run a model, but none
// is set up (no model server is named).
enum class ModelAvailability { available, deviceNotEligible, notEnabled, modelNotReady, otherReason };

struct ModelStatus {
    ModelAvailability availability = ModelAvailability::deviceNotEligible;
    // The backend's own sentence, in place of the standard one: how to turn the model on (notEnabled), or why it
    // cannot be used (otherReason). Empty for the standard wording.
    std::string detail;
};

// Who wants to hear that a backend's availability may have changed. Copies of the shared pointer outlive the
// backend, so an answer that arrives late still has somewhere to go.
class StatusListeners {
public:
    StatusListeners();
    // Runs `listener` (on whatever thread the news comes from) at every announcement; dropping the returned
    // handle unregisters it.
    std::shared_ptr<void> add(std::function<void()> listener);
    void announce() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

// A model backend. Implementations are safe to call from any thread and hold no state between requests.
class OnDeviceModel {
public:
    virtual ~OnDeviceModel() = default;
    // Read afresh at every call; must not block.
    virtual ModelStatus status() const = 0;
    // Asks again whether the model can be used when that is due, or at once with `force`, without blocking:
    // the news comes through `onStatusChange`. A backend with nothing to ask does nothing.
    virtual void recheck(bool force) { (void)force; }
    // One exchange; throws ModelError (or ModelOutputError for content that does not fit), ModelCancelled when
    // it noticed the token.
    virtual ModelResponse respond(const ModelRequest& request, const CancellationToken& cancel) = 0;

    std::shared_ptr<void> onStatusChange(std::function<void()> listener) const {
        return listeners_->add(std::move(listener));
    }

protected:
    const std::shared_ptr<StatusListeners>& statusListeners() const { return listeners_; }

private:
    std::shared_ptr<StatusListeners> listeners_ = std::make_shared<StatusListeners>();
};

// The default backend: no model server is named, so the model is not turned on.
class UnavailableModel final : public OnDeviceModel {
public:
    ModelStatus status() const override { return {ModelAvailability::notEnabled, {}}; }
    ModelResponse respond(const ModelRequest& request, const CancellationToken& cancel) override;
};

// The sentence for a status; absent when the model is available.
std::optional<std::string> unavailableReason(const ModelStatus& status);

// ---- The time-out race ----

struct ModelTimeLimits {
    std::chrono::milliseconds guess{20'000};
    std::chrono::milliseconds layout{30'000};
    std::chrono::milliseconds tidy{15'000};
    std::chrono::milliseconds explain{25'000};
    std::chrono::milliseconds narrative{45'000};
    std::chrono::milliseconds answer{90'000};
    // How long past a limit the caller waits for a cancelled exchange to end.
    std::chrono::milliseconds stopGrace{500};
};

namespace ModelRace {

enum class Outcome { finished, timedOut, cancelled };
// Runs `body` on a thread of its own against the limit; see withModelTimeout.
Outcome run(std::chrono::milliseconds limit, std::chrono::milliseconds stopGrace, const CancellationToken& caller,
            const std::function<void(const CancellationToken&)>& body, std::exception_ptr& failure);

}  // namespace ModelRace

// Runs `operation` under `limit`: its value or its own failure when it finishes first, ModelTimeout when the
// limit passes first, ModelCancelled when `caller` is cancelled first.
template <typename T>
T withModelTimeout(std::chrono::milliseconds limit, std::chrono::milliseconds stopGrace,
                   const CancellationToken& caller, std::function<T(const CancellationToken&)> operation) {
    auto result = std::make_shared<std::optional<T>>();
    std::exception_ptr failure;
    const auto outcome = ModelRace::run(
        limit, stopGrace, caller,
        [result, operation = std::move(operation)](const CancellationToken& token) { *result = operation(token); },
        failure);
    switch (outcome) {
        case ModelRace::Outcome::timedOut: throw ModelTimeout();
        case ModelRace::Outcome::cancelled: throw ModelCancelled();
        case ModelRace::Outcome::finished: break;
    }
    if (failure) std::rethrow_exception(failure);
    return std::move(**result);
}

// ---- The six tasks ----

struct ModelGuess {
    std::string merchant;
    std::string category;
    std::string kind;
    std::string reason;  // at most 160 characters
    friend bool operator==(const ModelGuess&, const ModelGuess&) = default;
};

struct ModelExplanation {
    std::string text;  // at most 600 characters
    bool isConfident = false;
    friend bool operator==(const ModelExplanation&, const ModelExplanation&) = default;
};

// The gateway: one backend, the limits, and one operation per task. Copies share the backend.
class ModelGateway {
public:
    explicit ModelGateway(std::shared_ptr<OnDeviceModel> backend, ModelTimeLimits limits = {});

    // Absent when the backend's model can be used; otherwise the sentence to show. Asks nothing.
    std::optional<std::string> unavailableReason() const;
    // Asks the backend again whether its model can be used, when that is due (`force`: now). Never blocks.
    void checkAvailability(bool force) const { backend_->recheck(force); }
    // `listener` runs, on any thread, whenever the availability may have changed; keep the handle.
    std::shared_ptr<void> onStatusChange(std::function<void()> listener) const {
        return backend_->onStatusChange(std::move(listener));
    }
    const ModelTimeLimits& limits() const { return limits_; }
    const std::shared_ptr<OnDeviceModel>& backend() const { return backend_; }

    ModelGuess guessMerchant(const std::string& prompt, const CancellationToken& cancel) const;
    LayoutGuess proposeLayout(const std::string& prompt, const CancellationToken& cancel) const;
    std::string tidyName(const std::string& prompt, const CancellationToken& cancel) const;
    ModelExplanation explain(const std::string& prompt, const CancellationToken& cancel) const;
    std::vector<DraftBullet> writeNarrative(const std::string& prompt, const CancellationToken& cancel) const;
    std::string answer(const std::string& question, const std::string& instructions, std::vector<ModelTool> tools,
                       const CancellationToken& cancel) const;

    // Generated content turned into results (exposed for the backends' tests).
    static ModelGuess guessFrom(const ModelJson& content);
    static LayoutGuess layoutFrom(const ModelJson& content);
    static std::string nameFrom(const ModelJson& content);
    static ModelExplanation explanationFrom(const ModelJson& content);
    static std::vector<DraftBullet> bulletsFrom(const ModelJson& content);

private:
    ModelResponse exchange(ModelRequest request, std::chrono::milliseconds limit,
                           const CancellationToken& cancel) const;

    std::shared_ptr<OnDeviceModel> backend_;
    ModelTimeLimits limits_;
};

}  // namespace mossbridge
