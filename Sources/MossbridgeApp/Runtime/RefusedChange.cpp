#include "Runtime/RefusedChange.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Records/ModelsJSON.h"
#include "Store/LedgerStore.h"
#include "Values/TextUtil.h"

namespace mossbridge {

namespace {

// --- The ledger as the user sees it ---------------------------------------------------------------------------------
//
// What a decision compares is what the screens show of each record, never an id the user can't see, the moment a
// button was pressed, or the order of what a screen shows as a set:
//  - a row (Transactions screen, detail pane): everything but its id, its import's batch and line, the
//    fingerprint and count that match its bank line on a later import, and the bank's id of the line; its account by
//    name; its category, its suggestion's and its split's parts' by name and group; its merchant by name; whose
//    spending it is by the person's name; the row it is paired with as that row shows (but for its own pairing);
//    whether it is replaced, not by which row; its corrections without their ids and moments, as a set; its split's
//    parts without their ids. Rows are told apart by nothing else: the same bank line brought in by another file or
//    batch is the same row, and the rows of two ledgers are alike when they are alike as a multiset;
//  - an import (import history) by the rows it brought in: its file's name, its moment and its counts are the log of
//    how they came, as the undo log is;
//  - a merchant by its name (folded for case), its learned bank texts a set, without the names it went by before
//    (no screen shows them); a category by its name (folded for case), the categories of one name a multiset of
//    name, group and colour;
//  - a category's budget by its category, whatever the budget's id;
//  - the settings with the hidden notes, the built-in rules turned off and the payment services as sets, and an
//    empty savings goal without a currency;
//  - a rule without the moment it was made, its accounts by name as a set; a model's filing without the moment of
//    its run; an account by its name and kind, whatever its id (the accounts of one name and kind a multiset), with
//    its users by name as a set, whose spending its cards are by the person's name; and
//    wherever a record names a category, the category by name and group;
//  - every other record as it is stored; the undo log not at all.

std::string textOf(const Json& json) { return dumpJSON(json); }

// Sorted, each once.
template <typename T>
void asSet(std::vector<T>& values) {
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
}

std::string settingsAsSeen(LedgerSettings settings) {
    asSet(settings.dismissedNotes);
    asSet(settings.disabledBuiltInRules);
    asSet(settings.paymentServices);
    if (!settings.monthlySavingsGoal) settings.monthlySavingsGoalCurrency.reset();
    return textOf(toJSON(settings));
}

// A stored record without the field that holds a moment.
std::optional<std::string> withoutMoment(const Ledger& ledger, RecordKind kind, const RecordID& id, const char* field) {
    std::optional<std::string> stored = storedRecordText(ledger, kind, id);
    if (!stored) return stored;
    Json json = parseJSON(*stored);
    if (json.is_object()) json.erase(field);
    return textOf(json);
}

// What names an account as the user knows it: its name and kind, whatever its id (an import that makes the account
// it drafted draws the id anew each time it is made).
std::string accountKey(const Account& account) {
    return account.name + '\x1f' + std::to_string(static_cast<int>(account.type));
}

// What one ledger shows of its records, read as a decision asks.
class LedgerAsSeen {
public:
    explicit LedgerAsSeen(const Ledger& ledger) : ledger_(ledger) {}

    // The record, or the records the user knows by one name, as the user sees them: equal texts in two ledgers
    // exactly where the user sees the same; none where there is nothing to see.
    std::optional<std::string> text(const RecordView& view) {
        switch (view.kind) {
            case RecordKind::change:
            case RecordKind::batch:
                return std::nullopt;
            case RecordKind::transaction: {
                const LedgerTransaction* row = ledger_.transaction(view.key.uuid());
                if (!row) return std::nullopt;
                return rowText(*row);
            }
            case RecordKind::merchant:
                return merchantsNamed(view.key.plainText());
            case RecordKind::category:
                return categoriesNamed(view.key.plainText());
            case RecordKind::budget:
                return budgetsOf(view.key.uuid());
            case RecordKind::settings:
                return settingsAsSeen(*ledger_.settings);
            case RecordKind::rule: {
                if (!view.key.isUUID()) return std::nullopt;
                const UUID id = view.key.uuid();
                const Rule* rule = ledger_.rules.findFirst([&id](const Rule& stored) { return stored.id == id; });
                if (!rule) return std::nullopt;
                return ruleText(*rule);
            }
            case RecordKind::aiFiling: {
                const std::string key = view.key.plainText();
                const AIFiling* filing = ledger_.aiFilings.find(key);
                if (!filing) return withoutMoment(ledger_, view.kind, view.key, "date");
                AIFiling seen = *filing;
                seen.date = Date{};
                const std::string category = categoryText(seen.categoryID);
                seen.categoryID.reset();
                return textOf(toJSON(seen)) + '\x1e' + category;
            }
            case RecordKind::account: {
                if (!view.key.isUUID()) return accountsNamed(view.key.plainText());
                const Account* account = ledger_.account(view.key.uuid());
                if (!account) return std::nullopt;
                return accountText(*account);
            }
            default:
                return storedRecordText(ledger_, view.kind, view.key);
        }
    }

