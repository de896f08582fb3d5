// The decoding engine against bare library loops on the same files, in one run: JPEG and TIFF
// decode time, parallel decoding, the time a release costs its caller, and the memory a decoded
// buffer holds.
#include <malloc.h>

#include <tiffio.h>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "bench_support.h"
#include "core/engine.h"

namespace {

using namespace std::chrono_literals;
using oxim::Engine;

constexpr uint32_t kDone = oxim::kStatusDecoded | oxim::kStatusError;

// Decodes page `page` of `path` through the engine, from definition to the decoded bit.
void engineDecode(const std::string& path, int page = 0) {
    Engine& engine = Engine::instance();
    const int buffer = engine.uniqueBuffer();
    engine.define(buffer, path, page);
    const uint32_t status = engine.waitForStatus(buffer, kDone, 120s);
    if (status != 7) {
        std::fprintf(stderr, "engine failed on %s: %s\n", path.c_str(),
                     engine.snapshot(buffer).message.c_str());
        std::abort();
    }
    engine.release(buffer);
}

void silenceTiff() {
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
}

// Reads every strip of every directory into memory, as a bare libtiff program would.
void bareTiffRead(const std::string& path) {
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    do {
        const tmsize_t stripSize = TIFFStripSize(tif);
        const uint32_t strips = TIFFNumberOfStrips(tif);
        std::unique_ptr<unsigned char[]> pixels(new unsigned char[size_t(stripSize) * strips]);
        for (uint32_t s = 0; s < strips; ++s)
            TIFFReadEncodedStrip(tif, s, pixels.get() + size_t(stripSize) * s, stripSize);
        benchmark::DoNotOptimize(pixels.get());
    } while (TIFFReadDirectory(tif));
    TIFFClose(tif);
}

void BM_Jpeg6000x4000_EngineVsBare(benchmark::State& state) {
    const std::string path = oxbench::jpegFile(6000, 4000);
    oxbench::runPairs(
        state, [&] { engineDecode(path); }, [&] { oxbench::bareJpegDecode(path); });
}

void BM_TiffLzw6000x4000_EngineVsBare(benchmark::State& state) {
    const std::string path = oxbench::lzwTiffFile(6000, 4000);
    oxbench::runPairs(
        state, [&] { engineDecode(path); }, [&] { bareTiffRead(path); });
}

// Page after page through the engine, as a user paging through the fax sees them.
void BM_Fax100Pages_EngineVsBare(benchmark::State& state) {
    const std::string path = oxbench::faxTiffFile(1728, 2200, 100);
    oxbench::runPairs(
        state,
        [&] {
            for (int page = 0; page < 100; ++page) engineDecode(path, page);
        },
        [&] { bareTiffRead(path); });
}

std::vector<std::string> eightJpegs() {
    std::vector<std::string> paths;
    for (int i = 0; i < 8; ++i)
        paths.push_back(oxbench::jpegFile(3000, 2000, 90, "-" + std::to_string(i)));
    return paths;
}

void decodeAllAtOnce(const std::vector<std::string>& paths) {
    Engine& engine = Engine::instance();
    std::vector<int> buffers;
    for (const auto& path : paths) {
        buffers.push_back(engine.uniqueBuffer());
        engine.define(buffers.back(), path, 0);
    }
    for (int buffer : buffers) {
        if (engine.waitForStatus(buffer, kDone, 120s) != 7) std::abort();
        engine.release(buffer);
    }
}

void BM_EightJpegs_AtOnceVsInTurn(benchmark::State& state) {
    const auto paths = eightJpegs();
    oxbench::runPairs(
        state, [&] { decodeAllAtOnce(paths); },
        [&] {
            for (const auto& path : paths) engineDecode(path);
        });
}

// Releasing a decoded 6000 x 4000 picture: the time the releasing (user-interface) thread spends,
// against a plain free() of a block as large with every page touched, which is what giving the
// pixels back costs the system.
void BM_Release6000x4000_CallerVsFree(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    Engine& engine = Engine::instance();
    const std::string path = oxbench::jpegFile(6000, 4000);
    std::mutex mutex;
    std::condition_variable reclaimed;
    bool freed = false;
    engine.pictureMemory().setReclaimObserver([&](size_t) {
        std::lock_guard lock(mutex);
        freed = true;
        reclaimed.notify_all();
    });
    auto ms = [](Clock::duration d) {
        return std::chrono::duration<double, std::milli>(d).count();
    };
    std::vector<double> ratios;
    for (auto _ : state) {
        const int buffer = engine.uniqueBuffer();
        engine.define(buffer, path, 0);
        if (engine.waitForStatus(buffer, kDone, 120s) != 7) std::abort();
        const size_t bytes = engine.snapshot(buffer).raster->byteCount();
        freed = false;
        const auto start = Clock::now();
        engine.release(buffer);
        const double caller = ms(Clock::now() - start);
        {
            std::unique_lock lock(mutex);  // the system's work done, before the baseline runs
            reclaimed.wait(lock, [&] { return freed; });
        }
        auto* block = static_cast<unsigned char*>(std::malloc(bytes));
        std::memset(block, 1, bytes);
        benchmark::DoNotOptimize(block);
        const auto freeStart = Clock::now();
        std::free(block);
        const double plain = ms(Clock::now() - freeStart);
        state.SetIterationTime(caller / 1000.0);
        ratios.push_back(caller / plain);
    }
    engine.pictureMemory().setReclaimObserver(nullptr);
    std::sort(ratios.begin(), ratios.end());
    state.counters["ratio"] = ratios[ratios.size() / 2];
}

size_t heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// What one decoded buffer holds on the heap, against its pixels at the file's own depth.
void noteBufferMemory(const std::string& label, const std::string& path, int page,
                      double bitsPerPixel) {
    Engine& engine = Engine::instance();
    engine.pictureMemory().waitForReclaims();  // what earlier buffers held is gone
    malloc_trim(0);
    const size_t before = heapInUse();
    const int buffer = engine.uniqueBuffer();
    engine.define(buffer, path, page);
    if (engine.waitForStatus(buffer, kDone, 120s) != 7) std::abort();
    if (!engine.waitUntilIdle(120s)) std::abort();  // the worker has dropped its source and scratch
    malloc_trim(0);
    const size_t held = heapInUse() - before;
    const auto info = engine.snapshot(buffer).info;
    const double pixels = double(info.width) * info.height * bitsPerPixel / 8.0;
    char line[256];
    std::snprintf(line, sizeof line,
                  "memory: %-34s %7.1f MiB held, %.3f x its pixels at %g bits (bound 1.10)",
                  label.c_str(), held / 1048576.0, held / pixels, bitsPerPixel);
    oxbench::addNote(line);
    engine.release(buffer);
}

}  // namespace

