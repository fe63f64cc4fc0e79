// Which later save takes a refused change off the error bar: only one after which nothing of it is lost, everything
// it would have set being in the ledger or replaced by the user's later choice. Each change is asked for the way its
// control asks for it, over a real data file whose disk refuses the first change and takes the later ones.

#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>

#include <QFile>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>

#include "AppTestSupport.h"
#include "ChangeControls.h"
#include "FaultyVFS.h"
#include "Ledger/Ledger.h"
#include "Runtime/DateTimeText.h"
#include "Runtime/LedgerRuntime.h"
#include "Shell/MainWindow.h"
#include "Shell/MessageBar.h"
#include "ShownWindow.h"

using namespace mossbridge;
using mossbridge::testing::AppFixture;
using Acknowledgement = DataNote::Acknowledgement;

namespace {

// The changes of the table, each as its control asks for it.
enum class Change {
    upToDateNoteOfA,      // "It's Fine": the file of account A is complete
    historyStartNoteOfA,  // "It's Fine": account A's history starts then
    markAllOfAAndB,       // "Mark All as Fine" over a note of A and a note of B
    venmo,                // the Venmo toggle of the payment services
    paypal,
    selectAllServices,
    budgetOfFirst,        // a budget of the first spending category
    budgetOfFirstAgain,   // another amount for the same category
    budgetOfSecond,
    timeZone,             // Settings' time zone picker
    reportCurrency,       // the report currency picker
    transferOfRows,       // "Mark as Transfer" on two rows of the list
    categoryOfRows,       // a spending category on the same two rows
    categoryOfOtherRows,  // a spending category on two other rows
    upToDateNoteOfALater,     // "It's Fine": the file of account A is complete through a later date
    currentThroughTodayOfA,   // the freshness panel's "I've Checked — Current Through Today" for account A
    upToDateNoteOfB,
    rarelyUsedNoteOfA,        // "It's Fine": account A is rarely used
    showAllNotesAgain,        // Settings' "Show All Notes Again"
    unionLayoutFile,          // a layout file read on the layouts sheet: "Union CU"
    otherUnionLayoutFile,     // another file whose layout is also named "Union CU"
    renamedRememberedFilingOfFirstRow,  // the detail's editor: a merchant typed, remembered, another category
    categoryOfFirstRow,       // the list's category of the first row alone
    categoryOfFirstThreeRows,
    categoryOfThirdRow,
    transferOfFirstRow,
    detailCategoryOfFirstRow,  // the detail's editor: the list's category, nothing typed
    detailCategoryOfSecondRow,
    detailCategoryOfThirdRow,
    clearAllServices,
    zelle,                     // the Zelle toggle (on in the table's household, so it turns it off)
    cashApp,
    clearBudgetOfFirst,        // the first category's budget emptied
    otherMerchantFilingOfFirstRow,  // the detail's editor: another merchant typed for the first row
};

}  // namespace

Q_DECLARE_METATYPE(Change)

namespace {

// The table's changes over one runtime, through the screens' controls.
class Controls {
public:
    explicit Controls(LedgerRuntime& runtime) : controls_(runtime) {
        const Ledger& ledger = runtime.ledger();
        accountA_ = ledger.accounts[0].id;
        accountB_ = ledger.accounts[1].id;
        for (const auto& category : ledger.categories) {
            if (category.group == CategoryGroup::expense) spending_.push_back(category.id);
        }
        firstSpending_ = QString::fromStdString(ledger.category(spending_[0])->name);
        for (const auto& transaction : ledger.transactions) {
            if (!transaction.voided && transaction.kind == TransactionKind::expense && rows_.size() < 4)
                rows_.push_back(transaction.id);
        }
    }

    mossbridge::testing::ChangeControls& controls() { return controls_; }
    const UUID& accountA() const { return accountA_; }
    const UUID& accountB() const { return accountB_; }
    const std::vector<UUID>& rows() const { return rows_; }

