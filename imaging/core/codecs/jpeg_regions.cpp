#include "jpeg_regions.h"

#include <algorithm>
#include <new>
#include <string>

#include "codec_errors.h"
#include "jpeg_session.h"

namespace oxim {
namespace {

using namespace jpeg;

// A session decoding one region: the request, and where libjpeg's crop put the rows.
struct RegionRun : Session {
    RegionRun(ByteSource& source, Rect wanted, RegionSink& to)
        : Session(source, kDecodeChunkBytes), area(wanted), regionSink(to) {}

    Rect area;
    RegionSink& regionSink;
    uint64_t workingLimit = 0;
    JDIMENSION cropX = 0;  // the first column libjpeg decodes, and how many
    JDIMENSION cropWidth = 0;
    std::vector<uint8_t> band;  // kRowsPerRead rows of the crop in the page's format
    size_t bandStride = 0;
};

RegionRun& runOf(Session& s) {
    return static_cast<RegionRun&>(s);
}

int bytesPerPixel(const Session& s) {
    return s.plan.format == PixelFormat::Indexed8 ? 1 : 3;
}

// Columns of one row of blocks at the output scale: the step libjpeg aligns a crop to.
int imcuWidth(const jpeg_decompress_struct& c) {
#if JPEG_LIB_VERSION >= 70
    const int blockColumns = c.min_DCT_h_scaled_size;
#else
    const int blockColumns = c.min_DCT_scaled_size;
#endif
    return std::max(1, c.max_h_samp_factor * std::max(1, blockColumns));
}

DecodeError coefficientsTooLarge(const jpeg_decompress_struct& c, uint64_t limit) {
    return makeError(ErrorCode::TooLarge, "image too large: " + std::to_string(c.image_width) +
                                              " x " + std::to_string(c.image_height) +
                                              " progressive JPEG needs " +
                                              formatBytes(coefficientBytes(c)) +
                                              " for its coefficients, more than the limit of " +
                                              formatBytes(limit) + " for a picture");
}

// ---- Steps run under the guard (trivially destructible locals only) --------------------------

// Starts the decompressor and crops its rows to the area and a row of blocks on each side:
// libjpeg's smooth chroma upsampling takes the edge of a crop for the edge of the picture.
void startStep(Session& s) {
    RegionRun& r = runOf(s);
    j_decompress_ptr c = &s.cinfo;
    c->mem->max_memory_to_use =
        static_cast<long>(std::min(r.workingLimit + kWorkingMemorySlack, kWorkingMemoryCap));
    jpeg_start_decompress(c);
    const int margin = imcuWidth(*c);
    const int64_t left = std::max<int64_t>(0, int64_t(r.area.x) - margin);
    const int64_t right =
        std::min<int64_t>(c->output_width, int64_t(r.area.x) + r.area.width + margin);
    r.cropX = JDIMENSION(left);
    r.cropWidth = JDIMENSION(right - left);
    if (r.cropX > 0 || r.cropWidth < c->output_width) jpeg_crop_scanline(c, &r.cropX, &r.cropWidth);
}

// Skips to a row of blocks above the area, so that the area's first rows are decoded with the
// rows above them as in the whole picture, then hands over the area's rows band by band.
void readStep(Session& s) {
    RegionRun& r = runOf(s);
    j_decompress_ptr c = &s.cinfo;
    const JDIMENSION top = JDIMENSION(std::max(0, r.area.y - rowsPerImcuRow(*c)));
    if (top > 0) jpeg_skip_scanlines(c, top);
    const JDIMENSION end = JDIMENSION(r.area.y + r.area.height);
    const size_t offset = size_t(r.area.x - int(r.cropX)) * size_t(bytesPerPixel(s));
    JSAMPROW rows[kRowsPerRead];
    beginOutputPass(s);
    while (c->output_scanline < end) {
        const JDIMENSION first = c->output_scanline;
        const JDIMENSION count = std::min<JDIMENSION>(kRowsPerRead, end - first);
        for (JDIMENSION i = 0; i < count; ++i)
            rows[i] = s.plan.fromCmyk ? s.inkRows.data() + i * inkStride(s)
                                      : r.band.data() + i * r.bandStride;
        JDIMENSION got = 0;
        while (got < count) {
            const JDIMENSION read = jpeg_read_scanlines(c, rows + got, count - got);
            if (read == 0) haltSession(s, Halt::Stalled);
            got += read;
        }
        if (s.plan.fromCmyk) {
            inkRowsToRgb(s, int(got), r.band.data(), r.bandStride);
        } else if (s.colour && s.plan.format == PixelFormat::Rgb24) {
            s.colour->convertRows(r.band.data(), r.bandStride, r.band.data(), r.bandStride,
                                  int(r.cropWidth), int(got));
        }
        // Rows of the margin above the area are decoded for their context only.
        const JDIMENSION skip = first < JDIMENSION(r.area.y) ? JDIMENSION(r.area.y) - first : 0;
        if (skip < got &&
            !r.regionSink.rows(int(first + skip) - r.area.y, int(got - skip),
                               r.band.data() + skip * r.bandStride + offset, r.bandStride))
            haltSession(s, Halt::Cancelled);
        if (isPastTheData(s)) haltSession(s, Halt::DataEnded);
    }
}

DecodeError allocateBand(RegionRun& r) {
    try {
        r.bandStride = size_t(r.cropWidth) * size_t(bytesPerPixel(r));
        r.band.assign(r.bandStride * kRowsPerRead, 0);
    } catch (const std::bad_alloc&) {
        return makeError(ErrorCode::OutOfMemory, "not enough memory to decode the JPEG");
    }
    return allocateInkRows(r);  // as wide as the crop, which is libjpeg's output width now
}

class JpegRegions final : public RegionCodec {
  public:
    DecodeError layout(ByteSource& source, int page, uint64_t workingLimit,
                       RegionLayout& out) const override {
        if (page != 0) return noSuchPage(page, 1);
        Session s(source, kHeaderChunkBytes);
        s.wantProfile = true;
        if (DecodeError error = openSession(s)) return error;
        if (jpeg_has_multiple_scans(&s.cinfo) && coefficientBytes(s.cinfo) > workingLimit)
            return coefficientsTooLarge(s.cinfo, workingLimit);
        out.width = static_cast<int>(s.cinfo.image_width);
        out.height = static_cast<int>(s.cinfo.image_height);
        out.format = s.plan.format;
        s.colour = colourConverter(s);
        out.palette =
            s.plan.format == PixelFormat::Indexed8 ? greyPalette(s) : std::vector<uint32_t>();
        out.maxShift = 3;
        out.unit = {out.width, s.cinfo.max_v_samp_factor * DCTSIZE};
        return DecodeError::success();
    }

