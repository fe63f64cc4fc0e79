#pragma once

// The household's categories: the spending and income lists of chips, the add row, and the deletion sheet.
//
// What it keeps true:
//  1. Each write is one `upsertCategory` or `deleteCategory` on a copy of the runtime's ledger, saved through the
//     runtime; none is undoable.
//  2. A name another category already has, compared without letter case in either group, is not added; renaming
//     does not test for duplicates.
//  3. The deletion sheet says what the engine does: transactions, rules and merchants move to the replacement
//     (or back to review), and the category's budgets are deleted.
//  4. Saves update the lists in place (`refresh`): a chip per category id, redrawn only when its category changed,
//     so an open rename field keeps its text and focus, and the add row keeps what was typed in it. An open
//     deletion sheet follows the ledger too: its count and choices are read again after every save.

#include <functional>
#include <memory>
#include <optional>

#include <QDialog>
#include <QGroupBox>

#include "Records/HouseholdModels.h"
#include "Settings/AdaptiveGrid.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace mossbridge {

class CategoryChip;
class CategoryDot;
class Ledger;
class LedgerChange;
class LedgerRuntime;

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
    // Saves a colour or a name for one category.
    static void save(LedgerRuntime& runtime, const LedgerCategory& edited);

private:
    struct List {
        CategoryGroup group;
        AdaptiveGridLayout* grid = nullptr;
        std::unique_ptr<KeyedCells<CategoryChip>> chips;
    };
    QWidget* categoryList(List& list, const QString& title);
    void showCategories(const LedgerChange* change);

    LedgerRuntime& runtime_;
    DeleteRequest requestDelete_;
    List spending_;
    List income_;
    QLineEdit* newName_;
    QComboBox* newGroup_;
    QPushButton* add_;
};

// One category: colour menu, name (or rename field), "Rename"/"Done", delete.
class CategoryChip : public QWidget {
    Q_OBJECT

public:
    CategoryChip(LedgerRuntime& runtime, CategoriesSection::DeleteRequest requestDelete, QWidget* parent = nullptr);
    const LedgerCategory& category() const { return category_; }
    void showCategory(const LedgerCategory& category);
    bool isEditing() const;
    QLineEdit* renameField() const { return field_; }
    QPushButton* renameButton() const { return rename_; }
    // Ends editing and saves the typed name when it is not blank and not the current name.
    void rename();

private:
    LedgerRuntime& runtime_;
    CategoriesSection::DeleteRequest requestDelete_;
    LedgerCategory category_;
    CategoryDot* dot_;
    QStackedWidget* names_;
    QLabel* name_;
    QLineEdit* field_;
    QPushButton* rename_;
};

class DeleteCategorySheet : public QDialog {
    Q_OBJECT

public:
    static constexpr const char* kCaption = "Rules and merchants that use it move too. Its budgets are deleted.";

    DeleteCategorySheet(LedgerRuntime& runtime, LedgerCategory category, QWidget* parent = nullptr);
    QComboBox* replacementPicker() const { return replacement_; }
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
};

}  // namespace mossbridge
