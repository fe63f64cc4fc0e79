#include "Review/ReviewView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "Appearance/Theme.h"
#include "Intelligence/IntelligenceController.h"
#include "Matching/MerchantText.h"
#include "Review/ModelHooks.h"
#include "Rules/RuleEditorSheet.h"
#include "Runtime/LedgerRuntime.h"
#include "Shell/ScreenRegistry.h"
#include "Values/LocalDate.h"
#include "Values/PlatformWords.h"

namespace mossbridge {

using ReviewUI::q;

namespace {

constexpr const char* kStars = "\u2726";

QString modelWords(const char* text) { return QString::fromUtf8(text).arg(QString::fromUtf8(kModelName)); }

QString plural(std::size_t count, const char* noun) {
    return QString::number(count) + QLatin1Char(' ') + QString::fromUtf8(noun) +
           (count == 1 ? QString() : QStringLiteral("s"));
}

}  // namespace

ReviewView::ReviewView(LedgerRuntime& runtime, QWidget* parent) : QWidget(parent), runtime_(runtime) {
    setObjectName(QStringLiteral("reviewView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    page_ = new ReviewUI::PageFrame(QString::fromUtf8(kTitle), QString::fromUtf8(kSubtitle), this);
    layout->addWidget(page_);
    connect(&runtime_, &LedgerRuntime::ledgerChanged, this, &ReviewView::rebuild);
    connect(&ModelHooks::notifier(), &ModelHooksNotifier::changed, this, &ReviewView::refreshBar);
    connect(&IntelligenceController::of(runtime_), &IntelligenceController::changed, this, &ReviewView::refreshBar);
    rebuild();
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

QList<ReviewGroupCard*> ReviewView::cards() const {
    QList<ReviewGroupCard*> result;
    if (!page_->content()) return result;
    for (ReviewGroupCard* card : page_->content()->findChildren<ReviewGroupCard*>()) {
        if (card != openModelCard_) result << card;
    }
    return result;
}

void ReviewView::rebuild() {
    // Keep what the user typed into cards that are about to be replaced.
    for (ReviewGroupCard* card : cards()) {
        if (card->state().edited) cardStates_[card->group().id] = card->state();
    }
    openModelCard_ = nullptr;
    const Ledger& ledger = runtime_.ledger();
    groups_ = ReviewQueue::groups(ledger);
    const std::vector<ReviewGroup> modelFilings = ReviewQueue::aiFiledGroups(ledger);
    const std::vector<LedgerTransaction> stale = ReviewQueue::stalePending(ledger, runtime_.today());
    const std::vector<RuleSuggestion> suggestions = RuleSuggester::suggestions(ledger);

    // States of groups that are gone are dropped.
    std::map<std::string, ReviewCardState> kept;
    for (const ReviewGroup& group : groups_) {
        if (auto it = cardStates_.find(group.id); it != cardStates_.end()) kept.insert(*it);
    }
    cardStates_ = std::move(kept);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 16);
    column->setSpacing(16);

    if (groups_.empty() && modelFilings.empty() && stale.empty() && suggestions.empty()) {
        column->addWidget(emptyState(content));
    }
    if (!groups_.empty()) {
        std::size_t total = 0;
        for (const ReviewGroup& group : groups_) total += group.count();
        column->addWidget(modelBar(content, total, groups_.size()));
        for (const ReviewGroup& group : groups_) {
            std::optional<ReviewCardState> state;
            if (auto it = cardStates_.find(group.id); it != cardStates_.end()) state = it->second;
            const std::string id = group.id;
            auto* card = new ReviewGroupCard(runtime_, group, true, nullptr, state, content);
            column->addWidget(card);
        }
    }
    if (!modelFilings.empty()) column->addWidget(modelFilingsSection(content, modelFilings));
    if (!stale.empty()) column->addWidget(stalePendingSection(content, stale));
    if (!suggestions.empty()) column->addWidget(suggestionsSection(content, suggestions));
    column->addStretch(1);
    page_->setContent(content);
    refreshBar();
}

QWidget* ReviewView::emptyState(QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("emptyState"));
    frame->setMinimumHeight(300);
    frame->setStyleSheet(QStringLiteral("#emptyState { background: %1; border-radius: 12px; }")
                             .arg(Theme::surface().name()));
    auto* column = new QVBoxLayout(frame);
    column->setSpacing(18);
    column->setAlignment(Qt::AlignCenter);
    auto* symbol = ReviewUI::symbol("checkmark.seal.fill", 48, QStringLiteral("\u2714"), frame);
    symbol->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::accent().name()));
    symbol->setAlignment(Qt::AlignCenter);
    column->addWidget(symbol);
    auto* title = ReviewUI::textLine(QStringLiteral("All caught up"), 28, false, frame);
    title->setFont(Theme::serifFont(28));
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto* line = ReviewUI::caption(
        QStringLiteral("Your transactions are ready to explore. New imports that need you will appear here."), frame);
    line->setAlignment(Qt::AlignCenter);
    column->addWidget(line);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addStretch(1);
    auto* reports = new QPushButton(QStringLiteral("View Reports"), frame);
    ReviewUI::accent(reports);
    connect(reports, &QPushButton::clicked, this, [this] { runtime_.setSection(AppSection::reports); });
    auto* import = new QPushButton(QStringLiteral("Import Files"), frame);
    connect(import, &QPushButton::clicked, this, [this] { runtime_.setSection(AppSection::importFiles); });
    buttons->addWidget(reports);
    buttons->addWidget(import);
    buttons->addStretch(1);
    column->addLayout(buttons);
    return frame;
}

