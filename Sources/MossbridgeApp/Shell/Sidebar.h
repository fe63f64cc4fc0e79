#pragma once

// The window's sidebar: the product mark and name, one row per section, the "Demo workspace" tag, the appearance
// button and the privacy footer.
//
// Navigation has one source of truth, the runtime's section: a row sets it and draws itself selected when it
// matches. The Review row shows the number of transactions that need review plus the model filings not yet looked
// over, counted afresh whenever a save touches transactions, and nothing when that number is 0. Recounting sets
// the number only: the selection, the focus and the scroll position stay.
//
// The rows are one stop of the Tab chain, as a list is: only the selected row takes the focus with Tab, Up and
// Down choose the section above or below it, and the focus follows the selected row while it is in the list.
// Space and Return choose the focused row's section.
//
// Every row and the footer fit their text at the default font: the sidebar is as wide as its widest part needs
// (the selected row's semibold title, the status line), between 190 and 260.

#include <map>

#include <QAbstractButton>
#include <QWidget>

#include "Runtime/AppSection.h"

namespace mossbridge {

class LedgerRuntime;

class SidebarRow : public QAbstractButton {
    Q_OBJECT

public:
    SidebarRow(AppSection section, QWidget* parent = nullptr);
    AppSection section() const { return section_; }
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    // 0 shows no number.
    void setCount(std::size_t count);
    std::size_t count() const { return count_; }
    // The section's title as drawn ("Rules & Merchants"); `text()` holds it with "&" escaped.
    QString title() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static constexpr int kMargin = 14;
    static constexpr int kSymbolWidth = 22;
    static constexpr int kGap = 12;

signals:
    // Up (-1) or Down (+1) was pressed on the row.
    void stepped(int step);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    AppSection section_;
    bool selected_ = false;
    std::size_t count_ = 0;
};

class Sidebar : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMinimumWidth = 190;
    static constexpr int kMaximumWidth = 260;
    static constexpr int kListMargin = 12;

    Sidebar(LedgerRuntime& runtime, QWidget* parent = nullptr);
    SidebarRow* row(AppSection section) const { return rows_.at(section); }
    // Present only in the demo workspace.
    QWidget* demoTag() const { return demoTag_; }

    // The width the widest part needs (before the bounds).
    int neededWidth() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    void refreshSelection();
    void step(AppSection from, int step);
    void refreshCount();
    void fitWidth();

    LedgerRuntime& runtime_;
    std::map<AppSection, SidebarRow*> rows_;
    QWidget* demoTag_ = nullptr;
};

}  // namespace mossbridge
