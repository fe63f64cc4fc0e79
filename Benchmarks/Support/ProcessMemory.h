#pragma once

// What the benchmark process holds in memory, as the kernel counts it.

namespace mossbridge::bench {

// A line of /proc/self/status in megabytes ("VmHWM" for the peak so far, "VmRSS" for now); 0 where there is none.
double statusMegabytes(const char* key);

}  // namespace mossbridge::bench
