#include "Transactions/TransactionColumnFit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <QApplication>
#include <QDate>
#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>
#include <QTableView>

#include "Transactions/TransactionEdits.h"
#include "Transactions/TransactionTableModel.h"

namespace mossbridge::TransactionColumnFit {

namespace {

enum { date, merchant, category, account, amount };

// Takes up to `need` from the columns in `order`, in proportion to `weights`, never below their floors; returns
// what is still missing.
double shrink(std::array<double, 5>& widths, const Widths& floors, std::initializer_list<int> order,
              std::initializer_list<double> weights, double need) {
    // A column that reaches its floor drops out and the others share the rest, so a few rounds settle it.
    for (int round = 0; round < 5 && need > 1e-6; ++round) {
        double total = 0;
        auto weight = weights.begin();
        for (int column : order) {
            if (widths[std::size_t(column)] > floors[std::size_t(column)] + 1e-9) total += *weight;
            ++weight;
        }
        if (total <= 0) break;
        double taken = 0;
        weight = weights.begin();
        for (int column : order) {
            double& width = widths[std::size_t(column)];
            const double room = width - floors[std::size_t(column)];
            if (room > 1e-9) {
                const double share = std::min(room, need * *weight / total);
                width -= share;
                taken += share;
            }
            ++weight;
        }
        need -= taken;
    }
    return need;
}

}  // namespace

Widths fit(const TransactionTableColumns& proportional, const Widths& floors, int viewport) {
    std::array<double, 5> widths{proportional.date, proportional.merchant, proportional.category,
                                 proportional.account, proportional.amount};
    for (std::size_t i = 0; i < widths.size(); ++i) widths[i] = std::max(widths[i], double(floors[i]));
    double sum = 0;
    for (double width : widths) sum += width;
    const double room = double(std::max(0, viewport)) - sum;
    if (room > 0) {
        widths[merchant] += 0.55 * room;
        widths[category] += 0.25 * room;
        widths[account] += 0.20 * room;
    } else if (room < 0) {
        const double left = shrink(widths, floors, {merchant, category, account}, {0.55, 0.25, 0.20}, -room);
        shrink(widths, floors, {date, amount}, {0.5, 0.5}, left);
    }
    // Whole pixels that still add up: each column rounded down, the pixels left over to the merchant column.
    Widths result{};
    int whole = 0;
    double exact = 0;
    for (std::size_t i = 0; i < widths.size(); ++i) {
        result[i] = std::max(floors[i], int(std::floor(widths[i] + 1e-9)));
        whole += result[i];
        exact += widths[i];
    }
    result[merchant] += std::max(0, int(std::lround(exact)) - whole);
    return result;
}

Widths floors(const QTableView& table) {
    Widths result{84, 150, 100, 80, 84};
    const auto* model = qobject_cast<const TransactionTableModel*>(table.model());
    const QHeaderView* header = table.horizontalHeader();
    for (int column = 0; column < int(result.size()); ++column) {
        result[std::size_t(column)] = std::max(result[std::size_t(column)], header->sectionSizeHint(column));
    }
    if (!model) return result;

    // The text margin the style puts on either side of an item's text, and a pixel or two so that a text that
    // fits exactly is not elided by rounding.
    const QStyle* style = table.style();
    const int padding = 2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &table) + 1) + 4;
    auto cellFont = [&](int column) {
        if (model->rowCount() > 0) {
            const QVariant font = model->data(model->index(0, column), Qt::FontRole);
            if (font.canConvert<QFont>()) return font.value<QFont>();
        }
        return table.font();
    };

    // Every month's date: the digits are of one width, so the 28th of each month of this year stands for all.
    const QFontMetrics dates(cellFont(TransactionTableModel::dateColumn));
    const int year = QDate::currentDate().year();
    int widestDate = 0;
    for (int month = 1; month <= 12; ++month) {
        widestDate = std::max(widestDate, dates.horizontalAdvance(qt(DateText::medium(LocalDate{year, month, 28}))));
    }
    result[date] = std::max(result[date], widestDate + padding);

    // The amount with the most digits, with its minus sign (found with the rows, not on every fit).
    if (!model->rows().empty()) {
        const TransactionRows::WidestAmount& widest = model->widestAmount();
        const QFontMetrics amounts(cellFont(TransactionTableModel::amountColumn));
        result[amount] =
            std::max(result[amount], amounts.horizontalAdvance(moneyText(-widest.size, widest.currency)) + padding);
    }
    return result;
}

}  // namespace mossbridge::TransactionColumnFit
