// Pictures of the Transactions and Cash screens and of each sheet over the demo household, in the skin's light and
// dark palettes, for a person to look at: each is drawn, and written as a PNG file when $MOSSBRIDGE_SCREENSHOTS
// names a folder. The window pictures are the whole main window at the widths the
// self-check records (1160 and 1680), with the details docked.

#include <QDir>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTest>

#include "AppTestSupport.h"
#include "Appearance/SkinStore.h"
#include "Pictures.h"
#include "Reports/CashWallets.h"
#include "Runtime/LedgerRuntime.h"
#include "Shell/MainWindow.h"
#include "Transactions/CashWalletView.h"
#include "Transactions/ManualTransactionSheet.h"
#include "Transactions/NoteField.h"
#include "Transactions/SingleTransactionDetail.h"
#include "Transactions/TransactionEntrySheets.h"
#include "Transactions/TransactionSidePanel.h"
#include "Transactions/TransactionsView.h"
#include "TransactionsTestLedger.h"
#include "Updates/UpdateController.h"

using namespace mossbridge;
using namespace mossbridge::testing;

namespace {

// The 50 ms wait runs the event loop so that layout and queued repaints started by show() can
// settle before grab() renders the widget. A null picture fails before savePicture is reached, so
// the caller's QVERIFY stops on either problem. The widget stays shown afterwards, and later calls
// may reuse it.
bool shoot(QWidget& widget, const QString& name) {
    widget.show();
    QTest::qWait(50);
    const QPixmap picture = widget.grab();
    return !picture.isNull() && savePicture(picture, name);
}

// Despite its name, this picks the match with the latest date. The strict comparison keeps the
// earlier entry on a tie: for 3, 9 and 9 March it returns the second. The pointer leads into the
// ledger's own list, so it holds only while that list is left alone, and it is null when nothing
// matches, which is why callers check it first.
const LedgerTransaction* firstSpending(const Ledger& ledger) {
    const LedgerTransaction* best = nullptr;
    for (const LedgerTransaction& t : ledger.transactions) {
        if (t.kind == TransactionKind::expense && t.isActive() && t.status == TransactionStatus::posted &&
            !t.transferPairID && t.batchID && (!best || best->date < t.date)) {
            best = &t;
        }
    }
    return best;
}

// The skin store is shared by the whole process, so the appearance outlasts the row that set it
// and each row must set its own. Changing a copy of the current preference leaves its other
// choices as they were.
void useAppearance(bool dark) {
    SkinPreference preference = SkinStore::shared().preference();
    preference.appearance = dark ? AppearanceMode::dark : AppearanceMode::light;
    SkinStore::shared().update(preference);
    SkinStore::shared().applyAppearance();
}

// Qt Test runs a slot once for each row its _data slot adds. The column name must stay equal to
// the variable fetched in useRowAppearance.
void appearances() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

// Puts the current row's appearance in effect; returns the pictures' name suffix.
QString useRowAppearance() {
    // QFETCH reads the row now running, so this works only inside a test slot that has a _data
    // partner.
    QFETCH(bool, dark);
    useAppearance(dark);
    return dark ? "-dark" : "-light";
}

}  // namespace

class TransactionsScreenshotTests : public QObject {
    Q_OBJECT

private slots:
    void window_data() { appearances(); }
    void window();
    void screens_data() { appearances(); }
    void screens();
    void sheets_data() { appearances(); }
    void sheets();
};

void TransactionsScreenshotTests::window() {
    const QString look = useRowAppearance();
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    const LedgerTransaction* spending = firstSpending(runtime->ledger());
    QVERIFY(spending);
    UpdateController updates(runtime.get());
    // The window refers to both the runtime and the controller, so it is declared last and
    // destroyed first.
    MainWindow window(*runtime, updates);
    runtime->setSection(AppSection::transactions);
    for (int width : {1160, 1680}) {
        window.resize(width, 820);
        window.show();
        auto* view = window.findChild<TransactionsView*>();
        QVERIFY(view);
        QVERIFY(waitForRows(*view));
        // Selection follows the wait for rows, and the inspector is checked before the picture, so
        // a window without its details fails instead of being saved.
        view->select({spending->id});
        QVERIFY(view->inspectorVisible());
        QVERIFY(shoot(window, QString("window-transactions-%1%2").arg(width).arg(look)));
    }
    runtime->setSection(AppSection::cash);
    QVERIFY(shoot(window, "window-cash" + look));
}

