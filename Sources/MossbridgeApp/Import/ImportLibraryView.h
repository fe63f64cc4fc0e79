#pragma once

// The Import screen's library views: the bank file layouts sheet (browse, search, export and import layouts) and
// the account freshness panel.
//
// Each reads the runtime's ledger and changes it only by saving an edited copy through the runtime, and updates
// in place when a save touches what it shows: rows are kept by record id, so an open menu, an expanded layout,
// the selection and the scroll position survive saves made elsewhere. Files the user picks are checked (size,
// then content) before anything of them is used; a layout's name becomes a safe file name before it is offered
// for saving.

#include <functional>
#include <map>
#include <string_view>

#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QTreeWidget>

#include "Controls/KeyedRows.h"
#include "Import/ImportProfile.h"
#include "Records/DataNote.h"
#include "Reports/AccountFreshness.h"

class QLabel;
class QToolButton;

namespace mossbridge {

class ElidedLabel;
class LedgerRuntime;

class ImportLayoutsSheet : public QDialog {
    Q_OBJECT

public:
    // Asks where to save (given the suggested name) or which file to open; an empty answer means cancelled.
    using FileChooser = std::function<QString(QWidget* parent, const QString& suggested)>;

    explicit ImportLayoutsSheet(LedgerRuntime& runtime, QWidget* parent = nullptr);

    // The save and open panels; tests put their own in place.
    void setSaveChooser(FileChooser chooser) { chooseSave_ = std::move(chooser); }
    void setOpenChooser(FileChooser chooser) { chooseOpen_ = std::move(chooser); }

    QLineEdit* searchField() const { return search_; }
    QTreeWidget* list() const { return list_; }
    // The names of the listed layouts, in order.
    QStringList listedNames() const;

    // The list's entry of a layout, by its id; null when it is not listed.
    QTreeWidgetItem* item(const QString& profileID) const;

    void exportLayout(const ImportProfile& profile);
    void importLayoutFile(const QString& path);
    void importLayout();

protected:
    void changeEvent(QEvent* event) override;

private:
    // Brings the list in line with the ledger's layouts and the search text: entries are kept by the layout's
    // id and changed only where their layout changed.
    void sync();
    void fillDetail(QTreeWidgetItem* item, const ImportProfile& profile);
    void recolor();

    LedgerRuntime& runtime_;
    QLineEdit* search_;
    QTreeWidget* list_;
    FileChooser chooseSave_;
    FileChooser chooseOpen_;
    std::map<QString, ImportProfile> shown_;  // the layout each entry was last drawn from, by id
};

// One account's row of the freshness panel.
class AccountFreshnessRow : public QWidget {
    Q_OBJECT

public:
    // The status menu's two choices, and how a failure to save each names it.
    static constexpr const char* kCurrentChoice = "I\u2019ve Checked \u2014 Current Through Today";
    static constexpr const char* kOccasionalChoice = "Used Only Occasionally";
    static QString choiceWhat(const char* choice);

    explicit AccountFreshnessRow(QWidget* parent = nullptr);
    // Shows the account's freshness, its last import on the clock of the zone `zoneID` (the ledger's); the two
    // confirmations call back with the account's id.
    void setEntry(const AccountFreshness& entry, std::string_view zoneID);

    QString name() const;
    QString lastImportText() const;
    QString confirmationText() const;  // empty when hidden
    QString statusText() const;
    // The status menu's button, null while the status is plain text.
    QToolButton* statusMenu() const;
    // While a confirmation chosen from the status menu waits for its write, the menu's button reads "Saving…" and
    // takes no press, the focus waiting beside it.
    void setSaving(bool saving);
    bool isSaving() const { return saving_; }

signals:
    void confirmCurrent(const QString& accountID);
    void confirmRarelyUsed(const QString& accountID);

private:
    QString accountID_;
    QLabel* symbol_;
    ElidedLabel* name_;
    QLabel* lastImport_;
    QLabel* confirmation_;
    QLabel* status_;
    QToolButton* menuButton_;
    QString menuTitle_;
    bool saving_ = false;
};

class AccountFreshnessView : public QGroupBox {
    Q_OBJECT

public:
    explicit AccountFreshnessView(LedgerRuntime& runtime, QWidget* parent = nullptr);
    // Works the rows out again from the ledger and today, keeping every row whose account is still listed.
    void refresh();

    // The row of an account, by its id; null when it has none.
    AccountFreshnessRow* row(const QString& accountID) const;
    QStringList accountIDs() const { return rows_.ids(); }

    // The two confirmations of a row's menu.
    void confirmCurrent(const QString& accountID);
    void confirmRarelyUsed(const QString& accountID);

private:
    // Saves `answer` as the row of `accountID` asked, its menu reading "Saving…" until the write has its outcome.
    void answerFor(const QString& accountID, const QString& what, const DataNote::Acknowledgement& answer);

    LedgerRuntime& runtime_;
    KeyedRows<AccountFreshnessRow> rows_;
    // Kept between saves, so an edit reads only the transactions it wrote.
    LatestPostedDates latest_;
};

}  // namespace mossbridge
