#include "Transactions/EntrySheet.h"

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QLayout>
#include <QScrollBar>
#include <QFrame>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QVBoxLayout>

#include "Appearance/LedgerStyle.h"
#include "Appearance/StyledViews.h"
#include "Appearance/Theme.h"
#include "Controls/SheetFocus.h"
#include "Controls/SheetSave.h"
#include "Shell/FieldPlace.h"
#include "Ledger/EntryError.h"
#include "Runtime/LedgerRuntime.h"
#include "Values/UUID.h"

namespace mossbridge {

// --- The place of the field in use ---

// Keeps the field in use of a sheet where it is on the screen while what lies around it changes size: a message line
// that comes or goes, a box of the sheet that grows or shrinks, the sheet's fields area made lower by its error.
//
// What it keeps true, for the field with the focus inside one of the sheet's scrolling areas:
//  1. After any change of the area's content or view, the field is where it was in the sheet, as long as that place
//     is still inside the view; else it is moved the least that brings it wholly into view, and that is its place
//     from then on. To keep its place the page may, while the field is in use, keep room under its content that it
//     no longer needs; the room goes once the field is no longer in use (the focus elsewhere), or the user scrolls
//     back into the content.
//  2. A message line about the field (`addMessage`) that comes is brought into view with it: the area scrolls the
//     least that shows it, never so far that the field leaves the view.
//  3. The user's own scrolling and the focus moving are never undone: the place is taken again after each.

class SheetFieldPlace : public QObject {
public:
    explicit SheetFieldPlace(QWidget* sheet);

    // Watches `area` (a scrolling area of the sheet, nested ones too).
    void watch(QScrollArea* area);
    // `message` speaks of `field`: when it comes, it is brought into view with the field.
    void addMessage(QWidget* field, QWidget* message);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Area {
        QPointer<QScrollArea> area;
        int room = 0;  // the minimum height given to the content to keep a place, 0 while none
        int ownMinimum = 0;
    };
    // The innermost watched area holding `widget`.
    Area* areaOf(QWidget* widget);
    int placeOf(QWidget* widget) const;
    void takePlace();
    void schedule();
    void keepPlace();
    void dropRoom(Area& area);
    void dropRoomUnused(Area* area);

    QWidget* sheet_;
    std::vector<Area> areas_;
    std::vector<std::pair<QPointer<QWidget>, QPointer<QWidget>>> messages_;
    std::map<QWidget*, bool> messageShown_;
    QPointer<QWidget> field_;
    int place_ = 0;
    bool scheduled_ = false;
    bool keeping_ = false;
};

namespace {

// The height the area gives its content when nothing is kept under it: the view's, or what the content needs at
// the view's width.
int naturalHeight(const QScrollArea* area, int ownMinimum) {
    const QWidget* content = area->widget();
    int height = std::max(ownMinimum, content->minimumSizeHint().height());
    if (const QLayout* layout = content->layout(); layout && layout->hasHeightForWidth()) {
        height = std::max(height, layout->totalHeightForWidth(area->viewport()->width()));
    }
    return std::max(height, area->viewport()->height());
}

}  // namespace

SheetFieldPlace::SheetFieldPlace(QWidget* sheet) : QObject(sheet), sheet_(sheet) {
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        Area* area = now && sheet_->isAncestorOf(now) ? areaOf(now) : nullptr;
        field_ = area ? now : nullptr;
        takePlace();
        messageShown_.clear();
        for (const auto& [field, message] : messages_) {
            if (message) messageShown_[message] = message->isVisible();
        }
        // A field no longer in use: its page is at rest, and ends where its content ends.
        for (Area& each : areas_) {
            if (&each != area) dropRoom(each);
        }
        dropRoomUnused(area);
    });
}

void SheetFieldPlace::watch(QScrollArea* area) {
    if (!area || !area->widget()) return;
    for (const Area& each : areas_) {
        if (each.area == area) return;
    }
    areas_.push_back(Area{area, 0, area->widget()->minimumHeight()});
    area->viewport()->installEventFilter(this);
    area->widget()->installEventFilter(this);
    QScrollBar* bar = area->verticalScrollBar();
    // A change of range is the page laid out again (a clamp of the value follows it at once); any other change of
    // value is the user's or the focus's own scrolling, and gives the field its place.
    connect(bar, &QScrollBar::rangeChanged, this, [this] {
        if (!keeping_) schedule();
    });
    connect(bar, &QScrollBar::valueChanged, this, [this, area] {
        if (keeping_ || scheduled_) return;
        takePlace();
        for (Area& each : areas_) {
            if (each.area == area) dropRoomUnused(&each);
        }
    });
}

