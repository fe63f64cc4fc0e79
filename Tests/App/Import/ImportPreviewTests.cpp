// The Import screen's preview of a file and the panels around it: long held-back and unreadable lists, files that
// are no bank export, bounded rows, dates in one style, colours that follow the appearance, and panels that keep
// what the user holds through saves made elsewhere.

#include <algorithm>
#include <cstdlib>
#include <set>
#include <system_error>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "AppTestSupport.h"
#include "DisclosureCheck.h"
#include "Appearance/SkinStore.h"
#include "FaultyVFS.h"
#include "Appearance/StyledViews.h"
#include "Appearance/Theme.h"
#include "Import/BankFileAnalysis.h"
#include "Import/ColumnMappingSheet.h"
#include "Import/ImportFileCard.h"
#include "Import/ImportLibraryView.h"
#include "Import/ImportModel.h"
#include "Import/ImportPlanSummary.h"
#include "Import/ImportRowLists.h"
#include "Import/ImportView.h"
#include "Import/RecentImportsSection.h"
#include "ImportTestSupport.h"
#include "Ledger/ImportFiles.h"
#include "LightAndDark.h"
#include "Runtime/DateTimeText.h"
#include "Runtime/LedgerRuntime.h"
#include "TextRoles.h"

using namespace mossbridge;
using namespace mossbridge::testing;

namespace {

// Tests add their rows straight after this, so it must end with a line break, and each row needs
// the same seven columns.
const QByteArray kChaseHeader = "Details,Posting Date,Description,Amount,Type,Balance,Check or Slip #\n";

// The Import screen over a runtime, at the window's size.
struct Screen {
    // Takes over the runtime, then builds the view on it and shows it at a fixed size, since
    // several tests click at positions and measure heights.
    explicit Screen(std::unique_ptr<LedgerRuntime> opened) : runtime(std::move(opened)) {
        view = std::make_unique<ImportView>(*runtime);
        view->resize(1000, 820);
        view->show();
    }
    ImportModel& model() const { return view->model(); }
    // Null unless there is exactly one card, so a test that checks the pointer also checks that no
    // second card appeared.
    ImportFileCard* onlyCard() const {
        const auto cards = view->cards();
        return cards.size() == 1 ? cards.front() : nullptr;
    }
    // False when the drop isn't taken or the model doesn't become idle in time; after true, the
    // card and its plan can be read.
    bool drop(const QString& path) const { return dropFiles(view.get(), {path}) && waitIdle(model()); }
    bool importAndWait() const {
        // The spy is made before the click, so a commit that finishes during the click is recorded
        // as well.
        QSignalSpy finished(&model(), &ImportModel::commitFinished);
        QTest::mouseClick(view->importButton(), Qt::LeftButton);
        // wait() only sees signals that come after it starts; the second test finds one that came
        // earlier.
        return finished.wait(60000) || !finished.isEmpty();
    }

    // Declared before the view, so it is destroyed after it: the view works on a reference to this
    // runtime.
    std::unique_ptr<LedgerRuntime> runtime;
    std::unique_ptr<ImportView> view;
};

// Three capital letters for a number, so that every row's merchant is a word of its own.
QByteArray letters(int n) {
    QByteArray word;
    for (int i = 0; i < 3; ++i) {
        // The lowest digit in base 26 goes in first and later ones are put before it: 0 gives AAA,
        // 1 gives AAB, 26 gives ABA and 599 gives AXB. The words repeat after 17,576 numbers.
        word.prepend(static_cast<char>('A' + n % 26));
        n /= 26;
    }
    return word;
}

// A Chase checking export of `count` card purchases; `suffix` rewords every description.
QByteArray chaseRows(int count, const QByteArray& suffix = {}) {
    QByteArray bytes = kChaseHeader;
    for (int i = 0; i < count; ++i) {
        // Amounts rise by seven cents, so no two rows of a file cost the same: row 0 is 1.00, row
        // 1 is 1.07 and row 599 is 42.93.
        const int cents = 100 + i * 7;
        // The day stays between 01 and 28, so it exists in any month; row 599 falls on January 12.
        // Day and cents are padded to two digits, without which 107 cents would read as 1.7.
        bytes += "DEBIT,01/" + QByteArray::number(1 + i % 28).rightJustified(2, '0') + "/2025,SHOP " + letters(i) +
                 suffix + ",-" + QByteArray::number(cents / 100) + "." +
                 QByteArray::number(cents % 100).rightJustified(2, '0') + ",DEBIT_CARD,1.00,,\n";
    }
    return bytes;
}

// Draws a new id on every call, so two accounts of the same name are still different. Tests keep
// the returned value to find the account's row later.
Account account(const std::string& name, AccountType type = AccountType::checking) {
    return Account(UUID::random(), name, std::nullopt, type, "USD", std::nullopt, std::nullopt, false, false, false,
                   std::nullopt, std::nullopt, true, {});
}

// The Import screen over a household of one account with no imports, whose freshness row offers its status menu.
struct QuietAccount {
    // The row is looked up in the body, once the view exists. It stays null if the panel shows no
    // such account, so tests check it first.
    explicit QuietAccount(const AppFixture& fixture) : screen(opened(fixture, quiet)) {
        row = screen.view->freshness()->row(QString::fromStdString(quiet.id.text()));
    }
    // The status menu's entry that reads `choice`; null when there is none.
    QAction* entry(const QString& choice) const {
        if (!row || !row->statusMenu()) return nullptr;
        for (QAction* action : row->statusMenu()->menu()->actions()) {
            if (action->text() == choice) return action;
        }
        return nullptr;
    }

    // Must stay above the screen: members are set up in the order they are declared, and opening
    // the screen's runtime reads this account.
    Account quiet = account("Quiet checking");
    Screen screen;
    AccountFreshnessRow* row = nullptr;

private:
    static std::unique_ptr<LedgerRuntime> opened(const AppFixture& fixture, const Account& quiet) {
        Ledger ledger = Ledger::starter();
        ledger.accounts.push_back(quiet);
        return fixture.runtimeWith(ledger);
    }
};

}  // namespace

