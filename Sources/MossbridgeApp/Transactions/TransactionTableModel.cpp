#include "Transactions/TransactionTableModel.h"

#include <QApplication>
#include <QFont>
#include <QPainter>
#include <QPainterPath>

#include "Appearance/MerchantIconChoice.h"
#include "Appearance/MerchantIconPictures.h"
#include "Transactions/TransactionEdits.h"

namespace mossbridge {

TransactionTableModel::TransactionTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void TransactionTableModel::setTable(TransactionTable table) {
    beginResetModel();
    table_ = std::move(table);
    icons_.clear();
    endResetModel();
}

int TransactionTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(table_.rows.size());
}

int TransactionTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : columnCount_; }

TransactionColumn TransactionTableModel::sortField(int column) {
    switch (column) {
        case merchantColumn: return TransactionColumn::merchant;
        case categoryColumn: return TransactionColumn::category;
        case accountColumn: return TransactionColumn::account;
        case amountColumn: return TransactionColumn::amount;
        default: return TransactionColumn::date;
    }
}

namespace {

QString badges(const TransactionRow& row) {
    QStringList list;
    if (row.isManual) list << "Manual";
    if (row.isEdited) list << "Edited";
    if (row.isPending) list << "Pending";
    if (row.kind == TransactionKind::expense && row.amount > 0) list << "Refund";
    if (row.isVoided) list << "Removed";
    return list.join(QString::fromUtf8(" · "));
}

}  // namespace

QVariant TransactionTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(table_.rows.size())) return {};
    const TransactionRow& row = table_.rows[static_cast<std::size_t>(index.row())];
    switch (role) {
        case IDRole:
            return qt(row.id.text());
        case BadgesRole:
            return badges(row);
        case DetailRole:
            return qt(row.detail());
        case IconRole: {
            QImage& icon = icons_[index.row()];
            if (icon.isNull()) {
                icon = MerchantIconPictures::image(MerchantIconChoice::descriptor(*row.source, table_.ledger));
            }
            return icon;
        }
        case Qt::DisplayRole:
            switch (index.column()) {
                case dateColumn: return qt(DateText::medium(row.date));
                case merchantColumn: return qt(row.merchant);
                case categoryColumn: return qt(row.categoryName);
                case accountColumn: return qt(row.accountName);
                case amountColumn: return moneyText(row.amount, row.currency());
            }
            break;
        case Qt::ToolTipRole:
            if (index.column() == merchantColumn) return qt(row.detail());
            break;
        case Qt::TextAlignmentRole:
            if (index.column() == amountColumn) return QVariant(Qt::AlignRight | Qt::AlignVCenter);
            return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
        case Qt::ForegroundRole:
            if (index.column() == dateColumn && row.isVoided) return QApplication::palette().color(QPalette::PlaceholderText);
            if (index.column() == accountColumn) return QApplication::palette().color(QPalette::PlaceholderText);
            if (index.column() == categoryColumn && row.needsReview) return QColor(0xE6, 0x7E, 0x22);
            if (index.column() == amountColumn && row.amount > 0) return QApplication::palette().color(QPalette::Highlight);
            break;
        case Qt::FontRole:
            if (index.column() == amountColumn || index.column() == dateColumn) {
                QFont font = QApplication::font();
                font.setFamilies({"DejaVu Sans Mono", "monospace"});
                font.setStyleHint(QFont::Monospace);
                font.setStrikeOut(index.column() == amountColumn && row.isVoided);
                return font;
            }
            break;
        case Qt::DecorationRole:
            if (index.column() == categoryColumn &&
                (row.kind == TransactionKind::expense || row.kind == TransactionKind::income)) {
                static const QColor kSlots[] = {QColor("#2E7D32"), QColor("#1565C0"), QColor("#AD1457"),
                                                QColor("#EF6C00"), QColor("#6A1B9A"), QColor("#00838F"),
                                                QColor("#9E9D24"), QColor("#4E342E")};
                return row.colorIndex >= 0 ? kSlots[row.colorIndex % 8] : QColor(Qt::gray);
            }
            break;
        default:
            break;
    }
    return {};
}

QVariant TransactionTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    static const char* const kHeaders[] = {"Date", "Merchant", "Category", "Account", "Amount"};
    return section >= 0 && section < columnCount_ ? QVariant(kHeaders[section]) : QVariant();
}

void MerchantCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem base = option;
    initStyleOption(&base, index);
    base.text.clear();
    QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &base, painter);
    QRect area = option.rect.adjusted(6, 2, -6, -2);
    const QImage icon = index.data(TransactionTableModel::IconRole).value<QImage>();
    if (!icon.isNull()) {
        const QRect square(area.left(), area.center().y() - 12, 24, 24);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(square), 4.8, 4.8);
        painter->setClipPath(clip);
        painter->drawImage(QRectF(square), icon);
        painter->restore();
        area.setLeft(square.right() + 9);
    }
    const QString name = index.data(Qt::DisplayRole).toString();
    const QString marks = index.data(TransactionTableModel::BadgesRole).toString();
    const QString detail = index.data(TransactionTableModel::DetailRole).toString();
    painter->save();
    const bool selected = option.state & QStyle::State_Selected;
    QFont nameFont = option.font;
    nameFont.setWeight(QFont::Medium);
    painter->setFont(nameFont);
    painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    const QFontMetrics nameMetrics(nameFont);
    const int half = area.height() / 2;
    QRect top(area.left(), area.top(), area.width(), half);
    const QString shownName = nameMetrics.elidedText(name, Qt::ElideRight, area.width());
    painter->drawText(top, Qt::AlignLeft | Qt::AlignVCenter, shownName);
    if (!marks.isEmpty()) {
        const int used = nameMetrics.horizontalAdvance(shownName) + 6;
        QFont badgeFont = option.font;
        badgeFont.setPixelSize(10);
        badgeFont.setWeight(QFont::DemiBold);
        painter->setFont(badgeFont);
        painter->setPen(QColor(0xE6, 0x7E, 0x22));
        painter->drawText(top.adjusted(used, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, marks);
    }
    QFont detailFont = option.font;
    detailFont.setPixelSize(11);
    painter->setFont(detailFont);
    painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::PlaceholderText));
    const QRect bottom(area.left(), area.top() + half, area.width(), area.height() - half);
    painter->drawText(bottom, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(detailFont).elidedText(detail, Qt::ElideRight, area.width()));
    painter->restore();
}

QSize MerchantCellDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(std::max(size.height(), 36));
    return size;
}

}  // namespace mossbridge
