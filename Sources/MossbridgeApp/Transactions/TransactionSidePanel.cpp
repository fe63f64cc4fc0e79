#include "Transactions/TransactionSidePanel.h"

#include <algorithm>
#include <limits>

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include "Appearance/StyledViews.h"
#include "Appearance/Theme.h"
#include "Reports/TransactionRows.h"
#include "Runtime/LedgerRuntime.h"
#include "Transactions/DetailWrites.h"
#include "Shell/FieldPlace.h"
#include "Shell/FocusHandover.h"
#include "Transactions/TransactionActions.h"
#include "Transactions/TransactionEdits.h"

namespace mossbridge {

namespace {

// What an action of several does, which its button carries: its title, but for the one that removes the rows or
// restores them, which reads the other way once they are all removed.
QString actionRole(const QAction& action) {
    const QString text = action.text();
    return text == QLatin1String("Restore") || text == QLatin1String("Remove from Records") ? QStringLiteral("removal")
                                                                                            : text;
}

}  // namespace

namespace {

// Adds `amount` to `total`, stopping at the range's end rather than wrapping.
Cents saturated(Cents total, Cents amount) {
    Cents sum = 0;
    if (!__builtin_add_overflow(total, amount, &sum)) return sum;
    return amount > 0 ? std::numeric_limits<Cents>::max() : std::numeric_limits<Cents>::min();
}

}  // namespace

TransactionSidePanel::Summary TransactionSidePanel::summarize(const Ledger& ledger, const std::vector<UUID>& sorted) {
    Summary summary;
    bool everyRemoved = !sorted.empty();
    const LedgerTransaction* previous = nullptr;  // what the id before named, for an id given again
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        if (i > 0 && sorted[i] == sorted[i - 1]) {
            // The same id again counts again, and its transaction is totalled once.
            if (previous) ++summary.count;
            continue;
        }
        previous = ledger.transaction(sorted[i]);
        if (!previous) {
            everyRemoved = false;
            continue;
        }
        const LedgerTransaction& t = *previous;
        ++summary.count;
        summary.only = t.id;
        everyRemoved = everyRemoved && t.voided;
        auto total = std::find_if(summary.totals.begin(), summary.totals.end(),
                                  [&t](const CurrencyTotal& each) { return each.currency == t.currency; });
        if (total == summary.totals.end()) {
            total = summary.totals.insert(summary.totals.end(), CurrencyTotal{t.currency, 0, 0});
        }
        total->cents = saturated(total->cents, t.amount);
        ++total->count;
    }
    if (summary.count != 1) summary.only.reset();
    summary.allRemoved = everyRemoved;
    std::sort(summary.totals.begin(), summary.totals.end(),
              [](const CurrencyTotal& a, const CurrencyTotal& b) { return a.currency < b.currency; });
    return summary;
}

TransactionSidePanel::TransactionSidePanel(LedgerRuntime& runtime, QWidget* parent)
    : QScrollArea(parent), runtime_(runtime), sortedIDs_(std::make_shared<const std::vector<UUID>>()) {
    setObjectName("transactionInspector");
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    page_ = new QWidget;
    page_->setObjectName("inspectorPage");
    auto* pageColumn = new QVBoxLayout(page_);
    pageColumn->setContentsMargins(0, 0, 0, 0);
    pageColumn->setSpacing(0);
    setWidget(page_);
    connect(&runtime_, &LedgerRuntime::ledgerChanged, this, &TransactionSidePanel::ledgerChanged);
    // A change of the shown rows that waits, asked for here or anywhere else, shows in the title.
    DetailWrites& writes = DetailWrites::of(runtime_);
    connect(&writes, &DetailWrites::rowsStarted, this, &TransactionSidePanel::syncTitle);
    connect(&writes, &DetailWrites::rowsAnswered, this, &TransactionSidePanel::syncTitle);
    connect(&writes, &DetailWrites::started, this, &TransactionSidePanel::syncTitle);
    connect(&writes, &DetailWrites::answered, this, &TransactionSidePanel::syncTitle);
    rebuild();
}

// A count still running is left to finish on its own: it holds its own copies of the ledger and the ids.
TransactionSidePanel::~TransactionSidePanel() {
    if (summing_) summing_->disconnect(this);
}

