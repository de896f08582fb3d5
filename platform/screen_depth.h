// The display's colour depth, through a seam so that tests can run the 8-bit paths (dithering,
// palettes) on any display.
#pragma once

namespace oxplatform {

// Bits per pixel of the primary screen, or the value set for testing.
int screenDepth();

// Makes screenDepth() answer `bits` (0 goes back to the real screen).
void setScreenDepthForTesting(int bits);

}  // namespace oxplatform
