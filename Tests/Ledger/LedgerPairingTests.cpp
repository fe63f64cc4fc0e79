#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Ledger/Ledger.h"
#include "LedgerFixtures.h"

namespace mossbridge {
namespace {

using Fixtures::day;
using Fixtures::id;

const UUID kChecking = id(10);
const UUID kSavings = id(11);
const UUID kEuroChecking = id(12);
const UUID kEuroSavings = id(13);
const UUID kWallet = id(14);

const UUID kOut = id(100);
const UUID kIn = id(101);

Fixtures::LedgerBuilder household() {
    Fixtures::LedgerBuilder builder;
    builder.add(Fixtures::account(kChecking, "Checking"))
        .add(Fixtures::account(kSavings, "Savings", AccountType::savings))
        .add(Fixtures::account(kEuroChecking, "Euro Checking", AccountType::checking, {}, "EUR"))
        .add(Fixtures::account(kEuroSavings, "Euro Savings", AccountType::savings, {}, "EUR"))
        .add(Fixtures::account(kWallet, "Wallet", AccountType::cash));
    return builder;
}

LedgerTransaction row(const UUID& transactionID, const UUID& accountID, LocalDate date, Cents amount,
                      std::string text, std::string currency = "USD") {
    return Fixtures::transaction(transactionID, accountID, date, amount, std::move(text), std::move(currency));
}

void fileAs(LedgerTransaction& t, TransactionKind kind, MatchMethod method, ReviewState review,
            std::string evidence = "") {
    t.kind = kind;
    t.method = method;
    t.review = review;
    t.evidence = std::move(evidence);
}

// A money-out of 50.00 from Checking on March 2 and a money-in to Savings on March 7, both undecided; each case
// changes one thing and says whether the two should still pair.
TEST(TransferPairingCandidateTests, WhichTransactionsPair) {
    using Adjust = std::function<void(LedgerTransaction& out, LedgerTransaction& in)>;
    const struct {
        const char* name;
        Adjust adjust;
        bool pairs;
    } kCases[] = {
        {"five days apart with a keyword", [](auto&, auto&) {}, true},
        {"six days apart", [](auto&, auto& in) { in.date = day(2025, 3, 8); }, false},
        {"money in first, five days before", [](auto&, auto& in) { in.date = day(2025, 2, 25); }, true},
        {"no keyword while both are undecided", [](auto& out, auto&) { out.rawDescription = "TO SAVINGS"; }, false},
        {"no keyword but money out is a transfer",
         [](auto& out, auto&) {
             out.rawDescription = "TO SAVINGS";
             fileAs(out, TransactionKind::transfer, MatchMethod::userRule, ReviewState::automatic);
         },
         true},
        {"no keyword but money in is a transfer",
         [](auto& out, auto& in) {
             out.rawDescription = "TO SAVINGS";
             fileAs(in, TransactionKind::transfer, MatchMethod::none, ReviewState::unresolved);
         },
         true},
        {"keyword only on the money-in side",
         [](auto& out, auto& in) {
             out.rawDescription = "TO SAVINGS";
             in.rawDescription = "online banking from chk";
         },
         true},
        {"REACH carries ACH", [](auto& out, auto&) { out.rawDescription = "REACH FUND 12"; }, true},
        {"PREPAY carries EPAY", [](auto& out, auto&) { out.rawDescription = "PREPAY CARD"; }, true},
        {"same account", [](auto&, auto& in) { in.accountID = kChecking; }, false},
        {"amounts not opposite", [](auto&, auto& in) { in.amount = 5001; }, false},
        {"different currencies with opposite cents",
         [](auto&, auto& in) {
             in.accountID = kEuroSavings;
             in.currency = "EUR";
         },
         false},
        {"both in one other currency",
         [](auto& out, auto& in) {
             out.accountID = kEuroChecking;
             out.currency = "EUR";
             in.accountID = kEuroSavings;
             in.currency = "EUR";
         },
         true},
        {"pending pairs like posted", [](auto& out, auto&) { out.status = TransactionStatus::pending; }, true},
        {"superseded never pairs", [](auto& out, auto&) { out.supersededBy = id(999); }, false},
        {"removed never pairs", [](auto&, auto& in) { in.voided = true; }, false},
        {"unconfirmed expense never pairs",
         [](auto&, auto& in) { fileAs(in, TransactionKind::income, MatchMethod::directory, ReviewState::automatic); },
         false},
        {"undecided the user confirmed never pairs",
         [](auto& out, auto&) { fileAs(out, TransactionKind::unknown, MatchMethod::manual, ReviewState::confirmed); },
         false},
        {"filed by the user as unknown still pairs",
         [](auto& out, auto&) { fileAs(out, TransactionKind::unknown, MatchMethod::manual, ReviewState::unresolved); },
         true},
        {"opening cash never pairs",
         [](auto&, auto& in) {
             in.accountID = kWallet;
             in.entrySource = TransactionEntrySource::openingBalance;
         },
         false},
        {"a hand-made entry can pair",
         [](auto&, auto& in) {
             in.accountID = kWallet;
             in.entrySource = TransactionEntrySource::manual;
         },
         true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        LedgerTransaction out = row(kOut, kChecking, day(2025, 3, 2), -5000, "ONLINE TRANSFER TO SAV");
        LedgerTransaction in = row(kIn, kSavings, day(2025, 3, 7), 5000, "FROM CHECKING 1234");
        c.adjust(out, in);
        Ledger ledger = household().add(out).add(in).build();

        const LedgerDelta delta = ledger.pairTransfers();

        const LedgerTransaction& outAfter = ledger.transactions.at(kOut);
        const LedgerTransaction& inAfter = ledger.transactions.at(kIn);
        if (c.pairs) {
            EXPECT_EQ(outAfter.transferPairID, kIn);
            EXPECT_EQ(inAfter.transferPairID, kOut);
            EXPECT_EQ(outAfter.kind, TransactionKind::transfer);
            EXPECT_EQ(inAfter.kind, TransactionKind::transfer);
            EXPECT_TRUE(delta.isChanged(RecordKind::transaction, kOut));
            EXPECT_TRUE(delta.isChanged(RecordKind::transaction, kIn));
        } else {
            EXPECT_EQ(outAfter, out);
            EXPECT_EQ(inAfter, in);
            EXPECT_TRUE(delta.isEmpty());
        }
    }
}

TEST(TransferPairingFilingTests, NewPairIsFiledAndExplainedFromThePartnersSide) {
    const struct {
        const char* name;
        UUID outAccount;
        UUID inAccount;
        std::string currency;
        std::string outEvidence;
        std::string inEvidence;
    } kCases[] = {
        {"dollars", kChecking, kSavings, "USD", "Matches $1,250.00 in Savings on Mar 5.",
         "Matches \u2212$1,250.00 in Checking on Mar 2."},
        {"another currency is written in its own code", kEuroChecking, kEuroSavings, "EUR",
         "Matches EUR 1,250.00 in Euro Savings on Mar 5.", "Matches \u2212EUR 1,250.00 in Euro Checking on Mar 2."},
        {"partner's account unknown", kChecking, id(77), "USD", "Matches $1,250.00 in another account on Mar 5.",
         "Matches \u2212$1,250.00 in Checking on Mar 2."},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        LedgerTransaction out = row(kOut, c.outAccount, day(2025, 3, 2), -125000, "XFER TO SAVINGS", c.currency);
        LedgerTransaction in = row(kIn, c.inAccount, day(2025, 3, 5), 125000, "XFER FROM CHECKING", c.currency);
        // What the pair replaces: an old category and a waiting suggestion.
        in.categoryID = id(20);
        in.suggestion = Suggestion{"Acme", id(20), TransactionKind::income, MatchMethod::similar, "Looks like Acme"};
        Ledger ledger = household().add(out).add(in).build();

        ledger.pairTransfers();

        for (const auto& [side, evidence] : {std::pair{kOut, c.outEvidence}, std::pair{kIn, c.inEvidence}}) {
            const LedgerTransaction& t = ledger.transactions.at(side);
            EXPECT_EQ(t.kind, TransactionKind::transfer);
            EXPECT_EQ(t.method, MatchMethod::transferPair);
            EXPECT_EQ(t.review, ReviewState::automatic);
            EXPECT_EQ(t.categoryID, std::nullopt);
            EXPECT_EQ(t.suggestion, std::nullopt);
            EXPECT_EQ(t.evidence, evidence);
        }
    }
}

TEST(TransferPairingFilingTests, ATransferFiledByOtherMeansKeepsItsFilingAndGainsOnlyTheLink) {
    LedgerTransaction ruled = row(kOut, kChecking, day(2025, 3, 4), -5000, "TO SAVINGS");
    fileAs(ruled, TransactionKind::transfer, MatchMethod::userRule, ReviewState::automatic, "Your rule “Savings”.");
    LedgerTransaction undecided = row(kIn, kSavings, day(2025, 3, 5), 5000, "FROM CHECKING");
    Ledger ledger = household().add(ruled).add(undecided).build();

    const LedgerDelta delta = ledger.pairTransfers();

    LedgerTransaction expectedRuled = ruled;
    expectedRuled.transferPairID = kIn;
    EXPECT_EQ(ledger.transactions.at(kOut), expectedRuled);
    EXPECT_TRUE(delta.isChanged(RecordKind::transaction, kOut)) << "the link is a change to save";
    EXPECT_EQ(ledger.transactions.at(kIn).method, MatchMethod::transferPair);
    EXPECT_EQ(ledger.transactions.at(kIn).evidence, "Matches \u2212$50.00 in Checking on Mar 4.");

    // A transfer with method none is not a filing: it takes the pairing's.
    LedgerTransaction bare = row(kOut, kChecking, day(2025, 3, 4), -5000, "TO SAVINGS");
    fileAs(bare, TransactionKind::transfer, MatchMethod::none, ReviewState::unresolved);
    Ledger second = household().add(bare).add(undecided).build();
    second.pairTransfers();
    EXPECT_EQ(second.transactions.at(kOut).method, MatchMethod::transferPair);
    EXPECT_EQ(second.transactions.at(kOut).evidence, "Matches $50.00 in Savings on Mar 5.");
}

TEST(TransferPairingChoiceTests, NearestWinsAndATieLeavesTheMoneyOutUnpaired) {
    const struct {
        const char* name;
        LocalDate firstIn;
        LocalDate secondIn;
        std::optional<UUID> partner;
    } kCases[] = {
        {"two days before and two days after", day(2025, 3, 8), day(2025, 3, 12), std::nullopt},
        {"one day and three days", day(2025, 3, 13), day(2025, 3, 11), id(202)},
        {"same day in both", day(2025, 3, 10), day(2025, 3, 10), std::nullopt},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Ledger ledger = household()
                            .add(row(id(200), kChecking, day(2025, 3, 10), -2000, "TRANSFER OUT"))
                            .add(row(id(201), kSavings, c.firstIn, 2000, "TRANSFER IN"))
                            .add(row(id(202), kSavings, c.secondIn, 2000, "TRANSFER IN"))
                            .build();
        ledger.pairTransfers();
        EXPECT_EQ(ledger.transactions.at(id(200)).transferPairID, c.partner);
        if (!c.partner) {
            EXPECT_EQ(ledger.transactions.at(id(200)).kind, TransactionKind::unknown) << "a tie files nothing";
        }
    }
}

TEST(TransferPairingChoiceTests, EarlierMoneyOutTakesASharedPartnerThenTheLowerID) {
    const struct {
        const char* name;
        LocalDate outA;
        LocalDate outB;
        UUID winner;
    } kCases[] = {
        // B is further from the money in, but it comes first in date order and a pairing is never revisited.
        {"earlier date wins", day(2025, 3, 11), day(2025, 3, 9), id(302)},
        {"same date: lower id text wins", day(2025, 3, 10), day(2025, 3, 10), id(301)},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Ledger ledger = household()
                            .add(row(id(302), kChecking, c.outB, -2000, "TRANSFER OUT"))
                            .add(row(id(301), kChecking, c.outA, -2000, "TRANSFER OUT"))
                            .add(row(id(310), kSavings, day(2025, 3, 12), 2000, "TRANSFER IN"))
                            .build();
        ledger.pairTransfers();
        EXPECT_EQ(ledger.transactions.at(id(310)).transferPairID, c.winner);
        const UUID loser = c.winner == id(301) ? id(302) : id(301);
        EXPECT_EQ(ledger.transactions.at(loser).transferPairID, std::nullopt);
    }
}

TEST(TransferPairingChoiceTests, ASecondRunKeepsEveryPairAndCanSettleAnEarlierTie) {
    // Out 400 ties between ins on the 8th and the 12th; out 401, later in the walk, takes the 12th. Only the next
    // run can give out 400 the 8th.
    Ledger ledger = household()
                        .add(row(id(400), kChecking, day(2025, 3, 10), -2000, "TRANSFER OUT"))
                        .add(row(id(401), kChecking, day(2025, 3, 13), -2000, "TRANSFER OUT"))
                        .add(row(id(410), kSavings, day(2025, 3, 8), 2000, "TRANSFER IN"))
                        .add(row(id(411), kSavings, day(2025, 3, 12), 2000, "TRANSFER IN"))
                        .build();
    ledger.pairTransfers();
    EXPECT_EQ(ledger.transactions.at(id(400)).transferPairID, std::nullopt);
    EXPECT_EQ(ledger.transactions.at(id(401)).transferPairID, id(411));

    const LedgerDelta second = ledger.pairTransfers();
    EXPECT_EQ(ledger.transactions.at(id(400)).transferPairID, id(410));
    EXPECT_EQ(ledger.transactions.at(id(401)).transferPairID, id(411)) << "kept";
    EXPECT_EQ(second.changedCount(RecordKind::transaction), 2u);

    const LedgerDelta third = ledger.pairTransfers();
    EXPECT_TRUE(third.isEmpty());
}

TEST(TransferPairingLinkTests, BrokenLinksAreDroppedFromBothSides) {
    // A was filed by the pairing; B the user confirmed; B has since been removed.
    LedgerTransaction a = row(id(500), kChecking, day(2025, 3, 2), -5000, "TO SAVINGS");
    fileAs(a, TransactionKind::transfer, MatchMethod::transferPair, ReviewState::automatic, "Matches $50.00 …");
    a.categoryID = id(20);  // stays: the fallback filing keeps category and suggestion
    a.transferPairID = id(501);
    LedgerTransaction b = row(id(501), kSavings, day(2025, 3, 3), 5000, "FROM CHECKING");
    fileAs(b, TransactionKind::transfer, MatchMethod::manual, ReviewState::confirmed, "Set by you.");
    b.transferPairID = id(500);
    b.voided = true;
    Ledger ledger = household().add(a).add(b).build();

    const LedgerDelta delta = ledger.pairTransfers();

    LedgerTransaction expectedA = a;
    expectedA.transferPairID.reset();
    fileAs(expectedA, TransactionKind::unknown, MatchMethod::none, ReviewState::unresolved,
           "Its matching transfer was removed.");
    LedgerTransaction expectedB = b;
    expectedB.transferPairID.reset();
    EXPECT_EQ(ledger.transactions.at(id(500)), expectedA);
    EXPECT_EQ(ledger.transactions.at(id(501)), expectedB) << "a confirmed side keeps its filing";
    EXPECT_EQ(delta.changedCount(RecordKind::transaction), 2u);
}

TEST(TransferPairingLinkTests, LinksThatDoNotAnswerEachOtherOrNameNothingAreDropped) {
    LedgerTransaction a = row(id(600), kChecking, day(2025, 3, 2), -5000, "TO SAVINGS");
    fileAs(a, TransactionKind::transfer, MatchMethod::transferPair, ReviewState::automatic);
    a.transferPairID = id(601);
    LedgerTransaction b = row(id(601), kSavings, day(2025, 3, 3), 5000, "FROM CHECKING");
    fileAs(b, TransactionKind::transfer, MatchMethod::transferPair, ReviewState::automatic);
    b.transferPairID = id(600);
    // C points at B, whose link names A.
    LedgerTransaction c = row(id(602), kSavings, day(2025, 3, 3), 7000, "FROM CHECKING");
    fileAs(c, TransactionKind::transfer, MatchMethod::transferPair, ReviewState::confirmed, "Set by you.");
    c.transferPairID = id(601);
    // D's partner is gone from the ledger; a rule filed it.
    LedgerTransaction d = row(id(603), kChecking, day(2025, 4, 1), -9900, "CARD PAYMENT");
    fileAs(d, TransactionKind::transfer, MatchMethod::userRule, ReviewState::automatic, "Your rule “Card”.");
    d.transferPairID = id(699);
    Ledger ledger = household().add(a).add(b).add(c).add(d).build();

    const LedgerDelta delta = ledger.pairTransfers();

    EXPECT_EQ(ledger.transactions.at(id(600)), a);
    EXPECT_EQ(ledger.transactions.at(id(601)), b);
    LedgerTransaction expectedC = c;
    expectedC.transferPairID.reset();
    LedgerTransaction expectedD = d;
    expectedD.transferPairID.reset();
    EXPECT_EQ(ledger.transactions.at(id(602)), expectedC);
    EXPECT_EQ(ledger.transactions.at(id(603)), expectedD);
    EXPECT_EQ(delta.changedCount(RecordKind::transaction), 2u);
    EXPECT_FALSE(delta.isChanged(RecordKind::transaction, id(600)));
}

TEST(TransferPairingLinkTests, AnUnpairedSideCanBePairedAnewInTheSameRun) {
    // A's partner was removed; a fresh money in within the window and with a keyword is there for it.
    LedgerTransaction a = row(id(700), kChecking, day(2025, 3, 2), -5000, "ONLINE TRANSFER TO SAV");
    fileAs(a, TransactionKind::transfer, MatchMethod::transferPair, ReviewState::automatic);
    a.transferPairID = id(701);
    LedgerTransaction gone = row(id(701), kSavings, day(2025, 3, 2), 5000, "FROM CHECKING");
    fileAs(gone, TransactionKind::transfer, MatchMethod::transferPair, ReviewState::automatic);
    gone.transferPairID = id(700);
    gone.voided = true;
    Ledger ledger = household().add(a).add(gone).add(row(id(702), kSavings, day(2025, 3, 4), 5000, "DEPOSIT")).build();

    ledger.pairTransfers();

    EXPECT_EQ(ledger.transactions.at(id(700)).transferPairID, id(702));
    EXPECT_EQ(ledger.transactions.at(id(700)).method, MatchMethod::transferPair);
    EXPECT_EQ(ledger.transactions.at(id(701)).transferPairID, std::nullopt);
}

}  // namespace
}  // namespace mossbridge
