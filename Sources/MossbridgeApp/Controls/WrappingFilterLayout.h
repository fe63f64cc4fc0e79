#pragma once

// A layout for a run of small widgets at their natural size, such as filter chips or a screen's pickers (the
// Transactions filter bar, the Reports controls): left to right, starting a new row when the next one would pass
// the available width.
//
// What it keeps true:
//  1. Widgets keep their size hint: they are never shrunk, split or reordered. The first widget of a row is
//     always taken, so a widget wider than the width stands alone in its row.
//  2. A widget whose hint has no width or no height (or that is hidden) takes no place and adds no spacing.
//  3. Rows are left-aligned with `spacing` between neighbours and between rows; each widget is centred
//     vertically in its row, whose height is its tallest widget.
//  4. The height for a width is exactly what placing at that width uses, so a parent layout gives the run the
//     height it needs (height-for-width); without a width everything stands in one row.

#include <optional>
#include <vector>

#include <QLayout>
#include <QList>
#include <QSize>

namespace mossbridge {

class WrappingFilterLayout : public QLayout {
    Q_OBJECT

public:
    struct Item {
        int index;  // among the layout's items
        QSize size;
        friend bool operator==(const Item&, const Item&) = default;
    };
    using Row = std::vector<Item>;

    explicit WrappingFilterLayout(int spacing, QWidget* parent = nullptr);
    ~WrappingFilterLayout() override;

    // The row breaking, on the items' ideal sizes; no width: no limit.
    static std::vector<Row> rows(const std::vector<QSize>& sizes, int spacing, std::optional<int> width);
    // The size the rows need: the given width (else the widest row) by the rows' heights and spacing.
    static QSize sizeThatFits(const std::vector<QSize>& sizes, int spacing, std::optional<int> width);
    // Where each item goes inside `bounds`: (index, rectangle) in row order.
    static std::vector<std::pair<int, QRect>> placements(const std::vector<QSize>& sizes, int spacing, const QRect& bounds);

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int spacing() const override { return spacing_; }
    void setSpacing(int spacing) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    std::vector<QSize> idealSizes() const;

    QList<QLayoutItem*> items_;
    int spacing_;
};

}  // namespace mossbridge
