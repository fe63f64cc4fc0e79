// The error bar's room in the window's height: the bar is as tall as the lines it keeps need, every line drawn whole,
// and it scrolls only when the window lacks the room, the screen below keeping its least height; then whole rows show.
// Judged in every frame the window paints, at the smallest window and a tall one, light and dark, while lines are
// dismissed by a click and from the keyboard.

#include <QApplication>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTest>

#include "Appearance/SkinStore.h"
#include "AppTestSupport.h"
#include "ErrorBarRoom.h"
#include "LayoutAtRest.h"
#include "Pictures.h"
#include "Runtime/AppSection.h"
#include "Runtime/LedgerRuntime.h"
#include "Shell/MainWindow.h"
#include "Shell/MessageBar.h"
#include "ShownWindow.h"

using namespace mossbridge;
using mossbridge::testing::AppFixture;
using Window = mossbridge::testing::ShownWindow;
using mossbridge::testing::ErrorBarFrames;
using mossbridge::testing::errorBarFault;

namespace {

// Line `at` of the bar, long (three lines or so at the smallest window) or short, each reading unlike the others.
QString lineText(int at) {
    if (at % 2 == 1) return QStringLiteral("Mossbridge couldn't restore backup %1. Choose another backup.").arg(at);
    return QStringLiteral("Mossbridge couldn't save change %1: the disk refused the write. Free some space or check "
                          "the data folder, then try again. (disk I/O error while writing page 4 of the data file)")
        .arg(at);
}

}  // namespace

class ErrorBarRoomTests : public QObject {
    Q_OBJECT

private slots:
    void theBarTakesTheRoomTheWindowHas_data();
    void theBarTakesTheRoomTheWindowHas();
    void everyScreenKeepsItsLeastHeightUnderTheBar();
};

void ErrorBarRoomTests::theBarTakesTheRoomTheWindowHas_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<bool>("keyboard");
    for (const QSize size : {QSize(1000, 680), QSize(1000, 1400)}) {
        for (const bool dark : {false, true}) {
            for (const bool keyboard : {false, true}) {
                QTest::addRow("%dx%d %s %s", size.width(), size.height(), dark ? "dark" : "light",
                              keyboard ? "keyboard" : "click")
                    << size << dark << keyboard;
            }
        }
    }
}

