// The hand-made entry sheets on a real data file: their own validation sentences, the engine's refusals, what a
// successful save writes, and a failing store (the sheet stays open with everything as typed).

#include <chrono>
#include <memory>
#include <optional>
#include <thread>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "AppTestSupport.h"
#include "Appearance/SkinStore.h"
#include "Appearance/Theme.h"
#include "Controls/SheetSave.h"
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
    void initTestCase() { SkinStore::shared().applyAppearance(); }
    void correctionValidation_data();
    void correctionValidation();
    void correctionSavesAndKeepsHistory();
    void splitValidationAndSave();
    void newWalletValidation_data();
    void newWalletValidation();
    void newWalletWithOpeningCash();
    void newWalletPressedAgainAfterARefusalIsTheSameWallet();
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
    void fieldsAreHeldUntilTheOutcome_data();
    void fieldsAreHeldUntilTheOutcome();
    void aSheetShowsOnlyItsOwnFailure_data();
    void aSheetShowsOnlyItsOwnFailure();
    void aRefusalGoesOnceTheEntryIsSaved_data();
    void aRefusalGoesOnceTheEntryIsSaved();
    void manualEntryValidation_data();
    void manualEntryValidation();
    void anErrorMovesNoButton_data();
    void anErrorMovesNoButton();
    void noSheetScrollsSideways_data();
    void noSheetScrollsSideways();
    void cashScreenFitsLongNames();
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
    // "Add Part" with its plus and each row's remove button with its minus in a circle, from the symbol font.
    auto* addPart = qobject_cast<SymbolButton*>(sheet.addPartButton());
    QVERIFY(addPart);
    QVERIFY(!Theme::symbolText("plus").isEmpty());
    QCOMPARE(addPart->glyph(), Theme::symbolText("plus"));
    QCOMPARE(addPart->text(), QString("Add Part"));
    const QList<QToolButton*> removes = sheet.findChildren<QToolButton*>("removePart");
    QCOMPARE(removes.size(), 2);
    QVERIFY(!Theme::symbolText("minus.circle").isEmpty());
    QCOMPARE(removes[0]->text(), Theme::symbolText("minus.circle"));
    QCOMPARE(removes[0]->font().family(), Theme::symbolFont(18).family());
    QCOMPARE(removes[0]->accessibleName(), QString("Remove"));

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
    LedgerEdit away(QString(), LedgerEdit::keyedByRecords(), [now = runtime->now()](Ledger& ledger) {
        return ledger.setNote("from the bank", fixedID(T::kCoffee), now);
    });
    away.away = true;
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

// "Create Wallet" refused by the disk, then pressed again in the same sheet, makes the very wallet (and opening cash)
// the refused press would have made: one wallet more, and nothing of the refusal is left unsaved.
void TransactionSheetsTests::newWalletPressedAgainAfterARefusalIsTheSameWallet() {
    FaultyVFS disk;
    AppFixture fixture;
    auto runtime = fixture.runtimeWith(T::make());
    QVERIFY(waitForWorker(*runtime));
    // The writes of an entry's safety backup, so that the disk refuses the entry's own write, after its backup.
    disk.failAt(0);
    QVERIFY(backUpBeforeImport(*runtime));
    const std::int64_t backupWrites = disk.operations();
    const std::size_t wallets = CashWallets::wallets(runtime->ledger()).size();
    NewCashWalletSheet sheet(*runtime);
    sheet.show();
    sheet.nameField()->setText("Travel money");
    sheet.openingField()->setText("12.34");
    disk.failAt(backupWrites + 1, /*sticky=*/true);
    saveAndWait(sheet, *runtime);
    QVERIFY(disk.tripped());
    disk.disarm();
    QVERIFY2(runtime->errorMessage().startsWith("Mossbridge couldn't save the new cash wallet"),
             qPrintable(runtime->errorMessage()));
    QCOMPARE(runtime->unsavedChangeCount(), 1);
    QCOMPARE(CashWallets::wallets(runtime->ledger()).size(), wallets);

    saveAndWait(sheet, *runtime);
    QCOMPARE(sheet.result(), int(QDialog::Accepted));
    QCOMPARE(CashWallets::wallets(runtime->ledger()).size(), wallets + 1);
    QVERIFY2(runtime->errorMessage().isEmpty(), qPrintable(runtime->errorMessage()));
    QCOMPARE(runtime->unsavedChangeCount(), 0);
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
        QCOMPARE(runtime->errorMessage(), QString("Enter a positive amount, such as 12.50."));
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
        // The window's error is not the sheet's: it opens saying nothing of it.
        QCOMPARE(sheet.shownError(), QString());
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
        // "New Cash Wallet…" with its plus, drawn from the symbol font, not typed into its title.
        auto* newWallet = qobject_cast<SymbolButton*>(view.newWalletButton());
        QVERIFY(newWallet);
        QVERIFY(!newWallet->glyph().isEmpty());
        QCOMPARE(newWallet->glyph(), Theme::symbolText("plus"));
        QCOMPARE(newWallet->text(), QString::fromUtf8("New Cash Wallet…"));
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
    runtime->commitEntry("the entry", LedgerEdit::keyedByRecords(), cashEntry(second.now()), nullptr,
                         [&entered](bool saved) { entered = saved; });
    QTRY_VERIFY(entered.has_value());
    QVERIFY(*entered);
    QCOMPARE(view.card(fixedID(T::kWallet)), card);
    QCOMPARE(card->balance()->text(), QString("$29.66"));
    QTRY_VERIFY(card->showButton()->hasFocus());
    QCOMPARE(view.findChildren<WalletCard*>().size(), 1);
}

