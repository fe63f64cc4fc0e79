#include "Reports/CSVExport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <span>

#include "Ledger/Ledger.h"
#include "Records/PaymentServiceModel.h"
#include "Reports/ReportEngine.h"
#include "Reports/TransactionIndex.h"

namespace mossbridge {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Whether a line has the exact shape of an amount this export writes (`Money::decimalString`): an optional "-",
// digits, and optionally "." with two digits. Only that shape is left bare; a looser reading of amounts would
// also pass "-USD5" or "- $2", which a spreadsheet reads as a cell reference or a formula.
bool isWrittenAmount(std::string_view line) {
    if (!line.empty() && line.front() == '-') line.remove_prefix(1);
    std::size_t digits = 0;
    while (digits < line.size() && isDigit(line[digits])) ++digits;
    if (digits == 0) return false;
    const std::string_view rest = line.substr(digits);
    return rest.empty() || (rest.size() == 3 && rest[0] == '.' && isDigit(rest[1]) && isDigit(rest[2]));
}

bool startsFormula(std::string_view line) {
    if (line.empty()) return false;
    const char first = line.front();
    return (first == '=' || first == '+' || first == '-' || first == '@') && !isWrittenAmount(line);
}

// Writes one field under the quoting rule onto the end of `out`.
//
// A field holding a line break of either kind (a bare carriage return too: spreadsheets and CSV readers end a
// row there) is quoted. A spreadsheet would run any line of a field as a formula, so every line that starts
// like one gets an apostrophe in front, the first line and each line after a break alike.
void appendQuoted(std::string& out, std::string_view field) {
    if (field.empty()) return;

    auto special = [](char c) { return c == ',' || c == '"' || c == '\n' || c == '\r'; };
    const bool needsQuotes =
        std::any_of(field.begin(), field.end(), special) || field.front() == ' ' || field.back() == ' ';
    const char first = field.front();
    // Tab and carriage return start a formula in some spreadsheets after they trim the field; nothing the
    // program writes begins with either, so they are guarded without exception.
    const bool mayStartFormula = first == '=' || first == '+' || first == '-' || first == '@';
    const bool firstLineReadsAsFormula =
        first == '\t' || first == '\r' ||
        (mayStartFormula && startsFormula(field.substr(0, field.find_first_of("\r\n"))));

    if (!needsQuotes && !firstLineReadsAsFormula) {
        out += field;
        return;
    }
    out += '"';
    if (firstLineReadsAsFormula) out += '\'';
    for (std::size_t i = 0; i < field.size(); ++i) {
        const char c = field[i];
        if (c == '"') out += '"';
        out += c;
        const bool lineEnds = c == '\n' || (c == '\r' && (i + 1 == field.size() || field[i + 1] != '\n'));
        if (lineEnds && i + 1 < field.size()) {
            const std::string_view next = field.substr(i + 1);
            const char nextFirst = next.front();
            if (nextFirst == '\t' || startsFormula(next.substr(0, next.find_first_of("\r\n")))) out += '\'';
        }
    }
    out += '"';
}

constexpr std::int64_t kSecondsPerDay = 86'400;

// "2025-03-05T14:30:00Z": the moment in UTC, whole seconds (a fraction is dropped, never rounded up into the
// next second).
std::string utcStamp(Date moment) {
    // A stamp read from a damaged file may be anything; keep it within the calendar's years rather than let the
    // conversion overflow.
    constexpr double kEarliest = -2'208'988'800.0;  // 1900-01-01
    constexpr double kLatest = 7'258'118'399.0;     // 2199-12-31 23:59:59
    const double unix = moment.unixSeconds();
    const auto seconds = static_cast<std::int64_t>(std::isfinite(unix) ? std::floor(std::clamp(unix, kEarliest, kLatest))
                                                                       : 0.0);
    std::int64_t days = seconds / kSecondsPerDay;
    std::int64_t secondOfDay = seconds % kSecondsPerDay;
    if (secondOfDay < 0) {
        secondOfDay += kSecondsPerDay;
        days -= 1;
    }
    const LocalDate date = LocalDate::fromDayNumber(days);
    char time[16];
    std::snprintf(time, sizeof time, "T%02d:%02d:%02dZ", static_cast<int>(secondOfDay / 3600),
                  static_cast<int>(secondOfDay / 60 % 60), static_cast<int>(secondOfDay % 60));
    return date.iso() + time;
}

std::string categoryName(const Ledger& ledger, const std::optional<UUID>& id) {
    const LedgerCategory* category = ledger.category(id);
    return category ? category->name : std::string();
}

template <typename T, typename Entry>
std::string joined(const std::vector<T>& items, Entry entry) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) text += "; ";
        text += entry(items[i]);
    }
    return text;
}

