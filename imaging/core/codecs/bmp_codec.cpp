// Windows and OS/2 bitmaps: uncompressed 1/2/4/8/16/24/32 bits, bit fields with or without
// alpha, RLE8 and RLE4.
//
// Choices where files are vague or broken:
// - Palette indexes past the palette the file holds show opaque black.
// - Pixels an RLE stream never reaches (skipped by a delta, or left when the end-of-bitmap code
//   comes early) stay index 0, as the zero-filled raster has them.
// - An alpha channel is taken as it is, even when every pixel's alpha is zero (the picture is
//   then fully transparent), as ImageMagick does. 32-bit BI_RGB keeps its fourth byte unused.
// - Bit fields of n bits become 8 bits by rounding v * 255 / (2^n - 1) to the nearest integer.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "../byte_reader.h"
#include "../codec_registry.h"
#include "codec_errors.h"
#include "row_reporter.h"
#include "sequential_reader.h"

namespace oxim {
namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr size_t kCoreHeaderSize = 12;      // OS/2 1.x: 16-bit sizes, 3-byte palette entries
constexpr size_t kInfoHeaderSize = 40;      // Windows 3.x
constexpr size_t kLargestHeaderSize = 124;  // v5
// Enough for the largest header, masks after a 40-byte header and a 256-entry palette.
constexpr size_t kHeadReadSize = kFileHeaderSize + kLargestHeaderSize + 16 + 256 * 4;

enum Compression : uint32_t {
    kRgb = 0,
    kRle8 = 1,
    kRle4 = 2,
    kBitfields = 3,
    kJpeg = 4,
    kPng = 5,
    kAlphaBitfields = 6,
};

bool isKnownHeaderSize(uint32_t size) {
    return size == kCoreHeaderSize || (size >= 16 && size <= 64) || size == 108 || size == 124;
}

// OS/2 2.x headers share the first 40 bytes with Windows 3.x but give compressions 3 and 4 other
// meanings; Windows' own sizes in that range are 40, 52 and 56.
bool isOs2v2HeaderSize(uint32_t size) {
    return size >= 16 && size <= 64 && size != 40 && size != 52 && size != 56;
}

// One colour channel of a direct-colour pixel.
class Channel {
  public:
    Channel() = default;
    explicit Channel(uint32_t mask) : mask_(mask) {
        if (mask == 0) return;
        shift_ = std::countr_zero(mask);
        bits_ = std::popcount(mask);
        max_ = (uint64_t(1) << bits_) - 1;
        if (bits_ <= 8)
            for (uint32_t v = 0; v <= max_; ++v) table_[v] = roundScaled(v);
    }
    bool contiguous() const { return mask_ == 0 || (mask_ >> shift_) == max_; }
    uint8_t from(uint32_t pixel) const {
        const uint32_t v = (pixel & mask_) >> shift_;
        return bits_ <= 8 ? table_[v] : roundScaled(v);
    }

  private:
    uint8_t roundScaled(uint64_t v) const {
        return max_ == 0 ? 0 : static_cast<uint8_t>((v * 255 + max_ / 2) / max_);
    }

    uint32_t mask_ = 0;
    int shift_ = 0;
    int bits_ = 0;
    uint64_t max_ = 0;
    std::array<uint8_t, 256> table_{};
};

struct BmpHeader {
    uint32_t headerSize = 0;
    bool core = false;  // OS/2 1.x header
    int width = 0;
    int height = 0;
    bool topDown = false;
    int bits = 0;
    uint32_t compression = kRgb;
    int32_t ppmX = 0;
    int32_t ppmY = 0;
    uint64_t dataOffset = 0;
    std::array<uint32_t, 4> masks{};  // red, green, blue, alpha
    std::vector<uint32_t> palette;    // 2^bits entries for palette images, missing ones black

