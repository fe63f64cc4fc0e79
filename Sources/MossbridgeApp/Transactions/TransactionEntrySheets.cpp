#include "Transactions/TransactionEntrySheets.h"

#include <stdexcept>

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "Appearance/StyledViews.h"
#include "Appearance/Theme.h"
#include "Ledger/MoneyEntries.h"
#include "Runtime/LedgerRuntime.h"
#include "Shell/FocusHandover.h"
#include "Transactions/GoneChoice.h"
#include "Transactions/SymbolButton.h"
#include "Transactions/TransactionEdits.h"

namespace mossbridge {

namespace {

QPlainTextEdit* growingField(QWidget* parent) {
    auto* field = new QPlainTextEdit(parent);
    field->setTabChangesFocus(true);
    field->setMaximumHeight(70);
    return field;
}

}  // namespace

// --- Correction ---

TransactionCorrectionSheet::TransactionCorrectionSheet(LedgerRuntime& runtime, const UUID& transactionID,
                                                       QWidget* parent)
    : EntrySheet(runtime, "Correct transaction", parent), transactionID_(transactionID) {
    setObjectName("correctionSheet");
    auto* form = new QFormLayout;
    date_ = new QLineEdit(this);
    date_->setObjectName("date");
    amount_ = new QLineEdit(this);
    amount_->setObjectName("amount");
    description_ = growingField(this);
    description_->setObjectName("description");
    reason_ = growingField(this);
    reason_->setObjectName("reason");
    form->addRow("Date (YYYY-MM-DD)", date_);
    form->addRow("Signed amount", amount_);
    form->addRow("Description", description_);
    form->addRow("Reason for correction", reason_);
    body()->addLayout(form);
    body()->addStretch(1);
    finish("Negative amounts are money out; positive amounts are money in. The original bank details stay available. "
           "Changing an amount removes its category split; you can split the corrected amount again.",
           "Save Correction");
    if (const LedgerTransaction* t = runtime.ledger().transaction(transactionID_)) {
        date_->setText(qt(t->date.iso()));
        amount_->setText(qt(Money::decimalString(t->amount)));
        description_->setPlainText(qt(t->rawDescription));
    }
}

void TransactionCorrectionSheet::save() {
    const std::optional<LocalDate> date = LocalDate::fromISO(utf8(date_->text()));
    const std::optional<Cents> cents = date ? Money::parseCents(utf8(amount_->text())) : std::nullopt;
    if (!date || !cents) {
        refuse("Enter a valid date and signed amount.");
        return;
    }
    const UUID id = transactionID_;
    const std::string description = utf8(description_->toPlainText());
    const std::string reason = utf8(reason_->toPlainText());
    const Date now = runtime().now();
    commit("the correction", [id, date = *date, cents = *cents, description, reason, now](Ledger& ledger) {
        return ledger.correctTransaction(id, date, cents, description, reason, now, now);
    });
}

// --- Split ---

TransactionSplitSheet::TransactionSplitSheet(LedgerRuntime& runtime, const UUID& transactionID, QWidget* parent)
    : EntrySheet(runtime, "Split between categories", parent), transactionID_(transactionID) {
    setObjectName("splitSheet");
    body()->addWidget(new Caption(
        "Enter positive amounts for each part. The purchase stays one transaction; its categories share the total.", this));
    totals_ = new QLabel(this);
    totals_->setObjectName("splitTotals");
    totals_->setFont(Theme::withMonospacedDigits(Theme::bodyFont()));
    body()->addWidget(totals_);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName("splitRows");
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The rows scroll down only: each is as wide as the sheet gives it, its picker cutting a long name.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A click on a part's remove button (which takes no focus from a click) leaves the focus in the field typed in,
    // rather than handing it to the area around the rows, where keys typed go nowhere; Tab still stops on it.
    scroll->setFocusPolicy(Qt::TabFocus);
    rows_ = new QWidget;
    auto* rowColumn = new QVBoxLayout(rows_);
    rowColumn->addStretch(1);
    rowsKept_ = std::make_unique<KeyedRows<QWidget>>(rowColumn);
    scroll->setWidget(rows_);
    body()->addWidget(scroll, 1);
    addPart_ = new SymbolButton("plus", "Add Part", this);
    addPart_->setObjectName("addPart");
    addPart_->setAutoDefault(false);
    addUnderFields(addPart_);
    removeSplit_ = new SavingButton("Remove Split", this);
    removeSplit_->setObjectName("removeSplit");
    removeSplit_->setAutoDefault(false);
    finish(QString(), "Save Split", removeSplit_);
    connect(addPart_, &QPushButton::clicked, this, &TransactionSplitSheet::addPart);
    connect(removeSplit_, &QPushButton::clicked, this, &TransactionSplitSheet::removeSplit);
    connect(&runtime, &LedgerRuntime::ledgerChanged, this, &TransactionSplitSheet::ledgerChanged);
    for (const LedgerCategory& c : runtime.ledger().categories) categoryNames_[c.id] = qt(c.name);

    const LedgerTransaction* t = runtime.ledger().transaction(transactionID_);
    if (t && t->splits && !t->splits->empty()) {
        for (const TransactionSplit& split : *t->splits) {
            parts_.push_back(Part{UUID::random(), split.categoryID, qt(Money::decimalString(split.amount < 0 ? -split.amount : split.amount)),
                                  qt(split.note), QString()});
        }
    } else {
        parts_.push_back(Part{UUID::random(), t ? t->categoryID : std::nullopt, QString(), QString(), QString()});
        parts_.push_back(Part{UUID::random(), std::nullopt, QString(), QString(), QString()});
    }
    rebuildRows();
}

void TransactionSplitSheet::rebuildRows() {
    // Each part keeps its row (with the focus, the cursor, an open list) while other parts come and go; a part that
    // goes with the focus leaves it on the rows, nothing scrolling.
    QStringList ids;
    for (const Part& part : parts_) ids << qt(part.id.text());
    rowsKept_->sync(
        ids, [this](const QString& id) { return makePartRow(*UUID::parse(utf8(id))); },
        [this](const QString& id, QWidget* row) {
            for (const Part& part : parts_) {
                if (qt(part.id.text()) == id) showPart(row, part);
            }
        });
    watchEdits(rows_);
    refresh();
}

QWidget* TransactionSplitSheet::makePartRow(const UUID& id) {
    auto* row = new QWidget(rows_);
    FocusHandover::setRecord(row, qt(id.text()), QStringLiteral("part"));
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(0, 6, 0, 6);
    column->setSpacing(8);
    auto* line = new QHBoxLayout;
    auto* category = new EntryPicker(row);
    category->setObjectName("partCategory");
    category->setAccessibleName("Category");
    category->addChoice("Choose…", QString());
    fillCategories(category);
    auto* amount = new QLineEdit(row);
    amount->setObjectName("partAmount");
    amount->setPlaceholderText("Amount");
    amount->setAccessibleName("Amount");
    amount->setFixedWidth(100);
    auto* remove = new QToolButton(row);
    remove->setObjectName("removePart");
    FocusHandover::setRecord(remove, qt(id.text()), QStringLiteral("remove"));
    const QString minus = Theme::symbolText("minus.circle");
    remove->setText(minus.isEmpty() ? QString::fromUtf8("\u2296") : minus);
    if (!minus.isEmpty()) remove->setFont(Theme::symbolFont(18));
    remove->setToolTip("Remove");
    remove->setAccessibleName("Remove");
    line->addWidget(category, 1);
    line->addWidget(amount);
    line->addWidget(remove);
    column->addLayout(line);
    auto* note = new QLineEdit(row);
    note->setObjectName("partNote");
    note->setPlaceholderText("Note (optional)");
    note->setAccessibleName("Note (optional)");
    column->addWidget(note);
    auto find = [this, id]() -> Part* {
        for (Part& part : parts_) {
            if (part.id == id) return &part;
        }
        return nullptr;
    };
    connect(category, &QComboBox::activated, this, [this, find, category](int index) {
        if (Part* part = find()) {
            part->categoryID = UUID::parse(utf8(category->itemData(index).toString()));
            part->goneCategory.clear();
        }
        refresh();
    });
    connect(amount, &QLineEdit::textEdited, this, [this, find](const QString& text) {
        if (Part* part = find()) part->amount = text;
        refresh();
    });
    connect(note, &QLineEdit::textEdited, this, [find](const QString& text) {
        if (Part* part = find()) part->note = text;
    });
    connect(remove, &QToolButton::clicked, this, [this, id] {
        std::erase_if(parts_, [&](const Part& part) { return part.id == id; });
        rebuildRows();
    });
    return row;
}

void TransactionSplitSheet::fillCategories(QComboBox* picker) {
    std::vector<FittingCombo::Named> named;
    for (const LedgerCategory& c : runtime().ledger().categories) {
        if (c.group == CategoryGroup::expense) named.push_back({qt(c.name), qt(c.id.text())});
    }
    static_cast<EntryPicker*>(picker)->syncItems(1, named);
}

void TransactionSplitSheet::ledgerChanged() {
    const LedgerChange& change = runtime().lastChange();
    if (change.touches(RecordKind::category)) {
        const Ledger& ledger = runtime().ledger();
        // A part whose category went reads "Choose…"; its save names the category as the sheet drew it.
        for (Part& part : parts_) {
            if (!part.categoryID || ledger.category(part.categoryID)) continue;
            const auto shown = categoryNames_.find(*part.categoryID);
            part.goneCategory = shown != categoryNames_.end() ? shown->second : QString();
            part.categoryID.reset();
        }
        categoryNames_.clear();
        for (const LedgerCategory& c : ledger.categories) categoryNames_[c.id] = qt(c.name);
        for (QComboBox* picker : rows_->findChildren<QComboBox*>("partCategory")) fillCategories(picker);
        // Each row shows its part again (a part whose category went, "Choose…"), keeping its widgets.
        return rebuildRows();
    }
    refresh();
}

void TransactionSplitSheet::showPart(QWidget* row, const Part& part) {
    auto* category = row->findChild<QComboBox*>("partCategory");
    const int found = part.categoryID ? category->findData(qt(part.categoryID->text())) : 0;
    if (category->currentIndex() != (found >= 0 ? found : -1)) category->setCurrentIndex(found >= 0 ? found : -1);
    // Set only when it differs: the cursor of the field in use stays where it is.
    for (const auto& [name, text] : {std::pair{"partAmount", part.amount}, std::pair{"partNote", part.note}}) {
        auto* field = row->findChild<QLineEdit*>(name);
        if (field->text() != text) field->setText(text);
    }
}

void TransactionSplitSheet::refresh() {
    totals_->setText(totalsText());
    const LedgerTransaction* t = runtime().ledger().transaction(transactionID_);
    removeSplit_->setVisible(t && t->splits && !t->splits->empty());
    addPart_->setEnabled(parts_.size() < MoneyEntries::kMaximumSplitParts);
}

QString TransactionSplitSheet::totalsText() const {
    const LedgerTransaction* t = runtime().ledger().transaction(transactionID_);
    const Cents total = t ? (t->amount < 0 ? -t->amount : t->amount) : 0;
    const std::string currency = t ? t->currency : "USD";
    Cents allocated = 0;
    for (const Part& part : parts_) allocated += Money::parseCents(utf8(part.amount)).value_or(0);
    return "Total: " + moneyText(total, currency) + QString::fromUtf8(" · Remaining: ") +
           moneyText(total - allocated, currency);
}

void TransactionSplitSheet::setPart(std::size_t index, std::optional<UUID> categoryID, const QString& amount,
                                    const QString& note) {
    if (index >= parts_.size()) return;
    parts_[index].categoryID = categoryID;
    parts_[index].amount = amount;
    parts_[index].note = note;
    parts_[index].goneCategory.clear();
    rebuildRows();
}

void TransactionSplitSheet::addPart() {
    if (parts_.size() >= MoneyEntries::kMaximumSplitParts) return;
    parts_.push_back(Part{UUID::random(), std::nullopt, QString(), QString(), QString()});
    rebuildRows();
}

void TransactionSplitSheet::removePart(std::size_t index) {
    if (index >= parts_.size()) return;
    parts_.erase(parts_.begin() + static_cast<std::ptrdiff_t>(index));
    rebuildRows();
}

void TransactionSplitSheet::removeSplit() {
    const UUID id = transactionID_;
    const Date now = runtime().now();
    commit("the split", [id, now](Ledger& ledger) { return ledger.splitTransaction(id, {}, now); }, removeSplit_);
}

void TransactionSplitSheet::save() {
    const LedgerTransaction* t = runtime().ledger().transaction(transactionID_);
    if (!t) return;
    std::vector<TransactionSplit> splits;
    // What each part's category is refused with when it is gone at the split's turn: named as the sheet showed it.
    std::vector<std::pair<UUID, std::string>> gone;
    const QString todo = QStringLiteral("Choose another category for that part and save the split again.");
    // A category a part showed that went while shown is named first, whichever part it is: it is why that part now
    // reads "Choose…", as the manual entry sheet names its own.
    for (const Part& part : parts_) {
        if (!part.categoryID && !part.goneCategory.isEmpty()) {
            refuse(GoneChoice{"category", part.goneCategory, QStringLiteral("was deleted"), QStringLiteral("a part")}
                       .sentence("the split", todo));
            return;
        }
    }
    for (const Part& part : parts_) {
        const std::optional<Cents> cents = Money::parseCents(utf8(part.amount));
        if (!part.categoryID || !cents || *cents < 1) {
            refuse("Choose a category and positive amount for every part.");
            return;
        }
        splits.push_back(TransactionSplit{UUID{}, *part.categoryID, *cents, utf8(part.note)});
        // A category the part's picker never showed is left to the split's own check.
        if (const auto shown = categoryNames_.find(*part.categoryID);
            shown != categoryNames_.end() && !shown->second.isEmpty()) {
            gone.emplace_back(*part.categoryID,
                              utf8(GoneChoice{"category", shown->second, QStringLiteral("was deleted"),
                                              QStringLiteral("a part")}
                                       .sentence("the split", todo)));
        }
    }
    const UUID id = transactionID_;
    const Date now = runtime().now();
    commit("the split", [id, splits, gone, now](Ledger& ledger) {
        // A category deleted before the split's turn is named as the part showed it, not refused as a wrong part.
        for (const auto& [category, sentence] : gone) {
            if (!ledger.category(category)) throw std::runtime_error(sentence);
        }
        // The parts take the sign of the transaction as it is when the split's turn comes, and their ids are drawn
        // here, so that a retry makes the very parts its refused try would have made. The body may be made again over
        // another copy of the ledger, so it signs a copy of the parts, never the ones it holds.
        std::vector<TransactionSplit> signedSplits = splits;
        const LedgerTransaction* stored = ledger.transaction(id);
        for (TransactionSplit& split : signedSplits) {
            split.id = UUID::random();
            if (stored && stored->amount < 0) split.amount = -split.amount;
        }
        return ledger.splitTransaction(id, signedSplits, now);
    });
}

}  // namespace mossbridge
