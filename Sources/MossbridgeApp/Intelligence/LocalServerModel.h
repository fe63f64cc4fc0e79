#pragma once

// The model backends the application can use, and the one that talks to a model server on this computer.
//
// `makeModelBackend` picks the backend once, at start-up: with MOSSBRIDGE_MODEL_URL set, a `LocalServerModel`
// for that address; otherwise the default backend, which reports that this computer has no on-device model.
//
// What `LocalServerModel` keeps true:
//  1. Nothing leaves this computer: an address that is not loopback is refused when the backend is made (its
//     status then carries the refusal sentence and no request is ever sent), requests bypass any configured
//     proxy, and redirects are not followed.
//  2. Each exchange runs on the calling thread with a network manager and event loop of its own, so exchanges
//     share nothing; cancelling the exchange's token aborts the request in flight within a few milliseconds.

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
    LocalServerModel(const std::string& address, const std::string& model);

    ModelStatus status() const override;
    ModelResponse respond(const ModelRequest& request, const CancellationToken& cancel) override;

    // The endpoint in use, or the sentence that refused the address.
    const std::variant<LocalModelServer::Endpoint, std::string>& endpoint() const { return endpoint_; }

    // One HTTP POST of a JSON body to a checked loopback address; the response body, or ModelError /
    // ModelCancelled.
    static std::string post(const std::string& url, const std::string& body, const CancellationToken& cancel);

private:
    std::variant<LocalModelServer::Endpoint, std::string> endpoint_;
};

// The backend named by the environment: a local server when MOSSBRIDGE_MODEL_URL is set, else none.
std::shared_ptr<OnDeviceModel> makeModelBackend();

}  // namespace mossbridge
