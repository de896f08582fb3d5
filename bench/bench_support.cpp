/*
 * Makes synthetic JPEG and TIFF test images, decodes JPEGs with plain libjpeg as a baseline, times
 * work in pairs and turns the results into a report and an exit status. The image makers return a
 * cached file at once if it exists; otherwise they write a ".part" file and rename it when
 * complete, so an interrupted run leaves no half-written image under the final name. runPairs
 * stores its ratio as a benchmark counter, CollectingReporter gathers it by benchmark name, and
 * runAndReport looks it up there. Notes and the count of exceeded bounds are process-wide.
 */
#include "bench_support.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>
#include <tiffio.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <random>

namespace oxbench {

namespace {

// A function-local static is built on first use, so it does not depend on the order in which
// globals are initialised.
std::vector<std::string>& notes() {
    static std::vector<std::string> lines;
    return lines;
}

// Guards both the notes and the count when notes are added.
std::mutex& notesMutex() {
    static std::mutex mutex;
    return mutex;
}

// Counts ratios over their limit and bound notes alike; anything above zero makes the exit status
// 1.
int& boundsOver() {
    static int count = 0;
    return count;
}

std::string programDir() {
    char buffer[4096];
    // readlink writes no terminator, so one byte of the buffer is held back for it.
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return ".";
    buffer[n] = '\0';
    return std::filesystem::path(buffer).parent_path().string();
}

bool exists(const std::string& path) {
    return std::filesystem::exists(path);
}

}  // namespace

// Precomputes the sines and cosines that depend on the column alone; row() combines them with the
// few that depend on the row. The noise generator starts from the seed and moves on with each
// pixel, so a picture is reproducible only if its rows are asked for in the same order.
PhotoPattern::PhotoPattern(int width, int height, unsigned seed)
    : width_(width), height_(height), noise_(seed) {
    for (auto* table : {&sin9_, &cos9_, &sin2_, &cos2_, &sin5_, &cos5_})
        table->resize(size_t(width));
    for (int x = 0; x < width; ++x) {
        const double fx = double(x) / width;
        sin9_[size_t(x)] = std::sin(fx * 9.0), cos9_[size_t(x)] = std::cos(fx * 9.0);
        sin2_[size_t(x)] = std::sin(fx * 2.0), cos2_[size_t(x)] = std::cos(fx * 2.0);
        sin5_[size_t(x)] = std::sin(fx * 5.0), cos5_[size_t(x)] = std::cos(fx * 5.0);
    }
}

// Red follows sin(9 fx + 3 fy), green sin(7 fy - 2 fx), blue cos(5 fx + 5 fy), each split by
// the angle-sum rules so that a row costs no trigonometry per pixel.
void PhotoPattern::row(int y, unsigned char* rgb) {
    const double fy = double(y) / height_;
    const double s3 = std::sin(fy * 3.0), c3 = std::cos(fy * 3.0);
    const double s7 = std::sin(fy * 7.0), c7 = std::cos(fy * 7.0);
    const double s5 = std::sin(fy * 5.0), c5 = std::cos(fy * 5.0);
    for (int x = 0; x < width_; ++x) {
        const size_t i = size_t(x);
        // Each colour swings from 28 to 228, which leaves room for the noise added below.
        int r = int(128 + 100 * (sin9_[i] * c3 + cos9_[i] * s3));
        const int g = int(128 + 100 * (s7 * cos2_[i] - c7 * sin2_[i]));
        const int b = int(128 + 100 * (cos5_[i] * c5 - sin5_[i] * s5));
        // Blocks are 97 by 61 pixels. The one at the top left has sum 0 and is inverted; its right
        // neighbour has sum 1 and is not; block column 1 in block row 4 has sum 5 and is.
        if (((x / 97) + (y / 61)) % 5 == 0) r = 255 - r;  // blocks with hard edges
        // From -8 to 8, the same for all three colours, so it changes brightness more than hue.
        const int n = int(noise_() % 17) - 8;
        rgb[3 * i] = (unsigned char)std::clamp(r + n, 0, 255);
        rgb[3 * i + 1] = (unsigned char)std::clamp(g + n, 0, 255);
        rgb[3 * i + 2] = (unsigned char)std::clamp(b + n, 0, 255);
    }
}

// Creates the folder, with missing parents, but not the file: callers test for that themselves.
std::string cached(const std::string& name) {
    std::filesystem::create_directories(dataDir());
    return dataDir() + "/" + name;
}

std::string dataDir() {
    if (const char* dir = std::getenv("OXVIEW_BENCH_DATA")) return dir;
    return programDir() + "/bench-data";
}

// Writes a baseline JPEG of `components` samples a pixel in `space`, row by row from `row`.
void writeJpeg(const std::string& path, int width, int height, int components, int space,
               int quality, const std::function<void(int y, unsigned char* samples)>& row) {
    // Kept in the same folder as the target, so the rename stays within one file system.
    const std::string partial = path + ".part";
    FILE* out = std::fopen(partial.c_str(), "wb");
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr jerr{};
    // The error handler must be in place before the compressor is created. The standard one ends
    // the process on a fatal error.
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, out);
    cinfo.image_width = width;
    cinfo.image_height = height;
    cinfo.input_components = components;
    // Must precede jpeg_set_defaults, which chooses the colour space stored in the file from it.
    cinfo.in_color_space = J_COLOR_SPACE(space);
    jpeg_set_defaults(&cinfo);
    // TRUE holds the quantisation tables to the 8-bit values that baseline JPEG allows, even at
    // low quality.
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<unsigned char> samples(size_t(width) * size_t(components));
    // jpeg_write_scanlines advances next_scanline, so the loop has no counter of its own.
    while (cinfo.next_scanline < cinfo.image_height) {
        row(int(cinfo.next_scanline), samples.data());
        JSAMPROW rows[1] = {samples.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // Closing flushes the last bytes, so it comes before the file gets its final name.
    std::fclose(out);
    std::filesystem::rename(partial, path);
}

// Every parameter is part of the name, so different settings never share a file: 640 by 480 at
// quality 90 without a tag gives photo-640x480-q90.jpg.
std::string jpegFile(int width, int height, int quality, const std::string& tag) {
    const std::string path =
        cached("photo-" + std::to_string(width) + "x" + std::to_string(height) + "-q" +
               std::to_string(quality) + tag + ".jpg");
    if (exists(path)) return path;
    // The tag seeds only the noise; gradients and blocks are alike for all tags of one size.
    PhotoPattern photo(width, height, unsigned(std::hash<std::string>{}(tag)));
    writeJpeg(path, width, height, 3, JCS_RGB, quality,
              [&](int y, unsigned char* rgb) { photo.row(y, rgb); });
    return path;
}

std::string cmykJpegFile(int width, int height) {
    const std::string path =
        cached("photo-" + std::to_string(width) + "x" + std::to_string(height) + "-cmyk.jpg");
    if (exists(path)) return path;
    std::mt19937 noise(5);
    writeJpeg(path, width, height, 4, JCS_CMYK, 90, [&](int y, unsigned char* inks) {
        // Each ink has its own slope: the first rises slowly across and fast down, the fourth the
        // other way round. At x 62, y 23 the second ink is 62 * 2 / 31 + 23 * 3 / 23 = 7, plus
        // noise of 0 to 8. The mask wraps values past 255 to 0, which adds hard edges.
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 4; ++c)
                inks[size_t(x) * 4 + size_t(c)] =
                    (unsigned char)((x * (c + 1) / 31 + y * (4 - c) / 23 + int(noise() % 9)) &
                                    0xFF);
    });
    return path;
}

// Aborts when the file cannot be opened, so callers need no null check. The caller owns the handle
// and must close it.
TIFF* createRgbTiff(const std::string& path, int width, int height, const char* mode) {
    TIFF* tif = TIFFOpen(path.c_str(), mode);
    if (!tif) std::abort();
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    return tif;
}

std::string lzwTiffFile(int width, int height) {
    const std::string path =
        cached("photo-" + std::to_string(width) + "x" + std::to_string(height) + "-lzw.tif");
    if (exists(path)) return path;
    const std::string partial = path + ".part";
    TIFF* tif = createRgbTiff(partial, width, height, "w");
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    // The default strip size is worked out from the row's byte count, so width, samples and bit
    // depth must be set already, as createRgbTiff has done.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
    std::vector<unsigned char> row(size_t(width) * 3);
    PhotoPattern photo(width, height, 7);
    for (int y = 0; y < height; ++y) {
        photo.row(y, row.data());
        TIFFWriteScanline(tif, row.data(), uint32_t(y), 0);
    }
    // Writes out the last strip and the directory, without which the file would be unreadable; the
    // rename has to wait for it.
    TIFFClose(tif);
    std::filesystem::rename(partial, path);
    return path;
}

std::string faxTiffFile(int width, int height, int pages, int xDpi, int yDpi) {
    const bool standard = xDpi == 204 && yDpi == 196;
    // The default resolution adds nothing to the name; 300 by 300 adds "-300x300dpi".
    const std::string dpi =
        standard ? "" : "-" + std::to_string(xDpi) + "x" + std::to_string(yDpi) + "dpi";
    const std::string path = cached("fax-" + std::to_string(width) + "x" + std::to_string(height) +
                                    "-" + std::to_string(pages) + "p" + dpi + "-g4.tif");
    if (exists(path)) return path;
    const std::string partial = path + ".part";
    TIFF* tif = TIFFOpen(partial.c_str(), "w");
    // Rows are padded to whole bytes: 1728 pixels take 216 bytes, 1730 take 217.
    const int stride = (width + 7) / 8;
    std::vector<unsigned char> row(static_cast<size_t>(stride));
    // One generator runs through all pages, so their marks differ while the file as a whole is
    // reproducible.
    std::mt19937 marks(11);
    for (int page = 0; page < pages; ++page) {
        // The tags are set again for each page, because every page has a directory of its own that
        // starts out empty.
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
        // Zero bits are white, so a cleared row is blank paper and set bits are ink.
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
        TIFFSetField(tif, TIFFTAG_XRESOLUTION, double(xDpi));
        TIFFSetField(tif, TIFFTAG_YRESOLUTION, double(yDpi));
        TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        // The whole page is one strip.
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, height);
        TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
        TIFFSetField(tif, TIFFTAG_PAGENUMBER, page, pages);
        for (int y = 0; y < height; ++y) {
            std::fill(row.begin(), row.end(), 0);
            // Lines of "text": short black runs in bands, margins left white.
            const int band = y % 40;
            // In every 40 rows, 22 can hold marks and 18 stay blank, like line spacing; 150 rows
            // or so at top and bottom are left blank too.
            if (band >= 8 && band < 30 && y > 150 && y < height - 150) {
                for (int x = 100; x < width - 100;) {
                    // Words are 8 to 67 pixels wide, about two in three are inked, and 10 white
                    // pixels follow each.
                    const int word = 8 + int(marks() % 60);
                    if (marks() % 3) {
                        // Within a word three pixels of five are black, shifted by one on each
                        // row. The leftmost pixel is the high bit: pixel 10 is bit 0x20 of byte 1.
                        for (int i = x; i < std::min(x + word, width - 100); ++i)
                            if ((i + y) % 5 < 3) row[size_t(i / 8)] |= uint8_t(0x80 >> (i % 8));
                    }
                    x += word + 10;
                }
            }
            TIFFWriteScanline(tif, row.data(), uint32_t(y), 0);
        }
        // Ends this page and starts the next directory.
        TIFFWriteDirectory(tif);
    }
    TIFFClose(tif);
    std::filesystem::rename(partial, path);
    return path;
}

