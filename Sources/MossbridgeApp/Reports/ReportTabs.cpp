#include "Reports/ReportTabs.h"

#include <algorithm>

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHorizontalStackedBarSeries>
#include <QLabel>
#include <QToolButton>
#include <QValueAxis>

#include "Ledger/Ledger.h"
#include "Reports/PaymentServicesView.h"
#include "Reports/ReportCharts.h"
#include "Reports/SavingsGoalView.h"
#include "Reports/SummaryCard.h"
#include "Runtime/LedgerRuntime.h"
#include "Values/Money.h"

namespace mossbridge {

namespace {

const QString kDot = QStringLiteral(" \u00B7 ");

// A name shown on a button, where "&" would otherwise mark a shortcut.
QString escaped(const std::string& name) { return qs(name).replace(QLatin1Char('&'), QStringLiteral("&&")); }

QWidget* column(QWidget* parent, QVBoxLayout** layout, int spacing = 20) {
    auto* widget = new QWidget(parent);
    auto* box = new QVBoxLayout(widget);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(spacing);
    *layout = box;
    return widget;
}

QLabel* strong(const QString& text, QWidget* parent, int pixelSize = 14) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setBold(true);
    label->setFont(font);
    label->setWordWrap(true);
    return label;
}

QWidget* tile(const QString& title, const QString& value, const QString& detail, QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("metricTile"));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setAccessibleName(title);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(6);
    auto* heading = new QLabel(title, frame);
    heading->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(heading);
    auto* figure = new QLabel(value, frame);
    figure->setObjectName(QStringLiteral("tileValue"));
    QFont font = figure->font();
    font.setFamilies({QStringLiteral("Noto Serif"), QStringLiteral("DejaVu Serif")});
    font.setPixelSize(30);
    figure->setFont(font);
    layout->addWidget(figure);
    if (!detail.isEmpty()) layout->addWidget(caption(detail, frame));
    frame->setMinimumWidth(190);
    return frame;
}

// Category rows of the "Where it went" card: the first seven, scaled against the largest of all.
QWidget* categoryBars(const ReportContext& context, QWidget* parent) {
    const auto& report = context.report();
    QVBoxLayout* layout = nullptr;
    auto* widget = column(parent, &layout, 14);
    if (report.categories.empty()) {
        layout->addWidget(strong(QStringLiteral("No spending yet"), widget));
        layout->addWidget(caption(QStringLiteral("Choose another period or import a bank file."), widget));
        layout->addStretch();
        widget->setMinimumHeight(225);
        return widget;
    }
    Cents largest = 1;
    for (const auto& line : report.categories) largest = std::max(largest, line.amount);
    QColor track = context.colors.accent;
    track.setAlphaF(0.07f);
    for (std::size_t i = 0; i < report.categories.size() && i < 7; ++i) {
        const auto& line = report.categories[i];
        const QColor bar = line.id == report.categories.front().id ? context.colors.accent : context.colors.spending;
        auto* row = new BarRow(qs(line.name), line.amount, largest, context.money(line.amount), bar, track, widget);
        auto drill = context.drill;
        const auto title = qs(line.name);
        const auto ids = line.transactionIDs;
        QObject::connect(row, &BarRow::clicked, widget, [drill, title, ids] { drill(DrillDown::make(title, ids)); });
        layout->addWidget(row);
    }
    layout->addStretch();
    widget->setMinimumHeight(225);
    return widget;
}

