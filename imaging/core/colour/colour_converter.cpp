#include "colour_converter.h"

#include <lcms2.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <list>
#include <mutex>
#include <system_error>

#include "core/colour/default_cmyk_profile.h"
#include "core/parallel.h"

namespace oxim {
namespace {

// Real profiles are a few KiB to a few MiB; more is a hostile header.
constexpr size_t kMaxProfileBytes = size_t(16) << 20;
constexpr size_t kIccHeaderBytes = 128;
// Little CMS's pixel formats hold up to 7 extra samples.
constexpr int kMaxExtraSamples = 7;
// Pieces of a band handed to the parallel pool: some tens of microseconds of work each, so
// that a band of a few wide rows is spread while handing over costs little. CMYK pixels take
// about six times as long as RGB ones.
constexpr size_t kPixelsPerPiece = 4096;
constexpr size_t kCmykPixelsPerPiece = 1024;

struct ProfileCloser {
    void operator()(void* profile) const { cmsCloseProfile(profile); }
};
using Profile = std::unique_ptr<void, ProfileCloser>;

cmsColorSpaceSignature signatureOf(ColourModel model) {
    switch (model) {
        case ColourModel::Grey:
            return cmsSigGrayData;
        case ColourModel::Cmyk:
            return cmsSigCmykData;
        case ColourModel::Rgb:
            break;
    }
    return cmsSigRgbData;
}

bool isSupported(const SampleLayout& layout, int outputExtra) {
    return (layout.bytesPerSample == 1 || layout.bytesPerSample == 2) && layout.extraSamples >= 0 &&
           layout.extraSamples <= kMaxExtraSamples && outputExtra >= 0 &&
           outputExtra <= kMaxExtraSamples;
}

cmsUInt32Number inputFormat(const SampleLayout& layout) {
    cmsUInt32Number space = PT_RGB, channels = 3;
    if (layout.model == ColourModel::Grey) {
        space = PT_GRAY;
        channels = 1;
    } else if (layout.model == ColourModel::Cmyk) {
        space = PT_CMYK;
        channels = 4;
    }
    return COLORSPACE_SH(space) | CHANNELS_SH(channels) |
           BYTES_SH(cmsUInt32Number(layout.bytesPerSample)) |
           EXTRA_SH(cmsUInt32Number(layout.extraSamples)) | FLAVOR_SH(layout.inverted ? 1 : 0);
}

cmsUInt32Number outputFormat(int outputExtra) {
    return COLORSPACE_SH(PT_RGB) | CHANNELS_SH(3) | BYTES_SH(1) |
           EXTRA_SH(cmsUInt32Number(outputExtra));
}

// Opens `bytes` as a profile for `model`; empty when it is no profile, or one for another model.
// Little CMS skips tags that lie past the end of the data, so a truncated profile opens and
// fails when the transform needs what it lost.
Profile openProfile(std::span<const uint8_t> bytes, ColourModel model) {
    if (bytes.size() < kIccHeaderBytes || bytes.size() > kMaxProfileBytes) return {};
    Profile profile(cmsOpenProfileFromMem(bytes.data(), cmsUInt32Number(bytes.size())));
    if (!profile || cmsGetColorSpace(profile.get()) != signatureOf(model)) return {};
    return profile;
}

// Perceptual: for matrix-shaper profiles it is colorimetric anyway, and printer profiles'
// perceptual tables are the ones made for looking at.
cmsHTRANSFORM makeTransform(std::span<const uint8_t> bytes, const SampleLayout& input,
                            int outputExtra) {
    const Profile source = openProfile(bytes, input.model);
    if (!source) return nullptr;
    const Profile srgb(cmsCreate_sRGBProfile());
    if (!srgb) return nullptr;
    // No one-pixel cache: the transform is then shared by threads without a care.
    return cmsCreateTransform(source.get(), inputFormat(input), srgb.get(),
                              outputFormat(outputExtra), INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE);
}

// Whether an RGB transform changes no probe by more than one level: every colour of a grid,
// the grey ramp and the ramps of the primaries. Such a profile is sRGB in all but name (most
// cameras embed one), and converting by it would change no pixel a person can see at the cost
// of about another decode.
bool isNearIdentity(cmsHTRANSFORM transform, const SampleLayout& input, int outputExtra) {
    if (input.model != ColourModel::Rgb || input.bytesPerSample != 1) return false;
    std::vector<uint8_t> probes;
    auto add = [&](int r, int g, int b) {
        probes.insert(probes.end(), {uint8_t(r), uint8_t(g), uint8_t(b)});
    };
    for (int r = 0; r < 256; r += 17)
        for (int g = 0; g < 256; g += 17)
            for (int b = 0; b < 256; b += 17) add(r, g, b);
    for (int v = 0; v < 256; ++v) {
        add(v, v, v);
        add(v, 0, 0);
        add(0, v, 0);
        add(0, 0, v);
    }
    const size_t count = probes.size() / 3;
    const size_t inStep = size_t(3 + input.extraSamples), outStep = size_t(3 + outputExtra);
    std::vector<uint8_t> in(count * inStep, 0), out(count * outStep, 0);
    for (size_t i = 0; i < count; ++i) std::copy_n(&probes[3 * i], 3, &in[i * inStep]);
    cmsDoTransform(transform, in.data(), out.data(), cmsUInt32Number(count));
    for (size_t i = 0; i < count; ++i)
        for (size_t c = 0; c < 3; ++c)
            if (std::abs(int(out[i * outStep + c]) - int(probes[3 * i + c])) > 1) return false;
    return true;
}

// A transform that changes pixels, or null.
cmsHTRANSFORM makeUsefulTransform(std::span<const uint8_t> profile, const SampleLayout& input,
                                  int outputExtra, std::span<const uint8_t> cmykFallback) {
    cmsHTRANSFORM transform = makeTransform(profile, input, outputExtra);
    if (!transform && input.model == ColourModel::Cmyk)
        transform = makeTransform(cmykFallback, input, outputExtra);
    if (transform && isNearIdentity(transform, input, outputExtra)) {
        cmsDeleteTransform(transform);
        transform = nullptr;
    }
    return transform;
}

using SharedTransform = std::shared_ptr<void>;

SharedTransform share(cmsHTRANSFORM transform) {
    if (!transform) return nullptr;
    return SharedTransform(transform, [](void* t) { cmsDeleteTransform(t); });
}

// Conversions worked out lately, so that a page whose profile came before (every CMYK file
// without one of its own uses the same default) converts from its first row without building
// its transform again, which takes tens of milliseconds. Keyed by the profiles' bytes and the
// sample layout; a profile that converts to nothing useful is remembered as null. Transforms
// made with cmsFLAGS_NOCACHE may be used by several threads at once, so one is shared by every
// converter that asks for it.
class TransformCache {
  public:
    // The transform, and whether the cache knew it: a null one it knew means "leave alone".
    bool find(std::span<const uint8_t> profile, std::span<const uint8_t> fallback,
              const SampleLayout& input, int outputExtra, SharedTransform& out) {
        std::lock_guard lock(mutex_);
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if (!it->matches(profile, fallback, input, outputExtra)) continue;
            out = it->transform;
            entries_.splice(entries_.begin(), entries_, it);
            return true;
        }
        return false;
    }

