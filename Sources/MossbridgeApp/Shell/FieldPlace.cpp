#include "Shell/FieldPlace.h"

#include <algorithm>
#include <utility>

#include <QAbstractItemView>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QList>
#include <QMargins>
#include <QPaintEvent>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QWidget>

namespace mossbridge::FieldPlace {

namespace {

class Keeper;

QList<Keeper*>& keepers() {
    static QList<Keeper*> all;
    return all;
}

// The message lines that speak of a widget (`showWith`): each pair is the widget and one line.
QList<std::pair<QPointer<QWidget>, QPointer<QWidget>>>& companions() {
    static QList<std::pair<QPointer<QWidget>, QPointer<QWidget>>> all;
    return all;
}

QList<QWidget*> messagesOf(const QWidget* field) {
    QList<QWidget*> messages;
    auto& all = companions();
    all.removeIf([](const auto& pair) { return !pair.first || !pair.second; });
    for (const auto& [widget, message] : std::as_const(all)) {
        if (widget == field) messages << message.data();
    }
    return messages;
}

// Whether a keeper (not a hold) is made for `part` itself.
bool keptItself(const QWidget* part);

// Whether `area` is kept by the application's keeper.
bool keptByEveryArea(const QScrollArea* area);

// Blank room under an area's content, added so that the area can scroll far enough to keep a widget in its place
// when what lies above it grew and the content is too short to scroll by that much. Kept while the widget is in use;
// then given back only where it lies out of view, as the user scrolls up through it (a click that left the field
// lands where it was aimed), and at once when the area is hidden. The room is a minimum height on the content, over
// the one it had of its own.
class Room : public QObject {
public:
    // The room under `area`'s content, made on first use.
    static Room* of(QScrollArea* area) {
        QWidget* content = area->widget();
        for (QObject* child : content->children()) {
            if (auto* room = dynamic_cast<Room*>(child)) return room;
        }
        return new Room(area);
    }

    // Makes the content at least `height` tall, and keeps it so until let go.
    void reach(int height) {
        held_ = true;
        if (content_ && height > content_->minimumHeight()) set(height);
    }

    // With every layout done: the room is exactly what keeps the content `height` tall, none when it is tall enough
    // of itself.
    void fit(int height) {
        held_ = true;
        if (content_) set(height);
    }

    void letGo() {
        held_ = false;
        scrolled();
    }

    // All of it goes now.
    void drop() { giveBack(own_); }

    static Room* find(const QScrollArea* area) {
        for (QObject* child : area->widget()->children()) {
            if (auto* room = dynamic_cast<Room*>(child)) return room;
        }
        return nullptr;
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Hide && content_ && content_->minimumHeight() > own_) {
            giveBack(own_);
            // The area, hidden too, hears of no height given back by itself: told now, it shows again without the
            // room.
            if (QWidget* area = viewport_ ? viewport_->parentWidget() : nullptr)
                QCoreApplication::postEvent(area, new QEvent(QEvent::LayoutRequest));
        }
        // What the content's layout asks for changed: the room goes on over it.
        if (event->type() == QEvent::LayoutRequest && target_ > own_) set(target_);
        return false;
    }

private:
    explicit Room(QScrollArea* area)
        : QObject(area->widget()), bar_(area->verticalScrollBar()), viewport_(area->viewport()),
          content_(area->widget()) {
        own_ = content_->minimumHeight();
        content_->installEventFilter(this);
        connect(bar_, &QScrollBar::valueChanged, this, [this] { scrolled(); });
    }

    void scrolled() {
        if (held_ || !bar_ || !viewport_ || !content_) return;
        giveBack(std::max(own_, bar_->value() + viewport_->height()));
    }

    void giveBack(int height) {
        if (content_ && height < content_->minimumHeight()) set(height);
    }

    // A minimum height set by hand replaces the one the content's layout asks for: it is never less than that one,
    // or the layout would be squeezed.
    void set(int height) {
        target_ = height;
        const int least = height <= own_ ? own_ : std::max(height, content_->minimumSizeHint().height());
        if (least != content_->minimumHeight()) content_->setMinimumHeight(least);
    }

    QPointer<QScrollBar> bar_;
    QPointer<QWidget> viewport_;
    QPointer<QWidget> content_;
    int own_ = 0;     // the content's own minimum height
    int target_ = 0;  // the height the room makes the content reach
    bool held_ = false;
};

// Blank room over an area's content, added so that the widget in use keeps its place when what lies above it
// shrank or left while the area is scrolled too little to make up for it (the page at its top): the room the rows
// above had stays theirs, blank. It goes only where its going moves nothing in view: the part of it that lies above
// the view goes as soon as it does, the area scrolling back by as much, and all of it when the area is hidden. The
// focus leaving the area leaves it as it is. The room is a top margin on the content, over the one it had of its own.
class TopRoom : public QObject {
public:
    static TopRoom* find(const QScrollArea* area) {
        QWidget* content = area->widget();
        if (!content) return nullptr;
        for (QObject* child : content->children()) {
            if (auto* room = dynamic_cast<TopRoom*>(child)) return room;
        }
        return nullptr;
    }
    static TopRoom* of(QScrollArea* area) {
        if (TopRoom* room = find(area)) return room;
        return new TopRoom(area);
    }

