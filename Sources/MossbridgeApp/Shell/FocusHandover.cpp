#include "Shell/FocusHandover.h"

#include <QAbstractScrollArea>
#include <QGroupBox>
#include <QList>
#include <QPoint>
#include <QScrollArea>
#include <QWidget>

#include "Shell/FieldPlace.h"
#include "Shell/FocusHold.h"

namespace mossbridge::FocusHandover {

namespace {

constexpr const char* kRecord = "focusRecord";
constexpr const char* kRole = "focusRole";

QString roleOf(const QWidget* widget) { return widget->property(kRole).toString(); }

// The widget that has the focus in `part`'s window, when it is `part` or inside it.
QWidget* focusIn(const QWidget* part) {
    if (!part) return nullptr;
    QWidget* focus = part->window()->focusWidget();
    return focus && (focus == part || part->isAncestorOf(focus)) ? focus : nullptr;
}

bool sameKind(const QWidget* a, const QWidget* b) {
    return a->metaObject() == b->metaObject() && a->objectName() == b->objectName() &&
           a->accessibleName() == b->accessibleName();
}

// A widget hidden on purpose: one on its way out (hidden now, deleted later) stands beside the new ones until then.
bool hiddenOnPurpose(const QWidget* widget) {
    return widget->isHidden() && widget->testAttribute(Qt::WA_WState_ExplicitShowHide);
}

// One step down from a widget to one of its children: the child's class, name and accessible name (a row's line), and
// how many children of the same class and names come before it (of those not hidden on purpose).
QString step(const QWidget* widget) {
    int before = 0;
    if (const QWidget* parent = widget->parentWidget()) {
        for (const QObject* child : parent->children()) {
            if (child == widget) break;
            const auto* sibling = qobject_cast<const QWidget*>(child);
            if (sibling && !sibling->isWindow() && !hiddenOnPurpose(sibling) && sameKind(sibling, widget)) ++before;
        }
    }
    return QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char('#') + widget->objectName() +
           QLatin1Char('#') + widget->accessibleName() + QLatin1Char('#') + QString::number(before);
}

// The steps from `part` down to `focus`, the first step first.
QStringList pathTo(const QWidget* focus, const QWidget* part) {
    QStringList path;
    for (const QWidget* widget = focus; widget && widget != part; widget = widget->parentWidget())
        path.prepend(step(widget));
    return path;
}

// The widget of `made` the steps lead to; with `deepest`, as far as they lead (`made` itself when the first step leads
// nowhere), and how many steps that took.
QWidget* follow(QWidget* made, const QStringList& path, int* deepest = nullptr) {
    QWidget* at = made;
    if (deepest) *deepest = 0;
    for (const QString& wanted : path) {
        QWidget* next = nullptr;
        for (QObject* child : at->children()) {
            auto* widget = qobject_cast<QWidget*>(child);
            if (widget && !widget->isWindow() && !hiddenOnPurpose(widget) && step(widget) == wanted) {
                next = widget;
                break;
            }
        }
        if (!next) return deepest ? at : nullptr;
        at = next;
        if (deepest) ++*deepest;
    }
    return at;
}

// The nearest widget from `focus` up to `part` (both counted) that carries a record's key; null when none does.
QWidget* keyedAround(QWidget* focus, const QWidget* part) {
    for (QWidget* widget = focus; widget; widget = widget->parentWidget()) {
        if (!recordOf(widget).isEmpty()) return widget;
        if (widget == part) break;
    }
    return nullptr;
}

// A place where a focus waits: one that would hand it on by itself is passed over for the widget around it (a
// group box without a focus of its own gives it to its first control, a scroll area takes the arrow keys, its
// content keeps it).
QWidget* keepingPlace(QWidget* place) {
    while (place && !place->isWindow()) {
        if (auto* area = qobject_cast<QScrollArea*>(place); area && area->widget()) return area->widget();
        const bool passesOn = (qobject_cast<QGroupBox*>(place) && place->focusPolicy() == Qt::NoFocus) ||
                              qobject_cast<QAbstractScrollArea*>(place) || place->focusProxy() || !place->isEnabled();
        if (!passesOn) return place;
        place = place->parentWidget();
    }
    return place;
}

// Shows the widgets from the window down to `widget` that are not shown only because their layout has not shown them
// yet: focus given to a widget not shown would move only a turn later, and a key typed meanwhile would land elsewhere.
// False when one of them was hidden on purpose.
bool shownNow(QWidget* widget) {
    QList<QWidget*> waiting;
    for (QWidget* up = widget; up && !up->isWindow(); up = up->parentWidget()) {
        if (up->isVisible()) break;
        if (hiddenOnPurpose(up)) return false;
        waiting.prepend(up);
    }
    for (QWidget* up : waiting) up->show();
    return widget->isVisible();
}

bool canTake(QWidget* widget) { return widget && widget->isEnabled() && shownNow(widget); }

// `focus` takes the focus, drawn `y` from the top of its window.
bool give(QWidget* focus, int y) {
    if (!canTake(focus)) return false;
    focus->setFocus(Qt::OtherFocusReason);
    if (focus->window()->focusWidget() != focus) return false;
    FieldPlace::placeAt(focus, y);
    return true;
}

// Where a focus that has no counterpart in `made` waits in it: the widget of `made` that stands where the nearest
// widget around the focused one stood, when keys pass over it (a group box would hand the focus on to its first field,
// a scroll area takes the arrow keys), drawn where that one was. False when there is none.
bool waitInMade(QWidget* old, QWidget* focus, QWidget* made) {
    int depth = 0;
    QWidget* stand = follow(made, pathTo(focus, old), &depth);
    // Its namesake in the old part, for the place.
    QWidget* namesake = focus;
    for (auto up = pathTo(focus, old).size(); up > depth; --up) namesake = namesake->parentWidget();
    if (!stand || qobject_cast<QGroupBox*>(stand) || qobject_cast<QAbstractScrollArea*>(stand) ||
        stand->focusPolicy() != Qt::NoFocus || stand->focusProxy())
        return false;
    return give(stand, namesake->mapTo(namesake->window(), QPoint(0, 0)).y());
}

}  // namespace

void setRecord(QWidget* control, const QString& key, const QString& role) {
    if (!control) return;
    control->setProperty(kRecord, key);
    control->setProperty(kRole, role);
}

QString recordOf(const QWidget* control) { return control ? control->property(kRecord).toString() : QString(); }

QWidget* findRecord(QWidget* part, const QString& key, const QString& role) {
    if (!part || key.isEmpty()) return nullptr;
    const auto matches = [&](const QWidget* widget) {
        return recordOf(widget) == key && roleOf(widget) == role && !hiddenOnPurpose(widget);
    };
    if (matches(part)) return part;
    for (QWidget* widget : part->findChildren<QWidget*>()) {
        if (widget->isWindow() || !matches(widget)) continue;
        // Not inside a widget on its way out.
        bool going = false;
        for (QWidget* up = widget->parentWidget(); up && up != part; up = up->parentWidget()) going |= hiddenOnPurpose(up);
        if (!going) return widget;
    }
    return nullptr;
}

QWidget* pageOf(const QWidget* part) {
    if (!part) return nullptr;
    QWidget* page = nullptr;
    for (QWidget* up = part->parentWidget(); up && !up->isWindow(); up = up->parentWidget()) {
        QWidget* viewport = up->parentWidget();
        auto* area = viewport ? qobject_cast<QScrollArea*>(viewport->parentWidget()) : nullptr;
        if (area && area->widget() == up) page = up;
    }
    return page ? page : part->window();
}

Handover::Handover(QWidget* part, QWidget* waitOn) {
    QWidget* focus = focusIn(part);
    if (!focus) return;
    had_ = true;
    path_ = pathTo(focus, part);
    drawnAt_ = focus->mapTo(focus->window(), QPoint(0, 0)).y();
    // The keyed control the focus waits beside, else the one around it.
    QWidget* keyed = FocusHold::waitingOn(focus, part);
    if (keyed && !recordOf(keyed).isEmpty()) {
        held_ = true;
    } else {
        keyed = keyedAround(focus, part);
    }
    if (keyed) {
        key_ = recordOf(keyed);
        role_ = roleOf(keyed);
        if (!held_) inside_ = pathTo(focus, keyed);
        if (!held_ && focus != keyed && !focus->objectName().isEmpty() &&
            keyed->findChildren<QWidget*>(focus->objectName()).size() == 1)
            innerName_ = focus->objectName();
    }
    // A place inside the part would go with it.
    if (!waitOn || waitOn == part || part->isAncestorOf(waitOn)) waitOn = pageOf(part);
    waitOn = keepingPlace(waitOn);
    if (!waitOn || waitOn == part || part->isAncestorOf(waitOn)) waitOn = pageOf(part);
    waitOn_ = waitOn;
    waitOn_->setFocus(Qt::OtherFocusReason);
}

bool Handover::waits() const { return had_ && waitOn_ && waitOn_->window()->focusWidget() == waitOn_; }

bool Handover::to(QWidget* made) {
    if (!waits() || !made) return false;
    if (key_.isEmpty()) return give(follow(made, path_), drawnAt_);
    // The same record's control, wherever it stands; none when the record went.
    QWidget* counterpart = findRecord(made, key_, role_);
    if (!counterpart) return false;
    if (held_ && !counterpart->isEnabled()) {
        // Still unavailable: the focus waits beside it, for it.
        QWidget* beside = FocusHold::placeBeside(counterpart);
        if (!beside || !give(beside, drawnAt_)) return false;
        FocusHold::waitFor(counterpart, beside);
        return true;
    }
    // The widget inside the record's control that had it, when the new one has it too; else the focus waits.
    if (!innerName_.isEmpty()) {
        QWidget* named = nullptr;
        int found = 0;
        for (QWidget* widget : counterpart->findChildren<QWidget*>(innerName_)) {
            if (hiddenOnPurpose(widget)) continue;
            named = widget;
            ++found;
        }
        if (found == 1) return give(named, drawnAt_);
    }
    if (!inside_.isEmpty()) return give(follow(counterpart, inside_), drawnAt_);
    return give(counterpart, drawnAt_);
}

bool Handover::toWidget(QWidget* counterpart) {
    if (!waits() || !counterpart) return false;
    return give(counterpart, drawnAt_);
}

void replace(QWidget* old, QWidget* made, QWidget* waitOn) {
    if (!old) return;
    if (QWidget* focus = focusIn(old); focus && made) {
        if (keyedAround(focus, old) || FocusHold::waitingOn(focus, old)) {
            // A record's control: its counterpart is found by its key alone, or the focus waits.
            Handover handover(old, waitOn);
            handover.to(made);
        } else {
            // Straight to the counterpart, which is there already: the focus never leaves the part's place.
            const int y = focus->mapTo(focus->window(), QPoint(0, 0)).y();
            // Without a counterpart, the focus waits where it was asked to, else in the new part, in its place.
            if (!give(follow(made, pathTo(focus, old)), y) && (waitOn || !waitInMade(old, focus, made)))
                release(old, waitOn);
        }
    } else {
        release(old, waitOn);
    }
    old->hide();
    old->deleteLater();
}

void remove(QWidget* part, QWidget* waitOn) {
    if (!part) return;
    release(part, waitOn);
    part->hide();
    part->deleteLater();
}

void release(QWidget* part, QWidget* waitOn) { Handover handover(part, waitOn); }

}  // namespace mossbridge::FocusHandover
