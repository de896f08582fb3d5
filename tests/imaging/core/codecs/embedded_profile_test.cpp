// JPEG and TIFF pictures shown through the ICC profiles they carry, against Little CMS's own
// conversions of the same samples (tests/fixtures/colour/make_fixtures.py).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/byte_source.h"
#include "core/codec_registry.h"
#include "core/colour/default_cmyk_profile.h"
#include "support/codec_harness.h"

namespace {

using oxim::DecodeOptions;
using Bytes = std::vector<uint8_t>;

std::string colourFixture(const std::string& name) {
    return oxtest::fixture("colour/" + name);
}

const oxim::Codec& codecFor(const std::string& file) {
    return file.ends_with(".jpg") ? oxim::jpegCodec() : oxim::tiffCodec();
}

struct ProfileCase {
    const char* file;
    int page;
    const char* reference;
    int tolerance;
};

// "adobe_rgb_jpg_page0_as_srgb_original"
std::string caseName(const ::testing::TestParamInfo<ProfileCase>& info) {
    const std::string reference = info.param.reference;
    std::string name = std::string(info.param.file) + "_page" + std::to_string(info.param.page) +
                       "_as_" + reference.substr(0, reference.size() - 4);
    for (char& c : name)
        if (c == '.') c = '_';
    return name;
}

// Adobe RGB (1998) against the sRGB picture it was made from: 8-bit rounding on the way there
// and back costs up to 3 levels, a JPEG's loss up to 8 where Adobe RGB's steps are steep. Every
// other reference is Little CMS's conversion of the very samples the file holds.
const ProfileCase kProfileCases[] = {
    {"adobe_rgb.tif", 0, "srgb_original.png", 3},
    {"adobe_rgb_tiled_lzw.tif", 0, "srgb_original.png", 3},
    {"adobe_rgb_planar.tif", 0, "srgb_original.png", 3},
    {"adobe_rgba.tif", 0, "srgb_original_alpha.png", 3},
    {"adobe_pages.tif", 0, "srgb_original.png", 3},
    {"adobe_rgb.jpg", 0, "srgb_original.png", 8},
    {"adobe_rgb.jpg", 0, "adobe_rgb_jpg.png", 0},
    {"adobe_rgb_chunked.jpg", 0, "adobe_rgb_jpg.png", 0},
    {"adobe_rgb_progressive.jpg", 0, "adobe_rgb_progressive.png", 0},
    {"cmyk_press.jpg", 0, "cmyk_press.png", 0},
    {"cmyk_press.tif", 0, "cmyk_press_tif.png", 0},
    {"cmyk_press_planar.tif", 0, "cmyk_press_tif.png", 0},
    {"cmyk16_alpha_press.tif", 0, "cmyk16_alpha_press.png", 0},
    {"grey_gamma1.jpg", 0, "grey_gamma1_jpg.png", 0},
    {"grey_gamma1.tif", 0, "grey_gamma1.png", 0},
    {"greya_gamma1.tif", 0, "greya_gamma1.png", 0},
    {"palette_adobe.tif", 0, "palette_adobe.png", 0},
};

// Profiles that cannot be used leave the picture as it is stored, and CMYK goes through the
// default profile; none of them is an error.
const ProfileCase kUnusableProfileCases[] = {
    {"adobe_pages.tif", 1, "adobe_rgb_raw.png", 0},  // the second page has no profile
    {"truncated_profile.tif", 0, "adobe_rgb_raw.png", 0},
    {"truncated_profile.jpg", 0, "truncated_profile.png", 0},
    {"missing_chunk.jpg", 0, "truncated_profile.png", 0},
    {"cmyk_untagged.jpg", 0, "cmyk_untagged.png", 0},
    {"cmyk_truncated_profile.jpg", 0, "cmyk_untagged.png", 0},
    {"cmyk_rgb_profile.jpg", 0, "cmyk_untagged.png", 0},
};

class EmbeddedProfile : public ::testing::TestWithParam<ProfileCase> {};

TEST_P(EmbeddedProfile, ShowsTheColoursLittleCmsGives) {
    const ProfileCase& c = GetParam();
    ASSERT_FALSE(oxim::defaultCmykProfile().empty())
        << "the default CMYK profile " << oxim::defaultCmykProfilePath()
        << " is missing: scripts/install-deps.sh installs it";
    const oxtest::Decoded decoded =
        oxtest::decodeFile(codecFor(c.file), colourFixture(c.file), c.page);
    ASSERT_TRUE(decoded.infoError.ok()) << decoded.infoError.text;
    ASSERT_TRUE(decoded.error.ok()) << decoded.error.text;
    ASSERT_TRUE(decoded.raster);
    EXPECT_TRUE(oxtest::matchesReference(*decoded.raster, colourFixture(c.reference), c.tolerance));
}

INSTANTIATE_TEST_SUITE_P(Usable, EmbeddedProfile, ::testing::ValuesIn(kProfileCases), caseName);
INSTANTIATE_TEST_SUITE_P(Unusable, EmbeddedProfile, ::testing::ValuesIn(kUnusableProfileCases),
                         caseName);

// The first picture, decoded small by the scaled IDCT, is converted as the full one is.
TEST(EmbeddedProfileTest, ReducedJpegDecodeIsConvertedToo) {
    DecodeOptions options;
    options.coverWidth = 12;
    options.coverHeight = 10;
    const oxtest::Decoded quarter =
        oxtest::decodeFile(oxim::jpegCodec(), colourFixture("adobe_rgb.jpg"), 0, options);
    ASSERT_TRUE(quarter.error.ok()) << quarter.error.text;
    EXPECT_TRUE(
        oxtest::matchesReference(*quarter.raster, colourFixture("adobe_rgb_quarter.png"), 0));
}

// Keeps a copy of the rows each progress call reports, to hold against the final picture.
class SnapshotSink : public oxtest::CollectingSink {
  public:
    bool progress(int pass, int rowBegin, int rowEnd) override {
        const size_t stride = raster->stride();
        snapshots.push_back(
            {pass, rowEnd, Bytes(raster->bits(), raster->bits() + stride * size_t(rowEnd))});
        return CollectingSink::progress(pass, rowBegin, rowEnd);
    }
    struct Snapshot {
        int pass;
        int rowEnd;
        Bytes rows;
    };
    std::vector<Snapshot> snapshots;
};

// Rows are reported once they are converted, not before: a view never shows them in the
// file's own colours, however long working out the conversion takes.
TEST(EmbeddedProfileTest, RowsAreReportedInTheirFinalColours) {
    for (const char* file : {"adobe_rgb.jpg", "adobe_rgb_progressive.jpg", "adobe_rgb.tif",
                             "adobe_rgb_tiled_lzw.tif"}) {
        SCOPED_TRACE(file);
        oxim::DecodeError error;
        auto source = oxim::FileSource::open(colourFixture(file), error);
        ASSERT_TRUE(source);
        SnapshotSink sink;
        ASSERT_TRUE(codecFor(file).decode(*source, 0, sink, {}).ok());
        ASSERT_FALSE(sink.snapshots.empty());
        const int lastPass = sink.snapshots.back().pass;
        const Bytes final(sink.raster->bits(), sink.raster->bits() + sink.raster->byteCount());
        for (const SnapshotSink::Snapshot& snapshot : sink.snapshots) {
            if (snapshot.pass != lastPass) continue;
            EXPECT_TRUE(std::equal(snapshot.rows.begin(), snapshot.rows.end(), final.begin()))
                << "rows up to " << snapshot.rowEnd;
        }
        EXPECT_EQ(sink.snapshots.back().rowEnd, sink.raster->height());
    }
}

}  // namespace
