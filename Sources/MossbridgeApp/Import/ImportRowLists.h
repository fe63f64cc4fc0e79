#pragma once

// The two long lists of a file's plan preview: the rows held back as possible duplicates, each with the switch
// that brings it in, and the rows that couldn't be read, each with its reason and its raw text.
//
// A bank file can hold a hundred thousand of either, so they are item views over list models, never a widget
// per row: the view asks only for the rows it shows, and all rows are listed, the last one as reachable as the
// first. What these keep true:
//  1. A held-back row's switch reads the live file's forced lines every time it is drawn, and a click writes
//     through the import model; the list itself never holds a copy of the switches.
//  2. Every colour is read from the palette while painting, so a skin or light/dark change shows at the next
//     repaint without rebuilding anything.
//  3. Texts from the bank file are drawn as plain text, elided to their row; a raw line shows at most two lines.

#include <functional>
#include <string>
#include <vector>

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>

#include "Import/FileAnalysis.h"
#include "Import/ImportPlan.h"

namespace mossbridge {

// The rows held back as possible duplicates, in plan order.
class HeldBackRowsModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        existingRole = Qt::UserRole + 1,  // "Already saved: <date> · <description>", or empty
        amountRole,                       // the amount as the screens write it
        positiveRole,                     // whether the amount is money in
        lineRole,                         // the row's line in the file
    };

    struct Hooks {
        std::function<bool(std::int64_t line)> isForced;
        std::function<void(std::int64_t line, bool forced)> setForced;
        std::function<QString(const PlannedRow& row)> existingText;
        std::function<QString(Cents cents)> money;
    };

    HeldBackRowsModel(std::vector<PlannedRow> rows, Hooks hooks, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The switches are drawn again from the live file.
    void refreshSwitches();

private:
    std::vector<PlannedRow> rows_;
    Hooks hooks_;
};

// The rows that couldn't be read, in plan order.
class RowIssuesModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        rawTextRole = Qt::UserRole + 1,  // the line as written
    };

    explicit RowIssuesModel(std::vector<RowIssue> issues, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<RowIssue> issues_;
};

// Draws a held-back row: its switch, the date and description, the saved transaction it resembles under it in
// the caption size, and the amount at the right. A click on the row or Space turns the switch.
class HeldBackRowDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // Where the row's switch is drawn.
    static QRect switchRect(const QStyleOptionViewItem& option, const QWidget* widget);

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
};

// Draws an unreadable row: "Line N: <reason>" and under it the raw line in a monospaced caption, at most two
// lines of it.
class RowIssueDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// A list of rows of one height that shows up to `visibleRows` of them and scrolls inside for the rest, so that
// the page around it keeps its length whatever the list's. Copy (the standard shortcut, or the context menu)
// puts the selected rows' text on the clipboard, so an unreadable line can be taken elsewhere.
class ImportRowList : public QListView {
    Q_OBJECT

public:
    explicit ImportRowList(int visibleRows, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The text Copy puts on the clipboard for the selected rows.
    QString selectedText() const;
    void copySelection() const;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    int visibleRows_;
};

}  // namespace mossbridge
