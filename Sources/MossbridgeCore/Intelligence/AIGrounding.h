#pragma once

// Report facts and grounding: how model-written text is held to the figures the system computed itself.
//
// `ReportFacts::build` turns a period's comparison, its recurring and its unusual charges into numbered plain
// sentences ("F1", "F2", …), each with the transactions behind it. It needs no model: the PDF report's "Key facts"
// and the Reports screen's summary card read them directly, and the summary request sends them to the model.
//
// `Grounding` reads the figures written in a text and decides whether each of them stands in given source texts.
// What it keeps true:
//  1. Every figure counts: money amounts ("$1,234.56"), percentages ("12.5%") and bare numbers ("7", "1,234").
//     A bare number glued to a letter ("F3", "5th", "W2") or joined to another by "-", "/" or ":" (a date or a
//     time) is part of a word, not a figure.
//  2. Figures carry their sign: a minus (U+2212 or "-") or a plus written right before the "$" or the digits.
//     "Saved $50.00" is not grounded in "−$50.00"; a hyphen between two digits ("2026-09") is never a sign.
//  3. A figure written without cents (or without a decimal) matches a source figure within half a unit (50
//     cents, 0.5 percent); one written with them must match exactly.
//  4. Nothing throws: a figure too long for 64 bits is skipped and the scan goes on.
//
// Entry points for other subsystems: `ReportFacts::build` (the PDF report's key facts, the summary card) and
// `Grounding::isGrounded` / `Grounding::checkBullets` (every model answer that quotes figures).

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "Reports/Insights.h"
#include "Reports/ReportEngine.h"
#include "Values/UUID.h"

namespace mossbridge {

// One numbered fact given to the model, with the transactions behind it.
struct ReportFact {
    std::string id;  // "F1", "F2", …
    std::string text;
    std::vector<UUID> transactionIDs;

    friend bool operator==(const ReportFact&, const ReportFact&) = default;
};

// A summary bullet that survived the check against the facts it cites.
struct GroundedBullet {
    int id = 0;  // position among the surviving bullets, from 0
    std::string text;
    std::vector<ReportFact> facts;  // in the order cited

    friend bool operator==(const GroundedBullet&, const GroundedBullet&) = default;
};

// A drafted bullet as the model wrote it: its text and the fact ids it cites.
struct DraftBullet {
    std::string text;
    std::vector<std::string> factIDs;

    friend bool operator==(const DraftBullet&, const DraftBullet&) = default;
};

namespace ReportFacts {

// The numbered facts of a period, at most 25: spending, income, savings, the first five categories, three rises,
// three falls, three top merchants, three changed recurring prices, the recurring total, three unusual charges
// and, last, the transactions that still need review. Amounts are written in the report's currency.
std::vector<ReportFact> build(const ReportComparison& comparison, const std::vector<RecurringCharge>& recurring,
                              const std::vector<UnusualCharge>& unusual);

}  // namespace ReportFacts

namespace Grounding {

// One figure written in a text, with its sign.
struct Number {
    enum class Kind { money, percent, figure };
    Kind kind = Kind::money;
    // money: cents; percent: tenths of a percent; figure: hundredths (a bare "7" is 700, "2.5" is 250).
    std::int64_t value = 0;
    bool hadDecimal = false;  // cents, or a decimal part, were written

    friend bool operator==(const Number&, const Number&) = default;
};

// The figures of a text in the order written.
std::vector<Number> numbers(std::string_view text);
// Whether every figure of `text` stands in one of the sources (a text without figures always is).
bool isGrounded(std::string_view text, const std::vector<std::string>& sources);
// The drafted bullets that cite known facts and quote only figures of those facts, numbered from 0.
std::vector<GroundedBullet> checkBullets(const std::vector<DraftBullet>& bullets, const std::vector<ReportFact>& facts);

}  // namespace Grounding

}  // namespace mossbridge
