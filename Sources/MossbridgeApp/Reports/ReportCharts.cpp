#include "Reports/ReportCharts.h"

#include <algorithm>
#include <cmath>

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QGraphicsLayout>
#include <QHorizontalStackedBarSeries>
#include <QPainter>
#include <QPainterPath>
#include <QValueAxis>

#include "Appearance/Theme.h"
#include "Reports/ReportsModel.h"
#include "Values/LocalDate.h"
#include "Values/Money.h"

namespace mossbridge {

namespace {

QString whole(double units, const std::string& currency) {
    return qs(Money::formatWhole(static_cast<Cents>(std::trunc(units * 100)), currency));
}

// What a chart writes of its own: its axes' labels and its legend.
QFont chartLabelFont() { return Theme::caption2Font(); }

}  // namespace

double moneyStep(double low, double high) {
    if (!(high > low)) return 1;
    const double raw = (high - low) / 4;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    double step = 10 * magnitude;
    // 2.5 only where it still lands on whole units.
    for (double m : {1.0, 2.0, 2.5, 5.0, 10.0}) {
        if (m == 2.5 && magnitude < 10) continue;
        if (m * magnitude >= raw) {
            step = m * magnitude;
            break;
        }
    }
    // The labels are whole currency units: a step below one would repeat them ("$0 $0 $1 $1").
    return std::max(step, 1.0);
}

QStringList monthAxisLabels(const std::vector<std::string>& monthKeys, const QFont& font, double width) {
    const QFontMetricsF metrics(font);
    const auto fits = [&](const QStringList& labels) {
        for (const auto& label : labels) {
            if (metrics.horizontalAdvance(label) + 6 > width) return false;
        }
        return true;
    };
    QStringList full;
    QStringList shortYear;
    QStringList month;
    for (const auto& key : monthKeys) {
        const QString label = qs(DateText::monthLabel(key));
        full << label;
        const qsizetype space = label.indexOf(QLatin1Char(' '));
        if (space < 0) {
            shortYear << label;
            month << label;
            continue;
        }
        shortYear << label.left(space) + QStringLiteral(" \u2019") + label.right(2);
        month << label.left(space);
    }
    if (fits(full)) return full;
    if (fits(shortYear)) return shortYear;
    if (fits(month) || month.isEmpty()) return month;
    // Too narrow even for the month's name: every second, third… label, ending with the last month.
    qreal widest = 0;
    for (const auto& label : month) widest = std::max(widest, metrics.horizontalAdvance(label) + 6);
    const int every = std::max(2, static_cast<int>(std::ceil(widest / std::max(width, 1.0))));
    QStringList thinned;
    for (qsizetype i = 0; i < month.size(); ++i) {
        // Category labels must differ: a blank is made unique with zero-width spaces.
        thinned << (((month.size() - 1 - i) % every == 0) ? month[i] : QString(i + 1, QChar(0x200B)));
    }
    return thinned;
}

namespace {

// A value axis of five steps whose labels are whole currency amounts.
QCategoryAxis* moneyAxis(double low, double high, const ReportColors& colors, const std::string& currency) {
    auto* axis = new QCategoryAxis;
    if (high <= low) high = low + 1;
    axis->setObjectName(QStringLiteral("moneyAxis"));
    const double step = moneyStep(low, high);
    const double start = std::floor(low / step) * step;
    const double end = std::ceil(high / step) * step;
    axis->setRange(start, end);
    axis->setStartValue(start);
    int index = 0;
    for (double v = start; v <= end + step / 2; v += step) {
        // Category axes need distinct labels; a zero-width space keeps equal texts apart.
        axis->append(whole(v, currency) + QString(index++, QChar(0x200B)), v);
    }
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    axis->setLabelsFont(chartLabelFont());
    axis->setLabelsColor(colors.secondary);
    QColor grid = colors.text;
    grid.setAlphaF(0.08f);
    axis->setGridLineColor(grid);
    axis->setLinePenColor(grid);
    return axis;
}

}  // namespace

MonthBarsView::MonthBarsView(bool withIncome, QWidget* parent)
    : QChartView(new QChart, parent), withIncome_(withIncome) {
    setFocusPolicy(Qt::NoFocus);  // a picture with nothing to act on: no stop of the Tab chain
    auto* chart = this->chart();
    chart->legend()->setVisible(withIncome);
    chart->legend()->setFont(chartLabelFont());
    chart->setBackgroundVisible(false);
    chart->setMargins(QMargins(0, withIncome ? 0 : 14, 0, 0));  // room for the figures over the bars
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    series_ = new QBarSeries;
    if (withIncome) {
        income_ = new QBarSet(QStringLiteral("Income"));
        series_->append(income_);
    }
    spending_ = new QBarSet(QStringLiteral("Spending"));
    series_->append(spending_);
    series_->setBarWidth(0.8);
    chart->addSeries(series_);
    // The spending chart draws its bars itself, rounded, in its set's colours; the chart's own square ones stay
    // unseen, for the axes' sake.
    series_->setVisible(withIncome);
    monthAxis_ = new QBarCategoryAxis;
    monthAxis_->setObjectName(QStringLiteral("monthAxis"));
    // Labels are fitted to their room beforehand; a thinned one may reach over its blank neighbours.
    monthAxis_->setTruncateLabels(false);
    monthAxis_->setLabelsFont(chartLabelFont());
    chart->addAxis(monthAxis_, Qt::AlignBottom);
    series_->attachAxis(monthAxis_);
    setRenderHint(QPainter::Antialiasing);
    setStyleSheet(QStringLiteral("background: transparent"));
    setMinimumHeight(withIncome ? 260 : 225);
}

void MonthBarsView::setMonths(const std::vector<MonthLine>& months, const ReportColors& colors,
                              const std::string& currency) {
    if (months == months_ && colors_ == colors && currency == currency_ && valueAxis_ != nullptr) return;
    // The sets' values, changed one by one where the months stay, so the chart keeps its items.
    const auto fill = [](QBarSet* set, const std::vector<double>& values) {
        if (set->count() != static_cast<qsizetype>(values.size())) {
            set->remove(0, set->count());
            QList<qreal> all(values.begin(), values.end());
            set->append(all);
            return;
        }
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (set->at(static_cast<qsizetype>(i)) != values[i]) set->replace(static_cast<qsizetype>(i), values[i]);
        }
    };
    std::vector<std::string> keys;
    std::vector<double> in;
    std::vector<double> out;
    double low = 0;
    double high = 1;
    for (const auto& month : months) {
        keys.push_back(month.monthKey);
        in.push_back(static_cast<double>(month.income) / 100.0);
        out.push_back(static_cast<double>(month.spending) / 100.0);
        low = std::min({low, out.back(), withIncome_ ? in.back() : 0.0});
        high = std::max({high, out.back() * 1.15, withIncome_ ? in.back() * 1.15 : 0.0});
    }
    if (!colors_ || colors_ != colors) {
        chart()->legend()->setLabelColor(colors.text);
        if (income_ != nullptr) {
            income_->setColor(colors.accent);
            income_->setBorderColor(colors.accent);
        }
        spending_->setColor(colors.spending);
        spending_->setBorderColor(colors.spending);
        spending_->setSelectedColor(colors.accent);
        monthAxis_->setLabelsColor(colors.secondary);
        QColor grid = colors.text;
        grid.setAlphaF(0.06f);
        monthAxis_->setGridLineColor(grid);
        monthAxis_->setLinePenColor(grid);
    }
    if (income_ != nullptr) fill(income_, in);
    fill(spending_, out);
    if (!withIncome_) {
        spending_->deselectAllBars();
        if (!out.empty()) spending_->selectBar(static_cast<qsizetype>(out.size() - 1));
    }
    if (valueAxis_ == nullptr || low != low_ || high != high_ || colors_ != colors || currency != currency_) {
        setValueAxis(low, high, colors, currency);
    }
    const bool newMonths = keys != monthKeys_;
    months_ = months;
    monthKeys_ = std::move(keys);
    colors_ = colors;
    currency_ = currency;
    low_ = low;
    high_ = high;
    if (newMonths) {
        QStringList labels;
        for (const auto& key : monthKeys_) labels << qs(DateText::monthLabel(key));
        monthAxis_->setCategories(labels);
        fitMonthLabels();
    }
    fitFigureRoom();
    viewport()->update();
}

