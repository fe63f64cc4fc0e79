// Which later save takes a refused change off the error bar: only one that set again everything the refused change
// would have set, so that the user's later choice stands in its place. Each change is asked for the way its control
// asks for it, over a real data file whose disk refuses the first change and takes the second.

#include <functional>
#include <memory>

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QTest>

#include "AppTestSupport.h"
#include "Controls/ReportCurrencyPicker.h"
#include "FaultyVFS.h"
#include "Ledger/Ledger.h"
#include "Reports/DataNotesView.h"
#include "Reports/PaymentServicesView.h"
#include "Reports/ReportsModel.h"
#include "Runtime/LedgerRuntime.h"
#include "Settings/SettingsGroups.h"
#include "Transactions/TransactionActions.h"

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
};

}  // namespace

Q_DECLARE_METATYPE(Change)

namespace {

// The screens' controls over one runtime.
class Controls {
public:
    explicit Controls(LedgerRuntime& runtime)
        : runtime_(runtime), notes_(runtime, {}), services_(runtime, nullptr), currency_(runtime) {
        auto* groups = new SettingsGroups(runtime, nullptr, &owner_, refresh_, SettingsGroups::RestoreRequest());
        settings_ = groups->timeZoneSection();
        settings_->setParent(&owner_);
        const Ledger& ledger = runtime.ledger();
        accountA_ = ledger.accounts[0].id;
        accountB_ = ledger.accounts[1].id;
        for (const auto& category : ledger.categories) {
            if (category.group == CategoryGroup::expense) spending_.push_back(category.id);
        }
        for (const auto& transaction : ledger.transactions) {
            if (!transaction.voided && transaction.kind == TransactionKind::expense && rows_.size() < 4)
                rows_.push_back(transaction.id);
        }
    }

    // Asks for `change` and waits for its outcome.
    void make(Change change) {
        const LocalDate day{2026, 2, 28};
        switch (change) {
            case Change::upToDateNoteOfA: notes_.acknowledge({Acknowledgement::upToDate(accountA_, day)}); break;
            case Change::historyStartNoteOfA: notes_.acknowledge({Acknowledgement::historyStart(accountA_, day)}); break;
            case Change::markAllOfAAndB:
                notes_.acknowledge({Acknowledgement::upToDate(accountA_, day), Acknowledgement::rarelyUsed(accountB_)});
                break;
            case Change::venmo: serviceAction("Venmo")->trigger(); break;
            case Change::paypal: serviceAction("PayPal")->trigger(); break;
            case Change::selectAllServices: serviceAction("Select All")->trigger(); break;
            case Change::budgetOfFirst: saveBudget(runtime_, spending_[0], "250", nullptr, {}); break;
            case Change::budgetOfFirstAgain: saveBudget(runtime_, spending_[0], "300", nullptr, {}); break;
            case Change::budgetOfSecond: saveBudget(runtime_, spending_[1], "75", nullptr, {}); break;
            case Change::timeZone: {
                auto* picker = settings_->findChild<QComboBox*>("timeZonePicker");
                const int chosen = picker->findData("Europe/Berlin");
                QVERIFY(chosen >= 0);
                emit picker->activated(chosen);
                break;
            }
            case Change::reportCurrency: {
                auto* picker = currency_.findChild<QComboBox*>();
                const int chosen = picker->findText("EUR");
                QVERIFY(chosen >= 0);
                emit picker->activated(chosen);
                break;
            }
            case Change::transferOfRows: listAction({rows_[0], rows_[1]}, nullptr, "Mark as Transfer"); break;
            case Change::categoryOfRows: listAction({rows_[0], rows_[1]}, "Set Spending Category", {}); break;
            case Change::categoryOfOtherRows: listAction({rows_[2], rows_[3]}, "Set Spending Category", {}); break;
        }
        QTRY_VERIFY_WITH_TIMEOUT(!runtime_.isSaving(), 20000);
    }

private:
    QAction* serviceAction(const QString& text) {
        for (QAction* action : services_.menu()->actions()) {
            if (action->text() == text) return action;
        }
        qFatal("no payment services item %s", qPrintable(text));
    }

    // Chooses `item` of the list's actions for `ids`, or the first item of the submenu `submenu`.
    void listAction(const std::vector<UUID>& ids, const char* submenu, const QString& item) {
        QMenu menu;
        TransactionActions::fill(menu, runtime_, ids);
        for (QAction* action : menu.actions()) {
            if (submenu && action->menu() && action->text() == submenu) {
                action->menu()->actions().first()->trigger();
                return;
            }
            if (!submenu && action->text() == item) {
                action->trigger();
                return;
            }
        }
        qFatal("no list action");
    }

    LedgerRuntime& runtime_;
    SettingsGroups::Refresh refresh_ = [](const LedgerChange&) {};
    // Holds the settings groups and the time zone's section.
    QWidget owner_;
    QWidget* settings_ = nullptr;
    DataNotesView notes_;
    PaymentServicesPicker services_;
    ReportCurrencyPicker currency_;
    UUID accountA_;
    UUID accountB_;
    std::vector<UUID> spending_;
    std::vector<UUID> rows_;
};

}  // namespace

class RefusedChangeKeysTests : public QObject {
    Q_OBJECT

private slots:
    void aRefusedChangeStaysNamedUntilALaterSaveSetsAllOfIt_data();
    void aRefusedChangeStaysNamedUntilALaterSaveSetsAllOfIt();
    void aChangeThatSetsSeveralThingsGoesOnceEachWasSetAgain();
    void aRefusedTransferMarkIsNamedAsOne();
    void editsAskedWhileTheFileOpensAreOneSentenceThatGoesWithTheOpening();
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
    Ledger household = fixture.demoLedger();
    // A second currency to report in; no budget yet, so that the first one saved is a new record.
    // Nothing the table's changes set is set already (a record written as it is stored is not written at all).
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
    auto runtime = fixture.runtimeWith(household);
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
    disk.disarm();
    QCOMPARE(runtime->unsavedChangeCount(), 1);
    notes.acknowledge({Acknowledgement::upToDate(a, LocalDate{2026, 3, 1})});
    QCOMPARE(runtime->unsavedChangeCount(), 1);
    notes.acknowledge({Acknowledgement::historyStart(b, day)});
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
        const bool saved = runtime->edit(
            "the time zone", QStringLiteral("zone %1").arg(i),
            [](Ledger& ledger) {
                return ledger.updateSettings([](LedgerSettings& settings) { settings.timeZoneID = "Europe/Berlin"; });
            },
            nullptr, [&refused](bool ok) { refused += ok ? 0 : 1; });
        QVERIFY(!saved);
    }
    QCOMPARE(refused, 5);
    QCOMPARE(runtime->errorMessage(), QString("Mossbridge is still opening its data file. Try again in a moment."));
    QCOMPARE(runtime->unsavedChangeCount(), 1);

    QVERIFY(mossbridge::testing::waitForWorker(*runtime));
    QVERIFY(!runtime->isLoading());
    QVERIFY2(runtime->errorMessage().isEmpty(), qPrintable(runtime->errorMessage()));
    QCOMPARE(runtime->unsavedChangeCount(), 0);
}

QTEST_MAIN(RefusedChangeKeysTests)
#include "RefusedChangeKeysTests.moc"
