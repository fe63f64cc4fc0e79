/*
 * Recognises bank text against constant tables: generic wording rules, a map from bank labels to
 * category names, and a merchant directory. The rules are built once from one list and compiled
 * twice, in the same order: a case-ignoring regex for text with non-ASCII bytes, and a
 * case-sensitive one with required literals for ASCII text. Rule matching picks between the two by
 * position, so both lists must stay aligned with the table. The directory turns its entries into
 * phrases for exact search and keys for approximate search, both pointing back to the entries by
 * index. Shared tables are function-local statics, so each is built on first use and a table may
 * safely call for another it depends on.
 */
#include "Matching/BuiltInKnowledge.h"

#include "Matching/MerchantText.h"
#include "Values/HashCombine.h"

#include <unicode/regex.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <functional>

namespace mossbridge {

namespace {

// Order in this list decides between rules that fit the same text, because matching stops at the
// first hit. Money out reading "ATM WITHDRAWAL ATM FEE" fits both bank-fees and atm-cash, and is
// filed as a fee since bank-fees stands earlier. Patterns must be written without lower-case
// letters, or the ASCII path could not find them.
std::vector<BuiltInRule> makeRules() {
    using enum AmountDirection;
    // Left empty on purpose: an empty list switches the account check off, so these rules also
    // apply when the account type is absent.
    const std::vector<AccountType> everyType;
    // A rule with a list like this one is skipped for a transaction whose account type is absent.
    const std::vector<AccountType> depositAccounts{AccountType::checking, AccountType::savings};

    // A card issuer's name and a payment word, in either order.
    const std::string issuers =
        "CHASE CREDIT CRD|CHASE CARD|APPLECARD GSBANK|APPLE CARD|CITI CARD|CITI AUTOPAY|CITICARD|CAPITAL ONE|"
        "COMENITY|DISCOVER|AMEX|AMERICAN EXPRESS|BARCLAYCARD|SYNCHRONY|SYNCB|WF CREDIT CARD|WELLS FARGO CARD|"
        "ACTIVE CASH VISA|BK OF AMER VISA|BANK OF AMERICA CREDIT CARD|CREDIT CARD|CARDMEMBER SERV|KOHLS|MACYS|"
        "TARGET CARD|US BANK CREDIT";
    const std::string paymentWords = "PAYMENT|PYMT|PMT|AUTOPAY|AUTO PAY|EPAY|E-PAYMENT";
    // Each list needs its own parentheses, since | binds more loosely than .* and would otherwise
    // split the pattern inside a list. "DISCOVER E-PAYMENT" fits the first half and "AUTOPAY CITI
    // CARD" the second. Both halves begin with a plain group, so the literal shortcut can use the
    // issuers and payment words as they are.
    const std::string cardPayment =
        "(" + issuers + ").*(" + paymentWords + ")|(" + paymentWords + ").*(" + issuers + ")";

    return {
        {"tax-refund", "Tax refund", "TAX REF|TAXRFD|TAX REFUND", moneyIn, everyType, TransactionKind::income,
         "Refunds & Settlements"},
        {"tax-payment", "Tax payment",
         "USATAXPYMT|IRS TREAS 310 TAX PAY|EFTPS|FRANCHISE TAX BD.*(PAYMENT|PMT)|FTB.*PAYMENT", moneyOut, everyType,
         TransactionKind::expense, "Taxes"},
        {"interest-charged", "Interest charged", "INTEREST CHARGE|INTEREST CHARGED|PURCHASE INTEREST|FINANCE CHARGE",
         moneyOut, everyType, TransactionKind::expense, "Fees & Interest"},
        {"bank-fees", "Bank and card fees",
         "LATE FEE|ANNUAL FEE|ANNUAL MEMBERSHIP FEE|FOREIGN TRANSACTION FEE|FOREIGN TRANS FEE|MONTHLY SERVICE FEE|"
         "MAINTENANCE FEE|OVERDRAFT|NSF FEE|RETURNED ITEM FEE|ATM FEE|WIRE FEE|CASH ADVANCE FEE|NON-WF ATM FEE",
         moneyOut, everyType, TransactionKind::expense, "Fees & Interest"},
        // Money coming back under a spending category, so it stays spending.
        {"fee-refund", "Fee or interest refund",
         "FEE REVERSAL|FEE REFUND|INTEREST REFUND|INTEREST REVERSAL|FEE WAIVER", moneyIn, everyType,
         TransactionKind::expense, "Fees & Interest"},
        {"payroll", "Paycheck", "PAYROLL|DIR DEP|DIRECT DEP|DIRECT DEPOSIT|SALARY|PAYCHECK", moneyIn, depositAccounts,
         TransactionKind::income, "Salary"},
        {"interest-earned", "Interest earned",
         "INTEREST PAYMENT|INTEREST PAID|INTEREST EARNED|INTEREST CREDIT|DIVIDEND", moneyIn, depositAccounts,
         TransactionKind::income, "Interest & Rewards"},
        {"rewards", "Cash back and rewards", "CASH ?BACK REDEMPTION|DAILY CASH|REWARDS? REDEMPTION|REDEEM(ED)? REWARDS",
         moneyIn, everyType, TransactionKind::income, "Interest & Rewards"},
        {"atm-cash", "ATM cash withdrawal",
         "ATM WITHDRAWAL|ATM CASH WITHDRAWAL|CASH WITHDRAWAL|ATM WITHDRAW|ATM DEBIT", moneyOut, everyType,
         TransactionKind::expense, "Cash & ATM"},
        {"own-transfer", "Transfer between your accounts",
         "ONLINE TRANSFER (TO|FROM)|TRANSFER (TO|FROM) (SAV|CHK|CHECKING|SAVINGS|SHARE)|ONLINE BANKING TRANSFER|"
         "WAY2SAVE|FUNDS TRANSFER|INTERNAL TRANSFER|XFER (TO|FROM)|SAVE AS YOU GO|KEEP THE CHANGE",
         any, everyType, TransactionKind::transfer, std::nullopt},
        {"card-payment-out", "Credit card payment", cardPayment, moneyOut,
         {AccountType::checking, AccountType::savings, AccountType::other}, TransactionKind::transfer, std::nullopt},
        {"card-payment-in", "Credit card payment received",
         "PAYMENT,? THANK YOU|PAYMENT - THANK YOU|PAYMENT RECEIVED|AUTOPAY PAYMENT|AUTOMATIC PAYMENT|ONLINE PAYMENT|"
         "MOBILE PAYMENT|ONLINE PYMT|MOBILE PYMT|INTERNET PAYMENT|ACH DEPOSIT INTERNET TRANSFER|AUTOPAY|PAYMENT FROM|"
         "ELECTRONIC PAYMENT|^PAYMENT$|THANK YOU FOR YOUR PAYMENT",
         moneyIn, {AccountType::creditCard}, TransactionKind::transfer, std::nullopt},
    };
}

// Packs two adjacent bytes into one number, the first in the high half: "AT" gives 0x4154. The
// casts to unsigned char keep bytes of 0x80 and above from turning negative and spilling into the
// other half. The caller must make sure that at + 1 is still inside the text.
std::uint16_t bigramAt(std::string_view text, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(text[at]) << 8 |
                                      static_cast<unsigned char>(text[at + 1]));
}

}  // namespace

