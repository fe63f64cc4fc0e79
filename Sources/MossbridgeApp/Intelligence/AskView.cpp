/*
 * Runs the Ask screen: a question typed or picked from the examples goes to the
 * IntelligenceController, and its answers come back as cards. Controller changes, ledger changes
 * and edits of the field all lead to refresh(), which derives every visible state from the
 * controller, the ledger and the field, so it can run at any time and any number of times. The
 * composer is a single widget that moves between two slots: in the page while there are no
 * answers, in a fixed bar below the scroll area once there are. Answer cards are built once per
 * answer id and then kept, while example buttons paint and measure themselves so that long
 * questions can wrap.
 */
#include "Intelligence/AskView.h"

#include <algorithm>

#include <QCoreApplication>
#include <QEnterEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QScrollBar>
#include <QStyleOptionFocusRect>

#include "Appearance/DisclosureButton.h"
#include "Appearance/FocusFrame.h"
#include "Appearance/LedgerStyle.h"
#include "Appearance/LiteralText.h"
#include "Appearance/LiveInk.h"
#include "Appearance/StyledViews.h"
#include "Appearance/Theme.h"
#include "Intelligence/IntelligenceController.h"
#include "Intelligence/IntelligenceStatusBadge.h"
#include "Runtime/LedgerRuntime.h"
#include "Shell/ScreenRegistry.h"
#include "Values/PlatformWords.h"
#include "Values/TextUtil.h"

