// The focus ring and the kind chooser in every skin, light and dark: the ring stands apart from the page, the
// panels and the accent it may lie on, and the chosen kind is the one segment filled with the accent.

#include <cmath>

#include <QApplication>
#include <QButtonGroup>
#include <QTest>

#include "Appearance/SkinStore.h"
#include "Appearance/Theme.h"
#include "AppearanceTestSupport.h"
#include "Controls/KindChooser.h"

using namespace mossbridge;

namespace {

constexpr Skin kSkins[] = {Skin::forest, Skin::sky, Skin::slate, Skin::turquoise, Skin::bordeaux, Skin::wisteria};

bool near(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) <= 8 && std::abs(a.green() - b.green()) <= 8 && std::abs(a.blue() - b.blue()) <= 8;
}

// The colour at the middle of a widget's left edge, just inside it, where a segment's fill shows and no text.
QColor fillOf(QWidget* widget) {
    const QImage image = widget->grab().toImage();
    return image.pixelColor(6, image.height() / 2);
}

}  // namespace

class FocusRingTests : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        settings_ = AppearanceTest::memorySettings(QStringLiteral("focus-ring"));
        AppearanceTest::installStore(*settings_);
    }
    void ringReadsOnPagesAndPanels_data();
    void ringReadsOnPagesAndPanels();
    void chosenKindIsFilledWithTheAccent_data();
    void chosenKindIsFilledWithTheAccent();
    void kindChooserTakesTheKeyboard();

private:
    std::unique_ptr<QSettings> settings_;
};

void FocusRingTests::ringReadsOnPagesAndPanels_data() {
    QTest::addColumn<int>("skin");
    QTest::addColumn<bool>("dark");
    for (Skin skin : kSkins) {
        for (bool dark : {false, true}) {
            QTest::newRow(qPrintable(QString::number(int(skin)) + (dark ? " dark" : " light"))) << int(skin) << dark;
        }
    }
}

void FocusRingTests::ringReadsOnPagesAndPanels() {
    // The ring is the accent (the palette's highlight) on pages and panels, and the on-accent colour on the accent.
    QFETCH(int, skin);
    QFETCH(bool, dark);
    const QPalette palette = Theme::qtPalette(Skin(skin), dark);
    const QColor ring = palette.color(QPalette::Highlight);
    for (QPalette::ColorRole ground : {QPalette::Window, QPalette::Base, QPalette::AlternateBase}) {
        QVERIFY2(Theme::contrast(ring, palette.color(ground)) >= 1.8,
                 qPrintable(QString("ring on role %1: %2").arg(int(ground)).arg(Theme::contrast(ring, palette.color(ground)))));
    }
    QVERIFY(Theme::contrast(palette.color(QPalette::HighlightedText), ring) >= 3.0);
}

void FocusRingTests::chosenKindIsFilledWithTheAccent_data() { ringReadsOnPagesAndPanels_data(); }

void FocusRingTests::chosenKindIsFilledWithTheAccent() {
    QFETCH(int, skin);
    QFETCH(bool, dark);
    SkinStore::shared().update({Skin(skin), dark ? AppearanceMode::dark : AppearanceMode::light, false});
    KindChooser chooser;
    chooser.resize(300, 30);
    chooser.button(TransactionKind::income)->setChecked(true);
    chooser.show();
    QVERIFY(QTest::qWaitForWindowExposed(&chooser));
    QVERIFY(near(fillOf(chooser.button(TransactionKind::income)), Theme::accent()));
    for (TransactionKind other : {TransactionKind::expense, TransactionKind::transfer}) {
        const QColor fill = fillOf(chooser.button(other));
        QVERIFY2(!near(fill, Theme::accent()), qPrintable(fill.name()));
        // The chosen one stands apart from the others at a glance.
        QVERIFY2(Theme::contrast(fill, Theme::accent()) >= 1.8, qPrintable(fill.name() + " " + Theme::accent().name()));
    }
    SkinStore::shared().update({Skin::forest, AppearanceMode::light, false});
}

void FocusRingTests::kindChooserTakesTheKeyboard() {
    // Tab reaches the chooser, the arrows move the choice along it, and Return chooses the focused kind.
    KindChooser chooser;
    chooser.button(TransactionKind::expense)->setChecked(true);
    chooser.show();
    chooser.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&chooser));
    chooser.button(TransactionKind::expense)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QCOMPARE(chooser.group()->checkedId(), int(TransactionKind::income));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(chooser.button(TransactionKind::income)));
    chooser.button(TransactionKind::transfer)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(chooser.group()->checkedId(), int(TransactionKind::transfer));
}

QTEST_MAIN(FocusRingTests)
#include "FocusRingTests.moc"
