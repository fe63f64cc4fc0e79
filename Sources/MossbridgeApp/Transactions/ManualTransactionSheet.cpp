/*
 * Builds two entry forms and turns what they hold into ledger edits. The transaction sheet keeps
 * the chosen ids and kind as its state; setters and picker handlers change them, and refresh()
 * redraws pickers, rows and preview from them. When the ledger changes, ledgerChanged() must
 * compare those ids with the ledger before the redraw, because the pickers still hold the old
 * names. save() checks the input, copies it and passes commit() a function that works on the
 * ledger it is given. The wallet sheet follows the same pattern with a single picker.
 */
#include "Transactions/ManualTransactionSheet.h"

#include <algorithm>
#include <map>
#include <stdexcept>

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

#include "Appearance/StyledViews.h"
#include "Ledger/EntryError.h"
#include "Reports/CashWallets.h"
#include "Records/ZelleChoice.h"
#include "Values/TextUtil.h"
#include "Runtime/LedgerRuntime.h"
#include "Shell/FocusHandover.h"
#include "Transactions/NoteField.h"
#include "Transactions/TransactionEdits.h"

namespace mossbridge {

namespace {

// The order here is the order of the rows in the entry picker. refresh() walks this list twice,
// once to compare and once to rebuild, so both passes must skip the same kinds.
constexpr ManualEntryKind kAllKinds[] = {ManualEntryKind::spending, ManualEntryKind::income,     ManualEntryKind::gift,
                                         ManualEntryKind::refund,   ManualEntryKind::withdrawal, ManualEntryKind::deposit};

// The same kind reads differently for a wallet: spending is "Cash spent" on a cash account and
// "Spending" on a bank account. refresh() relies on this difference to notice that the picker
// needs rebuilding.
QString title(ManualEntryKind kind, bool cash) {
    switch (kind) {
        case ManualEntryKind::spending: return cash ? "Cash spent" : "Spending";
        case ManualEntryKind::income: return cash ? "Cash received" : "Income";
        case ManualEntryKind::gift: return "Gift received";
        case ManualEntryKind::refund: return "Refund or reimbursement";
        case ManualEntryKind::withdrawal: return "Withdrawal into cash";
        case ManualEntryKind::deposit: return "Deposit cash into bank";
    }
    // Reached only by a value outside the six kinds; the switch returns for each named one.
    return {};
}

// The two kinds that touch two accounts. They need a bank account, may link an existing bank
// entry, and use neither category, description nor note.
bool isMove(ManualEntryKind kind) { return kind == ManualEntryKind::withdrawal || kind == ManualEntryKind::deposit; }

}  // namespace

ManualTransactionSheet::ManualTransactionSheet(LedgerRuntime& runtime, bool cashOnly, QWidget* parent)
    : EntrySheet(runtime, cashOnly ? "Add cash transaction" : "Add manual transaction", parent), cashOnly_(cashOnly) {
    setObjectName("manualTransactionSheet");
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName("entryForm");
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The form scrolls down only: its pickers cut long names rather than widen it past the sheet.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Made without a parent: scroll->setWidget() below takes ownership of it, and of the controls
    // created as its children.
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 4, 0, 4);
    // One grid for every row, so the labels and fields of all rows line up whichever rows the entry shows.
    form_ = new QFormLayout;
    // A pop-up whose own choices need more room than the label column leaves (the bank entry's "Not imported yet —
    // create both sides" at a narrow sheet) goes under its label, whole, rather than be cut or widen the sheet.
    form_->setRowWrapPolicy(QFormLayout::WrapLongRows);
    accountPicker_ = new EntryPicker(content);
    accountPicker_->setObjectName("account");
    kindPicker_ = new EntryPicker(content);
    kindPicker_->setObjectName("entryKind");
    amount_ = new QLineEdit(content);
    amount_->setObjectName("amount");
    date_ = new QLineEdit(content);
    date_->setObjectName("date");
    form_->addRow("Account", accountPicker_);
    form_->addRow("Entry", kindPicker_);
    form_->addRow("Amount (positive)", amount_);
    form_->addRow("Date (YYYY-MM-DD)", date_);

    // A move of cash between the wallet and the bank.
    bankPicker_ = new EntryPicker(content);
    bankPicker_->setObjectName("bankAccount");
    bankEntryPicker_ = new EntryPicker(content);
    bankEntryPicker_->setObjectName("bankEntry");
    moveCaption_ = new Caption("Link an imported withdrawal or deposit when available. The linked entry supplies the "
                               "date. Both sides are transfers, so money is counted once.",
                               content);
    // The order of these pushes is the order of the rows on screen, since refresh() adds rows back
    // by walking kindRows_. A null label marks a caption that spans both columns.
    kindRows_.push_back({new QLabel("Bank account", content), bankPicker_});
    kindRows_.push_back({new QLabel("Bank entry", content), bankEntryPicker_});
    kindRows_.push_back({nullptr, moveCaption_});

