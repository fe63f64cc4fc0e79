// Keeping the user's rules, learned merchants, people and accounts.
//
// What these keep true:
//  1. None is an undo step; each returns the records it wrote, and re-filing, when it runs, comes after the
//     operation's own changes so the matcher sees them.
//  2. Rules and merchant edits re-file only when the caller asks (`applyNow`); switching a built-in rule and any
//     change of people always re-file, since the matcher reads them; renaming, merging and pruning merchants and
//     account edits never do.
//  3. A merchant never has a blank name, and no transaction is left naming a merchant that merging removed.
//  3a. A merchant renamed keeps the name it had, and one merged into another leaves its names with it
//      (`Merchant::formerNames`), so that a name from outside that still says the old one finds it. One merchant
//      keeps each such name: the one that lost it last (FormerNames.h).
//  3b. A stored suggestion, a model's filing and a filing an undo step keeps to put back that named a merchant renamed
//      or merged away name it as it is now, or the merchant it went into (SuggestedMerchants.h), so that neither
//      approving nor any re-filing of their bank text (a rule applied to the past, an import) makes the old name again.
//  3c. Removing unused merchants keeps every merchant that keeps a name it went by (3a).
//  4. Deleting a person leaves nothing assigned to them: their accounts, cards and transactions become
//     unassigned (not shared), and an account's other users stay.
//  5. Changing an account's defaults never changes what its existing transactions resolve to: those without an
//     inherited assignment are given the one they resolved to before.
//  6. An account some transaction belongs to (removed and superseded ones included) is never deleted.

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Ledger/FormerNames.h"
#include "Ledger/Ledger.h"
#include "Ledger/SuggestedMerchants.h"
#include "Values/TextUtil.h"