    int height() const { return height_; }

    // The room is `height` tall.
    void set(int height) { put(height); }

    // All of it goes now, the area scrolling back by as much.
    void drop() {
        if (!area_ || height_ == 0) return;
        QScrollBar* bar = area_->verticalScrollBar();
        const int value = bar->value() - height_;
        put(0);
        for (int pass = 0; pass < 12; ++pass) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        bar->setValue(std::max(value, bar->minimum()));
    }

    // While a keeper keeps a widget of the area, it says what the room is; once it lets go, what lies above the
    // view goes.
    void setKept(bool kept) {
        kept_ = kept;
        if (!kept_) trimLater();
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Hide) put(0);
        return false;
    }

private:
    explicit TopRoom(QScrollArea* area) : QObject(area->widget()), area_(area), content_(area->widget()) {
        own_ = content_->contentsMargins();
        content_->installEventFilter(this);
        connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { trimLater(); });
    }

    void trimLater() {
        if (height_ > 0 && !trimDue_ && !kept_) {
            trimDue_ = true;
            QMetaObject::invokeMethod(this, [this] { trimOutOfView(); }, Qt::QueuedConnection);
        }
    }

    // The part of the room scrolled above the view goes, and the area scrolls back by as much: what is drawn stays.
    void trimOutOfView() {
        trimDue_ = false;
        if (!area_ || !content_ || height_ == 0 || !content_->isVisible() || kept_) return;
        QScrollBar* bar = area_->verticalScrollBar();
        const int above = std::clamp(bar->value() - own_.top(), 0, height_);
        if (above == 0) return;
        const int value = bar->value() - above;
        put(height_ - above);
        for (int pass = 0; pass < 12; ++pass) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        bar->setValue(std::max(value, bar->minimum()));
    }

    void put(int height) {
        if (!content_ || height == height_) return;
        height_ = height;
        content_->setContentsMargins(own_.left(), own_.top() + height, own_.right(), own_.bottom());
    }

    QPointer<QScrollArea> area_;
    QPointer<QWidget> content_;
    QMargins own_;
    int height_ = 0;
    bool trimDue_ = false;
    bool kept_ = false;
};

// Keeps one widget, the one in use inside `part`, at the height the window draws it, by scrolling one area.
//
// Qt lays out lazily: a row that leaves posts a layout request, whose layout moves the widgets below it and asks the
// layout around for its turn, and so on up to the area, which sets its range last; each of these turns may come
// after the window painted. The keeper watches every widget from the kept one up to the window: each move or resize
// among them (and each change of the area's range) puts the widget back at its place at once, as far as the range
// known then allows; and before the window paints after such a change, the layouts still waiting are done first
// and the widget put back once more, so no frame draws it anywhere else.
//
// A hold of a page (`page`) keeps the content of the scroll area `part` where it is drawn, whatever has the focus
// meanwhile: the page under a change above it (the window's error bar) that the widget with the focus, outside the
// page, does not keep. Like the keeper of a page, it keeps the room that what went above leaves blank over the
// content at the page's top.
class Keeper : public QObject {
public:
    // A hold ends when the window paints; a keeper lasts as long as `part`. A hold of a part (`partHeld`) keeps `part`
    // itself where it is drawn, the keepers of its page's focus resting meanwhile.
    Keeper(QWidget* part, bool hold, bool page = false, bool partHeld = false)
        : QObject(part), part_(part), hold_(hold), page_(page), partHeld_(partHeld) {
        keepers().append(this);
        connect(qApp, &QApplication::focusChanged, this, [this] { follow(); });
        follow();
    }
    ~Keeper() override {
        keepers().removeOne(this);
        // The widgets around may be halfway through their own destruction: the room is left as it is.
        room_ = nullptr;
        topRoom_ = nullptr;
        unwatch();
        wakeRested();
    }

    bool isHold() const { return hold_; }
    bool holdsPart() const { return partHeld_; }
    bool holdsPage() const { return page_; }
    void refollowNow() { refollow(); }
    const QWidget* part() const { return part_; }
    bool keepsFor(const QWidget* focus) const {
        return field_ && focus && (field_ == focus || focus->isAncestorOf(field_));
    }
    bool keepsAny() const { return field_ != nullptr; }
    bool keepsIn(const QScrollArea* area) const { return area_ == area; }
    // Whether the widget kept is `area`'s content itself, the page.
    bool keepsPageOf(const QScrollArea* area) const { return field_ && area_ == area && field_ == area->widget(); }
    // Keeps nothing until `resume`: what is done meanwhile moves the widget, whose place is where that leaves it.
    void pause() { unwatch(); }
    void resume() { follow(); }

    // The widget is drawn at `place` in its window from now on, the area scrolled (and room kept) for it at once.
    void placeAt(int place) {
        if (!field_ || !area_) return;
        layOutWhatWaits();
        place_ = place;
        const QRect shown = view();
        inSight_ = place_ >= shown.top() && place_ + field_->height() <= shown.bottom() + 1;
        fix(true);
        changed_ = true;
    }

