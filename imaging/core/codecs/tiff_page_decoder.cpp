#include "tiff_page_decoder.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "codec_errors.h"
#include "row_reporter.h"
#include "tiff_samples.h"

namespace oxim {
namespace {

// Strips that decode to more than this are read row by row instead of into a scratch buffer.
constexpr uint64_t kMaxStripScratch = uint64_t(4) << 20;
// Strips of more rows than this are read row by row even when they could go straight into the
// raster, so that a single-strip picture still shows while it decodes.
constexpr uint32_t kMaxDirectStripRows = 256;
constexpr uint64_t kMaxTileScratch = uint64_t(64) << 20;
// Bands of the RGBA interface are kept below this many bytes of RGBA pixels.
constexpr uint64_t kMaxRgbaBand = uint64_t(4) << 20;

const char* strileName(const PageLayout& layout) {
    return layout.tiled ? "tile " : "strip ";
}

// Checks that strip or tile `index`, which begins at `row`, lies inside the data.
DecodeError checkStrile(const TiffFile& file, const PageLayout& layout, uint32_t index,
                        uint32_t row) {
    const char* what = strileName(layout);
    int err = 0;
    const uint64_t offset = TIFFGetStrileOffsetWithErr(file.get(), index, &err);
    const uint64_t bytes = err ? 0 : TIFFGetStrileByteCountWithErr(file.get(), index, &err);
    if (err)
        return file.failure(ErrorCode::Corrupt, std::string("the place of ") + what +
                                                    std::to_string(index) + " cannot be read");
    if (bytes == 0)
        return makeError(ErrorCode::Corrupt, std::string(what) + std::to_string(index) +
                                                 " has no data (at " + rowOf(row, layout.height) +
                                                 ")");
    if (offset >= file.size())
        return makeError(ErrorCode::Truncated, std::string(what) + std::to_string(index) +
                                                   " lies past the end of the file (at " +
                                                   rowOf(row, layout.height) + ")");
    if (file.size() - offset < bytes)
        return makeError(ErrorCode::Truncated, "truncated at " + rowOf(row, layout.height) + ": " +
                                                   what + std::to_string(index) +
                                                   " ends past the end of the file");
    return {};
}

uint32_t stripRows(const TiffFile& file, const PageLayout& layout) {
    uint32_t rows = layout.height;
    TIFFGetFieldDefaulted(file.get(), TIFFTAG_ROWSPERSTRIP, &rows);
    return std::clamp<uint32_t>(rows, 1, layout.height);
}

// Makes `buffer` hold `count` zeroed values.
template <typename T>
DecodeError allocate(std::vector<T>& buffer, uint64_t count) {
    try {
        buffer.assign(static_cast<size_t>(count), 0);
    } catch (const std::bad_alloc&) {
        return makeError(ErrorCode::OutOfMemory, "not enough memory for a TIFF decoding buffer");
    }
    return {};
}

// The rows of a whole page straight into its raster, reported as they become final.
class RasterRows final : public PageRows {
  public:
    RasterRows(Raster& raster, RowReporter& reporter) : raster_(raster), reporter_(reporter) {}
    uint8_t* row(uint32_t y) override { return raster_.row(static_cast<int>(y)); }
    bool done(uint32_t end, bool flush) override { return reporter_.rowsDone(int(end), flush); }
    Raster& raster() { return raster_; }

  private:
    Raster& raster_;
    RowReporter& reporter_;
};

// Strips or tiles decoded by libtiff and converted here, into the rows of the part decoded; for
// a whole page straight into the raster rows where the file's row layout already is the
// raster's.
class StripTileDecoder {
  public:
    // `raster` is the page's raster when `rows` are its rows (the whole page), else null.
    StripTileDecoder(TiffFile& file, const PageLayout& layout, const PageColour& colour, Rect area,
                     PageRows& rows, Raster* raster)
        : file_(file),
          tif_(file.get()),
          layout_(layout),
          colour_(colour),
          area_(area),
          rows_(rows),
          raster_(raster) {
        if (layout.kind == Kind::PaletteAlpha) colourMap_ = readColourMap(tif_, layout.bits);
        if (layout.kind == Kind::Lab) lab_ = labConversion(tif_);
    }

