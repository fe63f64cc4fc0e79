/*
 * Drives the Import page through its real widgets over a ledger kept in a temporary folder, and
 * checks what the page shows, what the ledger holds and what lies on disk. A test builds its
 * fixture, opens a runtime on it and puts the page over that runtime; files are then dropped or
 * chosen, and the model is left to go idle before any card is read, because reading files happens
 * away from the window. Importing and undoing are also finished later by the event loop, so tests
 * wait on a signal or retry a check. The fixture comes first in each test because the runtime's
 * data lives in its folder.
 */
#include <sys/stat.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "AppTestSupport.h"
#include "LayoutAtRest.h"
#include "LightAndDark.h"
#include "ShownWindow.h"
#include "CardExport.h"
#include "FaultyVFS.h"
#include "Appearance/StyledViews.h"
#include "Controls/SavingButton.h"
#include "Controls/SavingNote.h"
#include "Import/ColumnMappingSheet.h"
#include "Import/ImportFileCard.h"
#include "Import/ImportLibraryView.h"
#include "Import/ImportModel.h"
#include "Import/ImportPlanSummary.h"
#include "Import/ImportRowLists.h"
#include "Import/ImportStyle.h"
#include "Import/ImportView.h"
#include "Import/RecentImportsSection.h"
#include "ImportTestSupport.h"
#include "Ledger/ImportFiles.h"
#include "Runtime/LedgerRuntime.h"
#include "Shell/ScreenRegistry.h"
#include "Store/ArchiveMove.h"

using namespace mossbridge;
using namespace mossbridge::testing;

namespace {

// A runtime over a real data file and the Import screen on it, in a window of the application's size.
struct Screen {
    // Takes over the runtime before the view is built, since the view keeps working on that same
    // runtime. The view is shown at once because later checks use isVisible(), which holds only
    // when every parent is shown too.
    explicit Screen(std::unique_ptr<LedgerRuntime> opened) : runtime(std::move(opened)) {
        view = std::make_unique<ImportView>(*runtime);
        view->resize(1240, 1400);
        view->show();
    }
    ImportModel& model() const { return view->model(); }
    // Goes from each card's file ID to the model's entry and compares the name there. The first
    // match wins, so two listed files of the same name can't be told apart here. Null means that
    // no card shows the name, or that the model no longer has the card's file.
    ImportFileCard* card(const QString& fileName) const {
        for (ImportFileCard* card : view->cards()) {
            const ImportFile* file = model().file(card->fileID());
            if (file && QString::fromStdString(file->analysis.fileName) == fileName) return card;
        }
        return nullptr;
    }
    // The pointer leads into the model's own list, so callers read what they need at once and
    // don't keep it across a change to the list.
    const ImportFile* file(const QString& fileName) const {
        for (const ImportFile& file : model().files()) {
            if (QString::fromStdString(file.analysis.fileName) == fileName) return &file;
        }
        return nullptr;
    }
    // Picks an entry of a card's account picker as the user would.
    static void chooseAccount(ImportFileCard* card, const QString& entryStart) {
        // Matches on the start of the entry, so a test may give "New account" or an account's name
        // without spelling out whatever follows it. The first entry that matches is chosen.
        QComboBox* picker = card->accountPicker();
        for (int i = 0; i < picker->count(); ++i) {
            if (!picker->itemText(i).startsWith(entryStart)) continue;
            picker->setCurrentIndex(i);
            // QComboBox emits activated only when the user picks an entry, not when code sets the
            // index, so the signal is sent by hand.
            emit picker->activated(i);
            return;
        }
        // QFAIL marks the running test as failed but by default returns only from this helper; the
        // calling test carries on to its next check.
        QFAIL(qPrintable("no account entry " + entryStart));
    }
    bool importAndWait() const {
        // The spy must exist before the click, or a commit that ends within the click would go
        // unseen.
        QSignalSpy finished(&model(), &ImportModel::commitFinished);
        QTest::mouseClick(view->importButton(), Qt::LeftButton);
        // wait() reports only signals that arrive while it waits, so the second test covers one
        // that came earlier. True says that the commit ended, not that it worked: a failed one
        // also emits commitFinished, with false as its first argument.
        return finished.wait(20000) || !finished.isEmpty();
    }

    // Members are destroyed in reverse order, so the view goes before the runtime it refers to.
    // Keep the runtime declared first.
    std::unique_ptr<LedgerRuntime> runtime;
    std::unique_ptr<ImportView> view;
};

// Points HOME and the XDG settings folder (where the user may rename Documents) into `home` for its life.
class UserHome {
public:
    // The old values are read in the initializers, before the body overwrites them. Whether
    // XDG_CONFIG_HOME was set is kept apart, since qgetenv gives an empty value both for an unset
    // variable and for an empty one.
    explicit UserHome(const QString& home)
        : savedHome_(qgetenv("HOME")), savedConfig_(qgetenv("XDG_CONFIG_HOME")),
          hadConfig_(qEnvironmentVariableIsSet("XDG_CONFIG_HOME")) {
        QDir().mkpath(home);
        qputenv("HOME", home.toUtf8());
        qputenv("XDG_CONFIG_HOME", (home + "/.config").toUtf8());
    }
    ~UserHome() {
        qputenv("HOME", savedHome_);
        if (hadConfig_) {
            qputenv("XDG_CONFIG_HOME", savedConfig_);
        } else {
            // Setting it to an empty value instead would leave behind a variable that wasn't there
            // before, visible to later tests in this process.
            qunsetenv("XDG_CONFIG_HOME");
        }
    }
    // A copy would put the variables back at its own end, while the first object still needs them
    // changed.
    UserHome(const UserHome&) = delete;
    UserHome& operator=(const UserHome&) = delete;

private:
    QByteArray savedHome_;
    QByteArray savedConfig_;
    bool hadConfig_;
};

// What makes `root` wider than it may be: itself wider than `most`, or a scrolling view in it (other than a strip
// that scrolls only sideways on purpose) that holds more than its width.
QStringList widerThan(QWidget* root, int most, const QString& where) {
    // Gathers sentences instead of failing at once, so a caller can join the findings of several
    // windows into one message. An empty list means that everything fits.
    QStringList found;
    // Lets pending resize and layout events take effect, so that the widths read below are the
    // ones on screen.
    QCoreApplication::processEvents();
    // The limit itself is allowed: with `most` at 1000, a frame of 1000 passes and one of 1001 is
    // reported.
    if (root->frameGeometry().width() > most) {
        found << where + QStringLiteral(" is %1 wide").arg(root->frameGeometry().width());
    }
    QList<QScrollArea*> areas = root->findChildren<QScrollArea*>();
    // findChildren returns descendants only, so a root that is itself a scroll area, as the Import
    // page is, has to be added by hand.
    if (auto* self = qobject_cast<QScrollArea*>(root)) areas << self;
    for (QScrollArea* area : areas) {
        // A hidden area may never have been laid out, so its width says nothing. One without a
        // widget has nothing to measure, and the lines below would follow a null pointer.
        if (!area->isVisible() || !area->widget()) continue;
        // A vertical bar that is switched off is how a strip meant to scroll sideways is
        // recognised. An area that sets this policy for another reason is passed over as well.
        if (area->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff) continue;
        // The width test also catches content that is cut off where the horizontal bar is switched
        // off; the bar test catches an area that already offers to scroll sideways.
        if (area->widget()->width() > area->viewport()->width() || area->horizontalScrollBar()->isVisible()) {
            found << where + QStringLiteral(": %1 holds %2 in a view of %3")
                                 .arg(area->objectName().isEmpty() ? QString(area->metaObject()->className())
                                                                   : area->objectName())
                                 .arg(area->widget()->width())
                                 .arg(area->viewport()->width());
        }
    }
    return found;
}

// A macro rather than a function, because QSKIP leaves the function it stands in: inside a helper
// it would end the helper and not the test. It is used as the first line of a test, before
// anything is built.
#define REQUIRE_BANK_FILES() \
    if (bankFilesFolder().isEmpty()) QSKIP("the shared bank exports are not here")

}  // namespace

// Qt Test runs each private slot as a test of its own. A slot whose name ends in _data fills the
// table for the test of the same name, which then runs once per row, so the two names have to be
// changed together. Every test builds its own fixture, so none relies on what another left behind.
class ImportScreenTests : public QObject {
    Q_OBJECT

private slots:
    void windowShowsThisScreenForImport();
    void droppedFilesArePreviewedImportedAndUndone();
    void chosenFileIsPreviewedInSight();
    void filePickerStartsWhereTheLastBankFileWas_data();
    void filePickerStartsWhereTheLastBankFileWas();
    void undoCanBeCancelled();
    void importWaitingItsTurnSaysSo();
    void undoWaitingItsTurnCantBeAskedAgain();
    void undoImportSaysSavingOnTheScreensThatShowItsRows();
    void importWithoutADataFileKeepsTheOpeningsSentence();
    void cardSwitchesDecideWhatIsReady();
    void cardReasonsFollowTheFilesStillListed_data();
    void cardReasonsFollowTheFilesStillListed();
    void cardReasonsFollowWhereTheFirstFileGoes_data();
    void cardReasonsFollowWhereTheFirstFileGoes();
    void heldBackRowIsBroughtInByItsSwitch();
    void largeFilesAreAnalysedTogetherAwayFromTheWindow();
    void folderAndOversizedFilesAreRefusedBeforeReading();
    void failedSaveImportsNothingAndKeepsTheList();
    void passedOverFileStaysListedWithItsSentence();
    void archiveNeverOverwritesAndLeavesChangedFiles();
    void relativeArchiveFolderIsRefused();
    void archiveAcrossFileSystems();
    void realBankFilesWidenNeitherThePageNorItsSheets();
};

