// JPEG through libjpeg-turbo: baseline, extended, progressive and arithmetic-coded files in
// greyscale, YCbCr, RGB, CMYK and YCCK, with libjpeg's scaled IDCT for reduced-size previews and
// buffered-image mode to show progressive files scan by scan. The session (jpeg_session.h) runs
// libjpeg; this file decodes whole pages with it, and jpeg_regions.cpp parts of pages.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>

#include "../codec_registry.h"
#include "codec_errors.h"
#include "jpeg_regions.h"
#include "jpeg_session.h"

namespace oxim {
namespace {

using namespace jpeg;

constexpr auto kPassInterval = std::chrono::milliseconds(300);

Clock::time_point now(const Session& s) {
    return s.options.clock ? s.options.clock() : Clock::now();
}

// ---- Steps run under the guard (trivially destructible locals only) --------------------------

void prepareStep(Session& s) {
    j_decompress_ptr c = &s.cinfo;
    s.scaleNum = 8;
    if (s.options.coverWidth > 0 && s.options.coverHeight > 0) {
        for (int m = 1; m <= 8; ++m) {
            c->scale_num = static_cast<unsigned>(m);
            c->scale_denom = 8;
            jpeg_calc_output_dimensions(c);
            if (c->output_width >= JDIMENSION(s.options.coverWidth) &&
                c->output_height >= JDIMENSION(s.options.coverHeight)) {
                s.scaleNum = m;
                break;
            }
        }
    }
    setOutputStep(s);
    s.buffered = c->progressive_mode && s.options.intermediatePasses && s.scaleNum == 8;
    c->buffered_image = s.buffered;
}

// RGB rows go through the page's profile in place once its conversion is worked out; until
// then (the first rows, at most) they wait. Answers the rows of the pass that are final.
int finishRgbRows(Session& s, int decoded, bool mustFinish) {
    if (!s.colour || s.plan.format != PixelFormat::Rgb24) return decoded;  // grey: the palette
    if (!mustFinish && !s.colour->isReady()) return s.convertedRows;
    uint8_t* first = s.raster->row(s.convertedRows);
    const size_t stride = s.raster->stride();
    s.colour->convertRows(first, stride, first, stride, s.raster->width(),
                          decoded - s.convertedRows);
    s.convertedRows = decoded;
    return decoded;
}

// Turns rows just read into their final colours: CMYK into RGB (through a profile, or by the
// plain formula without one), RGB through the page's profile. Answers the rows of the pass that
// are final.
int finishRows(Session& s, JDIMENSION first, JDIMENSION count, bool mustFinish) {
    const int decoded = int(first + count);
    if (!s.plan.fromCmyk) return finishRgbRows(s, decoded, mustFinish);
    inkRowsToRgb(s, int(count), s.raster->row(int(first)), s.raster->stride());
    return decoded;
}

// Reads one output pass into the raster, reporting rows as they come.
void readPass(Session& s, int pass) {
    j_decompress_ptr c = &s.cinfo;
    const JDIMENSION height = c->output_height;
    JSAMPROW rows[kRowsPerRead];
    int reported = 0;
    s.convertedRows = 0;
    beginOutputPass(s);
    while (c->output_scanline < height) {
        const JDIMENSION first = c->output_scanline;
        const JDIMENSION count = std::min<JDIMENSION>(kRowsPerRead, height - first);
        for (JDIMENSION i = 0; i < count; ++i)
            rows[i] = s.plan.fromCmyk ? s.inkRows.data() + i * inkStride(s)
                                      : s.raster->row(int(first + i));
        // libjpeg hands out a row group (one or two rows) at a time; a colour profile is
        // applied to whole bands, which are spread over threads.
        JDIMENSION got = 0;
        while (got < count && !isPastTheData(s) && (got == 0 || s.colour)) {
            const JDIMENSION read = jpeg_read_scanlines(c, rows + got, count - got);
            if (read == 0) haltSession(s, Halt::Stalled);
            got += read;
        }
        const bool lastRows = c->output_scanline >= height || isPastTheData(s);
        const int ready = finishRows(s, first, got, lastRows);
        if (ready > reported && !s.sink->progress(pass, 0, ready)) haltSession(s, Halt::Cancelled);
        reported = std::max(reported, ready);
        if (isPastTheData(s)) {
            // A later scan may still reach further down: only the last pass ends the decode.
            if (s.multiScan && !jpeg_input_complete(c)) return;
            haltSession(s, Halt::DataEnded);
        }
    }
}

void outputPass(Session& s, int pass, int scan) {
    if (!jpeg_start_output(&s.cinfo, scan)) haltSession(s, Halt::Stalled);
    readPass(s, pass);
    if (!jpeg_finish_output(&s.cinfo)) haltSession(s, Halt::Stalled);
    s.lastPassEnd = now(s);
}

// Buffered-image mode: a first picture once the first scan is in, another whenever a scan ends
// and enough time has passed since the last one, and the final picture at the end of the data.
// Passes are drawn when a scan completes, before the next scan's header is read: libjpeg's
// smoothing of missing coefficients goes by the scans it has seen headers for.
void decodePassByPass(Session& s) {
    j_decompress_ptr c = &s.cinfo;
    int pass = 0;
    int shownScan = 0;
    for (;;) {
        if (c->input_scan_number > kMaxScans) haltSession(s, Halt::TooManyScans);
        const int status = jpeg_consume_input(c);
        if (status == JPEG_REACHED_EOI) break;
        if (status == JPEG_SUSPENDED) haltSession(s, Halt::Stalled);
        if (status == JPEG_SCAN_COMPLETED &&
            (pass == 0 || now(s) - s.lastPassEnd >= kPassInterval)) {
            shownScan = c->input_scan_number;
            outputPass(s, pass++, shownScan);
        }
    }
    // When the last scan was just shown, that picture is already the final one.
    if (shownScan != c->input_scan_number) outputPass(s, pass, c->input_scan_number);
}

void decodeStep(Session& s) {
    j_decompress_ptr c = &s.cinfo;
    const uint64_t scaleArea = uint64_t(s.scaleNum) * uint64_t(s.scaleNum);
    const uint64_t allowance =
        uint64_t(s.raster->byteCount()) * 3 * 64 / scaleArea + kWorkingMemorySlack;
    c->mem->max_memory_to_use = static_cast<long>(std::min(allowance, kWorkingMemoryCap));
    jpeg_start_decompress(c);
    if (s.buffered) {
        decodePassByPass(s);
    } else {
        readPass(s, 0);
    }
    jpeg_finish_decompress(c);
}

// ---- Results ------------------------------------------------------------------------------
// ---- Results ------------------------------------------------------------------------------

// JFIF densities as they are, in either unit; a unit-less ratio of 1:1 carries no resolution.
void readDensity(const jpeg_decompress_struct& c, ImageInfo& info) {
    info.aspectX = 100;
    info.aspectY = 100;
    if (!c.saw_JFIF_marker || c.X_density == 0 || c.Y_density == 0) return;
    if (c.density_unit == 0 && c.X_density == c.Y_density) return;
    info.aspectX = c.X_density;
    info.aspectY = c.Y_density;
}

int scaledDimension(int size, int scaleNum) {
    return static_cast<int>((int64_t(size) * scaleNum + 7) / 8);
}

class JpegCodec final : public Codec {
  public:
    std::string_view name() const override { return "jpeg"; }