    // Any other entry.
    description_ = new QLineEdit(content);
    description_->setObjectName("description");
    giftCaption_ = new Caption("Gifts received are kept separate from earned income.", content);
    categoryPicker_ = new EntryPicker(content);
    categoryPicker_->setObjectName("category");
    note_ = new NoteField(content);  // Return breaks the line: the sheet saves only by its button
    note_->setObjectName("note");
    kindRows_.push_back({new QLabel("Person, business or description", content), description_});
    kindRows_.push_back({nullptr, giftCaption_});
    kindRows_.push_back({new QLabel("Category", content), categoryPicker_});
    kindRows_.push_back({new QLabel("Note (optional)", content), note_});
    // All seven rows go into the form at first, matching the default inForm = true. The refresh()
    // at the end of the constructor then takes out those the starting kind does not use.
    for (const KindRow& row : kindRows_) {
        if (row.label) {
            // A label added as a widget gets no buddy from the form by itself, so it is tied to
            // its field here.
            row.label->setBuddy(row.field);
            form_->addRow(row.label, row.field);
        } else {
            form_->addRow(row.field);
        }
    }
    column->addLayout(form_);
    preview_ = new Caption(QString(), content);
    preview_->setObjectName("balancePreview");
    column->addWidget(preview_);
    keepInView(amount_, preview_);
    column->addStretch(1);
    scroll->setWidget(content);
    body()->addWidget(scroll, 1);
    finish("Manual entries are marked and undoable. A backup is made before saving.", "Save Transaction");

    // Values of the moment: today, and the first suitable account.
    date_->setText(qt(runtime.today().iso()));
    // Picks the first account that is not archived, and in a cash-only sheet the first such
    // wallet. If none fits, accountID_ stays empty, the picker reads "Choose…" and a save asks for
    // an account.
    for (const Account& account : runtime.ledger().accounts) {
        if (account.isArchived || (cashOnly_ && account.type != AccountType::cash)) continue;
        accountID_ = account.id;
        break;
    }

    // QComboBox emits activated only when the user picks a row, not on setCurrentIndex(). That is
    // why refresh() can set the index of these pickers without running the handlers again.
    connect(accountPicker_, &QComboBox::activated, this, [this](int index) {
        setAccountID(UUID::parse(utf8(accountPicker_->itemData(index).toString())));
    });
    connect(kindPicker_, &QComboBox::activated, this, [this](int index) {
        setEntryKind(static_cast<ManualEntryKind>(kindPicker_->itemData(index).toInt()));
    });
    connect(bankPicker_, &QComboBox::activated, this, [this](int index) {
        setBankID(UUID::parse(utf8(bankPicker_->itemData(index).toString())));
    });
    // No refresh() here: neither the rows, the other pickers nor the preview depend on the linked
    // entry, and the picker already shows the choice. Choosing also clears the note of an entry
    // that went, so a save is no longer refused for it.
    connect(bankEntryPicker_, &QComboBox::activated, this, [this](int index) {
        existingID_ = UUID::parse(utf8(bankEntryPicker_->itemData(index).toString()));
        goneEntry_ = {};
    });
    connect(categoryPicker_, &QComboBox::activated, this, [this](int index) {
        categoryID_ = UUID::parse(utf8(categoryPicker_->itemData(index).toString()));
        goneCategory_ = {};
    });
    // The bank entries offered depend on the amount, so an entry linked under the old amount is
    // dropped on each edit. Changing 50.00 to 60.00 puts the entry picker back to its first row.
    // Unlike activated, textChanged also fires when code sets the text.
    connect(amount_, &QLineEdit::textChanged, this, [this] {
        if (refreshing_) return;
        existingID_.reset();
        goneEntry_ = {};
        refresh();
    });
    // Connected with this as the receiver, so Qt drops the connection when the sheet is destroyed,
    // even though the runtime may outlive it.
    connect(&runtime, &LedgerRuntime::ledgerChanged, this, &ManualTransactionSheet::ledgerChanged);
    refresh();
}

// False for an empty or unknown account as well as for a bank account, so a true result also means
// that the account was found.
bool ManualTransactionSheet::isCash() const {
    const Account* account = runtime().ledger().account(accountID_);
    return account && account->type == AccountType::cash;
}

// The amount as typed, without direction. Text that does not parse, zero and negative amounts all
// give nullopt; the sign comes from the kind, never from the user. "12.50" gives 1250, "0" and
// "-5" give nothing.
std::optional<Cents> ManualTransactionSheet::magnitude() const {
    const std::optional<Cents> cents = Money::parseCents(utf8(amount_->text()));
    if (!cents || *cents <= 0) return std::nullopt;
    return cents;
}