QString TransactionSidePanel::title() const { return title_ ? title_->text() : QString(); }

void TransactionSidePanel::syncTitle() {
    if (!title_) return;
    const bool waits = DetailWrites::of(runtime_).rowsWait(*sortedIDs_);
    title_->setText(waits ? QString::fromUtf8("Saving\u2026") : QString::number(shownCount_) + " selected");
}

void TransactionSidePanel::setIDs(std::vector<UUID> ids) {
    if (ids == ids_ && content_) return;
    ids_ = std::move(ids);
    std::vector<UUID> sorted = ids_;
    if (!std::is_sorted(sorted.begin(), sorted.end())) std::sort(sorted.begin(), sorted.end());
    sortedIDs_ = std::make_shared<const std::vector<UUID>>(std::move(sorted));
    rows_.reset();
    idsKey_ = QStringLiteral("ids:") + QString::number(++idsShown_);
    shownForIDs_ = false;
    rebuild();
}

bool TransactionSidePanel::detailShows(const LedgerTransaction& shown) const {
    const LedgerChange& change = runtime_.lastChange();
    if (change.touchesAny({RecordKind::category, RecordKind::person, RecordKind::settings})) return true;
    if (change.touches(RecordKind::account, shown.accountID)) return true;
    if (shown.merchantID && change.touches(RecordKind::merchant, *shown.merchantID)) return true;
    if (shown.batchID && change.touches(RecordKind::batch, *shown.batchID)) return true;
    if (!shown.transferPairID) return false;
    if (change.touches(RecordKind::transaction, *shown.transferPairID)) return true;
    // The other side's line names its account.
    const LedgerTransaction* other = runtime_.ledger().transaction(shown.transferPairID);
    return other && change.touches(RecordKind::account, other->accountID);
}

TransactionSidePanel::Held TransactionSidePanel::hold() const {
    Held held;
    if (!detail_) return held;
    QWidget* focused = QApplication::focusWidget();
    // The open list of a picker in the detail counts as the picker: the picker takes the focus back as the list
    // closes, so keys typed next stay in the detail rather than landing wherever the window puts a focus it lost.
    for (QWidget* up = focused; up != nullptr; up = up->parentWidget()) {
        if (up == detail_) break;
        if (!detail_->isAncestorOf(up) || up->objectName().isEmpty()) continue;
        held.focus = up->objectName();
        break;
    }
    return held;
}

bool TransactionSidePanel::touchesIDs(const LedgerChange& change) const {
    const LedgerDelta* delta = change.delta();
    if (!delta) return !ids_.empty();
    // The marks of one save are few next to a selection of thousands: each is sought among the sorted ids.
    const std::vector<UUID>& sorted = *sortedIDs_;
    for (const auto* marks : {&delta->changed, &delta->deleted}) {
        const auto kind = marks->find(RecordKind::transaction);
        if (kind == marks->end()) continue;
        for (const RecordID& mark : kind->second) {
            if (mark.isUUID() && std::binary_search(sorted.begin(), sorted.end(), mark.uuid())) return true;
        }
    }
    return false;
}

void TransactionSidePanel::ledgerChanged() {
    const LedgerChange& change = runtime_.lastChange();
    // Typed text the user has not saved is kept through every change (see SingleTransactionDetail.h).
    if (change.isEverything()) return rebuild(hold());
    // A save that wrote none of the ids' transactions leaves the same of them found, and each as it was.
    if (touchesIDs(change)) return rebuild(state_ == State::one ? hold() : Held());
    switch (state_) {
        case State::nothing:
            return;
        case State::one:
            if (!detail_) return;
            if (const LedgerTransaction* shown = runtime_.ledger().transaction(detail_->transactionID());
                shown && detailShows(*shown)) {
                return rebuild(hold());
            }
            return;  // untouched: the user keeps what they were doing
        case State::several:
            if (change.touchesAny({RecordKind::category, RecordKind::person})) rebuild();
            return;
    }
}

void TransactionSidePanel::rebuild() { rebuild(Held()); }

