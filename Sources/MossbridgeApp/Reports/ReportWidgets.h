#pragma once

// Small building blocks shared by the report tabs: titled panels, caption lines, amount labels, the tile of a
// headline figure, and the context every tab is built from.
//
// A tab is built whole from one bundle and thrown away at the next one; it never reads a ledger other than the
// runtime's current one, and it opens transactions only by handing a `DrillDown` to the screen.

#include <functional>
#include <memory>

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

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
QLabel* caption(const QString& text, QWidget* parent);
QLabel* amountLabel(const QString& text, int width, QWidget* parent);
QFrame* divider(QWidget* parent);
// "+$12.00 (+12.5%)": the signed change, then its percentage when the earlier amount is not zero.
QString changeText(const ReportContext& context, Cents from, Cents to);
// A clickable whole row: `left` text, then the amount on the right.
QWidget* linkRow(const QString& left, const QString& right, std::function<void()> action, QWidget* parent);

}  // namespace mossbridge