    bool recognises(std::span<const uint8_t> head) const override {
        return head.size() >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF;
    }

    DecodeError readInfo(ByteSource& source, int page, ImageInfo& info) const override {
        if (page != 0) return noSuchPage(page, 1);
        Session s(source, kHeaderChunkBytes);
        if (DecodeError error = openSession(s)) return error;
        info.width = static_cast<int>(s.cinfo.image_width);
        info.height = static_cast<int>(s.cinfo.image_height);
        info.colors = s.plan.colors;
        info.pages = 1;
        info.format = s.plan.format;
        readDensity(s.cinfo, info);
        return DecodeError::success();
    }

    DecodeError decode(ByteSource& source, int page, PageSink& sink,
                       const DecodeOptions& options) const override {
        if (page != 0) return noSuchPage(page, 1);
        Session s(source, kDecodeChunkBytes);
        s.wantProfile = true;
        if (DecodeError error = openSession(s)) return error;
        s.options = options;
        if (!runGuarded(s, prepareStep)) return sessionResult(s);
        s.colour = colourConverter(s);
        if (DecodeError error = allocateInkRows(s)) return error;

        DecodeError refusal;
        Raster* raster =
            sink.begin(static_cast<int>(s.cinfo.output_width),
                       static_cast<int>(s.cinfo.output_height), s.plan.format, refusal);
        if (!raster) {
            if (refusal.ok())
                refusal = makeError(ErrorCode::TooLarge, "the picture cannot be held");
            return refusal;
        }
        if (s.plan.format == PixelFormat::Indexed8) raster->palette = greyPalette(s);
        s.sink = &sink;
        s.raster = raster;
        runGuarded(s, decodeStep);
        return sessionResult(s);
    }

    const RegionCodec* regions() const override { return &jpegRegions(); }

    void scaledSize(const ImageInfo& info, const DecodeOptions& options, int& width,
                    int& height) const override {
        width = info.width;
        height = info.height;
        if (options.coverWidth <= 0 || options.coverHeight <= 0) return;
        for (int m = 1; m <= 8; ++m) {
            const int w = scaledDimension(info.width, m);
            const int h = scaledDimension(info.height, m);
            if (w >= options.coverWidth && h >= options.coverHeight) {
                width = w;
                height = h;
                return;
            }
        }
    }
};

}  // namespace

const Codec& jpegCodec() {
    // Never destroyed: decode workers may still use it while the program exits.
    static const JpegCodec& codec = *new JpegCodec;
    return codec;
}

}  // namespace oxim
