#pragma once

// Whether anything in a scrolling page's view moves, in every frame its window paints while a test watches: for the
// tests of a change that must leave what the user sees where it is drawn (the focus leaving a field, a row that goes
// handing the focus on).
//
//     StillPage page(&window, area);
//     … the change …
//     QVERIFY(page.checkOnceLaidOut());                // or page.check() for what is drawn now
//     QVERIFY2(page.firstMove().isEmpty(), qPrintable(page.firstMove()));

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>

#include <QApplication>
#include <QEvent>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QScrollArea>
#include <QString>
#include <QTest>
#include <QWidget>

#include "DrawnPlace.h"
#include "LayoutAtRest.h"

namespace mossbridge::testing {

// Notes where every widget of the window is drawn when made, and checks at every frame the window paints from then
// on: each widget shown in the page's view then that `watched` accepts (all of them when it is empty), and, asked
// to (`checksFocus`), the widget that has the focus at each frame, must be drawn where it was. Notes the first widget
// found elsewhere and the largest move. The page's content itself is not watched: it moves as a whole where room
// above the view goes, and what it holds stays.
class StillPage : public QObject {
public:
    StillPage(QWidget* window, QScrollArea* page, std::function<bool(const QWidget*)> watched = {},
              bool checksFocus = true)
        : window_(window), checksFocus_(checksFocus) {
        const QWidget* viewport = page->viewport();
        const QRect view(drawnAt(viewport), viewport->size());
        for (QWidget* widget : window->findChildren<QWidget*>()) {
            if (!widget->isVisible()) continue;
            const QPoint at = drawnAt(widget);
            places_[widget] = at;
            if (widget != page->widget() && page->widget()->isAncestorOf(widget) &&
                QRect(at, widget->size()).intersects(view) && (!watched || watched(widget)))
                inView_.append(widget);
        }
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~StillPage() override { QCoreApplication::instance()->removeEventFilter(this); }

    // Checks what is drawn now as a frame would.
    void check() { frame(); }
    // Waits for what a change asked of the window to be over, then checks what is drawn as a frame would: first the
    // screen's own work where it does some away from the window or in slices (`done`: the lists made on a worker and
    // shown, say), then the window's layout, until a whole turn of the event loop passes with nothing in it laid
    // out, moved, resized, shown or hidden (LayoutAtRest.h); every frame painted meanwhile is checked as it comes.
    // False, with nothing more checked, when either never ends.
    bool checkOnceLaidOut(const std::function<bool()>& done = {}) {
        if (done && !done()) return false;
        if (!window_ || !layoutAtRest(*window_)) return false;
        check();
        return true;
    }
    int frames() const { return frames_; }
    int watchedCount() const { return static_cast<int>(inView_.size()); }
    int largestMove() const { return largest_; }
    // The first widget drawn elsewhere, where and in which frame; empty when none was.
    const QString& firstMove() const { return first_; }
    // The largest move and the first, as a failure names them.
    QString moves() const { return QString("%1 px, the first: %2").arg(largest_).arg(first_); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || !window_) return false;
        const auto* painted = qobject_cast<QWidget*>(watched);
        if (!painted || painted->window() != window_) return false;
        frame();
        return false;
    }

private:
    static QString nameOf(const QWidget* widget) {
        const QString name = widget->objectName();
        return QString::fromLatin1(widget->metaObject()->className()) + (name.isEmpty() ? QString() : "#" + name);
    }

    void frame() {
        ++frames_;
        for (const QPointer<QWidget>& widget : std::as_const(inView_)) {
            if (widget && widget->isVisible()) compare(widget, "in view");
        }
        QWidget* focus = QApplication::focusWidget();
        if (checksFocus_ && focus && focus->window() == window_) compare(focus, "the focus");
    }

    void compare(QWidget* widget, const char* what) {
        const auto known = places_.find(widget);
        if (known == places_.end()) return;
        const QPoint at = drawnAt(widget);
        if (at == known->second) return;
        const int move = std::max(std::abs(at.y() - known->second.y()), std::abs(at.x() - known->second.x()));
        largest_ = std::max(largest_, move);
        if (first_.isEmpty()) {
            first_ = QString("%1 (%2) drawn at %3,%4, was at %5,%6, in frame %7")
                         .arg(nameOf(widget), QString::fromLatin1(what))
                         .arg(at.x())
                         .arg(at.y())
                         .arg(known->second.x())
                         .arg(known->second.y())
                         .arg(frames_);
        }
    }

    QPointer<QWidget> window_;
    bool checksFocus_;
    std::map<QWidget*, QPoint> places_;
    QList<QPointer<QWidget>> inView_;
    int frames_ = 0;
    int largest_ = 0;
    QString first_;
};

}  // namespace mossbridge::testing
