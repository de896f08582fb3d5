// The player's order of entries and the cells of a slide, without windows: shuffles drawn as
// stated, passes repeating, entries marked undecodeable left out wherever shuffles move them.
#include "slides/slide_play_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

#include "slides/slide_layout.h"

namespace {

using oxslides::kUndecodeable;
using oxslides::SlidePlayOrder;

// Draws from a seeded generator and keeps every range it was asked for.
struct RecordingRandom {
    // Held by shared pointers so that copies of the returned function go on using one generator
    // and one list, which the test can read afterwards. The fixed seed makes each run draw the
    // same numbers.
    std::shared_ptr<std::mt19937> generator = std::make_shared<std::mt19937>(7);
    std::shared_ptr<std::vector<int>> ranges = std::make_shared<std::vector<int>>();
    // The lambda captures the shared pointers and not the object, so RecordingRandom().function()
    // stays usable after the temporary is gone.
    oxslides::SlideRandom function() const {
        return [g = generator, r = ranges](int range) {
            r->push_back(range);
            // A range of 0 or 1 leaves no choice and gives 0. The test also keeps the bounds in
            // order this way, as a distribution from 0 to -1 is not allowed.
            return range < 2 ? 0 : std::uniform_int_distribution<int>(0, range - 1)(*g);
        };
    }
};

TEST(ShuffleOrder, DrawsEachSwapFromAllButTheLastPlace) {
    for (int m : {1, 2, 5, 40}) {
        SCOPED_TRACE(m);
        RecordingRandom random;
        std::vector<int> order(static_cast<size_t>(m));
        std::iota(order.begin(), order.end(), 0);
        // Puts a mark among the numbers to show that shuffling moves it like any other element and
        // neither drops nor changes it.
        if (m > 2) order[1] = kUndecodeable;
        std::vector<int> before = order;
        oxslides::ShuffleOrder(order, random.function());
        if (m == 1) {
            EXPECT_TRUE(random.ranges->empty()) << "one element: j is 0, nothing drawn";
        } else {
            // m draws, each from m - 1 values: five entries give five draws with range 4.
            EXPECT_EQ(*random.ranges, std::vector<int>(size_t(m), m - 1));
        }
        std::sort(order.begin(), order.end());
        std::sort(before.begin(), before.end());
        EXPECT_EQ(order, before) << "the same elements, the mark among them";
    }
}

TEST(ShuffleOrder, TwoEntriesAlwaysSwapBack) {
    // With m = 2 every draw is 0: the first swap is empty, the second exchanges the pair.
    std::vector<int> order{0, 1};
    oxslides::ShuffleOrder(order, RecordingRandom().function());
    EXPECT_EQ(order, (std::vector<int>{1, 0}));
}

TEST(SlidePlayOrder, InListOrderRepeatsEndlesslyAndSkipsMarkedEntries) {
    SlidePlayOrder order(3, false, RecordingRandom().function());
    EXPECT_EQ(order.ValidCount, 3);
    std::vector<int> taken;
    for (int i = 0; i < 7; ++i) taken.push_back(order.takeNext());
    EXPECT_EQ(taken, (std::vector<int>{0, 1, 2, 0, 1, 2, 0}));
    // Seven takes end on entry 0, so entry 1 would be next. Marking it now makes the following
    // take step over it to 2, and from then on the order runs 2, 0.
    EXPECT_TRUE(order.markUndecodeable(1));
    EXPECT_FALSE(order.markUndecodeable(1)) << "counted once";
    EXPECT_EQ(order.ValidCount, 2);
    taken.clear();
    for (int i = 0; i < 4; ++i) taken.push_back(order.takeNext());
    EXPECT_EQ(taken, (std::vector<int>{2, 0, 2, 0}));
}

TEST(SlidePlayOrder, EveryShuffledPassIsANewOrderOfThePlayableEntries) {
    constexpr int kEntries = 8;
    RecordingRandom random;
    SlidePlayOrder order(kEntries, true, random.function());
    EXPECT_EQ(random.ranges->size(), size_t(kEntries)) << "shuffled at the start";
    order.markUndecodeable(2);
    order.markUndecodeable(5);
    // Each pass over the order gives every playable entry once, so passes are runs of six.
    const std::vector<int> playable{0, 1, 3, 4, 6, 7};
    // Starts empty, so the first pass cannot count as a repeat.
    std::vector<int> previous;
    int repeated = 0;
    for (int p = 0; p < 40; ++p) {
        std::vector<int> pass;
        for (size_t i = 0; i < playable.size(); ++i) pass.push_back(order.takeNext());
        std::vector<int> sorted = pass;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, playable) << "pass " << p;
        if (pass == previous) ++repeated;
        previous = pass;
    }
    // Six entries have 720 orders, so two equal neighbours are rare among 40 passes, while an
    // order that was never reshuffled would give 39.
    EXPECT_LE(repeated, 2) << "reshuffled before every pass";
    // One shuffle at the start and one a pass; the last pass's may be still to come.
    EXPECT_GE(random.ranges->size(), size_t(kEntries) * 40);
    // Eight draws a shuffle give at least 320 draws for 40 shuffles and at most 328 for 41. Marked
    // entries still take part, so the figure is 8 and not 6.
    EXPECT_LE(random.ranges->size(), size_t(kEntries) * 41);
}

