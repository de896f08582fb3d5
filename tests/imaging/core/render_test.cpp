#include "core/render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/parallel.h"

namespace {

using oxim::PixelFormat;
using oxim::Raster;
using oxim::Rect;
using oxim::RenderRequest;
using oxim::Sampling;
using oxim::Size;

// A shown picture, row by row.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    uint32_t& at(int x, int y) { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    bool operator==(const Picture&) const = default;
};

Picture blank(int width, int height, uint32_t fill = 0) {
    return {width, height, std::vector<uint32_t>(size_t(width) * size_t(height), fill)};
}

// Straight operations on whole pictures, to compare the renderer's mapping against.
Picture turnedClockwise(const Picture& p) {
    Picture out = blank(p.height, p.width);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) out.at(p.height - 1 - y, x) = p.at(x, y);
    return out;
}

Picture flippedLeftRight(const Picture& p) {
    Picture out = blank(p.width, p.height);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) out.at(p.width - 1 - x, y) = p.at(x, y);
    return out;
}

Picture flippedTopBottom(const Picture& p) {
    Picture out = blank(p.width, p.height);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) out.at(x, p.height - 1 - y) = p.at(x, y);
    return out;
}

Picture oriented(Picture p, int turns, bool mirrorH, bool mirrorV) {
    for (int i = 0; i < turns; ++i) p = turnedClockwise(p);
    if (mirrorH) p = flippedLeftRight(p);
    if (mirrorV) p = flippedTopBottom(p);
    return p;
}

uint32_t channel(uint32_t pixel, int c) {
    return (pixel >> (8 * c)) & 0xFF;
}

// Premultiplied by the book, in floating point.
uint32_t premultiply(uint32_t argb) {
    const double a = argb >> 24;
    uint32_t out = argb & 0xFF000000u;
    for (int c = 0; c < 3; ++c)
        out |= uint32_t(std::lround(channel(argb, c) * a / 255.0)) << (8 * c);
    return out;
}

// The source as premultiplied pixels: what a 100 % rendering must show.
Picture sourcePicture(const Raster& r) {
    Picture p = blank(r.width(), r.height());
    for (int y = 0; y < r.height(); ++y)
        for (int x = 0; x < r.width(); ++x) p.at(x, y) = premultiply(r.argbAt(x, y));
    return p;
}

std::unique_ptr<Raster> allocate(int width, int height, PixelFormat format) {
    oxim::AllocationError error;
    auto r = oxim::allocateRaster(width, height, format, size_t(1) << 30, error);
    EXPECT_TRUE(r) << error.text;
    return r;
}

// Random pixels in every format. Indexed8 has a fully and a half transparent entry, and indices
// past the end of its palette (which show opaque black).
std::unique_ptr<Raster> randomRaster(PixelFormat format, int width, int height, unsigned seed = 1) {
    auto r = allocate(width, height, format);
    std::mt19937 random(seed);
    switch (format) {
        case PixelFormat::Bilevel:
            r->palette = {0xFF203040u, 0xFFF0D0B0u};
            break;
        case PixelFormat::Indexed8:
            for (int i = 0; i < 20; ++i) r->palette.push_back(0xFF000000u | (random() & 0xFFFFFF));
            r->palette[3] = 0x00FF00FFu;
            r->palette[5] = 0x80FF8040u;
            break;
        default:
            break;
    }
    for (int y = 0; y < height; ++y) {
        uint8_t* row = r->row(y);
        const size_t bytes = format == PixelFormat::Bilevel    ? size_t(width + 7) / 8
                             : format == PixelFormat::Indexed8 ? size_t(width)
                             : format == PixelFormat::Rgb24    ? size_t(width) * 3
                                                               : size_t(width) * 4;
        for (size_t i = 0; i < bytes; ++i) row[i] = uint8_t(random());
        if (format == PixelFormat::Indexed8)
            for (int x = 0; x < width; ++x) row[x] = uint8_t(row[x] % 24);
    }
    return r;
}

Picture render(const Raster& r, const RenderRequest& layout, int bandBegin, int bandEnd) {
    const Size shown = oxim::shownSize(layout);
    Picture p = blank(shown.width, shown.height, 0xDEADBEEFu);
    oxim::renderArea(r, bandBegin, bandEnd, layout, {0, 0, shown.width, shown.height},
                     p.pixels.data(), size_t(shown.width));
    return p;
}

Picture render(const Raster& r, const RenderRequest& layout) {
    return render(r, layout, 0, r.height());
}