namespace {

// A write in flight that takes a while, written away from the window (as an import's): an entry saved meanwhile waits
// its turn, its button reading "Saving…".
void holdTheQueue(LedgerRuntime& runtime, std::chrono::milliseconds takes) {
    LedgerEdit write("the note", LedgerEdit::keyedByRecords(), [takes, now = runtime.now()](Ledger& ledger) {
        std::this_thread::sleep_for(takes);
        return ledger.setNote("from the bank", fixedID(T::kSalary), now);
    });
    write.away = true;
    runtime.edit(std::move(write));
}

// The controls of a sheet the user can change or press, shown.
QList<QWidget*> controlsOf(QWidget* sheet) {
    QList<QWidget*> controls;
    for (QWidget* widget : sheet->findChildren<QWidget*>()) {
        const bool control = qobject_cast<QLineEdit*>(widget) || qobject_cast<QPlainTextEdit*>(widget) ||
                             qobject_cast<QComboBox*>(widget) || qobject_cast<QAbstractButton*>(widget);
        if (control && widget->isVisibleTo(sheet)) controls << widget;
    }
    return controls;
}

QString describe(const QWidget* widget) {
    QString text = widget->objectName();
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) text += " \"" + button->text() + "\"";
    return text + " (" + widget->metaObject()->className() + ")";
}

// One entry sheet, filled in so that it saves, with the button that saves it, a field to type into and what the
// ledger holds once it was saved as filled in.
struct Filled {
    EntrySheet* sheet;
    QPushButton* pressed;
    std::function<QWidget*()> field;
    std::function<bool(const Ledger&)> saved;
};

struct EntryCase {
    const char* name;
    std::function<Filled(LedgerRuntime&)> make;
};

bool enteredAs(const Ledger& ledger, const std::string& description, Cents amount) {
    for (const LedgerTransaction& t : ledger.transactions) {
        if (t.rawDescription == description && t.amount == amount) return true;
    }
    return false;
}

// The amount field of a split sheet's first part.
QLineEdit* firstPartAmount(QWidget* sheet) {
    for (QLineEdit* field : sheet->findChildren<QLineEdit*>()) {
        if (field->placeholderText() == "Amount") return field;
    }
    return nullptr;
}

// A picture of `widget` in the folder MOSSBRIDGE_SCREENSHOTS names, when it names one.
void shoot(QWidget* widget, const QString& name) {
    const QString folder = qEnvironmentVariable("MOSSBRIDGE_SCREENSHOTS");
    if (folder.isEmpty()) return;
    QDir().mkpath(folder);
    widget->grab().save(folder + "/" + QString(name).replace(' ', '-').remove(',') + ".png");
}

const EntryCase kEntryCases[] = {
    {"cash transaction",
     [](LedgerRuntime& runtime) -> Filled {
         auto* sheet = new ManualTransactionSheet(runtime, true);
         sheet->amountField()->setText("12.00");
         sheet->descriptionField()->setText("Market stall");
         sheet->setCategoryID(T::categoryNamed(runtime.ledger(), "Groceries"));
         return {sheet, sheet->saveButton(), [sheet] { return sheet->amountField(); }, [](const Ledger& ledger) {
                     return enteredAs(ledger, "Market stall", -1200);
                 }};
     }},
    {"manual transaction",
     [](LedgerRuntime& runtime) -> Filled {
         auto* sheet = new ManualTransactionSheet(runtime, false);
         sheet->setAccountID(fixedID(T::kChecking));
         sheet->amountField()->setText("12.00");
         sheet->descriptionField()->setText("Market stall");
         sheet->setCategoryID(T::categoryNamed(runtime.ledger(), "Groceries"));
         return {sheet, sheet->saveButton(), [sheet] { return sheet->amountField(); }, [](const Ledger& ledger) {
                     return enteredAs(ledger, "Market stall", -1200);
                 }};
     }},
    {"new cash wallet",
     [](LedgerRuntime& runtime) -> Filled {
         auto* sheet = new NewCashWalletSheet(runtime);
         sheet->nameField()->setText("Travel money");
         sheet->openingField()->setText("12.00");
         return {sheet, sheet->saveButton(), [sheet] { return sheet->openingField(); }, [](const Ledger& ledger) {
                     const Account* wallet =
                         ledger.accounts.findFirst([](const Account& a) { return a.name == "Travel money"; });
                     return wallet && ledger.cashBalance(wallet->id, LocalDate{2026, 3, 15}) == 1200;
                 }};
     }},
    {"correction",
     [](LedgerRuntime& runtime) -> Filled {
         auto* sheet = new TransactionCorrectionSheet(runtime, fixedID(T::kCoffee));
         sheet->amountField()->setText("-12.00");
         sheet->reasonField()->setPlainText("receipt");
         return {sheet, sheet->saveButton(), [sheet] { return sheet->amountField(); }, [](const Ledger& ledger) {
                     return ledger.transaction(fixedID(T::kCoffee))->amount == -1200;
                 }};
     }},
    {"split",
     [](LedgerRuntime& runtime) -> Filled {
         auto* sheet = new TransactionSplitSheet(runtime, fixedID(T::kGroceries));
         sheet->setPart(0, T::categoryNamed(runtime.ledger(), "Groceries"), "70");
         sheet->setPart(1, T::categoryNamed(runtime.ledger(), "Shopping"), "12.10");
         return {sheet, sheet->saveButton(), [sheet] { return firstPartAmount(sheet); }, [](const Ledger& ledger) {
                     const auto& splits = ledger.transaction(fixedID(T::kGroceries))->splits;
                     return splits && splits->size() == 2 && splits->at(0).amount == -7000;
                 }};
     }},
    {"split removed",
     [](LedgerRuntime& runtime) -> Filled {
         std::optional<bool> split;
         const UUID groceries = T::categoryNamed(runtime.ledger(), "Groceries");
         const UUID shopping = T::categoryNamed(runtime.ledger(), "Shopping");
         runtime.commitEntry(
             QStringLiteral("the entry"), LedgerEdit::keyedByRecords(),
             [groceries, shopping, now = runtime.now()](Ledger& ledger) {
                 return ledger.splitTransaction(fixedID(T::kGroceries),
                                                {TransactionSplit{UUID::random(), groceries, -7000, ""},
                                                 TransactionSplit{UUID::random(), shopping, -1210, ""}},
                                                now);
             },
             nullptr, [&split](bool saved) { split = saved; });
         [&split] { QTRY_VERIFY_WITH_TIMEOUT(split.has_value(), 20000); }();
         auto* sheet = new TransactionSplitSheet(runtime, fixedID(T::kGroceries));
         return {sheet, sheet->removeSplitButton(), [sheet] { return firstPartAmount(sheet); }, [](const Ledger& ledger) {
                     return !ledger.transaction(fixedID(T::kGroceries))->splits;
                 }};
     }},
};

}  // namespace

