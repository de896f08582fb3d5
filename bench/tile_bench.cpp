// Pictures held in parts, on huge files (huge_images.h) in a view of 1200 x 800 (offscreen),
// against bare-library baselines measured in the same run:
//   the 40000 x 20000 JPEG's first picture shrunk to fit, against libjpeg-turbo's scaled decode
//   at 1/8; zooming to 100 % at its centre, and scrolling by one screen there, against a bare
//   crop-and-skip decode of the tiles the view needs; the peak memory of opening it, against the
//   view's own pixels and the tiles in flight; paging through a 100-page 600 dpi fax to page 57
//   and back, and scrolling across the whole tiled panorama, against their own start; and, for
//   reference, the tiled panorama and the striped LZW map against libtiff reading what the view
//   needs.
#include <tiffio.h>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "bench_support.h"
#include "core/engine.h"
#include "core/tiles/tile_render.h"
#include "core/tiles/tiled_picture.h"
#include "huge_images.h"
#include "im_api.h"
#include "screen_view.h"
#include "view/image_view.h"

namespace {

using namespace std::chrono_literals;
using oxim::Engine;

constexpr int kViewWidth = 1200, kViewHeight = 800;
constexpr uint32_t kDone = oxim::kStatusDecoded | oxim::kStatusError;

std::string photo() {
    return oxbench::hugeJpegFile(40000, 20000);
}
std::string progressive() {
    return oxbench::progressiveJpegFile(40000, 20000);
}
std::string panorama() {
    return oxbench::tiledTiffFile(60000, 8000);
}
std::string map() {
    return oxbench::stripedLzwTiffFile(30000, 30000);
}
std::string fax() {
    return oxbench::faxTiffFile(4960, 7016, 100, 600, 600);
}

// The process's highest resident size since the last reset, in bytes.
size_t peakResident() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return size_t(std::stoull(line.substr(6))) * 1024;
    return 0;
}

// Starts the peak of resident memory afresh from what is resident now.
void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

double mib(double bytes) {
    return bytes / 1048576.0;
}

// The view of a window of 1200 x 800, and what the measurements ask of it.
struct ScreenView : oxbench::ScreenView {
    ScreenView() : oxbench::ScreenView(kViewWidth, kViewHeight) {}
    oxim::ImageView& view() { return *oxim::ImageView::find(&widget); }
    // Paints until what the view shows is final: decoded, and no part standing in for tiles.
    void paintUntilFinal() {
        for (;;) {
            QCoreApplication::processEvents();
            paint();
            const uint32_t status = IM_BufStatus(buffer);
            if (status & oxim::kStatusError) std::abort();
            if ((status & oxim::kStatusDecoded) && !view().waitingForTiles()) return;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 2);
        }
    }
    void open(const std::string& path, int page = 0) {
        IM_DefineImageEx(buffer, path.c_str(), 0, page, 0);
        paintUntilFinal();
    }
    // The tiles the view shows now, and the rectangle of the full-size picture they cover.
    oxim::TileSpan shownTiles() {
        const auto picture = Engine::instance().snapshot(buffer).tiles;
        oxim::RenderRequest request;
        request.scaled = view().layout().scaled;
        request.sampling = oxim::Sampling::Smooth;
        const QRect drawn = view().drawnRect();
        const QRect visible = drawn & QRect(0, 0, kViewWidth, kViewHeight);
        const QRect shown = visible.translated(-drawn.topLeft());
        return oxim::tilesFor(*picture, oxim::drawingLevel(*picture, request), request,
                              {shown.x(), shown.y(), shown.width(), shown.height()});
    }
    oxim::Rect spanRect(const oxim::TileSpan& span) {
        return Engine::instance().snapshot(buffer).tiles->grid().spanRect(span);
    }
    void centreAt100() {
        IM_SetViewScale(&widget, 100);
        IM_SetViewPos(&widget, (IM_GetLogWidth(&widget) - kViewWidth) / 2,
                      (IM_GetLogHeight(&widget) - kViewHeight) / 2);
    }
};

ScreenView& screen() {
    static ScreenView* made = new ScreenView;  // lives until the program ends
    return *made;
}

