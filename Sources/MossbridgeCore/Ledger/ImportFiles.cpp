/*
 * Carries a bank file from its first analysis to its records in the ledger. One group of functions
 * builds a file's state and reworks it when the account, signs or layout change; the analysis is
 * always settled before the plan, because the plan is made from it. The commit then takes the
 * files in an order set by their content and changes the ledger as it goes. It plans each file
 * afresh, so a later file meets the rows an earlier one saved. The sign setting lives in both file
 * and account, and the two are brought into agreement along the way.
 */
#include "Ledger/ImportFiles.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "Import/AccountSuggestion.h"
#include "Import/BankFileAnalysis.h"
#include "Ledger/ImportPlanner.h"
#include "Values/ChangeScript.h"
#include "Values/PlatformWords.h"
#include "Values/TextUtil.h"

namespace mossbridge {

namespace {

std::string fileNameOf(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// Drops only the last extension: "joint.export.csv" gives "joint.export".
std::string stemOf(const std::string& path) { return std::filesystem::path(path).stem().string(); }

}  // namespace

// For a new account this is the draft's id, which serves for planning; the commit puts the id it
// draws in its place before it makes the account.
std::optional<UUID> ImportFile::targetAccountID() const {
    switch (choice.which) {
    case AccountChoice::Case::existing:
        return choice.accountID;
    case AccountChoice::Case::newAccount:
        return draft.id;
    case AccountChoice::Case::undecided:
        return std::nullopt;
    }
    return std::nullopt;
}

// The first check that applies wins, so the order decides which sentence is shown: an undecided
// file that also has unreadable rows asks for its account first, and mentions the rows only once
// that is settled.
std::optional<std::string> ImportFile::blocker() const {
    if (layoutHelp.which == LayoutHelp::Case::working) return ImportFiles::modelWorkingBlocker();
    if (analysis.problem) return *analysis.problem;
    if (choice.isUndecided()) return std::string(ImportFiles::kChooseAccountBlocker);
    if (choice.isNew() && TextUtil::trimSpacesAndTabs(draft.name).empty()) return std::string(ImportFiles::kNameNewAccountBlocker);
    if (!analysis.issues.empty() && !skipProblemRows) return std::string(ImportFiles::kProblemRowsBlocker);
    return std::nullopt;
}

// Compares the whole choice, account id included, so a different existing account silences the
// sentence just as a new account does.
std::optional<std::string> ImportFile::accountReason() const {
    if (choice != reasonChoice) return std::nullopt;
    return suggestionReason;
}

std::string ImportFile::fileName() const { return fileNameOf(path); }

namespace ImportFiles {

std::string modelWorkingBlocker() { return std::string(kModelName) + " is reading this file's columns."; }

// Returns copies of the files, but each copy shares the same bytes through its data pointer.
std::vector<ImportFile> readyFiles(const std::vector<ImportFile>& files) {
    std::vector<ImportFile> ready;
    for (const ImportFile& file : files) {
        if (file.include && !file.blocker()) ready.push_back(file);
    }
    return ready;
}

// A plan with 10 new rows, 2 replacing pending ones and 3 possible duplicates of which 1 is forced
// adds 13. Each plan is counted on its own, so two overlapping files can promise more here than
// the commit, which plans them one after the other, will import.
std::size_t totalToImport(const std::vector<ImportFile>& files) {
    std::size_t total = 0;
    for (const ImportFile& file : files) {
        if (!file.include || file.blocker() || !file.plan) continue;
        total += file.plan->newCount() + file.plan->replacesPendingCount();
        for (const PlannedRow& held : file.plan->possibleDuplicates()) {
            if (file.forcedLines.contains(held.row.line())) ++total;
        }
    }
    return total;
}

// The arguments are moved into the file first, so everything after that must read file.path and
// file.analysis, not the parameters.
ImportFile received(std::string path, std::shared_ptr<const std::string> data, FileAnalysis analysis,
                    const Ledger& ledger) {
    ImportFile file;
    file.path = std::move(path);
    file.data = std::move(data);
    file.analysis = std::move(analysis);

    ImportFile::NewAccountDraft& draft = file.draft;
    // A fresh id keeps this draft's account apart from other drafts until shareDraft copies
    // another file's draft over it.
    draft.id = UUID::random();
    draft.name = file.analysis.profile ? file.analysis.profile->name : stemOf(file.path);
    if (!ledger.people.empty()) draft.personID = ledger.people.front().id;
    draft.type = file.analysis.typeHint.value_or(AccountType::checking);
    draft.last4 = file.analysis.digitHints.empty() ? std::string() : file.analysis.digitHints.front();
    if (file.analysis.profile) draft.profileID = file.analysis.profile->id;
    draft.isShared = false;

    // Comes last because a suggested new account overwrites the name, type, last four and layout
    // set above; the other suggestions leave these defaults in place for a later switch to a new
    // account.
    applySuggestion(file, ledger);
    return file;
}

// The last four are compared as typed, so "1234" and "12-34" do not match. Drafts of files that
// are not going to a new account are passed by, since nothing will be made from them.
bool shareDraft(ImportFile& file, const std::vector<ImportFile>& listed) {
    if (!file.choice.isNew()) return false;
    for (const ImportFile& other : listed) {
        if (other.id == file.id || !other.choice.isNew()) continue;
        if (other.draft.profileID != file.draft.profileID || other.draft.last4 != file.draft.last4 ||
            other.draft.type != file.draft.type ||
            other.analysis.currencyHint != file.analysis.currencyHint) {
            continue;
        }
        // Takes the whole draft, so the name and owner already entered for the other file replace
        // this one's too.
        file.draft = other.draft;
        return true;
    }
    return false;
}

std::optional<std::string> accountReason(const ImportFile& file, const std::vector<ImportFile>& listed) {
    if (file.choice.isNew()) {
        for (const ImportFile& other : listed) {
            // Only files earlier in the list are named: when A, B and C share a draft, B and C
            // point to A, while A falls through to its own reason.
            if (other.id == file.id) break;
            if (other.choice.isNew() && other.draft.id == file.draft.id) {
                return "Goes to the same new account as " + other.analysis.fileName + ".";
            }
        }
    }
    return file.accountReason();
}

void applySuggestion(ImportFile& file, const Ledger& ledger) {
    const std::vector<Account> accounts(ledger.accounts.begin(), ledger.accounts.end());
    const AccountSuggestion suggestion = ImportAnalyzer::suggestAccount(file.analysis, accounts);
    std::visit(
        [&file](const auto& value) {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, AccountSuggestion::Existing>) {
                file.choice = ImportFile::AccountChoice::existing(value.accountID);
                file.suggestionReason = "Matched automatically: " + value.reason + ".";
            } else if constexpr (std::is_same_v<T, AccountSuggestion::Choose>) {
                file.choice = ImportFile::AccountChoice::undecided();
                file.suggestionReason = value.reason;
            } else if constexpr (std::is_same_v<T, AccountSuggestion::New>) {
                // Only what the suggestion knows is replaced; the draft keeps its id, owner and
                // shared setting.
                file.choice = ImportFile::AccountChoice::newAccount();
                file.suggestionReason = std::string(kNewAccountReason);
                file.draft.name = value.name;
                file.draft.type = value.type;
                file.draft.last4 = value.last4.value_or("");
                file.draft.profileID = value.profileID;
            } else {
                file.choice = ImportFile::AccountChoice::undecided();
                file.suggestionReason.reset();
            }
        },
        suggestion.value);
    // Recorded after the choice is set, in every branch, because accountReason tells the sentence
    // only while the two are equal.
    file.reasonChoice = file.choice;

