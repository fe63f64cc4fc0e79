#include "Reports/ReportTabs.h"

#include <algorithm>
#include <optional>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

#include "Appearance/LiveInk.h"
#include "Appearance/MerchantIconView.h"
#include "Appearance/Theme.h"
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
// The amount columns of the category comparison, and the gap between its columns.
constexpr int kAmountWidth = 110;
constexpr int kChangeWidth = 160;
constexpr int kColumnGap = 8;


QWidget* column(QWidget* parent, QVBoxLayout** layout, int spacing = 20) {
    auto* widget = new QWidget(parent);
    auto* box = new QVBoxLayout(widget);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(spacing);
    *layout = box;
    return widget;
}

QLabel* strong(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(Theme::headlineFont());
    label->setWordWrap(true);
    return label;
}

QWidget* tile(const QString& title, const QString& value, const QString& detail, std::string_view symbol,
             const QColor& tint, QWidget* parent) {
    auto* metric = new MetricTile(title, value, detail, symbol, tint, parent);
    metric->setObjectName(QStringLiteral("metricTile"));
    metric->setAccessibleName(title);
    metric->setMinimumWidth(190);
    return metric;
}

// A line of text in the caption size and the secondary colour that never wraps.
QLabel* note(const QString& text, QWidget* parent) {
    auto* label = new Caption(text, parent);
    label->setWordWrap(false);
    return label;
}

// A merchant or source name on one line, cut at the end when the row is too narrow.
QLabel* oneLineName(const QString& text, QWidget* parent, const QFont& font = Theme::bodyFont()) {
    auto* label = new ShrinkingLabel(text, font, 1.0, parent);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    label->setToolTip(text);
    return label;
}

// Opens the drill-down of a report line.
std::function<void()> opener(const ReportContext& context, const QString& title, const std::vector<UUID>& ids) {
    auto drill = context.drill;
    return [drill, title, ids] { drill(DrillDown::make(title, ids)); };
}