QWidget* householdContext(const ReportContext& context, const ReportPage& page, QWidget* parent) {
    QVBoxLayout* content = nullptr;
    auto* box = panel(QStringLiteral("Household context"), parent, &content);
    const auto& report = context.report();
    const Cents whole = page.household ? page.household->spending : report.spending;
    const auto share = Money::shareTenths(report.spending, whole);
    content->addWidget(strong(share ? qs(Money::percentText(*share)) + QStringLiteral(" of household spending")
                                    : QStringLiteral("No household spending in this period"),
                              box));
    content->addWidget(caption(qs(report.scopeLabel) + QStringLiteral(": ") + context.money(report.spending) +
                                   QStringLiteral(" \u00B7 Whole household: ") + context.money(whole),
                               box));
    if (page.household && BudgetReport::coversWholeMonths(report.filter.span)) {
        Cents budgets = 0;
        for (const auto& line : BudgetReport::lines(context.runtime->ledger(), *page.household)) budgets += line.budgeted;
        if (budgets > 0) {
            content->addWidget(new QLabel(QStringLiteral("Family category budgets: ") + context.money(budgets), box));
            content->addWidget(caption(QStringLiteral("Whole household spending includes all people, shared, and "
                                                      "unassigned transactions."),
                                       box));
        }
    }
    return box;
}

}  // namespace

DateSpan ReportPage::sixMonthSpan(const DateSpan& span) {
    return DateSpan(span.end.firstOfMonth().addingMonths(-5), span.end);
}

DateSpan ReportPage::trendSpan(const DateSpan& span) {
    const LocalDate end = span.end.lastOfMonth();
    return DateSpan(end.firstOfMonth().addingMonths(-11), end);
}

ReportPage ReportPage::build(const Ledger& ledger, const ReportFilter& filter, LocalDate today) {
    ReportPage page;
    page.bundle = std::make_shared<const ReportBundle>(ReportBundle::build(ledger, filter, today));
    page.sixMonths = ReportEngine::build(ledger, filter.withSpan(sixMonthSpan(filter.span)), today);
    if (!filter.wholeHousehold) {
        const ReportFilter household(filter.span, {}, {}, filter.currency, std::nullopt, false, false,
                                     PeopleMode::assigned);
        page.household = ReportEngine::build(ledger, household, today);
    }
    page.twelveMonths = ReportEngine::build(ledger, filter.withSpan(trendSpan(filter.span)), today);
    page.missing = MissingImports::find(filter.span, ledger, today);
    return page;
}

Cents monthlyRecurringCost(const std::vector<RecurringCharge>& charges) {
    Cents total = 0;
    for (const auto& charge : charges) {
        if (!charge.isActive) continue;
        switch (charge.cadence) {
            case Cadence::weekly: total += charge.typicalAmount * 52 / 12; break;
            case Cadence::monthly: total += charge.typicalAmount; break;
            case Cadence::yearly: total += charge.typicalAmount / 12; break;
        }
    }
    return total;
}