    // A row as the user sees it: the row it is paired with as that row shows but for its own pairing.
    std::string rowText(const LedgerTransaction& row) const {
        std::string pair;
        if (row.transferPairID) {
            const LedgerTransaction* other = ledger_.transaction(*row.transferPairID);
            pair = other ? "\x1e" + ownText(*other) : "\x1d";
        }
        return ownText(row) + '\x1e' + pair;
    }

    // A row as the user sees it, whether it is paired told but not with which row.
    std::string ownText(const LedgerTransaction& row) const {
        LedgerTransaction seen = seenFields(row);
        std::string revisions = revisionsText(row);
        std::string parts;
        if (row.splits) {
            for (std::size_t i = 0; i < row.splits->size(); ++i)
                parts += textOf(toJSON((*seen.splits)[i])) + categoryText((*row.splits)[i].categoryID) + '\x1f';
            seen.splits = std::vector<TransactionSplit>();
        }
        std::string merchant;
        if (row.merchantID) {
            const Merchant* filed = ledger_.merchant(*row.merchantID);
            merchant = filed ? "\x1e" + filed->name : "\x1d";
        }
        std::string filing = personText(row.spendingAssignment ? &*row.spendingAssignment : nullptr) +
                             personText(row.inheritedAssignment ? &*row.inheritedAssignment : nullptr);
        filing += categoryText(row.categoryID);
        if (row.suggestion) filing += categoryText(row.suggestion->categoryID);
        const Account* account = ledger_.account(row.accountID);
        filing += account ? "\x1e" + account->name : "\x1d";
        return textOf(toJSON(seen)) + '\x1e' + merchant + '\x1e' + revisions + '\x1e' + parts + '\x1e' + filing;
    }

    // Whether `row` here and `other` in `there` show the same: what `rowText` of each says, read field by field
    // (a decision reads rows by the hundred thousand).
    bool sameRow(const LedgerTransaction& row, const LedgerAsSeen& there, const LedgerTransaction& other) const {
        if (!sameOwn(row, there, other)) return false;
        if (!row.transferPairID) return true;
        const LedgerTransaction* pair = ledger_.transaction(*row.transferPairID);
        const LedgerTransaction* otherPair = there.ledger_.transaction(*other.transferPairID);
        if (!pair || !otherPair) return !pair && !otherPair;
        return sameOwn(*pair, there, *otherPair);
    }

    // A cheap mark of a row as the user sees it: rows that show the same bear the same mark.
    std::size_t mark(const LedgerTransaction& row) const {
        std::size_t seed = std::hash<std::string>()(row.rawDescription);
        const auto mix = [&seed](std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); };
        mix(std::hash<std::int64_t>()(row.amount));
        mix(static_cast<std::size_t>(row.date.year * 512 + row.date.month * 32 + row.date.day));
        mix(static_cast<std::size_t>(row.kind));
        const LedgerCategory* category = row.categoryID ? ledger_.category(row.categoryID) : nullptr;
        mix(category ? std::hash<std::string>()(category->name) : row.categoryID ? 1 : 2);
        const Account* account = ledger_.account(row.accountID);
        mix(account ? std::hash<std::string>()(account->name) : 3);
        return seed;
    }

    // Whether a row shows the same in both ledgers as it does by its stored fields: every record it names is
    // the same there (a merchant by its name).
    bool namesAlike(const LedgerTransaction& row, const LedgerAsSeen& other) const {
        if (row.transferPairID) return false;
        if (row.merchantID) {
            const Merchant* merchant = ledger_.merchant(*row.merchantID);
            const Merchant* otherMerchant = other.ledger_.merchant(*row.merchantID);
            if (!merchant || !otherMerchant || merchant->name != otherMerchant->name) return false;
        }
        const auto sameCategory = [&](const std::optional<UUID>& id) {
            if (!id) return true;
            const LedgerCategory* one = ledger_.category(id);
            const LedgerCategory* two = other.ledger_.category(id);
            return one && two && one->name == two->name && one->group == two->group;
        };
        if (!sameCategory(row.categoryID)) return false;
        if (row.suggestion && !sameCategory(row.suggestion->categoryID)) return false;
        if (row.splits) {
            for (const TransactionSplit& part : *row.splits) {
                if (!sameCategory(part.categoryID)) return false;
            }
        }
        const Account* account = ledger_.account(row.accountID);
        const Account* otherAccount = other.ledger_.account(row.accountID);
        if (!account || !otherAccount || account->name != otherAccount->name) return false;
        for (const SpendingAssignment* assignment :
             {row.spendingAssignment ? &*row.spendingAssignment : nullptr,
              row.inheritedAssignment ? &*row.inheritedAssignment : nullptr}) {
            if (!assignment || !assignment->personID()) continue;
            const Person* person = personWithID(ledger_, *assignment->personID());
            const Person* otherPerson = personWithID(other.ledger_, *assignment->personID());
            if (!person || !otherPerson || person->name != otherPerson->name) return false;
        }
        return true;
    }

