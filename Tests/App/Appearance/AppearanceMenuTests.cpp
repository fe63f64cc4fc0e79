/*
 * Drives the appearance controls with synthetic mouse clicks and checks what reaches
 * SkinStore::shared(). Each test starts from the preference that init() installs, acts on a
 * control or on the store, then compares the whole preference or what a widget shows. The later
 * tests cover the button's popup: its opening and closing, its place on the screen, and a press on
 * the window behind it while it is open. The shared store links it all, so it must be installed
 * before a control is built.
 */
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include "Appearance/AppearanceMenu.h"
#include "Appearance/SkinStore.h"
#include "Appearance/Theme.h"
#include "AppearanceTestSupport.h"

using namespace mossbridge;

// The appearance controls change the preference through the one store, one field at a time.
class AppearanceMenuTests : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs init() before and cleanup() after each test function, and again for each data
    // row, so no preference carries over from one case to the next.
    void init();
    void cleanup();
    void skinDotChangesOnlyTheSkin();
    void clickingTheCurrentChoiceSavesNothing();
    void chooserChangesOnlyTheMode();
    void iconSwitchChangesOnlyTheSwitch();
    void exactlyOneDotAndOneSegmentAreChosen();
    void dotsShowTheAccentOfTheAppearanceInEffect();
    void twoBlocksAgree();
    void buttonOpensAndClosesThePanel();
    void panelOpenedNearTheScreensBottomLiesWholeOnIt();
    void clicksOnTheWindowWhileThePanelIsOpen_data();
    void clicksOnTheWindowWhileThePanelIsOpen();

private:
    // Held as a member because the store installed over these settings is used for the whole test,
    // after init() has returned.
    std::unique_ptr<QSettings> settings_;
    // Counts the calls of init(), giving each case its own settings name: menu0, menu1 and so on.
    // Each data row takes a number too.
    int run_ = 0;
};

// Clears the settings before the store is installed, then sets forest, light and switch off. The
// tests rely on these values: "unchanged" means equal to them, and a click on forest or light must
// count as no change.
void AppearanceMenuTests::init() {
    settings_ = AppearanceTest::memorySettings(QStringLiteral("menu%1").arg(run_++));
    settings_->clear();
    AppearanceTest::installStore(*settings_).update({Skin::forest, AppearanceMode::light, false});
}

// Takes the shared store away while settings_ still exists; the next init() replaces the settings
// only afterwards.
void AppearanceMenuTests::cleanup() { SkinStore::setShared(nullptr); }

void AppearanceMenuTests::skinDotChangesOnlyTheSkin() {
    AppearanceChoices choices;
    QTest::mouseClick(choices.dot(Skin::bordeaux), Qt::LeftButton);
    // Comparing the whole preference also proves that the mode and the switch kept their values.
    // The extra parentheses are needed because braces don't stop the preprocessor from splitting
    // macro arguments at commas.
    QCOMPARE(SkinStore::shared().preference(), (SkinPreference{Skin::bordeaux, AppearanceMode::light, false}));
    // The choice must already be in the settings right after the click, with no sync or shutdown
    // in between.
    QCOMPARE(settings_->value(QString::fromUtf8(SkinPreference::Keys::skin.data())).toString(), QStringLiteral("bordeaux"));
}

void AppearanceMenuTests::clickingTheCurrentChoiceSavesNothing() {
    AppearanceChoices choices;
    // Shown at a real size so that the layout places the chooser before segmentRect() is used to
    // aim the click.
    choices.resize(280, 200);
    choices.show();
    // Created after init() has made its own update, so it counts only what the two clicks cause.
    QSignalSpy told(&SkinStore::shared(), &SkinStore::preferenceChanged);
    QTest::mouseClick(choices.dot(Skin::forest), Qt::LeftButton);
    QTest::mouseClick(choices.chooser(), Qt::LeftButton, {}, choices.chooser()->segmentRect(AppearanceMode::light).center());
    QCOMPARE(told.count(), 0);
}

