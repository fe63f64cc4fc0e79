/*
 * Turns the loose texts of a question into the values a report needs, and report values back into
 * sentences. `period` and `peopleFilter` read the texts first; `lookupFilter` then joins their
 * results. It needs the same person text again, because an empty id set alone can't tell the whole
 * household from shared or unassigned spending. `unknownPerson` words the refusal when
 * `peopleFilter` returns nothing, and `context` stands apart, reading the ledger directly. No
 * state is kept between calls.
 */
#include "Reports/FinanceQueries.h"

// The frame every question-box answer shares: reading period and person texts, the lookup filter, the period
// and review lines, and the ledger context. The answers themselves are in FinanceAnswers.cpp.
//
// Texts from the model are read as they were written, with only blanks and tabs trimmed (a line break is kept,
// so a text ending in one does not read), and compared lower-cased by the Unicode mapping, never the locale's.

#include <algorithm>
#include <array>
#include <charconv>
#include <vector>

#include "Ledger/Ledger.h"
#include "Reports/ReportEngine.h"
#include "Values/TextUtil.h"

namespace mossbridge {

namespace {

// The shared and unassigned words belong here too, so that `peopleFilter` answers them with an
// empty set instead of searching for a person. Entries must be lower-case, since they are compared
// with a lower-cased query.
constexpr std::array<std::string_view, 9> kEveryoneWords{
    "everyone", "all", "household", "whole household", "both", "us", "shared", "shared household", "unassigned"};
// A word added here must also go into `kEveryoneWords`, or `peopleFilter` would treat it as a
// person's name.
constexpr std::array<std::string_view, 2> kSharedWords{"shared", "shared household"};
constexpr std::string_view kUnassignedWord = "unassigned";

template <std::size_t N>
bool isOneOf(std::string_view text, const std::array<std::string_view, N>& words) {
    return std::find(words.begin(), words.end(), text) != words.end();
}

// The pieces are views into `text`, which must outlive them. Empty pieces are dropped: "a,,b"
// gives "a" and "b".
std::vector<std::string_view> nonEmptyPieces(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    std::size_t from = 0;
    while (from <= text.size()) {
        const std::size_t at = text.find(separator, from);
        const std::size_t stop = at == std::string_view::npos ? text.size() : at;
        if (stop > from) pieces.push_back(text.substr(from, stop - from));
        if (at == std::string_view::npos) break;
        from = at + 1;
    }
    return pieces;
}

// A whole decimal integer with an optional leading sign and nothing else.
std::optional<std::int64_t> wholeNumber(std::string_view text) {
    // `from_chars` reads a minus but not a plus, so the plus is removed by hand. The second check
    // stops "+-5" from reading as -5.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (text.empty() || text.front() == '-') return std::nullopt;
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check refuses trailing characters, as in "12a"; a number too large for 64 bits
    // arrives as an error.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The person text as the lookups compare it: trimmed of blanks and lower-cased.
std::string personQuery(std::optional<std::string_view> person) {
    return TextUtil::lowercased(TextUtil::trimSpaces(person.value_or(std::string_view())));
}

template <typename Range, typename Name>
std::string joinedNames(const Range& records, Name name) {
    std::string text;
    // A flag rather than a test for empty `text`, so that an empty first name still gets its
    // separator.
    bool first = true;
    for (const auto& record : records) {
        if (!first) text += ", ";
        text += name(record);
        first = false;
    }
    return text;
}

}  // namespace

std::optional<LocalDate> FinanceQueries::parseDay(std::string_view text, bool end) {
    if (const std::optional<LocalDate> date = LocalDate::fromISO(text)) return date;
    const std::vector<std::string_view> pieces = nonEmptyPieces(text, '-');
    // The year must be written with four characters, so "26-09" is refused.
    if (pieces.size() != 2 || pieces[0].size() != 4) return std::nullopt;
    const std::optional<std::int64_t> year = wholeNumber(pieces[0]);
    const std::optional<std::int64_t> month = wholeNumber(pieces[1]);
    if (!year || !month) return std::nullopt;
    // The range is tested on the 64-bit values, before the casts below: a month of 4294967305
    // would otherwise narrow to 9.
    if (*year < LocalDate::kMinYear || *year > LocalDate::kMaxYear || *month < 1 || *month > 12) return std::nullopt;
    const std::optional<LocalDate> first =
        LocalDate::make(static_cast<std::int32_t>(*year), static_cast<std::int32_t>(*month), 1);
    if (!first) return std::nullopt;
    // As an end, "2026-02" gives February 28; as a start, February 1.
    return end ? first->lastOfMonth() : *first;
}

// Because only the second text is read as an end, "2026-09" given twice covers September 1 to 30,
// which is 30 days.
std::optional<DateSpan> FinanceQueries::period(std::string_view start, std::string_view end) {
    const std::optional<LocalDate> first = parseDay(TextUtil::trimSpaces(start), false);
    const std::optional<LocalDate> last = parseDay(TextUtil::trimSpaces(end), true);
    if (!first || !last || *first > *last) return std::nullopt;
    const DateSpan span(*first, *last);
    if (span.dayCount() > maximumDays) return std::nullopt;
    return span;
}

std::optional<std::set<UUID>> FinanceQueries::peopleFilter(std::optional<std::string_view> person,
                                                           const Ledger& ledger) {
    const std::string query = personQuery(person);
    // These words are tested before any name, so a person called "Us" can't be picked by that name
    // alone.
    if (query.empty() || isOneOf(query, kEveryoneWords)) return std::set<UUID>{};

    // A whole name, or a first name followed by a blank; each person is tried for both before the next.
    const std::string firstName = query + " ";
    // The first match in ledger order wins: with "Ann Lee" listed before "Ann", the query "ann"
    // picks Ann Lee. The blank in `firstName` keeps "ann" from matching "Anna".
    for (const Person& candidate : ledger.people) {
        const std::string name = TextUtil::lowercased(candidate.name);
        if (name == query || name.starts_with(firstName)) return std::set<UUID>{candidate.id};
    }

    // A list takes whole names only.
    const std::vector<std::string_view> pieces = nonEmptyPieces(query, ',');
    // A single piece has no list to try, so "ann," is refused even when Ann exists.
    if (pieces.size() < 2) return std::nullopt;
    std::set<UUID> ids;
    for (std::string_view piece : pieces) {
        // The query is already lower-cased, so a piece only needs trimming. A name given twice
        // ends up once in the set.
        const std::string wanted = TextUtil::trimSpaces(piece);
        const auto found = std::find_if(ledger.people.begin(), ledger.people.end(), [&](const Person& candidate) {
            return TextUtil::lowercased(candidate.name) == wanted;
        });
        // One unknown name refuses the whole list, so an answer never silently covers fewer people
        // than were asked for.
        if (found == ledger.people.end()) return std::nullopt;
        ids.insert(found->id);
    }
    return ids;
}

std::string FinanceQueries::unknownPerson(std::optional<std::string_view> person, const Ledger& ledger) {
    std::string text = "Error: no person named ";
    text += person.value_or(std::string_view());
    text += ". People: ";
    text += ledger.people.size() == 0 ? std::string("none set up")
                                      : joinedNames(ledger.people, [](const Person& p) { return p.name; });
    text += ", or everyone.";
    return text;
}

ReportFilter FinanceQueries::lookupFilter(const Ledger& ledger, DateSpan span, std::set<UUID> personIDs,
                                          std::optional<std::string_view> person) {
    const std::string query = personQuery(person);
    const bool shared = isOneOf(query, kSharedWords);
    const bool unassigned = query == kUnassignedWord;
    // Read before `personIDs` is moved from below. For "shared" the ids are empty but `shared` is
    // set, so this stays false; for "both" it becomes true.
    const bool wholeHousehold = personIDs.empty() && !shared && !unassigned;
    return ReportFilter(span, std::move(personIDs), {}, ledger.settings->reportCurrency, wholeHousehold, shared,
                        unassigned, PeopleMode::assigned);
}

std::string FinanceQueries::periodLine(const ReportFilter& filter, const Ledger& ledger) {
    return "Period: " + DateText::medium(filter.span.start) + " to " + DateText::medium(filter.span.end) + " (" +
           filter.scopeLabel(ledger) + ")";
}

std::optional<std::string> FinanceQueries::reviewLine(const Report& report) {
    if (report.unknownCount < 1) return std::nullopt;
    const std::string& currency = report.filter.currency;
    // The word "out" carries the direction, so that amount is written as a magnitude.
    return "Not included yet: " + std::to_string(report.unknownCount) + " transactions need review (" +
           Money::format(magnitudeCents(report.unknownOut), currency) + " out, " +
           Money::format(report.unknownIn, currency) + " in).";
}

std::string FinanceQueries::context(const Ledger& ledger, LocalDate today) {
    std::string text = "Today is " + today.iso() + ". ";

    std::optional<LocalDate> earliest;
    std::optional<LocalDate> latest;
    for (const LedgerTransaction& transaction : ledger.transactions) {
        // Inactive transactions don't widen the dates the model is told about.
        if (!transaction.isActive()) continue;
        if (!earliest || transaction.date < *earliest) earliest = transaction.date;
        if (!latest || transaction.date > *latest) latest = transaction.date;
    }
    // Both dates are set by the first active transaction, so testing one covers the other.
    if (earliest) {
        text += "Data runs from " + earliest->iso() + " to " + latest->iso() + ".";
    } else {
        text += "There are no transactions yet.";
    }

    text += " People: ";
    // With no people to name, the model is pointed to a word `peopleFilter` accepts.
    text += ledger.people.size() == 0 ? std::string("none set up (use everyone)")
                                      : joinedNames(ledger.people, [](const Person& p) { return p.name; });
    text += ". Categories: ";
    text += joinedNames(ledger.categories, [](const LedgerCategory& c) { return c.name; });
    text += ".";
    return text;
}

}  // namespace mossbridge