RenderRequest layoutFor(Size scaled, Sampling sampling, int turns = 0, bool mirrorH = false,
                        bool mirrorV = false) {
    RenderRequest layout;
    layout.scaled = scaled;
    layout.sampling = sampling;
    layout.quarterTurns = turns;
    layout.mirrorH = mirrorH;
    layout.mirrorV = mirrorV;
    return layout;
}

std::string formatName(PixelFormat f) {
    return oxim::pixelFormatName(f);
}

const PixelFormat kFormats[] = {PixelFormat::Bilevel, PixelFormat::Indexed8, PixelFormat::Rgb24,
                                PixelFormat::Rgba32};

// --- What the turns and mirrors mean -------------------------------------------------------

struct CornerCase {
    int turns;
    bool mirrorH, mirrorV;
    int x, y;  // where the source's top-left pixel shows, in a 3 x 2 picture's shown space
};

// The source's top-left corner, followed through each orientation by hand.
const CornerCase kCorners[] = {
    {0, false, false, 0, 0}, {1, false, false, 1, 0},  {2, false, false, 2, 1},
    {3, false, false, 0, 2}, {0, true, false, 2, 0},   {0, false, true, 0, 1},
    {1, true, false, 0, 0},  {1, false, true, 1, 2},   {3, true, true, 1, 0},
    {5, false, false, 1, 0}, {-1, false, false, 0, 2},
};

class Corner : public ::testing::TestWithParam<CornerCase> {};

TEST_P(Corner, TopLeftLandsWhereTheTurnAndMirrorsPutIt) {
    const CornerCase& c = GetParam();
    auto r = allocate(3, 2, PixelFormat::Rgb24);
    r->row(0)[0] = 255;  // red top-left, the rest black
    const Picture p =
        render(*r, layoutFor({3, 2}, Sampling::Nearest, c.turns, c.mirrorH, c.mirrorV));
    const Size expected = (c.turns % 2) ? Size{2, 3} : Size{3, 2};
    ASSERT_EQ(p.width, expected.width);
    ASSERT_EQ(p.height, expected.height);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            EXPECT_EQ(p.at(x, y), (x == c.x && y == c.y) ? 0xFFFF0000u : 0xFF000000u)
                << "at " << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(Render, Corner, ::testing::ValuesIn(kCorners));

// --- 100 %: every orientation, format and sampling shows the source pixels exactly ----------

using ExactParam = std::tuple<PixelFormat, Sampling, int, bool, bool>;

class ExactAtFullSize : public ::testing::TestWithParam<ExactParam> {};

TEST_P(ExactAtFullSize, ShowsTheSourcePixelsTurnedAndMirrored) {
    const auto [format, sampling, turns, mirrorH, mirrorV] = GetParam();
    auto r = randomRaster(format, 19, 11, 7);
    const Picture expected = oriented(sourcePicture(*r), turns, mirrorH, mirrorV);
    EXPECT_EQ(render(*r, layoutFor({19, 11}, sampling, turns, mirrorH, mirrorV)), expected);
}

INSTANTIATE_TEST_SUITE_P(Render, ExactAtFullSize,
                         ::testing::Combine(::testing::ValuesIn(kFormats),
                                            ::testing::Values(Sampling::Nearest, Sampling::Smooth),
                                            ::testing::Range(0, 4), ::testing::Bool(),
                                            ::testing::Bool()),
                         [](const auto& info) {
                             return formatName(std::get<0>(info.param)) +
                                    (std::get<1>(info.param) == Sampling::Smooth ? "_smooth"
                                                                                 : "_nearest") +
                                    "_turn" + std::to_string(std::get<2>(info.param)) +
                                    (std::get<3>(info.param) ? "_h" : "") +
                                    (std::get<4>(info.param) ? "_v" : "");
                         });

TEST(Render, PremultipliesPartlyTransparentPixels) {
    auto r = allocate(4, 1, PixelFormat::Rgba32);
    const uint8_t rgba[] = {255, 128, 1, 0, 255, 128, 1, 128, 255, 128, 1, 255, 200, 100, 50, 1};
    std::copy(std::begin(rgba), std::end(rgba), r->row(0));
    const Picture p = render(*r, layoutFor({4, 1}, Sampling::Smooth));
    EXPECT_EQ(p.at(0, 0), 0x00000000u);
    EXPECT_EQ(p.at(1, 0), 0x80804001u);  // 255 * 128 / 255, 128 * 128 / 255 = 64.25, 0.5 -> 1
    EXPECT_EQ(p.at(2, 0), 0xFFFF8001u);
    EXPECT_EQ(p.at(3, 0), 0x01010000u);
}

// --- Nearest ------------------------------------------------------------------------------

TEST(Render, NearestAtIntegerZoomMakesExactBlocks) {
    for (int factor : {2, 3}) {
        auto r = randomRaster(PixelFormat::Rgb24, 5, 3);
        const Picture source = sourcePicture(*r);
        const Picture p = render(*r, layoutFor({5 * factor, 3 * factor}, Sampling::Nearest));
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x)
                ASSERT_EQ(p.at(x, y), source.at(x / factor, y / factor))
                    << "x" << factor << " at " << x << "," << y;
    }
}

