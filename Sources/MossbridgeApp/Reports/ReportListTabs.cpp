// The tabs that list report lines: Merchants, Income, Trends (its chart and table by month) and Recurring.

#include <algorithm>
#include <ranges>

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

#include "Appearance/LiveInk.h"
#include "Appearance/StyledViews.h"
#include "Appearance/Theme.h"
#include "Reports/ReportCharts.h"
#include "Reports/ReportTabs.h"
#include "Values/Money.h"

namespace mossbridge {

using namespace tabparts;

namespace {

const QString kDot = QStringLiteral(" \u00B7 ");

// A tab of one titled panel of rows, placed at its top; the rows go into `content`.
QGroupBox* listTab(const QString& name, const QString& title, QWidget* tab, QVBoxLayout** content) {
    auto* layout = new QVBoxLayout(tab);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(20);
    tab->setObjectName(name);
    // panel() hands back the layout through `content`, so it has to run before the margins of that
    // layout are widened.
    auto* box = panel(title, tab, content);
    (*content)->setContentsMargins((*content)->contentsMargins() + QMargins(0, 4, 0, 4));
    layout->addWidget(box);
    layout->addStretch();
    return box;
}

}  // namespace

// The share of the spending as a fraction: 5000 of 20000 gives 0.25. Spending below one cent gives
// 0, which avoids dividing by zero or by a negative total, and a negative amount counts as 0.
// There is no upper limit here: 30000 of 20000 gives 1.5.
double spendingShare(Cents amount, Cents spending) {
    if (spending < 1) return 0;
    return static_cast<double>(std::max<Cents>(amount, 0)) / static_cast<double>(spending);
}

QString transactionCount(int count) {
    return QString::number(count) + (count == 1 ? QStringLiteral(" transaction") : QStringLiteral(" transactions"));
}

// --- Rows ---

MerchantLineRow::MerchantLineRow(AmountColumn* amounts, QWidget* parent)
    : QWidget(parent), row_(new ClickableRow({}, this)), icon_(row_->content(), 0, 24) {
    setObjectName(QStringLiteral("merchantLine"));
    auto* layout = bareColumn(this, 8);
    row_->setObjectName(QStringLiteral("merchantRow"));
    auto* cells = row_->content();
    name_ = oneLineName(QString(), row_);
    cells->addWidget(name_);
    count_ = note(QString(), row_);
    cells->addWidget(count_);
    // This gap and the share bar both have stretch 1, while the name, the count and the amount
    // have none, so the spare width goes to the gap and the bar.
    cells->addStretch(1);
    share_ = new ShareBar(0, row_);
    cells->addWidget(share_, 1);
    amount_ = amountLabel(QString(), 110, row_, amounts);
    amount_->setObjectName(QStringLiteral("merchantAmount"));
    cells->addWidget(amount_);
    layout->addWidget(row_);
    layout->addWidget(divider(this));
}

// Fills the cells the constructor left empty. It is called on every page shown, so it first
// compares what it is about to show with what it showed last and returns when they are equal. The
// total spending belongs to that comparison because the bar depends on it even when the line
// itself is the same, and the currency because equal cents read differently in another one.
void MerchantLineRow::setLine(const ReportContext& context, const MerchantLine& line, Cents spending) {
    auto shown = std::make_tuple(line, spending, context.report().filter.currency);
    if (shown_ == shown) return;
    shown_ = std::move(shown);
    const QString name = qs(line.name);
    icon_.show(*context.runtime, line.name, line.transactionIDs, row_);
    setText(name_, name);
    name_->setToolTip(name);
    row_->setAccessibleName(name);
    row_->setAction(opener(context, name, line.transactionIDs));
    setText(count_, transactionCount(static_cast<int>(line.count)));
    share_->setFraction(spendingShare(line.amount, spending));
    setText(amount_, context.money(line.amount));
}

IncomeSourceRow::IncomeSourceRow(AmountColumn* shares, AmountColumn* amounts, QWidget* parent)
    : QWidget(parent), row_(new ClickableRow({}, this)), icon_(row_->content(), 0, 24) {
    setObjectName(QStringLiteral("incomeLine"));
    auto* layout = bareColumn(this, 8);
    row_->setObjectName(QStringLiteral("merchantRow"));
    auto* cells = row_->content();
    // The count follows the name on its last line, and a long name wraps.
    name_ = new QLabel(row_);
    name_->setObjectName(QStringLiteral("sourceName"));
    // Rich text, because setLine puts the name and the smaller, coloured count into this one label
    // as HTML.
    name_->setTextFormat(Qt::RichText);
    name_->setWordWrap(true);
    cells->addWidget(name_, 1);
    share_ = amountLabel(QString(), 64, row_, shares);
    share_->setObjectName(QStringLiteral("incomeShare"));
    share_->setForegroundRole(QPalette::PlaceholderText);
    cells->addWidget(share_);
    amount_ = amountLabel(QString(), 120, row_, amounts);
    amount_->setObjectName(QStringLiteral("incomeAmount"));
    cells->addWidget(amount_);
    layout->addWidget(row_);
    layout->addWidget(divider(this));
}

void IncomeSourceRow::setLine(const ReportContext& context, const MerchantLine& line, Cents income) {
    // Unlike the merchant row, this one also compares the secondary colour. It is written into the
    // HTML of the name below, so after a change of skin the text has to be built again even though
    // no figure changed.
    auto shown = std::make_tuple(line, income, context.report().filter.currency, context.colors.secondary);
    if (shown_ == shown) return;
    shown_ = std::move(shown);
    const QString name = qs(line.name);
    icon_.show(*context.runtime, line.name, line.transactionIDs, row_);
    // The name is escaped so that an "&" or "<" in it is shown and not read as markup. The
    // arguments are applied to the literal alone, before it is joined to the name, so a "%1" in a
    // name is never replaced. The non-breaking spaces tie the count to the last word; a count of 3
    // is shown as "3×".
    setText(name_, name.toHtmlEscaped() +
                       QStringLiteral("&nbsp;&nbsp;<span style=\"font-size:%1px; color:%2\">%3\u00D7</span>")
                           .arg(Theme::captionFont().pixelSize())
                           .arg(context.colors.secondary.name())
                           .arg(line.count));
    row_->setAccessibleName(name);
    row_->setAction(opener(context, name, line.transactionIDs));
    const auto share = Money::shareTenths(line.amount, income);
    // When there is no share to give, the cell is left blank and does not claim zero percent.
    setText(share_, share ? qs(Money::percentText(*share)) : QString());
    setText(amount_, context.money(line.amount));
}

// Two stacked lines on each side: the title, with a badge when there is one, above the detail, and
// the main amount above a smaller second one. The texts come later from setFigures; only the
// divider is settled here, for the life of the row.
ChargeRow::ChargeRow(bool withDivider, AmountColumn* amounts, QWidget* parent)
    : QWidget(parent), row_(new ClickableRow({}, this)), icon_(row_->content(), 0, 24) {
    setObjectName(QStringLiteral("chargeLine"));
    auto* layout = bareColumn(this, 8);
    row_->setObjectName(QStringLiteral("chargeRow"));
    auto* cells = row_->content();
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    titleRow_ = new QHBoxLayout;
    titleRow_->setSpacing(6);
    title_ = oneLineName(QString(), row_);
    titleRow_->addWidget(title_);
    // The stretch follows the title, so a badge inserted at index 1 lands between the two and
    // stays next to the title.
    titleRow_->addStretch(1);
    texts->addLayout(titleRow_);
    detail_ = note(QString(), row_);
    detail_->setObjectName(QStringLiteral("chargeDetail"));
    texts->addWidget(detail_);
    cells->addLayout(texts, 1);
    auto* figures = new QVBoxLayout;
    figures->setSpacing(2);
    amount_ = amountLabel(QString(), 150, row_, amounts);
    amount_->setObjectName(QStringLiteral("chargeAmount"));
    figures->addWidget(amount_);
    second_ = amountLabel(QString(), 150, Theme::captionFont(), row_, amounts);
    second_->setForegroundRole(QPalette::PlaceholderText);
    // Hidden from the start, since a row may never get a second amount; setFigures shows it once
    // there is text for it.
    second_->hide();
    figures->addWidget(second_);
    cells->addLayout(figures);
    layout->addWidget(row_);
    if (withDivider) layout->addWidget(divider(this));
}

// Shows a recurring or an unusual charge from texts the caller has already formatted. Because the
// amounts are compared as text, a change of currency or of wording makes the figures differ and
// refreshes the row without a separate check.
void ChargeRow::setFigures(const ReportContext& context, const Figures& figures) {
    if (shown_ == figures) return;
    // Worked out before shown_ is overwritten, as it needs the previous badge. The first call
    // always counts as a new badge; badge_ is still null then, so nothing is removed.
    const bool newBadge = !shown_ || shown_->badge != figures.badge;
    shown_ = figures;
    icon_.show(*context.runtime, figures.merchant, figures.ids, row_);
    setText(title_, figures.title);
    title_->setToolTip(figures.title);
    row_->setAccessibleName(figures.title);
    // The list is opened under the merchant's name and not under the title, because the title of
    // an unusual charge also carries its date.
    row_->setAction(opener(context, qs(figures.merchant), figures.ids));
    if (newBadge) {
        if (badge_ != nullptr) {
            titleRow_->removeWidget(badge_);
            // deleteLater() only takes effect once control is back in the event loop, so the old
            // badge is hidden at once. Otherwise it could still be seen beside its replacement.
            // Clearing the pointer keeps a later call from touching the deleted badge.
            badge_->hide();
            badge_->deleteLater();
            badge_ = nullptr;
        }
        if (figures.badge) {
            badge_ = new Badge(*figures.badge, &Theme::orange, row_);
            titleRow_->insertWidget(1, badge_);
        }
    }
    setText(detail_, figures.detail);
    setText(amount_, figures.amount);
    setText(second_, figures.secondAmount);
    second_->setVisible(!figures.secondAmount.isEmpty());
}

// The columns come in the order income, spending, saved. TrendsTabView gives the same three, in
// the same order and with the same width of 120, to its heading cells, so a change here has to be
// made there too.
MonthRow::MonthRow(const std::array<AmountColumn*, 3>& columns, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("monthRow"));
    auto* layout = bareColumn(this, 0);
    auto* row = new QWidget(this);
    auto* cells = new QHBoxLayout(row);
    cells->setContentsMargins(0, 5, 0, 5);
    month_ = new QLabel(row);
    cells->addWidget(month_, 1);
    income_ = amountLabel(QString(), 120, row, columns[0]);
    cells->addWidget(income_);
    spending_ = amountLabel(QString(), 120, row, columns[1]);
    cells->addWidget(spending_);
    saved_ = amountLabel(QString(), 120, row, columns[2]);
    saved_->setObjectName(QStringLiteral("monthSaved"));
    cells->addWidget(saved_);
    layout->addWidget(row);
    layout->addWidget(divider(this));
}

