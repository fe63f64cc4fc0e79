#include "Controls/LayOutBeforePaint.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace mossbridge {

namespace {

constexpr const char* kName = "layOutBeforePaint";
// Each pass runs the layouts one level further up (a layout asks its parent's only once it ran).
constexpr int kPasses = 24;

// Runs the layouts that wait as the window is about to paint, once, then goes.
class BeforePaint : public QObject {
public:
    explicit BeforePaint(QWidget* window) : QObject(window), window_(window) {
        setObjectName(QString::fromLatin1(kName));
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != window_ || event->type() != QEvent::UpdateRequest) return false;
        window_->removeEventFilter(this);
        // Done: a list that changes from now on asks for another.
        setObjectName(QString());
        for (int pass = 0; pass < kPasses; ++pass) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        deleteLater();
        return false;
    }

private:
    QWidget* window_;
};

}  // namespace

void layOutBeforePaint(QWidget* part) {
    // A part hidden now may show in the same turn (its first row came): its window is what counts.
    QWidget* window = part ? part->window() : nullptr;
    if (!window || !window->isVisible()) return;
    if (window->findChild<QObject*>(QString::fromLatin1(kName), Qt::FindDirectChildrenOnly)) return;
    new BeforePaint(window);
}

}  // namespace mossbridge