    bool isRle() const { return compression == kRle8 || compression == kRle4; }
    bool hasAlpha() const { return bits > 8 && masks[3] != 0; }
    PixelFormat format() const {
        if (bits == 1) return PixelFormat::Bilevel;
        if (bits <= 8) return PixelFormat::Indexed8;
        return hasAlpha() ? PixelFormat::Rgba32 : PixelFormat::Rgb24;
    }
    int64_t colors() const {
        if (bits <= 8) return int64_t(1) << bits;
        const int depth =
            std::popcount(masks[0]) + std::popcount(masks[1]) + std::popcount(masks[2]);
        return int64_t(1) << std::min(depth, 24);
    }
};

std::string hex32(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

DecodeError corrupt(std::string text) {
    return makeError(ErrorCode::Corrupt, std::move(text));
}
DecodeError truncated(std::string text) {
    return makeError(ErrorCode::Truncated, std::move(text));
}
DecodeError unsupported(std::string text) {
    return makeError(ErrorCode::Unsupported, std::move(text));
}

void readCoreFields(ByteReader& info, BmpHeader& h) {
    h.width = info.u16le();
    h.height = info.u16le();
    info.u16le();  // planes
    h.bits = info.u16le();
}

// Reads the fields a Windows or OS/2 2.x header holds; an OS/2 2.x header may stop after any
// field, and the reader then answers 0 for the missing ones.
void readInfoFields(ByteReader& info, BmpHeader& h, int64_t& height, uint32_t& colorsUsed) {
    h.width = info.s32le();
    height = info.s32le();
    info.u16le();  // planes
    h.bits = info.u16le();
    h.compression = info.u32le();
    info.u32le();  // image size, not needed: rows and RLE codes are bounded by the file
    h.ppmX = info.s32le();
    h.ppmY = info.s32le();
    colorsUsed = info.u32le();
    info.u32le();  // important colours
}

DecodeError checkDepthAndCompression(const BmpHeader& h) {
    if (isOs2v2HeaderSize(h.headerSize) && (h.compression == 3 || h.compression == 4))
        return unsupported("unsupported OS/2 BMP compression " + std::to_string(h.compression) +
                           (h.compression == 3 ? " (Huffman 1D)" : " (RLE24)"));
    if (h.compression == kJpeg || h.compression == kPng)
        return unsupported("unsupported BMP compression " + std::to_string(h.compression) +
                           (h.compression == kJpeg ? " (embedded JPEG)" : " (embedded PNG)"));
    const int b = h.bits;
    if (b != 1 && b != 2 && b != 4 && b != 8 && b != 16 && b != 24 && b != 32)
        return unsupported("unsupported BMP bit depth " + std::to_string(b));
    switch (h.compression) {
        case kRgb:
            return {};
        case kRle8:
            if (b != 8)
                return corrupt("RLE8 compression with " + std::to_string(b) + " bits a pixel");
            return {};
        case kRle4:
            if (b != 4)
                return corrupt("RLE4 compression with " + std::to_string(b) + " bits a pixel");
            return {};
        case kBitfields:
        case kAlphaBitfields:
            if (b < 16)
                return corrupt("bit field compression with " + std::to_string(b) + " bits a pixel");
            return {};
        default:
            return unsupported("unsupported BMP compression " + std::to_string(h.compression));
    }
}

DecodeError checkMasks(const BmpHeader& h) {
    const auto& m = h.masks;
    if ((m[0] | m[1] | m[2]) == 0) return corrupt("BMP bit masks are all zero");
    if ((m[0] & m[1]) || (m[0] & m[2]) || (m[1] & m[2]) || ((m[0] | m[1] | m[2]) & m[3]))
        return corrupt("BMP bit masks overlap: " + hex32(m[0]) + ", " + hex32(m[1]) + ", " +
                       hex32(m[2]) + ", " + hex32(m[3]));
    static const char* const names[] = {"red", "green", "blue", "alpha"};
    for (int i = 0; i < 4; ++i) {
        if (!Channel(m[i]).contiguous())
            return corrupt("BMP " + std::string(names[i]) + " mask " + hex32(m[i]) + " has gaps");
        if (h.bits < 32 && (m[i] >> h.bits) != 0)
            return corrupt("BMP " + std::string(names[i]) + " mask " + hex32(m[i]) +
                           " reaches past the " + std::to_string(h.bits) + " bits of a pixel");
    }
    return {};
}

// Fills h.masks and answers the bytes the masks take after the header.
DecodeError readMasks(ByteReader& all, ByteReader& info, BmpHeader& h, size_t& extraBytes) {
    extraBytes = 0;
    if (h.compression == kRgb) {
        if (h.bits == 16)
            h.masks = {0x7C00, 0x03E0, 0x001F, 0};
        else
            h.masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0};
        return {};
    }
    if (h.headerSize >= 52 && !isOs2v2HeaderSize(h.headerSize)) {
        info.seek(kInfoHeaderSize);
        for (int i = 0; i < 3; ++i) h.masks[i] = info.u32le();
        h.masks[3] = h.headerSize >= 56 ? info.u32le() : 0;
    } else {
        const int count = h.compression == kAlphaBitfields ? 4 : 3;
        all.seek(kFileHeaderSize + h.headerSize);
        for (int i = 0; i < count; ++i) h.masks[i] = all.u32le();
        if (all.failed()) return truncated("the file ends inside the BMP bit masks");
        extraBytes = size_t(count) * 4;
    }
    return checkMasks(h);
}

DecodeError readPalette(ByteReader& all, uint64_t fileSize, size_t paletteStart,
                        uint32_t colorsUsed, BmpHeader& h) {
    const size_t entrySize = h.core ? 3 : 4;
    const uint32_t full = uint32_t(1) << h.bits;
    uint64_t wanted = colorsUsed == 0 ? full : std::min(colorsUsed, full);
    // The palette cannot run into the pixel data, whatever the header claims.
    wanted = std::min<uint64_t>(wanted, (h.dataOffset - paletteStart) / entrySize);
    const uint64_t present = fileSize > paletteStart ? (fileSize - paletteStart) / entrySize : 0;
    if (present < wanted)
        return truncated("the file ends inside the palette (" + std::to_string(present) + " of " +
                         std::to_string(wanted) + " entries)");
    h.palette.assign(full, 0xFF000000u);
    all.seek(paletteStart);
    for (uint64_t i = 0; i < wanted; ++i) {
        const uint32_t blue = all.u8(), green = all.u8(), red = all.u8();
        if (!h.core) all.u8();  // reserved; palette entries are always opaque
        h.palette[i] = 0xFF000000u | (red << 16) | (green << 8) | blue;
    }
    return {};
}

DecodeError parseHeader(ByteSource& source, BmpHeader& h) {
    std::vector<uint8_t> head(kHeadReadSize);
    const int64_t n = readFully(source, 0, head.data(), head.size());
    if (n < 0) return readFailed();
    head.resize(static_cast<size_t>(n));
    ByteReader all(head);
    if (all.u8() != 'B' || all.u8() != 'M') return notFormat("BMP");
    all.u32le();  // file size, often wrong
    all.u32le();  // reserved
    h.dataOffset = all.u32le();
    h.headerSize = all.u32le();
    if (all.failed()) return truncated("the file ends inside the BMP file header");
    if (!isKnownHeaderSize(h.headerSize))
        return unsupported("unsupported BMP header size " + std::to_string(h.headerSize));
    all.seek(kFileHeaderSize);
    ByteReader info(all.take(h.headerSize));
    if (all.failed()) return truncated("the file ends inside the BMP info header");
    info.skip(4);  // the size, read above

    int64_t height = 0;
    uint32_t colorsUsed = 0;
    h.core = h.headerSize == kCoreHeaderSize;
    if (h.core) {
        readCoreFields(info, h);
        height = h.height;
    } else {
        readInfoFields(info, h, height, colorsUsed);
    }
    if (h.width <= 0 || height == 0 || height < -std::numeric_limits<int32_t>::max())
        return invalidImageSize(h.width, height);
    h.topDown = height < 0;
    h.height = static_cast<int>(h.topDown ? -height : height);
    if (DecodeError error = checkDepthAndCompression(h)) return error;

    size_t maskBytes = 0;
    if (h.bits > 8)
        if (DecodeError error = readMasks(all, info, h, maskBytes)) return error;
    const size_t headersEnd = kFileHeaderSize + h.headerSize + maskBytes;
    if (h.dataOffset < headersEnd)
        return corrupt("pixel data offset " + std::to_string(h.dataOffset) +
                       " lies inside the BMP headers");
    if (h.bits <= 8)
        if (DecodeError error = readPalette(all, source.size(), headersEnd, colorsUsed, h))
            return error;
    if (h.dataOffset > source.size())
        return truncated("pixel data offset " + std::to_string(h.dataOffset) +
                         " lies past the end of the file (" + std::to_string(source.size()) +
                         " bytes)");
    return {};
}

int dotsPerInch(int32_t pixelsPerMetre) {
    return static_cast<int>((int64_t(pixelsPerMetre) * 254 + 5000) / 10000);
}

void fillInfo(const BmpHeader& h, ImageInfo& info) {
    info.width = h.width;
    info.height = h.height;
    info.colors = h.colors();
    info.pages = 1;
    info.format = h.format();
    info.aspectX = info.aspectY = 100;
    if (h.ppmX > 0 && h.ppmY > 0) {
        const int dpiX = dotsPerInch(h.ppmX), dpiY = dotsPerInch(h.ppmY);
        // Resolutions below half a dot per inch keep their ratio through the metric values.
        info.aspectX = dpiX > 0 && dpiY > 0 ? dpiX : h.ppmX;
        info.aspectY = dpiX > 0 && dpiY > 0 ? dpiY : h.ppmY;
    }
}

// Converts one row of file pixels into raster pixels.
class RowConverter {
  public:
    explicit RowConverter(const BmpHeader& h)
        : bits_(h.bits),
          width_(h.width),
          alpha_(h.hasAlpha()),
          standard_(h.masks[0] == 0x00FF0000 && h.masks[1] == 0x0000FF00 &&
                    h.masks[2] == 0x000000FF && !alpha_ && (h.bits == 24 || h.bits == 32)) {
        if (bits_ > 8)
            for (int i = 0; i < 4; ++i) channels_[i] = Channel(h.masks[i]);
    }

