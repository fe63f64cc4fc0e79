#include "Review/ReviewGroupCard.h"

#include <algorithm>
#include <map>
#include <utility>

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include "Appearance/LiveInk.h"
#include "Appearance/StyledViews.h"
#include "Appearance/Theme.h"
#include "Appearance/WrappingLabel.h"
#include "Controls/FittingCombo.h"
#include "Shell/FocusHandover.h"
#include "Shell/FieldPlace.h"
#include "Shell/FocusHold.h"
#include "Controls/KindChooser.h"
#include "Controls/ScreenParts.h"
#include "Controls/TabOrder.h"
#include "Ledger/ZelleFiling.h"
#include "Matching/PaymentServices.h"
#include "Review/ModelHooks.h"
#include "Runtime/FilingAsShown.h"
#include "Runtime/LedgerRuntime.h"
#include "Values/LocalDate.h"
#include "Values/PlatformWords.h"

namespace mossbridge {

using ScreenParts::q;

namespace {

constexpr const char* kStars = "\u2726";
constexpr const char* kLightbulb = "\u25C9";

CategoryGroup groupFor(TransactionKind kind) {
    return kind == TransactionKind::income ? CategoryGroup::income : CategoryGroup::expense;
}

QString modelWords(const char* text) { return QString::fromUtf8(text).arg(QString::fromUtf8(kModelName)); }

// The headline of `suggestion` as its "Approve" carries it (`shown`): its merchant and category by their names now.
QString bannerHeadline(const Suggestion& suggestion, const ShownFiling& shown) {
    const QString target = shown.categoryID ? q(shown.categoryName) : q(label(shown.kind));
    const QString prefix = shown.merchantName ? q(*shown.merchantName) + QStringLiteral(" \u00B7 ") : QString();
    const QString title = suggestion.source == MatchMethod::ai ? modelWords("%1 suggests") : QStringLiteral("Suggested");
    return title + QStringLiteral(": ") + prefix + target;
}

}  // namespace

ReviewGroupCard::ReviewGroupCard(LedgerRuntime& runtime, ReviewGroup group, bool showsSuggestion,
                                 std::function<void()> onSave, std::optional<ReviewCardState> state, QWidget* parent)
    : QGroupBox(parent), runtime_(runtime), group_(std::move(group)),
      paymentService_(PaymentServices::requiresPurpose(group_.example)), showsSuggestion_(showsSuggestion),
      onSave_(std::move(onSave)) {
    setObjectName(QStringLiteral("reviewGroupCard"));
    if (state) state_ = *state;
    load();
    build();
}

bool ReviewGroupCard::isPaymentServiceGroup() const { return paymentService_; }

QString ReviewGroupCard::detailText(const ReviewGroup& group) {
    QString dates = q(DateText::medium(group.firstDate));
    if (group.lastDate != group.firstDate) dates += QStringLiteral(" \u2013 ") + q(DateText::medium(group.lastDate));
    QStringList accounts;
    for (const std::string& name : group.accountNames) accounts << q(name);
    return q(std::to_string(group.count())) + (group.count() == 1 ? QStringLiteral(" transaction")
                                                                   : QStringLiteral(" transactions")) +
           QStringLiteral(" \u00B7 ") + dates + QStringLiteral(" \u00B7 ") + accounts.join(QStringLiteral(", "));
}

void ReviewGroupCard::showGroup() {
    // The group's merchant by its name now, renamed or merged since the lists were made.
    const Merchant* merchant = runtime_.ledger().merchantNow(group_.merchantID);
    title_->setText(q(merchant ? merchant->name : group_.displayName));
    example_->setText(q(group_.example));
    detail_->setText(detailText(group_));
    total_->setAmount(group_.total, q(group_.currency));
    // While a filing of the card waits, the banner keeps what was pressed.
    if (isBusy()) {
        recordsDue_ = true;
        return;
    }
    if (headline_ && group_.suggestion) {
        // What the banner draws is what its "Approve" carries.
        shownSuggestion_ = suggestionAsShown();
        headline_->setText(bannerHeadline(*group_.suggestion, *shownSuggestion_));
        if (reason_) reason_->setText(reasonAsShown());
    }
}

QString ReviewGroupCard::reasonAsShown() const {
    const Suggestion& drawn = *group_.suggestion;
    // The suggestion's words name the merchant by the name it had when the lists were made; the ledger's rows hold
    // them as the merchant is named now. While the rows still hold the suggestion drawn (the same merchant, as it is
    // now, the same filing), their words are drawn.
    for (const UUID& id : group_.transactionIDs) {
        const LedgerTransaction* row = runtime_.ledger().transaction(id);
        if (!row || !row->suggestion) continue;
        const Suggestion& now = *row->suggestion;
        const bool same = now.source == drawn.source && now.kind == drawn.kind && now.categoryID == drawn.categoryID &&
                          now.merchantName.has_value() == drawn.merchantName.has_value() &&
                          (!now.merchantName || now.merchantName == shownSuggestion_->merchantName);
        if (same) return q(now.reason);
        break;
    }
    return q(drawn.reason);
}

ShownFiling ReviewGroupCard::suggestionAsShown() const {
    const Ledger& ledger = runtime_.ledger();
    ShownFiling shown = ShownFiling::ofSuggestion(*group_.suggestion, ledger);
    if (shownSuggestion_ && shownSuggestion_->merchantID && group_.suggestion->merchantName) {
        // The suggestion still names the record drawn, by the name drawn (the lists not made again since it was
        // renamed or merged) or by the name it bears now: that record, as it is now.
        const std::string& named = *group_.suggestion->merchantName;
        const Merchant* now = ledger.merchantNow(shownSuggestion_->merchantID);
        if (now && (shownSuggestion_->merchantName == named || now->name == named)) {
            shown.merchantID = now->id;
            shown.merchantName = now->name;
        }
    }
    return shown;
}

void ReviewGroupCard::followLedger(bool categoriesChanged) {
    if (isBusy()) {
        // Until the outcome the card draws what was pressed; then it follows (see `refresh`).
        recordsDue_ = true;
        categoriesDue_ = categoriesDue_ || categoriesChanged;
        showGroup();
        return;
    }
    showGroup();
    followMerchant();
    if (!categoriesChanged) return;
    // A chosen category that is gone is no choice any more: the menu reads "Choose…", as on a card made now.
    if (state_.categoryID && !runtime_.ledger().category(state_.categoryID)) state_.categoryID.reset();
    fillCategories();
    refresh();
}

void ReviewGroupCard::followMerchant() {
    if (!state_.merchantID || !name_) return;
    // Gone otherwise than by a merge, the field keeps the name shown, which "Save" files.
    const Merchant* now = runtime_.ledger().merchantNow(state_.merchantID);
    if (!now) return;
    state_.merchantID = now->id;
    if (now->name == state_.merchantName) return;
    state_.merchantName = now->name;
    name_->setText(q(now->name));
    if (!name_->hasFocus()) name_->setCursorPosition(0);
}

void ReviewGroupCard::setGroup(ReviewGroup group, bool categoriesChanged) {
    const bool same = group == group_;
    const bool newSuggestion = group.suggestion != group_.suggestion;
    if (group.example != group_.example) paymentService_ = PaymentServices::requiresPurpose(group.example);
    group_ = std::move(group);
    if (newSuggestion) {
        // While a filing of the card waits, it shows what was pressed: the new suggestion shows after a failure.
        if (isBusy()) {
            suggestionDue_ = true;
        } else {
            showSuggestion();
        }
    }
    if (!same || categoriesChanged) followLedger(categoriesChanged);
}

void ReviewGroupCard::load() {
    if (state_.loaded) return;
    state_.loaded = true;
    const std::optional<Suggestion>& suggestion = group_.suggestion;
    const bool suggestedName = suggestion && suggestion->merchantName;
    state_.merchantName = suggestedName ? *suggestion->merchantName : group_.displayName;
    state_.merchantID = merchantShowing(state_.merchantName, suggestedName ? &*suggestion : nullptr);
    if (isPaymentServiceGroup()) return;
    if (!suggestion) {
        state_.kind = group_.isMoneyIn ? TransactionKind::income : TransactionKind::expense;
        state_.categoryID.reset();
        return;
    }
    state_.categoryID = suggestion->categoryID;
    TransactionKind kind = suggestion->kind;
    if (kind == TransactionKind::unknown) kind = group_.isMoneyIn ? TransactionKind::income : TransactionKind::expense;
    state_.kind = kind;
    // A category of the other group than the kind lists is dropped, as a change of kind would.
    if (const LedgerCategory* category = runtime_.ledger().category(state_.categoryID)) {
        if (category->group != groupFor(kind)) state_.categoryID.reset();
    }
}

std::optional<UUID> ReviewGroupCard::merchantShowing(const std::string& name, const Suggestion* suggestion) const {
    if (name.empty()) return std::nullopt;
    const Ledger& ledger = runtime_.ledger();
    // The group's own merchant where it bears the name (the "Change…" editor shows the model's filing's merchant).
    if (const Merchant* own = ledger.merchant(group_.merchantID); own && own->name == name) return own->id;
    // A suggestion's as its "Approve" carries it; else the record that bears the name, if any.
    if (suggestion) return ShownFiling::ofSuggestion(*suggestion, ledger).merchantID;
    if (const Merchant* named = ledger.merchantNamed(name)) return named->id;
    return std::nullopt;
}

QPushButton* ReviewGroupCard::kindButton(TransactionKind kind) const {
    if (!kinds_) return nullptr;
    return qobject_cast<QPushButton*>(kinds_->button(static_cast<int>(kind)));
}

void ReviewGroupCard::build() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 4, 10, 4);
    column->setSpacing(12);

    // Header.
    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(3);
    title_ = ScreenParts::textLine(QString(), Theme::headlineFont(), this);
    title_->setObjectName(QStringLiteral("groupTitle"));
    titles->addWidget(title_);
    // The bank's text: selectable, at most two lines, never wider than the card.
    auto* example = new WrappingLabel(QString(), this);
    example->setMaximumLines(2);
    example->setTextFormat(Qt::PlainText);
    example->setForegroundRole(QPalette::PlaceholderText);
    example->setFont(Theme::monospaced(Theme::captionFont()));
    example->setTextInteractionFlags(Qt::TextSelectableByMouse);
    example_ = example;
    titles->addWidget(example_);
    detail_ = ScreenParts::secondary(QString(), Theme::captionFont(), this);
    detail_->setObjectName(QStringLiteral("groupDetail"));
    titles->addWidget(detail_);
    header->addLayout(titles, 1);
    total_ = new MoneyText(0, QString(), true, this);
    total_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    total_->setFont(Theme::withMonospacedDigits(Theme::withWeight(Theme::title3Font(), QFont::DemiBold)));
    total_->setObjectName(QStringLiteral("groupTotal"));
    header->addWidget(total_, 0, Qt::AlignTop);
    column->addLayout(header);

    // Suggestion banner.
    if (showsSuggestion_ && group_.suggestion) {
        banner_ = makeBanner();
        column->addWidget(banner_);
    }
    showGroup();

    // Editor, inside a place of its own where the focus of a held field waits.
    editorPlace_ = new QWidget(this);
    editorPlace_->setObjectName(QStringLiteral("editorPlace"));
    auto* place = new QVBoxLayout(editorPlace_);
    place->setContentsMargins(0, 0, 0, 0);
    auto* editor = new QWidget(editorPlace_);
    editor->setObjectName(QStringLiteral("editor"));
    editor_ = editor;
    if (isPaymentServiceGroup()) {
        buildZelleEditor(editor);
        auto* strip = new QScrollArea(editorPlace_);
        strip->setWidget(editor);
        strip->setWidgetResizable(true);
        strip->setFrameShape(QFrame::NoFrame);
        strip->viewport()->setAutoFillBackground(false);
        editor->setAutoFillBackground(false);
        strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        strip->setFixedHeight(editor->sizeHint().height() + 4);
        place->addWidget(strip);
    } else {
        buildStandardEditor(editor);
        place->addWidget(editor);
    }
    column->addWidget(editorPlace_);

    // Action row. Its own widget: while a filing waits, the focus of its Save waits on the row, inside the card.
    auto* actionRow = new QWidget(this);
    actionRow->setObjectName(QStringLiteral("actionRow"));
    actionRow_ = actionRow;
    auto* actions = new QHBoxLayout(actionRow);
    actions->setContentsMargins(0, 0, 0, 0);
    remember_ = new QCheckBox(QStringLiteral("Remember for similar transactions"), actionRow);
    remember_->setChecked(state_.remember);
    connect(remember_, &QCheckBox::toggled, this, [this](bool on) {
        state_.remember = on;
        markEdited();
        refresh();
    });
    actions->addWidget(remember_);
    actions->addStretch(1);
    show_ = new QPushButton(QStringLiteral("Show Transactions"), actionRow);
    connect(show_, &QPushButton::clicked, this, [this] {
        TransactionsFocus focus;
        focus.title = q(group_.displayName);
        focus.ids.insert(group_.transactionIDs.begin(), group_.transactionIDs.end());
        runtime_.setTransactionsFocus(focus);
        runtime_.setSection(AppSection::transactions);
    });
    actions->addWidget(show_);
    if (wantsAskButton()) {
        ask_ = makeAskButton(actionRow);
        actions->addWidget(ask_);
    }
    save_ = new SavingButton(QStringLiteral("Save"), actionRow);
    ScreenParts::accent(save_);
    save_->installEventFilter(this);
    connect(save_, &QPushButton::clicked, this, [this] { saveFilingInBackground(); });
    actions->addWidget(save_);
    column->addWidget(actionRow);

    rememberCaption_ = ScreenParts::caption(QString(), this);
    column->addWidget(rememberCaption_);
    refresh();
}

