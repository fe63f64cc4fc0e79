/*
 * Works out whom a transaction's spending belongs to, and rewrites that assignment in bulk. A
 * reading falls through the hand assignment, the inherited one and the live default, which tries
 * the card's own entry before the account's. The default, the card users and the undecided test
 * share `cardAssignment`, so they agree on which card entry applies. The two writers copy each
 * transaction before changing it, mark it in the delta, and end by logging one undo step, or none
 * when nothing changed.
 */
#include "Ledger/Household.h"

#include <cassert>
#include <unordered_set>
#include <utility>

#include "Ledger/Ledger.h"
#include "Values/TextUtil.h"

namespace mossbridge {

namespace {

constexpr std::string_view kUnassignedName = "Unassigned";
constexpr std::string_view kSharedName = "Shared household";
constexpr std::string_view kHouseholdName = "Household";

ChangeSet makeStep(std::string label, std::vector<LedgerTransaction> before, Date now) {
    ChangeSet step;
    step.id = UUID::random();
    step.date = now;
    step.label = std::move(label);
    step.before = std::move(before);
    return step;
}

}  // namespace

// An absent result means the card has no entry of its own, and callers then fall back to the
// account. An entry that says unassigned is a decision and stands.
std::optional<SpendingAssignment> Household::cardAssignment(const Account& account,
                                                            const std::optional<std::string>& cardIdentifier) {
    if (!cardIdentifier) return std::nullopt;
    // The exact spelling wins, which matters when an account holds entries for both "ab12" and
    // "AB12".
    if (auto exact = account.cardAssignments.find(*cardIdentifier); exact != account.cardAssignments.end()) {
        return exact->second;
    }
    const std::string wanted = TextUtil::lowercased(*cardIdentifier);
    for (const auto& [identifier, assignment] : account.cardAssignments) {
        if (TextUtil::lowercased(identifier) == wanted) return assignment;
    }
    return std::nullopt;
}

SpendingAssignment Ledger::defaultAssignment(const UUID& accountID,
                                             const std::optional<std::string>& cardIdentifier) const {
    const Account* owner = account(accountID);
    if (!owner) return SpendingAssignment::unassigned();
    if (auto card = Household::cardAssignment(*owner, cardIdentifier)) return *card;
    return owner->defaultAssignment();
}

SpendingAssignment Ledger::assignment(const LedgerTransaction& transaction) const {
    SpendingAssignment taken = transaction.spendingAssignment     ? *transaction.spendingAssignment
                               : transaction.inheritedAssignment ? *transaction.inheritedAssignment
                                   : defaultAssignment(transaction.accountID, transaction.cardIdentifier);
    // Checked after the choice is made, so a hand assignment to a person who has left gives
    // unassigned and does not fall back to the inherited value or the default.
    if (taken.isPerson() && !person(taken.personID())) return SpendingAssignment::unassigned();
    return taken;
}

std::string Ledger::assignmentName(const SpendingAssignment& value) const {
    switch (value.which()) {
        case SpendingAssignment::Case::person: {
            const Person* owner = person(value.personID());
            return owner ? owner->name : std::string(kUnassignedName);
        }
        case SpendingAssignment::Case::shared:
            return std::string(kSharedName);
        case SpendingAssignment::Case::unassigned:
            return std::string(kUnassignedName);
    }
    assert(false && "unknown assignment case");
    return std::string(kUnassignedName);
}

std::string Ledger::usersLabel(const Account& owner) const {
    std::string label;
    // Kept apart from the text, so a user with an empty name still counts as found.
    bool any = false;
    for (const UUID& id : owner.userIDs()) {
        const Person* user = person(id);
        if (!user) continue;
        if (any) label += ", ";
        label += user->name;
        any = true;
    }
    // Ids without a person were skipped above, so an account whose users have all left is labelled
    // like one that lists none.
    if (!any) return std::string(owner.isUnassigned ? kUnassignedName : kHouseholdName);
    return label;
}

std::vector<UUID> Ledger::cardUsers(const LedgerTransaction& transaction) const {
    const Account* owner = account(transaction.accountID);
    if (!owner) return {};
    std::vector<UUID> candidates;
    // A card entry replaces the account's users altogether: a shared or unassigned card gives an
    // empty list, not the account's users.
    if (auto card = Household::cardAssignment(*owner, transaction.cardIdentifier)) {
        if (card->isPerson()) candidates.push_back(*card->personID());
    } else {
        candidates = owner->userIDs();
    }
    std::erase_if(candidates, [&](const UUID& id) { return person(id) == nullptr; });
    return candidates;
}

std::vector<std::string> Ledger::cardUserNames(const LedgerTransaction& transaction) const {
    std::vector<std::string> names;
    for (const UUID& id : cardUsers(transaction)) {
        if (const Person* user = person(id)) names.push_back(user->name);
    }
    return names;
}

// Looks at the card and account settings alone; a hand assignment on the transaction does not
// count. A card entry for a person or for sharing settles it even when the account itself is
// unassigned.
bool Ledger::cardIsUndecided(const LedgerTransaction& transaction) const {
    const Account* owner = account(transaction.accountID);
    if (!owner) return true;
    if (auto card = Household::cardAssignment(*owner, transaction.cardIdentifier)) return card->isUnassigned();
    return owner->isUnassigned;
}

LedgerDelta Ledger::assignSpending(const std::optional<SpendingAssignment>& value, const std::vector<UUID>& ids,
                                   Date now) {
    LedgerDelta delta;
    std::vector<LedgerTransaction> before;
    std::unordered_set<UUID> visited;
    for (const UUID& id : ids) {
        if (!visited.insert(id).second) continue;
        const LedgerTransaction* current = transactions.find(id);
        // A transaction that already holds the value stays out of both the delta and the undo
        // step, so repeating an assignment logs nothing.
        if (!current || current->spendingAssignment == value) continue;
        // Copied before the update, because `current` points into the storage that the write
        // replaces.
        before.push_back(*current);
        transactions.update(id, [&](LedgerTransaction& t) { t.spendingAssignment = value; });
        delta.change(RecordKind::transaction, id);
    }
    // `record` drops the oldest step beyond the cap, so logging an empty step could push a real
    // one out of a full log.
    if (!before.empty()) delta.merge(record(makeStep("Assign household spending", std::move(before), now)));
    return delta;
}

LedgerDelta Ledger::applySpendingDefault(const UUID& accountID, const std::optional<std::string>& cardIdentifier,
                                         Date now) {
    LedgerDelta delta;
    std::vector<LedgerTransaction> before;
    // Decide every transaction against the ledger as it was: collect first, then write.
    std::vector<std::pair<UUID, SpendingAssignment>> updates;
    for (const LedgerTransaction& t : transactions) {
        if (t.accountID != accountID) continue;
        // Without an identifier the whole account is taken in, transactions with no card included.
        if (cardIdentifier && t.cardIdentifier != cardIdentifier) continue;  // exact, letter case included
        if (t.spendingAssignment) continue;
        // Each card of the account gets its own card's default, also when the whole account is applied.
        SpendingAssignment fallback = defaultAssignment(accountID, t.cardIdentifier);
        // A transaction with no inherited value differs from any default, so it is written even
        // when the default is unassigned. From then on it keeps that value when the default
        // changes, until the default is applied again.
        if (t.inheritedAssignment == fallback) continue;
        before.push_back(t);
        updates.emplace_back(t.id, std::move(fallback));
    }
    for (auto& update : updates) {
        const SpendingAssignment& fallback = update.second;
        transactions.update(update.first, [&](LedgerTransaction& t) { t.inheritedAssignment = fallback; });
        delta.change(RecordKind::transaction, update.first);
    }
    if (!before.empty()) delta.merge(record(makeStep("Apply account assignment", std::move(before), now)));
    return delta;
}

}  // namespace mossbridge