void TransactionSidePanel::rebuild(const Held& held) {
    if (sortedIDs_->size() <= kSummedAtOnce) {
        summed_ = ++asked_;
        return showSummary(held, summarize(runtime_.ledger(), *sortedIDs_));
    }
    // Thousands of ids are counted away from the window; what is shown of them stays until the count comes.
    if (!summing_) {
        summing_ = new QFutureWatcher<Summary>(this);
        connect(summing_, &QFutureWatcher<Summary>::finished, this, &TransactionSidePanel::adoptSummary);
    }
    const quint64 asked = ++asked_;
    if (!shownForIDs_) showCounting();
    summing_->setProperty("asked", asked);
    summing_->setFuture(QtConcurrent::run(
        [ledger = Ledger(runtime_.ledger()), ids = sortedIDs_] { return summarize(ledger, *ids); }));
}

void TransactionSidePanel::adoptSummary() {
    const quint64 asked = summing_->property("asked").toULongLong();
    // A count the ids or the ledger have changed since is never shown: a newer one is under way.
    if (asked != asked_) return;
    summed_ = asked;
    showSummary(hold(), summing_->result());
}

QLabel* TransactionSidePanel::makeCountTitle(QWidget* content) {
    title_ = new QLabel(content);
    title_->setObjectName("selectedCount");
    title_->setTextFormat(Qt::PlainText);
    title_->setFont(Theme::withWeight(Theme::title2Font(), QFont::DemiBold));
    syncTitle();
    return title_;
}

void TransactionSidePanel::showCounting() {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(16);
    detail_ = nullptr;
    totalLines_.clear();
    state_ = State::several;
    shownCount_ = static_cast<int>(ids_.size());
    column->addWidget(makeCountTitle(content));
    column->addStretch(1);
    // A focus in the content that goes waits on the pane's page, not on the next control of the window.
    FocusHandover::release(content_, page_);
    putContent(content);
    showContent();
    shownForIDs_ = true;
}

void TransactionSidePanel::putContent(QWidget* content) {
    auto* column = static_cast<QVBoxLayout*>(page_->layout());
    if (QWidget* old = std::exchange(content_, content)) {
        column->removeWidget(old);
        old->hide();
        // Out of the pane at once, as a widget taken from the area is: what is shown is only the new content.
        old->setParent(nullptr);
        old->deleteLater();
    }
    column->addWidget(content, 1);
}

