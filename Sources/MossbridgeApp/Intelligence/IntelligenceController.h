#pragma once

// The one owner of what the model features keep on screen, and the operations that run them.
//
// One controller belongs to each runtime (`of`), as its child. Screens read its state and call its operations on
// the GUI thread; `changed` fires after every change of state. The model work itself runs in the core
// (IntelligenceTasks) on a thread of its own: it reads the ledger, saves and reports progress through the
// runtime on the GUI thread, so the ledger is still only read and replaced there.
//
// What the controller keeps true:
//  1. `modelUnavailableReason` is the one test of whether the model may be used: the switch
//     "Mossbridge.aiEnabled" first (the backend is not asked while it is off), then the backend's availability.
//     The backend is asked whether its model answers when the controller is made and whenever the switch is
//     turned on; every reading with the switch on is a use, after which the backend asks again once its last
//     answer is a minute old. A change of availability, or of the switch, is announced through `changed`.
//  2. No task runs twice for the same subject: one suggestion run, one tidying run, one explanation per
//     transaction, one summary per key, one question at a time. `isSuggesting` is true exactly while a suggestion
//     run is under way, and only a run sets it: gathering an import's groups is not a run (`isGathering`), and the
//     run that follows the gathering returns at once when another is under way.
//  3. `stopLooking` cancels the running suggestion task, the exchange in flight included, whichever task started
//     it; what the run gathered is still saved. No run begins after it from an import that landed before it.
//  4. Nothing of the controller is saved; summaries are dropped when the runtime says report summaries no longer
//     hold, explanations and answers live until quit (answers until Clear).
//  5. No exception leaves an operation: failures become sentences in the state or the runtime's error text (shown
//     until dismissed); only confirmations become its status text.
//  6. A task's thread that waits for the outcome of its edit always gets one: a failure, a runtime that lets the
//     edit go unanswered or a controller gone before it was queued all count as not saved (AwaitedOutcome.h).
//  7. A run's failures are that run's: each kind of run (filing, suggesting, tidying names) shows them on the error
//     bar as a notice under its own key, one sentence a line, in place of what the last run of that kind said. A run
//     of the kind that ends without a failure takes the notice away (one the user stopped leaves it); the user
//     dismissing the bar takes it away too. A failed write of a run is the runtime's failed change, as any other.
//  8. An import's run asks nothing a run answered after the import landed: when a run has ended since its groups
//     were read, they are looked at again (away from the window, the import still gathering) over the ledger as it
//     is then, and those answered or decided meanwhile are left out. A run's first progress line is in place
//     before `isSuggesting` turns true, so Review never shows Stop without it; a run with no group to ask about is
//     no run.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>

#include "Intelligence/IntelligenceTasks.h"
#include "Intelligence/OnDeviceModel.h"
#include "Review/ReviewAndRules.h"

namespace mossbridge {

class LedgerRuntime;

class IntelligenceController : public QObject {
    Q_OBJECT

public:
    static constexpr const char* kEnabledKey = "Mossbridge.aiEnabled";
    static constexpr const char* kAutoSuggestKey = "Mossbridge.aiAutoSuggest";
    static constexpr const char* kAutoFileKey = "Mossbridge.aiAutoFile";
    static constexpr const char* kTidyNamesKey = "Mossbridge.aiTidyNames";
    static constexpr const char* kSetUpLayoutsKey = "Mossbridge.aiSetUpLayouts";
    // The error bar's keys of the runs' failures (`LedgerRuntime::showNotice`): a filing run (Review's "File with"
    // and the run after an import with filing on), a suggestion run (filing off) and a tidying of merchant names.
    static constexpr const char* kFilingNoticeKey = "model-run.filing";
    static constexpr const char* kSuggestingNoticeKey = "model-run.suggesting";
    static constexpr const char* kTidyingNoticeKey = "model-run.tidying";

    IntelligenceController(LedgerRuntime& runtime, ModelGateway gateway);
    ~IntelligenceController() override;
    IntelligenceController(const IntelligenceController&) = delete;
    IntelligenceController& operator=(const IntelligenceController&) = delete;

    // The runtime's controller, made on first use with the process's backend (`setBackend`).
    static IntelligenceController& of(LedgerRuntime& runtime);
    // The gateway that controllers made from now on use (start-up installs the environment's backend).
    static void setDefaultGateway(ModelGateway gateway);
    static ModelGateway defaultGateway();

    LedgerRuntime& runtime() const { return runtime_; }
    const ModelGateway& gateway() const { return gateway_; }

    // How an import's groups are gathered, away from the window: `IntelligenceTasks::groupsAfterImport` unless
    // set (tests take their time over it, to land an import at the moment they choose). Empty goes back to it.
    using Gatherer = std::function<std::vector<ReviewGroup>(const Ledger&)>;
    void setGatherer(Gatherer gatherer) { gatherer_ = std::move(gatherer); }

    // --- Switches and availability ---

    // The Boolean stored under `key`; on when missing or not a Boolean.
    bool flag(const char* key) const;
    std::optional<std::string> modelUnavailableReason() const;

    // --- State (read on the GUI thread) ---

