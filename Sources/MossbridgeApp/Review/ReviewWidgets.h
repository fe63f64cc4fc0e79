#pragma once

// Small building blocks the Review and Rules & Merchants screens share: the page frame (a header over a scrolling
// column), captions, amounts, section boxes and the question asked before a change that cannot be undone.
//
// They are made of the shared styled views (Appearance/StyledViews.h) and the theme's fonts and colours, so a skin
// or light/dark change reaches them like every other screen.

#include <string>
#include <string_view>

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>

#include "Values/Money.h"

namespace mossbridge::ReviewUI {

inline QString q(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }
inline std::string s(const QString& text) { return text.toStdString(); }

// Secondary, smaller text that wraps.
QLabel* caption(const QString& text, QWidget* parent = nullptr);
// A line in the caption size and the secondary colour.
QLabel* secondary(const QString& text, QWidget* parent = nullptr);
// A line at a given pixel size and weight.
QLabel* textLine(const QString& text, int pixelSize, bool bold, QWidget* parent = nullptr);
// A symbol of the symbol font by its name, or `fallback` text when the font has no glyph for it.
QLabel* symbol(std::string_view name, int pixelSize, const QString& fallback, QWidget* parent = nullptr);
// Makes a button the primary (accent) button.
void accent(QPushButton* button);
// An amount in its own currency; money coming in shows in the accent colour when `colored`.
QLabel* money(Cents cents, std::string_view currency, bool colored, QWidget* parent = nullptr);
// A group box holding one column with 4 points above and below and `spacing` between items.
QGroupBox* sectionBox(const QString& title, int spacing, QWidget* parent = nullptr);
QVBoxLayout* columnOf(QGroupBox* box);
// A horizontal rule.
QWidget* divider(QWidget* parent = nullptr);
// The colour of secondary text.
QString secondaryColorName();
// The text colour for warnings (orange).
QString warningColorName();

// Asks before a change that cannot be undone. `action` is the label of the button that goes ahead; true when the
// user chose it. The dialog is application-modal; tests answer it from a timer.
bool confirm(QWidget* parent, const QString& title, const QString& text, const QString& action);

// The shared page frame: a title, a subtitle and the content in a vertical scroll area.
class PageFrame : public QWidget {
    Q_OBJECT

public:
    PageFrame(const QString& title, const QString& subtitle, QWidget* parent = nullptr);
    // Replaces the scrolled content, keeping the scroll position.
    void setContent(QWidget* content);
    QWidget* content() const { return content_; }
    QScrollArea* scrollArea() const { return scroll_; }

private:
    QScrollArea* scroll_;
    QWidget* content_ = nullptr;
};

}  // namespace mossbridge::ReviewUI