QWidget* ReviewGroupCard::makeBanner() {
    const Suggestion& suggestion = *group_.suggestion;
    const bool fromModel = suggestion.source == MatchMethod::ai;
    auto* banner = new ScreenParts::TintedPanel(&Theme::accent, 0.08, 8, this);
    banner->setObjectName(QStringLiteral("suggestionBanner"));
    auto* row = new QHBoxLayout(banner);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(10);
    auto* symbol = ScreenParts::symbol(fromModel ? "sparkles" : "lightbulb", 16,
                                       QString::fromUtf8(fromModel ? kStars : kLightbulb), banner);
    setInk(symbol, &Theme::accent);
    row->addWidget(symbol, 0, Qt::AlignTop);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    headline_ = ScreenParts::textLine(QString(), Theme::withWeight(Theme::calloutFont(), QFont::Medium), banner);
    headline_->setObjectName(QStringLiteral("suggestionHeadline"));
    lines->addWidget(headline_);
    reason_ = ScreenParts::caption(q(suggestion.reason), banner);
    reason_->setObjectName(QStringLiteral("suggestionReason"));
    lines->addWidget(reason_);
    row->addLayout(lines, 1);
    approve_ = new SavingButton(QStringLiteral("Approve"), banner);
    approve_->installEventFilter(this);
    connect(approve_, &QPushButton::clicked, this, [this] { approveSuggestion(); });
    row->addWidget(approve_, 0, Qt::AlignTop);
    return banner;
}

