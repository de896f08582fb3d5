// PC Paint / Pictor pictures (.pic): a 17-byte header (or an older 11-byte one), an optional
// palette, then the pixels either unpacked or in run-length packed blocks.
//
// Layout as this decoder reads it:
//   header   word 0x1234, width, height, x offset, y offset; byte plane info (low nibble: bits a
//            pixel in each plane, high nibble: planes - 1); byte 0xFF when the extended header
//            follows: byte video mode, word palette type, word palette size, palette bytes.
//            Without the 0xFF mark the header ends after the plane info byte.
//   data     word block count; 0: the pixel stream follows unpacked. Else each block is a word
//            size (counting its 5-byte header), a word unpacked size, a run marker byte and
//            run-length data: marker, count byte (0: a count word follows), value; any other
//            byte is itself.
//   pixels   one continuous stream: every row of plane 0, then plane 1..., rows bottom-up and
//            padded to whole bytes, packed pixels most significant bits first; plane p holds
//            bit p of the colour index.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "../byte_reader.h"
#include "../codec_registry.h"
#include "codec_errors.h"
#include "row_reporter.h"
#include "sequential_reader.h"
#include "standard_palettes.h"

namespace oxim {
namespace {

constexpr uint16_t kMagic = 0x1234;
constexpr size_t kOldHeaderBytes = 11;
constexpr size_t kHeaderBytes = 17;
constexpr uint8_t kExtendedMark = 0xFF;
constexpr size_t kBlockHeaderBytes = 5;

enum PaletteType : uint16_t {
    kNoPalette = 0,
    kCgaPalette = 1,   // palette number and background colour
    kPcjrPalette = 2,  // one CGA colour number an index
    kEgaPalette = 3,   // one 6-bit EGA colour an index
    kVgaPalette = 4,   // 6-bit red, green, blue triples
};

// The CGA palette numbers 0..5: the three sets, then the same in light colours.
constexpr unsigned kCgaPaletteNumbers = 6;
constexpr unsigned kCgaDefaultNumber = 4;  // what the BIOS sets for 320 x 200 in 4 colours

std::vector<uint32_t> cgaPaletteNumbered(unsigned number, unsigned background) {
    return cgaFourColours(CgaSet(number % 3), number >= 3, background);
}

// Without a palette the picture shows in the colours its display mode starts with; the colour
// count tells the mode family apart (2: monochrome modes, 4: CGA, 8/16: CGA/EGA, 256: VGA).
std::vector<uint32_t> defaultPalette(int colours) {
    switch (colours) {
        case 2:
            return {kOpaqueBlack, kOpaqueWhite};
        case 4:
            return cgaPaletteNumbered(kCgaDefaultNumber, 0);
        case 256:
            return vgaDefaultPalette();
        default:
            return {kCgaColours.begin(), kCgaColours.begin() + colours};
    }
}

std::string colourWord(int colours) {
    return std::to_string(colours) + "-colour";
}

DecodeError shortPalette(size_t entries, int colours) {
    return makeError(ErrorCode::Corrupt, "palette has " + std::to_string(entries) +
                                             " entries, the image needs " +
                                             std::to_string(colours));
}

DecodeError cgaPalette(std::span<const uint8_t> data, int colours, std::vector<uint32_t>& out) {
    if (colours > 4)
        return makeError(ErrorCode::Corrupt,
                         "a CGA palette cannot colour a " + colourWord(colours) + " image");
    if (data.size() < 2)
        return makeError(ErrorCode::Corrupt, std::string("CGA palette has ") +
                                                 (data.empty() ? "no bytes" : "1 byte") +
                                                 ", it needs 2");
    const unsigned set = data[0];
    const unsigned background = data[1] & 15;
    if (colours == 2) {
        // CGA's 2-colour mode draws in the colour the border register names, on black.
        out = {kOpaqueBlack, kCgaColours[background]};
        return {};
    }
    if (set >= kCgaPaletteNumbers)
        return makeError(ErrorCode::Corrupt,
                         "CGA palette number " + std::to_string(set) + " is not one of 0 to 5");
    out = cgaPaletteNumbered(set, background);
    return {};
}

DecodeError buildPalette(uint16_t type, std::span<const uint8_t> data, int colours,
                         std::vector<uint32_t>& out) {
    out.clear();
    switch (type) {
        case kNoPalette:
            out = defaultPalette(colours);
            return {};
        case kCgaPalette:
            return cgaPalette(data, colours, out);
        case kPcjrPalette:
        case kEgaPalette: {
            const size_t entries = std::min<size_t>(data.size(), 16);
            if (entries < size_t(colours)) return shortPalette(entries, colours);
            for (int i = 0; i < colours; ++i)
                out.push_back(type == kPcjrPalette ? kCgaColours[data[i] & 15]
                                                   : egaColour(data[i]));
            return {};
        }
        case kVgaPalette: {
            const size_t entries = std::min<size_t>(data.size() / 3, 256);
            if (entries < size_t(colours)) return shortPalette(entries, colours);
            for (int i = 0; i < colours; ++i)
                out.push_back(vgaColour(data[3 * i], data[3 * i + 1], data[3 * i + 2]));
            return {};
        }
        default:
            return makeError(ErrorCode::Unsupported,
                             "unsupported PIC palette type " + std::to_string(type));
    }
}

struct PicHeader {
    int width = 0;
    int height = 0;
    int bitsPerPlane = 0;
    int planes = 0;
    uint64_t dataOffset = 0;  // where the block count word lies
    std::vector<uint32_t> palette;

