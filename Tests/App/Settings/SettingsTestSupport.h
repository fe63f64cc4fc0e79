#pragma once

// What the Settings screen tests share: finding the shown tab's content and choosing a tab as a click would.

#include <QAbstractButton>
#include <QCoreApplication>
#include <QTest>

#include "Settings/SettingsView.h"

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

}  // namespace mossbridge::testing