bool ReviewGroupCard::wantsAskButton() const {
    const bool modelSuggested = group_.suggestion && group_.suggestion->source == MatchMethod::ai;
    return showsSuggestion_ && ModelHooks::flag(runtime_, ModelHooks::kEnabledKey) &&
           !ModelHooks::unavailableReason(runtime_) && !modelSuggested;
}

QPushButton* ReviewGroupCard::makeAskButton(QWidget* row) {
    auto* ask = new QPushButton(QString::fromUtf8(kStars) + QStringLiteral(" Ask"), row);
    ask->setToolTip(modelWords("Ask %1 about this group"));
    ask->setEnabled(!ModelHooks::isSuggesting(runtime_));
    connect(ask, &QPushButton::clicked, this, [this] { ModelHooks::start(runtime_, {group_}); });
    return ask;
}

void ReviewGroupCard::showSuggestion() {
    suggestionDue_ = false;
    // The banner, made again in its place above the editor. The focus on the old one's Approve goes to the new one's,
    // drawn where the old one was; with no banner any more, it waits on the page, nothing scrolling (never in the
    // merchant field, which the user did not choose).
    if (showsSuggestion_) {
        QWidget* old = banner_;
        banner_ = nullptr;
        headline_ = nullptr;
        reason_ = nullptr;
        approve_ = nullptr;
        auto* column = static_cast<QVBoxLayout*>(layout());
        // The model's answer coming in is no write of the user's: with the focus off the page, the page holds the
        // card where it is drawn; a control with the focus keeps its place (Shell/FieldPlace.h).
        if (group_.suggestion && group_.suggestion->source == MatchMethod::ai) FieldPlace::holdPart(this);
        if (group_.suggestion) {
            banner_ = makeBanner();
            // After the header, where the banner always is.
            column->insertWidget(1, banner_);
            TabOrder::placeAfter(editorPlace_->previousInFocusChain(), banner_);
            banner_->show();
        }
        if (old) {
            column->removeWidget(old);
            FocusHandover::replace(old, banner_);
        }
    }
    // Ask goes once the model suggested for the group, and comes back when its suggestion is another's again. A focus
    // on Ask (given back as its run ended) waits on the action row that held it, where a focus waits beside Ask while
    // the run goes: the card keeps it, and the next key lands on no control the user did not choose.
    const bool wantsAsk = wantsAskButton();
    if (!wantsAsk && ask_) {
        QPushButton* old = std::exchange(ask_, nullptr);
        actionRow_->layout()->removeWidget(old);
        FocusHandover::remove(old, actionRow_);
    } else if (wantsAsk && !ask_) {
        ask_ = makeAskButton(actionRow_);
        auto* actions = static_cast<QHBoxLayout*>(actionRow_->layout());
        actions->insertWidget(actions->indexOf(save_), ask_);
        TabOrder::placeAfter(save_->previousInFocusChain(), ask_);
        ask_->show();
    }
    // A card never touched loads again from the new suggestion; what was typed or chosen stays.
    if (!state_.edited) {
        state_.loaded = false;
        load();
        filling_ = true;
        if (name_->text() != q(state_.merchantName)) {
            name_->setText(q(state_.merchantName));
            if (!name_->hasFocus()) name_->setCursorPosition(0);
        }
        if (QPushButton* chosen = kindButton(state_.kind)) chosen->setChecked(true);
        filling_ = false;
        fillCategories();
    }
    showGroup();
    refresh();
}

