#include "Reports/TransactionRows.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "Ledger/Ledger.h"
#include "Matching/MerchantText.h"
#include "Matching/PaymentServices.h"
#include "Reports/ReportEngine.h"
#include "Reports/ZelleActivity.h"
#include "Values/PlatformWords.h"
#include "Values/TextUtil.h"

namespace mossbridge {

namespace {

// Eight bytes at a time: a text is ASCII when no byte has its high bit set.
bool isASCII(std::string_view text) {
    std::size_t i = 0;
    std::uint64_t high = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, text.data() + i, 8);
        high |= word;
    }
    for (; i < text.size(); ++i) high |= static_cast<unsigned char>(text[i]);
    return (high & 0x8080808080808080ULL) == 0;
}

// Lower case without a trip through ICU for the common all-ASCII text; the same result as `lowercased` there.
std::string lowerCase(std::string text) {
    if (!isASCII(text)) return TextUtil::lowercased(text);
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Case-blind for ASCII letters, then by bytes: a cheap, total order for names.
int compareNames(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const char x = asciiLower(a[i]);
        const char y = asciiLower(b[i]);
        if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y) ? -1 : 1;
    }
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return a.compare(b) < 0 ? -1 : (a.compare(b) > 0 ? 1 : 0);
}


// A 64-bit finaliser whose every output bit depends on every input bit.
std::uint64_t finalMix(std::uint64_t x) {
    x ^= x >> 33;
    x *= 0xFF51AFD7ED558CCDULL;
    x ^= x >> 33;
    x *= 0xC4CEB9FE1A85EC53ULL;
    x ^= x >> 33;
    return x;
}

// Ids to records for the few hundred accounts, categories or merchants one build reads for every row: open
// addressing in one array, so a lookup is a mix of the id's bytes and usually one probe, with no node to chase
// and no call into the ledger's maps. Where ids repeat, the first record in walking order wins, as in
// `Ledger::account` and `Ledger::category`.
template <typename T>
class IDTable {
public:
    template <typename Records>
    explicit IDTable(const Records& records) {
        std::size_t capacity = 16;
        while (capacity < 2 * records.size()) capacity *= 2;
        slots_.resize(capacity);
        mask_ = capacity - 1;
        for (const T& record : records) {
            Slot& slot = slots_[slotOf(record.id)];
            if (!slot.record) slot = Slot{record.id, &record};
        }
    }

    const T* find(const UUID& id) const { return slots_[slotOf(id)].record; }
    const T* find(const std::optional<UUID>& id) const { return id ? find(*id) : nullptr; }
    // Where a found record stands: a number below `slotCount()` that no other record of the table shares.
    std::optional<std::size_t> placeOf(const std::optional<UUID>& id) const {
        if (!id) return std::nullopt;
        const std::size_t slot = slotOf(*id);
        return slots_[slot].record ? std::optional<std::size_t>(slot) : std::nullopt;
    }
    std::size_t slotCount() const { return slots_.size(); }
    const T* atPlace(std::size_t place) const { return slots_[place].record; }

private:
    struct Slot {
        UUID id;
        const T* record = nullptr;
    };

    // The slot holding `id`, else the empty slot where it would go (the table is never more than half full).
    std::size_t slotOf(const UUID& id) const {
        std::uint64_t high = 0;
        std::uint64_t low = 0;
        std::memcpy(&high, id.bytes.data(), 8);
        std::memcpy(&low, id.bytes.data() + 8, 8);
        // Every bit of the id reaches the low bits the table uses: ids made in sequence differ only in a few
        // bytes, wherever those lie.
        const std::uint64_t mixed = finalMix(high ^ finalMix(low));
        for (std::size_t i = static_cast<std::size_t>(mixed) & mask_;; i = (i + 1) & mask_) {
            const Slot& slot = slots_[i];
            if (!slot.record || slot.id == id) return i;
        }
    }

    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
};

using AccountTable = IDTable<Account>;
using CategoryTable = IDTable<LedgerCategory>;
using MerchantTable = IDTable<Merchant>;

