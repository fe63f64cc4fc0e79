#pragma once

// The sidebar's note of whether the model features can run: the sparkle symbol in the skin's accent colour and
// "On-Device AI on this computer", or the symbol struck through and "On-Device AI off" with the reason as hover
// help. It reads the controller again whenever the controller or the ledger changes, and draws the symbol again
// after every skin or light/dark change.

#include <QLabel>
#include <QPalette>
#include <QPixmap>
#include <QWidget>

namespace mossbridge {

class LedgerRuntime;

class IntelligenceStatusBadge : public QWidget {
    Q_OBJECT

public:
    IntelligenceStatusBadge(LedgerRuntime& runtime, QWidget* parent = nullptr);

    // Reads the availability again.
    void refresh();
    QString text() const;
    bool isAvailable() const { return available_; }

    // The sparkle symbol at `size` pixels: in the skin's accent colour, or struck through in the palette's
    // secondary colour.
    static QPixmap symbol(bool available, const QPalette& palette, int size);
    QPixmap shownSymbol() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    LedgerRuntime& runtime_;
    QLabel* symbol_;
    QLabel* label_;
    bool available_ = false;
};

}  // namespace mossbridge
