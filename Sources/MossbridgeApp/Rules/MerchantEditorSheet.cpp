#include "Rules/MerchantEditorSheet.h"

#include <algorithm>
#include <stdexcept>

#include <QApplication>
#include <QCollator>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QStandardItemModel>

#include "Appearance/StyledViews.h"
#include "Appearance/Theme.h"
#include "Controls/FittingCombo.h"
#include "Shell/FocusHandover.h"
#include "Shell/FocusHold.h"
#include "Controls/ScreenParts.h"
#include "Controls/SheetFocus.h"
#include "Controls/SheetSave.h"
#include "Runtime/FilingAsShown.h"
#include "Runtime/LedgerRuntime.h"
#include "Values/TextUtil.h"

namespace mossbridge {

using ScreenParts::q;
using ScreenParts::s;

namespace {

void addHeader(QComboBox* menu, const QString& text) {
    menu->addItem(text, QStringLiteral("header"));
    if (auto* model = qobject_cast<QStandardItemModel*>(menu->model())) {
        model->item(menu->count() - 1)->setEnabled(false);
    }
}

[[noreturn]] void refuse(const QString& what, const QString& why) {
    throw std::runtime_error(("Mossbridge couldn't save " + what + ". " + why).toStdString());
}

// Refuses a change of the merchant `id`, shown as `shown`, that is no longer in `ledger`: merged into another, or gone.
[[noreturn]] void refuseGone(const Ledger& ledger, const QString& what, const UUID& id, const std::string& shown,
                             const QString& merged, const QString& gone) {
    if (const Merchant* into = ledger.merchantNow(id)) {
        refuse(what, QStringLiteral("The merchant it showed, %1, has been merged into %2, so nothing was %3")
                         .arg(q(shown), q(into->name), merged.arg(q(into->name))));
    }
    refuse(what, QStringLiteral("The merchant it showed, %1, is no longer in the ledger, so nothing was %2")
                     .arg(q(shown), gone));
}

}  // namespace

MerchantEditorSheet::MerchantEditorSheet(LedgerRuntime& runtime, UUID merchantID, QWidget* parent)
    : QDialog(parent), runtime_(runtime), guard_(runtime), merchantID_(merchantID) {
    setObjectName(QStringLiteral("merchantEditor"));
    setWindowTitle(QStringLiteral("Edit merchant"));
    SheetFocus::startInFirstField(this);
    setMinimumSize(500, 420);
    resize(560, 580);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    column->addWidget(new PageHeader(
        QStringLiteral("Edit merchant"),
        QStringLiteral("Changes apply to every transaction from this merchant that you haven't set by hand."), this));

    // Everything the user changes before "Save" or "Merge", locked together while one of them is written.
    fields_ = new QWidget(this);
    auto* form = new QFormLayout(fields_);
    form->setContentsMargins(0, 0, 0, 0);
    name_ = new QLineEdit(this);
    form->addRow(QStringLiteral("Name"), name_);
    default_ = new FittingCombo(this);
    form->addRow(QStringLiteral("Always file as"), default_);
    form->addRow(ScreenParts::textLine(QStringLiteral("Bank text it recognizes"), Theme::headlineFont(), this));
    auto* keysHolder = new QWidget(this);
    keyRows_ = new QVBoxLayout(keysHolder);
    keyRows_->setContentsMargins(0, 0, 0, 0);
    form->addRow(keysHolder);
    form->addRow(ScreenParts::textLine(QStringLiteral("Merge"), Theme::headlineFont(), this));
    merge_ = new FittingCombo(this);
    form->addRow(QStringLiteral("Merge into"), merge_);
    mergeButton_ = new SavingButton(QStringLiteral("Merge"), this);
    form->addRow(QString(), mergeButton_);
    // Sized for a few characters rather than their longest name, so that no long category or merchant name cuts
    // the labels beside them or widens the sheet.
    for (QComboBox* menu : {default_, merge_}) {
        menu->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        menu->setMinimumContentsLength(12);
    }
    column->addWidget(fields_);
    // Comes in the room the stretch below leaves, so the buttons stay where they are.
    goneNote_ = ScreenParts::caption(QString(), this);
    goneNote_->setObjectName(QStringLiteral("merchantGone"));
    goneNote_->hide();
    column->addWidget(goneNote_);
    column->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setAutoDefault(false);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel_);
    save_ = new SavingButton(QStringLiteral("Save"), this);
    save_->setAutoDefault(false);
    ScreenParts::accent(save_);
    connect(save_, &QPushButton::clicked, this, [this] { saveMerchant(); });
    buttons->addWidget(save_);
    column->addLayout(buttons);
    saving_ = new SheetSave(runtime_, this);
    saving_->setButtons(save_, cancel_);
    // "Merge" is a save of the sheet too: pressed, it reads "Saving…" itself and holds "Save".
    saving_->addAction(mergeButton_);
    connect(saving_, &SheetSave::changed, this, &MerchantEditorSheet::refresh);

