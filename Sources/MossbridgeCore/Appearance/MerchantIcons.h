#pragma once

// Which icon a merchant or a transaction gets: a logo picture, a symbol, the initials and a colour tone. This
// file decides; the application draws (MossbridgeApp/Appearance/MerchantIconArtwork) and so will the PDF report,
// from the same descriptor, so one merchant looks the same on screen and on paper.
//
// Entry points:
//  - `MerchantIconCatalog::descriptor(name, categoryName, kind)` for a merchant name (report lines without a
//    transaction at hand);
//  - `MerchantIconCatalog::descriptor(TransactionIconFacts)` for one transaction. The facts come from the ledger
//    and the reports (`transactionIconFacts` in the application's MerchantIconChoice.h gathers them; the PDF
//    library gathers the same six fields: the name `ReportEngine::merchantIdentity` gives, the bank text, the
//    filed merchant's record name, the bank's merchant name, the category's name and the kind);
//  - `MerchantIconCatalog::logoPath(asset)` for where a logo's picture lies.
//
// What it keeps true:
//  1. Every lookup compares folded text (`key`): case and accents dropped, "’" read as "'", white space runs
//     collapsed to one space, punctuation kept.
//  2. A descriptor always has initials (one or two characters, or "?") and a tone; the logo and the symbol come
//     from separate rules and often both are set. The drawing shows the logo when its picture loads, else the
//     symbol, else the initials, so a missing picture or an unknown symbol never leaves an empty square.
//  3. The artwork lies in the resource bundle "Mossbridge_MossbridgeCore.bundle": a brand list
//     "MerchantIcons/catalog.json" and a prepared list "PreparedMerchantIcons/catalog.json" (JSON arrays of
//     {"asset", "names"}), merged so that the prepared list's names win. A list file that is missing or not in
//     that form counts as empty; nothing here throws or reports.
//  4. The shared catalog is found and read once per process, on first use (thread-safe); the application says
//     where to look with `setResourceSearchDirectories` before that. Without a bundle no logo has a picture,
//     and every icon shows its symbol or its initials.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Records/FilingModels.h"
#include "Records/ModelsJSON.h"

namespace mossbridge {

struct MerchantIconDescriptor {
    enum class Tone { forest, sage, ochre, blue, terracotta, neutral };

    std::optional<std::string> logo;    // an asset name, drawn when its picture loads
    std::optional<std::string> symbol;  // a symbol name such as "house.fill" (Appearance/SymbolNames.h)
    std::string initials;               // one or two upper-case characters, or "?"
    Tone tone = Tone::neutral;

    friend bool operator==(const MerchantIconDescriptor&, const MerchantIconDescriptor&) = default;
};

template <>
struct EnumTraits<MerchantIconDescriptor::Tone> {
    using Tone = MerchantIconDescriptor::Tone;
    static constexpr std::string_view kTypeName = "icon tone";
    static constexpr std::array<std::pair<Tone, std::string_view>, 6> kCases{{
        {Tone::forest, "forest"},
        {Tone::sage, "sage"},
        {Tone::ochre, "ochre"},
        {Tone::blue, "blue"},
        {Tone::terracotta, "terracotta"},
        {Tone::neutral, "neutral"},
    }};
};

struct MerchantIconDescriptorHash {
    std::size_t operator()(const MerchantIconDescriptor& descriptor) const;
};

// What the icon of one transaction depends on, gathered from the ledger.
struct TransactionIconFacts {
    std::string name;                         // the report's merchant identity name of the transaction
    std::string rawDescription;               // the bank's text
    std::string merchantRecordName;           // the filed merchant's name; empty when unset or missing
    std::string bankMerchant;                 // the bank's merchant name; empty when absent
    std::optional<std::string> categoryName;  // absent when the category is unset or not found
    TransactionKind kind = TransactionKind::unknown;
};

namespace MerchantIconCatalog {

inline constexpr std::string_view kBundleName = "Mossbridge_MossbridgeCore.bundle";
inline constexpr std::string_view kBrandFolder = "MerchantIcons";
inline constexpr std::string_view kPreparedFolder = "PreparedMerchantIcons";
inline constexpr std::string_view kPreparedPrefix = "prepared-";

struct Brand {
    std::string asset;
    std::vector<std::string> names;

    friend bool operator==(const Brand&, const Brand&) = default;
};

// The artwork of one resource bundle: the merged brand list and its look-up tables. A value; empty without a
// bundle.
class Catalog {
public:
    Catalog() = default;
    // Reads both lists of the bundle at `bundle` (absent: an empty catalog).
    static Catalog load(const std::optional<std::filesystem::path>& bundle);

    const std::optional<std::filesystem::path>& bundle() const { return bundle_; }
    // The brand list's brands (less the names the prepared list holds; a brand left without names stays), then
    // the prepared list's unchanged, each in file order.
    const std::vector<Brand>& brands() const { return brands_; }
    // The asset a folded name belongs to.
    std::optional<std::string> asset(std::string_view foldedName) const;
    // The file of an asset's picture: inside the bundle, only for an asset some brand names, and only when the
    // file exists.
    std::optional<std::filesystem::path> logoPath(std::string_view asset) const;

private:
    std::optional<std::filesystem::path> bundle_;
    std::vector<Brand> brands_;
    std::unordered_map<std::string, std::string> byName_;
    std::vector<std::string> assets_;  // sorted
};

// The bundle in the first of `directories` that holds one, tried as "<d>/Contents/Resources/<bundle>",
// "<d>/Resources/<bundle>", "<d>/<bundle>".
std::optional<std::filesystem::path> findResourceBundle(const std::vector<std::filesystem::path>& directories);

// Where the shared catalog looks for its bundle; only a call before the catalog's first use counts.
void setResourceSearchDirectories(std::vector<std::filesystem::path> directories);
// The process's catalog, found and read on first use.
const Catalog& shared();

// The folded form of a text that every look-up compares.
std::string key(std::string_view text);
// The first characters of the first two words of `name` (words are runs of letters and digits), upper-cased;
// "?" when there are none.
std::string initials(std::string_view name);

// The icon of a merchant name. `categoryName` absent: the built-in merchant directory's category of the name.
MerchantIconDescriptor descriptor(std::string_view name, const std::optional<std::string>& categoryName,
                                  TransactionKind kind, const Catalog& catalog = shared());
// The icon of one transaction.
MerchantIconDescriptor descriptor(const TransactionIconFacts& facts, const Catalog& catalog = shared());

// The shared catalog's brands and logo files.
const std::vector<Brand>& brands();
std::optional<std::filesystem::path> logoPath(std::string_view asset);

// The purpose assets ("prepared-" and a purpose name), in table order: the pictures a prepared list may name
// for purposes of money rather than merchants (rent, donation, a late fee).
const std::vector<std::string>& purposeAssets();
// The asset a transfer gets when no other rule names one.
inline constexpr std::string_view kPersonPaymentAsset = "prepared-person-payment";

}  // namespace MerchantIconCatalog

}  // namespace mossbridge