// The amount as the wallet sees it: a withdrawal of 40.00 brings in 4000, a deposit of 40.00 gives
// -4000. With no valid amount it is 0, so refresh() can ask for candidates before anything is
// typed.
Cents ManualTransactionSheet::cashAmount() const {
    const Cents value = magnitude().value_or(0);
    return kind_ == ManualEntryKind::deposit ? -value : value;
}

void ManualTransactionSheet::setAccountID(std::optional<UUID> id) {
    accountID_ = id;
    goneAccount_ = {};
    // Cash moves are not offered for a bank account, so a pending withdrawal falls back to
    // spending when the user switches away from a wallet. The category is cleared as in a change
    // of kind.
    if (!isCash() && isMove(kind_)) {
        kind_ = ManualEntryKind::spending;
        categoryID_.reset();
        goneCategory_ = {};
        goneBank_ = {};
    }
    // A linked entry belongs to the choices made with the former account, so it is dropped on each
    // call, even when the kind stays.
    existingID_.reset();
    goneEntry_ = {};
    refresh();
}

void ManualTransactionSheet::setEntryKind(ManualEntryKind kind) {
    // Choices are cleared only on a real change; picking the same kind again keeps them. The
    // category goes because income and expense kinds offer different groups. bankID_ is kept, so
    // going from withdrawal to deposit leaves the bank chosen.
    if (kind != kind_) {
        categoryID_.reset();
        existingID_.reset();
        goneCategory_ = {};
        goneEntry_ = {};
        goneBank_ = {};
    }
    kind_ = kind;
    refresh();
}

void ManualTransactionSheet::setBankID(std::optional<UUID> id) {
    // The candidates are looked up per bank account, so an entry linked under the former bank
    // cannot stay chosen.
    bankID_ = id;
    existingID_.reset();
    goneBank_ = {};
    goneEntry_ = {};
    refresh();
}

void ManualTransactionSheet::setExistingID(std::optional<UUID> id) {
    existingID_ = id;
    goneEntry_ = {};
    refresh();
}

void ManualTransactionSheet::setCategoryID(std::optional<UUID> id) {
    categoryID_ = id;
    goneCategory_ = {};
    refresh();
}

namespace {

// The name `picker` shows for the record `id`: as it drew it before the ledger changed.
QString shownName(const QComboBox& picker, const UUID& id) {
    // findData() gives -1 when no row carries the id, and the name is then empty. ledgerChanged()
    // uses this to tell a category that was on show from one that never was.
    const int row = picker.findData(qt(id.text()));
    return row >= 0 ? picker.itemText(row) : QString();
}

}  // namespace

// The checks run from the record others depend on to the dependent one: account, bank, bank entry,
// category. Losing the account can end the move, and losing the bank drops the entry, so the later
// checks see the state already corrected. refresh() must come last, as it replaces the names that
// shownName() reads.
void ManualTransactionSheet::ledgerChanged() {
    const LedgerChange& change = runtime().lastChange();
    if (!change.touchesAny({RecordKind::account, RecordKind::category, RecordKind::transaction, RecordKind::settings}))
        return;
    const Ledger& ledger = runtime().ledger();
    // What each chosen record became, read against the pickers as they were drawn before this change.
    const auto offeredAccount = [&](const Account* account) {
        return account && !account->isArchived && (!cashOnly_ || account->type == AccountType::cash);
    };
    if (accountID_ && !offeredAccount(ledger.account(accountID_))) {
        const Account* account = ledger.account(accountID_);
        // The reasons are tested in order: missing, archived, then the wrong type. The last can
        // only arise in a cash-only sheet, since elsewhere an existing account that is not
        // archived is still offered.
        goneAccount_ = GoneChoice{"account", shownName(*accountPicker_, *accountID_),
                                  !account               ? QStringLiteral("was deleted")
                                  : account->isArchived ? QStringLiteral("was archived")
                                                        : QStringLiteral("is no longer a cash wallet")};
        accountID_.reset();
        // As a sheet with no account chosen: no cash move is offered.
        if (isMove(kind_)) {
            kind_ = ManualEntryKind::spending;
            categoryID_.reset();
            existingID_.reset();
            bankID_.reset();
            goneBank_ = {};
            goneEntry_ = {};
        }
    }
    if (isMove(kind_) && bankID_) {
        const Account* wallet = ledger.account(accountID_);
        const Account* bank = ledger.account(bankID_);
        // Mirrors the filter that refresh() uses to fill the bank picker: not archived, not cash,
        // same currency as the wallet. The two must agree, or a bank could stay chosen with no row
        // to show it.
        if (!bank || bank->isArchived || bank->type == AccountType::cash || !wallet || bank->currency != wallet->currency) {
            goneBank_ = GoneChoice{"bank account", shownName(*bankPicker_, *bankID_),
                                   !bank                ? QStringLiteral("was deleted")
                                   : bank->isArchived ? QStringLiteral("was archived")
                                                      : QStringLiteral("can no longer take this move")};
            bankID_.reset();
            existingID_.reset();
            goneEntry_ = {};
        }
    }
    // The link is checked against the same candidate list that fills the picker, with the same
    // signed amount. An entry can still be in the ledger and yet fail, for instance because it no
    // longer matches the move; the two wordings below keep these cases apart.
    if (isMove(kind_) && existingID_) {
        bool offered = false;
        for (const SharedTransaction& candidate : CashWallets::moveCandidates(ledger, bankID_, cashAmount()))
            offered = offered || candidate->id == *existingID_;
        if (!offered) {
            goneEntry_ = GoneChoice{"bank entry", shownName(*bankEntryPicker_, *existingID_),
                                    ledger.transaction(*existingID_) ? QStringLiteral("can no longer be linked")
                                                                     : QStringLiteral("is no longer in the ledger")};
            existingID_.reset();
        }
    }
    // A category the picker never showed (one not offered for this entry) is left to the entry's own check.
    if (!isMove(kind_) && categoryID_ && !ledger.category(categoryID_)) {
        if (const QString name = shownName(*categoryPicker_, *categoryID_); !name.isEmpty()) {
            goneCategory_ = GoneChoice{"category", name};
            categoryID_.reset();
        }
    }
    refresh();
}

