/*
 * Brings the application up in a fixed order and takes it down in the reverse one. `start` chooses
 * and locks the data folder, then makes the runtime and the update controller; `showWindow` needs
 * both, so it may run only after `start` has returned true. The demo folder's path is the state
 * that links start-up to the clean-up in the destructor.
 */
#include "Shell/MossbridgeApp.h"

#include <QDir>
#include <QFileInfo>

#include "Shell/MainWindow.h"
#include "Shell/ShellExtensions.h"
#include "Updates/UpdateController.h"

namespace mossbridge {

namespace {

// Removes a demo workspace's folder, and nothing that is not one: the folder must carry the demo prefix and sit
// directly in the temporary folder it was made in.
void removeDemoFolder(const QString& folder, const QString& tempFolder) {
    const QFileInfo info(folder);
    if (!info.fileName().startsWith(QString::fromLatin1(LedgerRuntime::kDemoFolderPrefix))) return;
    // Canonical paths are compared, so a temporary folder reached through a symbolic link still
    // matches.
    if (QFileInfo(info.absolutePath()).canonicalFilePath() != QFileInfo(tempFolder).canonicalFilePath()) return;
    QDir(folder).removeRecursively();
}

}  // namespace

MossbridgeApp::MossbridgeApp(LaunchOptions options, RuntimeOptions places)
    : options_(std::move(options)), places_(std::move(places)) {}

MossbridgeApp::~MossbridgeApp() {
    // Users go before what they use: the window refers to the controller and the runtime, the
    // controller points at the runtime. The lock is held until the runtime is gone, and the demo
    // folder is removed last.
    window_.reset();
    updates_.reset();
    runtime_.reset();
    lock_.release();
    if (!demoFolder_.isEmpty()) {
        removeDemoFolder(demoFolder_, places_.tempFolder.isEmpty() ? QDir::tempPath() : places_.tempFolder);
    }
}

bool MossbridgeApp::start(QString* refusal) {
    RuntimeOptions runtimeOptions = places_;
    runtimeOptions.demo = options_.demo;
    if (runtimeOptions.dataFolder.isEmpty()) {
        runtimeOptions.dataFolder =
            options_.demo ? LedgerRuntime::newDemoFolder(places_.tempFolder.isEmpty() ? QDir::tempPath()
                                                                                     : places_.tempFolder)
                          : LedgerRuntime::standardDataFolder();
    }
    if (!lock_.acquire(runtimeOptions.dataFolder, refusal)) return false;
    // Set only once the lock is held, so a refused start never removes a folder at quit.
    if (options_.demo) demoFolder_ = runtimeOptions.dataFolder;

    runtime_ = std::make_unique<LedgerRuntime>(runtimeOptions);
    if (options_.selfCheck) runtime_->setSection(AppSection::transactions);
    // A step may use `runtime()`, but not `updates()` or `window()`, which are still null here.
    for (const ShellExtensions::StartUpStep& step : ShellExtensions::startUpSteps()) step(*this);
    updates_ = std::make_unique<UpdateController>(runtime_.get());
    return true;
}

MainWindow& MossbridgeApp::showWindow() {
    if (!window_) {
        window_ = std::make_unique<MainWindow>(*runtime_, *updates_);
        window_->show();
        // Runs inside the first call only; later calls return the same window without repeating
        // the steps.
        for (const ShellExtensions::WindowStep& step : ShellExtensions::windowSteps()) step(*this, *window_);
    }
    return *window_;
}

}  // namespace mossbridge
