/*
 * Builds a row of three checkable buttons, one for each kind, and paints the checked one itself.
 * The constructor gives each button its kind's numeric value as id in the exclusive group, and the
 * lookup goes back through the same cast. An unchecked segment is left to the style; a checked one
 * skips the style's painting, so its text, mnemonic and focus frame are drawn here.
 */
#include "Controls/KindChooser.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include "Appearance/FocusFrame.h"
#include "Appearance/Theme.h"
#include "Records/FilingModels.h"

namespace mossbridge {

namespace {

class KindSegment : public QPushButton {
public:
    KindSegment(const QString& text, QWidget* parent) : QPushButton(text, parent) {
        setCheckable(true);
        setAutoDefault(true);  // Return chooses it, as Space does
        // Narrower than the style's smallest button when the pane needs it: its word and a little room.
        setMinimumWidth(fontMetrics().horizontalAdvance(text) + 16);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        if (!isChecked()) {
            QPushButton::paintEvent(event);
            return;
        }
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // A 60 by 24 segment is filled from 0.5 to 59.5 across and from 0.5 to 23.5 down, which
        // keeps the smoothed edge inside the widget.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        const QColor fill = isEnabled() ? Theme::accent() : palette().color(QPalette::Disabled, QPalette::Button);
        painter.fillPath(shape, fill);
        painter.setPen(isEnabled() ? Theme::onAccent() : palette().color(QPalette::Disabled, QPalette::ButtonText));
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextShowMnemonic, text());
        FocusFrame::paint(painter, *this, rect().adjusted(2, 2, -2, -2), fill);
    }
};

}  // namespace

KindChooser::KindChooser(QWidget* parent) : QWidget(parent), group_(new QButtonGroup(this)) {
    setObjectName(QStringLiteral("kindChooser"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    group_->setExclusive(true);
    for (TransactionKind kind : {TransactionKind::expense, TransactionKind::income, TransactionKind::transfer}) {
        const QString title = QString::fromUtf8(label(kind).data(), static_cast<qsizetype>(label(kind).size()));
        auto* segment = new KindSegment(title, this);
        segment->setObjectName(QStringLiteral("kind") + title);
        // Without an id of its own the button would get a negative one from the group, and the
        // lookup by kind would miss it.
        group_->addButton(segment, static_cast<int>(kind));
        row->addWidget(segment);
    }
}

QPushButton* KindChooser::button(TransactionKind kind) const {
    return qobject_cast<QPushButton*>(group_->button(static_cast<int>(kind)));
}

}  // namespace mossbridge