// Writes one record field by field, straight onto the end of the text.
class RecordWriter {
public:
    explicit RecordWriter(std::string& text) : text_(text) {}
    RecordWriter& operator<<(std::string_view field) {
        if (!first_) text_ += ',';
        first_ = false;
        appendQuoted(text_, field);
        return *this;
    }
    ~RecordWriter() { text_ += '\n'; }

private:
    std::string& text_;
    bool first_ = true;
};

void appendRecord(std::string& text, const std::vector<std::string>& fields) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) text += ',';
        appendQuoted(text, fields[i]);
    }
    text += '\n';
}

}  // namespace

std::string CSVExport::quote(std::string_view field) {
    std::string quoted;
    appendQuoted(quoted, field);
    return quoted;
}

std::string CSVExport::row(const std::vector<std::string>& fields) {
    std::string text;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) text += ',';
        appendQuoted(text, fields[i]);
    }
    return text;
}

std::string CSVExport::transactions(const std::vector<UUID>& ids, const Ledger& ledger) {
    std::vector<const LedgerTransaction*> chosen;
    chosen.reserve(ids.size());
    for (const UUID& id : ids) {
        if (const LedgerTransaction* transaction = ledger.transaction(id)) chosen.push_back(transaction);
    }
    std::stable_sort(chosen.begin(), chosen.end(), [](const LedgerTransaction* a, const LedgerTransaction* b) {
        if (a->date != b->date) return a->date < b->date;
        return a->id < b->id;  // byte order of a UUID is the order of its upper-case text
    });

    std::string text;
    text.reserve(160 * (chosen.size() + 1));
    appendRecord(text, {"Date", "Posted", "Account", "Owner", "Description", "Merchant", "Kind", "Category", "Amount",
                        "Currency", "Status", "Matched by", "Note", "Source", "Original date", "Original amount",
                        "Original description", "Split allocations", "Corrections"});
    // The merchant names come from the ledger's transaction index, which holds the active rows in this same order:
    // one walk beside the rows finds each row's entry (superseded and voided rows have none and are read afresh).
    const std::shared_ptr<const TransactionIndex> index = TransactionIndex::of(ledger);
    IdentityNumbers identities(*index, ledger);
    const std::span<const TransactionIndex::Entry> entries =
        chosen.empty() ? std::span<const TransactionIndex::Entry>()
                       : index->within(chosen.front()->date, chosen.back()->date);
    std::size_t next = 0;
    auto merchantName = [&](const LedgerTransaction* t) -> std::string {
        const std::int64_t day = t->date.dayNumber();
        while (next < entries.size() && (entries[next].day < day || (entries[next].day == day &&
                                                                     entries[next].transaction->id < t->id))) {
            ++next;
        }
        if (next < entries.size() && entries[next].transaction == t) {
            return identities.identity(identities.of(entries[next])).name;
        }
        return ReportEngine::merchantIdentity(*t, ledger).name;
    };
    // Rows come in date order, so one date's text serves all of its rows.
    std::optional<LocalDate> lastDate;
    std::string dateText;
    for (const LedgerTransaction* t : chosen) {
        if (lastDate != t->date) {
            lastDate = t->date;
            dateText = t->date.iso();
        }
        const Account* account = ledger.account(t->accountID);
        const std::optional<TransactionDetails>& original = t->originalDetails;
        std::string splits;
        if (t->splits) {
            splits = joined(*t->splits, [&](const TransactionSplit& split) {
                const LedgerCategory* category = ledger.category(split.categoryID);
                return (category ? category->name : std::string("Uncategorized")) + ": " +
                       Money::decimalString(split.amount);
            });
        }
        std::string corrections;
        if (t->revisions) {
            corrections = joined(*t->revisions, [](const TransactionRevision& revision) {
                return utcStamp(revision.changedAt) + ": " + revision.reason;
            });
        }
        const std::string none;
        RecordWriter record(text);
        record << dateText << (t->postedDate ? t->postedDate->iso() : none) << (account ? account->name : none)
               << ledger.assignmentName(ledger.assignment(*t)) << t->rawDescription
               << merchantName(t) << label(t->kind)
               << categoryName(ledger, t->categoryID) << Money::decimalString(t->amount) << t->currency
               << rawValue(t->status) << label(t->method) << t->note
               << (t->isManualEntry() ? "Manual" : "Bank import") << (original ? original->date.iso() : none)
               << (original ? Money::decimalString(original->amount) : none)
               << (original ? std::string_view(original->description) : std::string_view()) << splits
               << corrections;
    }
    return text;
}

