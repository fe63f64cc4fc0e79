/*
 * Plays back prepared replies in place of a model and records each request with its tool results.
 * respond takes the next queued reply, or asks the fallback when the queue is empty, then goes
 * through tool calls, delay, cancellation, scripted error and result in that order. One mutex
 * guards the queue, records, status and running count.
 */
#include "Intelligence/ScriptedModel.h"

#include <thread>

namespace mossbridge {

ScriptedModel::ScriptedModel(ModelStatus status) : status_(std::move(status)) {}

void ScriptedModel::setStatus(ModelStatus status) {
    {
        std::lock_guard lock(mutex_);
        status_ = std::move(status);
    }
    // Announced after the lock is released, because a listener that reads status() takes the same
    // mutex.
    statusListeners()->announce();
}

void ScriptedModel::enqueue(Reply reply) {
    std::lock_guard lock(mutex_);
    replies_.push_back(std::move(reply));
}

void ScriptedModel::setFallback(std::function<Reply(const ModelRequest&)> fallback) {
    std::lock_guard lock(mutex_);
    fallback_ = std::move(fallback);
}

std::vector<ScriptedModel::Recorded> ScriptedModel::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::size_t ScriptedModel::pendingReplies() const {
    std::lock_guard lock(mutex_);
    return replies_.size();
}

int ScriptedModel::running() const {
    std::lock_guard lock(mutex_);
    return running_;
}

ModelStatus ScriptedModel::status() const {
    std::lock_guard lock(mutex_);
    return status_;
}

ModelResponse ScriptedModel::respond(const ModelRequest& request, const CancellationToken& cancel) {
    Reply reply;
    std::size_t index = 0;
    {
        std::lock_guard lock(mutex_);
        Recorded recorded{request.instructions, request.prompt, request.output, {}, {}};
        for (const ModelTool& tool : request.tools) recorded.toolNames.push_back(tool.name);
        requests_.push_back(std::move(recorded));
        // An index, not a reference: another request may grow the vector and move its elements
        // meanwhile.
        index = requests_.size() - 1;
        if (!replies_.empty()) {
            reply = std::move(replies_.front());
            replies_.pop_front();
        } else if (fallback_) {
            reply = fallback_(request);
        } else {
            throw ModelError("No scripted answer.");
        }
        ++running_;
    }
    // Lowers the count on every way out, throws included. A request without a reply throws before
    // it is counted.
    struct Running {
        ScriptedModel* model;
        ~Running() {
            std::lock_guard lock(model->mutex_);
            --model->running_;
        }
    } running{this};

    for (const ToolCall& call : reply.toolCalls) {
        const ModelTool* tool = nullptr;
        for (const ModelTool& candidate : request.tools) {
            // The search does not stop at a match, so the last tool of a repeated name is used.
            if (candidate.name == call.name) tool = &candidate;
        }
        if (!tool) throw ModelError("The model called a tool that doesn't exist: " + call.name + ".");
        std::string result = tool->call(call.arguments);
        std::lock_guard lock(mutex_);
        requests_[index].toolResults.push_back(std::move(result));
    }
    if (reply.delay.count() > 0) {
        if (reply.heedsCancellation) {
            if (cancel.waitFor(reply.delay)) throw ModelCancelled();
        } else {
            // Sleeps the full delay even when cancelled, as a backend that ignores its token
            // would.
            std::this_thread::sleep_for(reply.delay);
        }
    }
    // Catches a cancellation during the tool calls when there is no delay.
    if (reply.heedsCancellation && cancel.isCancelled()) throw ModelCancelled();
    if (reply.error) throw ModelError(*reply.error);
    ModelResponse response;
    if (reply.content) {
        response.content = *reply.content;
    } else {
        response.text = reply.text;
    }
    return response;
}

}  // namespace mossbridge
