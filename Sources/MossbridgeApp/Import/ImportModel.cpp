/*
 * Keeps the list of bank files chosen for import and carries each one from disk to an import plan.
 * add() starts a thread-pool job per file, tracked in pending_ by ticket, and receive() moves the
 * finished file into files_. Later changes of account, signs or layout go through refresh(), which
 * works on a snapshot in the background, and adopt() takes the result only if no newer request was
 * made for that file. working_ marks files with such a job under way, and filesChanged both
 * redraws the screens and drops the cached total. Edits such as setChoice() and remove() are
 * refused while committing_ is set.
 */
#include "Import/ImportModel.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <utility>

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QPointer>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include "Import/BankFileAnalysis.h"
#include "Intelligence/IntelligenceController.h"
#include "Runtime/ChangeKey.h"
#include "Runtime/JsonSettings.h"
#include "Runtime/LedgerRuntime.h"

namespace mossbridge {

namespace {

// One proposer for the whole process, built on first use and returned by reference so that the
// setter can assign to it. While it is empty, the intelligence controller proposes layouts.
ImportModel::LayoutProposer& installedProposer() {
    static ImportModel::LayoutProposer proposer;
    return proposer;
}

std::function<void(LedgerRuntime&)>& installedAfterImport() {
    static std::function<void(LedgerRuntime&)> afterImport;
    return afterImport;
}

QString qs(const std::string& text) { return QString::fromStdString(text); }

// The lines of a bank file of text, for the progress of its reading; absent for an OFX or QFX statement, whose
// lines say nothing about its transactions.
std::optional<std::int64_t> lineCount(const std::string& bytes) {
    // Only the first 4096 bytes are searched for the statement markers, in upper case so that
    // "<ofx" is found as well.
    const QByteArray head = QByteArray(bytes.data(), static_cast<qsizetype>(std::min<std::size_t>(bytes.size(), 4096)));
    const QByteArray upper = head.toUpper();
    if (upper.contains("OFXHEADER") || upper.contains("<OFX")) return std::nullopt;
    std::int64_t lines = std::count(bytes.begin(), bytes.end(), '\n');
    // Counts a last line that has no line break: "a\nb" and "a\nb\n" both give 2, and an empty
    // file gives 0.
    if (!bytes.empty() && bytes.back() != '\n') ++lines;
    return lines;
}

// A file read and analysed on the thread pool, or the end of the sentence that says why it could not be read.
struct Received {
    // Empty when the read failed; only then is `failure` used.
    std::optional<ImportFile> file;
    QString failure;
};

// Reads a bank file straight into the one buffer the analysis shares (never a second copy of the file), and no
// more than the limit allows, even if the file grew since it was checked. Nothing, with `failure` set to the end
// of the user's sentence, when it cannot be read whole.
std::optional<std::string> readBankFile(const QString& path, QString& failure) {
    // The plain end of "Mossbridge couldn't read NAME". It stands for every failure except a file
    // over the limit, which replaces it with the reason.
    failure = ".";
    QFile input(path);
    if (!input.open(QIODevice::ReadOnly)) return std::nullopt;
    const qint64 limit = ImportModel::kMaxFileBytes;
    std::string bytes;
    // One byte larger than the file, so that the end can be seen without growing the buffer: a
    // file of 100 bytes gets 101, the first read can fill 100, and the next returns 0. The clamp
    // keeps the buffer at no more than the limit plus one, whatever size is reported.
    bytes.resize(static_cast<std::size_t>(std::clamp<qint64>(input.size(), 0, limit) + 1));
    std::size_t got = 0;
    for (;;) {
        // A full buffer means there may be more to read. If it already holds one byte over the
        // limit the file is too large; otherwise it doubles up to that cap. A file that grew from
        // 100 to 150 bytes fills 101, gets room for 202 and ends at 150.
        if (got == bytes.size()) {
            if (got > static_cast<std::size_t>(limit)) break;
            bytes.resize(std::min(bytes.size() * 2, static_cast<std::size_t>(limit) + 1));
        }
        // There is always free room at this point, so a result of 0 means the end of the file and
        // not a request for nothing.
        const qint64 n = input.read(bytes.data() + got, static_cast<qint64>(bytes.size() - got));
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    if (input.error() != QFileDevice::NoError) return std::nullopt;
    // Exactly the limit is still accepted; the extra byte is what shows that the file is longer.
    if (got > static_cast<std::size_t>(limit)) {
        failure = ": it is larger than 200 MB, which is too large for a bank file.";
        return std::nullopt;
    }
    // Cuts off the unused end of the buffer, which would otherwise reach the analysis as zero
    // bytes.
    bytes.resize(got);
    return bytes;
}

// Runs `job` on the thread pool and hands its result to `done` on `owner`'s thread; nothing is delivered once
// `owner` is gone.
template <typename Result, typename Job, typename Done>
void runInBackground(QObject* owner, Job job, Done done) {
    // The watcher is a child of `owner`, so it goes when the owner goes and its signal with it.
    auto* watcher = new QFutureWatcher<Result>(owner);
    QObject::connect(watcher, &QFutureWatcher<Result>::finished, owner, [watcher, done = std::move(done)]() mutable {
        // Deleted later, because this code runs inside the watcher's own signal.
        watcher->deleteLater();
        // Taken, not copied: a file's analysis and plan run to a hundred thousand rows.
        done(watcher->future().takeResult());
    });
    // Set after the connection, so a job that ends at once still has its result delivered.
    watcher->setFuture(QtConcurrent::run(std::move(job)));
}

}  // namespace

// One model per runtime, found as its direct child. The first call creates it, and the constructor
// hands it to the runtime, which deletes it.
ImportModel& ImportModel::of(LedgerRuntime& runtime) {
    if (auto* model = runtime.findChild<ImportModel*>(QString(), Qt::FindDirectChildrenOnly)) return *model;
    return *new ImportModel(runtime);
}

void ImportModel::setLayoutProposer(LayoutProposer proposer) { installedProposer() = std::move(proposer); }

void ImportModel::setAfterImport(std::function<void(LedgerRuntime&)> afterImport) {
    installedAfterImport() = std::move(afterImport);
}

void ImportModel::runAfterImport() {
    // An installed function takes the place of the controller's own step; the two never both run.
    if (const auto& afterImport = installedAfterImport()) {
        afterImport(runtime_);
        return;
    }
    IntelligenceController::of(runtime_).afterImport();
}

// The user's setting comes first and is on by default. An installed proposer answers for itself
// only when both of its functions are set, an empty reason meaning it is available; otherwise the
// controller is asked.
bool ImportModel::modelCanHelp() const {
    if (!boolSetting(runtime_.defaults(), IntelligenceController::kEnabledKey, true)) return false;
    const LayoutProposer& proposer = installedProposer();
    if (proposer.propose && proposer.unavailableReason) return proposer.unavailableReason().isEmpty();
    return !IntelligenceController::of(runtime_).modelUnavailableReason().has_value();
}

ImportModel::ImportModel(LedgerRuntime& runtime) : QObject(&runtime), runtime_(runtime) {
    // Connected before any screen, so a screen redrawing on the same signal reads the new total.
    connect(this, &ImportModel::filesChanged, this, [this] { totalToImport_.reset(); });
    // The model lives exactly as long as the runtime (it is its child), so the probe never outlives it.
    runtime_.setBusyProbe(BusySource::importModel, [this] { return isBusy(); });
}

ImportModel::~ImportModel() = default;

std::vector<QString> ImportModel::pendingNames() const {
    std::vector<QString> names;
    for (const Pending& pending : pending_) names.push_back(pending.file.name);
    return names;
}

std::vector<ImportModel::PendingFile> ImportModel::pendingFiles() const {
    std::vector<PendingFile> files;
    for (const Pending& pending : pending_) files.push_back(pending.file);
    return files;
}

// Signals only a real change, so setting the same text twice redraws nothing.
void ImportModel::setLastResult(std::optional<QString> text) {
    if (lastResult_ == text) return;
    lastResult_ = std::move(text);
    emit lastResultChanged();
}

void ImportModel::setMappingFileID(std::optional<UUID> id) {
    if (mappingFileID_ == id) return;
    mappingFileID_ = id;
    emit mappingFileIDChanged();
}

// Counts files being read, a commit, background plans and layout proposals. The runtime calls this
// through the probe set in the constructor.
bool ImportModel::isBusy() const {
    if (!pending_.empty() || committing_ || !working_.empty()) return true;
    for (const ImportFile& file : files_) {
        // A proposal under way is recorded in the file itself and not in working_, so it needs its
        // own look.
        if (file.layoutHelp.which == ImportFile::LayoutHelp::Case::working) return true;
    }
    return false;
}

bool ImportModel::isWorking(const UUID& id) const { return working_.contains(id); }

// The number rises each time a file gets another plan or loses the one it had, so a caller can
// tell that from an edit that left the plan alone. It is 0 for an id that was never listed.
int ImportModel::planRevision(const UUID& id) const {
    const auto found = planRevision_.find(id);
    return found == planRevision_.end() ? 0 : found->second;
}

// The position holds only until the list changes. Answers that arrive later carry the id and look
// the position up again.
std::optional<std::size_t> ImportModel::index(const UUID& id) const {
    for (std::size_t i = 0; i < files_.size(); ++i) {
        if (files_[i].id == id) return i;
    }
    return std::nullopt;
}

// Points into the list, so it must not be kept past the next change to it; null when the id is not
// listed.
const ImportFile* ImportModel::file(const UUID& id) const {
    const auto i = index(id);
    return i ? &files_[*i] : nullptr;
}

std::optional<std::string> ImportModel::accountReason(const ImportFile& file) const {
    return ImportFiles::accountReason(file, files_);
}

std::optional<std::string> ImportModel::blocker(const ImportFile& file) const {
    // Comes before the file's own check, because until the background job ends the file may still
    // carry a plan made for its earlier account or signs.
    if (working_.contains(file.id)) return std::string("Mossbridge is still reading this file.");
    return file.blocker();
}

std::vector<ImportFile> ImportModel::readyFiles() const {
    std::vector<ImportFile> ready;
    for (const ImportFile& file : files_) {
        if (file.include && !blocker(file)) ready.push_back(file);
    }
    return ready;
}

// Applies the same test as readyFiles() but copies no files.
std::size_t ImportModel::readyCount() const {
    return static_cast<std::size_t>(std::ranges::count_if(
        files_, [this](const ImportFile& file) { return file.include && !blocker(file); }));
}

// Worked out on demand and kept until filesChanged. A change to files_ or working_ therefore has
// to be followed by that signal, or an old total is returned.
std::size_t ImportModel::totalToImport() const {
    // With no file being worked on, the ready files are the switched-on ones with no blocker, which the count
    // picks out of the list itself, copying nothing.
    if (!totalToImport_) {
        totalToImport_ = working_.empty() ? ImportFiles::totalToImport(files_) : ImportFiles::totalToImport(readyFiles());
    }
    return *totalToImport_;
}

// --- Adding ---

void ImportModel::add(const QStringList& paths) {
    if (paths.isEmpty()) return;
    const std::vector<ImportProfile> profiles = runtime_.ledger().allProfiles();
    for (const QString& path : paths) {
        const std::string pathText = path.toStdString();
        bool listed = false;
        for (const ImportFile& file : files_) listed = listed || file.path == pathText;
        // A path that is already listed is passed over without a message, before the disk is
        // touched.
        if (listed) continue;

        const QFileInfo info(path);
        const QString name = info.fileName();
        if (!info.exists() || !info.isFile()) {
            runtime_.setErrorMessage("Mossbridge couldn't read " + name + ".");
            continue;
        }
        // Refuses a large file before a job is started for it. The read applies the limit again,
        // as the file can still grow in between.
        if (info.size() > kMaxFileBytes) {
            runtime_.setErrorMessage("Mossbridge couldn't read " + name +
                                     ": it is larger than 200 MB, which is too large for a bank file.");
            continue;
        }
        // Opened only to see whether it may be read, which the file information above does not
        // settle; the temporary closes it at once.
        if (!QFile(path).open(QIODevice::ReadOnly)) {
            runtime_.setErrorMessage("Mossbridge couldn't read " + name + ".");
            continue;
        }

        // The bytes are read, counted and analysed on the thread pool; the count comes back first, as progress.
        const quint64 ticket = nextTicket_++;
        pending_.push_back({ticket, {name, std::nullopt}});
        emit pendingChanged();
        // Copied here so that the job works on its own ledger and never touches the runtime from
        // another thread. A ledger change made meanwhile is not in this file's first plan.
        const Ledger ledger = runtime_.ledger();
        const std::string fileName = name.toStdString();
        auto* watcher = new QFutureWatcher<Received>(this);
        connect(watcher, &QFutureWatcher<Received>::progressValueChanged, this,
                [this, ticket](int lines) {
                    // The watcher also reports the range's start; an empty file has no lines worth counting.
                    if (lines > 0) setPendingLines(ticket, lines);
                });
        connect(watcher, &QFutureWatcher<Received>::finished, this, [this, watcher, ticket, name] {
            watcher->deleteLater();
            Received received = watcher->future().takeResult();
            if (!received.file) {
                // Removed before the error is shown, so a failed file no longer counts as busy.
                std::erase_if(pending_, [ticket](const Pending& pending) { return pending.ticket == ticket; });
                emit pendingChanged();
                runtime_.setErrorMessage("Mossbridge couldn't read " + name + received.failure);
                return;
            }
            receive(ticket, std::move(*received.file));
        });
        watcher->setFuture(QtConcurrent::run([path, pathText, fileName, profiles, ledger](QPromise<Received>& promise) {
            Received received;
            std::optional<std::string> bytes = readBankFile(path, received.failure);
            if (!bytes) {
                // A result is added on failure too, because the finished handler takes one without
                // asking whether it exists.
                promise.addResult(std::move(received));
                return;
            }
            if (const auto lines = lineCount(*bytes)) {
                // The range goes first, since setting it resets the value to its minimum. Progress
                // is an int, so the line count is capped at the largest one.
                promise.setProgressRange(0, std::numeric_limits<int>::max());
                promise.setProgressValue(static_cast<int>(std::min<std::int64_t>(*lines, std::numeric_limits<int>::max())));
            }
            // From here on the bytes are read-only and shared, so the analysis and the listed file
            // can hold the same buffer.
            auto data = std::make_shared<const std::string>(std::move(*bytes));
            FileAnalysis analysis = ImportAnalyzer::analyze(fileName, data, profiles, false);
            ImportFile file = ImportFiles::received(pathText, data, std::move(analysis), ledger);
            // The plan is made in the job as well, so the file reaches the list with its first
            // plan already tried.
            ImportFiles::replan(file, ledger);
            received.file = std::move(file);
            promise.addResult(std::move(received));
        }));
    }
}

// Does nothing when the ticket has gone or the count is already shown, which keeps repeated
// progress from redrawing the list.
void ImportModel::setPendingLines(quint64 ticket, std::int64_t lines) {
    for (Pending& pending : pending_) {
        if (pending.ticket != ticket || pending.file.lines == lines) continue;
        pending.file.lines = lines;
        emit pendingChanged();
    }
}

void ImportModel::receive(quint64 ticket, ImportFile file) {
    // Done before the file joins the list, so it is compared with the other files and never with
    // itself.
    const bool shared = ImportFiles::shareDraft(file, files_);
    const UUID id = file.id;
    // Only a file of text whose columns are unknown is worth asking the model about; an empty file or a
    // picture is refused as it is.
    const bool unrecognised = ImportAnalyzer::offersColumnMapping(file.analysis);
    files_.push_back(std::move(file));
    ++planRevision_[id];
    // Follows the addition to files_, and both signals come after it: a screen that redraws finds
    // the file in one list, not in both or in neither, and isBusy() has no gap.
    std::erase_if(pending_, [ticket](const Pending& pending) { return pending.ticket == ticket; });
    emit filesChanged();
    emit pendingChanged();
    // The shared draft carries another account id, so the plan is made again against it.
    if (shared) replan(id);
    // Asked only when the columns are unknown, a model is available and the setting for automatic
    // layouts, on by default, has not been switched off.
    if (unrecognised && modelCanHelp() &&
        boolSetting(runtime_.defaults(), IntelligenceController::kSetUpLayoutsKey, true)) {
        setUpLayout(id);
    }
}

void ImportModel::remove(const UUID& id) {
    if (committing_) return;
    const auto before = files_.size();
    std::erase_if(files_, [&id](const ImportFile& file) { return file.id == id; });
    // Nothing was erased, so the id was unknown and there is no change to signal.
    if (files_.size() == before) return;
    // A job still running for this file is not stopped. Its result reaches adopt(), which finds no
    // such id and drops it.
    working_.erase(id);
    emit filesChanged();
}

void ImportModel::clear() {
    if (committing_) return;
    // Files still being read are in pending_ and are left there, so they join the emptied list
    // when their jobs end.
    files_.clear();
    working_.clear();
    emit filesChanged();
}

// --- Account, signs and plans ---

void ImportModel::replaceFile(std::size_t i, ImportFile file, bool planChanged) {
    // The id is read here, before the next statement moves the file away.
    if (planChanged) ++planRevision_[file.id];
    files_[i] = std::move(file);
    emit filesChanged();
}

// Runs `work` on a copy of the file in the background and puts the result in the list through
// adopt(). Callers store the user's choice in files_ first, because the copy is taken from there.
void ImportModel::refresh(const UUID& id, Work work) {
    const auto i = index(id);
    if (!i) return;
    // Numbers the requests for one file. If the account is changed (1) and the signs are flipped
    // (2) before the first job ends, result 1 is dropped and result 2, whose snapshot already held
    // the new account choice, is kept.
    const int generation = ++generation_[id];
    // A set, so overlapping requests for a file share one entry, which stays until the newest of
    // them is answered.
    working_.insert(id);
    emit filesChanged();
    ImportFile snapshot = files_[*i];
    const Ledger ledger = runtime_.ledger();
    runInBackground<ImportFile>(
        this,
        [snapshot, ledger, work = std::move(work)]() mutable {
            try {
                work(snapshot, ledger);
            } catch (const std::exception& error) {
                // The error has to become part of the file here. Leaving the job, it would be
                // thrown again where the result is taken, adopt() would not run, and the file
                // would stay marked as being read.
                snapshot.analysis.problem = std::string("Mossbridge couldn't read this file: ") + error.what();
                snapshot.plan.reset();
            }
            return snapshot;
        },
        [this, generation](ImportFile file) { adopt(std::move(file), generation); });
}

void ImportModel::adopt(ImportFile file, int generation) {
    if (generation_[file.id] != generation) return;  // a newer request for this file is on its way
    working_.erase(file.id);
    const auto i = index(file.id);
    // The file was removed while the job ran. Its mark in working_ has just gone, which is still a
    // change to signal.
    if (!i) {
        emit filesChanged();
        return;
    }
    // The switches the screen changes in place stay as the user left them meanwhile.
    file.include = files_[*i].include;
    // The snapshot holds the value from when the job began, so one switched since then would jump
    // back without this.
    file.skipProblemRows = files_[*i].skipProblemRows;
    // Counts as a new plan even when the job failed, since a failure drops the old one.
    replaceFile(*i, std::move(file), true);
}

// Stores the choice at once, so the screen shows it, and leaves the new plan to a background job.
// An existing account in another currency than the file names is refused instead, and the file
// goes back to having no account chosen.
void ImportModel::setChoice(const ImportFile::AccountChoice& choice, const UUID& id) {
    if (committing_) return;
    const auto i = index(id);
    if (!i) return;
    ImportFile file = files_[*i];
    file.commitNote.reset();
    if (choice.isExisting() && file.analysis.currencyHint) {
        const Account* account = runtime_.ledger().account(choice.accountID);
        // An account that is no longer in the ledger is treated like one in the wrong currency:
        // with a file in USD, a missing account and one in EUR both end here.
        if (!account || account->currency != *file.analysis.currencyHint) {
            file.choice = ImportFile::AccountChoice::undecided();
            file.plan.reset();
            replaceFile(*i, std::move(file), true);
            // Read from the list, because the local file was moved into it just above.
            runtime_.setErrorMessage("This file uses " + qs(*files_[*i].analysis.currencyHint) +
                                     ". Choose an account in that currency.");
            return;
        }
    }
    file.choice = choice;
    // The plan is still the old one, so its revision stays; adopt() raises it when the new plan
    // arrives.
    replaceFile(*i, std::move(file), false);
    refresh(id, [choice](ImportFile& f, const Ledger& ledger) { ImportFiles::setChoice(f, choice, ledger); });
}

void ImportModel::setFlip(bool flip, const UUID& id) {
    if (committing_) return;
    const auto i = index(id);
    if (!i) return;
    ImportFile file = files_[*i];
    // Set here for the screen and for the snapshot that refresh() takes; the rows are planned
    // again in the background.
    file.flipSigns = flip;
    replaceFile(*i, std::move(file), false);
    refresh(id, [flip](ImportFile& f, const Ledger& ledger) { ImportFiles::setFlip(f, flip, ledger); });
}

void ImportModel::replan(const UUID& id) {
    refresh(id, [](ImportFile& f, const Ledger& ledger) { ImportFiles::replan(f, ledger); });
}

// --- Layouts ---

void ImportModel::setUpLayout(const UUID& id) {
    const auto i = index(id);
    if (!i) return;
    ImportFile file = files_[*i];
    // Keeps isBusy() true until receiveLayout() replaces it with done or failed.
    file.layoutHelp = {ImportFile::LayoutHelp::Case::working, {}};
    const std::string fileName = file.analysis.fileName;
    const auto data = file.data;
    replaceFile(*i, std::move(file), false);

    // The answer may come after the model has been deleted; the guarded pointer is null by then
    // and the answer is dropped.
    QPointer<ImportModel> self(this);
    const LayoutProposer& proposer = installedProposer();
    if (proposer.propose) {
        proposer.propose(fileName, data, [self, id](ProposedLayout proposal) {
            if (self) self->receiveLayout(id, std::move(proposal));
        });
        return;
    }
    // The model controller tests the proposed layout on the file and answers on the GUI thread.
    IntelligenceController::of(runtime_).proposeLayout(
        fileName, data ? *data : std::string(), [self, id](const LayoutOutcome& outcome) {
            if (!self) return;
            ProposedLayout proposal;
            proposal.message = outcome.message;
            // Without a check there is only a message, and receiveLayout() then records a failure
            // with that text.
            if (outcome.check) {
                proposal.profile = outcome.check->profile;
                proposal.analysis = outcome.check->analysis;
                proposal.accepted = outcome.check->accepted;
                proposal.note = outcome.check->note;
            }
            self->receiveLayout(id, std::move(proposal));
        });
}

void ImportModel::receiveLayout(const UUID& id, ProposedLayout proposal) {
    const auto i = index(id);
    if (!i) return;
    ImportFile file = files_[*i];
    // Kept even when the proposal is not accepted.
    file.proposedProfile = proposal.profile;
    // All three are needed: an accepted proposal without a profile or an analysis ends as failed,
    // and the file keeps its earlier analysis.
    if (proposal.accepted && proposal.profile && proposal.analysis) {
        file.layoutHelp = {ImportFile::LayoutHelp::Case::done, proposal.note};
        file.savesProposedProfile = true;
        // A flip belonged to the earlier reading of the file and does not carry over to the new
        // one.
        file.flipSigns = false;
        file.analysis = *proposal.analysis;
        file.draft.profileID = proposal.profile->id;
        // A layout that names no account type leaves the draft's type as it was.
        if (proposal.profile->accountType) file.draft.type = *proposal.profile->accountType;
        replaceFile(*i, std::move(file), false);
        refresh(id, [](ImportFile& f, const Ledger& ledger) {
            // Goes before the plan, so that the plan is made with whatever the suggestion set.
            ImportFiles::applySuggestion(f, ledger);
            ImportFiles::replan(f, ledger);
        });
        return;
    }
    file.layoutHelp = {ImportFile::LayoutHelp::Case::failed, proposal.message};
    replaceFile(*i, std::move(file), false);
}

// Returns the sentence to show, or an empty string when the layout can be saved. A layout with a
// header row must name the columns that recognize it; this is checked first, so a layout failing
// both tests gets that message.
QString ImportModel::mappingProblem(const ImportProfile& profile) {
    if (profile.hasHeader && profile.requiredHeaders.empty()) {
        return "This layout can't be saved: its bank file is no longer in the import list, so Mossbridge can't tell "
               "which column names recognize it. Add the file again and choose its columns.";
    }
    // Either one amount column or a debit and credit layout is enough.
    const bool hasAmount = profile.amountColumn.has_value() || profile.usesDebitCredit();
    if (profile.dateColumn.empty() || profile.descriptionColumn.empty() || !hasAmount) {
        return "This layout can't be saved until the date, description and amount columns are chosen.";
    }
    return {};
}

// Returns false only for an incomplete layout, which is neither saved nor applied. A layout whose
// file is not in the list is still passed to the ledger and gives true.
bool ImportModel::applyMapping(const ImportProfile& profile, const UUID& id) {
    if (const QString problem = mappingProblem(profile); !problem.isEmpty()) {
        runtime_.setErrorMessage(problem);
        return false;
    }
    // A failed save shows the runtime's own sentence; the file is still read with the layout.
    runtime_.edit("the layout",
                  changeKey(QStringLiteral("layout"), RecordKind::profile, std::vector<RecordID>{RecordID(profile.id)}),
                  [profile](Ledger& ledger) { return ledger.upsertProfile(profile); });

    const auto i = index(id);
    if (!i) return true;
    ImportFile file = files_[*i];
    file.layoutHelp = {};
    // The chosen layout was handed to the ledger above, so no proposed one is left to save with
    // the import.
    file.savesProposedProfile = false;
    replaceFile(*i, std::move(file), false);
    refresh(id, [profile](ImportFile& f, const Ledger& ledger) { ImportFiles::applyMapping(f, profile, ledger); });
    return true;
}

// --- In-place switches ---

void ImportModel::setInclude(const UUID& id, bool include) {
    if (committing_) return;
    const auto i = index(id);
    // Setting the value it already has is no change, so no signal goes out. The switch is edited
    // in place and leaves the plan and its revision alone.
    if (!i || files_[*i].include == include) return;
    files_[*i].include = include;
    emit filesChanged();
}

void ImportModel::setForced(const UUID& id, std::int64_t line, bool forced) {
    if (committing_) return;
    const auto i = index(id);
    if (!i) return;
    // The lines are a set, so forcing one twice or releasing one that was never forced changes
    // nothing in it.
    if (forced) {
        files_[*i].forcedLines.insert(line);
    } else {
        files_[*i].forcedLines.erase(line);
    }
    emit filesChanged();
}

void ImportModel::setSkipProblemRows(const UUID& id, bool skip) {
    if (committing_) return;
    const auto i = index(id);
    if (!i || files_[*i].skipProblemRows == skip) return;
    files_[*i].skipProblemRows = skip;
    emit filesChanged();
}

void ImportModel::editDraft(const UUID& id, const std::function<void(ImportFile::NewAccountDraft&)>& edit) {
    if (committing_) return;
    const auto i = index(id);
    if (!i) return;
    // The callback changes the listed draft directly, through a reference that holds only for this
    // call, so it must not add or remove files. What it changed is not known here, so the signal
    // always follows.
    edit(files_[*i].draft);
    emit filesChanged();
}

// While this is on, isBusy() is true and the edits that check committing_ return without a change.
// The signal goes out only when the value really turns.
void ImportModel::setCommitting(bool committing) {
    if (committing_ == committing) return;
    committing_ = committing;
    emit committingChanged(committing);
}

}  // namespace mossbridge