    // Lays out what waits without scrolling, and takes the widget's place where that leaves it.
    void retake() {
        if (!field_ || !area_ || fixing_) return;
        QScrollBar* bar = area_->verticalScrollBar();
        const int value = bar->value();
        fixing_ = true;
        layOutWhatWaits();
        // The row went at the content's end, which now ends too soon to stay scrolled where it is: room under it.
        if (value > bar->maximum() && area_->widgetResizable() && area_->widget() && (!nested_ || !aroundScrolls())) {
            if (!room_) room_ = Room::of(area_);
            room_->reach(value + area_->viewport()->height());
            layOutWhatWaits();
        }
        bar->setValue(value);
        fixing_ = false;
        clampDue_ = false;
        changed_ = false;
        record();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == asleep_ && watched != field_) {
            if (event->type() == QEvent::Show) {
                asleep_->removeEventFilter(this);
                asleep_ = nullptr;
                // Once the page it shows on is laid out.
                QMetaObject::invokeMethod(this, [this] { follow(); }, Qt::QueuedConnection);
            }
            return false;
        }
        if (field_ && watched != field_ && event->type() == QEvent::Show &&
            std::any_of(messages_.cbegin(), messages_.cend(), [watched](const auto& m) { return m == watched; })) {
            // A message about the widget came: it comes into view with it once laid out.
            messageCame_ = true;
            changed();
            return false;
        }
        switch (event->type()) {
            case QEvent::KeyPress:
                if (watched == field_ && !hold_) typed(static_cast<QKeyEvent*>(event));
                break;
            case QEvent::Move:
                // The content moves by itself only when its area scrolls, which `scrolled` judges (the keeper of
                // that area, for an area inside this one's).
                if (isScrolledContent(watched)) break;
                changed();
                break;
            case QEvent::Resize:
                changed();
                break;
            case QEvent::Hide:
                // The page the widget is on is hidden (or the widget itself): its place is taken anew once it shows.
                if (watched == field_) {
                    if (hold_) {
                        end();
                    } else if (waitsAround()) {
                        // The part it is in goes, the focus waiting on the page around it: the page keeps its
                        // place from here, as the part's going is laid out.
                        refollow();
                    } else {
                        sleep();
                    }
                }
                break;
            case QEvent::ParentChange:
                // The widgets around the kept one are others now.
                if (hold_) {
                    end();
                } else {
                    refollow();
                }
                break;
            case QEvent::UpdateRequest:
                // The window is about to paint.
                if (field_ && watched == field_->window()) {
                    if (changed_ || hold_) {
                        layOutWhatWaits();
                        fix(true);
                        changed_ = false;
                    }
                    if (hold_) end();
                }
                break;
            default:
                break;
        }
        return false;
    }

