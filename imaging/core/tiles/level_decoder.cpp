#include "level_decoder.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <optional>

#include "box_reducer.h"
#include "core/codecs/codec_errors.h"

namespace oxim {

namespace {

// Where the level rows of one group of tile columns go; rows counted from the group's top.
class LevelTarget {
  public:
    virtual ~LevelTarget() = default;
    // The group's row `y`, its first pixel the group's left column; false stops the decode.
    virtual bool put(int y, const uint8_t* row) = 0;
};

// The decoder's rows of one area, at its own scale, as level rows for a target.
class LevelSink final : public RegionSink {
  public:
    LevelSink(const RegionLayout& layout, int boxShift, int nativeWidth, LevelTarget& target,
              const std::function<bool()>& goOn)
        : target_(target), goOn_(goOn) {
        if (boxShift > 0) reducer_.emplace(layout.format, layout.palette, boxShift, nativeWidth);
    }

    bool rows(int, int count, const uint8_t* first, size_t stride) override {
        if (!goOn_()) return false;
        for (int i = 0; i < count; ++i) {
            const uint8_t* row = first + size_t(i) * stride;
            if (reducer_) row = reducer_->add(row);
            if (row && !target_.put(levelRow_++, row)) return false;
        }
        return true;
    }

    // The last rows, when the area ended within a square of the box filter.
    bool finish() {
        const uint8_t* row = reducer_ ? reducer_->flush() : nullptr;
        return !row || target_.put(levelRow_++, row);
    }

  private:
    LevelTarget& target_;
    const std::function<bool()>& goOn_;
    std::optional<BoxReducer> reducer_;
    int levelRow_ = 0;
};

// The decoder's scale for a level, and how much the box filter shrinks that further.
struct Scales {
    int native = 0;
    int box = 0;
};

Scales scalesFor(const RegionLayout& layout, int level) {
    const int native = std::min(level, layout.maxShift);
    return {native, level - native};
}

// Decodes `area` of level `level` into `target`.
DecodeError decodeArea(const PagePartsSource& page, int level, Rect area, LevelTarget& target,
                       const std::function<bool()>& goOn) {
    const Scales scales = scalesFor(page.layout, level);
    const Size native = reducedSize(page.grid.page(), scales.native);
    const int64_t x0 = int64_t(area.x) << scales.box, y0 = int64_t(area.y) << scales.box;
    const int64_t x1 = std::min<int64_t>(native.width, int64_t(area.x + area.width) << scales.box);
    const int64_t y1 =
        std::min<int64_t>(native.height, int64_t(area.y + area.height) << scales.box);
    const Rect region{int(x0), int(y0), int(x1 - x0), int(y1 - y0)};
    LevelSink sink(page.layout, scales.box, region.width, target, goOn);
    if (DecodeError error = page.codec.decodeRegion(page.source, page.page, scales.native, region,
                                                    page.workingLimit, sink))
        return error;
    return sink.finish() ? DecodeError::success() : cancelled();
}

// The groups of tile columns `span` is decoded in: all of them at once for decoders that read
// whole rows; else groups as wide as the decoder's tiles, at multiples of that width.
std::vector<TileSpan> columnGroups(const PagePartsSource& page, const TileSpan& span) {
    const Scales scales = scalesFor(page.layout, span.level);
    const Size native = reducedSize(page.grid.page(), scales.native);
    const int64_t unit =
        (int64_t(page.layout.unit.width) + (1 << scales.native) - 1) >> scales.native;
    if (unit >= native.width || unit <= 0) return {span};
    const int64_t column = int64_t(kTileSize) << scales.box;  // a tile column, decoder pixels
    const int group = int(std::max<int64_t>(1, (unit + column - 1) / column));
    std::vector<TileSpan> groups;
    for (int c = span.column0 / group * group; c < span.column1; c += group) {
        TileSpan part = span;
        part.column0 = std::max(c, span.column0);
        part.column1 = std::min(c + group, span.column1);
        groups.push_back(part);
    }
    return groups;
}

// Rows of one group into the tiles of a row of tiles at a time, each handed on once whole.
class TileTarget final : public LevelTarget {
  public:
    TileTarget(const PagePartsSource& page, const TileSpan& group, PictureMemory* memory,
               const std::function<void(const TileKey&, std::shared_ptr<Raster>)>& done)
        : page_(page),
          group_(group),
          area_(page.grid.spanRect(group)),
          format_(levelFormat(page.layout, group.level)),
          palette_(levelPalette(page.layout, group.level)),
          memory_(memory),
          done_(done) {}