void TransactionSheetsTests::fieldsAreHeldUntilTheOutcome_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("fails");
    for (std::size_t i = 0; i < std::size(kEntryCases); ++i) {
        QTest::addRow("%s, saved", kEntryCases[i].name) << int(i) << false;
        QTest::addRow("%s, failed", kEntryCases[i].name) << int(i) << true;
    }
}

// What was seen: while "Save Transaction" read "Saving…" every field stayed editable; the amount changed from 12.00 to
// 99.00 meanwhile, the sheet closed and −12.00 was stored, with no word. And in the split sheet "Remove Split" made
// "Save Split" read "Saving…" while it kept its own title and stayed enabled. From the press (here from the keyboard)
// until the outcome the button pressed reads "Saving…" and every other control but Cancel is held; the focus waits
// beside the button, so keys typed meanwhile change nothing; what is written is what the sheet showed; a failure
// gives everything back as typed, the focus on the button again.
void TransactionSheetsTests::fieldsAreHeldUntilTheOutcome() {
    QFETCH(int, index);
    QFETCH(bool, fails);
    FaultyVFS disk;
    AppFixture fixture;
    auto runtime = fixture.runtimeWith(T::make());
    const Filled filled = kEntryCases[index].make(*runtime);
    std::unique_ptr<EntrySheet> sheet(filled.sheet);
    QPointer<QPushButton> pressed = filled.pressed;
    sheet->show();
    sheet->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(sheet.get()));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QWidget* field = filled.field();
    QVERIFY(field && field->isVisible());
    QVERIFY(pressed && pressed->isVisible() && pressed->isEnabled());
    const QString title = pressed->text();
    QMap<QWidget*, QString> texts;
    for (QWidget* control : controlsOf(sheet.get())) {
        if (auto* line = qobject_cast<QLineEdit*>(control)) texts[control] = line->text();
        if (auto* area = qobject_cast<QPlainTextEdit*>(control)) texts[control] = area->toPlainText();
        if (auto* picker = qobject_cast<QComboBox*>(control)) texts[control] = picker->currentText();
    }
    QMap<QAbstractButton*, QString> titles;
    for (QAbstractButton* button : sheet->findChildren<QAbstractButton*>()) titles[button] = button->text();

    // Two writes before it: the first lands while the entry still waits behind the second.
    const int revision = runtime->revision();
    holdTheQueue(*runtime, std::chrono::milliseconds(600));
    holdTheQueue(*runtime, std::chrono::milliseconds(800));
    pressed->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(pressed->hasFocus());
    QTest::keyClick(pressed, Qt::Key_Space);
    QVERIFY(runtime->hasPendingEdit(sheet.get()));

    // Only the button pressed reads "Saving…"; everything else but Cancel is held, and keeps its title.
    const auto everythingHeld = [&] {
        QCOMPARE(pressed->text(), QString::fromUtf8(SheetSave::kSavingTitle));
        for (QWidget* control : controlsOf(sheet.get())) {
            if (control == sheet->cancelButton() || control->objectName() == "dismissError") continue;
            QVERIFY2(!control->isEnabled(), qPrintable(describe(control) + " is not held"));
            if (auto* button = qobject_cast<QAbstractButton*>(control); button && button != pressed) {
                QCOMPARE(button->text(), titles.value(button));
            }
        }
    };
    everythingHeld();
    if (QTest::currentTestFailed()) return;
    shoot(sheet.get(), QString("held-") + QTest::currentDataTag());
    // The focus waits beside the button: keys typed there, or into a field, change nothing.
    QTRY_COMPARE(QApplication::focusWidget(), pressed->parentWidget());
    QTest::keyClicks(QApplication::focusWidget(), "99");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
    QTest::keyClicks(field, "99");
    QVERIFY(runtime->hasPendingEdit(sheet.get()));
    for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
        QString now;
        if (auto* line = qobject_cast<QLineEdit*>(it.key())) now = line->text();
        if (auto* area = qobject_cast<QPlainTextEdit*>(it.key())) now = area->toPlainText();
        if (auto* picker = qobject_cast<QComboBox*>(it.key())) now = picker->currentText();
        QCOMPARE(now, it.value());
    }
    // What was seen: once the write before it landed, the split sheet's "Add Part" was available again while
    // "Save Split" still read "Saving…"; a press added a row that was not saved. Whatever lands meanwhile, every
    // control stays held for the whole wait.
    QTRY_VERIFY_WITH_TIMEOUT(runtime->revision() > revision, 10000);
    QVERIFY(runtime->hasPendingEdit(sheet.get()));
    everythingHeld();
    if (QTest::currentTestFailed()) return;
    if (fails) disk.failAt(1, /*sticky=*/true);
    QTRY_VERIFY_WITH_TIMEOUT(!runtime->hasPendingEdit(sheet.get()), 20000);
    disk.disarm();

    if (!fails) {
        QCOMPARE(sheet->result(), int(QDialog::Accepted));
        QVERIFY(filled.saved(runtime->ledger()));
        return;
    }
    // A failure gives everything back as typed, and the focus to the button.
    QTRY_VERIFY(!runtime->errorMessage().isEmpty());
    QVERIFY(sheet->isVisible());
    QVERIFY(!runtime->hasPendingEdit(sheet.get()));
    QCOMPARE(pressed->text(), title);
    for (QWidget* control : controlsOf(sheet.get())) {
        if (control->objectName() == "addPart") continue;  // its own rule: 50 rows at most
        QVERIFY2(control->isEnabled(), qPrintable(describe(control) + " was not given back"));
    }
    for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
        if (auto* line = qobject_cast<QLineEdit*>(it.key())) QCOMPARE(line->text(), it.value());
        if (auto* area = qobject_cast<QPlainTextEdit*>(it.key())) QCOMPARE(area->toPlainText(), it.value());
    }
    QTRY_VERIFY(pressed->hasFocus());
    QVERIFY(!filled.saved(runtime->ledger()));
}

