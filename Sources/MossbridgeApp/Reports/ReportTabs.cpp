/*
 * Gathers the figures for one report period and shows them on the overview tab. ReportPage::build
 * runs the report engine over the chosen filter and over spans derived from it, and the tab only
 * reads the resulting page and the context. OverviewTabView's constructor lays out the fixed
 * widgets once and then calls showPage, which fills them in place. Tiles are matched by title,
 * category rows by id, and the optional cards by a tuple or list of values, so widgets can outlive
 * a single report. An empty optional stands for a card that has nothing to show.
 */
#include "Reports/ReportTabs.h"

#include <algorithm>
#include <optional>

#include <QHBoxLayout>
#include <QLabel>

#include "Appearance/Theme.h"
#include "Controls/AdaptiveGrid.h"
#include "Ledger/Ledger.h"
#include "Reports/FittingRow.h"
#include "Reports/PaymentServicesView.h"
#include "Reports/ReportCharts.h"
#include "Reports/SavingsGoalView.h"
#include "Reports/SummaryCard.h"
#include "Reports/SymbolLabel.h"
#include "Runtime/LedgerRuntime.h"
#include "Shell/FocusHandover.h"
#include "Values/Money.h"

namespace mossbridge {

using namespace tabparts;

namespace {

const QString kDot = QStringLiteral(" \u00B7 ");
// The "Where it went" card lists this many categories.
constexpr std::size_t kWhereItWentRows = 7;
// Tiles stand in as many columns as fit at this width or more, 12 apart both ways.
constexpr int kTileWidth = 190;
constexpr int kTileSpacing = 12;
// The charts stand side by side while each has this much room, else one under the other.
constexpr int kSpendingChartWidth = 330;
constexpr int kWhereItWentWidth = 300;
// Least height of both the category column and its empty state, so the card does not shrink when
// there are few or no categories.
constexpr int kChartHeight = 225;

// An empty state: a large symbol over a title and a description, centred.
QWidget* unavailableContent(std::string_view symbolName, const QString& title, const QString& description,
                            QWidget* parent) {
    QVBoxLayout* layout = nullptr;
    auto* box = column(parent, &layout, 6);
    // This stretch and the one after the description share the spare height equally, which keeps
    // the block centred from top to bottom.
    layout->addStretch(1);
    // With no glyph for the name, the label and its gap are both left out and the title comes
    // first.
    if (const QString glyph = Theme::symbolText(symbolName); !glyph.isEmpty()) {
        auto* symbol = new QLabel(glyph, box);
        symbol->setObjectName(QStringLiteral("emptySymbol"));
        symbol->setFont(Theme::symbolFont(36));
        symbol->setAlignment(Qt::AlignCenter);
        symbol->setForegroundRole(QPalette::PlaceholderText);
        layout->addWidget(symbol);
        layout->addSpacing(4);
    }
    auto* heading = new QLabel(title, box);
    heading->setFont(Theme::withWeight(Theme::title2Font(), QFont::DemiBold));
    heading->setAlignment(Qt::AlignCenter);
    heading->setWordWrap(true);
    layout->addWidget(heading);
    auto* text = new Caption(description, box);
    text->setFont(Theme::calloutFont());
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text);
    layout->addStretch(1);
    return box;
}

// A column of texts that asks for the width of its longest text on one line (no more than its maximum width), so
// that its texts wrap only when the row has no room for them.
class TextBlock : public QWidget {
public:
    TextBlock(QWidget* parent, QVBoxLayout** layout) : QWidget(parent) {
        auto* box = new QVBoxLayout(this);
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(6);
        *layout = box;
    }

