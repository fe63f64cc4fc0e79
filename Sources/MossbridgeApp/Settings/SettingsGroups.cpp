/*
 * Builds the widget groups of the settings pages and keeps them in step with what is stored.
 * Values live in two places: the ledger, changed through edits given to the runtime whose outcome
 * may arrive later, and the runtime's QSettings store, written and synced at once. After a change
 * the controls are set from the stored value again, so a refused save does not leave a wrong
 * choice on screen. The update and intelligence pages each install a closure in refreshContent_,
 * which refresh() runs; the data and report note widgets are instead found by object name in
 * refreshData(). Those object names are therefore part of how the code works and must match on
 * both sides.
 */
#include "Settings/SettingsGroups.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTimeZone>
#include <QUrl>
#include <QVBoxLayout>

#include "Appearance/LiteralText.h"
#include "Appearance/LiveInk.h"
#include "Appearance/StyledViews.h"
#include "Appearance/Theme.h"
#include "Controls/FittingCombo.h"
#include "Controls/SavingButton.h"
#include "Shell/FocusHandover.h"
#include "Shell/FocusHold.h"
#include "Controls/ScreenParts.h"
#include "Intelligence/IntelligenceController.h"
#include "Runtime/ChangeKey.h"
#include "Runtime/DateTimeText.h"
#include "Runtime/JsonSettings.h"
#include "Runtime/LedgerRuntime.h"
#include "Updates/UpdateController.h"
#include "Values/PlatformWords.h"

namespace mossbridge {

namespace {

// The layout made here is a QVBoxLayout, which vbox() relies on when it casts the layout back.
QWidget* stack(int spacing) {
    auto* widget = new QWidget();
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(spacing);
    return widget;
}

// One line, its middle elided when the width is short; the full text stays the label's text.
class MiddleElidedLabel : public QLabel {
public:
    // The Ignored policy keeps a long path from widening the page: the layout disregards the
    // text's width and gives whatever room there is, down to 60 pixels. The tooltip is set only
    // here, so code that changes the text later must set the tooltip as well.
    explicit MiddleElidedLabel(const QString& text) : QLabel(text) {
        setMinimumWidth(60);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setToolTip(text);
    }

protected:
    // The text is shortened at each paint for the current width, so a resize needs no extra work
    // and text() stays whole for comparisons. QLabel's own painting is not called, so alignment or
    // rich text set on the label has no effect; the foreground role is honoured because the pen
    // takes its colour from it.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        painter.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter,
                         fontMetrics().elidedText(text(), Qt::ElideMiddle, contentsRect().width()));
    }
};

// The cast is unchecked: pass only widgets whose layout is a QVBoxLayout, such as those from
// stack().
QVBoxLayout* vbox(QWidget* widget) { return static_cast<QVBoxLayout*>(widget->layout()); }

