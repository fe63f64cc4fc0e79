// The merchant a model's answer and a model's filing name is the record they named, as it is now: a merge, a rename or
// the model's own tidying carries them to what that merchant became, and no re-filing of their bank text afterwards
// (a rule applied to the past, an import) makes a merchant of the old name again beside the one the user kept. An
// answer asked before the user merged or renamed its merchant lands on what the merchant became, filed (auto-file on)
// or suggested (off). The detail's "Why it's filed this way" names the merchant as the rest of the detail does. On
// the real controller, runtime and data file, and after a relaunch over that file.

#include <QLabel>
#include <QTest>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "Intelligence/IntelligenceController.h"
#include "Intelligence/ScriptedModel.h"
#include "Matching/MerchantText.h"
#include "ModelTestLimits.h"
#include "ReviewHousehold.h"
#include "Runtime/LedgerRuntime.h"
#include "StoreTestSupport.h"
#include "Transactions/SingleTransactionDetail.h"
#include "WriteGate.h"

using namespace mossbridge;
using mossbridge::testing::AppFixture;
using mossbridge::testing::cardCharge;
using mossbridge::testing::Gate;
using mossbridge::testing::numberedUUID;
using Reply = ScriptedModel::Reply;

namespace {

// Of the Review household: the card, Dining (20) and Books (21), BOOK NOOK (110) and TACO SHACK (100 to 102).
constexpr int kCard = 10, kDining = 20, kBooks = 21, kBookNook = 110;
// The merchant the user keeps, and the one the model names (where the ledger holds it before the run).
constexpr int kNookAndCo = 31, kNookBooks = 32;
const std::string kAnswered = "Nook Books";

// With `withNookBooks`, the ledger holds "Nook Books" before the run, and TACO SHACK is gone: the run asks about
// BOOK NOOK first.
Ledger household(bool withNookBooks) {
    Ledger ledger = testing::reviewHousehold();
    if (withNookBooks) {
        for (int n : {100, 101, 102}) ledger.transactions.erase(numberedUUID(n));
    }
    Merchant kept;
    kept.id = numberedUUID(kNookAndCo);
    kept.name = "Nook & Co";
    ledger.merchants.put(kept);
    if (withNookBooks) {
        Merchant named;
        named.id = numberedUUID(kNookBooks);
        named.name = kAnswered;
        ledger.merchants.put(named);
    }
    return ledger;
}

// The model names BOOK NOOK "Nook Books", in Books, and TACO SHACK "Taco Shack", in Dining.
void answerEveryGroup(ScriptedModel& model) {
    model.setFallback([](const ModelRequest& request) {
        const bool taco = request.prompt.find("TACO SHACK") != std::string::npos;
        return Reply::structured({{"merchant", taco ? std::string("Taco Shack") : kAnswered},
                                  {"category", taco ? "Dining" : "Books"},
                                  {"kind", "expense"},
                                  {"reason", "Seen before"}});
    });
}

bool asked(const ScriptedModel& model, const std::string& bankText) {
    for (const ScriptedModel::Recorded& request : model.requests()) {
        if (request.prompt.find(bankText) != std::string::npos) return true;
    }
    return false;
}

struct Run {
    AppFixture fixture;
    std::unique_ptr<LedgerRuntime> runtime;
    std::shared_ptr<ScriptedModel> model = std::make_shared<ScriptedModel>();
    IntelligenceController* controller = nullptr;

