#include "parts_policy.h"

#include "core/geometry.h"
#include "core/view_geometry.h"

namespace oxim {

namespace {

// The room an overview fits when no view has said how large it is.
constexpr int kOverviewBox = 1024;

}  // namespace

uint64_t naturalBytes(const ImageInfo& info) {
    return uint64_t(rowStride(info.format, info.width)) * uint64_t(std::max(0, info.height));
}

bool holdsInParts(const Codec& codec, const ImageInfo& info, uint64_t limit) {
    return codec.regions() != nullptr && naturalBytes(info) > limit;
}

int overviewLevel(const TileGrid& grid, const ImageInfo& info, const DisplayHint& hint) {
    const bool sized = hint.viewWidth > 0 && hint.viewHeight > 0;
    const Size room =
        sized ? Size{hint.viewWidth, hint.viewHeight} : Size{kOverviewBox, kOverviewBox};
    const ViewLayout fitted =
        layoutView(displaySize(info.width, info.height, info.aspectX, info.aspectY), room,
                   kScaleShrink, 0, sized ? hint.quarterTurns : 0, 0);
    // The aspect stretches rows on screen; the overview covers the rows of the file.
    const Size cover{fitted.scaled.width,
                     heightAtWidth({info.width, info.height}, fitted.scaled.width)};
    return grid.levelFor(cover);
}

}  // namespace oxim