QFrame* divider() {
    auto* line = new QFrame();
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// A palette role instead of a fixed colour lets the text follow a change of palette.
QLabel* secondary(const QString& text) {
    auto* label = new QLabel(text);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

}  // namespace

// The owner widget becomes the QObject parent, so this object is deleted with it, and connections
// made with this as their context end then too. The updates pointer may be null; the code that
// uses it tests for that.
SettingsGroups::SettingsGroups(LedgerRuntime& runtime, UpdateController* updates, QWidget* owner,
                               Refresh& refreshContent, RestoreRequest requestRestore)
    : QObject(owner), runtime_(runtime), updates_(updates), owner_(owner), refreshContent_(refreshContent),
      requestRestore_(std::move(requestRestore)) {}

// Does nothing as long as no refresh function has been installed.
void SettingsGroups::refresh(const LedgerChange& change) {
    if (refreshContent_) refreshContent_(change);
}

// --- Time zone -----------------------------------------------------------------------------------------------

QWidget* SettingsGroups::timeZoneSection() {
    QWidget* content = stack(8);
    auto* row = new QHBoxLayout();
    row->addWidget(new QLabel("Time zone"));
    auto* picker = new FittingCombo();
    picker->setObjectName("timeZonePicker");
    picker->setAccessibleName("Time zone");
    picker->setMaximumWidth(360);
    // The items are added in the order of this list, so a position in it is also the picker's
    // index. For an unknown zone indexOf gives -1, and setCurrentIndex(-1) clears the choice.
    const QStringList ids = knownZoneIDs();
    for (const QString& id : ids) picker->addItem(zoneEntryText(id), id);
    // The stored text is what is shown; a zone the list does not know shows no choice.
    const QString stored = QString::fromStdString(runtime_.ledger().settings->timeZoneID);
    picker->setCurrentIndex(static_cast<int>(ids.indexOf(stored)));
    // The activated signal comes only from the user's choice, not from setCurrentIndex, so putting
    // the stored zone back after a refused save does not start another edit.
    connect(picker, &QComboBox::activated, this, [this, picker](int index) {
        // Taken out of the picker now and copied into the edit, so the edit does not have to ask
        // the widget, which may show a later choice by the time it runs.
        const std::string chosen = picker->itemData(index).toString().toStdString();
        runtime_.edit(
            "the time zone", settingKey(QStringLiteral("time zone")),
            [chosen](Ledger& ledger) {
                return ledger.updateSettings([&chosen](LedgerSettings& settings) { settings.timeZoneID = chosen; });
            },
            picker,
            [this, picker](bool saved) {
                // A refused save leaves the ledger as it was: the picker shows the stored zone again, unless a later
                // choice of it still waits (that one shows until its own outcome).
                if (saved || runtime_.hasPendingEdit(picker)) return;
                // The index is looked up in knownZoneIDs() again, which has to give the same order
                // as when the items were added.
                picker->setCurrentIndex(static_cast<int>(
                    knownZoneIDs().indexOf(QString::fromStdString(runtime_.ledger().settings->timeZoneID))));
            });
    });
    row->addWidget(picker, 1);
    row->addStretch(0);
    vbox(content)->addLayout(row);
    vbox(content)->addWidget(new Caption(
        "Used for “today”, “this month” and so on. Dates from your bank files are kept exactly as the bank wrote "
        "them and never shifted."));
    return content;
}

// --- Updates -------------------------------------------------------------------------------------------------

QWidget* SettingsGroups::buildUpdates() {
    UpdateController* updates = updates_;
    QWidget* content = stack(10);
    auto* checks = new QCheckBox("Check for updates automatically");
    checks->setObjectName("autoCheck");
    auto* installs = new QCheckBox("Download and install updates automatically");
    installs->setObjectName("autoInstall");
    // The switches show the updater's values: a flip goes to the updater, and the box shows it once the
    // controller reports the change; with no updater the flip goes nowhere.
    connect(checks, &QCheckBox::clicked, this, [updates, checks](bool on) {
        if (updates && updates->updater()) updates->updater()->setAutomaticallyChecks(on);
        checks->setChecked(updates && updates->automaticallyChecks());
    });
    // Works as the switch above does, for installing: pass the choice on, then show what the
    // controller holds.
    connect(installs, &QCheckBox::clicked, this, [updates, installs](bool on) {
        if (updates && updates->updater()) updates->updater()->setAutomaticallyInstalls(on);
        installs->setChecked(updates && updates->automaticallyInstalls());
    });
    vbox(content)->addWidget(checks);
    vbox(content)->addWidget(installs);

    auto* row = new QHBoxLayout();
    row->addWidget(new QLabel("Last checked"));
    auto* when = secondary(QString());
    when->setObjectName("lastChecked");
    row->addWidget(when);
    row->addStretch(1);
    vbox(content)->addLayout(row);

    auto* check = new QPushButton("Check for Updates…");
    check->setObjectName("checkForUpdates");
    connect(check, &QPushButton::clicked, this, [updates] {
        if (updates) updates->checkForUpdates();
    });
    auto* buttonRow = new QHBoxLayout();
    buttonRow->addWidget(check);
    buttonRow->addStretch(1);
    vbox(content)->addLayout(buttonRow);
    vbox(content)->addWidget(new Caption(
        "Mossbridge never goes online to update itself: new versions come from your system's package manager. "
        "Your ledger and account data are not sent anywhere."));

    QWidget* page = new QWidget();
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(settingsGroup("Software Updates", content));
    // The closure borrows pointers to this page's widgets, so it may run only while the page
    // exists. It sets all the state that can change, which is why the widgets above are made
    // without initial values.
    refreshContent_ = [this, checks, installs, when, check](const LedgerChange&) {
        UpdateController* controller = updates_;
        checks->setChecked(controller && controller->automaticallyChecks());
        installs->setChecked(controller && controller->automaticallyInstalls());
        // Without an updater a flip would go nowhere: the switches say so by being off and disabled.
        checks->setEnabled(controller && controller->updater());
        installs->setEnabled(controller && controller->updater());
        // No controller and a controller without a date both end as an empty optional, and both
        // read "Never". A date is written in the ledger's time zone.
        const std::optional<Date> last = controller ? controller->lastCheckDate() : std::nullopt;
        when->setText(last ? DateTimeText::dateAndTime(*last, runtime_.timeZoneID()) : QStringLiteral("Never"));
        check->setEnabled(controller && controller->canCheckForUpdates());
    };
    // The first run fills in the page; until then the boxes are unchecked and the date is blank.
    refreshContent_(LedgerChange::everything());
    return page;
}

// --- Intelligence ------------------------------------------------------------------------------------------

QWidget* SettingsGroups::buildIntelligence() {
    QSettings& defaults = runtime_.defaults();
    // The closures below keep a reference to this controller, so it has to outlive the page.
    IntelligenceController& model = IntelligenceController::of(runtime_);
    QWidget* content = stack(8);
    content->setObjectName("intelligenceContent");
    const QString name = QString::fromUtf8(kModelName);

    // Makes a check box tied to one stored setting, on when nothing is stored. The key is captured
    // as a bare pointer, so pass a constant that outlives the box, as the controller's keys are.
    // The box also carries the key as a property, which lets the refresh below read the setting
    // again without a list of its own.
    auto bound = [this, &defaults](const char* key, const QString& text, const char* objectName) {
        auto* box = new QCheckBox(text);
        box->setObjectName(objectName);
        box->setProperty("settingKey", QByteArray(key));
        // Set before the connection is made, so building the page writes nothing to the store.
        box->setChecked(boolSetting(defaults, key, true));
        // The toggled signal also fires when code changes the box. Code that only wants to show a
        // stored value must block the box's signals, or it would write that value back.
        connect(box, &QCheckBox::toggled, this, [this, key](bool on) {
            runtime_.defaults().setValue(key, on);
            // Writes the change out now and takes in what other processes stored, so several
            // windows can agree on the value.
            runtime_.defaults().sync();
        });
        return box;
    };

    QCheckBox* enabled =
        bound(IntelligenceController::kEnabledKey, "Use " + name + " on this computer", "aiEnabled");
    vbox(content)->addWidget(enabled);

    // Holds the settings that mean something only while the main switch is on, so that one
    // setEnabled call on this widget turns them all off together. The main switch itself stays
    // outside, or it could not be turned on again.
    auto* dependent = new QWidget();
    dependent->setObjectName("aiDependent");
    auto* group = new QVBoxLayout(dependent);
    group->setContentsMargins(0, 0, 0, 0);
    group->setSpacing(8);
    group->addWidget(bound(IntelligenceController::kAutoSuggestKey,
                           "Look at new transactions Mossbridge doesn't know after each import", "aiAutoSuggest"));
    auto* fileRow = new QHBoxLayout();
    fileRow->setContentsMargins(20, 0, 0, 0);
    fileRow->addWidget(new QLabel("When it knows what something is"));
    auto* autoFile = new FittingCombo();
    autoFile->setObjectName("aiAutoFile");
    autoFile->setMaximumWidth(520);
    // The order matters: index 0 stands for true and index 1 for false, both where the choice is
    // stored and where it is shown again.
    autoFile->addItem("File it, marked for you to check", true);
    autoFile->addItem("Only suggest; I approve each one", false);
    autoFile->setCurrentIndex(boolSetting(defaults, IntelligenceController::kAutoFileKey, true) ? 0 : 1);
    // Only the user's choice emits activated, so the refresh may set the index without storing
    // anything.
    connect(autoFile, &QComboBox::activated, this, [this](int index) {
        runtime_.defaults().setValue(IntelligenceController::kAutoFileKey, index == 0);
        runtime_.defaults().sync();
    });
    fileRow->addWidget(autoFile);
    fileRow->addStretch(1);
    group->addLayout(fileRow);
    group->addWidget(bound(IntelligenceController::kTidyNamesKey,
                           "Tidy merchant names that look like bank text (never names you set)", "aiTidyNames"));
    group->addWidget(bound(IntelligenceController::kSetUpLayoutsKey,
                           "Work out the columns of files from banks Mossbridge doesn't recognize", "aiSetUpLayouts"));
    auto* tidy = new QPushButton("Tidy Merchant Names Now");
    tidy->setObjectName("tidyNow");
    connect(tidy, &QPushButton::clicked, this, [&model] { model.tidyMerchantNames(); });
    auto* tidyRow = new QHBoxLayout();
    tidyRow->addWidget(tidy);
    tidyRow->addStretch(1);
    group->addLayout(tidyRow);
    vbox(content)->addWidget(dependent);

    auto* availability = new QWidget();
    availability->setObjectName("availability");
    auto* line = new QHBoxLayout(availability);
    line->setContentsMargins(0, 0, 0, 0);
    auto* symbol = new QLabel();
    symbol->setObjectName("availabilitySymbol");
    symbol->setFont(Theme::symbolFont(15));
    auto* text = new QLabel();
    text->setObjectName("availabilityText");
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    line->addWidget(symbol);
    line->addWidget(text, 1);
    vbox(content)->addWidget(availability);

    // Availability is read anew at every refresh: the model's news, the main switch, and every save. The line
    // tells whether the model itself can be used, whatever the switch says, and reading it asks the backend
    // nothing; the switch only holds back the settings that depend on it.
    auto showState = [this, &model, enabled, dependent, tidy, symbol, text] {
        const std::optional<std::string> unavailable = model.gateway().unavailableReason();
        // Read from the store and not from the box, since another window may have changed it; the
        // box is then corrected to match.
        const bool on = boolSetting(runtime_.defaults(), IntelligenceController::kEnabledKey, true);
        if (enabled->isChecked() != on) {
            // Without the blocker the correction would emit toggled, which stores the setting
            // again and runs this function a second time from within itself.
            const QSignalBlocker quiet(enabled);
            enabled->setChecked(on);
        }
        dependent->setEnabled(on);
        // Tidying can start only when the feature is on, the model is available and no earlier
        // tidying is still running.
        FocusHold::setEnabled(tidy,
                              model.flag(IntelligenceController::kEnabledKey) && !unavailable && !model.isTidying());
        symbol->setText(Theme::symbolText(unavailable ? "sparkles.slash" : "sparkles"));
        text->setText(unavailable ? QString::fromStdString(*unavailable)
                                  : "Ready. It runs on this computer only, using an on-device model.");
        // Availability can change either way between refreshes, so each branch undoes the other:
        // one clears the accent ink and greys the text, the other restores the normal role and
        // sets the ink.
        for (QLabel* label : {symbol, text}) {
            if (unavailable) {
                clearInk(label);
                label->setForegroundRole(QPalette::PlaceholderText);
            } else {
                label->setForegroundRole(QPalette::WindowText);
                setInk(label, [] { return Theme::accent(); });
            }
        }
    };
    // Must come after bound() has made its own connection. Qt calls slots in the order they were
    // connected, so the new value is stored first and showState then reads it.
    connect(enabled, &QCheckBox::toggled, this, showState);
    // The boxes are collected once, at this moment, so one added to the dependent part later would
    // not be refreshed. The main switch is not among them; showState takes care of it.
    refreshContent_ = [this, showState, boxes = dependent->findChildren<QCheckBox*>(), autoFile](const LedgerChange&) {
        // Another window of this computer may have changed a setting: show what is stored.
        for (QCheckBox* box : boxes) {
            // The key's bytes belong to a temporary that lives until the end of this statement, so
            // the pointer must be used within it and not kept.
            const bool on = boolSetting(runtime_.defaults(), box->property("settingKey").toByteArray().constData(), true);
            if (box->isChecked() != on) {
                // Showing a stored value must not count as a flip, which would write it back.
                const QSignalBlocker quiet(box);
                box->setChecked(on);
            }
        }
        const int fileIndex = boolSetting(runtime_.defaults(), IntelligenceController::kAutoFileKey, true) ? 0 : 1;
        if (autoFile->currentIndex() != fileIndex) autoFile->setCurrentIndex(fileIndex);
        showState();
    };
    // Enough for the first display: the boxes and the combo were given their stored values as they
    // were made.
    showState();
    vbox(content)->addWidget(new Caption(
        "Mossbridge never sends your financial data to cloud models or any other service. It never goes online by "
        "itself; with a local model server, it talks only to that server on this computer. Every answer is checked "
        "before it's used: categories must be yours, new bank layouts must read the whole file, summaries must "
        "match Mossbridge's own numbers. Anything " + name + " files is marked, counted in a note on your reports "
        "until you check it, and undoable. When you correct one, it stops filing that bank text. Everything works "
        "with this turned off."));

    QWidget* page = new QWidget();
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(settingsGroup(name, content));
    return page;
}

// --- Report notes --------------------------------------------------------------------------------------------

QWidget* SettingsGroups::reportNotesSection() {
    // Counted when the section is built; refreshData() and the button's own outcome count again
    // later.
    const std::size_t count = runtime_.ledger().acknowledgedNoteCount();
    auto* content = new QWidget();
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 4, 0, 4);
    QWidget* text = stack(4);
    text->layout()->setContentsMargins(0, 0, 0, 0);
    auto* line = new QLabel(noteCountLine(count));
    line->setObjectName("noteCount");
    vbox(text)->addWidget(line);
    vbox(text)->addWidget(new Caption(
        "Notes such as \"has nothing after Sep 24\" are hidden once you mark them as fine on a report. Accounts "
        "marked \"Rarely used\" below never get them."));
    row->addWidget(text, 1);
    // It reads "Saving…" until its write has an outcome, which comes from the write's own thread.
    auto* showAll = new SavingButton("Show All Notes Again");
    showAll->setObjectName("showAllNotes");
    showAll->setEnabled(count > 0);
    connect(showAll, &QPushButton::clicked, this, [this, showAll] {
        // A second press while the first write is still on its way would queue the same edit
        // twice.
        if (showAll->isSaving()) return;
        // Turned on before the edit is handed over, so the outcome finds it on and turns it off
        // last, however soon it arrives.
        showAll->setSaving(true);
        LedgerEdit edit("the report notes", QStringLiteral("report notes shown again"),
                        [](Ledger& ledger) { return ledger.showAllReportNotes(); });
        edit.plural = true;
        runtime_.edit(std::move(edit), showAll, [this, showAll](bool) {
            // The outcome's flag is not needed, because the notes are counted again. After a
            // refused save they are still marked, so the count stays above 0 and the button can be
            // pressed again.
            showAll->setSaving(false);
            // Saved, nothing is left to show again.
            FocusHold::setEnabled(showAll, runtime_.ledger().acknowledgedNoteCount() > 0);
        });
    });
    row->addWidget(showAll, 0, Qt::AlignTop);
    return content;
}

