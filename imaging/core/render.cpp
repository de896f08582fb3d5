#include "render.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "core/parallel.h"

namespace oxim {

namespace {

// Fixed point. The vertical pass multiplies 8-bit samples by 14-bit weights (sum 2^14) into
// 32-bit sums and keeps them as 8.8 fixed point (>> 6), so a sample at full weight stays exact.
// The horizontal pass multiplies those 16-bit values by 16-bit weights (sum 2^16); the largest
// sum, 65280 * 2^16 plus the rounding half, still fits in 32 bits.
constexpr uint32_t kVerticalOne = 1u << 14;
constexpr int kVerticalShift = 6;
constexpr uint32_t kVerticalHalf = 1u << (kVerticalShift - 1);
constexpr uint32_t kHorizontalOne = 1u << 16;
constexpr int kHorizontalShift = 24;
constexpr uint32_t kHorizontalHalf = 1u << (kHorizontalShift - 1);

// Scaled rows are rendered in blocks of this many before they are written out, so that turned
// output fills whole cache lines of dst.
constexpr int kBlockRows = 16;
// Source pixels per vertical-pass block: its sums stay in the first-level cache.
constexpr int kSpanBlock = 512;

// One axis of the resampling: destination index i (counted from the area's first) reads
// `taps` consecutive source indices from first[i] with weights[i * taps ...]. Every index has
// the same number of taps (unused ones weigh 0), so the inner loops have no per-pixel branches.
struct AxisFilter {
    int taps = 1;
    std::vector<int> first;
    std::vector<uint32_t> weights;
};

// Destination indices [begin, end) of an axis of `dst` pixels showing `src` source pixels.
// 64-bit integers throughout: (2i + 1) * src stays below 2^63 for sizes below 2^31.
AxisFilter buildAxis(int64_t src, int64_t dst, int begin, int end, Sampling sampling,
                     uint32_t one) {
    AxisFilter f;
    const int n = end - begin;
    f.first.resize(size_t(n));
    if (sampling == Sampling::Nearest || src == dst) {
        f.weights.assign(size_t(n), one);
        for (int i = 0; i < n; ++i)
            f.first[size_t(i)] = int((2 * int64_t(begin + i) + 1) * src / (2 * dst));
        return f;
    }
    if (dst < src) {
        // Area average. Measured in 1/dst of a source pixel, destination i covers
        // [i * src, (i + 1) * src) and source k covers [k * dst, (k + 1) * dst). Weights come from
        // the rounded running sum of overlaps, so they add up to `one` exactly.
        int taps = 1;
        for (int i = 0; i < n; ++i) {
            const int64_t lo = int64_t(begin + i) * src;
            taps = std::max(taps, int((lo + src - 1) / dst - lo / dst + 1));
        }
        f.taps = taps;
        f.weights.assign(size_t(n) * size_t(taps), 0);
        for (int i = 0; i < n; ++i) {
            const int64_t lo = int64_t(begin + i) * src;
            const int64_t hi = lo + src;
            const int64_t k0 = lo / dst;
            const int64_t k1 = (hi - 1) / dst;
            const int64_t first = std::min<int64_t>(k0, src - taps);
            f.first[size_t(i)] = int(first);
            uint32_t* w = &f.weights[size_t(i) * size_t(taps) + size_t(k0 - first)];
            uint64_t previous = 0;
            for (int64_t k = k0; k <= k1; ++k) {
                const int64_t covered = std::min((k + 1) * dst, hi) - lo;
                const uint64_t running =
                    (uint64_t(covered) * one + uint64_t(src) / 2) / uint64_t(src);
                w[k - k0] = uint32_t(running - previous);
                previous = running;
            }
        }
        return f;
    }
    // Bilinear: source position (i + 0.5) * src / dst - 0.5, in units of 1/(2 dst) pixel.
    if (src == 1) {
        f.weights.assign(size_t(n), one);
        std::fill(f.first.begin(), f.first.end(), 0);
        return f;
    }
    f.taps = 2;
    f.weights.assign(size_t(n) * 2, 0);
    for (int i = 0; i < n; ++i) {
        const int64_t position = (2 * int64_t(begin + i) + 1) * src - dst;
        int64_t left = 0;
        uint64_t right = 0;
        if (position > 0) {
            left = position / (2 * dst);
            if (left >= src - 1) {
                left = src - 1;
            } else {
                const uint64_t fraction = uint64_t(position % (2 * dst));
                right = (fraction * one + uint64_t(dst)) / uint64_t(2 * dst);
            }
        }
        uint32_t* w = &f.weights[size_t(i) * 2];
        if (left == src - 1) {
            f.first[size_t(i)] = int(src - 2);
            w[1] = one;
        } else {
            f.first[size_t(i)] = int(left);
            w[0] = uint32_t(one - right);
            w[1] = uint32_t(right);
        }
    }
    return f;
}

// Scaled (u, v) <-> shown (x, y): rotation first, then the mirrors in shown space.
struct Orientation {
    int turns = 0;
    bool mirrorH = false;
    bool mirrorV = false;
    int scaledW = 0, scaledH = 0;
    int shownW = 0, shownH = 0;

