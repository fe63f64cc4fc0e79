// What the Transactions and Cash screens draw of a record follows the ledger while it is shown, in the real window over
// a real data file: a rename or a deletion asked for elsewhere lands while an entry sheet or the detail pane is open,
// either before its save is pressed or while that save waits its turn behind it.
//  - Every picker of the sheets and the detail's filing editor offers the records as the ledger holds them now (a
//    model of the test's own reads the ledger), the renamed one under its new name, the deleted one no more, and
//    keeps the focus that was in it.
//  - A choice of a record renamed saves under that record; a choice of a record deleted reads as the picker's first
//    choice, as a sheet or detail made now would, and its save is refused with a sentence that names the record by
//    the name the picker showed (never the check of something else, such as the split's sum), nothing saved.
//  - The detail of a paired transfer names the other side's account as it is now, from either side, docked and
//    floating.

#include <functional>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include "AppTestSupport.h"
#include "Pictures.h"
#include "Appearance/SkinStore.h"
#include "Runtime/LedgerRuntime.h"
#include "ShownWindow.h"
#include "Transactions/ManualTransactionSheet.h"
#include "Transactions/SingleTransactionDetail.h"
#include "Transactions/TransactionEntrySheets.h"
#include "Transactions/TransactionSidePanel.h"
#include "Transactions/TransactionsView.h"
#include "TransactionsTestLedger.h"
#include "WriteGate.h"

using namespace mossbridge;
using namespace mossbridge::testing;
using T = TestHousehold;

