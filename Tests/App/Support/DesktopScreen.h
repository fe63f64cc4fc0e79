#pragma once

// A desktop's screen for the offscreen platform, whose own (800 x 600) is smaller than the windows the tests open
// and leaves a sheet no room to grow under them. Called in `main` before the application is made.
//
//     int main(int argc, char** argv) {
//         mossbridge::testing::useDesktopScreen();
//         QApplication app(argc, argv);
//         …

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QSize>
#include <QString>

namespace mossbridge::testing {

inline constexpr QSize kDesktopScreen(1920, 1200);

inline void useDesktopScreen() {
    if (qEnvironmentVariable("QT_QPA_PLATFORM") != QStringLiteral("offscreen")) return;
    const QString config = QDir::temp().filePath(QStringLiteral("desktop-screen.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    file.write(R"({"synchronousWindowSystemEvents": false, "windowFrameMargins": true, "screens": [)"
               R"({"name": "Desktop", "x": 0, "y": 0, "width": )" +
               QByteArray::number(kDesktopScreen.width()) + R"(, "height": )" +
               QByteArray::number(kDesktopScreen.height()) + R"(, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
}

}  // namespace mossbridge::testing