// ---- built-in rules ----

const std::vector<BuiltInRule>& BuiltInKnowledge::rules() {
    // Pointers to these rules' copies are handed out for the life of the process, so the table is
    // a static that is never rebuilt.
    static const std::vector<BuiltInRule> built = makeRules();
    return built;
}

// Holds its own copy of each rule beside its regex, at the same index as in the rules table.
// Matching returns pointers into this list.
const std::vector<BuiltInRuleSet::Compiled>& BuiltInRuleSet::compiled() {
    static const std::vector<Compiled> built = [] {
        std::vector<Compiled> list;
        for (const BuiltInRule& rule : BuiltInKnowledge::rules())
            list.push_back(
                {rule, std::make_unique<CompiledPattern>(std::string_view(rule.pattern), UREGEX_CASE_INSENSITIVE)});
        return list;
    }();
    return built;
}

namespace {

// Finding a rule's pattern fast without changing what it finds.
//
// The rules' patterns hold no lower-case letter, so on ASCII text a match
// that ignores case is exactly a case-sensitive match on the text's ASCII
// upper case (only non-ASCII text can hold the other case foldings, such as
// the Kelvin sign for K). And every alternative of a pattern begins with a
// literal, or a group of literals, that any match of it must contain: when
// none of a pattern's literals occurs in the text, the pattern cannot match
// and the regex engine is not asked. Patterns whose alternatives do not all
// begin so are always asked.
struct FastRule {
    // When filled, it covers every top-level alternative of the pattern; a partial list would make
    // the shortcut skip real matches.
    std::vector<std::string> literals;  // empty: no shortcut, always ask
    std::unique_ptr<CompiledPattern> upperCase;
};

// Characters that end a run of plain text in a pattern. A hyphen, comma or slash is not among
// them, so "E-PAYMENT" counts as one literal.
constexpr std::string_view metaCharacters = "()[]{}.*+?|^$\\";

// Cuts a pattern at each | outside parentheses: "A|(B|C)D|E" gives "A", "(B|C)D" and "E". An empty
// pattern gives one empty piece. The pieces are views, so the pattern's text must outlive them.
// Only parentheses are counted, so a pattern must not hold a | or a parenthesis inside square
// brackets.
std::vector<std::string_view> splitTopLevel(std::string_view pattern) {
    std::vector<std::string_view> parts;
    int depth = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '\\') {
            // Steps over the escaped character, so that an escaped | does not split and an escaped
            // parenthesis does not change the depth.
            ++i;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            --depth;
        } else if (c == '|' && depth == 0) {
            parts.push_back(pattern.substr(start, i - start));
            start = i + 1;
        }
    }
    // The last piece has no | after it, so the loop has not added it.
    parts.push_back(pattern.substr(start));
    return parts;
}

