/*
 * Paints the appearance controls and carries each choice to the shared skin store and back. A
 * click or an arrow key raises a signal, choose() writes the changed preference, and the store's
 * own signals call AppearanceChoices::refresh, which brings the controls into line. The chooser
 * therefore never sets its own selection, and the dots look up the store each time they paint. The
 * button builds its popup on first use, keeps it for later openings and watches its show and hide
 * events to repaint itself.
 */
#include "Appearance/AppearanceMenu.h"

#include <iterator>

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "Appearance/FocusFrame.h"
#include "Appearance/SkinStore.h"
#include "Appearance/StyledViews.h"
#include "Appearance/Theme.h"

namespace mossbridge {

namespace {

// The length is passed along because a string_view need not end in a null character.
QString qText(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

QColor withAlpha(QColor color, qreal alpha) {
    color.setAlphaF(float(alpha));
    return color;
}

// The store's preference at the moment of the click, with one field replaced.
template <typename Change>
void choose(Change change) {
    // `next` starts as a copy of the whole preference, so picking Dark, for example, leaves the
    // skin and the icon switch as they were.
    SkinStore& store = SkinStore::shared();
    SkinPreference next = store.preference();
    change(next);
    store.update(next);
}

// The order must match the enum's numeric values: segmentRect places a mode by int(mode), and
// keyPressEvent uses int(selection_) as an index into this array.
constexpr AppearanceMode kSegments[] = {AppearanceMode::followMac, AppearanceMode::light, AppearanceMode::dark};

// The panel's popup. A press outside it closes it; a press on the button that opened it must not come back to the
// button, which would open the panel again at once: that click closes the panel.
class AppearancePopup : public QFrame {
public:
    AppearancePopup(QWidget* opener) : QFrame(opener, Qt::Popup), opener_(opener) {}

protected:
    void mousePressEvent(QMouseEvent* event) override {
        const QPoint global = event->globalPosition().toPoint();
        const bool onOpener = opener_ && QRect(opener_->mapToGlobal(QPoint(0, 0)), opener_->size()).contains(global);
        // Qt replays a press that closes a popup to the widget beneath it. The attribute is set
        // anew for each press, so only presses on the opener are swallowed, and before the base
        // handler, which does the closing.
        setAttribute(Qt::WA_NoMouseReplay, onOpener);
        QFrame::mousePressEvent(event);
    }

private:
    QPointer<QWidget> opener_;
};

}  // namespace

// --- Skin dot -----------------------------------------------------------------------------------------------

SkinDot::SkinDot(Skin skin, QWidget* parent) : QAbstractButton(parent), skin_(skin) {
    setToolTip(qText(Skins::tagline(skin)));
    setAccessibleName(qText(Skins::displayName(skin)));
    setFont(Theme::subheadlineFont());
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // With the small minimum hint below, this lets the three grid columns shrink evenly instead of
    // being held open by the longest name.
    setMinimumWidth(10);
}

bool SkinDot::chosen() const { return SkinStore::shared().preference().skin == skin_; }

QColor SkinDot::swatchColor() const { return Theme::color(Skins::palette(skin_, Theme::isDark()).accent); }

// The ring takes 36, the gap 6, then one line of text; paintEvent starts the label at 42 = 36 + 6,
// so change the two together.
QSize SkinDot::sizeHint() const { return {60, 36 + 6 + QFontMetrics(font()).height()}; }
QSize SkinDot::minimumSizeHint() const { return {10, sizeHint().height()}; }

void SkinDot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor swatch = swatchColor();
    // A 36-wide box centred in the dot: at width 100 it starts at 32. The disc is inset by 3,
    // which makes it 30 across. The ring's 2-wide pen runs along an inset of 1 and so covers 0 to
    // 2, leaving a 1-wide gap around the disc.
    const QRectF ring(width() / 2.0 - 18, 0, 36, 36);
    painter.setPen(Qt::NoPen);
    painter.setBrush(swatch);
    painter.drawEllipse(ring.adjusted(3, 3, -3, -3));
    // The ring is always there, clear when not chosen, so dots keep their place.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(chosen() ? swatch : QColor(Qt::transparent), 2));
    painter.drawEllipse(ring.adjusted(1, 1, -1, -1));

