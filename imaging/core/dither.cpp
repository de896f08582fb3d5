/*
 * Replaces the opaque pixels of a 32-bit image, in place, with colours of a palette of at most 256
 * entries. ditherToPalette runs error diffusion as one sequential pass and splits ordered
 * dithering into bands of rows for parallel work. The ordered path computes indices directly for
 * the standard palette; for others it shifts each pixel by a threshold and asks
 * Palette::nearestIndex, which reads tables prepared by the Palette constructor. Strides count
 * pixels, not bytes, and pixels with alpha below 255 stay untouched.
 */
#include "dither.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/parallel.h"

namespace oxim {

namespace {

constexpr int kCubeStep = 51;
constexpr int kGreySteps = 45;  // 46 grey levels, 0..45
constexpr int kCubeEntries = 216;

// Rounds j * 255 / 45 to the nearest integer: level 1 is 5.67 and gives 6, while level 9 is
// exactly 51, one step of the cube.
int greyLevel(int j) {
    return (j * 255 * 2 + kGreySteps) / (2 * kGreySteps);
}

// Where grey level j sits in the standard palette: a cube entry for every ninth level.
int greyIndex(int j) {
    // 43 is 36 + 6 + 1, one step along all three cube axes. The other greys follow the cube
    // without gaps: level 1 is at 216, level 10 at 224, level 44 at 255.
    if (j % 9 == 0) return 43 * (j / 9);
    return kCubeEntries + j - 1 - j / 9;
}

// The table's blocks: 32 per channel, 8 values wide.
constexpr int kCellShift = 3;
constexpr int kCellsPerAxis = 256 >> kCellShift;

// Red is the slowest axis and blue the fastest, the order in which the constructor fills
// cellStart_.
int cellOf(int r, int g, int b) {
    return ((r >> kCellShift) * kCellsPerAxis + (g >> kCellShift)) * kCellsPerAxis +
           (b >> kCellShift);
}

int channelOf(uint32_t colour, int shift) {
    return int((colour >> shift) & 0xFF);
}

int squaredDistance(uint32_t colour, int r, int g, int b) {
    const int dr = channelOf(colour, 16) - r, dg = channelOf(colour, 8) - g,
              db = channelOf(colour, 0) - b;
    return dr * dr + dg * dg + db * db;
}

// The 8x8 Bayer matrix, 0..63: each level spread as far from the others as the grid allows.
constexpr std::array<std::array<uint8_t, 8>, 8> kBayer = [] {
    std::array<std::array<uint8_t, 8>, 8> m{};
    m[0][0] = 0;
    // Each round doubles the filled square: its values are multiplied by four and the four copies
    // get 0, 2, 3 and 1 added. The first row starts 0, 2 after one round and 0, 8, 2, 10 after
    // two.
    for (int size = 1; size < 8; size *= 2)
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const uint8_t v = uint8_t(4 * m[y][x]);
                m[y][x] = v;
                m[y][x + size] = uint8_t(v + 2);
                m[y + size][x] = uint8_t(v + 3);
                m[y + size][x + size] = uint8_t(v + 1);
            }
    return m;
}();

// floor(value / step + (2 * threshold + 1) / 128) for value 0..255, in integers: the level a
// channel dithers to, given its Bayer threshold.
inline int orderedLevel(int value, int levels, int threshold) {
    // With value 100 and 5 levels the exact level is 1.96: thresholds 0 to 2 give 1 and the other
    // 61 give 2. A value exactly on a level, 0 and 255 included, keeps it at every threshold,
    // because the added part stays below 1.
    const int level = (value * levels * 128 + (2 * threshold + 1) * 255) / (255 * 128);
    return std::min(level, levels);
}

inline bool opaquePixel(uint32_t pixel) {
    return (pixel >> 24) == 0xFF;
}

void orderedStandard(uint32_t* pixels, int width, int height, size_t stride, const Palette& palette,
                     int originX, int originY) {
    for (int y = 0; y < height; ++y) {
        uint32_t* row = pixels + size_t(y) * stride;
        // The mask also wraps negative coordinates, so -1 reads row 7.
        const auto& thresholds = kBayer[size_t((y + originY) & 7)];
        for (int x = 0; x < width; ++x) {
            const uint32_t p = row[x];
            if (!opaquePixel(p)) continue;
            const int t = thresholds[size_t((x + originX) & 7)];
            const int r = channelOf(p, 16), g = channelOf(p, 8), b = channelOf(p, 0);
            int index;
            // Pure greys use the grey ramp, whose steps of 5 or 6 are much finer than the cube's
            // 51. Both formulas rely on the entry order of standardPalette().
            if (r == g && g == b) {
                index = greyIndex(orderedLevel(r, kGreySteps, t));
            } else {
                index =
                    36 * orderedLevel(r, 5, t) + 6 * orderedLevel(g, 5, t) + orderedLevel(b, 5, t);
            }
            row[x] = palette.opaque(index);
        }
    }
}

void orderedGeneral(uint32_t* pixels, int width, int height, size_t stride, const Palette& palette,
                    int originX, int originY) {
    // With a spread of 51 the offset runs from -25 at threshold 0 to 25 at threshold 63. A spread
    // of 0 leaves a plain nearest-colour match.
    const int spread = palette.orderedSpread();
    for (int y = 0; y < height; ++y) {
        uint32_t* row = pixels + size_t(y) * stride;
        const auto& thresholds = kBayer[size_t((y + originY) & 7)];
        for (int x = 0; x < width; ++x) {
            const uint32_t p = row[x];
            if (!opaquePixel(p)) continue;
            // An offset in (-spread / 2, spread / 2), the same for the three channels.
            const int t = thresholds[size_t((x + originX) & 7)];
            const int offset = (2 * t + 1 - 64) * spread / 128;
            const int r = std::clamp(channelOf(p, 16) + offset, 0, 255);
            const int g = std::clamp(channelOf(p, 8) + offset, 0, 255);
            const int b = std::clamp(channelOf(p, 0) + offset, 0, 255);
            row[x] = palette.opaque(palette.nearestIndex(r, g, b));
        }
    }
}

// Rows alternate direction, and each needs the errors of the one before, so the image is processed
// from top to bottom in one piece.
void floydSteinberg(uint32_t* pixels, int width, int height, size_t stride,
                    const Palette& palette) {
    // Errors in sixteenths, three channels a pixel, one pixel of margin on either side.
    const size_t rowLength = size_t(width + 2) * 3;
    std::vector<int> current(rowLength, 0), next(rowLength, 0);
    for (int y = 0; y < height; ++y) {
        uint32_t* row = pixels + size_t(y) * stride;
        const bool leftToRight = (y & 1) == 0;
        const int step = leftToRight ? 1 : -1;
        for (int i = 0; i < width; ++i) {
            const int x = leftToRight ? i : width - 1 - i;
            const uint32_t p = row[x];
            if (!opaquePixel(p)) continue;  // transparency takes no error and passes none on
            // The shift by one pixel keeps the writes to both neighbours inside the buffers at the
            // row's ends; what lands in the margin is dropped.
            int* here = &current[size_t(x + 1) * 3];
            int* below = &next[size_t(x + 1) * 3];
            int want[3];
            for (int c = 0; c < 3; ++c) {
                const int value = channelOf(p, 16 - 8 * c);
                // Rounds sixteenths to whole levels, alike for both signs: 70 becomes 4 and -70
                // becomes -4. Adding 8 to the negative value before dividing would give -3.
                const int carried = here[c] >= 0 ? (here[c] + 8) / 16 : -((-here[c] + 8) / 16);
                want[c] = std::clamp(value + carried, 0, 255);
            }
            const int index = palette.nearestIndex(want[0], want[1], want[2]);
            const uint32_t chosen = palette.opaque(index);
            row[x] = chosen;
            for (int c = 0; c < 3; ++c) {
                // Measured from the clamped value, so what the clamp cuts off is not passed on.
                // The weights add up to 16: an error of 10 leaves 70 for the next pixel and 30, 50
                // and 10 for the row below, mirrored by step on right-to-left rows.
                const int error = want[c] - channelOf(chosen, 16 - 8 * c);
                here[step * 3 + c] += 7 * error;
                below[-step * 3 + c] += 3 * error;
                below[c] += 5 * error;
                below[step * 3 + c] += error;
            }
        }
        std::swap(current, next);
        // After the swap, next holds the sums of the row just finished, which would otherwise be
        // added in again.
        std::fill(next.begin(), next.end(), 0);
    }
}

}  // namespace

