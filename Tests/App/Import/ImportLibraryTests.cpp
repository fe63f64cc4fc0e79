/*
 * Exercises the bank layouts sheet, the account freshness panel and the report currency picker as
 * separate widgets, without the main window. Each test builds its own fixture and runtime, acts
 * through the widget's controls or its public calls, then checks both what is shown and what the
 * runtime's ledger holds. A change reaches the ledger through a save, so tests that change it wait
 * for saves before reading the result.
 */
#include <QFile>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include "AppTestSupport.h"
#include "Controls/ReportCurrencyPicker.h"
#include "Import/ImportLibraryView.h"
#include "Import/ImportView.h"
#include "Import/LayoutFile.h"
#include "ImportTestSupport.h"
#include "Runtime/LedgerRuntime.h"

using namespace mossbridge;
using namespace mossbridge::testing;

namespace {

// A complete layout: date, description and amount columns, each also among the required headers.
// The refusal rows start from it and take one part away. The fixed id lets the export test find
// its button by name and tell the imported copy from the original.
ImportProfile savedLayout(const std::string& name) {
    ImportProfile p;
    p.id = "custom-0badf00d";
    p.name = name;
    p.requiredHeaders = {"When", "What", "How much"};
    p.dateColumn = "When";
    p.descriptionColumn = "What";
    p.amountColumn = "How much";
    return p;
}

std::unique_ptr<LedgerRuntime> runtimeWithLayout(AppFixture& fixture, const std::string& name) {
    Ledger ledger = Ledger::starter();
    ledger.profiles.push_back(savedLayout(name));
    return fixture.runtimeWith(ledger);
}

// Only name, currency and type vary; the id is random, so a test that needs the account again must
// keep the returned value.
Account account(const std::string& name, const std::string& currency, AccountType type = AccountType::checking) {
    return Account(UUID::random(), name, std::nullopt, type, currency, std::nullopt, std::nullopt, false, false, false,
                   std::nullopt, std::nullopt, true, {});
}

}  // namespace

// Qt Test runs each private slot as a test; the one ending in _data supplies the rows for the slot
// of the same name.
class ImportLibraryTests : public QObject {
    Q_OBJECT

private slots:
    void searchListsByName();
    void layoutIsExportedUnderASafeNameAndImportedAsANewLayout();
    void badLayoutFilesAreRefused_data();
    void badLayoutFilesAreRefused();
    void freshnessPanelConfirmsAnAccount();
    void currencyPickerShowsOnlyWithAChoice();
};

void ImportLibraryTests::searchListsByName() {
    AppFixture fixture;
    auto runtime = runtimeWithLayout(fixture, "Credit union");
    ImportLayoutsSheet sheet(*runtime);
    const QStringList all = sheet.listedNames();
    // The one saved layout is listed after the built-in ones, hence the extra 1 and the check on
    // the last name.
    QCOMPARE(all.size(), static_cast<int>(ImportProfile::builtIns().size()) + 1);
    QCOMPARE(all.back(), QString("Credit union"));
    // Capitals in the search still match "Chase", and "Credit union" drops out of the list.
    sheet.searchField()->setText("CHASE");
    QCOMPARE(sheet.listedNames(), QStringList({"Chase checking or savings", "Chase credit card"}));
    sheet.searchField()->setText("nothing like it");
    QVERIFY(sheet.listedNames().isEmpty());
}

void ImportLibraryTests::layoutIsExportedUnderASafeNameAndImportedAsANewLayout() {
    AppFixture fixture;
    auto runtime = runtimeWithLayout(fixture, "../Joint: checking");
    ImportLayoutsSheet sheet(*runtime);
    sheet.resize(640, 600);
    sheet.show();
    QString suggested;
    const QString target = fixture.folder() + "/shared/layout.json";
    QDir().mkpath(fixture.folder() + "/shared");
    // Takes the place of the save dialog: it records the suggested name but returns a different
    // path, so the two can be checked apart.
    sheet.setSaveChooser([&](QWidget*, const QString& name) {
        suggested = name;
        return target;
    });
    // The saved layout is the last item. It is expanded and scrolled to so that the mouse click
    // can land on its export button.
    auto* item = sheet.list()->topLevelItem(sheet.list()->topLevelItemCount() - 1);
    item->setExpanded(true);
    sheet.list()->scrollToItem(item->child(0));
    auto* exportButton = sheet.findChild<QPushButton*>("export:custom-0badf00d");
    QVERIFY(exportButton);
    saveScreenshot(&sheet, "bank-layouts-sheet");
    QTest::mouseClick(exportButton, Qt::LeftButton);
    // From "../Joint: checking" the leading dots go, and the slash and the colon each become a
    // dash.
    QCOMPARE(suggested, QString("-Joint- checking.json"));
    QCOMPARE(runtime->statusMessage(), QString("Saved layout.json."));
    QVERIFY(QFile::exists(target));

    sheet.setOpenChooser([&](QWidget*, const QString&) { return target; });
    sheet.importLayout();
    QVERIFY(mossbridge::testing::waitForSaves(*runtime));
    QVERIFY(runtime->errorMessage().isEmpty());
    QCOMPARE(runtime->ledger().profiles.size(), std::size_t(2));
    // The imported layout is put first. Its name returns unaltered, slash and colon included,
    // because only the suggested file name was cleaned.
    const ImportProfile imported = runtime->ledger().profiles.front();
    QCOMPARE(imported.name, std::string("../Joint: checking"));
    // A new id keeps the copy apart from the layout it came from, so both stay listed under the
    // same name.
    QVERIFY(imported.id != "custom-0badf00d");
    QVERIFY(QString::fromStdString(imported.id).startsWith("custom-"));
    QCOMPARE(sheet.listedNames().count("../Joint: checking"), 2);
}

