#pragma once

// The file system the data file's connections open with: SQLite's default one at the moment of opening, with one
// duty added for the write-ahead log, so that a save SQLite reports failed is never in the file.
//
// What it keeps true:
//  1. Every call reaches the file system that was SQLite's default when the file was opened, unchanged; only the
//     outcome of a failed write or sync of a write-ahead log is followed by more work (2), and a read answered with
//     an I/O error is told as refused (6). Other files, and the log's reads, locks and shared memory, are passed
//     through as they are.
//  2. When a write or a sync of a write-ahead log fails, the log is cut back to the lowest offset written since
//     its last sync that succeeded, and the cut is synced, before the failure goes back to SQLite. SQLite writes a
//     commit's frames and then syncs the log once (synchronous FULL, overwrites power-safe: no padding); so a
//     commit whose last sync failed loses its commit frame, and a recovery after a crash or kill, which replays
//     only frames up to the last valid commit frame, never reads it. What lay before the cut was synced: either
//     commits SQLite reported saved, or, after a restart of the log, nothing (everything before a restart is
//     already checkpointed into the database file and synced there).
//  3. A cut that cannot be made is tried as a broken header instead: zeros over the first frame header past the
//     synced end (or over the log's own header when the log was restarted since), so that recovery stops there
//     the same way. Both land at or past the end SQLite's own index of the log knows: nothing a reader or SQLite
//     will read is touched, and SQLite writes its next commit from the same place anyway.
//  4. When the sync that ends a commit was refused and so were both the cut and the zeros (a file system gone
//     read-only after an I/O error), the commit stays whole in the log: SQLite does not read it, but a recovery
//     after a crash or kill would. The file keeps that until the commit no longer reads as one: a later cut (tried
//     again before the log's next sync and before the first write of the next commit) or zeros go through, the log
//     is cut short below its end, or a later write changes its bytes (the next commit is written over it from the
//     same place). logState() tells the connection's owner, which cannot then say whether the commit is in the file.
//
//  5. Each operation the disk refuses (a read, write, sync, truncation or lock of a file, or a map or lock of a log's
//     index) is noted for the thread that asked, with the database file it belongs to (lastRefusal), so that a
//     caller working on two files at once can tell which one the disk refused. The outcome is not changed, but for 6.
//  6. A read the disk answers with an I/O error (EIO, ENXIO, ERANGE) goes back to SQLite as a refused read
//     (SQLITE_IOERR_READ). SQLite's own Unix file system calls such a read a damaged file system, and a statement
//     then answers it as a damaged database (SQLITE_CORRUPT), which the caller could not tell from a page read and
//     found bad; but the disk gave nothing to judge, and the file may be whole.
//
// What it cannot do: when the disk refuses the sync of the cut too, the cut is in the operating system's cache
// only; a kill or crash of the program still finds the log cut, but a power loss before the disk takes writes
// again may bring the refused commit back. Where SQLite pads a commit to the sector size (a file system without
// power-safe overwrites), a sync falls inside the commit's writes and a refusal after it is not undone.
#include <cstdint>
#include <string>

struct sqlite3;

namespace mossbridge::sqlite {

// The name to open the data file's connections with (sqlite3_open_v2's last argument). Registered once, on the
// first call, and never as the default.
const char* logRollbackFileSystem();

// What the write-ahead log of a connection opened through that file system holds besides what SQLite knows of.
struct LogState {
    // A commit SQLite reported failed may still be whole in the log (4 above).
    bool mayHoldRefused = false;
    // Changes each time such a commit is left in the log or known gone from it: compared before and after a commit,
    // it tells whether that commit is the one left there.
    std::uint64_t changes = 0;

    friend bool operator==(const LogState&, const LogState&) = default;
};
// Nothing held for a connection without a log, or not opened through that file system.
LogState logState(sqlite3* db);

// The last operation the disk refused on this thread among the files opened through that file system (5 above): the
// database file it belongs to (a log, journal or log index names its database), and how many have been refused on this
// thread so far, so that a caller can tell whether one came since it looked.
struct Refusal {
    std::string database;
    std::uint64_t count = 0;
};
Refusal lastRefusal();

}  // namespace mossbridge::sqlite
