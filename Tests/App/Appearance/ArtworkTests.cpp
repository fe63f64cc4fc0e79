/*
 * Checks the artwork in the resource folder against a fresh run of the code that draws it, then
 * against the catalog that looks pictures up by merchant name. The folder is found once, before
 * the first test, and the later tests read from it through one shared path. With
 * MOSSBRIDGE_WRITE_ARTWORK set, the lookup is skipped and the program writes the artwork to the
 * given folder. The last test needs no files, since it asks the painter directly.
 */
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include "Appearance/AppResources.h"
#include "Appearance/ArtworkFiles.h"
#include "Appearance/ArtworkPainter.h"
#include "Appearance/MerchantIcons.h"

using namespace mossbridge;

// The shipped artwork in the repository's "Resources" folder: that it is what the painter draws, that the
// manifest lists every file, and that the prepared pictures are reachable through their names.
class ArtworkTests : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void regenerateWhenAsked();
    void shippedFilesAgreeWithThePainter();
    void manifestListsFilesThatLoad();
    void preparedPicturesLeadBackFromTheirFirstName();
    void brandListShipsNoLogos();
    void markAndPicturesAreDrawn();

private:
    // Set once in initTestCase, and left empty when MOSSBRIDGE_WRITE_ARTWORK is set.
    QString resources_;
};

// Gives empty bytes for a file that can't be opened, so a missing manifest parses to an empty
// object and the checks on its entries fail.
static QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Counts a pixel with any alpha above zero as a whole one, so the soft edges of a glyph weigh as
// much as its inside.
static int opaquePixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0) ++count;
    return count;
}

void ArtworkTests::initTestCase() {
    if (!qEnvironmentVariableIsEmpty("MOSSBRIDGE_WRITE_ARTWORK")) return;
    resources_ = AppResources::directory();
    // A failure here makes Qt Test pass over the test functions, so none of them runs against a
    // missing folder.
    QVERIFY2(!resources_.isEmpty(), "the Resources folder is not found above the test program");
}

// MOSSBRIDGE_WRITE_ARTWORK=<folder> writes the artwork there instead of testing (scripts/generate-artwork.sh).
void ArtworkTests::regenerateWhenAsked() {
    const QString target = qEnvironmentVariable("MOSSBRIDGE_WRITE_ARTWORK");
    if (target.isEmpty()) QSKIP("MOSSBRIDGE_WRITE_ARTWORK not set");
    QString error;
    QVERIFY2(ArtworkFiles::write(target, &error), qPrintable(error));
}

// Draws the whole set into a temporary folder and compares it with the shipped one, so a change to
// what gets written needs the shipped files written again.
void ArtworkTests::shippedFilesAgreeWithThePainter() {
    QTemporaryDir fresh;
    QString error;
    QVERIFY2(ArtworkFiles::write(fresh.path(), &error), qPrintable(error));
    for (const char* file : {"artwork.json", "Mossbridge_MossbridgeCore.bundle/MerchantIcons/catalog.json",
                             "Mossbridge_MossbridgeCore.bundle/PreparedMerchantIcons/catalog.json"}) {
        // The lists are compared byte for byte: even a different order of entries or other white
        // space fails.
        QCOMPARE(readAll(resources_ + "/" + file), readAll(fresh.path() + "/" + file));
    }
    // Pictures: the same size and nearly the same pixels (glyph rasterising may differ by a shade).
    const QJsonObject manifest = QJsonDocument::fromJson(readAll(fresh.path() + "/artwork.json")).object();
    // The names come from the freshly written manifest, so a picture that is drawn now but was
    // never shipped fails as a null image below.
    QStringList pictures{manifest["applicationIcon"].toString()};
    for (const auto& value : manifest["skinIcons"].toObject()) pictures << value.toString();
    for (const auto& value : manifest["preparedPictures"].toArray()) pictures << value.toString();
    for (const QString& picture : pictures) {
        const QImage shipped(resources_ + "/" + picture), drawn(fresh.path() + "/" + picture);
        QVERIFY2(!shipped.isNull(), qPrintable(picture));
        QCOMPARE(shipped.size(), drawn.size());
        const int a = opaquePixels(shipped), b = opaquePixels(drawn);
        // The tolerance is a fiftieth of the larger count, in whole numbers: with 10000 and 9800
        // pixels, 200 is allowed and the pair passes, while 9799 fails.
        QVERIFY2(std::abs(a - b) <= std::max(a, b) / 50, qPrintable(picture));
    }
}

