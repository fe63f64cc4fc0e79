#include "Reports/DataNotesView.h"

#include <map>
#include <string>

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "Appearance/LiveInk.h"
#include "Appearance/StyledViews.h"
#include "Appearance/Theme.h"
#include "Controls/SavingButton.h"
#include "Reports/SymbolLabel.h"
#include "Reports/SymbolRow.h"
#include "Runtime/ChangeKey.h"
#include "Runtime/LedgerRuntime.h"
#include "Shell/FocusHandover.h"

namespace mossbridge {

namespace {

using Acknowledgement = DataNote::Acknowledgement;

const char* const kRarelyUsed = "This account is rarely used; don't warn about it again";

QString fromUtf8(const std::string& text) { return QString::fromStdString(text); }

// Hidden at once, so that the new widgets take their place (and their names) before the old ones are deleted.
void clearLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        if (QLayout* inner = item->layout()) clearLayout(inner);
        delete item;
    }
}

// A button whose answer is written into the ledger: it reads "Saving…" until the write's outcome. It stands in a
// plain holder of its own, where the focus waits meanwhile (the panel, a group box, would hand it on to its first
// button).
SavingButton* savingButton(const QString& text, QWidget* parent, QWidget** holder) {
    *holder = new QWidget(parent);
    auto* row = new QHBoxLayout(*holder);
    row->setContentsMargins(0, 0, 0, 0);
    auto* button = new SavingButton(text, *holder);
    button->setFont(Theme::subheadlineFont());  // the small control size
    row->addWidget(button);
    return button;
}

QPushButton* smallButton(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setFont(Theme::subheadlineFont());  // the small control size
    return button;
}

}  // namespace

DataNotesView::DataNotesView(LedgerRuntime& runtime, std::vector<DataNote> notes, QWidget* parent)
    : QGroupBox(parent), runtime_(runtime), notes_(std::move(notes)) {
    auto* column = new QVBoxLayout(this);
    column->setSpacing(10);
    rebuild();
}

void DataNotesView::setNotes(std::vector<DataNote> notes) {
    notes_ = std::move(notes);
    rebuild();
}

std::vector<Acknowledgement> DataNotesView::acknowledgeable() const {
    std::vector<Acknowledgement> list;
    for (const DataNote& note : notes_)
        if (note.acknowledgement) list.push_back(*note.acknowledgement);
    return list;
}

void DataNotesView::acknowledge(const std::vector<Acknowledgement>& acknowledgements, SavingButton* pressed) {
    QString key;
    if (pressed != nullptr) {
        if (pressed->isSaving()) return;
        pressed->setSaving(true);
        if (isAncestorOf(pressed)) key = pressed->parentWidget()->objectName();
        if (!key.isEmpty()) saving_.append(key);
    }
    LedgerRuntime* runtime = &runtime_;
    QPointer<DataNotesView> self = this;
    QPointer<SavingButton> button = pressed;
    LedgerEdit edit("the report notes", reportNotesKey(acknowledgements),
                    [acknowledgements](Ledger& ledger) { return ledger.acknowledge(acknowledgements); });
    edit.plural = true;
    runtime_.edit(
        std::move(edit), nullptr,
        [runtime, self, button, key](bool saved) {
            if (button) button->setSaving(false);
            // The notes made again while it saved: the answer's counterpart saved with it, and is done too.
            if (self && !key.isEmpty()) {
                self->saving_.removeOne(key);
                if (SavingButton* current = self->answer(key); current != nullptr && current != button)
                    current->setSaving(false);
            }
            if (saved) runtime->setStatusMessage(QString::fromUtf8(kConfirmation));
        });
}

SavingButton* DataNotesView::answer(const QString& key) const {
    const auto found = answers_.find(key);
    return found != answers_.end() ? found->second : nullptr;
}

void DataNotesView::setVisible(bool visible) { QGroupBox::setVisible(visible && !notes_.empty()); }

