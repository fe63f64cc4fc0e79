// The boxes of the transaction detail below the filing editor: corrections, split and history; why it is filed
// this way; the charge explanation; where it came from; the note.

#include <sqlite3.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include "Appearance/DisclosureButton.h"
#include "Appearance/FileLineText.h"
#include "Appearance/LiveInk.h"
#include "Appearance/StyledViews.h"
#include "Appearance/Theme.h"
#include "Appearance/WrappingLabel.h"
#include "Controls/FittingTitle.h"
#include "Intelligence/IntelligenceController.h"
#include "Intelligence/ModelEvidence.h"
#include "Runtime/DateTimeText.h"
#include "Runtime/LedgerRuntime.h"
#include "Transactions/DetailWrites.h"
#include "Transactions/FocusSpot.h"
#include "Transactions/NoteField.h"
#include "Transactions/ProgressSpinner.h"
#include "Transactions/SingleTransactionDetail.h"
#include "Transactions/SymbolButton.h"
#include "Transactions/TransactionEdits.h"
#include "Values/PlatformWords.h"

namespace mossbridge {

namespace {

// The shared caption, selectable so that bank texts and reasons can be copied.
QLabel* caption(const QString& value, QWidget* parent) {
    auto* label = new Caption(value, parent);
    label->setTextFormat(Qt::PlainText);  // bank texts, notes and reasons are never markup
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// A selectable line of text in `font` that wraps as it needs and never makes the pane wider.
QLabel* line(const QString& value, QWidget* parent, const QFont& font) {
    auto* label = new WrappingLabel(value, parent);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setFont(font);
    return label;
}

// The bank's own text, selectable and whole, in `role` in the face whose characters are all one width: a run
// without a space (a row of a file, a string of codes) breaks where the line ends instead of running past the
// pane's edge.
FileLineText* fileText(const QString& value, QWidget* parent, const QFont& role) {
    auto* text = new FileLineText(value, parent);
    text->setFont(Theme::monospaced(role));
    return text;
}

QString details(const TransactionDetails& d, const std::string& currency) {
    return qt(d.date.iso()) + QString::fromUtf8(" · ") + moneyText(d.amount, currency) + QString::fromUtf8(" · ") +
           qt(d.description);
}

// The kept bank line of an imported row, as read away from the GUI thread: the line (none when the file keeps none
// for the row), or that the file could not be read for it.
struct KeptLine {
    std::optional<std::string> line;
    bool unread = false;
};

// Said in place of the line when the data file could not be read for it; nothing of the data is touched by a read.
constexpr const char* kKeptLineUnread =
    "Mossbridge couldn't read the bank's line from the data file. Your data isn't affected. Check that the disk is "
    "connected, then select the transaction again.";

// The kept bank line of an imported row, read from the data file over a read-only connection of its own, so
// that no store or runtime object is touched away from the GUI thread. A row the file keeps no line for is no
// failure; a file not opened, a table not read or a read the disk refused is, and is said.
KeptLine readKeptLine(const std::string& dataFile, const std::string& batchID, std::int64_t lineNumber) {
    sqlite3* db = nullptr;
    KeptLine result;
    result.unread = true;
    if (sqlite3_open_v2(dataFile.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 2000);
        sqlite3_stmt* query = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT text FROM source_lines WHERE batch_id = ? AND line = ?", -1, &query,
                               nullptr) == SQLITE_OK) {
            sqlite3_bind_text(query, 1, batchID.c_str(), static_cast<int>(batchID.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(query, 2, lineNumber);
            const int stepped = sqlite3_step(query);
            if (stepped == SQLITE_ROW) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(query, 0));
                if (text) result.line = std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(query, 0)));
                result.unread = false;
            } else if (stepped == SQLITE_DONE) {
                result.unread = false;
            }
        }
        sqlite3_finalize(query);
    }
    sqlite3_close(db);
    return result;
}

}  // namespace