// The literals one of which every match of `alternative` contains, or
// absent when it does not begin with a literal or a group of literals.
std::optional<std::vector<std::string>> leadingLiterals(std::string_view alternative) {
    std::size_t i = 0;
    // An anchor takes up no text, so "^PAYMENT$" still requires "PAYMENT".
    if (i < alternative.size() && alternative[i] == '^') ++i;
    if (i < alternative.size() && alternative[i] == '(') {
        // This is the first closing parenthesis, which for a nested group is not the matching one.
        // Such a group is still turned down below, because its inner text then holds an opening
        // parenthesis.
        const std::size_t close = alternative.find(')', i);
        if (close == std::string_view::npos) return std::nullopt;
        const std::string_view inner = alternative.substr(i + 1, close - i - 1);
        // A group that may occur zero times guarantees nothing about the text, so its words can't
        // serve as required literals.
        if (close + 1 < alternative.size() && std::string_view("?*{").find(alternative[close + 1]) != std::string_view::npos)
            return std::nullopt;
        std::vector<std::string> literals;
        for (std::string_view piece : splitTopLevel(inner)) {
            // Each choice in the group must be plain text. One that is empty or holds an operator
            // could match without any known literal, which spoils the whole group.
            if (piece.empty() || piece.find_first_of(metaCharacters) != std::string_view::npos) return std::nullopt;
            literals.emplace_back(piece);
        }
        return literals;
    }
    // Takes plain characters up to the first operator. "CASH ?BACK REDEMPTION" runs to "CASH " and
    // then gives up the space, which the ? makes optional, leaving "CASH"; "REWARDS? REDEMPTION"
    // leaves "REWARD" in the same way.
    std::size_t end = i;
    while (end < alternative.size() && metaCharacters.find(alternative[end]) == std::string_view::npos) ++end;
    // A quantifier that allows none takes the last character out of the literal.
    if (end < alternative.size() && std::string_view("?*{").find(alternative[end]) != std::string_view::npos && end > i)
        --end;
    // Nothing certain is left, as with a pattern that starts with an operator or whose single
    // leading character is optional.
    if (end == i) return std::nullopt;
    return std::vector<std::string>{std::string(alternative.substr(i, end - i))};
}

