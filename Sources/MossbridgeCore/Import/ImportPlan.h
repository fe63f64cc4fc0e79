#pragma once

// The plan for importing one analysed bank file into one account: what each row would become. A plan is a plain
// value, never stored; the import commit obeys its dispositions (new rows and posted forms of pending charges
// are imported, duplicates skipped, possible duplicates held back unless the user turns them on). It shares the
// analysis' rows rather than copying them: a plan of a million rows adds a disposition per row, nothing more.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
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

// One parsed row and what the plan does with it; its identity is the row's line. The row is read in place in the
// analysis' rows, so it is valid while the plan (or the analysis) it came from lives.
struct PlannedRow {
    ParsedRowView row;
    RowDisposition disposition;

    std::int64_t id() const { return row.line(); }

    friend bool operator==(const PlannedRow&, const PlannedRow&) = default;
};

// The plan's rows: the analysis' rows, shared rather than copied, each with its disposition.
class PlannedRows {
public:
    using Iterator = RowIterator<PlannedRows, PlannedRow>;

    PlannedRows() = default;
    // One disposition per row, in the rows' order. Copies share both, which never change once made: the Import
    // screen and the commit each hold a file's plan, which for a long file is megabytes.
    PlannedRows(ParsedRows rows, std::vector<RowDisposition> dispositions) : rows_(std::move(rows)) {
        dispositions.resize(rows_.size());
        dispositions_ = std::make_shared<const std::vector<RowDisposition>>(std::move(dispositions));
    }

    std::size_t size() const { return rows_.size(); }
    bool empty() const { return rows_.empty(); }
    PlannedRow operator[](std::size_t index) const { return {rows_[index], (*dispositions_)[index]}; }
    Iterator begin() const { return Iterator(this, 0); }
    Iterator end() const { return Iterator(this, size()); }
    const ParsedRows& parsedRows() const { return rows_; }
    const std::vector<RowDisposition>& dispositions() const { return dispositions_ ? *dispositions_ : none(); }

    friend bool operator==(const PlannedRows& a, const PlannedRows& b) {
        return a.rows_ == b.rows_ && a.dispositions() == b.dispositions();
    }

private:
    static const std::vector<RowDisposition>& none() {
        static const std::vector<RowDisposition> empty;
        return empty;
    }

    ParsedRows rows_;
    std::shared_ptr<const std::vector<RowDisposition>> dispositions_;
};

struct ImportPlan {
    UUID analysisID;
    UUID accountID;
    PlannedRows rows;  // in the analysis's row order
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
        for (const PlannedRow planned : rows) {
            if (!planned.disposition.isNew() && !planned.disposition.isReplacesPending()) continue;
            const Cents amount = planned.row.amount();
            Cents& into = amount >= 1 ? sums.moneyIn : sums.moneyOut;
            const auto sum = Money::checkedAdd(into, amount);
            into = sum ? *sum : (amount > 0 ? INT64_MAX : INT64_MIN);
        }
        return sums;
    }
    // Earliest and latest row dates over every planned row, whatever its disposition.
    std::optional<LocalDate> firstDate() const {
        std::optional<LocalDate> first;
        for (const ParsedRowView row : rows.parsedRows()) {
            if (!first || row.date() < *first) first = row.date();
        }
        return first;
    }
    std::optional<LocalDate> lastDate() const {
        std::optional<LocalDate> last;
        for (const ParsedRowView row : rows.parsedRows()) {
            if (!last || row.date() > *last) last = row.date();
        }
        return last;
    }

    friend bool operator==(const ImportPlan&, const ImportPlan&) = default;

private:
    std::size_t countWhere(bool (RowDisposition::*test)() const) const {
        std::size_t count = 0;
        for (const RowDisposition& disposition : rows.dispositions()) count += (disposition.*test)() ? 1 : 0;
        return count;
    }
    std::vector<PlannedRow> rowsWhere(bool (RowDisposition::*test)() const) const {
        std::vector<PlannedRow> matching;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if ((rows.dispositions()[i].*test)()) matching.push_back(rows[i]);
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
