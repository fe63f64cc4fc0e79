#include "Review/ReviewWidgets.h"

#include <QApplication>
#include <QFont>
#include <QFrame>
#include <QMessageBox>
#include <QPalette>
#include <QPushButton>
#include <QScrollBar>

namespace mossbridge::ReviewUI {

QString secondaryColorName() {
    // Halfway between the text and the window colour: readable in light and dark alike.
    const QPalette palette = QApplication::palette();
    const QColor text = palette.color(QPalette::WindowText);
    const QColor window = palette.color(QPalette::Window);
    return QColor((text.red() * 55 + window.red() * 45) / 100, (text.green() * 55 + window.green() * 45) / 100,
                  (text.blue() * 55 + window.blue() * 45) / 100)
        .name();
}

QLabel* caption(const QString& text, QWidget* parent) {
    auto* label = secondary(text, parent);
    label->setWordWrap(true);
    return label;
}

QLabel* secondary(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(11);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(secondaryColorName()));
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel* textLine(const QString& text, int pixelSize, bool bold, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(bold ? QFont::DemiBold : QFont::Normal);
    label->setFont(font);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel* money(Cents cents, std::string_view currency, bool colored, QWidget* parent) {
    auto* label = textLine(q(Money::format(cents, currency)), 13, false, parent);
    if (colored && cents > 0) {
        label->setStyleSheet(
            QStringLiteral("color: %1;").arg(QApplication::palette().color(QPalette::Highlight).name()));
    }
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

QGroupBox* sectionBox(const QString& title, int spacing, QWidget* parent) {
    auto* box = new QGroupBox(title, parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(8, 4, 8, 4);
    column->setSpacing(spacing);
    column->setAlignment(Qt::AlignTop);
    return box;
}

QVBoxLayout* columnOf(QGroupBox* box) { return static_cast<QVBoxLayout*>(box->layout()); }

QWidget* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

QString warningColorName() { return QStringLiteral("#d9730d"); }

bool confirm(QWidget* parent, const QString& title, const QString& text, const QString& action) {
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::NoButton, parent);
    box.setObjectName(QStringLiteral("confirmation"));
    QPushButton* go = box.addButton(action, QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == go;
}

PageFrame::PageFrame(const QString& title, const QString& subtitle, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 0);
    layout->setSpacing(4);
    auto* heading = textLine(title, 28, false, this);
    QFont serif = heading->font();
    serif.setFamilies({QStringLiteral("Noto Serif"), QStringLiteral("DejaVu Serif")});
    heading->setFont(serif);
    heading->setObjectName(QStringLiteral("pageTitle"));
    layout->addWidget(heading);
    auto* sub = caption(subtitle, this);
    QFont subFont = sub->font();
    subFont.setPixelSize(13);
    sub->setFont(subFont);
    layout->addWidget(sub);
    layout->addSpacing(10);
    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(scroll_, 1);
}

void PageFrame::setContent(QWidget* content) {
    const int position = scroll_->verticalScrollBar()->value();
    QWidget* old = scroll_->takeWidget();
    scroll_->setWidget(content);
    content_ = content;
    if (old) old->deleteLater();
    scroll_->verticalScrollBar()->setValue(position);
}

}  // namespace mossbridge::ReviewUI
