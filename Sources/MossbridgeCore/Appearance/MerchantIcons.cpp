/*
 * Works out what a merchant's icon can show: initials, a symbol with its tone, and the name of a
 * logo asset. key() folds every name to one form, and the tables, the brand catalog and the
 * lookups all meet on that form. A transaction's facts are first reduced to one name, which then
 * goes through the general descriptor(). The shared catalog is read from the resource bundle once,
 * on first use, so the search directories have to be set before anything asks for it.
 */
#include "Appearance/MerchantIcons.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>
#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>

#include "Matching/BuiltInKnowledge.h"
#include "Matching/PaymentServices.h"
#include "Records/PaymentServiceModel.h"
#include "Values/CompiledPattern.h"
#include "Values/HashCombine.h"
#include "Values/TextUtil.h"

namespace mossbridge {

using Tone = MerchantIconDescriptor::Tone;
namespace fs = std::filesystem;

std::size_t MerchantIconDescriptorHash::operator()(const MerchantIconDescriptor& descriptor) const {
    std::size_t seed = 0;
    const std::hash<std::string> text;
    // An absent part adds 0; the + 1 moves a present text whose own hash is 0 away from that
    // value.
    hashCombine(seed, descriptor.logo ? text(*descriptor.logo) + 1 : 0);
    hashCombine(seed, descriptor.symbol ? text(*descriptor.symbol) + 1 : 0);
    hashCombine(seed, text(descriptor.initials));
    hashCombine(seed, static_cast<std::size_t>(descriptor.tone));
    return seed;
}

namespace {

// The views point at string literals in the tables below, so they stay valid for the whole run;
// descriptor() copies them into its result.
struct SymbolAndTone {
    std::string_view symbol;
    Tone tone;
};

// The spending categories that have a symbol, by folded name.
const std::unordered_map<std::string_view, SymbolAndTone>& categorySymbols() {
    // A row is found only if its name is written as key() would return it: lower case, no accents,
    // single spaces. "Personal  Care" from a user folds to "personal care" and matches.
    static const std::unordered_map<std::string_view, SymbolAndTone> table{
        {"housing", {"house.fill", Tone::forest}},
        {"groceries", {"basket.fill", Tone::sage}},
        {"dining", {"fork.knife", Tone::ochre}},
        {"transportation", {"car.fill", Tone::blue}},
        {"shopping", {"bag.fill", Tone::terracotta}},
        {"subscriptions", {"repeat", Tone::sage}},
        {"utilities", {"bolt.fill", Tone::ochre}},
        {"health", {"cross.case.fill", Tone::sage}},
        {"personal care", {"sparkles", Tone::terracotta}},
        {"entertainment", {"ticket.fill", Tone::ochre}},
        {"travel", {"airplane", Tone::blue}},
        {"education", {"book.closed.fill", Tone::terracotta}},
    };
    return table;
}

// The demo household's fictional merchants, by folded name.
const std::unordered_map<std::string_view, SymbolAndTone>& demoSymbols() {
    static const std::unordered_map<std::string_view, SymbolAndTone> table{
        {"example activities", {"star.fill", Tone::sage}},
        {"sample books", {"book.closed.fill", Tone::terracotta}},
        {"example services", {"briefcase.fill", Tone::sage}},
        {"sample goods", {"bag.fill", Tone::terracotta}},
        {"example bus", {"bus.fill", Tone::blue}},
        {"sample transit", {"tram.fill", Tone::blue}},
        {"example kitchen", {"fork.knife", Tone::ochre}},
        {"sample lunch", {"takeoutbag.and.cup.and.straw.fill", Tone::ochre}},
        {"example cafe", {"cup.and.saucer.fill", Tone::ochre}},
        {"sample market", {"basket.fill", Tone::sage}},
        {"sample property rent", {"house.fill", Tone::forest}},
    };
    return table;
}

// Written without the prefix that purposeAssets() puts before each. purposeAsset() accepts a
// catalog hit only when its asset is in this list, so a new purpose found by name needs a row
// here.
constexpr std::string_view kPurposeNames[] = {
    "atm", "capital-one-transfer", "car-payments", "cash-back-redemption-ref", "college-transcript",
    "daily-cash-adjustment", "donation", "interest-charge", "interest-charge-on-cash-advances",
    "interest-charge-on-purchases", "purchase-interest-charge", "late-fee", "political-donation",
    "pre-service-teacher", "rent", "teacher-background-check", "diploma", "person-payment", "family-payment",
    "university",
};

// The built-in merchant directory's category of each folded merchant name; a later row wins.
const std::unordered_map<std::string, std::string>& defaultCategories() {
    // Built on the first call, which folds each directory name once; later calls only read it. The
    // language makes this initialisation run once even when threads race for it.
    static const std::unordered_map<std::string, std::string> table = [] {
        std::unordered_map<std::string, std::string> built;
        for (const DirectoryEntry& entry : BuiltInKnowledge::merchants())
            built[MerchantIconCatalog::key(entry.name)] = entry.category;
        return built;
    }();
    return table;
}

// The word boundaries accept "zelle payment" and "zellepay" but not "gazelle" or "zellepayment".
const CompiledPattern& zellePattern() {
    static const CompiledPattern pattern(uR"(\bzelle(?:pay)?\b)");
    return pattern;
}

bool mentionsZelle(std::string_view foldedText) { return zellePattern().find(unicodeFromUtf8(foldedText)); }

// Reads one list; any departure from the form makes the whole list empty.
std::vector<MerchantIconCatalog::Brand> loadBrands(const fs::path& bundle, std::string_view folder) {
    std::ifstream file(bundle / folder / "catalog.json", std::ios::binary);
    if (!file) return {};
    std::ostringstream text;
    text << file.rdbuf();
    // The false turns parse exceptions off: malformed text comes back as a discarded value, which
    // the next line treats like a missing file.
    const nlohmann::json json = nlohmann::json::parse(text.str(), nullptr, false);
    if (json.is_discarded() || !json.is_array()) return {};
    std::vector<MerchantIconCatalog::Brand> brands;
    brands.reserve(json.size());
    for (const auto& element : json) {
        if (!element.is_object()) return {};
        const auto asset = element.find("asset");
        const auto names = element.find("names");
        // An empty list of names passes this test. Such a brand adds its asset to the catalog, but
        // no name leads to it.
        if (asset == element.end() || !asset->is_string() || names == element.end() || !names->is_array()) return {};
        MerchantIconCatalog::Brand brand{asset->get<std::string>(), {}};
        for (const auto& name : *names) {
            if (!name.is_string()) return {};
            brand.names.push_back(name.get<std::string>());
        }
        brands.push_back(std::move(brand));
    }
    return brands;
}

// The brand asset of a folded name, also under the name less a trailing store number.
std::optional<std::string> brandAsset(std::string_view folded, const MerchantIconCatalog::Catalog& catalog) {
    // The full name goes first, so a brand whose own name ends in a number is found before that
    // number is taken for a store's.
    if (auto found = catalog.asset(folded)) return found;
    // Takes off "store 12", "#12" or "store #12a" at the end, or a bare number of three digits or
    // more. "corner shop 1234" becomes "corner shop", while "route 66" stays whole because two
    // bare digits may belong to the name. The anchor limits it to the last number: "shop 123 456"
    // becomes "shop 123".
    static const CompiledPattern storeNumber(uR"(\s+(?:(?:store\s*#?\s*|#\s*)\d+[a-z]?|\d{3,})$)");
    const icu::UnicodeString original = unicodeFromUtf8(folded);
    const icu::UnicodeString shortened = storeNumber.removeAll(original);
    // Nothing was taken off, and the same text has already failed above, so a second lookup is
    // pointless.
    if (shortened == original) return std::nullopt;
    return catalog.asset(utf8FromUnicode(shortened));
}

// Finds a picture for what a payment is for rather than for who received it. A catalog hit that is
// an ordinary brand is passed over, and the expressions then get their turn.
std::optional<std::string> purposeAsset(std::string_view folded, const MerchantIconCatalog::Catalog& catalog) {
    if (auto found = catalog.asset(folded)) {
        const auto& purposes = MerchantIconCatalog::purposeAssets();
        if (std::find(purposes.begin(), purposes.end(), *found) != purposes.end()) return found;
    }
    struct Expression {
        CompiledPattern pattern;
        std::string_view asset;
    };
    // The first match wins, so the order matters: "university transcript" gets the diploma, not
    // the university. These assets are returned without asking the catalog whether it holds them.
    static const Expression kExpressions[] = {
        {CompiledPattern(uR"(\bbackground\s+check\b)"), "prepared-teacher-background-check"},
        {CompiledPattern(uR"(\btranscript\b)"), "prepared-diploma"},
        {CompiledPattern(uR"(\bdonation\b)"), "prepared-donation"},
        {CompiledPattern(uR"(\buniversity(?:a)?\b)"), "prepared-university"},
    };
    const icu::UnicodeString text = unicodeFromUtf8(folded);
    for (const auto& [pattern, asset] : kExpressions)
        if (pattern.find(text)) return std::string(asset);
    return std::nullopt;
}

// Numbers count too, so a name such as "7 Sample" gives the initials "7S". Punctuation, spaces and
// symbols are not in the list and end a word.
bool isLetterOrNumber(UChar32 c) {
    switch (u_charType(c)) {
        case U_UPPERCASE_LETTER:
        case U_LOWERCASE_LETTER:
        case U_TITLECASE_LETTER:
        case U_MODIFIER_LETTER:
        case U_OTHER_LETTER:
        case U_DECIMAL_DIGIT_NUMBER:
        case U_LETTER_NUMBER:
        case U_OTHER_NUMBER: return true;
        default: return false;
    }
}

// A function-local static exists from its first use, whatever order the static objects of other
// source files are built in.
std::mutex& searchMutex() {
    static std::mutex mutex;
    return mutex;
}

// Read and written only with searchMutex() held; the reference must not be used after the lock is
// released.
std::vector<fs::path>& searchDirectories() {
    static std::vector<fs::path> directories;
    return directories;
}

}  // namespace

// --- Folding and initials -----------------------------------------------------------------------------------

std::string MerchantIconCatalog::key(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    icu::UnicodeString folded = TextUtil::toUnicode(text);
    // Case folding goes further than lower case: "Straße" becomes "strasse" and so meets the
    // spelling with "ss".
    folded.foldCase();
    // If ICU can't supply its normalizers, accents stay in the key, but case, apostrophes and
    // spaces are still folded.
    if (U_SUCCESS(status)) {
        // Decomposing splits "é" into "e" and a combining accent, which the loop drops. What is
        // left is composed again, because decomposing also takes apart characters that carry no
        // accent, such as Korean syllables.
        icu::UnicodeString decomposed = nfd->normalize(folded, status);
        icu::UnicodeString bare;
        for (int32_t i = 0; i < decomposed.length();) {
            const UChar32 c = decomposed.char32At(i);
            if (u_charType(c) != U_NON_SPACING_MARK) bare.append(c);
            // Steps by whole code points: one outside the basic plane takes two UTF-16 units and
            // would otherwise be read again from its middle.
            i += U16_LENGTH(c);
        }
        folded = nfc->normalize(bare, status);
    }
    // The typographic apostrophe becomes the plain one, so both spellings of a possessive name
    // give the same key.
    folded.findAndReplace(icu::UnicodeString(static_cast<UChar32>(0x2019)), icu::UnicodeString(u'\''));

    std::string result;
    std::string word;
    // Does nothing for an empty word, so leading, trailing and repeated white space leaves no
    // trace: "  Sample   Books " becomes "sample books".
    const auto flush = [&] {
        if (word.empty()) return;
        if (!result.empty()) result += ' ';
        result += word;
        word.clear();
    };
    for (int32_t i = 0; i < folded.length();) {
        const UChar32 c = folded.char32At(i);
        i += U16_LENGTH(c);
        if (TextUtil::isWhiteSpace(static_cast<char32_t>(c))) {
            flush();
        } else {
            icu::UnicodeString one(c);
            word += TextUtil::toUTF8(one);
        }
    }
    flush();
    return result;
}

// Takes the first character of each of the first two words: "sample market 24" gives "SM" and "a-b
// goods" gives "AB", since the hyphen ends a word. A name without letters or numbers gives "?".
std::string MerchantIconCatalog::initials(std::string_view name) {
    // Words are runs of user-perceived characters whose first code point is a letter or a number, so an
    // accented letter stays one character whether it came composed or not.
    const icu::UnicodeString text = TextUtil::toUnicode(name);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> characters(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) return "?";
    characters->setText(text);
    icu::UnicodeString firsts;
    int words = 0;
    bool inWord = false;
    for (int32_t start = characters->first(), end = characters->next(); end != icu::BreakIterator::DONE;
         start = end, end = characters->next()) {
        const bool wordCharacter = isLetterOrNumber(text.char32At(start));
        if (wordCharacter && !inWord && words < 2) {
            // Appends the whole cluster, not just its first code point, so a separate combining
            // accent comes along with its letter.
            firsts.append(text, start, end - start);
            ++words;
        }
        inWord = wordCharacter;
    }
    if (firsts.isEmpty()) return "?";
    return TextUtil::uppercased(TextUtil::toUTF8(firsts));
}

// --- The catalog --------------------------------------------------------------------------------------------

MerchantIconCatalog::Catalog MerchantIconCatalog::Catalog::load(const std::optional<fs::path>& bundle) {
    Catalog catalog;
    catalog.bundle_ = bundle;
    if (!bundle) return catalog;

    const std::vector<Brand> prepared = loadBrands(*bundle, kPreparedFolder);
    const std::vector<Brand> listed = loadBrands(*bundle, kBrandFolder);
    if (listed.empty()) {
        catalog.brands_ = prepared;
    } else {
        // A name that both lists claim goes to the prepared picture. If a listed brand has "Rent"
        // and "Corner Shop" and a prepared one has "rent", the listed brand keeps only "Corner
        // Shop". The comparison uses folded names, while the kept names stay as written.
        std::set<std::string> preparedNames;
        for (const Brand& brand : prepared)
            for (const std::string& name : brand.names) preparedNames.insert(key(name));
        for (const Brand& brand : listed) {
            Brand kept{brand.asset, {}};
            for (const std::string& name : brand.names)
                if (!preparedNames.contains(key(name))) kept.names.push_back(name);
            // Kept even when no name is left, so that its asset is still known to logoPath().
            catalog.brands_.push_back(std::move(kept));
        }
        catalog.brands_.insert(catalog.brands_.end(), prepared.begin(), prepared.end());
    }

    for (const Brand& brand : catalog.brands_) {
        // A later brand overwrites an earlier one with the same folded name.
        for (const std::string& name : brand.names) catalog.byName_[key(name)] = brand.asset;
        catalog.assets_.push_back(brand.asset);
    }
    // logoPath() searches this list by halves, which is right only while it is sorted.
    std::sort(catalog.assets_.begin(), catalog.assets_.end());
    catalog.assets_.erase(std::unique(catalog.assets_.begin(), catalog.assets_.end()), catalog.assets_.end());
    return catalog;
}

// Matches the text exactly, so the caller has to pass it through key() first.
std::optional<std::string> MerchantIconCatalog::Catalog::asset(std::string_view foldedName) const {
    const auto found = byName_.find(std::string(foldedName));
    if (found == byName_.end()) return std::nullopt;
    return found->second;
}

std::optional<fs::path> MerchantIconCatalog::Catalog::logoPath(std::string_view asset) const {
    if (!bundle_ || !std::binary_search(assets_.begin(), assets_.end(), asset)) return std::nullopt;
    // An asset name is data from a list file: it may only name a file directly inside its folder.
    if (asset.empty() || asset.find('/') != std::string_view::npos || asset.find('\\') != std::string_view::npos ||
        asset == "." || asset == "..")
        return std::nullopt;
    // The prefix alone tells which folder holds the picture, so an asset in the brand list must
    // not begin with it.
    const std::string_view folder = asset.starts_with(kPreparedPrefix) ? kPreparedFolder : kBrandFolder;
    fs::path file = *bundle_ / folder / (std::string(asset) + ".png");
    std::error_code error;
    // With an error code the test doesn't throw: a file that can't be examined counts as absent.
    if (!fs::is_regular_file(file, error)) return std::nullopt;
    return file;
}

std::optional<fs::path> MerchantIconCatalog::findResourceBundle(const std::vector<fs::path>& directories) {
    for (const fs::path& directory : directories) {
        // An empty path would turn the candidates into relative ones, looked up in the current
        // working directory.
        if (directory.empty()) continue;
        // Every layout is tried in one directory before the next directory is looked at, so the
        // order of the directories outranks the order of the layouts.
        for (const fs::path& candidate : {directory / "Contents" / "Resources" / kBundleName,
                                          directory / "Resources" / kBundleName, directory / kBundleName}) {
            std::error_code error;
            if (fs::is_directory(candidate, error)) return candidate;
        }
    }
    return std::nullopt;
}

void MerchantIconCatalog::setResourceSearchDirectories(std::vector<fs::path> directories) {
    // The lock covers only the list. Once shared() has built its catalog, a new list changes
    // nothing.
    const std::lock_guard lock(searchMutex());
    searchDirectories() = std::move(directories);
}

const MerchantIconCatalog::Catalog& MerchantIconCatalog::shared() {
    static const Catalog catalog = [] {
        std::vector<fs::path> directories;
        {
            const std::lock_guard lock(searchMutex());
            // Copied under the lock, which is released before the bundle is searched and read, so
            // a caller setting directories never waits for the disk.
            directories = searchDirectories();
        }
        return Catalog::load(findResourceBundle(directories));
    }();
    return catalog;
}

const std::vector<MerchantIconCatalog::Brand>& MerchantIconCatalog::brands() { return shared().brands(); }

std::optional<fs::path> MerchantIconCatalog::logoPath(std::string_view asset) { return shared().logoPath(asset); }

const std::vector<std::string>& MerchantIconCatalog::purposeAssets() {
    static const std::vector<std::string> assets = [] {
        std::vector<std::string> built;
        for (std::string_view name : kPurposeNames) built.push_back(std::string(kPreparedPrefix) + std::string(name));
        return built;
    }();
    return assets;
}

// --- Descriptors --------------------------------------------------------------------------------------------

MerchantIconDescriptor MerchantIconCatalog::descriptor(std::string_view name,
                                                       const std::optional<std::string>& categoryName,
                                                       TransactionKind kind, const Catalog& catalog) {
    const std::string k = key(name);
    MerchantIconDescriptor result;
    // Filled whatever else is found, at least with "?", so there is something to draw when both
    // logo and symbol are missing.
    result.initials = initials(name);

    // Symbol and tone: transfers, then the demo household's merchants, then the category.
    if (kind == TransactionKind::transfer) {
        result.symbol = "arrow.left.arrow.right";
        result.tone = Tone::neutral;
    } else if (const auto demo = demoSymbols().find(k); demo != demoSymbols().end()) {
        result.symbol = std::string(demo->second.symbol);
        result.tone = demo->second.tone;
    } else {
        std::string category;
        // A given category decides even when it has no symbol; the built-in directory is asked
        // only when none is given. "Gifts" has no row, so the icon gets no symbol, and its tone is
        // forest for income and neutral otherwise.
        if (categoryName) {
            category = *categoryName;
        } else if (const auto known = defaultCategories().find(k); known != defaultCategories().end()) {
            category = known->second;
        }
        const std::string folded = key(category);
        if (const auto row = categorySymbols().find(folded); row != categorySymbols().end()) {
            result.symbol = std::string(row->second.symbol);
            result.tone = row->second.tone;
        } else {
            result.tone = kind == TransactionKind::income ? Tone::forest : Tone::neutral;
        }
    }

    // Logo: Zelle anywhere, a service's own name, then transfers and the lists.
    if (mentionsZelle(k)) {
        // Returns before the kind is looked at, so a transfer that mentions Zelle gets this logo
        // and not the person payment picture.
        result.logo = "zelle";
        return result;
    }
    for (const auto& [service, stored] : EnumTraits<PaymentService>::kCases) {
        // The whole folded name has to equal the service's; a name that merely contains it goes on
        // to the lists.
        if (k == key(mossbridge::name(service))) {
            result.logo = std::string(asset(service));
            return result;
        }
    }
    if (kind == TransactionKind::transfer) {
        // The brand lists' ordinary brands are not used for a transfer, and it never ends up
        // without a logo name: "rent" can find its purpose picture, and an unknown name gets the
        // person payment one.
        result.logo = purposeAsset(k, catalog).value_or(std::string(kPersonPaymentAsset));
        return result;
    }
    // A brand goes before a purpose, so a known shop with "donation" in its name keeps its own
    // logo. If both fail, the logo stays absent.
    result.logo = brandAsset(k, catalog);
    if (!result.logo) result.logo = purposeAsset(k, catalog);
    return result;
}

MerchantIconDescriptor MerchantIconCatalog::descriptor(const TransactionIconFacts& facts, const Catalog& catalog) {
    std::string name = facts.name;
    const std::optional<PaymentService> service = PaymentServices::detect(facts.rawDescription);
    // PayPal is left out here, so the merchant's own name stays and can find its own icon; the
    // texts are still searched for Zelle.
    if (service && *service != PaymentService::paypal) {
        name = std::string(mossbridge::name(*service));
    } else {
        for (const std::string* text : {&facts.name, &facts.rawDescription, &facts.merchantRecordName, &facts.bankMerchant}) {
            // Each text is folded first, as the pattern is written in lower case. One mention in
            // any of the four is enough.
            if (mentionsZelle(key(*text))) {
                name = "Zelle";
                break;
            }
        }
    }
    // The replaced name drives everything that follows, the initials included: "Zelle" gives "Z".
    // The category and the kind remain those of the transaction.
    return descriptor(name, facts.categoryName, facts.kind, catalog);
}

}  // namespace mossbridge