void SheetFieldPlace::dropRoomUnused(Area* area) {
    // Scrolled (or placed) within the content itself: the room kept under it is no longer needed, and goes without
    // moving anything.
    if (!area || area->room == 0 || !area->area) return;
    const int naturalMaximum = naturalHeight(area->area, area->ownMinimum) - area->area->viewport()->height();
    if (area->area->verticalScrollBar()->value() <= naturalMaximum) dropRoom(*area);
}

void SheetFieldPlace::addMessage(QWidget* field, QWidget* message) {
    messages_.emplace_back(field, message);
    message->installEventFilter(this);
}

bool SheetFieldPlace::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::Resize:
        case QEvent::LayoutRequest:
        case QEvent::Show:
        case QEvent::Hide:
            if (field_) schedule();
            break;
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

SheetFieldPlace::Area* SheetFieldPlace::areaOf(QWidget* widget) {
    Area* found = nullptr;
    int depth = -1;
    for (Area& each : areas_) {
        if (!each.area || !each.area->widget() || !each.area->widget()->isAncestorOf(widget)) continue;
        int d = 0;
        for (QWidget* up = each.area; up; up = up->parentWidget()) ++d;
        if (d > depth) {
            depth = d;
            found = &each;
        }
    }
    return found;
}

int SheetFieldPlace::placeOf(QWidget* widget) const { return widget->mapTo(sheet_, QPoint(0, 0)).y(); }

void SheetFieldPlace::takePlace() {
    if (field_) place_ = placeOf(field_);
}

void SheetFieldPlace::schedule() {
    if (scheduled_ || !field_) return;
    scheduled_ = true;
    QMetaObject::invokeMethod(this, &SheetFieldPlace::keepPlace, Qt::QueuedConnection);
}

