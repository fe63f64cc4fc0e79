#include "Reports/DataNotesView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "Appearance/LiveInk.h"
#include "Appearance/StyledViews.h"
#include "Appearance/Theme.h"
#include "Reports/SymbolRow.h"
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

QPushButton* smallButton(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setFont(Theme::interfaceFont(11));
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

void DataNotesView::acknowledge(const std::vector<Acknowledgement>& acknowledgements) {
    LedgerRuntime* runtime = &runtime_;
    runtime_.edit(
        "the report notes", [acknowledgements](Ledger& ledger) { return ledger.acknowledge(acknowledgements); },
        nullptr, [runtime](bool saved) {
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
        markAll_ = smallButton(QStringLiteral("Mark All as Fine"), this);
        markAll_->setToolTip(QStringLiteral("Each file note is marked as fine and stops showing. Settings brings them back."));
        connect(markAll_, &QPushButton::clicked, this, [this] { acknowledge(acknowledgeable()); });
        header->addWidget(markAll_);
    }
    column->addLayout(header);

    for (const DataNote& note : notes_) {
        const bool warning = note.severity == DataNote::Severity::warning;
        // The colour is asked for again after every skin or light/dark change.
        const InkSource ink = warning ? InkSource(&Theme::orange) : InkSource(&Theme::secondaryText);
        auto* symbol = new QLabel(Theme::symbolText(warning ? "exclamationmark.circle" : "info.circle"), this);
        symbol->setObjectName(warning ? QStringLiteral("warningSymbol") : QStringLiteral("infoSymbol"));
        symbol->setFont(Theme::symbolFont(14));
        setInk(symbol, ink);
        auto* text = new WrappingLabel(fromUtf8(note.text), this);
        text->setObjectName(QStringLiteral("noteText"));
        text->setFont(Theme::calloutFont());
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        setInk(text, ink);
        text->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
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
            auto* button = smallButton(QStringLiteral("It's Fine"), this);
            auto* menu = new QMenu(button);
            const QString first =
                answer.which() == Acknowledgement::Case::upToDate
                    ? QStringLiteral("The file is complete through ") + fromUtf8(DateText::medium(*answer.date()))
                    : QStringLiteral("That's when this account's history starts");
            connect(menu->addAction(first), &QAction::triggered, this, [this, answer] { acknowledge({answer}); });
            const Acknowledgement rarely = Acknowledgement::rarelyUsed(*answer.accountID());
            connect(menu->addAction(QString::fromUtf8(kRarelyUsed)), &QAction::triggered, this,
                    [this, rarely] { acknowledge({rarely}); });
            button->setMenu(menu);
            return button;
        }
        case Acknowledgement::Case::rarelyUsed: {
            auto* button = smallButton(QStringLiteral("It's Fine"), this);
            button->setToolTip(QString::fromUtf8(kRarelyUsed));
            connect(button, &QPushButton::clicked, this, [this, answer] { acknowledge({answer}); });
            return button;
        }
        case Acknowledgement::Case::dismiss: {
            auto* button = smallButton(QStringLiteral("Got It"), this);
            connect(button, &QPushButton::clicked, this, [this, answer] { acknowledge({answer}); });
            return button;
        }
    }
    return nullptr;
}

}  // namespace mossbridge
