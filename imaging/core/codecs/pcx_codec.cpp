#include "pcx_codec.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <new>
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

constexpr size_t kHeaderSize = 128;
constexpr uint8_t kManufacturer = 0x0A;
constexpr uint8_t kPaletteMarker = 0x0C;
constexpr size_t kPalette256Bytes = 768;
constexpr int kRowsPerReport = 8;

enum class Layout {
    Mono,       // 1 bit x 1 plane
    Cga,        // 2 bits x 1 plane
    BitPlanes,  // 1 bit x 2..4 planes, plane p holding bit p of the index
    Nibbles,    // 4 bits x 1 plane
    Bytes,      // 8 bits x 1 plane: palette after the data, or grey
    Rgb,        // 8 bits x 3 planes
    Rgba,       // 8 bits x 4 planes
};

struct Header {
    uint8_t version = 0;
    uint8_t encoding = 0;
    uint8_t bitsPerPixel = 0;
    uint8_t planes = 0;
    int width = 0;
    int height = 0;
    uint16_t hDpi = 0;
    uint16_t vDpi = 0;
    uint16_t bytesPerLine = 0;
    std::array<uint8_t, 48> palette16{};
    Layout layout = Layout::Mono;

    size_t scanLineBytes() const { return size_t(planes) * bytesPerLine; }
};

bool knownVersion(uint8_t version) {
    return version == 0 || version == 2 || version == 3 || version == 4 || version == 5;
}

bool knownDepth(uint8_t bits) {
    return bits == 1 || bits == 2 || bits == 4 || bits == 8;
}

bool layoutFor(uint8_t bits, uint8_t planes, Layout& layout) {
    if (planes < 1 || planes > 4) return false;
    if (bits == 1) {
        layout = planes == 1 ? Layout::Mono : Layout::BitPlanes;
        return true;
    }
    if (bits == 2 && planes == 1)
        layout = Layout::Cga;
    else if (bits == 4 && planes == 1)
        layout = Layout::Nibbles;
    else if (bits == 8 && planes == 1)
        layout = Layout::Bytes;
    else if (bits == 8 && planes == 3)
        layout = Layout::Rgb;
    else if (bits == 8 && planes == 4)
        layout = Layout::Rgba;
    else
        return false;
    return true;
}

DecodeError parseHeader(std::span<const uint8_t> bytes, Header& h) {
    if (bytes.empty() || bytes[0] != kManufacturer) return notFormat("PCX");
    if (bytes.size() < kHeaderSize)
        return makeError(ErrorCode::Truncated,
                         "the PCX header is cut short: " + std::to_string(bytes.size()) + " of " +
                             std::to_string(kHeaderSize) + " bytes");
    ByteReader r(bytes, 1);
    h.version = r.u8();
    h.encoding = r.u8();
    h.bitsPerPixel = r.u8();
    const uint16_t xMin = r.u16le();
    const uint16_t yMin = r.u16le();
    const uint16_t xMax = r.u16le();
    const uint16_t yMax = r.u16le();
    h.hDpi = r.u16le();
    h.vDpi = r.u16le();
    const auto palette = r.take(h.palette16.size());
    std::copy(palette.begin(), palette.end(), h.palette16.begin());
    r.skip(1);
    h.planes = r.u8();
    h.bytesPerLine = r.u16le();

    if (!knownVersion(h.version))
        return makeError(ErrorCode::Unsupported,
                         "unsupported PCX version " + std::to_string(h.version));
    if (h.encoding > 1)
        return makeError(ErrorCode::Unsupported,
                         "unsupported PCX encoding " + std::to_string(h.encoding));
    if (!knownDepth(h.bitsPerPixel) || !layoutFor(h.bitsPerPixel, h.planes, h.layout))
        return makeError(ErrorCode::Unsupported,
                         "unsupported PCX layout: " + counted(h.bitsPerPixel, "bit", "bits") +
                             " x " + counted(h.planes, "plane", "planes"));
    if (xMax < xMin || yMax < yMin)
        return makeError(ErrorCode::Corrupt, "invalid PCX window: x from " + std::to_string(xMin) +
                                                 " to " + std::to_string(xMax) + ", y from " +
                                                 std::to_string(yMin) + " to " +
                                                 std::to_string(yMax));
    h.width = int(xMax) - int(xMin) + 1;
    h.height = int(yMax) - int(yMin) + 1;
    const uint64_t needed = (uint64_t(h.width) * h.bitsPerPixel + 7) / 8;
    if (h.bytesPerLine < needed)
        return makeError(ErrorCode::Corrupt, "bytes per line " + std::to_string(h.bytesPerLine) +
                                                 " is too small for " +
                                                 counted(h.width, "pixel", "pixels") + " of " +
                                                 counted(h.bitsPerPixel, "bit", "bits") + " (" +
                                                 std::to_string(needed) + " needed)");
    return {};
}

