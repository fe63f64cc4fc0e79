#include "Import/ImportStyle.h"

#include <utility>

#include "Appearance/LedgerStyle.h"
#include "Appearance/LiveInk.h"
#include "Appearance/StyledViews.h"
#include "Appearance/Theme.h"

#include <QLocale>
#include <QApplication>
#include <QPalette>
#include <QLayout>
#include <QVBoxLayout>

namespace mossbridge::ImportStyle {

QColor accent(const QWidget* widget) {
    return (widget ? widget->palette() : QPalette()).color(QPalette::Highlight);
}

QColor secondary(const QWidget* widget) {
    return (widget ? widget->palette() : QPalette()).color(QPalette::PlaceholderText);
}

QColor orange() { return Theme::orange(); }
QColor red() { return Theme::red(); }

void setInk(QWidget* widget, Ink ink) {
    if (!widget) return;
    // Palette roles follow the palette by themselves; the orange is no role, so it is asked for again after
    // every change. Every role text may be drawn in is inked, for labels, buttons and check boxes alike.
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        switch (ink) {
            case Ink::primary:
                clearInk(widget, role);
                break;
            case Ink::accent:
                mossbridge::setInk(widget, [widget] { return QApplication::palette(widget).color(QPalette::Highlight); },
                                   role);
                break;
            case Ink::secondary:
                mossbridge::setInk(
                    widget, [widget] { return QApplication::palette(widget).color(QPalette::PlaceholderText); }, role);
                break;
            case Ink::orange:
                mossbridge::setInk(widget, [] { return Theme::orange(); }, role);
                break;
        }
    }
}

QColor inkColor(const QWidget* widget, Ink ink) {
    const QPalette palette = widget ? widget->palette() : QApplication::palette();
    switch (ink) {
        case Ink::primary:
            return palette.color(QPalette::WindowText);
        case Ink::accent:
            return palette.color(QPalette::Highlight);
        case Ink::secondary:
            return palette.color(QPalette::PlaceholderText);
        case Ink::orange:
            return Theme::orange();
    }
    return palette.color(QPalette::WindowText);
}

QString glyph(std::string_view symbolName) { return Theme::symbolText(symbolName); }

QLabel* symbolLabel(std::string_view symbolName, int pixelSize, Ink ink, QWidget* parent) {
    auto* label = new QLabel(glyph(symbolName), parent);
    label->setFont(Theme::symbolFont(pixelSize));
    setInk(label, ink);
    label->setAccessibleName(QString::fromLatin1(symbolName.data(), static_cast<int>(symbolName.size())));
    return label;
}

void discard(QWidget* widget) {
    if (!widget) return;
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}

void clearLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        discard(item->widget());
        if (QLayout* inner = item->layout()) clearLayout(inner);
        delete item;
    }
}

QLabel* caption(const QString& text, QWidget* parent) {
    // Its height is the one its text needs at the width it is given (a layout asks for it): its size hint, measured
    // at a narrower width, is no floor, or each caption would keep lines of empty room under it. (`Caption`'s own
    // policy: one set here by hand would drop its height for width until its text changes.)
    return new Caption(text, parent);
}

ErrorLabel* errorLabel(const QString& text, QWidget* parent) {
    auto* label = new ErrorLabel(text, parent);
    label->setObjectName("errorLabel");
    return label;
}

QPushButton* accentButton(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    AccentButtonStyle::apply(button);
    return button;
}

QString count(std::int64_t n) { return QLocale(QLocale::English, QLocale::UnitedStates).toString(qint64(n)); }

QString money(Cents cents, std::string_view currency) {
    return QString::fromStdString(Money::format(cents, currency, false, false));
}

QLabel* moneyLabel(Cents cents, std::string_view currency, QWidget* parent) {
    return new MoneyText(cents, QString::fromUtf8(currency.data(), qsizetype(currency.size())), true, parent);
}

Disclosure::Disclosure(const QString& title, std::function<QWidget*()> makeContent, QWidget* parent)
    : QWidget(parent), toggle_(new DisclosureButton(title, this)), makeContent_(std::move(makeContent)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(toggle_, 0, Qt::AlignLeft);
    connect(toggle_, &QToolButton::toggled, this, [this](bool open) { setOpen(open); });
}

bool Disclosure::isOpen() const { return toggle_->isChecked(); }

void Disclosure::setOpen(bool open) {
    if (toggle_->isChecked() != open) toggle_->setChecked(open);
    if (open && !content_ && makeContent_) {
        content_ = makeContent_();
        content_->setParent(this);
        static_cast<QVBoxLayout*>(layout())->addWidget(content_);
    }
    if (content_) content_->setVisible(open);
}

}  // namespace mossbridge::ImportStyle