void SheetFieldPlace::dropRoom(Area& area) {
    if (area.room == 0 || !area.area || !area.area->widget()) {
        area.room = 0;
        return;
    }
    area.room = 0;
    area.area->widget()->setMinimumHeight(area.ownMinimum);
    QEvent relayout(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(area.area, &relayout);
}

void SheetFieldPlace::keepPlace() {
    scheduled_ = false;
    if (!field_ || !field_->isVisible()) return;
    Area* area = areaOf(field_);
    if (!area || !area->area) return;
    // Measured once everything around the field is laid out.
    if (sheet_->layout()) sheet_->layout()->activate();
    for (Area& each : areas_) {
        if (each.area && each.area->widget() && each.area->widget()->layout()) each.area->widget()->layout()->activate();
    }
    QScrollArea* scroll = area->area;
    QWidget* content = scroll->widget();
    QWidget* view = scroll->viewport();
    QScrollBar* bar = scroll->verticalScrollBar();
    const int viewTop = view->mapTo(sheet_, QPoint(0, 0)).y();
    const int viewBottom = viewTop + view->height();
    const int height = field_->height();
    const int current = placeOf(field_);
    // Its place, or the nearest one wholly in view.
    int target = std::clamp(place_, viewTop, std::max(viewTop, viewBottom - height));
    // A message about it that came: shown too, as far as the field stays in view.
    for (const auto& [field, message] : messages_) {
        if (field != field_ || !message) continue;
        const bool shown = message->isVisible();
        const bool came = shown && !messageShown_[message];
        messageShown_[message] = shown;
        if (!came) continue;
        const int below = message->mapTo(sheet_, QPoint(0, message->height())).y() - current;
        const int overflow = target + below - viewBottom;
        if (overflow > 0) target -= std::min(overflow, target - viewTop);
    }
    const int wanted = std::max(0, bar->value() + (current - target));
    keeping_ = true;
    if (wanted > bar->maximum()) {
        // Room under the content, while the field is in use.
        area->room = wanted + view->height();
        content->setMinimumHeight(std::max(area->ownMinimum, area->room));
        QEvent relayout(QEvent::LayoutRequest);
        QCoreApplication::sendEvent(scroll, &relayout);
    }
    bar->setValue(std::min(wanted, bar->maximum()));
    // What is left over is made up by the areas around it (the sheet's fields, around a list of rows).
    for (QWidget* up = scroll->parentWidget(); up && up != sheet_; up = up->parentWidget()) {
        auto* outer = qobject_cast<QScrollArea*>(up);
        if (!outer) continue;
        const int off = placeOf(field_) - target;
        if (off == 0) break;
        QScrollBar* outerBar = outer->verticalScrollBar();
        outerBar->setValue(std::clamp(outerBar->value() + off, 0, outerBar->maximum()));
    }
    keeping_ = false;
    place_ = placeOf(field_);
}

// --- The sheet ---

EntryPicker::EntryPicker(QWidget* parent) : QComboBox(parent) {
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(8);
    setSizePolicy(QSizePolicy::Expanding, sizePolicy().verticalPolicy());
    connect(this, &QComboBox::currentTextChanged, this, [this](const QString& text) { setToolTip(text); });
}

void EntryPicker::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    option.currentText = fontMetrics().elidedText(option.currentText, Qt::ElideRight, field.width() - 2);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

EntrySheet::EntrySheet(LedgerRuntime& runtime, const QString& title, QWidget* parent)
    : QDialog(parent),
      runtime_(runtime),
      guard_(runtime),
      runtimeAlive_(&runtime),
      key_("entry " + QString::fromStdString(UUID::random().text())) {
    setWindowTitle(title);
    setWindowModality(Qt::WindowModal);
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    SheetFocus::startInFirstField(this);
    // The sheet keeps the field in use itself (SheetFieldPlace), with the messages that come under a field.
    setProperty(FieldPlace::kKeepsItself, true);
    setMinimumSize(450, 340);
    resize(540, 580);
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(24, 24, 24, 24);
    column_->setSpacing(16);
    auto* heading = new QLabel(title, this);
    heading->setObjectName("sheetTitle");
    heading->setFont(Theme::sheetTitleFont());
    column_->addWidget(heading);
    // The fields, in one widget so that they are held as one while a save is pending. They scroll down when the sheet
    // is too low for them (its smallest size, with an error shown) rather than be squeezed over one another; never
    // sideways.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName("sheetFieldsArea");
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFocusPolicy(Qt::NoFocus);  // no Tab stop of its own: Tab goes from field to field
    fields_ = new QWidget;
    fields_->setObjectName("sheetFields");
    body_ = new QVBoxLayout(fields_);
    body_->setContentsMargins(0, 0, 0, 0);
    body_->setSpacing(16);
    scroll->setWidget(fields_);
    column_->addWidget(scroll, 1);
    place_ = new SheetFieldPlace(this);
    saving_ = new SheetSave(runtime_, this);
    saving_->hold(fields_);

    errorBox_ = new QWidget(this);
    errorBox_->setObjectName("sheetError");
    errorBox_->hide();
    auto* errorColumn = new QVBoxLayout(errorBox_);
    errorColumn->setContentsMargins(0, 0, 0, 0);
    auto* errorTitle = new QLabel("Could not save this entry", errorBox_);
    errorTitle->setFont(Theme::headlineFont());
    errorText_ = new ErrorLabel(QString(), errorBox_);
    errorText_->setObjectName("sheetErrorText");
    auto* ok = new QPushButton("OK", errorBox_);
    ok->setObjectName("dismissError");
    ok->setAutoDefault(false);
    auto* okRow = new QHBoxLayout;
    okRow->addWidget(errorText_, 1);
    okRow->addWidget(ok, 0, Qt::AlignTop);
    errorColumn->addWidget(errorTitle);
    errorColumn->addLayout(okRow);
    connect(ok, &QPushButton::clicked, this, &EntrySheet::dismissError);
    // The error takes its room from the fields above it: what comes under it (a control under the fields, the
    // caption, the buttons) stays where it is.
    column_->addWidget(errorBox_);
    // The controls under the fields sit in one box, held as one with the fields: a control the sheet enables for
    // its own reasons while a save waits ("Add Part" after another write landed) stays held inside it.
    underBox_ = new QWidget(this);
    underBox_->setObjectName("sheetUnderFields");
    underBox_->hide();
    under_ = new QVBoxLayout(underBox_);
    under_->setContentsMargins(0, 0, 0, 0);
    under_->setSpacing(16);
    column_->addWidget(underBox_);
    saving_->hold(underBox_);
    // The runtime tells each failed write's sentence just before that write's own outcome: the last one heard
    // while this sheet's save is pending, when the save failed, is its own.
    connect(&runtime_, &LedgerRuntime::writeFailed, this, [this](const QString& sentence) {
        if (saving_->isPending()) failureHeard_ = sentence;
    });
}

EntrySheet::~EntrySheet() {
    // What was refused was typed into this sheet, and goes with it.
    if (refusalShown_ && runtimeAlive_) runtimeAlive_->clearNotice(key_);
}

void EntrySheet::addUnderFields(QWidget* control) {
    under_->addWidget(control, 0, Qt::AlignLeft);
    underBox_->show();
}

void EntrySheet::watchEdits(QWidget* root) {
    if (!root) return;
    static const char* const kWatched = "mossbridgeEditWatched";
    auto fresh = [](QObject* object) {
        if (object->property(kWatched).toBool()) return false;
        object->setProperty(kWatched, true);
        return true;
    };
    for (QLineEdit* field : root->findChildren<QLineEdit*>()) {
        // A picker's own line edit is told through the picker.
        if (qobject_cast<QComboBox*>(field->parentWidget()) || !fresh(field)) continue;
        connect(field, &QLineEdit::textEdited, this, &EntrySheet::fieldsEdited);
    }
    for (QPlainTextEdit* field : root->findChildren<QPlainTextEdit*>()) {
        if (fresh(field)) connect(field, &QPlainTextEdit::textChanged, this, &EntrySheet::fieldsEdited);
    }
    for (QComboBox* picker : root->findChildren<QComboBox*>()) {
        if (fresh(picker)) connect(picker, &QComboBox::activated, this, &EntrySheet::fieldsEdited);
    }
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
        if (fresh(button)) connect(button, &QAbstractButton::clicked, this, &EntrySheet::fieldsEdited);
    }
}

