#pragma once

// A button whose press queues a write too large to make the window wait (it runs away from the window):
// from the press until the write's outcome it is disabled and reads "Saving…", so one press makes one write and the
// user sees that it is still being saved. It is as wide as the wider of its two titles at all times, so nothing
// beside it moves when its title changes.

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

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    // How much wider the wider title is than the one shown now.
    int extraWidth() const;

    QString title_;
    bool saving_ = false;
};

}  // namespace mossbridge
