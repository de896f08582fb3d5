// A clock for the player that moves only when the test says: advance() runs every tick that
// falls due in the time it moves over, in order, each tick seeing the interval the one before
// it left.
#pragma once

#include "slides/slide_clock.h"

namespace oxtest {

class FakeSlideClock final : public oxslides::SlideClock {
  public:
    void start() override {
        active_ = true;
        due_ = now_ + interval_;
    }
    void stop() override { active_ = false; }
    bool isActive() const override { return active_; }
    void setInterval(int milliseconds) override {
        if (milliseconds == interval_) return;
        interval_ = milliseconds;
        due_ = now_ + interval_;
    }
    int interval() const override { return interval_; }

    void advance(long long milliseconds) {
        const long long until = now_ + milliseconds;
        while (active_ && due_ <= until) {
            now_ = due_;
            due_ = now_ + std::max(interval_, 1);
            if (onTick) onTick();
        }
        now_ = until;
    }
    // Milliseconds from now to the next tick (-1 when stopped).
    long long untilTick() const { return active_ ? due_ - now_ : -1; }

  private:
    bool active_ = false;
    int interval_ = 0;
    long long now_ = 0;
    long long due_ = 0;
};

}  // namespace oxtest
