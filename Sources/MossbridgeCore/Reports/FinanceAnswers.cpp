// The six question-box answers: summary, category, merchant, comparison, matching transactions and recurring
// charges. Each opens the same way (period, then person, then its own text; the first fault is the whole
// answer), builds its filter through `FinanceQueries::lookupFilter`, and writes its lines from reports and
// insights; none of them changes the ledger.

#include <algorithm>
#include <limits>
#include <map>
#include <variant>
#include <vector>

#include "Ledger/Ledger.h"
#include "Reports/FinanceQueries.h"
#include "Reports/Insights.h"
#include "Reports/ReportEngine.h"
#include "Values/TextUtil.h"

namespace mossbridge {

namespace {

// These caps limit how many entries an answer prints; the totals beside them still cover
// everything.
constexpr std::size_t kSummaryCategories = 6;
constexpr std::size_t kCategoryMerchants = 6;
constexpr std::size_t kComparisonChanges = 5;
constexpr std::int64_t kRecurringLookbackDays = 400;
// The spaces belong to the separator. It is a view, and in C++20 a string's `operator+` takes no
// view, so each use wraps it in `std::string`.
constexpr std::string_view kSeparator = " \u00B7 ";

// Line feeds go only between lines, so an answer never ends with one, and an empty list gives an
// empty text.
std::string joinedLines(const std::vector<std::string>& lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) text += '\n';
        text += lines[i];
    }
    return text;
}

// Gives `to` minus `from`, pinned to the end of the range it would pass. A subtraction can
// overflow upwards only when `to` is the greater, so that one comparison picks the right limit.
// With the highest value and -1 the result is the highest value.
Cents saturatedDifference(Cents to, Cents from) {
    return Money::checkedSubtract(to, from)
        .value_or(to > from ? std::numeric_limits<Cents>::max() : std::numeric_limits<Cents>::min());
}

