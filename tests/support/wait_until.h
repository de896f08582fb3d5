// Waiting on a condition that nothing signals (a value another thread publishes, a server's
// count): polled every millisecond, so that a test waits no longer than it must, and given up
// after a while, so that a condition that never comes fails the test instead of hanging it.
#pragma once

#include <chrono>
#include <thread>

namespace oxtest {

// Answers whether `condition` held before `timeout` ran out.
template <typename Condition>
bool waitUntil(Condition condition, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace oxtest
