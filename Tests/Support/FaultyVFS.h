#pragma once

#include <cstdint>
#include <filesystem>

// A SQLite file system layered over the default one that can fail the Nth write
// or sync, so that tests can prove a write lands whole or not at all whichever
// step fails. While installed it is the default file system of new connections.
// RefusedOperations.h widens what it counts and refuses: reads, locks and closes,
// and the file steps outside SQLite (renames, syncs of a folder, removals, copies).
namespace mossbridge::testing {

class FaultyVFS {
public:
    FaultyVFS();   // registers itself as the default
    ~FaultyVFS();  // restores the previous default
    FaultyVFS(const FaultyVFS&) = delete;
    FaultyVFS& operator=(const FaultyVFS&) = delete;

    // Fail the write or sync that is the `n`th (1-based) from now, and every
    // later one while `sticky` (a disk that stays full); 0 disarms.
    void failAt(std::int64_t n, bool sticky = false);
    void disarm() { failAt(0); }
    // Operations counted since the last failAt (writes and syncs, unless widened).
    std::int64_t operations() const;
    bool tripped() const;

    // Counts and refuses only the operations on `file` (SQLite's on it, its log, journal and log index, and the file
    // steps on it), as a disk that fails under one file alone; an empty path lets it count every file again.
    void onlyOn(const std::filesystem::path& file);
};

}  // namespace mossbridge::testing
