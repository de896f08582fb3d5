/*
 * Works out row sizes, allocates zero-filled rasters and reads single pixels back as ARGB.
 * allocateRaster checks the dimensions, gets its stride from rowStride, which pads the result of
 * rowBytes, and takes the pixels from the given picture memory or straight from the heap. The
 * resulting block moves into the Raster, which owns it from then on. Failures come back as a null
 * pointer with a message whose sizes go through formatBytes.
 */
#include "raster.h"

#include <cstdio>
#include <cstdlib>
#include <limits>

namespace oxim {

namespace {

uint64_t bitsPerPixel(PixelFormat format) {
    switch (format) {
        case PixelFormat::Bilevel:
            return 1;
        case PixelFormat::Indexed8:
            return 8;
        case PixelFormat::Rgb24:
            return 24;
        case PixelFormat::Rgba32:
            return 32;
    }
    // Reached only by a value outside the enumerators; it counts as the widest format.
    return 32;
}

}  // namespace

size_t rowStride(PixelFormat format, int64_t width) {
    if (width <= 0 || width > std::numeric_limits<int32_t>::max()) return 0;
    // Rounds up to whole 4-byte units: a bilevel row of 33 pixels takes 5 bytes and gets a stride
    // of 8.
    return (rowBytes(format, width) + 3) / 4 * 4;
}

size_t rowBytes(PixelFormat format, int64_t width) {
    if (width <= 0) return 0;
    return static_cast<size_t>((static_cast<uint64_t>(width) * bitsPerPixel(format) + 7) / 8);
}

const char* pixelFormatName(PixelFormat format) {
    switch (format) {
        case PixelFormat::Bilevel:
            return "bilevel";
        case PixelFormat::Indexed8:
            return "indexed";
        case PixelFormat::Rgb24:
            return "RGB";
        case PixelFormat::Rgba32:
            return "RGBA";
    }
    return "?";
}

Raster::Raster(int width, int height, PixelFormat format, size_t stride, PixelBlock pixels)
    : width_(width),
      height_(height),
      format_(format),
      stride_(stride),
      pixels_(std::move(pixels)) {}

// Does no bounds check, so x and y must lie inside the picture.
uint32_t Raster::argbAt(int x, int y) const {
    const uint8_t* p = row(y);
    auto fromPalette = [this](unsigned index) -> uint32_t {
        // An index past the palette's end reads as opaque black, and so does every index while the
        // palette is still empty.
        return index < palette.size() ? palette[index] : 0xFF000000u;
    };
    switch (format_) {
        case PixelFormat::Bilevel:
            // The leftmost pixel is the top bit: x = 10 reads byte 1, shifted right by 5.
            return fromPalette((p[x >> 3] >> (7 - (x & 7))) & 1);
        case PixelFormat::Indexed8:
            return fromPalette(p[x]);
        case PixelFormat::Rgb24:
            p += 3 * x;
            return 0xFF000000u | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
        case PixelFormat::Rgba32:
            p += 4 * x;
            return (uint32_t(p[3]) << 24) | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    }
    return 0;
}

std::string formatBytes(uint64_t bytes) {
    static const char* const units[] = {"bytes", "KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
    int unit = 0;
    double value = static_cast<double>(bytes);
    // Stops at EiB, the last unit; the largest 64-bit count is about 16 of them.
    while (value >= 1024.0 && unit < 6) {
        value /= 1024.0;
        ++unit;
    }
    char text[32];
    // One decimal is kept only below ten of a unit: 1536 gives "1.5 KiB", 20480 gives "20 KiB".
    if (unit == 0 || value >= 10.0)
        std::snprintf(text, sizeof text, "%.0f %s", value, units[unit]);
    else
        std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
    return text;
}

std::unique_ptr<Raster> allocateRaster(int64_t width, int64_t height, PixelFormat format,
                                       size_t byteLimit, AllocationError& error,
                                       PictureMemory* memory) {
    if (width <= 0 || height <= 0 || width > std::numeric_limits<int32_t>::max() ||
        height > std::numeric_limits<int32_t>::max()) {
        error.text = "invalid image size " + std::to_string(width) + " x " + std::to_string(height);
        return nullptr;
    }
    const size_t stride = rowStride(format, width);
    // Kept wide until it has passed the byteLimit check, so the later cast to size_t loses
    // nothing.
    const unsigned __int128 total = static_cast<unsigned __int128>(stride) * uint64_t(height);
    // Replaces the whole text, so callers run it before appending their reason.
    auto tooLarge = [&] {
        uint64_t shown = total > std::numeric_limits<uint64_t>::max()
                             ? std::numeric_limits<uint64_t>::max()
                             : static_cast<uint64_t>(total);
        error.text = "image too large: " + std::to_string(width) + " x " + std::to_string(height) +
                     " needs " + formatBytes(shown);
    };
    if (stride == 0 || total > byteLimit) {
        tooLarge();
        return nullptr;
    }
    const auto bytes = static_cast<size_t>(total);
    PixelBlock pixels;
    if (memory) {
        uint64_t left = 0;
        pixels = memory->allocate(bytes, left);
        // Only a request above what is left blames the budget; other failures fall through to the
        // "not enough memory" message below.
        if (!pixels.data() && bytes > left) {
            tooLarge();
            error.text += ", more than the " + formatBytes(left) + " left of the " +
                          formatBytes(memory->limit()) + " for pictures";
            return nullptr;
        }
    } else if (auto* data = static_cast<uint8_t*>(std::calloc(bytes, 1))) {
        // calloc hands out untouched zero pages for large blocks, so the cost of a raster is
        // only the rows actually written.
        pixels = PixelBlock(data, bytes);
    }
    if (!pixels.data()) {
        tooLarge();
        error.text += " (not enough memory)";
        return nullptr;
    }
    // Clears what an earlier failure may have left, since empty text means success.
    error.text.clear();
    return std::make_unique<Raster>(int(width), int(height), format, stride, std::move(pixels));
}

}  // namespace oxim