// Checks both ends of the wiring: the registry yields the Import page for its section, and a
// request made before a page exists is still honoured by the next one built.
void ImportScreenTests::windowShowsThisScreenForImport() {
    AppFixture fixture;
    auto runtime = fixture.runtime();
    QVERIFY(ScreenRegistry::has(AppSection::importFiles));
    // Made without a parent, so the unique_ptr is its only owner.
    std::unique_ptr<QWidget> screen(ScreenRegistry::make(AppSection::importFiles, *runtime, nullptr));
    QVERIFY(qobject_cast<ImportView*>(screen.get()));
    // The menu's "Import Bank Files…" asks for the picker; a screen made afterwards opens it.
    runtime->setRequestFilePicker(true);
    ImportView view(*runtime);
    // Checked straight after construction, without running the event loop: the page has to act on
    // the waiting request while it is being built.
    QVERIFY(view.filePicker());
    view.filePicker()->reject();
    // The request has to be used up. Left set, it would open another picker on the next page that
    // is made.
    QVERIFY(!runtime->requestFilePicker());
}

// "Choose Files…" opens the picker; the file named there is read and shown as dropped files are, and the page
// scrolls to its card, which lies below the account freshness list, out of sight in a short window. A save made
// elsewhere afterwards scrolls nothing.
void ImportScreenTests::chosenFileIsPreviewedInSight() {
    AppFixture fixture;
    Screen screen(fixture.runtimeWithDemoLedger());
    // Much shorter than the 1400 the screen starts with, so the new card can't be in sight unless
    // the page scrolls to it.
    screen.view->resize(1240, 420);
    const QString path = fixture.folder() + "/Chase1234_Activity.CSV";
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The quoted description holds a line break, so the one charge covers two lines of the file.
    // The card is expected to count one row below, which fails if rows are split at line ends
    // before quotes are read.
    file.write("Details,Posting Date,Description,Amount,Type,Balance,Check or Slip #\r\n"
               "DEBIT,12/01/2026,\"CORNER CAFE\r\nSAN JOSE CA\",-4.50,DEBIT_CARD,100.00,,\r\n");
    // Closing flushes QFile's buffer, so the page reads the whole file and not an empty one.
    file.close();
    QPushButton* choose = nullptr;
    for (QPushButton* button : screen.view->findChildren<QPushButton*>()) {
        if (button->text() == QString::fromUtf8("Choose Files\u2026")) choose = button;
    }
    QVERIFY(choose);
    QTest::mouseClick(choose, Qt::LeftButton);
    QFileDialog* picker = screen.view->findChild<QFileDialog*>();
    QVERIFY(picker);
    QTRY_VERIFY(picker->isVisible());
    // This is the object name of the name field in Qt's own file dialog. A native dialog has no
    // such child, so the check below would fail with one.
    auto* name = picker->findChild<QLineEdit*>("fileNameEdit");
    QVERIFY(name);
    name->setText(path);
    QTest::keyClick(name, Qt::Key_Return);
    QVERIFY(!picker || !picker->isVisible());
    QVERIFY(waitIdle(screen.model()));
    QCOMPARE(screen.model().files().size(), std::size_t(1));
    ImportFileCard* card = screen.card("Chase1234_Activity.CSV");
    QVERIFY(card);
    // One record after the header, although the file has three line ends.
    QCOMPARE(card->planSummary()->figure("Rows in file"), QString("1"));
    // The next panel starts in the chosen file's folder.
    QCOMPARE(screen.runtime->defaults().value(ImportView::kBankFileFolderKey).toString(), fixture.folder());
    // Turns the card's place on the page into its place in the viewport by taking off the scroll
    // offset. A card at 900 on a page scrolled to 700 stands at 200, and 200 + 48 fits a view 420
    // high; at an offset of 500 it stands at 400, and 448 does not fit. Only the top 48 pixels
    // count, since a card may be taller than the view.
    const auto inSight = [&] {
        const int top = card->mapTo(screen.view->widget(), QPoint(0, 0)).y() - screen.view->verticalScrollBar()->value();
        return top >= 0 && top + 48 <= screen.view->viewport()->height();
    };
    // Retried, because scrolling to the card may follow the layout by some turns of the event
    // loop.
    QTRY_VERIFY(inSight());

    // Scrolled back up once the page has settled, it stays where the user put it through a save made elsewhere.
    QTest::qWait(50);
    screen.view->verticalScrollBar()->setValue(0);
    Ledger copy = screen.runtime->ledger();
    QVERIFY(saveCopy(*screen.runtime, addNote(copy, "noted elsewhere", fixture.now()), copy));
    // Gives a scroll queued by the save the time to happen. Compared at once, the value would
    // still be 0 and the check would prove nothing.
    QTest::qWait(50);
    QCOMPARE(screen.view->verticalScrollBar()->value(), 0);
}

void ImportScreenTests::filePickerStartsWhereTheLastBankFileWas_data() {
    QTest::addColumn<bool>("documents");      // whether ~/Documents exists
    QTest::addColumn<QString>("remembered");  // the folder kept from the last choice, relative to home
    QTest::addColumn<bool>("stillThere");     // whether that folder exists
    QTest::addColumn<QString>("startsIn");    // relative to home; "." for home itself
    // A null `remembered` leaves the setting unwritten, and "." stands for the home folder, which
    // exists in every row.
    QTest::newRow("home without Documents or a last folder") << false << QString() << false << ".";
    QTest::newRow("Documents when nothing is remembered") << true << QString() << false << "Documents";
    QTest::newRow("the last bank file's folder") << true << "Bank/2026" << true << "Bank/2026";
    QTest::newRow("the last folder even without Documents") << false << "Bank" << true << "Bank";
    // The setting is written but the folder is never made, so the choice has to fall through to
    // Documents, which this row does create.
    QTest::newRow("a last folder that is gone is passed over") << true << "Bank" << false << "Documents";
}

// Ctrl+O's panel opens where the user last chose a bank file, else in Documents, else at home; never in the
// process's working folder.
void ImportScreenTests::filePickerStartsWhereTheLastBankFileWas() {
    QFETCH(bool, documents);
    QFETCH(QString, remembered);
    QFETCH(bool, stillThere);
    QFETCH(QString, startsIn);
    AppFixture fixture;
    const QString home = fixture.folder() + "/home";
    // Comes before the screen so that both the runtime and the page see the changed home. Being
    // declared earlier, it is also destroyed later, so the real values return only after the page
    // is gone.
    UserHome user(home);
    if (documents) QVERIFY(QDir().mkpath(home + "/Documents"));
    if (stillThere) QVERIFY(QDir().mkpath(home + "/" + remembered));
    Screen screen(fixture.runtime());
    // Written after the page was built, so the start folder has to be looked up when the picker is
    // asked for and not when the page is made.
    if (!remembered.isEmpty()) screen.runtime->defaults().setValue(ImportView::kBankFileFolderKey, home + "/" + remembered);
    // Removes the trailing "/." of the rows that start at home, so that the path compares equal to
    // a plain one.
    const QString expected = QDir::cleanPath(home + "/" + startsIn);
    // The rule is checked alone first and then through the picker itself, which tells a wrong
    // choice of folder from a right one that never reached the dialog.
    QCOMPARE(ImportView::pickerStartFolder(screen.runtime->defaults()), expected);

    // Here the page already exists when the request comes in, the other case from a request that
    // waits for a page to be built.
    screen.runtime->setRequestFilePicker(true);
    QFileDialog* picker = screen.view->filePicker();
    QVERIFY(picker);
    QCOMPARE(picker->directory().absolutePath(), expected);
    picker->reject();
}

