// The details panel and the detail of one transaction on a real data file: its three states, totals per
// currency, the filing editor, the household box, the boxes below, and typed text kept across a save elsewhere.

#include <chrono>
#include <memory>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QPlainTextEdit>
#include <QTest>

#include <QApplication>
#include <QDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocument>
#include <QToolButton>
#include <QWheelEvent>

#include <functional>

#include "AppTestSupport.h"
#include "Appearance/DisclosureButton.h"
#include "Appearance/FileLineText.h"
#include "Appearance/SkinStore.h"
#include "Controls/FittingTitle.h"
#include "Controls/HouseholdControls.h"
#include "DrawnTitle.h"
#include "FaultyVFS.h"
#include "FieldStart.h"
#include "LightAndDark.h"
#include "Intelligence/IntelligenceController.h"
#include "Intelligence/ScriptedModel.h"
#include "Pictures.h"
#include "Runtime/DateTimeText.h"
#include "Runtime/LedgerRuntime.h"
#include "Transactions/NoteField.h"
#include "Appearance/Theme.h"
#include "Transactions/SingleTransactionDetail.h"
#include "Transactions/SymbolButton.h"
#include "Transactions/TransactionEdits.h"
#include "Transactions/TransactionSidePanel.h"
#include "Transactions/TransactionsView.h"
#include "ShownWindow.h"
#include "StoreTestSupport.h"
#include "TransactionsTestLedger.h"

using namespace mossbridge;
using namespace mossbridge::testing;
using T = TestHousehold;

class TransactionSidePanelTests : public QObject {
    Q_OBJECT

private slots:
    // The application's style and palette, so that controls have the sizes they have on screen.
    void initTestCase() { SkinStore::shared().applyAppearance(); }
    void statesFollowTheFoundTransactions();
    void aRememberedFilingSavedWithTheMouseMovesNothing();
    void severalAreTotalledPerCurrency();
    void thousandsAreCountedAwayFromTheWindow_data();
    void thousandsAreCountedAwayFromTheWindow();
    void thousandsFollowTheLedgerOnlyWhenOneOfThemChanged();
    void headerShowsTheTransactionsOwnCurrency();
    void filingEditor();
    void switchingSpendingAndIncomeClearsTheCategory();
    void otherSavesLeaveTheDetailAsTheUserHasIt();
    void savingTheShownTransactionReloadsIt();
    void aSaveWhileAPickerIsOpenLeavesTheFocusInIt();
    void editsMadeDuringAWriteInFlightFollowIt_data();
    void editsMadeDuringAWriteInFlightFollowIt();
    void pressingTwiceWhileTheChangeWaitsMakesOneChange_data();
    void pressingTwiceWhileTheChangeWaitsMakesOneChange();
    void whatWaitsShowsInEveryDetailOfTheTransaction_data();
    void whatWaitsShowsInEveryDetailOfTheTransaction();
    void aHeldControlKeepsTheFocusBesideIt_data();
    void aHeldControlKeepsTheFocusBesideIt();
    void symbolsAreDrawnFromTheSymbolFont_data();
    void symbolsAreDrawnFromTheSymbolFont();
    void failedNoteStaysTyped();
    void rememberIsOffAfterApprove();
    void categoryPickerChangesOnlyOnPurpose();
    void noteTakesLinesAndReturnSaves();
    void returnKeepsTheFocusInTheNote();
    void datesReadTheSameInEveryLocale();
    void householdBoxAssigns();
    void detailsWhyExplainAndNote();
    void removeRestoreAndAutomatic();
    void chargeExplanationThroughTheModel();
    void dockedDetailShowsEveryControlWhole();
    void fittingTitlesGiveWayOnlyWhereThePaneIsShort();
    void demoLedgerDetailReadsItsSource();
    void longBankTextsReadWholeInTheSmallestWindow();
};

namespace {

// The test ledger with a model's suggestion on the coffee: Corner Coffee, filed under Groceries.
Ledger ledgerWithSuggestedCoffee() {
    Ledger ledger = T::make();
    LedgerTransaction coffee = *ledger.transaction(fixedID(T::kCoffee));
    coffee.suggestion = Suggestion{"Corner Coffee", T::categoryNamed(ledger, "Groceries"), TransactionKind::expense,
                                   MatchMethod::ai, "Bought there before."};
    ledger.transactions.put(coffee);
    return ledger;
}

// Shows the panel, 330 wide and `height` tall, on the coffee; false when no window came up.
bool showCoffee(TransactionSidePanel& inspector, int height) {
    inspector.resize(330, height);
    inspector.show();
    inspector.setIDs({fixedID(T::kCoffee)});
    return QTest::qWaitForWindowExposed(&inspector);
}

}  // namespace

// A remembered filing saved with the mouse is written away from the window: its button reads "Saving…" at its width,
// and the focus it held does not pass on down the panel (which would scroll it to the note field under the pointer).
void TransactionSidePanelTests::aRememberedFilingSavedWithTheMouseMovesNothing() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWith(T::make());
    TransactionSidePanel inspector(*runtime);
    QVERIFY(showCoffee(inspector, 420));
    QApplication::setActiveWindow(&inspector);
    QVERIFY(QTest::qWaitForWindowActive(&inspector));
    SingleTransactionDetail* detail = inspector.detail();
    detail->rememberSwitch()->setChecked(true);
    SavingButton* save = detail->saveFilingButton();
    QVERIFY(save->isEnabled());
    QScrollBar* scroll = inspector.verticalScrollBar();
    const int scrolled = scroll->value();
    const QRect place(save->mapTo(&inspector, QPoint()), save->size());

    QTest::mouseClick(save, Qt::LeftButton);
    QCOMPARE(save->text(), QString::fromUtf8("Saving\u2026"));
    QCoreApplication::processEvents();
    QCOMPARE(scroll->value(), scrolled);
    QCOMPARE(QRect(save->mapTo(&inspector, QPoint()), save->size()), place);
    QVERIFY(!qobject_cast<QLineEdit*>(QApplication::focusWidget()));
    QVERIFY(!qobject_cast<QPlainTextEdit*>(QApplication::focusWidget()));
    QTRY_VERIFY(!runtime->isSaving());
    QCOMPARE(scroll->value(), scrolled);
}

void TransactionSidePanelTests::statesFollowTheFoundTransactions() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWith(T::make());
    TransactionSidePanel inspector(*runtime);
    QCOMPARE(inspector.state(), TransactionSidePanel::State::nothing);
    inspector.setIDs({fixedID(998), fixedID(999)});
    QCOMPARE(inspector.state(), TransactionSidePanel::State::nothing);
    inspector.setIDs({fixedID(999), fixedID(T::kCoffee)});
    QCOMPARE(inspector.state(), TransactionSidePanel::State::one);
    QCOMPARE(inspector.detail()->transactionID(), fixedID(T::kCoffee));
    inspector.setIDs({fixedID(T::kCoffee), fixedID(T::kZelle)});
    QCOMPARE(inspector.state(), TransactionSidePanel::State::several);
    QVERIFY(inspector.findChild<QLabel*>("selectedCount")->text() == "2 selected");
}

// Amounts of different currencies are never added together.
void TransactionSidePanelTests::severalAreTotalledPerCurrency() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWith(T::make());
    TransactionSidePanel inspector(*runtime);
    inspector.setIDs({fixedID(T::kCoffee), fixedID(T::kEuroCoffee), fixedID(T::kRemoved), fixedID(T::kSalary)});
    QCOMPARE(inspector.totalLines(), (QStringList{QString::fromUtf8("−EUR 7.00"), QString::fromUtf8("$2,395.50")}));
    // Amounts that cancel out show zero.
    Ledger ledger = runtime->ledger();
    LedgerTransaction back = T::transaction(301, T::kCard, LocalDate{2026, 2, 3}, 450, "REFUND");
    ledger.transactions.put(back);
    auto second = AppFixture().runtimeWith(ledger);
    TransactionSidePanel other(*second);
    other.setIDs({fixedID(T::kCoffee), fixedID(301)});
    QCOMPARE(other.totalLines(), QStringList{"$0.00"});
    // Removed ones count, and the action list offers "Restore" when every found one is removed.
    TransactionSidePanel removed(*runtime);
    removed.setIDs({fixedID(T::kRemoved), fixedID(T::kRemoved)});
    QCOMPARE(removed.state(), TransactionSidePanel::State::several);
    bool restore = false;
    for (QPushButton* button : removed.findChildren<QPushButton*>()) restore |= button->text() == "Restore";
    QVERIFY(restore);
}

namespace {

// The test ledger with `count` more card transactions, every fifth in euros, every seventh money in, all removed
// when `removed`; their ids in the order added.
std::pair<Ledger, std::vector<UUID>> ledgerWithMany(int count, bool removed) {
    Ledger ledger = T::make();
    std::vector<UUID> ids;
    for (int n = 0; n < count; ++n) {
        const Cents amount = n % 7 == 0 ? 125'000 + n : -(100 + n);
        LedgerTransaction t = T::transaction(std::uint64_t(10'000 + n), T::kCard, LocalDate{2026, 2, 3}, amount,
                                             "CORNER STORE", n % 5 == 0 ? "EUR" : "USD");
        t.voided = removed;
        ledger.transactions.put(t);
        ids.push_back(t.id);
    }
    return {std::move(ledger), std::move(ids)};
}

// The last button of the action list: "Restore" or "Remove from Records".
QString lastAction(const TransactionSidePanel& panel) {
    const QList<QPushButton*> buttons = panel.content()->findChildren<QPushButton*>();
    return buttons.isEmpty() ? QString() : buttons.last()->text();
}

}  // namespace

void TransactionSidePanelTests::thousandsAreCountedAwayFromTheWindow_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("removed");
    QTest::addColumn<int>("unknown");  // ids that name no transaction
    QTest::addColumn<bool>("twice");   // the first id given again
    const int edge = int(TransactionSidePanel::kSummedAtOnce);
    for (int size : {edge - 1, edge, edge + 1, 3 * edge}) {
        const QByteArray name = QByteArray::number(size);
        QTest::newRow(name + " active") << size << false << 0 << false;
        QTest::newRow(name + " removed") << size << true << 0 << false;
        QTest::newRow(name + " removed, one unknown") << size << true << 1 << false;
        QTest::newRow(name + " one given twice") << size << false << 0 << true;
        QTest::newRow(name + " three unknown, one twice") << size << false << 3 << true;
    }
}

