// The main of the benchmarks over the application's screens and models: an off-screen QApplication (unless
// QT_QPA_PLATFORM names another platform) dressed as the application dresses itself at start-up (its style, the
// default skin's palette, the merchant icons' pictures), then the benchmarks of the program.

#include <benchmark/benchmark.h>

#include <memory>

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

#include "Appearance/AppResources.h"
#include "Appearance/SkinStore.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // Painting costs what it costs in the application only in the application's style.
    QTemporaryDir folder;
    QSettings appearance(folder.filePath(QStringLiteral("appearance.ini")), QSettings::IniFormat);
    mossbridge::AppResources::configureMerchantIcons();
    mossbridge::SkinStore::setShared(std::make_unique<mossbridge::SkinStore>(appearance, false));
    mossbridge::SkinStore::shared().applyAppearance();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    mossbridge::SkinStore::setShared(nullptr);
    return 0;
}