// A gone record counts only while its id is still empty, so a new choice lifts the refusal. The
// account is named before the bank and the bank before the entry, because the user has to settle
// them in that order.
QString ManualTransactionSheet::goneRefusal() const {
    const QString what = entryName();
    if (!accountID_ && !goneAccount_.isEmpty()) return goneAccount_.sentence(what);
    if (isMove(kind_)) {
        if (!bankID_ && !goneBank_.isEmpty()) return goneBank_.sentence(what);
        if (!existingID_ && !goneEntry_.isEmpty())
            return goneEntry_.sentence(what, QString::fromUtf8("Choose another bank entry, or \u201cNot imported yet \u2014 "
                                                               "create both sides\u201d, and save it again."));
        return {};
    }
    // A gift has no category picker, its category being found at save time, so a lost category
    // must not block it.
    if (kind_ != ManualEntryKind::gift && !categoryID_ && !goneCategory_.isEmpty()) return goneCategory_.sentence(what);
    return {};
}

// Redraws the whole sheet from the ids, the kind and the amount text, and changes none of them. It
// can therefore run after any change of state, in any number. Setters must have finished changing
// fields before they call it.
void ManualTransactionSheet::refresh() {
    refreshing_ = true;
    const Ledger& ledger = runtime().ledger();
    const bool cash = isCash();
    // The pickers of records keep their rows (an open list, the focus) as names change and records come and go.
    if (accountPicker_->count() == 0) accountPicker_->addChoice("Choose…", QString());
    std::vector<FittingCombo::Named> accounts;
    for (const Account& account : ledger.accounts) {
        if (account.isArchived || (cashOnly_ && account.type != AccountType::cash)) continue;
        accounts.push_back({qt(account.name), qt(account.id.text())});
    }
    accountPicker_->syncItems(1, accounts);
    // findData() gives -1 for an id that is not listed; max turns that into row 0, "Choose…". The
    // first account in the list sits at row 1.
    accountPicker_->setCurrentIndex(accountID_ ? std::max(0, accountPicker_->findData(qt(accountID_->text()))) : 0);

    // The kinds are made again only when they read otherwise, so that an open list of them stays open.
    QStringList kinds;
    for (ManualEntryKind kind : kAllKinds) {
        if (!isMove(kind) || cash) kinds << title(kind, cash);
    }
    QStringList shownKinds;
    for (int row = 0; row < kindPicker_->count(); ++row) shownKinds << kindPicker_->itemText(row);
    // Comparing the texts catches both a change of wording and a change of number. Going from a
    // wallet to a bank account turns six titles into four and "Cash spent" into "Spending", so the
    // list is rebuilt.
    if (kinds != shownKinds) {
        kindPicker_->clear();
        for (ManualEntryKind kind : kAllKinds) {
            if (isMove(kind) && !cash) continue;
            kindPicker_->addChoice(title(kind, cash), static_cast<int>(kind));
        }
    }
    kindPicker_->setCurrentIndex(std::max(0, kindPicker_->findData(static_cast<int>(kind_))));

    const bool move = isMove(kind_);
    const bool gift = kind_ == ManualEntryKind::gift;
    // Each field in kindRows_ needs an entry here, because shown.at() throws for one that is
    // missing. The move rows and the other rows exclude each other, and a gift swaps the category
    // for its caption.
    const std::map<QWidget*, bool> shown{{bankPicker_, move},
                                         {bankEntryPicker_, move},
                                         {moveCaption_, move},
                                         {description_, !move},
                                         {giftCaption_, !move && gift},
                                         {categoryPicker_, !move && !gift},
                                         {note_, !move}};
    // The rows of this kind are in the form, in their order; the others are out of it, not merely hidden in it: a
    // row hidden in a form keeps its old place in the form's measure of heights, and a caption there (its height
    // depends on its width) gave the row that took that place no height, the caption under it drawn over it.
    const bool same = std::all_of(kindRows_.begin(), kindRows_.end(),
                                  [&](const KindRow& row) { return row.inForm == shown.at(row.field); });
    if (!same) {
        const auto inForm = std::count_if(kindRows_.begin(), kindRows_.end(), [](const KindRow& row) { return row.inForm; });
        // Rows in the form less the kind rows now in it leaves the fixed ones on top. On the first
        // run that is 11 - 7 = 4: account, entry, amount and date. The inForm flags must still
        // describe the old state here, so they are updated only after the rows are taken out.
        const int fixedRows = form_->rowCount() - static_cast<int>(inForm);
        while (form_->rowCount() > fixedRows) {
            // takeRow() removes a row without deleting its widgets and hands over the layout
            // items, which the caller must delete. The index stays the same because later rows
            // move up. A caption row has no label item, and deleting null does nothing.
            const QFormLayout::TakeRowResult taken = form_->takeRow(fixedRows);
            delete taken.labelItem;
            delete taken.fieldItem;
        }
        for (KindRow& row : kindRows_) {
            row.inForm = shown.at(row.field);
            if (row.label) row.label->setVisible(row.inForm);
            // A row going with the focus in it hands it to the sheet's page, not to the next control of the chain.
            if (!row.inForm) FocusHandover::release(row.field);
            // A widget taken out of a layout stays visible where it was, so visibility has to be
            // set along with membership.
            row.field->setVisible(row.inForm);
            if (!row.inForm) continue;
            if (row.label) {
                form_->addRow(row.label, row.field);
            } else {
                form_->addRow(row.field);
            }
        }
    }
    // The label column keeps the width of its widest label, shown or not, so the fields stay put as rows come and go.
    int labelWidth = 0;
    QList<QWidget*> labels;
    for (int row = 0; row < form_->rowCount(); ++row) {
        if (QLayoutItem* label = form_->itemAt(row, QFormLayout::LabelRole); label && label->widget())
            labels << label->widget();
    }
    // Labels of rows that are out of the form are measured too. Without them the column would
    // shrink or grow with each change of kind.
    for (const KindRow& row : kindRows_) {
        if (row.label && !labels.contains(row.label)) labels << row.label;
    }
    for (QWidget* label : labels) labelWidth = std::max(labelWidth, label->sizeHint().width());
    for (QWidget* label : labels) label->setMinimumWidth(labelWidth);
    // Only the pickers of the current kind are filled; the others keep their old rows until their
    // kind is chosen, when refresh() brings them up to date.
    if (move) {
        const Account* wallet = ledger.account(accountID_);
        if (bankPicker_->count() == 0) bankPicker_->addChoice("Choose…", QString());
        std::vector<FittingCombo::Named> banks;
        // Without a wallet there is no currency to match, so no bank is offered.
        if (wallet) {
            for (const Account& account : ledger.accounts) {
                if (account.isArchived || account.type == AccountType::cash || account.currency != wallet->currency) continue;
                banks.push_back({qt(account.name), qt(account.id.text())});
            }
        }
        bankPicker_->syncItems(1, banks);
        bankPicker_->setCurrentIndex(bankID_ ? std::max(0, bankPicker_->findData(qt(bankID_->text()))) : 0);
        if (bankEntryPicker_->count() == 0)
            bankEntryPicker_->addChoice(QString::fromUtf8("Not imported yet — create both sides"), QString());
        std::vector<FittingCombo::Named> entries;
        // The signed amount tells the search which direction is wanted: 4000 for a withdrawal of
        // 40.00, -4000 for a deposit of it.
        for (const SharedTransaction& candidate : CashWallets::moveCandidates(ledger, bankID_, cashAmount())) {
            entries.push_back({qt(DateText::shortForm(candidate->date)) + QString::fromUtf8(" · ") +
                                   qt(candidate->rawDescription),
                               qt(candidate->id.text())});
        }
        bankEntryPicker_->syncItems(1, entries);
        bankEntryPicker_->setCurrentIndex(existingID_ ? std::max(0, bankEntryPicker_->findData(qt(existingID_->text()))) : 0);
    } else {
        if (categoryPicker_->count() == 0) categoryPicker_->addChoice("Choose…", QString());
        std::vector<FittingCombo::Named> categories;
        // A refund draws on the expense categories, like spending, so that money returned can be
        // filed where it was spent.
        const CategoryGroup group = kind_ == ManualEntryKind::income ? CategoryGroup::income : CategoryGroup::expense;
        for (const LedgerCategory& category : ledger.categories) {
            if (category.group == group) categories.push_back({qt(category.name), qt(category.id.text())});
        }
        categoryPicker_->syncItems(1, categories);
        categoryPicker_->setCurrentIndex(categoryID_ ? std::max(0, categoryPicker_->findData(qt(categoryID_->text()))) : 0);
    }
    const QString previewText = balancePreview();
    preview_->setText(previewText);
    preview_->setVisible(!previewText.isEmpty());
    refreshing_ = false;
}

