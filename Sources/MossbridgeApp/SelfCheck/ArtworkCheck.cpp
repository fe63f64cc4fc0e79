/*
 * Compares the merchant catalog the process has loaded, and the pictures on disk, with what
 * `artwork.json` in the resources folder lists. `run` builds a `Manifest` first, because the later
 * steps take their paths and lists from it. It then checks where the catalog came from and its
 * size, decodes the listed pictures, and finally looks merchants up by name to see which picture
 * each one leads to. The first failing step throws `CheckFailed` and ends the check, so a returned
 * brand count means every step passed.
 */
#include "SelfCheck/ArtworkCheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "Appearance/MerchantIconPictures.h"
#include "Appearance/MerchantIcons.h"
#include "SelfCheck/PackagedAppCheck.h"

namespace mossbridge {

namespace {

using PackagedAppCheck::CheckFailed;

// Used for two cases: a listed logo that doesn't decode, and a demo merchant whose logo file is on
// neither picture list.
const QString kMissingArtworkText = QStringLiteral("The installed app is missing consumer artwork.");
const QString kRenderText = QStringLiteral("Merchant artwork did not render.");
const QString kPreparedText = QStringLiteral("The installed app could not load prepared merchant artwork.");
const QString kZelleText = QStringLiteral("Zelle artwork was replaced by a generic transfer symbol.");

constexpr int kIconSide = 512;
constexpr int kPreparedSide = 256;

// The demo household's merchants whose icons must draw.
constexpr const char* kNamedMerchants[] = {"Costco",         "In-N-Out",     "Trader Joe's",  "Panera Bread",
                                           "Marshalls",      "Ulta Beauty",  "Xfinity",       "Mister Car Wash",
                                           "Spotify",        "Example Cafe", "Sample Market", "Local Artisan"};

QString damagedText(const QString& relativePath) {
    return QStringLiteral("The installed app's artwork file %1 is missing or damaged.").arg(relativePath);
}

// Whether `path`, with its "." and ".." resolved, lies inside `folder` (also resolved).
bool liesInside(const QString& path, const QString& folder) {
    // `cleanPath` works on the text of the path: "/app/share/../other/x.png" becomes
    // "/app/other/x.png" and so falls outside "/app/share".
    const QString inner = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QString outer = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    // The added slash makes the match end at a folder name: "/app/share-old/x.png" is not inside
    // "/app/share". The folder itself doesn't count as inside either.
    return inner.startsWith(outer + QLatin1Char('/'));
}

QString text(const std::string& value) { return QString::fromStdString(value); }

// Reads the manifest once, when built, and answers typed questions about it. A missing key gives
// an undefined JSON value, so it fails the same type test as a value of the wrong kind.
class Manifest {
public:
    explicit Manifest(const QString& folder) : folder_(folder) {
        // Tested before the file is opened, because a `QDir` made from an empty path means the
        // current directory, and an `artwork.json` lying there would be read instead.
        if (folder.isEmpty()) throw CheckFailed(ArtworkCheck::catalogSentence());
        QFile file(QDir(folder).filePath(QStringLiteral("artwork.json")));
        if (!file.open(QIODevice::ReadOnly)) throw CheckFailed(ArtworkCheck::catalogSentence());
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
        // Text that doesn't parse gives a null document, so this one test refuses both broken JSON
        // and a top level that is not an object.
        if (!document.isObject()) throw CheckFailed(ArtworkCheck::catalogSentence());
        root_ = document.object();
    }

