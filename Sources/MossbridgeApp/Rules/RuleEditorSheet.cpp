#include "Rules/RuleEditorSheet.h"

#include <unicode/regex.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <utility>
#include <vector>

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringList>
#include <QtConcurrent/QtConcurrent>

#include "Appearance/LiveInk.h"
#include "Appearance/StyledViews.h"
#include "Appearance/Theme.h"
#include "Controls/FittingCombo.h"
#include "Shell/FocusHold.h"
#include "Controls/ScreenParts.h"
#include "Controls/SheetFocus.h"
#include "Controls/SheetGrowth.h"
#include "Controls/SheetSave.h"
#include "Review/RuleText.h"
#include "Controls/HeldColumn.h"
#include "Runtime/LedgerRuntime.h"
#include "Values/LocalDate.h"
#include "Values/TextUtil.h"

namespace mossbridge {

using ScreenParts::q;
using ScreenParts::s;

namespace {

// Trims white space other than line breaks from both ends.
QString trimmedKeepingBreaks(const QString& text) {
    auto isTrimmed = [](QChar c) { return c.isSpace() && c != QLatin1Char('\n') && c != QLatin1Char('\r'); };
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isTrimmed(text[start])) ++start;
    while (end > start && isTrimmed(text[end - 1])) --end;
    return text.mid(start, end - start);
}

QString idListText(const std::vector<UUID>& ids) {
    QStringList texts;
    for (const UUID& id : ids) texts << q(id.text());
    return texts.join(QLatin1Char(','));
}

std::vector<UUID> idListFrom(const QString& text) {
    std::vector<UUID> ids;
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (auto id = UUID::parse(s(part))) ids.push_back(*id);
    }
    return ids;
}

ErrorLabel* errorLabel(QWidget* parent) {
    auto* label = new ErrorLabel(QString(), parent);
    label->hide();
    return label;
}

// The form's scroll area. It keeps the field that has the focus whole in view: when the field takes the focus,
// however it came to it (Tab, Shift+Tab, a click, the sheet opening); at each key typed into it; and when the form's
// room or content changes under it. As a field takes the focus, the lines that belong to it (its caption, its
// message, or the line kept for its message) come into view with it, and so does a little of what is
// around it when the form has the room (a field that arrives already in view with its lines moves nothing); a message that may come under the field (a bound's) has its room brought into
// view with it while it does not show, so that it shows with the field when it comes. While it is typed in, a field in
// view stays where it is: a message appearing under it never scrolls it away from the pointer, and the form keeps
// where it is scrolled (`HeldColumn`) until the field is left, whatever the room beside it does. Nothing else scrolls
// the form: scrolled away by the user, it stays so until the next key.
class FormArea : public QScrollArea {
public:
    explicit FormArea(QWidget* parent) : QScrollArea(parent) {
        // The range changes whenever the form's room or its content does, once both have their new size.
        connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] {
            if (QWidget* focused = window()->focusWidget()) bringIntoView(focused, false);
        });
        // The bar stands whether the form scrolls or not, so that the fields keep their width, and so their
        // places, as the box's room comes and goes.
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    }

    // Watches every field of the form, once it is in place; `margin` is how much of what is around a field shows
    // with it where the form has the room.
    void watchFields(int margin) {
        margin_ = margin;
        for (QWidget* field : widget()->findChildren<QWidget*>()) {
            if (field->focusPolicy() != Qt::NoFocus) field->installEventFilter(this);
        }
    }

    // `lines` come into view with `field` while they show; the room of `message`, right under the field, comes into
    // view with it while the message does not show.
    void keepWith(QWidget* field, QWidgetList lines, QWidget* message = nullptr) {
        companions_.push_back({field, std::move(lines), message});
    }

    // Where `field` ends in the form's content, with the lines that come into view with it and the room of its
    // message: what must stay in the form's view under the field while it is in use.
    int keptBottom(QWidget* field) const { return withLines(field).bottom(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != widget() && watched->isWidgetType()) {
            if (event->type() == QEvent::FocusIn) {
                bringIntoView(static_cast<QWidget*>(watched), true);
            } else if (event->type() == QEvent::FocusOut) {
                // A menu's list or another window taking the focus for a while leaves the field in use.
                const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
                if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) {
                    if (auto* column = qobject_cast<HeldColumn*>(widget())) column->letGo();
                }
            } else if (event->type() == QEvent::KeyPress) {
                const int key = static_cast<QKeyEvent*>(event)->key();
                const bool modifierAlone = key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt ||
                                           key == Qt::Key_Meta || key == Qt::Key_AltGr;
                if (!modifierAlone) bringIntoView(static_cast<QWidget*>(watched), false);
            }
        }
        return QScrollArea::eventFilter(watched, event);
    }

    // Tab and Shift+Tab only move the focus: the field that takes it comes into view as every field does, with its
    // lines, rather than by the scroll area's own rule.
    bool focusNextPrevChild(bool next) override { return QWidget::focusNextPrevChild(next); }

