#pragma once

// The screens' controls that change the ledger, over one runtime, for tests of what a refused change leaves on the
// error bar: each change is asked for the way its control asks for it (the control itself where it is a menu item,
// a picker or a button, else the public function its screen calls), and waits for its outcome.
//
//     ChangeControls controls(*runtime);
//     controls.answerNotes({DataNote::Acknowledgement::rarelyUsed(account)});
//     controls.listFiling({row}, "Dining");
//
// `refusing` makes a change on a disk that refuses every write, then gives the disk back.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "AppTestSupport.h"
#include "Appearance/LiteralText.h"
#include "Controls/ReportCurrencyPicker.h"
#include "FaultyVFS.h"
#include "Import/ImportLibraryView.h"
#include "Import/ImportModel.h"
#include "Import/LayoutFile.h"
#include "Ledger/Ledger.h"
#include "Reports/DataNotesView.h"
#include "Reports/PaymentServicesView.h"
#include "Reports/ReportsModel.h"
#include "Runtime/LedgerRuntime.h"
#include "Settings/SettingsGroups.h"
#include "Transactions/SingleTransactionDetail.h"
#include "Transactions/TransactionActions.h"

namespace mossbridge::testing {

// Runs `change` on a disk that refuses every write, then gives the disk back once its outcome is in.
inline void refusing(FaultyVFS& disk, LedgerRuntime& runtime, const std::function<void()>& change) {
    disk.failAt(1, /*sticky=*/true);
    change();
    waitForSaves(runtime);
    disk.disarm();
}

// A bank file layout as the layouts sheet writes it into a file: named `name`, reading its dates from `dateColumn`
// (two layouts of one name differ by it).
inline ImportProfile layoutNamed(const std::string& name, const std::string& dateColumn,
                                 const std::string& id = "custom-layout") {
    ImportProfile profile;
    profile.id = id;
    profile.name = name;
    profile.requiredHeaders = {dateColumn, "What", "How much"};
    profile.dateColumn = dateColumn;
    profile.descriptionColumn = "What";
    profile.amountColumn = "How much";
    return profile;
}

// Writes `profile` into the file `path` as "Export Layout…" would.
inline bool writeLayoutFile(const QString& path, const ImportProfile& profile) {
    const std::string bytes = LayoutFile::encode(profile);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    return file.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size());
}

class ChangeControls {
public:
    explicit ChangeControls(LedgerRuntime& runtime)
        : runtime_(runtime), notes_(runtime, {}), services_(runtime, nullptr), currency_(runtime),
          freshness_(runtime), layouts_(runtime) {
        groups_ = new SettingsGroups(runtime, nullptr, &owner_, refresh_, SettingsGroups::RestoreRequest());
        timeZone_ = groups_->timeZoneSection();
        timeZone_->setParent(&owner_);
    }

    LedgerRuntime& runtime() { return runtime_; }

    // "It's Fine", "Mark All as Fine" and the notes' other answers on a report (the "About these numbers" panel).
    void answerNotes(const std::vector<DataNote::Acknowledgement>& answers) {
        notes_.acknowledge(answers);
        waitForSaves(runtime_);
    }

    // Settings › Report notes › "Show All Notes Again", as the section shows it now; false when the button is off
    // (nothing to show again).
    bool showAllNotesAgain() {
        QWidget* section = groups_->reportNotesSection();
        section->setParent(&owner_);
        auto* button = section->findChild<QPushButton*>("showAllNotes");
        const bool enabled = button && button->isEnabled();
        if (enabled) button->click();
        delete section;
        waitForSaves(runtime_);
        return enabled;
    }

    // The account freshness panel's menu items of `account`: "I've Checked — Current Through Today" and the
    // occasional-use one.
    void confirmCurrent(const UUID& account) { freshnessItem(account, 0); }
    void confirmRarelyUsed(const UUID& account) { freshnessItem(account, 1); }

    // An item of the payment services menu ("Venmo", "Select All", "Clear All"), chosen.
    void paymentService(const QString& item) {
        QAction* action = serviceAction(item);
        QVERIFY(action);
        action->trigger();
        waitForSaves(runtime_);
    }
    // Whether the menu shows the service chosen now.
    bool serviceChecked(const QString& item) {
        QAction* action = serviceAction(item);
        return action && action->isChecked();
    }

    // A budget typed into the Budgets tab ("" clears it).
    void budget(const UUID& category, const QString& typed) {
        saveBudget(runtime_, category, typed, nullptr, {});
        waitForSaves(runtime_);
    }
    // The monthly savings goal typed in the Budgets tab ("" clears it).
    void savingsGoal(const QString& typed) {
        saveSavingsGoal(runtime_, typed);
        waitForSaves(runtime_);
    }

    // Settings' time zone picker.
    void timeZone(const QString& zone) {
        auto* picker = timeZone_->findChild<QComboBox*>("timeZonePicker");
        QVERIFY(picker);
        const int chosen = picker->findData(zone);
        QVERIFY(chosen >= 0);
        picker->setCurrentIndex(chosen);
        emit picker->activated(chosen);
        waitForSaves(runtime_);
    }

    // The reports' currency picker; false when the currency is not offered.
    bool reportCurrency(const QString& code) {
        QComboBox* picker = currency_.picker();
        const int chosen = picker->findText(code);
        if (chosen < 0) return false;
        picker->setCurrentIndex(chosen);
        emit picker->activated(chosen);
        waitForSaves(runtime_);
        return true;
    }