    const Ledger& ledger() const { return ledger_; }

private:
    // A row's own fields as the user sees them: none of what no screen shows (its id, its import's batch and line,
    // the fingerprint and count that match its bank line, the bank's id of the line), whether it is paired or
    // replaced but not by which row, and none of the ids of what it names (told by name beside it). Its corrections
    // are left out (see `revisionsText`); its split's parts keep their order, without their ids.
    static LedgerTransaction seenFields(const LedgerTransaction& row) {
        LedgerTransaction seen = row;
        seen.id = UUID{};
        seen.batchID.reset();
        seen.sourceLine = 0;
        seen.fingerprint.clear();
        seen.occurrence = 0;
        seen.externalID = std::nullopt;
        if (seen.transferPairID) seen.transferPairID = UUID{};
        if (seen.supersededBy) seen.supersededBy = UUID{};
        seen.revisions = std::nullopt;
        if (seen.splits) {
            std::vector<TransactionSplit> parts = *seen.splits;
            for (TransactionSplit& part : parts) {
                part.id = UUID{};
                part.categoryID = UUID{};
            }
            seen.splits = std::move(parts);
        }
        seen.merchantID.reset();
        if (seen.spendingAssignment && seen.spendingAssignment->isPerson())
            seen.spendingAssignment = SpendingAssignment::person(UUID{});
        if (seen.inheritedAssignment && seen.inheritedAssignment->isPerson())
            seen.inheritedAssignment = SpendingAssignment::person(UUID{});
        seen.categoryID.reset();
        if (seen.suggestion && seen.suggestion->categoryID) {
            Suggestion suggestion = *seen.suggestion;
            suggestion.categoryID = UUID{};
            seen.suggestion = std::move(suggestion);
        }
        seen.accountID = UUID{};
        return seen;
    }
    // A row's corrections without their ids and moments, as a set.
    static std::string revisionsText(const LedgerTransaction& row) {
        if (!row.revisions) return std::string();
        std::vector<std::string> each;
        for (TransactionRevision revision : *row.revisions) {
            revision.id = UUID{};
            revision.changedAt = Date{};
            each.push_back(textOf(toJSON(revision)));
        }
        std::sort(each.begin(), each.end());
        std::string revisions;
        for (const std::string& text : each) revisions += text + '\x1f';
        return revisions;
    }
    // Whether `ownText` of `row` here and of `other` there are the same.
    bool sameOwn(const LedgerTransaction& row, const LedgerAsSeen& there, const LedgerTransaction& other) const {
        // What it names, by name: most rows that differ differ here (a category set), read without copying them.
        if (!sameCategory(row.categoryID, there, other.categoryID)) return false;
        if (!sameAccount(row.accountID, there, other.accountID)) return false;
        if (row.merchantID.has_value() != other.merchantID.has_value()) return false;
        if (row.merchantID) {
            const Merchant* merchant = ledger_.merchant(*row.merchantID);
            const Merchant* otherMerchant = there.ledger_.merchant(*other.merchantID);
            if ((merchant == nullptr) != (otherMerchant == nullptr)) return false;
            if (merchant && merchant->name != otherMerchant->name) return false;
        }
        if (row.suggestion && other.suggestion &&
            !sameCategory(row.suggestion->categoryID, there, other.suggestion->categoryID))
            return false;
        const auto samePerson = [&](const HeapOptional<SpendingAssignment>& one,
                                    const HeapOptional<SpendingAssignment>& two) {
            return personText(one ? &*one : nullptr) == there.personText(two ? &*two : nullptr);
        };
        const auto sameInherited = [&](const std::optional<SpendingAssignment>& one,
                                       const std::optional<SpendingAssignment>& two) {
            return personText(one ? &*one : nullptr) == there.personText(two ? &*two : nullptr);
        };
        if (!samePerson(row.spendingAssignment, other.spendingAssignment) ||
            !sameInherited(row.inheritedAssignment, other.inheritedAssignment))
            return false;
        if (row.splits && other.splits) {
            if (row.splits->size() != other.splits->size()) return false;
            for (std::size_t i = 0; i < row.splits->size(); ++i) {
                if (!sameCategory((*row.splits)[i].categoryID, there, (*other.splits)[i].categoryID)) return false;
            }
        }
        if (!(seenFields(row) == seenFields(other))) return false;
        if ((row.revisions && !row.revisions->empty()) || (other.revisions && !other.revisions->empty()))
            return revisionsText(row) == revisionsText(other);
        return true;
    }
    bool sameCategory(const std::optional<UUID>& id, const LedgerAsSeen& there, const std::optional<UUID>& otherID) const {
        if (!id || !otherID) return !id && !otherID;
        const LedgerCategory* one = ledger_.category(id);
        const LedgerCategory* two = there.ledger_.category(otherID);
        if (!one || !two) return !one && !two;
        return one->name == two->name && one->group == two->group;
    }
    bool sameAccount(const UUID& id, const LedgerAsSeen& there, const UUID& otherID) const {
        const Account* one = ledger_.account(id);
        const Account* two = there.ledger_.account(otherID);
        if (!one || !two) return !one && !two;
        return one->name == two->name;
    }
    // A category as a row shows it: its name and group; none, or one the ledger no longer holds, apart.
    std::string categoryText(const std::optional<UUID>& id) const {
        if (!id) return "\x1c";
        const LedgerCategory* category = ledger_.category(id);
        if (!category) return "\x1d";
        return "\x1e" + category->name + '\x1f' + std::to_string(static_cast<int>(category->group));
    }
    // A merchant as the user sees it: its bank texts a set, its category by name and group; the names it went by
    // before, which no screen shows, apart.
    std::string merchantText(Merchant merchant) const {
        merchant.id = UUID{};
        merchant.formerNames.clear();
        asSet(merchant.keys);
        const std::string category = categoryText(merchant.categoryID);
        merchant.categoryID.reset();
        return textOf(toJSON(merchant)) + '\x1e' + category;
    }
    // A rule without the moment it was made, its accounts by name as a set, its category by name and group.
    std::string ruleText(Rule rule) const {
        rule.id = UUID{};
        rule.createdAt = Date{};
        std::vector<std::string> accounts;
        for (const UUID& id : rule.accountIDs) {
            const Account* account = ledger_.account(id);
            accounts.push_back(account ? "\x1e" + account->name : "\x1d");
        }
        asSet(accounts);
        rule.accountIDs.clear();
        const std::string category = categoryText(rule.categoryID);
        rule.categoryID.reset();
        std::string text = textOf(toJSON(rule)) + '\x1e' + category + '\x1e';
        for (const std::string& account : accounts) text += account + '\x1f';
        return text;
    }
    // An account with its users by name as a set and the people its cards are assigned to by name.
    std::string accountText(const Account& account) const {
        Json json = toJSON(account);
        json.erase("id");
        json["personID"] = personName(account.personID);
        std::vector<std::string> users;
        for (const UUID& id : account.userIDs()) users.push_back(personName(id));
        asSet(users);
        json["userIDs"] = users;
        Json cards = Json::object();
        for (const auto& [card, assignment] : account.cardAssignments)
            cards[card] = personText(&assignment) + std::to_string(static_cast<int>(assignment.which()));
        json["cardAssignments"] = cards;
        return textOf(json);
    }
    std::string personName(const std::optional<UUID>& id) const {
        if (!id) return "\x1c";
        const Person* person = personWithID(ledger_, *id);
        return person ? "\x1e" + person->name : "\x1d";
    }
    // Whose spending an assignment says: a person by name.
    std::string personText(const SpendingAssignment* assignment) const {
        if (!assignment || !assignment->personID()) return "\x1c";
        const Person* person = personWithID(ledger_, *assignment->personID());
        return person ? "\x1e" + person->name : "\x1d";
    }
    static const Person* personWithID(const Ledger& ledger, const UUID& id) {
        return ledger.people.findFirst([&id](const Person& person) { return person.id == id; });
    }
    // The categories whose name folds to `key`, in a fixed order.
    std::string categoriesNamed(const std::string& key) {
        if (!categoriesByName_) {
            categoriesByName_.emplace();
            std::map<std::string, std::vector<std::string>> named;
            for (const LedgerCategory& category : ledger_.categories) {
                LedgerCategory seen = category;
                seen.id = UUID{};
                named[TextUtil::caselessKey(category.name)].push_back(textOf(toJSON(seen)));
            }
            for (auto& [name, categories] : named) {
                std::sort(categories.begin(), categories.end());
                std::string text;
                for (const std::string& category : categories) text += category + '\x1f';
                (*categoriesByName_)[name] = std::move(text);
            }
        }
        const auto found = categoriesByName_->find(key);
        return found == categoriesByName_->end() ? std::string() : found->second;
    }
    // The accounts `accountKey` names `key`, in a fixed order.
    std::string accountsNamed(const std::string& key) {
        if (!accountsByName_) {
            accountsByName_.emplace();
            std::map<std::string, std::vector<std::string>> named;
            for (const Account& account : ledger_.accounts) named[accountKey(account)].push_back(accountText(account));
            for (auto& [name, accounts] : named) {
                std::sort(accounts.begin(), accounts.end());
                std::string text;
                for (const std::string& account : accounts) text += account + '\x1f';
                (*accountsByName_)[name] = std::move(text);
            }
        }
        const auto found = accountsByName_->find(key);
        return found == accountsByName_->end() ? std::string() : found->second;
    }
    // The merchants whose name folds to `key`, in a fixed order.
    std::string merchantsNamed(const std::string& key) {
        if (!merchantsByName_) {
            merchantsByName_.emplace();
            std::map<std::string, std::vector<std::string>> named;
            for (const Merchant& merchant : ledger_.merchants)
                named[TextUtil::caselessKey(merchant.name)].push_back(merchantText(merchant));
            for (auto& [name, merchants] : named) {
                std::sort(merchants.begin(), merchants.end());
                std::string text;
                for (const std::string& merchant : merchants) text += merchant + '\x1f';
                (*merchantsByName_)[name] = std::move(text);
            }
        }
        const auto found = merchantsByName_->find(key);
        return found == merchantsByName_->end() ? std::string() : found->second;
    }
    // The monthly amounts budgeted for the category, whatever the budgets' ids.
    std::string budgetsOf(const UUID& categoryID) const {
        std::vector<Cents> amounts;
        for (const Budget& budget : ledger_.budgets) {
            if (budget.categoryID == categoryID) amounts.push_back(budget.monthlyAmount);
        }
        std::sort(amounts.begin(), amounts.end());
        std::string text;
        for (Cents amount : amounts) text += std::to_string(amount) + ',';
        return text;
    }