private:
    // Whether `focus` is drawn in `area`'s content: a widget inside it, or the content itself (the page, where the
    // focus of a part that went waits, which keeps its place as any field does: nothing scrolls for the part).
    static bool holds(const QScrollArea* area, const QWidget* focus) {
        const QWidget* content = area->widget();
        return content && (content == focus || content->isAncestorOf(focus));
    }

    // Whether the focus waits on a widget around the one kept, shown in the same area, while that one is hidden.
    bool waitsAround() const {
        QWidget* focus = field_ ? field_->window()->focusWidget() : nullptr;
        return focus && focus != field_ && focus->isAncestorOf(field_) && focus->isVisible() && area_ &&
               holds(area_, focus);
    }

    // The area that scrolls for `focus`: `part` itself, the nearest one around `part`, or for a hold the outermost
    // one around the focus (the page's, not a list's inside it).
    QScrollArea* areaFor(QWidget* focus) const {
        if (auto* area = qobject_cast<QScrollArea*>(part_.data())) return area;
        QScrollArea* found = nullptr;
        for (QWidget* around = (hold_ ? focus : part_.data())->parentWidget(); around && !around->isWindow();
             around = around->parentWidget()) {
            auto* area = qobject_cast<QScrollArea*>(around);
            if (!area || !holds(area, focus)) continue;
            found = area;
            if (!hold_) break;
        }
        return found;
    }

    void follow() {
        if (!part_ || ended_ || resting_) return;
        if (partHeld_) {
            if (!field_) keepPart();
            return;
        }
        if (page_) {
            if (!field_) keepPage();
            return;
        }
        QWidget* focus = part_->window()->focusWidget();
        if (focus == field_ && field_) return;
        // The focus waits beside the widget kept, on a widget around it, while that widget is unavailable: the
        // widget (the button just pressed) keeps its place.
        if (keepsFor(focus) && field_->isVisible()) return;
        if (hold_ && field_) {
            end();
            return;
        }
        unwatch();
        if (!focus || !(focus == part_ || part_->isAncestorOf(focus))) return;
        QScrollArea* area = areaFor(focus);
        if (!area || !holds(area, focus)) return;
        // The area keeps its fields itself: a keeper made for a widget inside it leaves them to it.
        if (!hold_ && area != part_ && keptItself(area)) return;
        field_ = focus;
        area_ = area;
        // An area inside the page of another keeps the widget's place by scrolling within its range only: room
        // kept is the page's.
        nested_ = false;
        for (QWidget* around = area_->parentWidget(); around && !around->isWindow(); around = around->parentWidget()) {
            if (qobject_cast<QScrollArea*>(around)) nested_ = true;
        }
        // Room kept over the content for a widget left before is this one's to keep.
        if (!hold_) {
            topRoom_ = TopRoom::find(area_);
            if (topRoom_) topRoom_->setKept(true);
        }
        watch();
        record();
    }

    void refollow() {
        unwatch();
        follow();
    }

    // The page of the area `part` is kept, the room over its content with it.
    void keepPage() {
        auto* area = qobject_cast<QScrollArea*>(part_.data());
        if (!area || !area->widget() || !area->widget()->isVisible()) return;
        field_ = area->widget();
        area_ = area;
        nested_ = false;
        topRoom_ = TopRoom::find(area_);
        if (topRoom_) topRoom_->setKept(true);
        watch();
        record();
    }

    // The part is kept where it is drawn, by the outermost area that shows it; the keepers of that area's focus rest
    // until the hold ends, then take the focus's place where the change left it.
    void keepPart() {
        QScrollArea* area = nullptr;
        for (QWidget* around = part_->parentWidget(); around && !around->isWindow(); around = around->parentWidget()) {
            if (auto* found = qobject_cast<QScrollArea*>(around); found && holds(found, part_)) area = found;
        }
        if (!area || !part_->isVisible() || !keptByEveryArea(area)) return;
        for (Keeper* keeper : std::as_const(keepers())) {
            if (keeper == this || keeper->hold_ || keeper->resting_ || !keeper->area_) continue;
            if (keeper->area_ != area && !area->isAncestorOf(keeper->area_)) continue;
            keeper->resting_ = true;
            keeper->unwatch();
            rested_.append(keeper);
        }
        field_ = part_;
        area_ = area;
        nested_ = false;
        watch();
        record();
    }

    // The keepers that rested while the part was held keep the focus again, from where it is drawn now.
    void wakeRested() {
        const QList<QPointer<Keeper>> rested = std::exchange(rested_, {});
        for (const QPointer<Keeper>& keeper : rested) {
            if (!keeper) continue;
            keeper->resting_ = false;
            keeper->follow();
        }
    }

    // Where the widget is drawn in the window: for the page, where what it holds starts, under the room kept over it.
    int drawnTop() const {
        const int top = field_->mapTo(field_->window(), QPoint(0, 0)).y();
        return area_ && field_ == area_->widget() && topRoom_ ? top + topRoom_->height() : top;
    }

    void watch() {
        QWidget* window = field_->window();
        for (QWidget* widget = field_; widget; widget = widget->parentWidget()) {
            widget->installEventFilter(this);
            watched_.append(widget);
            if (widget == window) break;
        }
        if (!hold_) {
            for (QWidget* message : messagesOf(field_)) {
                message->installEventFilter(this);
                messages_.append(message);
            }
        }
        QScrollBar* bar = area_->verticalScrollBar();
        knownRange_ = {bar->minimum(), bar->maximum()};
        connections_.append(connect(bar, &QScrollBar::valueChanged, this, [this] { scrolled(); }));
        connections_.append(
            connect(bar, &QScrollBar::rangeChanged, this, [this](int low, int high) { rangeChanged(low, high); }));
    }

    // The widget is hidden with its page: nothing is kept for it (the room the page kept goes as the page hides)
    // until it shows again.
    void sleep() {
        QPointer<QWidget> hidden = field_;
        unwatch();
        if (!hidden) return;
        asleep_ = hidden;
        asleep_->installEventFilter(this);
    }

    void unwatch() {
        if (asleep_) asleep_->removeEventFilter(this);
        asleep_ = nullptr;
        if (room_) room_->letGo();
        room_ = nullptr;
        if (topRoom_) topRoom_->setKept(false);
        topRoom_ = nullptr;
        for (const QPointer<QWidget>& widget : std::as_const(watched_)) {
            if (widget) widget->removeEventFilter(this);
        }
        watched_.clear();
        for (const QPointer<QWidget>& message : std::as_const(messages_)) {
            if (message) message->removeEventFilter(this);
        }
        messages_.clear();
        messageCame_ = false;
        for (const QMetaObject::Connection& connection : std::as_const(connections_)) disconnect(connection);
        connections_.clear();
        field_ = nullptr;
        area_ = nullptr;
        clampDue_ = false;
        changed_ = false;
    }

    void end() {
        ended_ = true;
        unwatch();
        wakeRested();
        deleteLater();
    }

    // Something around the widget moved or changed size: it goes back to its place now, and again before the window
    // paints.
    void changed() {
        changed_ = true;
        fix();
    }

    // A key typed into the widget: where it is drawn now, with what waits laid out, is its place.
    void typed(const QKeyEvent* key) {
        switch (key->key()) {
            case Qt::Key_Shift:
            case Qt::Key_Control:
            case Qt::Key_Alt:
            case Qt::Key_AltGr:
            case Qt::Key_Meta:
            case Qt::Key_Tab:
            case Qt::Key_Backtab:
                return;
            default:
                break;
        }
        if (!field_ || !area_ || fixing_) return;
        if (changed_) {
            layOutWhatWaits();
            fix(true);
            changed_ = false;
        }
        record();
    }

    // The keepers of the same widget by an area inside this one's: they scroll first, this area what they leave.
    void fixInner(bool laidOut) {
        for (Keeper* keeper : std::as_const(keepers())) {
            if (keeper != this && !keeper->hold_ && keeper->field_ == field_ && keeper->area_ &&
                area_->isAncestorOf(keeper->area_))
                keeper->fix(laidOut);
        }
    }

    // Whether `watched` is the content of a scroll area (this one's or one inside it).
    static bool isScrolledContent(const QObject* watched) {
        const auto* widget = qobject_cast<const QWidget*>(watched);
        const QWidget* viewport = widget ? widget->parentWidget() : nullptr;
        const auto* area = viewport ? qobject_cast<const QScrollArea*>(viewport->parentWidget()) : nullptr;
        return area && area->widget() == widget;
    }

    // Whether a keeper of the same widget scrolls an area inside this one's.
    bool keepsInside() const {
        for (const Keeper* keeper : std::as_const(keepers())) {
            if (keeper != this && !keeper->hold_ && keeper->field_ == field_ && keeper->area_ &&
                area_->isAncestorOf(keeper->area_))
                return true;
        }
        return false;
    }

    // Whether an area around this one scrolls (has a range, or room kept for it to scroll).
    bool aroundScrolls() const {
        for (QWidget* around = area_->parentWidget(); around && !around->isWindow(); around = around->parentWidget()) {
            if (auto* outer = qobject_cast<QScrollArea*>(around); outer && outer->verticalScrollBar()->maximum() > 0)
                return true;
        }
        return false;
    }

    // The message lines that came bring the widget's place up as far as shows them, the widget staying in view.
    int withMessages(int wanted) const {
        const QRect shown = view();
        const int fieldTop = field_->mapTo(field_->window(), QPoint(0, 0)).y();
        for (const QPointer<QWidget>& message : messages_) {
            if (!message || !message->isVisible()) continue;
            const int below = message->mapTo(field_->window(), QPoint(0, message->height())).y() - fieldTop;
            const int overflow = wanted + below - (shown.top() + shown.height());
            if (overflow > 0) wanted -= std::min(overflow, std::max(0, wanted - shown.top()));
        }
        return wanted;
    }

    // Every keeper of the widget takes `place` as its place.
    void sharePlace(int place) {
        for (Keeper* keeper : std::as_const(keepers())) {
            if (keeper->hold_ || keeper->field_ != field_) continue;
            keeper->place_ = place;
            keeper->messageCame_ = false;
        }
    }

    // Runs the layouts that wait their turn (each may ask for the next one around it), up to the area's range.
    static void layOutWhatWaits() {
        for (int pass = 0; pass < kMostLayoutPasses; ++pass) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        }
    }

    // The area's view, in the window.
    QRect view() const {
        const QWidget* viewport = area_->viewport();
        return {viewport->mapTo(field_->window(), QPoint(0, 0)), viewport->size()};
    }

    // Where the widget is drawn now is its place.
    void record() {
        place_ = drawnTop();
        const QRect shown = view();
        inSight_ = field_->isVisible() && place_ >= shown.top() && place_ + field_->height() <= shown.bottom() + 1;
    }

    // Scrolls the area so that the widget is at its place again, as near as the area's range allows.
    // Room added under the content while layouts still wait may be more than they leave needed: once every layout
    // is done (`laidOut`) it is made exactly what the place needs.
    void fix(bool laidOut = false) {
        if (fixing_ || !field_ || !area_ || !field_->isVisible()) return;
        fixInner(laidOut);
        if (!field_ || !area_) return;
        int wanted = place_;
        if (inSight_) {
            const QRect shown = view();
            const int lowest = shown.top() + shown.height() - field_->height();
            if (lowest >= shown.top()) wanted = std::clamp(wanted, shown.top(), lowest);
        }
        if (laidOut && messageCame_) {
            wanted = withMessages(wanted);
            sharePlace(wanted);
        }
        QScrollBar* bar = area_->verticalScrollBar();
        auto neededValue = [&] { return bar->value() + drawnTop() - wanted; };
        int needed = neededValue();
        if (area_->widgetResizable() && area_->widget() && (!nested_ || !aroundScrolls())) {
            fixing_ = true;
            // Once every layout is done: what left above the widget while the area can't scroll back that far keeps
            // its room, blank, over the content; what comes back above takes that room again before the area
            // scrolls. A hold of the widget with the focus, which ends as the window paints, makes none; a hold of the
            // page does, as the page's own keeper would.
            const int over = topRoom_ ? topRoom_->height() : 0;
            const int room = std::max(0, over - needed + bar->minimum());
            if (laidOut && (!hold_ || page_) && room != over) {
                if (!topRoom_) {
                    topRoom_ = TopRoom::of(area_);
                    topRoom_->setKept(true);
                }
                topRoom_->set(room);
                layOutWhatWaits();
                needed = neededValue();
            }
            // An area inside this one that keeps the widget too is laid out only once the layouts wait no more:
            // until then, what it will make up is not this area's to make room for.
            if (needed > bar->maximum() && (laidOut || !keepsInside())) {
                // What lies above grew and the content ends too soon to scroll that far: room under it.
                if (!room_) room_ = Room::of(area_);
                room_->reach(needed + area_->viewport()->height());
            } else if (laidOut && room_) {
                room_->fit(needed + area_->viewport()->height());
            }
            fixing_ = false;
        }
        const int value = std::clamp(needed, bar->minimum(), bar->maximum());
        // The range the room just changed has brought the value into it already: nothing is due from it.
        clampDue_ = false;
        if (value == bar->value()) return;
        fixing_ = true;
        bar->setValue(value);
        fixing_ = false;
        // A value set inside the new range leaves nothing for the range to bring back into it.
        clampDue_ = false;
    }

    void scrolled() {
        if (fixing_) return;
        // The range shrank below the value: Qt brings the value into it, which is not the user's scrolling.
        if (std::exchange(clampDue_, false)) {
            fix();
            return;
        }
        // Scrolled while the range changes, before the keeper heard of it (by a slot of the area's own that shows the
        // widget as the content changes size): part of the layout, which the change of range puts right next.
        QScrollBar* bar = area_->verticalScrollBar();
        if (bar->minimum() != knownRange_.first || bar->maximum() != knownRange_.second) return;
        // The user's scrolling gives the widget its place, for the keepers of the areas around this one too.
        for (Keeper* keeper : std::as_const(keepers())) {
            if (keeper == this || (!keeper->hold_ && keeper->field_ == field_ && !keeper->fixing_)) keeper->record();
        }
    }

    void rangeChanged(int low, int high) {
        knownRange_ = {low, high};
        const int value = area_->verticalScrollBar()->value();
        // A range changed by the keeper's own room is followed by the keeper's own scroll.
        if (!fixing_ && (value < low || value > high)) clampDue_ = true;
        changed();
    }

    // As many layouts nested one in another as a page has, and more.
    static constexpr int kMostLayoutPasses = 12;

    QPointer<QWidget> part_;
    bool hold_;
    bool page_;
    bool partHeld_;
    // Keeps nothing while a hold of a part of its page lasts (`keepPart`), and the keepers that rest so.
    bool resting_ = false;
    QList<QPointer<Keeper>> rested_;
    QPointer<QWidget> field_;
    QPointer<QScrollArea> area_;
    QPointer<Room> room_;
    QPointer<TopRoom> topRoom_;
    // The widget kept, hidden with its page until it shows again.
    QPointer<QWidget> asleep_;
    bool nested_ = false;
    QList<QPointer<QWidget>> watched_;
    // The message lines that speak of the widget, and whether one came since the window last painted.
    QList<QPointer<QWidget>> messages_;
    bool messageCame_ = false;
    QList<QMetaObject::Connection> connections_;
    // The widget's place: its top in the window, and whether it was wholly in the area's view there.
    int place_ = 0;
    bool inSight_ = false;
    bool fixing_ = false;
    bool clampDue_ = false;
    // The area's range as the keeper last heard of it.
    std::pair<int, int> knownRange_{0, 0};
    bool ended_ = false;
    // Something around the widget changed since the window last painted.
    bool changed_ = false;
};