void MonthRow::setMonth(const ReportContext& context, const MonthLine& month) {
    auto shown = std::make_pair(month, context.report().filter.currency);
    if (shown_ == shown) return;
    // The sign of the month shown before, read while shown_ still holds it. A net of exactly zero
    // counts as saving.
    const bool wasSaving = shown_ && shown_->first.net() >= 0;
    const bool saving = month.net() >= 0;
    const bool first = !shown_;
    shown_ = std::move(shown);
    setText(month_, qs(DateText::monthLabel(month.monthKey)));
    setText(income_, context.money(month.income));
    setText(spending_, context.money(month.spending));
    setText(saved_, context.money(month.net()));
    // The ink is set only when the sign changes: going from 1200 to 300 leaves it alone, going
    // from 300 to -50 switches it to the warning colour. `first` is needed because wasSaving is
    // false before any month was shown, so a first month with a negative net would look unchanged
    // and get no ink.
    if (first || wasSaving != saving) setInk(saved_, saving ? InkSource(&Theme::accent) : InkSource(&Theme::warning));
}

// --- Merchants ---

MerchantsTabView::MerchantsTabView(const ReportContext& context, QWidget* parent)
    : ReportTabView(parent), amounts_(new AmountColumn(110, this)), rows_(nullptr) {
    QVBoxLayout* content = nullptr;
    auto* box = listTab(QStringLiteral("merchantsTab"), QStringLiteral("Where the money went"), this, &content);
    empty_ = new Caption(QStringLiteral("No spending in this period."), box);
    content->addWidget(empty_);
    // The 1 matches the one widget added so far, the empty caption. The rows belong between it and
    // the note added next, so a widget added above them means raising this number.
    rows_ = KeyedRows<MerchantLineRow>(content, 1);
    content->addWidget(new Caption(QStringLiteral("Top 15 merchants by spending, after refunds. Payment services such "
                                                  "as PayPal are shown as the business behind them when the bank text "
                                                  "says."),
                                   box));
    // Comes last because showPage uses the caption and the rows made above. This tab reads its
    // figures from the context alone, so an empty page will do.
    showPage(context, ReportPage{});
}

