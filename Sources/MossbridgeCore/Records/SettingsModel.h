#pragma once

// The ledger's single settings record: the choices that belong to the
// household's data rather than to one computer.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Records/ModelsJSON.h"
#include "Records/PaymentServiceModel.h"
#include "Values/Clock.h"
#include "Values/Money.h"
#include "Values/UUID.h"

namespace mossbridge {

struct LedgerSettings {
    // The record id of the one settings record.
    static constexpr std::string_view kRecordID = "settings";

    std::string timeZoneID = std::string(TimeZones::kDefaultID);
    // Keep the bank lines of imported files with their batches.
    bool keepSourceText = true;
    // Ids of the built-in rules the user switched off.
    std::vector<std::string> disabledBuiltInRules;
    std::string reportCurrency = "USD";
    // The user's order of rules, by rule id.
    std::vector<UUID> ruleOrder;
    // Keys of the report notes the user dismissed.
    std::vector<std::string> dismissedNotes;
    // The payment services shown in reports.
    std::vector<PaymentService> paymentServices{PaymentService::zelle};
    std::optional<Cents> monthlySavingsGoal;
    // The savings goal counts only in the currency it was set in.
    std::optional<std::string> monthlySavingsGoalCurrency;

    // The zone to compute "today" in: `timeZoneID` when the zone database
    // knows it, else "America/Los_Angeles", else the host's zone.
    std::string timeZone(std::string_view systemZoneID) const;

    // The goal the savings-goal editor shows: only one set in the report
    // currency.
    std::optional<Cents> savingsGoalInReportCurrency() const;

    auto fields() const {
        return std::tie(timeZoneID, keepSourceText, disabledBuiltInRules, reportCurrency, ruleOrder, dismissedNotes,
                        paymentServices, monthlySavingsGoal, monthlySavingsGoalCurrency);
    }
    MOSSBRIDGE_RECORD_VALUE(LedgerSettings)
};

Json toJSON(const LedgerSettings& settings);
// Tolerant: no key is required; each missing or null key takes its default.
template <>
LedgerSettings fromJSON<LedgerSettings>(const Json& json);

}  // namespace mossbridge

MOSSBRIDGE_RECORD_HASH(mossbridge::LedgerSettings)
