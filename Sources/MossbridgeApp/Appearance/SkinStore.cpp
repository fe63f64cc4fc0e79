/*
 * Holds the appearance preference, saves it and carries it out on the application's style, palette
 * and icons. Construction only loads it, so the owner must call `applyAppearance` and
 * `applyAppIcon` once for the loaded preference to show; afterwards `update` does both. Settings
 * are read and written through a small typed adapter over `QSettings`. The darkness last applied
 * is remembered, so that `isDark` agrees with the palette in use.
 */
#include "Appearance/SkinStore.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QPixmap>
#include <QStyleFactory>
#include <QWidget>

#include "Appearance/FinderIcon.h"
#include "Appearance/LedgerStyle.h"
#include "Appearance/SystemColorScheme.h"
#include "Appearance/Theme.h"

namespace mossbridge {

namespace {

// A string view need not end in a null character, so its length is passed along.
QString qKey(std::string_view key) { return QString::fromUtf8(key.data(), qsizetype(key.size())); }

// The one slot behind both `shared` and `setShared`.
std::unique_ptr<SkinStore>& sharedStore() {
    static std::unique_ptr<SkinStore> store;
    return store;
}

// Returning true reports success to `QSettings`: a read that found no entries, and below a write
// that had nothing to do.
bool readNothing(QIODevice&, QSettings::SettingsMap&) { return true; }
bool writeNothing(QIODevice&, const QSettings::SettingsMap&) { return true; }

// Settings that live only in memory, for the store in use before the application installs its own: their
// format reads and writes nothing, so the user's files are never touched.
QSettings& scratchSettings() {
    // Created once and never deleted, so the fallback store's reference to it holds until the
    // process ends, whatever the order in which statics are destroyed.
    static QSettings* settings = [] {
        const QSettings::Format memory = QSettings::registerFormat(QStringLiteral("unsaved"), readNothing, writeNothing);
        return new QSettings(QDir::temp().filePath(QStringLiteral("Mossbridge-unsaved-settings.unsaved")), memory);
    }();
    return *settings;
}

}  // namespace

std::optional<std::string> SettingsDefaults::text(std::string_view key) const {
    const QVariant value = settings_.value(qKey(key));
    // A missing key gives an invalid value and so counts as absent; a value of another type is not
    // converted to text.
    if (value.typeId() != QMetaType::QString) return std::nullopt;
    return value.toString().toStdString();
}

std::optional<bool> SettingsDefaults::boolean(std::string_view key) const {
    const QVariant value = settings_.value(qKey(key));
    if (value.typeId() != QMetaType::Bool) return std::nullopt;
    return value.toBool();
}

void SettingsDefaults::setText(std::string_view key, std::string_view value) {
    settings_.setValue(qKey(key), QString::fromUtf8(value.data(), qsizetype(value.size())));
}

void SettingsDefaults::setBoolean(std::string_view key, bool value) { settings_.setValue(qKey(key), value); }

void SettingsDefaults::remove(std::string_view key) { settings_.remove(qKey(key)); }

SkinStore::SkinStore(QSettings& defaults, bool managesFinderIcon, QObject* parent)
    : QObject(parent), defaults_(defaults), managesFinderIcon_(managesFinderIcon) {
    // The adapter is a temporary that only borrows `defaults_`; the preference keeps no tie to it.
    preference_ = SkinPreference::load(SettingsDefaults(defaults_));
}

SkinStore::~SkinStore() = default;

SkinStore& SkinStore::shared() {
    auto& store = sharedStore();
    if (!store) store = std::make_unique<SkinStore>(scratchSettings(), false);
    return *store;
}

// Destroys the store held before, so a reference obtained from `shared()` must not be used after
// this call.
void SkinStore::setShared(std::unique_ptr<SkinStore> store) { sharedStore() = std::move(store); }

bool SkinStore::isDark() const {
    // Once something has been applied, this wins over the preference and the desktop: a desktop
    // change not yet applied must not make colours disagree with the current palette.
    if (appliedDark_) return *appliedDark_;
    switch (preference_.appearance) {
        case AppearanceMode::light: return false;
        case AppearanceMode::dark: return true;
        case AppearanceMode::followMac: return SystemColorScheme::prefersDark();
    }
    return true;
}

void SkinStore::update(const SkinPreference& preference) {
    if (preference == preference_) return;
    preference_ = preference;
    // Sent before saving and applying: a receiver already sees the new `preference()`, but
    // `isDark()` may still give the old answer. Code that needs the new colours waits for
    // `appearanceChanged`.
    emit preferenceChanged();
    SettingsDefaults defaults(defaults_);
    preference_.save(defaults);
    applyAppearance();
    applyAppIcon();
}

void SkinStore::applyAppearance() {
    // Comes first because `setPalette` below replaces the application's palette.
    SystemColorScheme::rememberPlatformPalette();
    bool dark = true;
    switch (preference_.appearance) {
        case AppearanceMode::light: dark = false; break;
        case AppearanceMode::dark: dark = true; break;
        case AppearanceMode::followMac: dark = SystemColorScheme::prefersDark(); break;
    }
    // Recorded before the palette is set and the signal sent, so whatever runs in answer to them
    // gets the new value from `isDark()`.
    appliedDark_ = dark;

    const bool follow = preference_.appearance == AppearanceMode::followMac;
    // Connects once per store, since a second connection would apply every desktop change twice.
    // The connection stays when the preference leaves "Follow system", which is why the lambda
    // checks the mode again.
    if (follow && !followingSystem_) {
        connect(&SystemColorScheme::watcher(), &SystemColorScheme::changed, this, [this] {
            if (preference_.appearance == AppearanceMode::followMac) applyAppearance();
        });
        followingSystem_ = true;
    }

    // Without a widget application the style, palette and repaint are skipped, but the darkness is
    // still recorded and the signal still sent.
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // The style is installed the first time only, and the application takes ownership of it;
        // later calls change just the palette.
        if (!qobject_cast<LedgerStyle*>(QApplication::style())) QApplication::setStyle(new LedgerStyle());
        QApplication::setPalette(Theme::qtPalette(preference_.skin, dark));
        for (QWidget* widget : QApplication::allWidgets()) widget->update();
    }
    emit appearanceChanged();
}

