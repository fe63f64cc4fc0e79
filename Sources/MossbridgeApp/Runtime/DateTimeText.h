#pragma once

// Every date and time the application shows, in one style whatever the locale: "Mar 5, 2026", and with a time
// "Mar 5, 2026 at 3:04 PM". Screens never format a date through `QLocale` themselves.

#include <QDateTime>
#include <QString>

#include "Values/LocalDate.h"

namespace mossbridge::DateTimeText {

// "Mar 5, 2026".
QString date(LocalDate day);
// The day of a moment, in the moment's own time zone: "Mar 5, 2026".
QString date(const QDateTime& moment);
// "Mar 5, 2026 at 3:04 PM", in the moment's own time zone.
QString dateAndTime(const QDateTime& moment);
// A stored point in time in the computer's time zone.
QDateTime localMoment(Date moment);

}  // namespace mossbridge::DateTimeText
