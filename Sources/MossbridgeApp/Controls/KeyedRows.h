#pragma once

// Row widgets kept by record id, for pages that update in place: in a column (a box layout, the default) or in
// any layout that can insert a widget at an index (the adaptive grids of cards and chips).
//
// `sync` is given the ids to show, in order. A row whose id stays is kept — with its typed text, its expanded or
// folded state and its focus — and updated; a new id gets a new row; a row whose id went away is removed. Rows are
// moved only when the order changed. A page calls it on every `ledgerChanged` that touches its records, so the
// user keeps what they were doing through saves made elsewhere.
//
//     KeyedRows<PersonRow> rows(layout);
//     rows.sync(ids, [&](const QString& id) { return new PersonRow(id); },
//               [&](const QString& id, PersonRow* row) { row->show(person(id)); });
//
// What it keeps true:
//  1. After `sync`, the layout holds exactly one row per id, in the order given, from `firstIndex` on; other items
//     of the layout (a heading before, a stretch after) keep their places around them.
//  2. `update` runs for every kept row and for every new row right after `make`, so a row is never shown stale.
//  3. A removed row is hidden at once and deleted later, so a slot of that very row may still be running.
//  4. A removed row that holds the focus hands it to its page (`FocusHandover`): the page does not scroll for it.
//  5. Each row carries its id as its record's key (`FocusHandover::setRecord`, its class as its role, unless it
//     carries one of its own): a part made anew around the rows hands a focus in a row to the same record's row.
//  6. A row that comes or goes (or moves) is laid out, with every widget around the list, before the window next
//     paints: no frame draws the list at its old height with the new rows in it (the rows squeezed or spread out,
//     those above the one that came or went moved for a frame), whether or not the list ends in a stretch.

#include <functional>
#include <utility>
#include <type_traits>
#include <vector>

#include <QBoxLayout>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "Controls/LayOutBeforePaint.h"
#include "Shell/FocusHandover.h"

namespace mossbridge {

template <class Row, class Layout = QBoxLayout>
class KeyedRows {
public:
    using Make = std::function<Row*(const QString& id)>;
    using Update = std::function<void(const QString& id, Row* row)>;

    explicit KeyedRows(Layout* layout, int firstIndex = 0) : layout_(layout), first_(firstIndex) {}

    void sync(const QStringList& ids, const Make& make, const Update& update) {
        QHash<QString, QPointer<Row>> old;
        for (auto& [id, row] : rows_) {
            if (row) old.insert(id, row);
        }
        std::vector<std::pair<QString, QPointer<Row>>> kept;
        kept.reserve(static_cast<std::size_t>(ids.size()));
        bool changed = false;
        for (const QString& id : ids) {
            Row* row = old.take(id);
            if (!row) {
                changed = true;
                row = make(id);
                if (FocusHandover::recordOf(row).isEmpty())
                    FocusHandover::setRecord(row, id, QString::fromLatin1(row->metaObject()->className()));
            }
            if (update) update(id, row);
            kept.emplace_back(id, row);
        }
        for (QPointer<Row>& row : old) changed |= discard(row);
        rows_ = std::move(kept);
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            Row* row = rows_[i].second;
            const int wanted = first_ + static_cast<int>(i);
            if (layout_->indexOf(row) == wanted) continue;
            changed = true;
            if (layout_->indexOf(row) >= 0) layout_->removeWidget(row);
            layout_->insertWidget(wanted, row);
            row->show();
        }
        if (changed) layOutBeforePaint(layout_->parentWidget());
    }

    // `sync` over a list of records: one row per record, in the list's order, keyed by `idOf(record)` and
    // updated with `update(row, record)`.
    template <class Records, class IdOf, class UpdateRecord>
    void syncRecords(const Records& records, const IdOf& idOf, const Make& make, const UpdateRecord& update) {
        QStringList ids;
        std::vector<const std::remove_cvref_t<decltype(*std::begin(records))>*> shown;
        for (const auto& record : records) {
            ids << idOf(record);
            shown.push_back(&record);
        }
        std::size_t next = 0;
        sync(ids, make, [&](const QString&, Row* row) { update(row, *shown[next++]); });
    }

    // Removes every row.
    void clear() {
        bool changed = false;
        for (auto& [id, row] : rows_) changed |= discard(row);
        rows_.clear();
        if (changed) layOutBeforePaint(layout_->parentWidget());
    }

    Row* row(const QString& id) const {
        for (const auto& [key, row] : rows_) {
            if (key == id) return row;
        }
        return nullptr;
    }
    QStringList ids() const {
        QStringList list;
        for (const auto& [key, row] : rows_) list << key;
        return list;
    }
    int count() const { return static_cast<int>(rows_.size()); }

private:
    bool discard(QPointer<Row>& row) {
        if (!row) return false;
        layout_->removeWidget(row);
        FocusHandover::remove(row);
        return true;
    }

    Layout* layout_;
    int first_;
    std::vector<std::pair<QString, QPointer<Row>>> rows_;
};

}  // namespace mossbridge
