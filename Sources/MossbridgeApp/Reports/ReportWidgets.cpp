#include "Reports/ReportWidgets.h"

#include <QHBoxLayout>
#include <QMouseEvent>

#include "Values/Money.h"

namespace mossbridge {

QString ReportContext::money(Cents cents, bool showPlus) const {
    return qs(Money::format(cents, report().filter.currency, false, showPlus));
}

QString ReportContext::whole(Cents cents) const { return qs(Money::formatWhole(cents, report().filter.currency)); }

QGroupBox* panel(const QString& title, QWidget* parent, QVBoxLayout** content) {
    auto* box = new QGroupBox(title, parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(14, 18, 14, 12);
    layout->setSpacing(8);
    if (content != nullptr) *content = layout;
    return box;
}

QLabel* caption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPixelSize(11);
    label->setFont(font);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

QLabel* amountLabel(const QString& text, int width, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFixedWidth(width);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    return line;
}

QString changeText(const ReportContext& context, Cents from, Cents to) {
    QString text = context.money(to - from, true);
    if (const auto tenths = Money::changeTenthsOfPercent(from, to)) {
        text += QStringLiteral(" (") + qs(Money::percentText(*tenths, true)) + QStringLiteral(")");
    }
    return text;
}

namespace {

class ClickRow : public QWidget {
public:
    ClickRow(std::function<void()> action, QWidget* parent) : QWidget(parent), action_(std::move(action)) {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (rect().contains(event->position().toPoint()) && action_) action_();
    }

private:
    std::function<void()> action_;
};

}  // namespace

QWidget* linkRow(const QString& left, const QString& right, std::function<void()> action, QWidget* parent) {
    auto* row = new ClickRow(std::move(action), parent);
    row->setAccessibleName(left);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->addWidget(new QLabel(left, row), 1);
    layout->addWidget(amountLabel(right, 120, row));
    return row;
}

}  // namespace mossbridge