// Blank room kept over a list's first row or under its last, so that the list can scroll past either end by as much
// as a change around it moved it: the rows stay where they are drawn where the list alone could not scroll that far
// (a list at its top as a bar above it goes, a short list as a bar comes over it). The room is the list's scroll
// range reaching past the view's own, kept through every range the view sets itself (a resize, rows that come).
// Like a page's room, it goes only where its going moves nothing in view: as the list scrolls back over it (the
// user scrolling, the bar coming back), and at once when the list is hidden.
class ListRoom : public QObject {
public:
    // The room of `list`, made on first use.
    static ListRoom* of(QAbstractItemView* list) {
        if (ListRoom* room = find(list)) return room;
        return new ListRoom(list);
    }
    static ListRoom* find(const QAbstractItemView* list) {
        return list->findChild<ListRoom*>(QStringLiteral("listRoom"), Qt::FindDirectChildrenOnly);
    }

    // Scrolls the list to `value`, past its rows' range where it must, room kept for it.
    void reach(int value) {
        QScrollBar* bar = list_->verticalScrollBar();
        above_ = std::max(above_, -value);
        below_ = std::max(below_, value - rowsEnd_);
        apply();
        bar->setValue(value);
    }

protected:
    // Only a hide of the list and a paint of its view are read, told apart by the event first and by the widgets
    // kept at the start: a list's parts going with it send their last events here while the list is half gone.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Hide && watched == list_ && (above_ > 0 || below_ > 0)) {
            above_ = 0;
            below_ = 0;
            apply();
        }
        // A table paints a part of its view only from a row that the part's top edge lies on: a part that starts in
        // the room over the first row would be left blank, rows and all. It paints the part from the first row down.
        if (event->type() == QEvent::Paint && watched == viewport_ && !painting_ && qobject_cast<QTableView*>(list_)) {
            const int value = list_->verticalScrollBar()->value();
            if (value >= 0) return false;
            const QRegion rows =
                static_cast<QPaintEvent*>(event)->region() & QRect(0, -value, list_->viewport()->width(),
                                                                   list_->viewport()->height() + value);
            if (!rows.isEmpty()) {
                QPaintEvent fromFirstRow(rows);
                painting_ = true;
                QCoreApplication::sendEvent(list_->viewport(), &fromFirstRow);
                painting_ = false;
            }
            return true;
        }
        return false;
    }