    // Asks for `change` and waits for its outcome.
    void make(Change change) {
        const LocalDate day{2026, 2, 28};
        switch (change) {
            case Change::upToDateNoteOfA: controls_.answerNotes({Acknowledgement::upToDate(accountA_, day)}); break;
            case Change::historyStartNoteOfA:
                controls_.answerNotes({Acknowledgement::historyStart(accountA_, day)});
                break;
            case Change::markAllOfAAndB:
                controls_.answerNotes({Acknowledgement::upToDate(accountA_, day), Acknowledgement::rarelyUsed(accountB_)});
                break;
            case Change::venmo: controls_.paymentService("Venmo"); break;
            case Change::paypal: controls_.paymentService("PayPal"); break;
            case Change::selectAllServices: controls_.paymentService("Select All"); break;
            case Change::budgetOfFirst: controls_.budget(spending_[0], "250"); break;
            case Change::budgetOfFirstAgain: controls_.budget(spending_[0], "300"); break;
            case Change::budgetOfSecond: controls_.budget(spending_[1], "75"); break;
            case Change::timeZone: controls_.timeZone("Europe/Berlin"); break;
            case Change::reportCurrency: QVERIFY(controls_.reportCurrency("EUR")); break;
            case Change::transferOfRows: controls_.listTransfer({rows_[0], rows_[1]}); break;
            case Change::categoryOfRows: controls_.listCategory({rows_[0], rows_[1]}, firstSpending_); break;
            case Change::categoryOfOtherRows: controls_.listCategory({rows_[2], rows_[3]}, firstSpending_); break;
            case Change::upToDateNoteOfALater:
                controls_.answerNotes({Acknowledgement::upToDate(accountA_, LocalDate{2026, 3, 10})});
                break;
            case Change::currentThroughTodayOfA: controls_.confirmCurrent(accountA_); break;
            case Change::upToDateNoteOfB: controls_.answerNotes({Acknowledgement::upToDate(accountB_, day)}); break;
            case Change::rarelyUsedNoteOfA: controls_.answerNotes({Acknowledgement::rarelyUsed(accountA_)}); break;
            case Change::showAllNotesAgain: QVERIFY(controls_.showAllNotesAgain()); break;
            case Change::unionLayoutFile: controls_.layoutFromFile(layoutFile("union.json", "Union CU", "Posted")); break;
            case Change::otherUnionLayoutFile:
                controls_.layoutFromFile(layoutFile("union-cards.json", "Union CU", "Date"));
                break;
            case Change::renamedRememberedFilingOfFirstRow:
                controls_.detailFiling(rows_[0], QStringLiteral("Corner Bakery"), TransactionKind::expense,
                                       spending_[1], true);
                break;
            case Change::categoryOfFirstRow: controls_.listCategory({rows_[0]}, firstSpending_); break;
            case Change::categoryOfFirstThreeRows:
                controls_.listCategory({rows_[0], rows_[1], rows_[2]}, firstSpending_);
                break;
            case Change::categoryOfThirdRow: controls_.listCategory({rows_[2]}, firstSpending_); break;
            case Change::transferOfFirstRow: controls_.listTransfer({rows_[0]}); break;
            case Change::detailCategoryOfFirstRow: detailCategory(0); break;
            case Change::detailCategoryOfSecondRow: detailCategory(1); break;
            case Change::detailCategoryOfThirdRow: detailCategory(2); break;
            case Change::clearAllServices: controls_.paymentService("Clear All"); break;
            case Change::zelle: controls_.paymentService("Zelle"); break;
            case Change::cashApp: controls_.paymentService("Cash App"); break;
            case Change::clearBudgetOfFirst: controls_.budget(spending_[0], ""); break;
            case Change::otherMerchantFilingOfFirstRow:
                controls_.detailFiling(rows_[0], QStringLiteral("Harbor Deli"), TransactionKind::expense, spending_[1],
                                       false);
                break;
        }
    }

    // The layout files are written into `folder` as each is first chosen.
    void setFolder(const QString& folder) { folder_ = folder; }

private:
    void detailCategory(std::size_t row) {
        controls_.detailFiling(rows_[row], std::nullopt, TransactionKind::expense, spending_[0], false);
    }

    QString layoutFile(const QString& name, const std::string& layout, const std::string& dateColumn) {
        const QString path = folder_ + "/" + name;
        if (!QFile::exists(path)) {
            const bool written = mossbridge::testing::writeLayoutFile(path, mossbridge::testing::layoutNamed(layout, dateColumn));
            if (!written) qFatal("couldn't write %s", qPrintable(path));
        }
        return path;
    }

