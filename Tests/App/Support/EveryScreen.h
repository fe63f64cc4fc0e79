#pragma once

// The whole window walked as a household sees it, for checks that hold on every screen and sheet: the sidebar,
// Review with its cards and sections, the detail pane of a transaction with its bank line, Import with a file
// imported and a second one waiting with its plan opened, every Reports tab (a category opened), the drill-down,
// Rules with the rule sheet previewing a pattern and the merchant sheet, each Settings tab (a member's sheet
// opened on People), Cash and Ask.
//
//     AppFixture fixture;
//     LoadedWindow w(fixture.runtimeWith(everyScreenLedger(fixture)), QSize(1000, 680));
//     visitEveryScreen(fixture, w, [&](const QString& name, QWidget& shown) { … });
//     if (QTest::currentTestFailed()) return;
//
// Each screen or sheet is visited while it is shown, once what it waits for is there; a wait that runs out fails
// the running test, and the walk stops there.

#include <functional>
#include <optional>

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "../Import/ImportTestSupport.h"
#include "../Reports/ReportsTestSupport.h"
#include "AppTestSupport.h"
#include "ReviewTestSupport.h"
#include "ShownWindow.h"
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
#include "Settings/PeopleSection.h"
#include "Shell/MainWindow.h"
#include "Transactions/SingleTransactionDetail.h"
#include "Transactions/TransactionSidePanel.h"
#include "Transactions/TransactionsView.h"

namespace mossbridge::testing {

// The name of the screen or sheet, and what shows it.
using VisitScreen = std::function<void(const QString& name, QWidget& shown)>;

// The demo workspace with Review's extra groups, as the walk expects it.
inline Ledger everyScreenLedger(AppFixture& fixture) {
    return demoWithExtras(fixture.demoLedger(), LocalDate::today("America/Los_Angeles", fixture.now()));
}

namespace everyScreenFiles {
inline const QByteArray kChaseFile =
    "Details,Posting Date,Description,Amount,Type,Balance,Check or Slip #\n"
    "DEBIT,02/03/2026,CORNER CAFE 3 SEATTLE WA,-4.50,DEBIT_CARD,4995.50,,\n"
    "DEBIT,02/10/2026,CORNER CAFE 10 SEATTLE WA,-6.25,DEBIT_CARD,4989.25,,\n"
    "DEBIT,02/12/2026,HARBOR HARDWARE 4410,-38.19,DEBIT_CARD,4951.06,,\n";
inline const QByteArray kSecondFile =
    "Details,Posting Date,Description,Amount,Type,Balance,Check or Slip #\n"
    "DEBIT,02/17/2026,CORNER CAFE 17 SEATTLE WA,-4.50,DEBIT_CARD,4946.56,,\n"
    "DEBIT,02/18/2026,HARBOR HARDWARE 4410,-12.00,DEBIT_CARD,4934.56,,\n";
}  // namespace everyScreenFiles

// The Settings tabs' titles, as the tab buttons name them.
inline QStringList settingsTabs(const LoadedWindow& w) {
    QStringList tabs;
    for (QAbstractButton* tab : w.window.currentScreen()->findChildren<QAbstractButton*>())
        if (const QString name = tab->property("tabTitle").toString(); !name.isEmpty()) tabs << name;
    tabs.removeDuplicates();
    return tabs;
}

// Opens a Settings tab by its title; a click may rebuild the tab buttons, so each is looked up again.
inline void openSettingsTab(const LoadedWindow& w, const QString& name) {
    for (QAbstractButton* tab : w.window.currentScreen()->findChildren<QAbstractButton*>()) {
        if (tab->property("tabTitle").toString() != name) continue;
        tab->click();
        break;
    }
    QCoreApplication::processEvents();
}

inline void visitEveryScreen(AppFixture& fixture, LoadedWindow& w, const VisitScreen& visit) {
    using namespace everyScreenFiles;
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
    QCoreApplication::processEvents();
    visit(QStringLiteral("import"), *w.window.currentScreen());

    // The sidebar, with Review selected.
    w.runtime->setSection(AppSection::review);
    QCoreApplication::processEvents();
    auto* review = w.screen<ReviewView>();
    QVERIFY(review);
    QVERIFY(QTest::qWaitFor([review] { return review->isUpToDate(); }, 10'000));
    QVERIFY(!review->cards().isEmpty());
    QCoreApplication::processEvents();
    QWidget* sidebar = w.window.findChild<QWidget*>("sidebar");
    QVERIFY(sidebar);
    visit(QStringLiteral("sidebar"), *sidebar);
    visit(QStringLiteral("review"), *review);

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
    QCoreApplication::processEvents();
    visit(QStringLiteral("transactions"), *transactions);
    visit(QStringLiteral("transaction detail"), *transactions->inspector());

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
        }
        QCoreApplication::processEvents();
        visit("reports " + title(tab), *reports);
    }
    {
        std::vector<UUID> ids;
        for (const LedgerTransaction& t : w.runtime->ledger().transactions)
            if (t.isActive() && ids.size() < 5) ids.push_back(t.id);
        DrillDownSheet sheet(*w.runtime, DrillDown::make(QStringLiteral("Groceries"), ids), "USD", nullptr);
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        QCoreApplication::processEvents();
        visit(QStringLiteral("drill-down"), sheet);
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
    visit(QStringLiteral("rule sheet"), *editor);
    // Saved, the rule has its row.
    QVERIFY(editor->saveRule());
    QTRY_VERIFY(!rules->ruleRows().isEmpty());
    QTRY_VERIFY(!rules->merchantRows().isEmpty());
    QCoreApplication::processEvents();
    visit(QStringLiteral("rules"), *rules);
    std::optional<UUID> merchantID;
    for (const LedgerTransaction& t : w.runtime->ledger().transactions)
        if (t.merchantID && !merchantID) merchantID = *t.merchantID;
    QVERIFY(merchantID);
    rules->editMerchant(*merchantID);
    MerchantEditorSheet* merchantSheet = rules->merchantEditor();
    QVERIFY(merchantSheet);
    QVERIFY(QTest::qWaitForWindowExposed(merchantSheet));
    QCoreApplication::processEvents();
    visit(QStringLiteral("merchant sheet"), *merchantSheet);
    merchantSheet->cancelButton()->click();

    // Settings, tab by tab, and a member's sheet.
    w.runtime->setSection(AppSection::settings);
    QCoreApplication::processEvents();
    const QStringList tabs = settingsTabs(w);
    QVERIFY(!tabs.isEmpty());
    for (const QString& name : tabs) {
        openSettingsTab(w, name);
        visit("settings " + name, *w.window.currentScreen());
        PeopleSection* people = nullptr;
        for (auto* section : w.window.currentScreen()->findChildren<PeopleSection*>())
            if (section->isVisible()) people = section;
        if (people == nullptr || w.runtime->ledger().people.empty()) continue;
        PersonEditor* sheet = people->openEditor(w.runtime->ledger().people.values().front());
        QVERIFY(sheet);
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        QCoreApplication::processEvents();
        visit(QStringLiteral("member sheet"), *sheet);
        sheet->reject();
        sheet->deleteLater();
        QCoreApplication::processEvents();
    }

    for (const AppSection section : {AppSection::cash, AppSection::ask}) {
        w.runtime->setSection(section);
        QCoreApplication::processEvents();
        visit(QString::fromLatin1(rawValue(section).data()), *w.window.currentScreen());
    }
}

}  // namespace mossbridge::testing
