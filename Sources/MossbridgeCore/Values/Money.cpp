/*
 * Converts between signed cents and text, and does integer arithmetic that reports overflow
 * instead of wrapping. The formatters split an unsigned magnitude into units and a remainder and
 * write the sign separately. parseCents works the other way: it strips currency marks, peels off
 * the sign, splits at the decimal point and passes the left part to parseWhole. Shares and changes
 * both end in roundedTenths, which stays in 64-bit integers throughout. Failure is an empty
 * optional, and no state is kept between calls.
 */
#include "Values/Money.h"

#include <charconv>
#include <limits>
#include <vector>

#include "Values/TextUtil.h"

namespace mossbridge::Money {

namespace {

std::uint64_t magnitude(std::int64_t value) {
    // Negating in unsigned arithmetic keeps INT64_MIN's magnitude exact.
    return value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
}

void appendCurrencyPrefix(std::string& out, std::string_view currency) {
    if (currency == "USD") {
        out += '$';
    } else {
        out += currency;
        out += ' ';
    }
}

// Needs a value below 100, which callers ensure with `% 100`; 5 becomes "05".
void appendTwoDigits(std::string& out, std::uint64_t value) {
    out += static_cast<char>('0' + value / 10);
    out += static_cast<char>('0' + value % 10);
}

// Empty text passes, which is how parseCents accepts "12" and "12." with no decimals.
bool isDigits(std::string_view text) {
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// from_chars would take a leading "-", so callers run isDigits first. A run too long for 64 bits
// gives absent rather than a wrapped value.
std::optional<std::int64_t> readDigits(std::string_view digits) {
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

// The pieces are views into `text`, which must outlive them. At least one piece comes back, even
// for empty text, so callers may use front() and pieces[0] unchecked.
std::vector<std::string_view> splitKeepingEmpty(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    std::size_t from = 0;
    while (true) {
        std::size_t at = text.find(separator, from);
        if (at == std::string_view::npos) {
            pieces.push_back(text.substr(from));
            return pieces;
        }
        pieces.push_back(text.substr(from, at - from));
        from = at + 1;
    }
}

// Every occurrence of `what` replaced with `with`, scanning left to right.
std::string replacingAll(std::string_view text, std::string_view what, std::string_view with) {
    std::string out;
    out.reserve(text.size());
    std::size_t from = 0;
    for (std::size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, from)) {
        out.append(text.substr(from, at - from));
        out.append(with);
        // Resuming after the match is what ends the loop, so `what` must not be empty.
        from = at + what.size();
    }
    out.append(text.substr(from));
    return out;
}

std::optional<std::int64_t> parseWhole(std::string_view text) {
    // A missing whole part counts as zero, so ".50" reads as 50 cents.
    if (text.empty()) return 0;
    if (text.find(',') != std::string_view::npos) {
        std::vector<std::string_view> groups = splitKeepingEmpty(text, ',');
        // The first group holds one to three digits and later ones exactly three: "1,234" gives
        // 1234, while "12,34" and ",123" are absent.
        if (groups.front().empty() || groups.front().size() > 3) return std::nullopt;
        std::string joined;
        for (std::size_t i = 0; i < groups.size(); ++i) {
            if (i > 0 && groups[i].size() != 3) return std::nullopt;
            joined += groups[i];
        }
        if (!isDigits(joined)) return std::nullopt;
        return readDigits(joined);
    }
    if (!isDigits(text) || text.size() > 13) return std::nullopt;
    return readDigits(text);
}

// round(numerator / divisor) with halves away from zero, for a positive divisor;
// absent when an intermediate leaves the 64-bit range.
std::optional<std::int64_t> roundedTenths(std::int64_t amount, std::int64_t divisor) {
    std::int64_t product = 0;
    // The factor 1000 makes the quotient tenths of a percent: 2 of 3 gives (2000 + 1) / 3 = 667,
    // or 66.7%.
    if (__builtin_mul_overflow(amount, std::int64_t{1000}, &product)) return std::nullopt;
    const std::int64_t half = divisor / 2;
    if (product >= 0) {
        std::int64_t sum = 0;
        if (__builtin_add_overflow(product, half, &sum)) return std::nullopt;
        return sum / divisor;
    }
    if (product == std::numeric_limits<std::int64_t>::min()) return std::nullopt;
    std::int64_t sum = 0;
    if (__builtin_add_overflow(-product, half, &sum)) return std::nullopt;
    // Integer division truncates toward zero, so a negative value is rounded by its magnitude and
    // mirrored: -62.5 becomes -63, just as 62.5 becomes 63.
    return -(sum / divisor);
}

}  // namespace

std::string grouped(std::uint64_t number) {
    const std::string digits = std::to_string(number);
    std::string out;
    out.reserve(digits.size() + digits.size() / 3);
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // Counts the digits from this one to the end. "1234567" gets commas where 6 and 3 remain;
        // the `i > 0` test keeps one from leading "123".
        const std::size_t remaining = digits.size() - i;
        if (i > 0 && remaining % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

std::string format(Cents cents, std::string_view currency, bool plain, bool showPlus) {
    const std::uint64_t units = magnitude(cents);
    std::string out;
    if (cents < 0) {
        out += plain ? std::string_view("-") : kMinusSign;
    } else if (cents > 0 && showPlus) {
        out += '+';
    }
    appendCurrencyPrefix(out, currency);
    out += grouped(units / 100);
    out += '.';
    appendTwoDigits(out, units % 100);
    return out;
}

// Rounds the magnitude, so 250 and -250 cents both show 3 units, differing only in sign.
std::string formatWhole(Cents cents, std::string_view currency) {
    const std::uint64_t units = magnitude(cents);
    std::string out;
    if (cents < 0) out += kMinusSign;
    appendCurrencyPrefix(out, currency);
    // Unsigned: the magnitude of INT64_MIN plus 50 still fits.
    out += grouped((units + 50) / 100);
    return out;
}

std::string decimalString(Cents cents) {
    const std::uint64_t units = magnitude(cents);
    std::string out;
    if (cents < 0) out += '-';
    out += std::to_string(units / 100);
    out += '.';
    // Padding matters for reading back: "12.5" would parse as 12.50, not 12.05.
    appendTwoDigits(out, units % 100);
    return out;
}

std::string percentText(std::int64_t tenths, bool showPlus) {
    // The sign is written apart from the digits because -3 / 10 is 0 and would lose it.
    const std::uint64_t units = magnitude(tenths);
    std::string out;
    if (tenths < 0) {
        out += kMinusSign;
    } else if (tenths > 0 && showPlus) {
        out += '+';
    }
    out += std::to_string(units / 10);
    out += '.';
    out += static_cast<char>('0' + units % 10);
    out += '%';
    return out;
}

std::optional<std::int64_t> shareTenths(Cents part, Cents total) {
    // Also guarantees the positive divisor that roundedTenths requires.
    if (total < 1) return std::nullopt;
    return roundedTenths(part, total);
}

std::optional<std::int64_t> changeTenthsOfPercent(Cents from, Cents to) {
    if (from == 0) return std::nullopt;
    std::int64_t change = 0;
    if (__builtin_sub_overflow(to, from, &change)) return std::nullopt;
    if (from == std::numeric_limits<std::int64_t>::min()) return std::nullopt;
    // Dividing by the magnitude makes the sign follow the direction of change: from -200 to -100
    // is +500, a rise of 50.0%.
    return roundedTenths(change, from < 0 ? -from : from);
}

std::optional<Cents> parseCents(std::string_view input) {
    std::string text = TextUtil::trimWhiteSpace(input);
    if (text.empty()) return std::nullopt;

    // Done first, so the sign tests below need only look for the one-byte "-".
    text = replacingAll(text, kMinusSign, "-");
    // Removed wherever it stands, so "USD 5" and "5 USD" both leave "5". Another code such as
    // "EUR" stays in and fails the digit check.
    text = replacingAll(text, "USD", "");
    text = replacingAll(text, "$", "");
    text = replacingAll(text, " ", "");
    text = replacingAll(text, "\u00A0", "");
    if (text.empty()) return std::nullopt;

    bool negative = false;
    std::string_view body = text;
    // Parentheses set the flag and a minus inside flips it again: "(5)" is -500 cents, "(-5)" is
    // 500.
    if (body.size() >= 2 && body.front() == '(' && body.back() == ')') {
        body = body.substr(1, body.size() - 2);
        negative = true;
    }
    if (!body.empty() && body.front() == '-') {
        body.remove_prefix(1);
        negative = !negative;
    } else if (!body.empty() && body.front() == '+') {
        // Only one sign is taken off; in "-5-" the second stays and fails the digit check.
        body.remove_prefix(1);
    } else if (!body.empty() && body.back() == '-') {
        body.remove_suffix(1);
        negative = !negative;
    }
    if (body.empty()) return std::nullopt;

    std::vector<std::string_view> pieces = splitKeepingEmpty(body, '.');
    if (pieces.size() > 2) return std::nullopt;
    const std::string_view wholeText = pieces[0];
    const std::string_view fraction = pieces.size() == 2 ? pieces[1] : std::string_view();
    if (fraction.size() > 2 || !isDigits(fraction)) return std::nullopt;
    // A lone "." is refused, though "5." and ".5" are amounts.
    if (pieces.size() == 2 && wholeText.empty() && fraction.empty()) return std::nullopt;

    std::optional<std::int64_t> whole = parseWhole(wholeText);
    if (!whole) return std::nullopt;
    std::int64_t fractionCents = 0;
    // A single decimal is tenths of a unit: the "5" in "12.5" is 50 cents.
    if (fraction.size() == 1) fractionCents = (fraction[0] - '0') * 10;
    if (fraction.size() == 2) fractionCents = (fraction[0] - '0') * 10 + (fraction[1] - '0');
    // Must come before the multiplication: within this limit, times 100 plus 99 fits easily in 64
    // bits, and so does its negation.
    if (*whole > kMaxParsedWholeUnits) return std::nullopt;

    const std::int64_t cents = *whole * 100 + fractionCents;
    return negative ? -cents : cents;
}

std::optional<Cents> checkedAdd(Cents a, Cents b) {
    Cents result = 0;
    if (__builtin_add_overflow(a, b, &result)) return std::nullopt;
    return result;
}

std::optional<Cents> checkedSubtract(Cents a, Cents b) {
    Cents result = 0;
    if (__builtin_sub_overflow(a, b, &result)) return std::nullopt;
    return result;
}

std::optional<Cents> checkedMultiply(Cents a, std::int64_t factor) {
    Cents result = 0;
    if (__builtin_mul_overflow(a, factor, &result)) return std::nullopt;
    return result;
}

std::optional<Cents> checkedSum(std::span<const Cents> amounts) {
    Cents total = 0;
    for (Cents amount : amounts) {
        // Stops at the first running total that overflows, even if later amounts would bring it
        // back in range. An empty span sums to 0.
        if (__builtin_add_overflow(total, amount, &total)) return std::nullopt;
    }
    return total;
}

}  // namespace mossbridge::Money