    void store(std::span<const uint8_t> profile, std::span<const uint8_t> fallback,
               const SampleLayout& input, int outputExtra, SharedTransform transform) {
        std::lock_guard lock(mutex_);
        entries_.push_front({{profile.begin(), profile.end()},
                             {fallback.begin(), fallback.end()},
                             input,
                             outputExtra,
                             std::move(transform)});
        if (entries_.size() > kEntries) entries_.pop_back();
    }

  private:
    struct Entry {
        std::vector<uint8_t> profile;
        std::vector<uint8_t> fallback;
        SampleLayout input;
        int outputExtra = 0;
        SharedTransform transform;

        bool matches(std::span<const uint8_t> p, std::span<const uint8_t> f, const SampleLayout& in,
                     int extra) const {
            return in.model == input.model && in.bytesPerSample == input.bytesPerSample &&
                   in.extraSamples == input.extraSamples && in.inverted == input.inverted &&
                   extra == outputExtra && std::ranges::equal(p, profile) &&
                   std::ranges::equal(f, fallback);
        }
    };
    // A few profiles are in use at a time: the default CMYK one, sRGB-like camera ones, Adobe
    // RGB (1998); each entry holds its profiles' bytes, at most a few MiB.
    static constexpr size_t kEntries = 8;
    std::mutex mutex_;
    std::list<Entry> entries_;
};

TransformCache& transformCache() {
    static TransformCache cache;
    return cache;
}

// The transform for these profiles and samples, from the cache or built now (and kept).
SharedTransform usefulTransform(std::span<const uint8_t> profile, const SampleLayout& input,
                                int outputExtra, std::span<const uint8_t> cmykFallback) {
    // The fallback only matters to CMYK, and a usable profile of the file's own leaves it out.
    if (input.model != ColourModel::Cmyk) cmykFallback = {};
    SharedTransform transform;
    if (transformCache().find(profile, cmykFallback, input, outputExtra, transform))
        return transform;
    transform = share(makeUsefulTransform(profile, input, outputExtra, cmykFallback));
    transformCache().store(profile, cmykFallback, input, outputExtra, transform);
    return transform;
}

}  // namespace

