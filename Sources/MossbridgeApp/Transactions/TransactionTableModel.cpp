#include "Transactions/TransactionTableModel.h"

#include <algorithm>
#include <string>
#include <utility>

#include <QApplication>
#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QThreadPool>

#include "Appearance/MerchantIconChoice.h"
#include "Appearance/MerchantIconPictures.h"
#include "Appearance/StyledViews.h"
#include "Appearance/Theme.h"
#include "Transactions/TransactionEdits.h"

namespace mossbridge {

TransactionTableModel::TransactionTableModel(QObject* parent) : QAbstractTableModel(parent) {}

bool TransactionTableModel::setTable(TransactionTable table, std::optional<TransactionRows::WidestAmount> widest) {
    // The same rows in the same order (an edit that moved none of them): only the rows painted so far that would
    // paint otherwise are told, so the table paints those and keeps its selection and current row; else the model
    // starts over.
    const bool sameRows = table.rows.size() == table_.rows.size() &&
                          std::equal(table.rows.begin(), table.rows.end(), table_.rows.begin(),
                                     [](const TransactionRow& a, const TransactionRow& b) { return a.id == b.id; });
    if (!sameRows) beginResetModel();
    TransactionTable replaced = std::exchange(table_, std::move(table));
    widest_ = widest ? std::move(*widest) : TransactionRows::widestAmount(table_.rows);
    if (!sameRows) {
        icons_.clear();
        endResetModel();
    } else {
        // Only the rows painted so far (those holding a picture) can show what they showed: the others are read anew
        // when first painted. So a ten-year household's table taken after an edit compares a screenful or two of
        // rows on the window, not every row. Runs of neighbouring rows that changed are told once each.
        QList<int> painted = icons_.keys();
        std::sort(painted.begin(), painted.end());
        const int last = columnCount_ - 1;
        int runStart = -1;
        int runEnd = -1;
        const auto tell = [&] {
            if (runStart >= 0) emit dataChanged(index(runStart, 0), index(runEnd, last));
            runStart = -1;
        };
        for (const int i : std::as_const(painted)) {
            const auto at = static_cast<std::size_t>(i);
            const TransactionRow& now = table_.rows[at];
            const TransactionRow& before = replaced.rows[at];
            // A record is never changed once stored: the same record shows the same bank texts and kind, and the
            // names the icon reads are the row's own. A record written again is asked whole.
            const bool changed = !(now == before) ||
                                 (now.source != before.source &&
                                  iconKey(*now.source, table_.ledger) != iconKey(*before.source, replaced.ledger));
            if (!changed) continue;
            icons_.remove(i);
            if (runStart >= 0 && i != runEnd + 1) tell();
            if (runStart < 0) runStart = i;
            runEnd = i;
        }
        tell();
    }
    // The rows let go (tens of thousands of texts, and the ledger they were built from) are freed off the window.
    QThreadPool::globalInstance()->start([replaced = std::move(replaced)] {});
    return !sameRows;
}

// Everything the icon is worked out from: the merchant's identity (its record's name, else the bank text's), the bank
// texts, the category's name and the kind.
std::string TransactionTableModel::iconKey(const LedgerTransaction& transaction, const Ledger& ledger) {
    const Merchant* merchant = ledger.merchant(transaction.merchantID);
    const LedgerCategory* category = ledger.category(transaction.categoryID);
    std::string key;
    key.reserve(96);
    key += merchant ? 'm' : '-';
    key += merchant ? merchant->name : std::string();
    key += '\x1f';
    key += transaction.rawDescription;
    key += '\x1f';
    key += transaction.bankMerchant.value_or(std::string());
    key += '\x1f';
    key += category ? 'c' : '-';
    key += category ? category->name : std::string();
    key += '\x1f';
    key += std::to_string(static_cast<int>(transaction.kind));
    return key;
}

MerchantIconDescriptor TransactionTableModel::iconOf(const LedgerTransaction& transaction) const {
    std::string key = iconKey(transaction, table_.ledger);
    if (const auto known = descriptors_.find(key); known != descriptors_.end()) return known->second;
    if (descriptors_.size() >= 4096) descriptors_.clear();
    return descriptors_.emplace(std::move(key), MerchantIconChoice::descriptor(transaction, table_.ledger)).first->second;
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

std::vector<TransactionTableModel::MerchantBadge> TransactionTableModel::badges(const TransactionRow& row) {
    using Tone = MerchantBadge::Tone;
    std::vector<MerchantBadge> list;
    if (row.isManual) list.push_back({"Manual", Tone::accent});
    if (row.isEdited) list.push_back({"Edited", Tone::accent});
    if (row.isPending) list.push_back({"Pending", Tone::orange});
    if (row.kind == TransactionKind::expense && row.amount > 0) list.push_back({"Refund", Tone::accent});
    if (row.isVoided) list.push_back({"Removed", Tone::secondary});
    return list;
}

QColor TransactionTableModel::MerchantBadge::color() const {
    switch (tone) {
        case Tone::accent: return Theme::accent();
        case Tone::orange: return Theme::orange();
        case Tone::secondary: return Theme::secondaryText();
    }
    return Theme::secondaryText();
}

QVariant TransactionTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(table_.rows.size())) return {};
    const TransactionRow& row = table_.rows[static_cast<std::size_t>(index.row())];
    switch (role) {
        case IDRole:
            return qt(row.id.text());
        case BadgesRole: {
            QStringList texts;
            for (const MerchantBadge& badge : badges(row)) texts << badge.text;
            return texts;
        }
        case BadgeColorsRole: {
            QVariantList colors;
            for (const MerchantBadge& badge : badges(row)) colors << badge.color();
            return colors;
        }
        case DetailRole:
            return qt(row.detail());
        case IconRole: {
            QImage& icon = icons_[index.row()];
            if (icon.isNull()) {
                icon = MerchantIconPictures::image(iconOf(*row.source));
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
            if (index.column() == merchantColumn) {
                // The badges too, since a narrow column shows only some of them.
                QStringList texts;
                for (const MerchantBadge& badge : badges(row)) texts << badge.text;
                if (texts.isEmpty()) return qt(row.detail());
                return qt(row.detail()) + "\n" + texts.join(QString::fromUtf8(" \u00b7 "));
            }
            break;
        case Qt::TextAlignmentRole:
            if (index.column() == amountColumn) return QVariant(Qt::AlignRight | Qt::AlignVCenter);
            return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
        case Qt::ForegroundRole:
            if (index.column() == dateColumn && row.isVoided) return QApplication::palette().color(QPalette::PlaceholderText);
            if (index.column() == accountColumn) return QApplication::palette().color(QPalette::PlaceholderText);
            if (index.column() == categoryColumn && row.needsReview) return Theme::orange();
            if (index.column() == amountColumn && row.amount > 0) return Theme::accent();
            break;
        case Qt::FontRole:
            if (index.column() == amountColumn || index.column() == dateColumn) {
                QFont font = Theme::withMonospacedDigits(Theme::bodyFont());
                font.setStrikeOut(index.column() == amountColumn && row.isVoided);
                return font;
            }
            break;
        case CategoryColorRole:
        case Qt::DecorationRole:
            if (index.column() == categoryColumn &&
                (row.kind == TransactionKind::expense || row.kind == TransactionKind::income)) {
                const QColor color = Theme::paletteColor(row.colorIndex);  // the skin's chart colours, gray without a slot
                if (role == CategoryColorRole) return color;
                // A 9-point dot, drawn when asked, so it follows the skin and the appearance.
                QPixmap dot(QSize(9, 9) * 2);
                dot.setDevicePixelRatio(2);
                dot.fill(Qt::transparent);
                QPainter painter(&dot);
                painter.setRenderHint(QPainter::Antialiasing);
                painter.setPen(Qt::NoPen);
                painter.setBrush(color);
                painter.drawEllipse(QRectF(0, 0, 9, 9));
                return dot;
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
    const QStringList marks = index.data(TransactionTableModel::BadgesRole).toStringList();
    const QVariantList markColors = index.data(TransactionTableModel::BadgeColorsRole).toList();
    const QString detail = index.data(TransactionTableModel::DetailRole).toString();
    painter->save();
    const bool selected = option.state & QStyle::State_Selected;
    const QFont nameFont = Theme::withWeight(Theme::bodyFont(), QFont::Medium);
    painter->setFont(nameFont);
    painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    const QFontMetrics nameMetrics(nameFont);
    const int half = area.height() / 2;
    QRect top(area.left(), area.top(), area.width(), half);
    // The badges keep their room; the name gives way to them, down to a few letters.
    const QFont badgeFont = Theme::withWeight(Theme::caption2Font(), QFont::DemiBold);
    int badgesWidth = 0;
    for (const QString& mark : marks) badgesWidth += Badge::capsuleSize(badgeFont, mark).width() + 6;
    const int nameRoom = std::max(std::min(nameMetrics.horizontalAdvance(name), 56), area.width() - badgesWidth);
    const QString shownName = nameMetrics.elidedText(name, Qt::ElideRight, nameRoom);
    painter->drawText(top, Qt::AlignLeft | Qt::AlignVCenter, shownName);
    int x = area.left() + nameMetrics.horizontalAdvance(shownName) + 6;
    painter->setFont(badgeFont);
    const QStringList shown = shownBadges(badgeFont, marks, area.right() + 1 - x);
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const QSize size = Badge::capsuleSize(badgeFont, shown[i]);
        const QRectF box(x, top.center().y() - size.height() / 2.0 + 0.5, size.width(), size.height());
        // A "+N" for the badges left out takes the secondary colour; the cell's tooltip names them.
        const bool rest = shown[i] != marks.value(i);
        Badge::paintCapsule(*painter, box, shown[i],
                            rest ? Theme::secondaryText() : markColors.value(i).value<QColor>());
        x += size.width() + 6;
    }
    const QFont detailFont = Theme::captionFont();
    painter->setFont(detailFont);
    painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::PlaceholderText));
    const QRect bottom(area.left(), area.top() + half, area.width(), area.height() - half);
    painter->drawText(bottom, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(detailFont).elidedText(detail, Qt::ElideRight, area.width()));
    painter->restore();
}

QStringList MerchantCellDelegate::shownBadges(const QFont& font, const QStringList& marks, int room) {
    // Each badge is followed by a 6-pixel gap, which the last one does not need.
    auto width = [&font](const QString& mark) { return Badge::capsuleSize(font, mark).width() + 6; };
    room += 6;
    int all = 0;
    for (const QString& mark : marks) all += width(mark);
    if (all <= room) return marks;
    // Not all fit: as many as fit beside a "+N" counting the rest.
    for (qsizetype kept = marks.size() - 1; kept >= 0; --kept) {
        int used = width(QString("+%1").arg(marks.size() - kept));
        for (qsizetype i = 0; i < kept; ++i) used += width(marks[i]);
        if (used <= room) return marks.first(kept) << QString("+%1").arg(marks.size() - kept);
    }
    return {};
}

QSize MerchantCellDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(std::max(size.height(), 36));
    return size;
}

}  // namespace mossbridge
