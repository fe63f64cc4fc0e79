#include "Import/ImportPlanSummary.h"

#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

#include "Import/ImportModel.h"
#include "Import/ImportStyle.h"
#include "Runtime/LedgerRuntime.h"
#include "Values/LocalDate.h"

namespace mossbridge {

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }
QString q(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QString importTime(Date when) {
    const QDateTime time = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(when.unixSeconds()));
    return QLocale().toString(time.toLocalTime(), QLocale::ShortFormat);
}

QWidget* stat(const QString& title, const QString& value) {
    auto* box = new QWidget;
    box->setObjectName("stat:" + title);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto* titleLabel = ImportStyle::caption(title);
    auto* valueLabel = new QLabel(value);
    valueLabel->setObjectName("value");
    valueLabel->setFont(ImportStyle::textFont(14, QFont::Medium));
    layout->addWidget(titleLabel);
    layout->addWidget(valueLabel);
    return box;
}

}  // namespace

ImportPlanSummary::ImportPlanSummary(LedgerRuntime& runtime, ImportModel& model, const UUID& fileID, ImportPlan plan,
                                     std::string currency, QWidget* parent)
    : QWidget(parent), runtime_(runtime), model_(model), fileID_(fileID), plan_(std::move(plan)),
      currency_(std::move(currency)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    if (plan_.previousImport) {
        auto* row = new QHBoxLayout;
        row->addWidget(ImportStyle::symbolLabel("clock.arrow.circlepath", 14, ImportStyle::secondary(this)));
        auto* text = ImportStyle::caption("You imported this exact file on " + importTime(plan_.previousImport->importedAt) +
                                          ". Rows already saved are skipped.");
        text->setObjectName("previousImport");
        row->addWidget(text, 1);
        layout->addLayout(row);
    }
    layout->addWidget(statsGrid());
    if (!plan_.possibleDuplicates().empty()) layout->addWidget(possibleDuplicates());
    if (!plan_.issues.empty()) layout->addWidget(issues());
    layout->addWidget(previewRows());
    refresh();
}

QWidget* ImportPlanSummary::statsGrid() {
    auto* grid = new QWidget;
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(28);
    layout->setVerticalSpacing(6);
    const ImportPlan::Totals totals = plan_.totals();
    const auto count = [](std::size_t n) { return QString::number(n); };
    QString dates = QString::fromUtf8("\u2014");
    if (const auto first = plan_.firstDate(), last = plan_.lastDate(); first && last) {
        dates = q(DateText::medium(*first)) + QString::fromUtf8(" \u2013 ") + q(DateText::medium(*last));
    }
    layout->addWidget(stat("Rows in file", count(plan_.rows.size() + plan_.issues.size())), 0, 0);
    layout->addWidget(stat("New", count(plan_.newCount())), 0, 1);
    layout->addWidget(stat("Already saved", count(plan_.duplicateCount())), 0, 2);
    layout->addWidget(stat("Replace pending", count(plan_.replacesPendingCount())), 0, 3);
    layout->addWidget(stat("Held for you", count(plan_.possibleDuplicates().size())), 1, 0);
    layout->addWidget(stat("Couldn't read", count(plan_.issues.size())), 1, 1);
    layout->addWidget(stat("Money in", ImportStyle::money(totals.moneyIn, currency_)), 1, 2);
    layout->addWidget(stat("Money out", ImportStyle::money(totals.moneyOut, currency_)), 1, 3);
    layout->addWidget(stat("Dates", dates), 2, 0, 1, 2);
    layout->addWidget(stat("Blank or summary lines", QString::number(plan_.blankLines + plan_.skippedLines)), 2, 2);
    layout->setColumnStretch(4, 1);
    return grid;
}

QString ImportPlanSummary::figure(const QString& title) const {
    const auto* box = findChild<QWidget*>("stat:" + title);
    if (!box) return {};
    const auto* value = box->findChild<QLabel*>("value");
    return value ? value->text() : QString();
}

QString ImportPlanSummary::existingText(const PlannedRow& row) const {
    if (!row.disposition.isPossibleDuplicate() || !row.disposition.transactionID) return {};
    const LedgerTransaction* saved = runtime_.ledger().transaction(row.disposition.transactionID);
    if (!saved) return {};
    return "Already saved: " + q(DateText::medium(saved->date)) + QString::fromUtf8(" \u00B7 ") +
           q(saved->rawDescription);
}