QString ManualTransactionSheet::entryName() const {
    // Moves are named first, since they are made from a wallet and the isCash() test below would
    // otherwise call them "the cash transaction".
    if (kind_ == ManualEntryKind::withdrawal) return "the cash withdrawal";
    if (kind_ == ManualEntryKind::deposit) return "the cash deposit";
    if (isCash()) return "the cash transaction";
    switch (kind_) {
        case ManualEntryKind::income: return "the income";
        case ManualEntryKind::gift: return "the gift";
        case ManualEntryKind::refund: return "the refund";
        case ManualEntryKind::spending:
        case ManualEntryKind::withdrawal:
        // The moves have returned above; they are listed so that the switch names each kind, and
        // spending shares the fall-out to "the expense".
        case ManualEntryKind::deposit: break;
    }
    return "the expense";
}

QString ManualTransactionSheet::incompleteInput(bool account, bool date, bool amount) {
    // One field wrong: the sentence names that one. More: the one sentence that names all three.
    if (account && !date && !amount) return "Choose an account.";
    if (date && !account && !amount) return "Enter a valid date as YYYY-MM-DD.";
    if (amount && !account && !date) return "Enter a positive amount, such as 12.50.";
    return "Choose an account and enter a valid date and positive amount.";
}

QString ManualTransactionSheet::balancePreview() const {
    const std::optional<Cents> amount = magnitude();
    // Moves show no preview, nor does a bank account or an invalid amount. Passing isCash() also
    // means the account exists, which the dereferences below depend on.
    if (!isCash() || !amount || isMove(kind_)) return {};
    const Account* wallet = runtime().ledger().account(accountID_);
    const Cents base = runtime().ledger().cashBalance(*accountID_, runtime().today());
    // Only spending lowers the balance; income, gifts and refunds raise it. With 80.00 in the
    // wallet and 12.50 typed, spending shows 67.50 and income 92.50.
    const Cents change = kind_ == ManualEntryKind::spending ? -*amount : *amount;
    return "Balance after this entry: " + moneyText(base + change, wallet->currency) + ".";
}