void TransactionSheetsTests::aSheetShowsOnlyItsOwnFailure_data() {
    QTest::addColumn<int>("index");
    for (std::size_t i = 0; i < std::size(kEntryCases); ++i) QTest::addRow("%s", kEntryCases[i].name) << int(i);
}

// What was seen: with "Enter a positive monthly goal, or leave it empty." on the window's bar, a fresh, untouched
// "Add Transaction…" sheet opened saying "Could not save this entry" with that sentence, and its "OK" wiped the
// window's error. A sheet shows its own save's failure only; its "OK" puts that away and leaves the others.
void TransactionSheetsTests::aSheetShowsOnlyItsOwnFailure() {
    QFETCH(int, index);
    FaultyVFS disk;
    AppFixture fixture;
    auto runtime = fixture.runtimeWith(T::make());
    const QString goal = "Enter a positive monthly goal, or leave it empty.";
    const QString model = "The on-device model couldn't summarize this report.";
    runtime->setErrorMessage(goal);
    runtime->showNotice("report summary", model);
    const Filled filled = kEntryCases[index].make(*runtime);
    std::unique_ptr<EntrySheet> sheet(filled.sheet);
    sheet->show();
    QVERIFY(QTest::qWaitForWindowExposed(sheet.get()));
    QCOMPARE(sheet->shownError(), QString());
    QVERIFY(!sheet->findChild<QWidget*>("sheetError")->isVisible());

    // Its own failure, and nothing else, is what it shows.
    QSignalSpy failed(runtime.get(), &LedgerRuntime::writeFailed);
    disk.failAt(1, /*sticky=*/true);
    filled.pressed->click();
    QTRY_VERIFY_WITH_TIMEOUT(!runtime->hasPendingEdit(sheet.get()), 20000);
    disk.disarm();
    QCOMPARE(failed.count(), 1);
    const QString own = failed.at(0).at(0).toString();
    QCOMPARE(sheet->shownError(), own);
    QVERIFY(runtime->errorMessage().contains(own));
    QVERIFY(runtime->errorMessage().contains(model));

    // "OK" puts the sheet's failure away; the window keeps what is not the sheet's.
    sheet->findChild<QPushButton*>("dismissError")->click();
    QCOMPARE(sheet->shownError(), QString());
    QVERIFY(runtime->errorMessage().contains(model));

    // Saved again, the sheet closes and its failure leaves the bar; the model's stays.
    filled.pressed->click();
    QTRY_VERIFY_WITH_TIMEOUT(!runtime->hasPendingEdit(sheet.get()), 20000);
    QCOMPARE(sheet->result(), int(QDialog::Accepted));
    QCOMPARE(runtime->errorMessage(), model);
}

