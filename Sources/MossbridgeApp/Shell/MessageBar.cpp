#include "Shell/MessageBar.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollBar>
#include <QVBoxLayout>

#include "Appearance/ElidedLabel.h"
#include "Appearance/SoftShadow.h"
#include "Appearance/Theme.h"
#include "Runtime/LedgerRuntime.h"
#include "Shell/FieldPlace.h"
#include "Shell/FocusHold.h"
#include "Shell/ShellStyle.h"

namespace mossbridge {

namespace {

QColor barTint(bool isError, const QPalette& palette) {
    return isError ? QColor(Qt::red) : palette.color(QPalette::Highlight);
}

}  // namespace

// The error bar's text, as tall as its wrapped lines up to the room the bar is given; beyond that it scrolls. Its
// height follows its width through the layouts above it, so a longer text makes the bar, not the page, taller.
// It places its text itself rather than as a scroll area of pages does: the text is always as tall as its lines, so a
// "Dismiss" in use in it is never held in its place by room kept under the text (`FieldPlace` keeps the fields of
// scroll areas), which would leave the lines that stay cut in a strip that scrolls.
MessageTextArea::MessageTextArea(QWidget* content, QLabel* ruler, std::function<int(int, bool*)> wanted,
                                 QWidget* parent)
    : QAbstractScrollArea(parent), content_(content), ruler_(ruler), wanted_(std::move(wanted)) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The bar's own surface shows through; the Dismiss buttons are the keyboard's only stops.
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setFocusPolicy(Qt::NoFocus);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    content->setParent(viewport());
    content->setAutoFillBackground(false);
    content->installEventFilter(this);
    // A "Dismiss" reached with Tab scrolls into sight where the text scrolls.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && content_->isAncestorOf(now)) showWhole(now);
    });
}

int MessageTextArea::heightForWidth(int width) const {
    width = std::max(1, width);
    if (width == askedWidth_ && asked_ && ruler_->font() == askedFont_) return answered_;
    answered_ = wanted_(width, &scrolls_);
    askedWidth_ = width;
    asked_ = true;
    askedFont_ = ruler_->font();
    return answered_;
}

QSize MessageTextArea::sizeHint() const {
    const int width = content_->sizeHint().width();
    return {width, heightForWidth(width)};
}

QSize MessageTextArea::minimumSizeHint() const { return {ruler_->fontMetrics().averageCharWidth() * 12, 0}; }

void MessageTextArea::fitHeight() {
    const int wanted = heightForWidth(width());
    // The bar scrolls only beyond its room; short of it the bar is as tall as its text, at every frame.
    const Qt::ScrollBarPolicy policy = scrolls_ ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
    if (verticalScrollBarPolicy() != policy) setVerticalScrollBarPolicy(policy);
    if (minimumHeight() != wanted) setMinimumHeight(wanted);
    placeText();
}

void MessageTextArea::placeText() {
    const int width = viewport()->width();
    const int view = viewport()->height();
    const int height = content_->hasHeightForWidth() ? content_->heightForWidth(width) : content_->sizeHint().height();
    QScrollBar* bar = verticalScrollBar();
    bar->setRange(0, std::max(0, height - view));
    bar->setPageStep(std::max(1, view));
    bar->setSingleStep(ruler_->fontMetrics().lineSpacing());
    const QRect place(0, -bar->value(), width, std::max(height, view));
    if (content_->geometry() != place) content_->setGeometry(place);
}

void MessageTextArea::showWhole(QWidget* part) {
    const QRect inText(part->mapTo(content_, QPoint(0, 0)), part->size());
    QScrollBar* bar = verticalScrollBar();
    const int view = viewport()->height();
    if (inText.top() < bar->value()) {
        bar->setValue(inText.top());
    } else if (inText.bottom() >= bar->value() + view) {
        bar->setValue(inText.bottom() + 1 - view);
    }
}

void MessageTextArea::scrollContentsBy(int, int) { placeText(); }

void MessageTextArea::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    fitHeight();
}

void MessageTextArea::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        forget();
        fitHeight();
    }
}

