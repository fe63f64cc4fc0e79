/*
 * Builds the entry form for the monthly savings goal and the card that shows progress towards it.
 * The form fills its field from the ledger's settings and remembers what it took, then weighs
 * later ledger changes against that memory to decide whether the field may be filled again. Saving
 * hands over the text as typed and holds the field until the callback comes. The card is a
 * one-time picture of a report: it listens to no ledger change, so new figures need a new card.
 */
#include "Reports/SavingsGoalView.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "Appearance/LiveInk.h"
#include "Appearance/Theme.h"
#include "Controls/SavingButton.h"
#include "Ledger/Ledger.h"
#include "Runtime/LedgerChange.h"
#include "Runtime/LedgerRuntime.h"
#include "Values/Money.h"

namespace mossbridge {

SavingsGoalSettings::SavingsGoalSettings(LedgerRuntime& runtime, QWidget* parent)
    : QGroupBox(QStringLiteral("Monthly savings goal"), parent), runtime_(runtime), field_(new QLineEdit(this)) {
    setObjectName(QStringLiteral("savingsGoalSettings"));
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(10);
    // The row is a plain widget, not the group box, so that it can hold the focus beside "Save Goal" while the goal
    // saves (a group box hands the focus on to its first field).
    auto* entry = new QWidget(this);
    entry->setObjectName(QStringLiteral("savingsGoalEntry"));
    // The initializer list made the field a child of the group box; it moves to the row so that it
    // shares a parent with the label and button laid out beside it.
    field_->setParent(entry);
    auto* row = new QHBoxLayout(entry);
    row->setContentsMargins(0, 0, 0, 0);
    field_->setPlaceholderText(QStringLiteral("Optional monthly amount"));
    field_->setMaximumWidth(220);
    field_->setObjectName(QStringLiteral("savingsGoalField"));
    row->addWidget(field_);
    currency_ = new QLabel(entry);
    currency_->setObjectName(QStringLiteral("savingsGoalCurrency"));
    currency_->setForegroundRole(QPalette::PlaceholderText);
    row->addWidget(currency_);
    button_ = new SavingButton(QStringLiteral("Save Goal"), entry);
    button_->setObjectName(QStringLiteral("saveGoal"));
    row->addWidget(button_);
    row->addStretch();
    layout->addWidget(entry);
    layout->addWidget(new Caption(QStringLiteral("Optional: compare household income minus spending with a target for "
                                                 "complete months. Leave empty to hide. Each goal uses your current "
                                                 "report currency."),
                                  this));
    connect(button_, &QPushButton::clicked, this, &SavingsGoalSettings::save);
    connect(&runtime_, &LedgerRuntime::ledgerChanged, this, &SavingsGoalSettings::ledgerChanged);
    // Runs last because it writes to the currency label, whose pointer is not set before the lines
    // above.
    load();
}

void SavingsGoalSettings::ledgerChanged() {
    const LedgerChange& change = runtime_.lastChange();
    // Changes to other kinds of record cannot alter the goal or the report currency, so they end
    // here without touching the field.
    if (!change.isEverything() && !change.touches(RecordKind::settings)) return;
    const auto& settings = *runtime_.ledger().settings;
    if (settings.reportCurrency != shownCurrency_) {
        // A new report currency refills the field even over typed text, since that amount was
        // entered beside the old currency's label.
        load();
    } else if ((settings.monthlySavingsGoal != shownGoal_ || settings.monthlySavingsGoalCurrency != shownGoalCurrency_) &&
               field_->text() == loaded_) {
        // Reached only while the field still holds what was loaded. If "500" was loaded and the
        // user has typed "650", a goal changed elsewhere to 700 leaves "650" standing. The
        // remembered goal stays old too, so the next settings change makes the comparison again.
        load();
    }
}

void SavingsGoalSettings::load() {
    const auto& settings = *runtime_.ledger().settings;
    shownCurrency_ = settings.reportCurrency;
    shownGoal_ = settings.monthlySavingsGoal;
    shownGoalCurrency_ = settings.monthlySavingsGoalCurrency;
    currency_->setText(qs(settings.reportCurrency));
    // A goal kept in another currency is not converted but shown as an empty field. With a goal in
    // EUR and reports in USD the field is blank, and it fills again once the reports return to
    // EUR.
    if (settings.monthlySavingsGoal && settings.monthlySavingsGoalCurrency == settings.reportCurrency) {
        field_->setText(qs(Money::decimalString(*settings.monthlySavingsGoal)));
    } else {
        field_->clear();
    }
    // Read back from the field, not from the settings, so that ledgerChanged() compares like with
    // like, the empty case included.
    loaded_ = field_->text();
}

void SavingsGoalSettings::save() {
    // A second call during a save is dropped here, also when it comes through the public method
    // and not the button.
    if (button_->isSaving()) return;
    // Pressed with the goal as it is kept, it still asks the runtime: nothing is written, but a refused goal that the
    // goal as kept now stands for leaves the bar.
    // The field holds what is being saved until the outcome.
    button_->setSaving(true);
    // Read-only and not disabled: the text can still be selected, and a focus in the field is not
    // pushed out.
    field_->setReadOnly(true);
    // The callback ignores its result: either outcome releases the field and button and leaves the
    // text alone, so a refused amount can be corrected in place.
    saveSavingsGoal(runtime_, field_->text(), this, [this](bool) {
        field_->setReadOnly(false);
        button_->setSaving(false);
    });
}

QWidget* makeSavingsGoalCard(const ReportContext& context, QWidget* parent) {
    const auto progress = savingsGoalProgress(context.runtime->ledger(), context.report());
    if (!progress) return nullptr;
    auto* box = new QGroupBox(progress->reached() ? QStringLiteral("Savings goal reached")
                                                  : QStringLiteral("Savings goal"),
                              parent);
    box->setObjectName(QStringLiteral("savingsGoalCard"));
    auto* layout = new QVBoxLayout(box);
    layout->setSpacing(10);
    auto* row = new QHBoxLayout;
    auto* saved = new QLabel(context.money(progress->saved), box);
    saved->setObjectName(QStringLiteral("savingsGoalSaved"));
    saved->setFont(Theme::goalFigureFont());
    row->addWidget(saved);
    auto* target = new QLabel(QStringLiteral("of ") + context.money(progress->target), box);
    target->setForegroundRole(QPalette::PlaceholderText);
    row->addWidget(target);
    row->addStretch();
    if (progress->reached()) {
        const QString glyph = Theme::symbolText("checkmark.seal.fill");
        // Without a glyph in the symbol font, a plain check mark stands in and keeps the label's
        // ordinary font.
        auto* seal = new QLabel(glyph.isEmpty() ? QStringLiteral("\u2714") : glyph, box);
        seal->setObjectName(QStringLiteral("savingsGoalSeal"));
        if (!glyph.isEmpty()) seal->setFont(Theme::symbolFont(24));
        setInk(seal, &Theme::accent);  // the accent of the appearance in force, also after it changes
        row->addWidget(seal);
    }
    layout->addLayout(row);
    auto* bar = new QProgressBar(box);
    bar->setTextVisible(false);
    // A thousand steps let the bar move by tenths of a percent.
    bar->setRange(0, 1000);
    // The clamp keeps the share between 0 and 1: a month that lost money shows an empty bar,
    // savings beyond the target a full one. The target must be above zero, being both the upper
    // bound and the divisor.
    const double share = static_cast<double>(std::clamp<Cents>(progress->saved, 0, progress->target)) /
                         static_cast<double>(progress->target);
    // The cast rounds down, so 37500 of 50000 cents gives 750, while 49999 of 50000 gives 999 and
    // the bar is not yet full.
    bar->setValue(static_cast<int>(share * 1000));
    layout->addWidget(bar);
    layout->addWidget(new Caption(QStringLiteral("Filed, posted income minus spending for complete months. Pending and "
                                                 "review items are excluded. This is not a bank balance. Set your "
                                                 "monthly goal in Budgets."),
                                  box));
    return box;
}

}  // namespace mossbridge