QWidget* makeOverviewTab(const ReportContext& context, const ReportPage& page, QWidget* parent) {
    QVBoxLayout* layout = nullptr;
    auto* tab = column(parent, &layout, 24);
    tab->setObjectName(QStringLiteral("overviewTab"));
    const auto& bundle = *context.bundle;
    const auto& report = context.report();
    const auto& ledger = context.runtime->ledger();

    // Tiles.
    auto* tiles = new QWidget(tab);
    auto* grid = new QGridLayout(tiles);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(12);
    std::vector<QWidget*> cells;
    cells.push_back(tile(QStringLiteral("Income"), context.money(report.income - report.giftsReceived),
                         QString::number(report.incomeSources.size()) + QStringLiteral(" sources"), tiles));
    if (report.giftsReceived >= 1) {
        cells.push_back(tile(QStringLiteral("Gifts received"), context.money(report.giftsReceived),
                             QStringLiteral("Counted in net cash flow"), tiles));
    }
    const auto change = Money::changeTenthsOfPercent(bundle.comparison.previous.spending, report.spending);
    cells.push_back(tile(QStringLiteral("Spending"), context.money(report.spending),
                         change ? qs(Money::percentText(*change, true)) + QStringLiteral(" vs previous period")
                                : QStringLiteral("No earlier period to compare"),
                         tiles));
    const auto rate = report.savingsRateTenths();
    cells.push_back(tile(QStringLiteral("Net cash flow"), context.money(report.income - report.spending),
                         rate ? qs(Money::percentText(*rate)) + QStringLiteral(" of income")
                              : QStringLiteral("No income recorded"),
                         tiles));
    const auto& filter = report.filter;
    if (filter.personIDs.size() == 1 && !filter.wholeHousehold && !filter.includeShared && !filter.includeUnassigned &&
        filter.peopleMode == PeopleMode::assigned && BudgetReport::coversWholeMonths(filter.span)) {
        const Person* person = ledger.person(*filter.personIDs.begin());
        Cents allowance = 0;
        if (person != nullptr && person->monthlyAllowance &&
            !__builtin_mul_overflow(*person->monthlyAllowance,
                                    static_cast<Cents>(filter.span.monthKeys().size()), &allowance)) {
            cells.push_back(tile(QStringLiteral("Spending allowance"), context.money(allowance),
                                 QStringLiteral("For the selected period"), tiles));
            cells.push_back(tile(QStringLiteral("Allowance left"), context.money(allowance - report.spending),
                                 qs(person->name), tiles));
        }
    }
    for (std::size_t i = 0; i < cells.size(); ++i) {
        grid->addWidget(cells[i], static_cast<int>(i / 4), static_cast<int>(i % 4));
    }
    layout->addWidget(tiles);

    if (auto* goal = makeSavingsGoalCard(context, tab)) layout->addWidget(goal);

    // Charts row.
    auto* charts = new QWidget(tab);
    auto* row = new QHBoxLayout(charts);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(18);
    QVBoxLayout* spendingContent = nullptr;
    auto* spendingBox = panel(QStringLiteral("Spending over time"), charts, &spendingContent);
    spendingContent->addWidget(makeSpendingBars(page.sixMonths.months, context.colors, spendingBox));
    spendingContent->addWidget(caption(QStringLiteral("Monthly spending") + kDot + qs(report.scopeLabel), spendingBox));
    spendingBox->setMinimumWidth(330);
    row->addWidget(spendingBox, 1);
    QVBoxLayout* whereContent = nullptr;
    auto* whereBox = panel(QStringLiteral("Where it went"), charts, &whereContent);
    whereContent->addWidget(categoryBars(context, whereBox));
    whereBox->setMinimumWidth(300);
    row->addWidget(whereBox, 1);
    layout->addWidget(charts);

    if (!filter.wholeHousehold) {
        layout->addWidget(householdContext(context, page, tab));
        const auto& household = bundle.zelle.household;
        if (!household.isEmpty()) {
            QVBoxLayout* money = nullptr;
            auto* box = panel(QStringLiteral("Money moved within the household"), tab, &money);
            auto drill = context.drill;
            if (!household.sentIDs.empty()) {
                const auto ids = household.sentIDs;
                money->addWidget(linkRow(QStringLiteral("Sent to the household"), context.money(household.sent),
                                         [drill, ids] { drill(DrillDown::make(QStringLiteral("Sent to the household"), ids)); },
                                         box));
            }
            if (!household.receivedIDs.empty()) {
                const auto ids = household.receivedIDs;
                money->addWidget(linkRow(QStringLiteral("Received from the household"),
                                         context.money(household.received),
                                         [drill, ids] {
                                             drill(DrillDown::make(QStringLiteral("Received from the household"), ids));
                                         },
                                         box));
            }
            money->addWidget(caption(QStringLiteral("Not counted as income or spending. Shown so these numbers line "
                                                    "up with what happened in the accounts."),
                                     box));
            layout->addWidget(box);
        }
    }
    if (!ledger.settings->paymentServices.empty()) layout->addWidget(makePaymentServicesCard(context, tab));
    layout->addWidget(new SummaryCard(context, tab));
    return tab;
}

