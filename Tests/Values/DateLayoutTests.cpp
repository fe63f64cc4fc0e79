/*
 * Pins down how bank date texts are read under a given layout, how the layout of a column is
 * guessed from samples, and which names a layout is stored and shown under. Parsing and detection
 * are tied together: a sample speaks for a layout when it reads as a date under it. The stored
 * names matter beyond the program's run, since they are also the JSON form.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "Values/LocalDate.h"

namespace mossbridge {
namespace {

constexpr auto MDY = DateLayout::monthDayYear;
constexpr auto YMD = DateLayout::yearMonthDay;
constexpr auto DMY = DateLayout::dayMonthYear;

LocalDate d(int year, int month, int day) { return LocalDate{year, month, day}; }

// Blanks around the text are trimmed, the rest is cut at the first space or capital T, and what is
// left is split at slashes, dashes and dots. Empty pieces are dropped, so "03//05/2024" still has
// its three, while "T2024-03-05" is cut down to nothing.
TEST(DateLayoutParse, TableOfBankDates) {
    // A year has four digits, or two where it comes last, which then count from 2000. A month or
    // day piece has at most two characters, sign included: "+3" reads as 3, but "+12" is too long.
    const struct {
        const char* name;
        DateLayout layout;
        const char* text;
        std::optional<LocalDate> expected;
    } kCases[] = {
        {"month first", MDY, "03/05/2024", d(2024, 3, 5)},
        {"day first", DMY, "03/05/2024", d(2024, 5, 3)},
        {"ISO order", YMD, "2024-03-05", d(2024, 3, 5)},
        {"unpadded ISO order", YMD, "2024-3-5", d(2024, 3, 5)},
        {"two-digit year is 20xx", MDY, "3/5/24", d(2024, 3, 5)},
        {"99 is 2099", MDY, "12/31/99", d(2099, 12, 31)},
        {"00 is 2000", DMY, "29/02/00", d(2000, 2, 29)},
        {"three-digit year", MDY, "3/5/124", std::nullopt},
        {"one-digit year", MDY, "3/5/4", std::nullopt},
        {"five-digit year", MDY, "3/5/02024", std::nullopt},
        {"two-digit year in ISO order", YMD, "24-03-05", std::nullopt},
        {"three-digit month in ISO order", YMD, "2024-003-05", std::nullopt},
        {"spaces and tabs trimmed", MDY, " \t 03/05/2024  ", d(2024, 3, 5)},
        {"time after a space dropped", MDY, "03/05/2024 00:00:00", d(2024, 3, 5)},
        {"time after T dropped", MDY, "03/05/2024T00:00", d(2024, 3, 5)},
        {"ISO timestamp", YMD, "2024-03-05T10:15:00Z", d(2024, 3, 5)},
        {"late evening stays on the bank's day", MDY, "03/05/2024 23:59 -0800", d(2024, 3, 5)},
        {"lower-case t is not a time marker", YMD, "2024-03-05t10", std::nullopt},
        {"leading T cuts everything", YMD, "T2024-03-05", std::nullopt},
        {"dashes", MDY, "03-05-2024", d(2024, 3, 5)},
        {"dots", MDY, "03.05.2024", d(2024, 3, 5)},
        {"mixed separators", YMD, "2024.03/05", d(2024, 3, 5)},
        {"doubled separators", MDY, "03//05/2024", d(2024, 3, 5)},
        {"leading separator", MDY, "/03/05/2024", d(2024, 3, 5)},
        {"month thirteen", MDY, "13/05/2024", std::nullopt},
        {"February 30", MDY, "02/30/2024", std::nullopt},
        {"leap day of a common year", DMY, "29/02/2023", std::nullopt},
        {"year out of range", YMD, "1899-12-31", std::nullopt},
        {"month name", MDY, "Mar 5, 2024", std::nullopt},
        {"no separators", YMD, "20240305", std::nullopt},
        {"empty", MDY, "", std::nullopt},
        {"only blanks", MDY, "   ", std::nullopt},
        {"four pieces", MDY, "03/05/2024/1", std::nullopt},
        {"two pieces", MDY, "03/2024", std::nullopt},
        {"a sign counts among a short piece's characters", MDY, "+3/05/2024", d(2024, 3, 5)},
        {"a signed two-digit month is not short", MDY, "+12/05/2024", std::nullopt},
        {"a leading dash is only a separator", MDY, "-3/05/2024", d(2024, 3, 5)},
        {"full-width digits are not ASCII", MDY, "\uFF10\uFF13/05/2024", std::nullopt},
        {"line break is not trimmed", MDY, "03/05/2024\n", std::nullopt},
        {"huge piece", YMD, "2024-03-99999999999999999999", std::nullopt},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // A time and its offset are dropped, not applied: 23:59 -0800 on March 5 is already March
        // 6 in UTC, yet the date must stay March 5.
        EXPECT_EQ(parseDate(c.layout, c.text), c.expected);
    }
}

// None of these leaves three numeric pieces, whatever their order: "20240305" is one piece, and
// "Mar 5, 2024" is cut at its first space to "Mar".
TEST(DateLayoutParse, NoTextReadsUnderAnyLayoutWhenItHasNoNumericDate) {
    for (const char* text : {"Mar 5, 2024", "20240305", "", "pending"}) {
        for (DateLayout layout : kAllDateLayouts) {
            SCOPED_TRACE(std::string(text) + " as " + std::string(rawValue(layout)));
            EXPECT_EQ(parseDate(layout, text), std::nullopt);
        }
    }
}

// The layout that reads the most samples wins: for "03/05/2024" and "04/13/2024" month first reads
// two and day first one. Ties show the order of trying, which is year first, then month first,
// then day first. With "2024-03-05" and "03/05/2024" each layout reads one sample, and year first
// wins. This is not the order of kAllDateLayouts.
TEST(DateLayoutDetect, MostReadableWinsAndTiesGoToTheFirstTried) {
    const struct {
        const char* name;
        std::vector<std::string> samples;
        std::optional<DateLayout> expected;
    } kCases[] = {
        {"a day above 12 in the second place", {"03/05/2024", "04/13/2024"}, MDY},
        {"a day above 12 in the first place", {"13/05/2024", "03/05/2024"}, DMY},
        {"ambiguous column is month first", {"03/05/2024"}, MDY},
        {"one reads each way: the first tried wins", {"2024-03-05", "03/05/2024"}, YMD},
        {"ISO column", {"2024-03-05", "2024-03-06", "garbage"}, YMD},
        {"blank samples are dropped", {"  ", "", "13/05/2024"}, DMY},
        {"no samples", {}, std::nullopt},
        {"only blank samples", {" ", "\t"}, std::nullopt},
        {"nothing reads", {"pending", "n/a"}, std::nullopt},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(detectDateLayout(c.samples), c.expected);
        // The overload taking views must agree with the one taking strings. The views point into
        // c.samples, which outlives them.
        std::vector<std::string_view> views(c.samples.begin(), c.samples.end());
        EXPECT_EQ(detectDateLayout(views), c.expected);
    }
}

TEST(DateLayoutNames, StoredTextsLabelsAndJSON) {
    // Fixes the order of the list as well as its contents.
    EXPECT_EQ(kAllDateLayouts, (std::array<DateLayout, 3>{MDY, YMD, DMY}));
    const struct {
        DateLayout layout;
        const char* raw;
        const char* label;
    } kCases[] = {
        {MDY, "monthDayYear", "Month/Day/Year"},
        {YMD, "yearMonthDay", "Year-Month-Day"},
        {DMY, "dayMonthYear", "Day/Month/Year"},
    };
    // Each name has to survive the way out and back, both as plain text and through JSON.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(rawValue(c.layout), c.raw);
        EXPECT_EQ(label(c.layout), c.label);
        EXPECT_EQ(dateLayoutFromRawValue(c.raw), c.layout);
        EXPECT_EQ(nlohmann::ordered_json(c.layout), c.raw);
        EXPECT_EQ(nlohmann::ordered_json(c.raw).get<DateLayout>(), c.layout);
    }
    // The look-up is case-sensitive and takes only the stored name, not the label shown to people.
    EXPECT_EQ(dateLayoutFromRawValue("MonthDayYear"), std::nullopt);
    EXPECT_EQ(dateLayoutFromRawValue("Month/Day/Year"), std::nullopt);
    EXPECT_EQ(dateLayoutFromRawValue(""), std::nullopt);
    // JSON with an unknown name or a value that is no text must throw, so a damaged setting cannot
    // quietly turn into some layout.
    EXPECT_THROW((void)nlohmann::json("mdy").get<DateLayout>(), nlohmann::json::exception);
    EXPECT_THROW((void)nlohmann::json(0).get<DateLayout>(), nlohmann::json::exception);
}

}  // namespace
}  // namespace mossbridge