std::unique_ptr<ColourConverter> ColourConverter::toSrgb(std::span<const uint8_t> profile,
                                                         const SampleLayout& input, int outputExtra,
                                                         std::span<const uint8_t> cmykFallback) {
    if (!isSupported(input, outputExtra)) return nullptr;
    SharedTransform transform = usefulTransform(profile, input, outputExtra, cmykFallback);
    if (!transform) return nullptr;
    return std::unique_ptr<ColourConverter>(
        new ColourConverter(std::move(transform), input, outputExtra));
}

std::unique_ptr<ColourConverter> ColourConverter::toSrgb(std::span<const uint8_t> profile,
                                                         const SampleLayout& input,
                                                         int outputExtra) {
    const std::span<const uint8_t> fallback =
        input.model == ColourModel::Cmyk ? defaultCmykProfile() : std::span<const uint8_t>();
    return toSrgb(profile, input, outputExtra, fallback);
}

std::unique_ptr<ColourConverter> ColourConverter::toSrgbInBackground(
    std::span<const uint8_t> profile, const SampleLayout& input, int outputExtra) {
    if (input.model == ColourModel::Cmyk || !isSupported(input, outputExtra)) return nullptr;
    if (!openProfile(profile, input.model)) return nullptr;
    std::unique_ptr<ColourConverter> converter(new ColourConverter(nullptr, input, outputExtra));
    // A conversion worked out before needs no thread.
    if (transformCache().find(profile, {}, input, outputExtra, converter->transform_))
        return converter;
    auto build = [converter = converter.get(),
                  bytes = std::vector<uint8_t>(profile.begin(), profile.end())] {
        converter->transform_ =
            usefulTransform(bytes, converter->input_, converter->outputExtra_, {});
    };
    try {
        converter->building_ = std::async(std::launch::async, build);
    } catch (const std::system_error&) {
        build();  // no thread to be had: worked out here and now
    }
    return converter;
}

ColourConverter::ColourConverter(std::shared_ptr<void> transform, const SampleLayout& input,
                                 int outputExtra)
    : transform_(std::move(transform)), input_(input), outputExtra_(outputExtra) {}

ColourConverter::~ColourConverter() {
    // A build still running writes into this converter: it must end first.
    if (building_.valid()) building_.wait();
}

bool ColourConverter::isReady() const {
    return !building_.valid() ||
           building_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

void* ColourConverter::transform() const {
    if (building_.valid()) building_.wait();  // after which what the build wrote is seen here
    return transform_.get();
}

void ColourConverter::convert(const void* in, void* out, size_t pixels) const {
    if (void* built = transform()) cmsDoTransform(built, in, out, cmsUInt32Number(pixels));
}

void ColourConverter::convertRows(const uint8_t* in, size_t inStride, uint8_t* out,
                                  size_t outStride, int width, int rows) const {
    void* built = transform();
    if (!built || width <= 0 || rows <= 0) return;
    auto band = [&](int begin, int end) {
        cmsDoTransformLineStride(built, in + size_t(begin) * inStride,
                                 out + size_t(begin) * outStride, cmsUInt32Number(width),
                                 cmsUInt32Number(end - begin), cmsUInt32Number(inStride),
                                 cmsUInt32Number(outStride), 0, 0);
    };
    const size_t piece = input_.model == ColourModel::Cmyk ? kCmykPixelsPerPiece : kPixelsPerPiece;
    if (size_t(width) * size_t(rows) < 2 * piece) return band(0, rows);
    parallelFor(rows, int(std::max<size_t>(1, piece / size_t(width))), band);
}

void ColourConverter::convertPalette(std::vector<uint32_t>& palette) const {
    if (input_.bytesPerSample != 1 || input_.extraSamples != 0 || outputExtra_ != 0) return;
    if (input_.model == ColourModel::Cmyk || palette.empty() || !transform()) return;
    const size_t step = input_.model == ColourModel::Grey ? 1 : 3;
    std::vector<uint8_t> in(palette.size() * step), out(palette.size() * 3);
    for (size_t i = 0; i < palette.size(); ++i) {
        const uint32_t entry = palette[i];
        in[i * step] = uint8_t(entry >> 16);
        if (step == 3) {
            in[i * step + 1] = uint8_t(entry >> 8);
            in[i * step + 2] = uint8_t(entry);
        }
    }
    convert(in.data(), out.data(), palette.size());
    for (size_t i = 0; i < palette.size(); ++i)
        palette[i] = (palette[i] & 0xFF000000u) | (uint32_t(out[3 * i]) << 16) |
                     (uint32_t(out[3 * i + 1]) << 8) | out[3 * i + 2];
}

}  // namespace oxim
