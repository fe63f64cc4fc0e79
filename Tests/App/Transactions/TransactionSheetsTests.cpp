// The hand-made entry sheets on a real data file: their own validation sentences, the engine's refusals, what a
// successful save writes, and a failing store (the sheet stays open with everything as typed).

#include <memory>
#include <optional>

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "AppTestSupport.h"
#include "Appearance/Theme.h"
#include "FaultyVFS.h"
#include "Pictures.h"
#include "Reports/CashWallets.h"
#include "Runtime/LedgerRuntime.h"
#include "Transactions/CashWalletView.h"
#include "Transactions/ManualTransactionSheet.h"
#include "Transactions/NoteField.h"
#include "Transactions/SymbolButton.h"
#include "Transactions/TransactionEntrySheets.h"
#include "Transactions/TransactionEdits.h"
#include "TransactionsTestLedger.h"

using namespace mossbridge;
using namespace mossbridge::testing;
using T = TestHousehold;

namespace {

// Presses a sheet's Save and waits for the outcome: a hand-made entry's backup and write are made away from the
// window, and the sheet hears in its turn.
template <typename Sheet>
void saveAndWait(Sheet& sheet, const LedgerRuntime& runtime) {
    sheet.saveButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(!runtime.hasPendingEdit(&sheet), 20000);
}

}  // namespace

class TransactionSheetsTests : public QObject {
    Q_OBJECT

private slots:
    void correctionValidation_data();
    void correctionValidation();
    void correctionSavesAndKeepsHistory();
    void splitValidationAndSave();
    void newWalletValidation_data();
    void newWalletValidation();
    void newWalletWithOpeningCash();
    void manualEntryKindsAndSave();
    void cashMoveLinksABankEntry();
    void entryRowsShareOneAlignment_data();
    void entryRowsShareOneAlignment();
    void failedEntrySavedAgainClearsItsOwnFailure();
    void failingStoreKeepsTheSheetOpenAsTyped();
    void entryWaitsForAWriteInFlight_data();
    void entryWaitsForAWriteInFlight();
    void openSheetsAreCountedAndEscapeDoesNotClose();
    void cashScreen();
    void cashScreenUpdatesInPlace();
};

void TransactionSheetsTests::correctionValidation_data() {
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("message");
    const QString bad = "Enter a valid date and signed amount.";
    QTest::newRow("leading space") << " 2026-02-03" << "-4.50" << "Cafe" << "typo" << bad;
    QTest::newRow("short year") << "26-02-03" << "-4.50" << "Cafe" << "typo" << bad;
    QTest::newRow("slashes") << "2026/02/03" << "-4.50" << "Cafe" << "typo" << bad;
    QTest::newRow("year out of range") << "2201-02-03" << "-4.50" << "Cafe" << "typo" << bad;
    QTest::newRow("three decimals") << "2026-02-03" << "12.345" << "Cafe" << "typo" << bad;
    QTest::newRow("both bad, one message") << "x" << "y" << "Cafe" << "typo" << bad;
    QTest::newRow("zero") << "2026-02-03" << "0" << "Cafe" << "typo"
                          << "Enter a nonzero amount with no more than two decimal places.";
    QTest::newRow("blank description") << "2026-2-3" << "-4.50" << "   " << "typo"
                                       << "Enter a person, business, or description.";
    QTest::newRow("no reason") << "2026-02-03" << "-4.50" << "CORNER CAFE #12 SEATTLE WA" << ""
                               << "Add a brief reason for this correction.";
}

void TransactionSheetsTests::correctionValidation() {
    QFETCH(QString, date);
    QFETCH(QString, amount);
    QFETCH(QString, description);
    QFETCH(QString, reason);
    QFETCH(QString, message);
    AppFixture fixture;
    auto runtime = fixture.runtimeWith(T::make());
    const int revision = runtime->revision();
    TransactionCorrectionSheet sheet(*runtime, fixedID(T::kCoffee));
    sheet.show();
    sheet.dateField()->setText(date);
    sheet.amountField()->setText(amount);
    sheet.descriptionField()->setPlainText(description);
    sheet.reasonField()->setPlainText(reason);
    saveAndWait(sheet, *runtime);
    QCOMPARE(runtime->errorMessage(), message);
    QCOMPARE(sheet.shownError(), message);
    QVERIFY(sheet.isVisible());
    QCOMPARE(sheet.dateField()->text(), date);
    QCOMPARE(sheet.reasonField()->toPlainText(), reason);
    QCOMPARE(runtime->revision(), revision);
    sheet.findChild<QPushButton*>("dismissError")->click();
    QVERIFY(runtime->errorMessage().isEmpty());
    QVERIFY(sheet.shownError().isEmpty());
}

