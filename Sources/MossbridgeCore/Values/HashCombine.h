#pragma once

#include <cstddef>

namespace mossbridge {

// Folds one more hash into a running seed (the golden-ratio mix), for hashes of values made of several fields.
inline void hashCombine(std::size_t& seed, std::size_t value) {
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

}  // namespace mossbridge
