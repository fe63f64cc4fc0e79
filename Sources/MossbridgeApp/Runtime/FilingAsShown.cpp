#include "Runtime/FilingAsShown.h"

#include <map>
#include <stdexcept>
#include <string>
#include <unordered_set>

#include "Values/PlatformWords.h"

namespace mossbridge {

namespace {

constexpr const char* kApproveLabel = "Approve suggestion";

// Filings shown alike are made in one step: merchant name, kind and category id joined by "|", in that order.
std::string filingKey(const ShownFiling& filing) {
    std::string key = filing.merchantName.value_or(std::string());
    key += '|';
    key += rawValue(filing.kind);
    key += '|';
    if (filing.categoryID) key += filing.categoryID->text();
    return key;
}

[[noreturn]] void refuse(const QString& what, const QString& why) {
    const QString change = what.isEmpty() ? QStringLiteral("the change") : what;
    throw std::runtime_error(("Mossbridge couldn't save " + change + ". " + why).toStdString());
}

// What was shown that the ledger can no longer make, said as the end of a refusal's sentence; empty when all of it can.
QString whatIsGone(const Ledger& ledger, const ShownFilings& shown) {
    std::size_t rows = 0, gone = 0;
    std::unordered_set<UUID> counted;
    for (const auto& [id, filing] : shown) {
        if (!counted.insert(id).second) continue;
        ++rows;
        if (!ledger.transaction(id)) ++gone;
    }
    if (gone == rows && rows == 1)
        return QStringLiteral("Its transaction is no longer in the ledger, so nothing was filed.");
    if (gone == rows && rows > 1)
        return QStringLiteral("Its transactions are no longer in the ledger, so nothing was filed.");
    if (gone > 0) {
        return QStringLiteral("%1 of its %2 transactions %3 no longer in the ledger, so none of them was filed. "
                              "File the others again from Review.")
            .arg(gone)
            .arg(rows)
            .arg(gone == 1 ? QStringLiteral("is") : QStringLiteral("are"));
    }
    for (const auto& [id, filing] : shown) {
        if (filing.categoryID && !ledger.category(filing.categoryID)) {
            return QStringLiteral("The category it showed, %1, was deleted, so nothing was filed. Choose another "
                                  "category and file it again.")
                .arg(QString::fromStdString(filing.categoryName));
        }
    }
    return {};
}

LedgerDelta fileAsShown(Ledger& ledger, const ShownFilings& shown, bool remember, const std::string& label,
                        const QString& what, Date now) {
    if (const QString gone = whatIsGone(ledger, shown); !gone.isEmpty()) refuse(what, gone);
    std::map<std::string, std::pair<ShownFiling, std::vector<UUID>>> filings;  // in the order of their keys
    std::unordered_set<UUID> taken;
    for (const auto& [id, filing] : shown) {
        if (!taken.insert(id).second) continue;
        ShownFiling made = filing;
        // The merchant shown, renamed meanwhile, is still the one shown.
        if (const Merchant* merchant = ledger.merchant(filing.merchantID)) made.merchantName = merchant->name;
        made.merchantID.reset();
        auto& [shownFiling, ids] = filings[filingKey(made)];
        shownFiling = made;
        ids.push_back(id);
    }
    LedgerDelta delta;
    for (const auto& [key, filing] : filings) {
        const auto& [made, ids] = filing;
        delta.merge(ledger.classify(ids, made.merchantName, made.kind, made.categoryID, remember, label, now));
    }
    return delta;
}

}  // namespace

ShownFiling ShownFiling::ofSuggestion(const Suggestion& suggestion, const Ledger& ledger) {
    ShownFiling filing;
    filing.merchantName = suggestion.merchantName;
    filing.kind = suggestion.kind;
    if (const LedgerCategory* category = ledger.category(suggestion.categoryID)) {
        filing.categoryID = category->id;
        filing.categoryName = category->name;
    }
    return filing;
}

ShownFiling ShownFiling::ofRow(const LedgerTransaction& row, const Ledger& ledger) {
    ShownFiling filing;
    if (const Merchant* merchant = ledger.merchant(row.merchantID)) {
        filing.merchantName = merchant->name;
        filing.merchantID = merchant->id;
    }
    filing.kind = row.kind;
    if (const LedgerCategory* category = ledger.category(row.categoryID)) {
        filing.categoryID = category->id;
        filing.categoryName = category->name;
    }
    return filing;
}

ShownFilings shownFilingsOf(const Ledger& ledger, const std::vector<UUID>& ids) {
    ShownFilings shown;
    shown.reserve(ids.size());
    for (const UUID& id : ids) {
        const LedgerTransaction* row = ledger.transaction(id);
        if (row) shown.emplace_back(id, ShownFiling::ofRow(*row, ledger));
    }
    return shown;
}

LedgerDelta approveAsShown(Ledger& ledger, const ShownFilings& shown, bool remember, const QString& what, Date now) {
    return fileAsShown(ledger, shown, remember, kApproveLabel, what, now);
}

LedgerDelta keepAsShown(Ledger& ledger, const ShownFilings& shown, const QString& what, Date now) {
    return fileAsShown(ledger, shown, true, std::string("Keep ") + kModelName + " filing", what, now);
}

}  // namespace mossbridge
