/*
 * Runs each model request on a detached thread, raced against a time limit and the caller's token,
 * and turns the generated JSON into typed results. A task method hands its request to exchange,
 * which calls the backend and checks the fields inside ModelRace::run; a static reader then checks
 * the content again and converts it. Tokens and listener lists keep their state behind a shared
 * pointer, so copies act on one state, while the handles they give out hold it weakly. Callbacks
 * and listeners run with the state's lock released.
 */
#include "Intelligence/OnDeviceModel.h"

#include <thread>
#include <utility>

#include "Intelligence/LocalModelServer.h"
#include "Values/PlatformWords.h"
#include "Values/TextUtil.h"

namespace mossbridge {

// MARK: - Cancellation

struct CancellationToken::State {
    std::mutex mutex;
    std::condition_variable changed;
    bool cancelled = false;
    // Ids are raised before use, so the first is 1 and 0 is free to mean "not registered" in
    // onCancel.
    std::uint64_t nextID = 0;
    std::map<std::uint64_t, std::function<void()>> callbacks;
};

CancellationToken::CancellationToken() : state_(std::make_shared<State>()) {}

bool CancellationToken::isCancelled() const {
    std::lock_guard lock(state_->mutex);
    return state_->cancelled;
}

// The first call sets the flag and takes the whole callback map under one lock; later calls return
// early. That way no callback runs twice. The callbacks run on the cancelling thread, before this
// returns.
void CancellationToken::cancel() const {
    std::map<std::uint64_t, std::function<void()>> callbacks;
    {
        std::lock_guard lock(state_->mutex);
        if (state_->cancelled) return;
        state_->cancelled = true;
        // Once the map is taken, dropping a handle no longer stops its callback, so a callback
        // must own what it touches.
        callbacks.swap(state_->callbacks);
    }
    state_->changed.notify_all();
    // Outside the lock, so a callback may read or wait on this token.
    for (auto& [id, callback] : callbacks) callback();
}

bool CancellationToken::waitFor(std::chrono::milliseconds duration) const {
    std::unique_lock lock(state_->mutex);
    // The predicate is tested before waiting, so an already cancelled token returns at once, and a
    // spurious wake-up does not end the wait.
    return state_->changed.wait_for(lock, duration, [&] { return state_->cancelled; });
}

std::shared_ptr<void> CancellationToken::onCancel(std::function<void()> callback) const {
    std::uint64_t id = 0;
    {
        std::lock_guard lock(state_->mutex);
        // Checking the flag and inserting under one lock closes the gap with cancel: the callback
        // is either in the map cancel takes, or the flag is seen here and it runs below.
        if (!state_->cancelled) {
            id = ++state_->nextID;
            state_->callbacks.emplace(id, std::move(callback));
        }
    }
    // An id of 0 means the token was already cancelled. The callback was not moved from, so it can
    // still be called, and there is nothing to unregister.
    if (id == 0) {
        callback();
        return nullptr;
    }
    std::weak_ptr<State> weak = state_;
    // A shared pointer built with a deleter runs it when the last copy goes, even though it holds
    // null. The handle therefore tests as empty while it is registered; keep it, but do not test
    // it.
    return std::shared_ptr<void>(nullptr, [weak, id](void*) {
        if (auto state = weak.lock()) {
            std::lock_guard lock(state->mutex);
            state->callbacks.erase(id);
        }
    });
}

// MARK: - Availability

struct StatusListeners::State {
    mutable std::mutex mutex;
    std::uint64_t nextID = 0;
    std::map<std::uint64_t, std::function<void()>> listeners;
};

StatusListeners::StatusListeners() : state_(std::make_shared<State>()) {}

std::shared_ptr<void> StatusListeners::add(std::function<void()> listener) {
    std::uint64_t id = 0;
    {
        std::lock_guard lock(state_->mutex);
        id = ++state_->nextID;
        state_->listeners.emplace(id, std::move(listener));
    }
    std::weak_ptr<State> weak = state_;
    return std::shared_ptr<void>(nullptr, [weak, id](void*) {
        if (auto state = weak.lock()) {
            std::lock_guard lock(state->mutex);
            state->listeners.erase(id);
        }
    });
}

// Works on a copy because listeners stay registered for the next announcement. A listener whose
// handle is dropped after the copy is made can still run once in this round.
void StatusListeners::announce() const {
    std::map<std::uint64_t, std::function<void()>> copy;
    {
        std::lock_guard lock(state_->mutex);
        copy = state_->listeners;
    }
    // Outside the lock, so a listener may register or drop another.
    for (auto& [id, listener] : copy) listener();
}

ModelResponse UnavailableModel::respond(const ModelRequest&, const CancellationToken&) {
    throw ModelError("no model server is set up on this computer");
}

// The backend's detail is used just for notEnabled and otherReason; the other states keep their
// standard sentence even when a detail is set.
std::optional<std::string> unavailableReason(const ModelStatus& status) {
    const std::string model = kModelName;
    switch (status.availability) {
        case ModelAvailability::available: return std::nullopt;
        case ModelAvailability::deviceNotEligible: return "This computer doesn't support " + model + ".";
        case ModelAvailability::notEnabled:
            if (!status.detail.empty()) return status.detail;
            return "No model server is set up on this computer. Name one in " +
                   std::string(LocalModelServer::kURLVariable) + " to use " + model + " (see the README).";
        case ModelAvailability::modelNotReady:
            return model + " is still getting ready (the model may be downloading). Try again later.";
        case ModelAvailability::otherReason:
            return status.detail.empty() ? model + " isn't available right now." : status.detail;
    }
    return model + " isn't available right now.";
}

// MARK: - The race

ModelRace::Outcome ModelRace::run(std::chrono::milliseconds limit, std::chrono::milliseconds stopGrace,
                                  const CancellationToken& caller,
                                  const std::function<void(const CancellationToken&)>& body,
                                  std::exception_ptr& failure) {
    // Shared by this call, the exchange thread and the cancel callback, so a thread that ends late
    // writes here and not into a stack frame that is gone.
    struct Shared {
        std::mutex mutex;
        std::condition_variable changed;
        bool done = false;
        bool callerCancelled = false;
        std::exception_ptr failure;
    };
    auto shared = std::make_shared<Shared>();
    // A token separate from the caller's, so that a time-out stops this exchange without
    // cancelling other work under the caller's token.
    const CancellationToken exchange;

    // The exchange owns what it touches (the shared state, its own token and a copy of the body), so it may
    // outlive this call when its backend ignores cancellation.
    std::thread([shared, exchange, body] {
        std::exception_ptr thrown;
        // An exception that leaves a thread's function ends the program, so any failure is caught
        // here and carried to the waiting side.
        try {
            body(exchange);
        } catch (...) {
            thrown = std::current_exception();
        }
        {
            std::lock_guard lock(shared->mutex);
            shared->failure = thrown;
            shared->done = true;
        }
        shared->changed.notify_all();
    }).detach();

    // Register before taking the mutex below: if the caller is already cancelled, the callback
    // runs right here and locks that same mutex. The handle must live until the return, or the
    // cancellation would go unheard.
    const auto registration = caller.onCancel([shared] {
        {
            std::lock_guard lock(shared->mutex);
            shared->callerCancelled = true;
        }
        shared->changed.notify_all();
    });

    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::unique_lock lock(shared->mutex);
    shared->changed.wait_until(lock, deadline, [&] { return shared->done || shared->callerCancelled; });
    // Tested first, so an exchange that has finished wins even when the caller's cancellation is
    // also set by the time this thread wakes.
    if (shared->done) {
        failure = shared->failure;
        return Outcome::finished;
    }
    // Fixed before the grace wait, so an exchange that finishes during it changes nothing. With a
    // limit of 20,000 ms and a grace of 500 ms, an answer at 20,200 ms still counts as timed out,
    // and its value and failure are dropped.
    const Outcome outcome = shared->callerCancelled ? Outcome::cancelled : Outcome::timedOut;
    // cancel runs the exchange's callbacks on this thread, and the exchange needs the mutex to
    // report its end. Holding it here would hang a callback that waits for that end.
    lock.unlock();
    exchange.cancel();
    lock.lock();
    shared->changed.wait_for(lock, stopGrace, [&] { return shared->done; });
    return outcome;
}

// MARK: - The gateway

ModelGateway::ModelGateway(std::shared_ptr<OnDeviceModel> backend, ModelTimeLimits limits)
    : backend_(backend ? std::move(backend) : std::make_shared<UnavailableModel>()), limits_(limits) {}

std::optional<std::string> ModelGateway::unavailableReason() const {
    // The qualified name reaches the free function, which this member's own name would otherwise
    // hide.
    return mossbridge::unavailableReason(backend_->status());
}

ModelResponse ModelGateway::exchange(ModelRequest request, std::chrono::milliseconds limit,
                                     const CancellationToken& cancel) const {
    // The operation can outlive this call and the gateway itself, so it captures shared pointers
    // to the backend and the request, never `this` or a reference. Copying the operation then
    // copies pointers, not the prompt.
    auto backend = backend_;
    auto shared = std::make_shared<ModelRequest>(std::move(request));
    return withModelTimeout<ModelResponse>(limit, limits_.stopGrace, cancel,
                                           [backend, shared](const CancellationToken& token) {
                                               ModelResponse response = backend->respond(*shared, token);
                                               // A plain-text request has no output type and skips
                                               // the check. For the others, a misfit counts as the
                                               // exchange's own failure.
                                               if (shared->output) {
                                                   ModelOutputs::requireFields(*shared->output, response.content);
                                               }
                                               return response;
                                           });
}

ModelGuess ModelGateway::guessFrom(const ModelJson& content) {
    // Needed although exchange has checked already, because this reader can be called directly,
    // and reading a missing key from const JSON with [] is undefined.
    ModelOutputs::requireFields(ModelOutput::merchantGuess, content);
    return ModelGuess{content["merchant"].get<std::string>(), content["category"].get<std::string>(),
                      content["kind"].get<std::string>(),
                      TextUtil::prefixCharacters(content["reason"].get<std::string>(), 160)};
}

LayoutGuess ModelGateway::layoutFrom(const ModelJson& content) {
    ModelOutputs::requireFields(ModelOutput::layoutDraft, content);
    // Reads 64 bits and clamps before narrowing, so the cast cannot turn a huge number into a
    // plausible column: 5,000,000,000 gives 1,000,000, -7 gives -1, and 3 stays 3.
    const auto column = [&](const char* name) {
        const auto value = content[name].get<std::int64_t>();
        // Out-of-range numbers name no column; the layout check refuses them.
        if (value > 1'000'000) return 1'000'000;
        if (value < -1) return -1;
        return static_cast<int>(value);
    };
    LayoutGuess guess;
    guess.headerRow = column("headerRow");
    guess.dateColumn = column("dateColumn");
    guess.descriptionColumn = column("descriptionColumn");
    guess.amountColumn = column("amountColumn");
    guess.moneyOutColumn = column("moneyOutColumn");
    guess.moneyInColumn = column("moneyInColumn");
    guess.postedDateColumn = column("postedDateColumn");
    guess.statusColumn = column("statusColumn");
    guess.purchasesArePositive = content["purchasesArePositive"].get<bool>();
    guess.bankName = TextUtil::prefixCharacters(content["bankName"].get<std::string>(), 40);
    guess.accountType = LayoutProposal::accountType(content["accountType"].get<std::string>());
    return guess;
}

std::string ModelGateway::nameFrom(const ModelJson& content) {
    ModelOutputs::requireFields(ModelOutput::nameDraft, content);
    return content["name"].get<std::string>();
}

ModelExplanation ModelGateway::explanationFrom(const ModelJson& content) {
    ModelOutputs::requireFields(ModelOutput::explanationDraft, content);
    const std::string confidence = TextUtil::lowercased(content["confidence"].get<std::string>());
    // Any wording that contains "high" counts, in any letter case: "High" and "very high" are
    // confident, "medium" is not.
    return ModelExplanation{TextUtil::prefixCharacters(content["explanation"].get<std::string>(), 600),
                            confidence.find("high") != std::string::npos};
}

// Keeps the bullets in generated order, and an empty list gives an empty result. The fact ids are
// passed on without checking that they name real facts.
std::vector<DraftBullet> ModelGateway::bulletsFrom(const ModelJson& content) {
    ModelOutputs::requireFields(ModelOutput::narrativeDraft, content);
    std::vector<DraftBullet> bullets;
    for (const ModelJson& item : content["bullets"]) {
        bullets.push_back(DraftBullet{item["text"].get<std::string>(),
                                      item["factIDs"].get<std::vector<std::string>>()});
    }
    return bullets;
}

// Like the other structured tasks, pairs its instructions with an output type and a limit.
// ModelTimeout, ModelCancelled and the backend's own errors pass through to the caller.
ModelGuess ModelGateway::guessMerchant(const std::string& prompt, const CancellationToken& cancel) const {
    return guessFrom(exchange({std::string(ModelInstructions::merchant), prompt, ModelOutput::merchantGuess, {}},
                              limits_.guess, cancel)
                         .content);
}

LayoutGuess ModelGateway::proposeLayout(const std::string& prompt, const CancellationToken& cancel) const {
    return layoutFrom(
        exchange({std::string(ModelInstructions::layout), prompt, ModelOutput::layoutDraft, {}}, limits_.layout, cancel)
            .content);
}

std::string ModelGateway::tidyName(const std::string& prompt, const CancellationToken& cancel) const {
    return nameFrom(
        exchange({std::string(ModelInstructions::tidy), prompt, ModelOutput::nameDraft, {}}, limits_.tidy, cancel)
            .content);
}

ModelExplanation ModelGateway::explain(const std::string& prompt, const CancellationToken& cancel) const {
    return explanationFrom(exchange({std::string(ModelInstructions::explain), prompt, ModelOutput::explanationDraft, {}},
                                    limits_.explain, cancel)
                               .content);
}

std::vector<DraftBullet> ModelGateway::writeNarrative(const std::string& prompt, const CancellationToken& cancel) const {
    return bulletsFrom(exchange({std::string(ModelInstructions::narrative), prompt, ModelOutput::narrativeDraft, {}},
                                limits_.narrative, cancel)
                           .content);
}

// Asks for no structured output, so the reply is read from text. Tools may be called on the
// exchange thread, even after this call has timed out, so they must own whatever they use.
std::string ModelGateway::answer(const std::string& question, const std::string& instructions,
                                 std::vector<ModelTool> tools, const CancellationToken& cancel) const {
    return exchange({instructions, question, std::nullopt, std::move(tools)}, limits_.answer, cancel).text;
}

}  // namespace mossbridge
