/*
 * Draws the section list with its Review count and, around it, the title, the demo tag, the
 * plugged-in widgets and the privacy footer. The runtime owns the chosen section: a click or an
 * arrow key only calls `setSection`, and the rows change when `sectionChanged` comes back to
 * `refreshSelection`. Ledger changes that touch transactions reach the Review row through
 * `refreshCount`. The sidebar's minimum width follows its content through `fitWidth`, between two
 * fixed limits.
 */
#include "Shell/Sidebar.h"

#include <algorithm>

#include <QAccessible>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include "Appearance/FocusFrame.h"
#include "Appearance/LiteralText.h"
#include "Appearance/StyledViews.h"
#include "Appearance/Theme.h"
#include "Runtime/LedgerRuntime.h"
#include "Shell/RoleLabel.h"
#include "Shell/ShellExtensions.h"
#include "Shell/ShellStyle.h"

namespace mossbridge {

namespace {

// A plain mark for when no skin artwork is installed: a rounded square in the accent colour with a serif "M".
class PlainMark : public QWidget {
public:
    PlainMark(int size, QWidget* parent) : QWidget(parent), size_(size) { setFixedSize(size, size); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        const double radius = 0.23 * size_;
        shape.addRoundedRect(QRectF(0, 0, size_, size_), radius, radius);
        painter.fillPath(shape, palette().color(QPalette::Highlight));
        painter.setPen(palette().color(QPalette::HighlightedText));
        // Whole-number arithmetic: the sidebar's mark of 38 gets a font size of 22 (228 / 10).
        painter.setFont(Theme::serifFont(size_ * 6 / 10, QFont::DemiBold));
        painter.drawText(rect(), Qt::AlignCenter, "M");
    }

private:
    int size_;
};

// The Review count beside its row's title: the caption font, bold.
QFont countFont() { return Theme::withWeight(Theme::captionFont(), QFont::Bold); }

}  // namespace

SidebarRow::SidebarRow(AppSection section, QWidget* parent) : QAbstractButton(parent), section_(section) {
    // The length is passed with the characters, so the raw value need not end in a null character.
    setObjectName(QString::fromLatin1(rawValue(section).data(), static_cast<qsizetype>(rawValue(section).size())));
    // The button's text reads mnemonics ("Rules & Merchants" would take Alt+Space); the row draws its title.
    setText(literalText(label(section)));
    setCheckable(false);
    setCursor(Qt::PointingHandCursor);
    // The accessible name takes the plain label, not the text prepared for mnemonics above.
    setAccessibleName(label(section));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::ClickFocus);
    setFont(Theme::sectionRowFont(false));
}

void SidebarRow::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    // Only the selected row can be reached with Tab, which makes the whole list one Tab stop; the
    // arrow keys move within it. The other rows still take the focus when clicked.
    setFocusPolicy(selected ? Qt::StrongFocus : Qt::ClickFocus);
    // The title is drawn in the row's own font: semibold while selected.
    setFont(Theme::sectionRowFont(selected));
    setAccessibleDescription(selected ? "selected" : QString());
    update();
}

void SidebarRow::setCount(std::size_t count) {
    if (count == count_) return;
    count_ = count;
    // The count is part of `sizeHint`, so a repaint alone would leave the row's old size in the
    // layout.
    updateGeometry();
    update();
}

QString SidebarRow::title() const { return label(section_); }

QSize SidebarRow::sizeHint() const {
    // Wide enough for the title in the selected (semibold) weight, so selecting a row never cuts it.
    const QFontMetrics metrics(Theme::sectionRowFont(true));
    // Mirrors the layout in `paintEvent`: margin, symbol, gap, title, then a gap and the count if
    // there is one, and the margin. A change to one has to be made in the other.
    int width = kMargin + kSymbolWidth + kGap + metrics.horizontalAdvance(title()) + kMargin;
    if (count_ > 0) width += kGap + QFontMetrics(countFont()).horizontalAdvance(QString::number(count_));
    // The 24 is the 12 above and the 12 below that `paintEvent` takes off; the 22 keeps room for
    // the symbol when the title's font is low.
    return {width, std::max(metrics.height(), 22) + 24};
}

QSize SidebarRow::minimumSizeHint() const { return sizeHint(); }

void SidebarRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (selected_) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 8, 8);
        painter.fillPath(shape, palette().color(QPalette::Highlight));
    }
    const QColor ink = selected_ ? QColor(Qt::white) : palette().color(QPalette::WindowText);
    painter.setPen(ink);

    QRect area = rect().adjusted(kMargin, 12, -kMargin, -12);
    painter.setFont(Theme::symbolFont(18));
    painter.drawText(QRect(area.left(), area.top(), kSymbolWidth, area.height()), Qt::AlignCenter,
                     ShellStyle::symbolGlyph(symbolName(section_)));

    const QFont titleFont = font();
    painter.setFont(titleFont);
    QRect titleArea = area.adjusted(kSymbolWidth + kGap, 0, 0, 0);
    // The count is measured first and keeps its full width at the right edge; the title gets what
    // is left and is cut with an ellipsis. A count of 0 is not drawn and takes no room.
    if (count_ > 0) {
        const QString number = QString::number(count_);
        const QFont count = countFont();
        const int width = QFontMetrics(count).horizontalAdvance(number);
        painter.save();
        painter.setFont(count);
        painter.drawText(QRect(area.right() - width, area.top(), width, area.height()),
                         Qt::AlignRight | Qt::AlignVCenter, number);
        painter.restore();
        titleArea.setRight(area.right() - width - kGap);
    }
    painter.drawText(titleArea, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QFontMetrics(titleFont).elidedText(title(), Qt::ElideRight, titleArea.width()));
    // Painted last so the selection's fill does not cover it, and told which colour lies beneath
    // it.
    FocusFrame::paint(painter, *this, rect().adjusted(3, 3, -3, -3),
                      selected_ ? palette().color(QPalette::Highlight) : palette().color(QPalette::Window));
}

void SidebarRow::keyPressEvent(QKeyEvent* event) {
    // The keypad flag is ignored because the Enter key of the number pad carries it. With any
    // other modifier the key goes on to the base class.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)) {
        // The row does not know its neighbours; the sidebar turns -1 or 1 into a section in
        // `step`.
        emit stepped(event->key() == Qt::Key_Up ? -1 : 1);
        event->accept();
        return;
    }
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        // A held key clicks once. Its repeats are still accepted, so they do not travel on to the
        // parent widget.
        if (!event->isAutoRepeat()) click();
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

Sidebar::Sidebar(LedgerRuntime& runtime, QWidget* parent) : QWidget(parent), runtime_(runtime) {
    setObjectName("sidebar");
    setMinimumWidth(kMinimumWidth);
    setMaximumWidth(kMaximumWidth);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout();
    header->setContentsMargins(20, 24, 20, 30);
    header->setSpacing(10);
    // The plain mark stands in both when no factory is installed and when the factory returns
    // null.
    QWidget* mark = ShellExtensions::makeSidebarWidget(ShellExtensions::SidebarSlot::brandMark, runtime_, this);
    header->addWidget(mark ? mark : new PlainMark(38, this));
    auto* name = new QLabel("Mossbridge", this);
    name->setFont(Theme::sidebarTitleFont());
    header->addWidget(name, 1);
    column->addLayout(header);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // With no sideways scrolling, a row wider than the sidebar could not be brought into sight,
    // which is why `neededWidth` measures the rows. Hiding the vertical bar still leaves the list
    // scrollable with the wheel in a low window.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    auto* list = new QWidget(scroll);
    list->setObjectName("sectionList");
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(kListMargin, 0, kListMargin, 0);
    rows->setSpacing(5);
    for (AppSection section : kAllSections) {
        auto* row = new SidebarRow(section, list);
        rows_[section] = row;
        rows->addWidget(row);
        // The row is not marked as selected here, so a section chosen elsewhere and one chosen by
        // a click take the same path.
        connect(row, &QAbstractButton::clicked, this, [this, section] { runtime_.setSection(section); });
        connect(row, &SidebarRow::stepped, this, [this, section](int by) { step(section, by); });
    }
    rows->addStretch(1);
    scroll->setWidget(list);
    // The viewport and the list stay unfilled so that the background painted by
    // `Sidebar::paintEvent` shows through. This comes after `setWidget`, which turns the list's
    // filling on.
    scroll->viewport()->setAutoFillBackground(false);
    list->setAutoFillBackground(false);
    column->addWidget(scroll, 1);

    if (runtime_.isDemo()) {
        auto* tagRow = new QHBoxLayout();
        tagRow->setContentsMargins(20, 0, 20, 0);
        // In the skin's accent, read at every paint: the light accent of a dark skin reads on its dark sidebar.
        demoTag_ = new Badge("Demo workspace", &Theme::accent, this);
        demoTag_->setObjectName("demoTag");
        tagRow->addWidget(demoTag_);
        tagRow->addStretch(1);
        column->addLayout(tagRow);
    }

    // The row is made only for a real widget, so an empty slot leaves no blank margins behind.
    if (QWidget* appearance =
            ShellExtensions::makeSidebarWidget(ShellExtensions::SidebarSlot::appearanceButton, runtime_, this)) {
        auto* appearanceRow = new QHBoxLayout();
        appearanceRow->setContentsMargins(12, 12, 12, 0);
        appearanceRow->addWidget(appearance);
        column->addLayout(appearanceRow);
    }

    auto* footer = new QVBoxLayout();
    footer->setContentsMargins(20, 20, 20, 20);
    footer->setSpacing(8);
    auto* privacy = new QHBoxLayout();
    privacy->setSpacing(6);
    auto* shield = new QLabel(ShellStyle::symbolGlyph("lock.shield"), this);
    shield->setFont(Theme::symbolFont(16));
    privacy->addWidget(shield);
    auto* onThisComputer = new QLabel("On this computer", this);
    onThisComputer->setFont(Theme::calloutFont());
    privacy->addWidget(onThisComputer);
    privacy->addStretch(1);
    footer->addLayout(privacy);
    auto* caption = new RoleLabel("Your financial data stays private.", QPalette::PlaceholderText, this);
    caption->setFont(Theme::captionFont());
    caption->setWordWrap(true);
    footer->addWidget(caption);
    if (QWidget* badge =
            ShellExtensions::makeSidebarWidget(ShellExtensions::SidebarSlot::footerBadge, runtime_, this)) {
        footer->addWidget(badge);
    }
    column->addLayout(footer);

    connect(&runtime_, &LedgerRuntime::sectionChanged, this, &Sidebar::refreshSelection);
    connect(&runtime_, &LedgerRuntime::ledgerChanged, this, [this] {
        // Only transactions make the count; a save of anything else leaves the sidebar alone.
        if (runtime_.lastChange().touches(RecordKind::transaction)) refreshCount();
    });
    // The signals report later changes only, so the first selection and count are set here, once
    // all the rows exist.
    refreshSelection();
    refreshCount();
    fitWidth();
}