// However many rows are selected, the panel ends with their count, their totals per currency and "Restore" only when
// every id names a removed transaction, as a model of them says; a selection of more than the panel counts at once
// shows its title at once, the number of its ids, and the rest when counted.
void TransactionSidePanelTests::thousandsAreCountedAwayFromTheWindow() {
    QFETCH(int, size);
    QFETCH(bool, removed);
    QFETCH(int, unknown);
    QFETCH(bool, twice);
    auto [ledger, ids] = ledgerWithMany(size, removed);
    for (int n = 0; n < unknown; ++n) ids.push_back(fixedID(std::uint64_t(900'000 + n)));
    if (twice) ids.push_back(ids.front());
    // The model: an id counts for each time it is given, a transaction is totalled once.
    const auto found = std::count_if(ids.begin(), ids.end(), [&](const UUID& id) { return ledger.transaction(id); });
    QStringList lines;
    for (const CurrencyTotal& total : totalsByCurrency(ledger, ids)) lines << moneyText(total.cents, total.currency);
    const bool restore = removed && unknown == 0;

    AppFixture fixture;
    auto runtime = fixture.runtimeWith(ledger);
    TransactionSidePanel panel(*runtime);
    panel.setIDs(ids);
    QCOMPARE(panel.state(), TransactionSidePanel::State::several);
    if (ids.size() > TransactionSidePanel::kSummedAtOnce) {
        QVERIFY(panel.summing());
        QCOMPARE(panel.title(), QString::number(ids.size()) + " selected");
    }
    QTRY_VERIFY(!panel.summing());
    QCOMPARE(panel.state(), TransactionSidePanel::State::several);
    QCOMPARE(panel.title(), QString::number(found) + " selected");
    QCOMPARE(panel.totalLines(), lines);
    QCOMPARE(lastAction(panel), restore ? QString("Restore") : QString("Remove from Records"));
}

// A selection of thousands is counted again after a save of one of them, and only then (or after a change of the
// categories or people): a save of other transactions leaves the panel as it is, and a count overtaken by a newer
// one is never shown.
void TransactionSidePanelTests::thousandsFollowTheLedgerOnlyWhenOneOfThemChanged() {
    const int size = 2 * int(TransactionSidePanel::kSummedAtOnce);
    auto [ledger, ids] = ledgerWithMany(size, false);
    AppFixture fixture;
    auto runtime = fixture.runtimeWith(ledger);
    TransactionSidePanel panel(*runtime);
    panel.setIDs(ids);
    QTRY_VERIFY(!panel.summing());
    QCOMPARE(lastAction(panel), QString("Remove from Records"));
    QWidget* shown = panel.content();

    // Another transaction saved: nothing is counted or made again.
    TransactionEdits::setVoided(*runtime, {fixedID(T::kCoffee)}, true);
    QTRY_VERIFY(!runtime->isSaving());
    QVERIFY(runtime->ledger().transaction(fixedID(T::kCoffee))->voided);
    QVERIFY(!panel.summing());
    QCOMPARE(panel.content(), shown);

    // One of them saved: what is shown stays until the new count, then shows it.
    TransactionEdits::setVoided(*runtime, {ids[1]}, true);
    QTRY_VERIFY(!runtime->isSaving());
    QTRY_VERIFY(!panel.summing());
    QVERIFY(panel.content() != shown);
    QCOMPARE(panel.title(), QString::number(size) + " selected");
    QCOMPARE(lastAction(panel), QString("Remove from Records"));
    // Every one of them removed, in two saves one after the other: the last count shows.
    std::vector<UUID> half(ids.begin(), ids.begin() + size / 2);
    TransactionEdits::setVoided(*runtime, half, true);
    TransactionEdits::setVoided(*runtime, ids, true);
    QTRY_VERIFY(!runtime->isSaving());
    QTRY_VERIFY(!panel.summing());
    QCOMPARE(lastAction(panel), QString("Restore"));
    QCOMPARE(panel.title(), QString::number(size) + " selected");
    QStringList lines;
    for (const CurrencyTotal& total : totalsByCurrency(runtime->ledger(), ids)) {
        lines << moneyText(total.cents, total.currency);
    }
    QCOMPARE(panel.totalLines(), lines);

    // A new category: the menus are made again with it.
    shown = panel.content();
    Ledger renamed = runtime->ledger();
    LedgerCategory category = renamed.categories[0];
    category.name = "Groceries & More";
    runtime->edit(LedgerEdit("the category", LedgerEdit::keyedByRecords(), [category](Ledger& l) {
        return l.upsertCategory(category);
    }));
    QTRY_VERIFY(!runtime->isSaving());
    QTRY_VERIFY(!panel.summing());
    QVERIFY(panel.content() != shown);
}

void TransactionSidePanelTests::headerShowsTheTransactionsOwnCurrency() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWith(T::make());
    SingleTransactionDetail euro(*runtime, *runtime->ledger().transaction(fixedID(T::kEuroCoffee)));
    QCOMPARE(euro.findChild<QLabel*>("detailAmount")->text(), QString::fromUtf8("−EUR 7.00"));
    SingleTransactionDetail pending(*runtime, *runtime->ledger().transaction(fixedID(T::kPending)));
    QVERIFY(pending.findChild<QLabel*>("detailSubtitle")->text().endsWith(QString::fromUtf8(" · pending, not counted yet")));
    QVERIFY(!pending.correctButton()->isEnabled());
    QVERIFY(!pending.splitButton());
}

void TransactionSidePanelTests::filingEditor() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWith(T::make());
    // Unknown with a positive amount loads as income; its merchant is the bank text's key in title case.
    SingleTransactionDetail salary(*runtime, *runtime->ledger().transaction(fixedID(T::kSalary)));
    QCOMPARE(salary.kind(), TransactionKind::income);
    QVERIFY(!salary.saveFilingButton()->isEnabled());  // no category chosen
    QCOMPARE(salary.categoryPicker()->itemText(1), QString("Salary"));
    salary.setKind(TransactionKind::transfer);
    QVERIFY(salary.categoryPicker()->isHidden());
    QVERIFY(salary.saveFilingButton()->isEnabled());

    SingleTransactionDetail coffee(*runtime, *runtime->ledger().transaction(fixedID(T::kCoffee)));
    coffee.merchantField()->setText(" Corner Cafe ");
    coffee.rememberSwitch()->setChecked(true);
    coffee.saveFiling();
    // Remembered, the filing files the merchant's other transactions too: it is written away from the window, and
    // the button says so until the outcome.
    QCOMPARE(coffee.saveFilingButton()->text(), QString::fromUtf8("Saving\u2026"));
    QVERIFY(!coffee.saveFilingButton()->isEnabled());
    QTRY_VERIFY(!runtime->isSaving());
    QCOMPARE(qt(*runtime->ledger().undoLabel()), QString("Edit  Corner Cafe "));
    QCOMPARE(runtime->ledger().transaction(fixedID(T::kCoffee))->method, MatchMethod::manual);
}

void TransactionSidePanelTests::switchingSpendingAndIncomeClearsTheCategory() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWith(T::make());
    SingleTransactionDetail coffee(*runtime, *runtime->ledger().transaction(fixedID(T::kCoffee)));
    QVERIFY(coffee.categoryID());
    QVERIFY(coffee.saveFilingButton()->isEnabled());
    coffee.setKind(TransactionKind::income);
    QVERIFY(!coffee.categoryID());
    QVERIFY(!coffee.saveFilingButton()->isEnabled());
    coffee.setCategoryID(T::categoryNamed(runtime->ledger(), "Salary"));
    coffee.setKind(TransactionKind::expense);
    QVERIFY(!coffee.categoryID());
}

// A panel in a window short enough to scroll, showing the coffee, with text typed, the switch on, the note
// focused and the page scrolled down.
struct HeldDetail {
    AppFixture fixture;
    std::unique_ptr<LedgerRuntime> runtime = fixture.runtimeWith(T::make());
    TransactionSidePanel inspector{*runtime};

    HeldDetail() {
        QVERIFY(showCoffee(inspector, 420));
        detail()->merchantField()->setText("Corner Coffee");
        detail()->rememberSwitch()->setChecked(true);
        detail()->noteField()->setText("ask Ana\nabout this");
        detail()->noteField()->setFocus();
        QTest::qWait(20);
        inspector.verticalScrollBar()->setValue(inspector.verticalScrollBar()->maximum() - 10);
        QVERIFY(inspector.verticalScrollBar()->value() > 100);
    }
    SingleTransactionDetail* detail() const { return inspector.detail(); }
    int scroll() const { return inspector.verticalScrollBar()->value(); }
    bool holds(int scroll) const {
        return detail()->merchantField()->text() == "Corner Coffee" && detail()->rememberSwitch()->isChecked() &&
               detail()->noteField()->text() == "ask Ana\nabout this" && detail()->noteField()->hasFocus() &&
               inspector.verticalScrollBar()->value() == scroll;
    }
};

