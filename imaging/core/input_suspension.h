// The suspend mask: kinds of input after which decoding pauses for a short while, so that the
// user-interface thread has the processors while the user works. Views report input as it comes;
// workers wait between rows while it is recent. Every function may be called from any thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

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

    // How long input pauses decoding: kDefaultPause unless a test needs another.
    void setPause(std::chrono::milliseconds pause) { pause_.store(pause.count()); }

    static constexpr std::chrono::milliseconds kDefaultPause{100};

  private:
    static constexpr unsigned kAllKinds = 127;
    static constexpr int kKinds = 7;

    // When the latest input of a masked kind came, in clock ticks; 0 when none has come.
    int64_t latestMasked() const;
    int64_t pauseTicks() const;

    std::atomic<unsigned> mask_{0};
    std::atomic<int64_t> lastInput_[kKinds] = {};
    std::atomic<int64_t> pause_{kDefaultPause.count()};  // milliseconds
};

}  // namespace oxim
