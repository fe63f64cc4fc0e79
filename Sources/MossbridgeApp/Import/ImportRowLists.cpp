#include "Import/ImportRowLists.h"

#include <algorithm>
#include <utility>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>

#include "Appearance/Theme.h"
#include "Runtime/DateTimeText.h"

namespace mossbridge {

namespace {

constexpr int kPadding = 5;
constexpr int kLineSpacing = 2;
constexpr int kGap = 8;

QString q(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QFont bodyFont(const QStyleOptionViewItem& option) {
    QFont font = Theme::bodyFont();
    font.setStyleStrategy(option.font.styleStrategy());
    return font;
}

QFont monospacedCaption() { return Theme::monospaced(Theme::captionFont()); }

// The row's background: the style's own panel, which shows the selection and hover as every list does.
void paintBackground(QPainter* painter, const QStyleOptionViewItem& option) {
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, painter, widget);
}

QColor textColor(const QStyleOptionViewItem& option, bool secondary) {
    if (option.state & QStyle::State_Selected) return option.palette.color(QPalette::HighlightedText);
    return option.palette.color(secondary ? QPalette::PlaceholderText : QPalette::Text);
}

void drawLine(QPainter* painter, const QRect& rect, const QFont& font, const QColor& color, const QString& text,
              Qt::Alignment alignment = Qt::AlignLeft) {
    painter->setFont(font);
    painter->setPen(color);
    const QString elided = QFontMetrics(font).elidedText(text, Qt::ElideRight, rect.width());
    painter->drawText(rect, static_cast<int>(alignment | Qt::AlignVCenter | Qt::TextSingleLine), elided);
}

}  // namespace

// --- Held-back rows -----------------------------------------------------------------------------------------

HeldBackRowsModel::HeldBackRowsModel(std::vector<PlannedRow> rows, Hooks hooks, QObject* parent)
    : QAbstractListModel(parent), rows_(std::move(rows)), hooks_(std::move(hooks)) {}

int HeldBackRowsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant HeldBackRowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return {};
    const PlannedRow& planned = rows_[static_cast<std::size_t>(index.row())];
    const ParsedRowView row = planned.row;
    switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return DateTimeText::date(row.date()) + QString::fromUtf8(" \u00B7 ") + q(row.description().str());
        case Qt::CheckStateRole:
            return hooks_.isForced && hooks_.isForced(row.line()) ? Qt::Checked : Qt::Unchecked;
        case existingRole:
            return hooks_.existingText ? hooks_.existingText(planned) : QString();
        case amountRole:
            return hooks_.money ? hooks_.money(row.amount()) : QString::number(row.amount());
        case positiveRole:
            return row.amount() > 0;
        case lineRole:
            return static_cast<qlonglong>(row.line());
        default:
            return {};
    }
}

bool HeldBackRowsModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::CheckStateRole || !index.isValid() || index.row() >= rowCount() || !hooks_.setForced) {
        return false;
    }
    const std::int64_t line = rows_[static_cast<std::size_t>(index.row())].row.line();
    hooks_.setForced(line, value.toInt() == Qt::Checked);
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

Qt::ItemFlags HeldBackRowsModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsUserCheckable;
}

void HeldBackRowsModel::refreshSwitches() {
    if (rows_.empty()) return;
    emit dataChanged(index(0), index(rowCount() - 1), {Qt::CheckStateRole});
}

// --- Unreadable rows ----------------------------------------------------------------------------------------

RowIssuesModel::RowIssuesModel(std::vector<RowIssue> issues, QObject* parent)
    : QAbstractListModel(parent), issues_(std::move(issues)) {}

int RowIssuesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(issues_.size());
}

QVariant RowIssuesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return {};
    const RowIssue& issue = issues_[static_cast<std::size_t>(index.row())];
    switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return "Line " + QString::number(issue.line) + ": " + q(issue.reason);
        case rawTextRole:
            return q(issue.rawText);
        default:
            return {};
    }
}

// --- Drawing a held-back row --------------------------------------------------------------------------------

QRect HeldBackRowDelegate::switchRect(const QStyleOptionViewItem& option, const QWidget* widget) {
    QStyle* style = widget ? widget->style() : QApplication::style();
    const int width = style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, widget);
    const int height = style->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, widget);
    const int lineHeight = QFontMetrics(Theme::bodyFont()).height();
    return {option.rect.left() + kPadding, option.rect.top() + kPadding + (lineHeight - height) / 2, width, height};
}

void HeldBackRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    painter->save();
    paintBackground(painter, opt);

    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    QStyleOptionButton box;
    box.rect = switchRect(opt, widget);
    box.palette = opt.palette;
    box.state = QStyle::State_Enabled |
                (index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, widget);

    const QFont body = bodyFont(opt);
    const QFont caption = Theme::captionFont();
    const int bodyHeight = QFontMetrics(body).height();
    const int captionHeight = QFontMetrics(caption).height();
    const QString amount = index.data(HeldBackRowsModel::amountRole).toString();
    QFont amountFont = Theme::withMonospacedDigits(body);
    // Measured on the device painted on, with room for rounding: an amount is never cut.
    const int amountWidth = QFontMetrics(amountFont, painter->device()).horizontalAdvance(amount) + 4;
    const int left = box.rect.right() + kGap;
    const int right = opt.rect.right() - kPadding;
    const int top = opt.rect.top() + kPadding;

    const QRect amountRect(right - amountWidth, top, amountWidth, bodyHeight);
    const bool positive = index.data(HeldBackRowsModel::positiveRole).toBool();
    const QColor amountColor = (opt.state & QStyle::State_Selected) ? textColor(opt, false)
                               : positive                         ? opt.palette.color(QPalette::Highlight)
                                                                  : opt.palette.color(QPalette::Text);
    drawLine(painter, amountRect, amountFont, amountColor, amount, Qt::AlignRight);

    const int textWidth = std::max(0, amountRect.left() - kGap - left);
    drawLine(painter, QRect(left, top, textWidth, bodyHeight), body, textColor(opt, false),
             index.data(Qt::DisplayRole).toString());
    const QString existing = index.data(HeldBackRowsModel::existingRole).toString();
    if (!existing.isEmpty()) {
        drawLine(painter, QRect(left, top + bodyHeight + kLineSpacing, textWidth, captionHeight), caption,
                 textColor(opt, true), existing);
    }
    painter->restore();
}

