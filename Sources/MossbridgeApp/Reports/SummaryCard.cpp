#include "Reports/SummaryCard.h"

#include <algorithm>
#include <optional>

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "Appearance/LiveInk.h"
#include "Appearance/Theme.h"
#include "Appearance/WrappingLabel.h"
#include "Intelligence/IntelligenceController.h"
#include "Reports/SymbolLabel.h"
#include "Reports/SymbolRow.h"
#include "Runtime/LedgerRuntime.h"
#include "Shell/FocusHandover.h"
#include "Values/PlatformWords.h"

namespace mossbridge {

namespace {
const QString kModel = QString::fromUtf8(kModelName);
}

SummaryCard::SummaryCard(ReportContext context, QWidget* parent) : QGroupBox(parent), context_(std::move(context)) {
    setObjectName(QStringLiteral("summaryCard"));
    auto* layout = new QVBoxLayout(this);
    // The header row stays for the card's life (its contents change): the focus can wait on it.
    header_ = new QWidget(this);
    header_->setObjectName(QStringLiteral("summaryHeaderRow"));
    auto* headerRow = new QHBoxLayout(header_);
    headerRow->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(header_);
    auto& intelligence = IntelligenceController::of(*context_.runtime);
    connect(&intelligence, &IntelligenceController::changed, this, &SummaryCard::rebuild);
    rebuild();
}

void SummaryCard::addLine(QVBoxLayout* layout, const QString& text, const Facts& facts) {
    auto* row = new QWidget(this);
    auto* bullet = new QLabel(QStringLiteral("\u2022"), row);
    auto* label = new WrappingLabel(text, row);
    label->setTextFormat(Qt::PlainText);  // a bullet is the model's words, a fact holds bank text: never markup
    QPushButton* show = nullptr;
    // A fact of "All time" may stand for most of the ledger's transactions: they are gathered, each once, only
    // when the line is shown.
    const bool any = std::any_of(facts.begin(), facts.end(), [](const auto& fact) {
        return !fact->transactionIDs.empty();
    });
    if (any) {
        show = new QPushButton(QStringLiteral("Show"), row);
        show->setObjectName(QStringLiteral("showFacts"));
        // A link: the accent text alone, no bezel.
        show->setFlat(true);
        show->setCursor(Qt::PointingHandCursor);
        setInk(show, &Theme::accent, QPalette::ButtonText);
        show->setAutoDefault(true);  // Return presses it too, as Space does
        QStringList help;
        for (const auto& fact : facts) help << qs(fact->id) + QStringLiteral(": ") + qs(fact->text);
        show->setToolTip(help.join(QLatin1Char('\n')));
        auto drill = context_.drill;
        connect(show, &QPushButton::clicked, this, [drill, text, facts] {
            if (drill) drill(DrillDown::make(text, factTransactionIDs(facts)));
        });
    }
    auto* line = symbolRow(bullet, label, show, 8);
    row->setLayout(line);
    layout->addWidget(row);
    lines_.append(row);
}

void SummaryCard::setContext(ReportContext context) {
    context_ = std::move(context);
    rebuild();
}

std::string SummaryCard::key() const {
    return IntelligenceController::narrativeKey(context_.bundle->filter, context_.runtime->revision());
}

void SummaryCard::rebuild() {
    auto& intelligence = IntelligenceController::of(*context_.runtime);
    const auto& bundle = *context_.bundle;
    const std::string key = this->key();
    const auto bullets = intelligence.narratives().find(key);
    const bool written = bullets != intelligence.narratives().end();
    const bool writing = intelligence.writingNarrative().count(key) != 0;
    const auto failure = intelligence.narrativeFailures().find(key);
    const bool failed = failure != intelligence.narrativeFailures().end();
    Shown shown;
    shown.state = writing ? State::writing : written ? State::written : failed ? State::failed : State::ready;
    if (!writing && !written) {
        if (!intelligence.flag("Mossbridge.aiEnabled")) {
            shown.help = kModel + QStringLiteral(" features are turned off in Settings.");
        } else if (const auto reason = intelligence.modelUnavailableReason()) {
            shown.help = qs(*reason);
        } else {
            shown.canWrite = !bundle.comparison.current.includedIDs.empty();
            shown.help = kModel + QStringLiteral(" writes a summary on this computer from the numbers below.");
        }
    }
    if (written) {
        for (const auto& bullet : bullets->second) {
            Facts facts;
            for (const ReportFact& fact : bullet.facts) facts.push_back(std::make_shared<const ReportFact>(fact));
            shown.lines.push_back({bullet.text, std::move(facts)});
        }
    } else {
        if (failed) shown.failure = failure->second;
        for (std::size_t i = 0; i < bundle.facts.size() && i < 6; ++i) {
            const std::shared_ptr<const ReportFact> fact(context_.bundle, &bundle.facts[i]);
            shown.lines.push_back({fact->text, {fact}});
        }
    }
    state_ = shown.state;
    if (shown_ == shown) return;
    shown_ = shown;

    // A focused "Write Summary" goes while the summary is written: the focus waits on the card (not on the next
    // control, where keys would land) and goes to the button again when it comes back.
    if (button_ != nullptr && button_->hasFocus()) writing_.emplace(button_, header_);
    button_ = nullptr;
    // A focus on a line (its "Show") waits on the header while the lines are made again, then goes to its
    // counterpart, the "Show" of the line in its place; without one it stays on the header, which keys pass over.
    std::optional<FocusHandover::Handover> onLine;
    int lineAt = -1;
    if (QWidget* focus = window()->focusWidget(); focus != nullptr && isAncestorOf(focus) && focus != header_ &&
                                                  !header_->isAncestorOf(focus)) {
        QWidget* line = focus;
        while (line->parentWidget() != this) line = line->parentWidget();
        lineAt = static_cast<int>(lines_.indexOf(line));
        if (lineAt >= 0) onLine.emplace(line, header_);
    }
    lines_.clear();
    // A focus on a line that goes waits on the header.
    const auto clear = [this](QLayout* layout, int from) {
        while (auto* item = layout->takeAt(from)) {
            if (auto* widget = item->widget()) FocusHandover::remove(widget, header_);
            delete item;
        }
    };
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    clear(layout, 1);
    auto* headerRow = static_cast<QHBoxLayout*>(header_->layout());
    clear(headerRow, 0);
    QWidget* header = header_;
    auto* heading = new SymbolLabel(written ? "sparkles" : "list.bullet",
                                    written ? QStringLiteral("Summary") : QStringLiteral("Key facts"),
                                    Theme::headlineFont(), header);
    heading->setObjectName(QStringLiteral("summaryHeader"));
    heading->textLabel()->setObjectName(QStringLiteral("summaryHeading"));
    headerRow->addWidget(heading);
    headerRow->addStretch();
    if (writing) {
        auto* progress = new QProgressBar(header);
        progress->setRange(0, 0);
        progress->setMaximumWidth(80);
        progress->setObjectName(QStringLiteral("summaryProgress"));
        headerRow->addWidget(progress);
    } else if (!written) {
        auto* button = new QPushButton(QStringLiteral("Write Summary"), header);
        button->setObjectName(QStringLiteral("writeSummary"));
        button->setIcon(symbolIcon("sparkles"));
        button->setEnabled(shown.canWrite);
        button->setToolTip(shown.help);
        // The summary of the report on screen when the button is pressed.
        connect(button, &QPushButton::clicked, this, [this] {
            IntelligenceController::of(*context_.runtime).writeNarrative(this->key(), context_.bundle->facts);
        });
        headerRow->addWidget(button);
        button_ = button;
    }
    if (writing_ && !writing) {
        if (button_ != nullptr) writing_->toWidget(button_);
        writing_.reset();
    }

    if (written) {
        for (const auto& [text, facts] : shown.lines) addLine(layout, qs(text), facts);
        layout->addWidget(new Caption(QStringLiteral("Written by ") + kModel +
                                          QStringLiteral(" on this computer from Mossbridge's own figures. Every "
                                                         "number was checked against the facts it cites."),
                                      this));
    } else {
        if (failed) {
            auto* failureText = new Caption(qs(shown.failure), this);
            failureText->setTextFormat(Qt::PlainText);  // may quote the model server's own message
            layout->addWidget(failureText);
        }
        for (const auto& [text, facts] : shown.lines) addLine(layout, qs(text), facts);
    }
    if (onLine && lineAt < lines_.size()) onLine->to(lines_[lineAt]);
}

}  // namespace mossbridge