void ReviewGroupCard::buildEditorRow(QWidget* editor, const QString& placeholder, int nameMinimum, int nameMaximum,
                                     const std::function<void(QHBoxLayout& row)>& middle) {
    auto* row = new QHBoxLayout(editor);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    name_ = new QLineEdit(q(state_.merchantName), editor);
    // A name longer than the field shows its start, not its end.
    name_->setCursorPosition(0);
    name_->setPlaceholderText(placeholder);
    name_->setMinimumWidth(nameMinimum);
    name_->setMaximumWidth(nameMaximum);
    connect(name_, &QLineEdit::textEdited, this, [this](const QString& text) {
        state_.merchantName = ScreenParts::s(text);
        // A name the user typed is the user's own, whatever record bore the name the field was filled with.
        state_.merchantID.reset();
        markEdited();
    });
    row->addWidget(name_);
    middle(*row);
    category_ = new FittingCombo(editor);
    connect(category_, &QComboBox::activated, this, [this](int index) {
        const QString text = category_->itemData(index).toString();
        state_.categoryID = text.isEmpty() ? std::nullopt : UUID::parse(ScreenParts::s(text));
        markEdited();
        refresh();
    });
    row->addWidget(category_);
    row->addStretch(1);
    fillCategories();
}

void ReviewGroupCard::buildStandardEditor(QWidget* editor) {
    buildEditorRow(editor, QStringLiteral("Merchant"), 180, 260, [this, editor](QHBoxLayout& row) {
        auto* segments = new KindChooser(editor);
        segments->setFixedWidth(240);
        kinds_ = segments->group();
        if (QPushButton* chosen = segments->button(state_.kind)) chosen->setChecked(true);
        connect(kinds_, &QButtonGroup::idClicked, this, [this](int id) {
            setKind(static_cast<TransactionKind>(id));
            markEdited();
        });
        row.addWidget(segments);
    });
    category_->setMaximumWidth(220);
}

