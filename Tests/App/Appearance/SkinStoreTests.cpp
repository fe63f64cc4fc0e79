/*
 * Exercises the store that loads, saves and applies the skin preference, together with the desktop
 * icon file and the settings key that records which icon is shown. Each test starts with cleared
 * settings and a data folder of its own, so icon files and keys cannot leak from one test to the
 * next. An update passes from the store's signals to the settings, the application palette and,
 * for a store that manages it, the desktop icon. The later tests call the icon code directly to
 * check failures, caching and the command line.
 */
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "Appearance/AppResources.h"
#include "Appearance/FinderIcon.h"
#include "Appearance/SkinStore.h"
#include "Appearance/SystemColorScheme.h"
#include "Appearance/Theme.h"
#include "AppearanceTestSupport.h"

using namespace mossbridge;

// The skin store saving and switching, and the desktop icon that follows it.
class SkinStoreTests : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void loadsTheStoredPreferenceAndAppliesNothing();
    void updateSavesAndAppliesInOrder();
    void equalPreferenceSavesNothing();
    void paletteFollowsEverySkinInLightAndDark();
    void followSystemUsesTheDesktopsChoice();
    void iconsFollowTheSkinWhenManaged();
    void demoStoreNeverTouchesTheDesktopIcon();
    void showTouchesNothingWhenTheIconIsAlreadyShown();
    void showNoneWithoutACopyRemovesTheKey();
    void refusedRemovalKeepsTheKey();
    void refusedWriteKeepsTheKey();
    void skinIconsAreReadOnceAndMissingOnesAgain();
    void launchCommand_data();
    void launchCommand();

private:
    QTemporaryDir home_;
    // Handed to the stores by reference, so it has to outlive the store under test; cleanup keeps
    // that order.
    std::unique_ptr<QSettings> settings_;
    // Counts the runs of init, which Qt Test calls before each test function and each data row, so
    // that each gets its own names.
    int run_ = 0;
};

// A missing key reads as an empty string, which the command rows use to say that no icon is
// recorded.
static QString shown(QSettings& settings) { return settings.value(FinderIcon::kShownKey).toString(); }

// The data folder and the settings name take the same number, because the counter moves on only in
// the second use: data0 goes with store0, data1 with store1. The variable has to be set before a
// test asks for the icon's path. Clearing the resource directory undoes the override that some
// tests leave behind.
void SkinStoreTests::init() {
    qputenv("XDG_DATA_HOME", home_.filePath(QStringLiteral("data%1").arg(run_)).toUtf8());
    settings_ = AppearanceTest::memorySettings(QStringLiteral("store%1").arg(run_++));
    settings_->clear();
    AppResources::setDirectory({});
}

// The shared store goes first, since it works on the settings destroyed on the next line.
void SkinStoreTests::cleanup() {
    SkinStore::setShared(nullptr);
    settings_.reset();
}

void SkinStoreTests::loadsTheStoredPreferenceAndAppliesNothing() {
    settings_->setValue(QString::fromUtf8(SkinPreference::Keys::skin.data()), QStringLiteral("wisteria"));
    settings_->setValue(QString::fromUtf8(SkinPreference::Keys::appearance.data()), QStringLiteral("light"));
    // The text "no" does not switch the icon off: the preference expected below still has true in
    // its last field.
    settings_->setValue(QString::fromUtf8(SkinPreference::Keys::iconFollowsSkin.data()), QStringLiteral("no"));
    const QPalette before = QApplication::palette();
    // Built as a store that manages the desktop icon, so the missing icon file below shows that
    // construction alone writes nothing.
    SkinStore store(*settings_, true);
    QCOMPARE(store.preference(), (SkinPreference{Skin::wisteria, AppearanceMode::light, true}));
    QCOMPARE(QApplication::palette(), before);
    QVERIFY(!QFileInfo::exists(FinderIcon::customIconPath()));
}