    connect(name_, &QLineEdit::textChanged, this, &MerchantEditorSheet::refresh);
    // A name the user edits is the user's own: the field no longer follows the merchant's.
    connect(name_, &QLineEdit::textEdited, this, [this] { nameShown_.reset(); });
    connect(&runtime_, &LedgerRuntime::ledgerChanged, this, [this] {
        if (runtime_.lastChange().touchesAny({RecordKind::merchant, RecordKind::category})) followLedger();
    });
    connect(merge_, &QComboBox::currentIndexChanged, this, &MerchantEditorSheet::refresh);
    connect(mergeButton_, &QPushButton::clicked, this, [this] { mergeIntoChosen(); });
    load();
    refresh();
}

MerchantEditorSheet* MerchantEditorSheet::present(LedgerRuntime& runtime, UUID merchantID, QWidget* parent) {
    auto* sheet = new MerchantEditorSheet(runtime, merchantID, parent);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->open();
    return sheet;
}

void MerchantEditorSheet::load() {
    const Merchant* merchant = runtime_.ledger().merchant(merchantID_);
    QString choice = QStringLiteral("none");
    if (merchant) {
        loaded_ = true;
        name_->setText(q(merchant->name));
        nameShown_ = merchant->name;
        storedName_ = merchant->name;
        keys_ = merchant->keys;
        choice = storedChoice(*merchant);
    }
    fillDefaults(choice);
    fillMergeTargets();
    fillKeys();
}

QString MerchantEditorSheet::storedChoice(const Merchant& merchant) {
    // A transfer kind wins over a category; a kind of spending or income without a category shows as no default.
    if (merchant.kind == TransactionKind::transfer) return QStringLiteral("transfer");
    if (merchant.categoryID) return q(merchant.categoryID->text());
    return QStringLiteral("none");
}

void MerchantEditorSheet::fillDefaults(const QString& wanted) {
    const Ledger& ledger = runtime_.ledger();
    QString choice = wanted;
    // A category chosen that is gone: the choice a sheet made now shows (the stored default, which may name it still).
    const bool named = choice != QLatin1String("none") && choice != QLatin1String("transfer");
    if (named && !ledger.category(UUID::parse(s(choice)))) {
        if (const Merchant* merchant = ledger.merchant(merchantID_)) choice = storedChoice(*merchant);
    }
    const QSignalBlocker quiet(default_);
    default_->clear();
    default_->addItem(QStringLiteral("No default"), QStringLiteral("none"));
    default_->addItem(QStringLiteral("Transfer"), QStringLiteral("transfer"));
    for (CategoryGroup group : {CategoryGroup::expense, CategoryGroup::income}) {
        addHeader(default_, group == CategoryGroup::expense ? QStringLiteral("Spending") : QStringLiteral("Income"));
        for (const LedgerCategory& category : ledger.categories) {
            if (category.group == group) default_->addItem(QStringLiteral("   ") + q(category.name), q(category.id.text()));
        }
    }
    if (default_->findData(choice) < 0) {
        // A default category that no longer exists is kept as it is.
        default_->addItem(QStringLiteral("Removed category"), choice);
    }
    default_->setCurrentIndex(default_->findData(choice));
}

