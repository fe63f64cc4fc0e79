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
//  - a merchant by its name (folded for case), its learned bank texts a set; a category by its name (folded for
//    case), the categories of one name a multiset of name, group and colour;
//  - a category's budget by its category, whatever the budget's id;
//  - the settings with the hidden notes, the built-in rules turned off and the payment services as sets, and an
//    empty savings goal without a currency;
//  - a rule without the moment it was made, its accounts by name as a set; a model's filing without the moment of
//    its run; an account with its users by name as a set, whose spending its cards are by the person's name; and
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
                if (!view.key.isUUID()) return std::nullopt;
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
        LedgerTransaction seen = row;
        seen.id = UUID{};
        seen.batchID.reset();
        seen.sourceLine = 0;
        seen.fingerprint.clear();
        seen.occurrence = 0;
        seen.externalID = std::nullopt;
        if (seen.transferPairID) seen.transferPairID = UUID{};
        if (seen.supersededBy) seen.supersededBy = UUID{};
        std::string revisions;
        if (seen.revisions) {
            std::vector<std::string> each;
            for (TransactionRevision revision : *seen.revisions) {
                revision.id = UUID{};
                revision.changedAt = Date{};
                each.push_back(textOf(toJSON(revision)));
            }
            std::sort(each.begin(), each.end());
            for (const std::string& text : each) revisions += text + '\x1f';
            seen.revisions = std::nullopt;
        }
        std::string parts;
        if (seen.splits) {
            for (const TransactionSplit& part : *seen.splits) {
                TransactionSplit shown = part;
                shown.id = UUID{};
                shown.categoryID = UUID{};
                parts += textOf(toJSON(shown)) + categoryText(part.categoryID) + '\x1f';
            }
            seen.splits = std::vector<TransactionSplit>();
        }
        std::string merchant;
        if (seen.merchantID) {
            const Merchant* filed = ledger_.merchant(*seen.merchantID);
            merchant = filed ? "\x1e" + filed->name : "\x1d";
            seen.merchantID.reset();
        }
        std::string filing = personText(seen.spendingAssignment ? &*seen.spendingAssignment : nullptr) +
                             personText(seen.inheritedAssignment ? &*seen.inheritedAssignment : nullptr);
        if (seen.spendingAssignment && seen.spendingAssignment->isPerson())
            seen.spendingAssignment = SpendingAssignment::person(UUID{});
        if (seen.inheritedAssignment && seen.inheritedAssignment->isPerson())
            seen.inheritedAssignment = SpendingAssignment::person(UUID{});
        filing += categoryText(seen.categoryID);
        seen.categoryID.reset();
        if (seen.suggestion) {
            filing += categoryText(seen.suggestion->categoryID);
            if (seen.suggestion->categoryID) seen.suggestion->categoryID = UUID{};
        }
        const Account* account = ledger_.account(seen.accountID);
        filing += account ? "\x1e" + account->name : "\x1d";
        seen.accountID = UUID{};
        if (seen.transferPairID) seen.transferPairID = UUID{};
        return textOf(toJSON(seen)) + '\x1e' + merchant + '\x1e' + revisions + '\x1e' + parts + '\x1e' + filing;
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
    // A category as a row shows it: its name and group; none, or one the ledger no longer holds, apart.
    std::string categoryText(const std::optional<UUID>& id) const {
        if (!id) return "\x1c";
        const LedgerCategory* category = ledger_.category(id);
        if (!category) return "\x1d";
        return "\x1e" + category->name + '\x1f' + std::to_string(static_cast<int>(category->group));
    }
    // A merchant as the user sees it: its bank texts a set, its category by name and group.
    std::string merchantText(Merchant merchant) const {
        merchant.id = UUID{};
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
    std::optional<std::map<std::string, std::string>> categoriesByName_;
};

bool sameView(LedgerAsSeen& a, LedgerAsSeen& b, const RecordView& view) {
    if (view.kind == RecordKind::transaction) {
        // Most rows a decision reads are the same record in both ledgers, filed under the same merchant.
        const LedgerTransaction* one = a.ledger().transaction(view.key.uuid());
        const LedgerTransaction* other = b.ledger().transaction(view.key.uuid());
        if (!one || !other) return !one && !other;
        if (*one == *other && a.namesAlike(*one, b)) return true;
        return a.rowText(*one) == b.rowText(*other);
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
    std::vector<std::string> rowsA;
    std::vector<std::string> rowsB;
    rowsA.reserve(inA);
    rowsB.reserve(inB);
    for (const RecordView& view : differing) {
        if (const LedgerTransaction* row = a.ledger().transaction(view.key.uuid())) rowsA.push_back(a.rowText(*row));
        if (const LedgerTransaction* row = b.ledger().transaction(view.key.uuid())) rowsB.push_back(b.rowText(*row));
    }
    std::sort(rowsA.begin(), rowsA.end());
    std::sort(rowsB.begin(), rowsB.end());
    return rowsA == rowsB;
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

LedgerDelta ReplayableChange::makeOn(Ledger& ledger, const std::map<UUID, UUID>& steps) const {
    ChangeScript drawn = ids;
    drawn.replay = true;
    drawn.steps = steps;
    const ChangeScript::Use use(drawn);
    return body(ledger);
}

std::shared_ptr<const OtherLedger> otherLedgerOf(const Ledger& before, const Ledger& after, const LedgerDelta& delta) {
    auto other = std::make_shared<OtherLedger>();
    other->ledger = after;
    LedgerAsSeen saved(before);
    LedgerAsSeen refused(after);
    for (const RecordView& view : touchedViews(before, after, delta)) {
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
    LedgerDelta otherDelta;
    try {
        otherDelta = saved->makeOn(next->ledger, other->steps);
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
    // A row is told by the names of the merchant, category, account and person it names, and by the row it is paired
    // with: where one of those was written, the rows that still differ under it are read again.
    std::set<UUID> names = touchedNameIDs(delta);
    names.merge(touchedNameIDs(otherDelta));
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
    next->rowsAlike = rowsAlike(savedView, otherView, next->differing);
    return next;
}

bool setsAlike(const ReplayableChange& tried, const Ledger& before, const Ledger& made, const LedgerDelta& delta) {
    Ledger other = before;
    LedgerDelta otherDelta;
    try {
        otherDelta = tried.makeOn(other);
    } catch (...) {
        return false;
    }
    if (otherDelta.changed != delta.changed || otherDelta.deleted != delta.deleted ||
        otherDelta.sourceLines != delta.sourceLines || otherDelta.deletedSourceBatches != delta.deletedSourceBatches)
        return false;
    for (const auto& [kind, ids] : delta.changed) {
        // The undo log is not what the user sees: a retry pressed later dates its step later.
        if (kind == RecordKind::change) continue;
        for (const RecordID& id : ids) {
            if (storedRecordText(made, kind, id) != storedRecordText(other, kind, id)) return false;
        }
    }
    return true;
}

}  // namespace mossbridge
