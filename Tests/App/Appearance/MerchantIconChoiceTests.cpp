/*
 * Checks that one choice of merchant icon serves a transaction, a report line, a live report
 * widget and the PDF export alike. The tests load a demo ledger, take one suitable expense from it
 * through a shared helper, and compare what the different entry points return for that expense.
 * The expected values come from the ledger itself, so they hold whichever expense the helper
 * finds. Icon resources are configured once, before the first test runs.
 */
#include <QTest>

#include "AppTestSupport.h"
#include "Appearance/AppResources.h"
#include "Appearance/MerchantIconChoice.h"
#include "Appearance/MerchantIconView.h"
#include "Appearance/PDFMerchantIcons.h"
#include "Matching/PaymentServices.h"
#include "Reports/ReportEngine.h"

using namespace mossbridge;

// The icon of a transaction and of a report line, chosen against a real ledger.
class MerchantIconChoiceTests : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void transactionFactsComeFromTheLedger();
    void reportLineTakesItsFirstTransactionStillThere();
    void reportIconFollowsTheLedger();
    void pdfIconsComeFromTheSameChoice();
};

// Returns the first match in ledger order, as a reference into the ledger passed in, so the caller
// must keep that ledger alive and unchanged while using it. The last condition demands that the
// icon's initials equal those of the merchant record's name, which lets the rename test see its
// new name in the icon.
static const LedgerTransaction& filedTransaction(const Ledger& ledger) {
    for (const LedgerTransaction& transaction : ledger.transactions)
        // Filed spending that no payment service carries (a service names the icon after itself).
        if (transaction.merchantID && transaction.categoryID && transaction.kind == TransactionKind::expense &&
            ledger.merchant(transaction.merchantID) && !PaymentServices::detect(transaction.rawDescription) &&
            MerchantIconCatalog::descriptor(MerchantIconChoice::facts(transaction, ledger)).initials ==
                MerchantIconCatalog::initials(ledger.merchant(transaction.merchantID)->name))
            return transaction;
    // qFatal ends the process, so no return value is needed after the loop.
    qFatal("the demo household has no filed spending");
}

// Qt Test calls this once before the other slots, so the resource setup is shared by them.
void MerchantIconChoiceTests::initTestCase() { AppResources::configureMerchantIcons(); }

void MerchantIconChoiceTests::transactionFactsComeFromTheLedger() {
    testing::AppFixture fixture;
    const Ledger ledger = fixture.demoLedger();
    const LedgerTransaction& transaction = filedTransaction(ledger);
    const TransactionIconFacts facts = MerchantIconChoice::facts(transaction, ledger);
    QCOMPARE(facts.name, ReportEngine::merchantIdentity(transaction, ledger).name);
    QCOMPARE(facts.merchantRecordName, ledger.merchant(transaction.merchantID)->name);
    // A missing category name compares as empty text here and so shows up as a failed comparison.
    // The lookup on the right relies on the helper having picked a transaction with a category.
    QCOMPARE(facts.categoryName.value_or(""), ledger.category(transaction.categoryID)->name);
    QCOMPARE(facts.rawDescription, transaction.rawDescription);
    QCOMPARE(MerchantIconChoice::descriptor(transaction, ledger), MerchantIconCatalog::descriptor(facts));
}

void MerchantIconChoiceTests::reportLineTakesItsFirstTransactionStillThere() {
    testing::AppFixture fixture;
    const Ledger ledger = fixture.demoLedger();
    const LedgerTransaction& transaction = filedTransaction(ledger);
    // A fresh random id stands for a transaction deleted since the report was made; it comes first
    // in the list so that the choice has to step over it.
    const UUID gone = UUID::random();
    QCOMPARE(MerchantIconChoice::reportLine("Anything", {gone, transaction.id}, ledger),
             MerchantIconChoice::descriptor(transaction, ledger));
    // With none of its transactions left, the line's name as spending without a category.
    QCOMPARE(MerchantIconChoice::reportLine("Sample Market", {gone}, ledger),
             MerchantIconCatalog::descriptor("Sample Market", std::nullopt, TransactionKind::expense));
    // An empty list of ids also falls back to the name: "Unheard Of Shop" gives U and O from its
    // first two words, and the third word adds nothing.
    const auto fallback = MerchantIconChoice::reportLine("Unheard Of Shop", {}, ledger);
    QCOMPARE(fallback.tone, MerchantIconDescriptor::Tone::neutral);
    QCOMPARE(fallback.initials, std::string("UO"));
}

void MerchantIconChoiceTests::reportIconFollowsTheLedger() {
    testing::AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    // Copied by value, because the ledger it comes from is changed by the save further down.
    const LedgerTransaction transaction = filedTransaction(runtime->ledger());
    MerchantReportIcon icon(*runtime, "Line", {transaction.id}, 20);
    QCOMPARE(icon.cornerRadius(), 4.0);
    QCOMPARE(icon.descriptor(), MerchantIconChoice::descriptor(transaction, runtime->ledger()));
    // The rename is made on a copy and reaches the runtime only through the save. The test never
    // touches the icon in between, so the new initials show that the widget follows the runtime's
    // ledger by itself.
    Ledger copy = runtime->ledger();
    const LedgerDelta delta = copy.renameMerchant(*transaction.merchantID, "Zulu Quebec Traders");
    QVERIFY(mossbridge::testing::saveCopy(*runtime, delta, copy));
    QCOMPARE(icon.descriptor().initials, std::string("ZQ"));
}

void MerchantIconChoiceTests::pdfIconsComeFromTheSameChoice() {
    testing::AppFixture fixture;
    const Ledger ledger = fixture.demoLedger();
    const LedgerTransaction& transaction = filedTransaction(ledger);
    const auto descriptor = MerchantIconChoice::descriptor(transaction, ledger);
    const PDFMerchantIcon icon = PDFMerchantIcons::source().forTransaction(transaction, ledger);
    QCOMPARE(icon.symbol, descriptor.symbol);
    QCOMPARE(icon.initials, descriptor.initials);
    // The two tones are separate enum types compared by number, so their values have to stay in
    // step.
    QCOMPARE(int(icon.tone), int(descriptor.tone));
    // A logo without a picture (every brand here) gives no file; a purpose picture gives its file.
    QVERIFY(!PDFMerchantIcons::source().forName("Zelle", std::nullopt, TransactionKind::transfer).logoFile);
    const auto rent = PDFMerchantIcons::source().forName("Rent", std::nullopt, TransactionKind::expense);
    QVERIFY(rent.logoFile.has_value());
    QVERIFY(rent.logoFile->ends_with("PreparedMerchantIcons/prepared-rent.png"));
}

QTEST_MAIN(MerchantIconChoiceTests)
#include "MerchantIconChoiceTests.moc"
