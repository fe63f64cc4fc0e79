#pragma once

// The sheet in which the user picks one of the three PDF styles before saving a report.
//
// It opens on the style last saved (signature when none is remembered). "Save PDF…" closes the sheet and only
// then, on a later turn of the event loop, hands the style to the export, so the file dialog never opens on top
// of the sheet. The style is remembered by the export once a PDF has actually been written, so a cancelled file
// dialog leaves the earlier choice in place.

#include <functional>

#include <QDialog>

#include "MossbridgePDF/PDFReportContent.h"

class QAbstractButton;

namespace mossbridge {

class PDFExportSheet : public QDialog {
    Q_OBJECT

public:
    PDFExportSheet(PDFReportStyle initial, std::function<void(PDFReportStyle)> exportAction, QWidget* parent);
    PDFReportStyle style() const { return style_; }
    void select(PDFReportStyle style);
    void savePDF();

private:
    PDFReportStyle style_;
    std::function<void(PDFReportStyle)> export_;
    std::vector<QAbstractButton*> rows_;
};

}  // namespace mossbridge
