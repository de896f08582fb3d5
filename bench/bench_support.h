// Shared by the benchmark programs: large test images made once and kept in a cache folder,
// and a reporter that prints each measured figure as a ratio to its baseline from the same run.
#pragma once

#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace oxbench {

// The folder holding generated images: $OXVIEW_BENCH_DATA, else "bench-data" beside the program.
std::string dataDir();
// The path of a generated image of that name in the folder (made if need be).
std::string cached(const std::string& name);

// A photo-like picture, row by row: gradients, blocks with hard edges and some noise, so that
// compressors and decoders do realistic work.
class PhotoPattern {
  public:
    PhotoPattern(int width, int height, unsigned seed);
    // Row `y` as RGB bytes, `width` pixels.
    void row(int y, unsigned char* rgb);

  private:
    int width_, height_;
    std::mt19937 noise_;
    std::vector<double> sin9_, cos9_, sin2_, cos2_, sin5_, cos5_;  // of each column's fraction
};

// Writes a baseline JPEG of `components` samples a pixel in `space`, row by row from `row`.
void writeJpeg(const std::string& path, int width, int height, int components, int space,
               int quality, const std::function<void(int y, unsigned char* samples)>& row);

// A photo-like picture (gradients, edges and noise), as a baseline JPEG of that size.
std::string jpegFile(int width, int height, int quality = 90, const std::string& tag = "");
// A CMYK JPEG of gradients and noise, as Photoshop writes them (inverted, with the Adobe marker).
std::string cmykJpegFile(int width, int height);
// A new TIFF at `path` (libtiff's open `mode`: "w", or "w8" for BigTIFF) for an image of
// 8-bit RGB samples, interleaved; the caller sets its layout and compression and writes it.
TIFF* createRgbTiff(const std::string& path, int width, int height, const char* mode);
// A photo-like RGB TIFF, LZW-compressed, strips of the library's default size.
std::string lzwTiffFile(int width, int height);
// A fax: `pages` pages of G4 at `dpi` (horizontal, vertical) with text-like marks.
std::string faxTiffFile(int width, int height, int pages, int xDpi = 204, int yDpi = 196);

// Times `measured` against `baseline` in pairs, one iteration a pair, alternating which runs
// first, so that a machine whose speed drifts (shared hosts do) affects both alike. The
// iteration time is the measured side's; the counters give both medians and the median of the
// pairs' ratios. `prepare`, when given, runs before each measured run and is not timed (to
// bring the measured side back to where it starts). Register with
// ->UseManualTime()->Iterations(n).
void runPairs(benchmark::State& state, const std::function<void()>& measured,
              const std::function<void()>& baseline, const std::function<void()>& prepare = {});

// A bare libjpeg-turbo decode of the file to RGB in memory (or to CMYK samples, with nothing
// converted), at scale scaleNum/8.
void bareJpegDecode(const std::string& path, int scaleNum = 8, bool cmyk = false);
// A bare libjpeg-turbo decode of a part of a JPEG at scale scaleNum / 8: rows above skipped
// (jpeg_skip_scanlines), columns beside cropped (jpeg_crop_scanline), the rows read into memory.
void bareJpegRegion(const std::string& path, int scaleNum, int x, int y, int width, int height);

// One ratio to print after the run: with a baseline, the median real time of benchmark
// `measured` over that of `baseline`; without, the pairs' ratio that `measured` counted with
// runPairs.
struct Ratio {
    std::string label;
    std::string measured;
    std::string baseline;
    double limit;  // the bound the figure should stay within (printed beside it); 0 for none
};

// Runs every registered benchmark, then prints the ratios and any extra lines. Answers 1 when a
// ratio passed its bound or a bound note was over (addBoundNote), else 0: the program's exit
// status.
int runAndReport(int argc, char** argv, const std::vector<Ratio>& ratios,
                 const std::vector<std::string>& extraLines = {});

// Lines printed after the ratios, added while the benchmarks run (memory figures).
void addNote(const std::string& line);
// A note of a figure checked against a bound (the line says the bound and the verdict); one
// over its bound makes runAndReport answer 1.
void addBoundNote(const std::string& line, bool within);

// The process's resident size now, in bytes.
size_t residentBytes();

}  // namespace oxbench
