/*
 * Holds the rules for talking to a chat-completions server on this computer: which addresses are
 * accepted, what is sent, how replies are read and which sentence each failure gets. `endpoint`
 * turns the configured address into the `Endpoint` that the other functions build on, so it comes
 * first. `converse` then runs a whole exchange, tool calls included, through the `Transport` it is
 * handed; no connection is opened here. `ServerWatch` separately remembers whether the server last
 * answered, behind a mutex, and its caller brackets each attempt with `begin` and `finished`.
 */
#include "Intelligence/LocalModelServer.h"

#include <algorithm>
#include <cctype>

#include "Values/PlatformWords.h"
#include "Values/TextUtil.h"

namespace mossbridge {

namespace {

// The lambda takes `unsigned char` because `std::tolower` is undefined for negative values, which
// bytes above 0x7F can be as plain `char`.
std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// Accepts exactly four decimal parts, the first of them 127, since the whole 127.x.x.x block is
// loopback. Short forms such as "127.1" are turned down.
bool isDottedLoopback(std::string_view host) {
    int parts = 0;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = host.find('.', start);
        const std::string_view part = host.substr(start, dot == std::string_view::npos ? host.size() - start : dot - start);
        // An empty part covers doubled, leading and trailing dots. The limit of three digits also
        // keeps `std::stoi` below from overflowing.
        if (part.empty() || part.size() > 3 ||
            !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            return false;
        }
        const int value = std::stoi(std::string(part));
        if (value > 255) return false;
        if (parts == 0 && value != 127) return false;
        ++parts;
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return parts == 4;
}

std::string refused() {
    return std::string(kModelName) + " only uses a model server on this computer. " + std::string(
               LocalModelServer::kURLVariable) +
           " names another address, so nothing is sent to it.";
}

std::string unreadable() {
    return std::string(kModelName) + " can't use the model server address in " +
           std::string(LocalModelServer::kURLVariable) + ". Give one like http://127.0.0.1:8080.";
}

// Models may wrap JSON in a Markdown fence even when asked for plain JSON. The first line goes
// whole, with any language word after the backticks, and the text ends at the last fence. When
// there is no closing fence, `rfind` finds the opening one at 0, which isn't past the first line,
// so the text stays as it is.
std::string stripFences(std::string text) {
    text = TextUtil::trimWhiteSpace(text);
    if (text.rfind("```", 0) == 0) {
        const std::size_t firstLine = text.find('\n');
        const std::size_t closing = text.rfind("```");
        if (firstLine != std::string::npos && closing != std::string::npos && closing > firstLine) {
            text = TextUtil::trimWhiteSpace(text.substr(firstLine + 1, closing - firstLine - 1));
        }
    }
    return text;
}

}  // namespace

// Compares the text and looks nothing up: another host name is turned down even if it would
// resolve to this computer. The bracketed form is the one `endpoint` passes for IPv6.
bool LocalModelServer::isLoopbackHost(std::string_view host) {
    const std::string name = lower(host);
    if (name == "localhost") return true;
    if (name == "::1" || name == "[::1]") return true;
    return isDottedLoopback(name);
}

std::variant<LocalModelServer::Endpoint, std::string> LocalModelServer::endpoint(std::string_view address,
                                                                                 std::string_view model) {
    const std::string text = TextUtil::trimWhiteSpace(address);
    const std::size_t schemeEnd = text.find("://");
    if (schemeEnd == std::string::npos) return unreadable();
    const std::string scheme = lower(text.substr(0, schemeEnd));
    if (scheme != "http" && scheme != "https") return unreadable();
    const std::string rest = text.substr(schemeEnd + 3);
    // The host part ends at the first of these characters, or at the end of the text when none is
    // there.
    const std::size_t pathStart = rest.find_first_of("/?#");
    const std::string authority = rest.substr(0, pathStart);
    std::string path = pathStart == std::string::npos ? std::string() : rest.substr(pathStart);
    // What stands before an "@" is a user name, not the host: "localhost@other" would connect to
    // "other".
    if (authority.empty() || authority.find('@') != std::string::npos) return refused();
    // The path is extended at its end below, which a query or fragment would spoil.
    if (path.find_first_of("?#") != std::string::npos) return unreadable();
    for (const char c : path) {
        // The casts matter where `char` is signed: bytes from 0x80 up would be negative and be
        // reported as control characters by the first test rather than compared with 0x7F.
        if (static_cast<unsigned char>(c) <= ' ' || static_cast<unsigned char>(c) >= 0x7F) return unreadable();
    }

    std::string host;
    std::string port;
    if (authority.front() == '[') {
        const std::size_t close = authority.find(']');
        if (close == std::string::npos) return unreadable();
        // The brackets stay on the host, because the origin built below needs them around an IPv6
        // address.
        host = authority.substr(0, close + 1);
        const std::string after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') return unreadable();
            port = after.substr(1);
        }
    } else {
        const std::size_t colon = authority.find(':');
        host = authority.substr(0, colon);
        if (colon != std::string::npos) {
            if (authority.find(':', colon + 1) != std::string::npos) return refused();  // a bare IPv6 address
            port = authority.substr(colon + 1);
        }
    }
    // An empty port, as in "localhost:", passes and is treated as no port at all.
    if (!port.empty() && (port.size() > 5 || !std::all_of(port.begin(), port.end(), [](char c) {
                              return c >= '0' && c <= '9';
                          }))) {
        return unreadable();
    }
    if (!isLoopbackHost(host)) return refused();