    DecodeError run() { return layout_.tiled ? decodeTiles() : decodeStrips(); }

  private:
    // The shape of the rows libtiff hands over: the page's, or a single plane's.
    RowShape rowShape() const {
        const bool onePlane = layout_.separatePlanes;
        RowShape shape{layout_.kind,
                       layout_.bits,
                       onePlane ? 1 : layout_.samples,
                       layout_.alpha,
                       layout_.associatedAlpha,
                       colourMap_.data(),
                       &lab_};
        if (colour_.stage == ColourStage::Inks) shape.inks = colour_.converter.get();
        return shape;
    }

    bool usesPlanes() const { return layout_.separatePlanes && layout_.planesUsed > 1; }

    // The bytes the converters read for a row of `pixels`; libtiff's row must hold as many.
    uint64_t convertedRowBytes(uint32_t pixels) const {
        const uint64_t samples = layout_.separatePlanes ? 1 : layout_.samples;
        return (uint64_t(pixels) * samples * layout_.bits + 7) / 8;
    }

    DecodeError rowSizeMismatch(uint64_t rowBytes, uint32_t pixels) const {
        return makeError(ErrorCode::Corrupt, "rows of " + std::to_string(rowBytes) +
                                                 " bytes cannot hold " + std::to_string(pixels) +
                                                 " pixels of this layout");
    }

    // Whether decoded rows already are raster rows (bar the row padding).
    bool rowsAreRasterRows() const {
        if (layout_.separatePlanes && layout_.planesUsed > 1) return false;
        const int samples = layout_.separatePlanes ? 1 : layout_.samples;
        switch (layout_.kind) {
            case Kind::Bilevel:
                return true;
            case Kind::Indexed:
                return layout_.bits == 8 && samples == 1;
            case Kind::Rgb:
                return layout_.bits == 8 && (samples == 3 || (samples == 4 && layout_.alpha == 3));
            default:
                return false;
        }
    }

    DecodeError readFailure(uint32_t index, uint32_t row) const {
        if (file_.sourceFailed()) return readFailed("at " + rowOf(row, layout_.height));
        return file_.failure(ErrorCode::Corrupt, std::string("corrupt data in ") +
                                                     strileName(layout_) + std::to_string(index) +
                                                     " at " + rowOf(row, layout_.height));
    }

    // Decodes strip or tile `index`, which begins at `row`, into `buffer`.
    DecodeError readStrile(uint32_t index, uint32_t row, uint8_t* buffer, uint64_t bytes) {
        if (DecodeError error = checkStrile(file_, layout_, index, row)) return error;
        file_.clearError();
        const auto read = layout_.tiled ? TIFFReadEncodedTile : TIFFReadEncodedStrip;
        if (read(tif_, index, buffer, static_cast<tmsize_t>(bytes)) < 0)
            return readFailure(index, row);
        return {};
    }

    // Rows decoded packed (`packed` bytes each) at the start of `count` raster rows from `row`
    // are moved to their own rows; the last moves first so no row is overwritten before it moves.
    void spreadRows(uint32_t row, uint32_t count, uint64_t packed) {
        const size_t stride = raster_->stride();
        if (packed == stride) return;
        uint8_t* base = raster_->row(static_cast<int>(row));
        for (uint32_t r = count; r-- > 1;)
            std::memmove(base + r * stride, base + r * packed, packed);
    }

    void finishDirectRows(uint32_t row, uint32_t count) {
        if (layout_.alpha < 0 || !layout_.associatedAlpha) return;
        const RowShape shape = rowShape();
        for (uint32_t r = 0; r < count; ++r) {
            uint8_t* line = rows_.row(row + r);
            convertRow(shape, line, line, layout_.width);
        }
    }