void DataNotesView::rebuild() {
    // A focus in the panel waits on the page while the notes are made again, then goes to its counterpart, the same
    // note's answer in its place; a note gone leaves it on the page. Qt would hand it to the next control of the Tab
    // chain and scroll the page to show it.
    FocusHandover::Handover handover(this);
    auto* column = static_cast<QVBoxLayout*>(layout());
    clearLayout(column);
    markAll_ = nullptr;
    answers_.clear();
    if (notes_.empty()) {
        hide();
        return;
    }
    if (parentWidget() && isHidden()) show();
    column->setContentsMargins(0, 4, 0, 4);

    const auto answerable = acknowledgeable();
    auto* header = new QHBoxLayout();
    auto* title = new QLabel(QStringLiteral("About these numbers"), this);
    title->setFont(Theme::headlineFont());
    header->addWidget(title);
    header->addStretch(1);
    if (answerable.size() >= 2) {
        QWidget* holder = nullptr;
        auto* markAll = savingButton(QStringLiteral("Mark All as Fine"), this, &holder);
        holder->setObjectName(QStringLiteral("markAll"));
        answers_[holder->objectName()] = markAll;
        markAll_ = markAll;
        markAll_->setToolTip(QStringLiteral("Each file note is marked as fine and stops showing. Settings brings them back."));
        connect(markAll_, &QPushButton::clicked, this, [this, markAll] { acknowledge(acknowledgeable(), markAll); });
        header->addWidget(holder);
    }
    column->addLayout(header);

    // Each note's answer is named for the note, a repeat of an id by its place among them, so that the answer made
    // again is found as the same one.
    std::map<std::string, int> seen;
    for (const DataNote& note : notes_) {
        const int repeat = seen[note.id]++;
        const QString key = QStringLiteral("note:") + fromUtf8(note.id) +
                            (repeat > 0 ? QStringLiteral("#") + QString::number(repeat + 1) : QString());
        const bool warning = note.severity == DataNote::Severity::warning;
        // The colour is asked for again after every skin or light/dark change.
        const InkSource ink = warning ? InkSource(&Theme::orange) : InkSource(&Theme::secondaryText);
        auto* symbol = new QLabel(Theme::symbolText(warning ? "exclamationmark.circle" : "info.circle"), this);
        symbol->setObjectName(warning ? QStringLiteral("warningSymbol") : QStringLiteral("infoSymbol"));
        symbol->setFont(Theme::symbolFont(symbolSizeFor(Theme::calloutFont())));
        setInk(symbol, ink);
        auto* text = new WrappingLabel(fromUtf8(note.text), this);
        text->setObjectName(QStringLiteral("noteText"));
        text->setFont(Theme::calloutFont());
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        setInk(text, ink);
        QSizePolicy policy = wrappedTextPolicy();
        policy.setHorizontalPolicy(QSizePolicy::Expanding);
        text->setSizePolicy(policy);
        QWidget* control = actions(note, key);
        QHBoxLayout* row = symbolRow(symbol, text, control, 10);
        if (control != nullptr) row->insertSpacing(row->count() - 1, 8);
        column->addLayout(row);
    }

    if (!answerable.empty()) {
        column->addWidget(new Caption(QStringLiteral("Notes about your files are Mossbridge's guesses. If a card is just "
                                                     "used now and then, mark it as fine and the note goes away."),
                                      this));
    }

    handover.to(this);
    // An answer still saving reads "Saving…" again, answering nothing more; the focus that waited beside it waits
    // beside its counterpart, and comes back to it once the write has its outcome.
    for (const QString& key : std::as_const(saving_)) {
        SavingButton* button = answer(key);
        if (button == nullptr || button->isSaving()) continue;
        QWidget* holder = button->parentWidget();
        if (holder->window()->focusWidget() == holder) button->setFocus(Qt::OtherFocusReason);
        button->setSaving(true);
    }
}

QWidget* DataNotesView::actions(const DataNote& note, const QString& key) {
    if (!note.acknowledgement) {
        if (note.id != "unknown" && note.id != "ai-filed") return nullptr;
        auto* review = smallButton(QStringLiteral("Review"), this);
        review->setObjectName(key);
        connect(review, &QPushButton::clicked, this, [this] { runtime_.setSection(AppSection::review); });
        return review;
    }
    const Acknowledgement& answer = *note.acknowledgement;
    QWidget* holder = nullptr;
    SavingButton* button = nullptr;
    switch (answer.which()) {
        case Acknowledgement::Case::upToDate:
        case Acknowledgement::Case::historyStart: {
            button = savingButton(QStringLiteral("It's Fine"), this, &holder);
            auto* menu = new QMenu(button);
            const QString first =
                answer.which() == Acknowledgement::Case::upToDate
                    ? QStringLiteral("The file is complete through ") + fromUtf8(DateText::medium(*answer.date()))
                    : QStringLiteral("That's when this account's history starts");
            connect(menu->addAction(first), &QAction::triggered, this,
                    [this, answer, button] { acknowledge({answer}, button); });
            const Acknowledgement rarely = Acknowledgement::rarelyUsed(*answer.accountID());
            connect(menu->addAction(QString::fromUtf8(kRarelyUsed)), &QAction::triggered, this,
                    [this, rarely, button] { acknowledge({rarely}, button); });
            button->setMenu(menu);
            break;
        }
        case Acknowledgement::Case::rarelyUsed: {
            button = savingButton(QStringLiteral("It's Fine"), this, &holder);
            button->setToolTip(QString::fromUtf8(kRarelyUsed));
            connect(button, &QPushButton::clicked, this, [this, answer, button] { acknowledge({answer}, button); });
            break;
        }
        case Acknowledgement::Case::dismiss: {
            button = savingButton(QStringLiteral("Got It"), this, &holder);
            connect(button, &QPushButton::clicked, this, [this, answer, button] { acknowledge({answer}, button); });
            break;
        }
    }
    holder->setObjectName(key);
    answers_[key] = button;
    return holder;
}

}  // namespace mossbridge