namespace {

// libjpeg-turbo decoding `path` at scale scaleNum / 8 into `space`, with its defaults otherwise;
// the file is closed and the decompressor destroyed with it.
class BareJpeg {
  public:
    // Leaves the decompressor started, so output sizes are known and rows can be read at once. The
    // library keeps pointers to the error manager and the file held here, which is why the object
    // cannot be copied.
    BareJpeg(const std::string& path, int scaleNum, J_COLOR_SPACE space)
        : in_(std::fopen(path.c_str(), "rb")) {
        if (!in_) std::abort();
        cinfo.err = jpeg_std_error(&jerr_);
        jpeg_create_decompress(&cinfo);
        jpeg_stdio_src(&cinfo, in_);
        jpeg_read_header(&cinfo, TRUE);
        // These choices belong between reading the header, which resets them to defaults, and
        // starting the decompression, which fixes them. A scaleNum of 8 is full size, 4 is half.
        cinfo.out_color_space = space;
        cinfo.scale_num = unsigned(scaleNum);
        cinfo.scale_denom = 8;
        jpeg_start_decompress(&cinfo);
    }
    ~BareJpeg() {
        jpeg_destroy_decompress(&cinfo);
        std::fclose(in_);
    }
    BareJpeg(const BareJpeg&) = delete;
    BareJpeg& operator=(const BareJpeg&) = delete;

