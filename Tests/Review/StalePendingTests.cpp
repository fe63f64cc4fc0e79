/*
 * Pins down when a pending charge counts as stale: through its age alone, or because another file
 * of the same account reaches far enough past its date. Each row of the case table becomes a
 * ledger with one charge, which goes to ReviewQueue::stalePending together with a chosen "today".
 * Ages and file ends are day offsets from one fixed charge date, so the rows hold whatever the
 * real date is. A second test fixes the order of the result when several charges are stale.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "LedgerFixtures.h"
#include "Review/ReviewAndRules.h"

namespace mossbridge {
namespace {

using Fixtures::day;
using Fixtures::id;

constexpr std::uint64_t kAccount = 10;
constexpr std::uint64_t kOtherAccount = 11;

struct File {
    std::uint64_t batch;
    std::uint64_t account;
    std::optional<int> lastDateAfterCharge;  // days after the charge's date; absent: no last date
};

// With an offset the file starts 20 days before the charge and so spans its date: for a charge of
// 10 March 2025, an offset of 5 gives 18 February to 15 March. Without one, neither date is set.
ImportBatch batch(const File& file, LocalDate chargeDate) {
    ImportBatch record;
    record.id = id(file.batch);
    record.accountID = id(file.account);
    record.fileName = "statement.csv";
    if (file.lastDateAfterCharge) {
        record.lastDate = chargeDate.addingDays(*file.lastDateAfterCharge);
        record.firstDate = chargeDate.addingDays(-20);
    }
    return record;
}

// Batch 50 is the charge's own file in the table below, and 51 is a different one. Passing
// std::nullopt leaves the charge without a batch.
LedgerTransaction charge(std::uint64_t n, LocalDate date, std::optional<std::uint64_t> batchID = 50) {
    LedgerTransaction t = Fixtures::transaction(id(n), id(kAccount), date, -1299, "CORNER CAFE #12");
    t.status = TransactionStatus::pending;
    if (batchID) t.batchID = id(*batchID);
    return t;
}

TEST(StalePending, AgeAndNewerFilesOfTheSameAccount) {
    const LocalDate chargeDate = day(2025, 3, 10);
    // Both limits are bracketed: 14 days old is not stale but 15 is, and another file ending 4
    // days after the charge is not enough but 5 is. Rows aged 3 days or less can be stale only
    // through a file.
    const struct {
        const char* name;
        int age;  // today minus the charge's date, in days
        TransactionStatus status;
        bool voided;
        bool superseded;
        // When this is absent no file is the charge's own, so even batch 50 counts as another
        // file.
        std::optional<std::uint64_t> batchID;
        // Two rows have the charge's own file ending last, once listed first and once second.
        // Looking only at the latest file would miss batch 51, which ends 5 days on.
        std::vector<File> files;
        bool stale;
    } kCases[] = {
        {"posted, however old", 400, TransactionStatus::posted, false, false, 50, {}, false},
        {"pending 14 days", 14, TransactionStatus::pending, false, false, 50, {}, false},
        {"pending 15 days", 15, TransactionStatus::pending, false, false, 50, {}, true},
        {"pending, old, removed", 40, TransactionStatus::pending, true, false, 50, {}, false},
        {"pending, old, superseded", 40, TransactionStatus::pending, false, true, 50, {}, false},
        {"dated after today, no newer file", -3, TransactionStatus::pending, false, false, 50, {}, false},
        {"dated after today, another file 5 days on", -3, TransactionStatus::pending, false, false, 50,
         {{51, kAccount, 5}}, true},
        {"another file ends 4 days on", 2, TransactionStatus::pending, false, false, 50, {{51, kAccount, 4}}, false},
        {"another file ends 5 days on", 2, TransactionStatus::pending, false, false, 50, {{51, kAccount, 5}}, true},
        {"its own file ends 10 days on", 2, TransactionStatus::pending, false, false, 50, {{50, kAccount, 10}}, false},
        {"its own file is the latest, another ends 4 days on", 2, TransactionStatus::pending, false, false, 50,
         {{50, kAccount, 10}, {51, kAccount, 4}}, false},
        {"its own file is the latest, another ends 5 days on", 2, TransactionStatus::pending, false, false, 50,
         {{51, kAccount, 5}, {50, kAccount, 10}}, true},
        {"another account's file, however recent", 2, TransactionStatus::pending, false, false, 50,
         {{51, kOtherAccount, 30}}, false},
        {"a file without a last date", 2, TransactionStatus::pending, false, false, 50, {{51, kAccount, std::nullopt}},
         false},
        {"no batch, 3 days old, the account's file ends 6 days on", 3, TransactionStatus::pending, false, false,
         std::nullopt, {{50, kAccount, 6}}, true},
        {"posted, a newer file of its account", 2, TransactionStatus::posted, false, false, 50, {{51, kAccount, 9}},
         false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        LedgerTransaction t = charge(100, chargeDate, c.batchID);
        t.status = c.status;
        t.voided = c.voided;
        if (c.superseded) t.supersededBy = id(101);
        Fixtures::LedgerBuilder builder;
        builder.add(t);
        for (const File& file : c.files) builder.add(batch(file, chargeDate));

        const auto stale = ReviewQueue::stalePending(builder.build(), chargeDate.addingDays(c.age));
        if (c.stale) {
            // Must stop the test on a mismatch, since stale[0] does not exist in an empty result.
            ASSERT_EQ(stale.size(), 1u);
            EXPECT_EQ(stale[0], t);
        } else {
            EXPECT_TRUE(stale.empty());
        }
    }
}

TEST(StalePending, ComeOutByDateThenIdText) {
    const Ledger ledger = Fixtures::LedgerBuilder{}
                              .add(charge(0xA, day(2025, 1, 5)))
                              .add(charge(0x9, day(2025, 1, 5)))
                              .add(charge(0x3, day(2025, 1, 20)))
                              .add(charge(0xF, day(2025, 1, 2)))
                              .add(charge(0x4, day(2025, 3, 1)))  // recent, and no newer file
                              .build();
    // On 5 March the charges are 59, 59, 44, 62 and 4 days old in the order added, so only the
    // last is left out. 0x9 comes before 0xA although added after it, and 0x3 comes last despite
    // having the lowest id.
    const auto stale = ReviewQueue::stalePending(ledger, day(2025, 3, 5));
    std::vector<UUID> ids;
    for (const LedgerTransaction& t : stale) ids.push_back(t.id);
    EXPECT_EQ(ids, (std::vector<UUID>{id(0xF), id(0x9), id(0xA), id(0x3)}));
}

}  // namespace
}  // namespace mossbridge
