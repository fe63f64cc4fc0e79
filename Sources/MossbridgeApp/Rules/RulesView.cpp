/*
 * Builds the page that lists the user's rules, the built-in rules and the merchants, and keeps it
 * in step with the ledger. A click does not change what is stored directly: it hands the runtime a
 * LedgerEdit, and the rows are filled again from the ledger when ledgerChanged finds that a kind
 * of record they draw has changed. An edit is counted or marked as in flight before it is handed
 * over and unmarked when its answer comes, whether it was saved or not. Merchant lines read the
 * tally in merchantUse_, so countMerchantUse has to run before showMerchants.
 */
#include "Rules/RulesView.h"

#include <algorithm>
#include <unordered_map>

#include <QCollator>
#include <QFocusEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>

#include "Appearance/Theme.h"
#include "Shell/FocusHold.h"
#include "Controls/SavingButton.h"
#include "Matching/BuiltInKnowledge.h"
#include "Review/RuleText.h"
#include "Controls/HeldColumn.h"
#include "Rules/MerchantEditorSheet.h"
#include "Rules/RuleEditorSheet.h"
#include "Runtime/LedgerRuntime.h"
#include "Shell/ScreenRegistry.h"
#include "Values/TextUtil.h"

namespace mossbridge {

using ScreenParts::q;
using ScreenParts::s;

namespace {

// The symbol font is set only together with a glyph from the theme; the fallback character is
// drawn in the button's own font.
void setSymbol(QPushButton* button, std::string_view name, const QString& fallback) {
    const QString glyph = Theme::symbolText(name);
    button->setText(glyph.isEmpty() ? fallback : glyph);
    if (!glyph.isEmpty()) button->setFont(Theme::symbolFont(16));
}

}  // namespace

// The row is built empty and means nothing until showRule fills it. The handlers read rule_ and
// the stored id when they are clicked, so the same row can be filled again with newer data without
// connecting anything anew.
RuleRow::RuleRow(LedgerRuntime& runtime, std::function<void(const Rule&)> edit, QWidget* parent)
    : QWidget(parent), runtime_(runtime) {
    setObjectName(QStringLiteral("ruleRow"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    toggle_ = new QCheckBox(this);
    // toggled also fires when code changes the box, not just on a click. Code that sets it from
    // the ledger therefore blocks its signals first, or a mere refresh would start a write.
    connect(toggle_, &QCheckBox::toggled, this, [this](bool on) { setEnabledRule(on); });
    row->addWidget(toggle_);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    name_ = ScreenParts::textLine(QString(), Theme::bodyFont(), this);
    name_->setObjectName(QStringLiteral("ruleName"));
    lines->addWidget(name_);
    summary_ = ScreenParts::secondary(QString(), Theme::captionFont(), this);
    summary_->setObjectName(QStringLiteral("ruleSummary"));
    lines->addWidget(summary_);
    // The stretch gives the text lines the spare width, which keeps the buttons together at the
    // right edge.
    row->addLayout(lines, 1);
    up_ = new QPushButton(this);
    setSymbol(up_, "arrow.up", QStringLiteral("\u2191"));
    up_->setFlat(true);
    up_->setToolTip(QStringLiteral("Move up (checked earlier)"));
    // Rules are tried from the top, so a lower index means earlier: -1 moves the rule towards the
    // front and 1 towards the end.
    connect(up_, &QPushButton::clicked, this, [this] { move(-1); });
    row->addWidget(up_);
    down_ = new QPushButton(this);
    setSymbol(down_, "arrow.down", QStringLiteral("\u2193"));
    down_->setFlat(true);
    down_->setToolTip(QStringLiteral("Move down"));
    connect(down_, &QPushButton::clicked, this, [this] { move(1); });
    row->addWidget(down_);
    edit_ = new QPushButton(QStringLiteral("Edit\u2026"), this);
    edit_->setFlat(true);
    connect(edit_, &QPushButton::clicked, this, [this, edit = std::move(edit)] { edit(rule_); });
    row->addWidget(edit_);
    column->addLayout(row);
    column->addWidget(ScreenParts::divider(this));
}

void RuleRow::showRule(const Rule& rule, std::size_t index, std::size_t count, const Ledger& ledger) {
    rule_ = rule;
    index_ = index;
    count_ = count;
    // While a switch write is in flight the box keeps the position the user asked for, since
    // another change of the ledger may refill the row with the old stored value meanwhile. rule_
    // is updated all the same, and the answer to the write sets the box from it.
    if (switching_ == 0) {
        const QSignalBlocker quiet(toggle_);
        toggle_->setChecked(rule_.isEnabled);
    }
    name_->setText(rule_.name.empty() ? QStringLiteral("Untitled rule") : q(rule_.name));
    // A switched-off rule's name reads in the secondary colour.
    name_->setForegroundRole(rule_.isEnabled ? QPalette::WindowText : QPalette::PlaceholderText);
    summary_->setText(q(RuleText::summary(rule_, ledger)));
    // Comes last because the move buttons are set from index_ and count_, which have to be the new
    // ones by then.
    showControls();
}

void RuleRow::showControls() {
    // Waiting for the row's write, the switch and the move buttons keep the focus beside themselves rather than
    // hand it down the Tab chain; a move button that has no move left after its write keeps it there.
    const bool free = !isSaving();
    FocusHold::setEnabled(toggle_, free);
    FocusHold::setEnabled(up_, free && index_ > 0);
    // With three rules, index 2 gives 3 < 3 and the last row cannot move down. Adding to the index
    // rather than subtracting from the unsigned count avoids a wrap when the count is zero.
    FocusHold::setEnabled(down_, free && index_ + 1 < count_);
}

// Common path of the switch and the moves. The answer comes later and lowers the counter through
// the same reference, so `saving` has to be a member of this row, never a local of the caller. The
// bodies passed in capture plain values and work on the ledger they are given, so they need
// nothing of the row when their turn comes.
void RuleRow::write(int& saving, const QString& what, const QString& key, std::function<LedgerDelta(Ledger&)> body,
                    std::function<void()> answered) {
    LedgerEdit change(what, key, std::move(body));
    change.away = true;
    // Raised before the edit is handed over, so that showControls already sees the write and the
    // answer has something to lower.
    ++saving;
    showControls();
    runtime_.edit(std::move(change), this, [this, &saving, answered = std::move(answered)](bool) {
        // The order matters: `answered` and showControls both judge by the counters, so this write
        // must be off the count before they run. The outcome flag is not needed, as the row shows
        // rule_ after a success and after a failure alike.
        --saving;
        if (answered) answered();
        showControls();
    });
}

void RuleRow::setEnabledRule(bool enabled) {
    write(
        switching_, QStringLiteral("the rule"), QStringLiteral("rule switch ") + q(rule_.id.text()),
        [id = rule_.id, enabled](Ledger& ledger) {
            // The rule is looked up by its id at the write's turn, and only the flag is changed on
            // a copy of what is stored then. Sending the row's own rule_ instead would undo a name
            // or pattern saved while this write waited.
            const Rule* stored = ledger.rules.findFirst([&](const Rule& rule) { return rule.id == id; });
            // A rule deleted before the turn came leaves nothing to switch, and the empty delta
            // reports no change.
            if (!stored) return LedgerDelta();
            Rule changed = *stored;
            changed.isEnabled = enabled;
            return ledger.updateRule(changed, true);
        },
        [this] {
            // With several switch writes outstanding only the last answer sets the box; an earlier
            // one would show a position the user has already left.
            if (switching_ > 0) return;
            // Saved, the switch shows the stored position; refused, it goes back to it.
            const QSignalBlocker block(toggle_);
            toggle_->setChecked(rule_.isEnabled);
        });
}

// Swaps the rule with its neighbour and stores the whole order. With A, B, C and C moved by -1,
// place is 2 and target is 1, which gives A, C, B.
void RuleRow::move(int offset) {
    // The order is read when the move's turn comes, so that moves made while another write waits add up. Keyed by
    // the rule moved: a move of another rule that goes through leaves the failure of this one named.
    write(moving_, QStringLiteral("the rule order"), QStringLiteral("rule move|") + q(rule_.id.text()),
          [id = rule_.id, offset](Ledger& ledger) {
              std::vector<UUID> ids;
              for (const Rule& rule : ledger.orderedRules()) ids.push_back(rule.id);
              const auto found = std::find(ids.begin(), ids.end(), id);
              // The rule may have been deleted while the move waited; the order is then left as it
              // is.
              if (found == ids.end()) return LedgerDelta();
              // Signed on purpose: the first rule moved up has target -1, which an unsigned index
              // would turn into a huge number.
              const auto place = static_cast<long>(found - ids.begin());
              const long target = place + offset;
              // The buttons were set by the order shown at the click. Moves that ran in between
              // can have brought the rule to either end, and a step beyond it changes nothing.
              if (target < 0 || target >= static_cast<long>(ids.size())) return LedgerDelta();
              std::swap(ids[static_cast<std::size_t>(place)], ids[static_cast<std::size_t>(target)]);
              return ledger.setRuleOrder(ids, true);
          },
          {});
}

// The row keeps the merchant's id, and Edit passes the id it holds at the click, so a row filled
// again opens the merchant it shows now.
MerchantRow::MerchantRow(std::function<void(const UUID&)> edit, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("merchantRow"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(1);
    name_ = ScreenParts::textLine(QString(), Theme::bodyFont(), this);
    lines->addWidget(name_);
    detail_ = ScreenParts::secondary(QString(), Theme::captionFont(), this);
    detail_->setObjectName(QStringLiteral("merchantDetail"));
    lines->addWidget(detail_);
    line->addLayout(lines, 1);
    edit_ = new QPushButton(QStringLiteral("Edit\u2026"), this);
    connect(edit_, &QPushButton::clicked, this, [this, edit = std::move(edit)] { edit(id_); });
    line->addWidget(edit_);
    column->addLayout(line);
    column->addWidget(ScreenParts::divider(this));
}

// `count` is supplied by the caller from its tally of active transactions, and is zero for a
// merchant that has none.
void MerchantRow::showMerchant(const Merchant& merchant, std::size_t count, const Ledger& ledger) {
    id_ = merchant.id;
    nameText_ = q(merchant.name);
    name_->setText(nameText_);
    detail_->setText(q(RuleText::merchantDetail(merchant, count, ledger)));
}

RulesView::RulesView(LedgerRuntime& runtime, QWidget* parent) : QWidget(parent), runtime_(runtime) {
    setObjectName(QStringLiteral("rulesView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    page_ = new ScreenParts::PageFrame(
        QStringLiteral("Rules & Merchants"),
        QStringLiteral("Your rules run first, top to bottom, and the first match wins. Then merchants you've taught "
                       "Mossbridge, then the built-in rules and merchant list."),
        this);
    layout->addWidget(page_);
    // Kept in content_ as well, because the merchant search later holds and releases the column
    // through it.
    auto* content = new HeldColumn(page_->scrollArea());
    content_ = content;
    content->setObjectName(QStringLiteral("rulesContent"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 16);
    column->setSpacing(16);
    column->addWidget(rulesBox(content));
    column->addWidget(builtInBox(content));
    column->addWidget(merchantsBox(content));
    // Takes the spare height on a tall page, so the three boxes stay at the top instead of being
    // spread out.
    column->addStretch(1);
    page_->setContent(content);

    // Connected once the boxes exist, since the handler works on the lists and switches they
    // create. The calls below do the first fill, which no signal would bring.
    connect(&runtime_, &LedgerRuntime::ledgerChanged, this, &RulesView::ledgerChanged);
    showRules();
    showBuiltIns();
    countMerchantUse();
    showMerchants();
}

// Creates both the caption for an empty list and the list itself; showRules decides which of them
// is visible.
QWidget* RulesView::rulesBox(QWidget* parent) {
    auto* box = ScreenParts::sectionBox(QStringLiteral("Your rules"), 10, parent);
    box->setObjectName(QStringLiteral("yourRules"));
    auto* column = ScreenParts::columnOf(box);
    noRules_ = ScreenParts::caption(
        QStringLiteral("No rules yet. Make one here, or approve a suggested rule in Review. Corrections with "
                       "\u201CRemember\u201D also teach Mossbridge without a rule."),
        box);
    noRules_->setObjectName(QStringLiteral("noRules"));
    column->addWidget(noRules_);
    ruleList_ = new QWidget(box);
    auto* rows = new QVBoxLayout(ruleList_);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(10);
    rules_ = std::make_unique<KeyedRows<RuleRow>>(rows);
    // Room the list keeps for a turn after a row went lies under the rows, not in them: the rows above stay put.
    rows->addStretch(1);
    column->addWidget(ruleList_);
    auto* row = new QHBoxLayout;
    auto* add = new QPushButton(QStringLiteral("New Rule\u2026"), box);
    add->setObjectName(QStringLiteral("newRule"));
    connect(add, &QPushButton::clicked, this, &RulesView::newRule);
    row->addWidget(add);
    row->addStretch(1);
    // A caption on one line beside the button, cut at its end only when the row is too narrow for it.
    auto* handSet = ScreenParts::secondary(QStringLiteral("Rules never change transactions you set by hand."),
                                           Theme::captionFont(), box);
    handSet->setObjectName(QStringLiteral("handSetNote"));
    row->addWidget(handSet);
    column->addLayout(row);
    return box;
}

// The switches are made once, from a list that does not come from the ledger. builtIns_ is filled
// in the order of BuiltInKnowledge::rules(), and showBuiltIns pairs switch and rule by that index,
// so a switch added out of order would show another rule's state.
QWidget* RulesView::builtInBox(QWidget* parent) {
    auto* box = ScreenParts::sectionBox(QStringLiteral("Built-in rules"), 8, parent);
    box->setObjectName(QStringLiteral("builtInRules"));
    auto* column = ScreenParts::columnOf(box);
    column->addWidget(ScreenParts::caption(
        QStringLiteral("Generic bank wording Mossbridge understands. Turn one off if it doesn't fit how you bank."),
        box));
    for (const BuiltInRule& rule : BuiltInKnowledge::rules()) {
        auto* row = new QHBoxLayout;
        auto* toggle = new QCheckBox(box);
        toggle->setObjectName(QStringLiteral("builtIn:") + q(rule.id));
        toggle->setAccessibleName(q(rule.name));
        const std::string id = rule.id;
        // The switch is still unchecked here; the constructor's showBuiltIns call sets its real
        // position with signals blocked, so the first fill writes nothing.
        connect(toggle, &QCheckBox::toggled, this, [this, id](bool on) { setBuiltInRule(id, on); });
        builtIns_ << toggle;
        // Aligned to the top so that the box sits level with the name rather than halfway down to
        // the summary.
        row->addWidget(toggle, 0, Qt::AlignTop);
        auto* lines = new QVBoxLayout;
        lines->setSpacing(1);
        lines->addWidget(ScreenParts::textLine(q(rule.name), Theme::bodyFont(), box));
        auto* summary = ScreenParts::secondary(q(RuleText::builtInSummary(rule)), Theme::captionFont(), box);
        summary->setObjectName(QStringLiteral("builtInSummary"));
        lines->addWidget(summary);
        row->addLayout(lines, 1);
        column->addLayout(row);
    }
    column->addWidget(ScreenParts::caption(
        QStringLiteral("Plus %1 well-known merchants (Starbucks, Amazon, Safeway, Netflix\u2026) with a default "
                       "category. Your own choices always win.")
            .arg(BuiltInKnowledge::merchants().size()),
        box));
    return box;
}

QWidget* RulesView::merchantsBox(QWidget* parent) {
    auto* merchants = ScreenParts::sectionBox(QStringLiteral("Merchants"), 8, parent);
    merchants->setObjectName(QStringLiteral("merchants"));
    auto* column = ScreenParts::columnOf(merchants);
    search_ = new QLineEdit(merchants);
    search_->setObjectName(QStringLiteral("merchantSearch"));
    search_->setPlaceholderText(QStringLiteral("Search merchants"));
    search_->setMaximumWidth(300);
    search_->setClearButtonEnabled(true);
    // Typed in, the search keeps the page where it is: the list it shrinks leaves its room until the search is left.
    connect(search_, &QLineEdit::textChanged, this, [this] {
        // The hold has to be taken before showMerchants shortens the list. It is taken only with
        // the focus in the field, because losing that focus is what releases it; text set from
        // elsewhere would leave a hold with nothing to end it.
        if (search_->hasFocus()) content_->hold();
        showMerchants();
    });
    // The filter is how the view learns that the focus has left the field, which ends the hold
    // taken while typing.
    search_->installEventFilter(this);
    column->addWidget(search_);
    noMerchants_ =
        ScreenParts::caption(QStringLiteral("Merchants appear here as you import and review transactions."), merchants);
    noMerchants_->setObjectName(QStringLiteral("noMerchants"));
    column->addWidget(noMerchants_);
    merchantList_ = new QWidget(merchants);
    auto* rows = new QVBoxLayout(merchantList_);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(8);
    merchants_ = std::make_unique<KeyedRows<MerchantRow>>(rows);
    column->addWidget(merchantList_);
    auto* row = new QHBoxLayout;
    prune_ = new SavingButton(QStringLiteral("Remove Unused Merchants"), merchants);
    prune_->setObjectName(QStringLiteral("removeUnused"));
    connect(prune_, &QPushButton::clicked, this, [this] { removeUnusedMerchants(); });
    row->addWidget(prune_);
    row->addStretch(1);
    column->addLayout(row);
    return merchants;
}

// Refreshes only the sections whose records the last change touched. One change may touch several
// kinds, so the tests are independent of each other rather than alternatives.
void RulesView::ledgerChanged() {
    const LedgerChange& change = runtime_.lastChange();
    // The rule summaries name accounts and categories; the merchant lines name categories and count transactions.
    if (change.touchesAny({RecordKind::rule, RecordKind::settings, RecordKind::account, RecordKind::category})) {
        showRules();
    }
    if (change.touches(RecordKind::settings)) showBuiltIns();
    // Only transactions and merchants can alter the tally. A renamed category changes the wording
    // of the merchant lines but not their counts, so it redraws them without another pass over the
    // transactions.
    const bool counts = change.touchesAny({RecordKind::transaction, RecordKind::merchant});
    if (counts) countMerchantUse();
    if (counts || change.touches(RecordKind::category)) showMerchants();
}

void RulesView::showRules() {
    const Ledger& ledger = runtime_.ledger();
    const std::vector<Rule> rules = ledger.orderedRules();
    QStringList ids;
    for (const Rule& rule : rules) ids << q(rule.id.text());
    // The fill callback pairs rows with rules by this running index, not by the id it receives, so
    // it depends on rows being filled once each in the order of `ids`.
    std::size_t index = 0;
    rules_->sync(
        ids, [this](const QString&) { return new RuleRow(runtime_, [this](const Rule& rule) { editRule(rule); }, ruleList_); },
        [&](const QString&, RuleRow* row) {
            const std::size_t at = index++;
            row->showRule(rules[at], at, rules.size(), ledger);
        });
    noRules_->setVisible(rules.empty());
    ruleList_->setVisible(!rules.empty());
}

// The ledger stores the ids that are switched off. A rule missing from that list is on, so an
// empty list checks every switch that is not waiting for a save.
void RulesView::showBuiltIns() {
    const std::vector<std::string>& disabled = runtime_.ledger().settings->disabledBuiltInRules;
    const std::vector<BuiltInRule>& rules = BuiltInKnowledge::rules();
    for (qsizetype i = 0; i < builtIns_.size(); ++i) {
        const std::string& id = rules[static_cast<std::size_t>(i)].id;
        // A switch whose save has no outcome yet shows the position asked for, disabled until then.
        const bool saving = builtInsSaving_.contains(id);
        FocusHold::setEnabled(builtIns_[i], !saving);
        if (saving) continue;
        // Without the block, setting the stored position would fire toggled and send it back to
        // the ledger as a new edit.
        const QSignalBlocker quiet(builtIns_[i]);
        builtIns_[i]->setChecked(std::find(disabled.begin(), disabled.end(), id) == disabled.end());
    }
}

// Counts in one pass and keeps the result, so typing in the search filters merchants without going
// through the transactions again. Inactive transactions and those without a merchant are left out:
// two active and one inactive for the same merchant count as 2.
void RulesView::countMerchantUse() {
    merchantUse_.clear();
    for (const LedgerTransaction& transaction : runtime_.ledger().transactions) {
        if (transaction.isActive() && transaction.merchantID) ++merchantUse_[*transaction.merchantID];
    }
}

void RulesView::showMerchants() {
    const Ledger& ledger = runtime_.ledger();
    // Both sides are compared in lower case, and spaces or tabs around the query do not count: "
    // Star " becomes "star" and finds "Starbucks". A query of nothing but spaces becomes empty and
    // lists everyone.
    const std::string query = TextUtil::lowercased(TextUtil::trimSpacesAndTabs(s(search_->text())));
    // These point into the ledger's own records, so they are good for this call only and must not
    // be kept. The rows copy the id and name they need.
    std::vector<const Merchant*> shown;
    for (const Merchant& merchant : ledger.merchants) {
        if (query.empty() || TextUtil::lowercased(merchant.name).find(query) != std::string::npos) {
            shown.push_back(&merchant);
        }
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Names are compared by the collator, ignoring case, rather than by their bytes. Only a
    // negative result counts as less, so equal names never precede each other, as std::sort
    // requires.
    std::sort(shown.begin(), shown.end(), [&collator](const Merchant* a, const Merchant* b) {
        return collator.compare(q(a->name), q(b->name)) < 0;
    });
    // Cut after sorting, so the rows kept are the first matches by name and not whichever the
    // ledger holds first. Merchants beyond the limit are reached by a narrower search.
    if (shown.size() > kMerchantRows) shown.resize(kMerchantRows);
    QStringList ids;
    for (const Merchant* merchant : shown) ids << q(merchant->id.text());
    std::size_t index = 0;
    merchants_->sync(
        ids,
        [this](const QString&) {
            return new MerchantRow([this](const UUID& id) { editMerchant(id); }, merchantList_);
        },
        [&](const QString&, MerchantRow* row) {
            const Merchant& merchant = *shown[index++];
            // Looked up with find because indexing the map would add a zero entry for each unused
            // merchant shown.
            const auto found = merchantUse_.find(merchant.id);
            row->showMerchant(merchant, found == merchantUse_.end() ? 0 : found->second, ledger);
        });
    noMerchants_->setVisible(shown.empty());
}

// Ends the hold taken by the search when the focus really leaves it. The event is passed on to the
// base class and is not swallowed here, so the field still handles its own loss of focus.
bool RulesView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == search_ && event->type() == QEvent::FocusOut) {
        // A menu or another window taking the focus for a while leaves the search in use.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) content_->letGo();
    }
    return QWidget::eventFilter(watched, event);
}

// Follows the order of the ids last synced, which is the order on screen.
QList<RuleRow*> RulesView::ruleRows() const {
    QList<RuleRow*> rows;
    for (const QString& id : rules_->ids()) rows << rules_->row(id);
    return rows;
}

QList<QCheckBox*> RulesView::builtInToggles() const { return builtIns_; }

QList<MerchantRow*> RulesView::merchantRows() const {
    QList<MerchantRow*> rows;
    for (const QString& id : merchants_->ids()) rows << merchants_->row(id);
    return rows;
}

// Gives the merchants as listed now: filtered by the search, sorted and cut at the row limit.
QStringList RulesView::listedMerchants() const {
    QStringList names;
    for (MerchantRow* row : merchantRows()) names << row->name();
    return names;
}

// The rule gets its key and creation time before the sheet opens, though nothing is stored until
// the user adds it. The draft has a random id of its own, separate from the rule's.
void RulesView::newRule() {
    Rule rule;
    rule.id = UUID::random();
    rule.createdAt = runtime_.now();
    if (ruleEditor_) ruleEditor_->close();
    ruleEditor_ = RuleEditorSheet::present(runtime_, RuleDraft{UUID::random(), rule, true}, this);
}

void RulesView::editRule(const Rule& rule) {
    // An editor still held is asked to close before another is presented.
    if (ruleEditor_) ruleEditor_->close();
    // The draft id is new for each opening, while the rule keeps its stored id; `false` marks it
    // as an existing rule.
    ruleEditor_ = RuleEditorSheet::present(runtime_, RuleDraft{UUID::random(), rule, false}, this);
}

void RulesView::editMerchant(const UUID& merchantID) {
    if (merchantEditor_) merchantEditor_->close();
    merchantEditor_ = MerchantEditorSheet::present(runtime_, merchantID, this);
}

// Saves are counted per rule rather than flagged, so a rule with two saves outstanding stays
// locked until both have been answered.
void RulesView::setBuiltInRule(const std::string& id, bool enabled) {
    LedgerEdit change(QStringLiteral("the built-in rule"), QStringLiteral("built-in rule ") + q(id),
                      [id, enabled](Ledger& ledger) { return ledger.setBuiltInRule(id, enabled); });
    change.away = true;
    ++builtInsSaving_[id];
    // Called once the count is raised: it disables this switch and passes over it, leaving the
    // position the user just chose.
    showBuiltIns();
    runtime_.edit(std::move(change), this, [this, id](bool) {
        // The entry has to go at zero, because showBuiltIns asks only whether the id is present; a
        // leftover zero would keep the switch disabled.
        if (--builtInsSaving_[id] == 0) builtInsSaving_.erase(id);
        // After a failure the switch goes back to the stored position.
        showBuiltIns();
    });
}

// Which merchants are unused is worked out inside the edit, against the ledger it is given, not
// from the counts on the page. The list itself is refreshed by ledgerChanged.
void RulesView::removeUnusedMerchants() {
    LedgerEdit change(QStringLiteral("the removal of unused merchants"), QStringLiteral("unused merchants"),
                      [](Ledger& ledger) { return ledger.pruneUnusedMerchants(); });
    change.away = true;
    prune_->setSaving(true);
    // The button is released after a failure too, so the removal can be tried again.
    runtime_.edit(std::move(change), this, [this](bool) { prune_->setSaving(false); });
}

// Registers a maker rather than a view: each call builds a new RulesView, which belongs to the
// parent passed in.
MOSSBRIDGE_REGISTER_SCREEN(rules, [](LedgerRuntime& runtime, QWidget* parent) -> QWidget* {
    return new RulesView(runtime, parent);
})

}  // namespace mossbridge
