#pragma once

// The wire side of a model server the user runs on this computer, speaking the OpenAI-compatible chat API
// (llama.cpp's server, Ollama). The application's backend sends the bodies built here over HTTP; everything that
// decides what is sent, and how an answer is read, lives here so that it can be tested without a network.
//
// What it keeps true:
//  1. Only a loopback server is ever addressed: the configured address must name localhost, 127.0.0.0/8 or ::1
//     exactly, over http or https, with no user name; anything else is refused with a sentence and nothing is
//     sent. The address that is sent to is rebuilt from the parts that were checked, never the raw text.
//  2. A structured output goes as a JSON-schema constraint (response_format json_schema, strict) and the lookup
//     tools as function definitions; the task's instructions are sent unchanged as the first system message.
//  3. Tool calls are answered in the order the model made them; arguments that are not JSON or do not fit the
//     tool go back to the model as an error text without any lookup. A conversation that keeps calling tools
//     ends after `kMaximumRounds` answers from the server.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Intelligence/OnDeviceModel.h"

namespace mossbridge::LocalModelServer {

// The environment variable that names the server, and the one that may name its model.
inline constexpr std::string_view kURLVariable = "MOSSBRIDGE_MODEL_URL";
inline constexpr std::string_view kModelVariable = "MOSSBRIDGE_MODEL_NAME";
inline constexpr int kMaximumRounds = 8;

struct Endpoint {
    std::string url;    // the chat-completions address, rebuilt from its checked parts
    std::string model;  // the model name sent with each request
};

// Whether a host names this computer: "localhost", a dotted 127.x.y.z address or ::1 (in brackets or not).
bool isLoopbackHost(std::string_view host);
// The endpoint an address names, or the sentence that refuses it.
std::variant<Endpoint, std::string> endpoint(std::string_view address, std::string_view model);

// The request body for the conversation so far.
ModelJson requestBody(const ModelRequest& request, const std::vector<ModelJson>& messages, const Endpoint& endpoint);
// The first messages of a conversation: the instructions, the output's schema when there is one, the prompt.
std::vector<ModelJson> openingMessages(const ModelRequest& request);

// Sends one body and returns the response body; throws ModelError on a transport failure or an HTTP error, and
// ModelCancelled when it noticed the token.
using Transport = std::function<std::string(const std::string& url, const std::string& body)>;

// The whole exchange: sends, answers tool calls, and returns the final answer (parsed JSON for a structured
// output, text otherwise).
ModelResponse converse(const ModelRequest& request, const Endpoint& endpoint, const Transport& post,
                       const CancellationToken& cancel);

}  // namespace mossbridge::LocalModelServer