// What the corrections, the split and the correction history show.
QString SingleTransactionDetail::detailsKey() const {
    const Ledger& ledger = runtime_.ledger();
    const LedgerTransaction& t = transaction_;
    QStringList facts{t.isManualEntry() ? "manual" : "", t.isActive() ? "active" : "", t.transferPairID ? "paired" : "",
                      QString::number(static_cast<int>(t.status)), QString::number(static_cast<int>(t.kind)),
                      qt(t.currency), t.splits ? QString::number(t.splits->size()) : QStringLiteral("unsplit")};
    if (t.splits) {
        for (const TransactionSplit& part : *t.splits) {
            const LedgerCategory* category = ledger.category(part.categoryID);
            facts << (category ? qt(category->name) : QStringLiteral("Uncategorized")) << QString::number(part.amount)
                  << qt(part.note);
        }
    }
    if (t.revisions) {
        const std::string zone = runtime_.timeZoneID();
        facts << QString::number(t.revisions->size());
        for (const TransactionRevision& revision : *t.revisions) {
            facts << DateTimeText::dateAndTime(revision.changedAt, zone) << qt(revision.reason)
                  << details(revision.before, t.currency) << details(revision.after, t.currency);
        }
    }
    return facts.join(QChar(0x1f));
}

QWidget* SingleTransactionDetail::detailsBox() {
    const Ledger& ledger = runtime_.ledger();
    const LedgerTransaction& t = transaction_;
    splitButton_ = nullptr;
    auto* box = new QWidget(this);
    QVBoxLayout* rows = bareColumn(box, 8);
    if (t.isManualEntry()) rows->addWidget(caption("Manually entered", box));
    correctButton_ = new FittingButton("Correct Date, Amount or Description…", box);
    correctButton_->setObjectName("correct");
    correctButton_->setEnabled(t.isActive() && !t.transferPairID && t.status == TransactionStatus::posted);
    connect(correctButton_, &QPushButton::clicked, this, &SingleTransactionDetail::openCorrection);
    rows->addWidget(correctButton_, 0, Qt::AlignLeft);
    if (t.transferPairID) {
        rows->addWidget(caption("Linked transfers keep their dates and amounts together. Remove the link by changing the "
                             "filing before correcting.",
                             box));
    }
    if (t.kind == TransactionKind::expense && t.status == TransactionStatus::posted && t.isActive()) {
        const bool split = t.splits && !t.splits->empty();
        splitButton_ = new QPushButton(split ? "Edit Split…" : "Split Between Categories…", box);
        splitButton_->setObjectName("split");
        connect(splitButton_, &QPushButton::clicked, this, &SingleTransactionDetail::openSplit);
        rows->addWidget(splitButton_, 0, Qt::AlignLeft);
    }
    if (t.splits) {
        for (const TransactionSplit& part : *t.splits) {
            auto* row = new QHBoxLayout;
            const LedgerCategory* category = ledger.category(part.categoryID);
            row->addWidget(line(category ? qt(category->name) : "Uncategorized", box, Theme::bodyFont()));
            row->addStretch(1);
            auto* amount = new MoneyText(part.amount, qt(t.currency), true, box);
            row->addWidget(amount);
            rows->addLayout(row);
            if (!part.note.empty()) rows->addWidget(caption(qt(part.note), box));
        }
    }
    if (t.revisions && !t.revisions->empty()) {
        auto* disclosure = new DisclosureButton("Correction history", box);
        disclosure->setObjectName("correctionHistory");
        auto* history = new QWidget(box);
        QVBoxLayout* entries = bareColumn(history, 4);
        const std::string zone = runtime_.timeZoneID();
        for (const TransactionRevision& revision : *t.revisions) {
            auto* entry = new QWidget(history);
            QVBoxLayout* entryRows = bareColumn(entry, 4);
            entryRows->setContentsMargins(0, 4, 0, 4);
            entryRows->addWidget(
                caption(DateTimeText::dateAndTime(revision.changedAt, zone), entry));
            entryRows->addWidget(line(qt(revision.reason), entry, Theme::captionFont()));
            entryRows->addWidget(caption("Before: " + details(revision.before, t.currency), entry));
            entryRows->addWidget(caption("After: " + details(revision.after, t.currency), entry));
            entries->addWidget(entry);
        }
        history->setVisible(false);
        connect(disclosure, &QToolButton::toggled, history, [history](bool open) { history->setVisible(open); });
        rows->addWidget(disclosure, 0, Qt::AlignLeft);
        rows->addWidget(history);
    }
    return box;
}

