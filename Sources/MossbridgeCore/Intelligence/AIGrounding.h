#pragma once

// Report facts and grounding: how model-written text is held to the figures the system computed itself.
//
// `ReportFacts::build` turns a period's comparison, its recurring and its unusual charges into numbered plain
// sentences ("F1", "F2", …), each with the transactions behind it. It needs no model: the PDF report's "Key facts"
// and the Reports screen's summary card read them directly, and the summary request sends them to the model.
//
// `Grounding` reads the figures written in a text and decides whether each of them stands in given source texts.
// What it keeps true:
//  1. A figure is a money amount ("$1,234.56", "EUR 12.00", "€5") or a percentage ("12.5%"), read without its
//     sign: "fell by $50.00" is grounded in "−$50.00". Bare numbers are not figures ("in 2026", "a 3-day trial",
//     "the 5th", "F3" yield nothing).
//  2. A figure written without cents (or without a decimal) matches a source figure within half a unit (50
//     cents, 0.5 percent); one written with them must match exactly.
//  3. Where a text states a change's direction next to a figure ("fell", "dropped", "down", "less" against
//     "rose", "grew", "up", "more"), a matching source figure that is a change must agree with it. A source
//     figure is a change when its own words say so ("rose by $120.00", "change −$50.00", "(+11.7%)", the
//     "−25.0%" of a sentence that fell); a total, a balance or a purchase written with a minus is not.
//  4. A whole number directly followed by "transaction(s)" or "charge(s)" is a count and must equal a count that
//     a source states ("across 7 transactions", "charges (3)").
//  5. Nothing throws: a figure too long for 64 bits is skipped and the scan goes on.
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

// One money amount or percentage written in a text, without its sign.
struct Number {
    enum class Kind { money, percent };
    Kind kind = Kind::money;
    std::int64_t value = 0;   // money: cents; percent: tenths of a percent; never negative
    bool hadDecimal = false;  // cents, or a decimal part, were written

    friend bool operator==(const Number&, const Number&) = default;
};

enum class Direction { none, up, down };

// A figure with what the words around it say: as a reply writes it (`stated`: the direction written next to
// it) and as a source gives it (`change`: the direction of a change, none when the figure is no change).
struct Figure {
    Number number;
    Direction stated = Direction::none;
    Direction change = Direction::none;

    friend bool operator==(const Figure&, const Figure&) = default;
};

// The money amounts and percentages of a text in the order written.
std::vector<Number> numbers(std::string_view text);
// The same figures with their directions.
std::vector<Figure> figures(std::string_view text);
// The counts a text writes: whole numbers directly followed by "transaction(s)" or "charge(s)".
std::vector<std::int64_t> writtenCounts(std::string_view text);
// The counts a source states: a whole number followed, within three words, by "transaction(s)", "charge(s)"
// or "time(s)", or one in brackets right after such a word ("charges (3)").
std::vector<std::int64_t> statedCounts(std::string_view text);
// Whether the text writes any figure or count at all.
bool hasFigures(std::string_view text);
// Whether every figure and count of `text` stands in the sources (a text without any always does).
bool isGrounded(std::string_view text, const std::vector<std::string>& sources);
// The drafted bullets that cite known facts and quote only figures of those facts, numbered from 0.
std::vector<GroundedBullet> checkBullets(const std::vector<DraftBullet>& bullets, const std::vector<ReportFact>& facts);

}  // namespace Grounding

}  // namespace mossbridge
