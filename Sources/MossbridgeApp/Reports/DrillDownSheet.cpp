#include "Reports/DrillDownSheet.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>

#include "Appearance/MerchantIconChoice.h"
#include "Appearance/MerchantIconView.h"
#include "Appearance/Theme.h"
#include "Ledger/Ledger.h"
#include "Runtime/LedgerRuntime.h"
#include "Values/Money.h"

namespace mossbridge {

namespace {

constexpr int kIconSize = 24;
constexpr int kDetailRole = Qt::UserRole + 1;
constexpr int kAmountRole = Qt::UserRole + 2;
constexpr int kPositiveRole = Qt::UserRole + 3;

// A transaction of the list: its merchant icon, the merchant's name over the date and the bank's own description
// (cut at the end to one line), and the amount on the right, money in in the accent colour.
class DrillDownRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        const QFontMetrics body(Theme::bodyFont());
        const QFontMetrics caption(Theme::captionFont());
        return {200, std::max(kIconSize, body.height() + 2 + caption.height()) + 12};
    }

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
    std::sort(list.begin(), list.end(), [](const LedgerTransaction* a, const LedgerTransaction* b) {
        if (a->date != b->date) return a->date > b->date;
        return a->id.text() > b->id.text();
    });
    return list;
}

DrillDownSheet::DrillDownSheet(LedgerRuntime& runtime, DrillDown drillDown, const QString& currency, QWidget* parent)
    : QDialog(parent), runtime_(runtime), drillDown_(std::move(drillDown)) {
    setObjectName(QStringLiteral("drillDownSheet"));
    setWindowModality(Qt::WindowModal);
    setMinimumSize(460, 340);
    resize(640, 520);
    const auto& ledger = runtime.ledger();
    const auto transactions = found(ledger, drillDown_.ids);
    count_ = static_cast<int>(transactions.size());
    for (const auto* transaction : transactions) addClamped(total_, transaction->amount);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(14);
    auto* heading = new QLabel(drillDown_.title, this);
    heading->setTextFormat(Qt::PlainText);  // the title may be a model's summary bullet
    QFont font = heading->font();
    font.setPixelSize(20);
    font.setBold(true);
    heading->setFont(font);
    heading->setWordWrap(true);
    layout->addWidget(heading);
    const std::string code = currency.toStdString();
    auto* summary = new QLabel(QString::number(count_) + QStringLiteral(" transactions \u00B7 net ") +
                                   qs(Money::format(total_, code)),
                               this);
    summary->setObjectName(QStringLiteral("drillDownSummary"));
    summary->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(summary);

    auto* list = new QListWidget(this);
    list->setObjectName(QStringLiteral("drillDownList"));
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setFocusPolicy(Qt::NoFocus);
    list->setUniformItemSizes(true);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setMinimumHeight(300);
    list->setItemDelegate(new DrillDownRowDelegate(list));
    for (const auto* transaction : transactions) {
        auto* item = new QListWidgetItem(list);
        item->setData(Qt::DecorationRole,
                      MerchantIconView::pixmap(MerchantIconChoice::descriptor(*transaction, ledger), kIconSize));
        item->setData(Qt::DisplayRole, qs(ReportEngine::merchantIdentity(*transaction, ledger).name));
        item->setData(kDetailRole, qs(DateText::medium(transaction->date)) + QStringLiteral(" \u00B7 ") +
                                       qs(transaction->rawDescription));
        item->setData(kAmountRole, qs(Money::format(transaction->amount, code)));
        item->setData(kPositiveRole, transaction->amount > 0);
        item->setToolTip(qs(transaction->rawDescription));
    }
    layout->addWidget(list, 1);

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
}

void DrillDownSheet::openInTransactions() {
    runtime_.setTransactionsFocus(
        TransactionsFocus{drillDown_.title, std::set<UUID>(drillDown_.ids.begin(), drillDown_.ids.end())});
    runtime_.setSection(AppSection::transactions);
    accept();
}

}  // namespace mossbridge
