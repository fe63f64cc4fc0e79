#pragma once

// What the Settings screen tests share: the demo household's window showing Settings, finding the shown tab's
// content and choosing a tab as a click would.

#include <functional>
#include <memory>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QTest>

#include "AppTestSupport.h"
#include "Appearance/SkinStore.h"
#include "Runtime/LedgerRuntime.h"
#include "Settings/SettingsView.h"
#include "Shell/MainWindow.h"
#include "Updates/UpdateController.h"

namespace mossbridge::testing {

inline QWidget* content(SettingsView& view) { return view.findChild<QWidget*>("settingsContent"); }

// Clicks the tab's button and lets its new content show.
inline void chooseTab(SettingsView& view, const QString& title) {
    auto* button = view.findChild<QAbstractButton*>("tab:" + title);
    QVERIFY(button);
    button->click();
    QCOMPARE(view.settingsTab(), title);
    QCoreApplication::processEvents();
}

// The main window over the demo household, at the default size, showing Settings in the current appearance.
struct SettingsWindow {
    SettingsWindow()
        : runtime(fixture.runtimeWithDemoLedger()), updates(runtime.get()), window(*runtime, updates) {
        window.resize(1240, 820);
        window.show();
        runtime->setSection(AppSection::settings);
        QCoreApplication::processEvents();
        view = window.findChild<SettingsView*>();
    }

    AppFixture fixture;
    std::unique_ptr<LedgerRuntime> runtime;
    UpdateController updates;
    MainWindow window;
    SettingsView* view = nullptr;
};

// Runs `look` over a fresh Settings window in light, then in dark ("-light" or "-dark" for picture names), and
// puts the appearance back as it was.
inline void inLightAndDark(const std::function<void(SettingsWindow& shown, const QString& suffix)>& look) {
    const SkinPreference before = SkinStore::shared().preference();
    for (const bool dark : {false, true}) {
        SkinPreference preference = before;
        preference.appearance = dark ? AppearanceMode::dark : AppearanceMode::light;
        SkinStore::shared().update(preference);
        SettingsWindow shown;
        QVERIFY(shown.view);
        look(shown, dark ? QStringLiteral("-dark") : QStringLiteral("-light"));
        if (QTest::currentTestFailed()) break;
    }
    SkinStore::shared().update(before);
}

}  // namespace mossbridge::testing