    // Replaces the width a wrapping label would suggest with the width its text needs unwrapped.
    // With texts 180 and 420 pixels wide, natural becomes 421; a maximum width of 350 brings the
    // hint down to 350, while a block with no such maximum asks for the full 421.
    QSize sizeHint() const override {
        QSize hint = QWidget::sizeHint();
        int natural = 0;
        // Only labels placed directly in the block are measured; one nested in a child widget
        // would not widen the hint.
        for (const auto* label : findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
            natural = std::max(natural, QFontMetrics(label->font()).horizontalAdvance(label->text()) + 1);
        hint.setWidth(std::min(natural, maximumWidth()));
        // The base hint's height belongs to another width, so it is worked out again for the new
        // one; otherwise wrapped lines could be cut off or leave a gap.
        if (hasHeightForWidth()) hint.setHeight(heightForWidth(hint.width()));
        return hint;
    }
};

// Compares the report's spending with the whole household's. If the page has no household report,
// the report's own spending stands in for the whole, so both captions show the same amount.
QWidget* householdContext(const ReportContext& context, const ReportPage& page, QWidget* parent) {
    QVBoxLayout* content = nullptr;
    auto* box = panel(QStringLiteral("Household context"), parent, &content);
    box->setObjectName(QStringLiteral("householdContext"));
    const auto& report = context.report();
    const Cents whole = page.household ? page.household->spending : report.spending;
    const auto share = Money::shareTenths(report.spending, whole);
    // One row, top-aligned: the share and its figures on the left, the family's budgets on the right.
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(28);
    content->addLayout(row);
    QVBoxLayout* shareColumn = nullptr;
    auto* shareBlock = new TextBlock(box, &shareColumn);
    shareBlock->setObjectName(QStringLiteral("householdShare"));
    shareColumn->addWidget(strong(share ? qs(Money::percentText(*share)) + QStringLiteral(" of household spending")
                                        : QStringLiteral("No household spending in this period"),
                                  shareBlock));
    shareColumn->addWidget(new Caption(qs(report.scopeLabel) + QStringLiteral(": ") + context.money(report.spending) +
                                           QStringLiteral(" \u00B7 Whole household: ") + context.money(whole),
                                       shareBlock));
    row->addWidget(shareBlock, 0, Qt::AlignTop);
    // Takes up the slack between the blocks, so the budgets sit at the right edge while each block
    // keeps the width it asked for.
    row->addStretch(1);
    // The sum is only added up for periods of whole months, so for a partial month this column is
    // absent instead of showing a misleading total.
    if (page.householdBudgets > 0) {
        QVBoxLayout* budgetColumn = nullptr;
        auto* budgets = new TextBlock(box, &budgetColumn);
        budgets->setObjectName(QStringLiteral("familyBudgets"));
        // TextBlock::sizeHint reads this maximum: the long caption below wraps at 350 instead of
        // asking for its full length on one line.
        budgets->setMaximumWidth(350);
        auto* total = new QLabel(QStringLiteral("Family category budgets: ") + context.money(page.householdBudgets),
                                 budgets);
        budgetColumn->addWidget(total);
        budgetColumn->addWidget(new Caption(QStringLiteral("Whole household spending includes all people, shared, "
                                                           "and unassigned transactions."),
                                            budgets));
        row->addWidget(budgets, 0, Qt::AlignTop);
    }
    return box;
}

// Lists transfers inside the household by direction. Rows depend on there being transactions, not
// on the amount, so a direction with no ids has no row while the closing caption is always added.
QWidget* householdMoney(const ReportContext& context, QWidget* parent) {
    const auto& household = context.bundle->zelle.household;
    QVBoxLayout* money = nullptr;
    auto* box = panel(QStringLiteral("Money moved within the household"), parent, &money);
    box->setObjectName(QStringLiteral("householdMoney"));
    // The callback and the id lists are copied into the click handlers, because a click comes long
    // after this function's context reference may have gone.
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
    money->addWidget(new Caption(QStringLiteral("Not counted as income or spending. Shown so these numbers line "
                                                "up with what happened in the accounts."),
                                 box));
    return box;
}

}  // namespace

// Uses only the end of the span; its start is ignored. An end of 15 August gives 1 March to 15
// August: five earlier months in full, and the last one up to the chosen day.
DateSpan ReportPage::sixMonthSpan(const DateSpan& span) {
    return DateSpan(span.end.firstOfMonth().addingMonths(-5), span.end);
}

// Unlike sixMonthSpan, runs to the end of the last month, so twelve full calendar months are
// covered. An end of 15 August gives 1 September of the year before to 31 August.
DateSpan ReportPage::trendSpan(const DateSpan& span) {
    const LocalDate end = span.end.lastOfMonth();
    return DateSpan(end.firstOfMonth().addingMonths(-11), end);
}

// Does all the report calculations up front, so the tab can be filled without running the engine
// again. The extra spans reuse the caller's filter with only the dates changed.
ReportPage ReportPage::build(const Ledger& ledger, const ReportFilter& filter, LocalDate today) {
    ReportPage page;
    // Held through a shared pointer to const, so several holders can keep one bundle without
    // copying it and none can alter it.
    page.bundle = std::make_shared<const ReportBundle>(ReportBundle::build(ledger, filter, today));
    page.sixMonths = ReportEngine::build(ledger, filter.withSpan(sixMonthSpan(filter.span)), today);
    if (!filter.wholeHousehold) {
        // Built afresh instead of copied from the caller's filter: only the span and currency
        // carry over, so a choice of people or other narrowing cannot shrink the household total
        // that shares are measured against.
        const ReportFilter household(filter.span, {}, {}, filter.currency, std::nullopt, false, false,
                                     PeopleMode::assigned);
        page.household = ReportEngine::build(ledger, household, today);
        // Category budgets are compared with whole months only; for a period that starts or ends
        // inside a month the sum is skipped.
        if (BudgetReport::coversWholeMonths(filter.span)) {
            for (const auto& line : BudgetReport::lines(ledger, *page.household))
                page.householdBudgets += line.budgeted;
        }
    }
    page.twelveMonths = ReportEngine::build(ledger, filter.withSpan(trendSpan(filter.span)), today);
    page.missing = MissingImports::find(filter.span, ledger, today);
    return page;
}

// Converts each active charge to a monthly amount in whole cents and adds them up. Division drops
// the fraction charge by charge, not once at the end: two yearly charges of 90 cents give 7 + 7 =
// 14, where dividing their sum would give 15.
Cents monthlyRecurringCost(const std::vector<RecurringCharge>& charges) {
    Cents total = 0;
    for (const auto& charge : charges) {
        if (!charge.isActive) continue;
        switch (charge.cadence) {
            // Multiplying before dividing keeps the precision: 1000 cents a week gives 52000 / 12
            // = 4333, whereas 52 / 12 on its own would be cut to 4 and give 4000.
            case Cadence::weekly: total += charge.typicalAmount * 52 / 12; break;
            case Cadence::monthly: total += charge.typicalAmount; break;
            case Cadence::yearly: total += charge.typicalAmount / 12; break;
        }
    }
    return total;
}

// --- Overview ---

OverviewTabView::OverviewTabView(const ReportContext& context, const ReportPage& page, QWidget* parent)
    : ReportTabView(parent), categoryRows_(nullptr) {
    setObjectName(QStringLiteral("overviewTab"));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(24);

    tiles_ = new QWidget(this);
    tiles_->setObjectName(QStringLiteral("overviewTiles"));
    // Passing tiles_ as the parent installs the layout on it. showTiles casts tiles_->layout()
    // back to this type without a check, so the two must change together.
    new AdaptiveGridLayout(kTileWidth, kTileSpacing, kTileSpacing, tiles_);
    layout_->addWidget(tiles_);

    // The tuple lists the values that decide what the card shows; showFigures fills it in the same
    // order: target, saved, currency.
    goal_ = std::make_unique<KeptPart<std::tuple<Cents, Cents, std::string>>>(layout_, this);

    // The charts: side by side where both have room, else one under the other.
    auto* charts = new QWidget(this);
    charts->setObjectName(QStringLiteral("overviewCharts"));
    auto* row = new FittingRowLayout(18, charts);
    QVBoxLayout* spendingContent = nullptr;
    auto* spendingBox = panel(QStringLiteral("Spending over time"), charts, &spendingContent);
    spendingChart_ = new MonthBarsView(false, spendingBox);
    spendingChart_->setObjectName(QStringLiteral("spendingBars"));
    spendingContent->addWidget(spendingChart_);
    spendingCaption_ = new Caption(QString(), spendingBox);
    spendingContent->addWidget(spendingCaption_);
    row->addWidget(spendingBox, kSpendingChartWidth);
    QVBoxLayout* whereContent = nullptr;
    auto* whereBox = panel(QStringLiteral("Where it went"), charts, &whereContent);
    QVBoxLayout* whereRows = nullptr;
    auto* where = column(whereBox, &whereRows, 14);
    where->setObjectName(QStringLiteral("whereItWent"));
    where->setMinimumHeight(kChartHeight);
    // Must be a direct child of where, since showFigures finds the parent for new category rows
    // through noSpending_->parentWidget().
    noSpending_ = unavailableContent("chart.bar", QStringLiteral("No spending yet"),
                                     QStringLiteral("Choose another period or import a bank file."), where);
    noSpending_->setObjectName(QStringLiteral("noSpending"));
    noSpending_->setMinimumHeight(kChartHeight);
    whereRows->addWidget(noSpending_);
    // The empty state holds place 0 in whereRows, so the rows start at 1, and the stretch added
    // next stays below them to keep a short list at the top.
    categoryRows_ = KeyedRows<BarRow>(whereRows, 1);
    whereRows->addStretch();
    whereContent->addWidget(where);
    row->addWidget(whereBox, kWhereItWentWidth);
    layout_->addWidget(charts);

    householdContext_ =
        std::make_unique<KeptPart<std::tuple<Cents, Cents, std::string, std::string, Cents>>>(layout_, this);
    householdMoney_ = std::make_unique<KeptPart<std::tuple<HouseholdMoney, std::string>>>(layout_, this);
    payments_ = std::make_unique<KeptPart<std::vector<PaymentService>>>(layout_, this);
    summary_ = new SummaryCard(context, this);
    layout_->addWidget(summary_);
    // Has to come last: it uses every widget and kept part created above.
    showPage(context, page);
}

// Finds a tile by its exact title and returns null when the current report has none, as with a
// gifts tile in a period without gifts.
MetricTile* OverviewTabView::tile(const QString& title) const {
    for (const auto& [key, tile] : tileList_) {
        if (key == title) return tile;
    }
    return nullptr;
}

// Brings the tiles in line with the figures while reusing widgets whose title is still wanted. A
// reused tile gets a new value and detail; its symbol and accent colour are passed only when it is
// created. The grid is touched only if a tile was added, removed or moved.
void OverviewTabView::showTiles(const std::vector<TileFigures>& figures, const ReportContext& context) {
    auto* grid = static_cast<AdaptiveGridLayout*>(tiles_->layout());
    std::vector<std::pair<QString, MetricTile*>> kept;
    bool moved = false;
    for (std::size_t i = 0; i < figures.size(); ++i) {
        const auto& figure = figures[i];
        MetricTile* tile = nullptr;
        for (auto& [title, old] : tileList_) {
            if (title == figure.title && old != nullptr) {
                // Clearing the old pointer marks the tile as taken. Two figures with the same
                // title therefore cannot share a widget, and whatever is still set after the loop
                // is no longer wanted.
                tile = std::exchange(old, nullptr);
                break;
            }
        }
        if (tile == nullptr) {
            tile = new MetricTile(figure.title, figure.value, figure.detail, figure.symbol, context.colors.accent,
                                  tiles_);
            tile->setObjectName(QStringLiteral("metricTile"));
            tile->setAccessibleName(figure.title);
            // At least the grid's column width, and as wide as the value needs whole (no fixed least width, which
            // would stand in for that).
            moved = true;
        } else {
            setText(tile->valueLabel(), figure.value);
            // A tile may have no detail label, in which case only its value changes.
            if (tile->detailLabel() != nullptr) setText(tile->detailLabel(), figure.detail);
            // Titles stay in tileList_ after their pointers are taken, so positions can still be
            // compared. Going from Income, Spending to Income, Gifts received, Spending puts
            // Spending at index 2, past the old end, and counts as a move.
            if (i >= tileList_.size() || tileList_[i].first != figure.title) moved = true;
        }
        kept.emplace_back(figure.title, tile);
    }
    for (auto& [title, old] : tileList_) {
        if (old == nullptr) continue;
        grid->removeWidget(old);
        FocusHandover::remove(old);
        moved = true;
    }
    tileList_ = std::move(kept);
    // With the same titles in the same order the new texts are already in place, so the tiles need
    // no rearranging.
    if (!moved) return;
    // In the order given, as many to a line as the width takes.
    for (std::size_t i = 0; i < tileList_.size(); ++i) {
        // Ascending order matters: when tile i goes in, the places before it already hold their
        // final tiles.
        grid->insertWidget(static_cast<int>(i), tileList_[i].second);
        // Qt leaves a child hidden when it is created under a parent that is already visible, so
        // tiles added on a later refresh need an explicit show.
        tileList_[i].second->show();
    }
}

void OverviewTabView::showPage(const ReportContext& context, const ReportPage& page) {
    showFigures(context, page);
    showCards(context, page);
}

void OverviewTabView::showFigures(const ReportContext& context, const ReportPage& page) {
    const auto& bundle = *context.bundle;
    const auto& report = context.report();
    const auto& ledger = context.runtime->ledger();
    const auto& filter = report.filter;

    // Tiles.
    std::vector<TileFigures> tiles;
    // Gifts are taken out here and get their own tile, but stay in net cash flow. With 5,000 of
    // income including 200 in gifts and 3,000 spent, the tiles read 4,800, 200 and 2,000.
    tiles.push_back({QStringLiteral("Income"), context.money(report.income - report.giftsReceived),
                     QString::number(report.incomeSources.size()) + QStringLiteral(" sources"), "arrow.down.circle"});
    if (report.giftsReceived >= 1) {
        tiles.push_back({QStringLiteral("Gifts received"), context.money(report.giftsReceived),
                         QStringLiteral("Counted in net cash flow"), "gift"});
    }
    // The result is empty when there is no usable comparison, and the tile then says so in place
    // of a percentage.
    const auto change = Money::changeTenthsOfPercent(bundle.comparison.previous.spending, report.spending);
    tiles.push_back({QStringLiteral("Spending"), context.money(report.spending),
                     change ? qs(Money::percentText(*change, true)) + QStringLiteral(" vs previous period")
                            : QStringLiteral("No earlier period to compare"),
                     "arrow.up.circle"});
    const auto rate = report.savingsRateTenths();
    tiles.push_back({QStringLiteral("Net cash flow"), context.money(report.income - report.spending),
                     rate ? qs(Money::percentText(*rate)) + QStringLiteral(" of income")
                          : QStringLiteral("No income recorded"),
                     "banknote"});
    // An allowance belongs to one person and one month, so these tiles need exactly one person,
    // only transactions assigned to them, and a period of whole months. Shared or unassigned
    // spending would count against the wrong allowance.
    if (filter.personIDs.size() == 1 && !filter.wholeHousehold && !filter.includeShared && !filter.includeUnassigned &&
        filter.peopleMode == PeopleMode::assigned && BudgetReport::coversWholeMonths(filter.span)) {
        const Person* person = ledger.person(*filter.personIDs.begin());
        Cents allowance = 0;
        // The monthly allowance times the number of months: 400 over three months gives 1,200. The
        // builtin returns true on overflow, so a product too large for Cents leaves both tiles
        // out.
        if (person != nullptr && person->monthlyAllowance &&
            !__builtin_mul_overflow(*person->monthlyAllowance,
                                    static_cast<Cents>(filter.span.monthKeys().size()), &allowance)) {
            tiles.push_back({QStringLiteral("Spending allowance"), context.money(allowance),
                             QStringLiteral("For the selected period"), "wallet.bifold"});
            // Goes below zero once the person has spent more than the allowance.
            tiles.push_back({QStringLiteral("Allowance left"), context.money(allowance - report.spending),
                             qs(person->name), "checkmark.circle"});
        }
    }
    showTiles(tiles, context);

    // The savings goal.
    std::optional<std::tuple<Cents, Cents, std::string>> goal;
    if (const auto progress = savingsGoalProgress(ledger, report))
        goal.emplace(progress->target, progress->saved, filter.currency);
    // The maker captures context by reference, so it may only run during this call and must not be
    // stored.
    goal_->show(goal, [&](QWidget* parent) { return makeSavingsGoalCard(context, parent); });

    // Six months of spending, and where it went.
    spendingChart_->setMonths(page.sixMonths.months, context.colors, filter.currency);
    setText(spendingCaption_, QStringLiteral("Monthly spending") + kDot + qs(report.scopeLabel));
    noSpending_->setVisible(report.categories.empty());
    // Starting at 1 keeps the bar scale above zero even if no category has a positive amount. The
    // scan covers all categories, not just the seven listed.
    Cents largest = 1;
    for (const auto& line : report.categories) largest = std::max(largest, line.amount);
    QColor track = context.colors.accent;
    track.setAlphaF(0.07f);
    QStringList ids;
    for (std::size_t i = 0; i < report.categories.size() && i < kWhereItWentRows; ++i)
        ids << qs(report.categories[i].id);
    auto* where = noSpending_->parentWidget();
    // New rows are created blank, and the second callback fills them by looking the id up in the
    // current report, so new and kept rows get their figures the same way.
    categoryRows_.sync(
        ids,
        [where](const QString&) {
            return new BarRow(QString(), 0, 1, QString(), QColor(), QColor(), where);
        },
        [&](const QString& id, BarRow* row) {
            for (std::size_t i = 0; i < report.categories.size() && i < kWhereItWentRows; ++i) {
                const auto& line = report.categories[i];
                if (qs(line.id) != id) continue;
                const QColor bar = i == 0 ? context.colors.accent : context.colors.spending;
                row->setFigures(qs(line.name), line.amount, largest, context.money(line.amount), bar, track);
                // The row opens the transactions of the line it shows now.
                QObject::disconnect(row, &BarRow::clicked, nullptr, nullptr);
                // Without the disconnect above, each refresh would add another handler and a
                // single click would open the lists of earlier reports too. That disconnect drops
                // every receiver of clicked, so a connection made elsewhere would not survive a
                // refresh.
                QObject::connect(row, &BarRow::clicked, row, opener(context, qs(line.name), line.transactionIDs));
                break;
            }
        });
    // The amounts stand in one column, as wide as the widest of them needs.
    QStringList amounts;
    for (std::size_t i = 0; i < report.categories.size() && i < kWhereItWentRows; ++i)
        amounts << context.money(report.categories[i].amount);
    // Measured from the same seven amounts the rows show, and applied after the sync so that newly
    // created rows get the width as well.
    const int amountWidth = BarRow::amountWidthFor(amounts);
    for (const QString& id : ids) {
        if (BarRow* row = categoryRows_.row(id)) row->setAmountWidth(amountWidth);
    }
}

// Works out for each optional card whether it applies and which values it depends on, then hands
// both to its kept part. The makers run only when a card has to be built.
void OverviewTabView::showCards(const ReportContext& context, const ReportPage& page) {
    const auto& bundle = *context.bundle;
    const auto& report = context.report();
    const auto& ledger = context.runtime->ledger();
    const auto& filter = report.filter;

    // The household cards, for a report narrower than the whole household.
    std::optional<std::tuple<Cents, Cents, std::string, std::string, Cents>> household;
    std::optional<std::tuple<HouseholdMoney, std::string>> moved;
    if (!filter.wholeHousehold) {
        // Uses the same fallback as householdContext, so the key agrees with the figures the card
        // draws.
        household.emplace(report.spending, page.household ? page.household->spending : report.spending,
                          report.scopeLabel, filter.currency, page.householdBudgets);
        if (!bundle.zelle.household.isEmpty()) moved.emplace(bundle.zelle.household, filter.currency);
    }
    householdContext_->show(household, [&](QWidget* parent) { return householdContext(context, page, parent); });
    householdMoney_->show(moved, [&](QWidget* parent) { return householdMoney(context, parent); });

    // The payment services card is made for the services chosen and takes each new report in place.
    std::optional<std::vector<PaymentService>> services;
    // Left empty when no services are chosen, which means no card.
    if (!ledger.settings->paymentServices.empty()) services = ledger.settings->paymentServices;
    // Tells a card built in this call, which already has the current context, from one kept from
    // before, which still needs update.
    bool made = false;
    payments_->show(services, [&](QWidget* parent) {
        made = true;
        return makePaymentServicesCard(context, parent);
    });
    // The cast relies on makePaymentServicesCard being the only maker given to payments_; the null
    // test covers the case of no card.
    if (auto* card = static_cast<PaymentServicesCard*>(payments_->widget()); card != nullptr && !made)
        card->update(context);

    summary_->setContext(context);
}

}  // namespace mossbridge