class ImportPreviewTests : public QObject {
    Q_OBJECT

private slots:
    void everyHeldBackRowIsListedAndTheLastCanBeBroughtIn();
    void longListsAreDrawnWithoutAWidgetPerRow();
    void skipSwitchSitsInsideTheUnreadableRows();
    // Qt Test calls a slot ending in _data first, then runs the slot of the same name once for
    // each row it added.
    void filesWithNothingToReadAreRefused_data();
    void filesWithNothingToReadAreRefused();
    void bankOfAmericaExportImportsWithNoIssue();
    void accountSentenceFollowsTheChoice();
    void longTextsAreBoundedThroughTheImport();
    void datesReadTheSameInEveryLocale();
    void freshnessStatusesAreCaptionsThatFollowTheAppearance();
    void panelsUpdateInPlace();
    void freshnessChoicesAreNamedAsTheMenuReadsThem();
    void aFreshnessChoiceReadsSavingUntilItsOutcome_data();
    void aFreshnessChoiceReadsSavingUntilItsOutcome();
    void layoutsSheetUpdatesInPlaceAndExportsJSON();
    void mappingSheetTitleIsAPageHeader();
    void archiveFailureEndsWithTheSystemsWords();
    void planTextsTakeTheirNamedStyles();
};

// Imports 600 purchases, then offers them again reworded. All must be held back as possible
// duplicates, be listed to the last one, and let that last one be ticked and imported alone.
void ImportPreviewTests::everyHeldBackRowIsListedAndTheLastCanBeBroughtIn() {
    AppFixture fixture;
    Screen screen(fixture.runtime());
    // The two files carry the same name and so go to folders of their own.
    writeText(fixture.folder() + "/a/Chase1234.csv", chaseRows(600));
    QVERIFY(screen.drop(fixture.folder() + "/a/Chase1234.csv"));
    QVERIFY(screen.importAndWait());
    // The bank sends the same 600 purchases again, every one reworded.
    writeText(fixture.folder() + "/b/Chase1234.csv", chaseRows(600, " DOWNTOWN"));
    QVERIFY(screen.drop(fixture.folder() + "/b/Chase1234.csv"));
    ImportFileCard* card = screen.onlyCard();
    QVERIFY(card && card->planSummary());
    ImportPlanSummary* summary = card->planSummary();
    QCOMPARE(summary->figure("Held for you"), QString("600"));
    // Held-back rows don't count as rows to import until the user ticks them.
    QCOMPARE(screen.model().totalToImport(), std::size_t(0));

    QVERIFY(summary->heldBackGroup());
    QCOMPARE(summary->heldBackGroup()->toggle()->text(), QString("Possible duplicates held back (600)"));
    // A disclosure group, clicked once the card has laid it out, as a user sees it: its chevron points at the title
    // while closed and turns down as it opens.
    mossbridge::testing::openDisclosureTurningOnlyTheChevron(summary->heldBackGroup()->toggle());
    // A failed check inside a helper only leaves the helper, so the test has to stop itself here.
    if (QTest::currentTestFailed()) return;
    QVERIFY(summary->heldBackGroup()->isOpen());
    ImportRowList* list = summary->heldBackList();
    QVERIFY(list);
    QCOMPARE(list->model()->rowCount(), 600);
    // The list shows a few rows and scrolls inside for the rest.
    QVERIFY(list->height() < 12 * list->sizeHintForRow(0));

    // The last row is number 599 of chaseRows(), so it reads January 12 and SHOP AXB. Its second
    // text names the saved transaction it was matched with.
    const QModelIndex last = list->model()->index(599, 0);
    QCOMPARE(last.data().toString(), QString::fromUtf8("Jan 12, 2025 \u00B7 SHOP ") + letters(599) + " DOWNTOWN");
    QCOMPARE(last.data(HeldBackRowsModel::existingRole).toString(),
             QString::fromUtf8("Already saved: Jan 12, 2025 \u00B7 SHOP ") + letters(599));
    saveLightAndDark(*screen.view->widget(), "import-preview-held-back");

    // A row out of sight has no place in the viewport to click, so the list is scrolled to it and
    // given a moment to settle before its position is asked for.
    list->scrollTo(last);
    QTest::qWait(20);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(last).center());
    const ImportFile* file = screen.model().file(card->fileID());
    QVERIFY(file);
    QCOMPARE(file->forcedLines, (std::set<std::int64_t>{601}));
    QCOMPARE(last.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QCOMPARE(screen.model().totalToImport(), std::size_t(1));
    // Ticking a row adds it to the import but doesn't take it out of the held-back figure.
    QCOMPARE(summary->figure("Held for you"), QString("600"));

    QVERIFY(screen.importAndWait());
    // Summed over both batches: the first import forced nothing, so the one must come from the row
    // ticked in the second.
    int forced = 0;
    for (const ImportBatch& batch : screen.runtime->ledger().batches) forced += batch.counts.forcedDuplicates;
    QCOMPARE(forced, 1);
    bool saved = false;
    for (const LedgerTransaction& t : screen.runtime->ledger().transactions) {
        saved = saved || t.rawDescription == "SHOP " + letters(599).toStdString() + " DOWNTOWN";
    }
    QVERIFY(saved);
}