void TransactionSidePanelTests::otherSavesLeaveTheDetailAsTheUserHasIt() {
    HeldDetail held;
    QVERIFY(QTest::qWaitFor([&] { return held.detail()->noteField()->hasFocus(); }, 2000));
    const int scroll = held.scroll();
    SingleTransactionDetail* before = held.detail();
    // Another transaction's save: the detail is not touched at all.
    int saved = 0;
    auto count = [&](bool ok) { saved += ok ? 1 : 0; };
    TransactionEdits::assign(*held.runtime, SpendingAssignment::shared(), {fixedID(T::kZelle)}, nullptr, count);
    TransactionEdits::setVoided(*held.runtime, {fixedID(T::kGroceries)}, true, nullptr, count);
    QVERIFY(mossbridge::testing::waitForSaves(*held.runtime));
    QCOMPARE(saved, 2);
    QCOMPARE(held.detail(), before);
    QTRY_VERIFY(held.holds(scroll));
    // A new category: the detail is made again around what was typed, with the focus and the page where they were.
    Ledger copy = held.runtime->ledger();
    LedgerCategory pets{UUID::random(), "Pets", CategoryGroup::expense, 3};
    QVERIFY(saveCopy(*held.runtime, copy.upsertCategory(pets), std::move(copy)));
    QTRY_VERIFY(held.holds(scroll));
    QVERIFY(held.detail()->categoryPicker()->findText("Pets") > 0);
    QVERIFY(held.detail()->saveNoteButton()->isEnabled());
}

void TransactionSidePanelTests::savingTheShownTransactionReloadsIt() {
    // The detail is brought up to date with the saved transaction, in place; what was saved shows as stored, and
    // what was typed and not saved stays typed, also when the save came from elsewhere.
    const struct {
        const char* name;
        std::function<void(LedgerRuntime&, SingleTransactionDetail&)> save;
        std::string storedNote;
        bool filingSaved;
    } kCases[] = {
        {"assigned elsewhere",
         [](LedgerRuntime& runtime, SingleTransactionDetail&) {
             TransactionEdits::assign(runtime, SpendingAssignment::shared(), {fixedID(T::kCoffee)});
         },
         "", false},
        {"note saved here", [](LedgerRuntime&, SingleTransactionDetail& detail) { detail.saveNote(); },
         "ask Ana\nabout this", false},
        {"filing saved here", [](LedgerRuntime&, SingleTransactionDetail& detail) { detail.saveFiling(); }, "", true},
    };
    for (const auto& c : kCases) {
        HeldDetail held;
        SingleTransactionDetail* before = held.detail();
        const int revision = held.runtime->revision();
        c.save(*held.runtime, *before);
        // A remembered filing is written away from the window.
        QTRY_VERIFY(!held.runtime->isSaving());
        QCOMPARE(held.runtime->revision(), revision + 1);
        SingleTransactionDetail* after = held.detail();
        QVERIFY2(after == before, c.name);
        const LedgerTransaction& saved = *held.runtime->ledger().transaction(fixedID(T::kCoffee));
        QCOMPARE(saved.note, c.storedNote);
        QCOMPARE(after->noteField()->text(), QString("ask Ana\nabout this"));
        QCOMPARE(after->saveNoteButton()->isEnabled(), c.storedNote.empty());
        QCOMPARE(after->merchantField()->text(), QString("Corner Coffee"));
        const Merchant* merchant = held.runtime->ledger().merchant(saved.merchantID);
        QCOMPARE(merchant && merchant->name == "Corner Coffee", c.filingSaved);
        // The switch asks about one filing: off once it was saved, else still as the user set it.
        QCOMPARE(after->rememberSwitch()->isChecked(), !c.filingSaved);
    }
}

// What was seen: a remembered filing landed while the category list of the next transaction was open; the detail
// was made again, the list closed, and the focus went to the window's sidebar, so the Down key meant for the list
// switched the window to another screen. The picker whose list was open, kept as the detail is brought up to date,
// has the focus.
void TransactionSidePanelTests::aSaveWhileAPickerIsOpenLeavesTheFocusInIt() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWith(T::make());
    TransactionSidePanel inspector(*runtime);
    QVERIFY(showCoffee(inspector, 900));
    QApplication::setActiveWindow(&inspector);
    QVERIFY(QTest::qWaitForWindowActive(&inspector));
    for (const char* picker : {"categoryPicker", "assignmentCombo"}) {
        auto* combo = inspector.detail()->findChild<QComboBox*>(picker);
        QVERIFY(combo);
        combo->setFocus(Qt::MouseFocusReason);
        combo->showPopup();
        QTRY_VERIFY(combo->view()->isVisible());
        TransactionEdits::setVoided(*runtime, {fixedID(T::kCoffee)}, !runtime->ledger().transaction(fixedID(T::kCoffee))->voided);
        QVERIFY(mossbridge::testing::waitForSaves(*runtime));
        auto* again = inspector.detail()->findChild<QComboBox*>(picker);
        QCOMPARE(again, combo);
        QTRY_VERIFY(!again->view()->isVisible());
        // The window's focus, which it has again as the list closes (the offscreen platform leaves the closed list
        // the active window).
        QTRY_COMPARE(inspector.focusWidget(), static_cast<QWidget*>(again));
    }
}

namespace {

// Holds a write in flight, the way an import's is: written on a thread of its own, it lands only once the event
// loop runs. It assigns the coffee to the household, or (`everything`) reads back like an undo of an import.
void holdAwayWrite(LedgerRuntime& runtime, bool everything) {
    LedgerEdit write("the import", LedgerEdit::keyedByRecords(), [now = runtime.now()](Ledger& ledger) {
        return ledger.assignSpending(SpendingAssignment::shared(), {fixedID(T::kCoffee)}, now);
    });
    write.away = true;
    write.everything = everything;
    runtime.edit(std::move(write));
    QVERIFY(runtime.isSaving());
}

}  // namespace

void TransactionSidePanelTests::editsMadeDuringAWriteInFlightFollowIt_data() {
    QTest::addColumn<bool>("filing");  // else a note saved with Return
    QTest::addColumn<bool>("everything");
    QTest::newRow("note, import lands") << false << false;
    QTest::newRow("note, undo of an import lands") << false << true;
    QTest::newRow("filing, import lands") << true << false;
    QTest::newRow("filing, undo of an import lands") << true << true;
}

void TransactionSidePanelTests::editsMadeDuringAWriteInFlightFollowIt() {
    QFETCH(bool, filing);
    QFETCH(bool, everything);
    AppFixture fixture;
    auto runtime = fixture.runtimeWith(T::make());
    TransactionSidePanel inspector(*runtime);
    QVERIFY(showCoffee(inspector, 900));
    const int revision = runtime->revision();
    QSignalSpy errors(runtime.get(), &LedgerRuntime::errorMessageChanged);
    // What the detail shows of the typed edit each time the ledger changes, after the panel took the change.
    QStringList shownAtEachChange;
    auto shown = [&] {
        SingleTransactionDetail* detail = inspector.detail();
        return filing ? detail->merchantField()->text() + "|" + detail->categoryPicker()->currentText()
                      : detail->noteField()->text();
    };
    connect(runtime.get(), &LedgerRuntime::ledgerChanged, &inspector, [&] { shownAtEachChange << shown(); });

    holdAwayWrite(*runtime, everything);
    SingleTransactionDetail* detail = inspector.detail();
    const UUID groceries = T::categoryNamed(runtime->ledger(), "Groceries");
    QString typed;
    if (filing) {
        detail->merchantField()->setText("Corner Coffee");
        detail->setCategoryID(groceries);
        detail->rememberSwitch()->setChecked(true);
        detail->saveFilingButton()->click();
        typed = "Corner Coffee|Groceries";
    } else {
        detail->noteField()->setFocus();
        QTest::keyClicks(detail->noteField(), "split with Ana");
        QTest::keyClick(detail->noteField(), Qt::Key_Return);
        typed = "split with Ana";
    }
    // Waiting its turn: nothing is saved, nothing refused, and the typed edit is on screen.
    QCOMPARE(runtime->revision(), revision);
    QCOMPARE(shown(), typed);
    const QString shot = QString("detail-%1-%2").arg(filing ? "filing" : "note", everything ? "undo" : "import");
    testing::savePicture(inspector.detail()->grab(), shot + "-waiting", "transactions");
    QTRY_VERIFY(!runtime->isSaving());
    testing::savePicture(inspector.detail()->grab(), shot + "-saved", "transactions");

    // The write in flight landed first, then this edit over it: both are stored, and nothing was refused.
    QCOMPARE(runtime->revision(), revision + 2);
    QCOMPARE(shownAtEachChange, (QStringList{typed, typed}));
    QCOMPARE(errors.count(), 0);
    const LedgerTransaction& coffee = *runtime->ledger().transaction(fixedID(T::kCoffee));
    QVERIFY(coffee.spendingAssignment && *coffee.spendingAssignment == SpendingAssignment::shared());
    detail = inspector.detail();
    QCOMPARE(shown(), typed);
    if (filing) {
        QCOMPARE(runtime->ledger().merchant(coffee.merchantID)->name, std::string("Corner Coffee"));
        QCOMPARE(coffee.categoryID, std::optional<UUID>(groceries));
        QVERIFY(!detail->rememberSwitch()->isChecked());
    } else {
        QCOMPARE(coffee.note, std::string("split with Ana"));
        QVERIFY(!detail->saveNoteButton()->isEnabled());
    }
    // What a relaunch reads.
    inspector.setIDs({});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    runtime.reset();
    auto reopened = fixture.runtime();
    const LedgerTransaction& stored = *reopened->ledger().transaction(fixedID(T::kCoffee));
    QVERIFY(stored.spendingAssignment && *stored.spendingAssignment == SpendingAssignment::shared());
    if (filing) {
        QCOMPARE(stored.categoryID, std::optional<UUID>(groceries));
    } else {
        QCOMPARE(stored.note, std::string("split with Ana"));
    }
}

