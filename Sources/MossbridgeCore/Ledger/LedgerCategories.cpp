// Report-note acknowledgements and categories.
//
// What these keep true:
//  1. Acknowledgements live in two places only: the three marks on each account and the settings' dismissed
//     note keys, each key at most once. An up-to-date mark never moves back.
//  2. Nothing here is an undo step. Only deleting a category re-files, after everything that named it points at
//     the replacement, so the matcher files into the replacement.
//  3. Deleting a category never takes from a transaction what did not belong to the deleted category. A
//     transaction filed under another category that has one part in the deleted one keeps its own category and
//     its other parts; that part moves to the replacement when it can hold a spending part, else to the
//     transaction's own category. Only a transaction filed under the deleted category itself, or one whose
//     category cannot hold the part, moves as a whole (and, without a replacement, goes back to Review).
//
//  4. Nothing keeps naming a deleted category: waiting suggestions and model filings that named it name the
//     replacement, or no category when there is none, like the filings of transactions.
//
// Steps of deleting a category: transactions and their suggestions, model filings, rules, merchants, budgets,
// the category itself, then re-filing.

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "Ledger/Ledger.h"

namespace mossbridge {

namespace {

bool hasMark(const Account& account) {
    return account.rarelyUsed || account.upToDateThrough.has_value() || account.historyStartsOn.has_value();
}

bool usesCategory(const LedgerTransaction& t, const UUID& id) {
    if (t.categoryID == id) return true;
    if (!t.splits) return false;
    return std::any_of(t.splits->begin(), t.splits->end(),
                       [&](const TransactionSplit& split) { return split.categoryID == id; });
}

bool suggestsCategory(const LedgerTransaction& t, const UUID& id) {
    return t.suggestion && t.suggestion->categoryID == id;
}

}  // namespace

// --- Acknowledgements ---

LedgerDelta Ledger::acknowledge(const std::vector<DataNote::Acknowledgement>& acknowledgements) {
    using Case = DataNote::Acknowledgement::Case;
    LedgerDelta delta;
    for (const DataNote::Acknowledgement& acknowledgement : acknowledgements) {
        if (acknowledgement.which() == Case::dismiss) {
            const std::string& key = acknowledgement.key();
            const auto& dismissed = settings->dismissedNotes;
            if (std::find(dismissed.begin(), dismissed.end(), key) != dismissed.end()) continue;
            settings.update([&](LedgerSettings& s) { s.dismissedNotes.push_back(key); });
            delta.change(RecordKind::settings, kSettingsRecordID);
            continue;
        }

        const std::optional<UUID> accountID = acknowledgement.accountID();
        const auto index = accounts.indexWhere([&](const Account& a) { return a.id == accountID; });
        if (!index) continue;
        const std::optional<LocalDate> date = acknowledgement.date();
        accounts.update(*index, [&](Account& account) {
            switch (acknowledgement.which()) {
            case Case::upToDate:
                if (!account.upToDateThrough || *account.upToDateThrough < *date) account.upToDateThrough = date;
                break;
            case Case::historyStart:
                account.historyStartsOn = date;
                break;
            case Case::rarelyUsed:
                account.rarelyUsed = true;
                break;
            case Case::dismiss:
                break;
            }
        });
        delta.change(RecordKind::account, *accountID);
    }
    return delta;
}

LedgerDelta Ledger::showAllReportNotes() {
    LedgerDelta delta;
    for (std::size_t i = 0; i < accounts.size(); ++i) {
        if (!hasMark(accounts[i])) continue;
        accounts.update(i, [](Account& account) {
            account.rarelyUsed = false;
            account.upToDateThrough.reset();
            account.historyStartsOn.reset();
        });
        delta.change(RecordKind::account, accounts[i].id);
    }
    if (!settings->dismissedNotes.empty()) {
        settings.update([](LedgerSettings& s) { s.dismissedNotes.clear(); });
        delta.change(RecordKind::settings, kSettingsRecordID);
    }
    return delta;
}

std::size_t Ledger::acknowledgedNoteCount() const {
    const auto marked = static_cast<std::size_t>(std::count_if(accounts.begin(), accounts.end(), hasMark));
    return marked + settings->dismissedNotes.size();
}

// --- Categories ---

LedgerDelta Ledger::upsertCategory(LedgerCategory category) {
    LedgerDelta delta;
    delta.change(RecordKind::category, category.id);
    const auto index = categories.indexWhere([&](const LedgerCategory& stored) { return stored.id == category.id; });
    if (index) {
        categories.replace(*index, std::move(category));
    } else {
        categories.push_back(std::move(category));
    }
    return delta;
}

LedgerDelta Ledger::deleteCategory(UUID id, std::optional<UUID> replacement) {
    LedgerDelta delta;
    // A category cannot replace itself: what named it would be left naming a category that is gone.
    std::optional<LedgerCategory> kept;
    if (const LedgerCategory* found = category(replacement); found && found->id != id) kept = *found;
    const std::optional<UUID> keptID = kept ? std::optional<UUID>(kept->id) : std::nullopt;
    const bool keptTakesParts = kept && kept->group == CategoryGroup::expense;

    // A spending category other than the deleted one, where a transaction's own parts can go.
    auto spendingHome = [&](const std::optional<UUID>& candidate) -> std::optional<UUID> {
        if (!candidate || *candidate == id) return std::nullopt;
        const LedgerCategory* home = category(candidate);
        if (!home || home->group != CategoryGroup::expense) return std::nullopt;
        return home->id;
    };

    std::vector<UUID> affected;
    for (const LedgerTransaction& t : transactions) {
        if (usesCategory(t, id) || suggestsCategory(t, id)) affected.push_back(t.id);
    }
    for (const UUID& transactionID : affected) {
        transactions.update(transactionID, [&](LedgerTransaction& t) {
            // A waiting suggestion follows the category the way a filing does, so approving it later never
            // files under a category that is gone.
            if (suggestsCategory(t, id)) {
                Suggestion& suggestion = *t.suggestion;
                suggestion.categoryID = keptID;
                if (kept) {
                    suggestion.kind =
                        kept->group == CategoryGroup::income ? TransactionKind::income : TransactionKind::expense;
                } else {
                    suggestion.kind = TransactionKind::unknown;
                }
            }
            if (!usesCategory(t, id)) return;
            const bool split = t.splits && !t.splits->empty();
            std::optional<UUID> partsGoTo;
            if (split && keptTakesParts) {
                partsGoTo = keptID;
            } else if (split && t.categoryID != id) {
                partsGoTo = spendingHome(t.categoryID);
            }
            if (partsGoTo) {
                for (TransactionSplit& part : *t.splits) {
                    if (part.categoryID == id) part.categoryID = *partsGoTo;
                }
                if (t.categoryID == id) t.categoryID = partsGoTo;
                return;
            }
            t.splits.reset();
            t.categoryID = keptID;
            if (!kept) {
                t.kind = TransactionKind::unknown;
                t.review = ReviewState::unresolved;
                t.method = MatchMethod::none;
            } else {
                t.kind = kept->group == CategoryGroup::income ? TransactionKind::income : TransactionKind::expense;
            }
        });
        delta.change(RecordKind::transaction, transactionID);
    }

    std::vector<std::string> filingKeys;
    for (const AIFiling& filing : aiFilings) {
        if (filing.categoryID == id) filingKeys.push_back(filing.key);
    }
    for (const std::string& key : filingKeys) {
        aiFilings.update(key, [&](AIFiling& filing) {
            filing.categoryID = keptID;
            if (kept && filing.kind != TransactionKind::transfer) {
                filing.kind = kept->group == CategoryGroup::income ? TransactionKind::income : TransactionKind::expense;
            }
        });
        delta.change(RecordKind::aiFiling, key);
    }

    for (std::size_t i = 0; i < rules.size(); ++i) {
        if (rules[i].categoryID != id) continue;
        rules.update(i, [&](Rule& rule) { rule.categoryID = keptID; });
        delta.change(RecordKind::rule, rules[i].id);
    }

    std::vector<UUID> merchantIDs;
    for (const Merchant& m : merchants) {
        if (m.categoryID == id) merchantIDs.push_back(m.id);
    }
    for (const UUID& merchantID : merchantIDs) {
        merchants.update(merchantID, [&](Merchant& m) { m.categoryID = keptID; });
        delta.change(RecordKind::merchant, merchantID);
    }

    for (std::size_t i = budgets.size(); i-- > 0;) {
        if (budgets[i].categoryID != id) continue;
        delta.remove(RecordKind::budget, budgets[i].id);
        budgets.erase(i);
    }

    categories.eraseIf([&](const LedgerCategory& c) { return c.id == id; });
    delta.remove(RecordKind::category, id);

    delta.merge(rematchAll());
    return delta;
}

}  // namespace mossbridge
