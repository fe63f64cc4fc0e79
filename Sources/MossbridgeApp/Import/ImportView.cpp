#include "Import/ImportView.h"

#include <exception>
#include <set>

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProgressBar>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QUrl>

#include "Appearance/ElidedLabel.h"
#include "Appearance/WrappingLabel.h"
#include "Appearance/LedgerStyle.h"
#include "Controls/SaveDialog.h"
#include "Controls/SavingButton.h"
#include "Import/ColumnMappingSheet.h"
#include "Import/ImportFileCard.h"
#include "Import/ImportLibraryView.h"
#include "Import/ImportModel.h"
#include "Import/ImportStyle.h"
#include "Import/RecentImportsSection.h"
#include "Appearance/StyledViews.h"
#include "Appearance/Theme.h"
#include "Runtime/LedgerRuntime.h"
#include "Shell/FieldPlace.h"
#include "Shell/FocusHandover.h"
#include "Shell/FocusHold.h"
#include "Shell/ScreenRegistry.h"
#include "Values/PlatformWords.h"

MOSSBRIDGE_REGISTER_SCREEN(importFiles, [](mossbridge::LedgerRuntime& runtime, QWidget* parent) -> QWidget* {
    return new mossbridge::ImportView(runtime, parent);
})

namespace mossbridge {

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

QStringList localFiles(const QMimeData* mime) {
    QStringList paths;
    if (!mime || !mime->hasUrls()) return paths;
    for (const QUrl& url : mime->urls()) {
        if (url.isLocalFile()) paths << url.toLocalFile();
    }
    return paths;
}

}  // namespace

// --- Drop zone ---

ImportDropZone::ImportDropZone(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 28, 24, 28);
    layout->setSpacing(12);
    layout->setAlignment(Qt::AlignHCenter);
    layout->addWidget(ImportStyle::symbolLabel("tray.and.arrow.down", 34, ImportStyle::Ink::accent, this), 0,
                      Qt::AlignHCenter);
    auto* headline = new QLabel("Drop CSV, OFX or QFX files here", this);
    headline->setFont(Theme::headlineFont());
    layout->addWidget(headline, 0, Qt::AlignHCenter);
    auto* text = ImportStyle::caption(
        "Common bank CSV layouts are recognized automatically, including DCU, Schwab, Monzo, N26 and Bank of Ireland. "
        "OFX/QFX checking, savings and credit-card statements are also supported. For an unfamiliar CSV, " +
            QString::fromUtf8(kModelName) + " helps on this computer, or you choose its columns once.",
        this);
    text->setFont(Theme::calloutFont());
    text->setAlignment(Qt::AlignHCenter);
    text->setMaximumWidth(560);
    // Centred by stretches rather than an alignment flag, so the layout gives the wrapped text its full height.
    auto* textRow = new QHBoxLayout;
    textRow->addStretch(1);
    textRow->addWidget(text, 100);
    textRow->addStretch(1);
    layout->addLayout(textRow);
    choose_ = ImportStyle::accentButton("Choose Files…", this);
    layout->addWidget(choose_, 0, Qt::AlignHCenter);
}

void ImportDropZone::setTargeted(bool targeted) {
    if (targeted_ == targeted) return;
    targeted_ = targeted;
    update();
}

void ImportDropZone::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor color = targeted_ ? ImportStyle::accent(this) : ImportStyle::secondary(this);
    if (!targeted_) color.setAlphaF(0.4f);
    QPen pen(color, 2);
    pen.setDashPattern({7.0 / 2, 5.0 / 2});
    painter.setPen(pen);
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 14, 14);
}

// --- The screen ---

