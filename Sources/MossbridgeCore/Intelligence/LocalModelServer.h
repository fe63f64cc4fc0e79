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
//  4. The model counts as available only once the server has answered (`ServerWatch`): before that, and after
//     a request it refused or let time out, the status is a sentence that names the address. It is asked again
//     at the first use a minute or more after its last answer, or at once when the user turns the features on.
//  5. Every network failure reaches the user as a sentence of this system (`failureSentence`), never as the
//     network library's text alone.

#include <chrono>
#include <functional>
#include <mutex>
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
    std::string url;        // the chat-completions address, rebuilt from its checked parts
    std::string model;      // the model name sent with each request
    std::string origin;     // scheme, host and port: the address named to the user ("http://127.0.0.1:8080")
    std::string modelsURL;  // the models list beside the chat address, asked to see whether a server answers
};

// How long the question "is a server there?" may take, and how long an answer holds.
inline constexpr std::chrono::milliseconds kProbeLimit{3'000};
inline constexpr std::chrono::milliseconds kAskAgainAfter{60'000};

// Whether a host names this computer: "localhost", a dotted 127.x.y.z address or ::1 (in brackets or not).
bool isLoopbackHost(std::string_view host);
// The endpoint an address names, or the sentence that refuses it.
std::variant<Endpoint, std::string> endpoint(std::string_view address, std::string_view model);

// The sentence shown while the first answer of the server is awaited.
std::string checkingSentence(const Endpoint& endpoint);
// The sentence shown when nothing answered at the address (refused, unreachable or timed out).
std::string noServerSentence(const Endpoint& endpoint);
// The sentence shown when a server answered, but not as a model server (an HTTP status of 300 or more).
std::string notAModelServerSentence(const Endpoint& endpoint, int status);

// Why a request to the server failed, as the transport saw it.
enum class Failure { noServer, closed, timedOut, secure, status, other };
// The words for a failed exchange, as they go between the parentheses of "… couldn't answer that (…)." `detail`
// is `statusDetail` for `status` or the network library's text for `other`.
std::string failureSentence(Failure failure, const Endpoint& endpoint, const std::string& detail);
// The server's own message in an error body ({"error": {"message": …}} or {"error": "…"}), if there is one.
std::optional<std::string> errorMessage(std::string_view body);
// An HTTP status with the server's own message after a colon, when the body holds one ("500: no model loaded").
std::string statusDetail(int status, std::string_view body);
// The body of the smallest possible chat: one word in, at most one token out.
std::string oneTokenBody(const Endpoint& endpoint);

// What a backend knows of whether its server answers. Safe to use from any thread.
class ServerWatch {
public:
    using Clock = std::chrono::steady_clock;

    ServerWatch(Endpoint endpoint, std::chrono::milliseconds askAgainAfter = kAskAgainAfter);

    // Available once the last question was answered; otherwise the sentence of the last failure, or the
    // checking sentence before any answer.
    ModelStatus status() const;
    // Whether to ask now, and if so notes that a question is out: never while one is out; always with `force`
    // or before any answer; otherwise once `askAgainAfter` has passed since the last answer.
    bool begin(Clock::time_point now, bool force);
    // What the server did: answered, or left a question or an exchange unanswered.
    void answered(Clock::time_point now);
    void failed(std::string sentence, Clock::time_point now);
    // The question that `begin` let out has ended, whatever its outcome.
    void finished();

private:
    Endpoint endpoint_;
    std::chrono::milliseconds askAgainAfter_;
    mutable std::mutex mutex_;
    bool asking_ = false;
    std::optional<Clock::time_point> lastAnswer_;
    std::optional<std::string> failure_;  // present after a failed question
    bool everAnswered_ = false;
};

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