void SkinStoreTests::updateSavesAndAppliesInOrder() {
    SkinStore& store = AppearanceTest::installStore(*settings_);
    // The settings start out empty, so whether the skin key is there tells if the save has
    // happened. "told" means the signal came first; "saved" in its place would mean the order had
    // been turned round.
    QStringList order;
    connect(&store, &SkinStore::preferenceChanged, this, [&] {
        // Observers hear of the change before it is saved and applied.
        order << (settings_->contains(QString::fromUtf8(SkinPreference::Keys::skin.data())) ? "saved" : "told");
    });
    connect(&store, &SkinStore::appearanceChanged, this, [&] { order << "applied"; });
    store.update({Skin::sky, AppearanceMode::light, false});
    QCOMPARE(order, (QStringList{"told", "applied"}));
    QCOMPARE(settings_->value(QString::fromUtf8(SkinPreference::Keys::skin.data())), QVariant(QStringLiteral("sky")));
    QCOMPARE(settings_->value(QString::fromUtf8(SkinPreference::Keys::appearance.data())), QVariant(QStringLiteral("light")));
    QCOMPARE(settings_->value(QString::fromUtf8(SkinPreference::Keys::iconFollowsSkin.data())), QVariant(false));
    QVERIFY(!store.isDark());
    QCOMPARE(QApplication::palette().color(QPalette::Window), Theme::color(Skins::palette(Skin::sky, false).window));
    // A new store on the same settings reads the same preference back.
    QCOMPARE(SkinStore(*settings_, false).preference(), store.preference());
}

// Updating with the preference already held has to stop early. The settings were cleared in init,
// so a single key found at the end would mean that the default had been written.
void SkinStoreTests::equalPreferenceSavesNothing() {
    SkinStore& store = AppearanceTest::installStore(*settings_);
    QSignalSpy told(&store, &SkinStore::preferenceChanged);
    QSignalSpy applied(&store, &SkinStore::appearanceChanged);
    store.update(store.preference());
    QCOMPARE(told.count(), 0);
    QCOMPARE(applied.count(), 0);
    QVERIFY(settings_->allKeys().isEmpty());
}

void SkinStoreTests::paletteFollowsEverySkinInLightAndDark() {
    SkinStore& store = AppearanceTest::installStore(*settings_);
    // Each pair of skin and mode is applied to the same store, so a color left over from the step
    // before would show up as a mismatch.
    for (Skin skin : allCases<Skin>()) {
        for (AppearanceMode mode : {AppearanceMode::light, AppearanceMode::dark}) {
            store.update({skin, mode, true});
            const bool dark = mode == AppearanceMode::dark;
            const SkinPalette& expected = Skins::palette(skin, dark);
            const QPalette palette = QApplication::palette();
            QCOMPARE(store.isDark(), dark);
            QCOMPARE(palette.color(QPalette::Window), Theme::color(expected.window));
            QCOMPARE(palette.color(QPalette::Base), Theme::color(expected.surface));
            QCOMPARE(palette.color(QPalette::Highlight), Theme::color(expected.accent));
            QCOMPARE(palette.color(QPalette::HighlightedText), Theme::color(expected.onAccent));
            // Text colors are looked up by light or dark alone and do not vary with the skin.
            QCOMPARE(palette.color(QPalette::WindowText), Theme::color(Skins::textColors(dark).primary));
            QCOMPARE(palette.color(QPalette::PlaceholderText), Theme::color(Skins::textColors(dark).secondary));
            QCOMPARE(Theme::canvas(), Theme::color(expected.window));
            QCOMPARE(Theme::sidebar(), Theme::color(expected.sidebar));
            QCOMPARE(Theme::selection(), Theme::color(expected.selection));
            QCOMPARE(Theme::spending(), Theme::color(expected.spending()));
            QCOMPARE(Theme::palette().front(), Theme::color(expected.accent));
            // The warning color also depends only on light or dark, so it is written out here as
            // two fixed values.
            QCOMPARE(Theme::warning(), Theme::color(dark ? RGB(0.91, 0.65, 0.49) : RGB(0.53, 0.30, 0.22)));
        }
    }
    // Entries 1 to 7 do not follow the skin; an index wraps, a negative one is gray.
    const auto palette = Theme::palette();
    QCOMPARE(int(palette.size()), 8);
    QCOMPARE(palette[1], Theme::color(RGB(0.48, 0.61, 0.48)));
    // With eight entries, index 8 wraps to 0 and index 9 to 1.
    QCOMPARE(Theme::paletteColor(8), palette[0]);
    QCOMPARE(Theme::paletteColor(9), palette[1]);
    QCOMPARE(Theme::paletteColor(-1), Theme::gray());
}

