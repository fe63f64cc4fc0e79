#include "Runtime/FilingAsShown.h"

#include <map>
#include <stdexcept>
#include <string>
#include <unordered_set>

#include "Values/ChangeScript.h"
#include "Values/PlatformWords.h"

namespace mossbridge {

// Made again over another copy of the ledger (a refusal decided), a merchant a change made by name bears there the id
// that change drew there, not the one the screen showed: it is the record of the name shown.
// Where neither is there (the record shown, merged into another before the first run, was made and merged there
// under other ids), it is the record the first run found it merged into.
const Merchant* merchantAsShown(const Ledger& ledger, const ShownFiling& filing) {
    if (const Merchant* merchant = ledger.merchantNow(filing.merchantID)) {
        if (merchant->id != *filing.merchantID) keepScriptedFound(*filing.merchantID, merchant->id);
        return merchant;
    }
    if (!replayingChange() || !filing.merchantID) return nullptr;
    if (filing.merchantName) {
        if (const Merchant* named = ledger.merchantNamed(*filing.merchantName)) return named;
    }
    if (const std::optional<UUID> found = scriptedFound(*filing.merchantID)) return ledger.merchantNow(*found);
    return nullptr;
}

const Merchant* merchantByKeyAsShown(const Ledger& ledger, const UUID& id, const std::string& shownName) {
    if (const Merchant* merchant = ledger.merchant(id)) return merchant;
    // Merged into another there, the record is gone, whatever bears its name now (a merchant made later under that
    // name is another record): the name stands only for one a change made there under another id.
    if (ledger.mergedMerchants && ledger.mergedMerchants->contains(id)) return nullptr;
    if (replayingChange() && !shownName.empty()) return ledger.merchantNamed(shownName);
    return nullptr;
}

namespace {

constexpr const char* kApproveLabel = "Approve suggestion";

// The rows of one filing shown.
struct ShownRows {
    const ShownFiling* filing = nullptr;
    const std::vector<UUID>* ids = nullptr;
};

[[noreturn]] void refuse(const QString& what, const QString& why) {
    const QString change = what.isEmpty() ? QStringLiteral("the change") : what;
    throw std::runtime_error(("Mossbridge couldn't save " + change + ". " + why).toStdString());
}

// What was shown that the ledger can no longer make, said as the end of a refusal's sentence; empty when all of it can.
QString whatIsGone(const Ledger& ledger, const std::vector<ShownRows>& shown, const FilingPress& press) {
    std::size_t rows = 0, gone = 0;
    std::unordered_set<UUID> counted;
    for (const ShownRows& part : shown) {
        for (const UUID& id : *part.ids) {
            if (!counted.insert(id).second) continue;
            ++rows;
            if (!ledger.transaction(id)) ++gone;
        }
    }
    if (gone == rows && rows == 1)
        return QStringLiteral("Its transaction is no longer in the ledger, so nothing was filed.");
    if (gone == rows && rows > 1)
        return QStringLiteral("Its transactions are no longer in the ledger, so nothing was filed.");
    if (gone > 0) {
        return QStringLiteral("%1 of its %2 transactions %3 no longer in the ledger, so none of them was filed. %4")
            .arg(gone)
            .arg(rows)
            .arg(gone == 1 ? QStringLiteral("is") : QStringLiteral("are"))
            .arg(press.fileTheOthers);
    }
    for (const ShownRows& part : shown) {
        const ShownFiling& filing = *part.filing;
        if (filing.categoryID && !ledger.category(filing.categoryID)) {
            return QStringLiteral("The category it showed, %1, was deleted, so nothing was filed. Choose another "
                                  "category and file it again.")
                .arg(QString::fromStdString(filing.categoryName));
        }
    }
    for (const ShownRows& part : shown) {
        const ShownFiling& filing = *part.filing;
        if (filing.merchantID && !filing.nameIfGone && !merchantAsShown(ledger, filing)) {
            return QStringLiteral("The merchant it showed, %1, is no longer in the ledger, so nothing was filed. "
                                  "Choose a merchant and file it again.")
                .arg(QString::fromStdString(filing.merchantName.value_or(std::string())));
        }
    }
    return {};
}

// The filing made of one shown at the change's turn: its merchant record as it is now (renamed, or the one it was
// merged into), else the name shown, else none.
struct Made {
    std::optional<UUID> merchantID;
    std::optional<std::string> merchantName;
    TransactionKind kind = TransactionKind::unknown;
    std::optional<UUID> categoryID;
    std::vector<UUID> ids;
};

// Filings made alike are made in one step, in the order of this key: the merchant (its record's id text, or its
// name), kind and category id joined by "|".
std::string madeKey(const Made& made) {
    std::string key = made.merchantID ? "#" + made.merchantID->text() : made.merchantName.value_or(std::string());
    key += '|';
    key += rawValue(made.kind);
    key += '|';
    if (made.categoryID) key += made.categoryID->text();
    return key;
}

LedgerDelta fileShown(Ledger& ledger, const std::vector<ShownRows>& shown, const FilingPress& press, Date now) {
    if (const QString gone = whatIsGone(ledger, shown, press); !gone.isEmpty()) refuse(press.what, gone);
    std::map<std::string, Made> filings;
    std::unordered_set<UUID> taken;
    for (const ShownRows& part : shown) {
        const ShownFiling& filing = *part.filing;
        Made made;
        if (const Merchant* merchant = merchantAsShown(ledger, filing)) {
            made.merchantID = merchant->id;
            made.merchantName = merchant->name;
        } else {
            made.merchantName = filing.merchantName;
        }
        made.kind = filing.kind;
        made.categoryID = filing.categoryID;
        Made& into = filings.try_emplace(madeKey(made), made).first->second;
        for (const UUID& id : *part.ids) {
            if (taken.insert(id).second) into.ids.push_back(id);
        }
    }
    LedgerDelta delta;
    for (const auto& [key, made] : filings) {
        if (made.ids.empty()) continue;
        std::string label = press.label;
        if (press.namesMerchant) label += made.merchantName.value_or(std::string());
        if (made.merchantID) {
            delta.merge(ledger.classifyUnder(made.ids, *made.merchantID, made.kind, made.categoryID, press.remember,
                                             std::move(label), now));
        } else {
            delta.merge(ledger.classify(made.ids, made.merchantName, made.kind, made.categoryID, press.remember,
                                        std::move(label), now));
        }
    }
    return delta;
}

}  // namespace

ShownFiling ShownFiling::ofSuggestion(const Suggestion& suggestion, const Ledger& ledger) {
    ShownFiling filing;
    filing.merchantName = suggestion.merchantName;
    // A suggestion names its merchant: the record bearing the name, renamed or merged meanwhile, else (gone) the name.
    filing.nameIfGone = true;
    if (suggestion.merchantName) {
        if (const Merchant* merchant = ledger.merchantNamed(*suggestion.merchantName)) filing.merchantID = merchant->id;
    }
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

ShownFiling ShownFiling::chosen(TransactionKind kind, const std::optional<UUID>& categoryID, std::string categoryName) {
    ShownFiling filing;
    filing.kind = kind;
    if (kind != TransactionKind::transfer && categoryID) {
        filing.categoryID = categoryID;
        filing.categoryName = std::move(categoryName);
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

LedgerDelta fileAsShown(Ledger& ledger, const ShownFilings& shown, const FilingPress& press, Date now) {
    std::vector<std::vector<UUID>> ids;
    ids.reserve(shown.size());
    std::vector<ShownRows> rows;
    rows.reserve(shown.size());
    for (const auto& [id, filing] : shown) ids.push_back({id});
    for (std::size_t i = 0; i < shown.size(); ++i) rows.push_back({&shown[i].second, &ids[i]});
    return fileShown(ledger, rows, press, now);
}

LedgerDelta fileAsShown(Ledger& ledger, const std::vector<UUID>& ids, const ShownFiling& shown,
                        const FilingPress& press, Date now) {
    return fileShown(ledger, {ShownRows{&shown, &ids}}, press, now);
}

void refuseWhatIsGone(const Ledger& ledger, const ShownFiling& shown, const FilingPress& press) {
    const std::vector<UUID> none;
    if (const QString gone = whatIsGone(ledger, {ShownRows{&shown, &none}}, press); !gone.isEmpty())
        refuse(press.what, gone);
}

LedgerDelta approveAsShown(Ledger& ledger, const ShownFilings& shown, bool remember, const QString& what, Date now) {
    return fileAsShown(ledger, shown, FilingPress{what, kApproveLabel, false, remember,
                                                  QStringLiteral("File the others again from Review.")},
                       now);
}

LedgerDelta keepAsShown(Ledger& ledger, const ShownFilings& shown, const QString& what, Date now) {
    return fileAsShown(ledger, shown,
                       FilingPress{what, std::string("Keep ") + kModelName + " filing", false, true,
                                   QStringLiteral("File the others again from Review.")},
                       now);
}

}  // namespace mossbridge
