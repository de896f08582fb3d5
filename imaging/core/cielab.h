// CIE L*a*b* colours to sRGB, for files that store pixels as L*a*b* (TIFF's CIELab pages).
// Their white is D50, the white of print and of ICC profiles; sRGB's is D65, so the colour is
// adapted from one to the other (Bradford) on its way to sRGB's primaries and transfer curve.
#pragma once

#include <cstdint>

namespace oxim {

// Writes the 8-bit sRGB red, green and blue of L* (0..100), a* and b* to rgb[0..2]. Colours
// outside sRGB are clipped channel by channel. Safe to call from any thread.
void labToSrgb(double lightness, double a, double b, uint8_t* rgb);

}  // namespace oxim