DecodeError readHeader(ByteSource& source, PcxExtent extent, Header& h) {
    std::array<uint8_t, kHeaderSize> bytes{};
    const uint64_t available = extent.end > extent.begin ? extent.end - extent.begin : 0;
    const size_t wanted = static_cast<size_t>(std::min<uint64_t>(kHeaderSize, available));
    const int64_t got = wanted ? readFully(source, extent.begin, bytes.data(), wanted) : 0;
    if (got < 0) return readFailed();
    return parseHeader(std::span<const uint8_t>(bytes.data(), static_cast<size_t>(got)), h);
}

PixelFormat formatOf(Layout layout) {
    switch (layout) {
        case Layout::Mono:
            return PixelFormat::Bilevel;
        case Layout::Rgb:
            return PixelFormat::Rgb24;
        case Layout::Rgba:
            return PixelFormat::Rgba32;
        default:
            return PixelFormat::Indexed8;
    }
}

int64_t coloursOf(const Header& h) {
    switch (h.layout) {
        case Layout::Rgb:
        case Layout::Rgba:
            return 16777216;
        case Layout::BitPlanes:
            return int64_t(1) << h.planes;
        default:
            return int64_t(1) << h.bitsPerPixel;
    }
}

// ---- palettes --------------------------------------------------------------------------------

uint32_t colourFrom(const uint8_t* rgb) {
    return opaqueColour(rgb[0], rgb[1], rgb[2]);
}

uint32_t headerColour(const Header& h, int index) {
    return colourFrom(&h.palette16[3 * index]);
}

// Versions 4 and 5 come from writers that store colours in the header palette; older files
// hold a fixed palette, display settings or nothing there.
bool storesHeaderColours(const Header& h) {
    return h.version >= 4;
}

bool clearlyApart(uint32_t a, uint32_t b) {
    for (int shift = 0; shift < 24; shift += 8) {
        const int delta = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
        if (std::abs(delta) >= 64) return true;
    }
    return false;
}

// A set bit is a lit (white) pixel, as on the two-colour display modes PCX was made for. A
// version 4 or 5 header may name the two colours instead; its entries are used only when they
// are clearly apart, since writers also leave two equal or near-equal leftovers there.
std::vector<uint32_t> monoPalette(const Header& h) {
    const uint32_t zero = headerColour(h, 0);
    const uint32_t one = headerColour(h, 1);
    if (storesHeaderColours(h) && clearlyApart(zero, one)) return {zero, one};
    return {kOpaqueBlack, kOpaqueWhite};
}

// For a CGA picture PC Paintbrush stores the card's settings, not colours: the background
// colour (0..15) in the high nibble of byte 0, and in byte 3 the colour-burst bit (0x80, set
// for burst off, which shows cyan, red and grey), the palette bit (0x40: cyan, magenta and grey
// instead of green, red and brown) and the intensity bit (0x20). Every other bit of the first
// four entries is zero then; a version 4 or 5 file with anything else there holds four colours.
bool holdsCgaSettings(const Header& h) {
    const auto& p = h.palette16;
    if ((p[0] & 0x0F) != 0 || p[1] != 0 || p[2] != 0 || (p[3] & 0x1F) != 0) return false;
    return std::all_of(p.begin() + 4, p.begin() + 12, [](uint8_t b) { return b == 0; });
}

std::vector<uint32_t> cgaPalette(const Header& h) {
    if (storesHeaderColours(h) && !holdsCgaSettings(h))
        return {headerColour(h, 0), headerColour(h, 1), headerColour(h, 2), headerColour(h, 3)};
    const uint8_t settings = h.palette16[3];
    CgaSet set = CgaSet::GreenRedBrown;
    if (settings & 0x80)
        set = CgaSet::CyanRedGrey;
    else if (settings & 0x40)
        set = CgaSet::CyanMagentaGrey;
    return cgaFourColours(set, (settings & 0x20) != 0, h.palette16[0] >> 4);
}

