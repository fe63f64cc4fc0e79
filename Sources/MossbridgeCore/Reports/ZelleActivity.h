#pragma once

// Zelle payments: how the user says one counts, how the reports explain how it counted, and who the household
// paid or was paid by through Zelle in a report's scope.
//
// The bank text of a Zelle payment never says whether it bought something, was a gift, was pay for work or was
// money moved between household members, so the user picks one of eight treatments (`ZelleChoice`) and
// `Ledger::classifyZelle` files the payments by it. Everything here is value code on the caller's thread.
//
// What the summary keeps true:
//  1. Only transactions that are active, posted, dated within the span (both ends included), in the filter's
//     scope and held in the filter's currency take part; amounts are never converted or mixed across currencies.
//  2. Household money is tested before, and regardless of, the Zelle test: a transfer whose bank text names a
//     household member counts there whatever service (or none) carried it; a Zelle transfer of that kind is
//     also in its counterparty's line as "Household, not counted", and in the totals.
//  3. Every id list follows one transaction order: date ascending, then id text ascending.
//  4. Lines come out by `received + sent` descending, then name in plain text order.
//  5. Sums are exact cents and clamp at the ends of the 64-bit range instead of wrapping.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Records/FilingModels.h"
#include "Records/HouseholdModels.h"
#include "Records/ModelsJSON.h"
#include "Records/ZelleChoice.h"
#include "Values/Money.h"
#include "Values/UUID.h"

namespace mossbridge {

class Ledger;
struct LedgerTransaction;
struct ReportFilter;

// One counterparty of the Zelle summary.
struct ZelleLine {
    std::string id;  // `ReportEngine::merchantIdentity`
    std::string name;
    Cents received = 0;
    Cents sent = 0;  // a magnitude
    std::int64_t count = 0;
    std::vector<std::string> howCounted;  // distinct treatment texts, ascending
    std::vector<UUID> transactionIDs;
    friend bool operator==(const ZelleLine&, const ZelleLine&) = default;
};

// Money moved between household members: transfers whose bank text names one of them.
struct HouseholdMoney {
    Cents sent = 0;  // a magnitude
    Cents received = 0;
    std::vector<UUID> sentIDs;
    std::vector<UUID> receivedIDs;

    // A household transfer of 0 still makes it non-empty.
    bool isEmpty() const { return sentIDs.empty() && receivedIDs.empty(); }
    friend bool operator==(const HouseholdMoney&, const HouseholdMoney&) = default;
};

struct ZelleSummary {
    std::vector<ZelleLine> lines;
    Cents received = 0;
    Cents sent = 0;
    std::vector<UUID> transactionIDs;  // every Zelle payment counted
    HouseholdMoney household;

    Cents net() const { return received - sent; }
};

namespace ZelleActivity {

// The normalised bank names of the household's people (never their display names), as UTF-8 bytes, in stored
// order; names shorter than four characters are left out because they match too much bank text.
std::vector<std::string> householdPhrases(const Ledger& ledger);
// Whether the transaction's normalised bank text holds one of the phrases as whole words.
bool matchesHousehold(const LedgerTransaction& transaction, const std::vector<std::string>& phrases);
// How a filed transaction counts in the reports: "Spending: Dining", "Gift received", "Not counted", ...
// `isHouseholdMoney` (a transfer that `matchesHousehold`) changes only the transfer text.
std::string treatment(const LedgerTransaction& transaction, const Ledger& ledger, bool isHouseholdMoney);
// Whether the bank-text reading unwrapped the text from Zelle (the fallback wordings of service detection
// are not consulted).
bool isZelle(std::string_view bankText);
ZelleSummary build(const Ledger& ledger, const ReportFilter& filter);

}  // namespace ZelleActivity

}  // namespace mossbridge

template <>
struct std::hash<mossbridge::ZelleLine> {
    std::size_t operator()(const mossbridge::ZelleLine& line) const noexcept;
};
template <>
struct std::hash<mossbridge::HouseholdMoney> {
    std::size_t operator()(const mossbridge::HouseholdMoney& money) const noexcept;
};
