// The player's timer behind a small interface, so that tests drive the show's time themselves.
// It keeps the old form timer's habit: a new interval restarts the count from now, setting the
// interval it already has changes nothing.
//
// UI thread only.
#pragma once

#include <QTimer>
#include <functional>
#include <memory>

namespace oxslides {

class SlideClock {
  public:
    virtual ~SlideClock() = default;

    // Ticks every interval() milliseconds from now until stopped.
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
    virtual void setInterval(int milliseconds) = 0;
    virtual int interval() const = 0;

    // Called at every tick.
    std::function<void()> onTick;
};

// The clock of a running program: a QTimer.
class TimerClock final : public SlideClock {
  public:
    TimerClock();
    void start() override { timer_.start(); }
    void stop() override { timer_.stop(); }
    bool isActive() const override { return timer_.isActive(); }
    void setInterval(int milliseconds) override;
    int interval() const override { return timer_.interval(); }

  private:
    QTimer timer_;
};

}  // namespace oxslides