// Up to sixteen colours from the header. Version 0 showed the EGA's fixed colours and version 3
// stores none, so both get the default ones, as does an all-black header palette.
std::vector<uint32_t> headerPalette(const Header& h, int count) {
    const auto used = h.palette16.begin() + 3 * count;
    const bool usable = (h.version == 2 || storesHeaderColours(h)) &&
                        std::any_of(h.palette16.begin(), used, [](uint8_t b) { return b != 0; });
    std::vector<uint32_t> palette(count);
    for (int i = 0; i < count; ++i) palette[i] = usable ? headerColour(h, i) : kCgaColours[i];
    return palette;
}

// ---- reading the data ------------------------------------------------------------------------

// Scan lines of planes x bytesPerLine bytes, run-length decoded when the file is compressed.
class ScanLineDecoder {
  public:
    ScanLineDecoder(SequentialReader& in, bool compressed) : in_(in), compressed_(compressed) {}

    // Fills `line`; false when the data ends first. Encoders let runs reach across planes and
    // scan lines, so the rest of a run that overflows this line begins the next one.
    bool fill(std::span<uint8_t> line) {
        if (!compressed_) return in_.read(line.data(), line.size()) == line.size();
        uint8_t* out = line.data();
        uint8_t* const stop = out + line.size();
        while (out < stop) {
            if (runLeft_ > 0) {
                const size_t n = std::min(runLeft_, size_t(stop - out));
                std::memset(out, runValue_, n);
                out += n;
                runLeft_ -= n;
                continue;
            }
            const auto bytes = in_.peek();
            if (bytes.empty()) return false;
            const uint8_t* p = bytes.data();
            const uint8_t* const last = p + bytes.size();
            if (awaitingValue_) {
                awaitingValue_ = false;
                runValue_ = *p++;
                runLeft_ = awaitedCount_;
            }
            while (runLeft_ == 0 && out < stop && p < last) {
                const uint8_t byte = *p++;
                if ((byte & 0xC0) != 0xC0) {
                    *out++ = byte;
                    continue;
                }
                const size_t count = byte & 0x3F;
                if (p == last) {  // the value comes with the next read
                    awaitingValue_ = true;
                    awaitedCount_ = count;
                    break;
                }
                const uint8_t value = *p++;
                const size_t n = std::min(count, size_t(stop - out));
                std::memset(out, value, n);
                out += n;
                if (n < count) {
                    runValue_ = value;
                    runLeft_ = count - n;
                }
            }
            in_.skip(size_t(p - bytes.data()));
        }
        return true;
    }

  private:
    SequentialReader& in_;
    bool compressed_;
    uint8_t runValue_ = 0;
    size_t runLeft_ = 0;
    bool awaitingValue_ = false;
    size_t awaitedCount_ = 0;
};

std::vector<uint32_t> coloursFrom(std::span<const uint8_t> rgb) {
    std::vector<uint32_t> palette(rgb.size() / 3);
    for (size_t i = 0; i < palette.size(); ++i) palette[i] = colourFrom(&rgb[3 * i]);
    return palette;
}

// Reads the 256-colour palette that follows a 0x0C marker at `offset`.
DecodeError readPalette256(ByteSource& source, uint64_t offset, std::vector<uint32_t>& palette) {
    std::array<uint8_t, kPalette256Bytes> rgb{};
    const int64_t got = readFully(source, offset, rgb.data(), rgb.size());
    if (got < 0) return readFailed();
    if (size_t(got) < rgb.size())
        return makeError(ErrorCode::Truncated, "the 256-colour palette is cut short");
    palette = coloursFrom(rgb);
    return {};
}