// Takes one drop of four files through preview, import, history, undo and a second drop. One of
// the four has an unknown layout, which shows that a file still waiting for a decision neither
// blocks the others nor leaves the list.
void ImportScreenTests::droppedFilesArePreviewedImportedAndUndone() {
    REQUIRE_BANK_FILES();
    AppFixture fixture;
    Screen screen(fixture.runtime());
    const QString inbox = fixture.folder() + "/inbox";
    // Works on copies in the fixture's folder, so nothing done to a dropped file reaches the
    // shared bank exports.
    const QStringList paths{copyBankFile("c01-Chase1234_Activity_20211019.CSV", inbox),
                            copyBankFile("c05-schwab-checking.csv", inbox), copyBankFile("o02-checking.ofx", inbox),
                            copyBankFile("c11-n26-test_extract_conversion.csv", inbox)};
    QVERIFY(dropFiles(screen.view.get(), paths));
    QVERIFY(waitIdle(screen.model()));
    QCOMPARE(screen.model().files().size(), std::size_t(4));
    QCOMPARE(screen.view->cards().size(), std::size_t(4));

    ImportFileCard* chase = screen.card("c01-Chase1234_Activity_20211019.CSV");
    ImportFileCard* schwab = screen.card("c05-schwab-checking.csv");
    ImportFileCard* unknown = screen.card("c11-n26-test_extract_conversion.csv");
    QVERIFY(chase && schwab && unknown);
    QCOMPARE(chase->layoutLine(), QString("Layout: Chase checking or savings"));
    QCOMPARE(schwab->layoutLine(), QString::fromUtf8("Layout: Schwab checking \u00B7 USD"));
    QCOMPARE(unknown->layoutLine(), QString("Layout not recognized"));
    QVERIFY(unknown->chooseColumnsButton()->isVisibleTo(unknown));
    QVERIFY(chase->planSummary());
    QCOMPARE(chase->planSummary()->figure("Rows in file"), QString("16"));
    QCOMPARE(chase->planSummary()->figure("New"), QString("16"));

    // Three files go to new accounts as suggested; the unknown layout waits for its columns.
    const std::size_t total = screen.model().totalToImport();
    QCOMPARE(screen.model().readyFiles().size(), std::size_t(3));
    QCOMPARE(screen.view->importBarHeadline()->text(),
             QString::number(total) + " transactions ready from 3 files");
    QCOMPARE(screen.view->importBarCaption()->text(),
             QString("1 file needs a decision first (see above), or turn it off."));
    saveScreenshot(screen.view->widget(), "import-screen-files");

    QVERIFY(screen.importAndWait());
    const Ledger& ledger = screen.runtime->ledger();
    QCOMPARE(ledger.batches.size(), std::size_t(3));
    QCOMPARE(ledger.accounts.size(), std::size_t(3));
    QCOMPARE(screen.view->resultLabel()->text(),
             QString::fromStdString(ImportFiles::resultText(static_cast<std::int64_t>(total), 3, 0)));
    // One backup covers the whole press of the button, not one per file, although three batches
    // were written.
    QCOMPARE(backupsWithReason(fixture.backupsFolder(), "before-import"), 1);
    // Only the file that still needs its columns stays listed.
    QCOMPARE(screen.model().files().size(), std::size_t(1));
    QVERIFY(screen.file("c11-n26-test_extract_conversion.csv"));
    QVERIFY(screen.view->history()->isVisibleTo(screen.view.get()));
    saveScreenshot(screen.view->widget(), "import-screen-history");

    // Undo the Schwab import from the history, through the confirmation.
    ImportBatch schwabBatch;
    // The batch is copied out of the ledger, because its ID is needed again after the undo has
    // removed it.
    for (const ImportBatch& batch : ledger.batches) {
        if (batch.fileName == "c05-schwab-checking.csv") schwabBatch = batch;
    }
    // History entries carry the batch ID in their object name, which finds the right one whatever
    // order the history is in.
    auto* entry = screen.view->history()->findChild<QWidget*>("batch:" + QString::fromStdString(schwabBatch.id.text()));
    QVERIFY(entry);
    auto* undo = entry->findChild<QPushButton*>();
    QTest::mouseClick(undo, Qt::LeftButton);
    QVERIFY(screen.view->undoDialog());
    QVERIFY(screen.view->undoDialog()->informativeText().contains("A backup of your data is made first"));
    QAbstractButton* remove = nullptr;
    for (QAbstractButton* button : screen.view->undoDialog()->buttons()) {
        // Found by the start of its text, as the rest of the title holds the number of
        // transactions.
        if (button->text().startsWith("Remove ")) remove = button;
    }
    QVERIFY(remove);
    QCOMPARE(remove->text(), QString("Remove 4 transactions"));
    QTest::mouseClick(remove, Qt::LeftButton);
    // Removing an import is written away from the window.
    QTRY_COMPARE(screen.runtime->ledger().batches.size(), std::size_t(2));
    QCOMPARE(backupsWithReason(fixture.backupsFolder(), "before-undo-import"), 1);
    QCOMPARE(screen.runtime->statusMessage(), QString("Removed the import of c05-schwab-checking.csv."));
    // The ledger changes first and the history catches up with it, so the entry's disappearance is
    // retried on its own.
    QTRY_VERIFY(!screen.view->history()->findChild<QWidget*>("batch:" + QString::fromStdString(schwabBatch.id.text())));

    // The same Chase file dropped again is planned as already saved, with the earlier import named.
    QVERIFY(dropFiles(screen.view.get(), {copyBankFile("c01-Chase1234_Activity_20211019.CSV", inbox + "/again")}));
    QVERIFY(waitIdle(screen.model()));
    ImportFileCard* again = screen.card("c01-Chase1234_Activity_20211019.CSV");
    QVERIFY(again && again->planSummary());
    QCOMPARE(again->planSummary()->figure("Already saved"), QString("16"));
    QVERIFY(again->planSummary()->findChild<QLabel*>("previousImport"));
}

// Asking only notes which batch is meant. Cancelling forgets it and must leave no trace: the batch
// is still in the ledger and no backup was written, so the backup belongs to the confirmed undo
// and not to the question.
void ImportScreenTests::undoCanBeCancelled() {
    REQUIRE_BANK_FILES();
    AppFixture fixture;
    Screen screen(fixture.runtime());
    QVERIFY(dropFiles(screen.view.get(), {copyBankFile("o02-checking.ofx", fixture.folder() + "/inbox")}));
    QVERIFY(waitIdle(screen.model()));
    QVERIFY(screen.importAndWait());
    // A copy, since a reference into the ledger's list might not outlive the next change to the
    // ledger.
    const ImportBatch batch = screen.runtime->ledger().batches.front();
    screen.view->askToUndo(batch);
    QVERIFY(screen.view->batchToUndo().has_value());
    screen.view->cancelUndo();
    QVERIFY(!screen.view->batchToUndo().has_value());
    QCOMPARE(screen.runtime->ledger().batches.size(), std::size_t(1));
    QCOMPARE(backupsWithReason(fixture.backupsFolder(), "before-undo-import"), 0);
}

namespace {

// Starts a write away from the window: it lands only when the event loop runs, so what is asked for before then
// waits its turn behind it.
void holdAWrite(LedgerRuntime& runtime, Date now) {
    // The date is captured by value because the edit runs after this function has returned.
    LedgerEdit note("the note", LedgerEdit::keyedByRecords(),
                    [now](Ledger& ledger) { return addNote(ledger, "held", now); });
    // This is what makes callers' next request wait. They must not run the event loop between
    // calling this and checking the waiting state, or the note may already have landed.
    note.away = true;
    runtime.edit(std::move(note));
}

// Drops a card export of `rows` purchases and imports it.
bool importCardRows(const Screen& screen, const AppFixture& fixture, int rows) {
    // The name matters to callers: the undo test expects "Card.csv" in its sentence.
    const QString path = fixture.folder() + "/inbox/Card.csv";
    writeText(path, cardRows(rows));
    // The steps run left to right and stop at the first that fails, as each needs the one before
    // it. The last condition makes this usable only on a ledger without imports: a second call
    // would find two batches and return false.
    return dropFiles(screen.view.get(), {path}) && waitIdle(screen.model()) && screen.importAndWait() &&
           screen.runtime->ledger().batches.size() == 1;
}

}  // namespace

// An import pressed while another write is in flight says it waits for it, and says it makes its backup only once
// its own turn started.
void ImportScreenTests::importWaitingItsTurnSaysSo() {
    AppFixture fixture;
    Screen screen(fixture.runtime());
    QVERIFY(importCardRows(screen, fixture, 10));
    const QString path = fixture.folder() + "/inbox/Card 2024.csv";
    // Moves the rows to another year, so that they don't match the ten already saved and leave
    // nothing to import.
    writeText(path, cardRows(5).replace("/2025,", "/2024,"));
    QVERIFY(dropFiles(screen.view.get(), {path}) && waitIdle(screen.model()));

    // Stage and caption are recorded together at each change, because the caption is overwritten
    // by the next stage and couldn't be checked once the import is over.
    std::vector<std::pair<ImportModel::CommitStage, QString>> seen;
    connect(&screen.model(), &ImportModel::commitStageChanged, this, [&] {
        seen.emplace_back(screen.model().commitStage(), screen.view->importBarCaption()->text());
    });
    // Has to come before the click, so that the import finds a write ahead of it.
    holdAWrite(*screen.runtime, fixture.now());
    QSignalSpy finished(&screen.model(), &ImportModel::commitFinished);
    QTest::mouseClick(screen.view->importButton(), Qt::LeftButton);
    // Checked right after the click, before the event loop has run, so the held write can't have
    // landed yet.
    QVERIFY(screen.model().commitStage() == ImportModel::CommitStage::waiting);
    QCOMPARE(screen.view->importBarCaption()->text(), QString(ImportView::kWaitingCaption));
    // The line above ties the caption to the constant; this one pins the wording, so a changed
    // constant is noticed as well.
    QCOMPARE(screen.view->importBarCaption()->text(), QString("Waiting for the changes before it to be saved."));
    QVERIFY(screen.view->commitProgress()->isVisibleTo(screen.view.get()));

    QVERIFY(finished.wait(20000) || !finished.isEmpty());
    QCOMPARE(finished.front().front().toBool(), true);
    // At least two, since further stages may follow the backup; only the first two and their order
    // matter here.
    QVERIFY(seen.size() >= 2);
    QVERIFY(seen[0].first == ImportModel::CommitStage::waiting);
    QVERIFY(seen[1].first == ImportModel::CommitStage::backingUp);
    QCOMPARE(seen[1].second, QString("Making a backup of your data first."));
    // The import made as preparation and the one that waited. The held note adds no batch.
    QCOMPARE(screen.runtime->ledger().batches.size(), std::size_t(2));
}

