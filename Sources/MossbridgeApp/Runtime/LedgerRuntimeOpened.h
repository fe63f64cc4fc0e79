#pragma once

// What an opening of the data file hands the runtime (the start-up opening and a restore's reopening, read in
// LedgerRuntime.cpp and LedgerRuntimeBackups.cpp).
//
// What it keeps true:
//  1. `store` is null exactly when the file could not be opened; `failure` then says why, and `ledger` is empty.
//  2. `ledger` is what the store loaded (the default ledger, written, for a file that was empty: `wasEmpty`).

#include <memory>
#include <string_view>

#include <QString>

#include "Ledger/Ledger.h"
#include "Runtime/LedgerRuntime.h"
#include "Store/LedgerStore.h"

namespace mossbridge {

struct LedgerRuntime::Opened {
    std::unique_ptr<LedgerStore> store;
    Ledger ledger;
    bool wasEmpty = false;
    QString failure;
    // Why it could not be opened, in plain words; whether the disk kept it from opening (nothing is known of the file
    // then) and whether the file was read whole and found damaged.
    QString cause;
    // What to check for that failure, as in "Check that the disk is connected": the act the disk refused decides it.
    QString advice = QStringLiteral("Check that the disk is connected and not full or read-only");
    bool diskRefused = false;
    bool damaged = false;
};

// Why a backup's or a restore's file work failed, in plain words: what went wrong (the disk full, read-only or
// refusing, the chosen backup damaged), the system's own words for a support question, and what the user can do.
struct BackupTrouble {
    QString cause;   // "the disk is full"
    QString words;   // "No space left on device"; empty when the cause says it all
    QString advice;  // "Free some space on it", to go on with ", then try again"
    // The data file itself is at fault, so nothing may be said of it being unaffected.
    bool dataFileDamaged = false;

    // The cause with the system's words: "the disk is full (No space left on device)".
    QString said() const { return words.isEmpty() ? cause : cause + " (" + words + ")"; }
};
// What went wrong, in the user's words. `backup` names the backup a restore was asked of (backupAsKnown), so that
// the sentence calls it as the backups list shows it.
BackupTrouble backupTrouble(const std::exception& error, const QString& backup = {});
// A backup as the backups list shows it: "the backup of" its date and time.
QString backupAsKnown(const BackupManager::Info& backup, std::string_view zoneID);

}  // namespace mossbridge
