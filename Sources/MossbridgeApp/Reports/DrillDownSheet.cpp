/*
 * Lists the transactions behind a report figure in a modal sheet, with their count and net. A
 * refresh looks the ids up in the ledger, sorts and sums what it finds, then edits the list in
 * place, keeping one item per transaction id. Filling an item only stores texts, an icon and a
 * flag under data roles, which the row delegate reads back when it draws. Later refreshes come
 * from the runtime's ledgerChanged signal, once the change is found to concern this sheet.
 */
#include "Reports/DrillDownSheet.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>

#include "Appearance/ElidedLabel.h"
#include "Appearance/MerchantIconChoice.h"
#include "Appearance/MerchantIconView.h"
#include "Appearance/Theme.h"
#include "Ledger/Ledger.h"
#include "Runtime/LedgerChange.h"
#include "Runtime/LedgerRuntime.h"
#include "Values/Money.h"

namespace mossbridge {

namespace {

constexpr int kIconSize = 24;
// Roles written by fill and read back by the delegate. They must differ from each other and from
// kIDRole in the header, which takes offset 4; a shared number would let one value overwrite
// another.
constexpr int kDetailRole = Qt::UserRole + 1;
constexpr int kAmountRole = Qt::UserRole + 2;
constexpr int kPositiveRole = Qt::UserRole + 3;

// A transaction of the list: its merchant icon, the merchant's name over the date and the bank's own description
// (cut at the end to one line), and the amount on the right, money in in the accent colour.
class DrillDownRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The height is the taller of the icon and the two text lines, plus the 6 pixels that paint
    // trims off above and below: lines of 17 and 14 give max(24, 33) + 12 = 45. The index plays no
    // part, which is what allows the list to use uniform item sizes.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        const QFontMetrics body(Theme::bodyFont());
        const QFontMetrics caption(Theme::captionFont());
        return {200, std::max(kIconSize, body.height() + 2 + caption.height()) + 12};
    }

    // The amount is measured first and given its full width; the name and detail are cut to what
    // is left. The base class is not called, so no selection or hover background is drawn.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        painter->save();
        const QRect area = option.rect.adjusted(6, 6, -6, -6);
        const QPixmap icon = index.data(Qt::DecorationRole).value<QPixmap>();
        painter->drawPixmap(QRect(area.left(), area.center().y() - kIconSize / 2, kIconSize, kIconSize), icon);
        const QFont amountFont = Theme::withMonospacedDigits(Theme::bodyFont());
        const QString amount = index.data(kAmountRole).toString();
        const int amountWidth = QFontMetrics(amountFont).horizontalAdvance(amount);
        painter->setFont(amountFont);
        painter->setPen(index.data(kPositiveRole).toBool() ? Theme::accent()
                                                           : option.palette.color(QPalette::WindowText));
        painter->drawText(QRect(area.right() - amountWidth, area.top(), amountWidth, area.height()),
                          Qt::AlignRight | Qt::AlignVCenter, amount);
        const int textLeft = area.left() + kIconSize + 8;
        // With an area from 6 to 593 and an amount 70 wide, the text starts at 38 and gets 593 -
        // 70 - 12 - 38 = 473 pixels. The bound of 0 covers an amount that leaves no room.
        const int textWidth = std::max(0, area.right() - amountWidth - 12 - textLeft);
        const QFont body = Theme::bodyFont();
        const QFont caption = Theme::captionFont();
        const QFontMetrics bodyMetrics(body);
        const QFontMetrics captionMetrics(caption);
        const int textHeight = bodyMetrics.height() + 2 + captionMetrics.height();
        const int top = area.center().y() - textHeight / 2;
        painter->setFont(body);
        painter->setPen(option.palette.color(QPalette::WindowText));
        painter->drawText(QRect(textLeft, top, textWidth, bodyMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          bodyMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, textWidth));
        painter->setFont(caption);
        painter->setPen(option.palette.color(QPalette::PlaceholderText));
        painter->drawText(QRect(textLeft, top + bodyMetrics.height() + 2, textWidth, captionMetrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          captionMetrics.elidedText(index.data(kDetailRole).toString(), Qt::ElideRight, textWidth));
        painter->restore();
    }
};

}  // namespace

