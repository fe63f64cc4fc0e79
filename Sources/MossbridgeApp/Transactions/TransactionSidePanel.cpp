#include "Transactions/TransactionSidePanel.h"

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include "Appearance/StyledViews.h"
#include "Appearance/Theme.h"
#include "Reports/TransactionRows.h"
#include "Runtime/LedgerRuntime.h"
#include "Transactions/TransactionActions.h"
#include "Transactions/TransactionEdits.h"

namespace mossbridge {

TransactionSidePanel::TransactionSidePanel(LedgerRuntime& runtime, QWidget* parent)
    : QScrollArea(parent), runtime_(runtime) {
    setObjectName("transactionInspector");
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(&runtime_, &LedgerRuntime::ledgerChanged, this, &TransactionSidePanel::rebuild);
    rebuild();
}

void TransactionSidePanel::setIDs(std::vector<UUID> ids) {
    if (ids == ids_ && content_) return;
    ids_ = std::move(ids);
    rebuild();
}

void TransactionSidePanel::rebuild() {
    const Ledger& ledger = runtime_.ledger();
    std::vector<const LedgerTransaction*> found;
    for (const UUID& id : ids_) {
        if (const LedgerTransaction* t = ledger.transaction(id)) found.push_back(t);
    }
    // What was typed and not saved in the detail being replaced.
    std::optional<SingleTransactionDetail::Draft> draft;
    if (detail_ && found.size() == 1 && detail_->transactionID() == found.front()->id) draft = detail_->draft();

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(16);
    detail_ = nullptr;
    totalLines_.clear();
    if (found.empty()) {
        state_ = State::nothing;
        auto* title = new QLabel("No selection", content);
        title->setObjectName("emptyTitle");
        title->setFont(Theme::interfaceFont(17, QFont::DemiBold));
        title->setAlignment(Qt::AlignCenter);
        auto* description =
            new QLabel("Select a transaction to see where it came from and why it was filed that way.", content);
        description->setWordWrap(true);
        description->setAlignment(Qt::AlignCenter);
        description->setFont(Theme::bodyFont());
        description->setForegroundRole(QPalette::PlaceholderText);
        column->addStretch(1);
        column->addWidget(title);
        column->addWidget(description);
        column->addStretch(2);
    } else if (found.size() == 1) {
        state_ = State::one;
        std::optional<SingleTransactionDetail::SourceLine> known;
        const bool keeping = ledger.settings->keepSourceText;
        if (sourceLine_ && sourceLine_->id == found.front()->id && sourceLine_->keepingLines == keeping) {
            known = sourceLine_->line;
        }
        detail_ = new SingleTransactionDetail(runtime_, *found.front(), content, known);
        if (draft) detail_->applyDraft(*draft);
        connect(detail_, &SingleTransactionDetail::sourceLineRead, this,
                [this, keeping](const UUID& id, const SingleTransactionDetail::SourceLine& line) {
                    sourceLine_ = ReadLine{id, keeping, line};
                });
        column->addWidget(detail_);
        column->addStretch(1);
    } else {
        state_ = State::several;
        auto* title = new QLabel(QString::number(found.size()) + " selected", content);
        title->setObjectName("selectedCount");
        title->setFont(Theme::interfaceFont(17, QFont::DemiBold));
        column->addWidget(title);
        auto* totalRow = new QHBoxLayout;
        totalRow->addWidget(new QLabel("Total", content), 0, Qt::AlignTop);
        auto* totals = new QVBoxLayout;
        for (const CurrencyTotal& total : totalsByCurrency(ledger, ids_)) {
            const QString line = moneyText(total.cents, total.currency);
            totalLines_ << line;
            auto* amount = new MoneyText(total.cents, qt(total.currency), true, content);
            amount->setObjectName("totalLine");
            amount->setAlignment(Qt::AlignRight);
            totals->addWidget(amount);
        }
        totalRow->addLayout(totals, 1);
        column->addLayout(totalRow);
        auto* hint = new Caption("Use the actions below, or right-click in the table.", content);
        column->addWidget(hint);
        // The action list: the context menu's items, menus as buttons and commands as links.
        auto* actions = new QVBoxLayout;
        actions->setSpacing(8);
        auto* menu = new QMenu(content);
        TransactionActions::fill(*menu, runtime_, ids_);
        for (QAction* action : menu->actions()) {
            if (action->isSeparator()) continue;
            auto* button = new QPushButton(action->text(), content);
            if (action->menu()) {
                button->setMenu(action->menu());
            } else {
                button->setFlat(true);
                QPalette link = button->palette();
                link.setColor(QPalette::ButtonText, link.color(QPalette::Link));
                button->setPalette(link);
                connect(button, &QPushButton::clicked, action, &QAction::trigger);
            }
            actions->addWidget(button, 0, action->menu() ? Qt::Alignment() : Qt::AlignLeft);
        }
        column->addLayout(actions);
        column->addStretch(1);
    }
    QWidget* old = takeWidget();
    setWidget(content);
    content_ = content;
    if (old) old->deleteLater();
}

}  // namespace mossbridge
