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

#include <functional>
#include <optional>

#include <QDialog>
#include <QGroupBox>

#include "Records/HouseholdModels.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace mossbridge {

class Ledger;
class LedgerRuntime;

class CategoriesSection : public QGroupBox {
    Q_OBJECT

public:
    using DeleteRequest = std::function<void(const LedgerCategory&)>;
    CategoriesSection(LedgerRuntime& runtime, DeleteRequest requestDelete, QWidget* parent = nullptr);
    QLineEdit* nameField() const { return newName_; }
    QComboBox* groupPicker() const { return newGroup_; }
    QPushButton* addButton() const { return add_; }
    void add();
    // Saves a colour or a name for one category.
    static void save(LedgerRuntime& runtime, const LedgerCategory& edited);

private:
    QWidget* categoryList(CategoryGroup group, const QString& title);

    LedgerRuntime& runtime_;
    DeleteRequest requestDelete_;
    QLineEdit* newName_;
    QComboBox* newGroup_;
    QPushButton* add_;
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
    LedgerRuntime& runtime_;
    LedgerCategory category_;
    QComboBox* replacement_;
};

}  // namespace mossbridge