// An empty `part` is found in every text, so callers must rule it out first: the merchant answer
// asks for two characters, the transaction answer skips an empty search, and `findCategory` needs
// more than two.
bool containsText(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// The opening of an answer: the period (when it takes one), then the person. Either the whole answer (an error)
// or the lookup filter.
using Opening = std::variant<std::string, ReportFilter>;

// Checks run in a fixed order, so when both period and person are wrong, only the period error is
// told. An empty `people` optional means the person could not be resolved. Callers must test for
// the string alternative before they read the filter.
Opening openAnswer(const Ledger& ledger, const std::optional<DateSpan>& span, std::optional<std::string_view> person) {
    if (!span) return std::string(FinanceQueries::kPeriodError);
    std::optional<std::set<UUID>> people = FinanceQueries::peopleFilter(person, ledger);
    if (!people) return FinanceQueries::unknownPerson(person, ledger);
    return FinanceQueries::lookupFilter(ledger, *span, std::move(*people), person);
}

// Money in an answer: the report currency's form, with the minus sign for money out.
struct MoneyText {
    // Held by value, so the formatter doesn't depend on the lifetime of the filter it was made
    // from.
    std::string currency;
    std::string operator()(Cents cents) const { return Money::format(cents, currency); }
    std::string change(Cents cents) const { return Money::format(cents, currency, false, true); }
};

// "Name $12.50; Other $3.00" for the first `limit` lines.
template <typename Line>
std::string amountList(const std::vector<Line>& lines, std::size_t limit, const MoneyText& money) {
    // Entries are taken in the order given and nothing is sorted here, so the "Top" in the
    // callers' lines rests on the order of the report's own lists.
    std::string text;
    for (std::size_t i = 0; i < lines.size() && i < limit; ++i) {
        if (i > 0) text += "; ";
        text += lines[i].name + " " + money(lines[i].amount);
    }
    return text;
}

// Looks for the ledger's own match by name first, then for the first category, in ledger order,
// whose folded name contains the folded text. Null means no match. The pointer refers into the
// ledger.
const LedgerCategory* findCategory(const Ledger& ledger, const std::string& text) {
    if (const LedgerCategory* exact = ledger.categoryNamed(text)) return exact;
    // One or two characters would turn up inside too many names, so such short text must match
    // through `categoryNamed`: "gr" doesn't reach "Groceries" here, while "gro" does.
    if (TextUtil::characterCount(text) <= 2) return nullptr;
    const std::string wanted = TextUtil::folded(text);
    for (const LedgerCategory& candidate : ledger.categories) {
        if (containsText(TextUtil::folded(candidate.name), wanted)) return &candidate;
    }
    return nullptr;
}

// Writes the category's main line and hands back, through `spendingLine`, the report line it came
// from. That pointer refers into `report.categories`, so the report must outlive its use. It stays
// null for an income category and for one without spending, which tells the caller to leave out
// the merchants.
std::string categoryLine(const Ledger& ledger, const LedgerCategory& found, const Report& report,
                         const MoneyText& money, const CategoryLine*& spendingLine) {
    spendingLine = nullptr;
    // For an income category the sum is made here from the report's included ids;
    // `report.categories` is read only for the other groups.
    if (found.group == CategoryGroup::income) {
        Cents received = 0;
        std::int64_t count = 0;
        for (const UUID& id : report.includedIDs) {
            const LedgerTransaction* transaction = ledger.transaction(id);
            // An id the ledger can't resolve is skipped, as is any transaction of another kind,
            // even one filed under this category.
            if (!transaction || transaction->kind != TransactionKind::income) continue;
            if (transaction->categoryID != found.id) continue;
            // An addition that would overflow leaves the sum at its last value.
            received = Money::checkedAdd(received, transaction->amount).value_or(received);
            ++count;
        }
        return found.name + ": " + money(received) + " received in " + std::to_string(count) + " transactions.";
    }
    const auto line = std::find_if(report.categories.begin(), report.categories.end(),
                                   [&](const CategoryLine& candidate) { return candidate.categoryID == found.id; });
    // A known category without a report line is a valid answer of zero, not an error.
    if (line == report.categories.end()) return found.name + ": " + money(0) + " spent (no transactions).";
    spendingLine = &*line;
    std::string text = found.name + ": " + money(line->amount) + " spent in " + std::to_string(line->count) +
                       " transactions";
    // Refunds are mentioned from one cent up. With 1250 cents of refunds the line ends in "(after
    // $12.50 in refunds)." for a dollar report; with 0 it ends in a plain full stop.
    text += line->refunds < 1 ? "." : " (after " + money(line->refunds) + " in refunds).";
    return text;
}

// One category's amounts in the two compared periods. A period without that category keeps 0, so a
// category that is new or gone still shows its whole amount as the change.
struct CategoryChangeEntry {
    std::string name;
    Cents first = 0;
    Cents second = 0;
};

// The categories a transaction is filed under: each split's, else its own.
std::vector<std::optional<UUID>> categoryIDs(const LedgerTransaction& transaction) {
    // A transaction with neither splits nor a category gives an empty list, so no category search
    // can match it.
    std::vector<std::optional<UUID>> ids;
    if (transaction.splits && !transaction.splits->empty()) {
        for (const TransactionSplit& split : *transaction.splits) ids.emplace_back(split.categoryID);
    } else if (transaction.categoryID) {
        ids.emplace_back(transaction.categoryID);
    }
    return ids;
}

// Splits win over the transaction's own category, as in `categoryIDs`, and each is shown with its
// share, such as "Groceries $30.00; Uncategorized $5.00". An unsplit transaction without a known
// category falls back to the label of its kind.
std::string categoryPart(const LedgerTransaction& transaction, const Ledger& ledger, const MoneyText& money) {
    if (transaction.splits && !transaction.splits->empty()) {
        std::string text;
        for (const TransactionSplit& split : *transaction.splits) {
            if (!text.empty()) text += "; ";
            const LedgerCategory* found = ledger.category(split.categoryID);
            text += (found ? found->name : std::string("Uncategorized")) + " " + money(split.amount);
        }
        return text;
    }
    if (const LedgerCategory* found = ledger.category(transaction.categoryID)) return found->name;
    return std::string(label(transaction.kind));
}

}  // namespace

