#pragma once

// The sheet that edits one learned merchant: its name, its default filing, the bank text it recognizes, or a
// merge into another merchant.
//
// What the sheet keeps true:
//  1. "Save" writes the merchant from what the sheet shows, changed or not, and files again everything not set by
//     hand, in one save; a rename comes after, so a rename onto another merchant's name carries the keys along.
//  2. A merge, and a rename onto another merchant's name (which the engine turns into a merge), are asked about
//     first, saying what will happen: neither can be undone, and which transactions were this merchant's is lost.
//  3. A save or merge goes over every transaction, so it is written away from the window, in its turn in the
//     runtime's queue of writes (after an import in flight), over the merchant as stored then. From the click until
//     the outcome the sheet shows what it is saving, and holds it: the button pressed ("Save" or "Merge") reads
//     "Saving…", the fields, "Forget" and the other button are locked, so one click writes once and nothing changed
//     meanwhile is dropped. The sheet closes only after a save that went through; a failed one keeps what was typed.
//     Cancel or Escape while the write still waits its turn takes it back and closes the sheet with nothing written;
//     once its turn has started they wait for the outcome (`SheetSave`). A save and a merge of the merchant are two
//     changes, each keyed by the merchant: one that goes through leaves the other's failure named.
//  4. Nothing moves under the pointer while the sheet is edited: a bank text forgotten leaves its line blank until the
//     sheet closes, so the next "Forget" and what lies under the list stay where they were. The last one forgotten,
//     the list says at once that it has none ("None yet. …"), in the room its lines leave.
//  5. The sheet has no default button and binds no key to its buttons: Return in a field, or on a focused "Forget"
//     or "Merge", does nothing, and never cancels the sheet (`SheetKeys`).
//  6. The records it shows are drawn by their keys and follow the ledger while the sheet is shown: the name field,
//     until the user edits it, shows the merchant's name now; the bank texts are those the merchant holds now but the
//     ones forgotten here (a line gone stays blank, one gained comes last), and "Save" writes those it holds at its
//     turn but the forgotten ones; the pickers show the names of merchants and categories
//     now, a merchant or category gone is no longer offered, and a choice of one merged away is the merchant it went
//     into, of one gone otherwise the choice a sheet made now would show ("Choose a merchant…", the stored default).
//     While a save or merge of the sheet waits, what it shows stays as pressed, and follows after the outcome. With
//     the merchant itself gone meanwhile, "Save" and "Merge" are unavailable and a line above the buttons says why.
//  7. A save or merge does what the sheet showed at its turn, or is refused with a sentence naming the merchant by
//     the name it showed: the merge goes into the merchant chosen, or the one it was merged into since; it is
//     refused when that merchant is gone otherwise or went into this one, and so is either change when this
//     merchant is gone. A save renames only when the name field differed from the name shown at the press.

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "Controls/SavingButton.h"
#include "Ledger/Ledger.h"
#include "Records/Models.h"
#include "Runtime/OpenSheetGuard.h"

namespace mossbridge {

class LedgerRuntime;
class SheetSave;

class MerchantEditorSheet : public QDialog {
    Q_OBJECT

public:
    MerchantEditorSheet(LedgerRuntime& runtime, UUID merchantID, QWidget* parent = nullptr);
    static MerchantEditorSheet* present(LedgerRuntime& runtime, UUID merchantID, QWidget* parent);

    const UUID& merchantID() const { return merchantID_; }
    bool isLoaded() const { return loaded_; }
    const std::vector<std::string>& keys() const { return keys_; }
    // "none", "transfer" or a category id text.
    QString defaultChoice() const;
    // The merchant as "Save" would store it (before a rename), or absent when it is gone.
    std::optional<Merchant> updatedMerchant() const;
    // The other merchants in name order, as the merge picker lists them.
    std::vector<Merchant> otherMerchants() const;

    QLineEdit* nameField() const { return name_; }
    QComboBox* defaultMenu() const { return default_; }
    QComboBox* mergeMenu() const { return merge_; }
    QPushButton* mergeButton() const { return mergeButton_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* cancelButton() const { return cancel_; }
    // The line that says the merchant is gone, hidden while it is there.
    QLabel* goneNote() const { return goneNote_; }

    // The sentence of a list with no bank text.
    static QLabel* noKeysCaption(QWidget* parent);
    // Forgets `key`; its line stays, blank.
    void forgetKey(const std::string& key);
    // The buttons' actions; each returns whether the change was handed to the runtime (false: nothing asked for,
    // or the user said no). The sheet closes once it was saved.
    bool saveMerchant();
    bool mergeIntoChosen();
    // Cancel and Escape: take back a write still waiting its turn and close; nothing while one is being written.
    void reject() override;

private:
    void load();
    // The pickers, filled from the ledger as it is now, keeping their choices (see 6 above).
    void fillDefaults(const QString& choice);
    void fillMergeTargets();
    // The ledger changed: what the sheet shows follows it (see 6 above), after the outcome of a save that waits.
    void followLedger();
    // The "Always file as" choice a sheet made now shows for the stored merchant.
    static QString storedChoice(const Merchant& merchant);
    void fillKeys();
    // One bank text's line, with its "Forget".
    QWidget* keyRow(const std::string& key, QWidget* holder);
    // The merchant's bank texts as the sheet shows them: those it holds but the ones forgotten here.
    std::vector<std::string> keysShown(const Merchant& merchant) const;
    // The list follows the merchant's bank texts (see 6 above).
    void followKeys(const Merchant& merchant);
    // Hands `body`, pressed from `pressed`, to the runtime, to be written away from the window; `what` names it in a
    // failure's sentence and `kind` opens its key. The sheet closes once it was saved.
    void write(SavingButton* pressed, const QString& what, const QString& kind,
               std::function<LedgerDelta(Ledger&)> body);
    void refresh();

    LedgerRuntime& runtime_;
    OpenSheetGuard guard_;
    UUID merchantID_;
    std::vector<std::string> keys_;
    // The bank texts forgotten in the sheet: a save leaves them out, whatever the merchant holds at its turn.
    std::set<std::string> forgotten_;
    bool loaded_ = false;
    // The merchant's name the field was filled with, until the user edits it.
    std::optional<std::string> nameShown_;
    // The merchant's name as the sheet last found it stored: what the line of a merchant gone names.
    std::string storedName_;
    // The ledger changed while a save of the sheet waited: the sheet follows after the outcome.
    bool followDue_ = false;

    QWidget* fields_;
    QLineEdit* name_;
    QComboBox* default_;
    QVBoxLayout* keyRows_;
    QComboBox* merge_;
    SavingButton* mergeButton_;
    SavingButton* save_;
    QPushButton* cancel_;
    QLabel* goneNote_;
    SheetSave* saving_;
};

}  // namespace mossbridge