    const Ledger& ledger_;
    std::optional<std::map<std::string, std::string>> merchantsByName_;
    std::optional<std::map<std::string, std::string>> accountsByName_;
    std::optional<std::map<std::string, std::string>> categoriesByName_;
};

bool sameView(LedgerAsSeen& a, LedgerAsSeen& b, const RecordView& view) {
    if (view.kind == RecordKind::transaction) {
        // Most rows a decision reads are the same record in both ledgers, filed under the same merchant.
        const LedgerTransaction* one = a.ledger().transaction(view.key.uuid());
        const LedgerTransaction* other = b.ledger().transaction(view.key.uuid());
        if (!one || !other) return !one && !other;
        if (*one == *other && a.namesAlike(*one, b)) return true;
        return a.sameRow(*one, b, *other);
    }
    return a.text(view) == b.text(view);
}

// Whether the rows that differ by id are alike as a multiset: the rows of two ledgers are then alike as the user sees
// them, whichever ids they bear (the rows of the same ids elsewhere being alike). False where anything else differs.
bool rowsAlike(LedgerAsSeen& a, LedgerAsSeen& b, const RecordViews& differing) {
    if (differing.empty()) return true;
    if (differing.begin()->kind != RecordKind::transaction || differing.rbegin()->kind != RecordKind::transaction)
        return false;
    // Counted first: a refused import of thousands of rows is told by their number alone.
    std::size_t inA = 0;
    std::size_t inB = 0;
    for (const RecordView& view : differing) {
        inA += a.ledger().transaction(view.key.uuid()) != nullptr;
        inB += b.ledger().transaction(view.key.uuid()) != nullptr;
    }
    if (inA != inB) return false;
    // Then by a mark of each: rows that show the same bear the same mark, so marks that differ as a multiset tell
    // the rows apart without reading them whole (a category refused over every row is told so).
    using Marked = std::pair<std::size_t, const LedgerTransaction*>;
    std::vector<Marked> rowsA;
    std::vector<Marked> rowsB;
    rowsA.reserve(inA);
    rowsB.reserve(inB);
    for (const RecordView& view : differing) {
        if (const LedgerTransaction* row = a.ledger().transaction(view.key.uuid())) rowsA.emplace_back(a.mark(*row), row);
        if (const LedgerTransaction* row = b.ledger().transaction(view.key.uuid())) rowsB.emplace_back(b.mark(*row), row);
    }
    const auto byMark = [](const Marked& x, const Marked& y) { return x.first < y.first; };
    std::sort(rowsA.begin(), rowsA.end(), byMark);
    std::sort(rowsB.begin(), rowsB.end(), byMark);
    for (std::size_t i = 0; i < rowsA.size(); ++i) {
        if (rowsA[i].first != rowsB[i].first) return false;
    }
    // Rows of one mark are matched one to one.
    for (std::size_t start = 0; start < rowsA.size();) {
        std::size_t end = start;
        while (end < rowsA.size() && rowsA[end].first == rowsA[start].first) ++end;
        std::vector<bool> taken(end - start, false);
        for (std::size_t i = start; i < end; ++i) {
            bool matched = false;
            for (std::size_t j = start; j < end && !matched; ++j) {
                if (taken[j - start] || !a.sameRow(*rowsA[i].second, b, *rowsB[j].second)) continue;
                taken[j - start] = true;
                matched = true;
            }
            if (!matched) return false;
        }
        start = end;
    }
    return true;
}

const Budget* budgetWithID(const Ledger& ledger, const UUID& id) {
    for (const Budget& budget : ledger.budgets) {
        if (budget.id == id) return &budget;
    }
    return nullptr;
}

void addTouched(RecordViews& views, const Ledger& ledger, RecordKind kind, const RecordID& id) {
    switch (kind) {
        case RecordKind::change:
            return;
        case RecordKind::merchant:
            if (!id.isUUID()) return;
            if (const Merchant* merchant = ledger.merchant(id.uuid()))
                views.insert(RecordView{kind, RecordID(std::string_view(TextUtil::caselessKey(merchant->name)))});
            return;
        case RecordKind::category:
            if (!id.isUUID()) return;
            if (const LedgerCategory* category = ledger.category(id.uuid()))
                views.insert(RecordView{kind, RecordID(std::string_view(TextUtil::caselessKey(category->name)))});
            return;
        case RecordKind::budget:
            if (!id.isUUID()) return;
            if (const Budget* budget = budgetWithID(ledger, id.uuid())) views.insert(RecordView{kind, budget->categoryID});
            return;
        case RecordKind::account:
            if (!id.isUUID()) return;
            if (const Account* account = ledger.account(id.uuid()))
                views.insert(RecordView{kind, RecordID(std::string_view(accountKey(*account)))});
            return;
        default:
            views.insert(RecordView{kind, id});
    }
}

// The merchants, categories, accounts and people, by id, that `delta` wrote or removed: a row is told by their names.
std::set<UUID> touchedNameIDs(const LedgerDelta& delta) {
    std::set<UUID> ids;
    for (const auto* marks : {&delta.changed, &delta.deleted}) {
        for (const RecordKind kind : {RecordKind::merchant, RecordKind::category, RecordKind::account, RecordKind::person}) {
            const auto found = marks->find(kind);
            if (found == marks->end()) continue;
            for (const RecordID& id : found->second) {
                if (id.isUUID()) ids.insert(id.uuid());
            }
        }
    }
    return ids;
}

// Whether the row names one of `ids` (a merchant, a category, an account or a person).
bool namesAny(const LedgerTransaction& row, const std::set<UUID>& ids) {
    const auto named = [&ids](const std::optional<UUID>& id) { return id && ids.contains(*id); };
    if (named(row.merchantID) || named(row.categoryID) || ids.contains(row.accountID)) return true;
    if (row.suggestion && named(row.suggestion->categoryID)) return true;
    if (row.splits) {
        for (const TransactionSplit& part : *row.splits) {
            if (ids.contains(part.categoryID)) return true;
        }
    }
    if (row.spendingAssignment && named(row.spendingAssignment->personID())) return true;
    return row.inheritedAssignment && named(row.inheritedAssignment->personID());
}

// Adds the rows of `ledger` that name one of `ids`: a record's name written (a merchant renamed, merged, or made under a
// name another record bears in the other ledger) changes how every row under it reads, though no row was written.
void addRowsNaming(RecordViews& views, const Ledger& ledger, const std::set<UUID>& ids) {
    if (ids.empty()) return;
    for (const LedgerTransaction& row : ledger.transactions) {
        if (namesAny(row, ids)) views.insert(RecordView{RecordKind::transaction, row.id});
    }
}

// The undo steps a change recorded anew in `after`: not those `before` held already (a merge rewrites the filings a
// step keeps to put back).
std::set<UUID> newSteps(const Ledger& before, const LedgerDelta& delta) {
    std::set<UUID> steps;
    const auto found = delta.changed.find(RecordKind::change);
    if (found == delta.changed.end()) return steps;
    for (const RecordID& id : found->second) {
        if (!id.isUUID()) continue;
        const UUID step = id.uuid();
        if (!before.changes.findFirst([&step](const ChangeSet& held) { return held.id == step; })) steps.insert(step);
    }
    return steps;
}

// The undo steps a change recorded.
std::vector<UUID> recordedSteps(const LedgerDelta& delta) {
    std::vector<UUID> steps;
    const auto found = delta.changed.find(RecordKind::change);
    if (found == delta.changed.end()) return steps;
    for (const RecordID& id : found->second) {
        if (id.isUUID()) steps.push_back(id.uuid());
    }
    return steps;
}

}  // namespace

