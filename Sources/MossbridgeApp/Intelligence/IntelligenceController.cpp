#include "Intelligence/IntelligenceController.h"

#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

#include <QCoreApplication>
#include <QMetaObject>
#include <QStringList>
#include <QTimer>

#include "Intelligence/AwaitedOutcome.h"
#include "Runtime/ChangeKey.h"
#include "Runtime/JsonSettings.h"
#include "Runtime/LedgerRuntime.h"
#include "Values/PlatformWords.h"
#include "Values/TextUtil.h"

namespace mossbridge {

namespace {

std::mutex gDefaultGatewayLock;

// How often the controller looks at the main switch.
constexpr int kSwitchWatchMilliseconds = 1'000;

ModelGateway& defaultGatewayStorage() {
    static ModelGateway gateway(std::make_shared<UnavailableModel>());
    return gateway;
}

// A task's own token, cancelled also when `parent` is; the registration lives as long as the returned handle.
std::pair<CancellationToken, std::shared_ptr<void>> childOf(const CancellationToken& parent) {
    CancellationToken child;
    auto registration = parent.onCancel([child] { child.cancel(); });
    return {child, registration};
}

// A run's failure sentences, one a line. Each of them opens with the model's name and "couldn't"; the run joins
// them with a space, so a line starts wherever one ends and the next opens. A sentence keeps to its line: the
// server's own words inside it may have broken lines.
QStringList failureLines(const std::string& message) {
    QString text = QString::fromStdString(message).simplified();
    const QString opening = QString::fromUtf8(kModelName) + QStringLiteral(" couldn't ");
    text.replace(QStringLiteral("). ") + opening, QStringLiteral(").\n") + opening);
    QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (QString& line : lines) line = line.trimmed();
    lines.removeAll(QString());
    return lines;
}

}  // namespace

// The runtime as the core tasks see it, from their own thread: every call is carried out on the GUI thread.
class IntelligenceController::Host final : public IntelligenceHost {
public:
    // `noticeKey` names the kind of run on the error bar.
    Host(std::shared_ptr<QObject> relay, QPointer<IntelligenceController> controller, QString noticeKey)
        : relay_(std::move(relay)), controller_(std::move(controller)), noticeKey_(std::move(noticeKey)) {}

    const QString& noticeKey() const { return noticeKey_; }
    // The run put a failure on the bar.
    bool reportedFailure() const { return reportedFailure_.load(); }

    Ledger ledger() override {
        return onGui<Ledger>([](IntelligenceController& c) { return c.runtime_.ledger(); });
    }
    bool edit(const TaskWrite& write, std::function<LedgerDelta(Ledger&)> body) override {
        // The edit waits its turn among the window's writes; this thread waits for its outcome, the window does not.
        AwaitedOutcome outcome;
        // A controller gone before the edit was queued leaves the answer unhanded: `wait` says not saved. So does a
        // runtime that lets the edit go without answering it.
        onGui<bool>([&](IntelligenceController& c) {
            // Named by the records it is asked for, so that a run asked again over them is its retry when it stores
            // the same answers.
            LedgerEdit change(QString::fromStdString(write.what),
                              changeKey(QString::fromStdString(write.kind), write.records, write.ids), std::move(body));
            change.sameTry = QString::fromStdString(write.answers);
            change.plural = write.plural;
            // A suggestion for a group decided meanwhile, or filings with nothing left to file, write nothing.
            change.quietWhenUnchanged = true;
            c.runtime_.edit(std::move(change), nullptr, outcome.answer());
            return true;
        });
        return outcome.wait();
    }
    void setStatusMessage(const std::string& message) override {
        onGui<bool>([&](IntelligenceController& c) {
            c.runtime_.setStatusMessage(QString::fromStdString(message));
            return true;
        });
    }
    void setErrorMessage(const std::string& message) override {
        // The run's failures take the place of what the last run of its kind said, and stay beside everything else
        // on the bar (a write of the run's that failed included).
        const QStringList lines = failureLines(message);
        if (lines.isEmpty()) return;
        failures_ += lines;
        reportedFailure_ = true;
        const QString text = failures_.join(QLatin1Char('\n'));
        onGui<bool>([&](IntelligenceController& c) {
            c.runtime_.showNotice(noticeKey_, text);
            return true;
        });
    }
    Date now() override {
        return onGui<Date>([](IntelligenceController& c) { return c.runtime_.now(); });
    }
    void setProgress(const std::string& progress, const std::string& groupID) override {
        onGui<bool>([&](IntelligenceController& c) {
            c.assign(c.suggestionProgress_, QString::fromStdString(progress));
            c.assign(c.workingGroupIDs_, std::set<std::string>{groupID});
            return true;
        });
    }

private:
    // Runs `body` on the GUI thread and waits for it; a controller that is gone answers with a default value.
    template <typename R, typename Body>
    R onGui(Body body) {
        R result{};
        QPointer<IntelligenceController> controller = controller_;
        QMetaObject::invokeMethod(
            relay_.get(),
            [&] {
                if (!controller) return;
                try {
                    result = body(*controller);
                } catch (const std::exception&) {
                    // A failure here is the runtime's to report; the task goes on with the default.
                }
            },
            Qt::BlockingQueuedConnection);
        return result;
    }

