/*
 * Shows past imports as a list that follows the ledger and the import model's undo state. Signals
 * from both lead to refresh(), which sorts a copy of the ledger's batches, cuts it to kListed,
 * moves focus off entries about to go and lets KeyedRows match one entry to each batch id. An
 * entry's button press travels as undoRequested from the entry to the section, which only passes
 * it on; nothing here alters the ledger.
 */
#include "Import/RecentImportsSection.h"

#include <algorithm>
#include <map>

#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "Appearance/ElidedLabel.h"
#include "Import/ImportModel.h"
#include "Import/ImportStyle.h"
#include "Runtime/DateTimeText.h"
#include "Runtime/LedgerChange.h"
#include "Runtime/LedgerRuntime.h"
#include "Shell/FocusHandover.h"

namespace mossbridge {

namespace {

constexpr const char* kUndo = "Undo Import";

QVBoxLayout* historyLayout(QGroupBox* box) {
    auto* layout = new QVBoxLayout(box);
    layout->setSpacing(10);
    // The side margins are read back after the layout is attached to the box, so they stay the
    // ones the style gives; only top and bottom become 4.
    layout->setContentsMargins(layout->contentsMargins().left(), 4, layout->contentsMargins().right(), 4);
    return layout;
}

}  // namespace

RecentImportEntry::RecentImportEntry(QWidget* parent)
    : QWidget(parent), name_(new ElidedLabel({}, 1, this)), detail_(ImportStyle::caption({}, this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* row = new QHBoxLayout;
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    name_->setObjectName("batchFileName");
    detail_->setTextFormat(Qt::PlainText);
    texts->addWidget(name_);
    texts->addWidget(detail_);
    row->addLayout(texts, 1);
    undo_ = new SavingButton(kUndo, this);
    // The focus (also the one the window gives back when the confirmation closes) waits on the entry meanwhile.
    undo_->setFocusPlace(this);
    undo_->setObjectName("undoImport");
    row->addWidget(undo_, 0, Qt::AlignTop);
    column->addLayout(row);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    column->addWidget(divider);
    // batch_ is read at the moment of the click, so the signal carries whatever setBatch() stored
    // last.
    connect(undo_, &QPushButton::clicked, this, [this] { emit undoRequested(batch_); });
}

void RecentImportEntry::setUndoing(bool undoing) {
    undo_->setSaving(undoing);
}

// Run for new and for kept entries alike, so everything tied to the batch is set here and not in
// the constructor. The detail comes ready made because the entry has no access to the ledger or
// its time zone.
void RecentImportEntry::setBatch(const ImportBatch& batch, const QString& detail) {
    batch_ = batch;
    const QString id = QString::fromStdString(batch.id.text());
    setObjectName("batch:" + id);
    FocusHandover::setRecord(this, id, QStringLiteral("import"));
    FocusHandover::setRecord(undo_, id, QStringLiteral("undo"));
    name_->setText(QString::fromStdString(batch.fileName));
    detail_->setText(detail);
}

RecentImportsSection::RecentImportsSection(LedgerRuntime& runtime, QWidget* parent)
    : QGroupBox("Import history", parent), runtime_(runtime), entries_(historyLayout(this)) {
    setObjectName("recentImports");
    connect(&runtime_, &LedgerRuntime::ledgerChanged, this, [this] {
        const LedgerChange& change = runtime_.lastChange();
        // The times read on the ledger's clock, so a new time zone shows them again.
        if (change.isEverything() ||
            change.touchesAny({RecordKind::batch, RecordKind::account, RecordKind::settings})) {
            refresh();
        }
    });
    connect(&ImportModel::of(runtime_), &ImportModel::undoingChanged, this, [this] { refresh(); });
    refresh();
}

// Joins the parts with a middle dot. Added and already saved counts appear even at 0, held back
// and skipped rows only from 1. With 40 imported, 2 replacedPending, 1 forcedDuplicates, 5
// duplicates, 0 held and 3 errors, the middle reads "43 added · 5 already saved · 3 skipped rows".
QString RecentImportsSection::batchDetail(const ImportBatch& batch) const {
    const Account* account = runtime_.ledger().account(batch.accountID);
    QStringList parts;
    parts << (account ? QString::fromStdString(account->name) : QString("Unknown account"));
    const ImportCounts& c = batch.counts;
    parts << QString::number(c.imported + c.replacedPending + c.forcedDuplicates) + " added";
    parts << QString::number(c.duplicates) + " already saved";
    if (c.heldDuplicates >= 1) parts << QString::number(c.heldDuplicates) + " held back";
    if (c.errors >= 1) parts << QString::number(c.errors) + " skipped rows";
    parts << DateTimeText::dateAndTime(batch.importedAt, runtime_.timeZoneID());
    return parts.join(QString::fromUtf8(" \u00B7 "));
}

void RecentImportsSection::refresh() {
    std::vector<ImportBatch> batches = runtime_.ledger().batches.values();
    // Newest first; the stable sort leaves batches with equal times in the order values() gave
    // them, so they don't swap places between refreshes.
    std::stable_sort(batches.begin(), batches.end(), [](const ImportBatch& a, const ImportBatch& b) {
        return a.importedAt.secondsSinceReferenceDate > b.importedAt.secondsSinceReferenceDate;
    });
    // Cut only after sorting, so the oldest ones drop out.
    if (batches.size() > kListed) batches.resize(kListed);
    QStringList ids;
    // The pointers lead into batches, which must not be sorted, resized or otherwise changed from
    // here until sync() returns.
    std::map<QString, const ImportBatch*> byID;
    for (const ImportBatch& batch : batches) {
        const QString id = QString::fromStdString(batch.id.text());
        ids << id;
        byID[id] = &batch;
    }
    // A focus on an entry whose import is gone (undone) stays on the page around the history (a group box would hand
    // it to its first entry's button), rather than moving on to another import's button by itself.
    QWidget* holder = !batches.empty() ? static_cast<QWidget*>(this) : parentWidget();
    // Runs before sync(), while entries_ still has the rows of the dropped ids. An id also goes
    // missing when newer imports push it past kListed.
    for (const QString& id : entries_.ids()) {
        if (!ids.contains(id)) FocusHandover::release(entries_.row(id), holder);
    }
    setVisible(!batches.empty());
    const ImportModel& model = ImportModel::of(runtime_);
    // The first callback makes a blank entry and wires its signal; the second fills in batch, text
    // and undo state. ids and byID were filled in the same loop, so at() finds each listed id.
    entries_.sync(
        ids,
        [this](const QString&) {
            auto* entry = new RecentImportEntry(this);
            connect(entry, &RecentImportEntry::undoRequested, this, &RecentImportsSection::undoRequested);
            return entry;
        },
        [this, &byID, &model](const QString& id, RecentImportEntry* entry) {
            const ImportBatch& batch = *byID.at(id);
            entry->setBatch(batch, batchDetail(batch));
            entry->setUndoing(model.isUndoing(batch.id));
        });
}

}  // namespace mossbridge