void TransactionSheetsTests::correctionSavesAndKeepsHistory() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWith(T::make());
    TransactionCorrectionSheet sheet(*runtime, fixedID(T::kCoffee));
    QCOMPARE(sheet.dateField()->text(), QString("2026-02-03"));
    QCOMPARE(sheet.amountField()->text(), QString("-4.50"));
    QCOMPARE(sheet.descriptionField()->toPlainText(), QString("CORNER CAFE #12 SEATTLE WA"));
    sheet.show();
    sheet.amountField()->setText("(12.50)");
    sheet.descriptionField()->setPlainText("  Corner Cafe  ");
    sheet.reasonField()->setPlainText("receipt said 12.50 ");
    saveAndWait(sheet, *runtime);
    QVERIFY(runtime->errorMessage().isEmpty());
    QCOMPARE(sheet.result(), int(QDialog::Accepted));
    const LedgerTransaction* t = runtime->ledger().transaction(fixedID(T::kCoffee));
    QCOMPARE(t->amount, Cents{-1250});
    QCOMPARE(t->rawDescription, std::string("Corner Cafe"));
    QCOMPARE(t->revisions->back().reason, std::string("receipt said 12.50 "));
    QCOMPARE(t->originalDetails->amount, Cents{-450});
    QCOMPARE(qt(*runtime->ledger().undoLabel()), QString("Correct transaction"));
    QCOMPARE(backupCount(fixture.backupsFolder(), "manual-entry"), 1);

    // A pending charge can no longer be changed.
    TransactionCorrectionSheet pending(*runtime, fixedID(T::kPending));
    pending.show();
    pending.reasonField()->setPlainText("why");
    saveAndWait(pending, *runtime);
    QCOMPARE(runtime->errorMessage(), QString("This transaction can no longer be changed."));
    QVERIFY(pending.isVisible());
}

void TransactionSheetsTests::splitValidationAndSave() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWith(T::make());
    const UUID groceries = T::categoryNamed(runtime->ledger(), "Groceries");
    const UUID household = T::categoryNamed(runtime->ledger(), "Shopping");
    TransactionSplitSheet sheet(*runtime, fixedID(T::kGroceries));
    sheet.show();
    QCOMPARE(sheet.parts().size(), std::size_t{2});
    QCOMPARE(sheet.parts()[0].categoryID, std::optional<UUID>(groceries));
    QVERIFY(!sheet.parts()[1].categoryID);
    QCOMPARE(sheet.totalsText(), QString::fromUtf8("Total: $82.10 · Remaining: $82.10"));
    QVERIFY(!sheet.removeSplitButton()->isVisibleTo(&sheet));

    sheet.setPart(0, groceries, "abc");
    QCOMPARE(sheet.totalsText(), QString::fromUtf8("Total: $82.10 · Remaining: $82.10"));
    saveAndWait(sheet, *runtime);
    QCOMPARE(runtime->errorMessage(), QString("Choose a category and positive amount for every part."));
    sheet.setPart(0, groceries, "70");
    sheet.setPart(1, household, "17.10");
    QCOMPARE(sheet.totalsText(), QString::fromUtf8("Total: $82.10 · Remaining: −$5.00"));
    saveAndWait(sheet, *runtime);
    QCOMPARE(runtime->errorMessage(),
             QString("Use at least two spending parts, with the same direction, that add up exactly to the transaction."));
    QVERIFY(sheet.isVisible());
    sheet.setPart(1, household, "12.10");
    saveAndWait(sheet, *runtime);
    QCOMPARE(sheet.result(), int(QDialog::Accepted));
    const LedgerTransaction* t = runtime->ledger().transaction(fixedID(T::kGroceries));
    QCOMPARE(t->splits->size(), std::size_t{2});
    QCOMPARE(t->splits->at(0).amount, Cents{-7000});

    // Reopened: positive rows and "Remove Split"; removing every row and saving removes the split.
    TransactionSplitSheet again(*runtime, fixedID(T::kGroceries));
    again.show();
    QCOMPARE(again.parts()[0].amount, QString("70.00"));
    QVERIFY(again.removeSplitButton()->isVisibleTo(&again));
    again.removePart(1);
    again.removePart(0);
    saveAndWait(again, *runtime);
    QVERIFY(!runtime->ledger().transaction(fixedID(T::kGroceries))->splits);
    QCOMPARE(qt(*runtime->ledger().undoLabel()), QString("Remove split"));

    // 50 rows at most.
    TransactionSplitSheet many(*runtime, fixedID(T::kGroceries));
    while (many.parts().size() < 50) many.addPart();
    QVERIFY(!many.addPartButton()->isEnabled());
}