QWidget* makeCategoriesTab(const ReportContext& context, QWidget* parent) {
    QVBoxLayout* layout = nullptr;
    auto* tab = column(parent, &layout);
    tab->setObjectName(QStringLiteral("categoriesTab"));
    const auto& bundle = *context.bundle;
    const auto& report = context.report();
    if (!report.categories.empty()) {
        QVBoxLayout* content = nullptr;
        auto* box = panel(QStringLiteral("Spending by category"), tab, &content);
        auto* chart = new QChart;
        chart->legend()->setVisible(false);
        chart->setBackgroundVisible(false);
        auto* series = new QHorizontalStackedBarSeries;
        std::vector<std::string> names;
        // Bars run top to bottom in the report's order: the chart draws its first category at the bottom.
        for (auto line = report.categories.rbegin(); line != report.categories.rend(); ++line) names.push_back(line->name);
        const QStringList labels = uniqueLabels(names);
        // One set per category, holding only its own bar, so each bar takes its category's colour.
        const int count = static_cast<int>(report.categories.size());
        double high = 1;
        int index = 0;
        for (auto line = report.categories.rbegin(); line != report.categories.rend(); ++line, ++index) {
            auto* set = new QBarSet(labels[index]);
            for (int other = 0; other < count; ++other) {
                *set << (other == index ? static_cast<double>(line->amount) / 100.0 : 0.0);
            }
            high = std::max(high, static_cast<double>(line->amount) / 100.0);
            set->setColor(context.colors.slot(line->colorIndex));
            set->setBorderColor(context.colors.slot(line->colorIndex));
            series->append(set);
        }
        series->setBarWidth(0.7);
        chart->addSeries(series);
        auto* axis = new QBarCategoryAxis;
        axis->append(labels);
        axis->setLabelsColor(context.colors.text);
        axis->setGridLineVisible(false);
        axis->setTruncateLabels(false);
        chart->addAxis(axis, Qt::AlignLeft);
        series->attachAxis(axis);
        auto* values = new QValueAxis;
        values->setRange(0, high * 1.1);
        values->setVisible(false);
        chart->addAxis(values, Qt::AlignBottom);
        series->attachAxis(values);
        auto* view = new QChartView(chart, box);
        view->setRenderHint(QPainter::Antialiasing);
        view->setStyleSheet(QStringLiteral("background: transparent"));
        view->setMinimumHeight(std::max<int>(160, static_cast<int>(report.categories.size()) * 30));
        view->setObjectName(QStringLiteral("categoryBars"));
        content->addWidget(view);
        layout->addWidget(box);
    }
    QVBoxLayout* content = nullptr;
    auto* box = panel(QStringLiteral("Compared with ") + qs(bundle.comparison.previous.filter.span.label()), tab,
                      &content);
    content->setSpacing(0);
    auto* header = new QWidget(box);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 6);
    headerRow->addWidget(caption(QStringLiteral("Category"), header), 1);
    headerRow->addWidget(amountLabel(QStringLiteral("This period"), 110, header));
    headerRow->addWidget(amountLabel(QStringLiteral("Before"), 110, header));
    headerRow->addWidget(amountLabel(QStringLiteral("Change"), 160, header));
    content->addWidget(header);
    for (const auto& change : bundle.comparison.categoryChanges) {
        const CategoryLine* line = nullptr;
        for (const auto& candidate : report.categories) {
            if (candidate.id == change.id) {
                line = &candidate;
                break;
            }
        }
        auto* row = new QWidget(box);
        auto* rowLayout = new QVBoxLayout(row);
        rowLayout->setContentsMargins(0, 6, 0, 6);
        rowLayout->setSpacing(4);
        auto* top = new QWidget(row);
        auto* topLayout = new QHBoxLayout(top);
        topLayout->setContentsMargins(0, 0, 0, 0);
        auto* toggle = new QToolButton(top);
        toggle->setText(QStringLiteral("\u25B8  ") + escaped(change.name));
        toggle->setAutoRaise(true);
        toggle->setToolButtonStyle(Qt::ToolButtonTextOnly);
        toggle->setStyleSheet(QStringLiteral("QToolButton { border-left: 6px solid %1; padding-left: 6px; }")
                                  .arg(context.colors.slot(line ? line->colorIndex : -1).name()));
        topLayout->addWidget(toggle, 1, Qt::AlignLeft);
        topLayout->addWidget(amountLabel(context.money(change.current), 110, top));
        auto* before = amountLabel(context.money(change.previous), 110, top);
        before->setForegroundRole(QPalette::PlaceholderText);
        topLayout->addWidget(before);
        auto* delta = amountLabel(changeText(context, change.previous, change.current), 160, top);
        QPalette deltaPalette = delta->palette();
        deltaPalette.setColor(QPalette::WindowText, change.current > change.previous ? context.colors.warning
                                                                                      : context.colors.accent);
        delta->setPalette(deltaPalette);
        topLayout->addWidget(delta);
        rowLayout->addWidget(top);
        if (line != nullptr) {
            auto* merchants = new QWidget(row);
            auto* merchantLayout = new QVBoxLayout(merchants);
            merchantLayout->setContentsMargins(34, 0, 0, 0);
            for (const auto& merchant : line->merchants) {
                const auto title = qs(merchant.name);
                const auto ids = merchant.transactionIDs;
                auto drill = context.drill;
                merchantLayout->addWidget(linkRow(title + kDot + QString::number(merchant.count) +
                                                      (merchant.count == 1 ? QStringLiteral(" transaction")
                                                                           : QStringLiteral(" transactions")),
                                                  context.money(merchant.amount),
                                                  [drill, title, ids] { drill(DrillDown::make(title, ids)); },
                                                  merchants));
            }
            merchants->setVisible(false);
            rowLayout->addWidget(merchants);
            QObject::connect(toggle, &QToolButton::clicked, merchants, [toggle, merchants, change] {
                merchants->setVisible(!merchants->isVisible());
                toggle->setText((merchants->isVisible() ? QStringLiteral("\u25BE  ") : QStringLiteral("\u25B8  ")) +
                                escaped(change.name));
            });
        }
        content->addWidget(row);
        content->addWidget(divider(box));
    }
    layout->addWidget(box);
    layout->addStretch();
    return tab;
}