// --- Data and backups ----------------------------------------------------------------------------------------

QWidget* SettingsGroups::dataSection() {
    QWidget* content = stack(10);
    const QString dataFile = runtime_.dataFolder() + "/" + LedgerRuntime::kDataFileName;

    auto* fileRow = new QHBoxLayout();
    fileRow->addWidget(new QLabel("Data file"), 0, Qt::AlignTop);
    auto* path = new QLabel(dataFile);
    path->setObjectName("dataFilePath");
    path->setFont(Theme::monospaced(Theme::captionFont()));
    path->setWordWrap(true);
    path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Room for two lines of the caption font plus 2 pixels: with a line spacing of 15 that is 32.
    // The font has to be set first, since the height is worked out from it.
    path->setMaximumHeight(path->fontMetrics().lineSpacing() * 2 + 2);
    fileRow->addWidget(path, 1);
    vbox(content)->addLayout(fileRow);
    vbox(content)->addWidget(new Caption(
        "Stored in your data folder on this computer, and Mossbridge copies it nowhere else. Encrypt your disk or "
        "home folder to protect it."));

    auto* buttons = new QHBoxLayout();
    auto* reveal = new QPushButton("Show in File Manager");
    reveal->setObjectName("showInFileManager");
    connect(reveal, &QPushButton::clicked, this, [dataFile] { revealInFileManager(dataFile); });
    auto* backUp = new QPushButton("Back Up Now");
    backUp->setObjectName("backUpNow");
    connect(backUp, &QPushButton::clicked, this, [this] {
        // Refreshes straight after the request, so the page can show the backup's state without
        // waiting for a ledger change. The empty delta says that no ledger content changed.
        runtime_.backUpNow();
        refresh(LedgerChange::of(LedgerDelta()));
    });
    buttons->addWidget(reveal);
    buttons->addWidget(backUp);
    // While a backup is being made or restored: a busy bar and what is happening. Both buttons that start file
    // work wait meanwhile.
    auto* busy = new QWidget();
    busy->setObjectName("backupWork");
    auto* busyRow = new QHBoxLayout(busy);
    busyRow->setContentsMargins(6, 0, 0, 0);
    auto* bar = new QProgressBar(busy);
    // A range of 0 to 0 puts a QProgressBar in its busy mode, which shows movement without a
    // percentage.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setMaximumWidth(80);
    bar->setMaximumHeight(8);
    busyRow->addWidget(bar);
    auto* busyText = new Caption(QString(), busy);
    busyText->setObjectName("backupWorkText");
    busyRow->addWidget(busyText);
    // Starts hidden; showBackupWork() shows it, with its text, while there is work to report.
    busy->hide();
    buttons->addWidget(busy);
    buttons->addStretch(1);
    vbox(content)->addLayout(buttons);

    auto* keep = new QCheckBox("Keep the original bank text of each row");
    keep->setObjectName("keepSourceText");
    keep->setChecked(runtime_.ledger().settings->keepSourceText);
    // Listens to clicked and not toggled, because refreshData() also sets this box and must not
    // start a save by doing so.
    connect(keep, &QCheckBox::clicked, this, [this, keep](bool on) {
        runtime_.setKeepSourceText(on);
        // The box shows the ledger's value once the save has an outcome, also when it was refused: at once, or,
        // while other writes are queued before it, when the last of them has answered.
        auto showStored = [this, keep] {
            // Lifts the hold first, so that later refreshes may set the box again.
            keep->setProperty("waiting", false);
            keep->setChecked(runtime_.ledger().settings->keepSourceText);
        };
        // When no save is running by now, the outcome is already known and there is no signal to
        // wait for.
        if (!runtime_.isSaving()) {
            showStored();
            return;
        }
        // Meanwhile the box keeps the user's choice, whatever the saves before it change.
        keep->setProperty("waiting", true);
        // The box is the connection's context, so the connection ends with the box; it also ends
        // after one signal, so earlier clicks leave nothing behind.
        connect(
            &runtime_, &LedgerRuntime::savingChanged, keep,
            [showStored](bool saving) {
                if (!saving) showStored();
            },
            Qt::SingleShotConnection);
    });
    vbox(content)->addWidget(keep);
    vbox(content)->addWidget(new Caption(
        "Lets you see exactly which file line a transaction came from. Turning it off deletes the saved lines "
        "(descriptions stay)."));
    vbox(content)->addWidget(divider());

    vbox(content)->addWidget(new QLabel("After importing, move the CSV files to"));
    auto* archiveRow = new QHBoxLayout();
    const QString folder = archiveFolder();
    auto* folderText = new MiddleElidedLabel(folder.isEmpty() ? QStringLiteral("Leave files where they are") : folder);
    folderText->setObjectName("archiveFolder");
    folderText->setForegroundRole(QPalette::PlaceholderText);
    archiveRow->addWidget(folderText, 1);
    auto* choose = new QPushButton("Choose Folder…");
    choose->setObjectName("chooseFolder");
    connect(choose, &QPushButton::clicked, this, &SettingsGroups::chooseArchiveFolder);
    archiveRow->addWidget(choose);
    auto* dontMove = new QPushButton("Don't Move");
    dontMove->setObjectName("dontMove");
    dontMove->setVisible(!folder.isEmpty());
    // An empty folder is the stored form of leaving files where they are.
    connect(dontMove, &QPushButton::clicked, this, [this] { setArchiveFolder(QString()); });
    archiveRow->addWidget(dontMove);
    vbox(content)->addLayout(archiveRow);
    vbox(content)->addWidget(new Caption("Optional. Files go into a folder per month, for example 2026-09."));
    vbox(content)->addWidget(divider());

    auto* heading = new QLabel("Backups (made automatically each day and before every import)");
    QFont callout = Theme::calloutFont();
    callout.setWeight(QFont::Medium);
    heading->setFont(callout);
    vbox(content)->addWidget(heading);
    // Left empty here and filled by showBackups(), which adds to this layout and so needs it to
    // exist.
    auto* list = new QWidget();
    list->setObjectName("backupList");
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(10);
    vbox(content)->addWidget(list);
    return content;
}