ImportView::ImportView(LedgerRuntime& runtime, QWidget* parent)
    : QScrollArea(parent), runtime_(runtime), model_(ImportModel::of(runtime)) {
    setObjectName("importView");
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    // Drops anywhere on the page reach the scroll area's viewport, which hands them to this view.
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    page_ = new QWidget;
    page_->setMaximumWidth(1400);
    // The page is as tall as its content at the view's width (the scroll area asks its height for that width, so the
    // cards are never squeezed) and no taller: its size hint, which measures every wrapped line at a narrower width
    // than the page's, is no floor, or the page would scroll hundreds of pixels past its last box.
    page_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    auto* layout = new QVBoxLayout(page_);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->setSpacing(20);

    layout->addWidget(new PageHeader("Import",
                                     "Add bank CSV, OFX or QFX files. Mossbridge shows exactly what it found, and "
                                     "nothing is saved until you choose Import.",
                                     page_));

    dropZone_ = new ImportDropZone(page_);
    layout->addWidget(dropZone_);
    connect(dropZone_->chooseButton(), &QPushButton::clicked, this, [this] { runtime_.setRequestFilePicker(true); });

    layouts_ = new QPushButton("Bank File Layouts…", page_);
    layout->addWidget(layouts_, 0, Qt::AlignLeft);
    connect(layouts_, &QPushButton::clicked, this, [this] { openLayouts(); });

    freshness_ = new AccountFreshnessView(runtime_, page_);
    layout->addWidget(freshness_);

    result_ = new QWidget(page_);
    auto* resultRow = new QHBoxLayout(result_);
    resultRow->setContentsMargins(0, 0, 0, 0);
    resultRow->addWidget(ImportStyle::symbolLabel("checkmark.circle.fill", 16, ImportStyle::Ink::accent, result_));
    // The result names the files imported, so it wraps rather than widen the page.
    resultText_ = new WrappingLabel({}, result_);
    resultText_->setTextFormat(Qt::PlainText);
    resultText_->setObjectName("lastResult");
    ImportStyle::setInk(resultText_, ImportStyle::Ink::accent);
    resultRow->addWidget(resultText_, 1);
    layout->addWidget(result_);

    pendingBox_ = new QWidget(page_);
    new QVBoxLayout(pendingBox_);
    pendingBox_->layout()->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pendingBox_);
    cardsLayout_ = new QVBoxLayout;
    cardsLayout_->setSpacing(16);
    layout->addLayout(cardsLayout_);

    importBar_ = new QGroupBox(page_);
    auto* bar = new QHBoxLayout(importBar_);
    bar->setSpacing(16);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    headline_ = new QLabel(importBar_);
    headline_->setFont(Theme::headlineFont());
    caption_ = ImportStyle::caption({}, importBar_);
    // While a commit runs: a moving bar (its steps take their time whole, so there is no count to fill it by).
    commitProgress_ = new QProgressBar(importBar_);
    commitProgress_->setObjectName("commitProgress");
    commitProgress_->setRange(0, 0);
    commitProgress_->setTextVisible(false);
    commitProgress_->setMaximumHeight(10);
    commitProgress_->setVisible(false);
    texts->addWidget(headline_);
    texts->addWidget(commitProgress_);
    texts->addWidget(caption_);
    bar->addLayout(texts, 1);
    // The buttons sit on a plain widget of their own, which holds the focus while they wait for the import (a group
    // box hands a focus given to it on to the next control).
    auto* buttons = new QWidget(importBar_);
    buttons->setObjectName("importBarButtons");
    auto* buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->setSpacing(bar->spacing());
    clear_ = new QPushButton("Clear", buttons);
    // It reads "Saving…" from the press until the import's outcome, at one width, keeping a focus beside it.
    import_ = new SavingButton("Import", buttons);
    AccentButtonStyle::apply(import_);
    // Ctrl+Return presses it whenever a click would, whatever it read before.
    import_->setKey(QKeySequence(Qt::CTRL | Qt::Key_Return));
    buttonRow->addWidget(clear_);
    buttonRow->addWidget(import_);
    bar->addWidget(buttons);
    layout->addWidget(importBar_);
    connect(clear_, &QPushButton::clicked, this, [this] { model_.clear(); });
    connect(import_, &QPushButton::clicked, this, [this] { commit(); });

    history_ = new RecentImportsSection(runtime_, page_);
    layout->addWidget(history_);
    connect(history_, &RecentImportsSection::undoRequested, this, [this](const ImportBatch& batch) { askToUndo(batch); });
    layout->addStretch(1);
    setWidget(page_);

    // The freshness panel and the history follow the ledger themselves, updating in place.
    connect(&runtime_, &LedgerRuntime::ledgerChanged, this, [this] { refresh(); });
    connect(&model_, &ImportModel::filesChanged, this, [this] { refresh(); });
    connect(&model_, &ImportModel::pendingChanged, this, [this] { refresh(); });
    connect(&model_, &ImportModel::lastResultChanged, this, [this] { refresh(); });
    connect(&model_, &ImportModel::committingChanged, this, [this] { refresh(); });
    // A step of the commit changes only the bar; the cards (whose plans may run to a hundred thousand rows) stay.
    connect(&model_, &ImportModel::commitStageChanged, this, [this] { refreshImportBar(); });
    connect(&model_, &ImportModel::mappingFileIDChanged, this, [this] { syncMappingSheet(); });
    // An import that lands shows its outcome, wherever the page was scrolled when Import was pressed.
    connect(&model_, &ImportModel::commitFinished, this, [this](bool saved) {
        if (saved) revealResult();
    });
    connect(&runtime_, &LedgerRuntime::requestFilePickerChanged, this, [this](bool request) {
        if (request) showFilePicker();
    });
    refresh();
    syncMappingSheet();
    if (runtime_.requestFilePicker()) showFilePicker();
}

