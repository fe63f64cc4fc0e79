/*
 * Drives the import model from files written to a fixture folder through reading, an optional
 * layout proposal, the account choice and the commit, and checks what ends up in the ledger.
 * Reading and proposals finish later than the calls that start them, so the tests wait for idle
 * before looking at results. Most layout tests swap in a proposer that holds each request until
 * told to answer, which lets them look at the model halfway. The last two tests build the commit's
 * change directly and compare its records, or the key that names it, across repeated runs and
 * drops.
 */
#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <QTest>

#include "AppTestSupport.h"
#include "Import/BankFileAnalysis.h"
#include "Import/ImportModel.h"
#include "Import/ImportView.h"
#include "ImportTestSupport.h"
#include "Intelligence/IntelligenceController.h"
#include "Intelligence/ScriptedModel.h"
#include "Runtime/LedgerRuntime.h"
#include "SameRecords.h"
#include "Values/ChangeScript.h"

using namespace mossbridge;
using namespace mossbridge::testing;

namespace {

// The tests count on no known layout claiming these headers, because only then is a proposal asked
// for. proposedLayout() names the same three headers, so the two must change together.
const QByteArray kUnknown = "When,What,How much\n2024-05-01,Cafe,-4.50\n2024-05-02,Books,-9.00\n";

// The id is fixed, so two answers carry one and the same profile. That is what lets a commit of
// two files save a single layout.
ImportProfile proposedLayout() {
    ImportProfile p;
    p.id = "custom-feedbeef";
    p.name = "Credit union";
    p.accountType = AccountType::savings;
    p.requiredHeaders = {"When", "What", "How much"};
    p.dateColumn = "When";
    p.descriptionColumn = "What";
    p.amountColumn = "How much";
    return p;
}

// A stand-in for the model controller's proposal: answers each request when the test says so.
struct ScriptedProposer {
    // Requests not yet answered, oldest first. Tests poll its size to learn that the model has
    // asked.
    std::vector<std::function<void(ProposedLayout)>> waiting;
    // Empty while the model can be used; otherwise the reason it cannot. The installed function
    // reads it on each call, so a test may change it after install().
    QString unavailable;

    // The proposer is set on the class and not on one model, and both functions capture this
    // object. Call it before adding files, and keep the object in place for as long as it is
    // installed.
    void install() {
        ImportModel::setLayoutProposer(
            {[this] { return unavailable; },
             [this](const std::string&, std::shared_ptr<const std::string>, std::function<void(ProposedLayout)> done) {
                 // The callback is only stored, so the file stays in its waiting state until
                 // answer() runs it.
                 waiting.push_back(std::move(done));
             }});
    }
    // Takes the proposer out again, as its functions would otherwise point at a destroyed object
    // when the next test runs. Tests declare this object before the runtime, so the runtime is
    // destroyed first.
    ~ScriptedProposer() { ImportModel::setLayoutProposer({}); }

    // Answers the oldest request. There must be one, since front() on an empty vector is
    // undefined, so the tests first wait for the size they expect.
    void answer(bool accepted) {
        ProposedLayout proposal;
        proposal.profile = proposedLayout();
        // The analysis is a real one of the same bytes under the proposed layout, so an accepted
        // file has true rows to plan from. A refused answer carries it too; only the accepted flag
        // differs.
        proposal.analysis = ImportAnalyzer::analyze("cu.csv", kUnknown.toStdString(), *proposal.profile, false);
        proposal.accepted = accepted;
        proposal.note = "The model read the columns.";
        proposal.message = "The model's columns didn't fit this file.";
        // Taken out of the list before it is called: if the callback led to another request,
        // push_back could move the vector's storage while one of its functions was running.
        auto done = std::move(waiting.front());
        waiting.erase(waiting.begin());
        done(std::move(proposal));
    }
};

}  // namespace

class ImportModelTests : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs these slots in the order they are declared. Each one makes its own fixture and
    // runtime, so none relies on what an earlier one saved.
    void acceptedProposalIsUsedAndSavedOnce();
    void rejectedProposalLeavesTheFileBlocked();
    void fileRemovedWhileTheModelWorksStaysRemoved();
    void modelSwitchedOffIsNotAsked();
    void signSwitchOnAndOffRestoresAmounts();
    void modelControllerProposesTheColumnsOnTheScreen();
    void commitMadeAgainMakesTheSameRecordsAndKeepsItsFirstOutcome();
    void theSameFilesDroppedAgainAreTheCommitsRetry();
};

