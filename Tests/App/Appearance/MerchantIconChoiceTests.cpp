#include <QTest>

#include "AppTestSupport.h"
#include "Appearance/MerchantIconChoice.h"
#include "Appearance/MerchantIconView.h"
#include "Reports/ReportEngine.h"

using namespace mossbridge;

// The icon of a transaction and of a report line, chosen against a real ledger.
class MerchantIconChoiceTests : public QObject {
    Q_OBJECT

private slots:
    void transactionFactsComeFromTheLedger();
    void reportLineTakesItsFirstTransactionStillThere();
    void reportIconFollowsTheLedger();
};

static const LedgerTransaction& filedTransaction(const Ledger& ledger) {
    for (const LedgerTransaction& transaction : ledger.transactions)
        if (transaction.merchantID && transaction.categoryID && transaction.kind == TransactionKind::expense &&
            ledger.merchant(transaction.merchantID))
            return transaction;
    qFatal("the demo household has no filed spending");
}

void MerchantIconChoiceTests::transactionFactsComeFromTheLedger() {
    testing::AppFixture fixture;
    const Ledger ledger = fixture.demoLedger();
    const LedgerTransaction& transaction = filedTransaction(ledger);
    const TransactionIconFacts facts = MerchantIconChoice::facts(transaction, ledger);
    QCOMPARE(facts.name, ReportEngine::merchantIdentity(transaction, ledger).name);
    QCOMPARE(facts.merchantRecordName, ledger.merchant(transaction.merchantID)->name);
    QCOMPARE(facts.categoryName.value_or(""), ledger.category(transaction.categoryID)->name);
    QCOMPARE(facts.rawDescription, transaction.rawDescription);
    QCOMPARE(MerchantIconChoice::descriptor(transaction, ledger), MerchantIconCatalog::descriptor(facts));
}

void MerchantIconChoiceTests::reportLineTakesItsFirstTransactionStillThere() {
    testing::AppFixture fixture;
    const Ledger ledger = fixture.demoLedger();
    const LedgerTransaction& transaction = filedTransaction(ledger);
    const UUID gone = UUID::random();
    QCOMPARE(MerchantIconChoice::reportLine("Anything", {gone, transaction.id}, ledger),
             MerchantIconChoice::descriptor(transaction, ledger));
    // With none of its transactions left, the line's name as spending without a category.
    QCOMPARE(MerchantIconChoice::reportLine("Sample Market", {gone}, ledger),
             MerchantIconCatalog::descriptor("Sample Market", std::nullopt, TransactionKind::expense));
    const auto fallback = MerchantIconChoice::reportLine("Unheard Of Shop", {}, ledger);
    QCOMPARE(fallback.tone, MerchantIconDescriptor::Tone::neutral);
    QCOMPARE(fallback.initials, std::string("UO"));
}

void MerchantIconChoiceTests::reportIconFollowsTheLedger() {
    testing::AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    const LedgerTransaction transaction = filedTransaction(runtime->ledger());
    MerchantReportIcon icon(*runtime, "Line", {transaction.id}, 20);
    QCOMPARE(icon.cornerRadius(), 4.0);
    QCOMPARE(icon.descriptor(), MerchantIconChoice::descriptor(transaction, runtime->ledger()));
    Ledger copy = runtime->ledger();
    const LedgerDelta delta = copy.renameMerchant(*transaction.merchantID, "Zulu Quebec Traders");
    QVERIFY(runtime->save(delta, copy));
    QCOMPARE(icon.descriptor().initials, std::string("ZQ"));
}

QTEST_MAIN(MerchantIconChoiceTests)
#include "MerchantIconChoiceTests.moc"