struct NearestCase {
    const char* name;
    Size source, scaled;
    Rect area;  // of the shown picture
};

const NearestCase kNearest[] = {
    {"shrink_like_6000_to_1620", {37, 23}, {10, 6}, {0, 0, 10, 6}},
    {"enlarge_by_a_fraction", {7, 5}, {16, 12}, {0, 0, 16, 12}},
    {"stretch", {9, 30}, {31, 4}, {0, 0, 31, 4}},
    // Far out at a huge zoom: a float or 32-bit mapping drifts by whole pixels here.
    {"huge_zoom_far_right", {7, 3}, {2000000000, 3}, {1999999000, 0, 1000, 3}},
    {"huge_zoom_far_down", {3, 9}, {3, 2100000000}, {0, 2099999999 - 800, 3, 800}},
    {"one_pixel", {1, 1}, {1, 1}, {0, 0, 1, 1}},
};

class NearestMapping : public ::testing::TestWithParam<NearestCase> {};

TEST_P(NearestMapping, TakesThePixelUnderEachCentre) {
    const NearestCase& c = GetParam();
    auto r = randomRaster(PixelFormat::Rgb24, c.source.width, c.source.height, 3);
    const Picture source = sourcePicture(*r);
    Picture p = blank(c.area.width, c.area.height);
    oxim::renderArea(*r, 0, r->height(), layoutFor(c.scaled, Sampling::Nearest), c.area,
                     p.pixels.data(), size_t(p.width));
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const long double u = c.area.x + x + 0.5L, v = c.area.y + y + 0.5L;
            const int sx = int(std::floor(u * c.source.width / c.scaled.width));
            const int sy = int(std::floor(v * c.source.height / c.scaled.height));
            ASSERT_EQ(p.at(x, y), source.at(sx, sy)) << "at " << x << "," << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Render, NearestMapping, ::testing::ValuesIn(kNearest),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Smooth against a floating-point reference ---------------------------------------------

// Source index and weight pairs for destination index i of an axis, straight from the
// definitions: overlap of footprints when shrinking, clamped bilinear when enlarging.
std::vector<std::pair<int, double>> referenceTaps(int src, int dst, int64_t i) {
    if (dst == src) return {{int(i), 1.0}};
    if (dst < src) {
        const double scale = double(src) / dst;
        const double lo = i * scale, hi = (i + 1) * scale;
        std::vector<std::pair<int, double>> taps;
        for (int k = int(std::floor(lo)); k < int(std::ceil(hi)) && k < src; ++k) {
            const double overlap = std::min(hi, k + 1.0) - std::max(lo, double(k));
            if (overlap > 0) taps.push_back({k, overlap / scale});
        }
        return taps;
    }
    double s = (i + 0.5) * src / dst - 0.5;
    s = std::clamp(s, 0.0, double(src - 1));
    const int k = std::min(int(std::floor(s)), src - 1);
    const double f = s - k;
    return {{k, 1.0 - f}, {std::min(k + 1, src - 1), f}};
}

// Unturned scaled pixels [area) by the book; rows outside the band are transparent.
std::vector<std::array<double, 4>> referenceSmooth(const Raster& r, Size scaled, Rect area,
                                                   int bandBegin, int bandEnd) {
    const Picture source = sourcePicture(r);
    std::vector<std::array<double, 4>> out;
    for (int v = area.y; v < area.y + area.height; ++v) {
        const auto rows = referenceTaps(r.height(), scaled.height, v);
        for (int u = area.x; u < area.x + area.width; ++u) {
            const auto columns = referenceTaps(r.width(), scaled.width, u);
            std::array<double, 4> sum{};
            for (const auto& [sy, wy] : rows) {
                if (sy < bandBegin || sy >= bandEnd) continue;
                for (const auto& [sx, wx] : columns)
                    for (int c = 0; c < 4; ++c) sum[c] += wy * wx * channel(source.at(sx, sy), c);
            }
            out.push_back(sum);
        }
    }
    return out;
}

struct SmoothCase {
    const char* name;
    PixelFormat format;
    Size source, scaled;
    Rect area;        // empty: the whole picture
    int pattern = 0;  // 0: random; 1: alternating black and white, the worst for fixed point
};

const SmoothCase kSmooth[] = {
    {"half", PixelFormat::Rgb24, {20, 14}, {10, 7}, {}},
    {"like_6000_to_1620", PixelFormat::Rgb24, {37, 25}, {10, 7}, {}},
    {"x_shrinks_y_grows", PixelFormat::Rgb24, {31, 6}, {9, 17}, {}},
    {"x_grows_y_shrinks", PixelFormat::Rgb24, {6, 31}, {17, 9}, {}},
    {"enlarge", PixelFormat::Rgb24, {5, 4}, {23, 13}, {}},
    {"x_kept_y_shrinks", PixelFormat::Rgb24, {12, 40}, {12, 11}, {}},
    {"many_taps", PixelFormat::Rgb24, {997, 301}, {3, 2}, {}},
    {"many_taps_stripes", PixelFormat::Rgb24, {1001, 999}, {3, 2}, {}, 1},
    {"stripes_like_6000_to_1620", PixelFormat::Rgb24, {370, 250}, {100, 67}, {}, 1},
    {"one_pixel_kept", PixelFormat::Rgb24, {1, 1}, {1, 1}, {}},
    {"one_pixel_enlarged", PixelFormat::Rgba32, {1, 1}, {6, 4}, {}},
    {"one_column", PixelFormat::Rgb24, {1, 9}, {4, 3}, {}},
    {"one_row", PixelFormat::Indexed8, {9, 1}, {3, 5}, {}},
    {"two_pixels_enlarged", PixelFormat::Rgb24, {2, 2}, {9, 7}, {}},
    {"rgba_shrink", PixelFormat::Rgba32, {37, 25}, {10, 7}, {}},
    {"rgba_enlarge", PixelFormat::Rgba32, {5, 4}, {17, 11}, {}},
    {"indexed_shrink", PixelFormat::Indexed8, {37, 25}, {10, 7}, {}},
    {"indexed_stretch", PixelFormat::Indexed8, {8, 30}, {20, 11}, {}},
    {"bilevel_shrink", PixelFormat::Bilevel, {43, 30}, {13, 11}, {}},
    {"bilevel_enlarge", PixelFormat::Bilevel, {9, 5}, {20, 16}, {}},
    {"far_out_at_huge_zoom", PixelFormat::Rgb24, {7, 5}, {1500000000, 9}, {1499999000, 0, 1000, 9}},
};

class SmoothReference : public ::testing::TestWithParam<SmoothCase> {};

TEST_P(SmoothReference, IsWithinOneOfTheExactAverage) {
    const SmoothCase& c = GetParam();
    auto r = randomRaster(c.format, c.source.width, c.source.height, 11);
    if (c.pattern == 1)
        for (int y = 0; y < r->height(); ++y)
            for (int x = 0; x < r->width(); ++x)
                for (int b = 0; b < 3; ++b) r->row(y)[3 * x + b] = ((x + y) % 2) ? 255 : 0;
    const Rect area = c.area.width ? c.area : Rect{0, 0, c.scaled.width, c.scaled.height};
    Picture p = blank(area.width, area.height);
    oxim::renderArea(*r, 0, r->height(), layoutFor(c.scaled, Sampling::Smooth), area,
                     p.pixels.data(), size_t(p.width));
    const auto reference = referenceSmooth(*r, c.scaled, area, 0, r->height());
    double worst = 0;
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const auto& expected = reference[size_t(y) * size_t(p.width) + size_t(x)];
            for (int ch = 0; ch < 4; ++ch) {
                const double error = std::abs(channel(p.at(x, y), ch) - expected[size_t(ch)]);
                worst = std::max(worst, error);
                ASSERT_LE(error, 1.0) << "channel " << ch << " at " << x << "," << y << ": "
                                      << channel(p.at(x, y), ch) << " for " << expected[size_t(ch)];
            }
            ASSERT_LE(channel(p.at(x, y), 0), channel(p.at(x, y), 3));  // premultiplied
        }
    }
    RecordProperty("worst_error", std::to_string(worst));
}