QWidget* ReviewView::modelBar(QWidget* parent, std::size_t total, std::size_t groupCount) {
    auto* box = ReviewUI::sectionBox(QString(), 0, parent);
    box->setObjectName(QStringLiteral("modelBar"));
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(3);
    auto* count = ReviewUI::textLine(countLine(total, groupCount), 14, true, box);
    count->setObjectName(QStringLiteral("countLine"));
    lines->addWidget(count);
    barCaption_ = ReviewUI::caption(QString(), box);
    barCaption_->setObjectName(QStringLiteral("modelCaption"));
    lines->addWidget(barCaption_);
    row->addLayout(lines, 1);
    auto* progress = new QProgressBar(box);
    progress->setRange(0, 0);
    progress->setMaximumWidth(80);
    barProgress_ = progress;
    row->addWidget(progress);
    barStop_ = new QPushButton(QStringLiteral("Stop"), box);
    connect(barStop_, &QPushButton::clicked, this, [this] { ModelHooks::stop(runtime_); });
    row->addWidget(barStop_);
    barButton_ = new QPushButton(box);
    barButton_->setObjectName(QStringLiteral("modelButton"));
    connect(barButton_, &QPushButton::clicked, this, &ReviewView::startModelRun);
    row->addWidget(barButton_);
    ReviewUI::columnOf(box)->addLayout(row);
    return box;
}

void ReviewView::refreshBar() {
    const bool running = ModelHooks::isSuggesting(runtime_);
    for (ReviewGroupCard* card : cards()) {
        if (card->askButton()) card->askButton()->setEnabled(!running);
    }
    if (!barCaption_) return;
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
    barProgress_->setVisible(running);
    barStop_->setVisible(running);
    barButton_->setVisible(!running);
    barButton_->setText(QString::fromUtf8(kStars) + QLatin1Char(' ') +
                        (autoFile ? modelWords("File with %1") : modelWords("Suggest with %1")));
    barButton_->setEnabled(enabled && !unavailable);
}

void ReviewView::startModelRun() {
    std::vector<ReviewGroup> wanted;
    for (const ReviewGroup& group : groups_) {
        if (!group.suggestion || group.suggestion->source != MatchMethod::ai) wanted.push_back(group);
    }
    ModelHooks::start(runtime_, std::move(wanted));
}

