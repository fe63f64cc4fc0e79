/*
 * Turns one transaction into the lines of text a prompt carries, and turns the model's three
 * answers back into a typed suggestion or a refusal. On the way out, `describe` reads the raw bank
 * text into a normalized form and a key, then masks long digit runs through `redactDigits`. On the
 * way back, `validate` works through kind, name, category and direction in that order, and the
 * first failure ends it with nothing. Both read the ledger without changing it.
 */
#include "Intelligence/SuggestionCheck.h"

#include <cstdlib>
#include <string>
#include <vector>

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "Matching/MerchantText.h"
#include "Reports/ReportEngine.h"
#include "Values/PlatformWords.h"
#include "Values/TextUtil.h"

namespace mossbridge {

namespace {

std::size_t letterCount(std::string_view text) {
    const icu::UnicodeString unicode = TextUtil::toUnicode(text);
    std::size_t letters = 0;
    for (int32_t i = 0; i < unicode.length();) {
        const UChar32 c = unicode.char32At(i);
        if (u_isalpha(c)) ++letters;
        // A letter stored as a surrogate pair takes two UTF-16 units; stepping by its length
        // counts it once.
        i += U16_LENGTH(c);
    }
    return letters;
}

}  // namespace

// Holds digits back as a count until the run ends and its length is known: "Card 12345 at 7711"
// becomes "Card ##### at 7711".
std::string SuggestionCheck::redactDigits(std::string_view text) {
    // ASCII digits are single bytes that never occur inside a longer UTF-8 sequence, so a byte walk is exact.
    std::string out;
    out.reserve(text.size());
    std::size_t run = 0;
    // `end` is the index just past the run, so the run starts at `end - run`.
    const auto flush = [&](std::size_t end) {
        if (run == 0) return;
        if (run <= 4) {
            out.append(text.substr(end - run, run));
        } else {
            out.append(run, '#');
        }
        run = 0;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            ++run;
            continue;
        }
        flush(i);
        out.push_back(c);
    }
    // A run that reaches the end of the text meets no closing character; without this call its
    // digits would be lost.
    flush(text.size());
    return out;
}

std::string SuggestionCheck::describe(const LedgerTransaction& transaction, const Ledger& ledger) {
    const MerchantText reading = MerchantText::read(transaction.rawDescription);
    std::vector<std::string> lines;
    lines.push_back("Bank text: " + redactDigits(reading.normalized));
    lines.push_back("Cleaned: " + redactDigits(reading.key));
    // A zero amount reads as money in.
    lines.push_back(std::string("Direction: ") + (transaction.amount < 0 ? "money out" : "money in"));
    lines.push_back("Amount: " + Money::format(magnitudeCents(transaction.amount), "USD"));
    const Account* account = ledger.account(transaction.accountID);
    lines.push_back("Account type: " + (account ? std::string(label(account->type)) : std::string("unknown")));
    if (reading.via) lines.push_back("Paid through: " + *reading.via);
    if (transaction.bankMerchant) lines.push_back("Bank's merchant name: " + redactDigits(*transaction.bankMerchant));
    if (transaction.bankCategory) lines.push_back("Bank's category: " + *transaction.bankCategory);
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) text += '\n';
        text += lines[i];
    }
    return text;
}

std::optional<Suggestion> SuggestionCheck::validate(std::string_view merchant, std::string_view category,
                                                    std::string_view kind, const Ledger& ledger, Cents amount) {
    const std::string kindWord = TextUtil::lowercased(TextUtil::trimSpaces(kind));
    TransactionKind parsedKind;
    if (kindWord == "expense" || kindWord == "spending") {
        parsedKind = TransactionKind::expense;
    } else if (kindWord == "income") {
        parsedKind = TransactionKind::income;
    } else if (kindWord == "transfer") {
        parsedKind = TransactionKind::transfer;
    } else {
        return std::nullopt;
    }

    std::string name = TextUtil::trimWhiteSpace(merchant);
    const std::string lowered = TextUtil::lowercased(name);
    // These words mean the model has no name to offer, which is not a refusal: the emptied name
    // passes the checks below and leaves `merchantName` absent, while kind and category still
    // count.
    if (lowered == "unknown" || lowered == "none") name.clear();
    if (TextUtil::characterCount(name) > 40) return std::nullopt;
    if (name.find('\n') != std::string::npos) return std::nullopt;
    if (TextUtil::lowercased(name).find("http") != std::string::npos) return std::nullopt;
    if (!name.empty() && letterCount(name) < 2) return std::nullopt;

    std::optional<UUID> categoryID;
    // A transfer carries no category, so whatever the model wrote for one is ignored rather than
    // refused.
    if (parsedKind != TransactionKind::transfer) {
        const LedgerCategory* found = ledger.categoryNamed(TextUtil::trimSpaces(category));
        if (!found) return std::nullopt;
        const CategoryGroup wanted =
            parsedKind == TransactionKind::income ? CategoryGroup::income : CategoryGroup::expense;
        if (found->group != wanted) return std::nullopt;
        categoryID = found->id;
    }
    // The sign is tested for income alone: an expense may have a positive amount, such as a
    // refund.
    if (parsedKind == TransactionKind::income && amount < 0) return std::nullopt;

    Suggestion suggestion;
    suggestion.merchantName = name.empty() ? std::nullopt : std::optional<std::string>(name);
    suggestion.categoryID = categoryID;
    suggestion.kind = parsedKind;
    suggestion.source = MatchMethod::ai;
    suggestion.reason = std::string(kModelName) + " suggestion";
    return suggestion;
}

}  // namespace mossbridge