RecordViews touchedViews(const Ledger& before, const Ledger& after, const LedgerDelta& delta) {
    RecordViews views;
    for (const auto* marks : {&delta.changed, &delta.deleted}) {
        for (const auto& [kind, ids] : *marks) {
            for (const RecordID& id : ids) {
                addTouched(views, before, kind, id);
                addTouched(views, after, kind, id);
            }
        }
    }
    return views;
}

bool sameView(const Ledger& a, const Ledger& b, const RecordView& view) {
    LedgerAsSeen one(a);
    LedgerAsSeen other(b);
    return sameView(one, other, view);
}

std::optional<std::string> asSeen(const Ledger& ledger, const RecordView& view) {
    return LedgerAsSeen(ledger).text(view);
}

LedgerDelta ReplayableChange::makeOn(Ledger& ledger, const std::map<UUID, UUID>& steps,
                                     const std::set<UUID>& madeHere) const {
    ChangeScript drawn = ids;
    drawn.replay = true;
    drawn.steps = steps;
    drawn.madeHere = madeHere;
    const ChangeScript::Use use(drawn);
    return body(ledger);
}

std::shared_ptr<const OtherLedger> otherLedgerOf(const Ledger& before, const Ledger& after, const LedgerDelta& delta) {
    auto other = std::make_shared<OtherLedger>();
    other->ledger = after;
    other->madeHere = newSteps(before, delta);
    LedgerAsSeen saved(before);
    LedgerAsSeen refused(after);
    RecordViews touched = touchedViews(before, after, delta);
    const std::set<UUID> names = touchedNameIDs(delta);
    addRowsNaming(touched, before, names);
    addRowsNaming(touched, after, names);
    for (const RecordView& view : touched) {
        if (!sameView(saved, refused, view)) other->differing.insert(view);
    }
    other->rowsAlike = rowsAlike(saved, refused, other->differing);
    return other;
}

