#pragma once

// The rows of the transactions table: which transactions are listed for the screen's controls, how each is shown,
// their order, the footer's totals and the selection's totals.
//
// What this file keeps true:
//  1. Only transactions in the report currency are listed, and never a superseded one; a removed one only under
//     the "Removed" filter.
//  2. One pass over the ledger per build: the cheap tests (supersession, currency, period or focus, account) run
//     before the people test, the filter and the search, and the search text is made only for transactions that
//     passed everything else. Accounts, categories and merchants are looked up in tables built once per call, and
//     whether a merchant's name holds the query is settled once per merchant.
//  3. Amounts in different currencies are never added together: the footer sums only rows of the report
//     currency (the only ones listed), and a selection is totalled per currency, each total in its own currency.
//  4. Building, filtering, searching and sorting are pure: they read the ledger value they are given and change
//     nothing, so a screen may run them on a copy away from the GUI thread.

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Ledger/Ledger.h"
#include "Records/Models.h"
#include "Reports/HouseholdScope.h"
#include "Values/LocalDate.h"
#include "Values/Money.h"
#include "Values/UUID.h"

namespace mossbridge {

// The table's kind filter ("Show").
struct TransactionFilter {
    enum class Case { all, needsReview, aiFiled, spending, income, transfers, pending, removed, category, service, manual };

    Case which = Case::all;
    UUID categoryID;                                 // for `category` only
    PaymentService service = PaymentService::zelle;  // for `service` only

    static TransactionFilter plain(Case which) { return TransactionFilter{which, UUID{}, PaymentService::zelle}; }
    static TransactionFilter category(UUID id) { return TransactionFilter{Case::category, id, PaymentService::zelle}; }
    static TransactionFilter ofService(PaymentService service) {
        return TransactionFilter{Case::service, UUID{}, service};
    }

    bool admits(const LedgerTransaction& transaction) const;
    // The item of the "Show" menu: "All transactions", "Needs review", ..., a category's or a service's name.
    std::string label(const Ledger& ledger) const;
    // The items of the "Show" menu in order, without the categories (which follow a divider).
    static std::vector<TransactionFilter> fixedItems();

    friend bool operator==(const TransactionFilter&, const TransactionFilter&) = default;
};

// One display row of the table. A row is small and copies nothing of the transaction: its texts are views into
// the records of the ledger it was built from, or into the names its `TransactionTable` made, so a row is valid
// exactly as long as a copy of that table lives.
struct TransactionRow {
    UUID id;
    LocalDate date;
    std::string_view merchant;  // the filed merchant's name, else the bank-text key in title case
    std::string_view categoryName;
    std::string_view accountName;
    const LedgerTransaction* source = nullptr;
    Cents amount = 0;
    int colorIndex = -1;
    TransactionKind kind = TransactionKind::unknown;
    bool isPending = false;
    bool needsReview = false;
    bool isVoided = false;
    bool isManual = false;
    bool isEdited = false;

    // The bank text and the currency, read through the transaction.
    const std::string& detail() const { return source->rawDescription; }
    const std::string& currency() const { return source->currency; }