// Category rows of the "Where it went" card: the first seven, scaled against the largest of all.
QWidget* categoryBars(const ReportContext& context, QWidget* parent) {
    const auto& report = context.report();
    QVBoxLayout* layout = nullptr;
    auto* widget = column(parent, &layout, 14);
    if (report.categories.empty()) {
        layout->addWidget(strong(QStringLiteral("No spending yet"), widget));
        layout->addWidget(new Caption(QStringLiteral("Choose another period or import a bank file."), widget));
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
    content->addWidget(new Caption(qs(report.scopeLabel) + QStringLiteral(": ") + context.money(report.spending) +
                                       QStringLiteral(" \u00B7 Whole household: ") + context.money(whole),
                                   box));
    if (page.household && BudgetReport::coversWholeMonths(report.filter.span)) {
        Cents budgets = 0;
        for (const auto& line : BudgetReport::lines(context.runtime->ledger(), *page.household))
            budgets += line.budgeted;
        if (budgets > 0) {
            content->addWidget(new QLabel(QStringLiteral("Family category budgets: ") + context.money(budgets), box));
            content->addWidget(new Caption(QStringLiteral("Whole household spending includes all people, shared, and "
                                                          "unassigned transactions."),
                                           box));
        }
    }
    return box;
}

// A charge of the Recurring tab: its icon, its title (with a badge when there is one) over a detail line, and its
// amount (over a second amount when there is one); the whole row opens the charge's transactions.
QWidget* chargeRow(const ReportContext& context, const std::string& merchant, const std::vector<UUID>& ids,
                   const QString& title, const std::optional<QString>& badge, const QString& detail,
                   const QString& amount, const QString& secondAmount, QWidget* parent) {
    auto* row = new ClickableRow(opener(context, qs(merchant), ids), parent);
    row->setObjectName(QStringLiteral("chargeRow"));
    row->setAccessibleName(title);
    auto* cells = row->content();
    cells->addWidget(new MerchantReportIcon(*context.runtime, merchant, ids, 24, row));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    titleRow->addWidget(oneLineName(title, row));
    if (badge) titleRow->addWidget(new Badge(*badge, &Theme::orange, row));
    titleRow->addStretch(1);
    texts->addLayout(titleRow);
    texts->addWidget(note(detail, row));
    cells->addLayout(texts, 1);
    auto* amounts = new QVBoxLayout;
    amounts->setSpacing(2);
    amounts->addWidget(amountLabel(amount, 150, row));
    if (!secondAmount.isEmpty()) {
        auto* second = amountLabel(secondAmount, 150, row);
        second->setFont(Theme::withMonospacedDigits(Theme::captionFont()));
        second->setForegroundRole(QPalette::PlaceholderText);
        amounts->addWidget(second);
    }
    cells->addLayout(amounts);
    return row;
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
                         QString::number(report.incomeSources.size()) + QStringLiteral(" sources"),
                         "arrow.down.circle", context.colors.accent, tiles));
    if (report.giftsReceived >= 1) {
        cells.push_back(tile(QStringLiteral("Gifts received"), context.money(report.giftsReceived),
                             QStringLiteral("Counted in net cash flow"), "gift", context.colors.accent, tiles));
    }
    const auto change = Money::changeTenthsOfPercent(bundle.comparison.previous.spending, report.spending);
    cells.push_back(tile(QStringLiteral("Spending"), context.money(report.spending),
                         change ? qs(Money::percentText(*change, true)) + QStringLiteral(" vs previous period")
                                : QStringLiteral("No earlier period to compare"),
                         "arrow.up.circle", context.colors.spending, tiles));
    const auto rate = report.savingsRateTenths();
    cells.push_back(tile(QStringLiteral("Net cash flow"), context.money(report.income - report.spending),
                         rate ? qs(Money::percentText(*rate)) + QStringLiteral(" of income")
                              : QStringLiteral("No income recorded"),
                         "banknote", context.colors.accent, tiles));
    const auto& filter = report.filter;
    if (filter.personIDs.size() == 1 && !filter.wholeHousehold && !filter.includeShared && !filter.includeUnassigned &&
        filter.peopleMode == PeopleMode::assigned && BudgetReport::coversWholeMonths(filter.span)) {
        const Person* person = ledger.person(*filter.personIDs.begin());
        Cents allowance = 0;
        if (person != nullptr && person->monthlyAllowance &&
            !__builtin_mul_overflow(*person->monthlyAllowance,
                                    static_cast<Cents>(filter.span.monthKeys().size()), &allowance)) {
            cells.push_back(tile(QStringLiteral("Spending allowance"), context.money(allowance),
                                 QStringLiteral("For the selected period"), "wallet.bifold", context.colors.accent,
                                 tiles));
            cells.push_back(tile(QStringLiteral("Allowance left"), context.money(allowance - report.spending),
                                 qs(person->name), "checkmark.circle", context.colors.accent, tiles));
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
    spendingContent->addWidget(
        makeSpendingBars(page.sixMonths.months, context.colors, report.filter.currency, spendingBox));
    spendingContent->addWidget(
        new Caption(QStringLiteral("Monthly spending") + kDot + qs(report.scopeLabel), spendingBox));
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
                money->addWidget(linkRow(
                    QStringLiteral("Sent to the household"), context.money(household.sent),
                    [drill, ids] { drill(DrillDown::make(QStringLiteral("Sent to the household"), ids)); }, box));
            }
            if (!household.receivedIDs.empty()) {
                const auto ids = household.receivedIDs;
                money->addWidget(linkRow(
                    QStringLiteral("Received from the household"), context.money(household.received),
                    [drill, ids] { drill(DrillDown::make(QStringLiteral("Received from the household"), ids)); }, box));
            }
            money->addWidget(
                new Caption(QStringLiteral("Not counted as income or spending. Shown so these numbers line "
                                           "up with what happened in the accounts."),
                            box));
            layout->addWidget(box);
        }
    }
    if (!ledger.settings->paymentServices.empty()) layout->addWidget(makePaymentServicesCard(context, tab));
    layout->addWidget(new SummaryCard(context, tab));
    return tab;
}

// --- Categories ---

