#pragma once

// The Import screen's library views: the bank file layouts sheet (browse, search, export and import layouts),
// the account freshness panel, and the report currency picker that the Transactions and Reports screens share.
//
// Each reads the runtime's ledger and changes it only by saving an edited copy through the runtime. Files the
// user picks are checked (size, then content) before anything of them is used; a layout's name becomes a safe
// file name before it is offered for saving.

#include <functional>

#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QTreeWidget>

namespace mossbridge {

class LedgerRuntime;
struct ImportProfile;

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

    void exportLayout(const ImportProfile& profile);
    void importLayoutFile(const QString& path);
    void importLayout();

private:
    void rebuild();

    LedgerRuntime& runtime_;
    QLineEdit* search_;
    QTreeWidget* list_;
    FileChooser chooseSave_;
    FileChooser chooseOpen_;
};

class AccountFreshnessView : public QGroupBox {
    Q_OBJECT

public:
    explicit AccountFreshnessView(LedgerRuntime& runtime, QWidget* parent = nullptr);
    void rebuild();

    // The two confirmations of a row's menu.
    void confirmCurrent(const QString& accountID);
    void confirmRarelyUsed(const QString& accountID);

private:
    LedgerRuntime& runtime_;
};

class ReportCurrencyPicker : public QWidget {
    Q_OBJECT

public:
    explicit ReportCurrencyPicker(LedgerRuntime& runtime, QWidget* parent = nullptr);
    void rebuild();
    QComboBox* picker() const { return picker_; }

private:
    LedgerRuntime& runtime_;
    QComboBox* picker_;
};

}  // namespace mossbridge