void ReviewGroupCard::buildZelleEditor(QWidget* editor) {
    buildEditorRow(editor, QStringLiteral("Name"), 160, 220, [this, editor](QHBoxLayout& row) {
        auto* treatment = new FittingCombo(editor);
        treatment->fitToItems(260);
        treatment_ = treatment;
        treatment_->addItem(QStringLiteral("What was this for?"), -1);
        for (ZelleChoice choice : zelleChoices(group_.isMoneyIn)) {
            treatment_->addItem(q(label(choice)), static_cast<int>(choice));
            if (state_.zelleChoice == choice) treatment_->setCurrentIndex(treatment_->count() - 1);
        }
        connect(treatment_, &QComboBox::activated, this, [this](int index) {
            const int value = treatment_->itemData(index).toInt();
            const std::optional<ZelleChoice> choice =
                value < 0 ? std::nullopt : std::optional<ZelleChoice>(static_cast<ZelleChoice>(value));
            if (choice != state_.zelleChoice) state_.categoryID.reset();
            state_.zelleChoice = choice;
            markEdited();
            fillCategories();
            refresh();
        });
        row.addWidget(treatment_);
    });
    // The answer's pop-up takes the width its longest choice needs; the category gives up what the row then lacks,
    // shortening a long name (whole in its tooltip) rather than running past the card.
    category_->setMinimumWidth(120);
    category_->setMaximumWidth(200);
}