CategoryComparisonRow::CategoryComparisonRow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("categoryRow"));
    auto* rowLayout = new QVBoxLayout(this);
    rowLayout->setContentsMargins(0, 6, 0, 0);
    rowLayout->setSpacing(4);
    auto* top = new QWidget(this);
    auto* topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->setSpacing(kColumnGap);

    merchants_ = new QWidget(this);
    merchants_->setObjectName(QStringLiteral("categoryMerchants"));
    merchants_->setVisible(false);
    // Triangles of the text face: the symbol font's table has no chevrons.
    chevron_ = new QLabel(QStringLiteral("\u25B8"), top);
    chevron_->setFont(Theme::captionFont());
    chevron_->setForegroundRole(QPalette::PlaceholderText);
    toggle_ = new ClickableRow([this] { setExpanded(!expanded_); }, top);
    toggle_->setObjectName(QStringLiteral("categoryToggle"));
    toggle_->content()->setContentsMargins(0, 0, 0, 0);
    toggle_->content()->setSpacing(6);
    toggle_->content()->addWidget(chevron_);
    dot_ = new CategoryDot(-1, toggle_);
    toggle_->content()->addWidget(dot_);
    name_ = oneLineName(QString(), toggle_);
    toggle_->content()->addWidget(name_, 1);
    topLayout->addWidget(toggle_, 1);
    current_ = amountLabel(QString(), kAmountWidth, top);
    topLayout->addWidget(current_);
    before_ = amountLabel(QString(), kAmountWidth, top);
    before_->setForegroundRole(QPalette::PlaceholderText);
    topLayout->addWidget(before_);
    delta_ = amountLabel(QString(), kChangeWidth, top);
    delta_->setObjectName(QStringLiteral("categoryChange"));
    topLayout->addWidget(delta_);
    rowLayout->addWidget(top);
    merchantLayout_ = new QVBoxLayout(merchants_);
    merchantLayout_->setContentsMargins(0, 0, 0, 0);
    merchantLayout_->setSpacing(0);
    rowLayout->addWidget(merchants_);
    rowLayout->addSpacing(2);
    rowLayout->addWidget(divider(this));
}

void CategoryComparisonRow::setExpanded(bool expanded) {
    expanded_ = expanded;
    merchants_->setVisible(expanded);
    chevron_->setText(expanded ? QStringLiteral("\u25BE") : QStringLiteral("\u25B8"));
}