private:
    explicit ListRoom(QAbstractItemView* list) : QObject(list), list_(list), viewport_(list->viewport()) {
        setObjectName(QStringLiteral("listRoom"));
        QScrollBar* bar = list->verticalScrollBar();
        rowsEnd_ = bar->maximum();
        // The view sets the range its rows make (from 0); the room is added to it at once, before the value is
        // bound to it, so the rows do not move.
        connect(bar, &QScrollBar::rangeChanged, this, [this](int, int maximum) {
            if (applying_) return;
            rowsEnd_ = maximum;
            shrink();
            apply();
        });
        connect(bar, &QScrollBar::valueChanged, this, [this] {
            if (applying_) return;
            shrink();
            apply();
        });
        list->installEventFilter(this);
        viewport_->installEventFilter(this);
    }

    // The room in view stays; the rest goes.
    void shrink() {
        const int value = list_->verticalScrollBar()->value();
        above_ = std::clamp(-value, 0, above_);
        below_ = std::clamp(value - rowsEnd_, 0, below_);
    }

    void apply() {
        QScrollBar* bar = list_->verticalScrollBar();
        const int minimum = -above_;
        const int maximum = std::max(rowsEnd_, 0) + below_;
        if (bar->minimum() == minimum && bar->maximum() == maximum) return;
        applying_ = true;
        bar->setRange(minimum, maximum);
        applying_ = false;
    }

    QAbstractItemView* list_;
    QWidget* viewport_;
    // The end of the range the rows make, and the room kept past either end.
    int rowsEnd_ = 0;
    int above_ = 0;
    int below_ = 0;
    bool applying_ = false;
    bool painting_ = false;
};

