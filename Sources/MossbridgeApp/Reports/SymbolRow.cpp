/*
 * Lines up a symbol, a text and an optional control by giving each its own column with a computed
 * top margin, so that their first lines share one centre.
 */
#include "Reports/SymbolRow.h"

#include <algorithm>

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace mossbridge {

namespace {

// `widget` at `offset` below the top of the row, with nothing under it taking its height.
QVBoxLayout* lowered(QWidget* widget, int offset) {
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, offset, 0, 0);
    column->setSpacing(0);
    column->addWidget(widget);
    column->addStretch(1);
    return column;
}

}  // namespace

QHBoxLayout* symbolRow(QWidget* symbol, QLabel* text, QWidget* control, int spacing) {
    // Only the vertical part of the alignment changes: the offset below counts from the top of the
    // text.
    text->setAlignment((text->alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignTop);
    const int line = QFontMetrics(text->font()).height();
    const int mark = symbol->sizeHint().height();
    const int controlHeight = control != nullptr ? control->sizeHint().expandedTo(control->minimumSize()).height() : 0;
    // With a line of 16, a mark of 10 and a control of 28, the margins become 6, 9 and 0.
    const int tallest = std::max({line, mark, controlHeight});
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    row->addLayout(lowered(symbol, (tallest - mark) / 2));
    row->addLayout(lowered(text, (tallest - line) / 2), 1);
    if (control != nullptr) row->addLayout(lowered(control, (tallest - controlHeight) / 2));
    return row;
}

}  // namespace mossbridge
