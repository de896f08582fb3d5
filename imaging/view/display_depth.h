// The colour depth of the display that views paint for: on 8 bits or fewer they dither to a
// palette. It comes from a provider that the program installs (the platform's screen seam, which
// tests set to run the 8-bit paths on any display); without one, the primary screen's depth.
// UI thread only.
#pragma once

#include <functional>

namespace oxim {

// An empty function removes the provider.
void setDisplayDepthProvider(std::function<int()> provider);

// Bits per pixel of the display.
int displayDepth();

}  // namespace oxim
