#include "Reports/DataNotesView.h"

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

namespace mossbridge {

namespace {

using Acknowledgement = DataNote::Acknowledgement;

const char* const kRarelyUsed = "This account is rarely used; don't warn about it again";

QString fromUtf8(const std::string& text) { return QString::fromStdString(text); }

void clearLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) widget->deleteLater();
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
    if (pressed != nullptr) {
        if (pressed->isSaving()) return;
        pressed->setSaving(true);
    }
    LedgerRuntime* runtime = &runtime_;
    QPointer<SavingButton> button = pressed;
    runtime_.edit(
        "the report notes", reportNotesKey(acknowledgements),
        [acknowledgements](Ledger& ledger) { return ledger.acknowledge(acknowledgements); }, nullptr,
        [runtime, button](bool saved) {
            if (button) button->setSaving(false);
            if (saved) runtime->setStatusMessage(QString::fromUtf8(kConfirmation));
        });
}

void DataNotesView::setVisible(bool visible) { QGroupBox::setVisible(visible && !notes_.empty()); }

void DataNotesView::rebuild() {
    auto* column = static_cast<QVBoxLayout*>(layout());
    clearLayout(column);
    markAll_ = nullptr;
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
        markAll_ = markAll;
        markAll_->setToolTip(QStringLiteral("Each file note is marked as fine and stops showing. Settings brings them back."));
        connect(markAll_, &QPushButton::clicked, this, [this, markAll] { acknowledge(acknowledgeable(), markAll); });
        header->addWidget(holder);
    }
    column->addLayout(header);

    for (const DataNote& note : notes_) {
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
        QWidget* control = actions(note);
        QHBoxLayout* row = symbolRow(symbol, text, control, 10);
        if (control != nullptr) row->insertSpacing(row->count() - 1, 8);
        column->addLayout(row);
    }

    if (!answerable.empty()) {
        column->addWidget(new Caption(QStringLiteral("Notes about your files are Mossbridge's guesses. If a card is just "
                                                     "used now and then, mark it as fine and the note goes away."),
                                      this));
    }
}

QWidget* DataNotesView::actions(const DataNote& note) {
    if (!note.acknowledgement) {
        if (note.id != "unknown" && note.id != "ai-filed") return nullptr;
        auto* review = smallButton(QStringLiteral("Review"), this);
        connect(review, &QPushButton::clicked, this, [this] { runtime_.setSection(AppSection::review); });
        return review;
    }
    const Acknowledgement& answer = *note.acknowledgement;
    switch (answer.which()) {
        case Acknowledgement::Case::upToDate:
        case Acknowledgement::Case::historyStart: {
            QWidget* holder = nullptr;
            auto* button = savingButton(QStringLiteral("It's Fine"), this, &holder);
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
            return holder;
        }
        case Acknowledgement::Case::rarelyUsed: {
            QWidget* holder = nullptr;
            auto* button = savingButton(QStringLiteral("It's Fine"), this, &holder);
            button->setToolTip(QString::fromUtf8(kRarelyUsed));
            connect(button, &QPushButton::clicked, this, [this, answer, button] { acknowledge({answer}, button); });
            return holder;
        }
        case Acknowledgement::Case::dismiss: {
            QWidget* holder = nullptr;
            auto* button = savingButton(QStringLiteral("Got It"), this, &holder);
            connect(button, &QPushButton::clicked, this, [this, answer, button] { acknowledge({answer}, button); });
            return holder;
        }
    }
    return nullptr;
}

}  // namespace mossbridge
