/*
 * Chooses a merchant's symbol, initials and tone from its name, category and transaction kind, and
 * sets no logo. Both choosers of the fallback source end in the same function: the one for
 * transactions first takes the name from the report engine's merchant identity and the category
 * name from the ledger. Categories are matched by folded text, so the keys of the symbol table
 * must be lower case and single spaced themselves. Nothing here keeps state between calls.
 */
#include "MossbridgePDF/PDFMerchantIcon.h"

#include <array>
#include <memory>
#include <utility>

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "Appearance/SymbolNames.h"
#include "Ledger/Ledger.h"
#include "Reports/ReportEngine.h"
#include "Values/TextUtil.h"

namespace mossbridge {

PDFColor toneColor(MerchantIconTone tone) {
    switch (tone) {
        case MerchantIconTone::forest: return {0.13, 0.33, 0.24};
        case MerchantIconTone::sage: return {0.35, 0.49, 0.40};
        case MerchantIconTone::ochre: return {0.57, 0.43, 0.20};
        case MerchantIconTone::blue: return {0.35, 0.47, 0.58};
        case MerchantIconTone::terracotta: return {0.61, 0.39, 0.30};
        case MerchantIconTone::neutral: return {0.41, 0.44, 0.42};
    }
    // Reached only by a value outside the enumeration, which then gets the neutral colour.
    return {0.41, 0.44, 0.42};
}

namespace {

// The symbols of the default spending categories, by folded category name.
constexpr std::array<std::tuple<std::string_view, std::string_view, MerchantIconTone>, 12> kCategorySymbols{{
    {"housing", "house.fill", MerchantIconTone::forest},
    {"groceries", "basket.fill", MerchantIconTone::sage},
    {"dining", "fork.knife", MerchantIconTone::ochre},
    {"transportation", "car.fill", MerchantIconTone::blue},
    {"shopping", "bag.fill", MerchantIconTone::terracotta},
    {"subscriptions", "repeat", MerchantIconTone::sage},
    {"utilities", "bolt.fill", MerchantIconTone::ochre},
    {"health", "cross.case.fill", MerchantIconTone::sage},
    {"personal care", "sparkles", MerchantIconTone::terracotta},
    {"entertainment", "ticket.fill", MerchantIconTone::ochre},
    {"travel", "airplane", MerchantIconTone::blue},
    {"education", "book.closed.fill", MerchantIconTone::terracotta},
}};

// Lower case with runs of white space made single spaces and the ends trimmed.
std::string folded(std::string_view text) {
    std::string lower = TextUtil::lowercased(text);
    std::string result;
    // A white-space run only sets this flag; the space is written when the next other character
    // arrives, so trailing space never reaches the result. While the result is empty the flag
    // stays false, which drops leading space: "  Personal \t Care " becomes "personal care".
    bool pendingSpace = false;
    for (std::size_t i = 0; i < lower.size(); ++i) {
        const char c = lower[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            pendingSpace = !result.empty();
            continue;
        }
        if (pendingSpace) result += ' ';
        pendingSpace = false;
        result += c;
    }
    return result;
}

PDFMerchantIcon chooseFromName(std::string_view name, const std::optional<std::string>& categoryName,
                               TransactionKind kind) {
    PDFMerchantIcon icon;
    icon.initials = MerchantIcons::initials(name);
    // Transfers return before the category is looked at, so they keep the arrows and the neutral
    // tone even when filed under a category of the table.
    if (kind == TransactionKind::transfer) {
        icon.symbol = "arrow.left.arrow.right";
        icon.tone = MerchantIconTone::neutral;
        return icon;
    }
    // The tone for a category that is absent or not in the table. A match below replaces it, so
    // income filed under "travel" turns blue instead of forest.
    icon.tone = kind == TransactionKind::income ? MerchantIconTone::forest : MerchantIconTone::neutral;
    if (categoryName) {
        const std::string key = folded(*categoryName);
        for (const auto& [category, symbol, tone] : kCategorySymbols) {
            if (category == key) {
                icon.symbol = std::string(symbol);
                icon.tone = tone;
                break;
            }
        }
    }
    return icon;
}

}  // namespace

namespace MerchantIcons {

// Walks whole user-perceived characters, so a letter keeps its combining accent. A word starts
// where a letter or digit follows anything else, and the walk ends at the second word: "Blue-Fern
// 24" gives "BF", and "Joe's Diner" gives "JS" because the apostrophe ends a word.
std::string initials(std::string_view name) {
    const icu::UnicodeString text = TextUtil::toUnicode(name);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> characters(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !characters) return "?";
    // The iterator refers to this string without owning it, so the text must stay alive and
    // unchanged until the loop ends.
    characters->setText(text);
    std::string result;
    int words = 0;
    bool inWord = false;
    int32_t start = characters->first();
    for (int32_t end = characters->next(); end != icu::BreakIterator::DONE && words < 2;
         start = end, end = characters->next()) {
        // The first code point alone classifies the character; the combining marks after it are
        // not tested.
        const UChar32 c = text.char32At(start);
        const bool wordCharacter = u_isalpha(c) || u_isdigit(c);
        if (wordCharacter && !inWord) {
            icu::UnicodeString character;
            text.extract(start, end - start, character);
            result += TextUtil::toUTF8(character);
            ++words;
        }
        inWord = wordCharacter;
    }
    return result.empty() ? std::string("?") : TextUtil::uppercased(result);
}

std::optional<std::string_view> materialName(std::string_view symbol) {
    // The one table of symbol names, shared with the screens.
    if (const auto glyph = SymbolNames::glyph(symbol)) return glyph->ligature;
    return std::nullopt;
}

}  // namespace MerchantIcons

MerchantIconSource MerchantIconSource::fallback() {
    MerchantIconSource source;
    source.forName = chooseFromName;
    source.forTransaction = [](const LedgerTransaction& transaction, const Ledger& ledger) {
        const MerchantIdentity identity = ReportEngine::merchantIdentity(transaction, ledger);
        std::optional<std::string> categoryName;
        // Without a category the name stays absent, and the choice rests on the merchant's name
        // and the kind.
        if (const LedgerCategory* category = ledger.category(transaction.categoryID)) categoryName = category->name;
        return chooseFromName(identity.name, categoryName, transaction.kind);
    };
    return source;
}

}  // namespace mossbridge