private:
    struct Companions {
        QWidget* field;
        QWidgetList lines;
        QWidget* message;
    };

    // The field and what comes into view with it, in the content's pixels.
    QRect withLines(QWidget* field) const {
        QWidget* content = widget();
        auto placeOf = [content](const QWidget* part) {
            return QRect(part->mapTo(content, QPoint(0, 0)), part->size());
        };
        QRect whole = placeOf(field);
        for (const Companions& companions : companions_) {
            if (companions.field != field) continue;
            for (const QWidget* line : companions.lines) {
                if (line->isVisibleTo(content)) whole |= placeOf(line);
            }
            if (companions.message && !companions.message->isVisibleTo(content)) {
                const QWidget* message = companions.message;
                const int height = message->hasHeightForWidth() ? message->heightForWidth(field->width())
                                                                : message->sizeHint().height();
                whole.setBottom(std::max(whole.bottom(), placeOf(field).bottom() + margin_ + height));
            }
        }
        return whole;
    }

    // `arriving`: the field is taking the focus, rather than being typed in or having the form change around it.
    void bringIntoView(QWidget* field, bool arriving) {
        QWidget* content = widget();
        if (!content || !content->isAncestorOf(field) || !field->isVisibleTo(content)) return;
        const QRect own(field->mapTo(content, QPoint(0, 0)), field->size());
        const int shown = viewport()->height();
        const int top = verticalScrollBar()->value();
        if (!arriving && own.top() >= top && own.bottom() < top + shown) return;
        const QRect whole = withLines(field);
        // Already in view with its lines: nothing in view moves at a change of focus.
        if (arriving && whole.top() >= top && whole.bottom() < top + shown) return;
        QRect wanted = whole.adjusted(0, -margin_, 0, margin_);
        if (wanted.height() > shown) wanted = whole;
        QScrollBar* bar = verticalScrollBar();
        int value = bar->value();
        if (wanted.height() > shown || wanted.top() < value) {
            value = wanted.top();
        } else if (wanted.bottom() >= value + shown) {
            value = wanted.bottom() + 1 - shown;
        }
        bar->setValue(value);
    }

    int margin_ = 0;
    std::vector<Companions> companions_;
};

}  // namespace

// The room of the box of what the rule would do. It asks for the height the box needs now, at the width of the form
// beside it, as far as `limit` allows (the room under the field in use, which it never takes): a box that loses
// lines gives that room to the form above it rather than leave a blank band over the buttons (the form keeps where it
// is scrolled meanwhile, so no field moves). Short of that height the room gives way, down to the box's summary, and
// the rest of the box scrolls in it.
class RuleEditorSheet::PreviewRoom : public QScrollArea {
public:
    PreviewRoom(QGroupBox* box, QWidget* alongside, std::function<int()> limit, QWidget* parent)
        : QScrollArea(parent), box_(box), alongside_(alongside), limit_(std::move(limit)) {
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setFocusPolicy(Qt::NoFocus);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
        auto* content = new BoxHolder(this);
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        box->setParent(content);
        column->addWidget(box);
        column->addStretch(1);
        setWidget(content);
    }

    // Fits the room to what the box needs now; called as its lines change. `extra`: room the sheet is about to
    // gain under the form, on top of the limit.
    void fit(int extra = 0) {
        const QWidget* content = widget();
        const int width = alongside_->width();
        const int needed = content->hasHeightForWidth() ? content->heightForWidth(width) : content->sizeHint().height();
        // The summary is the box's first line.
        int floor = box_->contentsMargins().top() + box_->contentsMargins().bottom();
        if (const QLayout* lines = box_->layout()) {
            floor += lines->contentsMargins().top() + lines->contentsMargins().bottom();
            if (QLayoutItem* summary = lines->itemAt(0)) floor += summary->sizeHint().height();
        }
        // The summary shows whatever the limit; what the limit leaves of it is `shortBy()`.
        const int limit = limit_() + extra;
        const int room = std::min(needed, std::max(limit, floor));
        needed_ = needed;
        if (room == room_ && floor == floor_) return;
        room_ = room;
        floor_ = floor;
        updateGeometry();
    }

    // The height the box needs now, and the least it shows (its summary), whatever the limit.
    int needed() const { return needed_; }
    int floor() const { return floor_; }

    QSize sizeHint() const override { return {QScrollArea::sizeHint().width(), room_}; }
    QSize minimumSizeHint() const override {
        return {QScrollArea::minimumSizeHint().width(), std::min(floor_, room_)};
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QScrollArea::resizeEvent(event);
        // Narrower, the box's sentences may take more lines.
        if (event->size().width() != event->oldSize().width()) fit();
    }

private:
    // Its least height is the box's at the width it is given: the box's own least height is at its narrowest, where
    // its sentences wrap onto more lines, and would make the room scroll a box that fits.
    class BoxHolder : public QWidget {
    public:
        using QWidget::QWidget;
        QSize minimumSizeHint() const override {
            const QSize least = QWidget::minimumSizeHint();
            return hasHeightForWidth() ? QSize(least.width(), 0) : least;
        }
    };

    QGroupBox* box_;
    QWidget* alongside_;
    std::function<int()> limit_;
    int room_ = 0;
    int floor_ = 0;
    int needed_ = 0;
};

