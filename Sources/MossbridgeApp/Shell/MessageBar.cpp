#include "Shell/MessageBar.h"

#include <algorithm>

#include <QEvent>
#include <QResizeEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "Runtime/LedgerRuntime.h"
#include "Shell/ShellStyle.h"

namespace mossbridge {

namespace {

QColor barTint(bool isError, const QPalette& palette) {
    return isError ? QColor(Qt::red) : palette.color(QPalette::Highlight);
}

// The bar's text, as tall as its wrapped lines up to `MessageBar::kMostLines` of them; beyond that it scrolls.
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
    int heightForWidth(int width) const override {
        const int most = label_->fontMetrics().lineSpacing() * MessageBar::kMostLines;
        return std::min(label_->heightForWidth(std::max(1, width)), most);
    }
    QSize sizeHint() const override {
        const QSize text = label_->sizeHint();
        return {text.width(), heightForWidth(text.width())};
    }
    // Any width will do: the text wraps.
    QSize minimumSizeHint() const override { return {label_->fontMetrics().averageCharWidth() * 12, 0}; }

    // The window's splitter does not pass a height for the width down, so the area asks for the height its text
    // needs at the width it was given, whenever that width or the text changes.
    void fitHeight() {
        const int wanted = heightForWidth(viewport()->width());
        if (minimumHeight() != wanted) setMinimumHeight(wanted);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QScrollArea::resizeEvent(event);
        fitHeight();
    }

private:
    QLabel* label_;
};

}  // namespace

MessageBar::MessageBar(bool isError, QWidget* parent) : QWidget(parent), isError_(isError) {
    setObjectName(isError ? "errorBar" : "statusBar");
    setAttribute(Qt::WA_TranslucentBackground);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(10);

    symbol_ = new QLabel(ShellStyle::symbolGlyph(isError ? "exclamationmark.triangle.fill" : "checkmark.circle.fill"),
                         this);
    symbol_->setFont(ShellStyle::symbolFont(18));
    refreshSymbolColor();
    row->addWidget(symbol_, 0, Qt::AlignVCenter);

    label_ = new QLabel;
    label_->setObjectName("messageText");
    label_->setWordWrap(true);
    label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label_->setTextFormat(Qt::PlainText);
    textArea_ = new MessageTextArea(label_, this);
    row->addWidget(textArea_, 1, Qt::AlignVCenter);

    dismiss_ = new QPushButton("Dismiss", this);
    dismiss_->setFlat(true);
    dismiss_->setCursor(Qt::PointingHandCursor);
    row->addWidget(dismiss_, 0, Qt::AlignVCenter);
    connect(dismiss_, &QPushButton::clicked, this, &MessageBar::dismissed);

    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(QColor(0, 0, 0, 38));
    shadow->setBlurRadius(16);
    shadow->setOffset(0, 2);
    setGraphicsEffect(shadow);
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
    label_->setText(text);
    static_cast<MessageTextArea*>(textArea_)->fitHeight();
    textArea_->updateGeometry();
}

QString MessageBar::text() const { return label_->text(); }

void MessageBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    painter.fillPath(shape, palette().color(QPalette::Window));
    QColor tint = barTint(isError_, palette());
    tint.setAlphaF(0.18f);
    painter.fillPath(shape, tint);
}

MessageBarColumn::MessageBarColumn(LedgerRuntime& runtime, QWidget* parent) : QWidget(parent), runtime_(runtime) {
    setObjectName("messageBars");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 4);
    column->setSpacing(8);
    errorBar_ = new MessageBar(true, this);
    statusBar_ = new MessageBar(false, this);
    column->addWidget(errorBar_);
    column->addWidget(statusBar_);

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
    errorBar_->setText(runtime_.errorMessage());
    errorBar_->setVisible(!runtime_.errorMessage().isEmpty());
    statusBar_->setText(runtime_.statusMessage());
    statusBar_->setVisible(!runtime_.statusMessage().isEmpty());
    setVisible(hasMessages());
}

}  // namespace mossbridge