void TransactionSidePanel::showContent() {
    // Shown now, not a turn later as a layout shows what it is given: a press or a key lands on it at once.
    if (content_ && !content_->isVisible()) content_->show();
    // Laid out at once, as the area lays out the widget it is given: the page takes the content's height now.
    page_->layout()->activate();
    for (int pass = 0; pass < 4; ++pass) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

void TransactionSidePanel::showSummary(const Held& held, const Summary& summary) {
    const Ledger& ledger = runtime_.ledger();
    const LedgerTransaction* only = summary.only ? ledger.transaction(*summary.only) : nullptr;
    const int count = summary.count == 1 && !only ? 0 : summary.count;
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
    const bool sameDetail = detail_ && only && shownBefore == only->id;
    if (sameDetail) return refreshDetail(held, *only, scroll);
    // A focus in the content that goes waits on the pane's page, not on the next control of the window, and goes to
    // its counterpart in the new content, found by the record the control acts on (the same transaction's detail,
    // the same ids' action), in its place.
    FocusHandover::Handover handover(content_, page_);
    shownCount_ = count;
    shownForIDs_ = true;

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(16);
    detail_ = nullptr;
    title_ = nullptr;
    totalLines_.clear();
    if (count == 0) {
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
        title->setFont(Theme::withWeight(Theme::title2Font(), QFont::DemiBold));
        title->setAlignment(Qt::AlignCenter);
        auto* description =
            new QLabel("Select a transaction to see where it came from and why it was filed that way.", content);
        description->setWordWrap(true);
        description->setAlignment(Qt::AlignCenter);
        description->setForegroundRole(QPalette::PlaceholderText);
        column->addStretch(1);
        column->addWidget(symbol);
        column->addWidget(title);
        column->addWidget(description);
        column->addStretch(2);
    } else if (count == 1) {
        state_ = State::one;
        std::optional<SingleTransactionDetail::SourceLine> known;
        const bool keeping = ledger.settings->keepSourceText;
        if (sourceLine_ && sourceLine_->id == only->id && sourceLine_->keepingLines == keeping) {
            known = sourceLine_->line;
        }
        detail_ = new SingleTransactionDetail(runtime_, *only, content, known);
        FocusHandover::setRecord(detail_, QString::fromStdString(only->id.text()), QStringLiteral("detail"));
        connect(detail_, &SingleTransactionDetail::sourceLineRead, this,
                [this, keeping](const UUID& id, const SingleTransactionDetail::SourceLine& line) {
                    sourceLine_ = ReadLine{id, keeping, line};
                });
        column->addWidget(detail_);
        column->addStretch(1);
    } else {
        state_ = State::several;
        column->addWidget(makeCountTitle(content));
        auto* totalRow = new QHBoxLayout;
        totalRow->addWidget(new QLabel("Total", content), 0, Qt::AlignTop);
        auto* totals = new QVBoxLayout;
        for (const CurrencyTotal& total : summary.totals) {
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
        // The action list: the context menu's items, menus as buttons, commands as links and its divider as a line.
        // Nothing in it is disabled while a change waits: the title says it waits, and the same item pressed again
        // adds nothing.
        auto* actions = new QVBoxLayout;
        actions->setSpacing(8);
        auto* menu = new QMenu(content);
        if (!rows_) {
            // The list hands its ids sorted, each once: the action list shares them rather than copying them.
            const bool sorted = std::is_sorted(ids_.begin(), ids_.end(), std::less_equal<UUID>());
            rows_ = sorted ? std::make_shared<const TransactionActions::Rows>(sortedIDs_)
                           : std::make_shared<const TransactionActions::Rows>(ids_);
        }
        TransactionActions::fill(*menu, runtime_, rows_, summary.allRemoved);
        for (QAction* action : menu->actions()) {
            if (action->isSeparator()) {
                auto* divider = new QFrame(content);
                divider->setObjectName("actionDivider");
                divider->setFrameShape(QFrame::HLine);
                divider->setFrameShadow(QFrame::Plain);
                divider->setForegroundRole(QPalette::Mid);
                actions->addWidget(divider);
                continue;
            }
            auto* button = new QPushButton(action->text(), content);
            FocusHandover::setRecord(button, idsKey_, actionRole(*action));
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
    putContent(content);
    handover.to(content);
    showContent();
}

void TransactionSidePanel::refreshDetail(const Held& held, const LedgerTransaction& shown, int scroll) {
    state_ = State::one;
    shownCount_ = 1;
    shownForIDs_ = true;
    // The detail of the same transaction is brought up to date where it is: only its parts whose content changed are
    // made again, so the field in use keeps its focus, text and cursor, and the pane stays where it was.
    std::optional<SingleTransactionDetail::SourceLine> known;
    if (sourceLine_ && sourceLine_->id == shown.id && sourceLine_->keepingLines == runtime_.ledger().settings->keepSourceText) {
        known = sourceLine_->line;
    }
    QWidget* before = QApplication::focusWidget();
    const bool focusInPane = before && isAncestorOf(before);
    detail_->refresh(shown, known);
    // The focus was in the open list of a picker, closed above: it comes back to the same picker.
    QWidget* now = QApplication::focusWidget();
    if (!focusInPane && !held.focus.isEmpty() && (!now || now == window())) {
        if (QWidget* picker = detail_->findChild<QWidget*>(held.focus)) {
            const int place = picker->mapTo(window(), QPoint(0, 0)).y();
            picker->setFocus(Qt::OtherFocusReason);
            if (picker->hasFocus()) FieldPlace::placeAt(picker, place);
        }
    }
    // A focus elsewhere: the pane stays scrolled where it was (the field in use is kept in its place by its keeper).
    now = QApplication::focusWidget();
    if (!now || !isAncestorOf(now)) {
        content_->layout()->activate();
        verticalScrollBar()->setValue(scroll);
        QTimer::singleShot(0, content_, [this, scroll] { verticalScrollBar()->setValue(scroll); });
    }
}

}  // namespace mossbridge