    // A listed path, refused unless it is a relative path that stays inside the folder.
    QString path(const QString& relative) const {
        const QString full = QDir(folder_).filePath(relative);
        // `filePath` hands an absolute path back unchanged, so one pointing into the folder would
        // pass `liesInside`; it is refused here by its form. A relative "logos/../../x.png" is
        // refused by where it ends.
        if (relative.isEmpty() || QDir::isAbsolutePath(relative) || !liesInside(full, folder_))
            throw CheckFailed(damagedText(relative));
        return full;
    }
    QString string(const char* key) const {
        const QJsonValue value = root_.value(QLatin1String(key));
        if (!value.isString()) throw CheckFailed(ArtworkCheck::catalogSentence());
        return value.toString();
    }
    QStringList list(const char* key) const {
        const QJsonValue value = root_.value(QLatin1String(key));
        if (!value.isArray()) throw CheckFailed(ArtworkCheck::catalogSentence());
        QStringList result;
        // One entry that is not a string fails the whole list; an empty array is accepted and
        // gives an empty list.
        for (const QJsonValue& item : value.toArray()) {
            if (!item.isString()) throw CheckFailed(ArtworkCheck::catalogSentence());
            result.append(item.toString());
        }
        return result;
    }
    // The values of a listed object without their keys, for entries where only the file matters,
    // such as the skin icons.
    QStringList values(const char* key) const {
        const QJsonValue value = root_.value(QLatin1String(key));
        if (!value.isObject()) throw CheckFailed(ArtworkCheck::catalogSentence());
        QStringList result;
        for (const QJsonValue& item : value.toObject()) {
            if (!item.isString()) throw CheckFailed(ArtworkCheck::catalogSentence());
            result.append(item.toString());
        }
        return result;
    }
    // The number of entries of a listed brand list (a JSON array).
    qsizetype brandListSize(const char* key) const {
        // The key leads to a path and the path to a second JSON file. A path that leaves the
        // folder fails in `path` with the damaged-file sentence; a file that can't be opened or is
        // no array fails with the catalog sentence.
        QFile file(path(string(key)));
        if (!file.open(QIODevice::ReadOnly)) throw CheckFailed(ArtworkCheck::catalogSentence());
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
        if (!document.isArray()) throw CheckFailed(ArtworkCheck::catalogSentence());
        return document.array().size();
    }

private:
    QString folder_;
    QJsonObject root_;
};

// A listed picture: it decodes, and when `side` is given it is that square.
void checkPicture(const Manifest& manifest, const QString& relative, std::optional<int> side) {
    QImageReader reader(manifest.path(relative));
    // Reading the image decodes its pixels, where asking the reader for a size could stop at the
    // header.
    const QImage image = reader.read();
    if (image.isNull()) throw CheckFailed(damagedText(relative));
    // Both sides must match exactly: with `side` 512, a picture of 512 × 511 fails.
    if (side && (image.width() != *side || image.height() != *side)) throw CheckFailed(damagedText(relative));
}

bool draws(const MerchantIconDescriptor& descriptor) {
    const QImage image = MerchantIconPictures::image(descriptor);
    return !image.isNull() && image.width() > 0 && image.height() > 0;
}

// Shared by the demo merchants and the prepared brands, which are both looked up as expenses. The
// Zelle test calls the catalog itself because it needs the transfer kind.
MerchantIconDescriptor expenseIcon(const std::string& name) {
    return MerchantIconCatalog::descriptor(name, std::nullopt, TransactionKind::expense);
}

}  // namespace

const QString& ArtworkCheck::catalogSentence() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for callers.
    static const QString sentence =
        QStringLiteral("The installed app did not load its bundled merchant catalog from share/mossbridge.");
    return sentence;
}

