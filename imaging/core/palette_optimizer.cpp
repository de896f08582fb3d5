#include "palette_optimizer.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace oxim {

namespace {

constexpr int kCells = 32;

int cellIndex(uint32_t argb) {
    return int(((argb >> 19) & 31) << 10 | ((argb >> 11) & 31) << 5 | ((argb >> 3) & 31));
}

struct Box {
    std::array<int, 3> low;  // inclusive cell bounds, red green blue
    std::array<int, 3> high;
    uint64_t weight = 0;
};

}  // namespace

ColourHistogram::ColourHistogram()
    : counts_(kCells * kCells * kCells, 0), sums_(size_t(kCells) * kCells * kCells * 3, 0) {}

void ColourHistogram::add(const Raster& raster, size_t maxSamples) {
    const uint64_t pixels = uint64_t(raster.width()) * raster.height();
    if (pixels == 0) return;
    const int step =
        std::max<int>(1, int(std::sqrt(double(pixels) / double(std::max<size_t>(1, maxSamples)))));
    for (int y = 0; y < raster.height(); y += step) {
        for (int x = 0; x < raster.width(); x += step) {
            const uint32_t argb = raster.argbAt(x, y);
            if ((argb >> 24) < 128) continue;
            const size_t cell = size_t(cellIndex(argb));
            ++counts_[cell];
            sums_[cell * 3] += (argb >> 16) & 0xFF;
            sums_[cell * 3 + 1] += (argb >> 8) & 0xFF;
            sums_[cell * 3 + 2] += argb & 0xFF;
            ++total_;
        }
    }
}

std::vector<uint32_t> ColourHistogram::optimizedPalette(int colours) const {
    auto count = [this](int r, int g, int b) { return counts_[size_t(r << 10 | g << 5 | b)]; };
    auto weigh = [&](Box& box) {
        // Shrink the box to the cells that hold colours, and total its weight.
        std::array<int, 3> lo{kCells, kCells, kCells}, hi{-1, -1, -1};
        uint64_t weight = 0;
        for (int r = box.low[0]; r <= box.high[0]; ++r)
            for (int g = box.low[1]; g <= box.high[1]; ++g)
                for (int b = box.low[2]; b <= box.high[2]; ++b)
                    if (uint32_t n = count(r, g, b)) {
                        weight += n;
                        const int c[3] = {r, g, b};
                        for (int i = 0; i < 3; ++i) {
                            lo[i] = std::min(lo[i], c[i]);
                            hi[i] = std::max(hi[i], c[i]);
                        }
                    }
        box.weight = weight;
        if (weight) {
            box.low = lo;
            box.high = hi;
        }
    };

    std::vector<Box> boxes;
    Box all{{0, 0, 0}, {kCells - 1, kCells - 1, kCells - 1}, 0};
    weigh(all);
    if (all.weight == 0) return {};
    boxes.push_back(all);
    while (int(boxes.size()) < colours) {
        // Split the heaviest box that can still be split, along its longest side, at the median.
        int pick = -1;
        uint64_t best = 0;
        for (size_t i = 0; i < boxes.size(); ++i) {
            const Box& b = boxes[i];
            const int longest =
                std::max({b.high[0] - b.low[0], b.high[1] - b.low[1], b.high[2] - b.low[2]});
            const uint64_t score = b.weight * uint64_t(longest);
            if (longest > 0 && score > best) {
                best = score;
                pick = int(i);
            }
        }
        if (pick < 0) break;
        Box box = boxes[size_t(pick)];
        int axis = 0;
        for (int i = 1; i < 3; ++i)
            if (box.high[i] - box.low[i] > box.high[axis] - box.low[axis]) axis = i;
        std::vector<uint64_t> slice(size_t(kCells), 0);
        for (int r = box.low[0]; r <= box.high[0]; ++r)
            for (int g = box.low[1]; g <= box.high[1]; ++g)
                for (int b = box.low[2]; b <= box.high[2]; ++b) {
                    const int c[3] = {r, g, b};
                    slice[size_t(c[axis])] += count(r, g, b);
                }
        uint64_t running = 0;
        int cut = box.low[axis];
        for (int v = box.low[axis]; v < box.high[axis]; ++v) {
            running += slice[size_t(v)];
            cut = v;
            if (running * 2 >= box.weight) break;
        }
        Box first = box, second = box;
        first.high[axis] = cut;
        second.low[axis] = cut + 1;
        weigh(first);
        weigh(second);
        boxes[size_t(pick)] = first;
        if (second.weight) boxes.push_back(second);
        if (!first.weight) boxes.erase(boxes.begin() + pick);
    }

    std::vector<uint32_t> palette;
    palette.reserve(boxes.size());
    for (const Box& box : boxes) {
        uint64_t sum[3] = {0, 0, 0};
        for (int r = box.low[0]; r <= box.high[0]; ++r)
            for (int g = box.low[1]; g <= box.high[1]; ++g)
                for (int b = box.low[2]; b <= box.high[2]; ++b)
                    if (count(r, g, b)) {
                        const size_t cell = size_t(r << 10 | g << 5 | b) * 3;
                        for (int i = 0; i < 3; ++i) sum[i] += sums_[cell + size_t(i)];
                    }
        auto mean = [&](int i) {
            return uint32_t(std::min<uint64_t>(255, (sum[i] + box.weight / 2) / box.weight));
        };
        palette.push_back(0xFF000000u | mean(0) << 16 | mean(1) << 8 | mean(2));
    }
    return palette;
}

}  // namespace oxim
