#include "Transactions/TransactionSidePanel.h"

#include <algorithm>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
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
    connect(&runtime_, &LedgerRuntime::ledgerChanged, this, &TransactionSidePanel::ledgerChanged);
    rebuild();
}

void TransactionSidePanel::setIDs(std::vector<UUID> ids) {
    if (ids == ids_ && content_) return;
    ids_ = std::move(ids);
    rebuild();
}

bool TransactionSidePanel::detailShows(const LedgerTransaction& shown) const {
    const LedgerChange& change = runtime_.lastChange();
    if (change.touchesAny({RecordKind::category, RecordKind::person, RecordKind::settings})) return true;
    if (change.touches(RecordKind::account, shown.accountID)) return true;
    if (shown.merchantID && change.touches(RecordKind::merchant, *shown.merchantID)) return true;
    if (shown.batchID && change.touches(RecordKind::batch, *shown.batchID)) return true;
    return shown.transferPairID && change.touches(RecordKind::transaction, *shown.transferPairID);
}

TransactionSidePanel::Held TransactionSidePanel::hold() const {
    Held held;
    if (!detail_) return held;
    held.draft = detail_->draft();
    QWidget* focused = QApplication::focusWidget();
    // The open list of a picker in the detail counts as the picker: the new detail gives the picker the focus, so
    // keys typed next stay in the detail rather than landing wherever the window puts a focus it lost.
    for (QWidget* up = focused; up != nullptr; up = up->parentWidget()) {
        if (up == detail_) break;
        if (!detail_->isAncestorOf(up) || up->objectName().isEmpty()) continue;
        held.focus = up->objectName();
        if (up != focused) break;
        if (auto* field = qobject_cast<QLineEdit*>(focused)) held.cursor = field->cursorPosition();
        if (auto* field = qobject_cast<QPlainTextEdit*>(focused)) held.cursor = field->textCursor().position();
        break;
    }
    return held;
}

void TransactionSidePanel::ledgerChanged() {
    const Ledger& ledger = runtime_.ledger();
    const LedgerChange& change = runtime_.lastChange();
    std::vector<const LedgerTransaction*> found;
    for (const UUID& id : ids_) {
        if (const LedgerTransaction* t = ledger.transaction(id)) found.push_back(t);
    }
    // Typed text the user has not saved is kept through every change (see SingleTransactionDetail.h).
    if (change.isEverything()) return rebuild(hold());
    switch (state_) {
        case State::nothing:
            if (found.empty()) return;
            break;
        case State::one:
            if (found.size() == 1 && detail_ && detail_->transactionID() == found.front()->id) {
                const LedgerTransaction& shown = *found.front();
                if (change.touches(RecordKind::transaction, shown.id) || detailShows(shown)) return rebuild(hold());
                return;  // untouched: the user keeps what they were doing
            }
            break;
        case State::several: {
            bool touched = found.size() < 2 || change.touchesAny({RecordKind::category, RecordKind::person});
            for (const LedgerTransaction* t : found) touched = touched || change.touches(RecordKind::transaction, t->id);
            if (!touched && static_cast<int>(found.size()) == shownCount_) return;
            break;
        }
    }
    rebuild();
}

void TransactionSidePanel::rebuild() { rebuild(Held()); }

void TransactionSidePanel::rebuild(const Held& held) {
    const Ledger& ledger = runtime_.ledger();
    std::vector<const LedgerTransaction*> found;
    for (const UUID& id : ids_) {
        if (const LedgerTransaction* t = ledger.transaction(id)) found.push_back(t);
    }
    // A picker's list open over the detail closes before the detail goes, so the focus comes back to the window
    // (and then to the picker of the new detail) instead of going with the list.
    if (QWidget* popup = QApplication::activePopupWidget(); popup && detail_) {
        for (QWidget* up = popup->parentWidget(); up != nullptr; up = up->parentWidget()) {
            if (up != detail_ && !detail_->isAncestorOf(up)) continue;
            if (auto* picker = qobject_cast<QComboBox*>(popup->parentWidget())) {
                picker->hidePopup();
            } else {
                popup->close();
            }
            break;
        }
    }
    const int scroll = verticalScrollBar()->value();
    const UUID shownBefore = detail_ ? detail_->transactionID() : UUID{};
    const bool sameDetail = detail_ && found.size() == 1 && shownBefore == found.front()->id;
    shownCount_ = static_cast<int>(found.size());

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(16);
    detail_ = nullptr;
    totalLines_.clear();
    if (found.empty()) {
        state_ = State::nothing;
        // The empty-content placeholder: a large symbol in the secondary colour over the title and description.
        auto* symbol = new QLabel(Theme::symbolText("list.bullet.rectangle"), content);
        symbol->setObjectName("emptySymbol");
        symbol->setTextFormat(Qt::PlainText);
        symbol->setFont(Theme::symbolFont(44));
        symbol->setAlignment(Qt::AlignCenter);
        symbol->setForegroundRole(QPalette::PlaceholderText);
        auto* title = new QLabel("No selection", content);
        title->setObjectName("emptyTitle");
        QFont titleFont = Theme::title2Font();
        titleFont.setWeight(QFont::DemiBold);
        title->setFont(titleFont);
        title->setAlignment(Qt::AlignCenter);
        auto* description =
            new QLabel("Select a transaction to see where it came from and why it was filed that way.", content);
        description->setWordWrap(true);
        description->setAlignment(Qt::AlignCenter);
        description->setFont(Theme::bodyFont());
        description->setForegroundRole(QPalette::PlaceholderText);
        column->addStretch(1);
        column->addWidget(symbol);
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
        if (sameDetail && held.draft) detail_->applyDraft(*held.draft);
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
        QFont titleFont = Theme::title2Font();
        titleFont.setWeight(QFont::DemiBold);
        title->setFont(titleFont);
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
    if (!sameDetail) return;
    // The same transaction again: the page stays where it was, and so does the focus.
    content->layout()->activate();
    verticalScrollBar()->setValue(scroll);
    QTimer::singleShot(0, content, [this, scroll] { verticalScrollBar()->setValue(scroll); });
    if (held.focus.isEmpty() || !detail_) return;
    if (auto* focus = detail_->findChild<QWidget*>(held.focus)) {
        focus->setFocus(Qt::OtherFocusReason);
        if (auto* field = qobject_cast<QLineEdit*>(focus); field && held.cursor >= 0) field->setCursorPosition(held.cursor);
        if (auto* field = qobject_cast<QPlainTextEdit*>(focus); field && held.cursor >= 0) {
            QTextCursor cursor = field->textCursor();
            cursor.setPosition(std::min(held.cursor, static_cast<int>(field->document()->characterCount()) - 1));
            field->setTextCursor(cursor);
        }
    }
}

}  // namespace mossbridge
