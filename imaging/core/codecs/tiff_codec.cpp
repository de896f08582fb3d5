// TIFF through libtiff. Every directory of the file is a page. The codec finds the page with its
// own walk along the directory chain (tiff_chain.h), opens it in libtiff through the source
// (tiff_io.h), reads what the page holds (tiff_page_layout.h) and how its profile converts its
// colours (tiff_page_colour.h), and decodes it (tiff_page_decoder.h), whole or in parts.
#include <tiffio.h>

#include <algorithm>
#include <string>

#include "../codec_registry.h"
#include "codec_errors.h"
#include "tiff_chain.h"
#include "tiff_io.h"
#include "tiff_page_colour.h"
#include "tiff_page_decoder.h"
#include "tiff_page_layout.h"
#include "tiff_part_rows.h"
#include "tiff_samples.h"

namespace oxim {
namespace {

// Why libtiff could not read the page's directory, in plainer words than its own where the walk
// saw the cause.
DecodeError directoryFailure(int page, const ChainReport& chain, const TiffFile& file) {
    if (file.sourceFailed()) return readFailed();
    if (chain.width == 0 || chain.height == 0) return invalidImageSize(chain.width, chain.height);
    if (chain.photometric == PHOTOMETRIC_PALETTE && !chain.hasColorMap)
        return makeError(ErrorCode::Corrupt, "palette image without a ColorMap");
    if (chain.valuesPastEnd) return chain.valuesPastEnd;
    return file.failure(ErrorCode::Corrupt,
                        "the directory of page " + std::to_string(page + 1) + " is damaged");
}

// libtiff reads an 8-bit palette page without a ColorMap as grey (or RGB) without a word; the
// page's own directory tells.
bool isPaletteWithoutColorMap(const ChainReport& chain, const PageLayout& layout) {
    return chain.photometric == PHOTOMETRIC_PALETTE && !chain.hasColorMap &&
           layout.photometric != PHOTOMETRIC_PALETTE;
}

// What the decoder of parts works on at once: a tile, or a strip across the page.
Size partUnit(TIFF* tif, const PageLayout& layout) {
    uint32_t width = layout.width, height = layout.height;
    if (layout.tiled) {
        TIFFGetField(tif, TIFFTAG_TILEWIDTH, &width);
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &height);
    } else {
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &height);
    }
    return {int(std::clamp<uint32_t>(width, 1, layout.width)),
            int(std::clamp<uint32_t>(height, 1, layout.height))};
}

// Kinds that go through libtiff's RGBA interface read every strip or tile they touch whole,
// into memory of libtiff's own.
DecodeError partsRefused(TIFF* tif, const PageLayout& layout, uint64_t workingLimit) {
    if (layout.kind != Kind::RgbaImage) return {};
    const uint64_t unit = layout.tiled ? TIFFTileSize64(tif) : TIFFStripSize64(tif);
    if (unit <= workingLimit) return {};
    return makeError(
        ErrorCode::TooLarge,
        "image too large: " + std::to_string(layout.width) + " x " + std::to_string(layout.height) +
            " needs " + formatBytes(unit) + (layout.tiled ? " for each tile" : " for each strip") +
            ", more than the limit of " + formatBytes(workingLimit) + " for a picture");
}

class TiffCodec final : public Codec, public RegionCodec {
  public:
    std::string_view name() const override { return "tiff"; }

    bool recognises(std::span<const uint8_t> head) const override {
        return head.size() >= 4 && TiffFile::hasTiffMagic(head.data());
    }

    DecodeError readInfo(ByteSource& source, int page, ImageInfo& info) const override {
        // One walk finds the page and counts them all.
        const ChainReport chain = walkChain(source, page, kMaxTiffPages, chains_);
        TiffFile file;
        PageLayout layout;
        if (DecodeError error = openPage(source, page, chain, file, layout)) return error;
        info.width = static_cast<int>(layout.width);
        info.height = static_cast<int>(layout.height);
        info.colors = layout.colors;
        info.format = layout.format;
        readAspect(file.get(), info);
        info.pages = chain.directories;
        return {};
    }

