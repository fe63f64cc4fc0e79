#pragma once

// The application's one live holder of the appearance preference: the skin, light or dark, and whether the
// window and desktop icons follow the skin.
//
// What it keeps true:
//  1. `preference` changes only through `update`, which does nothing for an equal preference and otherwise, in
//     this order: takes the new preference (and says so), saves it, applies the appearance, applies the icons.
//  2. Applying the appearance installs the Fusion style with a palette built from the skin for light or dark
//     (dark for "Always dark", light for "Always light", the desktop's choice for "Follow system", which is
//     followed while it changes) and repaints every window, so nothing keeps an old colour.
//  3. The window icon is the skin's icon when the icon follows a skin other than forest, else the application's
//     own; a store that manages the desktop icon (never the demo workspace's) sets or clears it the same way.
//     A skin icon that loaded is kept for the life of the store; one that did not is looked up again next time.
//
// All on the GUI thread.

#include <map>
#include <memory>
#include <optional>

#include <QImage>
#include <QObject>
#include <QSettings>

#include "Appearance/Skins.h"

namespace mossbridge {

// The settings file as the appearance preference reads it: texts and Booleans keep their types.
class SettingsDefaults : public PreferenceDefaults {
public:
    explicit SettingsDefaults(QSettings& settings) : settings_(settings) {}
    std::optional<std::string> text(std::string_view key) const override;
    std::optional<bool> boolean(std::string_view key) const override;
    void setText(std::string_view key, std::string_view value) override;
    void setBoolean(std::string_view key, bool value) override;
    void remove(std::string_view key) override;

private:
    QSettings& settings_;
};

class SkinStore : public QObject {
    Q_OBJECT

public:
    // Loads the preference from `defaults` (which must outlive the store); applies nothing.
    SkinStore(QSettings& defaults, bool managesFinderIcon, QObject* parent = nullptr);
    ~SkinStore() override;

    // The store every screen reads. Until the application installs its own, a store over private in-memory
    // settings that never touches the user's files.
    static SkinStore& shared();
    static void setShared(std::unique_ptr<SkinStore> store);

    const SkinPreference& preference() const { return preference_; }
    QSettings& defaults() const { return defaults_; }
    bool managesFinderIcon() const { return managesFinderIcon_; }
    // Whether the appearance in effect is dark (as last applied; before that, what the preference asks).
    bool isDark() const;

    void update(const SkinPreference& preference);
    void applyAppearance();
    void applyAppIcon();

    // The window icon for the preference, or absent for the application's own.
    std::optional<QImage> dockIcon();
    std::optional<QImage> bundledIcon(Skin skin);

signals:
    void preferenceChanged();
    // The colours changed: another skin, or light and dark switched.
    void appearanceChanged();

private:
    QSettings& defaults_;
    bool managesFinderIcon_;
    SkinPreference preference_;
    std::map<Skin, QImage> iconCache_;
    std::optional<bool> appliedDark_;
    bool followingSystem_ = false;
};

}  // namespace mossbridge
