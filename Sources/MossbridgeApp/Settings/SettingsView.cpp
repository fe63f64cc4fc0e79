/*
 * Builds one page with a strip of six tabs and swaps the content below it when a tab is chosen.
 * The builder of the shown tab may leave a function in refreshContent_, and signals from the
 * runtime, the update controller and the model controller all end in that one function, so a
 * change reaches the widgets on show without a rebuild. showTab clears the function before it
 * builds, so it belongs to the current content or is empty. Restoring a backup and deleting a
 * category are held by the view itself, outside the tab content. At start-up the code also
 * registers the screen and a window step that hands over the update controller.
 */
#include "Settings/SettingsView.h"

#include <algorithm>

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "Appearance/LiteralText.h"
#include "Appearance/AppearanceMenu.h"
#include "Appearance/FocusFrame.h"
#include "Appearance/StyledViews.h"
#include "Appearance/Theme.h"
#include "Controls/ScreenParts.h"
#include "Intelligence/IntelligenceController.h"
#include "Runtime/DateTimeText.h"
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

// Holding the pointer in a function's static makes it ready at the first call, whichever start-up
// code comes first. It reads null until a controller is set, and again once that controller is
// destroyed.
QPointer<UpdateController>& sharedUpdates() {
    static QPointer<UpdateController> controller;
    return controller;
}

// One segment of the tab picker. The chosen one is filled with the accent and set in bold, so it reads as chosen
// at a glance in every skin, light or dark; the colours are read from the skin at every paint.
class TabSegment : public QPushButton {
public:
    // literalText keeps the "&" of a title such as "Data & Backups" from being taken as a
    // mnemonic. The button's text can therefore differ from the title, which is why the tabs are
    // told apart by their "tabTitle" property.
    TabSegment(const QString& title, QWidget* parent) : QPushButton(literalText(title), parent) {
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(30);
    }

    // Measures in the bold weight even while the segment is not chosen, so choosing a tab does not
    // change widths and shift its neighbours. A text of 100 by 16 gives 128 by 30, as 16 + 12 = 28
    // is below the minimum of 30; a height of 20 gives 32.
    QSize sizeHint() const override {
        QFont bold = font();
        bold.setWeight(QFont::DemiBold);
        const QSize text = QFontMetrics(bold).size(Qt::TextSingleLine | Qt::TextShowMnemonic, QPushButton::text());
        return QSize(text.width() + 28, std::max(30, text.height() + 12));
    }

protected:
    // Replaces the button's own painting entirely, so the hover, pressed, chosen and focus looks
    // all have to be drawn here.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF shape = QRectF(rect()).adjusted(2, 2, -2, -2);
        QFont text = font();
        if (isChecked()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(Theme::accent());
            painter.drawRoundedRect(shape, 6, 6);
            text.setWeight(QFont::DemiBold);
            painter.setPen(Theme::onAccent());
        } else {
            if (underMouse() || isDown()) {
                QColor hover = Theme::primaryText();
                // The tint is the text colour at low opacity, so it darkens a light skin and
                // lightens a dark one; a pressed segment gets twice the strength of a hovered one.
                hover.setAlphaF(isDown() ? 0.12f : 0.06f);
                painter.setPen(Qt::NoPen);
                painter.setBrush(hover);
                painter.drawRoundedRect(shape, 6, 6);
            }
            painter.setPen(Theme::primaryText());
        }
        painter.setFont(text);
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine | Qt::TextHideMnemonic, QPushButton::text());
        // The focus frame lies inside the shape and is given the colour beneath it: the accent on
        // the chosen segment, the strip's surface on the others.
        FocusFrame::paint(painter, *this, shape.toAlignedRect().adjusted(1, 1, -1, -1),
                          isChecked() ? Theme::accent() : Theme::surface());
    }
};

