/*
 * Makes the labels, rows, icons and panels that report tabs are laid out from. An amount label and
 * its column work as a pair: the label joins the column when constructed and leaves it when
 * destroyed, a new text or font makes the column measure its labels again, and a new column width
 * makes those labels offer new size hints to their layouts. Clickable rows run a stored action,
 * which for a report line passes a drill-down to the context's callback.
 */
#include "Reports/ReportWidgets.h"

#include <algorithm>

#include <QEvent>
#include <QHBoxLayout>

#include "Appearance/MerchantIconView.h"
#include "Appearance/Theme.h"
#include "Values/Money.h"

namespace mossbridge {

QString ReportContext::money(Cents cents, bool showPlus) const {
    return qs(Money::format(cents, report().filter.currency, false, showPlus));
}

QString ReportContext::whole(Cents cents) const { return qs(Money::formatWhole(cents, report().filter.currency)); }

// `content` may be null for a caller that has no use for the layout; the box owns the layout
// either way.
QGroupBox* panel(const QString& title, QWidget* parent, QVBoxLayout** content) {
    auto* box = new QGroupBox(title, parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(14, 18, 14, 12);
    layout->setSpacing(8);
    if (content != nullptr) *content = layout;
    return box;
}

AmountColumn::AmountColumn(int least, QObject* parent) : QObject(parent), least_(least), width_(least) {}

void AmountColumn::add(AmountLabel* label) {
    labels_.push_back(label);
    refit();
}

// The label is erased before the refit, since the refit measures each label still listed and this
// one is being destroyed. The column may become narrower.
void AmountColumn::drop(AmountLabel* label) {
    std::erase(labels_, label);
    refit();
}

// With a least width of 90 and labels needing 70 and 104, the column is 104 wide; when the wider
// text shrinks to 80, it falls back to 90. `width_` is set before the labels are told, because
// their size hints read it.
void AmountColumn::refit() {
    int width = least_;
    for (const AmountLabel* label : labels_) width = std::max(width, label->neededWidth());
    if (width == width_) return;
    width_ = width;
    for (AmountLabel* label : labels_) label->updateGeometry();
    emit widthChanged(width_);
}

AmountLabel::AmountLabel(const QString& text, int least, AmountColumn* column, const QFont& font, QWidget* parent)
    : QLabel(text, parent), least_(least), column_(column) {
    setFont(Theme::withMonospacedDigits(font));
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    if (column_ == nullptr) return;
    // Joins after the font is set, so that the column's first measurement already uses the
    // monospaced digits.
    column_->add(this);
    // A column that goes first forgets its labels.
    connect(column_, &QObject::destroyed, this, [this] { column_ = nullptr; });
}

AmountLabel::~AmountLabel() {
    if (column_ != nullptr) column_->drop(this);
}

void AmountLabel::setText(const QString& text) {
    if (text == this->text()) return;
    QLabel::setText(text);
    refit();
}

// Calls `QLabel::sizeHint` by its qualified name: the label's own override goes through
// `fittedWidth`, which calls back here and would never end.
int AmountLabel::neededWidth() const {
    // The label's own measure of its text, margins included; a pixel more for the advance's fraction.
    return QLabel::sizeHint().width() + 1;
}

int AmountLabel::fittedWidth() const {
    return std::max({least_, column_ != nullptr ? column_->width() : 0, neededWidth()});
}

QSize AmountLabel::sizeHint() const { return {fittedWidth(), QLabel::sizeHint().height()}; }

// Gives the same width as `sizeHint`, so a narrow row cannot squeeze the figure.
QSize AmountLabel::minimumSizeHint() const { return {fittedWidth(), QLabel::minimumSizeHint().height()}; }

void AmountLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) refit();
}

// The label updates its own geometry as well, because a column whose width stays the same notifies
// no label, and a label may have no column.
void AmountLabel::refit() {
    if (column_ != nullptr) column_->refit();
    updateGeometry();
}