    jpeg_decompress_struct cinfo{};

  private:
    jpeg_error_mgr jerr_{};
    FILE* in_;
};

}  // namespace

void bareJpegDecode(const std::string& path, int scaleNum, bool cmyk) {
    BareJpeg jpeg(path, scaleNum, cmyk ? JCS_CMYK : JCS_RGB);
    jpeg_decompress_struct& cinfo = jpeg.cinfo;
    const size_t stride = size_t(cinfo.output_width) * size_t(cinfo.output_components);
    // Left uninitialised, so the baseline does not pay for clearing memory.
    std::unique_ptr<unsigned char[]> pixels(new unsigned char[stride * cinfo.output_height]);
    while (cinfo.output_scanline < cinfo.output_height) {
        // Offers four rows a call, though the library may fill fewer; output_scanline tells how
        // far it got. Near the end the spare pointers repeat the last row: with 10 rows and 8
        // read, they are rows 8, 9, 9 and 9.
        JSAMPROW rows[4];
        for (int i = 0; i < 4; ++i)
            rows[i] = pixels.get() +
                      stride * std::min(cinfo.output_scanline + i, cinfo.output_height - 1);
        jpeg_read_scanlines(&cinfo, rows, 4);
    }
    jpeg_finish_decompress(&cinfo);
    // Keeps the compiler from dropping the decode as unused work.
    benchmark::DoNotOptimize(pixels.get());
}

