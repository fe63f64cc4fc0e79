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
#include <QMouseEvent>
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
    axis->setLabelsColor(colors.secondary);
    QColor grid = colors.text;
    grid.setAlphaF(0.08f);
    axis->setGridLineColor(grid);
    axis->setLinePenColor(grid);
    return axis;
}

// A chart view that writes each bar's whole amount above it.
class AnnotatedChartView : public QChartView {
public:
    AnnotatedChartView(QChart* chart, std::vector<std::vector<double>> values, int sets, const QColor& color,
                       std::string currency, QBarCategoryAxis* months, std::vector<std::string> monthKeys,
                       QWidget* parent)
        : QChartView(chart, parent),
          values_(std::move(values)),
          sets_(sets),
          color_(color),
          currency_(std::move(currency)),
          months_(months),
          monthKeys_(std::move(monthKeys)) {}

protected:
    // The month labels are fitted to the room each month has: whole, shortened or thinned, never cut.
    void resizeEvent(QResizeEvent* event) override {
        QChartView::resizeEvent(event);
        fitMonthLabels();
    }
    void showEvent(QShowEvent* event) override {
        QChartView::showEvent(event);
        fitMonthLabels();
    }

    void fitMonthLabels() {
        if (months_ == nullptr || monthKeys_.empty()) return;
        QRectF plot = chart()->plotArea();
        // Before the first layout the plot area is unknown: the view less room for the value labels.
        const double plotWidth = plot.width() > 1 ? plot.width() : std::max(0, width() - 70);
        const QStringList labels =
            monthAxisLabels(monthKeys_, months_->labelsFont(), plotWidth / static_cast<double>(monthKeys_.size()));
        if (labels != months_->categories()) months_->setCategories(labels);
    }

    void drawForeground(QPainter* painter, const QRectF& rect) override {
        QChartView::drawForeground(painter, rect);
        if (chart()->series().isEmpty()) return;
        painter->save();
        painter->setFont(Theme::captionFont());
        painter->setPen(color_);
        auto* series = chart()->series().first();
        const double width = 0.8 / sets_;
        for (std::size_t month = 0; month < values_.size(); ++month) {
            for (int set = 0; set < sets_; ++set) {
                const double v = values_[month][static_cast<std::size_t>(set)];
                const double x = static_cast<double>(month) - 0.4 + width * (set + 0.5);
                const QPointF top = chart()->mapToPosition(QPointF(x, std::max(v, 0.0)), series);
                const QString text = whole(v, currency_);
                const int w = painter->fontMetrics().horizontalAdvance(text);
                painter->drawText(QPointF(top.x() - w / 2.0, top.y() - 4), text);
            }
        }
        painter->restore();
    }

private:
    std::vector<std::vector<double>> values_;
    int sets_;
    QColor color_;
    std::string currency_;
    QBarCategoryAxis* months_;
    std::vector<std::string> monthKeys_;
};

QWidget* makeBars(const std::vector<MonthLine>& months, const ReportColors& colors, const std::string& currency,
                  bool withIncome, QWidget* parent) {
    auto* chart = new QChart;
    chart->legend()->setVisible(withIncome);
    chart->legend()->setLabelColor(colors.text);
    chart->setBackgroundVisible(false);
    chart->setMargins(QMargins(0, withIncome ? 0 : 14, 0, 0));  // room for the figures over the bars
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    auto* series = new QBarSeries;
    QStringList labels;
    std::vector<std::string> keys;
    std::vector<std::vector<double>> values;
    double low = 0;
    double high = 1;
    auto* income = new QBarSet(QStringLiteral("Income"));
    income->setColor(colors.accent);
    income->setBorderColor(colors.accent);
    std::vector<QBarSet*> spendingSets;
    auto* spending = new QBarSet(QStringLiteral("Spending"));
    spending->setColor(colors.spending);
    spending->setBorderColor(colors.spending);
    for (std::size_t i = 0; i < months.size(); ++i) {
        const auto& month = months[i];
        labels << qs(DateText::monthLabel(month.monthKey));
        keys.push_back(month.monthKey);
        const double in = static_cast<double>(month.income) / 100.0;
        const double out = static_cast<double>(month.spending) / 100.0;
        *income << in;
        *spending << out;
        if (!withIncome && i + 1 == months.size()) spending->selectBar(static_cast<int>(i));
        // Only the spending chart writes its figures over the bars: side by side, a month's two figures would
        // collide on a narrow screen.
        if (!withIncome) values.push_back({out});
        low = std::min({low, out, withIncome ? in : 0.0});
        high = std::max({high, out * 1.15, withIncome ? in * 1.15 : 0.0});
    }
    if (withIncome) {
        series->append(income);
    } else {
        delete income;
        spending->setSelectedColor(colors.accent);
    }
    series->append(spending);
    series->setBarWidth(0.8);
    chart->addSeries(series);
    auto* months_axis = new QBarCategoryAxis;
    months_axis->setObjectName(QStringLiteral("monthAxis"));
    // Labels are fitted to their room beforehand; a thinned one may reach over its blank neighbours.
    months_axis->setTruncateLabels(false);
    months_axis->append(labels);
    months_axis->setLabelsColor(colors.secondary);
    QColor grid = colors.text;
    grid.setAlphaF(0.06f);
    months_axis->setGridLineColor(grid);
    months_axis->setLinePenColor(grid);
    chart->addAxis(months_axis, Qt::AlignBottom);
    series->attachAxis(months_axis);
    auto* values_axis = moneyAxis(low, high, colors, currency);
    chart->addAxis(values_axis, Qt::AlignLeft);
    series->attachAxis(values_axis);
    auto* view =
        new AnnotatedChartView(chart, std::move(values), withIncome ? 2 : 1, colors.secondary, currency, months_axis,
                               std::move(keys), parent);
    view->setRenderHint(QPainter::Antialiasing);
    view->setStyleSheet(QStringLiteral("background: transparent"));
    view->setMinimumHeight(withIncome ? 260 : 225);
    return view;
}

}  // namespace