    // A suggestion run is under way (Review shows its progress and "Stop").
    bool isSuggesting() const { return isSuggesting_; }
    // The Review groups of one or more landed imports are being gathered (or looked at again, after a run that
    // ended meanwhile), off the window, for the run that follows each of them.
    bool isGathering() const { return !gatherings_.empty(); }
    bool isFilingTransactions() const { return isFilingTransactions_; }
    const QString& suggestionProgress() const { return suggestionProgress_; }
    const std::set<std::string>& workingGroupIDs() const { return workingGroupIDs_; }
    bool isTidying() const { return isTidying_; }
    const std::map<std::string, std::vector<GroundedBullet>>& narratives() const { return narratives_; }
    const std::map<std::string, std::string>& narrativeFailures() const { return narrativeFailures_; }
    const std::set<std::string>& writingNarrative() const { return writingNarrative_; }
    const std::map<UUID, ChargeExplanation>& explanations() const { return explanations_; }
    const std::set<UUID>& explaining() const { return explaining_; }
    const std::vector<AskAnswer>& answers() const { return answers_; }
    bool isAnswering() const { return isAnswering_; }
    // The question being answered (trimmed), empty while none is.
    const std::string& questionAsked() const { return questionAsked_; }

    // --- Operations ---

    // After a committed import: looks at the Review groups the model has not answered (leaving out person-to-
    // person payments), then tidies merchant names, as the switches allow.
    void afterImport();
    // The Review screen's request for the given groups; nothing while a run is going.
    void start(std::vector<ReviewGroup> groups);
    // Cancels the most recent suggestion task, the run that is going and the imports whose groups are still being
    // gathered, when there are.
    void stopLooking();
    // Offers names that look like bank text to the model and saves the safe renames as one undoable change.
    void tidyMerchantNames();
    // Proposes and tests a layout for an unrecognised file; `done` gets the outcome on the GUI thread. Reads no
    // switch (the import model does).
    void proposeLayout(const std::string& fileName, const std::string& data,
                       std::function<void(const LayoutOutcome&)> done);
    // Explains one charge; the result lands in `explanations`.
    void explain(const LedgerTransaction& transaction);
    // The cache key of a report's summary.
    static std::string narrativeKey(const ReportFilter& filter, std::int64_t revision);
    // Writes the summary of a report's facts under `key`.
    void writeNarrative(const std::string& key, std::vector<ReportFact> facts);
    // Answers one question; the answer is appended to `answers`.
    void ask(const std::string& question);
    // The question box's Clear.
    void clearAnswers();
    // Drops the report summaries and their failures.
    void invalidate();

signals:
    void changed();

private:
    class Host;
    friend class Host;

    // An import's groups, read over the ledger as it was after `runsEnded` runs had ended, are in: its run follows,
    // over the groups still unanswered.
    void landGathered(std::uint64_t gathering, CancellationToken token, std::shared_ptr<void> registration,
                      std::vector<ReviewGroup> groups, std::uint64_t runsEnded);
    void lookAt(std::vector<ReviewGroup> groups, CancellationToken token, std::function<void()> then);
    void tidy(CancellationToken token, std::function<void()> then);
    // Ends a run's notice on the bar: the run showed its failures already (`Host`), else one that was not stopped
    // takes away what the last run of its kind said.
    void endNotice(const Host& host, const CancellationToken& token);
    // Runs `work` on a thread of its own and hands its result to `done` on the GUI thread, if this controller
    // still exists then.
    template <typename R>
    void runOffGui(std::function<R()> work, std::function<void(IntelligenceController&, R)> done);
    template <typename T>
    void assign(T& property, T value);

    // Looks at the switch, which the user defaults store without telling anyone: a change is announced, and
    // turning it on asks the backend again at once.
    void watchSwitch();

    LedgerRuntime& runtime_;
    ModelGateway gateway_;
    Gatherer gatherer_;
    // The backend's news about its availability, relayed to the GUI thread as `changed`.
    std::shared_ptr<void> statusSubscription_;
    // The switch as last read by `modelUnavailableReason` (to ask at once when it was turned on) and as last
    // announced by `watchSwitch`.
    mutable bool switchWasOn_ = false;
    bool switchAnnounced_ = false;
    // A QObject on the GUI thread through which work hands results back; shared with the work so that it
    // outlives a controller deleted while work is still running.
    std::shared_ptr<QObject> relay_;
    // Cancelled when the controller goes: every task in flight stops at its next step.
    CancellationToken life_;

    bool isSuggesting_ = false;
    bool isFilingTransactions_ = false;
    QString suggestionProgress_;
    std::set<std::string> workingGroupIDs_;
    bool isTidying_ = false;
    bool tidyRunning_ = false;
    std::map<std::string, std::vector<GroundedBullet>> narratives_;
    std::map<std::string, std::string> narrativeFailures_;
    std::set<std::string> writingNarrative_;
    std::map<UUID, ChargeExplanation> explanations_;
    std::set<UUID> explaining_;
    std::vector<AskAnswer> answers_;
    bool isAnswering_ = false;
    std::string questionAsked_;
    // The most recently started suggestion task, and the task whose run is going now: an import's task may
    // start while an earlier run is still going, and Stop must reach that run too.
    std::optional<CancellationToken> lookTask_;
    std::optional<CancellationToken> runningLook_;
    // The tasks of the imports whose groups are being gathered, by the number of their gathering.
    std::map<std::uint64_t, CancellationToken> gatherings_;
    std::uint64_t lastGathering_ = 0;
    // The suggestion runs that have ended: an import's groups read before the last of them ended are looked at
    // again before its run begins.
    std::uint64_t runsEnded_ = 0;
};

}  // namespace mossbridge