    mossbridge::testing::ChangeControls controls_;
    QString folder_;
    UUID accountA_;
    UUID accountB_;
    std::vector<UUID> spending_;
    QString firstSpending_;
    std::vector<UUID> rows_;
};

// The household of the tables: the demo one, with a second currency to report in, no budget yet (so that the first
// one saved is a new record), only Zelle among the payment services, and no account marked in any way (a record
// written as it is stored is not written at all, so nothing a change sets may be set already).
Ledger tableHousehold(const AppFixture& fixture) {
    Ledger household = fixture.demoLedger();
    for (std::size_t i = 0; i < household.accounts.size(); ++i) {
        household.accounts.update(i, [i](Account& account) {
            if (i == 0) account.currency = "EUR";
            account.upToDateThrough.reset();
            account.historyStartsOn.reset();
            account.rarelyUsed = false;
        });
    }
    household.budgets.clear();
    household.settings.update([](LedgerSettings& settings) { settings.paymentServices = {PaymentService::zelle}; });
    return household;
}

}  // namespace

class RefusedChangeKeysTests : public QObject {
    Q_OBJECT

private slots:
    void aRefusedChangeStaysNamedUntilALaterSaveSetsAllOfIt_data();
    void aRefusedChangeStaysNamedUntilALaterSaveSetsAllOfIt();
    void aChangeThatSetsSeveralThingsGoesOnceEachWasSetAgain();
    void aRefusedTransferMarkIsNamedAsOne();
    void editsAskedWhileTheFileOpensAreOneSentenceThatGoesWithTheOpening();
    void aRefusedChangeGoesOnlyOnceNothingOfItIsLost_data();
    void aRefusedChangeGoesOnlyOnceNothingOfItIsLost();
    void aRefusedChangeThatWouldChangeNothingIsNotNamed_data();
    void aRefusedChangeThatWouldChangeNothingIsNotNamed();
    void aLaterRefusalIsNamedBesideTheOneBefore_data();
    void aLaterRefusalIsNamedBesideTheOneBefore();
    void quittingAsksAboutALaterDateThatAnEarlierOneDidNotReplace();
    void aBackupAskedWhileBusyIsANoticeThatGoesWithTheWork_data();
    void aBackupAskedWhileBusyIsANoticeThatGoesWithTheWork();
};

void RefusedChangeKeysTests::aRefusedChangeStaysNamedUntilALaterSaveSetsAllOfIt_data() {
    QTest::addColumn<Change>("refused");
    QTest::addColumn<Change>("saved");
    QTest::addColumn<bool>("staysNamed");
    QTest::newRow("two notes of one account") << Change::upToDateNoteOfA << Change::historyStartNoteOfA << true;
    QTest::newRow("one note answered again") << Change::upToDateNoteOfA << Change::upToDateNoteOfA << false;
    QTest::newRow("Mark All, then one of its notes") << Change::markAllOfAAndB << Change::upToDateNoteOfA << true;
    QTest::newRow("a note, then Mark All over it") << Change::upToDateNoteOfA << Change::markAllOfAAndB << false;
    QTest::newRow("Venmo, then PayPal") << Change::venmo << Change::paypal << true;
    QTest::newRow("Venmo, then Venmo again") << Change::venmo << Change::venmo << false;
    QTest::newRow("Venmo, then Select All") << Change::venmo << Change::selectAllServices << false;
    QTest::newRow("Select All, then Venmo") << Change::selectAllServices << Change::venmo << true;
    QTest::newRow("two budgets") << Change::budgetOfFirst << Change::budgetOfSecond << true;
    QTest::newRow("a new budget, then another amount of it") << Change::budgetOfFirst << Change::budgetOfFirstAgain
                                                             << false;
    QTest::newRow("the time zone, then the report currency") << Change::timeZone << Change::reportCurrency << true;
    QTest::newRow("the time zone, chosen again") << Change::timeZone << Change::timeZone << false;
    QTest::newRow("a transfer mark, then a category of the same rows")
        << Change::transferOfRows << Change::categoryOfRows << false;
    QTest::newRow("a transfer mark, then a category of other rows")
        << Change::transferOfRows << Change::categoryOfOtherRows << true;
}