bool MessageTextArea::eventFilter(QObject* watched, QEvent* event) {
    // The text's rows came, went or changed: laid out now, and placed at its new height.
    if (watched == content_ && event->type() == QEvent::LayoutRequest) {
        if (QLayout* rows = content_->layout()) rows->activate();
        placeText();
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

namespace {

QLabel* makeLineLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setTextFormat(Qt::PlainText);
    label->setObjectName("messageText");
    return label;
}

QPushButton* makeDismiss(QWidget* parent) {
    auto* dismiss = new QPushButton("Dismiss", parent);
    dismiss->setFlat(true);
    dismiss->setCursor(Qt::PointingHandCursor);
    // A click leaves the focus in the field in use (see 3 in the header); Tab still reaches the button.
    dismiss->setFocusPolicy(Qt::TabFocus);
    return dismiss;
}

// The foot of the detail pane, as tall as the status bar whether or not it shows, so that a confirmation that comes
// or goes moves nothing.
class StatusStrip : public QWidget {
public:
    StatusStrip(MessageBar* bar, QWidget* parent) : QWidget(parent), bar_(bar) {
        setObjectName("statusStrip");
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(12, 4, 12, 6);
        layout->setSpacing(0);
        bar->setParent(this);
        layout->addWidget(bar);
    }

    QSize sizeHint() const override {
        const QMargins margins = layout()->contentsMargins();
        return {bar_->minimumSizeHint().width() + margins.left() + margins.right(),
                bar_->sizeHint().height() + margins.top() + margins.bottom()};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void changeEvent(QEvent* event) override {
        QWidget::changeEvent(event);
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) updateGeometry();
    }

private:
    MessageBar* bar_;
};

}  // namespace

MessageBar::MessageBar(bool isError, QWidget* parent) : QWidget(parent), isError_(isError) {
    setObjectName(isError ? "errorBar" : "statusBar");
    setAttribute(Qt::WA_TranslucentBackground);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(isError ? QMargins(16, 10, 16, 10) : QMargins(14, 2, 6, 2));
    row->setSpacing(10);

    symbol_ = new QLabel(ShellStyle::symbolGlyph(isError ? "exclamationmark.triangle.fill" : "checkmark.circle.fill"),
                         this);
    symbol_->setFont(Theme::symbolFont(isError ? 18 : 16));
    refreshSymbolColor();
    row->addWidget(symbol_, 0, Qt::AlignVCenter);

    if (isError) {
        lines_ = new QWidget;
        auto* lines = new QVBoxLayout(lines_);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(6);
        label_ = makeLineLabel(lines_);
        lines->addWidget(label_);
        textArea_ = new MessageTextArea(
            lines_, label_, [this](int width, bool* scrolls) { return wantedTextHeight(width, scrolls); }, this);
        row->addWidget(textArea_, 1, Qt::AlignVCenter);
    } else {
        // One line in a strip whose height never changes; a longer text is cut, and its tooltip is the whole text.
        label_ = new ElidedLabel({}, 1, this);
        label_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        label_->setObjectName("messageText");
        row->addWidget(label_, 1, Qt::AlignVCenter);
    }

    dismiss_ = makeDismiss(this);
    row->addWidget(dismiss_, 0, Qt::AlignVCenter);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        if (!now || !isAncestorOf(now)) return;
        // From one line's "Dismiss" to another's, the widget to hand the focus back to stays.
        if (old && isAncestorOf(old) && qobject_cast<QPushButton*>(old)) return;
        focusBefore_ = old && old->window() == window() && !isAncestorOf(old) ? old : nullptr;
    });
    connect(dismiss_, &QPushButton::clicked, this, [this] {
        if (isError_ && !shown_.empty()) {
            press(dismiss_);
            return;
        }
        giveFocusBack();
        emit dismissed();
    });

    // The status bar sits in its strip, which has no room for a shadow.
    if (isError) setGraphicsEffect(new SoftShadow(QColor(0, 0, 0, 38), 16, QPointF(0, 2), 10, this));
}