ImportFileCard* ImportView::card(const UUID& fileID) const {
    const auto found = cards_.find(fileID);
    return found == cards_.end() ? nullptr : found->second;
}

std::vector<ImportFileCard*> ImportView::cards() const {
    std::vector<ImportFileCard*> ordered;
    for (const ImportFile& file : model_.files()) {
        if (ImportFileCard* c = card(file.id)) ordered.push_back(c);
    }
    return ordered;
}

void ImportView::syncCards() {
    // Pending files: one line each with the progress of its reading.
    auto* pending = static_cast<QVBoxLayout*>(pendingBox_->layout());
    ImportStyle::clearLayout(pending);
    for (const ImportModel::PendingFile& file : model_.pendingFiles()) {
        const QString& name = file.name;
        auto* line = new QFrame(pendingBox_);
        line->setFrameShape(QFrame::StyledPanel);
        auto* row = new QHBoxLayout(line);
        row->addWidget(ImportStyle::symbolLabel("doc.text", 18, ImportStyle::Ink::accent, line));
        auto* label = new ElidedLabel(name, 1, line);
        label->setFont(Theme::headlineFont());
        row->addWidget(label);
        auto* bar = new QProgressBar(line);
        bar->setRange(0, 0);
        bar->setMaximumWidth(160);
        bar->setMaximumHeight(10);
        bar->setTextVisible(false);
        row->addWidget(bar);
        const QString reading = file.lines ? "Reading and checking " + ImportStyle::count(*file.lines) +
                                                 (*file.lines == 1 ? " line…" : " lines…")
                                           : QString("Reading and checking every row…");
        auto* readingText = ImportStyle::caption(reading, line);
        readingText->setObjectName("readingProgress");
        row->addWidget(readingText, 1);
        pending->addWidget(line);
    }

    std::set<UUID> listed;
    for (const ImportFile& file : model_.files()) listed.insert(file.id);
    for (auto it = cards_.begin(); it != cards_.end();) {
        if (!listed.contains(it->first)) {
            // A focus on a card that goes (its file imported or removed) stays on the page, not on the next control.
            FocusHandover::release(it->second, page_);
            ImportStyle::discard(it->second);
            it = cards_.erase(it);
        } else {
            ++it;
        }
    }
    while (cardsLayout_->count() > 0) delete cardsLayout_->takeAt(0);
    for (const ImportFile& file : model_.files()) {
        ImportFileCard*& slot = cards_[file.id];
        if (!slot) slot = new ImportFileCard(runtime_, model_, file.id, page_);
        slot->refresh();
        cardsLayout_->addWidget(slot);
    }
}

void ImportView::refresh() {
    freshness_->setVisible(!runtime_.ledger().accounts.empty());
    result_->setVisible(model_.lastResult().has_value());
    resultText_->setText(model_.lastResult().value_or(QString()));
    syncCards();
    refreshImportBar();
    revealAdded();
}

