// The transactions table's model taking a new table: the same rows in the same order are taken in place, each row
// that would paint otherwise told (and drawn from the new table: its texts, badges and icon), none that paints the
// same; other rows start the model over. Judged against what the model answered for every row before, and what a
// model made anew over the new table answers.

#include <functional>
#include <set>

#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include "AppTestSupport.h"
#include "Reports/TransactionRows.h"
#include "Transactions/TransactionTableModel.h"
#include "TransactionsTestLedger.h"

using namespace mossbridge;
using namespace mossbridge::testing;
using T = TestHousehold;

Q_DECLARE_METATYPE(std::function<void(Ledger&)>)

namespace {

constexpr std::uint64_t kCafe = 900;

// The test household with the coffee and the pending coffee filed under one merchant.
Ledger household() {
    Ledger ledger = T::make();
    Merchant cafe;
    cafe.id = fixedID(kCafe);
    cafe.name = "Corner Cafe";
    ledger.merchants.put(cafe);
    for (std::uint64_t n : {T::kCoffee, T::kPending}) {
        LedgerTransaction filed = *ledger.transaction(fixedID(n));
        filed.merchantID = cafe.id;
        ledger.transactions.put(std::move(filed));
    }
    return ledger;
}

// Every row of the ledger, newest first, as the screen lists them.
TransactionTable tableOf(const Ledger& ledger) {
    TransactionQuery query;
    query.focus.emplace();
    for (const LedgerTransaction& t : ledger.transactions) query.focus->insert(t.id);
    TransactionTable table = TransactionRows::build(ledger, query);
    TransactionRows::sort(table.rows, TransactionSort{});
    return table;
}

void change(Ledger& ledger, std::uint64_t n, const std::function<void(LedgerTransaction&)>& edit) {
    LedgerTransaction changed = *ledger.transaction(fixedID(n));
    edit(changed);
    ledger.transactions.put(std::move(changed));
}

// What a row paints: every role of every cell, the icon's pixels included.
QVariantList painted(const TransactionTableModel& model, int row) {
    QVariantList all;
    for (int column = 0; column < model.columnCount(); ++column) {
        const QModelIndex cell = model.index(row, column);
        for (int role : {int(Qt::DisplayRole), int(Qt::ToolTipRole), int(Qt::ForegroundRole), int(Qt::FontRole),
                         TransactionTableModel::IDRole, TransactionTableModel::BadgesRole,
                         TransactionTableModel::DetailRole, TransactionTableModel::BadgeColorsRole,
                         TransactionTableModel::CategoryColorRole}) {
            all << cell.data(role);
        }
    }
    all << model.index(row, TransactionTableModel::merchantColumn).data(TransactionTableModel::IconRole);
    return all;
}

}  // namespace

class TransactionTableModelTests : public QObject {
    Q_OBJECT

private slots:
    void aTableOfTheSameRowsIsTakenInPlace_data();
    void aTableOfTheSameRowsIsTakenInPlace();
};

