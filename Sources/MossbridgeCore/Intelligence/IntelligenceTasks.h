#pragma once

// The model features' tasks, free of any window: what each sends, how each answer is checked, and what becomes
// of it. The application's controller owns the state the screens read (busy flags, summaries, explanations,
// answers), guards each task against running twice, and runs these functions off the GUI thread; everything
// they need of the application goes through `IntelligenceHost`.
//
// What the tasks keep true:
//  1. Every model answer is checked before it is used: merchant guesses by `SuggestionCheck::validate`, names by
//     `MerchantNames::acceptRename`, layouts by `LayoutProposal`, summaries by `Grounding::checkBullets`,
//     explanations and answers by `Grounding::isGrounded`.
//  2. A task that changes the ledger takes a fresh copy from the host after each model exchange, just before it
//     changes and saves anything, so edits saved meanwhile are never overwritten.
//  3. The filings of one suggestion run are saved together at the end as one undoable step, the renames of one
//     tidying run likewise; a stored suggestion is saved at once and is not undoable. A run whose filings would
//     file nothing (all of it filed or decided meanwhile) writes nothing: no undo step takes back nothing.
//  4. Failures become sentences (a time-out has its own); nothing here throws at its caller. A run's
//     confirmations go to the host's status text and its failures to its error text, never one for the other.
//  5. Cancellation is tested before every exchange and reaches the exchange in flight; what was gathered
//     before a stop is still saved.
//  6. What a run says it filed, suggested or renamed is counted inside the body of its own write, from what that
//     write changed, on the body's first run only: a write that lands between the run's reading and its own never
//     skews the count, a write that found nothing left to change is not counted, and the body made again over
//     another ledger leaves the count as its first run left it.
//  7. A write's body reads only the run's answers (captured by value) and the ledger it is handed, and reads "now"
//     through `scriptedNow`: a run asked again that stores the same answers for the same records makes the same
//     records a refused write of them would have made.

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Intelligence/AIGrounding.h"
#include "Intelligence/AskTools.h"
#include "Intelligence/LayoutProposal.h"
#include "Intelligence/OnDeviceModel.h"
#include "Ledger/Ledger.h"
#include "Reports/ReportFilter.h"
#include "Review/ReviewAndRules.h"