    DecodeError decodeStrips() {
        const uint32_t rowsPerStrip = stripRows(file_, layout_);
        const uint64_t scanline = TIFFScanlineSize64(tif_);
        if (scanline == 0)
            return file_.failure(ErrorCode::Corrupt, "the row size cannot be computed");
        if (scanline < convertedRowBytes(layout_.width))
            return rowSizeMismatch(scanline, layout_.width);
        const uint64_t stripBytes = scanline * rowsPerStrip;
        // Straight into the raster only when the rows are its own, whole.
        const bool direct = raster_ && rowsAreRasterRows() && scanline <= raster_->stride();
        if (direct && rowsPerStrip <= kMaxDirectStripRows)
            return decodeStripsDirect(rowsPerStrip, scanline);
        if (stripBytes > kMaxStripScratch || (direct && rowsPerStrip > kMaxDirectStripRows))
            return decodeScanlines(scanline, direct);
        return decodeStripsBuffered(rowsPerStrip, scanline);
    }

    DecodeError decodeStripsDirect(uint32_t rowsPerStrip, uint64_t scanline) {
        for (uint32_t row = 0, strip = 0; row < layout_.height; row += rowsPerStrip, ++strip) {
            const uint32_t count = std::min(rowsPerStrip, layout_.height - row);
            uint8_t* target = raster_->row(static_cast<int>(row));
            if (DecodeError error = readStrile(strip, row, target, scanline * count)) return error;
            spreadRows(row, count, scanline);
            finishDirectRows(row, count);
            if (!rows_.done(row + count, true)) return cancelled();
        }
        return {};
    }

    DecodeError decodeStripsBuffered(uint32_t rowsPerStrip, uint64_t scanline) {
        std::vector<uint8_t> scratch;
        if (DecodeError error = allocate(scratch, scanline * rowsPerStrip)) return error;
        const RowShape shape = rowShape();
        const int planes = usesPlanes() ? layout_.planesUsed : 1;
        const uint64_t offset = sourceOffset(left());
        for (uint32_t row = top() / rowsPerStrip * rowsPerStrip; row < bottom();
             row += rowsPerStrip) {
            const uint32_t count = std::min(rowsPerStrip, layout_.height - row);
            // The strip's rows that the area takes.
            const uint32_t first = std::max(row, top()), end = std::min(row + count, bottom());
            for (int plane = 0; plane < planes; ++plane) {
                const uint32_t strip = TIFFComputeStrip(tif_, row, uint16_t(plane));
                if (DecodeError error = readStrile(strip, row, scratch.data(), scanline * count))
                    return error;
                for (uint32_t r = first; r < end; ++r) {
                    const uint8_t* src = scratch.data() + (r - row) * scanline + offset;
                    uint8_t* dst = rows_.row(r);
                    if (usesPlanes())
                        applyPlaneRow(shape, plane, plane == planes - 1, src, dst, width());
                    else
                        convertRow(shape, src, dst, width());
                }
            }
            if (!rows_.done(end, true)) return cancelled();
        }
        return {};
    }

    // Row by row, for strips too large to buffer. Planes are read one after the other, so with
    // separate planes the rows become final while the last plane is read.
    DecodeError decodeScanlines(uint64_t scanline, bool direct) {
        std::vector<uint8_t> scratch;
        if (!direct)
            if (DecodeError error = allocate(scratch, scanline)) return error;
        const RowShape shape = rowShape();
        const int planes = usesPlanes() ? layout_.planesUsed : 1;
        const uint32_t rowsPerStrip = stripRows(file_, layout_);
        const uint64_t offset = sourceOffset(left());
        // A compressed strip is read from its first row on: its codec cannot seek.
        const uint32_t start = top() / rowsPerStrip * rowsPerStrip;
        for (int plane = 0; plane < planes; ++plane) {
            const bool last = plane == planes - 1;
            for (uint32_t row = start; row < bottom(); ++row) {
                uint8_t* dst = row < top() ? nullptr : rows_.row(row);
                uint8_t* buffer = direct ? dst : scratch.data();
                const uint32_t strip = TIFFComputeStrip(tif_, row, uint16_t(plane));
                if (row % rowsPerStrip == 0)
                    if (DecodeError error = checkStrile(file_, layout_, strip, row)) return error;
                file_.clearError();
                if (TIFFReadScanline(tif_, buffer, row, uint16_t(plane)) < 0)
                    return readFailure(strip, row);
                if (!dst) continue;
                if (usesPlanes())
                    applyPlaneRow(shape, plane, last, buffer + offset, dst, width());
                else if (direct)
                    finishDirectRows(row, 1);
                else
                    convertRow(shape, buffer + offset, dst, width());
                const uint32_t done = row + 1;
                if (last && !rows_.done(done, done == bottom())) return cancelled();
            }
        }
        return {};
    }