void RefusedChangeKeysTests::aRefusedChangeStaysNamedUntilALaterSaveSetsAllOfIt() {
    QFETCH(Change, refused);
    QFETCH(Change, saved);
    QFETCH(bool, staysNamed);
    mossbridge::testing::FaultyVFS disk;
    AppFixture fixture;
    auto runtime = fixture.runtimeWith(tableHousehold(fixture));
    Controls controls(*runtime);
    const int revision = runtime->revision();

    disk.failAt(1, /*sticky=*/true);
    controls.make(refused);
    disk.disarm();
    QCOMPARE(runtime->revision(), revision);
    QCOMPARE(runtime->unsavedChangeCount(), 1);
    const QString failure = runtime->errorMessage();
    QVERIFY2(failure.startsWith("Mossbridge couldn't save "), qPrintable(failure));

    controls.make(saved);
    QCOMPARE(runtime->revision(), revision + 1);
    // What quitting asks about, and the bar.
    QCOMPARE(runtime->unsavedChangeCount(), staysNamed ? 1 : 0);
    QCOMPARE(runtime->errorMessage(), staysNamed ? failure : QString());
}

// "Mark All as Fine" over two notes is refused; answering each of them later, one at a time, replaces all of it.
void RefusedChangeKeysTests::aChangeThatSetsSeveralThingsGoesOnceEachWasSetAgain() {
    mossbridge::testing::FaultyVFS disk;
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    DataNotesView notes(*runtime, {});
    const UUID a = runtime->ledger().accounts[0].id;
    const UUID b = runtime->ledger().accounts[1].id;
    const LocalDate day{2026, 2, 28};

    disk.failAt(1, /*sticky=*/true);
    notes.acknowledge({Acknowledgement::upToDate(a, day), Acknowledgement::historyStart(b, day)});
    QVERIFY(mossbridge::testing::waitForSaves(*runtime));
    disk.disarm();
    QCOMPARE(runtime->unsavedChangeCount(), 1);
    notes.acknowledge({Acknowledgement::upToDate(a, LocalDate{2026, 3, 1})});
    QVERIFY(mossbridge::testing::waitForSaves(*runtime));
    QCOMPARE(runtime->unsavedChangeCount(), 1);
    notes.acknowledge({Acknowledgement::historyStart(b, day)});
    QVERIFY(mossbridge::testing::waitForSaves(*runtime));
    QCOMPARE(runtime->unsavedChangeCount(), 0);
    QVERIFY2(runtime->errorMessage().isEmpty(), qPrintable(runtime->errorMessage()));
}

// The list's "Mark as Transfer" is named as what the user chose, on the bar and in what is said at quit.
void RefusedChangeKeysTests::aRefusedTransferMarkIsNamedAsOne() {
    mossbridge::testing::FaultyVFS disk;
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    Controls controls(*runtime);
    disk.failAt(1, /*sticky=*/true);
    controls.make(Change::transferOfRows);
    QVERIFY2(runtime->errorMessage().startsWith("Mossbridge couldn't save the transfer mark: "),
             qPrintable(runtime->errorMessage()));
    controls.make(Change::categoryOfOtherRows);
    QVERIFY2(runtime->errorMessage().contains("Mossbridge couldn't save the category: "),
             qPrintable(runtime->errorMessage()));
}