    QFont name = font();
    const QString text = qText(Skins::displayName(skin_));
    const int full = name.pixelSize();
    // Tries smaller sizes, one pixel at a time, down to 80%: from 11 it tries 11, 10, 9 and 8,
    // since int(8.8) is 8. If none fits, the smallest stays and elidedText shortens the name. A
    // font sized in points reports a pixel size of -1, and the loop doesn't run.
    for (int size = full; size >= int(full * 0.8); --size) {
        name.setPixelSize(size);
        if (QFontMetrics(name).horizontalAdvance(text) <= width()) break;
    }
    painter.setFont(name);
    painter.setPen(Theme::primaryText());
    const QRect label(0, 42, width(), height() - 42);
    painter.drawText(label, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
                     QFontMetrics(name).elidedText(text, Qt::ElideRight, width()));
    FocusFrame::paint(painter, *this, rect());
}

// --- Light and dark -----------------------------------------------------------------------------------------

LightDarkChooser::LightDarkChooser(QWidget* parent) : QWidget(parent) {
    setAccessibleName(QStringLiteral("Light and dark"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    // A plain QWidget takes no focus by default, and without it the arrow keys would never reach
    // keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);
}

QString LightDarkChooser::segmentText(AppearanceMode mode) {
    switch (mode) {
        case AppearanceMode::followMac: return QStringLiteral("Follow system");
        case AppearanceMode::light: return QStringLiteral("Light");
        case AppearanceMode::dark: return QStringLiteral("Dark");
    }
    return {};
}

// Changes the display without emitting chosen, so refresh can call it without sending the value
// back to the store.
void LightDarkChooser::setSelection(AppearanceMode mode) {
    if (mode == selection_) return;
    selection_ = mode;
    update();
}

QSize LightDarkChooser::sizeHint() const {
    const QFontMetrics metrics(Theme::withWeight(Theme::subheadlineFont(), QFont::Medium));
    int widest = 0;
    for (AppearanceMode mode : kSegments) widest = std::max(widest, metrics.horizontalAdvance(segmentText(mode)));
    // Every segment gets the widest text plus 12; the two terms of 4 are the two gaps between
    // segments and the 2-wide inset on both sides. A widest text of 80 gives 3 * 92 + 8 = 284.
    return {3 * (widest + 12) + 2 * 2 + 2 * 2, metrics.height() + 8 + 4};
}

// Undoes the sum in sizeHint: at width 284 the inner width is 280, a segment is (280 - 4) / 3 =
// 92, and the segments start at 2, 96 and 190. At other widths the division rounds down and leaves
// up to 2 pixels free at the right.
QRect LightDarkChooser::segmentRect(AppearanceMode mode) const {
    const QRect inner = rect().adjusted(2, 2, -2, -2);
    const int segment = (inner.width() - 2 * 2) / 3;
    const int index = int(mode);
    return QRect(inner.left() + index * (segment + 2), inner.top(), segment, inner.height());
}

void LightDarkChooser::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath track;
    track.addRoundedRect(QRectF(rect()), 7, 7);
    painter.fillPath(track, withAlpha(Theme::primaryText(), 0.07));
    for (AppearanceMode mode : kSegments) {
        const bool selected = mode == selection_;
        const QRectF area = QRectF(segmentRect(mode));
        if (selected) {
            // The shadow is half a pixel larger than the segment and half a pixel lower. It must
            // be painted before the fill, which covers all but its edge.
            QPainterPath shadow;
            shadow.addRoundedRect(area.translated(0, 0.5).adjusted(-0.5, -0.5, 0.5, 0.5), 5, 5);
            painter.fillPath(shadow, QColor(0, 0, 0, int(0.12 * 255)));
            QPainterPath fill;
            fill.addRoundedRect(area, 5, 5);
            painter.fillPath(fill, Theme::surface());
        }
        painter.setFont(Theme::withWeight(Theme::subheadlineFont(), selected ? QFont::Medium : QFont::Normal));
        painter.setPen(selected ? Theme::primaryText() : Theme::secondaryText());
        painter.drawText(area, Qt::AlignCenter | Qt::TextSingleLine, segmentText(mode));
    }
    FocusFrame::paint(painter, *this, segmentRect(selection_), Theme::surface());
}

void LightDarkChooser::keyPressEvent(QKeyEvent* event) {
    // Left and Right move the choice along the segments, as in a row of exclusive buttons.
    const int step = event->key() == Qt::Key_Left ? -1 : event->key() == Qt::Key_Right ? 1 : 0;
    // The keypad modifier is let through because macOS sets it on ordinary arrow keys. Other keys
    // and combinations go to the base class, which ignores them so that the parent can handle
    // them.
    if (step == 0 || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    const int index = int(selection_) + step;
    // The choice stops at both ends instead of wrapping round. Only the signal is sent; the
    // selection moves when the store's change comes back through refresh.
    if (index >= 0 && index < int(std::size(kSegments))) emit chosen(kSegments[std::size_t(index)]);
}

void LightDarkChooser::mouseReleaseEvent(QMouseEvent* event) {
    // A release in a gap between segments, or outside the widget after a drag, matches no segment
    // and chooses nothing.
    for (AppearanceMode mode : kSegments) {
        if (segmentRect(mode).contains(event->position().toPoint())) {
            emit chosen(mode);
            return;
        }
    }
}

// --- Switch -------------------------------------------------------------------------------------------------

ToggleSwitch::ToggleSwitch(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    // Inside the constructor this virtual call reaches ToggleSwitch's own sizeHint, not an
    // override in a subclass.
    setFixedSize(sizeHint());
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(isChecked() ? Theme::accent() : withAlpha(Theme::primaryText(), 0.18));
    painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    // At 26 by 15 the track is 25 by 14 and the knob 11 across, with 1.5 free on each side: its
    // left edge is at 2 when off and at 25.5 - 1.5 - 11 = 13 when on.
    const qreal knob = track.height() - 3;
    const qreal x = isChecked() ? track.right() - 1.5 - knob : track.left() + 1.5;
    painter.setBrush(isChecked() ? Theme::onAccent() : QColor(Qt::white));
    painter.drawEllipse(QRectF(x, track.top() + 1.5, knob, knob));
    FocusFrame::paint(painter, *this, rect(), isChecked() ? Theme::accent() : palette().color(QPalette::Window));
}

// --- Choices ------------------------------------------------------------------------------------------------

AppearanceChoices::AppearanceChoices(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(12);
    int index = 0;
    // dots_ fills in the order of allCases, which must follow the enum's values because dot() uses
    // the value as an index. The grid runs row by row: index 4 lands in row 1, column 1.
    for (Skin skin : allCases<Skin>()) {
        auto* dot = new SkinDot(skin, this);
        connect(dot, &QAbstractButton::clicked, this, [skin] { choose([skin](SkinPreference& p) { p.skin = skin; }); });
        grid->addWidget(dot, index / 3, index % 3);
        dots_.push_back(dot);
        ++index;
    }
    for (int c = 0; c < 3; ++c) grid->setColumnStretch(c, 1);
    column->addLayout(grid);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setForegroundRole(QPalette::Mid);
    column->addWidget(divider);

    auto* modes = new QVBoxLayout();
    modes->setSpacing(7);
    auto* modesTitle = new QLabel(QStringLiteral("Light and dark"), this);
    modesTitle->setFont(Theme::subheadlineFont());
    modesTitle->setForegroundRole(QPalette::PlaceholderText);
    chooser_ = new LightDarkChooser(this);
    connect(chooser_, &LightDarkChooser::chosen, this,
            [](AppearanceMode mode) { choose([mode](SkinPreference& p) { p.appearance = mode; }); });
    modes->addWidget(modesTitle);
    modes->addWidget(chooser_);
    column->addLayout(modes);

    auto* iconRow = new QHBoxLayout();
    iconRow->setSpacing(10);
    auto* iconLabel = new QLabel(QStringLiteral("App icon follows the skin"), this);
    iconLabel->setFont(Theme::calloutFont());
    iconSwitch_ = new ToggleSwitch(this);
    iconSwitch_->setAccessibleName(QStringLiteral("App icon follows the skin"));
    // toggled also fires when code calls setChecked, not just on a click, which is why refresh
    // blocks the switch's signals.
    connect(iconSwitch_, &QAbstractButton::toggled, this, [](bool on) {
        choose([on](SkinPreference& p) { p.iconFollowsSkin = on; });
    });
    iconRow->addWidget(iconLabel);
    iconRow->addStretch(1);
    iconRow->addSpacing(8);
    iconRow->addWidget(iconSwitch_);
    column->addLayout(iconRow);

    // Both signals are needed: the swatches show the accent for light or dark, so they can change
    // while the stored preference stays the same. Each connection ends when this widget is
    // destroyed.
    connect(&SkinStore::shared(), &SkinStore::preferenceChanged, this, &AppearanceChoices::refresh);
    connect(&SkinStore::shared(), &SkinStore::appearanceChanged, this, &AppearanceChoices::refresh);
    refresh();
}

// at() throws std::out_of_range for a value that has no dot.
SkinDot* AppearanceChoices::dot(Skin skin) const { return dots_.at(std::size_t(skin)); }

void AppearanceChoices::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refresh();
}

void AppearanceChoices::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ApplicationPaletteChange) refresh();
}

