#include "Review/ReviewView.h"

#include <algorithm>
#include <set>
#include <utility>

#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include "Appearance/FittedColumn.h"
#include "Appearance/LiveInk.h"
#include "Appearance/Theme.h"
#include "Controls/SavingButton.h"
#include "Controls/SavingNote.h"
#include "Controls/TabOrder.h"
#include "Intelligence/IntelligenceController.h"
#include "Matching/MerchantText.h"
#include "Review/ModelHooks.h"
#include "Rules/RuleEditorSheet.h"
#include "Runtime/ChangeKey.h"
#include "Runtime/FilingAsShown.h"
#include "Runtime/LedgerRuntime.h"
#include "Shell/FieldPlace.h"
#include "Shell/FocusHold.h"
#include "Shell/ScreenRegistry.h"
#include "Values/LocalDate.h"
#include "Values/PlatformWords.h"

namespace mossbridge {

using ScreenParts::q;

namespace {

constexpr const char* kStars = "\u2726";
// How long the lists may take before the page says it is updating: a quick build shows nothing.
constexpr int kUpdatingNoteDelayMs = 400;
// The time cards may take to be made in one turn of the event loop.
constexpr qint64 kCardSliceNs = 4'000'000;
// The most cards made in one turn, however quick they are.
constexpr std::size_t kMostNewCardsPerTurn = 8;
// What the screen's lists are made of; a save of anything else (a budget, a layout, a person) leaves it alone.
constexpr RecordKind kShownKinds[] = {RecordKind::transaction, RecordKind::category, RecordKind::account,
                                      RecordKind::merchant,    RecordKind::rule,     RecordKind::aiFiling,
                                      RecordKind::settings,    RecordKind::batch};

QString modelWords(const char* text) { return QString::fromUtf8(text).arg(QString::fromUtf8(kModelName)); }

QString plural(std::size_t count, const char* noun) {
    return QString::number(count) + QLatin1Char(' ') + QString::fromUtf8(noun) +
           (count == 1 ? QString() : QStringLiteral("s"));
}

// The titles of the sections' rows.
QFont calloutMedium() { return Theme::withWeight(Theme::calloutFont(), QFont::Medium); }

QString money(Cents cents, const std::string& currency) {
    return QString::number(cents) + QLatin1Char(' ') + q(currency);
}

}  // namespace

ReviewView::ReviewView(LedgerRuntime& runtime, QWidget* parent) : QWidget(parent), runtime_(runtime) {
    setObjectName(QStringLiteral("reviewView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    page_ = new ScreenParts::PageFrame(QString::fromUtf8(kTitle), QString::fromUtf8(kSubtitle), this);
    layout->addWidget(page_);

    auto* content = new QWidget(page_->scrollArea());
    content->setObjectName(QStringLiteral("reviewContent"));
    auto* column = new FittedColumn(content);
    column->setContentsMargins(0, 0, 0, 16);
    column->setSpacing(16);
    // The content grows to hold a new card before the column is laid out, rather than once the scroll area has
    // followed: otherwise every card is squeezed for a moment, and moved and drawn again, each time one comes.
    // Growing, it draws only what it gained.
    column->setSizeConstraint(QLayout::SetMinimumSize);
    content->setAttribute(Qt::WA_StaticContents);
    // The note that the lists are being updated sits at the end of the title's line, over the header's empty
    // space: it takes no room from the page, so nothing under the pointer moves when it comes and goes.
    pageTitle_ = page_->findChild<QLabel*>(QStringLiteral("pageTitle"));
    updating_ = new QLabel(QStringLiteral("Updating the list\u2026"), pageTitle_->parentWidget());
    updating_->setObjectName(QStringLiteral("updatingNote"));
    updating_->setTextFormat(Qt::PlainText);
    updating_->setFont(Theme::captionFont());
    updating_->setForegroundRole(QPalette::PlaceholderText);
    updating_->hide();
    pageTitle_->installEventFilter(this);
    page_->scrollArea()->viewport()->installEventFilter(this);
    updatingDelay_ = new QTimer(this);
    updatingDelay_->setSingleShot(true);
    updatingDelay_->setInterval(kUpdatingNoteDelayMs);
    connect(updatingDelay_, &QTimer::timeout, this, [this] {
        if (listsShown_) return;
        placeUpdatingNote();
        updating_->show();
    });
    column->addWidget(new SavingNote(runtime_, content));
    bar_ = makeModelBar(content);
    bar_->hide();
    bar_->installEventFilter(this);
    column->addWidget(bar_);
    // The cards sit in the page's column itself, after the bar: in a column of their own, that column would be
    // laid out at its old height first, each new card squeezing the others for a moment.
    column_ = column;
    cards_ = std::make_unique<KeyedRows<ReviewGroupCard>>(column, column->count());
    // The sections below the cards and the empty state are made once the page is up (see `prepare`), after the
    // cards' place: they never show beside the cards they would come before.
    column->addStretch(1);
    // The page keeps the field in use where it is on screen as every scrolling page does (Shell/FieldPlace.h): a
    // card leaving above it or below it moves nothing in view.
    page_->setContent(content);

    // The page's scroll range changes once cards are laid out, and its position when the user scrolls: either
    // may bring the end of the cards into view.
    QScrollBar* scroll = page_->scrollArea()->verticalScrollBar();
    connect(scroll, &QScrollBar::rangeChanged, this, &ReviewView::scheduleMoreCards);
    connect(scroll, &QScrollBar::valueChanged, this, &ReviewView::scheduleMoreCards);
    // A timer rather than a posted call: the window's own timers and input come between two slices.
    moreTimer_ = new QTimer(this);
    moreTimer_->setSingleShot(true);
    moreTimer_->setInterval(0);
    connect(moreTimer_, &QTimer::timeout, this, &ReviewView::makeMoreCards);

    watcher_ = new QFutureWatcher<std::shared_ptr<Lists>>(this);
    connect(watcher_, &QFutureWatcher<std::shared_ptr<Lists>>::finished, this, &ReviewView::listsBuilt);
    connect(&runtime_, &LedgerRuntime::ledgerChanged, this, &ReviewView::ledgerChanged);
    connect(&ModelHooks::notifier(), &ModelHooksNotifier::changed, this, &ReviewView::refreshBar);
    // An editor that went while its filing waited hears no outcome: the last write's answer stands for it.
    connect(&runtime_, &LedgerRuntime::savingChanged, this, [this](bool saving) {
        if (saving || !editorFiling_ || (openModelCard_ && openModelCard_->isBusy())) return;
        editorFiling_.reset();
        showPendingActions();
    });
    prepareTimer_ = new QTimer(this);
    prepareTimer_->setSingleShot(true);
    prepareTimer_->setInterval(0);
    connect(prepareTimer_, &QTimer::timeout, this, &ReviewView::prepare);
    requestLists();
    prepareTimer_->start();
}

void ReviewView::followModel() {
    if (followsModel_) return;
    followsModel_ = true;
    connect(&IntelligenceController::of(runtime_), &IntelligenceController::changed, this, &ReviewView::refreshBar);
    refreshBar();
}

void ReviewView::prepare() {
    // Only while the first lists are being built: the window has nothing else to do.
    if (listsShown_) return;
    if (prepareStep_ == 0) {
        followModel();
    } else if (prepareStep_ == 1) {
        ensureSections();
    } else if (prepareStep_ == 2) {
        // The bar's texts are measured in the fonts it shows them in: the first measure of a font loads it.
        bar_->ensurePolished();
        bar_->sizeHint();
    } else if (prepareStep_ == 3) {
        // A card of no group, made but never shown, tells the fonts every card is drawn with.
        ReviewGroup sample;
        sample.id = "sample";
        sample.example = "SAMPLE";
        sample.firstDate = sample.lastDate = runtime_.today();
        Suggestion suggestion;
        suggestion.source = MatchMethod::learned;
        sample.suggestion = suggestion;
        const std::unique_ptr<ReviewGroupCard> card(
            new ReviewGroupCard(runtime_, sample, true, nullptr, std::nullopt, page_->content()));
        card->ensurePolished();
        std::set<QString> known;
        for (const QWidget* widget : card->findChildren<QWidget*>()) {
            if (known.insert(widget->font().key()).second) cardFonts_.push_back(widget->font());
        }
    } else if (!cardFonts_.empty()) {
        // One font a turn.
        QFontMetrics(cardFonts_.back()).boundingRect(QStringLiteral("Sample 0123456789"));
        cardFonts_.pop_back();
    } else {
        return;
    }
    ++prepareStep_;
    prepareTimer_->start();
}

void ReviewView::ensureSections() {
    if (filingsBox_) return;
    QWidget* content = page_->content();
    // Before the stretch that ends the column.
    auto add = [this](QWidget* section) {
        section->hide();
        column_->insertWidget(column_->count() - 1, section);
    };
    filingsBox_ = makeModelFilingsBox(content);
    filingRows_ = std::make_unique<KeyedRows<ScreenParts::RefilledRow>>(ScreenParts::columnOf(filingsBox_), 2);
    add(filingsBox_);

    staleBox_ = ScreenParts::sectionBox(QStringLiteral("Pending charges that may never have posted"), 10, content);
    staleBox_->setObjectName(QStringLiteral("stalePending"));
    ScreenParts::columnOf(staleBox_)->addWidget(ScreenParts::caption(
        QStringLiteral("These are still pending, but newer files for the same account don't include them (or they're "
                       "over two weeks old). Pending charges never count in totals. Remove the ones that disappeared."),
        staleBox_));
    staleRows_ = std::make_unique<KeyedRows<ScreenParts::RefilledRow>>(ScreenParts::columnOf(staleBox_), 1);
    add(staleBox_);

    suggestionsBox_ = ScreenParts::sectionBox(QStringLiteral("Suggested rules"), 12, content);
    suggestionsBox_->setObjectName(QStringLiteral("suggestedRules"));
    ScreenParts::columnOf(suggestionsBox_)->addWidget(ScreenParts::caption(
        QStringLiteral("You've corrected these the same way more than once. A rule would do it for you, including in "
                       "future imports."),
        suggestionsBox_));
    suggestionRows_ = std::make_unique<KeyedRows<ScreenParts::RefilledRow>>(ScreenParts::columnOf(suggestionsBox_), 1);
    add(suggestionsBox_);
}

bool ReviewView::eventFilter(QObject* watched, QEvent* event) {
    // A bar held since a run (see `refreshBar`) takes its own height again at a new width, unless a run goes.
    if (watched == bar_ && event->type() == QEvent::Resize && barHeldHeight_ && bar_->width() != barHeldWidth_ &&
        !ModelHooks::isSuggesting(runtime_)) {
        bar_->setMinimumHeight(*std::exchange(barHeldHeight_, std::nullopt));
        barCaption_->setMinimumHeight(captionOwnHeight_);
    }
    if ((watched == pageTitle_ || watched == page_->scrollArea()->viewport()) &&
        (event->type() == QEvent::Resize || event->type() == QEvent::Move)) {
        placeUpdatingNote();
    }
    return QWidget::eventFilter(watched, event);
}

void ReviewView::placeUpdatingNote() {
    // On the title's first line's baseline, its end aligned with the page's content (left of a scroll bar).
    updating_->adjustSize();
    const QRect title = pageTitle_->geometry();
    const QWidget* viewport = page_->scrollArea()->viewport();
    const QPoint viewportEnd = viewport->mapTo(page_, QPoint(viewport->width(), 0));
    const int contentEnd = pageTitle_->parentWidget()->mapFrom(page_, viewportEnd).x();
    const int end = std::min(title.right() + 1, contentEnd);
    const int baseline = title.top() + pageTitle_->contentsRect().top() + pageTitle_->fontMetrics().ascent();
    updating_->move(end - updating_->width(), baseline - updating_->fontMetrics().ascent());
    updating_->raise();
}

ReviewView::Lists ReviewView::Lists::build(const Ledger& ledger, LocalDate today) {
    Lists lists;
    lists.groups = ReviewQueue::groups(ledger);
    lists.modelFilings = ReviewQueue::aiFiledGroups(ledger);
    lists.modelFilingsShown.reserve(lists.modelFilings.size());
    for (const ReviewGroup& group : lists.modelFilings)
        lists.modelFilingsShown.push_back(shownFilingsOf(ledger, group.transactionIDs));
    lists.stale = ReviewQueue::stalePending(ledger, today);
    lists.suggestions = RuleSuggester::suggestions(ledger);
    return lists;
}

QThreadPool* ReviewView::listsPool() {
    static QPointer<QThreadPool> pool;
    if (!pool) {
        pool = new QThreadPool(QCoreApplication::instance());
        pool->setObjectName(QStringLiteral("reviewLists"));
        pool->setMaxThreadCount(1);
    }
    return pool;
}

QString ReviewView::countLine(std::size_t transactions, std::size_t groups) {
    return plural(transactions, "transaction") + QStringLiteral(" in ") + plural(groups, "group") +
           QStringLiteral(" need you");
}

QString ReviewView::suggestionTitle(const RuleSuggestion& suggestion, const Ledger& ledger) {
    QString title = QStringLiteral("Text contains \u201C") + q(suggestion.pattern) + QStringLiteral("\u201D \u2192 ");
    if (suggestion.merchantName) title += q(*suggestion.merchantName) + QStringLiteral(", ");
    if (const LedgerCategory* category = ledger.category(suggestion.categoryID)) {
        title += q(category->name);
    } else {
        title += q(label(suggestion.kind));
    }
    return title;
}

QString ReviewView::suggestionDetail(const RuleSuggestion& suggestion) {
    QString detail = QStringLiteral("Based on %1 corrections \u00B7 would match %2 transactions")
                         .arg(suggestion.exampleIDs.size())
                         .arg(suggestion.matchCount);
    if (!suggestion.conflictIDs.empty()) {
        detail += QStringLiteral(" \u00B7 %1 you filed differently (they won't change)").arg(suggestion.conflictIDs.size());
    }
    return detail;
}

QString ReviewView::cardKey(const ReviewGroup& group) { return q(group.id); }

QList<ReviewGroupCard*> ReviewView::cards() const {
    QList<ReviewGroupCard*> result;
    for (const QString& key : cards_->ids()) {
        if (ReviewGroupCard* card = cards_->row(key)) result << card;
    }
    return result;
}

void ReviewView::ledgerChanged() {
    const LedgerChange& change = runtime_.lastChange();
    bool shown = change.isEverything();
    for (RecordKind kind : kShownKinds) shown = shown || change.touches(kind);
    if (!shown) return;
    if (change.touchesAny({RecordKind::category, RecordKind::merchant})) {
        // The names the cards draw and their category menus follow at once, the open "Change…" editor's too; the
        // groups themselves come with the new lists.
        QList<ReviewGroupCard*> shownCards = cards();
        if (openModelCard_) shownCards << openModelCard_;
        for (ReviewGroupCard* card : shownCards) card->followLedger(change.touches(RecordKind::category));
        followModelFilingNames();
        followSuggestionNames();
    }
    if (!change.isEverything() && change.touches(RecordKind::transaction)) dropSettledCards(change);
    requestLists();
}

bool ReviewView::isUpToDate() const {
    return listsShown_ && !listsOutdated_ && !watcher_->isRunning() && !moreCardsScheduled_;
}

void ReviewView::requestLists() {
    listsShown_ = false;
    reportedUpToDate_ = false;
    if (updating_->isHidden() && !updatingDelay_->isActive()) updatingDelay_->start();
    if (watcher_->isRunning()) {
        listsOutdated_ = true;
        return;
    }
    listsOutdated_ = false;
    // The worker owns its copies: the ledger (whose copies share storage) and today's date.
    watcher_->setFuture(QtConcurrent::run(listsPool(), [ledger = runtime_.ledger(), today = runtime_.today()] {
        return std::make_shared<Lists>(Lists::build(ledger, today));
    }));
}

void ReviewView::listsBuilt() {
    if (listsOutdated_) {
        requestLists();
        return;
    }
    followModel();
    ensureSections();
    const std::shared_ptr<Lists> lists = watcher_->result();
    groups_ = std::move(lists->groups);
    modelFilings_ = std::move(lists->modelFilings);
    modelFilingsShown_ = std::move(lists->modelFilingsShown);
    stale_ = std::move(lists->stale);
    suggestions_ = std::move(lists->suggestions);
    listsShown_ = true;
    showLists();
}

void ReviewView::showLists() {
    updatingDelay_->stop();
    updating_->hide();
    showCountLine();
    // The cards made so far take their groups' new state; the first cards of a visit come a few at a time.
    showCards(static_cast<std::size_t>(cards_->count()));
    // The sections below the cards follow once every card is made, one section a turn; until then they are
    // out of view, and hidden rather than shown stale. When nothing is left they go at once, as the empty state
    // comes below them.
    sectionsToShow_ = kSectionCount;
    if (static_cast<std::size_t>(cards_->count()) < groups_.size() || showsNothing()) {
        filingsBox_->hide();
        staleBox_->hide();
        suggestionsBox_->hide();
    }
    refreshBar();
    scheduleMoreCards();
    reportIfUpToDate();
}

bool ReviewView::showsNothing() const {
    return groups_.empty() && modelFilings_.empty() && stale_.empty() && suggestions_.empty();
}

void ReviewView::showCountLine() {
    const bool nothing = showsNothing();
    if (nothing && !emptyState_) {
        // Nothing else shows beside it: its place before the stretch that ends the column reads as any other.
        emptyState_ = makeEmptyState(page_->content());
        emptyState_->hide();
        column_->insertWidget(column_->count() - 1, emptyState_);
    }
    if (emptyState_) emptyState_->setVisible(nothing);
    bar_->setVisible(!groups_.empty());
    if (!groups_.empty()) {
        std::size_t total = 0;
        for (const ReviewGroup& group : groups_) total += group.count();
        countLine_->setText(countLine(total, groups_.size()));
    }
}

void ReviewView::dropSettledCards(const LedgerChange& change) {
    const Ledger& ledger = runtime_.ledger();
    std::set<std::string> settled;
    for (ReviewGroupCard* card : cards()) {
        const std::vector<UUID>& members = card->group().transactionIDs;
        // A group filed as a whole has its first member among the saved records; nothing else needs a look.
        if (members.empty() || !change.touches(RecordKind::transaction, members.front())) continue;
        const bool waits = std::any_of(members.begin(), members.end(), [&](const UUID& id) {
            const LedgerTransaction* transaction = ledger.transaction(id);
            return transaction && transaction->needsReview();
        });
        if (!waits) settled.insert(card->group().id);
    }
    if (settled.empty()) return;
    std::erase_if(groups_, [&](const ReviewGroup& group) { return settled.count(group.id) > 0; });
    showCountLine();
    showCards(static_cast<std::size_t>(cards_->count()) - settled.size());
}

void ReviewView::showCards(std::size_t count) {
    count = std::min(count, groups_.size());
    std::set<std::string> shownGroups;
    const QStringList shownKeys = cards_->ids();
    for (const QString& shownKey : shownKeys) {
        if (ReviewGroupCard* card = cards_->row(shownKey)) shownGroups.insert(card->group().id);
    }
    // A card shown now whose group is still listed stays shown: when groups came above it (an Undo, an import, a
    // model run's filings undone), the cards shown grow to reach it rather than let it fall off the end, to come
    // back later as a new card without what was typed in it or its focus.
    for (std::size_t i = groups_.size(); i > count; --i) {
        if (shownGroups.count(groups_[i - 1].id) > 0) {
            count = i;
            break;
        }
    }
    // New cards come a slice at a time: an import of hundreds of groups above the cards shown makes theirs over many
    // turns of the event loop, from the top, the window drawing and taking input between two; the groups left for
    // later have no card yet, and the cards shown keep theirs.
    std::size_t budget = newCardsPerTurn();
    gapsLeft_ = false;
    QStringList keys;
    std::map<QString, const ReviewGroup*> byKey;
    for (std::size_t i = 0; i < count; ++i) {
        const ReviewGroup& group = groups_[i];
        if (shownGroups.count(group.id) == 0) {
            if (budget == 0) {
                gapsLeft_ = true;
                continue;
            }
            --budget;
        }
        const QString key = cardKey(group);
        keys << key;
        byKey[key] = &group;
    }
    // A card filed by its own press that goes with the focus hands it to the card below.
    const bool handedOver = passFocusFromLeavingCard(keys);
    const bool running = ModelHooks::isSuggesting(runtime_);
    std::set<const QWidget*> made;
    QElapsedTimer clock;
    clock.start();
    cards_->sync(
        keys,
        [&](const QString& key) {
            const ReviewGroup& group = *byKey.at(key);
            auto* card = new ReviewGroupCard(runtime_, group, true, nullptr, std::nullopt, page_->content());
            if (card->askButton()) card->askButton()->setEnabled(!running);
            // Its height at the column's width, which is what it takes there: its size hint would count the lines
            // its wrapping texts ask for at a narrower width, and the cards would seem to reach further than they do.
            // Before the page is first laid out it has no width yet: the hint stands in.
            card->ensurePolished();
            const QWidget* content = page_->content();
            const int width = content->testAttribute(Qt::WA_Resized) ? content->width() : 0;
            madeHeights_[key] = card->hasHeightForWidth() && width > 0 ? card->heightForWidth(width)
                                                                        : card->sizeHint().height();
            made.insert(card);
            return card;
        },
        // A card kept takes its group as it is now, a new suggestion included (shown in place, see 3 above).
        [&](const QString& key, ReviewGroupCard* card) {
            card->setGroup(*byKey.at(key));
            if (card->askButton()) card->askButton()->setEnabled(!running);
        });
    if (!made.empty()) newCardCostNs_ = clock.nsecsElapsed() / static_cast<qint64>(made.size());
    // The card that took the focus takes the place of the one that went, the page staying where it is.
    if (handedOver) FieldPlace::retake(this);
    std::erase_if(madeHeights_, [&byKey](const auto& entry) { return byKey.count(entry.first) == 0; });
    // Cards are made after the sections below them, which Qt's Tab chain would reach first: a new card's stops go
    // after the card above it, the first card's after the bar.
    if (!made.empty()) {
        const QList<ReviewGroupCard*> shown = cards();
        for (qsizetype i = 0; i < shown.size(); ++i) {
            if (made.count(shown[i]) == 0) continue;
            QWidget* above = i == 0 ? barButton_ : TabOrder::lastStop(shown[i - 1], barButton_);
            TabOrder::placeAfter(above, shown[i]);
        }
    }
}

bool ReviewView::passFocusFromLeavingCard(const QStringList& keys) {
    QWidget* focused = QApplication::focusWidget();
    if (!focused) return false;
    const QStringList shown = cards_->ids();
    qsizetype leaving = -1;
    for (qsizetype i = 0; i < shown.size() && leaving < 0; ++i) {
        ReviewGroupCard* card = cards_->row(shown[i]);
        if (card && !keys.contains(shown[i]) && card->isAncestorOf(focused)) leaving = i;
    }
    if (leaving < 0) return false;
    // A card that goes for a change made elsewhere (its transactions deleted, an undo, a filing by the model) hands
    // its focus to the page, as every part that goes does: only the card's own press moves it on to the next card.
    if (!cards_->row(shown[leaving])->filedByItsPress()) return false;
    // The card below takes the focus, or else the one above: a card that stays.
    ReviewGroupCard* next = nullptr;
    for (qsizetype i = leaving + 1; i < shown.size() && !next; ++i) {
        if (keys.contains(shown[i])) next = cards_->row(shown[i]);
    }
    for (qsizetype i = leaving - 1; i >= 0 && !next; --i) {
        if (keys.contains(shown[i])) next = cards_->row(shown[i]);
    }
    QWidget* target = next ? static_cast<QWidget*>(next->nameField()) : barButton_;
    if (!target || !target->isEnabled() || !target->isVisibleTo(this)) return false;
    // Given here, the focus moves without scrolling: a card saved with the mouse leaves the page where it is under
    // the pointer, and the next click lands where the user sees. A keyboard user's focus is brought into view once
    // the page is laid out without the card.
    const bool byKeyboard = cards_->row(shown[leaving])->pressedByKeyboard();
    target->setFocus(Qt::OtherFocusReason);
    if (!byKeyboard) return true;
    QTimer::singleShot(0, this, [this, focusTarget = QPointer<QWidget>(target)] {
        if (!focusTarget || !focusTarget->hasFocus()) return;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        page_->scrollArea()->ensureWidgetVisible(focusTarget);
    });
    return true;
}

std::size_t ReviewView::newCardsPerTurn() const {
    if (newCardCostNs_ <= 0) return kMostNewCardsPerTurn;
    return static_cast<std::size_t>(std::clamp<qint64>(kCardSliceNs / newCardCostNs_, 1, kMostNewCardsPerTurn));
}

bool ReviewView::wantsMoreCards() const {
    const auto made = static_cast<std::size_t>(cards_->count());
    if (!listsShown_ || made >= groups_.size()) return false;
    // Groups above cards shown still wait for theirs.
    if (gapsLeft_) return true;
    if (made < kFirstCards) return true;
    // More while the end of the cards is less than a screenful below the visible part of the page. The cards'
    // heights are read rather than the column's, which follows only once the new cards are laid out.
    const QWidget* viewport = page_->scrollArea()->viewport();
    const int spacing = column_->spacing();
    int end = bar_->mapTo(viewport, QPoint(0, bar_->height())).y() + spacing;
    for (const auto& [key, height] : madeHeights_) end += height + spacing;
    return end < 2 * viewport->height();
}

bool ReviewView::wantsMore() const {
    if (wantsMoreCards()) return true;
    return listsShown_ && sectionsToShow_ > 0 && static_cast<std::size_t>(cards_->count()) >= groups_.size();
}

void ReviewView::scheduleMoreCards() {
    if (moreCardsScheduled_ || !wantsMore()) return;
    moreCardsScheduled_ = true;
    moreTimer_->start();
}

void ReviewView::makeMoreCards() {
    moreCardsScheduled_ = false;
    QElapsedTimer clock;
    clock.start();
    // One card at least, another only while it is expected to end within the slice. Groups that came above the
    // cards shown get theirs first, as many a turn as fit in it.
    bool first = true;
    while (wantsMoreCards() && (first || clock.nsecsElapsed() + cardCostNs_ < kCardSliceNs)) {
        const qint64 started = clock.nsecsElapsed();
        showCards(static_cast<std::size_t>(cards_->count()) + (gapsLeft_ ? 0 : 1));
        cardCostNs_ = clock.nsecsElapsed() - started;
        first = false;
    }
    if (!wantsMoreCards() && wantsMore() && first) {
        switch (kSectionCount - sectionsToShow_--) {
            case 0: showModelFilings(); break;
            case 1: showStalePending(); break;
            default: showSuggestions(); break;
        }
    }
    // The slice is over: the rest in the next turn of the event loop, after the new cards are drawn.
    scheduleMoreCards();
    reportIfUpToDate();
}

void ReviewView::reportIfUpToDate() {
    if (reportedUpToDate_ || !isUpToDate()) return;
    reportedUpToDate_ = true;
    emit upToDate();
}

QWidget* ReviewView::makeEmptyState(QWidget* parent) {
    auto* frame = new ScreenParts::TintedPanel(&Theme::surface, 1.0, 12, parent);
    frame->setObjectName(QStringLiteral("emptyState"));
    frame->setMinimumHeight(300);
    auto* column = new QVBoxLayout(frame);
    column->setSpacing(18);
    column->setAlignment(Qt::AlignCenter);
    auto* symbol = ScreenParts::symbol("checkmark.seal.fill", 48, QStringLiteral("\u2714"), frame);
    setInk(symbol, &Theme::accent);
    symbol->setAlignment(Qt::AlignCenter);
    column->addWidget(symbol);
    auto* title = ScreenParts::textLine(QStringLiteral("All caught up"), Theme::sheetTitleFont(), frame);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto* line = ScreenParts::secondaryText(
        QStringLiteral("Your transactions are ready to explore. New imports that need you will appear here."),
        Theme::bodyFont(), frame);
    line->setObjectName(QStringLiteral("emptyStateLine"));
    line->setAlignment(Qt::AlignCenter);
    column->addWidget(line);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addStretch(1);
    auto* reports = new QPushButton(QStringLiteral("View Reports"), frame);
    ScreenParts::accent(reports);
    connect(reports, &QPushButton::clicked, this, [this] { runtime_.setSection(AppSection::reports); });
    auto* import = new QPushButton(QStringLiteral("Import Files"), frame);
    connect(import, &QPushButton::clicked, this, [this] { runtime_.setSection(AppSection::importFiles); });
    buttons->addWidget(reports);
    buttons->addWidget(import);
    buttons->addStretch(1);
    column->addLayout(buttons);
    return frame;
}

QGroupBox* ReviewView::makeModelBar(QWidget* parent) {
    auto* box = ScreenParts::sectionBox(QString(), 0, parent);
    box->setObjectName(QStringLiteral("modelBar"));
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(3);
    countLine_ = ScreenParts::textLine(QString(), Theme::headlineFont(), box);
    countLine_->setObjectName(QStringLiteral("countLine"));
    lines->addWidget(countLine_);
    barCaption_ = ScreenParts::caption(QString(), box);
    barCaption_->setObjectName(QStringLiteral("modelCaption"));
    // Under the count line, also while it keeps more height than its text takes (see `refreshBar`).
    barCaption_->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    lines->addWidget(barCaption_);
    row->addLayout(lines, 1);
    auto* progress = new QProgressBar(box);
    progress->setRange(0, 0);
    progress->setMaximumWidth(80);
    barProgress_ = progress;
    row->addWidget(progress);
    barStop_ = new QPushButton(QStringLiteral("Stop"), box);
    barStop_->setObjectName(QStringLiteral("modelStop"));
    connect(barStop_, &QPushButton::clicked, this, [this] { ModelHooks::stop(runtime_); });
    row->addWidget(barStop_);
    barButton_ = new QPushButton(box);
    barButton_->setObjectName(QStringLiteral("modelButton"));
    connect(barButton_, &QPushButton::clicked, this, &ReviewView::startModelRun);
    row->addWidget(barButton_);
    ScreenParts::columnOf(box)->addLayout(row);
    return box;
}

void ReviewView::refreshBar() {
    const bool running = ModelHooks::isSuggesting(runtime_);
    // The bar keeps its height through a run and after it: the progress caption (one line) replaces a caption that
    // may wrap onto two, and the idle caption, given back at the end, is laid out on one line for a moment before it
    // wraps. A bar that shrank as the run began and again as it ended would move every card under it, or the page
    // under the field in use. It is let go when its width changes (see `eventFilter`).
    // The bar becoming its progress line and back is the model's, no write of the user's: a control of the page with
    // the focus (a card's switch or field, the bar's button or Stop) keeps its place through it; with the focus off the
    // page, the page holds where it is drawn.
    if (running != barRunning_) FieldPlace::holdPart(bar_);
    barRunning_ = running;
    QWidget* const focusBefore = window()->focusWidget();
    if (running && bar_->isVisible() && !barHeldHeight_) {
        barHeldHeight_ = bar_->minimumHeight();
        barHeldWidth_ = bar_->width();
        captionOwnHeight_ = barCaption_->minimumHeight();
        barCaption_->setMinimumHeight(std::max(barCaption_->height(), captionOwnHeight_));
        bar_->setMinimumHeight(std::max(bar_->height(), bar_->minimumHeight()));
    }
    barProgress_->setVisible(running);
    (running ? barStop_ : barButton_)->setVisible(true);
    if (running) holdFocusDuringRun();
    for (ReviewGroupCard* card : cards()) {
        if (card->askButton()) card->askButton()->setEnabled(!running);
    }
    if (!running) giveFocusBack();
    (running ? barButton_ : barStop_)->setVisible(false);
    const bool enabled = ModelHooks::flag(runtime_, ModelHooks::kEnabledKey);
    const bool autoFile = ModelHooks::flag(runtime_, ModelHooks::kAutoFileKey);
    const std::optional<QString> unavailable = ModelHooks::unavailableReason(runtime_);
    QString text;
    if (running) {
        text = ModelHooks::progress(runtime_);
    } else if (!enabled) {
        text = modelWords("%1 features are turned off in Settings.");
    } else if (unavailable) {
        text = *unavailable;
    } else if (!autoFile) {
        text = modelWords(
            "%1 can suggest a merchant and category for each group, on this computer. You approve every one.");
    } else {
        text = modelWords(
            "%1 can file these on this computer. Everything it files is marked so you can check it, and Undo "
            "reverses the whole run.");
    }
    barCaption_->setText(text);
    barButton_->setText(QString::fromUtf8(kStars) + QLatin1Char(' ') +
                        ScreenParts::literal(autoFile ? modelWords("File with %1") : modelWords("Suggest with %1")));
    barButton_->setEnabled(enabled && !unavailable);
    // The focus handed on as the run began or ended, the bar's button to Stop and back, takes its place where the bar,
    // laid out at its held height, draws it: the control just shown was not laid out yet, and the page does not move
    // for where it stood before.
    if (QWidget* focus = window()->focusWidget(); focus != focusBefore && bar_->isAncestorOf(focus))
        FieldPlace::retake(this);
}

void ReviewView::holdFocusDuringRun() {
    QWidget* focused = window()->focusWidget();
    if (!focused || focusBeforeRun_) return;
    if (focused == barButton_) {
        focusDuringRun_ = barStop_;
    } else {
        for (ReviewGroupCard* card : cards()) {
            // Ask waits beside itself on its card, not in a field the user never chose; it takes the focus back when
            // the run ends, or the card keeps it when the model's suggestion took Ask's place.
            if (card->askButton() == focused) focusDuringRun_ = FocusHold::placeBeside(focused);
        }
    }
    if (!focusDuringRun_) return;
    focusBeforeRun_ = focused;
    focusDuringRun_->setFocus(Qt::OtherFocusReason);
}

void ReviewView::giveFocusBack() {
    // Only while the focus still waits where the run put it: a user who moved it meanwhile keeps it there.
    if (focusBeforeRun_ && focusDuringRun_ && window()->focusWidget() == focusDuringRun_ &&
        focusBeforeRun_->isEnabled() && focusBeforeRun_->isVisibleTo(this)) {
        focusBeforeRun_->setFocus(Qt::OtherFocusReason);
    }
    focusBeforeRun_.clear();
    focusDuringRun_.clear();
}

void ReviewView::startModelRun() {
    std::vector<ReviewGroup> wanted;
    for (const ReviewGroup& group : groups_) {
        if (!group.suggestion || group.suggestion->source != MatchMethod::ai) wanted.push_back(group);
    }
    ModelHooks::start(runtime_, std::move(wanted));
}

QGroupBox* ReviewView::makeModelFilingsBox(QWidget* parent) {
    auto* box = ScreenParts::sectionBox(QString(), 12, parent);
    box->setObjectName(QStringLiteral("modelFilings"));
    auto* column = ScreenParts::columnOf(box);
    auto* header = new QHBoxLayout;
    header->addWidget(ScreenParts::symbol("sparkles", 14, QString::fromUtf8(kStars), box));
    auto* heading = ScreenParts::textLine(modelWords("Filed by %1"), Theme::headlineFont(), box);
    header->addWidget(heading);
    header->addStretch(1);
    auto* all = new SavingButton(QStringLiteral("All Look Right"), box);
    all->setObjectName(QStringLiteral("allLookRight"));
    allLookRight_ = all;
    connect(all, &QPushButton::clicked, this, [this] {
        if (confirmingAll_ || !confirming_.empty() || editorFiling_) return;
        // The filings the section shows are what is kept, whatever lands on their rows before its turn.
        std::vector<UUID> ids;
        ShownFilings shown;
        for (const auto& [group, filings] : drawnFilings_) {
            for (const auto& row : filings) {
                ids.push_back(row.first);
                shown.push_back(row);
            }
        }
        // Named by what it confirms, so that confirming them again takes a failure away.
        const QString what = modelWords("the confirmation of %1's filings");
        LedgerEdit change(what, changeKey(QStringLiteral("model filings confirmation"), RecordKind::transaction, ids),
                          [shown, what, now = runtime_.now()](Ledger& ledger) {
                              return keepAsShown(ledger, shown, what, now);
                          });
        confirmingAll_ = true;
        showPendingActions();
        runtime_.edit(std::move(change), this, [this](bool) {
            confirmingAll_ = false;
            showPendingActions();
        });
    });
    header->addWidget(all);
    column->addLayout(header);
    column->addWidget(ScreenParts::caption(
        modelWords("%1 filed these on this computer and they're counted in your reports. Looks Right keeps the filing "
                   "and teaches Mossbridge; Change lets you file it yourself, and %1 won't file that bank text again."),
        box));
    return box;
}

QString ReviewView::modelFilingTitle(const ReviewGroup& group, const ShownFilings& shown) const {
    // The filing drawn is the one "Looks Right" carries: the group's first row's, as the lists read it.
    QString filing;
    if (!shown.empty() && !group.transactionIDs.empty() && shown.front().first == group.transactionIDs.front()) {
        const ShownFiling& first = shown.front().second;
        filing = first.categoryID ? q(first.categoryName) : q(label(first.kind));
    }
    return q(group.displayName) + QStringLiteral(" \u2192 ") + filing;
}

void ReviewView::followModelFilingNames() {
    // Each line names its merchant and its category as they are named now, in place (a "Looks Right" with the
    // focus keeps it), before the lists come; what "Looks Right" carries is the same records, under those names. A
    // line whose "Looks Right" waits keeps what was pressed.
    const Ledger& ledger = runtime_.ledger();
    const auto renamed = [&ledger](ShownFilings& filings) {
        for (auto& [id, shown] : filings) {
            if (const LedgerCategory* category = ledger.category(shown.categoryID)) shown.categoryName = category->name;
            if (const Merchant* merchant = ledger.merchant(shown.merchantID)) shown.merchantName = merchant->name;
        }
    };
    for (std::size_t i = 0; i < modelFilings_.size() && i < drawnFilings_.size(); ++i) {
        ReviewGroup& group = modelFilings_[i];
        if (confirmingAll_ || confirming_.count(group.id) > 0 || editingModelGroup_ == group.id) continue;
        if (drawnFilings_[i].first != group.id) continue;
        if (const Merchant* merchant = ledger.merchantNow(group.merchantID)) group.displayName = merchant->name;
        if (i < modelFilingsShown_.size()) renamed(modelFilingsShown_[i]);
        renamed(drawnFilings_[i].second);
        ScreenParts::RefilledRow* row = filingRows_->row(q(group.id));
        auto* title = row ? row->findChild<QLabel*>(QStringLiteral("filingTitle")) : nullptr;
        if (title) title->setText(modelFilingTitle(group, drawnFilings_[i].second));
    }
}

void ReviewView::editModelFiling(const std::optional<std::string>& groupID) {
    editingModelGroup_ = groupID;
    if (filingsBox_ && filingsBox_->isVisibleTo(this)) showModelFilings();
}

void ReviewView::showModelFilings() {
    const Ledger& ledger = runtime_.ledger();
    QWidget* box = filingsBox_;
    if (editingModelGroup_) {
        bool listed = false;
        for (const ReviewGroup& group : modelFilings_) listed = listed || group.id == *editingModelGroup_;
        if (!listed) editingModelGroup_.reset();
    }
    QStringList ids;
    std::map<QString, const ReviewGroup*> byID;
    std::map<QString, const ShownFilings*> shownByID;
    drawnFilings_.clear();
    drawnFilings_.reserve(modelFilings_.size());
    for (std::size_t i = 0; i < modelFilings_.size(); ++i) {
        const ReviewGroup& group = modelFilings_[i];
        ids << q(group.id);
        byID[q(group.id)] = &group;
        drawnFilings_.emplace_back(group.id, i < modelFilingsShown_.size() ? modelFilingsShown_[i] : ShownFilings());
        shownByID[q(group.id)] = &drawnFilings_.back().second;
    }
    filingRows_->sync(
        ids, [box](const QString&) { return new ScreenParts::RefilledRow(box); },
        [&](const QString& id, ScreenParts::RefilledRow* row) {
            const ReviewGroup& group = *byID.at(id);
            const LedgerTransaction* filed =
                group.transactionIDs.empty() ? nullptr : ledger.transaction(group.transactionIDs.front());
            if (editingModelGroup_ == group.id) {
                // The editor starts from the model's filing of the group's first transaction.
                ReviewGroup editable = group;
                if (filed) {
                    Suggestion suggestion;
                    if (const Merchant* merchant = ledger.merchant(filed->merchantID)) {
                        suggestion.merchantName = merchant->name;
                    }
                    suggestion.categoryID = filed->categoryID;
                    suggestion.kind = filed->kind;
                    suggestion.source = MatchMethod::ai;
                    suggestion.reason = ScreenParts::s(modelWords("Filed by %1"));
                    editable.suggestion = suggestion;
                }
                // The open editor stays while its group is listed; it only learns the group's new members.
                const bool made = row->refill(QStringLiteral("editing"), [&](QVBoxLayout& layout) {
                    layout.setSpacing(12);
                    layout.addWidget(ScreenParts::divider(row));
                    auto* card = new ReviewGroupCard(runtime_, editable, false,
                                                     [this] { editingModelGroup_.reset(); }, std::nullopt, row);
                    openModelCard_ = card;
                    layout.addWidget(card);
                    auto* cancel = new QPushButton(QStringLiteral("Cancel"), row);
                    cancel->setObjectName(QStringLiteral("cancelChange"));
                    connect(cancel, &QPushButton::clicked, this, [this] { editModelFiling(std::nullopt); });
                    // Held while the card's filing waits or is written: the editor stays, showing it, until the
                    // outcome.
                    connect(card, &ReviewGroupCard::busyChanged, cancel,
                            [cancel](bool busy) { FocusHold::setEnabled(cancel, !busy); });
                    // The filing writes the group's records: what would write them too is held until the outcome.
                    connect(card, &ReviewGroupCard::busyChanged, this, [this, groupID = group.id](bool busy) {
                        if (busy) {
                            editorFiling_ = groupID;
                        } else {
                            editorFiling_.reset();
                        }
                        showPendingActions();
                    });
                    layout.addWidget(cancel, 0, Qt::AlignLeft);
                });
                if (!made && openModelCard_) openModelCard_->setGroup(editable);
                return;
            }
            QString reason;
            if (filed) {
                if (auto key = ledger.aiFilingKey(MerchantText(filed->rawDescription).key)) {
                    if (const AIFiling* stored = ledger.aiFilings.find(*key)) reason = q(stored->reason);
                }
            }
            const QString title = modelFilingTitle(group, *shownByID.at(id));
            const QString signature = QStringList{title, q(group.example), reason, money(group.total, group.currency),
                                                  QString::number(group.count())}
                                          .join(QChar(0x1F));
            row->refill(signature, [&](QVBoxLayout& layout) {
                layout.setSpacing(12);
                layout.addWidget(ScreenParts::divider(row));
                auto* line = new QHBoxLayout;
                line->setSpacing(12);
                auto* lines = new QVBoxLayout;
                lines->setSpacing(3);
                auto* titleLine = ScreenParts::textLine(title, calloutMedium(), row);
                titleLine->setObjectName(QStringLiteral("filingTitle"));
                lines->addWidget(titleLine);
                auto* example = ScreenParts::secondary(q(group.example), Theme::monospaced(Theme::captionFont()), row);
                example->setObjectName(QStringLiteral("filingExample"));
                lines->addWidget(example);
                if (!reason.isEmpty()) lines->addWidget(ScreenParts::caption(reason, row));
                line->addLayout(lines, 1);
                auto* amounts = new QVBoxLayout;
                amounts->setSpacing(6);
                amounts->addWidget(ScreenParts::money(group.total, group.currency, true, row));
                auto* count = ScreenParts::secondary(plural(group.count(), "transaction"), Theme::captionFont(), row);
                count->setObjectName(QStringLiteral("filingCount"));
                count->setAlignment(Qt::AlignRight);
                amounts->addWidget(count);
                line->addLayout(amounts);
                auto* keep = new SavingButton(QStringLiteral("Looks Right"), row);
                keep->setObjectName(QStringLiteral("looksRight"));
                keep->setProperty("groupID", q(group.id));
                ScreenParts::accent(keep);
                const std::string groupID = group.id;
                connect(keep, &QPushButton::clicked, this, [this, groupID] {
                    if (confirmingAll_ || confirming_.count(groupID) > 0) return;
                    for (const auto& drawn : drawnFilings_) {
                        if (drawn.first != groupID) continue;
                        const ShownFilings& filings = drawn.second;
                        const auto listed = std::find_if(modelFilings_.begin(), modelFilings_.end(),
                                                         [&](const ReviewGroup& each) { return each.id == groupID; });
                        const QString what = modelWords("the confirmation of %1's filing of ") +
                                             (listed != modelFilings_.end() ? q(listed->displayName) : QString());
                        // The filing the row shows is what is kept, whatever lands on its rows before its turn.
                        LedgerEdit confirmation(what, QStringLiteral("model filing confirmation|group:") + q(groupID),
                                                [filings, what, now = runtime_.now()](Ledger& stored) {
                                                    return keepAsShown(stored, filings, what, now);
                                                });
                        confirming_.insert(groupID);
                        showPendingActions();
                        runtime_.edit(std::move(confirmation), this, [this, groupID](bool) {
                            confirming_.erase(groupID);
                            showPendingActions();
                        });
                        return;
                    }
                });
                line->addWidget(keep, 0, Qt::AlignTop);
                auto* change = new QPushButton(QStringLiteral("Change\u2026"), row);
                change->setObjectName(QStringLiteral("changeFiling"));
                change->setProperty("groupID", q(group.id));
                connect(change, &QPushButton::clicked, this, [this, groupID] { editModelFiling(groupID); });
                line->addWidget(change, 0, Qt::AlignTop);
                layout.addLayout(line);
            });
        });
    if (!editingModelGroup_) openModelCard_ = nullptr;
    filingsBox_->setVisible(!modelFilings_.empty());
    showPendingActions();
}

void ReviewView::showStalePending() {
    const Ledger& ledger = runtime_.ledger();
    QWidget* box = staleBox_;
    QStringList ids;
    std::map<QString, const LedgerTransaction*> byID;
    for (const LedgerTransaction& charge : stale_) {
        ids << q(charge.id.text());
        byID[q(charge.id.text())] = &charge;
    }
    staleRows_->sync(
        ids, [box](const QString&) { return new ScreenParts::RefilledRow(box); },
        [&](const QString& id, ScreenParts::RefilledRow* row) {
            const LedgerTransaction& charge = *byID.at(id);
            const Account* account = ledger.account(charge.accountID);
            const QString when = q(DateText::medium(charge.date)) + QStringLiteral(" \u00B7 ") +
                                 (account ? q(account->name) : QString());
            const QString signature =
                QStringList{q(charge.rawDescription), when, money(charge.amount, charge.currency)}.join(QChar(0x1F));
            row->refill(signature, [&](QVBoxLayout& layout) {
                auto* line = new QHBoxLayout;
                auto* lines = new QVBoxLayout;
                lines->setSpacing(2);
                auto* text = ScreenParts::textLine(q(charge.rawDescription), Theme::bodyFont(), row);
                lines->addWidget(text);
                auto* whenLine = ScreenParts::secondary(when, Theme::captionFont(), row);
                whenLine->setObjectName(QStringLiteral("pendingWhen"));
                lines->addWidget(whenLine);
                line->addLayout(lines, 1);
                line->addWidget(ScreenParts::money(charge.amount, charge.currency, true, row));
                auto* remove = new SavingButton(QStringLiteral("Remove"), row);
                remove->setObjectName(QStringLiteral("removePending"));
                remove->setProperty("chargeID", q(charge.id.text()));
                const UUID chargeID = charge.id;
                connect(remove, &QPushButton::clicked, this, [this, chargeID] {
                    if (removing_.count(chargeID.text()) > 0) return;
                    // Named by the charge, so that removing it again takes a failure away.
                    LedgerEdit removal(QStringLiteral("the removal of the pending charge"),
                                       QStringLiteral("pending charge removal|") + q(chargeID.text()),
                                       [chargeID, now = runtime_.now()](Ledger& stored) {
                                           return stored.setVoided(true, {chargeID}, "Remove pending charge", now);
                                       });
                    removing_.insert(chargeID.text());
                    showPendingActions();
                    runtime_.edit(std::move(removal), this, [this, chargeID](bool) {
                        removing_.erase(chargeID.text());
                        showPendingActions();
                    });
                });
                line->addWidget(remove);
                layout.addLayout(line);
            });
        });
    staleBox_->setVisible(!stale_.empty());
    showPendingActions();
}

void ReviewView::showPendingActions() {
    if (!filingsBox_) return;
    // The button pressed reads "Saving…" (keeping its focus beside itself); what writes the same records is held.
    if (allLookRight_) {
        allLookRight_->setSaving(confirmingAll_);
        if (!confirmingAll_) FocusHold::setEnabled(allLookRight_, confirming_.empty() && !editorFiling_);
    }
    if (openModelCard_) openModelCard_->setHeld(confirmingAll_);
    for (SavingButton* keep : filingsBox_->findChildren<SavingButton*>(QStringLiteral("looksRight"))) {
        const bool mine = confirming_.count(ScreenParts::s(keep->property("groupID").toString())) > 0;
        keep->setSaving(mine);
        if (!mine) FocusHold::setEnabled(keep, !confirmingAll_);
    }
    for (QPushButton* change : filingsBox_->findChildren<QPushButton*>(QStringLiteral("changeFiling"))) {
        const std::string groupID = ScreenParts::s(change->property("groupID").toString());
        FocusHold::setEnabled(change, !confirmingAll_ && !editorFiling_ && confirming_.count(groupID) == 0);
    }
    for (SavingButton* remove : staleBox_->findChildren<SavingButton*>(QStringLiteral("removePending"))) {
        remove->setSaving(removing_.count(ScreenParts::s(remove->property("chargeID").toString())) > 0);
    }
}

void ReviewView::showSuggestions() {
    const Ledger& ledger = runtime_.ledger();
    QWidget* box = suggestionsBox_;
    QStringList ids;
    std::map<QString, const RuleSuggestion*> byID;
    for (const RuleSuggestion& suggestion : suggestions_) {
        ids << q(suggestion.id);
        byID[q(suggestion.id)] = &suggestion;
    }
    suggestionRows_->sync(
        ids, [box](const QString&) { return new ScreenParts::RefilledRow(box); },
        [&](const QString& id, ScreenParts::RefilledRow* row) {
            const RuleSuggestion& suggestion = *byID.at(id);
            const QString title = suggestionTitle(suggestion, ledger);
            const QString detail = suggestionDetail(suggestion);
            row->refill(title + QChar(0x1F) + detail, [&](QVBoxLayout& layout) {
                auto* line = new QHBoxLayout;
                auto* lines = new QVBoxLayout;
                lines->setSpacing(3);
                auto* titleLine = ScreenParts::textLine(title, calloutMedium(), row);
                titleLine->setObjectName(QStringLiteral("suggestionTitle"));
                lines->addWidget(titleLine);
                auto* detailLine = ScreenParts::caption(detail, row);
                detailLine->setObjectName(QStringLiteral("suggestionDetail"));
                if (!suggestion.conflictIDs.empty()) ScreenParts::warningInk(detailLine);
                lines->addWidget(detailLine);
                line->addLayout(lines, 1);
                auto* review = new QPushButton(QStringLiteral("Review Rule\u2026"), row);
                review->setObjectName(QStringLiteral("reviewRule"));
                const std::string suggestionID = suggestion.id;
                connect(review, &QPushButton::clicked, this, [this, suggestionID] {
                    for (const RuleSuggestion& shown : suggestions_) {
                        if (shown.id == suggestionID) {
                            createRule(shown);
                            return;
                        }
                    }
                });
                line->addWidget(review, 0, Qt::AlignTop);
                layout.addLayout(line);
            });
        });
    suggestionsBox_->setVisible(!suggestions_.empty());
}

void ReviewView::followSuggestionNames() {
    // A suggested rule's line names its category as it is named now, in place, before the lists come.
    const Ledger& ledger = runtime_.ledger();
    for (const RuleSuggestion& suggestion : suggestions_) {
        ScreenParts::RefilledRow* row = suggestionRows_->row(q(suggestion.id));
        auto* title = row ? row->findChild<QLabel*>(QStringLiteral("suggestionTitle")) : nullptr;
        if (title) title->setText(suggestionTitle(suggestion, ledger));
    }
}

void ReviewView::createRule(const RuleSuggestion& suggestion) {
    const LedgerCategory* category = runtime_.ledger().category(suggestion.categoryID);
    const std::optional<std::string> name = category ? std::optional<std::string>(category->name) : std::nullopt;
    RuleDraft draft{UUID::random(), suggestion.makeRule(name, runtime_.now()), true};
    if (ruleEditor_) ruleEditor_->close();
    ruleEditor_ = RuleEditorSheet::present(runtime_, draft, this);
}

MOSSBRIDGE_REGISTER_SCREEN(review, [](LedgerRuntime& runtime, QWidget* parent) -> QWidget* {
    return new ReviewView(runtime, parent);
})

}  // namespace mossbridge
