// Turning decoded samples into sRGB through the ICC profile a file carries, with Little CMS 2.
//
// Codecs hand over the profile bytes and the layout of their samples once per page, then call
// the converter for each row or band as it decodes, so a picture is shown in its colours from
// its first rows on. A page without a usable profile gets no converter and is shown as it is,
// except CMYK, which has no meaning on a screen without one and goes through the default CMYK
// profile (default_cmyk_profile.h) when the file's own is missing or unusable.
//
// Conversions worked out lately are kept and shared: building one takes tens of milliseconds
// (the default CMYK one, which every untagged CMYK page uses, about 35), which only the first
// page with a profile waits for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <future>
#include <memory>
#include <span>
#include <vector>

namespace oxim {

enum class ColourModel : uint8_t { Grey, Rgb, Cmyk };

// How one pixel's samples lie in memory as a codec hands them over.
struct SampleLayout {
    ColourModel model = ColourModel::Rgb;
    int bytesPerSample = 1;  // 1, or 2 for native-endian 16-bit samples
    int extraSamples = 0;    // samples after the colour ones (alpha, others), passed over
    bool inverted = false;   // 0 stands for full ink, as Adobe stores CMYK
};

class ColourConverter {
  public:
    // A converter from `input` samples in the colour space `profile` describes to 8-bit sRGB
    // (red, green, blue, then `outputExtra` bytes per pixel that are left as they are). Null
    // when the pixels are best left alone: no profile, a profile that is broken, truncated, or
    // made for another colour model, or one that is sRGB already (within a level everywhere).
    // CMYK input then falls back on `cmykFallback`, and is null only when that fails too.
    static std::unique_ptr<ColourConverter> toSrgb(std::span<const uint8_t> profile,
                                                   const SampleLayout& input, int outputExtra,
                                                   std::span<const uint8_t> cmykFallback);
    // The same with the default CMYK profile as the fallback.
    static std::unique_ptr<ColourConverter> toSrgb(std::span<const uint8_t> profile,
                                                   const SampleLayout& input, int outputExtra = 0);

    // For converting in place only (grey and RGB; null for CMYK): answers at once, while the
    // conversion is worked out on another thread (a few milliseconds) as the codec decodes its
    // first rows. Null when the profile plainly cannot serve; when it turns out unusable or sRGB
    // only once worked out, the converter leaves pixels as they are.
    static std::unique_ptr<ColourConverter> toSrgbInBackground(std::span<const uint8_t> profile,
                                                               const SampleLayout& input,
                                                               int outputExtra = 0);
    // Whether the conversion is worked out; the convert functions wait for it otherwise.
    bool isReady() const;

    ~ColourConverter();
    ColourConverter(const ColourConverter&) = delete;
    ColourConverter& operator=(const ColourConverter&) = delete;

    // Converts `pixels` pixels. `in` and `out` may be the same memory when a pixel takes as many
    // bytes on both sides. Safe to call from several threads at once.
    void convert(const void* in, void* out, size_t pixels) const;

    // Converts `rows` rows of `width` pixels; large bands are spread over the parallel pool.
    // The same in-place rule as convert().
    void convertRows(const uint8_t* in, size_t inStride, uint8_t* out, size_t outStride, int width,
                     int rows) const;

    // Converts palette entries (0xAARRGGBB, alpha kept) whose colours are this converter's
    // model: a grey entry is read by its red. Only for converters of 8-bit samples with no
    // extra samples and no extra output bytes; others leave the palette as it is.
    void convertPalette(std::vector<uint32_t>& palette) const;

  private:
    ColourConverter(std::shared_ptr<void> transform, const SampleLayout& input, int outputExtra);
    // The transform, once built; null when pixels are left as they are.
    void* transform() const;

    // A cmsHTRANSFORM, set by the background build when there is one; shared with the cache of
    // conversions worked out lately and the other converters that use it.
    std::shared_ptr<void> transform_;
    std::future<void> building_;
    SampleLayout input_;
    int outputExtra_;
};

}  // namespace oxim
