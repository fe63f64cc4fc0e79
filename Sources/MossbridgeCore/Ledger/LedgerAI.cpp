// Filings from the on-device model, and the user keeping them.
//
// What `fileByAI` keeps true:
//  1. A filing the user rejected is never replaced: the model does not get to overrule the user.
//  2. Only open transactions (active, waiting in Review) are filed again; what the user filed or confirmed and
//     what another source already filed automatically stay as they are.
//  3. The run is one undo step, recorded whenever a filing was stored, and undoing it brings back exactly the
//     filings that existed before the run (a key repeated in one run included), the transactions it re-filed or
//     re-paired, and no merchant that its re-filing created.
//
// Steps: store the answers; pick the open transactions their keys cover; re-file them through the matcher,
// which files each from the stored answer unless an earlier source claims it; count the model's filings;
// record the step.
//
// `confirmAIFiled` makes each distinct unchecked model filing among the listed transactions the user's own
// through `classify`, one step per filing text, in ascending order of that text.

#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Ledger/BeforeImages.h"
#include "Ledger/Ledger.h"
#include "Matching/MerchantText.h"
#include "Values/PlatformWords.h"
#include "Values/TextUtil.h"

namespace mossbridge {

namespace {

// A stored key covers a bank-text key equal to it or beginning with it and one blank; every such beginning of
// the bank-text key is looked up, so the test costs the key's word count, not the number of stored keys.
bool coveredByAny(const std::unordered_set<std::string>& keys, const std::string& bankTextKey) {
    if (bankTextKey.empty()) return false;
    if (keys.count(bankTextKey) > 0) return true;
    for (std::size_t blank = bankTextKey.find(' '); blank != std::string::npos;
         blank = bankTextKey.find(' ', blank + 1)) {
        if (keys.count(bankTextKey.substr(0, blank)) > 0) return true;
    }
    return false;
}

// Tells one model filing from another: merchant id, kind and category id texts joined by "|".
std::string filingText(const LedgerTransaction& t) {
    std::string text = t.merchantID ? t.merchantID->text() : std::string();
    text += '|';
    text += rawValue(t.kind);
    text += '|';
    if (t.categoryID) text += t.categoryID->text();
    return text;
}

}  // namespace

LedgerDelta Ledger::fileByAI(const std::vector<AIFilingRequest>& requests, Date now) {
    LedgerDelta delta;
    std::unordered_set<std::string> storedKeys;
    std::vector<std::string> createdKeys;
    std::vector<AIFiling> filingsBefore;

    for (const AIFilingRequest& request : requests) {
        if (request.key.empty()) continue;
        const AIFiling* existing = aiFilings.find(request.key);
        if (existing && existing->rejected) continue;
        // Only a key's first request in the run says what it had before; a later one would otherwise save this
        // run's own filing as the one to put back.
        if (storedKeys.insert(request.key).second) {
            if (existing) {
                filingsBefore.push_back(*existing);
            } else {
                createdKeys.push_back(request.key);
            }
        }
        AIFiling filing;
        filing.key = request.key;
        filing.merchantName = request.merchantName;
        // A name the model still knows a merchant by after the user renamed or merged it names what it became.
        if (filing.merchantName && !merchantNamed(TextUtil::trimSpaces(*filing.merchantName))) {
            if (const Merchant* known = merchantFormerlyNamed(TextUtil::trimSpaces(*filing.merchantName)))
                filing.merchantName = known->name;
        }
        filing.categoryID = request.kind == TransactionKind::transfer ? std::nullopt : request.categoryID;
        filing.kind = request.kind;
        filing.reason = request.reason;
        filing.date = now;
        filing.rejected = false;
        aiFilings.put(std::move(filing));
        delta.change(RecordKind::aiFiling, request.key);
    }
    if (storedKeys.empty()) return delta;

    const TransactionMap original = transactions;
    BeforeImages before(original);
    std::set<UUID> selected;
    for (const LedgerTransaction& t : original) {
        if (!t.needsReview()) continue;
        if (!coveredByAny(storedKeys, MerchantText::read(t.rawDescription).key)) continue;
        selected.insert(t.id);
    }
    for (const UUID& id : selected) before.add(id);

    std::vector<UUID> createdMerchantIDs;
    delta.merge(rematch(selected, createdMerchantIDs));
    before.addChanged(delta);

    std::size_t modelFiled = 0;
    for (const UUID& id : selected) {
        const LedgerTransaction* t = transactions.find(id);
        if (t && t->method == MatchMethod::ai) ++modelFiled;
    }

    ChangeSet step;
    step.id = UUID::random();
    step.date = now;
    step.label = std::string("Filed by ") + kModelName + " (" + std::to_string(modelFiled) + ")";
    step.before = before.take();
    step.createdMerchantIDs = std::move(createdMerchantIDs);
    step.createdAIFilingKeys = std::move(createdKeys);
    step.aiFilingsBefore = std::move(filingsBefore);
    delta.merge(record(std::move(step)));
    return delta;
}

LedgerDelta Ledger::confirmAIFiled(const std::vector<UUID>& ids, Date now) {
    LedgerDelta delta;
    std::map<std::string, std::vector<UUID>> groups;  // ordered by filing text
    std::unordered_set<UUID> taken;
    for (const UUID& id : ids) {
        const LedgerTransaction* t = transactions.find(id);
        if (!t || t->method != MatchMethod::ai || t->review != ReviewState::automatic) continue;
        if (!taken.insert(id).second) continue;
        groups[filingText(*t)].push_back(id);
    }

    const std::string label = std::string("Keep ") + kModelName + " filing";
    for (const auto& group : groups) {
        // Read when the group's turn comes: an earlier group's re-filing may have reached this transaction.
        const LedgerTransaction* first = transactions.find(group.second.front());
        if (!first) continue;
        std::optional<std::string> merchantName;
        if (const Merchant* m = merchant(first->merchantID)) merchantName = m->name;
        const TransactionKind kind = first->kind;
        const std::optional<UUID> categoryID = first->categoryID;
        delta.merge(classify(group.second, merchantName, kind, categoryID, true, label, now));
    }
    return delta;
}

}  // namespace mossbridge