namespace {

// A sheet filled in with what it refuses, a way to mend it as typed, and the field to type into.
struct Refused {
    EntrySheet* sheet;
    QString sentence;
    std::function<QLineEdit*()> field;
    QString mended;
};

struct RefusalCase {
    const char* name;
    std::function<Refused(LedgerRuntime&)> make;
};

const RefusalCase kRefusalCases[] = {
    {"correction",
     [](LedgerRuntime& runtime) -> Refused {
         auto* sheet = new TransactionCorrectionSheet(runtime, fixedID(T::kCoffee));
         sheet->amountField()->setText("7,67");
         sheet->reasonField()->setPlainText("receipt");
         return {sheet, "Enter a valid date and signed amount.", [sheet] { return sheet->amountField(); }, "7.67"};
     }},
    {"cash transaction",
     [](LedgerRuntime& runtime) -> Refused {
         auto* sheet = new ManualTransactionSheet(runtime, true);
         sheet->amountField()->setText("12,50");
         sheet->descriptionField()->setText("Market stall");
         sheet->setCategoryID(T::categoryNamed(runtime.ledger(), "Groceries"));
         return {sheet, "Enter a positive amount, such as 12.50.", [sheet] { return sheet->amountField(); }, "12.50"};
     }},
    {"new cash wallet",
     [](LedgerRuntime& runtime) -> Refused {
         auto* sheet = new NewCashWalletSheet(runtime);
         sheet->nameField()->setText("Travel money");
         sheet->openingField()->setText("-5");
         return {sheet, "Enter a wallet name, valid date, and nonnegative opening cash.",
                 [sheet] { return sheet->openingField(); }, "5"};
     }},
    {"split",
     [](LedgerRuntime& runtime) -> Refused {
         auto* sheet = new TransactionSplitSheet(runtime, fixedID(T::kGroceries));
         sheet->setPart(0, T::categoryNamed(runtime.ledger(), "Groceries"), "70");
         sheet->setPart(1, T::categoryNamed(runtime.ledger(), "Shopping"), "12,10");
         return {sheet, "Choose a category and positive amount for every part.", [sheet] {
                     QLineEdit* last = nullptr;
                     for (QLineEdit* field : sheet->findChildren<QLineEdit*>()) {
                         if (field->placeholderText() == "Amount" && field->text() == "12,10") last = field;
                     }
                     return last;
                 },
                 "12.10"};
     }},
};

}  // namespace

void TransactionSheetsTests::aRefusalGoesOnceTheEntryIsSaved_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("cancelled");
    for (std::size_t i = 0; i < std::size(kRefusalCases); ++i) {
        QTest::addRow("%s, mended and saved", kRefusalCases[i].name) << int(i) << false;
        QTest::addRow("%s, cancelled", kRefusalCases[i].name) << int(i) << true;
    }
}

// What was seen: a correction refused for "7,67" and then saved with "7.67" closed, and left
// "Enter a valid date and signed amount." on the window's bar. A refusal of what was typed is the sheet's: it goes
// from the sheet as soon as a field changes, and from the bar once the entry is saved or the sheet cancelled; the
// window's other errors stay.
void TransactionSheetsTests::aRefusalGoesOnceTheEntryIsSaved() {
    QFETCH(int, index);
    QFETCH(bool, cancelled);
    AppFixture fixture;
    auto runtime = fixture.runtimeWith(T::make());
    const QString model = "The on-device model couldn't summarize this report.";
    runtime->showNotice("report summary", model);
    const Refused refused = kRefusalCases[index].make(*runtime);
    QPointer<EntrySheet> sheet(refused.sheet);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->show();
    QVERIFY(QTest::qWaitForWindowExposed(sheet));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    sheet->saveButton()->click();
    QCOMPARE(sheet->shownError(), refused.sentence);
    QVERIFY(runtime->errorMessage().contains(refused.sentence));
    QVERIFY(runtime->errorMessage().contains(model));

    if (cancelled) {
        sheet->cancelButton()->click();
        QTRY_VERIFY(!sheet);
        QCOMPARE(runtime->errorMessage(), model);
        return;
    }
    // Typed into, the sheet no longer speaks of what its field held.
    QLineEdit* field = refused.field();
    QVERIFY(field);
    field->selectAll();
    QTest::keyClicks(field, refused.mended);
    QCOMPARE(sheet->shownError(), QString());
    sheet->saveButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(!sheet || sheet->result() == int(QDialog::Accepted), 20000);
    QCOMPARE(runtime->errorMessage(), model);
}

