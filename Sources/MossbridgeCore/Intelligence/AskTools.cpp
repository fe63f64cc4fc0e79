/*
 * Gives the model a fixed set of ledger lookups and keeps a log of the calls made. Each tool pairs
 * a property list, which supplies its schema and later checks its arguments, with a plain function
 * that turns those arguments into one FinanceQueries call. makeTool joins the pair in a closure
 * that shares one ledger copy and the question's log. A call runs from argument check to query,
 * then to the log, then back to the model; an exception at one stage skips the stages after it.
 */
#include "Intelligence/AskTools.h"

#include <utility>

#include "Reports/FinanceQueries.h"

namespace mossbridge {

// The entry and its new id are made before the lock is taken, so the lock covers only the append.
// Calls running at the same moment are therefore logged in the order they finish and reach the
// lock, not the order they started.
void ToolCallLog::record(std::string tool, std::string arguments, std::string result) {
    Entry entry{UUID::random(), std::move(tool), std::move(arguments), std::move(result)};
    std::lock_guard lock(lock_);
    storage_.push_back(std::move(entry));
}

// The return value is copied while the guard still holds the lock, so a call recorded at the same
// time is either wholly in the copy or not in it.
std::vector<ToolCallLog::Entry> ToolCallLog::entries() const {
    std::lock_guard lock(lock_);
    return storage_;
}

namespace {

using ModelOutputs::FieldType;
using ModelOutputs::Property;

constexpr std::string_view kStartGuide = "First day, as YYYY-MM-DD, or YYYY-MM for a whole month";
constexpr std::string_view kEndGuide = "Last day, as YYYY-MM-DD, or YYYY-MM for a whole month";
constexpr std::string_view kPersonGuide = "A person's name, or everyone";

// The names in these lists must match the names the tool's body reads: arguments are checked
// against the list, then the body looks them up by its own literals.
const std::vector<Property> kSummary = {
    {"start", FieldType::text, kStartGuide},
    {"end", FieldType::text, kEndGuide},
    {"person", FieldType::text, kPersonGuide},
};
const std::vector<Property> kCategory = {
    {"category", FieldType::text, "A category name such as Dining or Groceries"},
    {"start", FieldType::text, kStartGuide},
    {"end", FieldType::text, kEndGuide},
    {"person", FieldType::text, kPersonGuide},
};
const std::vector<Property> kMerchant = {
    {"merchant", FieldType::text, "Part of the merchant's name, such as Amazon"},
    {"start", FieldType::text, kStartGuide},
    {"end", FieldType::text, kEndGuide},
    {"person", FieldType::text, kPersonGuide},
};
const std::vector<Property> kCompare = {
    {"firstStart", FieldType::text, "First period start, YYYY-MM-DD or YYYY-MM"},
    {"firstEnd", FieldType::text, "First period end, YYYY-MM-DD or YYYY-MM"},
    {"secondStart", FieldType::text, "Second period start, YYYY-MM-DD or YYYY-MM"},
    {"secondEnd", FieldType::text, "Second period end, YYYY-MM-DD or YYYY-MM"},
    {"person", FieldType::text, kPersonGuide},
};
// The only list with an integer field, which is why its body reads minimumDollars directly and not
// through text().
const std::vector<Property> kTransactions = {
    {"start", FieldType::text, kStartGuide},
    {"end", FieldType::text, kEndGuide},
    {"text", FieldType::text, "Text to look for in the merchant or description, or empty"},
    {"category", FieldType::text, "A category name, or empty"},
    {"minimumDollars", FieldType::integer, "Smallest amount in whole dollars, or 0"},
    {"person", FieldType::text, kPersonGuide},
};
const std::vector<Property> kRecurring = {
    {"person", FieldType::text, kPersonGuide},
};

// The body of one tool: reads its arguments, queries, and returns the log's title, argument text and result.
struct Lookup {
    // Becomes the log entry's tool, so it is a short title such as "Summary" and not the name the
    // model calls, spendingSummary.
    std::string title;
    std::string arguments;
    std::string result;
};
using Body = Lookup (*)(const Ledger&, LocalDate, const ModelJson&);

// Does not itself check that the argument is there, so it relies on requireProperties having
// accepted the arguments first.
std::string text(const ModelJson& arguments, const char* name) { return arguments[name].get<std::string>(); }

ModelTool makeTool(std::string name, std::string description, const std::vector<Property>& properties, Body body,
                   std::shared_ptr<const Ledger> ledger, LocalDate today, std::shared_ptr<ToolCallLog> log) {
    ModelTool tool;
    tool.name = std::move(name);
    tool.description = std::move(description);
    tool.parameters = ModelOutputs::objectSchema(properties);
    // The closure outlives this function, so it owns what it needs: a copy of the property list, a
    // plain function pointer, and shared pointers that keep the ledger copy and the log alive. It
    // changes none of its captures, which lets calls overlap.
    tool.call = [properties, body, ledger = std::move(ledger), today, log = std::move(log)](const ModelJson& args) {
        ModelOutputs::requireProperties(properties, args);
        Lookup lookup = body(*ledger, today, args);
        // Passed as copies and not moved, because the result is still needed for the return below.
        log->record(lookup.title, lookup.arguments, lookup.result);
        return lookup.result;
    };
    return tool;
}

// The log shows the period as the model wrote it, not the days it resolves to: start and end
// "2024-03" with person "everyone" log as "2024-03 to 2024-03, everyone".
Lookup summary(const Ledger& ledger, LocalDate today, const ModelJson& a) {
    const std::string start = text(a, "start"), end = text(a, "end"), person = text(a, "person");
    return {"Summary", start + " to " + end + ", " + person,
            FinanceQueries::summary(ledger, start, end, std::string_view(person), today)};
}

Lookup category(const Ledger& ledger, LocalDate today, const ModelJson& a) {
    const std::string name = text(a, "category"), start = text(a, "start"), end = text(a, "end"),
                      person = text(a, "person");
    return {"Category", name + ", " + start + " to " + end + ", " + person,
            FinanceQueries::category(ledger, name, start, end, std::string_view(person), today)};
}

Lookup merchant(const Ledger& ledger, LocalDate today, const ModelJson& a) {
    const std::string name = text(a, "merchant"), start = text(a, "start"), end = text(a, "end"),
                      person = text(a, "person");
    return {"Merchant", name + ", " + start + " to " + end + ", " + person,
            FinanceQueries::merchant(ledger, name, start, end, std::string_view(person), today)};
}

// With 2024-01 as both ends of the first period and 2024-02 as both ends of the second, for
// everyone, the log reads "2024-01–2024-01 vs 2024-02–2024-02, everyone".
Lookup compare(const Ledger& ledger, LocalDate today, const ModelJson& a) {
    const std::string firstStart = text(a, "firstStart"), firstEnd = text(a, "firstEnd"),
                      secondStart = text(a, "secondStart"), secondEnd = text(a, "secondEnd"),
                      person = text(a, "person");
    return {"Compare",
            firstStart + "\u2013" + firstEnd + " vs " + secondStart + "\u2013" + secondEnd + ", " + person,
            FinanceQueries::compare(ledger, firstStart, firstEnd, secondStart, secondEnd, std::string_view(person),
                                    today)};
}

// Unused filters still show in the log: empty text, category Dining and a minimum of 50 give text
// “”, category “Dining”, at least $50.
Lookup transactions(const Ledger& ledger, LocalDate today, const ModelJson& a) {
    const std::string start = text(a, "start"), end = text(a, "end"), find = text(a, "text"),
                      categoryName = text(a, "category"), person = text(a, "person");
    const std::int64_t minimumDollars = a["minimumDollars"].get<std::int64_t>();
    // The query turns whole dollars into cents itself, saturating a figure too large for cents.
    return {"Transactions",
            start + " to " + end + ", text \u201C" + find + "\u201D, category \u201C" + categoryName +
                "\u201D, at least $" + std::to_string(minimumDollars),
            FinanceQueries::transactions(ledger, start, end, std::string_view(find), std::string_view(categoryName),
                                         minimumDollars, std::string_view(person), today,
                                         AskTools::kTransactionLines)};
}

Lookup recurring(const Ledger& ledger, LocalDate today, const ModelJson& a) {
    const std::string person = text(a, "person");
    return {"Recurring", person, FinanceQueries::recurring(ledger, std::string_view(person), today)};
}

}  // namespace

// The caller keeps its own pointer to the log and can read it once the model is done. Today is
// fixed here, so calls on either side of midnight still agree on the date.
std::vector<ModelTool> AskTools::all(const Ledger& ledger, LocalDate today, std::shared_ptr<ToolCallLog> log) {
    // One shared, never-written copy serves all six: copies of a ledger share its storage anyway.
    auto copy = std::make_shared<const Ledger>(ledger);
    // The bodies all have the same type, so the compiler cannot notice a tool given another tool's
    // property list or body; keep name, list and function matched by hand.
    return {
        makeTool("spendingSummary",
                 "Income, spending, savings and top categories for a period, for everyone or one person.", kSummary,
                 &summary, copy, today, log),
        makeTool("categorySpending", "Spending in one category for a period, with its top merchants.", kCategory,
                 &category, copy, today, log),
        makeTool("merchantSpending", "How much was spent at a merchant in a period.", kMerchant, &merchant, copy,
                 today, log),
        makeTool("comparePeriods", "Compares spending and income between two periods, with the biggest category changes.",
                 kCompare, &compare, copy, today, log),
        makeTool("findTransactions",
                 "Lists the largest matching transactions in a period, optionally by text, category or minimum amount.",
                 kTransactions, &transactions, copy, today, log),
        makeTool("recurringCharges", "Lists active recurring charges such as subscriptions, with their usual amounts.",
                 kRecurring, &recurring, copy, today, log),
    };
}

}  // namespace mossbridge
