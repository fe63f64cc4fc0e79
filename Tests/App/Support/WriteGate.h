#pragma once

// Holds a write in flight until the test opens it (or the gate goes), for the tests of what the window does while
// another write waits:
//
//     Gate gate;
//     runtime->edit(heldAway(…, gate, …));   // its body calls gate.pass() on the write's own thread
//     … the screen while it waits …
//     gate.open = true;

#include <atomic>
#include <chrono>
#include <thread>

namespace mossbridge::testing {

struct Gate {
    std::atomic<bool> open{false};
    ~Gate() { open = true; }
    // Waits on the write's own thread; bounded, so a test that fails early never hangs.
    void pass() const {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!open && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
};

}  // namespace mossbridge::testing