void MessageBar::giveFocusBack() {
    const QPointer<QWidget> before = std::exchange(focusBefore_, nullptr);
    QWidget* focus = QApplication::focusWidget();
    if (!focus || !isAncestorOf(focus) || !before || !before->isVisible() || !before->isEnabled()) return;
    if (before->focusPolicy() == Qt::NoFocus && !before->focusProxy()) return;
    before->setFocus(Qt::OtherFocusReason);
}

QPushButton* MessageBar::buttonAt(std::size_t at) const {
    if (rows_.empty()) return at == 0 ? dismiss_ : nullptr;
    return at < rows_.size() ? rows_[at].dismiss : nullptr;
}

QPushButton* MessageBar::dismissButton() const { return rows_.empty() ? dismiss_ : rows_.front().dismiss; }

std::vector<QPushButton*> MessageBar::lineDismissButtons() const {
    std::vector<QPushButton*> buttons;
    for (std::size_t at = 0; at < shown_.size(); ++at) buttons.push_back(buttonAt(at));
    return buttons;
}

std::vector<QLabel*> MessageBar::lineLabels() const {
    std::vector<QLabel*> labels;
    if (rows_.empty() && !shown_.empty()) labels.push_back(label_);
    for (const Row& row : rows_) labels.push_back(row.label);
    return labels;
}

void MessageBar::press(QPushButton* button) {
    std::size_t at = 0;
    while (at < shown_.size() && buttonAt(at) != button) ++at;
    if (at == shown_.size()) return;
    // Pressed from the keyboard on the last line: the focus goes back to where it came from before the bar goes. With
    // other lines, it goes on to the one in its line's place as the line goes (see `setLines`).
    if (button->hasFocus() && shown_.size() == 1) giveFocusBack();
    emit lineDismissed(shown_[at].key);
}

MessageBar::Row MessageBar::makeRow(const Line& line) {
    Row made{line.key, new QWidget(lines_), nullptr, nullptr};
    made.row->setObjectName("errorLine");
    auto* row = new QHBoxLayout(made.row);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    made.label = makeLineLabel(made.row);
    row->addWidget(made.label, 1, Qt::AlignVCenter);
    made.dismiss = makeDismiss(made.row);
    row->addWidget(made.dismiss, 0, Qt::AlignVCenter);
    QPushButton* dismiss = made.dismiss;
    connect(dismiss, &QPushButton::clicked, this, [this, dismiss] { press(dismiss); });
    return made;
}

void MessageBar::setLines(const std::vector<Line>& lines) {
    if (lines == shown_) return;
    // The line whose "Dismiss" has the focus, if any.
    std::optional<std::size_t> focused;
    for (std::size_t at = 0; at < shown_.size(); ++at) {
        if (buttonAt(at)->hasFocus()) focused = at;
    }
    const QString focusedKey = focused ? shown_[*focused].key : QString();
    std::vector<QWidget*> gone;
    std::vector<Row> kept;
    shown_ = lines;

    auto* column = static_cast<QVBoxLayout*>(lines_->layout());
    if (lines.size() <= 1) {
        label_->setText(lines.empty() ? QString() : lines.front().text);
        dismiss_->setAccessibleDescription(label_->text());
        label_->show();
        dismiss_->show();
        for (const Row& row : rows_) gone.push_back(row.row);
    } else {
        // Rows of lines that stay are kept (with their focus), in the lines' new order.
        for (const Line& line : lines) {
            const auto same = std::find_if(rows_.begin(), rows_.end(), [&line](const Row& row) {
                return row.key == line.key && row.row;
            });
            Row row = same != rows_.end() ? std::exchange(*same, Row{}) : makeRow(line);
            row.label->setText(line.text);
            row.dismiss->setAccessibleName("Dismiss");
            row.dismiss->setAccessibleDescription(line.text);
            column->removeWidget(row.row);
            column->addWidget(row.row);
            row.row->show();
            kept.push_back(row);
        }
        for (const Row& row : rows_) {
            if (row.row) gone.push_back(row.row);
        }
        // Tab reaches the rows where it reaches the one line's "Dismiss", in the lines' order.
        QWidget::setTabOrder(dismiss_, kept.front().dismiss);
        for (std::size_t at = 1; at < kept.size(); ++at) QWidget::setTabOrder(kept[at - 1].dismiss, kept[at].dismiss);
    }
    rows_ = std::move(kept);

    // The focus on a "Dismiss" stays with its line, or goes as a press would send it when its line went by itself.
    if (focused) {
        std::optional<std::size_t> to;
        for (std::size_t at = 0; at < lines.size(); ++at) {
            if (lines[at].key == focusedKey) to = at;
        }
        if (!to && !lines.empty()) to = std::min(*focused, lines.size() - 1);
        if (to) {
            if (!buttonAt(*to)->hasFocus()) buttonAt(*to)->setFocus(Qt::OtherFocusReason);
        } else {
            giveFocusBack();
        }
    }
    if (!rows_.empty()) {
        label_->hide();
        dismiss_->hide();
        label_->clear();
    }
    for (QWidget* row : gone) {
        row->hide();
        column->removeWidget(row);
        row->deleteLater();
    }
    textChanged();
}