AmountLabel* amountLabel(const QString& text, int width, QWidget* parent, AmountColumn* column) {
    return amountLabel(text, width, Theme::bodyFont(), parent, column);
}

AmountLabel* amountLabel(const QString& text, int width, const QFont& font, QWidget* parent, AmountColumn* column) {
    return new AmountLabel(text, width, column, font, parent);
}

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    return line;
}

// From 9600 to 10800 cents the change is 1200 and the percentage 125 tenths, written as +12.5%.
QString changeText(const ReportContext& context, Cents from, Cents to) {
    QString text = context.money(to - from, true);
    if (const auto tenths = Money::changeTenthsOfPercent(from, to)) {
        text += QStringLiteral(" (") + qs(Money::percentText(*tenths, true)) + QStringLiteral(")");
    }
    return text;
}

ClickableRow::ClickableRow(std::function<void()> action, QWidget* parent)
    : PlainButton(parent), action_(std::move(action)), content_(new QHBoxLayout(this)) {
    // Laid out as the plain row it is: as tall as its wrapped content asks.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    content_->setContentsMargins(0, 4, 0, 4);
    // The action is looked up at the click, so one given later through `setAction` takes effect
    // without a new connection; an empty one does nothing.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (action_) action_();
    });
}

ClickableRow* linkRow(const QString& left, const QString& right, std::function<void()> action, QWidget* parent) {
    auto* row = new ClickableRow(std::move(action), parent);
    row->setAccessibleName(left);
    row->content()->addWidget(new QLabel(left, row), 1);
    row->content()->addWidget(amountLabel(right, 120, row));
    return row;
}

// The callback, title and ids are copied into the action, so it stays usable after `context` is
// gone. The `DrillDown` is made at each click, not here.
std::function<void()> opener(const ReportContext& context, const QString& title, const std::vector<UUID>& ids) {
    auto drill = context.drill;
    return [drill, title, ids] {
        if (drill) drill(DrillDown::make(title, ids));
    };
}

void LineIcon::show(LedgerRuntime& runtime, const std::string& name, const std::vector<UUID>& ids, QWidget* parent) {
    if (icon_ != nullptr && name == name_ && ids == ids_) return;
    auto* fresh = new MerchantReportIcon(runtime, name, ids, size_, parent);
    if (icon_ != nullptr) {
        // `replaceWidget` hands back the old layout item, which the caller must delete; the old
        // icon widget is a separate object and is disposed of below.
        delete layout_->replaceWidget(icon_, fresh);
        icon_->hide();
        icon_->deleteLater();
    } else {
        layout_->insertWidget(index_, fresh);
    }
    // Shown in the turn the old one goes: no frame draws the row without its icon, its name moved into the place.
    fresh->show();
    icon_ = fresh;
    name_ = name;
    ids_ = ids;
}

namespace tabparts {

QWidget* column(QWidget* parent, QVBoxLayout** layout, int spacing) {
    auto* widget = new QWidget(parent);
    auto* box = new QVBoxLayout(widget);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(spacing);
    *layout = box;
    return widget;
}

QLabel* strong(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(Theme::headlineFont());
    label->setWordWrap(true);
    return label;
}

QLabel* note(const QString& text, QWidget* parent) {
    auto* label = new Caption(text, parent);
    label->setWordWrap(false);
    return label;
}

QLabel* oneLineName(const QString& text, QWidget* parent, const QFont& font) {
    auto* label = new ShrinkingLabel(text, font, 1.0, parent);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    label->setToolTip(text);
    return label;
}

QLabel* oneLineName(const QString& text, QWidget* parent) { return oneLineName(text, parent, Theme::bodyFont()); }

void setText(QLabel* label, const QString& text) {
    if (label->text() != text) label->setText(text);
}

// `QLabel::setText` is not virtual, so this overload is needed to reach the label's own `setText`,
// which refits the column.
void setText(AmountLabel* label, const QString& text) { label->setText(text); }

}  // namespace tabparts

}  // namespace mossbridge
