// A decoded picture in memory, kept at the depth the file had where that saves memory.
//
// Formats and their row layout:
//   Bilevel  1 bit a pixel, most significant bit first; bit value v shows palette[v].
//   Indexed8 1 byte a pixel, an index into palette (up to 256 entries, grey images too).
//   Rgb24    3 bytes a pixel: red, green, blue.
//   Rgba32   4 bytes a pixel: red, green, blue, alpha (not premultiplied).
// Palette entries are 0xAARRGGBB; an alpha below 0xFF marks a (partly) transparent index.
//
// The layouts match QImage's Format_Mono, Format_Indexed8, Format_RGB888 and Format_RGBA8888,
// so the view layer can wrap a raster without copying it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "picture_memory.h"

namespace oxim {

enum class PixelFormat : uint8_t { Bilevel, Indexed8, Rgb24, Rgba32 };

// Bytes one row of `width` pixels takes, rows padded to a multiple of 4 bytes.
// Returns 0 when the width is not positive or the size would overflow.
size_t rowStride(PixelFormat format, int64_t width);
// Bytes `width` pixels take from a byte boundary, unpadded (0 when the width is not positive).
size_t rowBytes(PixelFormat format, int64_t width);

const char* pixelFormatName(PixelFormat format);

class Raster {
  public:
    // `pixels` holds `stride` x `height` bytes.
    Raster(int width, int height, PixelFormat format, size_t stride, PixelBlock pixels);
    Raster(const Raster&) = delete;
    Raster& operator=(const Raster&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    PixelFormat format() const { return format_; }
    size_t stride() const { return stride_; }
    size_t byteCount() const { return stride_ * static_cast<size_t>(height_); }

    uint8_t* row(int y) { return bits() + stride_ * static_cast<size_t>(y); }
    const uint8_t* row(int y) const { return bits() + stride_ * static_cast<size_t>(y); }
    uint8_t* bits() { return pixels_.data(); }
    const uint8_t* bits() const { return pixels_.data(); }

    std::vector<uint32_t> palette;

    // The pixel at (x, y) as 0xAARRGGBB, whatever the format. Slow; for tests and probes.
    uint32_t argbAt(int x, int y) const;

  private:
    int width_;
    int height_;
    PixelFormat format_;
    size_t stride_;
    PixelBlock pixels_;  // zero-filled on allocation, freed with the raster
};

struct AllocationError {
    std::string text;  // empty when the allocation succeeded
};

// Allocates a zero-filled raster, refusing sizes that are not positive, that need more than
// `byteLimit` bytes or, with `memory`, more than is left of its budget (then `error` names the
// size and the bytes it would need). Its pixels stay untouched until rows are written.
std::unique_ptr<Raster> allocateRaster(int64_t width, int64_t height, PixelFormat format,
                                       size_t byteLimit, AllocationError& error,
                                       PictureMemory* memory = nullptr);

// Human size for messages: "28 GiB", "512 MiB", "900 KiB".
std::string formatBytes(uint64_t bytes);

}  // namespace oxim
