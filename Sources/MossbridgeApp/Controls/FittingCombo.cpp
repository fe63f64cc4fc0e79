#include "Controls/FittingCombo.h"

#include <algorithm>

#include <QAbstractItemModel>
#include <QEvent>
#include <QSet>
#include <QSignalBlocker>
#include <QStyleOptionComboBox>
#include <QStylePainter>

namespace mossbridge {

namespace {

// The label of a combo box is drawn a pixel in from each side of its field (QCommonStyle's CE_ComboBoxLabel), after
// its icon and a gap of four.
constexpr int kLabelInset = 2;
constexpr int kIconGap = 4;

}  // namespace

FittingCombo::FittingCombo(QWidget* parent) : QComboBox(parent) {
    connect(this, &QComboBox::currentIndexChanged, this, [this] { updateTip(); });
    connect(this, &QComboBox::currentTextChanged, this, [this] { updateTip(); });
    QAbstractItemModel* items = model();
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(items, signal, this, [this] { refit(); });
    connect(items, &QAbstractItemModel::dataChanged, this, [this] { refit(); });
    connect(items, &QAbstractItemModel::modelReset, this, [this] { refit(); });
}

void FittingCombo::syncItems(int ownRows, const std::vector<Named>& named) {
    const QSignalBlocker quiet(this);
    QSet<QString> wanted;
    for (const Named& item : named) wanted.insert(item.key);
    // The rows of records no longer offered go first, from the end, so that the rows before keep their places.
    for (int row = count() - 1; row >= ownRows; --row) {
        if (!wanted.contains(itemData(row).toString())) removeItem(row);
    }
    for (std::size_t i = 0; i < named.size(); ++i) {
        const int row = ownRows + static_cast<int>(i);
        const Named& item = named[i];
        if (row < count() && itemData(row).toString() == item.key) {
            if (itemText(row) != item.name) setItemText(row, item.name);
            continue;
        }
        // Moved within the list (the ledger's order changed), or new.
        const int at = findData(item.key);
        if (at > row) removeItem(at);
        insertItem(row, item.name, item.key);
    }
    while (count() > ownRows + static_cast<int>(named.size())) removeItem(count() - 1);
}

void FittingCombo::fitToItems(int designed) {
    designed_ = designed;
    refit();
}

int FittingCombo::widthFor(const QString& text) const {
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // The field takes what the frame and arrow leave, whatever the width; measured at a width wide enough for both.
    // (A combo's own size hint, not one a subclass builds from this width.)
    option.rect = QRect(0, 0, 1000, std::max(height(), QComboBox::sizeHint().height()));
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    int needed = fontMetrics().horizontalAdvance(text) + kLabelInset + (option.rect.width() - field.width());
    if (!option.currentIcon.isNull()) needed += iconSize().width() + kIconGap;
    return needed;
}

int FittingCombo::textRoom() const {
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    int room = field.width() - kLabelInset;
    if (!option.currentIcon.isNull()) room -= iconSize().width() + kIconGap;
    return std::max(0, room);
}

QString FittingCombo::shownText() const {
    const QString text = currentText();
    if (isEditable() || text.isEmpty()) return text;
    return fontMetrics().elidedText(text, Qt::ElideMiddle, textRoom());
}

bool FittingCombo::event(QEvent* event) {
    // An item chosen with the combo's signals blocked has its tooltip brought up to date before it shows.
    if (event->type() == QEvent::ToolTip) updateTip();
    return QComboBox::event(event);
}

void FittingCombo::paintEvent(QPaintEvent*) {
    updateTip();
    // QComboBox's own drawing, with the chosen text as shown.
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    if (currentIndex() < 0 && !placeholderText().isEmpty()) {
        option.palette.setBrush(QPalette::ButtonText, option.palette.placeholderText());
        option.currentText = placeholderText();
    }
    if (!isEditable())
        option.currentText = fontMetrics().elidedText(option.currentText, Qt::ElideMiddle, textRoom());
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

void FittingCombo::resizeEvent(QResizeEvent* event) {
    QComboBox::resizeEvent(event);
    updateTip();
}

void FittingCombo::changeEvent(QEvent* event) {
    QComboBox::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) refit();
}

void FittingCombo::refit() {
    if (designed_ >= 0) {
        int width = designed_;
        for (int row = 0; row < count(); ++row) width = std::max(width, widthFor(itemText(row)));
        if (placeholderText().size() > 0) width = std::max(width, widthFor(placeholderText()));
        if (width != minimumWidth() || width != maximumWidth()) setFixedWidth(width);
    }
    updateTip();
}

void FittingCombo::updateTip() {
    // A tooltip set from outside since the last shortened text is the combo's own.
    if (toolTip() != shownTip_) ownTip_ = toolTip();
    const QString text = currentText();
    const bool shortened = !isEditable() && !text.isEmpty() && shownText() != text;
    shownTip_ = shortened ? text : ownTip_;
    if (toolTip() != shownTip_) setToolTip(shownTip_);
}

}  // namespace mossbridge