void MonthBarsView::setValueAxis(double low, double high, const ReportColors& colors, const std::string& currency) {
    if (valueAxis_ != nullptr) {
        series_->detachAxis(valueAxis_);
        chart()->removeAxis(valueAxis_);
        delete valueAxis_;
    }
    valueAxis_ = moneyAxis(low, high, colors, currency);
    chart()->addAxis(valueAxis_, Qt::AlignLeft);
    series_->attachAxis(valueAxis_);
}

// The month labels are fitted to the room each month has: whole, shortened or thinned, never cut.
void MonthBarsView::resizeEvent(QResizeEvent* event) {
    QChartView::resizeEvent(event);
    fitMonthLabels();
    fitFigureRoom();
}

void MonthBarsView::showEvent(QShowEvent* event) {
    QChartView::showEvent(event);
    fitMonthLabels();
    fitFigureRoom();
}

void MonthBarsView::fitMonthLabels() {
    if (monthKeys_.empty()) return;
    QRectF plot = chart()->plotArea();
    // Before the first layout the plot area is unknown: the view less room for the value labels.
    const double plotWidth = plot.width() > 1 ? plot.width() : std::max(0, width() - 70);
    const QStringList labels =
        monthAxisLabels(monthKeys_, monthAxis_->labelsFont(), plotWidth / static_cast<double>(monthKeys_.size()));
    if (labels != monthAxis_->categories()) monthAxis_->setCategories(labels);
}

