#include "Ledger/SuggestedMerchants.h"

#include <string_view>
#include <utility>
#include <vector>

#include "Values/ChangeScript.h"
#include "Values/TextUtil.h"

namespace mossbridge {

namespace {

// The matcher's words for a merchant the bank text looks like ("Looks like <name> (…" in a suggestion's reason,
// "Looks like <name>; …" in a row's evidence) name it by the name it had: they take the name it bears now.
void followWords(std::string& text, const std::string& was, const std::string& now, std::string_view after) {
    const std::string prefix = "Looks like " + was + std::string(after);
    if (text.compare(0, prefix.size(), prefix) != 0) return;
    text = "Looks like " + now + std::string(after) + text.substr(prefix.size());
}

}  // namespace

void SuggestedMerchants::note(const Ledger& ledger, const UUID& id) {
    const Merchant* merchant = ledger.merchants.find(id);
    if (!merchant) return;
    // A name another merchant answers to first was never this one's in any suggestion.
    const Merchant* found = ledger.merchantNamed(merchant->name);
    if (!found || found->id != id) return;
    noted_.try_emplace(TextUtil::caselessKey(merchant->name), id);
}

void SuggestedMerchants::follow(Ledger& ledger, LedgerDelta& delta) const {
    if (noted_.empty()) return;
    // Suggestions repeat a few names over many rows: each distinct text is looked up once. The views are of the
    // records being read, and the merchants' names stay where they are: only transactions are written, after.
    std::unordered_map<std::string_view, const std::string*> takes;
    std::vector<std::pair<UUID, const std::string*>> rewritten;
    for (const LedgerTransaction& t : ledger.transactions) {
        if (!t.suggestion || !t.suggestion->merchantName) continue;
        const std::string& name = *t.suggestion->merchantName;
        const auto [entry, fresh] = takes.try_emplace(name, nullptr);
        if (fresh) {
            const auto hit = noted_.find(TextUtil::caselessKey(TextUtil::trimSpaces(name)));
            if (hit != noted_.end()) {
                const Merchant* now = ledger.merchantNow(hit->second);
                if (now && now->name != name) entry->second = &now->name;
            }
        }
        if (entry->second) rewritten.emplace_back(t.id, entry->second);
    }
    for (const auto& [id, name] : rewritten) {
        ledger.transactions.update(id, [name = name](LedgerTransaction& t) {
            const std::string was = *t.suggestion->merchantName;
            t.suggestion->merchantName = *name;
            followWords(t.suggestion->reason, was, *name, " (");
            followWords(t.evidence, was, *name, "; ");
        });
        delta.change(RecordKind::transaction, id);
    }

    // The model's filings, and the ones the undo log keeps to put back: a few, each looked up as a suggestion is.
    const auto nowNamed = [&](const std::optional<std::string>& name) -> const std::string* {
        if (!name) return nullptr;
        const auto hit = noted_.find(TextUtil::caselessKey(TextUtil::trimSpaces(*name)));
        if (hit == noted_.end()) return nullptr;
        const Merchant* now = ledger.merchantNow(hit->second);
        return now && now->name != *name ? &now->name : nullptr;
    };
    std::vector<std::pair<std::string, std::string>> filings;
    for (const AIFiling& filing : ledger.aiFilings) {
        if (const std::string* name = nowNamed(filing.merchantName)) filings.emplace_back(filing.key, *name);
    }
    for (const auto& [key, name] : filings) {
        ledger.aiFilings.update(key, [&name = name](AIFiling& filing) { filing.merchantName = name; });
        delta.change(RecordKind::aiFiling, key);
    }
    for (std::size_t i = 0; i < ledger.changes.size(); ++i) {
        const ChangeSet& step = ledger.changes[i];
        std::optional<ChangeSet> followed;
        for (std::size_t f = 0; f < step.aiFilingsBefore.size(); ++f) {
            const std::string* name = nowNamed(step.aiFilingsBefore[f].merchantName);
            if (!name) continue;
            if (!followed) followed = step;
            followed->aiFilingsBefore[f].merchantName = *name;
        }
        if (!followed) continue;
        const UUID stepID = followed->id;
        ledger.changes.replace(i, std::move(*followed));
        delta.change(RecordKind::change, stepID);
    }
}

std::optional<SuggestedMerchants::Asked> SuggestedMerchants::askedFor(const Ledger& asked,
                                                                      const std::optional<std::string>& name) {
    if (!name) return std::nullopt;
    const std::string trimmed = TextUtil::trimSpaces(*name);
    if (const Merchant* found = asked.merchantNamed(trimmed)) return Asked{found->id, found->name};
    // A name merged or renamed away before the model was asked: the merchant it became, noted under the name the
    // answer gave, so that the answer lands under the name that merchant bears.
    if (const Merchant* found = asked.merchantFormerlyNamed(trimmed)) return Asked{found->id, trimmed};
    return std::nullopt;
}

std::optional<std::string> SuggestedMerchants::nameNow(const Ledger& ledger, const std::optional<Asked>& asked,
                                                       const std::optional<std::string>& name) {
    if (!name || !asked) return name;
    if (const Merchant* now = ledger.merchantNow(asked->id)) {
        if (now->id != asked->id) keepScriptedFound(asked->id, now->id);
        // Still the record it was, under the name it bore: the answer keeps its own spelling.
        if (now->id == asked->id && now->name == asked->name) return name;
        return now->name;
    }
    if (!replayingChange()) return name;
    if (ledger.merchantNamed(TextUtil::trimSpaces(*name))) return name;
    if (const Merchant* known = ledger.merchantFormerlyNamed(TextUtil::trimSpaces(*name))) return known->name;
    if (const std::optional<UUID> found = scriptedFound(asked->id)) {
        if (const Merchant* now = ledger.merchantNow(*found)) return now->name;
    }
    return name;
}

}  // namespace mossbridge