// Gives exactly 256 opaque entries: 216 cube colours, then 40 greys, levels 1 to 44 without the
// four the cube holds. greyIndex() depends on this order, so the two must change together.
std::vector<uint32_t> standardPalette() {
    std::vector<uint32_t> colours;
    colours.reserve(256);
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                colours.push_back(0xFF000000u | uint32_t(r * kCubeStep) << 16 |
                                  uint32_t(g * kCubeStep) << 8 | uint32_t(b * kCubeStep));
    for (int j = 1; j < kGreySteps; ++j)
        if (j % 9 != 0) colours.push_back(0xFF000000u | uint32_t(greyLevel(j)) * 0x010101u);
    return colours;
}

// Candidate indices are stored in bytes, hence the cut at 256 entries. Construction ends in one of
// three states, which nearestIndex() tests in the same order: standard without tables, grey with
// greyBySum_, or general with cellStart_ and candidates_.
Palette::Palette(std::vector<uint32_t> colours) : colours_(std::move(colours)) {
    if (colours_.empty()) colours_.push_back(0xFF000000u);
    if (colours_.size() > 256) colours_.resize(256);
    if (colours_ == standardPalette()) {
        standard_ = true;
        spread_ = kCubeStep;
        return;
    }
    // Indices of the opaque entries, the ones pixels are matched to. When there are none, every
    // entry is used, so the list is never empty.
    std::vector<int> targets;
    for (size_t i = 0; i < colours_.size(); ++i)
        if (colours_[i] >> 24 == 0xFF) targets.push_back(int(i));
    if (targets.empty())
        for (size_t i = 0; i < colours_.size(); ++i) targets.push_back(int(i));
    const size_t n = targets.size();

    // Spread: the larger of the typical step between distinct values of a channel (a grid of
    // levels) and the typical nearest-neighbour distance seen along the grey axis (scattered
    // colours).
    int channelStep = 0;
    for (int shift : {16, 8, 0}) {
        std::vector<int> values;
        for (int t : targets) values.push_back(channelOf(colours_[size_t(t)], shift));
        std::sort(values.begin(), values.end());
        values.erase(std::unique(values.begin(), values.end()), values.end());
        std::vector<int> gaps;
        for (size_t i = 1; i < values.size(); ++i) gaps.push_back(values[i] - values[i - 1]);
        if (gaps.empty()) continue;
        // The median gap, so that a few outliers do not decide. The values 0, 51, 102 and so on to
        // 255 give 51.
        std::nth_element(gaps.begin(), gaps.begin() + gaps.size() / 2, gaps.end());
        channelStep = std::max(channelStep, gaps[gaps.size() / 2]);
    }
    std::vector<double> neighbours;
    for (int a : targets) {
        int best = -1;
        for (int b : targets) {
            const uint32_t other = colours_[size_t(b)];
            const int d = squaredDistance(colours_[size_t(a)], channelOf(other, 16),
                                          channelOf(other, 8), channelOf(other, 0));
            // A distance of 0 means the entry itself or a duplicate, which says nothing about
            // spacing.
            if (d > 0 && (best < 0 || d < best)) best = d;
        }
        if (best > 0) neighbours.push_back(std::sqrt(double(best)));
    }
    double scattered = 0;
    if (!neighbours.empty()) {
        std::nth_element(neighbours.begin(), neighbours.begin() + neighbours.size() / 2,
                         neighbours.end());
        // Greys s apart per channel lie s * sqrt(3) apart in RGB, so the division gives a step per
        // channel. For black and white, 441.7 becomes 255.
        scattered = neighbours[neighbours.size() / 2] / std::sqrt(3.0);
    }
    spread_ = std::clamp(std::max(channelStep, int(std::lround(scattered))), 0, 255);

    // Only greys: the squared distance from (r, g, b) to grey L is 3 (L - (r + g + b) / 3)^2
    // plus a term without L, so the sum of the channels picks the entry.
    if (std::all_of(targets.begin(), targets.end(), [&](int t) {
            const uint32_t c = colours_[size_t(t)];
            return channelOf(c, 16) == channelOf(c, 8) && channelOf(c, 8) == channelOf(c, 0);
        })) {
        // With greys 0 and 255, sum 300 is 300 away from the first and 465 from the second, so
        // black is chosen. On a tie the earlier entry stays.
        greyBySum_.resize(766);
        for (int sum = 0; sum <= 765; ++sum) {
            int best = targets[0], bestDistance = 1 << 30;
            for (int t : targets) {
                const int d = std::abs(3 * channelOf(colours_[size_t(t)], 0) - sum);
                if (d < bestDistance) best = t, bestDistance = d;
            }
            greyBySum_[size_t(sum)] = uint8_t(best);
        }
        return;
    }

    // Per block, first a quick bound: an entry can be nearest to some colour of the block only
    // if its least distance to the block is within the smallest greatest distance of any entry.
    // Distances split by channel, so they are precomputed per channel and block column. Then
    // an exact cut: an entry goes if one of the entries nearest to the block's corners and
    // centre is nearer to every point of the block (d(p, t)^2 - d(p, s)^2 is linear in p, so
    // its least value over the block is at a corner chosen per channel).
    std::vector<int> nearSq(size_t(3 * kCellsPerAxis) * n), farSq(size_t(3 * kCellsPerAxis) * n);
    for (int axis = 0; axis < 3; ++axis)
        for (int cell = 0; cell < kCellsPerAxis; ++cell) {
            const int lo = cell << kCellShift, hi = lo + (1 << kCellShift) - 1;
            for (size_t t = 0; t < n; ++t) {
                const int v = channelOf(colours_[size_t(targets[t])], 16 - 8 * axis);
                // Block 2 covers 16 to 23: a channel value of 30 has near 7 and far 14. In these
                // tables t counts positions in targets, not palette indices.
                const int near = v < lo ? lo - v : v > hi ? v - hi : 0;
                const int far = std::max(std::abs(v - lo), std::abs(v - hi));
                const size_t k = (size_t(axis) * kCellsPerAxis + size_t(cell)) * n + t;
                nearSq[k] = near * near;
                farSq[k] = far * far;
            }
        }
    // Each red slice writes only to its own vectors, so the threads need no lock, and joining them
    // by r makes the result independent of which finishes first.
    std::vector<std::vector<uint8_t>> slices(kCellsPerAxis);
    std::vector<std::vector<uint32_t>> sliceCounts(kCellsPerAxis);
    parallelFor(kCellsPerAxis, 1, [&](int begin, int end) {
        std::vector<int> survivors, dominators;
        for (int r = begin; r < end; ++r) {
            auto& out = slices[size_t(r)];
            auto& counts = sliceCounts[size_t(r)];
            const int* nr = &nearSq[size_t(r) * n];
            const int* fr = &farSq[size_t(r) * n];
            for (int g = 0; g < kCellsPerAxis; ++g) {
                const int* ng = &nearSq[(size_t(kCellsPerAxis) + size_t(g)) * n];
                const int* fg = &farSq[(size_t(kCellsPerAxis) + size_t(g)) * n];
                for (int b = 0; b < kCellsPerAxis; ++b) {
                    const int* nb = &nearSq[(size_t(2 * kCellsPerAxis) + size_t(b)) * n];
                    const int* fb = &farSq[(size_t(2 * kCellsPerAxis) + size_t(b)) * n];
                    // The entry that sets the bound also passes the test, as its near distance
                    // cannot exceed its far one, so survivors[0] below exists.
                    int bound = fr[0] + fg[0] + fb[0];
                    for (size_t t = 1; t < n; ++t) bound = std::min(bound, fr[t] + fg[t] + fb[t]);
                    survivors.clear();
                    for (size_t t = 0; t < n; ++t)
                        if (nr[t] + ng[t] + nb[t] <= bound) survivors.push_back(targets[t]);

                    const int lo[3] = {r << kCellShift, g << kCellShift, b << kCellShift};
                    const int size = (1 << kCellShift) - 1;
                    dominators.clear();
                    for (int corner = 0; corner < 9; ++corner) {
                        const int pr = lo[0] + (corner == 8 ? size / 2 : (corner & 4) ? size : 0);
                        const int pg = lo[1] + (corner == 8 ? size / 2 : (corner & 2) ? size : 0);
                        const int pb = lo[2] + (corner == 8 ? size / 2 : (corner & 1) ? size : 0);
                        int best = survivors[0];
                        int bestDistance = squaredDistance(colours_[size_t(best)], pr, pg, pb);
                        for (int t : survivors) {
                            const int d = squaredDistance(colours_[size_t(t)], pr, pg, pb);
                            if (d < bestDistance) best = t, bestDistance = d;
                        }
                        if (std::find(dominators.begin(), dominators.end(), best) ==
                            dominators.end())
                            dominators.push_back(best);
                    }
                    uint32_t count = 0;
                    for (int t : survivors) {
                        const uint32_t ct = colours_[size_t(t)];
                        bool beaten = false;
                        for (int d : dominators) {
                            const uint32_t cd = colours_[size_t(d)];
                            // d(p,t)^2 - d(p,d)^2 = sum 2 p (d - t) + |t|^2 - |d|^2
                            int least = 0;
                            for (int axis = 0; axis < 3; ++axis) {
                                const int vt = channelOf(ct, 16 - 8 * axis);
                                const int vd = channelOf(cd, 16 - 8 * axis);
                                const int k = 2 * (vd - vt);
                                least +=
                                    k * (k > 0 ? lo[axis] : lo[axis] + size) + vt * vt - vd * vd;
                            }
                            // On one axis from 16 to 23, with t at 40 and d at 20, the least value
                            // is -40 * 23 + 1600 - 400 = 280, so t loses everywhere. Each
                            // dominator is nearest at a sampled point and so cannot be beaten
                            // there, which leaves every block at least one candidate.
                            if (least > 0) {
                                beaten = true;
                                break;
                            }
                        }
                        if (beaten) continue;
                        out.push_back(uint8_t(t));
                        ++count;
                    }
                    counts.push_back(count);
                }
            }
        }
    });
    cellStart_.reserve(size_t(kCellsPerAxis) * kCellsPerAxis * kCellsPerAxis + 1);
    uint32_t start = 0;
    for (int r = 0; r < kCellsPerAxis; ++r) {
        for (uint32_t count : sliceCounts[size_t(r)]) {
            cellStart_.push_back(start);
            start += count;
        }
        candidates_.insert(candidates_.end(), slices[size_t(r)].begin(), slices[size_t(r)].end());
    }
    // Closes the last cell: cell i owns candidates_ from cellStart_[i] up to cellStart_[i + 1], so
    // counts of 3 and 2 give 0, 3, 5.
    cellStart_.push_back(start);
}