QRectF MonthBarsView::barRect(std::size_t month) const {
    if (withIncome_ || month >= months_.size()) return {};
    const double v = static_cast<double>(months_[month].spending) / 100.0;
    const double x = static_cast<double>(month);
    const double half = series_->barWidth() / 2;
    const QPointF a = chart()->mapToPosition(QPointF(x - half, 0), series_);
    const QPointF b = chart()->mapToPosition(QPointF(x + half, v), series_);
    return QRectF(a, b).normalized();
}

QPainterPath MonthBarsView::barPath(int month) const {
    if (month < 0) return {};
    const QRectF bar = barRect(static_cast<std::size_t>(month));
    QPainterPath path;
    if (bar.width() <= 0 || bar.height() <= 0) return path;
    const qreal radius = std::min({kBarCornerRadius, bar.width() / 2, bar.height() / 2});
    path.addRoundedRect(bar, radius, radius);
    return path;
}

QFont MonthBarsView::figureFont() { return Theme::caption2Font(); }

// Before each paint the figures get the room they need above the bars, so no paint shows one cut at the top: the
// chart lays itself out again at once when a new size or new months left it short.
bool MonthBarsView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::Paint) fitFigureRoom(true);
    return QChartView::viewportEvent(event);
}

// Only the spending chart writes its figures over the bars: side by side, a month's two figures would collide on
// a narrow screen.
void MonthBarsView::drawForeground(QPainter* painter, const QRectF& rect) {
    QChartView::drawForeground(painter, rect);
    if (withIncome_ || !colors_) return;
    Painted painted;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    for (std::size_t month = 0; month < months_.size(); ++month) {
        painter->setBrush(spending_->isBarSelected(static_cast<int>(month)) ? spending_->selectedColor()
                                                                                  : spending_->color());
        painter->drawPath(barPath(static_cast<int>(month)));
        painted.bars.push_back(barRect(month));
    }
    painter->setFont(figureFont());
    painter->setPen(colors_->secondary);
    const QFontMetricsF metrics(figureFont());
    painted.figures = figures();
    for (const Figure& figure : painted.figures)
        painter->drawText(QPointF(figure.rect.left(), figure.rect.top() + metrics.ascent()), figure.text);
    painter->restore();
    if (paintWatcher_) paintWatcher_(painted);
}

namespace {

// The room a figure keeps from the figures beside it, and from another month's bar.
constexpr qreal kFigureGap = 4;
constexpr qreal kBarGap = 2;

// The least room above the bars: the figure of the tallest bar, over it.
constexpr int kFigureRoom = 14;

}  // namespace

