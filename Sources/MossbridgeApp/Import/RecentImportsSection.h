#pragma once

// The import history on the Import screen: the 30 newest imported files, newest first, each with its account,
// what it added and left out, when it ran, and "Undo Import". The panel only names the import to undo; the
// Import screen asks for confirmation and undoes it.
//
// Entries are kept by batch id and updated in place after a save that touches imports or accounts, so focus on
// an "Undo Import" button survives saves made elsewhere. While a batch's undo waits its turn or is being written
// (the import model's `isUndoing`), its button reads "Saving…" at one width and can't be pressed; a focus on it
// waits on its entry and comes back after the outcome, and one on an entry whose import went away stays on the page
// around the history, on no other import's button. Each entry and its button carry the import's id as their
// record's key (`FocusHandover`).

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "Controls/KeyedRows.h"
#include "Controls/SavingButton.h"
#include "Records/ImportRecords.h"

namespace mossbridge {

class ElidedLabel;
class LedgerRuntime;

// One imported file of the history.
class RecentImportEntry : public QWidget {
    Q_OBJECT

public:
    explicit RecentImportEntry(QWidget* parent = nullptr);
    void setBatch(const ImportBatch& batch, const QString& detail);
    const ImportBatch& batch() const { return batch_; }
    QString detail() const { return detail_->text(); }
    SavingButton* undoButton() const { return undo_; }
    void setUndoing(bool undoing);

signals:
    void undoRequested(const mossbridge::ImportBatch& batch);

private:
    ImportBatch batch_;
    ElidedLabel* name_;
    QLabel* detail_;
    SavingButton* undo_;
};

class RecentImportsSection : public QGroupBox {
    Q_OBJECT

public:
    static constexpr int kListed = 30;

    explicit RecentImportsSection(LedgerRuntime& runtime, QWidget* parent = nullptr);
    // Lists the batches of the runtime's ledger again, keeping the entries of batches still listed.
    void refresh();
    // The second line of a batch's entry.
    QString batchDetail(const ImportBatch& batch) const;
    RecentImportEntry* entry(const QString& batchID) const { return entries_.row(batchID); }

signals:
    void undoRequested(const mossbridge::ImportBatch& batch);

private:
    LedgerRuntime& runtime_;
    KeyedRows<RecentImportEntry> entries_;
};

}  // namespace mossbridge
