// Views on a 1920 x 1080 widget (offscreen) against plain library and Qt baselines, in one run:
// from defining a 6000 x 4000 JPEG to a complete shrink-to-fit picture, against libjpeg-turbo
// decoding the same file at the smallest DCT scale that covers the fitted size (3/8); from the
// definition to the full picture, a reduced one decoded first, against a bare full decode;
// repainting the decoded picture shrunk to fit with anti-aliasing, against QImage::scaled;
// scrolling by 100 pixels at 100 %; and the memory a view's rendering cache holds.
#include <malloc.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <chrono>
#include <cstdio>

#include "bench_support.h"
#include "core/engine.h"
#include "im_api.h"
#include "screen_view.h"
#include "view/image_view.h"
#include "view/raster_image.h"

namespace {

using namespace std::chrono_literals;
using oxim::Engine;

constexpr int kViewWidth = 1920, kViewHeight = 1080;

std::string photo() {
    return oxbench::jpegFile(6000, 4000);
}

struct ScreenView : oxbench::ScreenView {
    ScreenView() : oxbench::ScreenView(kViewWidth, kViewHeight) {}
};

// From the definition until the view has a complete picture to paint (the reduced first
// picture or the finished one), and has painted it.
void defineUntilShown(ScreenView& view, const std::string& path) {
    Engine& engine = Engine::instance();
    IM_DefineImage(view.buffer, path.c_str());
    for (;;) {
        const oxim::BufferSnapshot s = engine.snapshot(view.buffer);
        if (s.status & oxim::kStatusError) std::abort();
        if (s.preview || (s.status & oxim::kStatusDecoded)) break;
        engine.waitForStatus(view.buffer, oxim::kStatusDecoded | oxim::kStatusError, 2ms);
    }
    QCoreApplication::processEvents();  // the view hears of the change
    view.paint();
}

// From the definition until the full picture is decoded, the view asking for a reduced one.
void defineUntilDecoded(ScreenView& view, const std::string& path) {
    IM_DefineImage(view.buffer, path.c_str());
    const uint32_t s = Engine::instance().waitForStatus(
        view.buffer, oxim::kStatusDecoded | oxim::kStatusError, 120s);
    if (!(s & oxim::kStatusDecoded)) std::abort();
}

void BM_FirstPicture_ViewVsScaledDecode(benchmark::State& state) {
    const std::string path = photo();
    ScreenView view;
    oxbench::runPairs(
        state, [&] { defineUntilShown(view, path); }, [&] { oxbench::bareJpegDecode(path, 3); });
}

void BM_FirstPicture_ViewVsFullDecode(benchmark::State& state) {
    const std::string path = photo();
    ScreenView view;
    oxbench::runPairs(
        state, [&] { defineUntilShown(view, path); }, [&] { oxbench::bareJpegDecode(path, 8); });
}

void BM_FullPicture_ViewVsFullDecode(benchmark::State& state) {
    const std::string path = photo();
    ScreenView view;
    oxbench::runPairs(
        state, [&] { defineUntilDecoded(view, path); }, [&] { oxbench::bareJpegDecode(path, 8); });
}

struct DecodedView : ScreenView {
    DecodedView() {
        IM_DefineImage(buffer, photo().c_str());
        Engine::instance().waitForStatus(buffer, oxim::kStatusDecoded, 120s);
        QCoreApplication::processEvents();
        paint();
    }
};

// The same picture scaled by Qt, from a QImage over the engine's own pixels.
QImage qtScaled(const QImage& image) {
    return image.scaled(1620, 1080, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void BM_Repaint_FitVsQtScaled(benchmark::State& state) {
    DecodedView view;
    const QImage image = oxim::wrapRaster(Engine::instance().snapshot(view.buffer).raster);
    bool flipped = false;
    oxbench::runPairs(
        state,
        [&] {
            // A mirror changes every pixel of the picture, so the whole cache is rendered again.
            flipped = !flipped;
            IM_MirrorView(&view.widget, 64 + (flipped ? 1 : 0));
            view.paint();
        },
        [&] { benchmark::DoNotOptimize(qtScaled(image).constBits()); });
}

void BM_Scroll100_VsQtScaled(benchmark::State& state) {
    DecodedView view;
    IM_SetViewScale(&view.widget, 100);
    IM_SetViewPos(&view.widget, 1000, 1000);
    view.paint();
    const QImage image = oxim::wrapRaster(Engine::instance().snapshot(view.buffer).raster);
    int step = 100;
    oxbench::runPairs(
        state,
        [&] {
            step = -step;
            IM_SetViewPos(&view.widget, IM_GetViewPosX(&view.widget) + step,
                          IM_GetViewPosY(&view.widget));
            view.paint();
        },
        [&] { benchmark::DoNotOptimize(qtScaled(image).constBits()); });
}

size_t heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// What a buffer a view shows holds once decoded, against its pixels: the reduced picture
// decoded first must be gone.
void noteBufferMemory() {
    ScreenView view;
    view.paint();
    Engine::instance().pictureMemory().waitForReclaims();
    malloc_trim(0);
    const size_t before = heapInUse();
    defineUntilDecoded(view, photo());
    QCoreApplication::processEvents();
    view.paint();
    // The workers have dropped their sources and scratch.
    if (!Engine::instance().waitUntilIdle(120s)) std::abort();
    Engine::instance().pictureMemory().waitForReclaims();
    malloc_trim(0);
    const size_t held = heapInUse() - before - oxim::ImageView::find(&view.widget)->cacheBytes();
    const double pixels = 6000.0 * 4000 * 3;
    char line[256];
    std::snprintf(line, sizeof line,
                  "memory: a 6000x4000 JPEG decoded for a view: %.1f MiB held besides the view's "
                  "cache, %.3f x its pixels (bound 1.10)",
                  held / 1048576.0, held / pixels);
    oxbench::addNote(line);
}

void noteCacheMemory() {
    DecodedView view;
    const size_t shrunk = oxim::ImageView::find(&view.widget)->cacheBytes();
    IM_SetViewScale(&view.widget, 100);
    view.paint();
    const size_t full = oxim::ImageView::find(&view.widget)->cacheBytes();
    const double viewBytes = double(kViewWidth) * kViewHeight * 4;
    char line[256];
    std::snprintf(
        line, sizeof line,
        "memory: rendering cache of a 1920x1080 view: %.1f MiB shrunk to fit, %.1f MiB at "
        "100 %% (%.3f x the view at 4 bytes a pixel, bound 1.00)",
        shrunk / 1048576.0, full / 1048576.0, std::max(shrunk, full) / viewBytes);
    oxbench::addNote(line);
}

}  // namespace

BENCHMARK(BM_FirstPicture_ViewVsScaledDecode)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(9);
BENCHMARK(BM_FirstPicture_ViewVsFullDecode)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(9);
BENCHMARK(BM_FullPicture_ViewVsFullDecode)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(9);
BENCHMARK(BM_Repaint_FitVsQtScaled)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(9);
BENCHMARK(BM_Scroll100_VsQtScaled)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(9);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    IM_Init(0);
    photo();
    noteBufferMemory();
    noteCacheMemory();
    const int result = oxbench::runAndReport(
        argc, argv,
        {
            {"6000x4000 JPEG to a shrunk-to-fit picture / bare decode at 3/8",
             "BM_FirstPicture_ViewVsScaledDecode", "", 1.25},
            {"the same / bare decode at full size", "BM_FirstPicture_ViewVsFullDecode", "", 0},
            {"the full picture, a reduced one shown first / bare full decode",
             "BM_FullPicture_ViewVsFullDecode", "", 1.15},
            {"repaint of the decoded picture shrunk to fit, anti-aliased / QImage::scaled",
             "BM_Repaint_FitVsQtScaled", "", 1.00},
            {"scroll by 100 pixels at 100 % / QImage::scaled", "BM_Scroll100_VsQtScaled", "", 0.25},
        });
    IM_DeInit();
    return result;
}