void TransactionTableModelTests::aTableOfTheSameRowsIsTakenInPlace_data() {
    QTest::addColumn<std::function<void(Ledger&)>>("edit");
    QTest::addColumn<bool>("reset");
    const auto on = [](std::uint64_t n, std::function<void(LedgerTransaction&)> edit) {
        return std::function<void(Ledger&)>([n, edit](Ledger& ledger) { change(ledger, n, edit); });
    };
    QTest::newRow("nothing changed") << std::function<void(Ledger&)>([](Ledger&) {}) << false;
    QTest::newRow("a note, which the list does not show")
        << on(T::kCoffee, [](LedgerTransaction& t) { t.note = "with a friend"; }) << false;
    QTest::newRow("a category") << on(T::kCoffee, [](LedgerTransaction& t) {
        t.categoryID = std::nullopt;
        t.review = ReviewState::unresolved;
    }) << false;
    QTest::newRow("a kind") << on(T::kZelle, [](LedgerTransaction& t) { t.kind = TransactionKind::transfer; }) << false;
    QTest::newRow("a merchant filed") << on(T::kSalary, [](LedgerTransaction& t) { t.merchantID = fixedID(kCafe); })
                                      << false;
    QTest::newRow("the bank's own merchant, which only the icon reads")
        << on(T::kSalary, [](LedgerTransaction& t) { t.bankMerchant = "ZELLE FROM JORDAN LEE"; }) << false;
    QTest::newRow("a row removed from records, which leaves the list")
        << on(T::kGroceries, [](LedgerTransaction& t) { t.voided = true; }) << true;
    QTest::newRow("a merchant renamed: its two rows") << std::function<void(Ledger&)>([](Ledger& ledger) {
        Merchant renamed = *ledger.merchant(fixedID(kCafe));
        renamed.name = "Harbor Pharmacy";  // another trade: another icon
        ledger.merchants.put(renamed);
    }) << false;
    QTest::newRow("a category renamed") << std::function<void(Ledger&)>([](Ledger& ledger) {
        for (std::size_t i = 0; i < ledger.categories.size(); ++i) {
            if (ledger.categories[i].name != "Dining") continue;
            LedgerCategory renamed = ledger.categories[i];
            renamed.name = "Eating Out";
            ledger.categories.replace(i, renamed);
        }
    }) << false;
    QTest::newRow("a date that moves the row") << on(T::kCoffee, [](LedgerTransaction& t) {
        t.date = LocalDate{2026, 3, 1};
    }) << true;
    QTest::newRow("a row more") << std::function<void(Ledger&)>([](Ledger& ledger) {
        ledger.transactions.put(T::transaction(700, T::kCard, LocalDate{2026, 2, 20}, -999, "HARDWARE BARN"));
    }) << true;
}

void TransactionTableModelTests::aTableOfTheSameRowsIsTakenInPlace() {
    QFETCH(std::function<void(Ledger&)>, edit);
    QFETCH(bool, reset);
    Ledger before = household();
    TransactionTableModel model;
    model.setTable(tableOf(before));
    std::vector<QVariantList> shown;
    for (int row = 0; row < model.rowCount(); ++row) shown.push_back(painted(model, row));

    Ledger after = before;
    edit(after);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    QCOMPARE(model.setTable(tableOf(after)), reset);
    QCOMPARE(resets.size(), reset ? 1 : 0);
    if (reset) return;

    std::set<int> told;
    for (const QList<QVariant>& signal : changes) {
        const QModelIndex top = signal[0].toModelIndex();
        const QModelIndex bottom = signal[1].toModelIndex();
        QCOMPARE(top.column(), 0);
        QCOMPARE(bottom.column(), model.columnCount() - 1);
        for (int row = top.row(); row <= bottom.row(); ++row) QVERIFY2(told.insert(row).second, "a row told twice");
    }
    // What the rows paint, as a model made anew over the new table paints them.
    TransactionTableModel fresh;
    fresh.setTable(tableOf(after));
    for (int row = 0; row < model.rowCount(); ++row) {
        const QVariantList now = painted(fresh, row);
        QVERIFY2(painted(model, row) == now, qPrintable(QString("row %1 paints what it painted before").arg(row)));
        const bool differs = now != shown[std::size_t(row)];
        // A row that paints otherwise is told; one told either paints otherwise or is a record written again.
        if (differs) QVERIFY2(told.contains(row), qPrintable(QString("row %1 paints otherwise, untold").arg(row)));
        if (told.contains(row) && !differs) {
            const UUID id = model.rows()[std::size_t(row)].id;
            QVERIFY2(before.transaction(id) != after.transaction(id),
                     qPrintable(QString("row %1 told, though its record and what it paints are the same").arg(row)));
        }
    }
}

QTEST_MAIN(TransactionTableModelTests)
#include "TransactionTableModelTests.moc"