void MerchantEditorSheet::fillMergeTargets() {
    const Ledger& ledger = runtime_.ledger();
    std::optional<UUID> chosen = UUID::parse(s(merge_->currentData().toString()));
    if (chosen) {
        // Merged away since, the choice is the merchant it went into; gone otherwise, or gone into this one, none.
        const Merchant* now = ledger.merchantNow(chosen);
        chosen = now && now->id != merchantID_ ? std::optional<UUID>(now->id) : std::nullopt;
    }
    const QSignalBlocker quiet(merge_);
    merge_->clear();
    merge_->addItem(QStringLiteral("Choose a merchant\u2026"), QString());
    for (const Merchant& other : otherMerchants()) merge_->addItem(q(other.name), q(other.id.text()));
    merge_->setCurrentIndex(chosen ? std::max(0, merge_->findData(q(chosen->text()))) : 0);
}

void MerchantEditorSheet::followLedger() {
    // While a save or merge waits, the sheet shows what was pressed (see 6 above).
    if (saving_->isPending()) {
        followDue_ = true;
        return;
    }
    followDue_ = false;
    const Merchant* merchant = runtime_.ledger().merchant(merchantID_);
    if (merchant) storedName_ = merchant->name;
    if (merchant && nameShown_ && *nameShown_ != merchant->name) {
        nameShown_ = merchant->name;
        const bool focused = name_->hasFocus();
        name_->setText(q(merchant->name));
        if (!focused) name_->setCursorPosition(0);
    }
    if (merchant) followKeys(*merchant);
    fillDefaults(defaultChoice());
    fillMergeTargets();
    refresh();
}

std::vector<std::string> MerchantEditorSheet::keysShown(const Merchant& merchant) const {
    std::vector<std::string> keys;
    for (const std::string& key : merchant.keys) {
        if (!forgotten_.contains(key)) keys.push_back(key);
    }
    return keys;
}

void MerchantEditorSheet::followKeys(const Merchant& merchant) {
    std::vector<std::string> keys = keysShown(merchant);
    if (keys == keys_) return;
    keys_ = std::move(keys);
    QWidget* holder = keyRows_->parentWidget();
    // A bank text the merchant no longer has leaves its line blank, as one forgotten does; one it gained (another
    // merchant merged into it, a filing remembered) comes under the others, so nothing above it moves.
    std::set<std::string> lined;
    for (QWidget* row : holder->findChildren<QWidget*>(QStringLiteral("bankText"))) {
        const std::string key = s(row->property("bankText").toString());
        lined.insert(key);
        if (std::find(keys_.begin(), keys_.end(), key) == keys_.end()) row->hide();
    }
    for (const std::string& key : keys_) {
        if (!lined.contains(key)) keyRows_->addWidget(keyRow(key, holder));
    }
    for (QLabel* none : holder->findChildren<QLabel*>(QStringLiteral("noBankTexts"))) none->setVisible(keys_.empty());
    if (keys_.empty() && holder->findChildren<QLabel*>(QStringLiteral("noBankTexts")).isEmpty())
        keyRows_->addWidget(noKeysCaption(holder));
}