QWidget* ReviewView::modelFilingsSection(QWidget* parent, const std::vector<ReviewGroup>& groups) {
    const Ledger& ledger = runtime_.ledger();
    auto* box = ReviewUI::sectionBox(QString(), 12, parent);
    box->setObjectName(QStringLiteral("modelFilings"));
    auto* column = ReviewUI::columnOf(box);
    auto* header = new QHBoxLayout;
    header->addWidget(ReviewUI::symbol("sparkles", 14, QString::fromUtf8(kStars), box));
    header->addWidget(ReviewUI::textLine(modelWords("Filed by %1"), 13, true, box));
    header->addStretch(1);
    auto* all = new QPushButton(QStringLiteral("All Look Right"), box);
    std::vector<UUID> allIDs;
    for (const ReviewGroup& group : groups) allIDs.insert(allIDs.end(), group.transactionIDs.begin(), group.transactionIDs.end());
    connect(all, &QPushButton::clicked, this, [this, allIDs] {
        Ledger copy = runtime_.ledger();
        const LedgerDelta delta = copy.confirmAIFiled(allIDs, runtime_.now());
        runtime_.save(delta, copy);
    });
    header->addWidget(all);
    column->addLayout(header);
    column->addWidget(ReviewUI::caption(
        modelWords("%1 filed these on this computer and they're counted in your reports. Looks Right keeps the filing "
                   "and teaches Mossbridge; Change lets you file it yourself, and %1 won't file that bank text again."),
        box));

    for (const ReviewGroup& group : groups) {
        column->addWidget(ReviewUI::divider(box));
        const LedgerTransaction* filed =
            group.transactionIDs.empty() ? nullptr : ledger.transaction(group.transactionIDs.front());
        if (editingModelGroup_ == group.id) {
            ReviewGroup editable = group;
            if (filed) {
                Suggestion suggestion;
                if (const Merchant* merchant = ledger.merchant(filed->merchantID)) suggestion.merchantName = merchant->name;
                suggestion.categoryID = filed->categoryID;
                suggestion.kind = filed->kind;
                suggestion.source = MatchMethod::ai;
                suggestion.reason = ReviewUI::s(modelWords("Filed by %1"));
                editable.suggestion = suggestion;
            }
            auto* card = new ReviewGroupCard(runtime_, editable, false, [this] { editingModelGroup_.reset(); },
                                             std::nullopt, box);
            openModelCard_ = card;
            column->addWidget(card);
            auto* cancel = new QPushButton(QStringLiteral("Cancel"), box);
            connect(cancel, &QPushButton::clicked, this, [this] {
                editingModelGroup_.reset();
                rebuild();
            });
            column->addWidget(cancel, 0, Qt::AlignLeft);
            continue;
        }
        QString filing;
        QString reason;
        if (filed) {
            if (const LedgerCategory* category = ledger.category(filed->categoryID)) {
                filing = q(category->name);
            } else {
                filing = q(label(filed->kind));
            }
            if (auto key = ledger.aiFilingKey(MerchantText(filed->rawDescription).key)) {
                if (const AIFiling* stored = ledger.aiFilings.find(*key)) reason = q(stored->reason);
            }
        }
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        auto* lines = new QVBoxLayout;
        lines->setSpacing(3);
        lines->addWidget(ReviewUI::textLine(q(group.displayName) + QStringLiteral(" \u2192 ") + filing, 13, true, box));
        lines->addWidget(ReviewUI::secondary(q(group.example), box));
        if (!reason.isEmpty()) lines->addWidget(ReviewUI::caption(reason, box));
        row->addLayout(lines, 1);
        auto* amounts = new QVBoxLayout;
        amounts->setSpacing(6);
        amounts->addWidget(ReviewUI::money(group.total, group.currency, true, box));
        auto* count = ReviewUI::secondary(plural(group.count(), "transaction"), box);
        count->setAlignment(Qt::AlignRight);
        amounts->addWidget(count);
        row->addLayout(amounts);
        auto* keep = new QPushButton(QStringLiteral("Looks Right"), box);
        keep->setObjectName(QStringLiteral("looksRight"));
        ReviewUI::accent(keep);
        const std::vector<UUID> ids = group.transactionIDs;
        connect(keep, &QPushButton::clicked, this, [this, ids] {
            Ledger copy = runtime_.ledger();
            const LedgerDelta delta = copy.confirmAIFiled(ids, runtime_.now());
            runtime_.save(delta, copy);
        });
        row->addWidget(keep, 0, Qt::AlignTop);
        auto* change = new QPushButton(QStringLiteral("Change\u2026"), box);
        const std::string id = group.id;
        connect(change, &QPushButton::clicked, this, [this, id] {
            editingModelGroup_ = id;
            rebuild();
        });
        row->addWidget(change, 0, Qt::AlignTop);
        column->addLayout(row);
    }
    return box;
}