// Waits until the pictures let go are freed, so that what is resident is what is kept.
void settleMemory() {
    Engine::instance().waitUntilIdle(std::chrono::seconds(60));
    Engine::instance().pictureMemory().waitForReclaims();
}

void forgetTiles() {
    oxim::TileCache& cache = Engine::instance().tileCache();
    const size_t budget = cache.budget();
    cache.setBudget(0);
    cache.setBudget(budget);
}

void BM_HugeJpegFirstPicture_VsBareEighth(benchmark::State& state) {
    ScreenView& view = screen();
    oxbench::runPairs(
        state, [&] { view.open(photo()); }, [] { oxbench::bareJpegDecode(photo(), 1); },
        [&] { IM_DefineImage(view.buffer, ""); });
}

// From the picture shrunk to fit to the centre at 100 %, painted whole; the bare decode reads the
// same tiles' area with crop and skip.
void BM_HugeJpegZoomToCentre_VsBareTiles(benchmark::State& state) {
    ScreenView& view = screen();
    oxim::Rect area;
    oxbench::runPairs(
        state,
        [&] {
            view.centreAt100();
            view.paintUntilFinal();
        },
        [&] { oxbench::bareJpegRegion(photo(), 8, area.x, area.y, area.width, area.height); },
        [&] {
            IM_SetViewScale(&view.widget, 0);
            view.open(photo());
            // Where the zoom will land, and the tiles it needs there, none of them at hand.
            view.centreAt100();
            view.paint();
            area = view.spanRect(view.shownTiles());
            IM_SetViewScale(&view.widget, 0);
            view.paintUntilFinal();
            forgetTiles();
        });
}

// At 100 %, one screen to the right: the tiles that come into view, against a bare decode of
// their area.
void BM_HugeJpegScrollOneScreen_VsBareTiles(benchmark::State& state) {
    ScreenView& view = screen();
    oxim::Rect area;
    oxbench::runPairs(
        state,
        [&] {
            IM_SetViewPos(&view.widget, IM_GetViewPosX(&view.widget) + kViewWidth,
                          IM_GetViewPosY(&view.widget));
            view.paintUntilFinal();
        },
        [&] { oxbench::bareJpegRegion(photo(), 8, area.x, area.y, area.width, area.height); },
        [&] {
            if (!(IM_BufStatus(view.buffer) & oxim::kStatusDecoded)) view.open(photo());
            view.centreAt100();
            view.paintUntilFinal();
            const oxim::TileSpan before = view.shownTiles();
            IM_SetViewPos(&view.widget, IM_GetViewPosX(&view.widget) + kViewWidth,
                          IM_GetViewPosY(&view.widget));
            oxim::TileSpan after = view.shownTiles();
            after.column0 = std::max(after.column0, before.column1);  // the new columns only
            area = view.spanRect(after);
            view.centreAt100();
            view.paintUntilFinal();
            forgetTiles();  // the tiles coming in are decoded, not found in the cache
        });
}

// Peak memory from defining the JPEG to its first picture shrunk to fit, against the view's
// pixels and the tiles in flight (the overview, the only picture decoded for it).
void notePeakMemory() {
    ScreenView& view = screen();
    IM_SetViewScale(&view.widget, 0);
    IM_DefineImage(view.buffer, "");
    view.paint();
    forgetTiles();
    settleMemory();
    resetPeak();
    const size_t before = oxbench::residentBytes();
    view.open(photo());
    const double peak = double(peakResident()) - double(before);
    const oxim::BufferSnapshot s = Engine::instance().snapshot(view.buffer);
    const double viewPixels = double(kViewWidth) * kViewHeight * 4;
    const double inFlight = double(s.raster->byteCount());
    const double bound = 1.2 * viewPixels + inFlight;
    char line[320];
    std::snprintf(line, sizeof line,
                  "memory: the 40000x20000 JPEG shrunk to fit 1200x800: peak %.1f MiB = %.3f x "
                  "(1.2 x the view's %.1f MiB + %.1f MiB of tiles in flight) (bound 1.00: %s); "
                  "decoded whole it would take %.0f MiB",
                  mib(peak), peak / bound, mib(viewPixels), mib(inFlight),
                  peak <= bound ? "within" : "OVER", mib(40000.0 * 20000 * 3));
    oxbench::addBoundNote(line, peak <= bound);
}

