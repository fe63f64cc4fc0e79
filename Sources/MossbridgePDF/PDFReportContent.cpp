/*
 * Gathers what a PDF report draws into one value, from a finished report, the ledger and the
 * recurring charges. The order of the build matters: the icon map is filled from the active
 * charges, the payments and the icon source, so these must be in the content first. Spending is
 * then summed by assignment, and icon lookups made later read the stored map before they choose by
 * name. The ledger is only read, and it must carry settings.
 */
#include "MossbridgePDF/PDFReportContent.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "Ledger/Ledger.h"
#include "Values/Money.h"

namespace mossbridge {

namespace PDFReportStyles {

std::string_view rawValue(PDFReportStyle style) {
    switch (style) {
        case PDFReportStyle::signature: return "signature";
        case PDFReportStyle::everyday: return "everyday";
        case PDFReportStyle::precision: return "precision";
    }
    return "signature";
}

// Compares the stored text exactly, case included: "everyday" is found, "Everyday" is not.
std::optional<PDFReportStyle> fromRawValue(std::string_view text) {
    for (const PDFReportStyle style : kAllPDFReportStyles) {
        if (rawValue(style) == text) return style;
    }
    return std::nullopt;
}

std::string_view name(PDFReportStyle style) {
    switch (style) {
        case PDFReportStyle::signature: return "Signature";
        case PDFReportStyle::everyday: return "Everyday";
        case PDFReportStyle::precision: return "Precision";
    }
    return "Signature";
}

std::string_view detail(PDFReportStyle style) {
    switch (style) {
        case PDFReportStyle::signature:
            return "Elegant headings, open spacing, and understated accents in your skin's colour.";
        case PDFReportStyle::everyday:
            return "Friendly summary panels, visual charts, and soft accents in your skin's colour.";
        case PDFReportStyle::precision: return "Crisp tables, numbered sections, and a formal statement layout.";
    }
    return "";
}

}  // namespace PDFReportStyles

namespace {

std::vector<PDFReportContent::Allocation> allocate(const Report& report, const Ledger& ledger) {
    // Sums by assignment, keeping the order in which assignments were first met so the result never depends on
    // a hash order.
    std::vector<std::pair<SpendingAssignment, Cents>> totals;
    for (const UUID& id : report.includedIDs) {
        const LedgerTransaction* transaction = ledger.transaction(id);
        // Only expenses count, and an id the ledger does not find is skipped. A purchase of -4500
        // and a refund of 1200 filed as an expense under the same assignment leave 3300.
        if (!transaction || transaction->kind != TransactionKind::expense) continue;
        const SpendingAssignment assignment = ledger.assignment(*transaction);
        auto entry = std::find_if(totals.begin(), totals.end(), [&](const auto& t) { return t.first == assignment; });
        // The insertion may move the vector's storage, so the iterator it returns replaces the old
        // one before the sum is changed.
        if (entry == totals.end()) entry = totals.insert(totals.end(), {assignment, 0});
        // Money out is negative: spending adds, a refund filed as spending lowers the entry.
        addClamped(entry->second, -transaction->amount);
    }
    std::vector<PDFReportContent::Allocation> rows;
    // Removes the entry it hands out. What remains in the totals after the people and the shared
    // household is therefore exactly what no row has claimed.
    const auto take = [&](const SpendingAssignment& assignment) -> std::optional<Cents> {
        auto entry = std::find_if(totals.begin(), totals.end(), [&](const auto& t) { return t.first == assignment; });
        if (entry == totals.end()) return std::nullopt;
        const Cents amount = entry->second;
        totals.erase(entry);
        return amount;
    };
    // Rows follow the ledger's order of people, not the size of their spending. A person with no
    // expense gets no row, while one whose expenses and refunds cancel out gets a row of 0.
    for (const Person& person : ledger.people) {
        if (const auto amount = take(SpendingAssignment::person(person.id))) rows.push_back({person.name, *amount});
    }
    if (const auto amount = take(SpendingAssignment::shared())) rows.push_back({"Shared household", *amount});
    // Folds every assignment still left into one row, including one to a person the ledger's list
    // does not hold.
    if (!totals.empty()) {
        Cents rest = 0;
        for (const auto& [assignment, amount] : totals) addClamped(rest, amount);
        rows.push_back({"Unassigned", rest});
    }
    return rows;
}

}  // namespace

PDFReportContent PDFReportContent::build(const Report& report, const Ledger& ledger, std::vector<std::string> summary,
                                         bool summaryIsAI, const std::vector<RecurringCharge>& recurring,
                                         Date generatedAt, std::string timeZoneID, MerchantIconSource icons) {
    PDFReportContent content;
    content.report = report;
    content.summary = std::move(summary);
    content.summaryIsAI = summaryIsAI;
    content.generatedAt = generatedAt;
    content.timeZoneID = std::move(timeZoneID);
    content.icons = std::move(icons);
    for (const auto& charge : recurring) {
        if (charge.isActive) content.recurring.push_back(charge);
    }
    content.payments = PaymentActivity::build(ledger, report.filter);

    const LedgerSettings& settings = *ledger.settings;
    const DateSpan& span = report.filter.span;
    // A monthly goal is comparable only with whole months of the whole household in the goal's own
    // currency; otherwise the content's goal is not set here.
    if (report.filter.wholeHousehold && BudgetReport::coversWholeMonths(span) &&
        settings.monthlySavingsGoalCurrency && *settings.monthlySavingsGoalCurrency == report.filter.currency &&
        settings.monthlySavingsGoal) {
        // Scales the goal to the span: with three month keys, a monthly goal of 500 becomes 1500.
        const auto months = static_cast<std::int64_t>(span.monthKeys().size());
        content.savingsGoal = Money::checkedMultiply(*settings.monthlySavingsGoal, months);
    }

    // A set, because one transaction may belong to the report, a recurring charge and the payments
    // at once, and its icon needs choosing only once. Its unspecified order does no harm, as the
    // icons are stored by id.
    std::unordered_set<UUID> ids(report.includedIDs.begin(), report.includedIDs.end());
    for (const auto& charge : content.recurring) ids.insert(charge.transactionIDs.begin(), charge.transactionIDs.end());
    ids.insert(content.payments.transactionIDs.begin(), content.payments.transactionIDs.end());
    // Calling an empty function would throw. Without this chooser the map stays empty and icons
    // are chosen by name.
    if (content.icons.forTransaction) {
        for (const UUID& id : ids) {
            if (const LedgerTransaction* transaction = ledger.transaction(id)) {
                content.merchantIcons.emplace(id, content.icons.forTransaction(*transaction, ledger));
            }
        }
    }

    content.allocation = allocate(report, ledger);
    return content;
}

PDFMerchantIcon PDFReportContent::merchantIcon(std::string_view name, const std::vector<UUID>& transactionIDs) const {
    // The first id with a stored icon wins, so the order of the ids decides when their icons
    // differ.
    for (const UUID& id : transactionIDs) {
        if (const auto found = merchantIcons.find(id); found != merchantIcons.end()) return found->second;
    }
    if (icons.forName) return icons.forName(name, std::nullopt, TransactionKind::expense);
    // Serves a source without a name chooser. With no category and the expense kind, the fallback
    // gives initials in the neutral tone and no symbol.
    return MerchantIconSource::fallback().forName(name, std::nullopt, TransactionKind::expense);
}

}  // namespace mossbridge