RuleEditorSheet::RuleEditorSheet(LedgerRuntime& runtime, RuleDraft draft, QWidget* parent)
    : QDialog(parent), runtime_(runtime), guard_(runtime), draft_(std::move(draft)) {
    setObjectName(QStringLiteral("ruleEditor"));
    setWindowTitle(draft_.isNew ? QStringLiteral("New rule") : QStringLiteral("Edit rule"));
    SheetFocus::startInFirstField(this);
    setMinimumSize(560, 460);
    resize(640, 640);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    column->addWidget(new PageHeader(
        windowTitle(),
        QStringLiteral("When a transaction matches, Mossbridge files it this way. Rules apply to imports from now on "
                       "and to everything you haven't set by hand."),
        this));

    // The form scrolls on its own, so a short window never squeezes a field; the preview stands under it, and the
    // field that has the focus is kept in view.
    auto* scroll = new FormArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new HeldColumn(scroll);
    fields_ = body;
    auto* bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(16);
    auto* form = new QFormLayout;
    name_ = new QLineEdit(this);
    name_->setPlaceholderText(QStringLiteral("e.g. Car payment"));
    form->addRow(QStringLiteral("Name"), name_);
    form->addRow(ScreenParts::textLine(QStringLiteral("When"), Theme::headlineFont(), this));
    match_ = new FittingCombo(this);
    for (TextMatch m : {TextMatch::contains, TextMatch::startsWith, TextMatch::exact, TextMatch::regex}) {
        match_->addItem(q(label(m)), static_cast<int>(m));
    }
    form->addRow(QStringLiteral("Bank text"), match_);
    pattern_ = new QLineEdit(this);
    pattern_->setPlaceholderText(QStringLiteral("e.g. AUTOLOAN PAYMENT"));
    form->addRow(QStringLiteral("Text"), pattern_);
    // The pattern's one message has its line kept under the field, shown or not, so it comes without moving the
    // field typed in.
    regexError_ = errorLabel(this);
    regexError_->setObjectName(QStringLiteral("patternError"));
    regexError_->setMessage(QStringLiteral("That pattern isn't valid."));
    auto* patternLine = new QWidget(this);
    auto* patternLineColumn = new QVBoxLayout(patternLine);
    patternLineColumn->setContentsMargins(0, 0, 0, 0);
    patternLineColumn->addWidget(regexError_);
    patternLine->setMinimumHeight(regexError_->sizeHint().height());
    form->addRow(QString(), patternLine);
    account_ = new FittingCombo(this);
    form->addRow(QStringLiteral("Account"), account_);
    direction_ = new FittingCombo(this);
    for (AmountDirection d : {AmountDirection::any, AmountDirection::moneyIn, AmountDirection::moneyOut}) {
        direction_->addItem(q(label(d)), static_cast<int>(d));
    }
    form->addRow(QStringLiteral("Direction"), direction_);
    auto* bounds = new QHBoxLayout;
    auto* lower = new QVBoxLayout;
    minimum_ = new QLineEdit(this);
    minimum_->setObjectName(QStringLiteral("minimum"));
    minimumError_ = errorLabel(this);
    QLabel* lowerCaption = ScreenParts::secondary(QStringLiteral("At least (optional)"), Theme::bodyFont(), this);
    lower->addWidget(lowerCaption);
    lower->addWidget(minimum_);
    lower->addWidget(minimumError_);
    auto* upper = new QVBoxLayout;
    maximum_ = new QLineEdit(this);
    maximum_->setObjectName(QStringLiteral("maximum"));
    maximumError_ = errorLabel(this);
    QLabel* upperCaption = ScreenParts::secondary(QStringLiteral("At most (optional)"), Theme::bodyFont(), this);
    upper->addWidget(upperCaption);
    upper->addWidget(maximum_);
    upper->addWidget(maximumError_);
    // Two columns of one width, their lines at the top: a sentence under one bound moves neither field.
    lower->addStretch(1);
    upper->addStretch(1);
    bounds->addLayout(lower, 1);
    bounds->addLayout(upper, 1);
    form->addRow(QStringLiteral("Amount"), bounds);
    form->addRow(ScreenParts::textLine(QStringLiteral("Then"), Theme::headlineFont(), this));
    merchant_ = new QLineEdit(this);
    form->addRow(QStringLiteral("Merchant (optional)"), merchant_);
    outcome_ = new FittingCombo(this);
    outcome_->addItem(QStringLiteral("Merchant only"), static_cast<int>(Outcome::keep));
    outcome_->addItem(QStringLiteral("Spending"), static_cast<int>(Outcome::expense));
    outcome_->addItem(QStringLiteral("Income"), static_cast<int>(Outcome::income));
    outcome_->addItem(QStringLiteral("Transfer"), static_cast<int>(Outcome::transfer));
    form->addRow(QStringLiteral("File as"), outcome_);
    category_ = new FittingCombo(this);
    categoryLabel_ = new QLabel(QStringLiteral("Category"), this);
    form->addRow(categoryLabel_, category_);
    bodyColumn->addLayout(form);
    bodyColumn->addStretch(1);
    scroll->setWidget(body);
    scroll->setObjectName(QStringLiteral("ruleForm"));
    // However short the sheet, the form keeps two rows: the field typed in and the line under it (the message under
    // the text). Above that the form gives way before the box does.
    const int spacing = std::max(form->verticalSpacing(), 0);
    scroll->setMinimumHeight(2 * (name_->sizeHint().height() + spacing));
    column->addWidget(scroll, 1);
    form_ = scroll;
    scroll->watchFields(spacing);
    scroll->keepWith(pattern_, {patternLine});
    scroll->keepWith(minimum_, {lowerCaption, minimumError_}, minimumError_);
    scroll->keepWith(maximum_, {upperCaption, maximumError_}, maximumError_);

    // The box's room: shown with the box.
    previewBox_ = ScreenParts::sectionBox(QStringLiteral("What this rule would do"), 6, this);
    previewBox_->setObjectName(QStringLiteral("rulePreview"));
    previewLines_ = ScreenParts::columnOf(previewBox_);
    previewBox_->installEventFilter(this);
    previewPlace_ = new PreviewRoom(
        previewBox_, scroll, [this, scroll] { return std::min(roomUnderField(scroll), roomUnderForm()); }, this);
    previewPlace_->setObjectName(QStringLiteral("previewPlace"));
    previewPlace_->hide();
    column->addWidget(previewPlace_);

    auto* buttons = new QHBoxLayout;
    if (!draft_.isNew) {
        delete_ = new SavingButton(QStringLiteral("Delete Rule"), this);
        setInk(delete_, &Theme::red, QPalette::ButtonText);
        delete_->setAutoDefault(false);
        connect(delete_, &QPushButton::clicked, this, [this] { deleteRule(); });
        buttons->addWidget(delete_);
    }
    buttons->addStretch(1);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setAutoDefault(false);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel_);
    save_ = new SavingButton(draft_.isNew ? QStringLiteral("Add Rule") : QStringLiteral("Save"), this);
    save_->setAutoDefault(false);
    ScreenParts::accent(save_);
    connect(save_, &QPushButton::clicked, this, [this] { saveRule(); });
    buttons->addWidget(save_);
    column->addLayout(buttons);
    buttonRow_ = buttons;
    saving_ = new SheetSave(runtime_, this);
    saving_->setButtons(save_, cancel_);
    // "Delete Rule" is a save of the sheet too: pressed, it reads "Saving…" itself and holds the last button.
    saving_->addAction(delete_);
    saving_->hold(fields_);
    connect(saving_, &SheetSave::changed, this, &RuleEditorSheet::holdWhileSaving);

    previewTimer_.setSingleShot(true);
    previewTimer_.setInterval(kPreviewDelayMs);
    connect(&previewTimer_, &QTimer::timeout, this, &RuleEditorSheet::startPreview);
    connect(&previewWatcher_, &QFutureWatcher<RulePreview>::finished, this, [this] {
        previewRunning_ = false;
        const RulePreview preview = previewWatcher_.result();
        if (shownGeneration_ != previewGeneration_) {
            // An edit arrived while this ran: compute again for what the fields say now, once typing pauses.
            if (!previewTimer_.isActive()) startPreview();
            return;
        }
        showPreview(preview);
    });

    // Sized for a few characters rather than their longest name, so that a long account or category name neither
    // widens the sheet nor cuts the labels beside them.
    for (QComboBox* menu : {account_, category_}) {
        menu->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        menu->setMinimumContentsLength(12);
    }
    load();
    for (QLineEdit* field : {name_, pattern_, minimum_, maximum_, merchant_}) {
        connect(field, &QLineEdit::textChanged, this, &RuleEditorSheet::fieldsChanged);
    }
    for (QComboBox* menu : {match_, account_, direction_, category_}) {
        connect(menu, &QComboBox::currentIndexChanged, this, &RuleEditorSheet::fieldsChanged);
    }
    connect(outcome_, &QComboBox::currentIndexChanged, this, [this] {
        fillCategories();
        fieldsChanged();
    });
    connect(merchant_, &QLineEdit::textEdited, this, [this] {
        // A name typed is the user's own, whatever merchant bore the name the field was filled with.
        merchantRecord_.reset();
        merchantRecordName_.clear();
    });
    connect(account_, &QComboBox::activated, this, [this] {
        // Chosen again: the account that went is no longer what the sheet saves.
        goneAccount_ = {};
        if (std::exchange(refusalShown_, false)) runtime_.clearNotice(refusalKey());
    });
    connect(&runtime_, &LedgerRuntime::ledgerChanged, this, [this] {
        // While a save of the sheet waits, its pickers keep drawing what was pressed; they follow after the outcome.
        const bool shownRecords =
            runtime_.lastChange().touchesAny({RecordKind::account, RecordKind::category, RecordKind::merchant});
        if (saving_->isPending()) {
            followDue_ = followDue_ || shownRecords;
        } else if (shownRecords) {
            followLedger();
        }
        fieldsChanged();
    });
    fieldsChanged();
}

