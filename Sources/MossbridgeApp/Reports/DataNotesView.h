#pragma once

// The panel "About these numbers": the notes a report carries about its own figures, each with what the user can
// answer. An answer is an acknowledgement, written into the ledger through one engine call and the runtime's save
// and confirmed in the status text; the notes about transactions still to review lead to the Review screen.
//
// The panel is given its notes by the screen that shows it and keeps nothing: after a save the screen builds its
// notes again from the new ledger, and an acknowledged note is simply not written again. With no notes the panel
// hides itself. The button that answered reads "Saving…" until the answer's write has its outcome, keeping the
// focus beside itself meanwhile. Notes made again keep the focus on the same note's answer, in its place (on the
// page when the note went), and an answer still saving reads "Saving…" in its new button too.

#include <map>
#include <vector>

#include <QGroupBox>
#include <QMenu>
#include <QPushButton>
#include <QStringList>

#include "Records/DataNote.h"

namespace mossbridge {

class LedgerRuntime;
class SavingButton;

class DataNotesView : public QGroupBox {
    Q_OBJECT

public:
    static constexpr const char* kConfirmation =
        "Marked as fine. To bring these notes back, use Settings \u2192 Report notes.";

    DataNotesView(LedgerRuntime& runtime, std::vector<DataNote> notes, QWidget* parent = nullptr);
    void setNotes(std::vector<DataNote> notes);
    const std::vector<DataNote>& notes() const { return notes_; }

    // The notes that carry an acknowledgement, in order, repeats kept.
    std::vector<DataNote::Acknowledgement> acknowledgeable() const;
    // Hands the acknowledgements to the runtime's queue of writes; once they are saved the status text confirms
    // it (a failure shows the runtime's sentence instead). `pressed`, the button that answered, saves until then;
    // while it does, it answers nothing more.
    void acknowledge(const std::vector<DataNote::Acknowledgement>& acknowledgements, SavingButton* pressed = nullptr);

    // Never shown without notes.
    void setVisible(bool visible) override;

    // What the tests look at.
    QPushButton* markAllButton() const { return markAll_; }

private:
    void rebuild();
    // The note's answer, its place named `key`; null for a note without one.
    QWidget* actions(const DataNote& note, const QString& key);
    // The button of the answer whose place is named `key` now; null when there is none.
    SavingButton* answer(const QString& key) const;

    LedgerRuntime& runtime_;
    std::vector<DataNote> notes_;
    QPushButton* markAll_ = nullptr;
    // The buttons that answer now, by the name of their place: "note:" and the note's id, or "markAll".
    std::map<QString, SavingButton*> answers_;
    // The answers whose write waits, by the name of their place: one made again meanwhile reads "Saving…" too.
    QStringList saving_;
};

}  // namespace mossbridge