std::vector<MonthBarsView::Figure> MonthBarsView::figures() const {
    std::vector<Figure> placed;
    if (withIncome_ || months_.empty()) return placed;
    // Before the chart's first layout there is no plot to place them over.
    const QRectF plot = chart()->plotArea();
    if (!(plot.width() >= 1 && plot.height() >= 1)) return placed;
    const QFontMetricsF metrics(figureFont());
    const QRectF view = mapToScene(viewport()->rect()).boundingRect();
    const qreal plotLeft = std::max(view.left(), chart()->mapToScene(plot).boundingRect().left());
    std::vector<QRectF> bars(months_.size());
    for (std::size_t month = 0; month < months_.size(); ++month) bars[month] = barRect(month);
    // The last month first: its bar stands out in the accent colour, and its figure keeps its place.
    std::vector<Figure> figures(months_.size());
    for (std::size_t step = 0; step < months_.size(); ++step) {
        const std::size_t month = months_.size() - 1 - step;
        const double v = static_cast<double>(months_[month].spending) / 100.0;
        // Over the bar's top, or over the zero line for a month that spent less than nothing.
        const QPointF top = chart()->mapToPosition(QPointF(static_cast<double>(month), std::max(v, 0.0)), series_);
        const QString text = whole(v, currency_);
        const qreal w = metrics.horizontalAdvance(text);
        // Whole within the chart: a figure at either end is moved inward rather than cut, and never over the amounts
        // of the axis at the plot's left.
        const qreal left = std::clamp(top.x() - w / 2.0, plotLeft, std::max(plotLeft, view.right() - w));
        QRectF rect(left, top.y() - 4 - metrics.ascent(), w, metrics.height());
        if (rect.bottom() > top.y() - 1) rect.moveBottom(top.y() - 1);
        // Wider than its bar, it reaches over the months beside it: clear of their bars. Its run across stays, so
        // one pass finds the highest of them.
        for (std::size_t other = 0; other < bars.size(); ++other) {
            const QRectF& bar = bars[other];
            if (other == month || bar.width() <= 0) continue;
            const bool across = rect.left() < bar.right() + kBarGap && rect.right() > bar.left() - kBarGap;
            if (across && rect.bottom() > bar.top() - kBarGap) rect.moveBottom(bar.top() - kBarGap);
        }
        // Over any figure already placed that it would run into: each move only lifts it, so it stays clear of the
        // bars, and lifts it over one more of them, so as many rounds as there are figures settle it.
        bool moved = true;
        for (std::size_t round = 0; moved && round <= placed.size(); ++round) {
            moved = false;
            for (const Figure& placedFigure : placed) {
                const QRectF spaced = placedFigure.rect.adjusted(-kFigureGap, 0, kFigureGap, 0);
                if (spaced.intersects(rect)) {
                    rect.moveBottom(placedFigure.rect.top());
                    moved = true;
                }
            }
        }
        figures[month] = {text, rect};
        placed.push_back(figures[month]);
    }
    return figures;
}

void MonthBarsView::fitFigureRoom(bool onlyMore) {
    if (withIncome_ || months_.empty() || fitting_) return;
    fitting_ = true;
    const auto setTop = [this](int top) {
        if (chart()->margins().top() != top) chart()->setMargins(QMargins(0, top, 0, 0));
        // Laid out now, not at the next turn of the event loop: the figures are placed from the plot as it stands.
        chart()->layout()->activate();
    };
    int top = onlyMore ? chart()->margins().top() : kFigureRoom;
    setTop(top);
    // More room shrinks the bars and brings their figures down with them, so a few rounds settle it; the room is
    // never more than half the view, whatever the figures ask.
    for (int round = 0; round < 8; ++round) {
        const QRectF view = mapToScene(viewport()->rect()).boundingRect();
        qreal highest = view.top() + 1;
        for (const Figure& figure : figures()) highest = std::min(highest, figure.rect.top());
        const int missing = static_cast<int>(std::ceil(view.top() + 1 - highest));
        if (missing <= 0 || top >= height() / 2) break;
        top = std::min(top + missing, std::max(kFigureRoom, height() / 2));
        setTop(top);
    }
    fitting_ = false;
}

MonthBarsView* makeSpendingBars(const std::vector<MonthLine>& months, const ReportColors& colors,
                                const std::string& currency, QWidget* parent) {
    auto* view = new MonthBarsView(false, parent);
    view->setMonths(months, colors, currency);
    return view;
}

MonthBarsView* makeMonthBars(const std::vector<MonthLine>& months, const ReportColors& colors,
                             const std::string& currency, QWidget* parent) {
    auto* view = new MonthBarsView(true, parent);
    view->setMonths(months, colors, currency);
    return view;
}

CategoryBarsView::CategoryBarsView(QWidget* parent) : QChartView(new QChart, parent) {
    setFocusPolicy(Qt::NoFocus);  // a picture with nothing to act on: no stop of the Tab chain
    chart()->legend()->setVisible(false);
    chart()->setBackgroundVisible(false);
    series_ = new QHorizontalStackedBarSeries;
    series_->setBarWidth(0.7);
    chart()->addSeries(series_);
    axis_ = new QBarCategoryAxis;
    axis_->setGridLineVisible(false);
    axis_->setLineVisible(false);
    axis_->setTruncateLabels(false);
    axis_->setLabelsFont(chartLabelFont());
    chart()->addAxis(axis_, Qt::AlignLeft);
    series_->attachAxis(axis_);
    valueAxis_ = new QValueAxis;
    valueAxis_->setVisible(false);
    chart()->addAxis(valueAxis_, Qt::AlignBottom);
    series_->attachAxis(valueAxis_);
    setRenderHint(QPainter::Antialiasing);
    setStyleSheet(QStringLiteral("background: transparent"));
}