void MerchantsTabView::showPage(const ReportContext& context, const ReportPage&) {
    const auto& report = context.report();
    empty_->setVisible(report.topMerchants.empty());
    auto* box = empty_->parentWidget();
    // The three functions give a record's key, make a row for a key that has none, and fill a row.
    // Keying by the line's id ties a row to its merchant and not to its place in the list, which
    // lets setLine skip what has not changed.
    rows_.syncRecords(
        report.topMerchants, [](const auto& line) { return qs(line.id); },
        [this, box](const QString&) { return new MerchantLineRow(amounts_, box); },
        [&](MerchantLineRow* row, const auto& line) { row->setLine(context, line, report.spending); });
}

// --- Income ---

IncomeTabView::IncomeTabView(const ReportContext& context, QWidget* parent)
    : ReportTabView(parent), shares_(new AmountColumn(64, this)), amounts_(new AmountColumn(120, this)), rows_(nullptr) {
    QVBoxLayout* content = nullptr;
    auto* box = listTab(QStringLiteral("incomeTab"), QStringLiteral("Income sources"), this, &content);
    empty_ = new Caption(QStringLiteral("No income in this period. Paychecks are recognized automatically; other "
                                        "deposits wait in Review until you say what they are."),
                         box);
    content->addWidget(empty_);
    rows_ = KeyedRows<IncomeSourceRow>(content, 1);
    auto* total = new QWidget(box);
    auto* totalRow = new QHBoxLayout(total);
    totalRow->setContentsMargins(0, 4, 0, 4);
    auto* totalTitle = new QLabel(QStringLiteral("Total income"), total);
    const QFont semibold = Theme::withWeight(Theme::bodyFont(), QFont::DemiBold);
    totalTitle->setFont(semibold);
    totalRow->addWidget(totalTitle, 1);
    // The total shares amounts_ with the rows above it, so its figure belongs to the same column
    // as theirs.
    total_ = amountLabel(QString(), 120, semibold, total, amounts_);
    total_->setObjectName(QStringLiteral("totalIncome"));
    totalRow->addWidget(total_);
    content->addWidget(total);
    showPage(context, ReportPage{});
}