void TransactionSidePanelTests::pressingTwiceWhileTheChangeWaitsMakesOneChange_data() {
    QTest::addColumn<bool>("approve");  // else the filing's Save
    QTest::newRow("Save") << false;
    QTest::newRow("Approve") << true;
}

// What was seen: Save (or Approve) pressed again while the first filing waited for a write in flight queued a second,
// identical filing and a second undo step. The button reads "Saving…" and waits, also in the detail made again
// meanwhile, until the outcome.
void TransactionSidePanelTests::pressingTwiceWhileTheChangeWaitsMakesOneChange() {
    QFETCH(bool, approve);
    AppFixture fixture;
    auto runtime = fixture.runtimeWith(ledgerWithSuggestedCoffee());
    TransactionSidePanel inspector(*runtime);
    QVERIFY(showCoffee(inspector, 900));
    const int revision = runtime->revision();
    const std::size_t steps = runtime->ledger().changes.size();
    const auto button = [&] {
        SingleTransactionDetail* detail = inspector.detail();
        return approve ? detail->approveButton() : detail->saveFilingButton();
    };
    if (!approve) inspector.detail()->setCategoryID(T::categoryNamed(runtime->ledger(), "Shopping"));
    QVERIFY(button() && button()->isEnabled());

    holdAwayWrite(*runtime, false);
    button()->click();
    QCOMPARE(button()->text(), QString::fromUtf8("Saving\u2026"));
    QVERIFY(!button()->isEnabled());
    button()->click();
    // Asked for again without the button, it still waits for the first.
    if (approve) {
        inspector.detail()->approve();
    } else {
        inspector.detail()->saveFiling();
    }
    QCOMPARE(runtime->revision(), revision);
    QTRY_VERIFY(!runtime->isSaving());

    // The write in flight, then one filing: two changes, two undo steps.
    QCOMPARE(runtime->revision(), revision + 2);
    QCOMPARE(runtime->ledger().changes.size(), steps + 2);
    QVERIFY(runtime->errorMessage().isEmpty());
    const LedgerTransaction& stored = *runtime->ledger().transaction(fixedID(T::kCoffee));
    const UUID filed = T::categoryNamed(runtime->ledger(), approve ? "Groceries" : "Shopping");
    QCOMPARE(stored.categoryID, std::optional<UUID>(filed));
    if (approve) {
        QVERIFY(!button());  // approved: nothing left to approve
    } else {
        QCOMPARE(button()->text(), QStringLiteral("Save"));
    }
}

namespace {

// Holds a write of another transaction (the Zelle payment) in flight, written away from the window as an import's is:
// it lands once the event loop runs, and edits made meanwhile wait their turn behind it.
void holdOtherWrite(LedgerRuntime& runtime) {
    LedgerEdit write("the import", LedgerEdit::keyedByRecords(), [now = runtime.now()](Ledger& ledger) {
        return ledger.assignSpending(SpendingAssignment::shared(), {fixedID(T::kZelle)}, now);
    });
    write.away = true;
    runtime.edit(std::move(write));
    QVERIFY(runtime.isSaving());
}

QString onOff(bool on) { return on ? "on" : "off"; }
QString heldOrFree(const QWidget* control) { return control->isEnabled() ? "free" : "held"; }
// A button's title and whether it can be pressed, or "none" when the detail has no such button.
QString button(const SingleTransactionDetail& detail, const char* name) {
    const auto* found = detail.findChild<QPushButton*>(name);
    return found ? found->text() + "|" + onOff(found->isEnabled()) : QString("none");
}

}  // namespace

void TransactionSidePanelTests::whatWaitsShowsInEveryDetailOfTheTransaction_data() {
    QTest::addColumn<bool>("fails");
    QTest::newRow("saved") << false;
    QTest::newRow("failed") << true;
}

// What was seen: Save pressed, another transaction selected and this one again while the filing waited, and the
// detail showed the filing as stored before, with "Save" ready to press. What waits belongs to the transaction:
// a detail made for it while a write waits shows the write waiting (its fields held with the values being written,
// its button reading "Saving…"), and after the outcome what is stored, or after a failure the fields given back.
void TransactionSidePanelTests::whatWaitsShowsInEveryDetailOfTheTransaction() {
    QFETCH(bool, fails);
    using Detail = SingleTransactionDetail;
    const struct {
        const char* name;
        std::function<void(LedgerTransaction&, const Ledger&)> prepare;
        std::function<void(Detail&, const Ledger&)> act;
        std::function<QString(const Detail&)> shows;
        QString waiting, saved, failed;
    } kCases[] = {
        {"remembered filing", {},
         [](Detail& d, const Ledger& ledger) {
             d.merchantField()->setText("Corner Coffee");
             d.setCategoryID(T::categoryNamed(ledger, "Groceries"));
             d.rememberSwitch()->setChecked(true);
             d.saveFilingButton()->click();
         },
         [](const Detail& d) {
             return d.merchantField()->text() + "|" + d.categoryPicker()->currentText() + "|" +
                    onOff(d.rememberSwitch()->isChecked()) + "|" + button(d, "saveFiling") + "|" +
                    heldOrFree(d.merchantField()) + "|" + heldOrFree(d.categoryPicker());
         },
         "Corner Coffee|Groceries|on|Saving…|off|held|held", "Corner Coffee|Groceries|off|Save|on|free|free",
         "Corner Coffee|Groceries|on|Save|on|free|free"},
        {"approval",
         [](LedgerTransaction& t, const Ledger& ledger) {
             t.suggestion = Suggestion{"Corner Coffee", T::categoryNamed(ledger, "Groceries"), TransactionKind::expense,
                                       MatchMethod::ai, "Bought there before."};
         },
         [](Detail& d, const Ledger&) {
             d.rememberSwitch()->setChecked(true);
             d.approveButton()->click();
         },
         [](const Detail& d) {
             return button(d, "approve") + "|" + onOff(d.rememberSwitch()->isChecked()) + "|" +
                    heldOrFree(d.rememberSwitch()) + "|" + d.categoryPicker()->currentText();
         },
         "Saving…|off|on|held|Dining", "none|off|free|Groceries", "Approve|on|on|free|Dining"},
        {"note", {},
         [](Detail& d, const Ledger&) {
             d.noteField()->setText("split with Ana");
             d.saveNoteButton()->click();
         },
         [](const Detail& d) {
             return d.noteField()->text() + "|" + button(d, "saveNote") + "|" + heldOrFree(d.noteField());
         },
         "split with Ana|Saving…|off|held", "split with Ana|Save Note|off|free", "split with Ana|Save Note|on|free"},
        {"assignment", {},
         [](Detail& d, const Ledger&) {
             QComboBox* combo = d.assignmentPicker()->combo();
             const int shared = combo->findText("Shared household");
             combo->setCurrentIndex(shared);
             emit combo->activated(shared);
         },
         [](const Detail& d) {
             return d.assignmentPicker()->combo()->currentText() + "|" + heldOrFree(d.assignmentPicker()) + "|" +
                    button(d, "useImportedAssignment");
         },
         "Shared household|held|none", "Shared household|free|Use Imported Assignment|on", "Ana|free|none"},
        {"imported assignment",
         [](LedgerTransaction& t, const Ledger&) { t.spendingAssignment = SpendingAssignment::shared(); },
         [](Detail& d, const Ledger&) { d.findChild<QPushButton*>("useImportedAssignment")->click(); },
         [](const Detail& d) {
             return button(d, "useImportedAssignment") + "|" + d.assignmentPicker()->combo()->currentText() + "|" +
                    heldOrFree(d.assignmentPicker());
         },
         "Saving…|off|Shared household|held", "none|Ana|free", "Use Imported Assignment|on|Shared household|free"},
        {"removal", {}, [](Detail& d, const Ledger&) { d.findChild<QPushButton*>("removeOrRestore")->click(); },
         [](const Detail& d) { return button(d, "removeOrRestore"); }, "Saving…|off", "Restore|on",
         "Remove from Records|on"},
        {"back to automatic", [](LedgerTransaction& t, const Ledger&) { t.method = MatchMethod::manual; },
         [](Detail& d, const Ledger&) { d.findChild<QPushButton*>("backToAutomatic")->click(); },
         [](const Detail& d) { return button(d, "backToAutomatic"); }, "Saving…|off", "none",
         "Back to Automatic Matching|on"},
        {"looks right", [](LedgerTransaction& t, const Ledger&) { t.method = MatchMethod::ai; },
         [](Detail& d, const Ledger&) { d.findChild<QPushButton*>("looksRight")->click(); },
         [](const Detail& d) { return button(d, "looksRight"); }, "Saving…|off", "none", "Looks Right|on"},
    };
    for (const auto& c : kCases) {
        FaultyVFS disk;
        AppFixture fixture;
        Ledger ledger = T::make();
        LedgerTransaction coffee = *ledger.transaction(fixedID(T::kCoffee));
        if (c.prepare) c.prepare(coffee, ledger);
        ledger.transactions.put(coffee);
        auto runtime = fixture.runtimeWith(ledger);
        TransactionSidePanel inspector(*runtime);
        QVERIFY(showCoffee(inspector, 900));
        const int revision = runtime->revision();
        // A full disk fails the write in flight and then this one.
        if (fails) disk.failAt(1, true);
        holdOtherWrite(*runtime);
        c.act(*inspector.detail(), runtime->ledger());
        QVERIFY2(c.shows(*inspector.detail()) == c.waiting, qPrintable(c.shows(*inspector.detail())));
        // Another transaction, then this one again: a new detail, the same write waiting.
        SingleTransactionDetail* pressed = inspector.detail();
        inspector.setIDs({fixedID(T::kGroceries)});
        inspector.setIDs({fixedID(T::kCoffee)});
        QVERIFY(inspector.detail() != pressed);
        QVERIFY2(c.shows(*inspector.detail()) == c.waiting,
                 qPrintable(QString("%1: %2").arg(c.name, c.shows(*inspector.detail()))));
        QCOMPARE(runtime->revision(), revision);

        QTRY_VERIFY(!runtime->isSaving());
        disk.disarm();
        const QString after = c.shows(*inspector.detail());
        QVERIFY2(after == (fails ? c.failed : c.saved), qPrintable(QString("%1: %2").arg(c.name, after)));
        // Saved: the write in flight and this one are stored. Failed: nothing is, and the error names it.
        QCOMPARE(runtime->revision(), fails ? revision : revision + 2);
        QCOMPARE(runtime->errorMessage().isEmpty(), !fails);
    }
}