void TransactionSheetsTests::entryWaitsForAWriteInFlight_data() {
    QTest::addColumn<bool>("split");  // else a manual spending entry
    QTest::newRow("manual entry") << false;
    QTest::newRow("split") << true;
}

// An entry saved while another write is in flight (an import's, here a note on the coffee written away from the
// window) waits its turn: the sheet stays open as typed, one click makes one entry, and it closes once saved.
void TransactionSheetsTests::entryWaitsForAWriteInFlight() {
    QFETCH(bool, split);
    AppFixture fixture;
    auto runtime = fixture.runtimeWith(T::make());
    const UUID groceries = T::categoryNamed(runtime->ledger(), "Groceries");
    const std::size_t count = runtime->ledger().transactions.size();
    std::unique_ptr<EntrySheet> sheet;
    if (split) {
        auto* splitting = new TransactionSplitSheet(*runtime, fixedID(T::kGroceries));
        splitting->setPart(0, groceries, "70");
        splitting->setPart(1, T::categoryNamed(runtime->ledger(), "Shopping"), "12.10");
        sheet.reset(splitting);
    } else {
        auto* manual = new ManualTransactionSheet(*runtime, false);
        manual->setAccountID(fixedID(T::kChecking));
        manual->amountField()->setText("12.00");
        manual->descriptionField()->setText("Market stall");
        manual->setCategoryID(groceries);
        sheet.reset(manual);
    }
    sheet->show();
    const int revision = runtime->revision();
    LedgerEdit away;
    away.away = true;
    away.body = [now = runtime->now()](Ledger& ledger) { return ledger.setNote("from the bank", fixedID(T::kCoffee), now); };
    runtime->edit(std::move(away));

    sheet->saveButton()->click();
    sheet->saveButton()->click();  // waiting: the second click makes nothing
    QVERIFY(sheet->isVisible());
    QVERIFY(!sheet->saveButton()->isEnabled());
    QCOMPARE(runtime->revision(), revision);
    if (!split) QCOMPARE(static_cast<ManualTransactionSheet&>(*sheet).descriptionField()->text(), QString("Market stall"));
    QTRY_VERIFY(!runtime->isSaving());

    QCOMPARE(sheet->result(), int(QDialog::Accepted));
    QVERIFY(!sheet->isVisible());
    QVERIFY(runtime->errorMessage().isEmpty());
    QCOMPARE(runtime->revision(), revision + 2);
    QCOMPARE(runtime->ledger().transaction(fixedID(T::kCoffee))->note, std::string("from the bank"));
    if (split) {
        QCOMPARE(runtime->ledger().transaction(fixedID(T::kGroceries))->splits->size(), std::size_t{2});
    } else {
        QCOMPARE(runtime->ledger().transactions.size(), count + 1);
    }
    QCOMPARE(backupCount(fixture.backupsFolder(), "manual-entry"), 1);
}

void TransactionSheetsTests::newWalletValidation_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("opening");
    QTest::addColumn<QString>("date");
    QTest::newRow("blank name") << "   " << "" << "2026-03-15";
    QTest::newRow("negative opening") << "Wallet" << "-5" << "2026-03-15";
    QTest::newRow("not money") << "Wallet" << "lots" << "2026-03-15";
    QTest::newRow("empty date") << "Wallet" << "" << "";
    QTest::newRow("no such day") << "Wallet" << "" << "2025-02-30";
}