QWidget* makeSpendingBars(const std::vector<MonthLine>& months, const ReportColors& colors,
                          const std::string& currency, QWidget* parent) {
    return makeBars(months, colors, currency, false, parent);
}

QWidget* makeMonthBars(const std::vector<MonthLine>& months, const ReportColors& colors, const std::string& currency,
                       QWidget* parent) {
    return makeBars(months, colors, currency, true, parent);
}

CategoryBarsView::CategoryBarsView(QChart* chart, std::vector<double> values, QStringList texts,
                                   const QColor& color, QWidget* parent)
    : QChartView(chart, parent), values_(std::move(values)), texts_(std::move(texts)), color_(color) {}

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

CategoryBarsView* makeCategoryBars(const std::vector<CategoryLine>& lines, const ReportColors& colors,
                          const std::string& currency, QWidget* parent) {
    auto* chart = new QChart;
    chart->legend()->setVisible(false);
    chart->setBackgroundVisible(false);
    auto* series = new QHorizontalStackedBarSeries;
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
    // One set per category, holding only its own bar, so each bar takes its category's colour.
    const auto count = static_cast<qsizetype>(values.size());
    for (qsizetype index = 0; index < count; ++index) {
        auto* set = new QBarSet(labels[index]);
        for (qsizetype other = 0; other < count; ++other) *set << (other == index ? values[std::size_t(index)] : 0.0);
        const QColor color = colors.slot(lines[lines.size() - 1 - std::size_t(index)].colorIndex);
        set->setColor(color);
        set->setBorderColor(color);
        series->append(set);
    }
    series->setBarWidth(0.7);
    chart->addSeries(series);
    auto* axis = new QBarCategoryAxis;
    axis->append(labels);
    axis->setLabelsColor(colors.text);
    axis->setGridLineVisible(false);
    axis->setLineVisible(false);
    axis->setTruncateLabels(false);
    chart->addAxis(axis, Qt::AlignLeft);
    series->attachAxis(axis);
    auto* valueAxis = new QValueAxis;
    valueAxis->setRange(low, high);
    valueAxis->setVisible(false);
    chart->addAxis(valueAxis, Qt::AlignBottom);
    series->attachAxis(valueAxis);
    // Room on the right for the widest amount written past the longest bar.
    chart->setMargins(QMargins(0, 0, static_cast<int>(std::ceil(widest)) + 12, 0));
    std::reverse(texts.begin(), texts.end());
    auto* view = new CategoryBarsView(chart, std::move(values), std::move(texts), colors.secondary, parent);
    view->setRenderHint(QPainter::Antialiasing);
    view->setStyleSheet(QStringLiteral("background: transparent"));
    return view;
}

ShareBar::ShareBar(double fraction, QWidget* parent) : QWidget(parent), fraction_(fraction) {
    setMinimumWidth(30);
    setMaximumWidth(140);
    setFixedHeight(8);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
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
    : QWidget(parent),
      name_(name),
      share_(scale <= 0 ? 0.0 : std::clamp(static_cast<double>(std::max<Cents>(amount, 0)) /
                                               static_cast<double>(scale), 0.0, 1.0)),
      amountText_(amountText),
      bar_(bar),
      track_(track) {
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(name);
    setToolTip(name + QStringLiteral(": ") + amountText);
}

QSize BarRow::sizeHint() const { return {420, 24}; }

QSize BarRow::minimumSizeHint() const { return {240, 24}; }

void BarRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int nameWidth = 105;
    const int amountWidth = 84;
    const QRect nameRect(0, 0, nameWidth, height());
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(nameRect, Qt::AlignVCenter | Qt::AlignLeft,
                     fontMetrics().elidedText(name_, Qt::ElideRight, nameWidth));
    const int barLeft = nameWidth + 12;
    const int barWidth = std::max(0, width() - barLeft - 12 - amountWidth);
    const QRectF track(barLeft, (height() - 14) / 2.0, barWidth, 14);
    painter.setPen(Qt::NoPen);
    painter.setBrush(track_);
    painter.drawRoundedRect(track, 7, 7);
    if (share_ > 0) {
        painter.setBrush(bar_);
        painter.drawRoundedRect(QRectF(track.left(), track.top(), track.width() * share_, 14), 7, 7);
    }
    painter.setPen(palette().color(QPalette::WindowText));
    QFont mono = font();
    painter.setFont(mono);
    painter.drawText(QRect(width() - amountWidth, 0, amountWidth, height()), Qt::AlignVCenter | Qt::AlignRight,
                     amountText_);
}

void BarRow::mouseReleaseEvent(QMouseEvent* event) {
    if (rect().contains(event->position().toPoint())) emit clicked();
}

}  // namespace mossbridge
