#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "Values/Money.h"

namespace mossbridge {
namespace {

constexpr std::int64_t kMinInt64 = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMaxInt64 = std::numeric_limits<std::int64_t>::max();

TEST(MoneyFormat, TableOfAmounts) {
    const struct {
        const char* name;
        std::int64_t cents;
        const char* currency;
        bool plain;
        bool showPlus;
        const char* expected;
    } kCases[] = {
        {"dollars grouped", 123456, "USD", false, false, "$1,234.56"},
        {"negative uses U+2212 before the symbol", -5, "USD", false, false, "\u2212$0.05"},
        {"plain uses hyphen-minus", -5, "USD", true, false, "-$0.05"},
        {"showPlus on positive", 2500, "USD", false, true, "+$25.00"},
        {"showPlus never on zero", 0, "USD", false, true, "$0.00"},
        {"showPlus never changes a negative", -5, "USD", false, true, "\u2212$0.05"},
        {"other currency is code and space", 100000, "EUR", false, false, "EUR 1,000.00"},
        {"negative other currency", -123456, "CAD", false, false, "\u2212CAD 1,234.56"},
        {"empty currency prefixes one space", 100, "", false, false, " 1.00"},
        {"lower-case usd is not dollars", 100, "usd", false, false, "usd 1.00"},
        {"cents padded", 7, "USD", false, false, "$0.07"},
        {"millions", 123456789012, "USD", false, false, "$1,234,567,890.12"},
        {"most negative 64-bit value", kMinInt64, "USD", false, false, "\u2212$92,233,720,368,547,758.08"},
        {"largest 64-bit value", kMaxInt64, "USD", true, true, "+$92,233,720,368,547,758.07"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Money::format(c.cents, c.currency, c.plain, c.showPlus), c.expected);
    }
}

TEST(MoneyFormat, WholeUnitsRoundHalfUpAndKeepTheAmountsSign) {
    const struct {
        const char* name;
        std::int64_t cents;
        const char* currency;
        const char* expected;
    } kCases[] = {
        {"below half rounds down", 149, "USD", "$1"},
        {"half rounds up", 150, "USD", "$2"},
        {"fifty cents is one dollar", 50, "USD", "$1"},
        {"negative rounds magnitude", -250, "USD", "\u2212$3"},
        {"tiny negative keeps its sign", -49, "USD", "\u2212$0"},
        {"one cent negative", -1, "USD", "\u2212$0"},
        {"zero", 0, "USD", "$0"},
        {"grouped", 123456789, "EUR", "EUR 1,234,568"},
        {"most negative value", kMinInt64, "USD", "\u2212$92,233,720,368,547,758"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Money::formatWhole(c.cents, c.currency), c.expected);
    }
}

TEST(MoneyFormat, DecimalStringIsPlainAndReadsBack) {
    const struct {
        std::int64_t cents;
        const char* expected;
    } kCases[] = {
        {-123405, "-1234.05"}, {7, "0.07"}, {0, "0.00"}, {-7, "-0.07"}, {90'000'000'000'099, "900000000000.99"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(Money::decimalString(c.cents), c.expected);
        EXPECT_EQ(Money::parseCents(Money::decimalString(c.cents)), c.cents);
    }
    EXPECT_EQ(Money::decimalString(kMinInt64), "-92233720368547758.08");
}

TEST(MoneyFormat, GroupedInsertsSeparatorsEveryThreeDigits) {
    EXPECT_EQ(Money::grouped(0), "0");
    EXPECT_EQ(Money::grouped(999), "999");
    EXPECT_EQ(Money::grouped(1000), "1,000");
    EXPECT_EQ(Money::grouped(100000), "100,000");
    EXPECT_EQ(Money::grouped(1234567), "1,234,567");
    EXPECT_EQ(Money::grouped(std::numeric_limits<std::uint64_t>::max()), "18,446,744,073,709,551,615");
}

TEST(MoneyFormat, PercentText) {
    EXPECT_EQ(Money::percentText(125), "12.5%");
    EXPECT_EQ(Money::percentText(-3), "\u22120.3%");
    EXPECT_EQ(Money::percentText(0), "0.0%");
    EXPECT_EQ(Money::percentText(0, true), "0.0%");
    EXPECT_EQ(Money::percentText(40, true), "+4.0%");
    EXPECT_EQ(Money::percentText(-40, true), "\u22124.0%");
    EXPECT_EQ(Money::percentText(12345), "1234.5%");
    EXPECT_EQ(Money::percentText(kMinInt64), "\u2212922337203685477580.8%");
}

TEST(MoneyPercentages, ShareRoundsHalvesAwayFromZero) {
    const struct {
        const char* name;
        std::int64_t part;
        std::int64_t total;
        std::optional<std::int64_t> expected;
    } kCases[] = {
        {"one third", 1, 3, 333},
        {"two thirds", 2, 3, 667},
        {"one eighth", 1, 8, 125},
        {"6.25% rounds up", 1, 16, 63},
        {"negative part rounds away from zero", -1, 16, -63},
        {"negative part of eight", -1, 8, -125},
        {"whole", 500, 500, 1000},
        {"more than whole", 1500, 1000, 1500},
        {"zero total", 1, 0, std::nullopt},
        {"negative total", 1, -10, std::nullopt},
        {"product beyond 64 bits", kMaxInt64 / 10, 3, std::nullopt},
        {"most negative part", kMinInt64, 3, std::nullopt},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Money::shareTenths(c.part, c.total), c.expected);
    }
}

TEST(MoneyPercentages, ChangeFollowsTheSignOfTheDifference) {
    const struct {
        const char* name;
        std::int64_t from;
        std::int64_t to;
        std::optional<std::int64_t> expected;
    } kCases[] = {
        {"more spending (negative amounts) is negative", -1000, -1500, -500},
        {"growth", 1000, 1500, 500},
        {"to zero", 200, 0, -1000},
        {"negative to positive", -1000, 1000, 2000},
        {"rounding half away from zero upward", 16, 17, 63},
        {"rounding half away from zero downward", 16, 15, -63},
        {"no change", 700, 700, 0},
        {"from zero", 0, 100, std::nullopt},
        {"difference beyond 64 bits", kMinInt64 + 1, kMaxInt64, std::nullopt},
        {"most negative base", kMinInt64, 0, std::nullopt},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Money::changeTenthsOfPercent(c.from, c.to), c.expected);
    }
}

TEST(MoneyParse, ReadsWhatPeopleAndBanksWrite) {
    const struct {
        const char* text;
        std::int64_t expected;
    } kCases[] = {
        {"1,234.56", 123456},
        {"$1,234.56", 123456},
        {"1234.56", 123456},
        {"1 234.56", 123456},
        {"1\u00A0234.56", 123456},
        {"USD 1234.56", 123456},
        {"1234.56 USD", 123456},
        {"  \t1234.56\r\n", 123456},
        {"\u2003 12.00 \u2028", 1200},
        {"(12.34)", -1234},
        {"-12.34", -1234},
        {"12.34-", -1234},
        {"\u221212.34", -1234},
        {"-$12.34", -1234},
        {"$-12.34", -1234},
        {"+12.34", 1234},
        {"(-12.34)", 1234},
        {"(5-)", 500},
        {"5", 500},
        {"5.", 500},
        {".5", 50},
        {".05", 5},
        {"0.5", 50},
        {"-0", 0},
        {"0000000000012", 1200},
        {"900000000000", 90'000'000'000'000},
        {"900,000,000,000.99", 90'000'000'000'099},
        {"-900,000,000,000.99", -90'000'000'000'099},
        {"1,000", 100000},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Money::parseCents(c.text), std::optional<std::int64_t>(c.expected));
    }
}

