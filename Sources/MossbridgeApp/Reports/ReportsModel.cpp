/*
 * Turns the choices of the Reports screen into a report filter, decides whether a ledger change
 * calls for a new report, and saves the budgets and savings goal typed there. Both saves follow
 * one path: the text is trimmed and parsed, empty text clears the value, a refused entry sets the
 * runtime's error message and calls `done` at once, and an accepted one goes through
 * `runtime.edit`, which reports back through `done`. The goal is stored with its currency, which
 * the progress figure later checks against the report's.
 */
#include "Reports/ReportsModel.h"

#include <unordered_set>

#include "Ledger/Ledger.h"
#include "Runtime/ChangeKey.h"
#include "Runtime/LedgerChange.h"
#include "Runtime/LedgerRuntime.h"
#include "Values/Money.h"

namespace mossbridge {

QString qs(const std::string& text) { return QString::fromStdString(text); }

QString title(ReportTab tab) {
    switch (tab) {
        case ReportTab::overview: return QStringLiteral("Overview");
        case ReportTab::categories: return QStringLiteral("Categories");
        case ReportTab::merchants: return QStringLiteral("Merchants");
        case ReportTab::trends: return QStringLiteral("Trends");
        case ReportTab::income: return QStringLiteral("Income");
        case ReportTab::budgets: return QStringLiteral("Budgets");
        case ReportTab::recurring: return QStringLiteral("Recurring");
    }
    // Reached only by a value outside the enum. The switch has no default, so a compiler can warn
    // when a new tab has no title.
    return {};
}

// Each call draws a new random id, so opening the same line twice gives two distinct drill-downs.
DrillDown DrillDown::make(const QString& title, const std::vector<UUID>& ids) {
    return DrillDown{UUID::random(), title, distinctInOrder(ids)};
}

// Facts can share a transaction: lists of A, B and B, C give A, B, C.
std::vector<UUID> factTransactionIDs(const std::vector<std::shared_ptr<const ReportFact>>& facts) {
    std::vector<UUID> all;
    for (const auto& fact : facts) all.insert(all.end(), fact->transactionIDs.begin(), fact->transactionIDs.end());
    return distinctInOrder(all);
}

std::optional<LocalDate> earliestFor(PeriodChoice period, const LedgerRuntime& runtime) {
    // Only "All time" starts from the first transaction.
    if (period != PeriodChoice::allTime) return std::nullopt;
    return runtime.firstTransactionDate();
}

// The currency is read from the ledger's settings at the time of the call, so a filter made
// earlier keeps the old currency after the setting changes.
ReportFilter reportFilter(const LedgerRuntime& runtime, PeriodChoice period, LocalDate customStart, LocalDate customEnd,
                          const PeopleSelection& people, LocalDate today) {
    const DateSpan chosen = span(period, today, earliestFor(period, runtime), customStart, customEnd);
    return people.filter(chosen, {}, runtime.ledger().settings->reportCurrency);
}

QString reportSubtitle(const Report& report) {
    const auto count = report.accountNames.size();
    const QString accounts =
        count == 0 ? QStringLiteral("no accounts yet") : QString::number(count) + QStringLiteral(" accounts");
    const QString dot = QStringLiteral(" \u00B7 ");
    return qs(report.scopeLabel) + dot + accounts + dot + qs(report.filter.currency) + dot +
           qs(DateText::medium(report.filter.span.start)) + QStringLiteral(" to ") +
           qs(DateText::medium(report.filter.span.end));
}

// Covers the whole calendar year of `today`, including the days still to come.
DateSpan defaultCustomDates(LocalDate today) {
    return DateSpan(LocalDate{today.year, 1, 1}, LocalDate{today.year, 12, 31});
}

std::optional<LocalDate> localDate(const QDate& date) {
    if (!date.isValid()) return std::nullopt;
    return LocalDate::make(date.year(), date.month(), date.day());
}

QDate qDate(LocalDate date) { return QDate(date.year, date.month, date.day); }

// Any touched record of the listed kinds is enough. The settings are compared only when none of
// those was touched, so a change to some other setting leaves the report as it is.
bool reportReads(const LedgerChange& change, const LedgerSettings& before, const LedgerSettings& after) {
    if (change.isEverything()) return true;
    if (change.touchesAny({RecordKind::person, RecordKind::account, RecordKind::category, RecordKind::merchant,
                           RecordKind::transaction, RecordKind::batch, RecordKind::budget}))
        return true;
    if (!change.touches(RecordKind::settings)) return false;
    // A further setting that reports come to depend on must be added to both ties at the same
    // position, or changing it would leave an old report on the screen.
    return std::tie(before.timeZoneID, before.reportCurrency, before.paymentServices, before.monthlySavingsGoal,
                    before.monthlySavingsGoalCurrency, before.dismissedNotes) !=
           std::tie(after.timeZoneID, after.reportCurrency, after.paymentServices, after.monthlySavingsGoal,
                    after.monthlySavingsGoalCurrency, after.dismissedNotes);
}

// An empty entry passes no amount to `setBudget`, while 0 is passed as a real budget of zero
// cents. `done` receives the text the field should show and may be empty.
void saveBudget(LedgerRuntime& runtime, const UUID& categoryID, const QString& typed, QObject* context,
                std::function<void(const QString& shown)> done) {
    const QString trimmed = typed.trimmed();
    std::optional<Cents> cents;
    if (!trimmed.isEmpty()) {
        cents = Money::parseCents(trimmed.toStdString());
        if (!cents || *cents < 0) {
            runtime.setErrorMessage(QStringLiteral("\u201C") + trimmed +
                                    QStringLiteral("\u201D isn't an amount. Use a number like 250 or 250.00."));
            if (done) done(typed);
            return;
        }
    }
    // A cleared field keeps its (empty) text; a saved amount is shown as stored; a failed write leaves the entry
    // to be corrected, and the runtime shows why.
    const QString saved = cents ? qs(Money::decimalString(*cents)) : typed;
    // The callbacks hold copies of the amount and texts, so they do not depend on this call's
    // locals.
    runtime.edit(
        "the budget", changeKey(QStringLiteral("budget"), RecordKind::category, categoryID),
        [categoryID, cents](Ledger& ledger) { return ledger.setBudget(categoryID, cents); }, context,
        [done = std::move(done), saved, typed](bool ok) {
            if (done) done(ok ? saved : typed);
        });
}

void saveSavingsGoal(LedgerRuntime& runtime, const QString& typed, QObject* context,
                     std::function<void(bool saved)> done) {
    const QString trimmed = typed.trimmed();
    std::optional<Cents> goal;
    if (!trimmed.isEmpty()) {
        goal = Money::parseCents(trimmed.toStdString());
        // Unlike a budget, a goal of 0 is refused; the accepted range runs from 1 cent to
        // `kLargestSavingsGoal`, both included.
        if (!goal || *goal < 1 || *goal > kLargestSavingsGoal) {
            runtime.setErrorMessage(QStringLiteral("Enter a positive monthly goal, or leave it empty."));
            if (done) done(false);
            return;
        }
    }
    LedgerEdit change(
        "the savings goal", settingKey(QStringLiteral("savings goal")), [goal](Ledger& ledger) {
            const std::string currency = ledger.settings->reportCurrency;
            // A goal emptied that is empty, or typed again as it is, changes nothing the user can see: nothing is
            // written.
            const LedgerSettings& stored = *ledger.settings;
            if (!goal && !stored.monthlySavingsGoal) return LedgerDelta();
            // The currency must match too: the same figure typed again after the report currency
            // changed is written, now under the new currency.
            if (goal && stored.monthlySavingsGoal == goal && stored.monthlySavingsGoalCurrency == currency)
                return LedgerDelta();
            return ledger.updateSettings([&](LedgerSettings& settings) {
                settings.monthlySavingsGoal = goal;
                settings.monthlySavingsGoalCurrency = currency;
            });
        });
    change.quietWhenUnchanged = true;
    runtime.edit(std::move(change), context, std::move(done));
}

// Gives nothing unless a goal of at least 1 cent is set in the report's own currency and the
// report covers the whole household over whole months. A monthly goal cannot be set against part
// of a month or some of the people.
std::optional<SavingsGoalProgress> savingsGoalProgress(const Ledger& ledger, const Report& report) {
    const auto& settings = *ledger.settings;
    if (!settings.monthlySavingsGoal || *settings.monthlySavingsGoal < 1) return std::nullopt;
    if (!settings.monthlySavingsGoalCurrency || *settings.monthlySavingsGoalCurrency != report.filter.currency)
        return std::nullopt;
    if (!report.filter.wholeHousehold || !BudgetReport::coversWholeMonths(report.filter.span)) return std::nullopt;
    const auto months = static_cast<Cents>(report.filter.span.monthKeys().size());
    SavingsGoalProgress progress;
    // The target grows with the span: a goal of 50000 cents over three months gives 150000. A
    // product too large for `Cents` yields no progress instead of a wrapped figure.
    if (__builtin_mul_overflow(*settings.monthlySavingsGoal, months, &progress.target)) return std::nullopt;
    // Negative when spending exceeds income: 400000 earned and 430000 spent give -30000.
    progress.saved = report.income - report.spending;
    return progress;
}

}  // namespace mossbridge

namespace mossbridge {
// Returns one label per name in the same order, so a label's index is also the index of its name.
QStringList uniqueLabels(const std::vector<std::string>& names) {
    QStringList labels;
    std::set<QString> used;
    for (const auto& name : names) {
        QString label = qs(name);
        // Counts up until the label is free, checking labels already given out and not just the
        // names: "Card", "Card", "Card (2)" become "Card", "Card (2)", "Card (2) (2)". `arg`
        // applies to the suffix alone, so a "%1" inside a name stays as it is.
        for (int n = 2; used.count(label) != 0; ++n) label = qs(name) + QStringLiteral(" (%1)").arg(n);
        used.insert(label);
        labels << label;
    }
    return labels;
}
}  // namespace mossbridge
