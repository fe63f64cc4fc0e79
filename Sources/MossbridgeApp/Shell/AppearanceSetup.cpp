// How the appearance plugs into the application's start-up and window (Shell/ShellExtensions.h):
//  - the "--show-finder-icon <skin|none>" command runs before anything else, on the user's own settings;
//  - once the runtime exists, the merchant icons learn where their artwork lies and the skin store is rebuilt
//    on the runtime's settings (managing the desktop icon except in the demo workspace), and its appearance and
//    icons are applied before the window is made;
//  - the sidebar gets the mark and the "Appearance" button, and keeps its own background in the skin's sidebar
//    colour and its selected row in the selection colour through every change (its demo tag reads the accent
//    while painting).

#include <QApplication>
#include <QPointer>

#include "Appearance/AppResources.h"
#include "Appearance/AppearanceMenu.h"
#include "Appearance/FinderIcon.h"
#include "Appearance/SkinStore.h"
#include "Appearance/StyledViews.h"
#include "Appearance/Theme.h"
#include "Runtime/JsonSettings.h"
#include "Shell/MainWindow.h"
#include "Shell/LaunchOptions.h"
#include "Shell/MossbridgeApp.h"
#include "Shell/ShellExtensions.h"

namespace mossbridge {

namespace {

// The sidebar's background, and its selected row in the skin's selection colour with white text (the accent
// itself is too light behind white text in dark appearance).
void paintSidebar(QWidget* sidebar) {
    QPalette palette = sidebar->palette();
    palette.setColor(QPalette::Window, Theme::sidebar());
    palette.setColor(QPalette::Highlight, Theme::selection());
    palette.setColor(QPalette::HighlightedText, Theme::color(Skins::textColors(Theme::isDark()).onSelection));
    sidebar->setPalette(palette);
}

const bool kInstalled = [] {
    ShellExtensions::addEarlyCommand([](const QStringList& arguments) -> std::optional<int> {
        const std::optional<QString> skin = LaunchOptions::parse(arguments).finderIcon;
        if (!skin) return std::nullopt;
        std::unique_ptr<QSettings> settings;
        return FinderIcon::runCommandFor(*skin, [&settings]() -> QSettings& {
            settings = openJsonSettings(standardSettingsFile(false));
            return *settings;
        });
    });

    ShellExtensions::addStartUpStep([](MossbridgeApp& app) {
        AppResources::configureMerchantIcons();
        LedgerRuntime& runtime = app.runtime();
        SkinStore::setShared(std::make_unique<SkinStore>(runtime.defaults(), !runtime.isDemo()));
        // The store reads the runtime's settings: it goes when they go.
        SkinStore* store = &SkinStore::shared();
        QObject::connect(&runtime, &QObject::destroyed, [store] {
            if (&SkinStore::shared() == store) SkinStore::setShared(nullptr);
        });
        store->applyAppearance();
        store->applyAppIcon();
    });

    ShellExtensions::setSidebarWidget(ShellExtensions::SidebarSlot::brandMark,
                                      [](LedgerRuntime&, QWidget* parent) { return new BrandMark(38, parent); });
    ShellExtensions::setSidebarWidget(ShellExtensions::SidebarSlot::appearanceButton,
                                      [](LedgerRuntime&, QWidget* parent) { return new AppearanceButton(parent); });

    ShellExtensions::addWindowStep([](MossbridgeApp&, MainWindow& window) {
        QPointer<QWidget> sidebar = window.findChild<QWidget*>(QStringLiteral("sidebar"));
        if (!sidebar) return;
        paintSidebar(sidebar);
        QObject::connect(&SkinStore::shared(), &SkinStore::appearanceChanged, sidebar, [sidebar] {
            if (sidebar) paintSidebar(sidebar);
        });
    });
    return true;
}();

}  // namespace

}  // namespace mossbridge
