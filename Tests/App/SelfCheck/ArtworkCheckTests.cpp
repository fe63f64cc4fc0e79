// The self-check's artwork step against a copy of the shipped resources folder: the intact copy passes, and each
// kind of damage to what the manifest lists fails with its sentence.

#include <functional>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include "Appearance/AppResources.h"
#include "Appearance/MerchantIcons.h"
#include "SelfCheck/ArtworkCheck.h"
#include "SelfCheck/PackagedAppCheck.h"

using namespace mossbridge;

namespace {

using Damage = std::function<void(const QDir& folder)>;

// Recreates the files below one folder under another, keeping their relative paths. Folders are
// made only where a file needs them, so an empty folder is not carried over. QFile::copy does not
// replace an existing file, so the target must not already hold files of the same names.
void copyFolder(const QString& from, const QString& to) {
    QDirIterator files(from, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString source = files.next();
        // With from as /res, the source /res/SkinIcons/icon-sky.png becomes SkinIcons/icon-sky.png
        // under the target folder.
        const QString target = to + "/" + QDir(from).relativeFilePath(source);
        // QFile::copy does not create folders, so the parent has to exist first; mkpath also
        // succeeds when it is already there.
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile::copy(source, target);
    }
}

// Replaces the whole content, or creates the file if its folder exists. A failed open leaves the
// path as it was.
void overwrite(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(bytes);
}

// Hands the parsed manifest to the edit, which changes it in place, then writes it back. Keys the
// edit does not touch keep their values, so a row damages one entry at a time.
void editManifest(const QDir& folder, const std::function<void(QJsonObject&)>& edit) {
    QFile file(folder.filePath("artwork.json"));
    file.open(QIODevice::ReadOnly);
    QJsonObject manifest = QJsonDocument::fromJson(file.readAll()).object();
    // Released before overwrite opens the same path for writing.
    file.close();
    edit(manifest);
    overwrite(folder.filePath("artwork.json"), QJsonDocument(manifest).toJson());
}

// The rows compare whole sentences, so a change of wording in the check has to be made here too.
const QString kCatalogText = "The installed app did not load its bundled merchant catalog from share/mossbridge.";

}  // namespace

// Lets a QtTest data column hold the function type. It has to stand at global scope and before the
// first addColumn<Damage>.
Q_DECLARE_METATYPE(Damage)

class ArtworkCheckTests : public QObject {
    Q_OBJECT

private slots:
    // The catalog is read once per process, so it is pointed at the copy before anything reads it.
    void initTestCase() {
        const QString shipped = AppResources::directory();
        QVERIFY2(!shipped.isEmpty(), "the resources folder was not found");
        QVERIFY(copy_.isValid());
        copyFolder(shipped, copy_.path());
        AppResources::setDirectory(copy_.path());
        AppResources::configureMerchantIcons();
        // If this fails, QtTest runs none of the test functions, so a catalog that did not load is
        // reported once, here.
        QVERIFY(MerchantIconCatalog::shared().bundle().has_value());
    }

    void intactCopyPasses() {
        QCOMPARE(ArtworkCheck::run(copy_.path()), int(MerchantIconCatalog::brands().size()));
        // Keeps the comparison above from passing as 0 against 0 when no brands were loaded.
        QVERIFY(ArtworkCheck::run(copy_.path()) > 0);
    }

    void damageFails_data() {
        QTest::addColumn<Damage>("damage");
        QTest::addColumn<QString>("text");
        QTest::newRow("no manifest") << Damage([](const QDir& d) { QFile::remove(d.filePath("artwork.json")); })
                                     << kCatalogText;
        QTest::newRow("manifest not JSON") << Damage([](const QDir& d) { overwrite(d.filePath("artwork.json"), "{"); })
                                           << kCatalogText;
        // The catalog was already loaded in initTestCase, so the file on disk now disagrees with
        // the brands in memory.
        QTest::newRow("a brand added on disk")
            << Damage([](const QDir& d) {
                   overwrite(d.filePath("Mossbridge_MossbridgeCore.bundle/MerchantIcons/catalog.json"),
                             R"([{"asset":"extra","names":["Extra"]}])");
               })
            << kCatalogText;
        // The file still exists and starts with the first four bytes of a PNG signature, but holds
        // no picture to decode.
        QTest::newRow("skin icon truncated")
            << Damage([](const QDir& d) { overwrite(d.filePath("SkinIcons/icon-sky.png"), "\x89PNG"); })
            << "The installed app's artwork file SkinIcons/icon-sky.png is missing or damaged.";
        QTest::newRow("application icon missing") << Damage([](const QDir& d) { QFile::remove(d.filePath("mossbridge.png")); })
                                                  << "The installed app's artwork file mossbridge.png is missing or damaged.";
        // This is a complete PNG that decodes; at 10 by 10 only its size and content differ from
        // the shipped one.
        QTest::newRow("prepared picture at the wrong size")
            << Damage([](const QDir& d) {
                   QImage small(10, 10, QImage::Format_ARGB32);
                   small.fill(Qt::red);
                   small.save(d.filePath("Mossbridge_MossbridgeCore.bundle/PreparedMerchantIcons/prepared-atm.png"));
               })
            << "The installed app's artwork file Mossbridge_MossbridgeCore.bundle/PreparedMerchantIcons/prepared-atm.png "
               "is missing or damaged.";
        // The icon file stays in place and only its manifest entry changes; the sentence quotes
        // the entry as listed.
        QTest::newRow("listed file outside the folder")
            << Damage([](const QDir& d) {
                   editManifest(d, [](QJsonObject& m) { m["applicationIcon"] = "../elsewhere.png"; });
               })
            << "The installed app's artwork file ../elsewhere.png is missing or damaged.";
        QTest::newRow("listed brand logo missing")
            << Damage([](const QDir& d) {
                   editManifest(d, [](QJsonObject& m) { m["brandLogos"] = QJsonArray{"MerchantIcons/acme.png"}; });
               })
            << "The installed app is missing consumer artwork.";
        // The picture stays on disk and only its entry goes. toArray returns a copy, so the
        // shortened array must be stored back.
        QTest::newRow("prepared picture not listed")
            << Damage([](const QDir& d) {
                   editManifest(d, [](QJsonObject& m) {
                       QJsonArray pictures = m["preparedPictures"].toArray();
                       pictures.removeFirst();
                       m["preparedPictures"] = pictures;
                   });
               })
            << "The installed app could not load prepared merchant artwork.";
    }
    void damageFails() {
        QFETCH(Damage, damage);
        QFETCH(QString, text);
        // Each row damages a fresh copy of the intact one, so rows do not add up.
        QTemporaryDir saved;
        copyFolder(copy_.path(), saved.path());
        damage(QDir(copy_.path()));
        // Stays empty when the check does not throw, so damage that goes unnoticed shows up as an
        // empty text against the expected sentence.
        QString failure;
        try {
            ArtworkCheck::run(copy_.path());
        } catch (const PackagedAppCheck::CheckFailed& error) {
            failure = error.text();
        }
        // Restoring comes before the comparison because a failing QCOMPARE returns at once and
        // would leave the damage for the next row. The folder is removed first since copyFolder
        // does not overwrite; its mkpath then makes the folder again at the same path.
        QDir(copy_.path()).removeRecursively();
        copyFolder(saved.path(), copy_.path());
        QCOMPARE(failure, text);
    }

private:
    // Lives as long as the test object, because the resources directory set in initTestCase points
    // into it for all the tests.
    QTemporaryDir copy_;
};

QTEST_MAIN(ArtworkCheckTests)
#include "ArtworkCheckTests.moc"
