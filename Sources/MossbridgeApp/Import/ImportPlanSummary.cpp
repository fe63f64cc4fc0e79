/*
 * Shows one file's import plan as a column: a line on an earlier import of the same file, a grid
 * of figures, a note on cut text, then expandable groups for held-back rows, unreadable rows and a
 * preview. The figures and rows come from the plan handed to the constructor, which is kept here
 * and not fetched again. The switches work the other way: their state lives in the import model,
 * is looked up by file id whenever it is needed, and changes go straight back to the model.
 * Calling `refresh` brings the switches in line with the model but leaves the figures as they are.
 */
#include "Import/ImportPlanSummary.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "Appearance/ElidedLabel.h"
#include "Appearance/StyledViews.h"
#include "Appearance/Theme.h"
#include "Import/ImportModel.h"
#include "Import/ImportRowLists.h"
#include "Runtime/DateTimeText.h"
#include "Runtime/LedgerRuntime.h"
#include "Values/LocalDate.h"

namespace mossbridge {

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

// The object names are a lookup key: `figure` finds the box by "stat:" plus the title, then the
// label named "value" inside it. Rewording a title therefore changes what callers of `figure` must
// pass.
QWidget* stat(const QString& title, const QString& value) {
    auto* box = new QWidget;
    box->setObjectName("stat:" + title);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto* titleLabel = ImportStyle::caption(title);
    auto* valueLabel = new QLabel(value);
    valueLabel->setObjectName("value");
    valueLabel->setFont(Theme::withMonospacedDigits(Theme::withWeight(Theme::bodyFont(), QFont::Medium)));
    layout->addWidget(titleLabel);
    layout->addWidget(valueLabel);
    return box;
}

}  // namespace

// Takes the plan and the currency over by value, so the sections stay consistent with each other
// even if the model replaces the file's plan later; new figures need a new widget. The groups for
// held-back and unreadable rows are added only when they have rows.
ImportPlanSummary::ImportPlanSummary(LedgerRuntime& runtime, ImportModel& model, const UUID& fileID, ImportPlan plan,
                                     std::string currency, QWidget* parent)
    : QWidget(parent), runtime_(runtime), model_(model), fileID_(fileID), plan_(std::move(plan)),
      currency_(std::move(currency)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    if (plan_.previousImport) {
        auto* row = new QHBoxLayout;
        row->addWidget(ImportStyle::symbolLabel("clock.arrow.circlepath", 14, ImportStyle::Ink::secondary, this));
        // The earlier import is a moment in time, so it needs the runtime's time zone to be shown;
        // the dates of the rows are formatted without one.
        const QString when = DateTimeText::dateAndTime(plan_.previousImport->importedAt, runtime_.timeZoneID());
        // Body text in the secondary colour, wrapping as it needs.
        previousImport_ = new WrappingLabel("You imported this exact file on " + when +
                                            ". Rows already saved are skipped.");
        previousImport_->setObjectName("previousImport");
        previousImport_->setForegroundRole(QPalette::PlaceholderText);
        previousImport_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
        row->addWidget(previousImport_, 1);
        layout->addLayout(row);
    }
    layout->addWidget(statsGrid());
    // The note comes from the file's analysis, not from the plan, so it has to be read from the
    // listed file and is left out when the file is no longer on the list.
    if (const ImportFile* live = model_.file(fileID_)) {
        if (const auto note = live->analysis.cutTextNote()) {
            cutTextNote_ = ImportStyle::caption(q(*note), this);
            cutTextNote_->setObjectName("cutTextNote");
            layout->addWidget(cutTextNote_);
        }
    }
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
    // The dash stays unless the plan has both a first and a last date.
    QString dates = QString::fromUtf8("\u2014");
    if (const auto first = plan_.firstDate(), last = plan_.lastDate(); first && last) {
        dates = DateTimeText::date(*first) + QString::fromUtf8(" \u2013 ") + DateTimeText::date(*last);
    }
    // Rows that could not be read are kept apart from the parsed ones, so both are added: 40
    // parsed rows and 2 unreadable ones show 42. Blank and summary lines are not part of this sum
    // and have their own figure below.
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
    // The figures use columns 0 to 3; the empty fifth column takes the spare width and keeps them
    // together on the left.
    layout->setColumnStretch(4, 1);
    return grid;
}

// The text shown under a title, or an empty string when no such figure exists. The search for
// "value" starts from the title's own box because every figure's label has that same name.
QString ImportPlanSummary::figure(const QString& title) const {
    const auto* box = findChild<QWidget*>("stat:" + title);
    if (!box) return {};
    const auto* value = box->findChild<QLabel*>("value");
    return value ? value->text() : QString();
}

// Describes the saved transaction a held-back row resembles, looked up in the ledger as it is at
// the time of the call. The text is empty for a row that is not a possible duplicate, names no
// transaction, or names one the ledger doesn't have.
QString ImportPlanSummary::existingText(const PlannedRow& row) const {
    if (!row.disposition.isPossibleDuplicate() || !row.disposition.transactionID) return {};
    const LedgerTransaction* saved = runtime_.ledger().transaction(*row.disposition.transactionID);
    if (!saved) return {};
    return "Already saved: " + DateTimeText::date(saved->date) + QString::fromUtf8(" \u00B7 ") +
           q(saved->rawDescription);
}

