#include "Rules/RulesView.h"

#include <algorithm>
#include <unordered_map>

#include <QCollator>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>

#include "Appearance/Theme.h"
#include "Matching/BuiltInKnowledge.h"
#include "Review/RuleText.h"
#include "Rules/MerchantEditorSheet.h"
#include "Rules/RuleEditorSheet.h"
#include "Runtime/LedgerRuntime.h"
#include "Shell/ScreenRegistry.h"
#include "Values/TextUtil.h"

namespace mossbridge {

using ReviewUI::q;
using ReviewUI::s;

namespace {

void setSymbol(QPushButton* button, std::string_view name, const QString& fallback) {
    const QString glyph = Theme::symbolText(name);
    button->setText(glyph.isEmpty() ? fallback : glyph);
    if (!glyph.isEmpty()) button->setFont(Theme::symbolFont(16));
}

}  // namespace

RuleRow::RuleRow(LedgerRuntime& runtime, Rule rule, std::size_t index, std::size_t count, std::function<void()> edit,
                 QWidget* parent)
    : QWidget(parent), runtime_(runtime), rule_(std::move(rule)) {
    setObjectName(QStringLiteral("ruleRow"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    toggle_ = new QCheckBox(this);
    toggle_->setChecked(rule_.isEnabled);
    connect(toggle_, &QCheckBox::toggled, this, [this](bool on) { setEnabledRule(on); });
    row->addWidget(toggle_);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    auto* name = ReviewUI::textLine(rule_.name.empty() ? QStringLiteral("Untitled rule") : q(rule_.name), 13, false, this);
    if (!rule_.isEnabled) {
        name->setStyleSheet(QStringLiteral("color: %1;").arg(ReviewUI::secondaryColorName()));
    }
    lines->addWidget(name);
    auto* summary = ReviewUI::secondary(q(RuleText::summary(rule_, runtime_.ledger())), this);
    summary->setObjectName(QStringLiteral("ruleSummary"));
    lines->addWidget(summary);
    row->addLayout(lines, 1);
    up_ = new QPushButton(this);
    setSymbol(up_, "arrow.up", QStringLiteral("\u2191"));
    up_->setFlat(true);
    up_->setToolTip(QStringLiteral("Move up (checked earlier)"));
    up_->setEnabled(index > 0);
    connect(up_, &QPushButton::clicked, this, [this] { move(-1); });
    row->addWidget(up_);
    down_ = new QPushButton(this);
    setSymbol(down_, "arrow.down", QStringLiteral("\u2193"));
    down_->setFlat(true);
    down_->setToolTip(QStringLiteral("Move down"));
    down_->setEnabled(index + 1 < count);
    connect(down_, &QPushButton::clicked, this, [this] { move(1); });
    row->addWidget(down_);
    edit_ = new QPushButton(QStringLiteral("Edit\u2026"), this);
    edit_->setFlat(true);
    connect(edit_, &QPushButton::clicked, this, [edit = std::move(edit)] { edit(); });
    row->addWidget(edit_);
}

void RuleRow::setEnabledRule(bool enabled) {
    Rule changed = rule_;
    changed.isEnabled = enabled;
    Ledger copy = runtime_.ledger();
    const LedgerDelta delta = copy.updateRule(changed, true);
    if (!runtime_.save(delta, copy)) {
        const QSignalBlocker block(toggle_);
        toggle_->setChecked(rule_.isEnabled);
    }
}

void RuleRow::move(int offset) {
    std::vector<UUID> ids;
    for (const Rule& rule : runtime_.ledger().orderedRules()) ids.push_back(rule.id);
    const auto found = std::find(ids.begin(), ids.end(), rule_.id);
    if (found == ids.end()) return;
    const auto place = static_cast<long>(found - ids.begin());
    const long target = place + offset;
    if (target < 0 || target >= static_cast<long>(ids.size())) return;
    std::swap(ids[static_cast<std::size_t>(place)], ids[static_cast<std::size_t>(target)]);
    Ledger copy = runtime_.ledger();
    const LedgerDelta delta = copy.setRuleOrder(ids, true);
    runtime_.save(delta, copy);
}

RulesView::RulesView(LedgerRuntime& runtime, QWidget* parent) : QWidget(parent), runtime_(runtime) {
    setObjectName(QStringLiteral("rulesView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    page_ = new ReviewUI::PageFrame(
        QStringLiteral("Rules & Merchants"),
        QStringLiteral("Your rules run first, top to bottom, and the first match wins. Then merchants you've taught "
                       "Mossbridge, then the built-in rules and merchant list."),
        this);
    layout->addWidget(page_);
    connect(&runtime_, &LedgerRuntime::ledgerChanged, this, &RulesView::rebuild);
    rebuild();
}

QWidget* RulesView::rulesBox(QWidget* parent) {
    auto* box = ReviewUI::sectionBox(QStringLiteral("Your rules"), 10, parent);
    box->setObjectName(QStringLiteral("yourRules"));
    auto* column = ReviewUI::columnOf(box);
    const std::vector<Rule> rules = runtime_.ledger().orderedRules();
    if (rules.empty()) {
        column->addWidget(ReviewUI::caption(
            QStringLiteral("No rules yet. Make one here, or approve a suggested rule in Review. Corrections with "
                           "\u201CRemember\u201D also teach Mossbridge without a rule."),
            box));
    }
    for (std::size_t i = 0; i < rules.size(); ++i) {
        const Rule rule = rules[i];
        column->addWidget(new RuleRow(runtime_, rule, i, rules.size(), [this, rule] { editRule(rule); }, box));
        column->addWidget(ReviewUI::divider(box));
    }
    auto* row = new QHBoxLayout;
    auto* add = new QPushButton(QStringLiteral("New Rule\u2026"), box);
    add->setObjectName(QStringLiteral("newRule"));
    connect(add, &QPushButton::clicked, this, &RulesView::newRule);
    row->addWidget(add);
    row->addStretch(1);
    row->addWidget(ReviewUI::secondary(QStringLiteral("Rules never change transactions you set by hand."), box));
    column->addLayout(row);
    return box;
}

QWidget* RulesView::builtInBox(QWidget* parent) {
    auto* box = ReviewUI::sectionBox(QStringLiteral("Built-in rules"), 8, parent);
    box->setObjectName(QStringLiteral("builtInRules"));
    auto* column = ReviewUI::columnOf(box);
    column->addWidget(ReviewUI::caption(
        QStringLiteral("Generic bank wording Mossbridge understands. Turn one off if it doesn't fit how you bank."),
        box));
    const std::vector<std::string>& disabled = runtime_.ledger().settings->disabledBuiltInRules;
    for (const BuiltInRule& rule : BuiltInKnowledge::rules()) {
        auto* row = new QHBoxLayout;
        auto* toggle = new QCheckBox(box);
        toggle->setObjectName(QStringLiteral("builtIn:") + q(rule.id));
        toggle->setChecked(std::find(disabled.begin(), disabled.end(), rule.id) == disabled.end());
        const std::string id = rule.id;
        connect(toggle, &QCheckBox::toggled, this, [this, id](bool on) { setBuiltInRule(id, on); });
        row->addWidget(toggle, 0, Qt::AlignTop);
        auto* lines = new QVBoxLayout;
        lines->setSpacing(1);
        lines->addWidget(ReviewUI::textLine(q(rule.name), 13, false, box));
        lines->addWidget(ReviewUI::secondary(q(RuleText::builtInSummary(rule)), box));
        row->addLayout(lines, 1);
        column->addLayout(row);
    }
    column->addWidget(ReviewUI::caption(
        QStringLiteral("Plus %1 well-known merchants (Starbucks, Amazon, Safeway, Netflix\u2026) with a default "
                       "category. Your own choices always win.")
            .arg(BuiltInKnowledge::merchants().size()),
        box));
    return box;
}

void RulesView::rebuild() {
    const QString query = search_ ? search_->text() : QString();
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 16);
    column->setSpacing(16);
    column->addWidget(rulesBox(content));
    column->addWidget(builtInBox(content));

    auto* merchants = ReviewUI::sectionBox(QStringLiteral("Merchants"), 8, content);
    merchants->setObjectName(QStringLiteral("merchants"));
    auto* merchantColumn = ReviewUI::columnOf(merchants);
    search_ = new QLineEdit(query, merchants);
    search_->setPlaceholderText(QStringLiteral("Search merchants"));
    search_->setMaximumWidth(300);
    search_->setClearButtonEnabled(true);
    connect(search_, &QLineEdit::textChanged, this, &RulesView::rebuildMerchants);
    merchantColumn->addWidget(search_);
    merchantList_ = new QWidget(merchants);
    merchantRows_ = new QVBoxLayout(merchantList_);
    merchantRows_->setContentsMargins(0, 0, 0, 0);
    merchantRows_->setSpacing(8);
    merchantColumn->addWidget(merchantList_);
    auto* row = new QHBoxLayout;
    auto* prune = new QPushButton(QStringLiteral("Remove Unused Merchants"), merchants);
    prune->setObjectName(QStringLiteral("removeUnused"));
    connect(prune, &QPushButton::clicked, this, [this] { removeUnusedMerchants(); });
    row->addWidget(prune);
    row->addStretch(1);
    merchantColumn->addLayout(row);
    column->addWidget(merchants);
    column->addStretch(1);
    page_->setContent(content);
    rebuildMerchants();
}

void RulesView::rebuildMerchants() {
    if (!merchantRows_) return;
    while (QLayoutItem* item = merchantRows_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const Ledger& ledger = runtime_.ledger();
    std::unordered_map<UUID, std::size_t> counts;
    for (const LedgerTransaction& transaction : ledger.transactions) {
        if (transaction.isActive() && transaction.merchantID) ++counts[*transaction.merchantID];
    }
    const std::string query = TextUtil::lowercased(TextUtil::trimSpacesAndTabs(s(search_->text())));
    std::vector<const Merchant*> shown;
    for (const Merchant& merchant : ledger.merchants) {
        if (query.empty() || TextUtil::lowercased(merchant.name).find(query) != std::string::npos) {
            shown.push_back(&merchant);
        }
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(shown.begin(), shown.end(), [&collator](const Merchant* a, const Merchant* b) {
        return collator.compare(q(a->name), q(b->name)) < 0;
    });
    QWidget* holder = merchantList_;
    if (shown.empty()) {
        merchantRows_->addWidget(
            ReviewUI::caption(QStringLiteral("Merchants appear here as you import and review transactions."), holder));
    }
    for (std::size_t i = 0; i < shown.size() && i < kMerchantRows; ++i) {
        const Merchant& merchant = *shown[i];
        auto* row = new QWidget(holder);
        row->setObjectName(QStringLiteral("merchantRow"));
        row->setProperty("merchantName", q(merchant.name));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        auto* lines = new QVBoxLayout;
        lines->setSpacing(1);
        lines->addWidget(ReviewUI::textLine(q(merchant.name), 13, false, row));
        const auto found = counts.find(merchant.id);
        lines->addWidget(ReviewUI::secondary(
            q(RuleText::merchantDetail(merchant, found == counts.end() ? 0 : found->second, ledger)), row));
        line->addLayout(lines, 1);
        auto* edit = new QPushButton(QStringLiteral("Edit\u2026"), row);
        const UUID id = merchant.id;
        connect(edit, &QPushButton::clicked, this, [this, id] { editMerchant(id); });
        line->addWidget(edit);
        merchantRows_->addWidget(row);
        merchantRows_->addWidget(ReviewUI::divider(holder));
    }
}

QList<RuleRow*> RulesView::ruleRows() const {
    return page_->content() ? page_->content()->findChildren<RuleRow*>() : QList<RuleRow*>();
}

QList<QCheckBox*> RulesView::builtInToggles() const {
    QList<QCheckBox*> toggles;
    if (!page_->content()) return toggles;
    for (const BuiltInRule& rule : BuiltInKnowledge::rules()) {
        toggles << page_->content()->findChild<QCheckBox*>(QStringLiteral("builtIn:") + q(rule.id));
    }
    return toggles;
}

QStringList RulesView::listedMerchants() const {
    QStringList names;
    if (!merchantList_) return names;
    for (QObject* child : merchantList_->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget && widget->objectName() == QLatin1String("merchantRow")) {
            names << widget->property("merchantName").toString();
        }
    }
    return names;
}

void RulesView::newRule() {
    Rule rule;
    rule.id = UUID::random();
    rule.createdAt = runtime_.now();
    if (ruleEditor_) ruleEditor_->close();
    ruleEditor_ = RuleEditorSheet::present(runtime_, RuleDraft{UUID::random(), rule, true}, this);
}

void RulesView::editRule(const Rule& rule) {
    if (ruleEditor_) ruleEditor_->close();
    ruleEditor_ = RuleEditorSheet::present(runtime_, RuleDraft{UUID::random(), rule, false}, this);
}

void RulesView::editMerchant(const UUID& merchantID) {
    if (merchantEditor_) merchantEditor_->close();
    merchantEditor_ = MerchantEditorSheet::present(runtime_, merchantID, this);
}

void RulesView::setBuiltInRule(const std::string& id, bool enabled) {
    Ledger copy = runtime_.ledger();
    const LedgerDelta delta = copy.setBuiltInRule(id, enabled);
    if (!runtime_.save(delta, copy)) rebuild();
}

bool RulesView::removeUnusedMerchants() {
    Ledger copy = runtime_.ledger();
    const std::size_t before = copy.merchants.size();
    const LedgerDelta delta = copy.pruneUnusedMerchants();
    const std::size_t removed = before - copy.merchants.size();
    if (removed == 0) {
        runtime_.setStatusMessage(QStringLiteral("Every merchant is in use; none was removed."));
        return false;
    }
    if (!ReviewUI::confirm(this, QStringLiteral("Remove Unused Merchants"),
                           QStringLiteral("Remove %1 merchant%2 that no transaction uses and that %3 no bank text or "
                                          "default filing? This can't be undone.")
                               .arg(removed)
                               .arg(removed == 1 ? QString() : QStringLiteral("s"))
                               .arg(removed == 1 ? QStringLiteral("has") : QStringLiteral("have")),
                           QStringLiteral("Remove"))) {
        return false;
    }
    return runtime_.save(delta, copy);
}

MOSSBRIDGE_REGISTER_SCREEN(rules, [](LedgerRuntime& runtime, QWidget* parent) -> QWidget* {
    return new RulesView(runtime, parent);
})

}  // namespace mossbridge
