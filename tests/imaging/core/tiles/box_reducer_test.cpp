// Box reduction against the mean of each square worked out plainly, pixel by pixel, for every
// kind of row and at edges that leave part squares.
#include <gtest/gtest.h>

#include <cstring>

#include "core/tiles/box_reducer.h"

namespace {

using oxim::BoxReducer;
using oxim::PixelFormat;

// A raster whose pixel (x, y) comes from `pixel` as the format's bytes.
std::unique_ptr<oxim::Raster> rasterOf(int width, int height, PixelFormat format,
                                       const std::function<uint32_t(int, int)>& value) {
    oxim::AllocationError error;
    auto raster = oxim::allocateRaster(width, height, format, SIZE_MAX, error);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = raster->row(y);
        for (int x = 0; x < width; ++x) {
            const uint32_t v = value(x, y);
            switch (format) {
                case PixelFormat::Bilevel:
                    // The leftmost pixel takes the highest bit: x = 10 goes to byte 1, bit 5. The
                    // OR can set bits but not clear them, so a 0 pixel relies on the row starting
                    // out zeroed.
                    row[x / 8] |= uint8_t((v & 1) << (7 - x % 8));
                    break;
                case PixelFormat::Indexed8:
                    row[x] = uint8_t(v);
                    break;
                case PixelFormat::Rgb24:
                    // Takes the first three bytes of v as they lie in memory. Which channel each
                    // becomes does not matter, because the expected mean is read back through
                    // argbAt too.
                    std::memcpy(row + 3 * x, &v, 3);
                    break;
                case PixelFormat::Rgba32:
                    std::memcpy(row + 4 * x, &v, 4);
                    break;
            }
        }
    }
    return raster;
}

// The mean of the square under reduced pixel (i, j), colour weighted by alpha, as ARGB.
uint32_t meanOf(const oxim::Raster& in, int shift, int i, int j) {
    const int f = 1 << shift;
    uint64_t a = 0, ra = 0, ga = 0, ba = 0, n = 0;
    // Clipped at the raster's edge, so n counts real pixels alone: with width 37 and f = 8, square
    // 4 has the five columns 32 to 36.
    for (int y = j * f; y < std::min(in.height(), (j + 1) * f); ++y)
        for (int x = i * f; x < std::min(in.width(), (i + 1) * f); ++x) {
            const uint32_t c = in.argbAt(x, y);
            const uint32_t alpha = c >> 24;
            ra += ((c >> 16) & 0xFF) * alpha;
            ga += ((c >> 8) & 0xFF) * alpha;
            ba += (c & 0xFF) * alpha;
            a += alpha;
            ++n;
        }
    // Adding half the divisor rounds to nearest, and a square with no alpha at all gives 0 instead
    // of dividing by zero. Red 200 at alpha 255 beside red 0 at alpha 64 gives (51000 + 159) / 319
    // = 160, not the plain mean 100.
    auto channel = [&](uint64_t sum) { return a ? uint32_t((sum + a / 2) / a) : 0u; };
    return uint32_t((a + n / 2) / n) << 24 | channel(ra) << 16 | channel(ga) << 8 | channel(ba);
}

struct Case {
    const char* name;
    PixelFormat format;
    std::vector<uint32_t> palette;
    // What both format() and the static reducedFormat() have to answer for this format and
    // palette.
    PixelFormat reduced;
};

TEST(BoxReducerTest, EveryPixelIsTheMeanOfItsSquare) {
    std::vector<uint32_t> greys(256), colours(256), clear(256);
    for (uint32_t i = 0; i < 256; ++i) {
        // Runs from white down to black, so an index is not its own grey level and has to be
        // looked up before averaging.
        greys[i] = 0xFF000000u | (255 - i) * 0x010101u;
        colours[i] = 0xFF000000u | i << 16 | (i * 3 & 0xFF) << 8 | (255 - i);
        // Every fifth entry is translucent, which mixes alphas within a square and brings the
        // alpha weighting into play.
        clear[i] = (i % 5 == 0 ? 0x40000000u : 0xFF000000u) | i * 0x010203u;
    }
    // Means of black and white fax pixels are greys, hence a byte a pixel. The short palette has
    // one entry while the pixels hold many higher indices, so the reducer and argbAt must agree on
    // indices past its end.
    const Case cases[] = {
        {"rgb", PixelFormat::Rgb24, {}, PixelFormat::Rgb24},
        {"rgba", PixelFormat::Rgba32, {}, PixelFormat::Rgba32},
        {"grey palette", PixelFormat::Indexed8, greys, PixelFormat::Indexed8},
        {"colour palette", PixelFormat::Indexed8, colours, PixelFormat::Rgb24},
        {"palette with alpha", PixelFormat::Indexed8, clear, PixelFormat::Rgba32},
        {"fax", PixelFormat::Bilevel, {0xFFFFFFFFu, 0xFF000000u}, PixelFormat::Indexed8},
        {"short palette", PixelFormat::Indexed8, {0xFF808080u}, PixelFormat::Indexed8},
    };
    for (const Case& c : cases) {
        for (int shift : {1, 2, 3}) {
            SCOPED_TRACE(std::string(c.name) + ", shift " + std::to_string(shift));
            const int width = 37, height = 21;  // part squares at the right and the bottom
            // Unsigned arithmetic wraps, so the scattered values are well defined and the same on
            // each run.
            auto in = rasterOf(width, height, c.format, [](int x, int y) {
                return uint32_t(x * 2654435761u ^ y * 40503u) ^ uint32_t(x * y);
            });
            in->palette = c.palette;
            BoxReducer reducer(c.format, c.palette, shift, width);
            ASSERT_EQ(reducer.format(), c.reduced);
            ASSERT_EQ(BoxReducer::reducedFormat(c.format, c.palette), c.reduced);
            const int f = 1 << shift;
            ASSERT_EQ(reducer.width(), (width + f - 1) / f);
            oxim::AllocationError error;
            auto out = oxim::allocateRaster(reducer.width(), (height + f - 1) / f, c.reduced,
                                            SIZE_MAX, error);
            out->palette = BoxReducer::reducedPalette(c.reduced);
            int rows = 0;
            // A null row means no row of squares is complete yet. ASSERT_LT leaves just this
            // lambda: a surplus row is recorded as a failure and dropped before it could be
            // written past the end of out.
            auto keep = [&](const uint8_t* row) {
                if (!row) return;
                ASSERT_LT(rows, out->height());
                std::memcpy(out->row(rows++), row, out->stride());
            };
            // At shift 3 the 21 rows complete two rows of squares, and the last five rows come out
            // of flush(). A second flush() must find nothing left.
            for (int y = 0; y < height; ++y) keep(reducer.add(in->row(y)));
            keep(reducer.flush());
            EXPECT_EQ(reducer.flush(), nullptr);
            ASSERT_EQ(rows, out->height());
            for (int j = 0; j < out->height(); ++j)
                for (int i = 0; i < out->width(); ++i) {
                    const uint32_t expected = meanOf(*in, shift, i, j);
                    const uint32_t got = out->argbAt(i, j);
                    // A mean alpha below one half rounds to 0, as with alphas 1, 0, 0, 0, while
                    // meanOf still works out a colour. That colour cannot be seen, so alpha alone
                    // is compared.
                    if (c.reduced == PixelFormat::Rgba32 && (expected >> 24) == 0) {
                        ASSERT_EQ(got >> 24, 0u);
                        continue;
                    }
                    ASSERT_EQ(got, expected) << "pixel " << i << ", " << j;
                }
        }
    }
}

}  // namespace
