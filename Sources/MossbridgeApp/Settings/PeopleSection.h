#pragma once

// The household's members: a card per person, a field to add one, and a sheet per person to edit or remove them.
//
// What it keeps true:
//  1. Each write is one `upsertPerson` or `deletePerson`, queued through the runtime's `edit` and run over the
//     ledger as the writes before it left it (the member looked up there by id, so a change made meanwhile
//     stays), and happens only on "Add Person", "Save", a confirmed "Remove" or Return, never per keystroke. What
//     was typed stays on screen until its own write has an outcome: the add field empties only once saved.
//  2. An allowance that is not a positive amount stops the whole save (name and bank names included) with one
//     sentence in the message bar; the typed texts stay.
//  3. Removing a person strips them from accounts, cards and transactions everywhere and cannot be undone, so it
//     is asked first, with what it will change; declining changes nothing.
//  4. Saves update the panel in place (`refresh`): a card per person id, redrawn only when that person changed;
//     the typed name, the focus and the grid's other cards stay as they are.
//  5. One press, one member: while the add of a name waits its turn or is being written, "Add Person" is unavailable
//     for that name (pressing it or Return adds nothing more), and a line beside it says that the add waits, then
//     that it is being saved. A failed add is named on the message bar by the name asked for (`newPersonKey`), so
//     adding that name again and saving it takes the failure away. Pressed, "Add Person" keeps the focus beside
//     itself while it is unavailable, then hands it to the name field, so a name typed meanwhile renames nothing.
//  6. Every write here matches the members' names against the whole ledger again, so each runs away from the
//     window; the sheet's "Save" and "Remove" read "Saving…" until their outcome.
//  7. A member's save and removal are named on the message bar by the member, so saving it again takes its failure
//     away; a refused allowance is named by the member too, and goes once the member is saved.
//  8. One change of a member at a time in their sheet: from a press of "Save" (or Return) or a confirmed "Remove"
//     until its outcome the other button and the fields are held, whatever lands meanwhile, and the button pressed
//     reads "Saving…" (`SheetSave`); "Done" closes the sheet, and the outcome still reaches the message bar.

#include <memory>
#include <set>
#include <string>

#include <QDialog>
#include <QMessageBox>
#include <QGroupBox>
#include <QPointer>

#include <QAbstractButton>

#include "Controls/AdaptiveGrid.h"
#include "Controls/SavingButton.h"
#include "Records/HouseholdModels.h"
#include "Runtime/OpenSheetGuard.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace mossbridge {

class LedgerChange;
class LedgerRuntime;
class SavingButton;
class SheetSave;

// A member's card: the initial on a tinted circle, the name, the caption and a pencil, drawn on the skin's
// surface; one click opens the member's sheet.
class PersonCard : public QAbstractButton {
    Q_OBJECT

public:
    explicit PersonCard(QWidget* parent = nullptr);
    const Person& person() const { return person_; }
    void showPerson(const Person& person);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Person person_;
    QLabel* initial_;
    QLabel* name_;
    QLabel* caption_;
};

class PeopleSection : public QGroupBox {
    Q_OBJECT

public:
    static constexpr const char* kAllowanceError = "Enter a positive monthly allowance, or leave it empty.";

    static constexpr int kMinimumCardWidth = 220;
    // Beside "Add Person" while an add waits its turn behind other writes.
    static constexpr const char* kAddWaiting = "Waiting for the changes before it to be saved.";
    // Beside "Add Person" once the add's turn has come, until its outcome.
    static constexpr const char* kAddSaving = SavingButton::kSavingTitle;
    // Which change an add of `typed` is, for the message bar: the trimmed name without letter case.
    static QString newPersonKey(const QString& typed);

    PeopleSection(LedgerRuntime& runtime, QWidget* parent = nullptr);
    // Brings the cards up to date with what the last save changed.
    void refresh(const LedgerChange& change);
    QLineEdit* nameField() const { return newName_; }
    AdaptiveGridLayout* grid() const { return grid_; }
    PersonCard* card(const UUID& personID) const;
    QPushButton* addButton() const { return add_; }
    QLabel* addWaitingLine() const { return addWaiting_; }
    void add();
    // An add of `name` (as typed, trimmed here) waits or is being written.
    bool isAdding(const QString& name) const;
    // Opens the edit sheet of a member.
    class PersonEditor* openEditor(const Person& person);

    // What a card shows: the upper-cased first character, and the caption line.
    static QString initial(const std::string& name);
    static QString cardCaption(const Person& person);

private:
    void showPeople(bool everyCard, const LedgerChange* change);
    // "Add Person" and the waiting line, for the typed name and the adds still waiting.
    void showAdding();

    LedgerRuntime& runtime_;
    AdaptiveGridLayout* grid_;
    std::unique_ptr<KeyedCells<PersonCard>> cards_;
    QLineEdit* newName_;
    QPushButton* add_;
    QLabel* addWaiting_;
    // The names whose add waits or is being written.
    std::set<std::string> adding_;
};

// The sheet "Edit household member" for one person.
class PersonEditor : public QDialog {
    Q_OBJECT

public:
    // What a failed save names, and the sentence when the member left the household before the save's turn.
    static constexpr const char* kWhat = "the household member";
    static constexpr const char* kGoneError =
        "Mossbridge couldn't save the household member. They were removed from the household.";

    PersonEditor(LedgerRuntime& runtime, Person person, QWidget* parent = nullptr);
    QLineEdit* nameField() const { return name_; }
    QLineEdit* bankNamesField() const { return bankNames_; }
    QLineEdit* allowanceField() const { return allowance_; }
    // The report currency's code beside the allowance.
    QLabel* allowanceCurrency() const { return currency_; }
    SavingButton* saveButton() const { return save_; }
    SavingButton* removeButton() const { return remove_; }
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
    QLabel* currency_;
    SavingButton* save_;
    SavingButton* remove_;
    QPointer<QMessageBox> confirm_;
    SheetSave* saving_;
};

}  // namespace mossbridge