// All figures come from a single report built for one filter, so the lines agree with each other.
// Lines that have nothing to say (categories, review, pending) are left out rather than printed
// empty.
std::string FinanceQueries::summary(const Ledger& ledger, std::string_view start, std::string_view end,
                                    std::optional<std::string_view> person, LocalDate today) {
    const Opening opening = openAnswer(ledger, period(start, end), person);
    // `error` points into `opening`, so the text is copied out on return. Past this check the
    // variant surely holds the filter.
    if (const auto* error = std::get_if<std::string>(&opening)) return *error;
    const ReportFilter& filter = std::get<ReportFilter>(opening);
    const Report report = ReportEngine::build(ledger, filter, today);
    const MoneyText money{filter.currency};

    std::vector<std::string> lines;
    lines.push_back(periodLine(filter, ledger));
    lines.push_back("Income: " + money(report.income));
    lines.push_back("Spending: " + money(report.spending) + " (after " + money(report.refunds) + " in refunds)");
    std::string savings = "Savings: " + money(report.savings());
    // The rate is optional; without one the line ends after the amount. It counts tenths of a
    // percent, so 125 stands for 12.5 percent.
    if (const std::optional<std::int64_t> rate = report.savingsRateTenths()) {
        savings += " (" + Money::percentText(*rate) + " of income)";
    }
    lines.push_back(std::move(savings));
    if (!report.categories.empty()) {
        lines.push_back("Top categories: " + amountList(report.categories, kSummaryCategories, money));
    }
    if (std::optional<std::string> review = reviewLine(report)) lines.push_back(std::move(*review));
    // Pending charges are told on a line of their own because the totals above don't include them.
    if (report.pendingCount >= 1) {
        lines.push_back("Pending (not counted): " + std::to_string(report.pendingCount) + " charges, " +
                        money(report.pendingTotal) + ".");
    }
    return joinedLines(lines);
}

// Resolves the name before the report is built, so an unknown category costs no report. The main
// line comes from `categoryLine`, and the merchants follow only when that call hands back a
// spending line.
std::string FinanceQueries::category(const Ledger& ledger, std::string_view name, std::string_view start,
                                     std::string_view end, std::optional<std::string_view> person, LocalDate today) {
    const Opening opening = openAnswer(ledger, period(start, end), person);
    if (const auto* error = std::get_if<std::string>(&opening)) return *error;
    const ReportFilter& filter = std::get<ReportFilter>(opening);

    // Outer spaces are removed first, so they neither spoil the match nor show up in the error
    // text.
    const std::string wanted = TextUtil::trimSpaces(name);
    const LedgerCategory* found = findCategory(ledger, wanted);
    if (!found) {
        // The error lists every category name in the ledger's order, so the asker can pick a valid
        // one for the next question.
        std::string text = "Error: no category named " + wanted + ". Categories: ";
        for (std::size_t i = 0; i < ledger.categories.size(); ++i) {
            if (i > 0) text += ", ";
            text += ledger.categories[i].name;
        }
        return text;
    }
    // Keep the category itself: the lookup's pointer is only as stable as the ledger's category list.
    const LedgerCategory chosen = *found;

    const Report report = ReportEngine::build(ledger, filter, today);
    const MoneyText money{filter.currency};
    std::vector<std::string> lines;
    lines.push_back(periodLine(filter, ledger));
    // Filled in by the next call and read only after it; it points into `report`, which lives
    // until the end of this function.
    const CategoryLine* spendingLine = nullptr;
    lines.push_back(categoryLine(ledger, chosen, report, money, spendingLine));
    if (spendingLine && !spendingLine->merchants.empty()) {
        lines.push_back("Top merchants: " + amountList(spendingLine->merchants, kCategoryMerchants, money));
    }
    if (std::optional<std::string> review = reviewLine(report)) lines.push_back(std::move(*review));
    return joinedLines(lines);
}