// While a batch's undo waits its turn, its Undo Import says so and can't be pressed, and the batch can't be undone
// again: one backup, one write, one sentence.
void ImportScreenTests::undoWaitingItsTurnCantBeAskedAgain() {
    AppFixture fixture;
    Screen screen(fixture.runtime());
    QVERIFY(importCardRows(screen, fixture, 10));
    const ImportBatch batch = screen.runtime->ledger().batches.front();
    RecentImportEntry* entry = screen.view->history()->entry(QString::fromStdString(batch.id.text()));
    QVERIFY(entry);
    QVERIFY(entry->undoButton()->isEnabled());
    QCOMPARE(entry->undoButton()->text(), QString("Undo Import"));
    QStringList sentences;
    connect(screen.runtime.get(), &LedgerRuntime::statusMessageChanged, this, [&](const QString& text) {
        if (!text.isEmpty()) sentences << text;
    });
    // Taken before the held note is written, so that both writes count in the comparison at the
    // end.
    const int revision = screen.runtime->revision();

    holdAWrite(*screen.runtime, fixture.now());
    // Asked for from the keyboard: the focus is on the button when the confirmation opens over the window.
    screen.view->activateWindow();
    // Keyboard focus exists only in the active window, so the focus and key steps below mean
    // nothing until the window is active.
    QVERIFY(QTest::qWaitForWindowActive(screen.view.get()));
    entry->undoButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(entry->undoButton(), Qt::Key_Space);
    QTRY_VERIFY(screen.view->undoDialog() && screen.view->undoDialog()->isVisible());
    // Confirms through the page's own method rather than a click, because the test is about what
    // happens to the entry afterwards.
    screen.view->confirmUndo();
    // True as soon as the undo is confirmed, while it still waits behind the note, which is the
    // span in which a second request could slip in.
    QVERIFY(screen.model().isUndoing(batch.id));
    QVERIFY(!entry->undoButton()->isEnabled());
    QCOMPARE(entry->undoButton()->text(), QString::fromUtf8(SavingButton::kSavingTitle));
    // Back in the window, the focus waits on the entry, not on another control, and keys change nothing.
    QTRY_VERIFY(QApplication::focusWidget() == entry);
    // Sent to whatever holds the focus. Had it moved to some button, Space would press it; on the
    // entry it must do nothing.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QVERIFY(!screen.view->undoDialog() || !screen.view->undoDialog()->isVisible());
    // Asked again, through the screen or the model: nothing more.
    screen.view->askToUndo(batch);
    QVERIFY(!screen.view->undoDialog() || !screen.view->undoDialog()->isVisible());
    QVERIFY(!screen.view->batchToUndo());
    // Goes past the page's own guard, so the model has to refuse a batch that is already being
    // undone by itself.
    screen.model().undoImport(batch);

    QTRY_VERIFY_WITH_TIMEOUT(!screen.runtime->isSaving(), 20000);
    QVERIFY(!screen.model().isUndoing(batch.id));
    QVERIFY(screen.runtime->ledger().batches.empty());
    QCOMPARE(screen.runtime->revision(), revision + 2);  // the held note, then the undo
    QCOMPARE(backupsWithReason(fixture.backupsFolder(), "before-undo-import"), 1);
    // Empty messages were left out when collecting, so this compares what the user could read: one
    // sentence, and none for the refused requests.
    QCOMPARE(sentences, QStringList{"Removed the import of Card.csv."});
    QVERIFY2(screen.runtime->errorMessage().isEmpty(), qPrintable(screen.runtime->errorMessage()));
    // The entry went with its import; the focus stays on the page rather than moving to a control by itself.
    QWidget* after = QApplication::focusWidget();
    // qobject_cast gives null for a null pointer, so having no focus widget at all passes too.
    QVERIFY(!qobject_cast<QAbstractButton*>(after) && !qobject_cast<QLineEdit*>(after) &&
            !qobject_cast<QComboBox*>(after));
}

// While an import's undo waits its turn or is written, the screens that show its rows (Transactions, Review) say that
// a change is being saved, keeping the room of that line either way; the note goes once the undo landed.
void ImportScreenTests::undoImportSaysSavingOnTheScreensThatShowItsRows() {
    AppFixture fixture;
    Screen screen(fixture.runtime());
    QVERIFY(importCardRows(screen, fixture, 10));
    const ImportBatch batch = screen.runtime->ledger().batches.front();
    // Declared after the screen, so it and the two pages it owns are destroyed before the runtime
    // they use.
    QWidget host;
    auto* column = new QVBoxLayout(&host);
    for (AppSection section : {AppSection::transactions, AppSection::review}) {
        column->addWidget(ScreenRegistry::make(section, *screen.runtime, &host));
    }
    host.resize(1000, 1200);
    host.show();
    const QList<SavingNote*> notes = host.findChildren<SavingNote*>();
    // One note per page, so both Transactions and Review have to provide theirs.
    QCOMPARE(notes.size(), 2);
    for (SavingNote* note : notes) {
        QVERIFY(note->isHidden());
        // With this policy the layout keeps the line's room while the note is hidden, so the rows
        // below don't jump when it appears or goes.
        QVERIFY(note->sizePolicy().retainSizeWhenHidden());
    }
    QSignalSpy told(screen.runtime.get(), &LedgerRuntime::largeChangeSavingChanged);

    WriteGate gate;
    screen.runtime->edit(gate.held());
    // An ordinary write that is still pending doesn't count as a large change, so what the notes
    // show below comes from the undo alone.
    QVERIFY(!screen.runtime->isSavingLargeChange());
    screen.model().undoImport(batch);
    // On from the moment the undo is asked for, although the closed gate means that nothing of it
    // has been written yet.
    QVERIFY(screen.runtime->isSavingLargeChange());
    for (SavingNote* note : notes) {
        QVERIFY(note->isVisible());
        QCOMPARE(note->text(), QString::fromUtf8("Saving\u2026"));
    }
    // Lets the held write finish; the undo behind it then gets its turn.
    gate.open = true;
    QTRY_VERIFY_WITH_TIMEOUT(!screen.runtime->isSaving(), 20000);
    QVERIFY(screen.runtime->ledger().batches.empty());
    for (SavingNote* note : notes) QVERIFY(note->isHidden());
    // Once on and once off. A higher count would mean that the notes flickered between waiting and
    // writing.
    QCOMPARE(told.count(), 2);
}

