// The preview policy: a reduced first picture is asked for only where the view shows the file
// smaller than it is and the codec can decode smaller, and it covers what the view shows, in
// the file's own rows and orientation.
#include "core/preview_policy.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using oxim::DisplayHint;
using oxim::ImageInfo;

// Decodes at 1/1, 1/2, 1/4 or 1/8, the smallest that still covers what is asked, as a JPEG
// does; or only at full size, as every other format does.
class FakeCodec final : public oxim::Codec {
  public:
    explicit FakeCodec(bool shrinks) : shrinks_(shrinks) {}
    std::string_view name() const override { return "fake"; }
    bool recognises(std::span<const uint8_t>) const override { return false; }
    oxim::DecodeError readInfo(oxim::ByteSource&, int, ImageInfo&) const override { return {}; }
    oxim::DecodeError decode(oxim::ByteSource&, int, oxim::PageSink&,
                             const oxim::DecodeOptions&) const override {
        return {};
    }
    void scaledSize(const ImageInfo& info, const oxim::DecodeOptions& options, int& width,
                    int& height) const override {
        int denominator = 1;
        while (shrinks_ && denominator < 8 &&
               info.width / (2 * denominator) >= options.coverWidth &&
               info.height / (2 * denominator) >= options.coverHeight)
            denominator *= 2;
        width = info.width / denominator;
        height = info.height / denominator;
    }

  private:
    bool shrinks_;
};

ImageInfo picture(int width, int height, int aspectX = 100, int aspectY = 100) {
    ImageInfo info;
    info.width = width;
    info.height = height;
    info.aspectX = aspectX;
    info.aspectY = aspectY;
    return info;
}

struct PolicyCase {
    const char* name;
    ImageInfo info;
    DisplayHint hint;
    bool codecShrinks;
    std::optional<std::pair<int, int>> cover;  // nothing: no reduced picture
};

class PreviewPolicy : public ::testing::TestWithParam<PolicyCase> {};

TEST_P(PreviewPolicy, AsksForAReducedPictureOnlyWhereItIsCheapAndCoversTheView) {
    const PolicyCase& c = GetParam();
    const FakeCodec codec(c.codecShrinks);
    const auto options = oxim::reducedPictureOptions(codec, c.info, c.hint);
    ASSERT_EQ(options.has_value(), c.cover.has_value());
    if (!options) return;
    EXPECT_EQ(options->coverWidth, c.cover->first);
    EXPECT_EQ(options->coverHeight, c.cover->second);
    EXPECT_FALSE(options->intermediatePasses) << "a first picture shows whole or not at all";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PreviewPolicy,
    ::testing::Values(
        PolicyCase{"shrunk_to_a_small_view",
                   picture(600, 200),
                   {150, 150, 0, 0},
                   true,
                   std::pair{150, 50}},
        PolicyCase{"no_view_yet", picture(600, 200), {0, 0, 0, 0}, true, std::nullopt},
        PolicyCase{
            "a_codec_that_cannot_shrink", picture(600, 200), {150, 150, 0, 0}, false, std::nullopt},
        PolicyCase{"shown_at_full_size", picture(600, 200), {100, 100, 100, 0}, true, std::nullopt},
        PolicyCase{"smaller_than_the_view", picture(60, 40), {300, 300, 0, 0}, true, std::nullopt},
        PolicyCase{"grown_to_a_large_view", picture(60, 40), {300, 300, -1, 0}, true, std::nullopt},
        // Turned a quarter, the 600 columns stand in the view's 300 rows.
        PolicyCase{
            "turned_a_quarter", picture(600, 200), {100, 300, 0, 1}, true, std::pair{300, 100}},
        // Pixels twice as tall as wide: 100 rows show as 200, yet the decode covers rows.
        PolicyCase{"tall_pixels",
                   picture(400, 100, 200, 100),
                   {200, 200, 0, 0},
                   true,
                   std::pair{200, 50}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