// The category label as a view into the category record, a fixed text or a name the table keeps.
std::string_view categoryLabelView(const LedgerTransaction& t, const LedgerCategory* category,
                                   TransactionNames& names) {
    static const std::string kSuggests = std::string(kModelName) + " suggests";
    switch (t.kind) {
        case TransactionKind::transfer:
            return "Transfer";
        case TransactionKind::unknown:
            if (!t.suggestion) return "Needs review";
            if (t.suggestion->source == MatchMethod::ai) return kSuggests;
            return "Suggested";
        case TransactionKind::expense:
        case TransactionKind::income:
            break;
    }
    if (t.splits && !t.splits->empty()) {
        auto [slot, isNew] = names.splitLabels.try_emplace(t.splits->size());
        if (isNew) slot->second = "Split (" + std::to_string(t.splits->size()) + " categories)";
        return slot->second;
    }
    if (category) return category->name;
    return "Uncategorized";
}

// The title-cased bank-text key the table keeps for a transaction without a known merchant.
std::string_view bankTextTitle(std::string_view rawDescription, TransactionNames& names) {
    std::string key = MerchantText::readKey(rawDescription);
    auto hit = names.titleByKey.find(key);
    if (hit == names.titleByKey.end()) {
        std::string title = MerchantText::titleCase(key);
        hit = names.titleByKey.emplace(std::move(key), std::move(title)).first;
    }
    return hit->second;
}

std::string_view merchantView(const LedgerTransaction& t, const Merchant* merchant, TransactionNames& names) {
    if (merchant) return merchant->name;
    return bankTextTitle(t.rawDescription, names);
}

TransactionRow rowWith(const LedgerTransaction& t, std::string_view merchant, const Account* account,
                       const LedgerCategory* category, TransactionNames& names) {
    TransactionRow row;
    row.id = t.id;
    row.date = t.date;
    row.merchant = merchant;
    row.source = &t;
    row.categoryName = categoryLabelView(t, category, names);
    if (category) row.colorIndex = category->colorIndex;
    row.kind = t.kind;
    if (account) row.accountName = account->name;
    row.amount = t.amount;
    row.isPending = t.status == TransactionStatus::pending;
    row.needsReview = t.needsReview();
    row.isVoided = t.voided;
    row.isManual = t.isManualEntry();
    row.isEdited = t.revisions && !t.revisions->empty();
    return row;
}

Cents saturatingAdd(Cents a, Cents b) {
    Cents sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) {
        return b > 0 ? std::numeric_limits<Cents>::max() : std::numeric_limits<Cents>::min();
    }
    return sum;
}

// Whether the lower case of `text` holds `needle` (already lower case). ASCII text is compared letter by letter
// where it lies; other text goes through the full lower-casing, whose length may differ from the text's (so a
// needle longer than such a text may still be found in its lower case).
bool containsFolded(std::string_view text, std::string_view needle) {
    if (needle.empty()) return true;
    if (!isASCII(text)) return TextUtil::lowercased(text).find(needle) != std::string::npos;
    if (needle.size() > text.size()) return false;
    // Each place where the needle's first letter stands, in either case, found by `memchr`, then the rest of
    // the needle compared lower-cased.
    const char first = needle[0];
    const char firstUpper = (first >= 'a' && first <= 'z') ? static_cast<char>(first - 'a' + 'A') : first;
    const char* const begin = text.data();
    const char* const end = begin + (text.size() - needle.size()) + 1;  // one past the last possible start
    auto foundFrom = [&](char letter) {
        for (const char* at = begin; at < end; ++at) {
            at = static_cast<const char*>(std::memchr(at, letter, static_cast<std::size_t>(end - at)));
            if (!at) return false;
            std::size_t k = 1;
            while (k < needle.size() && asciiLower(at[k]) == needle[k]) ++k;
            if (k == needle.size()) return true;
        }
        return false;
    };
    return foundFrom(firstUpper) || (firstUpper != first && foundFrom(first));
}

// The search of a query with a space in the merchant name, bank text and note joined by single spaces (a query
// without one can only match inside one of the three, and is searched where each lies).
bool joinedTextMatches(std::string_view merchant, const LedgerTransaction& t, const std::string& needle,
                       std::string& buffer) {
    buffer.clear();
    buffer.append(merchant).append(" ").append(t.rawDescription).append(" ").append(t.note);
    return containsFolded(buffer, needle);
}

std::string folded(std::string_view text) {
    if (!isASCII(text)) return TextUtil::lowercased(text);
    std::string result(text);
    for (char& c : result) c = asciiLower(c);
    return result;
}

// How many records ahead of the walk a build asks for the rest of a record (and its texts), once the parts it
// asked for twice as far ahead have arrived and show the record is wanted at all.
constexpr std::size_t kLookAhead = 4;