void SkinStoreTests::followSystemUsesTheDesktopsChoice() {
    // Without a desktop portal (as here) the platform's own palette decides.
    SkinStore& store = AppearanceTest::installStore(*settings_);
    store.update({Skin::forest, AppearanceMode::followMac, true});
    // Compared with the detected scheme and not with a fixed value, so the test holds on a light
    // and on a dark desktop.
    QCOMPARE(store.isDark(), SystemColorScheme::prefersDark());
    QCOMPARE(QApplication::palette().color(QPalette::Window),
             Theme::color(Skins::palette(Skin::forest, store.isDark()).window));
}

// Walks one managed store through a skin with its own icon, the skin without one, and the switch
// turned off. At each step the icon file and the settings key have to appear or go together.
void SkinStoreTests::iconsFollowTheSkinWhenManaged() {
    SkinStore& store = AppearanceTest::installStore(*settings_, true);
    store.update({Skin::sky, AppearanceMode::dark, true});
    QVERIFY(QFileInfo::exists(FinderIcon::customIconPath()));
    QCOMPARE(shown(*settings_), QStringLiteral("sky"));
    QVERIFY(store.dockIcon().has_value());
    QCOMPARE(QImage(FinderIcon::customIconPath()).size(), QSize(256, 256));

    store.update({Skin::forest, AppearanceMode::dark, true});  // forest is the application's own icon
    QVERIFY(!QFileInfo::exists(FinderIcon::customIconPath()));
    QVERIFY(!settings_->contains(FinderIcon::kShownKey));
    QVERIFY(!store.dockIcon().has_value());

    // Puts a skin icon back first, so that turning the switch off has a file and a key to remove.
    store.update({Skin::bordeaux, AppearanceMode::dark, true});
    QCOMPARE(shown(*settings_), QStringLiteral("bordeaux"));
    store.update({Skin::bordeaux, AppearanceMode::dark, false});  // the switch off gives the own icon back
    QVERIFY(!QFileInfo::exists(FinderIcon::customIconPath()));
    QVERIFY(!settings_->contains(FinderIcon::kShownKey));
}

// The second argument false makes a store that does not manage the desktop icon: its window icon
// changes, but no file is written and no key is set.
void SkinStoreTests::demoStoreNeverTouchesTheDesktopIcon() {
    SkinStore& store = AppearanceTest::installStore(*settings_, false);
    store.update({Skin::turquoise, AppearanceMode::dark, true});
    QVERIFY(store.dockIcon().has_value());  // the window icon still follows
    QVERIFY(!QFileInfo::exists(FinderIcon::customIconPath()));
    QVERIFY(!settings_->contains(FinderIcon::kShownKey));
}

// The file is overwritten with a marker text, so a second request for the same skin that wrote
// anything would destroy the marker. When the file is deleted the key still says sky, so the key
// alone cannot decide that nothing needs doing; the file has to exist as well.
void SkinStoreTests::showTouchesNothingWhenTheIconIsAlreadyShown() {
    QVERIFY(FinderIcon::show(Skin::sky, *settings_));
    QFile copy(FinderIcon::customIconPath());
    QVERIFY(copy.open(QIODevice::WriteOnly | QIODevice::Truncate));
    copy.write("user's own");
    copy.close();
    QVERIFY(FinderIcon::show(Skin::sky, *settings_));
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), QByteArray("user's own"));
    copy.close();
    // Once the copy has gone, the icon is set again.
    QVERIFY(QFile::remove(FinderIcon::customIconPath()));
    QVERIFY(FinderIcon::show(Skin::sky, *settings_));
    QCOMPARE(QImage(FinderIcon::customIconPath()).size(), QSize(256, 256));
}

// The data folder is new, so there is no icon file to delete. That counts as success, and the
// stale key is dropped.
void SkinStoreTests::showNoneWithoutACopyRemovesTheKey() {
    settings_->setValue(FinderIcon::kShownKey, QStringLiteral("slate"));
    QVERIFY(FinderIcon::show(std::nullopt, *settings_));
    QVERIFY(!settings_->contains(FinderIcon::kShownKey));
}

