#pragma once

// The sheet in which the user picks one of the three PDF styles before saving a report.
//
// Each style is a row with a miniature page of it, its name and what it is for; the selected row is outlined and
// filled in the accent and carries the filled check mark. The sheet opens on the remembered style (signature
// when none is remembered or the stored text is not one of the three names exactly). "Save PDF…" remembers the
// style, closes the sheet and only then, on a later turn of the event loop, hands the style to the export, so
// the file dialog never opens on top of the sheet and a cancelled dialog still leaves the new choice
// remembered. Cancel remembers nothing.

#include <functional>

#include <QDialog>

#include "MossbridgePDF/PDFReportContent.h"

class QAbstractButton;
class QLabel;

namespace mossbridge {

class LedgerRuntime;

// A miniature page of a style, in the print accent of the current skin.
class PDFStyleSwatch : public QWidget {
    Q_OBJECT

public:
    PDFStyleSwatch(PDFReportStyle style, QWidget* parent);
    QSize sizeHint() const override { return {62, 76}; }
    // The print accent the miniature is drawn in.
    static QColor printAccent();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PDFReportStyle style_;
};

class PDFExportSheet : public QDialog {
    Q_OBJECT

public:
    PDFExportSheet(LedgerRuntime& runtime, std::function<void(PDFReportStyle)> exportAction, QWidget* parent);
    PDFReportStyle style() const { return style_; }
    void select(PDFReportStyle style);
    void savePDF();
    // The row of a style, in the order of the styles.
    QAbstractButton* row(PDFReportStyle style) const;

private:
    LedgerRuntime& runtime_;
    PDFReportStyle style_ = PDFReportStyle::signature;
    std::function<void(PDFReportStyle)> export_;
    std::vector<QAbstractButton*> rows_;
    std::vector<QLabel*> marks_;
};

}  // namespace mossbridge