void ImportView::refreshImportBar() {
    const std::size_t ready = model_.readyCount();
    const std::size_t waiting = model_.files().size() - ready;
    const bool committing = model_.isCommitting();
    if (model_.files().empty()) FocusHandover::release(importBar_, page_);
    importBar_->setVisible(!model_.files().empty());
    headline_->setText(QString::number(model_.totalToImport()) + " transactions ready from " +
                       QString::number(ready) + " file" + (ready == 1 ? "" : "s"));
    if (waiting > 0) {
        caption_->setText(QString::number(waiting) + " file" + (waiting == 1 ? " needs" : "s need") +
                          " a decision first (see above), or turn " + (waiting == 1 ? "it" : "them") + " off.");
    } else {
        caption_->setText("A backup is made before anything is saved, and every import can be undone.");
    }
    // While the import waits its turn or is written, Import reads "Saving…" and Clear is held; a focus on either
    // waits on the bar and comes back after the outcome.
    import_->setSaving(committing);
    if (!committing) import_->setEnabled(ready > 0);
    FocusHold::setEnabled(clear_, !committing, clear_->parentWidget());
    commitProgress_->setVisible(committing);
    if (committing) {
        const std::size_t n = model_.commitCount();
        headline_->setText("Importing " + ImportStyle::count(static_cast<std::int64_t>(n)) +
                           (n == 1 ? " transaction…" : " transactions…"));
        switch (model_.commitStage()) {
            case ImportModel::CommitStage::waiting:
                caption_->setText(kWaitingCaption);
                break;
            case ImportModel::CommitStage::backingUp:
                caption_->setText("Making a backup of your data first.");
                break;
            case ImportModel::CommitStage::importing:
                caption_->setText("Matching the rows with the transactions already saved.");
                break;
            case ImportModel::CommitStage::saving:
                caption_->setText("Saving to your data file.");
                break;
            case ImportModel::CommitStage::none:
                break;
        }
    }
}

void ImportView::commit() {
    if (!import_->isEnabled()) return;
    model_.commit(runtime_.defaults().value(kArchiveFolderKey).toString());
}

QString ImportView::pickerStartFolder(const QSettings& remembered) {
    return SaveDialog::rememberedFolder(remembered, kBankFileFolderKey);
}

void ImportView::showFilePicker() {
    if (picker_) return;
    picker_ = new QFileDialog(this, "Import Bank Files", pickerStartFolder(runtime_.defaults()));
    picker_->setAttribute(Qt::WA_DeleteOnClose);
    picker_->setFileMode(QFileDialog::ExistingFiles);
    picker_->setNameFilters({"Bank files (*.csv *.CSV *.tsv *.txt *.ofx *.OFX *.qfx *.QFX)", "All files (*)"});
    picker_->setWindowModality(Qt::WindowModal);
    connect(picker_, &QFileDialog::filesSelected, this, [this](const QStringList& files) {
        if (!files.isEmpty()) {
            runtime_.defaults().setValue(kBankFileFolderKey, QFileInfo(files.constFirst()).absolutePath());
            runtime_.defaults().sync();
        }
        addFiles(files);
    });
    connect(picker_, &QFileDialog::finished, this, [this] {
        // A request made right after closing opens a new picker, even before this one is deleted.
        picker_ = nullptr;
        runtime_.setRequestFilePicker(false);
    });
    picker_->open();
}

void ImportView::syncMappingSheet() {
    const auto& id = model_.mappingFileID();
    if (!id) {
        if (mapping_) mapping_->close();
        return;
    }
    if (mapping_) return;
    mapping_ = new ColumnMappingSheet(runtime_, model_, *id, this);
    mapping_->setAttribute(Qt::WA_DeleteOnClose);
    connect(mapping_, &QDialog::finished, this, [this] { model_.setMappingFileID(std::nullopt); });
    mapping_->open();
}

void ImportView::openLayouts() {
    if (layoutsSheet_) return;
    layoutsSheet_ = new ImportLayoutsSheet(runtime_, this);
    layoutsSheet_->setAttribute(Qt::WA_DeleteOnClose);
    layoutsSheet_->open();
}

// --- Undo ---

