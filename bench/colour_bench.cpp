// What showing a picture through its colour profile costs: a 6000x4000 JPEG with an embedded
// Adobe RGB (1998) profile against the same JPEG without one, whole and as the first (reduced)
// picture, and a CMYK JPEG through the default CMYK profile against a bare CMYK decode.
#include <cstdio>
// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <thread>

#include "bench_support.h"
#include "core/codec_registry.h"
#include "core/colour/default_cmyk_profile.h"
#include "core/engine.h"

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;

// The mask waits on both bits, so one wait covers a finished decode and a failed one; engineDecode
// then tells them apart by the status it gets back.
constexpr uint32_t kDone = oxim::kStatusDecoded | oxim::kStatusError;
constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

Bytes readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // The iterators take the stream byte by byte without skipping white space, which the binary
    // data would not survive.
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeAll(const std::string& path, const Bytes& bytes) {
    const std::string partial = path + ".part";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the rename. Since `path` appears only through that rename, withProfile can take its mere
    // existence as proof of a whole file.
    std::ofstream(partial, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    std::filesystem::rename(partial, path);
}

// The JPEG at `plain` with `profile` as one APP2 chunk right after its start-of-image marker.
std::string withProfile(const std::string& plain, const Bytes& profile, const std::string& tag) {
    // Cuts a four-character extension, so `plain` must end in one such as ".jpg": "a.jpg" with the
    // tag "adobe" becomes "a-adobe.jpg".
    const std::string path = plain.substr(0, plain.size() - 4) + "-" + tag + ".jpg";
    // An earlier file is reused by name alone, so a different profile needs its own tag.
    if (std::filesystem::exists(path)) return path;
    const Bytes jpeg = readAll(plain);
    const std::string signature("ICC_PROFILE", sizeof "ICC_PROFILE");  // with its zero byte
    // A JPEG segment's length counts its own two bytes but not the marker before it. With 12 bytes
    // of signature and two of chunk numbering, a 560-byte profile gives 2 + 12 + 2 + 560 = 576,
    // stored high byte first as 02 40. The field ends at 65535, so one chunk holds at most 65519
    // profile bytes.
    const size_t length = 2 + signature.size() + 2 + profile.size();
    std::string segment = "\xFF\xE2";
    segment += char(length >> 8);
    segment += char(length & 0xFF);
    // Chunk number 1 of 1: the count starts at one, and the whole profile sits in this segment.
    segment += signature + '\x01' + '\x01';
    segment.append(profile.begin(), profile.end());
    Bytes out(jpeg.begin(), jpeg.begin() + 2);
    out.insert(out.end(), segment.begin(), segment.end());
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    writeAll(path, out);
    return path;
}

void engineDecode(const std::string& path) {
    oxim::Engine& engine = oxim::Engine::instance();
    const int buffer = engine.uniqueBuffer();
    engine.define(buffer, path, 0);
    // Anything but this exact status stops the program, so a failed or unfinished decode never
    // passes for a fast one.
    if (engine.waitForStatus(buffer, kDone, 120s) != 7) {
        std::fprintf(stderr, "engine failed on %s: %s\n", path.c_str(),
                     engine.snapshot(buffer).message.c_str());
        std::abort();
    }
    // The release falls inside the timed call, so its cost to the caller is part of the figure.
    engine.release(buffer);
}

// Gives the codec a real raster to write into and keeps nothing beyond the sink's life. The sink
// owns the raster; the pointer from begin() holds until the next begin() or the sink's end.
class DiscardingSink final : public oxim::PageSink {
  public:
    oxim::Raster* begin(int width, int height, oxim::PixelFormat format,
                        oxim::DecodeError& error) override {
        oxim::AllocationError allocation;
        // The size_t makes the shift 64 bits wide; a plain int 1 could not be shifted by 32.
        raster_ = oxim::allocateRaster(width, height, format, size_t(1) << 32, allocation);
        if (!raster_) error = oxim::makeError(oxim::ErrorCode::TooLarge, allocation.text);
        return raster_.get();
    }
    bool progress(int, int, int) override { return true; }

  private:
    std::unique_ptr<oxim::Raster> raster_;
};

// The first picture the engine decodes for a 1200 x 800 view: the scaled IDCT at 1/8.
void firstPicture(const std::string& path) {
    oxim::DecodeError error;
    auto source = oxim::FileSource::open(path, error);
    oxim::DecodeOptions options;
    // Exactly an eighth of the generated pictures: 6000 / 8 = 750 and 4000 / 8 = 500. A change to
    // kWidth or kHeight needs these two changed with it.
    options.coverWidth = 750;
    options.coverHeight = 500;
    options.intermediatePasses = false;
    DiscardingSink sink;
    // The result converts to true on an error, so success falls through.
    if (oxim::jpegCodec().decode(*source, 0, sink, options)) std::abort();
}

// Members are initialised in the order they are declared, and `tagged` is built from `plain`, so
// `plain` must stay above it.
struct Files {
    std::string plain = oxbench::jpegFile(kWidth, kHeight);
    std::string tagged = withProfile(
        plain, readAll(std::string(OXVIEW_COLOUR_FIXTURES) + "/adobe_rgb_1998.icc"), "adobe");
    std::string cmyk = oxbench::cmykJpegFile(kWidth, kHeight);
};

const Files& files() {
    // Built on the first call and shared by all the benchmarks, whose lambdas can therefore do
    // without captures.
    static const Files made;
    return made;
}

void BM_AdobeJpeg_VsUntagged(benchmark::State& state) {
    oxbench::runPairs(
        state, [] { engineDecode(files().tagged); }, [] { engineDecode(files().plain); });
}

void BM_AdobeJpegFirstPicture_VsUntagged(benchmark::State& state) {
    oxbench::runPairs(
        state, [] { firstPicture(files().tagged); }, [] { firstPicture(files().plain); });
}

// The second argument of bareJpegDecode counts eighths of full size: 8 here for the whole picture,
// 1 in the first-picture benchmark below.
void BM_CmykJpeg_VsBareCmykDecode(benchmark::State& state) {
    oxbench::runPairs(
        state, [] { engineDecode(files().cmyk); },
        [] { oxbench::bareJpegDecode(files().cmyk, 8, true); });
}

void BM_CmykJpegFirstPicture_VsBareCmykDecode(benchmark::State& state) {
    oxbench::runPairs(
        state, [] { firstPicture(files().cmyk); },
        [] { oxbench::bareJpegDecode(files().cmyk, 1, true); });
}

}  // namespace