void EntrySheet::fieldsEdited() {
    // A pending save shows no failure; one shown speaks of what the fields held before this change.
    if (!saving_->isPending()) showError(QString());
}

void EntrySheet::keepInView(QWidget* field, QWidget* message) { place_->addMessage(field, message); }

void EntrySheet::showEvent(QShowEvent* event) {
    watchEdits(fields_);
    watchEdits(underBox_);
    // Every scrolling area of the sheet, the fields' own and those the sheet made inside them.
    for (QScrollArea* area : findChildren<QScrollArea*>()) place_->watch(area);
    QDialog::showEvent(event);
}

void EntrySheet::finish(const QString& caption, const QString& saveTitle, QWidget* extraButton) {
    if (!caption.isEmpty()) column_->addWidget(new Caption(caption, this));
    auto* row = new QHBoxLayout;
    cancel_ = new QPushButton("Cancel", this);
    cancel_->setObjectName("cancel");
    cancel_->setAutoDefault(false);
    row->addWidget(cancel_);
    if (extraButton) row->addWidget(extraButton);
    row->addStretch(1);
    save_ = new SavingButton(saveTitle, this);
    save_->setObjectName("save");
    save_->setAutoDefault(false);
    AccentButtonStyle::apply(save_);
    row->addWidget(save_);
    column_->addLayout(row);

    connect(cancel_, &QPushButton::clicked, this, &EntrySheet::cancel);
    connect(save_, &QPushButton::clicked, this, [this] { save(); });
    saving_->setButtons(save_, cancel_);
    // Another button that saves reads "Saving…" when pressed and is held otherwise; any other is held.
    if (auto* action = qobject_cast<SavingButton*>(extraButton)) {
        saving_->addAction(action);
    } else if (extraButton) {
        saving_->hold(extraButton);
    }
    // A sheet opens saying nothing: an error standing on the window is not this sheet's.
    watchEdits(fields_);
    watchEdits(underBox_);
}

void EntrySheet::showError(const QString& text) {
    errorText_->setMessage(text);
    errorBox_->setVisible(!text.isEmpty());
}

void EntrySheet::refuse(const QString& sentence) {
    runtime_.showNotice(key_, sentence);
    refusalShown_ = true;
    showError(sentence);
}

void EntrySheet::forgetRefusal() {
    if (!refusalShown_) return;
    refusalShown_ = false;
    runtime_.clearNotice(key_);
}

void EntrySheet::dismissError() {
    const QString shown = errorText_->message();
    showError(QString());
    if (refusalShown_) {
        forgetRefusal();
        return;
    }
    // The sheet's failed save, when it is all the bar says; any other error there is not the sheet's to clear.
    if (!shown.isEmpty() && runtime_.errorMessage() == shown) runtime_.setErrorMessage(QString());
}

void EntrySheet::commit(const QString& what, std::function<LedgerDelta(Ledger&)> body, SavingButton* pressed) {
    if (saving_->isPending()) return;
    // Pressed again: the failure shown and a refusal of what was typed before are no longer what is being saved.
    showError(QString());
    forgetRefusal();
    failureHeard_.clear();
    saving_->save(
        pressed,
        [&](std::function<void(bool)> finished) {
            runtime_.commitEntry(what, key_, std::move(body), this, std::move(finished));
        },
        [this](bool saved) {
            if (saved) {
                done(QDialog::Accepted);
                return;
            }
            // Refused before any write (no data file), the entry's sentence is the newest on the bar.
            QString sentence = failureHeard_;
            if (sentence.isEmpty()) sentence = runtime_.errorMessage().split('\n').last();
            failureHeard_.clear();
            // The ledger's check of what was typed: the bar shows it under the sheet's key while the sheet is open.
            const std::optional<EntryError> check = EntryError::fromRawValue(sentence.toStdString());
            if (check && check->which() != EntryError::Case::unavailable) refusalShown_ = true;
            showError(sentence);
        });
}

void EntrySheet::cancel() {
    if (!saving_->takeBack()) return;
    forgetRefusal();
    done(QDialog::Rejected);
}

QString EntrySheet::shownError() const { return errorBox_ && errorBox_->isVisibleTo(this) ? errorText_->message() : QString(); }

void EntrySheet::reject() {
    // Escape and the window's close button: the sheet closes only by its own buttons.
}

}  // namespace mossbridge
