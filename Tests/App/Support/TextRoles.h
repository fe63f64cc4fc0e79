#pragma once

// Which font every text on screen is drawn in, and whether it is one of the theme's roles (Appearance/Theme.h).
//
// Each visible widget under a root is drawn once, alone, into a device that keeps the texts it was asked to draw,
// with the font and the pen of each: labels, buttons, group box titles, fields, the cells and headers of item
// views, charts and whatever a widget paints itself. So a text is seen in the font the user sees, whatever drew it.
//
//     const QList<ShownText> texts = shownTexts(window);
//     const QStringList off = offRoleTexts(texts);               // "…" in Noto Sans 12 pt (where), one a text
//     QVERIFY2(off.isEmpty(), qPrintable(off.join('\n')));
//     for (const ShownText& t : textsIn(texts, "cardDetail"))     // by the object name of the widget or an ancestor
//         QVERIFY2(inRole(t.font, Theme::captionFont()), qPrintable(describe(t)));
//
// A role font is one of the theme's text styles or fixed parts, at any weight, in its own design, the serif or the
// monospaced design, or with monospaced digits. Symbols (the symbol font) are not text and are left out. A text that
// shrinks to fit its place (`ShrinkingLabel`) counts in the role it shrinks from.

#include <functional>

#include <QColor>
#include <QFont>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace mossbridge::testing {

struct ShownText {
    QString text;
    QFont font;           // as the painter was given it
    QColor color;         // the pen it was drawn with
    QPointer<QWidget> widget;  // the widget that drew it, while it lives
    QString where;        // the widget's class and the object names above it, up to the root
    QStringList names;    // the object names of the widget and of every widget above it, as it was drawn
    QStringList classes;  // their class names
    QColor secondary;     // the widget's secondary colour (its palette's placeholder text) as it was drawn
    QRectF drawn;         // where the text runs, in the widget's own pixels (its whole advance, whatever cuts it)
    bool clipCut = false; // whether the clip the widget drew it under cuts its run short

    // Whether the widget that drew it, or one above it, was named so (or of that class).
    bool isIn(const QString& objectName) const { return names.contains(objectName); }
    bool isInA(const char* className) const { return classes.contains(QString::fromLatin1(className)); }
};

// Every text the visible widgets under `root` (itself included) draw, symbols left out.
QList<ShownText> shownTexts(QWidget& root);

// The texts drawn by a widget named `objectName` or by a widget inside one.
QList<ShownText> textsIn(const QList<ShownText>& texts, const QString& objectName);
// The texts that hold `part`.
QList<ShownText> textsHolding(const QList<ShownText>& texts, const QString& part);

// The role a font is drawn in ("caption", "callout, medium", "body, monospaced digits", "panel title"…), or empty
// when it is none of the theme's.
QString roleOf(const QFont& font);
// Whether `shown` is drawn as `role` is: the same face, size and weight.
bool inRole(const QFont& shown, const QFont& role);
// "Inter 11 px, semibold" and the like.
QString describe(const QFont& font);
// A text, its font and role, and where it was drawn, on one line.
QString describe(const ShownText& text);
// Whether the text is drawn in the secondary colour (the palette's placeholder text or the theme's secondary text).
bool isSecondary(const ShownText& text);

// One line per text in no role font: the text, its font and where it is.
QStringList offRoleTexts(const QList<ShownText>& texts);

}  // namespace mossbridge::testing