void ReviewGroupCard::fillCategories() {
    if (!category_) return;
    filling_ = true;
    category_->clear();
    category_->addItem(QStringLiteral("Choose\u2026"), QString());
    std::optional<CategoryGroup> wanted;
    if (isPaymentServiceGroup()) {
        if (state_.zelleChoice && needsCategory(*state_.zelleChoice)) wanted = categoryGroup(*state_.zelleChoice);
    } else {
        wanted = groupFor(state_.kind);
    }
    if (wanted) {
        for (const LedgerCategory& category : runtime_.ledger().categories) {
            if (category.group != *wanted) continue;
            category_->addItem(q(category.name), q(category.id.text()));
            if (state_.categoryID == category.id) category_->setCurrentIndex(category_->count() - 1);
        }
    }
    filling_ = false;
}

void ReviewGroupCard::setKind(TransactionKind kind) {
    if (const LedgerCategory* category = runtime_.ledger().category(state_.categoryID)) {
        if (category->group != groupFor(kind)) state_.categoryID.reset();
    }
    state_.kind = kind;
    fillCategories();
    refresh();
}

bool ReviewGroupCard::canSave() const {
    if (isPaymentServiceGroup()) {
        if (!state_.zelleChoice) return false;
        return !needsCategory(*state_.zelleChoice) || state_.categoryID.has_value();
    }
    return state_.kind == TransactionKind::transfer || state_.categoryID.has_value();
}

