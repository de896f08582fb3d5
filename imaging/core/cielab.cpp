#include "cielab.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace oxim {
namespace {

using Matrix = std::array<std::array<double, 3>, 3>;

constexpr double kD50[3] = {0.96422, 1.0, 0.82521};
constexpr double kD65[3] = {0.95047, 1.0, 1.08883};

// XYZ (D65) to linear sRGB.
constexpr Matrix kXyzToLinearSrgb = {{
    {3.2404542, -1.5371385, -0.4985314},
    {-0.9692660, 1.8760108, 0.0415560},
    {0.0556434, -0.2040259, 1.0572252},
}};

// XYZ to the cone responses of the Bradford transform, and back.
constexpr Matrix kBradford = {{
    {0.8951, 0.2664, -0.1614},
    {-0.7502, 1.7135, 0.0367},
    {0.0389, -0.0685, 1.0296},
}};
constexpr Matrix kBradfordInverse = {{
    {0.9869929, -0.1470543, 0.1599627},
    {0.4323053, 0.5183603, 0.0492912},
    {-0.0085287, 0.0400428, 0.9684867},
}};

Matrix multiply(const Matrix& a, const Matrix& b) {
    Matrix product{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 3; ++k) product[r][c] += a[r][k] * b[k][c];
    return product;
}

std::array<double, 3> apply(const Matrix& m, const double (&v)[3]) {
    return {m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2],
            m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
            m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
}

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
    // Never destroyed: decode workers may still use it while the program exits.
    static const SrgbEncoding& encoding = *new SrgbEncoding;
    return encoding;
}

}  // namespace

LabToSrgb::LabToSrgb() {
    adaptFrom(kD50);
}

LabToSrgb::LabToSrgb(double whiteX, double whiteY) {
    const bool isColour = whiteX > 0 && whiteY > 0 && whiteX + whiteY < 1;
    if (!isColour) {
        adaptFrom(kD50);
        return;
    }
    const double white[3] = {whiteX / whiteY, 1.0, (1 - whiteX - whiteY) / whiteY};
    adaptFrom(white);
}

void LabToSrgb::adaptFrom(const double (&white)[3]) {
    std::copy(std::begin(white), std::end(white), white_);
    const auto source = apply(kBradford, white);
    const auto target = apply(kBradford, kD65);
    Matrix scale{};
    for (int i = 0; i < 3; ++i) scale[i][i] = target[i] / source[i];
    const Matrix toLinear =
        multiply(kXyzToLinearSrgb, multiply(kBradfordInverse, multiply(scale, kBradford)));
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) toLinear_[r][c] = toLinear[r][c];
}

void LabToSrgb::convert(double lightness, double a, double b, uint8_t* rgb) const {
    const double fy = (lightness + 16) / 116;
    const double xyz[3] = {white_[0] * inverseLabCurve(fy + a / 500), inverseLabCurve(fy),
                           white_[2] * inverseLabCurve(fy - b / 200)};
    const SrgbEncoding& encode = srgbEncoding();
    for (int c = 0; c < 3; ++c) {
        const double* m = toLinear_[c];
        rgb[c] = encode(m[0] * xyz[0] + m[1] * xyz[1] + m[2] * xyz[2]);
    }
}

}  // namespace oxim
