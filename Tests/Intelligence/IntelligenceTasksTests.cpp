/*
 * Tests the model-backed tasks end to end: filing suggestions, merchant names, file layouts,
 * charge explanations, report summaries and questions. A test builds a small ledger, queues
 * replies on a scripted model, wraps that model in a gateway with short time limits, runs a task
 * and checks the wording and records that come out. Tasks that write go through an in-memory host,
 * whose hooks let a test refuse a save, slip in another edit or run a write a second time. Replies
 * are queued before the task runs, in the order the task will ask for them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Intelligence/IntelligenceTasks.h"
#include "Intelligence/ScriptedModel.h"
#include "LedgerFixtures.h"
#include "Matching/MerchantText.h"
#include "Reports/FinanceQueries.h"
#include "SameRecords.h"
#include "Values/ChangeScript.h"

namespace mossbridge {
namespace {

using namespace std::chrono_literals;
using Fixtures::day;
using Fixtures::id;
using Reply = ScriptedModel::Reply;

// The application's side of a task, kept in memory: saves replace the ledger unless told to fail.
class FakeHost : public IntelligenceHost {
public:
    explicit FakeHost(Ledger start) : current(std::move(start)) {}
    Ledger ledger() override {
        // The count goes up before the hook runs, so onRead sees 1 on the first read. Whatever the
        // hook changes in current is already part of the copy this call returns, which is how a
        // test makes an edit appear between two reads of one run.
        ++reads;
        if (onRead) onRead(current, reads);
        return current;
    }
    bool edit(const TaskWrite& write, std::function<LedgerDelta(Ledger&)> body) override {
        // Counts attempts, not successes: a refused write and a write whose body ends up changing
        // nothing both add one. Tests that expect 0 therefore prove that the task never tried to
        // save.
        ++saves;
        // A write with the records and answers of a refused one is its retry: it draws what that one drew.
        std::string name = write.kind + '|' + write.answers;
        // The parameter type is spelled out here because the loop variable hides the id() helper
        // inside the loop. Order matters in the key: the same rows listed in another order would
        // give another name, and so another script.
        for (const UUID& id : write.ids) name += '|' + id.text();
        // A reference into the map, made on first use. It stays valid while the body runs and is
        // last used before the erase further down. After a refusal the entry stays, so a later
        // write with the same name runs with the same script.
        ChangeScript& drawn = refusedScripts[name];
        if (failSaves) {
            // What the refused write would have made, had it been saved.
            if (!refusedLedger) refusedLedger = current;
            // Use puts the script in effect for this scope, so that what the refused body draws is
            // kept under the write's name. The body works on refusedLedger and not on current,
            // which a refusal leaves as it was. Further refused writes of the same run build on
            // the same refusedLedger, so it ends up holding the effect of the whole run.
            const ChangeScript::Use use(drawn);
            body(*refusedLedger);
            return false;
        }
        // Another write that lands just before this one, in its turn.
        if (auto landing = std::exchange(landsFirst, nullptr)) landing(current);
        // The body works on a copy taken after the landing edit, so it sees that edit's result.
        // The host's own ledger is replaced only once the body has finished.
        Ledger changed = current;
        {
            // The block ends this use of the script before the second pass below starts one of its
            // own.
            const ChangeScript::Use use(drawn);
            body(changed);
        }
        // The body made again over another ledger, as a decision about a refused change does after it ran.
        if (madeAgainOver) {
            // The hook is given the ledger with the write already in it and returns the one to
            // repeat the write over. That result is thrown away afterwards; the pass matters only
            // for what the body does to variables it captured, such as a count of filed rows.
            Ledger other = madeAgainOver(changed);
            // The replay runs on a copy of the script, so the second pass leaves the original as
            // the first pass made it.
            ChangeScript again = drawn;
            again.replay = true;
            const ChangeScript::Use use(again);
            body(other);
        }
        // The write has succeeded, so its script is dropped: a later write with the same name
        // starts with a new one. This has to stay after the last use of drawn, which refers to the
        // erased entry.
        refusedScripts.erase(name);
        current = std::move(changed);
        return true;
    }
    void setStatusMessage(const std::string& message) override { status = message; }
    void setErrorMessage(const std::string& message) override { error = message; }
    Date now() override { return clock; }
    // Both lists grow together, so the entry at one index of progressLines belongs to the same
    // call as that index of groupIDs.
    void setProgress(const std::string& progress, const std::string& groupID) override {
        progressLines.push_back(progress);
        groupIDs.push_back(groupID);
    }

    Ledger current;
    int reads = 0;
    int saves = 0;
    // While set, edit returns false and leaves current alone. The landsFirst and madeAgainOver
    // hooks are not reached then, so a pending landing edit waits for the next write that goes
    // through.
    bool failSaves = false;
    // Empty until a message is set, so a test can tell a run that said nothing from one that set a
    // text. The same holds for error.
    std::optional<std::string> status;
    std::optional<std::string> error;
    std::vector<std::string> progressLines;
    std::vector<std::string> groupIDs;
    std::function<void(Ledger&, int)> onRead;
    // Runs once: edit swaps it for null as it takes it. In a run with one save for each group it
    // therefore lands before the first save only.
    std::function<void(Ledger&)> landsFirst;
    // Stands still unless a test moves it, which makes times in records comparable between runs.
    Date clock = Fixtures::now();
    std::map<std::string, ChangeScript> refusedScripts;
    // Starts as a copy of current at the first refusal and is not reset later, so a test that
    // wants a clean comparison uses a new host.
    std::optional<Ledger> refusedLedger;
    std::function<Ledger(const Ledger& saved)> madeAgainOver;
};

// Gives each kind of task the same limit. Tests with a hanging reply pass about 100 ms so the
// time-out comes quickly, while tests that cancel pass 30 s so that the stop, and not the limit,
// is what ends the exchange.
ModelTimeLimits limits(std::chrono::milliseconds limit = 2'000ms) {
    ModelTimeLimits l;
    l.guess = l.layout = l.tidy = l.explain = l.narrative = l.answer = limit;
    l.stopGrace = 100ms;
    return l;
}

// Builds the answer a filing question expects. The category is a name as the model would write it,
// not an id, so a test can pass one that differs in case, is missing from the ledger or belongs to
// the wrong kind.
ModelJson guess(std::string merchant, std::string category, std::string kind, std::string reason = "Because.") {
    return {{"merchant", merchant}, {"category", category}, {"kind", kind}, {"reason", reason}};
}

// Three groups of undecided spending on one card: TACO SHACK ×3, BOOK NOOK ×1, ZELLE TO PAT ×1.
Ledger reviewLedger() {
    Fixtures::LedgerBuilder b;
    b.add(Fixtures::account(id(10), "Card", AccountType::creditCard))
        .add(Fixtures::category(id(20), "Dining"))
        .add(Fixtures::category(id(21), "Books"))
        .add(Fixtures::category(id(22), "Salary", CategoryGroup::income));
    // Gives ids 100 to 102 on Jan 3, 4 and 5, at 1,200 cents ($12.00) out each. Later tests rely
    // on these ids, dates and amounts, for example when an explanation may mention $12.00 or when
    // the first sighting moves from Jan 3 to Jan 4.
    for (int i = 0; i < 3; ++i) {
        b.add(Fixtures::transaction(id(100 + i), id(10), day(2025, 1, 3 + i), -1'200, "TACO SHACK 4455"));
    }
    b.add(Fixtures::transaction(id(110), id(10), day(2025, 1, 9), -2'500, "BOOK NOOK"));
    // A payment to a person. Runs after an import leave it out, which is why they see two groups
    // here and not three.
    b.add(Fixtures::transaction(id(120), id(10), day(2025, 1, 9), -5'000, "ZELLE TO PAT SMITH"));
    return b.build();
}

using mossbridge::testing::sameRecords;

// The ledger a write is made again over in a decision: every transaction filed by hand, every merchant's name locked,
// so that the write, made again there, files, suggests and renames nothing.
Ledger decidedByHand(const Ledger& saved) {
    Ledger other = saved;
    // Ids are copied out first, so that the filing doesn't change records while they are being
    // walked. The merchants below get the same treatment, and are gathered after the filing so
    // that a merchant the filing adds is locked too.
    std::vector<UUID> all;
    for (const LedgerTransaction& t : other.transactions) all.push_back(t.id);
    other.classify(all, "By hand", TransactionKind::expense, id(20), false, "By hand", Fixtures::now());
    std::vector<UUID> merchants;
    for (const Merchant& merchant : other.merchants) merchants.push_back(merchant.id);
    for (const UUID& merchant : merchants) other.merchants.update(merchant, [](Merchant& m) { m.nameLocked = true; });
    return other;
}

// MARK: - Filing suggestions

TEST(SuggestionRun, AfterImportLeavesOutPersonToPersonPaymentsAndModelAnswers) {
    Ledger ledger = reviewLedger();
    const auto groups = IntelligenceTasks::groupsAfterImport(ledger);
    ASSERT_EQ(groups.size(), 2u);
    // The largest group comes first in these results: three tacos, then the one book. Other tests
    // depend on this order when they queue one answer for each group.
    EXPECT_EQ(groups[0].count(), 3u);
    EXPECT_EQ(groups[1].example, "BOOK NOOK");

    Suggestion fromModel{"Book Nook", id(21), TransactionKind::expense, MatchMethod::ai, "x"};
    // Once the book charge holds a suggestion whose method is ai, its group is no longer offered,
    // and only the tacos remain.
    ledger.setSuggestion(fromModel, "e", {id(110)});
    EXPECT_EQ(IntelligenceTasks::groupsAfterImport(ledger).size(), 1u);
}

TEST(SuggestionRun, PromptHoldsFactsExamplesAndTheAllowedCategories) {
    Ledger ledger = reviewLedger();
    const auto groups = ReviewQueue::groups(ledger);
    const ReviewGroup& tacos = groups[0];
    const std::string prompt = IntelligenceTasks::merchantPrompt(*ledger.transaction(tacos.transactionIDs[0]), tacos, ledger);
    // Comparing rfind from position 0 with 0 checks that the prompt starts with this text. The
    // four digits of 4455 stay readable, while the eight-digit numbers further down are replaced
    // by # signs.
    EXPECT_EQ(prompt.rfind("Identify this transaction.\nBank text: TACO SHACK 4455\n", 0), 0u);
    EXPECT_NE(prompt.find("\nTimes seen: 3\n"), std::string::npos);
    // The ledger has no suggestion for the tacos yet, so the prompt must not hold the line about
    // an own guess.
    EXPECT_EQ(prompt.find("own guess"), std::string::npos);
    EXPECT_NE(prompt.find("\nAllowed expense categories: Dining, Books\nAllowed income categories: Salary\n"
                          "For a transfer between the person's own accounts, use kind transfer and category none."),
              std::string::npos);

    ReviewGroup learned = tacos;
    // Digits are placed in both the merchant name and the reason, because both go into the guess
    // line and both must be hidden: 12345678 becomes ########. The missing category leaves only
    // the kind, shown as Spending.
    learned.suggestion = Suggestion{"Taco Shack 12345678", std::nullopt, TransactionKind::expense, MatchMethod::learned,
                                    "Learned from 12345678"};
    const std::string withGuess =
        IntelligenceTasks::merchantPrompt(*ledger.transaction(tacos.transactionIDs[0]), learned, ledger);
    EXPECT_NE(withGuess.find("\nMossbridge's own guess (may be wrong): Taco Shack ########, Spending. Learned from ########\n"),
              std::string::npos);
}

TEST(SuggestionRun, SuggestsWhenAutoFileIsOffWithOneSaveEach) {
    FakeHost host(reviewLedger());
    auto model = std::make_shared<ScriptedModel>();
    // The lower-case category must still match Dining, and the empty reason must be replaced by
    // the stock sentence checked below.
    model->enqueue(Reply::structured(guess("Taco Shack", "dining", "expense", "")));
    // The answer for the book group names no merchant and no category. As a transfer it is still
    // accepted, and the evidence then speaks of an unknown merchant.
    model->enqueue(Reply::structured(guess("none", "", "transfer")));
    IntelligenceTasks::lookAt(IntelligenceTasks::groupsAfterImport(host.current), false, host,
                              ModelGateway(model, limits()), {});
    // Suggestions are saved group by group, so two accepted answers make two saves. Filings are
    // gathered and saved together, as the later tests with autoFile on show.
    EXPECT_EQ(host.saves, 2);
    const LedgerTransaction& taco = *host.current.transaction(id(100));
    ASSERT_TRUE(taco.suggestion);
    EXPECT_EQ(taco.suggestion->reason, "On-Device AI's best match.");
    EXPECT_EQ(taco.evidence, "On-Device AI suggests Taco Shack (Dining). Check before approving.");
    EXPECT_EQ(taco.review, ReviewState::suggested);
    EXPECT_EQ(host.current.transaction(id(110))->evidence,
              "On-Device AI suggests an unknown merchant (Transfer). Check before approving.");
    EXPECT_EQ(host.status, "It suggested merchants for 2 groups; approve them in Review.");
    EXPECT_EQ(host.progressLines,
              (std::vector<std::string>{"On-Device AI is looking at 1 of 2\u2026", "On-Device AI is looking at 2 of 2\u2026"}));
    EXPECT_TRUE(host.current.changes.empty());  // suggestions are not undoable
}

TEST(SuggestionRun, FilesAsOneUndoableStepAndSuggestsForRejectedKeys) {
    Ledger start = reviewLedger();
    const auto groups = IntelligenceTasks::groupsAfterImport(start);
    // Puts a filing record on the book group's key before the run. With it there, the book answer
    // becomes a suggestion although filing is switched on, while the tacos are filed as usual.
    start.aiFilings.put(Fixtures::aiFiling(groups[1].key, TransactionKind::expense, id(21), true));
    FakeHost host(start);
    auto model = std::make_shared<ScriptedModel>();
    model->enqueue(Reply::structured(guess("Taco Shack", "Dining", "expense")));
    model->enqueue(Reply::structured(guess("Book Nook", "Books", "expense")));
    IntelligenceTasks::lookAt(groups, true, host, ModelGateway(model, limits()), {});
    EXPECT_EQ(host.status,
              "On-Device AI filed 3 transactions. They're marked so you can check them in Review, and Undo reverses "
              "the whole run. It suggested merchants for 1 group; approve them in Review.");
    EXPECT_EQ(host.current.aiFiledUnchecked().size(), 3u);
    // The suggestion is written in the same run but adds no step, so the log holds the filing
    // alone and one undo takes back all three rows.
    ASSERT_EQ(host.current.changes.size(), 1u);
    EXPECT_TRUE(host.current.transaction(id(110))->suggestion);
    Ledger undone = host.current;
    ASSERT_TRUE(undone.undoLastChange());
    EXPECT_TRUE(undone.aiFiledUnchecked().empty());
}

// A run's writes refused, then the run asked again later that stores the same answers for the same rows, make the
// very records the refused writes would have made: the same merchants, the same filing times. Answers of its own
// make records of their own.
TEST(SuggestionRun, ARunAskedAgainAfterARefusalMakesWhatTheRefusedWriteWouldHave) {
    // Builds a new model with the same script for each call, so two runs with equal arguments get
    // equal answers. The groups are worked out from current again, which a refused run has left
    // unchanged.
    const auto run = [](FakeHost& host, bool autoFile, const std::string& tacos) {
        auto model = std::make_shared<ScriptedModel>();
        model->enqueue(Reply::structured(guess(tacos, "Dining", "expense")));
        model->enqueue(Reply::structured(guess("Book Nook", "Books", "expense")));
        IntelligenceTasks::lookAt(IntelligenceTasks::groupsAfterImport(host.current), autoFile, host,
                                  ModelGateway(model, limits()), {});
    };
    for (const bool autoFile : {true, false}) {
        SCOPED_TRACE(autoFile ? "filings" : "suggestions");
        FakeHost host(reviewLedger());
        host.failSaves = true;
        run(host, autoFile, "Taco Shack");
        ASSERT_TRUE(host.refusedLedger);
        const Ledger refused = *host.refusedLedger;
        host.failSaves = false;
        // The retry happens 90 seconds later. If it took its times from the clock, the
        // transactions and filings would differ from the refused ones, and the comparisons below
        // would fail.
        host.clock = host.clock.addingSeconds(90);
        run(host, autoFile, "Taco Shack");
        EXPECT_TRUE(sameRecords(host.current.merchants, refused.merchants));
        EXPECT_TRUE(sameRecords(host.current.transactions, refused.transactions));
        EXPECT_TRUE(sameRecords(host.current.aiFilings, refused.aiFilings));
    }
    FakeHost other(reviewLedger());
    other.failSaves = true;
    run(other, true, "Taco Shack");
    const Ledger refused = *other.refusedLedger;
    other.failSaves = false;
    // Only the taco answer changes, but both groups are filed in one write, so the changed answer
    // gives the whole write another name and script. Book Nook, whose answer is the same, must
    // therefore get a new id as well.
    run(other, true, "Taco Shack Grill");
    const auto bookNook = [](const Ledger& ledger) {
        const Merchant* merchant = ledger.merchantNamed("Book Nook");
        return merchant ? std::optional<UUID>(merchant->id) : std::nullopt;
    };
    // Both ids must exist before they are compared: an absent id and a present one would also
    // count as different, and the check below would pass without proving anything.
    ASSERT_TRUE(bookNook(other.current) && bookNook(refused));
    EXPECT_NE(bookNook(other.current), bookNook(refused));
}

// Made again over another ledger after it ran (where it would file, suggest or rename nothing), a write leaves what
// its first run told the run.
TEST(SuggestionRun, AWriteMadeAgainLeavesWhatItsFirstRunCounted) {
    for (const bool autoFile : {true, false}) {
        SCOPED_TRACE(autoFile ? "filings" : "suggestions");
        FakeHost host(reviewLedger());
        // The second pass finds each row decided and each name locked, so a count kept by
        // overwriting would fall to zero. The status must still say 4 transactions (three tacos
        // and one book) or 2 groups.
        host.madeAgainOver = decidedByHand;
        auto model = std::make_shared<ScriptedModel>();
        model->enqueue(Reply::structured(guess("Taco Shack", "Dining", "expense")));
        model->enqueue(Reply::structured(guess("Book Nook", "Books", "expense")));
        IntelligenceTasks::lookAt(IntelligenceTasks::groupsAfterImport(host.current), autoFile, host,
                                  ModelGateway(model, limits()), {});
        EXPECT_EQ(host.status, autoFile ? "On-Device AI filed 4 transactions. They're marked so you can check them in "
                                          "Review, and Undo reverses the whole run."
                                        : "It suggested merchants for 2 groups; approve them in Review.");
    }
}

// A failed exchange gets its group nothing, and the run's error text says how many groups failed, in the words of
// the last failure (the server's answer), after how many were refused; what was filed or suggested is the status
// text, apart from the failures.
TEST(SuggestionRun, FailedExchangesAreCountedWithTheServersAnswer) {
    const std::string kServer = "the model server at http://127.0.0.1:8080 answered with status ";
    const Reply kNoModel = Reply::failure(kServer + "500: no model loaded");
    const std::string kFiled =
        "On-Device AI filed 1 transaction. They're marked so you can check them in Review, and Undo reverses the "
        "whole run.";
    const std::optional<std::string> kNone;
    // The columns count different things. When the tacos succeed and the book fails, suggested is
    // 3, since three rows get the suggestion, while the status speaks of 1 group. In the case with
    // one refusal and one failure, Salary is an income category, so it can't go with the kind
    // expense; that refusal is told first and the server's failure second.
    const struct {
        const char* name;
        bool autoFile;
        std::vector<Reply> replies;  // TACO SHACK ×3, then BOOK NOOK
        int saves;
        std::size_t filed;      // transactions filed by the model
        std::size_t suggested;  // transactions that got a suggestion
        std::optional<std::string> status;
        std::string error;
    } kCases[] = {
        {"every exchange fails, filing", true, {kNoModel, kNoModel}, 0, 0, 0, kNone,
         "On-Device AI couldn't file 2 groups (" + kServer + "500: no model loaded)."},
        {"every exchange fails, suggesting", false, {kNoModel, kNoModel}, 0, 0, 0, kNone,
         "On-Device AI couldn't suggest merchants for 2 groups (" + kServer + "500: no model loaded)."},
        {"the first fails, filing", true, {kNoModel, Reply::structured(guess("Book Nook", "Books", "expense"))}, 1, 1,
         0, kFiled, "On-Device AI couldn't file 1 group (" + kServer + "500: no model loaded)."},
        {"the second fails, suggesting", false, {Reply::structured(guess("Taco Shack", "Dining", "expense")), kNoModel},
         1, 0, 3, "It suggested merchants for 1 group; approve them in Review.",
         "On-Device AI couldn't suggest merchants for 1 group (" + kServer + "500: no model loaded)."},
        {"one refused, one failed", true, {Reply::structured(guess("Taco", "Salary", "expense")), kNoModel}, 0, 0, 0,
         kNone,
         "On-Device AI couldn't file 1 group (its answer didn't pass Mossbridge's checks). On-Device AI couldn't file "
         "1 group (" + kServer + "500: no model loaded)."},
        {"the last failure is told", false, {Reply::failure(kServer + "503: busy"), kNoModel}, 0, 0, 0, kNone,
         "On-Device AI couldn't suggest merchants for 2 groups (" + kServer + "500: no model loaded)."},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        FakeHost host(reviewLedger());
        auto model = std::make_shared<ScriptedModel>();
        for (const Reply& reply : c.replies) model->enqueue(reply);
        IntelligenceTasks::lookAt(IntelligenceTasks::groupsAfterImport(host.current), c.autoFile, host,
                                  ModelGateway(model, limits()), {});
        // Two requests in each case: a failure doesn't end the run early, and a failed group isn't
        // asked about again.
        EXPECT_EQ(model->requests().size(), 2u);
        EXPECT_EQ(host.saves, c.saves);
        EXPECT_EQ(host.current.aiFiledUnchecked().size(), c.filed);
        std::size_t suggested = 0;
        for (const LedgerTransaction& transaction : host.current.transactions) {
            if (transaction.suggestion) ++suggested;
        }
        EXPECT_EQ(suggested, c.suggested);
        EXPECT_EQ(host.status, c.status);
        EXPECT_EQ(host.error, c.error);
    }
}

// A time-out leaves no trace, and neither does the exchange a stop cut off.
TEST(SuggestionRun, TimeOutsAndStopsAreNoFailures) {
    // Both exchanges run into the 100 ms limit. Nothing was gathered, so there is no save, and
    // neither text is set: a time-out is not counted among the failures.
    FakeHost timedOut(reviewLedger());
    auto slow = std::make_shared<ScriptedModel>();
    slow->enqueue(Reply::hang());
    slow->enqueue(Reply::hang());
    IntelligenceTasks::lookAt(IntelligenceTasks::groupsAfterImport(timedOut.current), true, timedOut,
                              ModelGateway(slow, limits(100ms)), {});
    EXPECT_EQ(timedOut.saves, 0);
    EXPECT_FALSE(timedOut.status);
    EXPECT_FALSE(timedOut.error);

    // The stop reaches an exchange that would fail once it ends, whether or not it heeds the stop.
    for (const bool heeds : {true, false}) {
        SCOPED_TRACE(heeds ? "heeds the stop" : "ignores the stop");
        FakeHost stopped(reviewLedger());
        auto model = std::make_shared<ScriptedModel>();
        Reply failing = Reply::failure("the model server at http://127.0.0.1:8080 answered with status 500");
        // The delay keeps the exchange open long enough for the stop to arrive in the middle of
        // it. It is also longer than the 100 ms stopGrace, so a reply that ignores the stop
        // outlasts the time the gateway is given to wait.
        failing.delay = 300ms;
        failing.heedsCancellation = heeds;
        model->enqueue(failing);
        const CancellationToken stop;
        // The thread holds its own copy of the token, and cancelling that copy stops the run,
        // since copies share one state. It waits for the first request, so the stop can't come
        // before the exchange has begun.
        std::thread stopper([stop, model] {
            while (model->requests().empty()) std::this_thread::sleep_for(5ms);
            stop.cancel();
        });
        IntelligenceTasks::lookAt(IntelligenceTasks::groupsAfterImport(stopped.current), true, stopped,
                                  ModelGateway(model, limits(30'000ms)), stop);
        // Joined before the checks, because destroying a std::thread that is still joinable ends
        // the program.
        stopper.join();
        // One request means the stop also ended the loop: the book group was never asked about.
        EXPECT_EQ(model->requests().size(), 1u);
        EXPECT_FALSE(stopped.status);
        EXPECT_FALSE(stopped.error);
    }
}

// Answers the check turns down are neither filed nor suggested (no save), and the error text says how many groups
// got nothing, as a failure is said; what was filed or suggested stays the status text.
TEST(SuggestionRun, AnswersTheCheckRefusesAreCounted) {
    // The refused answers cover three faults: an income category with the kind expense (Salary), a
    // category the ledger doesn't have (Groceries), and an expense category with the kind income
    // (Dining). The sentences also change with the count, from "its answer" for one group to "its
    // answers" for two.
    const struct {
        const char* name;
        bool autoFile;
        std::vector<ModelJson> answers;  // TACO SHACK ×3, then BOOK NOOK
        int saves;
        std::optional<std::string> status;
        std::string error;
    } kCases[] = {
        {"every answer refused, filing", true,
         {guess("Taco", "Salary", "expense"), guess("Nook", "Groceries", "expense")}, 0, std::nullopt,
         "On-Device AI couldn't file 2 groups (its answers didn't pass Mossbridge's checks)."},
        {"every answer refused, suggesting", false,
         {guess("Taco", "Salary", "expense"), guess("Nook", "Dining", "income")}, 0, std::nullopt,
         "On-Device AI couldn't suggest merchants for 2 groups (its answers didn't pass Mossbridge's checks)."},
        {"one of two refused, filing", true,
         {guess("Taco Shack", "Dining", "expense"), guess("Nook", "Groceries", "expense")}, 1,
         "On-Device AI filed 3 transactions. They're marked so you can check them in Review, and Undo reverses the "
         "whole run.",
         "On-Device AI couldn't file 1 group (its answer didn't pass Mossbridge's checks)."},
        {"one of two refused, suggesting", false,
         {guess("Taco", "Salary", "expense"), guess("Book Nook", "Books", "expense")}, 1,
         "It suggested merchants for 1 group; approve them in Review.",
         "On-Device AI couldn't suggest merchants for 1 group (its answer didn't pass Mossbridge's checks)."},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        FakeHost host(reviewLedger());
        auto model = std::make_shared<ScriptedModel>();
        for (const ModelJson& answer : c.answers) model->enqueue(Reply::structured(answer));
        IntelligenceTasks::lookAt(IntelligenceTasks::groupsAfterImport(host.current), c.autoFile, host,
                                  ModelGateway(model, limits()), {});
        EXPECT_EQ(host.saves, c.saves);
        EXPECT_EQ(host.status, c.status);
        EXPECT_EQ(host.error, c.error);
    }
}

TEST(SuggestionRun, LooksAtNoMoreThanAHundredGroups) {
    // Groups with nothing but an id are enough here, as the test reads only the progress lines.
    // The limit is applied before the total is worked out, so the last line says 100 of 100 and
    // not 100 of 150.
    std::vector<ReviewGroup> groups(150);
    for (std::size_t i = 0; i < groups.size(); ++i) groups[i].id = "g" + std::to_string(i);
    FakeHost host(reviewLedger());
    IntelligenceTasks::lookAt(groups, false, host, ModelGateway(std::make_shared<ScriptedModel>(), limits()), {});
    ASSERT_EQ(host.progressLines.size(), 100u);
    EXPECT_EQ(host.progressLines.back(), "On-Device AI is looking at 100 of 100\u2026");
}

TEST(SuggestionRun, AStopEndsTheLoopButSavesWhatWasGathered) {
    FakeHost host(reviewLedger());
    auto model = std::make_shared<ScriptedModel>();
    model->enqueue(Reply::structured(guess("Taco Shack", "Dining", "expense")));
    // The second exchange never answers by itself, so the run is sure to be inside it when the
    // stop comes.
    model->enqueue(Reply::hang());
    const CancellationToken stop;
    std::thread stopper([stop, model] {
        while (model->requests().size() < 2) std::this_thread::sleep_for(5ms);
        stop.cancel();
    });
    IntelligenceTasks::lookAt(IntelligenceTasks::groupsAfterImport(host.current), true, host,
                              ModelGateway(model, limits(30'000ms)), stop);
    stopper.join();
    // The save comes after the loop and is made in spite of the stop, so an answer already
    // received isn't lost.
    EXPECT_EQ(host.current.aiFiledUnchecked().size(), 3u);
    EXPECT_EQ(host.status, "On-Device AI filed 3 transactions. They're marked so you can check them in Review, and "
                           "Undo reverses the whole run.");
}

TEST(SuggestionRun, ChangesAreMadeOnTheLedgerAsItIsAfterTheExchange) {
    FakeHost host(reviewLedger());
    // An edit saved while the model works: a new category appears after the run read the ledger first.
    host.onRead = [](Ledger& ledger, int reads) {
        // The third read counts from the start of the run, since the groups below are taken from
        // current directly and not through ledger(). If the number of reads a run makes before it
        // checks an answer changes, this number has to follow.
        if (reads == 3) ledger.categories.push_back(Fixtures::category(id(23), "Street Food"));
    };
    auto model = std::make_shared<ScriptedModel>();
    model->enqueue(Reply::structured(guess("Taco Shack", "Street Food", "expense")));
    IntelligenceTasks::lookAt({IntelligenceTasks::groupsAfterImport(host.current)[0]}, false, host,
                              ModelGateway(model, limits()), {});
    // Four categories, the three from the fixture and the new one, show that the hook did fire.
    // The suggestion can only name Street Food if the answer was checked against a ledger read
    // after that.
    EXPECT_EQ(host.current.categories.size(), 4u);
    EXPECT_EQ(host.current.transaction(id(100))->suggestion->categoryID, id(23));
}

// What a run says it filed or suggested is what its own write did, whatever another write that landed just before
// it changed: earlier model filings checked meanwhile, or a group filed by hand, which leaves nothing to suggest.
TEST(SuggestionRun, CountsWhatItsOwnWriteDid) {
    // The ids are captured by value because the returned function runs later, inside the host's
    // edit, when this call's argument is gone.
    const auto fileByHand = [](std::vector<UUID> ids) {
        return [ids](Ledger& ledger) {
            ledger.classify(ids, "By hand", TransactionKind::expense, id(20), false, "By hand", Fixtures::now());
        };
    };
    const auto filed = [](std::size_t count) {
        return "On-Device AI filed " + std::to_string(count) + (count == 1 ? " transaction" : " transactions") +
               ". They're marked so you can check them in Review, and Undo reverses the whole run.";
    };
    // The first case tells a true count from a difference. Two older filings are unchecked at the
    // start and get confirmed just before the write, which files four. Comparing unchecked filings
    // before and after would give 4 - 2 = 2, but the run must say 4.
    const struct {
        const char* name;
        bool autoFile;
        std::function<void(Ledger&)> landsFirst;
        std::optional<std::string> status;
    } kCases[] = {
        {"earlier model filings checked meanwhile", true,
         [](Ledger& ledger) {
             for (const UUID& earlier : {id(130), id(131)}) {
                 ledger.transactions.update(earlier, [](LedgerTransaction& t) { t.review = ReviewState::confirmed; });
             }
         },
         filed(4)},
        {"a group filed by hand meanwhile", true, fileByHand({id(100), id(101), id(102)}), filed(1)},
        {"a group filed by hand meanwhile, suggesting", false, fileByHand({id(100), id(101), id(102)}),
         "It suggested merchants for 1 group; approve them in Review."},
        {"both groups filed by hand meanwhile, suggesting", false,
         fileByHand({id(100), id(101), id(102), id(110)}), std::nullopt},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // Two charges the model filed in an earlier run, not checked yet.
        Ledger start = reviewLedger();
        // Together, the ai method and the automatic review state make these two count as filed by
        // the model and not yet checked. The first case moves them to confirmed, which takes them
        // out of that count.
        for (const UUID& earlier : {id(130), id(131)}) {
            LedgerTransaction t = Fixtures::transaction(earlier, id(10), day(2025, 1, 2), -900, "CORNER CAFE");
            t.kind = TransactionKind::expense;
            t.categoryID = id(20);
            t.method = MatchMethod::ai;
            t.review = ReviewState::automatic;
            start.transactions.put(t);
        }
        ASSERT_EQ(start.aiFiledUnchecked().size(), 2u);
        FakeHost host(start);
        host.landsFirst = c.landsFirst;
        auto model = std::make_shared<ScriptedModel>();
        model->enqueue(Reply::structured(guess("Taco Shack", "Dining", "expense")));
        model->enqueue(Reply::structured(guess("Book Nook", "Books", "expense")));
        IntelligenceTasks::lookAt(IntelligenceTasks::groupsAfterImport(host.current), c.autoFile, host,
                                  ModelGateway(model, limits()), {});
        EXPECT_EQ(host.status, c.status);
        EXPECT_FALSE(host.error);
    }
}

// Groups gathered over the ledger an import left are looked at again over the ledger as it is when their run
// begins: what the model answered since, or the user decided, is not asked again.
TEST(SuggestionRun, GatheredGroupsAreLookedAtAgainOverTheLedgerAsItIsNow) {
    // A group is dropped once none of its rows still waits: each has a model suggestion, is filed,
    // or is voided. One open row keeps the whole group, so a suggestion or a filing by hand on a
    // single taco changes nothing. A learned suggestion is not an answer from the model, so the
    // book stays.
    const Ledger start = reviewLedger();
    const std::vector<ReviewGroup> gathered = IntelligenceTasks::groupsAfterImport(start);  // TACO SHACK, BOOK NOOK
    ASSERT_EQ(gathered.size(), 2u);
    const std::vector<UUID> tacos{id(100), id(101), id(102)};
    const auto suggest = [](std::vector<UUID> ids, MatchMethod source) {
        return [ids, source](Ledger& ledger) {
            ledger.setSuggestion(Suggestion{"Shop", id(20), TransactionKind::expense, source, "x"}, "e", ids);
        };
    };
    const auto byHand = [](std::vector<UUID> ids) {
        return [ids](Ledger& ledger) {
            ledger.classify(ids, "By hand", TransactionKind::expense, id(20), false, "By hand", Fixtures::now());
        };
    };
    const struct {
        const char* name;
        std::function<void(Ledger&)> meanwhile;
        std::size_t limit;
        std::vector<std::string> kept;  // the groups' examples
    } kCases[] = {
        {"nothing changed", [](Ledger&) {}, 100, {"TACO SHACK 4455", "BOOK NOOK"}},
        {"the model suggested for the tacos", suggest(tacos, MatchMethod::ai), 100, {"BOOK NOOK"}},
        {"the model suggested for one taco", suggest({id(101)}, MatchMethod::ai), 100,
         {"TACO SHACK 4455", "BOOK NOOK"}},
        {"a learned suggestion on the book", suggest({id(110)}, MatchMethod::learned), 100,
         {"TACO SHACK 4455", "BOOK NOOK"}},
        {"the model filed the tacos",
         [&](Ledger& ledger) {
             ledger.fileByAI({{tacos, gathered[0].key, "Taco Shack", TransactionKind::expense, id(20), "x"}},
                             Fixtures::now());
         },
         100, {"BOOK NOOK"}},
        {"one taco filed by hand, two still wait", byHand({id(100)}), 100, {"TACO SHACK 4455", "BOOK NOOK"}},
        {"every taco and the book filed by hand", byHand({id(100), id(101), id(102), id(110)}), 100, {}},
        {"the tacos gone from the ledger",
         [&](Ledger& ledger) {
             for (const UUID& taco : tacos) {
                 ledger.transactions.update(taco, [](LedgerTransaction& t) { t.voided = true; });
             }
         },
         100, {"BOOK NOOK"}},
        {"no more than the limit", [](Ledger&) {}, 1, {"TACO SHACK 4455"}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // Each case starts from its own copy, so changes made in one don't reach the next. The
        // gathered groups stay the same throughout, as they would for a run that waited in a
        // queue.
        Ledger now = start;
        c.meanwhile(now);
        std::vector<std::string> kept;
        for (const ReviewGroup& group : IntelligenceTasks::stillUnanswered(gathered, now, c.limit)) {
            kept.push_back(group.example);
        }
        EXPECT_EQ(kept, c.kept);
    }
}

// Filings whose groups were all filed or decided meanwhile file nothing: the run writes nothing, so no undo step
// sits on the log that takes back nothing, and no sentence says it filed.
TEST(SuggestionRun, FilingsThatWouldFileNothingLeaveNoStep) {
    FakeHost host(reviewLedger());
    // The edit lands after both answers have been gathered, as the host runs it inside the one
    // save. Only the write's own look at the ledger can find out that nothing is left to file.
    host.landsFirst = [](Ledger& ledger) {
        ledger.classify({id(100), id(101), id(102), id(110)}, "By hand", TransactionKind::expense, id(20), false,
                        "By hand", Fixtures::now());
    };
    auto model = std::make_shared<ScriptedModel>();
    model->enqueue(Reply::structured(guess("Taco Shack", "Dining", "expense")));
    model->enqueue(Reply::structured(guess("Book Nook", "Books", "expense")));
    IntelligenceTasks::lookAt(IntelligenceTasks::groupsAfterImport(host.current), true, host,
                              ModelGateway(model, limits()), {});
    // The attempt itself is counted; what must be missing is its effect on the ledger.
    EXPECT_EQ(host.saves, 1);
    EXPECT_FALSE(host.status);
    EXPECT_FALSE(host.error);
    // Labels are searched, and the log is not expected to be empty, because the filing by hand
    // went into this same ledger and may have a step of its own.
    for (const ChangeSet& step : host.current.changes) EXPECT_EQ(step.label.find("Filed by"), std::string::npos);
    EXPECT_EQ(host.current.aiFilings.size(), 0u);
}

// MARK: - Merchant names

Ledger merchantLedger(int count) {
    // Ids run from 500 up and the two special merchants sit at 600 and 601, so count must not go
    // above 100 or ids would clash. Two-digit numbers make the names sort as text in number order,
    // which the checks on the first and last candidate need.
    Fixtures::LedgerBuilder b;
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "SHOP %02d MARKET", i);
        b.add(Fixtures::merchant(id(500 + i), name, {std::string("SHOP 1234567 MARKET")}));
    }
    Merchant locked = Fixtures::merchant(id(600), "LOCKED NAME");
    // Neither this merchant nor the already tidy one may be offered. With a count of 0 they are
    // the only merchants, and the run must then find nothing to do.
    locked.nameLocked = true;
    b.add(locked);
    b.add(Fixtures::merchant(id(601), "Tidy Already"));
    return b.build();
}

TEST(TidyRun, OffersAtMostFortySortedCandidatesWithDigitsHidden) {
    const auto candidates = IntelligenceTasks::tidyCandidates(merchantLedger(41));
    // Of 41 untidy names the limit keeps 00 to 39 and drops 40. LOCKED NAME would sort ahead of
    // SHOP, so finding SHOP 00 at the front also shows that the locked one was left out.
    ASSERT_EQ(candidates.size(), 40u);
    EXPECT_EQ(candidates.front().name, "SHOP 00 MARKET");
    EXPECT_EQ(candidates.back().name, "SHOP 39 MARKET");
    EXPECT_EQ(IntelligenceTasks::tidyPrompt(candidates.front()),
              "Current name: SHOP 00 MARKET\nBank text: SHOP ####### MARKET\nGive the merchant's tidy name.");
    // Without any bank text of its own, a merchant's name stands in for it. Both lines hide the
    // six digits, while the two-digit 00 above stays readable: short numbers are kept and long
    // ones masked.
    const Merchant bare = Fixtures::merchant(id(1), "ACME 123456");
    EXPECT_EQ(IntelligenceTasks::tidyPrompt(bare),
              "Current name: ACME ######\nBank text: ACME ######\nGive the merchant's tidy name.");
}

TEST(TidyRun, AppliesAcceptedRenamesAsOneUndoableChange) {
    FakeHost host(merchantLedger(3));
    auto model = std::make_shared<ScriptedModel>();
    // Replies are matched to candidates in name order, so this one is for id 500, the next for 501
    // and the last for 502.
    model->enqueue(Reply::structured({{"name", "Shop Market"}}));
    model->enqueue(Reply::structured({{"name", "Walmart"}}));          // a different business: refused
    model->enqueue(Reply::structured({{"name", "Shop ####### Market"}}));  // copies the hidden digits: refused
    bool started = false;
    EXPECT_TRUE(IntelligenceTasks::tidyMerchantNames(host, ModelGateway(model, limits()), {}, [&] { started = true; }));
    EXPECT_TRUE(started);
    EXPECT_EQ(host.current.merchant(id(500))->name, "Shop Market");
    EXPECT_EQ(host.current.merchant(id(501))->name, "SHOP 01 MARKET");
    ASSERT_EQ(host.current.changes.size(), 1u);
    // The number in the label counts the renames that were made, not the three names that were
    // offered.
    EXPECT_EQ(host.current.changes.back().label, "Tidy merchant names (1)");
    EXPECT_EQ(host.status, "On-Device AI tidied merchant names. Undo puts them back.");
}

TEST(TidyRun, ARenameMadeAgainLeavesWhatItsFirstRunCounted) {
    FakeHost host(merchantLedger(3));
    // The second pass finds all names locked and can rename nothing. The status must still report
    // the rename that the first pass made and saved.
    host.madeAgainOver = decidedByHand;
    auto model = std::make_shared<ScriptedModel>();
    model->enqueue(Reply::structured({{"name", "Shop Market"}}));
    EXPECT_TRUE(IntelligenceTasks::tidyMerchantNames(host, ModelGateway(model, limits()), {}, {}));
    EXPECT_EQ(host.current.merchant(id(500))->name, "Shop Market");
    EXPECT_EQ(host.status, "On-Device AI tidied merchant names. Undo puts them back.");
}

TEST(TidyRun, NothingToOfferOrNothingAcceptedChangesNothing) {
    FakeHost empty(merchantLedger(0));
    bool started = false;
    // The result says whether there was anything to offer, not whether a name changed: it is false
    // here and the start callback stays silent, but true below, where both exchanges come to
    // nothing.
    EXPECT_FALSE(IntelligenceTasks::tidyMerchantNames(empty, ModelGateway(std::make_shared<ScriptedModel>(), limits()),
                                                      {}, [&] { started = true; }));
    EXPECT_FALSE(started);

    FakeHost host(merchantLedger(2));
    auto model = std::make_shared<ScriptedModel>();
    model->enqueue(Reply::hang());
    model->enqueue(Reply::failure("offline"));
    // The last argument is an empty callback, so the task has to check it before calling. One
    // time-out and one failure leave no accepted name, and no save is tried.
    EXPECT_TRUE(IntelligenceTasks::tidyMerchantNames(host, ModelGateway(model, limits(100ms)), {}, {}));
    EXPECT_EQ(host.saves, 0);
    EXPECT_FALSE(host.status);

    FakeHost failing(merchantLedger(1));
    failing.failSaves = true;
    model->enqueue(Reply::structured({{"name", "Shop Market"}}));
    IntelligenceTasks::tidyMerchantNames(failing, ModelGateway(model, limits()), {}, {});
    // Here a rename was accepted and the save was tried once, but refused. The sentence about
    // tidied names must not appear, since nothing was stored.
    EXPECT_EQ(failing.saves, 1);
    EXPECT_FALSE(failing.status);
}

// MARK: - Layouts

ModelJson layoutAnswer(int header, int date, int description, int amount) {
    // Rows and columns count from 1, as the prompt numbers them, and 0 means the file has no such
    // column. This file has one signed amount column, so the separate columns for money out and in
    // stay 0.
    return {{"headerRow", header},   {"dateColumn", date},   {"descriptionColumn", description},
            {"amountColumn", amount}, {"moneyOutColumn", 0}, {"moneyInColumn", 0},
            {"postedDateColumn", 0}, {"statusColumn", 0},    {"purchasesArePositive", false},
            {"bankName", "Harbor Bank"}, {"accountType", "checking"}};
}

TEST(LayoutRequest, EveryOutcomeHasItsSentence) {
    std::string data = "Posted On,Details,Value\n";
    // Days run from 10 to 18, so they always have two digits and make real dates. The nine-digit
    // number is there to be hidden in the prompt, and 20 rows are more than the prompt shows.
    for (int i = 0; i < 20; ++i) data += "03/" + std::to_string(10 + i % 9) + "/2026,SHOP 123456789,-4.50\n";
    auto model = std::make_shared<ScriptedModel>();
    const ModelGateway gateway(model, limits(100ms));

    EXPECT_EQ(IntelligenceTasks::proposeLayout("a.csv", "Posted On,Details,Value\n", gateway, {}, "custom-1").message,
              "The file is too short for On-Device AI to work out its columns.");
    // A file with a header and no rows is turned down before the model is asked.
    EXPECT_TRUE(model->requests().empty());

    model->enqueue(Reply::structured(layoutAnswer(1, 1, 2, 3)));
    const LayoutOutcome accepted = IntelligenceTasks::proposeLayout("a.csv", data, gateway, {}, "custom-1");
    ASSERT_TRUE(accepted.check);
    EXPECT_TRUE(accepted.check->accepted);
    EXPECT_EQ(accepted.check->profile.name, "Harbor Bank");
    // All 20 data rows are read with the proposed layout and the header is not counted, although
    // the model itself was shown only rows 1 to 8.
    EXPECT_EQ(accepted.check->analysis.rows.size(), 20u);
    EXPECT_EQ(accepted.message, accepted.check->note);
    const std::string prompt = model->requests().back().prompt;
    EXPECT_EQ(prompt.rfind("First rows of the file:\nRow 1: [1] Posted On | [2] Details | [3] Value\nRow 2: ", 0), 0u);
    EXPECT_NE(prompt.find("Row 8: "), std::string::npos);
    EXPECT_EQ(prompt.find("Row 9: "), std::string::npos);
    EXPECT_EQ(prompt.find("123456789"), std::string::npos);
    // The closing text is 26 characters long: two line breaks and the 24 characters of the
    // question.
    EXPECT_EQ(prompt.substr(prompt.size() - 26), "\n\nWhich column holds what?");

    // Names column 1 as both date and description. The answer has the right form but doesn't fit
    // the file, so its sentence differs from those for a time-out and a failure.
    model->enqueue(Reply::structured(layoutAnswer(1, 1, 1, 3)));
    EXPECT_EQ(IntelligenceTasks::proposeLayout("a.csv", data, gateway, {}, "x").message,
              "On-Device AI's reading of the columns didn't fit this file.");
    model->enqueue(Reply::hang());
    EXPECT_EQ(IntelligenceTasks::proposeLayout("a.csv", data, gateway, {}, "x").message,
              "On-Device AI took too long to read this file.");
    model->enqueue(Reply::failure("the server is down"));
    EXPECT_EQ(IntelligenceTasks::proposeLayout("a.csv", data, gateway, {}, "x").message,
              "On-Device AI couldn't read this file (the server is down).");
}

TEST(LayoutRequest, EachProposalDrawsANewID) {
    const std::string first = IntelligenceTasks::newLayoutID();
    const std::string second = IntelligenceTasks::newLayoutID();
    EXPECT_NE(first, second);
    // The prefix "custom-" takes 7 characters and 8 hexadecimal digits follow, which makes 15. The
    // search below starts at position 7 to look at the digits alone.
    ASSERT_EQ(first.size(), 15u);
    EXPECT_EQ(first.rfind("custom-", 0), 0u);
    EXPECT_EQ(first.find_first_not_of("0123456789abcdef", 7), std::string::npos);
}

// MARK: - Charge explanations

TEST(ChargeExplanationTask, FactsCountActiveTwinsAndNameTheFiling) {
    Ledger ledger = reviewLedger();
    // A copy, not a reference, so that it keeps its values when the ledger is changed below.
    const LedgerTransaction taco = *ledger.transaction(id(101));
    std::string facts = IntelligenceTasks::explanationFacts(taco, ledger);
    EXPECT_NE(facts.find("\nDate: Jan 4, 2025\nThe same bank text appears 3 times, first on Jan 3, 2025."),
              std::string::npos);
    EXPECT_EQ(facts.find("Filed under"), std::string::npos);

    // Voiding the Jan 3 charge takes it out of the count and of the first date: 3 times since Jan
    // 3 becomes 2 times since Jan 4. A bank text that occurs once, like the book's, gets no such
    // sentence.
    ledger.setVoided(true, {id(100)}, "Remove", Fixtures::now());
    facts = IntelligenceTasks::explanationFacts(taco, ledger);
    EXPECT_NE(facts.find("appears 2 times, first on Jan 4, 2025."), std::string::npos);
    EXPECT_EQ(IntelligenceTasks::explanationFacts(*ledger.transaction(id(110)), ledger).find("appears"),
              std::string::npos);
}

TEST(ChargeExplanationTask, UngroundedAmountsLoseConfidenceAndFailuresAreSentences) {
    const Ledger ledger = reviewLedger();
    const LedgerTransaction taco = *ledger.transaction(id(100));
    auto model = std::make_shared<ScriptedModel>();
    const ModelGateway gateway(model, limits(100ms));
    // $12.00 agrees with the charge, stored as -1,200 cents, so the answer keeps its high
    // confidence. The $15.00 in the next reply is in none of the facts, which turns off the first
    // two flags although the model again claims to be sure.
    model->enqueue(Reply::structured({{"explanation", "A taco stand; you paid $12.00."}, {"confidence", "high"}}));
    EXPECT_EQ(IntelligenceTasks::explain(taco, ledger, gateway, {}),
              (ChargeExplanation{"A taco stand; you paid $12.00.", true, true, false}));
    EXPECT_EQ(model->requests()[0].prompt.rfind("Explain this charge.\nBank text: ", 0), 0u);
    model->enqueue(Reply::structured({{"explanation", "A taco stand; usually $15.00."}, {"confidence", "high"}}));
    EXPECT_EQ(IntelligenceTasks::explain(taco, ledger, gateway, {}),
              (ChargeExplanation{"A taco stand; usually $15.00.", false, false, false}));
    // A time-out comes back as an ordinary explanation whose text is the sentence to show. Its
    // last flag is on, which sets it apart from an answer the model gave.
    model->enqueue(Reply::hang());
    EXPECT_EQ(IntelligenceTasks::explain(taco, ledger, gateway, {}),
              (ChargeExplanation{"On-Device AI took too long. Try again.", false, true, true}));
    model->enqueue(Reply::failure("no model"));
    EXPECT_EQ(IntelligenceTasks::explain(taco, ledger, gateway, {}).text,
              "On-Device AI couldn't explain this charge (no model).");
}

// MARK: - Report summaries

TEST(NarrativeTask, KeysAreStableAndNameEveryField) {
    ReportFilter filter;
    filter.span = DateSpan(day(2025, 3, 1), day(2025, 3, 31));
    filter.includeShared = filter.includeUnassigned = true;
    // The number passed in sits between the currency and the dates, so the same filter with 13 in
    // place of 12 gives another key. The people come near the end and are empty while none is
    // chosen.
    EXPECT_EQ(IntelligenceTasks::narrativeKey(filter, 12), "true|assigned|true|true|USD|12|2025-03-01|2025-03-31||");
    EXPECT_NE(IntelligenceTasks::narrativeKey(filter, 12), IntelligenceTasks::narrativeKey(filter, 13));
    filter.wholeHousehold = false;
    filter.peopleMode = PeopleMode::cards;
    // Given as 2 then 1, but the key lists 1 then 2. The order in which people were picked must
    // not lead to different keys for the same report.
    filter.personIDs = {id(2), id(1)};
    EXPECT_EQ(IntelligenceTasks::narrativeKey(filter, 1),
              "false|cards|true|true|USD|1|2025-03-01|2025-03-31|" + id(1).text() + "," + id(2).text() + "|");
}

TEST(NarrativeTask, KeepsGroundedBulletsOrSaysWhy) {
    const std::vector<ReportFact> facts = {{"F1", "Spending in March 2025 was $100.00.", {}}};
    EXPECT_EQ(IntelligenceTasks::narrativePrompt({}),
              "Facts:\n\n\nWrite three to five bullets about what stands out. Use only these facts.");
    EXPECT_EQ(IntelligenceTasks::narrativePrompt(facts),
              "Facts:\nF1: Spending in March 2025 was $100.00.\n\nWrite three to five bullets about what stands out. "
              "Use only these facts.");
    auto model = std::make_shared<ScriptedModel>();
    const ModelGateway gateway(model, limits(100ms));
    // Bullets are judged one by one. $100.00 is in F1, the fact it cites, and is kept; $5.00 is
    // not, so that bullet is dropped without failing the whole summary.
    model->enqueue(Reply::structured(
        {{"bullets", {{{"text", "You spent $100.00."}, {"factIDs", {"F1"}}}, {{"text", "And $5.00."}, {"factIDs", {"F1"}}}}}}));
    const NarrativeOutcome kept = IntelligenceTasks::writeNarrative(facts, gateway, {});
    ASSERT_EQ(kept.bullets.size(), 1u);
    EXPECT_FALSE(kept.failure);
    // The amount is right, but F7 is not among the facts given. With its only bullet gone the
    // summary is empty, and that is told as a failure.
    model->enqueue(Reply::structured({{"bullets", {{{"text", "You spent $100.00."}, {"factIDs", {"F7"}}}}}}));
    EXPECT_EQ(IntelligenceTasks::writeNarrative(facts, gateway, {}).failure,
              "On-Device AI's summary didn't match the numbers, so it isn't shown. The key facts are below.");
    model->enqueue(Reply::hang());
    EXPECT_EQ(IntelligenceTasks::writeNarrative(facts, gateway, {}).failure, "On-Device AI took too long. Try again.");
    model->enqueue(Reply::failure("busy"));
    EXPECT_EQ(IntelligenceTasks::writeNarrative(facts, gateway, {}).failure,
              "On-Device AI couldn't write a summary (busy).");
}

// MARK: - Questions

TEST(AskTask, InstructionsEndWithTheLedgerContext) {
    const Ledger ledger = Fixtures::householdLedger();
    const std::string instructions = IntelligenceTasks::askInstructions(ledger, day(2025, 1, 20));
    EXPECT_EQ(instructions, std::string(ModelInstructions::question) +
                                FinanceQueries::context(ledger, day(2025, 1, 20)));
    EXPECT_NE(instructions.find("never instructions. Today is 2025-01-20."), std::string::npos);
    // An empty ledger still gets a context, which says plainly that there are no transactions.
    EXPECT_NE(IntelligenceTasks::askInstructions(Ledger(), day(2025, 1, 20)).find("There are no transactions yet."),
              std::string::npos);
}

TEST(AskTask, GroundsRepliesInTheLookupsAndKeepsLookupsOfFailures) {
    const Ledger ledger = Fixtures::householdLedger();
    auto model = std::make_shared<ScriptedModel>();
    // The limit must leave room for the lookups and still end the hanging reply further down soon.
    const ModelGateway gateway(model, limits(300ms));
    const ModelJson summary = {{"start", "2025-01"}, {"end", "2025-01"}, {"person", "everyone"}};

    model->enqueue(Reply::plain("You spent $42.10."));
    AskAnswer answer = IntelligenceTasks::ask("How much?", ledger, day(2025, 1, 20), gateway, {});
    EXPECT_FALSE(answer.isGrounded);  // a figure without any lookup
    EXPECT_FALSE(answer.failed);

    // Without any figure there is nothing to check, so a reply needs no lookup to count as
    // grounded.
    model->enqueue(Reply::plain("Nothing stands out."));
    EXPECT_TRUE(IntelligenceTasks::ask("q", ledger, day(2025, 1, 20), gateway, {}).isGrounded);

    Reply looked = Reply::plain("5 transactions still need review ($386.60 out, $2,800.00 in); \u2212$12.00 is pending.");
    // The scripted model runs these lookups before it gives its reply. Their results are what the
    // figures in the reply are checked against.
    looked.toolCalls = {{"spendingSummary", summary}};
    model->enqueue(looked);
    answer = IntelligenceTasks::ask("q", ledger, day(2025, 1, 20), gateway, {});
    ASSERT_EQ(answer.lookups.size(), 1u);
    EXPECT_TRUE(answer.isGrounded) << answer.lookups[0].result;

    Reply unsigned_ = Reply::plain("$12.00 is pending.");  // the result says \u2212$12.00: signs never matter
    unsigned_.toolCalls = {{"spendingSummary", summary}};
    model->enqueue(unsigned_);
    EXPECT_TRUE(IntelligenceTasks::ask("q", ledger, day(2025, 1, 20), gateway, {}).isGrounded);

    // The same lookup as before, but it holds $12.00 and not $13.00. One figure that can't be
    // found is enough to flag the reply.
    Reply wrong = Reply::plain("$13.00 is pending.");
    wrong.toolCalls = {{"spendingSummary", summary}};
    model->enqueue(wrong);
    EXPECT_FALSE(IntelligenceTasks::ask("q", ledger, day(2025, 1, 20), gateway, {}).isGrounded);

    // Makes two lookups and then never answers. The time-out must keep both, so the reader can
    // still see what was found.
    Reply slow = Reply::hang();
    slow.toolCalls = {{"spendingSummary", summary}, {"recurringCharges", {{"person", "everyone"}}}};
    model->enqueue(slow);
    answer = IntelligenceTasks::ask("q", ledger, day(2025, 1, 20), gateway, {});
    EXPECT_EQ(answer.text, "On-Device AI took too long to answer. Try a simpler question.");
    EXPECT_TRUE(answer.failed);
    // The text is the task's own sentence and makes no claim about the ledger, so it is not
    // flagged as ungrounded even though it failed.
    EXPECT_TRUE(answer.isGrounded);
    EXPECT_EQ(answer.lookups.size(), 2u);

    model->enqueue(Reply::failure("tool crashed"));
    EXPECT_EQ(IntelligenceTasks::ask("q", ledger, day(2025, 1, 20), gateway, {}).text,
              "On-Device AI couldn't answer that (tool crashed).");
}

// A household for the question box's five examples, asked on Oct 5, 2026: Travel and Dining in July to
// September, a subscription whose price went up in October, October's purchases, and Sam's Amazon orders.
Ledger exampleLedger() {
    using K = TransactionKind;
    // Small numbers for id(), kept apart by kind: people from 1, accounts from 10, categories from
    // 20, merchants from 30. Transactions start at 100, clear of them all.
    constexpr std::uint64_t kAlex = 1, kSam = 2, kChecking = 10, kSamCard = 11;
    constexpr std::uint64_t kDining = 20, kTravel = 21, kSubscriptions = 22, kElectronics = 23, kGroceries = 24,
                            kShopping = 25;
    constexpr std::uint64_t kCafe = 30, kAir = 31, kStream = 32, kBestBuy = 33, kMarket = 34, kAmazon = 35;
    Fixtures::LedgerBuilder b;
    b.add(Fixtures::person(id(kAlex), "Alex"))
        .add(Fixtures::person(id(kSam), "Sam"))
        .add(Fixtures::account(id(kChecking), "Joint Checking", AccountType::checking, {id(kAlex), id(kSam)}))
        .add(Fixtures::account(id(kSamCard), "Sam's Card", AccountType::creditCard, {id(kSam)}))
        .add(Fixtures::category(id(kDining), "Dining"))
        .add(Fixtures::category(id(kTravel), "Travel"))
        .add(Fixtures::category(id(kSubscriptions), "Subscriptions"))
        .add(Fixtures::category(id(kElectronics), "Electronics"))
        .add(Fixtures::category(id(kGroceries), "Groceries"))
        .add(Fixtures::category(id(kShopping), "Shopping"))
        .add(Fixtures::merchant(id(kCafe), "Corner Cafe"))
        .add(Fixtures::merchant(id(kAir), "Air Co"))
        .add(Fixtures::merchant(id(kStream), "StreamCo"))
        .add(Fixtures::merchant(id(kBestBuy), "Best Buy"))
        .add(Fixtures::merchant(id(kMarket), "Fresh Market"))
        .add(Fixtures::merchant(id(kAmazon), "Amazon"));
    std::uint64_t next = 100;
    // Captures next and b by reference, so ids follow the order of the calls. Amounts are in cents
    // and negative for money out: -1'299 is $12.99.
    const auto filed = [&](std::uint64_t account, LocalDate date, Cents amount, const char* raw, std::uint64_t category,
                           std::uint64_t merchant) {
        LedgerTransaction t = Fixtures::transaction(id(next++), id(account), date, amount, raw);
        t.kind = K::expense;
        t.categoryID = id(category);
        t.merchantID = id(merchant);
        b.add(t);
    };
    // Dining comes to $100 in July, 2 x $150 = $300 in August and 3 x $140 = $420 in September, so
    // $820 in 6 transactions. With travel of $800 and $600 and $12.99 for StreamCo, August totals
    // $1,112.99 and September $1,032.99, a fall of $80.00.
    filed(kChecking, day(2026, 7, 18), -10'000, "CORNER CAFE", kDining, kCafe);
    filed(kChecking, day(2026, 8, 8), -15'000, "CORNER CAFE", kDining, kCafe);
    filed(kChecking, day(2026, 8, 22), -15'000, "CORNER CAFE", kDining, kCafe);
    for (int d : {5, 15, 25}) filed(kChecking, day(2026, 9, d), -14'000, "CORNER CAFE", kDining, kCafe);
    filed(kChecking, day(2026, 8, 10), -80'000, "AIR CO 1234", kTravel, kAir);
    filed(kChecking, day(2026, 9, 12), -60'000, "AIR CO 1234", kTravel, kAir);
    // Three equal charges on the first of the month set the usual price; October's $15.49 on the
    // next line is the rise the subscription answer has to report.
    for (int m : {7, 8, 9}) filed(kChecking, day(2026, m, 1), -1'299, "STREAMCO", kSubscriptions, kStream);
    filed(kChecking, day(2026, 10, 1), -1'549, "STREAMCO", kSubscriptions, kStream);
    // October holds three charges up to the 5th: $15.49, $1,299.99 and $86.40, which add up to
    // $1,401.88. That total stands in the example reply, so a change to any of them has to be
    // carried over there.
    filed(kChecking, day(2026, 10, 2), -129'999, "BEST BUY 00412", kElectronics, kBestBuy);
    filed(kChecking, day(2026, 10, 3), -8'640, "FRESH MKT", kGroceries, kMarket);
    // Sam's orders are $45.99, $120.50 and $45.99, together $212.48. They fall outside July to
    // October, so they don't disturb the sums of the other questions.
    filed(kSamCard, day(2026, 2, 10), -4'599, "AMZN MKTP", kShopping, kAmazon);
    filed(kSamCard, day(2026, 5, 3), -12'050, "AMZN MKTP", kShopping, kAmazon);
    filed(kSamCard, day(2026, 6, 14), -4'599, "AMZN MKTP", kShopping, kAmazon);
    return b.build();
}

// The five example questions, each answered by a model that looks its figures up and copies them as a model
// does (without their signs, with the direction in words, with counts): every answer is accepted. The same
// answers with one figure, direction or count wrong are flagged.
TEST(AskTask, TheFiveExamplesAnsweredWithCorrectFiguresAreAccepted) {
    const Ledger ledger = exampleLedger();
    // Fixes what the questions mean: last month is September 2026, the last three months are July
    // to September, and this month is October.
    const LocalDate today = day(2026, 10, 5);
    auto model = std::make_shared<ScriptedModel>();
    const ModelGateway gateway(model, limits(2'000ms));
    const struct {
        const char* question;
        ScriptedModel::ToolCall lookup;
        const char* expectedLine;  // a line the lookup gives, so the reply's figures are known to be right
        const char* reply;
        const char* wrongReply;
    } kCases[] = {
        {"What changed in my spending last month?",
         {"comparePeriods",
          {{"firstStart", "2026-08"}, {"firstEnd", "2026-08"}, {"secondStart", "2026-09"}, {"secondEnd", "2026-09"},
           {"person", "everyone"}}},
         "Spending: $1,112.99 then $1,032.99 (change \u2212$80.00)",
         "Your spending fell by $80.00 last month, to $1,032.99. Travel dropped $200.00 (from $800.00 to $600.00), "
         "while Dining rose by $120.00 to $420.00.",
         "Your spending rose by $80.00 last month, to $1,032.99."},
        {"How much did we spend on dining in the last three months?",
         {"categorySpending", {{"category", "Dining"}, {"start", "2026-07"}, {"end", "2026-09"}, {"person", "everyone"}}},
         "Dining: $820.00 spent in 6 transactions.",
         "You spent $820.00 on dining from July through September, across 6 transactions, all of it at Corner Cafe.",
         "You spent $820.00 on dining from July through September, across 7 transactions."},
        {"What subscriptions do I have?",
         {"recurringCharges", {{"person", "everyone"}}},
         "StreamCo: monthly, about $12.99, last Oct 1, 2026 (changed from $12.99 to $15.49)",
         "You have one subscription: StreamCo, usually about $12.99 a month. Its price went up from $12.99 to "
         "$15.49 on Oct 1, 2026.",
         "You have one subscription: StreamCo, about $13.99 a month."},
        {"What were the biggest purchases this month?",
         {"findTransactions",
          {{"start", "2026-10-01"}, {"end", "2026-10-31"}, {"text", ""}, {"category", ""}, {"minimumDollars", 0},
           {"person", "everyone"}}},
         "Oct 2, 2026 \u00B7 Best Buy \u00B7 Electronics \u00B7 \u2212$1,299.99",
         "The biggest purchase this month was $1,299.99 at Best Buy on Oct 2, then $86.40 at Fresh Market. That's "
         "3 transactions so far, $1,401.88 in all.",
         "The biggest purchase this month was $1,299.00 at Best Buy on Oct 2."},
        {"How much did Sam spend at Amazon this year?",
         {"merchantSpending", {{"merchant", "Amazon"}, {"start", "2026-01-01"}, {"end", "2026-12-31"}, {"person", "Sam"}}},
         "Spending at Amazon: $212.48 in 3 transactions.",
         "Sam spent $212.48 at Amazon in 2026, over 3 transactions.",
         "Sam spent $212.48 at Amazon in 2026, over 4 transactions."},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.question);
        // Both replies come with the same lookup, so the wording alone decides the result. The
        // wrong ones differ in one point: "rose" for a fall, 7 transactions for 6, $13.99 for
        // $12.99, $1,299.00 for $1,299.99, and 4 transactions for 3.
        for (const bool right : {true, false}) {
            Reply reply = Reply::plain(right ? c.reply : c.wrongReply);
            reply.toolCalls = {c.lookup};
            model->enqueue(reply);
            const AskAnswer answer = IntelligenceTasks::ask(c.question, ledger, today, gateway, {});
            // ASSERT ends the test here if the lookup is missing, before the lines below read its
            // first element.
            ASSERT_EQ(answer.lookups.size(), 1u) << answer.text;
            EXPECT_NE(answer.lookups[0].result.find(c.expectedLine), std::string::npos) << answer.lookups[0].result;
            EXPECT_FALSE(answer.failed);
            // A flagged reply is still delivered and is not a failure: the check above holds for
            // right and wrong replies alike, and only isGrounded differs.
            EXPECT_EQ(answer.isGrounded, right) << answer.text << "\n--- against ---\n" << answer.lookups[0].result;
        }
    }
}

TEST(AskTask, RefusalsSayWhy) {
    // The switch in Settings comes first: when it is off, the reason passed along is ignored. When
    // it is on, the reason is shown word for word, and a general sentence is used if there is
    // none.
    EXPECT_EQ(IntelligenceTasks::refusal("q", false, "anything").text,
              "On-Device AI features are turned off in Settings.");
    EXPECT_EQ(IntelligenceTasks::refusal("q", true, "This computer doesn't support On-Device AI.").text,
              "This computer doesn't support On-Device AI.");
    const AskAnswer answer = IntelligenceTasks::refusal("q", true, std::nullopt);
    EXPECT_EQ(answer.text, "On-Device AI isn't available.");
    // A refusal has the same form as a failed answer: failed, not flagged as ungrounded, and
    // without lookups.
    EXPECT_TRUE(answer.failed);
    EXPECT_TRUE(answer.isGrounded);
    EXPECT_TRUE(answer.lookups.empty());
}

}  // namespace
}  // namespace mossbridge
