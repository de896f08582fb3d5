/*
 * Holds the play order as a list of entry indexes that is walked by PlayPos and, in random order,
 * shuffled in place at each wrap. An undecodeable entry is overwritten with a mark instead of
 * being erased, so the list keeps its length.
 */
#include "slides/slide_play_order.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <numeric>
#include <random>
#include <utility>

namespace oxslides {

SlideRandom clockSeededRandom() {
    const auto seed = std::chrono::system_clock::now().time_since_epoch().count();
    // Shared, so that copies of the returned function draw from one sequence instead of each
    // repeating it.
    auto generator = std::make_shared<std::mt19937>(std::mt19937::result_type(seed));
    return [generator](int range) {
        if (range < 2) return 0;
        return std::uniform_int_distribution<int>(0, range - 1)(*generator);
    };
}

void ShuffleOrder(std::vector<int>& order, const SlideRandom& random) {
    const int m = int(order.size());
    for (int i = 0; i < m; ++i) {
        // For two elements random(1) gives 0, so [0, 1] becomes [1, 0].
        const int j = m > 1 ? random(m - 1) : 0;
        std::swap(order[i], order[j]);
    }
}

SlidePlayOrder::SlidePlayOrder(int entries, bool randomOrder, SlideRandom random)
    : PlayOrder(size_t(std::max(entries, 0))),
      ValidCount(std::max(entries, 0)),
      RandomOrder(randomOrder),
      random_(std::move(random)) {
    std::iota(PlayOrder.begin(), PlayOrder.end(), 0);
    // Uses the member, as the parameter has been moved from.
    if (RandomOrder) ShuffleOrder(PlayOrder, random_);
}

// If all entries were marked, the skipping loop would not end.
int SlidePlayOrder::takeNext() {
    while (PlayOrder[PlayPos] == kUndecodeable) advance();
    // Read before advance(), which may reshuffle the list.
    const int entry = PlayOrder[PlayPos];
    advance();
    return entry;
}

// A repeated mark finds nothing and so does not lower ValidCount twice.
bool SlidePlayOrder::markUndecodeable(int entry) {
    if (entry == kUndecodeable) return false;
    const auto place = std::find(PlayOrder.begin(), PlayOrder.end(), entry);
    if (place == PlayOrder.end()) return false;
    *place = kUndecodeable;
    --ValidCount;
    return true;
}

void SlidePlayOrder::advance() {
    if (++PlayPos < int(PlayOrder.size())) return;
    if (RandomOrder) ShuffleOrder(PlayOrder, random_);
    PlayPos = 0;
}

}  // namespace oxslides
