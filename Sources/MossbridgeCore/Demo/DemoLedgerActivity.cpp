// The demo's routine months: payrolls, rent, bills, subscriptions, groceries, fuel, meals, shopping, card
// payments and savings, one pass per month over fourteen months.
//
// The draws of one month do not depend on the calendar (only on the month offset), so every build takes the
// same 782 draws in the same order whatever today is; rows that depend on the calendar month draw nothing.

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "Demo/DemoLedgerBuilder.h"

namespace mossbridge::DemoLedger {

namespace {

constexpr std::array<Cents, 12> kElectricity{11842, 13957, 10628, 9845, 8326, 11496,
                                             16284, 18473, 15692, 11854, 9137, 12683};
constexpr std::array<Cents, 12> kGroceries{8742, 12638, 6927, 4356, 15284, 9167, 7458, 11392, 5863, 13124, 8309, 10576};
constexpr std::array<Cents, 12> kDining{2684, 1927, 3456, 675, 2218, 4832, 1743, 1185, 3927, 845, 2563, 1398};
constexpr std::array<const char*, 7> kGroceryStores{"Trader Joe's", "Costco",  "Kroger", "Whole Foods Market",
                                                    "ALDI",         "Target", "Publix"};
constexpr std::array<const char*, 4> kFuelStations{"Shell", "Chevron", "BP", "Love's Travel Stops"};
constexpr std::array<const char*, 8> kDiningPlaces{"Chipotle",      "Panera Bread", "CAVA",        "Starbucks",
                                                   "Jersey Mike's", "First Watch",  "Chick-fil-A", "Scooter's Coffee"};
constexpr std::array<const char*, 8> kShoppingStores{"Target",     "Amazon",            "IKEA", "HomeGoods",
                                                     "Burlington", "Pet Supplies Plus", "REI",  "American Eagle"};

// The month offset with a lighter month: fewer meals out, one shopping trip and a larger savings transfer.
constexpr std::int64_t kLightMonth = 11;

struct Month {
    std::int64_t offset;  // 0 to 13
    LocalDate first;
    int calendarMonth;  // 1 to 12
    std::int64_t length;