void TransactionSidePanelTests::aHeldControlKeepsTheFocusBesideIt_data() {
    QTest::addColumn<QString>("control");  // the control given the focus, by name
    QTest::addColumn<int>("key");          // the key that starts its write
    QTest::newRow("note, Return") << "noteField" << int(Qt::Key_Return);
    QTest::newRow("Save, Space") << "saveFiling" << int(Qt::Key_Space);
    QTest::newRow("Remove from Records, Space") << "removeOrRestore" << int(Qt::Key_Space);
    QTest::newRow("assignment picker, Down") << "assignmentPicker" << int(Qt::Key_Down);
    QTest::newRow("charge explanation, Space") << "askModel" << int(Qt::Key_Space);
}

// A control disabled while its write (or the model's answer) waits keeps the focus beside itself: the focus does not
// pass down the panel (scrolling it under the pointer to a field where the next keys would land), keys typed
// meanwhile change nothing, and the control takes the focus back after the outcome, in the detail shown then.
void TransactionSidePanelTests::aHeldControlKeepsTheFocusBesideIt() {
    QFETCH(QString, control);
    QFETCH(int, key);
    AppFixture fixture;
    auto runtime = fixture.runtimeWith(T::make());
    auto model = std::make_shared<ScriptedModel>();
    ModelTimeLimits limits;
    limits.guess = limits.layout = limits.tidy = limits.explain = limits.narrative = limits.answer =
        std::chrono::milliseconds(5'000);
    new IntelligenceController(*runtime, ModelGateway(model, limits));
    ScriptedModel::Reply slow = ScriptedModel::Reply::structured({{"explanation", "A coffee shop."}, {"confidence", "high"}});
    slow.delay = std::chrono::milliseconds(1500);
    model->enqueue(slow);
    TransactionSidePanel inspector(*runtime);
    QVERIFY(showCoffee(inspector, 420));
    QApplication::setActiveWindow(&inspector);
    QVERIFY(QTest::qWaitForWindowActive(&inspector));
    const auto focusable = [&]() -> QWidget* {
        auto* found = inspector.detail()->findChild<QWidget*>(control);
        if (auto* picker = qobject_cast<AssignmentPicker*>(found)) return picker->combo();
        return found;
    };
    QWidget* target = focusable();
    QVERIFY(target);
    if (control == "noteField") QTest::keyClicks(target, "split with Ana");
    inspector.ensureWidgetVisible(target);
    QCoreApplication::processEvents();
    QScrollBar* scroll = inspector.verticalScrollBar();
    const int scrolled = scroll->value();
    const int revision = runtime->revision();
    const bool writes = control != "askModel";
    if (writes) holdOtherWrite(*runtime);
    target->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(target->hasFocus());
    QTest::keyClick(target, Qt::Key(key));

    // Held: disabled, and the focus beside it, in no other control of the panel.
    QVERIFY(!target->isEnabled());
    QWidget* focused = QApplication::focusWidget();
    QVERIFY(focused && inspector.detail()->isAncestorOf(focused));
    QVERIFY2(!qobject_cast<QAbstractButton*>(focused) && !qobject_cast<QLineEdit*>(focused) &&
                 !qobject_cast<QPlainTextEdit*>(focused) && !qobject_cast<QComboBox*>(focused),
             qPrintable(focused->objectName()));
    const QStringList shown = inspector.detail()->texts();
    const QString merchant = inspector.detail()->merchantField()->text();
    for (const int typed : {int(Qt::Key_A), int(Qt::Key_Space), int(Qt::Key_Return), int(Qt::Key_Down),
                            int(Qt::Key_PageDown), int(Qt::Key_End)}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(typed));
    }
    QCoreApplication::processEvents();
    QCOMPARE(scroll->value(), scrolled);
    QCOMPARE(inspector.detail()->texts(), shown);
    QCOMPARE(inspector.detail()->merchantField()->text(), merchant);

    // After the outcome the control has the focus again, once: one write, nothing typed in the meantime.
    QTRY_VERIFY(!runtime->isSaving() && !IntelligenceController::of(*runtime).explaining().contains(fixedID(T::kCoffee)));
    QTRY_COMPARE(QApplication::focusWidget(), focusable());
    // Where the user can see it (a removed transaction's detail is shorter, so the page may have moved up to its end).
    const QRect place(focusable()->mapTo(inspector.viewport(), QPoint()), focusable()->size());
    QVERIFY(inspector.viewport()->rect().contains(place));
    QCOMPARE(runtime->revision(), writes ? revision + 2 : revision);
    QVERIFY(runtime->errorMessage().isEmpty());
    if (control == "noteField") {
        QCOMPARE(runtime->ledger().transaction(fixedID(T::kCoffee))->note, std::string("split with Ana"));
        QCOMPARE(inspector.detail()->noteField()->text(), QString("split with Ana"));
    }
}

void TransactionSidePanelTests::symbolsAreDrawnFromTheSymbolFont_data() {
    QTest::addColumn<quint64>("shown");  // the transaction shown; 0: nothing selected
    QTest::addColumn<QString>("label");        // where the symbol is drawn, by name
    QTest::addColumn<QString>("symbol");
    QTest::newRow("no selection") << quint64(0) << "emptySymbol" << "list.bullet.rectangle";
    QTest::newRow("why it's filed this way") << quint64(T::kCoffee) << "whyHeadingSymbol" << "info.circle";
    QTest::newRow("suggestion") << quint64(T::kCoffee) << "suggestionSourceSymbol" << "sparkles";
    QTest::newRow("number warning") << quint64(T::kCoffee) << "explanationWarningSymbol" << "exclamationmark.triangle";
    QTest::newRow("ask the model") << quint64(T::kCoffee) << "askModel" << "sparkles";
}

void TransactionSidePanelTests::symbolsAreDrawnFromTheSymbolFont() {
    QFETCH(quint64, shown);
    QFETCH(QString, label);
    QFETCH(QString, symbol);
    AppFixture fixture;
    auto runtime = fixture.runtimeWith(ledgerWithSuggestedCoffee());
    TransactionSidePanel inspector(*runtime);
    inspector.setIDs(shown ? std::vector<UUID>{fixedID(shown)} : std::vector<UUID>{});
    const QString glyph = Theme::symbolText(symbol.toStdString());
    QVERIFY(!glyph.isEmpty());
    if (label == "askModel") {
        auto* ask = qobject_cast<SymbolButton*>(inspector.detail()->explainButton());
        QVERIFY(ask);
        QCOMPARE(ask->glyph(), glyph);
        return;
    }
    auto* drawn = inspector.content()->findChild<QLabel*>(label);
    QVERIFY(drawn);
    QCOMPARE(drawn->text(), glyph);
    QCOMPARE(drawn->font().family(), Theme::symbolFont(12).family());
}

void TransactionSidePanelTests::failedNoteStaysTyped() {
    FaultyVFS disk;
    AppFixture fixture;
    auto runtime = fixture.runtimeWith(T::make());
    TransactionSidePanel inspector(*runtime);
    inspector.setIDs({fixedID(T::kCoffee)});
    NoteField* note = inspector.detail()->noteField();
    QTest::keyClicks(note, "split with Ana");
    disk.failAt(1, true);
    QTest::keyClick(note, Qt::Key_Return);
    QVERIFY(mossbridge::testing::waitForSaves(*runtime));
    disk.disarm();
    QVERIFY2(runtime->errorMessage().startsWith("Mossbridge couldn't save the note: "),
             qPrintable(runtime->errorMessage()));
    QCOMPARE(inspector.detail()->noteField()->text(), QString("split with Ana"));
    QVERIFY(inspector.detail()->saveNoteButton()->isEnabled());
    QCOMPARE(runtime->ledger().transaction(fixedID(T::kCoffee))->note, std::string());
    // Saved again, it goes through and the sentence goes away.
    inspector.detail()->saveNoteButton()->click();
    QVERIFY(mossbridge::testing::waitForSaves(*runtime));
    QVERIFY(runtime->errorMessage().isEmpty());
    QCOMPARE(runtime->ledger().transaction(fixedID(T::kCoffee))->note, std::string("split with Ana"));
}

void TransactionSidePanelTests::rememberIsOffAfterApprove() {
    FaultyVFS disk;
    AppFixture fixture;
    Ledger ledger = T::make();
    LedgerTransaction zelle = *ledger.transaction(fixedID(T::kZelle));
    zelle.suggestion = Suggestion{"Jordan Lee", T::categoryNamed(ledger, "Dining"), TransactionKind::expense,
                                  MatchMethod::ai, "Paid the same person before."};
    ledger.transactions.put(zelle);
    auto runtime = fixture.runtimeWith(ledger);
    // A detail on its own (no panel to replace it) turns the switch off itself.
    SingleTransactionDetail detail(*runtime, zelle);
    detail.rememberSwitch()->setChecked(true);
    detail.approve();
    // Remembered, the approval files the merchant's other transactions too, away from the window.
    QTRY_VERIFY(!runtime->isSaving());
    QCOMPARE(qt(*runtime->ledger().undoLabel()), QString("Approve suggestion"));
    QVERIFY(!detail.rememberSwitch()->isChecked());
    // A save that fails keeps the switch as the user set it.
    SingleTransactionDetail coffee(*runtime, *runtime->ledger().transaction(fixedID(T::kCoffee)));
    coffee.rememberSwitch()->setChecked(true);
    disk.failAt(1, true);
    coffee.saveFiling();
    QTRY_VERIFY(!runtime->isSaving());
    disk.disarm();
    QVERIFY(!runtime->errorMessage().isEmpty());
    QVERIFY(coffee.rememberSwitch()->isChecked());
}