// Hands a plan built in memory straight to the summary, so only the drawing is measured and not
// the reading of a file. The number of child widgets has to stay small whatever the number of
// rows.
void ImportPreviewTests::longListsAreDrawnWithoutAWidgetPerRow() {
    AppFixture fixture;
    auto runtime = fixture.runtime();
    ImportModel& model = ImportModel::of(*runtime);
    // A plan of 100,000 held-back rows and 100,000 unreadable ones, as a huge file would bring.
    ParsedRows rows;
    std::vector<RowDisposition> dispositions;
    std::vector<RowIssue> issues;
    for (int i = 0; i < 100'000; ++i) {
        ParsedRow row;
        row.line = i + 2;
        row.date = *LocalDate::make(2025, 1, 1 + i % 28);
        row.amount = -(100 + i);
        row.description = "SHOP " + std::to_string(i);
        row.rawText = row.description;
        rows.push_back(row);
        // The saved transaction each row is said to repeat has a random id that is not in the
        // ledger, so the list has to cope with a match it can't look up.
        dispositions.push_back(RowDisposition::possibleDuplicate(UUID::random()));
        issues.push_back(RowIssue{i + 200'002, "No amount in this row.", "x"});
    }
    ImportPlan plan;
    plan.rows = PlannedRows(rows, dispositions);
    plan.issues = issues;
    ImportPlanSummary summary(*runtime, model, UUID::random(), plan, "USD");
    summary.resize(900, 600);
    summary.show();
    // Both groups are opened before anything is counted, because a closed group doesn't show its
    // rows.
    summary.heldBackGroup()->setOpen(true);
    summary.issuesGroup()->setOpen(true);
    QCOMPARE(summary.heldBackList()->model()->rowCount(), 100'000);
    QCOMPARE(summary.issuesList()->model()->rowCount(), 100'000);
    // findChildren looks through the whole tree below the summary, so a widget made for each of
    // the 200,000 rows would go far past these limits.
    QVERIFY(summary.findChildren<QCheckBox*>().size() < 5);
    QVERIFY(summary.findChildren<QLabel*>().size() < 80);
    summary.issuesList()->scrollToBottom();
    const QModelIndex last = summary.issuesList()->model()->index(99'999, 0);
    QCOMPARE(last.data().toString(), QString("Line 300001: No amount in this row."));
    QVERIFY(summary.issuesList()->viewport()->rect().intersects(summary.issuesList()->visualRect(last)));
    // The selected unreadable rows can be copied, reason and raw line.
    summary.issuesList()->setCurrentIndex(last);
    QCOMPARE(summary.issuesList()->selectedText(), QString("Line 300001: No amount in this row.\nx"));
}

// One good row and one with a date that can't be read. The import stays closed until the user
// agrees to skip the bad row, and the switch for that belongs inside the group listing such rows.
void ImportPreviewTests::skipSwitchSitsInsideTheUnreadableRows() {
    AppFixture fixture;
    Screen screen(fixture.runtime());
    const QString path = fixture.folder() + "/Chase1234.csv";
    writeText(path, kChaseHeader + "DEBIT,01/05/2025,CORNER CAFE,-4.50,DEBIT_CARD,100.00,,\n"
                                   "DEBIT,not a date,BROKEN ROW,-1.00,DEBIT_CARD,99.00,,\n");
    QVERIFY(screen.drop(path));
    ImportPlanSummary* summary = screen.onlyCard()->planSummary();
    QVERIFY(summary && summary->issuesGroup());
    QCOMPARE(summary->issuesGroup()->toggle()->text(), QString("Rows Mossbridge couldn't read (1)"));
    // Closed, the group shows neither its rows nor its switch.
    QVERIFY(!summary->skipSwitch());
    // Clicked once the card has laid it out, as a user sees it.
    QTRY_VERIFY(summary->issuesGroup()->toggle()->isVisible() && !summary->issuesGroup()->toggle()->geometry().isEmpty());
    QTest::mouseClick(summary->issuesGroup()->toggle(), Qt::LeftButton);
    QVERIFY(summary->issuesGroup()->isOpen());
    QCheckBox* skip = summary->skipSwitch();
    QVERIFY(skip && skip->isVisible());
    // Being visible is not enough: the switch must be part of the group's content, so that it goes
    // away when the group closes.
    QVERIFY(summary->issuesGroup()->content()->isAncestorOf(skip));
    QCOMPARE(summary->issuesList()->model()->index(0, 0).data().toString(),
             QString::fromUtf8("Line 3: The date \u201Cnot a date\u201D isn't a date Mossbridge can read."));
    QCOMPARE(summary->issuesList()->model()->index(0, 0).data(RowIssuesModel::rawTextRole).toString(),
             QString("DEBIT,not a date,BROKEN ROW,-1.00,DEBIT_CARD,99.00,,"));
    // A single unreadable row is enough to keep the button off, even though the other row is fine.
    QVERIFY(!screen.view->importButton()->isEnabled());
    // A check box takes clicks only on its box and its text, so this aims near the left edge; the
    // middle of a wide one could miss.
    QTest::mouseClick(skip, Qt::LeftButton, {}, QPoint(8, skip->height() / 2));
    QVERIFY(screen.model().file(screen.onlyCard()->fileID())->skipProblemRows);
    QVERIFY(screen.view->importButton()->isEnabled());
    // Closing and opening the group again keeps the switch as it was set.
    summary->issuesGroup()->setOpen(false);
    summary->issuesGroup()->setOpen(true);
    // Asked for again and not read through the old pointer, since the group may have made its
    // content anew on opening.
    QVERIFY(summary->skipSwitch()->isChecked());
}

void ImportPreviewTests::filesWithNothingToReadAreRefused_data() {
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("sentence");
    // The same bytes are used under two file endings, so the refusal has to come from the content
    // and not from the name.
    const QByteArray png = QByteArray::fromHex(
        "89504e470d0a1a0a0000000d4948445200000001000000010806000000"
        "1f15c4890000000d49444154789c63f80f00000101010018dd8db00000000049454e44ae426082");
    QTest::newRow("picture-renamed-csv") << "photo.csv" << png
                                         << QString::fromStdString(std::string(ImportAnalyzer::kNotTextProblem));
    QTest::newRow("picture-renamed-ofx") << "photo.ofx" << png
                                         << QString::fromStdString(std::string(ImportAnalyzer::kNotTextProblem));
    QTest::newRow("empty") << "empty.csv" << QByteArray()
                           << QString::fromStdString(std::string(ImportAnalyzer::kEmptyFileProblem));
    // Line breaks and spaces alone get the same sentence as a file with no bytes at all.
    QTest::newRow("blank-lines") << "blank.csv" << QByteArray("\r\n  \n\n")
                                 << QString::fromStdString(std::string(ImportAnalyzer::kEmptyFileProblem));
}

// Choosing columns can't help with these files, so the card must show the problem and offer no way
// to map columns.
void ImportPreviewTests::filesWithNothingToReadAreRefused() {
    QFETCH(QString, fileName);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, sentence);
    AppFixture fixture;
    Screen screen(fixture.runtime());
    const QString path = fixture.folder() + "/" + fileName;
    writeText(path, bytes);
    QVERIFY(screen.drop(path));
    ImportFileCard* card = screen.onlyCard();
    QVERIFY(card);
    auto* problem = card->findChild<ErrorLabel*>("errorLabel");
    // Asks whether the label would show if the card does, so the answer doesn't depend on the
    // window being on the screen.
    QVERIFY(problem && problem->isVisibleTo(card));
    QCOMPARE(problem->message(), sentence);
    // Guards the comparison above: an empty sentence would match a label that says nothing.
    QCOMPARE(sentence.isEmpty(), false);
    QVERIFY(!card->chooseColumnsButton()->isVisibleTo(card));
    // Goes through all the card's buttons, so a second way to the column sheet would be found too,
    // whatever it is called in code.
    for (QPushButton* button : card->findChildren<QPushButton*>()) {
        QVERIFY2(!button->isVisibleTo(card) || !button->text().contains("Columns"), qPrintable(button->text()));
    }
    QVERIFY(!screen.view->importButton()->isEnabled());
    QCOMPARE(screen.model().readyFiles().size(), std::size_t(0));
}

void ImportPreviewTests::bankOfAmericaExportImportsWithNoIssue() {
    AppFixture fixture;
    Screen screen(fixture.runtime());
    // The shape of a Bank of America checking export: its summary block, then the rows, the first of them the
    // bank's own opening balance with no amount.
    const QString path = fixture.folder() + "/stmt.csv";
    // The summary block has a header line of its own, so the real header is the seventh line and
    // not the first. Amounts are quoted because they hold commas, and lines end in CR LF.
    writeText(path, "Description,,Summary Amt.\r\n"
                    "Beginning balance as of 02/01/2026,,\"2,410.07\"\r\n"
                    "Total credits,,\"3,100.00\"\r\n"
                    "Total debits,,\"-1,205.44\"\r\n"
                    "Ending balance as of 02/28/2026,,\"4,304.63\"\r\n"
                    "\r\n"
                    "Date,Description,Amount,Running Bal.\r\n"
                    "02/01/2026,Beginning balance as of 02/01/2026,,\"2,410.07\"\r\n"
                    "02/02/2026,\"ACME CORP DES:PAYROLL ID:XXXXX12 INDN:JANE DOE CO ID:XXXXX PPD\",\"3,100.00\","
                    "\"5,510.07\"\r\n"
                    "02/03/2026,\"SAFEWAY #1234 SAN JOSE CA\",\"-85.12\",\"5,424.95\"\r\n"
                    "02/05/2026,\"PG&E DES:WEB ONLINE ID:XXXXX INDN:JANE DOE CO ID:XXXXX WEB\",\"-1,120.32\","
                    "\"4,304.63\"\r\n");
    QVERIFY(screen.drop(path));
    ImportFileCard* card = screen.onlyCard();
    QVERIFY(card && card->planSummary());
    QCOMPARE(card->layoutLine(), QString("Layout: Bank of America checking"));
    QCOMPARE(card->planSummary()->figure("Couldn't read"), QString("0"));
    QCOMPARE(card->planSummary()->figure("Rows in file"), QString("3"));
    // The five summary lines, the blank line after them and the opening balance row make seven.
    // With the header and the three real rows that accounts for all eleven lines.
    QCOMPARE(card->planSummary()->figure("Blank or summary lines"), QString("7"));
    // The opening balance has no amount, yet it must not count as an unreadable row, which would
    // keep the file from being imported.
    QVERIFY(!card->planSummary()->issuesGroup());
    QVERIFY(card->blockerText().isEmpty());
    QVERIFY(screen.importAndWait());
    QCOMPARE(screen.runtime->ledger().batches.size(), std::size_t(1));
    const ImportCounts counts = screen.runtime->ledger().batches.front().counts;
    QCOMPARE(counts.imported, 3);
    QCOMPARE(counts.errors, 0);
}

// The sentence under the account picker speaks of the account chosen: "Matched automatically: …" goes once the
// user picks "New account…" or another account by hand, and comes back with the matched account.
void ImportPreviewTests::accountSentenceFollowsTheChoice() {
    AppFixture fixture;
    Ledger ledger = Ledger::starter();
    Account matched = account("Joint checking");
    // Links the account to the layout the file is read with. The savings account below has no such
    // link, so this is the only one that fits and it is picked without asking.
    matched.profileID = "bank-of-america";
    ledger.accounts.push_back(matched);
    ledger.accounts.push_back(account("Rainy day savings", AccountType::savings));
    Screen screen(fixture.runtimeWith(ledger));
    const QString path = fixture.folder() + "/stmt.csv";
    writeText(path, "Date,Description,Amount,Running Bal.\r\n"
                    "02/03/2026,\"SAFEWAY #1234 SAN JOSE CA\",\"-85.12\",\"5,424.95\"\r\n");
    QVERIFY(screen.drop(path));
    ImportFileCard* card = screen.onlyCard();
    QVERIFY(card);
    const QString sentence = "Matched automatically: the only Bank of America checking account.";
    QCOMPARE(card->accountReasonText(), sentence);

    // Picks the first entry that starts with the given text and waits for the card to be worked
    // out again. False means there is no such entry or the wait ran out.
    auto choose = [&](const QString& entryStart) {
        QComboBox* picker = card->accountPicker();
        for (int i = 0; i < picker->count(); ++i) {
            if (!picker->itemText(i).startsWith(entryStart)) continue;
            picker->setCurrentIndex(i);
            // Setting the index in code doesn't send activated(), which Qt keeps for a user's own
            // choice, so the test sends it itself.
            emit picker->activated(i);
            return waitIdle(screen.model());
        }
        return false;
    };
    QVERIFY(choose(QString::fromUtf8("New account\u2026")));
    QVERIFY(screen.model().file(card->fileID())->choice.isNew());
    QVERIFY(card->newAccountForm()->isVisibleTo(card));
    QCOMPARE(card->accountReasonText(), QString());
    saveLightAndDark(*card, "import-card-new-account");

    QVERIFY(choose("Rainy day savings"));
    QCOMPARE(card->accountReasonText(), QString());
    // The account matched before is chosen by hand this time, and the sentence still returns: it
    // depends on which account is chosen, not on how.
    QVERIFY(choose("Joint checking"));
    QCOMPARE(card->accountReasonText(), sentence);
    saveLightAndDark(*card, "import-card-matched");
}

// Two limits work differently here: a row far too long is refused as unreadable, while a text that
// is merely long is cut and its row kept.
void ImportPreviewTests::longTextsAreBoundedThroughTheImport() {
    AppFixture fixture;
    Screen screen(fixture.runtime());
    const QString path = fixture.folder() + "/Chase1234.csv";
    // One description of 20 MB, one of 10,000 characters, among ordinary rows.
    QByteArray bytes = kChaseHeader + "DEBIT,01/05/2025,CORNER CAFE,-4.50,DEBIT_CARD,100.00,,\n";
    bytes += "DEBIT,01/06/2025,\"" + QByteArray(20 * 1024 * 1024, 'x') + "\",-1.00,DEBIT_CARD,99.00,,\n";
    bytes += "DEBIT,01/07/2025," + QByteArray(10'000, 'w') + ",-2.00,DEBIT_CARD,97.00,,\n";
    bytes += "DEBIT,01/08/2025,BOOK NOOK,-12.00,DEBIT_CARD,85.00,,\n";
    writeText(path, bytes);
    // Gives back the 20 MB before the application reads the file.
    bytes.clear();
    QVERIFY(screen.drop(path));
    ImportFileCard* card = screen.onlyCard();
    QVERIFY(card && card->planSummary());
    ImportPlanSummary* summary = card->planSummary();
    QCOMPARE(summary->figure("Rows in file"), QString("4"));
    // The row with the cut text counts as new, so three new rows and one unreadable one make up
    // the four.
    QCOMPARE(summary->figure("New"), QString("3"));
    QCOMPARE(summary->figure("Couldn't read"), QString("1"));
    QVERIFY(summary->cutTextNote());
    QCOMPARE(summary->cutTextNote()->text(),
             QString("A text on line 4 is longer than 4,000 characters, so only its first 4,000 are kept."));
    summary->issuesGroup()->setOpen(true);
    const QModelIndex issue = summary->issuesList()->model()->index(0, 0);
    QCOMPARE(issue.data().toString(),
             "Line 3: " + QString::fromUtf8(RowBounds::kRowTooLongReason.data(),
                                            static_cast<qsizetype>(RowBounds::kRowTooLongReason.size())));
    // The raw line shown for the refused row is bounded too, so the 20 MB never reach the list.
    QVERIFY(issue.data(RowIssuesModel::rawTextRole).toString().size() <= int(RowBounds::kMaxRawBytes));
    saveLightAndDark(*screen.view->widget(), "import-preview-long-row");

    // The refused row keeps the import closed until it is agreed to skip it.
    QTest::mouseClick(summary->skipSwitch(), Qt::LeftButton, {}, QPoint(8, summary->skipSwitch()->height() / 2));
    QVERIFY(screen.importAndWait());
    const Ledger& ledger = screen.runtime->ledger();
    QCOMPARE(ledger.batches.size(), std::size_t(1));
    QCOMPARE(ledger.batches.front().counts.imported, 3);
    QCOMPARE(ledger.batches.front().counts.errors, 1);
    std::size_t longest = 0;
    for (const LedgerTransaction& t : ledger.transactions) longest = std::max(longest, t.rawDescription.size());
    // The longest saved text is exactly as long as the limit, so it was cut there and not dropped.
    // size() counts bytes, which equals characters here because the text is plain ASCII.
    QCOMPARE(longest, RowBounds::kMaxTextCharacters);
    // What the data file keeps stays small too: it is far below the file's 20 MB.
    QVERIFY(QFileInfo(fixture.dataFile()).size() < 4 * 1024 * 1024);
}

void ImportPreviewTests::datesReadTheSameInEveryLocale() {
    // Whatever the machine's language, the dates read in the one style of the application.
    const QLocale was;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    AppFixture fixture;
    Screen screen(fixture.runtime());
    writeText(fixture.folder() + "/a/Chase1234.csv", kChaseHeader +
                                                         "DEBIT,01/05/2025,CORNER CAFE,-4.50,DEBIT_CARD,100.00,,\n"
                                                         "DEBIT,01/09/2025,BOOK NOOK,-12.00,DEBIT_CARD,88.00,,\n");
    QVERIFY(screen.drop(fixture.folder() + "/a/Chase1234.csv"));
    QVERIFY(screen.importAndWait());
    // A copy, as the ledger is saved again below while the batch is still needed.
    const ImportBatch batch = screen.runtime->ledger().batches.front();
    const QString importedAt = DateTimeText::dateAndTime(batch.importedAt, screen.runtime->timeZoneID());
    // Checks the fixed parts of the text by hand. The whole text then serves as the expected value
    // for the other places that show the same moment.
    QVERIFY2(importedAt.startsWith("Mar 15, 2026 at "), qPrintable(importedAt));
    QVERIFY(importedAt.endsWith(" PM"));
    AccountFreshnessRow* row = screen.view->freshness()->row(QString::fromStdString(batch.accountID.text()));
    QVERIFY(row);
    // Gives the row a confirmation to show; it has to be saved before the row's texts are read.
    screen.view->freshness()->confirmCurrent(QString::fromStdString(batch.accountID.text()));
    QVERIFY(mossbridge::testing::waitForSaves(*screen.runtime));
    // The same file again names the earlier import.
    writeText(fixture.folder() + "/b/Chase1234.csv", kChaseHeader +
                                                         "DEBIT,01/05/2025,CORNER CAFE,-4.50,DEBIT_CARD,100.00,,\n"
                                                         "DEBIT,01/09/2025,BOOK NOOK,-12.00,DEBIT_CARD,88.00,,\n");
    QVERIFY(screen.drop(fixture.folder() + "/b/Chase1234.csv"));
    ImportPlanSummary* summary = screen.onlyCard()->planSummary();
    QVERIFY(summary && summary->previousImportLabel());

    // The shown texts are read when this table is built, so everything they depend on has to
    // happen above it. The history's time is the last part of its detail line, since section()
    // with -1 counts from the right.
    const struct {
        const char* place;
        QString shown;
        QString expected;
    } kPlaces[] = {
        {"freshness: last import and latest transaction", row->lastImportText(),
         QString::fromUtf8("Last import: Mar 15, 2026 \u00B7 Latest transaction: Jan 9, 2025")},
        {"freshness: confirmation", row->confirmationText(), "You confirmed complete through Mar 15, 2026."},
        {"history: the import's date and time",
         screen.view->history()->entry(QString::fromStdString(batch.id.text()))->detail().section(
             QString::fromUtf8(" \u00B7 "), -1),
         importedAt},
        {"preview: the earlier import", summary->previousImportLabel()->text(),
         "You imported this exact file on " + importedAt + ". Rows already saved are skipped."},
        {"preview: the span of dates", summary->figure("Dates"), QString::fromUtf8("Jan 5, 2025 \u2013 Jan 9, 2025")},
    };
    for (const auto& place : kPlaces) {
        // Compared as a plain condition so that the failure can name the place on the screen as
        // well as both texts.
        QVERIFY2(place.shown == place.expected,
                 qPrintable(QString(place.place) + ": " + place.shown + " instead of " + place.expected));
    }
    QLocale::setDefault(was);
}

// Colours are compared with the application's palette after every change of skin, so a label that
// kept the colour it was made with would fail at the next one.
void ImportPreviewTests::freshnessStatusesAreCaptionsThatFollowTheAppearance() {
    AppFixture fixture;
    Ledger ledger = Ledger::starter();
    const Account wallet = account("Wallet", AccountType::cash);
    const Account quiet = account("Quiet checking");
    ledger.accounts.push_back(wallet);
    ledger.accounts.push_back(quiet);
    Screen screen(fixture.runtimeWith(ledger));
    // The skin store is shared by the process, so the test starts from a known look and sets the
    // same one again at the end. The short wait lets the new palette reach the widgets.
    SkinStore::shared().update({Skin::forest, AppearanceMode::light, false});
    QTest::qWait(50);
    screen.view->freshness()->confirmCurrent(QString::fromStdString(quiet.id.text()));
    QVERIFY(mossbridge::testing::waitForSaves(*screen.runtime));
    // Gives the result label a text directly, without an import.
    screen.model().setLastResult(QString("Imported 3 transactions from 1 file."));
    AccountFreshnessRow* recent = screen.view->freshness()->row(QString::fromStdString(quiet.id.text()));
    AccountFreshnessRow* manual = screen.view->freshness()->row(QString::fromStdString(wallet.id.text()));
    QVERIFY(recent && manual);
    QCOMPARE(recent->statusText(), QString("Recent activity"));
    QCOMPARE(manual->statusText(), QString("Tracked manually"));
    auto* recentStatus = recent->findChild<QLabel*>("status");
    auto* manualStatus = manual->findChild<QLabel*>("status");
    QCOMPARE(recentStatus->font().pixelSize(), Theme::captionFont().pixelSize());
    // The label and the button share the object name "status"; the type asked for tells them
    // apart.
    QCOMPARE(recent->findChild<QToolButton*>("status")->font().pixelSize(), Theme::captionFont().pixelSize());
    QLabel* result = screen.view->resultLabel();

    // Each look needs another accent than the one before it, because the loop checks that the
    // accent really changed.
    const struct {
        Skin skin;
        AppearanceMode mode;
    } kAppearances[] = {{Skin::forest, AppearanceMode::light},
                        {Skin::bordeaux, AppearanceMode::dark},
                        {Skin::sky, AppearanceMode::light}};
    // Starts as an invalid colour, which equals no real accent, so the first round passes that
    // check.
    QColor previousAccent;
    for (const auto& appearance : kAppearances) {
        SkinStore::shared().update({appearance.skin, appearance.mode, false});
        QTest::qWait(50);
        const QPalette palette = QApplication::palette();
        QVERIFY(palette.color(QPalette::Highlight) != previousAccent);
        previousAccent = palette.color(QPalette::Highlight);
        QCOMPARE(recentStatus->palette().color(QPalette::WindowText), palette.color(QPalette::Highlight));
        QCOMPARE(result->palette().color(QPalette::WindowText), palette.color(QPalette::Highlight));
        QCOMPARE(manualStatus->palette().color(QPalette::WindowText), palette.color(QPalette::PlaceholderText));
        // And it is what is drawn: some pixel of the status text is (nearly) the accent itself.
        const QImage picture = recentStatus->grab().toImage();
        const QColor accent = palette.color(QPalette::Highlight);
        // The distance is the sum of the differences in red, green and blue. It can be 765 at
        // most, so 1000 is above any real value.
        int nearest = 1000;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                const QColor pixel = picture.pixelColor(x, y);
                nearest = std::min(nearest, std::abs(pixel.red() - accent.red()) +
                                                std::abs(pixel.green() - accent.green()) +
                                                std::abs(pixel.blue() - accent.blue()));
            }
        }
        // Smoothed letter edges blend with the background, so a near match is enough: a pixel off
        // by 15 in each channel counts 45 and passes.
        QVERIFY2(nearest < 60, qPrintable(QString::number(nearest)));
    }
    SkinStore::shared().update({Skin::forest, AppearanceMode::light, false});
}

// Keeps pointers to rows and entries across saves and compares them afterwards. The same pointer
// means the widget was updated and not made again, which is what keeps the focus where the user
// left it.
void ImportPreviewTests::panelsUpdateInPlace() {
    AppFixture fixture;
    Ledger ledger = Ledger::starter();
    const Account first = account("First checking");
    const Account second = account("Second checking");
    ledger.accounts.push_back(first);
    ledger.accounts.push_back(second);
    Screen screen(fixture.runtimeWith(ledger));
    AccountFreshnessView* panel = screen.view->freshness();
    AccountFreshnessRow* firstRow = panel->row(QString::fromStdString(first.id.text()));
    AccountFreshnessRow* secondRow = panel->row(QString::fromStdString(second.id.text()));
    QVERIFY(firstRow && secondRow);
    QToolButton* menu = firstRow->statusMenu();
    QVERIFY(menu);
    screen.view->activateWindow();
    // A widget only has the focus while its window is active, so this comes before the focus is
    // set.
    QVERIFY(QTest::qWaitForWindowActive(screen.view.get()));
    menu->setFocus();
    QTRY_VERIFY(menu->hasFocus());

    // A save of another account leaves this row, and the focus in it, alone.
    Ledger copy = screen.runtime->ledger();
    // The account is copied, renamed and put back under the same id, so the panel must find its
    // row by id and not by name.
    Account renamed = *copy.account(second.id);
    renamed.name = "Second savings";
    QVERIFY(saveCopy(*screen.runtime, copy.upsertAccount(renamed), copy));
    QCOMPARE(panel->row(QString::fromStdString(first.id.text())), firstRow);
    QCOMPARE(panel->row(QString::fromStdString(second.id.text())), secondRow);
    QCOMPARE(secondRow->name(), QString("Second savings"));
    QTRY_VERIFY(menu->hasFocus());

    // A confirmation of this very account changes it in place.
    panel->confirmCurrent(QString::fromStdString(first.id.text()));
    QVERIFY(mossbridge::testing::waitForSaves(*screen.runtime));
    QCOMPARE(panel->row(QString::fromStdString(first.id.text())), firstRow);
    QCOMPARE(firstRow->statusText(), QString("Recent activity"));

    // The history keeps its entries by batch.
    writeText(fixture.folder() + "/Chase1234.csv", kChaseHeader + "DEBIT,01/05/2025,CORNER CAFE,-4.50,DEBIT_CARD,1,,\n");
    QVERIFY(screen.drop(fixture.folder() + "/Chase1234.csv"));
    QVERIFY(screen.importAndWait());
    const QString batchID = QString::fromStdString(screen.runtime->ledger().batches.front().id.text());
    RecentImportEntry* entry = screen.view->history()->entry(batchID);
    QVERIFY(entry);
    // Taken afresh, because the earlier copy is from before the confirmation and the import and
    // would not hold either of them.
    copy = screen.runtime->ledger();
    renamed = *copy.account(second.id);
    renamed.name = "Second again";
    QVERIFY(saveCopy(*screen.runtime, copy.upsertAccount(renamed), copy));
    QCOMPARE(screen.view->history()->entry(batchID), entry);
}

// A freshness choice the disk refuses is named in the failure's sentence as its menu entry reads.
void ImportPreviewTests::freshnessChoicesAreNamedAsTheMenuReadsThem() {
    // Made before the fixture and the runtime, so it is there when the data file is opened and is
    // destroyed after both.
    FaultyVFS disk;
    AppFixture fixture;
    QuietAccount household(fixture);
    Screen& screen = household.screen;
    QVERIFY(household.row && household.row->statusMenu());
    for (const char* choice : {AccountFreshnessRow::kCurrentChoice, AccountFreshnessRow::kOccasionalChoice}) {
        QAction* entry = household.entry(QString::fromUtf8(choice));
        QVERIFY2(entry, choice);
        // Cleared first, so the wait below can't be satisfied by the message of the previous
        // choice.
        screen.runtime->setErrorMessage({});
        // Switched on only now, after the household is open, and it goes on failing until
        // disarm(), so a second attempt at the write would fail as well.
        disk.failAt(1, /*sticky=*/true);
        entry->trigger();
        QTRY_VERIFY(!screen.runtime->errorMessage().isEmpty());
        disk.disarm();
        const QString named = QString::fromUtf8("Mossbridge couldn't save the \u201C") + QString::fromUtf8(choice) +
                              QString::fromUtf8("\u201D choice");
        QVERIFY2(screen.runtime->errorMessage().startsWith(named), qPrintable(screen.runtime->errorMessage()));
    }
}

void ImportPreviewTests::aFreshnessChoiceReadsSavingUntilItsOutcome_data() {
    QTest::addColumn<QString>("choice");
    QTest::addColumn<bool>("refused");
    // Two choices with two outcomes each make four rows.
    for (const char* choice : {AccountFreshnessRow::kCurrentChoice, AccountFreshnessRow::kOccasionalChoice}) {
        QTest::addRow("%s, saved", choice) << QString::fromUtf8(choice) << false;
        QTest::addRow("%s, refused", choice) << QString::fromUtf8(choice) << true;
    }
}

// The write of a freshness choice runs away from the window: until its outcome the menu's button reads "Saving…" and
// takes no second press; then it reads the row's status again.
void ImportPreviewTests::aFreshnessChoiceReadsSavingUntilItsOutcome() {
    QFETCH(QString, choice);
    QFETCH(bool, refused);
    FaultyVFS disk;
    AppFixture fixture;
    QuietAccount household(fixture);
    Screen& screen = household.screen;
    AccountFreshnessRow* row = household.row;
    QVERIFY(row && row->statusMenu());
    // Kept from before the choice, to check that a refusal brings back the same words.
    const QString title = row->statusMenu()->text();
    QAction* entry = household.entry(choice);
    QVERIFY(entry);
    if (refused) disk.failAt(1, /*sticky=*/true);
    const int before = screen.runtime->revision();
    entry->trigger();
    // Read straight after the press, with no event loop in between, so the button has to change
    // before the write has an outcome.
    QCOMPARE(row->statusMenu()->text(), QString::fromUtf8("Saving\u2026"));
    QVERIFY(!row->statusMenu()->isEnabled());
    entry->trigger();  // pressed again while it saves: nothing more is asked
    QVERIFY(mossbridge::testing::waitForSaves(*screen.runtime));
    disk.disarm();
    QVERIFY(!row->isSaving());
    // A saved choice raises the revision by exactly one although the entry was triggered twice, so
    // the second press made no save of its own. A refused one leaves it unchanged.
    QCOMPARE(screen.runtime->revision(), before + (refused ? 0 : 1));
    QCOMPARE(screen.runtime->errorMessage().isEmpty(), !refused);
    if (refused) {
        QCOMPARE(row->statusMenu()->text(), title);
        QVERIFY(row->statusMenu()->isEnabled());
    } else {
        // The words after a save differ between the two choices, so this only checks that the row
        // no longer reads as saving.
        QVERIFY(row->statusText() != QString::fromUtf8("Saving\u2026"));
    }
}

// As with the panels, the items and the detail widget are compared by pointer, so a list built
// again after a save would fail even if it looked the same.
void ImportPreviewTests::layoutsSheetUpdatesInPlaceAndExportsJSON() {
    AppFixture fixture;
    Ledger ledger = Ledger::starter();
    ImportProfile first;
    first.id = "custom-first";
    first.name = "Credit union";
    first.requiredHeaders = {"When", "What", "How much"};
    first.dateColumn = "When";
    first.descriptionColumn = "What";
    first.amountColumn = "How much";
    ImportProfile second = first;
    second.id = "custom-second";
    second.name = "Savings club";
    second.requiredHeaders = {"Day", "Payee", "Sum"};
    ledger.profiles.push_back(first);
    ledger.profiles.push_back(second);
    auto runtime = fixture.runtimeWith(ledger);
    ImportLayoutsSheet sheet(*runtime);
    sheet.resize(640, 600);
    sheet.show();
    QTreeWidgetItem* firstItem = sheet.item("custom-first");
    QVERIFY(firstItem);
    firstItem->setExpanded(true);
    sheet.list()->setCurrentItem(firstItem);
    // The detail is a widget set on the item's only inspected child, in column 0. A tree that made
    // its items again would lose it, along with the expansion.
    QWidget* firstDetail = sheet.list()->itemWidget(firstItem->child(0), 0);

    // Another layout is renamed elsewhere: this entry keeps its expansion, selection and detail.
    Ledger copy = runtime->ledger();
    second.name = "Savings circle";
    QVERIFY(saveCopy(*runtime, copy.upsertProfile(second), copy));
    QCOMPARE(sheet.item("custom-first"), firstItem);
    QVERIFY(firstItem->isExpanded());
    QCOMPARE(sheet.list()->currentItem(), firstItem);
    QCOMPARE(sheet.list()->itemWidget(firstItem->child(0), 0), firstDetail);
    QCOMPARE(sheet.item("custom-second")->text(0), QString("Savings circle"));

    // Exported under a name typed without its suffix, the layout is saved as a ".json" file.
    const QString typed = fixture.folder() + "/my layout";
    // Replaces the file dialog, which would otherwise wait for a user. It returns the path as
    // typed, so the suffix has to be added afterwards.
    sheet.setSaveChooser([&](QWidget*, const QString&) { return typed; });
    // Each layout's button carries the layout's id in its object name, which is how the right one
    // of several is found.
    auto* exportButton = sheet.findChild<QPushButton*>("export:custom-first");
    QVERIFY(exportButton);
    QTest::mouseClick(exportButton, Qt::LeftButton);
    QVERIFY(QFile::exists(typed + ".json"));
    QVERIFY(!QFile::exists(typed));
    QCOMPARE(runtime->statusMessage(), QString("Saved my layout.json."));
}

void ImportPreviewTests::mappingSheetTitleIsAPageHeader() {
    AppFixture fixture;
    Screen screen(fixture.runtime());
    const QString path = fixture.folder() + "/export.csv";
    // No layout fits these headers, and it is then that the card offers to choose the columns.
    writeText(path, "When,What,How much\n2026-01-02,Thing,1.00\n");
    QVERIFY(screen.drop(path));
    ImportFileCard* card = screen.onlyCard();
    QVERIFY(card && card->chooseColumnsButton()->isVisibleTo(card));
    QTest::mouseClick(card->chooseColumnsButton(), Qt::LeftButton);
    ColumnMappingSheet* sheet = screen.view->mappingSheet();
    QVERIFY(sheet && sheet->header());
    // A page header made on the spot supplies the fonts to compare with, so the test still holds
    // when the style of all headers changes.
    const PageHeader reference("Import", "Every page's header");
    QCOMPARE(sheet->header()->titleLabel()->text(), QString("Choose columns"));
    QCOMPARE(sheet->header()->titleLabel()->font(), reference.titleLabel()->font());
    QCOMPARE(sheet->header()->subtitleLabel()->font(), reference.subtitleLabel()->font());
    sheet->reject();
}

void ImportPreviewTests::archiveFailureEndsWithTheSystemsWords() {
    AppFixture fixture;
    Screen screen(fixture.runtime());
    // A file where a folder of the archive's path should be.
    writeText(fixture.folder() + "/not a folder", "x");
    // The archive folder would lie below an ordinary file, so it can't be created. The import
    // itself isn't affected by that.
    screen.runtime->defaults().setValue(ImportView::kArchiveFolderKey, fixture.folder() + "/not a folder/Archive");
    writeText(fixture.folder() + "/inbox/Chase1234.csv",
              kChaseHeader + "DEBIT,01/05/2025,CORNER CAFE,-4.50,DEBIT_CARD,1,,\n");
    QVERIFY(screen.drop(fixture.folder() + "/inbox/Chase1234.csv"));
    QVERIFY(screen.importAndWait());
    // Asks the system for its own wording, which differs between platforms, and doesn't spell it
    // out.
    const QString system = QString::fromStdString(std::make_error_code(std::errc::not_a_directory).message());
    QCOMPARE(screen.runtime->errorMessage(),
             "Imported, but couldn't move Chase1234.csv to your archive folder: " + system);
    // The bank file must still be where the user had it when the move fails.
    QVERIFY(QFile::exists(fixture.folder() + "/inbox/Chase1234.csv"));
}

// The plan's texts in the styles they are named in: the earlier import's sentence at the body size in the
// secondary colour; each figure's title a caption over its value at the body size, medium, with digits of one
// width; each previewed row, its amount too, in the callout size. In the layouts sheet a layout's "Built in" is
// a caption.
void ImportPreviewTests::planTextsTakeTheirNamedStyles() {
    AppFixture fixture;
    Screen screen(fixture.runtime());
    const QByteArray rows = kChaseHeader + "DEBIT,01/05/2025,CORNER CAFE,-4.50,DEBIT_CARD,100.00,,\n"
                                           "DEBIT,01/09/2025,BOOK NOOK,-12.00,DEBIT_CARD,88.00,,\n";
    writeText(fixture.folder() + "/a/Chase1234.csv", rows);
    QVERIFY(screen.drop(fixture.folder() + "/a/Chase1234.csv"));
    QVERIFY(screen.importAndWait());
    // The same bytes are imported a second time only to get the sentence about the earlier import,
    // which a first drop wouldn't show.
    writeText(fixture.folder() + "/b/Chase1234.csv", rows);
    QVERIFY(screen.drop(fixture.folder() + "/b/Chase1234.csv"));
    ImportPlanSummary* summary = screen.onlyCard() ? screen.onlyCard()->planSummary() : nullptr;
    QVERIFY(summary && summary->previousImportLabel());
    // The preview group is found by its title and opened, since its rows are drawn only while it
    // is open.
    for (auto* group : summary->findChildren<ImportStyle::Disclosure*>()) {
        if (group->toggle()->text() == "Preview the first rows") group->setOpen(true);
    }
    QTRY_VERIFY(summary->findChild<QWidget*>("previewAmount"));
    // Texts are collected from what is laid out, so the label needs a height before they are read.
    QTRY_VERIFY(summary->previousImportLabel()->height() > 0);  // laid out

    // How a text is looked up: by the name of the widget it is in, or by being exactly the words
    // given.
    enum class Find { named, exactly };
    const QFont callout = Theme::calloutFont();
    const QFont figure = Theme::withMonospacedDigits(Theme::withWeight(Theme::bodyFont(), QFont::Medium));
    const struct {
        Find find;
        QString where;
        QFont role;
        bool secondary;
    } kNamed[] = {
        {Find::named, "previousImport", Theme::bodyFont(), true},
        {Find::exactly, "Rows in file", Theme::captionFont(), true},
        {Find::exactly, "Money out", Theme::captionFont(), true},
        {Find::named, "value", figure, false},
        {Find::exactly, DateTimeText::date(LocalDate{2025, 1, 5}), callout, false},
        {Find::named, "previewDescription", callout, false},
        {Find::named, "previewAmount", Theme::withMonospacedDigits(callout), false},
    };
    // Collected once, after the waits above, and shared by all the checks on the summary.
    const QList<ShownText> texts = shownTexts(*summary);
    QStringList wrong;
    // Adds to the list of mismatches and doesn't stop at the first, so a single run reports them
    // all.
    auto check = [&wrong](const QList<ShownText>& found, const QString& where, const QFont& role, bool secondary) {
        // Finding nothing counts as wrong; otherwise a renamed widget or a reworded title would
        // quietly drop out of the test.
        if (found.isEmpty()) wrong << "nothing drawn for " + where;
        for (const ShownText& text : found) {
            if (!inRole(text.font, role)) wrong << describe(text) + " — wants " + describe(role);
            // Checked in one direction only: where secondary is false, the colour isn't looked at.
            if (secondary && !isSecondary(text)) wrong << describe(text) + " — wants secondary";
        }
    };
    for (const auto& named : kNamed) {
        QList<ShownText> found;
        if (named.find == Find::named) found = textsIn(texts, named.where);
        if (named.find == Find::exactly) {
            for (const ShownText& text : texts) {
                if (text.text == named.where) found << text;
            }
        }
        check(found, named.where, named.role, named.secondary);
    }

    ImportLayoutsSheet sheet(*screen.runtime);
    sheet.resize(640, 600);
    sheet.show();
    // Searches for texts that contain the words, since they may stand beside others in the same
    // label.
    check(textsHolding(shownTexts(sheet), "Built in"), "Built in", Theme::captionFont(), true);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join('\n')));
}

// A main function of its own makes this a program separate from the model tests, so the skin and
// locale changed here can't reach them.
QTEST_MAIN(ImportPreviewTests)
#include "ImportPreviewTests.moc"
