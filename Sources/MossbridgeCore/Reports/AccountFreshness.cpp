/*
 * Works out how current each unarchived account is, from its import batches, its transactions and
 * the date the user confirmed. `LatestPostedDates` holds one entry per account, naming the newest
 * live posted transaction, and can be carried across saves through `update`. `build` joins those
 * dates with the latest import times and sorts each account into a state. The dates passed to it
 * must already reflect the same ledger.
 */
#include "Reports/AccountFreshness.h"

#include <algorithm>

#include "Ledger/Ledger.h"
#include "Values/TextUtil.h"

namespace mossbridge {

namespace {

template <typename T>
void keepLatest(std::optional<T>& slot, const T& value) {
    // Fills an empty slot or raises it; an equal or earlier value changes nothing.
    if (!slot || *slot < value) slot = value;
}

}  // namespace

// Can only raise an account's date, never lower it. On a tie the first transaction stays recorded,
// which is enough: while it is unchanged, the date holds whatever happens to the others.
void LatestPostedDates::offer(const UUID& accountID, LocalDate date, const UUID& transactionID) {
    for (Latest& latest : accounts_) {
        if (latest.accountID != accountID) continue;
        if (latest.date < date) latest = {accountID, date, transactionID};
        return;
    }
    accounts_.push_back({accountID, date, transactionID});
}

void LatestPostedDates::readAll(const Ledger& ledger) {
    // Old entries must go first, since `offer` could not bring a date back down.
    accounts_.clear();
    ledger.transactions.forEachShared([&](const SharedTransaction& shared) {
        const LedgerTransaction& transaction = *shared;
        if (!transaction.isActive() || transaction.status != TransactionStatus::posted) return;
        offer(transaction.accountID, transaction.date, transaction.id);
    });
}

// Call after the ledger holds the saved state, because the changed transactions are looked up
// there. Say A is the latest at 10 March: B changed to 12 March takes over without a full read,
// but A moved to 8 March forces one, as some C at 9 March may now lead.
void LatestPostedDates::update(const Ledger& ledger, const std::set<RecordID>* changed,
                               const std::set<RecordID>* removed) {
    auto isLatest = [this](const RecordID& id) {
        return id.isUUID() && std::any_of(accounts_.begin(), accounts_.end(),
                                          [&id](const Latest& latest) { return latest.transactionID == id.uuid(); });
    };
    // Both sets are checked before anything is offered; a full read already covers all the named
    // ids, hence the return.
    for (const std::set<RecordID>* ids : {changed, removed}) {
        if (ids && std::any_of(ids->begin(), ids->end(), isLatest)) {
            readAll(ledger);
            return;
        }
    }
    // None was an account's latest, so each can only raise its account's date.
    if (!changed) return;
    for (const RecordID& id : *changed) {
        if (!id.isUUID()) continue;
        const LedgerTransaction* transaction = ledger.transaction(id.uuid());
        if (!transaction || !transaction->isActive() || transaction->status != TransactionStatus::posted) continue;
        offer(transaction->accountID, transaction->date, transaction->id);
    }
}

std::optional<LocalDate> LatestPostedDates::latest(const UUID& accountID) const {
    for (const Latest& latest : accounts_) {
        if (latest.accountID == accountID) return latest.date;
    }
    return std::nullopt;
}

std::optional<LocalDate> AccountFreshness::coveredDate() const {
    // With no transaction date, the confirmed date is taken as it is; otherwise the later of the
    // two wins.
    std::optional<LocalDate> covered = latestTransaction;
    if (account.upToDateThrough) keepLatest(covered, *account.upToDateThrough);
    return covered;
}

std::vector<AccountFreshness> AccountFreshness::build(const Ledger& ledger, LocalDate today) {
    // Reads every transaction to find the dates; a caller that keeps a `LatestPostedDates` avoids
    // that with the other overload.
    return build(ledger, today, LatestPostedDates(ledger));
}

std::vector<AccountFreshness> AccountFreshness::build(const Ledger& ledger, LocalDate today,
                                                       const LatestPostedDates& latestDates) {
    std::vector<const Account*> accounts;
    for (const Account& account : ledger.accounts) {
        if (!account.isArchived) accounts.push_back(&account);
    }
    std::stable_sort(accounts.begin(), accounts.end(),
                     [](const Account* a, const Account* b) { return TextUtil::less(a->name, b->name); });

    // One pass over each collection. A household has a handful of accounts, so finding one by a linear search
    // of its id beats hashing every one of 100,000 ids.
    std::vector<UUID> ids;
    for (const Account* account : accounts) ids.push_back(account->id);
    // Gives `ids.size()` for an id that is not listed, such as an archived account's.
    auto slotOf = [&](const UUID& id) -> std::size_t {
        return static_cast<std::size_t>(std::find(ids.begin(), ids.end(), id) - ids.begin());
    };
    // The extra last slot collects the batches of unlisted accounts and is never read. With three
    // accounts, their slots are 0 to 2 and slot 3 takes the rest.
    std::vector<std::optional<Date>> lastImport(ids.size() + 1);
    for (const ImportBatch& batch : ledger.batches) keepLatest(lastImport[slotOf(batch.accountID)], batch.importedAt);

    // The cut-off day itself still counts as recent: on 1 May it is 31 March, so 31 March passes
    // and 30 March does not.
    const LocalDate cutOff = LocalDate::fromDayNumber(today.dayNumber() - kRecentDays);
    std::vector<AccountFreshness> entries;
    entries.reserve(accounts.size());
    for (std::size_t i = 0; i < accounts.size(); ++i) {
        const Account* account = accounts[i];
        AccountFreshness entry;
        entry.account = *account;
        // Two accounts sharing an id share the first one's slot, as every look-up by id would give them.
        const std::size_t slot = slotOf(account->id);
        entry.lastImportedAt = lastImport[slot];
        entry.latestTransaction = latestDates.latest(account->id);

        const std::optional<LocalDate> covered = entry.coveredDate();
        // The order of these tests decides the state: a cash account is manual and a rarely used
        // one stays so, however old their dates are.
        if (account->type == AccountType::cash) {
            entry.state = State::manual;
        } else if (account->rarelyUsed) {
            entry.state = State::rarelyUsed;
        } else if (!entry.lastImportedAt && !account->upToDateThrough) {
            // Transactions play no part here: an account holding only hand-made entries, with no
            // batch and no confirmed date, still reads as never imported.
            entry.state = State::neverImported;
        } else if (covered && *covered >= cutOff) {
            entry.state = State::recent;
        } else {
            // Also reached when an import left no live posted transaction and the user confirmed
            // no date, so that `covered` is empty.
            entry.state = State::mayNeedImport;
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

}  // namespace mossbridge