std::vector<const LedgerTransaction*> DrillDownSheet::found(const Ledger& ledger, const std::vector<UUID>& ids) {
    std::vector<const LedgerTransaction*> list;
    for (const auto& id : distinctInOrder(ids)) {
        if (const auto* transaction = ledger.transaction(id)) list.push_back(transaction);
    }
    // std::sort may reorder equal elements, so equal dates need the id to decide; otherwise such
    // rows could swap places between refreshes and be moved for nothing.
    std::sort(list.begin(), list.end(), [](const LedgerTransaction* a, const LedgerTransaction* b) {
        if (a->date != b->date) return a->date > b->date;
        return a->id.text() > b->id.text();
    });
    return list;
}

// ids_ reads drillDown_ after the argument has been moved into it, which relies on drillDown_
// being declared before ids_ in the class.
DrillDownSheet::DrillDownSheet(LedgerRuntime& runtime, DrillDown drillDown, const QString& currency, QWidget* parent)
    : QDialog(parent),
      runtime_(runtime),
      drillDown_(std::move(drillDown)),
      currency_(currency.toStdString()),
      ids_(distinctInOrder(drillDown_.ids)) {
    setObjectName(QStringLiteral("drillDownSheet"));
    setWindowModality(Qt::WindowModal);
    setMinimumSize(460, 340);
    resize(640, 520);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(14);
    // At most two lines, the second cut at its end: the title may be a whole sentence of the summary.
    auto* heading = new ElidedLabel(drillDown_.title, 2, this);
    heading->setObjectName(QStringLiteral("drillDownTitle"));
    heading->setFont(Theme::withWeight(Theme::title2Font(), QFont::DemiBold));
    heading->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(heading);
    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("drillDownSummary"));
    summary_->setFont(Theme::bodyFont());
    summary_->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(summary_);

    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("drillDownList"));
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setFocusPolicy(Qt::NoFocus);
    list_->setUniformItemSizes(true);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setMinimumHeight(300);
    list_->setItemDelegate(new DrillDownRowDelegate(list_));
    layout->addWidget(list_, 1);
    // Needs summary_ and list_ to exist already. Null means there is no change to narrow the work
    // by, so each row is filled.
    refresh(nullptr);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* open = new QPushButton(QStringLiteral("Open in Transactions"), this);
    open->setObjectName(QStringLiteral("openInTransactions"));
    auto* done = new QPushButton(QStringLiteral("Done"), this);
    done->setDefault(true);
    buttons->addWidget(open);
    buttons->addWidget(done);
    layout->addLayout(buttons);
    connect(open, &QPushButton::clicked, this, &DrillDownSheet::openInTransactions);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    connect(&runtime_, &LedgerRuntime::ledgerChanged, this, &DrillDownSheet::ledgerChanged);
}

void DrillDownSheet::ledgerChanged() {
    const LedgerChange& change = runtime_.lastChange();
    // Merchant and category changes pass without asking which record it was, since the rows take
    // names and icons from them. Otherwise the test runs over the requested ids, not the listed
    // rows, so a transaction absent from the list is noticed when it returns.
    if (!change.isEverything() && !change.touchesAny({RecordKind::merchant, RecordKind::category})) {
        if (!change.touches(RecordKind::transaction)) return;
        const bool mine = std::any_of(ids_.begin(), ids_.end(),
                                      [&](const UUID& id) { return change.touches(RecordKind::transaction, id); });
        if (!mine) return;
    }
    refresh(&change);
}

