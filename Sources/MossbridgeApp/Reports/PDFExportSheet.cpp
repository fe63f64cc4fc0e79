/*
 * Lets the user pick one of the PDF report styles and then starts the export with it. The
 * constructor builds a checkable row per style, each with a small painted preview, and selects the
 * remembered style. A click on a row goes through select, which alone keeps the rows exclusive and
 * their marks in step. Saving remembers the style, closes the sheet and hands the style to the
 * export callback on a later turn of the event loop; cancelling does neither.
 */
#include "Reports/PDFExportSheet.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "Appearance/FocusFrame.h"
#include "Appearance/LedgerStyle.h"
#include "Appearance/LiveInk.h"
#include "Appearance/SkinStore.h"
#include "Appearance/Theme.h"
#include "Controls/SheetKeys.h"
#include "MossbridgePDF/PDFPalette.h"
#include "Reports/ReportExports.h"

namespace mossbridge {

namespace {

// A string_view need not end in a null character, so the length is passed along with the pointer.
QString text(std::string_view value) { return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())); }

QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

// One style's row: the whole rounded rectangle is the button; it paints its own background and outline, in the
// accent while selected.
class StyleRow : public QAbstractButton {
public:
    // Being checkable only gives the row an on and off state; nothing here ties it to the other
    // rows, so the sheet sets the state of each one itself.
    explicit StyleRow(QWidget* parent) : QAbstractButton(parent) {
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }
    QSize sizeHint() const override { return layout() != nullptr ? layout()->sizeHint() : QSize(480, 100); }
    QSize minimumSizeHint() const override {
        return layout() != nullptr ? layout()->minimumSize() : QSize(240, 100);
    }
    // The detail wraps: the row is as tall as its text needs at its width.
    bool hasHeightForWidth() const override { return layout() != nullptr && layout()->hasHeightForWidth(); }
    // A result of -1 is Qt's way of saying that the height does not depend on the width.
    int heightForWidth(int width) const override {
        return layout() != nullptr ? layout()->totalHeightForWidth(width) : -1;
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor secondary = palette().color(QPalette::PlaceholderText);
        const QColor accent = Theme::accent();
        // The half-pixel inset centres the one-pixel outline on whole pixels; on the bare edge,
        // antialiasing would smear it over two and clip the outer half.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(isChecked() ? accent : withAlpha(secondary, 0.2), 1));
        painter.setBrush(isChecked() ? withAlpha(accent, 0.07) : withAlpha(secondary, 0.03));
        painter.drawRoundedRect(box, 10, 10);
        FocusFrame::paint(painter, *this, rect().adjusted(2, 2, -2, -2), palette().color(QPalette::Window));
    }
};

}  // namespace

// --- Swatch ---

PDFStyleSwatch::PDFStyleSwatch(PDFReportStyle style, QWidget* parent) : QWidget(parent), style_(style) {
    setFixedSize(62, 76);
    setAccessibleName(QString());
}

// Takes the accent from the print palette of the current skin, not from the screen theme, and
// falls back to the standard palette when the skin has none. It is read at each paint, so a
// repaint picks up a changed skin.
QColor PDFStyleSwatch::printAccent() {
    const auto palette = PDFPalette::forSkin(rawValue(SkinStore::shared().preference().skin))
                             .value_or(PDFPalette::standard());
    return QColor::fromRgbF(static_cast<float>(palette.accent.red), static_cast<float>(palette.accent.green),
                            static_cast<float>(palette.accent.blue));
}

