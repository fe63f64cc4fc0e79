#pragma once

// Opens a closed disclosure group by a click on its title and checks what the eye sees: the chevron points at the
// title while closed, the whole title shows, and after the click the button is checked, the chevron turns down and
// nothing but the chevron's square (the button's first square) changes, so an open group never reads as pressed.
// The caller checks what the group shows or hides; after a failed check it returns at once
// (`if (QTest::currentTestFailed()) return;`).

#include <string_view>

#include <QColor>
#include <QImage>
#include <QString>
#include <QTest>

#include "Appearance/DisclosureButton.h"
#include "LayoutAtRest.h"

namespace mossbridge::testing {

inline void openDisclosureTurningOnlyTheChevron(DisclosureButton* toggle) {
    QVERIFY(toggle);
    // Judged once the window's layout has come to rest: the group as laid out, not in a step on its way.
    QVERIFY(layoutAtRest(*toggle));
    QVERIFY(toggle->isVisible() && !toggle->geometry().isEmpty());
    QVERIFY(!toggle->isChecked());
    QCOMPARE(toggle->chevronName(), std::string_view("chevron.right"));
    QVERIFY(toggle->width() >= toggle->sizeHint().width());
    QCOMPARE(toggle->fontMetrics().elidedText(toggle->text(), Qt::ElideRight, toggle->titleRect().width(),
                                              Qt::TextShowMnemonic),
             toggle->text());
    toggle->clearFocus();
    QVERIFY(layoutAtRest(*toggle));
    const QImage closed = toggle->grab().toImage();

    // The whole rectangle takes the click, its far end too.
    QTest::mouseClick(toggle, Qt::LeftButton, {}, QPoint(toggle->width() - 4, toggle->height() / 2));
    QVERIFY(toggle->isChecked());
    QCOMPARE(toggle->chevronName(), std::string_view("chevron.down"));
    // What the group shows comes in: the button is drawn once the window has laid it out.
    toggle->clearFocus();
    QVERIFY(layoutAtRest(*toggle));
    const QImage open = toggle->grab().toImage();

    QCOMPARE(open.size(), closed.size());
    const QColor background = closed.pixelColor(closed.width() - 1, 0);
    const int square = qRound(toggle->height() * closed.devicePixelRatio());
    bool markDrawn = false;
    bool markTurned = false;
    for (int y = 0; y < closed.height(); ++y) {
        for (int x = 0; x < closed.width(); ++x) {
            if (x < square) {
                markDrawn = markDrawn || closed.pixelColor(x, y) != background;
                markTurned = markTurned || closed.pixel(x, y) != open.pixel(x, y);
            } else {
                QVERIFY2(closed.pixel(x, y) == open.pixel(x, y),
                         qPrintable(QStringLiteral("open differs at %1, %2").arg(x).arg(y)));
            }
        }
    }
    QVERIFY(markDrawn);
    QVERIFY(markTurned);
}

}  // namespace mossbridge::testing