// The region is given in pixels of the scaled image and must end inside it, since the loop runs
// until output_scanline reaches y + height.
void bareJpegRegion(const std::string& path, int scaleNum, int x, int y, int width, int height) {
    BareJpeg jpeg(path, scaleNum, JCS_RGB);
    jpeg_decompress_struct& cinfo = jpeg.cinfo;
    JDIMENSION left = JDIMENSION(x), columns = JDIMENSION(width);
    // Moves the left edge back to a block boundary and widens the span to match, so the stride
    // below comes from output_width, not from the width asked for.
    jpeg_crop_scanline(&cinfo, &left, &columns);
    jpeg_skip_scanlines(&cinfo, JDIMENSION(y));
    const size_t stride = size_t(cinfo.output_width) * 3;
    std::unique_ptr<unsigned char[]> pixels(new unsigned char[stride * size_t(height)]);
    while (cinfo.output_scanline < JDIMENSION(y + height)) {
        // Rows are stored relative to the region's top: with y 100, scanline 103 goes to row 3.
        JSAMPROW rows[1] = {pixels.get() + stride * (cinfo.output_scanline - JDIMENSION(y))};
        jpeg_read_scanlines(&cinfo, rows, 1);
    }
    // Rows below the region stay unread, and jpeg_finish_decompress would treat that as an error.
    jpeg_abort_decompress(&cinfo);
    benchmark::DoNotOptimize(pixels.get());
}

size_t residentBytes() {
    std::ifstream statm("/proc/self/statm");
    size_t pages = 0, resident = 0;
    // The first two fields are total and resident size in pages: 2560 resident pages of 4096 bytes
    // make 10 MiB. If the file cannot be read the answer is 0.
    statm >> pages >> resident;
    return resident * size_t(sysconf(_SC_PAGESIZE));
}

void addNote(const std::string& line) {
    std::lock_guard lock(notesMutex());
    notes().push_back(line);
}

// The verdict affects only the count; the line is printed as given.
void addBoundNote(const std::string& line, bool within) {
    std::lock_guard lock(notesMutex());
    notes().push_back(line);
    if (!within) ++boundsOver();
}