    int totalBits() const { return bitsPerPlane * planes; }
    int colours() const { return 1 << totalBits(); }
    size_t rowBytes() const { return (size_t(width) * size_t(bitsPerPlane) + 7) / 8; }
    PixelFormat format() const {
        return totalBits() == 1 ? PixelFormat::Bilevel : PixelFormat::Indexed8;
    }
};

bool plausiblePlaneInfo(uint8_t planeInfo) {
    const int bits = planeInfo & 15;
    return bits >= 1 && bits <= 8 && (planeInfo >> 4) < 8;
}

DecodeError checkLayout(int bits, int planes) {
    const bool packed = planes == 1 && (bits == 1 || bits == 2 || bits == 4 || bits == 8);
    const bool planar = bits == 1 && planes >= 2 && planes <= 4;
    if (packed || planar) return {};
    return makeError(ErrorCode::Unsupported, "unsupported PIC layout: " + std::to_string(planes) +
                                                 (planes == 1 ? " plane of " : " planes of ") +
                                                 std::to_string(bits) +
                                                 (bits == 1 ? " bit" : " bits"));
}

DecodeError truncatedHeader(int64_t got, size_t need) {
    return makeError(ErrorCode::Truncated, "truncated in the header: " + std::to_string(got) +
                                               " of " + std::to_string(need) + " bytes");
}

DecodeError readHeader(ByteSource& source, PicHeader& header) {
    uint8_t head[kHeaderBytes] = {};
    const int64_t got = readFully(source, 0, head, sizeof head);
    if (got < 0) return readFailed();
    if (got < 2 || (head[0] | (head[1] << 8)) != kMagic) return notFormat("PIC");
    if (size_t(got) < kOldHeaderBytes) return truncatedHeader(got, kOldHeaderBytes);
    const bool extended = size_t(got) > kOldHeaderBytes && head[kOldHeaderBytes] == kExtendedMark;
    if (extended && size_t(got) < kHeaderBytes) return truncatedHeader(got, kHeaderBytes);

    ByteReader reader(std::span<const uint8_t>(head, size_t(got)), 2);
    header.width = reader.u16le();
    header.height = reader.u16le();
    reader.skip(4);  // where the picture sat on the screen
    const uint8_t planeInfo = reader.u8();
    header.bitsPerPlane = planeInfo & 15;
    header.planes = (planeInfo >> 4) + 1;
    if (header.width == 0 || header.height == 0)
        return invalidImageSize(header.width, header.height);
    if (DecodeError error = checkLayout(header.bitsPerPlane, header.planes)) return error;

    uint16_t paletteType = kNoPalette;
    std::vector<uint8_t> paletteData;
    header.dataOffset = kOldHeaderBytes;
    if (extended) {
        reader.skip(2);  // the mark and the video mode, which the bit depth already implies
        paletteType = reader.u16le();
        paletteData.resize(reader.u16le());
        const int64_t n = readFully(source, kHeaderBytes, paletteData.data(), paletteData.size());
        if (n < 0) return readFailed();
        if (size_t(n) < paletteData.size())
            return makeError(ErrorCode::Truncated,
                             "truncated in the palette: " + std::to_string(n) + " of " +
                                 std::to_string(paletteData.size()) + " bytes");
        header.dataOffset = kHeaderBytes + paletteData.size();
    }
    return buildPalette(paletteType, paletteData, header.colours(), header.palette);
}

// Takes the unpacked pixel stream in file order and spreads each finished row into the raster,
// reporting every row. Each plane is one pass: after plane p the raster holds bits 0..p.
class PixelStream {
  public:
    PixelStream(const PicHeader& header, Raster& raster, PageSink& sink)
        : header_(header),
          raster_(raster),
          rows_(sink, header.height, RowReporter::Order::BottomUp, 1),
          row_(header.rowBytes()) {}

