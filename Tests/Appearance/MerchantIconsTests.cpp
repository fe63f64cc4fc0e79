/*
 * Checks how a merchant's name, category and transaction kind become an icon descriptor of logo,
 * symbol, initials and tone, and how the brand lists behind the logos are read. Rules that need no
 * list run against one shared empty catalog. The others write JSON lists and image files into a
 * temporary bundle and load it afterwards, since the files must be in place before the load. Table
 * rows carry a name that is traced, so a failure points to its row. The last tests cover the
 * artwork's cache key and tint and the descriptor's hash.
 */
#include "Appearance/MerchantIconArtwork.h"
#include "Appearance/MerchantIcons.h"
#include "Appearance/SymbolNames.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <set>

using namespace mossbridge;
using Tone = MerchantIconDescriptor::Tone;
namespace fs = std::filesystem;
namespace Catalogs = MerchantIconCatalog;

namespace {

// A resource bundle in a fresh temporary folder, removed afterwards.
class TempBundle {
public:
    // The process id keeps test programs running side by side apart, and the counter separates
    // bundles within one process: process 4312 gets names ending in 4312-0, then 4312-1. Creating
    // the inner bundle folder also creates the root above it.
    TempBundle() {
        static std::atomic<int> counter{0};
        root_ = fs::temp_directory_path() /
                ("mossbridge-icons-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::create_directories(bundle());
    }
    ~TempBundle() {
        // The overload with an error code is used because a destructor must not throw. A folder
        // that cannot be removed is left behind without failing the test.
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    // Two copies would share one folder, and the first to be destroyed would delete it under the
    // other.
    TempBundle(const TempBundle&) = delete;
    TempBundle& operator=(const TempBundle&) = delete;

    fs::path root() const { return root_; }
    fs::path bundle() const { return root_ / "Resources" / Catalogs::kBundleName; }
    void write(const fs::path& relative, std::string_view text) const {
        fs::create_directories((bundle() / relative).parent_path());
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // a load() right after sees the whole text. Binary mode keeps the bytes exactly as given.
        std::ofstream(bundle() / relative, std::ios::binary) << text;
    }
    Catalogs::Catalog load() const { return Catalogs::Catalog::load(bundle()); }

private:
    fs::path root_;
};

// The catalog is built on first use and lives until the program ends, so the reference stays
// valid. With no brands in it, any logo or symbol a test gets comes from built-in rules.
const Catalogs::Catalog& emptyCatalog() {
    static const Catalogs::Catalog catalog;
    return catalog;
}

// Names are compared in folded form, so spellings meant to match must fold alike: an accented
// letter written as one code point or as a letter plus a combining mark gives the same plain
// letter. Punctuation survives, so a hyphen and a space still make different keys.
TEST(MerchantIconCatalog, FoldsTextForLookUps) {
    const struct {
        const char* name;
        const char* text;
        const char* folded;
    } kCases[] = {
        {"empty", "", ""},
        {"spaces everywhere and a curly apostrophe", "  Trader   Joe\u2019s \t", "trader joe's"},
        {"accents and case", "CAF\u00C9 Ol\u00E9", "cafe ole"},
        {"decomposed accent", "Cafe\u0301", "cafe"},
        {"punctuation stays", "7-Eleven #12", "7-eleven #12"},
        {"no-break space is white space", "Blue\u00A0Bottle", "blue bottle"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Catalogs::key(c.text), c.folded);
    }
}

// A word here is a run of letters or digits, so hyphens and straight apostrophes split words:
// "Joe's Pizza" gives J and then S, not P. Text without a letter or digit gives a question mark. A
// base letter and its combining accent count as one character.
TEST(MerchantIconCatalog, InitialsFromTheFirstTwoWords) {
    const struct {
        const char* name;
        const char* initials;
    } kCases[] = {
        {"", "?"},
        {"  --  ", "?"},
        {"  Trader   Joe\u2019s ", "TJ"},
        {"Joe's Pizza", "JS"},
        {"7-Eleven", "7E"},
        {"caf\u00E9", "C"},
        {"e\u0301cole normale", "E\u0301N"},  // one character, kept as written
        {"venmo", "V"},
        {"\u00FCber eats", "\u00DCE"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Catalogs::initials(c.name), c.initials);
    }
}

// The rows fix an order of precedence: a transfer first, then a demo merchant, then the given
// category, and the merchant's directory category only when none was given. An empty string counts
// as given, so "Safeway" with "" gets no symbol. Where no category applies, the tone falls back on
// the kind: forest for income, neutral for an expense.
TEST(MerchantIconCatalog, SymbolAndToneRules) {
    using enum TransactionKind;
    const struct {
        const char* name;
        const char* merchant;
        std::optional<std::string> category;
        TransactionKind kind;
        std::optional<std::string> symbol;
        Tone tone;
    } kCases[] = {
        {"transfer whatever the category", "Safeway", "Groceries", transfer, "arrow.left.arrow.right", Tone::neutral},
        {"demo merchant over its category", "Sample Market", "Dining", expense, "basket.fill", Tone::sage},
        {"demo merchant folded", "  sample   LUNCH", std::nullopt, expense, "takeoutbag.and.cup.and.straw.fill", Tone::ochre},
        {"given category over the directory", "Safeway", "Personal Care", expense, "sparkles", Tone::terracotta},
        {"given category folded", "Anything", "  HOUSING ", expense, "house.fill", Tone::forest},
        {"directory category when none is given", "Trader Joe\u2019s", std::nullopt, expense, "basket.fill", Tone::sage},
        {"an empty category is given, not missing", "Safeway", "", expense, std::nullopt, Tone::neutral},
        {"income without a category", "Acme Payroll", std::nullopt, income, std::nullopt, Tone::forest},
        {"expense without a category", "Acme Payroll", std::nullopt, expense, std::nullopt, Tone::neutral},
        {"category outside the table", "Acme Payroll", "Salary", income, std::nullopt, Tone::forest},
        {"category outside the table, expense", "Acme Payroll", "Gifts", expense, std::nullopt, Tone::neutral},
        {"needs review", "Acme", "Travel", unknown, "airplane", Tone::blue},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto d = Catalogs::descriptor(c.merchant, c.category, c.kind, emptyCatalog());
        EXPECT_EQ(d.symbol, c.symbol);
        EXPECT_EQ(d.tone, c.tone);
    }
}

TEST(MerchantIconCatalog, EveryCategoryAndDemoSymbolHasAGlyph) {
    for (const char* category : {"Housing", "Groceries", "Dining", "Transportation", "Shopping", "Subscriptions",
                                 "Utilities", "Health", "Personal Care", "Entertainment", "Travel", "Education"}) {
        // The merchant "x" matches no name rule, so the symbol can come only from the category.
        // The loop below does the reverse, giving a demo name and no category. A new category or
        // demo symbol without a glyph fails here.
        const auto d = Catalogs::descriptor("x", std::string(category), TransactionKind::expense, emptyCatalog());
        // The assertion must stop the test, because the next line dereferences the symbol.
        ASSERT_TRUE(d.symbol) << category;
        EXPECT_TRUE(SymbolNames::glyph(*d.symbol)) << *d.symbol;
    }
    for (const char* demo : {"Example Activities", "Sample Books", "Example Services", "Sample Goods", "Example Bus",
                             "Sample Transit", "Example Kitchen", "Sample Lunch", "Example Cafe", "Sample Market",
                             "Sample Property Rent"}) {
        const auto d = Catalogs::descriptor(demo, std::nullopt, TransactionKind::expense, emptyCatalog());
        ASSERT_TRUE(d.symbol) << demo;
        EXPECT_TRUE(SymbolNames::glyph(*d.symbol)) << *d.symbol;
    }
    EXPECT_TRUE(SymbolNames::glyph("arrow.left.arrow.right"));
    // An unknown name must give nothing, or the glyph checks above would pass for any symbol at
    // all.
    EXPECT_FALSE(SymbolNames::glyph("no.such.symbol"));
    EXPECT_EQ(SymbolNames::glyph("house.fill")->ligature, "home");
}

// Zelle is found as a whole word anywhere in the name and is tried before the transfer rule. The
// other services need the whole folded name, so "Cash App payment" gets no logo. A transfer gets
// the logo of a recognised purpose, or else the general person-payment one. Purpose words differ
// in strictness: "Universitya" still matches, while "backgroundcheck" in one word does not.
TEST(MerchantIconCatalog, LogoRulesWithoutAnyList) {
    using enum TransactionKind;
    const struct {
        const char* name;
        const char* merchant;
        TransactionKind kind;
        std::optional<std::string> logo;
    } kCases[] = {
        {"zelle as a word", "Payment via Zelle", expense, "zelle"},
        {"zellepay as a word", "ZELLEPAY 1234", income, "zelle"},
        {"zelle before the transfer rule", "Zelle transfer", transfer, "zelle"},
        {"zellers is not zelle", "Zellers", expense, std::nullopt},
        {"service name", "Venmo", expense, "venmo"},
        {"service name folded", "  cash   APP ", expense, "cashapp"},
        {"apple cash", "Apple Cash", income, "consumer-apple-cash"},
        {"paypal", "PayPal", expense, "paypal"},
        {"more than a service name", "Cash App payment", expense, std::nullopt},
        {"transfer without a purpose", "Savings", transfer, "prepared-person-payment"},
        {"transfer to a donation", "Donation to school", transfer, "prepared-donation"},
        {"background check", "Teacher background check", expense, "prepared-teacher-background-check"},
        {"background check run together", "Teacher backgroundcheck", expense, std::nullopt},
        {"transcript", "Official transcript fee", expense, "prepared-diploma"},
        {"universitya", "Universitya fees", expense, "prepared-university"},
        {"plain merchant", "Blue Bottle", expense, std::nullopt},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Catalogs::descriptor(c.merchant, std::nullopt, c.kind, emptyCatalog()).logo, c.logo);
    }
}

TEST(MerchantIconCatalog, BrandListsMergeWithThePreparedListWinning) {
    TempBundle temp;
    // "Rent" stands under both "shell" and "gone", and the prepared list claims it as "rent".
    // Names are compared folded, so both brands lose it: "shell" keeps one name and "gone" keeps
    // none.
    temp.write("MerchantIcons/catalog.json",
               R"([{"asset":"safeway","names":["Safeway"]},
                   {"asset":"shell","names":["Shell","Rent"]},
                   {"asset":"route","names":["Route"]},
                   {"asset":"gone","names":["Rent"]}])");
    temp.write("PreparedMerchantIcons/catalog.json",
               R"([{"asset":"prepared-rent","names":["rent", "Monthly Rent"], "note":"other keys are ignored"}])");
    const auto catalog = temp.load();

