/*
 * Checks the arithmetic that places a picture in a view, with no window or engine involved. A
 * table row goes through layoutView, which turns picture size, widget size, mode, options and
 * quarter turns into a ViewLayout; that layout then goes to drawnRect with a scroll position to
 * get the rectangle painted. The options go to both calls, because they decide the bars in the
 * first and the alignment in the second. Separate tests cover rotation, unequal resolution, an
 * empty picture and the way option bits replace a fit mode.
 */
#include "core/view_geometry.h"

#include <gtest/gtest.h>

namespace {

using namespace oxim;

constexpr unsigned kBars = kViewScrollBars;
constexpr int kBar = 16;

// A positive mode is a percentage. 0 shrinks only, -1 also grows, -2 stretches, -3 fits the width
// and -4 the height. Option bits 1, 2, 4 and 8 align to top, bottom, left and right; without them
// the picture is centred.
struct LayoutCase {
    const char* name;
    Size picture;
    Size widget;
    int mode;
    unsigned options;
    // Quarter turns: 1 and 3 swap the sides, 2 keeps them.
    int turns;
    Size shown;  // IM_GetLogWidth / IM_GetLogHeight
    // What the bars leave of the widget. A bar can change the fit itself: 200 x 400 fitted to a
    // width of 300 is 600 high, so a vertical bar takes 16, and the fit is redone at 284 x 568.
    Size client;
    bool hBar, vBar;
    // Shown size less client size, not below zero: 400 - 284 = 116 across and 200 - 134 = 66 down.
    Point maxScroll;
    // Spare room is halved and rounded down when centring: (300 - 75) / 2 gives 112.
    Rect drawnAtOrigin;  // IM_GetViewRect at scroll 0, 0
};

const Size kWide{400, 200};
const Size kTall{200, 400};
const Size kSmallView{300, 150};
const Size kLargeView{800, 600};

// A row of the table is a case, its layout above its results.
// clang-format off
const LayoutCase kLayouts[] = {
    // Wide picture, view smaller than the picture.
    {"wide_small_shrink", kWide, kSmallView, 0, kBars, 0,
     {300, 150}, {300, 150}, false, false, {0, 0}, {0, 0, 300, 150}},
    {"wide_small_100_bars", kWide, kSmallView, 100, kBars, 0,
     {400, 200}, {284, 134}, true, true, {116, 66}, {0, 0, 400, 200}},
    {"wide_small_100_no_bars", kWide, kSmallView, 100, 0, 0,
     {400, 200}, {300, 150}, false, false, {100, 50}, {0, 0, 400, 200}},
    {"wide_small_50_centred", kWide, kSmallView, 50, kBars, 0,
     {200, 100}, {300, 150}, false, false, {0, 0}, {50, 25, 200, 100}},
    {"wide_small_50_top_left", kWide, kSmallView, 50, kBars | 1 | 4, 0,
     {200, 100}, {300, 150}, false, false, {0, 0}, {0, 0, 200, 100}},
    {"wide_small_50_bottom_right", kWide, kSmallView, 50, kBars | 2 | 8, 0,
     {200, 100}, {300, 150}, false, false, {0, 0}, {100, 50, 200, 100}},
    {"wide_small_200", kWide, kSmallView, 200, kBars, 0,
     {800, 400}, {284, 134}, true, true, {516, 266}, {0, 0, 800, 400}},
    {"wide_small_fit_width", kWide, kSmallView, -3, kBars, 0,
     {300, 150}, {300, 150}, false, false, {0, 0}, {0, 0, 300, 150}},
    {"wide_small_fit_height", kWide, kSmallView, -4, kBars, 0,
     {300, 150}, {300, 150}, false, false, {0, 0}, {0, 0, 300, 150}},
    {"wide_small_stretch", kWide, kSmallView, -2, kBars, 0,
     {300, 150}, {300, 150}, false, false, {0, 0}, {0, 0, 300, 150}},
    {"wide_small_turned_shrink", kWide, kSmallView, 0, kBars, 1,
     {75, 150}, {300, 150}, false, false, {0, 0}, {112, 0, 75, 150}},
    {"wide_small_turned_100", kWide, kSmallView, 100, kBars, 3,
     {200, 400}, {284, 150}, false, true, {0, 250}, {42, 0, 200, 400}},
    // Wide picture, view larger than the picture.
    {"wide_large_shrink_keeps", kWide, kLargeView, 0, kBars, 0,
     {400, 200}, {800, 600}, false, false, {0, 0}, {200, 200, 400, 200}},
    {"wide_large_grow", kWide, kLargeView, -1, kBars, 0,
     {800, 400}, {800, 600}, false, false, {0, 0}, {0, 100, 800, 400}},
    {"wide_large_grow_bottom", kWide, kLargeView, -1, kBars | 2, 0,
     {800, 400}, {800, 600}, false, false, {0, 0}, {0, 200, 800, 400}},
    {"wide_large_stretch", kWide, kLargeView, -2, kBars, 0,
     {800, 600}, {800, 600}, false, false, {0, 0}, {0, 0, 800, 600}},
    {"wide_large_fit_height", kWide, kLargeView, -4, kBars, 0,
     {1168, 584}, {800, 584}, true, false, {368, 0}, {0, 0, 1168, 584}},
    {"wide_large_turned_flip", kWide, kLargeView, 100, kBars, 2,
     {400, 200}, {800, 600}, false, false, {0, 0}, {200, 200, 400, 200}},
    {"wide_large_turned_grow", kWide, kLargeView, -1, kBars, 1,
     {300, 600}, {800, 600}, false, false, {0, 0}, {250, 0, 300, 600}},
    // Tall picture.
    {"tall_small_fit_width_bar", kTall, kSmallView, -3, kBars, 0,
     {284, 568}, {284, 150}, false, true, {0, 418}, {0, 0, 284, 568}},
    {"tall_small_shrink", kTall, kSmallView, 0, kBars, 0,
     {75, 150}, {300, 150}, false, false, {0, 0}, {112, 0, 75, 150}},
    {"tall_large_100_right", kTall, kLargeView, 100, kBars | 8, 0,
     {200, 400}, {800, 600}, false, false, {0, 0}, {600, 100, 200, 400}},
    {"tall_large_fit_width", kTall, kLargeView, -3, kBars, 0,
     {784, 1568}, {784, 600}, false, true, {0, 968}, {0, 0, 784, 1568}},
    {"tall_large_5000", kTall, kLargeView, 5000, kBars, 0,
     {10000, 20000}, {784, 584}, true, true, {9216, 19416}, {0, 0, 10000, 20000}},
    {"tall_large_1", kTall, kLargeView, 1, kBars, 0,
     {2, 4}, {800, 600}, false, false, {0, 0}, {399, 298, 2, 4}},
};
// clang-format on

class ViewLayoutTable : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(ViewLayoutTable, SizesBarsAndDrawnRect) {
    const auto& c = GetParam();
    const ViewLayout l = layoutView(c.picture, c.widget, c.mode, c.options, c.turns, kBar);
    EXPECT_EQ(l.shown, c.shown);
    EXPECT_EQ(l.client, c.client);
    EXPECT_EQ(l.horizontalBar, c.hBar);
    EXPECT_EQ(l.verticalBar, c.vBar);
    EXPECT_EQ(l.maxScroll, c.maxScroll);
    EXPECT_EQ(drawnRect(l, c.options, {0, 0}), c.drawnAtOrigin);
    // Scrolling never leaves the picture's edges.
    const Rect far = drawnRect(l, c.options, {1 << 30, 1 << 30});
    // An axis that can scroll stops at its maximum; one that cannot keeps its aligned offset. With
    // a maximum of {0, 968}, x stays 0 and y becomes -968.
    EXPECT_EQ(far.x, c.maxScroll.x ? -c.maxScroll.x : c.drawnAtOrigin.x);
    EXPECT_EQ(far.y, c.maxScroll.y ? -c.maxScroll.y : c.drawnAtOrigin.y);
    // Negative scroll positions count as 0.
    EXPECT_EQ(drawnRect(l, c.options, {-50, -50}), c.drawnAtOrigin);
}

// The row's name becomes part of the test name, so it must be unique and hold just letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ViewLayoutTable, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ViewLayout, ScaledIsTheShownSizeBeforeRotation) {
    const auto l = layoutView(kWide, kLargeView, 100, 0, 1, kBar);
    EXPECT_EQ(l.shown, (Size{200, 400}));
    EXPECT_EQ(l.scaled, (Size{400, 200}));
}