    bool put(int y, const uint8_t* row) override {
        const int levelRow = area_.y + y;
        const int tileRow = levelRow / kTileSize;
        if (tiles_.empty() && !startRow(tileRow)) return false;
        const int rowInTile = levelRow - tileRow * kTileSize;
        for (size_t i = 0; i < tiles_.size(); ++i) {
            const int column = group_.column0 + int(i);
            // Every tile starts on a byte of the row, Bilevel ones too: tiles are a multiple of 8
            // wide.
            const size_t from = rowBytes(format_, int64_t(column) * kTileSize - area_.x);
            std::memcpy(tiles_[i]->row(rowInTile), row + from,
                        rowBytes(format_, tiles_[i]->width()));
        }
        if (rowInTile + 1 == tiles_.front()->height()) {
            for (size_t i = 0; i < tiles_.size(); ++i)
                done_({group_.level, group_.column0 + int(i), tileRow}, std::move(tiles_[i]));
            tiles_.clear();
        }
        return true;
    }

    DecodeError error;  // why tiles could not be had

  private:
    bool startRow(int tileRow) {
        for (int column = group_.column0; column < group_.column1; ++column) {
            const Rect r = page_.grid.tileRect({group_.level, column, tileRow});
            AllocationError allocation;
            auto tile = allocateRaster(r.width, r.height, format_, SIZE_MAX, allocation, memory_);
            if (!tile) {
                error = makeError(ErrorCode::TooLarge, allocation.text);
                tiles_.clear();
                return false;
            }
            tile->palette = palette_;
            tiles_.push_back(std::move(tile));
        }
        return true;
    }

    const PagePartsSource& page_;
    TileSpan group_;
    Rect area_;
    PixelFormat format_;
    std::vector<uint32_t> palette_;
    PictureMemory* memory_;
    const std::function<void(const TileKey&, std::shared_ptr<Raster>)>& done_;
    std::vector<std::shared_ptr<Raster>> tiles_;  // the row of tiles being filled
};

// Rows of one group into a raster of the whole level, from the group's left column.
class RasterTarget final : public LevelTarget {
  public:
    RasterTarget(Raster& raster, int left, int width, const std::function<bool(int)>* rowsDone)
        : raster_(raster),
          offset_(rowBytes(raster.format(), left)),
          bytes_(rowBytes(raster.format(), width)),
          rowsDone_(rowsDone) {}

    bool put(int y, const uint8_t* row) override {
        std::memcpy(raster_.row(y) + offset_, row, bytes_);
        constexpr int kRowsPerReport = 16;
        return !rowsDone_ || (y + 1) % kRowsPerReport != 0 || (*rowsDone_)(y + 1);
    }

  private:
    Raster& raster_;
    size_t offset_;
    size_t bytes_;
    const std::function<bool(int)>* rowsDone_;  // rows are final as they come: one group only
};

}  // namespace

PixelFormat levelFormat(const RegionLayout& layout, int level) {
    if (level <= layout.maxShift) return layout.format;
    return BoxReducer::reducedFormat(layout.format, layout.palette);
}

std::vector<uint32_t> levelPalette(const RegionLayout& layout, int level) {
    if (level <= layout.maxShift) return layout.palette;
    return BoxReducer::reducedPalette(levelFormat(layout, level));
}

DecodeError decodeTiles(const PagePartsSource& page, const TileSpan& span, PictureMemory* memory,
                        const std::function<void(const TileKey&, std::shared_ptr<Raster>)>& done,
                        const std::function<bool()>& goOn) {
    if (span.empty()) return DecodeError::success();
    for (const TileSpan& group : columnGroups(page, span)) {
        TileTarget target(page, group, memory, done);
        DecodeError error = decodeArea(page, group.level, page.grid.spanRect(group), target, goOn);
        if (target.error) return target.error;
        if (error) return error;
    }
    return DecodeError::success();
}

DecodeError decodeLevel(const PagePartsSource& page, int level, Raster& raster,
                        const std::function<bool(int rows)>& rowsDone,
                        const std::function<bool()>& goOn) {
    const TileSpan all{level, 0, 0, page.grid.columns(level), page.grid.rows(level)};
    const std::vector<TileSpan> groups = columnGroups(page, all);
    for (const TileSpan& group : groups) {
        const Rect area = page.grid.spanRect(group);
        // Rows are final as they come only where one group has them all.
        RasterTarget target(raster, area.x, area.width, groups.size() == 1 ? &rowsDone : nullptr);
        if (DecodeError error = decodeArea(page, level, area, target, goOn)) return error;
    }
    return rowsDone(raster.height()) ? DecodeError::success() : cancelled();
}

}  // namespace oxim
