#include "input_suspension.h"

#include <algorithm>
#include <thread>

namespace oxim {

namespace {

using Clock = std::chrono::steady_clock;

class SteadyClock final : public SuspensionClock {
  public:
    TimePoint now() const override { return Clock::now(); }
    void sleepFor(Clock::duration duration) const override {
        std::this_thread::sleep_for(duration);
    }
};

int64_t ticks(SuspensionClock::TimePoint time) {
    return time.time_since_epoch().count();
}

constexpr int64_t kPauseTicks =
    std::chrono::duration_cast<Clock::duration>(InputSuspension::kPause).count();

// Short enough that a cancelled decode stops soon, long enough not to spin.
constexpr auto kLongestSleep = std::chrono::milliseconds(20);

}  // namespace

void InputSuspension::setClock(std::shared_ptr<const SuspensionClock> clock) {
    std::lock_guard lock(clockMutex_);
    clock_ = std::move(clock);
}

std::shared_ptr<const SuspensionClock> InputSuspension::clock() const {
    static const auto steady = std::make_shared<const SteadyClock>();
    std::lock_guard lock(clockMutex_);
    return clock_ ? clock_ : steady;
}

void InputSuspension::note(unsigned kinds) {
    const int64_t now = ticks(clock()->now());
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

bool InputSuspension::active() const {
    const int64_t latest = latestMasked();
    return latest != 0 && ticks(clock()->now()) - latest < kPauseTicks;
}

void InputSuspension::wait(const std::atomic<bool>& cancelled) const {
    if (!mask_.load(std::memory_order_relaxed)) return;
    const std::shared_ptr<const SuspensionClock> time = clock();
    for (;;) {
        const int64_t latest = latestMasked();
        const int64_t left = latest == 0 ? 0 : latest + kPauseTicks - ticks(time->now());
        if (left <= 0 || cancelled.load(std::memory_order_relaxed)) return;
        time->sleepFor(std::min(Clock::duration(left), Clock::duration(kLongestSleep)));
    }
}

}  // namespace oxim
