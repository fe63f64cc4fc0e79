#pragma once

// The title a button or a switch draws, read from what its style paints rather than from `text()`: a control whose
// title gives way draws a shorter one than it holds.
//
//     QCOMPARE(drawnTitle(*button), button->text());   // drawn whole

#include <QString>
#include <QWidget>

#include "TextRoles.h"

namespace mossbridge::testing {

// The texts the control itself draws, in the order drawn (a fallback font for the ellipsis draws apart).
inline QString drawnTitle(QWidget& control) {
    QString drawn;
    for (const ShownText& shown : shownTexts(control)) {
        if (shown.widget == &control) drawn += shown.text;
    }
    return drawn;
}

}  // namespace mossbridge::testing
