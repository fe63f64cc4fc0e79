/*
 * Keeps a chosen period and two custom dates in step with a menu and two date fields. An edit in a
 * widget goes to setChoice(), pickStart() or pickEnd(), which store the value, call refresh() to
 * write the state back to the widgets, and then emit changed(). A ledger change only refreshes and
 * does not emit, since the user's choice is the same.
 */
#include "Reports/PeriodPicker.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>

#include "Controls/FittingCombo.h"
#include "Intelligence/ReportBundle.h"
#include "Reports/ReportsModel.h"
#include "Runtime/LedgerRuntime.h"

namespace mossbridge {

PeriodPicker::PeriodPicker(LedgerRuntime& runtime, PeriodChoice choice, LocalDate customStart, LocalDate customEnd,
                           QWidget* parent)
    : QWidget(parent),
      runtime_(runtime),
      choice_(choice),
      customStart_(customStart),
      customEnd_(customEnd),
      menu_(new FittingCombo(this)),
      from_(new QDateEdit(this)),
      to_label_(new QLabel(QStringLiteral("to"), this)),
      to_(new QDateEdit(this)) {
    setObjectName(QStringLiteral("periodPicker"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    // The label and the menu together keep one width whatever the period and the font: the menu takes what the
    // label leaves.
    auto* labelled = new QWidget(this);
    labelled->setObjectName(QStringLiteral("periodChoice"));
    labelled->setFixedWidth(kLabelledWidth);
    auto* labelledRow = new QHBoxLayout(labelled);
    labelledRow->setContentsMargins(0, 0, 0, 0);
    labelledRow->setSpacing(8);
    auto* title = new QLabel(QStringLiteral("Period"), labelled);
    labelledRow->addWidget(title);
    for (auto period : kAllPeriodChoices) menu_->addItem(qs(std::string(label(period))));
    menu_->setObjectName(QStringLiteral("periodMenu"));
    menu_->setParent(labelled);
    // With its own width ignored, the menu takes what is left of the fixed 190: beside a label 45
    // wide and the gap of 8, it gets 137.
    menu_->setSizePolicy(QSizePolicy::Ignored, menu_->sizePolicy().verticalPolicy());
    labelledRow->addWidget(menu_, 1);
    layout->addWidget(labelled);
    for (auto* field : {from_, to_}) {
        field->setCalendarPopup(true);
        field->setDisplayFormat(QStringLiteral("MMM d, yyyy"));
        field->setMinimumDate(QDate(LocalDate::kMinYear, 1, 1));
        field->setMaximumDate(QDate(LocalDate::kMaxYear, 12, 31));
    }
    from_->setObjectName(QStringLiteral("customFrom"));
    from_->setAccessibleName(QStringLiteral("From"));
    to_->setObjectName(QStringLiteral("customTo"));
    to_->setAccessibleName(QStringLiteral("To"));
    layout->addWidget(from_);
    layout->addWidget(to_label_);
    layout->addWidget(to_);
    // Connected after the menu is filled. The first item added to an empty combo box becomes the
    // current one and signals it, which would replace the choice passed to the constructor.
    connect(menu_, &QComboBox::currentIndexChanged, this, [this](int index) {
        // The index is -1 when the menu has no current item.
        if (index >= 0 && index < static_cast<int>(kAllPeriodChoices.size())) {
            setChoice(kAllPeriodChoices[static_cast<std::size_t>(index)]);
        }
    });
    connect(from_, &QDateEdit::dateChanged, this, [this](const QDate& date) { pickStart(date); });
    connect(to_, &QDateEdit::dateChanged, this, [this](const QDate& date) { pickEnd(date); });
    connect(&runtime_, &LedgerRuntime::ledgerChanged, this, &PeriodPicker::refresh);
    refresh();
}

void PeriodPicker::setChoice(PeriodChoice choice) {
    if (choice == choice_) return;
    choice_ = choice;
    // Refreshed before the signal, so a listener finds the fields and the tooltip already showing
    // the new choice.
    refresh();
    emit changed();
}

bool PeriodPicker::pickStart(const QDate& date) {
    const auto picked = localDate(date);
    if (!picked) {
        // Nothing was stored, so refreshing puts the previous date back into the field.
        refresh();
        return false;
    }
    // The same date again is accepted but not announced, which spares the host needless work.
    if (*picked == customStart_) return true;
    customStart_ = *picked;
    refresh();
    emit changed();
    return true;
}

bool PeriodPicker::pickEnd(const QDate& date) {
    const auto picked = localDate(date);
    if (!picked) {
        refresh();
        return false;
    }
    if (*picked == customEnd_) return true;
    customEnd_ = *picked;
    refresh();
    emit changed();
    return true;
}

void PeriodPicker::refresh() {
    // Without the blockers, each write below would come back through the connected signals into
    // setChoice(), pickStart() or pickEnd() while the widgets are only partly updated.
    const QSignalBlocker blockMenu(menu_);
    const QSignalBlocker blockFrom(from_);
    const QSignalBlocker blockTo(to_);
    for (std::size_t i = 0; i < kAllPeriodChoices.size(); ++i) {
        // A position in the menu equals the position in kAllPeriodChoices because the constructor
        // added the items in that order.
        if (kAllPeriodChoices[i] == choice_) menu_->setCurrentIndex(static_cast<int>(i));
    }
    from_->setDate(qDate(customStart_));
    to_->setDate(qDate(customEnd_));
    const bool custom = choice_ == PeriodChoice::custom;
    from_->setVisible(custom);
    to_label_->setVisible(custom);
    to_->setVisible(custom);
    // The covered days can depend on today and on the ledger's contents, which is why a ledger
    // change has to come through here too.
    const auto covered = span(choice_, runtime_.today(), earliestFor(choice_, runtime_), customStart_,
                              customEnd_);
    menu_->setToolTip(qs(DateText::medium(covered.start)) + QStringLiteral(" to ") + qs(DateText::medium(covered.end)));
}

}  // namespace mossbridge