// Built by walking the rules table in order, so that index i here and index i in the compiled list
// are the same rule.
const std::vector<FastRule>& fastRules() {
    static const std::vector<FastRule> built = [] {
        std::vector<FastRule> list;
        for (const BuiltInRule& rule : BuiltInKnowledge::rules()) {
            // Input is raised to upper case before the case-sensitive search, so a lower-case
            // letter in a pattern could never match. Escapes such as \b or \d count as lower case
            // too. Like any assert, this check is gone in builds with NDEBUG.
            assert(std::none_of(rule.pattern.begin(), rule.pattern.end(), [](char c) { return c >= 'a' && c <= 'z'; }));
            FastRule fast;
            for (std::string_view alternative : splitTopLevel(rule.pattern)) {
                std::optional<std::vector<std::string>> literals = leadingLiterals(alternative);
                if (!literals) {
                    // One alternative without a required literal makes the shortcut unusable for
                    // the whole rule. The literals gathered so far must go as well, or text
                    // fitting just this alternative would be ruled out.
                    fast.literals.clear();
                    break;
                }
                fast.literals.insert(fast.literals.end(), literals->begin(), literals->end());
            }
            fast.upperCase = std::make_unique<CompiledPattern>(std::string_view(rule.pattern));
            list.push_back(std::move(fast));
        }
        return list;
    }();
    return built;
}

// The caller passes the same upper and text for every rule of one search: once text is filled it
// is used as it stands and upper is not converted again.
bool findsInAsciiUpperCase(const FastRule& rule, const std::string& upper, std::optional<icu::UnicodeString>& text) {
    if (!rule.literals.empty() &&
        std::none_of(rule.literals.begin(), rule.literals.end(),
                     [&upper](const std::string& literal) { return upper.find(literal) != std::string::npos; }))
        return false;
    // Put off until a literal has been found, so text that holds none of the rules' literals costs
    // no conversion.
    if (!text) text = unicodeFromUtf8(upper);
    return rule.upperCase->find(*text);
}

}  // namespace

