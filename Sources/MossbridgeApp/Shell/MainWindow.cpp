#include "Shell/MainWindow.h"

#include <QCloseEvent>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include "Runtime/LedgerRuntime.h"
#include "Shell/AppMenus.h"
#include "Shell/MessageBar.h"
#include "Shell/ScreenRegistry.h"
#include "Shell/Sidebar.h"

namespace mossbridge {

namespace {

constexpr const char* kSavingSentence = "Saving\u2026";

// What the detail pane shows while the data file is still loading: a quiet line, no screen built on an empty ledger.
QWidget* makeLoadingPage(QWidget* parent) {
    auto* page = new QWidget(parent);
    page->setObjectName("loadingPage");
    auto* layout = new QVBoxLayout(page);
    auto* text = new QLabel("Opening your household’s data…", page);
    text->setObjectName("loadingText");
    text->setAlignment(Qt::AlignCenter);
    text->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(text, 1);
    return page;
}

}  // namespace

MainWindow::MainWindow(LedgerRuntime& runtime, UpdateController& updates, QWidget* parent)
    : QMainWindow(parent), runtime_(runtime) {
    setObjectName("mainWindow");
    setWindowTitle("Mossbridge");
    resize(1240, 820);
    setMinimumSize(1000, 680);

    splitter_ = new QSplitter(Qt::Horizontal, this);
    splitter_->setChildrenCollapsible(false);
    sidebar_ = new Sidebar(runtime_, splitter_);
    detail_ = new QWidget(splitter_);
    detail_->setObjectName("detailPane");
    detail_->setAutoFillBackground(true);
    auto* detailLayout = new QVBoxLayout(detail_);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    detailLayout->setSpacing(0);
    splitter_->addWidget(sidebar_);
    splitter_->addWidget(detail_);
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    splitter_->setSizes({210, 1030});
    setCentralWidget(splitter_);

    // The bars take the top of the detail pane in its layout: while they show, the screen starts below them.
    messageBars_ = new MessageBarColumn(runtime_, detail_);
    detailLayout->addWidget(messageBars_);

    menus_ = new AppMenus(runtime_, updates, *this);

    statusTimer_.setSingleShot(true);
    statusTimer_.setInterval(kStatusLifetimeMs);
    connect(&statusTimer_, &QTimer::timeout, this, [this] { runtime_.setStatusMessage({}); });
    connect(&runtime_, &LedgerRuntime::statusMessageChanged, this, &MainWindow::statusChanged);
    connect(&runtime_, &LedgerRuntime::sectionChanged, this, &MainWindow::showSection);
    // While the window waits to close, any error text is a failure the user must see before it goes.
    connect(&runtime_, &LedgerRuntime::errorMessageChanged, this, [this](const QString& text) {
        if (closeWhenSaved_ && !text.isEmpty()) failedWhileClosing_ = true;
    });
    // A write that fails again with the sentence already shown changes no text, but it failed all the same.
    connect(&runtime_, &LedgerRuntime::writeFailed, this, [this] {
        if (closeWhenSaved_) failedWhileClosing_ = true;
    });
    // Decided after this turn of the event loop, so that a sentence a screen sets in its edit's `done` (which runs
    // after `savingChanged`) still keeps the window.
    connect(&runtime_, &LedgerRuntime::savingChanged, this, [this](bool saving) {
        if (!saving && closeWhenSaved_) QTimer::singleShot(0, this, &MainWindow::finishClosing);
    });
    // The section's screen is built once the ledger is whole.
    connect(&runtime_, &LedgerRuntime::loadingChanged, this, [this](bool loading) {
        if (!loading) showSection(runtime_.section());
    });

    showSection(runtime_.section());
    statusChanged(runtime_.statusMessage());
}

void MainWindow::showSection(AppSection section) {
    if (screen_) {
        detail_->layout()->removeWidget(screen_);
        screen_->deleteLater();
    }
    screen_ = runtime_.isLoading() ? makeLoadingPage(detail_) : ScreenRegistry::make(section, runtime_, detail_);
    // The screen takes all the height the bars leave.
    static_cast<QVBoxLayout*>(detail_->layout())->addWidget(screen_, 1);
    screen_->show();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (!runtime_.isSaving()) {
        closeWhenSaved_ = false;
        QMainWindow::closeEvent(event);
        return;
    }
    event->ignore();
    runtime_.setStatusMessage(QString::fromUtf8(kSavingSentence));
    if (!closeWhenSaved_) failedWhileClosing_ = false;
    closeWhenSaved_ = true;
}

void MainWindow::finishClosing() {
    // A `done` may have queued another write; the window then waits for that one too.
    if (!closeWhenSaved_ || runtime_.isSaving()) return;
    closeWhenSaved_ = false;
    if (failedWhileClosing_) {
        failedWhileClosing_ = false;
        if (runtime_.statusMessage() == QString::fromUtf8(kSavingSentence)) runtime_.setStatusMessage({});
        return;
    }
    close();
}

void MainWindow::statusChanged(const QString& text) {
    // Each new text gets its own time; the runtime does not signal a text set to the value it already holds.
    statusTimer_.stop();
    if (!text.isEmpty()) statusTimer_.start();
}

}  // namespace mossbridge
