#pragma once

// What the Import screens' Qt tests share: the real bank exports (read from the shared fixtures, copied into the
// test's own folder so that moving them harms nothing), drops onto a widget, waiting for the import model's
// background work, and window pictures for looking at the screens.

#include <atomic>
#include <chrono>
#include <thread>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QString>
#include <QTest>
#include <QUrl>
#include <QWidget>

#include "Appearance/SkinStore.h"
#include "Import/ImportModel.h"
#include "Ledger/Ledger.h"
#include "Pictures.h"
#include "Runtime/LedgerRuntime.h"

namespace mossbridge::testing {

// The folder of real bank exports: $MOSSBRIDGE_BANK_FILES, else the shared fixtures; empty when neither exists.
inline QString bankFilesFolder() {
    QString folder = qEnvironmentVariable("MOSSBRIDGE_BANK_FILES");
#ifdef MOSSBRIDGE_SHARED_DIR
    if (folder.isEmpty()) folder = QString(MOSSBRIDGE_SHARED_DIR) + "/fixtures/bank-files";
#endif
    return QDir(folder).exists() ? folder : QString();
}

// Copies a bank export into `folder` (under `newName` when given) as a writable file; returns its path.
inline QString copyBankFile(const QString& name, const QString& folder, const QString& newName = {}) {
    QDir().mkpath(folder);
    const QString target = folder + "/" + (newName.isEmpty() ? name : newName);
    QFile::remove(target);
    if (!QFile::copy(bankFilesFolder() + "/" + name, target)) return {};
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    return target;
}

inline void writeText(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(bytes);
}

// The backup files made for one reason ("before-import"), counted by their names.
inline int backupsWithReason(const QString& backupsFolder, const QString& reason) {
    return static_cast<int>(QDir(backupsFolder).entryList({"Mossbridge-*-" + reason + ".sqlite"}, QDir::Files).size());
}

// Drags the files onto `target` and drops them, as the window system would; returns whether the drop was taken.
// A scroll area takes drops on its viewport.
inline bool dropFiles(QWidget* target, const QStringList& paths) {
    if (auto* area = qobject_cast<QAbstractScrollArea*>(target)) target = area->viewport();
    auto* mime = new QMimeData;
    QList<QUrl> urls;
    for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
    mime->setUrls(urls);
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted()) {
        delete mime;
        return false;
    }
    QDropEvent drop(QPointF(at), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    delete mime;
    return drop.isAccepted();
}

// Waits for every analysis, plan and commit of the model to come back.
inline bool waitIdle(const ImportModel& model, int timeoutMs = 20000) {
    return QTest::qWaitFor([&model] { return !model.isBusy(); }, timeoutMs);
}

// The first checking account of the ledger that is not archived; an empty id when there is none.
inline UUID firstCheckingAccount(const Ledger& ledger) {
    for (const Account& account : ledger.accounts)
        if (account.type == AccountType::checking && !account.isArchived) return account.id;
    return UUID{};
}

// Drops the file at `path` on `target` and, once its plan is made, files it into `account` unless the model found
// the account itself.
inline void addFileFor(QWidget* target, ImportModel& model, const QString& path, const UUID& account) {
    QVERIFY(dropFiles(target, {path}));
    QVERIFY(waitIdle(model));
    QVERIFY(!model.files().empty());
    const ImportFile& file = model.files().back();
    if (!file.choice.isExisting()) model.setChoice(ImportFile::AccountChoice::existing(account), file.id);
    QVERIFY(waitIdle(model));
}

// Holds a write made away from the window in flight until it is opened (or the gate goes away), so that what is
// asked for meanwhile waits its turn behind it.
struct WriteGate {
    std::atomic<bool> open{false};
    WriteGate() = default;
    WriteGate(const WriteGate&) = delete;
    WriteGate& operator=(const WriteGate&) = delete;
    ~WriteGate() { open = true; }

    // A change of a setting, written away from the window, that waits at the gate on its own thread (20 seconds
    // at most, so that a test that fails early never hangs).
    LedgerEdit held() const {
        LedgerEdit change("the setting", LedgerEdit::keyedByRecords(), [this](Ledger& ledger) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!open && std::chrono::steady_clock::now() < until) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            return ledger.updateSettings([](LedgerSettings& settings) {
                settings.keepSourceText = !settings.keepSourceText;
            });
        });
        change.away = true;
        return change;
    }
};

// Saves a picture of the widget when pictures are asked for (Pictures.h).
inline void saveScreenshot(QWidget* widget, const QString& name) {
    if (pictureFolder().isEmpty()) return;
    // The application's own style and skin, as the appearance settings install them at start.
    SkinStore::shared().update({Skin::forest, AppearanceMode::light, false});
    // Let queued layout and show requests run, as they would before the window is drawn.
    QTest::qWait(100);
    savePicture(*widget, name);
}

}  // namespace mossbridge::testing