namespace mossbridge {

// The explanation of one charge, or the sentence of its failure.
struct ChargeExplanation {
    std::string text;
    bool isConfident = false;
    bool isGrounded = true;
    bool failed = false;
    friend bool operator==(const ChargeExplanation&, const ChargeExplanation&) = default;
};

// One question and what became of it.
struct AskAnswer {
    UUID id;
    std::string question;
    std::string text;
    std::vector<ToolCallLog::Entry> lookups;
    bool isGrounded = true;
    bool failed = false;
};

// A layout proposed for one file: the tested layout (when there is one) and one sentence.
struct LayoutOutcome {
    std::optional<LayoutCheck> check;
    std::string message;
};

// A summary request's result: the bullets that passed, or the sentence shown instead.
struct NarrativeOutcome {
    std::vector<GroundedBullet> bullets;
    std::optional<std::string> failure;
};

// Which change a task's write is, known before its body runs: the kind of change and the records it is asked for,
// and the answers it stores, which tell one try of those records from another. The same write asked for again (the
// run asked again over the same rows, with the same answers) is a retry of a refused one: it draws the ids and reads
// the times the refused one did, so it makes the very records that one would have made.
struct TaskWrite {
    // Names the change in a failure's sentence ("On-Device AI's filings").
    std::string what;
    // The kind of change ("model filings").
    std::string kind;
    RecordKind records = RecordKind::transaction;
    std::vector<UUID> ids;
    std::string answers;
    // Whether `what` names several things ("On-Device AI's filings"), for the verb that follows it.
    bool plural = false;
};

// What the tasks need of the application. Called from the task's own thread; an implementation hands each
// call to the thread that owns the ledger.
class IntelligenceHost {
public:
    virtual ~IntelligenceHost() = default;
    // A copy of the current ledger.
    virtual Ledger ledger() = 0;
    // Runs `body` over the ledger in its turn among the application's writes (after any write in flight, over the
    // ledger it left), saves what it changed and waits for the outcome; true when it was saved (a failure shows
    // its own error text, naming the change as `write.what` says: "the model's suggestions").
    // A body that changed nothing writes nothing and counts as saved. Never throws: an outcome that cannot be had
    // (the application going away) counts as not saved. The body may be made again over other copies of the
    // ledger: it reads only what it captured and the ledger, and leaves what it tells the task (a count) only on its
    // first run (`replayingChange`).
    virtual bool edit(const TaskWrite& write, std::function<LedgerDelta(Ledger&)> body) = 0;
    // A confirmation ("On-Device AI filed 3 transactions…"), shown for a while.
    virtual void setStatusMessage(const std::string& message) = 0;
    // A failure ("On-Device AI couldn't file 2 groups (…)."), shown as one until the user dismisses it.
    virtual void setErrorMessage(const std::string& message) = 0;
    virtual Date now() = 0;
    // The suggestion run's progress line and the group it is looking at.
    virtual void setProgress(const std::string& progress, const std::string& groupID) = 0;
};

namespace IntelligenceTexts {

std::string turnedOff();            // "On-Device AI features are turned off in Settings."
std::string tookTooLong();          // "On-Device AI took too long. Try again."
std::string couldNot(const std::string& what, const std::string& description);  // "On-Device AI couldn't <what> (<d>)."
std::string progress(std::size_t position, std::size_t count);  // "On-Device AI is looking at 3 of 12…"

}  // namespace IntelligenceTexts

namespace IntelligenceTasks {

inline constexpr std::size_t kMaximumGroupsPerRun = 100;
inline constexpr std::size_t kMaximumTidyCandidates = 40;
inline constexpr std::size_t kLayoutSampleRows = 8;

// ---- Filing suggestions ----

// The Review groups worth asking about after an import: not yet answered by the model, and not paid through
// Zelle, Venmo, Cash App or Apple Cash.
std::vector<ReviewGroup> groupsAfterImport(const Ledger& ledger);
// The gathered groups still worth asking about over `ledger` as it is now, in their order, at most `limit` of them:
// a group goes when none of its transactions waits in Review any more, or every one that waits carries the model's
// suggestion (answered or decided since the groups were gathered). Looks at each group's transactions only until
// one still waits without an answer, and at no group after the `limit`th kept.
std::vector<ReviewGroup> stillUnanswered(std::vector<ReviewGroup> gathered, const Ledger& ledger,
                                         std::size_t limit = kMaximumGroupsPerRun);
// The text sent to the model for one group, from its first transaction.
std::string merchantPrompt(const LedgerTransaction& transaction, const ReviewGroup& group, const Ledger& ledger);
// The run over at most 100 groups (the caller guards against a second run and resets its state afterwards).
// The status text names what was filed and suggested; the error text how many groups got nothing because the
// check turned their answer down, and how many because their exchange failed, with the last failure's words (the
// server's answer); a group whose exchange timed out or was stopped is not counted.
void lookAt(const std::vector<ReviewGroup>& groups, bool autoFile, IntelligenceHost& host, const ModelGateway& model,
            const CancellationToken& cancel);

// ---- Merchant names ----

// The merchants to offer, sorted by name, at most 40.
std::vector<Merchant> tidyCandidates(const Ledger& ledger);
std::string tidyPrompt(const Merchant& merchant);
// The tidying run; `started` is called once candidates were found (the caller's busy flag). False when there
// was nothing to offer.
bool tidyMerchantNames(IntelligenceHost& host, const ModelGateway& model, const CancellationToken& cancel,
                       const std::function<void()>& started);

// ---- Layouts ----

// "custom-" and eight lower-case hexadecimal digits of a new UUID.
std::string newLayoutID();
LayoutOutcome proposeLayout(const std::string& fileName, const std::string& data, const ModelGateway& model,
                            const CancellationToken& cancel, const std::string& id);

// ---- Charge explanations ----

std::string explanationFacts(const LedgerTransaction& transaction, const Ledger& ledger);
ChargeExplanation explain(const LedgerTransaction& transaction, const Ledger& ledger, const ModelGateway& model,
                          const CancellationToken& cancel);

// ---- Report summaries ----

// The cache key of a summary: the filter's fields and the ledger's revision, "|"-separated.
std::string narrativeKey(const ReportFilter& filter, std::int64_t revision);
std::string narrativePrompt(const std::vector<ReportFact>& facts);
NarrativeOutcome writeNarrative(const std::vector<ReportFact>& facts, const ModelGateway& model,
                                const CancellationToken& cancel);

// ---- Questions ----

// The question-box instructions followed by the ledger's context.
std::string askInstructions(const Ledger& ledger, LocalDate today);
// Whether a reply stands in the lookups' results (a reply with figures but no lookup does not).
bool answerIsGrounded(const std::string& reply, const std::vector<ToolCallLog::Entry>& lookups);
// The answer of a question the model may not be asked: switched off, or unavailable for `reason`.
AskAnswer refusal(const std::string& question, bool switchedOn, const std::optional<std::string>& reason);
// Asks one trimmed question with the six tools over `ledger`.
AskAnswer ask(const std::string& question, const Ledger& ledger, LocalDate today, const ModelGateway& model,
              const CancellationToken& cancel);

}  // namespace IntelligenceTasks

}  // namespace mossbridge
