#pragma once

// The one-line "Saving…" of a screen that shows records while the runtime writes a large change of them away from
// the window (an import, the undo of one): the rows on screen are still those stored before it until it lands.
//
// It shows for as long as `LedgerRuntime::isSavingLargeChange()` is true and keeps its room while hidden, so that
// nothing beside or under it moves when it comes and goes.

#include <QLabel>

namespace mossbridge {

class LedgerRuntime;

class SavingNote : public QLabel {
    Q_OBJECT

public:
    static constexpr const char* kText = "Saving\u2026";

    explicit SavingNote(LedgerRuntime& runtime, QWidget* parent = nullptr);
};

}  // namespace mossbridge
