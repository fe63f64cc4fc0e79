// The notes of a report: what its figures leave out or may be missing.
//
// Notes are never stored. An acknowledged note stays away only because its acknowledgement changed a mark the
// rules below read (an account's `upToDateThrough`, `historyStartsOn` or `rarelyUsed`, or a dismissed key), so
// these rules must read those marks and nothing else may filter notes.
//
// Order: needs review, pending, per account (by name: no data, else late then early), other currencies,
// chosen people, period not over.

#include <algorithm>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include "Ledger/Ledger.h"
#include "Reports/ReportEngine.h"
#include "Reports/TransactionIndex.h"
#include "Values/TextUtil.h"

namespace mossbridge {

namespace {

// An account's data may stop or start this many days inside the period before a note is made.
constexpr std::int64_t kGraceDays = 6;

// Negating the smallest 64-bit value would overflow, so it becomes the largest instead.
Cents negated(Cents amount) {
    return amount == std::numeric_limits<Cents>::min() ? std::numeric_limits<Cents>::max() : -amount;
}

// The note's id joins the word and the account id, as in "late-" plus the id text, so one account
// can carry a late and an early note side by side.
DataNote accountNote(std::string word, const Account& account, DataNote::Severity severity, std::string text,
                     DataNote::Acknowledgement acknowledgement) {
    return DataNote(std::move(word) + "-" + account.id.text(), severity, std::move(text), std::move(acknowledgement));
}

std::string sharedNoteText(const ReportFilter& filter) {
    if (filter.peopleMode == PeopleMode::cards) {
        return filter.includeShared
                   ? "Everything on the cards these people use is included, plus household cards nobody in "
                     "particular uses. A card used by several of them is counted once."
                   : "Everything on the cards these people use is included. A card used by several of them is "
                     "counted once. Household cards nobody in particular uses are left out.";
    }
    return filter.includeShared ? "Shared household spending is included in this selection."
                                : "Shared household spending is excluded from this selection.";
}

}  // namespace

// Compares the missing days with twice the average gap between the distinct dates. Dates on days
// 0, 30 and 60 average 30, so a gap of up to 60 days is normal and 61 is not.
bool ReportEngine::usuallyQuiet(const std::vector<LocalDate>& dates, std::int64_t missingDays) {
    std::vector<LocalDate> distinct = dates;
    std::sort(distinct.begin(), distinct.end());
    // Several transactions on one day count as one date; otherwise they would shrink the average
    // gap and make a quiet account look busy.
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    // With fewer than two dates there is no gap to average, so the account isn't taken as quiet.
    // This also keeps the divisor below from being zero.
    if (distinct.size() < 2) return false;
    const double meanGap = static_cast<double>(distinct.back().dayNumber() - distinct.front().dayNumber()) /
                           static_cast<double>(distinct.size() - 1);
    return 2.0 * meanGap >= static_cast<double>(missingDays);
}

// Gathers each account's first and last date in one pass over the ledger, then leaves the wording
// and order of the notes to the overload that takes the ranges.
std::vector<DataNote> ReportEngine::dataNotes(const Ledger& ledger, const ReportFilter& filter,
                                              const std::vector<Account>& accounts, LocalDate today,
                                              std::int64_t unknownCount, Cents unknownIn, Cents unknownOut,
                                              std::int64_t pendingCount, Cents pendingTotal) {
    std::unordered_set<UUID> wanted;
    for (const Account& account : accounts) {
        // These are the same accounts the other overload passes over, so their dates are never
        // needed. The two conditions must stay in step: an account left out here but not there
        // would silently get no note.
        if (!account.rarelyUsed && account.type != AccountType::cash) wanted.insert(account.id);
    }
    AccountDateRanges dateRanges;
    if (!wanted.empty()) {
        for (const LedgerTransaction& transaction : ledger.transactions) {
            if (!transaction.isActive() || !wanted.contains(transaction.accountID)) continue;
            // The first transaction met sets both ends of the range; later ones only widen it, so
            // the ledger's order doesn't matter.
            auto [slot, inserted] = dateRanges.try_emplace(transaction.accountID, transaction.date, transaction.date);
            if (!inserted) {
                slot->second.first = std::min(slot->second.first, transaction.date);
                slot->second.second = std::max(slot->second.second, transaction.date);
            }
        }
    }
    return dataNotes(ledger, filter, accounts, dateRanges, today, unknownCount, unknownIn, unknownOut, pendingCount,
                     pendingTotal);
}

std::vector<DataNote> ReportEngine::dataNotes(const Ledger& ledger, const ReportFilter& filter,
                                              const std::vector<Account>& accounts,
                                              const AccountDateRanges& dateRanges, LocalDate today,
                                              std::int64_t unknownCount, Cents unknownIn, Cents unknownOut,
                                              std::int64_t pendingCount, Cents pendingTotal) {
    const LocalDate start = filter.span.start;
    const LocalDate end = filter.span.end;
    // Data can't be expected beyond today. For a period that runs to March 31, seen on March 10,
    // accounts are only expected to reach March 10.
    const LocalDate effectiveEnd = std::min(today, end);
    auto money = [&](Cents cents) { return Money::format(cents, filter.currency); };

    std::vector<DataNote> notes;

    if (unknownCount >= 1) {
        // `unknownOut` is zero or negative, so its sign is turned to show the amount going out as
        // a positive figure.
        notes.emplace_back("unknown", DataNote::Severity::warning,
                           std::to_string(unknownCount) +
                               (unknownCount == 1 ? " transaction still needs" : " transactions still need") +
                               " review (" + money(negated(unknownOut)) + " out, " + money(unknownIn) +
                               " in). They aren't in the income or spending totals yet.");
    }
    if (pendingCount >= 1) {
        notes.emplace_back("pending", DataNote::Severity::info,
                           std::to_string(pendingCount) + (pendingCount == 1 ? " pending charge" : " pending charges") +
                               " (" + money(pendingTotal) + ") will count once they post.");
    }

    // Pointers are sorted so the caller's list stays untouched and no account is copied. Accounts
    // with equal names keep the caller's order.
    std::vector<const Account*> ordered;
    for (const Account& account : accounts) ordered.push_back(&account);
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const Account* a, const Account* b) { return TextUtil::less(a->name, b->name); });
    // The full list of dates is gathered only for the few accounts whose data stops early.
    // (The ledger's transaction index holds them; only the distinct dates matter.)
    auto datesOf = [&](const UUID& accountID) {
        // Holding the shared pointer keeps the index alive while `ids` refers into it. Ids and
        // date lists run in parallel, so an id's position finds its dates; an unknown id gives an
        // empty list, which `usuallyQuiet` answers with false.
        const std::shared_ptr<const TransactionIndex> index = TransactionIndex::of(ledger);
        const auto& ids = index->accountIDs();
        const auto slot = static_cast<std::size_t>(std::find(ids.begin(), ids.end(), accountID) - ids.begin());
        return slot < ids.size() ? index->accountDates()[slot] : std::vector<LocalDate>();
    };

    for (const Account* account : ordered) {
        if (account->rarelyUsed || account->type == AccountType::cash) continue;
        const auto range = dateRanges.find(account->id);
        // An account without any live transactions has no range and gets no note at all.
        if (range == dateRanges.end()) continue;
        const auto [first, last] = range->second;

        // The account's whole range lies before or after the period. Skipping the rest matters, as
        // the late or early test could otherwise add a second note about the same gap.
        if (last < start || first > end) {
            notes.push_back(accountNote("nodata", *account, DataNote::Severity::warning,
                                        account->name +
                                            " has no transactions in this period. Import its file if it should be "
                                            "included.",
                                        DataNote::Acknowledgement::rarelyUsed(account->id)));
            continue;
        }

        // The mark can only extend what the transactions cover; one older than the last
        // transaction changes nothing. Acknowledging the note moves the mark to `effectiveEnd`,
        // which silences it for this period, but in a period still running it can return once
        // today is more than the grace days past the mark.
        const LocalDate covered = std::max(last, account->upToDateThrough.value_or(last));
        // With an effective end of March 31 the limit is March 25: data reaching March 25 makes no
        // note, data ending March 24 does.
        if (covered < effectiveEnd.addingDays(-kGraceDays)) {
            // The gap is counted from the last transaction rather than from the mark, to be
            // comparable with the gaps between transactions. A quiet account gets a milder note
            // instead of none.
            const std::int64_t missingDays = effectiveEnd.dayNumber() - last.dayNumber();
            const bool quiet = usuallyQuiet(datesOf(account->id), missingDays);
            std::string text = account->name + " has nothing after " + DateText::medium(last);
            text += quiet ? ". It's only used now and then, so that's probably right."
                          : ". Import a newer file if this report should run to " + DateText::medium(effectiveEnd) +
                                ".";
            notes.push_back(accountNote("late", *account,
                                        quiet ? DataNote::Severity::info : DataNote::Severity::warning,
                                        std::move(text),
                                        DataNote::Acknowledgement::upToDate(account->id, effectiveEnd)));
        }
        // For a period starting March 1, a first transaction on March 7 is within the grace and
        // one on March 8 is not. A history mark on or before the first transaction silences the
        // note; if older transactions arrive and the first date falls before the mark, the mark no
        // longer does.
        if (first > start.addingDays(kGraceDays) && (!account->historyStartsOn || *account->historyStartsOn > first)) {
            notes.push_back(accountNote("early", *account, DataNote::Severity::info,
                                        account->name + " starts on " + DateText::medium(first) +
                                            ", after this period begins.",
                                        DataNote::Acknowledgement::historyStart(account->id, first)));
        }
    }

    std::vector<std::string> otherCurrencies;
    // This reads all the ledger's accounts, not `accounts`, because the filter's own account test
    // already drops other currencies. The choice of accounts plays no part here.
    for (const Account& account : ledger.accounts) {
        if (!account.isArchived && account.currency != filter.currency) otherCurrencies.push_back(account.name);
    }
    if (!otherCurrencies.empty()) {
        std::sort(otherCurrencies.begin(), otherCurrencies.end(), TextUtil::Less{});
        std::string text = "Accounts in other currencies aren't added in: ";
        for (std::size_t i = 0; i < otherCurrencies.size(); ++i) {
            if (i > 0) text += ", ";
            text += otherCurrencies[i];
        }
        notes.emplace_back("currency", DataNote::Severity::info, text + ".");
    }

    if (!filter.wholeHousehold) notes.emplace_back("shared", DataNote::Severity::info, sharedNoteText(filter));

    // On the last day itself the period already counts as over.
    if (today < end) {
        // The key carries the end date, so a dismissal holds for every period ending that day,
        // whatever its start, and a period with another end shows the note again.
        std::string key = "partial|" + end.iso();
        const auto& dismissed = ledger.settings->dismissedNotes;
        if (std::find(dismissed.begin(), dismissed.end(), key) == dismissed.end()) {
            notes.emplace_back("partial", DataNote::Severity::info,
                               "This period isn't over yet (it runs to " + DateText::medium(end) + ").",
                               DataNote::Acknowledgement::dismiss(std::move(key)));
        }
    }
    return notes;
}

}  // namespace mossbridge
