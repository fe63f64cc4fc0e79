/*
 * Looks up one line of the kernel's status report for the running process and gives its value in
 * megabytes.
 */
#include "ProcessMemory.h"

#include <fstream>
#include <string>

namespace mossbridge::bench {

double statusMegabytes(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(status, line)) {
        // The kernel writes these values in kB, so "VmRSS: 2048 kB" gives 2; stod skips the
        // leading blanks and stops at the unit.
        if (line.rfind(prefix, 0) == 0) return std::stod(line.substr(prefix.size())) / 1024.0;
    }
    return 0;
}

}  // namespace mossbridge::bench
