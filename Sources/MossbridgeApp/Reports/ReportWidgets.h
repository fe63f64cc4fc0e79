#pragma once

// Small building blocks shared by the report tabs: titled panels, amount labels, clickable rows, and the context
// every tab is built from. (Captions, tiles and badges are the shared styled views.)
//
// A tab is built from one bundle; the figures-only tabs are thrown away at the next one, while the Categories and
// Budgets tabs take the next bundle in place. A tab never reads a ledger other than the runtime's current one, and
// it opens transactions only by handing a `DrillDown` to the screen.

#include <functional>
#include <memory>

#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "Appearance/StyledViews.h"
#include "Intelligence/ReportBundle.h"
#include "Reports/ReportColors.h"
#include "Reports/ReportsModel.h"

namespace mossbridge {

class LedgerRuntime;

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

// A titled panel whose content goes into the returned layout.
QGroupBox* panel(const QString& title, QWidget* parent, QVBoxLayout** content);
// A right-aligned amount in monospaced digits, `width` wide.
QLabel* amountLabel(const QString& text, int width, QWidget* parent);
QFrame* divider(QWidget* parent);
// "+$12.00 (+12.5%)": the signed change, then its percentage when the earlier amount is not zero.
QString changeText(const ReportContext& context, Cents from, Cents to);
// A row whose whole rectangle, the empty stretch included, runs its action when clicked; its content goes into
// `content()`.
class ClickableRow : public QWidget {
    Q_OBJECT

public:
    ClickableRow(std::function<void()> action, QWidget* parent);
    QHBoxLayout* content() const { return content_; }
    void click() const;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void()> action_;
    QHBoxLayout* content_;
};

// A clickable whole row: `left` text, then the amount on the right.
ClickableRow* linkRow(const QString& left, const QString& right, std::function<void()> action, QWidget* parent);


}  // namespace mossbridge