    while (!path.empty() && path.back() == '/') path.pop_back();
    // 17 is the length of "/chat/completions". A path that ends so is kept, one that ends in "/v1"
    // gets the rest, and another gets both: "/api" becomes "/api/v1/chat/completions".
    if (path.size() >= 17 && path.substr(path.size() - 17) == "/chat/completions") {
        // already the full address
    } else if (path.size() >= 3 && path.substr(path.size() - 3) == "/v1") {
        path += "/chat/completions";
    } else {
        path += "/v1/chat/completions";
    }
    Endpoint result;
    result.origin = scheme + "://" + lower(host) + (port.empty() ? "" : ":" + port);
    result.url = result.origin + path;
    // Whichever case applied, `path` now ends in "/chat/completions", so the subtraction can't go
    // below zero.
    result.modelsURL = result.origin + path.substr(0, path.size() - std::string_view("/chat/completions").size()) +
                       "/models";
    result.model = model.empty() ? std::string("local") : std::string(model);
    return result;
}

std::string LocalModelServer::checkingSentence(const Endpoint& endpoint) {
    return std::string(kModelName) + " is looking for the model server at " + endpoint.origin + "\u2026";
}

std::string LocalModelServer::noServerSentence(const Endpoint& endpoint) {
    return "No model server answers at " + endpoint.origin + ". Start one there, or set " + std::string(kURLVariable) +
           " to the address of yours; Mossbridge asks again a minute later.";
}

std::string LocalModelServer::notAModelServerSentence(const Endpoint& endpoint, int status) {
    return "The server at " + endpoint.origin + " doesn't answer as a model server (status " + std::to_string(status) +
           "). Check " + std::string(kURLVariable) + "; Mossbridge asks again a minute later.";
}

// The words start in lower case because they are set inside another sentence. `detail` is used for
// `status`, where `statusDetail` supplies the fitting text, and for `other`; the remaining kinds
// ignore it.
std::string LocalModelServer::failureSentence(Failure failure, const Endpoint& endpoint, const std::string& detail) {
    switch (failure) {
        case Failure::noServer: return "no model server answers at " + endpoint.origin;
        case Failure::closed: return "the model server at " + endpoint.origin + " closed the connection before answering";
        case Failure::timedOut: return "the model server at " + endpoint.origin + " stopped answering";
        case Failure::secure: return "no secure connection could be made to the model server at " + endpoint.origin;
        case Failure::status: return "the model server at " + endpoint.origin + " answered with status " + detail;
        case Failure::other: break;
    }
    // These words go between the caller's parentheses: a detail follows a colon, never parentheses of its own.
    return "the connection to the model server at " + endpoint.origin + " failed" +
           (detail.empty() ? std::string() : ": " + detail);
}

// Gives "404" alone, or "404: model not found" when the body carries that message.
std::string LocalModelServer::statusDetail(int status, std::string_view body) {
    std::string detail = std::to_string(status);
    if (const auto message = errorMessage(body)) detail += ": " + *message;
    return detail;
}