void RuleEditorSheet::followLedger() {
    followDue_ = false;
    const Ledger& ledger = runtime_.ledger();
    // A single account chosen that was deleted since the picker showed it: named as shown, before the rows follow.
    const QString chosen = account_->currentData().toString();
    if (account_->currentIndex() >= accountOwnRows_ && !chosen.isEmpty() && !ledger.account(UUID::parse(s(chosen)))) {
        goneAccount_ = GoneChoice{QStringLiteral("account"), account_->currentText()};
    }
    fillAccounts();
    fillCategories();
    // The merchant the field was filled with, by the name it bears now, or that of the one it was merged into; gone
    // otherwise, the field keeps the name shown, which the rule files under.
    if (const Merchant* now = ledger.merchantNow(merchantRecord_)) {
        if (now->id != *merchantRecord_ || now->name != merchantRecordName_) {
            merchantRecord_ = now->id;
            merchantRecordName_ = now->name;
            merchant_->setText(q(now->name));
            if (!merchant_->hasFocus()) merchant_->setCursorPosition(0);
        }
    } else {
        merchantRecord_.reset();
    }
}

QString RuleEditorSheet::refusalKey() const { return QStringLiteral("rule refusal|") + q(draft_.rule.id.text()); }

QString RuleEditorSheet::goneRefusal() const {
    if (goneAccount_.isEmpty() || account_->currentIndex() != 0) return {};
    return goneAccount_.sentence(QStringLiteral("the rule"));
}


// A preview still running when the sheet closes works on its own copies and finishes unobserved: closing never
// waits for it. A refusal the sheet put on the bar goes with the sheet.
RuleEditorSheet::~RuleEditorSheet() {
    if (refusalShown_) runtime_.clearNotice(refusalKey());
}

bool RuleEditorSheet::eventFilter(QObject* watched, QEvent* event) {
    if (watched == previewBox_ && (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show)) {
        // Lines just added are laid out before they show: the room only ever grows to what the box asks for.
        fitPreview(true);
    }
    return QDialog::eventFilter(watched, event);
}