// No control asks for an edit while the data file opens, but the runtime's callers can: each is refused, all of them
// under one sentence counted once, which goes when the opening ends.
void RefusedChangeKeysTests::editsAskedWhileTheFileOpensAreOneSentenceThatGoesWithTheOpening() {
    AppFixture fixture;
    { fixture.runtimeWithDemoLedger(); }
    RuntimeOptions options = fixture.options();
    options.openInBackground = true;
    auto runtime = std::make_unique<LedgerRuntime>(options);
    QVERIFY(runtime->isLoading());
    int refused = 0;
    for (int i = 0; i < 5; ++i) {
        runtime->edit(
            "the time zone", QStringLiteral("zone %1").arg(i),
            [](Ledger& ledger) {
                return ledger.updateSettings([](LedgerSettings& settings) { settings.timeZoneID = "Europe/Berlin"; });
            },
            nullptr, [&refused](bool ok) { refused += ok ? 0 : 1; });
        // Refused outright: answered before `edit` returned.
        QCOMPARE(refused, i + 1);
    }
    QCOMPARE(refused, 5);
    QCOMPARE(runtime->errorMessage(), QString("Mossbridge is still opening its data file. Try again in a moment."));
    QCOMPARE(runtime->unsavedChangeCount(), 1);

    QVERIFY(mossbridge::testing::waitForWorker(*runtime));
    QVERIFY(!runtime->isLoading());
    QVERIFY2(runtime->errorMessage().isEmpty(), qPrintable(runtime->errorMessage()));
    QCOMPARE(runtime->unsavedChangeCount(), 0);
}


// A failure stays named while anything it would set is neither in the ledger nor replaced by a later choice, whatever
// the key each control gives its change: a date kept as the later of two, a layout that an import adds beside one
// of the same name, a merchant typed and remembered beside the filing that a list's action sets again. It goes once
// all of it is there, however many saves put it there: more rows at once, the rows one by one, or a choice that
// replaces it.
void RefusedChangeKeysTests::aRefusedChangeGoesOnlyOnceNothingOfItIsLost_data() {
    QTest::addColumn<QList<Change>>("given");  // saved first
    QTest::addColumn<Change>("refused");
    QTest::addColumn<QList<Change>>("saved");  // saved after it, one by one
    QTest::addColumn<QList<int>>("named");     // the failures named after each of them

    const QList<Change> none;
    QTest::newRow("complete through a later date, then an earlier one")
        << none << Change::upToDateNoteOfALater << QList<Change>{Change::upToDateNoteOfA} << QList<int>{1};
    QTest::newRow("current through today on the freshness panel, then an earlier date on a report")
        << none << Change::currentThroughTodayOfA << QList<Change>{Change::upToDateNoteOfA} << QList<int>{1};
    QTest::newRow("complete through a date, then a later one")
        << none << Change::upToDateNoteOfA << QList<Change>{Change::upToDateNoteOfALater} << QList<int>{0};
    QTest::newRow("a layout file, then another file of the same layout name")
        << none << Change::unionLayoutFile << QList<Change>{Change::otherUnionLayoutFile} << QList<int>{1};
    QTest::newRow("a layout file, then the same file again")
        << none << Change::unionLayoutFile << QList<Change>{Change::unionLayoutFile} << QList<int>{0};
    QTest::newRow("the detail's typed and remembered filing, then the list's category of its row")
        << none << Change::renamedRememberedFilingOfFirstRow << QList<Change>{Change::categoryOfFirstRow}
        << QList<int>{1};
    QTest::newRow("the detail's typed and remembered filing, then the list's transfer mark of its row")
        << none << Change::renamedRememberedFilingOfFirstRow << QList<Change>{Change::transferOfFirstRow}
        << QList<int>{1};
    QTest::newRow("the detail's typed filing, then the same again")
        << none << Change::renamedRememberedFilingOfFirstRow << QList<Change>{Change::renamedRememberedFilingOfFirstRow}
        << QList<int>{0};
    QTest::newRow("the detail's typed filing, then its row with another merchant typed")
        << none << Change::renamedRememberedFilingOfFirstRow << QList<Change>{Change::otherMerchantFilingOfFirstRow}
        << QList<int>{1};
    QTest::newRow("the list's category of a row, then the detail's typed filing of it")
        << none << Change::categoryOfFirstRow << QList<Change>{Change::renamedRememberedFilingOfFirstRow}
        << QList<int>{0};
    QTest::newRow("a category of one row, then of three rows with it")
        << none << Change::categoryOfFirstRow << QList<Change>{Change::categoryOfFirstThreeRows} << QList<int>{0};
    QTest::newRow("a transfer mark of one row, then a category of three rows with it")
        << none << Change::transferOfFirstRow << QList<Change>{Change::categoryOfFirstThreeRows} << QList<int>{0};
    QTest::newRow("a category of three rows, then of two of them, then of the third")
        << none << Change::categoryOfFirstThreeRows
        << QList<Change>{Change::categoryOfRows, Change::categoryOfThirdRow} << QList<int>{1, 0};
    QTest::newRow("a category of three rows, then row by row from the detail")
        << none << Change::categoryOfFirstThreeRows
        << QList<Change>{Change::detailCategoryOfFirstRow, Change::detailCategoryOfSecondRow,
                         Change::detailCategoryOfThirdRow}
        << QList<int>{1, 1, 0};
    QTest::newRow("Clear All, then Cash App turned on and Zelle off")
        << none << Change::clearAllServices << QList<Change>{Change::cashApp, Change::zelle} << QList<int>{1, 0};
    QTest::newRow("a budget emptied, then its amount typed again")
        << QList<Change>{Change::budgetOfFirst} << Change::clearBudgetOfFirst << QList<Change>{Change::budgetOfFirst}
        << QList<int>{0};
    QTest::newRow("a budget emptied, then another amount")
        << QList<Change>{Change::budgetOfFirst} << Change::clearBudgetOfFirst
        << QList<Change>{Change::budgetOfFirstAgain} << QList<int>{0};
    QTest::newRow("rarely used, then Show All Notes Again")
        << QList<Change>{Change::upToDateNoteOfB} << Change::rarelyUsedNoteOfA
        << QList<Change>{Change::showAllNotesAgain} << QList<int>{0};
}