// Refusals that the sheet can find itself come first and leave it unchanged for another try. Only
// then are the values copied and the edit handed to commit().
void ManualTransactionSheet::save() {
    const std::optional<LocalDate> date = LocalDate::fromISO(utf8(date_->text()));
    const std::optional<Cents> amount = magnitude();
    // A record chosen that went while shown is named first: it is why the sheet now reads "Choose…".
    if (const QString gone = goneRefusal(); !gone.isEmpty()) {
        refuse(gone);
        return;
    }
    if (!accountID_ || !date || !amount) {
        refuse(incompleteInput(!accountID_, !date, !amount));
        return;
    }
    // Each record shown, with the sentence that refuses the entry if it is gone at the entry's turn: named as shown.
    // A record the picker does not show (none of its items) is not named: the entry's own check refuses it.
    const QString what = entryName();
    // Gives a name only if the picker's current row really carries this id. Row 0 is also the
    // fallback for an id that is not listed, and its "Choose…" must not end up in a sentence as a
    // record's name.
    const auto showing = [](const QComboBox& picker, const UUID& id) {
        return picker.currentIndex() >= 0 && picker.currentData().toString() == qt(id.text()) ? picker.currentText()
                                                                                                 : QString();
    };
    std::vector<std::pair<UUID, std::string>> shownAccounts;
    if (const QString name = showing(*accountPicker_, *accountID_); !name.isEmpty())
        shownAccounts.emplace_back(*accountID_, utf8(GoneChoice{"account", name}.sentence(what)));
    std::optional<std::pair<UUID, std::string>> shownCategory;
    std::optional<std::pair<UUID, std::string>> shownEntry;
    if (isMove(kind_)) {
        if (bankID_) {
            if (const QString name = showing(*bankPicker_, *bankID_); !name.isEmpty())
                shownAccounts.emplace_back(*bankID_, utf8(GoneChoice{"bank account", name}.sentence(what)));
        }
        if (existingID_) {
            if (const QString name = showing(*bankEntryPicker_, *existingID_); !name.isEmpty()) {
                shownEntry.emplace(*existingID_, utf8(GoneChoice{"bank entry", name,
                                                                 QStringLiteral("is no longer in the ledger")}
                                                          .sentence(what, QString::fromUtf8(
                                                              "Choose another bank entry, or \u201cNot imported yet \u2014 "
                                                              "create both sides\u201d, and save it again."))));
            }
        }
    } else if (kind_ != ManualEntryKind::gift && categoryID_) {
        if (const QString name = showing(*categoryPicker_, *categoryID_); !name.isEmpty())
            shownCategory.emplace(*categoryID_, utf8(GoneChoice{"category", name}.sentence(what)));
    }
    // Copies for the edit, which captures by value and reads no member or widget. What is saved is
    // thus what the sheet held when the button was pressed, whatever the user changes before the
    // edit's turn.
    const UUID account = *accountID_;
    const ManualEntryKind kind = kind_;
    const std::optional<UUID> bank = bankID_;
    const std::optional<UUID> existing = existingID_;
    const Cents cash = cashAmount();
    const std::optional<UUID> chosenCategory = categoryID_;
    const std::string description = utf8(description_->text());
    const std::string note = utf8(note_->text());
    const Date now = runtime().now();
    commit(what, [account, kind, bank, existing, cash, chosenCategory, description, note, date = *date, amount = *amount,
                  now, shownAccounts, shownCategory, shownEntry](Ledger& ledger) -> LedgerDelta {
        // A record shown that was deleted before the entry's turn is named as the sheet showed it.
        for (const auto& [id, sentence] : shownAccounts) {
            // The ledger given here may have changed since the button was pressed, so the ids are
            // looked up again before anything is written. Throwing at this point leaves the ledger
            // as it was found.
            if (!ledger.account(id)) throw std::runtime_error(sentence);
        }
        if (shownCategory && !ledger.category(shownCategory->first)) throw std::runtime_error(shownCategory->second);
        if (shownEntry && !ledger.transaction(shownEntry->first)) throw std::runtime_error(shownEntry->second);
        if (isMove(kind)) {
            // A missing bank passes the checks in save(), which cover only account, date and
            // amount, so it is caught here.
            if (!bank) throw EntryError::account();
            // The kind is not passed on: the sign of cash carries the direction, negative for a
            // deposit into the bank. An empty existing stands for the choice to create both sides.
            return ledger.moveCash(account, *bank, date, cash, existing, now);
        }
        LedgerDelta delta;
        std::optional<UUID> category = chosenCategory;
        // A gift ignores any category chosen in the sheet and goes to the one with the fixed gift
        // name. If the ledger has none, it is created first, and its change is merged into the
        // same delta as the transaction that refers to it.
        if (kind == ManualEntryKind::gift) {
            const std::string name(ZelleActivity::kGiftsReceivedCategory);
            if (const LedgerCategory* gifts = ledger.categoryNamed(name)) {
                category = gifts->id;
            } else {
                LedgerCategory created;
                created.id = UUID::random();
                created.name = name;
                created.group = CategoryGroup::income;
                created.colorIndex = 4;
                category = created.id;
                delta.merge(ledger.upsertCategory(created));
            }
        }
        // Sign and filing are separate decisions. Spending 20.00 is -2000 and a refund of 20.00 is
        // +2000, yet both are filed as expense; income and gifts are positive and filed as income.
        const Cents signedAmount = kind == ManualEntryKind::spending ? -amount : amount;
        const TransactionKind filed = (kind == ManualEntryKind::income || kind == ManualEntryKind::gift)
                                          ? TransactionKind::income
                                          : TransactionKind::expense;
        delta.merge(ledger.addManualTransaction(account, date, signedAmount, description, filed, category, note,
                                                false, now));
        return delta;
    });
}