namespace {

constexpr std::uint64_t kGarden = 40, kSpare = 41, kPayment = 200, kThankYou = 201;
const QString kChoose = QString::fromUtf8("Choose\u2026");

// The test household with a spending category no transaction uses ("Garden"), a checking account without
// transactions ("Spare Checking"), and a card payment paired as a transfer: 200.00 out of the joint checking account,
// in on Ana's card.
Ledger household() {
    Ledger ledger = T::make();
    ledger.categories.push_back(LedgerCategory{fixedID(kGarden), "Garden", CategoryGroup::expense, 2});
    ledger.accounts.push_back(Account(fixedID(kSpare), "Spare Checking", std::nullopt, AccountType::checking, "USD",
                                      std::nullopt, std::nullopt, false, false, false, std::nullopt, std::nullopt, false,
                                      {}, {}));
    LedgerTransaction payment = T::transaction(kPayment, T::kChecking, LocalDate{2026, 2, 20}, -20000, "ONLINE PAYMENT CARD");
    LedgerTransaction thanks = T::transaction(kThankYou, T::kCard, LocalDate{2026, 2, 21}, 20000, "PAYMENT THANK YOU");
    for (LedgerTransaction* side : {&payment, &thanks}) {
        side->kind = TransactionKind::transfer;
        side->method = MatchMethod::transferPair;
        side->review = ReviewState::confirmed;
    }
    payment.transferPairID = thanks.id;
    thanks.transferPairID = payment.id;
    ledger.transactions.put(payment);
    ledger.transactions.put(thanks);
    return ledger;
}

void settle() {
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

enum class Record { category, account, person };

// The record a row renames or deletes, and its new name.
struct Target {
    Record record;
    UUID id;
    QString name;
    QString renamed;
};

const Target kGardenCategory{Record::category, fixedID(kGarden), "Garden", "Garden & Yard"};
const Target kSpareAccount{Record::account, fixedID(kSpare), "Spare Checking", "Rainy Day Checking"};
const Target kBen{Record::person, fixedID(T::kBen), "Ben", "Benjamin"};

// The change asked for elsewhere (the Settings screen's), as one edit.
LedgerEdit changeOf(const Target& target, bool rename) {
    return LedgerEdit("the change", LedgerEdit::keyedByRecords(), [target, rename](Ledger& ledger) -> LedgerDelta {
        const std::string name = target.renamed.toStdString();
        switch (target.record) {
            case Record::category: {
                if (!rename) return ledger.deleteCategory(target.id, std::nullopt);
                LedgerCategory category = *ledger.category(target.id);
                category.name = name;
                return ledger.upsertCategory(category);
            }
            case Record::account: {
                if (!rename) return *ledger.deleteAccount(target.id);
                Account account = *ledger.account(target.id);
                account.name = name;
                return ledger.upsertAccount(account);
            }
            case Record::person: {
                if (!rename) return ledger.deletePerson(target.id);
                Person person = *ledger.person(target.id);
                person.name = name;
                return ledger.upsertPerson(person);
            }
        }
        return LedgerDelta();
    });
}

// The names a picker of the records offers, by the ledger (the test's model).
using Offered = std::function<QStringList(const Ledger&)>;

QStringList spendingCategories(const Ledger& ledger) {
    QStringList names;
    for (const LedgerCategory& c : ledger.categories)
        if (c.group == CategoryGroup::expense) names << QString::fromStdString(c.name);
    return names;
}

QStringList openAccounts(const Ledger& ledger) {
    QStringList names;
    for (const Account& a : ledger.accounts)
        if (!a.isArchived) names << QString::fromStdString(a.name);
    return names;
}

QStringList bankAccounts(const Ledger& ledger) {
    QStringList names;
    for (const Account& a : ledger.accounts)
        if (!a.isArchived && a.type != AccountType::cash && a.currency == "USD") names << QString::fromStdString(a.name);
    return names;
}

QStringList people(const Ledger& ledger) {
    QStringList names;
    for (const Person& p : ledger.people) names << QString::fromStdString(p.name);
    return names;
}

// The names `picker` offers after its own first choice.
QStringList offered(const QComboBox& picker) {
    QStringList names;
    for (int row = 1; row < picker.count(); ++row) names << picker.itemText(row);
    return names;
}

// One sheet with a record of `target` chosen in its picker named `picker`, filled so that it saves.
struct SheetCase {
    const char* name;
    Target target;
    const char* picker;
    QString firstChoice;
    Offered offers;
    std::function<EntrySheet*(LedgerRuntime&, QWidget*)> open;
    // Whether the ledger holds what the sheet saves, under the record chosen.
    std::function<bool(const Ledger&)> savedUnder;
};

ManualTransactionSheet* manualEntry(LedgerRuntime& runtime, QWidget* parent, bool cashOnly, std::uint64_t account,
                                    ManualEntryKind kind) {
    auto* sheet = new ManualTransactionSheet(runtime, cashOnly, parent);
    sheet->setAccountID(fixedID(account));
    sheet->setEntryKind(kind);
    sheet->amountField()->setText(kind == ManualEntryKind::withdrawal ? "40.00" : "12.50");
    sheet->descriptionField()->setText("Hardware store");
    return sheet;
}

bool anyRow(const Ledger& ledger, const std::function<bool(const LedgerTransaction&)>& match) {
    for (const LedgerTransaction& t : ledger.transactions)
        if (match(t)) return true;
    return false;
}

const SheetCase kSheets[] = {
    {"split, category", kGardenCategory, "partCategory", kChoose, spendingCategories,
     [](LedgerRuntime& runtime, QWidget* parent) -> EntrySheet* {
         auto* sheet = new TransactionSplitSheet(runtime, fixedID(T::kGroceries), parent);
         sheet->setPart(0, fixedID(kGarden), "50.00");
         sheet->setPart(1, T::categoryNamed(runtime.ledger(), "Dining"), "32.10");
         return sheet;
     },
     [](const Ledger& ledger) {
         const LedgerTransaction* t = ledger.transaction(fixedID(T::kGroceries));
         return t->splits && std::any_of(t->splits->begin(), t->splits->end(), [](const TransactionSplit& part) {
                    return part.categoryID == fixedID(kGarden);
                });
     }},
    {"manual entry, category", kGardenCategory, "category", kChoose, spendingCategories,
     [](LedgerRuntime& runtime, QWidget* parent) -> EntrySheet* {
         ManualTransactionSheet* sheet = manualEntry(runtime, parent, false, T::kChecking, ManualEntryKind::spending);
         sheet->setCategoryID(fixedID(kGarden));
         return sheet;
     },
     [](const Ledger& ledger) {
         return anyRow(ledger, [](const LedgerTransaction& t) { return t.categoryID == fixedID(kGarden); });
     }},
    {"manual entry, account", kSpareAccount, "account", kChoose, openAccounts,
     [](LedgerRuntime& runtime, QWidget* parent) -> EntrySheet* {
         ManualTransactionSheet* sheet = manualEntry(runtime, parent, false, kSpare, ManualEntryKind::spending);
         sheet->setCategoryID(T::categoryNamed(runtime.ledger(), "Dining"));
         return sheet;
     },
     [](const Ledger& ledger) {
         return anyRow(ledger, [](const LedgerTransaction& t) { return t.accountID == fixedID(kSpare); });
     }},
    {"cash entry, category", kGardenCategory, "category", kChoose, spendingCategories,
     [](LedgerRuntime& runtime, QWidget* parent) -> EntrySheet* {
         ManualTransactionSheet* sheet = manualEntry(runtime, parent, true, T::kWallet, ManualEntryKind::spending);
         sheet->setCategoryID(fixedID(kGarden));
         return sheet;
     },
     [](const Ledger& ledger) {
         return anyRow(ledger, [](const LedgerTransaction& t) { return t.categoryID == fixedID(kGarden); });
     }},
    {"cash withdrawal, bank account", kSpareAccount, "bankAccount", kChoose, bankAccounts,
     [](LedgerRuntime& runtime, QWidget* parent) -> EntrySheet* {
         ManualTransactionSheet* sheet = manualEntry(runtime, parent, true, T::kWallet, ManualEntryKind::withdrawal);
         sheet->setBankID(fixedID(kSpare));
         return sheet;
     },
     [](const Ledger& ledger) {
         return anyRow(ledger, [](const LedgerTransaction& t) { return t.accountID == fixedID(kSpare); });
     }},
    {"new cash wallet, person", kBen, "usedBy", "Household", people,
     [](LedgerRuntime& runtime, QWidget* parent) -> EntrySheet* {
         auto* sheet = new NewCashWalletSheet(runtime, parent);
         sheet->userPicker()->setCurrentIndex(sheet->userPicker()->findData(QString::fromStdString(fixedID(T::kBen).text())));
         return sheet;
     },
     [](const Ledger& ledger) {
         for (const Account& a : ledger.accounts)
             if (a.name == "Cash wallet" && a.personID == fixedID(T::kBen)) return true;
         return false;
     }},
};

// The picker of `sheet` named `name` that shows the record `id` (a split has one per part).
QComboBox* pickerShowing(QWidget& sheet, const char* name, const UUID& id) {
    for (QComboBox* picker : sheet.findChildren<QComboBox*>(name))
        if (picker->currentData().toString() == QString::fromStdString(id.text())) return picker;
    return nullptr;
}

}  // namespace

class NamesFollowLedgerTests : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { SkinStore::shared().applyAppearance(); }
    void entrySheetPickersFollowTheLedger_data();
    void entrySheetPickersFollowTheLedger();
    void detailFilingEditorFollowsTheLedger_data();
    void detailFilingEditorFollowsTheLedger();
    void otherSideNamesItsAccountAsItIsNow_data();
    void otherSideNamesItsAccountAsItIsNow();
    void listFiltersFollowTheLedger_data();
    void listFiltersFollowTheLedger();
    void aLinkedBankEntryRemovedIsNamed();
    void aSplitNamesItsPartsDeletedCategoryFirst_data();
    void aSplitNamesItsPartsDeletedCategoryFirst();
};