void RefusedChangeKeysTests::aRefusedChangeGoesOnlyOnceNothingOfItIsLost() {
    QFETCH(QList<Change>, given);
    QFETCH(Change, refused);
    QFETCH(QList<Change>, saved);
    QFETCH(QList<int>, named);
    mossbridge::testing::FaultyVFS disk;
    AppFixture fixture;
    auto runtime = fixture.runtimeWith(tableHousehold(fixture));
    Controls controls(*runtime);
    controls.setFolder(fixture.folder());
    for (Change change : given) controls.make(change);
    QVERIFY2(runtime->errorMessage().isEmpty(), qPrintable(runtime->errorMessage()));
    const Ledger before = runtime->ledger();

    mossbridge::testing::refusing(disk, *runtime, [&] { controls.make(refused); });
    QCOMPARE(runtime->unsavedChangeCount(), 1);
    const QString failure = runtime->errorMessage();
    QVERIFY2(failure.startsWith("Mossbridge couldn't save "), qPrintable(failure));

    for (qsizetype i = 0; i < saved.size(); ++i) {
        const int revision = runtime->revision();
        controls.make(saved[i]);
        QCOMPARE(runtime->revision(), revision + 1);
        // What quitting asks about, and the bar.
        QCOMPARE(runtime->unsavedChangeCount(), named[i]);
        QCOMPARE(runtime->errorMessage(), named[i] > 0 ? failure : QString());
        if (named[i] > 0) QCOMPARE(MainWindow::unsavedQuestionText(named[i]), QString("1 change couldn't be saved."));
    }

    // What the failure named is indeed not in the ledger.
    const Ledger& ledger = runtime->ledger();
    switch (refused) {
        case Change::upToDateNoteOfALater:
        case Change::currentThroughTodayOfA:
            QCOMPARE(ledger.account(controls.accountA())->upToDateThrough, std::optional<LocalDate>(LocalDate{2026, 2, 28}));
            break;
        case Change::unionLayoutFile:
            QCOMPARE(std::count_if(ledger.profiles.begin(), ledger.profiles.end(),
                                   [](const ImportProfile& profile) { return profile.name == "Union CU"; }),
                     std::ptrdiff_t(1));
            break;
        case Change::renamedRememberedFilingOfFirstRow:
            if (named.back() > 0) {
                QVERIFY(!ledger.merchantNamed("Corner Bakery"));
                if (!saved.contains(Change::otherMerchantFilingOfFirstRow))
                    QCOMPARE(ledger.transaction(controls.rows()[0])->merchantID, before.transaction(controls.rows()[0])->merchantID);
            }
            break;
        default: break;
    }
}

