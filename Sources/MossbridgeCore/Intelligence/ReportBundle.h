#pragma once

// Everything the Reports screen shows for one filter, built in one place so that the header, the tabs, the
// cards and the exports of one drawing all read the same figures.
//
// A bundle is a value: it never changes after it is built and copies are independent. It is pure over its
// three inputs (the same ledger, filter and today give the same bundle), which is what lets the screen build it
// on a worker thread over a copy of the ledger and cache it by ledger revision and filter.
//
// Recurring charges are judged as of the earlier of today and the span's last day, so a period that ended in
// the past is not coloured by charges made after it.

#include <vector>

#include "Intelligence/AIGrounding.h"
#include "Reports/Insights.h"
#include "Reports/PaymentActivity.h"
#include "Reports/ReportEngine.h"
#include "Reports/ReportFilter.h"
#include "Reports/ZelleActivity.h"
#include "Values/LocalDate.h"

namespace mossbridge {

class Ledger;

struct ReportBundle {
    ReportFilter filter;
    ReportComparison comparison;
    std::vector<RecurringCharge> recurring;
    std::vector<UnusualCharge> unusual;
    std::vector<ReportFact> facts;
    ZelleSummary zelle;
    PaymentActivity payments;

    static ReportBundle build(const Ledger& ledger, const ReportFilter& filter, LocalDate today);
    // The date recurring charges are judged on: today, or the span's last day when that is earlier.
    static LocalDate recurringReference(const ReportFilter& filter, LocalDate today);
};

// The ids once each, in the order first met: a drill-down over several lists never counts a transaction twice.
std::vector<UUID> distinctInOrder(const std::vector<UUID>& ids);

}  // namespace mossbridge
