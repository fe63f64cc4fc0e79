/*
 * Turns the reason a file was passed over into the sentence a user reads, and picks the
 * passed-over entries out of a finished commit, relying on the account name and currencies having
 * been filled in beside the reason.
 */
#include "Ledger/ImportCommit.h"

#include <cassert>

namespace mossbridge {

namespace {

std::string curlyQuoted(std::string_view name) { return "\u201C" + std::string(name) + "\u201D"; }

}  // namespace

std::string ImportItemOutcome::message() const {
    if (!skipped) return {};
    const std::string file = curlyQuoted(fileName);
    switch (*skipped) {
    case ImportSkipReason::accountMissing:
        return file + " wasn\u2019t imported because its account is no longer in the ledger.";
    case ImportSkipReason::noLayout:
        return file + " wasn\u2019t imported because its layout wasn\u2019t recognized.";
    case ImportSkipReason::cashWallet:
        return file + " wasn\u2019t imported because " + curlyQuoted(accountName) +
               " is a cash wallet, and cash wallets don\u2019t take bank files.";
    case ImportSkipReason::currencyMismatch:
        return file + " wasn\u2019t imported because it is in " + fileCurrency + " and " + curlyQuoted(accountName) +
               " is kept in " + accountCurrency + ".";
    }
    // Reached only by a value outside the cases above: a reason added to the enum needs its own
    // case, or a build with assertions off returns an empty sentence.
    assert(false && "unknown skip reason");
    return {};
}

std::vector<ImportItemOutcome> ImportCommitResult::skipped() const {
    std::vector<ImportItemOutcome> passedOver;
    for (const ImportItemOutcome& outcome : outcomes) {
        if (!outcome.imported()) passedOver.push_back(outcome);
    }
    return passedOver;
}

}  // namespace mossbridge