TEST(SlidePlayOrder, AMarkFindsTheEntryWhereverAShuffleMovedIt) {
    SlidePlayOrder order(5, true, RecordingRandom().function());
    // Remembers the entry itself, not its place. After the reshuffle it may stand anywhere, and
    // marking has to search for it by value.
    const int entry = order.PlayOrder[4];
    for (int i = 0; i < 5; ++i) order.takeNext();  // the pass ends: reshuffled
    ASSERT_TRUE(order.markUndecodeable(entry));
    EXPECT_EQ(std::count(order.PlayOrder.begin(), order.PlayOrder.end(), entry), 0);
    EXPECT_EQ(std::count(order.PlayOrder.begin(), order.PlayOrder.end(), kUndecodeable), 1);
}

TEST(SlideCells, HalveTheClientAndGiveTheOddPixelToTheRightAndLowerCells) {
    struct Case {
        int images;
        QSize client;
        std::array<QRect, 4> cells;
    };
    // Halves are rounded down and the rest goes right and down: 801 wide gives 400 and 401, 601
    // high gives 300 and 301. With three images the third takes the full width below. At 1x1 the
    // half is 0, so the first cell is empty and the fourth holds the pixel.
    const Case cases[] = {
        {1, {801, 601}, {QRect(0, 0, 801, 601), {}, {}, {}}},
        {2, {801, 601}, {QRect(0, 0, 400, 601), QRect(400, 0, 401, 601), {}, {}}},
        {3,
         {801, 601},
         {QRect(0, 0, 400, 300), QRect(400, 0, 401, 300), QRect(0, 300, 801, 301), {}}},
        {3,
         {800, 600},
         {QRect(0, 0, 400, 300), QRect(400, 0, 400, 300), QRect(0, 300, 800, 300), {}}},
        {4,
         {801, 601},
         {QRect(0, 0, 400, 300), QRect(400, 0, 401, 300), QRect(0, 300, 400, 301),
          QRect(400, 300, 401, 301)}},
        {4, {1, 1}, {QRect(0, 0, 0, 0), QRect(0, 0, 1, 0), QRect(0, 0, 0, 1), QRect(0, 0, 1, 1)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.images << " at " << c.client.width() << "x" << c.client.height());
        const auto cells = oxslides::slideCells(c.images, c.client);
        // Compares all four cells whatever the number of images, so unused ones must stay empty
        // rectangles.
        for (int i = 0; i < 4; ++i) EXPECT_EQ(cells[i], c.cells[i]) << "cell " << i + 1;
    }
}

}  // namespace
