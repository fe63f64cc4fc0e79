// Pictures of the Transactions and Cash screens and of each sheet over the demo household, for a person to look
// at: written as PNG files into $MOSSBRIDGE_SCREENSHOT_DIR, or "<temp>/mossbridge-transactions-screens".

#include <QDir>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTest>

#include "AppTestSupport.h"
#include "Reports/CashWallets.h"
#include "Runtime/LedgerRuntime.h"
#include "Transactions/CashWalletView.h"
#include "Transactions/ManualTransactionSheet.h"
#include "Transactions/SingleTransactionDetail.h"
#include "Transactions/TransactionEntrySheets.h"
#include "Transactions/TransactionSidePanel.h"
#include "Transactions/TransactionsView.h"
#include "TransactionsTestLedger.h"

using namespace mossbridge;
using namespace mossbridge::testing;

namespace {

QString folder() {
    QString path = qEnvironmentVariable("MOSSBRIDGE_SCREENSHOT_DIR");
    if (path.isEmpty()) path = QDir::tempPath() + "/mossbridge-transactions-screens";
    QDir().mkpath(path);
    return path;
}

bool shoot(QWidget& widget, const QString& name) {
    widget.show();
    QTest::qWait(50);
    const QPixmap picture = widget.grab();
    return !picture.isNull() && picture.save(folder() + "/" + name + ".png");
}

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

}  // namespace

class TransactionsScreenshotTests : public QObject {
    Q_OBJECT

private slots:
    void screens();
    void sheets();
};

void TransactionsScreenshotTests::screens() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    TransactionsView view(*runtime);
    view.resize(1240, 820);
    view.show();
    QVERIFY(waitForRows(view));
    const LedgerTransaction* spending = firstSpending(runtime->ledger());
    QVERIFY(spending);
    view.select({spending->id});
    QVERIFY(shoot(view, "transactions"));

    std::set<UUID> several;
    for (std::size_t i = 0; i < 5 && i < view.rows().size(); ++i) several.insert(view.rows()[i].id);
    view.select(several);
    QVERIFY(shoot(view, "transactions-several"));

    view.resize(900, 820);
    view.openDetails({spending->id});
    QVERIFY(shoot(view, "transactions-narrow-floating"));

    view.resize(1240, 820);
    view.setSearch("  coffee");
    view.setPeriod(PeriodChoice::allTime);
    QVERIFY(waitForRows(view));
    QVERIFY(shoot(view, "transactions-search"));

    TransactionSidePanel inspector(*runtime);
    inspector.resize(330, 1500);
    inspector.setIDs({spending->id});
    QVERIFY(shoot(inspector, "inspector-one"));

    CashWalletView cash(*runtime);
    cash.resize(1000, 820);
    QVERIFY(shoot(cash, "cash"));
}

void TransactionsScreenshotTests::sheets() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    const LedgerTransaction* spending = firstSpending(runtime->ledger());
    QVERIFY(spending);

    TransactionCorrectionSheet correction(*runtime, spending->id);
    correction.dateField()->setText("2026-2-30");
    correction.saveButton()->click();
    QVERIFY(shoot(correction, "sheet-correction-error"));
    correction.done(0);
    runtime->setErrorMessage(QString());

    TransactionSplitSheet split(*runtime, spending->id);
    QVERIFY(shoot(split, "sheet-split"));
    split.done(0);

    NewCashWalletSheet wallet(*runtime);
    QVERIFY(shoot(wallet, "sheet-new-wallet"));
    wallet.done(0);

    runtime->setErrorMessage(QString());
    ManualTransactionSheet manual(*runtime, true);
    manual.amountField()->setText("12.50");
    QVERIFY(shoot(manual, "sheet-cash-entry"));
    manual.setEntryKind(ManualEntryKind::withdrawal);
    QVERIFY(shoot(manual, "sheet-cash-withdrawal"));
    manual.done(0);

    ManualTransactionSheet plain(*runtime, false);
    QVERIFY(shoot(plain, "sheet-manual-entry"));
    plain.done(0);
}

QTEST_MAIN(TransactionsScreenshotTests)
#include "TransactionsScreenshotTests.moc"