void TransactionSheetsTests::manualEntryValidation_data() {
    QTest::addColumn<bool>("wallet");  // a cash wallet to choose (else the cash sheet has no account)
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("message");
    const QString amount = "Enter a positive amount, such as 12.50.";
    const QString all = "Choose an account and enter a valid date and positive amount.";
    // What was seen: "12,50" gave the sentence that names all three fields when only the amount was wrong. A comma
    // reads as a thousands separator ("1,250.00"), so it stays refused, and the sentence names the amount alone.
    QTest::newRow("decimal comma") << true << "12,50" << "2026-03-15" << amount;
    QTest::newRow("zero") << true << "0" << "2026-03-15" << amount;
    QTest::newRow("negative") << true << "-5" << "2026-03-15" << amount;
    QTest::newRow("in parentheses") << true << "(5)" << "2026-03-15" << amount;
    QTest::newRow("empty amount") << true << "" << "2026-03-15" << amount;
    QTest::newRow("no such day") << true << "12.50" << "2026-02-30" << "Enter a valid date as YYYY-MM-DD.";
    QTest::newRow("no wallet") << false << "12.50" << "2026-03-15" << "Choose an account.";
    // More than one field wrong: the one sentence that names them all.
    QTest::newRow("no wallet, no amount") << false << "" << "2026-03-15" << all;
    QTest::newRow("bad date and amount") << true << "12,50" << "15/03/2026" << all;
    QTest::newRow("all three") << false << "x" << "" << all;
}

void TransactionSheetsTests::manualEntryValidation() {
    QFETCH(bool, wallet);
    QFETCH(QString, amount);
    QFETCH(QString, date);
    QFETCH(QString, message);
    AppFixture fixture;
    Ledger ledger = T::make();
    if (!wallet) ledger.accounts.eraseIf([](const Account& a) { return a.type == AccountType::cash; });
    auto runtime = fixture.runtimeWith(ledger);
    const int revision = runtime->revision();
    ManualTransactionSheet sheet(*runtime, true);
    sheet.show();
    QCOMPARE(sheet.accountID().has_value(), wallet);
    sheet.amountField()->setText(amount);
    sheet.dateField()->setText(date);
    sheet.descriptionField()->setText("Market stall");
    saveAndWait(sheet, *runtime);
    QCOMPARE(runtime->errorMessage(), message);
    QCOMPARE(sheet.shownError(), message);
    QVERIFY(sheet.isVisible());
    QCOMPARE(sheet.amountField()->text(), amount);
    QCOMPARE(sheet.dateField()->text(), date);
    QCOMPARE(runtime->revision(), revision);
}

namespace {

// The entry sheets as the tests below open them, over a household whose names are long where a sheet shows them.
struct Opened {
    const char* name;
    std::function<EntrySheet*(LedgerRuntime&)> make;
};

const char* const kLongCategory = "Dining out, takeaway and coffee with friends and family";
const char* const kLongAccount = "Joint checking at the credit union down the road, shared for the household bills";
const char* const kLongPerson = "Alexandra Catherine Montgomery-Fitzwilliam of the house on the corner";
const char* const kLongBankText = "ATM WITHDRAWAL 0042 FIRST COMMUNITY CREDIT UNION MAIN STREET BRANCH SEATTLE WA 98101";

Ledger longNamedHousehold() {
    Ledger ledger = T::make();
    ledger.categories.push_back(LedgerCategory{UUID::random(), kLongCategory, CategoryGroup::expense, 3});
    ledger.categories.push_back(LedgerCategory{UUID::random(), std::string(kLongCategory) + " (income)",
                                               CategoryGroup::income, 2});
    ledger.people.update(0, [](Person& person) { person.name = kLongPerson; });
    for (std::size_t i = 0; i < ledger.accounts.size(); ++i) {
        ledger.accounts.update(i, [](Account& account) {
            if (account.id == fixedID(T::kChecking)) account.name = kLongAccount;
            if (account.id == fixedID(T::kWallet)) account.name = std::string("Pocket cash for ") + kLongPerson;
        });
    }
    LedgerTransaction atm = T::transaction(300, T::kChecking, LocalDate{2026, 3, 4}, -4000, kLongBankText);
    atm.kind = TransactionKind::expense;
    ledger.transactions.put(atm);
    return ledger;
}

const Opened kOpened[] = {
    {"cash transaction",
     [](LedgerRuntime& runtime) -> EntrySheet* {
         auto* sheet = new ManualTransactionSheet(runtime, true);
         sheet->setCategoryID(runtime.ledger().categoryNamed(kLongCategory)->id);
         return sheet;
     }},
    {"cash withdrawal",
     [](LedgerRuntime& runtime) -> EntrySheet* {
         auto* sheet = new ManualTransactionSheet(runtime, true);
         sheet->setEntryKind(ManualEntryKind::withdrawal);
         sheet->amountField()->setText("40");
         sheet->setBankID(fixedID(T::kChecking));
         sheet->setExistingID(fixedID(300));
         return sheet;
     }},
    {"manual transaction",
     [](LedgerRuntime& runtime) -> EntrySheet* {
         auto* sheet = new ManualTransactionSheet(runtime, false);
         sheet->setAccountID(fixedID(T::kChecking));
         sheet->setCategoryID(runtime.ledger().categoryNamed(kLongCategory)->id);
         return sheet;
     }},
    {"new cash wallet",
     [](LedgerRuntime& runtime) -> EntrySheet* {
         auto* sheet = new NewCashWalletSheet(runtime);
         sheet->userPicker()->setCurrentIndex(1);
         return sheet;
     }},
    {"correction",
     [](LedgerRuntime& runtime) -> EntrySheet* {
         return new TransactionCorrectionSheet(runtime, fixedID(T::kCoffee));
     }},
    {"split",
     [](LedgerRuntime& runtime) -> EntrySheet* {
         auto* sheet = new TransactionSplitSheet(runtime, fixedID(T::kGroceries));
         const UUID longName = runtime.ledger().categoryNamed(kLongCategory)->id;
         sheet->setPart(0, longName, "70");
         sheet->setPart(1, longName, "12.10");
         return sheet;
     }},
};

// The places of a sheet's buttons, by their titles.
QMap<QString, QRect> buttonPlaces(QWidget* sheet) {
    QMap<QString, QRect> places;
    for (QAbstractButton* button : sheet->findChildren<QAbstractButton*>()) {
        if (!button->isVisibleTo(sheet) || button->objectName() == "dismissError") continue;
        if (button->objectName() == "removePart") continue;  // in the rows, which scroll
        places[button->objectName() + " " + button->text()] = QRect(button->mapTo(sheet, QPoint(0, 0)), button->size());
    }
    return places;
}

}  // namespace