QRectF CategoryBarsView::amountRect(int bar) const {
    if (chart()->series().isEmpty() || bar < 0 || bar >= texts_.size()) return {};
    const QFontMetricsF metrics(Theme::captionFont());
    // Bar 0 is the top one, which the chart holds last.
    const auto index = values_.size() - 1 - static_cast<std::size_t>(bar);
    const QPointF end = chart()->mapToPosition(QPointF(std::max(values_[index], 0.0), static_cast<double>(index)),
                                               chart()->series().first());
    const QString& text = texts_[bar];
    return QRectF(end.x() + 6, end.y() - metrics.height() / 2, metrics.horizontalAdvance(text), metrics.height());
}

void CategoryBarsView::drawForeground(QPainter* painter, const QRectF& rect) {
    QChartView::drawForeground(painter, rect);
    painter->save();
    painter->setFont(Theme::captionFont());
    painter->setPen(color_);
    for (int bar = 0; bar < texts_.size(); ++bar) {
        painter->drawText(amountRect(bar), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, texts_[bar]);
    }
    painter->restore();
}

void CategoryBarsView::setLines(const std::vector<CategoryLine>& lines, const ReportColors& colors,
                                const std::string& currency) {
    if (lines == lines_ && colors_ == colors && currency == currency_) return;
    // Bars run top to bottom in the lines' order: the chart draws its first category at the bottom.
    std::vector<std::string> names;
    std::vector<double> values;
    QStringList texts;
    double high = 1;
    double low = 0;
    qreal widest = 0;
    const QFontMetricsF metrics(Theme::captionFont());
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        names.push_back(line->name);
        values.push_back(static_cast<double>(line->amount) / 100.0);
        texts << qs(Money::formatWhole(line->amount, currency));
        high = std::max(high, values.back());
        low = std::min(low, values.back());
        widest = std::max(widest, metrics.horizontalAdvance(texts.back()));
    }
    const QStringList labels = uniqueLabels(names);
    // One set per category, holding only its own bar, so each bar takes its category's colour. The sets the
    // chart has are kept: a new set costs the chart a new item for every bar.
    const auto count = static_cast<qsizetype>(values.size());
    if (series_->count() != count) {
        series_->clear();
        for (qsizetype index = 0; index < count; ++index) {
            auto* set = new QBarSet(labels[index]);
            for (qsizetype other = 0; other < count; ++other) *set << 0.0;
            series_->append(set);
        }
    }
    const auto sets = series_->barSets();
    for (qsizetype index = 0; index < count; ++index) {
        auto* set = sets[index];
        if (set->label() != labels[index]) set->setLabel(labels[index]);
        if (set->at(index) != values[std::size_t(index)]) set->replace(index, values[std::size_t(index)]);
        const QColor color = colors.slot(lines[lines.size() - 1 - std::size_t(index)].colorIndex);
        if (set->color() != color) {
            set->setColor(color);
            set->setBorderColor(color);
        }
    }
    if (axis_->categories() != labels) axis_->setCategories(labels);
    axis_->setLabelsColor(colors.text);
    valueAxis_->setRange(low, high);
    // Room on the right for the widest amount written past the longest bar.
    chart()->setMargins(QMargins(0, 0, static_cast<int>(std::ceil(widest)) + 12, 0));
    std::reverse(texts.begin(), texts.end());
    lines_ = lines;
    colors_ = colors;
    currency_ = currency;
    values_ = std::move(values);
    texts_ = std::move(texts);
    color_ = colors.secondary;
    viewport()->update();
}

CategoryBarsView* makeCategoryBars(const std::vector<CategoryLine>& lines, const ReportColors& colors,
                                   const std::string& currency, QWidget* parent) {
    auto* view = new CategoryBarsView(parent);
    view->setLines(lines, colors, currency);
    return view;
}

