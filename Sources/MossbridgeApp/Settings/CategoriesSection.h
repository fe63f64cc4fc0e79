#pragma once

// The household's categories: the spending and income lists of chips, the add row, and the deletion sheet.
//
// What it keeps true:
//  1. Each write is one `upsertCategory` or `deleteCategory`, queued through the runtime's `edit` and run over the
//     ledger as the writes before it left it (a colour or a name goes onto the category stored there); none is
//     undoable. What was typed stays until its own write has an outcome: the add field empties, a rename field
//     closes and the deletion sheet closes only once saved. A rename is compared with the name the queue will
//     leave, so renaming back while a rename waits is written too.
//  2. A name another category already has, compared without letter case in either group, is not added (also when
//     it came in while the add waited its turn); renaming does not test for duplicates.
//  3. The deletion sheet says what the engine does: transactions, rules and merchants move to the replacement
//     (or back to review), and the category's budgets are deleted. The deletion is written away from the window:
//     "Delete" reads "Saving…" and the choice of where the transactions go is locked until the outcome, Cancel
//     takes back a deletion still waiting its turn, and the sheet closes once the category is gone.
//  4. Saves update the lists in place (`refresh`): a chip per category id, redrawn only when its category changed,
//     so an open rename field keeps its text and focus, and the add row keeps what was typed in it. An open
//     deletion sheet follows the ledger too: its count and choices are read again after every save.
//  5. A chip's name never overlaps its buttons, at any width: the lists' columns are never narrower than a chip
//     needs, and a name longer than its place is cut with an ellipsis and shown whole in its tooltip. The name's
//     place runs up to its buttons, which are no wider than their words, so it is cut only where that room ends.
//  6. A failed add is named on the message bar by the name asked for (`newCategoryKey`), so adding that name
//     again and saving it takes the failure away. While the add of a name waits, "Add" is unavailable for that
//     name (pressing it or Return adds nothing more).

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include <QDialog>
#include <QGroupBox>

#include "Controls/AdaptiveGrid.h"
#include "Controls/SavingButton.h"
#include "Records/HouseholdModels.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace mossbridge {

class CategoryChip;
class CategoryDot;
class ElidedLabel;
class Ledger;
class LedgerChange;
class LedgerRuntime;
class SheetSave;

class CategoriesSection : public QGroupBox {
    Q_OBJECT

public:
    using DeleteRequest = std::function<void(const LedgerCategory&)>;
    static constexpr int kMinimumChipWidth = 230;

    CategoriesSection(LedgerRuntime& runtime, DeleteRequest requestDelete, QWidget* parent = nullptr);
    // Brings the chips up to date with what the last save changed.
    void refresh(const LedgerChange& change);
    CategoryChip* chip(const UUID& categoryID) const;
    AdaptiveGridLayout* grid(CategoryGroup group) const;
    QLineEdit* nameField() const { return newName_; }
    QComboBox* groupPicker() const { return newGroup_; }
    QPushButton* addButton() const { return add_; }
    void add();
    // The reason of a failed save whose category was deleted before the save's turn.
    static constexpr const char* kGoneError = "This category was deleted.";
    // Which change an add of `typed` is, for the message bar: the trimmed name without letter case.
    static QString newCategoryKey(const QString& typed);
    // Queues a change of colour or name to the stored category under `what`; `done` as `LedgerRuntime::edit`.
    static void save(LedgerRuntime& runtime, const UUID& categoryID, const QString& what,
                     std::function<void(LedgerCategory&)> change, QObject* context = nullptr,
                     std::function<void(bool saved)> done = {});

private:
    struct List {
        CategoryGroup group;
        AdaptiveGridLayout* grid = nullptr;
        std::unique_ptr<KeyedCells<CategoryChip>> chips;
    };
    QWidget* categoryList(List& list, const QString& title);
    void showCategories(const LedgerChange* change);
    // "Add" for the typed name and the adds still waiting.
    void showAdding();

    LedgerRuntime& runtime_;
    DeleteRequest requestDelete_;
    List spending_;
    List income_;
    QLineEdit* newName_;
    QComboBox* newGroup_;
    QPushButton* add_;
    // The names (as `newCategoryKey` reads them) whose add waits or is being written.
    std::set<QString> adding_;
};

// One category: colour menu, name (or rename field), "Rename"/"Done", delete. The name takes the width its buttons
// leave and is cut with an ellipsis (the whole name its tooltip) when that is short; it never runs under them.
class CategoryChip : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMinimumFieldWidth = 80;

    CategoryChip(LedgerRuntime& runtime, CategoriesSection::DeleteRequest requestDelete, QWidget* parent = nullptr);
    const LedgerCategory& category() const { return category_; }
    void showCategory(const LedgerCategory& category);
    bool isEditing() const;
    QLineEdit* renameField() const { return field_; }
    ElidedLabel* nameLabel() const { return name_; }
    QPushButton* renameButton() const { return rename_; }
    // Saves the typed name when it is not blank and not the name the queue will leave (the chip's rename still
    // waiting, else the stored name), and ends editing once it is saved (at once when there is nothing to save).
    void rename();

private:
    void endEditing();

    LedgerRuntime& runtime_;
    CategoriesSection::DeleteRequest requestDelete_;
    LedgerCategory category_;
    CategoryDot* dot_;
    QStackedWidget* names_;
    ElidedLabel* name_;
    QLineEdit* field_;
    QPushButton* rename_;
    // The name of the chip's newest rename; it holds while `runtime_.hasPendingEdit(this)`.
    std::string queuedName_;
};

class DeleteCategorySheet : public QDialog {
    Q_OBJECT

public:
    static constexpr const char* kCaption = "Rules and merchants that use it move too. Its budgets are deleted.";

    DeleteCategorySheet(LedgerRuntime& runtime, LedgerCategory category, QWidget* parent = nullptr);
    QComboBox* replacementPicker() const { return replacement_; }
    QPushButton* confirmButton() const { return confirm_; }
    // The deletion was asked for and has no outcome yet.
    bool isSaving() const;
    void reject() override;
    // Transactions filed under the category, every state included, split parts not counted.
    static std::size_t useCount(const Ledger& ledger, const UUID& categoryID);
    void deleteCategory();

private:
    // The count line and the choices, from the runtime's ledger; the chosen replacement stays while it exists.
    void showCounts();

    LedgerRuntime& runtime_;
    LedgerCategory category_;
    QLabel* countLine_;
    QComboBox* replacement_;
    SavingButton* confirm_;
    SheetSave* saving_;
};

}  // namespace mossbridge
