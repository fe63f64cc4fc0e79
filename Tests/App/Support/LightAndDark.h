#pragma once

// Pictures of a widget in the light and in the dark appearance, saved as NAME-light.png and NAME-dark.png when
// pictures are asked for (Pictures.h), to look at; the light appearance is put back afterwards.

#include <QDir>
#include <QString>
#include <QTest>
#include <QWidget>

#include "Appearance/SkinStore.h"
#include "Pictures.h"

namespace mossbridge::testing {

inline void saveLightAndDark(QWidget& widget, const QString& name) {
    if (pictureFolder().isEmpty()) return;
    for (const AppearanceMode mode : {AppearanceMode::light, AppearanceMode::dark}) {
        SkinStore::shared().update({Skin::forest, mode, false});
        QTest::qWait(100);
        savePicture(widget, name + (mode == AppearanceMode::dark ? "-dark" : "-light"));
    }
    SkinStore::shared().update({Skin::forest, AppearanceMode::light, false});
}

}  // namespace mossbridge::testing
