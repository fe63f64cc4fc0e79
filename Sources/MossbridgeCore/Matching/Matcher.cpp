// The filing order: one transaction, the sources walked in a fixed order.
//
// Two partial answers are collected while walking: the merchant pick and the
// class pick (kind and category). A source fills only what is still open, and
// a pick, once made, is never replaced; the one exception is a transfer whose
// merchant only came from the bank's own merchant name, which keeps no
// merchant. Whatever the walk could not decide is left for the suggestion step.
//
// Everything a later transaction with the same bank text would compute again
// (the reading, the rules' text tests, the household phrase, the learned
// merchant and model filing of the key, the built-in rule for the amount's
// sign and the account type, the directory hit) is remembered in the memo.

#include "Matching/Matcher.h"

#include <cassert>
#include <utility>

#include "Values/TextUtil.h"

namespace mossbridge {

namespace {

struct MerchantPick {
    std::optional<UUID> id;
    std::string name;
    std::string note;
};

struct ClassPick {
    std::optional<TransactionKind> kind;
    std::optional<UUID> categoryID;
    MatchMethod method = MatchMethod::none;
    std::string note;
};

const std::string kBankMerchantNote = "bank's merchant name";

}  // namespace

std::size_t Matcher::builtInSlot(Cents amount, std::optional<AccountType> type) {
    const std::size_t sign = amount > 0 ? 0 : amount < 0 ? 1 : 2;
    const std::size_t typeIndex = type ? static_cast<std::size_t>(*type) + 1 : 0;
    static_assert(static_cast<std::size_t>(AccountType::cash) + 1 < 6);
    return sign * 6 + typeIndex;
}

Matcher::KnownMerchant Matcher::merchantKnownAs(const std::string& name) const {
    const std::string key = lowerCasedName(name);
    if (const auto found = prepared_->merchantIDByName.find(key); found != prepared_->merchantIDByName.end())
        return KnownMerchant{found->second, name};
    if (const auto found = prepared_->merchantIDByFormerName.find(key);
        found != prepared_->merchantIDByFormerName.end()) {
        if (const auto merchant = prepared_->merchantsByID.find(found->second);
            merchant != prepared_->merchantsByID.end())
            return KnownMerchant{found->second, merchant->second.name};
    }
    return KnownMerchant{std::nullopt, name};
}

std::optional<UUID> Matcher::categoryNamed(std::string_view name) const {
    const auto found = prepared_->categoryIDByName.find(lowerCasedName(name));
    if (found == prepared_->categoryIDByName.end()) return std::nullopt;
    return found->second;
}

std::optional<TransactionKind> Matcher::kindFor(const std::optional<UUID>& categoryID) const {
    if (!categoryID) return std::nullopt;
    const auto found = prepared_->categoriesByID.find(*categoryID);
    if (found == prepared_->categoriesByID.end()) return std::nullopt;
    return found->second.group == CategoryGroup::income ? TransactionKind::income : TransactionKind::expense;
}

namespace {

// The place, in `ranks`' list, of the first listed word-prefix key that `key` begins with followed by a space.
// Those keys can only be the beginnings of `key` that end before one of its spaces, so each of these is looked up
// instead of walking the whole list.
std::optional<std::size_t> firstPrefixRank(std::string_view key, const Matcher::TextMap<std::size_t>& ranks) {
    std::optional<std::size_t> first;
    if (ranks.empty()) return first;
    for (std::size_t space = key.find(' '); space != std::string_view::npos; space = key.find(' ', space + 1)) {
        const auto found = ranks.find(key.substr(0, space));
        if (found != ranks.end() && (!first || found->second < *first)) first = found->second;
    }
    return first;
}

}  // namespace

std::optional<UUID> Matcher::learnedMerchant(std::string_view key) const {
    const auto found = prepared_->merchantIDByKey.find(key);
    if (found != prepared_->merchantIDByKey.end()) return found->second;
    if (const auto rank = firstPrefixRank(key, prepared_->prefixKeyRanks)) return prepared_->prefixKeys[*rank].id;
    return std::nullopt;
}

const AIFiling* Matcher::aiFiling(std::string_view key) const {
    const auto& filings = prepared_->aiFilingsByKey;
    if (const auto found = filings.find(key); found != filings.end()) return &found->second;
    if (const auto rank = firstPrefixRank(key, prepared_->aiPrefixKeyRanks)) {
        const auto found = filings.find(prepared_->aiPrefixKeys[*rank]);
        assert(found != filings.end());
        return &found->second;
    }
    return nullptr;
}

const std::optional<MerchantDirectory::Hit>& Matcher::directoryMatch(std::string_view normalizedText) const {
    auto found = memo_->directoryHits.find(normalizedText);
    if (found != memo_->directoryHits.end()) return found->second;
    return memo_->directoryHits.emplace(std::string(normalizedText), prepared_->directory->match(normalizedText))
        .first->second;
}

Matcher::BankName& Matcher::bankName(const std::string& rawBankMerchant) const {
    auto found = memo_->bankNames.find(rawBankMerchant);
    if (found != memo_->bankNames.end()) return found->second;
    BankName name;
    // A text of nothing but white space names no merchant: trimmed, it would
    // file under a merchant with an empty (or invisible) name.
    std::string trimmed = TextUtil::trimSpaces(rawBankMerchant);
    if (!TextUtil::trimWhiteSpace(trimmed).empty()) name.trimmed = std::move(trimmed);
    name.normalized = MerchantText::normalize(rawBankMerchant);
    return memo_->bankNames.emplace(rawBankMerchant, std::move(name)).first->second;
}

MatchResult Matcher::match(const LedgerTransaction& t) const {
    const Prepared& p = *prepared_;
    MemoReading& read = reading(t);
    const MerchantText& text = read.text;

    std::optional<AccountType> accountType;
    if (const auto account = p.accountsByID.find(t.accountID); account != p.accountsByID.end()) {
        accountType = account->second.type;
    }

    std::optional<MerchantPick> merchant;
    std::optional<ClassPick> klass;

    const auto takeDefaults = [&] {
        if (klass || !merchant || !merchant->id) return;
        const auto found = p.merchantsByID.find(*merchant->id);
        if (found == p.merchantsByID.end()) return;
        const Merchant& m = found->second;
        if (!m.kind && !m.categoryID) return;
        klass = ClassPick{m.kind, m.categoryID, MatchMethod::learned, "Learned: you filed " + m.name + " this way before"};
    };

    // User rules: the first that applies wins.
    if (!p.compiledRules.empty()) {
        if (const CompiledRule* compiled = firstMatching(t, read.rules, text.normalized)) {
            const Rule& rule = compiled->rule;
            const auto& named = p.ruleMerchants[static_cast<std::size_t>(compiled - p.compiledRules.data())];
            if (named) merchant = MerchantPick{named->second, named->first, "your rule “" + rule.name + "”"};
            if (rule.kind || rule.categoryID) {
                klass = ClassPick{rule.kind, rule.categoryID, MatchMethod::userRule, "Your rule “" + rule.name + "”"};
            }
        }
    }

    // Household members' bank names: money moved inside the household, in
    // either direction.
    if (!klass || !merchant) {
        if (read.householdIndex == MemoReading::kNotLooked) {
            read.householdIndex = -1;
            for (std::size_t i = 0; i < p.household.size(); ++i) {
                if (PhraseSearch::contains(text.normalized, p.household[i].phrase, false)) {
                    read.householdIndex = static_cast<int>(i);
                    break;
                }
            }
        }
        if (read.householdIndex >= 0) {
            const auto index = static_cast<std::size_t>(read.householdIndex);
            const Person& person = p.household[index].person;
            if (!merchant) merchant = MerchantPick{p.householdMerchantIDs[index], person.name, "household member"};
            if (!klass) {
                klass = ClassPick{TransactionKind::transfer, std::nullopt, MatchMethod::builtInRule,
                                  "Money to or from " + person.name + " (your household)"};
            }
        }
    }

    // The merchant learned for the key.
    if (!merchant) {
        if (!read.learnedLooked) {
            read.learned = learnedMerchant(text.key);
            read.learnedLooked = true;
        }
        if (read.learned) {
            if (const auto found = p.merchantsByID.find(*read.learned); found != p.merchantsByID.end()) {
                merchant = MerchantPick{found->first, found->second.name, "learned from you"};
            }
        }
    }

    // Whichever source picked the merchant, its own defaults come next.
    takeDefaults();

    // Built-in rules.
    if (!klass) {
        const std::size_t slot = builtInSlot(t.amount, accountType);
        if (!(read.builtInsLooked & (std::uint32_t{1} << slot))) {
            read.builtIns[slot] = BuiltInRuleSet::match(text.normalized, t.amount, accountType, p.disabledBuiltIns);
            read.builtInsLooked |= std::uint32_t{1} << slot;
        }
        if (const BuiltInRule* rule = read.builtIns[slot]) {
            klass = ClassPick{rule->kind, rule->categoryName ? categoryNamed(*rule->categoryName) : std::nullopt,
                              MatchMethod::builtInRule, "Built-in rule: " + lowerCasedName(rule->name)};
        }
    }

    // The bank's merchant text.
    BankName* bank = nullptr;
    if (t.bankMerchant && !t.bankMerchant->empty()) bank = &bankName(*t.bankMerchant);

    // The built-in merchant list: the core text, then the bank's merchant text.
    if (!read.coreHit) read.coreHit = &directoryMatch(text.core);
    const std::optional<MerchantDirectory::Hit>* hit = read.coreHit;
    if (!*hit && bank) {
        if (!bank->hit) bank->hit = &directoryMatch(bank->normalized);
        hit = bank->hit;
    }
    if (*hit) {
        const DirectoryEntry& entry = (*hit)->entry;
        if (!merchant) {
            KnownMerchant known = merchantKnownAs(entry.name);
            merchant = MerchantPick{known.id, std::move(known.name), "built-in merchant list"};
        }
        if (!klass) {
            takeDefaults();
            if (!klass) {
                if (const auto category = categoryNamed(entry.category)) {
                    klass = ClassPick{std::nullopt, category, MatchMethod::directory,
                                      "Built-in merchant list: " + entry.name};
                }
            }
        }
    }

    // An earlier model filing for the key. The picked merchant's defaults play
    // no part here.
    if (!klass) {
        if (!read.aiLooked) {
            read.ai = aiFiling(text.key);
            read.aiLooked = true;
        }
        if (const AIFiling* filing = read.ai) {
            if (!merchant && filing->merchantName && !filing->merchantName->empty()) {
                KnownMerchant known = merchantKnownAs(*filing->merchantName);
                merchant = MerchantPick{known.id, std::move(known.name), kModelName};
            }
            std::optional<UUID> category;
            if (filing->categoryID && p.categoriesByID.contains(*filing->categoryID)) category = filing->categoryID;
            klass = ClassPick{filing->kind, category, MatchMethod::ai,
                              std::string("Filed by ") + kModelName + ": " + filing->reason};
        }
    }

    // The bank's own merchant name gives a merchant, never a class by itself.
    if (!merchant && bank && bank->trimmed) {
        KnownMerchant known = merchantKnownAs(*bank->trimmed);
        merchant = MerchantPick{known.id, std::move(known.name), kBankMerchantNote};
        takeDefaults();
    }

    // Filed.
    if (klass) {
        std::optional<TransactionKind> kind = klass->kind ? klass->kind : kindFor(klass->categoryID);
        if (kind) {
            MatchResult result;
            result.kind = *kind;
            switch (*kind) {
            case TransactionKind::transfer:
                if (merchant && merchant->note == kBankMerchantNote) merchant.reset();
                break;
            case TransactionKind::unknown:
                break;
            case TransactionKind::expense:
            case TransactionKind::income:
                result.categoryID = klass->categoryID;
                break;
            }
            std::string evidence = klass->note;
            if (merchant && klass->note.find(merchant->name) == std::string::npos) {
                evidence += ". Merchant " + merchant->name + " from " + merchant->note;
            }
            if (*kind == TransactionKind::expense && t.amount > 0) evidence += ". Money in, so it counts as a refund";
            evidence += ".";
            if (merchant) {
                result.merchantID = merchant->id;
                if (!merchant->id) result.newMerchantName = merchant->name;
            }
            result.method = klass->method;
            result.evidence = std::move(evidence);
            // A source that names no kind decides nothing: the transaction still waits in Review.
            result.review = *kind == TransactionKind::unknown ? ReviewState::unresolved : ReviewState::automatic;
            return result;
        }
        // A class whose kind cannot be told (a category the ledger no longer
        // has, and no kind) files nothing; later sources are not asked again.
    }

    // Undecided.
    MatchResult result = MatchResult::unresolved();
    std::optional<std::string> pickedName;
    if (merchant) {
        result.merchantID = merchant->id;
        if (!merchant->id) result.newMerchantName = merchant->name;
        result.evidence = "Merchant " + merchant->name + " from " + merchant->note + "; no category yet.";
        pickedName = merchant->name;
    }
    suggest(t, text, pickedName, merchant.has_value(), result);
    return result;
}

}  // namespace mossbridge