// Gathers matches from the merchant lines under each spending category of the report, since one
// merchant can appear under several. Amounts add up over all those lines, while transaction ids go
// into a set so that each counts once.
std::string FinanceQueries::merchant(const Ledger& ledger, std::string_view name, std::string_view start,
                                     std::string_view end, std::optional<std::string_view> person, LocalDate today) {
    const Opening opening = openAnswer(ledger, period(start, end), person);
    if (const auto* error = std::get_if<std::string>(&opening)) return *error;
    const ReportFilter& filter = std::get<ReportFilter>(opening);

    const std::string wanted = TextUtil::folded(TextUtil::trimSpaces(name));
    // The length is measured after trimming and folding, so spaces don't help to reach two
    // characters. This also keeps an empty text, which would match every merchant, away from the
    // search.
    if (TextUtil::characterCount(wanted) < 2) return std::string(kMerchantTextError);

    const Report report = ReportEngine::build(ledger, filter, today);
    const MoneyText money{filter.currency};
    Cents total = 0;
    std::set<UUID> ids;
    // Each matched name is kept once and in `TextUtil::Less` order, so the joined list doesn't
    // depend on the order of categories.
    std::set<std::string, TextUtil::Less> names;
    for (const CategoryLine& line : report.categories) {
        for (const MerchantLine& merchantLine : line.merchants) {
            if (!containsText(TextUtil::folded(merchantLine.name), wanted)) continue;
            total = Money::checkedAdd(total, merchantLine.amount).value_or(total);
            // If one id stands in two matching lines with 3000 and 2000 cents, the total grows by
            // 5000 but the count by one.
            ids.insert(merchantLine.transactionIDs.begin(), merchantLine.transactionIDs.end());
            names.insert(merchantLine.name);
        }
    }

    std::vector<std::string> lines;
    lines.push_back(periodLine(filter, ledger));
    // The ids decide whether anything was found, not the total, because real transactions can
    // still add up to zero.
    if (ids.empty()) {
        lines.push_back("No spending found at a merchant matching \u201C" + std::string(name) + "\u201D.");
    } else {
        std::string joined;
        for (const std::string& merchantName : names) {
            if (!joined.empty()) joined += ", ";
            joined += merchantName;
        }
        lines.push_back("Spending at " + joined + ": " + money(total) + " in " + std::to_string(ids.size()) +
                        " transactions.");
    }
    return joinedLines(lines);
}

// Builds one report per period with the same people and currency, then joins the two lists of
// categories by line id. Each change is the second period minus the first, so a negative change
// means the figure went down.
std::string FinanceQueries::compare(const Ledger& ledger, std::string_view firstStart, std::string_view firstEnd,
                                    std::string_view secondStart, std::string_view secondEnd,
                                    std::optional<std::string_view> person, LocalDate today) {
    const std::optional<DateSpan> firstSpan = period(firstStart, firstEnd);
    // The second period is read only when the first is valid. A fault in either leaves
    // `secondSpan` empty, which `openAnswer` turns into the period error, so past that check both
    // spans hold a value and may be dereferenced.
    const std::optional<DateSpan> secondSpan = firstSpan ? period(secondStart, secondEnd) : std::nullopt;
    const Opening opening = openAnswer(ledger, secondSpan, person);
    if (const auto* error = std::get_if<std::string>(&opening)) return *error;
    const ReportFilter& secondFilter = std::get<ReportFilter>(opening);
    // Only the dates differ from the second filter, which keeps the two reports comparable.
    const ReportFilter firstFilter = secondFilter.withSpan(*firstSpan);
    const Report first = ReportEngine::build(ledger, firstFilter, today);
    const Report second = ReportEngine::build(ledger, secondFilter, today);
    const MoneyText money{secondFilter.currency};

    // Keyed by line id rather than name, so categories that share a name stay apart. The map's
    // order also gives the stable sort below a fixed starting point.
    std::map<std::string, CategoryChangeEntry> byID;
    for (const CategoryLine& line : first.categories) byID[line.id] = CategoryChangeEntry{line.name, line.amount, 0};
    for (const CategoryLine& line : second.categories) {
        // `try_emplace` leaves an existing entry as it is, so a category known from the first
        // period keeps that amount and only gains its second one. With 12000 then 15000 cents the
        // entry holds both; a category new in the second period starts from 0.
        auto [slot, inserted] = byID.try_emplace(line.id, CategoryChangeEntry{line.name, 0, line.amount});
        if (!inserted) slot->second.second = line.amount;
    }
    std::vector<CategoryChangeEntry> changes;
    changes.reserve(byID.size());
    for (auto& entry : byID) changes.push_back(std::move(entry.second));
    // Ranks by the size of the change whatever its direction: a drop of 8000 cents comes before a
    // rise of 5000. Equal sizes go by name, and equal names keep the id order from the map.
    std::stable_sort(changes.begin(), changes.end(), [](const CategoryChangeEntry& a, const CategoryChangeEntry& b) {
        const Cents sizeA = magnitudeCents(saturatedDifference(a.second, a.first));
        const Cents sizeB = magnitudeCents(saturatedDifference(b.second, b.first));
        if (sizeA != sizeB) return sizeA > sizeB;
        return TextUtil::less(a.name, b.name);
    });

    std::vector<std::string> lines;
    lines.push_back("First: " + DateText::medium(firstSpan->start) + " to " + DateText::medium(firstSpan->end) +
                    ". Second: " + DateText::medium(secondSpan->start) + " to " + DateText::medium(secondSpan->end) +
                    ".");
    // Spending of 20000 cents, then 15000, gives a change of -5000.
    lines.push_back("Spending: " + money(first.spending) + " then " + money(second.spending) + " (change " +
                    money.change(saturatedDifference(second.spending, first.spending)) + ")");
    lines.push_back("Income: " + money(first.income) + " then " + money(second.income) + " (change " +
                    money.change(saturatedDifference(second.income, first.income)) + ")");
    if (!changes.empty()) {
        std::string text = "Biggest category changes: ";
        // Unchanged categories aren't filtered out; they sort last and appear only when fewer than
        // five others have changed.
        for (std::size_t i = 0; i < changes.size() && i < kComparisonChanges; ++i) {
            const CategoryChangeEntry& entry = changes[i];
            if (i > 0) text += "; ";
            text += entry.name + " " + money(entry.first) + " \u2192 " + money(entry.second) + " (" +
                    money.change(saturatedDifference(entry.second, entry.first)) + ")";
        }
        lines.push_back(std::move(text));
    }
    // Each period has its own review note, labelled so that the two can't be confused.
    if (std::optional<std::string> review = reviewLine(first)) lines.push_back("First period \u2014 " + *review);
    if (std::optional<std::string> review = reviewLine(second)) lines.push_back("Second period \u2014 " + *review);
    return joinedLines(lines);
}