namespace {

// Two purchases here and one in kOther, which is where the totals of three in the commit test come
// from.
const QByteArray kChase = "Details,Posting Date,Description,Amount,Type,Balance,Check or Slip #\n"
                          "DEBIT,01/05/2025,CORNER CAFE,-4.50,DEBIT_CARD,100.00,,\n"
                          "DEBIT,01/06/2025,GROCERY MART,-82.10,DEBIT_CARD,17.90,,\n";
// Has the same header as kChase but another row, so a file of the same name can differ in its
// bytes alone.
const QByteArray kOther = "Details,Posting Date,Description,Amount,Type,Balance,Check or Slip #\n"
                          "DEBIT,02/01/2025,BAKERY,-3.00,DEBIT_CARD,1.00,,\n";

using mossbridge::testing::sameRecords;

// The cards of `names` (written into the fixture's folder with their bytes) as the list shows them once read, the
// first filed into `account` when given; the list is emptied first.
std::vector<ImportFile> dropped(ImportModel& model, const AppFixture& fixture,
                                const std::vector<std::pair<QString, QByteArray>>& files,
                                std::optional<UUID> account = std::nullopt) {
    model.clear();
    QStringList paths;
    for (const auto& [name, bytes] : files) {
        writeText(fixture.folder() + "/" + name, bytes);
        paths << fixture.folder() + "/" + name;
    }
    model.add(paths);
    // An empty list tells the caller that the wait ran out, which is why callers check the size
    // before using front().
    if (!waitIdle(model)) return {};
    if (account) {
        model.setChoice(ImportFile::AccountChoice::existing(*account), model.files().front().id);
        // Choosing an account starts work on the file again, so the cards are read only after a
        // second wait.
        if (!waitIdle(model)) return {};
    }
    // Returned by value, so a caller's cards outlive the clear() at the start of the next call.
    return model.files();
}

}  // namespace

// Runs the whole path with the real controller and a scripted backend: one queued reply, one file
// of unknown columns, one request, then a commit that saves the layout under the bank name from
// the reply.
void ImportModelTests::modelControllerProposesTheColumnsOnTheScreen() {
    AppFixture fixture;
    auto runtime = fixture.runtime();
    auto backend = std::make_shared<mossbridge::ScriptedModel>();
    ModelTimeLimits limits;
    // One chained assignment gives all six limits the same five seconds.
    limits.guess = limits.layout = limits.tidy = limits.explain = limits.narrative = limits.answer =
        std::chrono::milliseconds(5000);
    // This test installs no proposer of its own; the controller has to be there before the model
    // is asked whether it can help.
    new IntelligenceController(*runtime, ModelGateway(backend, limits));
    // The reply is queued before the file is added, since the request comes while the file is
    // being read. Columns count from 1, and 0 means there is no such column: "Posted On" is 1,
    // "Details" 2 and "Value" 3.
    backend->enqueue(mossbridge::ScriptedModel::Reply::structured(
        {{"headerRow", 1}, {"dateColumn", 1}, {"descriptionColumn", 2}, {"amountColumn", 3}, {"moneyOutColumn", 0},
         {"moneyInColumn", 0}, {"postedDateColumn", 0}, {"statusColumn", 0}, {"purchasesArePositive", false},
         {"bankName", "Harbor Bank"}, {"accountType", "checking"}}));
    ImportView view(*runtime);
    view.resize(1240, 900);
    view.show();
    ImportModel& model = view.model();
    QVERIFY(model.modelCanHelp());
    QByteArray bytes = "Posted On,Details,Value\n";
    // The days run from 10 to 18 and start over, so row 0 is 03/10, row 8 is 03/18 and row 9 is
    // 03/10 again. Days above 12 leave month first as the only reading.
    for (int i = 0; i < 20; ++i) bytes += "03/" + QByteArray::number(10 + i % 9) + "/2026,SHOP " + QByteArray::number(i) + ",-4.50\n";
    writeText(fixture.folder() + "/harbor.csv", bytes);
    model.add({fixture.folder() + "/harbor.csv"});
    QVERIFY(waitIdle(model));
    // One request serves the whole file, however many rows it has.
    QCOMPARE(backend->requests().size(), std::size_t(1));
    const ImportFile& file = model.files().front();
    QCOMPARE(file.layoutHelp.which, ImportFile::LayoutHelp::Case::done);
    QVERIFY(file.savesProposedProfile);
    QCOMPARE(file.analysis.rows.size(), std::size_t(20));
    QVERIFY(file.choice.isNew());
    QVERIFY(!model.blocker(file));
    saveScreenshot(view.widget(), "import-screen-model-layout");
    model.commit({});
    QVERIFY(waitIdle(model));
    QCOMPARE(runtime->ledger().profiles.size(), std::size_t(1));
    QCOMPARE(runtime->ledger().profiles.front().name, std::string("Harbor Bank"));
}