int ArtworkCheck::run(const QString& resourcesFolder) {
    const Manifest manifest(resourcesFolder);

    // The catalog came from the bundle the manifest names, inside this folder, and holds both lists whole.
    const MerchantIconCatalog::Catalog& catalog = MerchantIconCatalog::shared();
    const QString bundle = manifest.path(manifest.string("coreBundle"));
    // Both paths are made absolute and cleaned before they are compared, so two spellings of one
    // folder count as equal. A catalog with no bundle fails as well.
    if (!catalog.bundle() || QDir::cleanPath(QFileInfo(text(catalog.bundle()->string())).absoluteFilePath()) !=
                                 QDir::cleanPath(QFileInfo(bundle).absoluteFilePath()))
        throw CheckFailed(ArtworkCheck::catalogSentence());
    const auto brandCount = static_cast<qsizetype>(catalog.brands().size());
    // Zero is refused on its own, since two empty lists would add up to 0 and match an empty
    // catalog. Otherwise the sum must be exact: lists of 30 and 12 need 42 brands.
    if (brandCount == 0 ||
        brandCount != manifest.brandListSize("brandCatalog") + manifest.brandListSize("preparedCatalog"))
        throw CheckFailed(ArtworkCheck::catalogSentence());

    // Every shipped picture is whole.
    checkPicture(manifest, manifest.string("applicationIcon"), kIconSide);
    for (const QString& icon : manifest.values("skinIcons")) checkPicture(manifest, icon, kIconSide);
    const QStringList logos = manifest.list("brandLogos");
    for (const QString& logo : logos) {
        // Logos have no fixed size, so they only need to decode. The failure is thrown again with
        // the general sentence, which leaves out the path that `checkPicture` would name.
        try {
            checkPicture(manifest, logo, std::nullopt);
        } catch (const CheckFailed&) {
            throw CheckFailed(kMissingArtworkText);
        }
    }
    const QStringList prepared = manifest.list("preparedPictures");
    for (const QString& picture : prepared) checkPicture(manifest, picture, kPreparedSide);

    // The demo household's merchants draw an icon; a logo picture one of them draws is a listed one.
    for (const char* name : kNamedMerchants) {
        const MerchantIconDescriptor icon = expenseIcon(name);
        if (icon.logo) {
            // The catalog's path is made relative to the folder so that it can be compared with
            // the lists as the manifest writes them. A logo without a file is let through here and
            // left to `draws`.
            if (const auto file = catalog.logoPath(*icon.logo);
                file && !logos.contains(QDir(resourcesFolder).relativeFilePath(text(file->string()))) &&
                !prepared.contains(QDir(resourcesFolder).relativeFilePath(text(file->string()))))
                throw CheckFailed(kMissingArtworkText);
        }
        if (!draws(icon)) throw CheckFailed(kRenderText);
    }

    // Every prepared brand is listed, and its first name leads back to its own picture.
    const QString preparedPrefix = text(std::string(MerchantIconCatalog::kPreparedPrefix));
    for (const MerchantIconCatalog::Brand& brand : catalog.brands()) {
        const QString asset = text(brand.asset);
        // Brands without the prefix are skipped: the size comparison above has counted them, and
        // the tests below hold only for prepared pictures.
        if (!asset.startsWith(preparedPrefix)) continue;
        if (brand.names.empty()) throw CheckFailed(kPreparedText);
        const auto file = catalog.logoPath(brand.asset);
        if (!file || !liesInside(text(file->string()), resourcesFolder)) throw CheckFailed(kPreparedText);
        if (!prepared.contains(QDir(resourcesFolder).relativeFilePath(text(file->string()))))
            throw CheckFailed(kPreparedText);
        const MerchantIconDescriptor icon = expenseIcon(brand.names.front());
        // Catches a first name that leads to another brand's picture. An icon with no logo fails
        // too, since an empty optional never equals a string.
        if (icon.logo != brand.asset || !draws(icon)) throw CheckFailed(kPreparedText);
    }

    const MerchantIconDescriptor zelle =
        MerchantIconCatalog::descriptor("Zelle transfer", std::nullopt, TransactionKind::transfer);
    // Compared with a filled optional, so a descriptor with no logo at all fails the same way as
    // one with another logo.
    if (zelle.logo != std::optional<std::string>("zelle")) throw CheckFailed(kZelleText);

    return static_cast<int>(brandCount);
}

}  // namespace mossbridge
