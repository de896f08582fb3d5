// A clock for the input suspension that moves only when the test moves it. Workers that wait
// out a pause sleep on it until the test has moved it past their wake-up time, and the test can
// wait until a given number of such sleeps has begun: a pause is seen to hold, and to end,
// without guessing how long anything takes.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "core/input_suspension.h"

namespace oxtest {

class FakeClock final : public oxim::SuspensionClock {
  public:
    TimePoint now() const override {
        std::lock_guard lock(mutex_);
        return now_;
    }
    void sleepFor(std::chrono::steady_clock::duration duration) const override {
        std::unique_lock lock(mutex_);
        const TimePoint until = now_ + duration;
        ++naps_;
        changed_.notify_all();
        changed_.wait(lock, [&] { return now_ >= until || released_; });
    }

    void advance(std::chrono::steady_clock::duration by) {
        std::lock_guard lock(mutex_);
        now_ += by;
        changed_.notify_all();
    }
    // Blocks until `count` sleeps have begun since the clock was made, at most 10 s.
    bool waitForNaps(int count) const {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return naps_ >= count; });
    }
    int naps() const {
        std::lock_guard lock(mutex_);
        return naps_;
    }
    // Every sleep, now and later, returns at once: for the end of a test, so that no worker
    // stays asleep on a clock that nobody moves any more.
    void release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

  private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    // Any time but the clock's zero, which the suspension takes for "no input yet".
    TimePoint now_ = TimePoint(std::chrono::hours(1));
    mutable int naps_ = 0;
    bool released_ = false;
};

}  // namespace oxtest
