// Every text of every screen and sheet is drawn in one of the theme's role fonts: never in the desktop's face, never
// in a size a screen picked for itself. The texts whose place names a role are drawn in exactly that role.
//
// The whole window is walked as a household sees it: the sidebar, Review with its cards and sections, the detail
// pane of a transaction with its bank line, Import with a file and its plan, every Reports tab (a category opened),
// the drill-down, Rules with the rule sheet previewing a pattern and the merchant sheet, each Settings tab, Cash and
// Ask; Review with nothing to do shows its closing line.

#include <functional>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMap>
#include <QPainter>
#include <QVBoxLayout>
#include <QSignalSpy>
#include <QTest>

#include "../Import/ImportTestSupport.h"
#include "../Reports/ReportsTestSupport.h"
#include "AppTestSupport.h"
#include "ShownWindow.h"
#include "ReviewTestSupport.h"
#include "TextRoles.h"
#include "Appearance/SkinStore.h"
#include "Appearance/Theme.h"
#include "Import/ImportFileCard.h"
#include "Import/ImportModel.h"
#include "Import/ImportPlanSummary.h"
#include "Import/ImportStyle.h"
#include "Import/ImportView.h"
#include "Reports/DrillDownSheet.h"
#include "Reports/ReportsView.h"
#include "Review/ReviewView.h"
#include "Rules/MerchantEditorSheet.h"
#include "Rules/RuleEditorSheet.h"
#include "Rules/RulesView.h"
#include "Runtime/LedgerRuntime.h"
#include "Shell/MainWindow.h"
#include "Transactions/SingleTransactionDetail.h"
#include "Transactions/TransactionSidePanel.h"
#include "Transactions/TransactionsView.h"
#include "Updates/UpdateController.h"

using namespace mossbridge;
using namespace mossbridge::testing;