// Reads the ledger's transactions directly instead of a report. A transaction must pass every test
// given, the matches are sorted and netted, and only then is the list cut to the limit.
std::string FinanceQueries::transactions(const Ledger& ledger, std::string_view start, std::string_view end,
                                         std::optional<std::string_view> text,
                                         std::optional<std::string_view> category,
                                         std::optional<std::int64_t> minimumDollars,
                                         std::optional<std::string_view> person, LocalDate /*today*/,
                                         std::int64_t limit) {
    const Opening opening = openAnswer(ledger, period(start, end), person);
    if (const auto* error = std::get_if<std::string>(&opening)) return *error;
    const ReportFilter& filter = std::get<ReportFilter>(opening);
    const MoneyText money{filter.currency};

    // Texts are compared fully case-folded, so "STRASSE" finds "Straßenbahn".
    const std::string search = TextUtil::folded(TextUtil::trimSpaces(text.value_or(std::string_view())));
    const std::string categorySearch = TextUtil::folded(TextUtil::trimSpaces(category.value_or(std::string_view())));
    // A minimum beyond what cents can hold saturates: no amount reaches it, as none could reach the real one.
    const Cents minimum =
        minimumDollars ? Money::checkedMultiply(std::max<std::int64_t>(*minimumDollars, 0), 100)
                             .value_or(std::numeric_limits<Cents>::max())
                       : 0;

    // These pointers refer to the ledger's own transactions, so sorting moves pointers and copies
    // no transaction.
    std::vector<const LedgerTransaction*> kept;
    for (const LedgerTransaction& transaction : ledger.transactions) {
        // The cheap tests first; the text tests read the bank text and look up names.
        if (!transaction.isActive() || transaction.status != TransactionStatus::posted) continue;
        if (!filter.span.contains(transaction.date)) continue;
        // The size is compared, not the signed amount: a minimum of 50 becomes 5000 cents, which
        // both -5000 and 5000 meet. A missing or negative minimum is 0 and excludes nothing.
        if (magnitudeCents(transaction.amount) < minimum) continue;
        if (!filter.includes(transaction, ledger)) continue;
        // A hit in either the merchant name or the bank's own description is enough; the
        // transaction is dropped only when both miss.
        if (!search.empty() &&
            !containsText(TextUtil::folded(ReportEngine::merchantIdentity(transaction, ledger).name), search) &&
            !containsText(TextUtil::folded(transaction.rawDescription), search)) {
            continue;
        }
        // One matching category is enough, so a split transaction is kept whole when any of its
        // splits fits.
        if (!categorySearch.empty()) {
            bool matches = false;
            for (const std::optional<UUID>& id : categoryIDs(transaction)) {
                const LedgerCategory* found = ledger.category(id);
                if (found && containsText(TextUtil::folded(found->name), categorySearch)) {
                    matches = true;
                    break;
                }
            }
            if (!matches) continue;
        }
        kept.push_back(&transaction);
    }

    std::vector<std::string> lines;
    lines.push_back(periodLine(filter, ledger));
    if (kept.empty()) {
        lines.emplace_back("No matching transactions.");
        return joinedLines(lines);
    }
    // Largest first, older first among equals; the id settles full ties so the answer never depends on the
    // ledger map's order.
    std::sort(kept.begin(), kept.end(), [](const LedgerTransaction* a, const LedgerTransaction* b) {
        const Cents sizeA = magnitudeCents(a->amount);
        const Cents sizeB = magnitudeCents(b->amount);
        if (sizeA != sizeB) return sizeA > sizeB;
        if (a->date != b->date) return a->date < b->date;
        return a->id < b->id;
    });
    // The net covers all matches, including those beyond the listed ones, and keeps signs: 2000 in
    // and 5000 out give -3000.
    Cents net = 0;
    for (const LedgerTransaction* transaction : kept) {
        // A sum that overflows is pinned to the limit on the side of the amount being added, since
        // only an amount of that sign can push it past that end.
        net = Money::checkedAdd(net, transaction->amount)
                  .value_or(transaction->amount > 0 ? std::numeric_limits<Cents>::max()
                                                    : std::numeric_limits<Cents>::min());
    }
    lines.push_back(std::to_string(kept.size()) + " matching transactions, net " + money(net) + ". Largest first:");
    // The limit is brought into the range from 1 to `kMaximumTransactionLines` before the cast, so
    // a negative value can't turn into a huge unsigned one. A limit of 0 still lists one
    // transaction.
    const std::size_t listed =
        std::min(kept.size(), static_cast<std::size_t>(std::clamp<std::int64_t>(limit, 1, kMaximumTransactionLines)));
    for (std::size_t i = 0; i < listed; ++i) {
        const LedgerTransaction& transaction = *kept[i];
        lines.push_back(DateText::medium(transaction.date) + std::string(kSeparator) +
                        ReportEngine::merchantIdentity(transaction, ledger).name + std::string(kSeparator) +
                        categoryPart(transaction, ledger, money) + std::string(kSeparator) +
                        money(transaction.amount));
    }
    return joinedLines(lines);
}