// Fills the list with up to kBackupRowsShown backups, and only when something visible changed. The
// test is a list of strings, the time zone followed by the shown files: two backups give three
// entries. When it matches the one kept on the widget, the rows stay, and with them the focus. The
// buttons' enabled state is not part of the test; showBackupWork() keeps that current.
void SettingsGroups::showBackups(QWidget* list) {
    const std::vector<BackupManager::Info> backups = runtime_.backups().list();
    const std::string zone = runtime_.timeZoneID();
    // The times read on the ledger's clock: a new time zone lists them again.
    QStringList shown{QString::fromStdString(zone)};
    for (std::size_t index = 0; index < backups.size() && index < std::size_t(kBackupRowsShown); ++index) {
        shown << QString::fromStdString(backups[index].url.string());
    }
    // The rows are made again only when the list of backups changed.
    if (list->property("shownBackups").toStringList() == shown && list->property("filled").toBool()) return;
    list->setProperty("shownBackups", shown);
    list->setProperty("filled", true);
    QLayout* rows = list->layout();
    // A focus on a row's "Restore…" (or waiting beside it while file work runs) waits on the page, and goes to the
    // same backup's "Restore…" made again, found by the backup's file, in its place; a backup that went leaves it on
    // the page. Rows of the same minute read alike: the file tells them apart.
    FocusHandover::Handover handover(list);
    // takeAt hands over the layout item, which is deleted here, while its widget is a separate
    // object. The widget goes by deleteLater because this may be running inside a signal of one of
    // the rows; it is hidden at once so that old and new rows do not show together.
    while (QLayoutItem* item = rows->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    if (backups.empty()) rows->addWidget(new Caption("No backups yet.", list));
    const QLocale locale;
    for (std::size_t index = 0; index < backups.size() && index < std::size_t(kBackupRowsShown); ++index) {
        const BackupManager::Info& backup = backups[index];
        auto* row = new QWidget(list);
        row->setObjectName("backupRow");
        row->setFont(Theme::calloutFont());  // the whole row, its button too
        const QString file = QString::fromStdString(backup.url.string());
        row->setProperty("backupPath", file);
        // The row and its button are recorded under the same file but with different kinds, so the
        // two are not confused when the focus is given back.
        FocusHandover::setRecord(row, file, QStringLiteral("backup"));
        const QString when = DateTimeText::dateAndTime(backup.date, zone);
        row->setAccessibleName(when);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new QLabel(when));
        layout->addWidget(secondary(QString::fromStdString(backup.reason)));
        layout->addStretch(1);
        // SI format counts in steps of 1000 with one decimal: 1500000 bytes read as 1.5 MB, with
        // the decimal sign of the user's locale.
        layout->addWidget(secondary(locale.formattedDataSize(backup.bytes, 1, QLocale::DataSizeSIFormat)));
        auto* restore = new QPushButton("Restore…");
        restore->setObjectName("restoreBackup");
        FocusHandover::setRecord(restore, file, QStringLiteral("restore"));
        // A list made while file work is running must start with its buttons off.
        restore->setEnabled(!runtime_.isBackingUp() && !runtime_.isRestoring());
        // The backup is captured as a copy, because the vector it comes from is gone once this
        // method returns.
        connect(restore, &QPushButton::clicked, this, [this, backup] { requestRestore(backup); });
        layout->addWidget(restore);
        rows->addWidget(row);
    }
    // Called last, when the new rows and their records exist to be found.
    handover.to(list);
}