void TransactionSheetsTests::newWalletValidation() {
    QFETCH(QString, name);
    QFETCH(QString, opening);
    QFETCH(QString, date);
    AppFixture fixture;
    auto runtime = fixture.runtimeWith(T::make());
    const std::size_t accounts = runtime->ledger().accounts.size();
    NewCashWalletSheet sheet(*runtime);
    sheet.show();
    QCOMPARE(sheet.dateField()->text(), QString("2026-03-15"));
    sheet.nameField()->setText(name);
    sheet.openingField()->setText(opening);
    sheet.dateField()->setText(date);
    saveAndWait(sheet, *runtime);
    QCOMPARE(runtime->errorMessage(), QString("Enter a wallet name, valid date, and nonnegative opening cash."));
    QVERIFY(sheet.isVisible());
    QCOMPARE(sheet.nameField()->text(), name);
    QCOMPARE(runtime->ledger().accounts.size(), accounts);
}

void TransactionSheetsTests::newWalletWithOpeningCash() {
    AppFixture fixture;
    Ledger ledger = T::make();
    ledger.updateSettings([](LedgerSettings& settings) { settings.reportCurrency = "EUR"; });
    auto runtime = fixture.runtimeWith(ledger);
    NewCashWalletSheet sheet(*runtime);
    sheet.show();
    sheet.nameField()->setText(" Travel money ");
    sheet.userPicker()->setCurrentIndex(sheet.userPicker()->findText("Ana"));
    sheet.openingField()->setText("12.34");
    saveAndWait(sheet, *runtime);
    QCOMPARE(sheet.result(), int(QDialog::Accepted));
    const Account* wallet = runtime->ledger().accounts.findFirst([](const Account& a) { return a.name == " Travel money "; });
    QVERIFY(wallet);
    QCOMPARE(wallet->currency, std::string("EUR"));
    QCOMPARE(wallet->userIDs(), std::vector<UUID>{fixedID(T::kAna)});
    const auto entries = CashWallets::entries(runtime->ledger(), wallet->id);
    QCOMPARE(entries.size(), std::size_t{1});
    QCOMPARE(entries[0]->amount, Cents{1234});
    QCOMPARE(entries[0]->kind, TransactionKind::transfer);
    QCOMPARE(entries[0]->rawDescription, std::string("Opening cash"));
}

void TransactionSheetsTests::manualEntryKindsAndSave() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWith(T::make());
    ManualTransactionSheet sheet(*runtime, false);
    sheet.show();
    // The first account in the ledger's order that is not archived.
    QCOMPARE(sheet.accountID(), std::optional<UUID>(runtime->ledger().accounts[0].id));
    sheet.setAccountID(fixedID(T::kChecking));
    QStringList kinds;
    for (int i = 0; i < sheet.kindPicker()->count(); ++i) kinds << sheet.kindPicker()->itemText(i);
    QCOMPARE(kinds, (QStringList{"Spending", "Income", "Gift received", "Refund or reimbursement"}));
    for (const QString& amount : {QString("0"), QString("-5"), QString("(5)")}) {
        sheet.amountField()->setText(amount);
        saveAndWait(sheet, *runtime);
        QCOMPARE(runtime->errorMessage(), QString("Choose an account and enter a valid date and positive amount."));
    }
    sheet.amountField()->setText("$1,234.50");
    sheet.descriptionField()->setText("Market stall");
    saveAndWait(sheet, *runtime);
    QCOMPARE(runtime->errorMessage(), QString("Choose a category that matches spending or income."));
    sheet.setCategoryID(T::categoryNamed(runtime->ledger(), "Groceries"));
    // The note takes line breaks from Return and grows with them; only the button saves.
    sheet.noteField()->setFocus();
    QTest::keyClicks(sheet.noteField(), "eggs");
    QTest::keyClick(sheet.noteField(), Qt::Key_Return);
    QTest::keyClicks(sheet.noteField(), "honey");
    QVERIFY(sheet.isVisible());
    QCOMPARE(sheet.noteField()->shownLines(), 2);
    saveAndWait(sheet, *runtime);
    QCOMPARE(sheet.result(), int(QDialog::Accepted));
    QCOMPARE(qt(*runtime->ledger().undoLabel()), QString("Add manual transaction"));
    bool noted = false;
    for (const LedgerTransaction& t : runtime->ledger().transactions) noted |= t.note == "eggs\nhoney";
    QVERIFY(noted);

    // A gift creates "Gifts received" once, and reuses it.
    for (int round = 0; round < 2; ++round) {
        ManualTransactionSheet gift(*runtime, false);
        gift.show();
        gift.setEntryKind(ManualEntryKind::gift);
        gift.amountField()->setText("20");
        gift.descriptionField()->setText("Grandma");
        saveAndWait(gift, *runtime);
        QCOMPARE(gift.result(), int(QDialog::Accepted));
    }
    int giftCategories = 0;
    for (const LedgerCategory& c : runtime->ledger().categories) giftCategories += c.name == "Gifts received" ? 1 : 0;
    QCOMPARE(giftCategories, 1);
    QCOMPARE(runtime->ledger().categoryNamed("Gifts received")->colorIndex, 4);
}