// What the explanation of the filing shows.
QString SingleTransactionDetail::whyKey() const {
    const Ledger& ledger = runtime_.ledger();
    const LedgerTransaction& t = transaction_;
    QString other;
    if (const LedgerTransaction* pair = t.transferPairID ? ledger.transaction(t.transferPairID) : nullptr) {
        const Account* account = ledger.account(pair->accountID);
        other = "other " + qt(pair->rawDescription) + QChar(0x1e) + (account ? qt(account->name) : QString()) +
                QChar(0x1e) + DateTimeText::date(pair->date);
    }
    const std::string evidence = ModelEvidence::now(t, ledger);
    return keyOf({qt(label(t.method)), evidence.empty() ? QStringLiteral("unmatched") : "evidence " + qt(evidence),
                  t.method == MatchMethod::ai && t.review == ReviewState::automatic ? "keep" : "", other});
}

QWidget* SingleTransactionDetail::whyBox() {
    const Ledger& ledger = runtime_.ledger();
    const LedgerTransaction& t = transaction_;
    keep_ = nullptr;
    auto* box = new QWidget(this);
    QVBoxLayout* rows = bareColumn(box, 6);
    auto* heading = line(qt(label(t.method)), box, Theme::withWeight(Theme::calloutFont(), QFont::Medium));
    heading->setObjectName("whyHeading");
    rows->addWidget(symbolLabel("info.circle", heading, box));
    // The merchant and category it names as they are now, as the rest of the detail shows them.
    const std::string evidence = ModelEvidence::now(t, ledger);
    rows->addWidget(caption(evidence.empty() ? "Not matched yet." : qt(evidence), box));
    if (t.method == MatchMethod::ai && t.review == ReviewState::automatic) {
        auto* row = new QHBoxLayout;
        keep_ = new SavingButton("Looks Right", box);
        keep_->setObjectName("looksRight");
        connect(keep_, &QPushButton::clicked, this, &SingleTransactionDetail::looksRight);
        row->addWidget(FocusSpot::around(keep_, box), 0, Qt::AlignTop);
        row->addWidget(caption("Keeps this filing and teaches Mossbridge. To change it, edit above.", box), 1);
        rows->addLayout(row);
    }
    if (t.transferPairID) {
        if (const LedgerTransaction* other = ledger.transaction(t.transferPairID)) {
            const Account* account = ledger.account(other->accountID);
            rows->addWidget(caption("Other side: " + qt(other->rawDescription) + " in " +
                                     (account ? qt(account->name) : QString()) + " on " +
                                     DateTimeText::date(other->date) + ".",
                                 box));
        }
    }
    return box;
}

QWidget* SingleTransactionDetail::explainBox() {
    auto* box = new QWidget(this);
    QVBoxLayout* rows = bareColumn(box, 8);
    IntelligenceController& model = IntelligenceController::of(runtime_);
    auto* answer = line(QString(), box, Theme::calloutFont());
    answer->setObjectName("explanationText");
    answer->setTextFormat(Qt::PlainText);  // the model's words (or a failure sentence holding a server's), never markup
    auto* warningText = line("It mentions a number that isn't on this charge, so treat it with care.", box,
                             Theme::captionFont());
    warningText->setObjectName("explanationWarning");
    QWidget* warning = symbolLabel("exclamationmark.triangle", warningText, box);
    setInk(warning, &Theme::orange);
    auto* unsure = caption(QString(kModelName) + " isn't sure about this one. Check a receipt or your bank's app.", box);
    unsure->setObjectName("explanationUnsure");
    rows->addWidget(answer);
    rows->addWidget(warning);
    rows->addWidget(unsure);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->setSpacing(8);
    explainButton_ = new SymbolButton("sparkles", QString(), box);
    explainButton_->setObjectName("askModel");
    explainSpot_ = FocusSpot::around(explainButton_, box);
    explaining_ = new ProgressSpinner(box);
    explaining_->setObjectName("explaining");
    buttonRow->addWidget(explainSpot_);
    buttonRow->addWidget(explaining_);
    buttonRow->addStretch(1);
    rows->addLayout(buttonRow);
    auto* explainCaption = caption(QString(), box);
    explainCaption->setObjectName("explainCaption");
    rows->addWidget(explainCaption);

    // Drawn from the controller's state whenever it changes; the switch and availability are read each time.
    drawExplanation_ = [this, answer, warning, unsure, explainCaption] {
        IntelligenceController& controller = IntelligenceController::of(runtime_);
        const auto stored = controller.explanations().find(transaction_.id);
        const bool has = stored != controller.explanations().end();
        const bool busy = controller.explaining().contains(transaction_.id);
        answer->setVisible(has);
        warning->setVisible(has && !stored->second.failed && !stored->second.isGrounded);
        unsure->setVisible(has && !stored->second.failed && stored->second.isGrounded && !stored->second.isConfident);
        if (has) {
            answer->setText(qt(stored->second.text));
            answer->setForegroundRole(stored->second.failed ? QPalette::PlaceholderText : QPalette::WindowText);
        }
        explaining_->setVisible(busy);
        const std::optional<QString> reason = chargeExplainer(runtime_).unavailableReason;
        explainButton_->setText(has ? QString("Ask Again") : QString("Ask ") + kModelName);
        // Pressed, the button waits for the answer with the focus beside it, and takes it back afterwards.
        explainSpot_->setHeld(busy, !reason);
        explainCaption->setText(reason ? *reason
                                       : QString("Answered on this computer from the bank's text. Nothing is sent anywhere."));
    };
    connect(&model, &IntelligenceController::changed, box, [this] { drawExplanation_(); });
    connect(explainButton_, &QPushButton::clicked, this,
            [this] { IntelligenceController::of(runtime_).explain(transaction_); });
    drawExplanation_();
    return box;
}

