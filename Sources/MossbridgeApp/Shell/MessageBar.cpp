#include "Shell/MessageBar.h"

#include <algorithm>
#include <utility>

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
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

// The error bar's text, as tall as its wrapped lines up to `MessageBar::kMostLines` of them; beyond that it scrolls.
// Its height follows its width through the layouts above it, so a longer text makes the bar, not the page, taller.
class MessageTextArea : public QScrollArea {
public:
    MessageTextArea(QLabel* label, QWidget* parent) : QScrollArea(parent), label_(label) {
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        // The bar's own surface shows through; the Dismiss button stays the one stop of the keyboard.
        setAutoFillBackground(false);
        viewport()->setAutoFillBackground(false);
        setFocusPolicy(Qt::NoFocus);
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        setWidget(label_);
        // setWidget gives the text a background of its own.
        label_->setAutoFillBackground(false);
    }

    bool hasHeightForWidth() const override { return true; }
    // The height of the text's lines at `width`, wrapped, each of its sentences starting a line; none for no text
    // (the label answers -1 until it was given one). The layouts ask for it several times as the bar comes, each
    // time laying the whole text out again: the last answer is kept for its text, font and width.
    int heightForWidth(int width) const override {
        if (label_->text().isEmpty()) return 0;
        width = std::max(1, width);
        if (width == askedWidth_ && label_->text() == askedText_ && label_->font() == askedFont_) return answered_;
        const int most = label_->fontMetrics().lineSpacing() * MessageBar::kMostLines;
        answered_ = std::clamp(label_->heightForWidth(width), 0, most);
        askedWidth_ = width;
        askedText_ = label_->text();
        askedFont_ = label_->font();
        return answered_;
    }
    QSize sizeHint() const override {
        const QSize text = label_->sizeHint();
        return {text.width(), heightForWidth(text.width())};
    }
    // Any width will do: the text wraps.
    QSize minimumSizeHint() const override { return {label_->fontMetrics().averageCharWidth() * 12, 0}; }

    // The window's splitter does not pass a height for the width down, so the area asks for the height its text
    // needs at the width it was given, whenever that width, the text or the font changes.
    void fitHeight() {
        const int wanted = heightForWidth(viewport()->width());
        if (minimumHeight() != wanted) setMinimumHeight(wanted);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QScrollArea::resizeEvent(event);
        fitHeight();
    }
    void changeEvent(QEvent* event) override {
        QScrollArea::changeEvent(event);
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) fitHeight();
    }

private:
    QLabel* label_;
    mutable int askedWidth_ = -1;
    mutable QString askedText_;
    mutable QFont askedFont_;
    mutable int answered_ = 0;
};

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
        label_ = new QLabel;
        label_->setWordWrap(true);
        label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
        label_->setTextFormat(Qt::PlainText);
        textArea_ = new MessageTextArea(label_, this);
        row->addWidget(textArea_, 1, Qt::AlignVCenter);
    } else {
        // One line in a strip whose height never changes; a longer text is cut, and its tooltip is the whole text.
        label_ = new ElidedLabel({}, 1, this);
        label_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        row->addWidget(label_, 1, Qt::AlignVCenter);
    }
    label_->setObjectName("messageText");

    dismiss_ = new QPushButton("Dismiss", this);
    dismiss_->setFlat(true);
    dismiss_->setCursor(Qt::PointingHandCursor);
    // A click leaves the focus in the field in use (see 2 in the header); Tab still reaches the button.
    dismiss_->setFocusPolicy(Qt::TabFocus);
    row->addWidget(dismiss_, 0, Qt::AlignVCenter);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        if (now != dismiss_) return;
        focusBefore_ = old && old->window() == window() && !isAncestorOf(old) ? old : nullptr;
    });
    connect(dismiss_, &QPushButton::clicked, this, [this] {
        giveFocusBack();
        emit dismissed();
    });

    // The status bar sits in its strip, which has no room for a shadow.
    if (isError) setGraphicsEffect(new SoftShadow(QColor(0, 0, 0, 38), 16, QPointF(0, 2), 10, this));
}

void MessageBar::giveFocusBack() {
    const QPointer<QWidget> before = std::exchange(focusBefore_, nullptr);
    if (!dismiss_->hasFocus() || !before || !before->isVisible() || !before->isEnabled()) return;
    if (before->focusPolicy() == Qt::NoFocus && !before->focusProxy()) return;
    before->setFocus(Qt::OtherFocusReason);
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
    label_->setText(text);
    static_cast<MessageTextArea*>(textArea_)->fitHeight();
    textArea_->updateGeometry();
}

QString MessageBar::text() const { return label_->text(); }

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

    connect(errorBar_, &MessageBar::dismissed, this, [this] { runtime_.setErrorMessage({}); });
    connect(statusBar_, &MessageBar::dismissed, this, [this] { runtime_.setStatusMessage({}); });
    connect(&runtime_, &LedgerRuntime::errorMessageChanged, this, &MessageBarColumn::refresh);
    connect(&runtime_, &LedgerRuntime::statusMessageChanged, this, &MessageBarColumn::refresh);
    refresh();
}

bool MessageBarColumn::hasMessages() const {
    return !runtime_.errorMessage().isEmpty() || !runtime_.statusMessage().isEmpty();
}

void MessageBarColumn::refresh() {
    // The error bar takes its room above the screen, gives it back or changes its height: the field in use keeps
    // its place on screen through the layout that follows.
    // The rows of a list under it stay where they are drawn the same way.
    if (errorBar_->text() != runtime_.errorMessage()) {
        FieldPlace::holdFocus(window());
        FieldPlace::holdLists(window());
    }
    errorBar_->setText(runtime_.errorMessage());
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