void AppearanceChoices::refresh() {
    const SkinPreference& preference = SkinStore::shared().preference();
    chooser_->setSelection(preference.appearance);
    {
        // Without the blocker, setChecked would emit toggled and start another store update in the
        // middle of this refresh.
        const QSignalBlocker quiet(iconSwitch_);
        iconSwitch_->setChecked(preference.iconFollowsSkin);
    }
    // The dots keep no chosen state of their own, so a repaint is what makes them read the store
    // again. The switch is repainted even when its state is unchanged, as its colours come from
    // the theme.
    for (SkinDot* dot : dots_) dot->update();
    iconSwitch_->update();
}

// --- Panel and button ---------------------------------------------------------------------------------------

AppearancePanel::AppearancePanel(QWidget* parent) : QWidget(parent) {
    // With margins of 16 on both sides, 268 is left for the choices.
    setFixedWidth(300);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(14);
    auto* title = new QLabel(QStringLiteral("Appearance"), this);
    title->setFont(Theme::headlineFont());
    choices_ = new AppearanceChoices(this);
    auto* caption = new QLabel(QStringLiteral("Settings \u2192 General has the same choices."), this);
    caption->setFont(Theme::subheadlineFont());
    caption->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(title);
    column->addWidget(choices_);
    column->addWidget(caption);
}