// Paging through the fax to page 57 and back: the peak of resident memory over its first page
// turn (page 1 opened, then page 2: a turn holds the page shown while the next decodes), over the
// pages on to 57, and over the pages back to the first.
void noteFaxPaging() {
    ScreenView& view = screen();
    auto peakOf = [](const std::function<void()>& run) {
        resetPeak();
        run();
        return double(peakResident());
    };
    const double atStart = peakOf([&] {
        view.open(fax(), 0);
        view.open(fax(), 1);
    });
    const double at57 = peakOf([&] {
        for (int page = 2; page <= 56; ++page) view.open(fax(), page);
    });
    const double back = peakOf([&] {
        for (int page = 55; page >= 0; --page) view.open(fax(), page);
    });
    const double page = 4960.0 * 7016 / 8;
    const double ratio = std::max(at57, back) / atStart;
    char line[320];
    std::snprintf(line, sizeof line,
                  "memory: paging a 100-page 600 dpi fax: peak %.1f MiB over pages 1 to 2, %.1f "
                  "MiB on to page 57, %.1f MiB back to page 1 (a page is %.1f MiB): %.3f x the "
                  "first (bound 1.10: %s)",
                  mib(atStart), mib(at57), mib(back), mib(page), ratio,
                  ratio <= 1.10 ? "within" : "OVER");
    oxbench::addBoundNote(line, ratio <= 1.10);
}

// Scrolling across the whole panorama at 100 %, a screen at a time, each screen painted once its
// tiles have come: the tile cache keeps the tiles shown last within its budget, so the peak of
// resident memory over the second half of the way is that of the first.
void notePanoramaScroll() {
    ScreenView& view = screen();
    IM_SetViewScale(&view.widget, 0);
    view.open(panorama());
    IM_SetViewScale(&view.widget, 100);
    const int top = (IM_GetLogHeight(&view.widget) - kViewHeight) / 2;
    const int screens = IM_GetLogWidth(&view.widget) / kViewWidth;
    auto scrollOver = [&](int first, int last) {
        resetPeak();
        for (int i = first; i < last; ++i) {
            IM_SetViewPos(&view.widget, i * kViewWidth, top);
            view.paintUntilFinal();
        }
        return double(peakResident());
    };
    const double firstHalf = scrollOver(0, screens / 2);
    const double secondHalf = scrollOver(screens / 2, screens);
    const double cacheBytes = double(Engine::instance().tileCache().bytes());
    const double budget = double(Engine::instance().tileCache().budget());
    const double ratio = secondHalf / firstHalf;
    char line[320];
    std::snprintf(line, sizeof line,
                  "memory: scrolling across the 60000x8000 panorama at 100 %%, %d screens: peak "
                  "%.1f MiB over the first half, %.1f MiB over the second (tile cache %.1f of "
                  "%.1f MiB): %.3f x (bound 1.10: %s)",
                  screens, mib(firstHalf), mib(secondHalf), mib(cacheBytes), mib(budget), ratio,
                  ratio <= 1.10 ? "within" : "OVER");
    oxbench::addBoundNote(line, ratio <= 1.10);
    IM_SetViewScale(&view.widget, 0);
    IM_DefineImage(view.buffer, "");
}

