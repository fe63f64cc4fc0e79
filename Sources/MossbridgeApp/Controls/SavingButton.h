#pragma once

// A button whose press queues a write too large to make the window wait (it runs away from the window):
// from the press until the write's outcome it is disabled and reads "Saving…", so one press makes one write and the
// user sees that it is still being saved. It is as wide as the wider of its two titles at all times, so nothing
// beside it moves when its title changes; and a press from the keyboard leaves the focus beside it rather than in the
// next field, so keys typed while it saves change nothing. Its key (`setKey`) presses it every time a click would,
// before and after it read "Saving…" and after a write of it was refused.

#include <QPointer>
#include <QPushButton>

#include "Controls/SheetSave.h"

namespace mossbridge {

class SavingButton : public QPushButton {
    Q_OBJECT

public:
    static constexpr const char* kSavingTitle = SheetSave::kSavingTitle;

    explicit SavingButton(const QString& title, QWidget* parent = nullptr);
    // The title it reads when not saving.
    const QString& title() const { return title_; }
    bool isSaving() const { return saving_; }
    // Saving: disabled, reading "Saving…"; else enabled again with its title.
    void setSaving(bool saving);
    // Where the focus waits while it saves, when not the nearest widget around it that keeps a focus (see
    // `FocusHold`).
    void setFocusPlace(QWidget* place) { focusPlace_ = place; }
    // The key that presses it (`ButtonKey`), kept whatever its title. A push button's own shortcut would be dropped
    // by its next title, so it takes none.
    void setKey(const QKeySequence& key);
    QKeySequence key() const;
    void setShortcut(const QKeySequence&) = delete;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    // The size the style gives the button with `text` on it.
    QSize hintFor(const QString& text) const;

    QString title_;
    bool saving_ = false;
    QPointer<QWidget> focusPlace_;
};

}  // namespace mossbridge
