/*
 * Measures room below a scrolling form: one function finds the lowest visible content edge, the
 * other caps a wished growth by the screen.
 */
#include "Controls/SheetGrowth.h"

#include <algorithm>

#include <QScreen>
#include <QScrollArea>

namespace mossbridge::SheetGrowth {

int formLinesEnd(const QScrollArea* form, const QWidget* sheet) {
    const QWidget* view = form->viewport();
    const int viewTop = view->mapTo(sheet, QPoint(0, 0)).y();
    int end = viewTop;
    if (const QWidget* content = form->widget()) {
        for (const QWidget* part : content->findChildren<QWidget*>()) {
            if (part->isVisibleTo(content)) end = std::max(end, part->mapTo(sheet, QPoint(0, part->height())).y());
        }
    }
    return std::min(end, viewTop + view->height());
}

int roomToGrow(const QWidget* sheet, int wanted) {
    if (wanted <= 0) return 0;
    int grown = wanted;
    if (const QScreen* screen = sheet->screen()) {
        const int frame = sheet->frameGeometry().height() - sheet->height();
        // QRect::bottom() is top plus height minus one, hence the + 1. With the area ending at
        // 1000, a frame of 30, top 130 and height 800, a wish of 100 gives 970 - 130 - 800 = 40.
        const int lowest = screen->availableGeometry().bottom() + 1 - frame;
        grown = std::min(grown, lowest - sheet->geometry().top() - sheet->height());
    }
    return std::max(grown, 0);
}

}  // namespace mossbridge::SheetGrowth