namespace {

const QByteArray kChaseFile =
    "Details,Posting Date,Description,Amount,Type,Balance,Check or Slip #\n"
    "DEBIT,02/03/2026,CORNER CAFE 3 SEATTLE WA,-4.50,DEBIT_CARD,4995.50,,\n"
    "DEBIT,02/10/2026,CORNER CAFE 10 SEATTLE WA,-6.25,DEBIT_CARD,4989.25,,\n"
    "DEBIT,02/12/2026,HARBOR HARDWARE 4410,-38.19,DEBIT_CARD,4951.06,,\n";
const QByteArray kSecondFile =
    "Details,Posting Date,Description,Amount,Type,Balance,Check or Slip #\n"
    "DEBIT,02/17/2026,CORNER CAFE 17 SEATTLE WA,-4.50,DEBIT_CARD,4946.56,,\n"
    "DEBIT,02/18/2026,HARBOR HARDWARE 4410,-12.00,DEBIT_CARD,4934.56,,\n";

using Pick = std::function<bool(const ShownText&)>;

bool inside(const ShownText& text, const QString& objectName) { return text.isIn(objectName); }
Pick named(const QString& objectName) {
    return [objectName](const ShownText& t) { return inside(t, objectName); };
}
Pick namedHolding(const QString& objectName, const QString& part) {
    return [objectName, part](const ShownText& t) { return inside(t, objectName) && t.text.contains(part); };
}
Pick holding(const QString& part) {
    return [part](const ShownText& t) { return t.text.contains(part); };
}
Pick byClass(const char* className) {
    return [className](const ShownText& t) { return t.isInA(className); };
}
bool isAmount(const ShownText& t) { return t.text.contains(QLatin1Char('$')); }

// A text whose place names its role: the screen it is on, how it is found, the role, and whether the place also asks
// for the secondary colour.
struct NamedRole {
    QString screen;
    QString what;
    Pick pick;
    QFont role;
    bool secondary = false;
};

QList<NamedRole> namedRoles() {
    const QFont caption = Theme::captionFont();
    const QFont callout = Theme::calloutFont();
    return {
        // The sidebar.
        {"sidebar", "the application's name", holding("Mossbridge"), Theme::sidebarTitleFont()},
        {"sidebar", "an unselected section row", namedHolding("sectionList", "Transactions"), Theme::sectionRowFont(false)},
        {"sidebar", "the selected section row", namedHolding("review", "Review"), Theme::sectionRowFont(true)},
        {"sidebar", "the Review count",
         [](const ShownText& t) { return inside(t, "review") && !t.text.isEmpty() && t.text.at(0).isDigit(); },
         Theme::withWeight(caption, QFont::Bold)},
        {"sidebar", "\"On this computer\"", holding("On this computer"), callout},
        {"sidebar", "\"Your financial data stays private.\"", holding("Your financial data stays private."), caption,
         true},
        {"sidebar", "the AI status badge", byClass("mossbridge::IntelligenceStatusBadge"), caption, true},
        // Review.
        {"review", "a card's detail line", named("groupDetail"), caption, true},
        {"review (nothing to do)", "the closing line", named("emptyStateLine"), Theme::bodyFont(), true},
        // Rules and its sheets.
        {"rules", "a rule row's summary", named("ruleSummary"), caption},
        {"rules", "a built-in rule's summary", named("builtInSummary"), caption},
        {"rules", "a merchant's detail line", named("merchantDetail"), caption},
        {"rules", "\"Rules never change transactions you set by hand.\"", named("handSetNote"), caption, true},
        {"rule sheet", "the preview's summary line", named("previewSummary"), Theme::withWeight(callout, QFont::Medium)},
        {"rule sheet", "a preview row's date", named("previewDate"), caption},
        {"rule sheet", "a preview row's bank text", named("previewText"), caption},
        {"rule sheet", "a preview row's amount", named("previewAmount"), Theme::withMonospacedDigits(caption)},
        // Reports.
        {"reports Overview", "a figure over the spending bars",
         [](const ShownText& t) { return inside(t, "spendingBars") && isAmount(t); }, Theme::caption2Font(), true},
        {"reports Overview", "a \"Where it went\" amount",
         [](const ShownText& t) { return inside(t, "whereItWent") && isAmount(t); },
         Theme::withMonospacedDigits(Theme::bodyFont())},
        {"reports Categories", "an opened category's merchant name",
         [](const ShownText& t) {
             return inside(t, "categoryMerchants") && !inside(t, "merchantCount") && !inside(t, "merchantAmount") &&
                    !isAmount(t);
         },
         callout},
        {"reports Categories", "an opened category's merchant count", named("merchantCount"), callout, true},
        {"reports Categories", "an opened category's merchant amount", named("merchantAmount"),
         Theme::withMonospacedDigits(callout)},
        {"drill-down", "the title", named("drillDownTitle"), Theme::withWeight(Theme::title2Font(), QFont::DemiBold)},
        {"drill-down", "the summary line", named("drillDownSummary"), Theme::bodyFont(), true},
        // The detail pane of a transaction from a bank file.
        {"transaction detail", "the bank's description", named("bankDescription"), Theme::monospaced(callout)},
        {"transaction detail", "the kept bank line", named("sourceLine"), Theme::monospaced(caption), true},
    };
}

}  // namespace

class TextRolesTests : public QObject {
    Q_OBJECT

private slots:
    // The skin's style and palette, as the application installs them at start-up.
    void initTestCase() { SkinStore::shared().update({Skin::forest, AppearanceMode::light, false}); }
    void applicationFontIsTheBodyRole();
    void textsAWidgetPaintsAreSeenInTheirFont();
    void everyScreenAndSheetShowsRoleFonts();
};

void TextRolesTests::applicationFontIsTheBodyRole() {
    // The application object this program made has the body role, as the window's has: a text that sets no font
    // of its own is drawn in it.
    QVERIFY2(inRole(QApplication::font(), Theme::bodyFont()), qPrintable(describe(QApplication::font())));
    QLabel plain(QStringLiteral("Plain text"));
    plain.show();
    QVERIFY(QTest::qWaitForWindowExposed(&plain));
    const QList<ShownText> texts = shownTexts(plain);
    QCOMPARE(texts.size(), 1);
    QVERIFY2(inRole(texts.front().font, Theme::bodyFont()), qPrintable(describe(texts.front())));
    QCOMPARE(roleOf(texts.front().font), QStringLiteral("body"));
}