    void convert(const uint8_t* in, uint8_t* out) const {
        switch (bits_) {
            case 1:
                copyBits(in, out);
                break;
            case 2:
                expand<2>(in, out);
                break;
            case 4:
                expand<4>(in, out);
                break;
            case 8:
                std::memcpy(out, in, size_t(width_));
                break;
            default:
                if (standard_)
                    swapToRgb(in, out);
                else
                    unpackFields(in, out);
        }
    }

  private:
    void copyBits(const uint8_t* in, uint8_t* out) const {
        std::memcpy(out, in, (size_t(width_) + 7) / 8);
    }
    template <int Bits>
    void expand(const uint8_t* in, uint8_t* out) const {
        constexpr int perByte = 8 / Bits;
        constexpr unsigned mask = (1u << Bits) - 1;
        for (int x = 0; x < width_; ++x) {
            const int slot = x % perByte;
            out[x] = (in[x / perByte] >> (8 - Bits * (slot + 1))) & mask;
        }
    }
    void swapToRgb(const uint8_t* in, uint8_t* out) const {
        const int step = bits_ / 8;
        for (int x = 0; x < width_; ++x, in += step, out += 3) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
        }
    }
    void unpackFields(const uint8_t* in, uint8_t* out) const {
        const int step = bits_ / 8;
        for (int x = 0; x < width_; ++x, in += step) {
            uint32_t pixel = 0;
            for (int i = 0; i < step; ++i) pixel |= uint32_t(in[i]) << (8 * i);
            *out++ = channels_[0].from(pixel);
            *out++ = channels_[1].from(pixel);
            *out++ = channels_[2].from(pixel);
            if (alpha_) *out++ = channels_[3].from(pixel);
        }
    }

