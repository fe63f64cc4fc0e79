#include "Intelligence/AskView.h"

#include <QGridLayout>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QScrollBar>
#include <QTimer>

#include "Intelligence/IntelligenceController.h"
#include "Intelligence/IntelligenceStatusBadge.h"
#include "Runtime/LedgerRuntime.h"
#include "Shell/ScreenRegistry.h"
#include "Shell/ShellStyle.h"
#include "Values/PlatformWords.h"
#include "Values/TextUtil.h"

namespace mossbridge {

namespace {

constexpr int kMaximumWidth = 900;

QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

void setTextColor(QWidget* widget, QPalette::ColorRole role) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, palette.color(role));
    widget->setPalette(palette);
}

// A symbol of the Material Icons font drawn as an icon, so it can stand beside a button's text.
QIcon symbolIcon(const QString& glyph, const QColor& color) {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setFont(ShellStyle::symbolFont(28));
    painter.setPen(color);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, glyph);
    return QIcon(pixmap);
}

QString lookupTitle(std::size_t count) {
    return QStringLiteral("How Mossbridge worked this out (%1 lookup%2)")
        .arg(count)
        .arg(count == 1 ? QString() : QStringLiteral("s"));
}

}  // namespace

// MARK: - Answer card

AnswerCard::AnswerCard(const AskAnswer& answer, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* question = plainLabel(QString::fromStdString(answer.question), this);
    question->setFont(ShellStyle::interfaceFont(15, QFont::DemiBold));
    column->addWidget(question);

    auto* box = new QGroupBox(this);
    auto* inside = new QVBoxLayout(box);
    inside->setSpacing(10);
    inside->setContentsMargins(12, 8, 12, 8);
    text_ = plainLabel(QString::fromStdString(answer.text), box);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text_->setFont(ShellStyle::interfaceFont(13));
    if (answer.failed) setTextColor(text_, QPalette::PlaceholderText);
    inside->addWidget(text_);

    if (!answer.isGrounded) {
        warning_ = plainLabel(QStringLiteral("\u26A0 Some numbers here don't match Mossbridge's calculations. Check "
                                             "the lookups below or the Reports screen."),
                              box);
        warning_->setFont(ShellStyle::interfaceFont(11));
        QPalette palette = warning_->palette();
        palette.setColor(QPalette::WindowText, QColor(0xE6, 0x7E, 0x22));
        warning_->setPalette(palette);
        inside->addWidget(warning_);
    }

    if (!answer.lookups.empty()) {
        disclosure_ = new QToolButton(box);
        disclosure_->setText(lookupTitle(answer.lookups.size()));
        disclosure_->setCheckable(true);
        disclosure_->setChecked(false);
        disclosure_->setArrowType(Qt::RightArrow);
        disclosure_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        disclosure_->setAutoRaise(true);
        disclosure_->setFont(ShellStyle::interfaceFont(11));
        inside->addWidget(disclosure_);

        lookups_ = new QWidget(box);
        auto* blocks = new QVBoxLayout(lookups_);
        blocks->setContentsMargins(0, 6, 0, 0);
        blocks->setSpacing(10);
        for (const ToolCallLog::Entry& entry : answer.lookups) {
            auto* block = new QVBoxLayout;
            block->setSpacing(3);
            auto* title = plainLabel(QString::fromStdString(entry.tool + ": " + entry.arguments), lookups_);
            title->setFont(ShellStyle::interfaceFont(11, QFont::DemiBold));
            auto* result = plainLabel(QString::fromStdString(entry.result), lookups_);
            QFont mono(QStringLiteral("DejaVu Sans Mono"));
            mono.setStyleHint(QFont::Monospace);
            mono.setPixelSize(11);
            result->setFont(mono);
            result->setTextInteractionFlags(Qt::TextSelectableByMouse);
            setTextColor(result, QPalette::PlaceholderText);
            block->addWidget(title);
            block->addWidget(result);
            blocks->addLayout(block);
        }
        lookups_->setVisible(false);
        inside->addWidget(lookups_);
        connect(disclosure_, &QToolButton::toggled, this, [this](bool open) {
            lookups_->setVisible(open);
            disclosure_->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        });
    }
    column->addWidget(box);
}

// MARK: - The screen