void PDFStyleSwatch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor c = printAccent();
    // The page: white, with a faint grey outline.
    painter.fillRect(rect(), Qt::white);
    painter.setPen(QPen(withAlpha(Qt::gray, 0.25), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    painter.setPen(Qt::NoPen);

    const qreal left = 6;
    // Six pixels are left free on both sides: the fixed width of 62 leaves 50 for the content.
    // From here on, y is the top of the next element, and each step adds that element's height and
    // a gap of 5.
    const qreal width = this->width() - 12;
    qreal y = 6;
    if (style_ == PDFReportStyle::everyday) {
        painter.fillRect(QRectF(left, y, width, 9), c);
        y += 9 + 5;
    }
    // The heading.
    const QFont heading = style_ == PDFReportStyle::signature
                              ? Theme::withWeight(Theme::serif(Theme::caption2Font()), QFont::DemiBold)
                              : Theme::withWeight(Theme::miniatureFont(), QFont::Bold);
    painter.setFont(heading);
    painter.setPen(c);
    const QFontMetricsF metrics(heading);
    const QString title = style_ == PDFReportStyle::precision ? QStringLiteral("REPORT") : QStringLiteral("Report");
    // Drawing text at a point places its baseline there, so the ascent is added to make y the top
    // of the line.
    painter.drawText(QPointF(left, y + metrics.ascent()), title);
    y += metrics.height() + 5;
    painter.setPen(Qt::NoPen);
    // Three blocks sharing the width.
    const qreal block = (width - 2 * 3) / 3;
    painter.setBrush(withAlpha(c, 0.15));
    for (int i = 0; i < 3; ++i) {
        const QRectF r(left + i * (block + 3), y, block, 9);
        if (style_ == PDFReportStyle::everyday) {
            painter.drawRoundedRect(r, 2, 2);
        } else {
            painter.drawRect(r);
        }
    }
    y += 9 + 5;
    // Three lines of a table: a short label and a value getting shorter.
    for (int row = 0; row < 3; ++row) {
        painter.setBrush(withAlpha(c, 0.15));
        // The label is 2 high and the value 3, so the half pixel centres one on the other.
        painter.drawRect(QRectF(left, y + 0.5, 12, 2));
        painter.setBrush(withAlpha(c, 0.6));
        // The values are 24, 19 and 14 long; the longest ends at 6 + 15 + 24 = 45, inside the
        // right margin at 56.
        painter.drawRect(QRectF(left + 12 + 3, y, 24 - 5 * row, 3));
        y += 3 + 5;
    }
}

// --- Sheet ---

PDFExportSheet::PDFExportSheet(LedgerRuntime& runtime, std::function<void(PDFReportStyle)> exportAction,
                               QWidget* parent)
    : QDialog(parent), runtime_(runtime), export_(std::move(exportAction)) {
    setObjectName(QStringLiteral("pdfExportSheet"));
    SheetKeys::followReturnRule(this);
    setWindowModality(Qt::WindowModal);
    // Only the width is fixed, so the height can follow the wrapped detail texts.
    setFixedWidth(540);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(18);
    auto* title = new QLabel(QStringLiteral("Choose a report style"), this);
    title->setFont(Theme::withWeight(Theme::title2Font(), QFont::DemiBold));
    layout->addWidget(title);
    auto* intro = new QLabel(
        QStringLiteral("All three styles include the same figures, selected people or cards, and report notes."), this);
    intro->setWordWrap(true);
    intro->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(intro);
    const QString check = Theme::symbolText("checkmark.circle.fill");
    const QString circle = Theme::symbolText("circle");
    for (auto style : kAllPDFReportStyles) {
        auto* row = new StyleRow(this);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        row->setSizePolicy(policy);
        row->setObjectName(text(PDFReportStyles::rawValue(style)));
        row->setAccessibleName(text(PDFReportStyles::name(style)) + QStringLiteral(". ") +
                               text(PDFReportStyles::detail(style)));
        auto* cells = new QHBoxLayout(row);
        cells->setContentsMargins(12, 12, 12, 12);
        cells->setSpacing(14);
        auto* swatch = new PDFStyleSwatch(style, row);
        // The swatch and the labels let the mouse through, so a press anywhere in the row reaches
        // the button beneath them.
        swatch->setAttribute(Qt::WA_TransparentForMouseEvents);
        cells->addWidget(swatch, 0, Qt::AlignVCenter);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(5);
        auto* name = new QLabel(text(PDFReportStyles::name(style)), row);
        name->setFont(Theme::headlineFont());
        name->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(name);
        auto* detail = new QLabel(text(PDFReportStyles::detail(style)), row);
        detail->setFont(Theme::calloutFont());
        detail->setForegroundRole(QPalette::PlaceholderText);
        detail->setWordWrap(true);
        detail->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(detail);
        cells->addLayout(texts, 1);
        cells->addSpacing(4);
        auto* mark = new QLabel(row);
        mark->setObjectName(QStringLiteral("styleMark"));
        mark->setFont(Theme::symbolFont(20));
        mark->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Both texts are kept on the label, so select can swap them without looking up symbols
        // again. Where the theme has no symbol text, a plain circle character is used.
        mark->setProperty("checkedText", check.isEmpty() ? QStringLiteral("\u25C9") : check);
        mark->setProperty("uncheckedText", circle.isEmpty() ? QStringLiteral("\u25CB") : circle);
        if (check.isEmpty()) mark->setFont(Theme::bodyFont());
        cells->addWidget(mark, 0, Qt::AlignVCenter);
        // The style is captured by value because the loop variable is gone by the time of a click.
        connect(row, &QAbstractButton::clicked, this, [this, style] { select(style); });
        layout->addWidget(row);
        // Rows and marks are added together in the order of kAllPDFReportStyles. The row lookup
        // and select use one index for all three, so the order must stay the same.
        rows_.push_back(row);
        marks_.push_back(mark);
    }
    auto* bottom = new QHBoxLayout;
    auto* note = new QLabel(QStringLiteral("Letter size \u00B7 Multiple pages as needed"), this);
    note->setFont(Theme::captionFont());
    note->setForegroundRole(QPalette::PlaceholderText);
    bottom->addWidget(note);
    bottom->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancelPDF"));
    auto* save = new QPushButton(QStringLiteral("Save PDF\u2026"), this);
    save->setObjectName(QStringLiteral("savePDF"));
    save->setDefault(true);
    AccentButtonStyle::apply(save);
    bottom->addWidget(cancel);
    bottom->addWidget(save);
    layout->addLayout(bottom);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save, &QPushButton::clicked, this, &PDFExportSheet::savePDF);
    // Has to come after the loop, as it works on the finished rows; it also sets style_, which
    // decides the row that gets the focus below.
    select(ReportExports::rememberedStyle(runtime_));
    // The sheet opens on its one field, the chosen style, as a row of tabs does on its chosen tab; Return is
    // still "Save PDF…", the sheet's default button.
    row(style_)->setFocus();
}

