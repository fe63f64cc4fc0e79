/*
 * Checks how a configured address becomes an endpoint, and how a chat with the model server behind
 * it is built, run and reported. Address strings go through LMS::endpoint, and the Endpoint it
 * yields feeds the sentences, the watch, the request bodies and converse. Replies come from
 * lambdas that stand in for the network and time points are passed in by hand, so the tests need
 * neither a server nor a real wait. User-facing sentences are compared word for word, so a change
 * of wording has to be made here as well.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "Intelligence/AskTools.h"
#include "Intelligence/IntelligenceTasks.h"
#include "Intelligence/LocalModelServer.h"
#include "LedgerFixtures.h"

namespace mossbridge {
namespace {

using Fixtures::day;
namespace LMS = LocalModelServer;

// The accepted rows also fix how an address is completed: scheme and host become lower case, and
// only the missing part of the path is added. So "/v1/" gains "chat/completions", "/api" gains
// "v1/chat/completions", and a full path stays as it is. The refused rows include hosts that
// merely begin with a loopback name, addresses with a user part, short or purely numeric spellings
// of an IP address, an octet above 255 and an address without a scheme.
TEST(LocalModelServerEndpoint, OnlyLoopbackAddressesAreUsed) {
    const struct {
        const char* address;
        std::optional<std::string> url;  // absent: refused
    } kCases[] = {
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080/v1/chat/completions"},
        {"http://localhost:11434/v1/", "http://localhost:11434/v1/chat/completions"},
        {"HTTP://LocalHost:11434/v1/chat/completions", "http://localhost:11434/v1/chat/completions"},
        {"http://127.255.3.4", "http://127.255.3.4/v1/chat/completions"},
        {"https://[::1]:8443/api", "https://[::1]:8443/api/v1/chat/completions"},
        {"http://192.168.1.10:8080", std::nullopt},
        {"http://127.0.0.1.example.com", std::nullopt},
        {"http://localhost.example.com", std::nullopt},
        {"http://127.0.0.1@example.com", std::nullopt},
        {"http://user@127.0.0.1", std::nullopt},
        {"http://128.0.0.1", std::nullopt},
        {"http://127.0.0.256", std::nullopt},
        {"http://127.1", std::nullopt},
        {"http://2130706433", std::nullopt},
        {"http://::1", std::nullopt},
        {"ftp://127.0.0.1", std::nullopt},
        {"127.0.0.1:8080", std::nullopt},
        {"http://127.0.0.1:80a", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : kCases) {
        // Adds the address to a failure message, since the assertions below are the same for every
        // row.
        SCOPED_TRACE(c.address);
        const auto result = LMS::endpoint(c.address, "");
        // The variant holds an Endpoint or a refusal sentence. This must be an ASSERT: with the
        // wrong alternative, the std::get calls below would throw std::bad_variant_access instead
        // of reporting the mismatch.
        ASSERT_EQ(std::holds_alternative<LMS::Endpoint>(result), c.url.has_value());
        if (c.url) {
            EXPECT_EQ(std::get<LMS::Endpoint>(result).url, *c.url);
            // An empty second argument leaves the model name at "local".
            EXPECT_EQ(std::get<LMS::Endpoint>(result).model, "local");
        } else {
            EXPECT_NE(std::get<std::string>(result).find("On-Device AI"), std::string::npos);
        }
    }
    // The sentence names the setting to correct and doesn't repeat the refused address.
    EXPECT_EQ(std::get<std::string>(LMS::endpoint("http://10.0.0.2", "")),
              "On-Device AI only uses a model server on this computer. MOSSBRIDGE_MODEL_URL names another address, "
              "so nothing is sent to it.");
}

TEST(LocalModelServerEndpoint, NamesTheOriginAndTheModelsListBesideTheChat) {
    const struct {
        const char* address;
        const char* origin;
        const char* models;
    } kCases[] = {
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080", "http://127.0.0.1:8080/v1/models"},
        {"http://localhost:11434/v1/", "http://localhost:11434", "http://localhost:11434/v1/models"},
        {"HTTP://LocalHost:11434/v1/chat/completions", "http://localhost:11434", "http://localhost:11434/v1/models"},
        {"https://[::1]:8443/api", "https://[::1]:8443", "https://[::1]:8443/api/v1/models"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.address);
        // A refused address would make std::get throw, which fails the test at once.
        const auto endpoint = std::get<LMS::Endpoint>(LMS::endpoint(c.address, ""));
        EXPECT_EQ(endpoint.origin, c.origin);
        EXPECT_EQ(endpoint.modelsURL, c.models);
    }
}

TEST(LocalModelServerSentences, EveryFailureIsASentenceNamingTheAddress) {
    const auto endpoint = std::get<LMS::Endpoint>(LMS::endpoint("http://127.0.0.1:8080/v1", ""));
    EXPECT_EQ(LMS::noServerSentence(endpoint),
              "No model server answers at http://127.0.0.1:8080. Start one there, or set MOSSBRIDGE_MODEL_URL to the "
              "address of yours; Mossbridge asks again a minute later.");
    EXPECT_EQ(LMS::checkingSentence(endpoint), "On-Device AI is looking for the model server at http://127.0.0.1:8080\u2026");
    EXPECT_EQ(LMS::notAModelServerSentence(endpoint, 404),
              "The server at http://127.0.0.1:8080 doesn't answer as a model server (status 404). Check "
              "MOSSBRIDGE_MODEL_URL; Mossbridge asks again a minute later.");
    using F = LMS::Failure;
    // In these rows the detail is filled in only for status and other, the two failures whose
    // sentences end with it.
    const struct {
        F failure;
        const char* detail;
        const char* expected;
    } kCases[] = {
        {F::noServer, "", "no model server answers at http://127.0.0.1:8080"},
        {F::closed, "", "the model server at http://127.0.0.1:8080 closed the connection before answering"},
        {F::timedOut, "", "the model server at http://127.0.0.1:8080 stopped answering"},
        {F::secure, "", "no secure connection could be made to the model server at http://127.0.0.1:8080"},
        {F::status, "500", "the model server at http://127.0.0.1:8080 answered with status 500"},
        {F::status, "500: no model loaded",
         "the model server at http://127.0.0.1:8080 answered with status 500: no model loaded"},
        {F::other, "Protocol \"gopher\" is unknown",
         "the connection to the model server at http://127.0.0.1:8080 failed: Protocol \"gopher\" is unknown"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(LMS::failureSentence(c.failure, endpoint, c.detail), c.expected);
    }
    // The status comes first, then a colon and the server's own message if the body holds one. An
    // HTML body has none, so 502 stays a bare number and no markup reaches the user.
    EXPECT_EQ(LMS::statusDetail(500, R"({"error":{"message":"no model loaded"}})"), "500: no model loaded");
    EXPECT_EQ(LMS::statusDetail(502, "<html>Bad Gateway</html>"), "502");
    // Within a user's sentence the words sit in one pair of parentheses.
    EXPECT_EQ(IntelligenceTexts::couldNot("explain this charge",
                                          LMS::failureSentence(F::status, endpoint, LMS::statusDetail(
                                              500, R"({"error":"model 'local' not found"})"))),
              "On-Device AI couldn't explain this charge (the model server at http://127.0.0.1:8080 answered with "
              "status 500: model 'local' not found).");
    // Two shapes of error body are understood: an object with a "message" and a plain string.
    // Anything else gives no message, so {"code":7} is not turned into text.
    EXPECT_EQ(LMS::errorMessage(R"({"error":{"message":"no model loaded"}})"), "no model loaded");
    EXPECT_EQ(LMS::errorMessage(R"({"error":"model 'local' not found"})"), "model 'local' not found");
    EXPECT_EQ(LMS::errorMessage("<html>Not Found</html>"), std::nullopt);
    EXPECT_EQ(LMS::errorMessage(R"({"error":{"code":7}})"), std::nullopt);
    // A request limited to one token still names the model but costs the server next to no work.
    const ModelJson oneToken = ModelJson::parse(LMS::oneTokenBody(endpoint));
    EXPECT_EQ(oneToken["max_tokens"], 1);
    EXPECT_EQ(oneToken["model"], "local");
}

// Whether the server answers, over a made-up clock: available only after an answer, asked again at the first
// use a minute after the last answer, at once when forced, never twice at the same time.
TEST(LocalModelServerWatch, AvailableOnlyAfterAnAnswerAndAskedAgainAfterAMinute) {
    using namespace std::chrono_literals;
    const auto endpoint = std::get<LMS::Endpoint>(LMS::endpoint("http://127.0.0.1:8080", ""));
    LMS::ServerWatch watch(endpoint, 60s);
    // This is the clock's zero point. A first question asked at that moment must still be let
    // through, so "never asked" can't be stored as "last answered at time zero".
    const LMS::ServerWatch::Clock::time_point start{};

    // Until the first answer the model counts as unavailable, with a sentence saying that the
    // search is under way.
    EXPECT_EQ(watch.status().availability, ModelAvailability::otherReason);
    EXPECT_EQ(watch.status().detail, LMS::checkingSentence(endpoint));
    ASSERT_TRUE(watch.begin(start, false));      // never asked: asks
    EXPECT_FALSE(watch.begin(start, true));      // one question at a time, even forced
    // The minute runs from the time given here, not from begin: 62 - 3 = 59 seconds is too early,
    // 63 - 3 = 60 is enough.
    watch.failed(LMS::noServerSentence(endpoint), start + 3s);
    // Closes the question opened by begin. As the forced attempt above shows, begin refuses while
    // a question is open, so each begin that returned true needs its finished.
    watch.finished();
    EXPECT_EQ(watch.status().detail, LMS::noServerSentence(endpoint));
    EXPECT_FALSE(watch.begin(start + 62s, false));  // 59 seconds after the answer
    ASSERT_TRUE(watch.begin(start + 63s, false));   // a minute after it
    watch.answered(start + 64s);
    watch.finished();
    EXPECT_EQ(watch.status().availability, ModelAvailability::available);
    // Only 26 seconds have passed since the answer at 64, so an unforced question is refused; the
    // forced one on the next line ignores the interval.
    EXPECT_FALSE(watch.begin(start + 90s, false));
    ASSERT_TRUE(watch.begin(start + 90s, true));  // the switch was turned on
    watch.failed(LMS::noServerSentence(endpoint), start + 91s);  // an exchange found no server meanwhile
    watch.finished();
    // One failure is enough to withdraw the availability that the earlier answer had given.
    EXPECT_EQ(watch.status().availability, ModelAvailability::otherReason);
}

TEST(LocalModelServerRequests, StructuredOutputsGoAsSchemasAndToolsAsFunctions) {
    // The fields are filled by position: chat URL, model, origin, models list.
    const LMS::Endpoint endpoint{"http://127.0.0.1:1/v1/chat/completions", "qwen", "http://127.0.0.1:1",
                                 "http://127.0.0.1:1/v1/models"};
    // A request with an output type and no tools. The type becomes a "response_format" with a
    // schema, and the "tools" key is left out altogether instead of being sent as an empty list.
    ModelRequest request{"Instructions.", "Prompt.", ModelOutput::nameDraft, {}};
    const ModelJson body = LMS::requestBody(request, LMS::openingMessages(request), endpoint);
    EXPECT_EQ(body["model"], "qwen");
    EXPECT_EQ(body["messages"][0], (ModelJson{{"role", "system"}, {"content", "Instructions."}}));
    EXPECT_EQ(body["messages"].back(), (ModelJson{{"role", "user"}, {"content", "Prompt."}}));
    EXPECT_EQ(body["response_format"]["type"], "json_schema");
    EXPECT_EQ(body["response_format"]["json_schema"]["name"], "NameDraft");
    EXPECT_EQ(body["response_format"]["json_schema"]["schema"], ModelOutputs::schema(ModelOutput::nameDraft));
    EXPECT_FALSE(body.contains("tools"));

    auto log = std::make_shared<ToolCallLog>();
    // The opposite case: no output type but six tools, so "response_format" is the key left out.
    ModelRequest question{"I.", "Q?", std::nullopt, AskTools::all(Fixtures::householdLedger(), day(2025, 1, 20), log)};
    const ModelJson withTools = LMS::requestBody(question, LMS::openingMessages(question), endpoint);
    EXPECT_FALSE(withTools.contains("response_format"));
    EXPECT_EQ(withTools["messages"].size(), 2u);
    ASSERT_EQ(withTools["tools"].size(), 6u);
    EXPECT_EQ(withTools["tools"][0]["function"]["name"], "spendingSummary");
    // Arrays are compared in order, so the order of the required arguments is fixed too.
    EXPECT_EQ(withTools["tools"][0]["function"]["parameters"]["required"], (ModelJson{"start", "end", "person"}));
}

std::string message(ModelJson message) {
    // Wraps one message in the reply shape of the chat API, {"choices":[{"message":...}]}. The
    // number of braces matters: one pair fewer would make "choices" an object instead of an array
    // with one object.
    return ModelJson{{"choices", {{{"message", std::move(message)}}}}}.dump();
}

// One round of three tool calls, then the final text. Call "a" is valid, "b" has arguments that
// aren't JSON, and "c" is valid JSON but lacks "person". The two bad calls must not end the
// exchange: each gets an error text as its result, which the model can read in the next round.
TEST(LocalModelServerConverse, AnswersToolCallsThenReadsTheAnswer) {
    auto log = std::make_shared<ToolCallLog>();
    ModelRequest question{"I.", "Q?", std::nullopt, AskTools::all(Fixtures::householdLedger(), day(2025, 1, 20), log)};
    std::vector<ModelJson> sent;
    int round = 0;
    const LMS::Transport post = [&](const std::string&, const std::string& body) {
        // Keeps every posted body, so the second request can be examined after converse has
        // returned.
        sent.push_back(ModelJson::parse(body));
        // The first post gets the tool calls, every later one the answer, so converse must stop
        // after two posts.
        switch (round++) {
            case 0:
                return message({{"role", "assistant"},
                                {"content", nullptr},
                                {"tool_calls",
                                 {{{"id", "a"}, {"type", "function"},
                                   {"function", {{"name", "spendingSummary"},
                                                 {"arguments", R"({"start":"2025-01","end":"2025-01","person":"everyone"})"}}}},
                                  {{"id", "b"}, {"type", "function"},
                                   {"function", {{"name", "recurringCharges"}, {"arguments", "{not json"}}}},
                                  {{"id", "c"}, {"type", "function"},
                                   {"function", {{"name", "recurringCharges"}, {"arguments", "{}"}}}}}}});
            default: return message({{"role", "assistant"}, {"content", "Nothing was spent."}});
        }
    };
    const LMS::Endpoint endpoint{"http://127.0.0.1:1/v1/chat/completions", "local", "http://127.0.0.1:1",
                                 "http://127.0.0.1:1/v1/models"};
    const ModelResponse response = LMS::converse(question, endpoint, post, {});
    EXPECT_EQ(response.text, "Nothing was spent.");
    ASSERT_EQ(sent.size(), 2u);
    // The second request repeats the whole conversation, with the results in the order of the
    // calls.
    const ModelJson& messages = sent[1]["messages"];
    ASSERT_EQ(messages.size(), 6u);  // system, user, assistant's calls, three tool results
    EXPECT_EQ(messages[3]["tool_call_id"], "a");
    EXPECT_EQ(messages[3]["content"], log->entries()[0].result);
    EXPECT_EQ(messages[4]["content"], "Error: the arguments aren't valid JSON.");
    // A search that may match only at position 0 is a test for a prefix; the rest of the message
    // is left open.
    EXPECT_EQ(messages[5]["content"].get<std::string>().rfind("Error: Arguments is missing its field person", 0), 0u);
    EXPECT_EQ(log->entries().size(), 1u);  // only the call that reached its query
}

TEST(LocalModelServerConverse, StructuredAnswersAreParsedAndBrokenOnesFail) {
    const LMS::Endpoint endpoint{"http://127.0.0.1:1/v1/chat/completions", "local", "http://127.0.0.1:1",
                                 "http://127.0.0.1:1/v1/models"};
    const ModelRequest request{"I.", "P.", ModelOutput::nameDraft, {}};
    // The reply is captured by value because the Transport outlives this call, and it is returned
    // for every post, however many rounds converse makes.
    const auto answering = [](std::string reply) {
        return LMS::Transport([reply](const std::string&, const std::string&) { return reply; });
    };
    // A Markdown code fence around the JSON is removed before parsing.
    EXPECT_EQ(LMS::converse(request, endpoint, answering(message({{"content", "```json\n{\"name\":\"Joe's\"}\n```"}})), {})
                  .content,
              (ModelJson{{"name", "Joe's"}}));
    // The text would do as a plain answer, but this request asks for a structured one, so text
    // that isn't JSON fails.
    EXPECT_THROW(LMS::converse(request, endpoint, answering(message({{"content", "Joe's"}})), {}), ModelError);
    EXPECT_THROW(LMS::converse(request, endpoint, answering("<html>"), {}), ModelError);
    // Valid JSON, but an error object where the choices should be.
    EXPECT_THROW(LMS::converse(request, endpoint, answering(R"({"error":{"message":"no model loaded"}})"), {}),
                 ModelError);
    // This reply asks for a tool in every round, and the request offers none. Converse must end in
    // ModelError and not go on posting; in which round it gives up is left open.
    const auto looping = message({{"tool_calls", {{{"id", "x"}, {"function", {{"name", "none"}, {"arguments", "{}"}}}}}}});
    EXPECT_THROW(LMS::converse(request, endpoint, answering(looping), {}), ModelError);
    const CancellationToken stopped;
    stopped.cancel();
    // With the same looping reply, a token cancelled beforehand must lead to ModelCancelled, so a
    // stop by the user is reported as a stop and not as a failed exchange.
    EXPECT_THROW(LMS::converse(request, endpoint, answering(looping), stopped), ModelCancelled);
}

}  // namespace
}  // namespace mossbridge