    DecodeError decodeTiles() {
        uint32_t tileWidth = 0, tileHeight = 0;
        TIFFGetField(tif_, TIFFTAG_TILEWIDTH, &tileWidth);
        TIFFGetField(tif_, TIFFTAG_TILELENGTH, &tileHeight);
        if (tileWidth == 0 || tileHeight == 0)
            return makeError(ErrorCode::Corrupt, "invalid tile size " + std::to_string(tileWidth) +
                                                     " x " + std::to_string(tileHeight));
        if (layout_.bits < 8 && tileWidth % 8 != 0)
            return unsupportedTiff("tiles " + std::to_string(tileWidth) +
                                   " pixels wide with bit-packed samples");
        const uint64_t tileBytes = TIFFTileSize64(tif_);
        const uint64_t tileRowBytes = TIFFTileRowSize64(tif_);
        if (tileBytes == 0 || tileRowBytes == 0 || tileRowBytes * tileHeight > tileBytes)
            return file_.failure(ErrorCode::Corrupt, "the tile size cannot be computed");
        if (tileRowBytes < convertedRowBytes(tileWidth))
            return rowSizeMismatch(tileRowBytes, tileWidth);
        if (tileBytes > kMaxTileScratch)
            return unsupportedTiff("tiles of " + std::to_string(tileWidth) + " x " +
                                   std::to_string(tileHeight) + " pixels are too large");
        std::vector<uint8_t> scratch;
        if (DecodeError error = allocate(scratch, tileBytes)) return error;

        const RowShape shape = rowShape();
        const int planes = usesPlanes() ? layout_.planesUsed : 1;
        const uint32_t right = left() + width();
        for (uint32_t row = top() / tileHeight * tileHeight; row < bottom(); row += tileHeight) {
            const uint32_t first = std::max(row, top());
            const uint32_t end = std::min({row + tileHeight, layout_.height, bottom()});
            for (int plane = 0; plane < planes; ++plane) {
                for (uint32_t column = left() / tileWidth * tileWidth; column < right;
                     column += tileWidth) {
                    // The tile's columns that the area takes.
                    const uint32_t from = std::max(column, left());
                    const uint32_t columns =
                        std::min({column + tileWidth, layout_.width, right}) - from;
                    const uint32_t tile = TIFFComputeTile(tif_, column, row, 0, uint16_t(plane));
                    if (DecodeError error = readStrile(tile, row, scratch.data(), tileBytes))
                        return error;
                    const uint64_t in = sourceOffset(from - column);
                    const size_t out = pixelOffset(layout_.format, from - left());
                    for (uint32_t r = first; r < end; ++r) {
                        const uint8_t* src = scratch.data() + (r - row) * tileRowBytes + in;
                        uint8_t* dst = rows_.row(r) + out;
                        if (usesPlanes())
                            applyPlaneRow(shape, plane, plane == planes - 1, src, dst, columns);
                        else
                            convertRow(shape, src, dst, columns);
                    }
                }
            }
            if (!rows_.done(end, true)) return cancelled();
        }
        return {};
    }

