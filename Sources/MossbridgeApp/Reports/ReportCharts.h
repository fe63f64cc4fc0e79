#pragma once

// The report charts and bar rows.
//
// Charts take cents and plot whole currency units; every label a reader sees (the value axis, the figure over a
// bar) is turned back into cents and written by `Money::formatWhole`, since a chart's own number formats cannot
// write "$1,235" or a leading U+2212. The month axis shows "Mar 2025" labels in the months' order.
//
// Bar rows are one clickable line: a name, a capsule bar scaled against the largest amount given, and the amount.

#include <functional>
#include <string>
#include <vector>

#include <QWidget>

#include "Reports/ReportColors.h"
#include "Reports/ReportEngine.h"

namespace mossbridge {

// One bar per month of spending; the last month in the accent colour, the others in the spending colour.
QWidget* makeSpendingBars(const std::vector<MonthLine>& months, const ReportColors& colors, QWidget* parent);

// Income and spending side by side for each month.
QWidget* makeMonthBars(const std::vector<MonthLine>& months, const ReportColors& colors, QWidget* parent);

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
