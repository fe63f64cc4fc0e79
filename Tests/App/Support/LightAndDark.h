#pragma once

// Pictures of a widget in the light and in the dark appearance, saved as NAME-light.png and NAME-dark.png under
// $MOSSBRIDGE_SCREENSHOT_DIR when that is set, to look at; the light appearance is put back afterwards.

#include <QDir>
#include <QString>
#include <QTest>
#include <QWidget>

#include "Appearance/SkinStore.h"

namespace mossbridge::testing {

inline void saveLightAndDark(QWidget& widget, const QString& name) {
    const QString folder = qEnvironmentVariable("MOSSBRIDGE_SCREENSHOT_DIR");
    if (folder.isEmpty()) return;
    QDir().mkpath(folder);
    for (const AppearanceMode mode : {AppearanceMode::light, AppearanceMode::dark}) {
        SkinStore::shared().update({Skin::forest, mode, false});
        QTest::qWait(100);
        widget.grab().save(folder + "/" + name + (mode == AppearanceMode::dark ? "-dark.png" : "-light.png"));
    }
    SkinStore::shared().update({Skin::forest, AppearanceMode::light, false});
}

}  // namespace mossbridge::testing