void IncomeTabView::showPage(const ReportContext& context, const ReportPage&) {
    const auto& report = context.report();
    empty_->setVisible(report.incomeSources.empty());
    auto* box = empty_->parentWidget();
    rows_.syncRecords(
        report.incomeSources, [](const auto& line) { return qs(line.id); },
        [this, box](const QString&) { return new IncomeSourceRow(shares_, amounts_, box); },
        [&](IncomeSourceRow* row, const auto& line) { row->setLine(context, line, report.income); });
    // The total is the report's own income figure and not a sum over the rows. The same figure is
    // passed to each row as the base of its percentage.
    setText(total_, context.money(report.income));
}

// --- Trends ---

TrendsTabView::TrendsTabView(const ReportContext& context, const ReportPage& page, QWidget* parent)
    : ReportTabView(parent), rows_(nullptr) {
    setObjectName(QStringLiteral("trendsTab"));
    // Made before anything else, because the heading cells below and every month row take these
    // columns.
    for (auto& column : columns_) column = new AmountColumn(120, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(20);
    QVBoxLayout* content = nullptr;
    // Untitled for now: the title names the last month of the trend, which showPage puts in.
    chartBox_ = panel(QString(), this, &content);
    chart_ = new MonthBarsView(true, chartBox_);
    chart_->setObjectName(QStringLiteral("monthBars"));
    content->addWidget(chart_);
    layout->addWidget(chartBox_);

    QVBoxLayout* table = nullptr;
    auto* byMonth = panel(QStringLiteral("By month"), this, &table);
    byMonth->setObjectName(QStringLiteral("byMonth"));
    table->setSpacing(0);
    auto* heading = new QWidget(byMonth);
    heading->setObjectName(QStringLiteral("monthHeading"));
    auto* headingRow = new QHBoxLayout(heading);
    headingRow->setContentsMargins(0, 0, 0, 6);
    const QFont font = Theme::withWeight(Theme::captionFont(), QFont::DemiBold);
    const std::pair<QString, AmountColumn*> headings[] = {{QStringLiteral("Month"), nullptr},
                                                           {QStringLiteral("Income"), columns_[0]},
                                                           {QStringLiteral("Spending"), columns_[1]},
                                                           {QStringLiteral("Saved"), columns_[2]}};
    // A null column marks the month heading: it becomes a plain label that takes the spare width,
    // as the month label does in each row. The other three are amount cells of the rows' own
    // columns.
    for (const auto& [text, column] : headings) {
        QLabel* cell = column == nullptr ? new QLabel(text, heading) : amountLabel(text, 120, heading, column);
        cell->setFont(font);
        cell->setForegroundRole(QPalette::PlaceholderText);
        headingRow->addWidget(cell, column == nullptr ? 1 : 0);
    }
    table->addWidget(heading);
    rows_ = KeyedRows<MonthRow>(table, 1);
    average_ = new Caption(QString(), byMonth);
    average_->setObjectName(QStringLiteral("averageSpending"));
    average_->setContentsMargins(0, 6, 0, 0);
    table->addWidget(average_);
    layout->addWidget(byMonth);
    layout->addStretch();
    // The real page is passed here, unlike in the other tabs, because the chart, the table and the
    // average are all read from page.twelveMonths.
    showPage(context, page);
}

// Draws the twelve-month trend of the page and not the report of the chosen period, so the months
// listed come from the trend's own span.
void TrendsTabView::showPage(const ReportContext& context, const ReportPage& page) {
    const auto& trend = page.twelveMonths;
    const QString title =
        QStringLiteral("Twelve months to ") + qs(DateText::monthLabel(trend.filter.span.end.monthKey()));
    if (chartBox_->title() != title) chartBox_->setTitle(title);
    chart_->setMonths(trend.months, context.colors, trend.filter.currency);
    // Newest month first.
    auto* box = average_->parentWidget();
    // Only the table is reversed; the chart above gets the months in their stored order. The month
    // key identifies a row, so a month keeps its row when its place in the table moves.
    rows_.syncRecords(
        std::views::reverse(trend.months), [](const auto& month) { return qs(month.monthKey); },
        [this, box](const QString&) { return new MonthRow(columns_, box); },
        [&](MonthRow* row, const auto& month) { row->setMonth(context, month); });
    // The divisor is the number of months listed, including those that show as zero. The division
    // is in whole cents and drops the rest: 100000 over 12 months gives 8333. An empty trend gives
    // 0 and avoids a division by zero.
    const Cents average = trend.months.empty() ? 0 : trend.spending / static_cast<Cents>(trend.months.size());
    setText(average_, QStringLiteral("Average monthly spending over these 12 months: ") + context.money(average) +
                          QStringLiteral(". Months before your first import show as zero."));
}

// --- Recurring ---

RecurringTabView::RecurringTabView(const ReportContext& context, QWidget* parent)
    : ReportTabView(parent),
      chargeAmounts_(new AmountColumn(150, this)),
      unusualAmounts_(new AmountColumn(150, this)),
      activeRows_(nullptr),
      stoppedRows_(nullptr),
      unusualRows_(nullptr) {
    setObjectName(QStringLiteral("recurringTab"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(20);

    QVBoxLayout* content = nullptr;
    auto* box = panel(QStringLiteral("Recurring charges"), this, &content);
    none_ = new Caption(QStringLiteral("None found yet. A charge counts as recurring after at least three similar "
                                       "charges on a regular schedule."),
                        box);
    content->addWidget(none_);
    headline_ = new QLabel(box);
    headline_->setObjectName(QStringLiteral("recurringHeadline"));
    headline_->setFont(Theme::headlineFont());
    content->addWidget(headline_);
    // The 2 stands for the caption and the headline added above. Both stay in the layout while
    // hidden, so the place of the rows does not depend on which of them is visible.
    activeRows_ = KeyedRows<ChargeRow>(content, 2);
    // A disclosure group, closed at first.
    stoppedToggle_ = new DisclosureButton(QString(), box);
    stoppedToggle_->setObjectName(QStringLiteral("stoppedToggle"));
    content->addWidget(stoppedToggle_);
    QVBoxLayout* listLayout = nullptr;
    stoppedList_ = column(box, &listLayout, 0);
    stoppedList_->setVisible(false);
    // This list has a layout of its own with nothing ahead of the rows, so no starting place is
    // given.
    stoppedRows_ = KeyedRows<ChargeRow>(listLayout);
    content->addWidget(stoppedList_);
    // Opening and closing is handled by this connection alone; showPage settles the visibility
    // again whenever the number of stopped charges may have changed.
    QObject::connect(stoppedToggle_, &QToolButton::toggled, stoppedList_, &QWidget::setVisible);
    content->addWidget(new Caption(QStringLiteral("Found by arithmetic on your transactions (no AI): regular gaps "
                                                  "between charges and steady amounts."),
                                   box));
    layout->addWidget(box);

    QVBoxLayout* unusual = nullptr;
    auto* unusualBox = panel(QStringLiteral("Unusual this period"), this, &unusual);
    nothingUnusual_ = new Caption(QString(), unusualBox);
    unusual->addWidget(nothingUnusual_);
    unusualRows_ = KeyedRows<ChargeRow>(unusual, 1);
    layout->addWidget(unusualBox);
    layout->addStretch();
    showPage(context, ReportPage{});
}

// Looks among the active charges first and then among the stopped ones. showPage puts each charge
// in just one of the two lists, so the order does not affect which row is found.
ChargeRow* RecurringTabView::chargeRow(const std::string& chargeID) const {
    if (auto* row = activeRows_.row(qs(chargeID))) return row;
    return stoppedRows_.row(qs(chargeID));
}

void RecurringTabView::showPage(const ReportContext& context, const ReportPage&) {
    const auto& bundle = *context.bundle;
    std::vector<const RecurringCharge*> active;
    std::vector<const RecurringCharge*> stopped;
    // Splits the charges by state and keeps their order within each part. The lists hold pointers
    // into the bundle, so they are good only while it is unchanged and are not kept beyond this
    // call.
    for (const auto& charge : bundle.recurring) (charge.isActive ? active : stopped).push_back(&charge);

    none_->setVisible(active.empty());
    headline_->setVisible(!active.empty());
    if (!active.empty()) {
        setText(headline_, QStringLiteral("About ") + context.money(monthlyRecurringCost(bundle.recurring)) +
                               QStringLiteral(" a month across ") + QString::number(active.size()) +
                               QStringLiteral(" active charges"));
    }
    // Builds the texts of one charge. The detail always has the cadence and the last date; the
    // next date is added for active charges only, and the old and new price only after a price
    // change. The badge hangs on that same condition, so the two appear together.
    const auto figures = [&](const RecurringCharge& charge) {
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
        return ChargeRow::Figures{charge.merchantName,
                                  charge.transactionIDs,
                                  qs(charge.merchantName),
                                  badge,
                                  detail,
                                  context.money(charge.typicalAmount),
                                  context.money(charge.yearlyCost()) + QStringLiteral(" a year")};
    };
    // Used for both lists, which share chargeAmounts_ but differ in parent and divider. A charge
    // that stops is in the other list at the next call, so it gets a row of that list's kind
    // there.
    const auto showCharges = [&](KeyedRows<ChargeRow>& rows, const std::vector<const RecurringCharge*>& charges,
                                 QWidget* owner, bool withDivider) {
        rows.syncRecords(
            charges, [](const RecurringCharge* charge) { return qs(charge->id); },
            [this, owner, withDivider](const QString&) { return new ChargeRow(withDivider, chargeAmounts_, owner); },
            [&](ChargeRow* row, const RecurringCharge* charge) { row->setFigures(context, figures(*charge)); });
    };
    showCharges(activeRows_, active, none_->parentWidget(), true);
    showCharges(stoppedRows_, stopped, stoppedList_, false);
    stoppedToggle_->setVisible(!stopped.empty());
    stoppedToggle_->setText(QStringLiteral("Stopped (%1)").arg(stopped.size()));
    // Repeats what the toggle does, with one more condition: the button may still be checked from
    // an earlier page when no stopped charge is left, and the list must then stay hidden.
    stoppedList_->setVisible(!stopped.empty() && stoppedToggle_->isChecked());

    nothingUnusual_->setVisible(bundle.unusual.empty());
    // Set here and not in the constructor because the limit is written in the report's currency.
    // It is wording only: the charges were already picked in bundle.unusual, so the limits named
    // here have to agree with the rule that fills it.
    setText(nothingUnusual_, QStringLiteral("Nothing stands out: no charge was at least three times its merchant's "
                                            "usual amount, and no first-time charge was over ") +
                                 context.whole(20000) + QStringLiteral("."));
    // Keyed by transaction and not by merchant, since one merchant can have several unusual
    // charges in a period.
    unusualRows_.syncRecords(
        bundle.unusual, [](const auto& charge) { return qs(charge.transactionID.text()); },
        [this, owner = nothingUnusual_->parentWidget()](const QString&) {
            return new ChargeRow(false, unusualAmounts_, owner);
        },
        [&](ChargeRow* row, const auto& charge) {
            // The date in the title tells apart several charges of the same merchant. With no
            // badge and an empty second amount, setFigures leaves out both, and the row opens just
            // this one transaction.
            const QString title = qs(charge.merchantName) + kDot + qs(DateText::medium(charge.date));
            row->setFigures(context, ChargeRow::Figures{charge.merchantName, {charge.transactionID}, title,
                                                        std::nullopt, qs(charge.reason),
                                                        context.money(charge.amount), QString()});
        });
}

}  // namespace mossbridge
