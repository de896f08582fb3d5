#include "slides/slide_clock.h"

namespace oxslides {

TimerClock::TimerClock() {
    // Slide times are whole milliseconds the user chose; a coarse timer would stretch the
    // shortest of them.
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        if (onTick) onTick();
    });
}

void TimerClock::setInterval(int milliseconds) {
    // QTimer restarts an active timer on every setInterval, even to the same value.
    if (milliseconds != timer_.interval()) timer_.setInterval(milliseconds);
}

}  // namespace oxslides