namespace mossbridge {

namespace {

bool isBlank(std::string_view name) { return TextUtil::trimWhiteSpace(name).empty(); }

}  // namespace

// --- Rules ---

LedgerDelta Ledger::addRule(Rule rule, bool atTop, bool applyNow) {
    LedgerDelta delta;
    const UUID id = rule.id;
    rules.push_back(std::move(rule));

    std::vector<UUID> order;
    for (const Rule& ordered : orderedRules()) {
        if (ordered.id != id) order.push_back(ordered.id);
    }
    if (atTop) {
        order.insert(order.begin(), id);
    } else {
        order.push_back(id);
    }
    settings.update([&](LedgerSettings& s) { s.ruleOrder = std::move(order); });
    delta.change(RecordKind::rule, id);
    delta.change(RecordKind::settings, kSettingsRecordID);
    if (applyNow) delta.merge(rematchAll());
    return delta;
}

LedgerDelta Ledger::updateRule(Rule rule, bool applyNow) {
    LedgerDelta delta;
    const auto index = rules.indexWhere([&](const Rule& stored) { return stored.id == rule.id; });
    if (!index) return delta;
    delta.change(RecordKind::rule, rule.id);
    rules.replace(*index, std::move(rule));
    if (applyNow) delta.merge(rematchAll());
    return delta;
}

LedgerDelta Ledger::deleteRule(UUID id, bool applyNow) {
    LedgerDelta delta;
    rules.eraseIf([&](const Rule& rule) { return rule.id == id; });
    settings.update([&](LedgerSettings& s) { std::erase(s.ruleOrder, id); });
    delta.remove(RecordKind::rule, id);
    delta.change(RecordKind::settings, kSettingsRecordID);
    if (applyNow) delta.merge(rematchAll());
    return delta;
}

LedgerDelta Ledger::setRuleOrder(const std::vector<UUID>& ids, bool applyNow) {
    LedgerDelta delta;
    settings.update([&](LedgerSettings& s) { s.ruleOrder = ids; });
    delta.change(RecordKind::settings, kSettingsRecordID);
    if (applyNow) delta.merge(rematchAll());
    return delta;
}

LedgerDelta Ledger::setBuiltInRule(const std::string& builtInRuleID, bool enabled) {
    LedgerDelta delta;
    settings.update([&](LedgerSettings& s) {
        std::erase(s.disabledBuiltInRules, builtInRuleID);
        if (!enabled) s.disabledBuiltInRules.push_back(builtInRuleID);
    });
    delta.change(RecordKind::settings, kSettingsRecordID);
    delta.merge(rematchAll());
    return delta;
}

// --- Merchants ---

LedgerDelta Ledger::renameMerchant(UUID id, std::string_view name) {
    LedgerDelta delta;
    // Spaces and tabs go, line breaks stay; but a name of nothing but white space is no name at all.
    const std::string trimmed = TextUtil::trimSpaces(name);
    if (isBlank(trimmed)) return delta;
    if (!merchants.contains(id)) return delta;

    if (const Merchant* bearer = merchantNamed(trimmed); bearer && bearer->id != id) {
        return mergeMerchants(id, bearer->id);
    }
    SuggestedMerchants suggested;
    if (merchants.find(id)->name != trimmed) suggested.note(*this, id);
    std::string was;
    merchants.update(id, [&](Merchant& m) {
        was = std::exchange(m.name, trimmed);
        m.keepFormerName(was);
        m.dropCurrentFromFormerNames();
        m.nameLocked = true;
    });
    delta.change(RecordKind::merchant, id);
    // It lost the name last: it alone holds it now (FormerNames.h).
    if (TextUtil::caselessKey(was) != TextUtil::caselessKey(trimmed)) forgetFormerNamesElsewhere(*this, id, {was}, delta);
    suggested.follow(*this, delta);
    return delta;
}

LedgerDelta Ledger::mergeMerchants(UUID source, UUID target) {
    LedgerDelta delta;
    if (source == target) return delta;
    const Merchant* from = merchants.find(source);
    if (!from || !merchants.contains(target)) return delta;
    const Merchant merged = *from;
    SuggestedMerchants suggested;
    suggested.note(*this, source);

    merchants.update(target, [&](Merchant& joined) {
        for (const std::string& key : merged.keys) {
            if (std::find(joined.keys.begin(), joined.keys.end(), key) == joined.keys.end()) joined.keys.push_back(key);
        }
        if (!joined.categoryID && !joined.kind) {
            joined.categoryID = merged.categoryID;
            joined.kind = merged.kind;
        }
        // A name from outside that found the merchant merged away finds the one it joined (`merchantKnownAs`).
        joined.keepFormerName(merged.name);
        for (const std::string& former : merged.formerNames) joined.keepFormerName(former);
    });
    merchants.erase(source);
    // The one it joined lost those names last, with the merchant merged away: it alone holds them now.
    std::vector<std::string> kept = merged.formerNames;
    kept.push_back(merged.name);
    forgetFormerNamesElsewhere(*this, target, kept, delta);
    // The merge is traced for the changes asked for before it (Ledger.h: `merchantNow`).
    auto trace = mergedMerchants ? std::make_shared<std::unordered_map<UUID, UUID>>(*mergedMerchants)
                                 : std::make_shared<std::unordered_map<UUID, UUID>>();
    (*trace)[source] = target;
    mergedMerchants = std::move(trace);
    delta.change(RecordKind::merchant, target);
    delta.remove(RecordKind::merchant, source);

    std::vector<UUID> moved;
    for (const LedgerTransaction& t : transactions) {
        if (t.merchantID == source) moved.push_back(t.id);
    }
    for (const UUID& id : moved) {
        transactions.update(id, [&](LedgerTransaction& t) { t.merchantID = target; });
        delta.change(RecordKind::transaction, id);
    }
    suggested.follow(*this, delta);
    return delta;
}

LedgerDelta Ledger::updateMerchant(Merchant merchant, bool applyNow) {
    LedgerDelta delta;
    if (isBlank(merchant.name)) return delta;
    delta.change(RecordKind::merchant, merchant.id);
    SuggestedMerchants suggested;
    std::vector<std::string> lost;
    if (const Merchant* stored = merchants.find(merchant.id)) {
        // The names it went by stay with it, whatever the record given holds; a new name keeps the old one.
        for (const std::string& former : stored->formerNames) merchant.keepFormerName(former);
        if (stored->name != merchant.name) {
            suggested.note(*this, merchant.id);
            merchant.keepFormerName(stored->name);
            merchant.dropCurrentFromFormerNames();
            if (TextUtil::caselessKey(stored->name) != TextUtil::caselessKey(merchant.name)) lost.push_back(stored->name);
        }
    }
    const UUID id = merchant.id;
    merchants.put(std::move(merchant));
    forgetFormerNamesElsewhere(*this, id, lost, delta);
    suggested.follow(*this, delta);
    if (applyNow) delta.merge(rematchAll());
    return delta;
}

LedgerDelta Ledger::pruneUnusedMerchants() {
    LedgerDelta delta;
    std::unordered_set<UUID> used;
    for (const LedgerTransaction& t : transactions) {
        if (t.merchantID) used.insert(*t.merchantID);
    }
    // A merchant that keeps names it went by is the user's word that those names stand for it (3a): removed with
    // them, the next bank text, rule or model answer that says one would make that merchant again under the name the
    // user renamed or merged away.
    std::vector<UUID> unused;
    for (const Merchant& m : merchants) {
        if (used.count(m.id) == 0 && m.keys.empty() && !m.categoryID && !m.kind && m.formerNames.empty())
            unused.push_back(m.id);
    }
    for (const UUID& id : unused) {
        merchants.erase(id);
        delta.remove(RecordKind::merchant, id);
    }
    return delta;
}

// --- People ---

LedgerDelta Ledger::upsertPerson(Person person) {
    LedgerDelta delta;
    delta.change(RecordKind::person, person.id);
    const auto index = people.indexWhere([&](const Person& stored) { return stored.id == person.id; });
    if (index) {
        people.replace(*index, std::move(person));
    } else {
        people.push_back(std::move(person));
    }
    delta.merge(rematchAll());
    return delta;
}

LedgerDelta Ledger::deletePerson(UUID id) {
    LedgerDelta delta;
    people.eraseIf([&](const Person& p) { return p.id == id; });
    delta.remove(RecordKind::person, id);

    const SpendingAssignment gone = SpendingAssignment::person(id);
    for (std::size_t i = 0; i < accounts.size(); ++i) {
        const Account& stored = accounts[i];
        Account account = stored;
        const std::vector<UUID>& users = account.userIDs();
        if (users.size() == 1 && users.front() == id) {
            account.setDefaultAssignment(SpendingAssignment::unassigned());
        } else if (std::find(users.begin(), users.end(), id) != users.end()) {
            std::vector<UUID> remaining = users;
            std::erase(remaining, id);
            account.setUserIDs(std::move(remaining));
        }
        for (auto& card : account.cardAssignments) {
            if (card.second == gone) card.second = SpendingAssignment::unassigned();
        }
        if (account == stored) continue;
        delta.change(RecordKind::account, account.id);
        accounts.replace(i, std::move(account));
    }

    std::vector<UUID> reassigned;
    for (const LedgerTransaction& t : transactions) {
        if (t.spendingAssignment == gone || t.inheritedAssignment == gone) reassigned.push_back(t.id);
    }
    for (const UUID& transactionID : reassigned) {
        transactions.update(transactionID, [&](LedgerTransaction& t) {
            if (t.spendingAssignment == gone) t.spendingAssignment = SpendingAssignment::unassigned();
            if (t.inheritedAssignment == gone) t.inheritedAssignment = SpendingAssignment::unassigned();
        });
        delta.change(RecordKind::transaction, transactionID);
    }

    delta.merge(rematchAll());
    return delta;
}

// --- Accounts ---

LedgerDelta Ledger::upsertAccount(Account account) {
    LedgerDelta delta;
    delta.change(RecordKind::account, account.id);
    const auto index = accounts.indexWhere([&](const Account& stored) { return stored.id == account.id; });
    if (!index) {
        accounts.push_back(std::move(account));
        return delta;
    }

    const Account& old = accounts[*index];
    const bool defaultsChanged =
        old.defaultAssignment() != account.defaultAssignment() || old.cardAssignments != account.cardAssignments;
    if (defaultsChanged) {
        // Freeze what each transaction resolved to while the ledger still holds the old account.
        std::vector<std::pair<UUID, SpendingAssignment>> frozen;
        for (const LedgerTransaction& t : transactions) {
            if (t.accountID != account.id || t.inheritedAssignment) continue;
            frozen.emplace_back(t.id, defaultAssignment(account.id, t.cardIdentifier));
        }
        for (const auto& entry : frozen) {
            transactions.update(entry.first, [&](LedgerTransaction& t) { t.inheritedAssignment = entry.second; });
            delta.change(RecordKind::transaction, entry.first);
        }
    }
    accounts.replace(*index, std::move(account));
    return delta;
}

std::optional<LedgerDelta> Ledger::deleteAccount(UUID id) {
    for (const LedgerTransaction& t : transactions) {
        if (t.accountID == id) return std::nullopt;
    }
    LedgerDelta delta;
    accounts.eraseIf([&](const Account& a) { return a.id == id; });
    delta.remove(RecordKind::account, id);
    return delta;
}

}  // namespace mossbridge
