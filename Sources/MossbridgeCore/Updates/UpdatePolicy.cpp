/*
 * Folds the activity's flags into one answer, so that a single set flag blocks installing.
 */
#include "Updates/UpdatePolicy.h"

namespace mossbridge {

bool UpdateActivity::isBusy() const {
    return isImporting || isBuildingReport || isBuildingPDF || isFilingWithOnDeviceModel || isTidyingMerchants;
}

bool UpdateInstallPolicy::canInstallNow(const UpdateActivity& activity) { return !activity.isBusy(); }

}  // namespace mossbridge
