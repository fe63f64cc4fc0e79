#include "Reports/BudgetsTab.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>

#include "Ledger/Ledger.h"
#include "Reports/SavingsGoalView.h"
#include "Runtime/LedgerRuntime.h"
#include "Values/Money.h"

namespace mossbridge {

namespace {

QLabel* dot(const QColor& color, QWidget* parent) {
    auto* label = new QLabel(QStringLiteral("\u25CF"), parent);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

QWidget* budgetRow(const ReportContext& context, const BudgetLine& line, QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("budgetRow"));
    auto* layout = new QVBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* top = new QHBoxLayout;
    top->addWidget(dot(context.colors.slot(line.colorIndex), row));
    top->addWidget(new QLabel(qs(line.name), row));
    top->addStretch();
    top->addWidget(new QLabel(context.money(line.spent) + QStringLiteral(" of ") + context.money(line.budgeted), row));
    const bool over = line.spent > line.budgeted;
    auto* left = amountLabel(over ? context.money(line.spent - line.budgeted) + QStringLiteral(" over")
                                  : context.money(line.budgeted - line.spent) + QStringLiteral(" left"),
                             120, row);
    left->setObjectName(QStringLiteral("budgetLeft"));
    QPalette palette = left->palette();
    palette.setColor(QPalette::WindowText, over ? context.colors.warning : context.colors.accent);
    left->setPalette(palette);
    top->addWidget(left);
    layout->addLayout(top);
    auto* bar = new QProgressBar(row);
    bar->setTextVisible(false);
    bar->setMaximumHeight(6);
    bar->setRange(0, 1000);
    const Cents total = std::max<Cents>(line.budgeted, 1);
    const Cents value = std::min(line.budgeted, std::max<Cents>(line.spent, 0));
    bar->setValue(static_cast<int>(1000.0 * static_cast<double>(value) / static_cast<double>(total)));
    QPalette barPalette = bar->palette();
    barPalette.setColor(QPalette::Highlight, over ? context.colors.warning : context.colors.slot(line.colorIndex));
    bar->setPalette(barPalette);
    layout->addWidget(bar);
    return row;
}

}  // namespace

BudgetEditorRow::BudgetEditorRow(LedgerRuntime& runtime, const LedgerCategory& category, const ReportColors& colors,
                                 QWidget* parent)
    : QWidget(parent), runtime_(runtime), categoryID_(category.id), field_(new QLineEdit(this)) {
    setObjectName(QStringLiteral("budgetEditor"));
    setAccessibleName(qs(category.name));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(dot(colors.slot(category.colorIndex), this));
    layout->addWidget(new QLabel(qs(category.name), this));
    layout->addStretch();
    field_->setPlaceholderText(QStringLiteral("No budget"));
    field_->setAlignment(Qt::AlignRight);
    field_->setFixedWidth(120);
    layout->addWidget(field_);
    auto* unit = new QLabel(QStringLiteral("per month"), this);
    unit->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(unit);
    for (const auto& budget : runtime.ledger().budgets) {
        if (budget.categoryID == category.id) {
            field_->setText(qs(Money::decimalString(budget.monthlyAmount)));
            break;
        }
    }
    connect(field_, &QLineEdit::returnPressed, this, &BudgetEditorRow::save);
}

void BudgetEditorRow::save() {
    // The save replaces the screen's page; only this field's text is written back, and only while it still exists.
    const QString shown = saveBudget(runtime_, categoryID_, field_->text());
    field_->setText(shown);
}

QWidget* makeBudgetsTab(const ReportContext& context, QWidget* parent) {
    auto* tab = new QWidget(parent);
    tab->setObjectName(QStringLiteral("budgetsTab"));
    auto* layout = new QVBoxLayout(tab);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(20);
    layout->addWidget(new SavingsGoalSettings(*context.runtime, tab));

    const auto& report = context.report();
    const auto& ledger = context.runtime->ledger();
    QVBoxLayout* actual = nullptr;
    auto* actualBox = panel(QStringLiteral("Budget vs actual"), tab, &actual);
    const auto lines = BudgetReport::lines(ledger, report);
    if (lines.empty())
        actual->addWidget(new Caption(QStringLiteral("No budgets yet. Set monthly amounts below."), actualBox));
    for (const auto& line : lines) actual->addWidget(budgetRow(context, line, actualBox));
    const auto months = report.filter.span.monthKeys().size();
    if (!BudgetReport::coversWholeMonths(report.filter.span)) {
        actual->addWidget(
            new Caption(QStringLiteral("This period doesn't cover whole months, so budgets count each month "
                                       "it touches in full."),
                        actualBox));
    } else if (months >= 2) {
        actual->addWidget(
            new Caption(QStringLiteral("Budgets are monthly; this period covers %1 months, so each budget is "
                                       "multiplied by %1.")
                            .arg(months),
                        actualBox));
    }
    layout->addWidget(actualBox);

    QVBoxLayout* editors = nullptr;
    auto* editorBox = panel(QStringLiteral("Monthly budgets"), tab, &editors);
    for (const auto& category : ledger.categories) {
        if (category.group == CategoryGroup::expense) {
            editors->addWidget(new BudgetEditorRow(*context.runtime, category, context.colors, editorBox));
        }
    }
    layout->addWidget(editorBox);
    layout->addStretch();
    return tab;
}

}  // namespace mossbridge
