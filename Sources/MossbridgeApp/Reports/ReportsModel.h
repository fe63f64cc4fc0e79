#pragma once

// The Reports screen's choices and the edits made from it, apart from any widget.
//
// What holds here:
//  - The filter is made from the controls alone (period, custom dates, people) plus the ledger's report currency;
//    the whole-household flag is always given, never inferred from an empty people set.
//  - Custom dates start at January 1 and December 31 of the current year, and a picked date the ledger cannot
//    hold (outside 1900-2200, or invalid) is refused: the earlier date stays, nothing becomes 1970-01-01.
//  - A drill-down lists each transaction once, in the order first met, whatever lists it was gathered from, so
//    its count and total never double a charge.
//  - Budget and savings-goal entries save through the runtime's queue of writes, in their turn after any write in
//    flight; a refused entry saves nothing, and the field keeps what was typed whenever nothing was saved (a
//    refused entry or a failed write), so the user can correct it.

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QDate>
#include <QObject>
#include <QString>

#include "Intelligence/AIGrounding.h"
#include "Intelligence/ReportBundle.h"
#include "Reports/HouseholdScope.h"
#include "Reports/ReportFilter.h"
#include "Values/LocalDate.h"
#include "Values/PeriodChoice.h"
#include "Values/UUID.h"

namespace mossbridge {

class Ledger;
class LedgerChange;
class LedgerRuntime;
struct LedgerSettings;

enum class ReportTab { overview, categories, merchants, trends, income, budgets, recurring };
inline constexpr std::array<ReportTab, 7> kAllReportTabs{ReportTab::overview, ReportTab::categories,
                                                         ReportTab::merchants, ReportTab::trends,
                                                         ReportTab::income,   ReportTab::budgets,
                                                         ReportTab::recurring};
QString title(ReportTab tab);

// A request to list transactions: a fresh identity each time, a title and the transactions once each.
struct DrillDown {
    UUID id;
    QString title;
    std::vector<UUID> ids;

    static DrillDown make(const QString& title, const std::vector<UUID>& ids);
};

// The ids behind a summary line: its facts' transactions one after another, each once.
std::vector<UUID> factTransactionIDs(const std::vector<std::shared_ptr<const ReportFact>>& facts);

// The earliest transaction date a period's span needs: absent for every period but "All time".
std::optional<LocalDate> earliestFor(PeriodChoice period, const LedgerRuntime& runtime);

// The filter of the screen's choices over the runtime's ledger.
ReportFilter reportFilter(const LedgerRuntime& runtime, PeriodChoice period, LocalDate customStart, LocalDate customEnd,
                          const PeopleSelection& people, LocalDate today);

// "Whole household · 3 accounts · USD · Mar 1, 2026 to Mar 31, 2026".
QString reportSubtitle(const Report& report);

// January 1 and December 31 of today's year.
DateSpan defaultCustomDates(LocalDate today);

// The calendar date of a date field; absent for a date the ledger cannot hold.
std::optional<LocalDate> localDate(const QDate& date);
QDate qDate(LocalDate date);

// Whether a save can change anything the Reports screen shows: its records (transactions, accounts, categories,
// merchants, people, import batches, budgets) or the settings it reads (report currency, time zone, payment
// services, savings goal, dismissed notes). Rules, the undo log, bank layouts and model filings are not read, nor
// are the other settings, so a save of those alone leaves the page as it is.
bool reportReads(const LedgerChange& change, const LedgerSettings& before, const LedgerSettings& after);

// Saves a category's monthly budget from the typed text. `done` learns, once the entry has its outcome (at once
// when it is refused), the text the field shows afterwards: the amount as saved, else what was typed. It is
// skipped when `context` is gone by then.
void saveBudget(LedgerRuntime& runtime, const UUID& categoryID, const QString& typed, QObject* context,
                std::function<void(const QString& shown)> done);

// Saves the monthly savings goal (an empty text removes it) in the report currency the ledger has when the write's
// turn comes. `done` learns whether it was saved (at once when the entry is refused).
void saveSavingsGoal(LedgerRuntime& runtime, const QString& typed, QObject* context = nullptr,
                     std::function<void(bool saved)> done = {});
inline constexpr Cents kLargestSavingsGoal = 90'000'000'000;

// The savings-goal card's figures for a report; absent when the card does not apply.
struct SavingsGoalProgress {
    Cents target = 0;
    Cents saved = 0;
    bool reached() const { return saved >= target; }
};
std::optional<SavingsGoalProgress> savingsGoalProgress(const Ledger& ledger, const Report& report);

QString qs(const std::string& text);

}  // namespace mossbridge

namespace mossbridge {
// Chart labels that never repeat: a name met again takes " (2)", " (3)", … so two categories of one name keep
// two bars.
QStringList uniqueLabels(const std::vector<std::string>& names);
}  // namespace mossbridge