std::shared_ptr<const OtherLedger> afterSave(const std::shared_ptr<const OtherLedger>& other, const Ledger& before,
                                             const Ledger& after, const LedgerDelta& delta,
                                             const ReplayableChange* saved) {
    if (!other || other->stuck) return other;
    const auto stuck = [&other] {
        auto next = std::make_shared<OtherLedger>();
        next->ledger = other->ledger;
        next->stuck = true;
        return next;
    };
    if (!saved) return stuck();
    auto next = std::make_shared<OtherLedger>();
    next->ledger = other->ledger;
    next->steps = other->steps;
    next->madeHere = other->madeHere;
    LedgerDelta otherDelta;
    try {
        otherDelta = saved->makeOn(next->ledger, other->steps, other->madeHere);
    } catch (...) {
        // The save can't follow the refused change: what the ledger would hold now is unknown.
        return stuck();
    }
    // The step the save recorded, and the one it recorded here (an undo takes back the one that stands for it).
    const std::vector<UUID> recorded = recordedSteps(delta);
    const std::vector<UUID> recordedHere = recordedSteps(otherDelta);
    if (recorded.size() == 1 && recordedHere.size() == 1 && recorded[0] != recordedHere[0])
        next->steps[recorded[0]] = recordedHere[0];
    if (const auto gone = delta.deleted.find(RecordKind::change); gone != delta.deleted.end()) {
        for (const RecordID& id : gone->second) {
            if (id.isUUID()) next->steps.erase(id.uuid());
        }
    }
    next->madeHere.merge(newSteps(other->ledger, otherDelta));
    if (const auto gone = otherDelta.deleted.find(RecordKind::change); gone != otherDelta.deleted.end()) {
        for (const RecordID& id : gone->second) {
            if (id.isUUID()) next->madeHere.erase(id.uuid());
        }
    }
    // A row is told by the names of the merchant, category, account and person it names: where one of those was
    // written, in either ledger, the rows under it in either are read again.
    std::set<UUID> names = touchedNameIDs(delta);
    names.merge(touchedNameIDs(otherDelta));
    RecordViews checked = touchedViews(before, after, delta);
    checked.merge(touchedViews(other->ledger, next->ledger, otherDelta));
    next->differing = other->differing;
    LedgerAsSeen savedView(after);
    LedgerAsSeen otherView(next->ledger);
    for (const RecordView& view : checked) {
        if (sameView(savedView, otherView, view)) {
            next->differing.erase(view);
        } else {
            next->differing.insert(view);
        }
    }
    // Records other than rows name merchants, categories, accounts and people too (a model's filing its category, a
    // merchant its default one, a rule what it files under): where one of those was written, in either ledger, the
    // few such records that differ are read again, so that a rename saved at last tells them alike.
    if (!names.empty()) {
        for (auto it = next->differing.begin(); it != next->differing.end();) {
            if (it->kind != RecordKind::transaction && !checked.contains(*it) && sameView(savedView, otherView, *it)) {
                it = next->differing.erase(it);
            } else {
                ++it;
            }
        }
    }
    // The rows under a written name that read alike until now are read again here; those that still differ are read
    // again below, with the rows paired with them.
    RecordViews nowDiffering;
    if (!names.empty()) {
        for (const Ledger* ledger : std::initializer_list<const Ledger*>{&after, &next->ledger}) {
            for (const LedgerTransaction& row : ledger->transactions) {
                if (!namesAny(row, names)) continue;
                const RecordView view{RecordKind::transaction, row.id};
                if (other->differing.contains(view) || checked.contains(view) || nowDiffering.contains(view)) continue;
                if (!sameView(savedView, otherView, view)) nowDiffering.insert(view);
            }
        }
    }
    // A row is told as well by the row it is paired with: where that one, or what it names, was written, the rows
    // that still differ are read again.
    // A row, or the row it is paired with, names a record written, or it is paired with a row written.
    const auto underTouched = [&checked, &names](const Ledger& ledger, const LedgerTransaction* row) {
        if (!row) return false;
        if (!names.empty() && namesAny(*row, names)) return true;
        if (!row->transferPairID) return false;
        if (checked.contains(RecordView{RecordKind::transaction, *row->transferPairID})) return true;
        const LedgerTransaction* pair = ledger.transaction(*row->transferPairID);
        return pair && !names.empty() && namesAny(*pair, names);
    };
    const auto rows = [](const RecordViews& views) {
        return views.lower_bound(RecordView{RecordKind::transaction, RecordID(UUID{})});
    };
    const bool rowsChecked = rows(checked) != checked.end() && rows(checked)->kind == RecordKind::transaction;
    const auto first = names.empty() && !rowsChecked ? next->differing.end() : rows(next->differing);
    for (auto it = first; it != next->differing.end() && it->kind == RecordKind::transaction;) {
        if (checked.contains(*it)) {
            ++it;
            continue;
        }
        const LedgerTransaction* row = after.transaction(it->key.uuid());
        const LedgerTransaction* otherRow = next->ledger.transaction(it->key.uuid());
        if ((underTouched(after, row) || underTouched(next->ledger, otherRow)) && sameView(savedView, otherView, *it)) {
            it = next->differing.erase(it);
        } else {
            ++it;
        }
    }
    next->differing.merge(nowDiffering);
    // The rows that differ are read again only where this save touched a row or what rows name: else they are the
    // rows they were, told alike or not as before.
    const auto onlyRows = [](const RecordViews& views) {
        return !views.empty() && views.begin()->kind == RecordKind::transaction &&
               views.rbegin()->kind == RecordKind::transaction;
    };
    if (names.empty() && !rowsChecked && onlyRows(other->differing) && onlyRows(next->differing)) {
        next->rowsAlike = other->rowsAlike;
    } else {
        next->rowsAlike = rowsAlike(savedView, otherView, next->differing);
    }
    return next;
}