// An 8-bit image's palette: normally the last 769 bytes of the extent (marker and colours).
// When they are not, the data is scanned to its end: a marker right there whose colours do not
// all follow is a cut palette; a marker followed by more than the colours is a palette with
// trailing bytes; no marker at all means the bytes are grey levels.
DecodeError findPalette256(ByteSource& source, PcxExtent extent, const Header& h,
                           std::span<uint8_t> line, std::vector<uint32_t>& palette) {
    const uint64_t tail = kPalette256Bytes + 1;
    if (extent.end - extent.begin >= kHeaderSize + tail) {
        uint8_t marker = 0;
        const int64_t got = readFully(source, extent.end - tail, &marker, 1);
        if (got < 0) return readFailed();
        if (got == 1 && marker == kPaletteMarker)
            return readPalette256(source, extent.end - kPalette256Bytes, palette);
    }

    SequentialReader in(source, extent.begin + kHeaderSize, extent.end);
    ScanLineDecoder lines(in, h.encoding == 1);
    for (int y = 0; y < h.height; ++y) {
        if (!lines.fill(line)) {
            if (in.failed()) return readFailed();
            palette = greyRamp(256);  // the rows themselves will report the truncation
            return {};
        }
    }
    const uint64_t dataEnd = in.offset();
    uint8_t marker = 0;
    const int64_t got = dataEnd < extent.end ? readFully(source, dataEnd, &marker, 1) : 0;
    if (got < 0) return readFailed();
    if (got == 1 && marker == kPaletteMarker) {
        if (extent.end - dataEnd - 1 < kPalette256Bytes)
            return makeError(ErrorCode::Truncated, "the 256-colour palette is cut short: " +
                                                       std::to_string(extent.end - dataEnd - 1) +
                                                       " of 768 bytes");
        return readPalette256(source, dataEnd + 1, palette);
    }
    palette = greyRamp(256);
    return {};
}

DecodeError paletteFor(ByteSource& source, PcxExtent extent, const Header& h,
                       std::span<uint8_t> line, std::vector<uint32_t>& palette) {
    switch (h.layout) {
        case Layout::Mono:
            palette = monoPalette(h);
            break;
        case Layout::Cga:
            palette = cgaPalette(h);
            break;
        case Layout::BitPlanes:
            palette = headerPalette(h, 1 << h.planes);
            break;
        case Layout::Nibbles:
            palette = headerPalette(h, 16);
            break;
        case Layout::Bytes:
            return findPalette256(source, extent, h, line, palette);
        case Layout::Rgb:
        case Layout::Rgba:
            palette.clear();
            break;
    }
    return {};
}

// ---- scan lines to raster rows ---------------------------------------------------------------

void copyMonoRow(const uint8_t* line, int width, uint8_t* out) {
    const size_t bytes = (size_t(width) + 7) / 8;
    std::memcpy(out, line, bytes);
    const int spare = int(bytes * 8) - width;
    if (spare > 0) out[bytes - 1] &= uint8_t(0xFF << spare);  // keep the row's tail clean
}

void unpackTwoBitRow(const uint8_t* line, int width, uint8_t* out) {
    for (int x = 0; x < width; ++x) out[x] = (line[x >> 2] >> (6 - 2 * (x & 3))) & 0x03;
}

