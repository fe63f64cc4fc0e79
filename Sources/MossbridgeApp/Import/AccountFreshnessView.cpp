/*
 * Shows one row per account freshness entry and lets the user answer for an account that looks out
 * of date. A ledger change first brings latest_ up to date and then runs refresh(), which builds
 * the entries anew, matches rows to accounts by ID and fills each one through setEntry(). A row's
 * menu only emits a signal with its account ID; the view turns that into an acknowledgement and
 * hands it to the runtime as an edit. The row is marked as saving from then until the edit reports
 * back.
 */
#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

#include "Appearance/ElidedLabel.h"
#include "Appearance/Theme.h"
#include "Controls/SheetSave.h"
#include "Import/ImportLibraryView.h"
#include "Import/ImportStyle.h"
#include "Reports/AccountFreshness.h"
#include "Runtime/ChangeKey.h"
#include "Runtime/DateTimeText.h"
#include "Runtime/LedgerChange.h"
#include "Runtime/LedgerRuntime.h"
#include "Shell/FocusHold.h"

namespace mossbridge {

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// --- Account freshness ---

AccountFreshnessRow::AccountFreshnessRow(QWidget* parent)
    : QWidget(parent), symbol_(ImportStyle::symbolLabel("building.columns", 16, ImportStyle::Ink::accent, this)),
      name_(new ElidedLabel({}, 1, this)), lastImport_(ImportStyle::caption({}, this)), confirmation_(ImportStyle::caption({}, this)),
      status_(new QLabel(this)), menuButton_(new QToolButton(this)) {
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(symbol_, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    name_->setFont(Theme::withWeight(Theme::bodyFont(), QFont::Medium));
    texts->addWidget(name_);
    texts->addWidget(lastImport_);
    texts->addWidget(confirmation_);
    line->addLayout(texts, 1);

    // The label and the menu button share the end of the line, and setEntry() shows one of them:
    // the label for a plain status, the button where the user can answer.
    status_->setObjectName("status");
    status_->setFont(Theme::captionFont());
    line->addWidget(status_, 0, Qt::AlignTop);
    menuButton_->setObjectName("status");
    menuButton_->setFont(Theme::captionFont());
    // A click opens the menu at once, as the button has no action of its own.
    menuButton_->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(menuButton_);
    // The actions read accountID_ when they are triggered, so they report the account of the
    // latest setEntry(), although the menu is built before the row has any account.
    menu->addAction(QString::fromUtf8(kCurrentChoice), this, [this] { emit confirmCurrent(accountID_); });
    menu->addAction(QString::fromUtf8(kOccasionalChoice), this, [this] { emit confirmRarelyUsed(accountID_); });
    menuButton_->setMenu(menu);
    line->addWidget(menuButton_, 0, Qt::AlignTop);
}

QString AccountFreshnessRow::choiceWhat(const char* choice) {
    return QString::fromUtf8("the \u201C") + QString::fromUtf8(choice) + QString::fromUtf8("\u201D choice");
}

// Runs again on each refresh, so it sets every part of the row anew, including clearing the
// confirmation when there is none. It leaves saving_ alone: a refresh in the middle of a save must
// not end the saving state.
void AccountFreshnessRow::setEntry(const AccountFreshness& entry, std::string_view zoneID) {
    accountID_ = q(entry.account.id.text());
    setObjectName("freshness:" + accountID_);
    symbol_->setText(ImportStyle::glyph(symbol(entry.account.type)));
    // The name is passed with its length, so it needs no terminating null.
    symbol_->setAccessibleName(QString::fromUtf8(symbol(entry.account.type).data(),
                                                 static_cast<qsizetype>(symbol(entry.account.type).size())));
    name_->setText(q(entry.account.name));
    // The import is dated in the given zone because one moment can fall on two different days
    // around midnight, depending on the zone. The latest transaction is formatted without a zone.
    const QString lastImport = entry.lastImportedAt ? DateTimeText::date(*entry.lastImportedAt, zoneID) : "Never";
    const QString latest = entry.latestTransaction ? DateTimeText::date(*entry.latestTransaction) : "None";
    lastImport_->setText("Last import: " + lastImport + QString::fromUtf8(" \u00B7 ") + "Latest transaction: " + latest);
    confirmation_->setVisible(entry.account.upToDateThrough.has_value());
    confirmation_->setText(entry.account.upToDateThrough
                               ? "You confirmed complete through " +
                                     DateTimeText::date(*entry.account.upToDateThrough) + "."
                               : QString());

    QString text;
    std::optional<ImportStyle::Ink> ink;
    QString menuTitle;
    // Each state sets either text and ink or menuTitle, never both. The visibility of the label
    // and the button below is derived from that, so a new state has to keep to one of the two, or
    // the row shows both or neither.
    switch (entry.state) {
        case AccountFreshness::State::manual:
            text = "Tracked manually";
            ink = ImportStyle::Ink::secondary;
            break;
        case AccountFreshness::State::neverImported:
            menuTitle = "No imports yet";
            break;
        case AccountFreshness::State::recent:
            text = "Recent activity";
            ink = ImportStyle::Ink::accent;
            break;
        case AccountFreshness::State::mayNeedImport:
            menuTitle = "May need an import";
            break;
        case AccountFreshness::State::rarelyUsed:
            text = "Occasional use";
            ink = ImportStyle::Ink::secondary;
            break;
    }
    status_->setVisible(ink.has_value());
    status_->setText(text);
    if (ink) ImportStyle::setInk(status_, *ink);
    menuButton_->setVisible(!menuTitle.isEmpty());
    // Kept apart from the button's text, which may be the saving title at the moment;
    // setSaving(false) puts this title back.
    menuTitle_ = menuTitle;
    menuButton_->setText(saving_ ? QString::fromUtf8(SheetSave::kSavingTitle) : menuTitle);
}

// Swaps the button's title for the saving one and back. As setEntry() also looks at saving_, the
// title comes out right whichever of the two runs last.
void AccountFreshnessRow::setSaving(bool saving) {
    if (saving == saving_) return;
    saving_ = saving;
    menuButton_->setText(saving ? QString::fromUtf8(SheetSave::kSavingTitle) : menuTitle_);
    FocusHold::setEnabled(menuButton_, !saving);
}

QString AccountFreshnessRow::name() const { return name_->text(); }
QString AccountFreshnessRow::lastImportText() const { return lastImport_->text(); }
QString AccountFreshnessRow::confirmationText() const {
    // isVisibleTo() asks whether the label would show if the row did, so the answer does not
    // depend on the window being on screen.
    return confirmation_->isVisibleTo(this) ? confirmation_->text() : QString();
}
QString AccountFreshnessRow::statusText() const {
    // Falls back to the button, whose text is the saving title while an answer is being saved.
    return status_->isVisibleTo(this) ? status_->text() : menuButton_->text();
}
QToolButton* AccountFreshnessRow::statusMenu() const { return menuButton_->isVisibleTo(this) ? menuButton_ : nullptr; }

namespace {

// Makes the layout while the view's members are being initialised, because rows_ is constructed
// with it. The constructor body reaches the same layout through layout() and puts the caption in
// it before the first refresh() adds rows.
QVBoxLayout* freshnessLayout(QGroupBox* box) {
    auto* layout = new QVBoxLayout(box);
    layout->setSpacing(12);
    return layout;
}

}  // namespace

AccountFreshnessView::AccountFreshnessView(LedgerRuntime& runtime, QWidget* parent)
    : QGroupBox("Account freshness", parent), runtime_(runtime), rows_(freshnessLayout(this)) {
    setObjectName("accountFreshness");
    layout()->addWidget(ImportStyle::caption("A quiet account may be complete. Transaction dates do not prove "
                                             "statement coverage. Review account notes in Settings to reset a "
                                             "confirmation.",
                                             this));
    connect(&runtime_, &LedgerRuntime::ledgerChanged, this, [this] {
        // What a row shows comes from the accounts, their transactions, their imports and the ledger's time zone.
        const LedgerChange& change = runtime_.lastChange();
        // latest_ has to be current before refresh() reads it. A change to everything is handled
        // first, so delta() is dereferenced only for a change that is not one. For other changes
        // just the marked transactions are handed over instead of reading the whole ledger again.
        if (change.isEverything()) {
            latest_.readAll(runtime_.ledger());
        } else if (change.touches(RecordKind::transaction)) {
            // Gives null when the map has no entry for transactions, as when some were changed but
            // none deleted.
            auto ids = [](const std::map<RecordKind, std::set<RecordID>>& marks) -> const std::set<RecordID>* {
                const auto found = marks.find(RecordKind::transaction);
                return found == marks.end() ? nullptr : &found->second;
            };
            latest_.update(runtime_.ledger(), ids(change.delta()->changed), ids(change.delta()->deleted));
        }
        if (change.isEverything() || change.touchesAny({RecordKind::account, RecordKind::transaction,
                                                        RecordKind::batch, RecordKind::settings})) {
            refresh();
        }
    });
    // The signal reports only later changes, so the ledger as it stands now is read once here.
    latest_.readAll(runtime_.ledger());
    refresh();
}

void AccountFreshnessView::refresh() {
    const std::vector<AccountFreshness> entries = AccountFreshness::build(runtime_.ledger(), runtime_.today(), latest_);
    QStringList ids;
    // The pointers lead into entries, which is const and outlives the sync() call that uses them.
    std::map<QString, const AccountFreshness*> byID;
    for (const AccountFreshness& entry : entries) {
        const QString id = q(entry.account.id.text());
        ids << id;
        byID[id] = &entry;
    }
    const std::string zone = runtime_.timeZoneID();
    // The first function makes a row, the second fills it. The signals are connected in the first,
    // because connecting at each fill would add another connection per refresh and send one click
    // several times.
    rows_.sync(
        ids,
        [this](const QString&) {
            auto* row = new AccountFreshnessRow(this);
            connect(row, &AccountFreshnessRow::confirmCurrent, this, &AccountFreshnessView::confirmCurrent);
            connect(row, &AccountFreshnessRow::confirmRarelyUsed, this, &AccountFreshnessView::confirmRarelyUsed);
            return row;
        },
        [&byID, &zone](const QString& id, AccountFreshnessRow* row) { row->setEntry(*byID.at(id), zone); });
}

AccountFreshnessRow* AccountFreshnessView::row(const QString& accountID) const { return rows_.row(accountID); }

// Common path of both choices: mark the row, send the edit, unmark the row when the edit is done.
// A missing row does not stop the edit; there is just nothing to mark.
void AccountFreshnessView::answerFor(const QString& accountID, const QString& what,
                                     const DataNote::Acknowledgement& answer) {
    AccountFreshnessRow* pressed = row(accountID);
    // A second answer for the same account is dropped while the first is still being saved.
    if (pressed && pressed->isSaving()) return;
    if (pressed) pressed->setSaving(true);
    // The answer is captured by value, so the closure does not lean on the caller's local
    // variable.
    runtime_.edit(LedgerEdit(what, reportNotesKey({answer}),
                             [answer](Ledger& ledger) { return ledger.acknowledge({answer}); }),
                  pressed, [pressed](bool) {
                      // The result is ignored on purpose of the row: it is released after a
                      // failure too, so the user can choose again.
                      if (pressed) pressed->setSaving(false);
                  });
}

// The ID comes back as the text that setEntry() made from it, and text that does not parse ends
// the call without an edit.
void AccountFreshnessView::confirmCurrent(const QString& accountID) {
    const auto id = UUID::parse(accountID.toStdString());
    if (!id) return;
    const QString what = AccountFreshnessRow::choiceWhat(AccountFreshnessRow::kCurrentChoice);
    // The day is asked for at the click, not taken from the last refresh, and becomes the date the
    // account is confirmed through.
    const auto answer = DataNote::Acknowledgement::upToDate(*id, runtime_.today());
    answerFor(accountID, what, answer);
}

void AccountFreshnessView::confirmRarelyUsed(const QString& accountID) {
    const auto id = UUID::parse(accountID.toStdString());
    if (!id) return;
    const QString what = AccountFreshnessRow::choiceWhat(AccountFreshnessRow::kOccasionalChoice);
    // Unlike the other choice, this one carries no date.
    const auto answer = DataNote::Acknowledgement::rarelyUsed(*id);
    answerFor(accountID, what, answer);
}

}  // namespace mossbridge
