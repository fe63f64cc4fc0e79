#pragma once

// The Import screen: bank files are dropped anywhere on it or picked in the open panel, each shows as a card with
// its preview and decisions, and one button imports every ready file. It also opens the bank file layouts and
// column-mapping sheets, shows how current each account is, reports the last import, lists earlier imports and
// undoes one after a confirmation.
//
// The screen keeps almost no state: the files live in the runtime's import model and survive leaving the
// screen. Undoing an import is asked for here and made by the model (see ImportModel.h), after a
// "before-undo-import" backup, because an undo also removes whatever the user later changed on those transactions;
// its sentence reaches the user even when they left this screen before it landed. The open panel
// starts in the folder of the last bank file chosen in it, kept in the runtime's settings (so the demo workspace
// remembers apart from the user), else in Documents, else in the home folder. An import that lands shows its
// outcome: wherever the page was scrolled when Import was pressed, the line that tells it comes into view.

#include <map>
#include <optional>
#include <set>

#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QVBoxLayout>

#include "Controls/SavingButton.h"
#include "Import/ColumnMappingSheet.h"
#include "Import/ImportLibraryView.h"
#include "Records/ImportRecords.h"
#include "Values/UUID.h"

namespace mossbridge {

class ImportFileCard;
class ImportModel;
class LedgerRuntime;
class RecentImportsSection;

// The dashed drop area at the top of the screen.
class ImportDropZone : public QWidget {
    Q_OBJECT

public:
    explicit ImportDropZone(QWidget* parent = nullptr);
    void setTargeted(bool targeted);
    bool isTargeted() const { return targeted_; }
    QPushButton* chooseButton() const { return choose_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool targeted_ = false;
    QPushButton* choose_;
};

class ImportView : public QScrollArea {
    Q_OBJECT

public:
    static constexpr const char* kArchiveFolderKey = "Mossbridge.archiveFolder";
    static constexpr const char* kBankFileFolderKey = "Mossbridge.lastBankFileFolder";
    // The import bar's caption while the import waits for the writes before it.
    static constexpr const char* kWaitingCaption = "Waiting for the changes before it to be saved.";

    // The folder the open panel starts in, by the rule above.
    static QString pickerStartFolder(const QSettings& remembered);

    explicit ImportView(LedgerRuntime& runtime, QWidget* parent = nullptr);

    ImportModel& model() const { return model_; }
    ImportDropZone* dropZone() const { return dropZone_; }
    QPushButton* importButton() const { return import_; }
    QPushButton* clearButton() const { return clear_; }
    QPushButton* layoutsButton() const { return layouts_; }
    QLabel* resultLabel() const { return resultText_; }
    QLabel* importBarHeadline() const { return headline_; }
    QLabel* importBarCaption() const { return caption_; }
    QGroupBox* importBar() const { return importBar_; }
    // The import bar's progress while a commit runs.
    QProgressBar* commitProgress() const { return commitProgress_; }
    AccountFreshnessView* freshness() const { return freshness_; }
    RecentImportsSection* history() const { return history_; }
    ImportFileCard* card(const UUID& fileID) const;
    std::vector<ImportFileCard*> cards() const;
    QFileDialog* filePicker() const { return picker_; }
    ColumnMappingSheet* mappingSheet() const { return mapping_; }
    ImportLayoutsSheet* layoutsSheet() const { return layoutsSheet_; }
    QMessageBox* undoDialog() const { return undoDialog_; }
    const std::optional<ImportBatch>& batchToUndo() const { return batchToUndo_; }

    // Asks to undo a batch (the history's button).
    void askToUndo(const ImportBatch& batch);
    // Undoes the batch being confirmed (the model's backup, then one save, in their turn).
    void confirmUndo();
    void cancelUndo();
    void openLayouts();
    void commit();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void refresh();
    void refreshImportBar();
    void syncCards();
    void syncMappingSheet();
    void showFilePicker();
    // Files the user chose or dropped: once when they start being read, and once when their cards come, the page
    // scrolls to them where they lie out of sight (below the account freshness list, on a household of many
    // accounts); a refresh for a save made meanwhile scrolls nothing.
    void addFiles(const QStringList& paths);
    void revealAdded();
    void revealResult();

    LedgerRuntime& runtime_;
    ImportModel& model_;
    QWidget* page_;
    ImportDropZone* dropZone_;
    QPushButton* layouts_;
    AccountFreshnessView* freshness_;
    QWidget* result_;
    QLabel* resultText_;
    QVBoxLayout* cardsLayout_;
    QWidget* pendingBox_;
    std::map<UUID, ImportFileCard*> cards_;
    QGroupBox* importBar_;
    QLabel* headline_;
    QLabel* caption_;
    QProgressBar* commitProgress_;
    QPushButton* clear_;
    SavingButton* import_;
    RecentImportsSection* history_;
    QPointer<QFileDialog> picker_;
    QPointer<ColumnMappingSheet> mapping_;
    QPointer<ImportLayoutsSheet> layoutsSheet_;
    QPointer<QMessageBox> undoDialog_;
    std::optional<ImportBatch> batchToUndo_;
    enum class Reveal { nothing, reading, awaitingCards };
    Reveal reveal_ = Reveal::nothing;
    std::set<UUID> filesSeen_;  // the files listed before the last adding, and the added ones shown since
};

}  // namespace mossbridge