int Sidebar::neededWidth() const {
    int needed = layout() ? layout()->minimumSize().width() : 0;
    // The scroll area does not pass its rows' widths on to the column's layout, so each row is
    // measured here, with the list's margin on both sides.
    for (const auto& [section, row] : rows_) needed = std::max(needed, kListMargin + row->sizeHint().width() + kListMargin);
    return needed;
}

void Sidebar::fitWidth() {
    // Past the upper limit the sidebar stops growing and the rows cut their titles instead.
    const int width = std::clamp(neededWidth(), kMinimumWidth, kMaximumWidth);
    // An unchanged width is left alone, so answering a `LayoutRequest` settles once the width
    // fits.
    if (width != minimumWidth()) setMinimumWidth(width);
}

bool Sidebar::event(QEvent* event) {
    // A longer count, a status line that changed or a new font asks for room again.
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::FontChange ||
        event->type() == QEvent::StyleChange) {
        fitWidth();
    }
    return QWidget::event(event);
}

void Sidebar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::AlternateBase));
}

void Sidebar::refreshSelection() {
    bool hadFocus = false;
    for (auto& [section, row] : rows_) {
        // Noted for every row before the focus moves, since the row that has it may come before or
        // after the newly selected one. When no row has the focus, as while a field of the screen
        // is in use, it stays where it is.
        hadFocus = hadFocus || row->hasFocus();
        row->setSelected(section == runtime_.section());
    }
    // The focus stays on the selected row, however the section was chosen.
    if (hadFocus) rows_.at(runtime_.section())->setFocus(Qt::OtherFocusReason);
}

void Sidebar::step(AppSection from, int step) {
    // The keys show where the focus is, even after a click put it in the list and at either end of it.
    window()->setAttribute(Qt::WA_KeyboardFocusChange);
    // Setting the attribute does not repaint anything by itself; at either end of the list no
    // selection change follows to do it.
    rows_.at(from)->update();
    const auto* at = std::find(kAllSections.begin(), kAllSections.end(), from);
    const auto index = (at - kAllSections.begin()) + step;
    // The list does not wrap: Up on the first section gives -1 and Down on the last gives the
    // list's size, and both leave the section as it is.
    if (index < 0 || index >= static_cast<std::ptrdiff_t>(kAllSections.size())) return;
    // The focus follows without further work here: `refreshSelection` finds it on the old row and
    // moves it to the new one.
    runtime_.setSection(kAllSections[static_cast<std::size_t>(index)]);
}

void Sidebar::refreshCount() {
    // `at` throws for a section without a row, so Review has to stay in `kAllSections`.
    rows_.at(AppSection::review)->setCount(runtime_.reviewCount());
    // Called directly because the wider row sits inside the scroll area, whose rows the column's
    // layout does not count.
    fitWidth();
}

}  // namespace mossbridge