AppearanceButton::AppearanceButton(QWidget* parent) : QAbstractButton(parent) {
    setToolTip(QStringLiteral("Skins, light and dark, and the app icon"));
    setAccessibleName(QStringLiteral("Appearance"));
    setText(QStringLiteral("Appearance"));
    setFont(Theme::withWeight(Theme::bodyFont(), QFont::Medium));
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, &AppearanceButton::toggle);
}

QSize AppearanceButton::sizeHint() const {
    const QFontMetrics metrics(font());
    // From left to right: margin 10, symbol 18, gap 9, text, gap 9 + 6, accent dot 11, margin 10.
    // The 14 in the height is the 7 above and below that paintEvent takes off again.
    return {10 + 18 + 9 + metrics.horizontalAdvance(text()) + 9 + 6 + 11 + 10, std::max(metrics.height(), 18) + 14};
}

void AppearanceButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = Theme::accent();
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 7, 7);
    painter.fillPath(shape, withAlpha(accent, backgroundOpacity()));
    const QRect inner = rect().adjusted(10, 7, -10, -7);
    painter.setPen(accent);
    painter.setFont(Theme::symbolFont(15));
    painter.drawText(QRect(inner.left(), inner.top(), 18, inner.height()), Qt::AlignCenter,
                     Theme::symbolText("paintpalette"));
    painter.setFont(font());
    painter.drawText(QRect(inner.left() + 18 + 9, inner.top(), inner.width() - 18 - 9 - 11 - 9, inner.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
    painter.setPen(Qt::NoPen);
    painter.setBrush(accent);
    // QRect::right() is the last pixel inside the rectangle, so starting at right() - 10 makes the
    // 11-wide dot end flush with the inner edge. The added 0.5 moves from the centre pixel's edge
    // to its middle.
    painter.drawEllipse(QRectF(inner.right() - 10, inner.center().y() - 5.5 + 0.5, 11, 11));
    FocusFrame::paint(painter, *this, rect());
}

void AppearanceButton::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    hovered_ = true;
    update();
}

void AppearanceButton::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    hovered_ = false;
    update();
}

// toggle installs this filter on the popup. update() only schedules the painting, so
// backgroundOpacity sees the popup's new state, and the event still goes on to the popup.
bool AppearanceButton::eventFilter(QObject* watched, QEvent* event) {
    // The platform closes the popup on a click outside it; the button's background follows.
    if (watched == popup_ && (event->type() == QEvent::Hide || event->type() == QEvent::Show)) update();
    return QAbstractButton::eventFilter(watched, event);
}

void AppearanceButton::toggle() {
    if (isOpen()) {
        popup_->close();
        return;
    }
    if (!popup_) {
        popup_ = new AppearancePopup(this);
        // close() then only hides the popup, and the next opening reuses it with its panel. As a
        // child of the button it is destroyed with it.
        popup_->setAttribute(Qt::WA_DeleteOnClose, false);
        popup_->setFrameShape(QFrame::StyledPanel);
        popup_->setBackgroundRole(QPalette::Base);
        popup_->setAutoFillBackground(true);
        auto* layout = new QVBoxLayout(popup_);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new AppearancePanel(popup_));
        popup_->installEventFilter(this);
    }
    // Beside the sidebar: at the button's trailing edge, its top level with the button's (raised as far as the
    // screen's bottom edge needs).
    showPopupOnScreen(popup_, mapToGlobal(QPoint(width() + 8, 0)));
    update();
}

}  // namespace mossbridge
