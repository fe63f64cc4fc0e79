#pragma once

// The household's members: a card per person, a field to add one, and a sheet per person to edit or remove them.
//
// What it keeps true:
//  1. Each write is one `upsertPerson` or `deletePerson` on a copy of the runtime's ledger, saved through the
//     runtime, and happens only on "Add Person", "Save", a confirmed "Remove" or Return, never per keystroke.
//  2. An allowance that is not a positive amount stops the whole save (name and bank names included) with one
//     sentence in the message bar; the typed texts stay.
//  3. Removing a person strips them from accounts, cards and transactions everywhere and cannot be undone, so it
//     is asked first, with what it will change; declining changes nothing.

#include <memory>

#include <QDialog>
#include <QMessageBox>
#include <QGroupBox>
#include <QPointer>

#include "Records/HouseholdModels.h"
#include "Runtime/OpenSheetGuard.h"

class QLineEdit;
class QPushButton;
class QGridLayout;

namespace mossbridge {

class LedgerRuntime;

class PeopleSection : public QGroupBox {
    Q_OBJECT

public:
    static constexpr const char* kAllowanceError = "Enter a positive monthly allowance, or leave it empty.";

    PeopleSection(LedgerRuntime& runtime, QWidget* parent = nullptr);
    QLineEdit* nameField() const { return newName_; }
    QPushButton* addButton() const { return add_; }
    void add();
    // Opens the edit sheet of a member.
    class PersonEditor* openEditor(const Person& person);

    // What a card shows: the upper-cased first character, and the caption line.
    static QString initial(const std::string& name);
    static QString cardCaption(const Person& person);

private:
    LedgerRuntime& runtime_;
    QLineEdit* newName_;
    QPushButton* add_;
};

// The sheet "Edit household member" for one person.
class PersonEditor : public QDialog {
    Q_OBJECT

public:
    PersonEditor(LedgerRuntime& runtime, Person person, QWidget* parent = nullptr);
    QLineEdit* nameField() const { return name_; }
    QLineEdit* bankNamesField() const { return bankNames_; }
    QLineEdit* allowanceField() const { return allowance_; }
    // Returns whether a save was attempted (false when the allowance was refused).
    bool save();
    // Asks first; `removeConfirmation()` is the open question.
    void remove();
    QMessageBox* removeConfirmation() const { return confirm_; }
    // The sentence of the question: what removing the person changes.
    static QString removalSummary(const class Ledger& ledger, const Person& person);

private:
    LedgerRuntime& runtime_;
    Person person_;
    OpenSheetGuard guard_;
    QLineEdit* name_;
    QLineEdit* bankNames_;
    QLineEdit* allowance_;
    QPointer<QMessageBox> confirm_;
};

}  // namespace mossbridge