void NamesFollowLedgerTests::entrySheetPickersFollowTheLedger_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("rename");
    QTest::addColumn<bool>("pressed");  // the save pressed while the change waits, rather than before
    for (std::size_t i = 0; i < std::size(kSheets); ++i) {
        for (const bool rename : {true, false}) {
            for (const bool pressed : {false, true}) {
                QTest::addRow("%s, %s %s", kSheets[i].name, rename ? "renamed" : "deleted",
                              pressed ? "before its save's turn" : "while shown")
                    << int(i) << rename << pressed;
            }
        }
    }
}

void NamesFollowLedgerTests::entrySheetPickersFollowTheLedger() {
    QFETCH(int, index);
    QFETCH(bool, rename);
    QFETCH(bool, pressed);
    const SheetCase& row = kSheets[index];
    AppFixture fixture;
    ShownWindow w(fixture.runtimeWith(household()), QSize(1000, 680));
    EntrySheet* sheet = row.open(*w.runtime, &w.window);
    sheet->open();
    QVERIFY(QTest::qWaitForWindowActive(sheet));
    settle();
    QPointer<QComboBox> picker = pickerShowing(*sheet, row.picker, row.target.id);
    QVERIFY2(picker, row.picker);
    QCOMPARE(picker->currentText(), row.target.name);
    const std::size_t rowsBefore = w.runtime->ledger().transactions.size();
    const std::size_t accountsBefore = w.runtime->ledger().accounts.size();

    if (pressed) {
        // The change was asked for first: the save waits its turn behind it.
        Gate gate;
        LedgerEdit change = changeOf(row.target, rename);
        change.body = [&gate, body = change.body](Ledger& ledger) {
            gate.pass();
            return body(ledger);
        };
        change.away = true;
        w.runtime->edit(change);
        QVERIFY(w.runtime->isSaving());
        QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
        settle();
        gate.open = true;
        QVERIFY(waitForSaves(*w.runtime));
        settle();
    } else {
        // The user is in the picker as the change lands.
        picker->setFocus(Qt::OtherFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(picker.data()));
        QCOMPARE(waitForOutcome(*w.runtime, changeOf(row.target, rename)), std::optional<bool>(true));
        settle();
        QVERIFY(picker);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(picker.data()));
    }
    const Ledger& ledger = w.runtime->ledger();

    if (rename) {
        // Saved under the record chosen, whatever it is called now.
        if (!pressed) {
            QCOMPARE(offered(*picker), row.offers(ledger));
            QCOMPARE(picker->currentText(), row.target.renamed);
            QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
            QVERIFY(waitForSaves(*w.runtime));
            settle();
        }
        QVERIFY2(sheet->shownError().isEmpty(), qPrintable(sheet->shownError()));
        QVERIFY(!sheet->isVisible());
        QVERIFY(row.savedUnder(w.runtime->ledger()));
        return;
    }

    // Deleted: no longer offered, the choice reads as the picker's first, and the save names the record as shown.
    if (!pressed) {
        QCOMPARE(offered(*picker), row.offers(ledger));
        QCOMPARE(picker->currentText(), row.firstChoice);
        QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
        QVERIFY(waitForSaves(*w.runtime));
        settle();
    }
    QVERIFY(sheet->isVisible());
    savePicture(*sheet, QString(QTest::currentDataTag()).replace(QRegularExpression("[^A-Za-z0-9]+"), "-"), "names");
    const QString error = sheet->shownError();
    QVERIFY2(error.contains(", " + row.target.name + ", ") &&
                 (error.contains("was deleted") || error.contains("was removed from the household")),
             qPrintable(error));
    QCOMPARE(w.runtime->ledger().transactions.size(), rowsBefore);
    QCOMPARE(w.runtime->ledger().accounts.size(), accountsBefore - (row.target.record == Record::account ? 1 : 0));
    // What the sheet shows now: the records as they are, the choice as none.
    QVERIFY(picker);
    QCOMPARE(offered(*picker), row.offers(w.runtime->ledger()));
    QCOMPARE(picker->currentText(), row.firstChoice);
    // Pressed again without choosing, the same sentence: nothing else is made of the choice that went.
    QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
    QVERIFY(waitForSaves(*w.runtime));
    settle();
    QCOMPARE(sheet->shownError(), error);
    QCOMPARE(w.runtime->ledger().transactions.size(), rowsBefore);
    sheet->cancelButton()->click();
}