void CategoryComparisonRow::showChange(const ReportContext& context, const CategoryChange& change,
                                 const CategoryLine* line) {
    dot_->setColorIndex(line != nullptr ? static_cast<int>(line->colorIndex) : -1);
    name_->setText(qs(change.name));
    name_->setToolTip(qs(change.name));
    toggle_->setAccessibleName(qs(change.name));
    current_->setText(context.money(change.current));
    before_->setText(context.money(change.previous));
    delta_->setText(changeText(context, change.previous, change.current));
    if (change.current == change.previous) {
        clearInk(delta_);
        delta_->setForegroundRole(QPalette::PlaceholderText);
    } else {
        delta_->setForegroundRole(QPalette::WindowText);
        setInk(delta_, change.current > change.previous ? InkSource(&Theme::warning) : InkSource(&Theme::accent));
    }
    // The merchant list is small and holds no state of its own: it is laid out again from the line.
    while (auto* item = merchantLayout_->takeAt(0)) {
        if (auto* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    if (line == nullptr) return;
    for (const auto& merchant : line->merchants) {
        auto* merchantRow = new ClickableRow(
            opener(context, qs(merchant.name) + kDot + qs(line->name), merchant.transactionIDs), merchants_);
        merchantRow->setAccessibleName(qs(merchant.name));
        auto* cells = merchantRow->content();
        cells->setContentsMargins(34, 2, 0, 2);
        cells->setSpacing(kColumnGap);
        cells->addWidget(
            new MerchantReportIcon(*context.runtime, merchant.name, merchant.transactionIDs, 16, merchantRow));
        cells->addWidget(oneLineName(qs(merchant.name), merchantRow, Theme::calloutFont()));
        cells->addWidget(note(QString::number(merchant.count) + QStringLiteral("\u00D7"), merchantRow));
        cells->addStretch(1);
        cells->addWidget(amountLabel(context.money(merchant.amount), kAmountWidth, merchantRow));
        // Where the category row has its "Before" and "Change" columns.
        auto* gap = new QWidget(merchantRow);
        gap->setFixedSize(kAmountWidth + kColumnGap + kChangeWidth, 1);
        cells->addWidget(gap);
        merchantLayout_->addWidget(merchantRow);
    }
}

CategoriesTabView::CategoriesTabView(const ReportContext& context, QWidget* parent)
    : QWidget(parent), rows_(nullptr) {
    setObjectName(QStringLiteral("categoriesTab"));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(20);
    QVBoxLayout* content = nullptr;
    comparison_ = panel(QString(), this, &content);
    content->setSpacing(0);
    auto* header = new QWidget(comparison_);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 6);
    headerRow->setSpacing(kColumnGap);
    QFont headerFont = Theme::captionFont();
    headerFont.setWeight(QFont::DemiBold);
    const std::pair<QString, int> headings[] = {{QStringLiteral("Category"), 0},
                                                {QStringLiteral("This period"), kAmountWidth},
                                                {QStringLiteral("Before"), kAmountWidth},
                                                {QStringLiteral("Change"), kChangeWidth}};
    for (const auto& [text, width] : headings) {
        QLabel* heading = width == 0 ? note(text, header) : amountLabel(text, width, header);
        heading->setFont(headerFont);
        heading->setForegroundRole(QPalette::PlaceholderText);
        headerRow->addWidget(heading, width == 0 ? 1 : 0);
    }
    content->addWidget(header);
    rows_ = KeyedRows<CategoryComparisonRow>(content, 1);
    layout_->addWidget(comparison_);
    layout_->addStretch();
    update(context);
}

CategoryComparisonRow* CategoriesTabView::row(const std::string& categoryID) const { return rows_.row(qs(categoryID)); }

void CategoriesTabView::update(const ReportContext& context) {
    const auto& bundle = *context.bundle;
    const auto& report = context.report();
    // The chart holds no state: it is drawn again for the new figures.
    if (bars_ != nullptr) {
        bars_->hide();
        bars_->deleteLater();
        bars_ = nullptr;
    }
    if (!report.categories.empty()) {
        QVBoxLayout* content = nullptr;
        bars_ = panel(QStringLiteral("Spending by category"), this, &content);
        bars_->setObjectName(QStringLiteral("categoryBarsPanel"));
        auto* view = makeCategoryBars(report.categories, context.colors, report.filter.currency, bars_);
        view->setMinimumHeight(std::max<int>(160, static_cast<int>(report.categories.size()) * 30));
        view->setObjectName(QStringLiteral("categoryBars"));
        content->addWidget(view);
        layout_->insertWidget(0, bars_);
    }
    comparison_->setTitle(QStringLiteral("Compared with ") + qs(bundle.comparison.previous.filter.span.label()));
    QStringList ids;
    for (const auto& change : bundle.comparison.categoryChanges) ids << qs(change.id);
    auto* box = comparison_;
    rows_.sync(
        ids, [box](const QString&) { return new CategoryComparisonRow(box); },
        [&](const QString& id, CategoryComparisonRow* row) {
            for (const auto& change : bundle.comparison.categoryChanges) {
                if (qs(change.id) != id) continue;
                const CategoryLine* line = nullptr;
                for (const auto& candidate : report.categories) {
                    if (candidate.id == change.id) {
                        line = &candidate;
                        break;
                    }
                }
                row->showChange(context, change, line);
                break;
            }
        });
}

QWidget* makeCategoriesTab(const ReportContext& context, QWidget* parent) {
    return new CategoriesTabView(context, parent);
}

namespace {

// A tab of one titled panel of rows, placed at its top; the rows go into `content`.
QGroupBox* listTab(const QString& name, const QString& title, QWidget* parent, QWidget** tab, QVBoxLayout** content) {
    QVBoxLayout* layout = nullptr;
    *tab = column(parent, &layout);
    (*tab)->setObjectName(name);
    auto* box = panel(title, *tab, content);
    (*content)->setContentsMargins((*content)->contentsMargins() + QMargins(0, 4, 0, 4));
    layout->addWidget(box);
    layout->addStretch();
    return box;
}

// The start of a row that opens a report line: its icon, then its name.
ClickableRow* lineRow(const ReportContext& context, const MerchantLine& line, QWidget* parent) {
    auto* row = new ClickableRow(opener(context, qs(line.name), line.transactionIDs), parent);
    row->setObjectName(QStringLiteral("merchantRow"));
    row->setAccessibleName(qs(line.name));
    row->content()->addWidget(new MerchantReportIcon(*context.runtime, line.name, line.transactionIDs, 24, row));
    return row;
}

}  // namespace

double spendingShare(Cents amount, Cents spending) {
    if (spending < 1) return 0;
    return static_cast<double>(std::max<Cents>(amount, 0)) / static_cast<double>(spending);
}

QString transactionCount(int count) {
    return QString::number(count) + (count == 1 ? QStringLiteral(" transaction") : QStringLiteral(" transactions"));
}

QWidget* makeMerchantsTab(const ReportContext& context, QWidget* parent) {
    QWidget* tab = nullptr;
    QVBoxLayout* content = nullptr;
    auto* box = listTab(QStringLiteral("merchantsTab"), QStringLiteral("Where the money went"), parent, &tab, &content);
    const auto& report = context.report();
    if (report.topMerchants.empty())
        content->addWidget(new Caption(QStringLiteral("No spending in this period."), box));
    for (const auto& line : report.topMerchants) {
        auto* row = lineRow(context, line, box);
        auto* cells = row->content();
        cells->addWidget(oneLineName(qs(line.name), row));
        cells->addWidget(note(transactionCount(static_cast<int>(line.count)), row));
        cells->addStretch(1);
        cells->addWidget(new ShareBar(spendingShare(line.amount, report.spending), row), 1);
        cells->addWidget(amountLabel(context.money(line.amount), 110, row));
        content->addWidget(row);
        content->addWidget(divider(box));
    }
    content->addWidget(new Caption(QStringLiteral("Top 15 merchants by spending, after refunds. Payment services such "
                                                  "as PayPal are shown as the business behind them when the bank text "
                                                  "says."),
                                   box));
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
    auto* bars = makeMonthBars(trend.months, context.colors, trend.filter.currency, box);
    bars->setObjectName(QStringLiteral("monthBars"));
    content->addWidget(bars);
    layout->addWidget(box);

    QVBoxLayout* table = nullptr;
    auto* byMonth = panel(QStringLiteral("By month"), tab, &table);
    byMonth->setObjectName(QStringLiteral("byMonth"));
    table->setSpacing(0);
    auto addRow = [&](const QString& month, const QString& income, const QString& spending, const QString& saved,
                      InkSource savedInk, bool heading) {
        auto* row = new QWidget(byMonth);
        row->setObjectName(heading ? QStringLiteral("monthHeading") : QStringLiteral("monthRow"));
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, heading ? 0 : 5, 0, heading ? 6 : 5);
        auto* monthLabel = new QLabel(month, row);
        rowLayout->addWidget(monthLabel, 1);
        std::vector<QLabel*> cells{monthLabel};
        for (const auto& amount : {income, spending}) {
            cells.push_back(amountLabel(amount, 120, row));
            rowLayout->addWidget(cells.back());
        }
        auto* savedLabel = amountLabel(saved, 120, row);
        savedLabel->setObjectName(QStringLiteral("monthSaved"));
        if (savedInk) setInk(savedLabel, savedInk);
        rowLayout->addWidget(savedLabel);
        cells.push_back(savedLabel);
        if (heading) {
            QFont font = Theme::captionFont();
            font.setWeight(QFont::DemiBold);
            for (auto* cell : cells) {
                cell->setFont(font);
                cell->setForegroundRole(QPalette::PlaceholderText);
            }
        }
        table->addWidget(row);
        if (!heading) table->addWidget(divider(byMonth));
    };
    addRow(QStringLiteral("Month"), QStringLiteral("Income"), QStringLiteral("Spending"), QStringLiteral("Saved"),
           nullptr, true);
    for (auto month = trend.months.rbegin(); month != trend.months.rend(); ++month) {
        const Cents saved = month->income - month->spending;
        addRow(qs(DateText::monthLabel(month->monthKey)), context.money(month->income), context.money(month->spending),
               context.money(saved), saved >= 0 ? InkSource(&Theme::accent) : InkSource(&Theme::warning), false);
    }
    const Cents average = trend.months.empty() ? 0 : trend.spending / static_cast<Cents>(trend.months.size());
    auto* averageText = new Caption(QStringLiteral("Average monthly spending over these 12 months: ") +
                                        context.money(average) +
                                        QStringLiteral(". Months before your first import show as zero."),
                                    byMonth);
    averageText->setObjectName(QStringLiteral("averageSpending"));
    averageText->setContentsMargins(0, 6, 0, 0);
    table->addWidget(averageText);
    layout->addWidget(byMonth);
    layout->addStretch();
    return tab;
}

