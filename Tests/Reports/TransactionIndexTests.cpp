// The reports read the ledger through a transaction index kept per revision, and unusual charges take a sliding
// window's median. These tests check each fast path against a plain reading of the ledger (every record walked,
// every window copied and its median taken afresh) on random ledgers with ties, same-day charges, empty and
// even-sized windows, other currencies, people scopes and records the ledger no longer knows; and check that an
// index never outlives the revision it describes.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Ledger/Ledger.h"
#include "LedgerFixtures.h"
#include "Matching/MerchantText.h"
#include "Matching/PaymentServices.h"
#include "Reports/Insights.h"
#include "Reports/PaymentActivity.h"
#include "Reports/ReportEngine.h"
#include "Reports/ReportFilter.h"
#include "Reports/TransactionIndex.h"
#include "Reports/ZelleActivity.h"

namespace mossbridge {
namespace {

using Fixtures::day;
using Fixtures::id;

// Builds seeded random ledgers and compares what Insights, ReportEngine, ZelleActivity and
// PaymentActivity return with the same figures worked out by simple loops over
// ledger.transactions. plainGroups collects the charges of each merchant identity and feeds both
// plainUnusual and plainRecurringGroups, while plainReportOrder and plainServiceIDs pick the
// transactions that reports and service summaries should count. The plain side still calls
// filter.includes, merchantIdentity and Insights::median, so what is compared is the choice, order
// and windowing of records, not those helpers. The later tests edit copies of a ledger and check
// through TransactionIndex::of when two ledgers share an index and when they must not.
constexpr std::uint64_t kAlex = 1, kSam = 2;
// randomLedger never adds kGoneAccount or, further down, kGoneMerchant to the ledger, yet it gives
// their ids to transactions, so lookups that find nothing are exercised too.
constexpr std::uint64_t kChecking = 10, kAlexCard = 11, kEuroAccount = 12, kGoneAccount = 13;
constexpr std::uint64_t kStreaming = 30, kGym = 31, kGoneMerchant = 39;
constexpr std::uint64_t kDining = 20, kGroceries = 21;

// Random charges fall between these two days, both included. kToday also serves as the "as of"
// date for reports and recurring charges, so no result depends on the clock.
const LocalDate kFirstDay = day(2024, 1, 1);
const LocalDate kToday = day(2025, 9, 10);

// A random household: a few accounts (one in euros, one the ledger lacks), merchants (one it lacks), bank texts
// that read as services or not, amounts drawn from a short list so that medians tie and windows repeat, and a
// share of pending, voided, superseded and other-currency rows.
Ledger randomLedger(unsigned seed, int count) {
    // The seed alone drives the draws, so a failing seed named in a trace can be run again in the
    // same build. Adding, removing or moving a pick shifts every draw after it and so changes the
    // ledgers of all seeds.
    std::mt19937 random(seed);
    // Gives a number from 0 to n - 1, so it can index an array of n entries directly. n must be
    // above zero, and the literal sizes passed below must be kept in step with the arrays.
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    Fixtures::LedgerBuilder b;
    b.add(Fixtures::person(id(kAlex), "Alex", {"ALEX RIVERA"}))
        .add(Fixtures::person(id(kSam), "Sam"))
        .add(Fixtures::account(id(kChecking), "Joint Checking", AccountType::checking, {id(kAlex), id(kSam)}))
        .add(Fixtures::account(id(kAlexCard), "Alex's Card", AccountType::creditCard, {id(kAlex)}))
        .add(Fixtures::account(id(kEuroAccount), "Euro Account", AccountType::checking, {}, "EUR"))
        .add(Fixtures::category(id(kDining), "Dining"))
        .add(Fixtures::category(id(kGroceries), "Groceries"))
        .add(Fixtures::merchant(id(kStreaming), "Streamflix"))
        .add(Fixtures::merchant(id(kGym), "Iron Gym"));
    const char* kTexts[] = {"STREAMFLIX 866-555-0100", "CORNER CAFE 12",   "CORNER CAFE 98",
                            "ZELLE TO ALEX RIVERA",   "ZELLE FROM JO",    "VENMO *BOB",
                            "PAYPAL *SHOP",           "SAFEWAY #1234",    "SHELL OIL 5544"};
    // Repeated entries are weights: -1000 is drawn twice as often as -1500. -3000 and -3001 lie
    // one cent apart, to tell a rounded median from a dropped fraction, -25000 and -40000 are
    // large enough for the first-charge rule, and the two positive amounts can land on an expense,
    // which isCharge then rejects.
    const Cents kAmounts[] = {-1000, -1000, -1500, -3000, -3001, -9000, -25000, -40000, 500, 120000};
    const std::uint64_t kAccounts[] = {kChecking, kChecking, kAlexCard, kAlexCard, kEuroAccount, kGoneAccount};
    // Two draws in five leave the transaction without a merchant, so its identity has to come from
    // elsewhere than a merchant id.
    const std::optional<std::uint64_t> kMerchants[] = {std::nullopt, std::nullopt, kStreaming, kGym, kGoneMerchant};
    const TransactionKind kKinds[] = {TransactionKind::expense, TransactionKind::expense, TransactionKind::expense,
                                      TransactionKind::income, TransactionKind::transfer, TransactionKind::unknown};
    // 618 days lie between the two dates, so pick(days + 1) draws 0 to 618 and can hit the last
    // day as well as the first.
    const int days = static_cast<int>(kToday.dayNumber() - kFirstDay.dayNumber());
    for (int i = 0; i < count; ++i) {
        // Drawn before the transaction is built because the currency depends on it: rows of the
        // euro account are in EUR, and of the others about one in twenty is in CAD.
        const std::uint64_t account = kAccounts[pick(6)];
        LedgerTransaction t = Fixtures::transaction(
            id(1000 + static_cast<std::uint64_t>(i)), id(account),
            LocalDate::fromDayNumber(kFirstDay.dayNumber() + pick(days + 1)), kAmounts[pick(10)],
            kTexts[pick(9)], account == kEuroAccount ? "EUR" : (pick(20) == 0 ? "CAD" : "USD"));
        t.kind = kKinds[pick(6)];
        if (const auto merchant = kMerchants[pick(5)]) t.merchantID = id(*merchant);
        if (t.kind == TransactionKind::expense) t.categoryID = id(pick(3) == 0 ? kGroceries : kDining);
        if (pick(10) == 0) t.status = TransactionStatus::pending;
        if (pick(25) == 0) t.voided = true;
        // Random transactions are numbered from 1000, so 999 names no record in the ledger: the
        // replacement itself cannot be found.
        if (pick(30) == 0) t.supersededBy = id(999);
        // About a quarter of the rows get an assignment of their own. The rest keep what the
        // fixture gave them, so people scopes meet both.
        if (pick(4) == 0) {
            const int who = pick(3);
            t.spendingAssignment = who == 0   ? SpendingAssignment::person(id(kAlex))
                                   : who == 1 ? SpendingAssignment::shared()
                                              : SpendingAssignment::unassigned();
        }
        b.add(std::move(t));
    }
    // Steady series, so that recurring has charges to judge: monthly under a merchant, weekly by bank text only.
    for (int i = 0; i < 20; ++i) {
        // Ids from 500000 here and 600000 below stay clear of the random rows as long as count is
        // under 499,000. The twentieth charge falls on 1 August 2025, before kToday, and about one
        // in four costs a dollar more.
        LedgerTransaction t = Fixtures::transaction(id(500000 + static_cast<std::uint64_t>(i)), id(kAlexCard),
                                                    kFirstDay.addingMonths(i), pick(4) == 0 ? -1599 : -1499,
                                                    "STREAMFLIX 866-555-0100");
        t.kind = TransactionKind::expense;
        t.merchantID = id(kStreaming);
        b.add(std::move(t));
    }
    for (int i = 0; i < 80; ++i) {
        // pick(2) moves a charge by up to one day, so neighbours are 6 to 8 days apart. The last
        // falls at most 7 * 79 + 1 = 554 days after the first day, within the 618. No merchantID
        // is set, which leaves only the text to group by.
        LedgerTransaction t = Fixtures::transaction(id(600000 + static_cast<std::uint64_t>(i)), id(kChecking),
                                                    LocalDate::fromDayNumber(kFirstDay.dayNumber() + 7 * i + pick(2)),
                                                    -2500, "IRON GYM DUES");
        t.kind = TransactionKind::expense;
        b.add(std::move(t));
    }
    Ledger ledger = b.build();
    // plainServiceIDs reads this same list and leaves out a detected service that is not on it.
    ledger.updateSettings([](LedgerSettings& settings) {
        settings.paymentServices = {PaymentService::zelle, PaymentService::venmo, PaymentService::paypal};
    });
    return ledger;
}

// The order matters to the thread test, which takes entry 0 (all people, USD) and entry 3 (Alex's
// scope) by position. Put new filters at the end.
std::vector<ReportFilter> filtersFor(DateSpan span) {
    return {
        ReportFilter(span, {}, {}, "USD", std::nullopt, false, false, PeopleMode::assigned),
        ReportFilter(span, {}, {}, "EUR", std::nullopt, false, false, PeopleMode::assigned),
        ReportFilter(span, {}, {id(kAlexCard)}, "USD", std::nullopt, false, false, PeopleMode::assigned),
        ReportFilter(span, {id(kAlex)}, {}, "USD", false, false, true, PeopleMode::assigned),
        ReportFilter(span, {id(kAlex)}, {}, "USD", false, true, false, PeopleMode::cards),
        ReportFilter(span, {}, {}, "USD", false, true, true, PeopleMode::assigned),
    };
}

// ---- plain readings of the ledger

bool isCharge(const LedgerTransaction& t) {
    // The amount must be strictly negative, so an expense of zero or with money coming in is no
    // charge. Callers rely on this when they negate the amount and expect a positive figure.
    return t.isActive() && t.status == TransactionStatus::posted && t.kind == TransactionKind::expense && t.amount < 0;
}

// In-scope charges up to `last` by identity id, each in date order, same-day charges by id.
std::map<std::string, std::vector<const LedgerTransaction*>> plainGroups(const Ledger& ledger,
                                                                         const ReportFilter& filter, LocalDate last) {
    // The pointers lead into ledger.transactions, so the result may be used only while that ledger
    // lives and is not edited.
    std::map<std::string, std::vector<const LedgerTransaction*>> groups;
    for (const LedgerTransaction& t : ledger.transactions) {
        // Only the upper end is cut here, with the day `last` itself kept. Charges before the span
        // must stay in, since the windows of its first days reach back to them.
        if (!isCharge(t) || last < t.date || !filter.includes(t, ledger)) continue;
        groups[ReportEngine::merchantIdentity(t, ledger).id].push_back(&t);
    }
    for (auto& [key, charges] : groups) {
        // Comparing ids after dates leaves no ties between different transactions, so the order
        // does not depend on how the ledger stores them.
        std::sort(charges.begin(), charges.end(), [](const LedgerTransaction* a, const LedgerTransaction* b) {
            return a->date != b->date ? a->date < b->date : a->id < b->id;
        });
    }
    return groups;
}

// Judges each charge in the span against its own group's earlier charges. With three or more in
// the window, it is unusual at three times their median and at least 2500 cents above it. With no
// earlier charge at all, it is unusual from 20000 cents. One or two in the window, or only older
// ones, give no entry.
std::vector<UnusualCharge> plainUnusual(const Ledger& ledger, const ReportFilter& filter) {
    std::vector<UnusualCharge> entries;
    for (const auto& [key, charges] : plainGroups(ledger, filter, filter.span.end)) {
        for (const LedgerTransaction* t : charges) {
            if (!filter.span.contains(t->date)) continue;
            const Cents amount = -t->amount;
            std::vector<Cents> window;
            bool anyEarlier = false;
            for (const LedgerTransaction* other : charges) {
                // Strictly earlier days only, which leaves out the charge itself and the others of
                // its day, whatever their ids.
                if (!(other->date < t->date)) continue;
                // Set before the window is checked: a charge 200 days back is too old for the
                // median but still means that this one is not the first.
                anyEarlier = true;
                // 179 days back is the oldest day let in, so the window and the charge's own day
                // together cover 180 days.
                if (t->date.dayNumber() - other->date.dayNumber() <= 179) window.push_back(-other->amount);
            }
            const std::string name = ReportEngine::merchantIdentity(*t, ledger).name;
            if (window.size() >= 3) {
                const Cents usual = Insights::median(window);
                // The first test also keeps the division below away from zero. With a usual 2000,
                // a charge of 5999 fails because 6000 is more. With a usual 1000, 3400 passes the
                // threefold test but is only 2400 above, so it fails as well, while 3500 is
                // exactly 2500 above and stays.
                if (usual < 1 || 3 * usual > amount || amount - usual < 2500) continue;
                // The multiple is a whole-number division, so 3500 against 1000 reads "About 3×".
                // Entries are compared whole, so this wording has to match that of
                // Insights::unusual to the letter.
                entries.push_back(UnusualCharge{t->id, name, t->date, amount, usual,
                                                "About " + std::to_string(amount / usual) + "\u00D7 your usual " +
                                                    Money::format(usual, filter.currency) + " at " + name + "."});
            } else if (!anyEarlier && amount >= 20000) {
                // The absent usual amount marks a first charge, and the cross-check below tells
                // the two kinds apart by it.
                entries.push_back(UnusualCharge{t->id, name, t->date, amount, std::nullopt,
                                                "First charge at " + name + ", and a large one."});
            }
        }
    }
    // Largest amount first, and the higher id first among equal amounts. The tests compare lists
    // in order, so the tie rule counts as much as the amounts.
    std::sort(entries.begin(), entries.end(), [](const UnusualCharge& a, const UnusualCharge& b) {
        return a.amount != b.amount ? a.amount > b.amount : b.transactionID < a.transactionID;
    });
    return entries;
}

// The groups recurring judges, as (identity id, ids oldest first): the fast path must see the same charges.
std::vector<std::pair<std::string, std::vector<UUID>>> plainRecurringGroups(const Ledger& ledger,
                                                                            const ReportFilter& filter,
                                                                            LocalDate asOf) {
    std::vector<std::pair<std::string, std::vector<UUID>>> groups;
    // The cut is at asOf and not at the end of the filter's span, so charges after the span can
    // still belong to a group.
    for (const auto& [key, charges] : plainGroups(ledger, filter, asOf)) {
        std::vector<UUID> ids;
        for (const LedgerTransaction* t : charges) ids.push_back(t->id);
        groups.emplace_back(key, std::move(ids));
    }
    return groups;
}

// Unlike isCharge, this does not look at the sign of the amount, so an expense with money coming
// in counts here though it is never judged unusual.
std::vector<UUID> plainReportOrder(const Ledger& ledger, const ReportFilter& filter, TransactionKind kind) {
    std::vector<const LedgerTransaction*> chosen;
    for (const LedgerTransaction& t : ledger.transactions) {
        if (!t.isActive() || t.status != TransactionStatus::posted || t.kind != kind) continue;
        if (!filter.span.contains(t.date) || !filter.includes(t, ledger)) continue;
        chosen.push_back(&t);
    }
    std::sort(chosen.begin(), chosen.end(), [](const LedgerTransaction* a, const LedgerTransaction* b) {
        return a->date != b->date ? a->date < b->date : a->id < b->id;
    });
    std::vector<UUID> ids;
    for (const LedgerTransaction* t : chosen) ids.push_back(t->id);
    return ids;
}

// The kind is not tested, so transfers and unknown transactions count along with expenses and
// income.
std::vector<UUID> plainServiceIDs(const Ledger& ledger, const ReportFilter& filter, bool zelleOnly) {
    std::vector<const LedgerTransaction*> chosen;
    const auto& shown = ledger.settings->paymentServices;
    for (const LedgerTransaction& t : ledger.transactions) {
        if (!t.isActive() || t.status != TransactionStatus::posted || !filter.span.contains(t.date)) continue;
        if (t.currency != filter.currency || !filter.includes(t, ledger)) continue;
        if (zelleOnly) {
            // This branch ignores the services chosen in the settings, while the other one
            // requires the detected service to be among them.
            if (!ZelleActivity::isZelle(t.rawDescription)) continue;
        } else {
            const auto service = PaymentServices::detect(t.rawDescription);
            if (!service || std::find(shown.begin(), shown.end(), *service) == shown.end()) continue;
        }
        chosen.push_back(&t);
    }
    std::sort(chosen.begin(), chosen.end(), [](const LedgerTransaction* a, const LedgerTransaction* b) {
        return a->date != b->date ? a->date < b->date : a->id < b->id;
    });
    std::vector<UUID> ids;
    for (const LedgerTransaction* t : chosen) ids.push_back(t->id);
    return ids;
}

// Takes its list by value, so the caller's order is kept. Used where only the set of ids is
// compared, not their sequence.
std::vector<UUID> sorted(std::vector<UUID> ids) {
    std::sort(ids.begin(), ids.end());
    return ids;
}

// ---- cross-checks

const DateSpan kSpans[] = {
    DateSpan(day(2025, 1, 1), day(2025, 6, 30)),   // mid-history, windows reach back into 2024
    DateSpan(day(2024, 1, 1), day(2024, 1, 31)),   // the first month: empty windows, first charges
    DateSpan(day(2025, 8, 1), day(2025, 12, 31)),  // runs past the last charge
    DateSpan(day(2030, 1, 1), day(2030, 1, 31)),   // after everything
};

// Twelve seeds, four spans and six filters make 288 comparisons. Each ledger is built once and
// read under all 24 pairs of span and filter, so figures kept from one reading would show up if
// they leaked into the next.
TEST(TransactionIndexCrossCheck, UnusualMatchesEveryWindowCopiedAndItsMedianTakenAfresh) {
    std::size_t measured = 0;
    std::size_t first = 0;
    for (unsigned seed = 1; seed <= 12; ++seed) {
        const Ledger ledger = randomLedger(seed, 1500);
        for (const DateSpan& span : kSpans) {
            for (const ReportFilter& filter : filtersFor(span)) {
                SCOPED_TRACE("seed " + std::to_string(seed) + ", " + span.start.iso() + ", " + filter.currency +
                             ", " + filter.scopeLabel(ledger));
                const std::vector<UnusualCharge> found = Insights::unusual(ledger, filter);
                EXPECT_EQ(found, plainUnusual(ledger, filter));
                for (const UnusualCharge& charge : found) ++(charge.usualAmount ? measured : first);
            }
        }
    }
    // Both kinds were met, so the comparison was of something.
    EXPECT_GT(measured, 50U);
    EXPECT_GT(first, 5U);
}

// Checks in one direction: whatever recurring returns must rest on a full plain group. A group it
// leaves out is no failure, since the plain side does not decide what recurs.
TEST(TransactionIndexCrossCheck, RecurringJudgesTheSameChargesAsAPlainWalk) {
    std::size_t judged = 0;
    for (unsigned seed = 1; seed <= 12; ++seed) {
        const Ledger ledger = randomLedger(seed, 1500);
        for (const ReportFilter& filter : filtersFor(DateSpan(kFirstDay, kToday))) {
            SCOPED_TRACE("seed " + std::to_string(seed) + ", " + filter.currency + ", " + filter.scopeLabel(ledger));
            const auto groups = plainRecurringGroups(ledger, filter, kToday);
            for (const RecurringCharge& charge : Insights::recurring(ledger, filter, kToday)) {
                ++judged;
                const auto group = std::find_if(groups.begin(), groups.end(),
                                                [&](const auto& g) { return g.first == charge.id; });
                // An assertion and not an expectation, because the lines after it read through the
                // iterator.
                ASSERT_NE(group, groups.end()) << charge.id;
                EXPECT_EQ(charge.transactionIDs, group->second);
                EXPECT_EQ(charge.count, static_cast<std::int64_t>(group->second.size()));
                // The ids are oldest first, so the last one carries the latest date. A group is
                // made only when a charge is put in it, so back() has something to return.
                EXPECT_EQ(charge.lastDate, ledger.transaction(group->second.back())->date);
            }
        }
    }
    EXPECT_GT(judged, 20U);
}

TEST(TransactionIndexCrossCheck, ReportsAndServiceSummariesCountWhatAPlainWalkCounts) {
    for (unsigned seed = 1; seed <= 8; ++seed) {
        const Ledger ledger = randomLedger(seed, 1500);
        for (const DateSpan& span : kSpans) {
            for (const ReportFilter& filter : filtersFor(span)) {
                SCOPED_TRACE("seed " + std::to_string(seed) + ", " + span.start.iso() + ", " + filter.currency +
                             ", " + filter.scopeLabel(ledger));
                const Report report = ReportEngine::build(ledger, filter, kToday);
                // Expenses and income are gathered separately and joined, which loses the overall
                // date order. Both sides are therefore sorted by id before they are compared.
                std::vector<UUID> counted = plainReportOrder(ledger, filter, TransactionKind::expense);
                const std::vector<UUID> income = plainReportOrder(ledger, filter, TransactionKind::income);
                counted.insert(counted.end(), income.begin(), income.end());
                EXPECT_EQ(sorted(report.includedIDs), sorted(counted));
                // Compared unsorted, so the order by date and then id is checked too, as it is for
                // the Zelle ids below.
                EXPECT_EQ(report.unknownIDs, plainReportOrder(ledger, filter, TransactionKind::unknown));
                // Merchant lines hold each identity's transactions, in report order, under the plain identity.
                for (const MerchantLine& line : report.topMerchants) {
                    for (const UUID& transactionID : line.transactionIDs) {
                        const MerchantIdentity identity =
                            ReportEngine::merchantIdentity(*ledger.transaction(transactionID), ledger);
                        EXPECT_EQ(identity.id, line.id);
                        EXPECT_EQ(identity.name, line.name);
                    }
                }
                EXPECT_EQ(ZelleActivity::build(ledger, filter).transactionIDs, plainServiceIDs(ledger, filter, true));
                EXPECT_EQ(sorted(PaymentActivity::build(ledger, filter).transactionIDs),
                          sorted(plainServiceIDs(ledger, filter, false)));
            }
        }
    }
}

// ---- the sliding median at its edges

TEST(TransactionIndexCrossCheck, SlidingMedianAtTheEdgesOfTheWindow) {
    const LocalDate start = day(2025, 3, 1);
    // Turns "days before the charge" into a date, so on(0) is the day of the charge itself.
    auto on = [&](int daysBefore) { return LocalDate::fromDayNumber(start.dayNumber() - daysBefore); };
    // Each row states one edge. In the even window the sorted amounts are 900, 1000, 1001 and
    // 5000; the middle two average 1000.5, which becomes 1000. The ties row, at 3500 against 1000,
    // sits exactly on the 2500 limit and still counts.
    const struct {
        const char* name;
        std::vector<std::pair<int, Cents>> history;  // days before the charge, money out
        Cents charge;
        std::optional<Cents> usual;  // absent: not unusual
    } kCases[] = {
        {"odd window", {{10, 1000}, {20, 1200}, {30, 900}}, 5000, 1000},
        {"even window takes the mean of the middle two, fraction dropped", {{5, 1000}, {6, 1001}, {7, 900}, {8, 5000}},
         5000, 1000},
        {"ties in the window", {{5, 1000}, {6, 1000}, {7, 1000}, {8, 1000}}, 3500, 1000},
        {"179 days back is inside", {{179, 1000}, {100, 1000}, {50, 1000}}, 4000, 1000},
        {"180 days back is outside, leaving two", {{180, 1000}, {100, 1000}, {50, 1000}}, 4000, std::nullopt},
        {"same-day charges never count", {{0, 1000}, {0, 1000}, {0, 1000}, {10, 1000}}, 4000, std::nullopt},
        {"less than $25.00 above the median", {{5, 1000}, {6, 1000}, {7, 1000}}, 3400, std::nullopt},
        {"less than three times the median", {{5, 2000}, {6, 2000}, {7, 2000}}, 5999, std::nullopt},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Fixtures::LedgerBuilder b;
        b.add(Fixtures::account(id(kChecking), "Checking")).add(Fixtures::merchant(id(kGym), "Iron Gym"));
        // History ids start at 100, so none can be mistaken for the charge under test, which is 99
        // and is looked up by that id.
        std::uint64_t next = 100;
        for (const auto& [before, out] : c.history) {
            // The table holds money out as positive figures, while the ledger stores it as
            // negative amounts.
            LedgerTransaction t = Fixtures::transaction(id(next++), id(kChecking), on(before), -out, "IRON GYM");
            t.kind = TransactionKind::expense;
            t.merchantID = id(kGym);
            b.add(std::move(t));
        }
        LedgerTransaction t = Fixtures::transaction(id(99), id(kChecking), start, -c.charge, "IRON GYM");
        t.kind = TransactionKind::expense;
        t.merchantID = id(kGym);
        b.add(std::move(t));
        const Ledger ledger = b.build();
        // The span opens a month before the charge, so its window slides rather than starting at the span.
        const ReportFilter filter(DateSpan(on(30), start), {}, {}, "USD", std::nullopt, false, false,
                                  PeopleMode::assigned);
        const std::vector<UnusualCharge> found = Insights::unusual(ledger, filter);
        // History charges from the last 30 days lie in the span as well and could be reported
        // themselves, so the tested charge is searched for by id.
        const auto mine = std::find_if(found.begin(), found.end(), [](const UnusualCharge& u) {
            return u.transactionID == id(99);
        });
        if (c.usual) {
            ASSERT_NE(mine, found.end());
            EXPECT_EQ(mine->usualAmount, c.usual);
        } else {
            EXPECT_EQ(mine, found.end());
        }
        // The table gives an expected result worked out by hand. This line also holds the plain
        // reading to it, across the whole list.
        EXPECT_EQ(found, plainUnusual(ledger, filter));
    }
}

// ---- revisions

TEST(TransactionIndex, AnEditedCopyGetsItsOwnIndexAndTheOriginalKeepsItsFigures) {
    const Ledger original = randomLedger(7, 800);
    const ReportFilter filter(DateSpan(day(2025, 1, 1), day(2025, 6, 30)), {}, {}, "USD", std::nullopt, false,
                              false, PeopleMode::assigned);
    // Read before the copy is edited, so the original's index already exists when the edit is
    // made.
    const std::vector<UnusualCharge> before = Insights::unusual(original, filter);

    Ledger edited = original;
    // Dated inside the span and far above the largest random charge of 40000 cents, so if it is
    // reported at all it must come first in the list.
    LedgerTransaction huge = Fixtures::transaction(id(99999), id(kChecking), day(2025, 3, 3), -5'000'000,
                                                   "IRON GYM");
    huge.kind = TransactionKind::expense;
    huge.merchantID = id(kGym);
    edited.transactions.put(huge);

    const std::vector<UnusualCharge> after = Insights::unusual(edited, filter);
    EXPECT_EQ(after, plainUnusual(edited, filter));
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(after.front().transactionID, id(99999));
    // The addresses are compared because the question is whether both ledgers use one index
    // object, not whether two indexes hold equal content.
    EXPECT_NE(TransactionIndex::of(original).get(), TransactionIndex::of(edited).get());
    // Asked again after the edited copy has been read, to show that the copy's index did not
    // replace or alter the original's.
    EXPECT_EQ(Insights::unusual(original, filter), before);
    EXPECT_EQ(TransactionIndex::of(original).get(), TransactionIndex::of(original).get());
}

TEST(TransactionIndex, AMerchantTheLedgerNoLongerKnowsGroupsByBankTextAgain) {
    const Ledger original = randomLedger(3, 800);
    Ledger edited = original;
    edited.merchants.erase(id(kStreaming));  // the transactions stay as they are, and share the index
    // Erasing a merchant does not part the indexes, so whether a merchant is known must be settled
    // against the ledger being read and not taken from the shared index.
    EXPECT_EQ(TransactionIndex::of(original).get(), TransactionIndex::of(edited).get());
    for (const ReportFilter& filter : filtersFor(DateSpan(day(2025, 1, 1), day(2025, 6, 30)))) {
        EXPECT_EQ(Insights::unusual(edited, filter), plainUnusual(edited, filter));
        for (const RecurringCharge& charge : Insights::recurring(edited, filter, kToday)) {
            // The erased merchant's id must no longer name a group, even though its transactions
            // still carry that merchantID.
            EXPECT_NE(charge.id, id(kStreaming).text());
        }
        for (const MerchantLine& line : ReportEngine::build(edited, filter, kToday).topMerchants) {
            EXPECT_NE(line.id, id(kStreaming).text());
        }
    }
}

TEST(TransactionIndex, APeopleScopeFollowsTheAccountsAndPeopleItWasReadAgainst) {
    const Ledger original = randomLedger(5, 800);
    const ReportFilter alex(DateSpan(day(2025, 1, 1), day(2025, 6, 30)), {id(kAlex)}, {}, "USD", false, false, false,
                            PeopleMode::assigned);
    // Read first, so that anything remembered for Alex's scope on the shared index comes from the
    // original accounts. The edited ledger must then not be given it.
    const std::vector<UUID> before = ReportEngine::build(original, alex, kToday).includedIDs;

    // The joint account's spending becomes Alex's by default: the transactions and their index stay the same.
    Ledger edited = original;
    // Dereferenced without a check because randomLedger always adds this account.
    const std::size_t joint = *edited.accounts.indexWhere([](const Account& a) { return a.id == id(kChecking); });
    edited.accounts.update(joint, [](Account& a) { a.setDefaultAssignment(SpendingAssignment::person(id(kAlex))); });
    EXPECT_EQ(TransactionIndex::of(original).get(), TransactionIndex::of(edited).get());
    const Report after = ReportEngine::build(edited, alex, kToday);
    // Proves that the edit really changed the scope. Without it, the comparison with the plain
    // walk could pass on a ledger where nothing had moved.
    EXPECT_GT(after.includedIDs.size(), before.size());
    std::vector<UUID> counted = plainReportOrder(edited, alex, TransactionKind::expense);
    const std::vector<UUID> income = plainReportOrder(edited, alex, TransactionKind::income);
    counted.insert(counted.end(), income.begin(), income.end());
    EXPECT_EQ(sorted(after.includedIDs), sorted(counted));
    EXPECT_EQ(Insights::unusual(edited, alex), plainUnusual(edited, alex));

    // Without Alex in the household, nothing is Alex's any more.
    Ledger departed = original;
    // The filter still names Alex and the transactions still carry his assignments; only the list
    // of people is emptied.
    departed.people.assign({});
    EXPECT_TRUE(ReportEngine::build(departed, alex, kToday).includedIDs.empty());
    // The original still gives its first answer after two differing ledgers have been read under
    // the same filter.
    EXPECT_EQ(ReportEngine::build(original, alex, kToday).includedIDs, before);
}

// Several threads build reports on copies of one ledger while others edit their own copies: each gets the
// figures a lone thread gets (and under ThreadSanitizer, no race on the kept indexes or their memo).
TEST(TransactionIndex, ThreadsReadingCopiesAndEditingCopiesGetTheFiguresOfALoneThread) {
    const Ledger ledger = randomLedger(11, 1200);
    // The whole household, and a people scope (read once and shared by the threads).
    const std::vector<ReportFilter> filters = {filtersFor(DateSpan(day(2025, 1, 1), day(2025, 6, 30)))[0],
                                               filtersFor(DateSpan(day(2025, 1, 1), day(2025, 6, 30)))[3]};
    // The expected figures come from the plain readings and are complete before any thread starts.
    // From then on the threads only read them, so they need no lock.
    std::vector<std::vector<UnusualCharge>> unusuals;
    std::vector<std::vector<UUID>> zelles;
    for (const ReportFilter& filter : filters) {
        unusuals.push_back(plainUnusual(ledger, filter));
        zelles.push_back(plainServiceIDs(ledger, filter, true));
    }
    std::vector<std::thread> threads;
    // One slot for each thread, with the size fixed beforehand, so no two threads write to the
    // same element and the vector never moves.
    std::vector<int> failures(8, 0);
    for (int i = 0; i < 8; ++i) {
        // i is captured by value because the loop goes on changing it while the threads run. The
        // rest is captured by reference and must outlive them.
        threads.emplace_back([&, i] {
            // Threads 0, 1, 4 and 5 take the first filter, 2, 3, 6 and 7 the second. As odd
            // threads edit and even ones only read, each filter gets two of both.
            const std::size_t which = static_cast<std::size_t>(i / 2 % 2);
            const ReportFilter& filter = filters[which];
            const std::vector<UnusualCharge>& unusual = unusuals[which];
            const std::vector<UUID>& zelle = zelles[which];
            Ledger copy = ledger;
            for (int round = 0; round < 6; ++round) {
                if (i % 2 == 1) {
                    // Ten ids are set aside for each thread, from 50010 for thread 1 to 50075 for
                    // the last round of thread 7, so every round adds a new record. More than ten
                    // rounds would make the ranges overlap.
                    LedgerTransaction t = Fixtures::transaction(id(50000 + static_cast<std::uint64_t>(i * 10 + round)),
                                                                id(kChecking), day(2026, 1, 1), -100, "EDIT");
                    copy.transactions.put(t);  // after the span: the figures stay the same
                }
                if (Insights::unusual(copy, filter) != unusual) ++failures[static_cast<std::size_t>(i)];
                if (ZelleActivity::build(copy, filter).transactionIDs != zelle) ++failures[static_cast<std::size_t>(i)];
            }
        });
    }
    // All threads must be joined before failures is read, and before the locals they refer to go
    // out of scope.
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(failures, std::vector<int>(8, 0));
}

}  // namespace
}  // namespace mossbridge
