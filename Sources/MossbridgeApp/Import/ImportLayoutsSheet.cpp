#include <exception>

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>

#include "Import/ImportLibraryView.h"
#include "Import/ImportStyle.h"
#include "Import/LayoutFile.h"
#include "Runtime/LedgerRuntime.h"

namespace mossbridge {

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

const char* kImportFailed = "Could not import that saved layout: ";

}  // namespace

ImportLayoutsSheet::ImportLayoutsSheet(LedgerRuntime& runtime, QWidget* parent)
    : QDialog(parent), runtime_(runtime), search_(new QLineEdit(this)), list_(new QTreeWidget(this)) {
    setWindowTitle("Bank file layouts");
    setWindowModality(Qt::WindowModal);
    setMinimumSize(500, 450);
    resize(640, 600);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);
    auto* heading = new QLabel("Bank file layouts", this);
    heading->setFont(ImportStyle::serifFont(28));
    layout->addWidget(heading);
    search_->setPlaceholderText("Find a bank or saved layout");
    layout->addWidget(search_);
    layout->addWidget(ImportStyle::caption("OFX and QFX: single-account checking, savings and credit-card statements. "
                                           "CSV: the layouts below, plus layouts you teach Mossbridge.",
                                           this));
    list_->setColumnCount(2);
    list_->setHeaderHidden(true);
    list_->header()->setStretchLastSection(false);
    list_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    list_->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    layout->addWidget(list_, 1);
    layout->addWidget(ImportStyle::caption("A saved layout contains column mappings, not your transactions. Bank "
                                           "exports can change; every import still shows a preview.",
                                           this));
    auto* buttons = new QHBoxLayout;
    auto* importButton = new QPushButton("Import Saved Layout…", this);
    auto* done = new QPushButton("Done", this);
    buttons->addWidget(importButton);
    buttons->addStretch(1);
    buttons->addWidget(done);
    layout->addLayout(buttons);

    chooseSave_ = [](QWidget* owner, const QString& suggested) {
        return QFileDialog::getSaveFileName(owner, "Export Layout", suggested, "JSON (*.json)");
    };
    chooseOpen_ = [](QWidget* owner, const QString&) {
        return QFileDialog::getOpenFileName(owner, "Import Saved Layout", QString(), "JSON (*.json)");
    };
    connect(search_, &QLineEdit::textChanged, this, [this] { rebuild(); });
    connect(importButton, &QPushButton::clicked, this, [this] { importLayout(); });
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    connect(&runtime_, &LedgerRuntime::ledgerChanged, this, [this] { rebuild(); });
    rebuild();
}

QStringList ImportLayoutsSheet::listedNames() const {
    QStringList names;
    for (int i = 0; i < list_->topLevelItemCount(); ++i) names << list_->topLevelItem(i)->text(0);
    return names;
}

void ImportLayoutsSheet::rebuild() {
    list_->clear();
    const QString search = search_->text();
    for (const ImportProfile& profile : runtime_.ledger().allProfiles()) {
        const QString name = q(profile.name);
        if (!search.isEmpty() && !name.contains(search, Qt::CaseInsensitive)) continue;
        auto* item = new QTreeWidgetItem(list_, {name, profile.isBuiltIn ? "Built in" : "Saved by you"});
        item->setForeground(1, ImportStyle::secondary(this));
        item->setData(0, Qt::UserRole, q(profile.id));
        auto* detailItem = new QTreeWidgetItem(item);
        detailItem->setFirstColumnSpanned(true);
        auto* detail = new QWidget;
        auto* rows = new QVBoxLayout(detail);
        rows->setContentsMargins(0, 6, 0, 6);
        rows->setSpacing(8);
        QString recognised = "Recognized by its headerless row structure.";
        if (profile.hasHeader) {
            QStringList headers;
            for (const std::string& header : profile.requiredHeaders) headers << q(header);
            recognised = "Recognized columns: " + headers.join(", ");
        }
        auto* columns = ImportStyle::caption(recognised, detail);
        columns->setTextInteractionFlags(Qt::TextSelectableByMouse);
        rows->addWidget(columns);
        rows->addWidget(ImportStyle::caption(q(std::string(label(profile.signConvention))), detail));
        if (profile.currency) rows->addWidget(ImportStyle::caption("Account currency: " + q(*profile.currency), detail));
        if (!profile.isBuiltIn) {
            auto* exportButton = new QPushButton("Export Layout…", detail);
            exportButton->setObjectName("export:" + q(profile.id));
            connect(exportButton, &QPushButton::clicked, this, [this, profile] { exportLayout(profile); });
            rows->addWidget(exportButton, 0, Qt::AlignLeft);
        }
        list_->setItemWidget(detailItem, 0, detail);
        detailItem->setSizeHint(0, detail->sizeHint());
    }
}

void ImportLayoutsSheet::exportLayout(const ImportProfile& profile) {
    std::string bytes;
    try {
        bytes = LayoutFile::encode(profile);
    } catch (const std::exception& error) {
        runtime_.setErrorMessage(QString::fromUtf8(error.what()));
        return;
    }
    const QString path = chooseSave_(this, q(LayoutFile::suggestedFileName(profile.name)));
    if (path.isEmpty()) return;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()) ||
        !file.commit()) {
        runtime_.setErrorMessage("Couldn't save the file: " + file.errorString());
        return;
    }
    runtime_.setStatusMessage("Saved " + QFileInfo(path).fileName() + ".");
}

void ImportLayoutsSheet::importLayout() {
    const QString path = chooseOpen_(this, QString());
    if (!path.isEmpty()) importLayoutFile(path);
}

void ImportLayoutsSheet::importLayoutFile(const QString& path) {
    ImportProfile profile;
    try {
        // The size is checked before a byte is read.
        const QFileInfo info(path);
        if (!info.isFile()) throw LayoutFile::LayoutFileError("The file couldn\u2019t be read.");
        LayoutFile::checkSize(static_cast<std::size_t>(std::max<qint64>(0, info.size())));
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) throw LayoutFile::LayoutFileError(file.errorString().toStdString());
        const QByteArray bytes = file.read(static_cast<qint64>(LayoutFile::kMaxBytes) + 1);
        if (file.error() != QFileDevice::NoError) throw LayoutFile::LayoutFileError(file.errorString().toStdString());
        profile = LayoutFile::decode(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    } catch (const std::exception& error) {
        runtime_.setErrorMessage(kImportFailed + QString::fromUtf8(error.what()));
        return;
    }
    Ledger copy = runtime_.ledger();
    const LedgerDelta delta = copy.upsertProfile(profile);
    runtime_.save(delta, std::move(copy));
}

}  // namespace mossbridge
