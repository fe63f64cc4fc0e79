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

}  // namespace

Q_DECLARE_METATYPE(Change)
Q_DECLARE_METATYPE(Refiling)

class ModelFilingMerchantTests : public QObject {
    Q_OBJECT

private slots:
    void aModelFilingFollowsItsMerchantThroughEveryRefiling_data();
    void aModelFilingFollowsItsMerchantThroughEveryRefiling();
    void anAnswerLandsOnWhatItsMerchantBecameWhileAsked_data();
    void anAnswerLandsOnWhatItsMerchantBecameWhileAsked();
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

QTEST_MAIN(ModelFilingMerchantTests)
#include "ModelFilingMerchantTests.moc"