// Brings the report note and data widgets up to date with the ledger and the settings store.
// Widgets are looked up by object name under content, and those not found there are skipped, so
// content has to contain both sections for both to be refreshed.
void SettingsGroups::refreshData(QWidget* content) {
    {
        // The count reads the accounts' marks as well as the settings: read it after every change.
        const std::size_t count = runtime_.ledger().acknowledgedNoteCount();
        if (auto* line = content->findChild<QLabel*>("noteCount")) line->setText(noteCountLine(count));
        // While the button is saving, its own outcome callback decides whether it becomes
        // available, so a refresh in between leaves it alone.
        if (auto* showAll = content->findChild<SavingButton*>("showAllNotes"); showAll && !showAll->isSaving())
            FocusHold::setEnabled(showAll, count > 0);
        auto* keep = content->findChild<QCheckBox*>("keepSourceText");
        if (keep && !keep->property("waiting").toBool()) keep->setChecked(runtime_.ledger().settings->keepSourceText);
    }
    const QString folder = archiveFolder();
    if (auto* label = content->findChild<QLabel*>("archiveFolder")) {
        const QString text = folder.isEmpty() ? QStringLiteral("Leave files where they are") : folder;
        // The label sets its tooltip only when it is made, so text and tooltip are changed
        // together here.
        if (label->text() != text) {
            label->setText(text);
            label->setToolTip(text);
            label->update();
        }
    }
    if (auto* dontMove = content->findChild<QPushButton*>("dontMove")) dontMove->setVisible(!folder.isEmpty());
    // Comes before showBackupWork(), so that rows made again here also get their buttons set
    // there.
    if (auto* list = content->findChild<QWidget*>("backupList")) showBackups(list);
    showBackupWork(content);
}

