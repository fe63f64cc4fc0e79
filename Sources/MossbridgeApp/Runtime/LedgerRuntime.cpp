// Start-up of the runtime: choosing the data folder and settings, opening the data file with its daily backup,
// filling the demo workspace, and the shared screen state.
//
// Opening the data file, in this order:
//  1. Open (creating folder and file when missing) and bring the format up to date; ask whether it is empty;
//     load every record.
//  2. An empty file gets the loaded (default) ledger written whole, so it holds the default categories and
//     settings from the first launch.
//  3. Only then do store, ledger and revision change; any failure before leaves them as they were.
//  4. Records that did not decode are reported; they stay in the file.
//  5. The full check of what was loaded (integrity of every page and key, and the rows the load read against a
//     count that does not use the key). A damaged file is said so and takes no save and no backup from then on.
//  6. A sound file that was not empty gets the "daily" backup when none was made in the last 20 hours. Its failure
//     does not stop the launch, but the user is told once, so a disk that refuses backups does not go unseen.

#include "Runtime/LedgerRuntime.h"

#include <filesystem>

#include <QDir>
#include <QStandardPaths>
#include <QUuid>

#include "Demo/DemoLedger.h"
#include "Runtime/JsonSettings.h"

namespace mossbridge {

namespace fs = std::filesystem;

LedgerRuntime::LedgerRuntime(const RuntimeOptions& options, QObject* parent)
    : QObject(parent),
      demo_(options.demo),
      dataFolder_(!options.dataFolder.isEmpty()
                      ? options.dataFolder
                      : (options.demo ? newDemoFolder(options.tempFolder.isEmpty() ? QDir::tempPath()
                                                                                   : options.tempFolder)
                                      : standardDataFolder())),
      clock_(options.clock ? options.clock : systemClock()),
      systemZoneID_(options.systemZoneID.empty() ? TimeZones::systemID() : options.systemZoneID),
      defaults_(openJsonSettings(options.settingsFile.isEmpty() ? standardSettingsFile(options.demo)
                                                                : options.settingsFile)),
      backups_(fs::path((dataFolder_ + "/Backups").toStdString()), kBackupsKept),
      ledger_(Ledger::starter()) {
    openStore();
    if (demo_) fillDemo();
}

LedgerRuntime::~LedgerRuntime() {
    if (store_) store_->close();
}

QString LedgerRuntime::standardDataFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Mossbridge";
}

QString LedgerRuntime::newDemoFolder(const QString& tempFolder) {
    const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    return QDir(tempFolder).filePath(QString::fromLatin1(kDemoFolderPrefix) + uuid);
}

QString LedgerRuntime::dataFile() const { return QDir(dataFolder_).filePath(QString::fromLatin1(kDataFileName)); }

Date LedgerRuntime::now() const { return clock_(); }

std::string LedgerRuntime::timeZoneID() const { return ledger_.settings->timeZone(systemZoneID_); }

LocalDate LedgerRuntime::today() const { return LocalDate::today(timeZoneID(), now()); }

bool LedgerRuntime::openStore() {
    const fs::path file = dataFile().toStdString();
    std::unique_ptr<LedgerStore> opened;
    Ledger loaded;
    bool wasEmpty = false;
    try {
        opened = std::make_unique<LedgerStore>(file, now());
        wasEmpty = opened->isEmpty();
        loaded = opened->load();
        if (wasEmpty) opened->saveAll(loaded);
    } catch (const std::exception& error) {
        if (opened) opened->close();
        setErrorMessage(describe(error));
        return false;
    }

    store_ = std::move(opened);
    emit storeChanged();
    adoptLedger(std::move(loaded));

    // A file can pass the quick check at opening and still hide records from the load (a row out of key order).
    // Until the full check has answered the store takes no write; once it finds damage, none at all, and no backup
    // is made of the file: the way out is restoring a backup.
    const bool sound = store_->checkLoad();
    if (const std::int64_t unreadable = store_->unreadableRecords(); unreadable > 0) {
        setErrorMessage(QString::number(unreadable) +
                        " saved records couldn't be read and were skipped. They're still in the data file.");
    }
    if (!sound) {
        addErrorSentence(QString::fromUtf8(StoreError::open(StoreError::kDamagedDataFile).what()));
        return true;
    }

    if (!wasEmpty && backups_.needsDailyBackup(now())) {
        try {
            backups_.makeBackup(*store_, "daily", now());
        } catch (const std::exception& error) {
            addErrorSentence("Mossbridge couldn't make its daily backup: " + describe(error));
        }
    }
    return true;
}

void LedgerRuntime::fillDemo() {
    Ledger demo = DemoLedger::make(today());
    if (store_) {
        try {
            store_->saveAll(demo);
        } catch (const std::exception& error) {
            setErrorMessage("Could not open the demo workspace: " + describe(error));
            return;
        }
    }
    ledger_ = std::move(demo);
    setSection(AppSection::reports);
    ++revision_;
    lastChange_ = LedgerChange::everything();
    emit ledgerChanged();
}

void LedgerRuntime::adoptLedger(Ledger ledger) {
    ledger_ = std::move(ledger);
    ++revision_;
    lastChange_ = LedgerChange::everything();
    emit ledgerChanged();
}

QString LedgerRuntime::describe(const std::exception& error) {
    if (const auto* fileError = dynamic_cast<const fs::filesystem_error*>(&error)) {
        QString sentence = "Mossbridge couldn't write to its folder";
        if (!fileError->path1().empty()) sentence += " " + QString::fromStdString(fileError->path1().string());
        return sentence + ": " + QString::fromStdString(fileError->code().message()) + ".";
    }
    return QString::fromUtf8(error.what());
}

// --- Shared screen state ---

void LedgerRuntime::setSection(AppSection section) {
    if (section == section_) return;
    section_ = section;
    emit sectionChanged(section);
}

void LedgerRuntime::setErrorMessage(const QString& text) {
    if (text == errorMessage_) return;
    errorMessage_ = text;
    emit errorMessageChanged(text);
}

void LedgerRuntime::addErrorSentence(const QString& sentence) {
    setErrorMessage(errorMessage_.isEmpty() ? sentence : errorMessage_ + " " + sentence);
}

void LedgerRuntime::setStatusMessage(const QString& text) {
    if (text == statusMessage_) return;
    statusMessage_ = text;
    emit statusMessageChanged(text);
}

void LedgerRuntime::setTransactionsFocus(std::optional<TransactionsFocus> focus) {
    if (focus == transactionsFocus_) return;
    transactionsFocus_ = std::move(focus);
    emit transactionsFocusChanged();
}

void LedgerRuntime::setRequestFilePicker(bool request) {
    if (request == requestFilePicker_) return;
    requestFilePicker_ = request;
    emit requestFilePickerChanged(request);
}

void LedgerRuntime::sheetOpened() {
    ++openSheetCount_;
    emit openSheetCountChanged(openSheetCount_);
}

void LedgerRuntime::sheetClosed() {
    if (openSheetCount_ == 0) return;
    --openSheetCount_;
    emit openSheetCountChanged(openSheetCount_);
}

}  // namespace mossbridge
