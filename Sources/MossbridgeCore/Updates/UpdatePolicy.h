#pragma once

// When a downloaded update of the application may be installed.
//
// Installing an update relaunches the application, so it must wait while the user is in the middle of work that
// would be lost or cut short. The application describes what is going on as an `UpdateActivity`; the policy says
// whether installing may go ahead now and how long to wait before looking again.
//
// What it keeps true:
//  1. The activity is busy exactly when one of its flags is set; there is no other source of "busy".
//  2. Installing is allowed exactly when the activity is not busy.

namespace mossbridge {

struct UpdateActivity {
    // Bank files being read, analysed or imported, or a sheet with typed input open (the application counts
    // hand-made-entry sheets and every other sheet the user types into).
    bool isImporting = false;
    bool isBuildingReport = false;
    bool isBuildingPDF = false;
    bool isFilingWithOnDeviceModel = false;
    bool isTidyingMerchants = false;

    bool isBusy() const;

    friend bool operator==(const UpdateActivity&, const UpdateActivity&) = default;
};

namespace UpdateInstallPolicy {

// Seconds between two looks at a busy application.
inline constexpr double retryInterval = 15.0;

bool canInstallNow(const UpdateActivity& activity);

}  // namespace UpdateInstallPolicy

}  // namespace mossbridge
