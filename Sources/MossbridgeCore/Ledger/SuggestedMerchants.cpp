#include "Ledger/SuggestedMerchants.h"

#include <string_view>
#include <utility>
#include <vector>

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
}

}  // namespace mossbridge
