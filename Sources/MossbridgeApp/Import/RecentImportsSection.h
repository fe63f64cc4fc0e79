#pragma once

// The import history on the Import screen: the 30 newest imported files, newest first, each with its account,
// what it added and left out, when it ran, and "Undo Import". The panel only names the import to undo; the
// Import screen asks for confirmation and undoes it.

#include <QGroupBox>

#include "Records/ImportRecords.h"

namespace mossbridge {

class LedgerRuntime;

class RecentImportsSection : public QGroupBox {
    Q_OBJECT

public:
    static constexpr int kListed = 30;

    explicit RecentImportsSection(LedgerRuntime& runtime, QWidget* parent = nullptr);
    // Lists the batches of the runtime's ledger again.
    void rebuild();
    // The second line of a batch's entry.
    QString batchDetail(const ImportBatch& batch) const;

signals:
    void undoRequested(const mossbridge::ImportBatch& batch);

private:
    LedgerRuntime& runtime_;
};

}  // namespace mossbridge