// Shows whether file work is running and holds back the buttons that would start more. A restore
// takes precedence in the text if both are reported. With neither running the text still reads as
// a backup, but the row around it is hidden.
void SettingsGroups::showBackupWork(QWidget* content) {
    const bool backingUp = runtime_.isBackingUp();
    const bool restoring = runtime_.isRestoring();
    if (auto* busy = content->findChild<QWidget*>("backupWork")) {
        if (auto* text = busy->findChild<QLabel*>("backupWorkText")) {
            text->setText(restoring ? QStringLiteral("Restoring the backup…")
                                    : QStringLiteral("Making a backup…"));
        }
        busy->setVisible(backingUp || restoring);
    }
    // Unavailable while a backup or a restore runs, each keeps the focus beside itself until it is done.
    if (auto* backUp = content->findChild<QPushButton*>("backUpNow")) {
        FocusHold::setEnabled(backUp, !backingUp && !restoring);
    }
    // The rows' buttons share one object name, so this reaches them all.
    for (QPushButton* restore : content->findChildren<QPushButton*>("restoreBackup")) {
        FocusHold::setEnabled(restore, !backingUp && !restoring);
    }
}

// Runs the dialog modally. A cancelled dialog or an empty choice returns early and leaves the
// stored folder as it was.
void SettingsGroups::chooseArchiveFolder() {
    QFileDialog panel(owner_);
    panel.setFileMode(QFileDialog::Directory);
    panel.setOption(QFileDialog::ShowDirsOnly, true);
    panel.setLabelText(QFileDialog::Accept, "Choose");
    if (panel.exec() != QDialog::Accepted) return;
    const QStringList chosen = panel.selectedFiles();
    if (chosen.isEmpty() || chosen.first().isEmpty()) return;
    setArchiveFolder(chosen.first());
}

