#include "Reports/TransactionRows.h"

#include <algorithm>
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

bool isASCII(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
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


// The ledger's accounts by id; the first account with an id wins, as in `Ledger::account`.
std::unordered_map<UUID, const Account*> accountTable(const Ledger& ledger) {
    std::unordered_map<UUID, const Account*> table;
    table.reserve(ledger.accounts.size());
    for (const Account& account : ledger.accounts) table.emplace(account.id, &account);
    return table;
}

std::unordered_map<UUID, const LedgerCategory*> categoryTable(const Ledger& ledger) {
    std::unordered_map<UUID, const LedgerCategory*> table;
    table.reserve(ledger.categories.size());
    for (const LedgerCategory& category : ledger.categories) table.emplace(category.id, &category);
    return table;
}

// The category label as a view into the category record, a fixed text or a name the table keeps.
std::string_view categoryLabelView(const LedgerTransaction& t,
                                   const std::unordered_map<UUID, const LedgerCategory*>& categories,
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
    if (t.categoryID) {
        auto hit = categories.find(*t.categoryID);
        if (hit != categories.end()) return hit->second->name;
    }
    return "Uncategorized";
}

std::string_view merchantView(const LedgerTransaction& t, const Ledger& ledger, TransactionNames& names) {
    if (const Merchant* merchant = ledger.merchant(t.merchantID)) return merchant->name;
    std::string key = MerchantText::readKey(t.rawDescription);
    auto hit = names.titleByKey.find(key);
    if (hit == names.titleByKey.end()) {
        std::string title = MerchantText::titleCase(key);
        hit = names.titleByKey.emplace(std::move(key), std::move(title)).first;
    }
    return hit->second;
}

TransactionRow rowWith(const LedgerTransaction& t, std::string_view merchant, const Account* account,
                       const std::unordered_map<UUID, const LedgerCategory*>& categories, TransactionNames& names) {
    TransactionRow row;
    row.id = t.id;
    row.date = t.date;
    row.merchant = merchant;
    row.source = &t;
    row.categoryName = categoryLabelView(t, categories, names);
    if (t.categoryID) {
        auto hit = categories.find(*t.categoryID);
        if (hit != categories.end()) row.colorIndex = hit->second->colorIndex;
    }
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
// without a copy; other text goes through the full lower-casing, whose length may differ from the text's.
bool containsFolded(std::string_view text, std::string_view needle) {
    if (needle.size() > text.size()) return false;
    thread_local std::string folded;
    folded.resize(text.size());
    bool ascii = true;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        ascii &= static_cast<unsigned char>(c) < 0x80;
        folded[i] = asciiLower(c);
    }
    if (!ascii) return TextUtil::lowercased(text).find(needle) != std::string::npos;
    return std::string_view(folded).find(needle) != std::string_view::npos;
}

// The search: merchant name, bank text and note joined by single spaces. A query without a space can only match
// inside one of the three, so each is searched where it lies; one with a space is searched in the joined text.
bool searchMatches(std::string_view merchant, const LedgerTransaction& t, const std::string& needle,
                   std::string& buffer) {
    if (needle.find(' ') == std::string::npos) {
        return containsFolded(merchant, needle) || containsFolded(t.rawDescription, needle) ||
               containsFolded(t.note, needle);
    }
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
    return std::string(categoryLabelView(transaction, categoryTable(ledger), names));
}

std::string merchantName(const LedgerTransaction& transaction, const Ledger& ledger) {
    TransactionNames names;
    return std::string(merchantView(transaction, ledger, names));
}

std::string normalizedQuery(std::string_view search) { return lowerCase(TextUtil::trimSpaces(search)); }

TransactionTable single(Ledger ledger, const UUID& id) {
    TransactionTable table;
    table.ledger = std::move(ledger);
    const Ledger& kept = table.ledger;
    if (const LedgerTransaction* t = kept.transaction(id)) {
        table.rows.push_back(rowWith(*t, merchantView(*t, kept, *table.names), kept.account(t->accountID),
                                     categoryTable(kept), *table.names));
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
    const auto accounts = accountTable(kept);
    const auto categories = categoryTable(kept);
    const ReportFilter people = query.people.filter(query.span, {}, currency);
    const bool everyone = query.people.wholeHousehold;

    std::vector<TransactionRow>& rows = table.rows;
    std::string haystack;
    if (index) index->resize(kept.transactions.size());
    const bool spaced = needle.find(' ') != std::string::npos;
    // Whether each merchant name holds the query, settled once per name (names are views into records).
    std::unordered_map<const char*, bool> merchantMatches;
    std::size_t position = 0;
    kept.transactions.forEachShared([&](const SharedTransaction& shared) {
        const std::size_t here = position++;
        const LedgerTransaction& t = *shared;
        if (t.supersededBy) return;
        if (t.currency != currency) return;
        if (query.focus) {
            if (!query.focus->contains(t.id)) return;
        } else if (!query.span.contains(t.date)) {
            return;
        }
        if (query.accountID && t.accountID != *query.accountID) return;
        auto accountHit = accounts.find(t.accountID);
        if (accountHit == accounts.end() || accountHit->second->currency != t.currency) return;
        if (!everyone && !people.includes(t, kept)) return;
        if (!query.filter.admits(t)) return;
        const std::string_view merchant = merchantView(t, kept, names);
        // Without a query, the texts are made ready for the first keystroke.
        if (index && needle.empty()) (void)index->text(here, shared);
        if (!needle.empty()) {
            if (index && !spaced) {
                // Without a space the query lies inside one of the three texts.
                if (index->text(here, shared).find(needle) == std::string::npos) {
                    auto [slot, isNew] = merchantMatches.try_emplace(merchant.data(), false);
                    if (isNew) slot->second = containsFolded(merchant, needle);
                    if (!slot->second) return;
                }
            } else if (!searchMatches(merchant, t, needle, haystack)) {
                return;
            }
        }
        rows.push_back(rowWith(t, merchant, accountHit->second, categories, names));
    });
    return table;
}

void sort(std::vector<TransactionRow>& rows, TransactionSort order) {
    // Each row gets a whole-number key (a text column's key is the rank of its text among the few distinct texts
    // of that column), the keys are sorted beside the rows' positions, and each row then moves once.
    std::vector<std::pair<std::int64_t, std::uint32_t>> keyed(rows.size());
    auto rankBy = [&](std::string_view TransactionRow::*field) {
        std::vector<std::string_view> distinct;
        distinct.reserve(64);
        for (const TransactionRow& row : rows) distinct.push_back(row.*field);
        std::sort(distinct.begin(), distinct.end());
        distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
        std::stable_sort(distinct.begin(), distinct.end(),
                         [](std::string_view a, std::string_view b) { return compareNames(a, b) < 0; });
        std::unordered_map<std::string_view, std::int64_t> rank;
        rank.reserve(distinct.size());
        for (std::size_t i = 0; i < distinct.size(); ++i) rank.emplace(distinct[i], static_cast<std::int64_t>(i));
        for (std::uint32_t i = 0; i < rows.size(); ++i) keyed[i] = {rank.at(rows[i].*field), i};
    };
    switch (order.column) {
        case TransactionColumn::date:
            for (std::uint32_t i = 0; i < rows.size(); ++i) {
                const LocalDate d = rows[i].date;
                keyed[i] = {std::int64_t{d.year} * 10'000 + d.month * 100 + d.day, i};
            }
            break;
        case TransactionColumn::amount:
            for (std::uint32_t i = 0; i < rows.size(); ++i) keyed[i] = {rows[i].amount, i};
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
    if (order.ascending) {
        std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    } else {
        std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return b.first < a.first; });
    }
    std::vector<TransactionRow> sorted;
    sorted.reserve(rows.size());
    for (const auto& [key, position] : keyed) sorted.push_back(rows[position]);
    rows = std::move(sorted);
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