    void toShown(int64_t u, int64_t v, int64_t& x, int64_t& y) const {
        switch (turns) {
            case 0:
                x = u, y = v;
                break;
            case 1:
                x = scaledH - 1 - v, y = u;
                break;
            case 2:
                x = scaledW - 1 - u, y = scaledH - 1 - v;
                break;
            default:
                x = v, y = scaledW - 1 - u;
                break;
        }
        if (mirrorH) x = shownW - 1 - x;
        if (mirrorV) y = shownH - 1 - y;
    }

    void toScaled(int64_t x, int64_t y, int64_t& u, int64_t& v) const {
        if (mirrorH) x = shownW - 1 - x;
        if (mirrorV) y = shownH - 1 - y;
        switch (turns) {
            case 0:
                u = x, v = y;
                break;
            case 1:
                u = y, v = scaledH - 1 - x;
                break;
            case 2:
                u = scaledW - 1 - x, v = scaledH - 1 - y;
                break;
            default:
                u = scaledW - 1 - y, v = x;
                break;
        }
    }
};

// Exact round(c * a / 255) for 8-bit c and a.
inline uint32_t multiplyAlpha(uint32_t c, uint32_t a) {
    const uint32_t t = c * a + 128;
    return (t + (t >> 8)) >> 8;
}

inline uint32_t premultiplied(uint32_t argb) {
    const uint32_t a = argb >> 24;
    if (a == 255) return argb;
    return a << 24 | multiplyAlpha((argb >> 16) & 0xFF, a) << 16 |
           multiplyAlpha((argb >> 8) & 0xFF, a) << 8 | multiplyAlpha(argb & 0xFF, a);
}

inline uint32_t fromRgba(const uint8_t* p) {
    const uint32_t a = p[3];
    return a << 24 | multiplyAlpha(p[0], a) << 16 | multiplyAlpha(p[1], a) << 8 |
           multiplyAlpha(p[2], a);
}

inline uint32_t fromRgb(const uint8_t* p) {
    return 0xFF000000u | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

inline unsigned bitAt(const uint8_t* row, int x) {
    return (row[x >> 3] >> (7 - (x & 7))) & 1;
}

struct Source {
    explicit Source(const Raster& r) : raster(r), format(r.format()) {
        const size_t entries = format == PixelFormat::Bilevel ? 2 : 256;
        grey = format == PixelFormat::Bilevel || format == PixelFormat::Indexed8;
        plainGrey = format == PixelFormat::Indexed8;
        for (size_t i = 0; i < entries; ++i) {
            palette[i] = i < r.palette.size() ? premultiplied(r.palette[i]) : 0xFF000000u;
            const uint32_t p = palette[i];
            grey &= p >> 24 == 0xFF && (p & 0xFF) == ((p >> 8) & 0xFF) &&
                    (p & 0xFF) == ((p >> 16) & 0xFF);
            greyLevel[i] = uint8_t(p);
            plainGrey &= greyLevel[i] == i;
        }
        plainGrey &= grey;
    }

    // Rgb24 is averaged in place, three bytes a pixel. Pictures whose palette is opaque greys
    // (grey scans, faxes) are averaged as one byte a pixel, in place when index i is grey i.
    // The others go through premultiplied ARGB32 pixels, four bytes.
    int channels() const { return format == PixelFormat::Rgb24 ? 3 : grey ? 1 : 4; }

    // Grey levels of row y, columns [x, x + n); for grey palettes.
    void convertGrey(int y, int x, int n, uint8_t* out) const {
        const uint8_t* row = raster.row(y);
        if (format == PixelFormat::Bilevel)
            for (int i = 0; i < n; ++i) out[i] = greyLevel[bitAt(row, x + i)];
        else
            for (int i = 0; i < n; ++i) out[i] = greyLevel[row[x + i]];
    }

    // Premultiplied pixels of row y at the given columns.
    void gather(int y, const int* columns, int n, uint32_t* out) const {
        const uint8_t* row = raster.row(y);
        switch (format) {
            case PixelFormat::Bilevel:
                for (int i = 0; i < n; ++i) out[i] = palette[bitAt(row, columns[i])];
                break;
            case PixelFormat::Indexed8:
                for (int i = 0; i < n; ++i) out[i] = palette[row[columns[i]]];
                break;
            case PixelFormat::Rgb24:
                for (int i = 0; i < n; ++i) out[i] = fromRgb(row + 3 * size_t(columns[i]));
                break;
            case PixelFormat::Rgba32:
                for (int i = 0; i < n; ++i) out[i] = fromRgba(row + 4 * size_t(columns[i]));
                break;
        }
    }

    // Premultiplied pixels of row y, columns [x, x + n); not for Rgb24.
    void convert(int y, int x, int n, uint32_t* out) const {
        const uint8_t* row = raster.row(y);
        switch (format) {
            case PixelFormat::Bilevel:
                for (int i = 0; i < n; ++i) out[i] = palette[bitAt(row, x + i)];
                break;
            case PixelFormat::Indexed8:
                for (int i = 0; i < n; ++i) out[i] = palette[row[x + i]];
                break;
            case PixelFormat::Rgb24:
                break;
            case PixelFormat::Rgba32:
                for (int i = 0; i < n; ++i) out[i] = fromRgba(row + 4 * size_t(x + i));
                break;
        }
    }

    const Raster& raster;
    PixelFormat format;
    bool grey = false;       // every palette entry is an opaque grey
    bool plainGrey = false;  // and entry i is grey level i
    uint32_t palette[256];
    uint8_t greyLevel[256];
};

// Four averaged bytes, in memory order, back into a pixel.
inline uint32_t packBytes(uint32_t b0, uint32_t b1, uint32_t b2, uint32_t b3) {
    if constexpr (std::endian::native == std::endian::little)
        return b0 | b1 << 8 | b2 << 16 | b3 << 24;
    else
        return b0 << 24 | b1 << 16 | b2 << 8 | b3;
}

// sums (+)= weighted samples of one or two rows. 16-bit factors, so that the compiler can use
// 16 x 16 -> 32-bit vector multiplies; the products stay below 2^22.
template <bool kFirst>
inline void accumulate(uint32_t* __restrict sums, const uint8_t* __restrict a, uint16_t wa, int n) {
    for (int i = 0; i < n; ++i) {
        const uint32_t term = uint32_t(uint16_t(a[i]) * wa);
        sums[i] = (kFirst ? kVerticalHalf : sums[i]) + term;
    }
}

template <bool kFirst>
inline void accumulate(uint32_t* __restrict sums, const uint8_t* __restrict a, uint16_t wa,
                       const uint8_t* __restrict b, uint16_t wb, int n) {
    for (int i = 0; i < n; ++i) {
        const uint32_t term = uint32_t(uint16_t(a[i]) * wa) + uint32_t(uint16_t(b[i]) * wb);
        sums[i] = (kFirst ? kVerticalHalf : sums[i]) + term;
    }
}

// One output row from mid: `taps` weighted pixels of C channels each (C = 1: grey, C = 3: red,
// green, blue, both with the given alpha; C = 4: premultiplied pixel bytes in memory order). kTaps
// > 0 fixes the tap count at compile time so that the loop unrolls.
template <int C, int kTaps>
void horizontalRow(int taps, const uint16_t* mid, const int* offsets, const uint32_t* weights,
                   int n, uint32_t alpha, uint32_t* out) {
    if constexpr (kTaps > 0) taps = kTaps;
    for (int j = 0; j < n; ++j, weights += taps) {
        const uint16_t* m = mid + offsets[j];
        uint32_t sum[C];
        for (int c = 0; c < C; ++c) sum[c] = kHorizontalHalf;
        for (int t = 0; t < taps; ++t, m += C)
            for (int c = 0; c < C; ++c) sum[c] += weights[t] * m[c];
        if constexpr (C == 1)
            out[j] = alpha << 24 | (sum[0] >> kHorizontalShift) * 0x010101u;
        else if constexpr (C == 3)
            out[j] = alpha << 24 | (sum[0] >> kHorizontalShift) << 16 |
                     (sum[1] >> kHorizontalShift) << 8 | (sum[2] >> kHorizontalShift);
        else
            out[j] = packBytes(sum[0] >> kHorizontalShift, sum[1] >> kHorizontalShift,
                               sum[2] >> kHorizontalShift, sum[3] >> kHorizontalShift);
    }
}

template <int C>
void horizontalRow(int taps, const uint16_t* mid, const int* offsets, const uint32_t* weights,
                   int n, uint32_t alpha, uint32_t* out) {
    switch (taps) {
        case 1:
            return horizontalRow<C, 1>(taps, mid, offsets, weights, n, alpha, out);
        case 2:
            return horizontalRow<C, 2>(taps, mid, offsets, weights, n, alpha, out);
        case 3:
            return horizontalRow<C, 3>(taps, mid, offsets, weights, n, alpha, out);
        case 4:
            return horizontalRow<C, 4>(taps, mid, offsets, weights, n, alpha, out);
        case 5:
            return horizontalRow<C, 5>(taps, mid, offsets, weights, n, alpha, out);
        case 6:
            return horizontalRow<C, 6>(taps, mid, offsets, weights, n, alpha, out);
        default:
            return horizontalRow<C, 0>(taps, mid, offsets, weights, n, alpha, out);
    }
}

inline void horizontalPass(int channels, int taps, const uint16_t* mid, const int* offsets,
                           const uint32_t* weights, int n, uint32_t alpha, uint32_t* out) {
    if (channels == 1)
        horizontalRow<1>(taps, mid, offsets, weights, n, alpha, out);
    else if (channels == 3)
        horizontalRow<3>(taps, mid, offsets, weights, n, alpha, out);
    else
        horizontalRow<4>(taps, mid, offsets, weights, n, alpha, out);
}

// Per-thread buffers, kept between calls so that repaints do not fault in fresh pages.
struct Scratch {
    std::vector<uint16_t> mid;
    std::vector<uint32_t> tile;
};

Scratch& scratch() {
    thread_local Scratch buffers;
    return buffers;
}

class Renderer {
  public:
    // `raster` holds the pixels of `window`'s part of the source; the band is in source rows.
    Renderer(const Raster& raster, const SourceWindow& window, int bandBegin, int bandEnd,
             const RenderRequest& layout, const Orientation& o, int64_t u0, int64_t v0, int width,
             int height, uint32_t* dst, ptrdiff_t base, ptrdiff_t du, ptrdiff_t dv)
        : source_(raster),
          bandBegin_(bandBegin),
          bandEnd_(bandEnd),
          width_(width),
          height_(height),
          dst_(dst),
          base_(base),
          du_(du),
          dv_(dv) {
        vertical_ = buildAxis(window.source.height, o.scaledH, int(v0), int(v0) + height,
                              layout.sampling, kVerticalOne);
        horizontal_ = buildAxis(window.source.width, o.scaledW, int(u0), int(u0) + width,
                                layout.sampling, kHorizontalOne);
        // From here on rows and columns count from the window's corner.
        for (int& row : vertical_.first) row -= window.y;
        for (int& column : horizontal_.first) column -= window.x;
        bandBegin_ -= window.y;
        bandEnd_ -= window.y;
        direct_ = vertical_.taps == 1 && horizontal_.taps == 1;
        channels_ = source_.channels();
        spanBegin_ = horizontal_.first.front();
        spanLength_ = horizontal_.first.back() + horizontal_.taps - spanBegin_;
        if (!direct_) {
            offsets_.resize(size_t(width));
            for (int j = 0; j < width; ++j)
                offsets_[size_t(j)] = (horizontal_.first[size_t(j)] - spanBegin_) * channels_;
        }
    }

    void run() {
        const int blocks = (height_ + kBlockRows - 1) / kBlockRows;
        // Work of one block in rough sample operations; pieces of at least ~256k of them pay for
        // handing them to another thread.
        const int64_t rowCost = direct_ ? int64_t(width_)
                                        : int64_t(spanLength_) * channels_ * vertical_.taps +
                                              int64_t(width_) * channels_ * horizontal_.taps;
        const int64_t grain = std::max<int64_t>(1, (int64_t(1) << 18) / (rowCost * kBlockRows + 1));
        parallelFor(blocks, int(std::min<int64_t>(grain, blocks)),
                    [this](int begin, int end) { renderBlocks(begin, end); });
    }

  private:
    void renderBlocks(int firstBlock, int endBlock) {
        Scratch& s = scratch();
        const bool straight = du_ == 1;
        if (!straight && s.tile.size() < size_t(width_) * kBlockRows)
            s.tile.resize(size_t(width_) * kBlockRows);
        if (!direct_ && s.mid.size() < size_t(spanLength_) * size_t(channels_))
            s.mid.resize(size_t(spanLength_) * size_t(channels_));
        for (int block = firstBlock; block < endBlock; ++block) {
            const int top = block * kBlockRows;
            const int rows = std::min(kBlockRows, height_ - top);
            for (int r = 0; r < rows; ++r) {
                uint32_t* out = straight ? dst_ + base_ + ptrdiff_t(top + r) * dv_
                                         : &s.tile[size_t(r) * width_];
                if (direct_)
                    renderDirect(top + r, out);
                else
                    renderFiltered(top + r, s.mid.data(), out);
            }
            if (!straight) writeTile(s.tile.data(), top, rows);
        }
    }

    bool inBand(int y) const { return y >= bandBegin_ && y < bandEnd_; }

    void renderDirect(int v, uint32_t* out) const {
        const int y = vertical_.first[size_t(v)];
        if (!inBand(y)) {
            std::fill(out, out + width_, 0u);
            return;
        }
        source_.gather(y, horizontal_.first.data(), width_, out);
    }

    void renderFiltered(int v, uint16_t* mid, uint32_t* out) const {
        const int taps = vertical_.taps;
        const int firstRow = vertical_.first[size_t(v)];
        const uint32_t* weights = &vertical_.weights[size_t(v) * size_t(taps)];
        uint32_t coverage = 0;  // the band's share of this row, in vertical weight units
        for (int t = 0; t < taps; ++t)
            if (inBand(firstRow + t)) coverage += weights[t];
        if (coverage == 0) {
            std::fill(out, out + width_, 0u);
            return;
        }
        verticalPass(firstRow, weights, mid);
        // Rgb24 and greys are opaque but for the band: their alpha is the row's coverage,
        // rounded as a channel of 255s would be.
        const uint32_t alpha16 = (coverage * 255 + kVerticalHalf) >> kVerticalShift;
        horizontalPass(channels_, horizontal_.taps, mid, offsets_.data(),
                       horizontal_.weights.data(), width_, (alpha16 + 128) >> 8, out);
    }

    // mid = the weighted sum of the row's source rows over the span, 8.8 fixed point. Rows
    // outside the band add nothing (transparent); the caller saw that at least one is inside.
    void verticalPass(int firstRow, const uint32_t* weights, uint16_t* mid) const {
        const int taps = vertical_.taps;
        const int c = channels_;
        uint32_t sums[kSpanBlock * 4];
        uint32_t pixels[2][kSpanBlock];
        for (int x = 0; x < spanLength_; x += kSpanBlock) {
            const int n = std::min(kSpanBlock, spanLength_ - x);
            const int samples = n * c;
            auto samplesOf = [&](int y, int slot) -> const uint8_t* {
                if (c == 3) return source_.raster.row(y) + 3 * size_t(spanBegin_ + x);
                if (c == 1) {
                    if (source_.plainGrey) return source_.raster.row(y) + spanBegin_ + x;
                    auto* levels = reinterpret_cast<uint8_t*>(pixels[slot]);
                    source_.convertGrey(y, spanBegin_ + x, n, levels);
                    return levels;
                }
                source_.convert(y, spanBegin_ + x, n, pixels[slot]);
                return reinterpret_cast<const uint8_t*>(pixels[slot]);
            };
            // Rows go in pairs, halving the passes over the sums.
            const uint8_t* pending = nullptr;
            uint16_t pendingWeight = 0;
            bool first = true;
            for (int t = 0; t < taps; ++t) {
                const int y = firstRow + t;
                if (weights[t] == 0 || !inBand(y)) continue;
                const uint16_t w = uint16_t(weights[t]);
                if (!pending) {
                    pending = samplesOf(y, 0);
                    pendingWeight = w;
                    continue;
                }
                const uint8_t* p = samplesOf(y, 1);
                if (first)
                    accumulate<true>(sums, pending, pendingWeight, p, w, samples);
                else
                    accumulate<false>(sums, pending, pendingWeight, p, w, samples);
                pending = nullptr;
                first = false;
            }
            if (pending) {
                if (first)
                    accumulate<true>(sums, pending, pendingWeight, samples);
                else
                    accumulate<false>(sums, pending, pendingWeight, samples);
            }
            uint16_t* m = mid + size_t(x) * c;
            for (int i = 0; i < samples; ++i) m[i] = uint16_t(sums[i] >> kVerticalShift);
        }
    }

    // Scaled rows [top, top + rows) from the tile into dst, reversed or turned.
    void writeTile(const uint32_t* tile, int top, int rows) const {
        if (du_ == -1) {
            for (int r = 0; r < rows; ++r) {
                uint32_t* p = dst_ + base_ + ptrdiff_t(top + r) * dv_;
                const uint32_t* t = tile + size_t(r) * width_;
                for (int j = 0; j < width_; ++j) p[-j] = t[j];
            }
            return;
        }
        // Turned: a scaled row is a shown column, so the block's rows are neighbours in dst.
        for (int j = 0; j < width_; ++j) {
            uint32_t* p = dst_ + base_ + ptrdiff_t(j) * du_ + ptrdiff_t(top) * dv_;
            const uint32_t* t = tile + j;
            for (int r = 0; r < rows; ++r) p[r * dv_] = t[size_t(r) * width_];
        }
    }

    Source source_;
    int bandBegin_, bandEnd_;
    int width_, height_;  // of the scaled region
    uint32_t* dst_;
    ptrdiff_t base_, du_, dv_;  // dst offset of the region's (0, 0), and per u and per v
    AxisFilter vertical_, horizontal_;
    bool direct_ = false;
    int channels_ = 4;
    int spanBegin_ = 0, spanLength_ = 0;  // source columns the region reads
    std::vector<int> offsets_;            // per column: its first sample in mid
};

}  // namespace

Size shownSize(const RenderRequest& layout) {
    const int turns = ((layout.quarterTurns % 4) + 4) % 4;
    if (turns % 2) return {layout.scaled.height, layout.scaled.width};
    return layout.scaled;
}

namespace {

// Where an area of the shown picture lies: clipped, in scaled coordinates, and in dst.
struct Placement {
    Orientation o;
    int64_t x0 = 0, y0 = 0;  // the clipped area's corner, shown coordinates
    int64_t u0 = 0, v0 = 0;  // the scaled region it shows
    int width = 0, height = 0;
    ptrdiff_t base = 0, du = 0, dv = 0;  // dst offset of the region's (0, 0), per u and per v
    bool empty = true;
};

Placement place(const RenderRequest& layout, Rect area, size_t dstStride) {
    Placement p;
    if (layout.scaled.width <= 0 || layout.scaled.height <= 0) return p;
    Orientation& o = p.o;
    o.turns = ((layout.quarterTurns % 4) + 4) % 4;
    o.mirrorH = layout.mirrorH;
    o.mirrorV = layout.mirrorV;
    o.scaledW = layout.scaled.width;
    o.scaledH = layout.scaled.height;
    const Size shown = shownSize(layout);
    o.shownW = shown.width;
    o.shownH = shown.height;

    p.x0 = std::max<int64_t>(area.x, 0);
    p.y0 = std::max<int64_t>(area.y, 0);
    const int64_t x1 = std::min<int64_t>(int64_t(area.x) + area.width, shown.width);
    const int64_t y1 = std::min<int64_t>(int64_t(area.y) + area.height, shown.height);
    if (p.x0 >= x1 || p.y0 >= y1) return p;

    // The clipped area's corners give the scaled region it shows.
    int64_t ua, va, ub, vb;
    o.toScaled(p.x0, p.y0, ua, va);
    o.toScaled(x1 - 1, y1 - 1, ub, vb);
    p.u0 = std::min(ua, ub);
    p.v0 = std::min(va, vb);
    p.width = int(std::max(ua, ub) - p.u0 + 1);
    p.height = int(std::max(va, vb) - p.v0 + 1);

    auto offset = [&](int64_t u, int64_t v) {
        int64_t x, y;
        o.toShown(u, v, x, y);
        return ptrdiff_t((y - p.y0) * int64_t(dstStride) + (x - p.x0));
    };
    p.base = offset(p.u0, p.v0);
    p.du = offset(p.u0 + 1, p.v0) - p.base;
    p.dv = offset(p.u0, p.v0 + 1) - p.base;
    p.empty = false;
    return p;
}

void render(const Raster& source, const SourceWindow& window, int validRowBegin, int validRowEnd,
            const RenderRequest& layout, Rect area, uint32_t* dst, size_t dstStride) {
    if (!dst || source.width() <= 0 || source.height() <= 0 || window.source.width <= 0 ||
        window.source.height <= 0)
        return;
    const Placement p = place(layout, area, dstStride);
    if (p.empty) return;
    dst += (p.y0 - area.y) * ptrdiff_t(dstStride) + (p.x0 - area.x);
    const int bandBegin = std::clamp(validRowBegin, window.y, window.y + source.height());
    const int bandEnd = std::clamp(validRowEnd, bandBegin, window.y + source.height());
    Renderer renderer(source, window, bandBegin, bandEnd, layout, p.o, p.u0, p.v0, p.width,
                      p.height, dst, p.base, p.du, p.dv);
    renderer.run();
}

}  // namespace

void renderArea(const Raster& source, int validRowBegin, int validRowEnd,
                const RenderRequest& layout, Rect area, uint32_t* dst, size_t dstStride) {
    const SourceWindow whole{{source.width(), source.height()}, 0, 0};
    render(source, whole, validRowBegin, validRowEnd, layout, area, dst, dstStride);
}

Rect renderFootprint(Size source, const RenderRequest& layout, Rect area) {
    if (source.width <= 0 || source.height <= 0) return {};
    const Placement p = place(layout, area, 0);
    if (p.empty) return {};
    const AxisFilter vertical = buildAxis(source.height, p.o.scaledH, int(p.v0),
                                          int(p.v0) + p.height, layout.sampling, kVerticalOne);
    const AxisFilter horizontal = buildAxis(source.width, p.o.scaledW, int(p.u0),
                                            int(p.u0) + p.width, layout.sampling, kHorizontalOne);
    const int x = horizontal.first.front(), y = vertical.first.front();
    return {x, y, horizontal.first.back() + horizontal.taps - x,
            vertical.first.back() + vertical.taps - y};
}

void renderWindow(const Raster& window, const SourceWindow& where, const RenderRequest& layout,
                  Rect area, uint32_t* dst, size_t dstStride) {
    render(window, where, where.y, where.y + window.height(), layout, area, dst, dstStride);
}

}  // namespace oxim
