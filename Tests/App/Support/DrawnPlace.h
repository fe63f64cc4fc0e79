#pragma once

// Where a widget is drawn in its window: now, and at every frame the window paints while a test watches, for the
// tests of a field that keeps its place on screen while what lies around it changes.
//
//     const QPoint place = drawnAt(field);
//     DrawnPlaces frames(field);
//     … the change …
//     QVERIFY2(frames.allAt(place), qPrintable(frames.describe()));

#include <QCoreApplication>
#include <QEvent>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QStringList>
#include <QWidget>

namespace mossbridge::testing {

// The widget's top-left corner in its window.
inline QPoint drawnAt(const QWidget* widget) { return widget->mapTo(widget->window(), QPoint(0, 0)); }

// Runs what the event loop has posted (layouts, then the paint they ask for) a few times over.
inline void layOut() {
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// Notes where the widget is each time a widget of its window paints (a frame), from now until it goes: what the
// window draws, after whatever the window does before it paints.
class DrawnPlaces : public QObject {
public:
    explicit DrawnPlaces(const QWidget* widget) : widget_(widget), window_(widget->window()) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~DrawnPlaces() override { QCoreApplication::instance()->removeEventFilter(this); }

    const QList<QPoint>& frames() const { return frames_; }
    // Whether every frame drew the widget at `place` (also when none was painted).
    bool allAt(const QPoint& place) const {
        for (const QPoint& frame : frames_) {
            if (frame != place) return false;
        }
        return true;
    }
    QString describe() const {
        QStringList places;
        for (const QPoint& frame : frames_) places << QString("%1,%2").arg(frame.x()).arg(frame.y());
        return "frames at " + places.join(" ");
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || !widget_ || !window_ || !widget_->isVisible()) return false;
        auto* painted = qobject_cast<QWidget*>(watched);
        if (!painted || painted->window() != window_) return false;
        const QPoint at = drawnAt(widget_);
        if (frames_.isEmpty() || frames_.last() != at) frames_ << at;
        return false;
    }

private:
    QPointer<const QWidget> widget_;
    QPointer<QWidget> window_;
    QList<QPoint> frames_;
};

}  // namespace mossbridge::testing