void TextRolesTests::textsAWidgetPaintsAreSeenInTheirFont() {
    // A widget that paints a figure in a size of its own, beside a label in the desktop's face and a symbol.
    class Figure : public QWidget {
    public:
        using QWidget::QWidget;

    protected:
        void paintEvent(QPaintEvent*) override {
            QPainter painter(this);
            QFont font = Theme::captionFont();
            font.setPixelSize(16);
            painter.setFont(font);
            painter.drawText(rect(), QStringLiteral("$1,235"));
        }
    };
    QWidget root;
    auto* layout = new QVBoxLayout(&root);
    auto* figure = new Figure(&root);
    figure->setMinimumSize(80, 20);
    auto* desktop = new QLabel(QStringLiteral("Desktop face"), &root);
    desktop->setFont(QFont(QStringLiteral("Noto Sans"), 9));
    auto* symbol = new QLabel(Theme::symbolText("checkmark.circle.fill"), &root);
    symbol->setFont(Theme::symbolFont(16));
    auto* caption = new QLabel(QStringLiteral("In its role"), &root);
    caption->setFont(Theme::captionFont());
    for (QWidget* part : {static_cast<QWidget*>(figure), static_cast<QWidget*>(desktop), static_cast<QWidget*>(symbol),
                          static_cast<QWidget*>(caption)})
        layout->addWidget(part);
    root.show();
    QVERIFY(QTest::qWaitForWindowExposed(&root));

    const QList<ShownText> texts = shownTexts(root);
    QCOMPARE(texts.size(), 3);
    const QStringList off = offRoleTexts(texts);
    QCOMPARE(off.size(), 2);
    QVERIFY2(off.filter(QStringLiteral("$1,235")).size() == 1, qPrintable(off.join('\n')));
    QVERIFY2(off.filter(QStringLiteral("Desktop face")).size() == 1, qPrintable(off.join('\n')));
    QCOMPARE(roleOf(textsHolding(texts, QStringLiteral("In its role")).value(0).font), QStringLiteral("caption"));
}

