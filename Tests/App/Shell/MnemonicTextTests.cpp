// Every text the window shows reads as it is written: a "&" in a name or a title is shown once, never taken as a
// mnemonic marker (which hides it and underlines the next character, "Save Name _Last 4") and never shown doubled
// ("Accounts && cards"). The walk opens every screen and every tab of every screen, with names that hold "&" in
// every list that shows names, and reads buttons, menus, group boxes, tabs, labels and pickers.

#include <map>
#include <optional>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include "AppTestSupport.h"
#include "Appearance/LedgerStyle.h"
#include "Appearance/SkinStore.h"
#include "Ledger/Ledger.h"
#include "Pictures.h"
#include "Runtime/LedgerRuntime.h"
#include "Shell/MainWindow.h"
#include "Shell/Sidebar.h"
#include "Updates/UpdateController.h"

using namespace mossbridge;
using mossbridge::testing::AppFixture;

namespace {

// Widgets that read mnemonics show "&&" as one "&" and take a lone "&" as a marker. The application marks no
// mnemonics outside the menu bar's titles, so every "&" in such a text must be doubled.
bool hasLoneAmpersand(const QString& text) { return QString(text).remove(QStringLiteral("&&")).contains('&'); }

void menuFaults(const QString& where, QMenu* menu, QStringList& faults) {
    if (!menu) return;
    for (QAction* action : menu->actions()) {
        if (hasLoneAmpersand(action->text())) faults << where + ": menu item \"" + action->text() + "\"";
        if (action->menu()) menuFaults(where, action->menu(), faults);
    }
}

// What reads wrongly among the texts of `root` and everything in it, shown or not.
void textFaults(const QString& where, QWidget& root, QStringList& faults) {
    for (QAbstractButton* button : root.findChildren<QAbstractButton*>()) {
        if (hasLoneAmpersand(button->text())) faults << where + ": button \"" + button->text() + "\"";
        // A sidebar row draws its title itself, as written.
        if (auto* row = qobject_cast<SidebarRow*>(button); row && row->title().contains(QStringLiteral("&&"))) {
            faults << where + ": sidebar row \"" + row->title() + "\"";
        }
        // The menu bar's overflow button holds the menu bar's own titles ("&Go"), the one place with mnemonics.
        if (auto* tool = qobject_cast<QToolButton*>(button); tool && !qobject_cast<QMenuBar*>(tool->parentWidget())) {
            menuFaults(where, tool->menu(), faults);
        }
    }
    for (QGroupBox* box : root.findChildren<QGroupBox*>()) {
        if (hasLoneAmpersand(box->title())) faults << where + ": group box \"" + box->title() + "\"";
    }
    for (QTabBar* tabs : root.findChildren<QTabBar*>()) {
        for (int i = 0; i < tabs->count(); ++i) {
            if (hasLoneAmpersand(tabs->tabText(i))) faults << where + ": tab \"" + tabs->tabText(i) + "\"";
        }
    }
    for (QLabel* label : root.findChildren<QLabel*>()) {
        // A label reads mnemonics only with a buddy; without one it shows its text as it is, "&&" as two.
        if (label->buddy() ? hasLoneAmpersand(label->text()) : label->text().contains(QStringLiteral("&&"))) {
            faults << where + ": label \"" + label->text() + "\"";
        }
    }
    for (QComboBox* picker : root.findChildren<QComboBox*>()) {
        // A picker's entries are plain text.
        for (int i = 0; i < picker->count(); ++i) {
            if (picker->itemText(i).contains(QStringLiteral("&&"))) {
                faults << where + ": picker entry \"" + picker->itemText(i) + "\"";
            }
        }
    }
}

// The demo household with "&" in every kind of name a screen lists.
Ledger ledgerWithAmpersands(const AppFixture& fixture) {
    Ledger ledger = fixture.demoLedger();
    ledger.accounts.update(0, [](Account& account) { account.name = "Savings & Loan"; });
    if (const auto wallet = ledger.accounts.indexWhere([](const Account& a) { return a.type == AccountType::cash; })) {
        ledger.accounts.update(*wallet, [](Account& account) { account.name = "Jar & Purse"; });
    }
    ledger.people.update(0, [](Person& person) { person.name = "Sam & Alex"; });
    // The merchant of the most transactions, which every screen that lists merchants shows: the first by id was
    // another each run (the household's ids are drawn anew), now and then one no screen lists in its period.
    std::map<UUID, int> uses;
    for (const SharedTransaction& transaction : ledger.activeTransactions())
        if (transaction->merchantID) ++uses[*transaction->merchantID];
    std::optional<UUID> merchant;
    for (const auto& [id, count] : uses) {
        const Merchant* candidate = ledger.merchants.find(id);
        const Merchant* best = merchant ? ledger.merchants.find(*merchant) : nullptr;
        if (!candidate) continue;
        if (!best || count > uses[best->id] || (count == uses[best->id] && candidate->name < best->name))
            merchant = id;
    }
    ledger.renameMerchant(*merchant, "Barnes & Noble");
    for (CategoryGroup group : {CategoryGroup::expense, CategoryGroup::income}) {
        const auto index =
            ledger.categories.indexWhere([group](const LedgerCategory& category) { return category.group == group; });
        ledger.categories.update(*index, [group](LedgerCategory& category) {
            category.name = group == CategoryGroup::expense ? "Food & Drink" : "Gifts & Refunds";
        });
    }
    return ledger;
}

QImage titleImage(const QString& title) {
    QGroupBox box(title);
    box.resize(240, 80);
    box.ensurePolished();
    QImage image(box.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    box.render(&image);
    return image;
}

}  // namespace

class MnemonicTextTests : public QObject {
    Q_OBJECT

private slots:
    void panelTitlesReadAmpersandsAsWidgetsDo();
    void everyScreenAndTabShowsItsTextsAsWritten();
};

void MnemonicTextTests::panelTitlesReadAmpersandsAsWidgetsDo() {
    // The panel style draws group box titles itself: it must read them as Qt's widgets do (a lone "&" marks a
    // hidden mnemonic, "&&" is one "&"), or every escaped title shows its "&&".
    SkinStore::shared().applyAppearance();
    QVERIFY(qobject_cast<LedgerStyle*>(QApplication::style()));
    QCOMPARE(titleImage(QStringLiteral("&Tea")), titleImage(QStringLiteral("Tea")));
    QVERIFY(titleImage(QStringLiteral("Tea && Cake")) != titleImage(QStringLiteral("Tea &&&& Cake")));
    QCOMPARE(titleImage(QStringLiteral("Tea && Cake")), titleImage(QStringLiteral("Tea && Ca&ke")));
}

void MnemonicTextTests::everyScreenAndTabShowsItsTextsAsWritten() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWith(ledgerWithAmpersands(fixture));
    UpdateController updates(runtime.get());
    MainWindow window(*runtime, updates);
    window.resize(1280, 860);
    window.show();
    QStringList faults;
    for (QAction* menu : window.menuBar()->actions()) {
        // The menu bar's own titles ("&File", "&Go") are the application's only mnemonics.
        menuFaults(QStringLiteral("menu bar"), menu->menu(), faults);
    }
    for (AppSection section : kAllSections) {
        runtime->setSection(section);
        QCoreApplication::processEvents();
        QWidget* screen = window.currentScreen();
        QVERIFY(screen);
        const QString where = label(section);
        textFaults(where, window, faults);
        testing::savePicture(window, "walk-" + QString::fromLatin1(rawValue(section).data()));
        // Tabs build their content when chosen: walk each one.
        for (QTabBar* tabs : screen->findChildren<QTabBar*>()) {
            for (int i = 0; i < tabs->count(); ++i) {
                tabs->setCurrentIndex(i);
                QCoreApplication::processEvents();
                textFaults(where + " / " + tabs->tabText(i), *screen, faults);
            }
        }
        for (QAbstractButton* tab : screen->findChildren<QAbstractButton*>()) {
            const QString title = tab->property("tabTitle").toString();
            if (title.isEmpty()) continue;
            tab->click();
            QCoreApplication::processEvents();
            textFaults(where + " / " + title, *screen, faults);
        }
    }
    faults.removeDuplicates();
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
}

QTEST_MAIN(MnemonicTextTests)
#include "MnemonicTextTests.moc"