    // Rows of the area: [top(), bottom()); columns from the area's left edge.
    uint32_t top() const { return uint32_t(area_.y); }
    uint32_t bottom() const { return uint32_t(area_.y + area_.height); }
    uint32_t left() const { return uint32_t(area_.x); }
    uint32_t width() const { return uint32_t(area_.width); }
    // Where the area's left column begins in a decoded row (a whole byte: see decodePagePart).
    uint64_t sourceOffset(uint32_t pixels) const {
        const uint64_t samples = layout_.separatePlanes ? 1 : layout_.samples;
        return uint64_t(pixels) * samples * layout_.bits / 8;
    }

    TiffFile& file_;
    TIFF* tif_;
    const PageLayout& layout_;
    const PageColour& colour_;
    Rect area_;
    PageRows& rows_;
    Raster* raster_;
    std::vector<uint32_t> colourMap_;  // PaletteAlpha only
    LabToSrgb lab_;                    // Lab only
};

// Kinds libtiff alone turns into colour, through its RGBA image interface band by band.
class RgbaImageDecoder {
  public:
    RgbaImageDecoder(TiffFile& file, const PageLayout& layout, Rect area, PageRows& rows)
        : file_(file), tif_(file.get()), layout_(layout), area_(area), rows_(rows) {}

    DecodeError run() {
        char message[1024] = {};
        TIFFRGBAImage image{};
        file_.clearError();
        if (!TIFFRGBAImageBegin(&image, tif_, 1, message)) {
            // Begin may have allocated part of its state before failing.
            TIFFRGBAImageEnd(&image);
            return unsupportedTiff(message[0] ? message : "unknown layout");
        }
        std::unique_ptr<TIFFRGBAImage, void (*)(TIFFRGBAImage*)> guard(&image, TIFFRGBAImageEnd);
        // Rows come in the order the file stores them, as in the other paths.
        image.req_orientation = image.orientation;
        // Bands span the page and start where they do for the whole page: libtiff's readers
        // of subsampled and old-style JPEG data give other pixels from other offsets.
        const uint32_t top = uint32_t(area_.y), bottom = uint32_t(area_.y + area_.height);
        const uint32_t bandRows = rowsPerBand();
        std::vector<uint32_t> band;
        if (DecodeError error = allocate(band, uint64_t(layout_.width) * bandRows)) return error;
        const uint32_t unitRows = rowsPerUnit();
        const uint32_t unitTop = top / unitRows * unitRows;
        for (uint32_t row = unitTop + (top - unitTop) / bandRows * bandRows, rows = 0; row < bottom;
             row += rows) {
            // A band never crosses a strip or tile row, so checking where it starts covers it.
            rows = std::min({bandRows, layout_.height - row, unitRows - row % unitRows});
            if (row % unitRows == 0 || row <= top)
                if (DecodeError error = checkBandStriles(row)) return error;
            image.row_offset = static_cast<int>(row);
            image.col_offset = 0;
            file_.clearError();
            if (!TIFFRGBAImageGet(&image, band.data(), layout_.width, rows))
                return file_.failure(ErrorCode::Corrupt,
                                     "corrupt data at " + rowOf(row, layout_.height));
            const uint32_t first = std::max(row, top), end = std::min(row + rows, bottom);
            for (uint32_t r = first; r < end; ++r)
                storeRgbaRow(band.data() + size_t(r - row) * layout_.width + uint32_t(area_.x),
                             rows_.row(r));
            if (!rows_.done(end, true)) return cancelled();
        }
        return {};
    }

  private:
    // Rows of a strip, or of a row of tiles.
    uint32_t rowsPerUnit() const {
        if (!layout_.tiled) return stripRows(file_, layout_);
        uint32_t unit = 0;
        TIFFGetField(tif_, TIFFTAG_TILELENGTH, &unit);
        return std::clamp<uint32_t>(unit, 1, layout_.height);
    }