    if (const Account* account = ledger.account(file.targetAccountID());
        account && account->flipSigns != file.flipSigns) {
        // Must be set before analysing again, because reanalyse reads the sign setting from the
        // file.
        file.flipSigns = account->flipSigns;
        reanalyse(file, ledger);
    }
}

// A file without data is analysed as empty bytes, so the analyser is handed a real string in
// either case.
void reanalyse(ImportFile& file, const Ledger& ledger) {
    const auto data = file.data ? file.data : std::make_shared<const std::string>();
    if (file.analysis.profile) {
        // Offering just the layout already settled on keeps a change of signs from bringing in a
        // different one.
        file.analysis = ImportAnalyzer::analyze(file.analysis.fileName, data, std::vector{*file.analysis.profile},
                                                file.flipSigns);
    } else {
        file.analysis = ImportAnalyzer::analyze(file.analysis.fileName, data, ledger.allProfiles(), file.flipSigns);
    }
}

void replan(ImportFile& file, const Ledger& ledger) {
    const std::optional<UUID> target = file.targetAccountID();
    // The forced lines are left alone here, so they are still there to be checked when an account
    // is chosen again.
    if (!target || !file.analysis.profile) {
        file.plan.reset();
        return;
    }
    file.plan = ImportPlanner::plan(file.analysis, *target, ledger);
    std::set<std::int64_t> stillHeld;
    for (const PlannedRow& held : file.plan->possibleDuplicates()) {
        if (file.forcedLines.contains(held.id())) stillHeld.insert(held.id());
    }
    file.forcedLines = std::move(stillHeld);
}

std::optional<std::string> setChoice(ImportFile& file, const ImportFile::AccountChoice& choice, const Ledger& ledger) {
    file.choice = choice;
    file.commitNote.reset();
    if (choice.isExisting()) {
        const Account* account = ledger.account(choice.accountID);
        // A file that names no currency passes this check with any account. One that does name a
        // currency is also refused when the account cannot be found.
        if (file.analysis.currencyHint && (!account || account->currency != *file.analysis.currencyHint)) {
            file.choice = ImportFile::AccountChoice::undecided();
            // With the choice now undecided this clears the plan, so none made for the earlier
            // account is left behind.
            replan(file, ledger);
            return "This file uses " + *file.analysis.currencyHint + ". Choose an account in that currency.";
        }
        if (account && account->flipSigns != file.flipSigns) {
            // setFlip analyses again and replans, so returning here avoids planning a second time.
            setFlip(file, account->flipSigns, ledger);
            return std::nullopt;
        }
    }
    replan(file, ledger);
    return std::nullopt;
}

void setFlip(ImportFile& file, bool flip, const Ledger& ledger) {
    file.flipSigns = flip;
    reanalyse(file, ledger);
    replan(file, ledger);
}

// Clearing layoutHelp lifts the blocker shown while the model is working. The draft's layout is
// set before the suggestion runs, so it stays unless a suggested new account replaces it, and the
// replan comes last because applySuggestion may analyse again without planning.
void applyMapping(ImportFile& file, const ImportProfile& profile, const Ledger& ledger) {
    file.layoutHelp = {};
    file.savesProposedProfile = false;
    const auto data = file.data ? file.data : std::make_shared<const std::string>();
    file.analysis = ImportAnalyzer::analyze(file.analysis.fileName, data, profile, file.flipSigns);
    file.draft.profileID = profile.id;
    applySuggestion(file, ledger);
    replan(file, ledger);
}

// "12-34" gives "1234"; "123" and "12345" give nothing, since neither has exactly four digits.
std::optional<std::string> lastFourDigits(const std::string& typed) {
    std::string digits;
    for (const char c : typed) {
        if (c >= '0' && c <= '9') digits.push_back(c);
    }
    if (digits.size() != 4) return std::nullopt;
    return digits;
}

// The layout comes from the analysis, not from the draft. The ledger's settings must be present
// even when the file names its currency, because the fallback is evaluated before value_or
// chooses. The flag before the closing braces is true only when the draft has no owner and is not
// shared.
Account accountFromDraft(const ImportFile& file, const Ledger& ledger) {
    const ImportFile::NewAccountDraft& draft = file.draft;
    std::optional<std::string> profileID;
    if (file.analysis.profile) profileID = file.analysis.profile->id;
    return Account(draft.id, TextUtil::trimSpacesAndTabs(draft.name), draft.personID, draft.type,
                   file.analysis.currencyHint.value_or(ledger.settings->reportCurrency), lastFourDigits(draft.last4),
                   profileID, file.flipSigns, false, false, std::nullopt, std::nullopt,
                   !draft.personID && !draft.isShared, {});
}

// 12 imported from 2 files with 3 saved before reads "Imported 12 transactions from 2 files; 3
// were already saved."
std::string resultText(std::int64_t imported, std::int64_t files, std::int64_t alreadySaved) {
    std::string text = "Imported " + std::to_string(imported) + " transactions from " + std::to_string(files) + " file";
    if (files != 1) text += "s";
    if (alreadySaved > 0) {
        text += "; " + std::to_string(alreadySaved) + " were already saved.";
    } else {
        text += ".";
    }
    return text;
}

std::string CommitResult::resultText() const {
    // The file count is the number of batches made, so passed-over files are left out. The
    // namespace is spelled out because the bare name would find this member instead.
    return ImportFiles::resultText(imported, static_cast<std::int64_t>(batches.size()), alreadySaved);
}

namespace {

// What a file imports, as `commitOrder` compares it: everything but the ids the Import screen gave it when it was
// dropped (a new account's draft is told by what was typed for it).
std::string importedText(const ImportFile& file) {
    std::string text = file.analysis.fileHash;
    text += '\x1f' + file.analysis.fileName + '\x1f';
    if (file.analysis.profile) text += file.analysis.profile->id;
    // The literals are split because a hex escape takes every hex digit that follows: written in
    // one piece, it would swallow the "f" of "flipped" or the "a" of "as read".
    text += file.flipSigns ? "\x1f" "flipped\x1f" : "\x1f" "as read\x1f";
    // The set iterates in ascending order, so the same forced lines give the same text however
    // they were picked.
    for (const std::int64_t line : file.forcedLines) text += std::to_string(line) + ',';
    if (file.choice.isNew()) {
        const ImportFile::NewAccountDraft& draft = file.draft;
        // The name is trimmed and the digits are reduced just as accountFromDraft does it, so
        // drafts that differ only in stray spaces or dashes compare alike.
        text += "\x1f" "new\x1f" + TextUtil::trimSpacesAndTabs(draft.name) + '\x1f' +
                std::to_string(static_cast<int>(draft.type)) + '\x1f' + (draft.personID ? draft.personID->text() : "") +
                '\x1f' + lastFourDigits(draft.last4).value_or("") + (draft.isShared ? "\x1f" "shared" : "\x1f" "own");
    } else if (const std::optional<UUID> target = file.targetAccountID()) {
        text += "\x1f" "account\x1f" + target->text();
    }
    return text;
}

}  // namespace

std::vector<std::size_t> commitOrder(const std::vector<ImportFile>& files) {
    std::vector<std::string> texts;
    texts.reserve(files.size());
    for (const ImportFile& file : files) texts.push_back(importedText(file));
    std::vector<std::size_t> order(files.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Sorts indices and leaves the files where they are: texts "b", "a", "a" give 1, 2, 0, the
    // stable sort keeping the two equal ones in their given order.
    std::stable_sort(order.begin(), order.end(),
                     [&texts](std::size_t a, std::size_t b) { return texts[a] < texts[b]; });
    return order;
}

// Changes the ledger directly while result.delta gathers the same changes for saving. It checks
// neither include nor blocker, so the caller chooses the files, as readyFiles does.
CommitResult commit(Ledger& ledger, const std::vector<ImportFile>& handedIn, const Clock& now) {
    CommitResult result;
    // Taken in the order of what they import: the ids and times are drawn alike whatever order they were dropped in.
    const std::vector<std::size_t> order = commitOrder(handedIn);
    std::vector<std::reference_wrapper<const ImportFile>> readyFiles;
    readyFiles.reserve(order.size());
    for (const std::size_t i : order) readyFiles.push_back(std::cref(handedIn[i]));
    // A draft's account is made from the draft of the first file handed in that names it.
    std::map<UUID, const ImportFile*> naming;
    for (const ImportFile& file : handedIn) {
        // emplace leaves an existing entry alone, which is what makes the first file handed in
        // win.
        if (file.choice.isNew()) naming.emplace(file.draft.id, &file);
    }
    // Each draft's account gets its id here, before anything else is drawn and whatever the ledger holds: made
    // again over another copy of the ledger, the commit draws the same ids for the same drafts.
    std::set<UUID> heldBefore;
    for (const ImportBatch& batch : ledger.batches) heldBefore.insert(batch.id);
    std::map<UUID, UUID> drawn;
    for (const ImportFile& file : readyFiles) {
        if (file.choice.isNew() && !drawn.contains(file.draft.id)) drawn.emplace(file.draft.id, UUID::random());
    }
    // Every path through this loop must add exactly one outcome: the reordering at the end takes
    // the k-th outcome to belong to the k-th file of the order.
    for (const ImportFile& file : readyFiles) {
        FileCommitOutcome outcome{file.id, std::nullopt, std::nullopt};
        std::optional<UUID> target = file.targetAccountID();
        // A draft whose account an earlier import made goes to that account.
        bool makesAccount = file.choice.isNew() && !ledger.account(file.draft.id);
        // A second file with the same draft gets the same drawn id. By then the ledger holds that
        // account, so the checks on the target below keep it from being made twice.
        if (makesAccount) target = drawn.at(file.draft.id);
        // Made again over another copy of the ledger, a draft whose account that copy already holds as the user sees
        // it (its name and kind: an import there made it from the same draft, under an id of its own) goes to it.
        if (makesAccount && replayingChange()) {
            // Trimmed because accountFromDraft stores the trimmed name.
            const std::string name = TextUtil::trimSpacesAndTabs(file.draft.name);
            const AccountType type = file.draft.type;
            if (const Account* held = ledger.accounts.findFirst(
                    [&](const Account& account) { return account.name == name && account.type == type; })) {
                makesAccount = false;
                target = held->id;
            }
        }
        if (!target) {
            outcome.skipMessage = "\u201C" + file.analysis.fileName + "\u201D wasn\u2019t imported because no account "
                                  "was chosen for it.";
            result.outcomes.push_back(std::move(outcome));
            continue;
        }
        if (file.savesProposedProfile && file.analysis.profile) {
            const std::string& layoutID = file.analysis.profile->id;
            bool saved = false;
            // A layout whose id the ledger already has is not written again, so two files with the
            // same proposed layout save it once.
            for (const ImportProfile& profile : ledger.profiles) saved = saved || profile.id == layoutID;
            if (!saved) result.delta.merge(ledger.upsertProfile(*file.analysis.profile));
        }
        if (makesAccount && file.draft.type == AccountType::cash && !ledger.account(target)) {
            // The engine takes no bank file into a cash wallet; making the wallet first would leave it behind.
            ImportItemOutcome refused;
            refused.fileName = file.analysis.fileName;
            refused.skipped = ImportSkipReason::cashWallet;
            refused.accountName = TextUtil::trimSpacesAndTabs(file.draft.name);
            outcome.skipMessage = refused.message();
            result.outcomes.push_back(std::move(outcome));
            continue;
        }
        if (makesAccount && !ledger.account(target)) {
            Account made = accountFromDraft(*naming.at(file.draft.id), ledger);
            // accountFromDraft gives the account the draft's own id; it must become the drawn one,
            // which the plan and accountsMade use.
            made.id = *target;
            result.delta.merge(ledger.upsertAccount(std::move(made)));
            result.accountsMade.emplace(file.draft.id, *target);
        } else if (const Account* found = ledger.account(target); found && found->flipSigns != file.flipSigns) {
            // Edits a copy and puts it back through upsertAccount, so that the change of signs
            // also reaches the delta.
            Account updated = *found;
            updated.flipSigns = file.flipSigns;
            result.delta.merge(ledger.upsertAccount(std::move(updated)));
        }

        // Read once for each file that gets this far, so the comparison below and the commit use
        // the same moment.
        const Date at = now();
        // The same file into the same account at the very moment of an import the ledger held before this commit is
        // that import, made again over a ledger that has it already (a retry made over its refused try's): it adds
        // nothing more. (The same file twice in one commit is imported twice.)
        const ImportBatch* made = nullptr;
        for (const ImportBatch& batch : ledger.batches) {
            if (batch.fileHash == file.analysis.fileHash && batch.accountID == *target && batch.importedAt == at &&
                heldBefore.contains(batch.id)) {
                made = &batch;
            }
        }
        if (made) {
            // The file is told as imported with its earlier batch, but the totals and
            // result.batches stay as they are, since nothing was added now.
            outcome.batch = *made;
            result.outcomes.push_back(std::move(outcome));
            continue;
        }
        std::vector<ImportCommitItem> items;
        // Uses a new plan instead of file.plan, which was made before the earlier files of this
        // commit were saved. With a single item handed over, the front outcome and batch below can
        // only be this file's.
        items.push_back({file.analysis, ImportPlanner::plan(file.analysis, *target, ledger), file.forcedLines});
        ImportCommitResult committed = ledger.commitImport(std::move(items), at);
        result.delta.merge(std::move(committed.delta));
        if (!committed.outcomes.empty() && !committed.outcomes.front().imported()) {
            outcome.skipMessage = committed.outcomes.front().message();
        } else if (!committed.batches.empty()) {
            const ImportBatch& batch = committed.batches.front();
            // Forced duplicates count as imported, not as already saved: 10 new, 2 replacing
            // pending and 1 forced add 13.
            result.imported += batch.counts.imported + batch.counts.replacedPending + batch.counts.forcedDuplicates;
            result.alreadySaved += batch.counts.duplicates;
            result.batches.push_back(batch);
            outcome.batch = batch;
        }
        result.outcomes.push_back(std::move(outcome));
    }
    // Told in the order the files were handed in.
    std::vector<FileCommitOutcome> handedInOrder(result.outcomes.size());
    // With an order of 2, 0, 1 the first outcome goes to slot 2, the second to slot 0 and the
    // third to slot 1.
    for (std::size_t k = 0; k < result.outcomes.size() && k < order.size(); ++k)
        handedInOrder[order[k]] = std::move(result.outcomes[k]);
    result.outcomes = std::move(handedInOrder);
    return result;
}

}  // namespace ImportFiles

}  // namespace mossbridge