void AppearanceMenuTests::chooserChangesOnlyTheMode() {
    AppearanceChoices choices;
    choices.resize(280, 200);
    choices.show();
    QTest::mouseClick(choices.chooser(), Qt::LeftButton, {}, choices.chooser()->segmentRect(AppearanceMode::dark).center());
    QCOMPARE(SkinStore::shared().preference(), (SkinPreference{Skin::forest, AppearanceMode::dark, false}));
    // The theme must follow at once, without the test running the event loop in between.
    QVERIFY(Theme::isDark());
    QCOMPARE(choices.chooser()->selection(), AppearanceMode::dark);
    QCOMPARE(LightDarkChooser::segmentText(AppearanceMode::followMac), QStringLiteral("Follow system"));
}

void AppearanceMenuTests::iconSwitchChangesOnlyTheSwitch() {
    AppearanceChoices choices;
    QVERIFY(!choices.iconSwitch()->isChecked());
    QTest::mouseClick(choices.iconSwitch(), Qt::LeftButton);
    QCOMPARE(SkinStore::shared().preference(), (SkinPreference{Skin::forest, AppearanceMode::light, true}));
}

void AppearanceMenuTests::exactlyOneDotAndOneSegmentAreChosen() {
    AppearanceChoices choices;
    QMap<Skin, QRect> places;
    for (Skin skin : allCases<Skin>()) places[skin] = choices.dot(skin)->geometry();
    for (Skin chosen : {Skin::sky, Skin::wisteria}) {
        SkinStore::shared().update({chosen, AppearanceMode::light, false});
        // Counting the chosen dots over all skins catches a previous dot that kept its ring; the
        // check after the loop then shows that the one ring is on the right dot.
        int rings = 0;
        for (Skin skin : allCases<Skin>()) {
            rings += choices.dot(skin)->chosen() ? 1 : 0;
            QCOMPARE(choices.dot(skin)->geometry(), places[skin]);
        }
        QCOMPARE(rings, 1);
        QVERIFY(choices.dot(chosen)->chosen());
    }
    QCOMPARE(choices.dot(Skin::slate)->toolTip(), QStringLiteral("Charcoal and silver"));
    QCOMPARE(choices.dot(Skin::slate)->accessibleName(), QStringLiteral("Slate"));
}

// Looks at the sky dot while forest is the chosen skin: a dot keeps its own skin's accent, and
// only the change from light to dark moves it to the other palette.
void AppearanceMenuTests::dotsShowTheAccentOfTheAppearanceInEffect() {
    AppearanceChoices choices;
    QCOMPARE(choices.dot(Skin::sky)->swatchColor(), Theme::color(Skins::palette(Skin::sky, false).accent));
    SkinStore::shared().update({Skin::forest, AppearanceMode::dark, false});
    QCOMPARE(choices.dot(Skin::sky)->swatchColor(), Theme::color(Skins::palette(Skin::sky, true).accent));
}

// Neither block knows of the other, so a click in one can reach the second only through the shared
// store. The later update goes straight to the store and must reach both.
void AppearanceMenuTests::twoBlocksAgree() {
    AppearanceChoices popup, settingsTab;
    QTest::mouseClick(popup.iconSwitch(), Qt::LeftButton);
    QVERIFY(settingsTab.iconSwitch()->isChecked());
    // followMac differs from the light mode set in init(), so a chooser that missed the update
    // would fail.
    SkinStore::shared().update({Skin::slate, AppearanceMode::followMac, true});
    QCOMPARE(popup.chooser()->selection(), AppearanceMode::followMac);
    QCOMPARE(settingsTab.chooser()->selection(), AppearanceMode::followMac);
}