namespace {

struct OpenDetail {
    TransactionsView* transactions = nullptr;
    TransactionSidePanel* pane = nullptr;
};

OpenDetail openDetail(ShownWindow& w, std::uint64_t transaction) {
    OpenDetail opened;
    w.runtime->setSection(AppSection::transactions);
    settle();
    opened.transactions = qobject_cast<TransactionsView*>(w.window.currentScreen());
    if (!opened.transactions) return opened;
    opened.transactions->openDetails({fixedID(transaction)});
    if (!QTest::qWaitFor([&] { return opened.transactions->inspectorVisible(); }, 5000)) return opened;
    opened.pane = opened.transactions->inspector();
    if (!QTest::qWaitFor(
            [&] { return opened.pane->detail() && opened.pane->detail()->transactionID() == fixedID(transaction); },
            5000)) {
        opened.pane = nullptr;
        return opened;
    }
    settle();
    return opened;
}

}  // namespace

void NamesFollowLedgerTests::detailFilingEditorFollowsTheLedger_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("rename");
    QTest::addColumn<bool>("pressed");
    for (const QSize size : {QSize(1240, 820), QSize(1000, 680)}) {
        for (const bool rename : {true, false}) {
            for (const bool pressed : {false, true}) {
                QTest::addRow("%s, %s %s", size.width() >= 1240 ? "docked" : "floating", rename ? "renamed" : "deleted",
                              pressed ? "before its save's turn" : "while chosen")
                    << size << rename << pressed;
            }
        }
    }
}