// A change refused while the ledger already holds all it sets loses nothing: the bar does not name it and quitting
// asks nothing (the filings write an undo step, so their write is refused though it sets nothing new).
void RefusedChangeKeysTests::aRefusedChangeThatWouldChangeNothingIsNotNamed_data() {
    QTest::addColumn<Change>("change");  // saved, then asked for again on a disk that refuses
    QTest::newRow("a category of two rows") << Change::categoryOfRows;
    QTest::newRow("a transfer mark of two rows") << Change::transferOfRows;
    QTest::newRow("the detail's filing of a row, nothing typed") << Change::detailCategoryOfFirstRow;
}

void RefusedChangeKeysTests::aRefusedChangeThatWouldChangeNothingIsNotNamed() {
    QFETCH(Change, change);
    mossbridge::testing::FaultyVFS disk;
    AppFixture fixture;
    auto runtime = fixture.runtimeWith(tableHousehold(fixture));
    Controls controls(*runtime);
    controls.make(change);
    const Ledger saved = runtime->ledger();
    QVERIFY2(runtime->errorMessage().isEmpty(), qPrintable(runtime->errorMessage()));

    QSignalSpy failed(runtime.get(), &LedgerRuntime::writeFailed);
    mossbridge::testing::refusing(disk, *runtime, [&] { controls.make(change); });
    QCOMPARE(failed.count(), 1);
    for (const UUID& row : controls.rows()) {
        QCOMPARE(runtime->ledger().transaction(row)->kind, saved.transaction(row)->kind);
        QCOMPARE(runtime->ledger().transaction(row)->categoryID, saved.transaction(row)->categoryID);
    }
    QCOMPARE(runtime->unsavedChangeCount(), 0);
    QVERIFY2(runtime->errorMessage().isEmpty(), qPrintable(runtime->errorMessage()));
}

// Two changes refused one after the other: the later takes the place of the earlier when, saved, it would leave no
// trace of what is lost of the earlier (the same change twice counts once), and both are named otherwise.
void RefusedChangeKeysTests::aLaterRefusalIsNamedBesideTheOneBefore_data() {
    QTest::addColumn<Change>("first");
    QTest::addColumn<Change>("second");
    QTest::addColumn<int>("named");
    // A change refused in its turn is made on no other ledger: each loses what it would have set.
    QTest::newRow("Clear All, then Zelle, the one service it would turn off") << Change::clearAllServices << Change::zelle << 2;
    QTest::newRow("Venmo, then PayPal") << Change::venmo << Change::paypal << 2;
    QTest::newRow("a budget, twice") << Change::budgetOfFirst << Change::budgetOfFirst << 1;
    QTest::newRow("a layout file, twice") << Change::unionLayoutFile << Change::unionLayoutFile << 1;
    QTest::newRow("two layout files of one name") << Change::unionLayoutFile << Change::otherUnionLayoutFile << 2;
    QTest::newRow("a category of a row, then of three with it")
        << Change::categoryOfFirstRow << Change::categoryOfFirstThreeRows << 2;
    QTest::newRow("a category of three rows, then of one of them")
        << Change::categoryOfFirstThreeRows << Change::categoryOfFirstRow << 2;
}

void RefusedChangeKeysTests::aLaterRefusalIsNamedBesideTheOneBefore() {
    QFETCH(Change, first);
    QFETCH(Change, second);
    QFETCH(int, named);
    mossbridge::testing::FaultyVFS disk;
    AppFixture fixture;
    auto runtime = fixture.runtimeWith(tableHousehold(fixture));
    Controls controls(*runtime);
    controls.setFolder(fixture.folder());
    mossbridge::testing::refusing(disk, *runtime, [&] { controls.make(first); });
    QCOMPARE(runtime->unsavedChangeCount(), 1);
    mossbridge::testing::refusing(disk, *runtime, [&] { controls.make(second); });
    QCOMPARE(runtime->unsavedChangeCount(), named);
    // One sentence a failure; failures that read alike share theirs, with their count.
    const QString text = runtime->errorMessage();
    if (named == 1) {
        QVERIFY2(!text.contains('\n') && !text.endsWith(" changes)"), qPrintable(text));
    } else {
        QVERIFY2(text.count('\n') == 1 || (!text.contains('\n') && text.endsWith(" (2 changes)")), qPrintable(text));
    }
}

