// Settings, Rules & Merchants and Review in the main window at its smallest size, over a household whose every name
// is long: no page and no sheet is wider than the window, and nothing scrolls sideways.

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "AppTestSupport.h"
#include "Appearance/SkinStore.h"
#include "LayoutAtRest.h"
#include "Review/ReviewView.h"
#include "ReviewTestSupport.h"
#include "Rules/MerchantEditorSheet.h"
#include "Rules/RuleEditorSheet.h"
#include "Rules/RulesView.h"
#include "Runtime/LedgerRuntime.h"
#include "Settings/CategoriesSection.h"
#include "Settings/PeopleSection.h"
#include "Settings/SettingsView.h"
#include "Shell/MainWindow.h"
#include "Updates/UpdateController.h"

using namespace mossbridge;
using mossbridge::testing::AppFixture;

namespace {

// Puts a ledger of over-long names into a real 1000 by 680 window and walks it through Settings,
// Rules and Review, once in light and once in dark. longNames builds the data, overflow lists what
// sticks out of a page, and picture saves images on request. At every stop the order is the same:
// switch section or open a sheet, wait for the layout to rest, then measure. A sheet is a window
// of its own, so its width is compared with the main window's.
const std::string kLong = " Wolfeschlegelsteinhausenbergerdorff-Featherstonehaugh Household Trust";

// The demo household with every person, account, card, category and merchant named at length.
Ledger longNames(Ledger ledger) {
    // Here and below a record is copied out, changed and put back with replace at the same index,
    // so ids and order stay as they were.
    for (std::size_t i = 0; i < ledger.people.size(); ++i) {
        Person person = ledger.people[i];
        person.name += kLong;
        ledger.people.replace(i, std::move(person));
    }
    for (std::size_t i = 0; i < ledger.accounts.size(); ++i) {
        Account account = ledger.accounts[i];
        account.name += kLong;
        // One card assignment is enough to put a long cardholder name on the page, so just the
        // first account gets it.
        if (i == 0) account.cardAssignments["CARDHOLDER" + kLong] = SpendingAssignment::shared();
        ledger.accounts.replace(i, std::move(account));
    }
    for (std::size_t i = 0; i < ledger.categories.size(); ++i) {
        LedgerCategory category = ledger.categories[i];
        category.name += kLong;
        ledger.categories.replace(i, std::move(category));
    }
    // The merchants are copied to a vector first, because put writes to the collection that the
    // loop would otherwise be walking.
    std::vector<Merchant> merchants(ledger.merchants.begin(), ledger.merchants.end());
    for (Merchant merchant : merchants) {
        merchant.name += kLong;
        ledger.merchants.put(std::move(merchant));
    }
    return ledger;
}

// What of `page` reaches past the right edge of `window`, or scrolls sideways.
QStringList overflow(QWidget* page, QWidget* window) {
    QStringList found;
    // The search covers scroll areas inside the page, not the page itself. Areas on hidden pages
    // are passed over.
    for (QScrollArea* area : page->findChildren<QScrollArea*>()) {
        if (area->isVisible() && area->horizontalScrollBar()->isVisible()) found << "scrolls: " + area->objectName();
    }
    for (QWidget* control : page->findChildren<QWidget*>()) {
        if (!control->isVisible()) continue;
        // Just buttons, line edits and combo boxes are measured; other widgets, such as labels and
        // containers, are not reported.
        if (!qobject_cast<QAbstractButton*>(control) && !qobject_cast<QLineEdit*>(control) &&
            !qobject_cast<QComboBox*>(control))
            continue;
        // Where it is in the window, also below the fold of a scrolled page.
        const QRect place(control->mapTo(window, QPoint(0, 0)), control->size());
        // QRect::right() is the last column covered, left + width - 1. In a window 1000 wide, a
        // control at 900 that is 100 wide ends at 999 and fits; at 101 wide it ends at 1000 and is
        // reported.
        if (place.right() >= window->width()) {
            found << QString("%1 \"%2\" ends at %3")
                         .arg(control->metaObject()->className(), control->objectName())
                         .arg(place.right());
        }
    }
    return found;
}

// Does nothing unless MOSSBRIDGE_SCREENSHOTS names a folder, so an ordinary run writes no files.
// The pictures have no part in whether the test passes.
void picture(QWidget& widget, const QString& name) {
    const QString folder = qEnvironmentVariable("MOSSBRIDGE_SCREENSHOTS");
    if (folder.isEmpty()) return;
    QDir().mkpath(folder);
    widget.grab().save(folder + "/narrow-" + name + ".png");
}

}  // namespace

class NarrowWindowTests : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this once before the first test, so the appearance is applied before any
    // window is made.
    void initTestCase() { SkinStore::shared().applyAppearance(); }
    void pagesAndSheetsFitTheSmallestWindow_data();
    void pagesAndSheetsFitTheSmallestWindow();
};

// Qt Test pairs this with the test by its _data ending and runs the test once for each row.
void NarrowWindowTests::pagesAndSheetsFitTheSmallestWindow_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