// --- New cash wallet ---

NewCashWalletSheet::NewCashWalletSheet(LedgerRuntime& runtime, QWidget* parent)
    : EntrySheet(runtime, "New cash wallet", parent), currency_(runtime.ledger().settings->reportCurrency) {
    setObjectName("newCashWalletSheet");
    auto* form = new QFormLayout;
    name_ = new QLineEdit("Cash wallet", this);
    name_->setObjectName("name");
    user_ = new EntryPicker(this);
    user_->setObjectName("usedBy");
    // Row 0 is fixed and stands for no particular person; fillPeople() puts the people from row 1
    // on.
    user_->addChoice("Household", QString());
    fillPeople();
    opening_ = new QLineEdit(this);
    opening_->setObjectName("opening");
    date_ = new QLineEdit(this);
    date_->setObjectName("date");
    form->addRow("Name", name_);
    form->addRow("Used by", user_);
    form->addRow("Cash already on hand (optional)", opening_);
    form->addRow("Opening date (YYYY-MM-DD)", date_);
    body()->addLayout(form);
    // The wallet is made in the currency named here, whatever the report currency is when "Create Wallet" is pressed:
    // what the sheet shows is what its save makes, and pressed again after a refusal it makes the same wallet.
    body()->addWidget(
        new Caption("Existing cash starts the wallet balance; it does not add income. Currency: " + qt(currency_) + ".",
                    this));
    body()->addStretch(1);
    finish(QString(), "Create Wallet");
    date_->setText(qt(runtime.today().iso()));
    // Any choice by the user, "Household" included, lifts the refusal for a removed person.
    connect(user_, &QComboBox::activated, this, [this] { goneUser_ = {}; });
    connect(&runtime, &LedgerRuntime::ledgerChanged, this, [this] {
        // The constructor's parameter named runtime hides the method of that name, so the lambda
        // goes through this-> and need not capture the parameter.
        if (!this->runtime().lastChange().touches(RecordKind::person)) return;
        // A person chosen who was removed: the picker reads "Household", and the save names them.
        const std::optional<UUID> chosen = UUID::parse(utf8(user_->currentData().toString()));
        // This must come before fillPeople(), while the picker still holds the removed person's id
        // and name. Afterwards both are gone from the list.
        if (chosen && !this->runtime().ledger().person(*chosen)) {
            goneUser_ = GoneChoice{"person", user_->currentText(), QStringLiteral("was removed from the household")};
        }
        fillPeople();
    });
}

