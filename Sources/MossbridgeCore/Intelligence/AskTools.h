#pragma once

// The question box's six lookup tools and the log of their calls.
//
// What they keep true:
//  1. The model reads the ledger only through these tools: each passes its arguments, exactly as generated, to
//     one finance text query over the question's own ledger copy and today's date, and hands the query's text
//     back unchanged, error texts included, so the model can correct itself.
//  2. Every call that reached its query is written to the question's `ToolCallLog`, after the query returned and
//     before the text goes back; arguments that do not fit the tool's schema fail before anything is queried or
//     logged.
//  3. The tools share nothing but the log, which takes its lock only to append or copy: the model may call them
//     from any thread, several at once.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Intelligence/OnDeviceModel.h"
#include "Ledger/Ledger.h"
#include "Values/LocalDate.h"
#include "Values/UUID.h"

namespace mossbridge {

class ToolCallLog {
public:
    struct Entry {
        UUID id;
        std::string tool;       // "Summary", "Category", "Merchant", "Compare", "Transactions" or "Recurring"
        std::string arguments;  // the call's arguments as the answer card lists them
        std::string result;     // the text the tool returned
    };

    void record(std::string tool, std::string arguments, std::string result);
    // A copy of the entries, oldest first.
    std::vector<Entry> entries() const;

private:
    mutable std::mutex lock_;
    std::vector<Entry> storage_;
};

namespace AskTools {

// The transactions lookup lists at most this many.
inline constexpr std::int64_t kTransactionLines = 15;

// The six tools in order: spendingSummary, categorySpending, merchantSpending, comparePeriods, findTransactions,
// recurringCharges; each with its own copy of the ledger, the same today and the same log.
std::vector<ModelTool> all(const Ledger& ledger, LocalDate today, std::shared_ptr<ToolCallLog> log);

}  // namespace AskTools

}  // namespace mossbridge
