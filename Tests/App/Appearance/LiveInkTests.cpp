// Colours set through setInk follow every application palette change; clearing one gives the palette back.

#include <QApplication>
#include <QLabel>
#include <QTest>

#include "Appearance/LiveInk.h"

using namespace mossbridge;

class LiveInkTests : public QObject {
    Q_OBJECT

private slots:
    void inkFollowsEveryPaletteChange();
    void otherRolesFollowTheApplicationPalette();
    void clearingGivesThePaletteBack();
};

namespace {

// Sets the application palette as the skin store does, and lets Qt hand it down to every widget.
void switchPalette(const QColor& window, const QColor& text) {
    // Starts from the current palette so that only these two roles change; setColor without a
    // group sets the active, inactive and disabled colours alike.
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    QApplication::setPalette(palette);
    // Delivers the queued events now, so the checks that follow a switch need no event loop.
    QCoreApplication::sendPostedEvents();
}

// A window with the label inside it, as on a screen.
struct Screen {
    // Must stay declared before the label, which takes its address as parent; the window then
    // deletes the label.
    QWidget window;
    QLabel* label = new QLabel("Up to date", &window);
    Screen() { window.show(); }
};

}  // namespace

void LiveInkTests::inkFollowsEveryPaletteChange() {
    // Declared before the screen because the ink function holds a reference to it and must not
    // outlive it.
    bool dark = false;
    Screen screen;
    QLabel& label = *screen.label;
    setInk(&label, [&dark] { return dark ? QColor("#ff9f0a") : QColor("#c93400"); });
    QCOMPARE(label.palette().color(QPalette::WindowText), QColor("#c93400"));
    // Flipped before the switch, since the palette change is what makes the ink function get asked
    // again.
    dark = true;
    switchPalette(Qt::black, Qt::white);
    QCOMPARE(label.palette().color(QPalette::WindowText), QColor("#ff9f0a"));
    QCOMPARE(label.palette().color(QPalette::Inactive, QPalette::WindowText), QColor("#ff9f0a"));
    dark = false;
    switchPalette(Qt::white, Qt::black);
    QCOMPARE(label.palette().color(QPalette::WindowText), QColor("#c93400"));
}

void LiveInkTests::otherRolesFollowTheApplicationPalette() {
    Screen screen;
    QLabel& label = *screen.label;
    setInk(&label, [] { return QColor("#c93400"); });
    // The label now has a text colour of its own, yet its background role must still come from the
    // application.
    switchPalette(QColor("#101010"), Qt::white);
    QCOMPARE(label.palette().color(QPalette::Window), QColor("#101010"));
    switchPalette(QColor("#fafafa"), Qt::black);
    QCOMPARE(label.palette().color(QPalette::Window), QColor("#fafafa"));
}

void LiveInkTests::clearingGivesThePaletteBack() {
    // Sets a known text colour first, so the result doesn't hang on the palette an earlier test
    // left.
    switchPalette(Qt::white, QColor("#222222"));
    Screen screen;
    QLabel& label = *screen.label;
    setInk(&label, [] { return QColor("#c93400"); });
    clearInk(&label);
    QCOMPARE(label.palette().color(QPalette::WindowText), QColor("#222222"));
    // A second switch shows that the cleared ink doesn't come back with the next palette change.
    switchPalette(Qt::black, QColor("#eeeeee"));
    QCOMPARE(label.palette().color(QPalette::WindowText), QColor("#eeeeee"));
}

QTEST_MAIN(LiveInkTests)
#include "LiveInkTests.moc"