void TransactionSheetsTests::cashMoveLinksABankEntry() {
    AppFixture fixture;
    Ledger ledger = T::make();
    LedgerTransaction atm = T::transaction(300, T::kChecking, LocalDate{2026, 3, 4}, -4000, "ATM WITHDRAWAL");
    atm.kind = TransactionKind::expense;
    ledger.transactions.put(atm);
    auto runtime = fixture.runtimeWith(ledger);
    ManualTransactionSheet sheet(*runtime, true);
    sheet.show();
    QCOMPARE(sheet.accountID(), std::optional<UUID>(fixedID(T::kWallet)));
    QCOMPARE(sheet.kindPicker()->itemText(0), QString("Cash spent"));
    QCOMPARE(sheet.kindPicker()->count(), 6);
    sheet.amountField()->setText("12.50");
    // The wallet held 50.00 − 8.00 through today.
    QCOMPARE(sheet.balancePreview(), QString("Balance after this entry: $29.50."));
    sheet.setEntryKind(ManualEntryKind::withdrawal);
    QVERIFY(sheet.balancePreview().isEmpty());
    sheet.amountField()->setText("40");
    sheet.setBankID(fixedID(T::kChecking));
    QCOMPARE(sheet.bankEntryPicker()->count(), 2);
    sheet.setExistingID(fixedID(300));
    sheet.dateField()->setText("2026-03-10");
    // Typing a new amount clears the link.
    sheet.amountField()->setText("41");
    QVERIFY(!sheet.existingID());
    sheet.amountField()->setText("40");
    sheet.setExistingID(fixedID(300));
    saveAndWait(sheet, *runtime);
    QCOMPARE(sheet.result(), int(QDialog::Accepted));
    const LedgerTransaction* bank = runtime->ledger().transaction(fixedID(300));
    QVERIFY(bank->transferPairID);
    QCOMPARE(runtime->ledger().transaction(bank->transferPairID)->date, (LocalDate{2026, 3, 4}));

    // Choosing a bank account for a cash-only entry turns a move back into spending.
    ManualTransactionSheet other(*runtime, false);
    other.setAccountID(fixedID(T::kWallet));
    other.setEntryKind(ManualEntryKind::deposit);
    other.setAccountID(fixedID(T::kChecking));
    QCOMPARE(other.entryKind(), ManualEntryKind::spending);
}

void TransactionSheetsTests::entryRowsShareOneAlignment_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("labels");
    const QStringList top{"Account", "Entry", "Amount (positive)", "Date (YYYY-MM-DD)"};
    QTest::newRow("cash spent") << int(ManualEntryKind::spending)
                                << top + QStringList{"Person, business or description", "Category", "Note (optional)"};
    QTest::newRow("gift received") << int(ManualEntryKind::gift)
                                   << top + QStringList{"Person, business or description", "Note (optional)"};
    QTest::newRow("withdrawal into cash") << int(ManualEntryKind::withdrawal)
                                          << top + QStringList{"Bank account", "Bank entry"};
}

