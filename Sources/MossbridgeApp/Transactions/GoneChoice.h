#pragma once

// A record a sheet or pane offered by its key, gone since it was chosen.
//
// A picker of the household's records (a category, an account, a person, a bank entry) holds the record's key and
// draws the name the record bears now; a record deleted meanwhile is no longer offered, and a choice of it reads as
// the picker's first choice ("Choose…"), as a sheet made now would. Its save does not make something else of it: it
// is refused with a sentence that names the record by the name the picker showed, until the user chooses again. The
// same sentence refuses a save pressed with the record shown whose turn comes after the record went.

#include <QString>

namespace mossbridge {

struct GoneChoice {
    // The record as the user knew it: "category", "account", "bank account", "person", "bank entry".
    QString record;
    // The name the picker showed it under.
    QString name;
    // What became of it: "was deleted", "was archived", "can no longer be linked".
    QString became = QStringLiteral("was deleted");
    // What showed it: the entry ("it"), or one part of it ("a part").
    QString shownBy = QStringLiteral("it");

    bool isEmpty() const { return name.isEmpty() && record.isEmpty(); }

    // "The category it showed, Groceries, was deleted, so the expense wasn't saved. Choose another category and save
    // it again." — `what` names the entry as its sheet does, `todo` says what to do (empty: choose another record of
    // the kind and save it again).
    QString sentence(const QString& what, const QString& todo = QString()) const {
        const QString change = what.isEmpty() ? QStringLiteral("the entry") : what;
        const QString next = todo.isEmpty() ? "Choose another " + record + " and save it again." : todo;
        return "The " + record + " " + shownBy + " showed, " + name + ", " + became + ", so " + change + " wasn't saved. " + next;
    }
};

}  // namespace mossbridge
