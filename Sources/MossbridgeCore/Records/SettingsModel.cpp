/*
 * Converts the ledger settings to and from JSON and works out the two answers that depend on more
 * than one value: the effective time zone and the savings goal that applies. The writer and the
 * reader share their key strings, so a key renamed in only one of them would make the saved value
 * read back as its default.
 */
#include "Records/SettingsModel.h"

namespace mossbridge {

std::string LedgerSettings::timeZone(std::string_view systemZoneID) const {
    return TimeZones::resolve(timeZoneID, systemZoneID);
}

std::optional<Cents> LedgerSettings::savingsGoalInReportCurrency() const {
    // An absent goal currency never equals reportCurrency, so a goal stored without one is held
    // back too. A goal set in "EUR" while reports use "USD" gives nullopt, and the stored goal
    // stays unchanged.
    if (monthlySavingsGoal && monthlySavingsGoalCurrency == reportCurrency) {
        return monthlySavingsGoal;
    }
    return std::nullopt;
}

Json toJSON(const LedgerSettings& settings) {
    return JSONObjectWriter()
        .put("timeZoneID", settings.timeZoneID)
        .put("keepSourceText", settings.keepSourceText)
        .put("disabledBuiltInRules", settings.disabledBuiltInRules)
        .put("reportCurrency", settings.reportCurrency)
        .put("ruleOrder", settings.ruleOrder)
        .put("dismissedNotes", settings.dismissedNotes)
        .put("paymentServices", settings.paymentServices)
        .put("monthlySavingsGoal", settings.monthlySavingsGoal)
        .put("monthlySavingsGoalCurrency", settings.monthlySavingsGoalCurrency)
        .take();
}

template <>
LedgerSettings fromJSON<LedgerSettings>(const Json& json) {
    JSONObjectReader r(json);
    // Fallbacks come from a default-constructed record, so the member initialisers remain the one
    // place where defaults are set.
    const LedgerSettings defaults;
    LedgerSettings settings;
    settings.timeZoneID = r.orDefault("timeZoneID", defaults.timeZoneID);
    settings.keepSourceText = r.orDefault("keepSourceText", defaults.keepSourceText);
    settings.disabledBuiltInRules = r.orDefault("disabledBuiltInRules", defaults.disabledBuiltInRules);
    settings.reportCurrency = r.orDefault("reportCurrency", defaults.reportCurrency);
    settings.ruleOrder = r.orDefault("ruleOrder", defaults.ruleOrder);
    settings.dismissedNotes = r.orDefault("dismissedNotes", defaults.dismissedNotes);
    settings.paymentServices = r.orDefault("paymentServices", defaults.paymentServices);
    // The goal and its currency have no fallback value because both start out absent.
    settings.monthlySavingsGoal = r.optional<Cents>("monthlySavingsGoal");
    settings.monthlySavingsGoalCurrency = r.optional<std::string>("monthlySavingsGoalCurrency");
    return settings;
}

}  // namespace mossbridge
