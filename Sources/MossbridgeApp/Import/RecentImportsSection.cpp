#include "Import/RecentImportsSection.h"

#include <algorithm>

#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include "Import/ImportStyle.h"
#include "Runtime/LedgerRuntime.h"

namespace mossbridge {

RecentImportsSection::RecentImportsSection(LedgerRuntime& runtime, QWidget* parent)
    : QGroupBox("Import history", parent), runtime_(runtime) {
    setObjectName("recentImports");
    new QVBoxLayout(this);
    rebuild();
}

QString RecentImportsSection::batchDetail(const ImportBatch& batch) const {
    const Account* account = runtime_.ledger().account(batch.accountID);
    QStringList parts;
    parts << (account ? QString::fromStdString(account->name) : QString("Unknown account"));
    const ImportCounts& c = batch.counts;
    parts << QString::number(c.imported + c.replacedPending + c.forcedDuplicates) + " added";
    parts << QString::number(c.duplicates) + " already saved";
    if (c.heldDuplicates >= 1) parts << QString::number(c.heldDuplicates) + " held back";
    if (c.errors >= 1) parts << QString::number(c.errors) + " skipped rows";
    const QDateTime when = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(batch.importedAt.unixSeconds()));
    parts << QLocale().toString(when.toLocalTime(), QLocale::ShortFormat);
    return parts.join(QString::fromUtf8(" \u00B7 "));
}

void RecentImportsSection::rebuild() {
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    ImportStyle::clearLayout(layout);
    std::vector<ImportBatch> batches = runtime_.ledger().batches.values();
    setVisible(!batches.empty());
    std::stable_sort(batches.begin(), batches.end(), [](const ImportBatch& a, const ImportBatch& b) {
        return a.importedAt.secondsSinceReferenceDate > b.importedAt.secondsSinceReferenceDate;
    });
    if (batches.size() > kListed) batches.resize(kListed);
    layout->setSpacing(10);
    for (const ImportBatch& batch : batches) {
        auto* entry = new QWidget(this);
        entry->setObjectName("batch:" + QString::fromStdString(batch.id.text()));
        auto* row = new QHBoxLayout(entry);
        row->setContentsMargins(0, 0, 0, 0);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* name = new QLabel(QString::fromStdString(batch.fileName), entry);
        name->setTextFormat(Qt::PlainText);
        texts->addWidget(name);
        texts->addWidget(ImportStyle::caption(batchDetail(batch), entry));
        row->addLayout(texts, 1);
        auto* undo = new QPushButton("Undo Import", entry);
        row->addWidget(undo, 0, Qt::AlignTop);
        connect(undo, &QPushButton::clicked, this, [this, batch] { emit undoRequested(batch); });
        layout->addWidget(entry);
        auto* divider = new QFrame(this);
        divider->setFrameShape(QFrame::HLine);
        divider->setFrameShadow(QFrame::Sunken);
        layout->addWidget(divider);
    }
}

}  // namespace mossbridge
