#pragma once

// Whether a text field holding a name longer than itself shows the start of it, as drawn: the name is wider than
// the field, the cursor stands before its first letter and is drawn at the field's left edge. The field is painted
// first, since a field scrolls its text to the cursor when it paints.

#include <QLineEdit>
#include <QString>

namespace mossbridge::testing {

// What is wrong, or empty when the field shows the start of its text.
inline QString startNotShown(QLineEdit& field) {
    field.grab();
    const QRect area = field.contentsRect();
    if (field.fontMetrics().horizontalAdvance(field.text()) <= area.width())
        return QStringLiteral("the text fits the field: nothing to show");
    if (field.cursorPosition() != 0)
        return QStringLiteral("the cursor stands at %1 of %2").arg(field.cursorPosition()).arg(field.text().size());
    const QRect cursor = field.inputMethodQuery(Qt::ImCursorRectangle).toRect();
    if (cursor.left() > area.left() + 8)
        return QStringLiteral("the cursor is drawn %1 pixels in").arg(cursor.left() - area.left());
    return {};
}

}  // namespace mossbridge::testing