// The key follows the outcome: a removal that fails leaves the key naming the icon still shown.
void SkinStoreTests::refusedRemovalKeepsTheKey() {
    QVERIFY(QDir().mkpath(FinderIcon::customIconPath() + "/blocked"));  // a folder cannot be removed as a file
    settings_->setValue(FinderIcon::kShownKey, QStringLiteral("sky"));
    QVERIFY(!FinderIcon::show(std::nullopt, *settings_));
    QCOMPARE(shown(*settings_), QStringLiteral("sky"));
}

// A folder standing at the icon's path makes the write fail. The key must go on saying sky and not
// wisteria, since it names the icon shown and not the one asked for.
void SkinStoreTests::refusedWriteKeepsTheKey() {
    QVERIFY(QDir().mkpath(FinderIcon::customIconPath() + "/blocked"));
    settings_->setValue(FinderIcon::kShownKey, QStringLiteral("sky"));
    QVERIFY(!FinderIcon::show(Skin::wisteria, *settings_));
    QCOMPARE(shown(*settings_), QStringLiteral("sky"));
    // A skin icon that is missing from the resources refuses too.
    QTemporaryDir empty;
    AppResources::setDirectory(empty.path());
    QVERIFY(!FinderIcon::show(Skin::slate, *settings_));
    QCOMPARE(shown(*settings_), QStringLiteral("sky"));
}

// A picture that was found is kept, but a miss is not remembered. The first lookup fails, the
// second finds the file saved meanwhile, and the third still gets the red picture after the file
// has been deleted.
void SkinStoreTests::skinIconsAreReadOnceAndMissingOnesAgain() {
    QTemporaryDir resources;
    AppResources::setDirectory(resources.path());
    QVERIFY(QDir().mkpath(resources.filePath("SkinIcons")));
    SkinStore store(*settings_, false);
    QVERIFY(!store.bundledIcon(Skin::sky).has_value());
    QImage icon(16, 16, QImage::Format_ARGB32);
    icon.fill(Qt::red);
    QVERIFY(icon.save(resources.filePath("SkinIcons/icon-sky.png")));
    QVERIFY(store.bundledIcon(Skin::sky).has_value());  // looked up again
    QVERIFY(QFile::remove(resources.filePath("SkinIcons/icon-sky.png")));
    QCOMPARE(store.bundledIcon(Skin::sky)->pixelColor(0, 0), QColor(Qt::red));  // kept from the first read
}

void SkinStoreTests::launchCommand_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");  // -1: not asked
    QTest::addColumn<QString>("shownAfter");
    QTest::newRow("not asked") << QStringList{"mossbridge", "--demo"} << -1 << QString();
    // The option with no value after it is treated as if it had not been given.
    QTest::newRow("last argument") << QStringList{"mossbridge", "--show-finder-icon"} << -1 << QString();
    // The skin that uses the application's own icon is not accepted by name; "none" is the word
    // for that.
    QTest::newRow("forest is unknown") << QStringList{"mossbridge", "--show-finder-icon", "forest"} << 2 << QString();
    // Names are matched exactly, so "Sky" fails where "sky" succeeds.
    QTest::newRow("display name is unknown") << QStringList{"mossbridge", "--show-finder-icon", "Sky"} << 2 << QString();
    // The first occurrence decides: the later "bad" is not looked at, or the status would be 2.
    QTest::newRow("sky") << QStringList{"mossbridge", "--show-finder-icon", "sky", "--show-finder-icon", "bad"} << 0
                         << QStringLiteral("sky");
    QTest::newRow("none") << QStringList{"mossbridge", "--show-finder-icon", "none"} << 0 << QString();
}

void SkinStoreTests::launchCommand() {
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, shownAfter);
    // The settings are passed as a function that returns them, so the command can ask for them
    // when it needs them. An empty result means that the command was not asked for, and is mapped
    // to -1 to fit the data column.
    const auto result = FinderIcon::runCommand(arguments, [this]() -> QSettings& { return *settings_; });
    QCOMPARE(result.value_or(-1), status);
    QCOMPARE(shown(*settings_), shownAfter);
    // The icon file must exist exactly when a skin is recorded.
    QCOMPARE(QFileInfo::exists(FinderIcon::customIconPath()), !shownAfter.isEmpty());
}

QTEST_MAIN(SkinStoreTests)
#include "SkinStoreTests.moc"