TEST(MoneyParse, RefusesWhatIsNotAnAmount) {
    const char* const kTexts[] = {
        "",
        "   ",
        "\n",
        "$",
        "USD",
        "()",
        "(",
        "-",
        "+",
        ".",
        "1.2.3",
        "1.234",
        "1,23",
        "1234,567",
        ",123",
        "1,,234",
        "1234,",
        "12a",
        "1e5",
        "0x10",
        "\u20AC5",
        "usd 5",
        "-(5)",
        "+-5",
        "--5",
        "5--",
        "1.-5",
        "00000000000012",
        "900,000,000,001",
        "1234567890123",
        "99999999999999999999999,999",
        "\uFF15",  // a full-width digit is not 0 to 9
        "5.\u0665",
        // "USD" is removed before spaces are, so spelling it apart leaves letters behind.
        "U S D 5",
    };
    for (const char* text : kTexts) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Money::parseCents(text), std::nullopt);
    }
}

TEST(MoneyArithmetic, CheckedOperationsReportOverflowInsteadOfWrapping) {
    EXPECT_EQ(Money::checkedAdd(kMaxInt64 - 1, 1), kMaxInt64);
    EXPECT_EQ(Money::checkedAdd(kMaxInt64, 1), std::nullopt);
    EXPECT_EQ(Money::checkedAdd(kMinInt64, -1), std::nullopt);
    EXPECT_EQ(Money::checkedSubtract(0, kMinInt64), std::nullopt);
    EXPECT_EQ(Money::checkedSubtract(-5, 10), -15);
    EXPECT_EQ(Money::checkedMultiply(kMaxInt64 / 2 + 1, 2), std::nullopt);
    EXPECT_EQ(Money::checkedMultiply(-1234, 3), -3702);

    const std::vector<std::int64_t> fits = {kMaxInt64, -10, 10};
    EXPECT_EQ(Money::checkedSum(fits), kMaxInt64);
    const std::vector<std::int64_t> overflows = {kMaxInt64, 10, -10};
    EXPECT_EQ(Money::checkedSum(overflows), std::nullopt);
    EXPECT_EQ(Money::checkedSum({}), 0);
}

}  // namespace
}  // namespace mossbridge