void TransactionSheetsTests::anErrorMovesNoButton_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("longError");
    for (std::size_t i = 0; i < std::size(kOpened); ++i) {
        QTest::addRow("%s, its size", kOpened[i].name) << int(i) << QSize(540, 580) << false;
        QTest::addRow("%s, its size, a long error", kOpened[i].name) << int(i) << QSize(540, 580) << true;
        QTest::addRow("%s, its smallest size", kOpened[i].name) << int(i) << QSize(450, 340) << false;
    }
}

// What was seen: in the cash sheet, while "Choose an account and enter a valid date and positive amount." showed,
// "Save Transaction" and "Cancel" sat 63 px higher than before, so the next click missed. The error takes its room
// from the fields: no button of any entry sheet moves when it shows or goes, nor does the sheet change its size.
void TransactionSheetsTests::anErrorMovesNoButton() {
    QFETCH(int, index);
    QFETCH(QSize, size);
    QFETCH(bool, longError);
    AppFixture fixture;
    auto runtime = fixture.runtimeWith(longNamedHousehold());
    std::unique_ptr<EntrySheet> sheet(kOpened[index].make(*runtime));
    sheet->resize(size);
    sheet->show();
    QVERIFY(QTest::qWaitForWindowExposed(sheet.get()));
    QCoreApplication::processEvents();
    const QSize shown = sheet->size();
    const QMap<QString, QRect> before = buttonPlaces(sheet.get());
    QVERIFY(before.contains("save " + sheet->saveButton()->text()));
    QVERIFY(before.contains("cancel Cancel"));

    if (longError) {
        // Its own save, failed by the disk: the failure names the entry and the reason, over more than one line.
        FaultyVFS disk;
        if (auto* manual = qobject_cast<ManualTransactionSheet*>(sheet.get())) {
            if (manual->amountField()->text().isEmpty()) manual->amountField()->setText("12.00");
            manual->descriptionField()->setText("Market stall");
        } else if (auto* correction = qobject_cast<TransactionCorrectionSheet*>(sheet.get())) {
            correction->reasonField()->setPlainText("receipt");
        }
        disk.failAt(1, /*sticky=*/true);
        saveAndWait(*sheet, *runtime);
        disk.disarm();
    } else {
        // Its own refusal of what was typed.
        if (auto* manual = qobject_cast<ManualTransactionSheet*>(sheet.get())) {
            manual->amountField()->setText("12,50");
        } else if (auto* wallet = qobject_cast<NewCashWalletSheet*>(sheet.get())) {
            wallet->openingField()->setText("-1");
        } else if (auto* correction = qobject_cast<TransactionCorrectionSheet*>(sheet.get())) {
            correction->dateField()->setText("x");
        } else if (auto* split = qobject_cast<TransactionSplitSheet*>(sheet.get())) {
            split->setPart(1, std::nullopt, "12.10");
        }
        saveAndWait(*sheet, *runtime);
    }
    QVERIFY(!sheet->shownError().isEmpty());
    QCoreApplication::processEvents();
    shoot(sheet.get(), QString("error-") + QTest::currentDataTag());
    QCOMPARE(sheet->size(), shown);
    QCOMPARE(buttonPlaces(sheet.get()), before);
    // The error is shown whole, inside the sheet.
    auto* error = sheet->findChild<QWidget*>("sheetError");
    QVERIFY(error->isVisible());
    const QRect area(error->mapTo(sheet.get(), QPoint(0, 0)), error->size());
    QVERIFY2(sheet->rect().contains(area), qPrintable(QString("error at %1,%2 %3x%4").arg(area.x()).arg(area.y())
                                                          .arg(area.width()).arg(area.height())));

    sheet->findChild<QPushButton*>("dismissError")->click();
    QCoreApplication::processEvents();
    QCOMPARE(sheet->size(), shown);
    QCOMPARE(buttonPlaces(sheet.get()), before);
}

void TransactionSheetsTests::noSheetScrollsSideways_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("width");
    for (std::size_t i = 0; i < std::size(kOpened); ++i) {
        QTest::addRow("%s, 450 wide", kOpened[i].name) << int(i) << 450;
        QTest::addRow("%s, 540 wide", kOpened[i].name) << int(i) << 540;
    }
}