void ImportLibraryTests::badLayoutFilesAreRefused_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("sentence");
    ImportProfile noDate = savedLayout("x");
    noDate.dateColumn.clear();
    // A debit column with neither an amount nor a credit column beside it does not make a complete
    // layout.
    ImportProfile onlyDebit = savedLayout("x");
    onlyDebit.amountColumn.reset();
    onlyDebit.debitColumn = "Out";
    QTest::newRow("no-date") << QByteArray::fromStdString(LayoutFile::encode(noDate))
                             << QString::fromUtf8("The file isn\u2019t a complete bank file layout.");
    QTest::newRow("only-debit") << QByteArray::fromStdString(LayoutFile::encode(onlyDebit))
                                << QString::fromUtf8("The file isn\u2019t a complete bank file layout.");
    QTest::newRow("not-json") << QByteArray("hello") << QString::fromUtf8("The file isn\u2019t valid JSON.");
    // One byte over the limit. Spaces alone are not valid JSON either, so the expected sentence
    // also shows that size is reported ahead of content.
    QTest::newRow("too-large") << QByteArray(static_cast<int>(LayoutFile::kMaxBytes) + 1, ' ')
                               << QString("The file is too large to be a bank file layout.");
}

void ImportLibraryTests::badLayoutFilesAreRefused() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, sentence);
    AppFixture fixture;
    auto runtime = fixture.runtime();
    ImportLayoutsSheet sheet(*runtime);
    const QString path = fixture.folder() + "/layout.json";
    writeText(path, bytes);
    sheet.importLayoutFile(path);
    QCOMPARE(runtime->errorMessage(), "Could not import that saved layout: " + sentence);
    QVERIFY(runtime->ledger().profiles.empty());
}

void ImportLibraryTests::freshnessPanelConfirmsAnAccount() {
    AppFixture fixture;
    Ledger ledger = Ledger::starter();
    const Account stale = account("Zeta checking", "USD");
    ledger.accounts.push_back(stale);
    ledger.accounts.push_back(account("alpha wallet", "USD", AccountType::cash));
    auto runtime = fixture.runtimeWith(ledger);
    ImportView view(*runtime);
    AccountFreshnessView* panel = view.freshness();
    // The view itself is never shown, so isVisible would be false; this asks whether the panel
    // would appear along with it.
    QVERIFY(panel->isVisibleTo(&view));
    const QString rowName = "freshness:" + QString::fromStdString(stale.id.text());
    auto* row = panel->findChild<QWidget*>(rowName);
    QVERIFY(row);
    auto* status = row->findChild<QToolButton*>("status");
    QVERIFY(status);
    QCOMPARE(status->text(), QString("No imports yet"));
    // Triggers the menu's first action directly, with no popup to open.
    status->menu()->actions().front()->trigger();
    QVERIFY(mossbridge::testing::waitForSaves(*runtime));
    // The row is looked up afresh because confirming changes its content: "status" was a button
    // with a menu and is now a plain label.
    row = panel->findChild<QWidget*>(rowName);
    QVERIFY(row);
    auto* label = row->findChild<QLabel*>("status");
    QVERIFY(label);
    QCOMPARE(label->text(), QString("Recent activity"));
    QCOMPARE(runtime->ledger().account(stale.id)->upToDateThrough, runtime->today());
}

void ImportLibraryTests::currencyPickerShowsOnlyWithAChoice() {
    AppFixture fixture;
    Ledger ledger = Ledger::starter();
    ledger.accounts.push_back(account("Euro", "EUR"));
    auto runtime = fixture.runtimeWith(ledger);
    ReportCurrencyPicker picker(*runtime);
    picker.show();
    QVERIFY(picker.isVisible());
    // The choices are USD, the current report currency, and EUR from the account, with EUR at
    // index 0.
    QCOMPARE(picker.picker()->count(), 2);
    QCOMPARE(picker.picker()->currentText(), QString("USD"));
    picker.picker()->setCurrentIndex(0);
    // Setting the index in code does not emit activated, which a combo box keeps for a user's
    // choice, so the test emits it.
    emit picker.picker()->activated(0);
    QVERIFY(mossbridge::testing::waitForSaves(*runtime));
    QCOMPARE(runtime->ledger().settings->reportCurrency, std::string("EUR"));
    // With EUR now the report currency and also the account's, one choice is left and the picker
    // hides.
    QVERIFY(!picker.isVisible());
}

QTEST_MAIN(ImportLibraryTests)
#include "ImportLibraryTests.moc"