// What was seen: in "Add cash transaction" Account, Entry, Amount and Date started 65 px left of "Person, business or
// description", Category and Note, two grids one under the other. Every row's label starts at one left edge and every
// field at another, whichever rows the entry shows, at the sheet's default size; the fields stay put as the entry's
// kind shows other rows.
void TransactionSheetsTests::entryRowsShareOneAlignment() {
    QFETCH(int, kind);
    QFETCH(QStringList, labels);
    AppFixture fixture;
    auto runtime = fixture.runtimeWith(T::make());
    ManualTransactionSheet sheet(*runtime, true);
    sheet.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet));
    sheet.setEntryKind(static_cast<ManualEntryKind>(kind));
    QCoreApplication::processEvents();
    testing::savePicture(sheet.grab(), "add-cash-transaction-" + QString(QTest::currentDataTag()).replace(' ', '-'),
                         "sheets");

    QList<int> labelEdges;
    QList<int> fieldEdges;
    QStringList shown;
    for (QLabel* label : sheet.findChildren<QLabel*>()) {
        if (!labels.contains(label->text())) continue;
        if (!label->isVisibleTo(&sheet)) continue;
        shown << label->text();
        QWidget* field = label->buddy();
        QVERIFY2(field, qPrintable(label->text()));
        QVERIFY(field->isVisibleTo(&sheet));
        labelEdges << label->mapTo(&sheet, QPoint(0, 0)).x();
        fieldEdges << field->mapTo(&sheet, QPoint(0, 0)).x();
    }
    shown.sort();
    labels.sort();
    QCOMPARE(shown, labels);
    for (int edge : labelEdges) QCOMPARE(edge, labelEdges.front());
    for (int edge : fieldEdges) QCOMPARE(edge, fieldEdges.front());
    QVERIFY(fieldEdges.front() > labelEdges.front());
    sheet.setEntryKind(ManualEntryKind::spending);
    QCoreApplication::processEvents();
    QCOMPARE(sheet.amountField()->mapTo(&sheet, QPoint(0, 0)).x(), fieldEdges.front());
}

// A failed entry says it wasn't saved and leaves the sheet as typed; saving the same sheet's entry again takes that
// sentence away.
void TransactionSheetsTests::failedEntrySavedAgainClearsItsOwnFailure() {
    FaultyVFS disk;
    AppFixture fixture;
    auto runtime = fixture.runtimeWith(T::make());
    ManualTransactionSheet sheet(*runtime, true);
    sheet.show();
    sheet.amountField()->setText("3.20");
    sheet.descriptionField()->setText("Bus fare");
    sheet.setCategoryID(T::categoryNamed(runtime->ledger(), "Groceries"));
    disk.failAt(1, true);
    saveAndWait(sheet, *runtime);
    QTRY_VERIFY(!runtime->errorMessage().isEmpty());
    disk.disarm();
    QVERIFY2(runtime->errorMessage().contains("the cash transaction wasn't saved"), qPrintable(runtime->errorMessage()));
    QVERIFY(sheet.isVisible());
    QCOMPARE(sheet.saveButton()->text(), QString("Save Transaction"));
    QVERIFY(sheet.saveButton()->isEnabled());
    saveAndWait(sheet, *runtime);
    QTRY_COMPARE(sheet.result(), int(QDialog::Accepted));
    QCOMPARE(runtime->errorMessage(), QString());
}

void TransactionSheetsTests::failingStoreKeepsTheSheetOpenAsTyped() {
    FaultyVFS disk;
    AppFixture fixture;
    auto runtime = fixture.runtimeWith(T::make());
    const int revision = runtime->revision();
    ManualTransactionSheet sheet(*runtime, false);
    sheet.show();
    sheet.amountField()->setText("9.99");
    sheet.descriptionField()->setText("Bakery");
    sheet.setCategoryID(T::categoryNamed(runtime->ledger(), "Dining"));
    disk.failAt(1, /*sticky=*/true);
    saveAndWait(sheet, *runtime);
    disk.disarm();
    QVERIFY(!runtime->errorMessage().isEmpty());
    QCOMPARE(sheet.shownError(), runtime->errorMessage());
    QVERIFY(sheet.isVisible());
    QCOMPARE(sheet.result(), 0);
    QCOMPARE(sheet.amountField()->text(), QString("9.99"));
    QCOMPARE(sheet.descriptionField()->text(), QString("Bakery"));
    QCOMPARE(runtime->revision(), revision);
    // Mended, the same sheet saves.
    runtime->setErrorMessage(QString());
    saveAndWait(sheet, *runtime);
    QCOMPARE(sheet.result(), int(QDialog::Accepted));
    QCOMPARE(runtime->revision(), revision + 1);
}