AskView::AskView(LedgerRuntime& runtime, QWidget* parent)
    : QWidget(parent), runtime_(runtime), controller_(IntelligenceController::of(runtime)) {
    setAutoFillBackground(true);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* page = new QWidget(scroll_);
    auto* centring = new QHBoxLayout(page);
    centring->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget(page);
    content->setMaximumWidth(kMaximumWidth);
    centring->addStretch(1);
    centring->addWidget(content, 100);
    centring->addStretch(1);
    column_ = new QVBoxLayout(content);
    column_->setContentsMargins(36, 36, 36, 36);
    column_->setSpacing(20);
    scroll_->setWidget(page);
    root->addWidget(scroll_, 1);

    auto* title = new QLabel(QStringLiteral("Ask Mossbridge"), content);
    title->setFont(ShellStyle::serifFont(28, QFont::DemiBold));
    auto* subtitle = plainLabel(QStringLiteral("Ask about your spending in plain words. ") + QString::fromUtf8(kModelName) +
                                    QStringLiteral(" looks up the answer with Mossbridge's own calculations, entirely "
                                                   "on this computer."),
                                content);
    subtitle->setFont(ShellStyle::interfaceFont(13));
    setTextColor(subtitle, QPalette::PlaceholderText);
    auto* header = new QVBoxLayout;
    header->setSpacing(4);
    header->addWidget(title);
    header->addWidget(subtitle);
    column_->addLayout(header);

    notice_ = new QGroupBox(content);
    auto* noticeRow = new QHBoxLayout(notice_);
    auto* noticeSymbol = new QLabel(notice_);
    noticeSymbol->setPixmap(IntelligenceStatusBadge::symbol(false, palette(), 16));
    noticeText_ = plainLabel(QString(), notice_);
    noticeRow->addWidget(noticeSymbol, 0, Qt::AlignTop);
    noticeRow->addWidget(noticeText_, 1);
    column_->addWidget(notice_);

    composer_ = new QFrame(content);
    composer_->setObjectName(QStringLiteral("askComposer"));
    const QColor accent = palette().color(QPalette::Highlight);
    composer_->setStyleSheet(QStringLiteral("QFrame#askComposer { border: 1px solid rgba(%1, %2, %3, 0.18); "
                                            "border-radius: 12px; background: palette(base); }")
                                 .arg(accent.red())
                                 .arg(accent.green())
                                 .arg(accent.blue()));
    auto* row = new QHBoxLayout(composer_);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(10);
    field_ = new QLineEdit(composer_);
    field_->setPlaceholderText(QStringLiteral("Ask about your money\u2026"));
    field_->setFont(ShellStyle::interfaceFont(14));
    field_->setMinimumHeight(32);
    ask_ = new QPushButton(QStringLiteral("Ask"), composer_);
    ask_->setDefault(true);
    ask_->setMinimumHeight(32);
    clear_ = new QPushButton(QStringLiteral("Clear"), composer_);
    clear_->setMinimumHeight(32);
    row->addWidget(field_, 1);
    row->addWidget(ask_);
    row->addWidget(clear_);
    topComposerSlot_ = new QVBoxLayout;
    topComposerSlot_->setContentsMargins(0, 0, 0, 0);
    topComposerSlot_->addWidget(composer_);
    column_->addLayout(topComposerSlot_);

    suggestions_ = new QGroupBox(QStringLiteral("Try asking"), content);
    column_->addWidget(suggestions_);

    cardsColumn_ = new QVBoxLayout;
    cardsColumn_->setSpacing(20);
    column_->addLayout(cardsColumn_);

    progress_ = new QWidget(content);
    auto* progressRow = new QHBoxLayout(progress_);
    progressRow->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QProgressBar(progress_);
    bar->setRange(0, 0);
    bar->setMaximumWidth(120);
    progressRow->addWidget(bar);
    progressRow->addWidget(new QLabel(QStringLiteral("Looking it up\u2026"), progress_));
    progressRow->addStretch(1);
    column_->addWidget(progress_);
    column_->addStretch(1);

    divider_ = new QFrame(this);
    divider_->setFrameShape(QFrame::HLine);
    divider_->setFrameShadow(QFrame::Sunken);
    root->addWidget(divider_);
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
    connect(field_, &QLineEdit::textChanged, this, &AskView::refresh);
    connect(ask_, &QPushButton::clicked, this, &AskView::send);
    connect(clear_, &QPushButton::clicked, this, [this] { controller_.clearAnswers(); });
    connect(&controller_, &IntelligenceController::changed, this, &AskView::refresh);
    connect(&runtime_, &LedgerRuntime::ledgerChanged, this, &AskView::refresh);

    shownAnswers_ = controller_.answers().size();
    rebuildCards();
    refresh();
}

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