// Reads both common shapes, {"error": "text"} and {"error": {"message": "text"}}. An empty body,
// one that isn't JSON or another shape gives nothing, so the caller falls back to the bare status.
std::optional<std::string> LocalModelServer::errorMessage(std::string_view body) {
    ModelJson parsed;
    try {
        parsed = ModelJson::parse(body);
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
    if (!parsed.is_object() || !parsed.contains("error")) return std::nullopt;
    const ModelJson& error = parsed["error"];
    if (error.is_string()) return error.get<std::string>();
    if (error.is_object() && error.contains("message") && error["message"].is_string()) {
        return error["message"].get<std::string>();
    }
    return std::nullopt;
}

// One word in and at most one token out keep the reply cheap, while the request still names the
// configured model as a real one does.
std::string LocalModelServer::oneTokenBody(const Endpoint& endpoint) {
    const ModelJson body = {{"model", endpoint.model},
                            {"messages", {{{"role", "user"}, {"content", "Hi"}}}},
                            {"max_tokens", 1},
                            {"stream", false}};
    return body.dump();
}

// MARK: - Whether the server answers

LocalModelServer::ServerWatch::ServerWatch(Endpoint endpoint, std::chrono::milliseconds askAgainAfter)
    : endpoint_(std::move(endpoint)), askAgainAfter_(askAgainAfter) {}

ModelStatus LocalModelServer::ServerWatch::status() const {
    std::lock_guard lock(mutex_);
    // A failure outweighs an earlier answer, and it stays in force while the server is asked
    // again, until `answered` clears it. Before the first outcome the server counts as
    // unavailable, with the sentence that it is being looked for.
    if (failure_) return {ModelAvailability::otherReason, *failure_};
    if (everAnswered_) return {ModelAvailability::available, {}};
    return {ModelAvailability::otherReason, checkingSentence(endpoint_)};
}

// Claims the right to ask the server. Testing and setting `asking_` under one lock lets a single
// thread through at a time; whoever gets true must call `finished` afterwards.
bool LocalModelServer::ServerWatch::begin(Clock::time_point now, bool force) {
    std::lock_guard lock(mutex_);
    if (asking_) return false;
    // `force` skips the wait but not the test above. The first attempt passes because
    // `lastAnswer_` is still empty; with a wait of 60 seconds, asking after 30 is turned down and
    // after exactly 60 goes ahead.
    if (!force && lastAnswer_ && now - *lastAnswer_ < askAgainAfter_) return false;
    asking_ = true;
    return true;
}

void LocalModelServer::ServerWatch::answered(Clock::time_point now) {
    std::lock_guard lock(mutex_);
    lastAnswer_ = now;
    failure_.reset();
    everAnswered_ = true;
}

void LocalModelServer::ServerWatch::failed(std::string sentence, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    // A failure starts the wait too, so a server that is down isn't asked again at once.
    lastAnswer_ = now;
    failure_ = std::move(sentence);
}

// Kept apart from `answered` and `failed`, which leave the claim in place. Without this call every
// later `begin` returns false, even a forced one.
void LocalModelServer::ServerWatch::finished() {
    std::lock_guard lock(mutex_);
    asking_ = false;
}

std::vector<ModelJson> LocalModelServer::openingMessages(const ModelRequest& request) {
    std::vector<ModelJson> messages;
    messages.push_back({{"role", "system"}, {"content", request.instructions}});
    // `requestBody` also sends the schema as `response_format`; repeating it in words reaches a
    // server that ignores that field.
    if (request.output) {
        messages.push_back({{"role", "system"},
                            {"content", "Answer with one JSON object that fits this schema: " +
                                            ModelOutputs::schema(*request.output).dump()}});
    }
    messages.push_back({{"role", "user"}, {"content", request.prompt}});
    return messages;
}

// Built anew for each round with the whole conversation so far, since the messages sent are all
// the context the server is given.
ModelJson LocalModelServer::requestBody(const ModelRequest& request, const std::vector<ModelJson>& messages,
                                        const Endpoint& endpoint) {
    ModelJson body;
    body["model"] = endpoint.model;
    body["messages"] = messages;
    // `converse` parses the reply as one JSON document, which a streamed reply is not.
    body["stream"] = false;
    if (!request.tools.empty()) {
        ModelJson tools = ModelJson::array();
        for (const ModelTool& tool : request.tools) {
            tools.push_back({{"type", "function"},
                             {"function",
                              {{"name", tool.name}, {"description", tool.description}, {"parameters", tool.parameters}}}});
        }
        body["tools"] = tools;
    }
    if (request.output) {
        body["response_format"] = {{"type", "json_schema"},
                                   {"json_schema",
                                    {{"name", std::string(ModelOutputs::name(*request.output))},
                                     {"strict", true},
                                     {"schema", ModelOutputs::schema(*request.output)}}}};
    }
    return body;
}

// Sends the conversation, runs the tools the model asks for, adds their results and sends it
// again, until a reply comes without tool calls. Throws `ModelCancelled` on a stop and
// `ModelError` for an unusable reply; what `post` throws passes through.
ModelResponse LocalModelServer::converse(const ModelRequest& request, const Endpoint& endpoint, const Transport& post,
                                         const CancellationToken& cancel) {
    std::vector<ModelJson> messages = openingMessages(request);
    for (int round = 0; round < kMaximumRounds; ++round) {
        // Tested ahead of each post, so a stop that arrives while a tool runs takes effect before
        // the next round.
        if (cancel.isCancelled()) throw ModelCancelled();
        const std::string reply = post(endpoint.url, requestBody(request, messages, endpoint).dump());
        ModelJson parsed;
        try {
            parsed = ModelJson::parse(reply);
        } catch (const nlohmann::json::exception&) {
            throw ModelError("the model server's answer isn't JSON");
        }
        // Looked at before the choices, so the server's own words are reported rather than a
        // missing message.
        if (parsed.contains("error")) {
            const ModelJson& error = parsed["error"];
            const std::string message = error.is_object() && error.contains("message") && error["message"].is_string()
                                            ? error["message"].get<std::string>()
                                            : error.dump();
            throw ModelError("the model server reported: " + message);
        }
        // The tests are ordered so that each index is reached after the one it depends on has been
        // checked. Only the first choice is read.
        if (!parsed.contains("choices") || !parsed["choices"].is_array() || parsed["choices"].empty() ||
            !parsed["choices"][0].contains("message") || !parsed["choices"][0]["message"].is_object()) {
            throw ModelError("the model server's answer has no message");
        }
        const ModelJson message = parsed["choices"][0]["message"];
        const bool callsTools = message.contains("tool_calls") && message["tool_calls"].is_array() &&
                                !message["tool_calls"].empty();
        if (callsTools) {
            // The model's own message goes back before the results, because each result refers by
            // id to a call in it.
            messages.push_back(message);
            for (const ModelJson& call : message["tool_calls"]) {
                const std::string id = call.value("id", std::string());
                const ModelJson function = call.value("function", ModelJson::object());
                const std::string name = function.value("name", std::string());
                std::string result;
                const ModelTool* tool = nullptr;
                // The loop runs to the end, so if two tools shared a name the later one would be
                // called.
                for (const ModelTool& candidate : request.tools) {
                    if (candidate.name == name) tool = &candidate;
                }
                if (!tool) {
                    // Tool trouble is told to the model as a result instead of thrown, so it can
                    // correct itself in the next round.
                    result = "Error: there is no tool named " + name + ".";
                } else {
                    try {
                        ModelJson arguments;
                        const ModelJson raw = function.value("arguments", ModelJson());
                        // Arguments may come as JSON text inside a string or as plain JSON, and
                        // both are accepted. When they are missing, the tool is handed null.
                        arguments = raw.is_string() ? ModelJson::parse(raw.get<std::string>()) : raw;
                        result = tool->call(arguments);
                    } catch (const nlohmann::json::exception&) {
                        result = "Error: the arguments aren't valid JSON.";
                    } catch (const ModelOutputError& error) {
                        result = std::string("Error: ") + error.what();
                    }
                }
                messages.push_back({{"role", "tool"}, {"tool_call_id", id}, {"content", result}});
            }
            continue;
        }
        // Missing or non-text content counts as empty: a plain request then returns empty text,
        // while one with a schema fails below because an empty string isn't JSON.
        const std::string content = message.contains("content") && message["content"].is_string()
                                        ? message["content"].get<std::string>()
                                        : std::string();
        ModelResponse response;
        if (request.output) {
            try {
                response.content = ModelJson::parse(stripFences(content));
            } catch (const nlohmann::json::exception&) {
                throw ModelError("the model's answer isn't the JSON that was asked for");
            }
        } else {
            response.text = content;
        }
        return response;
    }
    // Reached when each of the `kMaximumRounds` replies asked for tools; the results of the last
    // round are gathered but not sent.
    throw ModelError("the model kept calling tools without answering");
}

}  // namespace mossbridge
