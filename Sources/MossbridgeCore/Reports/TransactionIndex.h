#pragma once

// The ledger's live transactions in report order, read once per revision of the transactions and shared by every
// report, insight and summary built over that revision.
//
// A report bundle reads the same ledger about seven times (the period and the one before, recurring and unusual
// charges, Zelle and payment services, the exports); without the index each of those would walk all the records,
// sort what it keeps and read each bank text through the locked reading cache. The index does the walk, the sort
// and the text reading once. What it keeps true:
//  1. It describes exactly the transactions it was built from: it holds every shard of the transaction map it
//     read, and a held shard is never written in place, so an index whose shards are the ledger's current ones
//     is the ledger's index. `of` hands out an index only on that condition.
//  2. Entries are the active transactions (neither superseded nor voided), ordered by date, then id text: the
//     order every report lists transactions in, so no reader sorts again.
//  3. Everything stored per entry depends on the transaction record alone (its text, date, amount, currency,
//     kind, status, account id and merchant id), never on accounts, merchants or people, which can change while
//     the transactions stay; readers settle those per call from the ledger they are given.
//  4. An index never changes once built, except for two memos: the payment-service wording of each entry, filled
//     on first use with a value that depends on its text alone (atomically, so any thread may fill it), and the
//     people scopes, each kept with the account and person lists it was read against (under a lock).
//
// The process keeps the few latest indexes; an index keeps its shards' records alive while it is kept.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Ledger/Ledger.h"
#include "Records/PaymentServiceModel.h"
#include "Reports/ReportEngine.h"
#include "Values/LocalDate.h"
#include "Values/UUID.h"

namespace mossbridge {

struct ReportFilter;

class TransactionIndex {
public:
    static constexpr std::uint32_t kNone = static_cast<std::uint32_t>(-1);

    struct Entry {
        const LedgerTransaction* transaction = nullptr;
        std::int64_t day = 0;         // the date's day number
        Cents amount = 0;
        std::uint32_t account = 0;    // position in `accountIDs()`
        std::uint32_t merchant = kNone;  // position in `merchantIDs()`; kNone without a merchant id
        // Position in `keys()` of the bank-text key, read for spending and income without a merchant id (the only
        // transactions grouped by their text unless their merchant is gone); kNone otherwise.
        std::uint32_t key = kNone;
        std::uint32_t currency = 0;  // position in `currencies()` of the transaction's own currency
        TransactionKind kind = TransactionKind::unknown;
        bool isPosted = false;
        bool isCharge = false;  // posted spending with money going out
    };

    // The index of the ledger's transactions as they are now. Any thread may call it, on any copy.
    static std::shared_ptr<const TransactionIndex> of(const Ledger& ledger);
    // A fresh index, neither looked up nor kept (for checking the kept ones).
    static std::shared_ptr<const TransactionIndex> build(const Ledger& ledger);

    std::span<const Entry> entries() const { return entries_; }
    // The entries dated from `first` to `last`, both included.
    std::span<const Entry> within(LocalDate first, LocalDate last) const;
    // The entries dated up to `last`, included.
    std::span<const Entry> through(LocalDate last) const;
    // The position of an entry of this index.
    std::size_t position(const Entry& entry) const { return static_cast<std::size_t>(&entry - entries_.data()); }

    const std::vector<UUID>& accountIDs() const { return accountIDs_; }
    // First and last date of each account's entries, pending ones included.
    const std::vector<std::pair<LocalDate, LocalDate>>& accountRanges() const { return accountRanges_; }
    // The latest date of each account's posted entries; absent for an account with pending ones only.
    const std::vector<std::optional<LocalDate>>& accountLatestPosted() const { return accountLatestPosted_; }
    // Each account's distinct dates, in order.
    const std::vector<std::vector<LocalDate>>& accountDates() const { return accountDates_; }
    const std::vector<UUID>& merchantIDs() const { return merchantIDs_; }
    // The transactions' own currencies; `currencySlot` is the position of one, or kNone when no entry has it.
    const std::vector<std::string>& currencies() const { return currencies_; }
    std::uint32_t currencySlot(std::string_view currency) const;
    const std::string& key(std::uint32_t slot) const { return keys_[slot]; }
    std::size_t keyCount() const { return keys_.size(); }

