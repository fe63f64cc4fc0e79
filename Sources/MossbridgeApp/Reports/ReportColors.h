#pragma once

// The colours of the report screens, in one place.
//
// They are derived from the application palette, which the appearance settings build from the chosen skin, so
// every chart and row follows a skin or light/dark change the next time it is drawn. The spending colour is the
// accent mixed with the window colour (0.42 / 0.58), so it always sits between the two; the warning colour and
// the seven chart colours after the accent are fixed, with a lighter warning in a dark appearance.

#include <cstdint>

#include <QColor>
#include <QPalette>

namespace mossbridge {

struct ReportColors {
    QColor canvas;
    QColor surface;
    QColor text;
    QColor secondary;
    QColor accent;
    QColor spending;
    QColor warning;
    bool dark = false;

    // The chart and category colour of a slot (the slot modulo eight); gray for a negative slot.
    QColor slot(std::int64_t index) const;

    static ReportColors from(const QPalette& palette);

    friend bool operator==(const ReportColors&, const ReportColors&) = default;
};

}  // namespace mossbridge
