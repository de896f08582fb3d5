#include "core/geometry.h"

#include <gtest/gtest.h>

namespace {

using oxim::placeInBox;
using oxim::Rect;
using oxim::Size;

struct PlacementCase {
    const char* name;
    Size image;
    unsigned flags;
    Rect expected;
};

// Where a 300 x 100 and a 100 x 300 image land in a 200 x 200 box.
const PlacementCase kPlacements[] = {
    {"wide_shrink_centre", {300, 100}, 0, {0, 66, 200, 67}},
    {"wide_shrink_top", {300, 100}, 1, {0, 0, 200, 67}},
    {"wide_shrink_bottom", {300, 100}, 2, {0, 133, 200, 67}},
    {"wide_shrink_left_right_no_room", {300, 100}, 4 | 8, {0, 66, 200, 67}},
    {"wide_grow", {300, 100}, 64, {0, 66, 200, 67}},
    {"wide_stretch", {300, 100}, 16, {0, 0, 200, 200}},
    {"wide_stretch_aligned", {300, 100}, 16 | 2 | 8, {0, 0, 200, 200}},
    {"tall_shrink_centre", {100, 300}, 0, {66, 0, 67, 200}},
    {"tall_shrink_left", {100, 300}, 4, {0, 0, 67, 200}},
    {"tall_shrink_right", {100, 300}, 8, {133, 0, 67, 200}},
    {"tall_grow_right_bottom", {100, 300}, 64 | 8 | 2, {133, 0, 67, 200}},
    {"tall_stretch", {100, 300}, 16, {0, 0, 200, 200}},
    {"small_shrink_keeps_size", {50, 20}, 0, {75, 90, 50, 20}},
    {"small_shrink_top_left", {50, 20}, 1 | 4, {0, 0, 50, 20}},
    {"small_shrink_bottom_right", {50, 20}, 2 | 8, {150, 180, 50, 20}},
    {"small_grow", {50, 20}, 64, {0, 60, 200, 80}},
    {"small_grow_top", {50, 20}, 64 | 1, {0, 0, 200, 80}},
    {"exact_fit", {200, 200}, 0, {0, 0, 200, 200}},
};

class Placement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(Placement, LandsWhereTheFlagsSay) {
    const auto& c = GetParam();
    EXPECT_EQ(placeInBox(c.image, {200, 200}, c.flags), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Box200, Placement, ::testing::ValuesIn(kPlacements),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Geometry, AspectScalesTheHeight) {
    EXPECT_EQ(oxim::displaySize(1728, 1100, 204, 98), (Size{1728, 2290}));
    EXPECT_EQ(oxim::displaySize(640, 480, 100, 100), (Size{640, 480}));
    EXPECT_EQ(oxim::displaySize(640, 480, 0, 100), (Size{640, 480}));
    EXPECT_EQ(oxim::widthAtHeight({640, 480}, 240), 320);
    EXPECT_EQ(oxim::heightAtWidth({640, 480}, 1), 1);
}

TEST(Geometry, EmptyBoxOrImagePlacesNothing) {
    EXPECT_EQ(placeInBox({0, 10}, {200, 200}, 0), Rect{});
    EXPECT_EQ(placeInBox({10, 10}, {0, 200}, 0), Rect{});
}

}  // namespace