void TransactionSidePanelTests::categoryPickerChangesOnlyOnPurpose() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWith(T::make());
    TransactionSidePanel inspector(*runtime);
    QVERIFY(showCoffee(inspector, 700));
    QComboBox* picker = inspector.detail()->categoryPicker();
    const int shown = picker->currentIndex();
    QTRY_VERIFY(!picker->hasFocus());
    // The wheel over the unfocused picker scrolls the page and leaves the category alone.
    const QPoint centre = picker->rect().center();
    QWheelEvent wheel(centre, picker->mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(picker, &wheel);
    QCOMPARE(picker->currentIndex(), shown);
    QCOMPARE(inspector.detail()->categoryID(), T::categoryNamed(runtime->ledger(), "Dining"));
    // Chosen on purpose and saved, the change is one step the runtime's undo takes back.
    const int groceries = picker->findText("Groceries");
    picker->setCurrentIndex(groceries);
    emit picker->activated(groceries);
    inspector.detail()->saveFiling();
    QVERIFY(mossbridge::testing::waitForSaves(*runtime));
    QCOMPARE(runtime->ledger().transaction(fixedID(T::kCoffee))->categoryID, T::categoryNamed(runtime->ledger(), "Groceries"));
    QCOMPARE(inspector.detail()->categoryPicker()->currentText(), QString("Groceries"));
    QVERIFY(mossbridge::testing::undoAndWait(*runtime));
    QCOMPARE(runtime->ledger().transaction(fixedID(T::kCoffee))->categoryID, T::categoryNamed(runtime->ledger(), "Dining"));
    QCOMPARE(inspector.detail()->categoryPicker()->currentText(), QString("Dining"));
}

void TransactionSidePanelTests::noteTakesLinesAndReturnSaves() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWith(T::make());
    TransactionSidePanel inspector(*runtime);
    QVERIFY(showCoffee(inspector, 900));
    NoteField* note = inspector.detail()->noteField();
    QCOMPARE(note->shownLines(), 1);
    const int oneLine = note->height();
    note->setFocus();
    // Shift+Return breaks the line; Return saves.
    QTest::keyClicks(note, "split with Ana");
    QTest::keyClick(note, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(note, "she paid cash");
    QTest::keyClick(note, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(note, "settle in May");
    QCOMPARE(note->shownLines(), 3);
    QVERIFY(note->height() > oneLine);
    QTest::keyClick(note, Qt::Key_Return);
    QVERIFY(mossbridge::testing::waitForSaves(*runtime));
    QCOMPARE(runtime->ledger().transaction(fixedID(T::kCoffee))->note,
             std::string("split with Ana\nshe paid cash\nsettle in May"));
    note = inspector.detail()->noteField();
    QCOMPARE(note->text(), QString("split with Ana\nshe paid cash\nsettle in May"));
    QTRY_COMPARE(note->shownLines(), 3);
    testing::savePicture(inspector.grab(), "detail-three-line-note", "transactions");
    // Four lines at most: longer notes scroll inside the field.
    note->setText("1\n2\n3\n4\n5\n6");
    QTRY_COMPARE(note->shownLines(), NoteField::kMostLines);
    QVERIFY(note->verticalScrollBar()->maximum() > 0);
}

void TransactionSidePanelTests::returnKeepsTheFocusInTheNote() {
    // Return saves the note and the detail is made again from the saved transaction: the focus and the cursor stay
    // in the note field, so what the user goes on typing lands in the note instead of nowhere.
    AppFixture fixture;
    auto runtime = fixture.runtimeWith(T::make());
    TransactionSidePanel inspector(*runtime);
    inspector.resize(330, 900);
    inspector.show();
    inspector.activateWindow();
    inspector.setIDs({fixedID(T::kCoffee)});
    QVERIFY(QTest::qWaitForWindowActive(&inspector));
    NoteField* note = inspector.detail()->noteField();
    note->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(note, "split with Ana");
    QTest::keyClick(note, Qt::Key_Return);
    QVERIFY(mossbridge::testing::waitForSaves(*runtime));
    QCOMPARE(runtime->ledger().transaction(fixedID(T::kCoffee))->note, std::string("split with Ana"));
    QTRY_VERIFY(inspector.detail()->noteField()->hasFocus());
    note = inspector.detail()->noteField();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(note));
    QCOMPARE(note->textCursor().position(), QString("split with Ana").size());
    QTest::keyClicks(QApplication::focusWidget(), " in May");
    QCOMPARE(note->text(), QString("split with Ana in May"));
    QVERIFY(inspector.detail()->saveNoteButton()->isEnabled());
    // Return again saves what was added, and the focus stays once more.
    QTest::keyClick(note, Qt::Key_Return);
    QTRY_VERIFY(inspector.detail()->noteField()->hasFocus());
    QCOMPARE(runtime->ledger().transaction(fixedID(T::kCoffee))->note, std::string("split with Ana in May"));
}

void TransactionSidePanelTests::datesReadTheSameInEveryLocale() {
    AppFixture fixture;
    Ledger ledger = T::make();
    ImportBatch batch;
    batch.id = fixedID(500);
    batch.fileName = "checking.csv";
    batch.accountID = fixedID(T::kChecking);
    batch.importedAt = Date{794'400'000};  // Mar 5, 2026 in Los Angeles
    ledger.batches.push_back(batch);
    LedgerTransaction salary = *ledger.transaction(fixedID(T::kSalary));
    salary.batchID = batch.id;
    salary.sourceLine = 12;
    salary.postedDate = LocalDate{2026, 2, 2};
    salary.revisions = std::vector<TransactionRevision>{
        {fixedID(501), Date{794'400'000}, {LocalDate{2026, 1, 30}, 240000, "ACME"}, {LocalDate{2026, 1, 30}, 250000, "ACME"},
         "Amount fixed"}};
    ledger.transactions.put(salary);
    auto runtime = fixture.runtimeWith(ledger);
    const QLocale before;
    QStringList seen;
    for (const QLocale::Language language : {QLocale::English, QLocale::German, QLocale::Japanese, QLocale::Arabic}) {
        QLocale::setDefault(QLocale(language));
        SingleTransactionDetail detail(*runtime, *runtime->ledger().transaction(fixedID(T::kSalary)));
        const QString subtitle = detail.findChild<QLabel*>("detailSubtitle")->text();
        QVERIFY2(subtitle.startsWith(QString::fromUtf8("Jan 30, 2026 · posted Feb 2, 2026 · Joint Checking")),
                 qPrintable(subtitle));
        QStringList texts = detail.texts();
        QVERIFY2(texts.contains("checking.csv, line 12, imported " + DateTimeText::date(batch.importedAt, runtime->timeZoneID())),
                 qPrintable(texts.join("|")));
        QVERIFY(texts.filter(", imported Mar ").size() == 1);
        const QString history = DateTimeText::dateAndTime(batch.importedAt, runtime->timeZoneID());
        QVERIFY2(history.startsWith("Mar ") && history.contains(" at "), qPrintable(history));
        // The history is a disclosure group: closed, its chevron points at the title; opened, it turns and the
        // entries show.
        auto* disclosure = detail.findChild<DisclosureButton*>("correctionHistory");
        QVERIFY(disclosure);
        QCOMPARE(disclosure->chevronName(), std::string_view("chevron.right"));
        disclosure->click();
        QCOMPARE(disclosure->chevronName(), std::string_view("chevron.down"));
        bool historyShown = false;
        for (QLabel* label : detail.findChildren<QLabel*>()) historyShown |= label->text() == history;
        QVERIFY2(historyShown, qPrintable(history));
        seen << subtitle;
    }
    QLocale::setDefault(before);
    seen.removeDuplicates();
    QCOMPARE(seen.size(), 1);
}

void TransactionSidePanelTests::householdBoxAssigns() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWith(T::make());
    TransactionSidePanel inspector(*runtime);
    inspector.setIDs({fixedID(T::kCoffee)});
    QVERIFY(!inspector.detail()->findChild<QPushButton*>("useImportedAssignment"));
    QComboBox* combo = inspector.detail()->assignmentPicker()->combo();
    QCOMPARE(combo->currentText(), QString("Ana"));
    QStringList items;
    for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
    QCOMPARE(items, (QStringList{qt(runtime->ledger().people[0].name), qt(runtime->ledger().people[1].name),
                                 "Shared household", "Unassigned"}));
    // Picking the shown value still gives the transaction an assignment of its own.
    emit inspector.detail()->assignmentPicker()->assignmentPicked(SpendingAssignment::person(fixedID(T::kAna)));
    QVERIFY(mossbridge::testing::waitForSaves(*runtime));
    QCOMPARE(qt(*runtime->ledger().undoLabel()), QString("Assign household spending"));
    auto* imported = inspector.detail()->findChild<QPushButton*>("useImportedAssignment");
    QVERIFY(imported);
    imported->click();
    QVERIFY(mossbridge::testing::waitForSaves(*runtime));
    QVERIFY(!runtime->ledger().transaction(fixedID(T::kCoffee))->spendingAssignment);
}