QWidget* makeIncomeTab(const ReportContext& context, QWidget* parent) {
    QWidget* tab = nullptr;
    QVBoxLayout* content = nullptr;
    auto* box = listTab(QStringLiteral("incomeTab"), QStringLiteral("Income sources"), parent, &tab, &content);
    const auto& report = context.report();
    if (report.incomeSources.empty()) {
        content->addWidget(new Caption(QStringLiteral("No income in this period. Paychecks are recognized "
                                                      "automatically; other deposits wait in Review until you say "
                                                      "what they are."),
                                       box));
    }
    for (const auto& line : report.incomeSources) {
        auto* row = lineRow(context, line, box);
        auto* cells = row->content();
        // The count follows the name on its last line, and a long name wraps.
        auto* name =
            new QLabel(qs(line.name).toHtmlEscaped() +
                           QStringLiteral("&nbsp;&nbsp;<span style=\"font-size:%1px; color:%2\">%3\u00D7</span>")
                               .arg(Theme::captionFont().pixelSize())
                               .arg(context.colors.secondary.name())
                               .arg(line.count),
                       row);
        name->setObjectName(QStringLiteral("sourceName"));
        name->setTextFormat(Qt::RichText);
        name->setWordWrap(true);
        cells->addWidget(name, 1);
        const auto share = Money::shareTenths(line.amount, report.income);
        auto* shareText = amountLabel(share ? qs(Money::percentText(*share)) : QString(), 64, row);
        shareText->setObjectName(QStringLiteral("incomeShare"));
        shareText->setForegroundRole(QPalette::PlaceholderText);
        cells->addWidget(shareText);
        cells->addWidget(amountLabel(context.money(line.amount), 120, row));
        content->addWidget(row);
        content->addWidget(divider(box));
    }
    auto* total = new QWidget(box);
    auto* totalRow = new QHBoxLayout(total);
    totalRow->setContentsMargins(0, 4, 0, 4);
    auto* totalTitle = new QLabel(QStringLiteral("Total income"), total);
    QFont semibold = totalTitle->font();
    semibold.setWeight(QFont::DemiBold);
    totalTitle->setFont(semibold);
    totalRow->addWidget(totalTitle, 1);
    auto* totalAmount = amountLabel(context.money(report.income), 120, total);
    totalAmount->setObjectName(QStringLiteral("totalIncome"));
    totalAmount->setFont(Theme::withMonospacedDigits(semibold));
    totalRow->addWidget(totalAmount);
    content->addWidget(total);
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
        content->addWidget(
            new Caption(QStringLiteral("None found yet. A charge counts as recurring after at least three "
                                       "similar charges on a regular schedule."),
                        box));
    } else {
        auto* headline = new QLabel(QStringLiteral("About ") + context.money(monthlyRecurringCost(bundle.recurring)) +
                                        QStringLiteral(" a month across ") + QString::number(active.size()) +
                                        QStringLiteral(" active charges"),
                                    box);
        headline->setObjectName(QStringLiteral("recurringHeadline"));
        headline->setFont(Theme::headlineFont());
        content->addWidget(headline);
    }
    auto addCharge = [&](QVBoxLayout* into, QWidget* owner, const RecurringCharge& charge) {
        QString detail = qs(std::string(label(charge.cadence))) + QStringLiteral(" \u00B7 last ") +
                         qs(DateText::medium(charge.lastDate));
        if (charge.isActive)
            detail += QStringLiteral(" \u00B7 next around ") + qs(DateText::medium(charge.nextExpected));
        if (charge.priceChanged()) {
            detail += QStringLiteral(" \u00B7 was ") + context.money(charge.previousAmount) + QStringLiteral(", now ") +
                      context.money(charge.lastAmount);
        }
        std::optional<QString> badge;
        if (charge.priceChanged()) badge = QStringLiteral("Price changed");
        into->addWidget(chargeRow(context, charge.merchantName, charge.transactionIDs, qs(charge.merchantName), badge,
                                  detail, context.money(charge.typicalAmount),
                                  context.money(charge.yearlyCost()) + QStringLiteral(" a year"), owner));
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
    content->addWidget(
        new Caption(QStringLiteral("Found by arithmetic on your transactions (no AI): regular gaps between "
                                   "charges and steady amounts."),
                    box));
    layout->addWidget(box);

    QVBoxLayout* unusual = nullptr;
    auto* unusualBox = panel(QStringLiteral("Unusual this period"), tab, &unusual);
    if (bundle.unusual.empty()) {
        unusual->addWidget(new Caption(QStringLiteral("Nothing stands out: no charge was at least three times its "
                                                      "merchant's usual amount, and no first-time charge was over ") +
                                           context.whole(20000) + QStringLiteral("."),
                                       unusualBox));
    }
    for (const auto& charge : bundle.unusual) {
        unusual->addWidget(chargeRow(context, charge.merchantName, {charge.transactionID},
                                     qs(charge.merchantName) + kDot + qs(DateText::medium(charge.date)), std::nullopt,
                                     qs(charge.reason), context.money(charge.amount), QString(), unusualBox));
    }
    layout->addWidget(unusualBox);
    layout->addStretch();
    return tab;
}

}  // namespace mossbridge
