#pragma once

// A grid whose number of columns follows its width: as many columns as fit at `minimumColumnWidth` or more, the
// width shared out evenly between them, the cells placed row by row in order. Used for the people cards and the
// category chips, which keep one widget per record id (`KeyedCells`), so a save elsewhere keeps a chip's open
// rename field and its focus.
//
// What it keeps true:
//  1. `columnsFor(width)` is at least 1; a width of n columns is n × minimum + (n − 1) × spacing.
//  2. The layout reports its height for a width, so a scrolling page grows and shrinks with the rows.
//  3. `KeyedCells::sync` keeps a cell whose id stays (updating it), makes cells for new ids, removes the rest, and
//     places them in the order given.

#include <functional>
#include <utility>
#include <vector>

#include <QHash>
#include <QLayout>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace mossbridge {

class AdaptiveGridLayout : public QLayout {
    Q_OBJECT

public:
    AdaptiveGridLayout(int minimumColumnWidth, int horizontalSpacing, int verticalSpacing, QWidget* parent = nullptr);
    ~AdaptiveGridLayout() override;

    int minimumColumnWidth() const { return minimumColumnWidth_; }
    int columnsFor(int width) const;
    // The number of columns at the layout's current width.
    int columnCount() const { return columnsFor(contentsRect().width()); }

    // Places `widget` at `index` among the cells (at the end when out of range); a widget already in the grid moves.
    void insertWidget(int index, QWidget* widget);
    int indexOfWidget(const QWidget* widget) const;

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override { return static_cast<int>(items_.size()); }
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    int place(const QRect& rect, bool apply) const;

    int minimumColumnWidth_;
    int horizontal_;
    int vertical_;
    std::vector<QLayoutItem*> items_;
};

// Cells of an `AdaptiveGridLayout` kept by record id.
template <class Cell>
class KeyedCells {
public:
    using Make = std::function<Cell*(const QString& id)>;
    using Update = std::function<void(const QString& id, Cell* cell)>;

    explicit KeyedCells(AdaptiveGridLayout* layout) : layout_(layout) {}

    void sync(const QStringList& ids, const Make& make, const Update& update) {
        QHash<QString, QPointer<Cell>> old;
        for (auto& [id, cell] : cells_) {
            if (cell) old.insert(id, cell);
        }
        std::vector<std::pair<QString, QPointer<Cell>>> kept;
        for (const QString& id : ids) {
            Cell* cell = old.take(id);
            if (!cell) {
                cell = make(id);
                if (update) update(id, cell);
            } else if (update) {
                update(id, cell);
            }
            kept.emplace_back(id, cell);
        }
        for (QPointer<Cell>& cell : old) {
            if (!cell) continue;
            layout_->removeWidget(cell);
            cell->hide();
            cell->deleteLater();
        }
        cells_ = std::move(kept);
        for (std::size_t i = 0; i < cells_.size(); ++i) {
            Cell* cell = cells_[i].second;
            if (layout_->indexOfWidget(cell) != static_cast<int>(i)) layout_->insertWidget(static_cast<int>(i), cell);
            if (cell->isHidden()) cell->show();
        }
    }

    Cell* cell(const QString& id) const {
        for (const auto& [key, cell] : cells_) {
            if (key == id) return cell;
        }
        return nullptr;
    }
    QStringList ids() const {
        QStringList list;
        for (const auto& entry : cells_) list << entry.first;
        return list;
    }
    int count() const { return static_cast<int>(cells_.size()); }

private:
    AdaptiveGridLayout* layout_;
    std::vector<std::pair<QString, QPointer<Cell>>> cells_;
};

}  // namespace mossbridge