void RuleEditorSheet::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    if (!previewPlace_) return;
    // Made shorter, the sheet gives the box less room under the field in use; the field comes into view if the
    // sheet's edge came past it.
    fitPreview(false);
}

int RuleEditorSheet::roomUnderField(const QScrollArea* form) const {
    auto* area = static_cast<const FormArea*>(form);
    QWidget* focused = QApplication::focusWidget();
    const QWidget* content = area->widget();
    if (!buttonRow_ || !focused || !content || !content->isAncestorOf(focused) || !focused->isVisibleTo(content)) {
        return std::numeric_limits<int>::max();
    }
    const QWidget* view = area->viewport();
    const int viewTop = view->mapTo(this, QPoint(0, 0)).y();
    const int fieldTop = focused->mapTo(this, QPoint(0, 0)).y();
    // A field scrolled out of view below is brought back by the next key, not held where it is not seen.
    if (fieldTop >= viewTop + view->height()) return std::numeric_limits<int>::max();
    const int below = std::max(content->mapTo(this, QPoint(0, area->keptBottom(focused) + 1)).y(), viewTop);
    const int spacing = std::max(layout()->spacing(), 0);
    return buttonRow_->geometry().top() - spacing - below - spacing;
}

int RuleEditorSheet::roomUnderForm() const {
    if (!buttonRow_ || !form_ || !form_->widget()) return std::numeric_limits<int>::max();
    const int spacing = std::max(layout()->spacing(), 0);
    return buttonRow_->geometry().top() - spacing - SheetGrowth::formLinesEnd(form_, this) - spacing;
}

void RuleEditorSheet::fitPreview(bool boxChanged) {
    previewPlace_->fit();
    if (!boxChanged || !previewBox_->isVisibleTo(this) || !isVisible()) return;
    growForBox();
}

void RuleEditorSheet::growForBox() {
    // A box that came or grew takes the room under the form's last line; where that is short of what the box
    // needs, the sheet grows by what is missing (as far as the screen holds it), its top where it is, and the box
    // takes that room, so every field of the form stays where it is drawn, whole, and a click where one was still
    // lands in it. Only where the screen stops the sheet does the box take the rest from the form's last lines
    // (never from the field in use), so that it still shows whole; and a sheet made shorter by the user takes room
    // from the form.
    const int fieldRoom = roomUnderField(form_);
    const int under = std::min(fieldRoom, roomUnderForm());
    const int shortBy = previewPlace_->needed() - under;
    if (shortBy <= 0) return;
    const int gained = SheetGrowth::roomToGrow(this, shortBy);
    // With no field in use the field's room is unbounded: the form's lines give all the screen did not.
    const int fromForm =
        static_cast<int>(std::clamp<std::int64_t>(std::int64_t{fieldRoom} - under, 0, shortBy - gained));
    if (gained == 0 && fromForm == 0) return;
    // The room first, then the height it is made of: the layout the resize brings gives the box its room in the
    // height the sheet gained, and the form keeps its view.
    previewPlace_->fit(gained + fromForm);
    if (gained > 0) {
        resize(width(), height() + gained);
    } else {
        layout()->activate();
    }
    previewPlace_->fit();
}

RuleEditorSheet* RuleEditorSheet::present(LedgerRuntime& runtime, RuleDraft draft, QWidget* parent) {
    auto* sheet = new RuleEditorSheet(runtime, std::move(draft), parent);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->open();
    return sheet;
}

RuleEditorSheet::Outcome RuleEditorSheet::outcomeFor(const Rule& rule, const Ledger& ledger) {
    if (rule.kind == TransactionKind::transfer) return Outcome::transfer;
    if (const LedgerCategory* category = ledger.category(rule.categoryID)) {
        return category->group == CategoryGroup::income ? Outcome::income : Outcome::expense;
    }
    if (!rule.kind && rule.merchantName && !rule.merchantName->empty()) return Outcome::keep;
    if (rule.kind == TransactionKind::income) return Outcome::income;
    return Outcome::expense;
}

void RuleEditorSheet::load() {
    const Rule& rule = draft_.rule;
    const Ledger& ledger = runtime_.ledger();
    name_->setText(q(rule.name));
    match_->setCurrentIndex(match_->findData(static_cast<int>(rule.match)));
    pattern_->setText(q(rule.pattern));

    // The picker's own choices: "Any account", then the rule's several accounts, or the one it names that the ledger
    // no longer holds; the accounts follow (`fillAccounts`).
    account_->addItem(QStringLiteral("Any account"), QString());
    if (rule.accountIDs.size() > 1 || (rule.accountIDs.size() == 1 && !ledger.account(rule.accountIDs.front()))) {
        account_->addItem(QString(), idListText(rule.accountIDs));
    }
    accountOwnRows_ = account_->count();
    fillAccounts();
    const int chosen = rule.accountIDs.empty() ? 0 : account_->findData(idListText(rule.accountIDs));
    account_->setCurrentIndex(std::max(0, chosen));

    direction_->setCurrentIndex(direction_->findData(static_cast<int>(rule.direction)));
    if (rule.minimumAmount) minimum_->setText(q(Money::decimalString(*rule.minimumAmount)));
    if (rule.maximumAmount) maximum_->setText(q(Money::decimalString(*rule.maximumAmount)));
    if (rule.merchantName) {
        merchant_->setText(q(*rule.merchantName));
        // Filled with a merchant's name, the field is that merchant until the user edits it.
        if (const Merchant* named = ledger.merchantNamed(s(trimmedKeepingBreaks(merchant_->text())))) {
            merchantRecord_ = named->id;
            merchantRecordName_ = named->name;
        }
    }
    pendingCategory_ = rule.categoryID;
    outcome_->setCurrentIndex(outcome_->findData(static_cast<int>(outcomeFor(rule, ledger))));
    fillCategories();
}

