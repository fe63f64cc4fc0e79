#pragma once

namespace mossbridge {

// The version of the core library, as the build names it.
const char* coreVersion();

}  // namespace mossbridge