    // Four brands and one prepared entry make five, with the prepared list placed last. The
    // indexes below rely on that order, so a wrong size has to stop the test here.
    ASSERT_EQ(catalog.brands().size(), 5u);
    EXPECT_EQ(catalog.brands()[1], (Catalogs::Brand{"shell", {"Shell"}}));
    EXPECT_EQ(catalog.brands()[3], (Catalogs::Brand{"gone", {}}));  // left without names, still listed
    EXPECT_EQ(catalog.brands()[4].asset, "prepared-rent");

    using enum TransactionKind;
    // A trailing store number is dropped before the look-up. After "store" or a hash two digits
    // are enough, as in "Safeway # 77", but bare digits need more: "shell 57444" matches and
    // "route 66" does not. For a transfer only purpose logos count, so "Shell" falls back to the
    // person-payment logo while "Monthly rent" finds its prepared one.
    const struct {
        const char* name;
        const char* merchant;
        TransactionKind kind;
        std::optional<std::string> logo;
    } kCases[] = {
        {"brand by name", "SAFEWAY", expense, "safeway"},
        {"store number with store and hash", "safeway store #1234", expense, "safeway"},
        {"store number with a letter", "Safeway Store 12b", expense, "safeway"},
        {"hash and digits", "Safeway # 77", expense, "safeway"},
        {"bare digits", "shell 57444", expense, "shell"},
        {"two digits are no store number", "route 66", expense, std::nullopt},
        {"prepared name wins", "Rent", expense, "prepared-rent"},
        {"a purpose asset by name for a transfer", "Monthly rent", transfer, "prepared-rent"},
        {"a brand is no purpose for a transfer", "Shell", transfer, "prepared-person-payment"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Catalogs::descriptor(c.merchant, std::nullopt, c.kind, catalog).logo, c.logo);
    }
}

TEST(MerchantIconCatalog, EmptyBrandListLeavesThePreparedList) {
    TempBundle temp;
    temp.write("MerchantIcons/catalog.json", "[]");
    temp.write("PreparedMerchantIcons/catalog.json", R"([{"asset":"prepared-atm","names":["ATM Withdrawal"]}])");
    // Comparing whole brands also shows that names are kept as written in the file. Folding
    // happens for look-ups, not in the stored list.
    EXPECT_EQ(temp.load().brands(), (std::vector<Catalogs::Brand>{{"prepared-atm", {"ATM Withdrawal"}}}));
}

TEST(MerchantIconCatalog, AMalformedListCountsAsEmpty) {
    // One bad entry discards its whole list. In the rows where brand "a" is valid beside a broken
    // "b", keeping "a" would give two brands instead of one.
    const struct {
        const char* name;
        const char* text;
    } kCases[] = {
        {"not JSON", "[{"},
        {"an object, not an array", R"({"asset":"a","names":["A"]})"},
        {"a name that is no text", R"([{"asset":"a","names":["A"]},{"asset":"b","names":[2]}])"},
        {"missing names", R"([{"asset":"a","names":["A"]},{"asset":"b"}])"},
        {"asset of another type", R"([{"asset":1,"names":["A"]}])"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // Each row gets a bundle of its own, removed at the end of the pass, so no file from an
        // earlier row can affect the count.
        TempBundle temp;
        temp.write("MerchantIcons/catalog.json", c.text);
        temp.write("PreparedMerchantIcons/catalog.json", R"([{"asset":"prepared-rent","names":["Rent"]}])");
        EXPECT_EQ(temp.load().brands().size(), 1u);  // the prepared list alone
    }
}

// A path is returned only for an asset that a list names, whose file exists, and whose name stays
// inside its folder. "prepared-rent" is named in the MerchantIcons list yet found in the prepared
// folder, so the folder does not depend on which list named the asset.
TEST(MerchantIconCatalog, LogoPathsLieInTheirFolderAndExist) {
    TempBundle temp;
    temp.write("MerchantIcons/catalog.json",
               R"([{"asset":"acme","names":["Acme"]},{"asset":"nofile","names":["No File"]},
                   {"asset":"../escape","names":["Escape"]},{"asset":"prepared-rent","names":["Rent"]}])");
    temp.write("MerchantIcons/acme.png", "png");
    temp.write("PreparedMerchantIcons/prepared-rent.png", "png");
    temp.write("MerchantIcons/unlisted.png", "png");
    // This file lies exactly where "../escape" leads from the MerchantIcons folder. The empty
    // result below therefore comes from refusing the name, not from a missing file.
    temp.write("escape.png", "png");
    const auto catalog = temp.load();
    EXPECT_EQ(catalog.logoPath("acme"), temp.bundle() / "MerchantIcons" / "acme.png");
    EXPECT_EQ(catalog.logoPath("prepared-rent"), temp.bundle() / "PreparedMerchantIcons" / "prepared-rent.png");
    EXPECT_EQ(catalog.logoPath("nofile"), std::nullopt);
    EXPECT_EQ(catalog.logoPath("unlisted"), std::nullopt);
    EXPECT_EQ(catalog.logoPath("../escape"), std::nullopt);
    EXPECT_EQ(emptyCatalog().logoPath("zelle"), std::nullopt);
    EXPECT_TRUE(emptyCatalog().brands().empty());
}

TEST(MerchantIconCatalog, FindsTheBundleInItsUsualPlaces) {
    TempBundle temp;
    const fs::path other = temp.root() / "other";
    fs::create_directories(other / "Contents" / "Resources" / Catalogs::kBundleName);
    // This folder now holds the bundle in both layouts, so the second check shows that
    // Contents/Resources is preferred to a bundle lying directly inside. Candidates are tried in
    // the order given, and one without a bundle is passed over.
    fs::create_directories(other / Catalogs::kBundleName);
    EXPECT_EQ(Catalogs::findResourceBundle({temp.root() / "missing", temp.root()}), temp.bundle());
    EXPECT_EQ(Catalogs::findResourceBundle({other, temp.root()}),
              other / "Contents" / "Resources" / Catalogs::kBundleName);
    EXPECT_EQ(Catalogs::findResourceBundle({temp.root() / "missing"}), std::nullopt);
}

TEST(MerchantIconCatalog, TransactionFactsPickTheServiceName) {
    TempBundle temp;
    temp.write("MerchantIcons/catalog.json", R"([{"asset":"acme","names":["Acme"]}])");
    const auto catalog = temp.load();
    using enum TransactionKind;
    // Venmo and Cash App in the bank text replace the merchant's name, while PayPal leaves it
    // alone. Zelle is also looked for in the merchant record and the bank merchant, and it wins
    // even when the bank text names PayPal.
    const struct {
        const char* name;
        TransactionIconFacts facts;
        std::string expectedName;
    } kCases[] = {
        {"venmo from the bank text", {"Ana Ruiz", "VENMO *ANA RUIZ", "", "", std::nullopt, expense}, "Venmo"},
        {"cash app from the bank text", {"Acme", "SQC*JANE", "", "", std::nullopt, expense}, "Cash App"},
        {"zelle from the bank text", {"Ana", "ZELLE TO ANA RUIZ", "", "", std::nullopt, transfer}, "Zelle"},
        {"paypal keeps the merchant", {"Acme", "PAYPAL *ACME", "Acme", "", std::nullopt, expense}, "Acme"},
        {"paypal with zelle in the bank merchant", {"Acme", "PAYPAL *ACME", "", "Zelle Pay", std::nullopt, expense}, "Zelle"},
        {"zelle in the merchant record", {"Ana", "ONLINE PAYMENT", "Zelle Ana", "", std::nullopt, expense}, "Zelle"},
        {"no service", {"Acme", "ACME 1234", "Acme", "ACME", "Shopping", expense}, "Acme"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // The facts must give the same descriptor as the expected name with the same category and
        // kind, so logo, symbol, initials and tone are all compared at once.
        EXPECT_EQ(Catalogs::descriptor(c.facts, catalog),
                  Catalogs::descriptor(c.expectedName, c.facts.categoryName, c.facts.kind, catalog));
    }
    // The loop compares two results of the same code and would miss an error common to both, so
    // one row is also checked against fixed values.
    const auto venmo = Catalogs::descriptor(kCases[0].facts, catalog);
    EXPECT_EQ(venmo.initials, "V");
    EXPECT_EQ(venmo.logo, "venmo");
}

TEST(MerchantIconArtwork, CacheKeyAndTints) {
    // Missing parts stay in the key as empty text between the bars, so a logo and a symbol with
    // the same name cannot give the same key.
    EXPECT_EQ(MerchantIconArtwork::cacheKey({std::nullopt, std::nullopt, "JS", Tone::neutral}), "||JS|neutral");
    EXPECT_EQ(MerchantIconArtwork::cacheKey({"zelle", "house.fill", "Z", Tone::forest}), "zelle|house.fill|Z|forest");
    const RGB tint = MerchantIconArtwork::tint(Tone::forest);
    // A tint is 0.88 plus 12 percent of the tone's own channel: red 0.13 gives 0.8956 and blue
    // 0.24 gives 0.9088. The small tolerance allows for floating-point rounding.
    EXPECT_NEAR(tint.red, 0.88 + 0.12 * 0.13, 1e-12);
    EXPECT_NEAR(tint.blue, 0.88 + 0.12 * 0.24, 1e-12);
    std::set<std::string> keys;
    for (Tone tone : allCases<Tone>()) keys.insert(MerchantIconArtwork::cacheKey({std::nullopt, std::nullopt, "A", tone}));
    // The set drops duplicates, so six keys means that there are six tones and that no two share a
    // key. Adding a tone means changing this number.
    EXPECT_EQ(keys.size(), 6u);
}

TEST(MerchantIconCatalog, DescriptorsHashConsistentlyWithEquality) {
    const MerchantIconDescriptorHash hash;
    // Both descriptors hold the same texts, but "x" is the logo in one and the symbol in the
    // other. A hash that ignored the field a text came from would give them equal values. Equal
    // descriptors must always hash alike, which the copy checks.
    const MerchantIconDescriptor a{"x", std::nullopt, "A", Tone::sage};
    const MerchantIconDescriptor b{std::nullopt, "x", "A", Tone::sage};
    EXPECT_EQ(hash(a), hash(MerchantIconDescriptor(a)));
    EXPECT_NE(a, b);
    EXPECT_NE(hash(a), hash(b));
}

}  // namespace
