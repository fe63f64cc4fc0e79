#pragma once

// Small building blocks shared by the report tabs: titled panels, amount labels, clickable rows, and the context
// every tab is built from. (Captions, tiles and badges are the shared styled views.)
//
// A tab is built once and takes every later bundle in place. A tab never reads a ledger other than the runtime's
// current one, and it opens transactions only by handing a `DrillDown` to the screen.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "Appearance/StyledViews.h"
#include "Intelligence/ReportBundle.h"
#include "Reports/PlainButton.h"
#include "Reports/ReportColors.h"
#include "Reports/ReportsModel.h"
#include "Shell/FocusHandover.h"

namespace mossbridge {

class LedgerRuntime;
class MerchantReportIcon;

struct ReportContext {
    LedgerRuntime* runtime = nullptr;
    std::shared_ptr<const ReportBundle> bundle;
    ReportColors colors;
    LocalDate today;
    std::function<void(const DrillDown&)> drill;

    const Report& report() const { return bundle->comparison.current; }
    // Amounts are written in the report's own currency.
    QString money(Cents cents, bool showPlus = false) const;
    QString whole(Cents cents) const;
};

class AmountLabel;

// The width of a column of amounts: its least width, or the width the widest text of its labels needs when that is
// more, so that every figure is drawn whole and the figures of a table stay right-aligned under one another.
class AmountColumn : public QObject {
    Q_OBJECT

public:
    AmountColumn(int least, QObject* parent);
    int least() const { return least_; }
    int width() const { return width_; }
    // Measures the labels again; each is laid out anew when the width changed.
    void refit();

signals:
    void widthChanged(int width);

private:
    friend class AmountLabel;
    void add(AmountLabel* label);
    void drop(AmountLabel* label);

    int least_;
    int width_;
    std::vector<AmountLabel*> labels_;
};

// A right-aligned amount in monospaced digits on one line, never cut: at least its least width, or its column's
// width, and as wide as its text needs.
class AmountLabel : public QLabel {
    Q_OBJECT

public:
    // In `column` when one is given, else in a column of its own `least` wide.
    AmountLabel(const QString& text, int least, AmountColumn* column, const QFont& font, QWidget* parent);
    ~AmountLabel() override;
    // Sets the text, widening the label (and its column) when it needs more room.
    void setText(const QString& text);
    // The width its text needs on one line.
    int neededWidth() const;
    int fittedWidth() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;

private:
    void refit();

    int least_;
    AmountColumn* column_;
};

// A titled panel whose content goes into the returned layout.
QGroupBox* panel(const QString& title, QWidget* parent, QVBoxLayout** content);
// A right-aligned amount in monospaced digits, at least `width` wide (or as wide as `column` when one is given) and
// as wide as its text needs: in the body font, or in `font`.
AmountLabel* amountLabel(const QString& text, int width, QWidget* parent, AmountColumn* column = nullptr);
AmountLabel* amountLabel(const QString& text, int width, const QFont& font, QWidget* parent,
                         AmountColumn* column = nullptr);
QFrame* divider(QWidget* parent);
// "+$12.00 (+12.5%)": the signed change, then its percentage when the earlier amount is not zero.
QString changeText(const ReportContext& context, Cents from, Cents to);
// A row whose whole rectangle, the empty stretch included, runs its action when clicked, or on Space or Return
// while it has the focus; its content goes into `content()`.
class ClickableRow : public PlainButton {
    Q_OBJECT

public:
    ClickableRow(std::function<void()> action, QWidget* parent);
    QHBoxLayout* content() const { return content_; }
    void setAction(std::function<void()> action) { action_ = std::move(action); }

private:
    std::function<void()> action_;
    QHBoxLayout* content_;
};

// A clickable whole row: `left` text, then the amount on the right.
ClickableRow* linkRow(const QString& left, const QString& right, std::function<void()> action, QWidget* parent);

// Opens the drill-down of a report line.
std::function<void()> opener(const ReportContext& context, const QString& title, const std::vector<UUID>& ids);

// The merchant icon of a report line at its place in a row, made again only when the line's name or transactions
// change (the icon picks its picture from them).
class LineIcon {
public:
    LineIcon(QBoxLayout* layout, int index, int size) : layout_(layout), index_(index), size_(size) {}
    void show(LedgerRuntime& runtime, const std::string& name, const std::vector<UUID>& ids, QWidget* parent);
    MerchantReportIcon* icon() const { return icon_; }

private:
    QBoxLayout* layout_;
    int index_;
    int size_;
    MerchantReportIcon* icon_ = nullptr;
    std::string name_;
    std::vector<UUID> ids_;
};

// A part of a tab made whole from a few figures (its `Key`): made again only when they change, and hidden while
// there is nothing to show. It holds its place in the tab's column whether shown or not; a part made again is shown
// in the same turn as the one it replaces goes. A focus inside the part made
// again goes to its counterpart in the new one (`FocusHandover`).
template <class Key>
class KeptPart {
public:
    KeptPart(QVBoxLayout* column, QWidget* parent) : holder_(new QWidget(parent)), layout_(new QVBoxLayout(holder_)) {
        layout_->setContentsMargins(0, 0, 0, 0);
        column->addWidget(holder_);
        holder_->hide();
    }

    // Shows the part for `key` (nothing for none); `make(parent)` builds it when the key changed.
    template <class Make>
    void show(const std::optional<Key>& key, Make make) {
        if (made_ && key == key_) return;
        made_ = true;
        key_ = key;
        QWidget* old = std::exchange(widget_, nullptr);
        if (key_) widget_ = make(holder_);
        // The old part leaves the column before the new one takes its place, and the new one is shown now, not a
        // turn later as a layout shows what it is given: no frame draws the tab with the part's place empty or
        // doubled, and what stands below it never moves meanwhile.
        if (old != nullptr) layout_->removeWidget(old);
        if (widget_ != nullptr) {
            layout_->addWidget(widget_);
            widget_->show();
            holder_->show();
        }
        // A focus in the old part goes to its counterpart in the new one, in its place, or else to the page.
        if (old != nullptr) FocusHandover::replace(old, widget_);
        if (widget_ == nullptr) holder_->hide();
    }
    QWidget* widget() const { return widget_; }

private:
    QWidget* holder_;
    QVBoxLayout* layout_;
    QWidget* widget_ = nullptr;
    std::optional<Key> key_;
    bool made_ = false;
};

// Small parts the tabs are laid out from.
namespace tabparts {

// A column of widgets with no margins.
QWidget* column(QWidget* parent, QVBoxLayout** layout, int spacing = 20);
// A line in the headline font that wraps.
QLabel* strong(const QString& text, QWidget* parent);
// A line of text in the caption size and the secondary colour that never wraps.
QLabel* note(const QString& text, QWidget* parent);
// A merchant or source name on one line, cut at the end when the row is too narrow.
QLabel* oneLineName(const QString& text, QWidget* parent, const QFont& font);
QLabel* oneLineName(const QString& text, QWidget* parent);
// Sets a label's text, leaving a label that already shows it alone.
void setText(QLabel* label, const QString& text);
void setText(AmountLabel* label, const QString& text);

}  // namespace tabparts


}  // namespace mossbridge
