#include "Shell/MainWindow.h"

#include <QCloseEvent>
#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "Runtime/LedgerRuntime.h"
#include "Shell/AppMenus.h"
#include "Shell/MessageBar.h"
#include "Shell/ScreenRegistry.h"
#include "Shell/Sidebar.h"

namespace mossbridge {

namespace {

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
    splitter_->addWidget(sidebar_);
    splitter_->addWidget(detail_);
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    splitter_->setSizes({210, 1030});
    setCentralWidget(splitter_);

    messageBars_ = new MessageBarColumn(runtime_, detail_);
    detail_->installEventFilter(this);
    connect(messageBars_, &MessageBarColumn::contentChanged, this, &MainWindow::placeMessageBars);

    menus_ = new AppMenus(runtime_, updates, *this);

    statusTimer_.setSingleShot(true);
    statusTimer_.setInterval(kStatusLifetimeMs);
    connect(&statusTimer_, &QTimer::timeout, this, [this] { runtime_.setStatusMessage({}); });
    connect(&runtime_, &LedgerRuntime::statusMessageChanged, this, &MainWindow::statusChanged);
    connect(&runtime_, &LedgerRuntime::sectionChanged, this, &MainWindow::showSection);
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
    detail_->layout()->addWidget(screen_);
    screen_->show();
    messageBars_->raise();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (!runtime_.isSaving()) {
        QMainWindow::closeEvent(event);
        return;
    }
    event->ignore();
    runtime_.setStatusMessage(QString::fromUtf8("Saving\u2026"));
    if (closeWhenSaved_) return;
    closeWhenSaved_ = true;
    connect(&runtime_, &LedgerRuntime::savingChanged, this, [this](bool saving) {
        if (!saving) close();
    });
}

void MainWindow::placeMessageBars() {
    const int width = detail_->width();
    messageBars_->setGeometry(0, 0, width, messageBars_->heightForWidth(width) > 0
                                               ? messageBars_->heightForWidth(width)
                                               : messageBars_->sizeHint().height());
    messageBars_->raise();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == detail_ && event->type() == QEvent::Resize) placeMessageBars();
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::statusChanged(const QString& text) {
    // Each new text gets its own time; the runtime does not signal a text set to the value it already holds.
    statusTimer_.stop();
    if (!text.isEmpty()) statusTimer_.start();
}

}  // namespace mossbridge