bool setsAlike(const ReplayableChange& tried, const Ledger& before, const Ledger& made, const LedgerDelta& delta,
               const ChangeScript& drawn) {
    Ledger other = before;
    LedgerDelta otherDelta;
    try {
        // With the ids `made` drew: the try's, and those drawn beyond them for records the try did not make the first
        // time (a merchant merged away since, made again by name), which the try made again here draws alike.
        ChangeScript script = drawn;
        script.replay = true;
        const ChangeScript::Use use(script);
        otherDelta = tried.body(other);
    } catch (...) {
        return false;
    }
    if (otherDelta.deleted != delta.deleted || otherDelta.sourceLines != delta.sourceLines ||
        otherDelta.deletedSourceBatches != delta.deletedSourceBatches)
        return false;
    // Each record either wrote reads the same after both: one that wrote a record as it already stood (a bank text
    // "Remember" would teach, taught meanwhile by another change) sets nothing more than one that left it alone.
    const auto writesAlike = [&made, &other](const LedgerDelta& writes) {
        for (const auto& [kind, ids] : writes.changed) {
            // The undo log is not what the user sees: a retry pressed later dates its step later.
            if (kind == RecordKind::change) continue;
            for (const RecordID& id : ids) {
                if (storedRecordText(made, kind, id) != storedRecordText(other, kind, id)) return false;
            }
        }
        return true;
    };
    return writesAlike(delta) && writesAlike(otherDelta);
}

}  // namespace mossbridge
