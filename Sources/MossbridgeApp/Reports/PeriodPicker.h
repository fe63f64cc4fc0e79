#pragma once

// The period menu with its two custom date fields, shared by the report and transaction screens.
//
// The picker owns no period of its own: it shows and edits the host's choice and custom dates and tells the
// host when they change. The date fields appear only for "Custom…". A date the ledger cannot hold (before 1900
// or after 2200) is refused and the field returns to the date it had. The tooltip names the first and last day
// the chosen period covers.

#include <functional>

#include <QWidget>

#include "Values/LocalDate.h"
#include "Values/PeriodChoice.h"

class QComboBox;
class QDateEdit;
class QLabel;

namespace mossbridge {

class LedgerRuntime;

class PeriodPicker : public QWidget {
    Q_OBJECT

public:
    // The label "Period" and its menu, side by side.
    static constexpr int kLabelledWidth = 190;

    PeriodPicker(LedgerRuntime& runtime, PeriodChoice choice, LocalDate customStart, LocalDate customEnd,
                 QWidget* parent);

    PeriodChoice choice() const { return choice_; }
    LocalDate customStart() const { return customStart_; }
    LocalDate customEnd() const { return customEnd_; }
    QComboBox* menu() const { return menu_; }
    QDateEdit* fromField() const { return from_; }
    QDateEdit* toField() const { return to_; }

    void setChoice(PeriodChoice choice);
    // Takes a picked date; false (and nothing changes) for a date the ledger cannot hold.
    bool pickStart(const QDate& date);
    bool pickEnd(const QDate& date);

signals:
    void changed();

private:
    void refresh();

    LedgerRuntime& runtime_;
    PeriodChoice choice_;
    LocalDate customStart_;
    LocalDate customEnd_;
    QComboBox* menu_;
    QDateEdit* from_;
    QLabel* to_label_;
    QDateEdit* to_;
};

}  // namespace mossbridge