namespace mossbridge {

namespace {

// Limits both the page content and the bottom composer, so the two line up when the window is
// wider.
constexpr int kMaximumWidth = 900;
// Serves as the grid's spacing and as a term in layoutExamples()'s column count; the two must stay
// the same number.
constexpr int kExampleSpacing = 14;
// Padding, symbol and gap are shared by measuring and painting in ExampleButton. A change to one
// of them reaches both through textRect() and the size hints.
constexpr int kExamplePadding = 12;
constexpr int kExampleSymbol = 16;
constexpr int kExampleSymbolGap = 8;

// Questions, answers and lookup results pass through here. Plain text format shows any markup in
// them as typed; with the label's default, Qt could take such text for rich text and render it.
QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

QColor withAlpha(QColor color, qreal alpha) {
    color.setAlphaF(alpha);
    return color;
}

// The second argument is the plural ending: 1 gives "(1 lookup)", while 0 or 3 give "(0 lookups)"
// and "(3 lookups)".
QString lookupTitle(std::size_t count) {
    return QStringLiteral("How Mossbridge worked this out (%1 lookup%2)")
        .arg(count)
        .arg(count == 1 ? QString() : QStringLiteral("s"));
}

// The composer's panel: the surface colour in a rounded rectangle outlined in the accent, both read while
// painting.
class ComposerFrame : public QFrame {
public:
    explicit ComposerFrame(QWidget* parent) : QFrame(parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // The half pixel inset puts the centre of the 1 pixel pen on pixel centres: at a width of
        // 200 the outline runs from 0.5 to 199.5, so it stays crisp and isn't cut off at the edge.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        painter.fillPath(shape, Theme::surface());
        painter.setPen(QPen(withAlpha(Theme::accent(), 0.18), 1));
        painter.drawPath(shape);
    }
};

}  // namespace

// MARK: - Answer card

AnswerCard::AnswerCard(const AskAnswer& answer, QWidget* parent) : QWidget(parent) {
    // Everything is read from the answer here and copied into widgets; the card keeps no reference
    // to it, so the controller's list may change afterwards.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    question_ = plainLabel(QString::fromStdString(answer.question), this);
    question_->setFont(Theme::headlineFont());
    question_->setObjectName(QStringLiteral("askQuestion"));
    column->addWidget(question_);

    auto* box = new QGroupBox(this);
    auto* inside = new QVBoxLayout(box);
    inside->setSpacing(10);
    inside->setContentsMargins(12, 8, 12, 8);
    text_ = plainLabel(QString::fromStdString(answer.text), box);
    text_->setObjectName(QStringLiteral("askAnswerText"));
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text_->setFont(Theme::bodyFont());
    // A failed answer uses the same label, only dimmed, since its text is then not a real answer.
    if (answer.failed) text_->setForegroundRole(QPalette::PlaceholderText);
    inside->addWidget(text_);

    // warning_ is created only for an ungrounded answer, so code that reads it must allow for a
    // card without one.
    if (!answer.isGrounded) {
        // The warning symbol on the first line of the text, both orange.
        auto* row = new QHBoxLayout;
        row->setSpacing(5);
        const QString glyph = Theme::symbolText("exclamationmark.triangle");
        // Without a glyph in the symbol font, the Unicode warning sign stands in, and the font
        // below switches with it: the caption font can draw that sign.
        auto* symbol = new QLabel(glyph.isEmpty() ? QStringLiteral("\u26A0") : glyph, box);
        symbol->setObjectName(QStringLiteral("askWarningSymbol"));
        symbol->setFont(glyph.isEmpty() ? Theme::captionFont() : Theme::symbolFont(13));
        setInk(symbol, [] { return Theme::orange(); });
        warning_ = plainLabel(QStringLiteral("Some numbers here don't match Mossbridge's calculations. Check the "
                                             "lookups below or the Reports screen."),
                              box);
        warning_->setObjectName(QStringLiteral("askWarning"));
        warning_->setFont(Theme::captionFont());
        setInk(warning_, [] { return Theme::orange(); });
        row->addWidget(symbol, 0, Qt::AlignTop);
        row->addWidget(warning_, 1);
        inside->addLayout(row);
    }

    // An answer given without lookups gets neither the disclosure nor the lookups_ widget.
    if (!answer.lookups.empty()) {
        disclosure_ = new DisclosureButton(lookupTitle(answer.lookups.size()), box);
        disclosure_->setObjectName(QStringLiteral("lookupsDisclosure"));
        disclosure_->setFont(Theme::captionFont());
        inside->addWidget(disclosure_);

        lookups_ = new QWidget(box);
        auto* blocks = new QVBoxLayout(lookups_);
        blocks->setContentsMargins(0, 6, 0, 0);
        blocks->setSpacing(10);
        for (const ToolCallLog::Entry& entry : answer.lookups) {
            auto* block = new QVBoxLayout;
            block->setSpacing(3);
            auto* title = plainLabel(QString::fromStdString(entry.tool + ": " + entry.arguments), lookups_);
            title->setFont(Theme::withWeight(Theme::captionFont(), QFont::DemiBold));
            auto* result = plainLabel(QString::fromStdString(entry.result), lookups_);
            result->setObjectName(QStringLiteral("lookupResult"));
            result->setFont(Theme::monospaced(Theme::captionFont()));
            result->setTextInteractionFlags(Qt::TextSelectableByMouse);
            result->setForegroundRole(QPalette::PlaceholderText);
            block->addWidget(title);
            block->addWidget(result);
            blocks->addLayout(block);
        }
        // The lookups start folded away; after this their visibility follows the disclosure's
        // toggled signal alone.
        lookups_->setVisible(false);
        inside->addWidget(lookups_);
        connect(disclosure_, &QToolButton::toggled, lookups_, &QWidget::setVisible);
    }
    column->addWidget(box);
}

// MARK: - Example button

ExampleButton::ExampleButton(const QString& text, QWidget* parent) : QAbstractButton(parent) {
    // A button reads "&" as a mnemonic: a person's name keeps every "&" it has.
    setText(literalText(text));
    // Screen readers get the raw text, because text() now holds the form escaped for mnemonics.
    setAccessibleName(text);
    setFont(Theme::bodyFont());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    // Without the height-for-width flag, a layout would ignore heightForWidth() and a wrapped
    // question would be cut off at the height of its size hint.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// The one source of the text's place, used for measuring and for painting. At a width of 300 the
// text starts at 12 + 16 + 8 = 36 and gets 300 - 36 - 12 = 252 pixels. The very tall bounding box
// lets the text wrap to as many lines as it needs, and the result is at least as high as the
// symbol.
QRect ExampleButton::textRect(int width) const {
    const int left = kExamplePadding + kExampleSymbol + kExampleSymbolGap;
    // At least 1, so a button narrower than its padding and symbol still measures against a valid
    // rectangle.
    const int textWidth = std::max(1, width - left - kExamplePadding);
    const QRect bounds = fontMetrics().boundingRect(QRect(0, 0, textWidth, 100'000), Qt::TextWordWrap | Qt::TextShowMnemonic, text());
    return QRect(left, kExamplePadding, textWidth, std::max(bounds.height(), kExampleSymbol));
}

// Two lines measuring 34 pixels together give 34 + 24 = 58.
int ExampleButton::heightForWidth(int width) const { return textRect(width).height() + 2 * kExamplePadding; }

// The width that holds the whole question on one line. The 2 extra pixels leave room for rounding,
// as the wrapped measurement in textRect() could otherwise break the last word onto a second line.
QSize ExampleButton::sizeHint() const {
    const int width = kExamplePadding * 2 + kExampleSymbol + kExampleSymbolGap +
                      fontMetrics().size(Qt::TextSingleLine | Qt::TextShowMnemonic, text()).width() + 2;
    return QSize(width, heightForWidth(width));
}

QSize ExampleButton::minimumSizeHint() const {
    // As narrow as a few characters, and as low as its text on one line: the height at the width it is given is its
    // height for that width, which its layout asks for. The height at the narrowest width would be a floor far above
    // that, and the page would scroll on past its last box.
    const int width = kExamplePadding * 2 + kExampleSymbol + kExampleSymbolGap + fontMetrics().averageCharWidth() * 8;
    return QSize(width, sizeHint().height());
}

// paintEvent() picks its tint from hovered_, so each change of the flag asks for a repaint; the
// base class still gets the event.
void ExampleButton::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ExampleButton::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void ExampleButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool enabled = isEnabled();
    const QColor accent = Theme::accent();
    // The order decides: disabled wins over pressed, and pressed over hovered, so a button held
    // down under the pointer shows 0.16 and not 0.11.
    const qreal tint = !enabled ? 0.04 : isDown() ? 0.16 : hovered_ ? 0.11 : 0.06;
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 8, 8);
    painter.fillPath(shape, withAlpha(enabled ? accent : palette().color(QPalette::PlaceholderText), tint));
    FocusFrame::paint(painter, *this, rect().adjusted(1, 1, -1, -1));

    // The same calculation that gave heightForWidth(), so the wrapped text fits the height the
    // layout granted.
    const QRect words = textRect(width());
    const QColor ink = enabled ? palette().color(QPalette::WindowText) : palette().color(QPalette::PlaceholderText);
    painter.setPen(enabled ? accent : ink);
    painter.setFont(Theme::symbolFont(kExampleSymbol));
    // Centres the symbol on the first line of text, not on the whole button. fontMetrics() still
    // measures the button's own font, although the painter now has the symbol font: with a line
    // height of 20 the symbol moves down by (20 - 16) / 2 = 2.
    painter.drawText(QRect(kExamplePadding, kExamplePadding + (fontMetrics().height() - kExampleSymbol) / 2,
                           kExampleSymbol, kExampleSymbol),
                     Qt::AlignCenter, Theme::symbolText("text.bubble"));
    painter.setPen(ink);
    // The painter still holds the symbol font; the text must be drawn in the font it was measured
    // with.
    painter.setFont(font());
    painter.drawText(words, Qt::TextWordWrap | Qt::TextShowMnemonic | Qt::AlignLeft | Qt::AlignTop, text());
}

// MARK: - The screen

AskView::AskView(LedgerRuntime& runtime, QWidget* parent)
    : QWidget(parent), runtime_(runtime), controller_(IntelligenceController::of(runtime)) {
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    scroll_ = new QScrollArea(this);
    // The page takes the viewport's width, so its labels wrap to it. The horizontal scroll bar is
    // off, which makes wrapping the way long text stays readable.
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* page = new QWidget(scroll_);
    auto* centring = new QHBoxLayout(page);
    centring->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget(page);
    content->setMaximumWidth(kMaximumWidth);
    // Stretches of 1, 100 and 1 give the content nearly all the width until it reaches
    // kMaximumWidth; past that the spare width goes equally to both sides and keeps it centred.
    centring->addStretch(1);
    centring->addWidget(content, 100);
    centring->addStretch(1);
    column_ = new QVBoxLayout(content);
    column_->setContentsMargins(36, 36, 36, 36);
    column_->setSpacing(20);
    scroll_->setWidget(page);
    root->addWidget(scroll_, 1);

    column_->addWidget(new PageHeader(QStringLiteral("Ask Mossbridge"),
                                      QStringLiteral("Ask about your spending in plain words. ") +
                                          QString::fromUtf8(kModelName) +
                                          QStringLiteral(" looks up the answer with Mossbridge's own calculations, "
                                                         "entirely on this computer."),
                                      content));

    notice_ = new QGroupBox(content);
    notice_->setObjectName(QStringLiteral("askNotice"));
    auto* noticeRow = new QHBoxLayout(notice_);
    noticeSymbol_ = new QLabel(notice_);
    noticeText_ = plainLabel(QString(), notice_);
    noticeText_->setObjectName(QStringLiteral("askNoticeText"));
    noticeRow->addWidget(noticeSymbol_, 0, Qt::AlignTop);
    noticeRow->addWidget(noticeText_, 1);
    column_->addWidget(notice_);
    // The first real painting of the symbol: calls made before the label existed returned at once.
    paintNoticeSymbol();

    composer_ = new ComposerFrame(content);
    composer_->setObjectName(QStringLiteral("askComposer"));
    auto* row = new QHBoxLayout(composer_);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(10);
    field_ = new QLineEdit(composer_);
    field_->setPlaceholderText(QStringLiteral("Ask about your money\u2026"));
    field_->setFont(Theme::bodyFont());
    field_->setMinimumHeight(32);
    ask_ = new QPushButton(QStringLiteral("Ask"), composer_);
    ask_->setObjectName(QStringLiteral("askButton"));
    AccentButtonStyle::apply(ask_, ControlSize::large);
    ask_->setDefault(true);
    ask_->setMinimumHeight(32);
    clear_ = new QPushButton(QStringLiteral("Clear"), composer_);
    clear_->setMinimumHeight(32);
    row->addWidget(field_, 1);
    row->addWidget(ask_);
    row->addWidget(clear_);
    // A layout of its own holds the composer's place in the page, so refresh() can take the
    // composer out and put it back without knowing its position in column_.
    topComposerSlot_ = new QVBoxLayout;
    topComposerSlot_->setContentsMargins(0, 0, 0, 0);
    topComposerSlot_->addWidget(composer_);
    column_->addLayout(topComposerSlot_);

    suggestions_ = new QGroupBox(QStringLiteral("Try asking"), content);
    suggestions_->setObjectName(QStringLiteral("askSuggestions"));
    examplesGrid_ = new QGridLayout(suggestions_);
    examplesGrid_->setHorizontalSpacing(kExampleSpacing);
    examplesGrid_->setVerticalSpacing(kExampleSpacing);
    examplesCaption_ = plainLabel(QStringLiteral("Answers only use your imported transactions. Anything still "
                                                 "waiting in Review is pointed out rather than guessed."),
                                  suggestions_);
    examplesCaption_->setFont(Theme::captionFont());
    examplesCaption_->setForegroundRole(QPalette::PlaceholderText);
    // The number of example columns depends on this box's width, which can change without any call
    // to this class, so its resize events are watched.
    suggestions_->installEventFilter(this);
    column_->addWidget(suggestions_);

    cardsColumn_ = new QVBoxLayout;
    cardsColumn_->setSpacing(20);
    column_->addLayout(cardsColumn_);
    cards_ = std::make_unique<KeyedRows<AnswerCard>>(cardsColumn_);

    // The question being answered, as its card will show it, over the progress: the field was emptied when it
    // was sent.
    progress_ = new QWidget(content);
    progress_->setObjectName(QStringLiteral("askProgress"));
    auto* progressColumn = new QVBoxLayout(progress_);
    progressColumn->setContentsMargins(0, 0, 0, 0);
    progressColumn->setSpacing(10);
    asked_ = plainLabel(QString(), progress_);
    asked_->setObjectName(QStringLiteral("askedQuestion"));
    asked_->setFont(Theme::headlineFont());
    progressColumn->addWidget(asked_);
    auto* progressRow = new QHBoxLayout;
    progressRow->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QProgressBar(progress_);
    // An empty range makes Qt show a busy indicator, as there is no progress to measure.
    bar->setRange(0, 0);
    bar->setMaximumWidth(120);
    progressRow->addWidget(bar);
    progressRow->addWidget(new QLabel(QStringLiteral("Looking it up\u2026"), progress_));
    progressRow->addStretch(1);
    progressColumn->addLayout(progressRow);
    column_->addWidget(progress_);
    // Takes up the spare height, so a short page stays at the top and its boxes don't spread out.
    column_->addStretch(1);

    divider_ = new QFrame(this);
    divider_->setFrameShape(QFrame::HLine);
    divider_->setFrameShadow(QFrame::Sunken);
    root->addWidget(divider_);
    // Lies outside the scroll area, so the composer stays in sight while the answers scroll.
    bottomBar_ = new QWidget(this);
    auto* bottomCentring = new QHBoxLayout(bottomBar_);
    bottomCentring->setContentsMargins(20, 8, 20, 12);
    auto* bottomHolder = new QWidget(bottomBar_);
    bottomHolder->setMaximumWidth(kMaximumWidth);
    bottomComposerSlot_ = new QVBoxLayout(bottomHolder);
    bottomComposerSlot_->setContentsMargins(0, 0, 0, 0);
    bottomCentring->addStretch(1);
    bottomCentring->addWidget(bottomHolder, 100);
    bottomCentring->addStretch(1);
    root->addWidget(bottomBar_);

    connect(field_, &QLineEdit::returnPressed, this, &AskView::send);
    // Each edit runs refresh() because the Ask button's enabled state depends on whether the field
    // is blank. That makes refresh() frequent, and the steps it calls skip work that isn't needed.
    connect(field_, &QLineEdit::textChanged, this, &AskView::refresh);
    connect(ask_, &QPushButton::clicked, this, &AskView::send);
    connect(clear_, &QPushButton::clicked, this, [this] { controller_.clearAnswers(); });
    connect(&controller_, &IntelligenceController::changed, this, &AskView::refresh);
    // The ledger matters here for the example that names a person.
    connect(&runtime_, &LedgerRuntime::ledgerChanged, this, &AskView::refresh);

    // Taken over before the first refresh(), which then finds no difference and leaves the page at
    // its top, even with answers from earlier on it.
    shownAnswers_ = controller_.answers().size();
    shownAnswering_ = controller_.isAnswering();
    refresh();
}

// Four fixed questions, plus a fifth naming the last person in the ledger when there is one.
QStringList AskView::examples() const {
    QStringList list = {
        QStringLiteral("What changed in my spending last month?"),
        QStringLiteral("How much did we spend on dining in the last three months?"),
        QStringLiteral("What subscriptions do I have?"),
        QStringLiteral("What were the biggest purchases this month?"),
    };
    const auto& people = runtime_.ledger().people;
    if (!people.empty()) {
        list << QStringLiteral("How much did ") + QString::fromStdString(people[people.size() - 1].name) +
                    QStringLiteral(" spend at Amazon this year?");
    }
    return list;
}

// A field with nothing but spaces counts as blank.
bool AskView::isBlank() const { return TextUtil::trimSpaces(field_->text().toStdString()).empty(); }

// indexOf() gives -1 for a widget the layout doesn't hold.
bool AskView::composerIsBelow() const { return bottomComposerSlot_->indexOf(composer_) >= 0; }

QList<AnswerCard*> AskView::cards() const {
    QList<AnswerCard*> list;
    for (const QString& id : cards_->ids()) list << cards_->row(id);
    return list;
}

// Return, the Ask button and the examples all end here. The blank check is needed because Return
// reaches this method even while the Ask button is disabled.
void AskView::send() {
    if (isBlank()) return;
    // Copied before clearing: clear() emits textChanged, so refresh() already runs with an empty
    // field before ask() gets the question.
    const std::string question = field_->text().toStdString();
    field_->clear();
    controller_.ask(question);
}

void AskView::paintNoticeSymbol() {
    // A palette change arrives while the screen is still being made (its background role is set first).
    if (!noticeSymbol_) return;
    // The pixmap is drawn from the current palette and can't follow later changes, so
    // changeEvent() makes it again.
    noticeSymbol_->setPixmap(IntelligenceStatusBadge::symbol(false, palette(), 16));
}

// Called by each refresh(), so also at each keystroke. It returns early while the questions are
// the same, which keeps the buttons, and with them the focus, in place; the check for no buttons
// lets the first call through.
void AskView::rebuildExamples() {
    const QStringList list = examples();
    if (list == shownExamples_ && !exampleButtons_.isEmpty()) return;
    shownExamples_ = list;
    for (QAbstractButton* button : exampleButtons_) {
        examplesGrid_->removeWidget(button);
        // Deleted later and not at once, because a click on an example changes the field and so
        // runs refresh(): this loop can be reached from inside the clicked signal of the very
        // button it removes.
        button->deleteLater();
    }
    exampleButtons_.clear();
    for (const QString& example : list) {
        auto* button = new ExampleButton(example, suggestions_);
        // The example is captured by value, as the list it came from is gone by the time of a
        // click. The text goes through the field, since send() reads it from there.
        connect(button, &QAbstractButton::clicked, this, [this, example] {
            field_->setText(example);
            send();
        });
        exampleButtons_ << button;
    }
    // Forced, because the new buttons aren't in the grid yet even if the number of columns stays
    // the same.
    layoutExamples(true);
}

// Places the buttons row by row and the caption beneath them. Without force it does nothing unless
// the column count has changed, so most steps of a window resize cost little.
void AskView::layoutExamples(bool force) {
    const QMargins margins = examplesGrid_->contentsMargins();
    const int width = suggestions_->contentsRect().width() - margins.left() - margins.right();
    // n columns need n widths and n - 1 gaps, so adding one gap to the width makes the division
    // exact. Taking a column width of 250 as an example, 514 pixels give 528 / 264 = 2 columns and
    // 513 give 1. The lower limit of 1 also covers a box not laid out yet.
    const int columns = std::max(1, (width + kExampleSpacing) / (kExampleColumnWidth + kExampleSpacing));
    if (!force && columns == exampleColumns_) return;
    for (QAbstractButton* button : exampleButtons_) examplesGrid_->removeWidget(button);
    examplesGrid_->removeWidget(examplesCaption_);
    // Runs up to the larger of the old and new counts, because a grid keeps the stretch of columns
    // it no longer uses. Going from 3 to 2, columns 0 and 1 get 1 and column 2 goes back to 0;
    // left at 1 it would still claim a third of the width. exampleColumns_ must therefore be
    // updated after this loop.
    for (int column = 0; column < std::max(columns, exampleColumns_); ++column) {
        examplesGrid_->setColumnStretch(column, column < columns ? 1 : 0);
    }
    exampleColumns_ = columns;
    int index = 0;
    for (QAbstractButton* button : exampleButtons_) {
        // With 3 columns, index 4 lands in row 1, column 1.
        examplesGrid_->addWidget(button, index / columns, index % columns);
        ++index;
    }
    // Rounds up to the first free row and spans all columns: 5 buttons in 3 columns fill rows 0
    // and 1, and (5 + 2) / 3 = 2.
    examplesGrid_->addWidget(examplesCaption_, (index + columns - 1) / columns, 0, 1, columns);
}

// Only watches: the event still goes on to the box, which needs it for its own layout.
bool AskView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == suggestions_ && event->type() == QEvent::Resize) layoutExamples(false);
    return QWidget::eventFilter(watched, event);
}

