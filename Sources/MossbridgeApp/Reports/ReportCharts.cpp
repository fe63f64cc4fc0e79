#include "Reports/ReportCharts.h"

#include <algorithm>
#include <cmath>

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "Reports/ReportsModel.h"
#include "Values/LocalDate.h"
#include "Values/Money.h"

namespace mossbridge {

namespace {

QString whole(double units) {
    return qs(Money::formatWhole(static_cast<Cents>(std::trunc(units * 100)), "USD"));
}

// A value axis of five steps whose labels are whole currency amounts.
QCategoryAxis* moneyAxis(double low, double high, const ReportColors& colors) {
    auto* axis = new QCategoryAxis;
    if (high <= low) high = low + 1;
    const double raw = (high - low) / 4;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    double step = magnitude;
    for (double m : {1.0, 2.0, 2.5, 5.0, 10.0}) {
        if (m * magnitude >= raw) {
            step = m * magnitude;
            break;
        }
    }
    const double start = std::floor(low / step) * step;
    const double end = std::ceil(high / step) * step;
    axis->setRange(start, end);
    axis->setStartValue(start);
    int index = 0;
    for (double v = start; v <= end + step / 2; v += step) {
        // Category axes need distinct labels; a zero-width space keeps equal texts apart.
        axis->append(whole(v) + QString(index++, QChar(0x200B)), v);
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
                       QWidget* parent)
        : QChartView(chart, parent), values_(std::move(values)), sets_(sets), color_(color) {}

protected:
    void drawForeground(QPainter* painter, const QRectF& rect) override {
        QChartView::drawForeground(painter, rect);
        if (chart()->series().isEmpty()) return;
        painter->save();
        QFont font = painter->font();
        font.setPixelSize(10);
        painter->setFont(font);
        painter->setPen(color_);
        auto* series = chart()->series().first();
        const double width = 0.8 / sets_;
        for (std::size_t month = 0; month < values_.size(); ++month) {
            for (int set = 0; set < sets_; ++set) {
                const double v = values_[month][static_cast<std::size_t>(set)];
                const double x = static_cast<double>(month) - 0.4 + width * (set + 0.5);
                const QPointF top = chart()->mapToPosition(QPointF(x, std::max(v, 0.0)), series);
                const QString text = whole(v);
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
};

QWidget* makeBars(const std::vector<MonthLine>& months, const ReportColors& colors, bool withIncome,
                  QWidget* parent) {
    auto* chart = new QChart;
    chart->legend()->setVisible(withIncome);
    chart->legend()->setLabelColor(colors.text);
    chart->setBackgroundVisible(false);
    chart->setMargins(QMargins(0, 14, 0, 0));
    auto* series = new QBarSeries;
    QStringList labels;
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
        const double in = static_cast<double>(month.income) / 100.0;
        const double out = static_cast<double>(month.spending) / 100.0;
        *income << in;
        *spending << out;
        if (!withIncome && i + 1 == months.size()) spending->selectBar(static_cast<int>(i));
        values.push_back(withIncome ? std::vector<double>{in, out} : std::vector<double>{out});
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
    months_axis->append(labels);
    months_axis->setLabelsColor(colors.secondary);
    QColor grid = colors.text;
    grid.setAlphaF(0.06f);
    months_axis->setGridLineColor(grid);
    months_axis->setLinePenColor(grid);
    chart->addAxis(months_axis, Qt::AlignBottom);
    series->attachAxis(months_axis);
    auto* values_axis = moneyAxis(low, high, colors);
    chart->addAxis(values_axis, Qt::AlignLeft);
    series->attachAxis(values_axis);
    auto* view = new AnnotatedChartView(chart, std::move(values), withIncome ? 2 : 1, colors.secondary, parent);
    view->setRenderHint(QPainter::Antialiasing);
    view->setStyleSheet(QStringLiteral("background: transparent"));
    view->setMinimumHeight(225);
    return view;
}

}  // namespace

QWidget* makeSpendingBars(const std::vector<MonthLine>& months, const ReportColors& colors, QWidget* parent) {
    return makeBars(months, colors, false, parent);
}

QWidget* makeMonthBars(const std::vector<MonthLine>& months, const ReportColors& colors, QWidget* parent) {
    return makeBars(months, colors, true, parent);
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