    // "Import Layout…" of the bank file layouts sheet, the file chosen being `path`.
    void layoutFromFile(const QString& path) {
        layouts_.importLayoutFile(path);
        waitForSaves(runtime_);
    }
    // A layout the Import screen saves for a bank file whose columns the user chose.
    void layoutFromImportScreen(const ImportProfile& profile) {
        ImportModel::of(runtime_).applyMapping(profile, UUID::random());
        waitForSaves(runtime_);
    }

    // The list's "Set Spending Category" › `category` for the rows `ids`.
    void listCategory(const std::vector<UUID>& ids, const QString& category) { listAction(ids, "Set Spending Category", category); }
    // The list's "Mark as Transfer" for the rows `ids`.
    void listTransfer(const std::vector<UUID>& ids) { listAction(ids, nullptr, "Mark as Transfer"); }

    // The detail pane's filing editor of one transaction: the merchant's name as typed (absent: as the editor
    // shows it), the kind, the category (of a spending filing) and "Remember for similar transactions", then Save.
    void detailFiling(const UUID& id, const std::optional<QString>& merchantName, TransactionKind kind,
                      const std::optional<UUID>& category, bool remember) {
        const LedgerTransaction* transaction = runtime_.ledger().transaction(id);
        QVERIFY(transaction);
        SingleTransactionDetail detail(runtime_, *transaction, nullptr, SingleTransactionDetail::SourceLine());
        if (merchantName) detail.merchantField()->setText(*merchantName);
        detail.setKind(kind);
        if (kind != TransactionKind::transfer) detail.setCategoryID(category);
        detail.rememberSwitch()->setChecked(remember);
        detail.saveFiling();
        waitForSaves(runtime_);
    }
    // What the detail's merchant field shows for a transaction before anything is typed.
    QString detailMerchantText(const UUID& id) {
        const LedgerTransaction* transaction = runtime_.ledger().transaction(id);
        if (!transaction) return {};
        SingleTransactionDetail detail(runtime_, *transaction, nullptr, SingleTransactionDetail::SourceLine());
        return detail.merchantField()->text();
    }

    // The detail pane's "Approve" of the transaction's suggestion, with "Remember for similar transactions" as given.
    void detailApprove(const UUID& id, bool remember) {
        const LedgerTransaction* transaction = runtime_.ledger().transaction(id);
        QVERIFY(transaction);
        SingleTransactionDetail detail(runtime_, *transaction, nullptr, SingleTransactionDetail::SourceLine());
        QVERIFY(detail.approveButton());
        detail.rememberSwitch()->setChecked(remember);
        detail.approveButton()->click();
        waitForSaves(runtime_);
    }
    // The detail pane's "Looks Right" of a transaction the model filed.
    void detailLooksRight(const UUID& id) {
        const LedgerTransaction* transaction = runtime_.ledger().transaction(id);
        QVERIFY(transaction);
        SingleTransactionDetail detail(runtime_, *transaction, nullptr, SingleTransactionDetail::SourceLine());
        detail.looksRight();
        waitForSaves(runtime_);
    }

    // The Import screen: the list emptied, the bank file `path` added and filed into `account` (unless the file
    // names its account), then "Import".
    void importFile(const QString& path, const UUID& account) {
        ImportModel& imports = ImportModel::of(runtime_);
        const auto idle = [&imports] { return QTest::qWaitFor([&imports] { return !imports.isBusy(); }, 20000); };
        QVERIFY(idle());
        imports.clear();
        imports.add({path});
        QVERIFY(idle());
        QVERIFY(!imports.files().empty());
        const ImportFile& file = imports.files().back();
        if (!file.choice.isExisting()) imports.setChoice(ImportFile::AccountChoice::existing(account), file.id);
        QVERIFY(idle());
        imports.commit(QString());
        QVERIFY(idle());
        waitForSaves(runtime_);
    }

    // Edit › Undo.
    void undo() {
        runtime_.undoLastChange();
        waitForSaves(runtime_);
    }

private:
    void freshnessItem(const UUID& account, int item) {
        freshness_.refresh();
        AccountFreshnessRow* row = freshness_.row(QString::fromStdString(account.text()));
        QVERIFY(row);
        auto* button = row->findChild<QToolButton*>();
        QVERIFY(button && button->menu());
        QVERIFY(button->menu()->actions().size() > item);
        button->menu()->actions().at(item)->trigger();
        waitForSaves(runtime_);
    }

    QAction* serviceAction(const QString& text) {
        for (QAction* action : services_.menu()->actions()) {
            if (action->text() == text) return action;
        }
        return nullptr;
    }

    // Chooses `item` of the list's actions for `ids`, or the item `item` of the submenu `submenu`.
    void listAction(const std::vector<UUID>& ids, const char* submenu, const QString& item) {
        QMenu menu;
        TransactionActions::fill(menu, runtime_, ids);
        QAction* chosen = nullptr;
        for (QAction* action : menu.actions()) {
            if (submenu && action->menu() && action->text() == submenu) {
                for (QAction* inner : action->menu()->actions()) {
                    if (inner->text() == literalText(item)) chosen = inner;
                }
            } else if (!submenu && action->text() == item) {
                chosen = action;
            }
        }
        QVERIFY2(chosen, qPrintable("no list action " + item));
        chosen->trigger();
        waitForSaves(runtime_);
    }

    LedgerRuntime& runtime_;
    SettingsGroups::Refresh refresh_ = [](const LedgerChange&) {};
    // Holds the settings groups and their sections.
    QWidget owner_;
    SettingsGroups* groups_ = nullptr;
    QWidget* timeZone_ = nullptr;
    DataNotesView notes_;
    PaymentServicesPicker services_;
    ReportCurrencyPicker currency_;
    AccountFreshnessView freshness_;
    ImportLayoutsSheet layouts_;
};

}  // namespace mossbridge::testing