// Garden chosen in the filing editor of the coffee, not saved or saved behind the change.
void NamesFollowLedgerTests::detailFilingEditorFollowsTheLedger() {
    QFETCH(QSize, size);
    QFETCH(bool, rename);
    QFETCH(bool, pressed);
    AppFixture fixture;
    ShownWindow w(fixture.runtimeWith(household()), size);
    const OpenDetail opened = openDetail(w, T::kCoffee);
    QVERIFY(opened.pane);
    SingleTransactionDetail* detail = opened.pane->detail();
    QPointer<QComboBox> picker = detail->categoryPicker();
    opened.pane->ensureWidgetVisible(picker, 0, 40);
    settle();
    const int garden = picker->findText("Garden");
    QVERIFY(garden > 0);
    picker->setCurrentIndex(garden);
    emit picker->activated(garden);
    settle();
    QVERIFY(detail->saveFilingButton()->isEnabled());

    if (pressed) {
        Gate gate;
        LedgerEdit change = changeOf(kGardenCategory, rename);
        change.body = [&gate, body = change.body](Ledger& ledger) {
            gate.pass();
            return body(ledger);
        };
        change.away = true;
        w.runtime->edit(change);
        QVERIFY(w.runtime->isSaving());
        QTest::mouseClick(detail->saveFilingButton(), Qt::LeftButton);
        settle();
        gate.open = true;
        QVERIFY(waitForSaves(*w.runtime));
        settle();
    } else {
        picker->setFocus(Qt::OtherFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(picker.data()));
        QCOMPARE(waitForOutcome(*w.runtime, changeOf(kGardenCategory, rename)), std::optional<bool>(true));
        settle();
        // The same editor, the focus still in its picker.
        QVERIFY(picker && opened.pane->detail() == detail);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(picker.data()));
    }
    QVERIFY(picker);
    const Ledger& ledger = w.runtime->ledger();
    QCOMPARE(offered(*picker), spendingCategories(ledger));

    if (rename) {
        if (!pressed) {
            QCOMPARE(picker->currentText(), kGardenCategory.renamed);
            QTest::mouseClick(detail->saveFilingButton(), Qt::LeftButton);
            QVERIFY(waitForSaves(*w.runtime));
            settle();
        }
        QVERIFY2(w.runtime->errorMessage().isEmpty(), qPrintable(w.runtime->errorMessage()));
        QCOMPARE(w.runtime->ledger().transaction(fixedID(T::kCoffee))->categoryID, std::optional<UUID>(fixedID(kGarden)));
        return;
    }

    // Deleted: the editor reads "Choose…" as a detail made now would, and Save waits for another category.
    savePicture(w.window, "detail-" + QString(QTest::currentDataTag()).replace(QRegularExpression("[^A-Za-z0-9]+"), "-"),
                "names");
    SingleTransactionDetail* shown = opened.pane->detail();
    QCOMPARE(shown->categoryPicker()->currentText(), kChoose);
    QVERIFY(!shown->saveFilingButton()->isEnabled());
    const QString error = w.runtime->errorMessage();
    if (pressed) {
        // The press carried the category as shown: its refusal names it.
        QVERIFY2(error.contains("The category it showed, Garden, was deleted"), qPrintable(error));
    } else {
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
    // Nothing was filed by the press (the deletion files the automatic rows again, this one among them).
    QVERIFY(w.runtime->ledger().transaction(fixedID(T::kCoffee))->method != MatchMethod::manual);
}