std::vector<Merchant> MerchantEditorSheet::otherMerchants() const {
    std::vector<Merchant> others;
    for (const Merchant& merchant : runtime_.ledger().merchants) {
        if (merchant.id != merchantID_) others.push_back(merchant);
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(others.begin(), others.end(), [](const Merchant& a, const Merchant& b) { return a.id.text() < b.id.text(); });
    std::stable_sort(others.begin(), others.end(), [&collator](const Merchant& a, const Merchant& b) {
        return collator.compare(q(a.name), q(b.name)) < 0;
    });
    return others;
}

void MerchantEditorSheet::fillKeys() {
    while (QLayoutItem* item = keyRows_->takeAt(0)) {
        if (QWidget* widget = item->widget()) widget->deleteLater();
        delete item;
    }
    QWidget* holder = keyRows_->parentWidget();
    if (keys_.empty()) keyRows_->addWidget(noKeysCaption(holder));
    for (const std::string& key : keys_) keyRows_->addWidget(keyRow(key, holder));
}

QWidget* MerchantEditorSheet::keyRow(const std::string& key, QWidget* holder) {
    auto* row = new QWidget(holder);
    row->setObjectName(QStringLiteral("bankText"));
    row->setProperty("bankText", q(key));
    // A forgotten bank text leaves its line blank: the lines under it, their "Forget" among them, stay put.
    QSizePolicy policy = row->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    row->setSizePolicy(policy);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    auto* text = ScreenParts::textLine(q(key), Theme::monospaced(Theme::calloutFont()), row);
    line->addWidget(text);
    line->addStretch(1);
    auto* forget = new QPushButton(QStringLiteral("Forget"), row);
    forget->setFlat(true);
    forget->setObjectName(QStringLiteral("forget"));
    connect(forget, &QPushButton::clicked, this, [this, key] { forgetKey(key); });
    line->addWidget(forget);
    return row;
}

void MerchantEditorSheet::forgetKey(const std::string& key) {
    forgotten_.insert(key);
    keys_.erase(std::remove(keys_.begin(), keys_.end(), key), keys_.end());
    for (QWidget* row : keyRows_->parentWidget()->findChildren<QWidget*>(QStringLiteral("bankText"))) {
        if (row->property("bankText").toString() != q(key)) continue;
        // The focus of the "Forget" pressed waits beside the list rather than move on to the next "Forget".
        FocusHandover::release(row, FocusHold::placeBeside(row));
        row->hide();
    }
    if (!keys_.empty()) return;
    // The last one forgotten: the list says it is empty, in the room its lines leave, so that what lies under the
    // list stays where it was as long as the sentence fits there.
    const QList<QWidget*> rows = keyRows_->parentWidget()->findChildren<QWidget*>(QStringLiteral("bankText"));
    int top = -1;
    int bottom = -1;
    for (QWidget* row : rows) {
        if (top < 0 || row->y() < top) top = row->y();
        bottom = std::max(bottom, row->y() + row->height());
        QSizePolicy policy = row->sizePolicy();
        policy.setRetainSizeWhenHidden(false);
        row->setSizePolicy(policy);
    }
    auto* caption = noKeysCaption(keyRows_->parentWidget());
    auto* place = new QWidget(keyRows_->parentWidget());
    auto* line = new QVBoxLayout(place);
    line->setContentsMargins(0, 0, 0, 0);
    caption->setParent(place);
    line->addWidget(caption);
    line->addStretch(1);
    if (top >= 0) place->setMinimumHeight(bottom - top);
    keyRows_->insertWidget(0, place);
}

QLabel* MerchantEditorSheet::noKeysCaption(QWidget* parent) {
    auto* caption = ScreenParts::caption(
        QStringLiteral("None yet. Choose \u201CRemember\u201D when you file one of its transactions."), parent);
    caption->setObjectName(QStringLiteral("noBankTexts"));
    return caption;
}

QString MerchantEditorSheet::defaultChoice() const { return default_->currentData().toString(); }

void MerchantEditorSheet::refresh() {
    const bool writing = saving_->isPending();
    // What changed while a save waited shows once it failed (a save that went through closes the sheet).
    if (followDue_ && !writing) {
        followLedger();
        return;
    }
    // The merchant shown gone meanwhile (merged into another, removed) can be neither saved nor merged.
    const bool gone = loaded_ && !runtime_.ledger().merchant(merchantID_);
    if (gone) {
        const Merchant* into = runtime_.ledger().merchantNow(merchantID_);
        goneNote_->setText(
            into ? QStringLiteral("%1 has been merged into %2, so it can no longer be saved or merged here; its "
                                  "transactions and bank text are with %2. Close this sheet with Cancel.")
                       .arg(q(storedName_), q(into->name))
                 : QStringLiteral("%1 is no longer in the ledger, so it can no longer be saved or merged here. Close "
                                  "this sheet with Cancel.")
                       .arg(q(storedName_)));
    }
    goneNote_->setVisible(gone);
    // Held while the save waits; the focus waits beside what had it and comes back afterwards.
    FocusHold::setEnabled(fields_, !writing);
    FocusHold::setEnabled(save_, !writing && !gone && !TextUtil::trimSpacesAndTabs(s(name_->text())).empty());
    FocusHold::setEnabled(mergeButton_, !writing && !gone && !merge_->currentData().toString().isEmpty());
}

namespace {

// A stored merchant with the sheet's bank texts and default filing ("none", "transfer" or a category id text).
Merchant withChoices(Merchant updated, const std::vector<std::string>& keys, const QString& choice) {
    updated.keys = keys;
    if (choice == QLatin1String("none")) {
        updated.kind.reset();
        updated.categoryID.reset();
    } else if (choice == QLatin1String("transfer")) {
        updated.kind = TransactionKind::transfer;
        updated.categoryID.reset();
    } else {
        updated.kind.reset();
        updated.categoryID = UUID::parse(s(choice));
    }
    return updated;
}

}  // namespace

std::optional<Merchant> MerchantEditorSheet::updatedMerchant() const {
    const Merchant* stored = runtime_.ledger().merchant(merchantID_);
    if (!stored) return std::nullopt;
    return withChoices(*stored, keysShown(*stored), defaultChoice());
}

void MerchantEditorSheet::write(SavingButton* pressed, const QString& what, const QString& kind,
                                std::function<LedgerDelta(Ledger&)> body) {
    // Keyed by what it does to which merchant: a save of this merchant that goes through takes away the sentence of a
    // save that failed, never that of a merge that failed (nor the other way round).
    LedgerEdit change(what, kind + q(merchantID_.text()), std::move(body));
    change.away = true;
    saving_->save(
        pressed,
        [&](std::function<void(bool)> finished) { runtime_.edit(std::move(change), this, std::move(finished)); },
        [this](bool saved) {
            if (saved) accept();
        });
}

void MerchantEditorSheet::reject() {
    if (saving_->takeBack()) QDialog::reject();
}

bool MerchantEditorSheet::saveMerchant() {
    const Merchant* stored = runtime_.ledger().merchant(merchantID_);
    if (!stored) {
        accept();
        return true;
    }
    if (saving_->isPending()) return false;
    // The record is written again from what the sheet shows, changed or not, and everything not set by hand is
    // filed again; only a name that differs from the stored one, as typed, renames.
    const std::string name = s(name_->text());
    const bool renamed = name != stored->name;
    if (renamed) {
        const Merchant* other = runtime_.ledger().merchantNamed(TextUtil::trimSpacesAndTabs(name));
        if (other && other->id != merchantID_ &&
            !ScreenParts::confirm(this, QStringLiteral("Merge Merchants"),
                                  QStringLiteral("\u201C%1\u201D is already a merchant. Saving this name merges "
                                                 "\u201C%2\u201D into it: its transactions and bank text move there "
                                                 "and \u201C%2\u201D is deleted. This can't be undone.")
                                      .arg(q(other->name), q(stored->name)),
                                  QStringLiteral("Merge"))) {
            return false;
        }
    }
    // The body reads the merchant as stored when its turn comes; the sheet gives its bank texts, filing and name.
    // The name renames only when the field differed from the name shown: a name left as shown is no rename, also
    // when the merchant was renamed before the save's turn.
    write(save_, QStringLiteral("the merchant"), QStringLiteral("merchant save|"),
          [id = merchantID_, shown = stored->name, forgotten = forgotten_, choice = defaultChoice(), name,
           renamed](Ledger& ledger) {
              const Merchant* now = merchantByKeyAsShown(ledger, id, shown);
              if (!now) {
                  refuseGone(ledger, QStringLiteral("the merchant"), id, shown,
                             QStringLiteral("saved. Edit %1 to change it."), QStringLiteral("saved."));
              }
              const UUID at = now->id;
              const bool renaming = renamed && name != now->name;
              // The bank texts it holds at this turn (those gained since the sheet opened among them), but those
              // forgotten in the sheet.
              std::vector<std::string> keys;
              for (const std::string& key : now->keys) {
                  if (!forgotten.contains(key)) keys.push_back(key);
              }
              LedgerDelta delta = ledger.updateMerchant(withChoices(*now, keys, choice), true);
              // After the filing and keys, so a rename that turns into a merge carries the keys just saved.
              if (renaming) delta.merge(ledger.renameMerchant(at, name));
              return delta;
          });
    return true;
}

bool MerchantEditorSheet::mergeIntoChosen() {
    const QString targetText = merge_->currentData().toString();
    const std::optional<UUID> target = UUID::parse(s(targetText));
    if (!target || saving_->isPending()) return false;
    const Ledger& ledger = runtime_.ledger();
    const Merchant* source = ledger.merchant(merchantID_);
    // A merchant missing when the sheet opened: there is nothing to merge.
    if (!source) {
        accept();
        return true;
    }
    const Merchant* into = ledger.merchant(*target);
    const QString sourceName = q(source->name);
    const QString targetName = into ? q(into->name) : merge_->currentText();
    if (!ScreenParts::confirm(this, QStringLiteral("Merge Merchants"),
                           QStringLiteral("Merge \u201C%1\u201D into \u201C%2\u201D? Its transactions and bank text "
                                          "move to \u201C%2\u201D and \u201C%1\u201D is deleted. Changes not saved "
                                          "in this sheet are dropped. This can't be undone.")
                               .arg(sourceName, targetName),
                           QStringLiteral("Merge"))) {
        return false;
    }
    // At its turn the merge goes into the merchant chosen as it is then: renamed, or the one it was merged into since.
    ShownFiling chosen;
    chosen.merchantID = *target;
    chosen.merchantName = into ? into->name : s(merge_->currentText());
    write(mergeButton_, QStringLiteral("the merge"), QStringLiteral("merchant merge|"),
          [id = merchantID_, shown = source->name, chosen](Ledger& merged) {
              const QString what = QStringLiteral("the merge");
              const Merchant* from = merchantByKeyAsShown(merged, id, shown);
              if (!from) {
                  refuseGone(merged, what, id, shown,
                             QStringLiteral("merged; its transactions and bank text are with %1."),
                             QStringLiteral("merged."));
              }
              const Merchant* to = merchantAsShown(merged, chosen);
              const QString intoName = q(*chosen.merchantName);
              if (!to) {
                  refuse(what, QStringLiteral("The merchant it was to go into, %1, is no longer in the ledger, so "
                                              "nothing was merged. Choose another merchant and merge again.")
                                   .arg(intoName));
              }
              if (to->id == from->id) {
                  refuse(what, QStringLiteral("The merchant it was to go into, %1, has been merged into %2, so "
                                              "nothing was merged.")
                                   .arg(intoName, q(from->name)));
              }
              return merged.mergeMerchants(from->id, to->id);
          });
    return true;
}

}  // namespace mossbridge