    // The payment service the entry's bank text names (`PaymentServices::detect`), read once per entry.
    std::optional<PaymentService> paymentService(const Entry& entry) const;
    // Whether the bank text reads as a Zelle payment (`ZelleActivity::isZelle`), read once per entry.
    bool isZelle(const Entry& entry) const;

    // Number of indexes the process keeps.
    static constexpr std::size_t keptCount = 2;

    // Per entry, whether `filter.includes` keeps its transaction: read once per people scope and per state of
    // the accounts and people that test reads, then shared by every report over this index. Only for a filter
    // with a people test; the span plays no part.
    std::shared_ptr<const std::vector<bool>> peopleScope(const Ledger& ledger, const ReportFilter& filter) const;
    // Number of people scopes an index keeps.
    static constexpr std::size_t keptScopeCount = 8;

private:
    std::uint8_t textFacts(const Entry& entry) const;

    std::vector<TransactionMap::ShardHandle> shards_;
    std::vector<Entry> entries_;
    std::vector<UUID> accountIDs_;
    std::vector<std::pair<LocalDate, LocalDate>> accountRanges_;
    std::vector<std::optional<LocalDate>> accountLatestPosted_;
    std::vector<std::vector<LocalDate>> accountDates_;
    std::vector<std::string> currencies_;
    std::vector<UUID> merchantIDs_;
    std::vector<std::string> keys_;
    // Per entry: 0 until read, then bit 0 set, bit 1 for Zelle, bits 2-4 the payment service plus one.
    std::unique_ptr<std::atomic<std::uint8_t>[]> textFacts_;

    struct KeptScope;
    mutable std::mutex scopeMutex_;
    mutable std::vector<std::shared_ptr<const KeptScope>> scopes_;  // newest first
};

// The scope of a filter over an index's entries: the account and currency test settled once per account, the
// people test (when the filter has one) asked of each transaction. Equal to `ReportFilter::includes`.
class IndexScope {
public:
    IndexScope(const TransactionIndex& index, const Ledger& ledger, const ReportFilter& filter);

    bool includes(const TransactionIndex::Entry& entry) const;
    // The account test alone.
    bool accountInScope(std::uint32_t accountSlot) const { return accountInScope_[accountSlot]; }

private:
    const TransactionIndex& index_;
    std::vector<bool> accountInScope_;
    std::shared_ptr<const std::vector<bool>> people_;  // null for the whole household
};

// The merchant identity (`ReportEngine::merchantIdentity`) of index entries as small numbers, equal numbers for
// equal identities; each identity's texts are built once, when first asked for. One per call: which merchants
// the ledger knows is settled against the ledger given.
class IdentityNumbers {
public:
    IdentityNumbers(const TransactionIndex& index, const Ledger& ledger);

    std::uint32_t of(const TransactionIndex::Entry& entry);
    const MerchantIdentity& identity(std::uint32_t number);
    // Null for an identity of bank text.
    const Merchant* merchant(std::uint32_t number) const { return identities_[number].merchant; }
    std::size_t size() const { return identities_.size(); }

private:
    struct Identity {
        const Merchant* merchant = nullptr;
        std::string key;
        std::optional<MerchantIdentity> texts;
    };
    std::uint32_t ofKey(std::string key);

    const TransactionIndex& index_;
    const Ledger& ledger_;
    std::vector<std::uint32_t> byMerchant_;  // kUnread until looked up; kNone for a merchant the ledger lacks
    std::vector<std::uint32_t> byKeySlot_;
    std::unordered_map<std::string, std::uint32_t> byKey_;
    std::vector<Identity> identities_;
};

}  // namespace mossbridge