void NamesFollowLedgerTests::otherSideNamesItsAccountAsItIsNow_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("shown");
    QTest::addColumn<int>("otherAccount");
    QTest::addColumn<QString>("renamed");
    for (const QSize size : {QSize(1240, 820), QSize(1000, 680)}) {
        const char* at = size.width() >= 1240 ? "docked" : "floating";
        QTest::addRow("from the checking side, %s", at) << size << int(kPayment) << int(T::kCard) << "Ana's Travel Card";
        QTest::addRow("from the card side, %s", at) << size << int(kThankYou) << int(T::kChecking) << "Household Checking";
    }
}

void NamesFollowLedgerTests::otherSideNamesItsAccountAsItIsNow() {
    QFETCH(QSize, size);
    QFETCH(int, shown);
    QFETCH(int, otherAccount);
    QFETCH(QString, renamed);
    AppFixture fixture;
    ShownWindow w(fixture.runtimeWith(household()), size);
    const OpenDetail opened = openDetail(w, std::uint64_t(shown));
    QVERIFY(opened.pane);
    const UUID account = fixedID(std::uint64_t(otherAccount));
    const QString before = QString::fromStdString(w.runtime->ledger().account(account)->name);
    QVERIFY(opened.pane->detail()->texts().join('\n').contains(" in " + before + " on "));

    LedgerEdit change("the account", LedgerEdit::keyedByRecords(), [account, renamed](Ledger& ledger) {
        Account edited = *ledger.account(account);
        edited.name = renamed.toStdString();
        return ledger.upsertAccount(edited);
    });
    QCOMPARE(waitForOutcome(*w.runtime, change), std::optional<bool>(true));
    settle();

    // What a detail made now shows, text for text.
    SingleTransactionDetail* detail = opened.pane->detail();
    QVERIFY(detail);
    SingleTransactionDetail fresh(*w.runtime, *w.runtime->ledger().transaction(fixedID(std::uint64_t(shown))));
    QTRY_VERIFY(fresh.sourceLineLoaded());
    savePicture(w.window, "other-side-" + QString(QTest::currentDataTag()).replace(QRegularExpression("[^A-Za-z0-9]+"), "-"),
                "names");
    const QString texts = detail->texts().join('\n');
    QVERIFY2(texts.contains(" in " + renamed + " on ") && !texts.contains(" in " + before + " on "), qPrintable(texts));
    QCOMPARE(detail->texts(), fresh.texts());
}

void NamesFollowLedgerTests::listFiltersFollowTheLedger_data() {
    QTest::addColumn<bool>("account");  // the account picker, else the "Show" picker's category
    QTest::addColumn<bool>("rename");
    for (const bool account : {true, false}) {
        for (const bool rename : {true, false})
            QTest::addRow("%s %s", account ? "account" : "category", rename ? "renamed" : "deleted") << account << rename;
    }
}