// Two files with the same unknown columns each ask for a layout and get the same profile back. The
// commit must keep one profile but a batch for each file.
void ImportModelTests::acceptedProposalIsUsedAndSavedOnce() {
    AppFixture fixture;
    ScriptedProposer scripted;
    scripted.install();
    auto runtime = fixture.runtime();
    ImportModel& model = ImportModel::of(*runtime);
    // The same name in two folders gives two paths with identical bytes, so the model has to hold
    // them as separate files.
    writeText(fixture.folder() + "/a/cu.csv", kUnknown);
    writeText(fixture.folder() + "/b/cu.csv", kUnknown);
    model.add({fixture.folder() + "/a/cu.csv", fixture.folder() + "/b/cu.csv"});
    // Requests arrive while the event loop runs, so this retries until both are there. Neither is
    // answered yet, which keeps the model busy for the next two checks.
    QTRY_COMPARE(scripted.waiting.size(), std::size_t(2));
    QVERIFY(model.isBusy());
    QCOMPARE(*model.files().front().blocker(), ImportFiles::modelWorkingBlocker());
    scripted.answer(true);
    scripted.answer(true);
    QVERIFY(waitIdle(model));
    for (const ImportFile& file : model.files()) {
        QCOMPARE(file.layoutHelp.which, ImportFile::LayoutHelp::Case::done);
        QVERIFY(file.savesProposedProfile);
        QCOMPARE(file.draft.profileID, std::string("custom-feedbeef"));
        QCOMPARE(file.draft.type, AccountType::savings);
        QVERIFY(file.plan.has_value());
        QVERIFY(!file.blocker());
    }
    model.commit({});
    QVERIFY(waitIdle(model));
    QCOMPARE(runtime->ledger().profiles.size(), std::size_t(1));
    QCOMPARE(runtime->ledger().batches.size(), std::size_t(2));
}

// A refused proposal must not hide why the file can't be read: the blocker stays the analysis's
// own problem, while the model's sentence goes into the layout help. The proposed profile is still
// kept on the file.
void ImportModelTests::rejectedProposalLeavesTheFileBlocked() {
    AppFixture fixture;
    ScriptedProposer scripted;
    scripted.install();
    auto runtime = fixture.runtime();
    ImportModel& model = ImportModel::of(*runtime);
    writeText(fixture.folder() + "/cu.csv", kUnknown);
    model.add({fixture.folder() + "/cu.csv"});
    QTRY_COMPARE(scripted.waiting.size(), std::size_t(1));
    scripted.answer(false);
    QVERIFY(waitIdle(model));
    const ImportFile& file = model.files().front();
    QCOMPARE(file.layoutHelp.which, ImportFile::LayoutHelp::Case::failed);
    QCOMPARE(file.layoutHelp.message, std::string("The model's columns didn't fit this file."));
    QCOMPARE(file.blocker(), file.analysis.problem);
    QVERIFY(file.proposedProfile.has_value());
}

// The answer comes for a file that is gone. The callback must then change nothing, and the model
// must still become idle.
void ImportModelTests::fileRemovedWhileTheModelWorksStaysRemoved() {
    AppFixture fixture;
    ScriptedProposer scripted;
    scripted.install();
    auto runtime = fixture.runtime();
    ImportModel& model = ImportModel::of(*runtime);
    writeText(fixture.folder() + "/cu.csv", kUnknown);
    model.add({fixture.folder() + "/cu.csv"});
    QTRY_COMPARE(scripted.waiting.size(), std::size_t(1));
    // The request stays in the scripted list after the removal, so the answer on the next line
    // really does reach the model late.
    model.remove(model.files().front().id);
    scripted.answer(true);
    QVERIFY(waitIdle(model));
    QVERIFY(model.files().empty());
}