ShareBar::ShareBar(double fraction, QWidget* parent) : QWidget(parent), fraction_(fraction) {
    setMinimumWidth(30);
    setMaximumWidth(140);
    setFixedHeight(8);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ShareBar::setFraction(double fraction) {
    if (fraction == fraction_ || (std::isnan(fraction) && std::isnan(fraction_))) return;
    fraction_ = fraction;
    update();
}

double ShareBar::fillWidth(double fraction, double width) {
    double fill = 0;
    if (std::isnan(fraction) || fraction <= 0) {
        fill = 0;
    } else if (fraction > 1) {
        fill = width;
    } else {
        fill = fraction * width;
    }
    return std::max(fill, 2.0);
}

void ShareBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor track = palette().color(QPalette::PlaceholderText);
    track.setAlphaF(0.15f);
    const qreal radius = height() / 2.0;
    painter.setBrush(track);
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
    painter.setBrush(palette().color(QPalette::Highlight));
    painter.drawRoundedRect(QRectF(0, 0, fillWidth(fraction_, width()), height()), radius, radius);
}

BarRow::BarRow(const QString& name, Cents amount, Cents scale, const QString& amountText, const QColor& bar,
               const QColor& track, QWidget* parent)
    : PlainButton(parent),
      name_(name),
      share_(scale <= 0 ? 0.0 : std::clamp(static_cast<double>(std::max<Cents>(amount, 0)) /
                                               static_cast<double>(scale), 0.0, 1.0)),
      amountText_(amountText),
      bar_(bar),
      track_(track) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setAccessibleName(name);
    setToolTip(name + QStringLiteral(": ") + amountText);
}

void BarRow::setFigures(const QString& name, Cents amount, Cents scale, const QString& amountText, const QColor& bar,
                        const QColor& track) {
    const double share = scale <= 0 ? 0.0 : std::clamp(static_cast<double>(std::max<Cents>(amount, 0)) /
                                                           static_cast<double>(scale), 0.0, 1.0);
    if (name == name_ && share == share_ && amountText == amountText_ && bar == bar_ && track == track_) return;
    name_ = name;
    share_ = share;
    const bool wider = amountWidthFor({amountText}) != amountWidthFor({amountText_});
    amountText_ = amountText;
    bar_ = bar;
    track_ = track;
    setAccessibleName(name);
    setToolTip(name + QStringLiteral(": ") + amountText);
    if (wider) updateGeometry();
    update();
}

QFont BarRow::nameFont() { return Theme::bodyFont(); }

QFont BarRow::amountFont() { return Theme::withMonospacedDigits(Theme::bodyFont()); }

int BarRow::amountWidthFor(const QStringList& texts) {
    const QFontMetricsF metrics(amountFont());
    qreal widest = 0;
    for (const QString& text : texts) widest = std::max(widest, metrics.horizontalAdvance(text));
    return std::max(kLeastAmountWidth, static_cast<int>(std::ceil(widest)) + 1);
}

void BarRow::setAmountWidth(int width) {
    width = std::max(width, kLeastAmountWidth);
    if (width == amountWidth_) return;
    amountWidth_ = width;
    updateGeometry();
    update();
}

QRect BarRow::amountRect() const {
    const int width = std::max(amountWidth_, amountWidthFor({amountText_}));
    return {this->width() - width, 0, width, height()};
}

// The name, the gaps and the amount column, with room for a short bar.
QSize BarRow::sizeHint() const { return {420 - kLeastAmountWidth + amountRect().width(), 24}; }

QSize BarRow::minimumSizeHint() const { return {240 - kLeastAmountWidth + amountRect().width(), 24}; }

void BarRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int nameWidth = 105;
    const QRect amount = amountRect();
    const QRect nameRect(0, 0, nameWidth, height());
    const QFont nameFont = BarRow::nameFont();
    painter.setFont(nameFont);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(nameRect, Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetrics(nameFont).elidedText(name_, Qt::ElideRight, nameWidth));
    const int barLeft = nameWidth + 12;
    const int barWidth = std::max(0, width() - barLeft - 12 - amount.width());
    const QRectF track(barLeft, (height() - 14) / 2.0, barWidth, 14);
    painter.setPen(Qt::NoPen);
    painter.setBrush(track_);
    painter.drawRoundedRect(track, 7, 7);
    if (share_ > 0) {
        painter.setBrush(bar_);
        painter.drawRoundedRect(QRectF(track.left(), track.top(), track.width() * share_, 14), 7, 7);
    }
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setFont(BarRow::amountFont());
    painter.drawText(amount, Qt::AlignVCenter | Qt::AlignRight | Qt::TextSingleLine, amountText_);
    paintFocusFrame(painter);
}

}  // namespace mossbridge