std::shared_ptr<const Palette> Palette::standard() {
    // Never destroyed: decode workers may still use it while the program exits.
    static const std::shared_ptr<const Palette>& palette =
        *new std::shared_ptr<const Palette>(std::make_shared<const Palette>(standardPalette()));
    return palette;
}

int Palette::nearestStandard(int r, int g, int b) const {
    // The nearest cube entry rounds each channel; the nearest grey is the level nearest to the
    // mean. The nearer of the two wins, the lower index among equals.
    const int cr = (r + kCubeStep / 2) / kCubeStep, cg = (g + kCubeStep / 2) / kCubeStep,
              cb = (b + kCubeStep / 2) / kCubeStep;
    int best = 36 * cr + 6 * cg + cb;
    int bestDistance = squaredDistance(colours_[size_t(best)], r, g, b);
    const int guess = ((r + g + b) * kGreySteps + 3 * 255 / 2) / (3 * 255);
    // The guess ignores the rounding of the levels, so its neighbours are tried too. For (90, 90,
    // 90) the cube offers 102 at squared distance 432, but level 16 is 91 at distance 3, so index
    // 230 wins.
    for (int j = std::max(0, guess - 1); j <= std::min(kGreySteps, guess + 1); ++j) {
        const int index = greyIndex(j);
        const int level = greyLevel(j);
        const int d =
            (r - level) * (r - level) + (g - level) * (g - level) + (b - level) * (b - level);
        if (d < bestDistance || (d == bestDistance && index < best)) {
            best = index;
            bestDistance = d;
        }
    }
    return best;
}