void SkinStore::applyAppIcon() {
    // Tries the skin's icon, then the standard icon file, and otherwise sets an empty icon, so
    // that an earlier skin's icon does not linger.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        if (const auto icon = dockIcon()) {
            QGuiApplication::setWindowIcon(QIcon(QPixmap::fromImage(*icon)));
        } else if (const QString standard = FinderIcon::standardIconPath(); !standard.isEmpty()) {
            QGuiApplication::setWindowIcon(QIcon(standard));
        } else {
            QGuiApplication::setWindowIcon(QIcon());
        }
    }
    // Stands outside the check above, so it also runs without a GUI application.
    if (managesFinderIcon_) FinderIcon::show(preference_.iconSkin(), defaults_);
}

std::optional<QImage> SkinStore::dockIcon() {
    // Absent here means the application's own icon, which forest uses even when the icon follows
    // the skin.
    if (!preference_.iconFollowsSkin || preference_.skin == Skin::forest) return std::nullopt;
    return bundledIcon(preference_.skin);
}

std::optional<QImage> SkinStore::bundledIcon(Skin skin) {
    // Failures below return before the insertion, so the map holds loaded images only.
    if (const auto cached = iconCache_.find(skin); cached != iconCache_.end()) return cached->second;
    const QString path = FinderIcon::iconPath(skin);
    if (path.isEmpty()) return std::nullopt;
    QImage image(path);
    if (image.isNull()) return std::nullopt;
    iconCache_[skin] = image;
    return image;
}

}  // namespace mossbridge
