#include "cielab.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace oxim {
namespace {

// The D50 white point (X, Z; Y is 1).
constexpr double kWhiteX = 0.96422;
constexpr double kWhiteZ = 0.82521;

// XYZ relative to D50 to linear sRGB: the Bradford adaptation from D50 to D65 followed by the
// XYZ to linear sRGB matrix, multiplied out.
constexpr double kXyzToLinearRgb[3][3] = {
    {3.1338561, -1.6168667, -0.4906146},
    {-0.9787684, 1.9161415, 0.0334540},
    {0.0719453, -0.2289914, 1.4052427},
};

// f^-1 of the L*a*b* definition: cubic above 6/29, linear below.
double inverseLabCurve(double t) {
    constexpr double kDelta = 6.0 / 29.0;
    return t > kDelta ? t * t * t : 3 * kDelta * kDelta * (t - 4.0 / 29.0);
}

// sRGB's transfer curve from linear light to 8 bits, tabulated finely enough that a step of
// the table moves the darkest output by well under a level.
class SrgbEncoding {
  public:
    SrgbEncoding() {
        for (int i = 0; i <= kSteps; ++i) {
            const double linear = double(i) / kSteps;
            const double encoded =
                linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
            table_[size_t(i)] = uint8_t(std::lround(std::clamp(encoded, 0.0, 1.0) * 255));
        }
    }
    uint8_t operator()(double linear) const {
        return table_[size_t(std::lround(std::clamp(linear, 0.0, 1.0) * kSteps))];
    }

  private:
    static constexpr int kSteps = 65535;
    std::array<uint8_t, kSteps + 1> table_{};
};

const SrgbEncoding& srgbEncoding() {
    static const SrgbEncoding encoding;
    return encoding;
}

}  // namespace

void labToSrgb(double lightness, double a, double b, uint8_t* rgb) {
    const double fy = (lightness + 16) / 116;
    const double xyz[3] = {kWhiteX * inverseLabCurve(fy + a / 500), inverseLabCurve(fy),
                           kWhiteZ * inverseLabCurve(fy - b / 200)};
    const SrgbEncoding& encode = srgbEncoding();
    for (int c = 0; c < 3; ++c) {
        const double* m = kXyzToLinearRgb[c];
        rgb[c] = encode(m[0] * xyz[0] + m[1] * xyz[1] + m[2] * xyz[2]);
    }
}

}  // namespace oxim
