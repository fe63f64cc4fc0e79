#include "Shell/MainWindow.h"

#include <utility>

#include <QApplication>
#include <QCloseEvent>
#include <QDebug>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "Runtime/LedgerRuntime.h"
#include "Shell/AppMenus.h"
#include "Shell/FieldPlace.h"
#include "Shell/MessageBar.h"
#include "Shell/ScreenRegistry.h"
#include "Shell/Sidebar.h"

namespace mossbridge {

namespace {

constexpr const char* kSavingSentence = "Saving\u2026";
// The waiting notice the window shows while it waits to close.
const QString kClosingKey = QStringLiteral("closing");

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
    // Every page, pane and sheet keeps the field in use where it is on screen, from when it first shows.
    FieldPlace::keepEverywhere();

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

    // The error bar takes the top of the detail pane in its layout: while it shows, the screen starts below it. The
    // status strip keeps the foot of the pane, whether a status shows or not.
    messageBars_ = new MessageBarColumn(runtime_, detail_);
    detailLayout->addWidget(messageBars_);
    detailLayout->addWidget(messageBars_->statusStrip());

    menus_ = new AppMenus(runtime_, updates, *this);

    statusTimer_.setSingleShot(true);
    statusTimer_.setInterval(kStatusLifetimeMs);
    connect(&statusTimer_, &QTimer::timeout, this, [this] { runtime_.setStatusMessage({}); });
    connect(&runtime_, &LedgerRuntime::statusMessageChanged, this, &MainWindow::statusChanged);
    connect(&runtime_, &LedgerRuntime::confirmationSet, this, [this] {
        // The text the strip shows and times, set again, keeps its time: it goes five seconds after it first showed.
        const QString& text = runtime_.statusConfirmation();
        if (statusTimer_.isActive() && text == timedConfirmation_ && runtime_.statusMessage() == text &&
            !runtime_.statusIsWaitingNotice()) {
            return;
        }
        statusTimer_.stop();
        confirmationToTime_ = true;
        timeConfirmation();
    });
    connect(&runtime_, &LedgerRuntime::sectionChanged, this, &MainWindow::showSection);
    // Decided after this turn of the event loop, once the last write's `done` has run (it runs after
    // `savingChanged`, and may queue another write, which the window then waits for too).
    connect(&runtime_, &LedgerRuntime::savingChanged, this, [this](bool saving) {
        if (!saving && closeWhenSaved_) QTimer::singleShot(0, this, &MainWindow::finishClosing);
    });
    // The application's quit (the session ends, SIGTERM) reaches the application object before its windows.
    qApp->installEventFilter(this);
    // The section's screen is built once the ledger is whole.
    connect(&runtime_, &LedgerRuntime::loadingChanged, this, [this](bool loading) {
        if (!loading) showSection(runtime_.section());
    });