// The list filtered by a record that holds no rows: renamed, the picker names it anew and the filter stays; deleted,
// the picker and the list read as a screen opened now (every row of the period), not an empty list under "All". A
// list of the picker open meanwhile stays open.
void NamesFollowLedgerTests::listFiltersFollowTheLedger() {
    QFETCH(bool, account);
    QFETCH(bool, rename);
    AppFixture fixture;
    ShownWindow w(fixture.runtimeWith(household()), QSize(1240, 820));
    w.runtime->setSection(AppSection::transactions);
    settle();
    auto* transactions = qobject_cast<TransactionsView*>(w.window.currentScreen());
    QVERIFY(transactions);
    QVERIFY(waitForRows(*transactions));
    const std::size_t all = transactions->rows().size();
    QVERIFY(all > 0);
    const Target& target = account ? kSpareAccount : kGardenCategory;
    QComboBox* picker = account ? transactions->accountPicker() : transactions->showPicker();
    const QString opened = picker->currentText();
    if (account) {
        transactions->setAccountID(target.id);
    } else {
        transactions->setFilter(TransactionFilter::category(target.id));
    }
    QVERIFY(waitForRows(*transactions));
    settle();
    QCOMPARE(picker->currentText(), target.name);
    QCOMPARE(transactions->rows().size(), std::size_t(0));
    // The user has the picker's list open, on another record's row, when the change lands: the list stays open on
    // that row, which stays in view.
    const int rows = picker->count();
    picker->showPopup();
    QTRY_VERIFY(picker->view()->isVisible());
    int onRow = rows - 1;
    while (picker->itemText(onRow) == target.name) --onRow;
    const QString highlighted = picker->itemText(onRow);
    picker->view()->setCurrentIndex(picker->model()->index(onRow, 0));
    picker->view()->scrollTo(picker->view()->currentIndex());

    QCOMPARE(waitForOutcome(*w.runtime, changeOf(target, rename)), std::optional<bool>(true));
    settle();
    QVERIFY(waitForRows(*transactions));
    settle();
    QVERIFY(picker->view()->isVisible());
    QCOMPARE(picker->count(), rename ? rows : rows - 1);
    QCOMPARE(picker->view()->currentIndex().data().toString(), highlighted);
    QVERIFY(picker->view()->viewport()->rect().contains(picker->view()->visualRect(picker->view()->currentIndex()).center()));
    picker->hidePopup();
    if (rename) {
        QCOMPARE(picker->currentText(), target.renamed);
        QCOMPARE(transactions->rows().size(), std::size_t(0));
    } else {
        QCOMPARE(picker->currentText(), opened);
        QVERIFY(picker->findText(target.name) < 0);
        QCOMPARE(transactions->rows().size(), all);
    }
}

