/*
 * Stores the current tracker and forwards only real changes to the box.
 */
#include "info_tracking.h"

namespace oxviewer {

void InfoTracking::SetInfoTracker(TImageStatus* tracker) {
    if (tracker == InfoTracker) return;
    InfoTracker = tracker;
    if (box_) box_->ShowTracker(tracker);
}

}  // namespace oxviewer