// What was seen: in the split sheet a part filed under "Dining out, takeaway and coffee with friends and family" ran
// past the sheet's right edge, its remove button cut to a sliver, under a horizontal scroll bar. With long names in
// every picker (categories, accounts, a wallet's user, a bank entry's text), every sheet keeps the width it is given:
// no row is wider than the sheet, nothing scrolls sideways, each picker cuts its text, and every button is whole.
void TransactionSheetsTests::noSheetScrollsSideways() {
    QFETCH(int, index);
    QFETCH(int, width);
    AppFixture fixture;
    auto runtime = fixture.runtimeWith(longNamedHousehold());
    std::unique_ptr<EntrySheet> sheet(kOpened[index].make(*runtime));
    sheet->resize(width, 580);
    sheet->show();
    QVERIFY(QTest::qWaitForWindowExposed(sheet.get()));
    QCoreApplication::processEvents();
    QCOMPARE(sheet->width(), width);
    shoot(sheet.get(), QString("sideways-") + QTest::currentDataTag());
    QVERIFY(sheet->minimumSizeHint().width() <= 450);

    // Its pickers offer long names (the correction has none).
    int pickers = 0;
    bool longNameOffered = false;
    for (QComboBox* picker : sheet->findChildren<QComboBox*>()) {
        if (!picker->isVisibleTo(sheet.get())) continue;
        ++pickers;
        for (int i = 0; i < picker->count(); ++i) longNameOffered |= picker->itemText(i).size() > 50;
    }
    QVERIFY(pickers == 0 || longNameOffered);
    for (QScrollBar* bar : sheet->findChildren<QScrollBar*>()) {
        if (bar->orientation() == Qt::Horizontal) QVERIFY(!bar->isVisibleTo(sheet.get()));
    }
    // Every shown widget lies inside the sheet's margins, and inside the part of a scroll area it is shown in.
    const QRect inside = sheet->rect().adjusted(24, 24, -24, -24);
    for (QWidget* widget : sheet->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(sheet.get()) || widget->isWindow()) continue;
        if (qobject_cast<QScrollBar*>(widget) || widget->parentWidget() == nullptr) continue;
        if (widget->objectName() == "qt_scrollarea_hcontainer" || widget->objectName() == "qt_scrollarea_vcontainer")
            continue;
        const QRect place(widget->mapTo(sheet.get(), QPoint(0, 0)), widget->size());
        QWidget* viewport = nullptr;
        for (QWidget* up = widget->parentWidget(); up; up = up->parentWidget()) {
            if (up->objectName() == "qt_scrollarea_viewport") {
                viewport = up;
                break;
            }
        }
        const QRect bounds =
            viewport ? QRect(viewport->mapTo(sheet.get(), QPoint(0, 0)), viewport->size()) : inside;
        QVERIFY2(place.right() <= bounds.right() && place.left() >= bounds.left(),
                 qPrintable(describe(widget) + QString(" spans %1 to %2, beyond %3 to %4")
                                                   .arg(place.left()).arg(place.right())
                                                   .arg(bounds.left()).arg(bounds.right())));
        // A button is never cut to a sliver.
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            QVERIFY2(button->width() >= button->minimumSizeHint().width(), qPrintable(describe(button)));
        }
    }
}

// The Cash screen as a 1000 × 680 window shows it (the sidebar takes the rest), with a wallet, its user and its entries
// named at length: nothing runs past the page, and the page does not scroll sideways.
void TransactionSheetsTests::cashScreenFitsLongNames() {
    AppFixture fixture;
    Ledger ledger = longNamedHousehold();
    ledger.accounts.update(3, [](Account& wallet) {
        wallet.name = "The envelope of cash kept in the kitchen drawer for the window cleaner, the paper and the school "
                      "trips of " + std::string(kLongPerson);
    });
    LedgerTransaction spent = T::transaction(301, T::kWallet, LocalDate{2026, 3, 10}, -2500, kLongBankText);
    spent.kind = TransactionKind::expense;
    ledger.transactions.put(spent);
    auto runtime = fixture.runtimeWith(ledger);
    QCOMPARE(ledger.accounts[3].id, fixedID(T::kWallet));
    CashWalletView view(*runtime);
    view.resize(780, 680);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QCoreApplication::processEvents();
    shoot(&view, "cash-screen-long-names");
    WalletCard* card = view.card(fixedID(T::kWallet));
    QVERIFY(card);
    for (QScrollBar* bar : view.findChildren<QScrollBar*>()) {
        if (bar->orientation() == Qt::Horizontal) QVERIFY(!bar->isVisibleTo(&view));
    }
    const QRect page = view.rect();
    for (QWidget* widget : card->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&view)) continue;
        const QRect place(widget->mapTo(&view, QPoint(0, 0)), widget->size());
        QVERIFY2(place.right() <= page.right(), qPrintable(describe(widget)));
    }
    const QRect cardPlace(card->mapTo(&view, QPoint(0, 0)), card->size());
    QVERIFY(cardPlace.right() <= page.right());
}

QTEST_MAIN(TransactionSheetsTests)
#include "TransactionSheetsTests.moc"
