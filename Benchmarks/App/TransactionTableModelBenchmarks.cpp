// The transactions table's Qt model over the ten-year household of 100,000 filed transactions: what the screen
// does on the GUI thread once the rows arrive, and what painting asks of the model. Goal: each well under 50 ms.
//
//  - AdoptAllTime: the model takes a built, sorted table of every transaction (the reset the screen makes).
//  - BuildAndAdoptAllTime: the whole path, rows built and sorted (off the GUI thread in the screen) and adopted.
//  - PaintScreenful: every cell and role a screenful of 20 rows is asked for when painted, each time rows not
//    painted before (their merchant pictures made anew).

#include <benchmark/benchmark.h>

#include <QImage>

#include "FiledHousehold.h"
#include "Ledger/Ledger.h"
#include "Reports/TransactionRows.h"
#include "SyntheticHousehold.h"
#include "Transactions/TransactionTableModel.h"

namespace mossbridge::bench {
namespace {

const Ledger& household() {
    static const Ledger ledger = filedHousehold(SyntheticHouseholdShape{});
    return ledger;
}

TransactionQuery allTime() {
    const Ledger& ledger = household();
    LocalDate earliest = *TransactionRows::earliestDate(ledger);
    LocalDate latest = earliest;
    for (const LedgerTransaction& t : ledger.transactions) latest = std::max(latest, t.date);
    TransactionQuery query;
    query.span = DateSpan(earliest, latest);
    return query;
}

TransactionTable sortedAllTime() {
    TransactionTable table = TransactionRows::build(household(), allTime());
    TransactionRows::sort(table.rows, {});
    return table;
}

void AdoptAllTime(benchmark::State& state) {
    const TransactionTable table = sortedAllTime();
    TransactionTableModel model;
    for (auto _ : state) {
        state.PauseTiming();
        TransactionTable copy = table;
        state.ResumeTiming();
        model.setTable(std::move(copy));
        benchmark::DoNotOptimize(model.rowCount());
    }
    state.counters["rows"] = static_cast<double>(model.rowCount());
}
BENCHMARK(AdoptAllTime)->Unit(benchmark::kMillisecond);

void BuildAndAdoptAllTime(benchmark::State& state) {
    const TransactionQuery query = allTime();
    TransactionTableModel model;
    for (auto _ : state) {
        TransactionTable table = TransactionRows::build(household(), query);
        TransactionRows::sort(table.rows, {});
        model.setTable(std::move(table));
        benchmark::DoNotOptimize(model.rowCount());
    }
    state.counters["rows"] = static_cast<double>(model.rowCount());
}
BENCHMARK(BuildAndAdoptAllTime)->Unit(benchmark::kMillisecond);

void PaintScreenful(benchmark::State& state) {
    TransactionTableModel model;
    model.setTable(sortedAllTime());
    const int rows = model.rowCount();
    const int kRoles[] = {Qt::DisplayRole,    Qt::FontRole,    Qt::ForegroundRole,
                          Qt::DecorationRole, Qt::ToolTipRole, Qt::TextAlignmentRole};
    int first = 0;
    for (auto _ : state) {
        for (int row = first; row < first + 20; ++row) {
            for (int column = 0; column < model.columnCount(); ++column) {
                const QModelIndex index = model.index(row % rows, column);
                for (int role : kRoles) benchmark::DoNotOptimize(model.data(index, role));
            }
            const QModelIndex merchant = model.index(row % rows, TransactionTableModel::merchantColumn);
            benchmark::DoNotOptimize(model.data(merchant, TransactionTableModel::IconRole));
            benchmark::DoNotOptimize(model.data(merchant, TransactionTableModel::BadgesRole));
            benchmark::DoNotOptimize(model.data(merchant, TransactionTableModel::DetailRole));
        }
        first += 20;
    }
}
BENCHMARK(PaintScreenful)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace mossbridge::bench