namespace {

QWidget* merchantRows(const ReportContext& context, const std::vector<MerchantLine>& lines, QWidget* parent) {
    QVBoxLayout* layout = nullptr;
    auto* widget = column(parent, &layout, 0);
    Cents largest = 1;
    for (const auto& line : lines) largest = std::max(largest, line.amount);
    QColor track = context.colors.accent;
    track.setAlphaF(0.07f);
    for (const auto& line : lines) {
        const auto title = qs(line.name);
        const auto ids = line.transactionIDs;
        auto drill = context.drill;
        auto* row = new BarRow(title + kDot + QString::number(line.count), line.amount, largest,
                               context.money(line.amount), context.colors.spending, track, widget);
        QObject::connect(row, &BarRow::clicked, widget, [drill, title, ids] { drill(DrillDown::make(title, ids)); });
        layout->addWidget(row);
        layout->addWidget(divider(widget));
    }
    return widget;
}

}  // namespace

QWidget* makeMerchantsTab(const ReportContext& context, QWidget* parent) {
    QVBoxLayout* layout = nullptr;
    auto* tab = column(parent, &layout);
    tab->setObjectName(QStringLiteral("merchantsTab"));
    QVBoxLayout* content = nullptr;
    auto* box = panel(QStringLiteral("Top 15 merchants by spending"), tab, &content);
    const auto& report = context.report();
    if (report.topMerchants.empty()) {
        content->addWidget(caption(QStringLiteral("No spending in this period."), box));
    } else {
        content->addWidget(merchantRows(context, report.topMerchants, box));
    }
    layout->addWidget(box);
    layout->addStretch();
    return tab;
}

