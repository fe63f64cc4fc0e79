#pragma once

// Everything one PDF report shows, gathered before a page is drawn.
//
// The renderer never reads the ledger: a `PDFReportContent` is built once from a finished report, the ledger it
// came from, the summary lines, the recurring charges and the time of generation, and the pages are laid out from
// that value alone. What the content keeps true:
//  1. `recurring` holds only running charges, in the order given.
//  2. `allocation` comes in the order: people in the ledger's order, then "Shared household", then "Unassigned";
//     each assignment has at most one row, and a row of 0 is kept.
//  3. `savingsGoal` exists only for a whole-household report over whole months with a goal set in the report's
//     currency; it is the monthly goal times the months of the span.
//  4. `merchantIcons` has an entry for every transaction the report, the running charges and the payment activity
//     name that the ledger still holds.
//  5. The same inputs give the same content, so the same content renders the same bytes.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "MossbridgePDF/PDFMerchantIcon.h"
#include "Reports/Insights.h"
#include "Reports/PaymentActivity.h"
#include "Reports/ReportEngine.h"
#include "Values/LocalDate.h"
#include "Values/UUID.h"

namespace mossbridge {

class Ledger;

// The three looks of a report, in the order of the style chooser.
enum class PDFReportStyle { signature, everyday, precision };

inline constexpr std::array<PDFReportStyle, 3> kAllPDFReportStyles = {
    PDFReportStyle::signature, PDFReportStyle::everyday, PDFReportStyle::precision};

namespace PDFReportStyles {
// "signature", "everyday", "precision": the stored choice and the identity.
std::string_view rawValue(PDFReportStyle style);
// Exactly one of the three raw values (letter case included); absent for any other text.
std::optional<PDFReportStyle> fromRawValue(std::string_view text);
// "Signature", "Everyday", "Precision".
std::string_view name(PDFReportStyle style);
// The chooser's sentence about the style.
std::string_view detail(PDFReportStyle style);
}  // namespace PDFReportStyles

struct PDFReportContent {
    // Spending of the report for one assignment.
    struct Allocation {
        std::string name;  // a person's name, "Shared household" or "Unassigned"
        Cents amount = 0;  // positive for net spending
        friend bool operator==(const Allocation&, const Allocation&) = default;
    };

    Report report;
    std::vector<std::string> summary;  // one bullet each
    bool summaryIsAI = false;          // written by the on-device model and checked, or the report's own facts
    std::vector<RecurringCharge> recurring;
    std::vector<Allocation> allocation;
    Date generatedAt;
    PaymentActivity payments;
    std::optional<Cents> savingsGoal;
    std::unordered_map<UUID, PDFMerchantIcon> merchantIcons;
    // The zone the generation time is written in.
    std::string timeZoneID = "America/Los_Angeles";
    // Chooses the icon of a report line none of whose transactions has one.
    MerchantIconSource icons = MerchantIconSource::fallback();

    // Gathers the content of one report. `timeZoneID` is the zone the generation time is shown in.
    static PDFReportContent build(const Report& report, const Ledger& ledger, std::vector<std::string> summary,
                                  bool summaryIsAI, const std::vector<RecurringCharge>& recurring, Date generatedAt,
                                  std::string timeZoneID = "America/Los_Angeles",
                                  MerchantIconSource icons = MerchantIconSource::fallback());

    // The icon of a report line: that of the first of its transactions that has one, else one chosen from the
    // name alone (as spending, with no category).
    PDFMerchantIcon merchantIcon(std::string_view name, const std::vector<UUID>& transactionIDs) const;
};

}  // namespace mossbridge
