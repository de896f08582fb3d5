#include "input_suspension.h"

#include <algorithm>
#include <thread>

namespace oxim {

namespace {

using Clock = std::chrono::steady_clock;

int64_t nowTicks() {
    return Clock::now().time_since_epoch().count();
}

// Short enough that a cancelled decode stops soon, long enough not to spin.
constexpr auto kLongestSleep = std::chrono::milliseconds(20);

}  // namespace

void InputSuspension::note(unsigned kinds) {
    const int64_t now = nowTicks();
    for (int bit = 0; bit < kKinds; ++bit)
        if (kinds & (1u << bit)) lastInput_[bit].store(now, std::memory_order_relaxed);
}

int64_t InputSuspension::latestMasked() const {
    const unsigned mask = mask_.load(std::memory_order_relaxed);
    int64_t latest = 0;
    for (int bit = 0; bit < kKinds; ++bit)
        if (mask & (1u << bit))
            latest = std::max(latest, lastInput_[bit].load(std::memory_order_relaxed));
    return latest;
}

int64_t InputSuspension::pauseTicks() const {
    const std::chrono::milliseconds pause(pause_.load(std::memory_order_relaxed));
    return std::chrono::duration_cast<Clock::duration>(pause).count();
}

bool InputSuspension::active() const {
    const int64_t latest = latestMasked();
    return latest != 0 && nowTicks() - latest < pauseTicks();
}

void InputSuspension::wait(const std::atomic<bool>& cancelled) const {
    if (!mask_.load(std::memory_order_relaxed)) return;
    for (;;) {
        const int64_t latest = latestMasked();
        const int64_t left = latest == 0 ? 0 : latest + pauseTicks() - nowTicks();
        if (left <= 0 || cancelled.load(std::memory_order_relaxed)) return;
        std::this_thread::sleep_for(
            std::min(Clock::duration(left), Clock::duration(kLongestSleep)));
    }
}

}  // namespace oxim
