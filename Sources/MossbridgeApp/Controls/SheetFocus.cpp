/*
 * Waits for a dialog's Show event and moves the keyboard focus to the first widget in the Tab
 * chain that accepts typing. The search runs anew at each opening, and when it finds nothing the
 * focus is left alone.
 */
#include "Controls/SheetFocus.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "Controls/SheetKeys.h"

namespace mossbridge {

namespace {

bool takesTypedText(const QWidget* widget) {
    if (const auto* line = qobject_cast<const QLineEdit*>(widget)) return !line->isReadOnly();
    if (const auto* area = qobject_cast<const QPlainTextEdit*>(widget)) return !area->isReadOnly();
    if (const auto* area = qobject_cast<const QTextEdit*>(widget)) return !area->isReadOnly();
    if (const auto* number = qobject_cast<const QAbstractSpinBox*>(widget)) return !number->isReadOnly();
    if (const auto* picker = qobject_cast<const QComboBox*>(widget)) return picker->isEditable();
    return false;
}

// Focuses the first field each time the sheet is opened; a show from the window system (the sheet coming back
// from being minimised) keeps the focus where the user left it.
class FirstFieldStart : public QObject {
public:
    explicit FirstFieldStart(QDialog* sheet) : QObject(sheet), sheet_(sheet) { sheet->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == sheet_ && event->type() == QEvent::Show && !event->spontaneous()) {
            if (QWidget* field = SheetFocus::firstField(sheet_)) field->setFocus(Qt::OtherFocusReason);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QDialog* sheet_;
};

}  // namespace

QWidget* SheetFocus::firstField(QWidget* sheet) {
    // The focus chain is a ring through the whole window, so the walk ends on coming back to the
    // sheet, and widgets outside it have to be skipped.
    for (QWidget* widget = sheet->nextInFocusChain(); widget != sheet; widget = widget->nextInFocusChain()) {
        if (!sheet->isAncestorOf(widget) || !(widget->focusPolicy() & Qt::TabFocus)) continue;
        // Visibility is asked relative to the sheet, so a field counts even while the sheet itself
        // is still hidden.
        if (!widget->isVisibleTo(sheet) || !widget->isEnabled()) continue;
        if (takesTypedText(widget)) return widget;
    }
    return nullptr;
}

void SheetFocus::startInFirstField(QDialog* sheet) {
    // Qt runs the filter installed last first, so on a show a newly added Return rule reads the
    // default button before the focus moves.
    new FirstFieldStart(sheet);
    SheetKeys::followReturnRule(sheet);
}

}  // namespace mossbridge