void NewCashWalletSheet::fillPeople() {
    // The choice lives only in the picker, with no member behind it, so it is read before the rows
    // change and set again by id afterwards. A person who moved from row 3 to row 2 stays chosen;
    // one who is gone falls back to row 0.
    const std::optional<UUID> chosen = UUID::parse(utf8(user_->currentData().toString()));
    std::vector<FittingCombo::Named> people;
    for (const Person& person : runtime().ledger().people) people.push_back({qt(person.name), qt(person.id.text())});
    user_->syncItems(1, people);
    // Blocks the picker's signals until the method ends, so putting the row back is not announced
    // as a change of choice.
    const QSignalBlocker quiet(user_);
    user_->setCurrentIndex(chosen ? std::max(0, user_->findData(qt(chosen->text()))) : 0);
}

void NewCashWalletSheet::save() {
    const std::string name = utf8(name_->text());
    const std::optional<LocalDate> date = LocalDate::fromISO(utf8(date_->text()));
    const std::string openingText = utf8(opening_->text());
    const std::optional<Cents> opening = Money::parseCents(openingText);
    // The opening cash may be left empty, but text that is there must parse and not be negative:
    // an empty field and "0" pass, "-5" does not. Trimming serves only to reject a blank name; the
    // name is handed on as typed.
    if (TextUtil::trimWhiteSpace(name).empty() || !date || (!openingText.empty() && (!opening || *opening < 0))) {
        refuse("Enter a wallet name, valid date, and nonnegative opening cash.");
        return;
    }
    if (!goneUser_.isEmpty()) {
        refuse(goneUser_.sentence("the new cash wallet", "Choose who uses it and create it again."));
        return;
    }
    const std::optional<UUID> user = UUID::parse(utf8(user_->currentData().toString()));
    // The sentence is prepared now, while the picker can still supply the name. With "Household"
    // chosen it is built but not used, because the check in the edit first asks whether there is a
    // user.
    const std::string userGone =
        utf8(GoneChoice{"person", user_->currentText(), QStringLiteral("was removed from the household")}
                 .sentence("the new cash wallet", "Choose who uses it and create it again."));
    const Date now = runtime().now();
    // The wallet's id is drawn by the body, so that "Create Wallet" pressed again after a refusal makes the very
    // wallet the refused try would have made.
    commit("the new cash wallet", [name, user, userGone, date = *date, opening, now, currency = currency_](Ledger& ledger) {
        // The person shown, removed before the wallet's turn, is named as the sheet showed them.
        if (user && !ledger.person(*user)) throw std::runtime_error(userGone);
        const Account wallet(UUID::random(), name, user, AccountType::cash, currency,
                             std::nullopt, std::nullopt, false, false, false, std::nullopt, std::nullopt, false, {});
        // Made again over a ledger that holds the wallet already (its refused try's), it adds no second opening.
        const bool madeBefore = ledger.account(wallet.id) != nullptr;
        LedgerDelta delta = ledger.upsertAccount(wallet);
        // Empty or zero opening cash makes the wallet without a transaction; 25.00 adds one of
        // 2500 on the opening date. It is filed as a transfer, in keeping with the caption that
        // existing cash adds no income. The wallet has to be in the ledger first, as the
        // transaction refers to its id.
        if (opening && *opening >= 1 && !madeBefore) {
            delta.merge(ledger.addManualTransaction(wallet.id, date, *opening, "Opening cash", TransactionKind::transfer,
                                                    std::nullopt, "", true, now));
        }
        return delta;
    });
}

}  // namespace mossbridge