    Run(bool withNookBooks, bool autoFile) {
        runtime = fixture.runtimeWith(household(withNookBooks));
        controller = new IntelligenceController(
            *runtime, ModelGateway(model, mossbridge::testing::sameModelLimits(std::chrono::milliseconds(5'000))));
        runtime->defaults().setValue(IntelligenceController::kAutoFileKey, autoFile);
        runtime->defaults().setValue(IntelligenceController::kTidyNamesKey, false);
        answerEveryGroup(*model);
    }
    void start() { controller->start(IntelligenceTasks::groupsAfterImport(runtime->ledger())); }
    bool ended() {
        return QTest::qWaitFor([this] { return !controller->isSuggesting() && !runtime->isSaving(); }, 10'000);
    }
    bool saved(const QString& what, std::function<LedgerDelta(Ledger&)> body) {
        runtime->edit(what, LedgerEdit::keyedByRecords(), std::move(body));
        return mossbridge::testing::waitForSaves(*runtime) && runtime->errorMessage().isEmpty();
    }
    void relaunch() {
        controller = nullptr;
        runtime.reset();
        runtime = fixture.runtime();
    }
};

// The texts the detail of `row` draws, one a line.
QString detailTexts(LedgerRuntime& runtime, int row) {
    SingleTransactionDetail detail(runtime, *runtime.ledger().transaction(numberedUUID(row)), nullptr,
                                   SingleTransactionDetail::SourceLine());
    detail.show();
    QStringList texts;
    for (const QLabel* label : detail.findChildren<QLabel*>()) {
        if (label->isVisibleTo(&detail) && !label->text().isEmpty()) texts << label->text();
    }
    return texts.join(QLatin1Char('\n'));
}

// Empty when no merchant bears the name the model answered, every active BOOK NOOK row is filed under `kept` and
// the model's filing of its bank text, if any, names `kept` as it is; else what is wrong.
QString filedUnder(const Ledger& ledger, const UUID& kept, bool filing) {
    if (const Merchant* old = ledger.merchantNamed(kAnswered); old && old->id != kept)
        return QStringLiteral("a merchant \"%1\" is made again").arg(QString::fromStdString(old->name));
    const Merchant* merchant = ledger.merchant(kept);
    if (!merchant) return QStringLiteral("the merchant kept is gone");
    for (const LedgerTransaction& t : ledger.transactions) {
        if (!t.isActive() || t.rawDescription != "BOOK NOOK") continue;
        const Merchant* under = ledger.merchant(t.merchantID);
        if (t.merchantID != kept)
            return QStringLiteral("a BOOK NOOK row is filed under %1")
                .arg(under ? QString::fromStdString(under->name) : QStringLiteral("no merchant"));
    }
    if (filing) {
        const std::optional<std::string> key = ledger.aiFilingKey(MerchantText::read("BOOK NOOK").key);
        const AIFiling* stored = key ? ledger.aiFilings.find(*key) : nullptr;
        if (!stored) return QStringLiteral("the model's filing is gone");
        if (stored->merchantName != merchant->name)
            return QStringLiteral("the model's filing names %1")
                .arg(QString::fromStdString(stored->merchantName.value_or("no merchant")));
    }
    return {};
}

enum class Change { merged, renamed, tidied };
enum class Refiling { ruleAppliedToThePast, import };
// What names "Nook Books" again after the merchant lost that name: a rule saved before, applied to the past; the bank's
// merchant text of an imported row; the model's answer for an imported row, filed or suggested and approved.
enum class Later { ruleAppliedToThePast, importedBankText, modelFiling, modelSuggestion };

const std::string kNewText = "PAGE TURNERS 042";

// An import of one row of `description`, with the bank's merchant text when given.
LedgerDelta importRow(Ledger& ledger, Date now, const std::string& description,
                      std::optional<std::string> bankMerchant = std::nullopt) {
    ImportCommitItem item;
    item.analysis.fileName = "april.csv";
    item.analysis.profile = ImportProfile{};
    item.analysis.profile->id = "test-bank";
    ParsedRow row;
    row.line = 2;
    row.date = *LocalDate::make(2026, 4, 2);
    row.amount = -1'800;
    row.description = description;
    row.bankMerchant = std::move(bankMerchant);
    item.analysis.rows = {row};
    item.plan.accountID = numberedUUID(kCard);
    item.plan.rows = PlannedRows(item.analysis.rows, {RowDisposition::newRow()});
    return ledger.commitImport({item}, now).delta;
}

LedgerDelta applyChange(Ledger& ledger, Change change, Date now) {
    const UUID named = numberedUUID(kNookBooks);
    switch (change) {
        case Change::merged:
            return ledger.mergeMerchants(named, numberedUUID(kNookAndCo));
        case Change::renamed:
            return ledger.renameMerchant(named, "Nook Pages");
        case Change::tidied:
            return ledger.tidyMerchantNames({{named, "Nook Pages"}}, now);
    }
    return {};
}

// Empty when the ledger holds `merchants` merchants, none bears the name the model answered, and every active row of
// `text` is filed under `kept`; else what is wrong.
QString rowsUnder(const Ledger& ledger, const UUID& kept, const std::string& text, std::size_t merchants) {
    if (const Merchant* old = ledger.merchantNamed(kAnswered))
        return QStringLiteral("a merchant \"%1\" is made again").arg(QString::fromStdString(old->name));
    if (ledger.merchants.size() != merchants)
        return QStringLiteral("%1 merchants instead of %2").arg(ledger.merchants.size()).arg(merchants);
    std::size_t rows = 0;
    for (const LedgerTransaction& t : ledger.transactions) {
        if (!t.isActive() || t.rawDescription != text) continue;
        ++rows;
        if (t.merchantID == kept) continue;
        const Merchant* under = ledger.merchant(t.merchantID);
        return QStringLiteral("a %1 row is filed under %2")
            .arg(QString::fromStdString(text),
                 under ? QString::fromStdString(under->name) : QStringLiteral("no merchant"));
    }
    return rows > 0 ? QString() : QStringLiteral("no %1 row").arg(QString::fromStdString(text));
}

}  // namespace

Q_DECLARE_METATYPE(Change)
Q_DECLARE_METATYPE(Refiling)
Q_DECLARE_METATYPE(Later)

class ModelFilingMerchantTests : public QObject {
    Q_OBJECT

private slots:
    void aModelFilingFollowsItsMerchantThroughEveryRefiling_data();
    void aModelFilingFollowsItsMerchantThroughEveryRefiling();
    void anAnswerLandsOnWhatItsMerchantBecameWhileAsked_data();
    void anAnswerLandsOnWhatItsMerchantBecameWhileAsked();
    void aNameMergedOrRenamedAwayBeforeFindsWhatItBecame_data();
    void aNameMergedOrRenamedAwayBeforeFindsWhatItBecame();
    void undoingTheTidyingForgetsTheNameItKept();
    void aFileWrittenBeforeLoadsAndMeansTheSame();
};

void ModelFilingMerchantTests::aModelFilingFollowsItsMerchantThroughEveryRefiling_data() {
    QTest::addColumn<Change>("change");
    QTest::addColumn<Refiling>("refiling");
    for (const auto& [change, name] : {std::pair{Change::merged, "merged into Nook & Co"},
                                       std::pair{Change::renamed, "renamed Nook Pages"},
                                       std::pair{Change::tidied, "tidied to Nook Pages"}}) {
        QTest::addRow("%s, then a rule applied to the past", name) << change << Refiling::ruleAppliedToThePast;
        QTest::addRow("%s, then an import of its bank text", name) << change << Refiling::import;
    }
}

// The model files BOOK NOOK under a "Nook Books" its filing makes; the user merges that merchant into Nook & Co or
// renames it, or the model's tidying renames it; then a rule saved with "apply now" or an import of BOOK NOOK files
// the bank text again.
void ModelFilingMerchantTests::aModelFilingFollowsItsMerchantThroughEveryRefiling() {
    QFETCH(Change, change);
    QFETCH(Refiling, refiling);
    Run run(false, true);
    run.start();
    QVERIFY(run.ended());
    const Merchant* made = run.runtime->ledger().merchantNamed(kAnswered);
    QVERIFY(made);
    const UUID madeID = made->id;
    QCOMPARE(run.runtime->ledger().transaction(numberedUUID(kBookNook))->merchantID, std::optional<UUID>(madeID));

    const UUID kept = change == Change::merged ? numberedUUID(kNookAndCo) : madeID;
    switch (change) {
        case Change::merged:
            QVERIFY(run.saved("the merge", [madeID, kept](Ledger& l) { return l.mergeMerchants(madeID, kept); }));
            break;
        case Change::renamed:
            QVERIFY(run.saved("the merchant", [madeID](Ledger& l) { return l.renameMerchant(madeID, "Nook Pages"); }));
            break;
        case Change::tidied:
            QVERIFY(run.saved("the tidied merchant names", [madeID, now = run.fixture.now()](Ledger& l) {
                return l.tidyMerchantNames({{madeID, "Nook Pages"}}, now);
            }));
            break;
    }
    const std::string keptName = run.runtime->ledger().merchant(kept)->name;
    QString wrong = filedUnder(run.runtime->ledger(), kept, true);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    // The detail's reason names the merchant it shows.
    const QString why = detailTexts(*run.runtime, kBookNook);
    QVERIFY2(why.contains(QString::fromStdString("Seen before. Merchant " + keptName + " from On-Device AI.")) &&
                 !why.contains(QString::fromStdString(kAnswered)),
             qPrintable(why));

    switch (refiling) {
        case Refiling::ruleAppliedToThePast:
            QVERIFY(run.saved("the rule", [now = run.fixture.now()](Ledger& l) {
                Rule rule;
                rule.id = numberedUUID(400);
                rule.name = "Tacos";
                rule.pattern = "TACO";
                rule.categoryID = numberedUUID(kDining);
                rule.createdAt = now;
                return l.addRule(rule, true, true);
            }));
            break;
        case Refiling::import:
            QVERIFY(run.saved("the import", [now = run.fixture.now()](Ledger& l) {
                ImportCommitItem item;
                item.analysis.fileName = "april.csv";
                item.analysis.profile = ImportProfile{};
                item.analysis.profile->id = "test-bank";
                ParsedRow row;
                row.line = 2;
                row.date = *LocalDate::make(2026, 3, 12);
                row.amount = -1'800;
                row.description = "BOOK NOOK";
                item.analysis.rows = {row};
                item.plan.accountID = numberedUUID(kCard);
                item.plan.rows = PlannedRows(item.analysis.rows, {RowDisposition::newRow()});
                return l.commitImport({item}, now).delta;
            }));
            break;
    }
    std::size_t bookNooks = 0;
    for (const LedgerTransaction& t : run.runtime->ledger().transactions) bookNooks += t.rawDescription == "BOOK NOOK";
    QCOMPARE(bookNooks, std::size_t(refiling == Refiling::import ? 2 : 1));
    wrong = filedUnder(run.runtime->ledger(), kept, true);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));

    run.relaunch();
    wrong = filedUnder(run.runtime->ledger(), kept, true);
    QVERIFY2(wrong.isEmpty(), qPrintable("after a relaunch, " + wrong));
}

void ModelFilingMerchantTests::anAnswerLandsOnWhatItsMerchantBecameWhileAsked_data() {
    QTest::addColumn<bool>("merged");
    QTest::addColumn<bool>("autoFile");
    QTest::newRow("merged into Nook & Co, auto-file on") << true << true;
    QTest::newRow("merged into Nook & Co, auto-file off") << true << false;
    QTest::newRow("renamed Nook Pages, auto-file on") << false << true;
    QTest::newRow("renamed Nook Pages, auto-file off") << false << false;
}

// The model is asked about BOOK NOOK while the ledger holds "Nook Books", and answers with that name; the user's merge
// or rename of the merchant is saved after the model was asked and before the answer's turn (it waits behind a write
// held in flight). Filed or suggested, the answer names what the merchant became, and approving the suggestion files
// that merchant; nothing of the old name is made.
void ModelFilingMerchantTests::anAnswerLandsOnWhatItsMerchantBecameWhileAsked() {
    QFETCH(bool, merged);
    QFETCH(bool, autoFile);
    Run run(true, autoFile);
    const UUID named = numberedUUID(kNookBooks);
    const UUID kept = merged ? numberedUUID(kNookAndCo) : named;
    const std::size_t merchants = run.runtime->ledger().merchants.size() - (merged ? 1 : 0);

    Gate gate;
    LedgerEdit held("the note", LedgerEdit::keyedByRecords(), [&gate, now = run.fixture.now()](Ledger& ledger) {
        gate.pass();
        return mossbridge::testing::addNote(ledger, "Checked with the receipt", now);
    });
    held.away = true;
    run.runtime->edit(std::move(held));
    run.runtime->edit("the merchant", LedgerEdit::keyedByRecords(), [merged, named, kept](Ledger& ledger) {
        return merged ? ledger.mergeMerchants(named, kept) : ledger.renameMerchant(named, "Nook Pages");
    });
    run.start();
    // Asked over the ledger as it stood: the merge or rename still waits behind the held write.
    QVERIFY(QTest::qWaitFor([&] { return asked(*run.model, "BOOK NOOK"); }, 10'000));
    QVERIFY(run.runtime->ledger().merchant(named)->name == kAnswered);
    gate.open = true;
    QVERIFY(run.ended());
    QVERIFY2(run.runtime->errorMessage().isEmpty(), qPrintable(run.runtime->errorMessage()));
    const std::string keptName = run.runtime->ledger().merchant(kept)->name;

    const LedgerTransaction* row = run.runtime->ledger().transaction(numberedUUID(kBookNook));
    QVERIFY(row);
    QString why = detailTexts(*run.runtime, kBookNook);
    if (autoFile) {
        QCOMPARE(row->method, MatchMethod::ai);
        QVERIFY2(why.contains(QString::fromStdString("Merchant " + keptName + " from On-Device AI.")), qPrintable(why));
    } else {
        QVERIFY(row->suggestion);
        QCOMPARE(row->suggestion->merchantName, std::optional<std::string>(keptName));
        QVERIFY2(why.contains(
                     QString::fromStdString("On-Device AI suggests " + keptName + " (Books). Check before approving.")),
                 qPrintable(why));
        QVERIFY(run.saved("the approval", [now = run.fixture.now()](Ledger& ledger) {
            return ledger.approveSuggestions({numberedUUID(kBookNook)}, true, now);
        }));
        QCOMPARE(run.runtime->ledger().transaction(numberedUUID(kBookNook))->categoryID,
                 std::optional<UUID>(numberedUUID(kBooks)));
    }
    QVERIFY2(!why.contains(QString::fromStdString(kAnswered)), qPrintable(why));
    QString wrong = filedUnder(run.runtime->ledger(), kept, autoFile);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    QCOMPARE(run.runtime->ledger().merchants.size(), merchants);

    // Filed again, as a rule applied to the past files it, and after a relaunch: still the merchant kept.
    QVERIFY(run.saved("everything filed again", [](Ledger& ledger) { return ledger.rematchAll(); }));
    run.relaunch();
    wrong = filedUnder(run.runtime->ledger(), kept, autoFile);
    QVERIFY2(wrong.isEmpty(), qPrintable("after a relaunch, " + wrong));
}

void ModelFilingMerchantTests::aNameMergedOrRenamedAwayBeforeFindsWhatItBecame_data() {
    QTest::addColumn<Change>("change");
    QTest::addColumn<Later>("later");
    for (const auto& [change, name] : {std::pair{Change::merged, "merged into Nook & Co"},
                                       std::pair{Change::renamed, "renamed Nook Pages"},
                                       std::pair{Change::tidied, "tidied to Nook Pages"}}) {
        QTest::addRow("%s, then a rule naming it applied to the past", name) << change << Later::ruleAppliedToThePast;
        QTest::addRow("%s, then an import whose bank text names it", name) << change << Later::importedBankText;
        QTest::addRow("%s, then a model run that files under it", name) << change << Later::modelFiling;
        QTest::addRow("%s, then a model run that suggests it", name) << change << Later::modelSuggestion;
    }
}

// The model files BOOK NOOK under "Nook Books"; the user merges that merchant into Nook & Co or renames it, or the
// model's tidying renames it. Only after that does something name "Nook Books" again: a rule saved before, applied
// to the past; an imported row whose bank merchant text is the old name; the model's answer for a new row, filed
// (auto-file on) or suggested and approved (off). It lands on the merchant kept and no merchant of the old name is
// made, also filed again after a relaunch over the data file.
void ModelFilingMerchantTests::aNameMergedOrRenamedAwayBeforeFindsWhatItBecame() {
    QFETCH(Change, change);
    QFETCH(Later, later);
    Run run(true, true);
    const Date now = run.fixture.now();
    run.start();
    QVERIFY(run.ended());
    QCOMPARE(run.runtime->ledger().transaction(numberedUUID(kBookNook))->merchantID,
             std::optional<UUID>(numberedUUID(kNookBooks)));
    Rule rule;
    rule.id = numberedUUID(400);
    rule.name = "Nook";
    rule.pattern = "BOOK NOOK";
    rule.merchantName = kAnswered;
    rule.kind = TransactionKind::expense;
    rule.categoryID = numberedUUID(kBooks);
    rule.createdAt = now;
    if (later == Later::ruleAppliedToThePast)
        QVERIFY(run.saved("the rule", [rule](Ledger& l) { return l.addRule(rule, true, false); }));

    QVERIFY(run.saved("the merchant", [change, now](Ledger& l) { return applyChange(l, change, now); }));
    const UUID kept = numberedUUID(change == Change::merged ? kNookAndCo : kNookBooks);
    std::size_t merchants = run.runtime->ledger().merchants.size();
    std::string text = kNewText;
    switch (later) {
        case Later::ruleAppliedToThePast:
            text = "BOOK NOOK";
            QVERIFY(run.saved("the rule", [rule](Ledger& l) { return l.updateRule(rule, true); }));
            break;
        case Later::importedBankText:
            QVERIFY(run.saved("the import", [now](Ledger& l) { return importRow(l, now, kNewText, kAnswered); }));
            break;
        case Later::modelFiling:
        case Later::modelSuggestion:
            run.runtime->defaults().setValue(IntelligenceController::kAutoFileKey, later == Later::modelFiling);
            QVERIFY(run.saved("the import", [now](Ledger& l) { return importRow(l, now, kNewText); }));
            merchants = run.runtime->ledger().merchants.size();
            run.start();
            QVERIFY(run.ended());
            QVERIFY(asked(*run.model, kNewText));
            break;
    }
    const LedgerTransaction* row = nullptr;
    for (const LedgerTransaction& t : run.runtime->ledger().transactions)
        if (t.rawDescription == text) row = &t;
    QVERIFY(row);
    const UUID rowID = row->id;
    if (later == Later::modelFiling) QCOMPARE(row->method, MatchMethod::ai);
    if (later == Later::modelSuggestion) {
        QVERIFY(row->suggestion);
        QCOMPARE(row->suggestion->merchantName, std::optional<std::string>(run.runtime->ledger().merchant(kept)->name));
        QVERIFY(run.saved("the approval",
                          [rowID, now](Ledger& l) { return l.approveSuggestions({rowID}, true, now); }));
    }
    QString wrong = rowsUnder(run.runtime->ledger(), kept, text, merchants);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));

    run.relaunch();
    QVERIFY(run.saved("everything filed again", [](Ledger& l) { return l.rematchAll(); }));
    wrong = rowsUnder(run.runtime->ledger(), kept, text, merchants);
    QVERIFY2(wrong.isEmpty(), qPrintable("after a relaunch, " + wrong));
}

// Undo of the model's tidying gives the merchant back its name and forgets the one it kept: afterwards the tidied name
// is no merchant's, and bank text naming it makes a merchant of it, while the old name finds the merchant again.
void ModelFilingMerchantTests::undoingTheTidyingForgetsTheNameItKept() {
    Run run(true, true);
    const Date now = run.fixture.now();
    const UUID named = numberedUUID(kNookBooks);
    QVERIFY(run.saved("the tidied merchant names", [now](Ledger& l) { return applyChange(l, Change::tidied, now); }));
    QVERIFY(run.runtime->ledger().merchant(named)->formerNames == std::vector<std::string>{kAnswered});
    run.runtime->undoLastChange();
    QVERIFY(mossbridge::testing::waitForSaves(*run.runtime));
    QCOMPARE(run.runtime->ledger().merchant(named)->name, kAnswered);
    QVERIFY(run.runtime->ledger().merchant(named)->formerNames.empty());

    const std::size_t merchants = run.runtime->ledger().merchants.size();
    QVERIFY(run.saved("the import",
                      [now](Ledger& l) { return importRow(l, now, kNewText, std::string("Nook Pages")); }));
    QVERIFY(run.saved("the import", [now](Ledger& l) { return importRow(l, now, "NOOK AGAIN", kAnswered); }));
    run.relaunch();
    const Ledger& ledger = run.runtime->ledger();
    QCOMPARE(ledger.merchants.size(), merchants + 1);
    const Merchant* made = ledger.merchantNamed("Nook Pages");
    QVERIFY(made && made->id != named);
    for (const LedgerTransaction& t : ledger.transactions) {
        if (t.rawDescription == kNewText) QCOMPARE(t.merchantID, std::optional<UUID>(made->id));
        if (t.rawDescription == "NOOK AGAIN") QCOMPARE(t.merchantID, std::optional<UUID>(named));
    }
}

// A data file of the layout before, whose merchants know no former names, loads with every merchant as it was; a merge
// made after it learns the merged name, and a file that never saw a merge stores no more than it did.
void ModelFilingMerchantTests::aFileWrittenBeforeLoadsAndMeansTheSame() {
    AppFixture fixture;
    const Ledger written = household(true);
    const std::filesystem::path file = fixture.dataFile().toStdString();
    fixture.runtimeWith(written).reset();
    const std::string query = "SELECT CAST(data AS TEXT) FROM records WHERE kind = 'merchant' AND id = '" +
                              numberedUUID(kNookBooks).text() + "'";
    const std::optional<std::string> stored = mossbridge::testing::querySQL(file, query);
    QVERIFY(stored && stored->find(kAnswered) != std::string::npos);
    QVERIFY2(stored->find("formerNames") == std::string::npos, stored->c_str());
    mossbridge::testing::rewriteInEarlierLayout(file, 2);

    std::unique_ptr<LedgerRuntime> runtime = fixture.runtime();
    QVERIFY2(runtime->errorMessage().isEmpty(), qPrintable(runtime->errorMessage()));
    QCOMPARE(runtime->ledger().merchants.size(), written.merchants.size());
    for (const Merchant& merchant : written.merchants) {
        const Merchant* loaded = runtime->ledger().merchant(merchant.id);
        QVERIFY(loaded && *loaded == merchant);
    }

    runtime->edit("the merge", LedgerEdit::keyedByRecords(), [](Ledger& l) {
        return l.mergeMerchants(numberedUUID(kNookBooks), numberedUUID(kNookAndCo));
    });
    QVERIFY(mossbridge::testing::waitForSaves(*runtime));
    runtime.reset();
    runtime = fixture.runtime();
    QVERIFY(runtime->ledger().merchant(numberedUUID(kNookAndCo))->formerNames == std::vector<std::string>{kAnswered});
    runtime->edit("the import", LedgerEdit::keyedByRecords(),
                  [now = fixture.now()](Ledger& l) { return importRow(l, now, kNewText, kAnswered); });
    QVERIFY(mossbridge::testing::waitForSaves(*runtime));
    const QString wrong =
        rowsUnder(runtime->ledger(), numberedUUID(kNookAndCo), kNewText, written.merchants.size() - 1);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
}

QTEST_MAIN(ModelFilingMerchantTests)
#include "ModelFilingMerchantTests.moc"