// The scripted proposer reports itself available here, so the setting alone has to stop the
// request.
void ImportModelTests::modelSwitchedOffIsNotAsked() {
    AppFixture fixture;
    ScriptedProposer scripted;
    scripted.install();
    auto runtime = fixture.runtime();
    // Written before the model is first fetched and before any file is added.
    runtime->defaults().setValue("Mossbridge.aiSetUpLayouts", false);
    ImportModel& model = ImportModel::of(*runtime);
    writeText(fixture.folder() + "/cu.csv", kUnknown);
    model.add({fixture.folder() + "/cu.csv"});
    QVERIFY(waitIdle(model));
    QVERIFY(scripted.waiting.empty());
    QCOMPARE(model.files().front().layoutHelp.which, ImportFile::LayoutHelp::Case::none);
    // Unavailable, the model is not offered at all.
    scripted.unavailable = "This computer doesn't support On-Device AI.";
    QVERIFY(!model.modelCanHelp());
}

// Turns the sign switch on and off again and expects the first amount back, so flipping must not
// build on an already flipped value. The second half checks that an account in the wrong currency
// is turned down.
void ImportModelTests::signSwitchOnAndOffRestoresAmounts() {
    AppFixture fixture;
    auto runtime = fixture.runtime();
    ImportModel& model = ImportModel::of(*runtime);
    writeText(fixture.folder() + "/Chase1234.csv",
              "Details,Posting Date,Description,Amount,Type,Balance,Check or Slip #\n"
              "DEBIT,01/05/2025,CORNER CAFE,-4.50,DEBIT_CARD,100.00,,\n");
    model.add({fixture.folder() + "/Chase1234.csv"});
    QVERIFY(waitIdle(model));
    const UUID id = model.files().front().id;
    model.setFlip(true, id);
    // Checked before the event loop runs again: the file counts as working at once, and its
    // blocker keeps it from being committed with the old amounts.
    QVERIFY(model.isWorking(id));
    QVERIFY(model.blocker(*model.file(id)).has_value());
    QVERIFY(waitIdle(model));
    // Amounts are whole cents: -4.50 is read as -450, and the switch makes it 450.
    QCOMPARE(model.file(id)->analysis.rows.front().amount(), 450);
    model.setFlip(false, id);
    QVERIFY(waitIdle(model));
    QCOMPARE(model.file(id)->analysis.rows.front().amount(), -450);

    // An account in another currency than the file's is refused with its sentence.
    writeText(fixture.folder() + "/schwab.csv",
              "\"Date\",\"Status\",\"Type\",\"CheckNumber\",\"Description\",\"Withdrawal\",\"Deposit\",\"RunningBalance\"\n"
              "\"08/17/2022\",\"Posted\",\"DEPOSIT\",\"\",\"Deposit\",\"\",\"$20.00\",\"$878.47\"\n");
    model.add({fixture.folder() + "/schwab.csv"});
    QVERIFY(waitIdle(model));
    // The new card is the last in the list, after the one already there.
    const UUID schwab = model.files().back().id;
    QCOMPARE(model.file(schwab)->analysis.currencyHint, std::optional<std::string>("USD"));
    Ledger copy = runtime->ledger();
    const Account euro(UUID::random(), "Euro", std::nullopt, AccountType::checking, "EUR", std::nullopt, std::nullopt,
                       false, false, false, std::nullopt, std::nullopt, true, {});
    QVERIFY(saveCopy(*runtime, copy.upsertAccount(euro), copy));
    model.setChoice(ImportFile::AccountChoice::existing(euro.id), schwab);
    QVERIFY(waitIdle(model));
    // The refused choice is not kept: the file ends undecided and without a plan, so it can't be
    // imported by accident.
    QVERIFY(model.file(schwab)->choice.isUndecided());
    QVERIFY(!model.file(schwab)->plan.has_value());
    QCOMPARE(runtime->errorMessage(), QString("This file uses USD. Choose an account in that currency."));
}

