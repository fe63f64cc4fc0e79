/*
 * Supplies the core library's version as a fixed string literal.
 */
#include "Values/Version.h"

namespace mossbridge {

const char* coreVersion() { return "0.1.0"; }

}  // namespace mossbridge