int MessageBar::wantedTextHeight(int width, bool* scrolls) const {
    *scrolls = false;
    if (shown_.empty()) return 0;
    const int line = label_->fontMetrics().lineSpacing();
    // A text taller than the room is cut at its whole lines, never fewer than the first.
    const int most = std::max(line, textRoom_ / line * line);
    if (rows_.empty()) {
        const int whole = label_->heightForWidth(width);
        *scrolls = whole > textRoom_;
        return *scrolls ? most : whole;
    }
    // Every row while they fit the room; beyond it, as many whole rows as it holds (a first row taller than the room
    // is cut at its whole lines).
    const int spacing = lines_->layout()->spacing();
    int height = 0;
    for (std::size_t at = 0; at < rows_.size(); ++at) {
        const int rowHeight = rows_[at].row->layout()->totalHeightForWidth(width);
        const int taller = height + (at > 0 ? spacing : 0) + rowHeight;
        if (taller > textRoom_) {
            *scrolls = true;
            return at == 0 ? std::min(most, rowHeight) : height;
        }
        height = taller;
    }
    return height;
}

void MessageBar::setTextRoom(int height) {
    height = std::max(0, height);
    if (height == textRoom_) return;
    textRoom_ = height;
    if (textArea_ && !shown_.empty()) textChanged();
}

void MessageBar::textChanged() {
    textArea_->forget();
    lines_->layout()->invalidate();
    textArea_->fitHeight();
    textArea_->updateGeometry();
    // The bar takes its new height before the window next paints: no frame draws the text that came in the room of
    // the text that went, cut, or the bar's lines scrolling while it grows.
    for (QWidget* around = this; around; around = around->parentWidget()) {
        if (QLayout* layout = around->layout()) layout->activate();
        if (around->isWindow()) break;
    }
}

void MessageBar::refreshSymbolColor() {
    QPalette symbolPalette = symbol_->palette();
    symbolPalette.setColor(QPalette::WindowText, barTint(isError_, palette()));
    symbol_->setPalette(symbolPalette);
}

void MessageBar::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) refreshSymbolColor();
    QWidget::changeEvent(event);
}

void MessageBar::setText(const QString& text) {
    if (auto* line = qobject_cast<ElidedLabel*>(label_)) {
        line->setText(text);
        return;
    }
    setLines(text.isEmpty() ? std::vector<Line>{} : std::vector<Line>{Line{text, text}});
}

QString MessageBar::text() const {
    if (!isError_) return label_->text();
    QStringList texts;
    for (const Line& line : shown_) texts << line.text;
    return texts.join('\n');
}

void MessageBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    const qreal radius = isError_ ? 10 : 8;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter.fillPath(shape, palette().color(QPalette::Window));
    QColor tint = barTint(isError_, palette());
    tint.setAlphaF(0.18f);
    painter.fillPath(shape, tint);
}