QWidget* makeTrendsTab(const ReportContext& context, const ReportPage& page, QWidget* parent) {
    QVBoxLayout* layout = nullptr;
    auto* tab = column(parent, &layout);
    tab->setObjectName(QStringLiteral("trendsTab"));
    const auto& trend = page.twelveMonths;
    QVBoxLayout* content = nullptr;
    auto* box = panel(QStringLiteral("Twelve months to ") + qs(DateText::monthLabel(trend.filter.span.end.monthKey())),
                      tab, &content);
    content->addWidget(makeMonthBars(trend.months, context.colors, box));
    const Cents average = trend.months.empty() ? 0 : trend.spending / static_cast<Cents>(trend.months.size());
    content->addWidget(caption(QStringLiteral("Average monthly spending over these 12 months: ") +
                                   context.money(average) +
                                   QStringLiteral(". Months before your first import show as zero."),
                               box));
    layout->addWidget(box);

    QVBoxLayout* table = nullptr;
    auto* byMonth = panel(QStringLiteral("By month"), tab, &table);
    table->setSpacing(0);
    auto addRow = [&](const QString& month, const QString& income, const QString& spending, const QString& saved,
                      const QColor* savedColor) {
        auto* row = new QWidget(byMonth);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 4, 0, 4);
        rowLayout->addWidget(new QLabel(month, row), 1);
        rowLayout->addWidget(amountLabel(income, 120, row));
        rowLayout->addWidget(amountLabel(spending, 120, row));
        auto* savedLabel = amountLabel(saved, 120, row);
        if (savedColor != nullptr) {
            QPalette palette = savedLabel->palette();
            palette.setColor(QPalette::WindowText, *savedColor);
            savedLabel->setPalette(palette);
        }
        rowLayout->addWidget(savedLabel);
        table->addWidget(row);
        table->addWidget(divider(byMonth));
    };
    addRow(QStringLiteral("Month"), QStringLiteral("Income"), QStringLiteral("Spending"), QStringLiteral("Saved"),
           nullptr);
    for (auto month = trend.months.rbegin(); month != trend.months.rend(); ++month) {
        const Cents saved = month->income - month->spending;
        addRow(qs(DateText::monthLabel(month->monthKey)), context.money(month->income), context.money(month->spending),
               context.money(saved), saved >= 0 ? &context.colors.accent : &context.colors.warning);
    }
    layout->addWidget(byMonth);
    layout->addStretch();
    return tab;
}

QWidget* makeIncomeTab(const ReportContext& context, QWidget* parent) {
    QVBoxLayout* layout = nullptr;
    auto* tab = column(parent, &layout);
    tab->setObjectName(QStringLiteral("incomeTab"));
    const auto& report = context.report();
    auto* tiles = new QWidget(tab);
    auto* row = new QHBoxLayout(tiles);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(tile(QStringLiteral("Total income"), context.money(report.income), QString(), tiles));
    if (report.giftsReceived >= 1) {
        row->addWidget(tile(QStringLiteral("Gifts received"), context.money(report.giftsReceived), QString(), tiles));
    }
    row->addStretch();
    layout->addWidget(tiles);
    QVBoxLayout* content = nullptr;
    auto* box = panel(QStringLiteral("Income sources"), tab, &content);
    if (report.incomeSources.empty()) {
        content->addWidget(caption(QStringLiteral("No income in this period."), box));
    } else {
        content->addWidget(merchantRows(context, report.incomeSources, box));
    }
    layout->addWidget(box);
    layout->addStretch();
    return tab;
}

