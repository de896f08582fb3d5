#include "core/dither.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using oxim::DitherMethod;
using oxim::Palette;

int red(uint32_t p) {
    return int((p >> 16) & 0xFF);
}
int green(uint32_t p) {
    return int((p >> 8) & 0xFF);
}
int blue(uint32_t p) {
    return int(p & 0xFF);
}

uint32_t rgb(int r, int g, int b) {
    return 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

int distance(uint32_t p, int r, int g, int b) {
    return (red(p) - r) * (red(p) - r) + (green(p) - g) * (green(p) - g) +
           (blue(p) - b) * (blue(p) - b);
}

// The least squared distance from (r, g, b) to an opaque entry, by trying them all.
int nearestDistance(const std::vector<uint32_t>& colours, int r, int g, int b) {
    int best = 1 << 30;
    for (uint32_t c : colours)
        if (c >> 24 == 0xFF) best = std::min(best, distance(c, r, g, b));
    return best;
}

std::vector<uint32_t> greys(int levels) {
    std::vector<uint32_t> out;
    for (int i = 0; i < levels; ++i) {
        const int v = i * 255 / (levels - 1);
        out.push_back(rgb(v, v, v));
    }
    return out;
}

std::vector<uint32_t> corners() {
    std::vector<uint32_t> out;
    for (int i = 0; i < 8; ++i)
        out.push_back(rgb(i & 4 ? 255 : 0, i & 2 ? 255 : 0, i & 1 ? 255 : 0));
    return out;
}

// An image's own palette: random colours, one of them transparent.
std::vector<uint32_t> scattered(int count) {
    std::mt19937 random(21);
    std::vector<uint32_t> out;
    for (int i = 0; i < count; ++i) out.push_back(0xFF000000u | (random() & 0xFFFFFF));
    out[1] = 0x00808080u;
    return out;
}

TEST(StandardPalette, IsTheCubeAndAnEvenGreyRamp) {
    const std::vector<uint32_t> p = oxim::standardPalette();
    ASSERT_EQ(p.size(), 256u);
    EXPECT_EQ(std::set<uint32_t>(p.begin(), p.end()).size(), 256u);
    for (int i = 0; i < 216; ++i)
        EXPECT_EQ(p[size_t(i)], rgb(i / 36 * 51, i / 6 % 6 * 51, i % 6 * 51)) << i;
    std::set<int> greyLevels;
    for (uint32_t c : p) {
        EXPECT_EQ(c >> 24, 0xFFu);
        if (red(c) == green(c) && green(c) == blue(c)) greyLevels.insert(red(c));
    }
    ASSERT_EQ(greyLevels.size(), 46u);
    int previous = -1;
    for (int level : greyLevels) {
        if (previous >= 0) {
            EXPECT_GE(level - previous, 5);
            EXPECT_LE(level - previous, 6);
        }
        previous = level;
    }
    EXPECT_TRUE(Palette::standard()->isStandard());
    EXPECT_TRUE(Palette(p).isStandard());
}

struct PaletteCase {
    const char* name;
    std::vector<uint32_t> colours;
};

std::vector<PaletteCase> paletteCases() {
    return {{"standard", oxim::standardPalette()},
            {"grey16", greys(16)},
            {"grey256", greys(256)},
            {"corners", corners()},
            {"scattered", scattered(256)},
            {"few_scattered", scattered(5)},
            {"one_colour", {rgb(10, 200, 30)}}};
}

class PaletteLookup : public ::testing::TestWithParam<PaletteCase> {};

TEST_P(PaletteLookup, FindsTheNearestOpaqueEntryForAnyColour) {
    const auto& colours = GetParam().colours;
    const Palette palette(colours);
    std::mt19937 random(3);
    auto check = [&](int r, int g, int b) {
        const int index = palette.nearestIndex(r, g, b);
        ASSERT_GE(index, 0);
        ASSERT_LT(size_t(index), colours.size());
        ASSERT_EQ(colours[size_t(index)] >> 24, 0xFFu) << "chose a transparent entry";
        ASSERT_EQ(distance(colours[size_t(index)], r, g, b), nearestDistance(colours, r, g, b))
            << r << "," << g << "," << b;
    };
    // Random colours, and every colour of a few whole table blocks (8 values a side).
    for (int i = 0; i < 100000; ++i)
        check(int(random() % 256), int(random() % 256), int(random() % 256));
    for (int block = 0; block < 12; ++block) {
        const int r0 = int(random() % 32) * 8, g0 = int(random() % 32) * 8,
                  b0 = int(random() % 32) * 8;
        for (int r = r0; r < r0 + 8; ++r)
            for (int g = g0; g < g0 + 8; ++g)
                for (int b = b0; b < b0 + 8; ++b) check(r, g, b);
    }
    for (int v = 0; v < 256; ++v) {
        check(v, v, v);
        check(v, 255 - v, v / 2);
    }
}

INSTANTIATE_TEST_SUITE_P(Dither, PaletteLookup, ::testing::ValuesIn(paletteCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PaletteLookup, OutOfRangeChannelsAreClampedAndEmptyMeansBlack) {
    const Palette palette(greys(2));
    EXPECT_EQ(palette.nearestIndex(-40, 300, 999), 1);
    const Palette empty({});
    EXPECT_EQ(empty.opaque(empty.nearestIndex(255, 255, 255)), 0xFF000000u);
}

// --- Dithering -----------------------------------------------------------------------------

struct Area {
    int width, height;
    std::vector<uint32_t> pixels;
    uint32_t& at(int x, int y) { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// Top: a horizontal gradient through colours; bottom: flat patches of the given colours, each
// a whole number of Bayer periods.
constexpr int kPatch = 64;
const uint32_t kFlatColours[] = {rgb(128, 128, 128), rgb(30, 30, 30),    rgb(200, 100, 30),
                                 rgb(77, 140, 222),  rgb(250, 250, 250), rgb(3, 250, 129)};

Area testArea() {
    const int patches = int(std::size(kFlatColours));
    Area a{kPatch * patches, 96 + kPatch, {}};
    a.pixels.resize(size_t(a.width) * size_t(a.height));
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < a.width; ++x) {
            const int v = x * 255 / (a.width - 1);
            a.at(x, y) = y < 32 ? rgb(v, v, v) : y < 64 ? rgb(v, 255 - v, 128) : rgb(v, v / 3, 60);
        }
    for (int i = 0; i < patches; ++i)
        for (int y = 0; y < kPatch; ++y)
            for (int x = 0; x < kPatch; ++x) a.at(i * kPatch + x, 96 + y) = kFlatColours[i];
    return a;
}

using DitherParam = std::tuple<DitherMethod, int>;  // method, index into paletteCases()

class Dithering : public ::testing::TestWithParam<DitherParam> {};

TEST_P(Dithering, GivesOnlyPaletteColoursAndKeepsFlatAverages) {
    const auto [method, which] = GetParam();
    const PaletteCase c = paletteCases()[size_t(which)];
    const Palette palette(c.colours);
    Area a = testArea();
    oxim::ditherToPalette(a.pixels.data(), a.width, a.height, size_t(a.width), palette, method, 0,
                          0);
    std::set<uint32_t> allowed;
    for (uint32_t colour : c.colours)
        if (colour >> 24 == 0xFF) allowed.insert(colour);
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            ASSERT_TRUE(allowed.count(a.at(x, y))) << "not in the palette at " << x << "," << y;

    // Averages hold where the palette can mix the colour: greys for grey palettes, anything for
    // the standard palette and the corners, and error diffusion mixes any palette's hull.
    const bool greyOnly = c.name == std::string("grey16") || c.name == std::string("grey256");
    const bool mixesAnything =
        c.name == std::string("standard") || c.name == std::string("corners") || greyOnly;
    if (!mixesAnything) return;
    for (size_t i = 0; i < std::size(kFlatColours); ++i) {
        const uint32_t flat = kFlatColours[i];
        if (greyOnly && !(red(flat) == green(flat) && green(flat) == blue(flat))) continue;
        double sum[3] = {};
        for (int y = 0; y < kPatch; ++y)
            for (int x = 0; x < kPatch; ++x) {
                const uint32_t p = a.at(int(i) * kPatch + x, 96 + y);
                sum[0] += red(p), sum[1] += green(p), sum[2] += blue(p);
            }
        const int want[3] = {red(flat), green(flat), blue(flat)};
        // Error diffusion loses a little at the patch's edges. Ordered dithering over whole
        // Bayer periods mixes in steps of 1/64 of the distance between the two entries it
        // mixes: 0.8 for the cube, 4 for black and white.
        const double tolerance = method == DitherMethod::Ordered
                                     ? std::max(1.5, palette.orderedSpread() / 64.0 + 0.5)
                                     : 3.0;
        for (int ch = 0; ch < 3; ++ch)
            EXPECT_NEAR(sum[ch] / (kPatch * kPatch), want[ch], tolerance)
                << c.name << " patch " << i << " channel " << ch;
    }
}

TEST_P(Dithering, MixesAtLeastTwoColoursInAFlatAreaBetweenEntries) {
    const auto [method, which] = GetParam();
    const PaletteCase c = paletteCases()[size_t(which)];
    if (c.colours.size() < 2) return;
    Area a{32, 32, std::vector<uint32_t>(32 * 32, rgb(128, 128, 128))};
    oxim::ditherToPalette(a.pixels.data(), 32, 32, 32, Palette(c.colours), method, 0, 0);
    const std::set<uint32_t> used(a.pixels.begin(), a.pixels.end());
    if (c.name != std::string("grey256") && c.name != std::string("scattered")) {
        EXPECT_GE(used.size(), 2u) << c.name << ": quantised, not dithered";
    }
}

INSTANTIATE_TEST_SUITE_P(Dither, Dithering,
                         ::testing::Combine(::testing::Values(DitherMethod::Ordered,
                                                              DitherMethod::ErrorDiffusion),
                                            ::testing::Range(0, 7)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) == DitherMethod::Ordered
                                                    ? "ordered_"
                                                    : "diffusion_") +
                                    paletteCases()[size_t(std::get<1>(info.param))].name;
                         });

struct OriginCase {
    int x, y;  // the part's position in the whole
    bool standard;
};

class OrderedOrigin : public ::testing::TestWithParam<OriginCase> {};

TEST_P(OrderedOrigin, APartDitheredAtItsOriginMatchesTheWhole) {
    const OriginCase& c = GetParam();
    const Palette palette = c.standard ? Palette(oxim::standardPalette()) : Palette(greys(16));
    // Large enough for the whole to be dithered in pieces on several threads.
    Area whole{1200, 600, {}};
    for (int y = 0; y < whole.height; ++y)
        for (int x = 0; x < whole.width; ++x)
            whole.pixels.push_back(rgb(x * 255 / 1199, y * 255 / 599, (x + y) % 256));
    Area part{40, 30, {}};
    for (int y = 0; y < part.height; ++y)
        for (int x = 0; x < part.width; ++x) part.pixels.push_back(whole.at(c.x + x, c.y + y));
    oxim::ditherToPalette(whole.pixels.data(), whole.width, whole.height, size_t(whole.width),
                          palette, DitherMethod::Ordered, 0, 0);
    // The part in place inside a larger buffer: stride and origin both matter.
    std::vector<uint32_t> buffer(size_t(part.width + 7) * size_t(part.height), 0x00000000u);
    for (int y = 0; y < part.height; ++y)
        std::copy_n(&part.pixels[size_t(y) * size_t(part.width)], part.width,
                    &buffer[size_t(y) * size_t(part.width + 7) + 3]);
    oxim::ditherToPalette(buffer.data() + 3, part.width, part.height, size_t(part.width + 7),
                          palette, DitherMethod::Ordered, c.x, c.y);
    for (int y = 0; y < part.height; ++y) {
        for (int x = 0; x < part.width; ++x)
            ASSERT_EQ(buffer[size_t(y) * size_t(part.width + 7) + 3 + size_t(x)],
                      whole.at(c.x + x, c.y + y))
                << "at " << x << "," << y;
        EXPECT_EQ(buffer[size_t(y) * size_t(part.width + 7)], 0u) << "wrote outside the area";
    }
}

INSTANTIATE_TEST_SUITE_P(Dither, OrderedOrigin,
                         ::testing::Values(OriginCase{8, 8, true}, OriginCase{3, 5, true},
                                           OriginCase{777, 301, true}, OriginCase{8, 8, false},
                                           OriginCase{13, 2, false}));

TEST(Dither, LeavesTransparentPixelsAlone) {
    for (DitherMethod method : {DitherMethod::Ordered, DitherMethod::ErrorDiffusion}) {
        std::vector<uint32_t> pixels = {0x00000000u, 0x80402010u,  rgb(100, 150, 200),
                                        0x01010101u, rgb(7, 7, 7), 0xFE102030u};
        oxim::ditherToPalette(pixels.data(), 3, 2, 3, *Palette::standard(), method, 0, 0);
        EXPECT_EQ(pixels[0], 0x00000000u);
        EXPECT_EQ(pixels[1], 0x80402010u);
        EXPECT_EQ(pixels[3], 0x01010101u);
        EXPECT_EQ(pixels[5], 0xFE102030u);
        const auto standard = oxim::standardPalette();
        EXPECT_NE(std::find(standard.begin(), standard.end(), pixels[2]), standard.end());
        EXPECT_NE(std::find(standard.begin(), standard.end(), pixels[4]), standard.end());
    }
}

TEST(Dither, PaletteColoursStayAsTheyAre) {
    // Already exact colours carry no error and need no dots.
    for (DitherMethod method : {DitherMethod::Ordered, DitherMethod::ErrorDiffusion}) {
        const auto colours = greys(16);
        std::vector<uint32_t> pixels;
        for (int i = 0; i < 64; ++i) pixels.push_back(colours[size_t(i % 16)]);
        const auto before = pixels;
        oxim::ditherToPalette(pixels.data(), 16, 4, 16, Palette(colours), method, 5, 9);
        EXPECT_EQ(pixels, before);
    }
}

}  // namespace