bool AskView::isUsable() const { return !controller_.modelUnavailableReason(); }

bool AskView::isBlank() const {
    return TextUtil::trimSpaces(field_->text().toStdString()).empty();
}

bool AskView::composerIsBelow() const { return composer_->parentWidget() != nullptr &&
                                               bottomComposerSlot_->indexOf(composer_) >= 0; }

void AskView::send() {
    if (isBlank()) return;
    const std::string question = field_->text().toStdString();
    field_->clear();
    controller_.ask(question);
}

void AskView::rebuildExamples() {
    const QStringList list = examples();
    if (list == shownExamples_ && !exampleButtons_.isEmpty()) return;
    shownExamples_ = list;
    delete suggestions_->layout();
    qDeleteAll(suggestions_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
    exampleButtons_.clear();
    auto* grid = new QGridLayout(suggestions_);
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(14);
    int index = 0;
    for (const QString& example : list) {
        auto* button = new QPushButton(example, suggestions_);
        button->setIcon(symbolIcon(QStringLiteral("chat_bubble_outline"), palette().color(QPalette::Highlight)));
        button->setIconSize(QSize(16, 16));
        button->setFlat(true);
        button->setMinimumWidth(280);
        button->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 12px; border-radius: 8px; "
                                             "background: rgba(127, 127, 127, 0.10); }"));
        connect(button, &QPushButton::clicked, this, [this, example] {
            field_->setText(example);
            send();
        });
        grid->addWidget(button, index / 2, index % 2);
        exampleButtons_ << button;
        ++index;
    }
    auto* caption = plainLabel(QStringLiteral("Answers only use your imported transactions. Anything still waiting in "
                                              "Review is pointed out rather than guessed."),
                               suggestions_);
    caption->setFont(ShellStyle::interfaceFont(11));
    setTextColor(caption, QPalette::PlaceholderText);
    grid->addWidget(caption, (index + 1) / 2, 0, 1, 2);
}

void AskView::rebuildCards() {
    for (AnswerCard* card : cards_) card->deleteLater();
    cards_.clear();
    for (const AskAnswer& answer : controller_.answers()) {
        auto* card = new AnswerCard(answer, column_->parentWidget());
        cardsColumn_->addWidget(card);
        cards_ << card;
    }
}

void AskView::refresh() {
    const bool usable = isUsable();
    const auto reason = controller_.modelUnavailableReason();
    notice_->setVisible(!usable);
    noticeText_->setText(reason ? QString::fromStdString(*reason) : QString());

    const bool hasAnswers = !controller_.answers().empty();
    if (controller_.answers().size() != shownAnswers_ || static_cast<std::size_t>(cards_.size()) != shownAnswers_) {
        const bool grew = controller_.answers().size() != shownAnswers_;
        shownAnswers_ = controller_.answers().size();
        rebuildCards();
        if (grew) {
            QTimer::singleShot(0, this, [this] {
                scroll_->verticalScrollBar()->setValue(scroll_->verticalScrollBar()->maximum());
            });
        }
    }
    if (hasAnswers && topComposerSlot_->indexOf(composer_) >= 0) {
        bottomComposerSlot_->addWidget(composer_);
    } else if (!hasAnswers && bottomComposerSlot_->indexOf(composer_) >= 0) {
        topComposerSlot_->addWidget(composer_);
    }
    divider_->setVisible(hasAnswers);
    bottomBar_->setVisible(hasAnswers);
    clear_->setVisible(hasAnswers);

    rebuildExamples();
    suggestions_->setVisible(!hasAnswers);
    for (QPushButton* button : exampleButtons_) button->setEnabled(usable);

    const bool answering = controller_.isAnswering();
    field_->setEnabled(!answering);
    ask_->setEnabled(usable && !answering && !isBlank());
    progress_->setVisible(answering);
}

MOSSBRIDGE_REGISTER_SCREEN(ask, [](LedgerRuntime& runtime, QWidget* parent) -> QWidget* {
    return new AskView(runtime, parent);
})

}  // namespace mossbridge
