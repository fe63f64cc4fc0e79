#pragma once

// Whether the figures a screen draws are drawn whole, judged from what is painted: each text that holds an amount
// runs its whole advance inside the clip it is painted under, inside its widget (its height too) and inside what the
// widgets above it leave in sight sideways (up to a view that scrolls it into sight), is not shortened with an
// ellipsis, and is not drawn over by another figure of the same widget.
//
//     const QStringList cut = cutFigures(*view, "overview");   // one line per figure cut, with where it is
//     QVERIFY2(cut.isEmpty(), qPrintable(cut.join('\n')));

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QTest>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStringList>
#include <QWidget>

#include "LayoutAtRest.h"
#include "TextRoles.h"

namespace mossbridge::testing {

// Whether a text holds an amount of money as the reports write it: "$1,234", "−$12.00", "EUR 12.00".
inline bool holdsAmount(const QString& text) {
    static const QRegularExpression amount(QStringLiteral("(\\$|[A-Z]{3} )\\d"));
    return text.contains(amount);
}

// The stretch of `widget`'s width its ancestors leave in sight, in its own pixels (left and right edge): up to its
// window, or up to a scrolling view that scrolls sideways now, which brings the rest into sight.
inline QPair<double, double> sidewaysInSight(const QWidget& widget) {
    double left = 0;
    double right = widget.width();
    double at = 0;
    const QWidget* child = &widget;
    for (const QWidget* up = widget.parentWidget(); up != nullptr && !child->isWindow();
         child = up, up = up->parentWidget()) {
        if (auto* area = qobject_cast<const QAbstractScrollArea*>(up->parentWidget());
            area && area->viewport() == up && area->horizontalScrollBar()->maximum() > 0) {
            break;
        }
        at += child->x();
        left = std::max(left, -at);
        right = std::min(right, up->width() - at);
    }
    return {left, right};
}

// The figures under `root` that are drawn cut as it is laid out now (see `cutFigures`).
inline QStringList cutFiguresNow(QWidget& root, const QString& where, QStringList* seen) {
    for (int turn = 0; turn < 4; ++turn) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
    QStringList cut;
    const QList<ShownText> texts = shownTexts(root);
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const ShownText& shown = texts[i];
        if (!holdsAmount(shown.text) || shown.widget == nullptr) continue;
        if (seen != nullptr) *seen << shown.text;
        for (qsizetype j = i + 1; j < texts.size(); ++j) {
            const ShownText& other = texts[j];
            if (other.widget != shown.widget || !holdsAmount(other.text)) continue;
            if (!shown.drawn.adjusted(0.5, 0.5, -0.5, -0.5).intersects(other.drawn)) continue;
            cut << QStringLiteral("%1\"%2\" and \"%3\" (%4) are drawn over each other")
                       .arg(where.isEmpty() ? QString() : where + QStringLiteral(": "), shown.text, other.text,
                            shown.where);
        }
        const auto [left, right] = sidewaysInSight(*shown.widget);
        QString why;
        if (shown.text.contains(QChar(0x2026))) {
            why = QStringLiteral("shortened");
        } else if (shown.clipCut) {
            why = QStringLiteral("cut by its clip");
        } else if (shown.drawn.top() < -0.5 || shown.drawn.bottom() > shown.widget->height() + 0.5) {
            why = QStringLiteral("runs from %1 to %2 down a widget %3 tall")
                      .arg(shown.drawn.top(), 0, 'f', 1)
                      .arg(shown.drawn.bottom(), 0, 'f', 1)
                      .arg(shown.widget->height());
        } else if (shown.drawn.left() < left - 0.5 || shown.drawn.right() > right + 0.5) {
            why = QStringLiteral("runs from %1 to %2 where %3 to %4 is in sight")
                      .arg(shown.drawn.left(), 0, 'f', 1)
                      .arg(shown.drawn.right(), 0, 'f', 1)
                      .arg(left, 0, 'f', 1)
                      .arg(right, 0, 'f', 1);
        }
        if (why.isEmpty()) continue;
        cut << QStringLiteral("%1\"%2\" (%3) is %4").arg(where.isEmpty() ? QString() : where + QStringLiteral(": "),
                                                       shown.text, shown.where, why);
    }
    cut.removeDuplicates();
    return cut;
}

// The figures under `root` that are drawn cut: by their clip, by their widget's edge or an ancestor's, by an
// ellipsis, or by another figure the same widget draws over them. `seen`, when given, gets every figure looked at.
// Judged once `root`'s layout has come to rest: a layout a busy machine delivers a few turns later (a chart sized
// after its card) is waited for, however late it comes; what is cut then is what the user is left with.
inline QStringList cutFigures(QWidget& root, const QString& where = {}, QStringList* seen = nullptr) {
    if (!layoutAtRest(root)) {
        return {QStringLiteral("%1the layout never came to rest").arg(where.isEmpty() ? QString() : where + ": ")};
    }
    QStringList figures;
    const QStringList cut = cutFiguresNow(root, where, &figures);
    if (seen != nullptr) *seen << figures;
    return cut;
}

}  // namespace mossbridge::testing
