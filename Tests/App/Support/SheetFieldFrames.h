#pragma once

// Where each field of a sheet's form is drawn in the sheet, and what of it shows, at every frame the sheet paints
// while a test watches: each must stay where it was drawn when watching began, as tall, with all that showed of it
// then still showing (a field something else stands over has not moved, but a click there no longer reaches it).
// A test of a sheet whose parts come and go under the form (a preview, an error) judges the form with it.
//
//     SheetFieldFrames frames(sheet, fields);
//     … the change …
//     frames.check();
//     QVERIFY2(frames.firstFault().isEmpty(), qPrintable(frames.firstFault()));

#include <QCoreApplication>
#include <QEvent>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <utility>

namespace mossbridge::testing {

// The widget's rectangle in the sheet's pixels.
inline QRect rectIn(const QWidget* widget, const QWidget* sheet) {
    return {widget->mapTo(sheet, QPoint(0, 0)), widget->size()};
}

// What of `widget` shows: its rectangle cut by every widget it is drawn in, up to the sheet.
inline QRect shownPart(const QWidget* widget, const QWidget* sheet) {
    if (!widget->isVisible()) return {};
    QRect shown = rectIn(widget, sheet);
    for (const QWidget* outer = widget->parentWidget(); outer && outer != sheet; outer = outer->parentWidget()) {
        shown &= rectIn(outer, sheet);
    }
    return shown & sheet->rect();
}

inline QString describe(const QRect& rect) {
    return QStringLiteral("%1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

inline QString sizeName(QSize size) { return QStringLiteral("%1x%2").arg(size.width()).arg(size.height()); }

class SheetFieldFrames : public QObject {
public:
    // What a fault calls a field.
    using Naming = std::function<QString(const QWidget*)>;
    // What else each frame must keep true of the sheet: a fault found, in words; empty when there is none.
    using Also = std::function<QString(const QWidget* sheet)>;

    // `hiddenFieldsCount`: whether a field that stopped showing at all is a fault (a field the form hides on purpose
    // is not, where it is false).
    SheetFieldFrames(const QWidget& sheet, QWidgetList fields, Naming name = {}, bool hiddenFieldsCount = true,
                     Also also = {})
        : sheet_(&sheet), fields_(std::move(fields)), name_(std::move(name)), hiddenFieldsCount_(hiddenFieldsCount),
          also_(std::move(also)) {
        for (const QWidget* field : fields_) {
            places_ << rectIn(field, sheet_);
            shown_ << shownPart(field, sheet_);
        }
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~SheetFieldFrames() override { QCoreApplication::instance()->removeEventFilter(this); }
    SheetFieldFrames(const SheetFieldFrames&) = delete;
    SheetFieldFrames& operator=(const SheetFieldFrames&) = delete;

    // Checks what is drawn now as a frame would.
    void check() { frame(); }
    QRect place(const QWidget* field) const { return places_.at(fields_.indexOf(field)); }
    QRect shownAtFirst(const QWidget* field) const { return shown_.at(fields_.indexOf(field)); }
    int frames() const { return frames_; }
    // The largest move of a field's top-left corner and the most of what showed of one that was hidden, in pixels.
    int largestMove() const { return largestMove_; }
    int mostHidden() const { return mostHidden_; }
    // The first fault, where and in which frame; empty when there was none.
    const QString& firstFault() const { return first_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || !sheet_) return false;
        const auto* painted = qobject_cast<QWidget*>(watched);
        if (painted && painted->window() == sheet_) frame();
        return false;
    }

private:
    void fault(const QString& what) {
        if (first_.isEmpty()) first_ = QStringLiteral("in frame %1 at %2, ").arg(frames_).arg(sizeName(sheet_->size())) + what;
    }

    void frame() {
        ++frames_;
        for (qsizetype i = 0; i < fields_.size(); ++i) {
            const QWidget* field = fields_[i];
            if (!hiddenFieldsCount_ && !field->isVisible()) continue;
            const QRect now = rectIn(field, sheet_);
            const QRect shown = shownPart(field, sheet_);
            // The form's scroll bar coming may take a field's width from the right: its top-left corner and height
            // are its place.
            const int move = std::max(std::abs(now.x() - places_[i].x()), std::abs(now.y() - places_[i].y()));
            const int hidden = shown_[i].height() - (shown & shown_[i]).height();
            largestMove_ = std::max(largestMove_, move);
            mostHidden_ = std::max(mostHidden_, hidden);
            if (move > 0 || hidden > 0 || now.height() != places_[i].height()) {
                const QString name =
                    name_ ? name_(field) : QString::fromLatin1(field->metaObject()->className());
                fault(QStringLiteral("%1 drawn at %2 showing %3, was at %4 showing %5")
                          .arg(name, describe(now), describe(shown), describe(places_[i]), describe(shown_[i])));
            }
        }
        if (also_) {
            if (const QString found = also_(sheet_); !found.isEmpty()) fault(found);
        }
    }

    QPointer<const QWidget> sheet_;
    QWidgetList fields_;
    Naming name_;
    bool hiddenFieldsCount_;
    Also also_;
    QList<QRect> places_;
    QList<QRect> shown_;
    int frames_ = 0;
    int largestMove_ = 0;
    int mostHidden_ = 0;
    QString first_;
};

}  // namespace mossbridge::testing
