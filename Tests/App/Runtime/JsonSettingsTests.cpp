// The settings file: Booleans stay Booleans, and the demo suite's file is apart from the user's.

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include "AppTestSupport.h"
#include "Runtime/JsonSettings.h"
#include "Runtime/LedgerRuntime.h"

using namespace mossbridge;
using mossbridge::testing::AppFixture;

// Writes settings through the application's own reader and writer, then checks the result from
// outside: by parsing the raw JSON, by reopening the file, or by comparing two files. Each test
// works in its own AppFixture folder, so no test depends on what another wrote.
class JsonSettingsTests : public QObject {
    Q_OBJECT

private slots:
    void booleansAndTextsStayApart();
    void damagedFileReadsAsEmpty();
    void demoSuiteIsAFileOfItsOwn();
};

void JsonSettingsTests::booleansAndTextsStayApart() {
    AppFixture fixture;
    const QString path = fixture.folder() + "/config/Mossbridge/Mossbridge.json";
    {
        // The inner scope ends this settings object before the file is read, since QSettings may
        // hold changes in memory until it syncs or is destroyed.
        auto settings = openJsonSettings(path);
        settings->setValue("Mossbridge.aiEnabled", false);
        settings->setValue("Mossbridge.aiAutoFile", "false");
        settings->setValue("Mossbridge.archiveFolder", "/home/me/Bank files");
        settings->setValue("Mossbridge.count", 3);
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    // The raw JSON types are checked because a QVariant holding the text "false" also converts to
    // false, which would hide a Boolean saved as text.
    QVERIFY(object.value("Mossbridge.aiEnabled").isBool());
    QVERIFY(object.value("Mossbridge.aiAutoFile").isString());
    QCOMPARE(object.value("Mossbridge.archiveFolder").toString(), QString("/home/me/Bank files"));

    auto settings = openJsonSettings(path);
    // The default is the opposite of the stored value, so false can only have come from the file.
    QCOMPARE(boolSetting(*settings, "Mossbridge.aiEnabled", true), false);
    // A text is not a Boolean: the switch reads as its default.
    QCOMPARE(boolSetting(*settings, "Mossbridge.aiAutoFile", true), true);
    // This key was not written above, so it covers a missing entry.
    QCOMPARE(boolSetting(*settings, "Mossbridge.aiTidyNames", true), true);
    QCOMPARE(settings->value("Mossbridge.count").toInt(), 3);
}

void JsonSettingsTests::damagedFileReadsAsEmpty() {
    AppFixture fixture;
    const QString path = fixture.folder() + "/Mossbridge.json";
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("{ not json");
    file.close();
    auto settings = openJsonSettings(path);
    QCOMPARE(settings->status(), QSettings::FormatError);
    QCOMPARE(boolSetting(*settings, "Mossbridge.aiEnabled", true), true);
}

void JsonSettingsTests::demoSuiteIsAFileOfItsOwn() {
    // Only the end of the path is compared, as the folders before it depend on the platform and
    // the user.
    QVERIFY(standardSettingsFile(false).endsWith("/Mossbridge/Mossbridge.json"));
    QVERIFY(standardSettingsFile(true).endsWith("/Mossbridge/Mossbridge.Demo.json"));

    AppFixture fixture;
    RuntimeOptions demo = fixture.options(true);
    demo.dataFolder.clear();
    demo.settingsFile = fixture.folder() + "/settings/Mossbridge.Demo.json";
    {
        // Both runtimes are alive together and write the same key, so a shared file would leave
        // one value for both and fail a comparison below.
        auto user = fixture.runtime();
        user->defaults().setValue("Mossbridge.appearance.skin.v1", "sky");
        LedgerRuntime demoRuntime(demo);
        demoRuntime.defaults().setValue("Mossbridge.appearance.skin.v1", "bordeaux");
    }
    QCOMPARE(openJsonSettings(fixture.settingsFile())->value("Mossbridge.appearance.skin.v1").toString(),
             QString("sky"));
    QCOMPARE(openJsonSettings(demo.settingsFile)->value("Mossbridge.appearance.skin.v1").toString(),
             QString("bordeaux"));
}

QTEST_MAIN(JsonSettingsTests)
#include "JsonSettingsTests.moc"