// A withdrawal into cash linked to the bank's ATM entry, which is removed from the records elsewhere while the sheet
// is open: the link is no longer offered and reads "Not imported yet — create both sides", and the save, rather than
// make both sides of what the user meant to link, is refused naming the entry as it was shown.
void NamesFollowLedgerTests::aLinkedBankEntryRemovedIsNamed() {
    AppFixture fixture;
    Ledger ledger = household();
    LedgerTransaction atm = T::transaction(300, kSpare, LocalDate{2026, 3, 4}, -4000, "ATM WITHDRAWAL 0042");
    atm.kind = TransactionKind::expense;
    ledger.transactions.put(atm);
    ShownWindow w(fixture.runtimeWith(ledger), QSize(1000, 680));
    ManualTransactionSheet* sheet = manualEntry(*w.runtime, &w.window, true, T::kWallet, ManualEntryKind::withdrawal);
    sheet->setBankID(fixedID(kSpare));
    sheet->setExistingID(fixedID(300));
    sheet->open();
    QVERIFY(QTest::qWaitForWindowActive(sheet));
    settle();
    const QString shown = sheet->bankEntryPicker()->currentText();
    QVERIFY2(shown.endsWith("ATM WITHDRAWAL 0042"), qPrintable(shown));
    const std::size_t rowsBefore = w.runtime->ledger().transactions.size();

    const Date now = fixture.now();
    QCOMPARE(waitForOutcome(*w.runtime, LedgerEdit("the removal", LedgerEdit::keyedByRecords(), [now](Ledger& edited) {
                                return edited.setVoided(true, {fixedID(300)}, "Remove from Records", now);
                            })),
             std::optional<bool>(true));
    settle();
    QCOMPARE(sheet->bankEntryPicker()->count(), 1);
    QCOMPARE(sheet->bankEntryPicker()->currentText(), QString::fromUtf8("Not imported yet \u2014 create both sides"));
    QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
    QVERIFY(waitForSaves(*w.runtime));
    settle();
    QVERIFY(sheet->isVisible());
    QVERIFY2(sheet->shownError().contains(", " + shown + ", can no longer be linked"), qPrintable(sheet->shownError()));
    QCOMPARE(w.runtime->ledger().transactions.size(), rowsBefore);
    // Chosen again as the user means it now, it saves both sides.
    const int create = 0;
    sheet->bankEntryPicker()->setCurrentIndex(create);
    emit sheet->bankEntryPicker()->activated(create);
    QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
    QVERIFY(waitForSaves(*w.runtime));
    settle();
    QVERIFY2(sheet->shownError().isEmpty(), qPrintable(sheet->shownError()));
    QCOMPARE(w.runtime->ledger().transactions.size(), rowsBefore + 2);
}

// A split whose part showed a category deleted since names that category, whichever part it is and whatever another
// part still lacks: it is why the part reads "Choose…". Nothing is split.
void NamesFollowLedgerTests::aSplitNamesItsPartsDeletedCategoryFirst_data() {
    QTest::addColumn<int>("gonePart");
    QTest::addColumn<bool>("otherHasCategory");
    QTest::addColumn<QString>("otherAmount");
    for (const int gone : {0, 1}) {
        QTest::addRow("deleted in part %d, the other without a category", gone + 1) << gone << false << "32.10";
        QTest::addRow("deleted in part %d, the other without an amount", gone + 1) << gone << true << "";
        QTest::addRow("deleted in part %d, the other whole", gone + 1) << gone << true << "32.10";
    }
}

void NamesFollowLedgerTests::aSplitNamesItsPartsDeletedCategoryFirst() {
    QFETCH(int, gonePart);
    QFETCH(bool, otherHasCategory);
    QFETCH(QString, otherAmount);
    AppFixture fixture;
    ShownWindow w(fixture.runtimeWith(household()), QSize(1000, 680));
    auto* sheet = new TransactionSplitSheet(*w.runtime, fixedID(T::kGroceries), &w.window);
    const std::size_t other = gonePart == 0 ? 1 : 0;
    sheet->setPart(std::size_t(gonePart), fixedID(kGarden), "50.00");
    sheet->setPart(other, otherHasCategory ? std::optional<UUID>(T::categoryNamed(w.runtime->ledger(), "Dining")) : std::nullopt,
                   otherAmount);
    sheet->open();
    QVERIFY(QTest::qWaitForWindowActive(sheet));
    settle();
    QCOMPARE(waitForOutcome(*w.runtime, changeOf(kGardenCategory, false)), std::optional<bool>(true));
    settle();
    QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
    QVERIFY(waitForSaves(*w.runtime));
    settle();
    QVERIFY(sheet->isVisible());
    QVERIFY2(sheet->shownError().contains("The category a part showed, Garden, was deleted, so the split wasn't saved."),
             qPrintable(sheet->shownError()));
    QVERIFY2(w.runtime->errorMessage().contains(sheet->shownError()), qPrintable(w.runtime->errorMessage()));
    QVERIFY(!w.runtime->ledger().transaction(fixedID(T::kGroceries))->splits);
}

QTEST_MAIN(NamesFollowLedgerTests)
#include "NamesFollowLedgerTests.moc"