MessageBarColumn::MessageBarColumn(LedgerRuntime& runtime, QWidget* parent)
    : QWidget(parent), runtime_(runtime) {
    setObjectName("messageBars");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 4);
    column->setSpacing(8);
    errorBar_ = new MessageBar(true, this);
    column->addWidget(errorBar_);
    statusBar_ = new MessageBar(false);
    // A waiting notice has nothing to dismiss; the button's room stays, so the text does not move when it goes.
    QSizePolicy keepRoom = statusBar_->dismissButton()->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);
    statusBar_->dismissButton()->setSizePolicy(keepRoom);
    statusStrip_ = new StatusStrip(statusBar_, parent);
    // The error bar's room follows the height the column shares with the screen.
    if (parent) parent->installEventFilter(this);

    connect(errorBar_, &MessageBar::lineDismissed, this, [this](const QString& key) {
        for (const LedgerRuntime::ErrorLine& line : shownLines_) {
            if (line.key == key) {
                runtime_.dismissErrorLine(line);
                return;
            }
        }
    });
    connect(statusBar_, &MessageBar::dismissed, this, [this] { runtime_.setStatusMessage({}); });
    connect(&runtime_, &LedgerRuntime::errorLinesChanged, this, &MessageBarColumn::refresh);
    connect(&runtime_, &LedgerRuntime::statusMessageChanged, this, &MessageBarColumn::refresh);
    refresh();
}

bool MessageBarColumn::hasMessages() const {
    return !runtime_.errorMessage().isEmpty() || !runtime_.statusMessage().isEmpty();
}

int MessageBarColumn::leastPageHeight() const {
    return errorBar_->textLabel()->fontMetrics().lineSpacing() * kLeastPageLines;
}

void MessageBarColumn::fitRoom() {
    const QWidget* shared = parentWidget();
    if (!shared) return;
    // What is left of the parent's height once the status strip, the screen's least height and the bar's own margins
    // and the column's are taken.
    const QMargins column = layout()->contentsMargins();
    const QMargins bar = errorBar_->layout()->contentsMargins();
    const int strip = statusStrip_->isVisibleTo(shared) ? statusStrip_->sizeHint().height() : 0;
    errorBar_->setTextRoom(shared->height() - strip - leastPageHeight() - column.top() - column.bottom() -
                           bar.top() - bar.bottom());
}

bool MessageBarColumn::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) fitRoom();
    return QWidget::eventFilter(watched, event);
}

void MessageBarColumn::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) fitRoom();
}

void MessageBarColumn::refresh() {
    // The error bar takes its room above the screen, gives it back or changes its height: the field in use keeps
    // its place on screen through the layout that follows.
    // The rows of a list under it stay where they are drawn the same way.
    if (errorBar_->text() != runtime_.errorMessage()) {
        FieldPlace::holdFocus(window(), this);
        FieldPlace::holdLists(window());
    }
    shownLines_ = runtime_.errorLines();
    std::vector<MessageBar::Line> lines;
    for (const LedgerRuntime::ErrorLine& line : shownLines_) lines.push_back({line.key, line.text});
    fitRoom();
    errorBar_->setLines(lines);
    errorBar_->setVisible(!runtime_.errorMessage().isEmpty());
    statusBar_->setText(runtime_.statusMessage());
    // A focus on "Dismiss" when its button goes (a waiting notice takes the strip, or the confirmation faded) waits
    // in the strip rather than moving on to a control of the screen by itself; it comes back with the button.
    const bool dismissShows = !runtime_.statusMessage().isEmpty() && !runtime_.statusIsWaitingNotice();
    if (!dismissShows) FocusHold::setEnabled(statusBar_->dismissButton(), false, statusStrip_);
    statusBar_->setVisible(!runtime_.statusMessage().isEmpty());
    statusBar_->dismissButton()->setVisible(!runtime_.statusIsWaitingNotice());
    if (dismissShows) FocusHold::setEnabled(statusBar_->dismissButton(), true);
    // Only the error takes room of its own; the status strip is always there.
    setVisible(!runtime_.errorMessage().isEmpty());
}

}  // namespace mossbridge