// Manual time makes the library report the time handed to it instead of its own measure of the
// loop, and the fixed count keeps it from choosing how many rounds to run.
BENCHMARK(BM_AdobeJpeg_VsUntagged)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(9);
BENCHMARK(BM_AdobeJpegFirstPicture_VsUntagged)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(15);
BENCHMARK(BM_CmykJpeg_VsBareCmykDecode)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(9);
BENCHMARK(BM_CmykJpegFirstPicture_VsBareCmykDecode)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(15);

int main(int argc, char** argv) {
    files();  // made before anything is timed
    // An empty default profile changes what the CMYK rows measure, so the report states which case
    // applied.
    const std::string cores =
        "cores: " + std::to_string(std::thread::hardware_concurrency()) +
        "; default CMYK profile: " +
        (oxim::defaultCmykProfile().empty() ? "MISSING (plain formula)" : "present");
    return oxbench::runAndReport(
        argc, argv,
        {
            {"6000x4000 JPEG with Adobe RGB profile / without, engine", "BM_AdobeJpeg_VsUntagged",
             "", 0},
            {"its first picture (1/8) / without the profile", "BM_AdobeJpegFirstPicture_VsUntagged",
             "", 1.10},
            {"6000x4000 CMYK JPEG via default profile, engine / bare CMYK decode",
             "BM_CmykJpeg_VsBareCmykDecode", "", 0},
            {"its first picture (1/8) / bare CMYK decode at 1/8",
             "BM_CmykJpegFirstPicture_VsBareCmykDecode", "", 0},
        },
        {cores});
}