const BuiltInRule* BuiltInRuleSet::match(std::string_view normalized, Cents amount,
                                         std::optional<AccountType> accountType,
                                         const std::set<std::string>& disabled) {
    // The cheap checks (switched off, direction, account type) come before any text work, and the
    // first pattern found ends the search.
    const auto& rules = compiled();
    // Settled once for the whole call, so text holds either the upper-case form or the original
    // and the two are never mixed.
    const bool ascii =
        std::all_of(normalized.begin(), normalized.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    std::optional<std::string> upper;        // the ASCII text in upper case
    std::optional<icu::UnicodeString> text;  // converted once, only if a pattern is reached
    for (std::size_t i = 0; i < rules.size(); ++i) {
        const BuiltInRule& rule = rules[i].rule;
        if (!disabled.empty() && disabled.count(rule.id) != 0) continue;
        if (!allows(rule.direction, amount)) continue;
        // An absent account type passes only rules with no account list: "PAYROLL" on an unknown
        // account is not taken for a paycheck.
        if (!rule.accountTypes.empty() &&
            (!accountType ||
             std::find(rule.accountTypes.begin(), rule.accountTypes.end(), *accountType) == rule.accountTypes.end()))
            continue;
        bool found = false;
        if (ascii) {
            if (!upper) {
                upper.emplace(normalized);
                for (char& c : *upper)
                    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            }
            // The index from the compiled list is used directly on the fast list, which is why
            // neither may drop or reorder a rule.
            found = findsInAsciiUpperCase(fastRules()[i], *upper, text);
        } else {
            if (!text) text = unicodeFromUtf8(normalized);
            found = rules[i].regex->find(*text);
        }
        if (found) return &rule;
    }
    return nullptr;
}

// ---- bank categories ----

const std::vector<std::pair<std::string, std::string>>& BankCategoryMap::table() {
    // Labels on the left are compared byte for byte with a normalised label, so a new one must be
    // written in that same normal form or it will never be found.
    static const std::vector<std::pair<std::string, std::string>> built{
        {"FOOD & DRINK", "Dining"},
        {"RESTAURANTS", "Dining"},
        {"DINING", "Dining"},
        {"RESTAURANT", "Dining"},
        {"GROCERIES", "Groceries"},
        {"GROCERY", "Groceries"},
        {"SUPERMARKETS", "Groceries"},
        {"GAS", "Transportation"},
        {"GAS/AUTOMOTIVE", "Transportation"},
        {"AUTOMOTIVE", "Transportation"},
        {"TRANSPORTATION", "Transportation"},
        {"TRAVEL", "Travel"},
        {"OTHER TRAVEL", "Travel"},
        {"AIRFARE", "Travel"},
        {"LODGING", "Travel"},
        {"SHOPPING", "Shopping"},
        {"MERCHANDISE", "Shopping"},
        {"HOME", "Shopping"},
        {"BILLS & UTILITIES", "Utilities"},
        {"UTILITIES", "Utilities"},
        {"PHONE/CABLE", "Utilities"},
        {"ENTERTAINMENT", "Entertainment"},
        {"HEALTH & WELLNESS", "Health"},
        {"MEDICAL", "Health"},
        {"HEALTH CARE", "Health"},
        {"HEALTHCARE", "Health"},
        {"PERSONAL", "Personal Care"},
        {"EDUCATION", "Education"},
        {"GIFTS & DONATIONS", "Gifts & Donations"},
        {"FEES & ADJUSTMENTS", "Fees & Interest"},
        {"FEE/INTEREST CHARGE", "Fees & Interest"},
        {"INSURANCE", "Insurance"},
        {"PROFESSIONAL SERVICES", "Other Spending"},
    };
    return built;
}

// Both a label with no normal form and one missing from the table give an absent result, so
// callers can't tell the two apart.
std::optional<std::string> BankCategoryMap::categoryName(const std::optional<std::string>& label) {
    const std::optional<std::string> normalLabel = MerchantText::normalizeName(label);
    if (!normalLabel) return std::nullopt;
    for (const auto& [bankLabel, category] : table())
        if (bankLabel == *normalLabel) return category;
    return std::nullopt;
}

// ---- the merchant directory ----

MerchantDirectory::MerchantDirectory(std::vector<DirectoryEntry> entries) : entries_(std::move(entries)) {
    // Reads the member, not the parameter, which has already been moved from. Indexes stored from
    // here on stay valid because entries_ is not changed again.
    for (std::size_t index = 0; index < entries_.size(); ++index) {
        const DirectoryEntry& entry = entries_[index];
        for (const std::string& written : entry.phrases) {
            CompiledPhrase phrase{written, false, index};
            // The marker is removed before the key is made and before sorting, so it counts
            // neither in the key nor in the phrase's length.
            if (!phrase.text.empty() && phrase.text.back() == '~') {
                phrase.text.pop_back();
                phrase.allowSuffix = true;
            }
            std::string key = MerchantText::makeKey(phrase.text);
            // Shorter keys are left out of approximate search, but the phrase itself is still kept
            // for exact search.
            if (key.size() >= 3) phraseKeys_.push_back({std::move(key), index});
            phrases_.push_back(std::move(phrase));
        }
        std::string nameKey = MerchantText::makeKey(MerchantText::normalize(entry.name));
        if (nameKey.size() >= 3) phraseKeys_.push_back({std::move(nameKey), index});
    }
    // Longest first lets the more specific wording win: a phrase that contains another entry's
    // shorter phrase is tried before it. The sort is stable so that equal lengths keep table order
    // and results stay the same from run to run.
    std::stable_sort(phrases_.begin(), phrases_.end(), [](const CompiledPhrase& a, const CompiledPhrase& b) {
        return a.text.size() > b.text.size();
    });
    // Must run after the sort, because bigrams_ is matched to phrases_ by position. A two-byte
    // phrase has the same pair as first and last; a shorter one gets an entry marked not present,
    // so it is always searched for.
    for (const CompiledPhrase& phrase : phrases_) {
        const std::string& t = phrase.text;
        if (t.size() < 2)
            bigrams_.push_back({});
        else
            bigrams_.push_back({bigramAt(t, 0), bigramAt(t, t.size() - 2), true});
    }
}

const MerchantDirectory& MerchantDirectory::shared() {
    static const MerchantDirectory directory(BuiltInKnowledge::merchants());
    return directory;
}

// Narrows the phrases with a table of byte pairs, then lets the whole-word search decide. The
// filter can let a phrase through that does not occur, but never drops one that does. The result
// carries copies of the entry and phrase.
std::optional<MerchantDirectory::Hit> MerchantDirectory::match(std::string_view text) const {
    if (text.empty()) return std::nullopt;
    // Which pairs of adjacent bytes the text holds: most phrases are ruled
    // out by two bit tests instead of a scan of the text.
    std::array<std::uint64_t, 65536 / 64> held{};
    // One bit per possible pair, in 64-bit words: "AT" is 0x4154, or 16724, which is bit 20 of
    // word 261. Writing the bound as i + 1 < size keeps a one-byte text from reading past its end.
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        const std::uint16_t pair = bigramAt(text, i);
        held[pair >> 6] |= std::uint64_t{1} << (pair & 63);
    }
    auto holds = [&held](std::uint16_t pair) { return (held[pair >> 6] >> (pair & 63)) & 1; };
    for (std::size_t i = 0; i < phrases_.size(); ++i) {
        const PhraseBigrams& pairs = bigrams_[i];
        if (pairs.present && !(holds(pairs.first) && holds(pairs.last))) continue;
        const CompiledPhrase& phrase = phrases_[i];
        if (PhraseSearch::contains(text, phrase.text, phrase.allowSuffix))
            return Hit{entries_[phrase.entryIndex], phrase.text};
    }
    return std::nullopt;
}