BENCHMARK(BM_Jpeg6000x4000_EngineVsBare)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(9);
BENCHMARK(BM_TiffLzw6000x4000_EngineVsBare)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(9);
BENCHMARK(BM_Fax100Pages_EngineVsBare)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(9);
BENCHMARK(BM_EightJpegs_AtOnceVsInTurn)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(9);
BENCHMARK(BM_Release6000x4000_CallerVsFree)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(9);

int main(int argc, char** argv) {
    silenceTiff();
    // Make the files before anything is timed.
    const std::string jpeg = oxbench::jpegFile(6000, 4000);
    const std::string lzw = oxbench::lzwTiffFile(6000, 4000);
    const std::string fax = oxbench::faxTiffFile(1728, 2200, 100);
    eightJpegs();
    noteBufferMemory("6000x4000 JPEG (RGB)", jpeg, 0, 24);
    noteBufferMemory("6000x4000 LZW TIFF (RGB)", lzw, 0, 24);
    noteBufferMemory("1728x2200 G4 fax page (bilevel)", fax, 7, 1);
    const std::string cores = "cores: " + std::to_string(std::thread::hardware_concurrency()) +
                              " (the parallel bound applies on four or more)";
    return oxbench::runAndReport(
        argc, argv,
        {
            {"6000x4000 baseline JPEG, engine / bare libjpeg-turbo",
             "BM_Jpeg6000x4000_EngineVsBare", "", 1.10},
            {"6000x4000 LZW RGB TIFF, engine / bare libtiff", "BM_TiffLzw6000x4000_EngineVsBare",
             "", 1.10},
            {"100-page 1728x2200 G4 TIFF, engine page by page / bare libtiff",
             "BM_Fax100Pages_EngineVsBare", "", 1.10},
            {"eight 3000x2000 JPEGs, defined at once / one after another",
             "BM_EightJpegs_AtOnceVsInTurn", "", 0.40},
            {"releasing a decoded 6000x4000 picture, caller's time / free()",
             "BM_Release6000x4000_CallerVsFree", "", 0.10},
        },
        {cores});
}