void ReviewGroupCard::refresh() {
    if (category_) {
        if (isPaymentServiceGroup()) {
            category_->setVisible(state_.zelleChoice && needsCategory(*state_.zelleChoice));
        } else {
            category_->setVisible(state_.kind != TransactionKind::transfer);
        }
    }
    // The pressed button reads "Saving…" at its own width while its filing waits its turn or is written; either
    // filing holds both buttons. Disabled, a button that holds the focus would pass it down the Tab chain (to the
    // next card's name field, where the next keys would land, and the page would scroll to it): the focus waits
    // beside it, inside the card, and comes back after a failure; once the group is filed the next card takes it.
    if (save_) {
        save_->setSaving(filing_);
        FocusHold::setEnabled(save_, canSave() && !isBusy() && !held_);
    }
    if (approve_) {
        approve_->setSaving(approving_);
        FocusHold::setEnabled(approve_, !isBusy() && !held_);
    }
    // What is being written stays on screen as it was pressed: the editor and the switch are held until the outcome.
    // A field with the focus leaves it on the editor's place, inside the card, and gets it back after a failure.
    if (editor_) FocusHold::setEnabled(editor_, !isBusy(), editorPlace_);
    if (remember_) FocusHold::setEnabled(remember_, !isBusy());
    if (isBusy() != toldBusy_) {
        toldBusy_ = isBusy();
        emit busyChanged(toldBusy_);
    }
    if (suggestionDue_ && !isBusy()) {
        showSuggestion();
        return;
    }
    if (recordsDue_ && !isBusy()) {
        // What changed while the filing waited shows now that it is over.
        recordsDue_ = false;
        followLedger(std::exchange(categoriesDue_, false));
    }
    if (rememberCaption_) {
        rememberCaption_->setText(
            state_.remember
                ? QStringLiteral("Mossbridge will file this bank text the same way from now on, including in future "
                                 "imports. You can change it under Rules & Merchants.")
                : QStringLiteral("Only these transactions change."));
    }
}

void ReviewGroupCard::markEdited() {
    if (!filling_) state_.edited = true;
}

LedgerDelta ReviewGroupCard::file(Ledger& ledger, const std::vector<UUID>& ids, const ReviewCardState& state,
                                  const ShownFiling& shown, bool paymentService, Date now) {
    // The merchant record the field showed, as it is now (renamed, or the one it was merged into), named in the label;
    // else the name as typed, found or made by the engine.
    const Merchant* merchant = merchantAsShown(ledger, shown);
    const std::string label = "Review " + (merchant ? merchant->name : state.merchantName);
    if (paymentService) {
        const ZelleChoice choice = *state.zelleChoice;
        const std::optional<UUID> category = needsCategory(choice) ? state.categoryID : std::nullopt;
        if (merchant)
            return classifyZelleUnder(ledger, ids, merchant->id, choice, category, state.remember, label, now);
        return ledger.classifyZelle(ids, state.merchantName, choice, category, state.remember, label, now);
    }
    const std::optional<UUID> category = state.kind == TransactionKind::transfer ? std::nullopt : state.categoryID;
    if (merchant) return ledger.classifyUnder(ids, merchant->id, state.kind, category, state.remember, label, now);
    return ledger.classify(ids, state.merchantName, state.kind, category, state.remember, label, now);
}