TEST(ViewLayout, AspectComesInThroughThePictureSize) {
    // A fax page of 1728 x 1100 at 204 x 98 dpi shows 1728 x 2290 at 100 %.
    const auto l = layoutView(displaySize(1728, 1100, 204, 98), {800, 600}, 100, 0, 0, kBar);
    // The height is stretched by the ratio of the resolutions: 1100 * 204 / 98 = 2289.8, rounded
    // to 2290.
    EXPECT_EQ(l.shown, (Size{1728, 2290}));
}

TEST(ViewLayout, NoPictureNoBars) {
    // The bars are allowed here, so it is the empty size that keeps them away.
    const auto l = layoutView({}, kSmallView, 100, kBars, 0, kBar);
    EXPECT_FALSE(l.horizontalBar || l.verticalBar);
    EXPECT_EQ(l.maxScroll, (Point{0, 0}));
}

// Bit 16 wins over bit 64, and with neither set -1 falls back to 0. Percentages and the modes -3
// and -4 pass through unchanged.
TEST(ViewLayout, FitBitsChangeOnlyTheFitModes) {
    struct {
        int mode;
        unsigned options;
        int expected;
    } cases[] = {
        {0, 64, -1},    {-1, 0, 0},   {-2, 64, -1}, {-1, 16, -2}, {0, 16 | 64, -2},
        {150, 64, 150}, {-3, 16, -3}, {-4, 64, -4}, {1, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(scaleModeAfterOptions(c.mode, c.options), c.expected);
    }
}

}  // namespace