    // Day d of the month, clamped to its length.
    LocalDate day(std::int64_t d) const {
        return LocalDate::fromDayNumber(first.dayNumber() + std::min(d, length) - 1);
    }
};

Cents drawn(std::uint64_t value) { return static_cast<Cents>(value); }

void addMonth(Builder& b, const Household& h, const Month& month) {
    const std::int64_t i = month.offset;
    const int m = month.calendarMonth;
    const auto income = TransactionKind::income;
    const auto expense = TransactionKind::expense;
    const auto builtIn = MatchMethod::builtInRule;
    const auto directory = MatchMethod::directory;
    const auto confirmed = ReviewState::confirmed;

    b.add(h.checking, month.day(1), "Example Design Co payroll", m == 12 ? 293436 : 218436, "Salary", income,
          std::nullopt, builtIn);
    b.add(h.checking, month.day(15), "Example Design Co payroll", 218436, "Salary", income, std::nullopt, builtIn);
    b.add(h.checking, month.day(5), "Sample Learning Studio payroll", 183752, "Salary", income, std::nullopt,
          builtIn);
    b.add(h.checking, month.day(20), "Sample Learning Studio payroll", 183752, "Salary", income, std::nullopt,
          builtIn);
    b.add(h.checking, month.day(2), "Demo Homes rent", -185000, "Housing", expense, std::nullopt, builtIn);
    b.add(h.everydayCard, month.day(4), "Netflix", -1799, "Subscriptions");
    b.add(h.travelCard, month.day(9), "Spotify", i < 10 ? -1099 : -1299, "Subscriptions");
    b.add(h.everydayCard, month.day(12), "Apple Services", -299, "Subscriptions");
    b.add(h.everydayCard, month.day(17), "Planet Fitness", -2499, "Health");
    b.add(h.checking, month.day(7), "Xfinity", -7650, "Utilities");
    b.add(h.checking, month.day(14), "AT&T", -8425, "Utilities");
    b.add(h.checking, month.day(23), "Demo Electric Cooperative", -kElectricity[static_cast<std::size_t>(m - 1)],
          "Utilities", expense, std::nullopt, builtIn);

    for (std::int64_t k = 0; k < 4; ++k) {
        const auto a = static_cast<std::int64_t>(b.draw(5));
        const Cents grocery = kGroceries[static_cast<std::size_t>((3 * i + k + a) % 12)];
        const auto bDay = static_cast<std::int64_t>(b.draw(3));
        b.add(h.everydayCard, month.day(3 + 7 * k + bDay), kGroceryStores[static_cast<std::size_t>((i + k) % 7)],
              -grocery, "Groceries");
        const Cents c = drawn(b.draw(2500));
        const auto e = static_cast<std::int64_t>(b.draw(3));
        b.add(k % 2 == 0 ? h.everydayCard : h.travelCard, month.day(5 + 6 * k + e),
              kFuelStations[static_cast<std::size_t>((i + k) % 4)], -(3300 + c), "Transportation");
    }

    const std::int64_t diningPasses = i == kLightMonth ? 5 : 9;
    for (std::int64_t j = 0; j < diningPasses; ++j) {
        const auto a = static_cast<std::int64_t>(b.draw(4));
        const char* place = kDiningPlaces[static_cast<std::size_t>((5 * i + j + a) % 8)];
        const auto bIndex = static_cast<std::int64_t>(b.draw(5));
        const Cents amount = kDining[static_cast<std::size_t>((i + 3 * j + bIndex) % 12)];
        const auto c = static_cast<std::int64_t>(b.draw(26));
        b.add(j % 3 == 0 ? h.travelCard : h.everydayCard, month.day(2 + c), place, -amount, "Dining");
    }

    const std::int64_t shoppingPasses = i == kLightMonth ? 1 : 3;
    for (std::int64_t s = 0; s < shoppingPasses; ++s) {
        const std::string store = kShoppingStores[static_cast<std::size_t>((3 * i + s) % 8)];
        const Cents a = drawn(b.draw(14000));
        const auto day = static_cast<std::int64_t>(b.draw(18));
        b.add(s == 2 ? h.travelCard : h.everydayCard, month.day(8 + day), store, -(2400 + a),
              store == "Pet Supplies Plus" ? "Pets" : "Shopping");
    }

    {
        const auto day = static_cast<std::int64_t>(b.draw(3));
        const Cents amount = 1800 + drawn(b.draw(2800));
        b.add(h.rileyDebit, month.day(6 + day), "Audible", -amount, "Education");
    }
    {
        const auto day = static_cast<std::int64_t>(b.draw(3));
        const Cents amount = 1250 + drawn(b.draw(900));
        b.add(h.rileyDebit, month.day(14 + day), "Chipotle", -amount, "Dining");
    }
    b.add(h.travelCard, month.day(24), "Target", -(2900 + drawn(b.draw(3000))), "Shopping", expense, std::nullopt,
          directory, confirmed, "", std::string("Cardholder: Riley Demo"));
    b.add(h.travelCard, month.day(25), "Cinemark", -(2400 + drawn(b.draw(1600))), "Entertainment");

    if (m == 11 || m == 12) {
        b.add(h.everydayCard, month.day(22), "Amazon", m == 12 ? -48739 : -29864, "Gifts & Donations", expense,
              std::nullopt, directory, confirmed, "Fictional holiday gifts");
        b.add(h.travelCard, month.day(18), "Nordstrom", -21450, "Shopping", expense, std::nullopt, directory,
              confirmed, "Winter clothing");
    } else if (m == 3 || m == 7) {
        b.add(h.travelCard, month.day(11), "Delta Air Lines", -86240, "Travel", expense, std::nullopt, directory,
              confirmed, "Fictional family trip");
        b.add(h.travelCard, month.day(16), "Marriott", -64578, "Travel");
    }
    if (i % 3 == 0) {
        // A refund stays filed as spending, so it offsets the category rather than counting as income.
        b.add(h.everydayCard, month.day(26), "Target", 3299, "Shopping", expense, std::nullopt, directory, confirmed,
              "Returned an unused item");
    }
    b.add(h.savings, month.day(28), "Demo savings interest", 184 + 13 * i, "Interest & Rewards", income,
          std::nullopt, builtIn);

    b.transfer(h.checking, h.savings, month.day(21), i == kLightMonth ? 190000 : 140000,
               "Rainy-day savings transfer");
    b.transfer(h.checking, h.everydayCard, month.day(27), 123482 + drawn(b.draw(30000)), "Everyday card payment");
    b.transfer(h.checking, h.travelCard, month.day(27), 92341 + drawn(b.draw(25000)), "Travel card payment");

    b.add(h.checking, month.day(10), "Casey Example", -4500, "Dining", expense,
          std::string("Zelle payment to Casey Example"), directory, confirmed, "Shared dinner");
    b.add(h.checking, month.day(19), "Morgan Demo", 2500, "Dining", expense, std::string("VENMO PAYMENT MORGAN DEMO"),
          directory, confirmed, "Lunch reimbursement");
}

}  // namespace

void addMonthlyActivity(Builder& builder, const Household& household) {
    for (std::int64_t i = 0; i <= 13; ++i) {
        const LocalDate first = household.start.addingMonths(i);
        addMonth(builder, household, Month{i, first, first.month, first.lastOfMonth().day});
    }
}

}  // namespace mossbridge::DemoLedger