    DecodeError decodeRegion(ByteSource& source, int page, int shift, Rect area,
                             uint64_t workingLimit, RegionSink& sink) const override {
        if (page != 0) return noSuchPage(page, 1);
        if (shift < 0 || shift > 3)
            return makeError(ErrorCode::Unsupported, "JPEG parts reduce by 1/8 at most");
        RegionRun r(source, area, sink);
        r.wantProfile = true;
        r.workingLimit = workingLimit;
        if (DecodeError error = openSession(r)) return error;
        if (jpeg_has_multiple_scans(&r.cinfo) && coefficientBytes(r.cinfo) > workingLimit)
            return coefficientsTooLarge(r.cinfo, workingLimit);
        r.scaleNum = 8 >> shift;
        if (!runGuarded(r, setOutputStep)) return sessionResult(r);
        if (area.width <= 0 || area.height <= 0 || area.x < 0 || area.y < 0 ||
            int64_t(area.x) + area.width > int64_t(r.cinfo.output_width) ||
            int64_t(area.y) + area.height > int64_t(r.cinfo.output_height))
            return makeError(ErrorCode::Corrupt, "the part asked for lies outside the picture");
        r.colour = colourConverter(r);
        if (!runGuarded(r, startStep)) return sessionResult(r);
        if (DecodeError error = allocateBand(r)) return error;
        runGuarded(r, readStep);
        return sessionResult(r);
    }
};

}  // namespace

const RegionCodec& jpegRegions() {
    static const JpegRegions regions;
    return regions;
}

}  // namespace oxim
