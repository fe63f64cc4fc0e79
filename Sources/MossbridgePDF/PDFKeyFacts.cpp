/*
 * Turns a comparison of two reports into finished English sentences. The spending, income and
 * savings facts are always written, in that order, and categories fill the places left under the
 * limit. It keeps no state and works only on the reports passed in.
 */
#include "MossbridgePDF/PDFKeyFacts.h"

#include <optional>

#include "Values/Money.h"

namespace mossbridge::PDFKeyFacts {

namespace {

// Facts always write dollars, whatever the report's currency, as the numbered facts the summary cites do.
std::string usd(Cents amount) { return Money::format(amount, "USD"); }

// Brings its own leading space, so the result can be appended directly to a sentence. When no
// percentage can be given it is empty and the sentence simply ends after the period's name.
std::string change(Cents previous, Cents current) {
    const std::optional<std::int64_t> tenths = Money::changeTenthsOfPercent(previous, current);
    if (!tenths) return "";
    if (*tenths == 0) return " (no change)";
    return " (" + Money::percentText(*tenths, true) + ")";
}

}  // namespace

std::vector<std::string> sentences(const ReportComparison& comparison) {
    const Report& current = comparison.current;
    const Report& previous = comparison.previous;
    const std::string label = current.filter.span.label();
    const std::string previousLabel = previous.filter.span.label();
    std::vector<std::string> facts;
    facts.push_back("Spending in " + label + " was " + usd(current.spending) + ", compared with " +
                    usd(previous.spending) + " in " + previousLabel + change(previous.spending, current.spending) +
                    ".");
    facts.push_back("Income in " + label + " was " + usd(current.income) + ", compared with " + usd(previous.income) +
                    " in " + previousLabel + change(previous.income, current.income) + ".");
    const Cents saved = current.income - current.spending;
    if (const auto rate = current.savingsRateTenths()) {
        facts.push_back("Savings in " + label + " were " + usd(saved) + ", " + Money::percentText(*rate) +
                        " of income.");
    } else {
        facts.push_back("Savings in " + label + " were " + usd(saved) +
                        " (no income recorded, so no savings rate).");
    }
    // Categories are taken in the report's own order, without sorting here. Three facts are
    // already in the list, so the limit of six ends the loop after three categories.
    for (std::size_t i = 0; i < current.categories.size() && i < 5 && facts.size() < kMaximumFacts; ++i) {
        const CategoryLine& line = current.categories[i];
        facts.push_back("Spending on " + line.name + " in " + label + " was " + usd(line.amount) + " across " +
                        std::to_string(line.count) + " transactions.");
    }
    return facts;
}

}  // namespace mossbridge::PDFKeyFacts
