#include "Runtime/DateTimeText.h"

#include <QLocale>

namespace mossbridge::DateTimeText {

namespace {

// English month names and a 12-hour clock, as every other text of the application is English.
const QLocale& english() {
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

}  // namespace

QString date(LocalDate day) { return QString::fromStdString(DateText::medium(day)); }

QString date(const QDateTime& moment) { return english().toString(moment.date(), QStringLiteral("MMM d, yyyy")); }

QString dateAndTime(const QDateTime& moment) {
    return date(moment) + QStringLiteral(" at ") + english().toString(moment.time(), QStringLiteral("h:mm AP"));
}

QDateTime localMoment(Date moment) {
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(moment.unixSeconds() * 1000.0)).toLocalTime();
}

}  // namespace mossbridge::DateTimeText
