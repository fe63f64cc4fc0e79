#pragma once

// Which operations FaultyVFS counts and refuses. By default SQLite's writes and syncs alone (what a save's
// all-or-nothing turns on); a test that sweeps every step a piece of work takes on the disk asks for more: reads,
// locks and closes of SQLite's files, and the file steps outside SQLite (a backup copied into place, renames,
// syncs of a folder, removals), counted in one sequence with SQLite's.

#include <algorithm>
#include <cstdint>
#include <vector>

namespace mossbridge::testing {

enum RefusedOperation : unsigned {
    kWrites = 1u << 0,
    kSyncs = 1u << 1,  // of files and of folders
    kReads = 1u << 2,  // the first read of a file (its opening for reading) among them
    kLocks = 1u << 3,  // taking a lock; letting one go is never refused
    kCloses = 1u << 4,  // the file closes all the same, and the failure is reported
    kRenames = 1u << 5,  // a hard link made in place of a rename among them
    kRemovals = 1u << 6,
    // The file steps outside SQLite count too, each under its kind above.
    kFileSteps = 1u << 7,
};
constexpr unsigned kWritesAndSyncs = kWrites | kSyncs;
constexpr unsigned kEveryOperation = (kFileSteps << 1) - 1;

// What the live FaultyVFS counts and refuses from the next failAt on, until it is gone (which sets it back to
// kWritesAndSyncs).
void refuseOperations(unsigned kinds);

// The operations a sweep refuses, out of the `count` a piece of work makes (from 1): every one of a short piece, else
// the first and last `edge` and `between` spread evenly between them.
inline std::vector<std::int64_t> sampledOperations(std::int64_t count, std::int64_t edge, std::int64_t between) {
    std::vector<std::int64_t> picked;
    for (std::int64_t n = 1; n <= count; ++n) {
        if (count <= 2 * edge + between || n <= edge || n > count - edge ||
            (n - edge) % std::max<std::int64_t>(1, (count - 2 * edge) / (between + 1)) == 0) {
            picked.push_back(n);
        }
    }
    return picked;
}

}  // namespace mossbridge::testing