int Palette::nearestIndex(int r, int g, int b) const {
    r = std::clamp(r, 0, 255);
    g = std::clamp(g, 0, 255);
    b = std::clamp(b, 0, 255);
    if (standard_) return nearestStandard(r, g, b);
    if (!greyBySum_.empty()) return greyBySum_[size_t(r + g + b)];
    const int cell = cellOf(r, g, b);
    const uint8_t* c = candidates_.data() + cellStart_[size_t(cell)];
    const uint8_t* end = candidates_.data() + cellStart_[size_t(cell) + 1];
    // Read without a check, since the constructor leaves no cell empty. Candidates keep palette
    // order and only a smaller distance replaces best, so the lowest index wins a tie.
    int best = *c;
    int bestDistance = squaredDistance(colours_[*c], r, g, b);
    for (++c; c < end; ++c) {
        const int d = squaredDistance(colours_[*c], r, g, b);
        if (d < bestDistance) {
            best = *c;
            bestDistance = d;
        }
    }
    return best;
}

void ditherToPalette(uint32_t* pixels, int width, int height, size_t stride, const Palette& palette,
                     DitherMethod method, int originX, int originY) {
    if (!pixels || width <= 0 || height <= 0) return;
    if (method == DitherMethod::ErrorDiffusion) {
        floydSteinberg(pixels, width, height, stride, palette);
        return;
    }
    // Every pixel on its own: rows go to threads, each piece with its own origin.
    const int grain = std::max(1, (1 << 16) / width);
    parallelFor(height, grain, [&](int begin, int end) {
        // The callee counts rows from 0, so begin is added to originY; without it each piece would
        // restart the matrix at its own top.
        uint32_t* first = pixels + size_t(begin) * stride;
        if (palette.isStandard())
            orderedStandard(first, width, end - begin, stride, palette, originX, originY + begin);
        else
            orderedGeneral(first, width, end - begin, stride, palette, originX, originY + begin);
    });
}

}  // namespace oxim
