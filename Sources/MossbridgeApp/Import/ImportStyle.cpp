#include "Import/ImportStyle.h"

#include <utility>

#include <QPalette>
#include <QLayout>
#include <QVBoxLayout>

namespace mossbridge::ImportStyle {

QFont serifFont(int pixelSize) {
    QFont font;
    font.setFamilies({"Noto Serif", "DejaVu Serif"});
    font.setPixelSize(pixelSize);
    return font;
}

QFont textFont(int pixelSize, QFont::Weight weight) {
    QFont font;
    font.setFamilies({"Inter", "DejaVu Sans"});
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

QColor accent(const QWidget* widget) {
    return (widget ? widget->palette() : QPalette()).color(QPalette::Highlight);
}

QColor secondary(const QWidget* widget) {
    return (widget ? widget->palette() : QPalette()).color(QPalette::PlaceholderText);
}

QColor orange() { return QColor(0xE8, 0x8A, 0x1A); }
QColor red() { return QColor(0xD9, 0x3F, 0x3F); }

QString glyph(std::string_view symbolName) {
    static const std::pair<std::string_view, const char*> kGlyphs[] = {
        {"tray.and.arrow.down", "move_to_inbox"},
        {"doc.text", "description"},
        {"checkmark.circle.fill", "check_circle"},
        {"hand.raised", "back_hand"},
        {"xmark.circle.fill", "cancel"},
        {"clock.arrow.circlepath", "history"},
        {"sparkles", "auto_awesome"},
        {"building.columns", "account_balance"},
        {"banknote", "payments"},
        {"creditcard", "credit_card"},
        {"wallet.bifold", "account_balance_wallet"},
    };
    for (const auto& [name, ligature] : kGlyphs) {
        if (name == symbolName) return QString::fromLatin1(ligature);
    }
    return {};
}

QLabel* symbolLabel(std::string_view symbolName, int pixelSize, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(glyph(symbolName), parent);
    QFont font("Material Icons");
    font.setPixelSize(pixelSize);
    label->setFont(font);
    setTextColor(label, color);
    label->setAccessibleName(QString::fromLatin1(symbolName.data(), static_cast<int>(symbolName.size())));
    return label;
}

void setTextColor(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    palette.setColor(QPalette::ButtonText, color);
    widget->setPalette(palette);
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
    auto* label = new QLabel(text, parent);
    label->setFont(textFont(12));
    label->setWordWrap(true);
    setTextColor(label, secondary(label));
    return label;
}

QLabel* errorLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setObjectName("errorLabel");
    setTextColor(label, red());
    return label;
}

QPushButton* accentButton(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    const QColor color = accent(button);
    button->setStyleSheet(QString("QPushButton { background: %1; color: white; border: none; border-radius: 6px; "
                                  "padding: 6px 14px; font-weight: 600; }"
                                  "QPushButton:disabled { background: rgba(%2, %3, %4, 90); }")
                              .arg(color.name())
                              .arg(color.red())
                              .arg(color.green())
                              .arg(color.blue()));
    return button;
}

QString money(Cents cents, std::string_view currency) {
    return QString::fromStdString(Money::format(cents, currency, false, false));
}

QLabel* moneyLabel(Cents cents, std::string_view currency, QWidget* parent) {
    auto* label = new QLabel(money(cents, currency), parent);
    QFont font = label->font();
    font.setStyleHint(QFont::Monospace);
    label->setFont(font);
    if (cents > 0) setTextColor(label, accent(label));
    return label;
}

Disclosure::Disclosure(const QString& title, std::function<QWidget*()> makeContent, QWidget* parent)
    : QWidget(parent), toggle_(new QToolButton(this)), makeContent_(std::move(makeContent)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    toggle_->setText(title);
    toggle_->setCheckable(true);
    toggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toggle_->setArrowType(Qt::RightArrow);
    toggle_->setAutoRaise(true);
    layout->addWidget(toggle_);
    connect(toggle_, &QToolButton::toggled, this, [this](bool open) { setOpen(open); });
}

bool Disclosure::isOpen() const { return toggle_->isChecked(); }

void Disclosure::setOpen(bool open) {
    if (toggle_->isChecked() != open) toggle_->setChecked(open);
    toggle_->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    if (open && !content_ && makeContent_) {
        content_ = makeContent_();
        content_->setParent(this);
        static_cast<QVBoxLayout*>(layout())->addWidget(content_);
    }
    if (content_) content_->setVisible(open);
}

}  // namespace mossbridge::ImportStyle