// Without a data file, Import leaves the opening's sentence as it is: it already says why nothing can be saved.
void ImportScreenTests::importWithoutADataFileKeepsTheOpeningsSentence() {
    AppFixture fixture;
    // The fixture's folder may not exist yet, and the file below needs it.
    QVERIFY(QDir().mkpath(fixture.folder()));
    {
        QFile blocker(fixture.dataFolder());
        // A plain file now stands where the data folder belongs, so the folder can't be made and
        // the runtime opens without a store. This has to happen before the runtime is made; the
        // block closes the file first.
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.write("not a folder");
    }
    Screen screen(fixture.runtime());
    QVERIFY(!screen.runtime->store());
    const QString opening = screen.runtime->errorMessage();
    QVERIFY(!opening.isEmpty());
    const QString path = fixture.folder() + "/inbox/Card.csv";
    writeText(path, cardRows(3));
    QVERIFY(dropFiles(screen.view.get(), {path}) && waitIdle(screen.model()));
    // Reading and planning a file need no store, so it counts as ready. Only the press of Import
    // meets the missing data file.
    QCOMPARE(screen.model().readyCount(), std::size_t(1));
    // Created after the opening's own sentence, so it counts only what the press adds. It also
    // notices the same sentence being sent again, which comparing texts would miss.
    QSignalSpy errors(screen.runtime.get(), &LedgerRuntime::errorMessageChanged);

    QTest::mouseClick(screen.view->importButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    QCOMPARE(errors.count(), 0);
    QCOMPARE(screen.runtime->errorMessage(), opening);
    QVERIFY(!screen.model().isCommitting());
    // A refused import keeps the file listed, so the user loses nothing by trying.
    QCOMPARE(screen.model().files().size(), std::size_t(1));
}

void ImportScreenTests::largeFilesAreAnalysedTogetherAwayFromTheWindow() {
    AppFixture fixture;
    Screen screen(fixture.runtime());
    QByteArray bytes = "Details,Posting Date,Description,Amount,Type,Balance,Check or Slip #\n";
    for (int i = 0; i < 100000; ++i) {
        // The day runs from 01 to 28 and starts over, so it is valid in every month: row 27 gets
        // 28 and row 28 gets 01 again. The row number in the description keeps rows of equal date
        // and amount apart, so each counts as new.
        bytes += "DEBIT,01/" + QByteArray::number(1 + i % 28).rightJustified(2, '0') + "/2025,SHOP " +
                 QByteArray::number(i) + ",-1.25,DEBIT_CARD,1.00,,\n";
    }
    QStringList paths;
    // The files hold the same bytes and differ only in name, yet each has to count its own 100000
    // rows as new, 300000 in all.
    for (const char* name : {"Chase1111_big.csv", "Chase2222_big.csv", "Chase3333_big.csv"}) {
        paths << fixture.folder() + "/" + name;
        writeText(paths.back(), bytes);
    }
    QVERIFY(dropFiles(screen.view.get(), paths));
    // The drop returned with every file still being read, each shown with its progress.
    QCOMPARE(screen.model().pendingAnalyses(), 3);
    QVERIFY(screen.model().isBusy());
    QVERIFY(screen.model().files().empty());
    // In milliseconds: two minutes, as the three files have 300000 rows to read and plan between
    // them.
    QVERIFY(waitIdle(screen.model(), 120000));
    QCOMPARE(screen.model().files().size(), std::size_t(3));
    for (const ImportFile& file : screen.model().files()) {
        QVERIFY(file.plan.has_value());
        QCOMPARE(file.plan->newCount(), std::size_t(100000));
    }
    QCOMPARE(screen.model().totalToImport(), std::size_t(300000));
}

// Follows one file from blocked to ready and back by its two switches, and checks at each step
// that the card, the model and the import bar agree.
void ImportScreenTests::cardSwitchesDecideWhatIsReady() {
    AppFixture fixture;
    Screen screen(fixture.runtime());
    const QString path = fixture.folder() + "/Chase1234.csv";
    // The second row has no readable date. It still counts among the rows in the file, 2 in all
    // with 1 unreadable, and holds up the whole file until the user decides about it.
    writeText(path, "Details,Posting Date,Description,Amount,Type,Balance,Check or Slip #\n"
                    "DEBIT,01/05/2025,CORNER CAFE,-4.50,DEBIT_CARD,100.00,,\n"
                    "DEBIT,not a date,BROKEN ROW,-1.00,DEBIT_CARD,99.00,,\n");
    QVERIFY(dropFiles(screen.view.get(), {path}));
    QVERIFY(waitIdle(screen.model()));
    ImportFileCard* card = screen.card("Chase1234.csv");
    QVERIFY(card && card->planSummary());
    QCOMPARE(card->blockerText(), QString::fromStdString(std::string(ImportFiles::kProblemRowsBlocker)));
    QCOMPARE(card->planSummary()->figure("Couldn't read"), QString("1"));
    QCOMPARE(card->planSummary()->figure("Rows in file"), QString("2"));
    QVERIFY(!screen.view->importButton()->isEnabled());

    // The switch sits inside the group of unreadable rows.
    QVERIFY(card->planSummary()->issuesGroup());
    // The switch can't be clicked while its group is closed, so the group is opened first and the
    // switch's appearance retried.
    card->planSummary()->issuesGroup()->setOpen(true);
    QCheckBox* skip = card->planSummary()->skipSwitch();
    QVERIFY(skip);
    QTRY_VERIFY(skip->isVisible());
    // On its box: a check box takes clicks on its box and its text only.
    QTest::mouseClick(skip, Qt::LeftButton, {}, QPoint(8, skip->height() / 2));
    // Read from the model, because the click has to reach the stored file and not just tick the
    // box.
    QVERIFY(screen.model().file(card->fileID())->skipProblemRows);
    QVERIFY(card->blockerText().isEmpty());
    QVERIFY(screen.view->importButton()->isEnabled());
    QCOMPARE(screen.view->importBarHeadline()->text(), QString("1 transactions ready from 1 file"));

    // Switched off, the file waits: still listed and counted, never imported.
    QTest::mouseClick(card->includeSwitch(), Qt::LeftButton, {}, QPoint(8, card->includeSwitch()->height() / 2));
    QVERIFY(!screen.view->importButton()->isEnabled());
    QCOMPARE(screen.view->importBarCaption()->text(),
             QString("1 file needs a decision first (see above), or turn it off."));
    // The keyboard way to import must respect the same state as the disabled button, so nothing
    // may be written.
    QTest::keyClick(screen.view.get(), Qt::Key_Return, Qt::ControlModifier);
    QVERIFY(screen.runtime->ledger().batches.empty());
}

void ImportScreenTests::cardReasonsFollowTheFilesStillListed_data() {
    QTest::addColumn<QStringList>("dropped");
    QTest::addColumn<QString>("removed");
    // The reason each card left shows afterwards, in list order.
    QTest::addColumn<QStringList>("reasons");
    // The length is passed explicitly, since a text given by data() and size() need not end in a
    // null character.
    const QString fresh = QString::fromUtf8(ImportFiles::kNewAccountReason.data(),
                                            qsizetype(ImportFiles::kNewAccountReason.size()));
    const QString sameAs = QStringLiteral("Goes to the same new account as %1.");
    const QStringList two{"Chase1234_k3.csv", "Chase1234_k4.csv"};
    const QStringList three{"Chase1234_k3.csv", "Chase1234_k4.csv", "Chase1234_k5.csv"};
    // With the named file gone, the one left has nobody to refer to and reads as the first file of
    // a new account.
    QTest::newRow("two, the first removed") << two << two[0] << QStringList{fresh};
    QTest::newRow("two, the second removed") << two << two[1] << QStringList{fresh};
    // The second file moves up and takes the plain sentence; the third, which named the first, now
    // has to name the second.
    QTest::newRow("three, the first removed") << three << three[0] << QStringList{fresh, sameAs.arg(three[1])};
    // The first file is still listed, so the third goes on naming it and no sentence changes.
    QTest::newRow("three, the middle removed") << three << three[1] << QStringList{fresh, sameAs.arg(three[0])};
    QTest::newRow("three, the last removed") << three << three[2] << QStringList{fresh, sameAs.arg(three[0])};
}

// Files of one card dropped together go to one new account, each later card naming the first; once a card is
// removed, no card names it: the others say what holds for the files still listed.
void ImportScreenTests::cardReasonsFollowTheFilesStillListed() {
    QFETCH(QStringList, dropped);
    QFETCH(QString, removed);
    QFETCH(QStringList, reasons);
    AppFixture fixture;
    Screen screen(fixture.runtime());
    // Dropped one at a time, waiting after each, so the list order and thus which file counts as
    // first are certain. Files read together could finish in any order.
    for (int i = 0; i < dropped.size(); ++i) {
        const QString path = fixture.folder() + "/" + dropped[i];
        // The dates run 01/02, 01/03, 01/04, so no two files hold the same row. The fixed "0"
        // before the digit gives a proper day for up to eight files.
        writeText(path, "Details,Posting Date,Description,Amount,Type,Balance,Check or Slip #\n"
                        "DEBIT,01/0" + QByteArray::number(i + 2) + "/2025,CORNER CAFE,-4.50,DEBIT_CARD,100.00,,\n");
        QVERIFY(dropFiles(screen.view.get(), {path}));
        QVERIFY(waitIdle(screen.model()));
    }
    QCOMPARE(screen.model().files().size(), std::size_t(dropped.size()));
    // Starts at the second file: the first has no earlier one to name.
    for (int i = 1; i < dropped.size(); ++i) {
        QCOMPARE(screen.card(dropped[i])->accountReasonText(),
                 QStringLiteral("Goes to the same new account as %1.").arg(dropped[0]));
    }
    ImportFileCard* gone = screen.card(removed);
    QVERIFY(gone);
    QTest::mouseClick(gone->removeButton(), Qt::LeftButton);
    // The card goes once the page has followed the model, so its absence is retried before the
    // others are read.
    QTRY_COMPARE(screen.view->cards().size(), std::size_t(dropped.size() - 1));
    QStringList shown;
    // Walks the model's list rather than the page's cards, so the reasons come out in list order,
    // as the table gives them.
    for (const ImportFile& file : screen.model().files()) {
        ImportFileCard* card = screen.card(QString::fromStdString(file.analysis.fileName));
        QVERIFY(card);
        shown << card->accountReasonText();
    }
    QCOMPARE(shown, reasons);
    // The files left still go to one account.
    for (const ImportFile& file : screen.model().files()) QCOMPARE(file.draft.id, screen.model().files().front().draft.id);
}

// "removed" is a marker the test looks for. The other values double as the start of the picker
// entry to choose, so they must match the account names set up in the test.
void ImportScreenTests::cardReasonsFollowWhereTheFirstFileGoes_data() {
    QTest::addColumn<QString>("change");
    QTest::newRow("removed") << "removed";
    QTest::newRow("another account chosen") << "Joint checking";
    // An account in another currency than the file's is refused, which leaves the file undecided.
    QTest::newRow("left undecided") << "Euro";
}

// Three files of one layout dropped together go to one new account, the second and third cards naming the first.
// However the first file leaves that account (removed, another account chosen, left undecided), no card names it:
// the second reads the new account's own sentence and the third names the second. Sent back to a new account, the
// first is named again by both.
void ImportScreenTests::cardReasonsFollowWhereTheFirstFileGoes() {
    QFETCH(QString, change);
    AppFixture fixture;
    Ledger ledger = Ledger::starter();
    // One account in the file's currency and one in another, so that choosing the first is
    // accepted and choosing the second is refused.
    for (auto [name, currency] : {std::pair{"Joint checking", "USD"}, std::pair{"Euro", "EUR"}}) {
        Account account;
        account.id = UUID::random();
        account.name = name;
        account.type = AccountType::checking;
        account.currency = currency;
        ledger.accounts.push_back(account);
    }
    Screen screen(fixture.runtimeWith(ledger));
    const QStringList dropped{"Schwab_may.csv", "Schwab_june.csv", "Schwab_july.csv"};
    // One file at a time again, so that the May file is surely the first. The digits 5, 6 and 7
    // give 05/17, 06/17 and 07/17, a different row in each file.
    for (int i = 0; i < dropped.size(); ++i) {
        const QString path = fixture.folder() + "/" + dropped[i];
        writeText(path, "\"Date\",\"Status\",\"Type\",\"CheckNumber\",\"Description\",\"Withdrawal\",\"Deposit\","
                        "\"RunningBalance\"\n\"0" + QByteArray::number(i + 5) +
                            "/17/2024\",\"Posted\",\"DEPOSIT\",\"\",\"Deposit\",\"\",\"$20.00\",\"$878.47\"\n");
        QVERIFY(dropFiles(screen.view.get(), {path}));
        QVERIFY(waitIdle(screen.model()));
    }
    QCOMPARE(screen.model().files().size(), std::size_t(3));
    // The refusal of the euro account rests on this currency, so it is checked before anything is
    // built on it.
    QCOMPARE(screen.file(dropped[0])->analysis.currencyHint, std::optional<std::string>("USD"));
    const QString fresh = QString::fromUtf8(ImportFiles::kNewAccountReason.data(),
                                            qsizetype(ImportFiles::kNewAccountReason.size()));
    const QString sameAs = QStringLiteral("Goes to the same new account as %1.");
    // What each card listed shows under its account picker, in list order.
    auto shown = [&screen] {
        QStringList reasons;
        for (const ImportFile& file : screen.model().files()) {
            ImportFileCard* card = screen.card(QString::fromStdString(file.analysis.fileName));
            // A placeholder keeps the positions aligned, so a missing card shows up as a
            // difference in the lists instead of a null pointer being followed.
            reasons << (card ? card->accountReasonText() : QStringLiteral("no card"));
        }
        return reasons;
    };
    // The extra parentheses are needed: the preprocessor would otherwise take the commas inside
    // the braces as separating macro arguments.
    QCOMPARE(shown(), (QStringList{fresh, sameAs.arg(dropped[0]), sameAs.arg(dropped[0])}));

    ImportFileCard* first = screen.card(dropped[0]);
    QVERIFY(first);
    if (change == "removed") {
        QTest::mouseClick(first->removeButton(), Qt::LeftButton);
        QTRY_COMPARE(screen.view->cards().size(), std::size_t(2));
        QVERIFY(waitIdle(screen.model()));
        QCOMPARE(shown(), (QStringList{fresh, sameAs.arg(dropped[1])}));
        // A removed file has no card left to send back, so this row ends before the part about
        // choosing an account again.
        return;
    }
    Screen::chooseAccount(first, change);
    QVERIFY(waitIdle(screen.model()));
    // A copy of the choice, so it stays valid whatever happens to the list later.
    const ImportFile::AccountChoice now = screen.file(dropped[0])->choice;
    if (change == "Euro") {
        QVERIFY(now.isUndecided());
        QCOMPARE(screen.runtime->errorMessage(), QString("This file uses USD. Choose an account in that currency."));
    } else {
        QVERIFY(now.isExisting());
    }
    // The first card gives no reason now, because its account was settled by hand or left open.
    // The second starts the new account and the third follows it, just as after a removal.
    QCOMPARE(shown(), (QStringList{QString(), fresh, sameAs.arg(dropped[1])}));

    // Uses the card found before the change, so choosing an account has to update that card in
    // place and not replace it.
    Screen::chooseAccount(first, "New account");
    QVERIFY(waitIdle(screen.model()));
    QVERIFY(screen.file(dropped[0])->choice.isNew());
    QCOMPARE(shown(), (QStringList{fresh, sameAs.arg(dropped[0]), sameAs.arg(dropped[0])}));
    // All three still go to one account.
    for (const ImportFile& file : screen.model().files()) QCOMPARE(file.draft.id, screen.model().files().front().draft.id);
}

// A charge that resembles a saved one is held back until the user lets it through. The test checks
// that doing so changes what will be imported but not the figures describing the file, and that
// the batch counts such a row apart.
void ImportScreenTests::heldBackRowIsBroughtInByItsSwitch() {
    AppFixture fixture;
    Screen screen(fixture.runtime());
    const QByteArray header = "Details,Posting Date,Description,Amount,Type,Balance,Check or Slip #\n";
    // Saved first, so that the reworded charge in the second file has something to resemble: same
    // day, same amount, longer description.
    writeText(fixture.folder() + "/a/Chase1234.csv", header + "DEBIT,01/05/2025,CORNER CAFE,-4.50,DEBIT_CARD,1,,\n");
    QVERIFY(dropFiles(screen.view.get(), {fixture.folder() + "/a/Chase1234.csv"}));
    QVERIFY(waitIdle(screen.model()));
    QVERIFY(screen.importAndWait());
    // The bank sends the same charge again, reworded, with a new one.
    writeText(fixture.folder() + "/b/Chase1234.csv", header + "DEBIT,01/05/2025,CORNER CAFE DOWNTOWN,-4.50,DEBIT_CARD,1,,\n"
                                                             "DEBIT,01/09/2025,BOOK NOOK,-12.00,DEBIT_CARD,1,,\n");
    QVERIFY(dropFiles(screen.view.get(), {fixture.folder() + "/b/Chase1234.csv"}));
    QVERIFY(waitIdle(screen.model()));
    ImportFileCard* card = screen.card("Chase1234.csv");
    QVERIFY(card && card->planSummary());
    ImportPlanSummary* summary = card->planSummary();
    QCOMPARE(summary->figure("Held for you"), QString("1"));
    QCOMPARE(summary->figure("New"), QString("1"));
    // Only the book shop's row counts; the held one stays out until its switch is set.
    QCOMPARE(screen.model().totalToImport(), std::size_t(1));

    QVERIFY(summary->heldBackGroup());
    QCOMPARE(summary->heldBackGroup()->toggle()->text(), QString("Possible duplicates held back (1)"));
    summary->heldBackGroup()->setOpen(true);
    QVERIFY(summary->heldBackList());
    QAbstractItemModel* held = summary->heldBackList()->model();
    QCOMPARE(held->rowCount(), 1);
    const QModelIndex row = held->index(0, 0);
    QCOMPARE(row.data().toString(), QString::fromUtf8("Jan 5, 2025 \u00B7 CORNER CAFE DOWNTOWN"));
    QCOMPARE(row.data(HeldBackRowsModel::existingRole).toString(),
             QString::fromUtf8("Already saved: Jan 5, 2025 \u00B7 CORNER CAFE"));
    const QString moneyOut = summary->figure("Money out");
    // Sets the check state through the list's model, which is where the row's box keeps it, and
    // needs no position on screen to click.
    QVERIFY(held->setData(row, Qt::Checked, Qt::CheckStateRole));
    QVERIFY(screen.model().file(card->fileID())->forcedLines.contains(2));
    QCOMPARE(screen.model().totalToImport(), std::size_t(2));
    // The summary has to be updated, not rebuilt. A new widget would close the opened group and
    // lose the place under the user's pointer.
    QCOMPARE(card->planSummary(), summary);
    QCOMPARE(summary->figure("Held for you"), QString("1"));
    // The plan still describes the file, so its figures stay as they were, while the total to
    // import went from 1 to 2.
    QCOMPARE(summary->figure("Money out"), moneyOut);
    saveScreenshot(screen.view->widget(), "import-screen-held-back");

    QVERIFY(screen.importAndWait());
    ImportBatch second;
    for (const ImportBatch& batch : screen.runtime->ledger().batches) {
        // Found by its count of forced rows, since both batches come from files of the same name.
        if (batch.counts.forcedDuplicates == 1) second = batch;
    }
    // The forced row isn't in this number: 1 imported and 1 forced make the "2 added" that the
    // history shows.
    QCOMPARE(second.counts.imported, 1);
    // Cuts the line at its middle dots and takes the second and third parts, leaving the first out
    // of the comparison.
    QCOMPARE(screen.view->history()->batchDetail(second).section(QString::fromUtf8(" \u00B7 "), 1, 2),
             QString::fromUtf8("2 added \u00B7 0 already saved"));
}

// Both refusals rest on what the file system says about the path. The pending count is read right
// after add(), without waiting, so a file that had been queued for reading would still show up
// there.
void ImportScreenTests::folderAndOversizedFilesAreRefusedBeforeReading() {
    AppFixture fixture;
    Screen screen(fixture.runtime());
    // The folder's name ends in .csv, so the ending alone can't be what turns it away.
    const QString folder = fixture.folder() + "/a folder.csv";
    QDir().mkpath(folder);
    screen.model().add({folder});
    QCOMPARE(screen.runtime->errorMessage(), QString("Mossbridge couldn't read a folder.csv."));
    QCOMPARE(screen.model().pendingAnalyses(), 0);

    // A sparse file: its size says it is too large, and not a byte of it is read.
    const QString huge = fixture.folder() + "/huge.csv";
    {
        QFile file(huge);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // One byte over the limit, the smallest size that has to be refused.
        QVERIFY(file.resize(ImportModel::kMaxFileBytes + 1));
    }
    screen.model().add({huge});
    QCOMPARE(screen.runtime->errorMessage(),
             QString("Mossbridge couldn't read huge.csv: it is larger than 200 MB, which is too large for a bank file."));
    QCOMPARE(screen.model().pendingAnalyses(), 0);
    QVERIFY(screen.model().files().empty());
}

// The disk fails after the backup and before the save is done. The import must then leave
// everything as it was: no batch, the file still listed and still in its folder, and no result
// shown.
void ImportScreenTests::failedSaveImportsNothingAndKeepsTheList() {
    REQUIRE_BANK_FILES();
    AppFixture fixture;
    // Declared before the screen, so that it is there when the data file is opened and outlives
    // the runtime that uses it.
    FaultyVFS faulty;
    Screen screen(fixture.runtime());
    const QString archive = fixture.folder() + "/Archive";
    // With an archive folder set, a successful import would move the file. The checks at the end
    // show that moving waits for the save.
    screen.runtime->defaults().setValue(ImportView::kArchiveFolderKey, archive);
    const QString path = copyBankFile("c05-schwab-checking.csv", fixture.folder() + "/inbox");
    QVERIFY(dropFiles(screen.view.get(), {path}));
    QVERIFY(waitIdle(screen.model()));

    QSignalSpy finished(&screen.model(), &ImportModel::commitFinished);
    // The safety backup is made before the files are committed, on the same thread as the save: the disk fails
    // the first write after as many as one backup of this file takes.
    faulty.failAt(1'000'000);
    QVERIFY(backUpBeforeImport(*screen.runtime));
    const std::int64_t backupWrites = faulty.operations();
    QVERIFY(backupWrites > 0);
    connect(&screen.model(), &ImportModel::commitStageChanged, this, [&] {
        // Armed when the backup stage begins, so the count starts with the real backup. If the
        // trial took 40 operations, the 41st fails, which is the first one after the backup.
        if (screen.model().commitStage() == ImportModel::CommitStage::backingUp) faulty.failAt(backupWrites + 1, true);
    });
    QTest::mouseClick(screen.view->importButton(), Qt::LeftButton);
    QVERIFY(finished.wait(20000));
    const int backupsWhenCommitting = backupsWithReason(fixture.backupsFolder(), "before-import");
    QCOMPARE(backupsWhenCommitting, 1);  // the fixture's clock stands still: the same name
    // Put back to normal before the remaining checks, so a failure from here on can't come from
    // the simulated disk.
    faulty.disarm();
    QCOMPARE(finished.front().front().toBool(), false);
    QVERIFY(!screen.runtime->errorMessage().isEmpty());
    QVERIFY(!screen.runtime->errorMessage().startsWith("Imported"));
    QVERIFY(!screen.model().lastResult().has_value());
    QVERIFY(!screen.view->resultLabel()->isVisibleTo(screen.view.get()));
    QCOMPARE(screen.model().files().size(), std::size_t(1));
    QVERIFY(screen.runtime->ledger().batches.empty());
    QVERIFY(QFile::exists(path));
    // Not even the folder was made, so the archive isn't prepared ahead of a successful save.
    QVERIFY(!QDir(archive).exists());
}

// One of two ready files loses its account before the import. It is passed over and keeps its
// place with an explanation, while the other is imported and filed away as usual.
void ImportScreenTests::passedOverFileStaysListedWithItsSentence() {
    REQUIRE_BANK_FILES();
    AppFixture fixture;
    Ledger ledger = Ledger::starter();
    Account spare(UUID::random(), "Spare", std::nullopt, AccountType::checking, "USD", std::nullopt, std::nullopt,
                  false, false, false, std::nullopt, std::nullopt, true, {});
    ledger.accounts.push_back(spare);
    Screen screen(fixture.runtimeWith(ledger));
    const QString archive = fixture.folder() + "/Archive";
    screen.runtime->defaults().setValue(ImportView::kArchiveFolderKey, archive);
    const QString inbox = fixture.folder() + "/inbox";
    // The paths are kept because the end of the test checks each source file on its own: one must
    // stay and one must go.
    const QString schwabPath = copyBankFile("c05-schwab-checking.csv", inbox);
    const QString ofxPath = copyBankFile("o02-checking.ofx", inbox);
    // The Schwab file first, so that pairing by position would file the wrong one away.
    QVERIFY(dropFiles(screen.view.get(), {schwabPath}));
    QVERIFY(waitIdle(screen.model()));
    QVERIFY(dropFiles(screen.view.get(), {ofxPath}));
    QVERIFY(waitIdle(screen.model()));
    Screen::chooseAccount(screen.card("c05-schwab-checking.csv"), "Spare");
    QVERIFY(waitIdle(screen.model()));
    Screen::chooseAccount(screen.card("o02-checking.ofx"), "New account");
    QVERIFY(waitIdle(screen.model()));
    // Both count as ready at this point, so the missing account can only be found out later.
    QCOMPARE(screen.model().readyFiles().size(), std::size_t(2));

    // Meanwhile the chosen account is deleted (as Settings would).
    Ledger copy = screen.runtime->ledger();
    // Done on a copy and saved like a change from another screen. The listed file goes on pointing
    // at the account's ID, so the import itself has to notice that the account is gone.
    const auto deleted = copy.deleteAccount(spare.id);
    QVERIFY(deleted.has_value());
    QVERIFY(saveCopy(*screen.runtime, *deleted, copy));

    QVERIFY(screen.importAndWait());
    QCOMPARE(screen.runtime->ledger().batches.size(), std::size_t(1));
    QCOMPARE(screen.runtime->ledger().batches.front().fileName, std::string("o02-checking.ofx"));
    const QString sentence = QString::fromUtf8(
        "\u201Cc05-schwab-checking.csv\u201D wasn\u2019t imported because its account is no longer in the ledger.");
    QCOMPARE(screen.runtime->errorMessage(), sentence);
    QCOMPARE(screen.model().files().size(), std::size_t(1));
    ImportFileCard* left = screen.card("c05-schwab-checking.csv");
    QVERIFY(left);
    // The same sentence is needed on the card, because the page's message can be replaced by a
    // later one while the file is still listed.
    auto* note = left->findChild<ErrorLabel*>("commitNote");
    QVERIFY(note && note->isVisibleTo(left));
    QCOMPARE(note->message(), sentence);
    // Only the imported file was filed away, into its own batch's month.
    QVERIFY(QFile::exists(schwabPath));
    QVERIFY(!QFile::exists(ofxPath));
    QVERIFY(QFile::exists(archive + "/2011-04/o02-checking.ofx"));
}

// Three ways a move can meet trouble: the name is taken by an older file, it is taken by a file
// moved just before, or the source no longer holds what was read.
void ImportScreenTests::archiveNeverOverwritesAndLeavesChangedFiles() {
    REQUIRE_BANK_FILES();
    AppFixture fixture;
    Screen screen(fixture.runtime());
    const QString archive = fixture.folder() + "/Archive";
    screen.runtime->defaults().setValue(ImportView::kArchiveFolderKey, archive);
    // Stands at the very path the first copy would be moved to. Its text differs from any export,
    // so overwriting it would show.
    writeText(archive + "/2022-08/c05-schwab-checking.csv", "kept as it was");
    // Two copies with the same name in different folders, so they compete for one name in the
    // archive.
    const QString first = copyBankFile("c05-schwab-checking.csv", fixture.folder() + "/a");
    const QString second = copyBankFile("c05-schwab-checking.csv", fixture.folder() + "/b");
    const QString changed = copyBankFile("c06-schwab-checking-baltest-case7.csv", fixture.folder() + "/c");
    QVERIFY(dropFiles(screen.view.get(), {first, second, changed}));
    QVERIFY(waitIdle(screen.model()));
    QCOMPARE(screen.model().readyFiles().size(), std::size_t(3));

    // The user edits one file after it was read: the import keeps what was previewed, the file stays put.
    QFile edit(changed);
    QVERIFY(edit.open(QIODevice::Append));
    // A single added line end is enough for the file to differ from what was read.
    edit.write("\n");
    edit.close();

    QVERIFY(screen.importAndWait());
    // Three files give three batches, although two of them hold the same bytes.
    QCOMPARE(screen.runtime->ledger().batches.size(), std::size_t(3));
    QFile kept(archive + "/2022-08/c05-schwab-checking.csv");
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("kept as it was"));
    QVERIFY(QFile::exists(archive + "/2022-08/c05-schwab-checking 2.csv"));
    // The plain name was taken beforehand, so the first copy moved gets " 2"; that is then taken
    // as well, and the next gets " 3".
    QVERIFY(QFile::exists(archive + "/2022-08/c05-schwab-checking 3.csv"));
    QVERIFY(!QFile::exists(first));
    QVERIFY(!QFile::exists(second));
    QVERIFY(QFile::exists(changed));
    // Begins with "Imported", since the rows are in the ledger and only the move was left undone.
    QCOMPARE(screen.runtime->errorMessage(),
             QString("Imported, but couldn't move c06-schwab-checking-baltest-case7.csv to your archive folder: it has "
                     "changed since it was imported, so it was left where it is."));
    QVERIFY(screen.model().lastResult().has_value());
    // A failed move doesn't keep the file listed: its rows are saved, and listing it again would
    // offer them twice.
    QVERIFY(screen.model().files().empty());
}