QWidget* ImportPlanSummary::possibleDuplicates() {
    const std::vector<PlannedRow> held = plan_.possibleDuplicates();
    const QString title = "Possible duplicates held back (" + QString::number(held.size()) + ")";
    return new ImportStyle::Disclosure(title, [this, held]() {
        auto* box = new QWidget;
        auto* layout = new QVBoxLayout(box);
        layout->setContentsMargins(0, 6, 0, 0);
        layout->setSpacing(8);
        layout->addWidget(ImportStyle::caption(
            "These look like transactions you already have, but aren't exact matches (the bank may have reworded "
            "them). They're not imported unless you turn them on."));
        const ImportFile* live = model_.file(fileID_);
        int shown = 0;
        for (const PlannedRow& row : held) {
            if (shown++ == kListedRows) {
                layout->addWidget(ImportStyle::caption("Showing the first " + QString::number(kListedRows) + " of " +
                                                       QString::number(held.size()) + "."));
                break;
            }
            auto* line = new QHBoxLayout;
            auto* toggle = new QCheckBox(q(DateText::medium(row.row.date())) + QString::fromUtf8(" \u00B7 ") +
                                         q(row.row.description()));
            toggle->setObjectName("forced:" + QString::number(row.row.line()));
            toggle->setChecked(live && live->forcedLines.contains(row.row.line()));
            const std::int64_t lineNumber = row.row.line();
            connect(toggle, &QCheckBox::toggled, this,
                    [this, lineNumber](bool on) { model_.setForced(fileID_, lineNumber, on); });
            auto* texts = new QVBoxLayout;
            texts->setSpacing(2);
            texts->addWidget(toggle);
            if (const QString existing = existingText(row); !existing.isEmpty()) {
                texts->addWidget(ImportStyle::caption(existing));
            }
            line->addLayout(texts, 1);
            line->addWidget(ImportStyle::moneyLabel(row.row.amount(), currency_), 0, Qt::AlignTop);
            layout->addLayout(line);
        }
        return box;
    });
}

QWidget* ImportPlanSummary::issues() {
    const QString title = "Rows Mossbridge couldn't read (" + QString::number(plan_.issues.size()) + ")";
    auto* section = new QWidget;
    auto* layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(new ImportStyle::Disclosure(title, [this]() {
        auto* box = new QWidget;
        auto* list = new QVBoxLayout(box);
        list->setContentsMargins(0, 6, 0, 0);
        list->setSpacing(8);
        int shown = 0;
        for (const RowIssue& issue : plan_.issues) {
            if (shown++ == kListedRows) {
                list->addWidget(ImportStyle::caption("Showing the first " + QString::number(kListedRows) + " of " +
                                                     QString::number(plan_.issues.size()) + "."));
                break;
            }
            auto* reason = new QLabel("Line " + QString::number(issue.line) + ": " + q(issue.reason));
            reason->setWordWrap(true);
            auto* raw = ImportStyle::caption(q(issue.rawText));
            raw->setFont(QFont("DejaVu Sans Mono", 11));
            raw->setTextInteractionFlags(Qt::TextSelectableByMouse);
            raw->setMaximumHeight(raw->fontMetrics().lineSpacing() * 2 + 2);
            list->addWidget(reason);
            list->addWidget(raw);
        }
        return box;
    }));
    // The switch stays in reach without opening the list: the file is blocked until it is on.
    skipSwitch_ = new QCheckBox("Import the other rows and skip these");
    skipSwitch_->setObjectName("skipProblemRows");
    connect(skipSwitch_, &QCheckBox::toggled, this, [this](bool on) { model_.setSkipProblemRows(fileID_, on); });
    layout->addWidget(skipSwitch_);
    return section;
}

QWidget* ImportPlanSummary::previewRows() {
    return new ImportStyle::Disclosure("Preview the first rows", [this]() {
        auto* box = new QWidget;
        auto* layout = new QVBoxLayout(box);
        layout->setContentsMargins(0, 6, 0, 0);
        layout->setSpacing(4);
        const std::size_t count = std::min<std::size_t>(8, plan_.rows.size());
        for (std::size_t i = 0; i < count; ++i) {
            const ParsedRowView row = plan_.rows[i].row;
            auto* line = new QHBoxLayout;
            auto* date = new QLabel(q(DateText::medium(row.date())));
            date->setFixedWidth(110);
            line->addWidget(date);
            auto* description = new QLabel(q(row.description()));
            description->setTextFormat(Qt::PlainText);
            line->addWidget(description, 1);
            if (row.status() == TransactionStatus::pending) {
                auto* badge = new QLabel("Pending");
                badge->setStyleSheet(QString("QLabel { color: %1; border: 1px solid %1; border-radius: 4px; "
                                             "padding: 0 4px; }")
                                         .arg(ImportStyle::orange().name()));
                line->addWidget(badge);
            }
            line->addWidget(ImportStyle::moneyLabel(row.amount(), currency_));
            layout->addLayout(line);
        }
        return box;
    });
}

void ImportPlanSummary::refresh() {
    const ImportFile* live = model_.file(fileID_);
    if (skipSwitch_) {
        const QSignalBlocker block(skipSwitch_);
        skipSwitch_->setChecked(live && live->skipProblemRows);
    }
    for (QCheckBox* toggle : findChildren<QCheckBox*>()) {
        if (!toggle->objectName().startsWith("forced:")) continue;
        const std::int64_t line = toggle->objectName().mid(7).toLongLong();
        const QSignalBlocker block(toggle);
        toggle->setChecked(live && live->forcedLines.contains(line));
    }
}

}  // namespace mossbridge