// libtiff decodes the tiles or strips under `area` of page 0 (the whole page: all of them).
void bareTiffArea(const std::string& path, oxim::Rect area) {
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    std::vector<uint8_t> buffer(size_t(TIFFIsTiled(tif) ? TIFFTileSize(tif) : TIFFStripSize(tif)));
    if (TIFFIsTiled(tif)) {
        uint32_t tw = 0, th = 0;
        TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tw);
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &th);
        for (uint32_t y = uint32_t(area.y) / th * th; y < uint32_t(area.y + area.height); y += th)
            for (uint32_t x = uint32_t(area.x) / tw * tw; x < uint32_t(area.x + area.width);
                 x += tw)
                TIFFReadEncodedTile(tif, TIFFComputeTile(tif, x, y, 0, 0), buffer.data(),
                                    tmsize_t(buffer.size()));
    } else {
        uint32_t rows = 0;
        TIFFGetField(tif, TIFFTAG_ROWSPERSTRIP, &rows);
        for (uint32_t y = uint32_t(area.y) / rows * rows; y < uint32_t(area.y + area.height);
             y += rows)
            TIFFReadEncodedStrip(tif, TIFFComputeStrip(tif, y, 0), buffer.data(),
                                 tmsize_t(buffer.size()));
    }
    benchmark::DoNotOptimize(buffer.data());
    TIFFClose(tif);
}

double secondsOf(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The TIFF files, once each: the first picture against libtiff decoding every tile or strip, and
// 100 % at the centre against libtiff decoding the tiles or strips under the tiles shown.
void noteTiff(const char* name, const std::string& path, int width, int height) {
    ScreenView& view = screen();
    IM_SetViewScale(&view.widget, 0);
    IM_DefineImage(view.buffer, "");
    settleMemory();
    resetPeak();
    const size_t before = oxbench::residentBytes();
    const double first = secondsOf([&] { view.open(path); });
    const double peak = double(peakResident()) - double(before);
    const double bareAll = secondsOf([&] { bareTiffArea(path, {0, 0, width, height}); });
    view.centreAt100();
    view.paint();
    const oxim::Rect area = view.spanRect(view.shownTiles());
    const double zoom = secondsOf([&] { view.paintUntilFinal(); });
    const double bareZoom = secondsOf([&] { bareTiffArea(path, area); });
    char line[320];
    std::snprintf(line, sizeof line,
                  "%s: first picture %.2f s (libtiff reading it all %.2f s: %.2f x), peak %.1f "
                  "MiB; 100 %% at the centre %.3f s (libtiff, those tiles' area %.3f s: %.2f x) "
                  "(for reference)",
                  name, first, bareAll, first / bareAll, mib(peak), zoom, bareZoom,
                  zoom / bareZoom);
    oxbench::addNote(line);
}

void noteProgressive() {
    ScreenView& view = screen();
    IM_SetViewScale(&view.widget, 0);
    IM_DefineImage(view.buffer, progressive().c_str());
    Engine::instance().waitForStatus(view.buffer, kDone, 60s);
    char text[256] = {};
    IM_GetMessage(IM_RetCode(view.buffer), text, sizeof text);
    oxbench::addNote("the progressive 40000x20000 JPEG: status " +
                     std::to_string(IM_BufStatus(view.buffer)) + ", \"" + text + "\"");
    IM_DefineImage(view.buffer, "");
}

}  // namespace

BENCHMARK(BM_HugeJpegFirstPicture_VsBareEighth)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);
BENCHMARK(BM_HugeJpegZoomToCentre_VsBareTiles)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);
BENCHMARK(BM_HugeJpegScrollOneScreen_VsBareTiles)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    IM_Init(0);
    // Made before anything is measured: some minutes and a few GiB of disk the first time.
    photo(), progressive(), panorama(), map(), fax();
    notePeakMemory();
    noteFaxPaging();
    noteTiff("the 60000x8000 tiled panorama", panorama(), 60000, 8000);
    noteTiff("the 30000x30000 striped LZW map", map(), 30000, 30000);
    notePanoramaScroll();
    noteProgressive();
    const int result = oxbench::runAndReport(
        argc, argv,
        {
            {"40000x20000 JPEG shrunk to fit 1200x800 / bare decode at 1/8",
             "BM_HugeJpegFirstPicture_VsBareEighth", "", 1.25},
            {"zoom to 100 % at its centre / bare crop-and-skip decode of its tiles",
             "BM_HugeJpegZoomToCentre_VsBareTiles", "", 2.0},
            {"scroll by one screen at 100 % / bare decode of the tiles coming in",
             "BM_HugeJpegScrollOneScreen_VsBareTiles", "", 2.0},
        });
    IM_DeInit();
    return result;
}
