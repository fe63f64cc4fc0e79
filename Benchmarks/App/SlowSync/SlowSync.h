#pragma once

// A disk that is slow to sync, for the benchmarks of what the window does meanwhile: a tiny shared library that
// stands in front of the C library's `fsync` and `fdatasync` (linked into a program, it comes before the C library in
// the order the dynamic linker looks symbols up, so SQLite's syncs and the store's own reach it too). Each sync of a
// file or folder inside the chosen folder first sleeps for the chosen time, then syncs as usual; every other sync goes
// straight through.
//
//     mossbridgeSlowSyncs("/tmp/…/data", 800);   // every sync of the data folder takes 800 ms more
//     mossbridgeSlowSyncs(nullptr, 0);           // syncs as the disk makes them
//
// A program must call one of its functions for the linker to keep the library.

extern "C" {
// Slows every sync of a file or folder under `folder` (its real path is taken) by `milliseconds`; null or 0 stops.
void mossbridgeSlowSyncs(const char* folder, int milliseconds);
// The syncs slowed since the program started.
long mossbridgeSlowedSyncs();
}