void TransactionSidePanelTests::dockedDetailShowsEveryControlWhole() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWith(T::make());
    TransactionSidePanel inspector(*runtime);
    inspector.resize(330, 900);
    inspector.show();
    // A split part and a correction add their own rows; the coffee has neither, the groceries have a note.
    for (const std::uint64_t n : {T::kCoffee, T::kGroceries, T::kCashSpent}) {
        inspector.setIDs({fixedID(n)});
        QWidget* viewport = inspector.viewport();
        QVERIFY(inspector.detail());
        QTRY_VERIFY(inspector.detail()->isVisible());
        QTRY_VERIFY(!inspector.horizontalScrollBar()->isVisible());
        for (QWidget* control : inspector.detail()->findChildren<QWidget*>()) {
            if (!control->isVisibleTo(&inspector)) continue;
            if (!qobject_cast<QPushButton*>(control) && !qobject_cast<QComboBox*>(control) &&
                !qobject_cast<QLineEdit*>(control))
                continue;
            const QRect area(control->mapTo(viewport, QPoint(0, 0)), control->size());
            QVERIFY2(area.left() >= 0 && area.right() < viewport->width(), qPrintable(control->objectName()));
            if (auto* button = qobject_cast<QPushButton*>(control)) {
                // The label is never clipped: the button is at least as wide as its text and the style's padding.
                const int text = button->fontMetrics().horizontalAdvance(button->text());
                QVERIFY2(button->width() >= text + 8, qPrintable(button->text()));
                QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(button->text()));
            }
        }
        // Nor cut: every button and switch draws its whole title.
        for (QAbstractButton* control : inspector.detail()->findChildren<QAbstractButton*>()) {
            if (!control->isVisibleTo(&inspector) || control->text().isEmpty()) continue;
            if (!qobject_cast<QPushButton*>(control) && !qobject_cast<QCheckBox*>(control)) continue;
            QCOMPARE(drawnTitle(*control), control->text());
            QVERIFY2(control->toolTip() != control->text(), qPrintable(control->text()));
        }
    }
    QVERIFY(inspector.detail()->explainButton()->text().endsWith("Ask On-Device AI"));
}

// Every title of the detail that gives way (its buttons and switches), in the pane docked beside the table and in
// the one floating over it, at every width of the window from its narrowest to the widest, short and tall. Judged by
// the title drawn: whole wherever its control is as wide as the plain control asks to be, cut with "…" and whole in
// the tooltip only where it is narrower. The docked pane has room for every one.
void TransactionSidePanelTests::fittingTitlesGiveWayOnlyWhereThePaneIsShort() {
    AppFixture fixture;
    ShownWindow w(fixture.runtimeWith(T::make()), QSize(1240, 820));
    w.runtime->setSection(AppSection::transactions);
    QTRY_VERIFY(qobject_cast<TransactionsView*>(w.window.currentScreen()));
    auto* view = qobject_cast<TransactionsView*>(w.window.currentScreen());
    QVERIFY(waitForRows(*view));
    view->openDetails({fixedID(T::kCoffee)});
    QVERIFY(QTest::qWaitFor([&] { return view->inspectorVisible() && view->inspector()->detail(); }, 5000));
    SingleTransactionDetail* detail = view->inspector()->detail();

    // Each fitting title with the width the plain control asks for, measured beside it in the same box.
    struct Fitting {
        QAbstractButton* control;
        int room;
    };
    std::vector<Fitting> fitting;
    for (QAbstractButton* control : detail->findChildren<QAbstractButton*>()) {
        std::unique_ptr<QAbstractButton> plain;
        if (dynamic_cast<FittingButton*>(control)) plain = std::make_unique<QPushButton>(control->text());
        if (dynamic_cast<FittingSwitch*>(control)) plain = std::make_unique<QCheckBox>(control->text());
        if (!plain) continue;
        plain->setParent(control->parentWidget());
        plain->hide();
        fitting.push_back({control, plain->sizeHint().width()});
    }
    // "Correct Date, Amount or Description…" and "Remember for similar transactions".
    QCOMPARE(fitting.size(), std::size_t(2));

    const QString ellipsis = QString::fromUtf8("\u2026");
    for (const int height : {680, 820}) {
        for (int width = w.window.minimumWidth(); width <= 2560; ++width) {
            w.window.resize(width, height);
            // The new layout, without painting the whole window each time.
            for (int pass = 0; pass < 4; ++pass) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCOMPARE(w.window.width(), width);
            // The pane ends at the window's edge and its content fills it: laid out for this width.
            QCOMPARE(view->inspector()->geometry().right(), view->rect().right());
            QCOMPARE(view->inspector()->widget()->width(), view->inspector()->viewport()->width());
            QVERIFY(view->inspectorVisible());
            QCOMPARE(view->inspector()->detail(), detail);
            const QWidget* viewport = view->inspector()->viewport();
            for (const Fitting& f : fitting) {
                const QString drawn = drawnTitle(*f.control);
                const QString where = QStringLiteral("\"%1\" %2 wide in a window %3×%4 (%5) drew \"%6\"")
                                          .arg(f.control->text())
                                          .arg(f.control->width())
                                          .arg(width)
                                          .arg(height)
                                          .arg(view->docked() ? QStringLiteral("docked") : QStringLiteral("floating"))
                                          .arg(drawn);
                const QRect area(f.control->mapTo(viewport, QPoint(0, 0)), f.control->size());
                QVERIFY2(area.left() >= 0 && area.right() < viewport->width(), qPrintable(where));
                if (f.control->width() >= f.room) {
                    QVERIFY2(drawn == f.control->text(), qPrintable(where));
                    QVERIFY2(f.control->toolTip().isEmpty(), qPrintable(where));
                } else {
                    QVERIFY2(drawn.endsWith(ellipsis) && f.control->text().startsWith(drawn.chopped(1)),
                             qPrintable(where));
                    QVERIFY2(f.control->toolTip() == f.control->text(), qPrintable(where));
                }
                // Docked, the pane is wide enough for every one.
                if (view->docked()) QVERIFY2(drawn == f.control->text(), qPrintable(where));
            }
        }
    }
}

void TransactionSidePanelTests::detailsWhyExplainAndNote() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWith(T::make());
    SingleTransactionDetail coffee(*runtime, *runtime->ledger().transaction(fixedID(T::kCoffee)));
    QStringList texts = coffee.texts();
    QVERIFY(coffee.findChild<QLabel*>("whyHeading")->text().endsWith("Built-in rule"));
    QVERIFY(texts.contains("Matched the built-in rule for coffee shops."));
    QVERIFY(texts.contains("From your bank"));
    QVERIFY(texts.contains("Split Between Categories…"));
    QVERIFY(coffee.correctButton()->isEnabled());
    // The model is not available here: the button waits, and the caption says why.
    QVERIFY(!coffee.explainButton()->isEnabled());
    QCOMPARE(coffee.findChild<QLabel*>("explainCaption")->text(), QString(testing::kNoModelServer));
    runtime->defaults().setValue("Mossbridge.aiEnabled", false);
    SingleTransactionDetail off(*runtime, *runtime->ledger().transaction(fixedID(T::kCoffee)));
    QCOMPARE(off.findChild<QLabel*>("explainCaption")->text(), QString("On-Device AI features are turned off in Settings."));

    SingleTransactionDetail salary(*runtime, *runtime->ledger().transaction(fixedID(T::kSalary)));
    QVERIFY(salary.texts().contains("Not matched yet."));
    QVERIFY(!salary.splitButton());  // not spending

    SingleTransactionDetail cash(*runtime, *runtime->ledger().transaction(fixedID(T::kCashSpent)));
    QVERIFY(cash.texts().contains("Manual source"));
    QVERIFY(cash.texts().contains("Manually entered"));

    // The note: unchanged disables "Save Note"; blanks differ from empty.
    QVERIFY(!coffee.saveNoteButton()->isEnabled());
    coffee.noteField()->setText("  ");
    QVERIFY(coffee.saveNoteButton()->isEnabled());
    QTest::keyClick(coffee.noteField(), Qt::Key_Return);
    QVERIFY(mossbridge::testing::waitForSaves(*runtime));
    QCOMPARE(runtime->ledger().transaction(fixedID(T::kCoffee))->note, std::string("  "));
}

void TransactionSidePanelTests::removeRestoreAndAutomatic() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWith(T::make());
    TransactionSidePanel inspector(*runtime);
    inspector.setIDs({fixedID(T::kGroceries)});
    QVERIFY(inspector.detail()->findChild<QPushButton*>("backToAutomatic"));  // filed by hand
    auto* remove = inspector.detail()->findChild<QPushButton*>("removeOrRestore");
    QCOMPARE(remove->text(), QString("Remove from Records"));
    remove->click();
    QVERIFY(mossbridge::testing::waitForSaves(*runtime));
    QCOMPARE(qt(*runtime->ledger().undoLabel()), QString("Remove"));
    auto* restore = inspector.detail()->findChild<QPushButton*>("removeOrRestore");
    QCOMPARE(restore->text(), QString("Restore"));
    restore->click();
    QVERIFY(mossbridge::testing::waitForSaves(*runtime));
    QCOMPARE(qt(*runtime->ledger().undoLabel()), QString("Restore"));
    inspector.detail()->backToAutomatic();
    QVERIFY(mossbridge::testing::waitForSaves(*runtime));
    QCOMPARE(qt(*runtime->ledger().undoLabel()), QString("Reset to automatic"));
    inspector.setIDs({fixedID(T::kCoffee)});
    QVERIFY(!inspector.detail()->findChild<QPushButton*>("backToAutomatic"));  // a built-in rule's filing
}