// Sixteen lines, long and short: more than the smallest window has room for, fewer than a tall one has. The window
// takes the other height and back; two lines are dismissed from the top, all but three go by themselves, and the last
// is dismissed.
void ErrorBarRoomTests::theBarTakesTheRoomTheWindowHas() {
    QFETCH(QSize, size);
    QFETCH(bool, dark);
    QFETCH(bool, keyboard);
    SkinStore::shared().update({Skin::forest, dark ? AppearanceMode::dark : AppearanceMode::light, false});
    const auto lightAgain =
        qScopeGuard([] { SkinStore::shared().update({Skin::forest, AppearanceMode::light, false}); });
    AppFixture fixture;
    Window w(fixture.runtimeWithDemoLedger(), size);
    w.runtime->setSection(AppSection::settings);
    QVERIFY(mossbridge::testing::layoutAtRest(w.window));
    MessageBar* bar = w.window.messageBars()->errorBar();
    const auto dismiss = [&](QPushButton* button) {
        if (keyboard) {
            button->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY(button->hasFocus());
            QTest::keyClick(button, Qt::Key_Space);
        } else {
            const QPoint at = button->mapTo(&w.window, button->rect().center());
            QWidget* hit = w.window.childAt(at);
            QVERIFY(hit == button);
            QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(&w.window, at));
        }
    };
    const auto lines = [&] { return int(bar->lineDismissButtons().size()); };

    constexpr int kLines = 16;
    ErrorBarFrames frames(w.window);
    for (int at = 0; at < kLines; ++at) w.runtime->showNotice("line " + QString::number(at), lineText(at));
    QVERIFY(mossbridge::testing::layoutAtRest(w.window));
    QCOMPARE(w.window.size(), size);
    QCOMPARE(lines(), kLines);
    QVERIFY2(errorBarFault(w.window).isEmpty(), qPrintable("sixteen lines: " + errorBarFault(w.window)));
    // The sizes are the two cases: the smallest window lacks the room for every line, the tall one has it.
    QCOMPARE(bar->textArea()->verticalScrollBar()->isVisible(), size.height() < 1000);
    mossbridge::testing::savePicture(w.window, QString("error-bar-room-%1x%2-%3")
                                                   .arg(size.width())
                                                   .arg(size.height())
                                                   .arg(dark ? "dark" : "light"));

    // The window made the other height and back: the bar takes the room it is given, or gives back what it lacks.
    const QSize other(size.width(), size.height() < 1000 ? 1400 : 680);
    for (const QSize now : {other, size}) {
        w.window.resize(now);
        QVERIFY(mossbridge::testing::layoutAtRest(w.window));
        QCOMPARE(w.window.size(), now);
        QCOMPARE(bar->textArea()->verticalScrollBar()->isVisible(), now.height() < 1000);
    }
    QVERIFY2(frames.firstFault().isEmpty(), qPrintable("the window resized: " + frames.firstFault()));

    // The second line, then the first, each dismissed where it is drawn.
    dismiss(bar->lineDismissButtons()[1]);
    QTRY_COMPARE(lines(), kLines - 1);
    QVERIFY(mossbridge::testing::layoutAtRest(w.window));
    QCOMPARE(bar->lineLabels().front()->text(), lineText(0));
    dismiss(bar->lineDismissButtons()[0]);
    QTRY_COMPARE(lines(), kLines - 2);
    QVERIFY(mossbridge::testing::layoutAtRest(w.window));
    QCOMPARE(bar->lineLabels().front()->text(), lineText(2));
    QVERIFY2(frames.firstFault().isEmpty(), qPrintable("two lines dismissed: " + frames.firstFault()));

    // All but three go by themselves: the bar shrinks to them, every one in sight.
    w.window.currentScreen()->setFocus();
    for (int at = 5; at < kLines; ++at) w.runtime->clearNotice("line " + QString::number(at));
    QVERIFY(mossbridge::testing::layoutAtRest(w.window));
    QCOMPARE(lines(), 3);
    QVERIFY(!bar->textArea()->verticalScrollBar()->isVisible());
    dismiss(bar->lineDismissButtons().back());
    QTRY_COMPARE(lines(), 2);
    QVERIFY(mossbridge::testing::layoutAtRest(w.window));
    QVERIFY2(frames.firstFault().isEmpty(), qPrintable("lines gone: " + frames.firstFault()));
    QVERIFY2(errorBarFault(w.window).isEmpty(), qPrintable("two lines left: " + errorBarFault(w.window)));
    QVERIFY2(frames.frames() > 0, "the window painted");
}

// At the smallest window, sixteen lines on the bar: every section's screen keeps its least height under it, the window
// keeps its size, and the bar shows whole lines, scrolling only for want of room.
void ErrorBarRoomTests::everyScreenKeepsItsLeastHeightUnderTheBar() {
    const QSize smallest(1000, 680);
    AppFixture fixture;
    Window w(fixture.runtimeWithDemoLedger(), smallest);
    for (int at = 0; at < 16; ++at) w.runtime->showNotice("line " + QString::number(at), lineText(at));
    for (const AppSection section : kAllSections) {
        w.runtime->setSection(section);
        QVERIFY(mossbridge::testing::layoutAtRest(w.window));
        const QString where = label(section);
        QCOMPARE(w.window.size(), smallest);
        QVERIFY2(w.window.messageBars()->errorBar()->isVisible(), qPrintable(where));
        QVERIFY2(errorBarFault(w.window).isEmpty(), qPrintable(where + ": " + errorBarFault(w.window)));
    }
}

QTEST_MAIN(ErrorBarRoomTests)
#include "ErrorBarRoomTests.moc"
