#pragma once

// The transactions table's model: a QAbstractTableModel over rows that were built, filtered, searched and sorted
// before they reach it.
//
// Painting only reads: `data` formats the visible cells from the rows it holds and never filters, searches or
// sorts. The rows come in whole through `setTable` (built away from the GUI thread by the screen) and keep
// their texts alive through the table value they arrived in. A row's icon is worked out from what it shows (its
// merchant's and category's names, its bank texts, its kind) and nothing else, so what was worked out for those is
// kept across tables: a table taken after a save paints its rows without working their icons out again.

#include <optional>
#include <string>
#include <unordered_map>

#include <QAbstractTableModel>
#include <QHash>
#include <QImage>
#include <QStyledItemDelegate>

#include "Appearance/MerchantIcons.h"
#include "Reports/TransactionRows.h"

namespace mossbridge {

class TransactionTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { dateColumn, merchantColumn, categoryColumn, accountColumn, amountColumn, columnCount_ };
    // The row's id as upper-case UUID text.
    static constexpr int IDRole = Qt::UserRole + 1;
    // Badges of the merchant cell, in order: a QStringList of their texts.
    static constexpr int BadgesRole = Qt::UserRole + 2;
    // The bank text under the merchant.
    static constexpr int DetailRole = Qt::UserRole + 3;
    // The merchant's icon picture (made once per row when first painted and kept until the rows change).
    static constexpr int IconRole = Qt::UserRole + 4;
    // The colours of the badges, one QColor per badge, read from the skin when asked (so at paint time).
    static constexpr int BadgeColorsRole = Qt::UserRole + 5;
    // The category dot's colour (the skin's chart colour of the category's slot), for spending and income rows;
    // the decoration is the dot itself.
    static constexpr int CategoryColorRole = Qt::UserRole + 6;

    // A badge of the merchant cell and the colour it is drawn in.
    struct MerchantBadge {
        enum class Tone { accent, orange, secondary };
        QString text;
        Tone tone;
        QColor color() const;
    };
    // "Manual", "Edited" and "Refund" in the accent, "Pending" in orange, "Removed" in the secondary colour.
    static std::vector<MerchantBadge> badges(const TransactionRow& row);

    explicit TransactionTableModel(QObject* parent = nullptr);

    // `widest`: the rows' widest amount when the caller worked it out with them (away from the window); else it is
    // found here. The same rows in the same order are taken in place, the rows painted so far that paint otherwise
    // told by `dataChanged` (a row not painted yet is read anew when it is); other rows reset the model. True when
    // it was reset.
    bool setTable(TransactionTable table, std::optional<TransactionRows::WidestAmount> widest = std::nullopt);
    const TransactionTable& table() const { return table_; }
    const std::vector<TransactionRow>& rows() const { return table_.rows; }
    const TransactionRows::WidestAmount& widestAmount() const { return widest_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    static TransactionColumn sortField(int column);

private:
    // What the icon of `transaction` is worked out from in `ledger`: two transactions with the same key draw the same
    // icon.
    static std::string iconKey(const LedgerTransaction& transaction, const Ledger& ledger);
    // The icon of `transaction` as the rows' ledger shows it.
    MerchantIconDescriptor iconOf(const LedgerTransaction& transaction) const;

    TransactionTable table_;
    TransactionRows::WidestAmount widest_;
    // Only the rows painted so far have a picture, so taking new rows costs nothing per row.
    mutable QHash<int, QImage> icons_;
    // What each set of shown facts gave, kept across tables; let go whole when it grows past a few thousand.
    mutable std::unordered_map<std::string, MerchantIconDescriptor> descriptors_;
};

// Draws the merchant column: the name with its badges over the bank text.
class MerchantCellDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The badges drawn in `room` pixels: all of them when they fit, else the first ones that fit followed by "+N"
    // for the rest (never a capsule cut by the column's edge).
    static QStringList shownBadges(const QFont& font, const QStringList& marks, int room);
};

}  // namespace mossbridge
