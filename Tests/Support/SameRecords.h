#pragma once

// Whether two collections hold the same records, each as often, in whatever order they hold them (a map of the ledger
// has no order of its own).

#include <algorithm>
#include <type_traits>
#include <vector>

namespace mossbridge::testing {

template <typename Records>
bool sameRecords(const Records& a, const Records& b) {
    std::vector<std::decay_t<decltype(*a.begin())>> left(a.begin(), a.end());
    std::vector<std::decay_t<decltype(*b.begin())>> right(b.begin(), b.end());
    if (left.size() != right.size()) return false;
    for (const auto& record : left) {
        const auto found = std::find(right.begin(), right.end(), record);
        if (found == right.end()) return false;
        right.erase(found);
    }
    return true;
}

}  // namespace mossbridge::testing
