#pragma once

// The report charts and bar rows.
//
// Charts take cents and plot whole currency units; every label a reader sees (the value axis, the figure over a
// bar) is turned back into cents and written by `Money::formatWhole` in the report's currency, since a chart's own
// number formats cannot write "$1,235" or a leading U+2212. The month axis shows "Mar 2025" labels in the months'
// order.
//
// The category chart writes each bar's whole amount at its end, in the report's currency, and keeps room for the
// widest of them on the right so that no label is cut.
//
// Bar rows are one clickable line: a name, a capsule bar scaled against the largest amount given, and the amount.

#include <functional>
#include <string>
#include <vector>

#include <QChartView>
#include <QStringList>
#include <QWidget>

#include "Reports/ReportColors.h"
#include "Reports/ReportEngine.h"

namespace mossbridge {

// The step between the value axis's marks from `low` to `high` (whole currency units): a round 1, 2, 2.5 or 5
// times a power of ten that gives about four steps, and never below one unit, so every mark has its own label.
double moneyStep(double low, double high);

// The month axis's labels when each month has `width` pixels: "Mar 2026" when all fit, else "Mar ’26", else
// "Mar", else only every second (third, …) month named, counted back from the last one. Never a cut label.
QStringList monthAxisLabels(const std::vector<std::string>& monthKeys, const QFont& font, double width);

// One bar per month of spending, each with its whole amount over it; the last month in the accent colour, the
// others in the spending colour.
QWidget* makeSpendingBars(const std::vector<MonthLine>& months, const ReportColors& colors,
                          const std::string& currency, QWidget* parent);

// Income and spending side by side for each month, with a legend and no figures over the bars.
QWidget* makeMonthBars(const std::vector<MonthLine>& months, const ReportColors& colors, const std::string& currency,
                       QWidget* parent);

// One horizontal bar per category, top to bottom in the lines' order, each in its category's colour, its whole
// amount written just past its end in the secondary colour.
class CategoryBarsView : public QChartView {
public:
    // `values` in the chart's order (bottom bar first); `texts` top to bottom.
    CategoryBarsView(QChart* chart, std::vector<double> values, QStringList texts, const QColor& color,
                     QWidget* parent);
    // The amounts written, top to bottom, and where the one of a bar is drawn.
    const QStringList& amountTexts() const { return texts_; }
    QRectF amountRect(int bar) const;

protected:
    void drawForeground(QPainter* painter, const QRectF& rect) override;

private:
    std::vector<double> values_;
    QStringList texts_;
    QColor color_;
};

CategoryBarsView* makeCategoryBars(const std::vector<CategoryLine>& lines, const ReportColors& colors,
                                   const std::string& currency, QWidget* parent);

// A thin capsule: a faint track over the whole width, filled from the left in the accent colour for `fraction`
// of it (clamped to 0...1, and never less than a 2-pixel sliver).
class ShareBar : public QWidget {
public:
    explicit ShareBar(double fraction, QWidget* parent);
    double fraction() const { return fraction_; }
    static double fillWidth(double fraction, double width);
    QSize sizeHint() const override { return {140, 8}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double fraction_;
};

// A clickable row of a name, a bar (amount / scale of the width) and an amount text.
class BarRow : public QWidget {
    Q_OBJECT

public:
    BarRow(const QString& name, Cents amount, Cents scale, const QString& amountText, const QColor& bar,
           const QColor& track, QWidget* parent);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString name_;
    double share_;
    QString amountText_;
    QColor bar_;
    QColor track_;
};

}  // namespace mossbridge
