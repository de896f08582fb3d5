/*
 * Computes the size a picture is shown at, the scroll bars and scroll range that follow, and the
 * rectangle it covers in its widget. layoutView sizes the turned picture through shownFor and
 * feeds the room the bars leave back into it, for up to three rounds. clampScroll and drawnRect
 * then work from the ViewLayout it returns, which must have been made for the current picture,
 * widget, scale and rotation. Nothing is kept between calls.
 */
#include "view_geometry.h"

#include <algorithm>

namespace oxim {

namespace {

Size turned(Size s, int quarterTurns) {
    return (quarterTurns & 1) ? Size{s.height, s.width} : s;
}

int scaledSide(int side, int percent) {
    // Multiplies in 64 bits, so a large side cannot overflow, and adds 50 to round to the nearest
    // pixel: 333 at 50 percent gives 16700 / 100 = 167. The clamp keeps 3 at 1 percent from
    // vanishing to 0.
    const int64_t value = (int64_t(side) * percent + 50) / 100;
    return static_cast<int>(std::clamp<int64_t>(value, 1, INT32_MAX));
}

// The shown size of a picture (already rotated) in a client area of `room`.
Size shownFor(Size picture, Size room, int scaleMode) {
    if (room.width <= 0 || room.height <= 0)
        room = {std::max(room.width, 1), std::max(room.height, 1)};
    if (scaleMode >= kMinScale)
        return {scaledSide(picture.width, scaleMode), scaledSide(picture.height, scaleMode)};
    switch (scaleMode) {
        case kScaleFitWidth:
            return {room.width, heightAtWidth(picture, room.width)};
        case kScaleFitHeight:
            return {widthAtHeight(picture, room.height), room.height};
        default:
            break;
    }
    const unsigned fit = scaleMode == kScaleStretch ? kPlaceStretch
                         : scaleMode == kScaleGrow  ? kPlaceGrow
                                                    : 0u;
    const Rect placed = placeInBox(picture, room, fit);
    return {placed.width, placed.height};
}

}  // namespace

ViewLayout layoutView(Size picture, Size widget, int scaleMode, unsigned options, int quarterTurns,
                      int barExtent) {
    ViewLayout layout;
    const Size rotated = turned(picture, quarterTurns & 3);
    const bool bars = (options & kViewScrollBars) != 0 && picture.width > 0 && picture.height > 0;
    layout.client = widget;
    // Showing one bar narrows the room for the other axis; two rounds settle it.
    for (int round = 0; round < 3; ++round) {
        layout.shown = picture.width > 0 && picture.height > 0
                           ? shownFor(rotated, layout.client, scaleMode)
                           : Size{};
        // With bars 10 thick, a picture shown at 105 x 95 in a 100 x 100 widget first needs only
        // the horizontal bar. That leaves 90 rows, so round two adds the vertical bar, and round
        // three finds 90 x 90 unchanged and ends.
        const bool h = bars && layout.shown.width > layout.client.width;
        const bool v = bars && layout.shown.height > layout.client.height;
        const Size client{widget.width - (v ? barExtent : 0), widget.height - (h ? barExtent : 0)};
        layout.horizontalBar = h;
        layout.verticalBar = v;
        if (client == layout.client) break;
        layout.client = {std::max(client.width, 0), std::max(client.height, 0)};
    }
    // Swapping the sides twice restores them, so the same turn also undoes the rotation.
    layout.scaled = turned(layout.shown, quarterTurns & 3);
    layout.maxScroll = {std::max(0, layout.shown.width - layout.client.width),
                        std::max(0, layout.shown.height - layout.client.height)};
    return layout;
}

int scaleModeAfterOptions(int scaleMode, unsigned options) {
    if (scaleMode != kScaleShrink && scaleMode != kScaleGrow && scaleMode != kScaleStretch)
        return scaleMode;
    // Stretch wins when both bits are set.
    if (options & kPlaceStretch) return kScaleStretch;
    if (options & kPlaceGrow) return kScaleGrow;
    return kScaleShrink;
}

Point clampScroll(const ViewLayout& layout, Point wanted) {
    return {std::clamp(wanted.x, 0, layout.maxScroll.x),
            std::clamp(wanted.y, 0, layout.maxScroll.y)};
}

Rect drawnRect(const ViewLayout& layout, unsigned options, Point scroll) {
    const Point at = clampScroll(layout, scroll);
    auto offset = [](int free, int scrolled, unsigned opts, unsigned before, unsigned after) {
        // For a client side of 100, a picture side of 60 leaves 40 free: it starts at 0, 40 or,
        // centred, 20. A side of 250 scrolled by 30 starts at -30, whatever the placement bits.
        if (free < 0) return -scrolled;
        if (opts & before) return 0;
        if (opts & after) return free;
        return free / 2;
    };
    return {
        offset(layout.client.width - layout.shown.width, at.x, options, kPlaceLeft, kPlaceRight),
        offset(layout.client.height - layout.shown.height, at.y, options, kPlaceTop, kPlaceBottom),
        layout.shown.width, layout.shown.height};
}

}  // namespace oxim
