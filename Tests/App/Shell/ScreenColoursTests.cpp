// Every screen follows a change of skin and of light and dark at once, with nothing of its own to do: after the
// change, each label of the open screen shows a colour of the new appearance (a colour of the application's
// palette or one of the theme's inks). A label that kept a copy of a colour from before the change shows one that
// belongs to neither, and so does a label the change never reached.

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QSet>
#include <QTabBar>
#include <QTest>

#include "AppTestSupport.h"
#include "Appearance/SkinStore.h"
#include "Appearance/Theme.h"
#include "Runtime/LedgerRuntime.h"
#include "Shell/MainWindow.h"
#include "Updates/UpdateController.h"

using namespace mossbridge;
using mossbridge::testing::AppFixture;

namespace {

// The colours the appearance now in force gives out.
QSet<QRgb> appearanceColours() {
    QSet<QRgb> colours;
    const QPalette palette = QApplication::palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            colours.insert(palette.color(group, QPalette::ColorRole(role)).rgba());
        }
    }
    for (const QColor& ink : {Theme::canvas(), Theme::sidebar(), Theme::surface(), Theme::accent(), Theme::onAccent(),
                              Theme::selection(), Theme::spending(), Theme::primaryText(), Theme::secondaryText(),
                              Theme::red(), Theme::orange(), Theme::gray(), Theme::warning()}) {
        colours.insert(ink.rgba());
    }
    for (int slot = 0; slot < 12; ++slot) colours.insert(Theme::paletteColor(slot).rgba());
    return colours;
}

// The labels on screen whose text colour is not the appearance's.
QStringList staleLabels(QWidget& root) {
    const QSet<QRgb> colours = appearanceColours();
    QStringList stale;
    for (QLabel* label : root.findChildren<QLabel*>()) {
        if (!label->isVisibleTo(&root) || label->text().isEmpty()) continue;
        const QColor shown = label->palette().color(label->foregroundRole());
        if (!colours.contains(shown.rgba())) stale << "\"" + label->text().left(40) + "\" in " + shown.name(QColor::HexArgb);
    }
    return stale;
}

}  // namespace

class ScreenColoursTests : public QObject {
    Q_OBJECT

private slots:
    void everyScreenFollowsSkinAndMode_data();
    void everyScreenFollowsSkinAndMode();
    void cleanupTestCase() { SkinStore::shared().update({Skin::forest, AppearanceMode::light, false}); }
};

void ScreenColoursTests::everyScreenFollowsSkinAndMode_data() {
    QTest::addColumn<int>("section");
    for (AppSection section : kAllSections) {
        QTest::newRow(rawValue(section).data()) << int(section);
    }
}

void ScreenColoursTests::everyScreenFollowsSkinAndMode() {
    QFETCH(int, section);
    SkinStore::shared().update({Skin::forest, AppearanceMode::light, false});
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    UpdateController updates(runtime.get());
    runtime->setSection(AppSection(section));
    MainWindow window(*runtime, updates);
    window.resize(1240, 820);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(50);
    QStringList before = staleLabels(window);
    QVERIFY2(before.isEmpty(), qPrintable(before.join('\n')));

    const struct {
        Skin skin;
        AppearanceMode mode;
    } kChanges[] = {{Skin::wisteria, AppearanceMode::dark}, {Skin::bordeaux, AppearanceMode::light}};
    for (const auto& change : kChanges) {
        SkinStore::shared().update({change.skin, change.mode, false});
        QTest::qWait(50);
        const QString skin = QString::fromLatin1(rawValue(change.skin).data());
        QStringList stale = staleLabels(window);
        QVERIFY2(stale.isEmpty(), qPrintable(skin + ": " + stale.join('\n')));
        // The screen's other tabs, built before the change or after it.
        QWidget* screen = window.currentScreen();
        QVERIFY(screen);
        for (QTabBar* tabs : screen->findChildren<QTabBar*>()) {
            for (int i = 0; i < tabs->count(); ++i) {
                tabs->setCurrentIndex(i);
                QTest::qWait(20);
                stale = staleLabels(window);
                QVERIFY2(stale.isEmpty(), qPrintable(skin + " / " + tabs->tabText(i) + ": " + stale.join('\n')));
            }
        }
        // Settings' own tab buttons; a click may rebuild them, so each is looked up again by its title.
        QStringList titles;
        for (QAbstractButton* tab : screen->findChildren<QAbstractButton*>()) {
            if (const QString title = tab->property("tabTitle").toString(); !title.isEmpty()) titles << title;
        }
        titles.removeDuplicates();
        for (const QString& title : titles) {
            for (QAbstractButton* tab : screen->findChildren<QAbstractButton*>()) {
                if (tab->property("tabTitle").toString() != title) continue;
                tab->click();
                break;
            }
            QTest::qWait(20);
            stale = staleLabels(window);
            QVERIFY2(stale.isEmpty(), qPrintable(skin + " / " + title + ": " + stale.join('\n')));
        }
    }
}

QTEST_MAIN(ScreenColoursTests)
#include "ScreenColoursTests.moc"
