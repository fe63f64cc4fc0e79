/*
 * Builds the artwork folder: it draws the icons and purpose pictures as PNG files and writes two
 * catalogs and a manifest beside them. The catalog, the manifest and the writer all walk the same
 * kPrepared table, and the manifest and the writer the same list of skins, so a new entry reaches
 * each of them. write() runs the whole job, stops at the first failure with a message in `error`,
 * and leaves the manifest until last.
 */
#include "Appearance/ArtworkFiles.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QSaveFile>

#include "Appearance/ArtworkPainter.h"
#include "Appearance/MerchantIcons.h"
#include "Appearance/SymbolNames.h"

namespace mossbridge {

namespace {

// `asset` serves as the catalog's key, the PNG's file name without its ending, and the name handed
// to ArtworkPainter::purposePicture. The initializer_list doesn't own its names: they last because
// kPrepared is initialised directly from braces, so an entry filled from a temporary list would
// dangle.
struct PreparedEntry {
    const char* asset;
    std::initializer_list<const char*> names;  // the first leads back to the asset
};

const PreparedEntry kPrepared[] = {
    {"prepared-atm", {"ATM Withdrawal", "ATM Cash Withdrawal", "ATM"}},
    {"prepared-capital-one-transfer", {"Capital One Transfer"}},
    {"prepared-car-payments", {"Car Payment", "Auto Loan Payment"}},
    {"prepared-cash-back-redemption-ref", {"Cash Back Redemption", "Cash Back Reward"}},
    {"prepared-college-transcript", {"College Transcript"}},
    {"prepared-daily-cash-adjustment", {"Daily Cash Adjustment"}},
    {"prepared-donation", {"Donation", "Charitable Donation"}},
    {"prepared-interest-charge", {"Interest Charge"}},
    {"prepared-interest-charge-on-cash-advances", {"Interest Charge on Cash Advances"}},
    {"prepared-interest-charge-on-purchases", {"Interest Charge on Purchases"}},
    {"prepared-purchase-interest-charge", {"Purchase Interest Charge"}},
    {"prepared-late-fee", {"Late Fee", "Late Payment Fee"}},
    {"prepared-political-donation", {"Political Donation", "Campaign Contribution"}},
    {"prepared-pre-service-teacher", {"Pre-Service Teacher"}},
    {"prepared-rent", {"Rent", "Rent Payment", "Monthly Rent"}},
    {"prepared-teacher-background-check", {"Teacher Background Check", "Background Check"}},
    {"prepared-diploma", {"Diploma", "Transcript"}},
    {"prepared-person-payment", {"Person Payment", "Payment to a Person"}},
    {"prepared-family-payment", {"Family Payment"}},
    {"prepared-university", {"University", "University Tuition"}},
};

QString text(std::string_view view) { return QString::fromUtf8(view.data(), qsizetype(view.size())); }

bool writeBytes(const QString& path, const QByteArray& bytes, QString* error) {
    // QSaveFile doesn't create folders, so the parent must exist first; mkpath also succeeds when
    // it is already there.
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        *error = QStringLiteral("Can't make the folder of %1.").arg(path);
        return false;
    }
    // QSaveFile writes to a temporary file and puts it in place at commit(). After a short write
    // or any other failure the destructor discards it, and an earlier file at this path stays
    // whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        *error = QStringLiteral("Can't write %1.").arg(path);
        return false;
    }
    return true;
}

// Encodes in memory first, so a failed encoding never touches the disk and pictures get the same
// all-or-nothing write as the catalogs.
bool writeImage(const QString& path, const QImage& image, QString* error) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) {
        *error = QStringLiteral("Can't encode %1.").arg(path);
        return false;
    }
    return writeBytes(path, bytes, error);
}

}  // namespace

// Gives one object for each table row, in table order, such as asset "prepared-rent" with the
// names "Rent", "Rent Payment" and "Monthly Rent". The order of the names is kept because the
// first has a special role.
QJsonDocument ArtworkFiles::preparedCatalog() {
    QJsonArray list;
    for (const PreparedEntry& entry : kPrepared) {
        QJsonArray names;
        for (const char* name : entry.names) names.append(QString::fromUtf8(name));
        list.append(QJsonObject{{QStringLiteral("asset"), QString::fromUtf8(entry.asset)}, {QStringLiteral("names"), names}});
    }
    return QJsonDocument(list);
}

