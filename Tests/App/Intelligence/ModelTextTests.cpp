// Whatever a model writes reaches the screen as plain text: markup in a charge explanation, a suggestion, an Ask
// answer or a report summary bullet is shown literally, never read as formatting or as a picture to fetch.

#include <QLabel>
#include <QTest>

#include <chrono>
#include <memory>

#include "AppTestSupport.h"
#include "Intelligence/AskView.h"
#include "Intelligence/IntelligenceController.h"
#include "Intelligence/ReportBundle.h"
#include "Intelligence/ScriptedModel.h"
#include "Reports/SummaryCard.h"
#include "Runtime/LedgerRuntime.h"
#include "Transactions/SingleTransactionDetail.h"

using namespace mossbridge;
using mossbridge::testing::AppFixture;
using Reply = ScriptedModel::Reply;

namespace {

// A QLabel at its default Qt::AutoText would read this string as rich text, so it tells a label
// fixed to plain text from one left to guess.
const std::string kMarkup = "<b>Bold</b> claim <img src=\"file:///etc/hostname\"> <a href=\"http://x.test\">link</a>";

ModelTimeLimits limits() {
    ModelTimeLimits l;
    l.guess = l.layout = l.tidy = l.explain = l.narrative = l.answer = std::chrono::milliseconds(5'000);
    l.stopGrace = std::chrono::milliseconds(200);
    return l;
}

// Every label under `root` that shows `text` shows it as plain text; at least one shows it.
bool shownLiterally(QWidget& root, const std::string& text) {
    const QString wanted = QString::fromStdString(text);
    int found = 0;
    for (QLabel* label : root.findChildren<QLabel*>()) {
        if (!label->text().contains(wanted)) continue;
        ++found;
        // Qt::AutoText fails here as well, even for a string it would happen to draw literally,
        // since the next string from a model could be read as markup.
        if (label->textFormat() != Qt::PlainText) {
            qWarning("shown as markup: %s", qPrintable(label->objectName()));
            return false;
        }
    }
    // Finding no label counts as a failure, so a view that has not shown the text yet cannot pass.
    return found > 0;
}

// The members are built in declaration order and the initialisers rely on it: the runtime comes
// from the fixture, and the controller takes both the runtime and the model. Replies queued on the
// model reach the controller through the gateway made from the same pointer.
struct Model {
    AppFixture fixture;
    std::unique_ptr<LedgerRuntime> runtime = fixture.runtimeWithDemoLedger();
    std::shared_ptr<ScriptedModel> model = std::make_shared<ScriptedModel>();
    IntelligenceController* controller = new IntelligenceController(*runtime, ModelGateway(model, limits()));

    // Returns a pointer into the runtime's ledger, or null when it holds no active expense, so the
    // tests verify the result before they dereference it.
    const LedgerTransaction* someSpending() const {
        for (const LedgerTransaction& t : runtime->ledger().transactions) {
            if (t.kind == TransactionKind::expense && t.isActive()) return &t;
        }
        return nullptr;
    }
};

}  // namespace

class ModelTextTests : public QObject {
    Q_OBJECT

private slots:
    void chargeExplanation();
    void filingSuggestion();
    void askAnswerAndQuestion();
    void summaryBullets();
};

void ModelTextTests::chargeExplanation() {
    Model m;
    QVERIFY(m.someSpending());
    const LedgerTransaction& t = *m.someSpending();
    // The reply is queued before the click, because the click is what asks the model.
    m.model->enqueue(Reply::structured({{"explanation", kMarkup}, {"confidence", "high"}}));
    SingleTransactionDetail detail(*m.runtime, t);
    detail.explainButton()->click();
    QTRY_VERIFY(m.controller->explanations().contains(t.id));
    QCOMPARE(m.controller->explanations().at(t.id).text, kMarkup);
    QVERIFY(shownLiterally(detail, kMarkup));
}

void ModelTextTests::filingSuggestion() {
    Model m;
    QVERIFY(m.someSpending());
    // A copy takes the suggestion, so the ledger stays as it was and no model reply is needed. The
    // markup goes in as the suggestion's first and last value.
    LedgerTransaction t = *m.someSpending();
    t.suggestion = Suggestion{kMarkup, std::nullopt, TransactionKind::expense, MatchMethod::ai, kMarkup};
    SingleTransactionDetail detail(*m.runtime, t);
    QVERIFY(shownLiterally(detail, kMarkup));  // the headline and the reason
}

void ModelTextTests::askAnswerAndQuestion() {
    Model m;
    AskView view(*m.runtime);
    view.resize(900, 700);
    m.model->enqueue(Reply::plain(kMarkup));
    view.field()->setText(QString::fromStdString("Why <i>this</i>?"));
    view.send();
    QTRY_COMPARE(view.cards().size(), 1);
    QCOMPARE(view.cards()[0]->textLabel()->text(), QString::fromStdString(kMarkup));
    QVERIFY(shownLiterally(view, kMarkup));
    QVERIFY(shownLiterally(view, "Why <i>this</i>?"));
}

void ModelTextTests::summaryBullets() {
    Model m;
    auto bundle = std::make_shared<ReportBundle>();
    bundle->facts = {{"F1", "Spending in March 2026 was $61.00.", {}}};
    ReportContext context;
    context.runtime = m.runtime.get();
    context.bundle = bundle;
    // The card exists before the narrative is asked for, so it has to reach the written state on
    // its own. The key is made from the bundle's filter and the ledger's revision.
    SummaryCard card(context, nullptr);
    const std::string bullet = "You spent $61.00. " + kMarkup;
    m.model->enqueue(Reply::structured({{"bullets", {{{"text", bullet}, {"factIDs", {"F1"}}}}}}));
    m.controller->writeNarrative(IntelligenceController::narrativeKey(bundle->filter, m.runtime->revision()),
                                 bundle->facts);
    QTRY_COMPARE(card.state(), SummaryCard::State::written);
    QVERIFY(shownLiterally(card, bullet));
}

QTEST_MAIN(ModelTextTests)
#include "ModelTextTests.moc"