void AppearanceMenuTests::buttonOpensAndClosesThePanel() {
    QWidget window;
    auto* button = new AppearanceButton(&window);
    button->resize(button->sizeHint());
    window.show();
    // 0.12 is the opacity at rest and 0.18 the one while the panel is open; the test expects 0.12
    // again after closing.
    QCOMPARE(button->backgroundOpacity(), 0.12);
    QCOMPARE(button->toolTip(), QStringLiteral("Skins, light and dark, and the app icon"));
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(button->isOpen());
    QCOMPARE(button->backgroundOpacity(), 0.18);
    QCOMPARE(button->popup()->findChild<AppearancePanel*>()->width(), 300);
    // A choice inside the panel leaves it open.
    auto* choices = button->popup()->findChild<AppearanceChoices*>();
    QTest::mouseClick(choices->dot(Skin::sky), Qt::LeftButton);
    QVERIFY(button->isOpen());
    button->popup()->close();  // as the platform does on a click outside
    QVERIFY(!button->isOpen());
    QCOMPARE(button->backgroundOpacity(), 0.12);
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(button->isOpen());
    button->popup()->close();
}

void AppearanceMenuTests::panelOpenedNearTheScreensBottomLiesWholeOnIt() {
    QWidget window;
    auto* button = new AppearanceButton(&window);
    button->resize(button->sizeHint());
    window.resize(button->size());
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    // Leaves too little room below for the panel. QRect::bottom() is the last row inside the
    // rectangle: on an 800 by 600 area at the origin with a button 32 high, y is 599 - 32 - 10 =
    // 557.
    window.move(room.left() + 10, room.bottom() - button->height() - 10);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(button->isOpen());
    const QRect panel = button->popup()->frameGeometry();
    QVERIFY2(room.contains(panel), qPrintable(QStringLiteral("panel %1,%2 %3x%4 on a screen of %5x%6").arg(panel.x()).arg(panel.y()).arg(panel.width()).arg(panel.height()).arg(room.width()).arg(room.height())));
    // Still beside the button, raised only as far as the edge needs.
    QCOMPARE(panel.left(), button->mapToGlobal(QPoint(button->width() + 8, 0)).x());
    // Both edges are inclusive, so equality puts the panel's last row on the last usable row of
    // the screen.
    QCOMPARE(panel.bottom(), room.bottom());
    button->popup()->close();
}

// Qt Test pairs this with the test of the same name without "_data" and runs that once per row.
// The column's name and type must match the QFETCH there.
void AppearanceMenuTests::clicksOnTheWindowWhileThePanelIsOpen_data() {
    QTest::addColumn<bool>("onTheButton");
    // The press reaches the window as the platform delivers it: through the open popup, which closes.
    QTest::newRow("on-the-button-closes-the-panel") << true;
    QTest::newRow("elsewhere-closes-it") << false;
}

void AppearanceMenuTests::clicksOnTheWindowWhileThePanelIsOpen() {
    QFETCH(bool, onTheButton);
    QWidget window;
    // The other button sits above the appearance button, clear of the panel, which opens beside the button and
    // downwards.
    auto* column = new QVBoxLayout(&window);
    auto* other = new QPushButton(QStringLiteral("Elsewhere"), &window);
    auto* button = new AppearanceButton(&window);
    column->addWidget(other);
    column->addWidget(button);
    window.resize(400, 120);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The cast gives both branches of the conditional a common pointer type.
    QWidget* target = onTheButton ? static_cast<QWidget*>(button) : other;
    const QPoint at = target->mapTo(&window, target->rect().center());

    // Clicks go to the QWindow, not the widget, so they pass through Qt's window-level handling,
    // where an open popup gets the press first. A click sent to the widget itself would skip that
    // step.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, button->mapTo(&window, button->rect().center()));
    QTRY_VERIFY(button->isOpen());
    // For the "elsewhere" row the point must lie outside the popup, or the press would land in the
    // panel and prove nothing. The button row is exempt from this check.
    QVERIFY(!button->popup()->geometry().contains(window.mapToGlobal(at)) || onTheButton);
    QTest::mousePress(window.windowHandle(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {}, at);
    // Gives queued events time to run, so that a panel reopened by the same press would be caught
    // by the next check.
    QTest::qWait(50);
    QVERIFY(!button->isOpen());
    // The next click on the button opens it again.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, button->mapTo(&window, button->rect().center()));
    QTRY_VERIFY(button->isOpen());
    button->popup()->close();
}

// The class with Q_OBJECT is defined in this .cpp, so moc's output has to be included below it.
QTEST_MAIN(AppearanceMenuTests)
#include "AppearanceMenuTests.moc"