INSTANTIATE_TEST_SUITE_P(Render, SmoothReference, ::testing::ValuesIn(kSmooth),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Orientation and areas at every scale ------------------------------------------------------

struct ScaleCase {
    const char* name;
    PixelFormat format;
    Size source, scaled;
    Sampling sampling;
};

const ScaleCase kScales[] = {
    {"nearest_200", PixelFormat::Rgb24, {13, 9}, {26, 18}, Sampling::Nearest},
    {"nearest_shrink", PixelFormat::Indexed8, {37, 23}, {10, 7}, Sampling::Nearest},
    {"smooth_shrink", PixelFormat::Rgb24, {37, 23}, {10, 7}, Sampling::Smooth},
    {"smooth_enlarge", PixelFormat::Rgba32, {6, 5}, {17, 23}, Sampling::Smooth},
    {"smooth_stretch", PixelFormat::Bilevel, {40, 6}, {11, 19}, Sampling::Smooth},
    // Large enough to be split over threads.
    {"smooth_large", PixelFormat::Rgb24, {700, 500}, {301, 203}, Sampling::Smooth},
    {"nearest_large", PixelFormat::Rgba32, {300, 200}, {640, 480}, Sampling::Nearest},
};

class AtEveryScale : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(AtEveryScale, TurnsAndMirrorsOnlyMovePixels) {
    const ScaleCase& c = GetParam();
    auto r = randomRaster(c.format, c.source.width, c.source.height, 5);
    const Picture straight = render(*r, layoutFor(c.scaled, c.sampling));
    for (int turns = 0; turns < 4; ++turns)
        for (bool mirrorH : {false, true})
            for (bool mirrorV : {false, true})
                ASSERT_EQ(render(*r, layoutFor(c.scaled, c.sampling, turns, mirrorH, mirrorV)),
                          oriented(straight, turns, mirrorH, mirrorV))
                    << "turns " << turns << " mirrors " << mirrorH << mirrorV;
}

TEST_P(AtEveryScale, AnAreaIsThatPartOfTheWhole) {
    const ScaleCase& c = GetParam();
    auto r = randomRaster(c.format, c.source.width, c.source.height, 9);
    for (int turns : {0, 1, 2, 3}) {
        const RenderRequest layout = layoutFor(c.scaled, c.sampling, turns, turns == 1, turns >= 2);
        const Picture whole = render(*r, layout);
        const int w = whole.width, h = whole.height;
        const Rect areas[] = {{0, 0, 1, 1},         {w - 1, h - 1, 1, 1}, {3, 2, 5, 4},
                              {1, h / 2, w - 2, 3}, {w / 3, 0, 2, h},     {0, 0, w, h},
                              {w - 4, h - 3, 9, 8}, {-5, -2, 8, 6},       {-3, 1, w + 6, 2}};
        for (const Rect& a : areas) {
            const uint32_t untouched = 0x12345678u;
            Picture p = blank(a.width, a.height, untouched);
            oxim::renderArea(*r, 0, r->height(), layout, a, p.pixels.data(), size_t(a.width));
            for (int y = 0; y < a.height; ++y) {
                for (int x = 0; x < a.width; ++x) {
                    const int sx = a.x + x, sy = a.y + y;
                    const bool inside = sx >= 0 && sy >= 0 && sx < w && sy < h;
                    ASSERT_EQ(p.at(x, y), inside ? whole.at(sx, sy) : untouched)
                        << "turns " << turns << ", area " << a.x << "," << a.y << " " << a.width
                        << "x" << a.height << ", pixel " << x << "," << y;
                }
            }
        }
    }
}

// An area rendered from a copy of its footprint alone (as tiles are drawn) is that part of the
// whole; the footprint lies inside the source.
TEST_P(AtEveryScale, AnAreaFromItsFootprintAloneIsThatPartOfTheWhole) {
    const ScaleCase& c = GetParam();
    auto r = randomRaster(c.format, c.source.width, c.source.height, 19);
    const Size source{r->width(), r->height()};
    for (int turns : {0, 1, 3}) {
        const RenderRequest layout = layoutFor(c.scaled, c.sampling, turns, turns == 3, false);
        const Picture whole = render(*r, layout);
        const int w = whole.width, h = whole.height;
        for (const Rect& a : {Rect{0, 0, w, h}, Rect{w / 3, h / 4, w / 2 + 1, h / 3 + 1},
                              Rect{w - 2, h - 3, 2, 3}, Rect{1, 0, 1, h}}) {
            const Rect f = oxim::renderFootprint(source, layout, a);
            ASSERT_TRUE(f.x >= 0 && f.y >= 0 && f.width > 0 && f.height > 0 &&
                        f.x + f.width <= source.width && f.y + f.height <= source.height);
            // The window starts on a byte, as Bilevel rows need.
            const int x0 = f.x / 8 * 8;
            auto window = allocate(f.x + f.width - x0, f.height, c.format);
            window->palette = r->palette;
            const size_t skip = c.format == PixelFormat::Bilevel
                                    ? size_t(x0) / 8
                                    : size_t(x0) * (oxim::rowStride(c.format, 4) / 4);
            for (int y = 0; y < f.height; ++y)
                std::memcpy(window->row(y), r->row(f.y + y) + skip,
                            std::min(window->stride(), r->stride() - skip));
            Picture p = blank(a.width, a.height);
            oxim::renderWindow(*window, {source, x0, f.y}, layout, a, p.pixels.data(),
                               size_t(a.width));
            for (int y = 0; y < a.height; ++y)
                for (int x = 0; x < a.width; ++x)
                    ASSERT_EQ(p.at(x, y), whole.at(a.x + x, a.y + y))
                        << "turns " << turns << ", area " << a.x << "," << a.y << ", pixel " << x
                        << "," << y;
        }
    }
}

TEST_P(AtEveryScale, ConcurrentCallsAgree) {
    const ScaleCase& c = GetParam();
    auto r = randomRaster(c.format, c.source.width, c.source.height, 13);
    const RenderRequest layout = layoutFor(c.scaled, c.sampling, 1);
    const Picture expected = render(*r, layout);
    std::vector<Picture> results(6);
    std::vector<std::thread> threads;
    for (Picture& result : results)
        threads.emplace_back([&] {
            for (int i = 0; i < 3; ++i) result = render(*r, layout);
        });
    for (std::thread& t : threads) t.join();
    for (const Picture& result : results) EXPECT_EQ(result, expected);
}

INSTANTIATE_TEST_SUITE_P(Render, AtEveryScale, ::testing::ValuesIn(kScales),
                         [](const auto& info) { return std::string(info.param.name); });

// --- The band of valid rows ---------------------------------------------------------------

TEST(RenderBand, NearestRowsOutsideTheBandAreTransparent) {
    auto r = randomRaster(PixelFormat::Rgb24, 6, 10);
    const RenderRequest layout = layoutFor({12, 20}, Sampling::Nearest);
    const Picture whole = render(*r, layout);
    const Picture band = render(*r, layout, 3, 7);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 12; ++x)
            ASSERT_EQ(band.at(x, y), (y / 2 >= 3 && y / 2 < 7) ? whole.at(x, y) : 0u)
                << "at " << x << "," << y;
}