    showSection(runtime_.section());
    confirmationToTime_ = !runtime_.statusConfirmation().isEmpty();
    statusChanged(runtime_.statusMessage());
}

void MainWindow::showSection(AppSection section) {
    if (screen_) {
        detail_->layout()->removeWidget(screen_);
        screen_->deleteLater();
    }
    screen_ = runtime_.isLoading() ? makeLoadingPage(detail_) : ScreenRegistry::make(section, runtime_, detail_);
    // The screen takes all the height between the error bar and the status strip.
    static_cast<QVBoxLayout*>(detail_->layout())->insertWidget(1, screen_, 1);
    screen_->show();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (quitQuestion_) {
        if (!terminating_) {
            // Already asking: the question is the answer to this close too.
            event->ignore();
            quitQuestion_->raise();
            quitQuestion_->activateWindow();
            return;
        }
        // The application is quitting: no one can answer any more.
        QMessageBox* question = quitQuestion_;
        quitQuestion_ = nullptr;
        question->disconnect(this);
        question->deleteLater();
    }
    if (runtime_.isSaving()) {
        event->ignore();
        closeWhenSaved_ = true;
        // It holds the strip for the whole wait: a confirmation that lands meanwhile does not take its place.
        runtime_.showWaitingNotice(kClosingKey, QString::fromUtf8(kSavingSentence), true);
        return;
    }
    closeWhenSaved_ = false;
    runtime_.clearWaitingNotice(kClosingKey);
    const int unsaved = runtime_.unsavedChangeCount();
    if (terminating_) {
        // The application quits (the session ends, SIGTERM) and no one is there to answer: every write has its
        // outcome, so the window closes, and what could not be saved is said where the session keeps its output.
        if (unsaved > 0) {
            qWarning().noquote() << "Mossbridge quit with changes not saved:"
                                 << QString(runtime_.errorMessage()).replace('\n', ' ');
        }
        lossAccepted_ = 0;
        QMainWindow::closeEvent(event);
        return;
    }
    if (unsaved <= lossAccepted_) {
        lossAccepted_ = 0;
        QMainWindow::closeEvent(event);
        return;
    }
    event->ignore();
    askBeforeClosing(unsaved);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Quit && watched == qApp) terminating_ = true;
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::finishClosing() {
    // A `done` may have queued another write; the window then waits for that one too.
    if (!closeWhenSaved_ || runtime_.isSaving()) return;
    close();
}

QString MainWindow::unsavedQuestionText(int count) {
    return count == 1 ? QStringLiteral("1 change couldn't be saved.")
                      : QStringLiteral("%1 changes couldn't be saved.").arg(count);
}

QString MainWindow::unsavedQuestionDetail(int count) {
    return count == 1 ? QStringLiteral("If you quit now, this change is lost. The red bar at the top of the window "
                                       "names it, so you can try it again.")
                      : QStringLiteral("If you quit now, these changes are lost. The red bar at the top of the "
                                       "window names them, so you can try them again.");
}

void MainWindow::askBeforeClosing(int unsaved) {
    auto* question = new QMessageBox(QMessageBox::Warning, QStringLiteral("Mossbridge"), unsavedQuestionText(unsaved),
                                     QMessageBox::NoButton, this);
    question->setObjectName(QStringLiteral("quitQuestion"));
    question->setTextFormat(Qt::PlainText);
    question->setInformativeText(unsavedQuestionDetail(unsaved));
    // The explanation reads in a few lines, not in a narrow column under the short question.
    if (auto* detail = question->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
        detail->setMinimumWidth(detail->fontMetrics().averageCharWidth() * 52);
    }
    question->setWindowModality(Qt::WindowModal);
    question->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* keepOpen = question->addButton(QStringLiteral("Keep Open"), QMessageBox::RejectRole);
    QPushButton* quit = question->addButton(QStringLiteral("Quit Anyway"), QMessageBox::DestructiveRole);
    question->setDefaultButton(keepOpen);
    question->setEscapeButton(keepOpen);
    connect(question, &QMessageBox::finished, this, [this, question, quit, unsaved] {
        if (quitQuestion_ == question) quitQuestion_ = nullptr;
        if (question->clickedButton() != quit) {
            // Back where the user was: the window active again, its focus on what they were typing into.
            lossAccepted_ = 0;
            activateWindow();
            return;
        }
        // Closed once the question has gone; a failure that came meanwhile is asked about anew.
        lossAccepted_ = unsaved;
        QTimer::singleShot(0, this, [this] { close(); });
    });
    quitQuestion_ = question;
    question->open();
}

void MainWindow::statusChanged(const QString&) {
    timeConfirmation();
}

void MainWindow::timeConfirmation() {
    // Each confirmation set gets its five seconds from when it shows: at once when it takes the strip, or once the
    // waiting notice that holds the strip over it is gone (the text shown, set again, keeps the time it has). A
    // waiting notice ("Saving…" while the window waits to close, a restore waiting its turn) has no time: it stays
    // until its work starts, however long the writes before it take. A confirmation whose time ran out under such a
    // notice is gone; set again, it is timed again.
    if (runtime_.statusConfirmation().isEmpty()) {
        confirmationToTime_ = false;
        statusTimer_.stop();
        return;
    }
    if (!confirmationToTime_ || runtime_.statusIsWaitingNotice()) return;
    confirmationToTime_ = false;
    timedConfirmation_ = runtime_.statusConfirmation();
    statusTimer_.start();
}

}  // namespace mossbridge
