/*
 * Draws an area piece by piece, from tiles where a piece has all of its own and from the overview
 * where it does not. For each piece the footprint on the level is worked out, the tiles under it
 * are copied into one temporary raster, and that raster is rendered into the destination. Pieces
 * that fell back to the overview are returned, so the caller can draw them again once tiles
 * arrive. Nothing here starts a decode: tilesFor() tells which tiles to ask the picture for.
 */
#include "tile_render.h"

#include <algorithm>
#include <cstring>

namespace oxim {

namespace {

// Drawn areas are cut into squares of this many shown pixels, each drawn from the tiles under it
// alone: a square whose tiles are at hand is final however many other tiles are missing.
constexpr int kPiece = 256;

// For Bilevel this rounds down to the byte holding the pixel, so it marks an exact start only for
// multiples of 8.
size_t firstByte(PixelFormat format, int pixel) {
    switch (format) {
        case PixelFormat::Bilevel:
            return size_t(pixel) / 8;
        case PixelFormat::Indexed8:
            return size_t(pixel);
        case PixelFormat::Rgb24:
            return size_t(pixel) * 3;
        case PixelFormat::Rgba32:
            return size_t(pixel) * 4;
    }
    return 0;
}

// The tiles under `window` (level coordinates, left edge a multiple of 8) copied into one raster;
// null when one of them is not at hand.
std::unique_ptr<Raster> assemble(const TiledPicture& picture, int level, Rect window,
                                 const TiledPicture::Tiles* extra) {
    const TileSpan span = picture.grid().covering(level, window);
    std::vector<std::shared_ptr<const Raster>> tiles;
    for (int row = span.row0; row < span.row1; ++row)
        for (int column = span.column0; column < span.column1; ++column) {
            const TileKey key{level, column, row};
            std::shared_ptr<const Raster> tile = picture.tile(key);
            // Tiles decoded for this one drawing may be neither held nor cached any more, so the
            // caller's own map is tried as well.
            if (!tile && extra)
                if (const auto it = extra->find(key); it != extra->end()) tile = it->second;
            if (!tile) return nullptr;
            tiles.push_back(std::move(tile));
        }
    // Needs at least one tile, which is why renderTiles() skips windows without width or height
    // before coming here.
    const PixelFormat format = tiles.front()->format();
    AllocationError error;
    auto out = allocateRaster(window.width, window.height, format, SIZE_MAX, error);
    if (!out) return nullptr;
    out->palette = tiles.front()->palette;
    // The loops run in the same order as the ones that collected the tiles, so a plain counter
    // finds each one again.
    size_t i = 0;
    for (int row = span.row0; row < span.row1; ++row)
        for (int column = span.column0; column < span.column1; ++column) {
            const Raster& tile = *tiles[i++];
            const Rect r = picture.grid().tileRect({level, column, row});
            const int x0 = std::max(r.x, window.x),
                      x1 = std::min(r.x + r.width, window.x + window.width);
            const int y0 = std::max(r.y, window.y),
                      y1 = std::min(r.y + r.height, window.y + window.height);
            // Tiles start at multiples of 256 and the window at a multiple of 8, so for Bilevel
            // both offsets fall on whole bytes and no bits need shifting.
            const size_t from = firstByte(format, x0 - r.x), to = firstByte(format, x0 - window.x);
            // Bilevel widths round up to take in the last partial byte: 13 pixels copy (13 + 7) /
            // 8 = 2 bytes.
            const size_t bytes =
                firstByte(format, x1 - x0 + (format == PixelFormat::Bilevel ? 7 : 0));
            for (int y = y0; y < y1; ++y)
                std::memcpy(out->row(y - window.y) + to, tile.row(y - r.y) + from, bytes);
        }
    return out;
}

// The footprint of `area`, widened so that it starts on a byte of Bilevel rows.
Rect windowFor(const TiledPicture& picture, int level, const RenderRequest& layout, Rect area) {
    Rect footprint = renderFootprint(picture.grid().levelSize(level), layout, area);
    // The right edge stays where it was: x 13 with width 20 becomes x 8 with width 25, both ending
    // at 33.
    const int aligned = footprint.x / 8 * 8;
    footprint.width += footprint.x - aligned;
    footprint.x = aligned;
    return footprint;
}

}  // namespace

int drawingLevel(const TiledPicture& picture, const RenderRequest& layout) {
    return picture.grid().levelFor(layout.scaled);
}

// Uses the same widened footprint as the drawing. Widening adds no tile column, since tile edges
// are multiples of 8 themselves.
TileSpan tilesFor(const TiledPicture& picture, int level, const RenderRequest& layout, Rect area) {
    return picture.grid().covering(level, windowFor(picture, level, layout, area));
}

std::vector<Rect> renderTiles(const TiledPicture& picture, int level, const Raster& overview,
                              const RenderRequest& layout, Rect area, uint32_t* dst,
                              size_t dstStride, const TiledPicture::Tiles* tiles) {
    if (level >= picture.overviewLevel()) {
        renderArea(overview, 0, overview.height(), layout, area, dst, dstStride);
        return {};
    }
    const Size levelSize = picture.grid().levelSize(level);
    std::vector<Rect> provisional;
    for (int y = area.y; y < area.y + area.height; y += kPiece) {
        for (int x = area.x; x < area.x + area.width; x += kPiece) {
            // The last piece in each direction is cut to the area: a width of 600 gives pieces of
            // 256, 256 and 88.
            const Rect piece{x, y, std::min(kPiece, area.x + area.width - x),
                             std::min(kPiece, area.y + area.height - y)};
            // The stride counts 32-bit pixels here, not bytes, as dst is a pointer to uint32_t.
            uint32_t* at = dst + size_t(y - area.y) * dstStride + size_t(x - area.x);
            const Rect window = windowFor(picture, level, layout, piece);
            if (window.width <= 0 || window.height <= 0) continue;  // outside the picture
            if (auto pixels = assemble(picture, level, window, tiles)) {
                // The level's full size and the window's origin go along, so that a piece is
                // placed within the whole picture rather than scaled as a picture of its own.
                renderWindow(*pixels, {levelSize, window.x, window.y}, layout, piece, at,
                             dstStride);
            } else {
                renderArea(overview, 0, overview.height(), layout, piece, at, dstStride);
                // Also reached when the temporary raster could not be allocated, even though the
                // tiles were at hand.
                provisional.push_back(piece);
            }
        }
    }
    return provisional;
}

}  // namespace oxim
