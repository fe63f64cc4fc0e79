#pragma once

// What a window draws while a test watches: at every frame (each time a widget of the window paints), the widget that
// has the focus, where it is drawn, and how far the page is scrolled, for the tests of a part that is made again or
// removed while it holds the focus.
//
//     FocusFrames frames(&window, pageBar);
//     … the change …
//     QVERIFY2(frames.scrolledAlways(value), qPrintable(frames.describe()));

#include <functional>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QScrollBar>
#include <QStringList>
#include <QWidget>

namespace mossbridge::testing {

class FocusFrames : public QObject {
public:
    struct Frame {
        QPointer<QWidget> focus;  // null once that widget is deleted: what it was stays below
        QString className;
        QString objectName;
        QString text;  // a button's
        bool isButton = false;
        QString name;  // the focused widget's class, name and text when it is a button
        QPoint at;     // where the focused widget is drawn in the window
        int scroll = 0;
        bool operator==(const Frame& other) const {
            return focus == other.focus && name == other.name && at == other.at && scroll == other.scroll;
        }
    };

    FocusFrames(QWidget* window, QScrollBar* page) : window_(window), page_(page) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~FocusFrames() override { QCoreApplication::instance()->removeEventFilter(this); }

    const QList<Frame>& frames() const { return frames_; }

    // Whether every frame had the page scrolled to `value`.
    bool scrolledAlways(int value) const {
        for (const Frame& frame : frames_) {
            if (frame.scroll != value) return false;
        }
        return true;
    }
    // Whether every frame drew the focus on a widget `accepts`, `top` from the top of the window (a widget made
    // again may stand for the one the test named; its width, and so where a right-aligned one starts, may follow its
    // new text).
    bool focusAlways(const std::function<bool(const Frame&)>& accepts, int top) const {
        for (const Frame& frame : frames_) {
            if (frame.className.isEmpty() || !accepts(frame) || frame.at.y() != top) return false;
        }
        return true;
    }
    // Whether some frame drew the focus on a button reading `text`.
    bool focusEverOnButton(const QString& text) const {
        for (const Frame& frame : frames_) {
            if (frame.isButton && frame.text == text) return true;
        }
        return false;
    }
    QString describe() const {
        QStringList lines;
        for (const Frame& frame : frames_)
            lines << QString("%1 at %2,%3 scrolled %4").arg(frame.name).arg(frame.at.x()).arg(frame.at.y()).arg(frame.scroll);
        return "frames: " + lines.join("; ");
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || !window_) return false;
        auto* painted = qobject_cast<QWidget*>(watched);
        if (!painted || painted->window() != window_) return false;
        Frame frame;
        frame.focus = window_->focusWidget();
        frame.scroll = page_ ? page_->value() : 0;
        if (frame.focus) {
            frame.at = frame.focus->mapTo(window_, QPoint(0, 0));
            frame.className = QString::fromLatin1(frame.focus->metaObject()->className());
            frame.objectName = frame.focus->objectName();
            frame.name = frame.className + "#" + frame.objectName;
            if (auto* button = qobject_cast<QAbstractButton*>(frame.focus.data())) {
                frame.isButton = true;
                frame.text = button->text();
                frame.name += " \"" + frame.text + "\"";
            }
        }
        if (frames_.isEmpty() || !(frames_.last() == frame)) frames_ << frame;
        return false;
    }

private:
    QPointer<QWidget> window_;
    QPointer<QScrollBar> page_;
    QList<Frame> frames_;
};

}  // namespace mossbridge::testing