QJsonDocument ArtworkFiles::manifest() {
    QJsonObject skinIcons;
    for (Skin skin : allCases<Skin>()) {
        // The standard skin has no file under SkinIcons; its mark is the application icon,
        // mossbridge.png. write() skips it in the same way.
        if (skin == Skins::standard) continue;
        skinIcons.insert(text(rawValue(skin)), QStringLiteral("SkinIcons/icon-%1.png").arg(text(rawValue(skin))));
    }
    // Paths in the manifest are relative to the artwork folder and must match those that write()
    // builds.
    QJsonArray prepared;
    for (const PreparedEntry& entry : kPrepared)
        prepared.append(QStringLiteral("%1/%2/%3.png")
                            .arg(text(MerchantIconCatalog::kBundleName), text(MerchantIconCatalog::kPreparedFolder),
                                 QString::fromUtf8(entry.asset)));
    const QString bundle = text(MerchantIconCatalog::kBundleName);
    // QJsonObject keeps its keys sorted, so the written file lists them alphabetically and not in
    // the order given here.
    return QJsonDocument(QJsonObject{
        {QStringLiteral("applicationIcon"), QStringLiteral("mossbridge.png")},
        {QStringLiteral("skinIcons"), skinIcons},
        {QStringLiteral("coreBundle"), bundle},
        {QStringLiteral("brandCatalog"), bundle + QStringLiteral("/MerchantIcons/catalog.json")},
        {QStringLiteral("brandLogos"), QJsonArray()},
        {QStringLiteral("preparedCatalog"), bundle + QStringLiteral("/PreparedMerchantIcons/catalog.json")},
        {QStringLiteral("preparedPictures"), prepared},
        {QStringLiteral("symbolFont"), text(SymbolNames::kFontFamily)},
        {QStringLiteral("origin"),
         QStringLiteral("Every picture is drawn by Mossbridge itself: the mark from its own geometry in each skin's "
                        "colours, and the purpose pictures from glyphs of the Material Icons font. No brand, bank or "
                        "payment-service logo is included; merchants show a symbol or their initials.")},
    });
}

// `error` must not be null, and is set only on failure. Files written before a failure stay in the
// folder; a new run replaces them.
bool ArtworkFiles::write(const QString& folder, QString* error) {
    const QDir root(folder);
    if (!writeImage(root.filePath(QStringLiteral("mossbridge.png")), ArtworkPainter::brandMark(Skins::standard, 512), error))
        return false;
    for (Skin skin : allCases<Skin>()) {
        if (skin == Skins::standard) continue;
        const QString path = root.filePath(QStringLiteral("SkinIcons/icon-%1.png").arg(text(rawValue(skin))));
        if (!writeImage(path, ArtworkPainter::brandMark(skin, 512), error)) return false;
    }
    const QString bundle = root.filePath(text(MerchantIconCatalog::kBundleName));
    // The brand catalog is a valid but empty JSON list, in step with the empty brandLogos in the
    // manifest.
    if (!writeBytes(bundle + QStringLiteral("/MerchantIcons/catalog.json"), QByteArrayLiteral("[]\n"), error)) return false;
    if (!writeBytes(bundle + QStringLiteral("/PreparedMerchantIcons/catalog.json"), preparedCatalog().toJson(), error))
        return false;
    for (const PreparedEntry& entry : kPrepared) {
        // The folder name is spelled out here, while the manifest's picture list takes it from
        // kPreparedFolder; the two must agree or the manifest points at files that don't exist.
        const QString path = bundle + QStringLiteral("/PreparedMerchantIcons/%1.png").arg(QString::fromUtf8(entry.asset));
        if (!writeImage(path, ArtworkPainter::purposePicture(entry.asset, 256), error)) return false;
    }
    // Written last, so a new manifest appears only once every file it lists has been written.
    return writeBytes(root.filePath(QStringLiteral("artwork.json")), manifest().toJson(), error);
}

}  // namespace mossbridge