// Leaving rows out of the band must look exactly like making them transparent.
std::unique_ptr<Raster> withTransparentRows(const Raster& r, int bandBegin, int bandEnd) {
    if (r.format() == PixelFormat::Rgb24) {
        auto out = allocate(r.width(), r.height(), PixelFormat::Rgba32);
        for (int y = bandBegin; y < bandEnd; ++y)
            for (int x = 0; x < r.width(); ++x) {
                std::copy_n(r.row(y) + 3 * x, 3, out->row(y) + 4 * x);
                out->row(y)[4 * x + 3] = 255;
            }
        return out;
    }
    auto out = allocate(r.width(), r.height(), r.format());
    out->palette = r.palette;
    std::copy_n(r.bits(), r.byteCount(), out->bits());
    for (int y = 0; y < r.height(); ++y)
        if (y < bandBegin || y >= bandEnd) std::fill_n(out->row(y), r.width(), uint8_t(3));
    return out;
}

struct BandCase {
    const char* name;
    PixelFormat format;
    Size source, scaled;
    int bandBegin, bandEnd;
};

const BandCase kBands[] = {
    {"rgb_shrink", PixelFormat::Rgb24, {37, 40}, {10, 11}, 9, 27},
    {"rgb_enlarge", PixelFormat::Rgb24, {7, 9}, {20, 31}, 2, 6},
    {"rgb_stretch", PixelFormat::Rgb24, {30, 7}, {9, 25}, 0, 4},
    {"rgb_top_rows_only", PixelFormat::Rgb24, {20, 30}, {7, 9}, 0, 1},
    {"indexed_shrink", PixelFormat::Indexed8, {37, 40}, {10, 11}, 13, 40},
    {"indexed_enlarge", PixelFormat::Indexed8, {7, 9}, {20, 31}, 3, 9},
};