void TransactionsScreenshotTests::screens() {
    const QString look = useRowAppearance();
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    TransactionsView view(*runtime);
    view.resize(1240, 820);
    view.show();
    QVERIFY(waitForRows(view));
    const LedgerTransaction* spending = firstSpending(runtime->ledger());
    QVERIFY(spending);
    view.select({spending->id});
    QVERIFY(shoot(view, "transactions" + look));

    // One view carries its state from picture to picture here, so the order of the steps matters.
    // The size check in the loop lets a ledger with fewer than five rows still give a picture.
    std::set<UUID> several;
    for (std::size_t i = 0; i < 5 && i < view.rows().size(); ++i) several.insert(view.rows()[i].id);
    view.select(several);
    QVERIFY(shoot(view, "transactions-several" + look));

    view.resize(900, 820);
    view.openDetails({spending->id});
    QVERIFY(shoot(view, "transactions-narrow-floating" + look));

    // The width goes back to 1240 after the narrow picture. The new search and period change what
    // the table lists, so the rows are awaited again before the grab.
    view.resize(1240, 820);
    view.setSearch("  coffee");
    view.setPeriod(PeriodChoice::allTime);
    QVERIFY(waitForRows(view));
    QVERIFY(shoot(view, "transactions-search" + look));

    // Sent from another screen: the banner over the table.
    std::set<UUID> chosen;
    // These ids come from the rows the search above has left, so moving this block changes which
    // transactions the focus holds.
    for (std::size_t i = 0; i < 3 && i < view.rows().size(); ++i) chosen.insert(view.rows()[i].id);
    runtime->setTransactionsFocus(TransactionsFocus{"Coffee in February", chosen});
    QVERIFY(waitForRows(view));
    QVERIFY(shoot(view, "transactions-focus" + look));
    // The focus belongs to the runtime, not to the view, and the panel and cash view below use the
    // same runtime, so it is cleared first.
    runtime->setTransactionsFocus(std::nullopt);

    TransactionSidePanel inspector(*runtime);
    inspector.resize(330, 1500);
    inspector.setIDs({spending->id});
    QVERIFY(shoot(inspector, "inspector-one" + look));
    // The next line dereferences detail(), so a panel that built no detail for the single id must
    // fail here.
    QVERIFY(inspector.detail());
    QVERIFY(shoot(*inspector.detail()->explainButton(), "ask-button" + look));
    inspector.detail()->noteField()->setText("Split with Ana\nShe paid the tip in cash\nSettle up in May");
    QVERIFY(shoot(inspector, "inspector-three-line-note" + look));

    CashWalletView cash(*runtime);
    cash.resize(1000, 820);
    QVERIFY(shoot(cash, "cash" + look));

    // A second fixture with a starter ledger gives the cash view nothing to list, while the demo
    // runtime stays alive for the widgets above.
    AppFixture emptyFixture;
    auto none = emptyFixture.runtimeWith(Ledger::starter());
    CashWalletView empty(*none);
    empty.resize(1000, 560);
    QVERIFY(shoot(empty, "cash-empty" + look));
}

void TransactionsScreenshotTests::sheets() {
    const QString look = useRowAppearance();
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    const LedgerTransaction* spending = firstSpending(runtime->ledger());
    QVERIFY(spending);

    TransactionCorrectionSheet correction(*runtime, spending->id);
    // February never has 30 days, so the save is refused and the sheet stays up to be pictured
    // with its error.
    correction.dateField()->setText("2026-2-30");
    correction.saveButton()->click();
    QVERIFY(shoot(correction, "sheet-correction-error" + look));
    correction.done(0);
    // The error message lives in the runtime that the later sheets share, so it is cleared before
    // they are drawn.
    runtime->setErrorMessage(QString());

    TransactionSplitSheet split(*runtime, spending->id);
    QVERIFY(shoot(split, "sheet-split" + look));
    split.done(0);

    NewCashWalletSheet wallet(*runtime);
    QVERIFY(shoot(wallet, "sheet-new-wallet" + look));
    wallet.done(0);

    runtime->setErrorMessage(QString());
    ManualTransactionSheet manual(*runtime, true);
    manual.amountField()->setText("12.50");
    QVERIFY(shoot(manual, "sheet-cash-entry" + look));
    manual.setEntryKind(ManualEntryKind::withdrawal);
    QVERIFY(shoot(manual, "sheet-cash-withdrawal" + look));
    manual.done(0);

    ManualTransactionSheet plain(*runtime, false);
    QVERIFY(shoot(plain, "sheet-manual-entry" + look));
    plain.done(0);
}

// The class with Q_OBJECT sits in a .cpp file, so the generated .moc must be included after it for
// its slots to be found.
QTEST_MAIN(TransactionsScreenshotTests)
#include "TransactionsScreenshotTests.moc"