// A relative folder would be looked up from the process's working folder, which the user neither
// sees nor chose. The import still goes through; only the filing is refused.
void ImportScreenTests::relativeArchiveFolderIsRefused() {
    REQUIRE_BANK_FILES();
    AppFixture fixture;
    Screen screen(fixture.runtime());
    screen.runtime->defaults().setValue(ImportView::kArchiveFolderKey, "Statements");
    const QString path = copyBankFile("o02-checking.ofx", fixture.folder() + "/inbox");
    QVERIFY(dropFiles(screen.view.get(), {path}));
    QVERIFY(waitIdle(screen.model()));
    QVERIFY(screen.importAndWait());
    QCOMPARE(screen.runtime->ledger().batches.size(), std::size_t(1));
    // The sentence comes from the same function that judges the folder, so the test follows its
    // wording. It is dereferenced without a check, which relies on a relative path being reported
    // as a problem.
    QCOMPARE(screen.runtime->errorMessage(), QString::fromStdString(*ArchiveMove::folderProblem("Statements")));
    QVERIFY(QFile::exists(path));
    // Looks where the relative name would have led, so a folder made there by mistake is noticed.
    QVERIFY(!QDir(QDir::currentPath() + "/Statements").exists());
}

// A rename can't cross from one file system to another, so here the move has to copy the file and
// then remove the source. The test puts the two folders on different devices to force that path.
void ImportScreenTests::archiveAcrossFileSystems() {
    REQUIRE_BANK_FILES();
    AppFixture fixture;
    struct stat shm {};
    struct stat tmp {};
    // The device numbers are compared only if both stat calls succeeded, as the structures aren't
    // filled otherwise. With equal numbers a plain rename would do and the test would show
    // nothing, so it is skipped.
    if (::stat("/dev/shm", &shm) != 0 || ::stat(fixture.folder().toLocal8Bit().constData(), &tmp) != 0 ||
        shm.st_dev == tmp.st_dev) {
        QSKIP("/dev/shm is missing or on the same file system as the temporary folder");
    }
    // Removes itself and its contents at the end of the test. It lies outside the fixture's
    // folder, so the fixture wouldn't clean it up.
    QTemporaryDir elsewhere("/dev/shm/mossbridge-import-XXXXXX");
    QVERIFY(elsewhere.isValid());
    Screen screen(fixture.runtime());
    const QString archive = fixture.folder() + "/Archive";
    screen.runtime->defaults().setValue(ImportView::kArchiveFolderKey, archive);
    const QString path = copyBankFile("o02-checking.ofx", elsewhere.path());
    QVERIFY(dropFiles(screen.view.get(), {path}));
    QVERIFY(waitIdle(screen.model()));
    QVERIFY(screen.importAndWait());
    QVERIFY(screen.runtime->errorMessage().isEmpty());
    // Together with the next check this tells a move from a copy: the source is gone and the
    // archive has the file.
    QVERIFY(!QFile::exists(path));
    QVERIFY(QFile::exists(archive + "/2011-04/o02-checking.ofx"));
}

