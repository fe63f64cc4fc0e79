#pragma once

// The model backends the application can use, and the one that talks to a model server on this computer.
//
// `makeModelBackend` picks the backend once, at start-up: with MOSSBRIDGE_MODEL_URL set, a `LocalServerModel`
// for that address; otherwise the default backend, which reports that no model server is set up.
//
// What `LocalServerModel` keeps true:
//  1. Nothing leaves this computer: an address that is not loopback is refused when the backend is made (its
//     status then carries the refusal sentence and no request is ever sent), requests bypass any configured
//     proxy, and redirects are not followed.
//  2. The model is available only once the server has answered: `recheck` asks it (the models list, or a
//     one-token chat when there is no list) on a thread of its own under a short limit, and tells the status
//     listeners when the answer is in. A refusal or a time-out makes the status a sentence naming the address;
//     an exchange that finds no server there does the same. Asking again waits a minute after an answer,
//     unless forced.
//  3. Each exchange runs on the calling thread with a network manager and event loop of its own, so exchanges
//     share nothing; cancelling the exchange's token aborts the request in flight within a few milliseconds.
//  4. Every network failure becomes a sentence of this system (see `LocalModelServer::failureSentence`).

#include <chrono>
#include <memory>
#include <string>
#include <variant>

#include <QByteArray>

#include "Intelligence/LocalModelServer.h"
#include "Intelligence/OnDeviceModel.h"

namespace mossbridge {

class LocalServerModel final : public OnDeviceModel {
public:
    // `address` as MOSSBRIDGE_MODEL_URL gives it; `model` the model name to ask for (may be empty).
    LocalServerModel(const std::string& address, const std::string& model,
                     std::chrono::milliseconds probeLimit = LocalModelServer::kProbeLimit,
                     std::chrono::milliseconds askAgainAfter = LocalModelServer::kAskAgainAfter);

    ModelStatus status() const override;
    void recheck(bool force) override;
    ModelResponse respond(const ModelRequest& request, const CancellationToken& cancel) override;

    // The endpoint in use, or the sentence that refused the address.
    const std::variant<LocalModelServer::Endpoint, std::string>& endpoint() const { return endpoint_; }

private:
    std::variant<LocalModelServer::Endpoint, std::string> endpoint_;
    std::chrono::milliseconds probeLimit_;
    // Shared with the question in flight, which may outlive the backend.
    std::shared_ptr<LocalModelServer::ServerWatch> watch_;
};

// The backend named by the environment: a local server when MOSSBRIDGE_MODEL_URL is set, else none.
std::shared_ptr<OnDeviceModel> makeModelBackend();

}  // namespace mossbridge