void NarrowWindowTests::pagesAndSheetsFitTheSmallestWindow() {
    QFETCH(bool, dark);
    // The skin store is shared by the whole process, so the earlier preference is kept here and
    // put back at the end of the test.
    const SkinPreference before = SkinStore::shared().preference();
    SkinPreference preference = before;
    preference.appearance = dark ? AppearanceMode::dark : AppearanceMode::light;
    SkinStore::shared().update(preference);
    const QString suffix = dark ? "-dark" : "-light";
    // Declaration order matters: locals are destroyed in reverse, so the window goes before the
    // update controller and the runtime it was given.
    AppFixture fixture;
    auto runtime = fixture.runtimeWith(longNames(fixture.demoLedger()));
    UpdateController updates(runtime.get());
    MainWindow window(*runtime, updates);
    window.resize(1000, 680);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // A window whose contents need more room would not stay at the size asked for, so this already
    // catches a minimum width above 1000.
    QCOMPARE(window.size(), QSize(1000, 680));

    runtime->setSection(AppSection::settings);
    QCoreApplication::processEvents();
    auto* settings = window.findChild<SettingsView*>();
    QVERIFY(settings);
    for (const QString tab :
         {"General", "Household & Accounts", "Categories", "Intelligence", "Data & Backups", "Updates"}) {
        settings->setSettingsTab(tab);
        QVERIFY(mossbridge::testing::layoutAtRest(window));
        // The copy is needed because replace changes the string in place. "Household & Accounts"
        // in light becomes "settings-Household-and-Accounts-light".
        const QString name = "settings-" + QString(tab).replace(' ', '-').replace('&', "and") + suffix;
        picture(window, name);
        // Grabbing the content widget itself also draws the part that is scrolled out of view.
        if (QWidget* content = settings->findChild<QWidget*>("settingsContent")) picture(*content, name + "-whole");
        const QStringList wide = overflow(settings, &window);
        QVERIFY2(wide.isEmpty(), qPrintable(tab + ": " + wide.join("; ")));
    }
    settings->setSettingsTab("Household & Accounts");
    auto* editor = settings->findChild<PeopleSection*>()->openEditor(runtime->ledger().people[0]);
    settings->setSettingsTab("Categories");
    settings->requestCategoryDeletion(runtime->ledger().categories[0]);
    // The cast gives both list entries the type QDialog*, which the braced list needs.
    for (QDialog* sheet : {static_cast<QDialog*>(editor), settings->deleteSheet()}) {
        QVERIFY(sheet);
        QVERIFY(mossbridge::testing::layoutAtRest(*sheet));
        QVERIFY2(sheet->width() <= window.width(), qPrintable(sheet->objectName() + QString::number(sheet->width())));
        picture(*sheet, sheet->objectName() + suffix);
        sheet->close();
    }

    runtime->setSection(AppSection::rules);
    QCoreApplication::processEvents();
    auto* rules = window.findChild<RulesView*>();
    QVERIFY(rules);
    QVERIFY(mossbridge::testing::layoutAtRest(window));
    QStringList wide = overflow(rules, &window);
    QVERIFY2(wide.isEmpty(), qPrintable("Rules: " + wide.join("; ")));
    picture(window, "rules" + suffix);
    picture(*rules->findChild<QWidget*>("rulesContent"), "rules-whole" + suffix);
    rules->newRule();
    RuleEditorSheet* ruleSheet = rules->ruleEditor();
    QVERIFY(ruleSheet);
    ruleSheet->patternField()->setText("A");
    // Typing a pattern starts a preview. The sheet is measured once that is no longer pending, so
    // that it is not still changing.
    QTRY_VERIFY(!ruleSheet->previewPending());
    QVERIFY(mossbridge::testing::layoutAtRest(*ruleSheet));
    QVERIFY2(ruleSheet->width() <= window.width(), qPrintable(QString::number(ruleSheet->width())));
    // The sheet is passed as page and window both, so its controls are held against its own right
    // edge.
    wide = overflow(ruleSheet, ruleSheet);
    QVERIFY2(wide.isEmpty(), qPrintable("Rule sheet: " + wide.join("; ")));
    picture(*ruleSheet, "rule-sheet" + suffix);
    ruleSheet->close();
    // The merchant of the longest name, which the sheet has most to fit; the first by id would be another each run.
    const Merchant* longest = nullptr;
    for (const Merchant& merchant : runtime->ledger().merchants) {
        // Equal lengths are settled by the alphabetically smaller name, so the choice does not
        // depend on the order of the merchants.
        if (!longest || merchant.name.size() > longest->name.size() ||
            (merchant.name.size() == longest->name.size() && merchant.name < longest->name))
            longest = &merchant;
    }
    QVERIFY(longest);
    rules->editMerchant(longest->id);
    MerchantEditorSheet* merchantSheet = rules->merchantEditor();
    QVERIFY(merchantSheet);
    QVERIFY(mossbridge::testing::layoutAtRest(*merchantSheet));
    QVERIFY2(merchantSheet->width() <= window.width(), qPrintable(QString::number(merchantSheet->width())));
    wide = overflow(merchantSheet, merchantSheet);
    QVERIFY2(wide.isEmpty(), qPrintable("Merchant sheet: " + wide.join("; ")));
    picture(*merchantSheet, "merchant-sheet" + suffix);
    merchantSheet->close();

    runtime->setSection(AppSection::review);
    QCoreApplication::processEvents();
    auto* review = window.findChild<ReviewView*>();
    QVERIFY(review);
    // Review must have caught up with the ledger before its layout is worth measuring.
    QVERIFY(mossbridge::testing::waitUntilUpToDate(*review));
    QVERIFY(mossbridge::testing::layoutAtRest(window));
    wide = overflow(review, &window);
    QVERIFY2(wide.isEmpty(), qPrintable("Review: " + wide.join("; ")));
    picture(window, "review" + suffix);
    SkinStore::shared().update(before);
}

QTEST_MAIN(NarrowWindowTests)
#include "NarrowWindowTests.moc"
