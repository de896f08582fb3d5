// The converter on its own: which profiles it takes, and that every way of handing it pixels
// (in place, with strides, with extra samples, 16-bit, inverted, palettes, bands spread over
// threads) gives what converting the plain pixels gives.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/colour/colour_converter.h"
#include "core/colour/default_cmyk_profile.h"
#include "support/codec_harness.h"
#include "support/test_images.h"

namespace {

using oxim::ColourConverter;
using oxim::ColourModel;
using oxim::SampleLayout;
using Bytes = std::vector<uint8_t>;

Bytes profile(const std::string& name) {
    return oxtest::readFileBytes(oxtest::fixture("colour/" + name));
}

const SampleLayout kRgb{ColourModel::Rgb};
const SampleLayout kGrey{ColourModel::Grey};
const SampleLayout kCmyk{ColourModel::Cmyk};

// Pixels of every kind of colour: a walk through the cube with a step prime to 256.
Bytes samplePixels(size_t pixels, int channels) {
    Bytes out(pixels * size_t(channels));
    for (size_t i = 0; i < out.size(); ++i) out[i] = uint8_t((i * 37 + i / 7) & 0xFF);
    return out;
}

Bytes converted(const ColourConverter& converter, const Bytes& in, size_t pixels) {
    Bytes out(pixels * 3);
    converter.convert(in.data(), out.data(), pixels);
    return out;
}

TEST(ColourConverterTest, ProfilesThatLeaveThePictureAsItIs) {
    const Bytes adobe = profile("adobe_rgb_1998.icc");
    Bytes garbage(600);
    for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = uint8_t(i * 131 + 7);
    const Bytes header(adobe.begin(), adobe.begin() + 128);
    const Bytes half(adobe.begin(), adobe.begin() + long(adobe.size() / 2));
    struct Case {
        const char* name;
        Bytes bytes;
        SampleLayout layout;
    };
    const Case cases[] = {
        {"no profile", {}, kRgb},
        {"random bytes", garbage, kRgb},
        {"the header alone", header, kRgb},
        {"cut in half", half, kRgb},
        {"sRGB already", profile("srgb.icc"), kRgb},
        {"a grey profile for RGB", profile("grey_gamma1.icc"), kRgb},
        {"a CMYK profile for RGB", profile("press_cmyk.icc"), kRgb},
        {"an RGB profile for grey", adobe, kGrey},
        {"samples of 3 bytes", adobe, {ColourModel::Rgb, 3}},
        {"more extra samples than Little CMS takes", adobe, {ColourModel::Rgb, 1, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ColourConverter::toSrgb(c.bytes, c.layout, 0, {}), nullptr);
    }
}

TEST(ColourConverterTest, CmykWithoutAUsableProfileTakesTheFallback) {
    const Bytes press = profile("press_cmyk.icc");
    const Bytes fallback = oxim::readProfileFile(oxim::defaultCmykProfilePath());
    ASSERT_FALSE(fallback.empty()) << "scripts/install-deps.sh installs the default CMYK profile";
    const auto viaFallback = ColourConverter::toSrgb({}, kCmyk, 0, fallback);
    const auto viaPress = ColourConverter::toSrgb(press, kCmyk, 0, fallback);
    ASSERT_TRUE(viaFallback && viaPress);
    const Bytes inks = samplePixels(500, 4);
    const Bytes expected = converted(*viaFallback, inks, 500);
    EXPECT_NE(converted(*viaPress, inks, 500), expected);

    const Bytes cut(press.begin(), press.begin() + long(press.size() / 3));
    for (const Bytes& unusable : {cut, profile("adobe_rgb_1998.icc"), Bytes(200, 0)}) {
        const auto converter = ColourConverter::toSrgb(unusable, kCmyk, 0, fallback);
        ASSERT_TRUE(converter);
        EXPECT_EQ(converted(*converter, inks, 500), expected);
    }
    // Without the default profile's file CMYK is left to the plain formula.
    EXPECT_EQ(ColourConverter::toSrgb({}, kCmyk, 0, {}), nullptr);
    // The default used when none is given is the same file.
    const auto viaDefault = ColourConverter::toSrgb({}, kCmyk);
    ASSERT_TRUE(viaDefault);
    EXPECT_EQ(converted(*viaDefault, inks, 500), expected);
}

TEST(ColourConverterTest, SampleLayoutsAgreeWithPlainPixels) {
    const Bytes press = profile("press_cmyk.icc");
    const Bytes adobe = profile("adobe_rgb_1998.icc");
    constexpr size_t kPixels = 700;
    const Bytes inks = samplePixels(kPixels, 4);
    const auto plainCmyk = ColourConverter::toSrgb(press, kCmyk, 0, {});
    ASSERT_TRUE(plainCmyk);
    const Bytes expected = converted(*plainCmyk, inks, kPixels);

    {
        SCOPED_TRACE("inverted inks, as Adobe stores them");
        Bytes stored = inks;
        for (uint8_t& v : stored) v = uint8_t(255 - v);
        const auto converter =
            ColourConverter::toSrgb(press, {ColourModel::Cmyk, 1, 0, true}, 0, {});
        EXPECT_EQ(converted(*converter, stored, kPixels), expected);
    }
    {
        SCOPED_TRACE("16-bit inks followed by a 16-bit alpha; output with an alpha byte");
        std::vector<uint16_t> wide(kPixels * 5);
        for (size_t p = 0; p < kPixels; ++p) {
            for (size_t c = 0; c < 4; ++c) wide[p * 5 + c] = uint16_t(inks[p * 4 + c] * 257);
            wide[p * 5 + 4] = 0xBEEF;
        }
        const auto converter = ColourConverter::toSrgb(press, {ColourModel::Cmyk, 2, 1}, 1, {});
        ASSERT_TRUE(converter);
        Bytes out(kPixels * 4, 0x5A);
        converter->convert(wide.data(), out.data(), kPixels);
        for (size_t p = 0; p < kPixels; ++p) {
            ASSERT_EQ(std::memcmp(&out[p * 4], &expected[p * 3], 3), 0) << "pixel " << p;
            ASSERT_EQ(out[p * 4 + 3], 0x5A) << "the alpha byte is left alone";
        }
    }
    {
        SCOPED_TRACE("RGBA in place keeps its alpha");
        const auto rgb = ColourConverter::toSrgb(adobe, kRgb, 0, {});
        const auto rgba = ColourConverter::toSrgb(adobe, {ColourModel::Rgb, 1, 1}, 1, {});
        ASSERT_TRUE(rgb && rgba);
        const Bytes colours = samplePixels(kPixels, 3);
        const Bytes want = converted(*rgb, colours, kPixels);
        Bytes pixels(kPixels * 4);
        for (size_t p = 0; p < kPixels; ++p) {
            std::memcpy(&pixels[p * 4], &colours[p * 3], 3);
            pixels[p * 4 + 3] = uint8_t(p);
        }
        rgba->convert(pixels.data(), pixels.data(), kPixels);
        for (size_t p = 0; p < kPixels; ++p) {
            ASSERT_EQ(std::memcmp(&pixels[p * 4], &want[p * 3], 3), 0) << "pixel " << p;
            ASSERT_EQ(pixels[p * 4 + 3], uint8_t(p));
        }
    }
}

// Bands large enough to be spread over the pool, with padded rows, in place: every row as
// converting it alone gives, and the padding untouched.
TEST(ColourConverterTest, BandsOfPaddedRowsAreConvertedRowByRow) {
    const auto converter = ColourConverter::toSrgb(profile("adobe_rgb_1998.icc"), kRgb, 0, {});
    ASSERT_TRUE(converter);
    for (const int width : {1, 37, 1500}) {
        SCOPED_TRACE("width " + std::to_string(width));
        const int rows = 60;
        const size_t stride = size_t(width) * 3 + 5;
        Bytes band = samplePixels(stride * rows / 3 + 1, 3);
        band.resize(stride * rows);
        const Bytes original = band;
        converter->convertRows(band.data(), stride, band.data(), stride, width, rows);
        for (int y = 0; y < rows; ++y) {
            const uint8_t* row = original.data() + size_t(y) * stride;
            Bytes want(size_t(width) * 3);
            converter->convert(row, want.data(), size_t(width));
            ASSERT_EQ(std::memcmp(band.data() + size_t(y) * stride, want.data(), want.size()), 0)
                << "row " << y;
            ASSERT_EQ(
                std::memcmp(band.data() + size_t(y) * stride + want.size(), row + want.size(), 5),
                0)
                << "padding of row " << y;
        }
    }
}

TEST(ColourConverterTest, PalettesAreConvertedAsTheirColours) {
    const auto rgb = ColourConverter::toSrgb(profile("adobe_rgb_1998.icc"), kRgb, 0, {});
    const auto grey = ColourConverter::toSrgb(profile("grey_gamma1.icc"), kGrey, 0, {});
    ASSERT_TRUE(rgb && grey);
    std::vector<uint32_t> palette = {0xFF000000, 0x80FF0000, 0x0012ABCD, 0xFFFFFFFF, 0xFF406080};
    std::vector<uint32_t> converted = palette;
    rgb->convertPalette(converted);
    for (size_t i = 0; i < palette.size(); ++i) {
        const uint8_t in[3] = {uint8_t(palette[i] >> 16), uint8_t(palette[i] >> 8),
                               uint8_t(palette[i])};
        uint8_t out[3];
        rgb->convert(in, out, 1);
        EXPECT_EQ(converted[i], (palette[i] & 0xFF000000u) | uint32_t(out[0]) << 16 |
                                    uint32_t(out[1]) << 8 | out[2])
            << "entry " << i;
    }
    std::vector<uint32_t> greys = {0xFF000000, 0xFF404040, 0x80808080, 0xFFFFFFFF};
    grey->convertPalette(greys);
    EXPECT_EQ(greys[0], 0xFF000000u);
    EXPECT_EQ(greys[3], 0xFFFFFFFFu);
    // Linear light shown on an sRGB screen: a quarter is lighter than 0x40, alpha kept.
    EXPECT_GT(greys[1] & 0xFF, 0x70u);
    EXPECT_EQ(greys[2] >> 24, 0x80u);

    const auto wide =
        ColourConverter::toSrgb(profile("adobe_rgb_1998.icc"), {ColourModel::Rgb, 2}, 0, {});
    ASSERT_TRUE(wide);
    std::vector<uint32_t> untouched = palette;
    wide->convertPalette(untouched);
    EXPECT_EQ(untouched, palette) << "a converter of 16-bit samples cannot read a palette";
}

// Worked out on another thread, for converting in place: the same pixels as the converter made
// at once, and a profile found unusable (or sRGB) only then leaves the pixels alone.
TEST(ColourConverterTest, ConversionsWorkedOutInTheBackground) {
    const Bytes adobe = profile("adobe_rgb_1998.icc");
    const auto now = ColourConverter::toSrgb(adobe, kRgb, 0, {});
    const auto later = ColourConverter::toSrgbInBackground(adobe, kRgb);
    ASSERT_TRUE(now && later);
    const Bytes pixels = samplePixels(900, 3);
    Bytes inPlace = pixels;
    later->convertRows(inPlace.data(), 90, inPlace.data(), 90, 30, 30);
    EXPECT_TRUE(later->isReady());
    EXPECT_EQ(inPlace, converted(*now, pixels, 900));

    // The header and tag table survive, the curves do not: it opens, and fails when built.
    const Bytes cut(adobe.begin(), adobe.begin() + long(adobe.size() / 2));
    for (const Bytes& unusable : {cut, profile("srgb.icc")}) {
        const auto converter = ColourConverter::toSrgbInBackground(unusable, kRgb);
        ASSERT_TRUE(converter);
        Bytes same = pixels;
        converter->convertRows(same.data(), 90, same.data(), 90, 30, 30);
        EXPECT_EQ(same, pixels);
        std::vector<uint32_t> palette = {0xFF123456, 0x80ABCDEF};
        converter->convertPalette(palette);
        EXPECT_EQ(palette, (std::vector<uint32_t>{0xFF123456, 0x80ABCDEF}));
    }
    EXPECT_EQ(ColourConverter::toSrgbInBackground(Bytes(300, 7), kRgb), nullptr);
    EXPECT_EQ(ColourConverter::toSrgbInBackground(profile("press_cmyk.icc"), kCmyk), nullptr)
        << "CMYK is never converted in place";
}

// A page whose profile an earlier page had converts from its first row on: its conversion is
// not worked out again, on any thread, and gives the same pixels.
TEST(ColourConverterTest, ConversionsWorkedOutBeforeAreReadyAtOnceAndShared) {
    const Bytes adobe = profile("adobe_rgb_1998.icc");
    const Bytes pixels = samplePixels(900, 3);
    Bytes first = pixels;
    ColourConverter::toSrgbInBackground(adobe, kRgb)
        ->convertRows(first.data(), 90, first.data(), 90, 30, 30);
    for (int page = 0; page < 3; ++page) {
        const auto again = ColourConverter::toSrgbInBackground(adobe, kRgb);
        ASSERT_TRUE(again);
        EXPECT_TRUE(again->isReady());
        Bytes same = pixels;
        again->convertRows(same.data(), 90, same.data(), 90, 30, 30);
        EXPECT_EQ(same, first);
    }
    // A profile found to change nothing is remembered as such.
    const Bytes srgb = profile("srgb.icc");
    ColourConverter::toSrgbInBackground(srgb, kRgb)->isReady();
    EXPECT_EQ(ColourConverter::toSrgb(srgb, kRgb), nullptr);
    EXPECT_TRUE(ColourConverter::toSrgbInBackground(srgb, kRgb)->isReady());
    // CMYK without a profile of its own shares the default's conversion, alive while used.
    const Bytes inks = samplePixels(64, 4);
    auto one = ColourConverter::toSrgb({}, kCmyk);
    auto two = ColourConverter::toSrgb({}, kCmyk);
    ASSERT_TRUE(one && two);
    const Bytes expected = converted(*one, inks, 64);
    one.reset();
    EXPECT_EQ(converted(*two, inks, 64), expected);
}

TEST(ColourConverterTest, ProfileFilesThatCannotBeRead) {
    oxtest::TempDir dir;
    EXPECT_TRUE(oxim::readProfileFile(dir.file("missing.icc")).empty());
    EXPECT_TRUE(oxim::readProfileFile(dir.path().string()).empty());
    oxtest::writeFile(dir.file("empty.icc"), {});
    EXPECT_TRUE(oxim::readProfileFile(dir.file("empty.icc")).empty());
    const Bytes adobe = profile("adobe_rgb_1998.icc");
    oxtest::writeFile(dir.file("adobe.icc"), adobe);
    EXPECT_EQ(oxim::readProfileFile(dir.file("adobe.icc")), adobe);
}

}  // namespace