LedgerEdit ReviewGroupCard::filingEdit() const {
    const QString what = "the filing of " + QString::fromStdString(state_.merchantName.empty() ? group_.displayName
                                                                                             : state_.merchantName);
    // The category chosen is the record the menu shows: deleted before the filing's turn, nothing is filed.
    ShownFiling chosen;
    const bool categorized = isPaymentServiceGroup() ? state_.zelleChoice && needsCategory(*state_.zelleChoice)
                                                     : state_.kind != TransactionKind::transfer;
    if (categorized && state_.categoryID) {
        chosen.categoryID = state_.categoryID;
        const bool shown = category_ && category_->currentData().toString() == q(state_.categoryID->text());
        const LedgerCategory* known = runtime_.ledger().category(state_.categoryID);
        chosen.categoryName = shown ? ScreenParts::s(category_->currentText()) : known ? known->name : std::string();
    }
    // The merchant the field was filled with is that record until the user edits the name; gone otherwise than by a
    // merge, the name shown is filed.
    chosen.merchantID = state_.merchantID;
    chosen.merchantName = state_.merchantName;
    chosen.nameIfGone = true;
    FilingPress press;
    press.what = what;
    LedgerEdit change(what, QStringLiteral("review filing|group:") + QString::fromStdString(group_.id),
                      [ids = group_.transactionIDs, state = state_, paymentService = isPaymentServiceGroup(), chosen,
                       press, now = runtime_.now()](Ledger& ledger) {
                          refuseWhatIsGone(ledger, chosen, press);
                          return file(ledger, ids, state, chosen, paymentService, now);
                      });
    // Named by the group, so that filing it again takes a failure away however many transactions it holds; filed
    // again with another merchant typed, it is another try, which makes a merchant of its own.
    change.sameTry = QString::fromStdString(state_.merchantName).trimmed().toCaseFolded();
    return change;
}

bool ReviewGroupCard::eventFilter(QObject* watched, QEvent* event) {
    if (watched == save_ || watched == approve_) {
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
            pressedByKeyboard_ = false;
        } else if (event->type() == QEvent::KeyPress) {
            pressedByKeyboard_ = true;
        }
    }
    return QGroupBox::eventFilter(watched, event);
}

void ReviewGroupCard::setHeld(bool held) {
    if (held == held_) return;
    held_ = held;
    refresh();
}

bool ReviewGroupCard::saveFiling() {
    if (!canSave() || isBusy() || held_) return false;
    filing_ = true;
    filedByPress_ = true;
    refresh();
    runtime_.edit(filingEdit(), this, [this](bool saved) {
        filing_ = false;
        filedByPress_ = saved;
        if (saved && onSave_) onSave_();
        refresh();
    });
    return true;
}

void ReviewGroupCard::saveFilingInBackground() {
    if (!canSave() || isBusy() || held_) return;
    filing_ = true;
    filedByPress_ = true;
    refresh();
    // Remembering a filing reads every transaction's bank text: on a large ledger that is the write thread's part.
    // The filing belongs to the runtime's queue, not to the card, so that leaving the screen meanwhile still saves
    // it; it waits for any write before it and files the group over the ledger that write left.
    LedgerEdit change = filingEdit();
    change.away = true;
    runtime_.edit(std::move(change), this, [this](bool saved) {
        filing_ = false;
        filedByPress_ = saved;
        if (saved && onSave_) onSave_();
        refresh();
        emit filed(saved);
    });
}

bool ReviewGroupCard::approveSuggestion() {
    if (isBusy() || held_) return false;
    approving_ = true;
    filedByPress_ = true;
    refresh();
    // The suggestion the banner shows is what is approved, whatever lands on the group's rows before its turn.
    ShownFilings shown;
    if (shownSuggestion_ && group_.suggestion) {
        for (const UUID& id : group_.transactionIDs) shown.emplace_back(id, *shownSuggestion_);
    }
    const QString what = "the approval of the suggestion for " + QString::fromStdString(group_.displayName);
    LedgerEdit change(what, QStringLiteral("review approval|group:") + QString::fromStdString(group_.id),
                      [shown = std::move(shown), remember = state_.remember, what, now = runtime_.now()](
                          Ledger& ledger) { return approveAsShown(ledger, shown, remember, what, now); });
    runtime_.edit(std::move(change), this, [this](bool saved) {
        approving_ = false;
        filedByPress_ = saved;
        refresh();
    });
    return true;
}

}  // namespace mossbridge