// Keeps the rows of every list shown in a window where they are drawn through the layout of one change made now (a
// bar that shows or hides), by scrolling each list by as much as the change moved it, blank room kept past its rows
// where it can't scroll that far (`ListRoom`); ends as the window paints.
class ListHold : public QObject {
public:
    explicit ListHold(QWidget* window) : QObject(window), window_(window) {
        for (QAbstractItemView* list : window->findChildren<QAbstractItemView*>()) {
            if (!list->isVisible() || list->verticalScrollMode() != QAbstractItemView::ScrollPerPixel) continue;
            lists_.append({list, top(list), list->verticalScrollBar()->value()});
        }
        window->installEventFilter(this);
    }

    bool holdsAny() const { return !lists_.isEmpty(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != window_ || event->type() != QEvent::UpdateRequest) return false;
        for (int pass = 0; pass < 12; ++pass) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        for (const Held& held : std::as_const(lists_)) {
            if (!held.list || !held.list->isVisible()) continue;
            // From the value it had: a range that shrank meanwhile has already pulled the value into it.
            const int value = held.value + top(held.list) - held.top;
            if (value != held.list->verticalScrollBar()->value()) ListRoom::of(held.list)->reach(value);
        }
        window_->removeEventFilter(this);
        deleteLater();
        return false;
    }

private:
    struct Held {
        QPointer<QAbstractItemView> list;
        int top = 0;
        int value = 0;
    };

    int top(const QAbstractItemView* list) const { return list->viewport()->mapTo(window_, QPoint(0, 0)).y(); }

    QPointer<QWidget> window_;
    QList<Held> lists_;
};

bool keptItself(const QWidget* part) {
    for (const Keeper* keeper : std::as_const(keepers())) {
        if (!keeper->isHold() && keeper->part() == part) return true;
    }
    return false;
}

// Whether `area` is kept by the application's keeper: it scrolls up and down, and neither it nor its window keeps
// its fields itself.
bool keptByEveryArea(const QScrollArea* area) {
    return area->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff && !area->property(kKeepsItself).toBool() &&
           !area->window()->property(kKeepsItself).toBool();
}

// Gives every scroll area that scrolls up and down a keeper as it shows.
class EveryArea : public QObject {
public:
    explicit EveryArea(QObject* parent) : QObject(parent) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            if (auto* area = qobject_cast<QScrollArea*>(watched); area && keptByEveryArea(area)) keep(area);
        }
        return false;
    }
};

}  // namespace

void keep(QWidget* part) {
    if (part && !keptItself(part)) new Keeper(part, false);
}

void keepEverywhere() {
    static QPointer<QObject> installed;
    QCoreApplication* application = QCoreApplication::instance();
    if (installed || !application) return;
    installed = new EveryArea(application);
    application->installEventFilter(installed);
    if (!qobject_cast<QApplication*>(application)) return;
    for (QWidget* widget : QApplication::allWidgets()) {
        if (auto* area = qobject_cast<QScrollArea*>(widget); area && area->isVisible() && keptByEveryArea(area))
            keep(area);
    }
}

void showWith(QWidget* field, QWidget* message) {
    if (!field || !message) return;
    companions().append(std::pair<QPointer<QWidget>, QPointer<QWidget>>(field, message));
    // A keeper keeping the widget now watches the line from now on.
    for (Keeper* keeper : std::as_const(keepers())) {
        if (!keeper->isHold() && keeper->keepsFor(field)) keeper->refollowNow();
    }
}

