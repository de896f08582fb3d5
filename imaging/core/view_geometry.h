// Where a view shows its picture: the shown size for a scale mode, the scroll bars it needs,
// the scroll range, and the drawn rectangle. Pure functions; the views call them on every
// change of size, scale, rotation or options.
#pragma once

#include "geometry.h"

namespace oxim {

// Scale modes of a view: 1..5000 a zoom in percent, or one of these. The fit bits of a view's
// options (stretch, grow, neither) choose among the first three only while the mode is one of
// them, so a percentage or a fit-to-side mode survives option changes.
enum ScaleMode : int {
    kScaleShrink = 0,
    kScaleGrow = -1,
    kScaleStretch = -2,
    kScaleFitWidth = -3,
    kScaleFitHeight = -4,
};

// Option bits of a view beyond the placement bits of geometry.h.
enum ViewOptionBit : unsigned {
    kViewProgressive = 128,
    kViewDither = 256,
    kViewFastDither = 512,
    kViewAntiAlias = 1024,
    kViewScrollBars = 2048,
};

constexpr int kMinScale = 1;
constexpr int kMaxScale = 5000;

struct Point {
    int x = 0;
    int y = 0;
    bool operator==(const Point&) const = default;
};

struct ViewLayout {
    Size shown;   // the picture as shown: zoomed, aspect kept, rotated
    Size scaled;  // the same before rotation (width and height swapped for odd turns)
    Size client;  // the widget less the scroll bars shown
    bool horizontalBar = false;
    bool verticalBar = false;
    Point maxScroll;  // the largest scroll position on each axis (0 where it all fits)
};

// `picture` is the image's size with its aspect (displaySize); `widget` the widget's size;
// `barExtent` the thickness of a scroll bar. Shrink, grow and stretch are taken from
// `scaleMode` alone; of `options` only the scroll bar bit counts here.
ViewLayout layoutView(Size picture, Size widget, int scaleMode, unsigned options, int quarterTurns,
                      int barExtent);

// The scale mode after options `options` are set on a view in mode `scaleMode`.
int scaleModeAfterOptions(int scaleMode, unsigned options);

Point clampScroll(const ViewLayout& layout, Point wanted);

// The rectangle the picture covers in widget coordinates at scroll position `scroll`: aligned
// by the placement bits where it is smaller than the client area, moved by the scroll where it
// is larger.
Rect drawnRect(const ViewLayout& layout, unsigned options, Point scroll);

}  // namespace oxim