// --- Shared helpers ------------------------------------------------------------------------------------------

QString SettingsGroups::archiveFolder() const {
    // A missing key or a value that is not a string, such as a list, counts as no folder, so files
    // are then left where they are.
    QVariant value = runtime_.defaults().value(kArchiveFolderKey);
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

void SettingsGroups::setArchiveFolder(const QString& folder) {
    runtime_.defaults().setValue(kArchiveFolderKey, folder);
    runtime_.defaults().sync();
    // The folder is not part of the ledger, so no ledger change announces it; this refresh, with
    // an empty delta, is what updates the label and the "Don't Move" button.
    refresh(LedgerChange::of(LedgerDelta()));
}

// Takes care of singular and plural: 1 gives "1 report note is marked as fine." and 3 gives "3
// report notes are marked as fine.", while 0 has a sentence of its own.
QString SettingsGroups::noteCountLine(std::size_t count) {
    if (count == 0) return QStringLiteral("Every report note is showing.");
    return QString::number(count) + QStringLiteral(" report note") + (count == 1 ? " is" : "s are") +
           QStringLiteral(" marked as fine.");
}

// The picker uses positions in this list as its indexes, so sorting or filtering belongs here and
// not at one of the callers.
QStringList SettingsGroups::knownZoneIDs() {
    QStringList ids;
    for (const QByteArray& id : QTimeZone::availableTimeZoneIds()) ids.append(QString::fromUtf8(id));
    return ids;
}

// For display only: "America/New_York" reads "America/New York". The ID itself stays in the item's
// data, and that is what gets stored.
QString SettingsGroups::zoneEntryText(const QString& zoneID) {
    QString text = zoneID;
    return text.replace('_', ' ');
}

// Adding the content to the layout makes the box its parent, so the box deletes it.
QGroupBox* settingsGroup(const QString& title, QWidget* content) {
    auto* box = new QGroupBox(literalText(title));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->addWidget(content);
    return box;
}

// Asks the desktop's file manager over D-Bus to show the file selected in its folder. If there is
// no session bus or the call fails, it opens the folder instead, without a selection.
void revealInFileManager(const QString& filePath) {
    const QUrl url = QUrl::fromLocalFile(filePath);
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                                       "org.freedesktop.FileManager1", "ShowItems");
    // ShowItems expects a list of URIs, not plain paths, followed by a startup ID; both arguments
    // must be there for the call to match its signature.
    call << QStringList{url.toString()} << QString();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        // Waits up to 3000 ms for the answer, and the calling thread stands still meanwhile. An
        // error or a timeout comes back as a message of another type, so the code goes on to the
        // fallback.
        QDBusMessage reply = bus.call(call, QDBus::Block, 3000);
        if (reply.type() == QDBusMessage::ReplyMessage) return;
    }
    // absolutePath() drops the file name: for "/home/me/data/file" it opens "/home/me/data".
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(filePath).absolutePath()));
}

}  // namespace mossbridge