void retake(QWidget* window) {
    if (!window) return;
    QWidget* focus = window->window()->focusWidget();
    for (Keeper* keeper : std::as_const(keepers())) {
        if (!keeper->isHold() && keeper->keepsFor(focus)) keeper->retake();
    }
}

void dropRoom(QScrollArea* area) {
    if (!area || !area->widget()) return;
    // A page that holds the focus itself (a part that held it went) keeps no field the room was kept for: the room
    // goes, and the page's place is where the area ends then.
    QList<QPointer<Keeper>> pages;
    for (Keeper* keeper : std::as_const(keepers())) {
        if (keeper->isHold() || !keeper->keepsAny() || !keeper->keepsIn(area)) continue;
        if (!keeper->keepsPageOf(area)) return;
        pages.append(keeper);
    }
    for (Keeper* keeper : std::as_const(pages)) keeper->pause();
    if (TopRoom* room = TopRoom::find(area)) room->drop();
    if (Room* room = Room::find(area)) {
        room->drop();
        for (int pass = 0; pass < 12; ++pass) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
    for (const QPointer<Keeper>& keeper : std::as_const(pages))
        if (keeper) keeper->resume();
}

void placeAt(QWidget* focus, int y) {
    if (!focus) return;
    for (Keeper* keeper : std::as_const(keepers())) {
        if (!keeper->isHold() && keeper->keepsFor(focus)) keeper->placeAt(y);
    }
}

namespace {

// Whether `area` lies inside another scroll area.
bool insideAnotherArea(const QScrollArea* area) {
    for (QWidget* around = area->parentWidget(); around && !around->isWindow(); around = around->parentWidget()) {
        if (qobject_cast<QScrollArea*>(around)) return true;
    }
    return false;
}

// Whether `focus` is drawn on the page `part` is on: the content of the outermost scroll area that shows `part`, or a
// widget inside it.
bool onPageOf(const QWidget* part, const QWidget* focus) {
    const QScrollArea* page = nullptr;
    for (QWidget* around = part->parentWidget(); around && !around->isWindow(); around = around->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(around); area && area->widget() && area->widget()->isAncestorOf(part))
            page = area;
    }
    return page && (page->widget() == focus || page->widget()->isAncestorOf(focus));
}

}  // namespace

void holdFocus(QWidget* window, const QWidget* changing) {
    if (!window) return;
    window = window->window();
    QWidget* focus = window->focusWidget();
    // The widget with the focus, where no keeper keeps it already.
    const bool kept = !focus || std::any_of(keepers().cbegin(), keepers().cend(), [&](const Keeper* keeper) {
        return keeper->keepsFor(focus) || (keeper->isHold() && !keeper->holdsPage() && keeper->part() == window &&
                                           keeper->keepsAny());
    });
    if (!kept) {
        auto* hold = new Keeper(window, true);
        if (!hold->keepsAny()) delete hold;
    }
    // Every page of the window the focus is not in (the focus on a control of the change, or beside the pages): it
    // stays where it is drawn as well.
    for (QScrollArea* area : window->findChildren<QScrollArea*>()) {
        if (area->window() != window || !area->isVisible() || !area->widget() || !keptByEveryArea(area) ||
            insideAnotherArea(area) || (changing && (changing == area || changing->isAncestorOf(area))) ||
            (focus && area->isAncestorOf(focus)))
            continue;
        const bool held = std::any_of(keepers().cbegin(), keepers().cend(), [area](const Keeper* keeper) {
            return keeper->holdsPage() && keeper->part() == area && keeper->keepsAny();
        });
        if (held) continue;
        auto* hold = new Keeper(area, true, true);
        if (!hold->keepsAny()) delete hold;
    }
}

void holdPart(QWidget* part) {
    if (!part || !part->isVisible()) return;
    // Only what the user is on decides what stays: the widget with the focus on the page the part is on (a field, a
    // switch, a button, the row the focus waits on beside a control) keeps its place through the change as through any
    // other, whether the change lands above it, in the part that holds it or below it. Only a page whose focus is
    // elsewhere (the sidebar, a bar of the window) holds the part.
    QWidget* focus = part->window()->focusWidget();
    if (focus && onPageOf(part, focus)) return;
    const bool held = std::any_of(keepers().cbegin(), keepers().cend(), [part](const Keeper* keeper) {
        return keeper->holdsPart() && keeper->keepsAny() && keeper->part() &&
               keeper->part()->window() == part->window();
    });
    if (held) return;
    auto* hold = new Keeper(part, true, false, true);
    if (!hold->keepsAny()) delete hold;
}

void holdLists(QWidget* window) {
    if (!window) return;
    auto* hold = new ListHold(window->window());
    if (!hold->holdsAny()) delete hold;
}

}  // namespace mossbridge::FieldPlace

namespace {

// Made with the application object: every window of the program, and every test of a page or pane made on its own,
// keeps its fields so.
void keepFieldsEverywhere() { mossbridge::FieldPlace::keepEverywhere(); }

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(keepFieldsEverywhere)