QWidget* makeRecurringTab(const ReportContext& context, QWidget* parent) {
    QVBoxLayout* layout = nullptr;
    auto* tab = column(parent, &layout);
    tab->setObjectName(QStringLiteral("recurringTab"));
    const auto& bundle = *context.bundle;
    std::vector<const RecurringCharge*> active;
    std::vector<const RecurringCharge*> stopped;
    for (const auto& charge : bundle.recurring) (charge.isActive ? active : stopped).push_back(&charge);

    QVBoxLayout* content = nullptr;
    auto* box = panel(QStringLiteral("Recurring charges"), tab, &content);
    if (active.empty()) {
        content->addWidget(caption(QStringLiteral("None found yet. A charge counts as recurring after at least three "
                                                  "similar charges on a regular schedule."),
                                   box));
    } else {
        content->addWidget(strong(QStringLiteral("About ") + context.money(monthlyRecurringCost(bundle.recurring)) +
                                      QStringLiteral(" a month") + kDot + QString::number(active.size()) +
                                      QStringLiteral(" active"),
                                  box));
    }
    auto addCharge = [&](QVBoxLayout* into, QWidget* owner, const RecurringCharge& charge) {
        QString detail = qs(std::string(label(charge.cadence))) + QStringLiteral(" \u00B7 last ") +
                         qs(DateText::medium(charge.lastDate));
        if (charge.isActive) detail += QStringLiteral(" \u00B7 next around ") + qs(DateText::medium(charge.nextExpected));
        if (charge.priceChanged()) {
            detail += QStringLiteral(" \u00B7 was ") + context.money(charge.previousAmount) + QStringLiteral(", now ") +
                      context.money(charge.lastAmount);
        }
        const auto title = qs(charge.merchantName);
        const auto ids = charge.transactionIDs;
        auto drill = context.drill;
        into->addWidget(linkRow(title + QStringLiteral("\n") + detail,
                                context.money(charge.typicalAmount) + QStringLiteral("\n") +
                                    context.money(charge.yearlyCost()) + QStringLiteral(" a year"),
                                [drill, title, ids] { drill(DrillDown::make(title, ids)); }, owner));
    };
    for (const auto* charge : active) {
        addCharge(content, box, *charge);
        content->addWidget(divider(box));
    }
    if (!stopped.empty()) {
        auto* toggle = new QToolButton(box);
        toggle->setText(QStringLiteral("Stopped (%1)").arg(stopped.size()));
        toggle->setCheckable(true);
        toggle->setAutoRaise(true);
        content->addWidget(toggle);
        QVBoxLayout* listLayout = nullptr;
        auto* list = column(box, &listLayout, 0);
        for (const auto* charge : stopped) addCharge(listLayout, list, *charge);
        list->setVisible(false);
        content->addWidget(list);
        QObject::connect(toggle, &QToolButton::toggled, list, &QWidget::setVisible);
    }
    content->addWidget(caption(QStringLiteral("Found by arithmetic on your transactions (no AI): regular gaps between "
                                              "charges and steady amounts."),
                               box));
    layout->addWidget(box);

    QVBoxLayout* unusual = nullptr;
    auto* unusualBox = panel(QStringLiteral("Unusual this period"), tab, &unusual);
    if (bundle.unusual.empty()) {
        unusual->addWidget(caption(QStringLiteral("Nothing stands out: no charge was at least three times its "
                                                  "merchant's usual amount, and no first-time charge was over ") +
                                       context.whole(20000) + QStringLiteral("."),
                                   unusualBox));
    }
    for (const auto& charge : bundle.unusual) {
        const auto title = qs(charge.merchantName);
        const std::vector<UUID> ids{charge.transactionID};
        auto drill = context.drill;
        unusual->addWidget(linkRow(title + kDot + qs(DateText::medium(charge.date)) + QStringLiteral("\n") +
                                       qs(charge.reason),
                                   context.money(charge.amount),
                                   [drill, title, ids] { drill(DrillDown::make(title, ids)); }, unusualBox));
    }
    layout->addWidget(unusualBox);
    layout->addStretch();
    return tab;
}

}  // namespace mossbridge