QAbstractButton* PDFExportSheet::row(PDFReportStyle style) const {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (kAllPDFReportStyles[i] == style) return rows_[i];
    }
    // No row stands for this style.
    return nullptr;
}

void PDFExportSheet::select(PDFReportStyle style) {
    style_ = style;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const bool selected = kAllPDFReportStyles[i] == style;
        // A click on the row already chosen has just unchecked it, since checkable buttons toggle;
        // setting the state here turns it back on.
        rows_[i]->setChecked(selected);
        QLabel* mark = marks_[i];
        mark->setText(mark->property(selected ? "checkedText" : "uncheckedText").toString());
        if (selected) {
            mark->setForegroundRole(QPalette::WindowText);
            // The accent is passed as a function, not as a colour worked out now. An unselected
            // mark drops this ink before it takes the secondary colour.
            setInk(mark, &Theme::accent);
        } else {
            clearInk(mark);
            mark->setForegroundRole(QPalette::PlaceholderText);
        }
        rows_[i]->update();
    }
}

void PDFExportSheet::savePDF() {
    // The choice is remembered only on this path, so cancelling leaves the earlier one in place.
    ReportExports::rememberStyle(runtime_, style_);
    // The timer below uses the parent as its context: the export does not depend on the sheet
    // still existing, but is dropped if the parent is destroyed first.
    accept();
    // The export runs once the sheet has gone; it owns copies of what it needs.
    QTimer::singleShot(0, parent(), [action = export_, style = style_] {
        // Calling an empty std::function would throw, so a sheet made without an export action
        // just closes.
        if (action) action(style);
    });
}

}  // namespace mossbridge