void TextRolesTests::everyScreenAndSheetShowsRoleFonts() {
    AppFixture fixture;
    const Ledger ledger = demoWithExtras(fixture.demoLedger(), LocalDate::today("America/Los_Angeles", fixture.now()));
    // The smallest window, where texts that fit their place are at their tightest.
    LoadedWindow w(fixture.runtimeWith(ledger), QSize(1000, 680));
    QMap<QString, QList<ShownText>> screens;

    // Import: one file imported (its lines keep their bank text), a second waiting with its plan.
    ImportModel& model = ImportModel::of(*w.runtime);
    const UUID checking = firstCheckingAccount(w.runtime->ledger());
    const auto addFile = [&](const QString& name, const QByteArray& bytes) {
        const QString path = fixture.folder() + "/" + name;
        writeText(path, bytes);
        addFileFor(w.screen<ImportView>(), model, path, checking);
    };
    w.runtime->setSection(AppSection::importFiles);
    QCoreApplication::processEvents();
    addFile("chase-february.csv", kChaseFile);
    {
        QSignalSpy finished(&model, &ImportModel::commitFinished);
        QTest::mouseClick(w.screen<ImportView>()->importButton(), Qt::LeftButton);
        QVERIFY(finished.wait(60000) || !finished.isEmpty());
    }
    addFile("chase-late-february.csv", kSecondFile);
    QVERIFY(!w.screen<ImportView>()->cards().empty());
    ImportFileCard* card = w.screen<ImportView>()->cards().front();
    QVERIFY(card->planSummary());
    for (auto* group : card->planSummary()->findChildren<ImportStyle::Disclosure*>())
        if (group->toggle()->text() == QStringLiteral("Preview the first rows")) group->setOpen(true);
    QVERIFY(QTest::qWaitFor([card] { return !card->findChildren<QLabel*>("previewAmount").isEmpty(); }, 5000));
    screens["import"] = shownTexts(*w.window.currentScreen());

    // The sidebar, with Review selected.
    w.runtime->setSection(AppSection::review);
    QCoreApplication::processEvents();
    auto* review = w.screen<ReviewView>();
    QVERIFY(review);
    QVERIFY(QTest::qWaitFor([review] { return review->isUpToDate(); }, 10'000));
    QVERIFY(!review->cards().isEmpty());
    QWidget* sidebar = w.window.findChild<QWidget*>("sidebar");
    QVERIFY(sidebar);
    screens["sidebar"] = shownTexts(*sidebar);
    screens["review"] = shownTexts(*review);

    // The detail pane of an imported line.
    std::optional<UUID> imported;
    for (const LedgerTransaction& t : w.runtime->ledger().transactions)
        if (QString::fromStdString(t.rawDescription).startsWith("HARBOR HARDWARE")) imported = t.id;
    QVERIFY(imported);
    w.runtime->setSection(AppSection::transactions);
    QCoreApplication::processEvents();
    auto* transactions = w.screen<TransactionsView>();
    QVERIFY(transactions);
    transactions->openDetails({*imported});
    QVERIFY(QTest::qWaitFor([&] { return transactions->inspectorVisible(); }, 5000));
    auto* detail = transactions->inspector()->findChild<SingleTransactionDetail*>();
    QVERIFY(detail);
    QVERIFY(QTest::qWaitFor([&] { return !detail->sourceLineText().isEmpty(); }, 5000));
    screens["transactions"] = shownTexts(*transactions);
    screens["transaction detail"] = shownTexts(*transactions->inspector());

    // Every Reports tab, the Categories tab with its first category opened, and a drill-down.
    w.runtime->setSection(AppSection::reports);
    QCoreApplication::processEvents();
    auto* reports = w.screen<ReportsView>();
    QVERIFY(reports);
    QVERIFY(settle(*reports));
    for (const ReportTab tab : kAllReportTabs) {
        reports->setTab(tab);
        QVERIFY(settle(*reports));
        if (tab == ReportTab::categories) {
            auto* toggle = reports->findChild<QAbstractButton*>("categoryToggle");
            QVERIFY(toggle);
            toggle->click();
            // The opened category's rows are read once they show, which a busy machine gives them late.
            QVERIFY(QTest::qWaitFor(
                [reports] {
                    for (const char* name : {"merchantCount", "merchantAmount"}) {
                        const QWidget* shown = reports->findChild<QWidget*>(name);
                        if (!shown || !shown->isVisible()) return false;
                    }
                    return true;
                },
                10000));
            QCoreApplication::processEvents();
        }
        screens["reports " + title(tab)] = shownTexts(*reports);
    }
    {
        std::vector<UUID> ids;
        for (const LedgerTransaction& t : w.runtime->ledger().transactions)
            if (t.isActive() && ids.size() < 5) ids.push_back(t.id);
        DrillDownSheet sheet(*w.runtime, DrillDown::make(QStringLiteral("Groceries"), ids), "USD", nullptr);
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        screens["drill-down"] = shownTexts(sheet);
    }

    // Rules, the rule sheet previewing a pattern, and the merchant sheet.
    w.runtime->setSection(AppSection::rules);
    QCoreApplication::processEvents();
    auto* rules = w.screen<RulesView>();
    QVERIFY(rules);
    rules->newRule();
    RuleEditorSheet* editor = rules->ruleEditor();
    QVERIFY(editor);
    QVERIFY(QTest::qWaitForWindowExposed(editor));
    editor->patternField()->setText(QStringLiteral("CORNER CAFE"));
    editor->outcomeMenu()->setCurrentIndex(editor->outcomeMenu()->findText(QStringLiteral("Transfer")));
    QVERIFY(editor->outcomeMenu()->currentIndex() >= 0);
    QTRY_VERIFY_WITH_TIMEOUT(!editor->previewPending() && !editor->previewSummary().isEmpty(), 10'000);
    QCoreApplication::processEvents();
    screens["rule sheet"] = shownTexts(*editor);
    // Saved, the rule has its row.
    QVERIFY(editor->saveRule());
    QTRY_VERIFY(!rules->ruleRows().isEmpty());
    QTRY_VERIFY(!rules->merchantRows().isEmpty());
    QCoreApplication::processEvents();
    screens["rules"] = shownTexts(*rules);
    std::optional<UUID> merchantID;
    for (const LedgerTransaction& t : w.runtime->ledger().transactions)
        if (t.merchantID && !merchantID) merchantID = *t.merchantID;
    QVERIFY(merchantID);
    rules->editMerchant(*merchantID);
    MerchantEditorSheet* merchantSheet = rules->merchantEditor();
    QVERIFY(merchantSheet);
    QVERIFY(QTest::qWaitForWindowExposed(merchantSheet));
    screens["merchant sheet"] = shownTexts(*merchantSheet);
    merchantSheet->cancelButton()->click();

    // Settings, tab by tab; a click may rebuild the tab buttons, so each is looked up again by its title.
    w.runtime->setSection(AppSection::settings);
    QCoreApplication::processEvents();
    QStringList tabs;
    for (QAbstractButton* tab : w.window.currentScreen()->findChildren<QAbstractButton*>())
        if (const QString name = tab->property("tabTitle").toString(); !name.isEmpty()) tabs << name;
    tabs.removeDuplicates();
    QVERIFY(!tabs.isEmpty());
    for (const QString& name : tabs) {
        for (QAbstractButton* tab : w.window.currentScreen()->findChildren<QAbstractButton*>()) {
            if (tab->property("tabTitle").toString() != name) continue;
            tab->click();
            break;
        }
        QCoreApplication::processEvents();
        screens["settings " + name] = shownTexts(*w.window.currentScreen());
    }

    for (const AppSection section : {AppSection::cash, AppSection::ask}) {
        w.runtime->setSection(section);
        QCoreApplication::processEvents();
        screens[QString::fromLatin1(rawValue(section).data())] = shownTexts(*w.window.currentScreen());
    }

    // Review with nothing to do.
    AppFixture bareFixture;
    LoadedWindow bare(bareFixture.runtime(), QSize(1000, 680));
    bare.runtime->setSection(AppSection::review);
    QCoreApplication::processEvents();
    auto* caughtUp = bare.screen<ReviewView>();
    QVERIFY(caughtUp);
    QVERIFY(QTest::qWaitFor([caughtUp] { return caughtUp->isUpToDate(); }, 10'000));
    screens["review (nothing to do)"] = shownTexts(*caughtUp);

    if (qEnvironmentVariableIsSet("TEXT_ROLES_DUMP")) {
        for (auto it = screens.cbegin(); it != screens.cend(); ++it)
            for (const ShownText& text : it.value()) qInfo().noquote() << it.key() << describe(text);
    }
    QStringList failures;
    for (auto it = screens.cbegin(); it != screens.cend(); ++it) {
        for (const QString& line : offRoleTexts(it.value())) failures << it.key() + ": " + line;
    }
    for (const NamedRole& named : namedRoles()) {
        QList<ShownText> found;
        for (const ShownText& text : screens.value(named.screen))
            if (named.pick(text)) found << text;
        if (found.isEmpty()) failures << named.screen + ": " + named.what + ": not shown";
        for (const ShownText& text : found) {
            if (!inRole(text.font, named.role))
                failures << named.screen + ": " + named.what + " should be " + roleOf(named.role) + ": " + describe(text);
            else if (named.secondary && !isSecondary(text))
                failures << named.screen + ": " + named.what + " should be in the secondary colour: " + describe(text);
        }
    }
    failures.removeDuplicates();
    for (const QString& failure : failures) qWarning().noquote() << failure;
    QVERIFY2(failures.isEmpty(), qPrintable(QString::number(failures.size()) + " texts are not in their role (above)"));
}

QTEST_MAIN(TextRolesTests)
#include "TextRolesTests.moc"
