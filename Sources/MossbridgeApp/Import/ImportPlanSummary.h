#pragma once

// The preview of one file's import plan inside its card: the figures, the rows held back as possible
// duplicates (each can be brought in), the rows that couldn't be read (with the switch that skips them) and the
// first rows as read. It saves nothing: its switches change the file in the import model.
//
// The summary is built for one plan; the card makes a new one whenever the file's plan is replaced, and calls
// `refresh` for everything else. The held-back and unreadable rows are listed in full, in item views that draw
// only the rows on screen, so a file of a hundred thousand of them opens as fast as one of ten. The lists are
// made when their group is first opened.

#include <string>

#include <QCheckBox>
#include <QLabel>
#include <QWidget>

#include "Import/ImportPlan.h"
#include "Import/ImportStyle.h"
#include "Values/UUID.h"

namespace mossbridge {

class HeldBackRowsModel;
class ImportModel;
class ImportRowList;
class LedgerRuntime;

class ImportPlanSummary : public QWidget {
    Q_OBJECT

public:
    // How many rows of a long list show before it scrolls inside.
    static constexpr int kVisibleListRows = 8;

    ImportPlanSummary(LedgerRuntime& runtime, ImportModel& model, const UUID& fileID, ImportPlan plan,
                      std::string currency, QWidget* parent = nullptr);
    // Puts the switches in line with the live file.
    void refresh();

    // The figure shown under a title ("Rows in file", "New", …); empty for an unknown title.
    QString figure(const QString& title) const;

    // The two long lists' groups (null when the plan has none of those rows) and, once a group was opened, its
    // list and, for the unreadable rows, the switch that skips them.
    ImportStyle::Disclosure* heldBackGroup() const { return heldBackGroup_; }
    ImportStyle::Disclosure* issuesGroup() const { return issuesGroup_; }
    ImportRowList* heldBackList() const { return heldBackList_; }
    ImportRowList* issuesList() const { return issuesList_; }
    QCheckBox* skipSwitch() const { return skipSwitch_; }
    // "You imported this exact file on …", or null for a first import.
    QLabel* previousImportLabel() const { return previousImport_; }
    // The note on texts that were cut, or null.
    QLabel* cutTextNote() const { return cutTextNote_; }

private:
    QWidget* statsGrid();
    QWidget* possibleDuplicates();
    QWidget* issues();
    QWidget* previewRows();
    QString existingText(const PlannedRow& row) const;

    LedgerRuntime& runtime_;
    ImportModel& model_;
    UUID fileID_;
    ImportPlan plan_;
    std::string currency_;
    ImportStyle::Disclosure* heldBackGroup_ = nullptr;
    ImportStyle::Disclosure* issuesGroup_ = nullptr;
    ImportRowList* heldBackList_ = nullptr;
    HeldBackRowsModel* heldBackRows_ = nullptr;
    ImportRowList* issuesList_ = nullptr;
    QCheckBox* skipSwitch_ = nullptr;
    QLabel* previousImport_ = nullptr;
    QLabel* cutTextNote_ = nullptr;
};

}  // namespace mossbridge