    bool complete() const { return plane_ == header_.planes; }

    // Both answer false when the sink asked to stop. Bytes past the last row are dropped.
    bool append(std::span<const uint8_t> bytes) {
        while (!bytes.empty() && !complete()) {
            const size_t n = std::min(bytes.size(), row_.size() - filled_);
            std::memcpy(row_.data() + filled_, bytes.data(), n);
            bytes = bytes.subspan(n);
            if (!advance(n)) return false;
        }
        return true;
    }
    bool appendRun(uint8_t value, size_t count) {
        while (count > 0 && !complete()) {
            const size_t n = std::min(count, row_.size() - filled_);
            std::memset(row_.data() + filled_, value, n);
            count -= n;
            if (!advance(n)) return false;
        }
        return true;
    }

    DecodeError truncated() const {
        DecodeError error = truncatedAtRow(storedRows_, header_.height);
        if (header_.planes > 1)
            error.text +=
                " in plane " + std::to_string(plane_ + 1) + " of " + std::to_string(header_.planes);
        return error;
    }

  private:
    bool advance(size_t n) {
        filled_ += n;
        if (filled_ < row_.size()) return true;
        filled_ = 0;
        spreadRow(raster_.row(header_.height - 1 - storedRows_));
        ++storedRows_;
        const bool more = rows_.rowsDone(storedRows_);
        if (storedRows_ == header_.height) {
            storedRows_ = 0;
            ++plane_;
            rows_.nextPass();
        }
        return more;
    }

    void spreadRow(uint8_t* out) const {
        const int bits = header_.bitsPerPlane;
        if (header_.totalBits() == 1 || bits == 8) {
            std::memcpy(out, row_.data(), row_.size());
            return;
        }
        const unsigned mask = (1u << bits) - 1;
        const int shift = plane_ * bits;
        for (int x = 0; x < header_.width; ++x) {
            const size_t bit = size_t(x) * size_t(bits);
            const unsigned value = (row_[bit / 8] >> (8 - bits - bit % 8)) & mask;
            // Plane 0 sets the whole index, so the result never depends on the raster's fill.
            out[x] = uint8_t((plane_ == 0 ? 0 : out[x]) | (value << shift));
        }
    }

