// Repainting views: oxim::renderArea against QImage::scaled on the same pixels, in one run. A
// decoded 6000 x 4000 RGB photo fitted to a 1920 x 1080 screen (1620 x 1080, smooth), the same
// turned a quarter, and a scroll by 100 pixels at 100 % (a 100 x 1080 strip, nearest).
#include <QImage>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "core/parallel.h"
#include "core/raster.h"
#include "core/render.h"

namespace {

using oxim::PixelFormat;
using oxim::Raster;
using oxim::RenderRequest;
using oxim::Sampling;

constexpr int kWidth = 6000, kHeight = 4000;
// The photo is 3:2, so the height decides the fit: 1080 / 4000 = 0.27, and 6000 x 0.27 = 1620.
constexpr int kFitWidth = 1620, kFitHeight = 1080;

// Aborts when there is no raster, so callers use the result without a check.
std::unique_ptr<Raster> allocate(int width, int height, PixelFormat format) {
    oxim::AllocationError error;
    auto raster = oxim::allocateRaster(width, height, format, size_t(1) << 32, error);
    if (!raster) std::abort();
    return raster;
}

// Photo-like content: smooth gradients, hard-edged blocks and noise, so that averaging sees
// realistic data (the values do not change the work done, but keep it honest).
const Raster& photo() {
    // Built at the first call and kept until the program ends, so every benchmark reads the same
    // pixels and images wrapped around them stay valid.
    static const std::unique_ptr<Raster> raster = [] {
        auto r = allocate(kWidth, kHeight, PixelFormat::Rgb24);
        // A fixed seed gives the same picture in every run.
        std::minstd_rand noise(5);
        for (int y = 0; y < kHeight; ++y) {
            uint8_t* p = r->row(y);
            for (int x = 0; x < kWidth; ++x, p += 3) {
                // Noise from -8 to 8, one value shared by the three channels of a pixel.
                const int n = int(noise() % 17) - 8;
                // The mask wraps instead of clamping, which leaves speckles at the ends of the
                // gradients: -3 becomes 253, and 254 + 8 = 262 becomes 6.
                int red = (x * 255 / kWidth + n) & 0xFF;
                const int green = (y * 255 / kHeight + n) & 0xFF;
                const int blue = ((x + y) * 255 / (kWidth + kHeight) + n) & 0xFF;
                // Blocks of 97 x 61 pixels, every fifth along a row of blocks and shifted by one
                // from row to row, have their red inverted; that makes the hard edges.
                if (((x / 97) + (y / 61)) % 5 == 0) red = 255 - red;
                p[0] = uint8_t(red), p[1] = uint8_t(green), p[2] = uint8_t(blue);
            }
        }
        return r;
    }();
    return *raster;
}

// A grey 8-bit picture (an Indexed8 raster with a grey palette), as a grey JPEG decodes to.
const Raster& greyPhoto() {
    static const std::unique_ptr<Raster> raster = [] {
        auto r = allocate(kWidth, kHeight, PixelFormat::Indexed8);
        // Entry i is opaque grey of level i, for example 128 gives 0xFF808080, so an index is its
        // own brightness.
        for (int i = 0; i < 256; ++i) r->palette.push_back(0xFF000000u | uint32_t(i) * 0x010101u);
        const Raster& colour = photo();
        for (int y = 0; y < kHeight; ++y) {
            const uint8_t* s = colour.row(y);
            uint8_t* p = r->row(y);
            // Green counts twice and the sum is divided by 4, so the result stays within a byte:
            // 100, 200, 50 give 550 / 4 = 137.
            for (int x = 0; x < kWidth; ++x)
                p[x] = uint8_t((s[3 * x] + 2 * s[3 * x + 1] + s[3 * x + 2]) / 4);
        }
        return r;
    }();
    return *raster;
}

// The image is laid over the raster's own pixels, which must therefore outlive it. The table is
// indexed by the raster's format, so its order has to follow the values of PixelFormat.
QImage wrap(const Raster& r) {
    static const QImage::Format formats[] = {QImage::Format_Mono, QImage::Format_Indexed8,
                                             QImage::Format_RGB888, QImage::Format_RGBA8888};
    QImage image(r.bits(), r.width(), r.height(), qsizetype(r.stride()), formats[int(r.format())]);
    if (!r.palette.empty()) image.setColorTable(QList<QRgb>(r.palette.begin(), r.palette.end()));
    return image;
}

// Wrapping is done once, outside the loop. Each pass includes allocating the scaled image, as
// QImage::scaled returns a new one. Ignoring the aspect ratio gives exactly 1620 x 1080, the size
// renderArea is asked for.
void qtScale(benchmark::State& state, const Raster& raster) {
    const QImage image = wrap(raster);
    for (auto _ : state) {
        QImage scaled =
            image.scaled(kFitWidth, kFitHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        benchmark::DoNotOptimize(scaled.constBits());
    }
}

// The view's cache is kept between repaints, so the buffer is too.
void render(benchmark::State& state, const Raster& raster, const RenderRequest& layout,
            oxim::Rect area) {
    // One 32-bit value for each pixel of the area, rows packed without gaps, which is why the
    // area's width is also passed as the row length.
    std::vector<uint32_t> cache(size_t(area.width) * size_t(area.height));
    for (auto _ : state) {
        oxim::renderArea(raster, 0, raster.height(), layout, area, cache.data(),
                         size_t(area.width));
        benchmark::DoNotOptimize(cache.data());
        // Makes the compiler treat the written pixels as read, so that no pass can be dropped as
        // unused work.
        benchmark::ClobberMemory();
    }
}

// `scaled` is the size before turning: it stays 1620 x 1080 for a quarter turn too, and the caller
// swaps the sides of the area instead.
RenderRequest fit(int turns = 0) {
    RenderRequest layout;
    layout.scaled = {kFitWidth, kFitHeight};
    layout.quarterTurns = turns;
    layout.sampling = Sampling::Smooth;
    return layout;
}

void BM_QtSmoothFit(benchmark::State& state) {
    qtScale(state, photo());
}

void BM_RenderSmoothFit(benchmark::State& state) {
    render(state, photo(), fit(), {0, 0, kFitWidth, kFitHeight});
}

// A quarter turn makes the drawn picture 1080 wide and 1620 high, so the area still covers all of
// it.
void BM_RenderSmoothFitTurned(benchmark::State& state) {
    render(state, photo(), fit(1), {0, 0, kFitHeight, kFitWidth});
}

// Scaled to the picture's own size, which is 100 %. The strip runs from 2400 to 2500 across and
// from 1500 to 2580 down, well inside the picture, so no part of it is empty.
void BM_RenderScrollStrip(benchmark::State& state) {
    RenderRequest layout;
    layout.scaled = {kWidth, kHeight};
    layout.sampling = Sampling::Nearest;
    render(state, photo(), layout, {2400, 1500, 100, 1080});
}

void BM_QtSmoothFitGrey(benchmark::State& state) {
    qtScale(state, greyPhoto());
}

void BM_RenderSmoothFitGrey(benchmark::State& state) {
    render(state, greyPhoto(), fit(), {0, 0, kFitWidth, kFitHeight});
}

}  // namespace

// Real time is measured because work spread over threads would not show in the main thread's CPU
// time. Five repetitions of at least half a second each are reported only as aggregates. The final
// semicolon is left to the place of use.
#define OX_BENCH(name)                  \
    BENCHMARK(name)                     \
        ->Unit(benchmark::kMillisecond) \
        ->UseRealTime()                 \
        ->MinTime(0.5)                  \
        ->Repetitions(5)                \
        ->ReportAggregatesOnly()

OX_BENCH(BM_QtSmoothFit);
OX_BENCH(BM_RenderSmoothFit);
OX_BENCH(BM_RenderSmoothFitTurned);
OX_BENCH(BM_RenderScrollStrip);
OX_BENCH(BM_QtSmoothFitGrey);
OX_BENCH(BM_RenderSmoothFitGrey);

int main(int argc, char** argv) {
    // Make the pictures and start the threads before anything is timed.
    photo();
    // Derived from the colour photo, and like it built only once; left to the first grey
    // benchmark, the making would fall into that benchmark's run.
    greyPhoto();
    const std::string threads = "threads: " + std::to_string(oxim::parallelThreadCount()) +
                                " (hardware " +
                                std::to_string(std::thread::hardware_concurrency()) + ")";
    // The rows refer to benchmarks by their function names as text, so renaming a function means
    // changing its string here too. The turned fit is set against Qt's unturned one, and the strip
    // against the smooth fit of renderArea itself.
    return oxbench::runAndReport(
        argc, argv,
        {
            {"6000x4000 RGB to 1620x1080 smooth, renderArea / QImage::scaled", "BM_RenderSmoothFit",
             "BM_QtSmoothFit", 1.00},
            {"the same turned a quarter, renderArea / QImage::scaled (unturned)",
             "BM_RenderSmoothFitTurned", "BM_QtSmoothFit", 1.00},
            {"100x1080 strip at 100 % nearest / the smooth fit above", "BM_RenderScrollStrip",
             "BM_RenderSmoothFit", 0.25},
            {"6000x4000 grey Indexed8 to 1620x1080 smooth, renderArea / QImage::scaled",
             "BM_RenderSmoothFitGrey", "BM_QtSmoothFitGrey", 1.00},
        },
        {threads});
}