// What the source box shows, with its title, and what its kept bank line is read from.
QString SingleTransactionDetail::sourceKey() const {
    const Ledger& ledger = runtime_.ledger();
    const LedgerTransaction& t = transaction_;
    QString original;
    if (t.originalDetails) {
        original = "original " + qt(t.originalDetails->description) + QChar(0x1e) + qt(t.originalDetails->date.iso()) +
                   QChar(0x1e) + QString::number(t.originalDetails->amount);
    }
    QString batch;
    if (t.batchID) {
        batch = "batch " + qt(t.batchID->text()) + QChar(0x1e) + QString::number(t.sourceLine);
        if (const ImportBatch* found =
                ledger.batches.findFirst([&](const ImportBatch& b) { return b.id == *t.batchID; })) {
            batch += QChar(0x1e) + qt(found->fileName) + QChar(0x1e) +
                     DateTimeText::date(found->importedAt, runtime_.timeZoneID());
        }
    }
    return keyOf({t.isManualEntry() ? "manual" : "", qt(t.rawDescription), qt(t.currency), original, batch,
                  t.bankCategory ? "bank " + qt(*t.bankCategory) : QString(),
                  ledger.settings->keepSourceText ? "keeping" : "", runtime_.store() ? "stored" : ""});
}

QWidget* SingleTransactionDetail::sourceBox() {
    const Ledger& ledger = runtime_.ledger();
    const LedgerTransaction& t = transaction_;
    auto* box = new QWidget(this);
    QVBoxLayout* rows = bareColumn(box, 6);
    const std::string& first = t.originalDetails ? t.originalDetails->description : t.rawDescription;
    auto* description = fileText(qt(first), box, Theme::calloutFont());
    description->setObjectName("bankDescription");
    rows->addWidget(description);
    if (t.originalDetails) {
        rows->addWidget(caption("Original: " + qt(t.originalDetails->date.iso()) + QString::fromUtf8(" · ") +
                                 moneyText(t.originalDetails->amount, t.currency),
                             box));
    }
    if (t.batchID) {
        const ImportBatch* batch = ledger.batches.findFirst([&](const ImportBatch& b) { return b.id == *t.batchID; });
        if (batch) {
            rows->addWidget(caption(qt(batch->fileName) + ", line " + QString::number(t.sourceLine) + ", imported " +
                                        DateTimeText::date(batch->importedAt, runtime_.timeZoneID()),
                                    box));
        }
    }
    sourceLine_ = fileText(QString(), box, Theme::captionFont());
    sourceLine_->setTextRole(QPalette::PlaceholderText);
    sourceLine_->setObjectName("sourceLine");
    sourceLine_->setVisible(false);
    rows->addWidget(sourceLine_);
    if (t.bankCategory) rows->addWidget(caption("Bank's category: " + qt(*t.bankCategory), box));
    return box;
}