// Takes its charges from `Insights::recurring` with the filter that `openAnswer` gives, then drops
// the inactive ones and prints one line for each that is left, up to the cap.
std::string FinanceQueries::recurring(const Ledger& ledger, std::optional<std::string_view> person, LocalDate today) {
    // The span only names the lookup; the recurring charges are judged over the whole history up to today.
    const DateSpan span(LocalDate::fromDayNumber(today.dayNumber() - kRecurringLookbackDays), today);
    // The span is built here rather than parsed, so the period error can't arise and only the
    // person can stop the answer.
    const Opening opening = openAnswer(ledger, span, person);
    if (const auto* error = std::get_if<std::string>(&opening)) return *error;
    const ReportFilter& filter = std::get<ReportFilter>(opening);
    const MoneyText money{filter.currency};

    std::vector<RecurringCharge> active = Insights::recurring(ledger, filter, today);
    // Inactive charges go before the emptiness test and the count, so both speak of active ones
    // alone.
    std::erase_if(active, [](const RecurringCharge& charge) { return !charge.isActive; });
    if (active.empty()) return "No active recurring charges found.";

    std::vector<std::string> lines;
    // The count is of all active charges, so it can be higher than the number of lines that
    // follow.
    lines.push_back("Active recurring charges (" + std::to_string(active.size()) + "):");
    for (std::size_t i = 0; i < active.size() && i < kMaximumRecurringLines; ++i) {
        const RecurringCharge& charge = active[i];
        std::string line = charge.merchantName + ": " + TextUtil::lowercased(label(charge.cadence)) + ", about " +
                           money(charge.typicalAmount) + ", last " + DateText::medium(charge.lastDate);
        // The bracket shows the previous and the last amount, while "about" shows the typical one,
        // so a line can carry three different figures.
        if (charge.priceChanged()) {
            line += " (changed from " + money(charge.previousAmount) + " to " + money(charge.lastAmount) + ")";
        }
        lines.push_back(std::move(line));
    }
    return joinedLines(lines);
}

}  // namespace mossbridge