// Scores every key, keeps the best score per entry, and accepts the top entry only with a clear
// lead. Keys of one entry therefore never compete with each other, however alike they are.
std::optional<MerchantDirectory::Closest> MerchantDirectory::closest(std::string_view key, int minimumScore) const {
    // -1 marks an entry that no key of the directory has been scored for.
    std::vector<int> best(entries_.size(), -1);
    for (const PhraseKey& phraseKey : phraseKeys_) {
        // The last argument is the highest score a runner-up can have without ever blocking an
        // accepted winner. With a minimum of 80, a top of 80 still wins over 75 but not over 76,
        // so differences at or below 75 can't change the outcome.
        const int score = KeySimilarity::score(key, phraseKey.key, minimumScore - 5);
        best[phraseKey.entryIndex] = std::max(best[phraseKey.entryIndex], score);
    }
    std::optional<std::size_t> winner;
    for (std::size_t index = 0; index < best.size(); ++index)
        if (best[index] >= 0 && (!winner || best[index] > best[*winner])) winner = index;
    if (!winner) return std::nullopt;
    const int top = best[*winner];
    // Starts at 0, so entries still at -1 have no effect and a lone scored entry is measured
    // against 0.
    int second = 0;
    for (std::size_t index = 0; index < best.size(); ++index)
        if (index != *winner) second = std::max(second, best[index]);
    // A tie for first place gives a lead of 0 and so no result, rather than the earlier entry. A
    // scores 90 and B 86: the lead is 4 and neither is returned; with B at 85, A is.
    if (top < minimumScore || top - second < 5) return std::nullopt;
    return Closest{entries_[*winner], top};
}

}  // namespace mossbridge

// Takes in the same fields that equality compares, so equal entries hash alike. A field added to
// the entry's equality may be left out here, but one that equality ignores must not be added.
std::size_t std::hash<mossbridge::DirectoryEntry>::operator()(const mossbridge::DirectoryEntry& entry) const noexcept {
    const std::hash<std::string> text;
    std::size_t seed = 0;
    mossbridge::hashCombine(seed, text(entry.name));
    mossbridge::hashCombine(seed, text(entry.category));
    for (const std::string& phrase : entry.phrases) mossbridge::hashCombine(seed, text(phrase));
    return seed;
}

// Builds on the entry's hash and adds the matched phrase, since two hits on one entry through
// different phrases are not equal.
std::size_t std::hash<mossbridge::MerchantDirectory::Hit>::operator()(
    const mossbridge::MerchantDirectory::Hit& hit) const noexcept {
    std::size_t seed = std::hash<mossbridge::DirectoryEntry>{}(hit.entry);
    mossbridge::hashCombine(seed, std::hash<std::string>{}(hit.phrase));
    return seed;
}
