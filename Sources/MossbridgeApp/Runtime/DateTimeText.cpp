/*
 * Turns dates into display text by passing DateText's strings to QString; a moment first becomes
 * wall-clock parts in the given zone, which decide its day.
 */
#include "Runtime/DateTimeText.h"

#include "Values/WallClockTime.h"

namespace mossbridge::DateTimeText {

QString date(LocalDate day) { return QString::fromStdString(DateText::medium(day)); }

QString date(Date moment, std::string_view zoneID) { return date(WallClockTime::at(moment, zoneID).date); }

QString dateAndTime(Date moment, std::string_view zoneID) {
    return QString::fromStdString(DateText::withTime(WallClockTime::at(moment, zoneID)));
}

}  // namespace mossbridge::DateTimeText
