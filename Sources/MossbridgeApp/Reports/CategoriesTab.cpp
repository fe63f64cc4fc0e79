// The Categories tab: the chart of spending by category and the comparison with the period before.

#include <algorithm>
#include <unordered_map>

#include <QHBoxLayout>
#include <QLabel>

#include "Appearance/LiveInk.h"
#include "Appearance/MerchantIconView.h"
#include "Appearance/Theme.h"
#include "Reports/ReportCharts.h"
#include "Reports/ReportTabs.h"
#include "Reports/SymbolLabel.h"
#include "Runtime/LedgerRuntime.h"
#include "Shell/FocusHandover.h"

namespace mossbridge {

using namespace tabparts;

namespace {

// Fills the category tab from a report context, and refreshes it in place when a new one arrives.
// The view's update() hands the period's category lines to the chart, then matches each category
// change by id to a comparison row, together with that category's line if it has one. A row copies
// what it is given and skips the refill when nothing it displays has changed. Its merchant list is
// built only once the row is expanded. Headings, category rows and merchant rows share three
// column objects, which keeps their amounts aligned.
const QString kDot = QStringLiteral(" \u00B7 ");
// The amount columns of the category comparison, and the gap between its columns.
constexpr int kAmountWidth = 110;
constexpr int kChangeWidth = 160;
constexpr int kColumnGap = 8;

}  // namespace

// Lays out an empty row; names, amounts and colour arrive with the first showChange(). The columns
// belong to the tab and are shared, so the row only keeps pointers to them.
CategoryComparisonRow::CategoryComparisonRow(const std::array<AmountColumn*, 3>& columns, QWidget* parent)
    : QWidget(parent), columns_(columns) {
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
    chevron_ = new QLabel(top);
    chevron_->setObjectName(QStringLiteral("categoryChevron"));
    chevron_->setAlignment(Qt::AlignCenter);
    chevron_->setForegroundRole(QPalette::PlaceholderText);
    // The callback runs on a click, by which time the merchant widget and its layout, completed
    // further down, exist.
    toggle_ = new ClickableRow([this] { setExpanded(!expanded_); }, top);
    toggle_->setObjectName(QStringLiteral("categoryToggle"));
    toggle_->content()->setContentsMargins(0, 0, 0, 0);
    toggle_->content()->setSpacing(6);
    toggle_->content()->addWidget(chevron_);
    showChevron();
    dot_ = new CategoryDot(-1, toggle_);
    toggle_->content()->addWidget(dot_);
    name_ = oneLineName(QString(), toggle_);
    toggle_->content()->addWidget(name_, 1);
    topLayout->addWidget(toggle_, 1);
    current_ = amountLabel(QString(), kAmountWidth, top, columns_[0]);
    topLayout->addWidget(current_);
    before_ = amountLabel(QString(), kAmountWidth, top, columns_[1]);
    before_->setForegroundRole(QPalette::PlaceholderText);
    topLayout->addWidget(before_);
    delta_ = amountLabel(QString(), kChangeWidth, top, columns_[2]);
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

// Sets font and text together, because the symbol glyph and the fallback triangle come from
// different fonts. It reads expanded_, so that must be up to date before the call.
void CategoryComparisonRow::showChevron() {
    // The symbol font's chevrons, or triangles of the text face where it has none.
    const QString glyph = Theme::symbolText(expanded_ ? "chevron.down" : "chevron.right");
    if (glyph.isEmpty()) {
        chevron_->setFont(Theme::captionFont());
        chevron_->setText(expanded_ ? QStringLiteral("\u25BE") : QStringLiteral("\u25B8"));
    } else {
        chevron_->setFont(Theme::symbolFont(symbolSizeFor(Theme::captionFont())));
        chevron_->setText(glyph);
    }
}

// The list is brought up to date before it becomes visible. Collapsing only hides it, so opening
// it again with the same line and currency reuses the widgets.
void CategoryComparisonRow::setExpanded(bool expanded) {
    expanded_ = expanded;
    if (expanded) showMerchants();
    merchants_->setVisible(expanded);
    showChevron();
}

// `line` is null when the category has no line in the current report, for instance when it appears
// only in the comparison. It is copied because the caller's pointer leads into the report's own
// list.
void CategoryComparisonRow::showChange(const ReportContext& context, const CategoryChange& change,
                                       const CategoryLine* line) {
    const std::optional<CategoryLine> shownLine = line != nullptr ? std::optional<CategoryLine>(*line) : std::nullopt;
    // Must be read before context_ is replaced below. Amounts are formatted with the currency, so
    // equal figures still need new text when it changes. On the first call there is no context,
    // which makes this false and forces a full fill.
    const bool sameCurrency = context_ && context_->report().filter.currency == context.report().filter.currency;
    // Stored even when the figures are unchanged, so that a later expansion builds its merchants
    // from the newest context.
    context_ = context;
    if (sameCurrency && change_ == change && line_ == shownLine) return;
    change_ = change;
    line_ = shownLine;
    dot_->setColorIndex(line != nullptr ? static_cast<int>(line->colorIndex) : -1);
    setText(name_, qs(change.name));
    name_->setToolTip(qs(change.name));
    toggle_->setAccessibleName(qs(change.name));
    setText(current_, context.money(change.current));
    setText(before_, context.money(change.previous));
    setText(delta_, changeText(context, change.previous, change.current));
    if (change.current == change.previous) {
        // The ink of an earlier rise or fall has to go before the muted palette role is set for an
        // unchanged amount.
        clearInk(delta_);
        delta_->setForegroundRole(QPalette::PlaceholderText);
    } else {
        delta_->setForegroundRole(QPalette::WindowText);
        // Spending that rose takes the warning colour and spending that fell the accent: 100
        // before and 120 now is a warning, 100 before and 80 now is not.
        setInk(delta_, change.current > change.previous ? InkSource(&Theme::warning) : InkSource(&Theme::accent));
    }
    // A collapsed row leaves its old list alone; setExpanded() calls showMerchants(), which
    // notices the different line then.
    if (expanded_) showMerchants();
}

// The merchant list is small and holds no state of its own: it is laid out again when its line changed.
void CategoryComparisonRow::showMerchants() {
    if (!context_) return;
    const ReportContext& context = *context_;
    const std::string currency = context.report().filter.currency;
    // The line and the currency together identify what is laid out. A missing line is remembered
    // too, so an empty list is not rebuilt on each expansion.
    if (merchantsShown_ && merchantsShown_->first == line_ && merchantsShown_->second == currency) return;
    merchantsShown_.emplace(line_, currency);
    // A focus on a merchant waits on the expander and goes to the same merchant's row in its place once the list is
    // made again; a merchant gone leaves it on the expander.
    FocusHandover::Handover handover(merchants_, toggle_);
    // takeAt() passes ownership of the layout item to this loop, while the widget it holds is
    // deleted separately. Hiding the widget matters because deleteLater() waits for the event
    // loop, and the old rows would otherwise remain visible among the new.
    while (auto* item = merchantLayout_->takeAt(0)) {
        if (auto* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    if (!line_) return;
    const CategoryLine& line = *line_;
    // Rows made now would come last in the Tab chain; Tab goes from the expander down its merchants instead.
    QWidget* before = toggle_;
    for (const auto& merchant : line.merchants) {
        auto* merchantRow = new ClickableRow(
            opener(context, qs(merchant.name) + kDot + qs(line.name), merchant.transactionIDs), merchants_);
        merchantRow->setAccessibleName(qs(merchant.name));
        // Known by the merchant it opens, not by its name: two merchants of one name are two rows.
        FocusHandover::setRecord(merchantRow, qs(merchant.id), QStringLiteral("merchant"));
        auto* cells = merchantRow->content();
        cells->setContentsMargins(34, 2, 0, 2);
        cells->setSpacing(kColumnGap);
        cells->addWidget(
            new MerchantReportIcon(*context.runtime, merchant.name, merchant.transactionIDs, 16, merchantRow));
        // The whole row in the callout font; the count only takes the secondary colour.
        cells->addWidget(oneLineName(qs(merchant.name), merchantRow, Theme::calloutFont()));
        auto* count = new QLabel(QString::number(merchant.count) + QStringLiteral("\u00D7"), merchantRow);
        count->setObjectName(QStringLiteral("merchantCount"));
        count->setFont(Theme::calloutFont());
        count->setForegroundRole(QPalette::PlaceholderText);
        cells->addWidget(count);
        cells->addStretch(1);
        // Shares the "This period" column with the category row, so a wide merchant amount and the
        // category amounts line up.
        auto* amount =
            amountLabel(context.money(merchant.amount), kAmountWidth, Theme::calloutFont(), merchantRow, columns_[0]);
        amount->setObjectName(QStringLiteral("merchantAmount"));
        cells->addWidget(amount);
        // Where the category row has its "Before" and "Change" columns, as wide as they are now.
        auto* gap = new QWidget(merchantRow);
        // With the columns at their starting widths this is 110 + 8 + 160 = 278. The gap in front
        // of the "Before" column is already supplied by the spacing of `cells`.
        const auto fitGap = [gap, before = columns_[1], change = columns_[2]] {
            gap->setFixedSize(before->width() + kColumnGap + change->width(), 1);
        };
        fitGap();
        // Using `gap` as the receiver ends the connection when the merchant row is deleted; the
        // columns live on with the tab and would otherwise call into a destroyed widget.
        for (AmountColumn* column : {columns_[1], columns_[2]}) connect(column, &AmountColumn::widthChanged, gap, fitGap);
        cells->addWidget(gap);
        merchantLayout_->addWidget(merchantRow);
        // Each row is chained after the previous one, giving expander, first merchant, second
        // merchant, and so on.
        QWidget::setTabOrder(before, merchantRow);
        before = merchantRow;
    }
    handover.to(merchants_);
}

// Builds the fixed frame of headings and panel, then lets update() fill it. The chart panel is
// left until there are categories to draw.
CategoriesTabView::CategoriesTabView(const ReportContext& context, QWidget* parent)
    : ReportTabView(parent), rows_(nullptr) {
    setObjectName(QStringLiteral("categoriesTab"));
    // The order is this period, before, change; rows and headings index the array by these
    // positions.
    columns_ = {new AmountColumn(kAmountWidth, this), new AmountColumn(kAmountWidth, this),
                new AmountColumn(kChangeWidth, this)};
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
    const QFont headerFont = Theme::withWeight(Theme::captionFont(), QFont::DemiBold);
    const std::pair<QString, AmountColumn*> headings[] = {{QStringLiteral("Category"), nullptr},
                                                          {QStringLiteral("This period"), columns_[0]},
                                                          {QStringLiteral("Before"), columns_[1]},
                                                          {QStringLiteral("Change"), columns_[2]}};
    for (const auto& [text, column] : headings) {
        // The category heading has no column and takes the spare width, as the expander does in
        // each row.
        QLabel* heading = column == nullptr ? note(text, header) : amountLabel(text, column->least(), header, column);
        heading->setFont(headerFont);
        heading->setForegroundRole(QPalette::PlaceholderText);
        headerRow->addWidget(heading, column == nullptr ? 1 : 0);
    }
    content->addWidget(header);
    // The header is item 0 of this layout, so the rows start at 1. This has to happen before
    // update(), which syncs through rows_.
    rows_ = KeyedRows<CategoryComparisonRow>(content, 1);
    layout_->addWidget(comparison_);
    layout_->addStretch();
    update(context);
}

CategoryComparisonRow* CategoriesTabView::row(const std::string& categoryID) const { return rows_.row(qs(categoryID)); }

void CategoriesTabView::showPage(const ReportContext& context, const ReportPage&) { update(context); }

// Safe to call repeatedly: the chart and the rows are reused where they exist. The maps below
// point into the context's bundle and are used only during this call.
void CategoriesTabView::update(const ReportContext& context) {
    const auto& bundle = *context.bundle;
    const auto& report = context.report();
    // The chart takes the new figures in place; it is shown only while there are categories.
    if (report.categories.empty()) {
        // Hidden and not deleted, so the panel keeps its place at the top for the next report that
        // has categories.
        if (bars_ != nullptr) bars_->hide();
    } else {
        if (bars_ == nullptr) {
            QVBoxLayout* content = nullptr;
            bars_ = panel(QStringLiteral("Spending by category"), this, &content);
            bars_->setObjectName(QStringLiteral("categoryBarsPanel"));
            chart_ = new CategoryBarsView(bars_);
            chart_->setObjectName(QStringLiteral("categoryBars"));
            content->addWidget(chart_);
            // Index 0 puts the chart above the comparison panel, which was added first.
            layout_->insertWidget(0, bars_);
        }
        chart_->setLines(report.categories, context.colors, report.filter.currency);
        // Allows 30 pixels a category but at least 160: five categories would give 150 and get
        // 160, six get 180.
        chart_->setMinimumHeight(std::max<int>(160, static_cast<int>(report.categories.size()) * 30));
        bars_->show();
    }
    const QString title = QStringLiteral("Compared with ") + qs(bundle.comparison.previous.filter.span.label());
    if (comparison_->title() != title) comparison_->setTitle(title);
    QStringList ids;
    // The rows follow the order of the comparison's changes, not that of the chart's lines.
    for (const auto& change : bundle.comparison.categoryChanges) ids << qs(change.id);
    auto* box = comparison_;
    // Indexed by id because a change may have no line in this report; the lookup then yields null
    // for showChange().
    std::unordered_map<std::string, const CategoryLine*> lines;
    for (const auto& line : report.categories) lines.emplace(line.id, &line);
    std::unordered_map<std::string, const CategoryChange*> changes;
    for (const auto& change : bundle.comparison.categoryChanges) changes.emplace(change.id, &change);
    // The first callback makes a blank row for an id that has none yet; the second fills a row
    // with its change and line.
    rows_.sync(
        ids, [this, box](const QString&) { return new CategoryComparisonRow(columns_, box); },
        [&](const QString& id, CategoryComparisonRow* row) {
            const std::string key = id.toStdString();
            const auto change = changes.find(key);
            if (change == changes.end()) return;
            const auto line = lines.find(key);
            row->showChange(context, *change->second, line != lines.end() ? line->second : nullptr);
        });
}

}  // namespace mossbridge
