#include "Appearance/LiveInk.h"

#include <map>

#include <QEvent>
#include <QObject>
#include <QWidget>

namespace mossbridge {

namespace {

// Lives as a child of the inked widget and watches it for the application's palette changes.
class InkKeeper : public QObject {
public:
    explicit InkKeeper(QWidget* widget) : QObject(widget), widget_(widget) {
        setObjectName(QStringLiteral("liveInk"));
        widget->installEventFilter(this);
    }

    static InkKeeper* of(QWidget* widget, bool create) {
        for (QObject* child : widget->children()) {
            if (auto* keeper = dynamic_cast<InkKeeper*>(child)) return keeper;
        }
        return create ? new InkKeeper(widget) : nullptr;
    }

    void set(QPalette::ColorRole role, InkSource color) {
        inks_[role] = std::move(color);
        apply();
    }

    void clear(QPalette::ColorRole role) {
        inks_.erase(role);
        QPalette palette = widget_->palette();
        // A role no longer set by hand takes the colour of the palette the widget would have without it.
        QPalette::ResolveMask mask = palette.resolveMask();
        for (int group = 0; group < QPalette::NColorGroups; ++group) {
            mask &= ~(QPalette::ResolveMask(1) << (group * QPalette::NColorRoles + role));
        }
        palette.setResolveMask(mask);
        widget_->setPalette(palette);
        apply();
    }

    void apply() {
        if (inks_.empty() || applying_) return;
        QPalette palette = widget_->palette();
        bool differs = false;
        for (const auto& [role, color] : inks_) {
            const QColor wanted = color();
            for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
                if (palette.color(group, role) == wanted && palette.isBrushSet(group, role)) continue;
                palette.setColor(group, role, wanted);
                differs = true;
            }
        }
        if (!differs) return;
        applying_ = true;
        widget_->setPalette(palette);
        applying_ = false;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A window hears of a new application palette (posted, so it arrives once the skin has changed); a widget
        // inside one hears of it as its own palette changing when the window hands the new palette down. Our own
        // `setPalette` raises the same event, which `applying_` and the colour comparison pass over.
        const QEvent::Type type = event->type();
        if (watched == widget_ && (type == QEvent::ApplicationPaletteChange || type == QEvent::PaletteChange)) apply();
        return false;
    }

private:
    QWidget* widget_;
    std::map<QPalette::ColorRole, InkSource> inks_;
    bool applying_ = false;
};

}  // namespace

void setInk(QWidget* widget, InkSource color, QPalette::ColorRole role) {
    if (!widget || !color) return;
    InkKeeper::of(widget, true)->set(role, std::move(color));
}

void clearInk(QWidget* widget, QPalette::ColorRole role) {
    if (!widget) return;
    if (InkKeeper* keeper = InkKeeper::of(widget, false)) keeper->clear(role);
}

}  // namespace mossbridge
