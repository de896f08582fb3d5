#include "box_reducer.h"

#include <algorithm>

namespace oxim {

namespace {

constexpr int kGrey = 1, kRgb = 3, kRgba = 4;

uint32_t entry(const std::vector<uint32_t>& palette, size_t index) {
    return index < palette.size() ? palette[index] : 0xFF000000u;  // as the renderer shows them
}

size_t entries(PixelFormat format) {
    return format == PixelFormat::Bilevel ? 2 : 256;
}

bool indexed(PixelFormat format) {
    return format == PixelFormat::Bilevel || format == PixelFormat::Indexed8;
}

int channelsOf(PixelFormat reduced) {
    switch (reduced) {
        case PixelFormat::Indexed8:
            return kGrey;
        case PixelFormat::Rgba32:
            return kRgba;
        default:
            return kRgb;
    }
}

}  // namespace

PixelFormat BoxReducer::reducedFormat(PixelFormat format, const std::vector<uint32_t>& palette) {
    if (!indexed(format)) return format;
    bool grey = true, opaque = true;
    for (size_t i = 0; i < entries(format); ++i) {
        const uint32_t c = entry(palette, i);
        opaque &= (c >> 24) == 0xFF;
        grey &= (c & 0xFF) == ((c >> 8) & 0xFF) && (c & 0xFF) == ((c >> 16) & 0xFF);
    }
    if (!opaque) return PixelFormat::Rgba32;
    return grey ? PixelFormat::Indexed8 : PixelFormat::Rgb24;
}

std::vector<uint32_t> BoxReducer::reducedPalette(PixelFormat reduced) {
    std::vector<uint32_t> ramp;
    if (reduced != PixelFormat::Indexed8) return ramp;
    ramp.resize(256);
    for (uint32_t v = 0; v < 256; ++v) ramp[v] = 0xFF000000u | v * 0x010101u;
    return ramp;
}

BoxReducer::BoxReducer(PixelFormat format, const std::vector<uint32_t>& palette, int shift,
                       int width)
    : inFormat_(format),
      outFormat_(reducedFormat(format, palette)),
      channels_(channelsOf(outFormat_)),
      factor_(1 << shift),
      inWidth_(width),
      outWidth_((width + (1 << shift) - 1) >> shift) {
    if (indexed(format)) {
        lut_.resize(entries(format) * size_t(channels_));
        for (size_t i = 0; i < entries(format); ++i) {
            const uint32_t c = entry(palette, i);
            const uint32_t v[4] = {(c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF, c >> 24};
            for (int k = 0; k < channels_; ++k) lut_[i * size_t(channels_) + size_t(k)] = v[k];
        }
    }
    sums_.assign(size_t(outWidth_) * size_t(channels_), 0);
    out_.assign(rowStride(outFormat_, outWidth_), 0);
}

void BoxReducer::accumulate(const uint8_t* row) {
    const int c = channels_;
    for (int j = 0; j < outWidth_; ++j) {
        uint64_t* sum = &sums_[size_t(j) * size_t(c)];
        const int x1 = std::min(inWidth_, (j + 1) * factor_);
        for (int x = j * factor_; x < x1; ++x) {
            uint32_t v[4];
            switch (inFormat_) {
                case PixelFormat::Bilevel: {
                    const unsigned bit = (row[x >> 3] >> (7 - (x & 7))) & 1;
                    std::copy_n(&lut_[bit * size_t(c)], c, v);
                    break;
                }
                case PixelFormat::Indexed8:
                    std::copy_n(&lut_[row[x] * size_t(c)], c, v);
                    break;
                case PixelFormat::Rgb24:
                    std::copy_n(row + 3 * size_t(x), 3, v);
                    break;
                case PixelFormat::Rgba32:
                    std::copy_n(row + 4 * size_t(x), 4, v);
                    break;
            }
            if (c == kRgba) {
                sum[0] += uint64_t(v[0]) * v[3];
                sum[1] += uint64_t(v[1]) * v[3];
                sum[2] += uint64_t(v[2]) * v[3];
                sum[3] += v[3];
            } else {
                for (int k = 0; k < c; ++k) sum[k] += v[k];
            }
        }
    }
    ++rows_;
}

const uint8_t* BoxReducer::emit() {
    const int c = channels_;
    for (int j = 0; j < outWidth_; ++j) {
        const uint64_t n = uint64_t(std::min(inWidth_, (j + 1) * factor_) - j * factor_) * rows_;
        uint64_t* sum = &sums_[size_t(j) * size_t(c)];
        uint8_t* out = &out_[size_t(j) * size_t(c)];
        if (c == kRgba) {
            const uint64_t alpha = sum[3];
            for (int k = 0; k < 3; ++k) out[k] = alpha ? uint8_t((sum[k] + alpha / 2) / alpha) : 0;
            out[3] = uint8_t((alpha + n / 2) / n);
        } else {
            for (int k = 0; k < c; ++k) out[k] = uint8_t((sum[k] + n / 2) / n);
        }
        std::fill(sum, sum + c, 0);
    }
    rows_ = 0;
    return out_.data();
}

const uint8_t* BoxReducer::add(const uint8_t* row) {
    accumulate(row);
    return rows_ == factor_ ? emit() : nullptr;
}

const uint8_t* BoxReducer::flush() {
    return rows_ > 0 ? emit() : nullptr;
}

}  // namespace oxim
