#pragma once

// The report charts and bar rows.
//
// Charts take cents and plot whole currency units; every label a reader sees (the value axis, the figure over a
// bar) is turned back into cents and written by `Money::formatWhole` in the report's currency, since a chart's own
// number formats cannot write "$1,235" or a leading U+2212. The month axis shows "Mar 2025" labels in the months'
// order.
//
// The category chart writes each bar's whole amount at its end, in the report's currency, and keeps room for the
// widest of them on the right so that no label is cut. The spending chart writes each month's figure over its bar,
// whole and in its one font: moved inward at either end of the chart, lifted over any other month's bar it reaches
// sideways and over a figure it would run into, so that no two figures meet and no figure lies on another month's
// bar. The chart keeps as much room above its bars as the highest figure needs, whatever its size.
//
// Bar rows are one clickable line: a name, a capsule bar scaled against the largest amount given, and the amount in
// a column at least 84 wide and as wide as the amounts of the rows beside it need.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QChartView>
#include <QPainterPath>
#include <QStringList>
#include <QWidget>

#include "Reports/PlainButton.h"
#include "Reports/ReportColors.h"
#include "Reports/ReportEngine.h"

class QAbstractAxis;
class QBarCategoryAxis;
class QBarSeries;
class QBarSet;
class QHorizontalStackedBarSeries;
class QValueAxis;