void TransactionSheetsTests::openSheetsAreCountedAndEscapeDoesNotClose() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWith(T::make());
    runtime->setErrorMessage("Earlier problem.");
    const int before = runtime->openSheetCount();
    {
        NewCashWalletSheet sheet(*runtime);
        sheet.show();
        QCOMPARE(runtime->openSheetCount(), before + 1);
        QCOMPARE(sheet.shownError(), QString("Earlier problem."));
        QTest::keyClick(&sheet, Qt::Key_Escape);
        QVERIFY(sheet.isVisible());
        QVERIFY(sheet.minimumWidth() >= 450);
        sheet.cancelButton()->click();
        QVERIFY(!sheet.isVisible());
    }
    QCOMPARE(runtime->openSheetCount(), before);
}

void TransactionSheetsTests::cashScreen() {
    AppFixture fixture;
    Ledger empty = Ledger::starter();
    auto none = fixture.runtimeWith(empty);
    {
        CashWalletView view(*none);
        QVERIFY(!view.addEntryButton()->isEnabled());
        QVERIFY(view.newWalletButton()->isEnabled());
        QVERIFY(view.findChild<QWidget*>("cashEmptyState"));
    }
    AppFixture second;
    auto runtime = second.runtimeWith(T::make());
    CashWalletView view(*runtime);
    QVERIFY(view.addEntryButton()->isEnabled());
    auto* balance = view.findChild<QLabel*>("walletBalance");
    QCOMPARE(balance->text(), QString("$42.00"));
    auto* show = view.findChild<QPushButton*>("showInTransactions");
    show->click();
    QCOMPARE(runtime->section(), AppSection::transactions);
    QCOMPARE(runtime->transactionsFocus()->title, QString("Pocket cash"));
    QCOMPARE(runtime->transactionsFocus()->ids.size(), std::size_t{2});
}

void TransactionSheetsTests::cashScreenUpdatesInPlace() {
    AppFixture fixture;
    auto none = fixture.runtimeWith(Ledger::starter());
    {
        // The banknote on the button and in the empty state.
        CashWalletView view(*none);
        auto* symbol = view.findChild<QLabel*>("cashEmptySymbol");
        QVERIFY(symbol);
        QCOMPARE(symbol->text(), Theme::symbolText("banknote"));
        QVERIFY(!symbol->text().isEmpty());
        QCOMPARE(static_cast<SymbolButton*>(view.addEntryButton())->glyph(), Theme::symbolText("banknote"));
        QCOMPARE(view.addEntryButton()->text(), QString::fromUtf8("Add Cash Transaction…"));
    }
    AppFixture second;
    auto runtime = second.runtimeWith(T::make());
    CashWalletView view(*runtime);
    view.resize(900, 700);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    WalletCard* card = view.card(fixedID(T::kWallet));
    QVERIFY(card);
    card->showButton()->setFocus();
    QTRY_VERIFY(card->showButton()->hasFocus());
    // A save of something the screen does not show leaves the page alone.
    Ledger copy = runtime->ledger();
    QVERIFY(saveCopy(*runtime, copy.upsertCategory(LedgerCategory{UUID::random(), "Pets", CategoryGroup::expense, 3}),
                          std::move(copy)));
    QCOMPARE(view.card(fixedID(T::kWallet)), card);
    // A cash entry: the same card, refilled, keeps the focus.
    std::optional<bool> entered;
    runtime->commitEntry(cashEntry(second.now()), nullptr, [&entered](bool saved) { entered = saved; });
    QTRY_VERIFY(entered.has_value());
    QVERIFY(*entered);
    QCOMPARE(view.card(fixedID(T::kWallet)), card);
    QCOMPARE(card->balance()->text(), QString("$29.66"));
    QVERIFY(card->showButton()->hasFocus());
    QCOMPARE(view.findChildren<WalletCard*>().size(), 1);
}

QTEST_MAIN(TransactionSheetsTests)
#include "TransactionSheetsTests.moc"