// Asks for the parts of a record its first tests read (a hint to the processor: it changes no result).
void prefetchHead(const LedgerTransaction& t) {
    __builtin_prefetch(&t.id);
    __builtin_prefetch(&t.date);
    __builtin_prefetch(&t.currency);
    __builtin_prefetch(&t.supersededBy);
}

// Asks for the rest of what a build reads of a record that passed its first tests: the filing, the flags and,
// for a search or a row without a merchant, the bank text and the note, which live apart from the record when
// they are long.
void prefetchBody(const LedgerTransaction& t, bool texts) {
    const void* const fields[] = {&t.rawDescription, &t.status,      &t.kind,      &t.merchantID, &t.review,
                                  &t.suggestion,     &t.note,        &t.entrySource, &t.revisions, &t.splits};
    for (const void* field : fields) __builtin_prefetch(field);
    if (texts) {
        __builtin_prefetch(t.rawDescription.data());
        __builtin_prefetch(t.note.data());
    }
}

}  // namespace

// --- Search index ---

const std::string& TransactionSearchIndex::text(std::size_t position, const SharedTransaction& transaction) {
    if (position >= entries_.size()) entries_.resize(position + 1);
    Entry& entry = entries_[position];
    if (entry.record != transaction) {
        entry.record = transaction;
        std::string joined;
        joined.reserve(transaction->rawDescription.size() + transaction->note.size() + 1);
        joined.append(transaction->rawDescription).append(" ").append(transaction->note);
        entry.folded = folded(joined);
    }
    return entry.folded;
}

// --- TransactionFilter ---

bool TransactionFilter::admits(const LedgerTransaction& t) const {
    if (which == Case::removed) return t.voided;
    if (which == Case::needsReview) return t.needsReview();
    if (t.voided) return false;
    switch (which) {
        case Case::all:
            return true;
        case Case::aiFiled:
            return t.method == MatchMethod::ai && t.review == ReviewState::automatic;
        case Case::spending:
            return t.kind == TransactionKind::expense;
        case Case::income:
            return t.kind == TransactionKind::income;
        case Case::transfers:
            return t.kind == TransactionKind::transfer;
        case Case::pending:
            return t.status == TransactionStatus::pending;
        case Case::category:
            if (t.splits && !t.splits->empty()) {
                return std::any_of(t.splits->begin(), t.splits->end(),
                                   [&](const TransactionSplit& part) { return part.categoryID == categoryID; });
            }
            return t.categoryID == categoryID;
        case Case::service:
            return PaymentServices::detect(t.rawDescription) == service;
        case Case::manual:
            return t.isManualEntry();
        case Case::needsReview:
        case Case::removed:
            break;
    }
    return false;
}

std::string TransactionFilter::label(const Ledger& ledger) const {
    switch (which) {
        case Case::all: return "All transactions";
        case Case::needsReview: return "Needs review";
        case Case::aiFiled: return std::string("Filed by ") + kModelName;
        case Case::spending: return "Spending";
        case Case::income: return "Income";
        case Case::transfers: return "Transfers";
        case Case::pending: return "Pending";
        case Case::removed: return "Removed";
        case Case::manual: return "Manual entries";
        case Case::service: return std::string(name(service));
        case Case::category: {
            const LedgerCategory* category = ledger.category(categoryID);
            return category ? category->name : std::string();
        }
    }
    return {};
}

std::vector<TransactionFilter> TransactionFilter::fixedItems() {
    std::vector<TransactionFilter> items{plain(Case::all),      plain(Case::needsReview), plain(Case::aiFiled),
                                         plain(Case::spending), plain(Case::income),      plain(Case::transfers)};
    for (const auto& [service, text] : EnumTraits<PaymentService>::kCases) {
        (void)text;
        items.push_back(ofService(service));
    }
    items.push_back(plain(Case::manual));
    items.push_back(plain(Case::pending));
    items.push_back(plain(Case::removed));
    return items;
}

// --- Rows ---

