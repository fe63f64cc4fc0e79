#pragma once

// Who the household paid, and was paid by, through person-to-person payment services within a report's scope.
//
// A pure function of the ledger and a filter; it never changes the ledger and never fails. What it keeps true:
//  1. Only transactions that are active, posted, dated within the span (both ends included), in the filter's
//     scope, held in the filter's currency and recognised as a payment through one of the services the
//     settings show are counted. Their kind is not tested: spending, income, transfers and undecided ones all
//     count, because the summary is about money moving through the service, not about what it was for.
//  2. One line per service and counterparty; the same person reached through two services gives two lines.
//  3. `sent` and `received` are magnitudes, never negative; a zero amount is listed but changes no total.
//  4. Lines come out by `sent + received` descending, then id in text order; a line's transactions ascend by
//     their id text, and the summary's ids follow the lines.
//  5. Sums are exact cents and clamp at the ends of the 64-bit range instead of wrapping.

#include <cstddef>
#include <string>
#include <vector>

#include "Records/PaymentServiceModel.h"
#include "Values/Money.h"
#include "Values/UUID.h"

namespace mossbridge {

class Ledger;
struct ReportFilter;

// One counterparty reached through one service.
struct PaymentActivityLine {
    // The service's stored text, ":", and the counterparty's identity (`ReportEngine::merchantIdentity`).
    std::string id;
    std::string name;  // of the transaction that started the line
    PaymentService service = PaymentService::zelle;
    Cents sent = 0;
    Cents received = 0;
    std::vector<UUID> transactionIDs;  // ascending by id text
    std::vector<std::string> howCounted;  // distinct treatment texts, ascending

    Cents net() const { return received - sent; }
    friend bool operator==(const PaymentActivityLine&, const PaymentActivityLine&) = default;
};

struct PaymentActivity {
    std::vector<PaymentActivityLine> lines;
    Cents sent = 0;
    Cents received = 0;
    std::vector<UUID> transactionIDs;  // every line's ids, line after line

    Cents net() const { return received - sent; }
    friend bool operator==(const PaymentActivity&, const PaymentActivity&) = default;

    static PaymentActivity build(const Ledger& ledger, const ReportFilter& filter);
};

}  // namespace mossbridge

template <>
struct std::hash<mossbridge::PaymentActivityLine> {
    std::size_t operator()(const mossbridge::PaymentActivityLine& line) const noexcept;
};
