#include "Demo/DemoLedger.h"

#include "Demo/DemoLedgerBuilder.h"

namespace mossbridge::DemoLedger {

Ledger make(LocalDate today) {
    Ledger ledger;
    const Household household = setUpHousehold(ledger, today);
    Builder builder(ledger);
    addMonthlyActivity(builder, household);
    addClosingEvents(builder, household, today);
    return ledger;
}

}  // namespace mossbridge::DemoLedger