QWidget* ImportPlanSummary::possibleDuplicates() {
    // The title must take its count before the rows are moved into the builder. The builder moves
    // them on into the list's model, so it can fill the list only once.
    std::vector<PlannedRow> held = plan_.possibleDuplicates();
    const QString title = "Possible duplicates held back (" + QString::number(held.size()) + ")";
    heldBackGroup_ = new ImportStyle::Disclosure(title, [this, held = std::move(held)]() mutable {
        auto* box = new QWidget;
        auto* layout = new QVBoxLayout(box);
        layout->setContentsMargins(0, 6, 0, 0);
        layout->setSpacing(8);
        layout->addWidget(ImportStyle::caption(
            "These look like transactions you already have, but aren't exact matches (the bank may have reworded "
            "them). They're not imported unless you turn them on."));
        HeldBackRowsModel::Hooks hooks;
        // Asks the model for the file on each call instead of keeping a pointer, since the model's
        // list can change and leave a pointer dangling. A row is identified by its line number in
        // the file, and an unlisted file reads as switched off.
        hooks.isForced = [this](std::int64_t line) {
            const ImportFile* live = model_.file(fileID_);
            return live && live->forcedLines.contains(line);
        };
        hooks.setForced = [this](std::int64_t line, bool forced) { model_.setForced(fileID_, line, forced); };
        hooks.existingText = [this](const PlannedRow& row) { return existingText(row); };
        hooks.money = [this](Cents cents) { return ImportStyle::money(cents, currency_); };
        heldBackList_ = new ImportRowList(kVisibleListRows, box);
        heldBackList_->setObjectName("heldBackList");
        heldBackList_->setSelectionMode(QAbstractItemView::NoSelection);
        // A Qt view doesn't take ownership of the model or delegate set on it, so both are created
        // with the list passed to them.
        heldBackRows_ = new HeldBackRowsModel(std::move(held), std::move(hooks), heldBackList_);
        heldBackList_->setItemDelegate(new HeldBackRowDelegate(heldBackList_));
        heldBackList_->setModel(heldBackRows_);
        layout->addWidget(heldBackList_);
        return box;
    });
    return heldBackGroup_;
}

QWidget* ImportPlanSummary::issues() {
    const QString title = "Rows Mossbridge couldn't read (" + QString::number(plan_.issues.size()) + ")";
    issuesGroup_ = new ImportStyle::Disclosure(title, [this]() {
        auto* box = new QWidget;
        auto* layout = new QVBoxLayout(box);
        layout->setContentsMargins(0, 6, 0, 0);
        layout->setSpacing(8);
        issuesList_ = new ImportRowList(kVisibleListRows, box);
        issuesList_->setObjectName("issuesList");
        issuesList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
        issuesList_->setItemDelegate(new RowIssueDelegate(issuesList_));
        issuesList_->setModel(new RowIssuesModel(plan_.issues, issuesList_));
        layout->addWidget(issuesList_);
        skipSwitch_ = new QCheckBox("Import the other rows and skip these", box);
        skipSwitch_->setObjectName("skipProblemRows");
        connect(skipSwitch_, &QCheckBox::toggled, this, [this](bool on) { model_.setSkipProblemRows(fileID_, on); });
        layout->addWidget(skipSwitch_);
        const ImportFile* live = model_.file(fileID_);
        // The switch is already connected, so setting a stored "on" would emit `toggled` and write
        // the value back to the model as if the user had clicked. The blocker holds until the
        // builder returns.
        const QSignalBlocker block(skipSwitch_);
        skipSwitch_->setChecked(live && live->skipProblemRows);
        return box;
    });
    return issuesGroup_;
}

// Shows at most eight rows in plan order, whatever the plan decided about them: a plan of 20 rows
// shows 8, one of 3 shows 3.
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
            auto* date = new QLabel(DateTimeText::date(row.date()));
            date->setFont(Theme::calloutFont());
            date->setFixedWidth(110);
            line->addWidget(date);
            // One line, cut to what the date, the badge and the amount leave.
            auto* description = new ElidedLabel(q(row.description().str()));
            description->setObjectName("previewDescription");
            description->setFont(Theme::calloutFont());
            line->addWidget(description, 1);
            if (row.status() == TransactionStatus::pending) {
                line->addWidget(new Badge("Pending", [] { return Theme::orange(); }));
            }
            auto* amount = ImportStyle::moneyLabel(row.amount(), currency_);
            amount->setObjectName("previewAmount");
            amount->setFont(Theme::withMonospacedDigits(Theme::calloutFont()));
            line->addWidget(amount);
            layout->addLayout(line);
        }
        return box;
    });
}

// Rereads the switches from the model without sending anything back. The pointers are checked
// because a plan without unreadable or held-back rows never gets those controls; a file no longer
// listed shows the skip switch off.
void ImportPlanSummary::refresh() {
    const ImportFile* live = model_.file(fileID_);
    if (skipSwitch_) {
        const QSignalBlocker block(skipSwitch_);
        skipSwitch_->setChecked(live && live->skipProblemRows);
    }
    if (heldBackRows_) heldBackRows_->refreshSwitches();
}

}  // namespace mossbridge
