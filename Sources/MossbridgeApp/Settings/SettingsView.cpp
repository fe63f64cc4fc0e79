#include "Settings/SettingsView.h"

#include <QDateTime>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTimeZone>
#include <QUrl>
#include <QVBoxLayout>

#include "Appearance/AppearanceMenu.h"
#include "Appearance/StyledViews.h"
#include "Runtime/LedgerRuntime.h"
#include "Settings/AccountsSection.h"
#include "Settings/CategoriesSection.h"
#include "Settings/PeopleSection.h"
#include "Shell/MossbridgeApp.h"
#include "Shell/ScreenRegistry.h"
#include "Shell/ShellExtensions.h"
#include "Updates/UpdateController.h"

namespace mossbridge {

namespace {

const QString kHousehold = QStringLiteral("Household & Accounts");
const QString kSubtitle = QStringLiteral("Give every account and card a place in your household.");

QPointer<UpdateController>& sharedUpdates() {
    static QPointer<UpdateController> controller;
    return controller;
}

}  // namespace

QGroupBox* settingsGroup(const QString& title, QWidget* content) {
    auto* box = new QGroupBox(QString(title).replace('&', "&&"));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->addWidget(content);
    return box;
}

const QStringList& SettingsView::tabTitles() {
    static const QStringList titles{"General", kHousehold, "Categories", "Intelligence", "Data & Backups", "Updates"};
    return titles;
}

SettingsView::SettingsView(LedgerRuntime& runtime, UpdateController* updates, QWidget* parent)
    : QWidget(parent), runtime_(runtime), updates_(updates), settingsTab_(kHousehold) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    page_ = new Page(kHousehold, kSubtitle, this);
    layout->addWidget(page_);

    auto* picker = new QWidget(page_->column());
    picker->setAccessibleName("Settings section");
    auto* row = new QHBoxLayout(picker);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    tabs_ = new QButtonGroup(this);
    tabs_->setExclusive(true);
    for (const QString& title : tabTitles()) {
        auto* button = new QPushButton(QString(title).replace('&', "&&"), picker);
        button->setProperty("tabTitle", title);
        button->setCheckable(true);
        button->setChecked(title == settingsTab_);
        button->setObjectName("tab:" + title);
        tabs_->addButton(button);
        row->addWidget(button);
    }
    row->addStretch(1);
    connect(tabs_, &QButtonGroup::buttonClicked, this,
            [this](QAbstractButton* button) { setSettingsTab(button->property("tabTitle").toString()); });
    page_->contentLayout()->addWidget(picker);
    contentHolder_ = new QVBoxLayout();
    contentHolder_->setContentsMargins(0, 0, 0, 0);
    page_->contentLayout()->addLayout(contentHolder_);
    page_->contentLayout()->addStretch(1);

    connect(&runtime_, &LedgerRuntime::ledgerChanged, this, &SettingsView::rebuild);
    connect(&runtime_, &LedgerRuntime::storeChanged, this, &SettingsView::rebuild);
    if (updates_) connect(updates_, &UpdateController::mirrorsChanged, this, &SettingsView::rebuild);
    rebuild();
}

void SettingsView::setSettingsTab(const QString& title) {
    settingsTab_ = title;
    for (QAbstractButton* button : tabs_->buttons()) button->setChecked(button->property("tabTitle").toString() == title);
    rebuild();
}

void SettingsView::rebuild() {
    page_->header()->titleLabel()->setText(settingsTab_ == kHousehold ? kHousehold : QStringLiteral("Settings"));
    page_->header()->subtitleLabel()->setText(kSubtitle);
    if (content_) {
        content_->hide();
        content_->setObjectName(QString());
        content_->deleteLater();
    }
    QWidget* built = settingsTab_ == kHousehold               ? buildHousehold()
                     : settingsTab_ == QLatin1String("Categories")   ? buildCategories()
                     : settingsTab_ == QLatin1String("Intelligence") ? buildIntelligence()
                     : settingsTab_ == QLatin1String("Updates")      ? buildUpdates()
                     : settingsTab_ == QLatin1String("Data & Backups") ? buildData()
                                                                       : buildGeneral();
    built->setObjectName("settingsContent");
    content_ = built;
    contentHolder_->addWidget(built);
}

namespace {

QWidget* column(QWidget* parent, int spacing) {
    auto* widget = new QWidget(parent);
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return widget;
}

}  // namespace

QWidget* SettingsView::buildGeneral() {
    QWidget* content = column(nullptr, Page::kSpacing);

    QWidget* appearance = column(content, 10);
    auto* choices = new AppearanceChoices(appearance);
    choices->setMaximumWidth(360);
    appearance->layout()->addWidget(choices);
    appearance->layout()->addWidget(new Caption("Also at the bottom of the sidebar, on every screen.", appearance));
    content->layout()->addWidget(settingsGroup("Appearance", appearance));

    content->layout()->addWidget(settingsGroup("Time zone", timeZoneSection()));

    QWidget* demo = column(content, 10);
    demo->layout()->addWidget(new Caption(
        "Explore and share Mossbridge with fictional people and accounts. Your own data stays separate.", demo));
    auto* open = new QPushButton("Open Demo Workspace", demo);
    open->setObjectName("openDemo");
    connect(open, &QPushButton::clicked, this, [] { LedgerRuntime::openDemoWindow(); });
    auto* openRow = new QHBoxLayout();
    openRow->addWidget(open);
    openRow->addStretch(1);
    static_cast<QVBoxLayout*>(demo->layout())->addLayout(openRow);
    content->layout()->addWidget(settingsGroup("Demo workspace", demo));
    return content;
}

