#include "Reports/PDFExportSheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace mossbridge {

namespace {

QString text(std::string_view value) { return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())); }

}  // namespace

PDFExportSheet::PDFExportSheet(PDFReportStyle initial, std::function<void(PDFReportStyle)> exportAction,
                               QWidget* parent)
    : QDialog(parent), style_(initial), export_(std::move(exportAction)) {
    setObjectName(QStringLiteral("pdfExportSheet"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(540);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(18);
    auto* title = new QLabel(QStringLiteral("Choose a report style"), this);
    QFont font = title->font();
    font.setPixelSize(20);
    font.setBold(true);
    title->setFont(font);
    layout->addWidget(title);
    auto* intro = new QLabel(
        QStringLiteral("All three styles include the same figures, selected people or cards, and report notes."), this);
    intro->setWordWrap(true);
    intro->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(intro);
    for (auto style : kAllPDFReportStyles) {
        auto* row = new QPushButton(this);
        row->setCheckable(true);
        row->setAutoExclusive(true);
        row->setObjectName(text(PDFReportStyles::rawValue(style)));
        row->setText(text(PDFReportStyles::name(style)) + QStringLiteral("\n") + text(PDFReportStyles::detail(style)));
        row->setAccessibleName(text(PDFReportStyles::name(style)) + QStringLiteral(". ") +
                               text(PDFReportStyles::detail(style)));
        row->setMinimumHeight(64);
        row->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 12px; border-radius: 10px; }"));
        connect(row, &QPushButton::clicked, this, [this, style] { select(style); });
        layout->addWidget(row);
        rows_.push_back(row);
    }
    auto* bottom = new QHBoxLayout;
    auto* note = new QLabel(QStringLiteral("Letter size \u00B7 Multiple pages as needed"), this);
    note->setForegroundRole(QPalette::PlaceholderText);
    bottom->addWidget(note);
    bottom->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto* save = new QPushButton(QStringLiteral("Save PDF\u2026"), this);
    save->setObjectName(QStringLiteral("savePDF"));
    save->setDefault(true);
    bottom->addWidget(cancel);
    bottom->addWidget(save);
    layout->addLayout(bottom);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save, &QPushButton::clicked, this, &PDFExportSheet::savePDF);
    select(initial);
}

void PDFExportSheet::select(PDFReportStyle style) {
    style_ = style;
    for (std::size_t i = 0; i < rows_.size(); ++i) rows_[i]->setChecked(kAllPDFReportStyles[i] == style);
}

void PDFExportSheet::savePDF() {
    accept();
    // The export runs once the sheet has gone; it owns copies of what it needs.
    QTimer::singleShot(0, parent(), [action = export_, style = style_] {
        if (action) action(style);
    });
}

}  // namespace mossbridge
