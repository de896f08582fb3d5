// Pure geometry shared by painting, views and printing: the size an image is shown at, and
// where it lands in a box for the placement bits.
#pragma once

#include <cstdint>

namespace oxim {

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const Rect&) const = default;
};

struct Size {
    int width = 0;
    int height = 0;
    bool operator==(const Size&) const = default;
};

// Placement bits, as painting and view options use them.
enum PlacementBit : unsigned {
    kPlaceTop = 1,
    kPlaceBottom = 2,
    kPlaceLeft = 4,
    kPlaceRight = 8,
    kPlaceStretch = 16,
    kPlaceGrow = 64,  // neither stretch nor grow: shrink to fit
};

// The image's size with its aspect honoured: the width stays, the height is scaled by
// aspectX / aspectY (a fax of 204 x 98 dpi shows about twice as tall as its pixel count).
Size displaySize(int width, int height, int aspectX, int aspectY);

// The side at the other given side with the proportions of `shown` kept, rounded, at least 1.
int widthAtHeight(Size shown, int height);
int heightAtWidth(Size shown, int width);

// Where an image of size `image` lands inside a box of size `box` (relative to the box's
// corner), for the fit and alignment bits of `flags`.
Rect placeInBox(Size image, Size box, unsigned flags);

}  // namespace oxim