void ImportView::askToUndo(const ImportBatch& batch) {
    // Its undo already waits or is being written.
    if (model_.isUndoing(batch.id)) return;
    batchToUndo_ = batch;
    const ImportCounts& c = batch.counts;
    const std::int64_t count = c.imported + c.replacedPending + c.forcedDuplicates;
    delete undoDialog_;
    undoDialog_ = new QMessageBox(this);
    undoDialog_->setAttribute(Qt::WA_DeleteOnClose);
    undoDialog_->setIcon(QMessageBox::Warning);
    undoDialog_->setText("Undo this import?");
    undoDialog_->setInformativeText("Everything imported from " + q(batch.fileName) +
                                    " is removed, including any changes you made to those transactions. Pending "
                                    "charges it replaced come back. A backup of your data is made first, so you can "
                                    "get it all back by restoring that backup in Settings.");
    auto* remove = undoDialog_->addButton("Remove " + QString::number(count) + " transactions",
                                          QMessageBox::DestructiveRole);
    undoDialog_->addButton(QMessageBox::Cancel);
    undoDialog_->setWindowModality(Qt::WindowModal);
    connect(undoDialog_, &QMessageBox::buttonClicked, this, [this, remove](QAbstractButton* button) {
        if (button == remove) {
            confirmUndo();
        } else {
            cancelUndo();
        }
    });
    connect(undoDialog_, &QDialog::finished, this, [this] { batchToUndo_.reset(); });
    undoDialog_->open();
}

void ImportView::cancelUndo() {
    batchToUndo_.reset();
    if (undoDialog_) undoDialog_->close();
}

void ImportView::confirmUndo() {
    if (!batchToUndo_) return;
    const ImportBatch batch = *batchToUndo_;
    batchToUndo_.reset();
    if (undoDialog_) undoDialog_->close();
    // The model makes the backup and the write in their turn, and shows the sentence when it lands, also after this
    // screen is gone.
    model_.undoImport(batch);
}

// --- Drops ---

void ImportView::dragEnterEvent(QDragEnterEvent* event) {
    if (localFiles(event->mimeData()).isEmpty()) {
        event->ignore();
        return;
    }
    dropZone_->setTargeted(true);
    event->acceptProposedAction();
}

void ImportView::dragLeaveEvent(QDragLeaveEvent* event) {
    dropZone_->setTargeted(false);
    QScrollArea::dragLeaveEvent(event);
}

void ImportView::dropEvent(QDropEvent* event) {
    dropZone_->setTargeted(false);
    const QStringList paths = localFiles(event->mimeData());
    if (paths.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    addFiles(paths);
}

void ImportView::addFiles(const QStringList& paths) {
    filesSeen_.clear();
    for (const ImportFile& file : model_.files()) filesSeen_.insert(file.id);
    reveal_ = Reveal::reading;
    model_.add(paths);
    revealAdded();
}

void ImportView::revealResult() {
    // Once the page has laid out what the import took away and added: the outcome's line in view, a little below
    // the view's top when the page has to scroll for it.
    QTimer::singleShot(0, this, [this] {
        if (!result_->isVisible()) return;
        for (int pass = 0; pass < 12; ++pass) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // The page moves to show it: blank room it kept for a field while the import waited goes with that move.
        FieldPlace::dropRoom(this);
        ensureWidgetVisible(result_, 0, 24);
    });
}

void ImportView::revealAdded() {
    if (reveal_ == Reveal::nothing) return;
    // The first card of the files added that has not been shown yet; else, once, the reading line.
    QWidget* target = nullptr;
    for (const ImportFile& file : model_.files()) {
        if (!filesSeen_.insert(file.id).second) continue;
        if (!target) target = card(file.id);
    }
    const bool reading = model_.pendingAnalyses() > 0;
    if (!target && reading && reveal_ == Reveal::reading) target = pendingBox_;
    reveal_ = reading ? Reveal::awaitingCards : Reveal::nothing;
    if (!target) return;
    // Once the page has laid the new rows out: their top a little below the viewport's, unless it is in sight.
    QTimer::singleShot(0, this, [this, target = QPointer<QWidget>(target)] {
        if (!target || !target->isVisible()) return;
        const int top = target->mapTo(page_, QPoint(0, 0)).y();
        const int shown = verticalScrollBar()->value();
        if (top >= shown && top + 48 <= shown + viewport()->height()) return;
        verticalScrollBar()->setValue(top - 24);
    });
}

}  // namespace mossbridge
