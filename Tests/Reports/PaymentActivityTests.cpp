/*
 * Checks the report that groups a ledger's service payments into lines, one per counterparty and
 * service. Each test starts from household(), which supplies the people, accounts and shown
 * services, adds payments built mostly by filed(), then passes the built ledger and a filter to
 * PaymentActivity::build. The service is recognised from the raw text, and so is the counterparty
 * unless the payment has a merchant, so the wording of those strings is part of the test input.
 * Expectations cover line ids and order, sent and received totals, the transaction ids behind them
 * and the howCounted labels.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "Ledger/Ledger.h"
#include "LedgerFixtures.h"
#include "Reports/PaymentActivity.h"
#include "Reports/ReportFilter.h"

namespace mossbridge {
namespace {

using Fixtures::day;
using Fixtures::id;

constexpr std::uint64_t kAnna = 1;
constexpr std::uint64_t kChecking = 10, kEuroAccount = 11;
constexpr std::uint64_t kDining = 20, kCafe = 30;

// Must stay above kWholeMarch, which copies it during initialization; globals in one source file
// are initialized from top to bottom.
const DateSpan kMarch(day(2026, 3, 1), day(2026, 3, 31));

// Makes a payment that is already confirmed and matched by hand, so tests vary just the kind,
// category and account. Negative amounts are money sent, positive ones money received. No currency
// is passed on, so a payment on the euro account needs its currency set afterwards.
LedgerTransaction filed(std::uint64_t n, LocalDate date, Cents amount, std::string raw,
                        TransactionKind kind = TransactionKind::expense,
                        std::optional<std::uint64_t> category = std::nullopt, std::uint64_t account = kChecking) {
    LedgerTransaction t = Fixtures::transaction(id(n), id(account), date, amount, std::move(raw));
    t.kind = kind;
    if (category) t.categoryID = id(*category);
    t.review = ReviewState::confirmed;
    t.method = MatchMethod::manual;
    return t;
}

// The dollar report most tests use. Both ends of the span count, so payments on March 1 and March
// 31 are in.
const ReportFilter kWholeMarch(kMarch, {}, {}, "USD", std::nullopt, false, false, PeopleMode::assigned);

// Anna carries the alias "Anna Lee", which lets a payment to ANNA LEE be recognised as staying
// inside the household. The default argument matches the default of LedgerSettings, checked at the
// end of the first test.
Fixtures::LedgerBuilder household(std::vector<PaymentService> shown = {PaymentService::zelle}) {
    Fixtures::LedgerBuilder b;
    b.add(Fixtures::person(id(kAnna), "Anna", {"Anna Lee"}))
        .add(Fixtures::account(id(kChecking), "Checking", AccountType::checking, {id(kAnna)}))
        .add(Fixtures::account(id(kEuroAccount), "Euro Account", AccountType::checking, {id(kAnna)}, "EUR"))
        .add(Fixtures::category(id(kDining), "Dining"))
        .add(Fixtures::merchant(id(kCafe), "Corner Cafe"));
    // The lambda captures by reference, so the move empties this function's own copy of the list
    // and leaves the caller's vector alone.
    b.ledger.updateSettings([&](LedgerSettings& settings) { settings.paymentServices = std::move(shown); });
    return b;
}

const std::vector<PaymentService> kAllServices{PaymentService::zelle, PaymentService::venmo, PaymentService::cashApp,
                                               PaymentService::paypal, PaymentService::appleCash};

// One payment to the same person through each service.
void addOnePerService(Fixtures::LedgerBuilder& b) {
    // Amounts rise by 1000 per service so that each total is distinct and the line order is
    // predictable: the largest comes first, which reverses the order in which they are added.
    b.add(filed(100, day(2026, 3, 2), -1000, "ZELLE TO ANA RUIZ"))
        .add(filed(101, day(2026, 3, 2), -2000, "VENMO *ANA RUIZ"))
        .add(filed(102, day(2026, 3, 2), -3000, "CASH APP*ANA RUIZ"))
        .add(filed(103, day(2026, 3, 2), -4000, "PAYPAL *ANA RUIZ"))
        .add(filed(104, day(2026, 3, 2), -5000, "APPLE CASH SENT TO ANA RUIZ"))
        .add(filed(105, day(2026, 3, 2), -6000, "CORNER CAFE #12"));  // no service
}

// Keeps the report's order, so comparing the result checks the ranking as well as the set of
// lines.
std::vector<std::string> lineIDs(const PaymentActivity& activity) {
    std::vector<std::string> ids;
    for (const PaymentActivityLine& line : activity.lines) ids.push_back(line.id);
    return ids;
}

// The cafe payment of 6000 names no service and must stay out even with all five shown: 1000 +
// 2000 + 3000 + 4000 + 5000 gives 15000. For Venmo and PayPal, 2000 + 4000 gives 6000, with PayPal
// first because its total is larger.
TEST(PaymentActivityTest, ShowsOnlyTheServicesTheSettingsChoose) {
    const struct {
        const char* name;
        std::vector<PaymentService> shown;
        std::vector<std::string> lines;
        Cents sent;
    } kCases[] = {
        {"default: Zelle alone", {PaymentService::zelle}, {"zelle:key:ANA RUIZ"}, 1000},
        {"none", {}, {}, 0},
        {"Venmo and PayPal",
         {PaymentService::paypal, PaymentService::venmo},
         {"paypal:key:ANA RUIZ", "venmo:key:ANA RUIZ"},
         6000},
        {"all five, one line per service",
         kAllServices,
         {"appleCash:key:ANA RUIZ", "paypal:key:ANA RUIZ", "cashApp:key:ANA RUIZ", "venmo:key:ANA RUIZ",
          "zelle:key:ANA RUIZ"},
         15000},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Fixtures::LedgerBuilder b = household(c.shown);
        addOnePerService(b);
        const PaymentActivity activity = PaymentActivity::build(b.build(), kWholeMarch);
        EXPECT_EQ(lineIDs(activity), c.lines);
        EXPECT_EQ(activity.sent, c.sent);
        EXPECT_EQ(activity.received, 0);
        // The id keeps the upper-case key from the raw text, while the displayed name is the same
        // key in title case.
        for (const PaymentActivityLine& line : activity.lines) EXPECT_EQ(line.name, "Ana Ruiz");
    }
    EXPECT_EQ(LedgerSettings().paymentServices, std::vector<PaymentService>{PaymentService::zelle});
}

TEST(PaymentActivityTest, CountsOnlyPostedActivePaymentsInTheSpanAndScope) {
    Fixtures::LedgerBuilder b = household();
    // Sent amounts double from one payment to the next, so a wrong total shows which payment
    // slipped in: 7000 instead of 3000 would mean the February one, 4000, was counted.
    b.add(filed(200, day(2026, 3, 1), -1000, "ZELLE TO CARL DIAZ"))     // first day
        .add(filed(201, day(2026, 3, 31), -2000, "ZELLE TO CARL DIAZ"))  // last day
        .add(filed(202, day(2026, 2, 28), -4000, "ZELLE TO CARL DIAZ"))
        .add(filed(203, day(2026, 4, 1), -8000, "ZELLE TO CARL DIAZ"));
    LedgerTransaction pending = filed(204, day(2026, 3, 10), -16000, "ZELLE TO CARL DIAZ");
    pending.status = TransactionStatus::pending;
    LedgerTransaction voided = filed(205, day(2026, 3, 10), -32000, "ZELLE TO CARL DIAZ");
    voided.voided = true;
    LedgerTransaction superseded = filed(206, day(2026, 3, 10), -64000, "ZELLE TO CARL DIAZ");
    superseded.status = TransactionStatus::pending;
    // Points at 201, which is counted in its own right.
    superseded.supersededBy = id(201);
    b.add(pending).add(voided).add(superseded);
    LedgerTransaction euro = filed(207, day(2026, 3, 10), -128000, "ZELLE TO CARL DIAZ", TransactionKind::expense,
                                   std::nullopt, kEuroAccount);
    euro.currency = "EUR";
    b.add(euro);
    // Held in euros on a dollar account: never added to dollars.
    b.add(Fixtures::transaction(id(208), id(kChecking), day(2026, 3, 10), -256000, "ZELLE TO CARL DIAZ", "EUR"));
    // Every kind counts, undecided ones too.
    b.add(filed(209, day(2026, 3, 11), 500, "ZELLE FROM CARL DIAZ", TransactionKind::unknown));
    const Ledger ledger = b.build();

    const PaymentActivity activity = PaymentActivity::build(ledger, kWholeMarch);
    // Stops the test here if the count is wrong, since indexing lines[0] of an empty vector would
    // be undefined behaviour.
    ASSERT_EQ(activity.lines.size(), 1u);
    EXPECT_EQ(activity.lines[0].transactionIDs, (std::vector<UUID>{id(200), id(201), id(209)}));
    EXPECT_EQ(activity.sent, 3000);
    EXPECT_EQ(activity.received, 500);
    // Labels are distinct and sorted by text, not listed per payment: 200 and 201 share
    // "Spending", and 209 gives "Needs review" because its kind is unknown, although filed() marks
    // it confirmed.
    EXPECT_EQ(activity.lines[0].howCounted, (std::vector<std::string>{"Needs review", "Spending"}));

    // Once posted, the pending payment counts.
    Ledger posted = ledger;
    posted.transactions.update(id(204), [](LedgerTransaction& t) { t.status = TransactionStatus::posted; });
    EXPECT_EQ(PaymentActivity::build(posted, kWholeMarch).sent, 3000 + 16000);

    // The euro account's payment counts in a euro report, and only there.
    const ReportFilter euros(kMarch, {}, {}, "EUR", std::nullopt, false, false, PeopleMode::assigned);
    const PaymentActivity inEuros = PaymentActivity::build(ledger, euros);
    // Payment 208 is in euros but sits on the dollar account, so it is missing here too: the
    // account's currency and the payment's must both match the report.
    EXPECT_EQ(inEuros.transactionIDs, std::vector<UUID>{id(207)});
}

TEST(PaymentActivityTest, TotalsPerCounterpartyAndService) {
    Fixtures::LedgerBuilder b = household(kAllServices);
    // Dana appears under two services and so gets two lines. The zero payment 302 adds nothing to
    // the totals but still contributes its id and its "Income" label.
    b.add(filed(300, day(2026, 3, 2), -2500, "ZELLE TO DANA PARK", TransactionKind::expense, kDining))
        .add(filed(301, day(2026, 3, 3), 1000, "ZELLE FROM DANA PARK", TransactionKind::expense, kDining))
        .add(filed(302, day(2026, 3, 4), 0, "ZELLE FROM DANA PARK", TransactionKind::income))
        .add(filed(303, day(2026, 3, 5), -700, "VENMO *DANA PARK", TransactionKind::expense));
    // Filed under a merchant: keyed by the merchant, named by it.
    LedgerTransaction cafe = filed(304, day(2026, 3, 6), -450, "ZELLE TO CORNER CAFE LLC", TransactionKind::expense);
    cafe.merchantID = id(kCafe);
    b.add(cafe);
    const PaymentActivity activity = PaymentActivity::build(b.build(), kWholeMarch);

    ASSERT_EQ(activity.lines.size(), 3u);
    const PaymentActivityLine& dana = activity.lines[0];
    EXPECT_EQ(dana.id, "zelle:key:DANA PARK");
    EXPECT_EQ(dana.name, "Dana Park");
    EXPECT_EQ(dana.service, PaymentService::zelle);
    EXPECT_EQ(dana.sent, 2500);
    EXPECT_EQ(dana.received, 1000);
    // Net is received minus sent: 1000 - 2500 = -1500.
    EXPECT_EQ(dana.net(), -1500);
    EXPECT_EQ(dana.transactionIDs, (std::vector<UUID>{id(300), id(301), id(302)}));
    // A positive amount on an expense reads as "Paying back", a negative one as "Spending", each
    // followed by the category when there is one.
    EXPECT_EQ(dana.howCounted, (std::vector<std::string>{"Income", "Paying back: Dining", "Spending: Dining"}));

    EXPECT_EQ(activity.lines[1].id, "venmo:key:DANA PARK");
    EXPECT_EQ(activity.lines[1].service, PaymentService::venmo);
    // With a merchant set, the id holds the merchant's id text in place of "key:" and the name
    // from the raw text.
    EXPECT_EQ(activity.lines[2].id, "zelle:" + id(kCafe).text());
    EXPECT_EQ(activity.lines[2].name, "Corner Cafe");

    EXPECT_EQ(activity.sent, 2500 + 700 + 450);
    EXPECT_EQ(activity.received, 1000);
    EXPECT_EQ(activity.net(), 1000 - 3650);
    EXPECT_EQ(activity.transactionIDs, (std::vector<UUID>{id(300), id(301), id(302), id(303), id(304)}));
}

TEST(PaymentActivityTest, LinesByTotalThenIdAndIdsByIdText) {
    Fixtures::LedgerBuilder b = household();
    // Visited by id, whatever the dates: the line's ids ascend by id text.
    b.add(filed(0x402, day(2026, 3, 1), -1000, "ZELLE TO BELLA B"))
        .add(filed(0x401, day(2026, 3, 20), 1000, "ZELLE FROM BELLA B"))
        .add(filed(0x403, day(2026, 3, 5), -2000, "ZELLE TO AARON A"))
        .add(filed(0x404, day(2026, 3, 5), -5000, "ZELLE TO CARA C"));
    const PaymentActivity activity = PaymentActivity::build(b.build(), kWholeMarch);
    // Cara 5000; Aaron and Bella tie at 2000 and go by id text.
    EXPECT_EQ(lineIDs(activity),
              (std::vector<std::string>{"zelle:key:CARA C", "zelle:key:AARON A", "zelle:key:BELLA B"}));
    // 0x401 is dated March 20 and 0x402 March 1, yet 0x401 comes first. Bella's 2000 is 1000 sent
    // plus 1000 received, so ranking uses the sum of both directions, not the net, which would be
    // zero.
    EXPECT_EQ(activity.lines[2].transactionIDs, (std::vector<UUID>{id(0x401), id(0x402)}));
    // The report's own list follows the line order, then the id order within each line, so it is
    // not ascending overall.
    EXPECT_EQ(activity.transactionIDs, (std::vector<UUID>{id(0x404), id(0x403), id(0x401), id(0x402)}));
}

TEST(PaymentActivityTest, HouseholdTransfersAreToldApart) {
    Fixtures::LedgerBuilder b = household(kAllServices);
    // A transfer to a household member is labelled apart from a transfer to an outsider such as
    // Carl. The kind still matters: 502 also goes to Anna, but as an expense it reads as spending.
    b.add(filed(500, day(2026, 3, 2), -3000, "ZELLE TO ANNA LEE", TransactionKind::transfer))
        .add(filed(501, day(2026, 3, 3), 1000, "ZELLE FROM ANNA LEE", TransactionKind::transfer))
        .add(filed(502, day(2026, 3, 4), -800, "ZELLE TO ANNA LEE", TransactionKind::expense, kDining))
        .add(filed(503, day(2026, 3, 5), -500, "VENMO *CARL DIAZ", TransactionKind::transfer))
        .add(filed(504, day(2026, 3, 6), -500, "VENMO *CARL DIAZ", TransactionKind::transfer));
    const PaymentActivity activity = PaymentActivity::build(b.build(), kWholeMarch);
    ASSERT_EQ(activity.lines.size(), 2u);
    EXPECT_EQ(activity.lines[0].id, "zelle:key:ANNA LEE");
    EXPECT_EQ(activity.lines[0].howCounted,
              (std::vector<std::string>{"Household, not counted", "Spending: Dining"}));
    EXPECT_EQ(activity.lines[1].id, "venmo:key:CARL DIAZ");
    // Two transfers to Carl give a single label, since repeats are dropped.
    EXPECT_EQ(activity.lines[1].howCounted, std::vector<std::string>{"Not counted"});
}

TEST(PaymentActivityTest, SumsClampInsteadOfWrapping) {
    Fixtures::LedgerBuilder b = household();
    // One such amount fits, but two together exceed the maximum, and signed overflow would be
    // undefined behaviour.
    const Cents huge = std::numeric_limits<Cents>::max() - 10;
    b.add(filed(600, day(2026, 3, 2), huge, "ZELLE FROM HUGO I", TransactionKind::income))
        .add(filed(601, day(2026, 3, 3), huge, "ZELLE FROM HUGO I", TransactionKind::income))
        .add(filed(602, day(2026, 3, 4), std::numeric_limits<Cents>::min(), "ZELLE TO IRIS J"));
    const PaymentActivity activity = PaymentActivity::build(b.build(), kWholeMarch);
    ASSERT_EQ(activity.lines.size(), 2u);
    EXPECT_EQ(activity.lines[0].received, std::numeric_limits<Cents>::max());
    EXPECT_EQ(activity.lines[1].sent, std::numeric_limits<Cents>::max());
    EXPECT_EQ(activity.received, std::numeric_limits<Cents>::max());
    EXPECT_EQ(activity.sent, std::numeric_limits<Cents>::max());
    // Both totals sit at the maximum, so their difference is exactly zero.
    EXPECT_EQ(activity.net(), 0);
}

}  // namespace
}  // namespace mossbridge