// The row of segments: one rounded bar on the skin's surface with a hairline edge.
class TabStrip : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor edge = Theme::primaryText();
        edge.setAlphaF(0.12f);
        painter.setPen(QPen(edge, 1));
        painter.setBrush(Theme::surface());
        // A pen one unit wide is centred on its path, so the half-unit inset keeps the whole
        // hairline inside the widget; without it the outer half would be clipped.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }
};

}  // namespace

// These texts are keys as well as labels: showTab compares against the same words to pick a
// builder. Change a title in both places, or its tab falls through to the General content.
const QStringList& SettingsView::tabTitles() {
    static const QStringList titles{"General", kHousehold, "Categories", "Intelligence", "Data & Backups", "Updates"};
    return titles;
}

SettingsView::SettingsView(LedgerRuntime& runtime, UpdateController* updates, QWidget* parent)
    : QWidget(parent), runtime_(runtime), updates_(updates), settingsTab_(kHousehold) {
    // The groups get refreshContent_ by reference, so a group can install the shown tab's refresh
    // itself. Restore requests come back through the callback, because the confirmation belongs to
    // this view.
    groups_ = new SettingsGroups(runtime_, updates, this, refreshContent_,
                                 [this](const BackupManager::Info& backup) { requestRestore(backup); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    page_ = new Page(kHousehold, kSubtitle, this);
    layout->addWidget(page_);

    auto* pickerRow = new QHBoxLayout();
    auto* picker = new TabStrip(page_->column());
    picker->setObjectName("settingsTabs");
    picker->setAccessibleName("Settings section");
    auto* row = new QHBoxLayout(picker);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(0);
    tabs_ = new QButtonGroup(this);
    tabs_->setExclusive(true);
    for (const QString& title : tabTitles()) {
        auto* button = new TabSegment(title, picker);
        button->setProperty("tabTitle", title);
        button->setObjectName("tab:" + title);
        tabs_->addButton(button);
        row->addWidget(button);
    }
    // Marking the first tab here builds nothing: buttonClicked reports clicks, not setChecked. The
    // content is built by the showTab call at the end of the constructor.
    chooseSegment(settingsTab_);
    connect(tabs_, &QButtonGroup::buttonClicked, this,
            [this](QAbstractButton* button) { setSettingsTab(button->property("tabTitle").toString()); });
    pickerRow->addWidget(picker);
    pickerRow->addStretch(1);
    page_->contentLayout()->addLayout(pickerRow);
    // The content has a layout of its own between the picker and the stretch, so new content lands
    // in the same place without any index being worked out.
    contentHolder_ = new QVBoxLayout();
    contentHolder_->setContentsMargins(0, 0, 0, 0);
    page_->contentLayout()->addLayout(contentHolder_);
    page_->contentLayout()->addStretch(1);

    connect(&runtime_, &LedgerRuntime::ledgerChanged, this, [this] { refresh(runtime_.lastChange()); });
    // With another store in place, the last change says nothing useful about what is on screen, so
    // everything is named as changed.
    connect(&runtime_, &LedgerRuntime::storeChanged, this, [this] { refresh(LedgerChange::everything()); });
    // Backup progress, like the update and model news below, is not a change to ledger records, so
    // it is passed on with an empty delta. A refresh that looks for certain records can skip it,
    // while the Data & Backups refresh runs whatever the change names.
    connect(&runtime_, &LedgerRuntime::backupWorkChanged, this, [this] { refresh(LedgerChange::of(LedgerDelta())); });
    if (updates_) {
        connect(updates_, &UpdateController::mirrorsChanged, this, [this] { refresh(LedgerChange::of(LedgerDelta())); });
    }
    connect(&IntelligenceController::of(runtime_), &IntelligenceController::changed, this,
            [this] { refresh(LedgerChange::of(LedgerDelta())); });
    showTab();
}

void SettingsView::chooseSegment(const QString& title) {
    // The strip is one Tab stop, its chosen tab, as Qt keeps an exclusive group once a button of it had the focus;
    // the arrows move along it.
    for (QAbstractButton* button : tabs_->buttons()) {
        const bool chosen = button->property("tabTitle").toString() == title;
        // An exclusive group refuses to uncheck its checked button, so the old segment may stay
        // checked when the loop passes it; checking the new one then clears it.
        button->setChecked(chosen);
        button->setFocusPolicy(chosen ? Qt::StrongFocus : Qt::ClickFocus);
    }
}

void SettingsView::setSettingsTab(const QString& title) {
    chooseSegment(title);
    // Choosing the tab already on show keeps its content, and with it any typed text or open
    // details. The content_ test still lets a tab be built when there is none.
    if (title == settingsTab_ && content_) return;
    settingsTab_ = title;
    showTab();
}

void SettingsView::showTab() {
    page_->header()->titleLabel()->setText(settingsTab_ == kHousehold ? kHousehold : QStringLiteral("Settings"));
    page_->header()->subtitleLabel()->setText(kSubtitle);
    // Must come before the builder runs: the old function refers to content about to go, and
    // clearing it later would wipe what the new builder installs.
    refreshContent_ = nullptr;
    if (content_) {
        content_->hide();
        // Deletion is deferred, since the switch may have been started by a control inside the old
        // content. Until then the old widget still exists, so it gives up its name and a search
        // for "settingsContent" finds the new one.
        content_->setObjectName(QString());
        content_->deleteLater();
    }
    QWidget* built = settingsTab_ == kHousehold                       ? buildHousehold()
                     : settingsTab_ == QLatin1String("Categories")     ? buildCategories()
                     : settingsTab_ == QLatin1String("Intelligence")   ? groups_->buildIntelligence()
                     : settingsTab_ == QLatin1String("Updates")        ? groups_->buildUpdates()
                     : settingsTab_ == QLatin1String("Data & Backups") ? buildData()
                                                                       : buildGeneral();
    built->setObjectName("settingsContent");
    content_ = built;
    contentHolder_->addWidget(built);
}

void SettingsView::refresh(const LedgerChange& change) {
    if (refreshContent_) refreshContent_(change);
}

namespace {

// The layout is a QVBoxLayout in each case, which buildGeneral relies on when it casts layout() to
// add a row.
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

    content->layout()->addWidget(settingsGroup("Time zone", groups_->timeZoneSection()));
    // The search covers descendants of content, so it has to follow the line that adds the time
    // zone group; before that it would find nothing and the refresh below would do nothing.
    QPointer<QComboBox> zones = content->findChild<QComboBox*>("timeZonePicker");
    // Set after timeZoneSection(), so this function is the one that stays.
    refreshContent_ = [this, zones](const LedgerChange& change) {
        // A zone chosen and still waiting its turn stays shown.
        if (!zones || !change.touches(RecordKind::settings) || runtime_.hasPendingEdit(zones)) return;
        // The position in knownZoneIDs() is used as the picker's row, so the entries must keep
        // that order: an id at position 3 selects row 3. An id not in the list gives -1, which
        // leaves nothing selected.
        const int index = static_cast<int>(
            knownZoneIDs().indexOf(QString::fromStdString(runtime_.ledger().settings->timeZoneID)));
        if (zones->currentIndex() != index) zones->setCurrentIndex(index);
    };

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
    QPointer<PeopleSection> people = new PeopleSection(runtime_, content);
    QPointer<AccountsSection> accounts = new AccountsSection(runtime_, content);
    content->layout()->addWidget(people);
    content->layout()->addWidget(accounts);
    refreshContent_ = [people, accounts](const LedgerChange& change) {
        if (people) people->refresh(change);
        if (accounts) accounts->refresh(change);
    };
    return content;
}

QWidget* SettingsView::buildCategories() {
    QWidget* content = column(nullptr, Page::kSpacing);
    // The deletion request goes to the view, so the sheet is parented there and outlives a switch
    // to another tab.
    QPointer<CategoriesSection> categories = new CategoriesSection(
        runtime_, [this](const LedgerCategory& category) { requestCategoryDeletion(category); }, content);
    content->layout()->addWidget(categories);
    refreshContent_ = [categories](const LedgerChange& change) {
        if (categories) categories->refresh(change);
    };
    return content;
}

QWidget* SettingsView::buildData() {
    QWidget* content = column(nullptr, Page::kSpacing);
    content->layout()->addWidget(settingsGroup("Report notes", groups_->reportNotesSection()));
    content->layout()->addWidget(settingsGroup("Data and backups", groups_->dataSection()));
    QPointer<QWidget> shown = content;
    // Every change: the note count reads the accounts' marks as well as the settings.
    refreshContent_ = [groups = groups_, shown](const LedgerChange&) {
        if (shown) groups->refreshData(shown);
    };
    // The refresh that keeps the tab current also brings it up to date the first time, so there is
    // one path to maintain for both.
    groups_->refreshData(content);
    return content;
}

void SettingsView::requestCategoryDeletion(const LedgerCategory& category) {
    if (deleteSheet_) return;
    categoryToDelete_ = category;
    auto* sheet = new DeleteCategorySheet(runtime_, category, this);
    // finished is sent for accepted and rejected sheets alike, so the held category is dropped in
    // both cases.
    connect(sheet, &QDialog::finished, this, [this] { categoryToDelete_.reset(); });
    deleteSheet_ = sheet;
    sheet->open();
}

// --- Restore -------------------------------------------------------------------------------------------------

void SettingsView::requestRestore(const BackupManager::Info& backup) {
    // A second request is ignored while a box is open; otherwise it would replace the held backup
    // beneath a box that still names the date of the first.
    if (restoreBox_) return;
    backupToRestore_ = backup;
    auto* box = new QMessageBox(QMessageBox::Warning, "Restore this backup?",
                                "Your data goes back to how it was on " +
                                    DateTimeText::dateAndTime(backup.date, runtime_.timeZoneID()) +
                                    ". A backup of the current data is made first, so you can switch back.",
                                QMessageBox::Cancel, this);
    box->setObjectName("restoreConfirmation");
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* restore = box->addButton("Restore", QMessageBox::DestructiveRole);
    restore->setObjectName("confirmRestore");
    // The answer is read from the clicked button, so Cancel, Escape or closing the box all count
    // as no. open() returns at once, and the result arrives here.
    connect(box, &QMessageBox::finished, this, [this, box, restore] { restoreClosed(box->clickedButton() == restore); });
    restoreBox_ = box;
    box->open();
}

void SettingsView::restoreClosed(bool confirmed) {
    // The backup is taken out and the member reset before the restore starts, so none is pending
    // while it runs. The reset is needed because an optional that was moved from still holds a
    // value.
    std::optional<BackupManager::Info> chosen = std::move(backupToRestore_);
    backupToRestore_.reset();
    if (confirmed && chosen) runtime_.restore(*chosen);
}

// --- Shared helpers ------------------------------------------------------------------------------------------

QString SettingsView::archiveFolder() const { return groups_->archiveFolder(); }
void SettingsView::setArchiveFolder(const QString& folder) { groups_->setArchiveFolder(folder); }

UpdateController* SettingsView::sharedUpdateController() { return sharedUpdates(); }
void SettingsView::setSharedUpdateController(UpdateController* controller) { sharedUpdates() = controller; }

}  // namespace mossbridge

// The controller is looked up when the screen is made, not when it is registered, and it may be
// null then.
MOSSBRIDGE_REGISTER_SCREEN(settings, [](mossbridge::LedgerRuntime& runtime, QWidget* parent) -> QWidget* {
    return new mossbridge::SettingsView(runtime, mossbridge::SettingsView::sharedUpdateController(), parent);
})

namespace {
// The constant exists for its initialiser, which registers the step during start-up; the value
// itself is not read.
[[maybe_unused]] const bool kSettingsKnowsUpdates = mossbridge::ShellExtensions::addWindowStep(
    [](mossbridge::MossbridgeApp& app, mossbridge::MainWindow&) {
        mossbridge::SettingsView::setSharedUpdateController(&app.updates());
    });
}  // namespace