void AskView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange ||
        event->type() == QEvent::StyleChange) {
        paintNoticeSymbol();
        update();
    }
}

// Matches the cards to the controller's answers by id. The make callback looks its answer up in
// the same list the ids were taken from, so the search finds a match for each id passed in.
void AskView::syncCards() {
    QStringList ids;
    for (const AskAnswer& answer : controller_.answers()) ids << QString::fromStdString(answer.id.text());
    const std::vector<AskAnswer>& answers = controller_.answers();
    QWidget* content = column_->parentWidget();
    cards_->sync(
        ids,
        [&](const QString& id) -> AnswerCard* {
            const auto found = std::find_if(answers.begin(), answers.end(), [&](const AskAnswer& answer) {
                return QString::fromStdString(answer.id.text()) == id;
            });
            return new AnswerCard(*found, content);
        },
        // An answer never changes once made, so a kept card has nothing to update.
        nullptr);
}

// Brings the whole screen in line with the controller. The order matters: cards and visibility
// come first, and scrolling last, once the page has its new content.
void AskView::refresh() {
    // An empty result means the model can be used; otherwise it holds the text for the notice.
    const auto reason = controller_.modelUnavailableReason();
    const bool usable = !reason;
    notice_->setVisible(!usable);
    noticeText_->setText(reason ? QString::fromStdString(*reason) : QString());

    syncCards();
    const std::size_t count = controller_.answers().size();
    const bool answering = controller_.isAnswering();
    // A new answer, or a question just sent, is brought into view (not what was there when the screen opened).
    const bool showEnd = count != shownAnswers_ || (answering && !shownAnswering_);
    shownAnswers_ = count;
    shownAnswering_ = answering;
    const bool hasAnswers = count > 0;
    // The composer moves only when the answers go from none to some or back. The indexOf() checks
    // keep other refreshes from taking it out and putting it back, which would disturb the field
    // while someone types. Removing it from a layout doesn't delete it, and adding it to the other
    // one gives it its new parent.
    if (hasAnswers && topComposerSlot_->indexOf(composer_) >= 0) {
        topComposerSlot_->removeWidget(composer_);
        bottomComposerSlot_->addWidget(composer_);
    } else if (!hasAnswers && bottomComposerSlot_->indexOf(composer_) >= 0) {
        bottomComposerSlot_->removeWidget(composer_);
        topComposerSlot_->addWidget(composer_);
    }
    divider_->setVisible(hasAnswers);
    bottomBar_->setVisible(hasAnswers);
    clear_->setVisible(hasAnswers);

    rebuildExamples();
    suggestions_->setVisible(!hasAnswers);
    // After rebuildExamples(), so that newly made buttons get the right state too.
    for (QAbstractButton* button : exampleButtons_) button->setEnabled(usable);

    // The field is locked only while an answer is on its way; with no usable model one can still
    // type, but the Ask button stays disabled.
    field_->setEnabled(!answering);
    ask_->setEnabled(usable && !answering && !isBlank());
    asked_->setText(QString::fromStdString(controller_.questionAsked()));
    asked_->setVisible(answering && !asked_->text().isEmpty());
    progress_->setVisible(answering);
    if (showEnd) showEndOfPage();
}

void AskView::showEndOfPage() {
    // Laid out now, so that the scroll range already holds what was just shown: the layouts would otherwise pass
    // the new height up one posted event per level, and a scroll made before the last would stop short of it.
    column_->activate();
    if (QLayout* page = scroll_->widget()->layout()) page->activate();
    // Sent and not posted, so the scroll area has recomputed its range by the time maximum() is
    // read below.
    QEvent request(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(scroll_, &request);
    QScrollBar* bar = scroll_->verticalScrollBar();
    bar->setValue(bar->maximum());
}

// Registers the factory for the ask screen; the parent passed in owns the view it returns.
MOSSBRIDGE_REGISTER_SCREEN(ask, [](LedgerRuntime& runtime, QWidget* parent) -> QWidget* {
    return new AskView(runtime, parent);
})

}  // namespace mossbridge
