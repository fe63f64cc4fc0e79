// The Appearance panel under real clicks: the pointer moved and pressed on an X display by `xdotool`, so the
// press travels through the X server, the open popup and the platform's hand-on of a press outside a popup, as a
// user's does. Runs when a display and `xdotool` are there (xvfb-run gives one), on the xcb platform whatever
// QT_QPA_PLATFORM says; skips otherwise.

#include <QApplication>
#include <QVBoxLayout>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

#include "Appearance/AppearanceMenu.h"
#include "Appearance/SkinStore.h"
#include "AppearanceTestSupport.h"

using namespace mossbridge;

namespace {

bool realClicks() {
    return qEnvironmentVariableIsSet("DISPLAY") && !QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty();
}

// Moves the pointer to the middle of `widget` on the screen and clicks there.
bool clickOnScreen(QWidget* widget) {
    const QPoint at = widget->mapToGlobal(widget->rect().center());
    const int status = QProcess::execute(QStringLiteral("xdotool"),
                                         {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                                          QStringLiteral("click"), QStringLiteral("1")});
    return status == 0;
}

}  // namespace

class AppearancePopupClickTests : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void aClickOnTheButtonWhileOpenClosesThePanel();
    void aClickElsewhereClosesThePanel();

private:
    struct Window {
        QWidget window;
        QPushButton* other = new QPushButton(QStringLiteral("Elsewhere"), &window);
        AppearanceButton* button = new AppearanceButton(&window);
        Window() {
            // The other button sits above the appearance button, clear of the panel, which opens beside the
            // button and downwards.
            auto* column = new QVBoxLayout(&window);
            column->addWidget(other);
            column->addWidget(button);
            window.resize(400, 120);
            window.move(200, 200);
            window.show();
        }
    };
    std::unique_ptr<QSettings> settings_;
};

void AppearancePopupClickTests::initTestCase() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) QSKIP("needs an X display and xdotool");
    settings_ = AppearanceTest::memorySettings(QStringLiteral("popup-clicks"));
    AppearanceTest::installStore(*settings_);
}

void AppearancePopupClickTests::aClickOnTheButtonWhileOpenClosesThePanel() {
    Window w;
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    for (int round = 0; round < 2; ++round) {
        QVERIFY(clickOnScreen(w.button));
        QTRY_VERIFY(w.button->isOpen());
        QVERIFY(clickOnScreen(w.button));
        QTRY_VERIFY(!w.button->isOpen());
        // It stays closed: the press that closed it did not come back to the button.
        QTest::qWait(300);
        QVERIFY(!w.button->isOpen());
    }
}

void AppearancePopupClickTests::aClickElsewhereClosesThePanel() {
    Window w;
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    QVERIFY(clickOnScreen(w.button));
    QTRY_VERIFY(w.button->isOpen());
    QVERIFY(clickOnScreen(w.other));
    QTRY_VERIFY(!w.button->isOpen());
    // The next click on the button opens it again.
    QVERIFY(clickOnScreen(w.button));
    QTRY_VERIFY(w.button->isOpen());
    w.button->popup()->close();
}

int main(int argc, char** argv) {
    // Real clicks need the X platform; without a display the test case skips on the offscreen one.
    if (realClicks()) qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    AppearancePopupClickTests tests;
    return QTest::qExec(&tests, argc, argv);
}

#include "AppearancePopupClickTests.moc"
