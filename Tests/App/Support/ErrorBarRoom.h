#pragma once

// Judges the window's error bar in the room the window's height gives it: every line whole, a scroll bar only when
// the window lacks the room, the screen below keeping its least height. Judged as laid out now, or in every frame the
// window paints.
//
//     ErrorBarFrames frames(window);
//     … lines come and go …
//     QVERIFY2(frames.firstFault().isEmpty(), qPrintable(frames.firstFault()));

#include <vector>

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QString>

#include "Shell/MainWindow.h"
#include "Shell/MessageBar.h"

namespace mossbridge::testing {

inline QRect inView(const QWidget* widget, const MessageTextArea* area) {
    return {widget->mapTo(area->viewport(), QPoint(0, 0)), widget->size()};
}

// What is wrong with the window's error bar and the screen below it as they are laid out now; empty when nothing is.
//  - Each line's text is as tall as its wrapped lines, and each line (its text and its "Dismiss") is either wholly in
//    the bar's view or wholly out of it: no line is cut.
//  - Without a scroll bar every line is in view.
//  - With one, the window lacked the room: one more line in view would have left the screen short of its least height.
//    One line alone taller than that shows whole lines of its text, as many as the room holds.
//  - The screen keeps its least height.
inline QString errorBarFault(const MainWindow& window) {
    const MessageBarColumn* column = window.messageBars();
    const MessageBar* bar = column->errorBar();
    if (!bar->isVisible()) return {};
    const MessageTextArea* area = bar->textArea();
    const QRect view = area->viewport()->rect();
    const bool scrolls = area->verticalScrollBar()->isVisible();
    const int page = window.currentScreen()->height();
    const int least = column->leastPageHeight();
    const std::vector<QLabel*> labels = bar->lineLabels();
    const std::vector<QPushButton*> buttons = bar->lineDismissButtons();
    if (page < least) return QStringLiteral("the screen is %1 px tall, less than its least %2").arg(page).arg(least);
    if (labels.size() == 1 && scrolls) {
        const int line = labels.front()->fontMetrics().lineSpacing();
        if (view.height() % line != 0) {
            return QStringLiteral("the one line's view is %1 px tall, not whole lines of %2 px")
                .arg(view.height())
                .arg(line);
        }
        if (page - line >= least) {
            return QStringLiteral("the one line scrolls while there is room: the screen %1 px tall keeps %2")
                .arg(page)
                .arg(least);
        }
        return {};
    }
    for (std::size_t at = 0; at < labels.size(); ++at) {
        const QLabel* label = labels[at];
        const QString named = QStringLiteral("the line \"%1…\"").arg(label->text().left(40));
        if (label->height() < label->heightForWidth(label->width())) {
            return QStringLiteral("%1 is %2 px tall, it needs %3").arg(named).arg(label->height()).arg(
                label->heightForWidth(label->width()));
        }
        // The row of a line: its text and its "Dismiss" (the one line's "Dismiss" stands beside the bar's text).
        QRect drawn = inView(label, area);
        if (area->viewport()->isAncestorOf(buttons[at])) drawn = drawn.united(inView(buttons[at], area));
        const bool whole = view.contains(drawn);
        if (!whole && view.intersects(drawn)) {
            return QStringLiteral("%1 is cut: drawn at %2..%3 in a view %4 px tall")
                .arg(named)
                .arg(drawn.top())
                .arg(drawn.bottom())
                .arg(view.height());
        }
        if (!whole && !scrolls) return named + QStringLiteral(" is out of sight and the bar does not scroll");
        if (!whole && (at == 0 || view.contains(inView(labels[at - 1], area)))) {
            // The first line out of sight: showing it too would have cost the screen its least height.
            const int more = drawn.bottom() + 1 - view.height();
            if (page - more >= least) {
                return QStringLiteral("the bar scrolls while there is room: %1 more px show %2, the screen %3 px "
                                      "tall keeps %4")
                    .arg(more)
                    .arg(named)
                    .arg(page)
                    .arg(least);
            }
        }
    }
    return {};
}

// The first fault seen in the frames the window paints from now on.
class ErrorBarFrames : public QObject {
public:
    explicit ErrorBarFrames(const MainWindow& window) : window_(&window) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~ErrorBarFrames() override { QCoreApplication::instance()->removeEventFilter(this); }
    QString firstFault() const { return fault_; }
    int frames() const { return frames_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || !window_ || !fault_.isEmpty()) return false;
        // A frame that lays the bar or the screen anew paints the bar, its text or the screen.
        const MessageBar* bar = window_->messageBars()->errorBar();
        if (watched != bar && watched != bar->textArea()->viewport() && watched != window_->currentScreen()) {
            return false;
        }
        ++frames_;
        if (const QString fault = errorBarFault(*window_); !fault.isEmpty()) {
            fault_ = QStringLiteral("at frame %1: %2").arg(frames_).arg(fault);
        }
        return false;
    }

private:
    QPointer<const MainWindow> window_;
    QString fault_;
    int frames_ = 0;
};

}  // namespace mossbridge::testing
