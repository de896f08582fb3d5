// The order in which the player takes the entries of a show: every entry once a pass, passes
// repeating without end, reshuffled before each pass when shuffling is on, and entries found
// undecodeable left out for the rest of the show.
//
// Plain data on the calling thread, no widgets.
#pragma once

#include <functional>
#include <vector>

namespace oxslides {

// Draws a whole number from 0 to range - 1, each equally likely; 0 when range is below 2.
using SlideRandom = std::function<int(int range)>;

// A generator seeded from the clock.
SlideRandom clockSeededRandom();

// The mark of an entry found undecodeable. It limits a show to 65535 entries.
inline constexpr int kUndecodeable = 65535;

// Swaps each element i in turn with an element j drawn from 0 to size - 2 (so the last place
// is never drawn; with one element j is 0). Marked elements move and stay marked.
void ShuffleOrder(std::vector<int>& order, const SlideRandom& random);

class SlidePlayOrder {
  public:
    // The entries 0 .. entries - 1 in list order, shuffled once when `randomOrder` is set.
    SlidePlayOrder(int entries, bool randomOrder, SlideRandom random);

    // Entry index or kUndecodeable, one element per entry of the show.
    std::vector<int> PlayOrder;
    int PlayPos = 0;     // where the next entry is taken from
    int ValidCount = 0;  // entries not marked
    bool RandomOrder = false;

    // The next entry that is not marked; PlayPos moves past it. At least one entry must be left
    // (ValidCount > 0).
    int takeNext();
    // Marks `entry` undecodeable wherever the shuffles have moved it; answers false when it was
    // marked already.
    bool markUndecodeable(int entry);

  private:
    // PlayPos one on; past the end it starts again at 0, shuffling first when RandomOrder is set.
    void advance();

    SlideRandom random_;
};

}  // namespace oxslides
