/*
 * Takes a ledger's collections out as vectors and writes, as text, where two such copies disagree.
 * Transactions, merchants and AI filings are sorted on the way out and later matched by key, so
 * their stored order never counts. The remaining collections keep the order the ledger gives them
 * and are compared position by position, so a reordering there is a difference. An empty text
 * means no difference was found.
 */
#include "LedgerSnapshot.h"

#include <algorithm>
#include <map>

namespace mossbridge::Fixtures {

namespace {

// Matching by key keeps one missing record from making all later ones look changed: expected A, B
// against actual B, C reports A missing and C extra, and B only if its contents differ. The maps
// point into the two vectors, so these must stay unchanged during the call.
template <typename T, typename KeyOf>
void compareKeyed(const char* collection, const std::vector<T>& expected, const std::vector<T>& actual, KeyOf keyOf,
                  std::string& out) {
    std::map<std::string, const T*> left;
    std::map<std::string, const T*> right;
    // A key that occurs twice keeps its first record, so keys are expected to be unique within a
    // collection.
    for (const T& record : expected) left.emplace(keyOf(record), &record);
    for (const T& record : actual) right.emplace(keyOf(record), &record);
    for (const auto& [key, record] : left) {
        auto other = right.find(key);
        if (other == right.end()) {
            out += std::string(collection) + " " + key + " missing: " + encodeRecord(*record) + "\n";
        } else if (!(*record == *other->second)) {
            out += std::string(collection) + " " + key + " differs:\n  expected " + encodeRecord(*record) +
                   "\n  actual   " + encodeRecord(*other->second) + "\n";
        }
    }
    for (const auto& [key, record] : right) {
        if (!left.count(key)) out += std::string(collection) + " " + key + " extra: " + encodeRecord(*record) + "\n";
    }
}

// Order is part of the comparison. With 3 expected and 2 actual, the heading gives both sizes,
// positions 0 and 1 are compared, and the third record shows only through the count.
template <typename T>
void compareOrdered(const char* collection, const std::vector<T>& expected, const std::vector<T>& actual,
                    std::string& out) {
    if (expected == actual) return;
    out += std::string(collection) + " differ (" + std::to_string(expected.size()) + " expected, " +
           std::to_string(actual.size()) + " actual)\n";
    const std::size_t common = std::min(expected.size(), actual.size());
    for (std::size_t i = 0; i < common; ++i) {
        if (!(expected[i] == actual[i])) {
            out += "  at " + std::to_string(i) + ": expected " + encodeRecord(expected[i]) + "\n    actual   " +
                   encodeRecord(actual[i]) + "\n";
        }
    }
}

auto byID = [](const auto& record) { return record.id.text(); };

}  // namespace

LedgerSnapshot LedgerSnapshot::of(const Ledger& ledger) {
    LedgerSnapshot snapshot;
    snapshot.people = ledger.people.values();
    snapshot.accounts = ledger.accounts.values();
    snapshot.categories = ledger.categories.values();
    snapshot.merchants = ledger.merchants.values();
    // Sorted so that two ledgers filled in different orders still compare equal.
    std::sort(snapshot.merchants.begin(), snapshot.merchants.end(),
              [](const Merchant& a, const Merchant& b) { return a.id < b.id; });
    snapshot.rules = ledger.rules.values();
    snapshot.transactions = ledger.transactions.values();
    std::sort(snapshot.transactions.begin(), snapshot.transactions.end(),
              [](const LedgerTransaction& a, const LedgerTransaction& b) { return a.id < b.id; });
    snapshot.batches = ledger.batches.values();
    snapshot.budgets = ledger.budgets.values();
    snapshot.profiles = ledger.profiles.values();
    snapshot.changes = ledger.changes.values();
    snapshot.aiFilings = ledger.aiFilings.values();
    std::sort(snapshot.aiFilings.begin(), snapshot.aiFilings.end(),
              [](const AIFiling& a, const AIFiling& b) { return a.key < b.key; });
    snapshot.settings = *ledger.settings;
    return snapshot;
}

// The snapshot's equality is defaulted and takes in a new field by itself; this list doesn't, so
// each new field needs its own line here.
std::string differences(const LedgerSnapshot& expected, const LedgerSnapshot& actual) {
    std::string out;
    compareKeyed("transaction", expected.transactions, actual.transactions, byID, out);
    compareKeyed("merchant", expected.merchants, actual.merchants, byID, out);
    compareKeyed("aiFiling", expected.aiFilings, actual.aiFilings, [](const AIFiling& f) { return f.key; }, out);
    compareOrdered("people", expected.people, actual.people, out);
    compareOrdered("accounts", expected.accounts, actual.accounts, out);
    compareOrdered("categories", expected.categories, actual.categories, out);
    compareOrdered("rules", expected.rules, actual.rules, out);
    compareOrdered("batches", expected.batches, actual.batches, out);
    compareOrdered("budgets", expected.budgets, actual.budgets, out);
    compareOrdered("profiles", expected.profiles, actual.profiles, out);
    compareOrdered("changes", expected.changes, actual.changes, out);
    if (!(expected.settings == actual.settings)) {
        out += "settings differ:\n  expected " + encodeRecord(expected.settings) + "\n  actual   " +
               encodeRecord(actual.settings) + "\n";
    }
    return out;
}

}  // namespace mossbridge::Fixtures