// Supplies main() with a QApplication, which widgets need. The .moc file is included below because
// the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(ImportScreenTests)
#include "ImportScreenTests.moc"

// Every real bank export at once, each under a long name, in the smallest window: the Import page, the
// column-mapping sheet of a file whose layout is unknown and the bank file layouts sheet scroll only up and down,
// and each sheet fits in the window.
void ImportScreenTests::realBankFilesWidenNeitherThePageNorItsSheets() {
    REQUIRE_BANK_FILES();
    AppFixture fixture;
    // The whole application window rather than the page alone, since the other parts of the window
    // take some of its width from the page.
    ShownWindow w(fixture.runtimeWithDemoLedger(), QSize(1000, 680));
    w.runtime->setSection(AppSection::importFiles);
    auto* view = qobject_cast<ImportView*>(w.window.currentScreen());
    QVERIFY(view);
    // Put in front of each file's name, so that every card has a title far longer than the window
    // can show in one line.
    const QString longStart = "Household checking and savings statement export for the whole of the tax year, as "
                              "downloaded from the bank's website - ";
    QStringList paths;
    for (const QString& name : QDir(bankFilesFolder()).entryList(QDir::Files)) {
        // Takes the bank formats by their ending, whatever its case, and passes over anything else
        // kept in the folder.
        if (!name.endsWith(".csv", Qt::CaseInsensitive) && !name.endsWith(".ofx", Qt::CaseInsensitive) &&
            !name.endsWith(".qfx", Qt::CaseInsensitive)) {
            continue;
        }
        paths << copyBankFile(name, fixture.folder() + "/inbox", longStart + name);
    }
    // Guards against a test that passes because it had hardly anything to lay out.
    QVERIFY(paths.size() >= 20);
    QVERIFY(dropFiles(view, paths));
    QVERIFY(waitIdle(view->model(), 60000));
    QVERIFY(view->model().files().size() >= 20);
    // Findings are gathered through the whole test and judged in its last line, so one run names
    // every place that is too wide.
    QStringList found = widerThan(view, w.window.width(), "the Import page");
    saveLightAndDark(w.window, "import-real-bank-files-1000x680");

    // A file whose layout is unknown offers the column-mapping sheet.
    QPushButton* choose = nullptr;
    for (ImportFileCard* card : view->cards()) {
        // The last card that offers the button is used; any file of unknown layout serves here.
        if (card->chooseColumnsButton()->isVisibleTo(card)) choose = card->chooseColumnsButton();
    }
    QVERIFY(choose);
    // With this many cards the button is likely far below the fold, so the page is scrolled to it
    // before the click.
    view->ensureWidgetVisible(choose);
    QTest::mouseClick(choose, Qt::LeftButton);
    QTRY_VERIFY(view->mappingSheet() && view->mappingSheet()->isVisible());
    QDialog* mapping = view->mappingSheet();
    // Checked before measuring, so that the widths and the picture aren't taken halfway through a
    // layout.
    QVERIFY(mossbridge::testing::layoutAtRest(*mapping));
    found << widerThan(mapping, w.window.width(), "the column-mapping sheet");
    // The frame counts as well, so that the sheet fits together with its title bar and borders.
    QVERIFY2(mapping->frameGeometry().height() <= w.window.height(), qPrintable(QString::number(mapping->height())));
    saveLightAndDark(*mapping, "column-mapping-sheet-1000x680");
    mapping->reject();
    // Waits until the page has let go of the first sheet before the second is opened.
    QTRY_VERIFY(!view->mappingSheet());

    view->openLayouts();
    QTRY_VERIFY(view->layoutsSheet() && view->layoutsSheet()->isVisible());
    QVERIFY(mossbridge::testing::layoutAtRest(*view->layoutsSheet()));
    found << widerThan(view->layoutsSheet(), w.window.width(), "the bank file layouts sheet");
    QVERIFY(view->layoutsSheet()->frameGeometry().height() <= w.window.height());
    saveLightAndDark(*view->layoutsSheet(), "layouts-sheet-1000x680");
    view->layoutsSheet()->close();
    // Lists each finding on its own line in the failure message.
    QVERIFY2(found.isEmpty(), qPrintable(found.join('\n')));
}