    DecodeError decode(ByteSource& source, int page, PageSink& sink,
                       const DecodeOptions& options) const override {
        (void)options;
        const ChainReport chain = walkChain(source, page, walkLimit(page), chains_);
        TiffFile file;
        PageLayout layout;
        if (DecodeError error = openPage(source, page, chain, file, layout)) return error;
        DecodeError error;
        Raster* raster = sink.begin(static_cast<int>(layout.width), static_cast<int>(layout.height),
                                    layout.format, error);
        if (!raster) return error;
        raster->palette = buildPalette(file.get(), layout);
        const PageColour colour = pageColour(file.get(), layout);
        if (colour.stage == ColourStage::Palette) colour.converter->convertPalette(raster->palette);
        return decodePage(file, layout, colour, *raster, sink);
    }

    const RegionCodec* regions() const override { return this; }

    DecodeError layout(ByteSource& source, int page, uint64_t workingLimit,
                       RegionLayout& out) const override {
        const ChainReport chain = walkChain(source, page, walkLimit(page), chains_);
        TiffFile file;
        PageLayout layout;
        if (DecodeError error = openPage(source, page, chain, file, layout)) return error;
        if (DecodeError error = partsRefused(file.get(), layout, workingLimit)) return error;
        out.width = static_cast<int>(layout.width);
        out.height = static_cast<int>(layout.height);
        out.format = layout.format;
        out.palette = buildPalette(file.get(), layout);
        const PageColour colour = pageColour(file.get(), layout);
        if (colour.stage == ColourStage::Palette) colour.converter->convertPalette(out.palette);
        out.maxShift = 0;
        out.unit = partUnit(file.get(), layout);
        return {};
    }

    DecodeError decodeRegion(ByteSource& source, int page, int shift, Rect area,
                             uint64_t workingLimit, RegionSink& sink) const override {
        if (shift != 0) return makeError(ErrorCode::Unsupported, "TIFF parts are not reduced");
        const ChainReport chain = walkChain(source, page, walkLimit(page), chains_);
        TiffFile file;
        PageLayout layout;
        if (DecodeError error = openPage(source, page, chain, file, layout)) return error;
        if (DecodeError error = partsRefused(file.get(), layout, workingLimit)) return error;
        if (area.width <= 0 || area.height <= 0 || area.x < 0 || area.y < 0 ||
            int64_t(area.x) + area.width > int64_t(layout.width) ||
            int64_t(area.y) + area.height > int64_t(layout.height))
            return makeError(ErrorCode::Corrupt, "the part asked for lies outside the picture");
        // From a whole byte of the file's rows, whatever the depth of its samples.
        const int left = area.x / 8 * 8;
        const Rect decoded{left, area.y, area.x + area.width - left, area.height};
        const PageColour colour = pageColour(file.get(), layout);
        TiffPartRows rows(layout.format, decoded, area.x - left, colour, sink);
        return decodePagePart(file, layout, colour, decoded, rows);
    }

  private:
    static int walkLimit(int page) { return page < kMaxTiffPages ? page + 1 : kMaxTiffPages; }

    // Opens `file` at page `page`, which `chain` found, and reads its layout. The chain must
    // outlive the file, which is served from the bytes the walk read.
    DecodeError openPage(ByteSource& source, int page, const ChainReport& chain, TiffFile& file,
                         PageLayout& layout) const {
        if (chain.headerBytes >= 4 && !TiffFile::hasTiffMagic(chain.header))
            return notFormat("TIFF");
        if (chain.broken) return chain.broken;
        if (page < 0 || chain.pageOffset == 0)
            return noSuchPage(page, walkChain(source, -1, kMaxTiffPages, chains_).directories);
        if (DecodeError error = file.open(source, chain.knownBytes())) return error;
        if (!file.readDirectory(chain.pageOffset)) return directoryFailure(page, chain, file);
        if (DecodeError error = analysePage(file.get(), layout)) {
            if (file.sourceFailed()) return readFailed();
            return error;
        }
        if (isPaletteWithoutColorMap(chain, layout))
            return makeError(ErrorCode::Corrupt, "palette image without a ColorMap");
        return {};
    }

    // What the walks learnt of the files paged through last; the codec's only state, shared by
    // every thread that decodes with it.
    mutable ChainCache chains_;
};

}  // namespace

const Codec& tiffCodec() {
    // Never destroyed: decode workers may still use it while the program exits.
    static const TiffCodec& codec = *new TiffCodec;
    return codec;
}

}  // namespace oxim