void unpackNibbleRow(const uint8_t* line, int width, uint8_t* out) {
    for (int x = 0; x < width; ++x) out[x] = (line[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F;
}

void combineBitPlanes(const uint8_t* line, size_t bytesPerLine, int planes, int width,
                      uint8_t* out) {
    std::memset(out, 0, size_t(width));
    for (int p = 0; p < planes; ++p) {
        const uint8_t* plane = line + size_t(p) * bytesPerLine;
        for (int x = 0; x < width; ++x)
            out[x] |= uint8_t(((plane[x >> 3] >> (7 - (x & 7))) & 1) << p);
    }
}

void interleaveBytePlanes(const uint8_t* line, size_t bytesPerLine, int planes, int width,
                          uint8_t* out) {
    for (int p = 0; p < planes; ++p) {
        const uint8_t* plane = line + size_t(p) * bytesPerLine;
        for (int x = 0; x < width; ++x) out[size_t(x) * planes + p] = plane[x];
    }
}

void storeRow(const Header& h, const uint8_t* line, uint8_t* out) {
    switch (h.layout) {
        case Layout::Mono:
            copyMonoRow(line, h.width, out);
            break;
        case Layout::Cga:
            unpackTwoBitRow(line, h.width, out);
            break;
        case Layout::BitPlanes:
            combineBitPlanes(line, h.bytesPerLine, h.planes, h.width, out);
            break;
        case Layout::Nibbles:
            unpackNibbleRow(line, h.width, out);
            break;
        case Layout::Bytes:
            std::memcpy(out, line, size_t(h.width));
            break;
        case Layout::Rgb:
        case Layout::Rgba:
            interleaveBytePlanes(line, h.bytesPerLine, h.planes, h.width, out);
            break;
    }
}

DecodeError decodeRows(ByteSource& source, PcxExtent extent, const Header& h, Raster& raster,
                       PageSink& sink, std::span<uint8_t> line) {
    SequentialReader in(source, extent.begin + kHeaderSize, extent.end);
    ScanLineDecoder lines(in, h.encoding == 1);
    RowReporter rows(sink, h.height, RowReporter::Order::TopDown, kRowsPerReport);
    for (int y = 0; y < h.height; ++y) {
        if (!lines.fill(line)) {
            if (!rows.rowsDone(y, true)) return cancelled();
            if (in.failed()) return readFailed();
            return truncatedAtRow(y, h.height);
        }
        storeRow(h, line.data(), raster.row(y));
        if (!rows.rowsDone(y + 1, y + 1 == h.height)) return cancelled();
    }
    return {};
}

class PcxCodec final : public Codec {
  public:
    std::string_view name() const override { return "pcx"; }

    bool recognises(std::span<const uint8_t> head) const override {
        return looksLikePcxHeader(head);
    }

    DecodeError readInfo(ByteSource& source, int page, ImageInfo& info) const override {
        if (DecodeError error = checkPage(page)) return error;
        if (DecodeError error = readPcxInfo(source, {0, source.size()}, info)) return error;
        info.pages = 1;
        return {};
    }

    DecodeError decode(ByteSource& source, int page, PageSink& sink,
                       const DecodeOptions&) const override {
        if (DecodeError error = checkPage(page)) return error;
        return decodePcx(source, {0, source.size()}, sink);
    }

  private:
    static DecodeError checkPage(int page) {
        return page == 0 ? DecodeError{} : noSuchPage(page, 1);
    }
};

}  // namespace

bool looksLikePcxHeader(std::span<const uint8_t> head) {
    if (head.size() < 12) return false;
    ByteReader r(head);
    const uint8_t manufacturer = r.u8();
    const uint8_t version = r.u8();
    const uint8_t encoding = r.u8();
    const uint8_t bits = r.u8();
    const uint16_t xMin = r.u16le();
    const uint16_t yMin = r.u16le();
    const uint16_t xMax = r.u16le();
    const uint16_t yMax = r.u16le();
    if (manufacturer != kManufacturer || !knownVersion(version) || encoding > 1 ||
        !knownDepth(bits) || xMax < xMin || yMax < yMin)
        return false;
    constexpr size_t kPlanesAt = 65;
    return head.size() <= kPlanesAt || (head[kPlanesAt] >= 1 && head[kPlanesAt] <= 4);
}

DecodeError readPcxInfo(ByteSource& source, PcxExtent extent, ImageInfo& info) {
    Header h;
    if (DecodeError error = readHeader(source, extent, h)) return error;
    info.width = h.width;
    info.height = h.height;
    info.colors = coloursOf(h);
    info.format = formatOf(h.layout);
    const bool resolutionGiven = h.hDpi > 0 && h.vDpi > 0;
    info.aspectX = resolutionGiven ? h.hDpi : 100;
    info.aspectY = resolutionGiven ? h.vDpi : 100;
    return {};
}

DecodeError decodePcx(ByteSource& source, PcxExtent extent, PageSink& sink) {
    Header h;
    if (DecodeError error = readHeader(source, extent, h)) return error;
    DecodeError error;
    Raster* raster = sink.begin(h.width, h.height, formatOf(h.layout), error);
    if (!raster) return error;
    try {
        std::vector<uint8_t> line(h.scanLineBytes());
        if (DecodeError e = paletteFor(source, extent, h, line, raster->palette)) return e;
        return decodeRows(source, extent, h, *raster, sink, line);
    } catch (const std::bad_alloc&) {
        return makeError(ErrorCode::OutOfMemory, "not enough memory to decode the PCX image");
    }
}

const Codec& pcxCodec() {
    // Never destroyed: decode workers may still use it while the program exits.
    static const PcxCodec& codec = *new PcxCodec;
    return codec;
}

}  // namespace oxim