class Band : public ::testing::TestWithParam<BandCase> {};

TEST_P(Band, SmoothLeavesRowsOutsideTheBandTransparent) {
    const BandCase& c = GetParam();
    auto r = randomRaster(c.format, c.source.width, c.source.height, 17);
    auto transparent = withTransparentRows(*r, c.bandBegin, c.bandEnd);
    for (int turns : {0, 1}) {
        const RenderRequest layout = layoutFor(c.scaled, Sampling::Smooth, turns, turns == 1);
        const Picture banded = render(*r, layout, c.bandBegin, c.bandEnd);
        EXPECT_EQ(banded, render(*transparent, layout)) << "turns " << turns;
        // Rows that sample nothing of the band are blank; rows inside it are whole.
        const Picture straight =
            render(*r, layoutFor(c.scaled, Sampling::Smooth), c.bandBegin, c.bandEnd);
        const Picture full = render(*r, layoutFor(c.scaled, Sampling::Smooth));
        for (int v = 0; v < c.scaled.height; ++v) {
            const auto rows = referenceTaps(c.source.height, c.scaled.height, v);
            bool any = false, all = true;
            for (const auto& [sy, w] : rows) {
                if (w <= 0) continue;
                const bool in = sy >= c.bandBegin && sy < c.bandEnd;
                any |= in;
                all &= in;
            }
            for (int u = 0; u < c.scaled.width; ++u) {
                if (!any) {
                    ASSERT_EQ(straight.at(u, v), 0u) << "row " << v;
                }
                if (all) {
                    ASSERT_EQ(straight.at(u, v), full.at(u, v)) << "row " << v;
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Render, Band, ::testing::ValuesIn(kBands),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RenderBand, EmptyOrClampedBands) {
    auto r = randomRaster(PixelFormat::Rgb24, 8, 6);
    for (Sampling sampling : {Sampling::Nearest, Sampling::Smooth}) {
        const RenderRequest layout = layoutFor({5, 9}, sampling, 3);
        const Picture zero = blank(9, 5);
        EXPECT_EQ(render(*r, layout, 4, 4), zero);
        EXPECT_EQ(render(*r, layout, 5, 2), zero);
        EXPECT_EQ(render(*r, layout, 6, 100), zero);
        EXPECT_EQ(render(*r, layout, -100, 100), render(*r, layout));
    }
}

// --- Grey pictures -------------------------------------------------------------------------

// The same pixels as an Rgba32 raster, straight alpha.
std::unique_ptr<Raster> rgbaCopy(const Raster& r) {
    auto out = allocate(r.width(), r.height(), PixelFormat::Rgba32);
    for (int y = 0; y < r.height(); ++y)
        for (int x = 0; x < r.width(); ++x) {
            const uint32_t argb = r.argbAt(x, y);
            uint8_t* p = out->row(y) + 4 * x;
            p[0] = uint8_t(argb >> 16), p[1] = uint8_t(argb >> 8), p[2] = uint8_t(argb);
            p[3] = uint8_t(argb >> 24);
        }
    return out;
}

struct GreyCase {
    const char* name;
    PixelFormat format;
    std::vector<uint32_t> palette;
};

std::vector<uint32_t> greyRamp(int levels, bool inverted) {
    std::vector<uint32_t> out;
    for (int i = 0; i < levels; ++i) {
        const int v = (inverted ? levels - 1 - i : i) * 255 / (levels - 1);
        out.push_back(0xFF000000u | uint32_t(v) * 0x010101u);
    }
    return out;
}

// Palettes of opaque greys take a one-channel path; indices past a short palette are black.
const GreyCase kGreys[] = {
    {"indexed_identity", PixelFormat::Indexed8, greyRamp(256, false)},
    {"indexed_16_inverted", PixelFormat::Indexed8, greyRamp(16, true)},
    {"bilevel_black_white", PixelFormat::Bilevel, greyRamp(2, false)},
    {"bilevel_white_black", PixelFormat::Bilevel, greyRamp(2, true)},
    {"indexed_nearly_grey", PixelFormat::Indexed8, {0xFF000000u, 0xFF010000u, 0xFFFFFFFFu}},
};

class GreySource : public ::testing::TestWithParam<GreyCase> {};

TEST_P(GreySource, RendersLikeTheSamePixelsInColour) {
    const GreyCase& c = GetParam();
    auto r = randomRaster(c.format, 37, 29, 23);
    r->palette = c.palette;
    if (c.format == PixelFormat::Indexed8)  // indices past the palette too
        for (int y = 0; y < r->height(); ++y)
            for (int x = 0; x < r->width(); ++x)
                r->row(y)[x] = uint8_t(r->row(y)[x] * 11 % (c.palette.size() + 2));
    auto colour = rgbaCopy(*r);
    const struct {
        Size scaled;
        Sampling sampling;
        int turns, bandBegin, bandEnd;
    } layouts[] = {
        {{10, 8}, Sampling::Smooth, 0, 0, 29},   {{101, 77}, Sampling::Smooth, 1, 0, 29},
        {{9, 60}, Sampling::Smooth, 2, 0, 29},   {{37, 29}, Sampling::Smooth, 3, 0, 29},
        {{10, 8}, Sampling::Smooth, 0, 5, 17},   {{80, 61}, Sampling::Smooth, 1, 11, 12},
        {{80, 61}, Sampling::Nearest, 0, 3, 20}, {{12, 9}, Sampling::Nearest, 3, 0, 29},
    };
    for (const auto& l : layouts) {
        const RenderRequest layout = layoutFor(l.scaled, l.sampling, l.turns);
        ASSERT_EQ(render(*r, layout, l.bandBegin, l.bandEnd),
                  render(*colour, layout, l.bandBegin, l.bandEnd))
            << l.scaled.width << "x" << l.scaled.height << " turns " << l.turns << " band "
            << l.bandBegin << ".." << l.bandEnd;
    }
}

INSTANTIATE_TEST_SUITE_P(Render, GreySource, ::testing::ValuesIn(kGreys),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Nothing to do ----------------------------------------------------------------------------

TEST(Render, EmptyAreasAndSizesWriteNothing) {
    auto r = randomRaster(PixelFormat::Rgb24, 4, 4);
    const uint32_t untouched = 0x12345678u;
    struct Case {
        Size scaled;
        Rect area;
    };
    const Case cases[] = {
        {{4, 4}, {0, 0, 0, 4}},  {{4, 4}, {0, 0, 4, -1}}, {{4, 4}, {4, 0, 2, 2}},
        {{4, 4}, {-2, 0, 2, 2}}, {{4, 4}, {0, 4, 2, 2}},  {{0, 4}, {0, 0, 2, 2}},
        {{4, -1}, {0, 0, 2, 2}},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> dst(16, untouched);
        oxim::renderArea(*r, 0, 4, layoutFor(c.scaled, Sampling::Smooth), c.area, dst.data(), 4);
        EXPECT_EQ(dst, std::vector<uint32_t>(16, untouched))
            << c.area.x << "," << c.area.y << " " << c.area.width << "x" << c.area.height;
    }
}

TEST(Render, ShownSizeSwapsForOddTurns) {
    EXPECT_EQ(oxim::shownSize(layoutFor({30, 20}, Sampling::Nearest, 0)), (Size{30, 20}));
    EXPECT_EQ(oxim::shownSize(layoutFor({30, 20}, Sampling::Nearest, 1)), (Size{20, 30}));
    EXPECT_EQ(oxim::shownSize(layoutFor({30, 20}, Sampling::Nearest, 2)), (Size{30, 20}));
    EXPECT_EQ(oxim::shownSize(layoutFor({30, 20}, Sampling::Nearest, -1)), (Size{20, 30}));
}

// --- parallelFor ------------------------------------------------------------------------------

TEST(Parallel, CoversEveryIndexOnceInPiecesOfTheGrain) {
    const struct {
        int count, grain;
    } cases[] = {{0, 1}, {1, 1}, {7, 1}, {100, 7}, {1000, 1}, {1000, 5000}, {99999, 3}};
    for (const auto& c : cases) {
        std::vector<std::atomic<int>> hits(size_t(c.count));
        std::atomic<int> shortPieces{0};
        oxim::parallelFor(c.count, c.grain, [&](int begin, int end) {
            if (end - begin < c.grain && end != c.count) ++shortPieces;
            for (int i = begin; i < end; ++i) ++hits[size_t(i)];
        });
        for (int i = 0; i < c.count; ++i) ASSERT_EQ(hits[size_t(i)], 1) << c.count << " at " << i;
        EXPECT_EQ(shortPieces, 0);
    }
}

TEST(Parallel, ConcurrentAndNestedCallsAllFinish) {
    std::atomic<int64_t> total{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int round = 0; round < 20; ++round)
                oxim::parallelFor(16, 1, [&](int begin, int end) {
                    for (int i = begin; i < end; ++i)
                        oxim::parallelFor(50, 1, [&](int b, int e) { total += e - b; });
                });
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(total, int64_t(8) * 20 * 16 * 50);
    EXPECT_GE(oxim::parallelThreadCount(), 1);
}

}  // namespace