namespace TransactionRows {

std::optional<LocalDate> earliestDate(const Ledger& ledger) {
    std::optional<LocalDate> earliest;
    for (const LedgerTransaction& t : ledger.transactions) {
        if (!earliest || t.date < *earliest) earliest = t.date;
    }
    return earliest;
}

std::string categoryLabel(const LedgerTransaction& transaction, const Ledger& ledger) {
    TransactionNames names;
    return std::string(categoryLabelView(transaction, ledger.category(transaction.categoryID), names));
}

std::string merchantName(const LedgerTransaction& transaction, const Ledger& ledger) {
    TransactionNames names;
    return std::string(merchantView(transaction, ledger.merchant(transaction.merchantID), names));
}

std::string normalizedQuery(std::string_view search) { return lowerCase(TextUtil::trimSpaces(search)); }

TransactionTable single(Ledger ledger, const UUID& id) {
    TransactionTable table;
    table.ledger = std::move(ledger);
    const Ledger& kept = table.ledger;
    if (const LedgerTransaction* t = kept.transaction(id)) {
        table.rows.push_back(rowWith(*t, merchantView(*t, kept.merchant(t->merchantID), *table.names),
                                     kept.account(t->accountID), kept.category(t->categoryID), *table.names));
    }
    return table;
}

TransactionTable build(Ledger ledger, const TransactionQuery& query, TransactionSearchIndex* index) {
    TransactionTable table;
    table.ledger = std::move(ledger);
    const Ledger& kept = table.ledger;
    TransactionNames& names = *table.names;
    const std::string& currency = kept.settings->reportCurrency;
    const std::string needle = normalizedQuery(query.search);
    const AccountTable accounts(kept.accounts);
    const CategoryTable categories(kept.categories);
    const MerchantTable merchants(kept.merchants);
    const ReportFilter people = query.people.filter(query.span, {}, currency);
    const bool everyone = query.people.wholeHousehold;
    const bool searching = !needle.empty();
    const bool spaced = needle.find(' ') != std::string::npos;

    // The records in the ledger's order. The map keeps them shard by shard in key-hash order while each record
    // lies where it was allocated, so records met one after another are far apart in memory: the walk asks for a
    // record's memory a few records before it reads it, and for its texts once the record itself has arrived;
    // without that nearly every record costs a full wait on main memory.
    std::vector<const SharedTransaction*> order;
    order.reserve(kept.transactions.size());
    kept.transactions.forEachShared([&](const SharedTransaction& shared) { order.push_back(&shared); });
    const std::size_t count = order.size();
    if (index) index->resize(count);

    std::vector<TransactionRow>& rows = table.rows;
    // Room for every row, taken from the system only where written; given back below when few were listed.
    rows.reserve(count);
    std::string haystack;
    // Whether each merchant name holds the query, settled once per merchant (by its place in the table) or, for
    // a bank-text title, once per title.
    std::vector<signed char> merchantAnswers(searching ? merchants.slotCount() : 0, -1);
    std::unordered_map<const char*, bool> titleAnswers;
    auto merchantMatches = [&](std::optional<std::size_t> place, std::string_view name) {
        if (place) {
            signed char& answer = merchantAnswers[*place];
            if (answer < 0) answer = containsFolded(name, needle) ? 1 : 0;
            return answer == 1;
        }
        auto [slot, isNew] = titleAnswers.try_emplace(name.data(), false);
        if (isNew) slot->second = containsFolded(name, needle);
        return slot->second;
    };
    // The title of each bank text without a known merchant, settled once per text.
    std::unordered_map<std::string_view, std::string_view> titleByText;

    // The tests that need only the head of a record: never superseded, the report currency, the period or focus.
    auto passesFirstTests = [&](const LedgerTransaction& t) {
        if (t.supersededBy) return false;
        if (t.currency != currency) return false;
        return query.focus ? query.focus->contains(t.id) : query.span.contains(t.date);
    };

    for (std::size_t here = 0; here < count; ++here) {
        if (here + 2 * kLookAhead < count) prefetchHead(**order[here + 2 * kLookAhead]);
        if (here + kLookAhead < count) {
            const LedgerTransaction& ahead = **order[here + kLookAhead];
            if (query.focus || passesFirstTests(ahead)) {
                prefetchBody(ahead, searching && (spaced || !index));
                if (searching && index && !spaced) index->prefetch(here + kLookAhead);
            }
        }

        const SharedTransaction& shared = *order[here];
        const LedgerTransaction& t = *shared;
        if (!passesFirstTests(t)) continue;
        if (query.accountID && t.accountID != *query.accountID) continue;
        const Account* account = accounts.find(t.accountID);
        if (!account || account->currency != t.currency) continue;
        if (!everyone && !people.includes(t, kept)) continue;
        if (!query.filter.admits(t)) continue;

        std::string_view merchant;
        const std::optional<std::size_t> merchantPlace = merchants.placeOf(t.merchantID);
        if (merchantPlace) {
            merchant = merchants.atPlace(*merchantPlace)->name;
        } else {
            auto [slot, isNew] = titleByText.try_emplace(t.rawDescription);
            if (isNew) slot->second = bankTextTitle(t.rawDescription, names);
            merchant = slot->second;
        }
        // Without a query, the texts are made ready for the first keystroke.
        if (index && !searching) (void)index->text(here, shared);
        if (searching) {
            if (!spaced) {
                // Without a space the query lies inside one of the three texts; the merchant's answer is
                // settled once per name.
                if (!merchantMatches(merchantPlace, merchant)) {
                    const bool inTexts = index ? index->text(here, shared).find(needle) != std::string::npos
                                               : containsFolded(t.rawDescription, needle) ||
                                                     containsFolded(t.note, needle);
                    if (!inTexts) continue;
                }
            } else if (!joinedTextMatches(merchant, t, needle, haystack)) {
                continue;
            }
        }
        rows.push_back(rowWith(t, merchant, account, categories.find(t.categoryID), names));
    }
    if (rows.size() < rows.capacity() / 2) rows.shrink_to_fit();
    return table;
}

void sort(std::vector<TransactionRow>& rows, TransactionSort order) {
    // Each row gets a whole-number key (a date as yyyymmdd, the amount, or for a text column the rank of its
    // text among the few distinct texts of that column); the rows' positions are ordered by key, and each row
    // then moves once, in place.
    const std::size_t n = rows.size();
    if (n < 2) return;
    std::vector<std::int64_t> keys(n);
    auto rankBy = [&](std::string_view TransactionRow::*field) {
        // Texts are views into a few hundred records and names, so most rows share their text's address: the
        // distinct views are found by address first, and only those are compared as text.
        struct ViewHash {
            std::size_t operator()(std::string_view v) const noexcept {
                return std::hash<const void*>{}(v.data()) ^ (v.size() * 0x9E3779B97F4A7C15ULL);
            }
        };
        struct SameView {
            bool operator()(std::string_view a, std::string_view b) const noexcept {
                return a.data() == b.data() && a.size() == b.size();
            }
        };
        std::unordered_map<std::string_view, std::int64_t, ViewHash, SameView> rankOfView;
        for (const TransactionRow& row : rows) rankOfView.try_emplace(row.*field, 0);
        std::vector<std::string_view> distinct;
        distinct.reserve(rankOfView.size());
        for (const auto& [view, rank] : rankOfView) distinct.push_back(view);
        std::sort(distinct.begin(), distinct.end());
        distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
        std::stable_sort(distinct.begin(), distinct.end(),
                         [](std::string_view a, std::string_view b) { return compareNames(a, b) < 0; });
        std::unordered_map<std::string_view, std::int64_t> rankOfText;
        rankOfText.reserve(distinct.size());
        for (std::size_t i = 0; i < distinct.size(); ++i) rankOfText.emplace(distinct[i], static_cast<std::int64_t>(i));
        for (auto& [view, rank] : rankOfView) rank = rankOfText.at(view);
        for (std::size_t i = 0; i < n; ++i) keys[i] = rankOfView.find(rows[i].*field)->second;
    };
    switch (order.column) {
        case TransactionColumn::date:
            for (std::size_t i = 0; i < n; ++i) {
                const LocalDate d = rows[i].date;
                keys[i] = std::int64_t{d.year} * 10'000 + d.month * 100 + d.day;
            }
            break;
        case TransactionColumn::amount:
            for (std::size_t i = 0; i < n; ++i) keys[i] = rows[i].amount;
            break;
        case TransactionColumn::merchant:
            rankBy(&TransactionRow::merchant);
            break;
        case TransactionColumn::category:
            rankBy(&TransactionRow::categoryName);
            break;
        case TransactionColumn::account:
            rankBy(&TransactionRow::accountName);
            break;
    }

    // `from[j]` is the position of the row that ends up at `j`.
    std::vector<std::uint32_t> from(n);
    const auto bounds = std::minmax_element(keys.begin(), keys.end());
    const std::uint64_t low = static_cast<std::uint64_t>(*bounds.first);
    const std::uint64_t range = static_cast<std::uint64_t>(*bounds.second) - low;
    if (range <= 4 * static_cast<std::uint64_t>(n) + 4096) {
        // Few distinct keys (days, ranks): counted into place.
        std::vector<std::uint32_t> start(range + 2, 0);
        auto bucket = [&](std::size_t i) {
            const std::uint64_t offset = static_cast<std::uint64_t>(keys[i]) - low;
            return order.ascending ? offset : range - offset;
        };
        for (std::size_t i = 0; i < n; ++i) ++start[bucket(i) + 1];
        for (std::size_t b = 1; b < start.size(); ++b) start[b] += start[b - 1];
        for (std::size_t i = 0; i < n; ++i) from[start[bucket(i)]++] = static_cast<std::uint32_t>(i);
    } else {
        for (std::size_t i = 0; i < n; ++i) from[i] = static_cast<std::uint32_t>(i);
        if (order.ascending) {
            std::sort(from.begin(), from.end(), [&](std::uint32_t a, std::uint32_t b) { return keys[a] < keys[b]; });
        } else {
            std::sort(from.begin(), from.end(), [&](std::uint32_t a, std::uint32_t b) { return keys[b] < keys[a]; });
        }
    }

    // Each cycle of the permutation is walked once, holding only its first row aside.
    constexpr std::uint32_t kPlaced = std::numeric_limits<std::uint32_t>::max();
    for (std::size_t first = 0; first < n; ++first) {
        if (from[first] == kPlaced) continue;
        if (from[first] == first) {
            from[first] = kPlaced;
            continue;
        }
        TransactionRow held = rows[first];
        std::size_t j = first;
        while (true) {
            const std::size_t source = from[j];
            from[j] = kPlaced;
            if (source == first) {
                rows[j] = held;
                break;
            }
            rows[j] = rows[source];
            j = source;
        }
    }
}

std::string footerSummary(const std::vector<TransactionRow>& rows, std::string_view currency) {
    Cents moneyIn = 0;
    Cents moneyOut = 0;
    bool anyCounted = false;
    bool allZelle = true;
    for (const TransactionRow& row : rows) {
        if (row.isVoided || row.isPending) continue;
        anyCounted = true;
        if (row.amount > 0) moneyIn = saturatingAdd(moneyIn, row.amount);
        if (row.amount < 0) moneyOut = saturatingAdd(moneyOut, row.amount);
        if (allZelle && !ZelleActivity::isZelle(row.detail())) allZelle = false;
    }
    const std::string count = std::to_string(rows.size());
    if (anyCounted && allZelle) {
        return count + " transactions · sent " + Money::format(-moneyOut, currency) + " · received " +
               Money::format(moneyIn, currency) + " · net " + Money::format(saturatingAdd(moneyIn, moneyOut), currency);
    }
    return count + " transactions · money in " + Money::format(moneyIn, currency) + " · money out " +
           Money::format(moneyOut, currency);
}

WidestAmount widestAmount(const std::vector<TransactionRow>& rows) {
    WidestAmount widest;
    for (const TransactionRow& row : rows) {
        const Cents size = row.amount >= 0                                 ? row.amount
                           : row.amount == std::numeric_limits<Cents>::min() ? std::numeric_limits<Cents>::max()
                                                                             : -row.amount;
        if (size >= widest.size) {
            widest.size = size;
            widest.currency = row.currency();
        }
    }
    return widest;
}

}  // namespace TransactionRows

std::vector<CurrencyTotal> totalsByCurrency(const Ledger& ledger, const std::vector<UUID>& ids) {
    std::map<std::string, CurrencyTotal> totals;
    std::unordered_set<UUID> seen;
    for (const UUID& id : ids) {
        if (!seen.insert(id).second) continue;
        const LedgerTransaction* t = ledger.transaction(id);
        if (!t) continue;
        CurrencyTotal& total = totals[t->currency];
        total.currency = t->currency;
        total.cents = saturatingAdd(total.cents, t->amount);
        ++total.count;
    }
    std::vector<CurrencyTotal> result;
    for (auto& [code, total] : totals) result.push_back(std::move(total));
    return result;
}

TransactionTableColumns::TransactionTableColumns(double availableWidth) {
    const double x = availableWidth < 594 ? 0 : availableWidth - 594;
    const double dateGain = std::min(0.08 * x, 36.0);
    const double amountGain = std::min(0.15 * x, 56.0);
    const double rest = x - dateGain - amountGain;
    date = 84 + dateGain;
    merchant = 150 + 0.55 * rest;
    category = 100 + 0.25 * rest;
    account = 80 + 0.2 * rest;
    amount = 84 + amountGain;
}

}  // namespace mossbridge