void RuleEditorSheet::fillAccounts() {
    const Ledger& ledger = runtime_.ledger();
    const QSignalBlocker block(account_);
    const QString current = account_->currentData().toString();
    if (accountOwnRows_ > 1) {
        // The rule's own accounts, by their names now.
        QStringList names;
        for (const UUID& id : idListFrom(account_->itemData(1).toString())) {
            const Account* account = ledger.account(id);
            names << (account ? q(account->name) : QStringLiteral("Removed account"));
        }
        account_->setItemText(1, names.join(QStringLiteral(", ")));
    }
    std::vector<FittingCombo::Named> accounts;
    for (const Account& account : ledger.accounts) accounts.push_back({q(account.name), q(account.id.text())});
    static_cast<FittingCombo*>(account_)->syncItems(accountOwnRows_, accounts);
    account_->setCurrentIndex(std::max(0, account_->findData(current)));
}

void RuleEditorSheet::fillCategories() {
    const auto outcome = static_cast<Outcome>(outcome_->currentData().toInt());
    const bool shown = outcome == Outcome::expense || outcome == Outcome::income;
    const QString current = category_->count() > 0 ? category_->currentData().toString()
                                                   : (pendingCategory_ ? q(pendingCategory_->text()) : QString());
    const QSignalBlocker block(category_);
    if (category_->count() == 0) category_->addItem(QStringLiteral("Choose\u2026"), QString());
    // The categories of the outcome's group keep their rows as names change and categories come and go, so that an
    // open list stays open on them.
    const CategoryGroup group = outcome == Outcome::income ? CategoryGroup::income : CategoryGroup::expense;
    std::vector<FittingCombo::Named> categories;
    for (const LedgerCategory& category : runtime_.ledger().categories) {
        if (category.group == group) categories.push_back({q(category.name), q(category.id.text())});
    }
    static_cast<FittingCombo*>(category_)->syncItems(1, categories);
    // A category of the other group is cleared when the outcome changes; one deleted reads "Choose…".
    category_->setCurrentIndex(std::max(0, category_->findData(current)));
    category_->setVisible(shown);
    categoryLabel_->setVisible(shown);
}

std::optional<QString> RuleEditorSheet::regexError() const {
    if (static_cast<TextMatch>(match_->currentData().toInt()) != TextMatch::regex) return std::nullopt;
    const QString pattern = pattern_->text();
    if (pattern.isEmpty()) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError{};
    const icu::UnicodeString text = icu::UnicodeString::fromUTF8(s(pattern));
    std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(text, 0, parseError, status));
    if (U_FAILURE(status)) return QStringLiteral("That pattern isn't valid.");
    return std::nullopt;
}

std::optional<Rule> RuleEditorSheet::builtRule() const {
    const RuleBounds bounds = RuleBounds::read(s(minimum_->text()), s(maximum_->text()));
    if (!bounds.isValid()) return std::nullopt;
    Rule rule = draft_.rule;
    const QString pattern = pattern_->text();
    rule.name = trimmedKeepingBreaks(name_->text()).isEmpty() ? s(pattern) : s(name_->text());
    rule.match = static_cast<TextMatch>(match_->currentData().toInt());
    rule.pattern = s(trimmedKeepingBreaks(pattern));
    rule.accountIDs = idListFrom(account_->currentData().toString());
    rule.direction = static_cast<AmountDirection>(direction_->currentData().toInt());
    rule.minimumAmount = bounds.minimum;
    rule.maximumAmount = bounds.maximum;
    const QString merchant = trimmedKeepingBreaks(merchant_->text());
    rule.merchantName = merchant.isEmpty() ? std::nullopt : std::optional<std::string>(s(merchant));
    const QString categoryText = category_->currentData().toString();
    const std::optional<UUID> categoryID = categoryText.isEmpty() ? std::nullopt : UUID::parse(s(categoryText));
    switch (static_cast<Outcome>(outcome_->currentData().toInt())) {
    case Outcome::keep:
        rule.kind.reset();
        rule.categoryID.reset();
        break;
    case Outcome::transfer:
        rule.kind = TransactionKind::transfer;
        rule.categoryID.reset();
        break;
    case Outcome::expense:
        rule.kind = TransactionKind::expense;
        rule.categoryID = categoryID;
        break;
    case Outcome::income:
        rule.kind = TransactionKind::income;
        rule.categoryID = categoryID;
        break;
    }
    return rule;
}

bool RuleEditorSheet::canSave() const {
    if (saving_->isPending()) return false;
    if (trimmedKeepingBreaks(pattern_->text()).isEmpty() || regexError()) return false;
    if (!builtRule()) return false;
    switch (static_cast<Outcome>(outcome_->currentData().toInt())) {
    case Outcome::expense:
    case Outcome::income:
        return !category_->currentData().toString().isEmpty();
    case Outcome::keep:
        return !trimmedKeepingBreaks(merchant_->text()).isEmpty();
    case Outcome::transfer:
        return true;
    }
    return false;
}

