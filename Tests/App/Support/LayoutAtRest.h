#pragma once

// Waits for a window's layout to come to rest, for the tests that judge where its parts are drawn: the layout a
// test judges is the one the window ends at, however many turns of the event loop a busy machine takes to get there.
//
//     sheet.resize(size);                              // or whatever changes what the window holds
//     QVERIFY(layoutAtRest(sheet));
//     … judge the geometry …
//
// What it keeps true: it returns true only after a whole turn of the event loop (the events posted, those of the
// window system, and the deletions asked for) in which no widget of the window, nor any item of a scene (a chart's
// plot), was asked to lay itself out, nor was moved, resized, shown or hidden; every layout request was answered and
// none was posted anew. The bound only keeps
// a layout that never settles from holding the test: false then, and the test says so.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QEventLoop>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace mossbridge::testing {

namespace detail {

// Counts the events that lay out, move, resize, show or hide a widget of one window.
class LayoutMoves : public QObject {
public:
    explicit LayoutMoves(const QWidget& window) : window_(window.window()) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~LayoutMoves() override { QCoreApplication::instance()->removeEventFilter(this); }
    LayoutMoves(const LayoutMoves&) = delete;
    LayoutMoves& operator=(const LayoutMoves&) = delete;

    int take() {
        const int seen = seen_;
        seen_ = 0;
        return seen;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::LayoutRequest:
            case QEvent::Resize:
            case QEvent::Move:
            case QEvent::Show:
            case QEvent::Hide:
            case QEvent::GraphicsSceneResize:
            case QEvent::GraphicsSceneMove:
                break;
            default:
                return false;
        }
        // A chart lays out its plot in items of a scene, which name no window: any of theirs counts.
        if (!watched->isWidgetType()) {
            ++seen_;
        } else if (window_ && static_cast<QWidget*>(watched)->window() == window_) {
            ++seen_;
        }
        return false;
    }

private:
    QPointer<QWidget> window_;
    int seen_ = 0;
};

}  // namespace detail

// True once `window`'s layout has come to rest (see above); false when it still moved after `boundMs`.
inline bool layoutAtRest(const QWidget& window, int boundMs = 20000) {
    detail::LayoutMoves moves(window);
    const QDeadlineTimer bound(boundMs);
    do {
        moves.take();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (moves.take() == 0) return true;
    } while (!bound.hasExpired());
    return false;
}

}  // namespace mossbridge::testing