    const PicHeader& header_;
    Raster& raster_;
    RowReporter rows_;  // every row, as each plane is one pass
    std::vector<uint8_t> row_;
    size_t filled_ = 0;
    int plane_ = 0;
    int storedRows_ = 0;  // rows of the current plane already spread, counted from the bottom
};

enum class BlockResult { Done, Stopped, CutRun };

BlockResult unpackBlock(std::span<const uint8_t> body, uint8_t marker, PixelStream& pixels) {
    ByteReader reader(body);
    while (!reader.atEnd() && !pixels.complete()) {
        const size_t literalStart = reader.position();
        const auto rest = body.subspan(literalStart);
        const size_t literals = size_t(std::find(rest.begin(), rest.end(), marker) - rest.begin());
        if (literals > 0) {
            if (!pixels.append(reader.take(literals))) return BlockResult::Stopped;
            continue;
        }
        reader.skip(1);
        size_t count = reader.u8();
        if (count == 0) count = reader.u16le();
        const uint8_t value = reader.u8();
        if (reader.failed()) return BlockResult::CutRun;
        if (!pixels.appendRun(value, count)) return BlockResult::Stopped;
    }
    return BlockResult::Done;
}

DecodeError decodeUnpacked(SequentialReader& data, PixelStream& pixels) {
    while (!pixels.complete()) {
        const auto bytes = data.peek();
        if (data.failed()) return readFailed();
        if (bytes.empty()) return pixels.truncated();
        if (!pixels.append(bytes)) return cancelled();
        data.skip(bytes.size());
    }
    return {};
}

DecodeError decodeBlocks(SequentialReader& data, int blockCount, PixelStream& pixels) {
    for (int block = 1; block <= blockCount && !pixels.complete(); ++block) {
        const auto head = data.take(kBlockHeaderBytes);
        if (data.failed()) return readFailed();
        if (head.size() < kBlockHeaderBytes) return pixels.truncated();
        ByteReader reader(head);
        const uint16_t blockBytes = reader.u16le();
        reader.skip(2);  // the unpacked size: the picture's own size bounds the stream instead
        const uint8_t marker = reader.u8();
        if (blockBytes < kBlockHeaderBytes)
            return makeError(ErrorCode::Corrupt, "block " + std::to_string(block) + " declares " +
                                                     std::to_string(blockBytes) +
                                                     " bytes, less than its 5-byte header");
        const size_t bodyBytes = blockBytes - kBlockHeaderBytes;
        const auto body = data.take(bodyBytes);
        if (data.failed()) return readFailed();
        const bool whole = body.size() == bodyBytes;
        switch (unpackBlock(body, marker, pixels)) {
            case BlockResult::Stopped:
                return cancelled();
            case BlockResult::CutRun:
                if (whole)
                    return makeError(ErrorCode::Corrupt,
                                     "block " + std::to_string(block) + " ends inside a run");
                break;
            case BlockResult::Done:
                break;
        }
        if (!whole && !pixels.complete()) return pixels.truncated();
    }
    return pixels.complete() ? DecodeError{} : pixels.truncated();
}

class PicCodec final : public Codec {
  public:
    std::string_view name() const override { return "pic"; }

    bool recognises(std::span<const uint8_t> head) const override {
        if (head.size() < kOldHeaderBytes) return false;
        ByteReader reader(head);
        const uint16_t magic = reader.u16le();
        const uint16_t width = reader.u16le();
        const uint16_t height = reader.u16le();
        reader.skip(4);
        return magic == kMagic && width > 0 && height > 0 && plausiblePlaneInfo(reader.u8());
    }

    DecodeError readInfo(ByteSource& source, int page, ImageInfo& info) const override {
        if (page != 0) return noSuchPage(page, 1);
        PicHeader header;
        if (DecodeError error = readHeader(source, header)) return error;
        info.width = header.width;
        info.height = header.height;
        info.colors = header.colours();
        info.pages = 1;
        // The header holds no resolution; the video mode names a screen, not the picture's size.
        info.aspectX = 100;
        info.aspectY = 100;
        info.format = header.format();
        return {};
    }

    DecodeError decode(ByteSource& source, int page, PageSink& sink,
                       const DecodeOptions&) const override {
        if (page != 0) return noSuchPage(page, 1);
        PicHeader header;
        if (DecodeError error = readHeader(source, header)) return error;
        DecodeError error;
        Raster* raster = sink.begin(header.width, header.height, header.format(), error);
        if (!raster) return error;
        raster->palette = header.palette;

        PixelStream pixels(header, *raster, sink);
        SequentialReader data(source, header.dataOffset);
        const auto countBytes = data.take(2);
        if (data.failed()) return readFailed();
        if (countBytes.size() < 2) return pixels.truncated();
        const int blockCount = countBytes[0] | (countBytes[1] << 8);
        if (blockCount == 0) return decodeUnpacked(data, pixels);
        return decodeBlocks(data, blockCount, pixels);
    }
};

}  // namespace

const Codec& picCodec() {
    // Never destroyed: decode workers may still use it while the program exits.
    static const PicCodec& codec = *new PicCodec;
    return codec;
}

}  // namespace oxim