// The commit's body made again over another copy of the ledger, with the ids and times its first run drew (a
// decision about a refused change makes it so), makes the same records, however much later; the outcome the model
// reports stays the first run's, also where the later run would import nothing.
void ImportModelTests::commitMadeAgainMakesTheSameRecordsAndKeepsItsFirstOutcome() {
    AppFixture fixture;
    auto runtime = fixture.runtime();
    ImportModel& model = ImportModel::of(*runtime);
    // The change shares this one const list with the test, so its body can be run several times
    // over the same cards.
    const auto files = std::make_shared<const std::vector<ImportFile>>(
        dropped(model, fixture, {{"Chase1234_a.csv", kChase}, {"Chase5678_b.csv", kOther}}));
    QCOMPARE(files->size(), std::size_t(2));
    QVERIFY(files->front().choice.isNew());
    auto result = std::make_shared<ImportFiles::CommitResult>();
    // This only builds the change. Nothing is applied until its body runs, and here that happens
    // on copies of the ledger, so the runtime's own ledger stays as it was.
    const LedgerEdit change =
        ImportModel::commitEdit(files, fixture.now(), std::chrono::steady_clock::now(), result);

    // Holds what the first run draws; once replay is set, later runs get the same values from it.
    // It is in use only inside the blocks that hold a Use.
    ChangeScript drawn;
    Ledger first = runtime->ledger();
    {
        const ChangeScript::Use use(drawn);
        change.body(first);
    }
    QCOMPARE(result->imported, std::int64_t(3));
    // Copied, because the result object is shared with the change and the later runs could write
    // to it.
    const std::vector<ImportBatch> told = result->batches;
    QTest::qWait(30);  // time goes by: a run that read the clock again would stamp its batches later
    drawn.replay = true;
    Ledger again = runtime->ledger();
    Ledger saved = first;  // where it imports nothing more
    {
        const ChangeScript::Use use(drawn);
        change.body(again);
    }
    {
        const ChangeScript::Use use(drawn);
        change.body(saved);
    }
    QVERIFY(sameRecords(again.accounts, first.accounts));
    QVERIFY(sameRecords(again.transactions, first.transactions));
    QVERIFY(sameRecords(again.batches, first.batches));
    // Made again over the ledger it made (a retry over its refused try's), it adds nothing.
    QVERIFY(sameRecords(saved.accounts, first.accounts));
    QVERIFY(sameRecords(saved.transactions, first.transactions));
    QVERIFY(sameRecords(saved.batches, first.batches));
    QCOMPARE(result->imported, std::int64_t(3));
    QCOMPARE(result->batches, told);
    QCOMPARE(files->size(), std::size_t(2));  // the files as read, never moved out of
    QCOMPARE(files->front().analysis.rows.size() + files->back().analysis.rows.size(), std::size_t(3));
}

// The same files dropped again (new cards, drawn anew) name the same change, so they are the retry of a refused
// commit of them; other bytes, another account or another way of reading them is another change, and another new
// account typed another try of the same change.
void ImportModelTests::theSameFilesDroppedAgainAreTheCommitsRetry() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    ImportModel& model = ImportModel::of(*runtime);
    const UUID checking = runtime->ledger().accounts.front().id;
    // Every call passes a new steady-clock time and a new result object, so the equal keys below
    // also show that neither is part of the key.
    const auto edit = [](std::vector<ImportFile> files) {
        return ImportModel::commitEdit(std::make_shared<const std::vector<ImportFile>>(std::move(files)), Date{},
                                       std::chrono::steady_clock::now(),
                                       std::make_shared<ImportFiles::CommitResult>());
    };
    const std::vector<ImportFile> refused = dropped(model, fixture, {{"Chase1234_a.csv", kChase}});
    QCOMPARE(refused.size(), std::size_t(1));
    const LedgerEdit named = edit(refused);
    QVERIFY(!named.key.isEmpty());

    const std::vector<ImportFile> again = dropped(model, fixture, {{"Chase1234_a.csv", kChase}});
    // Shows that the second drop made new ids for the card and its drafted account; otherwise the
    // equal keys would prove nothing.
    QVERIFY(again.front().id != refused.front().id);
    QVERIFY(again.front().draft.id != refused.front().draft.id);
    QCOMPARE(edit(again).key, named.key);
    QCOMPARE(edit(again).sameTry, named.sameTry);

    std::vector<ImportFile> renamed = again;
    renamed.front().draft.name = "Joint checking";
    QCOMPARE(edit(renamed).key, named.key);
    QVERIFY(edit(renamed).sameTry != named.sameTry);

    std::vector<ImportFile> flipped = again;
    flipped.front().flipSigns = true;
    std::vector<ImportFile> forced = again;
    forced.front().forcedLines.insert(2);
    for (const auto& other : {dropped(model, fixture, {{"Chase1234_a.csv", kOther}}),
                              dropped(model, fixture, {{"Chase1234_a.csv", kChase}}, checking), flipped, forced}) {
        // A wait that ran out gives an empty list, whose key would differ for the wrong reason.
        QCOMPARE(other.size(), std::size_t(1));
        QVERIFY(edit(other).key != named.key);
    }
}

// Makes the program's main function. The class is declared in a source file and not in a header,
// so its generated meta-object code has to be included after it.
QTEST_MAIN(ImportModelTests)
#include "ImportModelTests.moc"