void ArtworkTests::manifestListsFilesThatLoad() {
    const QJsonObject manifest = QJsonDocument::fromJson(readAll(resources_ + "/artwork.json")).object();
    // QJsonObject gives its keys sorted, so this list must stay in alphabetical order.
    QCOMPARE(manifest["skinIcons"].toObject().keys(),
             (QStringList{"bordeaux", "sky", "slate", "turquoise", "wisteria"}));
    // An image that can't be loaded has the size 0 × 0, so comparing sizes also proves that the
    // file loads.
    QCOMPARE(QImage(resources_ + "/" + manifest["applicationIcon"].toString()).size(), QSize(512, 512));
    for (const auto& value : manifest["skinIcons"].toObject())
        QCOMPARE(QImage(resources_ + "/" + value.toString()).size(), QSize(512, 512));
    // Must stay in step with the number of brands that preparedPicturesLeadBackFromTheirFirstName
    // expects.
    QCOMPARE(manifest["preparedPictures"].toArray().size(), 20);
    for (const auto& value : manifest["preparedPictures"].toArray())
        QCOMPARE(QImage(resources_ + "/" + value.toString()).size(), QSize(256, 256));
    QVERIFY(manifest["brandLogos"].toArray().isEmpty());
}

void ArtworkTests::preparedPicturesLeadBackFromTheirFirstName() {
    const auto catalog = MerchantIconCatalog::Catalog::load(
        MerchantIconCatalog::findResourceBundle({resources_.toStdString()}));
    QCOMPARE(int(catalog.brands().size()), 20);
    for (const auto& brand : catalog.brands()) {
        QVERIFY(brand.asset.starts_with("prepared-"));
        QVERIFY(!brand.names.empty());
        // The lookup gets only the name and the kind, so a first name that led to another brand's
        // picture would fail here.
        const auto descriptor =
            MerchantIconCatalog::descriptor(brand.names.front(), std::nullopt, TransactionKind::expense, catalog);
        // A missing logo becomes an empty string, which can't match an asset that has just been
        // checked to start with "prepared-".
        QCOMPARE(descriptor.logo.value_or(""), brand.asset);
        QVERIFY2(catalog.logoPath(brand.asset).has_value(), brand.asset.c_str());
    }
    // Every purpose asset the rules can name is drawn, except the purposes that only a list can name.
    for (const auto& asset : MerchantIconCatalog::purposeAssets())
        QVERIFY2(catalog.logoPath(asset).has_value() || asset == "prepared-college-transcript", asset.c_str());
    // A transfer without a purpose gets the person-payment picture.
    const auto transfer = MerchantIconCatalog::descriptor("Savings", std::nullopt, TransactionKind::transfer, catalog);
    QVERIFY(catalog.logoPath(*transfer.logo).has_value());
}

void ArtworkTests::brandListShipsNoLogos() {
    QCOMPARE(QJsonDocument::fromJson(readAll(resources_ + "/Mossbridge_MossbridgeCore.bundle/MerchantIcons/catalog.json"))
                 .array()
                 .size(),
             0);
    // Besides the empty list, the loaded catalog itself must find no picture under these names.
    const auto catalog = MerchantIconCatalog::Catalog::load(
        MerchantIconCatalog::findResourceBundle({resources_.toStdString()}));
    for (const char* asset : {"zelle", "venmo", "cashapp", "paypal", "consumer-apple-cash"})
        QVERIFY(!catalog.logoPath(asset).has_value());
}

void ArtworkTests::markAndPicturesAreDrawn() {
    for (Skin skin : allCases<Skin>()) {
        const QImage mark = ArtworkPainter::brandMark(skin, 128);
        QCOMPARE(qAlpha(mark.pixel(0, 0)), 0);  // outside the rounded corner
        const QColor middle = mark.pixelColor(64, 4);  // the tile near its top edge
        const RGB top = Skins::iconColors(skin).tileTop;
        // Channels run from 0 to 1, so 0.03 allows 7 steps of 255 (0.027) but not 8 (0.031).
        QVERIFY(std::abs(middle.redF() - top.red) < 0.03 && std::abs(middle.blueF() - top.blue) < 0.03);
    }
    for (const auto& asset : MerchantIconCatalog::purposeAssets()) {
        ArtworkPainter::Pictogram pictogram{};
        QVERIFY2(ArtworkPainter::pictogram(asset, &pictogram), asset.c_str());
        const QImage picture = ArtworkPainter::purposePicture(asset, 64);
        // Of 64 × 64 = 4096 pixels, more than 4096 / 20 = 204 and fewer than all must be painted,
        // so an empty picture and a fully covered square both fail.
        const int drawn = opaquePixels(picture);
        // A glyph, not a ligature's letters spelled out and not nothing.
        QVERIFY2(drawn > 64 * 64 / 20 && drawn < 64 * 64, asset.c_str());
    }
}

QTEST_MAIN(ArtworkTests)
#include "ArtworkTests.moc"
