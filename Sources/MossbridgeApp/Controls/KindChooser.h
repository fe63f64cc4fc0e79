#pragma once

// The Spending / Income / Transfer chooser of a Review card and of the transaction detail: three segments side by
// side, one chosen at a time. The chosen one is filled with the skin's accent and written in the on-accent
// colour, read at every paint, so the choice reads at a glance in every skin, light or dark.
//
// Each segment is a button in the Tab order that acts on Space and Return; the arrow keys move the choice along
// the row, as in any group of exclusive buttons. The group's ids are the `TransactionKind` values.

#include <QPushButton>
#include <QWidget>

#include "Records/FilingModels.h"

class QButtonGroup;

namespace mossbridge {

class KindChooser : public QWidget {
    Q_OBJECT

public:
    explicit KindChooser(QWidget* parent = nullptr);
    QButtonGroup* group() const { return group_; }
    QPushButton* button(TransactionKind kind) const;

private:
    QButtonGroup* group_;
};

}  // namespace mossbridge
