#pragma once

// The application object: what happens between process start and the first window, and at quit.
//
// Start-up, in this order:
//  1. (main) The early commands of other areas run on the launch arguments; one that handles them ends the process.
//  2. The launch arguments say whether this is a demo workspace and whether the self-check runs.
//  3. The data folder is chosen (the user's, or a new temporary demo folder) and locked: a second instance on the
//     same folder is refused before the data file is opened.
//  4. The runtime opens the data file (or fills the demo workspace); with the self-check its section is
//     Transactions. When `places` asks for it (the application does), the data file is opened and loaded on a
//     worker thread while the window comes up, and handed to the screens in one step.
//  5. The start-up steps of other areas run (the skin store is rebuilt on the runtime's settings there).
//  6. The update controller is made; it starts nothing (this platform ships no updater).
//  7. The window is made; once shown, the window steps of other areas run (the self-check).
// At quit nothing is saved (every change was saved when it was made). A demo workspace's folder is removed once its
// data file is closed, so demo runs leave nothing behind.

#include <memory>

#include <QObject>
#include <QString>

#include "Runtime/LedgerRuntime.h"
#include "Shell/InstanceLock.h"
#include "Shell/LaunchOptions.h"

namespace mossbridge {

class MainWindow;
class UpdateController;

class MossbridgeApp : public QObject {
    Q_OBJECT

public:
    // `places` overrides where data, settings and demo folders go (tests); empty fields take the standard places.
    explicit MossbridgeApp(LaunchOptions options, RuntimeOptions places = {});
    ~MossbridgeApp() override;

    // Steps 3 to 6. False when this data folder is in use by another instance; `refusal` then holds the sentence.
    bool start(QString* refusal);
    // Step 7: makes and shows the window.
    MainWindow& showWindow();

    const LaunchOptions& options() const { return options_; }
    LedgerRuntime& runtime() const { return *runtime_; }
    UpdateController& updates() const { return *updates_; }
    MainWindow* window() const { return window_.get(); }

private:
    LaunchOptions options_;
    RuntimeOptions places_;
    InstanceLock lock_;
    QString demoFolder_;
    std::unique_ptr<LedgerRuntime> runtime_;
    std::unique_ptr<UpdateController> updates_;
    std::unique_ptr<MainWindow> window_;
};

}  // namespace mossbridge