QWidget* SingleTransactionDetail::noteBox() {
    auto* box = new QWidget(this);
    QVBoxLayout* rows = bareColumn(box, 6);
    noteField_ = new NoteField(box);
    noteField_->setText(qt(transaction_.note));
    noteField_->setObjectName("noteField");
    noteField_->setPlaceholderText("Add a note");
    noteField_->setSubmitsOnReturn(true);  // Shift+Return breaks the line
    noteSpot_ = FocusSpot::around(noteField_, box);
    rows->addWidget(noteSpot_);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    saveNote_ = new SavingButton("Save Note", box);
    saveNote_->setObjectName("saveNote");
    row->addWidget(FocusSpot::around(saveNote_, box));
    rows->addLayout(row);
    connect(noteField_, &QPlainTextEdit::textChanged, this, &SingleTransactionDetail::syncNote);
    connect(noteField_, &NoteField::submitted, this, &SingleTransactionDetail::saveNote);
    connect(saveNote_, &QPushButton::clicked, this, &SingleTransactionDetail::saveNote);
    return box;
}

void SingleTransactionDetail::syncNote() {
    if (saveNote_->isSaving()) return;
    const LedgerTransaction* stored = runtime_.ledger().transaction(transaction_.id);
    saveNote_->setEnabled(noteField_->text() != qt(stored ? stored->note : transaction_.note));
}

void SingleTransactionDetail::saveNote() {
    // The typed text stays in the field, held, until the note's write has an outcome; a failure gives it back to
    // save again.
    const QString typed = noteField_->text();
    const std::string note = utf8(typed);
    const UUID id = transaction_.id;
    const Date now = runtime_.now();
    LedgerEdit edit("the note", DetailWrites::key(id, DetailWrite::note),
                    [note, id, now](Ledger& ledger) { return ledger.setNote(note, id, now); });
    writes().start(id, DetailWrite::note, [&typed](WaitingWrites& w) { w.note = typed; }, std::move(edit));
}

void SingleTransactionDetail::readSourceLine(std::optional<SourceLine> known) {
    if (sourceWatcher_) {
        // A read of the line for the part this one replaced is of no use any more.
        sourceWatcher_->disconnect(this);
        sourceWatcher_->deleteLater();
        sourceWatcher_ = nullptr;
    }
    if (!transaction_.batchID || !runtime_.store()) {
        sourceLineLoaded_ = true;
        return;
    }
    if (known) {
        showSourceLine(*known);
        return;
    }
    sourceLineLoaded_ = false;
    auto* watcher = new QFutureWatcher<KeptLine>(this);
    sourceWatcher_ = watcher;
    connect(watcher, &QFutureWatcher<KeptLine>::finished, this, [this, watcher] {
        const KeptLine kept = watcher->result();
        if (kept.unread) {
            // Said where the line goes, and not kept as the transaction's line: a later look reads it again.
            showSourceLineUnread();
            return;
        }
        showSourceLine(kept.line);
        emit sourceLineRead(transaction_.id, kept.line);
    });
    watcher->setFuture(QtConcurrent::run(readKeptLine, utf8(runtime_.dataFile()), transaction_.batchID->text(),
                                                transaction_.sourceLine));
}

void SingleTransactionDetail::showSourceLine(const SourceLine& line) {
    sourceLineLoaded_ = true;
    if (line) {
        sourceLine_->setText(qt(*line));
        sourceLine_->setVisible(true);
    }
}

void SingleTransactionDetail::showSourceLineUnread() {
    sourceLineLoaded_ = true;
    QWidget* box = sourceLine_->parentWidget();
    auto* rows = box ? qobject_cast<QBoxLayout*>(box->layout()) : nullptr;
    if (!rows || box->findChild<QLabel*>(QStringLiteral("sourceLineUnread"))) return;
    QLabel* said = caption(QString::fromUtf8(kKeptLineUnread), box);
    said->setObjectName(QStringLiteral("sourceLineUnread"));
    rows->insertWidget(rows->indexOf(sourceLine_) + 1, said);
}

QString SingleTransactionDetail::sourceLineText() const { return sourceLine_ ? sourceLine_->text() : QString(); }

}  // namespace mossbridge