    int bits_;
    int width_;
    bool alpha_;
    bool standard_;
    std::array<Channel, 4> channels_;
};

DecodeError decodeUncompressed(const BmpHeader& h, SequentialReader& data, Raster& raster,
                               RowReporter& band) {
    const uint64_t rowBits = uint64_t(h.width) * uint64_t(h.bits);
    const size_t rowBytes = static_cast<size_t>((rowBits + 7) / 8);
    const size_t fileStride = static_cast<size_t>((rowBits + 31) / 32 * 4);
    const RowConverter converter(h);
    for (int row = 0; row < h.height; ++row) {
        // The last row's padding may be missing; only the pixels themselves are needed.
        auto bytes = data.take(fileStride);
        if (data.failed()) return readFailed();
        if (bytes.size() < rowBytes) {
            if (!band.rowsDone(row, true)) return cancelled();
            return truncatedAtRow(row, h.height);
        }
        converter.convert(bytes.data(), raster.row(h.topDown ? row : h.height - 1 - row));
        if (!band.rowsDone(row + 1, row + 1 == h.height)) return cancelled();
    }
    return {};
}

// Walks RLE8/RLE4 codes. Rows are counted in file order; pixels past the row end are dropped.
class RleDecoder {
  public:
    RleDecoder(const BmpHeader& h, SequentialReader& data, Raster& raster, RowReporter& band)
        : h_(h), data_(data), raster_(raster), band_(band), nibbles_(h.compression == kRle4) {}

    DecodeError run() {
        while (row_ < h_.height) {
            uint8_t count = 0, code = 0;
            if (!data_.byte(count) || !data_.byte(code)) return endOfData();
            if (count > 0) {
                repeat(count, code);
                continue;
            }
            switch (code) {
                case 0:
                    if (!nextRows(1)) return cancelled();
                    break;
                case 1:
                    return finish();
                case 2: {
                    uint8_t right = 0, down = 0;
                    if (!data_.byte(right) || !data_.byte(down)) return endOfData();
                    x_ = std::min<int64_t>(x_ + right, h_.width);
                    if (down > 0 && !nextRows(down, false)) return cancelled();
                    break;
                }
                default:
                    if (DecodeError error = literal(code)) return error;
            }
        }
        return finish();
    }