    std::shared_ptr<QObject> relay_;
    QPointer<IntelligenceController> controller_;
    QString noticeKey_;
    // What this run has shown, on the run's own thread.
    QStringList failures_;
    std::atomic<bool> reportedFailure_{false};
};

IntelligenceController::IntelligenceController(LedgerRuntime& runtime, ModelGateway gateway)
    : QObject(&runtime),
      runtime_(runtime),
      gateway_(std::move(gateway)),
      relay_(new QObject, [](QObject* relay) {
          // A model's answer still queued when the application object is torn down may hold the last reference: Qt
          // then empties the queue of posted events with it locked, so neither posting the deletion nor deleting
          // (which takes the relay's own posted events out of that queue) could go on, and the application would
          // never end. The process is ending: the relay is left to it.
          if (QCoreApplication::closingDown()) return;
          relay->deleteLater();
      }) {
    connect(&runtime_, &LedgerRuntime::reportSummariesInvalidated, this, &IntelligenceController::invalidate);
    QPointer<IntelligenceController> self(this);
    runtime_.setBusyProbe(BusySource::modelFiling, [self] { return self && self->isFilingTransactions_; });
    runtime_.setBusyProbe(BusySource::merchantTidying, [self] { return self && self->isTidying_; });

    std::shared_ptr<QObject> relay = relay_;
    statusSubscription_ = gateway_.onStatusChange([relay, self] {
        QMetaObject::invokeMethod(
            relay.get(), [self] { if (self) emit self->changed(); }, Qt::QueuedConnection);
    });
    switchWasOn_ = switchAnnounced_ = flag(kEnabledKey);
    if (switchWasOn_) gateway_.checkAvailability(true);
    auto* switchWatch = new QTimer(this);
    switchWatch->setInterval(kSwitchWatchMilliseconds);
    connect(switchWatch, &QTimer::timeout, this, &IntelligenceController::watchSwitch);
    switchWatch->start();
}

IntelligenceController::~IntelligenceController() { life_.cancel(); }

IntelligenceController& IntelligenceController::of(LedgerRuntime& runtime) {
    if (auto* existing = runtime.findChild<IntelligenceController*>(QString(), Qt::FindDirectChildrenOnly)) {
        return *existing;
    }
    return *new IntelligenceController(runtime, defaultGateway());
}

void IntelligenceController::setDefaultGateway(ModelGateway gateway) {
    std::lock_guard lock(gDefaultGatewayLock);
    defaultGatewayStorage() = std::move(gateway);
}

ModelGateway IntelligenceController::defaultGateway() {
    std::lock_guard lock(gDefaultGatewayLock);
    return defaultGatewayStorage();
}

template <typename T>
void IntelligenceController::assign(T& property, T value) {
    if (property == value) return;
    property = std::move(value);
    emit changed();
}

template <typename R>
void IntelligenceController::runOffGui(std::function<R()> work,
                                       std::function<void(IntelligenceController&, R)> done) {
    std::shared_ptr<QObject> relay = relay_;
    QPointer<IntelligenceController> self(this);
    std::thread([work = std::move(work), done = std::move(done), relay, self]() mutable {
        auto result = std::make_shared<R>(work());
        QMetaObject::invokeMethod(
            relay.get(),
            [done = std::move(done), result, self] {
                if (self) done(*self, std::move(*result));
            },
            Qt::QueuedConnection);
    }).detach();
}

// MARK: - Switches

bool IntelligenceController::flag(const char* key) const {
    return boolSetting(runtime_.defaults(), QString::fromUtf8(key), true);
}

std::optional<std::string> IntelligenceController::modelUnavailableReason() const {
    if (!flag(kEnabledKey)) {
        switchWasOn_ = false;
        return IntelligenceTexts::turnedOff();
    }
    gateway_.checkAvailability(!switchWasOn_);
    switchWasOn_ = true;
    return gateway_.unavailableReason();
}

void IntelligenceController::watchSwitch() {
    const bool on = flag(kEnabledKey);
    if (on == switchAnnounced_) return;
    switchAnnounced_ = on;
    if (on && !switchWasOn_) {
        switchWasOn_ = true;
        gateway_.checkAvailability(true);
    } else if (!on) {
        switchWasOn_ = false;
    }
    emit changed();
}

void IntelligenceController::invalidate() {
    if (!narratives_.empty()) {
        narratives_.clear();
        emit changed();
    }
    if (!narrativeFailures_.empty()) {
        narrativeFailures_.clear();
        emit changed();
    }
}

// MARK: - Filing suggestions and names

void IntelligenceController::afterImport() {
    if (modelUnavailableReason() || !flag(kAutoSuggestKey)) return;
    auto child = childOf(life_);
    const CancellationToken token = child.first;
    const std::shared_ptr<void> registration = child.second;
    lookTask_ = token;
    // Grouping the rows of a large import takes long: it runs off the window, over the ledger as the import left it
    // (a copy that shares its records), which is also let go there. Gathering is not a run: a run under way goes on
    // as it was, and the run that follows the gathering returns at once while one is.
    const std::uint64_t gathering = ++lastGathering_;
    gatherings_.emplace(gathering, token);
    if (gatherings_.size() == 1) emit changed();
    const std::uint64_t runsEnded = runsEnded_;
    runOffGui<std::vector<ReviewGroup>>(
        [ledger = runtime_.ledger(), gather = gatherer_]() mutable {
            std::vector<ReviewGroup> groups = gather ? gather(ledger) : IntelligenceTasks::groupsAfterImport(ledger);
            ledger = Ledger();
            return groups;
        },
        [token, registration, gathering, runsEnded](IntelligenceController& controller,
                                                    std::vector<ReviewGroup> groups) {
            controller.landGathered(gathering, token, registration, std::move(groups), runsEnded);
        });
}

void IntelligenceController::landGathered(std::uint64_t gathering, CancellationToken token,
                                          std::shared_ptr<void> registration, std::vector<ReviewGroup> groups,
                                          std::uint64_t runsEnded) {
    if (!token.isCancelled() && !isSuggesting_ && runsEnded != runsEnded_) {
        // A run ended after the groups were read: it may have answered some of them. They are looked at again over
        // the ledger as it is now (that run's writes all in), away from the window, and the import is still
        // gathering meanwhile; should yet another run end before that is done, they are looked at once more.
        const std::uint64_t now = runsEnded_;
        runOffGui<std::vector<ReviewGroup>>(
            [groups = std::move(groups), ledger = runtime_.ledger()]() mutable {
                std::vector<ReviewGroup> unanswered = IntelligenceTasks::stillUnanswered(std::move(groups), ledger);
                ledger = Ledger();
                return unanswered;
            },
            [token, registration, gathering, now](IntelligenceController& controller,
                                                  std::vector<ReviewGroup> unanswered) {
                controller.landGathered(gathering, token, registration, std::move(unanswered), now);
            });
        return;
    }
    gatherings_.erase(gathering);
    if (gatherings_.empty()) emit changed();
    if (token.isCancelled()) return;
    QPointer<IntelligenceController> self(this);
    auto thenTidy = [self, token, registration] {
        if (!self || token.isCancelled() || !self->flag(kTidyNamesKey)) return;
        self->tidy(token, {});
    };
    if (groups.empty()) {
        thenTidy();
        return;
    }
    lookAt(std::move(groups), token, thenTidy);
}

void IntelligenceController::start(std::vector<ReviewGroup> groups) {
    if (isSuggesting_) return;
    auto child = childOf(life_);
    const CancellationToken token = child.first;
    const std::shared_ptr<void> registration = child.second;
    lookTask_ = token;
    lookAt(std::move(groups), token, [registration = registration] {});
}

void IntelligenceController::stopLooking() {
    if (lookTask_) lookTask_->cancel();
    // The newest task may be an import's whose run returned at once: the run under way is the one to end.
    if (runningLook_) runningLook_->cancel();
    // An import still gathering its groups would begin its run once the stopped one has ended.
    for (const auto& [number, gathering] : gatherings_) gathering.cancel();
}

void IntelligenceController::lookAt(std::vector<ReviewGroup> groups, CancellationToken token,
                                    std::function<void()> then) {
    if (modelUnavailableReason() || isSuggesting_) {
        if (then) then();
        return;
    }
    const bool autoFile = flag(kAutoFileKey);
    const QString noticeKey = QString::fromUtf8(autoFile ? kFilingNoticeKey : kSuggestingNoticeKey);
    if (groups.empty()) {
        // Nothing to ask: no run, and nothing stands of what the last run of its kind failed to do.
        if (!token.isCancelled()) runtime_.clearNotice(noticeKey);
        if (then) then();
        return;
    }
    if (groups.size() > IntelligenceTasks::kMaximumGroupsPerRun) groups.resize(IntelligenceTasks::kMaximumGroupsPerRun);
    runningLook_ = token;
    // The progress line is there before anyone hears that a run is under way: Review never shows Stop without it.
    assign(suggestionProgress_, QString::fromStdString(IntelligenceTexts::progress(1, groups.size())));
    assign(workingGroupIDs_, std::set<std::string>{groups.front().id});
    assign(isFilingTransactions_, autoFile);
    assign(isSuggesting_, true);
    auto host = std::make_shared<Host>(relay_, QPointer<IntelligenceController>(this), noticeKey);
    const ModelGateway gateway = gateway_;
    runOffGui<bool>(
        [groups = std::move(groups), autoFile, host, gateway, token] {
            try {
                IntelligenceTasks::lookAt(groups, autoFile, *host, gateway, token);
            } catch (const std::exception&) {
                // The run never throws by design; a failure here ends it like a stop.
            }
            return true;
        },
        [then = std::move(then), host, token](IntelligenceController& c, bool) {
            c.runningLook_.reset();
            ++c.runsEnded_;
            c.assign(c.isSuggesting_, false);
            c.assign(c.isFilingTransactions_, false);
            c.assign(c.suggestionProgress_, QString());
            c.assign(c.workingGroupIDs_, std::set<std::string>{});
            c.endNotice(*host, token);
            if (then) then();
        });
}

void IntelligenceController::tidyMerchantNames() {
    auto child = childOf(life_);
    const CancellationToken token = child.first;
    const std::shared_ptr<void> registration = child.second;
    tidy(token, [registration = registration] {});
}

void IntelligenceController::tidy(CancellationToken token, std::function<void()> then) {
    if (modelUnavailableReason() || isTidying_ || tidyRunning_) {
        if (then) then();
        return;
    }
    tidyRunning_ = true;
    auto host = std::make_shared<Host>(relay_, QPointer<IntelligenceController>(this),
                                       QString::fromUtf8(kTidyingNoticeKey));
    const ModelGateway gateway = gateway_;
    std::shared_ptr<QObject> relay = relay_;
    QPointer<IntelligenceController> self(this);
    runOffGui<bool>(
        [host, gateway, token, relay, self] {
            const auto started = [relay, self] {
                QMetaObject::invokeMethod(
                    relay.get(), [self] { if (self) self->assign(self->isTidying_, true); },
                    Qt::BlockingQueuedConnection);
            };
            try {
                IntelligenceTasks::tidyMerchantNames(*host, gateway, token, started);
            } catch (const std::exception&) {
            }
            return true;
        },
        [then = std::move(then), host, token](IntelligenceController& c, bool) {
            c.tidyRunning_ = false;
            c.assign(c.isTidying_, false);
            c.endNotice(*host, token);
            if (then) then();
        });
}

void IntelligenceController::endNotice(const Host& host, const CancellationToken& token) {
    // A stopped run did not get to every group: what the last run said of them may still hold.
    if (host.reportedFailure() || token.isCancelled()) return;
    runtime_.clearNotice(host.noticeKey());
}

// MARK: - Layouts, explanations, summaries

void IntelligenceController::proposeLayout(const std::string& fileName, const std::string& data,
                                           std::function<void(const LayoutOutcome&)> done) {
    auto child = childOf(life_);
    const CancellationToken token = child.first;
    const std::shared_ptr<void> registration = child.second;
    const ModelGateway gateway = gateway_;
    const std::string id = IntelligenceTasks::newLayoutID();
    runOffGui<LayoutOutcome>(
        [fileName, data, gateway, token, registration = registration, id] {
            return IntelligenceTasks::proposeLayout(fileName, data, gateway, token, id);
        },
        [done = std::move(done)](IntelligenceController&, LayoutOutcome outcome) {
            if (done) done(outcome);
        });
}

void IntelligenceController::explain(const LedgerTransaction& transaction) {
    if (modelUnavailableReason()) return;
    if (explaining_.contains(transaction.id)) return;
    std::set<UUID> explaining = explaining_;
    explaining.insert(transaction.id);
    assign(explaining_, std::move(explaining));
    auto child = childOf(life_);
    const CancellationToken token = child.first;
    const std::shared_ptr<void> registration = child.second;
    const ModelGateway gateway = gateway_;
    const Ledger ledger = runtime_.ledger();
    const UUID id = transaction.id;
    runOffGui<ChargeExplanation>(
        [transaction, ledger, gateway, token, registration = registration] {
            return IntelligenceTasks::explain(transaction, ledger, gateway, token);
        },
        [id](IntelligenceController& c, ChargeExplanation result) {
            c.explanations_[id] = std::move(result);
            emit c.changed();
            std::set<UUID> remaining = c.explaining_;
            remaining.erase(id);
            c.assign(c.explaining_, std::move(remaining));
        });
}

std::string IntelligenceController::narrativeKey(const ReportFilter& filter, std::int64_t revision) {
    return IntelligenceTasks::narrativeKey(filter, revision);
}

void IntelligenceController::writeNarrative(const std::string& key, std::vector<ReportFact> facts) {
    if (modelUnavailableReason()) return;
    if (writingNarrative_.contains(key)) return;
    std::set<std::string> writing = writingNarrative_;
    writing.insert(key);
    assign(writingNarrative_, std::move(writing));
    auto child = childOf(life_);
    const CancellationToken token = child.first;
    const std::shared_ptr<void> registration = child.second;
    const ModelGateway gateway = gateway_;
    runOffGui<NarrativeOutcome>(
        [facts = std::move(facts), gateway, token, registration = registration] {
            return IntelligenceTasks::writeNarrative(facts, gateway, token);
        },
        [key](IntelligenceController& c, NarrativeOutcome outcome) {
            if (outcome.failure) {
                c.narrativeFailures_[key] = *outcome.failure;
            } else {
                c.narratives_[key] = std::move(outcome.bullets);
                c.narrativeFailures_.erase(key);
            }
            emit c.changed();
            std::set<std::string> remaining = c.writingNarrative_;
            remaining.erase(key);
            c.assign(c.writingNarrative_, std::move(remaining));
        });
}

// MARK: - Questions

void IntelligenceController::ask(const std::string& typed) {
    const std::string question = TextUtil::trimWhiteSpace(typed);
    if (question.empty() || isAnswering_) return;
    if (modelUnavailableReason()) {
        answers_.push_back(IntelligenceTasks::refusal(question, flag(kEnabledKey), gateway_.unavailableReason()));
        emit changed();
        return;
    }
    questionAsked_ = question;
    assign(isAnswering_, true);
    auto child = childOf(life_);
    const CancellationToken token = child.first;
    const std::shared_ptr<void> registration = child.second;
    const ModelGateway gateway = gateway_;
    const Ledger ledger = runtime_.ledger();
    const LocalDate today = runtime_.today();
    runOffGui<AskAnswer>(
        [question, ledger, today, gateway, token, registration = registration] {
            return IntelligenceTasks::ask(question, ledger, today, gateway, token);
        },
        [](IntelligenceController& c, AskAnswer answer) {
            c.answers_.push_back(std::move(answer));
            emit c.changed();
            c.questionAsked_.clear();
            c.assign(c.isAnswering_, false);
        });
}

void IntelligenceController::clearAnswers() {
    answers_.clear();
    emit changed();
}

}  // namespace mossbridge