// The window's own question at quit: a "complete through" date refused, then an earlier date of the same account
// saved, leaves the later one unsaved, and quitting says so rather than closing.
void RefusedChangeKeysTests::quittingAsksAboutALaterDateThatAnEarlierOneDidNotReplace() {
    mossbridge::testing::FaultyVFS disk;
    AppFixture fixture;
    mossbridge::testing::ShownWindow w(fixture.runtimeWith(tableHousehold(fixture)));
    Controls controls(*w.runtime);
    mossbridge::testing::refusing(disk, *w.runtime, [&] { controls.make(Change::upToDateNoteOfALater); });
    controls.make(Change::upToDateNoteOfA);
    QCOMPARE(w.runtime->ledger().account(controls.accountA())->upToDateThrough,
             std::optional<LocalDate>(LocalDate{2026, 2, 28}));

    QVERIFY(!w.window.close());
    QTRY_VERIFY(w.window.quitQuestion() && w.window.quitQuestion()->isVisible());
    QCOMPARE(w.window.quitQuestion()->text(), QString("1 change couldn't be saved."));
    QTest::keyClick(w.window.quitQuestion(), Qt::Key_Escape);
    QTRY_VERIFY(!w.window.quitQuestion() || !w.window.quitQuestion()->isVisible());
    QVERIFY(w.window.isVisible());
    QVERIFY(w.window.messageBars()->errorBar()->isVisible());
}

// "Back Up Now" and a restore can be asked for while the data file opens or while a restore runs (the runtime's
// callers can, though no control does): the sentence that asks to try again is a notice of that moment, not a change
// lost, and it goes once the opening or the restore has ended.
void RefusedChangeKeysTests::aBackupAskedWhileBusyIsANoticeThatGoesWithTheWork_data() {
    QTest::addColumn<bool>("restoring");  // else the data file opens
    QTest::addColumn<bool>("restore");    // else "Back Up Now"
    QTest::newRow("Back Up Now while the file opens") << false << false;
    QTest::newRow("a restore while the file opens") << false << true;
    QTest::newRow("Back Up Now while a restore runs") << true << false;
    QTest::newRow("a restore while a restore runs") << true << true;
}

void RefusedChangeKeysTests::aBackupAskedWhileBusyIsANoticeThatGoesWithTheWork() {
    QFETCH(bool, restoring);
    QFETCH(bool, restore);
    AppFixture fixture;
    {
        auto first = fixture.runtimeWithDemoLedger();
        first->backUpNow();
        QVERIFY(mossbridge::testing::waitForWorker(*first));
    }
    const std::vector<BackupManager::Info> backups = BackupManager(fixture.backupsFolder().toStdString(), 30).list();
    QVERIFY(!backups.empty());
    const BackupManager::Info backup = backups.front();

    std::unique_ptr<LedgerRuntime> runtime;
    if (restoring) {
        runtime = fixture.runtime();
        QVERIFY(mossbridge::testing::waitForWorker(*runtime));
        runtime->restore(backup);
        QVERIFY(runtime->isRestoring());
    } else {
        RuntimeOptions options = fixture.options();
        options.openInBackground = true;
        runtime = std::make_unique<LedgerRuntime>(options);
        QVERIFY(runtime->isLoading());
    }
    if (restore) {
        runtime->restore(backup);
    } else {
        runtime->backUpNow();
    }
    QCOMPARE(runtime->errorMessage(), restoring ? "Mossbridge is restoring the backup of " +
                                                      DateTimeText::dateAndTime(backup.date, runtime->timeZoneID()) +
                                                      ". Try again in a moment."
                                                : QString("Mossbridge is still opening its data file. Try again in a moment."));
    QCOMPARE(runtime->unsavedChangeCount(), 0);

    QVERIFY(mossbridge::testing::waitForWorker(*runtime));
    QVERIFY(!runtime->isLoading());
    QVERIFY(!runtime->isRestoring());
    QVERIFY2(runtime->errorMessage().isEmpty(), qPrintable(runtime->errorMessage()));
    QCOMPARE(runtime->unsavedChangeCount(), 0);
}

QTEST_MAIN(RefusedChangeKeysTests)
#include "RefusedChangeKeysTests.moc"