void RuleEditorSheet::fieldsChanged() {
    // A field of the form in use keeps its place while what is around it changes: the box's room given back to the
    // form, or a message going, leave the form where it is scrolled.
    if (QWidget* focused = QApplication::focusWidget(); focused && fields_->isAncestorOf(focused)) {
        fields_->hold();
    }
    if (const auto error = regexError()) {
        regexError_->setMessage(*error);
        regexError_->show();
    } else {
        regexError_->hide();
    }
    const RuleBounds bounds = RuleBounds::read(s(minimum_->text()), s(maximum_->text()));
    // Hidden, a bound's message holds its longer sentence, whose room comes into view with the field.
    minimumError_->setMessage(q(bounds.minimumError.value_or(RuleBounds::kUnreadable)));
    minimumError_->setVisible(bounds.minimumError.has_value());
    maximumError_->setMessage(q(bounds.maximumError.value_or(RuleBounds::kUnreadable)));
    maximumError_->setVisible(bounds.maximumError.has_value());
    save_->setEnabled(canSave());
    // Fields that make no rule have nothing to preview: the figures of the rule they made before go at once.
    const bool shown = previewable();
    if (!shown) clearPreview();
    // A pattern that isn't valid matches nothing: the box says so at once, and gives the room of its lines to the
    // form, so that the pattern's message shows with the field.
    if (shown && regexError()) showPreview(RulePreview{});
    if (shown && !previewPlace_->isVisibleTo(this) && isVisible()) {
        // The box's room is made before it shows: shown first, it would take its place (and the spacing before it)
        // from the form for the moment until the sheet grows.
        previewBox_->setVisible(true);
        previewPlace_->fit();
        growForBox();
    }
    previewBox_->setVisible(shown);
    // Without the box its room is the form's.
    previewPlace_->setVisible(shown);
    schedulePreview();
}

bool RuleEditorSheet::previewable() const {
    // An invalid pattern makes a rule that matches nothing: its preview says so.
    if (trimmedKeepingBreaks(pattern_->text()).isEmpty()) return false;
    return builtRule().has_value();
}

std::size_t RuleEditorSheet::position() const {
    if (draft_.isNew) return 0;
    const std::vector<Rule> ordered = runtime_.ledger().orderedRules();
    for (std::size_t i = 0; i < ordered.size(); ++i) {
        if (ordered[i].id == draft_.rule.id) return i;
    }
    return 0;
}

void RuleEditorSheet::schedulePreview() {
    ++previewGeneration_;
    previewTimer_.start();
}

bool RuleEditorSheet::previewPending() const { return previewTimer_.isActive() || previewRunning_; }

void RuleEditorSheet::startPreview() {
    if (previewRunning_) return;  // the finished handler starts again for the newest fields
    const std::optional<Rule> rule = builtRule();
    shownGeneration_ = previewGeneration_;
    if (!previewable() || !rule || rule->pattern.empty()) {
        clearPreview();
        return;
    }
    previewRunning_ = true;
    const Ledger ledger = runtime_.ledger();
    const std::size_t at = position();
    previewWatcher_.setFuture(QtConcurrent::run([ledger, rule = *rule, at] {
        return RulePreview::compute(rule, ledger, at);
    }));
}

QString RuleEditorSheet::previewSummaryText(const RulePreview& preview) {
    return QStringLiteral("Matches %1 transaction%2; %3 would change.")
        .arg(preview.matchingIDs.size())
        .arg(preview.matchingIDs.size() == 1 ? QString() : QStringLiteral("s"))
        .arg(preview.changingIDs.size());
}

QString RuleEditorSheet::previewSummary() const { return previewSummary_; }

void RuleEditorSheet::clearPreview() {
    previewSummary_.clear();
    while (QLayoutItem* item = previewLines_->takeAt(0)) {
        // A line of its own layout (the warnings) takes its widgets with it.
        if (QLayout* line = item->layout()) {
            while (QLayoutItem* part = line->takeAt(0)) {
                if (QWidget* widget = part->widget()) widget->deleteLater();
                delete part;
            }
        }
        if (QWidget* widget = item->widget()) widget->deleteLater();
        delete item;
    }
}