QWidget* SettingsView::buildHousehold() {
    QWidget* content = column(nullptr, Page::kSpacing);
    content->layout()->addWidget(new PeopleSection(runtime_, content));
    content->layout()->addWidget(new AccountsSection(runtime_, content));
    return content;
}

QWidget* SettingsView::buildCategories() {
    QWidget* content = column(nullptr, Page::kSpacing);
    content->layout()->addWidget(new CategoriesSection(
        runtime_, [this](const LedgerCategory& category) { requestCategoryDeletion(category); }, content));
    return content;
}

QWidget* SettingsView::buildData() {
    QWidget* content = column(nullptr, Page::kSpacing);
    content->layout()->addWidget(settingsGroup("Report notes", reportNotesSection()));
    content->layout()->addWidget(settingsGroup("Data and backups", dataSection()));
    return content;
}

void SettingsView::requestCategoryDeletion(const LedgerCategory& category) {
    if (deleteSheet_) return;
    categoryToDelete_ = category;
    auto* sheet = new DeleteCategorySheet(runtime_, category, this);
    connect(sheet, &QDialog::finished, this, [this] { categoryToDelete_.reset(); });
    deleteSheet_ = sheet;
    sheet->open();
}

// --- Restore -------------------------------------------------------------------------------------------------

void SettingsView::requestRestore(const BackupManager::Info& backup) {
    if (restoreBox_) return;
    backupToRestore_ = backup;
    auto* box = new QMessageBox(QMessageBox::Warning, "Restore this backup?",
                                "Your data goes back to how it was on " +
                                    formatDateTime(backup.date.secondsSinceReferenceDate) +
                                    ". A backup of the current data is made first, so you can switch back.",
                                QMessageBox::Cancel, this);
    box->setObjectName("restoreConfirmation");
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* restore = box->addButton("Restore", QMessageBox::DestructiveRole);
    restore->setObjectName("confirmRestore");
    connect(box, &QMessageBox::finished, this, [this, box, restore] { restoreClosed(box->clickedButton() == restore); });
    restoreBox_ = box;
    box->open();
}

void SettingsView::restoreClosed(bool confirmed) {
    std::optional<BackupManager::Info> chosen = std::move(backupToRestore_);
    backupToRestore_.reset();
    if (confirmed && chosen) runtime_.restore(*chosen);
}

// --- Shared helpers ------------------------------------------------------------------------------------------

QString SettingsView::archiveFolder() const {
    QVariant value = runtime_.defaults().value(kArchiveFolderKey);
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

void SettingsView::setArchiveFolder(const QString& folder) {
    runtime_.defaults().setValue(kArchiveFolderKey, folder);
    runtime_.defaults().sync();
    rebuild();
}

UpdateController* SettingsView::sharedUpdateController() { return sharedUpdates(); }
void SettingsView::setSharedUpdateController(UpdateController* controller) { sharedUpdates() = controller; }

QString SettingsView::formatDateTime(double secondsSinceReferenceDate) {
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(
        static_cast<qint64>((secondsSinceReferenceDate + 978'307'200.0) * 1000.0), QTimeZone::systemTimeZone());
    const QLocale locale;
    return locale.toString(when.date(), QStringLiteral("MMM d, yyyy")) + QStringLiteral(" at ") +
           locale.toString(when.time(), locale.language() == QLocale::C ? QStringLiteral("h:mm AP")
                                                                       : locale.timeFormat(QLocale::ShortFormat));
}

QString SettingsView::noteCountLine(std::size_t count) {
    if (count == 0) return QStringLiteral("Every report note is showing.");
    return QString::number(count) + QStringLiteral(" report note") + (count == 1 ? " is" : "s are") +
           QStringLiteral(" marked as fine.");
}

QStringList SettingsView::knownZoneIDs() {
    QStringList ids;
    for (const QByteArray& id : QTimeZone::availableTimeZoneIds()) ids.append(QString::fromUtf8(id));
    return ids;
}

QString SettingsView::zoneEntryText(const QString& zoneID) {
    QString text = zoneID;
    return text.replace('_', ' ');
}

void revealInFileManager(const QString& filePath) {
    const QUrl url = QUrl::fromLocalFile(filePath);
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                                       "org.freedesktop.FileManager1", "ShowItems");
    call << QStringList{url.toString()} << QString();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        QDBusMessage reply = bus.call(call, QDBus::Block, 3000);
        if (reply.type() == QDBusMessage::ReplyMessage) return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(filePath).absolutePath()));
}

}  // namespace mossbridge

MOSSBRIDGE_REGISTER_SCREEN(settings, [](mossbridge::LedgerRuntime& runtime, QWidget* parent) -> QWidget* {
    return new mossbridge::SettingsView(runtime, mossbridge::SettingsView::sharedUpdateController(), parent);
})

namespace {
[[maybe_unused]] const bool kSettingsKnowsUpdates = mossbridge::ShellExtensions::addWindowStep(
    [](mossbridge::MossbridgeApp& app, mossbridge::MainWindow&) {
        mossbridge::SettingsView::setSharedUpdateController(&app.updates());
    });
}  // namespace
