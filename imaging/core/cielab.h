// CIE L*a*b* colours to sRGB, for files that store pixels as L*a*b* (TIFF's CIELab pages).
// L*a*b* is relative to a white: D50, the white of print and of ICC profiles, unless the file
// names another. sRGB's white is D65, so the colour is adapted from the one to the other
// (Bradford) on its way to sRGB's primaries and transfer curve.
#pragma once

#include <cstdint>

namespace oxim {

class LabToSrgb {
  public:
    // Colours relative to D50.
    LabToSrgb();
    // Colours relative to the white of chromaticity (x, y); D50 when that is no colour.
    LabToSrgb(double whiteX, double whiteY);

    // Writes the 8-bit sRGB red, green and blue of L* (0..100), a* and b* to rgb[0..2].
    // Colours outside sRGB are clipped channel by channel.
    void convert(double lightness, double a, double b, uint8_t* rgb) const;

  private:
    void adaptFrom(const double (&white)[3]);

    double white_[3];        // XYZ of the white, Y = 1
    double toLinear_[3][3];  // XYZ relative to that white to linear sRGB
};

}  // namespace oxim
