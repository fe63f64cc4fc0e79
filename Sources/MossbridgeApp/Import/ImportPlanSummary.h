#pragma once

// The preview of one file's import plan inside its card: the figures, the rows held back as possible
// duplicates (each can be brought in), the rows that couldn't be read (with the switch that skips them) and the
// first rows as read. It saves nothing: its switches change the file in the import model.
//
// The summary is built for one plan; the card makes a new one whenever the file's plan is replaced, and calls
// `refresh` for everything else. Long lists are built only when their group is opened, and at most
// `kListedRows` rows of each are made.

#include <string>

#include <QCheckBox>
#include <QWidget>

#include "Import/ImportPlan.h"
#include "Values/UUID.h"

namespace mossbridge {

class ImportModel;
class LedgerRuntime;

class ImportPlanSummary : public QWidget {
    Q_OBJECT

public:
    static constexpr int kListedRows = 500;

    ImportPlanSummary(LedgerRuntime& runtime, ImportModel& model, const UUID& fileID, ImportPlan plan,
                      std::string currency, QWidget* parent = nullptr);
    // Puts the switches in line with the live file.
    void refresh();

    // The figure shown under a title ("Rows in file", "New", …); empty for an unknown title.
    QString figure(const QString& title) const;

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
    QCheckBox* skipSwitch_ = nullptr;
};

}  // namespace mossbridge
