#pragma once

// The rounds of one test program shared out over several runs of it side by side, each run a test of its own
// (`mossbridge_app_test_shares` in Tests/App/CMakeLists.txt), so that a program of many slow rounds (every size of a
// sheet, every operation a restore makes) stays far from the time a test may take.
//
// A round is one call of a test function, one per row of its data. The program asks in its `init` slot:
//
//     void init() { MOSSBRIDGE_TAKE_ROUND_OR_SKIP(); }
//
// What it keeps true:
//  1. MOSSBRIDGE_TEST_SHARE "k/n" names the k-th of n runs; the rounds are counted in the order the program runs them,
//     and round r (from 0) is taken by run (r mod n) + 1, so every round is run by exactly one of the n runs and each
//     run takes a like part of every function.
//  2. Without the variable a run takes every round. A value that doesn't read k/n with 1 <= k <= n fails each round.

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace mossbridge::testing {

class RoundShare {
public:
    static RoundShare& ofThisProgram() {
        static RoundShare share;
        return share;
    }

    bool readable() const { return readable_; }

    // Whether this run takes the next round; counts it either way.
    bool takesNext() {
        const int round = next_++;
        return round % runs_ == run_ - 1;
    }

private:
    RoundShare() {
        const QString named = qEnvironmentVariable("MOSSBRIDGE_TEST_SHARE");
        if (named.isEmpty()) return;
        const QStringList parts = named.split('/');
        bool readRun = false;
        bool readRuns = false;
        const int run = parts.size() == 2 ? parts[0].toInt(&readRun) : 0;
        const int runs = parts.size() == 2 ? parts[1].toInt(&readRuns) : 0;
        readable_ = readRun && readRuns && runs >= 1 && run >= 1 && run <= runs;
        if (!readable_) return;
        run_ = run;
        runs_ = runs;
    }

    bool readable_ = true;
    int run_ = 1;
    int runs_ = 1;
    int next_ = 0;
};

}  // namespace mossbridge::testing

// Skips the round (the current test function with the current row) when another run of the program takes it.
#define MOSSBRIDGE_TAKE_ROUND_OR_SKIP()                                                                        \
    do {                                                                                                       \
        auto& share_ = mossbridge::testing::RoundShare::ofThisProgram();                                      \
        QVERIFY2(share_.readable(), "MOSSBRIDGE_TEST_SHARE reads k/n, 1 <= k <= n");                           \
        if (!share_.takesNext()) QSKIP("another run of this program takes this round");                       \
    } while (false)
