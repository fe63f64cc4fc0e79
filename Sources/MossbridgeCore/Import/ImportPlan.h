#pragma once

// The plan for importing one analysed bank file into one account: what each row would become. A plan is a plain
// value, never stored; the import commit obeys its dispositions (new rows and posted forms of pending charges
// are imported, duplicates skipped, possible duplicates held back unless the user turns them on).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "Import/FileAnalysis.h"
#include "Records/ImportRecords.h"
#include "Values/LocalDate.h"
#include "Values/Money.h"
#include "Values/UUID.h"

namespace mossbridge {

// What the plan does with one row. Equal when the case and, where it carries one, the transaction id are equal.
struct RowDisposition {
    enum class Case {
        newRow,             // no saved transaction corresponds; imported
        duplicate,          // already saved as `transactionID`; skipped
        replacesPending,    // the posted form of pending `transactionID`; imported, the pending one superseded
        possibleDuplicate,  // resembles `transactionID`; held back unless the user turns it on
    };

    Case which = Case::newRow;
    // The saved transaction the row was matched to; absent for a new row.
    std::optional<UUID> transactionID;

    static RowDisposition newRow() { return {}; }
    static RowDisposition duplicate(const UUID& id) { return {Case::duplicate, id}; }
    static RowDisposition replacesPending(const UUID& id) { return {Case::replacesPending, id}; }
    static RowDisposition possibleDuplicate(const UUID& id) { return {Case::possibleDuplicate, id}; }

    bool isNew() const { return which == Case::newRow; }
    bool isDuplicate() const { return which == Case::duplicate; }
    bool isReplacesPending() const { return which == Case::replacesPending; }
    bool isPossibleDuplicate() const { return which == Case::possibleDuplicate; }

    friend bool operator==(const RowDisposition&, const RowDisposition&) = default;
};

// One parsed row and what the plan does with it; its identity is the row's line.
struct PlannedRow {
    ParsedRow row;
    RowDisposition disposition;

    std::int64_t id() const { return row.line; }

    friend bool operator==(const PlannedRow&, const PlannedRow&) = default;
};

struct ImportPlan {
    UUID analysisID;
    UUID accountID;
    std::vector<PlannedRow> rows;  // in the analysis's row order
    std::vector<RowIssue> issues;
    std::int64_t blankLines = 0;
    std::int64_t skippedLines = 0;
    // The earlier import of this same file into this same account.
    std::optional<ImportBatch> previousImport;

    struct Totals {
        Cents moneyIn = 0;   // every amount of 1 cent or more
        Cents moneyOut = 0;  // every amount of 0 or less: zero or negative
    };

    // Derived from `rows` on every read.
    std::vector<PlannedRow> newRows() const { return rowsWhere(&RowDisposition::isNew); }
    std::size_t newCount() const { return countWhere(&RowDisposition::isNew); }
    std::size_t duplicateCount() const { return countWhere(&RowDisposition::isDuplicate); }
    std::size_t replacesPendingCount() const { return countWhere(&RowDisposition::isReplacesPending); }
    std::vector<PlannedRow> possibleDuplicates() const { return rowsWhere(&RowDisposition::isPossibleDuplicate); }
    // Over the rows that will be imported without the user's say (new and replacing a pending charge). A sum
    // that would pass the 64-bit range stops at its bound rather than wrapping.
    Totals totals() const {
        Totals sums;
        for (const PlannedRow& planned : rows) {
            if (!planned.disposition.isNew() && !planned.disposition.isReplacesPending()) continue;
            Cents& into = planned.row.amount >= 1 ? sums.moneyIn : sums.moneyOut;
            const auto sum = Money::checkedAdd(into, planned.row.amount);
            into = sum ? *sum : (planned.row.amount > 0 ? INT64_MAX : INT64_MIN);
        }
        return sums;
    }
    // Earliest and latest row dates over every planned row, whatever its disposition.
    std::optional<LocalDate> firstDate() const {
        std::optional<LocalDate> first;
        for (const PlannedRow& planned : rows) {
            if (!first || planned.row.date < *first) first = planned.row.date;
        }
        return first;
    }
    std::optional<LocalDate> lastDate() const {
        std::optional<LocalDate> last;
        for (const PlannedRow& planned : rows) {
            if (!last || planned.row.date > *last) last = planned.row.date;
        }
        return last;
    }

    friend bool operator==(const ImportPlan&, const ImportPlan&) = default;

private:
    std::size_t countWhere(bool (RowDisposition::*test)() const) const {
        std::size_t count = 0;
        for (const PlannedRow& planned : rows) count += (planned.disposition.*test)() ? 1 : 0;
        return count;
    }
    std::vector<PlannedRow> rowsWhere(bool (RowDisposition::*test)() const) const {
        std::vector<PlannedRow> matching;
        for (const PlannedRow& planned : rows) {
            if ((planned.disposition.*test)()) matching.push_back(planned);
        }
        return matching;
    }
};

}  // namespace mossbridge

template <>
struct std::hash<mossbridge::RowDisposition> {
    std::size_t operator()(const mossbridge::RowDisposition& disposition) const noexcept {
        std::size_t seed = static_cast<std::size_t>(disposition.which);
        if (disposition.transactionID) seed = seed * 31 + std::hash<mossbridge::UUID>{}(*disposition.transactionID);
        return seed;
    }
};
