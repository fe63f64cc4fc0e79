#pragma once

// The transactions table's column widths on screen, from the proportional widths of `TransactionTableColumns`.
//
// The proportional widths leave part of the list's width to the gaps between cells, which a Qt table does not
// have: its cell padding is inside each column. Left as they are, the columns end well short of the table's
// right edge while the names in them are cut. So the widths are fitted to the table's viewport:
//
//  1. No column is narrower than its floor. A floor is the column's base width, or more where the column's text
//     must never be cut: every date, the widest amount listed, and the header's own title. Names (merchant,
//     category, account) are elided at their end instead.
//  2. When the floors allow it, the columns fill the viewport exactly. Room beyond the proportional widths goes
//     to the merchant, category and account columns, 55:25:20, the shares in which those columns grow anyway.
//     A shortfall is taken from the same three, in the same shares, down to their floors, then from the date
//     and amount columns down to theirs.
//  3. Only when every column is at its floor do they pass the viewport, and the table scrolls.

#include <array>

#include "Reports/TransactionRows.h"

class QTableView;

namespace mossbridge {

namespace TransactionColumnFit {

// Date, merchant, category, account, amount.
using Widths = std::array<int, 5>;

// Whole pixel widths for a viewport `viewport` pixels wide.
Widths fit(const TransactionTableColumns& proportional, const Widths& floors, int viewport);

// The floors of the table as it is now: the base widths, raised to fit the header titles, every month's date
// and the widest amount of the model's rows, each with the cell padding of the table's style.
Widths floors(const QTableView& table);

}  // namespace TransactionColumnFit

}  // namespace mossbridge