QSize HeldBackRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    const int height = 2 * kPadding + QFontMetrics(bodyFont(option)).height() + kLineSpacing +
                       QFontMetrics(Theme::captionFont()).height();
    return {240, height};
}

bool HeldBackRowDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) {
    if (!(index.flags() & Qt::ItemIsUserCheckable) || !(index.flags() & Qt::ItemIsEnabled)) return false;
    bool toggle = false;
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // Taken here so that the release, which turns the switch, is the only thing a click does.
            return mouse->button() == Qt::LeftButton && option.rect.contains(mouse->position().toPoint());
        }
        case QEvent::MouseButtonRelease: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            toggle = mouse->button() == Qt::LeftButton && option.rect.contains(mouse->position().toPoint());
            break;
        }
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            toggle = key == Qt::Key_Space || key == Qt::Key_Select;
            break;
        }
        default:
            break;
    }
    if (!toggle) return false;
    const bool on = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    return model->setData(index, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

// --- Drawing an unreadable row ------------------------------------------------------------------------------

void RowIssueDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    opt.text.clear();
    painter->save();
    paintBackground(painter, opt);

    const QFont body = bodyFont(opt);
    const QFont mono = monospacedCaption();
    const QFontMetrics monoMetrics(mono);
    const int bodyHeight = QFontMetrics(body).height();
    const int left = opt.rect.left() + kPadding;
    const int width = std::max(0, opt.rect.width() - 2 * kPadding);
    int top = opt.rect.top() + kPadding;
    drawLine(painter, QRect(left, top, width, bodyHeight), body, textColor(opt, false),
             index.data(Qt::DisplayRole).toString());
    top += bodyHeight + kLineSpacing;

    // The raw line wraps over at most two lines; what does not fit ends the second line with an ellipsis.
    const QString raw = index.data(RowIssuesModel::rawTextRole).toString();
    QTextLayout layout(raw, mono);
    QTextOption wrapping;
    wrapping.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(wrapping);
    layout.beginLayout();
    QTextLine first = layout.createLine();
    QTextLine second;
    if (first.isValid()) {
        first.setLineWidth(width);
        second = layout.createLine();
        if (second.isValid()) second.setLineWidth(width);
    }
    layout.endLayout();
    painter->setPen(textColor(opt, true));
    painter->setFont(mono);
    if (first.isValid()) {
        painter->drawText(QRect(left, top, width, monoMetrics.height()), Qt::AlignLeft | Qt::TextSingleLine,
                          raw.mid(first.textStart(), first.textLength()));
    }
    if (second.isValid()) {
        const QString rest = raw.mid(second.textStart()).replace('\n', ' ');
        painter->drawText(QRect(left, top + monoMetrics.height(), width, monoMetrics.height()),
                          Qt::AlignLeft | Qt::TextSingleLine, monoMetrics.elidedText(rest, Qt::ElideRight, width));
    }
    painter->restore();
}

QSize RowIssueDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    const int height = 2 * kPadding + QFontMetrics(bodyFont(option)).height() + kLineSpacing +
                       2 * QFontMetrics(monospacedCaption()).height();
    return {240, height};
}

// --- The list -----------------------------------------------------------------------------------------------

ImportRowList::ImportRowList(int visibleRows, QWidget* parent) : QListView(parent), visibleRows_(visibleRows) {
    setUniformItemSizes(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTextElideMode(Qt::ElideRight);
    auto* copy = new QAction(QStringLiteral("Copy"), this);
    copy->setShortcut(QKeySequence::Copy);
    copy->setShortcutContext(Qt::WidgetShortcut);
    connect(copy, &QAction::triggered, this, [this] { copySelection(); });
    addAction(copy);
}

QSize ImportRowList::sizeHint() const {
    const int rows = model() ? std::min(model()->rowCount(), visibleRows_) : 0;
    const int rowHeight = model() && model()->rowCount() > 0 ? sizeHintForRow(0) : 0;
    return {QListView::sizeHint().width(), rows * rowHeight + 2 * frameWidth()};
}

QSize ImportRowList::minimumSizeHint() const { return {100, sizeHint().height()}; }

QString ImportRowList::selectedText() const {
    if (!selectionModel()) return {};
    QModelIndexList selected = selectionModel()->selectedIndexes();
    std::sort(selected.begin(), selected.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QStringList parts;
    for (const QModelIndex& index : selected) {
        QString text = index.data(Qt::DisplayRole).toString();
        const QString raw = index.data(RowIssuesModel::rawTextRole).toString();
        if (!raw.isEmpty()) text += '\n' + raw;
        parts << text;
    }
    return parts.join('\n');
}

void ImportRowList::copySelection() const {
    const QString text = selectedText();
    if (!text.isEmpty()) QApplication::clipboard()->setText(text);
}

void ImportRowList::contextMenuEvent(QContextMenuEvent* event) {
    if (selectedText().isEmpty()) return;
    QMenu menu(this);
    menu.addAction(QStringLiteral("Copy"), this, [this] { copySelection(); });
    menu.exec(event->globalPos());
}

}  // namespace mossbridge
