#pragma once

// The bank files of one import before they are saved: each file's bytes and analysis, the account it goes to
// (or the new account to make), its plan, and what still keeps it from being imported; then the commit of the
// ready files into a copy of the ledger.
//
// Everything here is a pure function of its arguments and may run on any thread, so the application can
// analyse, plan and commit large files away from its window and adopt the results when they come back.
//
// What these functions keep true:
//  1. A file's bytes are read once, when it is added; every later analysis reads the same bytes (shared, never
//     copied), so what is imported is exactly what was previewed.
//  2. The plan is made against the account the choice points at, and only while the analysis has a layout; a
//     replan keeps only the forced lines that are still possible duplicates.
//  3. The blocker is a function of the file alone; it never looks at the plan or at `include`.
//  4. The commit pairs every ready file with its own outcome by the file's id, never by position: a file the
//     engine passes over gets its sentence, an imported one its batch, and no batch is ever credited to the
//     wrong file.
//  5. The commit plans each file again against the working copy as it stands, so the second of two
//     overlapping files finds the first one's rows already saved.
//  6. The suggestion's sentence is told only beside the choice it was given for: the user's own choice of
//     another account silences it, and going back to the suggested one brings it back.
//  7. Which file a file's new account is shared with is read from the list as it stands each time it is told
//     (`accountReason`), never kept: whatever became of the file it shares with (removed, another account chosen,
//     left undecided), no sentence names a file that no longer goes to that account.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Import/FileAnalysis.h"
#include "Import/ImportPlan.h"
#include "Import/ImportProfile.h"
#include "Ledger/Ledger.h"
#include "Ledger/LedgerDelta.h"
#include "Records/HouseholdModels.h"
#include "Records/ImportRecords.h"
#include "Values/Clock.h"
#include "Values/UUID.h"

namespace mossbridge {

struct ImportFile {
    // Which account the file goes to.
    struct AccountChoice {
        enum class Case { existing, newAccount, undecided };
        Case which = Case::undecided;
        std::optional<UUID> accountID;  // only for `existing`

        static AccountChoice existing(const UUID& id) { return {Case::existing, id}; }
        static AccountChoice newAccount() { return {Case::newAccount, std::nullopt}; }
        static AccountChoice undecided() { return {}; }
        bool isExisting() const { return which == Case::existing; }
        bool isNew() const { return which == Case::newAccount; }
        bool isUndecided() const { return which == Case::undecided; }

        friend bool operator==(const AccountChoice&, const AccountChoice&) = default;
    };

    // The account to make at commit when the choice is `newAccount`. Files that share a draft id share one
    // account: the first of them to be committed makes it, under an id the commit draws (see `commit`).
    struct NewAccountDraft {
        UUID id;
        std::string name;
        std::optional<UUID> personID;
        AccountType type = AccountType::checking;
        std::string last4;  // as typed; only its digits count
        std::optional<std::string> profileID;
        bool isShared = false;

        friend bool operator==(const NewAccountDraft&, const NewAccountDraft&) = default;
    };

    // The state of the on-device model's proposal of the file's columns.
    struct LayoutHelp {
        enum class Case { none, working, done, failed };
        Case which = Case::none;
        std::string message;  // for done and failed

        friend bool operator==(const LayoutHelp&, const LayoutHelp&) = default;
    };

    UUID id = UUID::random();
    std::string path;  // where the file was when it was added (UTF-8)
    std::shared_ptr<const std::string> data;
    FileAnalysis analysis;
    AccountChoice choice;
    NewAccountDraft draft;
    // Why the account suggestion chose `reasonChoice`; it speaks only of that choice (see `accountReason`).
    std::optional<std::string> suggestionReason;
    AccountChoice reasonChoice;
    std::optional<ImportPlan> plan;
    bool include = true;
    std::set<std::int64_t> forcedLines;
    bool skipProblemRows = false;
    bool flipSigns = false;
    LayoutHelp layoutHelp;
    std::optional<ImportProfile> proposedProfile;
    bool savesProposedProfile = false;
    // Why the last commit passed this file over; cleared by the next change of account.
    std::optional<std::string> commitNote;

