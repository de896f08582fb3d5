// The suspend mask: kinds of input after which decoding pauses for a short while, so that the
// user-interface thread has the processors while the user works. Views report input as it comes;
// workers wait between rows while it is recent. Every function may be called from any thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>

namespace oxim {

// Kinds of user input for the suspend mask.
enum InputKind : unsigned {
    kInputKeys = 1,
    kInputMouseMoves = 2,
    kInputMouseButtons = 4,
    kInputPosted = 8,
    kInputTimers = 16,
    kInputPaints = 32,
    kInputSent = 64,
};

// Where the pause's time comes from, and how a worker waits for it to pass: the steady clock
// and a sleep, unless a test sets a clock that moves only when it says. Called from any thread.
class SuspensionClock {
  public:
    using TimePoint = std::chrono::steady_clock::time_point;
    virtual ~SuspensionClock() = default;
    virtual TimePoint now() const = 0;
    // Blocks the calling worker for about `duration`.
    virtual void sleepFor(std::chrono::steady_clock::duration duration) const = 0;
};

class InputSuspension {
  public:
    void setMask(unsigned mask) { mask_.store(mask & kAllKinds); }
    unsigned mask() const { return mask_.load(); }

    // Input of the given kinds happened now.
    void note(unsigned kinds);
    // True while input of a kind in the mask happened less than the pause ago.
    bool active() const;
    // Waits while active(), or until `cancelled` becomes true.
    void wait(const std::atomic<bool>& cancelled) const;

    // The clock that measures the pause; nullptr gives the steady clock again.
    void setClock(std::shared_ptr<const SuspensionClock> clock);

    // How long input pauses decoding.
    static constexpr std::chrono::milliseconds kPause{100};

  private:
    static constexpr unsigned kAllKinds = 127;
    static constexpr int kKinds = 7;

    std::shared_ptr<const SuspensionClock> clock() const;
    // When the latest input of a masked kind came, in clock ticks; 0 when none has come.
    int64_t latestMasked() const;

    std::atomic<unsigned> mask_{0};
    std::atomic<int64_t> lastInput_[kKinds] = {};
    mutable std::mutex clockMutex_;
    std::shared_ptr<const SuspensionClock> clock_;
};

}  // namespace oxim
