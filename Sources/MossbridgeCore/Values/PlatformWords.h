#pragma once

// Names of platform features that appear in the system's own texts. Changing
// the model's name here changes it everywhere it is shown.
namespace mossbridge {

inline constexpr const char* kModelName = "On-Device AI";

}  // namespace mossbridge