    // The id the choice points at: the account's for `existing`, the draft's for `newAccount`.
    std::optional<UUID> targetAccountID() const;
    // The suggestion's sentence while the choice is still the one it gave reasons for; absent once the user chose
    // another account or a new one ("Matched automatically: …" is no longer true then), and back with that choice.
    // The file alone: the sentence shown beside it reads the list too (`ImportFiles::accountReason`).
    std::optional<std::string> accountReason() const;
    // Why the file cannot be imported yet; absent when nothing stops it.
    std::optional<std::string> blocker() const;
    // The file's own name, the last part of its path.
    std::string fileName() const;
};

namespace ImportFiles {

// "<model name> is reading this file's columns."
std::string modelWorkingBlocker();
inline constexpr std::string_view kChooseAccountBlocker = "Choose which account this file belongs to.";
inline constexpr std::string_view kNameNewAccountBlocker = "Give the new account a name.";
inline constexpr std::string_view kProblemRowsBlocker =
    "Some rows couldn't be read. Fix the file, or choose to skip those rows.";
inline constexpr std::string_view kNewAccountReason = "A new account. Check the name and owner.";

// The listed files that are switched on and have no blocker, in list order.
std::vector<ImportFile> readyFiles(const std::vector<ImportFile>& files);
// Over the ready files: new rows, rows replacing a pending charge and forced possible duplicates.
std::size_t totalToImport(const std::vector<ImportFile>& files);

// A freshly read file: its draft made from the analysis and the ledger (named after the layout, else after the
// file name without its extension; the first person as owner), then the account suggestion applied. The plan is
// not made here (see `replan`).
ImportFile received(std::string path, std::shared_ptr<const std::string> data, FileAnalysis analysis,
                    const Ledger& ledger);
// When the file goes to a new account like one already listed (same layout id, last four, type and currency
// hint), it takes that file's draft, id included, so that both go to one account. Returns whether it did.
bool shareDraft(ImportFile& file, const std::vector<ImportFile>& listed);
// The sentence shown beside the file's account choice, told from `listed` (the list the file is in) as it stands:
// while the file goes to a new account that a file before it in the list still goes to, "Goes to the same new
// account as " and the first such file's name; otherwise the file's own (`ImportFile::accountReason`).
std::optional<std::string> accountReason(const ImportFile& file, const std::vector<ImportFile>& listed);

// Sets the choice, reason and draft from the account suggestion, and matches the sign setting to the suggested
// account's (analysing again when it differs). Does not replan.
void applySuggestion(ImportFile& file, const Ledger& ledger);
// Analyses the bytes again with the file's sign setting: with the layout the analysis settled on, or with all
// the ledger's layouts when it settled on none.
void reanalyse(ImportFile& file, const Ledger& ledger);
// Plans the file against its target account (none without a target account or a layout).
void replan(ImportFile& file, const Ledger& ledger);
// The user's account choice. Returns the sentence to show when the choice is refused (an account in another
// currency than the file's); the file is then undecided. Replans either way.
std::optional<std::string> setChoice(ImportFile& file, const ImportFile::AccountChoice& choice, const Ledger& ledger);
// Reads the amounts with their signs reversed (or not) and replans.
void setFlip(ImportFile& file, bool flip, const Ledger& ledger);
// Reads the file with a layout the user mapped, then suggests the account again and replans.
void applyMapping(ImportFile& file, const ImportProfile& profile, const Ledger& ledger);

// The characters 0 to 9 of what was typed, kept only when there are exactly four of them.
std::optional<std::string> lastFourDigits(const std::string& typed);
// The account a `newAccount` choice makes at commit.
Account accountFromDraft(const ImportFile& file, const Ledger& ledger);

// "Imported N transactions from M file(s)", then "; K were already saved." or ".".
std::string resultText(std::int64_t imported, std::int64_t files, std::int64_t alreadySaved);

// One ready file after the commit: its batch, or the sentence saying why it was passed over.
struct FileCommitOutcome {
    UUID fileID;
    std::optional<ImportBatch> batch;
    std::optional<std::string> skipMessage;
};

struct CommitResult {
    LedgerDelta delta;
    std::vector<ImportBatch> batches;        // in the order the files were imported in (`commitOrder`)
    std::vector<FileCommitOutcome> outcomes;  // one per file handed in, in the order handed in
    std::int64_t imported = 0;               // new, replaced pending and forced rows
    std::int64_t alreadySaved = 0;
    // The accounts the commit made, by the id of the draft each was made from.
    std::map<UUID, UUID> accountsMade;

    std::string resultText() const;
};

// The order a commit takes `files` in: by what each file imports (its bytes, then its name, layout, signs, forced
// lines and account), never by the order they were dropped in, so that the same files dropped in another order make
// the same records. Files alike keep the order they were handed in. Indices into `files`.
std::vector<std::size_t> commitOrder(const std::vector<ImportFile>& files);

// Commits the ready files into `ledger` (the caller's working copy), in the order of `commitOrder`: saves a proposed
// layout once, makes or updates each file's account, plans the file against the copy as it stands, and hands it to
// the engine with its forced lines. `now` is read again for each file. The caller saves the returned delta with the
// copy, all files at once. The account of a draft is made from the draft of the first file handed in that names
// it, under an id drawn here (one per draft, before any other,
// whatever the ledger holds), unless an account with the draft's own id is there already: that one is its account.
// The commit reads only its arguments and draws every id with `UUID::random`, so made again over another copy of
// the ledger with the ids and times it drew, it makes the same records; made again over a ledger that holds them (an
// import of the same file into the same account at the same moment), it adds nothing.
CommitResult commit(Ledger& ledger, const std::vector<ImportFile>& readyFiles, const Clock& now);

}  // namespace ImportFiles

}  // namespace mossbridge
