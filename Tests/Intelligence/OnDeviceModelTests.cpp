/*
 * Checks the path from a task to its result: the gateway sends a request to a backend, races it
 * against a time limit, and turns the JSON that comes back into typed values. Most gateway tests
 * queue replies on a ScriptedModel first, then call the gateway and look at the result or
 * exception and at the requests the model recorded. The lookup tools are called directly as well
 * as through the model, and write to a ToolCallLog that the test reads afterwards. Upper time
 * bounds are kept far above the expected times, so a slow machine doesn't fail them.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Intelligence/AskTools.h"
#include "Intelligence/OnDeviceModel.h"
#include "Intelligence/ScriptedModel.h"
#include "LedgerFixtures.h"
#include "Reports/FinanceQueries.h"

namespace mossbridge {
namespace {

using namespace std::chrono_literals;
using Fixtures::day;
using Clock = std::chrono::steady_clock;
using Reply = ScriptedModel::Reply;

// The limit is the time an exchange may take; the grace is how much longer the caller waits for a
// cancelled exchange to end. With the defaults a caller is held for about 200 + 100 = 300 ms at
// most. Tests that expect a reply pass a limit of seconds, so that a busy machine can't turn
// success into a time-out.
ModelTimeLimits shortLimits(std::chrono::milliseconds limit = 200ms, std::chrono::milliseconds grace = 100ms) {
    ModelTimeLimits limits;
    // Every task gets the same limit, so a test needn't know which field its task reads.
    limits.guess = limits.layout = limits.tidy = limits.explain = limits.narrative = limits.answer = limit;
    limits.stopGrace = grace;
    return limits;
}

ModelJson guessContent(std::string reason = "Coffee shop.") {
    // A complete, valid answer. Tests vary the reason to check cutting, or erase a field to make
    // the answer invalid.
    return ModelJson{{"merchant", "Blue Bottle"}, {"category", "Dining"}, {"kind", "expense"}, {"reason", reason}};
}

// MARK: - Availability

constexpr const char* kNoModelServer =
    "No model server is set up on this computer. Name one in MOSSBRIDGE_MODEL_URL to use On-Device AI (see the "
    "README).";

TEST(ModelAvailability, EachStateHasItsSentence) {
    // An empty detail selects the standard sentence for the state, and a given detail replaces it.
    // Only the available state has no sentence at all.
    const struct {
        ModelStatus status;
        std::optional<std::string> expected;
    } kCases[] = {
        {{ModelAvailability::available, {}}, std::nullopt},
        {{ModelAvailability::deviceNotEligible, {}}, "This computer doesn't support On-Device AI."},
        {{ModelAvailability::notEnabled, {}}, kNoModelServer},
        {{ModelAvailability::notEnabled, "Start the model server, then try again."},
         "Start the model server, then try again."},
        {{ModelAvailability::modelNotReady, {}},
         "On-Device AI is still getting ready (the model may be downloading). Try again later."},
        {{ModelAvailability::otherReason, {}}, "On-Device AI isn't available right now."},
        {{ModelAvailability::otherReason, "A custom sentence."}, "A custom sentence."},
    };
    for (const auto& c : kCases) EXPECT_EQ(unavailableReason(c.status), c.expected);
    // No server named: the model is not turned on, and the sentence says what turns it on.
    EXPECT_EQ(ModelGateway(std::make_shared<UnavailableModel>()).unavailableReason(), kNoModelServer);
    // A null backend is allowed and reads the same as UnavailableModel.
    EXPECT_EQ(ModelGateway(nullptr).unavailableReason(), kNoModelServer);
}

TEST(ModelAvailability, TheDefaultBackendRefusesEveryRequest) {
    const ModelGateway gateway(std::make_shared<UnavailableModel>(), shortLimits());
    // Asking without checking availability first ends in an exception, not in an empty guess.
    EXPECT_THROW(gateway.guessMerchant("x", {}), ModelError);
}

// MARK: - The time-out race

TEST(ModelRace, TheFirstToFinishDecides) {
    // A token that is never cancelled, so only the work or the limit can end these races.
    const CancellationToken none;
    // The work takes 50 ms of a 2,000 ms limit, so its value wins by a wide margin.
    EXPECT_EQ(withModelTimeout<int>(2'000ms, 100ms, none,
                                    [](const CancellationToken& t) {
                                        t.waitFor(50ms);
                                        return 7;
                                    }),
              7);
    // An exception thrown by the work reaches the caller with its type intact. The lambda needs
    // its explicit int: it only throws, so its return type would otherwise be deduced as void.
    EXPECT_THROW(withModelTimeout<int>(2'000ms, 100ms, none,
                                       [](const CancellationToken&) -> int { throw ModelError("broken"); }),
                 ModelError);

    const auto start = Clock::now();
    // The work asks to wait 10 seconds against a limit of 150 ms. The 1 it returns after the limit
    // must be dropped, not handed to the caller as a result.
    EXPECT_THROW(withModelTimeout<int>(150ms, 100ms, none,
                                       [](const CancellationToken& t) {
                                           t.waitFor(10'000ms);
                                           return 1;
                                       }),
                 ModelTimeout);
    // The race may not give up before the limit; how long after it the caller is released is
    // checked in the tests below.
    EXPECT_GE(Clock::now() - start, 150ms);
}

TEST(ModelRace, TheCallerHearsOnlyAfterACooperativeExchangeEnded) {
    auto model = std::make_shared<ScriptedModel>();
    // This hang ends once it is cancelled. The grace of 2 seconds gives it ample time to do so
    // after the limit of 100 ms.
    model->enqueue(Reply::hang(true));
    const ModelGateway gateway(model, shortLimits(100ms, 2'000ms));
    EXPECT_THROW(gateway.guessMerchant("x", {}), ModelTimeout);
    // Zero at this point proves the order: the exchange had ended before the exception reached the
    // caller. If the caller were released right at the limit, this could still read 1.
    EXPECT_EQ(model->running(), 0);
}

TEST(ModelRace, AnExchangeThatIgnoresCancellationNeverHoldsTheCaller) {
    auto model = std::make_shared<ScriptedModel>();
    // This hang takes no notice of cancellation, so only the end of the grace can free the caller,
    // after about 100 + 100 = 200 ms.
    model->enqueue(Reply::hang(false));
    const ModelGateway gateway(model, shortLimits(100ms, 100ms));
    const auto start = Clock::now();
    EXPECT_THROW(gateway.guessMerchant("x", {}), ModelTimeout);
    // Far below the backend's own minute: the caller was let go at the limit plus the grace.
    EXPECT_LT(Clock::now() - start, 10'000ms);
    // The exchange is still running after the gateway has returned. Whatever it uses must
    // therefore not live on the caller's stack.
    EXPECT_EQ(model->running(), 1);
}

TEST(ModelRace, CancellingTheCallerCancelsTheExchangeInFlight) {
    auto model = std::make_shared<ScriptedModel>();
    model->enqueue(Reply::hang(true));
    // The limit of 30 seconds lies beyond the 10 seconds checked below, so a time-out can't be
    // what ends this call in time.
    const ModelGateway gateway(model, shortLimits(30'000ms, 2'000ms));
    const CancellationToken stop;
    // The thread cancels its own copy of the token, and the call holding another copy stops:
    // copies share one state. That is also why a const token can be cancelled.
    std::thread stopper([stop] {
        std::this_thread::sleep_for(50ms);
        stop.cancel();
    });
    const auto start = Clock::now();
    // EXPECT and not ASSERT, because an early return would skip the join below, and destroying a
    // thread that is still joinable terminates the program.
    EXPECT_THROW(gateway.guessMerchant("x", stop), ModelCancelled);
    stopper.join();
    EXPECT_LT(Clock::now() - start, 10'000ms);
    EXPECT_EQ(model->running(), 0);

    // A token cancelled before the call never waits at all.
    model->enqueue(Reply::hang(true));
    // The token is still cancelled from the first half of the test, so it can be used again as it
    // is.
    EXPECT_THROW(gateway.guessMerchant("x", stop), ModelCancelled);
}

// MARK: - Requests and results

TEST(ModelGatewayResults, CutsTextsAndReadsWords) {
    // A reason of 200 letters is cut to 160, and one of exactly 160 stays whole. Nothing such as
    // an ellipsis is added at the cut.
    EXPECT_EQ(ModelGateway::guessFrom(guessContent(std::string(200, 'r'))).reason, std::string(160, 'r'));
    EXPECT_EQ(ModelGateway::guessFrom(guessContent(std::string(160, 'r'))).reason, std::string(160, 'r'));
    // Cuts never split a letter from its accent.
    EXPECT_EQ(ModelGateway::guessFrom(guessContent(std::string(159, 'r') + "e\u0301z")).reason,
              std::string(159, 'r') + "e\u0301");

    // Confidence arrives as a word and is read loosely: "Highly" counts as confident, "low"
    // doesn't. The explanation is cut at 600 characters.
    const auto explanation = ModelGateway::explanationFrom({{"explanation", std::string(700, 'x')}, {"confidence", "Highly"}});
    EXPECT_EQ(explanation.text.size(), 600u);
    EXPECT_TRUE(explanation.isConfident);
    EXPECT_FALSE(ModelGateway::explanationFrom({{"explanation", "x"}, {"confidence", "low"}}).isConfident);

    ModelJson layout = {{"headerRow", 1},        {"dateColumn", 1},     {"descriptionColumn", 2},
                        {"amountColumn", 3},     {"moneyOutColumn", 0}, {"moneyInColumn", 0},
                        {"postedDateColumn", 0}, {"statusColumn", 0},   {"purchasesArePositive", true},
                        {"bankName", std::string(41, 'B')}, {"accountType", "Debit card"}};
    // The bank name is cut from 41 to 40 characters, and the words "Debit card" are read as a
    // checking account.
    const LayoutGuess guess = ModelGateway::layoutFrom(layout);
    EXPECT_EQ(guess.bankName, std::string(40, 'B'));
    EXPECT_EQ(guess.accountType, AccountType::checking);
    EXPECT_TRUE(guess.purchasesArePositive);
    // A number sent as a string is not converted; one field of the wrong type rejects the whole
    // layout.
    layout["headerRow"] = "1";
    EXPECT_THROW(ModelGateway::layoutFrom(layout), ModelOutputError);

    // An empty list of bullets is a valid answer, and so is a bullet with an empty "factIDs". A
    // bullet without that key is not, as the last check shows.
    EXPECT_TRUE(ModelGateway::bulletsFrom({{"bullets", ModelJson::array()}}).empty());
    const auto bullets = ModelGateway::bulletsFrom(
        {{"bullets", {{{"text", "A"}, {"factIDs", {"F1", "f2"}}}, {{"text", "B"}, {"factIDs", ModelJson::array()}}}}});
    // The fact IDs come through as the model wrote them, "f2" in lower case included.
    EXPECT_EQ(bullets, (std::vector<DraftBullet>{{"A", {"F1", "f2"}}, {"B", {}}}));
    EXPECT_THROW(ModelGateway::bulletsFrom({{"bullets", {{{"text", "A"}}}}}), ModelOutputError);
}

TEST(ModelGatewayResults, AnAnswerMissingAFieldFailsAsAWhole) {
    auto model = std::make_shared<ScriptedModel>();
    ModelJson content = guessContent();
    // Everything but the reason is still there, yet no partly filled guess may come back.
    content.erase("reason");
    model->enqueue(Reply::structured(content));
    const ModelGateway gateway(model, shortLimits(2'000ms));
    EXPECT_THROW(gateway.guessMerchant("x", {}), ModelOutputError);
}

TEST(ModelGatewayRequests, EachTaskSendsItsInstructionsPromptAndOutput) {
    auto model = std::make_shared<ScriptedModel>();
    // Replies are handed out in the order they were queued, so the three calls below must follow
    // the same order: guess, name, answer.
    model->enqueue(Reply::structured(guessContent()));
    model->enqueue(Reply::structured({{"name", "Joe's"}}));
    model->enqueue(Reply::plain("An answer."));
    const ModelGateway gateway(model, shortLimits(2'000ms));
    EXPECT_EQ(gateway.guessMerchant("Identify this transaction.", {}).merchant, "Blue Bottle");
    EXPECT_EQ(gateway.tidyName("Current name: JOES", {}), "Joe's");
    EXPECT_EQ(gateway.answer("How much?", "Instructions. Context.", {}, {}), "An answer.");
    const auto requests = model->requests();
    // An ASSERT, since the checks below index into the list.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].instructions, ModelInstructions::merchant);
    EXPECT_EQ(requests[0].prompt, "Identify this transaction.");
    EXPECT_EQ(requests[0].output, ModelOutput::merchantGuess);
    EXPECT_EQ(requests[1].output, ModelOutput::nameDraft);
    // For a question the caller supplies the instructions and they pass through unchanged, whereas
    // a merchant guess gets the fixed text. Without an output type the reply is taken as plain
    // text.
    EXPECT_EQ(requests[2].instructions, "Instructions. Context.");
    EXPECT_EQ(requests[2].output, std::nullopt);
}

TEST(ModelInstructionsAndOutputs, TextsNameThisComputerAndSchemasRequireEveryField) {
    for (const auto text : {ModelInstructions::merchant, ModelInstructions::layout, ModelInstructions::tidy,
                            ModelInstructions::explain, ModelInstructions::narrative, ModelInstructions::question}) {
        EXPECT_EQ(text.find("Mac"), std::string_view::npos) << text;
        EXPECT_NE(text.find("this computer"), std::string_view::npos) << text;
    }
    // The text ends in a full stop and a space, so whatever is appended to it starts a new
    // sentence without a separator.
    EXPECT_EQ(ModelInstructions::question.back(), ' ');
    EXPECT_EQ(ModelInstructions::question.substr(ModelInstructions::question.size() - 2), ". ");

    const ModelJson schema = ModelOutputs::schema(ModelOutput::layoutDraft);
    std::vector<std::string> names;
    // The names are collected in the order of the schema and compared in that order below. The
    // JSON type must therefore keep insertion order; sorted keys would begin with "accountType".
    for (const auto& [name, property] : schema["properties"].items()) {
        names.push_back(name);
        EXPECT_TRUE(property.contains("description")) << name;
        // The schema doesn't hold these values to a list of words or a lowest number, so
        // unsuitable values have to be dealt with when the answer is read.
        EXPECT_FALSE(property.contains("enum")) << name;
        EXPECT_FALSE(property.contains("minimum")) << name;
    }
    EXPECT_EQ(names, (std::vector<std::string>{"headerRow", "dateColumn", "descriptionColumn", "amountColumn",
                                               "moneyOutColumn", "moneyInColumn", "postedDateColumn", "statusColumn",
                                               "purchasesArePositive", "bankName", "accountType"}));
    // Eleven, the same as the number of names above: no field is optional.
    EXPECT_EQ(schema["required"].size(), 11u);
    EXPECT_EQ(schema["additionalProperties"], false);
    const ModelJson narrative = ModelOutputs::schema(ModelOutput::narrativeDraft);
    EXPECT_EQ(narrative["properties"]["bullets"]["items"]["required"], (ModelJson{"text", "factIDs"}));
}

// MARK: - Lookup tools

ModelJson summaryArgs(std::string start, std::string end, std::string person) {
    return {{"start", start}, {"end", end}, {"person", person}};
}

// Returns a reference into the given vector, so the vector must outlive it; don't pass a temporary
// and keep the result. An unknown name throws, which fails the test with the name in the message.
const ModelTool& tool(const std::vector<ModelTool>& tools, const std::string& name) {
    for (const auto& t : tools) {
        if (t.name == name) return t;
    }
    throw std::runtime_error("no tool " + name);
}

TEST(AskTools, SixToolsInOrderSharingOneLog) {
    auto log = std::make_shared<ToolCallLog>();
    const auto tools = AskTools::all(Fixtures::householdLedger(), day(2025, 1, 20), log);
    std::vector<std::string> names;
    for (const auto& t : tools) names.push_back(t.name);
    // The order matters, as this test and others pick tools by position: 0 is the summary, 4 the
    // transaction search.
    EXPECT_EQ(names, (std::vector<std::string>{"spendingSummary", "categorySpending", "merchantSpending",
                                               "comparePeriods", "findTransactions", "recurringCharges"}));
    EXPECT_EQ(tools[4].parameters["properties"]["minimumDollars"]["type"], "integer");
    // All six arguments are required. A search without a text or category passes an empty string,
    // and one without a minimum passes 0.
    EXPECT_EQ(tools[4].parameters["required"].size(), 6u);
}

TEST(AskTools, RecordsEachCallWithItsArgumentTextAndResult) {
    auto log = std::make_shared<ToolCallLog>();
    const Ledger ledger = Fixtures::householdLedger();
    const LocalDate today = day(2025, 1, 20);
    const auto tools = AskTools::all(ledger, today, log);

    const std::string summary = tool(tools, "spendingSummary").call(summaryArgs("2025-01", "2025-01", "everyone"));
    // The tool must return exactly what the query returns for the same ledger, dates and person,
    // and the log must hold that same text.
    EXPECT_EQ(summary, FinanceQueries::summary(ledger, "2025-01", "2025-01", std::string_view("everyone"), today));
    tool(tools, "findTransactions")
        .call({{"start", "2025-01-01"}, {"end", "2025-01-31"}, {"text", ""}, {"category", ""}, {"minimumDollars", 0},
               {"person", "Alex"}});
    tool(tools, "comparePeriods")
        .call({{"firstStart", "2024-12-01"}, {"firstEnd", "2024-12-31"}, {"secondStart", "2025-01-01"},
               {"secondEnd", "2025-01-31"}, {"person", "everyone"}});
    tool(tools, "recurringCharges").call({{"person", ""}});
    // The space before "Dining" is deliberate: the log check below expects the argument as the
    // model sent it, not trimmed.
    tool(tools, "categorySpending").call({{"category", " Dining"}, {"start", "2025-01"}, {"end", "2025-01"}, {"person", "all"}});
    // Month 13 has the right type but no meaning. Such a call returns a text starting with "Error:
    // " instead of throwing, and it is logged like any other.
    const std::string error = tool(tools, "merchantSpending").call({{"merchant", "cafe"}, {"start", "2025-13"},
                                                                    {"end", "2025-01"}, {"person", "all"}});
    EXPECT_EQ(error.rfind("Error: ", 0), 0u);

    const auto entries = log->entries();
    ASSERT_EQ(entries.size(), 6u);
    EXPECT_EQ(entries[0].tool, "Summary");
    EXPECT_EQ(entries[0].arguments, "2025-01 to 2025-01, everyone");
    EXPECT_EQ(entries[0].result, summary);
    EXPECT_EQ(entries[1].tool, "Transactions");
    EXPECT_EQ(entries[1].arguments, "2025-01-01 to 2025-01-31, text \u201C\u201D, category \u201C\u201D, at least $0");
    EXPECT_EQ(entries[2].arguments, "2024-12-01\u20132024-12-31 vs 2025-01-01\u20132025-01-31, everyone");
    EXPECT_EQ(entries[3].tool, "Recurring");
    // A blank person leaves the argument text empty, where "everyone" or "all" would be written
    // out.
    EXPECT_EQ(entries[3].arguments, "");
    EXPECT_EQ(entries[4].arguments, " Dining, 2025-01 to 2025-01, all");
    EXPECT_EQ(entries[5].result, error);
    // A set drops duplicates, so equal sizes mean that no two entries share an ID.
    std::set<UUID> ids;
    for (const auto& entry : entries) ids.insert(entry.id);
    EXPECT_EQ(ids.size(), entries.size());
}

TEST(AskTools, HugeMinimumsSaturateAndBrokenArgumentsAreNeverLogged) {
    auto log = std::make_shared<ToolCallLog>();
    const auto tools = AskTools::all(Fixtures::householdLedger(), day(2025, 1, 20), log);
    const ModelTool& find = tool(tools, "findTransactions");
    // The largest 64-bit number can't be multiplied without overflowing. If it wrapped round to a
    // negative minimum, every amount would pass; finding no transactions shows that it stays at
    // the top. The negative minimum must be accepted as well.
    for (const std::int64_t minimum : {std::numeric_limits<std::int64_t>::max(), std::int64_t{-5}}) {
        const std::string result = find.call({{"start", "2025-01"}, {"end", "2025-01"}, {"text", ""},
                                              {"category", ""}, {"minimumDollars", minimum}, {"person", "everyone"}});
        EXPECT_EQ(result.find("Error"), std::string::npos) << result;
    }
    EXPECT_NE(log->entries()[0].result.find("No matching transactions."), std::string::npos);
    // The last three characters show that a negative minimum is logged as it was given, with the
    // sign after the dollar.
    EXPECT_EQ(log->entries()[1].arguments.substr(log->entries()[1].arguments.size() - 3), "$-5");

    // Missing fields and values of the wrong type throw before the query runs, unlike the
    // impossible month in the test above, which comes back as text.
    EXPECT_THROW(find.call({{"start", "2025-01"}}), ModelOutputError);
    EXPECT_THROW(find.call({{"start", "2025-01"}, {"end", "2025-01"}, {"text", ""}, {"category", ""},
                            {"minimumDollars", "ten"}, {"person", "everyone"}}),
                 ModelOutputError);
    // Still the two calls from the loop: neither of the calls that threw left an entry.
    EXPECT_EQ(log->entries().size(), 2u);
}

TEST(AskTools, CallsFromManyThreadsAllReachTheLog) {
    auto log = std::make_shared<ToolCallLog>();
    const auto tools = AskTools::all(Fixtures::householdLedger(), day(2025, 1, 20), log);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        // Capturing the tools by reference is sound because every thread is joined before the
        // vector goes out of scope.
        threads.emplace_back([&tools] {
            for (int j = 0; j < 5; ++j) tools[0].call(summaryArgs("2025-01", "2025-01", "everyone"));
        });
    }
    for (auto& thread : threads) thread.join();
    // 8 threads with 5 calls each make 40 entries. A smaller count would mean that entries were
    // lost to simultaneous writes.
    EXPECT_EQ(log->entries().size(), 40u);
}

TEST(AskTools, TheScriptedModelCallsToolsBeforeItAnswers) {
    auto model = std::make_shared<ScriptedModel>();
    Reply reply = Reply::plain("You spent $82.10.");
    // The model runs these calls with the tools of the request before it gives its text. The text
    // itself is scripted and doesn't depend on what the tools return.
    reply.toolCalls = {{"spendingSummary", summaryArgs("2025-01", "2025-01", "everyone")}};
    model->enqueue(reply);
    auto log = std::make_shared<ToolCallLog>();
    const ModelGateway gateway(model, shortLimits(5'000ms));
    EXPECT_EQ(gateway.answer("q", "i", AskTools::all(Fixtures::householdLedger(), day(2025, 1, 20), log), {}),
              "You spent $82.10.");
    ASSERT_EQ(log->entries().size(), 1u);
    // All six tools were offered although only one was called.
    EXPECT_EQ(model->requests()[0].toolNames.size(), 6u);
    // The model received the same text that the log holds.
    EXPECT_EQ(model->requests()[0].toolResults, std::vector<std::string>{log->entries()[0].result});
}

}  // namespace
}  // namespace mossbridge
