#include "Intelligence/AIGrounding.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include <unicode/uchar.h>

#include "Values/LocalDate.h"
#include "Values/Money.h"
#include "Values/TextUtil.h"

namespace mossbridge {

namespace {

// ---- Writing facts ----

std::string changeText(Cents previous, Cents current, bool withPlus) {
    const auto tenths = Money::changeTenthsOfPercent(previous, current);
    if (!tenths) return {};
    return Money::percentText(*tenths, withPlus);
}

std::string cadenceWord(Cadence cadence) {
    switch (cadence) {
        case Cadence::weekly: return "weekly";
        case Cadence::monthly: return "monthly";
        case Cadence::yearly: return "yearly";
    }
    return "monthly";
}

Cents saturatingAdd(Cents a, Cents b) {
    if (const auto sum = Money::checkedAdd(a, b)) return *sum;
    return b < 0 ? std::numeric_limits<Cents>::min() : std::numeric_limits<Cents>::max();
}

Cents monthlyFigure(const RecurringCharge& charge) {
    switch (charge.cadence) {
        case Cadence::weekly: {
            const auto yearly = Money::checkedMultiply(charge.typicalAmount, 52);
            if (!yearly) {
                return charge.typicalAmount < 0 ? std::numeric_limits<Cents>::min() / 12
                                                : std::numeric_limits<Cents>::max() / 12;
            }
            return *yearly / 12;
        }
        case Cadence::monthly: return charge.typicalAmount;
        case Cadence::yearly: return charge.typicalAmount / 12;
    }
    return charge.typicalAmount;
}

// ---- Reading figures ----

using Scalars = std::u32string;

Scalars scalarsOf(std::string_view text) {
    const icu::UnicodeString unicode = TextUtil::toUnicode(text);
    Scalars out;
    out.reserve(static_cast<std::size_t>(unicode.length()));
    for (int32_t i = 0; i < unicode.length();) {
        const UChar32 c = unicode.char32At(i);
        out.push_back(static_cast<char32_t>(c));
        i += U16_LENGTH(c);
    }
    return out;
}

bool isDigit(char32_t c) { return c >= U'0' && c <= U'9'; }
bool isLetter(char32_t c) { return u_isalpha(static_cast<UChar32>(c)) != 0; }
bool isJoiner(char32_t c) { return c == U'-' || c == U'/' || c == U':'; }

char32_t at(const Scalars& s, std::size_t i) { return i < s.size() ? s[i] : U'\0'; }

// The sign written right before position `start`: a minus sign, a hyphen that is not joining two words or
// numbers, or a plus.
int signBefore(const Scalars& s, std::size_t start) {
    if (start == 0) return 1;
    const char32_t before = s[start - 1];
    if (before == U'\u2212') return -1;
    if (before == U'-') {
        if (start >= 2 && (isDigit(s[start - 2]) || isLetter(s[start - 2]))) return 1;
        return -1;
    }
    return 1;
}

// Digits read as a non-negative integer; absent when they do not fit 64 bits.
std::optional<std::int64_t> digitValue(const std::u32string& digits) {
    if (digits.empty()) return std::nullopt;
    std::int64_t value = 0;
    for (const char32_t d : digits) {
        const auto digit = static_cast<std::int64_t>(d - U'0');
        if (value > (std::numeric_limits<std::int64_t>::max() - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

// whole × scale + the first decimal digits cut to the scale's width, with the sign; absent on overflow.
std::optional<std::int64_t> scaled(const std::u32string& whole, const std::u32string& decimals, int places, int sign) {
    const auto wholeValue = digitValue(whole);
    if (!wholeValue) return std::nullopt;
    std::int64_t scale = 1;
    for (int i = 0; i < places; ++i) scale *= 10;
    if (*wholeValue > std::numeric_limits<std::int64_t>::max() / scale) return std::nullopt;
    std::int64_t fraction = 0;
    std::int64_t unit = scale;
    for (std::size_t i = 0; i < static_cast<std::size_t>(places); ++i) {
        unit /= 10;
        if (i < decimals.size()) fraction += static_cast<std::int64_t>(decimals[i] - U'0') * unit;
    }
    const std::int64_t magnitude = *wholeValue * scale + fraction;
    if (magnitude < 0) return std::nullopt;
    return sign < 0 ? -magnitude : magnitude;
}

struct DigitsRead {
    std::u32string whole;
    std::u32string decimals;
    bool grouped = false;
    std::size_t end = 0;  // the scalar that ended the digits
};

// Digits from `start`: "," between digits groups them before the decimal point, the first "." followed by a
// digit opens the decimals, anything else ends the read.
DigitsRead readDigits(const Scalars& s, std::size_t start) {
    DigitsRead read;
    bool inDecimals = false;
    std::size_t i = start;
    while (i < s.size()) {
        const char32_t c = s[i];
        if (isDigit(c)) {
            (inDecimals ? read.decimals : read.whole).push_back(c);
            ++i;
        } else if (c == U'.' && !inDecimals && isDigit(at(s, i + 1))) {
            inDecimals = true;
            ++i;
        } else if (c == U',' && !inDecimals && !read.whole.empty() && isDigit(at(s, i + 1))) {
            read.grouped = true;
            ++i;
        } else {
            break;
        }
    }
    read.end = i;
    return read;
}

bool matches(const Grounding::Number& written, const Grounding::Number& source) {
    using Kind = Grounding::Number::Kind;
    std::int64_t sourceValue = source.value;
    std::int64_t tolerance = 0;
    switch (written.kind) {
        case Kind::money:
            if (source.kind != Kind::money) return false;
            tolerance = written.hadDecimal ? 0 : 50;
            break;
        case Kind::percent:
            if (source.kind != Kind::percent) return false;
            tolerance = written.hadDecimal ? 0 : 5;
            break;
        case Kind::figure:
            // A bare figure may quote any kind of source figure by its value: hundredths against cents, or
            // against tenths of a percent scaled to hundredths.
            if (source.kind == Kind::percent) {
                if (source.value > std::numeric_limits<std::int64_t>::max() / 10 ||
                    source.value < std::numeric_limits<std::int64_t>::min() / 10) {
                    return false;
                }
                sourceValue = source.value * 10;
            }
            tolerance = written.hadDecimal ? 0 : 50;
            break;
    }
    if ((written.value < 0) != (sourceValue < 0) && written.value != 0 && sourceValue != 0) return false;
    const std::int64_t difference =
        written.value >= sourceValue ? written.value - sourceValue : sourceValue - written.value;
    // A difference that wrapped is far beyond any tolerance.
    return difference >= 0 && difference <= tolerance;
}

std::string idKey(std::string_view id) { return TextUtil::uppercased(TextUtil::trimSpaces(id)); }

}  // namespace

// MARK: - Report facts

std::vector<ReportFact> ReportFacts::build(const ReportComparison& comparison,
                                           const std::vector<RecurringCharge>& recurring,
                                           const std::vector<UnusualCharge>& unusual) {
    const Report& current = comparison.current;
    const Report& previous = comparison.previous;
    const std::string currency = current.filter.currency;
    const auto money = [&](Cents cents) { return Money::format(cents, currency); };
    const std::string label = current.filter.span.label();
    const std::string previousLabel = previous.filter.span.label();

    std::vector<ReportFact> facts;
    const auto add = [&](std::string text, std::vector<UUID> ids) {
        facts.push_back(ReportFact{"F" + std::to_string(facts.size() + 1), std::move(text), std::move(ids)});
    };
    const auto bracketedChange = [](Cents before, Cents after) -> std::string {
        const auto tenths = Money::changeTenthsOfPercent(before, after);
        if (!tenths) return {};
        if (*tenths == 0) return " (no change)";
        return " (" + Money::percentText(*tenths, true) + ")";
    };

    add("Spending in " + label + " was " + money(current.spending) + ", compared with " + money(previous.spending) +
            " in " + previousLabel + bracketedChange(previous.spending, current.spending) + ".",
        current.includedIDs);
    add("Income in " + label + " was " + money(current.income) + ", compared with " + money(previous.income) +
            " in " + previousLabel + bracketedChange(previous.income, current.income) + ".",
        {});
    const Cents savings = current.income - current.spending;
    if (const auto rate = current.savingsRateTenths()) {
        add("Savings in " + label + " were " + money(savings) + ", " + Money::percentText(*rate) + " of income.", {});
    } else {
        add("Savings in " + label + " were " + money(savings) + " (no income recorded, so no savings rate).", {});
    }

    for (std::size_t i = 0; i < current.categories.size() && i < 5; ++i) {
        const CategoryLine& line = current.categories[i];
        add("Spending on " + line.name + " in " + label + " was " + money(line.amount) + " across " +
                std::to_string(line.count) + " transactions.",
            line.transactionIDs);
    }

    const auto categoryIDs = [&](const CategoryChange& change) {
        for (const CategoryLine& line : current.categories) {
            if (line.id == change.id) return line.transactionIDs;
        }
        return std::vector<UUID>{};
    };
    const auto percentTail = [](const CategoryChange& change) -> std::string {
        const std::string pct = changeText(change.previous, change.current, true);
        return pct.empty() ? std::string{} : ", " + pct;
    };
    int rises = 0;
    for (const CategoryChange& change : comparison.categoryChanges) {
        if (rises == 3) break;
        if (change.current - change.previous <= 0) continue;
        add(change.name + " rose by " + money(change.current - change.previous) + " (from " + money(change.previous) +
                " to " + money(change.current) + ")" + percentTail(change) + ".",
            categoryIDs(change));
        ++rises;
    }
    int falls = 0;
    for (const CategoryChange& change : comparison.categoryChanges) {
        if (falls == 3) break;
        if (change.current - change.previous >= 0) continue;
        add(change.name + " fell by " + money(change.previous - change.current) + " (from " + money(change.previous) +
                " to " + money(change.current) + ")" + percentTail(change) + ".",
            categoryIDs(change));
        ++falls;
    }

    for (std::size_t i = 0; i < current.topMerchants.size() && i < 3; ++i) {
        const MerchantLine& line = current.topMerchants[i];
        add(line.name + " received " + money(line.amount) + " over " + std::to_string(line.count) + " transactions.",
            line.transactionIDs);
    }

    int changedPrices = 0;
    for (const RecurringCharge& charge : recurring) {
        if (changedPrices == 3) break;
        if (!charge.isActive || charge.lastAmount == charge.previousAmount) continue;
        std::vector<UUID> ids = charge.transactionIDs;
        if (ids.size() > 2) ids.erase(ids.begin(), ids.end() - 2);
        add("The " + cadenceWord(charge.cadence) + " charge from " + charge.merchantName + " changed from " +
                money(charge.previousAmount) + " to " + money(charge.lastAmount) + ".",
            std::move(ids));
        ++changedPrices;
    }

    std::int64_t activeCount = 0;
    Cents monthlyTotal = 0;
    for (const RecurringCharge& charge : recurring) {
        if (!charge.isActive) continue;
        ++activeCount;
        monthlyTotal = saturatingAdd(monthlyTotal, monthlyFigure(charge));
    }
    if (activeCount > 0) {
        add("There are " + std::to_string(activeCount) + " active recurring charges, about " + money(monthlyTotal) +
                " a month in total.",
            {});
    }

    for (std::size_t i = 0; i < unusual.size() && i < 3; ++i) {
        const UnusualCharge& charge = unusual[i];
        add("On " + DateText::medium(charge.date) + ", " + charge.merchantName + " charged " + money(charge.amount) +
                ". " + charge.reason,
            {charge.transactionID});
    }

    if (current.unknownCount > 0) {
        add(std::to_string(current.unknownCount) +
                " transactions still need review and are not included in these totals.",
            current.unknownIDs);
    }
    return facts;
}

// MARK: - Grounding

std::vector<Grounding::Number> Grounding::numbers(std::string_view text) {
    const Scalars s = scalarsOf(text);
    std::vector<Number> found;
    std::size_t i = 0;
    while (i < s.size()) {
        const char32_t c = s[i];
        if (c == U'$') {
            const int sign = signBefore(s, i);
            const DigitsRead read = readDigits(s, i + 1);
            if (!read.whole.empty()) {
                if (const auto cents = scaled(read.whole, read.decimals, 2, sign)) {
                    found.push_back(Number{Number::Kind::money, *cents, !read.decimals.empty()});
                }
            }
            i = std::max(read.end, i + 1);
            continue;
        }
        if (!isDigit(c)) {
            ++i;
            continue;
        }
        const char32_t before = i > 0 ? s[i - 1] : U'\0';
        if (i > 0 && (isDigit(before) || before == U'$' || before == U',' || before == U'.')) {
            ++i;
            continue;
        }
        const DigitsRead read = readDigits(s, i);
        const char32_t after = at(s, read.end);
        const int sign = signBefore(s, i);
        if (after == U'%') {
            if (const auto tenths = scaled(read.whole, read.decimals, 1, sign)) {
                found.push_back(Number{Number::Kind::percent, *tenths, !read.decimals.empty()});
            }
            i = read.end + 1;
            continue;
        }
        // A piece of a word ("F3", "5th") or of a date or time ("2026-09-01", "03/04", "10:30") is no figure.
        const bool gluedBefore =
            i > 0 && (isLetter(before) || (isJoiner(before) && i >= 2 && isDigit(s[i - 2])));
        const bool gluedAfter = isLetter(after) || (isJoiner(after) && isDigit(at(s, read.end + 1)));
        if (!gluedBefore && !gluedAfter) {
            if (const auto hundredths = scaled(read.whole, read.decimals, 2, sign)) {
                found.push_back(Number{Number::Kind::figure, *hundredths, !read.decimals.empty()});
            }
        }
        i = std::max(read.end, i + 1);
    }
    return found;
}

bool Grounding::isGrounded(std::string_view text, const std::vector<std::string>& sources) {
    const std::vector<Number> written = numbers(text);
    if (written.empty()) return true;
    std::vector<Number> pool;
    for (const std::string& source : sources) {
        const std::vector<Number> sourceNumbers = numbers(source);
        pool.insert(pool.end(), sourceNumbers.begin(), sourceNumbers.end());
    }
    return std::all_of(written.begin(), written.end(), [&](const Number& number) {
        return std::any_of(pool.begin(), pool.end(), [&](const Number& source) { return matches(number, source); });
    });
}

std::vector<GroundedBullet> Grounding::checkBullets(const std::vector<DraftBullet>& bullets,
                                                    const std::vector<ReportFact>& facts) {
    std::unordered_map<std::string, const ReportFact*> index;
    for (const ReportFact& fact : facts) index.emplace(TextUtil::uppercased(fact.id), &fact);

    std::vector<GroundedBullet> kept;
    for (const DraftBullet& bullet : bullets) {
        std::string text = TextUtil::trimWhiteSpace(bullet.text);
        if (text.empty() || TextUtil::characterCount(text) > 400) continue;
        std::vector<ReportFact> cited;
        for (const std::string& id : bullet.factIDs) {
            const auto found = index.find(idKey(id));
            if (found != index.end()) cited.push_back(*found->second);
        }
        if (cited.empty()) continue;
        std::vector<std::string> sources;
        sources.reserve(cited.size());
        for (const ReportFact& fact : cited) sources.push_back(fact.text);
        if (!isGrounded(text, sources)) continue;
        kept.push_back(GroundedBullet{static_cast<int>(kept.size()), std::move(text), std::move(cited)});
    }
    return kept;
}

}  // namespace mossbridge