  private:
    uint8_t* currentRow() { return raster_.row(h_.topDown ? row_ : h_.height - 1 - row_); }

    // Pixels of a run of `count` that still fall inside the row.
    int visible(int64_t count) const { return static_cast<int>(std::min(count, h_.width - x_)); }
    void advance(int64_t count) { x_ = std::min(x_ + count, int64_t(h_.width)); }

    void repeat(int count, uint8_t code) {
        uint8_t* out = currentRow() + x_;
        const int n = visible(count);
        for (int i = 0; i < n; ++i) out[i] = nibbles_ ? ((i & 1) ? code & 0x0F : code >> 4) : code;
        advance(count);
    }
    DecodeError literal(int count) {
        const size_t bytes = nibbles_ ? (size_t(count) + 1) / 2 : size_t(count);
        auto run = data_.take(bytes + (bytes & 1));  // runs keep the codes 16-bit aligned
        if (data_.failed()) return readFailed();
        const int64_t present = std::min<int64_t>(count, int64_t(run.size()) * (nibbles_ ? 2 : 1));
        uint8_t* out = currentRow() + x_;
        const int n = visible(present);
        for (int i = 0; i < n; ++i) out[i] = pixelOf(run, size_t(i));
        advance(present);
        return run.size() < bytes ? endOfData() : DecodeError{};
    }
    uint8_t pixelOf(std::span<const uint8_t> run, size_t i) const {
        if (!nibbles_) return run[i];
        return (i & 1) ? run[i / 2] & 0x0F : run[i / 2] >> 4;
    }
    // Moves down `rows` rows (up in the picture for a bottom-up file); with `toRowStart`, back
    // to the first column too.
    bool nextRows(int rows, bool toRowStart = true) {
        row_ = std::min(row_ + rows, h_.height);
        if (toRowStart) x_ = 0;
        return band_.rowsDone(row_);
    }
    DecodeError finish() {
        if (!band_.rowsDone(h_.height, true)) return cancelled();
        return {};
    }
    DecodeError endOfData() {
        if (data_.failed()) return readFailed();
        // Codes that stop right after filling the last row lack only their end markers.
        if (row_ == h_.height - 1 && x_ >= h_.width) return finish();
        if (!band_.rowsDone(row_, true)) return cancelled();
        return truncated("RLE data truncated at " + rowOf(row_, h_.height));
    }

    const BmpHeader& h_;
    SequentialReader& data_;
    Raster& raster_;
    RowReporter& band_;
    bool nibbles_;
    int row_ = 0;
    int64_t x_ = 0;
};

class BmpCodec final : public Codec {
  public:
    std::string_view name() const override { return "bmp"; }

    bool recognises(std::span<const uint8_t> head) const override {
        if (head.size() < kFileHeaderSize + 4 || head[0] != 'B' || head[1] != 'M') return false;
        ByteReader reader(head, kFileHeaderSize);
        return isKnownHeaderSize(reader.u32le());
    }

    DecodeError readInfo(ByteSource& source, int page, ImageInfo& info) const override {
        BmpHeader h;
        if (DecodeError error = parseHeader(source, h)) return error;
        if (page != 0) return noSuchPage(page, 1);
        fillInfo(h, info);
        return {};
    }

    DecodeError decode(ByteSource& source, int page, PageSink& sink,
                       const DecodeOptions&) const override {
        BmpHeader h;
        if (DecodeError error = parseHeader(source, h)) return error;
        if (page != 0) return noSuchPage(page, 1);
        DecodeError error;
        Raster* raster = sink.begin(h.width, h.height, h.format(), error);
        if (!raster) return error;
        if (h.bits <= 8) raster->palette = std::move(h.palette);
        SequentialReader data(source, h.dataOffset);
        RowReporter band(sink, h.height,
                         h.topDown ? RowReporter::Order::TopDown : RowReporter::Order::BottomUp);
        if (h.isRle()) return RleDecoder(h, data, *raster, band).run();
        return decodeUncompressed(h, data, *raster, band);
    }
};

}  // namespace

const Codec& bmpCodec() {
    // Never destroyed: decode workers may still use it while the program exits.
    static const BmpCodec& codec = *new BmpCodec;
    return codec;
}

}  // namespace oxim