    // Every strip or tile (of every plane) that holds `row` lies inside the data.
    DecodeError checkBandStriles(uint32_t row) const {
        const int planes = layout_.separatePlanes ? layout_.samples : 1;
        uint32_t tileWidth = layout_.width;
        if (layout_.tiled) TIFFGetField(tif_, TIFFTAG_TILEWIDTH, &tileWidth);
        tileWidth = std::max<uint32_t>(tileWidth, 1);
        for (int plane = 0; plane < planes; ++plane) {
            for (uint32_t column = 0; column < layout_.width; column += tileWidth) {
                const uint32_t index = layout_.tiled
                                           ? TIFFComputeTile(tif_, column, row, 0, uint16_t(plane))
                                           : TIFFComputeStrip(tif_, row, uint16_t(plane));
                if (DecodeError error = checkStrile(file_, layout_, index, row)) return error;
                if (!layout_.tiled) break;
            }
        }
        return {};
    }

    // Rows per band of the RGBA interface: whole strips or tile rows where they are small, so
    // each is decoded once; else a slice, which libtiff decodes again from the strip's start.
    uint32_t rowsPerBand() const {
        const uint32_t unit = rowsPerUnit();
        const uint64_t rowBytes = uint64_t(layout_.width) * 4;
        if (rowBytes * unit <= kMaxRgbaBand) return unit;
        uint16_t horizontal = 1, vertical = 1;
        TIFFGetFieldDefaulted(tif_, TIFFTAG_YCBCRSUBSAMPLING, &horizontal, &vertical);
        const uint32_t step = std::clamp<uint32_t>(vertical, 1, 4);
        const uint64_t rows = std::max<uint64_t>(1, kMaxRgbaBand / rowBytes);
        return static_cast<uint32_t>(std::max<uint64_t>(step, rows / step * step));
    }

    void storeRgbaRow(const uint32_t* src, uint8_t* dst) const {
        for (uint32_t x = 0; x < uint32_t(area_.width); ++x) {
            const uint32_t abgr = src[x];
            switch (layout_.format) {
                case PixelFormat::Indexed8:
                    dst[x] = uint8_t(TIFFGetR(abgr));
                    break;
                case PixelFormat::Rgb24:
                    dst[3 * x] = uint8_t(TIFFGetR(abgr));
                    dst[3 * x + 1] = uint8_t(TIFFGetG(abgr));
                    dst[3 * x + 2] = uint8_t(TIFFGetB(abgr));
                    break;
                default: {
                    // The interface hands out premultiplied colour whatever the file stored.
                    uint8_t* px = dst + 4 * size_t(x);
                    px[3] = uint8_t(TIFFGetA(abgr));
                    px[0] = unpremultiply(uint8_t(TIFFGetR(abgr)), px[3]);
                    px[1] = unpremultiply(uint8_t(TIFFGetG(abgr)), px[3]);
                    px[2] = unpremultiply(uint8_t(TIFFGetB(abgr)), px[3]);
                    break;
                }
            }
        }
    }

    TiffFile& file_;
    TIFF* tif_;
    const PageLayout& layout_;
    Rect area_;
    PageRows& rows_;
};

// Decodes `area` through the decoder the page's kind asks for.
DecodeError decodeArea(TiffFile& file, const PageLayout& layout, const PageColour& colour,
                       Rect area, PageRows& rows, Raster* raster) {
    if (layout.kind == Kind::RgbaImage) return RgbaImageDecoder(file, layout, area, rows).run();
    return StripTileDecoder(file, layout, colour, area, rows, raster).run();
}

}  // namespace

DecodeError decodePage(TiffFile& file, const PageLayout& layout, const PageColour& colour,
                       Raster& raster, PageSink& sink) {
    RowsInColour coloured(sink, raster, colour);
    RowReporter reporter(coloured, static_cast<int>(layout.height));
    RasterRows rows(raster, reporter);
    const Rect page{0, 0, int(layout.width), int(layout.height)};
    return decodeArea(file, layout, colour, page, rows, &raster);
}

DecodeError decodePagePart(TiffFile& file, const PageLayout& layout, const PageColour& colour,
                           Rect area, PageRows& rows) {
    return decodeArea(file, layout, colour, area, rows, nullptr);
}

}  // namespace oxim