QWidget* ReviewView::stalePendingSection(QWidget* parent, const std::vector<LedgerTransaction>& charges) {
    const Ledger& ledger = runtime_.ledger();
    auto* box = ReviewUI::sectionBox(QStringLiteral("Pending charges that may never have posted"), 10, parent);
    box->setObjectName(QStringLiteral("stalePending"));
    auto* column = ReviewUI::columnOf(box);
    column->addWidget(ReviewUI::caption(
        QStringLiteral("These are still pending, but newer files for the same account don't include them (or they're "
                       "over two weeks old). Pending charges never count in totals. Remove the ones that disappeared."),
        box));
    for (const LedgerTransaction& charge : charges) {
        auto* row = new QHBoxLayout;
        auto* lines = new QVBoxLayout;
        lines->setSpacing(2);
        lines->addWidget(ReviewUI::textLine(q(charge.rawDescription), 13, false, box));
        const Account* account = ledger.account(charge.accountID);
        lines->addWidget(ReviewUI::secondary(q(DateText::medium(charge.date)) + QStringLiteral(" \u00B7 ") +
                                                 (account ? q(account->name) : QString()),
                                             box));
        row->addLayout(lines, 1);
        row->addWidget(ReviewUI::money(charge.amount, charge.currency, true, box));
        auto* remove = new QPushButton(QStringLiteral("Remove"), box);
        remove->setObjectName(QStringLiteral("removePending"));
        const UUID id = charge.id;
        connect(remove, &QPushButton::clicked, this, [this, id] {
            Ledger copy = runtime_.ledger();
            const LedgerDelta delta = copy.setVoided(true, {id}, "Remove pending charge", runtime_.now());
            runtime_.save(delta, copy);
        });
        row->addWidget(remove);
        column->addLayout(row);
    }
    return box;
}

QWidget* ReviewView::suggestionsSection(QWidget* parent, const std::vector<RuleSuggestion>& suggestions) {
    const Ledger& ledger = runtime_.ledger();
    auto* box = ReviewUI::sectionBox(QStringLiteral("Suggested rules"), 12, parent);
    box->setObjectName(QStringLiteral("suggestedRules"));
    auto* column = ReviewUI::columnOf(box);
    column->addWidget(ReviewUI::caption(
        QStringLiteral("You've corrected these the same way more than once. A rule would do it for you, including in "
                       "future imports."),
        box));
    for (const RuleSuggestion& suggestion : suggestions) {
        auto* row = new QHBoxLayout;
        auto* lines = new QVBoxLayout;
        lines->setSpacing(3);
        lines->addWidget(ReviewUI::textLine(suggestionTitle(suggestion, ledger), 13, true, box));
        auto* detail = ReviewUI::caption(suggestionDetail(suggestion), box);
        if (!suggestion.conflictIDs.empty()) {
            detail->setStyleSheet(QStringLiteral("color: %1;").arg(ReviewUI::warningColorName()));
        }
        lines->addWidget(detail);
        row->addLayout(lines, 1);
        auto* review = new QPushButton(QStringLiteral("Review Rule\u2026"), box);
        review->setObjectName(QStringLiteral("reviewRule"));
        connect(review, &QPushButton::clicked, this, [this, suggestion] { createRule(suggestion); });
        row->addWidget(review, 0, Qt::AlignTop);
        column->addLayout(row);
    }
    return box;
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
