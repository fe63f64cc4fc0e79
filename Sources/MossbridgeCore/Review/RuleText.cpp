/*
 * Builds one-line descriptions of rules, built-in rules and merchants, and turns two typed amount
 * bounds into cents or error sentences. Optional pieces are gathered into lists and then joined,
 * so a separator stands only between pieces that are present. Names are looked up by id in the
 * ledger passed in, and an id that finds nothing adds no name.
 */
#include "Review/RuleText.h"

#include <cstdlib>
#include <set>
#include <vector>

#include "Values/TextUtil.h"

namespace mossbridge {

using TextUtil::lowercased;
using TextUtil::trimWhiteSpace;

namespace {

std::string matchWord(TextMatch match) { return std::string(label(match)); }

// Adds to what `out` already holds; an empty list leaves it unchanged.
void appendJoined(std::string& out, const std::vector<std::string>& parts, std::string_view separator) {
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += separator;
        out += parts[i];
    }
}

}  // namespace

namespace RuleText {

std::string counted(std::size_t count, std::string_view noun) {
    std::string text = std::to_string(count) + " " + std::string(noun);
    if (count != 1) text += "s";
    return text;
}

// The set folds repeated currencies into one, and ids that find no account don't count. Two USD
// accounts give USD; one USD and one EUR, or no account found, fall back to the report currency.
std::string currency(const Rule& rule, const Ledger& ledger) {
    std::set<std::string> currencies;
    for (const UUID& id : rule.accountIDs) {
        if (const Account* account = ledger.account(id)) currencies.insert(account->currency);
    }
    if (currencies.size() == 1) return *currencies.begin();
    return ledger.settings->reportCurrency;
}

std::string summary(const Rule& rule, const Ledger& ledger) {
    std::string text = "Text " + matchWord(rule.match) + " \u201C" + rule.pattern + "\u201D";
    if (!rule.accountIDs.empty()) {
        std::vector<std::string> names;
        for (const UUID& id : rule.accountIDs) {
            if (const Account* account = ledger.account(id)) names.push_back(account->name);
        }
        text += " in ";
        appendJoined(text, names, ", ");
    }
    if (rule.direction != AmountDirection::any) text += ", " + lowercased(label(rule.direction));
    const std::string unit = currency(rule, ledger);
    if (rule.minimumAmount) text += ", at least " + Money::format(*rule.minimumAmount, unit);
    if (rule.maximumAmount) text += ", at most " + Money::format(*rule.maximumAmount, unit);

    std::vector<std::string> outcome;
    // An empty merchant name counts as none, so the outcome never starts with a bare separator.
    if (rule.merchantName && !rule.merchantName->empty()) outcome.push_back(*rule.merchantName);
    // A category that is found replaces the kind; the kind is named only when there is no such
    // category.
    if (const LedgerCategory* category = ledger.category(rule.categoryID)) {
        outcome.push_back(category->name);
    } else if (rule.kind) {
        outcome.emplace_back(label(*rule.kind));
    }
    text += " \u2192 ";
    if (outcome.empty()) {
        text += "nothing";
    } else {
        appendJoined(text, outcome, " \u00B7 ");
    }
    return text;
}

std::string builtInSummary(const BuiltInRule& rule) {
    std::string text(label(rule.kind));
    if (rule.categoryName) text += ": " + *rule.categoryName;
    if (rule.direction != AmountDirection::any) text += " \u00B7 " + lowercased(label(rule.direction));
    if (!rule.accountTypes.empty()) {
        std::vector<std::string> types;
        for (AccountType type : rule.accountTypes) types.push_back(lowercased(label(type)));
        text += " \u00B7 ";
        appendJoined(text, types, ", ");
        text += " accounts";
    }
    return text;
}

std::string merchantDetail(const Merchant& merchant, std::size_t count, const Ledger& ledger) {
    std::vector<std::string> parts{counted(count, "transaction")};
    // The transfer kind is tested first, so such a merchant's category is not shown even if it has
    // one.
    if (merchant.kind == TransactionKind::transfer) {
        parts.emplace_back("always a transfer");
    } else if (const LedgerCategory* category = ledger.category(merchant.categoryID)) {
        parts.push_back("always " + category->name);
    }
    if (!merchant.keys.empty()) parts.push_back("recognizes " + counted(merchant.keys.size(), "bank text"));
    std::string text;
    appendJoined(text, parts, " \u00B7 ");
    return text;
}

}  // namespace RuleText

RuleBounds RuleBounds::read(std::string_view minimumText, std::string_view maximumText) {
    RuleBounds bounds;
    // A blank text sets neither output; any other sets exactly one, the value or the error.
    auto readOne = [](std::string_view text, std::optional<Cents>& value, std::optional<std::string>& error) {
        const std::string trimmed = trimWhiteSpace(text);
        if (trimmed.empty()) return;
        const std::optional<Cents> cents = Money::parseCents(trimmed);
        if (!cents) {
            error = kUnreadable;
            return;
        }
        // The sign goes before the bounds are compared: "-20.00" and "10.00" become 2000 and 1000,
        // which is out of order.
        value = *cents < 0 ? -*cents : *cents;
    };
    readOne(minimumText, bounds.minimum, bounds.minimumError);
    readOne(maximumText, bounds.maximum, bounds.maximumError);
    // An unreadable maximum has no value, so its error is never overwritten here. Equal bounds
    // pass. Both values stay set when refused, so callers must check `isValid` before using them.
    if (bounds.minimum && bounds.maximum && *bounds.minimum > *bounds.maximum) bounds.maximumError = kOutOfOrder;
    return bounds;
}

}  // namespace mossbridge