std::string CSVExport::reportSummary(const Report& report, const std::optional<PaymentActivity>& payments) {
    using Money::decimalString;
    const DateSpan& span = report.filter.span;
    std::string accounts;
    for (std::size_t i = 0; i < report.accountNames.size(); ++i) {
        if (i > 0) accounts += "; ";
        accounts += report.accountNames[i];
    }

    std::string text;
    appendRecord(text, {"Mossbridge report", span.label()});
    appendRecord(text, {"From", span.start.iso(), "To", span.end.iso()});
    appendRecord(text, {"Accounts", accounts});
    appendRecord(text, {"Currency", report.filter.currency});
    appendRecord(text, {"People", report.scopeLabel});
    text += '\n';
    appendRecord(text, {"Summary", "Amount"});
    appendRecord(text, {"Income", decimalString(report.income)});
    appendRecord(text, {"Spending (after refunds)", decimalString(report.spending)});
    appendRecord(text, {"Refunds", decimalString(report.refunds)});
    appendRecord(text, {"Savings", decimalString(report.savings())});
    appendRecord(text, {"Transfers between accounts (not counted)", decimalString(report.transferVolume)});
    appendRecord(text, {"Needs review: money in (not counted)", decimalString(report.unknownIn)});
    appendRecord(text, {"Needs review: money out (not counted)", decimalString(report.unknownOut)});
    appendRecord(text, {"Pending (not counted)", decimalString(report.pendingTotal)});
    text += '\n';
    appendRecord(text, {"Category", "Merchant", "Spent", "Transactions"});
    for (const CategoryLine& line : report.categories) {
        appendRecord(text, {line.name, "", decimalString(line.amount), std::to_string(line.count)});
        for (const MerchantLine& merchant : line.merchants) {
            appendRecord(text,
                         {line.name, merchant.name, decimalString(merchant.amount), std::to_string(merchant.count)});
        }
    }
    text += '\n';
    appendRecord(text, {"Income source", "Received", "Transactions"});
    for (const MerchantLine& source : report.incomeSources) {
        appendRecord(text, {source.name, decimalString(source.amount), std::to_string(source.count)});
    }
    if (payments && !payments->lines.empty()) {
        text += '\n';
        appendRecord(text, {"Payment services (account flows, not additional income or spending)"});
        appendRecord(text, {"Service", "Person or business", "Sent", "Received", "Net"});
        for (const PaymentActivityLine& line : payments->lines) {
            appendRecord(text, {std::string(name(line.service)), line.name, decimalString(line.sent),
                                decimalString(line.received), decimalString(line.received - line.sent)});
        }
    }
    if (!report.notes.empty()) {
        text += '\n';
        appendRecord(text, {"Notes"});
        for (const DataNote& note : report.notes) appendRecord(text, {note.text});
    }
    return text;
}

}  // namespace mossbridge