void RuleEditorSheet::showPreview(const RulePreview& preview) {
    clearPreview();
    previewSummary_ = previewSummaryText(preview);
    auto* summary =
        ScreenParts::textLine(previewSummary_, Theme::withWeight(Theme::calloutFont(), QFont::Medium), previewBox_);
    summary->setObjectName(QStringLiteral("previewSummary"));
    previewLines_->addWidget(summary);
    if (!preview.confirmedIDs.empty()) {
        previewLines_->addWidget(ScreenParts::caption(
            QStringLiteral("%1 you set by hand stay exactly as they are.").arg(preview.confirmedIDs.size()),
            previewBox_));
    }
    for (const RuleShadow& shadow : preview.shadowedBy) {
        auto* warning = ScreenParts::caption(QStringLiteral("%1 are caught first by your rule \u201C%2\u201D above this one.")
                                              .arg(shadow.count)
                                              .arg(q(shadow.name)),
                                          previewBox_);
        ScreenParts::warningInk(warning);
        auto* line = new QHBoxLayout;
        auto* symbol = ScreenParts::symbol("exclamationmark.triangle", Theme::captionFont().pixelSize(),
                                           QStringLiteral("\u26A0"), previewBox_);
        ScreenParts::warningInk(symbol);
        line->addWidget(symbol, 0, Qt::AlignTop);
        line->addWidget(warning, 1);
        previewLines_->addLayout(line);
    }
    const Ledger& ledger = runtime_.ledger();
    for (std::size_t i = 0; i < preview.matchingIDs.size() && i < kPreviewRows; ++i) {
        const LedgerTransaction* transaction = ledger.transaction(preview.matchingIDs[i]);
        if (!transaction) continue;
        auto* row = new QWidget(previewBox_);
        row->setObjectName(QStringLiteral("previewRow"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        // One size across the row: the date, the bank text and the amount are all in the caption role.
        auto* date = ScreenParts::secondary(q(DateText::medium(transaction->date)), Theme::captionFont(), row);
        date->setObjectName(QStringLiteral("previewDate"));
        date->setFixedWidth(100);
        line->addWidget(date);
        auto* text = ScreenParts::secondary(q(transaction->rawDescription), Theme::captionFont(), row);
        text->setObjectName(QStringLiteral("previewText"));
        text->setMinimumWidth(10);
        line->addWidget(text, 1);
        auto* amount = ScreenParts::money(transaction->amount, transaction->currency, true, row);
        amount->setFont(Theme::withMonospacedDigits(Theme::captionFont()));
        amount->setObjectName(QStringLiteral("previewAmount"));
        line->addWidget(amount);
        previewLines_->addWidget(row);
    }
    // Shown now rather than by the layout a turn later, so that the box's height counts them before its room is
    // fitted: a box whose lines are made again at the same height keeps its room, and the sheet grows for none.
    for (QWidget* line : previewBox_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (line->testAttribute(Qt::WA_WState_ExplicitShowHide) || line->isWindow()) continue;
        line->show();
    }
}

bool RuleEditorSheet::saveRule() {
    if (!canSave()) return false;
    // An account chosen that was deleted while shown: the sheet does not make a rule over every account of it.
    if (const QString gone = goneRefusal(); !gone.isEmpty()) {
        runtime_.showNotice(refusalKey(), gone);
        refusalShown_ = true;
        return false;
    }
    const std::optional<Rule> rule = builtRule();
    if (!rule) return false;
    // The account and the category shown, with the sentence that refuses the rule if one is gone at its turn.
    std::vector<std::pair<UUID, std::string>> shownAccounts;
    if (account_->currentIndex() >= accountOwnRows_ && rule->accountIDs.size() == 1) {
        shownAccounts.emplace_back(rule->accountIDs.front(),
                                   s(GoneChoice{QStringLiteral("account"), account_->currentText()}.sentence(
                                       QStringLiteral("the rule"))));
    }
    std::optional<std::pair<UUID, std::string>> shownCategory;
    if (rule->categoryID && category_->currentIndex() > 0) {
        shownCategory.emplace(*rule->categoryID, s(GoneChoice{QStringLiteral("category"), category_->currentText()}
                                                        .sentence(QStringLiteral("the rule"))));
    }
    // The merchant the field shows by a merchant's name files under that merchant as it is at the rule's turn,
    // renamed or merged into another meanwhile.
    const std::optional<UUID> shownMerchant = merchantRecord_;
    const std::string shownMerchantName = merchantRecordName_;
    const auto asShown = [shownAccounts, shownCategory, shownMerchant, shownMerchantName](Rule built,
                                                                                         const Ledger& ledger) {
        for (const auto& [id, sentence] : shownAccounts) {
            if (!ledger.account(id)) throw std::runtime_error(sentence);
        }
        if (shownCategory && !ledger.category(shownCategory->first)) throw std::runtime_error(shownCategory->second);
        const Merchant* now = ledger.merchantNow(shownMerchant);
        if (now && built.merchantName && (now->id != *shownMerchant || now->name != shownMerchantName)) {
            built.merchantName = now->name;
        }
        return built;
    };
    if (draft_.isNew) {
        write(save_, QStringLiteral("the rule"), QStringLiteral("rule save|"),
              [rule = *rule, asShown](Ledger& ledger) { return ledger.addRule(asShown(rule, ledger), true, true); });
    } else {
        write(save_, QStringLiteral("the rule"), QStringLiteral("rule save|"), [rule = *rule, asShown](Ledger& ledger) {
            // The sheet shows no switch: a rule switched on or off since the sheet opened stays so.
            Rule saved = asShown(rule, ledger);
            if (const Rule* stored = ledger.rules.findFirst([&](const Rule& r) { return r.id == rule.id; })) {
                saved.isEnabled = stored->isEnabled;
            }
            return ledger.updateRule(saved, true);
        });
    }
    return true;
}

bool RuleEditorSheet::deleteRule() {
    if (draft_.isNew || saving_->isPending()) return false;
    write(delete_, QStringLiteral("the deletion of the rule"), QStringLiteral("rule deletion|"),
          [id = draft_.rule.id](Ledger& ledger) { return ledger.deleteRule(id, true); });
    return true;
}

void RuleEditorSheet::write(SavingButton* pressed, const QString& what, const QString& kind,
                            std::function<LedgerDelta(Ledger&)> body) {
    // Keyed by what it does to which rule: a save of this rule that goes through takes away the sentence of a save
    // that failed, never that of a deletion that failed (the rule is still there).
    LedgerEdit change(what, kind + q(draft_.rule.id.text()), std::move(body));
    change.away = true;
    saving_->save(
        pressed,
        [&](std::function<void(bool)> finished) { runtime_.edit(std::move(change), this, std::move(finished)); },
        [this](bool saved) {
            if (saved) {
                accept();
                return;
            }
            fieldsChanged();
        });
}

void RuleEditorSheet::holdWhileSaving() {
    // The fields and the buttons not pressed are held by `saving_` while a save waits; given back, the pickers follow
    // what landed meanwhile and the last button follows the fields again.
    if (saving_->isPending()) return;
    if (followDue_) {
        followLedger();
        fieldsChanged();
    }
    save_->setEnabled(canSave());
}

void RuleEditorSheet::reject() {
    if (!saving_->takeBack()) return;
    if (std::exchange(refusalShown_, false)) runtime_.clearNotice(refusalKey());
    QDialog::reject();
}

}  // namespace mossbridge