namespace mossbridge {

// The step between the value axis's marks from `low` to `high` (whole currency units): a round 1, 2, 2.5 or 5
// times a power of ten that gives about four steps, and never below one unit, so every mark has its own label.
double moneyStep(double low, double high);

// The month axis's labels when each month has `width` pixels: "Mar 2026" when all fit, else "Mar ’26", else
// "Mar", else only every second (third, …) month named, counted back from the last one. Never a cut label.
QStringList monthAxisLabels(const std::vector<std::string>& monthKeys, const QFont& font, double width);

// A month chart: one bar per month of spending with rounded corners, each with its whole amount over it (the last
// month in the accent colour, the others in the spending colour); or income and spending side by side for each
// month, with a legend and no figures over the bars. The axes and the legend write in the caption-2 role.
//
// It takes new months in place: equal months and colours change nothing; new figures for the same months change
// the bars' values (and the value axis when its range moves); other months change the month axis too. The chart,
// its series and its sets are made once.
class MonthBarsView : public QChartView {
public:
    MonthBarsView(bool withIncome, QWidget* parent);
    void setMonths(const std::vector<MonthLine>& months, const ReportColors& colors, const std::string& currency);
    const std::vector<MonthLine>& months() const { return months_; }
    // The spending chart draws its bars itself, with rounded corners: where the bar of a month (0 is the first)
    // stands in the view's scene, empty for a bar of no height and in the chart of income and spending.
    QPainterPath barPath(int month) const;
    static constexpr qreal kBarCornerRadius = 4;
    // The figures over the spending bars.
    static QFont figureFont();
    // The figure over each month's bar and where it is drawn, in the view's scene: centred over its bar, moved
    // inward where it would run past the chart's edge, lifted clear of every other month's bar it reaches sideways
    // and over any figure it would run into. Empty for the chart of income and spending.
    struct Figure {
        QString text;
        QRectF rect;
    };
    std::vector<Figure> figures() const;
    // What one paint of the spending chart drew, in the view's scene: each month's figure and the rectangle of its
    // bar (of no height on the zero line for a month that spent nothing), in the months' order.
    struct Painted {
        std::vector<Figure> figures;
        std::vector<QRectF> bars;
    };
    // Called with what each paint drew, after it drew it (a picture taken of the view included).
    void setPaintWatcher(std::function<void(const Painted&)> watcher) { paintWatcher_ = std::move(watcher); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void drawForeground(QPainter* painter, const QRectF& rect) override;

private:
    void fitMonthLabels();
    // Room above the bars for the highest figure: worked out anew from the least room, or, with `onlyMore`, more
    // room only where the figures as they stand now would run past the top.
    void fitFigureRoom(bool onlyMore = false);
    // Where the bar of a month stands in the scene, its height zero for no spending.
    QRectF barRect(std::size_t month) const;
    void setValueAxis(double low, double high, const ReportColors& colors, const std::string& currency);

    bool withIncome_;
    QBarSeries* series_ = nullptr;
    QBarSet* income_ = nullptr;
    QBarSet* spending_ = nullptr;
    QBarCategoryAxis* monthAxis_ = nullptr;
    QAbstractAxis* valueAxis_ = nullptr;
    std::vector<MonthLine> months_;
    std::vector<std::string> monthKeys_;
    std::optional<ReportColors> colors_;
    std::string currency_;
    double low_ = 0;
    double high_ = 0;
    bool fitting_ = false;
    std::function<void(const Painted&)> paintWatcher_;
};

MonthBarsView* makeSpendingBars(const std::vector<MonthLine>& months, const ReportColors& colors,
                                const std::string& currency, QWidget* parent);
MonthBarsView* makeMonthBars(const std::vector<MonthLine>& months, const ReportColors& colors,
                             const std::string& currency, QWidget* parent);

// One horizontal bar per category, top to bottom in the lines' order, each in its category's colour, its whole
// amount written just past its end in the secondary colour.
//
// New lines are taken in place: equal lines and colours change nothing; as many lines as before relabel, recolour
// and resize the bars the chart already has; only a different number of lines makes its sets again.
class CategoryBarsView : public QChartView {
public:
    explicit CategoryBarsView(QWidget* parent);
    void setLines(const std::vector<CategoryLine>& lines, const ReportColors& colors, const std::string& currency);
    // The amounts written, top to bottom, and where the one of a bar is drawn.
    const QStringList& amountTexts() const { return texts_; }
    QRectF amountRect(int bar) const;

protected:
    void drawForeground(QPainter* painter, const QRectF& rect) override;

private:
    QHorizontalStackedBarSeries* series_ = nullptr;
    QBarCategoryAxis* axis_ = nullptr;
    QValueAxis* valueAxis_ = nullptr;
    std::vector<CategoryLine> lines_;
    std::optional<ReportColors> colors_;
    std::string currency_;
    std::vector<double> values_;  // in the chart's order (bottom bar first)
    QStringList texts_;           // top to bottom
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
    void setFraction(double fraction);
    static double fillWidth(double fraction, double width);
    QSize sizeHint() const override { return {140, 8}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double fraction_;
};

// A clickable row of a name, a bar (amount / scale of the width) and an amount text. The amount takes its column's
// width: at least `kLeastAmountWidth`, more where a figure of the rows beside it needs more (`setAmountWidth`), and
// never less than its own text needs; the bar takes what is left.
class BarRow : public PlainButton {
    Q_OBJECT

public:
    BarRow(const QString& name, Cents amount, Cents scale, const QString& amountText, const QColor& bar,
           const QColor& track, QWidget* parent);
    // New figures for the row; repainted only when something it draws changed.
    void setFigures(const QString& name, Cents amount, Cents scale, const QString& amountText, const QColor& bar,
                    const QColor& track);
    const QString& amountText() const { return amountText_; }
    // What the row draws its name and its amount in.
    static QFont nameFont();
    static QFont amountFont();
    static constexpr int kLeastAmountWidth = 84;
    // The width of the amount column of rows showing `texts`: the least, or what the widest of them needs.
    static int amountWidthFor(const QStringList& texts);
    void setAmountWidth(int width);
    // Where the amount is drawn: as wide as the column, or as its own text when that needs more.
    QRect amountRect() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString name_;
    double share_;
    QString amountText_;
    QColor bar_;
    QColor track_;
    int amountWidth_ = kLeastAmountWidth;
};

}  // namespace mossbridge
