// A time stamp for start-up measurements: with OXVIEW_TIME_STAMPS set in the environment, the
// program writes one line to standard error when the first picture has been painted, saying how
// long after `started` that was and the size of the view it was painted in:
//   oxview: first picture 123.4 ms after start, view 640 x 480
// Without the variable nothing is written.
#pragma once

#include <chrono>

namespace oxapp {

void stampFirstPictureWhenAsked(std::chrono::steady_clock::time_point started);

}  // namespace oxapp
