/*
 * Shows spending against each budget for the report's period, and a field per expense category for
 * setting its monthly amount. The view builds its panels once; update() then recomputes the budget
 * lines and matches both sets of rows to the ledger by category id. Edits go the other way: Return
 * in a field runs save(), which hands the text to saveBudget() and unlocks the field in its
 * callback. Budget changes in the ledger reach the fields through followLedger(), which gives way
 * to text the user has entered.
 */
#include "Reports/BudgetsTab.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>

#include "Appearance/Theme.h"
#include "Controls/SheetSave.h"
#include "Ledger/Ledger.h"
#include "Reports/SavingsGoalView.h"
#include "Runtime/LedgerChange.h"
#include "Runtime/LedgerRuntime.h"
#include "Values/Money.h"

namespace mossbridge {

namespace {

// The dot is a text character, so paint() can colour it like any other label.
QLabel* dot(QWidget* parent) { return new QLabel(QStringLiteral("\u25CF"), parent); }

// Changes only the text colour and keeps the rest of the label's palette. A label drawn with
// another foreground role would not show it.
void paint(QLabel* label, const QColor& color) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

// The text form of an id, used as the key of both sets of rows. update() parses it back into a
// UUID for the editors, so it must stay a form that UUID::parse() accepts.
QString key(const UUID& id) { return qs(id.text()); }

}  // namespace

// --- Budget vs actual ---

BudgetRow::BudgetRow(AmountColumn* left, QWidget* parent)
    : QWidget(parent),
      dot_(dot(this)),
      name_(new QLabel(this)),
      spent_(new QLabel(this)),
      left_(amountLabel(QString(), 120, this, left)),
      bar_(new QProgressBar(this)) {
    // The row starts without name or amounts; showLine() supplies them.
    setObjectName(QStringLiteral("budgetRow"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* top = new QHBoxLayout;
    top->addWidget(dot_);
    // A label left to detect its format could read a name such as <b>Food</b> as markup; this
    // shows it as typed.
    name_->setTextFormat(Qt::PlainText);
    top->addWidget(name_);
    top->addStretch();
    spent_->setFont(Theme::withMonospacedDigits(Theme::bodyFont()));
    top->addWidget(spent_);
    left_->setObjectName(QStringLiteral("budgetLeft"));
    top->addWidget(left_);
    layout->addLayout(top);
    bar_->setTextVisible(false);
    bar_->setMaximumHeight(6);
    // The bar counts in thousandths of the budget, which showLine() relies on.
    bar_->setRange(0, 1000);
    layout->addWidget(bar_);
}

void BudgetRow::showLine(const ReportContext& context, const BudgetLine& line) {
    paint(dot_, context.colors.slot(line.colorIndex));
    name_->setText(qs(line.name));
    spent_->setText(context.money(line.spent) + QStringLiteral(" of ") + context.money(line.budgeted));
    // Spending exactly the budget is not over: it shows zero left. Each branch subtracts the
    // smaller amount from the larger, so 12000 cents spent of 10000 shows 2000 over, without a
    // minus sign.
    const bool over = line.spent > line.budgeted;
    left_->setText(over ? context.money(line.spent - line.budgeted) + QStringLiteral(" over")
                        : context.money(line.budgeted - line.spent) + QStringLiteral(" left"));
    paint(left_, over ? context.colors.warning : context.colors.accent);
    // With 15000 cents spent of 20000 the bar stands at 750. Spending is held between zero and the
    // budget, so 25000 of 20000 gives a full 1000 and a negative amount gives 0. The minimum of 1
    // keeps a zero budget from dividing by zero; its bar stays empty.
    const Cents total = std::max<Cents>(line.budgeted, 1);
    const Cents value = std::min(line.budgeted, std::max<Cents>(line.spent, 0));
    bar_->setValue(static_cast<int>(1000.0 * static_cast<double>(value) / static_cast<double>(total)));
    QPalette barPalette = bar_->palette();
    barPalette.setColor(QPalette::Highlight, over ? context.colors.warning : context.colors.slot(line.colorIndex));
    bar_->setPalette(barPalette);
}

// --- Monthly budgets ---

BudgetEditorRow::BudgetEditorRow(LedgerRuntime& runtime, const LedgerCategory& category, const ReportColors& colors,
                                 QWidget* parent)
    : QWidget(parent),
      runtime_(runtime),
      categoryID_(category.id),
      dot_(dot(this)),
      name_(new QLabel(this)),
      field_(new QLineEdit(this)) {
    setObjectName(QStringLiteral("budgetEditor"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(dot_);
    name_->setTextFormat(Qt::PlainText);
    layout->addWidget(name_);
    layout->addStretch();
    field_->setObjectName(QStringLiteral("budgetField"));
    field_->setPlaceholderText(QStringLiteral("No budget"));
    field_->setAlignment(Qt::AlignRight);
    field_->setFixedWidth(120);
    layout->addWidget(field_);
    unit_ = new QLabel(QStringLiteral("per month"), this);
    unit_->setObjectName(QStringLiteral("budgetUnit"));
    unit_->setForegroundRole(QPalette::PlaceholderText);
    // As wide as the wider of its texts, whatever it shows, so the field beside it never moves: a fixed width, since
    // a label's own size follows the text it shows, rounded its own way.
    const QFontMetricsF metrics(unit_->font());
    unit_->setFixedWidth(int(std::ceil(std::max(metrics.horizontalAdvance(unit_->text()),
                                                metrics.horizontalAdvance(QString::fromUtf8(SheetSave::kSavingTitle))))) +
                         1);
    layout->addWidget(unit_);
    showCategory(category, colors);
    // The field is new and already empty, so there is nothing to clear when the category has no
    // budget.
    fill(false);
    connect(field_, &QLineEdit::returnPressed, this, &BudgetEditorRow::save);
}

// Runs at construction and again on each update, so a new name or colour reaches the row without
// touching the amount in the field.
void BudgetEditorRow::showCategory(const LedgerCategory& category, const ReportColors& colors) {
    paint(dot_, colors.slot(category.colorIndex));
    name_->setText(qs(category.name));
    setAccessibleName(qs(category.name));
}

// Puts the ledger's amount in the field and records the resulting text in filled_, which
// followLedger() compares with to tell an untouched field from an edited one. The amount is the
// monthly one whatever period the report covers. When the category has no budget, clearWhenNone
// decides whether the old text goes.
void BudgetEditorRow::fill(bool clearWhenNone) {
    for (const auto& budget : runtime_.ledger().budgets) {
        if (budget.categoryID == categoryID_) {
            field_->setText(qs(Money::decimalString(budget.monthlyAmount)));
            filled_ = field_->text();
            return;
        }
    }
    if (clearWhenNone) field_->clear();
    filled_ = field_->text();
}

// If filled_ is 50.00 and the ledger now holds 60.00, a field still reading 50.00 takes the new
// amount, while one reading 55 keeps it.
void BudgetEditorRow::followLedger() {
    // Text the user typed or entered stays, whatever was saved elsewhere.
    if (field_->text() != filled_) return;
    // Clearing matters here: a budget removed from the ledger would otherwise leave its old amount
    // showing.
    fill(true);
}

void BudgetEditorRow::save() {
    // The field shows the amount as saved (or keeps what was typed when nothing was saved); either way it is
    // the user's own entry, so a later save elsewhere does not replace it.
    // The text stays as typed until the entry has its outcome, then shows it unless the user typed on meanwhile.
    // While the entry waits for its write the field holds it (and keeps the focus: it is only read-only), so a
    // second Return or more typing can't change what is being saved.
    if (field_->isReadOnly()) return;
    const QString typed = field_->text();
    field_->setReadOnly(true);
    unit_->setText(QString::fromUtf8(SheetSave::kSavingTitle));
    // typed is captured by copy because the callback may run after save() has returned.
    saveBudget(runtime_, categoryID_, typed, this, [this, typed](const QString& shown) {
        field_->setReadOnly(false);
        unit_->setText(QStringLiteral("per month"));
        // Read-only stops typing but not followLedger(), which can still replace the text if
        // Return was pressed on an unedited amount. That newer text is kept as well.
        if (field_->text() == typed) field_->setText(shown);
    });
}

// --- The tab ---

BudgetsTabView::BudgetsTabView(const ReportContext& context, QWidget* parent)
    : QWidget(parent),
      goal_(new SavingsGoalSettings(*context.runtime, this)),
      left_(new AmountColumn(120, this)),
      lines_(nullptr),
      editors_(nullptr) {
    setObjectName(QStringLiteral("budgetsTab"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(20);
    layout->addWidget(goal_);

    // panel() supplies the layout that the rows are built on, which is why lines_ and editors_
    // start on null and get their real values only after their panel exists.
    auto* actualBox = panel(QStringLiteral("Budget vs actual"), this, &actual_);
    actual_->setSpacing(12);
    empty_ = new Caption(QStringLiteral("No budgets yet. Set monthly amounts below."), actualBox);
    actual_->addWidget(empty_);
    note_ = new Caption(QString(), actualBox);
    note_->setObjectName(QStringLiteral("budgetPeriodNote"));
    actual_->addWidget(note_);
    lines_ = KeyedRows<BudgetRow>(actual_, 1);
    layout->addWidget(actualBox);

    auto* editorBox = panel(QStringLiteral("Monthly budgets"), this, &editorLayout_);
    editorBox->setObjectName(QStringLiteral("monthlyBudgets"));
    editors_ = KeyedRows<BudgetEditorRow>(editorLayout_, 0);
    layout->addWidget(editorBox);
    layout->addStretch();
    // Has to come last, since update() uses both row sets and the two captions.
    update(context);
}

BudgetEditorRow* BudgetsTabView::editor(const UUID& categoryID) const { return editors_.row(key(categoryID)); }

// Brings both panels in line with the report and the ledger. The savings goal is not refreshed
// here.
void BudgetsTabView::update(const ReportContext& context) {
    const auto& report = context.report();
    const auto& ledger = context.runtime->ledger();
    const LedgerChange& change = context.runtime->lastChange();

    const auto lines = BudgetReport::lines(ledger, report);
    QStringList lineIDs;
    for (const auto& line : lines) lineIDs << key(line.categoryID);
    // The first callback makes an empty row and the second fills it. The second gets only the key,
    // so it looks up the matching line again.
    lines_.sync(
        lineIDs, [this](const QString&) { return new BudgetRow(left_, actual_->parentWidget()); },
        [&](const QString& id, BudgetRow* row) {
            for (const auto& line : lines) {
                if (key(line.categoryID) == id) {
                    row->showLine(context, line);
                    break;
                }
            }
        });
    empty_->setVisible(lines.empty());
    const auto months = report.filter.span.monthKeys().size();
    // Partial months are checked first: a span from 15 January to 10 March touches three months,
    // but gets this note and not the one about multiplying. One whole month needs no note.
    if (!BudgetReport::coversWholeMonths(report.filter.span)) {
        note_->setText(QStringLiteral("This period doesn't cover whole months, so budgets count each month it "
                                      "touches in full."));
    } else if (months >= 2) {
        // One arg() call fills both places, since it replaces every %1: three months read "covers
        // 3 months" and "multiplied by 3".
        note_->setText(QStringLiteral("Budgets are monthly; this period covers %1 months, so each budget is "
                                      "multiplied by %1.")
                           .arg(months));
    } else {
        note_->clear();
    }
    // A hidden caption takes no room in the layout, whereas an empty one would leave a gap above
    // the rows.
    note_->setVisible(!note_->text().isEmpty());

    QStringList categoryIDs;
    for (const auto& category : ledger.categories) {
        if (category.group == CategoryGroup::expense) categoryIDs << key(category.id);
    }
    // The ids were just taken from this same ledger, so the category lookups in both callbacks can
    // be dereferenced. A new editor fills itself from the ledger in its constructor.
    editors_.sync(
        categoryIDs,
        [&](const QString& id) {
            return new BudgetEditorRow(*context.runtime, *ledger.category(UUID::parse(id.toStdString()).value()),
                                       context.colors, editorLayout_->parentWidget());
        },
        [&](const QString& id, BudgetEditorRow* row) {
            const UUID categoryID = UUID::parse(id.toStdString()).value();
            row->showCategory(*ledger.category(categoryID), context.colors);
            // Names and colours are shown on each update, but the amounts are read again only when
            // budgets may have changed.
            if (change.touches(RecordKind::budget) || change.isEverything()) row->followLedger();
        });
}

QWidget* makeBudgetsTab(const ReportContext& context, QWidget* parent) { return new BudgetsTabView(context, parent); }

}  // namespace mossbridge