void TransactionSidePanelTests::chargeExplanationThroughTheModel() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWith(T::make());
    auto model = std::make_shared<ScriptedModel>();
    ModelTimeLimits limits;
    limits.guess = limits.layout = limits.tidy = limits.explain = limits.narrative = limits.answer =
        std::chrono::milliseconds(5'000);
    new IntelligenceController(*runtime, ModelGateway(model, limits));  // the runtime's controller, its child
    ScriptedModel::Reply answer = ScriptedModel::Reply::structured({{"explanation", "A coffee shop."}, {"confidence", "low"}});
    answer.delay = std::chrono::milliseconds(2000);
    model->enqueue(answer);
    TransactionSidePanel inspector(*runtime);
    QVERIFY(showCoffee(inspector, 900));
    SingleTransactionDetail* detail = inspector.detail();
    QVERIFY(detail->explainButton()->isEnabled());
    QVERIFY(detail->explainButton()->text().endsWith("Ask On-Device AI"));
    QCOMPARE(detail->findChild<QLabel*>("explainCaption")->text(),
             QString("Answered on this computer from the bank's text. Nothing is sent anywhere."));
    auto* working = detail->findChild<QWidget*>("explaining");
    QVERIFY(working && !working->isVisible());
    detail->explainButton()->click();
    QVERIFY(!detail->explainButton()->isEnabled());  // one request at a time
    // While the model works, a small indicator spins beside the button: what it draws changes as it turns.
    QTRY_VERIFY(working->isVisible());
    QVERIFY(working->width() <= 20 && working->height() <= 20);
    const QImage first = working->grab().toImage();
    // (Looked for until well before the answer comes, two seconds after the press.)
    QVERIFY(QTest::qWaitFor([&] { return working->grab().toImage() != first; }, 1500));
    QTRY_VERIFY(detail->findChild<QLabel*>("explanationText")->isVisibleTo(detail));
    QCOMPARE(detail->findChild<QLabel*>("explanationText")->text(), QString("A coffee shop."));
    QVERIFY(detail->findChild<QLabel*>("explanationUnsure")->isVisibleTo(detail));
    QVERIFY(detail->explainButton()->text().endsWith("Ask Again"));
    // The explanation outlives a new detail of the same transaction.
    TransactionEdits::assign(*runtime, SpendingAssignment::shared(), {fixedID(T::kZelle)});
    QCOMPARE(inspector.detail()->findChild<QLabel*>("explanationText")->text(), QString("A coffee shop."));
    // Switched off: the button waits and the caption says why.
    runtime->defaults().setValue(IntelligenceController::kEnabledKey, false);
    inspector.setIDs({fixedID(T::kGroceries)});
    QVERIFY(!inspector.detail()->explainButton()->isEnabled());
    QCOMPARE(inspector.detail()->findChild<QLabel*>("explainCaption")->text(),
             QString("On-Device AI features are turned off in Settings."));
}

void TransactionSidePanelTests::demoLedgerDetailReadsItsSource() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    const LedgerTransaction* imported = nullptr;
    for (const LedgerTransaction& t : runtime->ledger().transactions) {
        if (t.batchID) {
            imported = &t;
            break;
        }
    }
    QVERIFY(imported);
    SingleTransactionDetail detail(*runtime, *imported);
    QVERIFY(QTest::qWaitFor([&] { return detail.sourceLineLoaded(); }, 5000));
    QVERIFY(detail.texts().contains("From your bank"));

    // The panel reads the line once per selection: a detail made again after a save knows it at once.
    TransactionSidePanel inspector(*runtime);
    inspector.setIDs({imported->id});
    QVERIFY(QTest::qWaitFor([&] { return inspector.detail()->sourceLineLoaded(); }, 5000));
    const UUID other = [&] {
        for (const LedgerTransaction& t : runtime->ledger().transactions) {
            if (t.id != imported->id) return t.id;
        }
        return UUID{};
    }();
    TransactionEdits::assign(*runtime, SpendingAssignment::shared(), {other});
    QVERIFY(mossbridge::testing::waitForSaves(*runtime));
    QVERIFY(runtime->ledger().transaction(other)->spendingAssignment);
    QVERIFY(inspector.detail()->sourceLineLoaded());
}

// In the smallest window, with the row selected, the detail shows the bank's line of the row whole, a run of 120
// characters without a space before the running balance included: broken at the pane's edge, never cut there.
// The merchant field shows a long name from its first letter, loaded or put back from a draft, and takes typing.
void TransactionSidePanelTests::longBankTextsReadWholeInTheSmallestWindow() {
    AppFixture fixture;
    Ledger ledger = T::make();
    ImportBatch batch;
    batch.id = fixedID(500);
    batch.fileName = "card.csv";
    batch.accountID = fixedID(T::kCard);
    batch.importedAt = Date{794'400'000};
    ledger.batches.push_back(batch);
    LedgerTransaction coffee = *ledger.transaction(fixedID(T::kCoffee));
    coffee.batchID = batch.id;
    coffee.sourceLine = 7;
    coffee.rawDescription = "ONLINE BANKING PAYMENT TO CRD 4417 CONFIRMATION FOR THE HOUSEHOLD CREDIT CARD ACCOUNT";
    Merchant merchant;
    merchant.id = fixedID(501);
    merchant.name = "Online Banking Payment To CRD 4417 For The Household Credit Card Account";
    ledger.merchants.put(merchant);
    coffee.merchantID = merchant.id;
    ledger.transactions.put(coffee);
    auto runtime = fixture.runtimeWith(ledger);
    QString run;
    while (run.size() < 120) run += QStringLiteral("REF0123456789TRACE");
    run.truncate(120);
    const QString line = "02/03/2026,ONLINE BANKING PAYMENT,-4.50," + run + ",1234.56";
    executeSQL(runtime->dataFile().toStdString(), "INSERT INTO source_lines (batch_id, line, text) VALUES ('" +
                                                       batch.id.text() + "', 7, '" + line.toStdString() + "')");

    ShownWindow w(std::move(runtime), QSize(1000, 680));
    w.runtime->setSection(AppSection::transactions);
    QTRY_VERIFY(qobject_cast<TransactionsView*>(w.window.currentScreen()));
    auto* view = qobject_cast<TransactionsView*>(w.window.currentScreen());
    QVERIFY(waitForRows(*view));
    view->openDetails({fixedID(T::kCoffee)});
    QVERIFY(QTest::qWaitFor([&] { return view->inspectorVisible() && view->inspector()->detail(); }, 5000));
    QCOMPARE(view->selection(), std::set<UUID>{fixedID(T::kCoffee)});
    QVERIFY(QTest::qWaitFor([&] { return view->inspector()->detail()->sourceLineText() == line; }, 5000));
    SingleTransactionDetail* detail = view->inspector()->detail();

    FileLineText* shown = detail->sourceLineView();
    // Scrolled into view once the line read is laid out.
    QCoreApplication::processEvents();
    QScrollArea* pane = nullptr;
    for (QWidget* up = shown->parentWidget(); up != nullptr; up = up->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(up)) {
            if (pane == nullptr) pane = area;
            // The whole field: a text field's own "visible" is only where its cursor stands.
            const QPoint centre = shown->mapTo(area->widget(), shown->rect().center());
            area->ensureVisible(centre.x(), centre.y(), shown->width() / 2 + 1, shown->height() / 2 + 1);
        }
    }
    QVERIFY(pane);
    QTRY_VERIFY(shown->isVisible());
    const QRect inWindow(shown->mapTo(&w.window, QPoint(0, 0)), shown->size());
    QVERIFY2(w.window.rect().contains(inWindow), qPrintable(QStringLiteral("%1×%2 at %3,%4 in %5×%6")
                                                                  .arg(inWindow.width())
                                                                  .arg(inWindow.height())
                                                                  .arg(inWindow.left())
                                                                  .arg(inWindow.top())
                                                                  .arg(w.window.width())
                                                                  .arg(w.window.height())));
    QVERIFY(pane->viewport()->rect().contains(QRect(shown->mapTo(pane->viewport(), QPoint(0, 0)), shown->size())));
    QVERIFY(!pane->horizontalScrollBar()->isVisible());
    // Every line of it lies inside the field, and the field is as tall as its lines: nothing is out of sight.
    QVERIFY(shown->lineCount() >= 2);
    QVERIFY2(shown->document()->idealWidth() <= shown->viewport()->width(),
             qPrintable(QStringLiteral("%1 in %2").arg(shown->document()->idealWidth()).arg(shown->viewport()->width())));
    QVERIFY(shown->document()->size().height() <= shown->viewport()->height());
    QVERIFY(shown->toolTip().isEmpty());
    saveLightAndDark(w.window, "detail-bank-line-1000x680");
    // What selecting and copying it gives is the line as the bank wrote it.
    QCOMPARE(shown->toPlainText(), line);
    const auto* description = detail->findChild<FileLineText*>("bankDescription");
    QVERIFY(description && description->text() == QString::fromStdString(coffee.rawDescription));

    QLineEdit* name = detail->merchantField();
    const QString loaded = name->text();
    QCOMPARE(loaded, QString::fromStdString(merchant.name));
    pane->ensureWidgetVisible(name);
    QVERIFY2(startNotShown(*name).isEmpty(), qPrintable(startNotShown(*name)));
    saveLightAndDark(w.window, "detail-long-name-1000x680");
    const QString typed = loaded + " Visa";
    SingleTransactionDetail::Draft draft;
    draft.merchantName = typed;
    detail->applyDraft(draft);
    QVERIFY2(startNotShown(*name).isEmpty(), qPrintable(startNotShown(*name)));
    // Typing goes where the cursor is put, as in any field.
    name->setFocus();
    QTest::keyClick(name, Qt::Key_End);
    QTest::keyClicks(name, " Gold");
    QCOMPARE(detail->draft().merchantName, std::optional<QString>(typed + " Gold"));
    QTest::keyClick(name, Qt::Key_Home);
    QTest::keyClicks(name, "My ");
    QCOMPARE(name->text(), "My " + typed + " Gold");
}

QTEST_MAIN(TransactionSidePanelTests)
#include "TransactionSidePanelTests.moc"