void runPairs(benchmark::State& state, const std::function<void()>& measured,
              const std::function<void()>& baseline, const std::function<void()>& prepare) {
    using Clock = std::chrono::steady_clock;
    std::vector<double> measuredMs, baselineMs, ratios;
    auto timed = [](const std::function<void()>& work) {
        const auto start = Clock::now();
        work();
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    };
    bool measuredFirst = true;
    for (auto _ : state) {
        double m = 0, b = 0;
        // Runs once at the head of the pair. In every other pair the baseline comes between it and
        // the measured side, so the baseline must not disturb what it sets up.
        if (prepare) prepare();
        if (measuredFirst) {
            m = timed(measured);
            b = timed(baseline);
        } else {
            b = timed(baseline);
            m = timed(measured);
        }
        measuredFirst = !measuredFirst;
        // The library expects seconds.
        state.SetIterationTime(m / 1000.0);
        measuredMs.push_back(m);
        baselineMs.push_back(b);
        ratios.push_back(m / b);
    }
    // Takes a copy, so sorting leaves the caller's order alone. An even count gives the upper of
    // the two middle values: of four, the third smallest.
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    state.counters["measured_ms"] = median(measuredMs);
    state.counters["baseline_ms"] = median(baselineMs);
    // The median of the ratios, not the ratio of the medians. Measured 10, 20, 30 against 10, 10,
    // 30 gives ratios 1, 2, 1 and so 1, where the medians would give 2. Each pair is thus compared
    // under its own conditions.
    state.counters["ratio"] = median(ratios);
}

namespace {

// Prints as the console reporter does and also keeps the figures that runAndReport needs
// afterwards.
class CollectingReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // The function name leaves out suffixes such as the iteration count, so a Ratio can
            // use the plain name. Runs of one function with different arguments share an entry,
            // and the last one stays.
            const std::string name = run.run_name.function_name;
            if (run.run_type == Run::RT_Iteration) {
                if (auto it = run.counters.find("ratio"); it != run.counters.end())
                    pairRatio[name] = it->second.value;
            }
            // With repetitions the median is reported after the single runs and replaces them. The
            // time is in the benchmark's own unit, so two benchmarks compared in a Ratio must use
            // the same one.
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median")
                realTime[name] = run.GetAdjustedRealTime();
        }
    }
    std::map<std::string, double> pairRatio;
    std::map<std::string, double> realTime;
};

}  // namespace

int runAndReport(int argc, char** argv, const std::vector<Ratio>& ratios,
                 const std::vector<std::string>& extraLines) {
    // Takes the library's own flags out of argv; whatever is left over is reported as unrecognised
    // and ends the program with 1.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::cout << "\nRatios against baselines measured in this run (lower is better):\n";
    for (const Ratio& ratio : ratios) {
        double value = 0;
        if (ratio.baseline.empty()) {
            auto it = reporter.pairRatio.find(ratio.measured);
            // A benchmark that did not run, for instance because a filter left it out, drops its
            // ratio from the report without counting as a failure.
            if (it == reporter.pairRatio.end()) continue;
            value = it->second;
        } else {
            auto m = reporter.realTime.find(ratio.measured);
            auto b = reporter.realTime.find(ratio.baseline);
            if (m == reporter.realTime.end() || b == reporter.realTime.end() || b->second <= 0)
                continue;
            value = m->second / b->second;
        }
        if (ratio.limit <= 0) {
            std::printf("  %-66s %6.3f  (for reference)\n", ratio.label.c_str(), value);
            continue;
        }
        // A value equal to the limit is still within it.
        if (value > ratio.limit) ++boundsOver();
        std::printf("  %-66s %6.3f  (bound %.2f: %s)\n", ratio.label.c_str(), value, ratio.limit,
                    value <= ratio.limit ? "within" : "OVER");
    }
    for (const std::string& line : extraLines) std::cout << "  " << line << "\n";
    for (const std::string& line : notes()) std::cout << "  " << line << "\n";
    benchmark::Shutdown();
    std::lock_guard lock(notesMutex());
    if (boundsOver() == 0) return 0;
    std::printf("%d figure%s OVER %s bound\n", boundsOver(), boundsOver() == 1 ? "" : "s",
                boundsOver() == 1 ? "its" : "their");
    return 1;
}

}  // namespace oxbench
