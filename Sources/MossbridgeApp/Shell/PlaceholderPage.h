#pragma once

// The page of a section whose screen is not installed: its title in the screen-title style over a one-line count
// of what the ledger holds, so navigation works, and the household's data shows, before every screen exists.

#include <QLabel>
#include <QWidget>

namespace mossbridge {

class LedgerRuntime;

class PlaceholderPage : public QWidget {
    Q_OBJECT

public:
    PlaceholderPage(const QString& title, LedgerRuntime& runtime, QWidget* parent = nullptr);
    QString title() const { return title_; }
    // "1,234 transactions · 6 accounts · 3 people".
    QString summary() const { return summary_->text(); }

private:
    void refresh();

    QString title_;
    LedgerRuntime& runtime_;
    QLabel* summary_;
};

}  // namespace mossbridge
