/*
 * Checks that an update may be installed only while no activity is under way, and that a single
 * activity flag is enough to hold it back.
 */
#include <gtest/gtest.h>

#include "Updates/UpdatePolicy.h"

namespace mossbridge {
namespace {

TEST(UpdatePolicy, EachFlagAloneMakesTheApplicationBusy) {
    EXPECT_FALSE(UpdateActivity{}.isBusy());
    EXPECT_TRUE(UpdateInstallPolicy::canInstallNow(UpdateActivity{}));
    // Pointers to members let one loop raise each flag on a fresh value, so a busy answer can come
    // only from that flag.
    bool UpdateActivity::*const flags[] = {&UpdateActivity::isImporting, &UpdateActivity::isBuildingReport,
                                           &UpdateActivity::isBuildingPDF, &UpdateActivity::isFilingWithOnDeviceModel,
                                           &UpdateActivity::isTidyingMerchants};
    for (bool UpdateActivity::*flag : flags) {
        UpdateActivity activity;
        activity.*flag = true;
        EXPECT_TRUE(activity.isBusy());
        EXPECT_FALSE(UpdateInstallPolicy::canInstallNow(activity));
        EXPECT_NE(activity, UpdateActivity{});
    }
    EXPECT_DOUBLE_EQ(UpdateInstallPolicy::retryInterval, 15.0);
}

}  // namespace
}  // namespace mossbridge