    friend bool operator==(const TransactionRow& a, const TransactionRow& b) {
        return a.id == b.id && a.date == b.date && a.merchant == b.merchant && a.categoryName == b.categoryName &&
               a.accountName == b.accountName && a.amount == b.amount && a.colorIndex == b.colorIndex &&
               a.kind == b.kind && a.isPending == b.isPending && a.needsReview == b.needsReview &&
               a.isVoided == b.isVoided && a.isManual == b.isManual && a.isEdited == b.isEdited &&
               a.detail() == b.detail() && a.currency() == b.currency();
    }
};

// Names a table made that no record holds (title-cased bank-text keys, split labels); they never move once made.
struct TransactionNames {
    std::unordered_map<std::string, std::string> titleByKey;
    std::map<std::size_t, std::string> splitLabels;
};

// Rows with what keeps their texts alive: the ledger value they were built from (a copy shares its records) and
// the names made for them. Copies share both.
struct TransactionTable {
    Ledger ledger;
    std::shared_ptr<TransactionNames> names = std::make_shared<TransactionNames>();
    std::vector<TransactionRow> rows;
};

// Everything the screen's controls decide.
struct TransactionQuery {
    DateSpan span;
    // While set, only these ids are listed and the span is not consulted.
    std::optional<std::set<UUID>> focus;
    std::optional<UUID> accountID;
    PeopleSelection people;
    TransactionFilter filter;
    std::string search;
};

enum class TransactionColumn { date, merchant, category, account, amount };

struct TransactionSort {
    TransactionColumn column = TransactionColumn::date;
    bool ascending = false;  // newest first
    friend bool operator==(const TransactionSort&, const TransactionSort&) = default;
};

// The lower-cased search text of transactions ("<bank text> <note>"), made once per stored record and kept
// across builds. A record is never changed once stored, so a changed transaction is a new record and gets its
// text made anew; the others keep theirs. Texts are kept by position in the ledger's order of transactions,
// which a new ledger version keeps for the records it did not touch, so a build reads them in order.
// One index serves one build at a time.
class TransactionSearchIndex {
public:
    // The folded text of the transaction at `position` in the ledger's order.
    const std::string& text(std::size_t position, const SharedTransaction& transaction);
    void resize(std::size_t count) { entries_.resize(count); }
    // Asks for the kept text at `position` ahead of reading it (a hint: it changes nothing).
    void prefetch(std::size_t position) const {
        if (position < entries_.size()) __builtin_prefetch(entries_[position].folded.data());
    }

private:
    struct Entry {
        SharedTransaction record;  // also keeps the address from being reused for another record
        std::string folded;
    };
    std::vector<Entry> entries_;
};

namespace TransactionRows {

// The smallest date of all the ledger's transactions (removed and superseded ones included).
std::optional<LocalDate> earliestDate(const Ledger& ledger);

// The category column's text: "Transfer", "Needs review", "Suggested", "<model> suggests", "Split (n categories)",
// the category's name or "Uncategorized".
std::string categoryLabel(const LedgerTransaction& transaction, const Ledger& ledger);

// The display name of the transaction's merchant: `ReportEngine::merchantIdentity(...).name`.
std::string merchantName(const LedgerTransaction& transaction, const Ledger& ledger);

// The listed rows, unsorted. `ledger` is taken by value: the table keeps it. An index, when given, keeps the
// folded search texts for the next build.
TransactionTable build(Ledger ledger, const TransactionQuery& query, TransactionSearchIndex* index = nullptr);
// One row of the given transaction, whatever the controls say (a table of that row alone).
TransactionTable single(Ledger ledger, const UUID& id);

// The search text: horizontal white space trimmed at both ends, lower-cased.
std::string normalizedQuery(std::string_view search);

// Sorts in place; rows equal under the column keep no defined order.
void sort(std::vector<TransactionRow>& rows, TransactionSort order);

// "n transactions · money in $x · money out −$y", or the Zelle wording when every counted row is a Zelle payment.
std::string footerSummary(const std::vector<TransactionRow>& rows, std::string_view currency);

// The amount with the most digits among the rows, as its size (without its sign) and its currency: what the amount
// column must fit. Of two of one size, the later row's. Zero and no currency for no rows.
struct WidestAmount {
    Cents size = 0;
    std::string currency;
    friend bool operator==(const WidestAmount&, const WidestAmount&) = default;
};
WidestAmount widestAmount(const std::vector<TransactionRow>& rows);

}  // namespace TransactionRows

// One currency's total of a set of transactions.
struct CurrencyTotal {
    std::string currency;
    Cents cents = 0;
    std::size_t count = 0;
    friend bool operator==(const CurrencyTotal&, const CurrencyTotal&) = default;
};

// The found transactions of `ids` totalled per currency (removed, superseded and pending ones as stored), sorted
// by currency code; ids that name no transaction are passed over and a repeated id counts once. A sum that would
// leave the range of cents stops at the range's end rather than wrapping.
std::vector<CurrencyTotal> totalsByCurrency(const Ledger& ledger, const std::vector<UUID>& ids);

// The widths, in points, of the table's five columns for a list of the given width.
struct TransactionTableColumns {
    double date = 84;
    double merchant = 150;
    double category = 100;
    double account = 80;
    double amount = 84;

    explicit TransactionTableColumns(double availableWidth);
};

}  // namespace mossbridge
