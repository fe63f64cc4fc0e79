#pragma once

// Every date and time the application shows, in one style whatever the locale: "Mar 5, 2026", and with a time
// "Mar 5, 2026 at 3:04 PM". Screens never format a date through `QLocale` themselves.
//
// A stored moment (an import, a backup, a correction, an update check) is read on the ledger's clock: the zone its
// settings name (LedgerRuntime::timeZoneID()), the one "today" and the Cash form's date come from, never the
// computer's. So an import and the report printed a minute later read the same clock, whatever zone the computer
// is set to.

#include <string_view>

#include <QString>

#include "Values/LocalDate.h"

namespace mossbridge::DateTimeText {

// "Mar 5, 2026".
QString date(LocalDate day);
// The day of a moment on the clock of the zone `zoneID`: "Mar 5, 2026".
QString date(Date moment, std::string_view zoneID);
// "Mar 5, 2026 at 3:04 PM" on the clock of the zone `zoneID`.
QString dateAndTime(Date moment, std::string_view zoneID);

}  // namespace mossbridge::DateTimeText