void DrillDownSheet::refresh(const LedgerChange* change) {
    const auto& ledger = runtime_.ledger();
    const auto transactions = found(ledger, drillDown_.ids);
    count_ = static_cast<int>(transactions.size());
    total_ = 0;
    for (const auto* transaction : transactions) addClamped(total_, transaction->amount);
    const QString summary = QString::number(count_) + QStringLiteral(" transactions \u00B7 net ") +
                            qs(Money::format(total_, currency_));
    if (summary_->text() != summary) summary_->setText(summary);

    // Rows are kept by transaction id: a kept row moves only when its place changed, and is filled again only when
    // the change may have altered what it shows.
    const bool allRows = change == nullptr || change->isEverything() ||
                         change->touchesAny({RecordKind::merchant, RecordKind::category});
    // Items still in old after the loop belong to transactions that are gone.
    QHash<QString, QListWidgetItem*> old = std::move(items_);
    items_.clear();
    for (int row = 0; row < count_; ++row) {
        const LedgerTransaction& transaction = *transactions[std::size_t(row)];
        const QString key = qs(transaction.id.text());
        QListWidgetItem* item = old.take(key);
        const bool fresh = item == nullptr;
        if (fresh) {
            item = new QListWidgetItem;
            item->setData(kIDRole, key);
            list_->insertItem(row, item);
        } else if (list_->item(row) != item) {
            // The rows above are already settled, so this item sits further down and taking it out
            // shifts none of them. With A, B, C listed and C, A, B wanted, C moves from 2 to 0 and
            // the other two then match their places.
            list_->takeItem(list_->row(item));
            list_->insertItem(row, item);
        }
        // A null change makes allRows true, so the order of these tests keeps it from being
        // dereferenced.
        if (fresh || allRows || change->touches(RecordKind::transaction, transaction.id))
            fill(item, transaction, ledger);
        items_.insert(key, item);
    }
    for (auto* item : std::as_const(old)) {
        // The remembered descriptor must go with its row: if the transaction came back with the
        // same icon, fill would find a match and leave the new item without a pixmap.
        icons_.remove(item->data(kIDRole).toString());
        delete item;  // leaves the list
    }
}

void DrillDownSheet::fill(QListWidgetItem* item, const LedgerTransaction& transaction, const Ledger& ledger) {
    // Writes a role only when its value differs, so refilling a row that looks the same gives the
    // view nothing to redraw.
    const auto set = [item](int role, const QVariant& value) {
        if (item->data(role) != value) item->setData(role, value);
    };
    const QString key = item->data(kIDRole).toString();
    const MerchantIconDescriptor icon = MerchantIconChoice::descriptor(transaction, ledger);
    const auto known = icons_.constFind(key);
    // Compares descriptors so that the pixmap is made again only for a new row or a changed icon.
    if (known == icons_.cend() || !(*known == icon)) {
        item->setData(Qt::DecorationRole, MerchantIconView::pixmap(icon, kIconSize));
        icons_.insert(key, icon);
    }
    set(Qt::DisplayRole, qs(ReportEngine::merchantIdentity(transaction, ledger).name));
    set(kDetailRole,
        qs(DateText::medium(transaction.date)) + QStringLiteral(" \u00B7 ") + qs(transaction.rawDescription));
    set(kAmountRole, qs(Money::format(transaction.amount, currency_)));
    set(kPositiveRole, transaction.amount > 0);
    const LedgerCategory* category = ledger.category(transaction.categoryID);
    set(Qt::AccessibleDescriptionRole, category != nullptr ? qs(category->name) : QString());
    set(Qt::ToolTipRole, qs(transaction.rawDescription));
}

void DrillDownSheet::openInTransactions() {
    // The focus is set before the section switches, so it is already in place when the
    // Transactions screen is brought up.
    runtime_.setTransactionsFocus(
        TransactionsFocus{drillDown_.title, std::set<UUID>(drillDown_.ids.begin(), drillDown_.ids.end())});
    runtime_.setSection(AppSection::transactions);
    accept();
}

}  // namespace mossbridge
